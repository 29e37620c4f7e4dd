/*
 * Stores settings as a tree of keys holding named, typed values, one tree per hive, each kept in a
 * REGEDIT4-style text file in a per-user folder. Each SettingsKey call splits its
 * backslash-separated path and goes through SettingsStore::Impl. ReadOp reloads a hive only when
 * its file's identity (device, inode, size, times) has changed. WriteOp takes an exclusive lock on
 * a separate file, re-reads the hive, applies the change, and writes the whole tree to a temporary
 * file that is renamed over the old one. A file that fails to parse is renamed aside under that
 * lock, and the hive goes on empty. Profile maps section and entry pairs onto keys under Software,
 * then maker, then application.
 */
#include "platform/settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

namespace plat {
namespace fs = std::filesystem;

namespace {

// Longest single key name part, in bytes; ValidKeyName rejects anything longer.
constexpr size_t kMaxKeyName = 255;
// Longest value name in bytes, checked both by Write and while parsing.
constexpr size_t kMaxValueName = 16383;
constexpr off_t kMaxHiveFile = 64 * 1024 * 1024;  // larger is not a settings file
// Either header is accepted when reading; Serialize always writes kHeader.
constexpr const char* kHeader = "REGEDIT4";
constexpr const char* kHeaderUnicode = "Windows Registry Editor Version 5.00";

// Case folding of Windows-1252 letters (ASCII, Latin-1 range, and the few in 0x80-0x9F).
unsigned char Fold(unsigned char c) {
  // Lower case maps to upper: 'a' to 'z' and 0xE0 to 0xFE, except 0xF7, move down by 32, so 0xE9
  // becomes 0xC9.
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  switch (c) {
    case 0x9A: return 0x8A;  // s caron
    case 0x9C: return 0x8C;  // oe
    case 0x9E: return 0x8E;  // z caron
    case 0xFF: return 0x9F;  // y diaeresis
    default: return c;
  }
}

// Compares folded bytes in turn, and a proper prefix sorts first: "Ab" equals "aB", and "ab" sorts
// before "ABC".
int CompareFolded(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = Fold(static_cast<unsigned char>(a[i]));
    unsigned char y = Fold(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// is_transparent lets maps keyed by std::string be searched with a string_view without building a
// temporary string.
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return CompareFolded(a, b) < 0; }
};

// number is used only for Integer; data holds the text of a String and the raw bytes of any other
// type.
struct StoredValue {
  std::string name;
  ValueType type = ValueType::None;
  std::string data;  // text or bytes
  uint32_t number = 0;
};

// values keeps the order used when writing the file, while the private valueIndex maps each name
// to its slot in values; every change must update both together.
struct Node {
  std::vector<StoredValue> values;  // in the order they were first written
  std::map<std::string, std::unique_ptr<Node>, NoCaseLess> children;

  StoredValue* FindValue(std::string_view name) {
    auto it = valueIndex.find(name);
    return it == valueIndex.end() ? nullptr : &values[it->second];
  }
  // Adds a value or replaces the one of that name (which keeps the case it was first written with).
  void SetValue(StoredValue v) {
    // Replacing keeps the old name and slot, so writing "SIZE" over an existing "Size" is still
    // saved as "Size" in its original place.
    if (StoredValue* old = FindValue(v.name)) {
      v.name = std::move(old->name);
      *old = std::move(v);
      return;
    }
    // The index records the slot that push_back is about to fill.
    valueIndex.emplace(v.name, values.size());
    values.push_back(std::move(v));
  }
  bool EraseValue(std::string_view name) {
    auto it = valueIndex.find(name);
    if (it == valueIndex.end()) return false;
    const size_t at = it->second;
    valueIndex.erase(it);
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(at));
    // Erasing from the middle shifts every later value down by one, so each index above the erased
    // slot drops by one: erasing slot 1 of 4 turns indices 2 and 3 into 1 and 2.
    for (auto& [key, i] : valueIndex)
      if (i > at) --i;
    return true;
  }
  // Shares the non-const lookup, which does not modify the node.
  const StoredValue* FindValue(std::string_view name) const {
    return const_cast<Node*>(this)->FindValue(name);
  }
  Node* Child(std::string_view name) const {
    auto it = children.find(name);
    return it == children.end() ? nullptr : it->second.get();
  }
  // Creates an empty child on first use. A name matching an existing child in a different case
  // returns that child, which keeps its first spelling.
  Node& ChildOrNew(std::string_view name) {
    auto it = children.find(name);
    if (it == children.end())
      it = children.emplace(std::string(name), std::make_unique<Node>()).first;
    return *it->second;
  }

 private:
  // Lookup by name without walking the values: a key read from a file may hold very many.
  std::map<std::string, size_t, NoCaseLess> valueIndex;
};

// ---- Key paths ------------------------------------------------------------------------

bool ValidKeyName(std::string_view name) {
  // A part is 1 to kMaxKeyName bytes long with no control characters and no DEL. A backslash
  // cannot reach here, because SplitKeyPath splits on it.
  if (name.empty() || name.size() > kMaxKeyName) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

// Splits at '\'; leading, trailing and doubled separators are ignored.
bool SplitKeyPath(std::string_view path, std::vector<std::string_view>& parts) {
  // On failure parts may hold the valid parts found before the bad one.
  parts.clear();
  size_t start = 0;
  // The `<=` also takes the text after the last separator, or the whole path when there is none.
  // An empty path gives no parts and returns true, which names the root.
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (!part.empty()) {
      if (!ValidKeyName(part)) return false;
      parts.push_back(part);
    }
    start = end + 1;
  }
  return true;
}

// An empty parts list names the root itself.
Node* FindNode(Node& root, const std::vector<std::string_view>& parts) {
  Node* node = &root;
  for (auto part : parts) {
    node = node->Child(part);
    if (!node) return nullptr;
  }
  return node;
}

// Lookup changes nothing, so the const_cast only lets both versions share one body.
const Node* FindNode(const Node& root, const std::vector<std::string_view>& parts) {
  return FindNode(const_cast<Node&>(root), parts);
}

// ---- File text ------------------------------------------------------------------------

const char kHex[] = "0123456789abcdef";

// Returns -1 for anything that is not a hex digit in either case.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Escapes so that ParseQuoted reads back the same bytes. A quote or backslash gets a backslash in
// front, CR and LF become \r and \n, and other control bytes except tab, plus DEL, become \x with
// two lower-case digits, so byte 0x01 is written \x01. Bytes from 0x80 up are copied unchanged.
void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
}

// The unnamed value is written as @. An Integer becomes dword: with eight hex digits, so 255 gives
// dword:000000ff. Every other type, None included, is written as comma-separated hex bytes, so an
// empty value gives "hex:".
void AppendValue(std::string& out, const StoredValue& v) {
  if (v.name.empty())
    out += '@';
  else
    AppendQuoted(out, v.name);
  out += '=';
  switch (v.type) {
    case ValueType::String:
      AppendQuoted(out, v.data);
      break;
    case ValueType::Integer: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(v.number));
      out += buf;
      break;
    }
    default:
      out += "hex:";
      for (size_t i = 0; i < v.data.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(v.data[i]);
        if (i) out += ',';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
      break;
  }
  out += '\n';
}

// Writes a [path] section, then recurses into the children in the map's case-folded order,
// extending the shared path buffer and cutting it back after each child. The root gets a section
// only when it has values, but every other key gets one even when it is empty, so empty keys
// survive a save.
void AppendNode(std::string& out, const Node& node, std::string& path, bool isRoot) {
  if (!isRoot || !node.values.empty()) {
    out += '[';
    out += path;
    out += "]\n";
    for (const auto& v : node.values) AppendValue(out, v);
    out += '\n';
  }
  for (const auto& [name, child] : node.children) {
    size_t keep = path.size();
    path += '\\';
    path += name;
    AppendNode(out, *child, path, false);
    path.resize(keep);
  }
}

// The path starts as the hive name, so key lines read like [HKEY_CURRENT_USER\Software\X].
std::string Serialize(Hive hive, const Node& root) {
  std::string out = kHeader;
  out += "\n\n";
  std::string path = HiveName(hive);
  AppendNode(out, root, path, true);
  return out;
}

// Reads a quoted text starting at text[pos] == '"'; pos ends after the closing quote.
bool ParseQuoted(std::string_view text, size_t& pos, std::string& out, const char*& error) {
  // Reads the escapes that AppendQuoted writes and nothing more; any other escape letter fails.
  out.clear();
  ++pos;
  while (pos < text.size()) {
    char c = text[pos++];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash as the last character leaves the loop, and the text is reported as unclosed.
    if (pos >= text.size()) break;
    char e = text[pos++];
    switch (e) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'x': {
        // \x needs exactly two hex digits, so \x4g fails.
        int hi = pos < text.size() ? HexDigit(text[pos]) : -1;
        int lo = pos + 1 < text.size() ? HexDigit(text[pos + 1]) : -1;
        if (hi < 0 || lo < 0) {
          error = "bad \\x escape";
          return false;
        }
        out += static_cast<char>(hi * 16 + lo);
        pos += 2;
        break;
      }
      default:
        error = "unknown escape";
        return false;
    }
  }
  error = "text without closing quote";
  return false;
}

// Also true when pos is at or past the end.
bool OnlySpaceFrom(std::string_view text, size_t pos) {
  for (; pos < text.size(); ++pos)
    if (text[pos] != ' ' && text[pos] != '\t') return false;
  return true;
}

// Expects a non-empty line starting with @ or a quote, which ParseHive checks before calling.
// Fills in the name, type and data or number; on failure, `error` names the fault.
bool ParseValueLine(std::string_view line, StoredValue& v, const char*& error) {
  size_t pos = 0;
  if (line[0] == '@') {
    v.name.clear();
    pos = 1;
  } else if (!ParseQuoted(line, pos, v.name, error)) {
    return false;
  }
  if (pos >= line.size() || line[pos] != '=') {
    error = "'=' expected after the value name";
    return false;
  }
  ++pos;
  std::string_view data = line.substr(pos);
  // Only spaces or tabs may follow the closing quote.
  if (!data.empty() && data[0] == '"') {
    v.type = ValueType::String;
    size_t p = 0;
    if (!ParseQuoted(data, p, v.data, error)) return false;
    if (!OnlySpaceFrom(data, p)) {
      error = "text after the closing quote";
      return false;
    }
    return true;
  }
  // One to eight hex digits with trailing blanks allowed. Eight digits fit in 32 bits, so
  // dword:ffffffff is 4294967295.
  if (data.starts_with("dword:")) {
    std::string_view digits = data.substr(6);
    while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.remove_suffix(1);
    if (digits.empty() || digits.size() > 8) {
      error = "bad dword";
      return false;
    }
    uint32_t n = 0;
    for (char c : digits) {
      int d = HexDigit(c);
      if (d < 0) {
        error = "bad dword";
        return false;
      }
      n = n * 16 + static_cast<uint32_t>(d);
    }
    v.type = ValueType::Integer;
    v.number = n;
    return true;
  }
  // Bytes are pairs of hex digits separated by commas, with blanks allowed around them. A lone
  // "hex:" is an empty binary value, and a trailing comma is accepted.
  if (data.starts_with("hex:")) {
    v.type = ValueType::Binary;
    v.data.clear();
    size_t p = 4;
    while (p < data.size() && (data[p] == ' ' || data[p] == '\t')) ++p;
    while (p < data.size()) {
      int hi = HexDigit(data[p]);
      int lo = p + 1 < data.size() ? HexDigit(data[p + 1]) : -1;
      if (hi < 0 || lo < 0) {
        error = "bad hex byte";
        return false;
      }
      v.data += static_cast<char>(hi * 16 + lo);
      p += 2;
      while (p < data.size() && (data[p] == ' ' || data[p] == '\t')) ++p;
      if (p < data.size()) {
        if (data[p] != ',') {
          error = "',' expected between hex bytes";
          return false;
        }
        ++p;
        while (p < data.size() && (data[p] == ' ' || data[p] == '\t')) ++p;
      }
    }
    return true;
  }
  error = "unknown value type";
  return false;
}

// Rebuilds `root` from scratch. On failure root may hold a partial tree, and lineNo gives the
// first physical line of the logical line at fault, or the count of lines read when no header was
// found.
bool ParseHive(std::string_view text, Hive hive, Node& root, size_t& lineNo, const char*& error) {
  root = Node{};
  lineNo = 0;
  bool headerSeen = false;
  Node* current = nullptr;
  std::vector<std::string_view> parts;
  std::string line;
  size_t pos = 0;
  while (pos < text.size()) {
    // One logical line: a line ending in '\' continues on the next (wrapped hex data).
    line.clear();
    size_t firstLine = lineNo + 1;
    for (;;) {
      size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view piece = text.substr(pos, end - pos);
      pos = end + 1;
      ++lineNo;
      if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
      if (!line.empty()) {
        while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
      }
      line += piece;
      while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
      // Joining stops at a line that does not end in a backslash, at key and comment lines, and at
      // the last line of the text. For example, "hex:01,\" followed by "  02" becomes "hex:01,02",
      // because a continuation loses its leading blanks.
      if (line.empty() || line.back() != '\\' || line[0] == '[' || line[0] == ';' ||
          pos > text.size())
        break;
      line.pop_back();
    }
    std::string_view l = line;
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    if (l.empty() || l[0] == ';') continue;
    // The first line that is neither blank nor a comment must be one of the two headers.
    if (!headerSeen) {
      if (l != kHeader && l != kHeaderUnicode) {
        lineNo = firstLine;
        error = "not a settings file (no REGEDIT4 line)";
        return false;
      }
      headerSeen = true;
      continue;
    }
    // The first path part must be this hive's name, matched ignoring case. The rest must be valid
    // parts with no leading, trailing or doubled backslash, which SplitKeyPath alone would quietly
    // skip. Each key line walks from the root and creates missing keys, so a lone [H\A\B] also
    // creates A.
    if (l[0] == '[') {
      if (l.back() != ']') {
        lineNo = firstLine;
        error = "key line without ']'";
        return false;
      }
      std::string_view path = l.substr(1, l.size() - 2);
      std::string_view top = path.substr(0, path.find('\\'));
      if (CompareFolded(top, HiveName(hive)) != 0) {
        lineNo = firstLine;
        error = "key of another hive";
        return false;
      }
      std::string_view rest = top.size() < path.size() ? path.substr(top.size() + 1) : std::string_view{};
      if (!SplitKeyPath(rest, parts) || rest.starts_with('\\') || rest.ends_with('\\') ||
          rest.find("\\\\") != std::string_view::npos) {
        lineNo = firstLine;
        error = "bad key name";
        return false;
      }
      current = &root;
      for (auto part : parts) current = &current->ChildOrNew(part);
      continue;
    }
    // A value name repeated in the same key replaces the earlier value through SetValue.
    if (l[0] == '@' || l[0] == '"') {
      if (!current) {
        lineNo = firstLine;
        error = "value before the first key";
        return false;
      }
      StoredValue v;
      if (!ParseValueLine(l, v, error)) {
        lineNo = firstLine;
        return false;
      }
      if (v.name.size() > kMaxValueName) {
        lineNo = firstLine;
        error = "value name too long";
        return false;
      }
      current->SetValue(std::move(v));
      continue;
    }
    // Any other line, such as a stray word, ends the parse with an error.
    lineNo = firstLine;
    error = "unexpected line";
    return false;
  }
  // An empty or comments-only file counts as damaged, not as empty settings.
  if (!headerSeen) {
    error = "not a settings file (no REGEDIT4 line)";
    return false;
  }
  return true;
}

// ---- Files ----------------------------------------------------------------------------

struct FileId {
  // Enough of stat to notice a replaced or rewritten file: a rename changes the device and inode,
  // and a write in place changes the size and times.
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};

  static FileId Of(const struct stat& st) {
    FileId id;
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtime = st.st_mtim;
    id.ctime = st.st_ctim;
    return id;
  }
  // Two absent files compare equal whatever their other fields hold.
  bool operator==(const FileId& o) const {
    if (exists != o.exists) return false;
    if (!exists) return true;
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

// Holds an exclusive flock on a separate lock file for its whole lifetime, creating that file if
// needed; a wait interrupted by a signal is retried. locked() is false when the file cannot be
// opened or locked, and the callers here then return Failed rather than go on without the lock.
class FileLock {
 public:
  explicit FileLock(const fs::path& file) {
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }
  // Not copyable, since two owners would close the same descriptor twice.
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool locked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

enum class ReadState { Ok, Absent, Failed };

// Absent only for ENOENT; a folder or device in the file's place is Failed. An oversized file
// returns Ok with placeholder text and its real size in id, which Load then treats as damaged. If
// fewer bytes arrive than stat reported, the text is cut to what was read.
ReadState ReadWholeFile(const fs::path& file, std::string& text, FileId& id) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadState::Absent : ReadState::Failed;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadState::Failed;
  }
  id = FileId::Of(st);
  if (st.st_size > kMaxHiveFile) {
    ::close(fd);
    text.assign("too large");  // made damaged by the caller
    return ReadState::Ok;
  }
  text.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < text.size()) {
    ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  text.resize(got);
  ::close(fd);
  return ReadState::Ok;
}

// Writes file.tmp beside the target, syncs it, then renames it over the target, so readers see
// either the old file or the whole new one. A failure at any step removes the temporary file and
// leaves the target untouched. The .tmp name is fixed, and WriteOp calls this only while holding
// the hive's file lock. A new file is created 0600.
bool WriteAtomically(const fs::path& file, const std::string& text) {
  fs::path temp = file;
  temp += ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The user's settings stay the user's when an administrator writes them.
  struct stat old {};
  if (::stat(file.c_str(), &old) == 0 && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
    (void)::fchown(fd, old.st_uid, old.st_gid);
  size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (ok && ::fdatasync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), file.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// Appends .damaged- and the local time in %Y%m%d-%H%M%S form. While that name is taken, tries -1,
// -2 and so on, up to -999.
fs::path SetAsideName(const fs::path& file) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, ".damaged-%Y%m%d-%H%M%S", &tm);
  fs::path aside = file;
  aside += stamp;
  std::error_code ec;
  for (int i = 1; fs::exists(aside, ec) && i < 1000; ++i) {
    aside = file;
    aside += stamp;
    aside += "-" + std::to_string(i);
  }
  return aside;
}

}  // namespace

// The names used in file names and as the first part of each key line; a value outside the enum
// falls back to the current-user name.
const char* HiveName(Hive hive) {
  switch (hive) {
    case Hive::CurrentUser: return "HKEY_CURRENT_USER";
    case Hive::LocalMachine: return "HKEY_LOCAL_MACHINE";
    case Hive::ClassesRoot: return "HKEY_CLASSES_ROOT";
  }
  return "HKEY_CURRENT_USER";
}

const char* SettingsResultText(SettingsResult result) {
  switch (result) {
    case SettingsResult::Ok: return "ok";
    case SettingsResult::Missing: return "missing";
    case SettingsResult::WrongType: return "wrong type";
    case SettingsResult::InvalidName: return "invalid name";
    case SettingsResult::Failed: return "failed";
    case SettingsResult::Damaged: return "damaged file set aside";
  }
  return "failed";
}

// ---- Store ----------------------------------------------------------------------------

struct SettingsStore::Impl {
  // One state per Hive, indexed by its numeric value. valid means root matches the file whose
  // identity is id; an absent file counts, with an empty id.
  struct HiveState {
    fs::path file;
    FileId id;
    bool valid = false;
    Node root;
  };

  // Empty means the folder is looked up from the environment on every call.
  fs::path fixedFolder;
  mutable std::mutex mutex;
  HiveState hives[3];
  // Each path a damaged file was renamed to, in order, returned by SetAsideFiles.
  std::vector<fs::path> setAside;

  fs::path Folder() const { return fixedFolder.empty() ? FolderFromEnvironment() : fixedFolder; }

  // For example, folder/HKEY_CURRENT_USER.reg.
  static fs::path FileIn(const fs::path& folder, Hive hive) {
    return folder / (std::string(HiveName(hive)) + ".reg");
  }
  // For example, HKEY_CURRENT_USER.reg.lock. The lock lives on a file of its own because the .reg
  // file is replaced by rename, which would leave a lock on it attached to the old inode.
  static fs::path LockOf(const fs::path& file) {
    fs::path lock = file;
    lock += ".lock";
    return lock;
  }

  // Brings the hive's tree up to date with its file. A damaged file is set aside only while
  // the lock is held (`locked`); without it the answer is Damaged and nothing is changed.
  SettingsResult Load(Hive hive, const fs::path& file, bool locked) {
    // A stat failure other than not-found is Failed. When the cached tree came from this same file
    // and its identity is unchanged, nothing is read.
    HiveState& st = hives[static_cast<int>(hive)];
    struct stat sb;
    FileId now;
    if (::stat(file.c_str(), &sb) == 0)
      now = FileId::Of(sb);
    else if (errno != ENOENT)
      return SettingsResult::Failed;
    if (st.valid && st.file == file && st.id == now) return SettingsResult::Ok;
    // Invalidated before reading, so an early return leaves the hive to be reloaded on the next
    // call.
    st.valid = false;
    st.file = file;
    std::string text;
    FileId id;
    ReadState rs = ReadWholeFile(file, text, id);
    if (rs == ReadState::Failed) return SettingsResult::Failed;
    // A missing file is an empty hive, not an error.
    if (rs == ReadState::Absent) {
      st.root = Node{};
      st.id = FileId{};
      st.valid = true;
      return SettingsResult::Ok;
    }
    size_t line = 0;
    const char* error = "";
    Node parsed;
    // Parses into a separate tree, so a bad file never leaves a half-read tree in the cache.
    bool ok = id.size <= kMaxHiveFile && ParseHive(text, hive, parsed, line, error);
    if (id.size > kMaxHiveFile) error = "file too large";
    if (ok) {
      st.root = std::move(parsed);
      st.id = id;
      st.valid = true;
      return SettingsResult::Ok;
    }
    if (!locked) return SettingsResult::Damaged;
    fs::path aside = SetAsideName(file);
    // If the rename fails, the file stays where it is and the hive stays invalid, so every later
    // call reports Failed until the file changes.
    if (::rename(file.c_str(), aside.c_str()) != 0) {
      std::fprintf(stderr, "Settings file %s is damaged (line %zu: %s) and cannot be set aside: %s\n",
                   file.c_str(), line, error, std::strerror(errno));
      return SettingsResult::Failed;
    }
    std::fprintf(stderr,
                 "Settings file %s is damaged (line %zu: %s); kept as %s, going on without its "
                 "settings.\n",
                 file.c_str(), line, error, aside.c_str());
    // Afterwards the hive goes on as empty settings with an absent-file identity, which keeps
    // matching until a new file is written.
    setAside.push_back(aside);
    st.root = Node{};
    st.id = FileId{};
    st.valid = true;
    return SettingsResult::Damaged;
  }

  // Under the process mutex, loads without the file lock first. Only a damaged file makes it take
  // the lock and load again, and that second load sets the file aside, unless another process has
  // repaired it meanwhile. The read then runs on the resulting tree, which is empty after a
  // set-aside, but the caller gets Damaged in place of the read's own answer.
  template <class F>
  SettingsResult ReadOp(Hive hive, F&& read) {
    std::lock_guard guard(mutex);
    fs::path folder = Folder();
    if (folder.empty()) return SettingsResult::Failed;
    fs::path file = FileIn(folder, hive);
    SettingsResult r = Load(hive, file, false);
    if (r == SettingsResult::Damaged) {
      FileLock lock(LockOf(file));
      if (!lock.locked()) return SettingsResult::Failed;
      r = Load(hive, file, true);
    }
    if (r == SettingsResult::Failed) return r;
    SettingsResult answer = read(static_cast<const Node&>(hives[static_cast<int>(hive)].root));
    return r == SettingsResult::Damaged ? r : answer;
  }

  // `change` answers Ok after changing the tree, anything else leaves the file alone.
  template <class F>
  SettingsResult WriteOp(Hive hive, F&& change) {
    // Holds the file lock across read, change and write, so changes from several processes are
    // applied one after another instead of overwriting each other. A change that answers anything
    // but Ok leaves the file alone; if the file was set aside on the way, Damaged is returned in
    // place of the change's answer.
    std::lock_guard guard(mutex);
    fs::path folder = Folder();
    if (folder.empty()) return SettingsResult::Failed;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return SettingsResult::Failed;
    fs::path file = FileIn(folder, hive);
    FileLock lock(LockOf(file));
    if (!lock.locked()) return SettingsResult::Failed;
    // Always re-read under the lock: a file identity (inode, size, time) may repeat when
    // another process writes twice within the file system's clock tick.
    hives[static_cast<int>(hive)].valid = false;
    SettingsResult r = Load(hive, file, true);
    if (r == SettingsResult::Failed) return r;
    HiveState& st = hives[static_cast<int>(hive)];
    SettingsResult answer = change(st.root);
    if (answer != SettingsResult::Ok) return r == SettingsResult::Damaged ? r : answer;
    // Stays invalid until the new identity is read, so a failed write or stat makes the next call
    // reload from disk instead of trusting a tree the file may not hold.
    st.valid = false;
    if (!WriteAtomically(file, Serialize(hive, st.root))) return SettingsResult::Failed;
    struct stat sb;
    if (::stat(file.c_str(), &sb) == 0) {
      st.id = FileId::Of(sb);
      st.valid = true;
    }
    // Written: a damaged file set aside on the way has been reported and kept, and the new
    // value is in the new file.
    return SettingsResult::Ok;
  }
};

// An empty folder makes the store follow FolderFromEnvironment.
SettingsStore::SettingsStore(fs::path folder) : impl_(std::make_unique<Impl>()) {
  impl_->fixedFolder = std::move(folder);
}

SettingsStore::~SettingsStore() = default;

SettingsStore& SettingsStore::Default() {
  static SettingsStore* store = new SettingsStore();  // lives until exit, used from exit paths
  return *store;
}

// Tries, in order: the override variable when it is non-empty, made absolute where possible;
// XDG_CONFIG_HOME when it is absolute; then HOME, or the password entry's home directory when HOME
// is unset or empty, followed by .config. A home that is not absolute gives an empty path, and
// every store operation then fails.
fs::path SettingsStore::FolderFromEnvironment() {
  std::error_code ec;
  if (const char* dir = std::getenv("KELVARA_CONFIG_DIR"); dir && *dir) {
    fs::path p = fs::absolute(dir, ec);
    return ec ? fs::path(dir) : p;
  }
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
    return fs::path(xdg) / "Kelvara";
  const char* home = std::getenv("HOME");
  std::string fromPasswd;
  if (!home || !*home) {
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir) {
      fromPasswd = found->pw_dir;
      home = fromPasswd.c_str();
    }
  }
  if (!home || *home != '/') return {};
  return fs::path(home) / ".config" / "Kelvara";
}

fs::path SettingsStore::Folder() const { return impl_->Folder(); }

fs::path SettingsStore::HiveFile(Hive hive) const {
  fs::path folder = impl_->Folder();
  return folder.empty() ? fs::path() : Impl::FileIn(folder, hive);
}

std::vector<fs::path> SettingsStore::SetAsideFiles() const {
  std::lock_guard guard(impl_->mutex);
  return impl_->setAside;
}

// ---- Keys -----------------------------------------------------------------------------

SettingsKey::SettingsKey(Hive hive, std::string_view path, SettingsStore* store)
    : hive_(hive), path_(path), store_(store) {}

// Joins with one backslash only when both sides are non-empty: "A" and "B" give "A\B", while ""
// and "B" give "B".
SettingsKey SettingsKey::Subkey(std::string_view relativePath) const {
  std::string p = path_;
  if (!p.empty() && !relativePath.empty()) p += '\\';
  p += relativePath;
  return SettingsKey(hive_, p, store_);
}

// A key made without a store uses the process-wide default store.
SettingsStore& SettingsKey::store() const { return store_ ? *store_ : SettingsStore::Default(); }

// An invalid path, a missing key and any failure all read as not existing.
bool SettingsKey::Exists() const {
  std::vector<std::string_view> parts;
  if (!SplitKeyPath(path_, parts)) return false;
  return store().impl_->ReadOp(hive_, [&](const Node& root) {
    return FindNode(root, parts) ? SettingsResult::Ok : SettingsResult::Missing;
  }) == SettingsResult::Ok;
}

// The change answers Missing when the key already exists, so WriteOp skips the write, and that
// case is then turned back into Ok. Creating an existing key therefore never rewrites the file.
SettingsResult SettingsKey::Create() const {
  std::vector<std::string_view> parts;
  if (!SplitKeyPath(path_, parts)) return SettingsResult::InvalidName;
  bool exists = false;
  SettingsResult r = store().impl_->WriteOp(hive_, [&](Node& root) {
    if (FindNode(root, parts)) {
      exists = true;
      return SettingsResult::Missing;  // nothing to write
    }
    Node* node = &root;
    for (auto part : parts) node = &node->ChildOrNew(part);
    return SettingsResult::Ok;
  });
  return exists && r == SettingsResult::Missing ? SettingsResult::Ok : r;
}

// out is reset first, so it stays empty on every failure. Value names match ignoring case; types
// other than String and Integer are copied as bytes.
SettingsResult SettingsKey::Read(std::string_view name, SettingsValue& out) const {
  out = SettingsValue{};
  std::vector<std::string_view> parts;
  if (!SplitKeyPath(path_, parts)) return SettingsResult::InvalidName;
  return store().impl_->ReadOp(hive_, [&](const Node& root) {
    const Node* node = FindNode(root, parts);
    if (!node) return SettingsResult::Missing;
    const StoredValue* v = node->FindValue(name);
    if (!v) return SettingsResult::Missing;
    out.type = v->type;
    if (v->type == ValueType::String) out.text = v->data;
    else if (v->type == ValueType::Integer) out.number = v->number;
    else out.bytes.assign(v->data.begin(), v->data.end());
    return SettingsResult::Ok;
  });
}

// The typed readers never convert, so a dword read with ReadString is WrongType and out stays
// empty.
SettingsResult SettingsKey::ReadString(std::string_view name, std::string& out) const {
  SettingsValue v;
  SettingsResult r = Read(name, v);
  out.clear();
  if (r != SettingsResult::Ok) return r;
  if (v.type != ValueType::String) return SettingsResult::WrongType;
  out = std::move(v.text);
  return r;
}

SettingsResult SettingsKey::ReadInt(std::string_view name, uint32_t& out) const {
  SettingsValue v;
  SettingsResult r = Read(name, v);
  out = 0;
  if (r != SettingsResult::Ok) return r;
  if (v.type != ValueType::Integer) return SettingsResult::WrongType;
  out = v.number;
  return r;
}

SettingsResult SettingsKey::ReadBinary(std::string_view name, std::vector<uint8_t>& out) const {
  SettingsValue v;
  SettingsResult r = Read(name, v);
  out.clear();
  if (r != SettingsResult::Ok) return r;
  if (v.type != ValueType::Binary) return SettingsResult::WrongType;
  out = std::move(v.bytes);
  return r;
}

// Creates any missing keys along the path, and an empty name writes the unnamed value, saved as @.
// A type other than String, Integer or Binary is refused before the store is touched.
SettingsResult SettingsKey::Write(std::string_view name, const SettingsValue& value) const {
  std::vector<std::string_view> parts;
  if (!SplitKeyPath(path_, parts) || name.size() > kMaxValueName) return SettingsResult::InvalidName;
  StoredValue stored;
  stored.name = name;
  stored.type = value.type;
  switch (value.type) {
    case ValueType::String: stored.data = value.text; break;
    case ValueType::Integer: stored.number = value.number; break;
    case ValueType::Binary: stored.data.assign(value.bytes.begin(), value.bytes.end()); break;
    default: return SettingsResult::WrongType;
  }
  return store().impl_->WriteOp(hive_, [&](Node& root) {
    Node* node = &root;
    for (auto part : parts) node = &node->ChildOrNew(part);
    node->SetValue(std::move(stored));
    return SettingsResult::Ok;
  });
}

SettingsResult SettingsKey::WriteString(std::string_view name, std::string_view text) const {
  SettingsValue v;
  v.type = ValueType::String;
  v.text = text;
  return Write(name, v);
}

SettingsResult SettingsKey::WriteInt(std::string_view name, uint32_t number) const {
  SettingsValue v;
  v.type = ValueType::Integer;
  v.number = number;
  return Write(name, v);
}

SettingsResult SettingsKey::WriteBinary(std::string_view name, std::span<const uint8_t> bytes) const {
  SettingsValue v;
  v.type = ValueType::Binary;
  v.bytes.assign(bytes.begin(), bytes.end());
  return Write(name, v);
}

// Missing when either the key or the value is absent, and then nothing is written.
SettingsResult SettingsKey::DeleteValue(std::string_view name) const {
  std::vector<std::string_view> parts;
  if (!SplitKeyPath(path_, parts)) return SettingsResult::InvalidName;
  return store().impl_->WriteOp(hive_, [&](Node& root) {
    Node* node = FindNode(root, parts);
    if (!node) return SettingsResult::Missing;
    return node->EraseValue(name) ? SettingsResult::Ok : SettingsResult::Missing;
  });
}

// The root itself cannot be deleted: an empty path is InvalidName. Erasing the map entry drops the
// whole subtree along with its values.
SettingsResult SettingsKey::Delete() const {
  std::vector<std::string_view> parts;
  if (!SplitKeyPath(path_, parts) || parts.empty()) return SettingsResult::InvalidName;
  return store().impl_->WriteOp(hive_, [&](Node& root) {
    Node* parent = &root;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      parent = parent->Child(parts[i]);
      if (!parent) return SettingsResult::Missing;
    }
    auto it = parent->children.find(parts.back());
    if (it == parent->children.end()) return SettingsResult::Missing;
    parent->children.erase(it);
    return SettingsResult::Ok;
  });
}

// Names come in the order they were first written, while SubkeyNames come in case-folded sorted
// order.
SettingsResult SettingsKey::ValueNames(std::vector<std::string>& out) const {
  out.clear();
  std::vector<std::string_view> parts;
  if (!SplitKeyPath(path_, parts)) return SettingsResult::InvalidName;
  return store().impl_->ReadOp(hive_, [&](const Node& root) {
    const Node* node = FindNode(root, parts);
    if (!node) return SettingsResult::Missing;
    for (const auto& v : node->values) out.push_back(v.name);
    return SettingsResult::Ok;
  });
}

SettingsResult SettingsKey::SubkeyNames(std::vector<std::string>& out) const {
  out.clear();
  std::vector<std::string_view> parts;
  if (!SplitKeyPath(path_, parts)) return SettingsResult::InvalidName;
  return store().impl_->ReadOp(hive_, [&](const Node& root) {
    const Node* node = FindNode(root, parts);
    if (!node) return SettingsResult::Missing;
    for (const auto& [name, child] : node->children) out.push_back(name);
    return SettingsResult::Ok;
  });
}

// ---- Profile --------------------------------------------------------------------------

Profile::Profile(std::string maker, std::string application, SettingsStore* store)
    : maker_(std::move(maker)), application_(std::move(application)), store_(store) {}

// For example, maker "Maker" and application "App" give Software\Maker\App in the current-user
// hive.
SettingsKey Profile::AppKey() const {
  return SettingsKey(Hive::CurrentUser, "Software\\" + maker_ + "\\" + application_, store_);
}

// An empty section gives the application key itself.
SettingsKey Profile::SectionKey(std::string_view section) const { return AppKey().Subkey(section); }

// Any failure, missing value or non-integer value gives the default. A stored number keeps all 32
// bits, so a default of -1 comes back as 4294967295.
unsigned Profile::GetProfileInt(std::string_view section, std::string_view entry,
                                int defaultValue) const {
  uint32_t n = 0;
  if (SectionKey(section).ReadInt(entry, n) == SettingsResult::Ok) return n;
  return static_cast<unsigned>(defaultValue);
}

std::string Profile::GetProfileString(std::string_view section, std::string_view entry,
                                      std::string_view defaultValue) const {
  std::string text;
  if (SectionKey(section).ReadString(entry, text) == SettingsResult::Ok) return text;
  return std::string(defaultValue);
}

bool Profile::GetProfileBinary(std::string_view section, std::string_view entry,
                               std::vector<uint8_t>& out) const {
  return SectionKey(section).ReadBinary(entry, out) == SettingsResult::Ok;
}

// A negative int is stored as its 32-bit pattern, so -1 is saved as dword:ffffffff.
bool Profile::WriteProfileInt(std::string_view section, std::string_view entry, int value) const {
  return SectionKey(section).WriteInt(entry, static_cast<uint32_t>(value)) == SettingsResult::Ok;
}

bool Profile::WriteProfileString(std::string_view section, std::string_view entry,
                                 std::string_view value) const {
  return SectionKey(section).WriteString(entry, value) == SettingsResult::Ok;
}

bool Profile::WriteProfileBinary(std::string_view section, std::string_view entry,
                                 std::span<const uint8_t> bytes) const {
  return SectionKey(section).WriteBinary(entry, bytes) == SettingsResult::Ok;
}

// A value or key that is already gone counts as success.
bool Profile::DeleteProfileEntry(std::string_view section, std::string_view entry) const {
  SettingsResult r = SectionKey(section).DeleteValue(entry);
  return r == SettingsResult::Ok || r == SettingsResult::Missing;
}

// An empty section would name the application key itself, so it is refused.
bool Profile::DeleteProfileSection(std::string_view section) const {
  if (section.empty()) return false;
  SettingsResult r = SectionKey(section).Delete();
  return r == SettingsResult::Ok || r == SettingsResult::Missing;
}

}  // namespace plat

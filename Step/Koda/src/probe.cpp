// Which form, format and producer a model file has, from its first 64 KB.
#include "koda/probe.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace {

using sv = std::string_view;

// Only tab, newline, carriage return and space count as blanks.
bool Blank(char ch) { return ch == '\t' || ch == '\n' || ch == '\r' || ch == ' '; }
bool Digit(char ch) { return ch >= '0' && ch <= '9'; }
bool Letter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

// Version parts of -1 mean none found; keepKind preserves the form already detected.
void Reset(ModelFileInfo* info, bool keepKind) {
  int kind = info->kind;
  std::memset(info, 0, sizeof *info);
  for (int& v : info->version) v = -1;
  if (keepKind) info->kind = kind;
}

// Trims blanks, cuts to size - 1 bytes and turns control bytes and 127 into spaces; always
// terminated. Example: " ab\tc " gives "ab c".
void Store(char* field, size_t size, sv text) {
  size_t b = 0, e = text.size();
  while (b < e && Blank(text[b])) ++b;
  while (e > b && Blank(text[e - 1])) --e;
  size_t n = std::min(e - b, size - 1);
  for (size_t i = 0; i < n; ++i) {
    unsigned char ch = static_cast<unsigned char>(text[b + i]);
    field[i] = (ch < 32 || ch == 127) ? ' ' : static_cast<char>(ch);
  }
  field[n] = 0;
}

size_t SkipBlanks(sv s, size_t i) {
  while (i < s.size() && Blank(s[i])) ++i;
  return i;
}

// Up to four numbers of 1 to 6 digits separated by '.' or ','; returns how many were read
// and sets `end` behind the last one.
int ParseVersion(sv s, size_t i, int out[4], size_t& end) {
  // Example: " 2 . 1, 3x" gives {2, 1, 3, -1}, returns 3 and leaves end behind the 3; a run of
  // more than six digits clears all and returns 0.
  for (int k = 0; k < 4; ++k) out[k] = -1;
  i = SkipBlanks(s, i);
  end = i;
  int count = 0;
  while (count < 4) {
    size_t d = i;
    while (d < s.size() && Digit(s[d])) ++d;
    if (d == i) break;
    if (d - i > 6) {
      for (int k = 0; k < 4; ++k) out[k] = -1;
      return 0;
    }
    out[count++] = std::stoi(std::string(s.substr(i, d - i)));
    end = d;
    size_t j = SkipBlanks(s, d);
    if (j >= s.size() || (s[j] != '.' && s[j] != ',')) break;
    i = SkipBlanks(s, j + 1);
  }
  return count;
}

// Position of the first case-insensitive match, npos when none.
size_t FindNoCase(sv s, sv what) {
  if (what.size() > s.size()) return sv::npos;
  for (size_t i = 0; i + what.size() <= s.size(); ++i)
    if (plat::EqualNoCase(s.substr(i, what.size()), what)) return i;
  return sv::npos;
}

void AnalyseHeaderText(sv text, ModelFileInfo* info) {
  Store(info->description, sizeof info->description, text);
  size_t v = FindNoCase(text, "version");
  if (v == sv::npos) {
    Store(info->producer, sizeof info->producer, text);
    return;
  }
  size_t p = v;
  while (p > 0 && (Blank(text[p - 1]) || text[p - 1] == ',')) --p;
  Store(info->producer, sizeof info->producer, text.substr(0, p));
  size_t after = v + 7;
  size_t start = SkipBlanks(text, after);
  size_t end = after;
  int numbers[4];
  bool found = false;
  // Takes the first number start, a digit not right after a letter or digit, giving at least two
  // parts, else falls back to what follows "version". Example "version12.3": 1 and 2 are skipped,
  // 3 alone gives one part, so the fallback reads 12.3.
  for (size_t i = start; i < text.size() && !found; ++i) {
    if (!Digit(text[i]) || (i > 0 && (Letter(text[i - 1]) || Digit(text[i - 1])))) continue;
    if (ParseVersion(text, i, numbers, end) >= 2) found = true;
  }
  if (!found) ParseVersion(text, after, numbers, end);
  std::memcpy(info->version, numbers, sizeof numbers);
  size_t i = end;
  while (i < text.size() && (Digit(text[i]) || Blank(text[i]) || text[i] == '.' || text[i] == ',')) ++i;
  if (i < text.size() && text[i] == '(') {
    size_t close = text.find(')', i + 1);
    if (close != sv::npos) Store(info->note, sizeof info->note, text.substr(i + 1, close - i - 1));
  }
}

// FILE_DESCRIPTION((' ... ', ...)) inside `s`.
void FindDescription(sv s, ModelFileInfo* info) {
  // Case-sensitive; 16 is the keyword's length. Two opening brackets must follow, then up to four
  // quoted texts with commas between, a doubled quote standing for one; an unterminated text ends
  // the list.
  size_t at = s.find("FILE_DESCRIPTION");
  if (at == sv::npos) return;
  size_t i = SkipBlanks(s, at + 16);
  for (int k = 0; k < 2; ++k) {
    if (i >= s.size() || s[i] != '(') return;
    i = SkipBlanks(s, i + 1);
  }
  std::string texts[4];
  int n = 0;
  while (n < 4 && i < s.size() && s[i] == '\'') {
    std::string t;
    size_t j = i + 1;
    bool closed = false;
    while (j < s.size()) {
      if (s[j] == '\'') {
        if (j + 1 < s.size() && s[j + 1] == '\'') {
          t.push_back('\'');
          j += 2;
          continue;
        }
        closed = true;
        ++j;
        break;
      }
      t.push_back(s[j++]);
    }
    if (!closed) break;
    texts[n++] = std::move(t);
    i = SkipBlanks(s, j);
    if (i >= s.size() || s[i] != ',') break;
    i = SkipBlanks(s, i + 1);
  }
  // Any text found gives status 1 with the form kept; only a list of exactly four has its fourth
  // analysed.
  if (n == 0) return;
  Reset(info, true);
  info->status = 1;
  if (n == 4) AnalyseHeaderText(texts[3], info);
}

bool NameChar(char ch) { return Letter(ch) || Digit(ch) || ch == '-' || ch == '.' || ch == ':' || ch == '_'; }

// i is at '<'. The tag runs to the first '>' outside quotes, a '/' just before it left out;
// attributes are read as name = quoted value, and allParsed tells whether the whole region was
// read so.
void ProbeRoot(sv s, size_t i, ModelFileInfo* info) {
  ++i;  // '<'
  while (i < s.size() && !Blank(s[i]) && s[i] != '/' && s[i] != '>') ++i;
  size_t regionStart = i;
  size_t regionEnd = s.size();
  bool closed = false;
  char quote = 0;
  for (size_t j = i; j < s.size(); ++j) {
    char ch = s[j];
    if (quote) {
      if (ch == quote) quote = 0;
    } else if (ch == '"' || ch == '\'') {
      quote = ch;
    } else if (ch == '>') {
      regionEnd = (j > regionStart && s[j - 1] == '/') ? j - 1 : j;
      closed = true;
      break;
    }
  }
  sv region = s.substr(regionStart, regionEnd - regionStart);
  bool hasFormat = false, hasVersion = false, allParsed = false;
  sv format, version;
  size_t k = 0;
  for (;;) {
    k = SkipBlanks(region, k);
    if (k >= region.size()) {
      allParsed = true;
      break;
    }
    size_t n = k;
    while (n < region.size() && NameChar(region[n])) ++n;
    if (n == k) break;
    sv name = region.substr(k, n - k);
    size_t e = SkipBlanks(region, n);
    if (e >= region.size() || region[e] != '=') break;
    e = SkipBlanks(region, e + 1);
    if (e >= region.size() || (region[e] != '"' && region[e] != '\'')) break;
    size_t close = region.find(region[e], e + 1);
    if (close == sv::npos) break;
    sv value = region.substr(e + 1, close - e - 1);
    // Names match case-sensitively; only the first of each counts.
    if (name == "format" && !hasFormat) {
      hasFormat = true;
      format = value;
    } else if (name == "version" && !hasVersion) {
      hasVersion = true;
      version = value;
    }
    k = close + 1;
  }
  // The version, if any, is parsed and kept as text in description. Status 2 needs a format of 1
  // to 9 digits valued at least 1 in a closed, fully parsed tag, else 3. Example format="3"
  // version="2.0": status 2, format 3, version {2, 0, -1, -1}.
  if (hasFormat) {
    Reset(info, true);
    if (hasVersion) {
      size_t end;
      ParseVersion(version, 0, info->version, end);
      Store(info->description, sizeof info->description, version);
    }
    bool valid = !format.empty() && format.size() <= 9;
    for (char ch : format) valid = valid && Digit(ch);
    long value = valid ? std::stol(std::string(format)) : 0;
    if (valid && value >= 1 && allParsed && closed) {
      info->status = 2;
      info->format = static_cast<int>(value);
    } else {
      info->status = 3;
    }
    return;
  }
  // Without a format a well-formed tag changes nothing; a broken one mentioning "format" gets
  // status 3.
  if (allParsed && closed) return;
  if (region.find("format") != sv::npos) {
    Reset(info, true);
    info->status = 3;
  }
}

// Skips declarations, comments and bracketed declaration blocks up to the first other tag, taken
// as the root; comments are searched for a FILE_DESCRIPTION until a status is set. An unterminated
// construct ends the probe.
void ProbeXml(sv s, size_t i, ModelFileInfo* info) {
  for (;;) {
    i = SkipBlanks(s, i);
    if (i >= s.size() || s[i] != '<') return;
    sv rest = s.substr(i);
    if (rest.substr(0, 2) == "<?") {
      size_t e = s.find("?>", i + 2);
      if (e == sv::npos) return;
      i = e + 2;
    } else if (rest.substr(0, 4) == "<!--") {
      size_t e = s.find("-->", i + 4);
      if (e == sv::npos) return;
      if (info->status == 0) FindDescription(s.substr(i + 4, e - i - 4), info);
      i = e + 3;
    } else if (rest.substr(0, 2) == "<!") {
      int depth = 0;
      size_t j = i + 2;
      for (; j < s.size(); ++j) {
        if (s[j] == '[') ++depth;
        else if (s[j] == ']' && depth > 0) --depth;
        else if (s[j] == '>' && depth == 0) break;
      }
      if (j >= s.size()) return;
      i = j + 1;
    } else {
      ProbeRoot(s, i, info);
      return;
    }
  }
}

// The keyword must open s exactly, followed by optional blanks and ';'.
bool StartsWithKeyword(sv s, sv keyword) {
  if (s.substr(0, keyword.size()) != keyword) return false;
  size_t i = SkipBlanks(s, keyword.size());
  return i < s.size() && s[i] == ';';
}

}  // namespace

void ProbeFileBuffer(const char* data, int size, ModelFileInfo* info) {
  if (!info) return;
  Reset(info, false);
  if (!data || size <= 0) return;
  sv raw(data, static_cast<size_t>(size));
  std::string narrowed;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(raw[i]); };
  // After a UTF-16 mark of either order each 2-byte unit becomes one byte, '?' when its high byte
  // is non-zero; an odd last byte is dropped.
  if (raw.size() >= 4 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
    bool little = byte(0) == 0xFF;
    for (size_t i = 2; i + 1 < raw.size(); i += 2) {
      unsigned char lo = little ? byte(i) : byte(i + 1);
      unsigned char hi = little ? byte(i + 1) : byte(i);
      narrowed.push_back(hi ? '?' : static_cast<char>(lo));
    }
    raw = narrowed;
  } else if (raw.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
    raw.remove_prefix(3);
  }
  size_t i = SkipBlanks(raw, 0);
  sv s = raw.substr(i);
  // A leading '<' means XML (kind 1).
  if (!s.empty() && s[0] == '<') {
    info->kind = 1;
    ProbeXml(s, 0, info);
    return;
  }
  // Kind 2 only for these keywords, but the header is searched either way, from "HEADER;" to
  // "ENDSEC;" or the buffer's end.
  if (StartsWithKeyword(s, "ISO-10303-21") || StartsWithKeyword(s, "STEP")) info->kind = 2;
  size_t header = s.find("HEADER;");
  if (header == sv::npos) return;
  size_t from = header + 7;
  size_t end = s.find("ENDSEC;", from);
  FindDescription(s.substr(from, end == sv::npos ? sv::npos : end - from), info);
}

bool ProbeFileFormat(const char* path, ModelFileInfo* info) {
  // False only for an empty path, an unopened file or a failed read; a file with nothing
  // recognised still gives true with info cleared.
  if (info) Reset(info, false);
  if (!path || !*path) return false;
  const std::filesystem::path file = plat::PathFromText(path);
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  // The first 64 KiB at most; a buffer no larger than the file touches no memory in vain.
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  // An unknown or zero size falls back to 64 KiB; a shorter read is trimmed to what gcount
  // reports.
  std::string buf(!ec && size > 0 && size < 65536 ? static_cast<size_t>(size) : 65536, '\0');
  in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
  if (in.bad()) return false;
  buf.resize(static_cast<size_t>(in.gcount()));
  ProbeFileBuffer(buf.data(), static_cast<int>(buf.size()), info);
  return true;
}

// New files beside their targets, renamed into place when complete.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <istream>
#include <string_view>

namespace plat {
namespace {

std::atomic<unsigned> g_serial{0};

// The number after `prefix` when `text` is exactly prefix + digits; -1 otherwise.
int NumberAfter(const std::string& text, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  if (text.size() <= n || text.compare(0, n, prefix) != 0 || text.size() - n > 6) return -1;
  int v = 0;
  for (std::size_t i = n; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

// The stream a path names by itself, without following a link.
int StreamName(const std::filesystem::path& path) {
  const std::string p = path.lexically_normal().string();
  if (p == "/dev/stdout") return 1;
  if (p == "/dev/stderr") return 2;
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (const std::string& prefix : {std::string("/dev/fd/"), std::string("/proc/self/fd/"), own})
    if (const int fd = NumberAfter(p, prefix.c_str()); fd >= 0) return fd;
  return -1;
}

// The folder `path` lies in as the system finds it (links and `..` resolved), absolute.
std::filesystem::path RealFolder(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::error_code ec;
  std::filesystem::path real = std::filesystem::canonical(folder, ec);
  if (!ec) return real;
  real = std::filesystem::absolute(folder, ec);
  return ec ? folder : real;
}

// `path` with its folder resolved by the system where that folder exists; left as it is
// otherwise, so that the system still resolves each `..` where it meets it.
std::filesystem::path Tidy(const std::filesystem::path& path) {
  if (!path.has_parent_path() || !path.has_filename()) return path;
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(path.parent_path(), ec);
  return ec ? path : real / path.filename();
}

// Follows `path` link by link, stopping at a name of an open stream (whose link text is no
// path) or at the first name that is no link. False for a loop or too deep a chain.
bool Follow(const std::filesystem::path& path, std::filesystem::path& out, int& stream) {
  std::filesystem::path p = path;
  stream = -1;
  for (int hop = 0; hop < 40; ++hop) {
    if (p.is_absolute()) {
      stream = StreamName(p);
      if (stream >= 0) {
        out = p;
        return true;
      }
    }
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      out = p;
      return true;
    }
    std::error_code ec;
    const std::filesystem::path to = std::filesystem::read_symlink(p, ec);
    if (ec) {
      out = p;
      return true;
    }
    // Read from the folder the link really lies in: through a linked folder, the `..` of its
    // text is that folder's parent on disk, not the one the path's text names.
    p = to.is_absolute() ? to : RealFolder(p) / to;
    p = Tidy(p);
  }
  errno = ELOOP;
  return false;
}

// The first letters of a file name, cut between characters of its UTF-8 text.
std::string Head(const std::string& name, std::size_t bytes) {
  if (name.size() <= bytes) return name;
  std::size_t n = bytes;
  while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  return name.substr(0, n);
}

}  // namespace

std::filesystem::path WriteTarget(const std::filesystem::path& path) {
  std::filesystem::path out;
  int stream = -1;
  return Follow(path, out, stream) ? out : std::filesystem::path();
}

int StreamDescriptor(const std::filesystem::path& path) {
  std::filesystem::path out;
  int stream = -1;
  if (!Follow(path, out, stream) || stream < 0) return -1;
  return ::fcntl(stream, F_GETFD) < 0 ? -1 : stream;
}

std::filesystem::path TempNameIn(const std::filesystem::path& folder, const std::string& hint) {
  const auto ticks = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  char tail[64];
  std::snprintf(tail, sizeof tail, "~%x-%x-%llx.tmp", static_cast<unsigned>(::getpid()), g_serial++,
                ticks & 0xffffffULL);
  return folder / ("." + Head(hint, 24) + tail);
}

ReplacingFile::~ReplacingFile() { Abandon(); }

bool ReplacingFile::Open(const std::filesystem::path& target) {
  Abandon();
  target_ = target;
  straight_ = false;
  int stream = -1;
  if (!Follow(target, replaced_, stream)) return false;
  if (stream >= 0) {
    // An open stream is written as it stands: there is no file to put a new one beside.
    const int fd = ::fcntl(stream, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return false;
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
      ::close(fd);
      return false;
    }
    straight_ = true;
    return true;
  }
  struct stat st {};
  const bool exists = ::stat(replaced_.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // A folder, FIFO, device or socket is never replaced by a file.
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  const std::filesystem::path folder = replaced_.has_parent_path() ? replaced_.parent_path() : std::filesystem::path(".");
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path temp = TempNameIn(folder, replaced_.filename().string());
    // O_EXCL | O_NOFOLLOW: an existing file or link of this name is never opened.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    // A file replaced keeps its owner, group and permissions (the owner first: a change of
    // owner clears the set-id bits).
    if (exists) {
      if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) (void)::fchown(fd, st.st_uid, st.st_gid);
      ::fchmod(fd, st.st_mode & 07777);
    }
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    temp_ = temp;
    return true;
  }
  return false;
}

bool ReplacingFile::Commit() {
  if (!file_) return false;
  bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
  if (straight_) {
    if (std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
    straight_ = false;
    return ok;
  }
  if (ok && ::fdatasync(::fileno(file_)) != 0) ok = false;
  if (std::fclose(file_) != 0) ok = false;
  file_ = nullptr;
  if (ok && ::rename(temp_.c_str(), replaced_.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp_.c_str());
  temp_.clear();
  return ok;
}

void ReplacingFile::Abandon() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  straight_ = false;
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

void KeepModeOf(const std::filesystem::path& replaced, const std::filesystem::path& made) {
  struct stat st {};
  if (::stat(replaced.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) (void)::chown(made.c_str(), st.st_uid, st.st_gid);
  ::chmod(made.c_str(), st.st_mode & 07777);
}

bool WriteProtected(const std::filesystem::path& path) {
  const std::filesystem::path target = WriteTarget(path);
  struct stat st {};
  if (target.empty() || ::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Decided by the file's own marks, so that an administrator, whom the system lets write
  // anywhere, does not replace a file its owner protected either.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return ::access(target.c_str(), W_OK) != 0 && errno == EACCES;
}

bool ReplaceFileContents(const std::filesystem::path& target, std::string_view data) {
  ReplacingFile f;
  if (!f.Open(target)) return false;
  if (!data.empty() && std::fwrite(data.data(), 1, data.size(), f.File()) != data.size()) return false;
  return f.Commit();
}

bool ReadLine(std::istream& in, std::string& line, size_t maxBytes) {
  line.clear();
  std::streambuf* sb = in.rdbuf();
  if (!sb || !in.good()) {
    in.setstate(std::ios::failbit);
    return false;
  }
  bool any = false;
  for (;;) {
    int c;
    // The standard file buffer throws on a read error (a folder opened as a file, an I/O
    // fault): that is a failed read here, never an exception to the caller.
    try {
      c = sb->sbumpc();
    } catch (...) {
      in.setstate(std::ios::badbit);
      return false;
    }
    if (c == std::char_traits<char>::eof()) {
      in.setstate(any ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
      if (!any) return false;
      break;
    }
    any = true;
    if (c == '\n') break;
    if (line.size() >= maxBytes + 1) {  // room for a '\r' before the line end
      in.setstate(std::ios::badbit);
      return false;
    }
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > maxBytes) {
    in.setstate(std::ios::badbit);
    return false;
  }
  return true;
}

bool IsSpecialFile(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return !S_ISREG(st.st_mode);
}

}  // namespace plat

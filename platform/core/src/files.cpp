// New files beside their targets, renamed into place when complete.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <istream>
#include <string_view>

namespace plat {
namespace {

std::atomic<unsigned> g_serial{0};

// A name that no other writer of this or another process picks at the same moment.
std::filesystem::path TempName(const std::filesystem::path& target, int attempt) {
  auto ticks = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  char tail[80];
  std::snprintf(tail, sizeof tail, ".%d-%u-%llx-%d.tmp", static_cast<int>(::getpid()), g_serial++, ticks & 0xffffffULL,
                attempt);
  std::filesystem::path p = target;
  p += tail;
  return p;
}

}  // namespace

ReplacingFile::~ReplacingFile() { Abandon(); }

bool ReplacingFile::Open(const std::filesystem::path& target) {
  Abandon();
  target_ = target;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path temp = TempName(target, attempt);
    // O_EXCL | O_NOFOLLOW: an existing file or link of this name is never opened.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    // A file replaced keeps its permissions.
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);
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
  if (ok && ::fdatasync(::fileno(file_)) != 0) ok = false;
  if (std::fclose(file_) != 0) ok = false;
  file_ = nullptr;
  if (ok && ::rename(temp_.c_str(), target_.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp_.c_str());
  temp_.clear();
  return ok;
}

void ReplacingFile::Abandon() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

void KeepModeOf(const std::filesystem::path& replaced, const std::filesystem::path& made) {
  struct stat st {};
  if (::stat(replaced.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::chmod(made.c_str(), st.st_mode & 07777);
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

#pragma once
// Files a user keeps are written beside their target under a fresh name and renamed into place
// only when complete, so a failed or interrupted write leaves the previous file whole.
#include <cstdio>
#include <filesystem>
#include <iosfwd>
#include <streambuf>
#include <string>

namespace plat {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();  // an uncommitted file is removed
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the new file in the folder of the file the target names: a link (or a chain of
  // them, or one to a file not there yet) is written through, never replaced; a relative link
  // is read from the folder it really lies in. A file replaced keeps its owner, group and
  // mode. The new name is short whatever the target's and never belongs to an existing file
  // or link. A target that is one of the process's open streams (/dev/stdout, /dev/fd/N) is
  // written straight to; any other target that is not a regular file is refused (errno
  // EISDIR for a folder, else EINVAL). False when it cannot be created.
  bool Open(const std::filesystem::path& target);
  // The stream to write (fully buffered); null before a successful Open.
  std::FILE* File() const { return file_; }
  // Flushes, syncs and closes the stream and renames the file over the target. False on any
  // error of the stream or of these steps; the new file is then removed, the target untouched.
  bool Commit();
  // Removes the new file without touching the target.
  void Abandon();
  const std::filesystem::path& Target() const { return target_; }
  // The new file; empty when writing straight to a stream.
  const std::filesystem::path& TempPath() const { return temp_; }
  // True when the target is an open stream written straight to (no new file, no rename).
  bool Straight() const { return straight_; }

 private:
  std::FILE* file_ = nullptr;
  std::filesystem::path target_;    // as given
  std::filesystem::path replaced_;  // the file renamed over: the target with its links followed
  std::filesystem::path temp_;
  bool straight_ = false;
};

// The file a write to `path` replaces: `path` with its links followed, also a link to a link
// and a link to a file not there yet (a relative link is taken from its own folder). `path`
// itself when it is no link; empty when the links run in a loop or too deep.
std::filesystem::path WriteTarget(const std::filesystem::path& path);

// The descriptor of the process's open stream that `path` names, through links
// (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N); -1 for any other path.
int StreamDescriptor(const std::filesystem::path& path);

// A short new name in `folder` for a file being made, unused at the time of the call; `hint`
// gives its first letters (it is cut to a few), so the name stays short whatever the target's.
std::filesystem::path TempNameIn(const std::filesystem::path& folder, const std::string& hint);

// A stream onto a C stream, which keeps the buffer: what is written goes to the file as it comes
// instead of being held whole in memory first.
class FileStreamBuf : public std::streambuf {
 public:
  explicit FileStreamBuf(std::FILE* file) : file_(file) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    return std::fputc(traits_type::to_char_type(c), file_) == EOF ? traits_type::eof() : c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<std::size_t>(n), file_));
  }

 private:
  std::FILE* file_;
};

// Gives a finished new file `made` the owner, group and permissions of the regular file
// `replaced` it is about to be renamed over (through links); nothing when `replaced` does not
// exist (a new file keeps the umask's).
void KeepModeOf(const std::filesystem::path& replaced, const std::filesystem::path& made);

// True when the regular file a write to `path` would replace (links followed) is protected
// against writing: no write permission for anyone, whoever runs the program (also an
// administrator), or none for this user. False for a file not there and for any other kind.
bool WriteProtected(const std::filesystem::path& path);

// Writes `data` to `target` through a ReplacingFile.
bool ReplaceFileContents(const std::filesystem::path& target, std::string_view data);

// True when `path` names a FIFO, device, socket or folder (reading or writing one would hang or
// make no sense); false for a regular file, a link to one, or a path that does not exist.
bool IsSpecialFile(const std::filesystem::path& path);

// Reads one line of a text file of outside origin without its line end ("\n" or "\r\n"). A line
// longer than `maxBytes` is a read error: reading stops there and the stream turns bad, so a
// file without line ends (or an endless source) costs neither memory nor time. False at the end
// of the file and on that error.
bool ReadLine(std::istream& in, std::string& line, size_t maxBytes);

}  // namespace plat

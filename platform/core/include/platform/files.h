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

  // Creates the new file in the target's folder. The new name never belongs to an existing
  // file or link, so nothing is written through one. False when it cannot be created.
  bool Open(const std::filesystem::path& target);
  // The stream to write (fully buffered); null before a successful Open.
  std::FILE* File() const { return file_; }
  // Flushes, syncs and closes the stream and renames the file over the target. False on any
  // error of the stream or of these steps; the new file is then removed, the target untouched.
  bool Commit();
  // Removes the new file without touching the target.
  void Abandon();
  const std::filesystem::path& Target() const { return target_; }
  const std::filesystem::path& TempPath() const { return temp_; }

 private:
  std::FILE* file_ = nullptr;
  std::filesystem::path target_;
  std::filesystem::path temp_;
};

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

// Gives a finished new file `made` the permissions of the regular file `replaced` it is about to
// be renamed over; nothing when `replaced` does not exist (a new file keeps the umask's).
void KeepModeOf(const std::filesystem::path& replaced, const std::filesystem::path& made);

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

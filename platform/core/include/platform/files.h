#pragma once
// Files a user keeps are written beside their target under a fresh name and renamed into place
// only when complete, so a failed or interrupted write leaves the previous file whole.
#include <cstdio>
#include <filesystem>
#include <iosfwd>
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

#pragma once
// Weather conversion tests: a scratch folder, text files and a plain reader of the binary
// weather files the converter writes (independent of the model's reader).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qtest {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& tag);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& Path() const { return dir_; }
  // Writes `text` as `name` in the folder and answers its full path.
  std::string Write(const std::string& name, const std::string& text) const;
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

std::string ReadAll(const std::filesystem::path& path);

struct DryHour {
  int temperature, humidity, normal, diffuse, cloud, knots, direction, speed, pressure;
};
struct DryDay {
  int month = 0, day = 0;
  DryHour hours[24];
};
struct DryFile {
  bool ok = false;  // magic, header and whole day records
  std::string description;
  double latitude = 0, longitude = 0, timeZone = 0, altitude = 0;
  std::vector<DryDay> days;
};
DryFile ReadDry(const std::filesystem::path& path);

}  // namespace qtest

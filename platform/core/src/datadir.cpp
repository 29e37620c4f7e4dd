#include "platform/datadir.h"

#include "platform/text.h"

namespace plat {

namespace {
// Installed, the data folder lies at this place from the programs' folder (the GNU layout, set
// by the build); the build tree has no such folder.
std::filesystem::path InstalledDataDir() {
  std::error_code ec;
  const std::filesystem::path data = (ProgramDir() / VEXO_DATA_FROM_BIN).lexically_normal();
  return std::filesystem::is_directory(data, ec) ? data : std::filesystem::path();
}
}  // namespace

std::filesystem::path DataDir() {
  const std::filesystem::path data = InstalledDataDir();
  return data.empty() ? ProgramDir() : data;
}

std::filesystem::path StandardDatabase() {
  const std::filesystem::path data = InstalledDataDir();
  return data.empty() ? ProgramDir().parent_path() / "data" / "Standard.zandb" : data / "Standard.zandb";
}

}  // namespace plat

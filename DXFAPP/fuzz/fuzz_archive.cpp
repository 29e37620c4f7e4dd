// libFuzzer target: any bytes as a plan archive of the schema DXFARCH, loaded into an empty
// document as an open of an archive does (its source drawing, when it names one that can be
// read, is read again), then saved and loaded once more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "cadora/archive.h"
#include "zanmdl/entities.h"

namespace {

const std::filesystem::path& Scratch() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "cadora-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    ::setenv("KELVARA_CONFIG_DIR", (std::filesystem::path(pattern) / "config").c_str(), 1);
    return std::filesystem::path(pattern);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path arc = Scratch() / "plan.arc";
  std::ofstream(arc, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                              static_cast<std::streamsize>(size));
  cadora::ArchiveHooks hooks;
  std::vector<cadora::PlanNode> nodes;
  hooks.nodes = &nodes;
  hooks.locate = [](const std::string&) { return std::string(); };
  hooks.message = [](const std::string&) {};
  {
    cadora::PlanDocument doc;
    cadora::FilterSettings filter;
    ZanTotalModel project;
    if (!cadora::LoadArchive(doc, filter, &project, arc, hooks)) return 0;
    const std::filesystem::path again = Scratch() / "again.arc";
    if (!cadora::SaveArchive(doc, filter, again, &nodes)) return 0;
    cadora::PlanDocument doc2;
    cadora::FilterSettings filter2;
    ZanTotalModel project2;
    std::vector<cadora::PlanNode> nodes2;
    hooks.nodes = &nodes2;
    // What was saved loads again.
    if (!cadora::LoadArchive(doc2, filter2, &project2, again, hooks)) __builtin_trap();
  }
  return 0;
}

// importepw <file.epw> <folder>: converts an EPW weather year with the engine's EPW import.
//
// The import writes its data file (.dat), its weather definition (.wdf) and the weather file
// (.dry) beside the EPW file it reads, so the EPW file is first copied into the folder (made
// when missing; the EPW's own folder takes no copy): a year kept in a shared place is never
// written beside. Prints the path of the weather file, which a project names as its site's
// weather file. The days it holds are told on the standard error.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/files.h"
#include "platform/text.h"
#include "platform/helper_args.h"
#include "qorn5/epw_import.h"
#include "qorn5/services.h"
#include "zanmdl/calendar.h"
#include "zanmdl/entities.h"
#include "zanmdl/weather.h"

namespace {

void PrintLine(const char* text) { std::fprintf(stderr, "%s\n", plat::Cp1252ToUtf8(text ? text : "").c_str()); }

const char* Why(EpwImportResult r) {
  switch (r) {
    case EpwImportResult::Converted: return "converted";
    case EpwImportResult::CannotOpen: return "the file could not be opened";
    case EpwImportResult::NoExtension: return "the file name has no extension";
    case EpwImportResult::DefinitionFailed: return "the weather definition could not be written";
    case EpwImportResult::DataFailed: return "the data file could not be written";
    case EpwImportResult::DataRefused: return "the data is refused (the line above says why); no weather file written";
    case EpwImportResult::ConversionFailed: return "the conversion failed (the lines above say why)";
  }
  return "failed";
}

// Copies `from` to `to` whole or not at all (written beside it and renamed into place), so a
// full disk leaves no cut copy behind. The copy is ours to replace on the next import, whatever
// the year's own permissions. Empty on success, else why not.
std::string CopyWhole(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) return std::strerror(errno);
  plat::ReplacingFile out;
  if (!out.Open(to)) {
    const int why = errno;
    std::fclose(in);
    return std::strerror(why);
  }
  char block[1 << 16];
  int why = 0;
  for (;;) {
    const std::size_t n = std::fread(block, 1, sizeof block, in);
    if (n > 0 && std::fwrite(block, 1, n, out.File()) != n) {
      why = errno ? errno : EIO;
      break;
    }
    if (n < sizeof block) {
      if (std::ferror(in)) why = errno ? errno : EIO;
      break;
    }
  }
  std::fclose(in);
  if (!why) {
    errno = 0;
    if (!out.Commit()) why = errno ? errno : EIO;
  }
  if (why) {
    out.Abandon();
    if (why == ENOSPC || why == EDQUOT) return std::string(std::strerror(why)) + ": the disk is full";
    return std::strerror(why);
  }
  std::error_code ec;
  std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add, ec);
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  constexpr const char* kUsage =
      "usage: importepw <file.epw> <folder>\n"
      "  converts an EPW weather year into the engine's weather file (.dry), written\n"
      "  into <folder> beside a copy of the EPW file\n";
  if (const int answer = plat::HelperOptions(argc, argv, kUsage); answer >= 0) return answer;
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  fs::path epw = argv[1];  // the terminal gives UTF-8
  {
    const fs::path folder = argv[2];
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path copy = folder / epw.filename();
    std::string why;
    if (ec) why = ec.message();
    else if (fs::weakly_canonical(copy, ec) != fs::weakly_canonical(epw, ec)) why = CopyWhole(epw, copy);
    if (!why.empty()) {
      std::fprintf(stderr, "importepw: cannot copy %s into %s: %s\n", argv[1], argv[2], why.c_str());
      return 1;
    }
    epw = copy;
  }
  Qorn5SetLogCallback(PrintLine);
  EpwImportInfo info;
  errno = 0;
  const EpwImportResult r = ImportEpw(plat::TextFromPath(epw), 0, &info);
  const int error = errno;
  Qorn5SetLogCallback(nullptr);
  if (r != EpwImportResult::Converted) {
    // A file that could not be written says why (a full disk, say).
    std::string why = Why(r);
    if ((r == EpwImportResult::DefinitionFailed || r == EpwImportResult::DataFailed) && error) {
      why += std::string(": ") + std::strerror(error);
      if (error == ENOSPC || error == EDQUOT) why += ": the disk is full";
    }
    std::fprintf(stderr, "importepw: %s: %s\n", epw.c_str(), why.c_str());
    return 1;
  }
  // A year may hold fewer days than a whole one (a file that ends early is converted as it is):
  // the days the weather file holds are told, as a run meets them.
  {
    STEPmodel model;
    auto* site = new Site(&model);
    auto* location = new Location(&model);
    Weather weather(site);
    const int last = weather.Open(location, info.weatherPath.c_str());
    if (last < 0) {
      // A file no run can use is not left behind.
      const std::string why = weather.Problem();
      weather.Close();
      std::error_code ec;
      fs::remove(plat::PathFromText(info.weatherPath), ec);
      std::fprintf(stderr, "importepw: %s; no weather file written\n",
                   why.empty() ? "the converted weather file cannot be read" : plat::Cp1252ToUtf8(why).c_str());
      return 1;
    }
    int fm = 0, fd = 0, lm = 0, ld = 0;
    weather.Period(fm, fd, lm, ld);
    std::fprintf(stderr, "importepw: converted %d days, %d %s to %d %s%s\n", last + 1, fd, Calendar::MonthName(fm), ld,
                 Calendar::MonthName(lm), last + 1 < 365 ? "; a run needs every day of its period in the file" : "");
  }
  std::printf("%s\n", plat::Utf8FromPathText(info.weatherPath).c_str());
  return 0;
}

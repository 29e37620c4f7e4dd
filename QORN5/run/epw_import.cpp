// EPW import: the tab-separated data file and its definition beside the EPW file, then the
// conversion.
#include "qorn5/epw_import.h"

#include <filesystem>
#include <fstream>
#include <istream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "qorn5/convert.h"

namespace {

namespace fs = std::filesystem;

constexpr int kHeaderLines = 8;
constexpr int kDataFields = 32;
constexpr int kFlagsField = 6;  // data source and uncertainty flags: not a number
constexpr size_t kLeapFieldBytes = 31;
constexpr size_t kFieldBytes = 260;
constexpr size_t kQuotedBytes = 255;

// The fixed rows of the definition: EPW fields without the flags field.
struct Row {
  const char* quantity;
  const char* rest;  // column, const, factor and the quoted unit (Windows-1252)
};
constexpr Row kRows[] = {
    {"Month", "2 0 1 'no'"},
    {"Day", "3 0 1 'no'"},
    {"Hour", "4 0 1 'no'"},
    {"Ambient Temp.", "6 0 1 '\xB0 C'"},
    {"Dew Point Temp.", "7 0 1 '\xB0 C'"},
    {"Rel. Humidity", "8 0 1 '%'"},
    {"Atmospheric Pressure", "9 0 1 'Pa'"},
    {"Global Radiation", "13 0 1 'W/m\xB2'"},
    {"Normal Radiation", "14 0 1 'W/m\xB2'"},
    {"Diffuse Sky Radiation", "15 0 1 'W/m\xB2'"},
    {"Wind Direction", "20 0 1 'deg'"},
    {"Wind Speed", "21 0 1 'm/s'"},
    {"Cloud Cover", "22 0 0.1 'fraction'"},
};

bool GetLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

std::vector<std::string> SplitComma(const std::string& line, size_t maxFields, size_t maxBytes) {
  std::vector<std::string> out;
  size_t start = 0;
  while (out.size() < maxFields) {
    size_t end = line.find(',', start);
    const bool last = end == std::string::npos;
    if (last) end = line.size();
    out.push_back(line.substr(start, std::min(end - start, maxBytes)));
    if (last) break;
    start = end + 1;
  }
  return out;
}

int FieldInt(const std::string& s) {
  size_t used = 0;
  long v = plat::ParseLong(s.c_str(), &used);
  return used ? static_cast<int>(v) : -1;
}

// A quoted item of a definition file holds no quote and at most 255 bytes.
std::string Quotable(std::string s) {
  std::erase(s, '\'');
  if (s.size() > kQuotedBytes) s.resize(kQuotedBytes);
  return s;
}

bool WriteDefinition(std::istream& epw, const fs::path& path, const std::string& dataPath, bool leap) {
  std::string location;
  epw.clear();
  epw.seekg(0);
  GetLine(epw, location);
  std::vector<std::string> f = SplitComma(location, 64, kFieldBytes);
  f.resize(std::max<size_t>(f.size(), 10));
  const std::string description = Quotable(f[1] + ", " + f[2] + ", " + f[3]);

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << '\'' << Quotable(dataPath) << "'\n";
  out << "'free' " << kHeaderLines << ' ' << (leap ? 1 : 0) << '\n';
  for (int i = 6; i < 10; ++i) out << f[i] << ' ';
  out << '\'' << description << "'\n";
  for (const Row& row : kRows) out << '\'' << row.quantity << "' " << row.rest << '\n';
  out.close();
  return !out.fail();
}

bool WriteData(std::istream& epw, const fs::path& path) {
  epw.clear();
  epw.seekg(0);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  std::string line;
  for (int i = 0; i < kHeaderLines && GetLine(epw, line); ++i) out << line << '\n';
  while (GetLine(epw, line)) {
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    std::vector<std::string> f = SplitComma(line, kDataFields, kFieldBytes);
    bool first = true;
    for (size_t i = 0; i < f.size(); ++i) {
      if (i + 1 == kFlagsField) continue;
      if (!first) out << '\t';
      out << f[i];
      first = false;
    }
    out << '\n';
  }
  if (epw.bad()) return false;
  out.close();
  return !out.fail();
}

}  // namespace

bool EpwIsLeapYear(std::istream& epw) {
  std::string line;
  for (int i = 0; i < kHeaderLines; ++i)
    if (!GetLine(epw, line)) return false;
  while (GetLine(epw, line)) {
    std::vector<std::string> f = SplitComma(line, 3, kLeapFieldBytes);
    if (f.size() == 3 && FieldInt(f[1]) == 2 && FieldInt(f[2]) == 29) return true;
  }
  return false;
}

EpwImportResult ImportEpw(std::string_view epwPath, plat::WindowHandle window, EpwImportInfo* info) {
  EpwImportInfo local;
  EpwImportInfo& out = info ? *info : local;
  std::ifstream epw(plat::PathFromText(epwPath), std::ios::binary);
  if (!epw) return EpwImportResult::CannotOpen;

  // The extension follows the last '.' behind the last separator (a dotted folder is no
  // extension) and not at the start of the name.
  const size_t sep = epwPath.find_last_of("\\/");
  const size_t dot = epwPath.find_last_of('.');
  const size_t nameStart = sep == std::string_view::npos ? 0 : sep + 1;
  if (dot == std::string_view::npos || dot <= nameStart) return EpwImportResult::NoExtension;
  const std::string stem(epwPath.substr(0, dot));
  out.definitionPath = stem + ".wdf";
  out.dataPath = stem + ".dat";
  out.weatherPath = stem + ".dry";

  out.leapYear = EpwIsLeapYear(epw);
  if (epw.bad()) return EpwImportResult::CannotOpen;
  if (!WriteDefinition(epw, plat::PathFromText(out.definitionPath), out.dataPath, out.leapYear))
    return EpwImportResult::DefinitionFailed;
  if (!WriteData(epw, plat::PathFromText(out.dataPath))) return EpwImportResult::DataFailed;
  epw.close();
  return ConvertWeather(out.definitionPath, window) ? EpwImportResult::Converted
                                                    : EpwImportResult::ConversionFailed;
}

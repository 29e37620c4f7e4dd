// EPW import: the tab-separated data file and its definition beside the EPW file, then the
// conversion.
#include "qorn5/epw_import.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <istream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "qorn5/convert.h"
#include "qorn5/services.h"
#include "zanmdl/weather.h"

namespace {

namespace fs = std::filesystem;

class Log {
 public:
  explicit Log(plat::WindowHandle w) : window_(w) {}
  void operator()(const std::string& text) const { ShowMessage(window_, text); }

 private:
  plat::WindowHandle window_;
};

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

constexpr size_t kMaxLine = 4096;  // a longer line is a read error (EPW lines hold some 200 bytes)

bool GetLine(std::istream& in, std::string& line) { return plat::ReadLine(in, line, kMaxLine); }

// Fields by position: an empty field stays a field (",," is one empty field).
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

// A whole number filling the field (blanks around it allowed), else -1: "1.9" is no month.
int FieldInt(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos || s.size() - a > 11) return -1;
  size_t used = 0;
  const long v = plat::ParseLong(s.c_str() + a, &used);
  if (used == 0 || s.find_first_not_of(" \t", a + used) != std::string::npos) return -1;
  return v < 0 || v > 100000 ? -1 : static_cast<int>(v);
}

// The whole field as a finite number (blanks around it allowed).
bool FieldNumber(const std::string& s, double& v) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return false;
  size_t used = 0;
  v = plat::ParseDouble(s.c_str() + a, &used);
  return used > 0 && s.find_first_not_of(" \t", a + used) == std::string::npos && std::isfinite(v);
}

// A quoted item of a definition file holds no quote and at most 255 bytes.
std::string Quotable(std::string s) {
  std::erase(s, '\'');
  if (s.size() > kQuotedBytes) s.resize(kQuotedBytes);
  return s;
}

// The EPW fields the definition uses beyond the date, with their physical range. A value
// outside it counts as missing, as do the EPW's codes of a missing value, which all lie above
// it (99.9 for temperatures, 999 for humidity, 999999 for pressure, 9999 for radiation ...).
struct Measured {
  int field;  // 1-based EPW field
  double low, high;
  const char* name;
  const char* format;  // of a filled value
};
constexpr Measured kMeasured[] = {
    // Beyond the lowest and highest air temperatures ever measured.
    {7, -90, 70, "dry-bulb temperature", "%.1f"},
    {8, -90, 70, "dew-point temperature", "%.1f"},
    {9, 0, 100, "relative humidity", "%.0f"},
    // Pa: from the highest stations' to above the highest ever measured at sea level.
    {10, 30000, 110000, "pressure", "%.0f"},
    // W/m2: the sun's radiation above the atmosphere is about 1360; clouds' edges add a little.
    {14, 0, 1500, "global radiation", "%.0f"},
    {15, 0, 1500, "normal radiation", "%.0f"},
    {16, 0, 1500, "diffuse radiation", "%.0f"},
    {21, 0, 360, "wind direction", "%.0f"},
    // m/s: above the strongest wind ever measured at a station.
    {22, 0, 100, "wind speed", "%.1f"},
    {23, 0, 10, "total sky cover", "%.0f"},
};
constexpr size_t kMeasuredCount = std::size(kMeasured);

struct Hour {
  std::vector<std::string> fields;  // kDataFields, by position
  int line = 0;  // of the EPW file
  int month = 0, day = 0, hour = 0;
  double value[kMeasuredCount] = {};
  bool missing[kMeasuredCount] = {};
};

// The place of the LOCATION line, held to the ranges the weather reader holds its file to.
bool CheckLocation(const std::string& line, const Log& log) {
  std::vector<std::string> f = SplitComma(line, 64, kFieldBytes);
  f.resize(std::max<size_t>(f.size(), 10));
  namespace wr = weather_range;
  const std::pair<int, const WeatherRange&> fields[] = {
      {6, wr::kLatitude}, {7, wr::kLongitude}, {8, wr::kTimeZone}, {9, wr::kElevation}};
  for (const auto& [i, range] : fields) {
    double v = 0;
    if (!FieldNumber(f[i], v)) {
      log(plat::Format("EPW line 1: the %s is no number ('%s')", range.name, f[i].c_str()));
      return false;
    }
    if (range.Outside(v)) {
      log("EPW line 1: " + WeatherRangeText(range, v));
      return false;
    }
  }
  return true;
}

// The hour after another: the next hour of the day, or hour 1 of the next day (of a year
// with 29 February when `leap`); the day after 31 December is 1 January.
void NextHour(int& month, int& day, int& hour, bool leap) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (++hour <= 24) return;
  hour = 1;
  const int length = month == 2 && leap ? 29 : kDays[std::clamp(month, 1, 12) - 1];
  if (++day <= length) return;
  day = 1;
  month = month % 12 + 1;
}

// The dates of the data lines run on hour by hour from hour 1 of the first day, within one
// year: a missing or doubled hour or day would shift every later hour, a second year would
// give a weather file no run can use. False (told with the line) otherwise.
bool CheckSequence(const std::vector<Hour>& hours, bool leap, const Log& log) {
  if (hours.empty()) return true;
  if (hours[0].hour != 1) {
    log(plat::Format("EPW line %d: %d.%d hour 1 expected, found hour %d: the data begins with a whole day",
                     hours[0].line, hours[0].day, hours[0].month, hours[0].hour));
    return false;
  }
  for (size_t i = 1; i < hours.size(); ++i) {
    const Hour& before = hours[i - 1];
    const Hour& h = hours[i];
    int month = before.month, day = before.day, hour = before.hour;
    NextHour(month, day, hour, leap);
    if (month == h.month && day == h.day && hour == h.hour) {
      if (hour == 1 && month * 32 + day <= hours[0].month * 32 + hours[0].day) {
        log(plat::Format("EPW line %d: %d.%d follows %d.%d: the data holds more than one year (a weather file holds "
                         "each day once)",
                         h.line, h.day, h.month, before.day, before.month));
        return false;
      }
      continue;
    }
    log(plat::Format("EPW line %d: %d.%d hour %d expected, found %d.%d hour %d", h.line, day, month, hour, h.day,
                     h.month, h.hour));
    return false;
  }
  return true;
}

// The data lines by position, with missing values filled from the neighbouring hours of the same
// quantity. False (with the reason told) for a damaged line, dates that do not run on hour by
// hour or a day without any value of a quantity.
bool ReadHours(std::istream& epw, bool leap, std::vector<std::string>& header, std::vector<Hour>& hours,
               const Log& log) {
  epw.clear();
  epw.seekg(0);
  std::string line;
  for (int i = 0; i < kHeaderLines && GetLine(epw, line); ++i) header.push_back(line);
  int lineNumber = static_cast<int>(header.size());
  while (GetLine(epw, line)) {
    ++lineNumber;
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    Hour h;
    h.line = lineNumber;
    h.fields = SplitComma(line, kDataFields, std::string::npos);
    h.fields.resize(kDataFields);
    for (size_t i = 0; i < h.fields.size(); ++i)
      if (h.fields[i].size() > kFieldBytes) {
        // Cut short, the field would read as another number.
        log(plat::Format("EPW line %d: field %d holds %zu bytes, more than the %zu of any EPW value", lineNumber,
                         static_cast<int>(i) + 1, h.fields[i].size(), kFieldBytes));
        return false;
      }
    h.month = FieldInt(h.fields[1]);
    h.day = FieldInt(h.fields[2]);
    h.hour = FieldInt(h.fields[3]);
    const int hour = h.hour;
    if (h.month < 1 || h.month > 12 || h.day < 1 || h.day > 31 || hour < 1 || hour > 24) {
      log(plat::Format("EPW line %d has no valid date and hour", lineNumber));
      return false;
    }
    for (size_t q = 0; q < kMeasuredCount; ++q) {
      double v = 0;
      h.missing[q] = !FieldNumber(h.fields[kMeasured[q].field - 1], v) || !(v >= kMeasured[q].low && v <= kMeasured[q].high);
      h.value[q] = h.missing[q] ? 0.0 : v;
    }
    hours.push_back(std::move(h));
  }
  if (epw.bad()) {
    log(plat::Format("EPW line %d cannot be read", lineNumber + 1));
    return false;
  }
  if (header.empty() || !CheckLocation(header[0], log)) {
    if (header.empty()) log("EPW line 1: no LOCATION line");
    return false;
  }
  if (hours.empty()) {
    log(plat::Format("EPW file holds no data line after its %d header lines: there is no hour to convert",
                     kHeaderLines));
    return false;
  }
  if (!CheckSequence(hours, leap, log)) return false;
  int filled = 0;
  for (size_t q = 0; q < kMeasuredCount; ++q) {
    // A day of the file (24 lines) without any value of the quantity cannot be filled.
    for (size_t d = 0; d < hours.size(); d += 24) {
      const size_t end = std::min(hours.size(), d + 24);
      bool any = false;
      for (size_t i = d; i < end && !any; ++i) any = !hours[i].missing[q];
      if (!any) {
        log(plat::Format("EPW data has no %s on %d.%d", kMeasured[q].name, hours[d].day, hours[d].month));
        return false;
      }
    }
    int filledHere = 0;
    size_t previous = hours.size();  // none yet
    for (size_t i = 0; i < hours.size(); ++i) {
      if (!hours[i].missing[q]) {
        previous = i;
        continue;
      }
      size_t next = i + 1;
      while (next < hours.size() && hours[next].missing[q]) ++next;
      double v;
      if (previous == hours.size())
        v = hours[next].value[q];
      else if (next == hours.size())
        v = hours[previous].value[q];
      else
        v = hours[previous].value[q] + (hours[next].value[q] - hours[previous].value[q]) *
                                            static_cast<double>(i - previous) / static_cast<double>(next - previous);
      hours[i].value[q] = v;
      hours[i].fields[kMeasured[q].field - 1] = plat::Format(kMeasured[q].format, v);
      ++filledHere;
    }
    if (filledHere > 0)
      log(plat::Format("EPW %s missing or outside %g to %g, filled from the neighbouring hours: %d",
                       kMeasured[q].name, kMeasured[q].low, kMeasured[q].high, filledHere));
    filled += filledHere;
  }
  if (filled > 0) log(plat::Format("EPW missing values filled from the neighbouring hours: %d", filled));
  return true;
}

bool WriteDefinition(std::istream& epw, const fs::path& path, const std::string& dataPath, bool leap) {
  std::string location;
  epw.clear();
  epw.seekg(0);
  GetLine(epw, location);
  std::vector<std::string> f = SplitComma(location, 64, kFieldBytes);
  f.resize(std::max<size_t>(f.size(), 10));
  const std::string description = Quotable(f[1] + ", " + f[2] + ", " + f[3]);

  std::string out = "'" + Quotable(dataPath) + "'\n";
  out += plat::Format("'free' %d %d\n", kHeaderLines, leap ? 1 : 0);
  for (int i = 6; i < 10; ++i) out += f[i] + ' ';
  out += "'" + description + "'\n";
  for (const Row& row : kRows) out += std::string("'") + row.quantity + "' " + row.rest + "\n";
  return plat::ReplaceFileContents(path, out);
}

// Every field but the flags, tab-separated. The converter takes the numbers of a line in order,
// so a field that holds no number is written as 0 to keep the later fields in their columns.
bool WriteData(const std::vector<std::string>& header, const std::vector<Hour>& hours, const fs::path& path) {
  std::string out;
  out.reserve(hours.size() * 200 + 2048);
  for (const std::string& line : header) out += line + '\n';
  // Line for line with the EPW file (its blank lines kept blank), so that a line the conversion
  // names is that line of the EPW file too.
  int line = static_cast<int>(header.size());
  for (const Hour& h : hours) {
    for (++line; line < h.line; ++line) out += '\n';
    bool first = true;
    for (size_t i = 0; i < h.fields.size(); ++i) {
      if (i + 1 == kFlagsField) continue;
      if (!first) out += '\t';
      double v;
      out += FieldNumber(h.fields[i], v) ? h.fields[i] : std::string("0");
      first = false;
    }
    out += '\n';
  }
  return plat::ReplaceFileContents(path, out);
}

// The line (from 1) that is longer than any EPW line; 0 when the file reads otherwise (a read
// fault).
int LongLine(std::istream& epw) {
  epw.clear();
  epw.seekg(0);
  std::string line;
  for (int n = 1;; ++n) {
    if (GetLine(epw, line)) continue;
    return epw.bad() && line.size() > kMaxLine ? n : 0;
  }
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
  // The data is read and checked before anything is written.
  const Log log(window);
  if (epw.bad()) {
    const int longLine = LongLine(epw);
    if (longLine == 0) return EpwImportResult::CannotOpen;
    log(plat::Format("EPW line %d is longer than %zu bytes: no EPW line is that long", longLine, kMaxLine));
    return EpwImportResult::DataRefused;
  }
  std::vector<std::string> header;
  std::vector<Hour> hours;
  if (!ReadHours(epw, out.leapYear, header, hours, log)) return EpwImportResult::DataRefused;
  if (!WriteDefinition(epw, plat::PathFromText(out.definitionPath), out.dataPath, out.leapYear))
    return EpwImportResult::DefinitionFailed;
  if (!WriteData(header, hours, plat::PathFromText(out.dataPath))) return EpwImportResult::DataFailed;
  epw.close();
  return ConvertWeather(out.definitionPath, window) ? EpwImportResult::Converted
                                                    : EpwImportResult::ConversionFailed;
}

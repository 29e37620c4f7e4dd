// Weather data conversion: definition file, data readers, dates, derived quantities and the
// binary weather file with its monthly summary.
#include "qorn5/convert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "koda/step.h"
#include "platform/files.h"
#include "platform/text.h"
#include "qorn5/services.h"
#include "qorn5/tx.h"
#include "zanmdl/calendar.h"
#include "zanmdl/entities.h"
#include "zanmdl/sun.h"
#include "zanmdl/weather.h"

namespace {

namespace fs = std::filesystem;

// ---- Quantities and units -------------------------------------------------------------

enum Q {
  // The order of these quantities indexes both kQuantityRows and Definition::q, so a new quantity
  // goes before kQuantities and needs its row at the same place in kQuantityRows.
  kMonth,
  kDay,
  kHour,
  kTemp,
  kHumRatio,
  kRelHum,
  kDewPoint,
  kNormal,
  kDiffuse,
  kGlobal,
  kDirectHor,
  kCloud,
  kWindSpeed,
  kEnthalpy,
  kDayNumber,
  kWindDir,
  kPressure,
  kQuantities
};

// Convert applies one of these after offset and factor. MatchUnit returns None for a unit no row
// names.
enum class Conv { None, FahrenheitToC, FractionToPercent, JoulesToWatts, FractionToOctas, MsToKnots };

// One accepted unit text and the conversion it selects. A null unit is passed over by MatchUnit.
struct UnitRow {
  const char* unit;
  Conv conv;
};
// The name is matched case-insensitively against a definition's quantity line. Quantities marked
// whole are read as whole numbers with no offset, factor or unit. A row accepts at most two unit
// texts.
struct QuantityRow {
  const char* name;
  bool whole;
  UnitRow units[2];
};

// Unit texts are Windows-1252: degree sign 0xB0, superscript two 0xB2.
constexpr QuantityRow kQuantityRows[kQuantities] = {
    {"Month", true, {}},
    {"Day", true, {}},
    {"Hour", true, {}},
    {"Ambient Temp.", false, {{"\xB0 C", Conv::None}, {"\xB0 F", Conv::FahrenheitToC}}},
    {"Humidity Ratio", false, {}},
    {"Rel. Humidity", false, {{"%", Conv::None}, {"fraction", Conv::FractionToPercent}}},
    {"Dew Point Temp.", false, {{"\xB0 C", Conv::None}, {"\xB0 F", Conv::FahrenheitToC}}},
    {"Normal Radiation", false, {{"W/m\xB2", Conv::None}, {"J/cm\xB2", Conv::JoulesToWatts}}},
    {"Diffuse Sky Radiation", false, {{"W/m\xB2", Conv::None}, {"J/cm\xB2", Conv::JoulesToWatts}}},
    {"Global Radiation", false, {{"W/m\xB2", Conv::None}, {"J/cm\xB2", Conv::JoulesToWatts}}},
    {"Direct Rad. on Horizontal", false, {{"W/m\xB2", Conv::None}, {"J/cm\xB2", Conv::JoulesToWatts}}},
    {"Cloud Cover", false, {{"oktas", Conv::None}, {"fraction", Conv::FractionToOctas}}},
    {"Wind Speed", false, {{"m/s", Conv::MsToKnots}, {"knot", Conv::None}}},
    {"Enthalpy", false, {{"kJ/kg", Conv::None}, {nullptr, Conv::None}}},
    {"Day Number", true, {}},
    {"Wind Direction", false, {}},
    {"Atmospheric Pressure", false, {{"Pa", Conv::None}, {nullptr, Conv::None}}},
};

// The enumerator order matches kFormatNames, because MatchFormat returns the index of the matched
// name, which is cast to Format.
enum Format { kFixed, kFree, kTimeFree, kEec };
constexpr const char* kFormatNames[] = {"fixed", "free", "time+free", "eec"};

// Bounds both the number of widths of a fixed format and the highest column any quantity may name.
constexpr int kMaxColumns = 63;
constexpr int kMaxTokens = 63;
constexpr size_t kMaxLineTexts = 255;
// Fixed-width lines are cut to this length, and the widths together may not exceed it.
constexpr size_t kMaxFixedLine = 249;
constexpr size_t kMaxLine = 4096;
// Fills header bytes 5 to 35 of the weather file.
constexpr size_t kDescriptionBytes = 31;

struct Quantity {
  int column = 0;  // 1-based; 0 = not defined
  // The offset is subtracted before the factor multiplies. For example, raw 70 with offset 10 and
  // factor 0.5 gives 30, and then the unit conversion is applied.
  double offset = 0;
  double factor = 1;
  Conv conv = Conv::None;
  bool whole = false;
};

// Everything the definition file holds. ReadDefinition fills it; CheckQuantities, DataReader and
// ConvertData only read it afterwards.
struct Definition {
  std::string dataPath;
  Format format = kFree;
  // Lines at the head of the data file passed over before the first data line.
  int skip = 0;
  // Added to 1999 to pick the calendar year of day numbers, month lengths and the sun.
  int yearOffset = 0;
  double latitude = 0, longitude = 0, timeZone = 0, altitude = 0;
  std::string description;
  std::vector<int> widths;
  // Sum of the widths; a fixed line shorter than this is passed over unread.
  int lineWidth = 0;
  Quantity q[kQuantities];
  // Highest column of any defined quantity. A free-format line with fewer fields counts as
  // damaged.
  int maxColumn = 0;
  // A quantity never named, or named with column 0, counts as absent.
  bool Has(int i) const { return q[i].column > 0; }
  // A quantity reads the 1-based column.
  bool Uses(int column) const {
    for (const Quantity& k : q)
      if (k.column == column) return true;
    return false;
  }
};

// ---- Tokens -----------------------------------------------------------------------------

struct Token {
  // A quoted text keeps its body in s. A number keeps its value, its source text, and whether
  // ParseNumber found it whole.
  bool text = false;
  std::string s;
  double value = 0;
  bool whole = false;
};

// A number with "." or "," as decimal point and an optional exponent, nothing else.
bool ParseNumber(std::string_view s, double& value, bool* whole = nullptr) {
  // Accepts for example "-12", "3,5" (read as 3.5), ".5" and "1e-3". Refuses "e5", ".", "1e" and
  // "12a".
  size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  bool point = false, exponent = false;
  while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < n && (s[i] == '.' || s[i] == ',')) {
    point = true;
    ++i;
    while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  // Needed so that a sign or a decimal point alone is no number.
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) ++j, ++expDigits;
    if (expDigits == 0) return false;
    exponent = true;
    i = j;
  }
  // Any character left over fails the whole text, so "12mm" is no number rather than 12.
  if (i != n) return false;
  std::string copy(s);
  // The comma is replaced so that the library parse sees a single decimal mark.
  std::replace(copy.begin(), copy.end(), ',', '.');
  value = plat::ParseDouble(copy.c_str());
  // An overflowing text such as "1e999" is refused.
  if (!std::isfinite(value)) return false;
  // Only plain integer text inside int range is whole: "12" is whole; "12.0", "1e2" and 3000000000
  // are not.
  if (whole) *whole = !point && !exponent && std::fabs(value) <= 2147483647.0;
  return true;
}

// A colon counts as a blank, so a label ending in ':' splits off from the value after it.
bool IsDefinitionSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ':'; }

// Tokens of a definition line: quoted texts and numbers; other words are ignored.
std::vector<Token> Tokenize(std::string_view line) {
  // Tokenizing stops after 63 tokens, and anything later on the line is ignored.
  std::vector<Token> out;
  size_t textBytes = 0;
  size_t i = 0;
  while (i < line.size() && static_cast<int>(out.size()) < kMaxTokens) {
    char c = line[i];
    if (IsDefinitionSeparator(c)) {
      ++i;
      continue;
    }
    // A quote without a closing quote runs to the end of the line.
    if (c == '\'') {
      size_t end = line.find('\'', i + 1);
      if (end == std::string_view::npos) end = line.size();
      Token t;
      t.text = true;
      std::string_view body = line.substr(i + 1, end - i - 1);
      // The texts of one line together hold at most 255 bytes. A text that would pass the limit
      // still gives a text token, but an empty one, so the token count and types stay the same.
      if (textBytes + body.size() <= kMaxLineTexts) {
        t.s.assign(body);
        textBytes += body.size();
      } else {
        textBytes = kMaxLineTexts;  // the texts of a line share one buffer
      }
      out.push_back(std::move(t));
      // Steps past the closing quote; at the line end it stays put.
      i = end < line.size() ? end + 1 : end;
      continue;
    }
    size_t end = i;
    while (end < line.size() && !IsDefinitionSeparator(line[end]) && line[end] != '\'') ++end;
    Token t;
    // Words that are no numbers give no token, so "Lat 52.1" yields a single number token.
    if (ParseNumber(line.substr(i, end - i), t.value, &t.whole)) {
      t.s.assign(line.substr(i, end - i));
      out.push_back(std::move(t));
    }
    i = end;
  }
  return out;
}

// A data field of a fixed-width line: blanks, then sign, digits, one decimal point and an
// exponent; blanks may follow.
bool FieldNumber(std::string_view s, double& value) {
  // Only spaces are trimmed, so a tab inside a field makes it no number.
  size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return false;
  size_t b = s.find_last_not_of(' ');
  return ParseNumber(s.substr(a, b - a + 1), value);
}

// ---- Messages ---------------------------------------------------------------------------

class Log {
 public:
  // Each call shows one message in the window given at construction.
  explicit Log(plat::WindowHandle w) : window_(w) {}
  void operator()(const std::string& text) const { ShowMessage(window_, text.c_str()); }
  void operator()(const char* text) const { ShowMessage(window_, text); }

 private:
  plat::WindowHandle window_;
};

// ---- Definition file ----------------------------------------------------------------------

// Lines of outside files have a bounded length: a longer one (a file without line ends) is a
// read error, not a line that grows without bound.
bool ReadLine(std::istream& in, std::string& line) { return plat::ReadLine(in, line, kMaxLine); }

bool IsBlank(const std::string& line) {
  // Spaces, tabs and CR only; an empty line also counts as blank.
  return line.find_first_not_of(" \t\r") == std::string::npos;
}

int MatchFormat(const std::string& name) {
  // Matching is case-insensitive; the result is -1 when no format name matches.
  for (int i = 0; i < 4; ++i)
    if (plat::EqualNoCase(name, kFormatNames[i])) return i;
  return -1;
}

int MatchQuantity(const std::string& name) {
  for (int i = 0; i < kQuantities; ++i)
    if (plat::EqualNoCase(name, kQuantityRows[i].name)) return i;
  return -1;
}

Conv MatchUnit(int quantity, const std::string& unit) {
  // Hand-edited files may hold the unit in UTF-8; compare in the system's code page.
  const std::string cp = plat::Utf8ToCp1252(unit);
  // Rows without units (Month, Humidity Ratio, Wind Direction and others) give None for any text.
  for (const UnitRow& row : kQuantityRows[quantity].units)
    if (row.unit && plat::EqualNoCase(cp, row.unit)) return row.conv;
  return Conv::None;
}

// Widths from number tokens; a quoted layout text ("5 5 8") is read the same way.
bool ParseWidths(const std::vector<Token>& tokens, std::vector<int>& widths) {
  // Each width must be a whole number from 1 to 249. If any token fails, the result is false and
  // widths holds only the part read so far.
  widths.clear();
  // A quoted body holds no quote, so its tokens hold no text token and this recursion goes only
  // one level deep. For example, '5 5 8' gives {5, 5, 8}.
  if (tokens.size() == 1 && tokens[0].text) return ParseWidths(Tokenize(tokens[0].s), widths);
  if (tokens.empty()) return false;
  for (const Token& t : tokens) {
    if (t.text || !t.whole || t.value < 1 || t.value > static_cast<double>(kMaxFixedLine)) return false;
    widths.push_back(static_cast<int>(t.value));
  }
  return true;
}

// Reads the definition. False when it fails (messages already logged).
bool ReadDefinition(std::istream& in, const std::string& path, Definition& def, const Log& log, bool& readError) {
  // Non-blank lines come in this order: data file, format line, site, widths (fixed and eec only),
  // then quantity lines. A bad format returns at once. Site and width errors are gathered in ok so
  // later lines are still checked. Quantity line errors are only logged.
  std::vector<std::vector<Token>> lines;
  std::vector<int> numbers;  // line of the file of each entry of `lines`
  std::string line;
  // n counts every physical line, blank ones too, so numbers names real file lines in messages.
  for (int n = 1; ReadLine(in, line); ++n) {
    if (IsBlank(line)) continue;
    lines.push_back(Tokenize(line));
    numbers.push_back(n);
  }
  // Only a bad stream counts as a read error, and the caller reports it. Reaching the end of the
  // file ends the loop normally.
  if (in.bad()) {
    readError = true;
    return false;
  }
  size_t li = 0;
  bool ok = true;

  // 1: data file.
  if (li < lines.size()) {
    const auto& t = lines[li++];
    // A first line that is not exactly one quoted text leaves dataPath empty, and ConvertWeather
    // then stops.
    if (t.size() == 1 && t[0].text) def.dataPath = t[0].s;
  }
  // 2: format, lines to skip, year offset.
  {
    // A missing line gives an empty list, so the format check below logs kWrongFormat.
    std::vector<Token> t = li < lines.size() ? lines[li++] : std::vector<Token>{};
    // Format line: a quoted name, a skip count and an optional year offset, for example 'free' 2
    // 0.
    int format = (t.size() == 2 || t.size() == 3) && t[0].text ? MatchFormat(t[0].s) : -1;
    if (format < 0) {
      log(wconv::kWrongFormat);
      return false;
    }
    def.format = static_cast<Format>(format);
    // A bad skip count only warns, and reading then starts at the first data line.
    if (!t[1].text && t[1].whole && t[1].value >= 0) {
      def.skip = static_cast<int>(t[1].value);
    } else {
      log(wconv::kWrongSkip);
      def.skip = 0;
    }
    // A year offset that is not whole or lies outside ±1000 leaves 0 without a message.
    if (t.size() == 3 && !t[2].text && t[2].whole && std::fabs(t[2].value) <= 1000)
      def.yearOffset = static_cast<int>(t[2].value);
  }
  // 3: site.
  {
    // Taken before li moves on, so messages name the site line.
    const int lineNumber = li < numbers.size() ? numbers[li] : 0;
    std::vector<Token> t = li < lines.size() ? lines[li++] : std::vector<Token>{};
    // Site line: four numbers, then a quoted description, for example 52.1 -4.3 1 10 'Town'.
    if (t.size() != 5) {
      log(wconv::kWrongLocation);
      ok = false;
    } else {
      // The ranges the weather reader holds the file's header to.
      auto number = [&](const Token& k, const WeatherRange& range, double& v, const char* msg) {
        if (k.text) {
          log(msg);
          ok = false;
        } else if (range.Outside(k.value)) {
          log(plat::Format("%s: line %d of %s: %s", msg, lineNumber, path.c_str(),
                           WeatherRangeText(range, k.value).c_str()));
          ok = false;
        } else {
          v = k.value;
        }
      };
      number(t[0], weather_range::kLatitude, def.latitude, wconv::kWrongLatitude);
      number(t[1], weather_range::kLongitude, def.longitude, wconv::kWrongLongitude);
      number(t[2], weather_range::kTimeZone, def.timeZone, wconv::kWrongTimeZone);
      number(t[3], weather_range::kElevation, def.altitude, wconv::kWrongAltitude);
      if (!t[4].text) {
        log(wconv::kWrongDescription);
        ok = false;
      } else {
        // Cut to 31 bytes, the room the header keeps for it.
        def.description = t[4].s.substr(0, kDescriptionBytes);
      }
    }
  }
  // 4: field widths of the fixed formats.
  if (def.format == kFixed || def.format == kEec) {
    std::vector<Token> t = li < lines.size() ? lines[li++] : std::vector<Token>{};
    if (!ParseWidths(t, def.widths)) {
      log(wconv::kWrongWidths);
      ok = false;
    } else {
      def.lineWidth = 0;
      for (int w : def.widths) def.lineWidth += w;
      // ParseWidths bounds each width; here the sum is held to 249 and the count to 63. For
      // example, 50 widths of 5 sum to 250 and fail.
      if (def.lineWidth > static_cast<int>(kMaxFixedLine) || def.widths.size() > kMaxColumns) {
        log(wconv::kWrongWidths);
        ok = false;
      }
    }
  }
  // 5: quantities.
  bool seen[kQuantities] = {};
  // Counts the quantities given a column above 0.
  int defined = 0;
  for (; li < lines.size(); ++li) {
    const auto& t = lines[li];
    if (t.size() != 5) {
      log(wconv::kWrongParameter);
      continue;
    }
    int idx = t[0].text ? MatchQuantity(t[0].s) : -1;
    // Quantity line: quoted name, whole column ≥ 0, offset, factor, quoted unit, for example
    // 'Ambient Temp.' 4 0 1 '°F'.
    if (idx < 0 || t[1].text || !t[1].whole || t[1].value < 0 || t[2].text || t[3].text || !t[4].text) {
      log(wconv::kUndefinedParameter);
      continue;
    }
    // A second line for a quantity is dropped, even when the first one gave column 0.
    if (seen[idx]) {
      log(wconv::kDoubleParameter);
      continue;
    }
    seen[idx] = true;
    Quantity& q = def.q[idx];
    // The column is capped at 1,000,000 so the int cast holds; such a column then fails the
    // maxColumn check below.
    q.column = t[1].value > 1e6 ? 1000000 : static_cast<int>(t[1].value);
    q.offset = t[2].value;
    // A factor near zero becomes 1, so a 0 in the file means no scaling rather than zeroing every
    // value.
    q.factor = std::fabs(t[3].value) < 1e-8 ? 1.0 : t[3].value;
    q.whole = kQuantityRows[idx].whole;
    q.conv = MatchUnit(idx, t[4].s);
    // Column 0 names the quantity without defining it, and Has stays false for it.
    if (q.column > 0) {
      ++defined;
      def.maxColumn = std::max(def.maxColumn, q.column);
    }
  }
  // Site or width errors return only here, after every quantity line has been checked and logged.
  if (!ok) return false;
  if (defined == 0 || def.maxColumn < 1) {
    log(wconv::kNoParameters);
    return false;
  }
  // Free formats allow up to 63 fields; fixed formats allow as many as there are widths. For
  // example, with 8 widths a quantity in column 9 is refused.
  const int fields = def.widths.empty() ? kMaxColumns : static_cast<int>(def.widths.size());
  if (def.maxColumn > std::min(kMaxColumns, fields)) {
    log(wconv::kTooManyParameters);
    return false;
  }
  return true;
}

// Needed quantities; errors fail, warnings are only logged.
bool CheckQuantities(const Definition& def, const Log& log) {
  // The date needs month and day, or a day number. Moisture, wind speed and wind direction only
  // warn, and ConvertData then stores 0 for them.
  bool ok = true;
  if (!(def.Has(kMonth) && def.Has(kDay)) && !def.Has(kDayNumber)) {
    log(wconv::kMissingDate);
    ok = false;
  }
  if (!def.Has(kTemp)) {
    log(wconv::kMissingTemperature);
    ok = false;
  }
  if (!def.Has(kHumRatio) && !def.Has(kRelHum) && !def.Has(kDewPoint)) log(wconv::kMissingMoisture);
  const bool n = def.Has(kNormal), d = def.Has(kDiffuse), g = def.Has(kGlobal), h = def.Has(kDirectHor);
  // These pairs match the four branches ConvertData uses to get normal and diffuse radiation.
  // Global radiation with direct radiation on the horizontal, without diffuse, is not enough.
  if (!((n && d) || (n && g) || (d && g) || (d && h))) {
    log(wconv::kMissingIrradiation);
    ok = false;
  }
  if (!def.Has(kWindSpeed)) log(wconv::kMissingWindSpeed);
  if (!def.Has(kWindDir)) log(wconv::kMissingWindDirection);
  return ok;
}

// ---- Data lines ---------------------------------------------------------------------------

class DataReader {
 public:
  // Turns each data line into fields, with column c at index c - 1, and counts file lines for
  // messages. Skipped adds the lines ConvertData passed over.
  DataReader(std::istream& in, const Definition& def) : in_(in), def_(def) {}

  // Next non-empty line as fields; false at the end of the file (or on a read error).
  bool Next(std::vector<double>& fields) {
    std::string line;
    // Reset so that TooLong reports only on this call.
    tooLong_ = false;
    while (ReadLine(in_, line)) {
      ++line_;
      fields.clear();
      if (def_.format == kFixed || def_.format == kEec) {
        // Cut before the width check, so a longer line is read as its first 249 bytes.
        if (line.size() > kMaxFixedLine) line.resize(kMaxFixedLine);
        // Lines shorter than the widths together are passed over silently, not taken as damaged.
        if (IsBlank(line) || static_cast<int>(line.size()) < def_.lineWidth) continue;
        size_t pos = 0;
        badField_.clear();
        for (int w : def_.widths) {
          double v = 0;
          const std::string_view field = std::string_view(line).substr(pos, w);
          // A field of a quantity that is blank or no number would stand for 0 of it.
          if (!FieldNumber(field, v) && badField_.empty() && def_.Uses(static_cast<int>(fields.size()) + 1)) {
            const size_t a = field.find_first_not_of(' ');
            badField_ = a == std::string_view::npos
                            ? plat::Format("field %d is blank", static_cast<int>(fields.size()) + 1)
                            : plat::Format("field %d, \"%s\", is no number", static_cast<int>(fields.size()) + 1,
                                           std::string(field.substr(a, std::min<size_t>(field.size() - a, 40))).c_str());
          }
          // A bad field is still pushed, as 0, so later fields keep their columns. ConvertData
          // refuses the line when BadField is set.
          fields.push_back(v);
          pos += w;
        }
        return true;
      }
      // Free format: for example, "3:00 12.5" gives the fields 3, 0 and 12.5.
      size_t i = 0;
      badField_.clear();
      while (i < line.size()) {
        while (i < line.size() && IsDataSeparator(line[i])) ++i;
        size_t end = i;
        while (end < line.size() && !IsDataSeparator(line[end])) ++end;
        double v = 0;
        if (end > i) {
          if (ParseNumber(std::string_view(line).substr(i, end - i), v)) {
            // Words past maxColumn that are no numbers are dropped, since no quantity reads them.
            fields.push_back(v);
          } else if (static_cast<int>(fields.size()) < def_.maxColumn) {
            // Dropping it would move every later column onto the quantity before it.
            if (badField_.empty())
              badField_ = plat::Format("field %d, \"%s\", is no number", static_cast<int>(fields.size()) + 1,
                                       line.substr(i, std::min<size_t>(end - i, 40)).c_str());
            fields.push_back(0);
          }
        }
        i = end;
      }
      // A line of separators only is passed over. A line whose words were all dropped returns
      // empty fields, which ConvertData takes as damaged.
      if (fields.empty() && IsBlank(line)) continue;
      return true;
    }
    // The reader stops a line longer than it takes with the line held up to that length.
    if (in_.bad() && line.size() > kMaxLine) {
      // Counts the long line so the refusal names it.
      ++line_;
      tooLong_ = true;
    }
    return false;
  }
  bool Failed() const { return in_.bad(); }
  // The last Next ended on a line longer than kMaxLine bytes.
  bool TooLong() const { return tooLong_; }
  // The first field of the last line, among the columns used, that is no number (empty: none).
  const std::string& BadField() const { return badField_; }
  // Line of the data file last read (the skipped lines counted).
  int Line() const { return line_; }
  // Adds lines read from the stream before the reader took over, keeping Line in step with the
  // file.
  void Skipped(int lines) { line_ += lines; }

 private:
  int line_ = 0;
  bool tooLong_ = false;
  std::string badField_;
  // The comma is no separator, because ParseNumber reads it as a decimal point: "1,5" is 1.5.
  static bool IsDataSeparator(char c) { return c == ' ' || c == '\t' || c == ':' || c == '\r'; }
  // Both are references, so the stream and the definition must outlive the reader.
  std::istream& in_;
  const Definition& def_;
};

double Convert(double x, Conv conv) {
  // For example: 212 °F gives 100, a fraction of 0.5 gives 50 %, 36 J/cm² gives 100 W/m², a
  // fraction of 0.25 gives 2 oktas, and 5.14 m/s gives 10 knots.
  switch (conv) {
    case Conv::None: return x;
    case Conv::FahrenheitToC: return (x - 32.0) * 5.0 / 9.0;
    case Conv::FractionToPercent: return x * 100.0;
    case Conv::JoulesToWatts: return x / 0.36;
    case Conv::FractionToOctas: return x * 8.0;
    case Conv::MsToKnots: return x / 0.514;
  }
  return x;
}

double Value(const Definition& def, int i, const std::vector<double>& fields) {
  // Gives 0 for a quantity without a column or a line too short to hold it.
  const Quantity& q = def.q[i];
  if (q.column < 1 || q.column > static_cast<int>(fields.size())) return 0;
  double raw = fields[q.column - 1];
  // Whole quantities skip offset, factor and unit; they are clamped to ±1e9 and cut toward zero,
  // so a day number of 45.9 gives 45.
  if (q.whole) return std::trunc(std::clamp(raw, -1e9, 1e9));
  return Convert((raw - q.offset) * q.factor, q.conv);
}

int WholeValue(const Definition& def, int i, const std::vector<double>& fields) {
  // The clamp in Value keeps this cast inside int range.
  return static_cast<int>(Value(def, i, fields));
}

// Saturation pressure of a dew point (Hyland and Wexler), kPa.
double DewPointPressure(double td) {
  // Takes kelvin. Below 0 °C the first branch applies, otherwise the second.
  const double t = td + 273.15;
  double ln;
  if (td < 0)
    ln = -5.6745359e3 / t + 6.3925247 - 9.6778430e-3 * t + 6.2215701e-7 * t * t +
         2.0747825e-9 * t * t * t - 9.4840240e-13 * t * t * t * t + 4.1635019 * std::log(t);
  else
    ln = -5.8002206e3 / t + 1.3914993 - 4.8640239e-2 * t + 4.1764768e-5 * t * t -
         1.4452093e-8 * t * t * t + 6.5459673 * std::log(t);
  // exp(ln) is in Pa; dividing by 1000 gives kPa, the unit of the 101.325 used in the dew-point
  // humidity formula.
  return std::exp(ln) / 1000.0;
}

// ---- Output -------------------------------------------------------------------------------

enum Stored { kSTemp, kSHum, kSNormal, kSDiffuse, kSCloud, kSKnots, kSDir, kSSpeed, kSPressure, kStored };
// Indexed by Stored for the clamp messages. The knots byte and the speed field both hold wind
// speed, so both carry that name.
constexpr const char* kStoredNames[kStored] = {"temperature",  "humidity ratio", "normal radiation",
                                               "diffuse radiation", "cloud cover", "wind speed",
                                               "wind direction", "wind speed", "pressure"};

void Put16(unsigned char* p, long v) {
  // Cuts the value to 16 bits in two's complement, low byte first: -2 gives FE FF and 300 gives 2C
  // 01. Store keeps callers' values inside int16.
  const auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
  p[0] = static_cast<unsigned char>(u & 0xFF);
  p[1] = static_cast<unsigned char>(u >> 8);
}

// Rounds half away from zero and holds the result inside [lo, hi]; a clamp is counted.
long Store(double v, long lo, long hi, int& clamps) {
  // NaN or infinity is stored as 0 and counted as a clamp.
  if (!std::isfinite(v)) {
    ++clamps;
    return 0;
  }
  // std::round takes halves away from zero: 213.5 gives 214 and -213.5 gives -214.
  const double r = std::round(v);
  if (r < lo) {
    ++clamps;
    return lo;
  }
  if (r > hi) {
    ++clamps;
    return hi;
  }
  return static_cast<long>(r);
}

// Summary columns in this order: temperature, humidity ratio, normal, diffuse, cloud, wind
// direction, wind speed in m/s, pressure in Pa. The formats line up with the logged header.
constexpr int kStats = 8;
constexpr const char* kStatFormats[kStats] = {"  %5.1lf", "  %6.4lf", "  %6.1lf", "  %6.1lf",
                                              "  %2.0lf", "  %3.0lf", "  %5.1lf", "  %6.0lf"};

// Add takes one hour and Merge takes a day or a month. ConvertData sets days to 1 on each day's
// Stats before merging it into its month.
struct Stats {
  int days = 0;
  double min[kStats], sum[kStats], max[kStats];
  Stats() {
    // Infinite starting values let the first Add set both min and max.
    std::fill(std::begin(min), std::end(min), std::numeric_limits<double>::infinity());
    std::fill(std::begin(max), std::end(max), -std::numeric_limits<double>::infinity());
    std::fill(std::begin(sum), std::end(sum), 0.0);
  }
  void Add(const double* v) {
    for (int i = 0; i < kStats; ++i) {
      min[i] = std::min(min[i], v[i]);
      max[i] = std::max(max[i], v[i]);
      sum[i] += v[i];
    }
  }
  void Merge(const Stats& o) {
    days += o.days;
    for (int i = 0; i < kStats; ++i) {
      min[i] = std::min(min[i], o.min[i]);
      max[i] = std::max(max[i], o.max[i]);
      sum[i] += o.sum[i];
    }
  }
};

void LogStats(const Log& log, std::string head, const Stats& s) {
  // The head is a copy, and the Min row is appended to it. The mean divides the sum by days × 24
  // hours: 31 days at 10.0 give 7440 / 744 = 10.0.
  std::string mean = "         Mean", max = "          Max";
  for (int i = 0; i < kStats; ++i) {
    plat::AppendFormat(head, kStatFormats[i], s.min[i]);
    plat::AppendFormat(mean, kStatFormats[i], s.sum[i] / (s.days * 24.0));
    plat::AppendFormat(max, kStatFormats[i], s.max[i]);
  }
  log(head);
  log(mean);
  log(max);
}

// Output file written under a fresh temporary name (never an existing file or link) and put
// in place only when complete.
class DryFile {
 public:
  // Create, then Write, then Commit. Every early return in ConvertData skips Commit.
  explicit DryFile(fs::path target) : target_(std::move(target)) {}
  bool Create() { return file_.Open(target_); }
  bool Write(const unsigned char* p, size_t n) { return std::fwrite(p, 1, n, file_.File()) == n; }
  bool Commit() { return file_.Commit(); }

 private:
  fs::path target_;
  plat::ReplacingFile file_;
};

// A location of no model: the sun model of the site.
class SiteSun {
 public:
  // The current model is cleared while the Location is built and put back afterwards. The site
  // values are then set and the sun located for the calendar year. location_ is declared first, so
  // it outlives sun_, which was given its address.
  SiteSun(const Definition& def, int year) {
    STEPmodel* current = CurrentModel();
    CurrentModel(nullptr);
    location_ = std::make_unique<Location>(nullptr);
    CurrentModel(current);
    location_->Latitude(def.latitude);
    location_->Longitude(def.longitude);
    location_->TimeZone(def.timeZone);
    location_->Elevation(def.altitude);
    sun_.Locate(location_.get(), year);
  }
  Sun& operator*() { return sun_; }
  Sun* operator->() { return &sun_; }

 private:
  std::unique_ptr<Location> location_;
  Sun sun_;
};

fs::path DataFilePath(const std::string& text, std::string_view definitionPath) {
  // A relative path is tried from the working directory first; if nothing is there, it is tried
  // beside the definition. For example, 'site.txt' with definition 'd/site.def' gives
  // 'd/site.txt'. Other paths come back unchanged, whether or not they exist.
  fs::path p = plat::PathFromText(text);
  if (p.is_relative()) {
    std::error_code ec;
    if (!fs::exists(p, ec)) {
      fs::path beside = plat::PathFromText(definitionPath).parent_path() / p;
      if (fs::exists(beside, ec)) return beside;
    }
  }
  return p;
}

// The conversion proper, after the definition and the checks succeeded.
bool ConvertData(const Definition& def, std::istream& data, const std::string& dataName, const fs::path& outPath,
                 const Log& log) {
  // Writes the header, skips lines, then fills one 386-byte record per day from 24 hour lines and
  // writes it. Any refusal returns before Commit, so nothing reaches the target.
  DryFile out(outPath);
  if (!out.Create()) {
    log(wconv::kCantCreate);
    return false;
  }
  // 72 bytes: "@DXY" at 0, byte 4 zero, the description at 5 to 35, then latitude, longitude, time
  // zone and altitude as doubles at 40, 48, 56 and 64.
  unsigned char header[72] = {};
  std::memcpy(header, "@DXY", 4);
  std::memcpy(header + 5, def.description.data(), std::min(def.description.size(), kDescriptionBytes));
  // The bit pattern is written low byte first, whatever the host byte order.
  auto putDouble = [&](int off, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) header[off + i] = static_cast<unsigned char>(bits >> (8 * i));
  };
  putDouble(40, def.latitude);
  putDouble(48, def.longitude);
  putDouble(56, def.timeZone);
  putDouble(64, def.altitude);
  if (!out.Write(header, sizeof header)) {
    log(wconv::kCantCreateHeader);
    return false;
  }

  std::string line;
  int skipped = 0;
  // skipped counts only lines actually passed over, so line numbers stay right when the file is
  // shorter than the skip count.
  for (int i = 0; i < def.skip; ++i, ++skipped) {
    if (!ReadLine(data, line)) {
      log(wconv::kCantSkip);
      break;
    }
  }
  if (const std::string note = TimeZoneNote(def.longitude, def.timeZone); !note.empty()) log(note);

  const Calendar calendar(1999 + def.yearOffset);
  SiteSun sun(def, calendar.Year());
  // Used as the pressure while no pressure has been read.
  const double standardPb = TX::PbAlt(def.altitude);
  const bool n = def.Has(kNormal), d = def.Has(kDiffuse), g = def.Has(kGlobal);
  const bool monthDay = def.Has(kMonth) && def.Has(kDay);

  DataReader reader(data, def);
  reader.Skipped(skipped);
  // A conversion stopped by a line names it; nothing is written.
  auto refuse = [&](const char* lead, const std::string& what, const std::string& place = {}) {
    log(plat::Format("%s: line %d of %s%s: %s%s", lead, reader.Line(), dataName.c_str(), place.c_str(), what.c_str(),
                     wconv::kNothingWritten));
    return false;
  };
  // Any real key is at least 33, so the first day always passes the order check.
  int previousKey = 0;  // date key of the day written before
  std::vector<double> fields;
  fields.reserve(kMaxColumns);
  // A month, day or hour of a fraction would be cut to another one: the first is refused.
  auto fraction = [&](std::initializer_list<int> quantities) {
    for (int i : quantities) {
      if (!def.Has(i) || def.q[i].column > static_cast<int>(fields.size())) continue;
      const double v = fields[def.q[i].column - 1];
      if (v == std::trunc(v)) continue;
      const char* lead = i == kMonth ? wconv::kMonthError : i == kDay ? wconv::kDayError : wconv::kHourError;
      const char* name = i == kMonth ? "month" : i == kDay ? "day" : "hour";
      refuse(lead, plat::Format("%s %g is no whole number", name, v));
      return true;
    }
    return false;
  };
  auto tooLong = [&] { return refuse(wconv::kLineTooLong, plat::Format("more than %zu bytes", kMaxLine)); };
  // Indexed by month - 1; total is built from them at the end.
  Stats months[12], total;
  int clamps[kStored] = {};
  // Kept across hours and days, so a zero or missing pressure repeats the last one read.
  double pressure = 0;  // last pressure read, Pa
  // With neither a day nor a day number column, the first increment gives 1.1 (1 January).
  int month = 1, day = 0;
  int lineMonth = 0, lineDay = 0;  // date of the day's first line, for the checks
  // 2 bytes of date key, then 24 hours of 16 bytes: 2 + 384 = 386.
  unsigned char record[386];

  // Each pass handles one day; the loop ends at the end of data between days.
  for (;;) {
    bool dayOpen = false;
    // time+free reads a date line before the 24 hour lines, and those hour lines then get no date
    // or hour check.
    if (def.format == kTimeFree) {
      if (!reader.Next(fields)) {
        if (reader.TooLong()) return tooLong();
        break;
      }
      if (!reader.BadField().empty()) return refuse(wconv::kNotANumber, reader.BadField());
      if (fraction({kMonth, kDay})) return false;
      // The date line must reach every defined date column.
      const int need = std::max({def.q[kMonth].column, def.q[kDay].column, def.q[kDayNumber].column});
      if (static_cast<int>(fields.size()) < need) {  // a damaged date line
        log(wconv::kMissingData);
        log(wconv::kIncomplete);
        return false;
      }
      if (monthDay) {
        month = WholeValue(def, kMonth, fields);
        day = WholeValue(def, kDay, fields);
      } else {
        // Here a day number is clamped into the year rather than refused: 400 in a 365-day year
        // gives 365.
        int dn = std::clamp(WholeValue(def, kDayNumber, fields), 1, calendar.Days());
        calendar.mDay(dn, month, day);
        // A month column overrides the month taken from the day number.
        if (def.Has(kMonth)) month = WholeValue(def, kMonth, fields);
      }
      // Marks the day open, so data ending before its 24 hours counts as incomplete rather than as
      // a clean end.
      dayOpen = true;
    }
    Stats dayStats;
    int dayClamps[kStored] = {};
    bool complete = true;
    bool dayEnd = false;
    for (int k = 0; k < 24; ++k) {
      if (!reader.Next(fields)) {
        if (reader.TooLong()) return tooLong();
        // Only an end at the first hour of a day with no date line read counts as clean.
        dayEnd = !dayOpen && k == 0;  // the data ends with a whole day
        if (!dayEnd) {
          log(wconv::kMissingData);
          complete = false;
        }
        break;
      }
      if (!reader.BadField().empty()) return refuse(wconv::kNotANumber, reader.BadField());
      if (def.format != kTimeFree && fraction({kMonth, kDay, kHour})) return false;
      // A short line at any hour makes the day incomplete rather than reading its missing columns
      // as 0.
      if (static_cast<int>(fields.size()) < def.maxColumn) {  // a damaged line
        log(wconv::kMissingData);
        complete = false;
        break;
      }
      // Other formats take the date from the day's first hour line.
      if (k == 0 && def.format != kTimeFree) {
        if (def.Has(kDay)) {
          day = WholeValue(def, kDay, fields);
        } else if (!def.Has(kDayNumber)) {
          // For example, after 31.1 the counter gives 1.2. The month is clamped only for this
          // lookup; an out-of-range month is refused below.
          if (++day > calendar.DaysInMonth(std::clamp(month, 1, 12) - 1)) {
            day = 1;
            ++month;
          }
        } else {
          const int dn = WholeValue(def, kDayNumber, fields);
          if (dn < 1 || dn > calendar.Days())
            return refuse(wconv::kDayError, plat::Format("day number %d outside 1 to %d", dn, calendar.Days()));
          calendar.mDay(dn, month, day);
        }
        if (def.Has(kMonth)) month = WholeValue(def, kMonth, fields);
      }
      if (k == 0) {
        // The first line's date is kept so that later hours can be compared with it.
        if (monthDay) {
          lineMonth = WholeValue(def, kMonth, fields);
          lineDay = WholeValue(def, kDay, fields);
        }
        // A date put right here would stand for a day the data never held.
        if (month < 1 || month > 12)
          return refuse(wconv::kMonthError, plat::Format("month %d outside 1 to 12", month));
        const int len = calendar.DaysInMonth(month - 1);
        if (day < 1 || day > len)
          return refuse(wconv::kDayError, plat::Format("day %d outside 1 to %d of month %d", day, len, month));
        // The reader finds days by their dates: each day must come after the one before.
        const int key = month * 32 + day;
        if (key <= previousKey)
          return refuse(wconv::kDateError,
                        plat::Format("day %d.%d follows %d.%d: a weather file holds each day once and in order", day,
                                     month, previousKey % 32, previousKey / 32));
        previousKey = key;
        // The sun is set to the day of the year before any hour is computed.
        sun->Date(calendar.nDay(month, day), month);
        // The date key fills the record's first two bytes.
        Put16(record, key);
        dayOpen = true;
      }
      // A line of another date or hour shifts every later hour: the first one stops the
      // conversion, naming what was expected there.
      if (def.format != kTimeFree) {
        // Later hours must carry the first hour's date, and hour k must read k + 1, so hours run
        // from 1 to 24.
        const bool dateWrong = k > 0 && monthDay &&
                               (WholeValue(def, kMonth, fields) != lineMonth || WholeValue(def, kDay, fields) != lineDay);
        const bool hourWrong = def.Has(kHour) && WholeValue(def, kHour, fields) != k + 1;
        if (dateWrong || hourWrong) {
          std::string expected, found;
          if (monthDay) {
            expected = plat::Format("%d.%d ", lineDay, lineMonth);
            found = plat::Format("%d.%d ", WholeValue(def, kDay, fields), WholeValue(def, kMonth, fields));
          }
          if (def.Has(kHour)) {
            expected += plat::Format("hour %d ", k + 1);
            found += plat::Format("hour %d ", WholeValue(def, kHour, fields));
          }
          // Drops the trailing space. Both strings are non-empty, since dateWrong needs monthDay
          // and hourWrong needs an hour column. For example: "3.1 hour 5 expected, found 3.1 hour
          // 6".
          expected.pop_back();
          found.pop_back();
          return refuse(dateWrong ? wconv::kDateError : wconv::kHourError,
                        expected + " expected, found " + found);
        }
      }

      // Hour k + 1 covers k to k + 1, so the sun is taken at its middle: hour 1 at 0.5.
      sun->Time(k + 0.5);
      const double sinh = sun->Sinh();
      const double S = sun->Si();

      const double t = Value(def, kTemp, fields);
      double p = def.Has(kPressure) ? Value(def, kPressure, fields) : 0;
      // Readings below 0.001 count as no pressure, and the last one read is kept.
      if (p >= 0.001) pressure = p;
      // Rounded to 100 Pa: 101337 gives 101300.
      double P = std::round(pressure / 100.0) * 100.0;
      if (P == 0) P = standardPb;

      double x = 0;
      // The humidity ratio is taken directly if given, else computed from relative humidity with
      // P, else from the dew point; with none of them it is 0.
      if (def.Has(kHumRatio)) {
        x = Value(def, kHumRatio, fields);
      } else if (def.Has(kRelHum)) {
        const double pv = Value(def, kRelHum, fields) / 100.0 * TX::PvsW(t);
        x = 0.62198 * pv / (P - pv);
      } else if (def.Has(kDewPoint)) {
        const double pv = DewPointPressure(Value(def, kDewPoint, fields));
        // This branch uses a fixed 101.325 kPa, not P.
        x = 0.62477891 * pv / (101.325 - 1.0045 * pv);
      }

      // measured turns negative readings into 0. derived gives 0 when sinh is below 0.0001 or the
      // value is negative or NaN, and caps it at S.
      auto measured = [&](int i) { return std::max(0.0, Value(def, i, fields)); };
      auto derived = [&](double v) {
        if (sinh < 0.0001 || !(v >= 0)) return 0.0;
        return std::min(v, S);
      };
      double normal, diffuse;
      if (n && d) {
        normal = measured(kNormal);
        diffuse = measured(kDiffuse);
      } else if (n && g) {
        normal = measured(kNormal);
        const double glob = measured(kGlobal);
        // The diffuse fraction f is piecewise in kt, the ratio of global radiation to S, and
        // continuous: kt = 0.35 gives 0.913 on both sides and kt = 0.75 gives 0.177. kt = 0.5
        // gives 0.637. With S ≤ 1e-5, f stays 0.177.
        double f = 0.177;
        if (S > 1e-5) {
          const double kt = glob / S;
          f = kt < 0.35 ? 1.0 - 0.249 * kt : (kt < 0.75 ? 1.557 - 1.84 * kt : 0.177);
        }
        diffuse = f * glob;
      } else if (d && g) {
        diffuse = measured(kDiffuse);
        // For example, global 500, diffuse 100 and sinh 0.5 give 800, then capped at S.
        normal = sinh < 0.0001 ? 0.0 : derived((measured(kGlobal) - diffuse) / sinh);
      } else {
        diffuse = measured(kDiffuse);
        normal = sinh < 0.0001 ? 0.0 : derived(measured(kDirectHor) / sinh);
      }
      // In eec data the last hour's radiation is set to zero.
      if (def.format == kEec && k == 23) normal = diffuse = 0;

      double cloud;
      // Without a cloud column: 8 while Hs is below 0, 4 when S is not positive, else a polynomial
      // in a. a = 0 gives 0, a = 0.5 gives 3.92, and a = 1 gives 8.1, which is clamped to 8 below.
      if (def.Has(kCloud)) {
        cloud = Value(def, kCloud, fields);
      } else if (sun->Hs() < 0) {
        cloud = 8;
      } else if (!(S > 0)) {
        cloud = 4;
      } else {
        const double a = 1.0 - std::min(S, normal) / S;
        cloud = 13.8 * a - 12.8 * a * a + 7.1 * std::pow(a, 5);
      }
      // A cloud value from the file is checked before the clamp; an estimated one is clamped
      // without a message.
      if (def.Has(kCloud) && weather_range::kCloud.Outside(cloud))
        return refuse(wconv::kOutOfRange, WeatherRangeText(weather_range::kCloud, cloud),
                      plat::Format(" (%d.%d hour %d)", day, month, k + 1));
      cloud = std::clamp(std::isfinite(cloud) ? cloud : 0.0, 0.0, 8.0);
      const double knots = def.Has(kWindSpeed) ? Value(def, kWindSpeed, fields) : 0;
      const double dir = def.Has(kWindDir) ? Value(def, kWindDir, fields) : 0;

      {
        // What the weather reader would refuse is refused here, with its line.
        namespace wr = weather_range;
        // Values are checked in the reader's units: wind in m/s (knots × 0.514) and pressure in
        // hPa.
        const std::pair<const WeatherRange&, double> checks[] = {
            {wr::kTemperature, t}, {wr::kHumidity, x},          {wr::kDirect, normal},
            {wr::kDiffuse, diffuse}, {wr::kWind, knots * 0.514}, {wr::kDirection, dir},
            {wr::kPressure, pressure / 100.0}};
        for (const auto& [range, v] : checks) {
          if (&range == &wr::kPressure && pressure == 0) continue;  // no pressure read yet
          if (range.Outside(v))
            return refuse(wconv::kOutOfRange, WeatherRangeText(range, v),
                          plat::Format(" (%d.%d hour %d)", day, month, k + 1));
        }
      }
      // Offsets within hour k's 16 bytes: temperature × 10 at 0, humidity at 2, normal 4, diffuse
      // 6, cloud byte 8, knots byte 9, direction 10, m/s × 10 (knots × 5.14) at 12, hPa at 14.
      unsigned char* h = record + 2 + 16 * k;
      Put16(h + 0, Store(t * 10.0, INT16_MIN, INT16_MAX, dayClamps[kSTemp]));
      {
        // Humidity is cut after adding a half, as the reader expects.
        const double hv = x * 1e5 + 0.5;
        // For example, 0.0081234 gives 812.84, stored as 812. A value near zero that is negative,
        // -0.0000123, gives -0.73, and the cast cuts it toward zero to 0.
        long hs = 0;
        // Outside int16, or NaN: the clamp is counted and the nearer bound is stored, or 0 for
        // NaN.
        if (!std::isfinite(hv) || hv >= INT16_MAX + 1.0 || hv <= INT16_MIN - 1.0) {
          ++dayClamps[kSHum];
          hs = std::isfinite(hv) && hv < 0 ? INT16_MIN : (std::isfinite(hv) ? INT16_MAX : 0);
        } else {
          hs = static_cast<long>(hv);
        }
        Put16(h + 2, hs);
      }
      Put16(h + 4, Store(normal, INT16_MIN, INT16_MAX, dayClamps[kSNormal]));
      Put16(h + 6, Store(diffuse, INT16_MIN, INT16_MAX, dayClamps[kSDiffuse]));
      h[8] = static_cast<unsigned char>(Store(cloud, 0, 255, dayClamps[kSCloud]));
      h[9] = static_cast<unsigned char>(Store(knots, 0, 255, dayClamps[kSKnots]));
      Put16(h + 10, Store(dir, INT16_MIN, INT16_MAX, dayClamps[kSDir]));
      Put16(h + 12, Store(knots * 5.14, INT16_MIN, INT16_MAX, dayClamps[kSSpeed]));
      Put16(h + 14, Store(pressure / 100.0, INT16_MIN, INT16_MAX, dayClamps[kSPressure]));

      // The order matches kStats and the summary header.
      const double values[kStats] = {t, x, normal, diffuse, cloud, dir, knots * 0.514, pressure};
      dayStats.Add(values);
    }
    if (!complete) {
      // A year cut short would pass for a whole one: nothing is written.
      log(wconv::kIncomplete);
      return false;
    }
    // A clean end: every day read was already written, and this pass wrote nothing.
    if (dayEnd) break;
    if (!out.Write(record, sizeof record)) {
      log(wconv::kCantWrite);
      return false;
    }
    // Set before merging so that the month counts this day.
    dayStats.days = 1;
    months[month - 1].Merge(dayStats);
    // A day's clamps are added only once its record is written.
    for (int i = 0; i < kStored; ++i) clamps[i] += dayClamps[i];
  }
  // A read error fails the conversion even when days were written.
  if (reader.Failed()) {
    log(wconv::kReadError);
    return false;
  }
  // Counts the days written over all months.
  int written = 0;
  for (const Stats& m : months) written += m.days;
  if (written == 0) {
    // A weather file of no day would only fail later, in a run.
    log(plat::Format("%s: %s has no line of data after the %d line%s skipped%s", wconv::kNoHours, dataName.c_str(),
                     skipped, skipped == 1 ? "" : "s", wconv::kNothingWritten));
    return false;
  }
  // Only here does the weather file take its place.
  if (!out.Commit()) {
    log(wconv::kCantCreate);
    return false;
  }

  // Clamp counts are only logged; the conversion still succeeds.
  for (int i = 0; i < kStored; ++i)
    if (clamps[i] > 0)
      log(plat::Format("%s: %s clamped (%d hours)", wconv::kOutOfRange, kStoredNames[i], clamps[i]));
  log("Location: " + def.description);
  log(plat::Format("Lat %lg lgd %lg tz %lg alt %lg", def.latitude, def.longitude, def.timeZone, def.altitude));
  log("Month days       to     wa       bn      d     cc    wd    ws    pb");
  log("                  C    kg/kg    W/m2    W/m2  octas  dir  m/s    Pa");
  for (int m = 0; m < 12; ++m) {
    // Months without days are left out, and total is merged only from the shown months.
    if (months[m].days == 0) continue;
    LogStats(log, plat::Format("%2d.   %3d Min", m + 1, months[m].days), months[m]);
    total.Merge(months[m]);
  }
  if (total.days > 0) LogStats(log, plat::Format("Total %3d Min", total.days), total);
  return true;
}

}  // namespace

std::string WeatherFileOfDefinition(std::string_view path) {
  // Only an extension after the last separator is replaced: "dir/site.def" gives "dir/site.dry"
  // and "dir.v/site" gives "dir.v/site.dry".
  const size_t sep = path.find_last_of("\\/");
  const size_t dot = path.find_last_of('.');
  std::string out(path);
  if (dot != std::string_view::npos && (sep == std::string_view::npos || dot > sep)) out.resize(dot);
  return out + ".dry";
}

bool ConvertWeather(std::string_view definitionPath, plat::WindowHandle window) {
  // Order: name the output, read the definition, check the quantities, find and open the data
  // file, then convert. Each failure returns false.
  const Log log(window);
  const std::string outText = WeatherFileOfDefinition(definitionPath);
  const fs::path outPath = plat::PathFromText(outText);
  {
    std::error_code ec;
    fs::path full = fs::absolute(outPath, ec);
    // Logs the output path first, made absolute when the library can.
    log(ec ? outText : plat::TextFromPath(full));
  }

  std::ifstream defFile(plat::PathFromText(definitionPath), std::ios::binary);
  if (!defFile) {
    log(wconv::kCantOpenDefinition);
    return false;
  }
  Definition def;
  bool readError = false;
  if (!ReadDefinition(defFile, std::string(definitionPath), def, log, readError)) {
    // Format errors were already logged; only a read error adds this message.
    if (readError) log(wconv::kCantOpenDefinition);
    return false;
  }
  if (!CheckQuantities(def, log)) return false;

  // Only a regular file is data: a folder or a device opens as a stream but is no data file.
  const fs::path dataPath = DataFilePath(def.dataPath, definitionPath);
  // An empty path, from a first line without a single quoted text, returns false here.
  if (def.dataPath.empty()) return false;
  if (plat::IsSpecialFile(dataPath)) {
    log(wconv::kReadError);
    return false;
  }
  std::ifstream data(dataPath, std::ios::binary);
  // A data file that fails to open returns false.
  if (!data) return false;
  return ConvertData(def, data, plat::TextFromPath(dataPath), outPath, log);
}

// EPW import: definition and data files beside the EPW file, the leap flag, and real
// weather years converted hour by hour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine_bench.h"
#include "platform/epw_year.h"
#include "platform/text.h"
#include "qorn5/epw_import.h"
#include "qorn5/tx.h"
#include "weather_fixture.h"

namespace {

namespace fs = std::filesystem;
using qtest::MessageCapture;
using qtest::ReadDry;
using qtest::ScratchFolder;

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string f;
  while (std::getline(in, f, sep)) out.push_back(f);
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out = Split(text, '\n');
  for (auto& l : out)
    if (!l.empty() && l.back() == '\r') l.pop_back();
  return out;
}

const char* kHeader =
    "LOCATION,Test City,ST,USA,TMY3,123456,37.620,-122.40,-8.0,2.0\n"
    "DESIGN CONDITIONS,0\nTYPICAL/EXTREME PERIODS,0\nGROUND TEMPERATURES,0\n"
    "HOLIDAYS/DAYLIGHT SAVINGS,No,0,0,0\nCOMMENTS 1,test\nCOMMENTS 2,test\n"
    "DATA PERIODS,1,1,Data,Sunday, 1/ 1,12/31\n";

// Hour lines of the given dates (year 2000), with varied values.
std::string EpwText(const std::vector<std::pair<int, int>>& dates) {
  std::string out = kHeader;
  int i = 0;
  for (auto [m, d] : dates)
    for (int h = 1; h <= 24; ++h, ++i)
      out += plat::Format(
          "2000,%d,%d,%d,60,?9?9?9?9E0?9?9?9,%.1f,%.1f,%d,%d,0,0,300,%d,%d,%d,0,0,0,0,%d,%.1f,%d,%d,16.0,77777,9,999999999,0,0.1,0,88,0.1,0,1\n",
          m, d, h, -5.0 + 0.7 * (i % 20), -8.0 + 0.5 * (i % 10), 40 + i % 50, 100000 + 10 * i,
          h > 8 && h < 17 ? 300 + i : 0, h > 8 && h < 17 ? 500 + i : 0, h > 8 && h < 17 ? 100 + i : 0,
          (i * 37) % 360, 0.3 * (i % 30), i % 11, i % 11);
  return out;
}

TEST(Epw, LeapYearIsFlaggedAndItsDatesConvert) {
  qtest::EngineState state;
  ScratchFolder dir("epw-leap");
  const std::string epw = dir.Write("leap.epw", EpwText({{2, 28}, {2, 29}, {3, 1}}));
  MessageCapture log;
  EpwImportInfo info;
  ASSERT_EQ(ImportEpw(epw, 0, &info), EpwImportResult::Converted);
  EXPECT_TRUE(info.leapYear);
  EXPECT_EQ(info.definitionPath, dir.PathOf("leap.wdf"));

  const auto wdf = Lines(qtest::ReadAll(info.definitionPath));
  ASSERT_EQ(wdf.size(), 16u);
  EXPECT_EQ(wdf[0], "'" + dir.PathOf("leap.dat") + "'");
  EXPECT_EQ(wdf[1], "'free' 8 1");
  EXPECT_EQ(wdf[2], "37.620 -122.40 -8.0 2.0 'Test City, ST, USA'");  // numbers as the EPW has them
  EXPECT_EQ(wdf[3], "'Month' 2 0 1 'no'");
  EXPECT_EQ(wdf[6], "'Ambient Temp.' 6 0 1 '\xB0 C'");
  EXPECT_EQ(wdf[15], "'Cloud Cover' 22 0 0.1 'fraction'");

  // The data file: the header as it stands, then the fields without the flags, tab-separated.
  const auto dat = Lines(qtest::ReadAll(info.dataPath));
  ASSERT_EQ(dat.size(), 8u + 72u);
  EXPECT_EQ(dat[0], "LOCATION,Test City,ST,USA,TMY3,123456,37.620,-122.40,-8.0,2.0");
  const auto fields = Split(dat[8], '\t');
  ASSERT_EQ(fields.size(), 31u);
  EXPECT_EQ(fields[4], "60");
  EXPECT_EQ(fields[5], "-5.0");
  EXPECT_EQ(fields[30], "88");  // the 32nd EPW field ends the line

  for (const auto& t : log.Texts()) EXPECT_NE(t, "Day error");
  const auto dry = ReadDry(info.weatherPath);
  ASSERT_EQ(dry.days.size(), 3u);
  EXPECT_EQ(dry.days[1].month, 2);
  EXPECT_EQ(dry.days[1].day, 29);
  EXPECT_EQ(dry.days[2].month, 3);
  EXPECT_EQ(dry.description, "Test City, ST, USA");
  EXPECT_DOUBLE_EQ(dry.longitude, -122.4);
  EXPECT_DOUBLE_EQ(dry.timeZone, -8);
}

TEST(Epw, OrdinaryYearIsNotFlagged) {
  ScratchFolder dir("epw-plain");
  std::istringstream text(EpwText({{2, 28}, {3, 1}}));
  EXPECT_FALSE(EpwIsLeapYear(text));
  std::istringstream leap(EpwText({{2, 29}}));
  EXPECT_TRUE(EpwIsLeapYear(leap));
}

TEST(Epw, UnreadableOrExtensionlessPathsWriteNothing) {
  ScratchFolder dir("epw-none");
  EXPECT_EQ(ImportEpw(dir.PathOf("missing.epw"), 0), EpwImportResult::CannotOpen);
  const std::string bare = dir.Write("weather", EpwText({{1, 1}}));
  EXPECT_EQ(ImportEpw(bare, 0), EpwImportResult::NoExtension);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// Sets EPW field `field` (1-based) of data line `n` (0-based) of an EPW text.
std::string WithField(const std::string& epw, int n, int field, const std::string& value) {
  auto lines = Lines(epw);
  auto f = Split(lines[8 + n], ',');
  f[field - 1] = value;
  std::string line;
  for (size_t i = 0; i < f.size(); ++i) line += (i ? "," : "") + f[i];
  lines[8 + n] = line;
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Fields are taken by their position: a blank or non-numeric field shifts nothing, and the
// EPW's missing-value codes are filled from the neighbouring hours with a line that counts them.
TEST(Epw, FieldsByPositionAndMissingValuesFilled) {
  qtest::EngineState state;
  ScratchFolder dir("epw-missing");
  std::string text = EpwText({{1, 1}, {1, 2}});
  text = WithField(text, 3, 11, "");       // blank, unused field
  text = WithField(text, 3, 13, "n/a");    // non-numeric, unused field
  text = WithField(text, 4, 7, "99.9");    // temperature missing
  text = WithField(text, 4, 22, "");       // wind speed blank
  text = WithField(text, 30, 15, "9999");  // normal radiation missing
  text = WithField(text, 31, 15, "9999");
  const std::string epw = dir.Write("gaps.epw", text);
  MessageCapture log;
  EpwImportInfo info;
  ASSERT_EQ(ImportEpw(epw, 0, &info), EpwImportResult::Converted);
  const auto texts = log.Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "EPW missing values filled from the neighbouring hours: 4"), 1)
      << ::testing::PrintToString(texts);
  const auto dry = ReadDry(info.weatherPath);
  ASSERT_EQ(dry.days.size(), 2u);
  // Line 3 keeps its values in their places.
  EXPECT_EQ(dry.days[0].hours[3].temperature, static_cast<int>(std::round((-5.0 + 0.7 * 3) * 10)));
  EXPECT_EQ(dry.days[0].hours[3].direction, (3 * 37) % 360);
  // Line 4 lies between 3 and 5: its temperature and wind are their means.
  EXPECT_EQ(dry.days[0].hours[4].temperature, static_cast<int>(std::round((-5.0 + 0.7 * 4) * 10)));
  EXPECT_EQ(dry.days[0].hours[4].knots, static_cast<int>(std::round(0.3 * 4 / 0.514)));
  // Hours 7 and 8 of day 2 (lines 30, 31) lie between 0 (line 29) and 532 (line 32).
  EXPECT_EQ(dry.days[1].hours[6].normal, 177);
  EXPECT_EQ(dry.days[1].hours[7].normal, 355);
}

// Values outside their physical range are filled like missing ones, counted per quantity:
// the fixture's values run straight from hour to hour, so the filled year is the intact one.
TEST(Epw, ValuesOutsideTheirRangeAreFilled) {
  qtest::EngineState state;
  const std::string intact = EpwText({{1, 1}, {1, 2}});
  std::string text = intact;
  text = WithField(text, 4, 9, "-500");    // relative humidity, %
  text = WithField(text, 5, 9, "500");
  text = WithField(text, 10, 10, "0");     // pressure, Pa
  text = WithField(text, 12, 22, "400");   // wind speed, m/s
  text = WithField(text, 13, 7, "-3276.8");  // dry-bulb temperature
  ScratchFolder dir("epw-range");
  MessageCapture log;
  EpwImportInfo damaged, whole;
  ASSERT_EQ(ImportEpw(dir.Write("damaged.epw", text), 0, &damaged), EpwImportResult::Converted);
  const auto texts = log.Texts();
  for (const char* told : {"EPW dry-bulb temperature missing or outside -90 to 70, filled from the neighbouring hours: 1",
                           "EPW relative humidity missing or outside 0 to 100, filled from the neighbouring hours: 2",
                           "EPW pressure missing or outside 30000 to 110000, filled from the neighbouring hours: 1",
                           "EPW wind speed missing or outside 0 to 100, filled from the neighbouring hours: 1",
                           "EPW missing values filled from the neighbouring hours: 5"})
    EXPECT_EQ(std::count(texts.begin(), texts.end(), told), 1) << told << "\n" << ::testing::PrintToString(texts);
  ASSERT_EQ(ImportEpw(dir.Write("whole.epw", intact), 0, &whole), EpwImportResult::Converted);
  const std::string a = qtest::ReadAll(damaged.weatherPath), b = qtest::ReadAll(whole.weatherPath);
  ASSERT_EQ(a.size(), 72u + 2 * 386);
  EXPECT_TRUE(a == b);
}

// What cannot be filled is refused before anything is written: a day without any value of a
// quantity, a line without a date.
TEST(Epw, UnfillableDataIsRefused) {
  qtest::EngineState state;
  struct Case {
    const char* what;
    std::function<std::string(std::string)> change;
    const char* message;
  } cases[] = {
      {"a day without temperatures",
       [](std::string t) {
         for (int n = 24; n < 48; ++n) t = WithField(t, n, 7, n % 2 ? "99.9" : "");
         return t;
       },
       "EPW data has no dry-bulb temperature on 2.1"},
      {"a line without its month", [](std::string t) { return WithField(t, 5, 2, "x"); },
       "EPW line 14 has no valid date and hour"},
      // Read as 1, they would put the hour on another date.
      {"1.9 as a month", [](std::string t) { return WithField(t, 5, 2, "1.9"); },
       "EPW line 14 has no valid date and hour"},
      {"1.5 as an hour", [](std::string t) { return WithField(t, 5, 4, "1.5"); },
       "EPW line 14 has no valid date and hour"},
      // Cut at 260 bytes, a temperature of leading zeros would read as 0.0.
      {"a 303-byte temperature", [](std::string t) { return WithField(t, 5, 7, std::string(299, '0') + "21.5"); },
       "EPW line 14: field 7 holds 303 bytes, more than the 260 of any EPW value"},
      {"a line of 5000 bytes", [](std::string t) { return WithField(t, 5, 30, std::string(5000, '0')); },
       "EPW line 14 is longer than 4096 bytes: no EPW line is that long"},
      {"header lines only", [](std::string) { return std::string(kHeader); },
       "EPW file holds no data line after its 8 header lines: there is no hour to convert"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir("epw-refused");
    const std::string epw = dir.Write("bad.epw", c.change(EpwText({{1, 1}, {1, 2}, {1, 3}})));
    MessageCapture log;
    EXPECT_EQ(ImportEpw(epw, 0), EpwImportResult::DataRefused);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
  }
}

// Data lines removed from an EPW text (0-based data line indices).
std::string WithoutLines(const std::string& epw, std::vector<int> removed) {
  auto lines = Lines(epw);
  std::sort(removed.rbegin(), removed.rend());
  for (int n : removed) lines.erase(lines.begin() + 8 + n);
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// Sets field `field` (1-based) of the LOCATION line.
std::string WithLocationField(const std::string& epw, int field, const std::string& value) {
  auto lines = Lines(epw);
  auto f = Split(lines[0], ',');
  f[field - 1] = value;
  lines[0].clear();
  for (size_t i = 0; i < f.size(); ++i) lines[0] += (i ? "," : "") + f[i];
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// A place outside the weather reader's ranges, or dates that do not run on hour by hour from
// hour 1 within one year, are refused before anything is written, in one message naming the
// EPW line (data line n is EPW line 9 + n).
TEST(Epw, PlacesOutsideTheRangesAndDatesOutOfStepAreRefused) {
  qtest::EngineState state;
  const std::string three = EpwText({{1, 1}, {1, 2}, {1, 3}});
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"elevation 10000", WithLocationField(three, 10, "10000"), "EPW line 1: elevation (m) is 10000 (-500 to 9000)"},
      {"elevation -1000", WithLocationField(three, 10, "-1000"), "EPW line 1: elevation (m) is -1000 (-500 to 9000)"},
      {"time zone 15", WithLocationField(three, 9, "15"), "EPW line 1: time zone (hours) is 15 (-12 to 14)"},
      {"latitude text", WithLocationField(three, 7, "north"), "EPW line 1: the latitude (degrees) is no number ('north')"},
      {"a deleted hour", WithoutLines(three, {11}), "EPW line 20: 1.1 hour 12 expected, found 1.1 hour 13"},
      {"a deleted day", EpwText({{1, 1}, {1, 3}}), "EPW line 33: 2.1 hour 1 expected, found 3.1 hour 1"},
      {"a day twice", EpwText({{1, 1}, {1, 2}, {1, 2}}), "EPW line 57: 3.1 hour 1 expected, found 2.1 hour 1"},
      {"a second year", EpwText({{12, 31}, {1, 1}}),
       "EPW line 33: 1.1 follows 31.12: the data holds more than one year (a weather file holds each day once)"},
      {"28 February to 1 March in a leap year", EpwText({{2, 28}, {2, 29}, {3, 1}}) + "", nullptr},
      {"begins at hour 2", WithoutLines(three, {0}),
       "EPW line 9: 1.1 hour 1 expected, found hour 2: the data begins with a whole day"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir("epw-step");
    const std::string epw = dir.Write("bad.epw", c.text);
    MessageCapture log;
    const EpwImportResult r = ImportEpw(epw, 0);
    if (!c.message) {
      EXPECT_EQ(r, EpwImportResult::Converted);
      continue;
    }
    EXPECT_EQ(r, EpwImportResult::DataRefused);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
  }
}

// An hour whose humidity ratio no weather has (dry-bulb and dew point 69 C at 100 %: some
// 0.26 kg/kg, as 0.622 x 29.9 kPa / (100 - 29.9) kPa gives) stops the conversion, naming the
// line, which is the EPW's line too; no weather file is written.
TEST(Epw, AnHourTheReaderRefusesIsNamedByItsLine) {
  qtest::EngineState state;
  std::string text = EpwText({{1, 1}, {1, 2}});
  text = WithField(text, 5, 7, "69");
  text = WithField(text, 5, 8, "69");
  text = WithField(text, 5, 9, "100");
  // A blank line before it keeps the count of lines.
  text.insert(text.find("\n2000,1,1,3,") + 1, "\n");
  ScratchFolder dir("epw-humid");
  MessageCapture log;
  EpwImportInfo info;
  EXPECT_EQ(ImportEpw(dir.Write("humid.epw", text), 0, &info), EpwImportResult::ConversionFailed);
  const std::string lead = "Value out of range: line 15 of " + info.dataPath + " (1.1 hour 6): humidity ratio (kg/kg) is ";
  const auto texts = log.Texts();
  const auto told = std::find_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(lead, 0) == 0; });
  ASSERT_NE(told, texts.end()) << ::testing::PrintToString(texts);
  EXPECT_NEAR(std::stod(told->substr(lead.size())), 0.26, 0.01);
  EXPECT_NE(told->find(" (0 to 0.06); no weather file written"), std::string::npos) << *told;
  EXPECT_EQ(Lines(qtest::ReadAll(info.dataPath))[14].substr(0, 11), "2000\t1\t1\t6\t");
  EXPECT_FALSE(fs::exists(info.weatherPath));
}

// Every year converts to 365 days whose hours hold the EPW's values, scaled and rounded: a
// continental year made here, and the real station years of the shared weather data when that
// folder lies beside the source tree.
TEST(Epw, YearsConvertHourByHour) {
  ScratchFolder made("epw-made");
  std::vector<fs::path> years{made.Write("continental.epw", plat::testing::ContinentalEpwYear())};
  const char* env = std::getenv("VEXO_SOURCE_DIR");
  const fs::path source = env ? fs::path(env) : fs::path(QORN5_TESTS_DIR).parent_path().parent_path();
  const fs::path folder = source / ".." / "shared" / "data" / "weather";
  if (fs::is_directory(folder))
    for (const auto& e : fs::directory_iterator(folder))
      if (plat::EqualNoCase(e.path().extension().string(), ".epw")) years.push_back(e.path());

  qtest::EngineState state;
  for (const auto& year : years) {
    SCOPED_TRACE(year.filename().string());
    ScratchFolder dir("epw-real");
    const fs::path copy = dir.Path() / "year.epw";
    fs::copy_file(year, copy);
    MessageCapture log;
    EpwImportInfo info;
    ASSERT_EQ(ImportEpw(copy.string(), 0, &info), EpwImportResult::Converted);
    EXPECT_FALSE(info.leapYear);
    const auto dry = ReadDry(info.weatherPath);
    ASSERT_TRUE(dry.ok);
    ASSERT_EQ(dry.days.size(), 365u);

    const auto lines = Lines(qtest::ReadAll(year));
    const auto location = Split(lines[0], ',');
    EXPECT_DOUBLE_EQ(dry.latitude, plat::ParseDouble(location[6].c_str()));
    double pressure = 0;
    int mismatches = 0;
    for (size_t i = 8, n = 0; i < lines.size() && n < 365 * 24; ++i, ++n) {
      const auto f = Split(lines[i], ',');
      ASSERT_GE(f.size(), 23u);
      const auto& day = dry.days[n / 24];
      const auto& h = day.hours[n % 24];
      auto num = [&](int field) { return plat::ParseDouble(f[field - 1].c_str()); };
      if (n % 24 == 0) {
        EXPECT_EQ(day.month, static_cast<int>(num(2)));
        EXPECT_EQ(day.day, static_cast<int>(num(3)));
      }
      const double t = num(7);
      if (num(10) >= 0.001) pressure = num(10);
      const double P = std::round(pressure / 100.0) * 100.0;
      const double pv = num(9) / 100.0 * TX::PvsW(t);
      const double knots = num(22) / 0.514;
      const int expected[] = {static_cast<int>(std::round(t * 10)),
                              static_cast<int>(0.62198 * pv / (P - pv) * 1e5 + 0.5),
                              static_cast<int>(std::round(std::max(0.0, num(15)))),
                              static_cast<int>(std::round(std::max(0.0, num(16)))),
                              static_cast<int>(std::round(std::clamp(num(23) * 0.1 * 8.0, 0.0, 8.0))),
                              static_cast<int>(std::min(255.0, std::round(knots))),
                              static_cast<int>(std::round(num(21))),
                              static_cast<int>(std::round(knots * 5.14)),
                              static_cast<int>(std::round(pressure / 100.0))};
      const int got[] = {h.temperature, h.humidity, h.normal, h.diffuse, h.cloud,
                         h.knots, h.direction, h.speed, h.pressure};
      for (int k = 0; k < 9; ++k)
        if (got[k] != expected[k] && ++mismatches < 10)
          ADD_FAILURE() << "line " << i + 1 << " value " << k << ": " << got[k] << " != " << expected[k];
    }
    EXPECT_EQ(mismatches, 0);
  }
}

}  // namespace

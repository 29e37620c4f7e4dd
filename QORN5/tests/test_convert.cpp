// Weather conversion: definition files, the four data formats, dates, derived quantities,
// rounding and clamping, failures that leave no weather file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine_bench.h"
#include "platform/files.h"
#include "platform/text.h"
#include "qorn5/convert.h"
#include "qorn5/qorn5.h"
#include "qorn5/tx.h"
#include "weather_fixture.h"
#include "zanmdl/calendar.h"
#include "zanmdl/entities.h"
#include "zanmdl/sun.h"
#include "zanmdl/weather.h"

namespace {

namespace fs = std::filesystem;
using qtest::MessageCapture;
using qtest::ReadDry;
using qtest::ScratchFolder;

int Count(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

// Definition text of a free-format data file `data` with the given quantity rows.
std::string Definition(const std::string& data, const std::string& rows, const std::string& format = "'free' 0",
                       const std::string& site = "55.7 12.5 1 10 'Test site'") {
  return "'" + data + "'\n" + format + "\n" + site + "\n" + rows;
}

const std::string kDateRows =
    "'Month' 1 0 1 'no'\n'Day' 2 0 1 'no'\n'Hour' 3 0 1 'no'\n'Ambient Temp.' 4 0 1 '\xB0 C'\n";
const std::string kRadRows = "'Normal Radiation' 5 0 1 'W/m\xB2'\n'Diffuse Sky Radiation' 6 0 1 'W/m\xB2'\n";

// Hour lines "m d h" + extra columns, for `days` consecutive days of 1999 from 1 January.
std::string Hours(int days, const std::function<std::string(int dayIndex, int hour)>& columns) {
  Calendar cal(1999);
  std::string out;
  for (int n = 1; n <= days; ++n) {
    int m, d;
    cal.mDay(n, m, d);
    for (int h = 1; h <= 24; ++h) out += plat::Format("%d %d %d ", m, d, h) + columns(n - 1, h) + "\n";
  }
  return out;
}

TEST(Convert, WeatherFileNameReplacesTheLastExtension) {
  EXPECT_EQ(WeatherFileOfDefinition("/a/b/year.wdf"), "/a/b/year.dry");
  EXPECT_EQ(WeatherFileOfDefinition("/a/b/year"), "/a/b/year.dry");
  EXPECT_EQ(WeatherFileOfDefinition("C:\\w.d\\year"), "C:\\w.d\\year.dry");
  EXPECT_EQ(WeatherFileOfDefinition("/a.b/year.x.wdf"), "/a.b/year.x.dry");
}

// A whole free-format year with only date, temperature and beam/diffuse radiation.
TEST(Convert, FreeYearGivesEveryDayAndWarnsOfMissingQuantities) {
  qtest::EngineState state;
  ScratchFolder dir("convert");
  const std::string data = dir.Write("year.dat", Hours(365, [](int n, int h) {
    // -0.25 rounds away from zero; radiation 100.5 rounds up.
    const double t = (n % 7 == 0 && h == 1) ? -0.25 : -10.0 + 0.1 * (n % 200) + 0.01 * h;
    return plat::Format("%.2f %s %d", t, h >= 10 && h <= 14 ? "100.5" : "0", h * 10);
  }));
  const std::string wdf = dir.Write("year", Definition(data, kDateRows + kRadRows));
  MessageCapture log;
  ASSERT_TRUE(qorn5::ConvertTry(wdf));  // through the façade, as the hosts call it
  const auto texts = log.Texts();
  EXPECT_EQ(texts.front(), dir.PathOf("year.dry"));
  EXPECT_EQ(Count(texts, "Missing moisture"), 1);
  EXPECT_EQ(Count(texts, "Missing wind speed"), 1);
  EXPECT_EQ(Count(texts, "Missing wind direction"), 1);
  for (const char* error : {"Date error", "Hour error", "Day error", "Month error", "Missing data"})
    EXPECT_EQ(Count(texts, error), 0) << error;

  const auto dry = ReadDry(dir.PathOf("year.dry"));
  ASSERT_TRUE(dry.ok);
  ASSERT_EQ(dry.days.size(), 365u);
  EXPECT_EQ(dry.description, "Test site");
  EXPECT_DOUBLE_EQ(dry.latitude, 55.7);
  EXPECT_DOUBLE_EQ(dry.altitude, 10);
  EXPECT_EQ(dry.days[0].month, 1);
  EXPECT_EQ(dry.days[31].month, 2);
  EXPECT_EQ(dry.days[31].day, 1);
  EXPECT_EQ(dry.days[364].day, 31);
  EXPECT_EQ(dry.days[0].hours[0].temperature, -3);  // -0.25 degC
  EXPECT_EQ(dry.days[1].hours[4].temperature, -99);  // -9.85 degC
  EXPECT_EQ(dry.days[1].hours[11].normal, 101);
  EXPECT_EQ(dry.days[1].hours[11].diffuse, 120);
  EXPECT_EQ(dry.days[1].hours[11].humidity, 0);
  EXPECT_EQ(dry.days[1].hours[11].knots, 0);
  EXPECT_EQ(dry.days[1].hours[11].pressure, 0);

  // The model's reader takes the file as it is.
  STEPmodel scratch;
  Site site(&scratch);
  Weather weather(&site);
  EXPECT_EQ(weather.Open(nullptr, dir.PathOf("year.dry").c_str()), 364);

  EXPECT_EQ(Count(texts, "Location: Test site"), 1);
  EXPECT_EQ(Count(texts, "Month days       to     wa       bn      d     cc    wd    ws    pb"), 1);
  const auto total = std::find_if(texts.begin(), texts.end(), [](const std::string& s) { return s.rfind("Total 365 Min", 0) == 0; });
  ASSERT_NE(total, texts.end());
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& s) { return s.rfind(" 2.    28 Min", 0) == 0; }));
  // Total minimum temperature: "  %5.1lf" of -10.0.
  EXPECT_EQ(total->substr(13, 7), "  -10.0");
}

struct DefinitionCase {
  const char* name;
  std::string text;  // "<data>" stands for the data file's path
  std::vector<std::string> messages;
};

TEST(Convert, MalformedDefinitionsFailWithTheirMessages) {
  const std::string site = "55 12 1 0 'S'\n";
  const std::string rows = kDateRows + kRadRows;
  const std::vector<DefinitionCase> cases = {
      {"unknown format", "'<data>'\n'csv' 0\n" + site + rows, {"Wrong data file format"}},
      {"format line count", "'<data>'\n'free' 0 0 7\n" + site + rows, {"Wrong data file format"}},
      // The ranges the weather reader holds a file's header to, named with the line.
      {"latitude", "'<data>'\n'free' 0\n91 12 1 0 'S'\n" + rows,
       {"Wrong latitude: line 3 of <wdf>: latitude (degrees) is 91 (-90 to 90)"}},
      {"longitude and zone", "'<data>'\n'free' 0\n\n55 -181 14.5 0 'S'\n" + rows,
       {"Wrong longitude: line 4 of <wdf>: longitude (degrees) is -181 (-180 to 180)",
        "Wrong time zone: line 4 of <wdf>: time zone (hours) is 14.5 (-12 to 14)"}},
      {"elevation above the stations", "'<data>'\n'free' 0\n55 12 1 10000 'S'\n" + rows,
       {"Wrong altitude: line 3 of <wdf>: elevation (m) is 10000 (-500 to 9000)"}},
      {"elevation below the shores", "'<data>'\n'free' 0\n55 12 1 -1000 'S'\n" + rows,
       {"Wrong altitude: line 3 of <wdf>: elevation (m) is -1000 (-500 to 9000)"}},
      {"altitude text", "'<data>'\n'free' 0\n55 12 1 'x' 'S'\n" + rows, {"Wrong altitude"}},
      {"description number", "'<data>'\n'free' 0\n55 12 1 0 7\n" + rows, {"Wrong file description"}},
      {"location count", "'<data>'\n'free' 0\n55 12 1 'S'\n" + rows, {"Wrong location"}},
      {"fixed widths", "'<data>'\n'fixed' 0\n" + site + "3 x 4.5\n" + rows, {"Wrong field widths"}},
      {"no parameters", "'<data>'\n'free' 0\n" + site + "'Month' 0 0 1 'no'\n", {"No parameters"}},
      {"column too high", "'<data>'\n'free' 0\n" + site + rows + "'Wind Speed' 64 0 1 'm/s'\n",
       {"Too many parameters"}},
      {"column beyond widths", "'<data>'\n'fixed' 0\n" + site + "2 2 2 4 4 4\n" + rows + "'Wind Speed' 7 0 1 'm/s'\n",
       {"Too many parameters"}},
      {"missing date", "'<data>'\n'free' 0\n" + site + "'Month' 1 0 1 'no'\n'Ambient Temp.' 4 0 1 'C'\n" + kRadRows,
       {"Missing date", "Missing moisture", "Missing wind speed", "Missing wind direction"}},
      {"missing temperature and radiation", "'<data>'\n'free' 0\n" + site + "'Day Number' 1 0 1 'no'\n'Normal Radiation' 5 0 1 'W'\n",
       {"Missing temperature", "Missing moisture", "Missing Irradiation data", "Missing wind speed", "Missing wind direction"}},
  };
  qtest::EngineState state;
  ScratchFolder dir("convert-def");
  const std::string data = dir.Write("d.dat", Hours(1, [](int, int) { return "1 0 0"; }));
  for (const auto& c : cases) {
    std::string text = c.text;
    text.replace(text.find("<data>"), 6, data);
    const std::string wdf = dir.Write("case.wdf", text);
    MessageCapture log;
    EXPECT_FALSE(ConvertWeather(wdf, 0)) << c.name;
    auto texts = log.Texts();
    texts.erase(texts.begin());  // the weather file's path
    std::vector<std::string> messages = c.messages;
    for (auto& m : messages)
      if (const size_t at = m.find("<wdf>"); at != std::string::npos) m.replace(at, 5, wdf);
    EXPECT_EQ(texts, messages) << c.name;
    EXPECT_FALSE(std::filesystem::exists(dir.PathOf("case.dry"))) << c.name;
  }
}

TEST(Convert, ParameterLineErrorsAreLoggedAndTheRestConverts) {
  qtest::EngineState state;
  ScratchFolder dir("convert-par");
  const std::string data = dir.Write("d.dat", Hours(1, [](int, int) { return "1 0 0"; }));
  const std::string wdf = dir.Write(
      "p.wdf", Definition(data, kDateRows + kRadRows +
                                    "'Wind Speed' 4 0 'm/s'\n"           // four tokens
                                    "'Wind Gust' 4 0 1 'm/s'\n"          // unknown name
                                    "'Wind Direction' 'x' 0 1 'deg'\n"   // column not a number
                                    "'ambient temp.' 4 0 1 '\xB0 C'\n",  // second definition
                            "'FREE' 'x'"));                              // skip not a number
  MessageCapture log;
  ASSERT_TRUE(ConvertWeather(wdf, 0));
  const auto texts = log.Texts();
  EXPECT_EQ(Count(texts, "Wrong lines to skip"), 1);
  EXPECT_EQ(Count(texts, "Wrong description of parameter"), 1);
  EXPECT_EQ(Count(texts, "A parameter is undefined"), 2);
  EXPECT_EQ(Count(texts, "A parameter defined more than ones"), 1);
  EXPECT_EQ(ReadDry(dir.PathOf("p.dry")).days.size(), 1u);
}

TEST(Convert, NoDefinitionOrNoDataFileAnswersFalse) {
  qtest::EngineState state;
  ScratchFolder dir("convert-open");
  MessageCapture log;
  EXPECT_FALSE(ConvertWeather(dir.PathOf("none.wdf"), 0));
  EXPECT_EQ(Count(log.Texts(), "Can't open definition file"), 1);
  log.Clear();
  const std::string wdf = dir.Write("x.wdf", Definition(dir.PathOf("none.dat"), kDateRows + kRadRows));
  EXPECT_FALSE(ConvertWeather(wdf, 0));
  EXPECT_EQ(log.Texts().size(), 4u);  // the weather file's path and the three warnings
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("x.dry")));
}

TEST(Convert, DataFileThatIsAFolderAnswersFalse) {
  qtest::EngineState state;
  ScratchFolder dir("convert-folder");
  MessageCapture log;
  std::filesystem::create_directory(dir.PathOf("rows.dat"));
  for (const std::string& named : {dir.PathOf("rows.dat"), std::string("rows.dat"), std::string(".")}) {
    const std::string wdf = dir.Write("f.wdf", Definition(named, kDateRows + kRadRows));
    log.Clear();
    EXPECT_FALSE(ConvertWeather(wdf, 0)) << named;
    EXPECT_EQ(Count(log.Texts(), "Can't read data file"), 1) << named;
    EXPECT_FALSE(std::filesystem::exists(dir.PathOf("f.dry"))) << named;
  }
}

// The line reader answers a read error of the stream's buffer as a failed read.
TEST(Convert, LineReaderOfAFolderFails) {
  ScratchFolder dir("convert-readline");
  std::ifstream folder(dir.PathOf(""), std::ios::binary);
  ASSERT_TRUE(folder);  // a folder opens as a stream here; its first read fails
  std::string line;
  EXPECT_FALSE(plat::ReadLine(folder, line, 100));
  EXPECT_TRUE(folder.bad());
}

// Quantities, units and derivations, checked on one converted hour.
TEST(Convert, UnitsAndDerivedQuantities) {
  qtest::EngineState state;
  ScratchFolder dir("convert-units");
  // Columns: 1 day number, 2 hour, 3 temp F, 4 RH fraction, 5 J/cm2 normal, 6 J/cm2 diffuse,
  // 7 cloud fraction, 8 wind m/s, 9 direction, 10 pressure Pa.
  const std::string rows =
      "'Day Number' 1 0 1 'no'\n'Hour' 2 0 1 'no'\n'Ambient Temp.' 3 0 1 '\xC2\xB0 F'\n"
      "'Rel. Humidity' 4 0 0 'fraction'\n'Normal Radiation' 5 0 1 'J/cm\xB2'\n"
      "'Diffuse Sky Radiation' 6 10 2 'J/cm\xB2'\n'Cloud Cover' 7 0 1 'fraction'\n"
      "'Wind Speed' 8 0 1 'm/s'\n'Wind Direction' 9 0 1 'deg'\n'Atmospheric Pressure' 10 0 1 'Pa'\n";
  std::string lines;
  for (int h = 1; h <= 24; ++h)
    lines += plat::Format("32 %d 68 0,5 36 28 0.5 5.14 270 %s\n", h, h == 1 ? "100040" : "0");
  const std::string wdf = dir.Write("u.wdf", Definition(dir.Write("u.dat", lines), rows));
  MessageCapture log;
  ASSERT_TRUE(ConvertWeather(wdf, 0));
  const auto dry = ReadDry(dir.PathOf("u.dry"));
  ASSERT_EQ(dry.days.size(), 1u);
  EXPECT_EQ(dry.days[0].month, 2);  // day number 32
  EXPECT_EQ(dry.days[0].day, 1);
  const auto& h = dry.days[0].hours[5];
  EXPECT_EQ(h.temperature, 200);  // 68 F
  // 50 % at 20 degC under 1000 hPa (pressure carried from the first hour).
  const double pv = 0.5 * TX::PvsW(20.0);
  EXPECT_EQ(h.humidity, static_cast<int>(0.62198 * pv / (100000.0 - pv) * 1e5 + 0.5));
  EXPECT_EQ(h.normal, 100);   // 36 J/cm2
  EXPECT_EQ(h.diffuse, 100);  // (28 - 10) x 2 J/cm2
  EXPECT_EQ(h.cloud, 4);
  EXPECT_EQ(h.knots, 10);
  EXPECT_EQ(h.speed, 51);  // 10 knots x 5.14
  EXPECT_EQ(h.direction, 270);
  EXPECT_EQ(h.pressure, 1000);
}

// Diffuse radiation split from the global radiation by the clearness of the hour.
TEST(Convert, DiffuseFromGlobalFollowsTheClearness) {
  qtest::EngineState state;
  ScratchFolder dir("convert-kt");
  const std::string rows = kDateRows + "'Normal Radiation' 5 0 1 'W/m\xB2'\n'Global Radiation' 6 0 1 'W/m\xB2'\n";
  const std::string data = dir.Write("k.dat", Hours(1, [](int, int h) { return h == 13 ? "2 300 500" : "2 0 0"; }));
  ASSERT_TRUE(ConvertWeather(dir.Write("k.wdf", Definition(data, rows)), 0));
  const auto dry = ReadDry(dir.PathOf("k.dry"));
  ASSERT_EQ(dry.days.size(), 1u);
  // The clear-sky beam of the site at 12:30 on 1 January.
  STEPmodel* current = CurrentModel();
  CurrentModel(nullptr);
  Location loc;
  CurrentModel(current);
  loc.Latitude(55.7);
  loc.Longitude(12.5);
  loc.TimeZone(1);
  Sun sun;
  sun.Locate(&loc, 1999);
  sun.Date(1, 1);
  sun.Time(12.5);
  const double kt = 500 / sun.Si();
  ASSERT_GT(kt, 0.75);  // low winter sun: the overcast branch
  EXPECT_EQ(dry.days[0].hours[12].diffuse, static_cast<int>(std::lround(0.177 * 500)));
  EXPECT_EQ(dry.days[0].hours[12].normal, 300);
  EXPECT_EQ(dry.days[0].hours[0].cloud, 8);  // night, no cloud column
}

struct DateCase {
  const char* name;
  std::string rows;
  std::string data;
  std::vector<std::pair<int, int>> dates;  // month, day of the written records
  std::vector<std::string> errors;         // in order, among the date and data messages
  bool converts = true;                    // false: the data ends inside its period, no file
};

TEST(Convert, DatesOfTheFormats) {
  auto day = [](const std::string& prefix, int hours) {
    std::string s;
    for (int h = 1; h <= hours; ++h) s += prefix + plat::Format(" %d 5 0 0\n", h);
    return s;
  };
  const std::string tail = "'Ambient Temp.' 4 0 1 'C'\n" + kRadRows;
  const std::string md = "'Month' 1 0 1 'no'\n'Day' 2 0 1 'no'\n'Hour' 3 0 1 'no'\n" + tail;
  const std::vector<DateCase> cases = {
      // A date put right would stand for a day the data never held.
      {"day 31 in April", md, day("4 31", 24), {},
       {"Day error: line 1 of <dat>: day 31 outside 1 to 30 of month 4; no weather file written"}, false},
      {"month 13", md, day("13 2", 24), {},
       {"Month error: line 1 of <dat>: month 13 outside 1 to 12; no weather file written"}, false},
      {"day 32", md, day("1 1", 24) + day("1 32", 24), {},
       {"Day error: line 25 of <dat>: day 32 outside 1 to 31 of month 1; no weather file written"}, false},
      // A line out of step shifts every later hour: the first one stops the conversion.
      {"date and hour errors", md,
       day("1 1", 23) + "1 2 24 5 0 0\n1 2 1 5 0 0\n1 2 3 5 0 0\n" + day("1 2", 24).substr(day("1 2", 2).size()),
       {}, {"Date error: line 24 of <dat>: 1.1 hour 24 expected, found 2.1 hour 24; no weather file written"}, false},
      {"a deleted hour", md,
       day("1 1", 24) + day("1 2", 11) + day("1 2", 24).substr(day("1 2", 12).size()) + day("1 3", 24), {},
       {"Hour error: line 36 of <dat>: 2.1 hour 12 expected, found 2.1 hour 13; no weather file written"}, false},
      {"a day twice", md, day("1 1", 24) + day("1 2", 24) + day("1 2", 24), {},
       {"Date error: line 49 of <dat>: day 2.1 follows 2.1: a weather file holds each day once and in order; no "
        "weather file written"},
       false},
      {"a second year", md, day("12 31", 24) + day("1 1", 24), {},
       {"Date error: line 25 of <dat>: day 1.1 follows 31.12: a weather file holds each day once and in order; no "
        "weather file written"},
       false},
      {"a gap between days", md, day("1 1", 24) + day("1 3", 24), {{1, 1}, {1, 3}}, {}},
      {"short day at the end", md, day("1 1", 24) + day("1 2", 10), {}, {"Missing data"}, false},
      {"damaged line", md, day("1 1", 24) + "1 2 1\n" + day("1 2", 24) + day("1 3", 24), {}, {"Missing data"}, false},
      {"time+free", "'Month' 1 0 1 'no'\n'Day' 2 0 1 'no'\n" + tail,
       "3 7\n" + day("0 0", 24) + "3 8\n" + day("0 0", 24), {{3, 7}, {3, 8}}, {}},
      {"time+free", "'Month' 1 0 1 'no'\n'Day' 2 0 1 'no'\n" + tail,
       "3 7\n" + day("0 0", 24) + "3 8\n" + day("0 0", 24) + "3 9\n" + day("0 0", 3), {}, {"Missing data"}, false},
  };
  qtest::EngineState state;
  ScratchFolder dir("convert-dates");
  for (const auto& c : cases) {
    const std::string& rows = c.rows;
    const std::string format = std::string(c.name) == "time+free" ? "'time+free' 0" : "'free' 0";
    const std::string wdf = dir.Write("d.wdf", Definition(dir.Write("d.dat", c.data), rows, format));
    fs::remove(dir.PathOf("d.dry"));
    MessageCapture log;
    ASSERT_EQ(ConvertWeather(wdf, 0), c.converts) << c.name;
    std::vector<std::string> errors, expected = c.errors;
    for (const auto& t : log.Texts())
      for (const char* e : {"Day error", "Month error", "Date error", "Hour error", "Missing data"})
        if (t.rfind(e, 0) == 0) errors.push_back(t);
    for (auto& e : expected)
      if (const size_t at = e.find("<dat>"); at != std::string::npos) e.replace(at, 5, dir.PathOf("d.dat"));
    EXPECT_EQ(errors, expected) << c.name;
    if (!c.converts) {
      EXPECT_FALSE(fs::exists(dir.PathOf("d.dry"))) << c.name;
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2) << c.name;
      continue;
    }
    const auto dry = ReadDry(dir.PathOf("d.dry"));
    std::vector<std::pair<int, int>> dates;
    for (const auto& d : dry.days) dates.emplace_back(d.month, d.day);
    EXPECT_EQ(dates, c.dates) << c.name;
  }
}

// Fixed columns (also given as a quoted layout), and "eec" clears the last hour's radiation.
TEST(Convert, FixedAndEecColumns) {
  qtest::EngineState state;
  ScratchFolder dir("convert-fixed");
  std::string lines = "header line\n";
  for (int h = 1; h <= 24; ++h) lines += plat::Format("%2d%2d%2d%5.1f%4d%4d\n", 6, 1, h, 15.5, 400, 50);
  lines += "short\n";  // shorter than the layout: skipped
  const std::string data = dir.Write("f.dat", lines);
  const std::string rows = kDateRows + kRadRows;
  for (const std::string format : {"fixed", "eec"}) {
    const std::string layout = format == "fixed" ? "2 2 2 5 4 4" : "'2 2 2 5 4 4'";
    const std::string wdf = dir.Write(format + ".wdf", "'" + data + "'\n'" + format + "' 1\n55 12 1 0 'F'\n" + layout + "\n" + rows);
    MessageCapture log;
    ASSERT_TRUE(ConvertWeather(wdf, 0)) << format;
    const auto dry = ReadDry(dir.PathOf(format + ".dry"));
    ASSERT_EQ(dry.days.size(), 1u) << format;
    EXPECT_EQ(dry.days[0].month, 6);
    EXPECT_EQ(dry.days[0].hours[0].temperature, 155);
    EXPECT_EQ(dry.days[0].hours[22].normal, 400);
    EXPECT_EQ(dry.days[0].hours[23].normal, format == "eec" ? 0 : 400) << format;
    EXPECT_EQ(dry.days[0].hours[23].diffuse, format == "eec" ? 0 : 50) << format;
  }
}

// A value beyond its field is held at the field's limit with a warning, never wrapped.
// A value the weather reader would refuse stops the conversion, named with its line, date and
// hour and the reader's range; no weather file is written.
TEST(Convert, ValuesTheReaderRefusesStopTheConversion) {
  qtest::EngineState state;
  ScratchFolder dir("convert-range");
  // Columns: 1-3 date, 4 temperature C, 5-6 radiation, 7 wind m/s, 8 humidity ratio, 9 pressure Pa.
  const std::string rows = kDateRows + kRadRows +
                           "'Wind Speed' 7 0 1 'm/s'\n'Humidity Ratio' 8 0 1 'kg/kg'\n'Atmospheric Pressure' 9 0 1 'Pa'\n";
  auto hours = [](int changedLine, const std::string& line) {
    return Hours(2, [&](int n, int h) {
      return n * 24 + h == changedLine ? line : std::string("5 100 50 3 0.005 101300");
    });
  };
  const struct {
    int line;
    std::string values;  // columns 4-9 of that line
    std::string told;    // after "Value out of range: line <n> of <data> (<date> hour <h>): "
  } cases[] = {
      {5, "69 100 50 3 0.26 101300", "humidity ratio (kg/kg) is 0.26 (0 to 0.06)"},
      {30, "70.5 100 50 3 0.005 101300", "air temperature (C) is 70.5 (-90 to 70)"},
      {1, "5 1600 50 3 0.005 101300", "direct normal radiation (W/m2) is 1600 (0 to 1500)"},
      {48, "5 100 1501 3 0.005 101300", "diffuse radiation (W/m2) is 1501 (0 to 1500)"},
      {12, "5 100 50 120 0.005 101300", "wind speed (m/s) is 120 (0 to 100)"},
      {13, "5 100 50 3 0.005 20000", "air pressure (hPa) is 200 (300 to 1100)"},
  };
  for (const auto& c : cases) {
    const std::string data = dir.Write("r.dat", hours(c.line, c.values));
    const std::string wdf = dir.Write("r.wdf", Definition(data, rows));
    MessageCapture log;
    EXPECT_FALSE(ConvertWeather(wdf, 0)) << c.told;
    const int day = (c.line - 1) / 24 + 1, hour = (c.line - 1) % 24 + 1;
    EXPECT_EQ(Count(log.Texts(), plat::Format("Value out of range: line %d of %s (%d.1 hour %d): ", c.line, data.c_str(),
                                              day, hour) + c.told + "; no weather file written"), 1)
        << ::testing::PrintToString(log.Texts());
    EXPECT_FALSE(fs::exists(dir.PathOf("r.dry"))) << c.told;
  }
  // The ends of the ranges are weather.
  const std::string data = dir.Write("r.dat", hours(7, "70 1500 1500 100 0.06 110000"));
  MessageCapture log;
  EXPECT_TRUE(ConvertWeather(dir.Write("r.wdf", Definition(data, rows)), 0)) << ::testing::PrintToString(log.Texts());
  STEPmodel scratch;
  Site site(&scratch);
  Weather weather(&site);
  EXPECT_EQ(weather.Open(nullptr, dir.PathOf("r.dry").c_str()), 1) << weather.Problem();
}

// Data the conversion would otherwise store as other weather, or a file of no hour, is refused
// with its reason and line; no weather file is written.
TEST(Convert, FaultsOfTheDataAreRefusedNamingTheLine) {
  qtest::EngineState state;
  ScratchFolder dir("convert-faults");
  // Columns: 1-3 date, 4 temperature C, 5-6 radiation, 7 relative humidity %, 8 cloud cover.
  const std::string rows = kDateRows + kRadRows + "'Rel. Humidity' 7 0 1 '%'\n'Cloud Cover' 8 0 1 'oktas'\n";
  auto hours = [](int changedLine, const std::string& line) {
    return Hours(2, [&](int n, int h) { return n * 24 + h == changedLine ? line : std::string("5 100 50 80 4"); });
  };
  // The same columns in fields of fixed width: 3 3 3 6 6 6 6 6 (a field may be blank).
  auto fixedHours = [](int changedLine, const std::string& temperature) {
    Calendar cal(1999);
    std::string out;
    for (int n = 1; n <= 2; ++n) {
      int m, d;
      cal.mDay(n, m, d);
      for (int h = 1; h <= 24; ++h)
        out += plat::Format("%3d%3d%3d%6s%6d%6d%6d%6d\n", m, d, h,
                            (n - 1) * 24 + h == changedLine ? temperature.c_str() : "5", 100, 50, 80, 4);
    }
    return out;
  };
  // Two days of free lines with line `n` (1-based) put in place.
  auto freeHours = [&](int n, const std::string& line) {
    std::string text = hours(0, "");
    size_t at = 0;
    for (int i = 1; i < n; ++i) at = text.find('\n', at) + 1;
    return text.replace(at, text.find('\n', at) - at, line);
  };
  const struct {
    const char* what;
    std::string data;
    int skip;
    std::string told;  // <dat> stands for the data file
    bool fixed = false;  // fields of the widths 3 3 3 6 6 6 6 6, else free
  } cases[] = {
      // Dropped, the humidity (80) would be stored as the temperature.
      {"NaN", hours(3, "NaN 100 50 80 4"), 0,
       "Not a number: line 3 of <dat>: field 4, \"NaN\", is no number; no weather file written"},
      {"inf", hours(30, "5 inf 50 80 4"), 0,
       "Not a number: line 30 of <dat>: field 5, \"inf\", is no number; no weather file written"},
      {"1e400", hours(7, "5 100 50 1e400 4"), 0,
       "Not a number: line 7 of <dat>: field 7, \"1e400\", is no number; no weather file written"},
      {"cloud cover 50", hours(5, "5 100 50 80 50"), 0,
       "Value out of range: line 5 of <dat> (1.1 hour 5): cloud cover (octas) is 50 (0 to 8); no weather file written"},
      {"cloud cover -3", hours(26, "5 100 50 80 -3"), 0,
       "Value out of range: line 26 of <dat> (2.1 hour 2): cloud cover (octas) is -3 (0 to 8); no weather file "
       "written"},
      {"empty data", "", 0, "The data holds no hour: <dat> has no line of data after the 0 lines skipped; no weather "
                            "file written"},
      {"only skipped lines", "head\nhead\n", 2,
       "The data holds no hour: <dat> has no line of data after the 2 lines skipped; no weather file written"},
      {"skip past the end", "head\n", 5,
       "The data holds no hour: <dat> has no line of data after the 1 line skipped; no weather file written"},
      // Fixed fields of a quantity that hold no number would be 0 degC.
      {"fixed NaN", fixedHours(4, "NaN"), 0,
       "Not a number: line 4 of <dat>: field 4, \"NaN\", is no number; no weather file written", true},
      {"fixed word", fixedHours(30, "warm"), 0,
       "Not a number: line 30 of <dat>: field 4, \"warm\", is no number; no weather file written", true},
      {"fixed blank", fixedHours(48, ""), 0, "Not a number: line 48 of <dat>: field 4 is blank; no weather file written",
       true},
      // A month, day or hour of a fraction would be cut to another one.
      {"month 1.9", freeHours(25, "1.9 2 1 5 100 50 80 4"), 0,
       "Month error: line 25 of <dat>: month 1.9 is no whole number; no weather file written"},
      {"hour 1.5", freeHours(2, "1 1 1.5 5 100 50 80 4"), 0,
       "Hour error: line 2 of <dat>: hour 1.5 is no whole number; no weather file written"},
      // A line longer than the reader takes is named, not taken for the data's end.
      {"line over 4096 bytes", freeHours(3, "1 1 3 5 100 50 80 4 " + std::string(5000, '7')), 0,
       "Line too long: line 3 of <dat>: more than 4096 bytes; no weather file written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string data = dir.Write("f.dat", c.data);
    const std::string wdf =
        dir.Write("f.wdf", c.fixed ? Definition(data, rows, "'fixed' 0", "55.7 12.5 1 10 'Test site'\n3 3 3 6 6 6 6 6")
                                   : Definition(data, rows, plat::Format("'free' %d", c.skip)));
    MessageCapture log;
    EXPECT_FALSE(ConvertWeather(wdf, 0));
    std::string told = c.told;
    told.replace(told.find("<dat>"), 5, data);
    EXPECT_EQ(Count(log.Texts(), told), 1) << ::testing::PrintToString(log.Texts());
    EXPECT_FALSE(fs::exists(dir.PathOf("f.dry")));
  }
  // Columns after the last one used may hold words.
  const std::string data = dir.Write("f.dat", Hours(1, [](int, int) { return std::string("5 100 50 80 4 sunny"); }));
  MessageCapture log;
  EXPECT_TRUE(ConvertWeather(dir.Write("f.wdf", Definition(data, rows)), 0)) << ::testing::PrintToString(log.Texts());
  EXPECT_EQ(ReadDry(dir.PathOf("f.dry")).days.size(), 1u);
}

// Real zones from -12 to +14 convert; a zone far from the longitude's solar time is told.
TEST(Convert, ZonesOfTheDateLineConvertAndAFarZoneIsTold) {
  qtest::EngineState state;
  ScratchFolder dir("convert-zone");
  const std::string data = dir.Write("z.dat", Hours(1, [](int, int) { return "1 0 0"; }));
  const struct {
    std::string site;
    bool told;
  } cases[] = {
      {"-13.8 -171.75 13 2 'Apia'", false},
      {"1.9 -157.4 14 3 'Kiritimati'", false},
      {"55.6 12.67 12 5 'Sign turned'", true},
  };
  for (const auto& c : cases) {
    MessageCapture log;
    EXPECT_TRUE(ConvertWeather(dir.Write("z.wdf", Definition(data, kDateRows + kRadRows, "'free' 0", c.site)), 0))
        << c.site;
    const auto texts = log.Texts();
    const bool told = std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("Time zone ", 0) == 0; });
    EXPECT_EQ(told, c.told) << c.site;
  }
}

// A weather file that cannot be put in place is reported and leaves nothing behind.
TEST(Convert, UnwritableWeatherFileLeavesNoPart) {
  qtest::EngineState state;
  ScratchFolder dir("convert-fail");
  const std::string data = dir.Write("w.dat", Hours(2, [](int, int) { return "1 0 0"; }));
  const std::string wdf = dir.Write("w.wdf", Definition(data, kDateRows + kRadRows));
  std::filesystem::create_directories(dir.Path() / "w.dry" / "inside");
  MessageCapture log;
  EXPECT_FALSE(ConvertWeather(wdf, 0));
  EXPECT_EQ(Count(log.Texts(), "Can't create dry-file"), 1);
  // w.dat, w.wdf and the folder in the way: no new file left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 3);
}

// The weather file is written under a fresh name and renamed into place: a link at the output
// leads the file to its target and stays a link; a link at any other name is left alone.
TEST(Convert, LinksAtTheOutputAreWrittenThroughToTheirTarget) {
  qtest::EngineState state;
  ScratchFolder dir("convert-links");
  const std::string data = dir.Write("w.dat", Hours(1, [](int, int) { return "1 0 0"; }));
  const std::string wdf = dir.Write("w.wdf", Definition(data, kDateRows + kRadRows));
  const std::string target = dir.Write("target", "previous weather\n");
  const std::string other = dir.Write("other", "keep me\n");
  fs::create_symlink(target, dir.Path() / "w.dry");
  fs::create_symlink(other, dir.Path() / "w.dry.part");
  MessageCapture log;
  ASSERT_TRUE(ConvertWeather(wdf, 0));
  EXPECT_EQ(qtest::ReadAll(other), "keep me\n");
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "w.dry"));
  EXPECT_EQ(ReadDry(target).days.size(), 1u);
}

// A data source without line ends (here an endless one) is a read error, not a line that grows
// until memory runs out.
TEST(Convert, DataWithoutLineEndsIsAReadError) {
  qtest::EngineState state;
  ScratchFolder dir("convert-endless");
  const std::string wdf = dir.Write("z.wdf", Definition("/dev/zero", kDateRows + kRadRows));
  MessageCapture log;
  EXPECT_FALSE(ConvertWeather(wdf, 0));
  EXPECT_EQ(Count(log.Texts(), "Can't read data file"), 1);
  EXPECT_FALSE(fs::exists(dir.Path() / "z.dry"));
}

}  // namespace

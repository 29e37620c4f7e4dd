#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "weather_writer.h"
#include "zanmdl/calendar.h"
#include "zanmdl/entities.h"
#include "zanmdl/weather.h"

namespace {

namespace fs = std::filesystem;
using zanfix::WeatherDay;
using zanfix::WeatherHeader;
using zanfix::WeatherHour;

class WeatherFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("weather-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    site_ = new Site(&model_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Write(const std::string& name, const WeatherHeader& h,
                    const std::vector<WeatherDay>& days) {
    std::string p = Path(name);
    EXPECT_TRUE(zanfix::WriteWeatherFile(p, h, days));
    return p;
  }
  static WeatherHeader Header(int kind) {
    WeatherHeader h;
    h.kind = kind;
    return h;
  }
  // Days whose radiation and temperature tell day and hour apart (rad1 = 100 * i + hour), the
  // first days at least: the values stay within what a weather file may hold.
  static std::vector<WeatherDay> Ramp(int month, int day, int count) {
    auto days = zanfix::PatternDays(month, day, count, false);
    for (int i = 0; i < count; ++i)
      for (int h = 0; h < 24; ++h) {
        days[i].hours[h].rad1 = static_cast<int16_t>((100 * i + h) % 1500);
        days[i].hours[h].rad2 = static_cast<int16_t>(1000 + (100 * i + h) % 500);
        days[i].hours[h].temperature = static_cast<int16_t>((100 * i + h) % 700);
      }
    return days;
  }

  fs::path dir_;
  STEPmodel model_;
  Site* site_ = nullptr;
};

TEST_F(WeatherFile, OpenErrorsLeaveNothingOpen) {
  auto one = [](int kind) { return zanfix::WeatherBytes(Header(kind), zanfix::PatternDays(1, 1, 1, false)); };
  std::string plain = one(0), dxy = one(2), plain2 = zanfix::WeatherBytes(Header(0), zanfix::PatternDays(1, 1, 2, false));
  struct Case {
    const char* name;
    std::string bytes;
    int code;
    const char* problem;  // after "Weather file <path> "
  };
  const Case cases[] = {
      {"empty.try", "", -7, "holds no hours: it is shorter than a header"},
      {"short.try", std::string(20, 'a'), -7, "holds no hours: it is shorter than a header"},
      {"shortdxy.try", dxy.substr(0, 40), -7, "holds no hours: it is shorter than a header"},
      {"headeronly.try", plain.substr(0, 32), -3, "holds no hours"},
      {"partialfirst.try", dxy.substr(0, 72 + 300), -3, "ends inside day 1"},
      // Any fragment after the whole days is a file cut short, however small.
      {"fragment.try", plain2.substr(0, 32 + 242 + 220), -6, "ends inside day 2"},
      {"smallfragment.try", plain2.substr(0, 32 + 242 + 100), -6, "ends inside day 2"},
      {"one0.try", plain, 0, ""},
      {"one1.try", one(1), 0, ""},
      {"one2.try", dxy, 0, ""},
  };
  Weather w(site_);
  for (const Case& c : cases) {
    ASSERT_TRUE(zanfix::WriteFile(Path(c.name), c.bytes));
    EXPECT_EQ(w.Open(nullptr, Path(c.name).c_str()), c.code) << c.name;
    EXPECT_EQ(w.IsOpen(), c.code >= 0) << c.name;
    EXPECT_EQ(w.Problem(), *c.problem ? "Weather file " + Path(c.name) + " " + c.problem : "") << c.name;
  }
  EXPECT_EQ(w.Open(nullptr, Path("missing.try").c_str()), -2);
  EXPECT_EQ(w.Problem(), "Weather file " + Path("missing.try") + " cannot be opened: No such file or directory");
  EXPECT_FALSE(w.IsOpen());
  EXPECT_STREQ(w.Type(), "Unknown");
  // Neither a folder nor a pipe is a weather file; a pipe must not block the reader.
  EXPECT_EQ(w.Open(nullptr, dir_.string().c_str()), -2);
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  EXPECT_EQ(w.Open(nullptr, Path("pipe").c_str()), -2);
  EXPECT_EQ(w.Search(1, nullptr), -2);

  Weather unbound(nullptr);
  EXPECT_EQ(unbound.Open(nullptr, Path("one0.try").c_str()), -8);
  // Without a path the site's file is taken.
  site_->WeatherFile(Path("one2.try").c_str());
  EXPECT_EQ(w.Open(), 0);
  EXPECT_EQ(w.Ex(), 2);
}

TEST_F(WeatherFile, EveryTruncationGivesItsCode) {
  for (int kind = 0; kind < 3; ++kind) {
    std::string full = zanfix::WeatherBytes(Header(kind), zanfix::PatternDays(3, 1, 3, false));
    int head = zanfix::HeaderLength(kind), day = zanfix::DayLength(kind);
    Weather w(site_);
    Calendar cal(2001);
    for (size_t len = 0; len <= full.size(); ++len) {
      ASSERT_TRUE(zanfix::WriteFile(Path("cut.try"), full.substr(0, len)));
      int n = static_cast<int>(len);
      int count = (n - head) / day;
      int want = n < 32 || (kind > 0 && n < head) ? -7
                 : n < head + day                  ? -3
                 : head + count * day < n          ? -6
                                                   : count - 1;
      ASSERT_EQ(w.Open(nullptr, Path("cut.try").c_str()), want) << kind << " " << len;
      for (int d = 58; d <= 64; ++d) {
        int r = w.Search(d, &cal, d % 2 == 0);
        EXPECT_TRUE(r >= -4 && r <= 2) << r;
        for (int h = 0; h < 24; ++h) w.Get(h, &cal);
      }
    }
  }
}

TEST_F(WeatherFile, HeaderFillsTheLocation) {
  WeatherHeader plain = Header(0);
  plain.station = "Copenhagen";
  plain.latitude = 55.77;
  plain.longitude = -10.72;
  WeatherHeader dxy = Header(2);
  dxy.station = std::string(40, 'N');  // longer than its field: no terminator in the file
  dxy.latitude = -33.9;
  dxy.longitude = 151.2;
  dxy.timeZone = 10;
  dxy.elevation = 58;
  auto* loc = new Location(&model_);
  Weather w(site_);
  ASSERT_EQ(w.Open(loc, Write("a.try", plain, zanfix::PatternDays(2, 27, 3, false)).c_str()), 2);
  EXPECT_STREQ(loc->Id(), "Copenhagen");
  EXPECT_DOUBLE_EQ(loc->Latitude(), 55.77);
  EXPECT_NEAR(loc->Longitude(), 12.32, 1e-12);
  EXPECT_EQ(loc->TimeZone(), 1.0);
  EXPECT_EQ(loc->Elevation(), 0.0);
  EXPECT_EQ(w.Altitude(), 0.0);
  EXPECT_STREQ(w.Type(), "No wind speed and no atm. pressure");
  int fm, fd, lm, ld;
  w.Period(fm, fd, lm, ld);
  EXPECT_EQ((std::vector<int>{fm, fd, lm, ld}), (std::vector<int>{2, 27, 3, 1}));

  ASSERT_EQ(w.Open(loc, Write("b.try", dxy, zanfix::PatternDays(1, 1, 1, false)).c_str()), 0);
  EXPECT_EQ(std::string(loc->Id()), std::string(35, 'N'));
  EXPECT_EQ(loc->Latitude(), -33.9);
  EXPECT_EQ(loc->Longitude(), 151.2);
  EXPECT_EQ(loc->TimeZone(), 10.0);
  EXPECT_EQ(loc->Elevation(), 58.0);
  EXPECT_EQ(w.Altitude(), 58.0);
  EXPECT_STREQ(w.Type(), "Wind speed (m/s) and atm. pressure");
  ASSERT_EQ(w.Open(nullptr, Write("c.try", Header(1), zanfix::PatternDays(1, 1, 1, false)).c_str()), 0);
  EXPECT_STREQ(w.Type(), "Wind speed (knot), no atm. pressure");
}

// Values no weather has are refused when the file is opened, named with their day and hour;
// the ends of each range are weather.
TEST_F(WeatherFile, ValuesOutsideTheirRangeAreRefused) {
  struct Case {
    const char* what;
    int kind;
    std::function<void(WeatherHeader&, WeatherHour&)> damage;  // of hour 6 on 2 January
    const char* problem;  // after the file's path; empty: accepted
  };
  const Case cases[] = {
      {"latitude NaN", 2, [](WeatherHeader& h, WeatherHour&) { h.latitude = std::nan(""); }, ": latitude (degrees) is nan (-90 to 90)"},
      {"latitude -91", 1, [](WeatherHeader& h, WeatherHour&) { h.latitude = -91; }, ": latitude (degrees) is -91 (-90 to 90)"},
      {"latitude 90", 0, [](WeatherHeader& h, WeatherHour&) { h.latitude = 90; }, ""},
      // Minutes of time: 0.25 x -860 + 15 = -200 degrees.
      {"plain longitude", 0, [](WeatherHeader& h, WeatherHour&) { h.longitude = -860; }, ": longitude (degrees) is -200 (-180 to 180)"},
      {"time zone 14.5", 2, [](WeatherHeader& h, WeatherHour&) { h.timeZone = 14.5; }, ": time zone (hours) is 14.5 (-12 to 14)"},
      {"time zone 14 (Kiribati)", 2, [](WeatherHeader& h, WeatherHour&) { h.timeZone = 14; }, ""},
      {"time zone -12.5", 1, [](WeatherHeader& h, WeatherHour&) { h.timeZone = -12.5; }, ": time zone (hours) is -12.5 (-12 to 14)"},
      {"elevation infinite", 1, [](WeatherHeader& h, WeatherHour&) { h.elevation = INFINITY; }, ": elevation (m) is inf (-500 to 9000)"},
      {"temperature 70.1", 0, [](WeatherHeader&, WeatherHour& w) { w.temperature = 701; }, ": air temperature (C) on 2.1 hour 7 is 70.1 (-90 to 70)"},
      {"temperature -90", 0, [](WeatherHeader&, WeatherHour& w) { w.temperature = -900; }, ""},
      {"humidity -1", 1, [](WeatherHeader&, WeatherHour& w) { w.humidity = -1; }, ": humidity ratio (kg/kg) on 2.1 hour 7 is -1e-05 (0 to 0.06)"},
      {"direct 1501", 2, [](WeatherHeader&, WeatherHour& w) { w.rad1 = 1501; }, ": direct normal radiation (W/m2) on 2.1 hour 7 is 1501 (0 to 1500)"},
      {"diffuse -5", 0, [](WeatherHeader&, WeatherHour& w) { w.rad2 = -5; }, ": diffuse radiation (W/m2) on 2.1 hour 7 is -5 (0 to 1500)"},
      {"cloud 9", 1, [](WeatherHeader&, WeatherHour& w) { w.sky = 9; }, ": cloud cover (octas) on 2.1 hour 7 is 9 (0 to 8)"},
      // 200 knots x 0.514 = 102.8 m/s; kind 2 reads its speed elsewhere.
      {"knots 200", 1, [](WeatherHeader&, WeatherHour& w) { w.knots = 200; }, ": wind speed (m/s) on 2.1 hour 7 is 102.8 (0 to 100)"},
      {"knots 200 unread", 2, [](WeatherHeader&, WeatherHour& w) { w.knots = 200; }, ""},
      {"speed 100.1", 2, [](WeatherHeader&, WeatherHour& w) { w.speed = 1001; }, ": wind speed (m/s) on 2.1 hour 7 is 100.1 (0 to 100)"},
      {"direction -1", 2, [](WeatherHeader&, WeatherHour& w) { w.direction = -1; }, ": wind direction (degrees) on 2.1 hour 7 is -1 (0 to 32767)"},
      {"direction none", 1, [](WeatherHeader&, WeatherHour& w) { w.direction = 999; }, ""},
      {"pressure none", 2, [](WeatherHeader&, WeatherHour& w) { w.pressure = 0; }, ""},
      {"pressure 299", 2, [](WeatherHeader&, WeatherHour& w) { w.pressure = 299; }, ": air pressure (hPa) on 2.1 hour 7 is 299 (300 to 1100)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WeatherHeader header = Header(c.kind);
    auto days = zanfix::PatternDays(1, 1, 3, false);
    c.damage(header, days[1].hours[6]);
    const std::string path = Write("damaged.try", header, days);
    auto* loc = new Location(&model_);
    loc->Latitude(1);
    Weather w(site_);
    const int r = w.Open(loc, path.c_str());
    if (*c.problem) {
      EXPECT_EQ(r, Weather::kOutOfRange);
      EXPECT_FALSE(w.IsOpen());
      EXPECT_EQ(w.Problem(), "Weather file " + path + c.problem);
      EXPECT_EQ(loc->Latitude(), 1);  // nothing of the file reaches the site
    } else {
      EXPECT_EQ(r, 2);
      EXPECT_EQ(w.Problem(), "");
    }
  }
}

TEST_F(WeatherFile, FullYearReadsBackHourByHour) {
  for (int kind = 0; kind < 3; ++kind) {
    for (bool leap : {false, true}) {
      auto days = zanfix::PatternYear(leap);
      std::string p = Write("year.dry", Header(kind), days);
      Weather w(site_);
      Calendar cal(leap ? 2004 : 2001);
      ASSERT_EQ(w.Open(nullptr, p.c_str()), cal.Days() - 1);
      for (int d = 1; d <= cal.Days(); ++d) {
        ASSERT_EQ(w.Search(d, &cal), d - 1) << kind << " " << d;
        for (int h = 0; h < 24; ++h) {
          const WeatherHour& s = days[d - 1].hours[h];
          ASSERT_TRUE(w.Get(h, &cal));
          ASSERT_TRUE(w.GetSun(h, 0, &cal, nullptr));  // ".dry": never averaged
          EXPECT_DOUBLE_EQ(w.T(), s.temperature * 0.1);
          EXPECT_DOUBLE_EQ(w.X(), s.humidity >= 10 ? s.humidity / 100000.0 : 0.0001);
          EXPECT_EQ(w.Si(), s.rad1);
          EXPECT_EQ(w.Sd(), s.rad2);
          EXPECT_EQ(w.Sky(), s.sky);
          EXPECT_DOUBLE_EQ(w.Wv(), kind == 2 ? s.speed * 0.1 : s.knots * 0.514);
          EXPECT_EQ(w.Wd(), kind == 0 ? 0 : s.direction);
          EXPECT_EQ(w.Pb(), kind == 2 ? s.pressure * 100.0 : 0.0);
        }
      }
    }
  }
}

// A weather object opened on another file reads that file's days, not those read ahead from
// the first one.
TEST_F(WeatherFile, AnotherFileReadsItsOwnDays) {
  auto first = Ramp(1, 1, 20);
  auto second = Ramp(1, 1, 20);
  for (auto& d : second)
    for (auto& h : d.hours) h.temperature = static_cast<int16_t>(h.temperature + 7);
  const std::string a = Write("a.try", Header(2), first);
  const std::string b = Write("b.try", Header(2), second);
  Weather w(site_);
  Calendar cal(2001);
  ASSERT_EQ(w.Open(nullptr, a.c_str()), 19);
  ASSERT_EQ(w.Search(3, &cal), 2);
  ASSERT_TRUE(w.Get(5, &cal));
  EXPECT_DOUBLE_EQ(w.T(), first[2].hours[5].temperature * 0.1);
  ASSERT_EQ(w.Open(nullptr, b.c_str()), 19);
  for (int d : {3, 4, 12}) {
    ASSERT_EQ(w.Search(d, &cal), d - 1);
    ASSERT_TRUE(w.Get(5, &cal));
    EXPECT_DOUBLE_EQ(w.T(), second[d - 1].hours[5].temperature * 0.1) << d;
  }
}

TEST_F(WeatherFile, HoursComeFromTheBufferedDay) {
  std::string p = Write("buf.try", Header(2), Ramp(1, 1, 3));
  Weather w(site_);
  Calendar cal(2001);
  ASSERT_EQ(w.Open(nullptr, p.c_str()), 2);
  ASSERT_EQ(w.Search(2, &cal), 1);
  // The file may vanish or shrink: the hours of the current day are already read.
  fs::resize_file(p, 0);
  for (int h = 0; h < 24; ++h) {
    ASSERT_TRUE(w.Get(h, &cal));
    EXPECT_DOUBLE_EQ(w.T(), (100 + h) * 0.1);
  }
  EXPECT_FALSE(w.Get(24, &cal));
  EXPECT_FALSE(w.GetSun(-1, 1, &cal));
  EXPECT_DOUBLE_EQ(w.T(), 12.3);  // unchanged by the refused hour
}

TEST_F(WeatherFile, SearchStepsJumpsAndFallsBack) {
  // 27 February to 2 March of a common year, and a file missing 1 March.
  std::string p = Write("feb.try", Header(0), Ramp(2, 27, 4));
  auto gap = Ramp(2, 27, 5);
  gap.erase(gap.begin() + 2);
  std::string q = Write("gap.try", Header(0), gap);
  Weather w(site_);
  Calendar leap(2004), common(2001);
  ASSERT_EQ(w.Open(nullptr, p.c_str()), 3);
  EXPECT_EQ(w.Search(60, &leap), 1);  // 29 February falls back to 28 February
  EXPECT_EQ(w.Search(61, &leap), 2);
  EXPECT_EQ(w.Search(58, &common), 0);
  EXPECT_EQ(w.Search(57, &common), -1);  // 26 February: before the period
  EXPECT_EQ(w.Search(62, &common), -1);  // 3 March: after the file's period
  EXPECT_EQ(w.Search(1, &common), -1);
  ASSERT_EQ(w.Open(nullptr, q.c_str()), 3);
  EXPECT_EQ(w.Search(60, &common), -4);  // 1 March: inside the period, not in the file
  EXPECT_EQ(w.Search(61, &common), 2);
  EXPECT_EQ(w.Search(60, &leap), 1);  // 29 February of a leap year: 28 February
}

TEST_F(WeatherFile, SavedHoursAcrossMidnight) {
  std::string p = Write("ramp.try", Header(1), Ramp(1, 1, 10));
  Weather w(site_);
  Calendar cal(2001);
  cal.SummerTime(1);
  ASSERT_EQ(w.Open(nullptr, p.c_str()), 9);
  auto tempAt0 = [&] {
    EXPECT_TRUE(w.Get(0, &cal));
    return std::lround(w.T() * 10);
  };
  ASSERT_EQ(w.Search(3, &cal), 2);  // a jump keeps the day's own hour 23
  EXPECT_EQ(tempAt0(), 223);
  ASSERT_EQ(w.Search(4, &cal), 3);  // stepping keeps the day before
  EXPECT_EQ(tempAt0(), 223);
  EXPECT_TRUE(w.Get(1, &cal));
  EXPECT_EQ(std::lround(w.T() * 10), 300);
  ASSERT_EQ(w.Search(8, &cal, true), 7);  // a jump with the day before read first
  EXPECT_EQ(tempAt0(), 623);
  ASSERT_EQ(w.Search(1, &cal, true), 0);  // 31 December is not in the file: day's own hours
  EXPECT_EQ(tempAt0(), 23);
  // 2 January missing: stepping from 1 to 3 January must not keep 1 January's hours.
  auto gap = Ramp(1, 1, 3);
  gap.erase(gap.begin() + 1);
  ASSERT_EQ(w.Open(nullptr, Write("gap.try", Header(1), gap).c_str()), 1);
  ASSERT_EQ(w.Search(1, &cal), 0);
  ASSERT_EQ(w.Search(3, &cal, true), 1);
  EXPECT_EQ(tempAt0(), 223);
}

TEST_F(WeatherFile, RadiationAveraging) {
  auto days = Ramp(1, 1, 3);
  Calendar cal(2001);
  struct Case {
    const char* name;
    int noAverage;
    bool averaged;
  };
  for (Case c : {Case{"a.try", 0, true}, Case{"a.try", 1, false}, Case{"a.dry", 0, false},
                 Case{"a.DRY", 0, false}}) {
    Weather w(site_);
    ASSERT_EQ(w.Open(nullptr, Write(c.name, Header(0), days).c_str()), 2);
    ASSERT_EQ(w.Search(1, &cal), 0);
    ASSERT_EQ(w.Search(2, &cal), 1);
    ASSERT_TRUE(w.GetSun(5, c.noAverage, &cal));
    EXPECT_EQ(w.Si(), c.averaged ? 104.5 : 105) << c.name;
    EXPECT_EQ(w.Sd(), c.averaged ? 1104.5 : 1105) << c.name;
    ASSERT_TRUE(w.GetSun(0, c.noAverage, &cal));  // the hour before is 23 of 1 January
    EXPECT_EQ(w.Si(), c.averaged ? 61.5 : 100) << c.name;
  }
  // With summer time, hour 0 is the saved hour 23 averaged with the saved hour 22.
  Weather w(site_);
  ASSERT_EQ(w.Open(nullptr, Write("s.try", Header(0), days).c_str()), 2);
  ASSERT_EQ(w.Search(2, &cal), 1);
  cal.SummerTime(1);
  ASSERT_TRUE(w.GetSun(0, 0, &cal));
  EXPECT_EQ(w.Si(), 122.5);
}

TEST_F(WeatherFile, ScalingWindAndTerrain) {
  auto days = zanfix::PatternDays(1, 1, 1, false);
  days[0].hours[0].humidity = 9;
  days[0].hours[1].humidity = 1234;
  days[0].hours[0].speed = 50;
  days[0].hours[0].knots = 10;
  Weather w(site_);
  Calendar cal(2001);
  ASSERT_EQ(w.Open(nullptr, Write("w.try", Header(2), days).c_str()), 0);
  ASSERT_EQ(w.Search(1, &cal), 0);
  ASSERT_TRUE(w.Get(1, &cal));
  EXPECT_DOUBLE_EQ(w.X(), 0.01234);
  ASSERT_TRUE(w.Get(0, &cal));
  EXPECT_DOUBLE_EQ(w.X(), 0.0001);
  EXPECT_DOUBLE_EQ(w.Wv(), 5.0);
  site_->Terrain(2);
  EXPECT_DOUBLE_EQ(w.Wv(10), 0.35 * 5 * std::pow(10.0, 0.25));
  EXPECT_DOUBLE_EQ(w.Wv(0), 5.0);
  EXPECT_EQ(w.RoughnessFac(), 0.35);
  EXPECT_EQ(w.HeightExp(), 0.25);
  site_->Terrain(7);
  EXPECT_DOUBLE_EQ(w.Wv(10), 5.0);
  EXPECT_EQ(w.RoughnessFac(), 0.68);
  EXPECT_EQ(w.HeightExp(), 0.17);

  // A kind-1 file gives knots; at 90 degrees the wind comes along +y.
  days[0].hours[0].direction = 90;
  ASSERT_EQ(w.Open(nullptr, Write("k.try", Header(1), days).c_str()), 0);
  ASSERT_EQ(w.Search(1, &cal), 0);
  ASSERT_TRUE(w.Get(0, &cal));
  EXPECT_DOUBLE_EQ(w.Wv(), 5.14);
  EXPECT_EQ(w.Wd(), 90);
  auto* plusY = new Vector3d(&model_);
  plusY->Y(1);
  auto* minusY = new Vector3d(&model_);
  minusY->Y(-1);
  EXPECT_TRUE(w.WindSide(plusY));
  EXPECT_FALSE(w.WindSide(minusY));
  w.Rotation(180);
  EXPECT_TRUE(w.WindSide(minusY));
  EXPECT_FALSE(w.WindSide(nullptr));
}

// A run jumps to a day in the middle of each week and back: every search lands on the record
// of the asked day, in a leap year, a common year and a year with a day missing.
TEST_F(WeatherFile, JumpsLandOnTheAskedDay) {
  struct Case {
    bool leap;
    int missing;  // day of the year left out of the file, 0 none
  };
  for (const Case c : {Case{false, 0}, Case{true, 0}, Case{false, 69}, Case{true, 61}}) {
    auto days = zanfix::PatternYear(c.leap);
    if (c.missing > 0) days.erase(days.begin() + (c.missing - 1));
    Weather w(site_);
    Calendar cal(c.leap ? 2004 : 2001);
    ASSERT_EQ(w.Open(nullptr, Write("jump.try", Header(2), days).c_str()), static_cast<int>(days.size()) - 1);
    auto expect = [&](int d) {
      int month = 0, day = 0;
      cal.mDay(d, month, day);
      for (std::size_t i = 0; i < days.size(); ++i)
        if (days[i].month == month && days[i].day == day) return static_cast<int>(i);
      return -4;
    };
    for (int d = 1; d <= cal.Days(); ++d) {
      const int middle = std::min(cal.Days(), d + 3 - (d - 1) % 7);
      ASSERT_EQ(w.Search(middle, &cal), expect(middle)) << c.leap << " " << c.missing << " " << middle;
      const int r = w.Search(d, &cal, d % 2 == 0);
      ASSERT_EQ(r, expect(d)) << c.leap << " " << c.missing << " " << d;
      if (r < 0) continue;
      ASSERT_TRUE(w.Get(12, &cal));
      EXPECT_DOUBLE_EQ(w.T(), days[static_cast<std::size_t>(r)].hours[12].temperature * 0.1);
    }
  }
}

// Days are found by their dates: a file whose day records are no dates, or not each after the
// one before, is refused when it opens, naming the day; a gap between days is no fault.
TEST_F(WeatherFile, DaysOutOfOrderAreRefusedWhenTheFileOpens) {
  struct Case {
    const char* what;
    std::function<void(std::vector<WeatherDay>&)> change;
    int code;
    const char* problem;  // after "Weather file <path> "
  };
  const Case cases[] = {
      {"swapped", [](auto& d) { std::swap(d[5].day, d[30].day); std::swap(d[5].month, d[30].month); }, Weather::kBadDates,
       "day 7 is dated 7.1, not after 31.1 of the day before: a weather file holds one year, each day once and in order"},
      {"doubled", [](auto& d) { d[3].day = 3; }, Weather::kBadDates,
       "day 4 is dated 3.1, not after 3.1 of the day before: a weather file holds one year, each day once and in order"},
      {"second year", [](auto& d) { d[39].month = 1; d[39].day = 1; }, Weather::kBadDates,
       "day 40 is dated 1.1, not after 8.2 of the day before: a weather file holds one year, each day once and in order"},
      {"no date", [](auto& d) { d[10].month = 13; }, Weather::kBadDates, "day 11 holds no date (month 13, day 11)"},
      {"30 February", [](auto& d) { d[35].day = 30; }, Weather::kBadDates, "day 36 holds no date (month 2, day 30)"},
      {"a gap", [](auto& d) { d.erase(d.begin() + 20); }, 38, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto days = zanfix::PatternDays(1, 1, 40, false);
    c.change(days);
    Weather w(site_);
    const std::string path = Write("u.try", Header(0), days);
    EXPECT_EQ(w.Open(nullptr, path.c_str()), c.code);
    EXPECT_EQ(w.Problem(), *c.problem ? "Weather file " + path + " " + c.problem : "");
    EXPECT_EQ(w.IsOpen(), c.code >= 0);
  }
}

// Where a project's weather file is read from: the path as stored, beside the model, or the
// file of that name in the program's climate folder; never a folder, never an empty name.
TEST_F(WeatherFile, FoundAsStoredBesideTheModelOrInTheClimateFolder) {
  const std::string stored = Write("own.dry", Header(0), zanfix::PatternDays(1, 1, 2, false));
  const std::string model = Path("house.zan");
  const fs::path climate = plat::ProgramDir() / "Climate";
  fs::create_directories(climate);
  const std::string climateName = "found-" + std::to_string(::getpid()) + ".dry";
  fs::copy_file(stored, climate / climateName, fs::copy_options::overwrite_existing);
  fs::create_directories(dir_ / "folder.dry");
  struct Case {
    std::string stored;
    bool beside, climateFolder;
    std::string found, tried;
  } cases[] = {
      {stored, false, false, stored, stored},
      {stored, true, false, stored, stored},  // an absolute path stays as it is
      {"own.dry", true, false, Path("own.dry"), Path("own.dry")},
      {"sub/own.dry", true, true, "", Path("sub/own.dry")},
      {climateName, false, true, (climate / climateName).string(), climateName},
      {climateName, false, false, "", climateName},
      {"nowhere/" + climateName, true, true, (climate / climateName).string(), Path("nowhere/" + climateName)},
      {Path("folder.dry"), false, true, "", Path("folder.dry")},
      {"", true, true, "", ""},
  };
  for (const Case& c : cases) {
    std::string tried;
    EXPECT_EQ(FindWeatherFile(c.stored, model, c.beside, c.climateFolder, &tried), c.found) << c.stored;
    EXPECT_EQ(tried, c.tried) << c.stored;
  }

  // Something of the name in the working folder that cannot be read is refused with its
  // reason: the Climate folder's file of that name serves only when nothing is there.
  const fs::path work = dir_ / "work";
  fs::create_directories(work / climateName / "inside");  // a folder of the name
  fs::create_directories(work / "pipe");
  ASSERT_EQ(::mkfifo((work / "pipe" / climateName).c_str(), 0600), 0);
  fs::create_directories(work / "loop");
  fs::create_symlink(climateName, work / "loop" / climateName);  // a link to itself
  fs::create_directories(work / "dangling");
  fs::create_symlink("gone.dry", work / "dangling" / climateName);
  fs::create_directories(work / "empty");
  const struct {
    fs::path folder;
    std::string why;
  } refused[] = {
      {work, "it is a folder"},
      {work / "pipe", "it is not a regular file"},
      {work / "loop", "Too many levels of symbolic links"},
      {work / "dangling", "No such file or directory"},
      {work / "empty", ""},  // nothing there: the Climate folder's file
  };
  for (const auto& c : refused) {
    std::string tried, why = "stale";
    const std::string found = FindWeatherFile(climateName, (c.folder / "house.zan").string(), true, true, &tried, &why);
    EXPECT_EQ(tried, (c.folder / climateName).string());
    EXPECT_EQ(why, c.why) << c.folder;
    EXPECT_EQ(found, c.why.empty() ? (climate / climateName).string() : "") << c.folder;
  }
  fs::remove(climate / climateName);
}

// A file that cannot be read is refused with its reason even where the permission bits are
// the cause (which the superuser does not meet).
TEST_F(WeatherFile, UnreadableFileIsRefusedWithItsReason) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads every file";
  const std::string stored = Write("locked.dry", Header(0), zanfix::PatternDays(1, 1, 2, false));
  fs::permissions(stored, fs::perms::none);
  std::string why;
  EXPECT_EQ(FindWeatherFile(stored, Path("house.zan"), true, true, nullptr, &why), "");
  EXPECT_EQ(why, "Permission denied");
  Weather w(site_);
  EXPECT_EQ(w.Open(nullptr, stored.c_str()), -2);
  EXPECT_EQ(w.Problem(), "Weather file " + stored + " cannot be opened: Permission denied");
  fs::permissions(stored, fs::perms::owner_all);
}

}  // namespace

namespace {

// A zone more than 3 h from the longitude's solar time (longitude / 15 h) is told; the date
// line is no such distance.
TEST(WeatherTimeZone, AZoneFarFromTheLongitudeIsTold) {
  const struct {
    double longitude, timeZone;
    const char* note;
  } cases[] = {
      {12.67, 1, ""},  // Copenhagen
      {12.67, 12,
       "Time zone 12 h lies 11.2 h from the solar time of longitude 12.67 degrees (0.8 h): longitudes and time "
       "zones count east of Greenwich as positive"},
      {-104.67, 7,  // Denver with the zone's sign turned: -6.98 h solar
       "Time zone 7 h lies 10.0 h from the solar time of longitude -104.67 degrees (-7.0 h): longitudes and time "
       "zones count east of Greenwich as positive"},
      {-171.75, 13, ""},  // Apia, Samoa: 13 - (-11.45) = 24.45 h, 0.45 h across the date line
      {-157.4, 14, ""},   // Kiritimati, Kiribati: 0.5 h across the date line
      {0, 3, ""},         // 3 h apart is still told nothing
      {0, -3.5,
       "Time zone -3.5 h lies 3.5 h from the solar time of longitude 0 degrees (0.0 h): longitudes and time zones "
       "count east of Greenwich as positive"},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeZoneNote(c.longitude, c.timeZone), c.note) << c.longitude << " " << c.timeZone;
}

}  // namespace

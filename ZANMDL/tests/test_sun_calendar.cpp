#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "zanmdl/calendar.h"
#include "zanmdl/entities.h"
#include "zanmdl/sun.h"

namespace {

TEST(Calendar, LeapYearsAndDayNumbers) {
  struct Case { int year, days; };
  for (Case c : {Case{2000, 366}, Case{2004, 366}, Case{1900, 365}, Case{2100, 365}, Case{2001, 365}})
    EXPECT_EQ(Calendar(c.year).Days(), c.days) << c.year;
  Calendar common(2001), leap(2004);
  EXPECT_EQ(common.nDay(3, 1), 60);
  EXPECT_EQ(leap.nDay(3, 1), 61);
  EXPECT_EQ(common.nDay(1, 17), 17);
  int m = 0, d = 0;
  common.mDay(60, m, d);
  EXPECT_EQ(m, 3);
  EXPECT_EQ(d, 1);
  common.mDay(365, m, d);
  EXPECT_EQ(m, 12);
  EXPECT_EQ(d, 31);
  leap.mDay(60, m, d);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(d, 29);
  EXPECT_STREQ(Calendar::DayName(1), "Monday");
  EXPECT_STREQ(Calendar::DayName(0), "?");
  EXPECT_STREQ(Calendar::MonthName(12), "December");
  EXPECT_STREQ(Calendar::MonthName(13), "?");
}

TEST(Calendar, AnchorDays) {
  Calendar c(1989);
  int w = 0, wd = 0;
  c.wDay(2, w, wd);  // 2 January 1989: Monday of week 1
  EXPECT_EQ(w, 1);
  EXPECT_EQ(wd, 1);
  c.wDay(1, w, wd);
  EXPECT_EQ(w, 53);
  EXPECT_EQ(wd, 7);
  Calendar c90(1990);
  c90.wDay(1, w, wd);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(wd, 1);
  // A year beginning on a Friday (2010): its first days are week 53, Friday to Sunday.
  Calendar c10(2010);
  for (int day = 1; day <= 3; ++day) {
    c10.wDay(day, w, wd);
    EXPECT_EQ(w, 53);
    EXPECT_EQ(wd, day + 4);
  }
  int count = 0;
  EXPECT_EQ(c10.nDayWeek(53, count), c10.WeekOffset() - 6);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(c10.nDayWeek(54, count), -1);
  EXPECT_EQ(c10.nDayWeek(1, count), 4);
  EXPECT_EQ(count, 7);
}

// Week numbers against an independent ISO computation over the years the cycle covers.
TEST(Calendar, WeeksFollowIsoRuleFrom1901To2099) {
  long daysBefore = 0;  // days from 1 January 1900 (a Monday) to 1 January of the year
  for (int y = 1900; y < 2100; ++y) {
    const int len = (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 366 : 365;
    if (y >= 1901) {
      Calendar c(y);
      ASSERT_EQ(c.Days(), len);
      int jan1 = static_cast<int>(daysBefore % 7) + 1;  // 1 = Monday
      // Day number of the Monday of ISO week 1 (the week holding the first Thursday).
      int week1 = jan1 <= 4 ? 2 - jan1 : 9 - jan1;
      for (int n = 1; n <= len; ++n) {
        int w = 0, wd = 0;
        c.wDay(n, w, wd);
        int isoWeekday = static_cast<int>((daysBefore + n - 1) % 7) + 1;
        int expectWeek = n < week1 ? 53 : (n - week1) / 7 + 1;
        ASSERT_EQ(w, expectWeek) << y << " day " << n;
        ASSERT_EQ(wd, isoWeekday) << y << " day " << n;
      }
    }
    daysBefore += len;
  }
}

TEST(Sun, DayAtCopenhagenMidsummer) {
  ZanTotalModel model(nullptr);
  Location loc;
  loc.Latitude(55.77);
  loc.Longitude(12.32);
  loc.TimeZone(1.0);
  Sun sun(&loc);
  sun.Date(172, 0);
  EXPECT_NEAR(sun.Declination(), 23.42, 0.02);
  EXPECT_NEAR(sun.EquationOfTime(), -1.85, 0.02);
  EXPECT_NEAR(sun.SunRise(), 3.48, 0.01);
  EXPECT_NEAR(sun.SunSet(), 20.94, 0.01);
  // Solar noon: azimuth 0, the sun due south, altitude 90 - (latitude - declination).
  double noon = 12.0 - (sun.EquationOfTime() + (12.32 - 15.0) * 4.0) / 60.0;
  const Vector& ds = sun.Time(noon);
  EXPECT_NEAR(sun.Az(), 0.0, 1e-6);
  EXPECT_NEAR(sun.Hs() * 180.0 / 3.141592654, 90.0 - 55.77 + 23.42, 0.1);
  EXPECT_NEAR(std::sqrt(ds.x * ds.x + ds.y * ds.y + ds.z * ds.z), 1.0, 1e-12);
  EXPECT_EQ(sun.Si(), 0.0);  // no clear-sky month asked
  sun.Time(noon - 3.0);
  EXPECT_LT(sun.Az(), 0.0);  // before noon
  sun.Time(noon + 3.0);
  EXPECT_GT(sun.Az(), 0.0);
}

TEST(Sun, ClearSkyOnlyWithMonthAndDaylight) {
  ZanTotalModel model(nullptr);
  Location loc;
  loc.Latitude(55.77);
  loc.Longitude(12.32);
  loc.TimeZone(1.0);
  Sun sun(&loc);
  sun.Date(172, 6);
  sun.Time(13.0);
  EXPECT_GT(sun.Si(), 500.0);
  EXPECT_GT(sun.Sd(), 0.0);
  sun.Time(1.0);  // night
  EXPECT_EQ(sun.Si(), 0.0);
  EXPECT_EQ(sun.Sd(), 0.0);
  EXPECT_NEAR(sun.ExtraTerrestrial(), 1353.0 * (1 + 0.033 * std::cos(0.017203 * 172)), 1e-9);
}

TEST(Sun, PolarDayAndNightNeedNoSpecialCase) {
  ZanTotalModel model(nullptr);
  Location loc;
  loc.Latitude(80.0);
  Sun sun(&loc);
  sun.Date(172, 0);
  EXPECT_LE(sun.SunRise(), 0.5);   // polar day: up all day
  EXPECT_GE(sun.SunSet(), 23.5);
  sun.Date(355, 0);
  EXPECT_NEAR(sun.SunRise(), sun.SunSet(), 1e-6);  // polar night (pi to ten digits)
  Location bad;
  bad.Latitude(95.0);
  Sun none(&bad);
  EXPECT_EQ(none.SunRise(), 0.0);  // out-of-range location leaves the values as they were
}

// The run asks for the same half-hour positions many times a day; whatever it asked before,
// every answer is the one a sun set to the same day works out afresh.
TEST(Sun, RepeatedHalfHoursAnswerAsAFreshSun) {
  ZanTotalModel model(nullptr);
  Location loc;
  loc.Latitude(55.77);
  loc.Longitude(12.32);
  loc.TimeZone(1.0);
  Location north;
  north.Latitude(69.6);
  north.Longitude(18.9);
  north.TimeZone(1.0);
  Sun sun(&loc);
  // Day and clear-sky month in the order a run sets them: the week's sun day and back, the
  // same day again, the same day with another month, another location.
  struct Step {
    Location* at;
    int day, month;
  };
  const Step steps[] = {{&loc, 172, 6}, {&loc, 178, 6}, {&loc, 172, 6}, {&loc, 172, 6}, {&loc, 172, 0},
                        {&loc, 173, 0}, {&north, 173, 0}, {&north, 355, 12}, {&loc, 355, 12}};
  Location* at = &loc;
  for (const Step& s : steps) {
    if (s.at != at) sun.Locate(s.at, 2026);
    at = s.at;
    sun.Date(s.day, s.month);
    for (int pass = 0; pass < 2; ++pass)
      for (double t : {0.25, 6.75, 12.25, 12.3, 17.75, 23.75, 24.25, -0.25}) {
        const Vector d = sun.Time(t);
        Sun fresh(s.at);
        fresh.Date(s.day, s.month);
        const Vector e = fresh.Time(t);
        const std::string at = "day " + std::to_string(s.day) + " month " + std::to_string(s.month) +
                               " hour " + std::to_string(t);
        EXPECT_EQ(d.x, e.x) << at;
        EXPECT_EQ(d.y, e.y) << at;
        EXPECT_EQ(d.z, e.z) << at;
        EXPECT_EQ(sun.Hs(), fresh.Hs()) << at;
        EXPECT_EQ(sun.Az(), fresh.Az()) << at;
        EXPECT_EQ(sun.Sinh(), fresh.Sinh()) << at;
        EXPECT_EQ(sun.Cosh(), fresh.Cosh()) << at;
        EXPECT_EQ(sun.Tanh(), fresh.Tanh()) << at;
        EXPECT_EQ(sun.Si(), fresh.Si()) << at;
        EXPECT_EQ(sun.Sd(), fresh.Sd()) << at;
      }
  }
}

}  // namespace

// The production of a period over a sun model whose output is known: which instants are asked,
// how the hours add up into months and the period, and the hour log.
#include <gtest/gtest.h>

#include "platform/run_program.h"
#include "pvproduction.h"
#include "qorn5/logfile.h"

namespace {

// Two arrays: the first gives 1 kW net and 2 kW gross whenever asked, the second twice that.
struct FakeSun : vexo::PvSunModel {
  Calendar calendar{2002};
  std::vector<double> asked;  // instants of the first day
  int days = 0;
  int Arrays() const override { return 2; }
  std::string ArrayName(int i) const override { return i ? "Roof" : "Facade"; }
  Calendar& ModelCalendar() override { return calendar; }
  bool HasWeather() const override { return true; }
  void SetDay(int, int) override { ++days; }
  double SunRise() const override { return 6.5; }
  double SunSet() const override { return 17.2; }
  void ShadeAt(double hour) override {
    if (days == 1) asked.push_back(hour);
  }
  void Output(std::span<double> v) const override {
    v[0] = 1;
    v[1] = 2;
    v[2] = 2;
    v[3] = 4;
  }
};

TEST(PvProduction, AYearInTwelveMonthsOfDaylightHours) {
  FakeSun sun;
  int calls = 0;
  const vexo::PvResult r = vexo::SimulatePv(sun, {}, 2, false, [&](const vexo::PvResult&, int) { return ++calls > 0; });
  EXPECT_EQ(r.daysDone, 365);
  EXPECT_EQ(calls, 365);
  ASSERT_EQ(r.monthly.size(), 12u);
  // Sunrise 6.5 and sunset 17.2: the hours 6 to 18, each at h + 0.25 and h + 0.75.
  ASSERT_EQ(sun.asked.size(), 26u);
  EXPECT_DOUBLE_EQ(sun.asked.front(), 6.25);
  EXPECT_DOUBLE_EQ(sun.asked[1], 6.75);
  EXPECT_DOUBLE_EQ(sun.asked.back(), 18.75);
  EXPECT_DOUBLE_EQ(r.monthly[0][0], 31 * 13.0);
  EXPECT_DOUBLE_EQ(r.monthly[1][1], 28 * 26.0);
  EXPECT_DOUBLE_EQ(r.total[0], 365 * 13.0);
  const vexo::PvResult g = vexo::SimulatePv(sun, {}, 3, true, nullptr);
  EXPECT_DOUBLE_EQ(g.total[1], 365 * 13 * 4.0) << "without shading reduction the gross output";
}

TEST(PvProduction, PeriodsAcrossTheNewYearAndStopping) {
  const Calendar calendar(2002);
  struct Case {
    vexo::PvPeriod period;
    int days, months;
  } cases[] = {
      {{2002, 1, 1, 2002, 12, 31}, 365, 12},
      {{2002, 11, 1, 2002, 2, 28}, 120, 4},
      // Ending in the start month before the start day: 13 month rows, March twice.
      {{2002, 3, 15, 2002, 3, 10}, 361, 13},
      {{2002, 6, 5, 2002, 6, 5}, 1, 1},
  };
  for (const Case& c : cases) {
    const vexo::PvPeriodValues v = vexo::DerivePeriod(c.period, calendar);
    EXPECT_EQ(v.days, c.days);
    EXPECT_EQ(v.months, c.months);
  }
  FakeSun sun;
  const vexo::PvResult r = vexo::SimulatePv(sun, cases[2].period, 2, false, nullptr);
  ASSERT_EQ(r.monthly.size(), 13u);
  EXPECT_DOUBLE_EQ(r.monthly[0][0], 17 * 13.0) << "15 to 31 March";
  EXPECT_DOUBLE_EQ(r.monthly[12][0], 10 * 13.0) << "1 to 10 March of the next round, in a row of its own";
  EXPECT_DOUBLE_EQ(r.total[0], 361 * 13.0);

  FakeSun stopped;
  const vexo::PvResult s =
      vexo::SimulatePv(stopped, {}, 2, false, [](const vexo::PvResult& sofar, int) { return sofar.daysDone < 40; });
  EXPECT_EQ(s.daysDone, 40);
  EXPECT_DOUBLE_EQ(s.total[0], 40 * 13.0) << "the sums of the days done stay";
}

TEST(PvProduction, TheHourLogHoldsNetAndGrossOfEveryArray) {
  const auto dir = plat::testing::TestFolder("vexo-pv", "log");
  FakeSun sun;
  const std::string model = (dir / "house.vexoxml").string();
  std::unique_ptr<LogFile> log = vexo::CreatePvLog(model, {"Facade", "Roof"});
  ASSERT_TRUE(log);
  vexo::SimulatePv(sun, {2002, 2, 1, 2002, 2, 2}, 2, false, nullptr, log.get());
  ASSERT_TRUE(log->Close());
  LogFile back;
  ASSERT_TRUE(back.Open((dir / "house#pv.g97").string(), 0));
  ASSERT_EQ(back.Zones(), 4);
  EXPECT_STREQ(back.Entry(0).Id(), "qPvNet(Facade)kW");
  EXPECT_STREQ(back.Entry(3).Id(), "qPvGross(Roof)kW");
  EXPECT_EQ(back.Entry(1).decimals, 3);
  ASSERT_TRUE(back.Read(33)) << "2 February";
  EXPECT_EQ(back.Parm(0, 5), 0.0);
  EXPECT_EQ(back.Parm(0, 12), 1.0);
  EXPECT_EQ(back.Parm(3, 12), 4.0);
  EXPECT_FALSE(back.Read(34));
}

}  // namespace

/*
 * Tests HourTable, which reads a log prepared from a project path and draws its hourly values as
 * tab-separated dumps or as year, month, week and day grids, including duration curves. It also
 * tests ParameterList, which names the parameters to show by log position or by id. Ids of the
 * form "File@Id" read from another log in the same folder. Each test calls Prepare, adds
 * parameters, opens them on table.Log() with OpenLog, draws, and then calls CloseLog.
 * TimeDefinition filters by hour, weekday and month, and Decimal picks the decimal mark for every
 * number written.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

#include "engine_bench.h"
#include "qorn5/hourtable.h"
#include "results_fixture.h"
#include "zanmdl/entities.h"

namespace {

// The literal is split so the \xB0 escape ends before "C" instead of taking it as a further hex
// digit.
const char* const kExt = "ExtTmp([Outdoor])\xB0" "C";
const char* const kHeat = "qHeating(Z)kW";

class HourTables : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<int> days;
    for (int d = 1; d <= 10; ++d) days.push_back(d);
    // Each parameter is {id, decimals, divisor}. The outdoor value is day + h * 0.5 with two
    // decimals. The heating value is a constant 1234, divided by 1000 and shown with three
    // decimals as 1.234. Log hours h are 0-based and table hours are 1-based.
    ASSERT_TRUE(qtest::WriteLog(dir.Path("Proj.xml"), 2001, {{kExt, 2, 1}, {kHeat, 3, 1000}}, days,
                                [](int p, int day, int h) { return p == 0 ? day + h * 0.5 : 1234.0; }));
    // The second log holds a single day, so every other day shows empty cells for its parameter.
    ASSERT_TRUE(qtest::WriteLog(dir.Path("Other.xml"), 2001, {{"Tx(R)", 1, 1}}, {1},
                                [](int, int, int h) { return 100.0 + h; }));
    // Prepare returns 1 when the log opens or is already open, and -1 when the file is missing.
    ASSERT_EQ(table.Prepare(dir.Path("Proj.xml"), 0), 1);
    list.Add(kExt, 0);
    list.Add(kHeat, 1);
  }
  // Sets a filter of the given hours on all weekdays and all months. InitTc comes last so it sees
  // all three fields.
  void Hours(TimeDefinition& td, const char* hours) {
    td.Hour(hours);
    td.Day("1-7");
    td.Month("1-12");
    td.InitTc();
  }
  qtest::TempFolder dir;
  HourTable table;
  ParameterList list;
};

TEST_F(HourTables, YearDumpGolden) {
  list.Add("Other@Tx(R)", 0);
  list.OpenLog(table.Log());
  ASSERT_EQ(list.Count(), 3);
  TimeDefinition td;
  // Hours 1 and 2 only, so each of the 10 days adds two rows.
  Hours(td, "1-2");
  const std::string golden =
      "Results\n"
      "Year\tMonth\tDay\tHour\tExtTmp([Outdoor])\xB0" "C\tqHeating(Z)kW\tOther@Tx(R)\n"
      "2001\t1\t1\t1\t1.00\t1.234\t100.0\n"
      "2001\t1\t1\t2\t1.50\t1.234\t101.0\n"
      "2001\t1\t2\t1\t2.00\t1.234\t\n"
      "2001\t1\t2\t2\t2.50\t1.234\t\n";
  struct Case {
    DecimalMark mark;
    bool comma;
  } cases[] = {{DecimalMark::Point, false}, {DecimalMark::Comma, true}};
  for (const Case& c : cases) {
    table.Decimal(c.mark);
    std::ostringstream out;
    table.DumpYearTable(out, list, &td, "Results");
    std::string text = out.str();
    // Keep the first two day pairs (the table covers days 1 to 10).
    std::size_t cut = 0;
    // Six line ends cover the title, the header and four rows: days 1 and 2, two hours each.
    for (int i = 0; i < 6; ++i) cut = text.find('\n', cut) + 1;
    std::string expected = golden;
    // Commas replace points only from the first "2001" on, so the title and header lines stay as
    // written.
    if (c.comma)
      for (std::size_t i = expected.find("2001"); i < expected.size(); ++i)
        if (expected[i] == '.') expected[i] = ',';
    EXPECT_EQ(text.substr(0, cut), expected);
    // Two heading lines plus 10 days times 2 hours gives 22.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 20);
  }
  list.CloseLog();
}

TEST_F(HourTables, FilterWithoutHoursGivesHeaderAndEmptyCells) {
  list.OpenLog(table.Log());
  TimeDefinition none;
  // An empty hour field selects no hour. The dump holds only the header, since a null title writes
  // no title line, and the week grid keeps the parameter names but leaves every value cell blank.
  Hours(none, "");
  std::ostringstream out;
  table.DumpYearTable(out, list, &none, nullptr);
  EXPECT_EQ(out.str(), std::string("Year\tMonth\tDay\tHour\t") + kExt + "\t" + kHeat + "\n");
  qtest::FakeGrid grid;
  table.ShowWeekTable(grid, list, 1, &none);
  for (int c = 1; c < grid.Cols(); ++c) EXPECT_EQ(grid.Text(1, c), "") << c;
  EXPECT_EQ(grid.Text(1, 0), kExt);
}

TEST_F(HourTables, WeekAndDayTablesOnTheGrid) {
  list.OpenLog(table.Log());
  table.Decimal(DecimalMark::Point);
  qtest::FakeGrid grid;
  // Column 0 names the parameter, columns 1 to 3 hold the week's minimum, mean and maximum, and
  // columns 4 to 10 hold the day means. Day 1 runs 1 + 0.5h, so its mean is 1 + 5.75 = 6.75. The
  // week mean over days 1 to 7 is 4 + 5.75 = 9.75, and the maximum is day 7, hour 23: 7 + 11.5 =
  // 18.5.
  table.ShowWeekTable(grid, list, 1, nullptr);  // 1 January 2001 is a Monday
  EXPECT_EQ(grid.Cols(), 11);
  EXPECT_EQ(grid.Text(0, 0), "Week 1 2001");
  EXPECT_EQ(grid.Text(0, 1), "Min");
  EXPECT_EQ(grid.Text(0, 10), "7");
  EXPECT_EQ(grid.Text(1, 4), "6.75");  // mean of day 1
  EXPECT_EQ(grid.Text(1, 1), "1.00");
  EXPECT_EQ(grid.Text(1, 2), "9.75");
  EXPECT_EQ(grid.Text(1, 3), "18.50");
  EXPECT_EQ(grid.Text(2, 10), "1.234");
  // No write lands outside the grid, and the last recorded redraw flag is true.
  EXPECT_EQ(grid.outside, 0);
  EXPECT_FALSE(grid.redraw.empty());
  EXPECT_TRUE(grid.redraw.back());

  table.ShowDayTable(grid, list, 2, nullptr);
  EXPECT_EQ(grid.Text(0, 0), "Tuesday 2.1.2001");
  // Day columns start at 4 with hour 0, so column 27 is hour 23: 2 + 23 * 0.5 = 13.5.
  EXPECT_EQ(grid.Text(1, 27), "13.50");
  table.ShowMonthTable(grid, list, 1, nullptr);
  // 35 columns are 4 heading columns plus 31 days; day 11 lies past the 10 logged days.
  EXPECT_EQ(grid.Cols(), 35);
  EXPECT_EQ(grid.Text(0, 0), "January 2001");
  EXPECT_EQ(grid.Text(1, 4 + 10), "");  // day 11 has no record
  table.ShowYearTable(grid, list, nullptr);
  EXPECT_EQ(grid.Text(0, 0), "2001");
  EXPECT_EQ(grid.Text(0, 4), "1");
  // Column 4 is January, averaged over the 10 logged days: the day mean d + 5.75 over days 1 to 10
  // gives 5.5 + 5.75 = 11.25.
  EXPECT_EQ(grid.Text(1, 4), "11.25");
  EXPECT_EQ(grid.outside, 0);
}

// Infinite and NaN values in a log (a damaged file, a run gone wrong) are skipped by every
// table: the duration curve counts only the other hours, the dump leaves their cells empty.
TEST(HourTableValues, NonFiniteValuesAreSkipped) {
  qtest::TempFolder dir;
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // Day 1 hour 3 is NaN, and day 2 hours 5 and 6 are plus and minus infinity, leaving 45 of the 48
  // hours.
  ASSERT_TRUE(qtest::WriteLog(dir.Path("Bad.xml"), 2001, {{kExt, 2, 1}}, {1, 2}, [&](int, int day, int h) {
    return day == 1 && h == 3 ? nan : day == 2 && h == 5 ? inf : day == 2 && h == 6 ? -inf : day + h * 0.5;
  }));
  HourTable table;
  ASSERT_EQ(table.Prepare(dir.Path("Bad.xml"), 0), 1);
  ParameterList list;
  list.Add(kExt, 0);
  list.OpenLog(table.Log());
  table.Decimal(DecimalMark::Point);
  qtest::FakeGrid grid;
  table.ShowYearCumulated(grid, list, nullptr, true, false);
  // The 100 % column counts the 45 finite hours, and its value is the maximum, day 2 hour 23: 2 +
  // 11.5 = 13.5.
  EXPECT_EQ(grid.Text(0, 101), "100(45)");
  EXPECT_EQ(grid.Text(1, 1), "1.00");
  EXPECT_EQ(grid.Text(1, 101), "13.50");
  EXPECT_EQ(grid.outside, 0);
  table.ShowYearTable(grid, list, nullptr);
  // The finite sums are 162 - 2.5 = 159.5 for day 1 and 186 - 4.5 - 5 = 176.5 for day 2, and 336 /
  // 45 rounds to 7.47.
  EXPECT_EQ(grid.Text(1, 4), "7.47");  // mean of the 45 finite hours of January
  table.ShowDayTable(grid, list, 1, nullptr);
  // Column 4 + 3 is hour 3 of day 1, the NaN.
  EXPECT_EQ(grid.Text(1, 4 + 3), "");
  EXPECT_EQ(grid.Text(1, 1), "1.00");
  std::ostringstream out;
  table.DumpYearTable(out, list, nullptr, nullptr);
  // That NaN is hour 4 in the dump's 1-based hours, written as an empty cell.
  EXPECT_NE(out.str().find("2001\t1\t1\t4\t\n"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("nan"), std::string::npos);
  EXPECT_EQ(out.str().find("inf"), std::string::npos);
  list.CloseLog();
}

// Numbers of the tables are the exact fixed form ("%0.*lf" of the classic locale) whatever
// way they are written: ties of the decimal value, negative zero, values that round to zero,
// the largest that fit, and a sweep of stored floats, decimal ties and raw bit patterns.
// A table of a few parameters reads only their part of each day record; the tables after it
// read whole records again.
TEST(HourTableValues, PartOfTheRecordForTheTableWholeRecordsAfter) {
  qtest::TempFolder dir;
  ASSERT_TRUE(qtest::WriteLog(dir.Path("Wide.xml"), 2001, {{"A(X)", 2, 1}, {"B(X)", 2, 1}, {"C(X)", 2, 1}, {"D(X)", 2, 1}},
                              {1, 2}, [](int p, int day, int h) { return 100.0 * p + day + 0.01 * h; }));
  HourTable table;
  ASSERT_EQ(table.Prepare(dir.Path("Wide.xml"), 0), 1);
  table.Decimal(DecimalMark::Point);
  // C is added before B, and the dump writes its columns in list order rather than log order.
  ParameterList middle;
  middle.Add("C(X)", 2);
  middle.Add("B(X)", 1);
  middle.OpenLog(table.Log());
  std::ostringstream out;
  table.DumpYearTable(out, middle, nullptr, nullptr);
  const std::string text = out.str();
  EXPECT_NE(text.find("\n2001\t1\t1\t1\t201.00\t101.00\n"), std::string::npos) << text;
  // Day 2, table hour 24, is log hour 23: 200 + 2 + 0.23.
  EXPECT_NE(text.find("\n2001\t1\t2\t24\t202.23\t102.23\n"), std::string::npos) << text;
  ParameterList ends;
  ends.Add("A(X)", 0);
  ends.Add("D(X)", 3);
  ends.OpenLog(table.Log());
  qtest::FakeGrid grid;
  // After a dump that read only the middle parameters, the first and last ones of day 2 must come
  // from a whole record.
  table.ShowDayTable(grid, ends, 2, nullptr);
  EXPECT_EQ(grid.Text(1, 4 + 23), "2.23");
  EXPECT_EQ(grid.Text(2, 4 + 23), "302.23");
  // Going back to day 1 still finds both ends of its record.
  table.ShowDayTable(grid, ends, 1, nullptr);
  EXPECT_EQ(grid.Text(1, 4), "1.00");
  EXPECT_EQ(grid.Text(2, 4), "301.00");
  middle.CloseLog();
  ends.CloseLog();
}

TEST(HourTableValues, NumbersAreTheExactFixedForm) {
  // std::to_chars with a precision gives the correctly rounded fixed form and serves as the
  // reference. 400 bytes hold 1e300 written with 15 decimals.
  auto exact = [](double v, int d, bool comma) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d);
    std::string s(buf, r.ptr);
    if (comma)
      for (char& c : s)
        if (c == '.') c = ',';
    return s;
  };
  auto check = [&](double v, int d) {
    for (bool comma : {false, true}) {
      std::string got = "x";
      // got starts as "x", so the check also proves that AppendNumber appends instead of
      // overwriting.
      AppendNumber(got, d, v, comma);
      ASSERT_EQ(got, "x" + exact(v, d, comma)) << v << " with " << d << " decimals";
    }
  };
  // The list mixes exact binary ties such as 0.125 and 2.5, decimal literals binary cannot hold
  // exactly such as 1.005 and 2.675, and tiny and huge magnitudes. It also includes integers
  // around 2^52, where doubles lose their fraction. Each value is checked at 0 to 15 decimals and
  // negated, which also covers negative zero.
  const double cases[] = {0.0,    0.125, 0.375, 2.5,    0.5,   1.5,   0.001,  0.004,    0.005,   0.045, 1.005,
                          2.675,  1e15,  1e-300, 123.456, 1e14 + 0.5, 4503599627370495.0, 4503599627370497.0, 9.995,
                          1e300, 20.004999999999999};
  for (double v : cases)
    for (int d = 0; d <= 15; ++d) {
      check(v, d);
      check(-v, d);
    }
  // A fixed seed keeps the 400000 cases the same on every run.
  std::mt19937_64 random(49);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 0; i < 400000; ++i) {
    const int d = static_cast<int>(random() % 16);
    double v;
    switch (i % 4) {
      // Float-rounded values scaled by 10^-4 up to 10^7.
      case 0: v = static_cast<float>(unit(random) * std::pow(10.0, static_cast<int>(random() % 12) - 4)); break;
      case 1: v = static_cast<float>(unit(random) * 1000.0) / 1000.0; break;  // a kW value of the log
      // Integers up to a million divided by a power of ten from 1 to 10^7 land on decimal ties.
      case 2: v = std::round(unit(random) * 1e6) / std::pow(10.0, static_cast<int>(random() % 8)); break;
      default: {
        const std::uint64_t bits = random();
        std::memcpy(&v, &bits, sizeof v);
        // Raw bits can form infinity or NaN, which the reference comparison does not cover, so
        // those become zero.
        if (!std::isfinite(v)) v = 0.0;
        break;
      }
    }
    check(v, d);
  }
}

TEST_F(HourTables, DurationCurves) {
  list.OpenLog(table.Log());
  table.Decimal(DecimalMark::Point);
  qtest::FakeGrid grid;
  // Column g shows the (g - 1) % point of the sorted hours with its hour count in brackets. Ten
  // days give 240 hours, so 50 % is 120 hours and 100 % is 240.
  table.ShowYearCumulated(grid, list, nullptr, true, false);
  EXPECT_EQ(grid.Text(0, 0), "2001");
  // A constant parameter shows the same value at every point of its curve.
  for (int g = 1; g <= 101; ++g) EXPECT_EQ(grid.Text(2, g), "1.234") << g;  // constant value
  EXPECT_EQ(grid.Text(1, 1), "1.00");  // the minimum first
  EXPECT_EQ(grid.Text(0, 1), "0(0)");
  EXPECT_EQ(grid.Text(0, 101), "100(240)");
  EXPECT_EQ(grid.Text(0, 51), "50(120)");
  table.ShowWeekCumulated(grid, list, 1, nullptr, false, true);
  // With the other pair of flags, the first column of the week curve is labelled 168(100), a
  // week's 168 hours.
  EXPECT_EQ(grid.Text(0, 1), "168(100)");
  EXPECT_EQ(grid.Text(0, 0), "Week 1 2001");
  EXPECT_EQ(grid.outside, 0);

  qtest::MessageCapture capture;
  // Without a day, the call only reports that it is not implemented.
  table.ShowDayCumulated(grid, list, nullptr, false);
  EXPECT_EQ(capture.Texts(), std::vector<std::string>{"Show Day Cumulated is not implemented"});
  qtest::FakeGrid day;
  // Day 30 lies outside the 10 logged days, so nothing is drawn.
  table.ShowDayCumulated(day, list, 30, nullptr, false);  // no record: nothing drawn
  EXPECT_TRUE(day.redraw.empty());
  table.ShowDayCumulated(day, list, 3, nullptr, false);
  EXPECT_EQ(day.Text(0, 0), "3.1.2001");
  EXPECT_EQ(day.Text(2, 50), "1.234");
}

TEST(HourTableNavigation, WrapsAndWeek53) {
  qtest::TempFolder dir;
  std::vector<int> days;
  for (int d = 1; d <= 20; ++d) days.push_back(d);
  // 1 January 2010 is a Friday: the log starts in week 53 of the year before.
  ASSERT_TRUE(qtest::WriteLog(dir.Path("Nav.xml"), 2010, {{"a(b)", 1, 1}}, days, [](int, int, int) { return 0.0; }));
  HourTable t;
  ASSERT_EQ(t.Prepare(dir.Path("Nav.xml"), 0), 1);
  // Days 1 to 3 fall in week 53 of the year before, days 4 to 10 in week 1, 11 to 17 in week 2 and
  // 18 to 20 in week 3.
  ASSERT_EQ(t.FirstWeek(), 53);
  EXPECT_EQ(t.Prepare(dir.Path("Nav.xml"), 0), 1);  // already open
  // Day navigation wraps: back from the first day gives the last logged day, and forward from
  // there gives day 1 again.
  EXPECT_EQ(t.PrevDn(), 20);
  EXPECT_EQ(t.NextDn(), 1);
  EXPECT_EQ(t.NextWk(), 1);
  int last = t.NextWk();
  while (t.Week() != 53 && last < 10) last = t.NextWk();
  EXPECT_EQ(t.Week(), 53);  // from the last week back to the first
  // From week 53, going back wraps to the last week, 3, and going forward returns to 53.
  EXPECT_EQ(t.PrevWk(), 3);
  EXPECT_EQ(t.NextWk(), 53);
  // Only January is logged, so the next month is January again.
  EXPECT_EQ(t.NextMn(), 1);
  EXPECT_TRUE(t.SetDate(5, 1));
  EXPECT_EQ(t.Day(), 5);
  // SetDate refuses a day beyond the log and a date that does not exist.
  EXPECT_FALSE(t.SetDate(25, 1));
  EXPECT_FALSE(t.SetDate(30, 2));
  HourTable missing;
  EXPECT_EQ(missing.Prepare(dir.Path("None.xml"), 0), -1);
}

TEST_F(HourTables, ExtraLogsByBareNameOnly) {
  list.Add("Other@Tx(R)", 0);
  list.Add("OTHER@Tx(R)", 0);
  list.Add("Absent@Tx(R)", 0);
  list.Add("../Other@Tx(R)", 0);
  list.Add("sub/Other@Tx(R)", 0);
  list.Add("C:Other@Tx(R)", 0);
  list.Add("@Tx(R)", 0);
  list.OpenLog(table.Log());
  // Four entries stay: the fixture's two and both spellings of Other. Ids with a folder, a parent
  // step, a drive prefix or no file name are dropped, and so is Absent.
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.ExtraLogs(), 2);  // Other and the missing Absent
  // File names match without regard to case, so both spellings share one log.
  EXPECT_EQ(list.Find("Other@Tx(R)")->Log(), list.Find("OTHER@Tx(R)")->Log());
  EXPECT_EQ(list.Find("../Other@Tx(R)"), nullptr);
  // A position outside its file's table reads nothing.
  list.Add("late", 7)->Log(table.Log());
  EXPECT_EQ(list.Find(7)->Read(1), 0);
  EXPECT_EQ(list.Find(kExt)->Read(1), 1);
  list.CloseLog();
  // CloseLog also closes every extra log.
  EXPECT_EQ(list.ExtraLogs(), 0);
}

TEST(ParameterLists, AddFindRemoveSort) {
  ParameterList list;
  list.Add("a", 0)->Seq(3);
  list.Add("b", 1)->Seq(1);
  list.Add("c", 2)->Seq(2);
  list.Add("d", 3);
  list.Remove("zz");
  EXPECT_EQ(list.Count(), 4);
  // Sort orders by Seq and puts the parameter without one first, giving d, b (1), c (2), a (3).
  list.Sort();
  std::string order;
  for (Parameter* p = list.First(); p; p = p->Next()) order += p->Id();
  EXPECT_EQ(order, "dbca");
  // Remove works by position or by id; an unknown id such as "zz" leaves the list unchanged.
  list.Remove(1);
  list.Remove("d");
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Find(2)->Id(), std::string("c"));
  EXPECT_EQ(list.Find("b"), nullptr);
  EXPECT_EQ(list.Find(2)->Read(1), 0);  // no file
  // Clean empties the list completely.
  list.Clean();
  EXPECT_EQ(list.First(), nullptr);
}

}  // namespace

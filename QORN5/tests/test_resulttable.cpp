/*
 * Tests the statistics result table. A helper writes a two-zone statistics file. The fixture
 * prepares a ResultTable from that file and fills a fake combo box. Each test then calls Setup
 * with a period count and a zone index, and reads either the cells ShowGrid puts into a fake grid
 * or the text that Dump writes. The last test copies grids into a ResStore and reads them back.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "qorn5/resulttable.h"
#include "results_fixture.h"

namespace {

// Each AddString appends an entry with data 0 and returns its index, which SetItemData then uses.
// The tests expect zone entries to carry their index and the building entry to carry -1.
struct FakeCombo : ResultCombo {
  std::vector<std::pair<std::string, long>> items;
  void ResetContent() override { items.clear(); }
  int AddString(const std::string& text) override {
    items.emplace_back(text, 0);
    return static_cast<int>(items.size()) - 1;
  }
  void SetItemData(int index, long data) override { items[static_cast<std::size_t>(index)].second = data; }
};

// Two zones from 15 January to 10 February 2001 (and any extra days).
bool WriteStats(const std::string& path, const std::vector<int>& extra = {}) {
  SimOptions o;
  o.year = 2001;
  o.tstep = 2;
  o.Building("Office");
  StatFile stat;
  if (!stat.CreateFrom(path, o, {"Room(1)", "Hall"}, 0)) return false;
  StatZoneBlock blocks[2];
  blocks[0].balance[0] = 1000;  // 1 kWh a day
  blocks[0].top = 20;
  blocks[0].hours[0] = 6;
  blocks[0].unit[0] = 0.5f;
  blocks[1].top = 22;
  blocks[1].hours[0] = 12;
  blocks[1].centralCool = -2000;
  std::vector<int> days;
  // Days 15 to 41 give 17 days in January and 10 in February, the counts that appear in the month
  // headers.
  for (int d = 15; d <= 41; ++d) days.push_back(d);
  days.insert(days.end(), extra.begin(), extra.end());
  for (int d : days)
    if (!stat.SaveDay(d, 24 * 3.0, blocks)) return false;
  return stat.Close();
}

class StatTables : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteStats(dir.Path("Proj.xml")));
    // Prepare returns the zone count read from the file, and -1 when the file is missing.
    ASSERT_EQ(table.Prepare(dir.Path("Proj.xml"), &combo, 0), 2);
    table.Decimal(DecimalMark::Point);
  }
  qtest::TempFolder dir;
  FakeCombo combo;
  ResultTable table;
  qtest::FakeGrid grid;
};

TEST_F(StatTables, ZoneChooserAndMonthColumns) {
  ASSERT_EQ(combo.items.size(), 3u);
  EXPECT_EQ(combo.items[0], (std::pair<std::string, long>{"Room(1)", 0}));
  EXPECT_EQ(combo.items[2], (std::pair<std::string, long>{"(Office)", -1}));
  table.Setup(13, 0);
  table.ShowGrid(grid, "Room(1)", true);
  EXPECT_EQ(grid.Text(0, 0), "Room(1)");
  EXPECT_EQ(grid.Text(0, 1), "Sum/Mean");
  EXPECT_EQ(grid.Text(0, 2), "1 (17 days)");
  EXPECT_EQ(grid.Text(0, 3), "2 (10 days)");
  // At 1 kWh a day, 27 days sum to 27.00 and January's 17 days to 17.00.
  EXPECT_EQ(grid.Text(1, 1), "27.00");  // qHeating
  EXPECT_EQ(grid.Text(1, 2), "17.00");
  EXPECT_EQ(grid.Text(12, 1), "27.00");  // Sum
  EXPECT_EQ(grid.Text(13, 2), "3.0");    // outdoor mean
  // Six of 24 hours a day give 25.0 % in every column when ShowGrid's last argument is true.
  EXPECT_EQ(grid.Text(19, 2), "25.0 %");
  EXPECT_EQ(grid.Text(19, 1), "25.0 %");
  EXPECT_EQ(grid.Text(23, 3), "5.00");  // FanPow, 10 days of 0.5
  EXPECT_EQ(grid.outside, 0);
  table.Setup(13, 0);
  table.ShowGrid(grid, "Room(1)", false);
  // With false the row holds hour counts instead, so 10 February days at 6 hours give 60.
  EXPECT_EQ(grid.Text(19, 3), "60");
}

TEST_F(StatTables, BuildingAndYearViews) {
  table.Setup(13, -1);
  table.ShowGrid(grid, "(Office)", true);
  // In the building view the hour rows hold "-" in every column.
  for (int row = 19; row <= 22; ++row)
    for (int col = 1; col <= 3; ++col) EXPECT_EQ(grid.Text(row, col), "-");
  EXPECT_EQ(grid.Text(14, 2), "21.0");   // tOp mean over the zones
  EXPECT_EQ(grid.Text(34, 1), "-54.00");  // central cooling, sign as stored
  table.Setup(2, 0);
  table.ShowGrid(grid, "Year", false);
  EXPECT_EQ(grid.Text(0, 2), "2001 (27 days)");
  EXPECT_EQ(table.UsedRows(), 1);
}

TEST_F(StatTables, DumpText) {
  table.Setup(13, 0);
  std::ostringstream out;
  table.Dump(out, "Room(1)", "Project Proj", false);
  std::istringstream in(out.str());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Three header lines come first, followed by 34 result rows.
  ASSERT_EQ(lines.size(), 3u + 34u);
  EXPECT_EQ(lines[0], "Project Proj");
  EXPECT_EQ(lines[1], "Year 2001, tstep=2, RadModel=Petersen, Options: ");
  EXPECT_EQ(lines[2], "Room(1)\tSum/Mean\t1 (17 days)\t2 (10 days)");
  EXPECT_EQ(lines[3], "qHeating\t27.00\t17.00\t10.00");
  // 27 days at 6 hours give 162; January's 17 days give 102.
  EXPECT_EQ(lines[3 + 18], "Hours > 21\t162\t102\t60");
  EXPECT_EQ(lines[3 + 21], "Hours < 20\t0\t0\t0");
  EXPECT_EQ(lines[3 + 33], "CentCooling\t0.00\t0.00\t0.00");
  EXPECT_EQ(out.str().back(), '\n');
}

TEST(StatTableRows, EveryPeriodCountHasRoom) {
  qtest::TempFolder dir;
  ASSERT_TRUE(WriteStats(dir.Path("Dec.xml"), {360, 365}));
  ResultTable table;
  table.Decimal(DecimalMark::Point);
  ASSERT_EQ(table.Prepare(dir.Path("Dec.xml"), nullptr, 0), 2);
  // Days 360 and 365 join the period. Counts 12 and 13 give three columns ending with December's
  // two days. Counts 20 and 54 give six columns ending with "53 (1 days)". Count 0 gives one year
  // column of 29 days.
  struct Case {
    int n;
    int used;
    const char* lastHeader;
  } cases[] = {{12, 3, "12 (2 days)"}, {13, 3, "12 (2 days)"}, {20, 6, "53 (1 days)"}, {54, 6, "53 (1 days)"},
               {0, 1, "2001 (29 days)"}};
  for (const Case& c : cases) {
    table.Setup(c.n, 1);
    EXPECT_EQ(table.UsedRows(), c.used) << c.n;
    qtest::FakeGrid grid;
    table.ShowGrid(grid, "Hall", false);
    // Column 0 holds the row names and column 1 holds Sum/Mean, so the last used period sits at 1
    // + used.
    EXPECT_EQ(grid.Text(0, 1 + c.used), c.lastHeader) << c.n;
  }
  table.Setup(13, 5);  // no such zone: an empty table shows nothing
  qtest::FakeGrid grid;
  table.ShowGrid(grid, "x", false);
  EXPECT_TRUE(grid.redraw.empty());
  FakeCombo combo;
  EXPECT_EQ(table.Prepare(dir.Path("None.xml"), &combo, 0), -1);
  EXPECT_TRUE(combo.items.empty());
}

TEST(GridCopies, KeepEveryCell) {
  qtest::FakeGrid grid(5, 3);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 3; ++c) grid.Text(r, c, std::to_string(r * 10 + c));
  ResStore store;
  store.Setup(grid);
  EXPECT_EQ(store.R0(), 5);
  EXPECT_EQ(store.S0(), 3);
  EXPECT_EQ(store.Field(4, 2), "42");
  // Field returns an empty string outside the stored range. That covers row 5 of a five-row grid
  // here, and column 110 of a 120-column grid below, while column 101 is kept.
  EXPECT_EQ(store.Field(5, 0), "");
  qtest::FakeGrid wide(2, 120);
  wide.Text(1, 101, "last");
  wide.Text(1, 110, "beyond");
  store.Setup(wide);
  EXPECT_EQ(store.Field(1, 101), "last");
  EXPECT_EQ(store.Field(1, 110), "");
  store.Delete();
  EXPECT_EQ(store.R0(), 0);
}

}  // namespace

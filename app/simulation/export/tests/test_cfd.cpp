// The CFD block of a simulated hour read from an hourly log written for the test.
#include <gtest/gtest.h>

#include "cfd.h"
#include "platform/run_program.h"
#include "qorn5/logfile.h"
#include "zanmdl/calendar.h"

namespace {

TEST(CfdExport, SurfaceFlowsAndTemperaturesOfOneHourBlockByBlock) {
  const auto dir = plat::testing::TestFolder("vexo-cfd", "log");
  const std::string path = (dir / "office.g97").string();
  {
    // Three rows in the log. The wall's flow is stored with a divisor of 10.
    LogEntry rows[3];
    rows[0].Id("qCon(Wall 1)W");
    rows[0].divisor = 10;
    rows[1].Id("Tair(Room)C");
    rows[1].divisor = 1;
    rows[2].Id("SurfTmp(Wall 1)C");
    rows[2].divisor = 1;
    SimOptions options;
    options.year = 2002;
    LogFile log;
    ASSERT_TRUE(log.CreateFrom(path, options, rows, 3, 2002));
    for (int h = 0; h < 24; ++h) {
      const double values[3] = {125.0 + h, 20.0, 18.5 + h};
      log.Save(values, h);
    }
    // Files the 24 hours under the day that CfdBlock asks for below.
    ASSERT_TRUE(log.Save(Calendar(2002).nDay(3, 15)));
    ASSERT_TRUE(log.Close());
  }
  LogFile log;
  ASSERT_TRUE(log.Open(path, 2002));
  const Calendar calendar(2002);
  std::string block;
  ASSERT_TRUE(vexo::CfdBlock(log, calendar, 15, 3, 0, block));
  // Only the surface rows appear, so the air temperature is left out. 125 / 10 gives 12.5, and
  // hour index 0 is printed as hour 1.
  EXPECT_EQ(block, "Date 15.3 hour 1\nqCon(Wall 1)W\t12.5\nSurfTmp(Wall 1)C\t18.5\n");
  EXPECT_FALSE(vexo::CfdBlock(log, calendar, 16, 3, 0, block)) << "a day not simulated";

  const auto file = dir / "office.cfd";
  // With false the file is written anew, replacing "old".
  ASSERT_TRUE(vexo::WriteCfdFile(file, "old\n", false));
  ASSERT_TRUE(vexo::CfdBlock(log, calendar, 15, 3, 0, block));
  ASSERT_TRUE(vexo::WriteCfdFile(file, block, false));
  std::string second;
  ASSERT_TRUE(vexo::CfdBlock(log, calendar, 15, 3, 23, second));
  EXPECT_EQ(second.substr(0, 18), "Date 15.3 hour 24\n");
  // With true the block is appended.
  ASSERT_TRUE(vexo::WriteCfdFile(file, second, true));
  EXPECT_EQ(plat::testing::ReadText(file), block + second) << "started anew, then appended";
  EXPECT_FALSE(vexo::WriteCfdFile(dir / "missing" / "x.cfd", block, true));
}

}  // namespace

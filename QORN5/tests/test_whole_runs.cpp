// Whole runs of the small two-zone project (set-up, pre-run and time loop), each checking a
// physical quantity that only shows after days or months of simulated time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine_bench.h"
#include "qorn5/logfile.h"
#include "qorn5/qorn5.h"
#include "run_fixture.h"

namespace {

using Options = std::function<void(qorn5&)>;

STEPmodel* Model(qtest::RunProject& p) { return p.model.get(); }
ThermalZone* West(qtest::RunProject& p) { return p.rooms.project.zones[0]; }
ThermalZone* East(qtest::RunProject& p) { return p.rooms.project.zones[1]; }

// Hourly values of one log column over a range of days.
struct Series {
  std::vector<double> v;
  double Sum() const {
    double s = 0;
    for (double x : v) s += x;
    return s;
  }
  double Mean() const { return v.empty() ? 0.0 : Sum() / static_cast<double>(v.size()); }
  double Max() const { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }
  // Mean of the hours [from, to) counted from the first hour read.
  double Mean(std::size_t from, std::size_t to) const {
    double s = 0;
    std::size_t n = 0;
    for (std::size_t i = from; i < to && i < v.size(); ++i, ++n) s += v[i];
    return n ? s / static_cast<double>(n) : 0.0;
  }
};

class WholeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    Qorn5ResetSession();
    Qorn5SetProfile("Kelvara", "EngineWholeRunTest");
  }
  void TearDown() override { Qorn5SetProfile("Kelvara", "ZanView"); }

  std::unique_ptr<qtest::RunProject> Project(const std::vector<zanfix::WeatherDay>& days = zanfix::PatternYear(false),
                                             bool window = true) {
    return qtest::MakeRunProject(config.Path() / "project", days, window);
  }

  // Simulates the days first .. last of 2001; false when the run did not succeed.
  bool Simulate(qtest::RunProject& p, int first, int last, const Options& options = {}) {
    qorn5 facade;
    facade.model = p.model.get();
    facade.firstYear = 2001;
    facade.firstDay = first;
    facade.lastDay = last;
    if (options) options(facade);
    capture.Clear();
    const bool ok = facade.Simulation();
    return ok;
  }

  // The column "<name>(<object>)..." of the hourly log of the run, over days from .. to.
  Series Column(qtest::RunProject& p, const std::string& name, const std::string& object, int from, int to) {
    Series s;
    LogFile log;
    if (!log.Open(p.modelPath, 0)) {
      ADD_FAILURE() << "no log";
      return s;
    }
    const std::string prefix = name + "(" + object + ")";
    int col = -1;
    for (int i = 0; i < log.Zones() && col < 0; ++i)
      if (std::strncmp(log.Entry(i).Id(), prefix.c_str(), prefix.size()) == 0) col = i;
    if (col < 0) {
      ADD_FAILURE() << "no column " << prefix;
      return s;
    }
    for (int day = from; day <= to; ++day) {
      if (!log.Read(day)) {
        ADD_FAILURE() << "no day " << day;
        break;
      }
      for (int h = 0; h < 24; ++h) s.v.push_back(log.Parm(col, h));
    }
    return s;
  }

  qtest::EngineState state;
  qtest::ScopedConfigDir config;
  qtest::MessageCapture capture;
};

// ---- mixing between the zones ---------------------------------------------------------------

TEST_F(WholeRun, MixedFlowStaysAtTheMixingsFlow) {
  auto p = Project();
  auto* mixing = new Mixing(Model(*p));
  mixing->AirFlow(0.02);
  mixing->AirSource().SetSTEPobj(East(*p));
  auto* control = new MixingCtrl(Model(*p));
  control->MinOutdoorTemp(-50);
  qtest::AddZoneSystem(Model(*p), West(*p), MixSys, mixing, control);
  ASSERT_TRUE(Simulate(*p, 1, 40)) << ::testing::PrintToString(capture.Texts());
  const Series in = Column(*p, "MixIn", "West", 1, 40);
  ASSERT_EQ(in.v.size(), 40u * 24u);
  // Day 1 and day 40 move the mixing's 0.02 m3/s, no more (the air's heat capacity follows the
  // weather's pressure, so single hours may stray a little).
  EXPECT_NEAR(in.Mean(0, 24), 0.02, 2e-4);
  EXPECT_NEAR(in.Mean(in.v.size() - 24, in.v.size()), 0.02, 2e-4);
  EXPECT_LT(in.Max(), 0.022);
}

}  // namespace

// The opaque constructions of the standard database, as the database holds them: each runs
// with the time steps a runner takes without a question, and its heat flows at those steps are
// the flows at the engine's shortest step (one second).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "construction_fixture.h"
#include "engine_bench.h"
#include "platform/db.h"
#include "qorn5/options.h"

namespace {

using qtest::LayerSpec;
using qtest::WallFixture;

constexpr double kPi = 3.14159265358979323846;

// Elements whose every layer has thermal data, with their layers from the room side out.
std::map<std::string, std::vector<LayerSpec>> StandardConstructions() {
  std::map<std::string, std::vector<LayerSpec>> out;
  plat::db::Database db;
  std::string error;
  if (!db.Open(QORN5_STANDARD_DATABASE, &error, true)) {
    ADD_FAILURE() << error;
    return out;
  }
  plat::db::Statement rows(
      db,
      "SELECT l.\"part_of\", l.\"thickness\", c.\"lambda\", m.\"density\", c.\"cp\", l.\"resistance\" "
      "FROM \"layer\" l JOIN \"material\" m ON m.\"sfb\" = l.\"made_of\" "
      "JOIN \"construction_material\" c ON c.\"made_of\" = l.\"made_of\" "
      "WHERE l.\"part_of\" NOT IN (SELECT \"part_of\" FROM \"layer\" WHERE \"made_of\" NOT IN "
      "(SELECT \"made_of\" FROM \"construction_material\")) ORDER BY l.\"part_of\", l.\"order\"",
      &error);
  EXPECT_TRUE(rows.Valid()) << error;
  while (rows.Valid() && rows.Step() == plat::db::Statement::Result::Row)
    out[rows.GetText(0)].push_back(
        {rows.GetDouble(1), rows.GetDouble(2), rows.GetDouble(3), rows.GetDouble(4), rows.GetDouble(5)});
  return out;
}

// Steps an hour a runner takes for a largest stable step b (s): two per whole half-hour share,
// then the next even number that makes whole seconds.
int RunnerSteps(double b) {
  int steps = 2 * static_cast<int>(std::ceil(1800.0 / std::min(b, 1800.0)));
  while (3600 % steps != 0) steps += 2;
  return steps;
}

// Hourly means of the heat flow from the room into the construction (W/m2) over the fifth day:
// the room at 20 degC, outdoor air swinging 0 +- 8 degC and the sun on the outer surface.
std::vector<double> RoomSideFlows(const std::vector<LayerSpec>& layers, int stepsPerHour) {
  WallFixture w(layers, true);
  EXPECT_TRUE(w.Setup(3600.0 / stepsPerHour, 20.0));
  EXPECT_DOUBLE_EQ(w.dt, 3600.0 / stepsPerHour);
  std::vector<double> hours(24, 0.0);
  w.SetAir(0, 20.0);
  for (int i = 0; i < 5 * 24 * stepsPerHour; ++i) {
    // Hourly weather, as a weather file gives it: the values of the middle of the hour.
    const double day = 2 * kPi * (i / stepsPerHour + 0.5) / 24.0;
    w.SetAir(1, -8.0 * std::cos(day));
    w.face.qImp[1] = std::max(0.0, 250.0 * -std::cos(day));
    w.face.TmpDist(w.dt);
    if (i >= 4 * 24 * stepsPerHour) hours[(i / stepsPerHour) % 24] += w.face.qSurf[0] / stepsPerHour;
  }
  return hours;
}

class StandardConstructionsTest : public ::testing::Test {
 protected:
  qtest::EngineState state;
};

TEST_F(StandardConstructionsTest, EachRunsAtTheRunnersStepsAsAtTheShortestStep) {
  const auto constructions = StandardConstructions();
  ASSERT_EQ(constructions.size(), 19u);
  // Steps of the five whose foil or air layer asked for thousands: set by their next lightest
  // layer now (1.25 rho c dx^2 / lambda, the half hour in whole shares):
  // 21.10.02 13 mm gypsum plaster 1.25 x 1200 x 1000 x 0.013^2 / 0.43 = 589.5 s: 2 x 4 = 8;
  // 21.20.01 12.5 mm plasterboard 1.25 x 700 x 1000 x 0.0125^2 / 0.21 = 651.0 s: 2 x 3 = 6;
  // 27.10.01 12 mm clay tiles 1.25 x 2000 x 800 x 0.012^2 / 1.0 = 288 s: 2 x 7 = 14, run as 16;
  // 27.20.01 10 mm gypsum plaster 1.25 x 1200 x 1000 x 0.01^2 / 0.43 = 348.8 s: 2 x 6 = 12;
  // 27.30.01 8 mm bitumen 1.25 x 1100 x 1000 x 0.008^2 / 0.23 = 382.6 s: 2 x 5 = 10.
  const std::map<std::string, int> handSteps = {
      {"21.10.02", 8}, {"21.20.01", 6}, {"27.10.01", 16}, {"27.20.01", 12}, {"27.30.01", 10}};
  for (const auto& [id, layers] : constructions) {
    SCOPED_TRACE(id);
    WallFixture limit(layers, true);
    ASSERT_TRUE(limit.Setup(1800.0));
    const int steps = RunnerSteps(limit.dt);
    // A runner takes up to 255 steps an hour without asking.
    EXPECT_LT(steps, 256);
    if (const auto hand = handSteps.find(id); hand != handSteps.end()) {
      EXPECT_EQ(steps, hand->second);
    }
    const std::vector<double> run = RoomSideFlows(layers, steps);
    const std::vector<double> finest = RoomSideFlows(layers, 3600);
    double peak = 0;
    for (double q : finest) peak = std::max(peak, std::fabs(q));
    ASSERT_GT(peak, 1.0);
    // The day's heat as at the shortest step; each hour as close as the engine's own step rule
    // holds a heavy construction at two steps an hour (about 2 % of the largest hourly flow).
    double day = 0, finestDay = 0;
    for (int h = 0; h < 24; ++h) {
      EXPECT_NEAR(run[h], finest[h], 0.025 * peak) << "hour " << h + 1;
      day += run[h];
      finestDay += finest[h];
    }
    EXPECT_NEAR(day, finestDay, 0.01 * finestDay);
  }
}

}  // namespace

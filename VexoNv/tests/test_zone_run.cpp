// Whole runs of a one-zone building aired through two windows of the network, in the engine
// of this process: the zone's outputs against the orifice equation worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine_bench.h"
#include "platform/com.h"
#include "platform/testing.h"
#include "qorn5/logfile.h"
#include "qorn5/qorn5.h"
#include "run_fixture.h"
#include "zanmdl/entities.h"

namespace {
namespace fs = std::filesystem;

constexpr double kOutdoor = 0;     // degC, every hour
constexpr double kCd = 0.6;        // discharge coefficient of both windows
constexpr double kArea = 0.6;      // m2 of each window, 1 x 0.6 m
constexpr double kDistance = 1.5;  // m between the windows' centres

// Still, dark weather at kOutdoor all year.
std::vector<zanfix::WeatherDay> StillYear() {
  std::vector<zanfix::WeatherDay> days = zanfix::PatternYear(false);
  for (zanfix::WeatherDay& d : days)
    for (zanfix::WeatherHour& h : d.hours) {
      h.temperature = static_cast<int16_t>(std::lround(kOutdoor * 10));
      h.humidity = 200;
      h.rad1 = h.rad2 = 0;
      h.sky = 8;
      h.speed = 0;
      h.knots = 0;
      h.direction = 180;
      h.pressure = 1013;
    }
  return days;
}

// The stack flow through two equal openings in series (m3/s): Cd A sqrt(g h dT / T) with the
// density of the air on either side.
double OrificeFlow(double Ti, double To, double fraction) {
  const double TiK = Ti + 273.15, ToK = To + 273.15;
  return kCd * kArea * fraction * std::sqrt(9.81 * kDistance * (TiK - ToK) / TiK * 2 * ToK / (ToK + TiK));
}

class AiredZone : public ::testing::Test {
 protected:
  void SetUp() override {
    Qorn5ResetSession();
    ASSERT_EQ(plat::RegisterServerModule(fs::weakly_canonical(VEXONV_MODULE).string()), plat::S_OK);
  }

  // The L-shaped room of the run fixture with a low and a high window in its south wall
  // (centres 0.6 and 2.1 m up), aired through the network above 15 degC and held at 20 degC
  // by an ideal heater of 1 000 kW; or, with `gains` (kW), warmed by them alone and aired
  // above 22 degC.
  std::unique_ptr<qtest::RunProject> Box(const char* name, double gains = 0) {
    auto p = qtest::MakeRunProject(settings_.path() / name, StillYear(), false, true);
    STEPmodel* m = p->model.get();
    fixtures::TopologyBuilder tb(m);
    for (const auto& [id, z0] : {std::pair{"Low window", 0.3}, std::pair{"High window", 1.8}}) {
      Face* face = tb.Polygon({{1, 0, z0}, {2, 0, z0}, {2, 0, z0 + 0.6}, {1, 0, z0 + 0.6}});
      for (int i = 0; i < 2; ++i) tb.AddSide(face, nullptr);
      auto* w = new Windoor(m);
      w->Id(id);
      w->represented_by = face;
      w->AFrac(1);
      w->CdCoeff(kCd);
      w->OfType(p->rooms.project.rooms[0].wall_elements[0]->OfType());  // the fixture's one element
      p->rooms.project.rooms[0].wall_elements[0]->includes_segments->Append(w);
    }
    ThermalZone* zone = p->rooms.project.zones[0];
    p->heating->Active(0);
    if (gains > 0) {
      auto* equipment = new Equipment(m);
      equipment->HeatLoad(gains);
      equipment->PartToAir(1);
      qtest::AddZoneSystem(m, zone, EquipSys, equipment, qtest::AllDay(m));
    } else {
      auto* heater = new Heating(m);
      heater->MaxPower(1000);
      heater->PartToAir(1);
      auto* control = new HeatingCtrl(m);
      control->SetPoint(20);
      control->DesignTemp(-12);
      control->TeMin(30);
      control->Factor(1);
      qtest::AddZoneSystem(m, zone, HeatSys, heater, control);
    }
    auto* venting = new Venting(m);
    venting->Natvent(1);
    auto* airing = new VentingCtrl(m);
    airing->SetPoint(gains > 0 ? 22 : 15);
    airing->Factor(1);
    qtest::AddZoneSystem(m, zone, VentingSys, venting, airing);
    p->rooms.project.building->Initialize();
    return p;
  }

  bool Simulate(qtest::RunProject& p, int first, int last, int steps = 2) {
    qorn5 facade;
    facade.timeSteps = steps;
    facade.model = p.model.get();
    facade.firstYear = 2001;
    facade.firstDay = first;
    facade.lastDay = last;
    facade.mzm = 1;
    capture.Clear();
    return facade.Simulation();
  }
  // The run's last messages, for a failure.
  std::string Said() const {
    const std::vector<std::string> all = capture.Texts();
    std::string text;
    for (std::size_t i = all.size() > 8 ? all.size() - 8 : 0; i < all.size(); ++i) text += all[i] + "\n";
    return text;
  }

  // Hourly values of "<name>(<object>)" over days from .. to.
  std::vector<double> Column(qtest::RunProject& p, const std::string& name, const std::string& object, int from,
                             int to) {
    std::vector<double> v;
    LogFile log;
    if (!log.Open(p.modelPath, 0)) {
      ADD_FAILURE() << "no log";
      return v;
    }
    const std::string prefix = name + "(" + object + ")";
    int col = -1;
    for (int i = 0; i < log.Zones() && col < 0; ++i)
      if (std::strncmp(log.Entry(i).Id(), prefix.c_str(), prefix.size()) == 0) col = i;
    if (col < 0) {
      ADD_FAILURE() << "no column " << prefix;
      return v;
    }
    for (int day = from; day <= to && log.Read(day); ++day)
      for (int h = 0; h < 24; ++h) v.push_back(log.Parm(col, h));
    return v;
  }
  double Mean(qtest::RunProject& p, const std::string& name, const std::string& object, int from, int to) {
    const std::vector<double> v = Column(p, name, object, from, to);
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? 0.0 : s / static_cast<double>(v.size());
  }

  plat::testing::ScopedSettingsFolder settings_{"vexonv-zone"};
  qtest::EngineState state;
  qtest::MessageCapture capture;
};

// Windows fully open: the zone books the network's flow, its venting heat is what that air
// takes up, the heater holds 20 degC and the air's speed in each window is the orifice's.
TEST_F(AiredZone, OpenWindowsCarryTheOrificeFlowAndTheHeaterHoldsTheZone) {
  auto p = Box("open");
  ASSERT_TRUE(Simulate(*p, 20, 29)) << Said();
  const double Ti = Mean(*p, "Ti", "West", 25, 29);
  EXPECT_NEAR(Mean(*p, "Top", "West", 25, 29), 20.0, 0.3);
  const double q = OrificeFlow(Ti, kOutdoor, 1);
  const double in = Mean(*p, "VentIn", "West", 25, 29);
  EXPECT_NEAR(in, q, 0.05 * q);
  // The same mass leaves through the high window, warm: a larger volume by Ti / To (kelvin).
  const double expand = (Ti + 273.15) / (kOutdoor + 273.15);
  EXPECT_NEAR(Mean(*p, "VentOut", "West", 25, 29), -in * expand, 0.02 * q);
  // Outdoor air at 0 degC (1.292 kg/m3) warmed to the zone's air.
  EXPECT_NEAR(Mean(*p, "qVenting", "West", 25, 29), 1.292 * 1005 * q * (kOutdoor - Ti), 0.05 * 1.292 * 1005 * q * Ti);
  EXPECT_GT(Mean(*p, "AirChange", "West", 25, 29), in * 3600 / 81);  // the room holds less than 81 m3 of air
  const double speed = q / kArea;
  EXPECT_NEAR(Mean(*p, "VentSpeed", "Low window", 25, 29), speed, 0.05 * speed);
  EXPECT_NEAR(Mean(*p, "VentSpeed", "High window", 25, 29), speed * expand, 0.05 * speed);
  // The heat balance of the zone closes hour by hour (W).
  for (double b : Column(*p, "qHeatBal", "West", 25, 29)) EXPECT_LT(std::fabs(b), 0.01 * 1005 * q * Ti);
}

// 16 kW of gains and windows that open above 22 degC: the plug-in throttles them to hold the
// zone there, and the speed in each window stays the orifice's, flow and open area being of
// one moment.
TEST_F(AiredZone, ThrottledWindowsKeepTheOrificeSpeed) {
  auto p = Box("throttled", 16);
  ASSERT_TRUE(Simulate(*p, 20, 29)) << Said();
  const double Ti = Mean(*p, "Ti", "West", 25, 29);
  const double top = Mean(*p, "Top", "West", 25, 29);
  EXPECT_GT(top, 22.0);  // the windows open only above 22 degC
  EXPECT_LT(top, 24.0);
  const std::vector<double> open = Column(*p, "VentOfrac", "Low window", 25, 29);
  const std::vector<double> speed = Column(*p, "VentSpeed", "Low window", 25, 29);
  ASSERT_EQ(open.size(), speed.size());
  int throttled = 0;
  const double expected = OrificeFlow(Ti, kOutdoor, 1) / kArea;
  for (std::size_t h = 0; h < open.size(); ++h) {
    if (open[h] < 0.05 || open[h] > 0.95) continue;
    ++throttled;
    EXPECT_NEAR(speed[h], expected, 0.05 * expected) << h << " open " << open[h];
  }
  EXPECT_GT(throttled, 0);
  const double in = Mean(*p, "VentIn", "West", 25, 29);
  EXPECT_GT(in, 0.1 * OrificeFlow(Ti, kOutdoor, 1));
  EXPECT_LT(in, 0.8 * OrificeFlow(Ti, kOutdoor, 1));
  for (double b : Column(*p, "qHeatBal", "West", 25, 29)) EXPECT_LT(std::fabs(b), 0.01 * 1005 * in * Ti);
}

// The same throttled box at 6 and at 20 steps an hour: the air follows the openings within a
// step, so the openings settle on the opening that holds the zone, whatever the step; the
// hour's opening, inflow and speed in the low window (the air's way in) are means of one hour:
// inflow = opening x area x speed.
TEST_F(AiredZone, ThrottledWindowsHoldTheZoneAtAnyStepCount) {
  double top[2], in[2];
  for (int run = 0; run < 2; ++run) {
    const int steps = run == 0 ? 6 : 20;
    SCOPED_TRACE(steps);
    Qorn5ResetSession();
    auto p = Box(run == 0 ? "six" : "twenty", 16);
    ASSERT_TRUE(Simulate(*p, 20, 29, steps)) << Said();
    const std::vector<double> tops = Column(*p, "Top", "West", 25, 29);
    const std::vector<double> inflow = Column(*p, "VentIn", "West", 25, 29);
    const std::vector<double> open = Column(*p, "VentOfrac", "Low window", 25, 29);
    const std::vector<double> speed = Column(*p, "VentSpeed", "Low window", 25, 29);
    ASSERT_EQ(tops.size(), 120u);
    ASSERT_EQ(inflow.size(), open.size());
    ASSERT_EQ(inflow.size(), speed.size());
    top[run] = Mean(*p, "Top", "West", 25, 29);
    in[run] = Mean(*p, "VentIn", "West", 25, 29);
    for (double t : tops) {
      EXPECT_GT(t, 22.0);  // the windows let no air in below 22 degC
      EXPECT_LT(t, 22.3);  // and hold the zone there
    }
    for (std::size_t h = 0; h < inflow.size(); ++h)
      EXPECT_NEAR(inflow[h], open[h] * kArea * speed[h], 0.01 * inflow[h] + 1e-4) << h;
  }
  EXPECT_NEAR(top[0], top[1], 0.05);
  EXPECT_NEAR(in[0], in[1], 0.03 * in[1]);
  // 16 kW of gains and the walls' loss taken out by outdoor air at 0 degC warmed to Ti.
  EXPECT_GT(in[1], 0.1 * OrificeFlow(top[1], kOutdoor, 1));
}

}  // namespace

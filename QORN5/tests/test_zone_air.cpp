// The zone is driven against small stand-ins for its constructions: each side's surface node
// is set by the test from a steady wall (inner surface between the zone air and the outdoor
// air through the wall's resistance), so the steady state is known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine_bench.h"
#include "qorn5/simzone.h"
#include "zanmdl/entities.h"

namespace {

struct BoxZone {
  static constexpr double kRsi = 0.13, kRrest = 2.0;  // m2K/W inside surface, wall to outdoors
  ThermalZone tz;
  std::unique_ptr<SimZone> zone;
  Kappa outdoor{TX(-5.0, 0.002)};
  std::vector<std::unique_ptr<SimFace>> faces;
  std::vector<std::unique_ptr<SimFaceSide>> sides;
  std::vector<TX> surface;

  explicit BoxZone(double kappa = 1.0) {
    tz.kappa = kappa;
    zone = std::make_unique<SimZone>(&tz, nullptr);
    zone->volume = 4 * 5 * 3;
    zone->outdoor = &outdoor;
    const double areas[6] = {20, 20, 12, 12, 15, 15};
    surface.resize(6, TX(20.0, 0.0));
    for (int i = 0; i < 6; ++i) {
      auto f = std::make_unique<SimFace>();
      f->area = areas[i];
      f->rsf[0] = kRsi;
      f->relHeight[0] = i == 0 ? 0.0 : (i == 1 ? 1.0 : 0.5);
      f->ts[0] = &surface[i];
      f->air[0] = &zone->air;
      f->air[1] = &outdoor;
      auto s = std::make_unique<SimFaceSide>();
      s->construction = f.get();
      s->sideIndex = 0;
      s->area = areas[i];
      zone->sides.Append(s.get());
      faces.push_back(std::move(f));
      sides.push_back(std::move(s));
    }
  }
  double UA() const {
    double ua = 0;
    for (const auto& f : faces) ua += f->area / (kRsi + kRrest);
    return ua;
  }
  // Steady wall: the surface between the air and the outdoors.
  void SettleSurfaces() {
    const double Ta = zone->air.air.T(), To = outdoor.air.T();
    for (auto& s : surface) s.T(Ta + (To - Ta) * kRsi / (kRsi + kRrest));
  }
};

class ZoneAir : public ::testing::Test {
 protected:
  qtest::EngineState state;
};

TEST_F(ZoneAir, BoxSettlesAtAnalyticSteadyStateAndSumsCloseTheBalance) {
  BoxZone box;
  ASSERT_TRUE(box.zone->PlaceOpenings(4, 900, TX(20.0, 0.0)));
  SimZone& z = *box.zone;
  const double gain = 1500, Ginf = 20;
  int steps = 0;
  for (; steps < 200; ++steps) {
    box.SettleSurfaces();
    z.Ginf = Ginf;
    z.convGains = gain;
    z.SolveAir(4, false, true);
  }
  const double expected = box.outdoor.air.T() + gain / (box.UA() + Ginf);
  EXPECT_NEAR(z.air.air.T(), expected, 0.01);
  // kappa 1: one temperature everywhere in the air.
  EXPECT_EQ(z.air.Ti(), z.air.air.T());
  EXPECT_EQ(z.air.At(0), z.air.air.T());
  // Each committed step the gain leaves through infiltration and the surfaces.
  EXPECT_NEAR(gain * steps + z.sums->qInfilt + z.sums->qTransmis, 0.0, 1e-6 * gain * steps);
  EXPECT_EQ(z.period.steps, steps);
  // The zone starts dry: its humidity moves towards the outdoor air's.
  EXPECT_GT(z.air.air.Pv(), 0.0);
  EXPECT_LT(z.air.air.Pv(), box.outdoor.air.Pv() + 1e-9);
}

TEST_F(ZoneAir, TrialLeavesSumsAndSaveRestoreIsExact) {
  BoxZone box(0.6);
  ASSERT_TRUE(box.zone->PlaceOpenings(4, 900, TX(20.0, 0.005)));
  SimZone& z = *box.zone;
  z.Ginf = 30;
  z.convGains = 800;
  z.SolveAir(4, false, true);
  const ZoneSums before = *z.sums;
  const ZonePeriodSums periodBefore = z.period;
  const double excessBefore = z.excess;
  z.SaveSystemState();
  const Kappa saved = z.air;
  z.convGains = 5000;
  z.SolveAir(4, false, false);
  EXPECT_NE(z.air.air.T(), saved.air.T());
  EXPECT_EQ(std::memcmp(&before, z.sums, sizeof before), 0);
  EXPECT_EQ(z.period.steps, periodBefore.steps);
  EXPECT_EQ(z.period.Ttop, periodBefore.Ttop);
  EXPECT_EQ(z.excess, excessBefore);
  z.RestoreSystemState();
  EXPECT_EQ(std::memcmp(&z.air, &saved, sizeof saved), 0);
}

TEST_F(ZoneAir, StratifiedProfileAndEmptyZone) {
  BoxZone box(0.5);
  ASSERT_TRUE(box.zone->PlaceOpenings(4, 900, TX(20.0, 0.0)));
  SimZone& z = *box.zone;
  z.air.air.T(26);
  z.air.Tin = 18;
  EXPECT_DOUBLE_EQ(z.air.At(0), 18 + 0.5 * 8);
  EXPECT_DOUBLE_EQ(z.air.At(1), 26);
  // The air temperature under the ceiling that gives an operative temperature, and back.
  z.air.Tmrt = 19;
  const double Ttop = z.TaForTop(21);
  z.air.air.T(Ttop);
  z.UpdateOperative();
  EXPECT_NEAR(z.air.Top, 21, 1e-12);

  // No faces, flows or gains: H / 1e-5.
  ThermalZone tz;
  SimZone empty(&tz, nullptr);
  empty.volume = 10;
  Kappa out(TX(0.0, 0.0));
  empty.outdoor = &out;
  empty.SolveAir(2, false, false);
  EXPECT_EQ(empty.air.air.T(), 0.0);
}

// After a committed step each construction keeps the convective flux density of its sides,
// (Ts - Tl)/Rs with Tl the air at the side's height: the zone's side, the outdoor side of an
// outer wall, both sides of a wall standing in the zone.
TEST_F(ZoneAir, ConstructionsKeepTheirSurfaceFluxes) {
  BoxZone box;
  TX outerSurface(-3.0, 0.0);
  SimFace& outer = *box.faces[2];
  outer.ts[1] = &outerSurface;
  outer.rsf[1] = 0.04;
  box.faces[3]->doubleSided = true;
  ASSERT_TRUE(box.zone->PlaceOpenings(4, 900, TX(20.0, 0.0)));
  SimZone& z = *box.zone;
  const double surfaces[6] = {17, 23, 19, 21, 18, 22};
  for (int i = 0; i < 6; ++i) box.surface[static_cast<std::size_t>(i)].T(surfaces[i]);
  z.Ginf = 20;
  z.convGains = 3000;
  z.SolveAir(4, false, true);
  const double Tair = z.air.air.T();
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(box.faces[static_cast<std::size_t>(i)]->convFlux[0], (surfaces[i] - Tair) / 0.13, 1e-9) << i;
  EXPECT_NEAR(outer.convFlux[1], (-3.0 - -5.0) / 0.04, 1e-9);
  EXPECT_EQ(box.faces[3]->convFlux[1], box.faces[3]->convFlux[0]);
}

TEST_F(ZoneAir, SetupErrors) {
  qtest::MessageCapture capture;
  ThermalZone tz;
  tz.Id("Hall");
  SimZone none(&tz, nullptr);
  EXPECT_FALSE(none.PlaceOpenings(2, 1800, TX()));
  BoxZone box;
  box.tz.solar_to_air_fact = 0.95;  // nothing would be left for the surfaces
  EXPECT_FALSE(box.zone->PlaceOpenings(2, 1800, TX()));
  const auto texts = capture.Texts();
  ASSERT_EQ(texts.size(), 2u);
  // Each names the zone it is about.
  EXPECT_TRUE(texts[0].starts_with("Thermal zone 'Hall' has no rooms: drag its rooms onto it in the model tree"))
      << texts[0];
  EXPECT_TRUE(texts[1].starts_with("Sum Area < 0.0001: '")) << texts[1];
}

// Stand-in processes: they count their calls and add a fixed heat.
struct ProcessZone : SimZone {
  using SimZone::SimZone;
  int heated = 0, cooled = 0;
  void Heat(SimSystem*, bool) { ++heated; }
  void Cool(SimSystem*, bool) { ++cooled; }
};

// The mode is decided at the half hour's first step; within the half hour a zone that passes
// the other set point turns at once, and between the set points it keeps its mode.
TEST_F(ZoneAir, ModeTurnsWhenTheOtherSetPointIsPassed) {
  ThermalZone tz;
  ProcessZone z(&tz, nullptr);
  z.heatList[0] = {21.0, nullptr, static_cast<ZoneProcess>(&ProcessZone::Heat)};
  z.heatCount = 1;
  z.coolList[0] = {26.0, nullptr, static_cast<ZoneProcess>(&ProcessZone::Cool)};
  z.coolList[1] = {24.0, nullptr, static_cast<ZoneProcess>(&ProcessZone::Cool)};
  z.coolCount = 2;
  EXPECT_TRUE(z.NeedsIteration());
  z.flags = SimZone::kDecide | 0x100;
  z.air.Top = 20;
  z.RunControlProcesses(true);
  EXPECT_EQ(z.flags, SimZone::kHeat | 0x100);
  EXPECT_EQ(z.coolList[0].setPoint, 24.0);  // sorted ascending
  struct Step {
    double top;
    int mode, heated, cooled;
  };
  const Step steps[] = {
      {22.0, SimZone::kHeat, 2, 0},  // between the set points: still heating
      {24.5, SimZone::kCool, 2, 2},  // past the lowest cooling set point: cooling at once
      {23.0, SimZone::kCool, 2, 4},  // back between: still cooling
      {20.5, SimZone::kHeat, 3, 4},  // below the heating set point: heating
  };
  for (const Step& s : steps) {
    z.air.Top = s.top;
    z.RunControlProcesses(true);
    EXPECT_EQ(z.flags, s.mode | 0x100) << s.top;
    EXPECT_EQ(z.heated, s.heated) << s.top;
    EXPECT_EQ(z.cooled, s.cooled) << s.top;
  }
  // A floating zone turns as well.
  z.flags = SimZone::kDecide;
  z.air.Top = 23;
  z.RunControlProcesses(true);
  EXPECT_EQ(z.flags, SimZone::kFloat);
  z.air.Top = 25;
  z.RunControlProcesses(true);
  EXPECT_EQ(z.flags, SimZone::kCool);
  EXPECT_EQ(z.cooled, 6);
  // Without heating: cooling only above the lowest cooling set point.
  z.heatCount = 0;
  z.flags = SimZone::kDecide;
  z.air.Top = 24.5;
  z.RunControlProcesses(true);
  EXPECT_EQ(z.flags, SimZone::kCool);
  EXPECT_EQ(z.cooled, 8);
  z.flags = SimZone::kDecide;
  z.air.Top = 23;
  z.RunControlProcesses(true);
  EXPECT_EQ(z.flags, SimZone::kFloat);
  EXPECT_EQ(z.cooled, 8);
  // Both lists run while the hour's set-up asks for it, whatever the temperature.
  z.heatCount = 1;
  z.flags = SimZone::kDecide | SimZone::kBoth;
  z.air.Top = 30;
  z.RunControlProcesses(true);
  EXPECT_EQ(z.flags, SimZone::kFloat | SimZone::kBoth);
  z.air.Top = 10;
  z.RunControlProcesses(true);
  EXPECT_EQ(z.flags, SimZone::kFloat | SimZone::kBoth);
  EXPECT_EQ(z.heated, 5);
  EXPECT_EQ(z.cooled, 12);
}

}  // namespace

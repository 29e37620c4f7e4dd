// Wind-pressure coefficients, the zone's own opening models and the coupled solve with the
// air-flow network plug-in.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine_bench.h"
#include "qorn5/cpfactor.h"
#include "qorn5/options.h"
#include "qorn5/plugins.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "zanmdl/entities.h"
#include "zone_systems_fixture.h"

namespace {

constexpr double kPi = 3.141592654;

TEST(NatVentCp, LookupFollowsTheWindFrame) {
  CpFactor f;
  for (int i = 0; i < 8; ++i) f.c[i] = 0.1 * (i + 1);
  EXPECT_EQ(f.Cp(361), 0.0);
  EXPECT_DOUBLE_EQ(f.Cp(0), f.c[4]);
  EXPECT_DOUBLE_EQ(f.Cp(360), f.c[4]);
  EXPECT_NEAR(f.Cp(22.5), (f.c[4] + f.c[5]) / 2, 1e-12);
  EXPECT_NEAR(f.Cp(180), f.c[0], 1e-12);
  EXPECT_NEAR(f.Cp(337.5), (f.c[3] + f.c[4]) / 2, 1e-12);
  // Directions below 0 are brought into the circle instead of reading outside the table.
  EXPECT_NEAR(f.Cp(-45), f.Cp(315), 1e-12);
  EXPECT_NEAR(f.Cp(-720 + 90), f.Cp(90), 1e-12);
  EXPECT_EQ(f.Cp(std::nan("")), 0.0);
  CpFactor g;
  g = f;
  EXPECT_EQ(g.c[7], f.c[7]);
  EXPECT_EQ(CpFactor().Cp(100), 0.0);
}

TEST(NatVentCp, StandardTables) {
  const double flatRow4[8] = {-0.4, -0.5, -0.6, -0.7, -0.8, -0.7, -0.6, -0.5};
  const double flatRow5[8] = {-0.8, -0.7, -0.6, -0.5, -0.4, -0.5, -0.6, -0.7};
  const double wallRow0[8] = {-0.2, -0.4, -0.5, 0.35, 0.7, 0.35, -0.5, -0.4};
  const double wallRow1[8] = {-0.5, -0.4, -0.2, -0.4, -0.5, 0.35, 0.7, 0.35};
  // exposure "other", square plan: row 1 is row 0 turned by two places
  const double otherRow1[8] = {-0.3, -0.35, -0.2, -0.35, -0.3, 0.1, 0.4, 0.1};
  // long plan, exposure 2: row 9 is row 8 turned by four places
  const double longRow8[8] = {-0.42, -0.6, -0.23, -0.15, 0.06, -0.15, -0.23, -0.6};
  const double longRow9[8] = {0.06, -0.15, -0.23, -0.6, -0.42, -0.6, -0.23, -0.15};
  struct Case {
    CpBuilding b;
    double azimuth, tilt;
    int exposure;
    const double* row;
  } cases[] = {
      {{0, 0}, 180, 0, 1, flatRow5},
      {{0, 0}, 0, 0, 1, flatRow4},
      {{90, 0}, 90, 0, 1, flatRow5},       // rotation counts
      {{0, 0}, 0, kPi / 2, 1, wallRow0},
      {{0, 0}, 360, kPi / 2, 1, wallRow0},  // a full turn stays a wall row
      {{0, 0}, 90, kPi / 2, 1, wallRow1},
      {{0, 0}, 90, -kPi / 2, 1, wallRow1},
      {{0, 0}, 90, kPi / 2, 3, otherRow1},
      {{0, 1}, 0, 0.9, 2, longRow8},       // steep roof (52 degrees)
      {{0, 1}, 180, 0.9, 2, longRow9},
  };
  for (const Case& c : cases) {
    CpFactor f;
    ASSERT_TRUE(StandardCpFactor(c.b, f, c.azimuth, c.tilt, c.exposure));
    for (int j = 0; j < 8; ++j)
      EXPECT_NEAR(f.c[j], c.row[j], 1e-12) << c.azimuth << " " << c.tilt << " " << j;
  }
  // Half way between two walls.
  CpFactor mid;
  ASSERT_TRUE(StandardCpFactor({0, 0}, mid, 45, kPi / 2, 1));
  for (int j = 0; j < 8; ++j) EXPECT_NEAR(mid.c[j], (wallRow0[j] + wallRow1[j]) / 2, 1e-12);
  CpFactor bad;
  EXPECT_FALSE(StandardCpFactor({0, 2}, bad, 0, 0, 1));
}

// A zone with openings placed at given heights in walls of given wind coefficients.
struct OpeningZone {
  ZanTotalModel model;  // owns the zone's model entities
  qtest::TestZone t;
  SimFace wall;
  std::vector<std::unique_ptr<SimWindoor>> openings;
  Kappa outdoor;

  OpeningZone() {
    SimZone& z = *t.zone;
    z.zmin = 0;
    z.zmax = 3;
    z.outdoor = &outdoor;
    z.weather = &t.weather;
    z.windRefHeight = 10;
    for (int i = 0; i < 8; ++i) wall.cp.c[i] = 0.5 - 0.1 * i;
  }
  SimWindoor* Add(double height, double area, double Ho = 1.0) {
    openings.push_back(std::make_unique<SimWindoor>(nullptr));
    SimWindoor* w = openings.back().get();
    w->nv.contourHeight = height;
    w->nv.A = area;
    w->nv.Ho = Ho;
    w->nv.Lo = 0.3;
    w->Cd = 0.6;
    w->host = &wall;
    t.zone->nvOpenings.push_back(w);
    return w;
  }
};

TEST(NatVentZone, NeutralPlane) {
  {
    OpeningZone oz;
    oz.Add(1.2, 0.5);
    oz.Add(1.2, 1.0);
    ASSERT_TRUE(oz.t.zone->PlaceNatVentOpenings());
    EXPECT_NEAR(oz.t.zone->neutralPlane, 1.2, 1e-3);
    EXPECT_EQ(oz.openings[0]->nv.ventFrac, &oz.t.zone->ventFrac);
  }
  {
    OpeningZone oz;
    oz.Add(0.5, 1.0);
    oz.Add(2.5, 1.0);
    ASSERT_TRUE(oz.t.zone->PlaceNatVentOpenings());
    EXPECT_NEAR(oz.t.zone->neutralPlane, 1.5, 1e-3);
  }
  {
    OpeningZone oz;
    ASSERT_TRUE(oz.t.zone->PlaceNatVentOpenings());
    EXPECT_DOUBLE_EQ(oz.t.zone->neutralPlane, 1.5);
  }
}

TEST(NatVentZone, NoDriveNoFlowForEveryType) {
  for (int type : {1, 2, 3, 4, 5, 6, 7}) {
    OpeningZone oz;
    oz.Add(0.5, 0.8);
    oz.Add(2.2, 0.4);
    SimZone& z = *oz.t.zone;
    z.natVentType = type;
    z.PlaceNatVentOpenings();
    oz.t.weather.Set(20, 0.008, 0.0);
    oz.outdoor.air.T(20);
    z.air.air.T(20);
    EXPECT_NEAR(z.OpeningConductance(0.0), 0.0, 1e-9) << type;
    // A temperature difference (types with stack) or wind drives a flow.
    oz.t.weather.Set(20, 0.008, 4.0);
    EXPECT_GT(z.OpeningConductance(5.0), 1.0) << type;
    for (auto& o : oz.openings) EXPECT_TRUE(std::isfinite(o->nv.flow)) << type;
  }
}

TEST(NatVentZone, TwoLevelPlacement) {
  // Openings far enough apart for their areas: valid.
  OpeningZone far;
  far.Add(0.3, 1.0, 0.5);
  far.Add(2.8, 1.0, 0.5);
  far.t.zone->PlaceNatVentOpenings();
  EXPECT_TRUE(far.t.zone->TwoLevelCheck());
  // A big opening close above a small one: the height difference is too small.
  OpeningZone near;
  near.Add(1.0, 3.0, 1.5);
  near.Add(1.5, 0.5, 0.5);
  near.t.zone->PlaceNatVentOpenings();
  EXPECT_FALSE(near.t.zone->TwoLevelCheck());
  // One opening: no pair to check.
  OpeningZone one;
  one.Add(1.0, 1.0);
  one.t.zone->PlaceNatVentOpenings();
  EXPECT_TRUE(one.t.zone->TwoLevelCheck());
}

TEST(NatVentZone, OwnVentingCoolsTowardsTheSetPoint) {
  OpeningZone oz;
  oz.Add(0.5, 0.5);
  oz.Add(2.5, 0.5);
  SimZone& z = *oz.t.zone;
  z.natVentType = ThermalZone::SingleSidedDifLevel;
  z.PlaceNatVentOpenings();
  auto* vent = new Venting;
  auto* ctl = new VentingCtrl;
  ctl->set_point = 24;
  ctl->factor = 1;
  SimSystem* s = oz.t.Add(VentingSys, vent, ctl);
  oz.t.weather.Set(15, 0.006, 0);
  oz.outdoor.air.T(15);
  oz.t.StartSolve(15, 28, 100, 3000);  // warm: gains hold the zone far above the set point
  const double before = z.air.air.T();
  ASSERT_GT(z.air.Top, 24);
  z.NatVentProcess(s, false);
  EXPECT_LT(z.air.air.T(), before);
  EXPECT_GT(z.ventFrac, 0);
  EXPECT_LE(z.ventFrac, 1);
  EXPECT_GT(z.Gvent, 0);
  for (auto& o : oz.openings) EXPECT_DOUBLE_EQ(o->nv.state, z.ventFrac);
  // Strong wind above the limit closes the windows and does nothing more.
  vent->max_wind = 2;
  oz.t.weather.Set(15, 0.006, 5);
  oz.t.StartSolve(15, 28, 100, 3000);
  z.NatVentProcess(s, false);
  EXPECT_EQ(z.Gvent, 0);
}

// ---- coupled solve ---------------------------------------------------------------------------

// Network whose every calculation moves the outdoor air by a shrinking step, so the zone air
// changes between the trial solves.
struct FakeNetwork : INvent {
  Kappa* outdoor = nullptr;
  double step = 4.0, shrink = 1.0;
  int calculations = 0, updates = 0, failAt = -1;
  plat::HRESULT QueryInterface(plat::REFIID, void**) override { return plat::E_NOINTERFACE; }
  plat::ULONG AddRef() override { return 1; }
  plat::ULONG Release() override { return 1; }
  int32_t CheckBuild() override { return 1; }
  int32_t SetDefaults(Qorn5Default*) override { return 0; }
  int32_t Reserved(int32_t, int32_t) override { return 0; }
  int32_t Setup(SimBuilding*, void*) override { return 0; }
  int32_t UpdateInflowRegions() override { return ++updates; }
  int32_t Calculate() override {
    if (calculations++ == failAt) return 1;
    outdoor->air.T(outdoor->air.T() + step);
    step = -step * shrink;
    return 0;
  }
  int32_t Solve() override { return 0; }
  int32_t StoreZoneInflow() override { return 0; }
};

class NatVentCoupled : public ::testing::Test {
 protected:
  qtest::EngineState state;
  ZanTotalModel model;
  qtest::TestZone t;
  Kappa outdoor;
  SimBuilding b;
  FakeNetwork net;

  void SetUp() override {
    outdoor = Kappa(TX(10, 0.005));
    t.zone->outdoor = &outdoor;
    t.zone->Ginf = 200;
    b.zoneVec.push_back(t.zone.get());
    b.preRun = false;
    net.outdoor = &outdoor;
    NatVentPlugIn() = &net;
    Options().natVentPlugIn = true;
    ClockStartHour(2001, 1, 10, 8, 2);
    ClockNextStep();  // first sub-step
  }
  void TearDown() override { NatVentPlugIn() = nullptr; }
};

TEST_F(NatVentCoupled, NonConvergedHourIsCounted) {
  b.ResetNatVentCounters();
  b.SolveNatVent(2, false, false);
  // One calculation in the regulation (nothing to regulate), then eight in the coupling:
  // the zone never settles, so nine solves and a non-converged hour.
  EXPECT_EQ(net.calculations, 1 + 8);
  EXPECT_EQ(b.nvHours, 1);
  EXPECT_EQ(b.nvNotConverged, 1);
  EXPECT_EQ(b.nvIterations, 9);
  EXPECT_GE(b.nvLastChange, Options().tempDif);
  EXPECT_EQ(net.updates, 0);
}

TEST_F(NatVentCoupled, ConvergedHourAndCommit) {
  net.shrink = 0.02;  // the second move is small enough
  b.ResetNatVentCounters();
  b.SolveNatVent(2, true, true);
  EXPECT_EQ(b.nvHours, 1);
  EXPECT_EQ(b.nvNotConverged, 0);
  EXPECT_GE(b.nvIterations, 1);
  EXPECT_LT(b.nvIterations, 9);
  EXPECT_EQ(net.calculations, 1 + b.nvIterations - 1);
  EXPECT_EQ(net.updates, 1);
}

TEST_F(NatVentCoupled, FailedCalculationSkipsTheCoupling) {
  net.failAt = 0;
  b.ResetNatVentCounters();
  b.SolveNatVent(2, false, true);
  EXPECT_EQ(net.calculations, 1);
  EXPECT_EQ(b.nvHours, 0);
  EXPECT_EQ(b.nvIterations, 0);
  // The stabilising pre-run iterates without counting.
  net.failAt = -1;
  b.preRun = true;
  b.SolveNatVent(2, false, false);
  EXPECT_EQ(b.nvHours, 0);
  EXPECT_EQ(b.nvNotConverged, 0);
}

TEST_F(NatVentCoupled, HourlyPreparationChoosesTheSolve) {
  b.PrepareNatVent();
  EXPECT_EQ(b.airSolve, &SimBuilding::SolveNatVent);
  EXPECT_EQ(net.calculations, 1);
  net.failAt = 1;
  b.PrepareNatVent();
  EXPECT_EQ(b.airSolve, &SimBuilding::SolveZones);
  Options().moisture = true;
  net.failAt = 2;
  b.PrepareNatVent();
  EXPECT_EQ(b.airSolve, &SimBuilding::SolveZonesMoist);
}

}  // namespace

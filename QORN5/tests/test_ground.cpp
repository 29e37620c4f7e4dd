/*
 * Exercises the boundary nodes that feed air state into the simulation. It covers ground and
 * prescribed-room air that follow cosine cycles, where a prescribed room takes its air from, and
 * the lookups that give a zone's air or the temperature of the construction node facing it. It
 * also covers the people count drawn from a zone's systems and the release of heating plug-ins.
 * The Boundary fixture keeps an engine state alive for each test and clears the solar model when
 * the test ends. Objects are built directly with null owners, and each zone's lists are emptied
 * before the stack objects they point to go away.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "construction_fixture.h"
#include "engine_bench.h"
#include "qorn5/boundary.h"
#include "qorn5/plugins.h"
#include "qorn5/simsystem.h"
#include "qorn5/simzone.h"
#include "zanmdl/entities.h"

namespace {

// Used to build omega as 2 * pi over the cycle length in days.
constexpr double kPi = 3.14159265358979323846;

class Boundary : public ::testing::Test {
 protected:
  qtest::EngineState state;
  // A test hands the solar model a pointer owned by a local unique_ptr, so clearing it here keeps
  // a later test from finding a model that no longer exists.
  ~Boundary() override { SetSolarModel(nullptr); }
};

// The expected values follow T = Tm + Ta * cos(omega * (day - d0)) with a 364-day period. Day 200
// is d0, so T is 8 + 6 = 14. Days 382 and 18 are 182 days off either way, half a period, giving 8
// - 6 = 2. Day 291 is 91 days off, a quarter period, giving the mean 8. Humidity follows the same
// rule with xm and xa.
TEST_F(Boundary, GroundFollowsTheAnnualCosine) {
  SimGround g(nullptr);
  EXPECT_EQ(g.Air(), &g.air);
  // Before any DayUpdate the ground air starts at 20 degrees.
  EXPECT_EQ(g.air.air.T(), 20.0);
  g.Tm = 8;
  g.Ta = 6;
  g.xm = 0.006;
  g.xa = 0.002;
  g.d0 = 200;
  g.omega = 2 * kPi / 364;
  const struct {
    int day;
    double T, x;
  } cases[] = {{200, 14, 0.008}, {382, 2, 0.004}, {18, 2, 0.004}, {291, 8, 0.006}};
  for (const auto& c : cases) {
    g.DayUpdate(c.day);
    EXPECT_NEAR(g.air.air.T(), c.T, 1e-9) << c.day;
    EXPECT_NEAR(g.air.air.X(), c.x, 1e-9) << c.day;
  }
}

TEST_F(Boundary, PrescribedRoomDayAndHour) {
  SimVirtualZone v(nullptr);
  EXPECT_TRUE(v.prescribed);
  EXPECT_FALSE(v.outdoor);
  v.Tm = 15;
  v.Ta = 5;
  v.xm = 0.007;
  v.xa = 0.001;
  v.d0 = 100;
  v.omega = 2 * kPi / 365;
  v.Td = 3;
  v.xd = 0.0005;
  v.h0 = 14;
  // With d0 = 100 the day's mean sits at its maximum: 15 + 5 = 20 and 0.007 + 0.001 = 0.008.
  v.DayUpdate(100);
  EXPECT_NEAR(v.dayMean.T(), 20, 1e-9);
  EXPECT_NEAR(v.dayMean.X(), 0.008, 1e-12);
  // The daily swing adds to the day mean at h0: 20 + 3 = 23 and 0.008 + 0.0005 = 0.0085. Twelve
  // hours away, at hour 2, it subtracts, giving 17 and 0.0075.
  v.HourUpdate(14);
  EXPECT_NEAR(v.air.air.T(), 23, 1e-9);
  EXPECT_NEAR(v.air.air.X(), 0.0085, 1e-12);
  v.HourUpdate(2);
  EXPECT_NEAR(v.air.air.T(), 17, 1e-9);
  EXPECT_NEAR(v.air.air.X(), 0.0075, 1e-12);
  // An amplitude above the mean gives dry air, not a negative vapour pressure.
  v.xd = 0.02;
  v.HourUpdate(2);
  EXPECT_EQ(v.air.air.Pv(), 0.0);
}

TEST_F(Boundary, PrescribedRoomAirNode) {
  std::unique_ptr<SunradModel> solar(CreateSolarModel(0, nullptr, nullptr));
  // Registering the model is required for the outdoor room, whose Air() is the solar model's
  // outdoor node.
  SetSolarModel(solar.get());
  // Air() picks one of three sources: the room's own node, the outdoor node when outdoor is set,
  // or the node of the zone named by link.
  SimVirtualZone own(nullptr), outdoor(nullptr), linked(nullptr);
  SimGround zoneLike(nullptr);
  outdoor.outdoor = true;
  linked.link = &zoneLike;
  EXPECT_EQ(own.Air(), &own.air);
  EXPECT_EQ(outdoor.Air(), solar->Outdoor());
  EXPECT_EQ(linked.Air(), &zoneLike.air);
  // Both sides of a face between the room and its zone see the same air.
  qtest::WallFixture w({{0.1, 1, 1000, 1000}});
  w.face.side[1] = &linked;
  // Setup resolves each face side to an air node, so the linked room contributes its zone's node
  // rather than its own.
  ASSERT_TRUE(w.Setup(1e6));
  EXPECT_EQ(w.face.air[1], &zoneLike.air);
}

TEST_F(Boundary, ZoneAirStateAndConstructionTemperature) {
  std::unique_ptr<SunradModel> solar(CreateSolarModel(0, nullptr, nullptr));
  // Two layers; the node count asserted below is 8, and the side-1 index counts back from it.
  qtest::WallFixture w({{0.1, 1, 1000, 1000}, {0.2, 1, 1000, 1000}});
  ThermalZone tz;
  SimZone zone(&tz, nullptr);
  tz.sim = &zone;
  SimZone other(nullptr, nullptr);
  w.face.side[0] = &zone;
  ASSERT_TRUE(w.Setup(1e6));
  ASSERT_EQ(w.face.Netp(), 2 + 2 + 4);
  // The zone needs a side that points back at the construction so ConstructionTempNearZone can
  // tell which face of it touches the zone. The test deletes this side itself and empties the list
  // before the zone is destroyed.
  auto* side = new SimFaceSide();
  side->construction = &w.face;
  zone.sides.Add(side);

  // A null zone means outdoors, and a thermal zone resolves through its sim pointer. A
  // construction passed where a zone is expected has no air state.
  EXPECT_EQ(ZoneAirState(nullptr, solar.get()), &solar->Outdoor()->air);
  EXPECT_EQ(ZoneAirState(&tz, solar.get()), &zone.air.air);
  EXPECT_EQ(ZoneAirState(w.construction, solar.get()), nullptr);

  // Without a zone the other zone's Top is returned, and two constructions give null. A zone with
  // no construction gives the zone's own Top.
  EXPECT_EQ(ConstructionTempNearZone(nullptr, w.construction, &other), &other.air.Top);
  EXPECT_EQ(ConstructionTempNearZone(w.construction, w.construction, &other), nullptr);
  EXPECT_EQ(ConstructionTempNearZone(&tz, nullptr, &other), &zone.air.Top);
  // Side 0: the first layer has 2 sub-layers, node (2 + 1) / 2 = 1.
  EXPECT_EQ(ConstructionTempNearZone(&tz, w.construction, nullptr), w.face.TNode(1)->pT());
  // Side 1: the last layer has 4 sub-layers, node N - (4 + 1) / 2.
  side->sideIndex = 1;
  EXPECT_EQ(ConstructionTempNearZone(&tz, w.construction, nullptr), w.face.TNode(8 - 2)->pT());
  // Once the side no longer names the construction, no node matches and the lookup gives null.
  side->construction = nullptr;
  EXPECT_EQ(ConstructionTempNearZone(&tz, w.construction, nullptr), nullptr);
  delete side;
  zone.sides.RemoveAll();
}

TEST_F(Boundary, PeoplePresentTakesTheFirstPeopleSystem) {
  ZanTotalModel model;
  ThermalZone tz;
  SimZone zone(&tz, nullptr);
  auto* profile = new DayProfile();
  // Every hour of the profile is 50, so four people give 4 * 50 / 100 = 2 present at hour 9.
  for (int& v : profile->values) v = 50;
  profile->stale = false;
  auto* people = new PeopleLoad();
  people->number_of_people = 4;
  // All three systems share one profile and one load. The equipment system has the same load yet
  // is not counted as people.
  SimSystem first(nullptr, PeopSys), later(nullptr, PeopSys), equipment(nullptr, EquipSys);
  for (SimSystem* s : {&first, &later, &equipment}) {
    s->control = profile;
    s->component = people;
    s->active = true;
  }
  zone.systems.Add(&later);
  zone.systems.Add(&first);
  zone.systems.Add(&equipment);
  // With both people systems active the result is 2, not 4, so one people system alone is counted.
  EXPECT_NEAR(zone.PeoplePresent(9), 2.0, 1e-12);
  first.active = false;
  // Deactivating first drops the count to zero even though later, added before it, is still active
  // with the same data.
  EXPECT_EQ(zone.PeoplePresent(9), 0.0);
  zone.systems.RemoveAll();
}

// Stands in for a heating controller plug-in, counting Finish and Release calls so the test can
// check that each happens once.
struct FakeCtrl : IHtCtrl {
  int finished = 0, released = 0;
  plat::HRESULT QueryInterface(plat::REFIID, void**) override { return 0; }
  plat::ULONG AddRef() override { return 1; }
  plat::ULONG Release() override { return ++released; }
  plat::HRESULT GetName(plat::BSTR*) override { return 0; }
  void ShowSettings() override {}
  double Init(HtCtrlContext*) override { return 0.1; }
  double HeatOutput(HtCtrlContext*) override { return 0; }
  void Finish() override { ++finished; }
};

// Stands in for the floor-heating plug-in with the same counters; CheckBuild accepts every build.
struct FakeFloor : IFloorht {
  int finished = 0, released = 0;
  plat::HRESULT QueryInterface(plat::REFIID, void**) override { return 0; }
  plat::ULONG AddRef() override { return 1; }
  plat::ULONG Release() override { return ++released; }
  int32_t CheckBuild(void*) override { return 1; }
  int32_t Init(FloorHt*, SimFace*, double, double, double, int*, uint8_t) override { return 0; }
  int32_t Step(FloorHtCtrl*, SimFace*, double, int) override { return 0; }
  int32_t Finish() override { return ++finished; }
};

TEST_F(Boundary, PlugInsAreFinishedReleasedAndFreedOnce) {
  FakeCtrl ctrl, leftOver;
  FakeFloor floor;
  // FloorHeatPlugIn() yields a reference to a shared slot, so the fake is installed there and the
  // slot is checked to be null afterwards.
  FloorHeatPlugIn() = &floor;
  {
    ThermalZone tz;
    SimZone zone(&tz, nullptr);
    SimSystem s(nullptr, FloorhtSys);
    s.htCtrl = &ctrl;
    s.context = new HtCtrlContext();
    s.context->state = static_cast<double*>(std::malloc(kHtCtrlStateSize * sizeof(double)));
    zone.systems.Add(&s);
    // Release takes the controller together with its context and state; both pointers are null
    // afterwards.
    zone.ReleaseZonePlugIns();
    EXPECT_EQ(s.htCtrl, nullptr);
    EXPECT_EQ(s.context, nullptr);
    zone.ReleaseZonePlugIns();  // nothing left to release
    zone.systems.RemoveAll();
  }
  // After the zone and system leave scope, each plug-in has been finished and released exactly
  // once, and the floor-heating slot is empty.
  EXPECT_EQ(ctrl.finished, 1);
  EXPECT_EQ(ctrl.released, 1);
  EXPECT_EQ(floor.finished, 1);
  EXPECT_EQ(floor.released, 1);
  EXPECT_EQ(FloorHeatPlugIn(), nullptr);
  {
    SimSystem s(nullptr, FloorhtSys);  // the destructor releases what is still held
    s.htCtrl = &leftOver;
    s.context = new HtCtrlContext();
  }
  EXPECT_EQ(leftOver.finished, 1);
  EXPECT_EQ(leftOver.released, 1);
}

}  // namespace

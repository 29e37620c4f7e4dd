// Floor-heating control (built-in law and thermostat controller) and the hourly heat pump.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <string>
#include <tuple>
#include <vector>

#include "qorn5/boundary.h"
#include "engine_bench.h"
#include "qorn5/options.h"
#include "qorn5/plugins.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simzone.h"
#include "zanmdl/entities.h"
#include "zone_systems_fixture.h"

namespace {

// A controller that records a copy of the last context passed to HeatOutput, counts the calls and
// returns the fixed value in answer. AddRef and Release always return 1 and free nothing, so a
// test can keep it on its own stack.
struct RecordingCtrl : IHtCtrl {
  HtCtrlContext seen;
  double answer = 0;
  int calls = 0;
  plat::HRESULT QueryInterface(plat::REFIID, void**) override { return plat::E_NOINTERFACE; }
  plat::ULONG AddRef() override { return 1; }
  plat::ULONG Release() override { return 1; }
  plat::HRESULT GetName(plat::BSTR*) override { return 0; }
  void ShowSettings() override {}
  double Init(HtCtrlContext*) override { return 0; }
  double HeatOutput(HtCtrlContext* c) override {
    seen = *c;
    ++calls;
    return answer;
  }
  void Finish() override {}
};

// A screed on insulation between two fixed air nodes.
struct Floor {
  std::unique_ptr<ZanTotalModel> model = std::make_unique<ZanTotalModel>();
  // The two air nodes on either side of the face; side 0 and side 1 of the face point at them.
  SimGround a{nullptr}, b{nullptr};
  Kappa outdoor;
  SimFace face;
  std::vector<double> work;

  // Builds a two-layer construction: a 0.06 m screed (lambda 1.2, density 2000) over 0.10 m of
  // insulation (lambda 0.04, density 30), 0.16 m in all. It then sizes the face's time step and
  // sets it up with a 600 s step, starting at 20 degrees. It returns false as soon as either step
  // fails.
  bool Setup() {
    auto* e = new ConstructionElement;
    // The aggregate is created only if the element has none, so the layers are appended to
    // whatever list is already there.
    if (!e->composed_of) e->composed_of = new STEPaggr;
    for (auto [d, lambda, rho] : {std::tuple{0.06, 1.2, 2000.0}, std::tuple{0.1, 0.04, 30.0}}) {
      auto* m = new ConstructionMaterial;
      m->lambda = lambda;
      m->density = rho;
      m->cp = 1000;
      auto* layer = new Layer;
      layer->thickness = d;
      layer->made_of = m;
      e->composed_of->Append(layer);
    }
    auto* c = new Construction;
    c->of_type = e;
    c->thickness = 0.16;
    c->Trace(false);
    face.construction = c;
    face.side[0] = &a;
    face.side[1] = &b;
    face.area = 10;
    double dt = 1e9;
    int n = 0, l = 0;
    std::string name;
    if (!face.TimeStep(dt, n, l, name)) return false;
    if (!face.Setup(nullptr, nullptr, nullptr, 600, TX(20, 0.0), nullptr, &outdoor)) return false;
    // Scratch space of 4 × (nodeCount + 2) doubles, cut into four slices of nodeCount + 1 each,
    // starting at 0, k, 2k and 3k. For example, nodeCount 5 gives 28 doubles, with slices starting
    // at 0, 6, 12 and 18.
    work.assign(static_cast<size_t>(4 * (face.nodeCount + 2)), 0.0);
    const size_t k = static_cast<size_t>(face.nodeCount) + 1;
    face.SetTmpHelpers(work.data(), work.data() + k, work.data() + 2 * k, work.data() + 3 * k);
    return true;
  }
};

// A test zone with one floor-heating system whose control delivers to side 0 of the screed face.
// The heater gives at most 2 kW, and 30 % of it goes to the air.
class FloorHeat : public ::testing::Test {
 protected:
  qtest::EngineState state;
  ZanTotalModel model;
  qtest::TestZone t;
  Floor wall;
  SimFaceSide side;
  Heating* heat = nullptr;
  FloorHeatCtrl* ctl = nullptr;
  SimSystem* sys = nullptr;

  void SetUp() override {
    ASSERT_TRUE(wall.Setup());
    side.construction = &wall.face;
    side.sideIndex = 0;
    side.area = 10;
    heat = new Heating;
    // In kW: the tests below read this as 2000 W of curve power and as 1000 × 0.1 × 2 = 200 of
    // fixed heating.
    heat->max_power = 2;  // kW
    heat->part_to_air = 0.3;
    heat->unit = 0;
    ctl = new FloorHeatCtrl;
    ctl->factor = 1;
    ctl->set_point = 21;
    ctl->design_temp = -10;
    ctl->te_min = 15;
    ctl->min_power = 0;
    ctl->max_surf_temp = 29;
    ctl->dest_side = &side;
    sys = t.Add(HeatSys, heat, ctl);
  }
  // Clears the control's pointer to side, a member of this fixture, before the fixture's members
  // are destroyed.
  ~FloorHeat() override { ctl->dest_side = nullptr; }
};

// The hourly set-up puts one process with set point 21 into the heating list. A control with
// negative max_power and a design temperature of 30 goes into the cooling list instead.
TEST_F(FloorHeat, HourlySetUpRegistersTheProcess) {
  heat->fixed_part = 0.1;
  t.weather.Set(-10);
  t.zone->weather = &t.weather;
  t.zone->SetupFloorHeatHour(sys);
  ASSERT_EQ(t.zone->heatCount, 1);
  EXPECT_EQ(t.zone->heatList[0].op, &SimZone::FloorHeatProcess);
  EXPECT_DOUBLE_EQ(t.zone->heatList[0].setPoint, 21);
  EXPECT_NEAR(t.zone->fixedHeating.total, 1000 * 0.1 * 2, 1e-9);
  // A cooling floor goes to the cooling list.
  qtest::TestZone c;
  auto* cool = new Heating;
  cool->max_power = -1;
  auto* cc = new FloorHeatCtrl;
  cc->te_min = 15;
  cc->design_temp = 30;
  SimSystem* s = c.Add(HeatSys, cool, cc);
  c.zone->SetupFloorHeatHour(s);
  EXPECT_EQ(c.zone->coolCount, 1);
}

// With the source placed in layer 0, what the law delivers splits 30 % to the air and 70 % to the
// floor. For example, 300 W in qHeating means 700 W of source power.
TEST_F(FloorHeat, BuiltInLawHeatsAirAndFloor) {
  Options().layerThick = 0.05;
  LayerRec rec;
  ASSERT_TRUE(wall.face.FindLayer(0, 1, rec));
  ASSERT_TRUE(wall.face.PlaceSource(0, t.zone.get(), rec, 0, 0, 600, 0, 1));
  t.StartSolve(-10, 18);
  const double before = t.zone->air.air.T();
  t.zone->FloorHeatProcess(sys, true);
  EXPECT_GT(t.zone->air.air.T(), before);
  EXPECT_GT(t.zone->sums->qHeating, 0);
  const double Qa = t.zone->sums->qHeating;
  EXPECT_NEAR(wall.face.src.power[0], Qa / 0.3 * 0.7, 1e-6);
  // A floor at its highest surface temperature gets nothing, however cold the zone.
  for (int i = 0; i < wall.face.nodeCount; ++i) wall.face.tx[i].T(29.5);
  wall.face.src.power[0] = 0;
  t.StartSolve(-10, 18);
  const double Qsum = t.zone->sums->qHeating;
  t.zone->FloorHeatProcess(sys, true);
  EXPECT_EQ(t.zone->sums->qHeating, Qsum);
  EXPECT_EQ(wall.face.src.power[0], 0);
}

// With false as the second argument and no source placed, the heat goes to the radiant floor total
// and not to qHeating.
TEST_F(FloorHeat, TrialWithoutSourceGoesToRadiantFloor) {
  t.StartSolve(-10, 18);
  t.zone->FloorHeatProcess(sys, false);
  EXPECT_GT(t.zone->radFloor.total, 0);
  EXPECT_EQ(t.zone->sums->qHeating, 0);
}

// With part_to_air 0, the heat needed to reach the set point equals the full curve power of 2000
// W. nodeTemp stays 0 because no source node was placed.
TEST_F(FloorHeat, ControllerGetsTheContextAndIsObeyed) {
  RecordingCtrl ctrl;
  HtCtrlContext context;
  sys->htCtrl = &ctrl;
  sys->context = &context;
  heat->part_to_air = 0;  // needed heat = available power
  ctrl.answer = 777;
  t.StartSolve(-10, 18);
  t.zone->FloorHeatCtrlProcess(sys, true);
  ASSERT_EQ(ctrl.calls, 1);
  EXPECT_DOUBLE_EQ(ctrl.seen.curvePower, 2000);
  EXPECT_DOUBLE_EQ(ctrl.seen.heatToSetPoint, ctrl.seen.curvePower);
  EXPECT_DOUBLE_EQ(ctrl.seen.setPoint, 21);
  EXPECT_DOUBLE_EQ(ctrl.seen.outdoorTemp, -10);
  EXPECT_NEAR(ctrl.seen.surfaceTemp, 20, 1e-9);
  EXPECT_EQ(ctrl.seen.nodeTemp, 0);  // no source node
  EXPECT_STREQ(ctrl.seen.zoneName, "Zone");
  // The whole answer goes to the floor (part to air 0): nothing into the air sums.
  EXPECT_EQ(t.zone->sums->qHeating, 0);
  // ctrl and context are locals of this test, so the system's pointers to them are cleared before
  // the test returns.
  sys->htCtrl = nullptr;
  sys->context = nullptr;
}

// A floor plug-in that only counts its Step calls and records the last sub-step index.
struct FakeFloor : IFloorht {
  int steps = 0;
  int lastSub = -1;
  plat::HRESULT QueryInterface(plat::REFIID, void**) override { return plat::E_NOINTERFACE; }
  plat::ULONG AddRef() override { return 1; }
  plat::ULONG Release() override { return 1; }
  int32_t CheckBuild(void*) override { return 1; }
  int32_t Init(FloorHt*, SimFace*, double, double, double, int*, uint8_t) override { return 0; }
  int32_t Step(FloorHtCtrl*, SimFace*, double, int sub) override {
    ++steps;
    lastSub = sub;
    return 0;
  }
  int32_t Finish() override { return 0; }
};

// Without a registered plug-in, the hourly set-up links nothing. Once one is registered, the zone
// links the FloorHt and the system. Starting the hour and advancing the clock once makes Step see
// sub-step 1.
TEST_F(FloorHeat, PlugInIsSteppedAndLinked) {
  FakeFloor plugIn;
  auto* fh = new FloorHt;
  auto* fc = new FloorHtCtrl;
  fh->face = &wall.face;
  SimSystem* s = t.Add(FloorhtSys, fh, fc);
  t.zone->SetupFloorHeatHour(s);
  EXPECT_EQ(t.zone->floorHt, nullptr);  // no plug-in: nothing in the hour
  FloorHeatPlugIn() = &plugIn;
  t.zone->SetupFloorHeatHour(s);
  EXPECT_EQ(t.zone->floorHt, fh);
  EXPECT_EQ(t.zone->floorHeating, s);
  ClockStartHour(2001, 1, 1, 3, 2);
  ClockNextStep();
  t.zone->FloorHtStep(false);
  EXPECT_EQ(plugIn.steps, 1);
  EXPECT_EQ(plugIn.lastSub, 1);
  EXPECT_EQ(wall.face.src.plugInCtrl, fc);
  // The plug-in is a global and plugIn is a local, so the registration is undone here.
  FloorHeatPlugIn() = nullptr;
}

// ---- heat pump --------------------------------------------------------------------------------

class HeatPumpHour : public ::testing::Test {
 protected:
  qtest::EngineState state;
  ZanTotalModel model;
  qtest::TestZone t;
  SimBuilding b;
  HeatPump* hp = nullptr;
  HpCmp* unit = nullptr;

  // A room heat pump with nominal capacity 8 and COP 4, keeping 0.8 of its COP at half load, over
  // 0 to 35 degrees. The building's design temperatures are 20 inside and -12 outside.
  void SetUp() override {
    hp = new HeatPump;
    unit = new HpCmp;
    unit->nom_eff = 8;
    unit->nom_cop = 4;
    unit->rel_cop50 = 0.8;
    unit->temp_cold = 0;
    unit->temp_warm = 35;
    unit->has_type_warm = HpHeat;
    unit->owner = hp;
    hp->heating = unit;
    hp->has_type = HpTypeRoom;
    b.ti = 20;
    b.tu = -12;
    t.zone->building = &b;
    t.zone->heatPump = t.Add(HeatPumpSys, hp, nullptr);
    t.Keep(unit);
    t.zone->Tout = 0;
  }
  // b is a fixture member, so the zone's pointer to it is cleared first.
  void TearDown() override { t.zone->building = nullptr; }
};

// Electricity is heat divided by COP, with the COP scaled by rel_cop50 at half load. For example,
// if cap were 6000, then D = 3, hpHeat = 3e6 and hpElec = 3e6 / (4 × 0.8) = 937500. At three times
// the capacity, heat is capped at cap / 1000 × 1e6 and the full-load COP applies.
TEST_F(HeatPumpHour, PartLoadAndDesignTemperatures) {
  t.zone->CalcHeatPump(10);  // sets the inputs of the formulas once
  EXPECT_DOUBLE_EQ(hp->ti_dim, 20);
  EXPECT_DOUBLE_EQ(hp->tu_dim, -12);
  EXPECT_DOUBLE_EQ(hp->tg, 8);
  const double cap = hp->VpEffHt();
  const double cop = hp->CopHt();
  ASSERT_GT(cap, 1e-5);
  ASSERT_GT(cop, 1e-5);
  // Half load gives the relative COP at 50 %.
  t.zone->sums->qHeating = 0.5 * cap / 1000 * 1e6;
  t.zone->CalcHeatPump(10);
  const double D = 0.5 * cap / 1000;
  EXPECT_NEAR(t.zone->hpHeat, D * 1e6, 1e-6 * D * 1e6);
  EXPECT_NEAR(t.zone->hpElec, 1000 * D * 1000 / (cop * 0.8), 1e-6 * t.zone->hpElec);
  // Beyond the capacity: capped, full-load COP.
  t.zone->sums->qHeating = 3 * cap / 1000 * 1e6;
  t.zone->CalcHeatPump(10);
  EXPECT_NEAR(t.zone->hpHeat, cap / 1000 * 1e6, 1e-6 * cap * 1e3);
  EXPECT_NEAR(t.zone->hpElec, 1000 * cap / cop, 1e-6 * cap * 1e3);
}

// A heat pump that serves only hot water gives zero space heat and zero electricity. With no
// heat-pump system at all, nothing is written, so the -1 set beforehand survives.
TEST_F(HeatPumpHour, HotWaterOnlyHeatsNoSpace) {
  hp->has_type = HpTypeDhw;
  t.zone->sums->qHeating = 5e6;
  t.zone->CalcHeatPump(12);
  EXPECT_EQ(t.zone->hpHeat, 0);
  EXPECT_EQ(t.zone->hpElec, 0);
  // Without a heat-pump system in the hour nothing is computed.
  t.zone->heatPump = nullptr;
  t.zone->hpHeat = -1;
  t.zone->CalcHeatPump(12);
  EXPECT_EQ(t.zone->hpHeat, -1);
}

}  // namespace

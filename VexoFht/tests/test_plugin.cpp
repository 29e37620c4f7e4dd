// The floor-heating plug-in on engine faces and zones made by hand: its supply control, its
// set-up and step, and the module as the engine finds and creates it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "floorht.h"
#include "platform/com.h"
#include "platform/settings.h"
#include "platform/testing.h"
#include "qorn5/plugins.h"
#include "qorn5/simface.h"
#include "qorn5/simzone.h"
#include "vexofht.h"
#include "zanmdl/entities.h"

namespace fht {
namespace {
namespace fs = std::filesystem;

// A heated floor of 40 m2: 10 mm finish, 60 mm screed, 150 mm concrete, 100 mm insulation;
// side 0 faces the room, the pipes lie 45 mm below it (after 3 of the face's nodes).
struct Floor {
  // Model on which every entity below is created.
  ZanTotalModel model;
  ConstructionMaterial *finish, *screed, *concrete, *insulation;
  ::Floor* construction = nullptr;
  FloorHt* fh = nullptr;
  FloorHtCtrl* ctrl = nullptr;
  FhtData* heat = nullptr;
  FhtData* cool = nullptr;
  // Zone made from null pointers; the tests set its air and its operative temperature Top by hand.
  SimZone room{nullptr, nullptr};
  // Air on the face's far side, reached through face.air[1], at 12 degC.
  Kappa below{TX(12.0)};
  SimFace face{nullptr};

  static ConstructionMaterial* Material(STEPmodel* m, double lambda, double rho, double c) {
    auto* x = new ConstructionMaterial(m);
    x->lambda = lambda;
    x->density = rho;
    x->cp = c;
    return x;
  }

  Floor() {
    finish = Material(&model, 0.2, 1200, 1400);
    screed = Material(&model, 1.4, 2000, 1000);
    concrete = Material(&model, 1.7, 2300, 900);
    insulation = Material(&model, 0.04, 30, 1400);
    construction = new ::Floor(&model);
    // Nodes: surface 0, finish 1, screed 3 x 0.02, concrete 3 x 0.05, insulation 2 x 0.05, surface.
    face.construction = construction;
    // Each entry gives the last node of a layer, its node thickness and its material: finish node
    // 1 of 0.01 m, screed 2-4 of 0.02, concrete 5-7 of 0.05, insulation 8-9 of 0.05, 0.32 m in
    // all, the totalThickness the set-up test expects.
    face.layerTab = {{1, 0.01, 0, finish}, {4, 0.02, 0, screed}, {7, 0.05, 0, concrete}, {9, 0.05, 0, insulation}};
    face.nodeCount = 11;
    face.tx.assign(11, TX(21.0));
    // Five rows of 11 plus one value; K points at the fourth row, so K[11] is block[44], inside
    // the 56 values.
    face.block.assign(5 * 11 + 1, 0.0);
    face.K = face.block.data() + 3 * 11;
    // K[0] takes 1/0.17 on the room side and K[11] 1/0.04 on the far side.
    face.K[0] = 1 / 0.17;
    face.K[11] = 1 / 0.04;
    face.air[0] = &room.air;
    face.air[1] = &below;
    room.air = Kappa(TX(20.0, 0.006));
    fh = new FloorHt(&model);
    fh->max_area = 10;
    fh->pipe_dist = 0.15;
    fh->pipe_ext_diam = 0.02;
    fh->pipe_wall_thick = 0.002;
    fh->pipe_wall_thc = 0.35;
    // The set-up keys its floor model by this construction, and a step finds it again through
    // face.construction, the same object here.
    fh->destination = construction;
    // Heating is active at 21 degC with 0.1 kg/s; cooling starts inactive at 26 and is switched on
    // only in the dew-point case.
    heat = Data(1, 21, 0.1, HeatBasic);
    cool = Data(0, 26, 0.1, CoolBasic);
    ctrl = new FloorHtCtrl(&model);
    ctrl->heat_data = heat;
    ctrl->cool_data = cool;
  }
  // Every record gets the same curve, 45 degC water at -12 degC outdoors down to 25 degC at 20,
  // and is tied to the hand-made room.
  FhtData* Data(bool active, double setPoint, double flow, FhtMode mode) {
    auto* d = new FhtData(&model);
    d->active = active;
    d->set_point = setPoint;
    d->design_flow_rate = flow;
    d->min_out_temp = -12, d->max_out_temp = 20, d->min_water_temp = 25, d->max_water_temp = 45;
    d->SetMode(mode);
    d->SetTMode(2);
    d->SetZone(&room);
    return d;
  }
};

// On the curve, 4 degC outdoors lies halfway from -12 to 20, so the supply lies halfway from 45 to
// 25, at 35; -20 and 25 lie outside and are clamped to 45 and 25.
TEST(SupplyControl, CurveModesAndDewPoint) {
  struct Case {
    const char* what;
    void (*set)(Floor&);
    double To, flow, temp;
  } cases[] = {
      {"heating on the outdoor curve", [](Floor&) {}, 4, 0.1, 35},
      {"below the curve's outdoor range", [](Floor&) {}, -20, 0.1, 45},
      {"above it", [](Floor&) {}, 25, 0.1, 25},
      {"supply from the operative temperature",
       [](Floor& f) {
         f.heat->SetMode(HSup);
         f.heat->set_point = 23;
         f.room.air.Top = 22;
       },
       0, 0.1, 30.4},
      {"zone above the set point", [](Floor& f) { f.room.air.Top = 21.5; }, 4, 0, 0},
      {"auto switch with a warm mean outdoor temperature",
       [](Floor& f) {
         // The mean outdoor temperature of 17 passed to ControlSupply lies above that limit, so
         // flow and temperature are both 0.
         f.heat->auto_switch = true;
         f.heat->delta_temp = -5;  // heating only below a mean of 16 degC
       },
       4, 0, 0},
      {"cooling clamped above the dew point",
       [](Floor& f) {
         // Dew point about 15 plus delta 2 exceeds the 16 degC maximum, so the expected supply is
         // the dew-point bound rather than the water range.
         f.heat->active = false;
         f.cool->active = true;
         f.cool->min_water_temp = 14, f.cool->max_water_temp = 16;
         f.cool->delta_dp_temp = 2;
         f.room.air = Kappa(TX(27.0, 0.0107));  // dew point about 15 degC
         f.room.air.Top = 27;
       },
       30, 0.1, -1},
  };
  for (const Case& k : cases) {
    Floor f;
    // Top 20 is below the set point of 21, so heating runs unless a case changes it; at 21.5 it
    // stops.
    f.room.air.Top = 20;
    k.set(f);
    const Supply s = ControlSupply(f.cool, f.heat, k.To, 17.0, 0);
    EXPECT_NEAR(s.flow, k.flow, 1e-12) << k.what;
    // A negative expected temperature marks the case checked against the room air's dew point plus
    // 2.
    if (k.temp >= 0)
      EXPECT_NEAR(s.temp, k.temp, 1e-9) << k.what;
    else
      EXPECT_NEAR(s.temp, f.room.air.air.DP() + 2, 1e-9) << k.what;
  }
}

TEST(FloorSetUp, CircuitsLayersAndPipeLevel) {
  // With 25 m2 passed to InitFloor, 10 m2 per circuit gives 3 circuits; a zero or negative maximum
  // must give the same 3.
  for (double maxArea : {10.0, 0.0, -3.0}) {
    Floor f;
    f.fh->max_area = maxArea;
    int above = 4;  // finish and screed above the pipes: 10 + 60 mm
    testing::internal::CaptureStdout();
    EXPECT_EQ(InitFloor(f.fh, &f.face, 1800, 25, 21, &above), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const FhtFloorModel& m = State().floors.at(f.construction);
    EXPECT_EQ(m.circuits, 3) << maxArea;
    // Nine node thicknesses, one for each inner node 1 to 9 of the face.
    EXPECT_EQ(f.fh->OUTV_Node_Thickness().size(), 9u);
    // The pipes lie under finish and screed, 0.01 + 0.06 = 0.07 m, the four nodes counted by
    // above.
    EXPECT_NEAR(m.pipeDepth, 0.07, 1e-12);
    EXPECT_NEAR(m.totalThickness, 0.32, 1e-12);
    EXPECT_GT(m.rt, 0);
    // Nine layer nodes plus one pipe-level node make 10; the pipe node takes index 4, after the
    // finish and the three screed nodes.
    EXPECT_EQ(m.net.pipeNode, 4);
    EXPECT_EQ(m.net.nodes.size(), 10u);
  }
}

TEST(FloorStep, ReturnTemperatureCarriesTheHeat) {
  Floor f;
  int above = 4;
  InitFloor(f.fh, &f.face, 1800, 40, 21, &above);
  struct Case {
    const char* what;
    double Top;
    bool flows;
  } cases[] = {{"cold room", 19.5, true}, {"room at its set point", 21.0, false}, {"cold room again", 19.0, true}};
  // The cases run in order on the same floor, so the third shows that flow starts again after a
  // step with none.
  for (const Case& k : cases) {
    f.room.air.Top = k.Top;
    testing::internal::CaptureStdout();
    EXPECT_EQ(StepFloor(f.ctrl, &f.face, 4.0, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << k.what;
    const double m = f.ctrl->OUT_WaterMassFlow_Supply(), S = f.ctrl->OUT_WaterTemp_Supply();
    const double R = f.ctrl->OUT_WaterTemp_Return(), Q = f.ctrl->OUT_PipeLevelHeatFlowToCircuit();
    EXPECT_EQ(f.ctrl->OUT_SimFacePntr(), &f.face);
    if (!k.flows) {
      for (double v : {m, S, R, Q, f.ctrl->OUT_PipeLevelSpecHeatFlowToCircuit()}) EXPECT_EQ(v, 0) << k.what;
      continue;
    }
    EXPECT_NEAR(m, 0.1, 1e-12) << k.what;
    EXPECT_NEAR(S, 35, 1e-9) << k.what;
    EXPECT_LT(Q, -100) << k.what << ": warm water gives heat to the floor";
    // Q is the heat to the circuit, negative when the water warms the floor, so the return lies Q
    // / (m cp) below the supply.
    EXPECT_NEAR(R, S + Q / (m * kWaterCp), 1e-9) << k.what;
    EXPECT_LT(R, S) << k.what;
    // The specific flow is Q over the 40 m2 passed to InitFloor.
    EXPECT_NEAR(f.ctrl->OUT_PipeLevelSpecHeatFlowToCircuit(), Q / 40, 1e-9) << k.what;
  }
  // A face whose floor was never set up: the line, and results left cleared.
  ::Floor other(&f.model);
  // The previous case left nonzero results, so the zeros below show that a failed lookup clears
  // them.
  f.face.construction = &other;
  testing::internal::CaptureStdout();
  StepFloor(f.ctrl, &f.face, 4.0, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR - _ID is not among available surfaces\n");
  EXPECT_EQ(f.ctrl->OUT_WaterMassFlow_Supply(), 0);
  EXPECT_EQ(f.ctrl->OUT_WaterTemp_Return(), 0);
  EXPECT_EQ(f.ctrl->OUT_PipeLevelHeatFlowToCircuit(), 0);
}

// The module as the engine meets it, registered into a settings folder of the test's own.
class Module : public ::testing::Test {
 protected:
  void SetUp() override { module_ = fs::weakly_canonical(VEXOFHT_MODULE).string(); }
  // The engine's way: the "progID" value, its class, the object, the build check.
  IFloorht* CreateAsTheEngine() {
    // Any failed step returns null: no value, or a value that names no known class;
    // CoCreateInstance's result is not checked and p is returned as the call leaves it.
    std::string progId;
    plat::SettingsKey key(plat::HKEY_CURRENT_USER, "Software\\Kelvara\\ZanView\\FloorHeating");
    if (key.ReadString("progID", progId) != plat::SettingsResult::Ok) return nullptr;
    plat::CLSID clsid;
    if (plat::FAILED(plat::AfxGetClassIDFromString(progId, &clsid))) return nullptr;
    IFloorht* p = nullptr;
    plat::CoCreateInstance(clsid, nullptr, plat::CLSCTX_INPROC_SERVER, IID_IFloorht, reinterpret_cast<void**>(&p));
    return p;
  }

  plat::testing::ScopedSettingsFolder settings_{"vexofht"};
  std::string module_;
};

TEST_F(Module, RegisteredCreatedAndUnregistered) {
  // Before any registration the engine's path finds no value and yields null.
  EXPECT_EQ(CreateAsTheEngine(), nullptr);
  ASSERT_EQ(plat::RegisterServerModule(module_), plat::S_OK);
  // Registering twice still succeeds and leaves exactly one value, progID.
  ASSERT_EQ(plat::RegisterServerModule(module_), plat::S_OK);
  std::vector<std::string> names;
  plat::SettingsKey key(plat::HKEY_CURRENT_USER, "Software\\Kelvara\\ZanView\\FloorHeating");
  ASSERT_EQ(key.ValueNames(names), plat::SettingsResult::Ok);
  EXPECT_EQ(names, std::vector<std::string>{"progID"});

  IFloorht* p = CreateAsTheEngine();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->CheckBuild(nullptr), 1);
  const plat::IID other{0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
  // The object answers IUnknown, DIID_IBaseFht and IID_IFloorht, but neither IID_IHtCtrl nor an
  // arbitrary id.
  for (auto [iid, answered] : {std::pair{plat::IID_IUnknown, true}, std::pair{DIID_IBaseFht, true},
                               std::pair{IID_IFloorht, true}, std::pair{IID_IHtCtrl, false}, std::pair{other, false}}) {
    void* q = nullptr;
    EXPECT_EQ(p->QueryInterface(iid, &q), answered ? plat::S_OK : plat::E_NOINTERFACE) << plat::FormatGuid(iid);
    // Each answered interface is released at once, so the final Release can expect 0.
    if (q) static_cast<plat::IUnknown*>(q)->Release();
  }
  // Through the interface: a set-up and a step on the hand-made floor.
  Floor f;
  int above = 4;
  f.room.air.Top = 19;
  testing::internal::CaptureStdout();
  EXPECT_EQ(p->Init(f.fh, &f.face, 1800, 40, 21, &above, 0), 0);
  // Init leaves above at 4.
  EXPECT_EQ(above, 4);
  EXPECT_EQ(p->Step(f.ctrl, &f.face, 4.0, 0), 0);
  EXPECT_EQ(p->Finish(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Room at 19 and 4 degC outdoors start the water, and warm water gives a negative heat to the
  // circuit.
  EXPECT_LT(f.ctrl->OUT_PipeLevelHeatFlowToCircuit(), 0);
  EXPECT_EQ(p->Release(), 0u);

  // Unregistered: the value stays, but it no longer leads to a class.
  ASSERT_EQ(plat::RegisterServerModule(module_, true), plat::S_OK);
  std::string progId;
  EXPECT_EQ(key.ReadString("progID", progId), plat::SettingsResult::Ok);
  EXPECT_EQ(progId, "Vexo.FloorHeat");
  EXPECT_EQ(CreateAsTheEngine(), nullptr);
}

}  // namespace
}  // namespace fht

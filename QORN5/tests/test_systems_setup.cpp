// Systems set-up: every gap of a faulty model is one message and one counted error; mixing
// partners are shared per direction; controllers named by a project file are created only
// when the program lists them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "engine_bench.h"
#include "fake_plugins.h"
#include "platform/settings.h"
#include "qorn5/boundary.h"
#include "qorn5/plugins.h"
#include "qorn5/services.h"
#include "qorn5/simbuilding.h"
#include "zone_systems_fixture.h"

namespace {

using qtest::TestZone;

// A construction with one side facing the zone.
struct ZoneFace {
  Construction* model = new Construction;
  SimFace face{model};
  SimFaceSide* side = new SimFaceSide;
  ZoneFace(SimZone& zone, double area, int layers = 3) {
    face.construction = model;
    face.layerCount = layers;
    side->construction = &face;
    side->area = area;
    zone.sides.Append(side);
  }
  ~ZoneFace() { delete side; }
};

TEST(SystemsSetup, FaultyModelReportsAndCountsEveryGap) {
  qtest::EngineState state;
  qtest::ScopedConfigDir config;  // no floor-heating plug-in registered
  qtest::MessageCapture capture(qtest::MessageCapture::Route::Window);
  SetEngineMainWindow(capture.Window());
  ZanTotalModel m;
  SimBuilding building;
  TestZone t("Office");
  t.zone->building = &building;
  auto* ghost = new ThermalZone;  // a zone the run does not simulate
  ghost->Id("Ghost");
  ZoneFace floor(*t.zone, 20);
  ZoneFace tiny(*t.zone, 0.0005);

  // Lighting with a daylight control, no window with light factors.
  t.Add(LightSys, new Lighting, new DaylightCtrl);
  // Mixing without a source; mixing from the zone itself directly and through a room.
  t.Add(MixSys, new Mixing, nullptr);
  auto* self = new Mixing;
  self->air_source.SetSTEPobj(t.model);
  t.Add(MixSys, self, nullptr);
  auto* room = new Room;
  SimVirtualZone vz(room);
  vz.link = t.zone.get();
  building.virtualZones.Add(&vz, room);  // found by its room, as the building set-up lists it
  auto* viaRoom = new Mixing;
  viaRoom->air_source.SetSTEPobj(room);
  t.Add(MixSys, viaRoom, nullptr);
  // Ventilation from a zone not simulated; night cooling and an inlet zone on it.
  auto* vent = new Ventilation;
  vent->air_source = ghost;
  auto* night = new NightCoolCtrl;
  night->sensor = ghost;
  auto* inlet = new ZoneTempCtrl;
  inlet->inlet_zone = ghost;
  SimSystem* ventSys = t.Add(VentilationSys, vent, night);
  auto* sch = new Schedule;
  sch->has_control = inlet;
  ventSys->system->has_schedule->Append(sch);
  // Moisture load over a construction that is not in the zone.
  auto* pond = new MoistureLoad;
  pond->evap_model = 1;
  pond->water = new Construction;
  t.Add(MoistureSys, pond, nullptr);
  // Heat pump without its hot-water unit; heat-pump system without a component.
  auto* hp = new HeatPump;
  hp->heating = new HpCmp;
  t.Add(HeatPumpSys, hp, nullptr);
  t.Add(HeatPumpSys, nullptr, nullptr);
  // Heating control with te_min = design_temp.
  auto* hc = new HeatingCtrl;
  hc->te_min = hc->design_temp = -10;
  t.Add(HeatSys, new Heating, hc);
  // Floor-heating control: te_min = design_temp and a destination too small.
  auto* fc = new FloorHeatCtrl;
  fc->te_min = fc->design_temp = 5;
  fc->destination = tiny.model;
  t.Add(HeatSys, new Heating, fc);
  // Floor heating: a control without heat data; no destination; no plug-in.
  t.Add(FloorhtSys, new FloorHt, new FloorHtCtrl);
  auto* fh = new FloorHt;
  fh->destination = floor.model;
  t.Add(FloorhtSys, fh, nullptr);

  EXPECT_FALSE(t.zone->SetupSystems(&building));

  std::map<std::string, int> seen;
  for (const auto& msg : capture.Messages())
    if (msg.text[0] != '@') ++seen[msg.text];
  const std::map<std::string, int> expected = {
      {"DaylightCtrl: No solar light factors defined for the thermal zone", 1},
      {"Mixing missing air source", 1},
      {"Mixing from itself", 2},
      {"Missing AirSource", 1},
      {"Missing Sensor", 2},
      {"Missing or wrong construction repr. water", 1},
      {"Undefined Heat Pump", 1},
      {"Missing Heat Pump", 1},
      {"HeatCoolCtrl: Illegal Te Min = Design Temp", 1},
      {"FloorHeatCtrl: Illegal Te Min = Design Temp", 1},
      {"FloorHeatCtrl: Missing Destination, source outside the construction or area < 0.001", 1},
      {"FloorHeat: Missing data for FloorhtCtrl", 1},
      {"FloorHeat: Missing Destination, source outside the construction or area < 0.001", 1},
      {"Floor heat model VexoFht.dll is missing, or not registered.", 1},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(t.zone->errors, capture.SetupMessages());
  EXPECT_EQ(t.zone->errors, 16);
  // Items: the mixing itself for a missing source, the zone for a mixing from itself.
  for (const auto& msg : capture.Messages()) {
    if (msg.text == "Mixing from itself") {
      EXPECT_EQ(msg.item, t.model);
    } else if (msg.text == "Missing Sensor") {
      EXPECT_TRUE(msg.item == night || msg.item == inlet);
    } else if (msg.text == "Mixing missing air source") {
      EXPECT_EQ(msg.item->Type(), Mixing::kType);
    }
  }
  SetEngineMainWindow(0);
  // The floor-heating destination still gave the zone its side.
  EXPECT_EQ(fh->face, &floor.face);
  EXPECT_DOUBLE_EQ(t.zone->floorSideArea, 20.0);
  building.virtualZones.RemoveAll();
}

TEST(SystemsSetup, GoodModelBindsAndSumsCapacities) {
  qtest::EngineState state;
  qtest::MessageCapture capture;
  ZanTotalModel m;
  SimBuilding building;
  TestZone a("A"), b("B");
  a.zone->building = b.zone->building = &building;
  auto* heat = new Heating;
  heat->central = true;
  heat->unit = 1;
  heat->max_power = 50;  // W/m2 over 20 m2
  auto* hc = new HeatingCtrl;
  hc->te_min = 15;
  hc->design_temp = -12;
  hc->sensor = b.model;
  a.Add(HeatSys, heat, hc);
  auto* cool = new Cooling;
  cool->central = true;
  cool->max_power = -3;
  a.Add(CoolSys, cool, nullptr);
  // Two mixings from B into A share one entry per direction.
  for (int i = 0; i < 2; ++i) {
    auto* mix = new Mixing;
    mix->air_source.SetSTEPobj(b.model);
    mix->air_flow = 0.1;
    a.Add(MixSys, mix, nullptr);
  }
  auto* hp = new HeatPump;
  hp->heating = new HpCmp;
  hp->dhw = new HpCmp;
  a.Add(HeatPumpSys, hp, nullptr);
  auto* vent = new Ventilation;
  vent->air_source = b.model;
  vent->central_cool = true;
  vent->max_cooling_power = -2;
  vent->surface_temp = 8;
  auto* night = new NightCoolCtrl;
  a.Add(VentilationSys, vent, night);

  EXPECT_TRUE(a.zone->SetupSystems(&building));
  EXPECT_EQ(capture.SetupMessages(), 0);
  EXPECT_EQ(hc->SensorZone(), b.zone.get());
  EXPECT_DOUBLE_EQ(building.designHeating, 1000.0);
  EXPECT_DOUBLE_EQ(building.designCooling, 5000.0);
  EXPECT_DOUBLE_EQ(building.coolingSupplyLimit, 5.0);
  EXPECT_TRUE(building.hasHeatPump);
  EXPECT_EQ(hp->heating->owner, hp);
  EXPECT_EQ(hp->dhw->owner, hp);
  EXPECT_EQ(night->GetSensor(), &a.zone->air.Top);
  ASSERT_NE(a.zone->unit, nullptr);
  EXPECT_EQ(a.zone->unit->sourceAir, &b.zone->air.air);
  ASSERT_NE(a.zone->mixing, nullptr);
  EXPECT_EQ(a.zone->mixing->next, nullptr);
  EXPECT_EQ(a.zone->mixing->partner, b.zone.get());
  EXPECT_EQ(a.zone->mixSourceAir, &b.zone->air);
  ASSERT_NE(b.zone->mixing, nullptr);
  EXPECT_EQ(b.zone->mixing->next, nullptr);
  EXPECT_EQ(b.zone->mixing->partner, a.zone.get());

  // Hourly without a temperature condition: both flows add to the one entry each way.
  auto* mc = new MixingCtrl;
  mc->min_outdoor_temp = -50;
  for (SimNode* n : Nodes(a.zone->systems)) {
    auto* s = static_cast<SimSystem*>(n->obj);
    if (s->kind == MixSys) s->control = mc;
  }
  a.zone->SetupSystemsHour(&a.weather, 7);
  EXPECT_NEAR(a.zone->mixing->gIn, 0.2 * a.zone->rhoCp, 1e-9);
  EXPECT_NEAR(b.zone->mixing->gOut, 0.2 * a.zone->rhoCp, 1e-9);
  EXPECT_EQ(b.zone->mixing->gIn, 0.0);
}

// A project file may name any controller: only those the program lists are created.
TEST(SystemsSetup, UnlistedControllerFallsBackWithOneLogLine) {
  qtest::EngineState state;
  qtest::ScopedConfigDir config;
  qtest::MessageCapture capture;
  ZanTotalModel m;
  TestZone t("Office");
  ZoneFace floor(*t.zone, 20);
  auto* fc = new FloorHeatCtrl;
  fc->te_min = 15;
  fc->design_temp = -10;
  fc->destination = floor.model;
  fc->ProgId("Evil.Server");
  fc->rs = 0.12;
  SimSystem* s = t.Add(HeatSys, new Heating, fc);
  EXPECT_TRUE(t.zone->SetupSystems(nullptr));
  EXPECT_EQ(s->htCtrl, nullptr);
  EXPECT_EQ(s->context, nullptr);
  EXPECT_EQ(fc->DestConst(), floor.side);
  ASSERT_EQ(capture.Messages().size(), 1u);
  EXPECT_EQ(capture.Texts()[0].rfind("@FloorHeatCtrl: Evil.Server", 0), 0u);
  // Layer 0: a destination without a source and without a message.
  EXPECT_EQ(t.zone->floorSideArea, 20.0);
}

// The test plug-in module registered in a settings folder of the test's own; the test holds
// the module open to set its answers and read its counts.
class PlugIns : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = std::filesystem::weakly_canonical(QORN5_FAKE_PLUGINS).string();
    ASSERT_EQ(plat::RegisterServerModule(module_), plat::S_OK);
    handle_ = dlopen(module_.c_str(), RTLD_NOW);
    ASSERT_NE(handle_, nullptr);
    auto fn = reinterpret_cast<FakePlugInStateFn>(dlsym(handle_, kFakePlugInStateSymbol));
    ASSERT_NE(fn, nullptr);
    plugIns_ = fn();
    *plugIns_ = FakePlugInState{};
  }
  void TearDown() override {
    if (IFloorht*& p = FloorHeatPlugIn()) {
      p->Release();
      p = nullptr;
    }
    if (plugIns_) {
      EXPECT_EQ(plugIns_->liveObjects, 0);
    }
    plat::CoFreeUnusedLibraries();
    if (handle_) dlclose(handle_);
  }

  qtest::EngineState state_;
  qtest::ScopedConfigDir config_;
  std::string module_;
  void* handle_ = nullptr;
  FakePlugInState* plugIns_ = nullptr;
};

// A plug-in built the other way is refused and released; the systems that need it fail.
TEST_F(PlugIns, FloorHeatPlugInIsCheckedBeforeUse) {
  plat::SettingsKey(plat::HKEY_CURRENT_USER, "Software\\Kelvara\\ZanView\\FloorHeating")
      .WriteString("progID", kFakeFloorhtProgId);
  for (int answer : {0, 1}) {
    SCOPED_TRACE(answer);
    *plugIns_ = FakePlugInState{};
    plugIns_->checkBuildAnswer = answer;
    qtest::MessageCapture capture;
    ZanTotalModel m;
    TestZone t("Office");
    ZoneFace floor(*t.zone, 20);
    auto* fh = new FloorHt;
    fh->destination = floor.model;
    t.Add(FloorhtSys, fh, nullptr);
    EXPECT_EQ(t.zone->SetupSystems(nullptr), answer != 0);
    EXPECT_EQ(plugIns_->checkBuildCalls, 1);
    if (answer == 0) {
      EXPECT_EQ(capture.Texts(), (std::vector<std::string>{
                                     "Wrong floor heat model VexoFht.dll (mix debug/release)!",
                                     "Floor heat model VexoFht.dll is missing, or not registered."}));
      EXPECT_EQ(t.zone->errors, 2);
      EXPECT_EQ(FloorHeatPlugIn(), nullptr);
      EXPECT_EQ(plugIns_->liveObjects, 0);
      EXPECT_EQ(plugIns_->floorInitCalls, 0);
    } else {
      // The log names the plug-in the run uses.
      EXPECT_EQ(capture.Texts(), std::vector<std::string>{std::string("@FloorHeat: ") + kFakeFloorhtProgId + ": FLOOR_HT"});
      EXPECT_NE(FloorHeatPlugIn(), nullptr);
      EXPECT_EQ(plugIns_->floorInitCalls, 1);
    }
  }
}

// Only a controller the program lists is created, even when its class is registered.
TEST_F(PlugIns, ListedControllerIsCreatedAndInitialised) {
  for (bool listed : {true, false}) {
    SCOPED_TRACE(listed);
    plat::SettingsKey list(plat::HKEY_CURRENT_USER, "Software\\Kelvara\\ZanView\\FloorHtCtrl");
    if (listed) {
      ASSERT_EQ(list.Subkey(kFakeHtCtrlProgId).Create(), plat::SettingsResult::Ok);
    } else {
      list.Delete();
    }
    *plugIns_ = FakePlugInState{};
    plugIns_->ctrlResistance = 0.07;
    qtest::MessageCapture capture;
    ZanTotalModel m;
    TestZone t("Office");
    ZoneFace floor(*t.zone, 20);
    auto* fc = new FloorHeatCtrl;
    fc->te_min = 15;
    fc->design_temp = -10;
    fc->set_point = 21;
    fc->destination = floor.model;
    fc->ProgId(kFakeHtCtrlProgId);
    SimSystem* s = t.Add(HeatSys, new Heating, fc);
    EXPECT_TRUE(t.zone->SetupSystems(nullptr));
    ASSERT_EQ(capture.Messages().size(), 1u);
    const std::string line = capture.Texts()[0];
    if (listed) {
      EXPECT_EQ(line, std::string("@FloorHeatCtrl: ") + kFakeHtCtrlProgId + ": FLOOR_HEAT_CTRL");
      ASSERT_NE(s->htCtrl, nullptr);
      ASSERT_NE(s->context, nullptr);
      EXPECT_EQ(plugIns_->ctrlInitCalls, 1);
      EXPECT_DOUBLE_EQ(s->ctrlResistance, 0.07);
      EXPECT_DOUBLE_EQ(plugIns_->initSetPoint, 21.0);
      EXPECT_STREQ(plugIns_->initZoneName, "Office");
      EXPECT_NE(s->context->state, nullptr);
      EXPECT_EQ(plugIns_->liveObjects, 1);
    } else {
      EXPECT_EQ(line.rfind(std::string("@FloorHeatCtrl: ") + kFakeHtCtrlProgId + " is not a registered", 0), 0u)
          << line;
      EXPECT_EQ(s->htCtrl, nullptr);
      EXPECT_EQ(s->context, nullptr);
      EXPECT_EQ(s->ctrlResistance, 0.0);  // the built-in law keeps the control's own rs
      EXPECT_EQ(plugIns_->ctrlInitCalls, 0);
      EXPECT_EQ(plugIns_->liveObjects, 0);
    }
  }
}

}  // namespace

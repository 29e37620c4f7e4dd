// A year of the example office with water-based floor heating in two zones, run by the
// command-line runner with the plug-in registered in a settings folder of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "koda/stepaggr.h"
#include "platform/com.h"
#include "platform/settings.h"
#include "platform/run_program.h"
#include "platform/testing.h"
#include "qorn5/logfile.h"
#include "zanmdl/entities.h"

namespace {
namespace fs = std::filesystem;

const char* const kHeatedZones[] = {"Upper 2", "Upper 3"};
constexpr double kSetPoint = 21;

using plat::testing::ReadText;

int RunCli(const std::vector<std::string>& args, const fs::path& dir) {
  return plat::testing::RunProgram(VEXOCLI_PROGRAM, args, dir);
}

template <class T>
std::vector<T*> All(STEPmodel& m) {
  std::vector<T*> out;
  STEPaggr* list = m.GetSTEPaggr(T::kType, 1);
  for (STEPlist* n = list ? list->First() : nullptr; n; n = n->next)
    if (auto* x = dynamic_cast<T*>(n->value.inst)) out.push_back(x);
  if (list) {
    DeleteSTEPlist(&list->first);
    delete list;
  }
  return out;
}

// The floor construction of a zone: the element of its cell's floor-like side.
Construction* FloorOf(STEPmodel& m, ThermalZone* zone) {
  for (Room* room : All<Room>(m)) {
    Cell* cell = room->represented_by_cell;
    if (room->behave_like != zone || !cell || !cell->bounded_by) continue;
    for (STEPlist* n = cell->bounded_by->First(); n; n = n->next) {
      auto* side = dynamic_cast<FaceSide*>(n->value.inst);
      if (side && side->has_face && side->WallType(45) == FaceSide::FloorLike)
        if (auto* c = dynamic_cast<Construction*>(side->has_face->RepresentsEnclElem())) return c;
    }
  }
  return nullptr;
}

// Changes the heating system of a zone (its schedule's control is `schedule`) for floor
// heating in the construction `floor`; the zone's index among the heated zones is `k`.
using HeatingChange = void (*)(STEPmodel& m, System& heating, Schedule& schedule, Construction* floor, int k);

// The example with the heating of two upper-storey zones changed.
std::string WriteVariant(const fs::path& path, std::vector<std::string>& floors, HeatingChange change) {
  ZanTotalModel model;
  if (model.Read(true, (fs::path(VEXO_EXAMPLE_DIR) / "office.zan").c_str()) != 0) return "example not read";
  model.Name(path.c_str());
  int k = 0;
  for (const char* name : kHeatedZones) {
    ThermalZone* zone = nullptr;
    for (ThermalZone* z : All<ThermalZone>(model))
      if (std::string(z->Id()) == name) zone = z;
    if (!zone || !zone->has_service) return std::string("no zone ") + name;
    Construction* floor = FloorOf(model, zone);
    if (!floor) return std::string("no floor in ") + name;
    floors.push_back(floor->represented_by ? floor->represented_by->Id() : "");
    System* heating = nullptr;
    for (STEPlist* n = zone->has_service->First(); n; n = n->next)
      if (auto* s = dynamic_cast<System*>(n->value.inst); s && std::string(s->Id()) == "Heating") heating = s;
    if (!heating || !heating->has_schedule || !heating->has_schedule->First()) return std::string("no heating in ") + name;
    change(model, *heating, *static_cast<Schedule*>(heating->has_schedule->First()->value.inst), floor, k++);
  }
  return model.Write(path.c_str(), "floor heating variant") >= 0 ? "" : "not written";
}

// Radiators replaced by water-based floor heating under the screed, heated on an outdoor
// curve of 45 degC at -12 degC to 25 degC at 20 degC.
void WaterFloor(STEPmodel& m, System& heating, Schedule& schedule, Construction* floor, int) {
  auto* fh = new FloorHt(&m);
  fh->Id("Screed pipes");
  fh->max_area = 10, fh->pipe_dist = 0.15, fh->pipe_ext_diam = 0.02;
  fh->pipe_wall_thick = 0.002, fh->pipe_wall_thc = 0.35;
  fh->layer = 2;  // under the screed, on the insulation
  fh->has_pipe_surf_type = OtherType;
  fh->destination = floor;
  auto* data = new FhtData(&m);
  data->Id("Heating curve");
  data->active = true, data->set_point = kSetPoint, data->design_flow_rate = 0.1;
  data->min_out_temp = -12, data->max_out_temp = 20, data->min_water_temp = 25, data->max_water_temp = 45;
  auto* ctrl = new FloorHtCtrl(&m);
  ctrl->Id("Floor heating");
  ctrl->has_mode = HeatBasic, ctrl->heat_data = data;
  heating.SystemType(FloorhtSys);
  heating.HasComponent(fh);
  schedule.HasControl(ctrl);
}

// The radiators' power goes into the floor under a floor-heating control: the first zone's
// names the thermostat controller of NoxaTrm, the second's a controller nobody lists.
const char* const kControllers[] = {"NoxaTrm.NoxaCtrl", "Elsewhere.Controller"};
void ControlledFloor(STEPmodel& m, System&, Schedule& schedule, Construction* floor, int k) {
  auto* c = new FloorHeatCtrl(&m);
  c->Id("Floor control");
  c->factor = 1, c->set_point = kSetPoint, c->design_temp = -12, c->te_min = 20;
  c->max_surf_temp = 29, c->layer = 2, c->rs = 0.12, c->destination = floor;
  c->ProgId(kControllers[k]);
  schedule.HasControl(c);
}

class FloorHeatingYear : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = settings_.path();
    ASSERT_FALSE(dir_.empty());
    model_ = dir_ / "office-fht.zan";
  }
  int Run() {
    return RunCli({"--model", model_.string(), "--results", (dir_ / "r.txt").string(), "--database",
                   VEXO_STANDARD_DATABASE, "--log", (dir_ / "run.log").string(), "--quiet"},
                  dir_);
  }

  plat::testing::ScopedSettingsFolder settings_{"vexofht-year"};
  fs::path dir_, model_;
  std::vector<std::string> floors_;
};

int Entry(const LogFile& log, const std::string& prefix) {
  for (int i = 0; i < log.Zones(); ++i)
    if (std::string(log.Entry(i).Id()).starts_with(prefix)) return i;
  return -1;
}

TEST_F(FloorHeatingYear, HoldsTheSetPointAndTheWaterCarriesTheHeat) {
  ASSERT_EQ(WriteVariant(model_, floors_, WaterFloor), "");
  ASSERT_EQ(plat::RegisterServerModule(fs::weakly_canonical(VEXOFHT_MODULE).string()), plat::S_OK);
  const int code = Run();
  const std::string info = ReadText(dir_ / "run.log"), out = ReadText(dir_ / "stdout.txt");
  ASSERT_EQ(code, 0) << ReadText(dir_ / "stderr.txt") << info;
  EXPECT_NE(info.find("@FloorHeat: Vexo.FloorHeat"), std::string::npos) << info;
  EXPECT_EQ(out.find("ERROR - "), std::string::npos) << out;

  LogFile log;
  ASSERT_TRUE(log.Open(model_.string(), 0));
  for (size_t z = 0; z < floors_.size(); ++z) {
    const std::string face = "(" + floors_[z] + ")";
    const int heat = Entry(log, "qHeatCool" + face), mean = Entry(log, "WaterTempMean" + face);
    const int supply = Entry(log, "WaterTempSupply" + face), flow = Entry(log, "WaterMassFlowSupply" + face);
    const int top = Entry(log, std::string("Top(") + kHeatedZones[z] + ")");
    ASSERT_TRUE(heat >= 0 && mean >= 0 && supply >= 0 && flow >= 0 && top >= 0) << floors_[z];
    double delivered = 0, carried = 0;
    int hours = 0, heatedHours = 0, coldHours = 0;
    double heatedTop = 0;
    for (int day = log.FirstDn(); day <= log.LastDn(); ++day) {
      if (!log.Read(day)) continue;
      for (int h = 0; h < 24; ++h) {
        const double q = log.Parm(heat, h) * 1000.0, m = log.Parm(flow, h);
        const double S = log.Parm(supply, h), R = 2.0 * log.Parm(mean, h) - S;
        delivered += q;
        carried += m * 4187.0 * (S - R);
        ++hours;
        const double t = log.Parm(top, h);
        if (m > 0) {
          ++heatedHours;
          heatedTop += t;
        }
        if (t < kSetPoint - 1.0) ++coldHours;
      }
    }
    EXPECT_EQ(hours, 8760);
    // A real heating season: at least 300 kWh into each floor.
    EXPECT_GT(delivered, 3e5) << kHeatedZones[z];
    EXPECT_NEAR(carried, delivered, 0.005 * delivered) << kHeatedZones[z];
    // Held at the set point: the hours with water flowing average it, and the zone is never
    // more than a degree below it for more than 1 % of the year.
    EXPECT_NEAR(heatedTop / heatedHours, kSetPoint, 0.5) << kHeatedZones[z];
    EXPECT_LT(coldHours, 88) << kHeatedZones[z];
  }
}

// The class registered but the engine's value unusable, or nothing registered at all: the run
// says that the plug-in is missing.
TEST_F(FloorHeatingYear, WithoutTheRegistrationTheRunSaysSo) {
  ASSERT_EQ(WriteVariant(model_, floors_, WaterFloor), "");
  const std::string module = fs::weakly_canonical(VEXOFHT_MODULE).string();
  plat::SettingsKey key(plat::HKEY_CURRENT_USER, "Software\\Kelvara\\ZanView\\FloorHeating");
  struct Case {
    const char* what;
    void (*spoil)(const plat::SettingsKey&, const std::string&);
  } cases[] = {
      {"nothing registered", [](const plat::SettingsKey&, const std::string&) {}},
      {"a number instead of a text",
       [](const plat::SettingsKey& k, const std::string& m) {
         plat::RegisterServerModule(m);
         k.WriteInt("progID", 7);
       }},
      {"a text longer than 511 bytes",
       [](const plat::SettingsKey& k, const std::string& m) {
         plat::RegisterServerModule(m);
         k.WriteString("progID", "Vexo.FloorHeat" + std::string(600, ' '));
       }},
      {"unregistered after registration",
       [](const plat::SettingsKey&, const std::string& m) {
         plat::RegisterServerModule(m);
         plat::RegisterServerModule(m, true);
       }},
  };
  for (const Case& c : cases) {
    c.spoil(key, module);
    Run();
    const std::string all = ReadText(dir_ / "run.log") + ReadText(dir_ / "stderr.txt") + ReadText(dir_ / "stdout.txt");
    EXPECT_NE(all.find("Floor heat model VexoFht.dll is missing, or not registered."), std::string::npos)
        << c.what << ": " << all;
    EXPECT_EQ(all.find("@FloorHeat: "), std::string::npos) << c.what;
    key.Delete();
  }
}

// A listed controller steers its floor; one that is not listed leaves the built-in control,
// with the host's line. Both zones stay warm.
TEST_F(FloorHeatingYear, ThermostatControllerOrTheBuiltInControl) {
  ASSERT_EQ(WriteVariant(model_, floors_, ControlledFloor), "");
  ASSERT_EQ(plat::RegisterServerModule(fs::weakly_canonical(NOXATRM_MODULE).string()), plat::S_OK);
  ASSERT_EQ(Run(), 0) << ReadText(dir_ / "stderr.txt") << ReadText(dir_ / "run.log");
  const std::string info = ReadText(dir_ / "run.log");
  EXPECT_NE(info.find("@FloorHeatCtrl: NoxaTrm.NoxaCtrl: FLOOR_HEAT_CTRL 'Floor control'\n"), std::string::npos) << info;
  EXPECT_NE(info.find("@FloorHeatCtrl: Elsewhere.Controller is not a registered controller, built-in control used"),
            std::string::npos)
      << info;
  LogFile log;
  ASSERT_TRUE(log.Open(model_.string(), 0));
  for (const char* zone : kHeatedZones) {
    const int top = Entry(log, std::string("Top(") + zone + ")");
    ASSERT_GE(top, 0);
    int cold = 0;
    for (int day = log.FirstDn(); day <= log.LastDn(); ++day)
      if (log.Read(day))
        for (int h = 0; h < 24; ++h) cold += log.Parm(top, h) < kSetPoint - 1.0;
    EXPECT_LT(cold, 88) << zone;
  }
}

}  // namespace

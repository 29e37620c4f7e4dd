// A year of the example office with window airing in two upper zones, run by the
// command-line runner with the plug-in registered in a settings folder of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "koda/stepaggr.h"
#include "platform/com.h"
#include "platform/run_program.h"
#include "platform/testing.h"
#include "qorn5/logfile.h"
#include "zanmdl/entities.h"

namespace {
namespace fs = std::filesystem;

const char* const kAiredZones[] = {"Upper 2", "Upper 3"};
constexpr double kWarm = 26;  // degC of an overheated hour
constexpr int kMzm = 8192;    // project option: multizone natural ventilation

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

System* NewSystem(STEPmodel& m, SysType type, Component* component, Control* control) {
  auto* time = new TimeDefinition(&m);
  time->Id("Always");
  time->Hour("1-24"), time->Day("1-7"), time->Week("1-53"), time->Month("1-12");
  auto* schedule = new Schedule(&m);
  schedule->HasControl(control);
  schedule->HasTimeDefinition(time);
  auto* system = new System(&m);
  system->Id("Airing");
  system->SystemType(type);
  system->Active(1);
  system->HasComponent(component);
  system->HasSchedule()->Append(schedule);
  return system;
}

// The example with the cooling of two upper zones switched off; with `airing` their windows
// open up to a third of their area when the zone is warmer than 22 degC, under the network;
// `steps` (when given) the time steps an hour the run takes at least.
std::string WriteVariant(const fs::path& path, bool airing, int steps = 0) {
  ZanTotalModel model;
  if (model.Read(true, (fs::path(VEXO_EXAMPLE_DIR) / "office.zan").c_str()) != 0) return "example not read";
  model.Name(path.c_str());
  for (const char* name : kAiredZones) {
    ThermalZone* zone = nullptr;
    for (ThermalZone* z : All<ThermalZone>(model))
      if (std::string(z->Id()) == name) zone = z;
    if (!zone || !zone->HasService()) return std::string("no zone ") + name;
    for (STEPlist* n = zone->HasService()->First(); n; n = n->next)
      if (auto* s = dynamic_cast<System*>(n->value.inst); s && std::string(s->Id()) == "Cooling") s->Active(0);
    if (!airing) continue;
    int windows = 0;
    for (Windoor* w : All<Windoor>(model))
      if (std::string(w->Id()).starts_with(std::string(name) + " ")) {
        w->AFrac(0.33);
        ++windows;
      }
    if (windows < 2) return std::string("too few windows in ") + name;
    auto* venting = new Venting(&model);
    venting->Natvent(1);
    venting->MaxAirChange(20);
    auto* control = new VentingCtrl(&model);
    control->SetPoint(22);
    control->Factor(1);
    zone->HasService()->Append(NewSystem(model, VentingSys, venting, control));
  }
  auto* project = static_cast<ZanProject*>(model.FindFirst(ZanProject::kType));
  if (!project) return "no project";
  if (airing) project->Options(project->Options() | kMzm);
  if (steps > 0) project->Tstep(steps);
  return model.Write(path.c_str(), "airing variant") >= 0 ? "" : "not written";
}

int Entry(const LogFile& log, const std::string& name) {
  for (int i = 0; i < log.Zones(); ++i)
    if (std::string(log.Entry(i).Id()).starts_with(name)) return i;
  return -1;
}

class AiringYear : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = settings_.path(); }
  int Run(const fs::path& model) {
    return RunCli({"--model", model.string(), "--results", (dir_ / "r.txt").string(), "--database",
                   VEXO_STANDARD_DATABASE, "--log", (dir_ / "run.log").string(), "--quiet"},
                  dir_);
  }
  // Hours of the year above kWarm per aired zone; empty when the log cannot be read.
  std::vector<int> WarmHours(const fs::path& model) {
    LogFile log;
    if (!log.Open(model.string(), 0)) return {};
    std::vector<int> hours;
    for (const char* zone : kAiredZones) {
      const int top = Entry(log, std::string("Top(") + zone + ")");
      if (top < 0) return {};
      int warm = 0;
      for (int day = log.FirstDn(); day <= log.LastDn(); ++day)
        if (log.Read(day))
          for (int h = 0; h < 24; ++h) warm += log.Parm(top, h) > kWarm;
      hours.push_back(warm);
    }
    return hours;
  }

  plat::testing::ScopedSettingsFolder settings_{"vexonv-year"};
  fs::path dir_;
};

TEST_F(AiringYear, OpenWindowsCutTheSummerOverheating) {
  const fs::path closed = dir_ / "office-closed.zan", aired = dir_ / "office-aired.zan";
  ASSERT_EQ(WriteVariant(closed, false), "");
  ASSERT_EQ(WriteVariant(aired, true), "");
  ASSERT_EQ(Run(closed), 0) << ReadText(dir_ / "stderr.txt") << ReadText(dir_ / "run.log");
  const std::vector<int> before = WarmHours(closed);
  ASSERT_EQ(before.size(), 2u);

  // Without the plug-in registered the runner refuses the multizone project.
  EXPECT_NE(Run(aired), 0);
  ASSERT_EQ(plat::RegisterServerModule(fs::weakly_canonical(VEXONV_MODULE).string()), plat::S_OK);
  ASSERT_EQ(Run(aired), 0) << ReadText(dir_ / "stderr.txt") << ReadText(dir_ / "run.log");
  const std::string info = ReadText(dir_ / "run.log");
  EXPECT_NE(info.find("Using external natural ventilation model VexoNv"), std::string::npos) << info;
  EXPECT_NE(info.find("Office: Ventora [Version "), std::string::npos) << info;
  EXPECT_NE(info.find("Multizone (2 zones, 4 openings)"), std::string::npos) << info << ReadText(dir_ / "stderr.txt");
  const std::vector<int> after = WarmHours(aired);
  ASSERT_EQ(after.size(), 2u);
  for (int z = 0; z < 2; ++z) {
    EXPECT_GT(before[z], 200) << kAiredZones[z];  // a real summer problem without airing
    EXPECT_LT(after[z], before[z] / 2) << kAiredZones[z] << ": " << before[z] << " -> " << after[z];
  }

  // The aired zones book the network's air: its heat is in their balance, which closes over
  // the year as it does with the windows shut (hourly means in W; what is left is the
  // example's own rounding, a few 1e-5 of the heat that passes).
  for (const fs::path& m : {closed, aired}) {
    SCOPED_TRACE(m.filename().string());
    LogFile log;
    ASSERT_TRUE(log.Open(m.string(), 0));
    for (const char* zone : kAiredZones) {
      SCOPED_TRACE(zone);
      const int bal = Entry(log, std::string("qHeatBal(") + zone + ")");
      const int vent = Entry(log, std::string("qVenting(") + zone + ")");
      const int through = Entry(log, std::string("qTransmis(") + zone + ")");
      const int in = Entry(log, std::string("VentIn(") + zone + ")");
      ASSERT_GE(std::min({bal, vent, through, in}), 0);
      double balance = 0, vented = 0, transmitted = 0, inflow = 0;
      for (int day = log.FirstDn(); day <= log.LastDn(); ++day)
        if (log.Read(day))
          for (int h = 0; h < 24; ++h) {
            balance += log.Parm(bal, h);
            vented += log.Parm(vent, h);
            transmitted += std::fabs(log.Parm(through, h));
            inflow += log.Parm(in, h);
          }
      if (m == aired) {
        EXPECT_GT(inflow, 0.0);
        EXPECT_LT(vented, -1e6);  // the aired hours take some MWh out of the zone
      }
      EXPECT_LT(std::fabs(balance), 1e-4 * (transmitted - vented));
    }
  }
}

// Below its set point a zone airs nothing, so what airing adds to a winter's heating is no
// more than the heat the windows let out; and the radiator (3 kW at -12 degC, nothing from
// 20 degC up) never gives more than its line, aired or not.
TEST_F(AiringYear, WindowsStayShutBelowTheSetPointAndTheRadiatorKeepsToItsLine) {
  const fs::path closed = dir_ / "office-closed.zan", aired = dir_ / "office-aired.zan";
  ASSERT_EQ(WriteVariant(closed, false), "");
  ASSERT_EQ(WriteVariant(aired, true), "");
  ASSERT_EQ(Run(closed), 0) << ReadText(dir_ / "stderr.txt") << ReadText(dir_ / "run.log");
  ASSERT_EQ(plat::RegisterServerModule(fs::weakly_canonical(VEXONV_MODULE).string()), plat::S_OK);
  ASSERT_EQ(Run(aired), 0) << ReadText(dir_ / "stderr.txt") << ReadText(dir_ / "run.log");
  constexpr double kSetPoint = 22;  // degC of the airing
  constexpr int kWinterDay = 30;    // 30 January: -4.5 to 1.3 degC outdoors
  double heating[2][2] = {};
  // kWh a day of each zone: the radiator's shut and aired, and what the windows let out
  std::vector<double> daily[2][3];
  for (int v = 0; v < 2; ++v) {
    const fs::path& m = v == 0 ? closed : aired;
    SCOPED_TRACE(m.filename().string());
    LogFile log;
    ASSERT_TRUE(log.Open(m.string(), 0));
    const int te = Entry(log, "ExtTmp");
    ASSERT_GE(te, 0);
    for (int z = 0; z < 2; ++z) {
      const std::string zone = kAiredZones[z];
      SCOPED_TRACE(zone);
      const int top = Entry(log, "Top(" + zone + ")");
      const int qh = Entry(log, "qHeating(" + zone + ")");
      const int in = Entry(log, "VentIn(" + zone + ")");
      const int vent = Entry(log, "qVenting(" + zone + ")");
      std::vector<int> opening;  // the zone's windows
      for (int i = 0; i < log.Zones(); ++i)
        if (std::string(log.Entry(i).Id()).starts_with("VentOfrac(" + zone + " ")) opening.push_back(i);
      ASSERT_GE(std::min({top, qh, in, vent}), 0);
      ASSERT_GE(opening.size(), 2u);
      int below = 0;
      daily[z][v].assign(log.LastDn() + 1, 0.0);
      if (v == 1) daily[z][2].assign(log.LastDn() + 1, 0.0);
      for (int day = log.FirstDn(); day <= log.LastDn(); ++day) {
        if (!log.Read(day)) continue;
        double before = 0, inBefore = 0;  // Top and inflow of the hour before
        for (int h = 0; h < 24; ++h) {
          // W, hourly means; the line at the hour's outdoor temperature.
          const double q = log.Parm(qh, h);
          const double line = 3000.0 * std::clamp((20.0 - log.Parm(te, h)) / 32.0, 0.0, 1.0);
          heating[v][z] += q / 1000.0;
          daily[z][v][day] += q / 1000.0;
          if (v == 1) daily[z][2][day] -= log.Parm(vent, h) / 1000.0;
          EXPECT_LE(q, line + 1.0) << "day " << day << " hour " << h << " outdoors " << log.Parm(te, h);
          // An hour below the set point after one below lets no air in; in the hour the zone
          // falls below it the windows shut, letting in a small part of the hour before's air.
          const double t = log.Parm(top, h), inflow = log.Parm(in, h);
          if (v == 1 && day == kWinterDay && t < kSetPoint) {
            ++below;
            if (h > 0 && before < kSetPoint) {
              EXPECT_EQ(inflow, 0.0) << "hour " << h << " at " << t;
              for (int o : opening) EXPECT_EQ(log.Parm(o, h), 0.0) << log.Entry(o).Id() << " hour " << h;
            } else {
              EXPECT_LE(inflow, 0.1 * inBefore) << "hour " << h << " at " << t;
            }
          }
          before = t;
          inBefore = inflow;
        }
      }
      if (v == 1) {
        EXPECT_GE(below, 12);  // a winter day, mostly below the set point
      }
    }
  }
  // The windows open only above 22 degC, where the radiator (to 21 degC) is off: they hold a
  // sunny winter afternoon at 22 degC that would otherwise store its sun in the walls for the
  // night. What the radiator adds is that warmth, less than the heat the air took out on the
  // days the radiator ran (the rest of it the zone would have lost through its walls).
  for (int z = 0; z < 2; ++z) {
    SCOPED_TRACE(kAiredZones[z]);
    EXPECT_GT(heating[0][z], 100.0);  // kWh: a real winter with the windows shut
    double vented = 0;
    for (std::size_t day = 0; day < daily[z][2].size(); ++day)
      if (daily[z][0][day] > 0 || daily[z][1][day] > 0) vented += daily[z][2][day];
    EXPECT_GT(heating[1][z], heating[0][z] - 1.0);
    EXPECT_LT(heating[1][z] - heating[0][z], vented) << heating[0][z] << " kWh shut, " << heating[1][z] << " aired";
  }
}

// The airing year at 20 and at 60 steps an hour. The zone air follows the windows at once, so
// the windows hold an aired zone at its set point through every hour they are open and not
// wide open, and the hours come out alike at any step count: the aired zones within 0.5 K,
// the others (whose only link to the windows is through the walls) within 0.05 K.
TEST_F(AiringYear, EveryHourIsTheSameAtTwentyAndSixtyStepsAnHour) {
  ASSERT_EQ(plat::RegisterServerModule(fs::weakly_canonical(VEXONV_MODULE).string()), plat::S_OK);
  constexpr double kSetPoint = 22;  // degC of the airing
  const int steps[2] = {20, 60};
  LogFile logs[2];
  for (int r = 0; r < 2; ++r) {
    const fs::path model = dir_ / ("office-" + std::to_string(steps[r]) + ".zan");
    ASSERT_EQ(WriteVariant(model, true, steps[r]), "");
    ASSERT_EQ(Run(model), 0) << ReadText(dir_ / "stderr.txt") << ReadText(dir_ / "run.log");
    ASSERT_TRUE(logs[r].Open(model.string(), 0));
    ASSERT_EQ(logs[r].FirstDn(), logs[0].FirstDn());
    ASSERT_EQ(logs[r].LastDn(), logs[0].LastDn());
  }
  std::vector<std::string> zones;
  for (int i = 0; i < logs[0].Zones(); ++i) {
    const std::string id = logs[0].Entry(i).Id();
    if (id.starts_with("Top(")) zones.push_back(id.substr(4, id.find(')') - 4));
  }
  ASSERT_EQ(zones.size(), 10u);
  // Hourly Top, inflow and opening (of one of the zone's windows: they move together) of
  // each zone in each run.
  struct Hours {
    int top, in, open;
    std::vector<double> tops, ins, opens;
  };
  std::vector<Hours> hours[2];
  for (int r = 0; r < 2; ++r)
    for (const std::string& zone : zones) {
      hours[r].push_back({Entry(logs[r], "Top(" + zone + ")"), Entry(logs[r], "VentIn(" + zone + ")"),
                          Entry(logs[r], "VentOfrac(" + zone + " "), {}, {}, {}});
      ASSERT_GE(hours[r].back().top, 0) << zone;
    }
  for (int day = logs[0].FirstDn(); day <= logs[0].LastDn(); ++day)
    for (int r = 0; r < 2; ++r) {
      ASSERT_TRUE(logs[r].Read(day)) << day;
      for (Hours& z : hours[r])
        for (int h = 0; h < 24; ++h) {
          z.tops.push_back(logs[r].Parm(z.top, h));
          z.ins.push_back(z.in >= 0 ? logs[r].Parm(z.in, h) : 0.0);
          z.opens.push_back(z.open >= 0 ? logs[r].Parm(z.open, h) : 0.0);
        }
    }
  const auto when = [&](std::size_t i) {
    const int day = logs[0].FirstDn() + static_cast<int>(i / 24);
    return "day " + std::to_string(day) + " hour " + std::to_string(i % 24);
  };
  for (std::size_t z = 0; z < zones.size(); ++z) {
    SCOPED_TRACE(zones[z]);
    const bool airing = zones[z] == kAiredZones[0] || zones[z] == kAiredZones[1];
    const std::vector<double>& a = hours[0][z].tops;
    const std::vector<double>& b = hours[1][z].tops;
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], airing ? 0.5 : 0.05) << when(i);
    if (!airing) continue;
    // Within a spell of airing (air coming in the hour before, this one and the next) the zone
    // stands at its set point, unless the windows are wide open and it is warmer still.
    for (int r = 0; r < 2; ++r) {
      SCOPED_TRACE(steps[r]);
      const Hours& s = hours[r][z];
      ASSERT_GE(std::min(s.in, s.open), 0);
      int aired = 0, held = 0;
      for (std::size_t i = 1; i + 1 < s.tops.size(); ++i) {
        if (s.ins[i - 1] <= 0 || s.ins[i] <= 0 || s.ins[i + 1] <= 0) continue;
        ++aired;
        EXPECT_GT(s.tops[i], kSetPoint - 0.1) << when(i);
        if (s.opens[i] >= 0.99) continue;
        ++held;
        EXPECT_LT(s.tops[i], kSetPoint + 0.3) << when(i) << " open " << s.opens[i];
      }
      EXPECT_GT(aired, 2000);  // hours of the year
      EXPECT_GT(held, aired / 2);
    }
  }
}

}  // namespace

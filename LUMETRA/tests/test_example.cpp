// Solar light factors written into the example project change the lighting energy of a run of
// the command-line runner whose lights are dimmed by daylight.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/run_program.h"
#include "lumet/daylight.h"
#include "platform/text.h"

#ifdef LUMET_VEXOCLI

extern char** environ;

namespace fs = std::filesystem;

namespace {

fs::path TestDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return plat::testing::TestFolder("lumet-tests", info->name());
}

int RunCli(const std::vector<std::string>& args, const fs::path& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  std::string program = LUMET_VEXOCLI;
  std::vector<std::string> copy = args;
  std::vector<char*> argv{program.data()};
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int code = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return code;
}

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sum of every value of the table's columns after the four date columns (decimal commas).
double SumOfColumns(const fs::path& results, int& columns) {
  std::ifstream in(results);
  std::string line;
  std::getline(in, line);
  columns = 0;
  for (char ch : line) columns += ch == '\t';
  columns -= 3;
  double sum = 0;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string cell;
    for (int i = 0; std::getline(row, cell, '\t'); ++i) {
      if (i < 4) continue;
      for (char& ch : cell)
        if (ch == ',') ch = '.';
      sum += std::strtod(cell.c_str(), nullptr);
    }
  }
  return sum;
}

template <class F>
void ForAll(STEPmodel& m, int type, F&& f) {
  STEPaggr* all = m.GetSTEPaggr(type, 1);
  for (STEPlist* n = all->first; n; n = n->next)
    if (n->value.inst) f(n->value.inst);
  DeleteSTEPlist(&all->first);
  delete all;
}

// Lights of 500 lux in every zone on workdays' office hours, dimmed by daylight towards 500 lux,
// and a parameter list of their power.
void AddDimmedLights(ZanTotalModel& m) {
  auto* time = new TimeDefinition(&m);
  time->Id("Office hours");
  time->Hour("8-17");
  time->Day("1-5");
  time->Week("1-53");
  time->Month("1-12");
  auto* params = new Params(&m);
  params->Name("Light");
  if (!params->Param()) params->Param(new STEPtextAggr);
  ForAll(m, ThermalZone::kType, [&](STEPheader* h) {
    auto* zone = static_cast<ThermalZone*>(h);
    auto* lights = new Lighting(&m);
    lights->General(0.4);
    lights->GeneralLux(500);
    auto* daylight = new DaylightCtrl(&m);
    daylight->DaylightLevel(500);
    daylight->HasControlForm(DayCont);
    auto* schedule = new Schedule(&m);
    schedule->HasControl(daylight);
    schedule->HasTimeDefinition(time);
    auto* system = new System(&m);
    system->Id("Lights");
    system->SystemType(LightSys);
    system->Active(1);
    system->HasComponent(lights);
    if (!system->HasSchedule()) system->HasSchedule(new STEPaggr);
    system->HasSchedule()->Append(schedule);
    if (!zone->HasService()) zone->HasService(new STEPaggr);
    zone->HasService()->Append(system);
    params->Param()->Append((std::string("qLighting(") + zone->Id() + ")kW").c_str());
  });
  auto* list = static_cast<ParamList*>(m.FindFirst(ParamList::kType));
  ASSERT_NE(list, nullptr);
  list->HasParams()->Append(params);
}

}  // namespace

TEST(Example, SolarLightFactorsDimTheLightsOfARun) {
  const fs::path dir = TestDir();
  const fs::path base = dir / "base.zan", lit = dir / "lit.zan";
  int rooms = 0, transferred = 0;
  {
    plat::ClassicLocale english;
    ZanTotalModel model;
    model.Name(LUMET_EXAMPLE);
    ASSERT_GE(model.Read(true), 0);
    AddDimmedLights(model);
    // Daylight at the middle of every room at desk height, written as the factors of the
    // windows and of a reference point per room (the engine's daylight control needs those).
    ForAll(model, Building::kType, [](STEPheader* h) { static_cast<Building*>(h)->Initialize(); });
    lumet::DaylightCalc calc(&model);
    calc.sky.model = lumet::kCieOvercastSky;
    calc.sky.horizontal = 10000;
    calc.sky.zenith = 9 * 10000 / 21.991148578;
    ForAll(model, Room::kType, [&](STEPheader* h) {
      Vector lo, hi;
      ASSERT_TRUE(lumet::CellBox(static_cast<Room*>(h)->represented_by_cell, lo, hi));
      ++rooms;
      calc.point = Vector((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, lo.z + 0.85);
      auto* desk = new RefPoint(&model);
      desk->x = calc.point.x, desk->y = calc.point.y, desk->z = calc.point.z, desk->nz = 1;
      if (calc.Calculate() == lumet::RunResult::kDone && calc.TransferSolarLightFactors(desk, false)) ++transferred;
    });
    ASSERT_GE(model.Write(lit.c_str()), 0);
  }
  EXPECT_EQ(rooms, 10);
  EXPECT_EQ(transferred, 10);
  {
    ZanTotalModel back;
    back.Name(lit.c_str());
    plat::ClassicLocale english;
    ASSERT_GE(back.Read(true), 0);
    int factors = 0;
    ForAll(back, SolarLightFactor::kType, [&](STEPheader* h) { factors += static_cast<SolarLightFactor*>(h)->sf2 > 0; });
    EXPECT_EQ(factors, 20);  // one per window of the example
    // The same project without daylight: every factor a billionth of what was written (the
    // engine's daylight control wants factors above 0).
    auto dark = [](double& v) { v *= 1e-9; };
    ForAll(back, SolarLightFactor::kType, [&](STEPheader* h) {
      auto* f = static_cast<SolarLightFactor*>(h);
      dark(f->sf1), dark(f->sf2), dark(f->sf3);
    });
    ForAll(back, Windoor::kType, [&](STEPheader* h) {
      auto* w = static_cast<Windoor*>(h);
      dark(w->sf1), dark(w->sf2), dark(w->sf3);
    });
    ASSERT_GE(back.Write(base.c_str()), 0);
  }
  double energy[2];
  int columns[2];
  const fs::path models[2] = {base, lit};
  for (int k = 0; k < 2; ++k) {
    const fs::path results = dir / (k ? "lit.txt" : "base.txt"), out = dir / (k ? "lit.out" : "base.out");
    ASSERT_EQ(RunCli({"--model", models[k].string(), "--results", results.string(), "--database", LUMET_DATABASE,
                      "--params", "Light", "--quiet"},
                     out),
              0)
        << ReadText(out);
    energy[k] = SumOfColumns(results, columns[k]);
  }
  EXPECT_EQ(columns[0], 10);
  EXPECT_GT(energy[0], 0.0);
  // Daylight from the factors dims the lights: a clear part of their energy goes.
  EXPECT_LT(energy[1], 0.9 * energy[0]) << energy[0] << " " << energy[1];
  EXPECT_GT(energy[1], 0.0);
  if (!HasFailure()) fs::remove_all(dir);
}

#endif

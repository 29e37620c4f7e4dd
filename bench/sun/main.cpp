// sun_bench [runs]: the sun and shadow model of the 20-zone office (makeexample <file> 10, two
// storeys of ten 5 x 8 m rooms with a south and a north window each) with a 12 m high block
// south of it as a neighbour building. Prints the best and mean milliseconds of one ShadeAt
// over the daylight hours of 21 June, with and without self-shadowing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fixtures.h"
#include "ombrix_model.h"
#include "platform/run_program.h"
#include "vexorun/model_run.h"
#include "zanmdl/entities.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const fs::path dir = plat::testing::TestFolder("sun_bench", "example");
  const std::string file = (dir / "office20.zan").string();
  const int made = plat::testing::RunProgram(SUN_MAKEEXAMPLE, {file, "10"}, dir);
  vexorun::ModelRun run(nullptr);
  const bool loaded = made == 0 && run.Load(file).status == vexorun::LoadStatus::kLoaded;
  if (!loaded) {
    std::fprintf(stderr, "sun_bench: could not make or read the 20-zone example\n");
    return 1;
  }
  ZanTotalModel* m = run.Model();
  STEPaggr* all = m->GetSTEPaggr(Building::kType, 1);
  Building* office = all && all->First() ? static_cast<Building*>(all->First()->value.inst) : nullptr;
  if (!office) return 1;
  // The neighbour: a block 30 m long, 8 m deep and 12 m high, 6 m south of the facade.
  fixtures::Project block;
  block.building = new Building(m);
  fixtures::TopologyBuilder b(m);
  fixtures::AddPrismRoom(b, block, {{10, -14}, {40, -14}, {40, -6}, {10, -6}}, 0, 12);

  Location where(m);
  where.Latitude(55.4);
  where.Longitude(12.19);
  where.TimeZone(1);
  office->Initialize();
  block.building->Initialize();
  OmbrixModel model;
  model.sun.Locate(&where, 2002);
  model.calendar.Year(2003);
  model.sun.Date(model.calendar.nDay(6, 21), 0);
  model.Build(office);
  auto other = std::make_unique<OmbrixModel>();
  other->Build(block.building);
  model.AddOther(std::move(other));

  std::printf("20-zone office, %zu rooms, with a neighbour building; ShadeAt per call (ms)\n", model.Rooms().size());
  for (int self = 0; self <= 1; ++self) {
    model.selfShadows = self != 0;
    double best = 1e300, sum = 0;
    int calls = 0;
    for (int r = 0; r < runs; ++r)
      for (double hour = 5; hour <= 20; hour += 0.5) {
        const auto t0 = std::chrono::steady_clock::now();
        model.ShadeAt(hour);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, ms);
        sum += ms;
        ++calls;
      }
    std::printf("  self-shadowing %-3s  best %.3f  mean %.3f  (%d calls)\n", self ? "on" : "off", best, sum / calls, calls);
  }
  // What the hours show, for a look at the figures.
  model.selfShadows = false;
  for (double hour = 8; hour <= 18; hour += 2) {
    model.ShadeAt(hour);
    double lit = 0, shadow = 0;
    for (auto* R : model.Rooms())
      for (auto* S : R->faceSides) {
        if (S->sunlit) lit += S->sunlit->Area();
        if (S->shadow) shadow += S->shadow->Area();
      }
    std::printf("  %02.0f:00: %6.1f m2 of sun patches, %6.1f m2 of shadow from the neighbour\n", hour, lit, shadow);
  }
  return 0;
}

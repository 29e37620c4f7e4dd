// View factors of every room of a 20-room building (half box rooms, half L-shaped rooms, whose
// faces hide one another), as the engine's set-up computes them once per run.
#include <benchmark/benchmark.h>

#include <vector>

#include "fixtures.h"
#include "zanmdl/entities.h"
#include "zanmdl/viewfactor.h"

namespace {

struct Building20 {
  ZanTotalModel model;
  fixtures::Project project;
  std::vector<std::vector<Face*>> rooms;

  Building20() {
    fixtures::TopologyBuilder b(&model);
    project.building = new Building(&model);
    for (int i = 0; i < 20; ++i) {
      const double x = (i % 5) * 10.0, y = (i / 5) * 10.0;
      std::vector<std::pair<double, double>> plan;
      if (i % 2 == 0)
        plan = {{x, y}, {x + 5, y}, {x + 5, y + 4}, {x, y + 4}};
      else
        plan = {{x, y}, {x + 6, y}, {x + 6, y + 3}, {x + 3, y + 3}, {x + 3, y + 6}, {x, y + 6}};
      fixtures::RoomParts r = fixtures::AddPrismRoom(b, project, plan, 0, 3);
      r.cell->Initialize();
      std::vector<Face*> f = {r.floor, r.ceiling};
      f.insert(f.end(), r.walls.begin(), r.walls.end());
      rooms.push_back(f);
    }
  }
};

void ViewFactors20Rooms(benchmark::State& state) {
  Building20 b;
  long pairs = 0;
  for (auto _ : state) {
    double sum = 0;
    for (std::vector<Face*>& faces : b.rooms) {
      const bool convex = Face::RoomFacesAreConvex(faces);
      for (size_t i = 0; i < faces.size(); ++i)
        for (size_t j = i + 1; j < faces.size(); ++j) {
          sum += faces[i]->ViewObstructed(faces[j], faces, convex, nullptr, nullptr);
          ++pairs;
        }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["pairs"] = benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(ViewFactors20Rooms)->Unit(benchmark::kMillisecond);

// One obstructed pair of the L-shaped room: the walls at its two ends, seen around the corner.
void ObstructedPairLRoom(benchmark::State& state) {
  ZanTotalModel m;
  fixtures::RoomParts r = fixtures::MakeLRoom(&m).rooms[0];
  r.cell->Initialize();
  std::vector<Face*> faces = {r.floor, r.ceiling};
  faces.insert(faces.end(), r.walls.begin(), r.walls.end());
  for (auto _ : state) benchmark::DoNotOptimize(r.walls[1]->ViewObstructed(r.walls[4], faces, false, nullptr, nullptr));
}
BENCHMARK(ObstructedPairLRoom)->Unit(benchmark::kMillisecond);

}  // namespace

// Costs of the floor-heating model: the layer network solved at every engine step of every
// heated floor, and the grid around a pipe solved once per floor at set-up.
#include <benchmark/benchmark.h>

#include "floor_model.h"

namespace {

// 10 mm tiles, 50 mm screed in 3 nodes, pipes on 30 mm insulation, 200 mm concrete in 4 nodes.
fht::FhtFloorModel Floor() {
  fht::FhtFloorModel m;
  m.AddLayer(0.01, 1.3, 2300, 840);
  for (int i = 0; i < 3; ++i) m.AddLayer(0.05 / 3, 1.4, 2000, 1000);
  m.AddLayer(0.03, 0.036, 20, 1450);
  for (int i = 0; i < 4; ++i) m.AddLayer(0.05, 2.0, 2300, 1000);
  m.SetPipe(0.15, 0.06, 0.02, 0.002, 0.35);
  m.area = 40;
  m.circuits = 5;
  m.dt = 180;
  return m;
}

void BM_LayerStep(benchmark::State& state) {
  fht::FhtFloorModel m = Floor();
  m.rt = 0.08;
  m.BuildLayerNodes(21);
  double supply = 35;
  for (auto _ : state) {
    m.StepLayerModel(400, -50, supply, 0.1);
    benchmark::DoNotOptimize(m.heat);
    supply = supply > 40 ? 35 : supply + 0.01;
  }
}
BENCHMARK(BM_LayerStep);

void BM_GridSetUp(benchmark::State& state) {
  for (auto _ : state) {
    fht::FhtFloorModel m = Floor();
    m.BuildGrid();
    m.PipeResistanceGrid();
    benchmark::DoNotOptimize(m.rt);
  }
  state.counters["nodes"] = static_cast<double>([] {
    fht::FhtFloorModel m = Floor();
    m.BuildGrid();
    return m.axis[0].centre.size() * m.axis[1].centre.size();
  }());
}
BENCHMARK(BM_GridSetUp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

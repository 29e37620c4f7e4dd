// Moist-air functions on the construction and air-handling hot paths.
#include <benchmark/benchmark.h>

#include "qorn5/tx.h"

// t climbs from -20 by 0.37 and wraps once past 40, so each call gets a different temperature.
static void BM_Pvs(benchmark::State& state) {
  double t = -20.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TX::Pvs(t));
    t = t > 40.0 ? -20.0 : t + 0.37;
  }
}
BENCHMARK(BM_Pvs);

// The TX is built inside the loop, so its constructor is timed along with Sat.
static void BM_Saturation(benchmark::State& state) {
  for (auto _ : state) {
    TX s(25.0, 0.008, 400.0);
    benchmark::DoNotOptimize(s.Sat(90.0));
  }
}
BENCHMARK(BM_Saturation);

static void BM_WetBulb(benchmark::State& state) {
  TX s(30.0, 0.01, 400.0);
  for (auto _ : state) benchmark::DoNotOptimize(s.WB());
}
BENCHMARK(BM_WetBulb);

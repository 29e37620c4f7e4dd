// One flow solve of a 20-zone building with 60 openings: a row of zones along a corridor of
// doors, each with two windows on different heights.
#include <benchmark/benchmark.h>

#include <memory>

#include "network.h"
#include "qorn5/simobject.h"

// The building of the bench, kept by the caller.
struct Bench {
  nv::Network net;
  Kappa outdoor{TX(10, 0.005)};
  std::vector<std::unique_ptr<Kappa>> airs;
  int doors[20];
};

static void Make(Bench& bench) {
  nv::Network& net = bench.net;
  Kappa& outdoor = bench.outdoor;
  auto& airs = bench.airs;
  int* doors = bench.doors;
  net.outdoorAir = &outdoor;
  net.windSpeed = 3;
  for (int i = 0; i < 20; ++i) {
    airs.push_back(std::make_unique<Kappa>(TX(20 + 0.2 * i, 0.005)));
    auto z = std::make_unique<nv::Zone>();
    z->name = "Zone" + std::to_string(i);
    z->air = airs.back().get();
    net.zones.push_back(std::move(z));
  }
  auto add = [&](nv::Zone& z, double h, nv::Zone* other, const void* object, double cp) {
    nv::Opening& o = net.AddOpening(z);
    o.name = "o";
    o.object = object ? object : &o;
    o.other = other, o.height = h, o.area = 0.5, o.cd = 0.6, o.cpValue = cp;
  };
  for (int i = 0; i < 20; ++i) {
    nv::Zone& z = *net.zones[i];
    add(z, 0.5 + 3 * (i % 4), nullptr, nullptr, 0.6);
    if (i > 0) add(z, 1, net.zones[i - 1].get(), &doors[i], 0);
    if (i < 19) add(z, 1, net.zones[i + 1].get(), &doors[i + 1], 0);
  }
  for (int i = 0; i < 20; i += 1) add(*net.zones[i], 2.5 + 3 * (i % 4), nullptr, nullptr, -0.3);
}

// One call of the engine: the network rebuilt for the step's openings, then solved.
static void BM_Solve20Zones60Openings(benchmark::State& state) {
  Bench bench;
  Make(bench);
  nv::Network& net = bench.net;
  for (auto _ : state) {
    net.Build(nullptr);
    net.FitArrays(false);
    benchmark::DoNotOptimize(net.SolveFlows({0.01, 32}));
  }
  state.counters["unknowns"] = net.unknowns;
  state.counters["iterations"] = net.lastIterations;
}
BENCHMARK(BM_Solve20Zones60Openings)->Unit(benchmark::kMicrosecond);

static void BM_Build20Zones60Openings(benchmark::State& state) {
  Bench bench;
  Make(bench);
  for (auto _ : state) benchmark::DoNotOptimize(bench.net.Build(nullptr));
}
BENCHMARK(BM_Build20Zones60Openings)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

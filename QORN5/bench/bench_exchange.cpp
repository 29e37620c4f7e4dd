// Per half hour every zone distributes its sources through its taken-share matrix.
#include <benchmark/benchmark.h>

#include <vector>

#include "qorn5/exchange.h"

// Builds n surfaces with areas cycling 1 to 7. Only the last one has kind 2, r 0.1, t 0.3 and flag
// 1. Setup runs outside the loop, so only Distribute is timed.
static void BM_ExchangeDistribute(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<ExchangeSurface> s(n);
  for (int i = 0; i < n; ++i) {
    s[i].kind = i == n - 1 ? 2 : 0;
    s[i].area = 1.0 + i % 7;
    s[i].a = 0.6;
    s[i].r = i == n - 1 ? 0.1 : 0.4;
    s[i].t = i == n - 1 ? 0.3 : 0.0;
  }
  ExchangeSystem sys;
  sys.SetupFromAreas(s, 0.1);
  std::vector<double> d(n, 10.0), q(n, 1.0);
  std::vector<unsigned char> flags(n, 0);
  flags[n - 1] = 1;
  ExchangeResult r;
  r.Resize(n);
  for (auto _ : state) {
    sys.Distribute(d.data(), q.data(), flags.data(), r);
    benchmark::DoNotOptimize(r.toAir);
  }
}
BENCHMARK(BM_ExchangeDistribute)->Arg(8)->Arg(32)->Arg(128);

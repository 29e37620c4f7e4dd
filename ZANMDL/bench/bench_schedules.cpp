// Per-hour and per-step look-ups of a simulation: schedules, day profiles and material curves.
#include <benchmark/benchmark.h>

#include "zanmdl/curves.h"
#include "zanmdl/entities.h"

namespace {

void BM_Scheduled(benchmark::State& state) {
  ZanTotalModel m;
  auto* sys = new System(&m);
  sys->HasComponent(new Component(&m));
  // Four schedules whose hour strings split 1-24 into blocks of six. All share the same day and
  // week strings, and each has a control of its own.
  const char* hours[] = {"1-6", "7-12", "13-18", "19-24"};
  for (const char* h : hours) {
    auto* def = new TimeDefinition(&m);
    def->Hour(h);
    def->Day("1-5");
    def->Week("1-53");
    auto* s = new Schedule(&m);
    s->HasControl(new Control(&m));
    s->HasTimeDefinition(def);
    sys->HasSchedule()->Append(s);
  }
  Component* component = nullptr;
  Control* control = nullptr;
  // hour cycles from 0 to 23, so successive iterations ask for each hour in turn. component and
  // control are reused as out-parameters by every call.
  int hour = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sys->Scheduled(3, 12, 2, hour, &component, &control));
    hour = (hour + 1) % 24;
  }
}
BENCHMARK(BM_Scheduled);

void BM_Profile(benchmark::State& state) {
  ZanTotalModel m;
  auto* p = new DayProfile(&m);
  p->Hour("100% 8-16 50% 17 20% 22-6");
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p->Profile(i));
    i = (i + 1) % 24;
  }
}
BENCHMARK(BM_Profile);

void BM_MoistCurve(benchmark::State& state) {
  ZanTotalModel m;
  STEPaggr points;
  // Twenty points: x runs from 0.05 to 1.0 in steps of 0.05, and y = k²·0.001 rises from 0.001 to
  // 0.4.
  for (int k = 1; k <= 20; ++k) {
    auto* p = new CurvePoint(&m);
    p->X(k / 20.0);
    p->Y(k * k * 0.001);
    points.Append(p);
  }
  MoistCurve c;
  c.Add(&points, true);
  points.Clear();
  double x = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(c.Fx(x) + c.Fy(x * 0.4) + c.Slope(x));
    // x climbs by 0.013 until it is no longer below 1 (0.988 becomes 1.001) and then restarts at
    // 0. Fy gets x·0.4, about 0 to 0.4, which is the span of the points' y.
    x = x < 1 ? x + 0.013 : 0;
  }
}
BENCHMARK(BM_MoistCurve);

}  // namespace

// main() comes from the library's other benchmark source: all of bench/ is one program.


// Writing and reading models of many instances in both forms: the cost per instance must
// stay flat as the model grows (lists appended at their tail, table lookups by hash).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "toy_schema.h"

namespace {

void Quiet(const char*) {}

// n instances: points, and shapes that refer to points written after them; one group lists
// every shape, so one list grows with the model.
void Build(STEPmodel* m, int n) {
  auto* group = new ToyGroup(m);
  group->Id("All");
  for (int i = 0; i < n / 3; ++i) {
    auto* s = new ToyShape(m);
    s->Id(AutoId(TOY_SHAPE, "Shape"));
    s->name = "a shape with a name";
    s->count = i;
    s->weights->Append(0.25 * i);
    s->weights->Append(1.5);
    s->tags->Append("tag");
    auto* a = new ToyPoint(m);
    auto* b = new ToyPoint(m);
    a->x = i;
    b->y = -i;
    s->points->Append(a);
    s->points->Append(b);
    s->anchor = b;
    group->members->Append(s);
  }
}

std::string PathFor(const char* ext) {
  return (std::filesystem::temp_directory_path() / (std::string("koda_bench") + ext)).string();
}

void BM_WriteText(benchmark::State& state) {
  ToyModel m(Quiet);
  Build(&m, static_cast<int>(state.range(0)));
  std::string path = PathFor(".stp");
  for (auto _ : state) benchmark::DoNotOptimize(m.Write(path.c_str()));
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReadText(benchmark::State& state) {
  std::string path = PathFor(".stp");
  {
    ToyModel m(Quiet);
    Build(&m, static_cast<int>(state.range(0)));
    m.Write(path.c_str());
  }
  for (auto _ : state) {
    ToyModel m(Quiet);
    benchmark::DoNotOptimize(m.Read(true, path.c_str()));
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_WriteXml(benchmark::State& state) {
  ToyModel m(Quiet);
  Build(&m, static_cast<int>(state.range(0)));
  std::string path = PathFor(".xml");
  for (auto _ : state) benchmark::DoNotOptimize(m.WriteXml(path.c_str()));
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReadXml(benchmark::State& state) {
  std::string path = PathFor(".xml");
  {
    ToyModel m(Quiet);
    Build(&m, static_cast<int>(state.range(0)));
    m.WriteXml(path.c_str());
  }
  for (auto _ : state) {
    ToyModel m(Quiet);
    m.Name(path.c_str());
    benchmark::DoNotOptimize(m.ReadXml());
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

#define SIZES ->RangeMultiplier(2)->Range(25000, 200000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)
BENCHMARK(BM_WriteText) SIZES;
BENCHMARK(BM_ReadText) SIZES;
BENCHMARK(BM_WriteXml) SIZES;
BENCHMARK(BM_ReadXml) SIZES;

}  // namespace

BENCHMARK_MAIN();

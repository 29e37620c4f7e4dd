// Face queries used by the engine set-up and the view factors, and cell initialisation.
// The counter "allocs" gives heap allocations per iteration: the queries must make none.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "fixtures.h"
#include "zanmdl/entities.h"

namespace {
// Heap allocations counted by the replaced global operator new below, over the whole process.
std::atomic<long> g_allocs{0};
}

// At -O3 g++ inlines these into the benchmarks' static set-up and, seeing malloc inside the
// replaced operator new, takes the free below for a mismatched release.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  // Relaxed order is enough because only the total is read, before and after each timed loop.
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  // A zero-byte request asks malloc for one byte, and a null result becomes std::bad_alloc, as
  // operator new must.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Both delete forms go to free, pairing with the malloc in operator new.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Floor, ceiling, then the walls in the fixture's order.
std::vector<Face*> Faces(const fixtures::RoomParts& r) {
  std::vector<Face*> f = {r.floor, r.ceiling};
  f.insert(f.end(), r.walls.begin(), r.walls.end());
  return f;
}

void FaceQueries(benchmark::State& state) {
  ZanTotalModel m;
  fixtures::RoomParts r = fixtures::MakeLRoom(&m).rooms[0];
  // Initialized before the baseline, so the timed queries read faces that are already set up.
  r.cell->Initialize();
  std::vector<Face*> faces = Faces(r);
  // The baseline is taken after set-up, so only allocations inside the timed loop count.
  // kAvgIterations divides the difference by the iterations, so 0 means none.
  long before = g_allocs.load();
  for (auto _ : state) {
    double sum = 0;
    for (Face* f : faces) {
      sum += f->HasNormal()->z + f->Center()->x + f->Area();
      for (int i = 0; i < f->Verts(); ++i) sum += f->vertex(i)->X();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(g_allocs.load() - before),
                                                benchmark::Counter::kAvgIterations);
}
BENCHMARK(FaceQueries);

void FaceRecompute(benchmark::State& state) {
  ZanTotalModel m;
  fixtures::RoomParts r = fixtures::MakeLRoom(&m).rooms[0];
  std::vector<Face*> faces = Faces(r);
  // One call before the baseline, so any allocation this first call makes falls outside the count.
  for (Face* f : faces) f->AddVertices();
  long before = g_allocs.load();
  for (auto _ : state) {
    for (Face* f : faces) {
      f->AddVertices();
      f->CalcNormalAndCenter();
      f->CalcArea();
    }
    benchmark::DoNotOptimize(faces[0]->area);
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(g_allocs.load() - before),
                                                benchmark::Counter::kAvgIterations);
}
BENCHMARK(FaceRecompute);

void CellInitialize(benchmark::State& state) {
  ZanTotalModel m;
  fixtures::RoomParts r = fixtures::MakeLRoom(&m).rooms[0];
  // Initialized once before the baseline, so the loop counts only what a repeated call allocates.
  r.cell->Initialize();
  long before = g_allocs.load();
  for (auto _ : state) {
    r.cell->Initialize();
    benchmark::DoNotOptimize(r.cell->volume);
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(g_allocs.load() - before),
                                                benchmark::Counter::kAvgIterations);
}
BENCHMARK(CellInitialize);

void CellConvex(benchmark::State& state) {
  ZanTotalModel m;
  fixtures::RoomParts r = fixtures::MakeLRoom(&m).rooms[0];
  r.cell->Initialize();
  // No allocation counter here: only time is measured.
  for (auto _ : state) benchmark::DoNotOptimize(r.cell->Convex());
}
BENCHMARK(CellConvex);

}  // namespace

// Clip rate of random polygon pairs (the shadow and sun-patch hot path), and
// the heap allocations a clip makes (its polygons and vertices come from the
// library's free lists once they are warm).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "geom5/region.h"

namespace {

std::atomic<long> g_allocs{0};

}  // namespace

void* operator new(std::size_t n)
{
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

constexpr int kPairs = 100000;

struct Pair {
    std::unique_ptr<XPolygon2D> s, k;
};

std::unique_ptr<XPolygon2D> RandomPolygon(std::mt19937_64& gen, bool convex)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int n = convex ? 3 + static_cast<int>(u(gen) * 6) : 5 + static_cast<int>(u(gen) * 7);
    const double cx = 3 * u(gen) - 1.5, cy = 3 * u(gen) - 1.5, r = 1 + 2 * u(gen);
    std::vector<double> ang(n);
    for (auto& a : ang) a = 2 * M_PI * u(gen);
    std::sort(ang.begin(), ang.end());
    auto p = std::make_unique<XPolygon2D>(nullptr, 1.0);
    for (double a : ang) {
        const double rr = convex ? r : r * (0.3 + 0.7 * u(gen));
        p->AddVertex(cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    return p;
}

const std::vector<Pair>& Pairs()
{
    static const std::vector<Pair> pairs = [] {
        std::mt19937_64 gen(42);
        std::vector<Pair> v;
        v.reserve(kPairs);
        for (int i = 0; i < kPairs; ++i) v.push_back({RandomPolygon(gen, i % 2 == 0), RandomPolygon(gen, i % 3 != 0)});
        return v;
    }();
    return pairs;
}

// Outside and inside pieces of each pair, as a sunlit patch and its shadow.
void BM_ClipPairs(benchmark::State& state)
{
    const auto& pairs = Pairs();
    XRegion2D out, in;
    long extra = 0, clips = 0;
    for (auto _ : state) {
        for (const Pair& p : pairs) {
            const long before = g_allocs.load(std::memory_order_relaxed);
            out.ClipExterior(p.s.get(), p.k.get());
            in.ClipInterior(p.s.get(), p.k.get());
            extra += g_allocs.load(std::memory_order_relaxed) - before;
            clips += 2;
            out.Close();
            in.Close();
        }
    }
    state.SetItemsProcessed(clips);
    state.counters["clips"] = static_cast<double>(clips);
    // Heap calls per clip (the warm-up of the free lists and of the reused
    // crossing buffers).
    state.counters["heap_allocs_per_clip"] = static_cast<double>(extra) / static_cast<double>(clips);
}
BENCHMARK(BM_ClipPairs)->Unit(benchmark::kMillisecond);

// A face cut by a region of shades, each with its own transmission factor.
void BM_RegionClip(benchmark::State& state)
{
    const auto& pairs = Pairs();
    const int shades = static_cast<int>(state.range(0));
    long done = 0;
    for (auto _ : state) {
        for (int i = 0; i + shades < 2000; i += shades + 1) {
            XRegion2D region;
            for (int j = 1; j <= shades; ++j) region.Copy(pairs[i + j].k.get(), nullptr, 0.5);
            std::unique_ptr<XRegion2D> r(region.Clip(pairs[i].s.get()));
            benchmark::DoNotOptimize(r->Polygons());
            ++done;
        }
    }
    state.SetItemsProcessed(done);
}
BENCHMARK(BM_RegionClip)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Half-hourly sun geometry of a 20-zone office (two storeys of ten rooms, 80 windows, a
// neighbouring block to the south) over the daylight half hours of a year.
#include <benchmark/benchmark.h>

#include "../tests/bench/sunpatch_fixture.h"
#include "qorn5/simwindoor.h"

namespace {

// Builds an office of 20 box rooms, 5 x 6 x 3 m each, in two storeys of ten along x. Each room has
// four 1.5 x 1.5 m openings, two on each of faces 2 and 3, and one 60 x 8 x 9 m block stands as
// another building. It then times the building's sun passes over every daylight half hour of a
// year at latitude 52. Each opening's hole points at its own SimWindoor, and windoors is sized to
// 80 up front so these pointers stay valid. The destructor deletes the rooms and the other
// building.
struct Office {
  sunfix::Geo geo;
  SimBuilding b;
  Location loc;
  std::vector<SimWindoor> windoors;
  std::vector<XRoom*> rooms;
  XBuilding* other = nullptr;

  Office() : windoors(80) {
    int w = 0;
    for (int storey = 0; storey < 2; ++storey)
      for (int i = 0; i < 10; ++i) {
        const double x0 = 5.0 * i, z0 = 3.0 * storey;
        std::vector<sunfix::Opening> openings = {{2, x0 + 0.5, x0 + 2.0, z0 + 0.9, z0 + 2.4},
                                                 {2, x0 + 3.0, x0 + 4.5, z0 + 0.9, z0 + 2.4},
                                                 {3, x0 + 0.5, x0 + 2.0, z0 + 0.9, z0 + 2.4},
                                                 {3, x0 + 3.0, x0 + 4.5, z0 + 0.9, z0 + 2.4}};
        sunfix::Box box = sunfix::MakeBox(geo, {x0, 0, z0}, {x0 + 5, 6, z0 + 3}, openings);
        // w runs from 0 to 79 over 20 rooms with 4 holes each.
        for (XHole* h : box.holes) h->windoor = &windoors[static_cast<size_t>(w++)];
        b.sunRooms.Add(box.room);
        rooms.push_back(box.room);
      }
    other = new XBuilding(nullptr);
    other->rooms.push_back(sunfix::MakeBox(geo, {-5, -20, 0}, {55, -12, 9}, {}, false).room);
    b.otherBuildings.push_back(other);
    loc.latitude = 52;
    b.sun.Locate(&loc, 2001);
  }
  ~Office() {
    for (XRoom* r : rooms) delete r;
    delete other;
  }

  // Runs the pass for every daylight half hour of the year; returns their number.
  template <class Pass>
  int Year(Pass pass) {
    int n = 0;
    for (int day = 1; day <= 365; ++day) {
      b.sun.Date(day, 0);
      for (int k = 0; k < 48; ++k) {
        // Half hours are taken at their midpoints: k 0 gives 0.25 and k 47 gives 23.75.
        b.sun.Time(k * 0.5 + 0.25);
        // Half hours where Hs is not positive are neither run nor counted.
        if (b.sun.Hs() <= 0) continue;
        pass();
        ++n;
      }
    }
    return n;
  }
};

void BM_SunlitFractionsYear(benchmark::State& state) {
  Office office;
  int halfHours = 0;
  // halfHours comes from the last iteration; each iteration covers the same year.
  for (auto _ : state) halfHours = office.Year([&] { office.b.SunlitFractions(); });
  state.counters["halfHours"] = halfHours;
  // The inverted rate gives time per half hour over all iterations.
  state.counters["perHalfHour_us"] =
      benchmark::Counter(static_cast<double>(halfHours) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// A single iteration, because one run already covers the whole year.
BENCHMARK(BM_SunlitFractionsYear)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SunDistributionYear(benchmark::State& state) {
  Office office;
  int halfHours = 0;
  for (auto _ : state) halfHours = office.Year([&] { office.b.SunDistribution(); });
  state.counters["halfHours"] = halfHours;
}
BENCHMARK(BM_SunDistributionYear)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

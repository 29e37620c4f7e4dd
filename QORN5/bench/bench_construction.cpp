// Construction step over a building's worth of constructions: 1000 faces of typical walls,
// floors and partitions (4 to 14 nodes), half of them outer faces with the sky exchange.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "qorn5/boundary.h"
#include "qorn5/options.h"
#include "qorn5/simface.h"
#include "qorn5/sunrad.h"
#include "zanmdl/entities.h"

namespace {

// Each row is one layer: t and r go to the Layer's thickness and resistance, lambda, rho and cp to
// its own ConstructionMaterial's lambda, density and cp.
struct LayerDef {
  double t, lambda, rho, cp, r;
};

// Typical constructions: cavity wall, light timber wall, concrete floor, partition, roof.
const std::vector<std::vector<LayerDef>> kTypes = {
    {{0.108, 0.9, 1800, 840, 0}, {0.1, 0.036, 30, 1400, 0.17}, {0.1, 0.5, 1200, 840, 0}, {0.012, 0.25, 900, 1000, 0}},
    {{0.015, 0.13, 500, 1600, 0}, {0.145, 0.037, 20, 1000, 0}, {0.013, 0.25, 900, 1000, 0}},
    {{0.05, 1.4, 2000, 840, 0}, {0.2, 2.0, 2400, 840, 0}, {0.08, 0.035, 25, 1400, 0}},
    {{0.012, 0.25, 900, 1000, 0}, {0.07, 0.04, 20, 1000, 0.1}, {0.012, 0.25, 900, 1000, 0}},
    {{0.2, 0.04, 100, 1400, 0}, {0.16, 2.0, 2400, 840, 0}},
};

// Holds count faces spread over 20 shared zones and one solar model, then advances them all in
// SubStep. The constructor sets the global options and solar model, and the destructor clears
// both, so they hold only while a Building lives.
class Building {
 public:
  explicit Building(int count) : model(std::make_unique<ZanTotalModel>()) {
    ResetOptions();
    Options().longwaveSky = true;
    solar.reset(CreateSolarModel(0, nullptr, nullptr));
    solar->skyTemp = 265.0;
    SetSolarModel(solar.get());
    // Faces reach these zones round robin by index, so the 20 zones are shared by all faces.
    for (int i = 0; i < 20; ++i) zones.push_back(std::make_unique<SimGround>(nullptr));
    std::vector<ConstructionElement*> elements;
    // Each entry of kTypes becomes one ConstructionElement whose composed_of aggregate lists one
    // Layer per LayerDef, in the table's order.
    for (const auto& type : kTypes) {
      auto* e = new ConstructionElement();
      e->composed_of = new STEPaggr();
      for (const LayerDef& s : type) {
        auto* layer = new Layer();
        layer->thickness = s.t;
        layer->resistance = s.r;
        auto* m = new ConstructionMaterial();
        m->lambda = s.lambda;
        m->density = s.rho;
        m->cp = s.cp;
        layer->made_of = m;
        e->composed_of->Append(layer);
      }
      elements.push_back(e);
    }
    double dtMax = 600;
    int nodes = 0, layers = 0;
    std::string name;
    // Face i takes type i % 5 and zone i % 20 on side 0. Odd faces also get zone (7i + 3) % 20 on
    // side 1; for example i = 1 gives zone 10. Even faces keep one side and are the outer half.
    // All faces are vertical (slope pi/2) with area 10.
    for (int i = 0; i < count; ++i) {
      auto* c = new Construction();
      c->of_type = elements[i % elements.size()];
      c->Trace(false);
      auto f = std::make_unique<SimFace>();
      f->construction = c;
      f->side[0] = zones[i % zones.size()].get();
      if (i % 2) f->side[1] = zones[(i * 7 + 3) % zones.size()].get();
      f->of.slope = 1.5707963267948966;
      f->area = f->balanceArea = 10;
      // TimeStep gets dtMax and updates nodes, layers and name through its reference arguments;
      // the nodes value left after the loop sizes the shared work buffer.
      f->TimeStep(dtMax, nodes, layers, name);
      faces.push_back(std::move(f));
    }
    dt = 600;  // six sub-steps per hour
    // Four slices of n = nodes + 3 doubles each. 4 * (nodes + 2) + 8 = 4 * nodes + 16, which is 4
    // more than the 4 * nodes + 12 they need. With nodes = 14 the buffer has 72 doubles and the
    // slices start at 0, 17, 34 and 51.
    work.assign(4 * (nodes + 2) + 8, 0.0);
    const size_t n = nodes + 3;
    TX initial(20.0, 0.0, 400.0);
    for (auto& f : faces) {
      f->Setup(nullptr, nullptr, nullptr, dt, initial, nullptr, solar->Outdoor());
      // Every face gets the same four scratch slices, so faces are stepped one after another,
      // never at once.
      f->SetTmpHelpers(work.data(), work.data() + n, work.data() + 2 * n, work.data() + 3 * n);
    }
  }
  ~Building() {
    SetSolarModel(nullptr);
    ResetOptions();
  }

  // Air of the sub-step, then every face's step.
  void SubStep(long step, bool paired = false) {
    // Each step advances the phase by 1/144 of a turn. With 600 s sub-steps that is one full sine
    // per 24 h: outdoor air swings 5 ± 6 and zone z swings around 20 + 0.1 z, phase-shifted by z
    // radians.
    const double t = step * (2 * 3.14159265358979 / 144.0);
    solar->Outdoor()->air.T(5 + 6 * std::sin(t));
    for (size_t z = 0; z < zones.size(); ++z) zones[z]->air.air.T(20 + 0.1 * z + std::sin(t + z));
    for (auto& f : faces) f->qImp[0] = 3;
    size_t i = 0;
    // Pairs are taken from the front only while both faces are Pairable. The first pair that is
    // not stops the pairing, and the loop below steps every remaining face singly.
    if (paired)
      for (; i + 1 < faces.size() && faces[i]->Pairable() && faces[i + 1]->Pairable(); i += 2)
        SimFace::TmpDistPair(*faces[i], *faces[i + 1], dt);
    for (; i < faces.size(); ++i) faces[i]->TmpDist(dt);
  }

  std::unique_ptr<ZanTotalModel> model;
  std::unique_ptr<SunradModel> solar;
  std::vector<std::unique_ptr<SimGround>> zones;
  std::vector<std::unique_ptr<SimFace>> faces;
  std::vector<double> work;
  double dt = 600;
};

constexpr int kFaces = 1000;

// One sub-step of every face, repeated.
void BM_ConstructionSubStep(benchmark::State& state) {
  Building b(kFaces);
  long step = 0;
  for (auto _ : state) b.SubStep(step++);
  // Seconds per construction step (shown with an SI prefix, "n" for nanoseconds).
  state.counters["per_construction_step"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFaces,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ConstructionSubStep)->Unit(benchmark::kMillisecond);

// The same with neighbouring faces stepped in pairs, as the time loop does.
void BM_ConstructionSubStepPaired(benchmark::State& state) {
  Building b(kFaces);
  long step = 0;
  for (auto _ : state) b.SubStep(step++, true);
  state.counters["per_construction_step"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFaces,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ConstructionSubStepPaired)->Unit(benchmark::kMillisecond);

// A simulated year of sub-steps (8760 h x 6) for all faces.
void BM_ConstructionYear(benchmark::State& state) {
  Building b(kFaces);
  // 8760 h × 6 sub-steps = 52560 sub-steps, run once and timed by wall clock.
  const long steps = 8760L * 6;
  for (auto _ : state)
    for (long s = 0; s < steps; ++s) b.SubStep(s);
  state.counters["per_construction_step"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * steps * kFaces,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ConstructionYear)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

// Moisture step and phase-change step of constructions: 200 moist walls (refined nodes at both
// room sides) and 200 walls with a phase-change layer, one sub-step each per iteration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qorn5/boundary.h"
#include "qorn5/options.h"
#include "qorn5/simface.h"
#include "zanmdl/entities.h"

namespace {

// Builds 200 simulated walls that all share one construction type with one 0.2 m layer, and times
// one moisture or phase-change sub-step over all of them per iteration. Walls creates the model
// objects and lets each SimFace pick its nodes through TimeStep with a 600 s step. It then runs
// Setup and hands every face the same scratch buffer. The benchmarks call MoistDist, MoistDistPair
// or TmpDistPcm on the faces. Points appends (x, y) points to a curve list, creating the list when
// it is null.
void Points(STEPaggr*& list, std::initializer_list<std::pair<double, double>> pts) {
  if (!list) list = new STEPaggr;
  for (auto [x, y] : pts) {
    auto* p = new CurvePoint;
    p->X(x);
    p->Y(y);
    list->Append(p);
  }
}

struct Walls {
  std::unique_ptr<ZanTotalModel> model = std::make_unique<ZanTotalModel>();
  // The two side air nodes are shared by every face; their air states are set only after all faces
  // are set up.
  SimGround a{nullptr}, b{nullptr};
  Kappa outdoor;
  std::vector<std::unique_ptr<SimFace>> faces;
  std::vector<double> work;

  Walls(int count, bool moisture) {
    // Options start from their reset state, so the moisture flag set next is the only option the
    // walls change.
    ResetOptions();
    Options().moisture = moisture;
    ConstructionMaterial* m;
    if (moisture) {
      auto* mm = new MoistureMaterial;
      // Sorption and desorption differ below full humidity, so wetting and drying give different
      // moisture contents at the same relative humidity.
      Points(mm->sorption_curve, {{0, 0}, {0.3, 0.004}, {0.6, 0.008}, {0.8, 0.014}, {1.0, 0.05}});
      Points(mm->desorption_curve, {{0, 0}, {0.3, 0.006}, {0.6, 0.011}, {0.8, 0.017}, {1.0, 0.05}});
      Points(mm->delta_rh_curve, {{0, 2e-11}, {0.5, 2.5e-11}, {1.0, 4e-11}});
      m = mm;
    } else {
      m = new ConstructionMaterial;
      auto* p = new PcmMaterial;
      // Melting rises steeply from 22 to 26 and solidifying from 18 to 22, so the layer's enthalpy
      // depends on the direction of the temperature change.
      Points(p->melt_curve, {{0, 0}, {22, 22000}, {26, 122000}, {40, 136000}});
      Points(p->solid_curve, {{0, 0}, {18, 18000}, {22, 118000}, {40, 136000}});
      Points(p->lambda_curve, {{0, 0.2}, {40, 0.2}});
      m->has_pcm = p;
    }
    m->lambda = 0.6;
    m->density = 1600;
    m->cp = 850;
    auto* e = new ConstructionElement;
    e->composed_of = new STEPaggr;
    auto* layer = new Layer;
    layer->thickness = 0.2;
    layer->made_of = m;
    e->composed_of->Append(layer);
    // One initial state serves all faces; it is passed on only for moisture walls.
    auto* init = new MoistInit;
    init->default_t = 20;
    init->default_rh = 50;
    init->default_first_lay = 25;
    init->default_expansion = 1.5;
    int maxNodes = 0;
    for (int i = 0; i < count; ++i) {
      auto* c = new Construction;
      c->of_type = e;
      c->thickness = 0.2;
      c->Trace(false);
      auto f = std::make_unique<SimFace>();
      f->construction = c;
      f->side[0] = &a;
      f->side[1] = &b;
      f->area = 10;
      double dt = 600;
      int nodes = 0, layers = 0;
      std::string name;
      // The TimeStep overload follows the wall kind; it fills nodes, layers and name for the 600 s
      // step.
      if (moisture)
        f->TimeStep(dt, nodes, layers, init, name);
      else
        f->TimeStep(dt, nodes, layers, name);
      f->Setup(nullptr, nullptr, nullptr, 600, TX(20, 0.007), moisture ? init : nullptr, &outdoor);
      // The largest node count sizes the shared scratch buffer below.
      maxNodes = std::max(maxNodes, f->nodeCount);
      faces.push_back(std::move(f));
    }
    // Every face gets the same four slices, which start n = maxNodes + 1 apart. For example,
    // maxNodes 20 gives 88 doubles, and the last slice starts at 63 and ends at 84.
    work.assign(static_cast<size_t>(4 * (maxNodes + 2)), 0.0);
    const size_t n = static_cast<size_t>(maxNodes) + 1;
    for (auto& f : faces) f->SetTmpHelpers(work.data(), work.data() + n, work.data() + 2 * n, work.data() + 3 * n);
    // Fixed climates of 24 degC and 5 degC on the two sides drive the flow through every wall.
    a.air = Kappa(TX(24, 0.009));
    b.air = Kappa(TX(5, 0.004));
  }
};

void BM_MoistureStep(benchmark::State& state) {
  Walls w(200, true);
  for (auto _ : state)
    for (auto& f : w.faces) f->MoistDist(600);
  // One item is one face sub-step, so there are 200 per iteration.
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_MoistureStep);

// As the year runs it: each step starts from temperatures the construction step has just moved
// (by hundredths of a kelvin, up and down), so every node takes its saturation pressure anew.
// Argument: 0 the one-node loops, 1 four nodes to a register (where the processor has them),
// 2 as 1 with the faces in pairs.
void BM_MoistureStepMovingTemperatures(benchmark::State& state) {
  Walls w(200, true);
  // The wide path is used only when it was already on and the argument is 1 or 2; the flag is
  // restored after the loop.
  const bool wide = MoistLayerList::wide;
  MoistLayerList::wide = wide && state.range(0) > 0;
  const bool pairs = state.range(0) == 2;
  int step = 0;
  for (auto _ : state) {
    // The first step moves by -0.011 and the next by +0.013, so temperatures drift by only 0.002 K
    // per two steps.
    const double shift = (step++ & 1) ? 0.013 : -0.011;
    for (auto& f : w.faces) {
      // Bounded by both the face's node count and the size of the moisture state.
      const int n = std::min(f->nodeCount, static_cast<int>(f->moist.state.size()));
      for (int i = 0; i < n; ++i) {
        // Tm keeps the temperature before the shift. On the first step node 10 moves by -0.011 x
        // 1.1 = -0.0121 K.
        f->moist.state[static_cast<size_t>(i)].Tm = f->tx[static_cast<size_t>(i)].T();
        f->tx[static_cast<size_t>(i)].T(f->tx[static_cast<size_t>(i)].T() + shift * (1.0 + 0.01 * i));
      }
    }
    // Faces are taken two at a time; with 200 faces every face is stepped once.
    if (pairs)
      for (size_t i = 0; i + 1 < w.faces.size(); i += 2) SimFace::MoistDistPair(*w.faces[i], *w.faces[i + 1], 600);
    else
      for (auto& f : w.faces) f->MoistDist(600);
  }
  MoistLayerList::wide = wide;
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_MoistureStepMovingTemperatures)->Arg(0)->Arg(1)->Arg(2);

void BM_PhaseChangeStep(benchmark::State& state) {
  Walls w(200, false);
  for (auto _ : state)
    for (auto& f : w.faces) f->TmpDistPcm(600);
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_PhaseChangeStep);

}  // namespace

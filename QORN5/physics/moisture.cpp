// Moisture in constructions: vapour diffusion through the moisture nodes with sorption and
// hysteresis as the storage, surface moisture resistances, filtration and ventilated cavities.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

#include "platform/text.h"
#include "qorn5/model_hints.h"
#include "qorn5/options.h"
#include "qorn5/services.h"
#include "qorn5/simface.h"
#include "qorn5/sunrad.h"
#include "zanmdl/curves.h"
#include "zanmdl/entities.h"
#include "wide.h"

namespace {

constexpr double kKelvin = 273.15;
constexpr double kRv = 461.5;
constexpr double kPhiMin = 4.5e-5;
constexpr double kMinThickness = 1e-5;

double NodeThickness() {
  double d = Options().layerThick;
  return d > 0 ? d : 0.05;
}

double ClampPhi(double phi) { return std::clamp(phi, kPhiMin, 1.0); }

bool CurveUsable(const STEPaggr* a) { return a && a->First(); }

// Relative humidity at T of a humidity ratio.
double PhiOfRatio(double T, double x) {
  TX t(T, x);
  return t.RH();
}

struct MLayer {
  double d = 0, R = 0, Z = 0;
  double phi = 0.8;    // initial relative humidity (fraction)
  double raw = -1;     // list value of the layer, -1 none
  MoistureMaterial* m = nullptr;
  std::vector<double> nodes;  // refined thicknesses, side-0 order
};

double Depth(const MoistureMaterial* m, double dxmax) {
  double q = m ? m->PenetrationDepth() : 0.0;
  if (q < 1e-5 || q > dxmax) q = dxmax;
  return q;
}

// Fine nodes from one side over `order` (layer indices in the order seen from that side).
void Refine(std::vector<MLayer>& layers, const std::vector<int>& order, bool fromSide1, double f, double e,
            double dxmax) {
  if (order.empty()) return;
  double p = Depth(layers[order[0]].m, dxmax);
  double a = f * std::min(p, dxmax);
  for (size_t j = 0; j < order.size(); ++j) {
    MLayer& L = layers[static_cast<size_t>(order[j])];
    double t = 0;
    if (L.Z > 0 && L.m && L.m->DeltaRh()) {
      t = f * L.Z * L.m->DeltaRh()->Fx(L.phi);
      if (t > dxmax) t = dxmax;
    }
    if (j > 0) {
      const double q = Depth(L.m, dxmax);
      a = a * q / p;
      if (a > dxmax) a = dxmax;
      p = q;
    }
    const double first = std::max(t, a);
    if (first >= dxmax || !(first > 0)) return;
    std::vector<double> th;
    double x = first, sum = 0;
    th.push_back(x);
    sum = x;
    while (L.d - sum > 1e-5 && th.size() < 100000) {
      x = std::min(dxmax, x * e);
      th.push_back(x);
      sum += x;
    }
    const double scale = L.d / sum;
    for (double& v : th) v *= scale;
    const double innermost = th.back();
    if (fromSide1) std::reverse(th.begin(), th.end());
    L.nodes = std::move(th);
    a = innermost * e;
    if (a >= dxmax) return;
  }
}

// Look-ups of a node's curves, in the order of the kept segment numbers (MoistNodeState).
enum HeldLookUp { kDeltaFx, kSorpFx, kDesorpFx, kSorpFy, kDesorpFy };

// A node's copy of the segment a look-up keeps.
void Hold(MoistLayerList& ml, int look, int i, const CurveSegment& c) {
  ml.held[look][0][i] = c.lo;
  ml.held[look][1][i] = c.hi;
  ml.held[look][2][i] = c.to;
  ml.held[look][3][i] = c.slope;
}

// The held copies of node i's kept segments (empty, so searched, where it has no curve).
void HoldAll(MoistLayerList& ml, int i) {
  const MoistNodeState& s = ml.state[static_cast<size_t>(i)];
  Hold(ml, kDeltaFx, i, s.delta ? s.delta->KeptX(s.segDelta) : kNoCurveSegment);
  Hold(ml, kSorpFx, i, s.sorp ? s.sorp->KeptX(s.segSorp) : kNoCurveSegment);
  Hold(ml, kDesorpFx, i, s.desorp ? s.desorp->KeptX(s.segDesorp) : kNoCurveSegment);
  Hold(ml, kSorpFy, i, s.sorp ? s.sorp->KeptY(s.segSorpU) : kNoCurveSegment);
  Hold(ml, kDesorpFy, i, s.desorp ? s.desorp->KeptY(s.segDesorpU) : kNoCurveSegment);
}

// Each node's group into the node's state, so that the step walks the nodes alone.
void UnpackGroups(MoistLayerList& ml, double dt) {
  int i = 1;
  for (MoistGroup* g = ml.first; g; g = g->next) {
    MoistureMaterial* m = g->material;
    // The curves as built by the material's set-up.
    g->capFactor = m ? m->density * g->dx / dt : 0.0;
    for (int j = 0; j < g->count && i < ml.n - 1; ++j, ++i) {
      MoistNodeState& s = ml.state[static_cast<size_t>(i)];
      const MoistCurve* sorp = m ? m->sorption : nullptr;
      const MoistCurve* desorp = m ? m->desorption : nullptr;
      const MoistCurve* delta = m ? m->delta_rh : nullptr;
      // Kept segments name segments of the node's own curves.
      if (sorp != s.sorp || desorp != s.desorp || delta != s.delta)
        s.segDelta = s.segSorp = s.segDesorp = s.segSorpU = s.segDesorpU = 0;
      s.sorp = sorp;
      s.desorp = desorp;
      s.delta = delta;
      HoldAll(ml, i);
      ml.halfDx[i] = 0.5 * g->dx;
      ml.zBefore[i] = j == 0 ? g->Z : 0.0;
      ml.capFactor[i] = g->capFactor;
      ml.rCap[i] = g->capFactor > 0 ? 1.0 / g->capFactor : 0.0;
    }
  }
  ml.unpackedDt = dt;
}

}  // namespace

// ---- MoistLayerList -------------------------------------------------------------------------

MoistLayerList::~MoistLayerList() { Clear(); }

MoistGroup* MoistLayerList::AddGroup(int count, double dx, MoistureMaterial* material) {
  auto* g = new MoistGroup;
  g->count = count;
  g->dx = dx;
  g->material = material;
  if (last)
    last->next = g;
  else
    first = g;
  last = g;
  n += count;
  return g;
}

void MoistLayerList::Clear() {
  while (first) {
    MoistGroup* g = first;
    first = g->next;
    delete g;
  }
  last = nullptr;
  n = 2;
  Z2 = 0;
  hasCavity = false;
}

const char* MoistLayerList::NodeName(int i) const {
  if (i < 0) return nullptr;
  if (i == 0) return "Surf1";
  int start = 1;
  for (const MoistGroup* g = first; g; g = g->next) {
    if (i < start + g->count) return g->material ? g->material->name.c_str() : "";
    start += g->count;
  }
  return "Surf2";
}

void MoistLayerList::SetTmpHelpers(double* w0, double* w1, double* w2, double* w3) {
  work[0] = w0;
  work[1] = w1;
  work[2] = w2;
  work[3] = w3;
}

bool MoistLayerList::Setup(Construction* c, MoistInit* init, TX* nodes) {
  if (n < 2 || !nodes) return false;
  construction = c;
  constexpr int kLanes = 11 + 5 * 4;
  try {
    block.assign(static_cast<size_t>(7 * n + 2), 0.0);
    state.assign(static_cast<size_t>(n), MoistNodeState{});
    lane.assign(static_cast<size_t>(kLanes * n), 0.0);
  } catch (const std::bad_alloc&) {
    block.clear();
    state.clear();
    lane.clear();
    return false;
  }
  double* a = lane.data();
  for (double** p : {&pvsT, &pvs, &rPvs, &us, &ud, &xi, &wet, &halfDx, &zBefore, &capFactor, &rCap}) {
    *p = a;
    a += n;
  }
  for (auto& look : held)
    for (double*& p : look) {
      p = a;
      a += n;
    }
  for (int k = 0; k < n; ++k) {
    pvsT[k] = std::numeric_limits<double>::quiet_NaN();
    wet[k] = 1;
    for (int look = 0; look < 5; ++look) Hold(*this, look, k, kNoCurveSegment);
  }
  double* b = block.data();
  lower = b;
  diag = b + n;
  upper = b + 2 * n;
  Kv = b + 3 * n;
  cap = Kv + n + 1;
  u = cap + n;
  g = u + n;

  const double defT = init ? init->default_t : 20.0;
  const double defValue = init ? init->default_rh : 80.0;
  const bool mc = init && init->mc;
  hasCavity = false;
  int i = 1;
  for (MoistGroup* grp = first; grp; grp = grp->next) {
    grp->cavityFlow = 0;
    grp->cavityZeta = 0;
    grp->ventilated = 0;
    if (grp->material && grp->material->VentAirGap()) SetupCavity(grp);
    const double value = grp->initValue >= 0 ? grp->initValue : defValue;
    MoistCurve* sorp = grp->material ? grp->material->Sorption() : nullptr;
    for (int j = 0; j < grp->count && i < n - 1; ++j, ++i) {
      TX& t = nodes[i];
      const double pvs = TX::Pvs(t.T());
      if (mc) {
        u[i] = value;
        t.Pv(pvs * ClampPhi(sorp ? sorp->Fy(value) : 0.8));
      } else {
        const double phi = value * 0.01;
        t.Pv(phi * pvs);
        u[i] = sorp ? sorp->Fx(phi) : 0.0;
      }
      state[static_cast<size_t>(i)].Tm = defT;
      us[i] = u[i] - 0.001;
      ud[i] = u[i] + 0.001;
    }
  }
  nodes[0].Pv(nodes[1].Pv());
  nodes[n - 1].Pv(nodes[n - 2].Pv());
  u[0] = u[1];
  u[n - 1] = u[n - 2];
  state[0].Tm = defT;
  state[static_cast<size_t>(n - 1)].Tm = defT;
  g[0] = g[n] = 0;
  unpackedDt = 0;
  return true;
}

// ---- moisture layers and the time step limit -------------------------------------------------

bool SimFace::TimeStep(double& dt, int& maxNodes, int& maxLayers, MoistInit* init, std::string& name) {
  PvsTable::Prepare();
  const plat::WindowHandle window = EngineMainWindow();
  BuildingElement* element = construction ? construction->of_type : nullptr;
  if (!element) {
    ShowMessage(window, qorn5hints::NoConstructionElement(construction),
                construction ? construction->represented_by : nullptr);
    return false;
  }
  // 2. Defaults.
  double T0 = 20, phi0 = 0.8, f = 0.25, e = 1.5;
  ConstList* list = nullptr;
  if (init) {
    T0 = init->default_t;
    phi0 = init->mc ? PhiOfRatio(T0, init->default_rh) : init->default_rh * 0.01;
    f = init->default_first_lay * 0.01;
    e = init->default_expansion;
    list = init->FindConst(construction, false);
    if (list) {
      trace = list->trace != 0;
      construction->Trace(trace);
    }
  }
  if (!(e >= 1.0)) e = 1.5;
  if (!(f > 0)) f = 0.25;
  const double dxmax = NodeThickness();
  STEPlist* listValue = list && list->rh ? list->rh->First() : nullptr;

  // 3. Layers.
  moist.Clear();
  moist.construction = construction;
  std::vector<MLayer> layers;
  double pending = 0, total = 0;
  if (element->composed_of) {
    for (STEPlist* node = element->composed_of->First(); node; node = node->next) {
      auto* layer = dynamic_cast<Layer*>(node->value.inst);
      if (!layer) continue;
      if (layer->made_of) {
        if (layer->thickness < kMinThickness) {
          ShowMessage(window, "No thickness of material layer", element);
          return false;
        }
        auto* m = dynamic_cast<MoistureMaterial*>(layer->made_of);
        if (!m || !(m->lambda > 0) || !CurveUsable(m->sorption_curve) || !CurveUsable(m->desorption_curve) ||
            !CurveUsable(m->delta_rh_curve)) {
          ShowMessage(window, "Undefined Moisture Material", element);
          return false;
        }
        m->Setup();
        MLayer L;
        L.d = layer->thickness;
        L.R = layer->resistance;
        L.Z = pending;
        L.m = m;
        L.phi = phi0;
        if (listValue) {
          L.raw = listValue->value.real;
          L.phi = init && init->mc ? PhiOfRatio(T0, L.raw) : L.raw * 0.01;
          listValue = listValue->next;
        }
        pending = 0;
        total += L.d;
        layers.push_back(std::move(L));
      } else {
        pending = layer->resistance;
        if (pending < 1e-5) ShowMessage(window, "@Missing moisture resistance?", construction);
      }
    }
  }

  if (total >= kMinThickness && !layers.empty()) {
    moist.Z2 = pending;
    // 5. Where the fine nodes start.
    std::vector<int> from0, from1;
    const int count = static_cast<int>(layers.size());
    if (!side[0]) {
      for (int j = count - 1; j >= 0; --j) from1.push_back(j);
    } else if (!side[1]) {
      for (int j = 0; j < count; ++j) from0.push_back(j);
    } else {
      const double J = total / 2.0;
      double start = 0;
      int cut = count - 1;
      for (int j = 0; j < count; ++j) {
        if (J <= start + layers[j].d + 1e-12) {
          cut = j;
          break;
        }
        start += layers[j].d;
      }
      const double inLayer = J - start;
      int lastSide0 = cut;
      if (J > 1e-5 && layers[cut].d - inLayer > 1e-4 && inLayer > 1e-4) {
        MLayer rest = layers[cut];
        rest.d = layers[cut].d - inLayer;
        rest.Z = 0;
        rest.R = 0;
        layers[cut].d = inLayer;
        layers.insert(layers.begin() + cut + 1, std::move(rest));
      } else if (inLayer <= 1e-4) {
        lastSide0 = cut - 1;
      }
      const int n2 = static_cast<int>(layers.size());
      for (int j = 0; j <= lastSide0; ++j) from0.push_back(j);
      for (int j = n2 - 1; j > lastSide0; --j) from1.push_back(j);
    }
    // 6. Refinement.
    Refine(layers, from0, false, f, e, dxmax);
    Refine(layers, from1, true, f, e, dxmax);
    // 7. Groups and limits.
    const double pvs0 = TX::Pvs(T0);
    for (MLayer& L : layers) {
      MoistCurve* sorp = L.m->Sorption();
      MoistCurve* delta = L.m->DeltaRh();
      if (!L.nodes.empty()) {
        bool firstGroup = true;
        for (double dx : L.nodes) {
          MoistGroup* g = moist.AddGroup(1, dx, L.m);
          g->initValue = L.raw;
          if (firstGroup) {
            g->R = L.R;
            g->Z = L.Z;
          }
          firstGroup = false;
        }
      } else {
        int k = static_cast<int>(L.d / dxmax + 0.0001);
        k = std::max(1, k);
        MoistGroup* g = moist.AddGroup(k, L.d / k, L.m);
        g->initValue = L.raw;
        g->R = L.R;
        g->Z = L.Z;
        const double dl = delta->Fx(L.phi);
        if (dl > 0 && pvs0 > 0) {
          const double tau = sorp->Slope(L.phi) * L.m->density * dxmax * dxmax * 1.25 / (pvs0 * dl);
          if (tau > 0 && tau < dt) {
            dt = tau;
            name = element->name.c_str();
          }
        }
      }
    }
    // 8. Limits of the groups at the default humidity.
    for (MoistGroup* g = moist.first; g; g = g->next) {
      const double dl = g->material->DeltaRh()->Fx(phi0);
      if (!(dl > 0) || !(pvs0 > 0)) continue;
      const double tau = g->material->Sorption()->Slope(phi0) * g->material->density * g->dx * g->dx * 0.5 /
                         (pvs0 * dl);
      if (tau > 0 && tau < dt) {
        dt = tau;
        name = element->name.c_str();
      }
    }
  }

  // 9. Trace.
  if (trace) {
    double sum = 0;
    for (MoistGroup* g = moist.first; g; g = g->next) sum += g->count * g->dx;
    ShowMessage(window, plat::Format("@Layers: %s (%lg m):", construction->Id(), sum), face);
    int idx = 0;
    for (MoistGroup* g = moist.first; g; g = g->next, ++idx)
      ShowNotice(window,
                 plat::Format("%d: %2d %6.6lf (%lg %lg) %s", idx, g->count, g->dx, g->R, g->Z,
                              g->material ? g->material->name.c_str() : ""),
                 nullptr);
    if (moist.Z2 != 0) ShowNotice(window, plat::Format("Z2: %lg", moist.Z2), nullptr);
  }
  maxNodes = std::max(maxNodes, moist.n - 2);
  maxLayers = std::max(maxLayers, moist.n);
  return true;
}

// ---- one moisture step ------------------------------------------------------------------------

namespace {

// The rows eliminated from both ends towards a middle row: the two sweeps do not wait for
// each other, so their chains overlap. Each row takes one reciprocal of its pivot; the
// products of a row's neighbour terms are formed before, so a chain waits on the reciprocal
// and one multiply-add per row, and the right-hand sides follow off the chain. The rows'
// neighbour terms come negated (L(j) = -lower, U(j) = -upper: a link's conductance as it
// stands); every sign is folded exactly, so the answer is the one of the signed rows.
// e holds the negated eliminated terms; y may lie over d (a row's y follows its d, the
// middle row's d is taken first).
// The back substitution also takes the inner links' flows g[1..n-1] through conductances Kv
// as each link's second pressure comes.
// In steps (Ends, then Both while Front, Back while Back, Middle, then Out while Out and
// OutBack while OutBack), so that two faces' chains can go side by side.
template <class Lower, class Upper>
struct Elimination {
  int n;
  Lower L;
  Upper U;
  const double* di;
  const double* d;
  double* e;
  double* y;
  TX* T;
  const double* Kv;
  double* g;
  int mid = n / 2, j = 1, k = n - 2;
  double rf = 0, rb = 0, pf = 0, pb = 0;
  double dm = 0;  // the middle row's right-hand side (the back sweep may pass the middle row)

  [[gnu::always_inline]] void Ends() {
    dm = d[mid];
    rf = 1.0 / di[0];
    e[0] = U(0) * rf;
    y[0] = d[0] * rf;
    rb = 1.0 / di[n - 1];
    e[n - 1] = L(n - 1) * rb;
    y[n - 1] = d[n - 1] * rb;
  }
  bool Front() const { return j < mid; }
  [[gnu::always_inline]] void Both() {
    const double lf = L(j), ub = U(k);
    const double mf = lf * U(j - 1), mb = ub * L(k + 1);
    rf = 1.0 / (di[j] - mf * rf);
    e[j] = U(j) * rf;
    y[j] = (d[j] + lf * y[j - 1]) * rf;
    rb = 1.0 / (di[k] - mb * rb);
    e[k] = L(k) * rb;
    y[k] = (d[k] + ub * y[k + 1]) * rb;
    ++j;
    --k;
  }
  bool Back() const { return k > mid; }
  [[gnu::always_inline]] void BackRow() {
    const double ub = U(k);
    const double mb = ub * L(k + 1);
    rb = 1.0 / (di[k] - mb * rb);
    e[k] = L(k) * rb;
    y[k] = (d[k] + ub * y[k + 1]) * rb;
    --k;
  }
  [[gnu::always_inline]] void Middle() {
    const double lm = L(mid), um = U(mid);
    const double pm = (dm + lm * y[mid - 1] + um * y[mid + 1]) / (di[mid] - lm * e[mid - 1] - um * e[mid + 1]);
    T[mid].Pv(pm);
    pf = pb = pm;
    j = mid - 1;
    k = mid + 1;
  }
  bool Out() const { return j >= 0; }
  [[gnu::always_inline]] void OutRow() {
    const double pj = y[j] + pf * e[j];
    T[j].Pv(pj);
    g[j + 1] = Kv[j + 1] * (pj - pf);
    pf = pj;
    --j;
    if (k < n) OutBackRow();
  }
  bool OutBack() const { return k < n; }
  [[gnu::always_inline]] void OutBackRow() {
    const double pk = y[k] + pb * e[k];
    T[k].Pv(pk);
    g[k] = Kv[k] * (pb - pk);
    pb = pk;
    ++k;
  }
};

template <class Lower, class Upper>
Elimination(int, Lower, Upper, const double*, const double*, double*, double*, TX*, const double*, double*)
    -> Elimination<Lower, Upper>;

template <class E>
[[gnu::always_inline]] inline void Eliminate(E x) {
  x.Ends();
  while (x.Front()) x.Both();
  while (x.Back()) x.BackRow();
  x.Middle();
  while (x.Out()) x.OutRow();
  while (x.OutBack()) x.OutBackRow();
}

// Two faces' eliminations, their chains side by side while both have rows left.
template <class E>
[[gnu::always_inline]] inline void EliminatePair(E a, E b) {
  a.Ends();
  b.Ends();
  while (a.Front() && b.Front()) {
    a.Both();
    b.Both();
  }
  while (a.Front()) a.Both();
  while (b.Front()) b.Both();
  while (a.Back() && b.Back()) {
    a.BackRow();
    b.BackRow();
  }
  while (a.Back()) a.BackRow();
  while (b.Back()) b.BackRow();
  a.Middle();
  b.Middle();
  while (a.Out() && b.Out()) {
    a.OutRow();
    b.OutRow();
  }
  while (a.Out()) a.OutRow();
  while (b.Out()) b.OutRow();
  while (a.OutBack()) a.OutBackRow();
  while (b.OutBack()) b.OutBackRow();
}

// ---- the node loops: one node (double) or four to a register (Quad) ----

using Quad = double __attribute__((vector_size(32)));

// The four-node forms are built by g++ only: clang refuses a wider register passed between a
// wide loop and the generic helpers it inlines (they are compiled for the plain processor), so
// its builds (the fuzz targets) take the one-node forms, which give the same bits.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define VEXO_MOIST_WIDE 1
#else
#define VEXO_MOIST_WIDE 0
#endif

// The forms below that take or give a Quad are always inlined into the wider step, never
// called across objects, so the register convention of a call never applies to them (the
// compiler's note on it comes at the end of the file).
#pragma GCC diagnostic ignored "-Wpsabi"

// One node's value, or four nodes' from i on.
template <class V>
[[gnu::always_inline]] inline V Ld(const double* p) {
  if constexpr (std::is_same_v<V, double>) {
    return *p;
  } else {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
}
template <class V>
[[gnu::always_inline]] inline void St(double* p, const V& v) {
  if constexpr (std::is_same_v<V, double>)
    *p = v;
  else
    std::memcpy(p, &v, sizeof v);
}
template <class V>
[[gnu::always_inline]] inline V Splat(double x) {
  if constexpr (std::is_same_v<V, double>)
    return x;
  else
    return V{x, x, x, x};
}
// a where m holds, else b (every lane computed: the lanes' answers are the one node's).
template <class M, class V>
[[gnu::always_inline]] inline V Sel(const M& m, const V& a, const V& b) {
  return m ? a : b;
}
// std::max and ClampPhi, as they compare.
template <class V>
[[gnu::always_inline]] inline V Max(const V& a, const V& b) {
  return Sel(a < b, b, a);
}
template <class V>
[[gnu::always_inline]] inline V Clamp(const V& phi) {
  return Sel(phi < kPhiMin, Splat<V>(kPhiMin), Sel(1.0 < phi, Splat<V>(1.0), phi));
}
template <class V>
[[gnu::always_inline]] inline auto Near(const V& a, const V& b) {
  if constexpr (std::is_same_v<V, double>)
    return std::fabs(a - b) < 1e-10;
  else
    return Sel(a - b < 0.0, b - a, a - b) < 1e-10;  // |a - b| < 1e-10 (a - b = -(b - a))
}

// A held segment's answer at v.
template <class V>
[[gnu::always_inline]] inline V HeldAt(double* const* h, int i, const V& v) {
  return Ld<V>(h[2] + i) + Ld<V>(h[3] + i) * (v - Ld<V>(h[0] + i));
}

// What the step works on besides the node arrays of MoistLayerList.
struct StepNodes {
  MoistLayerList& ml;
  MoistNodeState* st;
  TX* T;
  double* y;  // 1 / Pvs(Tm)
  double* r;  // the nodes' half resistances, r[0] = 0
  double* c;  // capacities per step
  double* d;  // the rows' right-hand sides (c Pv / Pvs(Tm)), left by the capacity loop
  double* u;
  const double* gl;  // link flows
};

// Look-ups outside the held segment: searched from the kept one, whose copy is held anew.
[[gnu::noinline]] double MissFx(StepNodes& s, int i, double v) {
  MoistNodeState& n = s.st[i];
  if (!n.delta) return 0.0;
  const double a = n.delta->Fx(v, n.segDelta);
  Hold(s.ml, kDeltaFx, i, n.delta->KeptX(n.segDelta));
  return a;
}
[[gnu::noinline]] MoistCurve::FxAndSlope MissFxSlope(StepNodes& s, int i, int look, double v) {
  MoistNodeState& n = s.st[i];
  const MoistCurve* curve = look == kSorpFx ? n.sorp : n.desorp;
  int& seg = look == kSorpFx ? n.segSorp : n.segDesorp;
  if (!curve) return {0, 0};
  const MoistCurve::FxAndSlope a = curve->FxSlope(v, seg);
  Hold(s.ml, look, i, curve->KeptX(seg));
  return a;
}
[[gnu::noinline]] double MissFy(StepNodes& s, int i, int look, double v) {
  MoistNodeState& n = s.st[i];
  const MoistCurve* curve = look == kSorpFy ? n.sorp : n.desorp;
  int& seg = look == kSorpFy ? n.segSorpU : n.segDesorpU;
  if (!curve) return 1.0;
  const double a = curve->Fy(v, seg);
  Hold(s.ml, look, i, curve->KeptY(seg));
  return a;
}
inline bool Holds(const MoistLayerList& ml, int look, int i, double v) {
  return ml.held[look][0][i] <= v && v < ml.held[look][1][i];
}

// 1. Saturation pressures. The kept one is the reference's when the node's temperature has
// not moved since the last step (the usual case); 1 / Pvs(Tm) waits in y for the rows.
inline void Saturation(StepNodes& s, int k) {
  MoistLayerList& ml = s.ml;
  const double tNow = s.T[k].T();
  const double Tm = s.st[k].Tm;
  if (Tm != ml.pvsT[k]) {
    ml.pvs[k] = TX::Pvs(Tm);
    ml.rPvs[k] = 1.0 / ml.pvs[k];
  }
  s.y[k] = ml.rPvs[k];
  if (tNow != Tm) {
    ml.pvs[k] = PvsTable::At(tNow);
    ml.rPvs[k] = 1.0 / ml.pvs[k];
  }
  ml.pvsT[k] = tNow;
}

// 2. A node's half resistance and hysteresis capacity from its curves' answers at phi.
template <class V>
[[gnu::always_inline]] inline void CapacityOf(StepNodes& s, int i, const V& pv, const V& dl, const V& fs, const V& v,
                                              const V& fd, const V& w) {
  MoistLayerList& ml = s.ml;
  St<V>(s.r + i, Sel(dl > 0.0, Ld<V>(ml.halfDx + i) / dl, Splat<V>(1e30)));
  const V l = Ld<V>(ml.us + i), mm = Ld<V>(ml.ud + i), uu = Ld<V>(s.u + i);
  const V us = Max(fs, Splat<V>(1e-4));
  V ud = Max(fd, Splat<V>(1e-4));
  ud = Sel(Near(ud, us), 1.001 * us, ud);
  St<V>(ml.us + i, us);
  St<V>(ml.ud + i, ud);
  const V span = (mm - l) * (mm - l);
  const auto wetting = Ld<V>(ml.wet + i) != 0.0;
  const V drying = (0.1 * v * (uu - mm) * (uu - mm) + w * (uu - l) * (uu - l)) / span;
  const V wet = (0.1 * w * (uu - l) * (uu - l) + v * (uu - mm) * (uu - mm)) / span;
  V xi = Sel(span < 1e-24, Sel(wetting, v, w), Sel(wetting, wet, drying));
  xi = Sel(xi >= 1e-5, xi, Splat<V>(1e-5));
  St<V>(ml.xi + i, xi);
  const V c = xi * Ld<V>(ml.capFactor + i);
  St<V>(s.c + i, c);
  St<V>(s.d + i, c * pv * Ld<V>(s.y + i));
}

inline void Capacity(StepNodes& s, int i) {
  MoistLayerList& ml = s.ml;
  const double pv = s.T[i].Pv();
  const double phi = ClampPhi(pv * ml.rPvs[i]);
  const double dl = Holds(ml, kDeltaFx, i, phi) ? HeldAt(ml.held[kDeltaFx], i, phi) : MissFx(s, i, phi);
  const MoistCurve::FxAndSlope sorp = Holds(ml, kSorpFx, i, phi)
                                          ? MoistCurve::FxAndSlope{HeldAt(ml.held[kSorpFx], i, phi),
                                                                   ml.held[kSorpFx][3][i]}
                                          : MissFxSlope(s, i, kSorpFx, phi);
  const MoistCurve::FxAndSlope desorp = Holds(ml, kDesorpFx, i, phi)
                                            ? MoistCurve::FxAndSlope{HeldAt(ml.held[kDesorpFx], i, phi),
                                                                     ml.held[kDesorpFx][3][i]}
                                            : MissFxSlope(s, i, kDesorpFx, phi);
  CapacityOf<double>(s, i, pv, dl, sorp.fx, sorp.slope, desorp.fx, desorp.slope);
}

// 9. A node's new vapour pressure from its change of moisture content and its curves'
// humidities at the new content.
template <class V>
[[gnu::always_inline]] inline V Moistened(const V& du, const V& xi, const V& pv, const V& rPvs, const V& pvs,
                                            const V& fd, const V& fs) {
  V phi = Clamp(du / xi + pv * rPvs);
  const V phiD = Clamp(fd), phiS = Clamp(fs);
  phi = Sel((phi < phiD) & (phiD < 1.0), phiD, phi);
  phi = Sel((phi > phiS) & (phiS < 1.0), phiS, phi);
  return phi * pvs;
}

// flow: the node's net vapour flow.
inline void Update(StepNodes& s, int i, double flow) {
  MoistLayerList& ml = s.ml;
  const double du = flow * ml.rCap[i];
  const double un = Max(s.u[i] + du, 0.0);
  s.u[i] = un;
  ml.wet[i] = du >= 0 ? 1.0 : 0.0;
  const double fd = Holds(ml, kDesorpFy, i, un) ? HeldAt(ml.held[kDesorpFy], i, un) : MissFy(s, i, kDesorpFy, un);
  const double fs = Holds(ml, kSorpFy, i, un) ? HeldAt(ml.held[kSorpFy], i, un) : MissFy(s, i, kSorpFy, un);
  s.T[i].Pv(Moistened(du, ml.xi[i], s.T[i].Pv(), ml.rPvs[i], ml.pvs[i], fd, fs));
}

#if VEXO_MOIST_WIDE
// The same loops four nodes at a time where the processor has the wider registers: the
// lanes take the one node's operations in its order (no fused multiply-add), so both give the
// same bits. A block of four whose look-ups leave a held segment (or that needs a full
// saturation pressure) takes the one-node form.
using QuadMask = long long __attribute__((vector_size(32)));

__attribute__((target("avx"), always_inline)) inline bool All(const QuadMask& m) {
  return __builtin_ia32_movmskpd256(reinterpret_cast<Quad>(m)) == 15;
}
__attribute__((target("avx"), always_inline)) inline QuadMask InHeld(const MoistLayerList& ml, int look, int i,
                                                                    const Quad& v) {
  return (Ld<Quad>(ml.held[look][0] + i) <= v) & (v < Ld<Quad>(ml.held[look][1] + i));
}

__attribute__((target("avx"))) void SaturationWide(StepNodes& s, int n) {
  MoistLayerList& ml = s.ml;
  const TX* const T = s.T;
  const MoistNodeState* const st = s.st;
  const PvsTable::Point* const points = PvsTable::Points();
  int i = 1;
  for (; i + 4 <= n - 1; i += 4) {
    const Quad tNow = {T[i].T(), T[i + 1].T(), T[i + 2].T(), T[i + 3].T()};
    const Quad Tm = {st[i].Tm, st[i + 1].Tm, st[i + 2].Tm, st[i + 3].Tm};
    const Quad x = tNow * 5.0 + 350.5;
    if (!All((Tm == Ld<Quad>(ml.pvsT + i)) & (x >= 0.0) & (x < 801.0))) [[unlikely]] {
      for (int k = i; k < i + 4; ++k) Saturation(s, k);
      continue;
    }
    const Quad rOld = Ld<Quad>(ml.rPvs + i);
    St<Quad>(s.y + i, rOld);
    const PvsTable::Point* p[4];
    for (int k = 0; k < 4; ++k) p[k] = &points[static_cast<int>(x[k]) + (tNow[k] >= 0.0 ? 1 : 0)];
    Quad pv;
    PvsTable::Series<Quad>(pv, tNow - Quad{p[0]->t0, p[1]->t0, p[2]->t0, p[3]->t0},
                           Quad{p[0]->p0, p[1]->p0, p[2]->p0, p[3]->p0},
                           Quad{p[0]->b[0], p[1]->b[0], p[2]->b[0], p[3]->b[0]},
                           Quad{p[0]->b[1], p[1]->b[1], p[2]->b[1], p[3]->b[1]},
                           Quad{p[0]->b[2], p[1]->b[2], p[2]->b[2], p[3]->b[2]},
                           Quad{p[0]->b[3], p[1]->b[3], p[2]->b[3], p[3]->b[3]},
                           Quad{p[0]->b[4], p[1]->b[4], p[2]->b[4], p[3]->b[4]},
                           Quad{p[0]->b[5], p[1]->b[5], p[2]->b[5], p[3]->b[5]});
    const QuadMask moved = tNow != Tm;
    St<Quad>(ml.pvs + i, Sel(moved, pv, Ld<Quad>(ml.pvs + i)));
    St<Quad>(ml.rPvs + i, Sel(moved, 1.0 / pv, rOld));
    St<Quad>(ml.pvsT + i, tNow);
  }
  for (; i < n - 1; ++i) Saturation(s, i);
}

__attribute__((target("avx"))) void CapacityWide(StepNodes& s, int n) {
  MoistLayerList& ml = s.ml;
  const TX* const T = s.T;
  int i = 1;
  for (; i + 4 <= n - 1; i += 4) {
    const Quad pv = {T[i].Pv(), T[i + 1].Pv(), T[i + 2].Pv(), T[i + 3].Pv()};
    const Quad phi = Clamp(pv * Ld<Quad>(ml.rPvs + i));
    if (!All(InHeld(ml, kDeltaFx, i, phi) & InHeld(ml, kSorpFx, i, phi) & InHeld(ml, kDesorpFx, i, phi)))
        [[unlikely]] {
      for (int k = i; k < i + 4; ++k) Capacity(s, k);
      continue;
    }
    CapacityOf<Quad>(s, i, pv, HeldAt(ml.held[kDeltaFx], i, phi), HeldAt(ml.held[kSorpFx], i, phi),
                     Ld<Quad>(ml.held[kSorpFx][3] + i), HeldAt(ml.held[kDesorpFx], i, phi),
                     Ld<Quad>(ml.held[kDesorpFx][3] + i));
  }
  for (; i < n - 1; ++i) Capacity(s, i);
}

// Without filtration (the node's flow is its links' alone).
__attribute__((target("avx"))) void UpdateWide(StepNodes& s, int n) {
  MoistLayerList& ml = s.ml;
  TX* const T = s.T;
  const double* const gl = s.gl;
  int i = 1;
  for (; i + 4 <= n - 1; i += 4) {
    const Quad du = (Ld<Quad>(gl + i) - Ld<Quad>(gl + i + 1)) * Ld<Quad>(ml.rCap + i);
    const Quad un = Max(Ld<Quad>(s.u + i) + du, Splat<Quad>(0.0));
    if (!All(InHeld(ml, kDesorpFy, i, un) & InHeld(ml, kSorpFy, i, un))) [[unlikely]] {
      for (int k = i; k < i + 4; ++k) Update(s, k, gl[k] - gl[k + 1]);
      continue;
    }
    St<Quad>(s.u + i, un);
    St<Quad>(ml.wet + i, Sel(du >= 0.0, Splat<Quad>(1.0), Splat<Quad>(0.0)));
    const Quad pv = {T[i].Pv(), T[i + 1].Pv(), T[i + 2].Pv(), T[i + 3].Pv()};
    const Quad p = Moistened(du, Ld<Quad>(ml.xi + i), pv, Ld<Quad>(ml.rPvs + i), Ld<Quad>(ml.pvs + i),
                             HeldAt(ml.held[kDesorpFy], i, un), HeldAt(ml.held[kSorpFy], i, un));
    for (int k = 0; k < 4; ++k) T[i + k].Pv(p[k]);
  }
  for (; i < n - 1; ++i) Update(s, i, gl[i] - gl[i + 1]);
}

#else
// Named by the wide forms of the step, which are never made in such a build.
#ifdef __clang__
#pragma clang diagnostic ignored "-Wunneeded-internal-declaration"
#endif
void SaturationWide(StepNodes& s, int n);
void CapacityWide(StepNodes& s, int n);
void UpdateWide(StepNodes& s, int n);
#endif

// The outdoor vapour pressure a ventilated cavity takes.
inline double OutdoorPv(const SimFace& f) {
  SunradModel* sm = SolarModel();
  return sm ? sm->outdoor.air.Pv() : f.air[1]->air.Pv();
}

// A face's step around its elimination; Wide: its node loops four nodes to a register.
// Without filtration the rows' right-hand sides, their eliminated terms and the pressures
// of the elimination lie over the face's own lower and upper arrays (unused then), so two
// faces can be eliminated side by side.
struct FaceStep {
  SimFace& f;
  MoistLayerList& ml = f.moist;
  const int n = ml.n;
  const double F = f.filtFlow;
  const bool filt = std::fabs(F) > 1e-5;
  double* const d = filt ? ml.work[0] : ml.lower;
  double* const e = filt ? ml.work[1] : ml.upper;
  double* const y = filt ? ml.work[2] : ml.lower;
  const double Pa0 = f.air[0]->air.Pv();
  const double Pa1 = f.air[1]->air.Pv();
};

// Steps 1.-6.: the rows of the face's nodes.
template <bool Wide>
[[gnu::always_inline]] inline void MoistRows(FaceStep& x, double dt) {
  SimFace& f = x.f;
  MoistLayerList& ml = x.ml;
  const int n = x.n;
  double* const Kv = ml.Kv;
  double* const lo = ml.lower;
  double* const di = ml.diag;
  double* const up = ml.upper;
  double* const d = x.d;
  TX* const T = f.tx.data();
  // 1 / Pvs(Tm) waits in the third work array, the half resistances in the second (r[0] = 0).
  StepNodes s{ml, ml.state.data(), T, ml.work[2], ml.work[1], ml.cap, x.d, ml.u, ml.g};
  double* const c = s.c;
  double* const r = s.r;

  // 1. Saturation pressures, in a loop of their own: its nodes do not wait for each other.
  if constexpr (Wide)
    SaturationWide(s, n);
  else
    for (int k = 1; k < n - 1; ++k) Saturation(s, k);

  // 2. Half resistances and the hysteresis capacities; the conductances' divisions follow in
  // a loop of their own.
  if (dt != ml.unpackedDt) UnpackGroups(ml, dt);
  if constexpr (Wide)
    CapacityWide(s, n);
  else
    for (int i = 1; i < n - 1; ++i) Capacity(s, i);
  r[0] = 0;
  for (int k = 1; k < n - 1; ++k) Kv[k] = 1.0 / (r[k] + r[k - 1] + ml.zBefore[k]);
  // 3. Ends.
  c[0] = c[n - 1] = 0;
  Kv[0] = 1.0 / (f.zs[0] > 0 ? f.zs[0] : 5.1e7);
  Kv[n - 1] = 1.0 / (r[n - 2] + ml.Z2);
  Kv[n] = 1.0 / (f.zs[1] > 0 ? f.zs[1] : 5.1e7);

  // 4.-5. Rows and right-hand side (the inner nodes' came with the capacities). Without filtration a row's neighbour terms are the
  // links' conductances themselves (negated), read from Kv by the elimination.
  di[0] = Kv[0] + Kv[1];
  d[0] = Kv[0] * x.Pa0;
  const double* const rPvs = ml.rPvs;
  for (int j = 1; j < n - 1; ++j) di[j] = c[j] * rPvs[j] + Kv[j] + Kv[j + 1];
  di[n - 1] = Kv[n - 1] + Kv[n];
  d[n - 1] = Kv[n] * x.Pa1;

  // 6. Ventilated cavities and filtration.
  if (ml.hasCavity) {
    const double Pvo = OutdoorPv(f);
    int k = 1;
    for (MoistGroup* g = ml.first; g; g = g->next)
      for (int j = 0; j < g->count && k < n - 1; ++j, ++k) {
        if (!g->ventilated) continue;
        const double b = g->cavityFlow / ((T[k].T() + kKelvin) * kRv);
        di[k] += b;
        d[k] += b * Pvo;
      }
  }
  const double F = x.F;
  if (x.filt) {
    up[0] = -Kv[1];
    for (int j = 1; j < n - 1; ++j) {
      lo[j] = -Kv[j];
      up[j] = -Kv[j + 1];
    }
    lo[n - 1] = -Kv[n - 1];
    for (int k = 0; k < n; ++k) {
      const double b = std::fabs(F) / ((T[k].T() + kKelvin) * kRv);
      di[k] += b;
      if (F > 0 && k > 0) lo[k] -= b;
      if (F < 0 && k < n - 1) up[k] -= b;
    }
    if (F > 0)
      d[0] += F / ((T[0].T() + kKelvin) * kRv) * x.Pa0;
    else
      d[n - 1] += -F / ((T[n - 1].T() + kKelvin) * kRv) * x.Pa1;
  }
}

// 7. The elimination of a face without filtration.
inline auto PlainElimination(FaceStep& x) {
  const double* const Kv = x.ml.Kv;
  return Elimination{x.n,  [Kv](int j) { return Kv[j]; }, [Kv](int j) { return Kv[j + 1]; }, x.ml.diag, x.d, x.e,
                     x.y, x.f.tx.data(), Kv, x.ml.g};
}

// Steps 8.-10.: flows and the nodes' new moisture contents and pressures.
template <bool Wide>
[[gnu::always_inline]] inline void MoistContents(FaceStep& x) {
  SimFace& f = x.f;
  MoistLayerList& ml = x.ml;
  const int n = x.n;
  const double* const Kv = ml.Kv;
  double* const gl = ml.g;
  TX* const T = f.tx.data();
  StepNodes s{ml, ml.state.data(), T, ml.work[2], ml.work[1], ml.cap, nullptr, ml.u, gl};

  // 8. Link flows (the inner ones came with the substitution).
  gl[0] = Kv[0] * (x.Pa0 - T[0].Pv());
  gl[n] = Kv[n] * (T[n - 1].Pv() - x.Pa1);
  if (ml.hasCavity) {
    const double Pvo = OutdoorPv(f);
    int k = 1;
    for (MoistGroup* g = ml.first; g; g = g->next)
      for (int j = 0; j < g->count && k < n - 1; ++j, ++k)
        if (g->ventilated) gl[k] += g->cavityFlow / ((T[k].T() + kKelvin) * kRv) * (Pvo - T[k].Pv());
  }

  // 9. Moisture contents. With filtration a node's flow takes its upstream neighbour's new
  // pressure, so the nodes go one by one.
  const double F = x.F;
  if (x.filt) {
    for (int i = 1; i < n - 1; ++i) {
      const double bf = F / ((T[i].T() + kKelvin) * kRv);
      const double flow = gl[i] - gl[i + 1] +
                          (F > 0 ? (T[i - 1].Pv() - T[i].Pv()) * bf : -(T[i + 1].Pv() - T[i].Pv()) * bf);
      Update(s, i, flow);
    }
  } else if constexpr (Wide) {
    UpdateWide(s, n);
  } else {
    for (int i = 1; i < n - 1; ++i) Update(s, i, gl[i] - gl[i + 1]);
  }
  // 10. Surface nodes.
  ml.u[0] = ml.u[1];
  ml.u[n - 1] = ml.u[n - 2];
}

template <bool Wide>
[[gnu::always_inline]] inline void MoistStep(SimFace& f, double dt) {
  FaceStep x{f};
  MoistRows<Wide>(x, dt);
  if (x.filt) {
    const double* const lo = x.ml.lower;
    const double* const up = x.ml.upper;
    Eliminate(Elimination{x.n, [lo](int j) { return -lo[j]; }, [up](int j) { return -up[j]; }, x.ml.diag, x.d,
                          x.e, x.y, f.tx.data(), x.ml.Kv, x.ml.g});
  } else {
    Eliminate(PlainElimination(x));
  }
  MoistContents<Wide>(x);
}

// Two faces without filtration.
template <bool Wide>
[[gnu::always_inline]] inline void MoistStepPair(SimFace& f, SimFace& g, double dt) {
  FaceStep x{f}, z{g};
  MoistRows<Wide>(x, dt);
  MoistRows<Wide>(z, dt);
  EliminatePair(PlainElimination(x), PlainElimination(z));
  MoistContents<Wide>(x);
  MoistContents<Wide>(z);
}

[[gnu::noinline]] void MoistStepPlain(SimFace& f, double dt) { MoistStep<false>(f, dt); }
[[gnu::noinline]] void MoistPairPlain(SimFace& f, SimFace& g, double dt) { MoistStepPair<false>(f, g, dt); }
#if VEXO_MOIST_WIDE
__attribute__((target("avx"))) void MoistStepWide(SimFace& f, double dt) { MoistStep<true>(f, dt); }
__attribute__((target("avx"))) void MoistPairWide(SimFace& f, SimFace& g, double dt) {
  MoistStepPair<true>(f, g, dt);
}
#endif

// The face's moisture nodes are set up for a step of dt.
bool MoistReady(const SimFace& f, double dt) {
  const MoistLayerList& ml = f.moist;
  const int n = ml.n;
  return n >= 3 && n == f.nodeCount && !ml.block.empty() && ml.work[0] && ml.work[1] && ml.work[2] && f.air[0] &&
         f.air[1] && dt > 0;
}

}  // namespace

#if VEXO_MOIST_WIDE
bool MoistLayerList::wide = ProcessorHasAvx();
#else
bool MoistLayerList::wide = false;
#endif

void SimFace::MoistDist(double dt) {
  if (!MoistReady(*this, dt)) return;
#if VEXO_MOIST_WIDE
  if (MoistLayerList::wide) return MoistStepWide(*this, dt);
#endif
  MoistStepPlain(*this, dt);
}

void SimFace::MoistDistPair(SimFace& f, SimFace& g, double dt) {
  if (!MoistReady(f, dt) || !MoistReady(g, dt) || std::fabs(f.filtFlow) > 1e-5 || std::fabs(g.filtFlow) > 1e-5) {
    f.MoistDist(dt);
    g.MoistDist(dt);
    return;
  }
#if VEXO_MOIST_WIDE
  if (MoistLayerList::wide) return MoistPairWide(f, g, dt);
#endif
  MoistPairPlain(f, g, dt);
}

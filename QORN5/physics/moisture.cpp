// Moisture in constructions: vapour diffusion through the moisture nodes with sorption and
// hysteresis as the storage, surface moisture resistances, filtration and ventilated cavities.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "platform/text.h"
#include "qorn5/options.h"
#include "qorn5/services.h"
#include "qorn5/simface.h"
#include "qorn5/sunrad.h"
#include "zanmdl/curves.h"
#include "zanmdl/entities.h"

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
      s.halfDx = 0.5 * g->dx;
      s.zBefore = j == 0 ? g->Z : 0.0;
      s.capFactor = g->capFactor;
      s.rCap = g->capFactor > 0 ? 1.0 / g->capFactor : 0.0;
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
  try {
    block.assign(static_cast<size_t>(7 * n + 2), 0.0);
    state.assign(static_cast<size_t>(n), MoistNodeState{});
  } catch (const std::bad_alloc&) {
    block.clear();
    state.clear();
    return false;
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
      MoistNodeState& s = state[static_cast<size_t>(i)];
      s.Tm = defT;
      s.us = u[i] - 0.001;
      s.ud = u[i] + 0.001;
      s.wetting = true;
    }
  }
  nodes[0].Pv(nodes[1].Pv());
  nodes[n - 1].Pv(nodes[n - 2].Pv());
  u[0] = u[1];
  u[n - 1] = u[n - 2];
  MoistNodeState end;
  end.Tm = defT;
  end.wetting = true;
  state[0] = end;
  state[static_cast<size_t>(n - 1)] = end;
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
    ShowMessage(window, "Undefined Construction", construction ? construction->represented_by : nullptr);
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
      ShowMessage(window,
                  plat::Format("%d: %2d %6.6lf (%lg %lg) %s", idx, g->count, g->dx, g->R, g->Z,
                               g->material ? g->material->name.c_str() : ""),
                  nullptr);
    if (moist.Z2 != 0) ShowMessage(window, plat::Format("Z2: %lg", moist.Z2), nullptr);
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
// e holds the negated eliminated terms.
// The back substitution also takes the inner links' flows g[1..n-1] through conductances Kv
// as each link's second pressure comes.
template <class Lower, class Upper>
inline void TwoEndedSweep(int n, Lower L, Upper U, const double* di, const double* d, double* e, double* y, TX* T,
                          const double* Kv, double* g) {
  const int mid = n / 2;
  {
    double rf = 1.0 / di[0];
    e[0] = U(0) * rf;
    y[0] = d[0] * rf;
    double rb = 1.0 / di[n - 1];
    e[n - 1] = L(n - 1) * rb;
    y[n - 1] = d[n - 1] * rb;
    int k = n - 2;
    for (int j = 1; j < mid; ++j, --k) {
      const double lf = L(j), ub = U(k);
      const double mf = lf * U(j - 1), mb = ub * L(k + 1);
      rf = 1.0 / (di[j] - mf * rf);
      e[j] = U(j) * rf;
      y[j] = (d[j] + lf * y[j - 1]) * rf;
      rb = 1.0 / (di[k] - mb * rb);
      e[k] = L(k) * rb;
      y[k] = (d[k] + ub * y[k + 1]) * rb;
    }
    for (; k > mid; --k) {
      const double ub = U(k);
      const double mb = ub * L(k + 1);
      rb = 1.0 / (di[k] - mb * rb);
      e[k] = L(k) * rb;
      y[k] = (d[k] + ub * y[k + 1]) * rb;
    }
  }
  const double lm = L(mid), um = U(mid);
  const double pm = (d[mid] + lm * y[mid - 1] + um * y[mid + 1]) / (di[mid] - lm * e[mid - 1] - um * e[mid + 1]);
  T[mid].Pv(pm);
  double pf = pm, pb = pm;
  int k = mid + 1;
  for (int j = mid - 1; j >= 0; --j, ++k) {
    const double pj = y[j] + pf * e[j];
    T[j].Pv(pj);
    g[j + 1] = Kv[j + 1] * (pj - pf);
    pf = pj;
    if (k < n) {
      const double pk = y[k] + pb * e[k];
      T[k].Pv(pk);
      g[k] = Kv[k] * (pb - pk);
      pb = pk;
    }
  }
  for (; k < n; ++k) {
    const double pk = y[k] + pb * e[k];
    T[k].Pv(pk);
    g[k] = Kv[k] * (pb - pk);
    pb = pk;
  }
}

}  // namespace


void SimFace::MoistDist(double dt) {
  MoistLayerList& ml = moist;
  const int n = ml.n;
  if (n < 3 || n != nodeCount || ml.block.empty() || !ml.work[0] || !ml.work[1] || !ml.work[2] ||
      !air[0] || !air[1] || !(dt > 0))
    return;
  double* const Kv = ml.Kv;
  double* const c = ml.cap;
  double* const lo = ml.lower;
  double* const di = ml.diag;
  double* const up = ml.upper;
  double* const d = ml.work[0];
  double* const e = ml.work[1];
  double* const y = ml.work[2];
  double* const gl = ml.g;
  double* const u = ml.u;
  TX* const T = tx.data();
  // Held here: the curves' searches are calls, after which the vector's own would be read anew.
  MoistNodeState* const st = ml.state.data();
  const double Pa0 = air[0]->air.Pv();
  const double Pa1 = air[1]->air.Pv();

  // 1. Saturation pressures, in a loop of their own: its nodes do not wait for each other.
  // The kept one is the reference's when the node's temperature has not moved since the
  // last step (the usual case); 1 / Pvs(Tm) waits in y for the rows.
  for (int k = 1; k < n - 1; ++k) {
    MoistNodeState& s = st[k];
    const double tNow = T[k].T();
    if (s.Tm != s.pvsT) {
      s.pvs = TX::Pvs(s.Tm);
      s.rPvs = 1.0 / s.pvs;
    }
    y[k] = s.rPvs;
    if (tNow != s.Tm) {
      s.pvs = PvsTable::At(tNow);
      s.rPvs = 1.0 / s.pvs;
    }
    s.pvsT = tNow;
  }

  // 2. Conductances and the hysteresis capacities.
  if (dt != ml.unpackedDt) UnpackGroups(ml, dt);
  double rPrev = 0;
  for (int i = 1; i < n - 1; ++i) {
    MoistNodeState& s = st[i];
    const double phi = ClampPhi(T[i].Pv() * s.rPvs);
    const double dl = s.delta ? s.delta->Fx(phi, s.segDelta) : 0.0;
    // The resistance for now (and the layer's moisture resistance in the flows' place,
    // unused until step 8): the conductances' divisions follow in a loop of their own.
    Kv[i] = dl > 0 ? s.halfDx / dl : 1e30;
    gl[i] = s.zBefore;
    const double l = s.us, mm = s.ud;
    const MoistCurve::FxAndSlope sorp = s.sorp ? s.sorp->FxSlope(phi, s.segSorp) : MoistCurve::FxAndSlope{0, 0};
    const MoistCurve::FxAndSlope desorp =
        s.desorp ? s.desorp->FxSlope(phi, s.segDesorp) : MoistCurve::FxAndSlope{0, 0};
    const double fs = sorp.fx, v = sorp.slope, fd = desorp.fx, w = desorp.slope;
    double us = std::max(fs, 1e-4);
    double ud = std::max(fd, 1e-4);
    if (std::fabs(ud - us) < 1e-10) ud = 1.001 * us;
    s.us = us;
    s.ud = ud;
    const double span = (mm - l) * (mm - l);
    double xi;
    if (span < 1e-24)
      xi = s.wetting ? v : w;
    else if (!s.wetting)
      xi = (0.1 * v * (u[i] - mm) * (u[i] - mm) + w * (u[i] - l) * (u[i] - l)) / span;
    else
      xi = (0.1 * w * (u[i] - l) * (u[i] - l) + v * (u[i] - mm) * (u[i] - mm)) / span;
    if (!(xi >= 1e-5)) xi = 1e-5;
    s.xi = xi;
    c[i] = xi * s.capFactor;
  }
  for (int k = 1; k < n - 1; ++k) {
    const double r = Kv[k];
    Kv[k] = 1.0 / (r + rPrev + gl[k]);
    rPrev = r;
  }
  // 3. Ends.
  c[0] = c[n - 1] = 0;
  Kv[0] = 1.0 / (zs[0] > 0 ? zs[0] : 5.1e7);
  Kv[n - 1] = 1.0 / (rPrev + ml.Z2);
  Kv[n] = 1.0 / (zs[1] > 0 ? zs[1] : 5.1e7);

  // 4.-5. Rows and right-hand side. Without filtration a row's neighbour terms are the
  // links' conductances themselves (negated), read from Kv by the elimination.
  di[0] = Kv[0] + Kv[1];
  d[0] = Kv[0] * Pa0;
  for (int j = 1; j < n - 1; ++j) {
    di[j] = c[j] * st[j].rPvs + Kv[j] + Kv[j + 1];
    d[j] = c[j] * T[j].Pv() * y[j];
  }
  di[n - 1] = Kv[n - 1] + Kv[n];
  d[n - 1] = Kv[n] * Pa1;

  // 6. Ventilated cavities and filtration.
  SunradModel* sm = SolarModel();
  const double Pvo = sm ? sm->outdoor.air.Pv() : air[1]->air.Pv();
  if (ml.hasCavity) {
    int k = 1;
    for (MoistGroup* g = ml.first; g; g = g->next)
      for (int j = 0; j < g->count && k < n - 1; ++j, ++k) {
        if (!g->ventilated) continue;
        const double b = g->cavityFlow / ((T[k].T() + kKelvin) * kRv);
        di[k] += b;
        d[k] += b * Pvo;
      }
  }
  const double F = filtFlow;
  const bool filt = std::fabs(F) > 1e-5;
  if (filt) {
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
      d[0] += F / ((T[0].T() + kKelvin) * kRv) * Pa0;
    else
      d[n - 1] += -F / ((T[n - 1].T() + kKelvin) * kRv) * Pa1;
  }

  // 7. The rows eliminated from both ends towards a middle row.
  if (filt)
    TwoEndedSweep(n, [lo](int j) { return -lo[j]; }, [up](int j) { return -up[j]; }, di, d, e, y, T, Kv, gl);
  else
    TwoEndedSweep(n, [Kv](int j) { return Kv[j]; }, [Kv](int j) { return Kv[j + 1]; }, di, d, e, y, T, Kv, gl);

  // 8. Link flows (the inner ones came with the substitution).
  gl[0] = Kv[0] * (Pa0 - T[0].Pv());
  gl[n] = Kv[n] * (T[n - 1].Pv() - Pa1);
  if (ml.hasCavity) {
    int k = 1;
    for (MoistGroup* g = ml.first; g; g = g->next)
      for (int j = 0; j < g->count && k < n - 1; ++j, ++k)
        if (g->ventilated) gl[k] += g->cavityFlow / ((T[k].T() + kKelvin) * kRv) * (Pvo - T[k].Pv());
  }

  // 9. Moisture contents.
  for (int i = 1; i < n - 1; ++i) {
    MoistNodeState& s = st[i];
    double flow = gl[i] - gl[i + 1];
    if (filt) {
      const double bf = F / ((T[i].T() + kKelvin) * kRv);
      flow += F > 0 ? (T[i - 1].Pv() - T[i].Pv()) * bf : -(T[i + 1].Pv() - T[i].Pv()) * bf;
    }
    const double du = flow * s.rCap;
    u[i] = std::max(u[i] + du, 0.0);
    s.wetting = du >= 0;
    const double pvs = s.pvs;
    double phi = ClampPhi(du / s.xi + T[i].Pv() * s.rPvs);
    const double phiD = ClampPhi(s.desorp ? s.desorp->Fy(u[i], s.segDesorpU) : 1.0);
    const double phiS = ClampPhi(s.sorp ? s.sorp->Fy(u[i], s.segSorpU) : 1.0);
    if (phi < phiD && phiD < 1) phi = phiD;
    if (phi > phiS && phiS < 1) phi = phiS;
    T[i].Pv(phi * pvs);
  }
  // 10. Surface nodes.
  u[0] = u[1];
  u[n - 1] = u[n - 2];
}

// Phase-change layers (apparent heat capacity following the melting and solidification
// curves) and heat sources in constructions, with the fine grid of a floor-heating layer.
#include <algorithm>
#include <cmath>
#include <new>

#include "qorn5/options.h"
#include "qorn5/simface.h"
#include "qorn5/simzone.h"
#include "zanmdl/curves.h"
#include "zanmdl/entities.h"

namespace {

// The options' node thickness, or 0.05 when it is unset or not positive; PlaceSource uses it as
// the upper bound for the width of a sub-grid cell.
double NodeThickness() {
  double d = Options().layerThick;
  return d > 0 ? d : 0.05;
}

// Thomas algorithm on a tridiagonal system; x receives the solution.
void SolveTridiagonal(int n, const double* lo, const double* di, const double* up, const double* d,
                      double* e, double* y, double* x) {
  // The forward sweep keeps the normalised upper coefficient in e and the reduced right side in y;
  // lo[0] and up[n-1] are never read. It needs n >= 1 and no zero pivot b.
  double b = di[0];
  e[0] = up[0] / b;
  y[0] = d[0] / b;
  for (int i = 1; i < n; ++i) {
    b = di[i] - lo[i] * e[i - 1];
    e[i] = i < n - 1 ? up[i] / b : 0.0;
    y[i] = (d[i] - lo[i] * y[i - 1]) / b;
  }
  // Back substitution from the last row upwards, using the e and y left by the sweep.
  double t = y[n - 1];
  x[n - 1] = t;
  for (int i = n - 2; i >= 0; --i) {
    t = y[i] - t * e[i];
    x[i] = t;
  }
}

}  // namespace

// Apparent heat capacity of a node, with hysteresis. State 1 follows the melting curve and state 2
// the solidification curve. State 0 interpolates between (T1,c1) and (T2,c2), the points on the
// two curves at the enthalpy where a curve was left. It returns 0 for a missing material, a
// missing curve or a node out of range.
double SimFace::PcmCp(PcmMaterial* material, int node) {
  if (!material || node < 0 || node >= static_cast<int>(pcmState.size())) return 0.0;
  PcmCurve* melt = material->Melt();
  PcmCurve* solid = material->Solid();
  if (!melt || !solid) return 0.0;
  PcmNodeState& s = pcmState[static_cast<size_t>(node)];
  const double T = tx[static_cast<size_t>(node)].T();
  switch (s.state) {
    case 1: {
      const double c = melt->Slope(T);
      // T0 is the node temperature at the start of the step, set in TmpDistPcm; this call still
      // returns the slope of the curve being left.
      if (T - s.T0 < 1e-5) {
        // No longer warming: leave the melting curve at the same enthalpy.
        s.state = 0;
        s.T2 = T;
        s.T1 = solid->Fy(melt->Fx(T));
        s.c2 = c;
        s.c1 = solid->Slope(s.T1);
      }
      return c;
    }
    case 2: {
      const double c = solid->Slope(T);
      // This mirrors the melting case: warming again leaves the solidification curve, with T1 at
      // the current point and T2 on the melting curve.
      if (T - s.T0 > 1e-5) {
        s.state = 0;
        s.T1 = T;
        s.T2 = melt->Fy(solid->Fx(T));
        s.c1 = c;
        s.c2 = melt->Slope(s.T2);
      }
      return c;
    }
    case 0:
      // Passing either end of the gap rejoins that curve. Example: T1=20, c1=2000, T2=24, c2=4000
      // and T=22 give 2000+2000*2/4 = 3000.
      if (T < s.T1) {
        s.state = 2;
        return solid->Slope(T);
      }
      if (T > s.T2) {
        s.state = 1;
        return melt->Slope(T);
      }
      // A gap narrower than 1e-5 would make the division blow up, so the mean of the two
      // capacities is used instead.
      if (std::fabs(s.T2 - s.T1) < 1e-5) return (s.c1 + s.c2) / 2.0;
      return s.c1 + (s.c2 - s.c1) * (T - s.T1) / (s.T2 - s.T1);
    default:
      return 0.0;
  }
}

// The order matters: T0 is recorded, the rows are built from the K and C of the previous
// PcmProperties, the system is solved, and only then are properties taken from the new
// temperatures, so they act one step late.
void SimFace::TmpDistPcm(double dt) {
  const int N = nodeCount;
  if (N < 2 || !rhs || !air[0] || !air[1]) return;
  for (int i = 0; i < N && i < static_cast<int>(pcmState.size()); ++i) pcmState[i].T0 = tx[i].T();
  // The two surface rows carry no capacity term; each inner row i couples to i-1 through K[i] and
  // to i+1 through K[i+1].
  diag[0] = K[0] + K[1];
  upper[0] = -K[1];
  for (int i = 1; i < N - 1; ++i) {
    lower[i] = -K[i];
    diag[i] = C[i] + K[i] + K[i + 1];
    upper[i] = -K[i + 1];
  }
  lower[N - 1] = -K[N - 1];
  diag[N - 1] = K[N - 1] + K[N];
  RowsChanged();  // the phase-change curves moved K and C
  if (Options().longwaveSky && outdoor) {
    LwSky();
    TmpDistSky(dt);
  } else {
    TmpDistNoSky(dt);
  }
  PcmProperties(dt);
}

// Recomputes K and C for the inner nodes 1..N-2 only. l runs on across layers, so each layer
// continues from where the previous one stopped, up to its lastNode. K[0], K[N-1] and K[N] are
// left unchanged.
void SimFace::PcmProperties(double dt) {
  const int N = nodeCount;
  if (N < 2 || !(dt > 0)) return;
  const double af = areaFactor > 0 ? areaFactor : 1.0;
  double rPrev = 0;
  int l = 0;
  for (const LayerRec& layer : layerTab) {
    ConstructionMaterial* m = layer.material;
    PcmMaterial* p = m ? m->has_pcm : nullptr;
    bool first = true;
    for (; l < layer.lastNode && l + 1 < N - 1;) {
      ++l;
      double lambda = m ? m->lambda : 0.0;
      double c = m ? m->cp : 0.0;
      if (p) {
        if (PcmCurve* lc = p->Lambda()) lambda = lc->Fx(tx[l].T());
        c = PcmCp(p, l);
      }
      // K[l] links node l-1 to node l: the half-cell resistances of both nodes, plus the layer's
      // contact resistance at its first node. Example: dx 0.02, lambda 0.5 and af 1 give r = 0.02,
      // so two such nodes have K = 1/0.04 = 25.
      const double r = lambda > 0 ? layer.dx / 2.0 / (lambda * af) : 0.0;
      const double sum = r + rPrev + (first ? layer.resistance : 0.0);
      // The 1e-9 floor keeps K finite when lambda is zero and the layer has no resistance.
      K[l] = 1.0 / std::max(sum, 1e-9);
      C[l] = m ? std::max(0.0, m->density * af * c * layer.dx / dt) : 0.0;
      rPrev = r;
      first = false;
    }
  }
}

// Adds the source to the row vector d and returns the heat of the step. stepHeat starts from the
// carried amount, which is used up here.
double SimFace::SourceStep(double* d, int n) {
  src.stepHeat = src.carried;
  src.carried = 0;
  if (!d || n < 1) return 0.0;
  double result = 0;
  // With a controller and no sub-grid, the negated per-area flow goes to each valid node. The
  // result sums the per-area flows, while stepHeat weights them by area.
  if (!src.subGrid && src.plugInCtrl) {
    FloorHtCtrl* c = src.plugInCtrl;
    const double f = -c->OUT_PipeLevelSpecHeatFlowToCircuit();
    for (int k = 0; k < 2; ++k) {
      const int node = src.node[k];
      if (node < 0 || node >= n) continue;
      d[node] += f;
      src.stepHeat += f * src.area[k];
      result += f;
    }
    src.supplyTemp = c->OUT_WaterTemp_Supply();
    src.waterTemp = (c->OUT_WaterTemp_Supply() + c->OUT_WaterTemp_Return()) / 2.0;
    src.supplyFlow = c->OUT_WaterMassFlow_Supply();
    return result;
  }
  // Otherwise each side's power is spread over its area and then zeroed, so a power that is set
  // once is applied in one step only.
  for (int k = 0; k < 2; ++k) {
    const int node = src.node[k];
    if (node < 0 || node >= n) continue;
    if (src.area[k] > 0) d[node] += src.power[k] / src.area[k];
    result += src.power[k];
    src.power[k] = 0;
  }
  return result;
}

// accumulated keeps summing across calls; FloorHeatStat reads it but does not clear it.
void SimFace::AddSource() { src.accumulated += SourceStep(rhs, nodeCount); }

// layerNo is 1-based and must lie below layerCount. Even sides read the table as stored, while odd
// sides count layers from the other end. Example: layerCount 4 and layerNo 1 on side 1 give idx 3,
// with lastNode = layerTab[2].lastNode + 1.
bool SimFace::FindLayer(int sideNo, int layerNo, LayerRec& out) const {
  if (layerNo <= 0 || layerNo >= layerCount || layerNo > static_cast<int>(layerTab.size())) return false;
  if ((sideNo & 1) == 0) {
    out = layerTab[static_cast<size_t>(layerNo - 1)];
    return true;
  }
  // Seen from side 1 the layer's first node is the one farthest from the zone.
  const int idx = layerCount - layerNo;
  out = layerTab[static_cast<size_t>(idx)];
  out.lastNode = idx == 0 ? 1 : layerTab[static_cast<size_t>(idx - 1)].lastNode + 1;
  return true;
}

// Every call records the side's node, area and zone. Only the first call builds the sub-grid;
// later calls return once the fields are set.
bool SimFace::PlaceSource(int sideNo, SimZone* z, const LayerRec& layer, double l, double ls, double dt,
                          double Rs, int value) {
  const int k = sideNo & 1;
  src.node[k] = layer.lastNode;
  src.area[k] = std::fabs(area);
  src.zone = z ? z->zone : nullptr;
  src.setupValue = value;
  if (src.placed) return true;
  src.placed = true;
  ConstructionMaterial* m = layer.material;
  // A sub-grid is built only when the source depth ls lies within the thickness l, exceeds 5 mm,
  // is in a conducting material, and the step is positive.
  if (l >= ls && ls > 0.005 && m && m->lambda > 0 && dt > 0) {
    const double lambda = m->lambda;
    const double rc = m->density * m->cp;
    // Example: ls 0.05, node thickness 0.05 and l 0.08 give f 0.01, g 5 (the 0.0001 keeps 4.9999
    // from flooring to 4), h 0.008, L 3, m1 0.00667 and n 12.
    const double f = std::min(NodeThickness(), ls / 5.0);
    const int g = static_cast<int>(ls / f + 0.0001);
    const double h = (ls - f) / g;
    const int L = static_cast<int>((l - ls) / f + 0.0001);
    const double m1 = (l - ls - f > 0 && L >= 1) ? (l - ls - f) / L : 0.0;
    const int n = g + L + 4;
    try {
      // One block of 10n+1 doubles holds lower, diag and upper (n each), K (n+1), C and T (n
      // each), and four work vectors of length n.
      src.block.assign(static_cast<size_t>(10 * n + 1), 0.0);
    } catch (const std::bad_alloc&) {
      src.block.clear();
      // Without memory, the source temperature falls back to the face node and subGrid stays
      // false.
      src.sourceTemp = tx[static_cast<size_t>(layer.lastNode)].pT();
      return true;
    }
    src.n = n;
    double* b = src.block.data();
    src.lower = b;
    src.diag = b + n;
    src.upper = b + 2 * n;
    src.K = b + 3 * n;
    src.C = src.K + n + 1;
    src.T = src.C + n;
    for (int i = 0; i < 4; ++i) src.w[i] = src.T + n * (i + 1);
    double* Kp = src.K;
    double* Cp = src.C;
    // Node 0 is tied to the face node through a very large conductance and has no capacity; K[n]
    // repeats this at the far end.
    Kp[0] = 1e6;
    Cp[0] = 0;
    double prev = 1e-6;
    for (int i = 1; i <= g; ++i) {
      double r = h / (2.0 * lambda);
      if (i == g) r += Rs;
      Kp[i] = 1.0 / (r + prev);
      Cp[i] = rc * h / dt;
      prev = r;
    }
    // Nodes g+1 and g+2 are the two cells of width f beside the source plane, with Rs on each of
    // their links; node g+1 carries the source temperature.
    Kp[g + 1] = 1.0 / (f / (2.0 * lambda) + Rs + prev);
    Cp[g + 1] = rc * f / dt;
    Kp[g + 2] = 1.0 / (f / (2.0 * lambda) + Rs + f / (2.0 * lambda));
    Cp[g + 2] = rc * f / dt;
    prev = f / (2.0 * lambda);
    for (int j = 0; j < L; ++j) {
      const int i = g + 3 + j;
      const double r = m1 / (2.0 * lambda);
      Kp[i] = 1.0 / (r + prev);
      Cp[i] = rc * m1 / dt;
      prev = r;
    }
    // The last node has no capacity. K and C never change after this, so the rows are built only
    // once, with the dt of this call built into C.
    const int t = n - 1;
    Cp[t] = 0;
    Kp[t] = 1.0 / prev;
    Kp[n] = Kp[0];
    src.diag[0] = Kp[0] + Kp[1];
    src.upper[0] = -Kp[1];
    for (int i = 1; i < t; ++i) {
      src.lower[i] = -Kp[i];
      src.diag[i] = Cp[i] + Kp[i] + Kp[i + 1];
      src.upper[i] = -Kp[i + 1];
    }
    src.lower[t] = -Kp[t];
    src.diag[t] = Kp[t] + Kp[n];
    for (int i = 0; i < n; ++i) src.T[i] = 20.0;
    src.subGrid = true;
    src.floorHeating = true;
    src.sourceTemp = &src.T[g + 1];
    return true;
  }
  // Without a sub-grid, the source temperature points at the first valid side node of the face.
  for (int s = 0; s < 2; ++s) {
    const int node = src.node[s];
    if (node >= 0 && node < nodeCount) {
      src.sourceTemp = tx[static_cast<size_t>(node)].pT();
      break;
    }
  }
  return true;
}

// An implicit step: both ends of the sub-grid take the face node's temperature, and the inner
// right sides use the previous T. w[1] and w[2] are scratch space, and T is overwritten with the
// solution.
void SimFace::FloorTempDist(double /*dt*/) {
  if (!src.subGrid || src.n < 2) return;
  int from = -1;
  for (int s = 0; s < 2 && from < 0; ++s)
    if (src.node[s] >= 0 && src.node[s] < nodeCount) from = src.node[s];
  if (from < 0) return;
  const double x = tx[static_cast<size_t>(from)].T();
  const int n = src.n;
  double* d = src.w[0];
  d[0] = x * src.K[0];
  for (int i = 1; i < n - 1; ++i) d[i] = src.C[i] * src.T[i];
  d[n - 1] = x * src.K[n];
  SolveTridiagonal(n, src.lower, src.diag, src.upper, d, src.w[1], src.w[2], src.T);
}

// A positive sum counts as heating; zero or a negative sum goes to cooling.
void SimFace::FloorHeatStat() {
  if (!src.zone || !src.zone->sim) return;
  SimZone* z = src.zone->sim;
  if (src.accumulated > 0)
    z->day.floorHeat += src.accumulated;
  else
    z->day.floorCool += src.accumulated;
}

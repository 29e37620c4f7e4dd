// One implicit time step of a construction (tridiagonal solve), its heat-balance bookkeeping,
// the long-wave exchange of an outer surface with sky and ground, surface flows, filtration,
// condensation risk and the solar input of outer surfaces.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "qorn5/options.h"
#include "qorn5/simface.h"
#include "qorn5/sunrad.h"
#include "zanmdl/entities.h"
#include "zanmdl/sun.h"

namespace {

constexpr double kSigma = 5.6697e-8;
constexpr double kKelvin = 273.15;
constexpr double kCpAir = 1005.0;
constexpr double kPi = 3.14159265358979323846;

double SkyTempC(const SunradModel* w) { return (w ? w->SkyTemperature() : kKelvin) - kKelvin; }
double SkyTempC() { return SkyTempC(SolarModel()); }

// The node count of a step: kN when the step is made for one length (its loops then unroll and
// its offsets are constants), else the face's own.
template <int kN>
inline int NodesOf(const SimFace& f) {
  if constexpr (kN > 0) return kN;
  else return f.nodeCount;
}

// Long-wave coefficients of the outer surface with sky and ground (sky and outdoor air in
// kelvin).
// The factors before the cubes depend on the face alone (its tilt and emissivity and the
// site's ground, all fixed by the set-up): taken at the first call after it.
template <int kN = 0>
[[gnu::always_inline]] inline void SkyCoefficients(SimFace& f, double tsky, double to) {
  if (!f.skyFactorsSet) [[unlikely]] {
    const double c = f.of.cosv;
    const double eg = f.epsGround;
    f.skyFactor = ((1.0 - eg) * (1.0 - c) + c + 1.0) * 0.25 * f.eps1 * kSigma;
    f.groundFactor = (1.0 - c) * 0.25 * f.eps1 * eg * kSigma;
    f.skyFactorsSet = true;
  }
  const double ts = f.tx[static_cast<std::size_t>(NodesOf<kN>(f) - 1)].T() + kKelvin;
  const double s = ts + tsky;
  const double g = ts + to;
  f.hsky = f.skyFactor * s * s * s;
  f.hgnd = f.groundFactor * g * g * g;
}

// The residual of a step's balance from the net flow Q into the construction (W/m2).
inline void BalanceResidual(SimFace& f, double Q, double storedBefore, double storedAfter) {
  double P[2];
  if (!(f.pOverrideOn[0] | f.pOverrideOn[1])) [[likely]] {
    P[0] = f.balanceArea * f.qImp[0];
    P[1] = f.balanceArea * f.qImp[1];
  } else {
    for (int k = 0; k < 2; ++k) {
      if (f.pOverrideOn[k]) {
        P[k] = f.pOverride[k];
        f.pOverrideOn[k] = false;
      } else {
        P[k] = f.balanceArea * f.qImp[k];
      }
    }
  }
  f.residual += P[0] + P[1] + (Q - (storedAfter - storedBefore)) * f.balanceArea + f.src.stepHeat;
}

// The step's heat balance of a face: surface flows from the environment temperatures of
// the step (te0, te1), the sky's when it counts, filtration and imposed fluxes against the
// change of the heat stored.
void Balance(SimFace& f, double storedBefore, double storedAfter, double te0, double te1, bool sky,
             double tsky) {
  const int N = f.nodeCount;
  const double T0 = f.tx[0].T();
  const double T1 = f.tx[N - 1].T();
  const double* const K = f.K;
  f.qSurf[0] = K[0] * (te0 - T0);
  f.qSurf[1] = K[N] * (te1 - T1);
  double Q = f.qSurf[0] + f.qSurf[1];
  if (sky) Q += f.hsky * (tsky - T1) + f.hgnd * (te1 - T1);
  const double F = f.filtFlow;
  if (F > 0)
    Q += f.air[0]->air.Rho() * kCpAir * F * (f.air[0]->air.T() - T1);
  else if (F < 0)
    Q -= f.air[1]->air.Rho() * kCpAir * F * (f.air[1]->air.T() - T0);
  BalanceResidual(f, Q, storedBefore, storedAfter);
}

// The hour's sums of a step: the surface flows from the air (q0, q1, W/m2) and the surface
// temperatures (t0, tL).
inline void AddSums(SimFace& f, double q0, double q1, double t0, double tL) {
  f.sumQSurf[0] += q0;
  f.sumQSurf[1] += q1;
  f.sumQImp[0] += f.qImp[0];
  f.sumQImp[1] += f.qImp[1];
  f.sumTs[0] += t0;
  f.sumTs[1] += tL;
  SourceRecord& src = f.src;
  if (src.plugInCtrl) [[unlikely]] {
    src.hourHeat += src.stepHeat;
    src.hourFlow += src.supplyFlow;
    src.hourFlowSupply += src.supplyFlow * src.supplyTemp;
    src.hourFlowReturn += src.supplyFlow * (2.0 * src.waterTemp - src.supplyTemp);
  }
  ++f.sumCount;
}

// The step's sources: a face without any only moves what was carried over.
[[gnu::always_inline]] inline void Sources(SimFace& f, double* d) {
  SourceRecord& s = f.src;
  if (s.node[0] < 0 && s.node[1] < 0 && !s.plugInCtrl) {
    s.stepHeat = s.carried;
    s.carried = 0;
    return;
  }
  f.sourceHeat += f.SourceStep(d, f.nodeCount);
  ++f.sourceSteps;
}

// Factors of the interior rows (nodes 1..N-2), which change only when a construction's
// conductances or capacities do, while the two surface rows change every step with the
// surface coefficients. Interior node i answers
//   T[i] = P[i] + Q[i] T[0] + R[i] T[N-1],
// where only P, the interior rows solved for the step's right-hand side, depends on the step.
// P is eliminated from both ends towards a middle row m at once (two independent chains of
// half the length), from the top with rho = 1/pivot, l*rho and eps = u*rho, from the bottom
// with sigma, u*sigma and phi = l*sigma; row m keeps 1/pivot and its two couplings times it.
struct Interior {
  const double* f1;  // rho above m, sigma below, 1/pivot at m
  const double* f2;  // l*rho above m, u*sigma below
  const double* f3;  // eps above m, phi below
  const double* Q;
  const double* R;
  int m;
  double lm, um;  // row m's couplings times its 1/pivot (0 at an end)
  double up0, loL;  // the surface rows' couplings to the interior
};

// Rows above m (count top) and below (count bottom, top or one more).
constexpr int TopCount(int N) { return (N - 3) / 2; }

// P for the right-hand side d (rows 1..N-2); y[0] and y[N-1] are overwritten.
inline void SolveInterior(const Interior& f, const double* d, double* y, int N) {
  const double* const f1 = f.f1;
  const double* const f2 = f.f2;
  const double* const f3 = f.f3;
  const int m = f.m;
  const int top = m - 1;
  double p = 0, q = 0;
  int i = 1, j = N - 2;
  for (int k = 0; k < top; ++k, ++i, --j) {
    y[i] = p = d[i] * f1[i] - f2[i] * p;
    y[j] = q = d[j] * f1[j] - f2[j] * q;
  }
  if (j > m) y[j] = q = d[j] * f1[j] - f2[j] * q;
  y[0] = y[N - 1] = 0;
  double t = d[m] * f1[m] - f.lm * y[m - 1] - f.um * y[m + 1];
  y[m] = t;
  double s = t;
  i = m - 1;
  j = m + 1;
  for (int k = 0; k < top; ++k, --i, ++j) {
    y[i] = t = y[i] - f3[i] * t;
    y[j] = s = y[j] - f3[j] * s;
  }
  if (j < N - 1) y[j] = y[j] - f3[j] * s;
}

// Layout of f.interior (n = N): f1, f2, f3, Q, R, the held products. The slots of the surface
// rows, which the interior leaves unused, keep what the step needs of the rows themselves:
// f1[0] and f2[0] row m's couplings times its 1/pivot, f3[0] upper[0] and f3[N-1] lower[N-1],
// Q[0] and R[0] upper[0] times Q[1] and R[1], Q[N-1] and R[N-1] lower[N-1] times Q[N-2] and
// R[N-2].
template <int kN = 0>
Interior FactorsAt(const SimFace& f, const double* r) {
  const int N = NodesOf<kN>(f);
  const std::size_t n = static_cast<std::size_t>(N);
  return Interior{r, r + n, r + 2 * n, r + 3 * n, r + 4 * n, 1 + TopCount(N), r[0], r[n], r[2 * n], r[3 * n - 1]};
}

// The factor block's size: six arrays of N.
inline std::size_t BlockSize(int N) { return 6 * static_cast<std::size_t>(N); }

// Factors the rows as they stand.
[[gnu::noinline]] Interior Refactor(SimFace& f) {
  const int N = f.nodeCount;
  const std::size_t n = static_cast<std::size_t>(N);
  const double* const lo = f.lower;
  const double* const di = f.diag;
  const double* const up = f.upper;
  const int m = 1 + TopCount(N);
  std::vector<double>& c = f.interior;
  c.assign(BlockSize(N), 0.0);
  f.productsHeld = false;
  double* const r = c.data();
  double* const f1 = r;
  double* const f2 = r + n;
  double* const f3 = r + 2 * n;
  double* const Q = r + 3 * n;
  double* const R = r + 4 * n;
  double e = 0;
  for (int i = 1; i < m; ++i) {
    f1[i] = 1.0 / (di[i] - (i > 1 ? lo[i] * e : 0.0));
    f2[i] = lo[i] * f1[i];
    f3[i] = e = up[i] * f1[i];
  }
  double ph = 0;
  for (int i = N - 2; i > m; --i) {
    f1[i] = 1.0 / (di[i] - (i < N - 2 ? up[i] * ph : 0.0));
    f2[i] = up[i] * f1[i];
    f3[i] = ph = lo[i] * f1[i];
  }
  f1[m] = 1.0 / (di[m] - (m > 1 ? lo[m] * e : 0.0) - (m < N - 2 ? up[m] * ph : 0.0));
  f1[0] = m > 1 ? lo[m] * f1[m] : 0.0;
  f2[0] = m < N - 2 ? up[m] * f1[m] : 0.0;
  f3[0] = up[0];
  f3[N - 1] = lo[N - 1];
  const Interior fac = FactorsAt(f, r);
  // Q and R: the interior rows' answer to a unit temperature of each surface node.
  double* const d = f.w1;  // unused by the step that asks
  std::fill(d, d + N, 0.0);
  d[1] = -lo[1];
  SolveInterior(fac, d, Q, N);
  std::fill(d, d + N, 0.0);
  d[N - 2] = -up[N - 2];
  SolveInterior(fac, d, R, N);
  Q[0] = up[0] * Q[1];
  R[0] = up[0] * R[1];
  Q[N - 1] = lo[N - 1] * Q[N - 2];
  R[N - 1] = lo[N - 1] * R[N - 2];
  return fac;
}

// The kept factors; whoever changes the interior rows drops them (RowsChanged).
template <int kN = 0>
inline Interior InteriorFactors(SimFace& f) {
  const std::vector<double>& c = f.interior;
  if (c.size() != BlockSize(NodesOf<kN>(f))) [[unlikely]]
    return Refactor(f);
  return FactorsAt<kN>(f, c.data());
}

// Environment temperature of a side (SimFace::Tenv), inline in the steps.
[[gnu::always_inline]] inline double EnvTemp(const SimFace& f, int k) { return f.air[k]->At(f.relHeight[k]); }

// Right-hand side of a step and the bottom row's diagonal; the heat stored before the step is
// summed in StoredHeat's order along with the interior rows.
struct StepStart {
  double te0, te1, S0, bLast;
};

// kHeld: the interior rows of d already hold C[i] T[i] and f.heldStored the heat stored.
template <bool kSky, bool kHeld = false, int kN = 0>
[[gnu::always_inline]] inline StepStart RightHandSide(SimFace& f, double* d, double tsky) {
  const int N = NodesOf<kN>(f);
  const double* const K = f.K;
  const double* const C = f.C;
  StepStart s{EnvTemp(f, 0), EnvTemp(f, 1), 0.0, 0.0};
  d[0] = s.te0 * K[0] + f.qImp[0];
  if constexpr (kHeld) {
    s.S0 = f.heldStored;
  } else {
    const TX* const T = f.tx.data();
    double S0 = C[0] * T[0].T();
    for (int i = 1; i < N - 1; ++i) {
      d[i] = C[i] * T[i].T();
      S0 += d[i];
    }
    if (N > 1) S0 += C[N - 1] * T[N - 1].T();
    s.S0 = S0;
  }
  if constexpr (kSky) {
    d[N - 1] = (K[N] + f.hgnd) * s.te1 + tsky * f.hsky + f.qImp[1];
    s.bLast = C[N - 1] + K[N - 1] + K[N] + f.hsky + f.hgnd;
  } else {
    d[N - 1] = s.te1 * K[N] + f.qImp[1];
    s.bLast = K[N - 1] + K[N];
  }
  return s;
}

// The same from the nodes' temperatures, out of line: the paired steps take it only after a
// refactor or a single step.
template <bool kSky, int kN>
[[gnu::noinline]] StepStart FullRightHandSide(SimFace& f, double* d, double tsky) {
  return RightHandSide<kSky, false, kN>(f, d, tsky);
}

// The kept factors' path after the interior solve y: the two surface nodes together (t0, tL).
struct Surfaces {
  double t0, tL;
};

template <int kN = 0>
inline Surfaces SurfaceNodes(const SimFace& f, const Interior& fac, const double* d, double y1, double yL,
                             double bLast) {
  const int N = NodesOf<kN>(f);
  const double* const K = f.K;
  const double* const Q = fac.Q;
  const double* const R = fac.R;
  // The surface rows' couplings times Q and R sit in their unused end slots.
  const double a11 = K[0] + K[1] + Q[0], a12 = R[0], r1 = d[0] - fac.up0 * y1;
  const double a21 = Q[N - 1], a22 = bLast + R[N - 1], r2 = d[N - 1] - fac.loL * yL;
  const double det = a11 * a22 - a12 * a21;
  return {(r1 * a22 - a12 * r2) / det, (a11 * r2 - a21 * r1) / det};
}

// The end of a paired step (no filtration, no floor heating) once its surface temperatures
// t and the heat stored S1 are known: Balance and HourSums in one, each surface flow taken
// once for both; sky: the step took the sky terms.
template <int kN>
inline void PairFinish(SimFace& f, const StepStart& s, double S1, Surfaces t, bool sky, const FaceStepWeather& w) {
  const int N = NodesOf<kN>(f);
  const double q0 = f.K[0] * (s.te0 - t.t0);
  const double q1 = f.K[N] * (s.te1 - t.tL);
  if (!w.moisture) {
    f.qSurf[0] = q0;
    f.qSurf[1] = q1;
    double Q = q0 + q1;
    if (sky) Q += f.hsky * (w.tsky - t.tL) + f.hgnd * (s.te1 - t.tL);
    BalanceResidual(f, Q, s.S0, S1);
  }
  AddSums(f, q0, q1, t.t0, t.tL);
}

// The end of a step once the heat stored after it (S1) is known.
void KeptBalance(SimFace& f, const StepStart& s, double S1, bool kSky, double tsky, double dt) {
  const RunOptions& opt = Options();
  if (!opt.moisture) {
    const bool sky = opt.longwaveSky && f.outdoor;
    Balance(f, s.S0, S1, s.te0, s.te1, sky, kSky || !sky ? tsky : SkyTempC());
  }
  if (f.src.floorHeating) f.FloorTempDist(dt);
}

// The interior nodes' part of KeptTemperatures. Its arrays are distinct (the node states, the
// face's block, its factors and a work array), which spares the short loop the compiler's
// overlap checks.
template <bool kHold>
inline double InteriorTemperatures(int N, const double* __restrict y, const double* __restrict Q,
                                   const double* __restrict R, const double* __restrict C, TX* __restrict T,
                                   double* __restrict h, double t0, double tL, double S1) {
  for (int i = 1; i < N - 1; ++i) {
    const double x = y[i] + Q[i] * t0 + R[i] * tL;
    T[i].T(x);
    const double c = C[i] * x;
    if constexpr (kHold) h[i] = c;
    S1 += c;
  }
  return S1;
}

// Interior temperatures from the surface nodes, and the heat stored after the step; with
// kHold their C[i] T[i] go to h, the next step's right-hand side.
template <bool kHold = false, int kN = 0>
inline double KeptTemperatures(SimFace& f, const Interior& fac, const double* y, Surfaces t, double* h = nullptr) {
  const int N = NodesOf<kN>(f);
  const double* const C = f.C;
  TX* const T = f.tx.data();
  T[0].T(t.t0);
  double S1 = InteriorTemperatures<kHold>(N, y, fac.Q, fac.R, C, T, h, t.t0, t.tL, C[0] * t.t0);
  T[N - 1].T(t.tL);
  return S1 + C[N - 1] * t.tL;
}

void KeptFinish(SimFace& f, const Interior& fac, const double* d, const double* y, const StepStart& s,
                bool kSky, double tsky, double dt) {
  const Surfaces t = SurfaceNodes(f, fac, d, y[1], y[f.nodeCount - 2], s.bLast);
  KeptBalance(f, s, KeptTemperatures(f, fac, y, t), kSky, tsky, dt);
}

// Backward-Euler step: right-hand side, filtration folded into the elimination, Thomas
// algorithm, back substitution. Only the end rows' diagonals are formed here.
// tsky: the sky temperature, degC (read only with kSky).
template <bool kSky>
void ImplicitStep(SimFace& f, double dt, double tsky) {
  const int N = f.nodeCount;
  double* const d = f.rhs;
  double* const e = f.w1;
  double* const y = f.w2;
  const double* const K = f.K;
  TX* const T = f.tx.data();

  const StepStart s = RightHandSide<kSky>(f, d, tsky);

  // Filtration: air of the upstream side enters at its air temperature.
  const double F = f.filtFlow;
  double a = 0, aL = 0, aU = 0;
  if (F > 0) {
    a = aL = f.air[0]->air.Rho() * kCpAir * F;
    d[0] += f.air[0]->air.T() * a;
  } else if (F < 0) {
    a = aU = -f.air[1]->air.Rho() * kCpAir * F;
    d[N - 1] += f.air[1]->air.T() * a;
  }

  // Sources and floor heating, ventilated cavities.
  f.sourceHeat += f.SourceStep(d, N);
  ++f.sourceSteps;
  if (f.moist.hasCavity) f.VentAir();

  const double* const lo = f.lower;
  const double* const di = f.diag;
  const double* const up = f.upper;
  if (F == 0 && N >= 3 && !f.moist.hasCavity) {
    // The interior rows stay as they were: eliminate them with their kept factors and solve
    // the two surface nodes together.
    const Interior fac = InteriorFactors(f);
    SolveInterior(fac, d, y, N);
    KeptFinish(f, fac, d, y, s, kSky, tsky, dt);
    return;
  }
  double b = K[0] + K[1] + a;
  e[0] = (up[0] - aU) / b;
  y[0] = d[0] / b;
  for (int i = 1; i < N - 1; ++i) {
    const double l = lo[i] - aL;
    b = di[i] + a - l * e[i - 1];
    e[i] = (up[i] - aU) / b;
    y[i] = (d[i] - l * y[i - 1]) / b;
  }
  {
    const double l = lo[N - 1] - aL;
    b = s.bLast + a - l * e[N - 2];
    y[N - 1] = (d[N - 1] - l * y[N - 2]) / b;
  }
  double t = y[N - 1];
  T[N - 1].T(t);
  for (int i = N - 2; i >= 0; --i) {
    t = y[i] - t * e[i];
    T[i].T(t);
  }

  f.FaceBalance(s.S0);
  if (f.src.floorHeating) f.FloorTempDist(dt);
}

// AddHourSums with the environment temperatures of the step (the zones' air does not move
// between a face's step and its sums).
inline void HourSums(SimFace& f, double te0, double te1) {
  const int N = f.nodeCount;
  const double t0 = f.tx[0].T(), tL = f.tx[N - 1].T();
  AddSums(f, f.K[0] * (te0 - t0), f.K[N] * (te1 - tL), t0, tL);
}

// SolveInterior of two constructions at once: each one's chains in its own order, run side by
// side so that their latencies overlap.
template <int kNf = 0, int kNg = 0>
inline void SolveInteriorPair(const Interior& f, const double* df, double* yf, int Nf, const Interior& g,
                              const double* dg, double* yg, int Ng) {
  if constexpr (kNf > 0) Nf = kNf;
  if constexpr (kNg > 0) Ng = kNg;
  const double *const f1 = f.f1, *const f2 = f.f2, *const f3 = f.f3;
  const double *const g1 = g.f1, *const g2 = g.f2, *const g3 = g.f3;
  const double flm = f.lm, fum = f.um, glm = g.lm, gum = g.um;
  const int mf = kNf > 0 ? 1 + TopCount(kNf) : f.m, mg = kNg > 0 ? 1 + TopCount(kNg) : g.m;
  const int topF = mf - 1, topG = mg - 1;
  const int both = std::min(topF, topG);
  double pf = 0, qf = 0, pg = 0, qg = 0;
  int i = 1, j = Nf - 2, u = 1, v = Ng - 2;
  int k = 0;
  for (; k < both; ++k, ++i, --j, ++u, --v) {
    yf[i] = pf = df[i] * f1[i] - f2[i] * pf;
    yf[j] = qf = df[j] * f1[j] - f2[j] * qf;
    yg[u] = pg = dg[u] * g1[u] - g2[u] * pg;
    yg[v] = qg = dg[v] * g1[v] - g2[v] * qg;
  }
  for (int r = k; r < topF; ++r, ++i, --j) {
    yf[i] = pf = df[i] * f1[i] - f2[i] * pf;
    yf[j] = qf = df[j] * f1[j] - f2[j] * qf;
  }
  for (int r = k; r < topG; ++r, ++u, --v) {
    yg[u] = pg = dg[u] * g1[u] - g2[u] * pg;
    yg[v] = qg = dg[v] * g1[v] - g2[v] * qg;
  }
  if (j > mf) yf[j] = qf = df[j] * f1[j] - f2[j] * qf;
  if (v > mg) yg[v] = qg = dg[v] * g1[v] - g2[v] * qg;
  yf[0] = yf[Nf - 1] = 0;
  yg[0] = yg[Ng - 1] = 0;
  double tf = df[mf] * f1[mf] - flm * yf[mf - 1] - fum * yf[mf + 1];
  double tg = dg[mg] * g1[mg] - glm * yg[mg - 1] - gum * yg[mg + 1];
  yf[mf] = tf;
  yg[mg] = tg;
  double sf = tf, sg = tg;
  i = mf - 1;
  j = mf + 1;
  u = mg - 1;
  v = mg + 1;
  for (k = 0; k < both; ++k, --i, ++j, --u, ++v) {
    yf[i] = tf = yf[i] - f3[i] * tf;
    yf[j] = sf = yf[j] - f3[j] * sf;
    yg[u] = tg = yg[u] - g3[u] * tg;
    yg[v] = sg = yg[v] - g3[v] * sg;
  }
  for (int r = k; r < topF; ++r, --i, ++j) {
    yf[i] = tf = yf[i] - f3[i] * tf;
    yf[j] = sf = yf[j] - f3[j] * sf;
  }
  for (int r = k; r < topG; ++r, --u, ++v) {
    yg[u] = tg = yg[u] - g3[u] * tg;
    yg[v] = sg = yg[v] - g3[v] * sg;
  }
  if (j < Nf - 1) yf[j] = yf[j] - f3[j] * sf;
  if (v < Ng - 1) yg[v] = yg[v] - g3[v] * sg;
}

}  // namespace

double SimFace::Tenv(int k) const { return EnvTemp(*this, k); }

double SimFace::StoredHeat() const {
  double s = 0;
  for (int i = 0; i < nodeCount; ++i) s += C[i] * tx[i].T();
  return s;
}

FaceStepWeather FaceStepWeather::Now() {
  const RunOptions& opt = Options();
  FaceStepWeather s;
  s.moisture = opt.moisture;
  s.latentHeat = opt.latentHeat;
  s.longwaveSky = opt.longwaveSky;
  if (const SunradModel* w = SolarModel()) {
    s.solar = true;
    s.tskyK = w->SkyTemperature();
    s.toK = w->T() + kKelvin;
    s.hWind = 2.65 * w->Wv() + 8.55;
  }
  s.tsky = s.tskyK - kKelvin;
  return s;
}

namespace {

// The air temperatures the moisture step takes as the sides' references.
inline void AirReference(SimFace& f) {
  f.taPrev[0] = f.air[0]->air.T();
  f.taPrev[1] = f.air[1]->air.T();
}

// The moisture nodes' reference temperatures (out of line: moisture runs only).
[[gnu::noinline]] void MoistureReference(SimFace& f) {
  const int n = std::min(f.nodeCount, static_cast<int>(f.moist.state.size()));
  for (int i = 0; i < n; ++i) f.moist.state[i].Tm = f.tx[i].T();
  AirReference(f);
}

// The moisture nodes' reference temperatures and the outer side's wind and sky coefficients
// before a step; true when the step takes the sky terms (at w.tsky). kPair: a face that
// steps in pairs (no phase change); kOwnReference: the caller takes the references (or the
// run has none).
template <int kN = 0, bool kPair = false, bool kOwnReference = false>
[[gnu::always_inline]] inline bool Begin(SimFace& f, const FaceStepWeather& w) {
  if (!kOwnReference && w.moisture) [[unlikely]] MoistureReference(f);
  if ((!kPair && f.pcm) || !(w.longwaveSky && f.outdoor)) return false;
  // The sky and ground terms carry the outer side's long-wave exchange, so its own
  // coefficient is the convective one of the wind, whatever the zone's options.
  if (w.solar && std::fabs(f.rsfCur[1] * w.hWind - 1.0) > 1e-12) [[unlikely]]
    f.ChangeRsurf(1, w.hWind, true);
  // Sky coefficients from the current temperatures: faces that no zone distributes to
  // (ground or prescribed room inside) would otherwise keep the values cleared at night.
  SkyCoefficients<kN>(f, w.tskyK, w.toK);
  return true;
}

}  // namespace

void SimFace::ResetHour() {
  sumQSurf[0] = sumQSurf[1] = 0;
  sumQImp[0] = sumQImp[1] = 0;
  sumTs[0] = sumTs[1] = 0;
  swAbsorbed[0] = swAbsorbed[1] = 0;
  sumCount = 0;
  sunStat[0] = sunStat[1] = sunStat[2] = 0;
  src.hourHeat = src.hourFlow = src.hourFlowSupply = src.hourFlowReturn = 0;
  sourceHeat = 0;
  sourceSteps = 0;
}

bool SimFace::StepBegin(const FaceStepWeather& w) { return Begin(*this, w); }

bool SimFace::StepBegin(double& tsky) {
  const FaceStepWeather w = FaceStepWeather::Now();
  tsky = w.tsky;
  return StepBegin(w);
}

void SimFace::TmpDist(double dt) {
  productsHeld = false;  // the step below keeps no products
  if (nodeCount < 2 || !rhs || !w1 || !w2 || !air[0] || !air[1]) return;
  const RunOptions& opt = Options();
  if (opt.moisture && opt.latentHeat) {
    LatentHeat(dt);
    return;
  }
  double tsky = 0.0;
  const bool sky = StepBegin(tsky);
  if (pcm)
    TmpDistPcm(dt);
  else if (sky)
    ImplicitStep<true>(*this, dt, tsky);
  else
    TmpDistNoSky(dt);
}

bool SimFace::Pairable() const {
  const RunOptions& opt = Options();
  return nodeCount >= 3 && rhs && w1 && w2 && w3 && air[0] && air[1] && !pcm && filtFlow == 0 &&
         !moist.hasCavity && !src.floorHeating && !(opt.moisture && opt.latentHeat);
}

void SimFace::TmpDistPair(SimFace& f, SimFace& g, double dt) { TmpDistPair(f, g, dt, FaceStepWeather::Now()); }

namespace {

// A paired step; kNf, kNg: the faces' node counts when the step is made for them (0: any).
// Interior temperatures from the surface nodes in a moisture run, each node's temperature
// before the step becoming its moisture reference (Tm) on the way; the heat stored is not
// summed (no balance is kept), only the next step's products C[i] T[i] go to h.
template <bool kRef>
inline void MoistTemperatures(int N, const double* __restrict y, const double* __restrict Q,
                              const double* __restrict R, const double* __restrict C, TX* __restrict T,
                              double* __restrict h, MoistNodeState* __restrict st, Surfaces t) {
  if constexpr (kRef) st[0].Tm = T[0].T();
  T[0].T(t.t0);
  for (int i = 1; i < N - 1; ++i) {
    const double x = y[i] + Q[i] * t.t0 + R[i] * t.tL;
    if constexpr (kRef) st[i].Tm = T[i].T();
    T[i].T(x);
    h[i] = C[i] * x;
  }
  if constexpr (kRef) st[N - 1].Tm = T[N - 1].T();
  T[N - 1].T(t.tL);
}

// One face's end of a paired step in a moisture run.
inline void MoistFinish(SimFace& f, const Interior& fac, const double* y, const StepStart& s, Surfaces t,
                        double* h, bool ownReference) {
  const int N = f.nodeCount;
  if (ownReference)
    MoistTemperatures<true>(N, y, fac.Q, fac.R, f.C, f.tx.data(), h, f.moist.state.data(), t);
  else
    MoistTemperatures<false>(N, y, fac.Q, fac.R, f.C, f.tx.data(), h, nullptr, t);
  f.productsHeld = true;
  AddSums(f, f.K[0] * (s.te0 - t.t0), f.K[N] * (s.te1 - t.tL), t.t0, t.tL);
}

// A paired step; kNf, kNg: the faces' node counts when the step is made for them (0: any).
// kMoist: the step of any lengths in a moisture run (its faces have many nodes), which sets
// the references the moisture step takes along its walk over the nodes and sums no balance.
template <int kNf, int kNg, bool kMoist = false>
void PairStep(SimFace& f, SimFace& g, const FaceStepWeather& w) {
  const int Nf = NodesOf<kNf>(f), Ng = NodesOf<kNg>(g);
  const bool skyF = Begin<kNf, true, kMoist>(f, w);
  const bool skyG = Begin<kNg, true, kMoist>(g, w);
  // A face with fewer moisture nodes than nodes takes them all before the step.
  const bool refF = kMoist && f.moist.state.size() >= static_cast<std::size_t>(Nf);
  const bool refG = kMoist && g.moist.state.size() >= static_cast<std::size_t>(Ng);
  if constexpr (kMoist) {
    if (refF) AirReference(f);
    else MoistureReference(f);
    if (refG) AirReference(g);
    else MoistureReference(g);
  }
  // The factors first: a refactor works in w1, which then holds the second face's answer
  // (the work arrays are shared, so the second face's rows live in w3 and w1).
  const auto facF = InteriorFactors<kNf>(f);
  const auto facG = InteriorFactors<kNg>(g);
  // The products a paired step left are the next one's right-hand side (no one else has
  // moved the temperatures or capacities since, or productsHeld would be off).
  double* const hf = f.interior.data() + 5 * static_cast<std::size_t>(Nf);
  double* const hg = g.interior.data() + 5 * static_cast<std::size_t>(Ng);
  const bool heldF = f.productsHeld, heldG = g.productsHeld;
  double* const df = heldF ? hf : f.rhs;
  double* const yf = f.w2;
  double* const dg = heldG ? hg : g.w3;
  double* const yg = g.w1;
  const StepStart sf = skyF ? (heldF ? RightHandSide<true, true, kNf>(f, df, w.tsky)
                                     : FullRightHandSide<true, kNf>(f, df, w.tsky))
                            : (heldF ? RightHandSide<false, true, kNf>(f, df, 0.0)
                                     : FullRightHandSide<false, kNf>(f, df, 0.0));
  Sources(f, df);
  const StepStart sg = skyG ? (heldG ? RightHandSide<true, true, kNg>(g, dg, w.tsky)
                                     : FullRightHandSide<true, kNg>(g, dg, w.tsky))
                            : (heldG ? RightHandSide<false, true, kNg>(g, dg, 0.0)
                                     : FullRightHandSide<false, kNg>(g, dg, 0.0));
  Sources(g, dg);
  SolveInteriorPair<kNf, kNg>(facF, df, yf, Nf, facG, dg, yg, Ng);
  const Surfaces uf = SurfaceNodes<kNf>(f, facF, df, yf[1], yf[Nf - 2], sf.bLast);
  const Surfaces ug = SurfaceNodes<kNg>(g, facG, dg, yg[1], yg[Ng - 2], sg.bLast);
  if constexpr (kMoist) {
    MoistFinish(f, facF, yf, sf, uf, hf, refF);
    MoistFinish(g, facG, yg, sg, ug, hg, refG);
  } else {
    const double S1f = KeptTemperatures<true, kNf>(f, facF, yf, uf, hf);
    const double S1g = KeptTemperatures<true, kNg>(g, facG, yg, ug, hg);
    f.heldStored = S1f;
    g.heldStored = S1g;
    f.productsHeld = g.productsHeld = true;
    PairFinish<kNf>(f, sf, S1f, uf, skyF, w);
    PairFinish<kNg>(g, sg, S1g, ug, skyG, w);
  }
}

// Steps made for the common lengths: partners of one length, or the second one node longer
// (the paired list is sorted by length).
constexpr int kFixedFrom = 3, kFixedTo = 16;
using PairStepFn = void (*)(SimFace&, SimFace&, const FaceStepWeather&);
template <int... I>
constexpr auto MakeFixedSteps(std::integer_sequence<int, I...>) {
  return std::array<PairStepFn, sizeof...(I)>{{PairStep<kFixedFrom + I / 2, kFixedFrom + I / 2 + I % 2>...}};
}
constexpr auto kFixedSteps = MakeFixedSteps(std::make_integer_sequence<int, 2 * (kFixedTo - kFixedFrom + 1)>());

}  // namespace

void SimFace::TmpDistPair(SimFace& f, SimFace& g, double /*dt*/, const FaceStepWeather& w) {
  const int n = f.nodeCount, longer = g.nodeCount - n;
  if (n >= kFixedFrom && n <= kFixedTo && (longer == 0 || longer == 1)) {
    kFixedSteps[static_cast<std::size_t>(2 * (n - kFixedFrom) + longer)](f, g, w);
    return;
  }
  if (w.moisture)
    PairStep<0, 0, true>(f, g, w);
  else
    PairStep<0, 0>(f, g, w);
}

void SimFace::TmpDistNoSky(double dt) { ImplicitStep<false>(*this, dt, 0.0); }
void SimFace::TmpDistSky(double dt) { ImplicitStep<true>(*this, dt, SkyTempC()); }

void SimFace::AddHourSums() {
  const int N = nodeCount;
  if (N < 2 || !K || static_cast<int>(tx.size()) < N) return;
  HourSums(*this, Tenv(0), Tenv(1));
}

void SimFace::FaceBalance(double storedBefore) {
  if (Options().moisture) return;
  FaceBalance(storedBefore, StoredHeat());
}

void SimFace::FaceBalance(double storedBefore, double storedAfter) {
  const RunOptions& opt = Options();
  if (opt.moisture) return;
  const bool sky = opt.longwaveSky && outdoor;
  Balance(*this, storedBefore, storedAfter, Tenv(0), Tenv(1), sky, sky ? SkyTempC() : 0.0);
}

void SimFace::LwSky() {
  if (nodeCount < 1) return;
  const SunradModel* w = SolarModel();
  SkyCoefficients(*this, w ? w->SkyTemperature() : kKelvin, (w ? w->T() : 0.0) + kKelvin);
}

double SimFace::dqtot(int k) {
  const int N = nodeCount;
  if (N < 2 || !air[0] || !air[1]) return 0;
  if (k == 1) {
    const double T1 = tx[N - 1].T();
    const double te1 = Tenv(1);
    if (outdoor) return (K[N] + hgnd) * (te1 - T1) + hsky * (SkyTempC() - T1) + qImp[1];
    return K[N] * (te1 - T1) + qImp[1];
  }
  return K[0] * (Tenv(0) - tx[0].T()) + qImp[0];
}

namespace {

// Only this side's conductance and row end move; the other side's hold their last value.
void SurfaceRowEnd(SimFace& f, int k) {
  const int N = f.nodeCount;
  double* K = f.K;
  if (k == 0) {
    K[0] = f.rsRecip[0].invR;
    f.diag[0] = f.C[0] + K[0] + K[1];
  } else {
    K[N] = f.rsRecip[1].invR;
    f.diag[N - 1] = f.C[N - 1] + K[N - 1] + K[N];
  }
}

}  // namespace

bool SimFace::ChangeRsurfAny(int k, double h, bool /*flag*/) {
  if (k < 0 || k > 1) return true;
  SurfaceReciprocals& c = rsRecip[k];
  const bool usable = h > 0 && std::isfinite(h);
  // The coefficient this side already took (the wind's repeats for the hour): everything
  // below would be written again as it stands, and the face's arrays stay untouched.
  if (usable && h == c.h && c.applied) return true;
  if (usable && rc[k] <= 0 && K && nodeCount >= 2) {
    TakeCoefficient(k, h);
    return true;
  }
  c.applied = false;
  if (usable && h != c.h) {
    // One division: the moisture resistance is 1/(6.1e-9 h).
    c.h = h;
    c.invH = 1.0 / h;
    c.zsH = c.invH * (1.0 / 6.1e-9);
  }
  if (usable && !finishZ[k]) zs[k] = c.zsH;
  const double r = usable && rc[k] <= 0 ? c.invH : rc[k] > 0 ? rc[k] : rsf[k];
  rsfCur[k] = rsf[k] = r;
  if (!K || nodeCount < 2) return true;
  if (r != c.r) {
    c.r = r;
    c.invR = 1.0 / r;
  }
  SurfaceRowEnd(*this, k);
  c.applied = usable;
  return true;
}

double SimFace::Filtration() {
  SunradModel* w = SolarModel();
  if (!w || filtCoef == 0) return 0;
  const double v = w->Wv(construction ? construction->z_max : 0.0);
  const double cpv = cp.Cp(w->Wd());
  double F = filtCoef * std::sqrt(0.5 * std::fabs(cpv) * v * v);
  return cpv > 0 ? -F : F;
}

double SimFace::CondRisc(int k) {
  if (k < 0 || k > 1 || !ts[k] || !air[k]) return 0;
  return CondRisc(k, air[k]->air.DP());
}

double SimFace::CondRisc(int k, double dewPoint) const {
  double r = 1.0 - (ts[k]->T() - dewPoint) / 5.0;
  return std::clamp(r, 0.0, 1.0);
}

void SimFace::WeekSun(Sun* sun) {
  if (!sun) return;
  for (int j = 0; j < 24; ++j)
    for (int k = 0; k < 2; ++k) {
      const Vector& s = sun->Time(j + 0.5 * k + 0.25);
      cosins[2 * j + k] = normal[0] * s.x + normal[1] * s.y + normal[2] * s.z;
    }
}

void SimFace::SunRad(int i, double hlim) {
  SunradModel* w = SolarModel();
  if (!w || !outdoor || (w->Si() <= 0 && w->Sd() <= 0)) {
    of.direct = of.diffuse = of.ground = of.reflected = 0;
    hsky = hgnd = 0;
    // The outer side gets nothing from the sun at night.
    if (outdoor) qImp[1] = 0;
    return;
  }
  const Sun* sun = w->sun;
  const double hs = sun ? sun->Hs() : 0.0;
  const double sinh = sun ? sun->Sinh() : 0.0;
  const double c = cosins[std::clamp(i, 0, 47)];
  double sb = w->Si();
  if (hs <= hz0 || hs <= hlim) sb = 0;
  of.direct = std::max(0.0, sb * c);
  of.diffuse = w->TiltedDiffuse(of, c);
  of.ground = (sb * sinh + w->Sd()) * (1.0 - of.cosv) / 2.0;
  of.reflected = of.ground * reflRad;
  sunStat[0] += of.direct;
  sunStat[1] += of.diffuse;
  sunStat[2] += of.reflected;
  qImp[1] = (of.direct + of.diffuse + of.reflected) * sunlit * absorptance[1];
}

double SimFace::SunRad(OutsideFace& o, double covered) {
  of.direct = o.direct;
  of.diffuse = o.diffuse;
  of.ground = o.ground;
  of.reflected = o.reflected;
  sunStat[0] += of.direct;
  sunStat[1] += of.diffuse;
  sunStat[2] += of.reflected;
  const double G = of.direct + of.diffuse + of.reflected;
  double f = 1.0;
  if (covered > 0) f = area > 0 ? std::clamp((area - covered) / area, 0.0, 1.0) : 0.0;
  qImp[1] = G * f * absorptance[1];
  return G;
}

// ---- OutsideFace --------------------------------------------------------------------------

bool OutsideFace::Solar(double c, double rhoGround, double hlim) {
  SunradModel* w = SolarModel();
  if (!w || (w->Si() <= 0 && w->Sd() <= 0)) return false;
  const Sun* sun = w->sun;
  const double hs = sun ? sun->Hs() : 0.0;
  const double sinh = sun ? sun->Sinh() : 0.0;
  const Site* site = w->GetSite();
  const double horizon = site ? site->horizon * kPi / 180.0 : 0.0;
  double sb = w->Si();
  if (hs <= hlim || hs <= horizon) sb = 0;
  direct = std::max(0.0, sb * c);
  diffuse = w->TiltedDiffuse(*this, c);
  ground = (sb * sinh + w->Sd()) * (1.0 - cosv) / 2.0;
  reflected = ground * rhoGround;
  return direct + diffuse + reflected > 0;
}

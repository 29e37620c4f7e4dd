// Latent heat of the vapour flows in a construction and ventilated cavities: outdoor air
// driven through an air-gap layer by wind and stack pressure.
#include <algorithm>
#include <cmath>
#include <vector>

#include "qorn5/options.h"
#include "qorn5/simface.h"
#include "qorn5/sunrad.h"
#include "zanmdl/entities.h"

namespace {

constexpr double kKelvin = 273.15;
constexpr double kCpAir = 1005.0;

// Built-in coefficient sets (north, east, south, west) when the model names none.
constexpr double kBuiltInBottom[4] = {0.2, -0.15, -0.1, -0.15};
constexpr double kBuiltInTop[4] = {0.3, -0.25, -0.2, -0.25};

double Latent(double T) { return 2491700.0 - 2203.0 * T; }

// Blend of the four main-direction coefficients, as the model's pressure coefficients do it.
double BlendCp(const double v[4], double angle) {
  const double a = angle * 3.141592654 / 180.0;
  const double c = std::cos(a);
  const double s = std::sin(a);
  const double ac = std::fabs(c);
  const double s2 = s * s;
  return 0.5 * ((v[0] - v[2]) * c * std::pow(ac, 0.25) + (v[0] + v[2]) * std::sqrt(ac) +
                (v[1] + v[3]) * s2 * s2 + (v[1] - v[3]) * s);
}

void CopySet(double out[4], const PressureCoeff* p, const double fallback[4]) {
  if (p) {
    out[0] = p->cp_north;
    out[1] = p->cp_east;
    out[2] = p->cp_south;
    out[3] = p->cp_west;
  } else {
    std::copy(fallback, fallback + 4, out);
  }
}

}  // namespace

// ---- cavity set-up ---------------------------------------------------------------------------

void MoistLayerList::SetupCavity(MoistGroup* group) {
  if (!group) return;
  group->ventilated = 1;
  group->cavityFlow = 0;
  group->cavityZeta = 0;
  if (hasCavity) return;  // the list's data are set once
  hasCavity = true;
  Construction* c = construction;
  double B = 0, t = 0;
  if (c) {
    c->CalcBH();
    B = c->breadth;
    t = c->Thickness();
    cavityHeight = c->height;
    Face* f = c->represented_by;
    double b = 0, h = 0, z = 0;
    if (f && f->CalcBH(b, h, z)) verticalExtent = z;
    if (!(verticalExtent > 0)) verticalExtent = cavityHeight;
  }
  cavitySize = B + t > 1e-5 ? B * t / (B + t) : 2.0 * t;

  // Coefficient sets: the construction's own, else the model-wide ones, else built-in.
  PressureCoeff* own[2] = {nullptr, nullptr};
  PressureCoeff* common[2] = {nullptr, nullptr};
  if (c && c->Model()) {
    STEPaggr* list = c->Model()->GetSTEPaggr(CpRef::kType, 31);
    if (list) {
      for (STEPlist* n = list->First(); n; n = n->next) {
        auto* r = static_cast<CpRef*>(n->value.inst);
        if (!r) continue;
        const int k = r->top ? 1 : 0;
        if (r->belong_to == c) {
          if (!own[k]) own[k] = r->has_pressure_coeff;
          if (own[0] && own[1]) break;
        } else if (!r->belong_to) {
          common[k] = r->has_pressure_coeff;
        }
      }
      DeleteSTEPlist(&list->first);
      delete list;
    }
  }
  cpBottom = own[0] ? own[0] : common[0];
  cpTop = own[1] ? own[1] : common[1];
  CopySet(cpValues[0], cpBottom, kBuiltInBottom);
  CopySet(cpValues[1], cpTop, kBuiltInTop);
}

double MoistLayerList::CavityCp(int top, double direction) const {
  return BlendCp(cpValues[top ? 1 : 0], direction);
}

// ---- cavity coefficient and thermal terms -----------------------------------------------------

double SimFace::CavityCoefficient(double a, double height, const TX& node, double dp) {
  return CavityCoefficient(a, height, node, dp, node.Rho());
}

double SimFace::CavityCoefficient(double a, double height, const TX& node, double dp, double rhoOut) {
  double zeta = 0.6;
  // Still air or no gap: nothing flows; the start value stands.
  if (!(dp > 0) || !(a > 0) || !(rhoOut > 0)) return zeta;
  const double nu = node.Ny();
  double next = zeta;
  for (int i = 0; i < 10; ++i) {
    const double v = std::sqrt(2.0 * dp / (rhoOut * zeta));
    next = 96.0 * nu * height / (a * a * v) + 1.6;
    if (std::fabs(zeta - next) < 0.001 || next < 1e-5) return zeta;
    zeta = next;
  }
  return next;
}

void SimFace::VentAir() {
  if (!moist.hasCavity || !rhs || !diag) return;
  SunradModel* w = SolarModel();
  const Kappa* out = w ? &w->outdoor : air[1];
  if (!out) return;
  const double To = out->air.T();
  const double rhoO = (out->air.Pb() * 0.0034837 - out->air.Pv() * 0.0013169) / (To + kKelvin);
  const double v = w ? w->Wv(10.0) : 0.0;
  const double dir = w ? w->Wd() : 0.0;
  const double cpt = moist.CavityCp(1, dir);
  const double cpb = moist.CavityCp(0, dir);
  moist.dpWind = (cpt - cpb) * 0.5 * rhoO * v * v;
  moist.cStack = 9.82 * rhoO / (To + kKelvin) * moist.verticalExtent;
  const double H = moist.cavityHeight;
  const int N = nodeCount;
  int i = 1;
  for (MoistGroup* g = moist.first; g; g = g->next) {
    if (!g->ventilated) {
      i += g->count;
      continue;
    }
    double speed = 0;
    int counted = 0;
    for (int j = 0; j < g->count && i < N - 1; ++j, ++i) {
      const double dp = std::fabs((To - tx[i].T()) * moist.cStack + moist.dpWind);
      double vc = 0, G = 0;
      if (dp > 0 && H > 0 && moist.cavitySize > 0 && rhoO > 0) {
        const double zeta = CavityCoefficient(moist.cavitySize, H, tx[i], dp, rhoO);
        g->cavityZeta = zeta;
        vc = std::sqrt(dp / (zeta * rhoO / 2.0));
        G = vc * g->dx / H;
      }
      g->cavityFlow = G;
      const double m = G * rhoO * kCpAir;
      rhs[i] += m * To;
      diag[i] = C[i] + K[i] + K[i + 1] + m;
      speed += vc;
      ++counted;
    }
    if (counted > 0) cavitySpeed = speed / counted;
  }
}

// ---- the thermal step with latent heat -------------------------------------------------------

void SimFace::LatentHeat(double dt) {
  const int N = nodeCount;
  if (N < 2 || !rhs || !w1 || !w2 || !w3 || !air[0] || !air[1]) return;
  if (!moist.Kv || !moist.g || moist.n != N || static_cast<int>(moist.state.size()) < N) {
    // Without moisture nodes there is no latent flux to carry.
    TmpDistNoSky(dt);
    return;
  }
  double* const d = rhs;
  double* const e = w1;
  double* const y = w2;
  double* const qL = w3;
  double* const Kp = moist.Kv;  // rebuilt by the next moisture step
  const double* g = moist.g;
  std::vector<MoistNodeState>& st = moist.state;

  // 1. Latent fluxes of the links, folded into the conductance where that is stable.
  for (int k = 0; k <= N; ++k) {
    const double up = k == 0 ? taPrev[0] : st[k - 1].Tm;
    const double dn = k == N ? taPrev[1] : st[k].Tm;
    const double dT = up - dn;
    const double L = Latent(tx[std::min(k, N - 1)].T());
    const double r = std::fabs(dT) > 0.2 ? g[k] / dT : 0.0;
    qL[k] = L * g[k];
    Kp[k] = K[k];
    if (std::fabs(r) > 1e-5 && L * r >= -0.25 * K[k]) {
      Kp[k] = K[k] + L * r;
      qL[k] = 0;
    }
  }
  // 2. Remembered temperatures.
  for (int i = 0; i < N; ++i) st[i].Tm = tx[i].T();
  if (pcm)
    for (int i = 0; i < N && i < static_cast<int>(pcmState.size()); ++i) pcmState[i].T0 = tx[i].T();
  const double Ta0 = air[0]->air.T();
  const double Ta1 = air[1]->air.T();
  taPrev[0] = Ta0;
  taPrev[1] = Ta1;

  // 3. Rows and right-hand side; node i gains the latent flux in minus the flux out.
  diag[0] = Kp[0] + Kp[1];
  upper[0] = -Kp[1];
  d[0] = Ta0 * Kp[0] + qImp[0] + qL[0] - qL[1];
  for (int i = 1; i < N - 1; ++i) {
    lower[i] = -Kp[i];
    diag[i] = C[i] + Kp[i] + Kp[i + 1];
    upper[i] = -Kp[i + 1];
    d[i] = C[i] * tx[i].T() + qL[i] - qL[i + 1];
  }
  lower[N - 1] = -Kp[N - 1];
  double bLast = Kp[N] + Kp[N - 1];
  d[N - 1] = Kp[N] * Ta1 + qImp[1] + qL[N - 1] - qL[N];
  if (Options().longwaveSky && outdoor) {
    LwSky();
    SunradModel* w = SolarModel();
    const double tsky = (w ? w->SkyTemperature() : kKelvin) - kKelvin;
    d[N - 1] += tsky * hsky + Ta1 * hgnd;
    bLast += hgnd + hsky;
  }
  diag[N - 1] = bLast;

  // 4. Filtration: air of the upstream side enters at its temperature.
  const double F = filtFlow;
  double a = 0, aL = 0, aU = 0;
  if (F > 0) {
    a = aL = air[0]->air.Rho() * kCpAir * F;
    d[0] += Ta0 * a;
  } else if (F < 0) {
    a = aU = -air[1]->air.Rho() * kCpAir * F;
    d[N - 1] += Ta1 * a;
  }

  // 5. Sources, cavities, elimination.
  sourceHeat += SourceStep(d, N);
  ++sourceSteps;
  if (moist.hasCavity) {
    VentAir();
    // The cavity rows were formed from K; carry the folded latent parts as well.
    int i = 1;
    for (MoistGroup* grp = moist.first; grp; grp = grp->next) {
      for (int j = 0; j < grp->count && i < N - 1; ++j, ++i)
        if (grp->ventilated) diag[i] += (Kp[i] - K[i]) + (Kp[i + 1] - K[i + 1]);
    }
  }
  double b = diag[0] + a;
  e[0] = (upper[0] - aU) / b;
  y[0] = d[0] / b;
  for (int i = 1; i < N; ++i) {
    const double l = lower[i] - aL;
    b = diag[i] + a - l * e[i - 1];
    e[i] = i < N - 1 ? (upper[i] - aU) / b : 0.0;
    y[i] = (d[i] - l * y[i - 1]) / b;
  }
  double t = y[N - 1];
  tx[N - 1].T(t);
  for (int i = N - 2; i >= 0; --i) {
    t = y[i] - t * e[i];
    tx[i].T(t);
  }

  // The stored rows return to the plain conductances.
  diag[0] = K[0] + K[1];
  upper[0] = -K[1];
  for (int i = 1; i < N - 1; ++i) {
    lower[i] = -K[i];
    diag[i] = C[i] + K[i] + K[i + 1];
    upper[i] = -K[i + 1];
  }
  lower[N - 1] = -K[N - 1];
  diag[N - 1] = K[N - 1] + K[N];

  if (src.floorHeating) FloorTempDist(dt);
  // 6. Phase change over the moisture groups.
  if (pcm) PcmProperties(dt);
}

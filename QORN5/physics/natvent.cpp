// Natural ventilation: wind-pressure coefficients of outer surfaces, the zone's own opening
// models (stack and wind by ventilation type), the venting processes and the coupled solve
// with the air-flow network plug-in.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "qorn5/cpfactor.h"
#include "qorn5/options.h"
#include "qorn5/plugins.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "qorn5/sunrad.h"
#include "zanmdl/entities.h"
#include "zone_systems.h"

namespace {

constexpr double kKelvin = 273.15;
constexpr int kCoupledIterations = 8;

using Row = std::array<double, 8>;
using Table = std::array<Row, 10>;

Row Turn(const Row& r, int n) {
  Row out{};
  for (int j = 0; j < 8; ++j) out[(j + n) % 8] = r[j];
  return out;
}

// Plan ratio up to 1.5: rows 1-3 turn row 0 by 2, 4 and 6 places.
Table SquarePlan(const Row& wall, const Row& flat, const Row& low, const Row& steep) {
  Table t{};
  t[0] = wall;
  t[1] = Turn(wall, 2);
  t[2] = Turn(wall, 4);
  t[3] = Turn(wall, 6);
  t[4] = t[5] = flat;
  t[6] = t[7] = low;
  t[8] = steep;
  t[9] = Turn(steep, 4);
  return t;
}

// Long plan: rows 2 and 3 turn rows 0 and 1 by 4 places, row 7 turns row 6.
Table LongPlan(const Row& w0, const Row& w1, const Row& flat, const Row& low, const Row& steep) {
  Table t{};
  t[0] = w0;
  t[1] = w1;
  t[2] = Turn(w0, 4);
  t[3] = Turn(w1, 4);
  t[4] = t[5] = flat;
  t[6] = low;
  t[7] = Turn(low, 4);
  t[8] = steep;
  t[9] = Turn(steep, 4);
  return t;
}

struct CpTables {
  Table t[2][3];  // [long plan][exposure 1, other, 2]
};

CpTables BuildTables() {
  CpTables c{};
  Table& a = c.t[0][0];
  a[0] = {-0.2, -0.4, -0.5, 0.35, 0.7, 0.35, -0.5, -0.4};
  a[1] = {-0.5, -0.4, -0.2, -0.4, -0.5, 0.35, 0.7, 0.35};
  a[2] = {0.7, 0.35, -0.5, -0.4, -0.2, -0.4, -0.5, 0.35};
  a[3] = {-0.5, 0.35, 0.7, 0.35, -0.5, -0.4, -0.2, -0.4};
  a[4] = {-0.4, -0.5, -0.6, -0.7, -0.8, -0.7, -0.6, -0.5};
  a[5] = {-0.8, -0.7, -0.6, -0.5, -0.4, -0.5, -0.6, -0.7};
  a[6] = a[7] = {-0.4, -0.5, -0.6, -0.5, -0.4, -0.5, -0.6, -0.5};
  a[8] = {-0.5, -0.4, -0.6, -0.4, 0.3, -0.4, -0.6, -0.4};
  a[9] = {0.3, -0.4, -0.6, -0.4, -0.5, -0.4, -0.6, -0.4};
  c.t[0][1] = SquarePlan({-0.2, -0.35, -0.3, 0.1, 0.4, 0.1, -0.3, -0.35},
                         {-0.6, -0.5, -0.4, -0.5, -0.6, -0.5, -0.4, -0.5},
                         {-0.35, -0.45, -0.55, -0.45, -0.35, -0.45, -0.55, -0.45},
                         {-0.5, -0.5, -0.6, -0.5, 0.3, -0.5, -0.6, -0.5});
  c.t[0][2] = SquarePlan({-0.25, -0.3, -0.25, 0.05, 0.2, 0.05, -0.25, -0.3},
                         {-0.5, -0.5, -0.4, -0.5, -0.5, -0.5, -0.4, -0.5},
                         {-0.3, -0.4, -0.5, -0.4, -0.3, -0.4, -0.5, -0.4},
                         {-0.4, -0.3, -0.5, -0.3, 0.25, -0.3, -0.5, -0.3});
  c.t[1][0] = LongPlan({-0.7, -0.8, -0.5, 0.25, 0.5, 0.25, -0.5, -0.8},
                       {-0.9, -0.6, -0.35, -0.6, -0.9, 0.2, 0.6, 0.2},
                       {-0.7, -0.7, -0.8, -0.7, -0.7, -0.7, -0.8, -0.7},
                       {-0.5, -0.6, -0.7, -0.7, -0.7, -0.7, -0.7, -0.6},
                       {-0.8, -0.9, -0.6, 0, 0.25, 0, -0.6, -0.9});
  c.t[1][1] = LongPlan({-0.5, -0.6, -0.35, 0.06, 0.25, 0.06, -0.35, -0.6},
                       {-0.6, -0.5, -0.3, -0.5, -0.6, 0.2, 0.4, 0.2},
                       {-0.6, -0.6, -0.6, -0.6, -0.6, -0.6, -0.6, -0.6},
                       {-0.45, -0.55, -0.55, -0.6, -0.6, -0.6, -0.55, -0.55},
                       {-0.6, -0.75, -0.4, -0.08, 0.15, -0.08, -0.4, -0.75});
  c.t[1][2] = LongPlan({-0.3, -0.38, -0.2, -0.12, 0.06, -0.12, -0.2, -0.38},
                       {-0.3, -0.32, -0.2, -0.32, -0.3, 0.15, 0.18, 0.15},
                       {-0.49, -0.46, -0.41, -0.46, -0.49, -0.46, -0.41, -0.46},
                       {-0.4, -0.46, -0.41, -0.46, -0.49, -0.46, -0.41, -0.46},
                       {-0.42, -0.6, -0.23, -0.15, 0.06, -0.15, -0.23, -0.6});
  return c;
}

const CpTables& Tables() {
  static const CpTables tables = BuildTables();
  return tables;
}

// Angle in [0, 360).
double Wrap360(double a) {
  a = std::fmod(a, 360.0);
  if (a < 0) a += 360.0;
  if (a >= 360.0) a = 0.0;
  return a;
}

Weather* WeatherOf(const SimZone& z) {
  if (z.building && z.building->solar) return z.building->solar;
  return z.weather;
}

Kappa* OutdoorOf(const SimZone& z) {
  if (z.outdoor) return z.outdoor;
  if (z.building && z.building->solar) return &z.building->solar->outdoor;
  return nullptr;
}

double Sign(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }

// Q from stack and wind coefficients for a temperature difference (m3/s).
double Combine(double S, double W, double dT, double vm) {
  const double s = S * std::sqrt(std::fabs(dT));
  const double w = vm * W;
  return std::sqrt(std::fabs(Sign(dT) * s * s + Sign(W) * w * w));
}

bool IsOpening(const SimWindoor* w) { return w && w->nv.A > 1e-5; }

// An opening without a window (a hole) stays open.
bool PermanentHole(const SimWindoor* w) { return w && (w->opening || !dynamic_cast<Windoor*>(w->element)); }

}  // namespace

// ---- CpFactor -------------------------------------------------------------------------------

double CpFactor::Cp(double direction) const {
  if (!std::isfinite(direction) || direction > 360.0) return 0.0;
  const double a = Wrap360(Wrap360(direction) + 180.0);
  int k = static_cast<int>(std::floor(a / 45.0));
  k = std::clamp(k, 0, 7);
  const double d = (a - 45.0 * k) / 45.0;
  return (1.0 - d) * c[k] + d * c[(k + 1) % 8];
}

bool StandardCpFactor(const CpBuilding& building, CpFactor& out, double azimuth, double tilt,
                      int exposure) {
  if (building.longPlan != 0 && building.longPlan != 1) return false;
  const int ex = exposure == 1 ? 0 : exposure == 2 ? 2 : 1;
  const Table& t = Tables().t[building.longPlan][ex];
  double a = Wrap360(azimuth + building.rotation);
  if (!std::isfinite(a)) a = 0;
  double e = std::fabs(tilt) * 180.0 / 3.141592654;
  if (!std::isfinite(e)) e = 90;
  e = std::fmod(e, 360.0);
  if (e > 180.0) e = 360.0 - e;
  if (e > 90.0) e = 180.0 - e;
  if (e > 80.0) {
    const int m = std::clamp(static_cast<int>(std::floor(a / 90.0)), 0, 3);
    const double l = a / 90.0 - m;
    const Row& r0 = t[m];
    const Row& r1 = t[(m + 1) % 4];
    for (int j = 0; j < 8; ++j) out.c[j] = (1.0 - l) * r0[j] + l * r1[j];
  } else {
    const int k = e < 10.0 ? 4 : e < 30.0 ? 6 : 8;
    const double l = std::fabs(a / 180.0 - 1.0);
    for (int j = 0; j < 8; ++j) out.c[j] = l * t[k][j] + (1.0 - l) * t[k + 1][j];
  }
  return true;
}

// ---- opening placement ------------------------------------------------------------------------

bool SimZone::PlaceNatVentOpenings() {
  const double span = std::max(0.0, zmax - zmin);
  for (SimWindoor* w : nvOpenings) {
    if (!w) continue;
    w->nv.hc = w->nv.contourHeight - zmin;
    w->nv.ventFrac = &ventFrac;
  }
  if (nvOpenings.empty()) {
    neutralPlane = span / 2.0;
    return true;
  }
  // Neutral plane: flows in and out through the openings balance.
  double lo = 0, hi = span;
  double hn = (lo + hi) / 2.0;
  for (int it = 0; it < 32; ++it) {
    hn = (lo + hi) / 2.0;
    double f = 0;
    for (SimWindoor* w : nvOpenings) {
      if (!w) continue;
      const double d = hn - w->nv.hc;
      if (std::fabs(d) < 1e-5) continue;
      const double v = w->Cd * w->nv.A * std::sqrt(std::fabs(d));
      f += d > 0 ? v : -v;
    }
    if (std::fabs(f) < 0.001) break;
    if (f >= 0)
      hi = hn;
    else
      lo = hn;
  }
  neutralPlane = hn;
  return true;
}

bool SimZone::TwoLevelCheck() const {
  auto faceArea = [](const SimWindoor* w) { return w->face ? std::fabs(w->face->Area()) : 0.0; };
  // Within 0.1 m the larger model face wins, else the height decides.
  auto better = [&](const SimWindoor* w, const SimWindoor* cur, double sign) {
    if (!cur) return true;
    const double d = (w->nv.hc - cur->nv.hc) * sign;
    if (std::fabs(d) <= 0.1) return faceArea(w) > faceArea(cur);
    return d > 0;
  };
  const SimWindoor* high = nullptr;
  const SimWindoor* low = nullptr;
  for (SimWindoor* w : nvOpenings) {
    if (!IsOpening(w)) continue;
    if (better(w, high, 1.0)) high = w;
    if (better(w, low, -1.0)) low = w;
  }
  if (!high || !low || high == low) return true;
  const double delta = std::fabs(high->nv.hc - low->nv.hc);
  const SimWindoor* b = high->nv.A >= low->nv.A ? high : low;
  const SimWindoor* s = b == high ? low : high;
  const double Fb = b->Cd * b->nv.A;
  const double Fs = s->Cd * s->nv.A;
  if (Fs <= 0) return true;
  const double q = Fb / Fs;
  return delta > (q * q * 4.0 / 9.0 + 0.5) * b->nv.Ho;
}

// ---- opening flows ------------------------------------------------------------------------------

double SimZone::OpeningConductance(double dT) {
  Weather* w = WeatherOf(*this);
  Kappa* out = OutdoorOf(*this);
  const double To = out ? out->air.T() : Tout;
  const double rhoO = out ? out->air.Rho() : 1.2;
  const double vm = w ? w->Wv(0.0) : 0.0;
  const double vr = w ? w->Wv(windRefHeight) : 0.0;
  const double dir = w ? w->Wd() : 0.0;
  const double q = rhoO * vr * vr / 2.0;
  const double span = zmax - zmin;
  (void)To;

  // Mean air temperature at the openings.
  double Tm = air.air.T();
  if (air.kappa < 0.999 && span > 1e-5) {
    double sa = 0, st = 0;
    for (SimWindoor* o : nvOpenings) {
      if (!o) continue;
      sa += o->nv.A;
      st += o->nv.A * air.At(o->nv.hc / span);
    }
    if (sa > 0) Tm = st / sa;
  }

  auto cpOf = [&](SimWindoor* o) { return o->host ? o->host->cp.Cp(dir) : 0.0; };

  // Inner pressure from the balance of wind-driven flows.
  auto solvePressure = [&]() {
    const double bound = 0.45 * rhoCp;
    double lo = -bound, hi = bound, pi = 0;
    for (int it = 0; it < 31; ++it) {
      pi = (lo + hi) / 2.0;
      double sum = 0;
      for (SimWindoor* o : nvOpenings) {
        if (!o || o->nv.A < 1e-5) continue;
        const double p = q * cpOf(o) - pi;
        const double v = o->Cd * o->nv.A * std::sqrt(2.0 * std::fabs(p) / rhoO);
        sum += p > 0 ? v : -v;
      }
      if (std::fabs(sum) < 0.001) break;
      if (sum > 0)
        lo = pi;
      else
        hi = pi;
    }
    this->innerPressure = pi;
    return pi;
  };

  auto windWithPressure = [&]() {
    const double pi = solvePressure();
    const double wf = w ? w->RoughnessFac() * std::pow(std::max(windRefHeight, 0.0), w->HeightExp()) : 1.0;
    double sum = 0;
    for (SimWindoor* o : nvOpenings) {
      if (!o) continue;
      const double cp = cpOf(o);
      o->nv.cpNow = cp;
      o->nv.sumDp += q * cp - pi;
      double c = cp;
      if (vm > 0) c = cp - 2.0 * pi / ((wf * vm) * (wf * vm) * rhoO);
      if (c < 0) continue;
      o->nv.windCoef = o->Cd * o->nv.A * wf * std::sqrt(c);
      sum += o->nv.windCoef;
    }
    return sum;
  };

  auto stack = [&]() {
    double sum = 0;
    for (SimWindoor* o : nvOpenings) {
      if (!o) continue;
      o->nv.stackCoef = 0;
      if (neutralPlane >= o->nv.hc)
        o->nv.stackCoef = o->Cd * o->nv.A * std::sqrt((neutralPlane - o->nv.hc) * 19.64 / (Tm + kKelvin));
      sum += o->nv.stackCoef;
    }
    return sum;
  };

  double W = 0, S = 0;
  switch (natVentType) {
    case ThermalZone::SingleSidedOneLevel:
    case ThermalZone::SingleSidedDifLevel:
      for (SimWindoor* o : nvOpenings) {
        if (!o) continue;
        o->nv.windCoef = 0.03 * o->nv.A;
        W += o->nv.windCoef;
        if (natVentType == ThermalZone::SingleSidedOneLevel) {
          o->nv.stackCoef = 0.05 * o->nv.A * std::sqrt(std::max(o->nv.Ho, 0.0));
          S += o->nv.stackCoef;
        }
      }
      if (natVentType == ThermalZone::SingleSidedDifLevel) S = stack();
      break;
    case ThermalZone::SingleSidedHorizontal:
      for (SimWindoor* o : nvOpenings) {
        if (!o) continue;
        o->nv.windCoef = 0;
        const double A = o->nv.A;
        const double r = A > 0 ? o->nv.Lo / std::sqrt(A) : 0.0;
        o->nv.stackCoef = r < 0.1 ? 0.06 * A * std::sqrt(9.82 * std::sqrt(std::max(A, 0.0)) / (Tm + kKelvin))
                                  : 0.18 * A * std::sqrt(9.82 * o->nv.Lo / (Tm + kKelvin));
        S += o->nv.stackCoef;
      }
      break;
    case ThermalZone::Cross:
      W = windWithPressure();
      for (SimWindoor* o : nvOpenings)
        if (o) o->nv.stackCoef = 0;
      break;
    case ThermalZone::Combined: {
      const double pi = solvePressure();
      double inflow = 0;
      for (SimWindoor* o : nvOpenings) {
        if (!o) continue;
        const double cp = cpOf(o);
        o->nv.cpNow = cp;
        const double dp = rhoO * 9.82 * (neutralPlane - o->nv.hc) * dT / (Tm + kKelvin) + q * cp - pi;
        o->nv.sumDp += dp;
        const double f = o->Cd * o->nv.A * std::sqrt(2.0 * std::fabs(dp) / rhoO);
        o->nv.flow = dp > 0 ? f : -f;
        o->nv.flowArea = o->nv.A;
        if (o->nv.flow > 0) inflow += o->nv.flow;
      }
      return rhoCp * inflow;
    }
    default:
      W = windWithPressure();
      S = stack();
      break;
  }
  // Each opening's flow fully open: the venting scales flow and open area alike.
  for (SimWindoor* o : nvOpenings)
    if (o) {
      o->nv.flow = Combine(o->nv.stackCoef, o->nv.windCoef, dT, vm);
      o->nv.flowArea = o->nv.A;
    }
  return Combine(S, W, dT, vm) * rhoCp;
}

// ---- venting processes ------------------------------------------------------------------------

void SimZone::NatVentProcess(SimSystem* s, bool /*commit*/) {
  auto* v = zsys::As<Venting>(s ? s->component : nullptr);
  auto* vc = zsys::As<VentingCtrl>(s ? s->control : nullptr);
  if (!v || !vc || volume <= 0) return;
  // 1. Windows closed for the step; holes stay open.
  for (SimWindoor* o : nvOpenings)
    if (o && !PermanentHole(o)) o->nv.state = o->nv.flowArea = 0;
  Weather* w = WeatherOf(*this);
  const double vm = w ? w->Wv(0.0) : 0.0;
  if (v->max_wind > 0.001 && vm >= v->max_wind) return;

  // 2. Mode.
  SimZone* sensor = v->SensorZone() ? v->SensorZone() : this;
  const double co2Now = flowSum > 0 ? co2Sum / flowSum : air.air.Ppm();
  const bool co2Mode = vc->set_point_co2 >= 0.01 && co2Now > vc->set_point_co2;
  const double Ttop = air.air.T();
  if (!co2Mode && !(sensor->air.Top > vc->set_point && Tout < Ttop)) return;

  // 3. Full-open conductance and the air-change limit.
  const double Gf = OpeningConductance(Ttop - Tout);
  if (Gf < 1e-5) return;
  double Gl = Gf;
  const double n = v->max_air_change * vc->factor;
  const double nFull = Gf * 3600.0 / (volume * rhoCp);
  if (n > 0.001 && n < nFull) Gl = volume * n * rhoCp / 3600.0;

  const TX out = zsys::OutdoorAir(*this);
  // 4. CO2 mode: bisection for the set point.
  double g = Gf;
  if (co2Mode) {
    if (Gf > 1) {
      double lo = 0, hi = Gf, prev = -1e30;
      for (int it = 0; it < 200; ++it) {
        g = (lo + hi) / 2.0;
        const double f = g * dtV / rhoCp;
        const double c = (out.Ppm() * f + co2Sum) / (flowSum + f);
        if (std::fabs(c - vc->set_point_co2) < 1.0 || std::fabs(c - prev) < 1.0 || hi - lo <= 1.0) break;
        prev = c;
        if (c > vc->set_point_co2)
          lo = g;
        else
          hi = g;
      }
    }
    rerunHeating = true;
  }
  // 5. Temperature target.
  const double Ta = TaForTop(vc->set_point);
  const double result = (g * Tout + H) / (G + g);
  if ((!co2Mode || result > Ta) && Ta - Tout > 1e-5 && g > 1) {
    double lo = 0, hi = g, wv = g;
    for (int it = 0; it < 200; ++it) {
      wv = (lo + hi) / 2.0;
      const double r = (wv * Tout + H) / (G + wv);
      if (std::fabs(r - Ta) < 0.1 || hi - lo <= 1.0) break;
      if (r > Ta)
        lo = wv;
      else
        hi = wv;
    }
    g = wv;
  }
  // 6. Fraction.
  double vv = std::min(std::max(g, 0.0), Gl);
  double frac = vv / Gf;
  if (NatVentPlugIn()) {
    const int steps = std::max(1, Options().openFraction);
    frac = std::floor(frac * steps + 0.499) / steps;
    vv = frac * Gf;
  }
  ventFrac = frac;
  // 7. Openings and balance.
  for (SimWindoor* o : nvOpenings)
    if (IsOpening(o)) {
      o->nv.state = frac;
      if (frac <= 0) o->nv.flowArea = 0;
    }
  AddToAirBalance(vv, vv * Tout);
  Gvent += vv;
  const double q = vv * dtV / rhoCp;
  flowSum += q;
  moistSum += q * out.X();
  co2Sum += q * out.Ppm();
  co2FlowSum += q;
  if (flowSum > 0) air.air.Ppm(co2Sum / flowSum);
}

void SimZone::NatVentPlugInProcess(SimSystem* /*s*/, bool /*commit*/) {
  double g = 0, gh = 0;
  nvIn = nvOut = nvMoist = 0;
  for (SimNode* n : Nodes(sides)) {
    auto* side = static_cast<SimFaceSide*>(n->obj);
    SimFace* f = side ? side->construction : nullptr;
    if (!f) continue;
    SimObject* other = f->side[0] == this ? f->side[1] : f->side[0];
    Kappa* oa = other ? other->Air() : OutdoorOf(*this);
    if (!oa) continue;
    const int k = (side->sideIndex & 1);
    for (NvOpeningRecord* r = f->nvOpenings; r; r = r->next) {
      if (r->openArea * r->fraction < 1e-5) continue;
      const double b = r->inflow[k];
      if (b <= 0) {
        nvOut -= b;
        continue;
      }
      const double q = b * dtV;
      flowSum += q;
      moistSum += q * oa->air.X();
      co2Sum += q * oa->air.Ppm();
      co2FlowSum += q;
      const double c = oa->air.Rho() * 1005.0 * b;
      g += c;
      gh += c * oa->air.T();
      nvIn += b;
      nvMoist += b * oa->air.X();
    }
  }
  nvG = g;
  nvHeat = gh;
  if (g > 0) {
    AddToAirBalance(g, gh);
    Gvent = g;
    // The heating of this pass ran before the network's air came in: it runs again on it.
    rerunHeating = true;
  }
  if (flowSum > 0) air.air.Ppm(co2Sum / flowSum);
}

// ---- building: the coupled solve ---------------------------------------------------------------

namespace {

SimSystem* NatVentSystem(SimZone* z) {
  for (SimNode* n : Nodes(z->systems)) {
    auto* s = static_cast<SimSystem*>(n->obj);
    if (!s || !s->active) continue;
    auto* v = zsys::As<Venting>(s->component);
    if (v && v->natvent && zsys::As<VentingCtrl>(s->control)) return s;
  }
  return nullptr;
}

// The regulation of one zone's openings within a step: the opening fraction that holds its
// sensor at the airing set point. The zone air follows the openings at once (it holds no heat
// of its own over a step), so that fraction is where the air stands in every step, whatever
// the step: the regulation searches it in each step from the last step's, keeping it between
// the widest fraction found too shut (the sensor above the set point, the air wanted) and the
// narrowest found too open (the sensor below it).
struct ZoneRegulation {
  SimZone* zone = nullptr;
  SimZone* sensor = nullptr;
  VentingCtrl* control = nullptr;
  std::vector<SimWindoor*> openings;  // those it moves (a window between two aired zones: the first's)
  bool done = false;
  double f = 0;                // the fraction of the pass
  double lo = 0, hi = 1;       // the bracket: too shut at lo, too open at hi
  double sLo = 0, sHi = 0;     // the sensor's offset measured there
  int modeLo = 0, modeHi = 0;  // what was measured there: 0 nothing, 1 temperature, 2 carbon dioxide
  int side = 0;                // the side of the last move: +1 opened, -1 closed
  double reach = 0;            // the last move while only one side is known
};

// The openings hold the sensor a tenth of a kelvin above its set point, to within half of
// that: the trials take the surfaces of the last step and the step's own cool or warm it a
// few hundredths, and airing is not to take it below.
constexpr double kTopAim = 0.1;    // K above the set point
constexpr double kTopBand = 0.05;  // K either way
constexpr double kCo2Tolerance = 0.1;   // ppm
constexpr double kFractionTolerance = 1e-3;

void SetFraction(ZoneRegulation& r, double f) {
  r.f = std::clamp(f, 0.0, 1.0);
  for (SimWindoor* o : r.openings) o->nv.state = r.f;
}

// The regulating zones of the building, the openings each moves, set to the zone's fraction
// of its last step (shut in a strong wind or with the zone's air change reached).
std::vector<ZoneRegulation> Regulations(SimBuilding& b) {
  std::vector<ZoneRegulation> out;
  std::vector<SimWindoor*> taken;
  for (SimZone* z : b.zoneVec) {
    SimSystem* s = NatVentSystem(z);
    if (!s) continue;
    ZoneRegulation r;
    r.zone = z;
    auto* v = zsys::As<Venting>(s->component);
    r.control = zsys::As<VentingCtrl>(s->control);
    r.sensor = v->SensorZone() ? v->SensorZone() : z;
    const double lastChange = z->volume > 0 && z->rhoCp > 0 ? z->airChangeStep * 3600.0 / z->volume : 0.0;
    const bool tooMuchAir = v->max_air_change > 0 && v->max_air_change < lastChange;
    Weather* w = WeatherOf(*z);
    const bool tooMuchWind = v->max_wind > 0.001 && w && w->Wv(0.0) >= v->max_wind;
    for (SimNode* n : Nodes(z->sides)) {
      auto* side = static_cast<SimFaceSide*>(n->obj);
      if (!side) continue;
      for (SimFaceSide* c : side->children) {
        SimWindoor* o = c ? c->windoor : nullptr;
        if (!o || o->nv.A < 1e-5 || PermanentHole(o)) continue;
        if (std::find(taken.begin(), taken.end(), o) != taken.end()) continue;
        taken.push_back(o);
        r.openings.push_back(o);
      }
    }
    const bool shut = tooMuchAir || tooMuchWind;
    SetFraction(r, shut ? 0.0 : z->nvOpenFrac);
    r.done = shut || r.openings.empty();
    out.push_back(std::move(r));
  }
  return out;
}

// One move of a zone's fraction on its sensor after the last trial; false when it rests
// where it stands.
bool MoveFraction(ZoneRegulation& r, double step) {
  if (r.done) return false;
  const double co2Point = r.control->set_point_co2;
  const double co2 = r.sensor->air.air.Ppm();
  // Carbon dioxide above its set point wants the air; else the temperature decides.
  int mode = 1;
  double s = r.sensor->air.Top - r.control->set_point - kTopAim;
  if (co2Point >= 1e-5 && co2 > co2Point + kCo2Tolerance) {
    mode = 2;
    s = co2 - co2Point;
  } else if (std::fabs(s) <= kTopBand) {
    r.done = true;
    return false;
  }
  const int side = s > 0 ? 1 : -1;
  if (side > 0)
    r.lo = r.f, r.sLo = s, r.modeLo = mode;
  else
    r.hi = r.f, r.sHi = s, r.modeHi = mode;
  if ((side > 0 && r.f >= 1) || (side < 0 && r.f <= 0)) {
    r.done = true;
    return false;
  }
  double next;
  if (r.modeLo != 0 && r.modeHi != 0) {
    // Both sides known: where the line through the two offsets crosses the set point (of the
    // temperature; else halfway), off the ends so the bracket keeps shrinking.
    next = 0.5 * (r.lo + r.hi);
    if (r.modeLo == 1 && r.modeHi == 1) {
      // An end that stays for a second move counts half, so that the other end moves too.
      if (side == r.side) (side > 0 ? r.sHi : r.sLo) *= 0.5;
      const double margin = 0.05 * (r.hi - r.lo);
      next = std::clamp(r.lo + (r.hi - r.lo) * r.sLo / (r.sLo - r.sHi), r.lo + margin, r.hi - margin);
    }
  } else {
    // One side known: out from it by an opening step, twice as far at each further move.
    r.reach = side == r.side && r.reach > 0 ? 2 * r.reach : step;
    next = r.f + side * r.reach;
  }
  r.side = side;
  next = std::clamp(next, 0.0, 1.0);
  if (std::fabs(next - r.f) < kFractionTolerance) {
    // No finer move: shut or wide open when that is where it goes; else, too open, it rests
    // at the widest fraction found too shut.
    r.done = true;
    if (next > 0 && next < 1) {
      if (side > 0 || r.modeLo == 0) return false;
      next = r.lo;
    }
    if (next == r.f) return false;
  }
  SetFraction(r, next);
  return true;
}

void SolveAll(SimBuilding& b, double sph, bool update, bool commit) {
  if (Options().moisture)
    b.SolveZonesMoist(sph, update, commit);
  else
    b.SolveZones(sph, update, commit);
}

}  // namespace

void SimBuilding::ResetNatVentCounters() {
  nvHours = 0;
  nvNotConverged = 0;
  nvIterations = 0;
  nvLastChange = 0;
}

void SimBuilding::PrepareNatVent() {
  for (SimZone* z : zoneVec) {
    const bool own = NatVentSystem(z) != nullptr;
    for (SimNode* n : Nodes(z->sides)) {
      auto* side = static_cast<SimFaceSide*>(n->obj);
      if (!side || !side->construction) continue;
      SimFace* f = side->construction;
      SimObject* other = f->side[0] == z ? f->side[1] : f->side[0];
      bool open = false;
      if (own) {
        if (!other)
          open = true;
        else if (other->type == kSimZone)
          open = NatVentSystem(static_cast<SimZone*>(other)) != nullptr;
      }
      for (SimFaceSide* c : side->children) {
        SimWindoor* o = c ? c->windoor : nullptr;
        if (!o) continue;
        o->nv.state = (open || PermanentHole(o)) ? 1.0 : 0.0;
      }
    }
  }
  INvent* nv = NatVentPlugIn();
  if (nv && nv->Calculate() == 0)
    airSolve = &SimBuilding::SolveNatVent;
  else
    airSolve = Options().moisture ? &SimBuilding::SolveZonesMoist : &SimBuilding::SolveZones;
  // The zones whose openings the network carries for the hour, also while the regulation has
  // them shut (and the network then carries nothing).
  for (SimZone* z : zoneVec) z->nvRegulated = airSolve == &SimBuilding::SolveNatVent && z->inNetwork;
}

void SimBuilding::SolveNatVent(double sph, bool update, bool commit) {
  INvent* nv = NatVentPlugIn();
  const RunOptions& opt = Options();
  if (!nv) {
    SolveAll(*this, sph, update, commit);
    return;
  }
  // 1.-3. Regulation: each zone's openings start from the fraction of its last step; in each
  // pass the network carries the flows of the openings as they stand (none when it cannot be
  // solved: all shut), the zones' air follows on them in a trial, and each zone moves its
  // fraction toward the one that holds its sensor at the set point, until all rest.
  const int passes = std::max(1, opt.additionalReg + opt.openFraction);
  const double step = 1.0 / std::max(1, opt.openFraction);
  std::vector<ZoneRegulation> regulations = Regulations(*this);
  bool ok = nv->Calculate() == 0;
  for (int i = 0;; ++i) {
    for (SimZone* z : zoneVec) z->nvPrevTemp = z->air.air.T();
    SolveAll(*this, sph, false, false);
    bool moved = false;
    if (i < passes)
      for (ZoneRegulation& r : regulations) moved = MoveFraction(r, step) || moved;
    if (!moved) break;
    ok = nv->Calculate() == 0;
  }
  for (ZoneRegulation& r : regulations) r.zone->nvOpenFrac = r.f;
  // 4. Coupling of the network and the zone air: the change of the air over its last trial
  // solve (on the network's latest flows) decides whether the flows are worked out again.
  if (ok) {
    if (!preRun) ++nvHours;
    for (int i = 0;; ++i) {
      double d = 0;
      for (SimZone* z : zoneVec) d = std::max(d, std::fabs(z->air.air.T() - z->nvPrevTemp));
      if (d < opt.tempDif || i >= kCoupledIterations) {
        if (!preRun) {
          if (d >= opt.tempDif) ++nvNotConverged;
          nvIterations += i + 1;
          nvLastChange += d;
        }
        break;
      }
      if (nv->Calculate() != 0) break;
      for (SimZone* z : zoneVec) z->nvPrevTemp = z->air.air.T();
      SolveAll(*this, sph, false, false);
    }
  }
  // 5. The real solve.
  SolveAll(*this, sph, update, commit);
  if (update && commit) nv->UpdateInflowRegions();
}

// Moist air: psychrometric functions of TX.
#include <algorithm>
#include <cmath>

#include "qorn5/tx.h"

double TX::pb = 101325.0;

namespace {

constexpr double kR = TX::kMolarRatio;

struct AtmosphereRow {
  double altitude, temperature, pressure;
};
constexpr AtmosphereRow kAtmosphere[13] = {
    {-500, 18.2, 107478}, {0, 15.0, 101325},    {500, 11.8, 95461},    {1000, 8.5, 89874},
    {2000, 2.0, 79495},   {3000, -4.5, 70108},  {4000, -11.0, 61640},  {5000, -17.5, 54020},
    {6000, -24.0, 47181}, {7000, -30.5, 41061}, {8000, -37.0, 35600},  {9000, -43.5, 30742},
    {10000, -50.0, 26436},
};

struct ViscosityPoint {
  double t, ny;
};
constexpr ViscosityPoint kViscosity[11] = {
    {-100, 5.95e-6}, {-73, 7.49e-6}, {-50, 9.55e-6},  {-23.15, 1.143e-5}, {0, 1.33e-5},
    {20, 1.511e-5},  {40, 1.697e-5}, {60, 1.89e-5},   {80, 2.094e-5},     {100, 2.306e-5},
    {120, 2.523e-5},
};

// ln(p) = c0 / T + c1 + c2 T + c3 T^2 + c4 T^3 + c5 T^4 + c6 ln(T), T absolute.
constexpr double kIce[7] = {-5674.5359,   6.3925247,      -0.009677843, 6.2215701e-7,
                            2.0747825e-9, -9.484024e-13, 4.1635019};
constexpr double kWater[7] = {-5800.2206,     1.3914993, -0.04864014, 4.1764768e-5,
                              -1.4452093e-8, 0.0,       6.5459673};

// A tracked saturation pressure's series serves while its exponent's first term stays within
// this (the next term of the exponential's series is then below 4e-17 of the value, the terms
// of ln(Pvs) left out far below that), but never farther than kReachMax from its start.
constexpr double kReachExponent = 0.015;
constexpr double kReachMax = 0.5;  // K

// Saturation pressure over ice (t < 0) or water.
double Saturation(double t, bool ice) {
  const double* c = ice ? kIce : kWater;
  double ta = t + TX::kKelvin;
  if (!(ta > 1e-5)) ta = 1e-5;  // also catches NaN
  double lnp = c[0] / ta + c[1] + ta * (c[2] + ta * (c[3] + ta * (c[4] + ta * c[5]))) +
               c[6] * std::log(ta);
  double p = std::exp(lnp);
  return p < 1e-5 ? 1e-5 : p;
}

// Humidity ratio of a vapour pressure. A vapour pressure at or above the barometric
// pressure has no finite ratio; it is held just below it so that every derived value stays
// finite (and very large), never negative.
double RatioOf(double pv, double p) {
  double dry = p - pv;
  if (dry < 1e-6 * p) dry = 1e-6 * p;
  return kR * pv / dry;
}

double Enthalpy(double t, double x) { return x * (1.805 * t + 2501.0) + 1.005 * t; }

}  // namespace

TX& TX::operator+=(TX o) {
  double x = X() + o.X();
  t_ += o.t_;
  X(x);
  return *this;
}

TX& TX::operator-=(TX o) {
  double x = X() - o.X();
  t_ -= o.t_;
  X(x);
  return *this;
}

double TX::X() const { return RatioOf(pv_, pb); }
void TX::X(double x) { pv_ = x * pb / (x + kR); }

double TX::H() const { return Enthalpy(t_, X()); }
void TX::H(double h) { X((h - 1.005 * t_) / (1.805 * t_ + 2501.0)); }

double TX::RH() const { return pv_ / Pvs(t_); }
void TX::RH(double r) { pv_ = r * Pvs(t_); }
double TX::RHw() const { return pv_ / PvsW(t_); }

double TX::Xs(double t) { return RatioOf(Pvs(t), pb); }
double TX::Psi() const { return X() / Xs(t_); }
double TX::Cv() const { return pv_ / ((t_ + kKelvin) * 461.52); }
double TX::Cvs() const { return Pvs(t_) / ((t_ + kKelvin) * 461.52); }
double TX::PAQ() const { return 1.662 - 0.033 * H(); }
double TX::Ny() const { return Ny(t_); }

double TX::Pvs(double t) { return Saturation(t, t < 0.0); }
double TX::PvsW(double t) { return Saturation(t, false); }

namespace {

// Taylor terms of Pvs / Pvs(t) at t (first to sixth order) into b; answers the first term of
// ln(Pvs)'s, which sets how far the series serves.
double SeriesTerms(double t, bool ice, double* b) {
  const double* c = ice ? kIce : kWater;
  const double ta = t + TX::kKelvin;
  // Taylor terms of ln(Pvs) at ta (first to fifth order) from c0 / T, the polynomial and
  // c6 ln(T).
  const double r = 1.0 / ta;
  const double A = c[0] * r;
  const double r2 = r * r, r3 = r2 * r, r4 = r3 * r, r5 = r4 * r;
  const double a[6] = {0,
                       c[2] + ta * (2 * c[3] + ta * (3 * c[4] + ta * 4 * c[5])) - A * r + c[6] * r,
                       c[3] + ta * (3 * c[4] + ta * 6 * c[5]) + A * r2 - c[6] * r2 / 2,
                       c[4] + ta * 4 * c[5] - A * r3 + c[6] * r3 / 3,
                       c[5] + A * r4 - c[6] * r4 / 4,
                       -A * r5 + c[6] * r5 / 5};
  // Those of its exponential, Pvs / p: k b_k = sum over j of j a_j b_(k-j), b_0 = 1.
  double e[7] = {1};
  for (int k = 1; k <= 6; ++k) {
    double sum = 0;
    for (int j = 1; j <= std::min(k, 5); ++j) sum += j * a[j] * e[k - j];
    e[k] = sum / k;
    b[k - 1] = e[k];
  }
  return a[1];
}

// Every fifth of a kelvin from -70 to 0 degC over ice, then from 0 to 90 degC over water:
// a temperature is never more than a tenth of a kelvin from its point, where the exponent's
// first term stays within kReachExponent down to -70 degC.
bool FillPvsPoints(PvsTable::Point* points) {
  for (int i = 0; i < PvsTable::kPoints; ++i) {
    const bool ice = i <= 350;
    PvsTable::Point& p = points[i];
    p.t0 = (ice ? i - 350 : i - 351) / 5.0;
    p.p0 = Saturation(p.t0, ice);
    SeriesTerms(p.t0, ice, p.b);
  }
  return true;
}

}  // namespace

PvsTable::Point PvsTable::points_[PvsTable::kPoints];

// Filled on first need, not at load: every process of the engine would pay its pages.
void PvsTable::Prepare() {
  static const bool filled = FillPvsPoints(points_);
  (void)filled;
}

double PvsTrack::Anchor(double t) {
  const double p = TX::Pvs(t);
  const double ta = t + TX::kKelvin;
  if (!(ta >= 200.0)) {
    t0_ = std::numeric_limits<double>::quiet_NaN();  // in full every time
    return p;
  }
  ice_ = t < 0.0;
  t0_ = t;
  p0_ = p;
  const double a1 = SeriesTerms(t, ice_, b_);
  reach_ = std::min(kReachExponent / std::fabs(a1), kReachMax);
  return p;
}

double TX::PbAlt(double altitude) {
  if (altitude <= kAtmosphere[0].altitude) return kAtmosphere[0].pressure;
  for (int i = 1; i < 13; ++i) {
    if (altitude <= kAtmosphere[i].altitude) {
      const auto& a = kAtmosphere[i - 1];
      const auto& b = kAtmosphere[i];
      return a.pressure + (altitude - a.altitude) * (b.pressure - a.pressure) / (b.altitude - a.altitude);
    }
  }
  return kAtmosphere[12].pressure;
}

double TX::Ny(double t) {
  int i = 1;
  while (i < 10 && !(t <= kViscosity[i].t)) ++i;
  const auto& a = kViscosity[i - 1];
  const auto& b = kViscosity[i];
  return a.ny + (t - a.t) * (b.ny - a.ny) / (b.t - a.t);
}

double TX::DP() const {
  double x = std::log(pv_ > 1e-5 ? pv_ : 1e-5);
  // Each fit is a parabola in ln(Pv): below its lowest point (about 2.2 Pa over water, 7.5e-5 Pa
  // over ice) it would rise again, to 140 degC for dry air. Drier air keeps the lowest point.
  if (t_ < 0.0) {
    constexpr double kIceLowest = -7.0322 / (2 * 0.37);
    if (x < kIceLowest) x = kIceLowest;
    return (0.37 * x + 7.0322) * x - 60.45;
  }
  constexpr double kWaterLowest = 1.8726 / (2 * 1.1689);
  if (x < kWaterLowest) x = kWaterLowest;
  return (1.1689 * x - 1.8726) * x - 35.957;
}

// Secant search of the psychrometer relation. When it does not settle within the cap, or
// leaves the range between the dew point and the dry bulb, the answer is the last estimate
// held inside that range.
double TX::WB() const {
  const double tdb = t_ + kKelvin;
  const double dp = DP() + kKelvin;
  auto latent = [](double t) { return 2491700.0 - 2203.0 * (t - kKelvin); };
  double t0 = dp;
  double t1 = (tdb + t0) / 2.0;
  double f0 = pv_ - (354895.425885 / t0) * 461.5 * tdb / (2491700.0 - (t1 - kKelvin) * 2203.0) * (tdb - t0);
  double t2 = t1;
  for (int it = 0; it < kWetBulbIterations; ++it) {
    double f1 = Pvs(t1 - kKelvin) - (709790.85177 / (t1 + tdb)) * 461.5 * tdb / latent(t1) * (tdb - t1);
    if (f1 == f0)
      t2 = dp;
    else
      t2 = (t0 - t1) / (f0 - f1) * (pv_ - f1) + t1;
    if (!std::isfinite(t2)) {
      t2 = t1;
      break;
    }
    f0 = f1;
    t0 = t1;
    if (std::fabs(t1 / t2 - 1.0) <= 1e-4) return t2 - kKelvin;
    t1 = t2;
  }
  double lo = dp < tdb ? dp : tdb, hi = dp < tdb ? tdb : dp;
  if (t2 < lo) t2 = lo;
  if (t2 > hi) t2 = hi;
  return t2 - kKelvin;
}

bool TX::Sat(double h) {
  double lower = Enthalpy(t_, Xs(t_));
  double upper = Xs(90.0) * 2663.45 + 90.45;
  if (!(h >= lower) || h > upper || t_ >= 90.0) return false;
  double tl = t_, tu = 90.0;
  double previous = h;
  for (int it = 0; it < kSaturationIterations && tu > tl; ++it) {
    double tm = (tl + tu) / 2.0;
    double hm = Enthalpy(tm, Xs(tm));
    if (std::fabs(hm - previous) < 0.1) {
      t_ = tm;
      pv_ = Pvs(tm);
      return true;
    }
    previous = hm;
    if (h < hm)
      tu = tm;
    else
      tl = tm;
  }
  return false;
}

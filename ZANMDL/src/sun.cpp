/*
 * Computes the sun's position and clear-sky irradiance for one location, day and time of day.
 * Prepare caches the latitude's sine and cosine and a longitude correction. Date uses them to set
 * the equation of time, declination, sunrise and sunset for a day number and month. Time then
 * returns the sun's direction vector, reusing results for up to 48 half-hour times through the
 * kept_ bit mask, which Prepare and a change of day or month clear.
 */
#include "zanmdl/sun.h"

#include <cmath>

#include "zanmdl/entities.h"

namespace {
constexpr double kPi = 3.141592654;
// Turbidity per month, read as kTurbidity[month_ - 1] in PositionAt; only months 1 to 12 reach the
// table.
constexpr double kTurbidity[12] = {0.14, 0.14, 0.15, 0.17, 0.19, 0.20,
                                   0.22, 0.22, 0.20, 0.19, 0.17, 0.15};
double Clamp1(double v) { return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v); }
}  // namespace

Sun::Sun(Location* location) {
  if (location) Prepare(location);
}

void Sun::Prepare(Location* location) {
  if (!location) return;
  kept_ = 0;
  latitude_ = location->Latitude();
  longitude_ = location->Longitude();
  timeZone_ = location->TimeZone();
  // Out-of-range coordinates return here with the cache already cleared but the latitude terms and
  // lonCorr_ left from before.
  if (latitude_ < -90.0 || latitude_ > 90.0 || longitude_ < -180.0 || longitude_ > 180.0) return;
  double phi = latitude_ * kPi / 180.0;
  cosLat_ = std::cos(phi);
  sinLat_ = std::sin(phi);
  day_ = -1;
  DayConstants();
  si_ = sd_ = 0.0;
  // Minutes of time between the longitude and the zone meridian, at 4 minutes per degree:
  // longitude 12.32 in zone 1 gives (12.32 - 15) * 4 = -10.72.
  lonCorr_ = (longitude_ - 15.0 * timeZone_) * 4.0;
}

void Sun::Date(int n, int monthIndex) {
  // Half-hour results stay valid while the day and month are unchanged.
  if (n != day_ || monthIndex != month_) kept_ = 0;
  double e;
  if (n <= 20)
    e = -2.6 - 0.44 * n;
  else if (n <= 135)
    e = -5.2 - 9.0 * std::cos((n - 43) * 0.0357);
  else if (n <= 240)
    e = 5.0 * std::cos((n - 135) * 0.0449) - 1.4;
  else if (n <= 335)
    e = 10.0 * std::cos((n - 306) * 0.036) + 6.3;
  else
    e = -0.46 * (n - 359);
  eot_ = e;
  double c = (e + lonCorr_) / 60.0;
  hourOffset_ = c * kPi / 12.0;
  double a = n * kPi / 182.5;
  double decl = 0.33 - 22.96 * std::cos(a) - 0.37 * std::cos(2 * a) - 0.15 * std::cos(3 * a) + 4.0 * std::sin(a);
  decl *= kPi / 180.0;
  sinDecl_ = std::sin(decl);
  cosDecl_ = std::cos(decl);
  // The clamp keeps acos defined in polar day or night: q = 1 gives m = 0, so sunrise -c and
  // sunset 24 - c; q = -1 gives m = 12, so sunrise and sunset both fall at 12 - c.
  double q = Clamp1((sinDecl_ * sinLat_ + 0.01) / (cosDecl_ * cosLat_));
  double m = std::acos(q) * 12.0 / kPi;
  sunRise_ = m - c;
  sunSet_ = 24.0 - m - c;
  day_ = n;
  month_ = monthIndex;
  DayConstants();
}

void Sun::DayConstants() {
  double r = std::cos((day_ - 173) * kPi / 182.5);
  i0_ = (1.0 - 0.0344 * r) * 1163.0;
}

double Sun::Declination() const { return std::atan2(sinDecl_, cosDecl_) * 180.0 / kPi; }

Vector& Sun::Time(double t) {
  const double k2 = (t - 0.25) * 2.0;
  // Only times 0.25, 0.75, …, 23.75 are cached: t = 12.75 gives k = 25 and 25 * 0.5 + 0.25 =
  // 12.75, while t = 12.5 gives k = 24, whose slot time 12.25 differs, so it is computed and not
  // kept.
  int k = k2 >= 0.0 && k2 < 48.0 ? static_cast<int>(k2) : -1;
  if (k >= 0 && k * 0.5 + 0.25 != t) k = -1;
  if (k >= 0 && (kept_ >> k & 1)) {
    const Kept& p = halfHours_[k];
    hs_ = p.hs;
    sinh_ = p.sinh;
    cosh_ = p.cosh;
    tanh_ = p.tanh;
    az_ = p.az;
    si_ = p.si;
    sd_ = p.sd;
    ds_ = p.ds;
    return ds_;
  }
  PositionAt(t);
  if (k >= 0) {
    halfHours_[k] = {hs_, sinh_, cosh_, tanh_, az_, si_, sd_, ds_};
    kept_ |= 1ull << k;
  }
  return ds_;
}

void Sun::PositionAt(double t) {
  double w = 2.0 * t * kPi / 24.0 + hourOffset_;
  double cosw = std::cos(w);
  double s = Clamp1(sinDecl_ * sinLat_ - cosDecl_ * cosLat_ * cosw);
  double h = std::asin(s);
  if (h > -0.005) h += 0.000225 / (h + 0.023);
  hs_ = h;
  sinh_ = std::sin(h);
  cosh_ = std::cos(h);
  tanh_ = cosh_ != 0.0 ? sinh_ / cosh_ : 0.0;
  double g = cosh_ != 0.0 ? Clamp1((cosDecl_ * sinLat_ * cosw + sinDecl_ * cosLat_) / cosh_) : 1.0;
  double az = std::acos(g) - kPi;
  // The acos result alone cannot tell morning from afternoon, so the sign is set from the hour
  // angle.
  if (w > kPi || w < 0.0) az = -az;
  az_ = az;
  if (month_ >= 1 && month_ <= 12 && h > 0.0) {
    si_ = i0_ * std::exp(-kTurbidity[month_ - 1] * 1.02 / (sinh_ + 0.02));
    sd_ = (1.37 * i0_ - si_) * 0.333 * sinh_;
  } else {
    si_ = sd_ = 0.0;
  }
  ds_ = Vector(std::cos(az) * cosh_, -std::sin(az) * cosh_, sinh_);
}

double Sun::ExtraTerrestrial() const { return 1353.0 * (1.0 + 0.033 * std::cos(0.017203 * day_)); }

// Shades, blinds and glare: wind limit, slat cut-off geometry and the visual discomfort
// probability lines that the engine's shading models evaluate every half hour.
#include "zanmdl/shading.h"

#include <algorithm>
#include <cmath>

#include "zanmdl/entities.h"
#include "zanmdl/sun.h"

namespace {
constexpr double kTiny = 1e-5;
constexpr double kHalfPi = 1.570796327;
constexpr double kToDeg = 180.0 / 3.141592654;
constexpr double kGrazing = 1e10;  // profile tangent of a sun in the window plane

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Desk probability: 0.2 at or above the reference illuminance, rising to 1 at darkness.
double DeskLine(double e, double reference) {
  if (e >= reference) return 0.2;
  if (reference == 0) return 1.0;  // only reached for a negative e: the largest probability
  const double v = 0.2 + 0.8 * (reference - e) / reference;
  return v < 0 ? 0.0 : std::min(1.0, v);
}
}  // namespace

// ---- Shading ----------------------------------------------------------------------------
SysType Shading::OfType() { return SysType(11); }

void Shading::ShadingInit() { max_wind = 10; }

double Shading::GetMaxWind() const { return max_wind > 0 ? max_wind : defMaxWind; }

double ShadingProfileAngle(double& beta, double slatWidth, double slatDist,
                           double surfaceAzimuth, double sunAzimuth, double sunAltitude) {
  beta = 0;
  const double h = sunAltitude;
  double x = 0;
  double b = 0;
  if (h > kTiny && slatWidth > kTiny) {
    const double e = slatDist / slatWidth;
    const double c = std::cos(surfaceAzimuth - sunAzimuth);
    // A sun in the window plane keeps the altitude as tangent here (not 1e10 as in CutOff).
    x = std::fabs(c) > kTiny ? std::tan(h) / c : h;
    if (e > 1) {
      b = kHalfPi - 2 * std::atan(x);
    } else {
      const double e2 = e * e;
      const double f = x * x + 1 - e2;
      if (f >= 0 && std::fabs(e2 - 1) > kTiny)
        b = std::max(0.0, std::atan((x - std::sqrt(f) * e) / (e2 - 1)));
    }
  }
  beta = b * kToDeg;
  return std::max(0.0, std::atan(x) * kToDeg);
}

double Shading::Theta(double& beta, double surfaceAzimuth, Sun* sun) const {
  if (!sun) {
    beta = 0;
    return 0.0;
  }
  return ShadingProfileAngle(beta, slat_width, slat_dist, surfaceAzimuth, sun->Az(), sun->Hs());
}

// ---- BlindCtrl --------------------------------------------------------------------------
void BlindCtrl::BlindCtrlInit() {
  tan_profile = 0;
  beta = 0;
  refp = nullptr;
}

double BlindCtrl::CutOff(Shading* shade, double surfaceAzimuth, double sunAzimuth,
                         double sunAltitude) {
  tan_profile = 0;
  beta = 0;
  if (!shade || sunAltitude <= kTiny || shade->slat_width <= kTiny) return 0.0;
  const double e = shade->slat_dist / shade->slat_width;
  const double d = std::fabs(std::cos(surfaceAzimuth - sunAzimuth));
  const double x = d > kTiny ? std::tan(sunAltitude) / d : kGrazing;
  tan_profile = x;
  double b;
  if (e >= 1) {
    b = kHalfPi - 2 * std::atan(x);
  } else {
    const double e2 = e * e;
    b = std::max(0.0, std::atan((x - std::sqrt(x * x + 1 - e2) * e) / (e2 - 1)));
  }
  beta = b * kToDeg;
  return std::atan(x) * kToDeg;
}

double BlindCtrl::VDPDesk(double e) const { return DeskLine(e, 500.0); }
double BlindCtrl::VDPVert(double e) const { return Clamp01(0.2 + 6e-5 * e); }
double BlindCtrl::Beta() const { return beta; }
SolarLightFactor* BlindCtrl::GetRefp() const { return refp; }
void BlindCtrl::SetRefp(SolarLightFactor* factor) { refp = factor; }

// ---- GlareCtrl --------------------------------------------------------------------------
void GlareCtrl::GlareCtrlInit() {
  glare_value = 0;
  vert_limit = 0;
  desk_limit = 0;
}

double GlareCtrl::VDPDesk(double e) const { return DeskLine(e, min_illum); }
double GlareCtrl::VDPVert(double e) const { return Clamp01(0.17 + 6e-5 * e); }

// Illuminance limits at which the probability reaches max_vdp. The vertical limit inverts
// the 0.2 line shared with the blind control.
void GlareCtrl::CalcLightLevel() {
  const double q = max_vdp - 0.2;
  vert_limit = max_vdp < 1 ? q / 6e-5 : 13579.0;
  desk_limit = min_illum - q * min_illum / 0.8;
}

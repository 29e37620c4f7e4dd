// Sky luminance, the sky's illuminance on a plane, glazing transmission by angle and the
// small ray tests of the external contribution.
#include <algorithm>
#include <cmath>

#include "lumet/daylight.h"
#include "vec.h"

namespace lumet {

namespace {
// Scattering term of an angle in radians, used for both the sun angle and the sun's zenith angle.
double Scatter(double x) {
  const double c = std::cos(x);
  return 0.91 + 10 * std::exp(-3 * x) + 0.45 * c * c;
}
// Values within 1e-4 of zero count as zero.
int Sign(double v) { return v > 1e-4 ? 1 : (v < -1e-4 ? -1 : 0); }
}  // namespace

double SkyLuminance(const Sky& sky, const Vector& d) {
  switch (sky.model) {
    case kCieOvercastSky:
      // Example: the zenith (d.z=1) gives sky.zenith, the horizon (d.z=0) a third of it.
      return sky.zenith * (1 + 2 * d.z) / 3;
    case kCieClearSky: {
      const double chi = std::acos(std::clamp(sky.sun.Dot(d), -1.0, 1.0));
      const double zs = std::acos(std::clamp(sky.sun.z, -1.0, 1.0));
      // 0.274 = 1 - exp(-0.32), the gradation at the zenith.
      const double grad = 1 - std::exp(-0.32 / d.z);
      return sky.zenith * Scatter(chi) * grad / (Scatter(zs) * 0.274);
    }
    default:
      return sky.zenith;
  }
}

// Sums over 120 azimuth by 60 zenith cells of 3 degrees, each of solid angle (pi/60) squared. A
// direction counts when it points against n, so a horizontal plane is passed a downward n. The
// clear sky starts at row 30 and so skips the rows with negative theta.
double SkyIlluminance(const Sky& sky, const Vector& n) {
  const double deg = kPi / 180;
  const double element = kPi * kPi / 3600;
  const bool clear = sky.model == kCieClearSky;
  double sum = 0;
  for (int ia = 0; ia < 120; ++ia) {
    const double phi = (1.5 + 3 * ia) * deg;
    const double cp = std::cos(phi), sp = std::sin(phi);
    for (int iz = clear ? 30 : 0; iz < 60; ++iz) {
      const double theta = (-88.5 + 3 * iz) * deg;
      const double st = std::fabs(std::sin(theta));
      const Vector d(st * cp, st * sp, std::cos(theta));
      const double m = -n.Dot(d);
      if (m <= 0) continue;
      if (theta > 0)
        sum += m * SkyLuminance(sky, d) * std::sin(theta) * element;
      else
        sum += m * 0.1 * sky.zenith * st * element;  // the ground half
    }
  }
  return sum;
}

double ClearZenithLuminance(double altitude) { return altitude > 0 ? 4125.296124403275 * altitude : 0; }

double AngularTransmission(double theta) {
  // At zero incidence the result is 1; it is clamped to [0, 1].
  const double x = theta * 0.572957795;
  const double a = x * x * x * x * x * x;
  return std::clamp(1 - 0.04 * x - (2.933 - 2.13 * a) * a, 0.0, 1.0);
}

// Returns the distance |t|·|dir| to the plane, or -1 when the ray is nearly parallel; t is not
// checked for sign, so the hit may lie behind the origin.
double RayPlane(const Vector& normal, const Vector& onPlane, const Vector& dir, const Vector& origin, Vector* hit) {
  const double nd = normal.Dot(dir);
  if (std::fabs(nd) < 1e-5) return -1;
  const double t = normal.Dot(onPlane - origin) / nd;
  if (hit) *hit = origin + dir * t;
  return std::fabs(t) * Len(dir);
}

// Example: a=(1,0,0), b=(-1,0,0) give a sign sum of 0 and a dot of -1, so true.
bool Between(const Vector& a, const Vector& b) {
  int s = 0;
  for (int i = 0; i < 3; ++i) s += Sign(a[i]) + Sign(b[i]);
  return s == 0 && a.Dot(b) < 0;
}

// Fills two of eh, ev and lz from the one named by `from`, truncating each to int. Uniform: eh
// 10000 gives ev 5000 and lz 3183. Overcast from zenith: lz 1000 gives eh 2443. The clear sky only
// works from the zenith, sets ev to 0 and integrates eh; other cases leave the values as they are.
void CoupleOutdoor(int skyModel, OutdoorSource from, double altitude, const Vector& sun, int& eh, int& ev,
                   int& lz) {
  const double pi = kPi;
  switch (skyModel) {
    case kUniformSky:
      if (from == kFromHorizontal) {
        ev = static_cast<int>(eh * 0.5);
        lz = static_cast<int>(eh / pi);
      } else if (from == kFromVertical) {
        eh = 2 * ev;
        lz = static_cast<int>(2 * ev / pi);
      } else {
        eh = static_cast<int>(lz * pi);
        ev = static_cast<int>(eh * 0.5);
      }
      break;
    case kCieOvercastSky:
      if (from == kFromHorizontal) {
        lz = static_cast<int>(9.0 * eh / 21.991148578);
        ev = static_cast<int>(lz * 0.9680432201111111);
      } else if (from == kFromVertical) {
        lz = static_cast<int>(ev / 0.9680432201111111);
        eh = static_cast<int>(7.0 * lz * pi / 9);
      } else {
        eh = static_cast<int>(7.0 * lz * pi / 9);
        ev = static_cast<int>(lz * 0.9680432201111111);
      }
      break;
    case kCieClearSky:
      if (from == kFromZenith) {
        lz = static_cast<int>(ClearZenithLuminance(altitude));
        Sky s;
        s.model = kCieClearSky;
        s.zenith = lz;
        s.sun = sun;
        eh = static_cast<int>(SkyIlluminance(s, Vector(0, 0, -1)));
        ev = 0;
      }
      break;
    default:
      break;
  }
}

}  // namespace lumet

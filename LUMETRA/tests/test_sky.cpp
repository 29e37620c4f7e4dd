// Sky luminance, sky illuminance on a plane, glazing transmission by angle and the outdoor
// values the window couples.
#include <gtest/gtest.h>

#include <cmath>

#include "lumet/daylight.h"

using namespace lumet;

TEST(Sky, UniformSkyOnAnUpwardPlaneGivesPiLzAndTheGroundHalfATenthMore) {
  Sky s;
  s.zenith = 1000;
  // Only the clear sky leaves out the lower half; integrate the upper half through it.
  const double all = SkyIlluminance(s, Vector(0, 0, -1));
  EXPECT_NEAR(all, 1.1 * kPi * 1000, 0.01 * kPi * 1000);
  Sky overcast = s;
  overcast.model = kCieOvercastSky;
  EXPECT_NEAR(SkyIlluminance(overcast, Vector(0, 0, -1)), (7.0 / 9 + 0.1) * kPi * 1000, 0.01 * kPi * 1000);
  // A plane facing down sees nothing of either half.
  EXPECT_EQ(SkyIlluminance(s, Vector(0, 0, 1)), 0.0);
}

TEST(Sky, ClearSkyWithTheSunAtTheZenith) {
  Sky s;
  s.model = kCieClearSky;
  s.zenith = 1000;
  s.sun = Vector(0, 0, 1);
  // The zenith itself: 0.274 stands for 1 - exp(-0.32).
  EXPECT_NEAR(SkyLuminance(s, Vector(0, 0, 1)), 0.99946 * 1000, 0.01);
  // The element next to the zenith of the quadrature (1.5 degrees off the sun), by hand.
  const double t = 1.5 * kPi / 180;
  EXPECT_NEAR(SkyLuminance(s, Vector(std::sin(t), 0, std::cos(t))) / 1000, 0.9333, 1e-3);
  // A horizontal plane gets the upper half only.
  const double eh = SkyIlluminance(s, Vector(0, 0, -1));
  EXPECT_GT(eh, 0.25 * kPi * 1000);
  EXPECT_LT(eh, kPi * 1000);
  EXPECT_NEAR(ClearZenithLuminance(0.5), 2062.648, 0.001);
  EXPECT_EQ(ClearZenithLuminance(-0.1), 0.0);
}

TEST(Sky, AngularTransmission) {
  struct Case {
    double degrees, factor, tol;
  } cases[] = {{0, 1.0, 1e-12}, {45, 0.9578, 5e-5}, {80, 0.3455, 5e-5}, {90, 0.0069, 5e-5}};
  for (const Case& c : cases)
    EXPECT_NEAR(AngularTransmission(c.degrees * kPi / 180), c.factor, c.tol) << c.degrees;
}

TEST(Sky, BetweenOppositeCorners) {
  const Vector A(0, 0, 0), B(0, 2, 1);
  struct Case {
    Vector H;
    bool inside;
  } cases[] = {{{0, 1, 0.5}, true}, {{0, 3, 0.5}, false}, {{0, -1, -1}, false}, {{0, 1, 1.5}, false}};
  for (const Case& c : cases) {
    const Vector a(c.H.x - A.x, c.H.y - A.y, c.H.z - A.z), b(c.H.x - B.x, c.H.y - B.y, c.H.z - B.z);
    EXPECT_EQ(Between(a, b), c.inside) << c.H.y << " " << c.H.z;
  }
  Vector hit;
  EXPECT_NEAR(RayPlane(Vector(0, 0, 1), Vector(0, 0, 2), Vector(0, 0, -2), Vector(0, 0, 0), &hit), 2.0, 1e-12);
  EXPECT_NEAR(hit.z, 2.0, 1e-12);
  EXPECT_EQ(RayPlane(Vector(0, 0, 1), Vector(0, 0, 2), Vector(1, 0, 0), Vector(0, 0, 0), nullptr), -1.0);
}

TEST(Sky, OutdoorValuesFollowTheEditedOne) {
  struct Case {
    int model;
    OutdoorSource from;
    int eh, ev, lz;
  } cases[] = {
      {kCieOvercastSky, kFromHorizontal, 10000, 3961, 4092},
      {kUniformSky, kFromHorizontal, 10000, 5000, 3183},
      {kUniformSky, kFromVertical, 10000, 5000, 3183},
      {kCieOvercastSky, kFromZenith, 9998, 3961, 4092},
  };
  for (const Case& c : cases) {
    int eh = c.from == kFromHorizontal ? c.eh : 0, ev = c.from == kFromVertical ? c.ev : 0,
        lz = c.from == kFromZenith ? c.lz : 0;
    CoupleOutdoor(c.model, c.from, 0, Vector(), eh, ev, lz);
    EXPECT_EQ(eh, c.eh);
    EXPECT_EQ(ev, c.ev);
    EXPECT_EQ(lz, c.lz);
  }
}

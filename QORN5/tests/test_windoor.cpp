// Windows and doors: glazing functions, geometry in the element's plane, shading by the
// element's own overhang and fins, and glazing surface temperatures.
#include <gtest/gtest.h>

#include <cmath>

#include "qorn5/simface.h"
#include "qorn5/simwindoor.h"
#include "sunpatch_fixture.h"
#include "zanmdl/sun.h"

TEST(Windoor, GlazingFunctions) {
  EXPECT_DOUBLE_EQ(GlassAngleFactor(1.0), 1.0);
  EXPECT_LT(GlassAngleFactor(0.0), 0.01);  // grazing incidence lets almost nothing through
  const double p = std::acos(0.5) * 0.572958, q = std::pow(p, 6);
  EXPECT_NEAR(GlassAngleFactor(0.5), 1 - 0.04 * p - (2.933 - 2.13 * q) * q, 1e-12);
  EXPECT_DOUBLE_EQ(GlassAngleFactor(2.0), 1.0);  // out-of-range cosine is clamped

  const double a[4] = {0.8, -0.001, 0, 0};
  EXPECT_NEAR(ACurveValue(a, std::cos(60 * 3.141592654 / 180)), 0.8 - 0.06, 1e-9);
  const double big[4] = {2, 0, 0, 0};
  EXPECT_DOUBLE_EQ(ACurveValue(big, 1.0), 1.0);

  double pct[4] = {80, -0.1, 0, 0};
  EXPECT_TRUE(NormalizeACurve(pct, 4));
  EXPECT_DOUBLE_EQ(pct[0], 0.8);
  EXPECT_DOUBLE_EQ(pct[1], -0.001);
  double bad[4] = {5, 0.1, 0, 0};
  EXPECT_FALSE(NormalizeACurve(bad, 4));
  EXPECT_FALSE(AnyNonZero(bad, 4));

  EXPECT_EQ(SafeRatio(1, 0.0005), 0);
  EXPECT_DOUBLE_EQ(SafeRatio(1, 0.5), 2);

  double td = 0;
  GlazingTransmittances(false, true, 0.6, td);
  EXPECT_DOUBLE_EQ(td, 0.54);
  td = 0;
  GlazingTransmittances(false, false, 0, td);
  EXPECT_DOUBLE_EQ(td, 0.9 * 0.76);
  double tr, rh, ab;
  const double over[2] = {0.8, 0.5};
  GlazingDiffuseProperties(over, tr, rh, ab);
  EXPECT_DOUBLE_EQ(rh, 1 - 0.8);
  EXPECT_DOUBLE_EQ(ab, 0);
  GlazingDiffuseProperties(nullptr, tr, rh, ab);
  EXPECT_EQ(tr, 1);
}

TEST(Windoor, GeometryInOwnPlane) {
  sunfix::Geo g;
  SimWindoor w;
  w.area = 3;
  w.SetupGeometry(g.F({{0, 0, 1}, {2, 0, 1}, {2, 0, 2.5}, {0, 0, 2.5}}));
  EXPECT_NEAR(w.height, 1.5, 1e-12);
  EXPECT_NEAR(w.width, 2.0, 1e-12);

  SimWindoor roof;  // horizontal: the local x axis is (1, 0, 0)
  roof.area = 2;
  roof.SetupGeometry(g.F({{0, 0, 3}, {1, 0, 3}, {1, 2, 3}, {0, 2, 3}}));
  EXPECT_NEAR(roof.height, 2.0, 1e-12);
  EXPECT_NEAR(roof.width, 1.0, 1e-12);

  SimWindoor none;
  none.area = 4;
  none.SetupGeometry(nullptr);
  EXPECT_DOUBLE_EQ(none.width, 2);
  EXPECT_DOUBLE_EQ(none.height, 2);
}

// South window, 2 m wide and 1.5 m high, overhang 0.5 m deep 0.2 m above the glazing:
// the sunlit part is the height less the overhang's shadow D tan(profile) - distance.
TEST(Windoor, OverhangGivesAnalyticSunlitFraction) {
  Location loc;
  loc.latitude = 52;
  Sun sun;
  sun.Locate(&loc, 2001);
  sun.Date(172, 0);
  SimFace host;
  host.of.orientation = 0, host.of.sinv = 1, host.of.cosv = 0;
  for (int k = 0; k < 48; ++k) {
    sun.Time(k * 0.5 + 0.25);
    host.cosins[k] = std::cos(sun.Hs()) * std::cos(sun.Az());  // vertical, facing the sun's zero azimuth
  }
  SimWindoor w;
  w.host = &host;
  w.width = 2, w.height = 1.5;
  w.overhang[0] = 0.5, w.overhang[1] = 0.2;
  w.WeekSun(&sun);
  int checked = 0;
  for (int k = 0; k < 48; ++k) {
    sun.Time(k * 0.5 + 0.25);
    if (host.cosins[k] <= 0 || sun.Hs() <= 0) {
      EXPECT_EQ(w.sunlitOwn[k], 0) << k;
      continue;
    }
    const double profile = std::atan(std::tan(sun.Hs()) / std::cos(sun.Az()));
    const double shadow = 0.5 * std::tan(profile) - 0.2;
    double expected = std::min(1.0, std::max(0.0, (1.5 - shadow) / 1.5));
    if (expected < 0.001) expected = 0;
    EXPECT_NEAR(w.sunlitOwn[k], expected, 1e-9) << k;
    EXPECT_EQ(w.sunInFront[k], 1);
    ++checked;
  }
  EXPECT_GT(checked, 8);
  // at noon the high summer sun leaves about 43% lit
  sun.Time(12.25);
  EXPECT_GT(w.sunlitOwn[24], 0.2);
  EXPECT_LT(w.sunlitOwn[24], 0.8);
}

TEST(Windoor, FinOnTheSunsSide) {
  Location loc;
  loc.latitude = 52;
  Sun sun;
  sun.Locate(&loc, 2001);
  sun.Date(80, 0);
  SimFace host;
  host.of.sinv = 1, host.of.cosv = 0;
  for (int k = 0; k < 48; ++k) {
    sun.Time(k * 0.5 + 0.25);
    host.cosins[k] = std::cos(sun.Hs()) * std::cos(sun.Az());
  }
  SimWindoor w;
  w.host = &host;
  w.width = 1, w.height = 1;
  w.finLeft[0] = 0.4;  // only one fin
  w.WeekSun(&sun);
  for (int k = 20; k < 28; ++k) {
    sun.Time(k * 0.5 + 0.25);
    const double g = sun.Az();
    const double expected = g < 0 ? 1.0 : std::max(0.0, 1 - std::fabs(std::tan(g)) * 0.4);
    EXPECT_NEAR(w.sunlitOwn[k], expected < 0.001 ? 0 : expected, 1e-9) << k;
  }
}

TEST(Windoor, PaneTemperaturesAndCondensation) {
  SimFace host;
  Kappa in(TX(20, 0.0073)), out(TX(0, 0.003));
  host.air[0] = &in;
  host.air[1] = &out;
  SimWindoor w;
  w.U = 2.5, w.rs[0] = 0.13, w.rs[1] = 0.04;
  w.PaneTemperatures(0, &host);
  EXPECT_NEAR(w.Tpane[0], 20 - 0.13 * 2.5 * 20, 1e-12);
  EXPECT_NEAR(w.Tpane[1], 0 + 0.04 * 2.5 * 20, 1e-12);
  const double dp = in.air.DP();
  EXPECT_NEAR(w.condIndex[0], std::min(1.0, std::max(0.0, 1 - (w.Tpane[0] - dp) / 5)), 1e-12);
  EXPECT_NEAR(w.condIndex[1], std::min(1.0, std::max(0.0, 1 - (w.Tpane[1] - out.air.DP()) / 5)), 1e-12);

  SimWindoor cold;  // a pane at or below the dew point of its air has index 1
  cold.U = 20, cold.rs[0] = 0.13, cold.rs[1] = 0.04;
  cold.internal = true;
  cold.Tpane[1] = -99;
  cold.PaneTemperatures(0, &host);
  EXPECT_EQ(cold.condIndex[0], 1);
  EXPECT_EQ(cold.Tpane[1], -99);  // an internal element solves the side asked only
}

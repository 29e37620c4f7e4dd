// Windows and doors: glazing functions, geometry in the element's plane, shading by the
// element's own overhang and fins, and glazing surface temperatures.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "geom5/region.h"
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

namespace {

constexpr double kDeg = 3.141592654 / 180;

// The sunlit fraction of a window under its own plates, worked out in space: the window W x H
// in the plane n = 0 of a frame (u along the window towards the right fin, v up its plane, n
// out), each plate's corners cast along the sun onto that plane, the shadows cut out of the
// window by the geometry library's region clipping.
double ClippedSunlitFraction(const OwnShading& s, double altitude, double gamma, double tilt) {
  // The sun in the frame of the plane: horizontal h (the face's outward azimuth), r to the
  // right, z up; the plane's normal and its up-slope direction by the tilt.
  const double ca = std::cos(altitude), sa = std::sin(altitude);
  const double h = ca * std::cos(gamma), r = -ca * std::sin(gamma), z = sa;
  const double sb = std::sin(tilt), cb = std::cos(tilt);
  const double su = r, sv = -cb * h + sb * z, sn = sb * h + cb * z;
  if (sn <= 0) return 0;
  struct P3 {
    double u, v, n;
  };
  std::vector<std::array<P3, 4>> plates;
  const double W = s.width, H = s.height;
  if (s.overhang && s.overhang[0] > 0) {
    const double v = H + s.overhang[1], d = s.overhang[0];
    plates.push_back({P3{0, v, 0}, P3{W, v, 0}, P3{W, v, d}, P3{0, v, d}});
  }
  if (s.finLeft && s.finLeft[0] > 0) {
    const double u = -s.finLeft[1], d = s.finLeft[0];
    plates.push_back({P3{u, 0, 0}, P3{u, H, 0}, P3{u, H, d}, P3{u, 0, d}});
  }
  if (s.finRight && s.finRight[0] > 0) {
    const double u = W + s.finRight[1], d = s.finRight[0];
    plates.push_back({P3{u, 0, 0}, P3{u, H, 0}, P3{u, H, d}, P3{u, 0, d}});
  }
  XRegion2D* lit = new XRegion2D;
  XPolygon2D* window = lit->OpenPolygon(nullptr, 1);
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {W, 0.0}, {W, H}, {0.0, H}}) window->AddVertex(x, y);
  window->AddVectors();
  for (const auto& plate : plates) {
    XPolygon2D shadow;
    for (const P3& p : plate) shadow.AddVertex(p.u - p.n * su / sn, p.v - p.n * sv / sn);
    shadow.AddVectors();
    if (std::fabs(shadow.Area()) < 1e-12) continue;  // seen edge-on
    XRegion2D* next = lit->ClipOutside(&shadow);
    delete lit;
    lit = next;
  }
  const double fraction = lit->Area() / (W * H);
  delete lit;
  return fraction;
}

}  // namespace

// A 3 x 2 m window under a 1 m deep overhang 0.2 m above it, with fins, a narrow window with
// deep fins and a tilted one: the engine's sunlit fraction is the clipped shadows' at every sun
// position of the table.
TEST(Windoor, OwnShadingMatchesTheShadowsClippedOnTheWindow) {
  const double overhang[2] = {1.0, 0.2}, fins[2] = {0.5, 0.1}, deep[2] = {1.2, 0};
  struct Case {
    const char* name;
    OwnShading s;
    double tilt;  // degrees from horizontal
  };
  const Case cases[] = {
      {"overhang", {3, 2, overhang, nullptr, nullptr}, 90},
      {"left fin", {3, 2, nullptr, fins, nullptr}, 90},
      {"overhang and fins", {3, 2, overhang, fins, fins}, 90},
      {"narrow, deep fins", {0.8, 1.6, overhang, deep, deep}, 90},
      {"tilted", {1.2, 1.0, overhang, fins, nullptr}, 60},
  };
  int lit = 0, partly = 0;
  for (const Case& c : cases)
    for (double altitude : {5.0, 15.0, 30.0, 45.0, 60.0, 75.0})
      for (double gamma : {-80.0, -60.0, -35.0, -10.0, 0.0, 20.0, 45.0, 70.0}) {
        SCOPED_TRACE(testing::Message() << c.name << ", altitude " << altitude << ", gamma " << gamma);
        const double sb = std::sin(c.tilt * kDeg), cb = std::cos(c.tilt * kDeg);
        const double engine = OwnSunlitFraction(c.s, altitude * kDeg, gamma * kDeg, sb, cb);
        const double clipped = ClippedSunlitFraction(c.s, altitude * kDeg, gamma * kDeg, c.tilt * kDeg);
        EXPECT_NEAR(engine, clipped, 0.01 * clipped + 1e-6);
        lit += clipped > 0.999;
        partly += clipped > 0.01 && clipped < 0.99;
      }
  EXPECT_GT(partly, 100);  // the table mostly meets partial shade
  EXPECT_GT(lit, 5);
  // The sun behind the plane reaches nothing; no plates shade nothing.
  EXPECT_EQ(OwnSunlitFraction({3, 2, overhang, fins, fins}, 30 * kDeg, 120 * kDeg, 1, 0), 0);
  EXPECT_EQ(OwnSunlitFraction({3, 2, nullptr, nullptr, nullptr}, 30 * kDeg, 20 * kDeg, 1, 0), 1);
}

// The window's sky view under its overhang against the view factor integrated numerically over
// both rectangles (isotropic sky; a vertical window sees half the sphere's sky).
TEST(Windoor, OverhangSkyViewMatchesTheIntegratedViewFactor) {
  auto integrated = [](double W, double H, double depth, double gap) {
    const int n = 28;
    double sum = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const double u1 = (i + 0.5) * W / n, v1 = (j + 0.5) * H / n;
        for (int k = 0; k < n; ++k)
          for (int l = 0; l < n; ++l) {
            const double u2 = (k + 0.5) * W / n, n2 = (l + 0.5) * depth / n;
            const double du = u2 - u1, dv = H + gap - v1, dn = n2;
            const double r2 = du * du + dv * dv + dn * dn;
            sum += dn * dv / (3.141592654 * r2 * r2);  // cosines over pi r^2
          }
      }
    const double toOverhang = sum * (W / n) * (depth / n) / (n * n);
    return 1 - toOverhang / 0.5;
  };
  struct Case {
    double width, height, depth, gap;
  };
  for (const Case& c : {Case{3, 2, 1, 0.2}, Case{1.2, 1.5, 0.6, 0.1}, Case{6, 1, 0.5, 0.3}, Case{1, 2.5, 1.5, 0.4}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.depth << " m at " << c.gap);
    const double overhang[2] = {c.depth, c.gap};
    const double view = OverhangSkyView({c.width, c.height, overhang, nullptr, nullptr}, 0.0);
    EXPECT_NEAR(view, integrated(c.width, c.height, c.depth, c.gap), 0.01 * view);
    EXPECT_GT(view, 0.4);
    EXPECT_LT(view, 0.95);
  }
  const double none[2] = {0, 0.2};
  EXPECT_EQ(OverhangSkyView({3, 2, none, nullptr, nullptr}, 0.0), 1);
  const double over[2] = {1, 0.2};
  EXPECT_EQ(OverhangSkyView({3, 2, over, nullptr, nullptr}, -0.5), 1);  // a face turned beyond vertical
}

// Side fins against Monte Carlo: diffuse rays leave random points of a vertical window W x H
// (cosine-weighted); the share of the rising ones (the sky's half) and of the falling ones (the
// ground's half) that a fin stops is what the fins take from each view.
TEST(Windoor, FinsHideSkyAndGroundAsRaysFind) {
  struct Fin {
    double depth, gap;
  };
  auto traced = [](double W, double H, Fin left, Fin right, const double* overhang, double& sky, double& ground) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u01(0.0, 1.0);
    const int n = 400000;
    int up = 0, down = 0, upHit = 0, downHit = 0;
    auto hitsFin = [&](double x, double y, double dx, double dy, double dn, double at, const Fin& f) {
      if (f.depth <= 0 || dx == 0) return false;
      const double t = (at - x) / dx;
      if (t <= 0) return false;
      const double yy = y + t * dy, nn = t * dn;
      return yy >= 0 && yy <= H && nn <= f.depth;
    };
    for (int i = 0; i < n; ++i) {
      const double x = u01(rng) * W, y = u01(rng) * H;
      const double r = std::sqrt(u01(rng)), phi = 2 * 3.141592653589793 * u01(rng);
      const double dx = r * std::cos(phi), dy = r * std::sin(phi), dn = std::sqrt(1 - r * r);
      bool hit = hitsFin(x, y, dx, dy, dn, -left.gap, left) || hitsFin(x, y, dx, dy, dn, W + right.gap, right);
      if (overhang && dy > 0) {
        const double t = (H + overhang[1] - y) / dy, xx = x + t * dx;
        hit = hit || (xx >= 0 && xx <= W && t * dn <= overhang[0]);
      }
      (dy > 0 ? up : down) += 1;
      if (hit) (dy > 0 ? upHit : downHit) += 1;
    }
    sky = 1 - static_cast<double>(upHit) / up;
    ground = 1 - static_cast<double>(downHit) / down;
  };
  struct Case {
    double W, H;
    Fin left, right;
    bool withOverhang;
  };
  const double overhang[2] = {0.8, 0.2};
  for (const Case& c : {Case{3, 2, {0.6, 0}, {0.6, 0}, false}, Case{1.2, 1.5, {0.6, 0.2}, {1.0, 0}, false},
                        Case{2, 1.2, {0.5, 0.1}, {0, 0}, true}}) {
    SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
    const double left[2] = {c.left.depth, c.left.gap}, right[2] = {c.right.depth, c.right.gap};
    const OwnShading s{c.W, c.H, c.withOverhang ? overhang : nullptr, left, right};
    double sky = 0, ground = 0, mcSky = 0, mcGround = 0;
    OwnViewsLeft(s, 0.0, sky, ground);
    traced(c.W, c.H, c.left, c.right, c.withOverhang ? overhang : nullptr, mcSky, mcGround);
    EXPECT_NEAR(sky, mcSky, 0.004);
    EXPECT_NEAR(ground, mcGround, 0.004);
    EXPECT_LT(ground, 0.97);
  }
  // The 3 x 2 m window between 0.6 m fins loses 14.4 % of both views.
  const double fin[2] = {0.6, 0};
  EXPECT_NEAR(FinViewLoss({3, 2, nullptr, fin, fin}), 0.144, 0.001);
  EXPECT_EQ(FinViewLoss({3, 2, nullptr, nullptr, nullptr}), 0);
}

// Through the week's sun of a real day: in the morning (sun east of a south face, its azimuth
// above the face's) the left fin shades and the right one does not, in the afternoon the other
// way round; the overhang shades at noon.
TEST(Windoor, WeekSunShadesByTheFinOnTheSunsSide) {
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
  SimWindoor left, right, over;
  for (SimWindoor* w : {&left, &right, &over}) w->host = &host, w->width = 1, w->height = 1.5;
  left.finLeft[0] = 0.6;
  right.finRight[0] = 0.6;
  over.overhang[0] = 0.5, over.overhang[1] = 0.2;
  for (SimWindoor* w : {&left, &right, &over}) w->WeekSun(&sun);
  int checked = 0;
  for (int k = 0; k < 48; ++k) {
    sun.Time(k * 0.5 + 0.25);
    if (host.cosins[k] <= 0 || sun.Hs() <= 0) {
      EXPECT_EQ(left.sunlitOwn[k], 0) << k;
      continue;
    }
    const bool morning = sun.Az() > 0.05, afternoon = sun.Az() < -0.05;
    if (morning) {
      EXPECT_LT(left.sunlitOwn[k], 1) << k;
      EXPECT_EQ(right.sunlitOwn[k], 1) << k;
    }
    if (afternoon) {
      EXPECT_EQ(left.sunlitOwn[k], 1) << k;
      EXPECT_LT(right.sunlitOwn[k], 1) << k;
    }
    const double expected = OwnSunlitFraction(over.OwnShades(), sun.Hs(), sun.Az(), 1, 0);
    EXPECT_NEAR(over.sunlitOwn[k], expected < 0.001 ? 0 : expected, 1e-12) << k;
    EXPECT_EQ(over.sunInFront[k], 1);
    ++checked;
  }
  EXPECT_GT(checked, 8);
  EXPECT_LT(over.sunlitOwn[24], 0.8);  // the high summer sun at noon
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

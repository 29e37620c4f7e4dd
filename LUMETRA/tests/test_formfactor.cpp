// Exchange areas of triangles in closed form along one edge, and the Clausen function.
#include <gtest/gtest.h>

#include <cmath>

#include "lumet/formfactor.h"
#include "zanmdl/viewfactor.h"

using namespace lumet;

namespace {
// A unit square as two triangles; the exchange area of two squares is the sum of four pairs.
struct Square {
  Vector p[4];
};
double SquareExchange(const Square& a, const Square& b) {
  const int tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
  double sum = 0;
  for (const auto& s : tri)
    for (const auto& t : tri)
      sum += TriangleFormFactor(a.p[s[0]], a.p[s[1]], a.p[s[2]], 0.5, b.p[t[0]], b.p[t[1]], b.p[t[2]], 0.5);
  return sum;
}
}  // namespace

// Known view factors of unit squares: perpendicular with a common edge, and parallel facing
// each other at a distance of 1.
TEST(FormFactor, UnitSquaresAgainstKnownValues) {
  const Square floor{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
  const Square wall{{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}};
  const Square above{{{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}}};
  EXPECT_NEAR(SquareExchange(floor, wall), 0.20004, 1e-4);
  EXPECT_NEAR(SquareExchange(floor, above), 0.19982, 1e-4);
  // Reciprocity.
  EXPECT_NEAR(SquareExchange(wall, floor), SquareExchange(floor, wall), 1e-12);
}

// Skew triangles against the contour integral done by an arbitrary-precision quadrature
// (0.21025333775425), and against the numerical view factor of the model library.
TEST(FormFactor, SkewTrianglesAgainstTheNumericalFactor) {
  const Vector a[3] = {{0, 0, 0}, {2, 0, 0}, {0.5, 1.5, 0}};
  const Vector b[3] = {{0.3, 0.2, 1.2}, {1.1, 2.0, 2.0}, {2.2, 0.1, 1.5}};
  const double area1 = 1.5;
  const Vector e1(b[1].x - b[0].x, b[1].y - b[0].y, b[1].z - b[0].z), e2(b[2].x - b[0].x, b[2].y - b[0].y, b[2].z - b[0].z);
  Vector c;
  e1.Cross(e2, c);
  const double area2 = 0.5 * std::sqrt(c.Dot(c));
  Polygon3D X{a[0], a[1], a[2]}, Y{b[0], b[1], b[2]};
  X.Orient(Vector(0, 0, 1));
  Y.Orient(Vector(0, 0, -1));
  const double numerical = area1 * zanmdl::PolygonViewFactor(X, Y, 31);
  const double exact = TriangleFormFactor(a[0], a[1], a[2], area1, b[0], b[1], b[2], area2);
  EXPECT_NEAR(exact, 0.21025333775425, 1e-9);
  EXPECT_NEAR(exact, numerical, 1e-5 * numerical);
  EXPECT_NEAR(TriangleFormFactor(b[0], b[1], b[2], area2, a[0], a[1], a[2], area1), exact, 1e-9 * exact);
  // A sliver below 1e-4 m2 exchanges nothing.
  EXPECT_EQ(TriangleFormFactor(a[0], a[1], a[2], 0.9e-4, b[0], b[1], b[2], area2), 0.0);
}

TEST(FormFactor, PerpendicularEdgesAddNothing) {
  const EdgePair p = MakeEdgePair(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 1), Vector(0, 2, 1));
  EXPECT_EQ(p.b, 0.0);
  // Parallel edges one apart: the integral of ln((s - t)^2 + 1) over the unit square is pi - 3.
  const EdgePair q = MakeEdgePair(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(1, 1, 0));
  EXPECT_NEAR(EdgePairIntegral(q), M_PI - 3, 1e-12);
  // Collinear edges meeting end to end: ln (s + t)^2 over the unit square, 6 ln 2 - 3 by hand.
  const EdgePair r = MakeEdgePair(Vector(1, 0, 0), Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0));
  EXPECT_NEAR(EdgePairIntegral(r), 4 * std::log(2.0) - 3, 1e-9);
}

TEST(FormFactor, Clausen) {
  struct Case {
    double theta, value;
  } cases[] = {{0, 0},
               {M_PI / 2, 0.915965594177219015},   // Catalan's constant
               {M_PI / 3, 1.014941606409653626},   // the maximum
               {2 * M_PI / 3, 0.676627737606435751},
               {0.1, 0.330272398882817},
               {3.0, 0.0980262093913014},
               {M_PI, 0}};
  for (const Case& c : cases) EXPECT_NEAR(Clausen(c.theta), c.value, 1e-9) << c.theta;
  for (double t : {0.3, 1.7, 2.9}) {
    EXPECT_NEAR(Clausen(t + 6.283185308), Clausen(t), 1e-12);
    EXPECT_NEAR(Clausen(6.283185308 - t), -Clausen(t), 1e-12);
  }
}

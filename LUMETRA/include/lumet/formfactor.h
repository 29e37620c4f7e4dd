#pragma once
// The exchange area between two triangles from the contour-integral form of the view factor,
// with each edge pair's double integral of ln r2 worked out along one edge in closed form.
// Not used by the calculation itself, which takes the numerical view factor.
#include "lumet/daylight.h"

namespace lumet {

// Two edges: edge 1 from P over L1 along u1, edge 2 from Q over L2 along u2, d = Q - P; the
// squared distance of the points s and t along them is s2 + t2 + b s t + e s + f t + g.
struct EdgePair {
  double L1 = 0, L2 = 0;
  double b = 0, e = 0, f = 0, g = 0;
  double dist = 0;  // |d|
  double triple = 0;  // u2 . (d x u1)
  bool collinear = false;  // both edges on one line, edge 2 at `along` on edge 1's axis
  double along = 0;
};
LUMET_API EdgePair MakeEdgePair(const Vector& P, const Vector& P1, const Vector& Q, const Vector& Q1);

// The double integral of ln r2(s, t) over s in [0, L1] and t in [0, L2].
LUMET_API double EdgePairIntegral(const EdgePair& pair);

// Triangle 1's area times its view factor to triangle 2 (m2 for metres); never negative, 0
// when either area is below 1e-4.
LUMET_API double TriangleFormFactor(const Vector& a1, const Vector& b1, const Vector& c1, double area1,
                                    const Vector& a2, const Vector& b2, const Vector& c2, double area2);
// The same for two patches.
LUMET_API double FormFactorTo(const Patch& from, const Patch& to);

// The Clausen function Cl2(theta) = -integral from 0 to theta of ln|2 sin(x/2)| dx.
LUMET_API double Clausen(double theta);

}  // namespace lumet

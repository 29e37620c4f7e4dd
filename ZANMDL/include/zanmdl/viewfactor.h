#pragma once
// View factors between plane polygons: the analytic contour integral, the view from a point,
// and the factor with obstructions integrated over the emitter with adaptive subdivision.
#include <vector>

#include "zanmdl/polygon3d.h"

namespace zanmdl {

// Nodes and weights of the n-point Gauss-Legendre rule on [0, 1] (1 <= n <= 31).
struct GaussRule {
  int n = 0;
  double t[31] = {};
  double w[31] = {};
};
ZANMDL_API const GaussRule& GaussLegendre(int n);

// F from X to Y, unobstructed, with n quadrature points per edge (midpoint rule for n >= 32).
ZANMDL_API double PolygonViewFactor(const Polygon3D& X, const Polygon3D& Y, int n);
// F from a small surface at p with unit normal n to Y.
ZANMDL_API double PointViewFactor(const Vector& p, const Vector& n, const Polygon3D& Y);
// F from X to the part of Y that the obstructors leave visible, with n x n points per triangle.
ZANMDL_API double ObstructedViewFactor(const Polygon3D& X, const Polygon3D& Y,
                                       const std::vector<const Polygon3D*>& obstructors, int n);
ZANMDL_API std::vector<Polygon3D> Subdivide(const Polygon3D& X);
// Obstructed F refined by subdivision of X until densities 3 and 4 agree.
ZANMDL_API double AdaptiveViewFactor(const Polygon3D& X, const Polygon3D& Y,
                                     const std::vector<const Polygon3D*>& obstructors);
// A F between A and B (m2), integrated over the smaller of the two.
ZANMDL_API double ExchangeArea(const Polygon3D& A, const Polygon3D& B,
                               const std::vector<const Polygon3D*>& obstructors);

}  // namespace zanmdl

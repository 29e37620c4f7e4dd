#pragma once
// Patch geometry shared by the sources of the calculation.
#include "lumet/daylight.h"

namespace lumet {

// Centroid and area (at least 1e-5 m2) from the corners.
void TriangleGeometry(Patch& p);
// The two children of a triangle split at the midpoint of its longest edge.
void SplitCorners(const Vector& A, const Vector& B, const Vector& C, Vector out[2][3]);
// Whether a triangle is split when refined towards P (budget factor x).
bool SplitTowards(const Vector& A, const Vector& B, const Vector& C, const Vector& n, double area, const Vector& P,
                  int prec, double x);
// Largest patch area of uniform refinement in a cell of the given volume.
double UniformLimit(double volume, int prec);

}  // namespace lumet

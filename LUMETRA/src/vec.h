#pragma once
// Small vector arithmetic of the daylight sources.
#include <cmath>

#include "geom5/geom5.h"

namespace lumet {

inline Vector operator+(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector operator-(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector operator*(const Vector& a, double f) { return {a.x * f, a.y * f, a.z * f}; }
inline Vector operator*(double f, const Vector& a) { return {a.x * f, a.y * f, a.z * f}; }
inline Vector Cross(const Vector& a, const Vector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Len(const Vector& a) { return std::sqrt(a.Dot(a)); }
// The unit vector; the zero vector stays zero.
inline Vector Unit(const Vector& a) {
  const double l = Len(a);
  return l > 1e-300 ? a * (1 / l) : Vector();
}

}  // namespace lumet

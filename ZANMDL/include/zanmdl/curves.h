#pragma once
// Sorted point curves built once from a material's CURVE_POINT lists and then evaluated many
// times per time step (value, inverse and slope), so evaluation never allocates.
#include "zanmdl/api.h"

class STEPaggr;

// Look-ups shared by the curves; inline so that the engine's hinted look-ups below give
// bit for bit what the plain ones give.
namespace curve_detail {

// Segment [lo, lo + 1] holding v within [a[0], a[n]]; a point on a stored value uses the
// segment to its right (the last point uses the last segment).
inline int Bisect(const double* a, int n, double v) {
  int lo = 0, hi = n;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (v < a[mid])
      hi = mid;
    else
      lo = mid;
  }
  return lo;
}

// Bisect's answer, found first at `seg` or next to it: on an ascending array the segment is
// the only one with a[lo] <= v < a[lo + 1] (the last one when v is a[n]).
inline int Segment(const double* a, int n, double v, int& seg) {
  for (int s = seg - 1; s <= seg + 1; ++s)
    if (s >= 0 && s < n && a[s] <= v && (s == n - 1 || v < a[s + 1])) return seg = s;
  return seg = Bisect(a, n, v);
}

inline double Lerp(const double* from, const double* to, int lo, double v) {
  const double d = from[lo + 1] - from[lo];
  if (d == 0) return to[lo];
  return to[lo] + (to[lo + 1] - to[lo]) * (v - from[lo]) / d;
}

// Lerp with the segment's slope taken once (0 on a vertical segment, where Lerp answers the
// segment's first value).
inline double LerpSlope(const double* from, const double* to, const double* slope, int lo, double v) {
  const double s = slope[lo];
  if (s == 0) return to[lo];
  return to[lo] + s * (v - from[lo]);
}

inline double SegSlope(const double* x, const double* y, int lo) {
  const double d = x[lo + 1] - x[lo];
  return d == 0 ? 0 : (y[lo + 1] - y[lo]) / d;
}

}  // namespace curve_detail

// A look-up's segment with the values bounding it, [lo, hi): on an ascending array a value
// within them has that segment and no other, so it needs no search. The segment's first
// answer and slope come with it (the answer at v is to + slope (v - lo), as LerpSlope gives).
// Empty until the first.
struct CurveHint {
  double lo = 1, hi = 0;
  double to = 0, slope = 0;
  int seg = 0;
  double At(double v) const { return to + slope * (v - lo); }
};

// Moisture property curve (sorption, desorption, vapour permeability). With the origin option
// the curve starts at (0, 0) and is extrapolated beyond its last point.
class ZANMDL_API MoistCurve {
 public:
  MoistCurve() = default;
  ~MoistCurve() { Delete(); }
  // Sharing the arrays between two curves would free them twice.
  MoistCurve(const MoistCurve&) = delete;
  MoistCurve& operator=(const MoistCurve&) = delete;

  void Add(STEPaggr* points, bool origin);
  void Delete();
  int Count() const { return n + 1; }
  bool Extrapolate() const { return extrapolate; }
  const double* X() const { return x; }
  const double* Y() const { return y; }

  double Fx(double v) const;
  double Fy(double v) const;
  double Slope(double v) const;
  // Fx and Slope of one value with one search of the segment.
  void FxSlope(double v, double& fx, double& slope) const;

  // The same answers, the segment taken from `hint` (kept by the caller for one value that
  // moves little from call to call) while the value lies within it, else searched from there.
  double Fx(double v, CurveHint& hint) const {
    if (!(hint.lo <= v && v < hint.hi) && !Seek(x, y, dydx, xAscending, v, hint)) return Fx(v);
    return hint.At(v);
  }
  double Fy(double v, CurveHint& hint) const {
    if (!(hint.lo <= v && v < hint.hi) && !Seek(y, x, dxdy, yAscending, v, hint)) return Fy(v);
    return hint.At(v);
  }
  void FxSlope(double v, double& fx, double& slope, CurveHint& hint) const {
    if (!(hint.lo <= v && v < hint.hi) && !Seek(x, y, dydx, xAscending, v, hint)) return FxSlope(v, fx, slope);
    fx = hint.At(v);
    slope = hint.slope;
  }

 private:
  double* x = nullptr;  // one allocation: x values, then y values
  double* y = nullptr;
  // Per segment dy/dx (SegSlope's value) and dx/dy, 0 where the segment has no extent: the
  // look-ups multiply instead of dividing.
  double* dydx = nullptr;
  double* dxdy = nullptr;
  int n = -1;
  bool extrapolate = false;
  // At least two segments and every value at or above the one before (no NaN).
  bool xAscending = false, yAscending = false;

  // The segment of v in `from` (x or y) with its bounds, its first value in `to` and its slope
  // into `hint`; false (hint unchanged) where `from` does not ascend or v lies outside it,
  // which the plain look-ups answer.
  bool Seek(const double* from, const double* to, const double* slope, bool ascending, double v,
            CurveHint& hint) const;
};

// Phase-change property curve (conductivity, solidifying and melting enthalpy): always
// extrapolated beyond its last point; the slope varies linearly across each segment.
class ZANMDL_API PcmCurve {
 public:
  PcmCurve() = default;
  ~PcmCurve() { Delete(); }
  PcmCurve(const PcmCurve&) = delete;
  PcmCurve& operator=(const PcmCurve&) = delete;

  void Add(STEPaggr* points);
  void Delete();
  int Count() const { return n + 1; }
  const double* X() const { return x; }
  const double* Y() const { return y; }

  double Fx(double v) const;
  double Fy(double v) const;
  double Slope(double v) const;

 private:
  double* x = nullptr;
  double* y = nullptr;
  int n = -1;
};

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

// A segment of a curve with the values bounding it, [lo, hi), its first answer and its slope:
// on an ascending array a value within the bounds has that segment and no other, and its
// answer is to + slope (v - lo), as LerpSlope gives. The last segment's hi lies just above
// the last point, which belongs to it.
struct CurveSegment {
  double lo = 1, hi = 0;  // empty: never holds a value
  double to = 0, slope = 0;
  double At(double v) const { return to + slope * (v - lo); }
};

// Where a curve without segments points its look-ups.
inline constexpr CurveSegment kNoCurveSegment{};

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

  // The same answers, the segment taken from `seg` (kept by the caller for one value that
  // moves little from call to call: 0 at first, then whatever these left there) while the
  // value lies within it, else searched from there.
  double Fx(double v, int& seg) const {
    const CurveSegment& s = byX[seg];
    return s.lo <= v && v < s.hi ? s.At(v) : FxFrom(v, seg);
  }
  double Fy(double v, int& seg) const {
    const CurveSegment& s = byY[seg];
    return s.lo <= v && v < s.hi ? s.At(v) : FyFrom(v, seg);
  }
  // Fx and Slope together (returned, not written through references, so that a caller's
  // loop keeps them in registers).
  struct FxAndSlope {
    double fx, slope;
  };
  FxAndSlope FxSlope(double v, int& seg) const {
    const CurveSegment& s = byX[seg];
    if (s.lo <= v && v < s.hi) return {s.At(v), s.slope};
    return FxSlopeFrom(v, seg);
  }
  // Segments a kept `seg` may name: 0 to this less one.
  int Segments() const { return segments ? n : 1; }
  // The segment a kept `seg` names, by x and by y: a caller holding a copy tests and answers
  // as the look-ups above do (empty where the look-up always searches).
  const CurveSegment& KeptX(int seg) const { return byX[seg]; }
  const CurveSegment& KeptY(int seg) const { return byY[seg]; }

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

  // The segments by x and by y (Segments() each, one allocation), filled where that array
  // ascends and left empty elsewhere, so that those look-ups always take the plain way.
  CurveSegment* segments = nullptr;
  const CurveSegment* byX = &kNoCurveSegment;
  const CurveSegment* byY = &kNoCurveSegment;

  // The look-ups when v lies outside the kept segment: the segment of v searched from there
  // and kept, or (outside the curve or where it does not ascend) the plain answer.
  double FxFrom(double v, int& seg) const;
  double FyFrom(double v, int& seg) const;
  FxAndSlope FxSlopeFrom(double v, int& seg) const;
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

// Material curves: insertion-sorted point arrays with bisection look-ups.
#include "zanmdl/curves.h"

#include <cmath>
#include <limits>
#include <new>

#include "zanmdl/entities.h"

namespace {

// Slope answered by the Slope look-ups when the curve has too few points to have a slope.
constexpr double kFlatSlope = 0.0001;

// Builds the sorted arrays from a list of CURVE_POINT instances. Returns the stored count.
int Build(STEPaggr* points, bool origin, double*& xs, double*& ys) {
  // Members that are not curve points still count here, so places can exceed the number stored;
  // with origin one extra place is kept for the (0, 0) point.
  int m = points ? points->GetMemberCount() : 0;
  int places = origin ? m + 1 : m;
  if (places <= 0) return 0;
  // One block holds both arrays: xs takes the first places values and ys the rest, so freeing xs
  // frees ys too.
  double* block = new (std::nothrow) double[2 * places];
  if (!block) return 0;
  xs = block;
  ys = block + places;
  int count = 0;
  bool first = true;
  for (STEPlist* node = points->First(); node && count < places; node = node->next) {
    auto* p = dynamic_cast<CurvePoint*>(node->value.inst);
    if (!p) continue;
    // The origin is put first only when the first curve point lies at x > 0; a first point at x <=
    // 0 leaves the spare place unused.
    if (first && origin && p->x > 0) {
      xs[0] = 0;
      ys[0] = 0;
      count = 1;
    }
    first = false;
    if (count >= places) break;
    int at = 0;
    while (at < count && !(xs[at] > p->x)) ++at;
    for (int k = count; k > at; --k) {
      xs[k] = xs[k - 1];
      ys[k] = ys[k - 1];
    }
    xs[at] = p->x;
    ys[at] = p->y;
    ++count;
  }
  // With no point stored the block is freed and Build returns 0, which the callers turn into n =
  // -1, the empty curve.
  if (count == 0) {
    delete[] block;
    xs = ys = nullptr;
  }
  return count;
}

double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// n is the last index, so n + 1 values are checked; equal neighbours count as ascending.
bool Ascending(const double* a, int n) {
  for (int i = 0; i < n; ++i)
    if (!(a[i] <= a[i + 1])) return false;
  return true;
}

}  // namespace

using curve_detail::Bisect;
using curve_detail::Lerp;
using curve_detail::LerpSlope;
using curve_detail::SegSlope;

// ---- MoistCurve ----

void MoistCurve::Delete() {
  delete[] x;  // y lies in the same block
  delete[] dydx;  // so does dxdy
  delete[] segments;
  x = y = dydx = dxdy = nullptr;
  segments = nullptr;
  byX = byY = &kNoCurveSegment;
  // n = -1 marks an empty curve: Fx and Fy then return 0.
  n = -1;
  xAscending = yAscending = false;
}

void MoistCurve::Add(STEPaggr* points, bool origin) {
  Delete();
  // n becomes the index of the last point, that is the number of segments.
  n = Build(points, origin, x, y) - 1;
  extrapolate = origin;
  // The plain look-ups answer curves of fewer than two segments without a search.
  if (n >= 1) {
    // dydx and dxdy share one block of n slopes each, so deleting dydx frees both.
    dydx = new (std::nothrow) double[2 * static_cast<unsigned>(n)];
    if (!dydx) {
      Delete();
      return;
    }
    dxdy = dydx + n;
    for (int i = 0; i < n; ++i) {
      dydx[i] = SegSlope(x, y, i);
      dxdy[i] = SegSlope(y, x, i);
    }
  }
  // Segment tables are built only for at least two segments and only for the axis that is
  // ascending; byX takes the first n entries and byY the next n.
  xAscending = n >= 2 && Ascending(x, n);
  yAscending = n >= 2 && Ascending(y, n);
  if (xAscending || yAscending) {
    segments = new (std::nothrow) CurveSegment[2 * static_cast<unsigned>(n)];
    if (!segments) {
      Delete();
      return;
    }
    byX = segments;
    byY = segments + n;
    const auto fill = [this](const double* from, const double* to, const double* slope, CurveSegment* out) {
      for (int i = 0; i < n; ++i) {
        out[i].lo = from[i];
        // The last segment holds its end point too.
        out[i].hi = i == n - 1 ? std::nextafter(from[n], std::numeric_limits<double>::infinity()) : from[i + 1];
        out[i].to = to[i];
        // On a segment without extent LerpSlope answers its first value: so does a slope of 0.
        out[i].slope = slope[i];
      }
    };
    if (xAscending) fill(x, y, dydx, segments);
    if (yAscending) fill(y, x, dxdy, segments + n);
  }
}

double MoistCurve::Fx(double v) const {
  if (n < 0) return 0;
  if (n < 2 || v < x[0]) return y[0];
  // Below x[0] the curve stays flat at y[0]; above x[n] it follows the last segment only for
  // curves built with an origin.
  if (v > x[n]) return extrapolate ? LerpSlope(x, y, dydx, n - 1, v) : y[n];
  return LerpSlope(x, y, dydx, Bisect(x, n, v), v);
}

double MoistCurve::Fy(double v) const {
  if (n < 0) return 0;
  if (n < 2 || v < y[0]) return x[0];
  // Only the extrapolated answer is clamped to [0, 1]; values inside the curve are not.
  if (v > y[n]) return extrapolate ? Clamp01(LerpSlope(y, x, dxdy, n - 1, v)) : x[n];
  return LerpSlope(y, x, dxdy, Bisect(y, n, v), v);
}

double MoistCurve::Slope(double v) const {
  if (n < 2) return kFlatSlope;
  // Outside the points the end segments' slopes are returned even when Fx stays flat there.
  if (v < x[0]) return dydx[0];
  if (v > x[n]) return dydx[n - 1];
  return dydx[Bisect(x, n, v)];
}

double MoistCurve::FxFrom(double v, int& seg) const {
  // Without a table or outside [x[0], x[n]] the plain look-up answers and seg is left as it was.
  if (!xAscending || !(x[0] <= v && v <= x[n])) return Fx(v);
  return byX[curve_detail::Segment(x, n, v, seg)].At(v);
}

double MoistCurve::FyFrom(double v, int& seg) const {
  if (!yAscending || !(y[0] <= v && v <= y[n])) return Fy(v);
  return byY[curve_detail::Segment(y, n, v, seg)].At(v);
}

MoistCurve::FxAndSlope MoistCurve::FxSlopeFrom(double v, int& seg) const {
  FxAndSlope a;
  if (!xAscending || !(x[0] <= v && v <= x[n])) {
    FxSlope(v, a.fx, a.slope);
    return a;
  }
  const CurveSegment& s = byX[curve_detail::Segment(x, n, v, seg)];
  return {s.At(v), s.slope};
}

// One bisection serves both results; the cases match Fx and Slope.
void MoistCurve::FxSlope(double v, double& fx, double& slope) const {
  if (n < 2) {
    fx = n < 0 ? 0 : y[0];
    slope = kFlatSlope;
  } else if (v < x[0]) {
    fx = y[0];
    slope = dydx[0];
  } else if (v > x[n]) {
    fx = extrapolate ? LerpSlope(x, y, dydx, n - 1, v) : y[n];
    slope = dydx[n - 1];
  } else {
    const int lo = Bisect(x, n, v);
    fx = LerpSlope(x, y, dydx, lo, v);
    slope = dydx[lo];
  }
}

// ---- PcmCurve ----

void PcmCurve::Delete() {
  delete[] x;
  x = y = nullptr;
  n = -1;
}

void PcmCurve::Add(STEPaggr* points) {
  Delete();
  // Pcm curves get no origin point and no stored slopes: each look-up computes its segment slope.
  n = Build(points, false, x, y) - 1;
}

double PcmCurve::Fx(double v) const {
  if (n < 0) return 0;
  if (n < 1 || v < x[0]) return y[0];
  // Above the last point Fx always extrapolates along the last segment.
  if (v > x[n]) return Lerp(x, y, n - 1, v);
  return Lerp(x, y, Bisect(x, n, v), v);
}

double PcmCurve::Fy(double v) const {
  if (n < 0) return 0;
  if (n < 1 || v < y[0]) return x[0];
  // Clamped to [0, 1] as callers have always seen it, although these curves run over
  // temperature; the engine only asks for values inside the curve.
  if (v > y[n]) return Clamp01(Lerp(y, x, n - 1, v));
  return Lerp(y, x, Bisect(y, n, v), v);
}

// Inside a segment the slope runs linearly from the previous segment's slope to this one's; e.g.
// previous 2, this 4, x[lo] = 10, x[lo + 1] = 12, v = 11 gives 2 + 1 * 2 / 2 = 3.
double PcmCurve::Slope(double v) const {
  if (n < 1) return kFlatSlope;
  if (v < x[0]) return SegSlope(x, y, 0);
  if (v > x[n]) return SegSlope(x, y, n - 1);
  int lo = Bisect(x, n, v);
  double s = SegSlope(x, y, lo);
  if (lo == 0) return s;
  double p = SegSlope(x, y, lo - 1);
  double d = x[lo + 1] - x[lo];
  // A segment of no width answers its own slope rather than dividing by zero.
  return d == 0 ? s : p + (v - x[lo]) * (s - p) / d;
}

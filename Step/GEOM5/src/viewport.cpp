/*
 * Keeps a view matrix, its inverse and the scroll geometry of a window that shows two chosen axes
 * of a bounding box. Init resets everything and sets invalid; ScrollSize picks the axes, derives
 * the scroll offset and size from the bounds, and clears invalid when the view has an inverse.
 * InvMap returns 0 while invalid is set, and otherwise maps window points back onto the reference
 * plane.
 */
#include "geom5/viewport.h"

#include <cmath>

void BBox4d::Init()
{
    // The box starts inverted, with min above max, so the first point added sets both corners.
    min.x = min.y = min.z = kFarPoint;
    max.x = max.y = max.z = -kFarPoint;
    min.w = max.w = 1.0;
}

void Viewport4d::Init(const Vector4d* p)
{
    view.Init(1.0);
    inverse.Init(1.0);
    bounds.Init();
    offset = Vector();
    origin = Vector4d(0.0, 0.0, 0.0);
    if (p) {
        plane = *p;
    } else {
        plane = Vector4d(0.0, 0.0, 0.0);
    }
    invalid = 1;
    axisX = 0;
    axisY = 1;
    size.cx = 100;
    size.cy = 100;
}

namespace {

// The window system's scroll range is limited; keep a safety gap below it.
constexpr double kMaxExtent = 32667.0;
constexpr double kMargin = 50.0;

std::int32_t ScrollExtent(double lo, double hi)
{
    double e = hi - lo;
    if (!(e > 0.0)) e = 0.0;
    if (e > kMaxExtent) e = kMaxExtent;
    // The span is clamped to 0..kMaxExtent and a margin is added on each side, so bounds from -10
    // to 90 give 200.
    return static_cast<std::int32_t>(e + 2.0 * kMargin);
}

}  // namespace

ViewSize& Viewport4d::ScrollSize(int i, int j)
{
    if (i < 0 || i > 2 || j < 0 || j > 2) return size;
    axisX = i;
    axisY = j;
    // The first axis starts at the box minimum minus a margin, and the second at the box maximum
    // plus one.
    offset[i] = bounds.min[i] - kMargin;
    offset[j] = bounds.max[j] + kMargin;
    size.cx = ScrollExtent(bounds.min[i], bounds.max[i]);
    size.cy = ScrollExtent(bounds.min[j], bounds.max[j]);
    // A singular view sets invalid, so InvMap returns 0 afterwards.
    invalid = view.Inverse(inverse) == 0.0 ? 1 : 0;
    return size;
}

int Viewport4d::InvMap(Vector4d& p) const
{
    if (invalid) return 0;
    Vector4d q(p);
    q.x += offset.x;
    q.y += offset.y;
    q.z += offset.z;
    Vector4d r;
    inverse.Mult(q, r);
    const double a = plane.x, b = plane.y, c = plane.z, d = plane.w;
    if (std::fabs(a) < kGeomTol && std::fabs(b) < kGeomTol) {
        // When the plane's a and b are near zero, z is taken as d itself; when c alone is near
        // zero, z keeps its mapped value.
        r.z = d;
    } else if (std::fabs(c) > kGeomTol) {
        r.z = -(a * r.x + b * r.y + d * r.w) / c;
    }
    p = r;
    return 1;
}

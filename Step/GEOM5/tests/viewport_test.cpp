/*
 * Checks how Viewport4d sizes its scroll area from its bounds and maps window points back onto its
 * plane. ScrollSize derives the size and offset from the bounds, and sets invalid when the view
 * matrix has no inverse. InvMap returns 0 and leaves the point unchanged until ScrollSize has run
 * on an invertible view.
 */
#include <gtest/gtest.h>

#include "geom5/viewport.h"

namespace {

void SetExtent(Viewport4d& vp, double x0, double x1, double y0, double y1)
{
    vp.bounds.min = Vector4d(x0, y0, 0);
    vp.bounds.max = Vector4d(x1, y1, 0);
}

}  // namespace

TEST(Viewport4d, ScrollSizeCases)
{
    struct Case {
        double x0, x1, y0, y1;
        bool empty;
        int cx, cy;
        double ox, oy;
    };
    // Bounds get a margin of 50 on each side: 400 by 300 gives 500 by 400 with offset (x0-50,
    // y1+50) = (-50, 350). A width of 40000 is clamped to 32767, and 10.7+100 is truncated to 110.
    // Empty bounds (kFarPoint to -kFarPoint) give 100 by 100.
    const Case cases[] = {
        {0, 400, 0, 300, false, 500, 400, -50, 350},
        {0, 40000, 0, 10.7, false, 32767, 110, -50, 60.7},
        {0, 0, 0, 0, true, 100, 100, kFarPoint - 50, -kFarPoint + 50},
    };
    for (const auto& c : cases) {
        Viewport4d vp;
        if (!c.empty) SetExtent(vp, c.x0, c.x1, c.y0, c.y1);
        ViewSize& s = vp.ScrollSize(0, 1);
        EXPECT_EQ(&s, &vp.size);
        EXPECT_EQ(s.cx, c.cx);
        EXPECT_EQ(s.cy, c.cy);
        EXPECT_DOUBLE_EQ(vp.offset.x, c.ox);
        EXPECT_DOUBLE_EQ(vp.offset.y, c.oy);
        EXPECT_EQ(vp.invalid, 0);
    }
}

TEST(Viewport4d, InvMapNeedsValidInverse)
{
    Viewport4d vp;
    Vector4d p(3, 4, 5);
    EXPECT_EQ(vp.InvMap(p), 0);
    EXPECT_EQ(p.x, 3.0);

    vp.view.Init(0.0);  // singular
    vp.ScrollSize(0, 1);
    EXPECT_EQ(vp.invalid, 1);
    EXPECT_EQ(vp.InvMap(p), 0);
    EXPECT_EQ(p.y, 4.0);
}

TEST(Viewport4d, InvMapPlacesPointsOnThePlane)
{
    // View scaled by 2 and moved; the plane x + z = 10 receives the points.
    Vector4d plane(1, 0, 1);
    plane.w = -10;
    Viewport4d vp;
    vp.Init(&plane);
    vp.view.Scale(Vector4d(2, 2, 2));
    vp.view.Translate(Vector4d(10, 20, 0));
    SetExtent(vp, 0, 100, 0, 50);
    vp.ScrollSize(0, 1);
    ASSERT_EQ(vp.invalid, 0);
    // (60,-90) plus the offset gives (10,10). Undoing the translation (10,20) and the scale 2
    // gives (0,-5), and the plane x + z = 10 then sets z to 10.
    Vector4d p(60, -90, 0);  // window position; the offset (-50, 100) is added
    EXPECT_EQ(vp.InvMap(p), 1);
    EXPECT_DOUBLE_EQ(p.x, 0.0);
    EXPECT_DOUBLE_EQ(p.y, -5.0);
    EXPECT_DOUBLE_EQ(p.z, 10.0);

    // A horizontal plane (0, 0, c, d) sets the depth to d.
    Vector4d floor(0, 0, 1);
    floor.w = 2.5;
    vp.plane = floor;
    Vector4d q(60, -90, 7);
    vp.InvMap(q);
    EXPECT_DOUBLE_EQ(q.z, 2.5);
}

TEST(BBox4d, InitIsEmpty)
{
    BBox4d b;
    b.min = Vector4d(1, 2, 3);
    b.Init();
    EXPECT_EQ(b.min.x, kFarPoint);
    EXPECT_EQ(b.max.z, -kFarPoint);
    EXPECT_EQ(b.min.w, 1.0);
    EXPECT_EQ(b.max.w, 1.0);
}

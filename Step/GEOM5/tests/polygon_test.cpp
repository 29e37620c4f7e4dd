#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "geom_helpers.h"

TEST(XPolygon2D, AddVectorsMergesShortAndCollinearEdges)
{
    const Pts cases[] = {
        {{0, 0}, {1, 0}, {1, 0.5}, {1, 1}, {0, 1}},            // vertex mid-side
        {{0, 0}, {1, 0}, {1, 1}, {1 - 1e-4, 1}, {0, 1}},       // two vertices 1e-4 apart
        {{0, 0}, {0.5, 1e-6}, {1, 0}, {1, 1}, {0, 1}},          // bend far below a degree
    };
    for (const auto& pts : cases) {
        auto p = MakePoly(pts);
        p->AddVectors();
        EXPECT_EQ(p->Vectors(), 4);
        EXPECT_NEAR(p->Round(), 4.0, 1e-3);
        EXPECT_DOUBLE_EQ(p->bounds.xmax, 1.0);
    }
    // A vertex repeated on purpose (a bridge) survives.
    auto bridge = MakePoly({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}, {-1, 0}, {-1, -1}});
    bridge->AddVectors();
    EXPECT_EQ(bridge->Vectors(), 7);
}

TEST(XPolygon2D, AreaAndOrientation)
{
    auto p = MakePoly(Rect(0, 0, 2, 1));  // counter-clockwise with y up
    EXPECT_DOUBLE_EQ(p->Area(), -2.0);
    EXPECT_DOUBLE_EQ(p->area, 2.0);
    auto cw = MakePoly({{0, 0}, {0, 1}, {2, 1}, {2, 0}});
    EXPECT_DOUBLE_EQ(cw->Area(), 2.0);
    const Pts before = Vertices(*cw);
    EXPECT_EQ(cw->Orient(Interior), 1);  // first time: an interior point was found
    EXPECT_EQ(cw->hasInterior, 1);
    EXPECT_TRUE(cw->Inside(cw->ix, cw->iy, true));
    EXPECT_DOUBLE_EQ(cw->Area(), -2.0);
    const Pts after = Vertices(*cw);
    ASSERT_EQ(after.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(after[i], before[3 - i]);
    EXPECT_EQ(cw->Orient(Interior), 1);   // unchanged
    EXPECT_EQ(cw->Orient(Exterior), -1);  // the previous orientation
    EXPECT_DOUBLE_EQ(cw->Area(), 2.0);
}

TEST(XPolygon2D, InsideWithBoundaryBand)
{
    // An L shape: the notch tests the concave corner.
    auto p = MakePoly({{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}});
    struct Case {
        double x, y;
        bool loose, strict;
    };
    const Case cases[] = {
        {2, 0, true, false},         // on an edge
        {2, 1e-4, true, true},       // 1e-4 inside
        {2, -1e-4, false, false},    // 1e-4 outside
        {0, 2, true, false},         // on a vertical edge
        {1, 1, true, false},         // the concave vertex
        {3, 2, false, false},        // in the notch
        {0.5, 2, true, true},
        {3.5, 0.5, true, true},
        {1, 0.5, true, true},        // below the concave vertex
        {1, 2, true, false},         // on the vertical edge above it
        {1.00005, 2, true, false},   // within the band of that edge
        {10, 0.5, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(p->Inside(c.x, c.y, false), c.loose) << c.x << "," << c.y;
        EXPECT_EQ(p->Inside(c.x, c.y, true), c.strict) << c.x << "," << c.y;
    }
    EXPECT_FALSE(MakePoly({{0, 0}, {1, 1}})->Inside(0.5, 0.5, false));
}

TEST(XPolygon2D, ShrinkAndExpand)
{
    auto bar = MakePoly(Rect(0, 0, 10, 1));
    EXPECT_EQ(bar->Shrink(0.6), nullptr);
    std::unique_ptr<XPolygon2D> s(bar->Shrink(0.2));
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(std::fabs(s->Area()), 9.6 * 0.6, 1e-12);
    EXPECT_NEAR(s->bounds.xmin, 0.2, 1e-12);
    EXPECT_NEAR(s->bounds.ymax, 0.8, 1e-12);

    auto sq = MakePoly(Rect(0, 0, 1, 1));
    std::unique_ptr<XPolygon2D> e(sq->Expand(1));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Vectors(), 4);
    EXPECT_NEAR(std::fabs(e->Area()), 9.0, 1e-12);
    EXPECT_NEAR(e->bounds.xmin, -1.0, 1e-12);
    EXPECT_NEAR(e->bounds.ymax, 2.0, 1e-12);

    // Concave: an L shrinks into an L of the right area.
    auto l = MakePoly({{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}});
    std::unique_ptr<XPolygon2D> ls(l->Shrink(0.25));
    ASSERT_NE(ls, nullptr);
    EXPECT_NEAR(std::fabs(ls->Area()), 3.5 * 0.5 + 0.5 * 2.0, 1e-12);

    XPolygon2D empty;
    EXPECT_EQ(empty.Expand(1), nullptr);
    EXPECT_EQ(empty.Shrink(1), nullptr);
}

TEST(XPolygon2D, ConcatAlongSharedEdge)
{
    auto a = MakePoly(Rect(0, 0, 1, 1));
    auto b = MakePoly(Rect(1, 0, 2, 1));
    EXPECT_TRUE(a->Concat(b.get()));
    EXPECT_EQ(a->Vectors(), 4);
    EXPECT_NEAR(std::fabs(a->Area()), 2.0, 1e-12);
    EXPECT_DOUBLE_EQ(a->bounds.xmax, 2.0);
    EXPECT_EQ(b->Vectors(), 4);  // the other stays as it was

    auto far = MakePoly(Rect(5, 5, 6, 6));
    EXPECT_FALSE(a->Concat(far.get()));
    auto corner = MakePoly(Rect(2, 1, 3, 2));  // touches in one point only
    EXPECT_FALSE(a->Concat(corner.get()));
}

TEST(XPolygon2D, Degenerated)
{
    EXPECT_TRUE(MakePoly({{0, 0}, {1, 1}, {1, 0}, {0, 1}})->Degenerated());
    EXPECT_FALSE(MakePoly({{0, 0}, {2, 0}, {3, 1}, {1, 2}, {-1, 1}})->Degenerated());
    EXPECT_FALSE(MakePoly({{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}})->Degenerated());
}

TEST(XPolygon2D, PolygonInsidePolygon)
{
    auto big = MakePoly(Rect(0, 0, 4, 4));
    auto small = MakePoly(Rect(1, 1, 2, 2));
    auto apart = MakePoly(Rect(5, 5, 6, 6));
    big->Orient(Exterior);
    small->Orient(Exterior);
    apart->Orient(Exterior);
    EXPECT_TRUE(small->Inside(big.get(), 1e-5));
    EXPECT_FALSE(big->Inside(small.get(), 1e-5));
    EXPECT_FALSE(apart->Inside(big.get(), 1e-5));
    XVector2D *m = nullptr, *i = nullptr;
    EXPECT_DOUBLE_EQ(small->FindEntry(big.get(), &m, &i), std::sqrt(2.0));
}

TEST(XVector2D, CrossTypes)
{
    auto edge = [](double x, double y, double dx, double dy) {
        XVector2D v(x, y);
        v.dx = dx;
        v.dy = dy;
        v.length = std::hypot(dx, dy);
        return v;
    };
    const XVector2D a = edge(0, 0, 2, 0);
    double t1 = -1, t2 = -1;
    XVector2D b = edge(1, -1, 0, 2);
    EXPECT_EQ(a.Cross(&b, t1, t2, 1e-5), Crossing);
    EXPECT_NEAR(t1, 0.5, 1e-4);
    EXPECT_NEAR(t2, 0.5, 1e-4);
    XVector2D c = edge(0.5, 0, 1, 0);  // collinear, but the shift moves it off the line
    EXPECT_EQ(a.Cross(&c, t1, t2, 1e-5), NoCross);
    const XVector2D diag = edge(0, 0, 2, 2);
    XVector2D g = edge(0.5, 0.5, 1, 1);  // collinear along the shift: stays collinear
    EXPECT_EQ(diag.Cross(&g, t1, t2, 1e-5), Parallel);
    XVector2D d = edge(5, -1, 0, 2);   // line crosses, edge does not
    EXPECT_EQ(a.Cross(&d, t1, t2, 1e-5), NoCross);
    XVector2D e = edge(0, 1, 1, 1);    // both on one side
    EXPECT_EQ(a.Cross(&e, t1, t2, 1e-5), NoCross);
    // A vertex of the other edge on this edge: the sign of the shift decides.
    XVector2D f = edge(1, 0, 0, 1);
    EXPECT_NE(a.Cross(&f, t1, t2, 1e-5), a.Cross(&f, t1, t2, -1e-5));
}

// The ring check in arrays must leave what the polygon's own Check and Area leave, and a ring
// added whole what AddVertex and AddVectors leave, bit for bit: the clips and the sun patches
// make their polygons with them.
TEST(XPolygon2D, RingsMadeInArraysAreThePolygonsOwn)
{
    std::uint64_t seed = 12345;
    auto next = [&]() {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(seed >> 11) / 9007199254740992.0;  // [0, 1)
    };
    int merged = 0;
    for (int c = 0; c < 3000; ++c) {
        const int n = 3 + static_cast<int>(next() * 8);
        double x[16], y[16], dx[16], dy[16], len[16];
        for (int i = 0; i < n; ++i) {
            const double a = 6.283185307179586 * (i + 0.3 * next()) / n;
            x[i] = std::cos(a) * (0.5 + next());
            y[i] = std::sin(a) * (0.5 + next());
        }
        // Near-repeated, exactly repeated and near-collinear points, around the merge limits.
        const int k = static_cast<int>(next() * n), k1 = (k + 1) % n, k2 = (k + 2) % n;
        const double kind = next();
        if (kind < 0.25) {
            x[k1] = x[k] + next() * 4e-4, y[k1] = y[k] + next() * 4e-4;
        } else if (kind < 0.35) {
            x[k1] = x[k], y[k1] = y[k];
        } else if (kind < 0.7) {
            const double t = 0.2 + 0.6 * next(), off = (next() - 0.5) * 4e-4;
            x[k1] = x[k] + t * (x[k2] - x[k]) - off * (y[k2] - y[k]);
            y[k1] = y[k] + t * (y[k2] - y[k]) + off * (x[k2] - x[k]);
        }
        const double eps = next() < 0.5 ? 4e-5 : 4e-3;
        double xy[32];
        for (int i = 0; i < n; ++i) xy[2 * i] = x[i], xy[2 * i + 1] = y[i];
        XPolygon2D whole, added;
        ASSERT_TRUE(whole.AddRing(xy, n));
        for (int i = 0; i < n; ++i) added.AddVertex(x[i], y[i]);
        added.AddVectors();
        ASSERT_EQ(whole.Vectors(), added.Vectors()) << c;
        EXPECT_EQ(whole.bounds.xmin, added.bounds.xmin) << c;
        EXPECT_EQ(whole.bounds.ymax, added.bounds.ymax) << c;
        for (const XVector2D *v = whole.First(), *w = added.First(); v && w; v = v->Next(), w = w->Next()) {
            EXPECT_EQ(v->x0, w->x0) << c;
            EXPECT_EQ(v->y0, w->y0) << c;
            EXPECT_EQ(v->dx, w->dx) << c;
            EXPECT_EQ(v->dy, w->dy) << c;
            EXPECT_EQ(v->length, w->length) << c;
        }
        XPolygon2D p;
        for (int i = 0; i < n; ++i) p.AddVertex(x[i], y[i]);
        const int count = p.Check(eps);
        const double area = count < 3 ? 0.0 : p.Area();
        int m = n;
        const double a = XCheckRing(x, y, m, eps, dx, dy, len);
        ASSERT_EQ(m, count) << c;
        merged += m < n;
        EXPECT_EQ(a, area) << c;
        if (count < 3) continue;
        int i = 0;
        for (const XVector2D* v = p.First(); v; v = v->Next(), ++i) {
            EXPECT_EQ(v->x0, x[i]) << c;
            EXPECT_EQ(v->y0, y[i]) << c;
            EXPECT_EQ(v->dx, dx[i]) << c;
            EXPECT_EQ(v->dy, dy[i]) << c;
            EXPECT_EQ(v->length, len[i]) << c;
        }
    }
    // The cases reach the merges, not only clean rings.
    EXPECT_GT(merged, 300);
}

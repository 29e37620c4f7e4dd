/*
 * Exercises XRegion2D clipping: exterior and interior clips of one subject by one clip polygon,
 * clips of a polygon by a whole region, and the list operations that move polygons between
 * regions. Worked cases fix the piece counts, areas, data pointers and factors the pieces must
 * carry, and which contacts count as failures in the per-region and process-wide counters. Random
 * polygon pairs then check that the outside and inside pieces tile the subject, that the overlap
 * is the same whichever polygon is cut, and that it matches a convex reference. The last tests
 * require the convex and ring shortcuts to give what the general interior clip gives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "geom_helpers.h"

namespace {

// Only the addresses matter: they are distinct data pointers that mark a piece as coming from the
// subject or from the clip.
int kSubjectTag, kClipTag;
void* const kS = &kSubjectTag;
void* const kK = &kClipTag;

double Sum(XRegion2D& r)
{
    return r.Area();
}

}  // namespace

TEST(XRegion2D, WorkedClipCases)
{
    // The expected area of each case is worked by hand; for example, "overlap outside" leaves 1 -
    // 0.5 * 0.75 = 0.625 of the unit square, and "hole touching a vertex" leaves 16 - 1.5 = 14.5.
    struct Case {
        const char* name;
        Pts s, k;
        Direction d;
        int pieces;
        double area;
        void* data;
        // Exterior pieces keep the subject's data and its factor 0.8; interior pieces take the
        // clip's data and the product 0.8 * 0.5 = 0.4.
        double factor;  // with subject factor 0.8, clip factor 0.5
    };
    const Pts unit = Rect(0, 0, 1, 1);
    const Case cases[] = {
        {"overlap outside", unit, Rect(0.5, 0.25, 1.5, 1.25), Exterior, 1, 0.625, kS, 0.8},
        {"overlap inside", unit, Rect(0.5, 0.25, 1.5, 1.25), Interior, 1, 0.375, kK, 0.4},
        {"far outside", unit, Rect(5, 5, 6, 6), Exterior, 1, 1.0, kS, 0.8},
        {"far inside", unit, Rect(5, 5, 6, 6), Interior, 0, 0.0, nullptr, 0},
        {"shared edge outside", unit, Rect(1, 0, 2, 1), Exterior, 1, 1.0, kS, 0.8},
        {"shared edge inside", unit, Rect(1, 0, 2, 1), Interior, 0, 0.0, nullptr, 0},
        {"small in large, inside", Rect(1, 1, 2, 2), Rect(0, 0, 4, 4), Interior, 1, 1.0, kK, 0.4},
        {"small in large, outside", Rect(1, 1, 2, 2), Rect(0, 0, 4, 4), Exterior, 0, 0.0, nullptr, 0},
        {"large around small, inside", Rect(0, 0, 4, 4), Rect(1, 1, 2, 2), Interior, 1, 1.0, kK, 0.4},
        {"keyhole", Rect(0, 0, 4, 4), Rect(1, 1, 2, 2), Exterior, 1, 15.0, kS, 0.8},
        {"same outside", unit, unit, Exterior, 0, 0.0, nullptr, 0},
        {"same inside", unit, unit, Interior, 1, 1.0, kK, 0.4},
        {"triangles", {{0, 0}, {2, 0}, {0, 2}}, {{1, -0.5}, {3, 1}, {1, 1.5}}, Interior, 1, 10.0 / 21.0, kK, 0.4},
        {"cross shape", Rect(0, 1, 3, 2), Rect(1, 0, 2, 3), Exterior, 2, 2.0, kS, 0.8},
        // Vertices on each other's 45 degree edges: the diagonal shift cannot
        // separate them, the second direction does.
        {"45 degree contacts outside", {{0, 0}, {2, 0}, {0, 2}}, {{1, -1}, {3, 1}, {1, 1}}, Exterior, 1, 1.5, kS, 0.8},
        {"45 degree contacts inside", {{0, 0}, {2, 0}, {0, 2}}, {{1, -1}, {3, 1}, {1, 1}}, Interior, 1, 0.5, kK, 0.4},
        {"shared 45 degree edge", {{3, 0}, {0, 1}, {3, 4}}, {{3, 4}, {0, 1}, {2.5, 0}}, Interior, 1, 5.04, kK, 0.4},
        // A hole touching the outline in one vertex still is cut out.
        {"hole touching a vertex", Rect(0, 0, 4, 4), {{0, 0}, {2, 1}, {1, 2}}, Exterior, 1, 14.5, kS, 0.8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both polygons are built anew for each case, so no case sees what an earlier clip did to
        // them.
        auto s = MakePoly(c.s, kS, 0.8);
        auto k = MakePoly(c.k, kK, 0.5);
        XRegion2D r;
        // The clip's return value must equal the number of pieces left in the region.
        EXPECT_EQ(c.d == Exterior ? r.ClipExterior(s.get(), k.get()) : r.ClipInterior(s.get(), k.get()),
                  c.pieces);
        EXPECT_EQ(r.Polygons(), c.pieces);
        EXPECT_NEAR(Sum(r), c.area, 1e-9);
        for (XPolygon2D* p = r.First(); p; p = p->Next()) {
            EXPECT_EQ(p->DataPtr(), c.data);
            EXPECT_DOUBLE_EQ(p->factor, c.factor);
            // Each piece must point back at the region that holds it.
            EXPECT_EQ(p->region, &r);
        }
        EXPECT_EQ(r.Failures(), 0);
    }
}

// Contacts along several directions at once: no shift separates them.
TEST(XRegion2D, UnbalancedClipKeepsTheSubjectAndCounts)
{
    // Shoelace area of the subject: (-4 + 14 + 1 - 3 + 6) / 2 = 7, the area the exterior clip is
    // expected to keep whole.
    const Pts s = {{2, 2}, {4, 2}, {1, 4}, {0, 1}, {3, 0}}, k = {{4, 1}, {3, 2}, {3, 3}, {1, 1}, {2, 0}};
    // TotalFailures is shared by all regions, so the test compares against the value read before
    // it starts rather than against zero.
    const long before = XRegion2D::TotalFailures();
    XRegion2D out, in;
    auto sp = MakePoly(s, kS, 0.8);
    auto kp = MakePoly(k, kK, 0.5);
    // A return of -1 marks the failed clip: the exterior result keeps the whole subject with its
    // own data, and the interior result stays empty.
    EXPECT_EQ(out.ClipExterior(sp.get(), kp.get()), -1);
    ASSERT_EQ(out.Polygons(), 1);
    EXPECT_NEAR(out.Area(), 7.0, 1e-12);
    EXPECT_EQ(out.First()->DataPtr(), kS);
    EXPECT_EQ(out.Failures(), 1);
    EXPECT_EQ(in.ClipInterior(sp.get(), kp.get()), -1);
    EXPECT_TRUE(in.IsEmpty());
    EXPECT_EQ(XRegion2D::TotalFailures(), before + 2);

    // Cut by a region, the piece stays whole with its own factor.
    XRegion2D clippers;
    // The temporary polygon passed to Copy is destroyed at the end of its statement, so the region
    // has to hold its own copy with the given data and factor.
    clippers.Copy(kp.get(), kK, 0.5);
    std::unique_ptr<XRegion2D> r(clippers.Clip(sp.get()));
    ASSERT_EQ(r->Polygons(), 1);
    EXPECT_NEAR(r->Area(), 7.0, 1e-12);
    // After the failure the whole subject keeps its own factor 0.8 instead of the product with the
    // clipper's factor.
    EXPECT_EQ(r->First()->factor, 0.8);
    EXPECT_GE(r->Failures(), 1);
}

// Orienting a thin polygon would merge away its apex (sharper than about a degree) and with it
// most of its area: the clip keeps the subject whole and counts a failure.
TEST(XRegion2D, SharpApexKeepsTheSubjectAndCounts)
{
    // Area 0.5 * 10 * 0.1 = 0.5, with the apex at the origin opening by about half a degree.
    const Pts thin = {{0, 0}, {10, -0.05}, {10, 0.05}};
    const long before = XRegion2D::TotalFailures();
    auto kp = MakePoly(Rect(4, -1, 6, 1), kK, 0.5);
    for (Direction d : {Exterior, Interior}) {
        // The subject is remade for each direction so that the second clip starts from the same
        // outline as the first.
        auto sp = MakePoly(thin, kS, 0.8);
        XRegion2D r;
        EXPECT_EQ(d == Exterior ? r.ClipExterior(sp.get(), kp.get()) : r.ClipInterior(sp.get(), kp.get()), -1);
        // The failed exterior clip keeps the whole area 0.5; the failed interior clip keeps
        // nothing.
        EXPECT_NEAR(r.Area(), d == Exterior ? 0.5 : 0.0, 1e-12);
        EXPECT_EQ(r.Failures(), 1);
        EXPECT_NEAR(std::fabs(sp->Area()), 0.5, 1e-12);  // the subject itself is whole
    }
    EXPECT_EQ(XRegion2D::TotalFailures(), before + 2);

    XRegion2D clippers;
    clippers.Copy(kp.get(), kK, 0.5);
    auto sp = MakePoly(thin, kS, 0.8);
    std::unique_ptr<XRegion2D> r(clippers.Clip(sp.get()));
    EXPECT_NEAR(r->Area(), 0.5, 1e-12);
    EXPECT_GE(r->Failures(), 1);
}

// The outline left by a hole is cut again by the next clipper (as in a
// region clip); its bridge edges coincide and must not confuse the walk.
TEST(XRegion2D, KeyholeCutAcrossItsBridge)
{
    struct Case {
        Pts hole, cut;
    };
    const Case cases[] = {
        {Rect(1, 1, 2, 2), Rect(-1, 0.5, 0.5, 3)},
        {Rect(1.2, 1.8, 2, 2.6), {{-0.8, 2.2}, {0.3, 2.3}, {0.3, 3.8}, {-0.5, 3.8}}},
        {Rect(2.3, 2.2, 3.3, 3.2), {{3, 2}, {3.8, 2.6}, {3.8, 4}, {3, 4}}},
    };
    for (const auto& c : cases) {
        auto outline = MakePoly(Rect(0, 0, 4, 4), kS, 1.0);
        auto hole = MakePoly(c.hole);
        XRegion2D keyhole;
        // The first clip turns outline and hole into one keyhole ring; that ring is then the
        // subject of the cut.
        ASSERT_EQ(keyhole.ClipExterior(outline.get(), hole.get()), 1);
        XPolygon2D* s = keyhole.First();
        const double total = std::fabs(s->Area());
        auto k = MakePoly(c.cut);
        XRegion2D out, in;
        EXPECT_GE(out.ClipExterior(s, k.get()), 1);
        EXPECT_GE(in.ClipInterior(s, k.get()), 1);
        // Outside and inside pieces must tile the keyhole, within a tolerance relative to its
        // area.
        EXPECT_NEAR(out.Area() + in.Area(), total, 1e-9 * total);
        // The overlap is the cut's overlap with the outline minus its overlap with the hole; in
        // the first case that is 1.25 - 0 = 1.25.
        EXPECT_NEAR(in.Area(), ConvexOverlap(Rect(0, 0, 4, 4), c.cut) - ConvexOverlap(c.hole, c.cut), 1e-9);
    }
}

TEST(XRegion2D, KeyholeRingRunsAroundTheHole)
{
    auto s = MakePoly(Rect(0, 0, 4, 4));
    auto k = MakePoly(Rect(1, 1, 2, 2));
    XRegion2D r;
    ASSERT_EQ(r.ClipExterior(s.get(), k.get()), 1);
    XPolygon2D* p = r.First();
    // Four outer edges, four hole edges and one edge each way along the bridge.
    EXPECT_EQ(p->Vectors(), 10);  // both rings plus the two bridge ends
    EXPECT_NEAR(p->Area(), 15.0, 1e-12);
    EXPECT_FALSE(p->Inside(1.5, 1.5, false));
    EXPECT_TRUE(p->Inside(3, 3, true));
}

// Clippers A = [1,3]² at 0.5 and B = [2,5]² at 0.4 cover the 4×4 subject as follows: 9 uncovered,
// 3 under A only, 3 under B only, and 1 under both, at 0.5 * 0.4 = 0.2.
TEST(XRegion2D, ClipByRegionMultipliesFactors)
{
    auto p = MakePoly(Rect(0, 0, 4, 4), kS, 1.0);
    int a, b;
    XRegion2D clippers;
    clippers.Copy(MakePoly(Rect(1, 1, 3, 3)).get(), &a, 0.5);
    clippers.Copy(MakePoly(Rect(2, 2, 5, 5)).get(), &b, 0.4);
    std::unique_ptr<XRegion2D> r(clippers.Clip(p.get()));
    ASSERT_NE(r, nullptr);
    double byFactor[4] = {0, 0, 0, 0};  // 1, 0.5, 0.4, 0.2
    const double factors[4] = {1.0, 0.5, 0.4, 0.2};
    for (XPolygon2D* q = r->First(); q; q = q->Next()) {
        int i = 0;
        while (i < 4 && std::fabs(q->factor - factors[i]) > 1e-12) ++i;
        ASSERT_LT(i, 4) << q->factor;
        byFactor[i] += std::fabs(q->Area());
        // The uncovered piece keeps the subject's data, while the piece under both clippers
        // carries B's data, the clipper copied last.
        EXPECT_EQ(q->DataPtr(), i == 0 ? kS : (i == 1 ? static_cast<void*>(&a) : static_cast<void*>(&b)));
    }
    EXPECT_NEAR(byFactor[0], 9.0, 1e-9);
    EXPECT_NEAR(byFactor[1], 3.0, 1e-9);
    EXPECT_NEAR(byFactor[2], 3.0, 1e-9);
    EXPECT_NEAR(byFactor[3], 1.0, 1e-9);
    EXPECT_NEAR(r->Area(), 16.0, 1e-9);
    EXPECT_EQ(r->Failures(), 0);

    // An opaque clipper removes its part.
    XRegion2D opaque;
    // This clipper covers x from 0 to 2 of the subject: the test expects that half removed,
    // leaving 16 - 8 = 8, not kept at factor 0.001.
    opaque.Copy(MakePoly(Rect(-1, -1, 2, 5)).get(), nullptr, 0.001);
    std::unique_ptr<XRegion2D> o(opaque.Clip(p.get()));
    EXPECT_NEAR(o->Area(), 8.0, 1e-9);
    for (XPolygon2D* q = o->First(); q; q = q->Next()) EXPECT_EQ(q->factor, 1.0);
}

TEST(XRegion2D, ClipInsideAndOutsideKeepTheRegionsData)
{
    int a, b;
    XRegion2D region;
    region.Copy(MakePoly(Rect(0, 0, 2, 2)).get(), &a, 1.0);
    region.Copy(MakePoly(Rect(3, 0, 5, 2)).get(), &b, 1.0);
    auto p = MakePoly(Rect(1, 1, 4, 3), kS, 1.0);

    // The two region squares each overlap the subject in a 1×1 square; the pieces come out in
    // region order with the region's data.
    std::unique_ptr<XRegion2D> in(region.ClipInside(p.get()));
    ASSERT_EQ(in->Polygons(), 2);
    EXPECT_EQ(in->First()->DataPtr(), &a);
    EXPECT_EQ(in->First()->Next()->DataPtr(), &b);
    EXPECT_NEAR(in->Area(), 2.0, 1e-9);

    std::unique_ptr<XRegion2D> out(region.ClipOutside(p.get()));
    // The region's own area left outside the subject: (4 - 1) + (4 - 1) = 6.
    EXPECT_NEAR(out->Area(), 6.0, 1e-9);
    for (XPolygon2D* q = out->First(); q; q = q->Next()) EXPECT_TRUE(q->DataPtr() == &a || q->DataPtr() == &b);
}

TEST(XRegion2D, ListOperations)
{
    XRegion2D a, b;
    // OpenPolygon creates a polygon already linked into its region with the given data and factor.
    XPolygon2D* p1 = a.OpenPolygon(nullptr, 1);
    XPolygon2D* p2 = a.OpenPolygon(nullptr, 2);
    XPolygon2D* p3 = b.OpenPolygon(nullptr, 3);
    for (XPolygon2D* p : {p1, p2, p3})
        for (const auto& [x, y] : Rect(0, 0, 1, 1)) p->AddVertex(x, y);
    a.Link(p1);  // already here: moves to the end
    EXPECT_EQ(a.First(), p2);
    a.Concat(&b);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(a.Polygons(), 3);
    EXPECT_EQ(p3->region, &a);
    // Three unit squares, each with perimeter 4.
    EXPECT_NEAR(a.Round(), 12.0, 1e-12);
    // GetFirst unlinks the head, so the polygon no longer names a region.
    XPolygon2D* got = a.GetFirst();
    EXPECT_EQ(got, p2);
    EXPECT_EQ(got->region, nullptr);
    b.Concat(got);
    // Removes p1 from a, leaving only p3.
    a.ClosePolygon(p1);
    EXPECT_EQ(a.Polygons(), 1);
    // Moving the region relinks its polygons to the new region and leaves the source empty.
    XRegion2D moved(std::move(a));
    EXPECT_EQ(p3->region, &moved);
    EXPECT_TRUE(a.IsEmpty());
    delete p3;  // a polygon freed directly leaves its region
    EXPECT_TRUE(moved.IsEmpty());
}

// ---------------------------------------------------------------------------
// Random pairs in general position: the pieces outside and inside must tile
// the subject, and the overlap must not depend on which one is cut.

namespace {

// The distributions are built on each call, so every draw depends only on the seed and the earlier
// draws.
struct Rng {
    std::mt19937_64 gen;
    explicit Rng(unsigned seed) : gen(seed) {}
    double U(double a, double b) { return std::uniform_real_distribution<double>(a, b)(gen); }
    int I(int a, int b) { return std::uniform_int_distribution<int>(a, b)(gen); }
};

// Sorted angles around one centre give a star-shaped ring; equal radii put the points on a circle,
// so it is convex, while radii of 0.3 to 1 times r make it concave.
Pts RandomPolygon(Rng& rng, bool convex)
{
    const int n = convex ? rng.I(3, 9) : rng.I(5, 12);
    const double cx = rng.U(-1.5, 1.5), cy = rng.U(-1.5, 1.5), r = rng.U(1.0, 3.0);
    std::vector<double> ang(n);
    for (auto& a : ang) a = rng.U(0, 2 * M_PI);
    std::sort(ang.begin(), ang.end());
    Pts pts;
    for (int i = 0; i < n; ++i) {
        const double rr = convex ? r : r * rng.U(0.3, 1.0);
        pts.emplace_back(cx + rr * std::cos(ang[i]), cy + rr * std::sin(ang[i]));
    }
    // A random reversal covers both orientations.
    if (rng.I(0, 1)) std::reverse(pts.begin(), pts.end());
    return pts;
}

double SegDist(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    // Projection of p onto the segment's line, clamped to the segment so that the distance is to
    // the nearer end beyond it.
    const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// Far from the tolerances of the clip: no short edges, no flat corners, no
// vertex near the other outline, no grazing crossings.
bool WellSeparated(const Pts& a, const Pts& b)
{
    constexpr double kGap = 0.05, kSin = 0.1;
    auto shape = [&](const Pts& p) {
        const size_t n = p.size();
        for (size_t i = 0; i < n; ++i) {
            const auto& u = p[(i + n - 1) % n];
            const auto& v = p[i];
            const auto& w = p[(i + 1) % n];
            const double ax = v.first - u.first, ay = v.second - u.second;
            const double bx = w.first - v.first, by = w.second - v.second;
            const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
            // A side shorter than kGap, or a turn whose sine is below kSin, rejects the shape.
            if (la < kGap || std::fabs(ax * by - ay * bx) < kSin * la * lb) return false;
        }
        return true;
    };
    auto apart = [&](const Pts& p, const Pts& q) {
        for (const auto& v : p)
            for (size_t j = 0; j < q.size(); ++j) {
                const auto& s = q[j];
                const auto& e = q[(j + 1) % q.size()];
                if (SegDist(v.first, v.second, s.first, s.second, e.first, e.second) < kGap) return false;
            }
        return true;
    };
    if (!shape(a) || !shape(b) || !apart(a, b) || !apart(b, a)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto& p = a[i];
        const auto& p2 = a[(i + 1) % a.size()];
        const double d1x = p2.first - p.first, d1y = p2.second - p.second;
        for (size_t j = 0; j < b.size(); ++j) {
            const auto& q = b[j];
            const auto& q2 = b[(j + 1) % b.size()];
            const double d2x = q2.first - q.first, d2y = q2.second - q.second;
            const double den = d1x * d2y - d1y * d2x;
            // t is the crossing's position along a's edge and u along b's; only crossings inside
            // both segments are then tested for a grazing angle.
            const double t = ((q.first - p.first) * d2y - (q.second - p.second) * d2x) / den;
            const double u = ((q.first - p.first) * d1y - (q.second - p.second) * d1x) / den;
            if (t < 0 || t > 1 || u < 0 || u > 1) continue;
            if (std::fabs(den) < kSin * std::hypot(d1x, d1y) * std::hypot(d2x, d2y)) return false;
        }
    }
    return true;
}

// Degenerated is taken as the test for a ring that crosses itself.
bool SelfCrossing(const Pts& p)
{
    auto poly = MakePoly(p);
    return poly->Degenerated();
}

struct Outcome {
    double subject, outside, inside;
};

// Cuts one ordered pair; interior pieces must carry the clip's data and the product 0.9 * 0.5 =
// 0.45.
Outcome Cut(const Pts& sp, const Pts& kp)
{
    auto s = MakePoly(sp, kS, 0.9);
    auto k = MakePoly(kp, kK, 0.5);
    XRegion2D out, in;
    EXPECT_GE(out.ClipExterior(s.get(), k.get()), 0);
    EXPECT_GE(in.ClipInterior(s.get(), k.get()), 0);
    for (XPolygon2D* p = out.First(); p; p = p->Next()) {
        EXPECT_EQ(p->DataPtr(), kS);
        EXPECT_EQ(p->factor, 0.9);
        EXPECT_FALSE(p->Degenerated());
    }
    for (XPolygon2D* p = in.First(); p; p = p->Next()) {
        EXPECT_EQ(p->DataPtr(), kK);
        EXPECT_DOUBLE_EQ(p->factor, 0.45);
    }
    // The subject's area is read after both clips have run on it.
    return {std::fabs(s->Area()), out.Area(), in.Area()};
}

void RunPairs(bool convexS, bool convexK, unsigned seed)
{
    Rng rng(seed);
    const long failuresBefore = XRegion2D::TotalFailures();
    int tested = 0;
    // Stops after 600 usable pairs or 4000 draws, whichever comes first.
    for (int trial = 0; trial < 4000 && tested < 600; ++trial) {
        const Pts s = RandomPolygon(rng, convexS), k = RandomPolygon(rng, convexK);
        // Pairs near the clip's tolerances are skipped, so this test covers general position only.
        if (SelfCrossing(s) || SelfCrossing(k) || !WellSeparated(s, k)) continue;
        ++tested;
        SCOPED_TRACE(testing::Message() << "seed " << seed << " trial " << trial);
        const Outcome sk = Cut(s, k);
        const Outcome ks = Cut(k, s);
        const double tol = 1e-9 * sk.subject;
        ASSERT_NEAR(sk.outside + sk.inside, sk.subject, tol);
        ASSERT_NEAR(ks.outside + ks.inside, ks.subject, 1e-9 * ks.subject);
        // Cutting s by k and k by s must give the same overlap.
        ASSERT_NEAR(sk.inside, ks.inside, tol);  // the overlap is the same both ways
        if (convexK) {
            ASSERT_NEAR(sk.inside, ConvexOverlap(s, k), tol);
        }
    }
    EXPECT_GT(tested, 300);  // the generator keeps enough pairs to mean something
    // No pair in general position may count a failure.
    EXPECT_EQ(XRegion2D::TotalFailures(), failuresBefore);
}

}  // namespace

// Each property test has its own seed, so its pairs are fixed from run to run.
TEST(XRegion2DProperty, ConvexPairsTileTheSubject) { RunPairs(true, true, 11); }
TEST(XRegion2DProperty, ConcaveSubjectConvexClip) { RunPairs(false, true, 12); }
TEST(XRegion2DProperty, ConvexSubjectConcaveClip) { RunPairs(true, false, 13); }
TEST(XRegion2DProperty, ConcavePairsTileTheSubject) { RunPairs(false, false, 14); }

// ---------------------------------------------------------------------------
// The convex shortcuts give what the general interior clip gives: the pairs they take are
// cut by the clip's edge lines, near contacts and other shapes go to the general clip.

namespace {

struct Pieces {
    int count = 0;
    double area = 0;
    int polygons = 0;
    int failures = 0;
};

// Records the clip's return value with the totals, so that two ways of clipping can be compared.
Pieces Collect(XRegion2D& r, int count)
{
    Pieces p;
    p.count = count;
    p.area = r.Area();
    p.polygons = r.Polygons();
    p.failures = r.Failures();
    for (XPolygon2D* q = r.First(); q; q = q->Next()) {
        EXPECT_EQ(q->DataPtr(), kK);
        EXPECT_DOUBLE_EQ(q->factor, 0.45);
        EXPECT_LE(q->Area(), 1e-12);  // counter-clockwise, as the general clip's pieces
    }
    return p;
}

// Runs the same pair through the general interior clip, the convex shortcut with and without a
// kept XConvexClip, and then the ring clip against the general clip of the ring's polygon.
void ExpectSameInterior(const Pts& sp, const Pts& kp)
{
    Pieces general, convex, ring;
    {
        auto s = MakePoly(sp, kS, 0.9);
        auto k = MakePoly(kp, kK, 0.5);
        XRegion2D r;
        general = Collect(r, r.ClipInterior(s.get(), k.get()));
    }
    {
        auto s = MakePoly(sp, kS, 0.9);
        auto k = MakePoly(kp, kK, 0.5);
        XRegion2D r;
        convex = Collect(r, r.ClipInteriorConvex(s.get(), k.get()));
    }
    // The clip's side kept: first as left by the pair before (another outline, or one at the
    // same place in memory), then as this pair left it; the same pieces to the last bit.
    static XConvexClip kept;
    for (int pass = 0; pass < 2; ++pass) {
        auto s = MakePoly(sp, kS, 0.9);
        auto k = MakePoly(kp, kK, 0.5);
        XRegion2D r;
        const Pieces got = Collect(r, r.ClipInteriorConvex(s.get(), k.get(), kept));
        EXPECT_EQ(got.count, convex.count);
        EXPECT_EQ(got.polygons, convex.polygons);
        // The kept state must not change the result at all: the area is compared exactly.
        EXPECT_EQ(got.area, convex.area);
        EXPECT_EQ(got.failures, convex.failures);
    }
    Pieces ringGeneral;
    {
        // The ring stands for the polygon AddVectors makes of it, with factor 1.
        auto s = MakePoly(sp, kS, 0.9 / 0.9);
        s->AddVectors();
        auto k = MakePoly(kp, kK, 0.45);
        XRegion2D r;
        // When merging leaves fewer than three edges nothing is clipped, and the count is 0.
        const int n = s->Vectors() < 3 ? 0 : r.ClipInterior(s.get(), k.get());
        ringGeneral = Collect(r, n);
    }
    {
        std::vector<double> xy;
        for (const auto& [x, y] : sp) xy.insert(xy.end(), {x, y});
        auto k = MakePoly(kp, kK, 0.45);
        XRegion2D r;
        // The ring is passed as interleaved x, y pairs with its point count, the clip and the
        // subject's data.
        ring = Collect(r, r.ClipRingInterior(xy.data(), static_cast<int>(sp.size()), k.get(), kS));
    }
    for (const auto& [got, want] : {std::pair{convex, general}, std::pair{ring, ringGeneral}}) {
        EXPECT_EQ(got.count, want.count);
        EXPECT_EQ(got.polygons, want.polygons);
        // Counts and failures must match exactly; areas need only agree within a relative 1e-9.
        EXPECT_NEAR(got.area, want.area, 1e-9 * (1 + want.area));
        EXPECT_EQ(got.failures, want.failures);
    }
}

// Takes the points by value and returns the moved copy.
Pts Shifted(Pts p, double dx, double dy)
{
    for (auto& [x, y] : p) x += dx, y += dy;
    return p;
}

}  // namespace

TEST(XRegion2D, ConvexShortcutsAgreeWithTheGeneralClip)
{
    // The rectangle lies far from the origin, so the small shifts below test contacts at a large
    // coordinate.
    const Pts hole = Rect(46, 3.9, 49, 5.4);
    Pts clockwise = hole;
    std::reverse(clockwise.begin(), clockwise.end());
    const struct {
        const char* name;
        Pts s, k;
    } cases[] = {
        {"reveal shifted clear of the outline", Shifted(hole, 0.3, -0.2), hole},
        {"reveal shifted by less than the bands", Shifted(hole, 1.34e-4, 1.2e-5), hole},
        {"reveal shifted the other way", Shifted(hole, -1.34e-4, 1.2e-5), hole},
        {"reveal shifted along one axis", Shifted(hole, 0.02, 0), hole},
        {"reveal not shifted", hole, hole},
        {"clockwise subject", Shifted(clockwise, 0.25, 0.1), hole},
        {"clockwise clip", Shifted(hole, 0.25, 0.1), clockwise},
        {"subject well inside", Rect(47, 4, 48, 5), hole},
        {"clip well inside", Rect(40, 0, 60, 10), Rect(47, 4, 48, 5)},
        {"apart", Rect(0, 0, 1, 1), hole},
        {"sharing an edge", Rect(49, 3.9, 50, 5.4), hole},
        {"parallelogram across a corner", {{48, 5}, {50, 5.5}, {50, 7}, {48, 6.5}}, hole},
        {"triangle over an edge", {{47, 3}, {48.5, 4.5}, {46.5, 4.5}}, hole},
        {"concave subject", {{45, 3}, {50, 3}, {50, 4}, {47, 4}, {47, 6}, {45, 6}}, hole},
        {"concave clip", Rect(46.5, 3.5, 48, 5), {{45, 3}, {50, 3}, {50, 4}, {47, 4}, {47, 6}, {45, 6}}},
        {"flat corner", {{46.5, 4}, {47.5, 4}, {48.5, 4.000001}, {48.5, 5}, {46.5, 5}}, Rect(46, 3.9, 48, 5.4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameInterior(c.s, c.k);
    }
    Rng rng(21);
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        // Three subjects in four and four clips in five are convex; the rest are concave.
        const Pts s = RandomPolygon(rng, trial % 4 != 3), k = RandomPolygon(rng, trial % 5 != 4);
        if (SelfCrossing(s) || SelfCrossing(k)) continue;
        ExpectSameInterior(s, k);
        // The same outline moved a little: near contacts everywhere.
        const double d = std::pow(10.0, rng.U(-6, -1));
        ExpectSameInterior(Shifted(k, d * rng.U(-1, 1), d * rng.U(-1, 1)), k);
    }
}

TEST(XRegion2D, RingClipOfNearCoincidentOutlinesIsTheGeneralClip)
{
    // A hole's face a fraction of a millimetre off its wall: the ring cast onto the wall lies
    // within the general clip's bands of the hole's outline, where the clip's first shift
    // decides the answer. The ring clip must give that answer bit for bit.
    const Pts outlines[] = {
        Rect(46, 3.9, 49, 5.4),
        {{0, 0}, {1.2, 0.3}, {0.9, 1.5}, {-0.3, 1.2}},
        {{0, 0}, {2, 0}, {2.5, 1}, {1, 2}, {-0.5, 1}},
        {{0, 0}, {1, 0}, {0, 1}},
    };
    Rng rng(5);
    for (const Pts& outline : outlines) {
        // Bit 0 reverses the clip and bit 1 the subject, so all four orientation pairs are tried.
        for (int flip = 0; flip < 4; ++flip) {
            Pts k = outline;
            if (flip & 1) std::reverse(k.begin(), k.end());
            // The x extent of the outline, used below to set a copy beside it.
            double x0 = outline[0].first, x1 = x0;
            for (const auto& pt : outline) x0 = std::min(x0, pt.first), x1 = std::max(x1, pt.first);
            for (int trial = 0; trial < 120; ++trial) {
                // Over the outline, and beside it (touching it), each moved a little.
                const double d = std::pow(10.0, rng.U(-6, -4)), a = rng.U(0, 6.283185307179586);
                // Odd trials move the copy right by the outline's width so that it touches the
                // outline; even trials leave it over the outline.
                const double beside = trial % 2 ? x1 - x0 : 0.0;
                Pts s = Shifted(outline, beside + d * std::cos(a), d * std::sin(a));
                if (flip & 2) std::reverse(s.begin(), s.end());
                SCOPED_TRACE(testing::Message() << "outline " << &outline - outlines << " flip " << flip << " trial " << trial);
                auto general = MakePoly(s, kS, 1.0);
                general->AddVectors();
                auto k1 = MakePoly(k, kK, 0.45);
                XRegion2D want;
                // The general clip sees the polygon AddVectors makes, at factor 1, against a clip
                // of factor 0.45, as in ExpectSameInterior.
                const int nWant = general->Vectors() < 3 ? 0 : want.ClipInterior(general.get(), k1.get());
                std::vector<double> xy;
                for (const auto& [x, y] : s) xy.insert(xy.end(), {x, y});
                auto k2 = MakePoly(k, kK, 0.45);
                XRegion2D got;
                const int nGot = got.ClipRingInterior(xy.data(), static_cast<int>(s.size()), k2.get(), kS);
                ASSERT_EQ(nGot, nWant);
                ASSERT_EQ(got.Polygons(), want.Polygons());
                ASSERT_EQ(got.Failures(), want.Failures());
                // Pieces are compared in order, down to each vertex's coordinates bit for bit.
                for (XPolygon2D *p = got.First(), *q = want.First(); p && q; p = p->Next(), q = q->Next()) {
                    EXPECT_EQ(p->DataPtr(), q->DataPtr());
                    EXPECT_EQ(p->factor, q->factor);
                    ASSERT_EQ(p->Vectors(), q->Vectors());
                    for (XVector2D *u = p->First(), *v = q->First(); u && v; u = u->Next(), v = v->Next()) {
                        EXPECT_EQ(u->X0(), v->X0());
                        EXPECT_EQ(u->Y0(), v->Y0());
                    }
                }
            }
        }
    }
}

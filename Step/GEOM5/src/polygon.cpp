/*
 * Keeps each polygon as a doubly linked list of vertices whose ends are not linked to each other;
 * PrevOf and NextOf close it into a ring. AddVertex only appends points, and AddVectors then gives
 * every vertex the edge to its successor and removes short or collinear edges one at a time
 * through CheckParallel. Orient flips the ring to a direction and, on its first call, finds an
 * interior point with InsidePoint and the ray test Inside; Inside(other), Shrink and Concat rely
 * on that. XCheckRing repeats the AddVertex, Check and Area steps on plain arrays.
 */
#include "geom5/polygon.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "geom5/region.h"

// Resets to the default empty box, so the next Widen sets both minimum and maximum from its point.
void XRect2D::Empty()
{
    xmin = ymin = std::numeric_limits<double>::max();
    xmax = ymax = -std::numeric_limits<double>::max();
}

// ---------------------------------------------------------------------------

XPolygon2D::XPolygon2D(void* data_, double factor_) : factor(factor_), data(data_)
{
    bounds.Empty();
}

XPolygon2D::~XPolygon2D()
{
    // Leaves the owning region first, so its list never points at a freed polygon.
    if (region) region->Unlink(this);
    FreeRing();
}

void XPolygon2D::FreeRing()
{
    // Reads next before each delete, because the node goes straight back to the free list.
    XVector2D* v = first;
    while (v) {
        XVector2D* n = v->next;
        delete v;
        v = n;
    }
    first = last = nullptr;
    count = 0;
}

void XPolygon2D::Append(XVector2D* v)
{
    // The first vertex keeps a null prev and the last a null next.
    v->prev = last;
    v->next = nullptr;
    if (last) {
        last->next = v;
    } else {
        first = v;
    }
    last = v;
}

bool XPolygon2D::AddVertex(double x, double y)
{
    // count is 16-bit, so a ring holds at most 32767 vertices; the test comes before the
    // allocation, so a full ring allocates nothing.
    if (count >= std::numeric_limits<std::int16_t>::max()) return false;
    // The new vertex has zero edge and length until AddVectors or AddRing sets them.
    XVector2D* v = new (std::nothrow) XVector2D(x, y);
    if (!v) return false;
    Append(v);
    bounds.Widen(x, y);
    ++count;
    return true;
}

void XPolygon2D::Delete(XVector2D* v)
{
    if (!v) return;
    // Walks the ring first, so a vertex that is not in this ring is ignored rather than unlinked.
    XVector2D* q = first;
    while (q && q != v) q = q->next;
    if (!q) return;
    if (v->prev) v->prev->next = v->next; else first = v->next;
    if (v->next) v->next->prev = v->prev; else last = v->prev;
    delete v;
    --count;
}

namespace {

// The predecessor of the first vertex is the last, and the successor of the last is the first.
inline XVector2D* PrevOf(const XPolygon2D* p, XVector2D* v) { return v->prev ? v->prev : p->last; }
inline XVector2D* NextOf(const XPolygon2D* p, XVector2D* v) { return v->next ? v->next : p->first; }

}  // namespace

void XPolygon2D::AddVectors()
{
    do {
        bounds.Empty();
        count = 0;
        for (XVector2D* v = first; v; v = v->next) {
            // Each vertex sets the edge of its predecessor; when v is first, u is last, so the
            // closing edge runs from the last vertex back to the first.
            XVector2D* u = PrevOf(this, v);
            u->dx = v->x0 - u->x0;
            u->dy = v->y0 - u->y0;
            u->length = std::sqrt(u->dx * u->dx + u->dy * u->dy);
            bounds.Widen(v->x0, v->y0);
            ++count;
        }
    } while (CheckParallel());
}

bool XPolygon2D::AddRing(const double* xy, int n)
{
    // A ring of a few points that AddVectors leaves as it is (what CheckParallel tests on its
    // first pass) takes its edges as they are worked out here: the same numbers, one pass.
    constexpr int kFew = 16;
    // Only an empty polygon with 3 to 16 points takes the shortcut; 16 is the size of the arrays.
    bool plain = !first && n >= 3 && n <= kFew;
    double dx[kFew], dy[kFew], len[kFew];
    if (plain) {
        const double p = 15.0 * tol;
        for (int i = 0; i < n && plain; ++i) {
            const int j = i + 1 < n ? i + 1 : 0;
            dx[i] = xy[2 * j] - xy[2 * i];
            dy[i] = xy[2 * j + 1] - xy[2 * i + 1];
            len[i] = std::sqrt(dx[i] * dx[i] + dy[i] * dy[i]);
            // Written as a negation like CheckParallel's length test, so both decide alike for
            // every value.
            plain = !(len[i] < p);
        }
        for (int i = 0; i < n && plain; ++i) {
            const int h = i > 0 ? i - 1 : n - 1;
            // Edge h leads into point i and edge i leaves it: the same u and v pairing that
            // CheckParallel uses.
            const double c = (dx[h] * dx[i] + dy[h] * dy[i]) / (len[h] * len[i]);
            plain = !(std::fabs(c) + p > 1.0);
        }
    }
    for (int i = 0; i < n; ++i) {
        // A failure returns with the vertices added so far still in the ring.
        if (!AddVertex(xy[2 * i], xy[2 * i + 1])) return false;
        if (plain) {
            // last is the vertex just appended, so it takes the edge that leaves point i.
            last->dx = dx[i];
            last->dy = dy[i];
            last->length = len[i];
        }
    }
    if (!plain) AddVectors();
    return true;
}

bool XPolygon2D::RepeatedVertex(const XVector2D* v) const
{
    for (const XVector2D* q = first; q; q = q->next) {
        if (q != v && q->x0 == v->x0 && q->y0 == v->y0) return true;
    }
    return false;
}

// With the default tol of 1e-5, p is 1.5e-4: an edge shorter than that removes its start vertex,
// and the following AddVectors pass recomputes its predecessor's edge.
bool XPolygon2D::CheckParallel()
{
    const double p = 15.0 * tol;
    for (XVector2D* v = first; v; v = v->next) {
        if (v->length < p) {
            Delete(v);
            return true;
        }
    }
    for (XVector2D* v = first; v; v = v->next) {
        XVector2D* u = PrevOf(this, v);
        // Only a ring of one vertex is its own predecessor.
        if (u == v) break;
        // c is the cosine between the incoming and outgoing edges; |c| close to 1 means the edges
        // run straight on or double back. Example: edges (1,0) and (2,0) give c = 1, so they are
        // merged into (3,0).
        const double c = (u->dx * v->dx + u->dy * v->dy) / (u->length * v->length);
        if (std::fabs(c) + p > 1.0) {
            // A vertex whose exact coordinates occur elsewhere in the ring is never merged away.
            if (RepeatedVertex(v)) continue;
            u->dx += v->dx;
            u->dy += v->dy;
            u->length = std::sqrt(u->dx * u->dx + u->dy * u->dy);
            Delete(v);
            return true;
        }
    }
    return false;
}

int XPolygon2D::Check(double eps)
{
    for (;;) {
        AddVectors();
        if (count < 3) return count;
        bool merged = false;
        for (XVector2D* v = first; v; v = v->next) {
            XVector2D* u = PrevOf(this, v);
            // The unnormalised cross product scales with edge lengths: edges (1,0) and (1,0.001)
            // give 0.001, which is merged when eps exceeds it.
            if (std::fabs(v->dx * u->dy - u->dx * v->dy) < eps) {
                u->dx += v->dx;
                u->dy += v->dy;
                u->length = std::sqrt(u->dx * u->dx + u->dy * u->dy);
                Delete(v);
                merged = true;
                // Each merge restarts from AddVectors, which may merge further vertices.
                break;
            }
        }
        if (!merged) return count;
    }
}

double XCheckRing(double* x, double* y, int& n, double eps, double* dx, double* dy, double* len)
{
    const double p = 15.0 * XPolygon2D::kNewTol;
    // Shifts the later points down one place; the edge arrays are refreshed on the next pass.
    auto erase = [&](int i) {
        for (int k = i + 1; k < n; ++k) {
            x[k - 1] = x[k];
            y[k - 1] = y[k];
        }
        --n;
    };
    for (;;) {
        for (;;) {
            for (int i = 0; i < n; ++i) {
                const int j = i + 1 < n ? i + 1 : 0;
                dx[i] = x[j] - x[i];
                dy[i] = y[j] - y[i];
                len[i] = std::sqrt(dx[i] * dx[i] + dy[i] * dy[i]);
            }
            int drop = -1;
            // The same order as CheckParallel: short edges first, then one collinear corner, then
            // a recount.
            for (int i = 0; i < n && drop < 0; ++i)
                if (len[i] < p) drop = i;
            for (int i = 0; i < n && drop < 0; ++i) {
                const int h = i > 0 ? i - 1 : n - 1;
                // h equals i only when a single point is left, matching CheckParallel's u == v
                // stop.
                if (h == i) break;
                const double c = (dx[h] * dx[i] + dy[h] * dy[i]) / (len[h] * len[i]);
                if (std::fabs(c) + p > 1.0) {
                    bool repeated = false;
                    for (int k = 0; k < n && !repeated; ++k) repeated = k != i && x[k] == x[i] && y[k] == y[i];
                    if (!repeated) drop = i;
                }
            }
            if (drop < 0) break;
            erase(drop);
        }
        // n still reports the survivors, but with fewer than three the area is 0.
        if (n < 3) return 0.0;
        int drop = -1;
        for (int i = 0; i < n && drop < 0; ++i) {
            const int h = i > 0 ? i - 1 : n - 1;
            // The same product as Check's v->dx * u->dy - u->dx * v->dy.
            if (std::fabs(dx[i] * dy[h] - dx[h] * dy[i]) < eps) drop = i;
        }
        if (drop < 0) break;
        erase(drop);
    }
    double a = 0.0;
    const double ox = x[0], oy = y[0];
    for (int i = 0; i < n; ++i) {
        const int h = i > 0 ? i - 1 : n - 1;
        // Positive for clockwise rings with y up. Example: (0,0), (0,1), (1,1), (1,0) sums to 2,
        // giving area 1.
        a += (x[i] - ox) * (y[h] - oy) - (x[h] - ox) * (y[i] - oy);
    }
    return a * 0.5;
}

double XPolygon2D::Area()
{
    double a = 0.0;
    if (first) {
        // Relative to the first vertex: the same sum, less cancellation.
        const double ox = first->x0, oy = first->y0;
        for (XVector2D* v = first; v; v = v->next) {
            const XVector2D* u = PrevOf(this, v);
            a += (v->x0 - ox) * (u->y0 - oy) - (u->x0 - ox) * (v->y0 - oy);
        }
        a *= 0.5;
    }
    // An empty ring gives 0 and stores 0.
    area = std::fabs(a);
    return a;
}

double XPolygon2D::Round()
{
    // Calls AddVectors, so measuring can merge vertices.
    AddVectors();
    double r = 0.0;
    for (XVector2D* v = first; v; v = v->next) r += v->length;
    return r;
}

void XPolygon2D::Invert()
{
    for (XVector2D* v = first; v;) {
        // Takes next before the swap, because the swap overwrites it.
        XVector2D* n = v->next;
        v->next = v->prev;
        v->prev = n;
        v = n;
    }
    XVector2D* f = first;
    first = last;
    last = f;
    // Edges are recomputed because each vertex now leads to its former predecessor. The
    // orientation field is not changed here; OrientFrom sets it.
    for (XVector2D* v = first; v; v = v->next) {
        XVector2D* u = PrevOf(this, v);
        u->dx = v->x0 - u->x0;
        u->dy = v->y0 - u->y0;
        u->length = std::sqrt(u->dx * u->dx + u->dy * u->dy);
    }
}

int XPolygon2D::Orient(Direction d)
{
    // Returns at once when the ring is already marked as d, even if it has been edited since.
    if (orientation == d) return 1;
    return OrientFrom(d, Area());
}

int XPolygon2D::OrientFrom(Direction d, double a)
{
    // Exterior wants positive (clockwise) area. Example: a counter-clockwise unit square has a =
    // -1, so Orient(Exterior) inverts it. Zero area never inverts.
    if (a * (d >= 1 ? 1.0 : -1.0) < 0.0) Invert();
    AddVectors();
    const int before = orientation;
    // Set before InsidePoint, which would otherwise call Orient again.
    orientation = d;
    // Later calls return the previous orientation (+1 or -1), not whether an interior point
    // exists.
    if (before != 0) return before;
    double x = 0.0, y = 0.0;
    const bool found = InsidePoint(x, y);
    hasInterior = found ? 1 : 0;
    if (found) {
        ix = x;
        iy = y;
    }
    return found ? 1 : 0;
}

void XPolygon2D::Center(const XVector2D* a, const XVector2D* b, const XVector2D* c, double& x, double& y)
{
    x = (a->x0 + b->x0 + c->x0) / 3.0;
    y = (a->y0 + b->y0 + c->y0) / 3.0;
}

// Tries the centroid of each three consecutive vertices and keeps the first one that is strictly
// inside; for a convex ring the first try succeeds.
bool XPolygon2D::InsidePoint(double& x, double& y)
{
    if (count < 3) return false;
    if (orientation == 0) Orient(Interior);
    // Orient's AddVectors may have merged the ring below three vertices.
    if (count < 3) return false;
    // Walk the ring clockwise whatever its orientation.
    const bool backward = orientation == -1;
    auto step = [&](XVector2D* v) { return backward ? PrevOf(this, v) : NextOf(this, v); };
    XVector2D* a = backward ? last : first;
    for (int i = 0; i < count; ++i) {
        XVector2D* b = step(a);
        XVector2D* c = step(b);
        double cx, cy;
        Center(a, b, c, cx, cy);
        if (Inside(cx, cy, true)) {
            x = cx;
            y = cy;
            return true;
        }
        a = b;
    }
    return false;
}

// A positive margin shrinks the box and a negative one widens it.
bool XPolygon2D::Outside(double x, double y, double margin) const
{
    return x < bounds.xmin + margin || x > bounds.xmax - margin || y < bounds.ymin + margin ||
           y > bounds.ymax - margin;
}

// Counts edges that meet a vertical ray running down from (x, y). Points within 10 * tol of an
// edge or vertex count as on the boundary: false when strict, true otherwise. Each pass handles
// edge u to v and the vertex u, with neighbours v and w.
bool XPolygon2D::Inside(double x, double y, bool strict)
{
    if (count < 3 || !first) return false;
    const double b = 10.0 * tol;
    if (Outside(x, y, strict ? b : -b)) return false;
    bool boundary = false;
    int crossings = 0;
    XVector2D* u = last;
    for (XVector2D* v = first; v && !boundary; u = v, v = v->next) {
        const XVector2D* w = PrevOf(this, u);
        const bool uAt = std::fabs(u->x0 - x) < b;
        const bool vAt = std::fabs(v->x0 - x) < b;
        const bool wAt = std::fabs(w->x0 - x) < b;
        if (!uAt && !vAt && ((u->x0 < x && x < v->x0) || (v->x0 < x && x < u->x0))) {
            // The ray meets the edge away from its ends.
            const double g = u->y0 + (v->y0 - u->y0) * (x - u->x0) / (v->x0 - u->x0);
            if (std::fabs(y - g) < b) {
                boundary = true;
            } else if (y > g) {
                ++crossings;
            }
        } else if (uAt) {
            // The ray passes through vertex u: count the sides its neighbours lie on;
            // a neighbour also at x is counted by the vertical edge it bounds.
            if (std::fabs(u->y0 - y) < b) {
                boundary = true;
            } else if (y > u->y0) {
                if (vAt) {
                    // A vertical edge from u reaching the point's height means the point lies on
                    // it.
                    if (y <= v->y0) boundary = true;
                } else if (v->x0 > x) {
                    ++crossings;
                }
                if (wAt) {
                    if (y <= w->y0) boundary = true;
                } else if (w->x0 > x) {
                    ++crossings;
                }
            }
        }
    }
    if (boundary) return !strict;
    return (crossings & 1) != 0;
}

bool XPolygon2D::Inside(XPolygon2D* other, double eps)
{
    // Needs the interior point stored by this polygon's first Orient; the bounds test rejects
    // far-apart pairs cheaply.
    if (!other || bounds.Apart(other->bounds, eps) || !hasInterior) return false;
    return other->Inside(ix, iy, true);
}

void XPolygon2D::Trans(const double frame[4], XRect2D* r) const
{
    const double ox = frame[0], oy = frame[1], c = frame[2], s = frame[3];
    for (const XVector2D* v = first; v; v = v->next) {
        const double x = v->x0 - ox, y = v->y0 - oy;
        // Rotates into the frame: a point t * (c, s) from the origin maps to (t, 0). r is only
        // widened, so callers pass an empty box.
        r->Widen(c * x + s * y, c * y - s * x);
    }
}

bool XPolygon2D::Outside(XPolygon2D* c, XVector2D* e)
{
    if (!c || !e) return false;
    // Edges that are very short or nearly parallel to an axis give false.
    if (e->length < tol || std::fabs(e->dx) < tol || std::fabs(e->dy) < tol) return false;
    const double frame[4] = {e->x0, e->y0, e->dx / e->length, e->dy / e->length};
    XRect2D mine, its;
    Trans(frame, &mine);
    c->Trans(frame, &its);
    return mine.Apart(its, tol);
}

bool XPolygon2D::Outside(XPolygon2D* c)
{
    if (!c) return false;
    const double band = 5.0 * tol;
    for (XVector2D* e = first; e; e = e->next) {
        for (const XVector2D* q = c->first; q; q = q->next) {
            // Vdist is scaled by e's length, so on an edge of length 2 the band is 2.5 * tol in
            // distance.
            const double l = e->Vdist(q->x0, q->y0);
            const double m = e->Vdist(q->x0 + q->dx, q->y0 + q->dy);
            if (std::fabs(l) < band && std::fabs(m) < band && Outside(c, e)) return true;
        }
    }
    return false;
}

bool XPolygon2D::Degenerated() const
{
    for (const XVector2D* a = first; a; a = a->next) {
        const XVector2D* an = a->next ? a->next : first;
        const double px = a->x0, py = a->y0, d1x = an->x0 - px, d1y = an->y0 - py;
        const double l1 = std::sqrt(d1x * d1x + d1y * d1y);
        for (const XVector2D* b = a->next; b; b = b->next) {
            const XVector2D* bn = b->next ? b->next : first;
            const double qx = b->x0, qy = b->y0, d2x = bn->x0 - qx, d2y = bn->y0 - qy;
            // Side of b's two ends relative to a's line, times a's length; both clearly on one
            // side, or both on the line, means no proper crossing.
            const double m1 = (px - qx) * d1y + (qy - py) * d1x;
            const double m2 = (px - qx - d2x) * d1y + (qy + d2y - py) * d1x;
            if ((m1 > tol && m2 > tol) || (m1 < -tol && m2 < -tol) ||
                (std::fabs(m1) <= tol && std::fabs(m2) <= tol))
                continue;
            const double e = d2x * d1y - d2y * d1x;
            if (std::fabs(e) < tol) continue;
            const double t1 = (d2x * (qy - py) - d2y * (qx - px)) / e;
            const double t2 = ((qy - py) * d1x - (qx - px) * d1y) / e;
            const double l2 = std::sqrt(d2x * d2x + d2y * d2y);
            const double s1 = t1 * l1, s2 = t2 * l2;
            // Both fractions must lie tol inside their edges, so edges that share a vertex never
            // count.
            if (s1 >= tol && s1 <= l1 - tol && s2 >= tol && s2 <= l2 - tol) return true;
        }
    }
    return false;
}

namespace {

// Corner of the two edge lines into and out of v, each moved by d along its
// left normal; false when the edges are parallel.
bool OffsetCorner(const XVector2D* u, const XVector2D* v, double d, double tol, double& x, double& y)
{
    const double det = u->dx * v->dy - u->dy * v->dx;
    // Both offset lines pass near v, the end of u and the start of v. Example: u = (1,0) and v =
    // (0,1) at (1,0) with d = 1 give the lines y = 1 and x = 0, so the corner is (0,1).
    if (std::fabs(det) < tol || u->length <= 0.0 || v->length <= 0.0) return false;
    const double n1x = -u->dy / u->length, n1y = u->dx / u->length;
    const double n2x = -v->dy / v->length, n2y = v->dx / v->length;
    // v + d n1 + a u.d == v + d n2 + b v.d
    const double rx = d * (n1x - n2x), ry = d * (n1y - n2y);
    const double b = (rx * u->dy - ry * u->dx) / (v->dx * u->dy - v->dy * u->dx);
    x = v->x0 + d * n2x + b * v->dx;
    y = v->y0 + d * n2y + b * v->dy;
    return true;
}

}  // namespace

XPolygon2D* XPolygon2D::Expand(double d)
{
    if (count == 0 || !first) return nullptr;
    // A clockwise ring has its interior on the right, so the left normal points outward; corners
    // of parallel edges are skipped.
    Orient(Exterior);
    if (!first) return nullptr;
    XPolygon2D* r = new (std::nothrow) XPolygon2D(nullptr, 0.0);
    if (!r) return nullptr;
    for (XVector2D* v = first; v; v = v->next) {
        double x, y;
        if (!OffsetCorner(PrevOf(this, v), v, d, tol, x, y)) continue;
        if (!r->AddVertex(x, y)) {
            delete r;
            return nullptr;
        }
    }
    r->AddVectors();
    return r;
}

XPolygon2D* XPolygon2D::Shrink(double d)
{
    if (count == 0 || !first) return nullptr;
    // A counter-clockwise ring's left normal points inward; every corner must exist and lie
    // strictly inside.
    Orient(Interior);
    if (count < 3) return nullptr;
    XPolygon2D* r = new (std::nothrow) XPolygon2D(nullptr, 0.0);
    if (!r) return nullptr;
    for (XVector2D* v = first; v; v = v->next) {
        double x, y;
        if (!OffsetCorner(PrevOf(this, v), v, d, tol, x, y) || !Inside(x, y, true) || !r->AddVertex(x, y)) {
            delete r;
            return nullptr;
        }
    }
    r->AddVectors();
    // An offset that folded over itself does not grow back to this polygon.
    XPolygon2D* back = r->Expand(d);
    const double want = std::fabs(Area());
    // The tolerance of 0.01 is absolute, not relative to the area.
    const bool ok = back && std::fabs(std::fabs(back->Area()) - want) <= 0.01;
    delete back;
    if (!ok) {
        delete r;
        return nullptr;
    }
    return r;
}

bool XPolygon2D::Concat(XPolygon2D* other)
{
    if (!other || other == this) return false;
    Orient(Exterior);
    other->Orient(Exterior);
    const double c = 10.0 * tol;
    for (XVector2D* v = first; v; v = v->next) {
        const double vex = v->x0 + v->dx, vey = v->y0 + v->dy;
        for (XVector2D* n = other->first; n; n = n->next) {
            const double nex = n->x0 + n->dx, ney = n->y0 + n->dy;
            // Both rings are clockwise now, so a shared edge runs in opposite directions: v's end
            // meets n's start and n's end meets v's start, each within 10 * tol.
            if (std::fabs(vex - n->x0) < c && std::fabs(vey - n->y0) < c && std::fabs(nex - v->x0) < c &&
                std::fabs(ney - v->y0) < c) {
                // Replace v by other's ring from after n to before n.
                for (XVector2D* q = NextOf(other, n); q != n; q = NextOf(other, q)) {
                    XVector2D* k = new (std::nothrow) XVector2D(q->x0, q->y0);
                    if (!k) return false;
                    k->prev = v->prev;
                    k->next = v;
                    if (v->prev) v->prev->next = k; else first = k;
                    v->prev = k;
                    ++count;
                }
                Delete(v);
                // The inserted vertices have no edges yet; Check computes them and merges straight
                // joins.
                Check(c);
                return true;
            }
        }
    }
    return false;
}

double XPolygon2D::FindEntry(XPolygon2D* other, XVector2D** mine, XVector2D** its)
{
    double best = std::numeric_limits<double>::max();
    if (!other) return best;
    for (XVector2D* a = first; a; a = a->next) {
        for (XVector2D* b = other->first; b; b = b->next) {
            const double d = std::hypot(a->x0 - b->x0, a->y0 - b->y0);
            // With <=, the last pair found at the smallest distance wins; an empty ring returns
            // the largest double and leaves mine and its untouched.
            if (d <= best) {
                best = d;
                if (mine) *mine = a;
                if (its) *its = b;
            }
        }
    }
    return best;
}

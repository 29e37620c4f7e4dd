#include "geom5/region.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

// ---------------------------------------------------------------------------
// Crossing lists. Nodes live in a per-thread buffer that is reused from clip
// to clip, so a clip allocates nothing but its pieces.

struct CpNode {
    std::int32_t prev;
    std::int32_t next;
    CpHandle* owner;
    XVector2D* edge;      // the edge the node lies on
    double position;      // start vertex index + fraction, modulo the vertex count
    double t;             // fraction along the edge
    std::int16_t mark;    // 0 vertex, +1/-1 crossing, 2 used by the walk
    std::int32_t partner; // the same crossing in the other list
    double x, y;          // the crossing point, shared by both partners
    std::int8_t leaves;   // 0 where this outline leaves the other one, 1 where it enters
};

struct ClipScratch {
    std::vector<CpNode> nodes;
    std::vector<std::int32_t> order;
    std::vector<double> subject;  // the subject's vertices before orienting, x and y
    std::vector<double> piece;    // a piece's ring while it is walked
};

struct CpHandle {
    std::int32_t last = -1;
    std::int32_t first = -1;
    ClipScratch* scratch = nullptr;

    void Clear() { first = last = -1; }
    CpNode& operator[](std::int32_t i) { return scratch->nodes[static_cast<std::size_t>(i)]; }
    std::int32_t Append(XVector2D* edge, double position, double t, int mark)
    {
        auto& nodes = scratch->nodes;
        const auto i = static_cast<std::int32_t>(nodes.size());
        nodes.push_back(CpNode{last, -1, this, edge, position, t, static_cast<std::int16_t>(mark), -1,
                               edge->x0, edge->y0, 1});
        if (last >= 0) {
            nodes[static_cast<std::size_t>(last)].next = i;
        } else {
            first = i;
        }
        last = i;
        return i;
    }
    std::int32_t NextCircular(std::int32_t i)
    {
        const std::int32_t n = (*this)[i].next;
        return n >= 0 ? n : first;
    }
    // Exchange sort by position: each node, in list order, swaps places with
    // every later node of smaller position. Crossings at one point of an edge
    // (another outline's two bridge edges, which coincide) go leaving first:
    // a zero-width gap is left before it is entered again.
    static constexpr double kSamePoint = 1e-9;
    static bool Before(const CpNode& a, const CpNode& b)
    {
        if (std::fabs(a.position - b.position) > kSamePoint) return a.position < b.position;
        return a.leaves < b.leaves && a.mark != 0 && b.mark != 0;
    }
    template <class List>
    static void ExchangeSort(List& list, std::int32_t* order, std::size_t n)
    {
        // Nodes all farther apart than the same-point limit have one order, whatever the
        // sort: taken by insertion (the lists come nearly in order), kept when that holds.
        constexpr std::size_t kFew = 80;
        if (n <= kFew) {
            std::int32_t sorted[kFew];
            for (std::size_t i = 0; i < n; ++i) {
                const std::int32_t v = order[i];
                const double p = list[v].position;
                std::size_t j = i;
                for (; j > 0 && list[sorted[j - 1]].position > p; --j) sorted[j] = sorted[j - 1];
                sorted[j] = v;
            }
            bool apart = true;
            for (std::size_t i = 1; i < n && apart; ++i)
                apart = list[sorted[i]].position - list[sorted[i - 1]].position > kSamePoint;
            if (apart) {
                std::copy(sorted, sorted + n, order);
                return;
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                if (Before(list[order[j]], list[order[i]])) std::swap(order[i], order[j]);
            }
        }
    }
    std::int32_t First() const { return first; }
    std::int32_t After(std::int32_t i) { return (*this)[i].next; }
    std::size_t Nodes() const { return scratch->nodes.size(); }
    void Sort()
    {
        auto& order = scratch->order;
        order.clear();
        for (std::int32_t i = first; i >= 0; i = (*this)[i].next) order.push_back(i);
        const std::size_t n = order.size();
        ExchangeSort(*this, order.data(), n);
        first = last = -1;
        for (std::size_t k = 0; k < n; ++k) {
            CpNode& node = (*this)[order[k]];
            node.prev = k > 0 ? order[k - 1] : -1;
            node.next = k + 1 < n ? order[k + 1] : -1;
        }
        if (n > 0) {
            first = order.front();
            last = order.back();
        }
    }
};

namespace {

ClipScratch& Scratch()
{
    thread_local ClipScratch scratch;
    return scratch;
}

std::atomic<long> g_failures{0};

inline double Wrap(double position, int n)
{
    if (position >= n) position -= n;
    if (position < 0.0) position += n;
    return position;
}

}  // namespace

int XPolygon2D::Intersections(XPolygon2D* c, CpHandle* mine, CpHandle* its, int& cnt, int& balance, Direction d,
                              double s)
{
    bool ambiguous = false;
    return Intersections(c, mine, its, cnt, balance, d, s, 1.0, 1.0, ambiguous);
}

namespace {

// (x, y) lies within |s| of the edge from (px, py) along (dx, dy).
inline bool OnEdge(double x, double y, double px, double py, double dx, double dy, double len, double s)
{
    const double band = std::fabs(s);
    const double rx = x - px, ry = y - py;
    if (std::fabs(rx * dy - ry * dx) >= band * len) return false;
    const double along = rx * dx + ry * dy;
    return along > -band * len && along < (len + band) * len;
}

// The crossing lists of the ring from `first` (ns vertices) and the clip ring c, with the clip
// shifted by 5s (ax, ay). parallelStops(e) answers whether a parallel pair at subject edge e
// ends the clip (the polygons only touch); 0 then.
template <class List, class ParallelStops>
int BuildCrossings(XVector2D* first, int ns, XPolygon2D* c, List* mine, List* its, int& cnt, int& balance,
                   Direction d, double s, double ax, double ay, bool& ambiguous, ParallelStops&& parallelStops)
{
    const int nk = c->count;
    const double sx = 5.0 * s * ax, sy = 5.0 * s * ay;
    // The boxes of the shifted clip edges, for the tests of edge ends below.
    constexpr int kBoxes = 32;
    double qBox[kBoxes][4];
    int k = 0;
    for (XVector2D* q = c->first; q; q = q->next, ++k) {
        its->Append(q, k, 0.0, 0);
        if (k < kBoxes) {
            const double qx = q->x0 + sx, qy = q->y0 + sy;
            qBox[k][0] = std::min(qx, qx + q->dx);
            qBox[k][1] = std::max(qx, qx + q->dx);
            qBox[k][2] = std::min(qy, qy + q->dy);
            qBox[k][3] = std::max(qy, qy + q->dy);
        }
    }
    // A point within the band of an edge lies within 2 bands of the edge's box: edges whose
    // boxes are farther apart than that need no test of their ends.
    const double reach = 3.0 * std::fabs(s);
    int b = 0;
    for (XVector2D* e = first; e; e = e->next, ++b) {
        mine->Append(e, b, 0.0, 0);
        const double ex0 = std::min(e->x0, e->x0 + e->dx) - reach, ex1 = std::max(e->x0, e->x0 + e->dx) + reach;
        const double ey0 = std::min(e->y0, e->y0 + e->dy) - reach, ey1 = std::max(e->y0, e->y0 + e->dy) + reach;
        k = 0;
        for (XVector2D* q = c->first; q; q = q->next, ++k) {
            // The shift exists to move vertices off the other outline; one that
            // slides along an edge parallel to it leaves the decisions below to chance.
            if (!ambiguous) {
                const double qx = q->x0 + sx, qy = q->y0 + sy;
                const bool apart = k < kBoxes ? qBox[k][0] > ex1 || qBox[k][1] < ex0 || qBox[k][2] > ey1 || qBox[k][3] < ey0
                                              : std::min(qx, qx + q->dx) > ex1 || std::max(qx, qx + q->dx) < ex0 ||
                                                    std::min(qy, qy + q->dy) > ey1 || std::max(qy, qy + q->dy) < ey0;
                if (!apart && (OnEdge(qx, qy, e->x0, e->y0, e->dx, e->dy, e->length, s) ||
                               OnEdge(e->x0, e->y0, qx, qy, q->dx, q->dy, q->length, s)))
                    ambiguous = true;
            }
            double t1 = 0.0, t2 = 0.0;
            const CrossType r = e->Cross(q, t1, t2, s, ax, ay);
            if (r == Crossing) {
                const double v = t2 > 0.5 ? e->Vdist(q->x0 + sx, q->y0 + sy)
                                          : -e->Vdist(q->x0 + q->dx + sx, q->y0 + q->dy + sy);
                const int mark = v < 0.0 ? d : -d;
                // The shift only decides which edges cross and in what order; the
                // point itself is where the unshifted edges meet, so that the pieces
                // outside and inside share their cut exactly.
                const double den = q->dx * e->dy - q->dy * e->dx;
                double tt = (q->dx * (q->y0 - e->y0) - q->dy * (q->x0 - e->x0)) / den;
                tt = std::clamp(tt, 0.0, 1.0);
                const double px = e->x0 + tt * e->dx, py = e->y0 + tt * e->dy;
                const std::int32_t a = mine->Append(e, Wrap(t1 + b, ns), t1, mark);
                const std::int32_t z = its->Append(q, Wrap(t2 + k, nk), t2, -mark);
                const double turn = e->dx * q->dy - e->dy * q->dx;
                CpNode& na = (*mine)[a];
                na.partner = z;
                na.x = px;
                na.y = py;
                na.leaves = turn > 0.0 ? 0 : 1;  // the clip runs counter-clockwise
                CpNode& nz = (*its)[z];
                nz.partner = a;
                nz.x = px;
                nz.y = py;
                nz.leaves = static_cast<int>(d) * turn > 0.0 ? 0 : 1;
                balance += mark;
                ++cnt;
            } else if (r == Parallel && parallelStops(e)) {
                return 0;  // the polygons only touch along this edge
            }
        }
    }
    return 1;
}

}  // namespace

int XPolygon2D::Intersections(XPolygon2D* c, CpHandle* mine, CpHandle* its, int& cnt, int& balance, Direction d,
                              double s, double ax, double ay, bool& ambiguous)
{
    cnt = 0;
    balance = 0;
    ambiguous = false;
    mine->scratch->nodes.clear();
    mine->Clear();
    its->Clear();
    return BuildCrossings(first, count, c, mine, its, cnt, balance, d, s, ax, ay, ambiguous,
                          [&](XVector2D* e) { return Outside(c, e); });
}

// ---------------------------------------------------------------------------

XRegion2D::XRegion2D(XRegion2D&& other) noexcept { *this = std::move(other); }

XRegion2D& XRegion2D::operator=(XRegion2D&& other) noexcept
{
    if (this == &other) return *this;
    Close();
    first = other.first;
    last = other.last;
    failures = other.failures;
    other.first = other.last = nullptr;
    other.failures = 0;
    for (XPolygon2D* p = first; p; p = p->next) p->region = this;
    return *this;
}

int XRegion2D::Polygons() const
{
    int n = 0;
    for (const XPolygon2D* p = first; p; p = p->next) ++n;
    return n;
}

XPolygon2D* XRegion2D::GetFirst()
{
    XPolygon2D* p = first;
    Unlink(p);
    return p;
}

double XRegion2D::Area()
{
    double a = 0.0;
    for (XPolygon2D* p = first; p; p = p->next) a += std::fabs(p->Area());
    return a;
}

double XRegion2D::Round()
{
    double r = 0.0;
    for (XPolygon2D* p = first; p; p = p->next) r += p->Round();
    return r;
}

void XRegion2D::Link(XPolygon2D* p)
{
    if (!p) return;
    if (p->region) p->region->Unlink(p);
    p->prev = last;
    p->next = nullptr;
    if (last) {
        last->next = p;
    } else {
        first = p;
    }
    last = p;
    p->region = this;
}

void XRegion2D::Unlink(XPolygon2D* p)
{
    if (!p || p->region != this) return;
    if (p->prev) p->prev->next = p->next; else first = p->next;
    if (p->next) p->next->prev = p->prev; else last = p->prev;
    p->prev = p->next = nullptr;
    p->region = nullptr;
}

XPolygon2D* XRegion2D::OpenPolygon(void* data, double factor)
{
    XPolygon2D* p = new (std::nothrow) XPolygon2D(data, factor);
    if (p) Link(p);
    return p;
}

void XRegion2D::ClosePolygon(XPolygon2D* p)
{
    delete p;  // unlinks itself from its region
}

void XRegion2D::Close()
{
    // Every polygon goes: none is unlinked from its neighbours first.
    XPolygon2D* p = first;
    first = last = nullptr;
    while (p) {
        XPolygon2D* next = p->next;
        p->region = nullptr;
        delete p;
        p = next;
    }
}

XPolygon2D* XRegion2D::Copy(XPolygon2D* p, void* data, double factor)
{
    if (!p) return nullptr;
    XPolygon2D* c = new (std::nothrow) XPolygon2D(data, factor);
    if (!c) return nullptr;
    for (const XVector2D* v = p->first; v; v = v->next) {
        if (!c->AddVertex(v->x0, v->y0)) {
            delete c;
            return nullptr;
        }
    }
    c->tol = p->tol;
    c->ix = p->ix;
    c->iy = p->iy;
    c->hasInterior = p->hasInterior;
    Link(c);
    return c;
}

void XRegion2D::Concat(XRegion2D* other)
{
    if (!other || other == this) return;
    while (other->first) Link(other->first);
    failures += other->failures;
    other->failures = 0;
}

void XRegion2D::Concat(XPolygon2D* p)
{
    Link(p);
}

long XRegion2D::TotalFailures() { return g_failures.load(std::memory_order_relaxed); }

void XRegion2D::Fail()
{
    ++failures;
    g_failures.fetch_add(1, std::memory_order_relaxed);
}

void XRegion2D::OutsideShad(XPolygon2D* s, XPolygon2D* c)
{
    XVector2D* sv = nullptr;
    XVector2D* cv = nullptr;
    s->FindEntry(c, &sv, &cv);
    if (!sv || !cv) {
        Copy(s, s->data, s->factor);
        return;
    }
    // A hole that touches the outline in a vertex still is a hole: the bridge
    // then has no length, and the ring is pinched at that vertex.
    XPolygon2D* p = OpenPolygon(s->data, s->factor);
    if (!p) return;
    bool ok = p->AddVertex(sv->x0, sv->y0);
    const XVector2D* q = cv;
    do {
        ok = ok && p->AddVertex(q->x0, q->y0);
        q = q->next ? q->next : c->first;
    } while (q != cv);
    ok = ok && p->AddVertex(cv->x0, cv->y0);
    q = sv;
    do {
        ok = ok && p->AddVertex(q->x0, q->y0);
        q = q->next ? q->next : s->first;
    } while (q != sv);
    if (!ok) {
        // Short of memory: the subject whole is the lesser error.
        ClosePolygon(p);
        Copy(s, s->data, s->factor);
        return;
    }
    p->Orient(Exterior);
}

namespace {

// A unit shift direction as far as possible from the directions of all edges
// of both polygons, scaled so that its larger component is 1.
void ClearShift(const XPolygon2D* s, const XPolygon2D* c, double& ax, double& ay)
{
    constexpr int kCandidates = 24;
    double best = -1.0;
    ax = 1.0;
    ay = -0.45;
    for (int j = 0; j < kCandidates; ++j) {
        const double a = (j + 0.37) * 3.141592653589793 / kCandidates;
        const double ux = std::cos(a), uy = std::sin(a);
        double worst = 1.0;
        for (const XPolygon2D* p : {s, c}) {
            for (const XVector2D* v = p->first; v; v = v->next) {
                if (v->length <= 0.0) continue;
                worst = std::min(worst, std::fabs(ux * v->dy - uy * v->dx) / v->length);
            }
        }
        if (worst > best) {
            best = worst;
            const double m = std::max(std::fabs(ux), std::fabs(uy));
            ax = ux / m;
            ay = uy / m;
        }
    }
}

// Pieces below these sizes are rounding debris of the walk.
constexpr double kMinPieceArea = 1e-6;

// The ring XCheckRing left, with its edges and area, as a new polygon of r; null when memory
// is short (nothing added then).
XPolygon2D* RingPolygon(XRegion2D& r, void* data, double factor, const double* x, const double* y, int n,
                        const double* dx, const double* dy, const double* len, double a)
{
    XPolygon2D* p = r.OpenPolygon(data, factor);
    if (!p) return nullptr;
    for (int i = 0; i < n; ++i) {
        if (!p->AddVertex(x[i], y[i])) {
            r.ClosePolygon(p);
            return nullptr;
        }
        XVector2D* v = p->last;
        v->dx = dx[i];
        v->dy = dy[i];
        v->length = len[i];
    }
    p->area = std::fabs(a);
    return p;
}

// Walks the sorted crossing lists into pieces of r (data, factor), each checked with 4 tol;
// their total area and whether one runs against the subject's way round. broken: a walk
// that does not close, or memory short.
template <class List>
int WalkPieces(XRegion2D& r, List& mine, List& its, std::size_t nodes, void* data, double factor, double tol,
               Direction d, double& total, bool& wrongWay, bool& broken, double* buffer)
{
    int pieces = 0;
    const std::size_t limit = 2 * nodes + 8;
    // A piece's ring is gathered in buffer (5 (limit + 2) doubles: a walk takes at most limit
    // steps) and made a polygon once it is checked.
    const std::size_t cap = limit + 2;
    double* px = buffer;
    double* py = px + cap;
    double* pdx = py + cap;
    double* pdy = pdx + cap;
    double* plen = pdy + cap;
    for (;;) {
        std::int32_t start = -1;
        for (std::int32_t i = mine.First(); i >= 0; i = mine.After(i)) {
            if (mine[i].mark < 0) {
                start = i;
                break;
            }
        }
        if (start < 0) break;
        std::size_t count = 0;
        List* list = &mine;
        std::int32_t node = start;
        std::size_t steps = 0;
        bool closed = false;
        while (!closed && !broken) {
            CpNode& n = (*list)[node];
            px[count] = n.x;
            py[count] = n.y;
            ++count;
            n.mark = 2;
            std::int32_t cur = n.partner;
            list = list == &mine ? &its : &mine;
            for (;;) {
                cur = list->NextCircular(cur);
                if (++steps > limit) {
                    broken = true;
                    break;
                }
                const CpNode& m = (*list)[cur];
                if (m.mark == 2) {
                    closed = true;
                    break;
                }
                if (m.mark < 0) {
                    node = cur;
                    break;
                }
                px[count] = m.edge->x0;
                py[count] = m.edge->y0;
                ++count;
            }
        }
        if (broken) break;
        int n = static_cast<int>(count);
        const double a = XCheckRing(px, py, n, 4.0 * tol, pdx, pdy, plen);
        if (std::fabs(a) < kMinPieceArea) continue;
        if (!RingPolygon(r, data, factor, px, py, n, pdx, pdy, plen, a)) {
            broken = true;
            break;
        }
        // A piece runs the subject's way round; the pieces lie within
        // the subject (and, inside, within the clip).
        wrongWay = wrongWay || a * static_cast<int>(d) < 0.0;
        total += std::fabs(a);
        ++pieces;
    }
    return pieces;
}

}  // namespace

int XRegion2D::Clip(Direction d, XPolygon2D* s, XPolygon2D* c)
{
    if (!s || !c) return 0;
    const bool exterior = d == Exterior;
    if (s == c) {
        if (exterior) return 0;
        return Copy(s, c->data, s->factor * c->factor) ? 1 : 0;
    }
    auto keepSubject = [&]() { return exterior ? (Copy(s, s->data, s->factor) ? 1 : 0) : 0; };
    ClipScratch& scratch = Scratch();
    // Orienting merges edges that run (nearly) along one line. At a sharp apex of a thin
    // polygon that merge takes real area away: the subject is then kept as it was and the
    // clip counted as failed, like an unbalanced one.
    const bool merges = s->orientation != d;
    const double signedBefore = merges ? s->Area() : 0.0;
    const double before = std::fabs(signedBefore);
    const std::int32_t orientationBefore = s->orientation;
    if (merges) {
        scratch.subject.clear();
        for (const XVector2D* v = s->first; v; v = v->next) {
            scratch.subject.push_back(v->x0);
            scratch.subject.push_back(v->y0);
        }
    }
    if (merges) s->OrientFrom(d, signedBefore);
    c->Orient(Interior);
    // Neither ring changes from here on: their areas are taken once, when first needed.
    double subjectArea = -1.0, clipArea = -1.0;
    auto areaOfSubject = [&]() {
        if (!(subjectArea >= 0.0)) subjectArea = std::fabs(s->Area());
        return subjectArea;
    };
    auto areaOfClip = [&]() {
        if (!(clipArea >= 0.0)) clipArea = std::fabs(c->Area());
        return clipArea;
    };
    if (merges && before - areaOfSubject() > kMinPieceArea) {
        while (s->first) s->Delete(s->first);
        for (std::size_t i = 0; i + 1 < scratch.subject.size(); i += 2) s->AddVertex(scratch.subject[i], scratch.subject[i + 1]);
        s->orientation = orientationBefore;
        Fail();
        keepSubject();
        return -1;
    }
    if (s->count < 3) return 0;
    if (s->bounds.Apart(c->bounds, s->tol) || c->count < 3) return keepSubject();

    CpHandle mine, its;
    mine.scratch = its.scratch = &scratch;
    const double s0 = c->tol;
    struct Attempt {
        double s, ax, ay;
    };
    // Six shifts along the diagonal, as the edge test is laid out for. A vertex
    // on an edge at 45 degrees slides along that edge under them, so when they
    // fail six more follow along a direction away from every edge of both.
    Attempt attempts[12] = {{s0, 1, 1}, {-s0, 1, 1}, {10 * s0, 1, 1}, {-10 * s0, 1, 1}, {100 * s0, 1, 1},
                            {-100 * s0, 1, 1}};
    bool second = false;
    void* pieceData = exterior ? s->data : c->data;
    const double pieceFactor = exterior ? s->factor : s->factor * c->factor;
    for (int attempt = 0; attempt < 12; ++attempt) {
        if (attempt == 6 && !second) {
            double ax, ay;
            ClearShift(s, c, ax, ay);
            const double mags[6] = {s0, -s0, 10 * s0, -10 * s0, 100 * s0, -100 * s0};
            for (int i = 0; i < 6; ++i) attempts[6 + i] = {mags[i], ax, ay};
            second = true;
        }
        const Attempt& at = attempts[attempt];
        int crossings = 0, balance = 0;
        bool ambiguous = false;
        try {
            if (s->Intersections(c, &mine, &its, crossings, balance, d, at.s, at.ax, at.ay, ambiguous) == 0)
                return keepSubject();
        } catch (const std::bad_alloc&) {
            break;
        }
        if (balance != 0 || ambiguous) continue;
        if (crossings > 0) {
            mine.Sort();
            its.Sort();
            XPolygon2D* before = last;
            bool broken = false;
            bool wrongWay = false;
            double total = 0.0;
            try {
                scratch.piece.resize(5 * (2 * scratch.nodes.size() + 10));
            } catch (const std::bad_alloc&) {
                break;
            }
            const int pieces = WalkPieces(*this, mine, its, scratch.nodes.size(), pieceData, pieceFactor, s->tol, d,
                                          total, wrongWay, broken, scratch.piece.data());
            if (broken) {
                // Undo this clip's pieces; handled as an unbalanced clip below.
                while (last != before) ClosePolygon(last);
                break;
            }
            if (pieces > 0) {
                const double as = areaOfSubject();
                const double limit = exterior ? as : std::min(as, areaOfClip());
                if (!wrongWay && total <= limit * (1.0 + 1e-9) + kMinPieceArea) return pieces;
                // Crossings that paired up but walk into a wrong outline (edges that
                // stay on one line under the shift): try the next shift.
                while (last != before) ClosePolygon(last);
                continue;
            }
        }
        // No usable crossings: one polygon holds the other, or they are apart.
        const double as = areaOfSubject();
        const double ak = areaOfClip();
        if (as <= ak && s->Inside(c, s->tol)) {
            if (exterior) return 0;
            return Copy(s, c->data, s->factor * c->factor) ? 1 : 0;
        }
        if (ak < as && c->Inside(s, c->tol)) {
            if (exterior) {
                OutsideShad(s, c);
                return 1;
            }
            return Copy(c, c->data, s->factor * c->factor) ? 1 : 0;
        }
        return keepSubject();
    }
    // The crossings never paired up. Dropping the subject would lose its area
    // without a trace: count the failure and keep it whole outside.
    Fail();
    keepSubject();
    return -1;
}

XRegion2D* XRegion2D::ClipInside(XPolygon2D* p)
{
    XRegion2D* r = new (std::nothrow) XRegion2D;
    if (!r || !p) return r;
    for (XPolygon2D* q = first; q; q = q->next) r->Clip(Interior, p, q);
    return r;
}

XRegion2D* XRegion2D::ClipOutside(XPolygon2D* p)
{
    XRegion2D* r = new (std::nothrow) XRegion2D;
    if (!r || !p) return r;
    for (XPolygon2D* q = first; q; q = q->next) r->Clip(Exterior, q, p);
    return r;
}

XRegion2D* XRegion2D::Clip(XPolygon2D* p)
{
    XRegion2D* r = new (std::nothrow) XRegion2D;
    if (!r || !p) return r;
    r->Copy(p, p->data, p->factor);
    for (XPolygon2D* q = first; q; q = q->next) {
        XRegion2D next;
        while (XPolygon2D* piece = r->first) {
            XPolygon2D* before = next.last;
            const int out = next.Clip(Exterior, piece, q);
            const int in = q->factor > 0.001 ? next.Clip(Interior, piece, q) : 0;
            if (out < 0 || in < 0) {
                // Keep the piece whole rather than half of it.
                while (next.last != before) next.ClosePolygon(next.last);
                next.Link(piece);
            } else {
                r->ClosePolygon(piece);
            }
        }
        next.failures += r->failures;
        *r = std::move(next);
    }
    return r;
}

// ---------------------------------------------------------------------------
// Convex pairs.

namespace {

constexpr int kRingMax = 32;

struct Ring {
    int n = 0;
    bool reversed = false;
    double x[kRingMax], y[kRingMax];
};

// Vertices of a against the edge of b from (bx, by) along (dx, dy) (l2 its squared length,
// band its near band): false when one lies near it. left / right as below.
// low / high: the least and largest side value of a vertex (widened, not reset).
inline bool EdgeClear(const Ring& a, double bx, double by, double dx, double dy, double l2, double band, bool& left,
                      bool& right, double& low, double& high)
{
    for (int i = 0; i < a.n; ++i) {
        const double rx = a.x[i] - bx, ry = a.y[i] - by;
        const double side = dx * ry - dy * rx;
        low = std::min(low, side);
        high = std::max(high, side);
        if (side <= 0.0) left = false;
        if (side >= 0.0) right = false;
        if (std::fabs(side) > band) continue;
        const double along = rx * dx + ry * dy;
        if (along > -band && along < l2 + band) return false;
    }
    return true;
}

inline bool EdgeClear(const Ring& a, double bx, double by, double dx, double dy, double l2, double band, bool& left,
                      bool& right)
{
    double low = 0.0, high = 0.0;
    return EdgeClear(a, bx, by, dx, dy, l2, band, left, right, low, high);
}

constexpr double kNear = 2e-4;

inline double NearBand(double tol, double l) { return (kNear + 20.0 * tol * (l + 1.0 / l)) * l; }

// Vertices of a against the edges of b: false when one lies near an edge, within the general
// clip's shifts and bands with room to spare. left / right: every vertex strictly on that
// side of every edge of b.
bool VerticesClear(const Ring& a, const Ring& b, double tol, bool& left, bool& right)
{
    left = right = true;
    for (int j = 0; j < b.n; ++j) {
        const int j1 = j + 1 < b.n ? j + 1 : 0;
        const double dx = b.x[j1] - b.x[j], dy = b.y[j1] - b.y[j];
        const double l2 = dx * dx + dy * dy, l = std::sqrt(l2);
        if (!(l > 0.0)) return false;
        if (!EdgeClear(a, b.x[j], b.y[j], dx, dy, l2, NearBand(tol, l), left, right)) return false;
    }
    return true;
}

// The ring is one that AddVectors leaves as it is (no edge near the merge length, no corner
// near flat, both with a factor 2 to spare), convex and winding once. It is turned
// counter-clockwise, the way Orient(Interior) turns it.
bool MakeConvexRing(Ring& r, double tol)
{
    const int n = r.n;
    if (n < 3 || n > kRingMax) return false;
    const double minLength = 30.0 * tol, flat = 30.0 * tol;
    double ex[kRingMax], ey[kRingMax], len[kRingMax];
    for (int i = 0; i < n; ++i) {
        const int j = i + 1 < n ? i + 1 : 0;
        ex[i] = r.x[j] - r.x[i];
        ey[i] = r.y[j] - r.y[i];
        len[i] = std::sqrt(ex[i] * ex[i] + ey[i] * ey[i]);
        if (!(len[i] >= minLength)) return false;
    }
    int sign = 0, winding = 0;
    for (int i = 0; i < n; ++i) {
        const int h = i > 0 ? i - 1 : n - 1;
        const double co = (ex[h] * ex[i] + ey[h] * ey[i]) / (len[h] * len[i]);
        if (!(std::fabs(co) + flat <= 1.0)) return false;
        const double turn = ex[h] * ey[i] - ey[h] * ex[i];
        const int t = turn > 0.0 ? 1 : -1;
        if (sign == 0) sign = t;
        if (t != sign) return false;
        // The edge direction passes +x once per turn of the ring.
        if (t > 0 ? (ey[h] < 0.0 && ey[i] >= 0.0) : (ey[h] > 0.0 && ey[i] <= 0.0)) ++winding;
    }
    if (winding != 1) return false;
    r.reversed = sign < 0;
    if (r.reversed) {
        std::reverse(r.x, r.x + n);
        std::reverse(r.y, r.y + n);
    }
    return true;
}

enum class ConvexResult { General, Done };

// Pieces of the ring s inside the clip c (already oriented), appended to r; General when the
// pair is not one for this shortcut.
}  // namespace

// The clip's ring as it runs and as MakeConvexRing leaves it, its edges as VerticesClear takes
// them, their bands for one tolerance.
struct XConvexClip::Data {
    const XPolygon2D* clip = nullptr;
    double clipTol = 0.0;
    Ring ring, ccw;
    bool convex = false;
    double dx[kRingMax], dy[kRingMax], l2[kRingMax], l[kRingMax];
    double bandTol = -1.0;
    double band[kRingMax];
    double low[kRingMax], high[kRingMax];  // Clear's least and largest side value per edge

    // The ring kept is c's ring as it stands, vertex for vertex.
    bool Holds(const XPolygon2D* c) const
    {
        if (c != clip || c->count != ring.n || c->tol != clipTol) return false;
        int i = 0;
        for (const XVector2D* v = c->first; v; v = v->next, ++i)
            if (i >= ring.n || v->x0 != ring.x[i] || v->y0 != ring.y[i]) return false;
        return i == ring.n;
    }
    void Take(XPolygon2D* c)
    {
        clip = c;
        clipTol = c->tol;
        ring.n = 0;
        for (const XVector2D* v = c->first; v; v = v->next) {
            ring.x[ring.n] = v->x0;
            ring.y[ring.n] = v->y0;
            ++ring.n;
        }
        for (int j = 0; j < ring.n; ++j) {
            const int j1 = j + 1 < ring.n ? j + 1 : 0;
            dx[j] = ring.x[j1] - ring.x[j];
            dy[j] = ring.y[j1] - ring.y[j];
            l2[j] = dx[j] * dx[j] + dy[j] * dy[j];
            l[j] = std::sqrt(l2[j]);
        }
        ccw = ring;
        convex = MakeConvexRing(ccw, c->tol);
        bandTol = -1.0;
    }
    // VerticesClear(a, ring, tol) from the kept edges.
    bool Clear(const Ring& a, double tol, bool& left, bool& right)
    {
        if (tol != bandTol) {
            for (int j = 0; j < ring.n; ++j) band[j] = l[j] > 0.0 ? NearBand(tol, l[j]) : 0.0;
            bandTol = tol;
        }
        left = right = true;
        for (int j = 0; j < ring.n; ++j) {
            if (!(l[j] > 0.0)) return false;
            low[j] = high[j] = 0.0;
            if (a.n > 0) low[j] = high[j] = dx[j] * (a.y[0] - ring.y[j]) - dy[j] * (a.x[0] - ring.x[j]);
            if (!EdgeClear(a, ring.x[j], ring.y[j], dx[j], dy[j], l2[j], band[j], left, right, low[j], high[j]))
                return false;
        }
        return true;
    }
    // The clip by the counter-clockwise ring's edge j keeps every vertex of the subject that
    // Clear last took, and every point between them, whatever the round-off: all lie inside
    // that edge's line by far more than it (margin per unit of length). Only for a ring that
    // ran counter-clockwise already (the clips orient theirs so before they are kept).
    bool KeepsAll(int j, double margin) const { return !ccw.reversed && low[j] > margin * l[j]; }
};

XConvexClip::~XConvexClip() { delete data; }

namespace {

ConvexResult ConvexInterior(XRegion2D& r, Ring& s, const XRect2D& sBounds, double sTol, double sFactor,
                            XPolygon2D* c, const XPolygon2D* subject, int& pieces,
                            XConvexClip::Data* kept = nullptr)
{
    pieces = 0;
    // The general clip first reorients the subject, which may merge corners and fail the clip.
    if (sBounds.Apart(c->bounds, sTol) || c->count < 3)
        return MakeConvexRing(s, sTol) ? ConvexResult::Done : ConvexResult::General;
    if (c->count > kRingMax) return ConvexResult::General;
    Ring own;
    if (kept) {
        if (!kept->Holds(c)) kept->Take(c);
    } else {
        for (const XVector2D* v = c->first; v; v = v->next) {
            own.x[own.n] = v->x0;
            own.y[own.n] = v->y0;
            ++own.n;
        }
    }
    // Near contacts first: they are what sends most pairs to the general clip.
    const double tol = std::max(c->tol, sTol);
    bool sLeft, sRight, kLeft, kRight;
    if (!(kept ? kept->Clear(s, tol, sLeft, sRight) : VerticesClear(s, own, tol, sLeft, sRight)) ||
        !VerticesClear(kept ? kept->ring : own, s, tol, kLeft, kRight) || !MakeConvexRing(s, sTol) ||
        !(kept ? kept->convex : MakeConvexRing(own, c->tol)))
        return ConvexResult::General;
    const Ring& k = kept ? kept->ccw : own;
    const bool sInside = k.reversed ? sRight : sLeft;
    const bool cInside = s.reversed ? kRight : kLeft;
    void* const data = c->data;
    const double factor = sFactor * c->factor;
    if (sInside) {
        XPolygon2D* p = r.OpenPolygon(data, factor);
        if (!p) return ConvexResult::Done;
        for (int i = 0; i < s.n; ++i) p->AddVertex(s.x[i], s.y[i]);
        p->tol = sTol;
        if (subject) {
            p->ix = subject->ix;
            p->iy = subject->iy;
            p->hasInterior = subject->hasInterior;
        }
        pieces = 1;
        return ConvexResult::Done;
    }
    if (cInside) {
        pieces = r.Copy(c, data, factor) ? 1 : 0;
        return ConvexResult::Done;
    }
    // The subject cut by each edge line of the clip in turn.
    constexpr int kMax = 2 * kRingMax + 2;
    double ax[kMax], ay[kMax], bx[kMax], by[kMax], ex[kMax];
    int n = s.n;
    std::copy(s.x, s.x + n, ax);
    std::copy(s.y, s.y + n, ay);
    // Edges whose line has the whole subject well inside leave it as it is.
    double margin = 0.0;
    if (kept) {
        const XRect2D& b = c->bounds;
        const double scale = std::max({std::fabs(b.xmin), std::fabs(b.xmax), std::fabs(b.ymin), std::fabs(b.ymax),
                                       std::fabs(sBounds.xmin), std::fabs(sBounds.xmax), std::fabs(sBounds.ymin),
                                       std::fabs(sBounds.ymax)});
        margin = 1e-9 * (1.0 + scale);
    }
    for (int j = 0; j < k.n && n > 0; ++j) {
        if (kept && kept->KeepsAll(j, margin)) continue;
        const int j1 = j + 1 < k.n ? j + 1 : 0;
        const double ox = k.x[j], oy = k.y[j], dx = k.x[j1] - ox, dy = k.y[j1] - oy;
        int m = 0;
        double du = dx * (ay[0] - oy) - dy * (ax[0] - ox);
        for (int i = 0; i < n && m < kMax - 2; ++i) {
            const int i1 = i + 1 < n ? i + 1 : 0;
            const double dv = dx * (ay[i1] - oy) - dy * (ax[i1] - ox);
            if (du >= 0.0) {
                bx[m] = ax[i];
                by[m] = ay[i];
                ++m;
            }
            if ((du >= 0.0) != (dv >= 0.0)) {
                const double t = du / (du - dv);
                bx[m] = ax[i] + t * (ax[i1] - ax[i]);
                by[m] = ay[i] + t * (ay[i1] - ay[i]);
                ++m;
            }
            du = dv;
        }
        n = m;
        std::copy(bx, bx + n, ax);
        std::copy(by, by + n, ay);
    }
    if (n < 3) return ConvexResult::Done;
    const double a = XCheckRing(ax, ay, n, 4.0 * sTol, bx, by, ex);
    if (std::fabs(a) < kMinPieceArea) return ConvexResult::Done;
    pieces = RingPolygon(r, data, factor, ax, ay, n, bx, by, ex, a) ? 1 : 0;
    return ConvexResult::Done;
}

// Crossing list of a small ring, in arrays: the same nodes, appended, sorted and walked as
// the general clip's lists.
constexpr int kSmallRing = 8;
constexpr int kSmallNodes = kSmallRing + kSmallRing * kSmallRing;

struct SmallList {
    std::int32_t n = 0;
    CpNode node[kSmallNodes];
    std::int32_t order[kSmallNodes];  // the list's order once sorted
    std::int32_t at[kSmallNodes];     // a node's place in it

    CpNode& operator[](std::int32_t i) { return node[i]; }
    std::int32_t Append(XVector2D* edge, double position, double t, int mark)
    {
        node[n] = CpNode{-1, -1, nullptr, edge, position, t, static_cast<std::int16_t>(mark), -1, edge->x0, edge->y0, 1};
        return n++;
    }
    void Sort()
    {
        for (std::int32_t i = 0; i < n; ++i) order[i] = i;
        CpHandle::ExchangeSort(*this, order, static_cast<std::size_t>(n));
        for (std::int32_t k = 0; k < n; ++k) at[order[k]] = k;
    }
    std::int32_t First() const { return n > 0 ? order[0] : -1; }
    std::int32_t After(std::int32_t i) const { return at[i] + 1 < n ? order[at[i] + 1] : -1; }
    std::int32_t NextCircular(std::int32_t i) const { return order[at[i] + 1 < n ? at[i] + 1 : 0]; }
};

constexpr int kNotSmall = -2;

// ClipRingInterior's general clip for a ring of at most kSmallRing points against a clip of
// as many, done as the general clip does it (the same tests and arithmetic on the same
// numbers), with the ring in arrays instead of a polygon and its lists: the polygon AddVectors
// makes of the ring, oriented counter-clockwise, crossed with the clip under its first shift.
// kNotSmall where that first shift does not settle the clip, or the ring would change on
// orienting: the general clip then takes the pair from the start.
int SmallRingInterior(XRegion2D& r, const double* xy, int n, XPolygon2D* c)
{
    if (n < 3 || n > kSmallRing || !c || c->count < 3 || c->count > kSmallRing) return kNotSmall;
    constexpr double kTol = 1e-5;  // a new polygon's
    c->Orient(Interior);
    // The vertices as AddVertex links them, the edges as AddVectors takes them.
    double x[kSmallRing], y[kSmallRing], dx[kSmallRing], dy[kSmallRing], len[kSmallRing];
    XRect2D bounds;
    for (int i = 0; i < n; ++i) {
        x[i] = xy[2 * i];
        y[i] = xy[2 * i + 1];
        bounds.Widen(x[i], y[i]);
    }
    for (int i = 0; i < n; ++i) {
        const int j = i + 1 < n ? i + 1 : 0;
        dx[i] = x[j] - x[i];
        dy[i] = y[j] - y[i];
        len[i] = std::sqrt(dx[i] * dx[i] + dy[i] * dy[i]);
    }
    // No edge or corner that AddVectors would merge.
    const double p = 15.0 * kTol;
    for (int i = 0; i < n; ++i)
        if (len[i] < p) return kNotSmall;
    for (int i = 0; i < n; ++i) {
        const int h = i > 0 ? i - 1 : n - 1;
        const double co = (dx[h] * dx[i] + dy[h] * dy[i]) / (len[h] * len[i]);
        if (std::fabs(co) + p > 1.0) return kNotSmall;
    }
    // The signed area as Area takes it, from the first vertex; a clockwise ring is inverted.
    auto area = [&](const XVector2D* v0) {
        double a = 0.0;
        const double ox = v0->x0, oy = v0->y0;
        const XVector2D* u = v0;
        while (u->next) u = u->next;
        for (const XVector2D* v = v0; v; u = v, v = v->next) a += (v->x0 - ox) * (u->y0 - oy) - (u->x0 - ox) * (v->y0 - oy);
        return a * 0.5;
    };
    XVector2D ring[kSmallRing];
    for (int i = 0; i < n; ++i) {
        ring[i].x0 = x[i];
        ring[i].y0 = y[i];
        ring[i].next = i + 1 < n ? &ring[i + 1] : nullptr;
    }
    const double before = area(ring);
    if (before > 0.0) {
        // Inverted: the vertices in the other order, each edge to the vertex before it.
        for (int i = 0; i < n; ++i) {
            const int k = n - 1 - i;
            const int j = k > 0 ? k - 1 : n - 1;
            ring[i].x0 = x[k];
            ring[i].y0 = y[k];
            ring[i].dx = x[j] - x[k];
            ring[i].dy = y[j] - y[k];
            ring[i].length = len[j];
        }
    } else {
        for (int i = 0; i < n; ++i) {
            ring[i].dx = dx[i];
            ring[i].dy = dy[i];
            ring[i].length = len[i];
        }
    }
    const double as = std::fabs(area(ring));
    if (std::fabs(before) - as > kMinPieceArea) return kNotSmall;
    if (bounds.Apart(c->bounds, kTol)) return 0;

    SmallList mine, its;
    int crossings = 0, balance = 0;
    bool ambiguous = false;
    if (BuildCrossings(ring, n, c, &mine, &its, crossings, balance, Interior, c->tol, 1.0, 1.0, ambiguous,
                       [](XVector2D*) { return true; }) == 0 ||
        balance != 0 || ambiguous || crossings == 0)
        return kNotSmall;
    mine.Sort();
    its.Sort();
    XPolygon2D* last = r.last;
    bool broken = false;
    bool wrongWay = false;
    double total = 0.0;
    double buffer[5 * (2 * 2 * kSmallNodes + 10)];
    const int pieces = WalkPieces(r, mine, its, static_cast<std::size_t>(mine.n + its.n), c->data, 1.0 * c->factor,
                                  kTol, Interior, total, wrongWay, broken, buffer);
    if (!broken && pieces > 0 && !wrongWay && total <= std::min(as, std::fabs(c->Area())) * (1.0 + 1e-9) + kMinPieceArea)
        return pieces;
    while (r.last != last) r.ClosePolygon(r.last);
    return kNotSmall;
}

}  // namespace

int XRegion2D::ClipInteriorConvex(XPolygon2D* s, XPolygon2D* c) { return ClipConvex(s, c, nullptr); }

int XRegion2D::ClipInteriorConvex(XPolygon2D* s, XPolygon2D* c, XConvexClip& kept)
{
    // Short of memory the clip goes without it.
    if (!kept.data) kept.data = new (std::nothrow) XConvexClip::Data;
    return ClipConvex(s, c, kept.data);
}

int XRegion2D::ClipConvex(XPolygon2D* s, XPolygon2D* c, XConvexClip::Data* kept)
{
    if (!s || !c || s == c || s->count < 3 || s->count > kRingMax) return Clip(Interior, s, c);
    Ring ring;
    for (const XVector2D* v = s->first; v; v = v->next) {
        ring.x[ring.n] = v->x0;
        ring.y[ring.n] = v->y0;
        ++ring.n;
    }
    c->Orient(Interior);
    int pieces = 0;
    if (ConvexInterior(*this, ring, s->bounds, s->tol, s->factor, c, s, pieces, kept) == ConvexResult::General)
        return Clip(Interior, s, c);
    return pieces;
}

int XRegion2D::ClipRingInterior(const double* xy, int n, XPolygon2D* c, void* data)
{
    if (!c) return 0;
    constexpr double kTol = 1e-5;  // a new polygon's
    if (n >= 3 && n <= kRingMax) {
        Ring ring;
        XRect2D bounds;
        ring.n = n;
        for (int i = 0; i < n; ++i) {
            ring.x[i] = xy[2 * i];
            ring.y[i] = xy[2 * i + 1];
            bounds.Widen(ring.x[i], ring.y[i]);
        }
        c->Orient(Interior);
        int pieces = 0;
        if (ConvexInterior(*this, ring, bounds, kTol, 1.0, c, nullptr, pieces) == ConvexResult::Done) return pieces;
    }
    const int small = SmallRingInterior(*this, xy, n, c);
    if (small != kNotSmall) return small;
    XRegion2D tmp;
    XPolygon2D* p = tmp.OpenPolygon(data, 1.0);
    if (!p) return 0;
    for (int i = 0; i < n; ++i) p->AddVertex(xy[2 * i], xy[2 * i + 1]);
    p->AddVectors();
    if (p->Vectors() < 3) return 0;
    return Clip(Interior, p, c);
}

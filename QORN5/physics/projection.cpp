// Casting a sunlit polygon along the sun's direction onto the surfaces of a room: a plane
// clip per target, then, where surfaces can hide each other, the hidden parts are cut away in
// the polygon's own plane with depth planes and region clips.
#include <algorithm>
#include <cmath>
#include <memory>

#include "qorn5/sunpatch.h"

namespace {

Vector Sub(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector Add(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector Scale(const Vector& a, double f) { return {a.x * f, a.y * f, a.z * f}; }
double Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector Cross(const Vector& a, const Vector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Signed value of the plane (a,b,c,d) at x; it is positive on the side the normal points to.
double PlaneValue(const double p[4], const Vector& x) { return p[0] * x.x + p[1] * x.y + p[2] * x.z + p[3]; }

// The box starts inverted, so the first Add sets it, and an empty box overlaps nothing.
struct Box2 {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  void Add(const Point2& p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  bool Overlaps(const Box2& b) const { return !(b.x0 > x1 || b.x1 < x0 || b.y0 > y1 || b.y1 < y0); }
};

// Adds a polygon to region from pts; AddVectors builds its edges before any clipping. Returns null
// if OpenPolygon gives none.
XPolygon2D* AddPolygon(XRegion2D& region, const std::vector<Point2>& pts) {
  XPolygon2D* p = region.OpenPolygon(nullptr, 1.0);
  if (!p) return nullptr;
  for (const auto& q : pts) p->AddVertex(q.x, q.y);
  p->AddVectors();
  return p;
}

double RegionArea(XRegion2D& r) {
  double a = 0;
  for (XPolygon2D* p = r.First(); p; p = p->Next()) a += std::fabs(p->Area());
  return a;
}

// Pieces of every polygon of a inside polygon c, into out.
void Intersect(XRegion2D& a, XPolygon2D* c, XRegion2D& out) {
  for (XPolygon2D* p = a.First(); p; p = p->Next()) out.ClipInterior(p, c);
}

// The start point of each edge, giving the corners in order.
std::vector<Point2> Points(XPolygon2D* p) {
  std::vector<Point2> v;
  XVector2D* e = p->First();
  for (int i = 0; e && i < p->Vectors(); ++i, e = e->Next()) v.push_back({e->X0(), e->Y0()});
  return v;
}

// A target's outline projected along s into the polygon's plane, together with its box and its
// depth as a linear function of the plane's coordinates.
struct Candidate {
  int target = 0;
  std::vector<Point2> outline;
  Box2 box;
  DepthCoeffs depth;
};

}  // namespace

// Builds a frame in the polygon's plane: the origin at the start of the longest edge, u along that
// edge, n from Newell's sum, and v = n × u. It fails on fewer than 3 points, zero area or only
// zero-length edges; v is a unit vector only for planar input.
bool PolygonFrame(const std::vector<Vector>& pts, PolygonFrameData& frame) {
  const std::size_t N = pts.size();
  if (N < 3) return false;
  std::size_t best = 0;
  double bestLen = -1;
  for (std::size_t i = 0; i < N; ++i) {
    const Vector d = Sub(pts[(i + 1) % N], pts[i]);
    const double l = Dot(d, d);
    if (l > bestLen) {
      bestLen = l;
      best = i;
    }
  }
  double nx = 0, ny = 0, nz = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const Vector& a = pts[i];
    const Vector& b = pts[(i + 1) % N];
    nx += (a.z + b.z) * (a.y - b.y);
    ny += (a.z - b.z) * (a.x + b.x);
    nz += (b.y + a.y) * (a.x - b.x);
  }
  const double nl = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (!(nl > 0) || !(bestLen > 0)) return false;
  frame.O = pts[best];
  frame.u = Scale(Sub(pts[(best + 1) % N], pts[best]), 1.0 / std::sqrt(bestLen));
  frame.n = Vector(nx / nl, ny / nl, nz / nl);
  frame.v = Cross(frame.n, frame.u);
  return true;
}

// At a frame point O + a u + b v, the value A + Bu a + Bv b is the t for which the point minus t·s
// lies on the plane. When s runs parallel to the plane, the coefficients stay at their defaults.
DepthCoeffs DepthCoefficients(const double plane[4], const PolygonFrameData& f, const Vector& s) {
  const Vector m(plane[0], plane[1], plane[2]);
  const double q = Dot(m, s);
  DepthCoeffs d;
  if (q == 0) return d;
  d.A = (Dot(m, f.O) + plane[3]) / q;
  d.Bu = Dot(m, f.u) / q;
  d.Bv = Dot(m, f.v) / q;
  return d;
}

// Returns 0 when the plane's normal does not point along s or no corner is on the kept side.
// Returns 1 when every corner is kept (out stays empty and callers use pts), and 2 with the
// clipped polygon in out. eps widens the kept side.
int ClipByPlane(const std::vector<Vector>& pts, const double plane[4], const Vector& s,
                std::vector<Vector>& out, double eps) {
  out.clear();
  const Vector m(plane[0], plane[1], plane[2]);
  if (Dot(m, s) <= 0) return 0;
  const std::size_t N = pts.size();
  // The plane values in a buffer on the stack for the usual few corners.
  constexpr std::size_t kFew = 32;
  double few[kFew];
  std::vector<double> many;
  if (N > kFew) many.resize(N);
  double* w = N > kFew ? many.data() : few;
  bool any = false, all = true;
  for (std::size_t i = 0; i < N; ++i) {
    w[i] = PlaneValue(plane, pts[i]) + eps;
    any = any || w[i] >= 0;
    all = all && w[i] >= 0;
  }
  if (!any) return 0;
  if (all) return 1;
  for (std::size_t i = 0; i < N; ++i) {
    const std::size_t j = (i + 1) % N;
    if (w[i] >= 0) out.push_back(pts[i]);
    // The crossing lies at w[i]/(w[i]-w[j]) along the edge; for example, w values of 2 and -1 cut
    // it two thirds of the way from pts[i].
    if ((w[i] >= 0) != (w[j] >= 0))
      out.push_back(Add(pts[i], Scale(Sub(pts[j], pts[i]), w[i] / (w[i] - w[j]))));
  }
  return 2;
}

// One Sutherland–Hodgman pass keeping a + b x + c y strictly positive; fewer than 3 points out
// means nothing is left.
std::vector<Point2> ClipHalfPlane(const std::vector<Point2>& pts, double a, double b, double c) {
  std::vector<Point2> out;
  const std::size_t N = pts.size();
  for (std::size_t i = 0; i < N; ++i) {
    const Point2& p = pts[i];
    const Point2& q = pts[(i + 1) % N];
    const double fp = a + b * p.x + c * p.y, fq = a + b * q.x + c * q.y;
    if ((fp > 0) != (fq > 0)) {
      const double t = fp / (fp - fq);
      out.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
    }
    if (fq > 0) out.push_back(q);
  }
  return out;
}

// out[k] receives pieces of P, in P's own plane, for target k. Returns true only when hidden parts
// were cut away for at least one target.
bool ProjectPolygonOntoFaces(const std::vector<Vector>& P, const std::vector<TargetFace>& targets,
                             const Vector& s, std::vector<std::vector<std::vector<Vector>>>& out,
                             double eps, double minArea, bool mayHide) {
  // The point lists of the last call are kept for their storage: the sun patches call this
  // for every sunlit polygon, with the same few targets.
  thread_local std::vector<std::vector<Vector>> spare;
  // Clears out but moves every piece into spare; put then copies into a recycled vector when one
  // is available.
  for (auto& list : out) {
    for (auto& piece : list) spare.push_back(std::move(piece));
    list.clear();
  }
  out.resize(targets.size());
  auto put = [](std::vector<std::vector<Vector>>& list, const std::vector<Vector>& pts) {
    if (spare.empty()) {
      list.push_back(pts);
      return;
    }
    list.push_back(std::move(spare.back()));
    spare.pop_back();
    list.back().assign(pts.begin(), pts.end());
  };
  if (!mayHide) {
    // No target lies behind another's plane: each takes its plane's part, nothing is hidden.
    thread_local std::vector<Vector> part;
    for (std::size_t k = 0; k < targets.size(); ++k) {
      const int c = ClipByPlane(P, targets[k].facePlane, s, part, eps);
      if (c == 1) put(out[k], P);
      if (c == 2) put(out[k], part);
    }
    return false;
  }
  PolygonFrameData fr;
  const bool framed = PolygonFrame(P, fr);
  // l is n·s; zero means the sun runs within P's plane, which rules out every candidate.
  const double l = framed ? Dot(fr.n, s) : 0.0;

  // Reused from call to call: the sun patches call this for every sunlit polygon.
  thread_local std::vector<int> cand;
  thread_local std::vector<Vector> tmp;
  cand.clear();
  for (std::size_t k = 0; k < targets.size(); ++k) {
    const int c = ClipByPlane(P, targets[k].facePlane, s, tmp, eps);
    if (c == 1) put(out[k], P);
    if (c == 2) put(out[k], tmp);
    const double pn = Dot(Vector(targets[k].patchPlane[0], targets[k].patchPlane[1], targets[k].patchPlane[2]), s);
    // A candidate needs a frame, a sun direction parallel neither to P nor to its patch plane, and
    // an outline with at least 3 corners. With fewer than two candidates nothing can hide
    // anything.
    if (framed && std::fabs(l) >= 1e-9 && targets[k].outline.size() > 2 && std::fabs(pn) >= 1e-9)
      cand.push_back(static_cast<int>(k));
  }
  if (cand.size() < 2) return false;

  bool canHide = false;
  // Hiding is possible only if some corner of one outline lies more than eps behind another
  // candidate's patch plane.
  for (int k : cand)
    for (int m : cand) {
      if (k == m || canHide) continue;
      for (const Vector& x : targets[k].outline)
        if (PlaneValue(targets[m].patchPlane, x) < -eps) {
          canHide = true;
          break;
        }
    }
  if (!canHide) return false;

  std::vector<Candidate> cs;
  for (int k : cand) {
    Candidate c;
    c.target = k;
    for (const Vector& X : targets[k].outline) {
      // Moves X along s into P's plane, then takes its u,v coordinates there.
      const Vector Y = Add(X, Scale(s, Dot(Sub(fr.O, X), fr.n) / l));
      const Point2 p{Dot(Sub(Y, fr.O), fr.u), Dot(Sub(Y, fr.O), fr.v)};
      c.outline.push_back(p);
      c.box.Add(p);
    }
    c.depth = DepthCoefficients(targets[k].patchPlane, fr, s);
    cs.push_back(std::move(c));
  }
  std::vector<Point2> own;
  Box2 ownBox;
  for (const Vector& X : P) {
    const Point2 p{Dot(Sub(X, fr.O), fr.u), Dot(Sub(X, fr.O), fr.v)};
    own.push_back(p);
    ownBox.Add(p);
  }

  bool result = false;
  for (const Candidate& k : cs) {
    if (!k.box.Overlaps(ownBox)) continue;
    XRegion2D shapes;
    XPolygon2D* ownPoly = AddPolygon(shapes, own);
    XPolygon2D* kPoly = AddPolygon(shapes, k.outline);
    if (!ownPoly || !kPoly) continue;
    XRegion2D Rk;
    // Rk is the part of P lying over k's outline; a piece no larger than minArea is ignored.
    Rk.ClipInterior(ownPoly, kPoly);
    if (!(RegionArea(Rk) > minArea)) continue;
    Box2 rBox;
    for (XPolygon2D* p = Rk.First(); p; p = p->Next())
      for (const Point2& q : Points(p)) rBox.Add(q);
    std::unique_ptr<XRegion2D> V;
    for (const Candidate& m : cs) {
      if (&m == &k || !m.box.Overlaps(rBox)) continue;
      // Depths are linear in (x,y), so their signs at Rk's corners show whether k lies behind m
      // somewhere and m is on the positive side somewhere. Only when both hold can m cover part of
      // k.
      const double dA = k.depth.A - m.depth.A - eps, dBu = k.depth.Bu - m.depth.Bu,
                   dBv = k.depth.Bv - m.depth.Bv;
      bool behind = false, ahead = false;
      for (XPolygon2D* p = Rk.First(); p; p = p->Next())
        for (const Point2& q : Points(p)) {
          if (dA + dBu * q.x + dBv * q.y > 0) behind = true;
          if (m.depth.A + m.depth.Bu * q.x + m.depth.Bv * q.y + eps > 0) ahead = true;
        }
      if (!behind || !ahead) continue;
      // A box one unit wider than Rk's box is cut to where both conditions hold; m's outline cut
      // to that zone gives the parts of m that cover k.
      std::vector<Point2> zone = {{rBox.x0 - 1, rBox.y0 - 1}, {rBox.x1 + 1, rBox.y0 - 1},
                                  {rBox.x1 + 1, rBox.y1 + 1}, {rBox.x0 - 1, rBox.y1 + 1}};
      zone = ClipHalfPlane(zone, dA, dBu, dBv);
      zone = ClipHalfPlane(zone, eps + m.depth.A, m.depth.Bu, m.depth.Bv);
      if (zone.size() < 3) continue;
      XRegion2D work;
      XPolygon2D* mPoly = AddPolygon(work, m.outline);
      XPolygon2D* zPoly = AddPolygon(work, zone);
      if (!mPoly || !zPoly) continue;
      XRegion2D parts;
      parts.ClipInterior(mPoly, zPoly);
      for (XPolygon2D* part = parts.First(); part; part = part->Next()) {
        XRegion2D overlap;
        Intersect(Rk, part, overlap);
        if (!(RegionArea(overlap) > minArea)) continue;
        // V starts as the whole of P and loses each covering part that overlaps Rk by more than
        // minArea.
        if (!V) {
          V = std::make_unique<XRegion2D>();
          AddPolygon(*V, own);
        }
        auto next = std::make_unique<XRegion2D>();
        for (XPolygon2D* p = V->First(); p; p = p->Next()) next->ClipExterior(p, part);
        V = std::move(next);
      }
    }
    // The target's plane-clip pieces are replaced by V's pieces, mapped back to 3D through the
    // frame.
    if (V) {
      auto& list = out[static_cast<std::size_t>(k.target)];
      list.clear();
      for (XPolygon2D* p = V->First(); p; p = p->Next()) {
        const std::vector<Point2> pts = Points(p);
        if (pts.size() < 3) continue;
        std::vector<Vector> poly;
        for (const Point2& q : pts) poly.push_back(Add(fr.O, Add(Scale(fr.u, q.x), Scale(fr.v, q.y))));
        list.push_back(std::move(poly));
      }
      result = true;
    }
  }
  return result;
}

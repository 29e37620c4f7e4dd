// Polygons in space, obstruction choice and visible regions for the view factors.
#include "zanmdl/polygon3d.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "zanmdl/entities.h"
#include "zanmdl/topology.h"

using zanmdl::PointOf;
using zanmdl::Typed;

namespace {

// Provides the geometry for view factors. Polygon3D gives area, normal and box, PlaneFrame maps
// points of a polygon's plane to 2D and back, and Ring2D gives signed area and convexity.
// SelectObstructors drops candidates that cannot block any line from A's sample points to B.
// VisibleRegion starts from B's outline, clips each obstructor to the view pyramid from p,
// projects it centrally onto B's plane and subtracts the shadow. SubtractShadow checks the region
// library's result and redoes a suspicious one with SubtractConvex, on the whole shadow or on its
// ear-clipped triangles.
constexpr double kBig = 1.7976931348623157e308;

inline Vector Sub(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector Add(const Vector& a, const Vector& b) { return Vector(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector Mul(const Vector& a, double f) { return Vector(a.x * f, a.y * f, a.z * f); }
inline Vector Cr(const Vector& a, const Vector& b) {
  return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline double Len(const Vector& a) { return std::sqrt(a.Dot(a)); }

// Orientation of (a, b, c) in a ring: positive when c lies left of a -> b.
inline double Turn(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
}

// q lies inside or on the triangle (j, k, l): outside only when two of the three
// orientations have opposite signs beyond eps.
bool InsideOrOn(const Ring2D& r, int j, int k, int l, double qx, double qy, double eps) {
  // o1 to o3 give q's side of each of the triangle's three edges. Signs that all agree, or that
  // are within eps of zero, mean inside or on.
  const double o1 = Turn(r.x[k], r.y[k], qx, qy, r.x[j], r.y[j]);
  const double o2 = Turn(r.x[l], r.y[l], qx, qy, r.x[k], r.y[k]);
  const double o3 = Turn(r.x[j], r.y[j], qx, qy, r.x[l], r.y[l]);
  const bool neg = o1 < -eps || o2 < -eps || o3 < -eps;
  const bool pos = o1 > eps || o2 > eps || o3 > eps;
  return !(neg && pos);
}

// A plane of the view volume: the kept side is positive.
struct Plane {
  Vector p, n;
};

// Clips a polygon to the kept side of a plane; false when nothing of it remains.
bool ClipToPlane(Polygon3D& poly, const Plane& pl, Polygon3D& front, Polygon3D& back) {
  // Points within 1e-9 of the plane count as on it. A polygon lying in the plane is therefore kept
  // whole, and one that is entirely behind or on the plane is dropped.
  constexpr double t = 1e-9;
  bool behind = false, ahead = false;
  for (const Vector& q : poly.pts) {
    double d = Polygon3D::Distance(q, pl.p, pl.n);
    if (d < -t) behind = true;
    if (d > t) ahead = true;
  }
  if (behind && !ahead) return false;
  if (!behind) return poly.Size() >= 3;
  // Points on both sides: keep the front part; a failed split leaves the polygon whole.
  if (zanmdl::SplitByPlane(poly, pl.p, pl.n, t, front, back)) std::swap(poly.pts, front.pts);
  return poly.Size() >= 3;
}

// The six planes of the pyramid from p to B's bounding rectangle, cut just short of p.
bool ViewVolume(const Vector& p, const Polygon3D& B, const PlaneFrame& fr, Plane planes[6]) {
  // a is p's signed distance from B's plane; p on the plane or a B with fewer than 3 points gives
  // no volume.
  const double a = Polygon3D::Distance(p, fr.o, fr.n);
  if (std::fabs(a) < 1e-9 || B.Size() < 3) return false;
  double x1 = kBig, x2 = -kBig, y1 = kBig, y2 = -kBig;
  for (const Vector& q : B.pts) {
    double x, y;
    fr.To2D(q, x, y);
    x1 = std::min(x1, x);
    x2 = std::max(x2, x);
    y1 = std::min(y1, y);
    y2 = std::max(y2, y);
  }
  // Each side of the bounding rectangle grows by 0.1 % of width plus height; a 4 by 2 rectangle
  // grows by 0.006.
  const double f = 0.001 * ((x2 - x1) + (y2 - y1));
  if (!(f > 0)) return false;
  const Vector C[4] = {fr.To3D(x1 - f, y1 - f), fr.To3D(x2 + f, y1 - f), fr.To3D(x2 + f, y2 + f),
                       fr.To3D(x1 - f, y2 + f)};
  const Vector centre = fr.To3D((x1 + x2) / 2, (y1 + y2) / 2);
  const Vector M = Mul(Add(p, centre), 0.5);
  const double sa = a > 0 ? 1.0 : -1.0;
  // Plane 0 keeps the side of B's plane on which p lies.
  planes[0] = {fr.o, Mul(fr.n, sa)};
  for (int k = 0; k < 4; ++k) {
    Vector n = Cr(Sub(C[k], p), Sub(C[(k + 1) % 4], p));
    double l = Len(n);
    if (!(l > 1e-300)) return false;
    n = Mul(n, 1 / l);
    if (Len(n) < 0.5) return false;
    // Each side plane passes through p and two adjacent corners. Its normal is flipped to point
    // toward M, halfway between p and the rectangle centre, so the pyramid's inside is the kept
    // side.
    if (Polygon3D::Distance(M, p, n) < 0) n = Mul(n, -1);
    planes[1 + k] = {p, n};
  }
  // Plane 5 lies 1e-8 short of p and keeps B's side, so clipped points never reach p and their
  // central projection stays defined.
  planes[5] = {Add(fr.o, Mul(fr.n, a > 0 ? a - 1e-8 : a + 1e-8)), Mul(fr.n, -sa)};
  return true;
}

// Working buffers for VisibleRegion, one instance per thread.
struct Scratch {
  Polygon3D work, front, back;
  Ring2D target, shadow;
};

// The vertices of a region polygon lie within 1e-9 of each other somewhere: the mark of a
// bridge that later clips can trip over.
bool HasNearVertices(const XPolygon2D* p) {
  for (const XVector2D* a = p->first; a; a = a->next)
    for (const XVector2D* b = a->next; b; b = b->next)
      if (std::fabs(a->x0 - b->x0) <= 1e-9 && std::fabs(a->y0 - b->y0) <= 1e-9) return true;
  return false;
}

// S covers the vertex (x, y).
bool Covers(const Ring2D& S, bool convex, const std::vector<Triple>& tris, bool accepted, double x, double y) {
  // For a convex S, every edge orientation must agree with S's winding within eps. Otherwise the
  // point must lie in one of the ear-clip triangles. When the ear clip was not accepted, every
  // point counts as covered, so no redo is triggered.
  const double eps = S.Eps();
  const int n = static_cast<int>(S.Size());
  if (convex) {
    const bool ccw = S.TwiceArea() > 0;
    for (int i = 0; i < n; ++i) {
      int j = (i + 1) % n;
      double o = Turn(S.x[i], S.y[i], S.x[j], S.y[j], x, y);
      if (ccw ? o < -eps : o > eps) return false;
    }
    return true;
  }
  if (!accepted) return true;
  for (const Triple& t : tris)
    if (InsideOrOn(S, t.a, t.b, t.c, x, y, eps)) return true;
  return false;
}

void AddRect(XRegion2D& r, double vx, double vy, double dx, double dy, double s) {
  // Corners v - s d, v + s d, v + s d + s d⊥, v - s d + s d⊥ with d⊥ = (-dy, dx).
  const double px = -dy, py = dx;
  // The rectangle runs 2s along the edge, centred on v, and s to its left. With s from
  // SubtractConvex it covers the whole region on that side.
  Ring2D q;
  q.x = {vx - s * dx, vx + s * dx, vx + s * dx + s * px, vx - s * dx + s * px};
  q.y = {vy - s * dy, vy + s * dy, vy + s * dy + s * py, vy - s * dy + s * py};
  zanmdl::AddRing(r, q);
}

}  // namespace

// ---- Polygon3D ----

Vector Polygon3D::Centroid() const {
  // The mean of the vertices, not the area centroid; it serves only as the reference point for the
  // cross products.
  Vector c;
  if (pts.empty()) return c;
  for (const Vector& p : pts) c += p;
  return Mul(c, 1.0 / static_cast<double>(pts.size()));
}

namespace {
// S = Σ (p_i − c) × (p_{i+1} − c) and the sum of the magnitudes of its terms.
Vector AreaVector(const Polygon3D& P, double* scale) {
  Vector S;
  double sum = 0;
  const Vector c = P.Centroid();
  const std::size_t n = P.Size();
  for (std::size_t i = 0; i < n; ++i) {
    Vector t = Cr(Sub(P.pts[i], c), Sub(P.pts[(i + 1) % n], c));
    S += t;
    // scale adds up the absolute components of the terms, so Normal can judge S's length against
    // their size.
    sum += std::fabs(t.x) + std::fabs(t.y) + std::fabs(t.z);
  }
  if (scale) *scale = sum;
  return S;
}
}  // namespace

double Polygon3D::Area() const {
  if (pts.size() < 3) return 0;
  // For a planar polygon, half the length of S is its area; fewer than three points give 0.
  return Len(AreaVector(*this, nullptr)) / 2;
}

Vector Polygon3D::Normal() const {
  if (pts.size() < 3) return Vector();
  double scale = 0;
  Vector S = AreaVector(*this, &scale);
  double l = Len(S);
  // A length at or below 1e-12 of the term sum, as for three points on a line, returns the default
  // Vector.
  if (l <= 1e-12 * scale || !(l > 0)) return Vector();
  return Mul(S, 1 / l);
}

void Polygon3D::Box(Vector& lo, Vector& hi) const {
  lo = Vector(kBig, kBig, kBig);
  hi = Vector(-kBig, -kBig, -kBig);
  for (const Vector& p : pts)
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], p[i]);
      hi[i] = std::max(hi[i], p[i]);
    }
}

void Polygon3D::Orient(const Vector& n) {
  // Reverses the order when the normal opposes n; a normal of zero gives a dot of 0 and keeps the
  // order.
  if (pts.size() >= 3 && Normal().Dot(n) < 0) std::reverse(pts.begin(), pts.end());
}

PlaneFrame::PlaneFrame(const Polygon3D& p) {
  // o is the first point, e1 the unit vector toward the second, and e2 = n × e1. ok is set only
  // when the first two points differ and the normal is non-zero, and callers check it.
  if (p.Size() < 2) return;
  o = p.pts[0];
  e1 = Sub(p.pts[1], o);
  double l = Len(e1);
  n = p.Normal();
  if (!(l > 0) || n.Dot(n) == 0) return;
  e1 = Mul(e1, 1 / l);
  e2 = Cr(n, e1);
  ok = true;
}

void PlaneFrame::To2D(const Vector& q, double& x, double& y) const {
  Vector d = Sub(q, o);
  // Coordinates along e1 and e2; any offset along n is dropped.
  x = d.Dot(e1);
  y = d.Dot(e2);
}

Vector PlaneFrame::To3D(double x, double y) const { return Add(o, Add(Mul(e1, x), Mul(e2, y))); }

// ---- Ring2D ----

double Ring2D::TwiceArea() const {
  // The shoelace sum, positive for counterclockwise rings: (0,0), (1,0), (1,1), (0,1) gives 2.
  double a = 0;
  const std::size_t n = Size();
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t j = (i + 1) % n;
    a += x[i] * y[j] - x[j] * y[i];
  }
  return a;
}

// A tolerance of 1e-9 of the ring's doubled area, never less than 1e-12.
double Ring2D::Eps() const { return std::max(std::fabs(TwiceArea()) * 1e-9, 1e-12); }

bool Ring2D::Convex() const {
  const std::size_t n = Size();
  const double eps = Eps();
  bool pos = false, neg = false;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t j = (i + 1) % n, k = (i + 2) % n;
    // Looks at each turn of three consecutive points. Near-collinear turns within eps count for
    // neither sign, so only turns of both signs make the ring non-convex.
    double o = Turn(x[i], y[i], x[j], y[j], x[k], y[k]);
    if (o > eps) pos = true;
    if (o < -eps) neg = true;
  }
  return !(pos && neg);
}

namespace zanmdl {

XPolygon2D* AddRing(XRegion2D& region, const Ring2D& ring) {
  // Opens a polygon with factor 1.0, adds the ring's points in order, then builds its vectors.
  XPolygon2D* p = region.OpenPolygon(nullptr, 1.0);
  if (!p) return nullptr;
  for (std::size_t i = 0; i < ring.Size(); ++i) p->AddVertex(ring.x[i], ring.y[i]);
  p->AddVectors();
  return p;
}

Ring2D RingOf(const XPolygon2D* p) {
  Ring2D r;
  // Reads the start points of the polygon's vectors back into a ring.
  for (const XVector2D* v = p->first; v; v = v->next) {
    r.x.push_back(v->x0);
    r.y.push_back(v->y0);
  }
  return r;
}

// ---- Faces ----

Polygon3D FacePolygon(Face* face, Cell* cell, Vector3d* normal) {
  Polygon3D P;
  if (!face) return P;
  if (face->loop.empty()) face->AddVertices();
  for (Vertex* v : face->loop)
    if (Vector3d* q = PointOf(v)) P.pts.emplace_back(q->x, q->y, q->z);

  // The orienting normal is the one given, else that of the side facing cell, else that of the
  // face's only side. With none, the loop order is kept.
  Vector3d* n = normal;
  if (!n && face->has_face_side) {
    int sides = 0;
    FaceSide* only = nullptr;
    for (STEPlist* l = face->has_face_side->First(); l; l = l->next) {
      auto* s = Typed<FaceSide>(l->value.inst);
      if (!s) continue;
      ++sides;
      only = s;
      if (!n && cell && s->faces_cell == cell) n = Typed<Vector3d>(s->has_normal);
    }
    if (!n && sides == 1) n = Typed<Vector3d>(only->has_normal);
  }
  if (n) P.Orient(Vector(n->x, n->y, n->z));
  return P;
}

namespace {
bool FacesCell(Face* f, Cell* k) {
  if (!f || !f->has_face_side) return false;
  for (STEPlist* l = f->has_face_side->First(); l; l = l->next) {
    auto* s = Typed<FaceSide>(l->value.inst);
    if (s && s->faces_cell == k) return true;
  }
  return false;
}
}  // namespace

Cell* CommonCell(const std::vector<Face*>& faces) {
  // Returns the first cell, from the sides of the first face, that every other face also faces. A
  // single face gives its first faced cell, and an empty list gives null.
  if (faces.empty() || !faces[0] || !faces[0]->has_face_side) return nullptr;
  for (STEPlist* l = faces[0]->has_face_side->First(); l; l = l->next) {
    auto* s = Typed<FaceSide>(l->value.inst);
    Cell* k = s ? Typed<Cell>(s->faces_cell) : nullptr;
    if (!k) continue;
    bool all = true;
    for (std::size_t i = 1; i < faces.size() && all; ++i) all = FacesCell(faces[i], k);
    if (all) return k;
  }
  return nullptr;
}

// ---- Splitting and triangles ----

bool SplitByPlane(const Polygon3D& poly, const Vector& point, const Vector& normal, double tol, Polygon3D& front,
                  Polygon3D& back) {
  front.pts.clear();
  back.pts.clear();
  const std::size_t n = poly.Size();
  bool ahead = false, behind = false;
  for (const Vector& q : poly.pts) {
    double d = Polygon3D::Distance(q, point, normal);
    if (d > tol) ahead = true;
    if (d < -tol) behind = true;
  }
  // Without a point beyond tol on each side there is nothing to split. The parts are built only
  // when the plane cuts through.
  if (!ahead || !behind) return false;
  double di = Polygon3D::Distance(poly.pts[0], point, normal);
  for (std::size_t i = 0; i < n; ++i) {
    const Vector& a = poly.pts[i];
    const Vector& b = poly.pts[(i + 1) % n];
    double dj = Polygon3D::Distance(b, point, normal);
    if (di >= -tol) front.pts.push_back(a);
    if (di <= tol) back.pts.push_back(a);
    if ((di > tol && dj < -tol) || (di < -tol && dj > tol)) {
      // Points within tol go to both parts. An edge crossing from beyond +tol to beyond -tol adds
      // the point at t = di/(di - dj) to both parts; di 2 and dj -1 give t = 2/3.
      Vector x = Add(a, Mul(Sub(b, a), di / (di - dj)));
      front.pts.push_back(x);
      back.pts.push_back(x);
    }
    di = dj;
  }
  return front.Size() >= 3 && back.Size() >= 3;
}

bool EarClip(const Ring2D& r, std::vector<Triple>& out) {
  out.clear();
  const int n = static_cast<int>(r.Size());
  if (n < 3) return false;
  const double A2 = r.TwiceArea();
  const double eps = r.Eps();
  const bool positive = A2 >= 0;
  std::vector<int> rem(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) rem[static_cast<std::size_t>(i)] = i;
  while (rem.size() > 3) {
    bool found = false;
    const std::size_t m = rem.size();
    for (std::size_t i = 0; i < m && !found; ++i) {
      int j = rem[(i + m - 1) % m], k = rem[i], l = rem[(i + 1) % m];
      double o = Turn(r.x[j], r.y[j], r.x[k], r.y[k], r.x[l], r.y[l]);
      // An ear must turn the ring's way within eps, so near-collinear corners can still be cut.
      if (positive ? !(o > -eps) : !(o < eps)) continue;
      bool ear = true;
      for (int q : rem) {
        if (q == j || q == k || q == l) continue;
        // Any other remaining vertex inside or on the candidate triangle rules out the ear.
        if (InsideOrOn(r, j, k, l, r.x[q], r.y[q], eps)) {
          ear = false;
          break;
        }
      }
      if (!ear) continue;
      out.push_back({j, k, l});
      rem.erase(rem.begin() + static_cast<std::ptrdiff_t>(i));
      found = true;
    }
    if (!found) break;
  }
  if (rem.size() == 3) out.push_back({rem[0], rem[1], rem[2]});
  double sum = 0;
  for (const Triple& t : out) sum += std::fabs(Turn(r.x[t.a], r.y[t.a], r.x[t.b], r.y[t.b], r.x[t.c], r.y[t.c]));
  // Success means the triangle areas add up to |A2| within 1e-9 relative. A stalled clip returns
  // false, but out keeps the triangles found so far.
  return std::fabs(sum - std::fabs(A2)) <= std::fabs(A2) * 1e-9;
}

std::vector<Triangle3D> Triangulate(const Polygon3D& poly) {
  std::vector<Triangle3D> tris;
  const std::size_t n = poly.Size();
  auto add = [&](const Vector& a, const Vector& b, const Vector& c) {
    tris.push_back({a, b, c, Len(Cr(Sub(b, a), Sub(c, a))) / 2});
  };
  if (n < 3) return tris;
  // Three or four points are split as a fan from the first point. Larger polygons are ear-clipped
  // in their own frame, and a failed frame or clip gives an empty list.
  if (n <= 4) {
    add(poly.pts[0], poly.pts[1], poly.pts[2]);
    if (n == 4) add(poly.pts[0], poly.pts[2], poly.pts[3]);
    return tris;
  }
  PlaneFrame fr(poly);
  if (!fr.ok) return tris;
  Ring2D r;
  r.x.resize(n);
  r.y.resize(n);
  for (std::size_t i = 0; i < n; ++i) fr.To2D(poly.pts[i], r.x[i], r.y[i]);
  std::vector<Triple> idx;
  if (!EarClip(r, idx)) return tris;
  for (const Triple& t : idx)
    add(poly.pts[static_cast<std::size_t>(t.a)], poly.pts[static_cast<std::size_t>(t.b)],
        poly.pts[static_cast<std::size_t>(t.c)]);
  return tris;
}

// ---- Obstructions ----

bool CentralProjection(const Vector& s, const Vector& q, const Vector& P, const Vector& N, Vector& image) {
  Vector d = Sub(q, s);
  double dn = d.Dot(N);
  if (std::fabs(dn) < 1e-12) return false;
  // t is the parameter along s→q where the ray meets the plane. Example: s at height 3, q at 2 and
  // the plane at 0 give t = 3.
  double t = Sub(P, s).Dot(N) / dn;
  // The plane must lie at or beyond q as seen from s; rays parallel to the plane fail too.
  if (t < 0.999999999) return false;
  image = Add(s, Mul(d, t));
  return true;
}

namespace {
// O passes the plane test of (P, N): partly in front, or touching the plane and reaching behind.
bool PassesPlane(const Polygon3D& O, const Vector& P, const Vector& N) {
  double hi = -kBig, lo = kBig;
  for (const Vector& q : O.pts) {
    double d = Polygon3D::Distance(q, P, N);
    hi = std::max(hi, d);
    lo = std::min(lo, d);
  }
  // hi > 1e-9 means partly in front. Otherwise O must touch the plane, with its highest point
  // within ±1e-9, and reach behind it.
  return hi > 1e-9 || (hi > -1e-9 && hi <= 1e-9 && lo < -1e-9);
}
}  // namespace

std::vector<std::size_t> SelectObstructors(const Polygon3D& A, const Polygon3D& B,
                                           const std::vector<Polygon3D>& candidates) {
  std::vector<std::size_t> kept;
  Vector alo, ahi, blo, bhi;
  A.Box(alo, ahi);
  B.Box(blo, bhi);
  Vector ulo, uhi;
  for (int i = 0; i < 3; ++i) {
    // A candidate must overlap the box around A and B, grown by 1e-6.
    ulo[i] = std::min(alo[i], blo[i]) - 1e-6;
    uhi[i] = std::max(ahi[i], bhi[i]) + 1e-6;
  }
  const Vector nA = A.Normal(), nB = B.Normal();
  const Vector A0 = A.Empty() ? Vector() : A.pts[0];
  const Vector B0 = B.Empty() ? Vector() : B.pts[0];

  bool sampled = false, complete = false;
  std::vector<Vector> samples;
  PlaneFrame fb(B);
  XRegion2D b2d;

  for (std::size_t c = 0; c < candidates.size(); ++c) {
    const Polygon3D& O = candidates[c];
    if (O.Size() < 3) continue;
    Vector lo, hi;
    O.Box(lo, hi);
    bool overlap = true;
    for (int i = 0; i < 3; ++i)
      if (lo[i] > uhi[i] || hi[i] < ulo[i]) overlap = false;
    if (!overlap) continue;
    if (!PassesPlane(O, A0, nA) || !PassesPlane(O, B0, nB)) continue;

    // The samples are built once, on the first candidate that passes the cheap tests: A's vertices
    // plus its triangle centroids. They count as complete only when the triangles cover A's area
    // to within 1e-6 relative.
    if (!sampled) {
      sampled = true;
      samples = A.pts;
      double total = 0;
      std::vector<Triangle3D> tris = Triangulate(A);
      for (const Triangle3D& t : tris) {
        samples.push_back(Mul(Add(Add(t.a, t.b), t.c), 1.0 / 3));
        total += t.area;
      }
      complete = !tris.empty() && total >= A.Area() * (1 - 1e-6);
      if (complete && fb.ok) {
        Ring2D r;
        for (const Vector& q : B.pts) {
          double x, y;
          fb.To2D(q, x, y);
          r.x.push_back(x);
          r.y.push_back(y);
        }
        AddRing(b2d, r);
      }
    }
    // Without complete samples or a frame on B, the candidate is kept.
    if (!complete || !fb.ok) {
      kept.push_back(c);
      continue;
    }
    bool retained = false;
    for (const Vector& s : samples) {
      Ring2D shadow;
      bool failed = false;
      for (const Vector& q : O.pts) {
        Vector img;
        // A vertex that cannot be projected onto B's plane from this sample keeps the candidate.
        if (!CentralProjection(s, q, B0, nB, img)) {
          failed = true;
          break;
        }
        double x, y;
        fb.To2D(img, x, y);
        shadow.x.push_back(x);
        shadow.y.push_back(y);
      }
      if (failed) {
        retained = true;
        break;
      }
      XRegion2D tmp;
      XPolygon2D* sp = AddRing(tmp, shadow);
      if (!sp || sp->Vectors() < 3) continue;
      // The candidate is kept when any sample's shadow overlaps B. Points between samples are not
      // tested.
      std::unique_ptr<XRegion2D> in(b2d.ClipInside(sp));
      if (in && !in->IsEmpty()) {
        retained = true;
        break;
      }
    }
    if (retained) kept.push_back(c);
  }
  return kept;
}

XRegion2D VisibleRegion(const Vector& p, const Polygon3D& B, const std::vector<Polygon3D>& obstructors) {
  // Builds a list of pointers to the obstructors and passes it to the overload below.
  std::vector<const Polygon3D*> o;
  o.reserve(obstructors.size());
  for (const Polygon3D& q : obstructors) o.push_back(&q);
  return VisibleRegion(p, B, o);
}

XRegion2D VisibleRegion(const Vector& p, const Polygon3D& B, const std::vector<const Polygon3D*>& obstructors) {
  XRegion2D region;
  PlaneFrame fr(B);
  if (!fr.ok) return region;
  // A p on or behind B's plane, measured along B's normal, gets an empty region.
  if (Polygon3D::Distance(p, fr.o, fr.n) <= 1e-9) return region;
  // Called for every quadrature point: the working polygons keep their storage.
  thread_local Scratch s;
  Ring2D& b = s.target;
  b.x.clear();
  b.y.clear();
  for (const Vector& q : B.pts) {
    double x, y;
    fr.To2D(q, x, y);
    b.x.push_back(x);
    b.y.push_back(y);
  }
  AddRing(region, b);

  Plane planes[6];
  // Without a view volume, B's full outline is returned with no shadows.
  if (!ViewVolume(p, B, fr, planes)) return region;

  Polygon3D& work = s.work;
  Polygon3D& front = s.front;
  Polygon3D& back = s.back;
  Ring2D& shadow = s.shadow;
  for (std::size_t i = 0; i < obstructors.size() && !region.IsEmpty(); ++i) {
    work.pts = obstructors[i]->pts;
    bool kept = work.Size() >= 3;
    for (int k = 0; k < 6 && kept; ++k) kept = ClipToPlane(work, planes[k], front, back);
    if (!kept) continue;
    shadow.x.clear();
    shadow.y.clear();
    bool ok = true;
    for (const Vector& q : work.pts) {
      Vector img;
      if (!CentralProjection(p, q, fr.o, fr.n, img)) {
        ok = false;
        break;
      }
      double x, y;
      fr.To2D(img, x, y);
      shadow.x.push_back(x);
      shadow.y.push_back(y);
    }
    if (!ok || shadow.Size() < 3) continue;
    // moreFollow is false only for the last obstructor, so the near-vertex check runs only when
    // more clips follow. The loop stops early once the region is empty.
    region = SubtractShadow(region, shadow, i + 1 < obstructors.size());
  }
  return region;
}

XRegion2D SubtractShadow(XRegion2D& region, const Ring2D& S, bool moreFollow) {
  XRegion2D R;
  {
    XRegion2D tmp;
    XPolygon2D* sp = AddRing(tmp, S);
    std::unique_ptr<XRegion2D> out(sp ? region.ClipOutside(sp) : nullptr);
    // A null clip result leaves R empty.
    if (out) R = std::move(*out);
  }
  bool suspicious = false;
  const bool convex = S.Convex();
  // An empty result is accepted only when S covers every region vertex; otherwise it is
  // suspicious.
  if (R.IsEmpty() && !region.IsEmpty()) {
    std::vector<Triple> tris;
    bool accepted = convex || EarClip(S, tris);
    for (const XPolygon2D* q = region.first; q && !suspicious; q = q->next)
      for (const XVector2D* v = q->first; v && !suspicious; v = v->next)
        if (!Covers(S, convex, tris, accepted, v->x0, v->y0)) suspicious = true;
  }
  if (!suspicious && moreFollow)
    for (const XPolygon2D* q = R.first; q && !suspicious; q = q->next) suspicious = HasNearVertices(q);
  if (!suspicious) return R;

  // A shadow with fewer than three points or almost no area leaves the library's result as it is.
  if (S.Size() < 3 || std::fabs(S.TwiceArea()) <= 1e-12) return R;
  if (convex) {
    XRegion2D redone;
    if (SubtractConvex(region, S, redone)) return redone;
    return R;
  }
  std::vector<Triple> tris;
  if (!EarClip(S, tris)) return R;
  XRegion2D copy;
  // Works on a copy and subtracts the triangles one after another. A triangle whose SubtractConvex
  // fails is skipped and its area stays in.
  for (XPolygon2D* q = region.first; q; q = q->next) copy.Copy(q, q->data, q->factor);
  for (const Triple& t : tris) {
    if (copy.IsEmpty()) break;
    Ring2D g;
    g.x = {S.x[static_cast<std::size_t>(t.a)], S.x[static_cast<std::size_t>(t.b)], S.x[static_cast<std::size_t>(t.c)]};
    g.y = {S.y[static_cast<std::size_t>(t.a)], S.y[static_cast<std::size_t>(t.b)], S.y[static_cast<std::size_t>(t.c)]};
    XRegion2D next;
    if (SubtractConvex(copy, g, next)) copy = std::move(next);
  }
  return copy;
}

bool SubtractConvex(XRegion2D& region, const Ring2D& G, XRegion2D& result) {
  // result is cleared first. The call returns false for G with fewer than three points, almost no
  // area, or a non-convex outline.
  result.Close();
  const double A2 = G.TwiceArea();
  if (G.Size() < 3 || std::fabs(A2) <= 1e-12 || !G.Convex()) return false;
  double far = 0;
  for (const XPolygon2D* q = region.first; q; q = q->next)
    for (const XVector2D* v = q->first; v; v = v->next)
      for (std::size_t i = 0; i < G.Size(); ++i)
        far = std::max(far, std::hypot(v->x0 - G.x[i], v->y0 - G.y[i]));
  // s = 2·far + 1 makes every rectangle reach past all region vertices; far 10 gives 21.
  const double s = 2 * far + 1;

  XRegion2D rest;
  for (XPolygon2D* q = region.first; q; q = q->next) rest.Copy(q, q->data, q->factor);
  const std::size_t n = G.Size();
  for (std::size_t i = 0; i < n && !rest.IsEmpty(); ++i) {
    std::size_t j = (i + 1) % n;
    double dx = G.x[j] - G.x[i], dy = G.y[j] - G.y[i];
    double l = std::hypot(dx, dy);
    if (l < 1e-12) continue;
    dx /= l;
    dy /= l;
    // For counterclockwise G the direction is reversed, so the outer rectangle lies outside the
    // edge.
    if (A2 > 0) {
      dx = -dx;
      dy = -dy;
    }
    XRegion2D outer, inner;
    AddRect(outer, G.x[i], G.y[i], dx, dy, s);
    AddRect(inner, G.x[i], G.y[i], -dx, -dy, s);
    // The part of rest outside this edge joins result, and rest keeps only the inside part for the
    // next edge. What is left after the last edge lies inside G and is dropped.
    std::unique_ptr<XRegion2D> out(rest.ClipInside(outer.first));
    std::unique_ptr<XRegion2D> in(rest.ClipInside(inner.first));
    if (out) result.Concat(out.get());
    rest.Close();
    if (in) rest = std::move(*in);
  }
  return true;
}

}  // namespace zanmdl

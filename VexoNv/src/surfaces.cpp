/*
 * Groups a zone's faces into plane surfaces, measures them, places the top edges of openings,
 * finds the roofs above them and computes jet and convection coefficients. AddFace collects faces
 * into surfaces and MergeSurfaces joins groups that still touch. MeasureSurface must run next:
 * OpeningCorners, AssignRoof and MapRoofFaces read the normal, offset, frame and outline it sets,
 * and skip or degrade on unmeasured surfaces. Throughout, corners closer than kSamePoint on every
 * axis count as one point.
 */
#include "surfaces.h"

#include <algorithm>
#include <cmath>

#include "network.h"

namespace nv {

namespace {
constexpr double kPi = 3.141592654;
constexpr double kSamePoint = 1e-4;  // m: corners closer than this are one corner

// A per-axis box test, not a Euclidean distance, so points up to kSamePoint·√3 apart still match.
bool Same(const Vector& a, const Vector& b) {
  return std::fabs(a.x - b.x) < kSamePoint && std::fabs(a.y - b.y) < kSamePoint &&
         std::fabs(a.z - b.z) < kSamePoint;
}

// Expects unit vectors; the fabs makes opposite normals count too, so the two sides of one plane
// are parallel.
bool Parallel(const Vector& a, const Vector& b) { return std::fabs(a.Dot(b)) >= 0.99999; }

Vector Sub(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Newell's normal of a ring; its length is twice the ring's area.
Vector RingNormal(const std::vector<Vector>& r) {
  Vector n;
  for (size_t i = 0; i < r.size(); ++i) {
    const Vector& a = r[i];
    const Vector& b = r[(i + 1) % r.size()];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  return n;
}

double Length(const Vector& v) { return std::sqrt(v.Dot(v)); }

// A near-zero vector comes back unchanged, which lets Frame::Make detect a degenerate normal by
// its length.
Vector Unit(Vector v) {
  const double l = Length(v);
  if (l > 1e-12) v *= 1.0 / l;
  return v;
}

// Only vertices are compared, so one shared corner is enough for faces to touch.
bool Touch(const SurfaceFace& a, const SurfaceFace& b) {
  for (const Vector& p : a.edges)
    for (const Vector& q : b.edges)
      if (Same(p, q)) return true;
  return false;
}

bool Touch(const Surface& a, const SurfaceFace& f) {
  for (const SurfaceFace& g : a.faces)
    if (Touch(g, f)) return true;
  return false;
}

// The edge a-b is an edge of face f (either direction).
bool HasEdge(const SurfaceFace& f, const Vector& a, const Vector& b) {
  const size_t n = f.edges.size();
  for (size_t i = 0; i < n; ++i) {
    const Vector& p = f.edges[i];
    const Vector& q = f.edges[(i + 1) % n];
    if ((Same(p, a) && Same(q, b)) || (Same(p, b) && Same(q, a))) return true;
  }
  return false;
}

// The rings made of the edges that belong to one face of the surface only; the largest.
std::vector<Vector> OutlineRing(const Surface& s) {
  // An edge that appears in another face of the surface is interior; the remaining edges form the
  // outer boundary and any holes. For two rectangles sharing one side, that side drops out and six
  // edges remain.
  struct E {
    Vector a, b;
    bool used = false;
  };
  std::vector<E> edges;
  for (size_t i = 0; i < s.faces.size(); ++i) {
    const SurfaceFace& f = s.faces[i];
    const size_t n = f.edges.size();
    for (size_t k = 0; k < n; ++k) {
      const Vector& a = f.edges[k];
      const Vector& b = f.edges[(k + 1) % n];
      bool shared = false;
      for (size_t j = 0; j < s.faces.size() && !shared; ++j)
        if (j != i && HasEdge(s.faces[j], a, b)) shared = true;
      if (!shared) edges.push_back({a, b});
    }
  }
  std::vector<Vector> best;
  double bestArea = -1;
  for (E& start : edges) {
    if (start.used) continue;
    start.used = true;
    std::vector<Vector> ring{start.a};
    Vector end = start.b;
    // Follows unused edges by matching endpoints in either direction; an open chain stops at the
    // break and is still scored as a ring.
    while (!Same(end, ring.front())) {
      E* next = nullptr;
      for (E& e : edges)
        if (!e.used && (Same(e.a, end) || Same(e.b, end))) {
          next = &e;
          break;
        }
      if (!next) break;
      next->used = true;
      ring.push_back(end);
      end = Same(next->a, end) ? next->b : next->a;
    }
    // The Newell length is twice the area, which is enough for comparing rings.
    const double area = Length(RingNormal(ring));
    if (area > bestArea) bestArea = area, best = std::move(ring);
  }
  return best;
}
}  // namespace

// u is taken perpendicular to both the vertical and n, so it is horizontal; v is then n crossed
// with u, and u is rebuilt from v and n so the three axes are exactly orthogonal.
bool Frame::Make(const Vector& normal) {
  n = Unit(normal);
  ok = Length(n) > 0.5;
  if (!ok) return false;
  const Vector z(0, 0, 1);
  u = Vector(1, 0, 0);
  if (std::fabs(n.Dot(z)) < 0.999) {
    z.Cross(n, u);
    u = Unit(u);
  } else if (std::fabs(n.Dot(u)) > 0.707) {
    u = Vector(0, 1, 0);
  }
  n.Cross(u, v);
  v = Unit(v);
  v.Cross(n, u);
  u = Unit(u);
  return true;
}

// The inverse of To2d for an orthonormal frame: To3d(To2d(p), p·n) gives p back.
Vector Frame::To3d(Pt2 q, double w) const {
  return {u.x * q.x + v.x * q.y + n.x * w, u.y * q.x + v.y * q.y + n.y * w, u.z * q.x + v.z * q.y + n.z * w};
}

void AddFace(std::vector<Surface>& surfaces, FaceInput in) {
  SurfaceFace face;
  face.key = in.key;
  face.edges = std::move(in.edges);
  // Without a separate geometry ring the face's own vertex ring is used for areas too.
  face.geom = in.geom.empty() ? face.edges : std::move(in.geom);
  face.normal = Unit(RingNormal(face.edges));
  face.engine = in.engine;
  // The newest surfaces are looked at first.
  for (auto s = surfaces.rbegin(); s != surfaces.rend(); ++s) {
    for (SurfaceFace& f : s->faces) {
      if (!Parallel(f.normal, face.normal)) continue;
      // A null key never matches, so keyless faces are always placed by touching; a repeated key
      // adds no second face.
      if (f.key == face.key && face.key) {
        if (in.kind == kSurfaceRoof) {
          s->kind = kSurfaceRoof;
          f.geom = std::move(face.geom);
        }
        return;
      }
      if (!Touch(f, face)) continue;
      s->faces.push_back(std::move(face));
      return;
    }
  }
  Surface& s = surfaces.emplace_back();
  s.kind = in.kind;
  s.faces.push_back(std::move(face));
}

// Only the first face's normal of each surface is compared. After each merge the scan restarts,
// because erase shifts the indexes and the grown surface may now touch an earlier one.
void MergeSurfaces(std::vector<Surface>& surfaces) {
  bool merged = true;
  while (merged) {
    merged = false;
    for (size_t i = 0; i < surfaces.size() && !merged; ++i) {
      for (size_t j = i + 1; j < surfaces.size() && !merged; ++j) {
        Surface& a = surfaces[i];
        Surface& b = surfaces[j];
        if (a.faces.empty() || b.faces.empty() || !Parallel(a.faces[0].normal, b.faces[0].normal)) continue;
        bool touch = false;
        for (const SurfaceFace& f : b.faces)
          if (Touch(a, f)) {
            touch = true;
            break;
          }
        if (!touch) continue;
        // The merged surface keeps the kind of the earlier surface; the later surface's kind is
        // dropped.
        for (SurfaceFace& f : b.faces) a.faces.push_back(std::move(f));
        surfaces.erase(surfaces.begin() + static_cast<long>(j));
        merged = true;
      }
    }
  }
}

double RingArea3(const std::vector<Vector>& r) { return 0.5 * Length(RingNormal(r)); }

// Shoelace sum, positive for counterclockwise rings: the unit square (0,0),(1,0),(1,1),(0,1) gives
// 2, halved to 1.
double RingArea(const std::vector<Pt2>& r) {
  double a = 0;
  for (size_t i = 0; i < r.size(); ++i) {
    const Pt2& p = r[i];
    const Pt2& q = r[(i + 1) % r.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return 0.5 * a;
}

bool InsideRing(const std::vector<Pt2>& r, Pt2 p, double band) {
  bool inside = false;
  const size_t n = r.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const Pt2& a = r[i];
    const Pt2& b = r[j];
    // On the boundary: within the band of the edge a-b.
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    if (ex * ex + ey * ey <= band * band) return true;
    // Crossing test; the division is defined because the condition requires a.y and b.y to lie on
    // opposite sides of p.y. An empty ring skips the loop and is outside.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

bool MeasureSurface(Surface& s) {
  s.measured = false;
  s.outline.clear();
  if (s.faces.empty()) return false;
  const std::vector<Vector> ring = OutlineRing(s);
  Vector normal = RingNormal(ring);
  if (Length(normal) < 1e-9 || ring.size() < 3) return false;
  // The outline runs either way round; its normal is taken on the side of the first face.
  if (normal.Dot(s.faces[0].normal) < 0) normal *= -1.0;
  normal = Unit(normal);
  // The tilt is measured from the upward vertical: 0 for a face looking up, 90 for a wall, 180 for
  // one looking down.
  s.tilt = std::atan2(std::sqrt(normal.x * normal.x + normal.y * normal.y), normal.z) * 180.0 / kPi;
  s.normal = normal;
  // Flipped after the tilt and before the offset, so points below a roof get a positive Distance;
  // the frame still uses the unflipped normal.
  if (s.kind == kSurfaceRoof && s.normal.z > 0) s.normal *= -1.0;
  s.offset = -s.normal.Dot(ring.front());
  if (!s.frame.Make(normal)) return false;
  double perimeter = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    s.outline.push_back(s.frame.To2d(ring[i]));
    perimeter += Length(Sub(ring[(i + 1) % ring.size()], ring[i]));
  }
  const double outlineArea = std::fabs(RingArea(s.outline));
  // For a 4 × 3 m outline, 4 · 12 / 14 gives an lv of about 3.43 m.
  s.lv = perimeter > 0 ? 4.0 * outlineArea / perimeter : 0.0;

  // Dimensions in the frame of the first face's geometry.
  Frame first;
  if (!first.Make(RingNormal(s.faces[0].geom))) return false;
  double area = 0, ymin = 1e300, ymax = -1e300;
  for (const SurfaceFace& f : s.faces) {
    area += 0.5 * Length(RingNormal(f.geom));
    for (const Vector& p : f.geom) {
      const double y = first.To2d(p).y;
      ymin = std::min(ymin, y);
      ymax = std::max(ymax, y);
    }
  }
  s.area = area;
  s.height = ymax > ymin ? ymax - ymin : 0.0;
  // The height is the extent along the first face's v axis; an area of 12 m2 over an extent of 3 m
  // gives a width of 4 m.
  s.width = s.height > 0 ? area / s.height : 0.0;
  s.lh = perimeter > 0 ? 4.0 * area / perimeter : 1e-5;
  s.measured = true;
  return true;
}

// Expects MeasureSurface to have set the roof's frame first.
void MapRoofFaces(Surface& roof) {
  for (SurfaceFace& f : roof.faces) {
    f.roofOutline.clear();
    for (const Vector& p : f.geom) f.roofOutline.push_back(roof.frame.To2d(p));
  }
}

void OpeningCorners(const Vector& hostNormal, const Vector& centre, double W, double H, double A, double f,
                    const Surface& s, Vector corners[2]) {
  Frame host;
  if (!host.Make(hostNormal)) {
    corners[0] = corners[1] = centre;
    return;
  }
  const Pt2 c = host.To2d(centre);
  const double w = centre.Dot(host.n);
  // The top edge's offset above the centre is half the height implied by area and width, shifted
  // by the position fraction and capped at H/2. W=1, A=0.5, H=1: f=0.5 gives 0.25, while f=1 gives
  // 0.75, capped to 0.5.
  double a = (W > 1e-9 ? A / W * 0.5 : 0.0) + (f - 0.5) * H;
  a = std::min(a, H * 0.5);
  corners[0] = host.To3d({c.x - W * 0.5, c.y + a}, w);
  corners[1] = host.To3d({c.x + W * 0.5, c.y + a}, w);
  if (!s.measured) return;
  for (int k = 0; k < 2; ++k) {
    const double d = s.Distance(corners[k]);
    if (std::fabs(d) > 1e-5) {
      Vector m = s.normal;
      // A factor of 1.001 leaves the corner at −0.001·d, just past the plane on the side opposite
      // to where it started.
      m *= -1.001 * d;
      corners[k] += m;
    }
  }
}

bool AssignRoof(Opening& o, std::vector<Surface*>& roofs, double minRoofDist) {
  o.roof = nullptr;
  o.roofDist = 0;
  Surface* best = nullptr;
  double bestDist = 0;
  Pt2 q[2];
  for (Surface* r : roofs) {
    if (!r->measured) continue;
    const double d = std::fabs(r->Distance(o.corner[0]));
    // The candidate distance uses corner 0 only; a roof at equal distance met later replaces the
    // earlier one.
    if (best && d > bestDist) continue;
    Pt2 p[2];
    bool inside = true;
    for (int k = 0; k < 2 && inside; ++k) {
      Vector onPlane = r->normal;
      onPlane *= -r->Distance(o.corner[k]);
      onPlane += o.corner[k];
      p[k] = r->frame.To2d(onPlane);
      // Each corner is projected onto the roof plane and must lie within its outline or a 1 mm
      // band around it.
      inside = InsideRing(r->outline, p[k], 1e-3);
    }
    if (!inside) continue;
    best = r;
    bestDist = d;
    q[0] = p[0];
    q[1] = p[1];
  }
  if (!best) return false;
  o.roof = best;
  o.roofCorner[0] = q[0];
  o.roofCorner[1] = q[1];
  const double dx = q[1].x - q[0].x, dy = q[1].y - q[0].y;
  const double l = std::sqrt(dx * dx + dy * dy);
  o.along = l > 1e-12 ? Pt2{dx / l, dy / l} : Pt2{1, 0};
  // The jet leaves the edge into the roof: toward the middle of the outline.
  Pt2 mid;
  // The vertex average of the outline, not its area centroid, decides which way across points.
  for (const Pt2& p : best->outline) mid.x += p.x, mid.y += p.y;
  mid.x /= static_cast<double>(best->outline.size());
  mid.y /= static_cast<double>(best->outline.size());
  o.across = {o.along.y, -o.along.x};
  if ((mid.x - q[0].x) * o.across.x + (mid.y - q[0].y) * o.across.y < 0) o.across = {-o.along.y, o.along.x};
  double mean = 0.5 * (best->Distance(o.corner[0]) + best->Distance(o.corner[1]));
  if (std::fabs(mean) < 1e-5) mean = 0;
  o.roofDist = std::fabs(mean);
  // The roof and roofDist stay set even when the opening is too far below to join the jets.
  if (mean >= minRoofDist) return false;
  best->jets.push_back(&o);
  return true;
}

double JetCoefficient(bool fisher, int jets, double sumFlow, double sumWidth, double sumVelocity, double volume) {
  if (jets <= 0) return 0;
  // Flow × 3600 / volume, e.g. 0.5 × 3600 / 900 = 2, gives 0.49 · 2^0.8 ≈ 0.85.
  if (fisher) return volume > 1e-9 ? 0.49 * std::pow(sumFlow * 3600.0 / volume, 0.8) : 0.0;
  return 1.35 * std::pow(sumWidth / jets, 0.074) * std::pow(sumVelocity / jets, 0.772);
}

double JetThrow(double H, double dT, double u, double T, double ksa, double ka, double A) {
  // With H=1, dT=10, u=1 and T=20 the number is 98.2/293.15 ≈ 0.335, so with ksa, ka and A equal
  // to 1 the throw is about 0.19/0.579 ≈ 0.33 m. A zero u gives inf or NaN, which the test below
  // rejects.
  const double ar = 9.82 * H * std::fabs(dT) / (u * u * (T + 273.15));
  // Without a temperature difference the number vanishes and the jet would never fall.
  if (!(ar > 1e-9) || !std::isfinite(ar) || A <= 0) return 0;
  return 0.19 * ksa * ka * std::sqrt(A) / std::sqrt(ar);
}

double CoveredCoefficient(double T, double Ts, double To, double Rs, double covered, double rest, double c) {
  if (std::fabs(T - Ts) <= 1e-5 || Rs <= 0 || covered + rest <= 0) return 0;
  // The uncovered part conducts (T−Ts)/Rs and the covered part c·(To−Ts); the sum over the total
  // area is divided by T−Ts, which gives one coefficient relative to the zone air.
  return ((T - Ts) * rest / Rs + covered * c * (To - Ts)) / ((rest + covered) * (T - Ts));
}

}  // namespace nv

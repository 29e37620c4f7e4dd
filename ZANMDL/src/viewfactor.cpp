// View factors between faces: contour integrals, the view from a point, obstructed factors
// with adaptive subdivision, and the face operations the engine's long-wave set-up calls.
#include "zanmdl/viewfactor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "zanmdl/entities.h"

namespace {

constexpr double kPi = 3.141592654;
constexpr double kTwoPi = 6.283185308;

inline Vector Sub(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector Add(const Vector& a, const Vector& b) { return Vector(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector Mul(const Vector& a, double f) { return Vector(a.x * f, a.y * f, a.z * f); }
inline Vector Cr(const Vector& a, const Vector& b) {
  return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline double Len(const Vector& a) { return std::sqrt(a.Dot(a)); }
inline Vector Mid(const Vector& a, const Vector& b) { return Mul(Add(a, b), 0.5); }

// Finds the roots of the degree-n Legendre polynomial by Newton steps on its three-term
// recurrence. Only half of the roots are found, because they are symmetric about 0. Nodes are
// mapped from [-1,1] to [0,1], and the usual weights 2/((1-z²)P'²) are halved to suit that
// interval. Example n = 1: the root is z = 0, giving node 0.5 with weight 1.
zanmdl::GaussRule BuildRule(int n) {
  zanmdl::GaussRule r;
  r.n = n;
  const int half = (n + 1) / 2;
  for (int i = 0; i < half; ++i) {
    double z = std::cos(kPi * (i + 0.75) / (n + 0.5));
    double pp = 0;
    for (int it = 0; it < 100; ++it) {
      double p1 = 1, p2 = 0;
      for (int j = 1; j <= n; ++j) {
        double p3 = p2;
        p2 = p1;
        p1 = ((2.0 * j - 1) * z * p2 - (j - 1.0) * p3) / j;
      }
      pp = n * (z * p1 - p2) / (z * z - 1);
      double z1 = z;
      z = z1 - p1 / pp;
      if (std::fabs(z - z1) <= 1e-6) break;
    }
    const double w = 1 / ((1 - z * z) * pp * pp);
    r.t[i] = (1 - z) / 2;
    r.t[n - 1 - i] = (1 + z) / 2;
    r.w[i] = w;
    r.w[n - 1 - i] = w;
  }
  return r;
}

// `s` is a squared distance. Arguments up to 1e-5 give 0 instead of a logarithm of a near-zero
// value.
inline double G(double s) { return s > 1e-5 ? (std::log(s) - 3) * s : 0; }
// s ln s tends to 0: a node exactly on a vertex of the other edge adds nothing.
inline double LnTerm(double r2, double f) { return r2 > 0 ? std::log(r2) * f : 0; }

// True when some vertex of P lies more than 1e-9 on the side of the plane through `o` that `n`
// points to.
bool AnyInFront(const Polygon3D& P, const Vector& o, const Vector& n) {
  for (const Vector& q : P.pts)
    if (Polygon3D::Distance(q, o, n) > 1e-9) return true;
  return false;
}

// Sums a double line integral over every pair of edges of X and Y. The X edge is integrated with n
// nodes, and the Y edge in closed form at each node. Zero-length edges and nearly perpendicular
// pairs are skipped, because the cosine `c` scales each pair's term.
double Contour(const Polygon3D& X, const Polygon3D& Y, int n) {
  std::unique_ptr<double[]> tm, wm;
  const double* t;
  const double* w;
  // Below 32 nodes the Gauss table is used. From 32 nodes up, n equal intervals are sampled at
  // their midpoints, e.g. n = 40 gives nodes 0.0125, 0.0375, … with weights 0.025.
  if (n < 32) {
    const zanmdl::GaussRule& rule = zanmdl::GaussLegendre(n);
    t = rule.t;
    w = rule.w;
    n = rule.n;
  } else {
    tm.reset(new double[static_cast<std::size_t>(n)]);
    wm.reset(new double[static_cast<std::size_t>(n)]);
    for (int k = 0; k < n; ++k) {
      tm[static_cast<std::size_t>(k)] = (k + 0.5) / n;
      wm[static_cast<std::size_t>(k)] = 1.0 / n;
    }
    t = tm.get();
    w = wm.get();
  }
  double sum = 0;
  const std::size_t nx = X.Size(), ny = Y.Size();
  for (std::size_t b = 0; b < ny; ++b) {
    const Vector& Q0 = Y.pts[b];
    const Vector& Q1 = Y.pts[(b + 1) % ny];
    const Vector e = Sub(Q1, Q0);
    const double Le = Len(e);
    if (Le < 1e-5) continue;
    for (std::size_t a = 0; a < nx; ++a) {
      const Vector& P0 = X.pts[a];
      const Vector& P1 = X.pts[(a + 1) % nx];
      const Vector d = Sub(P1, P0);
      const double Ld = Len(d);
      if (Ld < 1e-5) continue;
      const double c = d.Dot(e) / (Ld * Le);
      if (std::fabs(c) <= 1e-5) continue;
      double S = 0;
      bool closed = false;
      for (int k = 0; k < n; ++k) {
        const Vector P = Add(P0, Mul(d, t[k]));
        const Vector u = Sub(P, Q0), v = Sub(Q1, P);
        const Vector ue = Cr(u, e);
        const double h2 = ue.Dot(ue);
        // A node on the line of a parallel Y edge replaces the pair's whole quadrature with the
        // closed form. `break` then leaves the node loop, and `closed` keeps the partial sum out.
        if (h2 < 1e-5 && std::fabs(c) > 0.99999) {
          // Collinear edges: the double integral of ln r in closed form.
          auto d2 = [](const Vector& p, const Vector& q) {
            Vector r = Sub(p, q);
            return r.Dot(r);
          };
          sum += 0.25 * (G(d2(P1, Q0)) + G(d2(P0, Q1)) - G(d2(P0, Q0)) - G(d2(P1, Q1)));
          closed = true;
          break;
        }
        const double r1 = u.Dot(u), r2 = v.Dot(v);
        // h2/(r1·r2) is sin² of the angle the Y edge subtends at P, because u×e equals u×v.
        double arg = r1 * r2 > 0 ? std::sqrt(h2 / (r1 * r2)) : 0;
        arg = std::clamp(arg, -1.0, 1.0);
        double phi = std::asin(arg);
        // asin only gives angles up to π/2. By the law of cosines the angle is obtuse when Le²
        // exceeds r1 + r2.
        if (Le * Le > r1 + r2) phi = kPi - phi;
        S += w[k] * Ld * (LnTerm(r1, u.Dot(e)) + LnTerm(r2, v.Dot(e)) + 2 * std::sqrt(h2) * phi);
      }
      if (!closed) sum += (S / (2 * Le) - Ld * Le) * c;
    }
  }
  return sum;
}

// Computes the view factor from X to Y as |contour sum| / (2π · area of X).
double PolygonVF(const Polygon3D& X, const Polygon3D& Y, int n, int depth) {
  if (X.Size() < 3 || Y.Size() < 3) return 0;
  const Vector nX = X.Normal(), nY = Y.Normal();
  const Vector& X0 = X.pts[0];
  const Vector& Y0 = Y.pts[0];
  // Coplanar polygons see nothing of each other.
  if (std::fabs(nX.Dot(nY)) > 0.99999 && std::fabs(nX.Dot(Sub(Y0, X0))) < 1e-5) return 0;
  // Parts split off lie on one side of the plane; the depth only guards against rounding.
  if (depth < 8) {
    Polygon3D f, b;
    // X straddling Y's plane: each part is taken alone, and the results are weighted by area
    // because the factor is per unit of X's area.
    if (zanmdl::SplitByPlane(X, Y0, nY, 1e-9, f, b)) {
      const double af = f.Area(), ab = b.Area();
      if (af + ab < 1e-5) return 0;
      return (PolygonVF(f, Y, n, depth + 1) * af + PolygonVF(b, Y, n, depth + 1) * ab) / (af + ab);
    }
    // Y straddling X's plane: the factors to the two parts of the target add up.
    if (zanmdl::SplitByPlane(Y, X0, nX, 1e-9, f, b))
      return PolygonVF(X, b, n, depth + 1) + PolygonVF(X, f, n, depth + 1);
  }
  // Unless each polygon has a vertex in front of the other's plane, nothing is exchanged.
  if (!AnyInFront(Y, X0, nX)) return 0;
  if (!AnyInFront(X, Y0, nY)) return 0;
  const double area = X.Area();
  if (!(area > 1e-5)) return 0;
  return std::fabs(Contour(X, Y, n)) / kTwoPi / area;
}

// Computes the factor from a small surface at `p` with normal `n` to polygon Y. For each edge, the
// angle it subtends at `p` is multiplied by the component along `n` of the unit normal of the
// plane through `p` and the edge, and the sum is divided by 2π. Parts of Y behind the point's
// plane are split off and then count nothing.
double PointVF(const Vector& p, const Vector& n, const Polygon3D& Y, int depth) {
  if (Y.Size() < 3) return 0;
  if (depth < 4) {
    Polygon3D f, b;
    if (zanmdl::SplitByPlane(Y, p, n, 1e-9, f, b)) return PointVF(p, n, f, depth + 1) + PointVF(p, n, b, depth + 1);
  }
  if (!AnyInFront(Y, p, n)) return 0;
  double sum = 0;
  const std::size_t m = Y.Size();
  for (std::size_t i = 0; i < m; ++i) {
    Vector a = Sub(Y.pts[i], p), b = Sub(Y.pts[(i + 1) % m], p);
    const double la = Len(a), lb = Len(b);
    // Edges with an end at `p`, or seen edge-on from `p`, add nothing.
    if (la < 1e-12 || lb < 1e-12) continue;
    a = Mul(a, 1 / la);
    b = Mul(b, 1 / lb);
    Vector mm = Cr(a, b);
    const double lm = Len(mm);
    if (lm < 1e-12) continue;
    sum += std::acos(std::clamp(a.Dot(b), -1.0, 1.0)) * Mul(mm, 1 / lm).Dot(n);
  }
  return std::fabs(sum) / kTwoPi;
}

// Gives the area-weighted mean distance from P's centroid to the centroids of the obstructions.
// The result is 0 when they have no area.
double AreaMean(const Polygon3D& P, const std::vector<const Polygon3D*>& O) {
  const Vector c = P.Centroid();
  double total = 0, sum = 0;
  for (const Polygon3D* o : O) {
    if (!o || o->Size() < 3) continue;
    const double a = o->Area();
    total += a;
    sum += a * Len(Sub(o->Centroid(), c));
  }
  return total > 1e-12 ? sum / total : 0;
}

// Holds what stays fixed over a refinement: the target, the obstructions, and `m0`, the smaller of
// the two areas, which scales the error test.
struct Refinement {
  const Polygon3D& Y;
  const std::vector<const Polygon3D*>& O;
  double m0;
};

double Adaptive(const Refinement& r, const Polygon3D& X, int level);

// The area-weighted value over the pieces of X; false when the pieces have no area.
bool SubdividedValue(const Refinement& r, const Polygon3D& X, int level, double& value) {
  double num = 0, den = 0;
  for (const Polygon3D& piece : zanmdl::Subdivide(X)) {
    const double a = piece.Area();
    num += a * Adaptive(r, piece, level + 1);
    den += a;
  }
  if (!(den > 1e-12)) return false;
  value = num / den;
  return true;
}

// Level 0 always splits once. A piece then compares its 3-point and 4-point results and splits
// again while they differ, stopping at level 4. A triangle or quadrilateral therefore ends in at
// most 4⁴ = 256 pieces. Example: m0 = 10, a piece of area 2.5, f3 = 0.2 and f4 = 0.2001 give delta
// = 2.5 · 0.0001 / 10 = 2.5e-5, which exceeds 1e-5, so the piece splits.
double Adaptive(const Refinement& r, const Polygon3D& X, int level) {
  double value = 0;
  if (level == 0 && SubdividedValue(r, X, level, value)) return value;
  const double f3 = zanmdl::ObstructedViewFactor(X, r.Y, r.O, 3);
  const double f4 = zanmdl::ObstructedViewFactor(X, r.Y, r.O, 4);
  const double delta = r.m0 > 1e-12 ? X.Area() * std::fabs(f4 - f3) / r.m0 : std::fabs(f4 - f3);
  if (delta <= 1e-5 || level >= 4) return f4;
  if (SubdividedValue(r, X, level, value)) return value;
  return f4;
}

}  // namespace

namespace zanmdl {

// The table is built once on first use and holds rules with 1 to 31 points; entry 0 is never
// returned. An `n` below 1 gets the 1-point rule, and an `n` above 31 gets the 31-point rule.
const GaussRule& GaussLegendre(int n) {
  static const std::array<GaussRule, 32> rules = [] {
    std::array<GaussRule, 32> r{};
    for (int i = 1; i < 32; ++i) r[static_cast<std::size_t>(i)] = BuildRule(i);
    return r;
  }();
  return rules[static_cast<std::size_t>(std::clamp(n, 1, 31))];
}

// A count below 1 is raised to 1. From 32 up, Contour switches to the midpoint rule.
double PolygonViewFactor(const Polygon3D& X, const Polygon3D& Y, int n) { return PolygonVF(X, Y, std::max(n, 1), 0); }

double PointViewFactor(const Vector& p, const Vector& n, const Polygon3D& Y) { return PointVF(p, n, Y, 0); }

// Without obstructions this falls back to the contour method. Otherwise it averages point factors
// over X: at each sample, VisibleRegion gives the parts of Y seen past O as 2D polygons in Y's
// plane frame, and these are lifted back to 3D and summed. With n = 3, each triangle takes 9
// samples.
double ObstructedViewFactor(const Polygon3D& X, const Polygon3D& Y, const std::vector<const Polygon3D*>& O, int n) {
  if (O.empty()) return PolygonViewFactor(X, Y, n);
  const GaussRule& g = GaussLegendre(std::clamp(n, 1, 31));
  const std::vector<Triangle3D> tris = Triangulate(X);
  double S = 0;
  for (const Triangle3D& t : tris) S += t.area;
  if (tris.empty() || S < 1e-12) return 0;
  const Vector nX = X.Normal();
  const PlaneFrame fy(Y);
  Polygon3D piece;
  double sum = 0;
  for (const Triangle3D& t : tris) {
    for (int j = 0; j < g.n; ++j) {
      for (int k = 0; k < g.n; ++k) {
        const double tj = g.t[j], tk = g.t[k];
        // Maps the unit square onto the triangle with the edge at tj = 0 collapsed to vertex a.
        // The area element is then 2·area·tj dtj dtk, which the weight below carries.
        const Vector p = Add(Add(Mul(t.a, 1 - tj), Mul(t.b, tj * (1 - tk))), Mul(t.c, tj * tk));
        XRegion2D region = VisibleRegion(p, Y, O);
        double fp = 0;
        for (const XPolygon2D* q = region.first; q; q = q->next) {
          piece.pts.clear();
          for (const XVector2D* v = q->first; v; v = v->next) piece.pts.push_back(fy.To3D(v->x0, v->y0));
          if (piece.Size() >= 3) fp += PointViewFactor(p, nX, piece);
        }
        sum += g.w[j] * g.w[k] * tj * 2 * t.area * fp;
      }
    }
  }
  return sum / S;
}

// Splits triangles into four through their edge midpoints, with the middle piece as (ab, bc, ca).
// Quadrilaterals split into four around M, the midpoint of the line joining the midpoints of AB
// and CD. Any other polygon gives the triangles of its triangulation.
std::vector<Polygon3D> Subdivide(const Polygon3D& X) {
  std::vector<Polygon3D> out;
  if (X.Size() == 3) {
    const Vector &A = X[0], &B = X[1], &C = X[2];
    const Vector ab = Mid(A, B), bc = Mid(B, C), ca = Mid(C, A);
    out = {{A, ab, ca}, {ab, B, bc}, {ca, bc, C}, {ab, bc, ca}};
  } else if (X.Size() == 4) {
    const Vector &A = X[0], &B = X[1], &C = X[2], &D = X[3];
    const Vector ab = Mid(A, B), bc = Mid(B, C), cd = Mid(C, D), da = Mid(D, A), M = Mid(ab, cd);
    out = {{A, ab, M, da}, {ab, B, bc, M}, {M, bc, C, cd}, {da, M, cd, D}};
  } else {
    for (const Triangle3D& t : Triangulate(X)) out.push_back({t.a, t.b, t.c});
  }
  return out;
}

double AdaptiveViewFactor(const Polygon3D& X, const Polygon3D& Y, const std::vector<const Polygon3D*>& O) {
  const Refinement r{Y, O, std::min(X.Area(), Y.Area())};
  return Adaptive(r, X, 0);
}

// Returns the area of X times the view factor from X to Y. When there are obstructions, X becomes
// the smaller polygon, so the adaptive integration runs over the smaller area. Unobstructed pairs
// use the 8-point contour rule with A as given.
double ExchangeArea(const Polygon3D& A, const Polygon3D& B, const std::vector<const Polygon3D*>& O) {
  const Polygon3D* X = &A;
  const Polygon3D* Y = &B;
  if (!O.empty() && A.Size() >= 3 && B.Size() >= 3) {
    const double aA = A.Area(), aB = B.Area();
    if (aA + aB > 0) {
      bool swap = aA - aB > 1e-9 * (aA + aB);
      if (std::fabs(aA - aB) <= 1e-9 * (aA + aB)) {
        // Equal areas: integrate over the one farther from the obstructions.
        const double dA = AreaMean(A, O), dB = AreaMean(B, O);
        swap = dA + dB > 0 && dB - dA > 1e-9 * (dA + dB);
      }
      if (swap) std::swap(X, Y);
    }
  }
  const double F = O.empty() ? PolygonViewFactor(*X, *Y, 8) : AdaptiveViewFactor(*X, *Y, O);
  return X->Area() * F;
}

}  // namespace zanmdl

// ---- Face operations ----

using namespace zanmdl;

// Returns false as soon as the plane of one face has vertices of other faces clearly on both sides
// of it. Faces with fewer than 3 points are skipped, and a list with none usable counts as convex.
bool Face::RoomFacesAreConvex(std::vector<Face*>& faces) {
  std::vector<Polygon3D> P;
  P.reserve(faces.size());
  for (Face* f : faces) P.push_back(FacePolygon(f, nullptr, nullptr));
  Vector lo(1.7976931348623157e308, 1.7976931348623157e308, 1.7976931348623157e308);
  Vector hi = Mul(lo, -1);
  bool any = false;
  for (const Polygon3D& p : P) {
    if (p.Size() < 3) continue;
    any = true;
    Vector a, b;
    p.Box(a, b);
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], a[i]);
      hi[i] = std::max(hi[i], b[i]);
    }
  }
  if (!any) return true;
  // The tolerance follows the size of the room: a bounding-box diagonal of 10 gives 1e-8. A box
  // with no extent falls back to 1e-9.
  double tau = 1e-9 * Len(Sub(hi, lo));
  if (tau == 0) tau = 1e-9;
  for (std::size_t i = 0; i < P.size(); ++i) {
    if (P[i].Size() < 3) continue;
    const Vector n = P[i].Normal();
    const Vector& p0 = P[i].pts[0];
    bool above = false, below = false;
    for (std::size_t j = 0; j < P.size(); ++j) {
      if (j == i) continue;
      for (const Vector& q : P[j].pts) {
        const double s = Sub(q, p0).Dot(n);
        if (s > tau) above = true;
        if (s < -tau) below = true;
      }
    }
    if (above && below) return false;
  }
  return true;
}

// In a convex room no face can stand between two others, so the exchange is computed without
// obstructions. Otherwise every other face in the list is a candidate, and SelectObstructors picks
// from them.
double Face::ViewObstructed(Face* other, std::vector<Face*>& faces, bool convex, Vector3d* normal,
                            Vector3d* otherNormal) {
  if (!other) return 0;
  Cell* K = CommonCell(faces);
  const Polygon3D PA = FacePolygon(this, K, normal);
  const Polygon3D PB = FacePolygon(other, K, otherNormal);
  if (convex) return ExchangeArea(PA, PB, {});
  std::vector<Polygon3D> candidates;
  candidates.reserve(faces.size());
  for (Face* f : faces)
    if (f && f != this && f != other) candidates.push_back(FacePolygon(f, K, nullptr));
  std::vector<const Polygon3D*> O;
  // O points into `candidates`, so `candidates` must not change once O is built.
  for (std::size_t i : SelectObstructors(PA, PB, candidates)) O.push_back(&candidates[i]);
  return ExchangeArea(PA, PB, O);
}

double Face::ViewObstructedCrossRoom(Face* other, std::vector<Face*>& faces, std::vector<Polygon3D>& extra,
                                     Vector3d* normal, Vector3d* otherNormal, Face* opening,
                                     Vector3d* openingNormal, int* rejected) {
  if (!other) return 0;
  Cell* K = CommonCell(faces);
  const Polygon3D PA = FacePolygon(this, K, normal);
  const Polygon3D PB = FacePolygon(other, K, otherNormal);
  // Extra polygons come first, so any selected index below extra.size() is one of them.
  std::vector<Polygon3D> candidates(extra.begin(), extra.end());
  for (Face* f : faces)
    if (f && f != this && f != other) candidates.push_back(FacePolygon(f, K, nullptr));
  std::vector<const Polygon3D*> O;
  std::size_t fromExtra = 0;
  for (std::size_t i : SelectObstructors(PA, PB, candidates)) {
    O.push_back(&candidates[i]);
    if (i < extra.size()) ++fromExtra;
  }
  const Polygon3D open = opening ? FacePolygon(opening, nullptr, openingNormal) : Polygon3D();
  const double E = ExchangeArea(PA, PB, O);
  if (fromExtra == 0) {
    // No wall around the opening hides anything: the view cannot exceed that of the opening.
    const double E0 = PA.Size() >= 3 && open.Size() >= 3 ? ExchangeArea(PA, open, {}) : 0;
    // The 5% allowance admits results slightly above the bound. Example: E0 = 2 accepts up to 2.1,
    // so E = 2.2 is counted in `rejected` and returns 0.
    if (E > 1.05 * E0) {
      if (rejected) ++*rejected;
      return 0;
    }
  }
  return E;
}

// Gives the wall with the hole cut out, as 3D polygons in the wall's plane oriented along the
// wall's normal. The result is empty when the wall has fewer than 3 points or no plane frame can
// be made from it.
std::vector<Polygon3D> Face::WallMinusHoleObstructor(Face* hole) {
  std::vector<Polygon3D> result;
  const Polygon3D W = FacePolygon(this, nullptr, nullptr);
  if (W.Size() < 3) return result;
  Polygon3D PH = FacePolygon(hole, nullptr, nullptr);
  const Vector n = W.Normal();
  // The hole is turned to the wall's normal, so both rings are flattened in the same turning
  // direction.
  PH.Orient(n);
  const PlaneFrame fr(W);
  if (!fr.ok) return result;
  Ring2D w, h;
  for (const Vector& q : W.pts) {
    double x, y;
    fr.To2D(q, x, y);
    w.x.push_back(x);
    w.y.push_back(y);
  }
  for (const Vector& q : PH.pts) {
    double x, y;
    fr.To2D(q, x, y);
    h.x.push_back(x);
    h.y.push_back(y);
  }
  XRegion2D region;
  AddRing(region, w);
  XRegion2D R;
  // When the convex subtraction fails, the wall is clipped outside the hole ring. A hole of fewer
  // than 3 points leaves the whole wall.
  if (!SubtractConvex(region, h, R)) {
    if (PH.Size() > 2) {
      XRegion2D tmp;
      std::unique_ptr<XRegion2D> out(region.ClipOutside(AddRing(tmp, h)));
      if (out) R = std::move(*out);
    } else {
      R = std::move(region);
    }
  }
  for (const XPolygon2D* q = R.first; q; q = q->next) {
    Polygon3D p;
    for (const XVector2D* v = q->first; v; v = v->next) p.pts.push_back(fr.To3D(v->x0, v->y0));
    p.Orient(n);
    if (p.Size() >= 3) result.push_back(std::move(p));
  }
  return result;
}

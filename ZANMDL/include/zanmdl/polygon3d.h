#pragma once
// Plane polygons in space built from faces, and what one polygon can see of another: the
// choice of the polygons that can hide part of a target, and the part of the target that is
// visible from a point (the target minus the shadows cast on its plane). Points in metres.
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "geom5/geom5.h"
#include "zanmdl/api.h"

class Face;
class Cell;
class Vector3d;

// An ordered ring of points; the normal follows the right-hand rule along the ring.
class ZANMDL_API Polygon3D {
 public:
  std::vector<Vector> pts;

  Polygon3D() = default;
  Polygon3D(std::initializer_list<Vector> p) : pts(p) {}

  std::size_t Size() const { return pts.size(); }
  bool Empty() const { return pts.empty(); }
  const Vector& operator[](std::size_t i) const { return pts[i]; }

  Vector Centroid() const;
  double Area() const;
  // Unit normal; the zero vector for fewer than 3 points or a degenerate ring.
  Vector Normal() const;
  void Box(Vector& lo, Vector& hi) const;
  // Reverses the ring when its normal points away from n.
  void Orient(const Vector& n);
  // Signed distance of q from the plane through P with unit normal N.
  static double Distance(const Vector& q, const Vector& P, const Vector& N) {
    return (q.x - P.x) * N.x + (q.y - P.y) * N.y + (q.z - P.z) * N.z;
  }
};

// The frame of a polygon's plane: origin at its first point, first axis towards its second.
struct ZANMDL_API PlaneFrame {
  Vector o, e1, e2, n;
  bool ok = false;

  explicit PlaneFrame(const Polygon3D& p);
  void To2D(const Vector& q, double& x, double& y) const;
  Vector To3D(double x, double y) const;
};

// A triangle with its area.
struct Triangle3D {
  Vector a, b, c;
  double area = 0;
};

// A 2D polygon as coordinate arrays, for the subtraction fallback.
struct Ring2D {
  std::vector<double> x, y;
  std::size_t Size() const { return x.size(); }
  // Twice the signed area (positive counter-clockwise).
  double TwiceArea() const;
  // The tolerance of the ring: max(|2A| 1e-9, 1e-12).
  double Eps() const;
  bool Convex() const;
};

struct Triple {
  int a, b, c;
};

namespace zanmdl {

// The face's loop as a polygon oriented to `normal`; without one, to the normal of the side
// that faces `cell`, or of the face's only side; otherwise in loop order.
ZANMDL_API Polygon3D FacePolygon(Face* face, Cell* cell, Vector3d* normal);
// The cell that every face of the list faces; null when none.
ZANMDL_API Cell* CommonCell(const std::vector<Face*>& faces);
// Splits by the plane (point, normal); true when both parts have at least 3 points.
ZANMDL_API bool SplitByPlane(const Polygon3D& poly, const Vector& point, const Vector& normal, double tol,
                             Polygon3D& front, Polygon3D& back);
// Triangles covering the polygon; empty for fewer than 3 points or an unaccepted cutting.
ZANMDL_API std::vector<Triangle3D> Triangulate(const Polygon3D& poly);
// Ear cutting of a 2D ring; returns whether the triangles cover its area.
ZANMDL_API bool EarClip(const Ring2D& ring, std::vector<Triple>& out);
// Indexes of the candidates that can hide part of B from A, in candidate order.
ZANMDL_API std::vector<std::size_t> SelectObstructors(const Polygon3D& A, const Polygon3D& B,
                                                      const std::vector<Polygon3D>& candidates);
// Central projection from s of q onto the plane (P, N); false when the plane is not ahead.
ZANMDL_API bool CentralProjection(const Vector& s, const Vector& q, const Vector& P, const Vector& N,
                                  Vector& image);
// The part of B visible from p, in B's plane frame.
ZANMDL_API XRegion2D VisibleRegion(const Vector& p, const Polygon3D& B, const std::vector<Polygon3D>& obstructors);
ZANMDL_API XRegion2D VisibleRegion(const Vector& p, const Polygon3D& B,
                                   const std::vector<const Polygon3D*>& obstructors);
// region minus the shadow S, redone without the clipping library when the result is doubtful.
ZANMDL_API XRegion2D SubtractShadow(XRegion2D& region, const Ring2D& S, bool moreFollow);
// region minus a convex ring G; false (no result) for a non-convex or degenerate G.
ZANMDL_API bool SubtractConvex(XRegion2D& region, const Ring2D& G, XRegion2D& result);

// Helpers of the 2D work: a ring as a region polygon and the region's polygons as rings.
ZANMDL_API XPolygon2D* AddRing(XRegion2D& region, const Ring2D& ring);
ZANMDL_API Ring2D RingOf(const XPolygon2D* p);

}  // namespace zanmdl

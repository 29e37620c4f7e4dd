// Simple polygons in a plane: a ring of vertices that also carry the edge to
// the next vertex, with a user data pointer and a weighting factor that
// survive clipping (see region.h).
#pragma once

#include <cstddef>
#include <cmath>
#include <cstdint>
#include <new>

#include "geom5/nodepool.h"

class XPolygon2D;
class XRegion2D;
struct CpHandle;

// +1: pieces outside the clip (and clockwise rings, y up); -1: inside
// (counter-clockwise rings).
enum Direction : int { Interior = -1, Exterior = 1 };

// Result of the edge test: no crossing, a proper crossing, parallel or collinear.
enum CrossType : int { NoCross = 0, Crossing = 1, Parallel = 2 };

// Vertices and polygons come from the library's free lists (see nodepool.h).
class XVector2D : public geom5::Pooled<XVector2D> {
public:
    XVector2D* prev = nullptr;  // null for the first vertex
    XVector2D* next = nullptr;  // null for the last vertex
    double x0 = 0.0, y0 = 0.0;  // the vertex
    double dx = 0.0, dy = 0.0;  // edge to the next vertex (last to first for the last)
    double length = 0.0;        // edge length

    XVector2D() = default;
    XVector2D(double x, double y) : x0(x), y0(y) {}
    XVector2D(const XVector2D&) = default;
    XVector2D& operator=(const XVector2D&) = default;
    XVector2D& operator=(XVector2D&&) = default;

    double X0() const { return x0; }
    double Y0() const { return y0; }
    double Dx() const { return dx; }
    double Dy() const { return dy; }
    XVector2D* Next() const { return next; }
    // Signed distance of (x, y) from the edge line times the edge length
    // (positive on the left of the edge).
    double Vdist(double x, double y) const { return (x0 - x) * dy + (y - y0) * dx; }
    // Vdist of the point shifted by (5s, 5s).
    double Dist(double x, double y, double s) const { return Vdist(x + 5.0 * s, y + 5.0 * s); }
    // Edge test against another edge shifted by (5s, 5s); s is also the
    // tolerance, so its sign decides ties. t1, t2: fractions along both edges.
    CrossType Cross(const XVector2D* other, double& t1, double& t2, double s) const
    {
        return Cross(other, t1, t2, s, 1.0, 1.0);
    }
    // The same with the other edge shifted by 5s * (ax, ay).
    CrossType Cross(const XVector2D* other, double& t1, double& t2, double s, double ax, double ay) const;
};

// Inline: the clip runs it for every pair of edges.
inline CrossType XVector2D::Cross(const XVector2D* other, double& t1, double& t2, double s, double ax, double ay) const
{
    const double px = x0, py = y0;
    const double qx = other->x0 + 5.0 * s * ax, qy = other->y0 + 5.0 * s * ay;
    const double d1x = dx, d1y = dy, d2x = other->dx, d2y = other->dy;
    const double l = (px - qx) * d1y + (qy - py) * d1x;
    const double m = (px - qx - d2x) * d1y + (qy + d2y - py) * d1x;
    if ((l > s && m > s) || (l < -s && m < -s)) return NoCross;
    if (std::fabs(l) < s && std::fabs(m) < s) return Parallel;
    const double e = d2x * d1y - d2y * d1x;
    if (std::fabs(e) < s || e == 0.0) return Parallel;
    const double a = (d2x * (qy - py) - d2y * (qx - px)) / e;
    if (length * a < -s || length * a > length - s) return NoCross;
    const double b = ((qy - py) * d1x - (qx - px) * d1y) / e;
    const double l2 = other->length;
    if (l2 * b < s || l2 * b > l2 + s) return NoCross;
    // A touch at a vertex of both edges is no crossing.
    if ((std::fabs(a) < s && (std::fabs(b) < s || std::fabs(b - 1.0) < s)) ||
        (std::fabs(b) < s && (std::fabs(a) < s || std::fabs(a - 1.0) < s)))
        return NoCross;
    t1 = a;
    t2 = b;
    return Crossing;
}

struct XRect2D {
    // Empty box by default: minima at the largest double, maxima at its negative.
    double xmin = 1.7976931348623157e308, xmax = -1.7976931348623157e308;
    double ymin = 1.7976931348623157e308, ymax = -1.7976931348623157e308;
    void Empty();
    void Widen(double x, double y)
    {
        if (x < xmin) xmin = x;
        if (x > xmax) xmax = x;
        if (y < ymin) ymin = y;
        if (y > ymax) ymax = y;
    }
    // Boxes apart by eps; boxes that only touch count as apart.
    bool Apart(const XRect2D& b, double eps) const
    {
        return xmin > b.xmax - eps || b.xmin + eps > xmax || ymin > b.ymax - eps || b.ymin + eps > ymax;
    }
};

class XPolygon2D : public geom5::Pooled<XPolygon2D> {
    friend class XRegion2D;

public:
    XPolygon2D* prev = nullptr;   // links of the owning region's list
    XPolygon2D* next = nullptr;
    XVector2D* last = nullptr;    // ends of the vertex ring
    XVector2D* first = nullptr;
    static constexpr double kNewTol = 1e-5;  // a new polygon's tol
    double tol = kNewTol;
    XRect2D bounds;
    double factor = 0.0;          // user weighting factor (e.g. transmittance)
    void* data = nullptr;         // user data
    double ix = 0.0, iy = 0.0;    // interior point, valid when hasInterior
    std::int32_t orientation = 0; // 0 not yet oriented, else +1 / -1
    XRegion2D* region = nullptr;  // owning region or null
    double area = 0.0;            // magnitude of the area computed last
    std::int16_t hasInterior = 0;
    std::int16_t count = 0;       // number of vertices
    bool fresh = true;

    explicit XPolygon2D(void* data = nullptr, double factor = 0.0);
    ~XPolygon2D();
    // A polygon owns its ring and sits in at most one region: no copies.
    XPolygon2D(const XPolygon2D&) = delete;
    XPolygon2D& operator=(const XPolygon2D&) = delete;

    // Appends a vertex; false when memory is short or the ring is full.
    bool AddVertex(double x, double y);

    XVector2D* First() const { return first; }
    XPolygon2D* Next() const { return next; }
    void* DataPtr() const { return data; }
    int Vectors() const { return count; }

    // Recomputes edges, bounds and count; merges short and collinear edges.
    void AddVectors();
    // AddVertex for each of the n points xy (x, y pairs), then AddVectors; false when memory
    // is short or the ring is full.
    bool AddRing(const double* xy, int n);
    // Merges vertices whose adjacent edges have a cross product below eps;
    // returns the remaining vertex count.
    int Check(double eps);
    // Signed area, positive for clockwise rings (y up); stores its magnitude.
    double Area();
    // Perimeter (after AddVectors).
    double Round();
    // Orients the ring to d (see Direction); the first time also looks for an
    // interior point and returns whether one was found.
    int Orient(Direction d);
    void Invert();
    bool InsidePoint(double& x, double& y);
    // Point in polygon with a boundary band of 10 * tol.
    bool Inside(double x, double y, bool strict);
    // This polygon lies inside other (its interior point strictly inside).
    bool Inside(XPolygon2D* other, double eps);
    // The point lies outside the bounds shrunk by margin.
    bool Outside(double x, double y, double margin) const;
    // Some edge of this polygon and a collinear edge of c separate the two.
    bool Outside(XPolygon2D* c);
    // Edge e of this polygon separates the two polygons.
    bool Outside(XPolygon2D* c, XVector2D* e);
    // Two edges of the ring cross.
    bool Degenerated() const;
    // Outward offset by d (a new polygon the caller owns), null when empty.
    XPolygon2D* Expand(double d);
    // Inward offset by d, or null when it does not exist.
    XPolygon2D* Shrink(double d);
    // Merges a polygon that shares an edge (in opposite directions) into this.
    bool Concat(XPolygon2D* other);
    // Smallest vertex distance between the two polygons, with the pair.
    double FindEntry(XPolygon2D* other, XVector2D** mine, XVector2D** its);
    // Widens r by the vertices seen in the frame (ox, oy, cos, sin).
    void Trans(const double frame[4], XRect2D* r) const;
    // Centroid of three vertices.
    static void Center(const XVector2D* a, const XVector2D* b, const XVector2D* c, double& x, double& y);
    // One merge of a short or collinear edge; true when a vertex was removed.
    bool CheckParallel();
    // v has exactly the coordinates of another vertex of the ring.
    bool RepeatedVertex(const XVector2D* v) const;

protected:
    void Delete(XVector2D* v);
    // Orient for a ring whose signed area a is known (orientation not yet d).
    int OrientFrom(Direction d, double a);
    // Builds the crossing lists of this polygon and the clip polygon c with shift s.
    int Intersections(XPolygon2D* c, CpHandle* mine, CpHandle* its, int& count, int& balance, Direction d,
                      double s);
    // The same with the shift along (ax, ay); ambiguous is set when a vertex,
    // after the shift, still lies on an edge of the other polygon.
    int Intersections(XPolygon2D* c, CpHandle* mine, CpHandle* its, int& count, int& balance, Direction d,
                      double s, double ax, double ay, bool& ambiguous);

private:
    void Append(XVector2D* v);
    void FreeRing();
};

// What AddVertex for each of the n points (x, y), Check(eps) and Area make of a new polygon,
// worked out in arrays: the points that stay (n of them, in place), their edges (dx, dy, len:
// room for n each) and the signed area (0 when fewer than three stay). The same tests on the
// same numbers as the polygon's own, so the same ring bit for bit.
double XCheckRing(double* x, double* y, int& n, double eps, double* dx, double* dy, double* len);

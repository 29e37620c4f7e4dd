// Regions: owning lists of plane polygons, and polygon clipping.
#pragma once

#include "geom5/polygon.h"

// The clip's side of ClipInteriorConvex kept for a polygon that many subjects are clipped
// by: its ring, its edges and their bands, and whether it takes the shortcut at all. The clip
// makes it anew whenever the polygon, or any vertex of its ring, differs from what it holds.
class XConvexClip {
public:
    XConvexClip() = default;
    ~XConvexClip();
    XConvexClip(const XConvexClip&) = delete;
    XConvexClip& operator=(const XConvexClip&) = delete;
    struct Data;  // the library's own

private:
    friend class XRegion2D;
    Data* data = nullptr;
};

class XRegion2D {
public:
    XPolygon2D* last = nullptr;
    XPolygon2D* first = nullptr;

    XRegion2D() = default;
    ~XRegion2D() { Close(); }
    // A region owns its polygons: no copies; moving hands them over.
    XRegion2D(const XRegion2D&) = delete;
    XRegion2D& operator=(const XRegion2D&) = delete;
    XRegion2D(XRegion2D&& other) noexcept;
    XRegion2D& operator=(XRegion2D&& other) noexcept;

    bool IsEmpty() const { return first == nullptr; }
    XPolygon2D* First() const { return first; }
    int Polygons() const;
    // Unlinks the first polygon and hands it to the caller.
    XPolygon2D* GetFirst();
    // Sum of area magnitudes / of perimeters of all polygons.
    double Area();
    double Round();

    // Appends p (moving it to the end if it is here already); a polygon of
    // another region must be unlinked there first.
    void Link(XPolygon2D* p);
    // Removes p from this region's list and clears its region.
    void Unlink(XPolygon2D* p);

    // New empty polygon appended to the region (null when memory is short).
    XPolygon2D* OpenPolygon(void* data, double factor);
    void ClosePolygon(XPolygon2D* p);
    // Frees every polygon.
    void Close();
    // Appends a copy of p's vertices with the given data and factor; null
    // (nothing added) when memory is short.
    XPolygon2D* Copy(XPolygon2D* p, void* data, double factor);
    // Moves every polygon of other to the end of this region.
    void Concat(XRegion2D* other);
    void Concat(XRegion2D& other) { Concat(&other); }
    // Moves p from its region (if any) to the end of this one.
    void Concat(XPolygon2D* p);

    // Adds the pieces of s outside / inside c; returns their number, or -1
    // when the crossings never balanced (see Clip).
    int ClipExterior(XPolygon2D* s, XPolygon2D* c) { return Clip(Exterior, s, c); }
    int ClipInterior(XPolygon2D* s, XPolygon2D* c) { return Clip(Interior, s, c); }
    // ClipInterior by the clip's edge lines, for a convex subject and a convex clip where no
    // vertex of either lies near an edge of the other, so that none of the general clip's
    // tolerances decides anything: the same pieces up to round-off, at a fraction of the
    // work. Other pairs go to the general clip. The subject is not reoriented.
    int ClipInteriorConvex(XPolygon2D* s, XPolygon2D* c);
    // The same with the clip's side taken from (or first put into) kept.
    int ClipInteriorConvex(XPolygon2D* s, XPolygon2D* c, XConvexClip& kept);
    // The same for the ring of n points xy (x, y pairs) as the polygon that AddVertex and
    // AddVectors make of it with the given data and factor 1; nothing when that has fewer than
    // three vertices.
    int ClipRingInterior(const double* xy, int n, XPolygon2D* c, void* data);
    // New regions, owned by the caller (delete them):
    // the pieces of p inside each polygon of this region;
    XRegion2D* ClipInside(XPolygon2D* p);
    // the pieces of each polygon of this region outside p;
    XRegion2D* ClipOutside(XPolygon2D* p);
    // p cut by every polygon of this region, pieces carrying the product of the
    // factors of the polygons above them (clippers of factor <= 0.001 block).
    XRegion2D* Clip(XPolygon2D* p);

    // Clips into this region whose crossings never balanced. Such a clip keeps
    // the subject whole where it would otherwise lose area.
    int Failures() const { return failures; }
    // The same, counted over the whole process.
    static long TotalFailures();

protected:
    // Pieces of s outside (d = +1) or inside (d = -1) c. s and c are oriented
    // in place. On failure (-1) the exterior keeps a copy of s.
    int Clip(Direction d, XPolygon2D* s, XPolygon2D* c);
    // Adds s with c cut out as a hole joined by a bridge.
    void OutsideShad(XPolygon2D* s, XPolygon2D* c);
    // ClipInteriorConvex with the clip's side kept in kept (none: worked out for this clip).
    int ClipConvex(XPolygon2D* s, XPolygon2D* c, XConvexClip::Data* kept);

private:
    void Fail();
    int failures = 0;
};

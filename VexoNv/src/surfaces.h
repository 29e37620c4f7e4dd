#pragma once
// The plane surfaces of a ventilated zone (coplanar touching face sides merged), their outlines
// and dimensions, the top edges of the openings and the roofs above them, and the convection
// coefficients that natural convection and inflow jets give the surfaces.
#include <vector>

#include "geom5/vector.h"

class SimFace;

namespace nv {

struct Opening;

enum SurfaceKind { kSurfaceUnknown = 0, kSurfaceWall = 1, kSurfaceRoof = 2, kSurfaceFloor = 3 };

struct Pt2 {
  double x = 0, y = 0;
};

// A plane's own 2D frame: u, v in the plane, n its unit normal.
struct Frame {
  Vector u, v, n;
  bool ok = false;
  // The axes a face's 2D frame has: u horizontal unless the plane is (nearly) horizontal.
  bool Make(const Vector& normal);
  Pt2 To2d(const Vector& p) const { return {p.Dot(u), p.Dot(v)}; }
  // The point of the frame's coordinates at plane coordinate w (= p . n).
  Vector To3d(Pt2 q, double w) const;
};

struct SurfaceFace {
  const void* key = nullptr;   // the model face
  std::vector<Vector> edges;   // the face's own vertex ring: shared corners and edges
  std::vector<Vector> geom;    // the ring of the face used for areas and vertices
  Vector normal;               // unit normal of the face
  SimFace* engine = nullptr;
  std::vector<Pt2> roofOutline;  // the geometry ring in the roof's frame (roofs only)
};

struct Surface {
  int kind = kSurfaceUnknown;
  std::vector<SurfaceFace> faces;
  // plane: normal . p + offset = 0, the normal pointing down for a roof
  Vector normal;
  double offset = 0;
  Frame frame;
  std::vector<Pt2> outline;
  bool measured = false;
  double tilt = 0;     // degrees
  double lv = 0;       // hydraulic diameter of the outline, m
  double area = 0;     // m2
  double height = 0, width = 0;
  double lh = 1e-5;    // hydraulic diameter of the area inside the outline, m
  // roofs: the openings below it within reach of their jets
  std::vector<Opening*> jets;

  double Distance(const Vector& p) const { return normal.Dot(p) + offset; }
};

// A face of the zone, as the collection sees it.
struct FaceInput {
  const void* key = nullptr;
  int kind = kSurfaceUnknown;
  std::vector<Vector> edges, geom;
  SimFace* engine = nullptr;
};

// Adds a face to the zone's surfaces: to the first surface holding a parallel face that shares a
// corner or an edge with it, else as a surface of its own. The same face met from its second
// side (both sides in the zone) turns its surface into a roof when that side is a roof.
void AddFace(std::vector<Surface>& surfaces, FaceInput face);
// Merges surfaces with parallel normals whose faces touch, until nothing merges.
void MergeSurfaces(std::vector<Surface>& surfaces);
// Outline, plane, frame, tilt and dimensions of a surface; false when it cannot be measured.
bool MeasureSurface(Surface& s);
// Each face's geometry ring in the roof's 2D frame.
void MapRoofFaces(Surface& roof);

// Point in a ring, with a band of `band` around the boundary counted as inside.
bool InsideRing(const std::vector<Pt2>& ring, Pt2 p, double band);
double RingArea(const std::vector<Pt2>& ring);  // signed
double RingArea3(const std::vector<Vector>& ring);  // magnitude

// The two top corners of an opening (3D). hostNormal: the normal of the face that holds it;
// centre: the centre of the opening's own face; W width, H open height, A open area, f the
// position fraction. The corners end on the plane of the surface `s` holding the opening.
void OpeningCorners(const Vector& hostNormal, const Vector& centre, double W, double H, double A, double f,
                    const Surface& s, Vector corners[2]);

// Chooses the roof nearest to the opening's corners whose outline holds both (projected), and
// fills the opening's roof data. True when the opening joins the roof's jets.
bool AssignRoof(Opening& o, std::vector<Surface*>& roofs, double minRoofDist);

// Roof coefficient of the jets (W/m2K): Fisher's from the jets' flow and the zone volume, else
// from their mean width and velocity.
double JetCoefficient(bool fisher, int jets, double sumFlow, double sumWidth, double sumVelocity,
                      double volume);
// Throw of an inflow jet (m); 0 when the Archimedes number gives none (no temperature
// difference or no velocity).
double JetThrow(double openHeight, double dT, double velocity, double Tzone, double ksa, double ka,
                double openArea);
// Equivalent coefficient of a roof face partly covered by jets, relative to the zone air.
double CoveredCoefficient(double T, double Ts, double To, double Rs, double covered, double rest, double c);

}  // namespace nv

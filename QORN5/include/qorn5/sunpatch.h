#pragma once
// Plane-polygon model of the rooms for the sunlit fractions of outer surfaces and the sun
// patches through windows, and the projection of a polygon onto a set of faces.
#include <vector>

#include "geom5/polygon.h"
#include "geom5/region.h"
#include "geom5/vector.h"
#include "qorn5/simface.h"

class FaceSide;
class Room;
class Building;
class SimZone;
class SimWindoor;
class Windoor;
class SimBuilding;
class XFaceSide;
class XHole;

struct TargetFace {
  double patchPlane[4] = {0, 0, 0, 0};  // unit normal into the room, offset
  double facePlane[4] = {0, 0, 0, 0};
  std::vector<Vector> outline;
};

class QORN5_API XRoom : public SimObject {
 public:
  XRoom(Room* room, SimZone* zone);
  ~XRoom() override;
  bool Setup();
  // Sunlit part of hole H in outer surface F; with patches its beam is cast into the room,
  // with solar the hole's transmitted sun is computed.
  void ProjectHole(XFaceSide* F, XHole* H, double cosIncidence, bool solar, bool patches);
  // Passes the patches on internal windows on to the neighbouring rooms.
  void PropagatePatches(SimBuilding* building);
  // Casts polygon P (in the frame of W's surface) through window W into this room.
  void ProjectThroughWindow(XHole* W, XPolygon2D* P);
  // Hands the beam of every hole to the surfaces and windows its patches reached.
  void Distribute();
  // Casts a polygon in building coordinates from surface `from` onto the other surfaces.
  void CastIntoRoom(const std::vector<Vector>& polygon, XFaceSide* from, XHole* tag);

  Room* room = nullptr;
  std::vector<XFaceSide*> sides;  // owned
  SimZone* zone = nullptr;
  std::vector<XHole*> holes;      // not owned (held by their sides)
  int holeCount = 0;
  bool busy = false;
  // Whether one surface of the room can hide another from the beam (some corner of one lies
  // behind another's plane); -1 not yet known.
  int mayHide = -1;
};

class QORN5_API XFaceSide : public SimObject {
 public:
  explicit XFaceSide(FaceSide* side = nullptr);
  ~XFaceSide() override;
  bool Setup(bool ownSide);
  // Empties the patch region, drops patches and shadow, resets the holes.
  void Reset();

  std::vector<XHole*> holes;  // owned
  Vector normal;              // into the room
  FaceSide* faceSide = nullptr;
  SimFaceSide* simSide = nullptr;
  XRoom* neighbour = nullptr;  // none: an outer surface
  XFaceSide* shadowCollector = nullptr;  // owned; outer surfaces only
  bool facingZone = false;
  OutsideFace outside;
  double patchPlane[4] = {0, 0, 0, 0};
  double patchOffset = 0;  // -n.P0, the third frame coordinate of the plane
  double facePlane[4] = {0, 0, 0, 0};
  Matrix4d frame;
  Matrix4d inverse;
  XPolygon2D outline;
  XRegion2D patchRegion;
  XRegion2D* patches = nullptr;  // owned, rebuilt
  XRegion2D* shadow = nullptr;   // owned, rebuilt
  double incidence = 0;
  Vector centre;
  // Filled on the first shadow pass after Setup, since the geometry stays put during a run:
  // the corners of the face, and for an outer surface the surfaces of the building that lie
  // outside it and so may cast a shadow on it.
  std::vector<Vector> corners;
  Vector cornerCentre;       // mean of the corners
  double cornerRadius = -1;  // largest distance of a corner from their mean; -1 not yet known
  // A caster with what the shadow pass reads of it every half hour, in the frame of the
  // surface that collects the shadow: its normal, the frame coordinates of its corners' mean,
  // that point's value in the collector's plane and the corners' spread about it.
  struct Caster {
    XFaceSide* side = nullptr;
    double nx = 0, ny = 0, nz = 0;
    double x = 0, y = 0, plane = 0;
    double radius = 0;
    // Least and largest offsets of its corners from their mean along the frame's axes and
    // along the collector's normal.
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0, m0 = 0, m1 = 0;
    // What the half hour's box test reads: the box's ends before the move along the sun,
    // the plane values of the nearest and farthest corners, and the round-off slack (a
    // constant, and one per unit of the sun's move).
    double lowX = 0, highX = 0, lowY = 0, highY = 0;
    double plane2[2] = {0, 0};
    double slack[3] = {0, 0, 0};
    // Unit vector from the centre of the collector's outline box to the corners' mean, and
    // the cosine within which the sun, or its reverse, must lie of it for a shadow to reach
    // that box (-1: any sun).
    double wx = 0, wy = 0, wz = 0, cone = -1;
  };
  std::vector<Caster> casters;
  bool castersReady = false;
  // This surface as a target of the beam cast into the room, taken from the outline as it
  // stands after the clips have oriented it (targetOrientation: the outline's orientation then).
  TargetFace target;
  int targetOrientation = 2;
  // The outline's side of the patches' convex clips, kept from clip to clip.
  XConvexClip outlineClip;
  // Polygons of patchRegion at the head of the list whose pieces inside the outline are in
  // `patches` already; -1 when `patches` was changed otherwise and must be made anew.
  int patchesClipped = 0;
};

// A patch that reaches a hole from inside the room.
struct HolePatch {
  XHole* source = nullptr;
  double area = 0;
};

class QORN5_API XHole : public SimObject {
 public:
  XHole(STEPheader* element, int typeCode);
  ~XHole() override;
  bool Setup();
  // Beam amount passed through this hole at sunlit fraction f and incidence cosine.
  void PassThrough(double f, double cosIncidence, double amount, SimZone* zone);
  // Transmitted sun of an outer hole in surface F for this half hour.
  void SunRad(XFaceSide* F, double cosIncidence);
  void Reset();

  XPolygon2D outline;
  std::vector<Vector> corners;  // of the hole's face, in building coordinates
  double faceArea = 0;          // of the hole's face
  double patchArea = 1e-5;
  double sunlitArea = 0;
  double holeArea = 0;
  XRegion2D patchRegion;
  double solar = 0, beam = 0, diffuse = 0, beamPassed = 0;  // W
  double glazedArea = 0;
  double skyView = 0, groundView = 1;
  double tauN = 0, tauD = 0;
  double recess = 1;
  std::vector<HolePatch> incoming;
  double glazingAbsorbed = 0, glazingTransmitted = 0;
  XFaceSide* side = nullptr;
  XHole* partner = nullptr;
  STEPheader* element = nullptr;
  SimWindoor* windoor = nullptr;
  // The element as a window (null: none), and the element it was taken from at set-up.
  Windoor* asWindow = nullptr;
  STEPheader* asWindowOf = nullptr;
};

// Another building of the site, used only as shading.
class QORN5_API XBuilding : public SimObject {
 public:
  explicit XBuilding(Building* building);
  ~XBuilding() override;
  Building* building = nullptr;
  std::vector<XRoom*> rooms;  // owned
};

// --- projection of a polygon onto a set of faces -----------------------------------------
struct PolygonFrameData {
  Vector O, u, v, n;
};

struct Point2 {
  double x = 0, y = 0;
};

struct DepthCoeffs {
  double A = 0, Bu = 0, Bv = 0;
};

QORN5_API bool ProjectPolygonOntoFaces(const std::vector<Vector>& polygon,
                                       const std::vector<TargetFace>& targets, const Vector& s,
                                       std::vector<std::vector<std::vector<Vector>>>& out,
                                       double eps = 1e-5, double minArea = 0.01,
                                       bool mayHide = true);
QORN5_API bool PolygonFrame(const std::vector<Vector>& points, PolygonFrameData& frame);
QORN5_API DepthCoeffs DepthCoefficients(const double plane[4], const PolygonFrameData& frame,
                                        const Vector& s);
QORN5_API int ClipByPlane(const std::vector<Vector>& points, const double plane[4], const Vector& s,
                          std::vector<Vector>& out, double eps = 1e-5);
QORN5_API std::vector<Point2> ClipHalfPlane(const std::vector<Point2>& points, double a, double b,
                                            double c);
inline double AbsorbedArea(double area, double factor) {
  return (area < 0 ? -area : area) * (factor < 0 ? -factor : factor);
}
inline double Clamp01(double x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

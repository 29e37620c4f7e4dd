#pragma once
// The sun and shadow model of one building: its rooms, their face sides and the openings and
// PV arrays in them, in 2D frames of their planes, and for one hour of a day the shadows on the
// sunlit outer face sides, the sunlit parts of the openings, the sun patches inside the rooms
// (followed through inner openings) and the irradiance on each sunlit outer face side.
//
// Lists run in the reverse of the model's order (they were head-inserted lists once); that order
// is the order of every walk and so of pvIndex and of the shadow pieces.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "geom5/polygon.h"
#include "geom5/region.h"
#include "geom5/vector.h"
#include "zanmdl/calendar.h"
#include "zanmdl/sun.h"
#include "zanmdl/weather.h"

class Building;
class Cell;
class EnclosingElement;
class Face;
class FaceSide;
class Room;
class Site;

// Options of the sun tool shared by every view and model of the process (not saved).
struct OmbrixOptions {
  int selfShadows = 0;     // "Self Shadows"
  int viewFromSun = 0;     // "View Building from the Sun"
  int showInnerShell = 1;  // "Show Inner Shell"
  double animStart = 0;    // hh.mm
  double animEnd = 24;     // hh.mm
  static OmbrixOptions& Get();
};

// Base of the model's objects; code 12 a room, 32 a face side, else the element's entity type.
class XObject {
 public:
  explicit XObject(int c) : code(c) {}
  virtual ~XObject() = default;
  XObject(const XObject&) = delete;
  XObject& operator=(const XObject&) = delete;
  int code;
};

class OmbrixModel;

namespace Ombrix {

class XRoom;
class XHole;

// A plane with a 2D frame: u, v in the plane, w = u x v (= -n); local (x, y) = (p.u, p.v).
struct PlaneFrame {
  Vector u, v, w;
  Matrix4d toLocal, toModel;
  double plane[4] = {0, 0, 0, 0};  // (n, -n.p0)
  double planeZ = 0;               // -n.p0: the local z of the plane
  void Setup(const Vector& n);
  void Local(const Vector& p, double& x, double& y) const { x = p.Dot(u), y = p.Dot(v); }
  Vector Model(double x, double y) const;  // (x, y, planeZ) back in model axes
};

class XFaceSide : public XObject {
 public:
  XFaceSide() : XObject(32) {}
  ~XFaceSide() override;

  std::vector<XHole*> holes;  // the openings and PV arrays of the face's element (owned by the model)
  Vector normal;              // into the room
  FaceSide* faceSide = nullptr;
  XRoom* otherRoom = nullptr;
  Cell* otherCell = nullptr;  // the cell beyond an inner face, until otherRoom is resolved
  std::unique_ptr<XFaceSide> outside;  // outer face sides: the outer surface, where shadows fall
  bool facesZone = false;
  int pvIndex = 0;
  double cosTilt = 0;
  double horizon = 0;  // rad
  std::unique_ptr<XRegion2D> sunlit;
  std::unique_ptr<XRegion2D> shadow;
  PlaneFrame frame;
  XRegion2D patches;
  XPolygon2D outline;
  Vector centre;
  std::vector<Vector> corners;  // the model face's vertices (what this face casts)

  const double* plane() const { return frame.plane; }
  double planeZ() const { return frame.planeZ; }
  bool IsOuter() const { return outside != nullptr; }
  void SetupFrame(bool inner);
  // Casts the face's corners along d onto this (outside) object, clipped to its outline.
  void CastFace(const std::vector<Vector>& face, Face* caster, const Vector& d);
  // P's plane lies sunward of at least one vertex of this face side's model face.
  bool CanBeShadedBy(const XFaceSide& P, const Vector& d) const;
  void Clear();
  XRegion2D* ShadowRegion() { return shadow.get(); }
};

class XHole : public XObject {
 public:
  explicit XHole(int c) : XObject(c) {}
  XPolygon2D outline;
  double sunlitArea = 0;
  double area = 0;
  double direct = 0, diffuse = 0;
  double cosIncidence = 0;
  XRegion2D sunlit;
  XFaceSide* faceSide = nullptr;
  XHole* other = nullptr;
  EnclosingElement* element = nullptr;
  std::vector<Vector> corners;  // the element's face vertices
  bool IsPv() const { return code == 25; }
};

class XRoom : public XObject {
 public:
  XRoom() : XObject(12) {}
  std::vector<XFaceSide*> faceSides;  // owned by the model
  Room* room = nullptr;
  Cell* cell = nullptr;
  bool busy = false;
};

}  // namespace Ombrix

class XPvArray : public Ombrix::XHole {
 public:
  XPvArray() : XHole(25) {}
  Ombrix::PlaneFrame frame;
  double efficiency = 0.1;
  double shadingEfficiency = 0.1;
  double activeFactor = 1.0;
  double activeArea = 1.0;
  bool proportional = false;
  void SetupPv(Ombrix::XFaceSide& S);
  // kW with the irradiance of the last ShadeAt.
  double Output(bool gross) const;
};

class OmbrixModel {
 public:
  OmbrixModel();
  ~OmbrixModel();
  OmbrixModel(const OmbrixModel&) = delete;
  OmbrixModel& operator=(const OmbrixModel&) = delete;

  // Builds the objects of a building (after Building::Initialize), once, on an empty model;
  // SetupGeometry (frames, outlines, PV arrays) is its last step.
  void Build(Building* b);

  // Every result for a decimal hour (0-24) of the sun's day.
  void ShadeAt(double hour);
  // Identifier of the n-th (0-based) face side carrying PV arrays, "Unknown" when none.
  std::string PvName(int n) const;
  // values[2(k-1)] net and values[2(k-1)+1] gross kW of the k-th PV face side; at most
  // values.size() entries are written (2 * pvCount are needed).
  void PvOutput(std::span<double> values) const;

  // The sun's unit vector towards the sun in model axes for the sun's current position.
  Vector SunDirection(const Vector& s) const;

  // Shadow casters: the models of the project's other buildings (owned).
  void AddOther(std::unique_ptr<OmbrixModel> other) { others.insert(others.begin(), std::move(other)); }

  const std::vector<Ombrix::XRoom*>& Rooms() const { return rooms; }

  int pvCount = 0;
  Sun sun;
  Calendar calendar;
  Weather weather;
  bool weatherAvailable = false;
  Building* building = nullptr;
  Site* site = nullptr;
  double minAltitude = 0;
  double groundReflectance = 0.2;
  bool selfShadows = true;
  Matrix4d rotation;

 private:
  void SetupGeometry();
  void CastShadows(Ombrix::XFaceSide& S, const Vector& d);
  void Irradiance(double c, const Ombrix::XFaceSide& S, double& direct, double& diffuse) const;
  void SunOnHole(Ombrix::XRoom& R, Ombrix::XFaceSide& S, Ombrix::XHole& H, const Vector& d);
  void Propagate(Ombrix::XRoom& R, const Vector& d);
  void PassThrough(Ombrix::XRoom& O, Ombrix::XHole& H, XPolygon2D* p, const Vector& d);
  // Casts the polygons of `from`'s plane along d onto every face side of R that faces the light
  // (but the face `skip` and the side `skipSide`), as patches tagged with H.
  void CastIntoRoom(Ombrix::XRoom& R, const Ombrix::XFaceSide& from, XRegion2D& light, Ombrix::XHole* H,
                    const Face* skip, const Ombrix::XFaceSide* skipSide, const Vector& d);

  std::vector<std::unique_ptr<XObject>> objects;
  std::vector<Ombrix::XRoom*> rooms;
  std::vector<std::unique_ptr<OmbrixModel>> others;
  std::vector<Ombrix::XRoom*> queue;
  // Scratch of one ShadeAt, kept to spare allocations.
  std::vector<double> xy_;
};

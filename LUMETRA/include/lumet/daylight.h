#pragma once
// The daylight calculation of one room: the room that holds a point, its surfaces with their
// openings, the sky, the light that reaches a point through the openings (directly and
// reflected outside), the light reflected inside the room, grid runs over a plane and the
// transfer of solar light factors into the model. No windows: the daylight window drives it
// through DaylightCalc and answers its questions through a DaylightHost.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geom5/geom5.h"
#include "zanmdl/entities.h"

#define LUMET_API __attribute__((visibility("default")))

namespace lumet {

// The value of pi of every angle in the tool.
inline constexpr double kPi = 3.141592654;

enum SkyModel : int { kUniformSky = 0, kCieOvercastSky = 1, kCieClearSky = 2 };

// ---- reflectance defaults ------------------------------------------------------------------

// Process-wide and changeable: indexes 0..3 by FaceSide::WallType (no normal, wall, ceiling-like,
// floor-like), 4 the ground, 5 the fins.
inline constexpr int kGroundReflectance = 4;
inline constexpr int kFinReflectance = 5;
LUMET_API double* Reflectances();
LUMET_API void ResetReflectances();

// The calculation plane's spacings and half sizes, process-wide as the window's settings.
struct PlaneSettings {
  double meshdist1 = 1, meshdist2 = 1, meshx0 = 1, meshy0 = 1;
};
LUMET_API PlaneSettings& Plane();

// The box around a cell's corners; false when the cell has none.
LUMET_API bool CellBox(Cell* cell, Vector& lo, Vector& hi);

// ---- sky -----------------------------------------------------------------------------------

struct Sky {
  int model = kUniformSky;
  double zenith = 0;      // Lz, cd/m2
  double horizontal = 0;  // Eh, lux
  Vector sun;             // unit direction to the sun (clear sky)
};

// Luminance of the sky in the unit direction d.
LUMET_API double SkyLuminance(const Sky& sky, const Vector& d);
// Unobstructed sky illuminance on a plane whose normal is n (n = (0, 0, -1) faces up).
LUMET_API double SkyIlluminance(const Sky& sky, const Vector& n);
// Clear-sky zenith luminance from the sun's altitude (radians).
LUMET_API double ClearZenithLuminance(double altitude);
// Glazing transmission relative to normal incidence at the incidence angle theta (radians).
LUMET_API double AngularTransmission(double theta);
// Distance from the ray origin to the plane along the ray, and the hit point; -1 (no hit)
// when the ray runs parallel to the plane.
LUMET_API double RayPlane(const Vector& normal, const Vector& onPlane, const Vector& dir, const Vector& origin,
                          Vector* hit);
// With a = H - A and b = H - B: whether H lies between the opposite corners A and B.
LUMET_API bool Between(const Vector& a, const Vector& b);

// The three outdoor values of the window (whole numbers, truncated): recomputed from the one
// the user edited, by the sky model. The clear sky takes the sun's altitude (radians) and
// direction and follows the zenith luminance only.
enum OutdoorSource { kFromHorizontal, kFromVertical, kFromZenith };
LUMET_API void CoupleOutdoor(int skyModel, OutdoorSource from, double altitude, const Vector& sun, int& horizontal,
                             int& vertical, int& zenith);

// ---- room records --------------------------------------------------------------------------

// A fin rectangle: the plane normal c and two opposite corners f and g.
struct Fin {
  Vector c, f, g;
};

// One window, door or hole of a room surface, with its fins and the totals of the last run.
struct WindoorFin {
  EnclosingElement* segment = nullptr;  // a Windoor or a Hole
  std::unique_ptr<Fin> fin[3];          // left, right, overhang
  double reflectance = 0;
  double transmittance = 1;
  double finReflectance[3] = {0.4, 0.4, 0.4};
  bool opensToCell = false;
  double skyTotal = 0, reflectedTotal = 0, gatheredTotal = 0;
  Vector q[4];  // corners in the face's vertex order
  int vertices = 0;
  bool window = false;  // a Windoor (else a hole)
};

// One face side bounding the room's cell.
struct CellBound {
  FaceSide* side = nullptr;
  EnclosingElement* element = nullptr;
  double thickness = 0;
  double reflectance = 0;
  Face* innerFace = nullptr;
  Face* face = nullptr;
  Vector normal;  // into the room
  std::vector<std::unique_ptr<WindoorFin>> windows;
  double spare = 0;
};

// ---- patches -------------------------------------------------------------------------------

// A triangle of a surface's patch tree, or a node that holds several triangles (node = true).
struct Patch {
  Patch* child[2] = {nullptr, nullptr};
  Patch* parent = nullptr;
  int level = 1;
  CellBound* owner = nullptr;
  Vector a, b, c, centroid, normal;
  double area = 0;
  double reflectance = 0;
  double sky = 0, reflected = 0;
  WindoorFin* window = nullptr;
  bool node = false;
  int index = -1;  // matrix row while numbered
  bool Leaf() const { return !child[0] && !child[1]; }
};

// ---- the calculation -----------------------------------------------------------------------

// What the daylight window does for the calculation. The defaults are the answers without a
// window: messages go nowhere, questions are answered No.
class LUMET_API DaylightHost {
 public:
  enum Icon { kInformation, kExclamation, kQuestion, kError };
  virtual ~DaylightHost();
  virtual void Message(const std::string& text, Icon icon);
  virtual bool Ask(const std::string& text);
  // The room that holds the point changed (the model tree shows it).
  virtual void RoomFound(Room* room);
  // Texts, status and progress changed (the window writes its controls).
  virtual void Show();
  // After each grid point: the window answers one waiting message.
  virtual void Pump();
};

// One grid point: direct sky, direct externally reflected, internally reflected (never below
// 0), an unused value and the daylight factor (%).
struct GridRecord {
  double sky = 0, reflected = 0, internal = 0, unused = 0, df = 0;
};

enum class RunResult { kDone, kBusy, kNoRoom, kDeclined, kNotSquare, kStopped };

class LUMET_API DaylightCalc {
 public:
  explicit DaylightCalc(STEPmodel* model, DaylightHost* host = nullptr);
  ~DaylightCalc();
  DaylightCalc(const DaylightCalc&) = delete;
  DaylightCalc& operator=(const DaylightCalc&) = delete;

  // Inputs, as the window holds them.
  STEPmodel* model;
  Vector point;
  Vector normal{0, 0, 1};
  Sky sky;
  int precision = 0;  // 0 Low, 1 Medium, 2 High
  bool multiplePoints = false;
  bool outdoorChanged = true;
  bool patchesDirty = false;

  // Results and texts of the last point.
  struct Texts {
    std::string sky, reflected, skyInternal, reflectedInternal, df, status, remaining;
    std::string roomRef[3], roomName;
  } texts;
  int progress = 0;  // 0..9, three steps per point
  double skyDirect = 0, reflectedDirect = 0, skyInternal = 0, reflectedInternal = 0, df = 0;

  // The room found by the last lookup.
  Room* room = nullptr;
  Building* building = nullptr;
  Cell* roomCell = nullptr;
  Cell* testCell = nullptr;
  std::vector<std::unique_ptr<CellBound>> bounds;
  int openingCount = 0;
  CellBound* firstOpening = nullptr;

  // Grid of the calculation plane.
  Vector origin, step1, step2;
  int size1 = 0, size2 = 0, index1 = 0, index2 = 0;
  std::vector<GridRecord> grid;  // size1 x size2, [index1 * size2 + index2]
  bool stop = false, running = false;
  bool transferReady = false;  // a single-point run has filled the window totals

  // Room lookup over every building; posts the room to the host and sets the room texts.
  Room* LookupRoom();
  // The point lies at least 0.01 m inside every side of the test cell.
  bool InsideTestCell(const Vector& p);
  // Room surfaces and openings; false when an opening is not a quadrilateral.
  bool BuildGeometry();
  void FreeGeometry();

  // The Calculate command: one point, or the grid when multiplePoints is set.
  RunResult Calculate();
  // One point: 0, or -1 when skipped or a contribution failed.
  int CalculatePoint(bool clearTexts);
  // The calculation plane through `centre` for the current normal with the given half sizes
  // and spacings; false (after the warning) when a direction has fewer than 3 points.
  bool SetupPlane(const Vector& centre, double distance1, double distance2, double spacing1, double spacing2);
  // A plane offset (u, v) as a model vector for the current normal.
  Vector PlaneVector(double u, double v) const;
  GridRecord& At(int i1, int i2) { return grid[static_cast<size_t>(i1) * static_cast<size_t>(size2) + i2]; }

  // External contribution of one opening at P with unit normal N into the two sums.
  bool External(CellBound& bound, WindoorFin& win, const Vector& P, const Vector& N, double& skySum,
                double& reflectedSum, bool store);
  // Internal reflected contribution at P with unit normal N.
  bool Internal(const Vector& P, const Vector& N, double& skyPart, double& reflectedPart);
  void DropPointRefinement();

  // Transfer SF: the room's reference point and the factors of its windows; with a named
  // reference point also its SolarLightFactor entities. False when no single-point run
  // preceded it.
  bool TransferSolarLightFactors(RefPoint* named, bool daylighting);
  double WindowInternalFactor(Windoor* window, const Vector& P);
  double WindowSkyFactor(const WindoorFin& win) const;
  double WindowReflectedFactor(const WindoorFin& win) const;
  static SolarLightFactor* FindOrCreate(STEPaggr* list, RefPoint* point, Windoor* window);

  // Counts of the internal reflection data (for tests and the window).
  int BaseCount() const { return base_; }
  int TotalCount() const { return total_; }
  int Sweeps() const { return sweeps_; }
  double FormFactor(int i, int j) const { return ff_[static_cast<size_t>(i) * static_cast<size_t>(cap_) + j]; }
  const std::vector<Patch*>& Patches() const { return array_; }
  Patch* Tree(size_t i) const { return i < trees_.size() ? trees_[i] : nullptr; }

  DaylightHost* host;

 private:
  struct Pool;
  void Say(const std::string& text, DaylightHost::Icon icon);
  void ClearTexts();
  Patch* NewPatch();
  void FreeTree(Patch* p);
  Patch* Triangle(const Vector& a, const Vector& b, const Vector& c, CellBound* owner, const Vector& n, double refl,
                  int level);
  void Split(Patch* p, int level);
  void RefineUniform(Patch* p, int prec);
  void RefinePoint(Patch* p, const Vector& P, int prec, double x);
  void DirectLight(Patch* p);
  void LeafDirect(Patch* p);
  bool BuildBaseTree(size_t i);
  bool GenerateMatrix();
  bool Grow(int needed);
  void FillFormFactors(int r0, int r1, int c0, int c1);
  void Solve();
  void RemainingTime(bool first);

  std::unique_ptr<Pool> pool_;
  std::vector<Patch*> trees_;   // one root per bound
  std::vector<Patch*> array_;   // matrix order
  std::vector<double> ff_;      // cap_ x cap_ form factors
  std::vector<double> dsky_, drefl_;  // direct values per row
  std::vector<double> rho_, vsky_, vrefl_;
  std::vector<Patch*> scratch_;
  int base_ = 0, total_ = 0, spare_ = 50, cap_ = 0, sweeps_ = 0;
  bool baseValid_ = false;  // base leaves hold the direct values of this run
  int64_t lastTick_ = 0, elapsed_ = 0;
  int points_ = 0, timed_ = 0;
};

}  // namespace lumet

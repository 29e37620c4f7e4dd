#pragma once
// Window, door or hole in a construction: geometry in its own plane, glazing optics,
// overhang and fins, frame and surface data, window systems (shutters, shading, blinds),
// solar light factors, and the opening state of the natural-ventilation calculation.
#include <limits>
#include <vector>

#include "qorn5/simobject.h"

class Face;
class Windoor;
class GlazingMaterial;
class SolarLightFactor;
class RefPoint;
class Sun;
class Vector3d;
class SimFace;
class SimSystem;
class SimZone;
class SimBuilding;
class XHole;

// Opening state of the natural-ventilation calculation.
struct NvOpening {
  double hc = 0;             // centre height above the zone's lowest point
  double contourHeight = 0;  // absolute height of the centre
  double Ho = 0;             // effective opening height
  double Lo = 0;             // depth (host construction thickness)
  double A = 0;              // m2
  // per-step results
  double windCoef = 0;
  double stackCoef = 0;
  double flow = 0;  // m3/s
  double flowArea = 0;  // m2 open when the flow was worked out (its speed is flow / flowArea)
  double* ventFrac = nullptr;  // the zone's venting fraction
  double sumDp = 0;
  double cpNow = 0;
  double state = 1.0;  // fraction open
  double hourState = 0, hourFlow = 0, hourArea = 0;  // sums over the hour's steps
  double upper = 0.5, lower = 0.5;
};

// Solar light factor of the element, one per reference point.
struct LightFactorNode {
  LightFactorNode* next = nullptr;
  SolarLightFactor* factor = nullptr;
};

// Window system of the element (not owned).
struct WinSystemNode {
  WinSystemNode* next = nullptr;
  SimSystem* system = nullptr;
};

// Built-in blind table: rows of a key and seven values (slat 0..90 deg), key -1 ends it.
struct BlindTableRow {
  double key;
  double v[7];
};

// The window's own overhang and side fins as plates at right angles to its plane: the
// overhang over the window's width, `overhang[1]` above its top edge and `overhang[0]` deep;
// each fin over the window's height, `fin[1]` beside its edge and `fin[0]` deep. The left fin
// is the one on the sun's side when the sun's azimuth exceeds the face's (sin gamma > 0).
struct OwnShading {
  double width = 0, height = 0;
  const double* overhang = nullptr;  // depth, distance (null: none)
  const double* finLeft = nullptr;
  const double* finRight = nullptr;
};

class QORN5_API SimWindoor : public SimObject {
 public:
  explicit SimWindoor(STEPheader* element = nullptr);
  ~SimWindoor() override;

  // windows and doors
  void SetupGeometry(Face* face);
  bool Setup();
  bool SetupControl(SimZone* zone, SimSystem* system);
  // Share of the beam the glazing passes at the half hour's sun, cosI its incidence on the
  // host face: the glazing's angle table, its A-curve or the standard glass.
  double BeamFactor(double cosI) const;
  SolarLightFactor* FindLightFactor(RefPoint* point) const;
  void WeekSun(Sun* sun);
  void SunRad(int hour, int half);
  // indices: the condensation indices too (only the hour's log reads them).
  void PaneTemperatures(int side, SimFace* host, bool indices = true);
  // The panes follow from the window's U value alone (no pane balance); the air on side i
  // is at Ti, on the other side at To.
  bool PlainPanes() const { return !paneBalance || glazedArea <= 1e-5; }
  void PanesThroughU(int i, double Ti, double To) {
    Tpane[i] = Ti - rs[i] * U * (Ti - To);
    if (!internal) Tpane[1 - i] = To - rs[1 - i] * U * (To - Ti);
  }

  // shutters, shading and blinds
  double ShadingControl(SimZone* zone, SimSystem* system);
  double ShutterControl(SimZone* zone, SimSystem* system);
  double ShadingCtrlModel(SimZone* zone, SimSystem* system);
  double SensorCtrlModel(SimZone* zone, SimSystem* system);
  double BlindCtrlModel(SimZone* zone, SimSystem* system);
  double GlareCtrlModel(SimZone* zone, SimSystem* system);
  void BlindTransmittances(double transm, double slat, double cutOff, bool placementZero,
                           double& beam, double& diffuse) const;
  double BlindLightFactor(double transm, double distance, double slat) const;
  double RefPointDistance(RefPoint* point);
  bool LoadBlindTable(SimSystem* system);

  // output parameters (hourly log)
  float GetParam(int i);

  // --- data -------------------------------------------------------------------------
  bool internal = false;
  bool paneBalance = false;
  bool opening = false;  // a hole
  double area = 0;
  double glazedArea = 0, frameArea = 0, panelArea = 0;
  double pane[6] = {};  // tau n, direct tau, rho1, rho2, alpha1, alpha2
  double frameU[2] = {0, 0};
  double width = 0, height = 0;
  double refDistance = -1;
  double tbLoss = 0;  // W/K
  std::vector<double> blindTable;  // user table
  int blindCols = 0, blindRows1 = 0, blindBeamRows = 0;
  double Cd = 0;
  NvOpening nv;
  double overhang[2] = {0, 0};  // depth, distance
  double finLeft[2] = {0, 0}, finRight[2] = {0, 0};
  OwnShading OwnShades() const { return {width, height, overhang, finLeft, finRight}; }
  double rs[2] = {0, 0};
  double U = 0, Uopen = 0;
  double skyView = 0;
  double groundView = 1;  // share of the ground's view its fins leave the window
  double tauN = 0.76, tauD = 0.684, lightTrans = 0.7;
  double roomTau = 0, roomRho = 0, roomAlpha = 0;
  double sunlitOwn[48] = {};
  double sunInFront[48] = {};
  double Tpane[2] = {20, 20};
  double daylight[2] = {0, 0};
  double transmitted = 0, transDiffuse = 0, transBeam = 0;
  double patchDiffuse = 0;
  double patchBeam[2] = {0, 0}, patchAbsorbed[2] = {0, 0}, patchBack[2] = {0, 0};
  double skyLw = 0;
  double lwGain[2] = {0, 0};  // long-wave gain of each side from its zone's surfaces, W/m2 (output)
  double zoneReceived = 0;    // solar received by zones through it this half hour, W (output)
  double absorbed[2] = {0, 0};
  double sinIncidence = 0;
  double incidentSum = 0;
  double relBeam = 0;
  double outsideIllum = 0;
  double ctrlState = 0;
  double condIndex[2] = {0, 0};
  // Dew point of the last air seen on each side, kept while its vapour pressure stays.
  struct DewCache {
    double pv = std::numeric_limits<double>::quiet_NaN(), dp = 0;
    bool cold = false;
  } dew[2];
  double shutterStop = 0;
  bool shutterOpen = true;
  double shadeSums[3] = {0, 0, 0};
  double buildingSunlit = 0;
  double aCurve[4] = {0, 0, 0, 0};
  bool aCurveOn = false;
  WinSystemNode* systems = nullptr;
  LightFactorNode* lightFactors = nullptr;
  Face* face = nullptr;
  STEPheader* element = nullptr;  // Windoor or Hole
  SimFace* host = nullptr;
  const Vector3d* normal = nullptr;
  GlazingMaterial* glazing = nullptr;
  double ctrlValue = 100, ctrlSum = 0;
  int ctrlCount = 0;
  double azimuth = 0, elevation = 0;
  // run sums (zone balance, output)
  double qTransmis = 0;
  double hourSums[4] = {};
  // The hour's means of the half hours' sun: net (transmitted), the share of the glass the
  // building shades, the two daylight levels and the outside illuminance.
  double sunHour[5] = {};
  // The transmitted beam and diffuse sun of every half hour since set-up (pre-run included), W.
  double beamSum = 0, diffuseSum = 0;
  double relHeight[2] = {0, 0};
  XHole* sunHole = nullptr;  // the element's hole in the sun-patch model (outer side)
};

QORN5_API double GlassAngleFactor(double cosIncidence);
QORN5_API double ACurveValue(const double* a, double cosIncidence);
QORN5_API bool NormalizeACurve(double* a, int count);
QORN5_API bool AnyNonZero(const double* values, int count);
QORN5_API void GlazingTransmittances(bool opening, bool aCurve, double a0, double& tauDiffuse);
QORN5_API void GlazingDiffuseProperties(const double* pane, double& tau, double& rho, double& alpha);
QORN5_API double SafeRatio(double a, double b);

// Fraction of the window the beam reaches past its own overhang and fins: their shadows cast
// along the sun onto the window's plane, clipped to the window. altitude and gamma (sun
// azimuth less the face's) in radians; sinTilt, cosTilt of the host face. 0 with the sun
// behind the plane.
QORN5_API double OwnSunlitFraction(const OwnShading& s, double altitude, double gamma, double sinTilt,
                                   double cosTilt);
// Share of the window's view of the sky that its overhang leaves: one less the view factor
// from the window to the overhang's underside over the window's view factor to the sky
// (isotropic sky), 1 without an overhang or for a face turned beyond vertical.
QORN5_API double OverhangSkyView(const OwnShading& s, double cosTilt);
// Share of the window's whole view that its side fins take (each fin as high as the window,
// standing out from its side at the fin's distance). A fin cuts the sky and the ground alike.
QORN5_API double FinViewLoss(const OwnShading& s);
// The window's views left by its own overhang and fins: of the sky (the overhang takes from
// the sky alone) and of the ground.
QORN5_API void OwnViewsLeft(const OwnShading& s, double cosTilt, double& sky, double& ground);
// The sun on the glazing itself, W/m2: the plane's beam on the glazing's lit share, and the
// sky and the ground its own overhang and fins leave it.
struct GlazingSun {
  double beam = 0, sky = 0, ground = 0;
  GlazingSun(double planeBeam, double lit, double planeSky, double skyLeft, double planeGround, double groundLeft)
      : beam(planeBeam * lit), sky(planeSky * skyLeft), ground(planeGround * groundLeft) {}
  double Incident() const { return beam + sky + ground; }
  // Through glazing of diffuse transmittance tauD and beam factor f.
  double Transmitted(double tauD, double f) const { return tauD * (sky + ground) + beam * f; }
};
// View factor from a rectangle (common edge x side) to a rectangle at right angles to it
// that shares that edge (common edge x depth).
QORN5_API double PerpendicularViewFactor(double common, double side, double depth);
QORN5_API double TableLookup(double column, double rowKey, const BlindTableRow* table);

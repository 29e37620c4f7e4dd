#pragma once
// One opaque construction between two air nodes: a chain of temperature nodes (node 0 and
// node N-1 are the surface nodes without capacity), its conductances and capacities, the
// surface data of both sides, solar data, sources, moisture and phase-change states.
// Also the room-side surface record SimFaceSide with its long-wave exchange row.
//
// Layout: the per-node arrays of a face live in one block (std::vector sized at set-up);
// the four elimination arrays are shared by all faces and handed over by SetTmpHelpers, so a
// step allocates nothing.
#include <cmath>
#include <string>
#include <limits>
#include <vector>

#include "qorn5/cpfactor.h"
#include "qorn5/simobject.h"
#include "zanmdl/curves.h"

class Construction;
class ConstructionMaterial;
class MoistureMaterial;
class PcmMaterial;
class MoistInit;
class Face;
class FaceSide;
class Windoor;
class ThermalZone;
class FloorHtCtrl;
class PressureCoeff;
class Sun;
class Vector3d;
class SimWindoor;
class SimZone;
class XFaceSide;
class SimFace;

// Solar record of an outer surface.
struct QORN5_API OutsideFace {
  double orientation = 0;  // gamma, rad
  double slope = 0;        // beta, rad
  double sinv = 0, cosv = 1;
  double groundView = 0;   // (1 - cos beta) / 2
  double direct = 0, diffuse = 0, ground = 0, reflected = 0;  // W/m2

  // Orientation and slope from a normal vector (x, y, z).
  void Setup(double x, double y, double z);
  // Irradiances for a cosine of incidence; true when any is positive. The beam counts only
  // with the sun above the altitude limit (rad) and the site's horizon.
  bool Solar(double cosIncidence, double groundReflectance, double altitudeLimit = 0.0);
};

// One layer with a material.
struct LayerRec {
  int lastNode = 0;  // index of the layer's last node
  double dx = 0;     // sub-layer thickness, m
  double resistance = 0;  // the layer's own resistance, m2K/W
  ConstructionMaterial* material = nullptr;
};

// Phase-change state of one node.
struct PcmNodeState {
  double T0 = 0;  // previous temperature
  int state = 1;  // 1 melting curve, 2 solidification curve, 0 transition
  double T1 = 0, T2 = 0;  // transition bounds (solidification side, melting side)
  double c1 = 0, c2 = 0;  // slopes at T1 and T2
};

// Heat sources and floor heating in a construction.
struct SourceRecord {
  double power[2] = {0, 0};  // W to inject at each side's destination node
  double area[2] = {0, 0};   // m2 of each side's heated part
  int node[2] = {-1, -1};    // destination node per side, -1 none
  double* sourceTemp = nullptr;  // pipe node of the sub-grid, else the destination node
  ThermalZone* zone = nullptr;   // of the destination side
  FloorHtCtrl* plugInCtrl = nullptr;  // the floor-heating plug-in's control of the hour
  int setupValue = 0;
  bool subGrid = false;
  bool floorHeating = false;
  bool placed = false;  // the placement ran for this face
  double carried = 0;  // W carried into the next step
  double stepHeat = 0;  // W of the current step
  // Sub-grid of the heated layer.
  int n = 0;
  std::vector<double> block;  // lower, diag, upper, K (n+1), C, T, four work arrays
  double *lower = nullptr, *diag = nullptr, *upper = nullptr, *K = nullptr, *C = nullptr, *T = nullptr;
  double *w[4] = {nullptr, nullptr, nullptr, nullptr};
  double accumulated = 0;  // source heat of the face
  // Floor-heating outputs of the plug-in form.
  double waterTemp = 0, supplyTemp = 0, supplyFlow = 0;
  // Their sums over the hour's steps: heat given to the construction (W), mass flow (kg/s)
  // and mass flow times supply and return temperature.
  double hourHeat = 0, hourFlow = 0, hourFlowSupply = 0, hourFlowReturn = 0;
};

// Group of equal moisture nodes.
struct MoistGroup {
  double dx = 0;  // node thickness, m
  double Z = 0;   // moisture resistance of the material-less layer before it (first group of a layer)
  double R = 0;   // the layer's own resistance (first group of a layer)
  double capFactor = 0;  // rho * dx / dt
  double cavityFlow = 0;  // m3/(s m2)
  double cavityZeta = 0;
  int count = 0;
  int ventilated = 0;
  double initValue = -1;  // initial value of the group's layer (list entry), -1 the default
  MoistureMaterial* material = nullptr;
  MoistGroup* next = nullptr;
};

// What the moisture step keeps of a node from step to step besides its arrays
// (MoistLayerList::lane): its reference temperature, curves and where their look-ups start.
struct MoistNodeState {
  double Tm = 0;  // reference temperature
  const MoistCurve *sorp = nullptr, *desorp = nullptr, *delta = nullptr;
  // Curve segments of the last step, where the next step's look-ups start: permeability,
  // sorption and desorption by humidity, sorption and desorption by moisture content.
  int segDelta = 0, segSorp = 0, segDesorp = 0, segSorpU = 0, segDesorpU = 0;
};

// Moisture nodes of a construction.
class QORN5_API MoistLayerList {
 public:
  MoistLayerList() = default;
  ~MoistLayerList();
  MoistLayerList(const MoistLayerList&) = delete;
  MoistLayerList& operator=(const MoistLayerList&) = delete;

  // moisture layers
  MoistGroup* AddGroup(int count, double dx, MoistureMaterial* material);
  void Clear();
  // "Surf1", the material of the node's group, "Surf2" beyond the groups; null below 0.
  const char* NodeName(int i) const;
  // Moisture-node set-up at the end of the face set-up; false below 2 nodes.
  bool Setup(Construction* construction, MoistInit* init, TX* nodes);
  void SetTmpHelpers(double* w0, double* w1, double* w2, double* w3);
  // Ventilated-cavity data of a group whose material is a ventilated air gap.
  void SetupCavity(MoistGroup* group);
  // Pressure coefficient of the bottom (0) or top (1) set at a wind direction in degrees.
  double CavityCp(int top, double direction) const;

  MoistGroup* first = nullptr;
  MoistGroup* last = nullptr;
  std::vector<double> block;
  double *lower = nullptr, *diag = nullptr, *upper = nullptr;
  double* Kv = nullptr;   // n + 1 vapour conductances
  double* cap = nullptr;  // moisture capacity per step
  double* u = nullptr;    // moisture content per node
  double* g = nullptr;    // n + 1 vapour flows
  std::vector<MoistNodeState> state;
  // The rest of each node's state, one array per quantity (the step takes several nodes at a
  // time): the last saturation pressure with its temperature and reciprocal, u on the
  // sorption and desorption curves, the moisture capacity, wetting (1) or drying (0); the
  // node's group as the step reads it (unpacked at the first step of a step length): half its
  // thickness, the moisture resistance before it (first node of a layer), rho dx / dt and its
  // reciprocal; and a copy of each look-up's kept segment (lo, hi, first value, slope) in the
  // order of the kept segment numbers above.
  std::vector<double> lane;
  double *pvsT = nullptr, *pvs = nullptr, *rPvs = nullptr, *us = nullptr, *ud = nullptr, *xi = nullptr,
         *wet = nullptr, *halfDx = nullptr, *zBefore = nullptr, *capFactor = nullptr, *rCap = nullptr;
  double* held[5][4] = {};
  // The step takes four nodes to a register where the processor has the wider registers.
  static bool wide;
  double* work[4] = {nullptr, nullptr, nullptr, nullptr};
  double unpackedDt = 0;  // step length the nodes' groups were unpacked for, 0 none
  int n = 2;
  double Z2 = 0;  // resistance of material-less layers after the last material
  Construction* construction = nullptr;
  // ventilated cavity
  bool hasCavity = false;
  PressureCoeff* cpBottom = nullptr;
  PressureCoeff* cpTop = nullptr;
  double dpWind = 0;   // Pa
  double cStack = 0;   // Pa/K
  double cavitySize = 0;  // m
  double cavityHeight = 0;   // construction height H, m
  double verticalExtent = 0;  // of the construction's face, m
  double cpValues[2][4] = {};  // bottom, top: north, east, south, west
};

// Window in a construction.
struct WinNode {
  WinNode* next = nullptr;
  SimWindoor* obj = nullptr;
  Windoor* windoor = nullptr;
};

// Link record used by the export to the older text format only.
struct FaceLink {
  SimFace* face = nullptr;
  SimObject* side[2] = {nullptr, nullptr};
  int count[2] = {0, 0};
  FaceLink* next = nullptr;
};

// Opening record of the natural-ventilation plug-in, owned by the plug-in.
struct NvOpeningRecord {
  double openArea = 0;
  double fraction = 0;
  double inflow[2] = {0, 0};
  bool permanent = false;
  NvOpeningRecord* next = nullptr;
};

// What every construction step of a sub-step reads of the run's options and the weather,
// the same for all faces: taken once by the building's sub-step.
struct QORN5_API FaceStepWeather {
  bool moisture = false, latentHeat = false, longwaveSky = false;
  bool solar = false;      // a solar model is active (the wind's coefficient applies)
  double tskyK = 273.15;   // sky temperature, K
  double toK = 273.15;     // outdoor air temperature, K
  double tsky = 0;         // sky temperature, degC
  double hWind = 0;        // convective coefficient of the wind at an outer surface, W/(m2 K)
  static FaceStepWeather Now();
};

class QORN5_API SimFace : public SimObject {
 public:
  static constexpr double Rmax = 1.25;  // largest step / node time constant
  // A layer holding less than this share of the construction's heat capacity (a foil, an air
  // layer) is a resistance to the implicit step: it sets no limit on the step.
  static constexpr double kNegligibleHeatShare = 0.01;

  explicit SimFace(STEPheader* item = nullptr);
  ~SimFace() override;

  // construction set-up
  bool TimeStep(double& dt, int& maxNodes, int& maxLayers, std::string& name, StepLimit* limit = nullptr);
  bool TimeStep(double& dt, int& maxNodes, int& maxLayers, MoistInit* init, std::string& name);
  bool Setup(double* halfResist, double* subThick, int* subCount, double dt, const TX& initial,
             MoistInit* init, Kappa* outdoor);
  void SetTmpHelpers(double* rhs, double* w1, double* w2, double* w3);
  void AddWin(SimWindoor* obj, Windoor* windoor);
  int Facing(const SimZone* zone) const;
  int Group() const { return 0; }
  int No() { return runNo++; }
  void LD(double l, double d) { L = l; D = d; }
  void DumpDist() {}

  // accessors
  double Area() const { return area; }
  double AHole() const { return aHole; }
  double HoleArea() const { return holeArea; }
  double Absorptance(int side) const { return absorptance[side]; }
  double Cosins(int halfHour) const { return cosins[halfHour]; }
  double Cosv() const { return of.cosv; }
  double Sinv() const { return of.sinv; }
  double Slope() const { return of.slope; }
  double Orientation() const { return of.orientation; }
  double Orient0() const { return orient0; }
  double Hz0() const { return hz0; }
  void Hz0(double degrees);  // stored as radians
  double ReflRad() const { return reflRad; }
  double ReflLight() const { return reflLight; }
  double Rsf(int side) const { return rsf[side]; }
  double Solbes() const { return of.direct; }
  double SunStat(int i) const { return sunStat[i]; }
  int Netp() const { return nodeCount; }
  TX* TNode(int i) { return &tx[i]; }
  TX* Ts(int side) { return ts[side]; }
  TX* Ts0(int side) { return side == 0 ? &tx[1] : &tx[nodeCount - 2]; }

  // construction time step
  void TmpDist(double dt);
  void TmpDistNoSky(double dt);
  void TmpDistSky(double dt);
  // Two constructions' steps at once (their solves side by side), each as TmpDist would take
  // it, and each step added to its face's hour sums (AddHourSums); only for faces that are
  // Pairable (the kept-factor path, no filtration, cavity, PCM or floor heating). The second
  // face works in w3 and w1.
  static void TmpDistPair(SimFace& f, SimFace& g, double dt);
  static void TmpDistPair(SimFace& f, SimFace& g, double dt, const FaceStepWeather& w);
  bool Pairable() const;
  bool StepBegin(double& tsky);
  bool StepBegin(const FaceStepWeather& w);
  void FaceBalance(double storedBefore);
  // The same with the heat stored after the step, summed as StoredHeat sums it.
  void FaceBalance(double storedBefore, double storedAfter);
  double StoredHeat() const;
  void LwSky();
  double dqtot(int side);
  bool ChangeRsurf(int side, double h, bool flag) {
    // A new usable coefficient on a side without a fixed finish resistance (the zone's
    // natural convection, every step) is taken here; every other case in ChangeRsurfAny.
    if ((side == 0 || side == 1) && h > 0 && h != rsRecip[side].h && TakesCoefficients(side) &&
        std::isfinite(h)) {
      TakeCoefficient(side, h);
      return true;
    }
    return ChangeRsurfAny(side, h, flag);
  }
  // The same where the caller knows the side takes coefficients (fixed by the set-up).
  void ChangeRsurfTaking(int side, double h) {
    if (h > 0 && h != rsRecip[side].h && std::isfinite(h))
      TakeCoefficient(side, h);
    else
      ChangeRsurfAny(side, h, true);
  }
  // A new coefficient of the side goes straight into its nodes (no fixed finish resistance,
  // nodes set up).
  bool TakesCoefficients(int side) const { return rc[side] <= 0 && K && nodeCount >= 2; }
  bool ChangeRsurfAny(int side, double h, bool flag);
  // h in force on the side: its reciprocals, the moisture resistance, the resistance and the
  // node block's row end (h usable, no fixed finish resistance, nodes set up).
  void TakeCoefficient(int side, double h) {
    SurfaceReciprocals& c = rsRecip[side];
    c.h = h;
    c.invH = 1.0 / h;
    c.zsH = c.invH * (1.0 / 6.1e-9);
    if (!finishZ[side]) zs[side] = c.zsH;
    rsfCur[side] = rsf[side] = c.invH;
    c.r = c.invH;
    c.invR = h;
    c.applied = true;
    const int N = nodeCount;
    if (side == 0) {
      K[0] = h;
      diag[0] = C[0] + K[0] + K[1];
    } else {
      K[N] = h;
      diag[N - 1] = C[N - 1] + K[N - 1] + K[N];
    }
  }
  double Filtration();
  double CondRisc(int side);
  // The same against the dew point of the side's air (ts and air of the side set).
  double CondRisc(int side, double dewPoint) const;
  void WeekSun(Sun* sun);
  void SunRad(int halfHour, double altitudeLimit);
  double SunRad(OutsideFace& outside, double coveredArea);
  // Environment temperature of a side (stratified air at the face's height).
  double Tenv(int side) const;
  // Adds the step's surface values to the hour's sums (surface heat flow from the air and
  // imposed flux in W/m2, surface temperature), which the hour's end turns into means.
  void AddHourSums();

  // moisture
  void MoistDist(double dt);
  // Two faces' moisture steps, their eliminations side by side.
  static void MoistDistPair(SimFace& f, SimFace& g, double dt);

  // phase change and sources
  double PcmCp(PcmMaterial* material, int node);
  void TmpDistPcm(double dt);
  double SourceStep(double* rhs, int n);
  void AddSource();
  // Clears the hour's sums before its first step.
  void ResetHour();
  bool PlaceSource(int side, SimZone* zone, const LayerRec& layer, double l, double ls, double dt,
                   double Rs, int value);
  bool FindLayer(int side, int layerNo, LayerRec& out) const;
  void FloorTempDist(double dt);
  void FloorHeatStat();
  // Conductances and capacities of the next step from the phase-change curves.
  void PcmProperties(double dt);

  // latent heat and ventilated cavities
  void LatentHeat(double dt);
  void VentAir();
  static double CavityCoefficient(double a, double height, const TX& node, double dp);
  static double CavityCoefficient(double a, double height, const TX& node, double dp, double rhoOut);

  // output parameters (hourly log): 25 fixed ones, the inner node temperatures and, with
  // moisture, relative humidities and moisture contents of every node. ParmId of a generated
  // parameter is formatted into one buffer shared by all faces, valid until the next call.
  float GetParam(int i);
  int Params() const;
  const char* ParmId(int i) const;
  const char* ParmUnit(int i) const;
  int Decimals(int i) const;
  int Divide(int i) const;
  // Layer name of node i for the generated names: "Surf1", "Surf2" or the material's.
  const char* NodeLayerName(int i) const;

  // --- data -------------------------------------------------------------------------
  bool outdoor = false;
  bool pcm = false;
  int nodeCount = 0;   // N
  int layerCount = 0;
  std::vector<LayerRec> layerTab;
  int runNo = 0;
  double Rtot = 0;
  double L = 0, D = 0;  // characteristic length and hydraulic diameter, m
  double rsf[2] = {0, 0};
  double zs[2] = {0, 0};
  double rc[2] = {0, 0};  // fixed convective resistance of the finish
  bool finishZ[2] = {false, false};
  double area = 0;
  double areaFactor = 1;
  double holeArea = 0, aHole = 0;
  double absorptance[2] = {0.9, 0.9};
  double rsfCur[2] = {0, 0};
  // Reciprocals of the surface coefficient last given to a side (1/h and the moisture
  // resistance) and of its last resistance: the wind coefficient repeats for a whole hour.
  struct SurfaceReciprocals {
    double h = std::numeric_limits<double>::quiet_NaN(), invH = 0, zsH = 0;
    double r = std::numeric_limits<double>::quiet_NaN(), invR = 0;
    bool applied = false;  // h is the side's coefficient in force (set-up clears it)
  } rsRecip[2];
  double qImp[2] = {0, 0};     // W/m2 absorbed at the surface node
  double balanceArea = 0;
  double pOverride[2] = {0, 0};
  bool pOverrideOn[2] = {false, false};
  double residual = 0;  // running balance residual, W
  double qSurf[2] = {0, 0};  // W/m2 from the air into the surface in the last step
  // W/m2 from each surface into its air, (Ts - Tl)/Rsf of the last committed zone step
  double convFlux[2] = {0, 0};
  // period sums (output)
  double sumQSurf[2] = {0, 0};
  double sumQImp[2] = {0, 0};
  double sumTs[2] = {0, 0};
  int sumCount = 0;
  SourceRecord src;
  double sourceHeat = 0;  // the hour's sum of the steps' source power, W
  int sourceSteps = 0;    // the steps summed there
  double relHeight[2] = {0, 0};
  double orient0 = 0, hz0 = 0;
  double reflRad = 0.2, reflLight = 0.2;
  double normal[3] = {0, 0, 1};
  double cosins[48] = {};
  TX* ts[2] = {nullptr, nullptr};
  Kappa* air[2] = {nullptr, nullptr};
  double taPrev[2] = {20, 20};
  double sunStat[3] = {0, 0, 0};  // direct, diffuse, reflected
  OutsideFace of;
  double sunlit = 1;  // of the outside surface
  double eps1 = 0.9;
  double epsGround = 0.9;  // ground emissivity of the site
  double hsky = 0, hgnd = 0;
  // hsky and hgnd over the cubes of their temperature sums (the set-up clears skyFactorsSet).
  double skyFactor = 0, groundFactor = 0;
  bool skyFactorsSet = false;
  CpFactor cp;
  double filtCoef = 0;
  double filtFlow = 0;  // m3/(s m2), positive from side 0 to side 1
  double tbCond = 0;    // W/K
  // Node block: lower, diag, upper (N each), K (N+1), C (N); the node states.
  std::vector<double> block;
  double *lower = nullptr, *diag = nullptr, *upper = nullptr, *K = nullptr, *C = nullptr;
  std::vector<TX> tx;
  double *rhs = nullptr, *w1 = nullptr, *w2 = nullptr, *w3 = nullptr;  // shared work arrays
  // Factors of the interior rows (nodes 1..N-2), kept by the step until the rows change;
  // after them C[i] T[i] of the interior nodes as the last paired step left them (the next
  // paired step's right-hand side) while productsHeld, with their sum over all nodes.
  std::vector<double> interior;
  bool productsHeld = false;
  double heldStored = 0;
  // To be called by whoever changes lower, diag, upper or C between steps (ends excepted).
  void RowsChanged() {
    interior.clear();
    productsHeld = false;
  }
  Face* face = nullptr;
  Construction* construction = nullptr;
  WinNode* winList = nullptr;
  SimObject* side[2] = {nullptr, nullptr};
  MoistLayerList moist;
  std::vector<PcmNodeState> pcmState;
  bool doubleSided = false;
  bool trace = false;
  // zone radiation (per side)
  double swAbsorbed[2] = {0, 0};  // short-wave sum
  double evapFlux[2] = {0, 0};    // latent evaporation of a water surface, W/m2
  double lightFlux[2] = {0, 0};   // lighting flux of the step
  double uniformFlux[2] = {0, 0}; // uniform radiant flux of the step, W/m2 (output)
  // daylight of the half hour
  double beamEfficacy = 0, skyEfficacy = 0, groundIllum = 0;
  // Illuminance on the outer plane (lux) from the sky (per W/m2 of diffuse horizontal
  // irradiance Dh), the beam on the plane and the ground.
  double OutsideIlluminance(double Dh) const { return skyEfficacy * Dh + beamEfficacy * of.direct + groundIllum; }
  double cavitySpeed = 0;  // mean cavity air speed of the last step, m/s
  bool logFlag = true;     // takes part in the hourly log
  FaceLink* link = nullptr;
  NvOpeningRecord* nvOpenings = nullptr;  // owned by the plug-in
  int netAreaFlag = 0;
};

// Exchange with one target surface.
struct RowEntry {
  double eps = 0;
  double* T = nullptr;  // the target's temperature
  double AF = 0;        // exchange area, m2
  class SimFaceSide* target = nullptr;
};

// Result of a zone's view-factor computation.
struct QORN5_API ViewFactorCheck {
  double sumExchange = 0;  // m2
  double sumArea = 0;      // m2
  double percent = 0;
  bool negative = false;
  int missing = 0;
  std::string Text() const;
};

// Multiplies values by target / sum; false (values untouched, factor 1) when it cannot.
QORN5_API bool ScaleRow(double* values, int count, double target, double& factor);

// Exchange areas between the faces of a room, as the building model computes them. The zone's
// ViewFactors uses the model's faces by default; tests and tools may hand in their own.
struct QORN5_API ViewFactorGeometry {
  virtual ~ViewFactorGeometry() = default;
  virtual bool Convex(std::vector<Face*>& faces) = 0;
  // A_a F_ab, m2; normals only in the system-geometry mode.
  virtual double Exchange(Face* a, Face* b, std::vector<Face*>& faces, bool convex,
                          Vector3d* normalA, Vector3d* normalB) = 0;
  // Readies the obstruction around an opening of a wall; false when the wall gives none.
  virtual bool PrepareCrossRoom(Face* wall, Face* opening) = 0;
  // Exchange area through the prepared opening; a value it refuses raises rejected.
  virtual double CrossRoom(Face* a, Face* b, std::vector<Face*>& faces, Vector3d* normalA,
                           Vector3d* normalB, Face* opening, Vector3d* openingNormal,
                           int* rejected) = 0;
};
// The building model's own exchange areas.
QORN5_API ViewFactorGeometry& ModelViewFactorGeometry();

// An opening moved along the normal of `target` onto its plane, with one side like
// `targetSide` (its cell and normal); a face of the run alone, freed by FreeOpeningFace.
QORN5_API Face* ProjectOpeningFace(Face* opening, Face* target, FaceSide* targetSide);
QORN5_API void FreeOpeningFace(Face* face);

// One side of a construction (or an opening in it) in a room of a zone.
class QORN5_API SimFaceSide : public SimObject {
 public:
  SimFaceSide() : SimObject(kSimFaceSide) {}
  ~SimFaceSide() override;

  // Convection coefficient from the air temperature and the wind speed.
  void Convection(double airTemp, double windSpeed);
  // Natural convection of a face's side, fixed by its slope and size: laminar up to `limit` K
  // of difference, low (dT / len)^(1/4); turbulent above, high dT^0.33.
  struct ConvectionShape {
    double limit = 0, len = 1, low = 0, high = 0;
  };
  static ConvectionShape ShapeOf(const SimFace& f);
  static double NaturalCoefficient(const ConvectionShape& s, double dT);
  // Net long-wave power received from the row, W.
  double LongWave() const;

  int sideIndex = 0;
  unsigned char flag = 0;
  double area = 0;
  double opaqueArea = 0;
  double eps = 0;
  double rhoL = 0;
  std::vector<SimFaceSide*> children;  // openings, owned
  std::vector<RowEntry> row;           // capacity reserved at set-up
  // Places of the own and the row's temperatures in the zone's long-wave list (-1: none).
  int lwOwn = -1;
  std::vector<int> lwRow;
  std::vector<double> lwWeight;  // emissivities, radiation constant and exchange area of each entry
  int lwPlanRow = -1;  // the side's output of its zone's product (-1: none)
  Face* face = nullptr;
  Face* shellFace = nullptr;  // inner-shell face of an opening
  bool ownsShellFace = false;  // made by ProjectOpeningFace for this side
  const Vector3d* normal = nullptr;
  SimFace* construction = nullptr;
  XFaceSide* sunLink = nullptr;
  SimWindoor* windoor = nullptr;
  double directSolar = 0;  // W from the sun-patch route
  double* ownT = nullptr;
  SimFaceSide* parent = nullptr;
  SimObject* partner = nullptr;  // object on the other side (for the face flux)
  double windH = std::numeric_limits<double>::quiet_NaN();  // outer coefficient last passed on
};

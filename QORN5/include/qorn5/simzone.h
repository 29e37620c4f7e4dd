#pragma once
// Thermal zone of the run: its air node, the balance of one sub-step with systems and
// controls, its surfaces for long-wave and short-wave exchange, loads, ventilation unit,
// natural ventilation, floor heating and heat pump.
//
// Layout: the exchange data are std::vector members sized by the zone set-up; the control
// process lists are fixed arrays (5 heating, 25 cooling entries) - registering beyond them is
// refused with a log line by the hourly set-up.
#include <string>
#include <vector>

#include "platform/messages.h"
#include "qorn5/exchange.h"
#include "qorn5/simface.h"
#include "qorn5/simsystem.h"

class ThermalZone;
class Weather;
class Windoor;
class Ventilation;
class FloorHt;
class FloorHtCtrl;
class SimBuilding;
class SimWindoor;
class SimVirtualZone;

// Total with its split over the eight tariff classes.
struct TariffRecord {
  double total = 0;
  double tariff[8] = {};
  int cls = 0;
  void Clear() { *this = TariffRecord{}; }
};

// The zone's sums, W before scaling (output parameters of the same names).
struct ZoneSums {
  double qHeating = 0, qCooling = 0, qInfilt = 0, qVenting = 0, qSunRad = 0, qPeople = 0,
         qEquipment = 0, qLighting = 0, qTransmis = 0, qMixing = 0, qVentilat = 0;
};

// Period sums fed by committed steps; the run control turns them into outputs.
struct ZonePeriodSums {
  double Top = 0, Ttop = 0, supply = 0, extract = 0, ventFrac = 0, innerPressure = 0;
  double infilt = 0, exfilt = 0, mixIn = 0, mixOut = 0, ventingIn = 0, ventingOut = 0;
  double ventIn = 0, ventOut = 0, airChange = 0;
  double xMixing = 0, xVentilat = 0, xVenting = 0, xInfilt = 0;
  double qConvGap = 0;
  double unit[12] = {};  // FanPow ... HumRec
  double nvWaterTemp = 0;
  double rtnFrac = 0;  // return fraction of the return-air control
  int steps = 0;
  void Clear() { *this = ZonePeriodSums{}; }
};

// Daily sums of the statistics record.
struct ZoneDaySums {
  double balance[11] = {};  // Wh
  double Top = 0, airChange = 0, relHumid = 0, co2 = 0, paq = 0;
  double floorHeat = 0, floorCool = 0, hpHeat = 0, hpElec = 0, centralHpHeat = 0,
         centralHpPower = 0, centralCool = 0, centralCoolPower = 0;
  double unit[12] = {};
  int hours[4] = {};  // above Tlim0, Tlim1, Tlim2, at or below Tlim3
  void Clear() { *this = ZoneDaySums{}; }
};

// Mixing flow into the zone.
struct MixEntry {
  MixEntry* next = nullptr;
  double gIn = 0;   // W/K
  double gOut = 0;  // W/K leaving towards the partner
  SimObject* partner = nullptr;  // a zone, or null for a room node
  STEPheader* partnerItem = nullptr;
  Kappa* air = nullptr;
};

class SimZone;
using ZoneProcess = void (SimZone::*)(SimSystem* system, bool commit);

struct ProcEntry {
  double setPoint = 0;
  SimSystem* system = nullptr;
  ZoneProcess op = nullptr;
};

// Ventilation unit of a zone with a mechanical ventilation system.
struct VentUnit {
  Control* control = nullptr;
  Ventilation* component = nullptr;
  short tariff = 0;
  TX curve;     // target of the inlet curve
  TX source;    // outdoor air or the source zone's air
  TX supply;    // InletTmp, InletHum
  TX extract;   // ExtractTmp, ExtractHum
  TX ret;       // kept by the return-air control
  TX* zoneAir = nullptr;
  TX* sourceAir = nullptr;  // null: the outdoor air
  double returnFraction = 0;
  double nominalFlowFactor = 1.0;
  double flowFactor = 0;
  double nomSupply = 0, nomExtract = 0;  // m3/s of the hour
  double supplyFlow = 0, extractFlow = 0;  // InVol, ExVol
  double massFlow = 0;  // kg/s
  double extractRise = 0;  // K
  // FanPow, HtRec, ClRec, HtCoil, ClCoil, Humidif (kW), HumRec (kg/h) and the remaining terms.
  double power[12] = {};
  bool secondPass = false;  // humidity control
  bool lastPass = false;    // return-air control
  bool firstStage = true;  // the control works in the first stage of each pass
};

enum VentUnitPower { kFanPow, kHtRec, kClRec, kHtCoil, kClCoil, kHumidif, kHumRec };
enum VentStepMask { kStepRecovery = 1, kStepHeating = 2, kStepCooling = 4, kStepHumidifier = 8, kStepFans = 16, kStepAll = 31 };

// Zone state copied around a trial pass.
struct ZoneSavedState {
  Kappa air;
  int flags = 0;
  double lightExhaust = 0;
  VentUnit unit;
};

class QORN5_API SimZone : public SimObject {
 public:
  static constexpr int kHeatListSize = 5;
  static constexpr int kCoolListSize = 25;
  enum ModeFlags { kDecide = 1, kFloat = 2, kHeat = 4, kCool = 8, kBoth = 16 };

  SimZone(ThermalZone* zone, SimBuilding* building);
  ~SimZone() override;
  Kappa* Air() override { return &air; }

  // zone air set-up and balance
  bool PlaceOpenings(double stepsPerHour, double dt, const TX& initial);
  void SolveAir(double stepsPerHour, bool update, bool commit);
  void SolveAirMoist(double stepsPerHour, bool update, bool commit);
  bool NeedsIteration() const;
  void SaveSystemState();
  void RestoreSystemState();
  void AddToAirBalance(double conductance, double heat);
  void UpdateOperative();
  // The same where a later update follows before anything reads the inlet temperature (in
  // mixed air the operative temperature alone).
  void UpdateTop();
  void MeanRadiant(bool update);
  void RunControlProcesses(bool commit);
  double AirWeight(double relHeight) const { return (1.0 - air.kappa) * relHeight + air.kappa; }
  // Air temperature under the ceiling that gives the operative temperature S.
  double TaForTop(double S) const;
  // One solve of the balance; moist adds the vapour exchange with the surfaces.
  void SolveBalance(double stepsPerHour, bool update, bool commit, bool moist);

  // long-wave exchange
  bool ViewFactors(int mode, ViewFactorCheck& check);
  bool ViewFactors(int mode, ViewFactorCheck& check, ViewFactorGeometry& geometry);
  // Lists the temperatures the rows read and builds the zone's product (after the rows are
  // built).
  void IndexLongWaveTemperatures();

  // short-wave and radiant distribution
  bool SetupShortWave();
  std::vector<double>& CollectShortWave(bool sunPatches);
  void StoreShortWave(const ExchangeResult& result, double received);
  void AddStepTotals();
  void DistributeRadiation(int halfHour, bool longwave, bool sunPatches);
  // Their bodies, taken with the wider registers where the processor has them (lwWide).
  void StepTotalsBody();
  void DistributeBody(bool longwave);

  // systems set-up
  bool SetupSystems(SimBuilding* building);
  MixEntry* AddMixPartner(SimObject* partner, STEPheader* item, Kappa* partnerAir);
  void AddMixIn(STEPheader* item, double g);
  void AddMixOut(SimZone* zone, double g);
  void RemoveMixing();
  int CheckSystem(plat::WindowHandle window, System* system);
  // Binds one system of the zone's list (sources, sensors, partners, destinations); the
  // errors found.
  int BindSystem(plat::WindowHandle window, SimSystem* sim);
  void SetFloorSide(SimFace* face, SimFaceSide* side);

  // hourly loads and room-side controls
  void SetupSystemsHour(Weather* weather, int hour);
  bool RegisterHeating(double setPoint, SimSystem* system, ZoneProcess op);
  bool RegisterCooling(double setPoint, SimSystem* system, ZoneProcess op);
  void HeatingProcess(SimSystem* system, bool commit);
  void CoolingHeatCtrlProcess(SimSystem* system, bool commit);
  void CoolingFanCoilProcess(SimSystem* system, bool commit);
  void LightingProcess(SimSystem* system, bool commit);
  void VentingProcess(SimSystem* system, bool commit);
  void Co2Venting(bool commit);

  // natural ventilation
  bool PlaceNatVentOpenings();
  bool TwoLevelCheck() const;
  double OpeningConductance(double dT);
  void NatVentProcess(SimSystem* system, bool commit);
  void NatVentPlugInProcess(SimSystem* system, bool commit);

  // air-handling unit
  // One chain from a start state; `reset` clears the power terms first, `band` (xmin, xmax)
  // lets the humidifier run only outside it.
  void AirChain(const TX& start, double Tt, double xt, TX& out, int mask, bool reset = true,
                const double* band = nullptr);
  void SourceChain(double Tt, double xt, TX& out, int mask);
  void IntakeChain(double Tt, double xt, TX& out, int mask);
  void IntakeChainBand(double Tt, double xt, TX& out, double xmin, double xmax, int mask);
  void RecoveryChain(double Tt, TX& out);
  void IntakeState(TX& out);
  double NeededSupplyTemperature(double target, double lower, double upper);

  // ventilation control modes
  void SetupVentilationHour(SimSystem* system, Weather* weather, int hour);
  void VentFirstStage(bool commit);
  void VentSecondPass(bool commit);
  void VentLastPass(bool commit);
  void ZoneTempHeatProcess(SimSystem* system, bool commit);
  void ZoneTempCoolProcess(SimSystem* system, bool commit);
  void VavProcess(SimSystem* system, bool commit);      // cooling list
  void VavHeatProcess(SimSystem* system, bool commit);  // heating list
  void Vav2Process(SimSystem* system, bool commit);     // both lists
  // The unit's source state from the source zone's air or the outdoor air.
  void RefreshSource();
  // Ttop that a supply at Ts and flow V (m3/s) would give in the balance as it stands.
  double TempWithSupply(double Ts, double V) const;
  static double InletCurve(double Te, double te1, double tinl1, double te2, double tinl2,
                           double slopeBefore1, double slopeAfter2);

  // floor heating and heat pump
  void SetupFloorHeatHour(SimSystem* system);
  void FloorHeatProcess(SimSystem* system, bool commit);
  void FloorHeatCtrlProcess(SimSystem* system, bool commit);
  void FloorHtStep(bool commit);
  void CalcHeatPump(int hour, int month = 0);

  // look-ups and end of run
  double PeoplePresent(int hour) const;
  SimWindoor* FindWindoor(Windoor* windoor) const;
  void ReleaseZonePlugIns();

  // output parameters (hourly log)
  float GetParam(int i);

  // --- data -------------------------------------------------------------------------
  Kappa air;
  ThermalZone* zone = nullptr;
  SimBuilding* building = nullptr;
  double volume = 0, floorArea = 0;
  double topFrac = 0.5, radWeight = 0.5;
  int errors = 0;

  SimList sides;                 // SimFaceSide of the zone's constructions
  std::vector<SimList*> rooms;   // each a list of sides (owned)
  SimList roomOpenings;          // openings between the zone's rooms
  std::vector<SimWindoor*> swOpenings;       // transmitting openings of the exchange
  std::vector<SimFaceSide*> swOpeningSides;  // parallel: their side records
  std::vector<SimZone*> swPartners;          // parallel: zone behind an internal opening
  SimList outerWindoors;
  int windowSystems = 0;
  SimList systems;

  // air balance
  double dtV = 0;      // dt / V
  double rhoCp = 1200;
  double G = 0, H = 0, Gvent = 0, Ginf = 0, GinfUsed = 0;
  double flowSum = 0, moistSum = 0, co2Sum = 0, co2FlowSum = 0;
  double excess = 0;   // net excess supply volume of the last committed step
  double netFlow = 0;  // E of the bookkeeping
  double inflowA = 0;
  bool stratified = false;
  double TinStrat = 0;
  double convGains = 0, radGains = 0;
  double xPeople = 0, xLoad = 0, co2People = 0, lightExhaust = 0;
  VentUnit* unit = nullptr;  // owned; only with a ventilation system
  MixEntry* mixing = nullptr;
  Kappa* mixSourceAir = nullptr;
  ProcEntry heatList[kHeatListSize];
  int heatCount = 0;
  ProcEntry coolList[kCoolListSize];
  int coolCount = 0;
  int flags = 0;
  // The highest heating and the lowest cooling set point, taken when the mode is decided.
  double heatPoint = -1e38, coolPoint = 1e38;
  bool rerunHeating = false;
  bool heatingAgain = false;  // the heating runs a second time in the pass
  ZoneSums* sums = nullptr;  // owned
  float qPow[8] = {};
  ZonePeriodSums period;
  ZoneDaySums day;
  ZoneSavedState saved;
  double solarToAir = 0;
  double tempRisePerW = 0;
  double zmin = 0, zmax = 0;
  double invSideArea = 0, glazedArea = 0;
  double relHumid = 0;
  PvsTrack airPvs;  // saturation pressure at the air temperature of the committed steps
  double refTemp = 21;  // reference of the pre-run settle test
  double Tout = 0;      // outdoor temperature of the step
  Kappa* outdoor = nullptr;  // outdoor air node; null: the solar model's
  double airChangeStep = 0;  // m3/s of the committed step
  double infiltInflow = 0;   // A of the step: infiltration volume per step / V
  std::vector<double> solarWeights;  // per construction side, by tilt

  // short-wave exchange
  ExchangeSystem exchange;
  std::vector<double> directDist, diffuseDist;
  std::vector<std::vector<double>> openingRows;
  std::vector<double> swSource, diffuseSource, swAbsorbed;
  double solarDirect = 0, solarDiffuse = 0;
  double lostSum = 0, transmitted = 0, solarLost = 0, absorbedOpenings = 0, convSolar = 0;
  double solarAirOpenings = 0, solarAirNeighbours = 0;
  // Short-wave power absorbed by the zone's sides, summed over the run's sub-steps (W each):
  // [0] sides without window data, [1] sides with it (outputs).
  double absorbedSolar[2] = {0, 0};
  double daylight[2] = {0, 0};
  TariffRecord radHeating, radCooling, radFloor, lightOff, generalLighting;
  double radiantStep = 0;
  double loadConvGains = 0, loadRadGains = 0;  // internal gains of the hour (loads), W
  // The construction sides as the step's loops walk them (gathered by PlaceOpenings): the
  // side, its face, the face's side towards the zone and the face's windows in sideWindows,
  // with what the balance reads of the face that is fixed once the building is set up.
  struct SideEntry {
    SimFaceSide* side;
    SimFace* face;
    int k;
    int firstWindow, endWindow;
    double area = 0, tbCond = 0;
    TX* ts = nullptr;         // the face's surface node on this side
    Kappa* other = nullptr;   // the air behind the face (none: the zone's own air)
    bool filtration = false;
    bool ownAir = false;      // the face's air on this side is the zone's
    bool windOther = false;   // outer face: the wind's coefficient is on its other side
    double windH = 0;         // the wind's coefficient last passed on
    double Ts = 0;            // surface temperature of the committed pass
    bool doubleSided = false;  // the face's other side takes this side's coefficient
    bool alone = false;  // no object on the other side: this zone books that side's flux too
    Kappa* airIn = nullptr;    // the face's air on this side and on the other
    Kappa* airOut = nullptr;
    // The face takes a new coefficient on this side (other side) straight into its nodes: no
    // fixed finish resistance, nodes set up (fixed by the faces' set-up).
    bool takes = false, takesOther = false;
    SimFaceSide::ConvectionShape shape;
    double Rs = 0.13;  // surface resistance of the committed pass
    double bridgeG = 0;  // thermal bridges and windows towards the air behind, W/K
  };
  std::vector<SideEntry> sideTable;
  std::vector<SimWindoor*> sideWindows;
  bool sideTableReady = false;
  bool sidesPlain = true;  // every side has a surface node and none filters
  double windHeld = 0;  // the wind's coefficient last passed on to the outer sides
  // The surfaces' conductance and heat of the last committed balance: the next trial pass
  // finds the surfaces as they were (the constructions step after it).
  double keptFaceG = 0, keptFaceH = 0;
  bool faceSumsKept = false;
  // The same sums of a mixed zone taken by MeanRadiant in the committed pass, right after
  // the surfaces' coefficients.
  double surfaceG = 0, surfaceH = 0;
  bool bridgesHeld = false;  // the sides' bridgeG hold (until the half hour's set-up)
  // The held bridgeG of the sides with air behind, with that air's temperature.
  struct HeldBridge {
    double g;
    const double* T;
  };
  std::vector<HeldBridge> heldBridges;
  void GatherSides();
  // Every temperature the sides' long-wave rows read, and their fourth powers of the step.
  std::vector<double*> lwTemps;
  double lwNoTemp = 0;  // fills lwTemps to whole fours (no weight)
  std::vector<double> lwFourth;
  // The rows as one product over those temperatures, with the outputs the distribution
  // reads: each side above 0.1 m2 its row's power (at the side's lwPlanRow) and, at
  // lwSpreadOut, the summed power of the rows spread over all sides (sides up to 0.1 m2 and
  // the openings above it). lwMatrix holds, temperature by temperature, its weight in each
  // output (a row's own temperature less the row's whole weight), padded to whole blocks;
  // lwPower the outputs of the step, W. The product takes the fourth powers as it goes.
  int lwRows = 0;
  int lwSpreadOut = -1;
  // Openings with an engine window above 0.1 m2 have an output of their own (not in the
  // spread one): the distribution adds it to the spread power and keeps it on the window.
  struct LwWindow {
    SimWindoor* windoor;
    int out;
    int k;  // the window's side towards the zone
    double invArea;
  };
  std::vector<LwWindow> lwWindows;
  bool lwIndexed = false;
  std::vector<double> lwMatrix;
  std::vector<double> lwPower;
  void LongWaveProduct();
  // The processor has the wider registers: the product takes four outputs to a register and
  // the step's sums and distribution are compiled for them.
  static bool lwWide;
  // The distribution's walk of the sides (built at its first step, in the order of the
  // sides): the face, its long-wave output (radNoPower: none), area, side towards the zone
  // and whether the face has both sides here; and the outer faces whose sky terms it takes.
  struct RadSide {
    SimFace* face;
    const double* lw;
    double area;
    int k;
    bool both;
    bool window;  // the side record carries window data
  };
  std::vector<RadSide> radPlan;
  std::vector<SimFace*> radSkyFaces;
  bool radPlanReady = false, radPlanLatent = false, radPlanLongwave = false;
  double radNoPower = 0;
  double radLight = 0;  // lighting flux last stored on the sides
  void PlanRadiation(bool latent, bool longwave);
  // The hour's means of the half hours' sun and light: gross, from the neighbours, the eight
  // solar terms of the log (transmitted .. from the neighbours' glass), the two daylight
  // levels and the electric light.
  double sunHour[13] = {};
  // Where floor heating reaches a floor side without a source: its imposed flux (W/m2) and
  // its power (W), which the radiation distribution of the committed step has just set.
  double* floorFlux = nullptr;
  double* floorPower = nullptr;
  double* floorSrcTemp = nullptr;
  double floorSideArea = 0;

  // hourly loads
  TariffRecord fixedHeating, equipment, taskLighting, generalLight;
  double peopleHeat = 0;
  double lightFraction = 0, elecIllum = 0;
  double hourXVentilat = 0, hourXVenting = 0, hourXInfilt = 0;
  double ventFrac = 0, innerPressure = 0;
  SimSystem* co2Venting = nullptr;
  SimSystem* floorHeating = nullptr;
  SimSystem* heatPump = nullptr;
  FloorHt* floorHt = nullptr;
  FloorHtCtrl* floorHtCtrl = nullptr;
  Weather* weather = nullptr;  // of the hour
  int hour = -1;               // 0-23 of the last hourly set-up
  int dayUserHour = -1;        // hour in which the daylight control chose the user form

  // ventilation control
  double vavRatio = 1;
  bool nightCoolOn = false;
  double* watchedTemp = nullptr;

  // natural ventilation
  int natVentType = 0;
  double neutralPlane = 0;
  double windRefHeight = 0;
  bool inNetwork = false;  // set by the plug-in
  bool nvRegulated = false;  // the hour's openings are the plug-in's (set with the hour's network)
  double nvInflow = 0;     // m3/s into the zone through its openings, set by the plug-in
  // The network's flows of the pass through the zone's openings: m3/s in and out, the
  // inflows' conductance (W/K), heat (W, conductance times temperature) and moisture
  // (m3/s kg/kg).
  double nvIn = 0, nvOut = 0, nvG = 0, nvHeat = 0, nvMoist = 0;
  double nvPrevTemp = 0;   // air temperature before a coupled trial solve
  double nvOpenFrac = 0;   // the fraction the regulation holds the zone's openings at, step to step
  std::vector<SimWindoor*> nvOpenings;

  // heat pump of the hour
  double hpDemand = 0, hpHeat = 0, hpElec = 0;
};

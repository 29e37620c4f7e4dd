#pragma once
// The engine's working copy of one building for one run: it owns every engine object, keeps
// the typed lists the time loop walks, and holds calendar, sun, solar model and step data.
//
// Layout: the typed lists are SimLists as the run control builds them (newest first, zones
// reversed into model order); the per-step loops walk the parallel std::vectors filled at the
// end of the set-up (zoneVec, faceVec, windoorVec), so no step walks a list or looks a name up.
#include <string>
#include <vector>

#include "geom5/vector.h"
#include "qorn5/exchange.h"
#include "qorn5/simobject.h"
#include "zanmdl/calendar.h"
#include "zanmdl/sun.h"

class Building;
class DesignParm;
class FaceSide;
class Room;
class ThermalZone;
class ZanTotalModel;
class StatFile;
class LogFile;
class SunradModel;
class MoistInit;
class SimZone;
class SimFace;
class SimWindoor;
class SimSystem;
class SimGround;
class SimVirtualZone;
class XRoom;
class XFaceSide;
class XBuilding;
struct Qorn5Progress;
struct Qorn5Dialog;
struct Qorn5LiveView;

class QORN5_API SimBuilding {
 public:
  using AirSolve = void (SimBuilding::*)(double stepsPerHour, bool update, bool commit);

  SimBuilding();
  ~SimBuilding();
  SimBuilding(const SimBuilding&) = delete;
  SimBuilding& operator=(const SimBuilding&) = delete;

  // Links an object into the owner list (deleted with the building).
  void Own(SimObject* obj);

  // building set-up
  bool SetupBuilding(ZanTotalModel* model, int year, Qorn5Progress* progress);
  bool SetupGrounds();
  int CalcTimeSteps(MoistInit* init, int requested);
  // Names, once each, every layer of the faces' elements that holds no heat (a density or heat
  // capacity of 0): it counts as its resistance only.
  void NameMasslessLayers() const;
  bool SetupConstructions(const TX& initial, MoistInit* init);
  bool SetupWindoors();
  bool SetupZones(const TX& initial);
  bool MonthlyOutdoorTemps(double& lowest, double& mean, double& highest);
  SimVirtualZone* FindVirtualZone(STEPheader* item) const;
  XFaceSide* FindXFaceSide(FaceSide* side) const;
  int ObjectNumber(SimObject* obj) const;
  int ZoneNumber(ThermalZone* zone) const;

  // pre-run and time loop
  bool Stabilize(int firstDay, int maxDays, Qorn5Progress* progress, Qorn5Dialog* dialog, bool unattended = false);
  // False also when a day of the period could not be simulated or its records not written
  // (see `complete`).
  bool RunPeriod(int firstDay, int lastDay, int extraYears, Qorn5Progress* progress,
                 int categories, Qorn5Dialog* dialog, std::string* remaining, Qorn5LiveView* view);
  // Sun day of the week that holds `day` (the day itself when the weather lacks it).
  int WeekSun(int day);
  // One simulated hour of the current day (both loops).
  void RunHour(int hour0, bool run, Qorn5LiveView* view);
  void SubStep(int halfHour);
  bool SelectWeatherFile();
  // Asks to confirm a stop request; true when the loop ends.
  bool StopConfirmed(const char* question);
  void ResetHour();
  void ResetDay();
  void SunlitHalfHour(int halfHour);
  void DaylightLevels();
  void ZoneSunDistribution(int half);
  void ShortWaveExchange(bool sunPatches);
  void SetupSystemsHour(int hour);
  void PreSolve();
  void AddHalfHourSums();
  void EndHour();
  double MaxZoneTempChange();
  void SolveZones(double stepsPerHour, bool update, bool commit);
  void SolveZonesMoist(double stepsPerHour, bool update, bool commit);

  // solar route
  void SunlitFractions();
  void SunDistribution();
  void SolarOnSurfaces();

  // natural ventilation
  void PrepareNatVent();
  void SolveNatVent(double stepsPerHour, bool update, bool commit);
  void ResetNatVentCounters();

  // result files: parameter tables and the face parameter count
  bool CreateLogEntries(int categories);
  bool CreateStatEntries();
  int FaceParmCount() const;

  // --- data -------------------------------------------------------------------------
  SimObject* objects = nullptr;  // owner list, newest first
  SimList zones, grounds, virtualZones, faces, holes, windoors, systems, spaceMap;
  SimList sunRooms, sunRoomCells;
  std::vector<XBuilding*> otherBuildings;
  std::vector<XRoom*> roomQueue;  // rooms still to be processed by the sun patches
  std::vector<SimZone*> zoneVec;
  std::vector<SimFace*> faceVec;
  // The sub-step's face loop, made from faceVec by the first sub-step: faces that step two
  // at a time (each pair adjacent) and the others.
  std::vector<SimFace*> pairedFaces, singleFaces;
  const SimFace* const* stepListsOf = nullptr;  // faceVec.data() they were made from
  std::vector<SimWindoor*> windoorVec;
  std::vector<SimSystem*> systemVec;
  std::vector<double> nodeArrays;  // one allocation: set-up arrays and shared work arrays
  double* work[4] = {nullptr, nullptr, nullptr, nullptr};

  Building* building = nullptr;
  ZanTotalModel* model = nullptr;
  SunradModel* solar = nullptr;  // owned; also the open weather file
  SimGround* siteGround = nullptr;
  Sun sun;
  // The sun at the middle of the logged hour (radians), as its half hours stand for it.
  double hourSunAz = 0, hourSunHs = 0;
  Calendar calendar{1997};
  int year = 0;
  Matrix4d rotationMatrix;
  StatFile* statFile = nullptr;  // owned
  LogFile* logFile = nullptr;    // owned
  int zoneCount = 0;
  double dt = 1800;
  double stepsPerHourD = 2;
  int nodeTotal = 0, nodeMax = 0, layerMax = 0;
  int stepsPerHour = 2;
  int subSteps = 1;
  std::string limitingConstruction;
  // A value of the model that no run can take was named (the project must change).
  bool modelNotReady = false;
  StepLimit limitingLayer;  // the layer of that construction that sets the step
  static constexpr int kMaxStepsPerHour = 3600;  // whole seconds a step
  double rotation = 0;  // degrees
  double outdoorTempSum = 0;
  int sunradIndex = 0;
  bool optimized = true, longwave = false, sundist = false;
  bool inPreSolve = false;  // the save-and-restore trial pass
  bool trialAfterCommit = false;  // the trial pass right after the committed one (PreSolve)
  int halfHour = 0;         // of the day (0..47) whose sun the loop works with
  // The step whose state the hour's log takes (the windows' condensation indices are
  // worked out for it only); every step outside the hour's loop counts as one.
  bool hourEnd = true;
  bool preRun = true;       // the stabilising pre-run
  double Tlim[4] = {0, 0, 0, 0};
  bool noShutters = true;
  bool hasHeatPump = false;
  double designHeatLoss = 0;
  DesignParm* designParm = nullptr;
  // Capacities of the central plant (W): the zones' systems set-up sums them, the façade
  // reads them to bind the pack calculation.
  double designCooling = 0, designHeating = 0;
  double coolingSupplyLimit = 1000;  // degC, 1000 no limit
  double plantHeating = 0, plantCooling = 0;  // available power of the hour, W
  bool plantActive = false;  // the central-plant calculation runs
  double pack[4] = {0, 0, 0, 0};
  double ti = 20, tu = -12;  // design temperatures
  double height = 0;         // wind reference height, m
  bool longPlan = false;
  double groundRefl = 0.2, groundReflLight = 0.2, groundEmissivity = 0.9;
  double horizon = 0;  // rad
  AirSolve airSolve = &SimBuilding::SolveZones;
  // Cross-zone links of the short-wave exchange: the k-th entry of a zone's swOpenings is its
  // k-th exchange surface whose kind is not 0 (a construction side).
  std::vector<ShortWaveLink> swLinks;
  ExchangeSolution swSolution;
  std::vector<std::vector<double>> swSources, swDiffuse;  // sized at set-up
  std::vector<const ExchangeSystem*> swSystems;           // the zones' systems, in zone order
  bool stopFlag = false;
  bool complete = false;  // the last RunPeriod simulated and saved every asked day
  int dayCount = 0;
  int daysSaved = 0;      // day records written by the last RunPeriod
  int categories = 0;     // of the log file of the run
  long long runTicks = 0, lastTicks = 0;
  // natural-ventilation counters
  int nvHours = 0, nvNotConverged = 0, nvIterations = 0;
  double nvLastChange = 0;
};

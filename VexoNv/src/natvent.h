#pragma once
// The process-wide natural-ventilation model: its settings, the zones of the building it was
// set up with, the openings of each step and the flow network.
#include <memory>
#include <string>
#include <vector>

#include "geom5/region.h"
#include "network.h"

class SimBuilding;
class SimFace;
class SimFaceSide;
class Qorn5Default;
struct NvOpeningRecord;

namespace nv {

struct Settings {
  double maxRoofSlope = 5.0;
  double minInletVelocity = 0.05;
  double minOpenFrac = 0.75;
  double minRoofDist = 0.2;
  double ksa = 1.5;
  double airFactor = 0.6494075931975106;  // tan 33 deg until the engine's settings arrive
  int alamdari = 0;
  int fisher = 0;
  double maxDif = 0.01;
  int maxSolveIter = 32;
};

// Natural-convection coefficient (W/m2K) of a surface. kind: 1 wall, 2 roof, 3 floor;
// Lv and Lh the two lengths of the surface, m; dT = |Ts - Ta|.
double SurfaceCoefficient(int kind, bool stable, double dT, double Lv, double Lh, bool alamdari);

class NvModel {
 public:
  NvModel();
  ~NvModel();
  void SetDefaults(const Qorn5Default& d);
  // 0: the network can be solved; 1: it cannot. Lines of the log go to `log` when given.
  int Setup(SimBuilding* building, const LogSink* log);
  int Calculate();
  int Solve();
  int StoreZoneInflow();
  int UpdateInflowRegions();

  Settings settings;
  Network net;
  SimBuilding* building = nullptr;

 private:
  struct Candidate {
    SimFaceSide* side;
    SimWindoor* windoor;
    NvOpeningRecord* record;
    Zone* other;
    const CpFactor* cp;
    int surface = -1;  // the zone's surface holding the opening
    Vector hostNormal, centre;
    double ka = 0, posFraction = 1;
  };
  struct ZoneData {
    std::vector<Candidate> candidates;
    std::vector<Surface> surfaces;
    std::vector<Surface*> roofs;
  };
  void BuildSurfaces(size_t zone);
  void CollectOpenings();
  void WriteBack();
  void SurfaceConvection();
  void InflowJets();
  bool roofJets_ = false;
  XRegion2D jetRegion_;
  std::vector<ZoneData> data_;  // parallel to net.zones
  std::vector<std::unique_ptr<NvOpeningRecord>> records_;
};

NvModel& Model();
// Product version of this module for the log header.
const char* ProductVersion();

}  // namespace nv

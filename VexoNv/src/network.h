#pragma once
// The air-flow network of the naturally ventilated zones: zones, the openings of the step,
// nodes and arches, independent loops, numbering of the unknown flows and the flow solve.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "surfaces.h"

class CpFactor;
class Weather;
class SimZone;
class SimWindoor;
struct Kappa;
struct NvOpeningRecord;

namespace nv {

enum NodeKind { kNodeUnknown, kNodeOutside, kNodeZone, kNodeIntOpening, kNodeExtOpening };
enum ArchKind { kArchUnknown, kArchExternal, kArchInternal, kArchIntOpening, kArchExtOpening };
enum ZoneKind { kZoneUnknown, kZoneMultizone };

struct Zone;
struct Opening;

struct Node {
  int id = 0;  // index in the node array
  int mark = 0;
  int kind = kNodeUnknown;
  bool visited = false;
  Zone* zone = nullptr;        // zone nodes
  Opening* opening = nullptr;  // opening nodes
  int end = 0;                 // 0: the zone's side of the opening, 1: the far side
};

struct Zone {
  std::string name;
  SimZone* engine = nullptr;
  Kappa* air = nullptr;      // null: the outdoor air
  double massSupply = 0;     // kg/s put in by mechanical supply minus exhaust
  int open = 0;              // open openings of the step
  int kind = kZoneUnknown;
  Node node;
  std::vector<Opening*> openings;
};

struct Opening {
  std::string name;
  const void* object = nullptr;  // model windoor or hole: the same object in both zones
  SimWindoor* windoor = nullptr;
  NvOpeningRecord* record = nullptr;
  Zone* zone = nullptr;
  Zone* other = nullptr;  // null: outdoors
  double height = 0;      // absolute height of the opening's centre, m
  double relHeight[2] = {0.5, 0.5};
  double cd = 0.6, area = 0, state = 1;
  int side = 0;           // side of the host face that faces its own zone
  const CpFactor* cp = nullptr;
  double cpValue = 0;     // used without a CpFactor
  // geometry of the step: the top corners and, under a roof, their place in its frame
  double width = 0, openHeight = 0, posFraction = 1, ka = 0;
  Vector corner[2];
  Surface* roof = nullptr;
  double roofDist = 0;
  Pt2 roofCorner[2];
  Pt2 along, across;  // unit vectors along the top edge and across it into the roof
  // network
  int index = -1;
  int dir = 1;            // +1: the unknown is the flow out of this zone, -1: into it
  bool processed = false;
  Opening* twin = nullptr;
  Node n[2];
  // results
  double flowCoef = 0, cpUsed = 0, absFlow = 0;
  double inflow[2] = {0, 0};
};

struct Arch {
  Node* a = nullptr;
  Node* b = nullptr;
  int kind = kArchUnknown;
  Opening* opening = nullptr;
};

struct Loop {
  Node* start = nullptr;
  int first = 0, count = 0;  // its arches: loopArches[first .. first + count), around the loop
  double stack = 0, wind = 0;
};

struct SolveSettings {
  double maxDif = 0.01;
  int maxSolveIter = 32;
};

using LogSink = std::function<void(const std::string&)>;

const char* NodeKindName(int kind);
const char* ArchKindName(int kind);
const char* ZoneKindName(int kind);
std::string NodeName(const Node& n);

// Solves matrix (n x n, row-major) against b in place; false when a pivot is below 1e-5.
bool GaussJordanSolve(std::vector<double>& matrix, std::vector<double>& b, std::vector<int>& marks, int n);

class Network {
 public:
  // ---- set by the owner ----
  std::vector<std::unique_ptr<Zone>> zones;  // list order
  std::deque<Opening> openings;              // of the step
  Kappa* outdoorAir = nullptr;
  const Weather* weather = nullptr;  // null: windSpeed at every height
  double windSpeed = 0;
  double windDirection = 0;

  void ClearOpenings();
  Opening& AddOpening(Zone& zone);

  // Builds nodes, arches and loops and numbers the unknowns; the listing goes to `log`.
  bool Build(const LogSink* log);
  // Sizes the solver arrays; `reset` sets every estimate to 1.0.
  void FitArrays(bool reset);
  // The relaxed flow iteration and the write-back; false when the network is not solvable.
  bool SolveFlows(const SolveSettings& s);

  // ---- state ----
  Node outdoor;
  std::vector<Node*> nodes;
  std::vector<Arch> arches;  // creation order; the list order is newest first
  std::vector<Loop> loops;   // creation order; the list order is newest first
  std::vector<int> loopArches;
  int multizones = 0, unknowns = 0;
  bool solvable = false;
  int lastIterations = 0;
  bool restart = false;
  std::vector<double> matrix, x, b;
  std::vector<int> marks;

 private:
  void Assemble(int iteration);
  void FindLoops(const LogSink* log);
  double Rho(const Zone* z) const;
  double WindAt(double height) const;
  // Adjacency of the nodes (node id -> arch indexes), all arches in list order and tree
  // arches in tree order, kept between builds so that a build allocates nothing.
  static void Adjacency(const std::vector<Arch>& arches, const std::vector<int>& order, int nodes,
                        std::vector<int>& start, std::vector<int>& list);
  std::vector<int> tree_;  // arch indexes of the spanning tree in tree order
  std::vector<char> inTree_;
  std::vector<int> order_, adjStart_, adj_, treeStart_, treeAdj_, path_;
  std::vector<Node*> visited_, next_, level_, found_;
};

}  // namespace nv

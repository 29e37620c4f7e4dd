// Floor heating: the pipe circuit's node list, the exchange values of its control and the
// per-mode operating data. The floor-heating plug-in fills and reads these during a run.
#include "zanmdl/floor_heating.h"

#include <limits>

#include "zanmdl/entities.h"

namespace {
// Log callback shared by FloorHt and FloorHtCtrl. While it is null, an out-of-range index still
// gets its fallback answer, only without a message.
FloorHtLogFn gLog = nullptr;

// Positions within each node's four-value array, in the order ADD_Node stores its arguments.
enum NodeValue { kThickness = 0, kThCond = 1, kDensity = 2, kSpecHeat = 3 };

// Copies one value from every node in the order the nodes were added. An empty node list gives an
// empty vector.
std::vector<double> Column(const std::vector<std::array<double, 4>>& nodes, NodeValue k) {
  std::vector<double> out;
  out.reserve(nodes.size());
  for (const auto& n : nodes) out.push_back(n[k]);
  return out;
}
}  // namespace

// Returns the callback it replaces so a caller can put it back later. Passing nullptr turns the
// messages off.
FloorHtLogFn SetFloorHtLog(FloorHtLogFn log) {
  FloorHtLogFn previous = gLog;
  gLog = log;
  return previous;
}

// ---- FloorHeatCtrl ----------------------------------------------------------------------
SimFaceSide* FloorHeatCtrl::DestConst() const { return dest_side; }
void FloorHeatCtrl::SetDest(SimFaceSide* side) { dest_side = side; }

// ---- FloorHt ----------------------------------------------------------------------------
SysType FloorHt::OfType() { return SysType(13); }

// The initial temperature survives a reset; the node list belongs to one run.
void FloorHt::FloorHtInit() {
  face = nullptr;
  run_flag = 0;
  nodes.clear();
}

// Nodes are only appended, so index i in the OUT_Node getters is the (i+1)th call since the last
// FloorHtInit or IN_InitialTemp.
void FloorHt::ADD_Node(double thickness, double thCond, double density, double specHeat) {
  nodes.push_back({thickness, thCond, density, specHeat});
}

// Starts a new node list.
void FloorHt::IN_InitialTemp(double temp) {
  initial_temp = temp;
  // Nodes added before this call are discarded, so the temperature must be set before the ADD_Node
  // calls, not after them.
  nodes.clear();
}
double FloorHt::OUT_InitialTemp() const { return initial_temp; }

// Checked access: plug-ins call these across a module boundary, so an index outside the
// list answers 0 and is logged instead of throwing.
double FloorHt::NodeValue(int i, int column) const {
  // Only the row index is checked; the column is used as given, and every caller here passes one
  // of the four NodeValue positions. With three nodes, an index of 3 or -1 answers 0.
  if (i >= 0 && size_t(i) < nodes.size()) return nodes[size_t(i)][size_t(column)];
  // The callback takes a non-const pointer, hence the const_cast inside this const method.
  if (gLog) gLog("ERROR - node index is out of bounds", const_cast<FloorHt*>(this));
  return 0.0;
}
double FloorHt::OUT_Node_Thickness(int i) const { return NodeValue(i, kThickness); }
double FloorHt::OUT_Node_ThCond(int i) const { return NodeValue(i, kThCond); }
double FloorHt::OUT_Node_Density(int i) const { return NodeValue(i, kDensity); }
double FloorHt::OUT_Node_SpecHeat(int i) const { return NodeValue(i, kSpecHeat); }

std::vector<double> FloorHt::OUTV_Node_Thickness() const { return Column(nodes, kThickness); }
std::vector<double> FloorHt::OUTV_Node_ThCond() const { return Column(nodes, kThCond); }
std::vector<double> FloorHt::OUTV_Node_Density() const { return Column(nodes, kDensity); }
std::vector<double> FloorHt::OUTV_Node_SpecHeat() const { return Column(nodes, kSpecHeat); }

// ---- FloorHtCtrl ------------------------------------------------------------------------
void FloorHtCtrl::FloorHtCtrlInit() { run_flag = 0; }

// q holds exactly two values, for side 0 and side 1. Any other side leaves both unchanged and only
// logs.
void FloorHtCtrl::IN_Q(int side, double value) {
  if (side == 0 || side == 1) {
    q[side] = value;
  } else if (gLog) {
    gLog("ERROR - _nSide is out of bounds", const_cast<FloorHtCtrl*>(this));
  }
}

double FloorHtCtrl::OUT_Q(int side) const {
  if (side == 0 || side == 1) return q[side];
  if (gLog) gLog("ERROR - _nSide is out of bounds", const_cast<FloorHtCtrl*>(this));
  // An out-of-range side answers the most negative finite double rather than the 0 that the node
  // getters give.
  return std::numeric_limits<double>::lowest();
}

// The first argument goes to t_ext[0] and the second to t_ext[1], matching the side indices used
// by IN_Q.
void FloorHtCtrl::IN_TExt(double a, double b) {
  t_ext[0] = a;
  t_ext[1] = b;
}
void FloorHtCtrl::IN_WaterMassFlow_Supply(double v) { water_mass_flow_supply = v; }
void FloorHtCtrl::IN_WaterTemp_Supply(double v) { water_temp_supply = v; }
void FloorHtCtrl::IN_WaterTemp_Return(double v) { water_temp_return = v; }
void FloorHtCtrl::IN_PipeLevelHeatFlowToCircuit(double v) { pipe_level_heat_flow = v; }
void FloorHtCtrl::IN_PipeLevelSpecHeatFlowToCircuit(double v) { pipe_level_spec_heat_flow = v; }
void FloorHtCtrl::IN_SimFacePntr(SimFace* f) { sim_face = f; }
double FloorHtCtrl::OUT_WaterMassFlow_Supply() const { return water_mass_flow_supply; }
double FloorHtCtrl::OUT_WaterTemp_Supply() const { return water_temp_supply; }
double FloorHtCtrl::OUT_WaterTemp_Return() const { return water_temp_return; }
double FloorHtCtrl::OUT_PipeLevelHeatFlowToCircuit() const { return pipe_level_heat_flow; }
double FloorHtCtrl::OUT_PipeLevelSpecHeatFlowToCircuit() const {
  return pipe_level_spec_heat_flow;
}
SimFace* FloorHtCtrl::OUT_SimFacePntr() const { return sim_face; }

// ---- FhtData ----------------------------------------------------------------------------
void FhtData::FhtDataInit() {
  sensor_zone = nullptr;
  sim_zone = nullptr;
  // Besides clearing both zone links, init falls back to HeatBasic and t_mode 2. The setters below
  // overwrite these without any checking.
  mode = HeatBasic;
  t_mode = 2;
}
ThermalZone* FhtData::GetSensor() const { return sensor_zone; }
void FhtData::SetSensor(ThermalZone* zone) { sensor_zone = zone; }
SimZone* FhtData::GetZone() const { return sim_zone; }
void FhtData::SetZone(SimZone* zone) { sim_zone = zone; }
FhtMode FhtData::GetMode() const { return mode; }
void FhtData::SetMode(FhtMode value) { mode = value; }
int FhtData::GetTMode() const { return t_mode; }
void FhtData::SetTMode(int value) { t_mode = value; }

// Floor heating: the node list the plug-in builds, the exchange values of the circuit's
// control and the per-mode operating data.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "zanmdl/entities.h"
#include "zanmdl/floor_heating.h"

namespace {

// Collects every message the log hook receives, so the tests can count and compare them; it is
// shared by the tests in this file, so each check clears it before the calls it counts.
std::vector<std::string> gLog;
// With a null item only the text is kept; otherwise " @" and the item's Id are appended.
void Log(const char* text, STEPheader* item) {
  gLog.push_back(std::string(text) + (item ? std::string(" @") + item->Id() : std::string()));
}

// Nodes are kept as four parallel per-property lists in the order they were added, and a node
// repeated with the same values is stored twice rather than merged.
TEST(FloorHeating, NodeListInAddingOrder) {
  ZanTotalModel m;
  FloorHt circuit;
  EXPECT_TRUE(circuit.OUTV_Node_Density().empty());
  circuit.ADD_Node(0.02, 1.2, 2000, 1000);
  circuit.ADD_Node(0.02, 1.2, 2000, 1000);
  EXPECT_EQ(circuit.OUTV_Node_Density(), (std::vector<double>{2000, 2000}));
  EXPECT_EQ(circuit.OUT_Node_ThCond(1), 1.2);
  // A bad index answers 0 and is logged; nothing is thrown at a plug-in.
  gLog.clear();
  // SetFloorHtLog returns the hook it replaces, so it can be put back once the bad reads have been
  // logged.
  FloorHtLogFn previous = SetFloorHtLog(Log);
  EXPECT_EQ(circuit.OUT_Node_ThCond(2), 0.0);
  EXPECT_EQ(circuit.OUT_Node_Thickness(-1), 0.0);
  SetFloorHtLog(previous);
  // One entry per bad read: index 2 is one past the end of the two nodes, and -1 is below the
  // start.
  ASSERT_EQ(gLog.size(), 2u);
  EXPECT_EQ(gLog[0], "ERROR - node index is out of bounds @");  // the circuit has no id

  circuit.ADD_Node(0.05, 0.04, 30, 1450);
  EXPECT_EQ(circuit.OUTV_Node_Thickness(), (std::vector<double>{0.02, 0.02, 0.05}));
  EXPECT_EQ(circuit.OUTV_Node_ThCond(), (std::vector<double>{1.2, 1.2, 0.04}));
  EXPECT_EQ(circuit.OUTV_Node_SpecHeat(), (std::vector<double>{1000, 1000, 1450}));
  EXPECT_EQ(circuit.OUT_Node_Density(2), 30);
  EXPECT_EQ(circuit.OUT_Node_SpecHeat(2), 1450);

  // A new initial temperature starts a new list.
  circuit.IN_InitialTemp(20);
  EXPECT_TRUE(circuit.OUTV_Node_Thickness().empty());
  EXPECT_EQ(circuit.OUT_InitialTemp(), 20);

  // The reset ends the run's list and links but keeps the initial temperature.
  circuit.ADD_Node(0.1, 2, 2400, 900);
  // The pointer is only stored and never dereferenced here; the model's address simply gives the
  // reset a non-null link to clear.
  circuit.face = reinterpret_cast<SimFace*>(&m);
  circuit.run_flag = 3;
  circuit.FloorHtInit();
  EXPECT_TRUE(circuit.nodes.empty());
  EXPECT_EQ(circuit.face, nullptr);
  EXPECT_EQ(circuit.run_flag, 0);
  EXPECT_EQ(circuit.OUT_InitialTemp(), 20);
}

// IN_Q and OUT_Q accept only sides 0 and 1, backed by the two-element q array.
TEST(FloorHeating, HeatFlowExchangeBySide) {
  ZanTotalModel m;
  FloorHtCtrl ctrl;
  ctrl.Id("Circuit");
  gLog.clear();
  SetFloorHtLog(Log);
  ctrl.IN_Q(0, -4.25);
  ctrl.IN_Q(1, 35.5);
  EXPECT_EQ(ctrl.OUT_Q(0), -4.25);
  EXPECT_EQ(ctrl.OUT_Q(1), 35.5);
  EXPECT_TRUE(gLog.empty());
  // Writes to a side out of range are dropped, and reads of one return the lowest finite double as
  // a sentinel instead of a value.
  for (int side : {2, -1}) {
    ctrl.IN_Q(side, 1);
    EXPECT_EQ(ctrl.OUT_Q(side), std::numeric_limits<double>::lowest());
    EXPECT_EQ(ctrl.OUT_Q(side), -1.7976931348623157e308);
  }
  // The dropped writes left q unchanged and did not spill into the neighbouring spare slots.
  EXPECT_EQ(ctrl.q[0], -4.25);
  EXPECT_EQ(ctrl.q[1], 35.5);
  EXPECT_EQ(ctrl.spare[0] + ctrl.spare[1], 0.0);
  // Two bad sides, each with one IN_Q and two OUT_Q calls, give 2 × 3 = 6 entries.
  ASSERT_EQ(gLog.size(), 6u);  // each bad call once
  EXPECT_EQ(gLog[0], "ERROR - _nSide is out of bounds @Circuit");
  // With a null hook a bad call still answers the sentinel but adds nothing to the log.
  SetFloorHtLog(nullptr);
  EXPECT_EQ(ctrl.OUT_Q(5), std::numeric_limits<double>::lowest());
  EXPECT_EQ(gLog.size(), 6u);
}

TEST(FloorHeating, WaterValuesReadBackAndResets) {
  ZanTotalModel m;
  FloorHtCtrl ctrl;
  // The pointer is stored and read back only, never dereferenced.
  auto* face = reinterpret_cast<SimFace*>(&m);
  ctrl.IN_TExt(-5, 18);
  ctrl.IN_WaterMassFlow_Supply(0.12);
  ctrl.IN_WaterTemp_Supply(35);
  ctrl.IN_WaterTemp_Return(29);
  ctrl.IN_PipeLevelHeatFlowToCircuit(850);
  ctrl.IN_PipeLevelSpecHeatFlowToCircuit(42);
  ctrl.IN_SimFacePntr(face);
  EXPECT_EQ(ctrl.t_ext[0], -5);
  EXPECT_EQ(ctrl.t_ext[1], 18);
  EXPECT_EQ(ctrl.OUT_WaterMassFlow_Supply(), 0.12);
  EXPECT_EQ(ctrl.OUT_WaterTemp_Supply(), 35);
  EXPECT_EQ(ctrl.OUT_WaterTemp_Return(), 29);
  EXPECT_EQ(ctrl.OUT_PipeLevelHeatFlowToCircuit(), 850);
  EXPECT_EQ(ctrl.OUT_PipeLevelSpecHeatFlowToCircuit(), 42);
  EXPECT_EQ(ctrl.OUT_SimFacePntr(), face);
  ctrl.run_flag = 1;
  ctrl.FloorHtCtrlInit();
  EXPECT_EQ(ctrl.run_flag, 0);

  FloorHeatCtrl source;
  auto* side = reinterpret_cast<SimFaceSide*>(&m);
  source.SetDest(side);
  EXPECT_EQ(source.DestConst(), side);

  // The defaults are mode HeatBasic, TMode 2 and no sensor, and FhtDataInit restores all of them
  // and also clears the zone.
  FhtData data;
  EXPECT_EQ(data.GetMode(), HeatBasic);
  EXPECT_EQ(data.GetTMode(), 2);
  EXPECT_EQ(data.GetSensor(), nullptr);
  data.SetMode(HAv);
  data.SetTMode(4);
  data.SetZone(reinterpret_cast<SimZone*>(&m));
  data.SetSensor(reinterpret_cast<ThermalZone*>(&m));
  EXPECT_EQ(data.GetMode(), HAv);
  EXPECT_EQ(data.GetTMode(), 4);
  EXPECT_NE(data.GetZone(), nullptr);
  data.FhtDataInit();
  EXPECT_EQ(data.GetMode(), HeatBasic);
  EXPECT_EQ(data.GetTMode(), 2);
  EXPECT_EQ(data.GetZone(), nullptr);
  EXPECT_EQ(data.GetSensor(), nullptr);
}

}  // namespace

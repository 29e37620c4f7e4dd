// The model on engine objects made by hand: a warm zone with a low and a high window in an
// outer wall, set up, calculated and written back into the engine's records and flags.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "natvent.h"
#include "natvent_zone.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simface.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "zanmdl/entities.h"

namespace {

struct Hall {
  ZanTotalModel model;
  ThermalZone* thermal = nullptr;
  Windoor* low = nullptr;
  Windoor* high = nullptr;
  std::unique_ptr<SimZone> zone;  // outlives the building, which looks at its zones when it goes
  SimBuilding building;
  SimFace wall{nullptr};
  SimFaceSide side;
  SimWindoor wLow, wHigh;
  Kappa outdoor{TX(10, 0.005)};

  // `zoneSide`: the side of the wall that faces the zone.
  explicit Hall(int zoneSide) {
    thermal = new ThermalZone(&model);
    thermal->Id("Hall");
    AddNetworkVenting(&model, thermal);
    low = new Windoor(&model);
    low->Id("Low");
    high = new Windoor(&model);
    high->Id("High");
    zone = std::make_unique<SimZone>(thermal, &building);
    zone->air = Kappa(TX(30, 0.005));
    zone->outdoor = &outdoor;
    building.zoneVec.push_back(zone.get());
    building.faceVec.push_back(&wall);
    wall.side[zoneSide] = zone.get();
    side.construction = &wall;
    side.sideIndex = zoneSide;
    zone->sides.Add(&side);
    int k = 0;
    for (SimWindoor* w : {&wLow, &wHigh}) {
      w->element = k == 0 ? static_cast<STEPheader*>(low) : high;
      w->nv.A = 0.5;
      w->nv.state = 1;
      w->nv.contourHeight = 3.0 * k;
      w->Cd = 0.6;
      auto* c = new SimFaceSide;  // owned by the side
      c->windoor = w;
      c->sideIndex = zoneSide;
      side.children.push_back(c);
      ++k;
    }
  }
  const NvOpeningRecord* Record(const SimWindoor& w) const {
    int i = &w == &wLow ? 1 : 0;  // the records are pushed on the list, newest first
    const NvOpeningRecord* r = wall.nvOpenings;
    while (r && i-- > 0) r = r->next;
    return r;
  }
};

TEST(EngineObjects, FlowsAreWrittenToTheSideOfTheZone) {
  for (int zoneSide : {0, 1}) {
    SCOPED_TRACE(zoneSide);
    Hall h(zoneSide);
    nv::NvModel m;
    ASSERT_EQ(m.Setup(&h.building, nullptr), 0);
    ASSERT_EQ(m.Calculate(), 0);
    EXPECT_TRUE(h.zone->inNetwork);
    const NvOpeningRecord* low = h.Record(h.wLow);
    const NvOpeningRecord* high = h.Record(h.wHigh);
    ASSERT_TRUE(low && high);
    // Cold air in at the bottom, warm air out at the top, on the zone's side of the wall; the
    // inflow of two equal openings in series with balanced mass (engine tolerance 0.01 m3/s).
    const double Ti = 303.15, To = 283.15;
    const double q = 0.6 * 0.5 * std::sqrt(9.81 * 3 * (Ti - To) / Ti * 2 * To / (To + Ti));
    EXPECT_NEAR(low->inflow[zoneSide], q, 0.02 * q);
    EXPECT_LT(high->inflow[zoneSide], 0);
    EXPECT_NEAR(h.wLow.nv.flow, low->inflow[zoneSide], 1e-12);
    EXPECT_DOUBLE_EQ(low->openArea, 0.5);
    EXPECT_EQ(m.StoreZoneInflow(), 0);
    EXPECT_NEAR(h.zone->nvInflow, low->inflow[zoneSide], 1e-12);

    // The high window shut: one opening left, no loop; nothing stays written.
    h.wHigh.nv.state = 0;
    EXPECT_EQ(m.Calculate(), 1);
    EXPECT_FALSE(h.zone->inNetwork);
    EXPECT_EQ(low->inflow[zoneSide], 0);
    EXPECT_EQ(high->inflow[zoneSide], 0);
    // Open again: solved from the estimates kept.
    h.wHigh.nv.state = 1;
    EXPECT_EQ(m.Calculate(), 0);
    EXPECT_NEAR(low->inflow[zoneSide], q, 0.02 * q);
  }
}

// A second run's building brings its own outdoor air: 40 degC outside the 30 degC hall
// turns the flow round (in at the top).
TEST(EngineObjects, EachSetUpTakesItsBuildingsOutdoorAir) {
  nv::NvModel m;
  Hall first(0);
  ASSERT_EQ(m.Setup(&first.building, nullptr), 0);
  ASSERT_EQ(m.Calculate(), 0);
  EXPECT_GT(first.Record(first.wLow)->inflow[0], 0);
  Hall second(0);
  second.outdoor = Kappa(TX(40, 0.005));
  ASSERT_EQ(m.Setup(&second.building, nullptr), 0);
  ASSERT_EQ(m.Calculate(), 0);
  EXPECT_LT(second.Record(second.wLow)->inflow[0], 0);
  EXPECT_GT(second.Record(second.wHigh)->inflow[0], 0);
}

// Mechanical supply without exhaust, no stack or wind: the surplus leaves by the windows.
TEST(EngineObjects, MechanicalSupplyLeavesThroughTheOpenings) {
  Hall h(0);
  h.outdoor = Kappa(TX(30, 0.005));
  VentUnit unit;
  unit.source = TX(30, 0.005);
  unit.extract = TX(30, 0.005);
  unit.supplyFlow = 0.2;
  h.zone->unit = &unit;
  nv::NvModel m;
  ASSERT_EQ(m.Setup(&h.building, nullptr), 0);
  ASSERT_EQ(m.Calculate(), 0);
  const double out = -(h.Record(h.wLow)->inflow[0] + h.Record(h.wHigh)->inflow[0]);
  EXPECT_NEAR(out, 0.2, 0.01);
  EXPECT_LT(h.Record(h.wLow)->inflow[0], 0);
  EXPECT_LT(h.Record(h.wHigh)->inflow[0], 0);
  h.zone->unit = nullptr;  // not the zone's to free
}

}  // namespace

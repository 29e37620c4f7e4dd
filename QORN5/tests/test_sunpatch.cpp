// Sunlit fractions of windows shaded by other buildings, and the beam through a window
// landing on the surfaces of a room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "construction_fixture.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "sunpatch_fixture.h"

namespace {

// Sun vector in the building's frame (no rotation).
Vector SunDir(const SimBuilding& b) {
  const Vector& d = b.sun.Ds();
  return Vector(d.y, -d.x, d.z);
}

// A clear half hour of the run's weather on the building's sun: the outer surfaces read their
// radiation from it.
struct ClearSky {
  qtest::SettableSolar<PetersenModel> solar;
  explicit ClearSky(SimBuilding& b) : solar(nullptr, &b.sun) {
    SetSolarModel(&solar);
    solar.SetHour(0.0, 0.003, 600, 100, 0);
  }
  ~ClearSky() { SetSolarModel(nullptr); }
};

// Two rooms behind each other, A (y 0..5) with a south window (x 1..3, z 1..2) and B
// (y 5..10), sharing the wall y = 5 which has an internal opening (x 0.5..3.5, z 0..1.5).
struct TwoRooms {
  sunfix::Geo g;
  ThermalZone tzA, tzB;
  SimZone zoneA{&tzA, nullptr}, zoneB{&tzB, nullptr};
  sunfix::Box a, b;  // sides: x0, x1, y0, y1, floor, roof
  XHole* window = nullptr;
  XHole* inA = nullptr;  // the opening seen from A, and from B
  XHole* inB = nullptr;

  XHole* window2 = nullptr;

  // pane: a glazed window (its engine object on B's side) instead of a bare opening;
  // split: two outer windows (x 0.6..1.6 and 2.4..3.4) instead of one
  explicit TwoRooms(SimWindoor* pane = nullptr, bool split = false) {
    auto box = [&](double y0, double y1, Face* shared, bool sharedIsY0) {
      Face* f[6] = {g.F({{0, y0, 0}, {0, y1, 0}, {0, y1, 3}, {0, y0, 3}}),
                    g.F({{4, y0, 0}, {4, y1, 0}, {4, y1, 3}, {4, y0, 3}}),
                    sharedIsY0 ? shared : g.F({{0, y0, 0}, {4, y0, 0}, {4, y0, 3}, {0, y0, 3}}),
                    sharedIsY0 ? g.F({{0, y1, 0}, {4, y1, 0}, {4, y1, 3}, {0, y1, 3}}) : shared,
                    g.F({{0, y0, 0}, {4, y0, 0}, {4, y1, 0}, {0, y1, 0}}),
                    g.F({{0, y0, 3}, {4, y0, 3}, {4, y1, 3}, {0, y1, 3}})};
      const double n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
      sunfix::Box r;
      r.room = new XRoom(nullptr, nullptr);
      for (int i = 0; i < 6; ++i) {
        auto* xs = new XFaceSide(sunfix::SideOf(f[i], n[i][0], n[i][1], n[i][2]));
        auto* ss = g.simSides.emplace_back(std::make_unique<SimFaceSide>()).get();
        ss->area = std::fabs(f[i]->Area());
        xs->simSide = r.simSides[i] = ss;
        r.sides[i] = xs;
        r.room->sides.push_back(xs);
      }
      return r;
    };
    Face* wall = g.F({{0, 5, 0}, {4, 5, 0}, {4, 5, 3}, {0, 5, 3}});
    a = box(0, 5, wall, false);
    b = box(5, 10, wall, true);
    a.room->zone = &zoneA;
    b.room->zone = &zoneB;
    a.sides[3]->neighbour = b.room;
    b.sides[2]->neighbour = a.room;
    auto* glass = new Hole();
    glass->represented_by = split ? g.F({{0.6, 0, 1}, {1.6, 0, 1}, {1.6, 0, 2}, {0.6, 0, 2}})
                                  : g.F({{1, 0, 1}, {3, 0, 1}, {3, 0, 2}, {1, 0, 2}});
    if (split) {
      auto* glass2 = new Hole();
      glass2->represented_by = g.F({{2.4, 0, 1}, {3.4, 0, 1}, {3.4, 0, 2}, {2.4, 0, 2}});
      window2 = new XHole(glass2, kSimHole);
      a.sides[2]->holes.push_back(window2);
    }
    auto* opening = new Hole();
    opening->represented_by = g.F({{0.5, 5, 0}, {3.5, 5, 0}, {3.5, 5, 1.5}, {0.5, 5, 1.5}});
    window = new XHole(glass, kSimHole);
    inA = new XHole(opening, kSimHole);
    inB = new XHole(opening, kSimHole);
    inB->windoor = pane;
    a.sides[2]->holes.push_back(window);
    a.sides[3]->holes.push_back(inA);
    b.sides[2]->holes.push_back(inB);
    a.room->Setup();
    b.room->Setup();
    for (XHole* h : {window, window2, inA, inB})
      if (h) h->Setup();
  }
  ~TwoRooms() {
    delete a.room;
    delete b.room;
  }
  static double Sum(const sunfix::Box& r) {
    double s = 0;
    for (SimFaceSide* f : r.simSides) s += f->directSolar;
    return s;
  }
};

}  // namespace

// A 3.5 m high block 6 m south of the facade casts its top edge at 3.5 - 6 tan(profile).
TEST(Sunpatch, OtherBuildingShadesWindow) {
  sunfix::Geo g;
  SimBuilding b;
  Location loc;
  sunfix::PlaceSun(b, loc, 52, 355, 12.0);
  sunfix::Box house = sunfix::MakeBox(g, {0, 0, 0}, {6, 5, 3}, {{2, 2, 4, 1.0, 2.5}});
  SimWindoor win;
  house.holes[0]->windoor = &win;
  b.sunRooms.Add(house.room);
  auto* other = new XBuilding(nullptr);
  other->rooms.push_back(sunfix::MakeBox(g, {-10, -10, 0}, {16, -6, 3.5}, {}, false).room);
  b.otherBuildings.push_back(other);

  b.SunlitFractions();
  const Vector s = SunDir(b);
  ASSERT_LT(s.y, 0);
  const double top = 3.5 - 6 * s.z / -s.y;
  ASSERT_GT(top, 1.0);
  ASSERT_LT(top, 2.5);
  EXPECT_NEAR(win.buildingSunlit, (2.5 - top) / 1.5, 1e-6);
  EXPECT_NEAR(house.holes[0]->sunlitArea, 2 * (2.5 - top), 1e-6);

  // without the other building the window is fully lit
  b.otherBuildings.clear();
  b.SunlitFractions();
  EXPECT_NEAR(win.buildingSunlit, 1.0, 1e-9);
  // the sun behind the facade: nothing lit, and no shadow work
  sunfix::PlaceSun(b, loc, 52, 172, 4.0);
  b.SunlitFractions();
  EXPECT_EQ(win.buildingSunlit, 0);
  delete other;
  delete house.room;
}

// A wing of the same building stands 4 m out in front of the facade east of the window (its
// south wall x 6..10 at y = -4, 6 m high): through a winter morning its shadow edge comes in
// from the east to x = 6 - 4 s.x / -s.y and leaves the window's part west of it lit.
TEST(Sunpatch, WingOfTheBuildingShadesWindowThroughTheMorning) {
  for (const double hour : {8.75, 9.25, 9.75, 10.25, 10.75, 11.25, 11.75, 12.5}) {
    SCOPED_TRACE(hour);
    sunfix::Geo g;
    SimBuilding b;
    Location loc;
    sunfix::PlaceSun(b, loc, 52, 355, hour);
    sunfix::Box house = sunfix::MakeBox(g, {0, 0, 0}, {6, 5, 3}, {{2, 2, 4, 1.0, 2.5}});
    sunfix::Box wing = sunfix::MakeBox(g, {6, -4, 0}, {10, 5, 6}, {});
    b.sunRooms.Add(house.room);
    b.sunRooms.Add(wing.room);
    b.SunlitFractions();
    const Vector s = SunDir(b);
    ASSERT_LT(s.y, 0);
    ASSERT_GT(s.z, 0);
    ASSERT_LT(4 * s.z / -s.y, 3.5);  // the shadow's top edge stays above the window
    const double edge = 6 - 4 * s.x / -s.y;
    const double lit = std::clamp(edge - 2, 0.0, 2.0);
    EXPECT_NEAR(house.holes[0]->sunlitArea, 1.5 * lit, 1e-6);
    delete house.room;
    delete wing.room;
  }
}

// Winter noon: the beam through a south window reaches the floor near the window and the
// back wall beyond it, in the shares of the beam's cross-section.
TEST(Sunpatch, BoxWindowBeamLandsOnFloorAndWalls) {
  sunfix::Geo g;
  SimBuilding b;
  Location loc;
  sunfix::PlaceSun(b, loc, 52, 355, 12.0);
  sunfix::Box box = sunfix::MakeBox(g, {0, 0, 0}, {4, 5, 3}, {{2, 1, 3, 1.0, 2.0}});
  b.sunRooms.Add(box.room);
  ClearSky sky(b);
  b.SunDistribution();

  XHole* h = box.holes[0];
  ASSERT_GT(h->beam, 0);
  double sum = 0;
  for (SimFaceSide* s : box.simSides) sum += s->directSolar;
  EXPECT_NEAR(sum, h->beam, 1e-9 * h->beam);

  const Vector s = SunDir(b);
  const double r = s.z / -s.y;                                // drop per metre into the room
  const double floorShare = std::min(1.0, std::max(0.0, (5 * r - 1.0) / 1.0));
  ASSERT_GT(floorShare, 0.05);
  ASSERT_LT(floorShare, 0.95);
  EXPECT_NEAR(box.simSides[4]->directSolar / h->beam, floorShare, 1e-6);
  EXPECT_NEAR(box.simSides[3]->directSolar / h->beam, 1 - floorShare, 1e-6);
  EXPECT_EQ(box.simSides[2]->directSolar, 0);  // the window wall itself
  delete box.room;
}

TEST(Sunpatch, FullyShadedHoleTransmitsOnlyDiffuse) {
  sunfix::Geo g;
  SimBuilding b;
  Location loc;
  sunfix::PlaceSun(b, loc, 52, 355, 12.0);
  sunfix::Box box = sunfix::MakeBox(g, {0, 0, 0}, {4, 5, 3}, {{2, 1, 3, 1.0, 2.0}});
  b.sunRooms.Add(box.room);
  auto* other = new XBuilding(nullptr);
  other->rooms.push_back(sunfix::MakeBox(g, {-10, -4, 0}, {14, -2, 20}, {}, false).room);
  b.otherBuildings.push_back(other);
  ClearSky sky(b);
  b.SunDistribution();
  XHole* h = box.holes[0];
  EXPECT_EQ(h->sunlitArea, 0);
  EXPECT_EQ(h->beam, 0);
  EXPECT_GT(h->diffuse, 0);
  for (SimFaceSide* s : box.simSides) EXPECT_EQ(s->directSolar, 0);
  delete other;
  delete box.room;
}

// Winter noon: the beam that reaches the back wall of A falls through the opening onto the
// floor of B; A keeps the floor patch. Both rooms together keep the whole beam.
TEST(Sunpatch, PatchPassesInternalOpeningIntoNextRoom) {
  TwoRooms t;
  SimBuilding b;
  Location loc;
  sunfix::PlaceSun(b, loc, 52, 355, 12.0);
  b.sunRooms.Add(t.a.room);
  b.sunRooms.Add(t.b.room);
  ClearSky sky(b);
  ASSERT_EQ(t.inA->partner, t.inB);
  ASSERT_EQ(t.inB->partner, t.inA);
  b.SunDistribution();

  const double beam = t.window->beam;
  ASSERT_GT(beam, 0);
  const Vector s = SunDir(b);
  const double r = s.z / -s.y;  // drop per metre into the room
  // Of the 2 m wide, 1 m high beam, the part below z = 5 r reaches A's floor, the rest the
  // back wall within the opening. The beam is passed on in the share of the patch areas.
  const double onFloor = 2 * (5 * r - 1) / r, onWall = 2 * (2 - 5 * r);
  ASSERT_GT(onFloor, 0.1);
  ASSERT_GT(onWall, 0.1);
  ASSERT_LT(2 - 5 * r, 1.5);
  const double passed = onWall / (onWall + onFloor) * beam;
  EXPECT_NEAR(t.window->beamPassed, passed, 1e-6 * beam);
  EXPECT_NEAR(t.inB->beam, passed, 1e-6 * beam);
  EXPECT_NEAR(TwoRooms::Sum(t.b), passed, 1e-6 * beam);
  EXPECT_NEAR(t.b.simSides[4]->directSolar, passed, 1e-6 * beam);  // B's floor
  EXPECT_NEAR(TwoRooms::Sum(t.a), beam - passed, 1e-6 * beam);
  EXPECT_NEAR(t.a.simSides[4]->directSolar, beam - passed, 1e-6 * beam);
  EXPECT_NEAR(t.a.simSides[3]->directSolar, 0, 1e-9 * beam);  // the back wall's patch left
  EXPECT_NEAR(t.zoneB.solarDirect, passed, 1e-6 * beam);
  EXPECT_NEAR(t.zoneA.solarDirect, beam - passed, 1e-6 * beam);
  EXPECT_NEAR(t.zoneA.solarLost, -passed, 1e-6 * beam);
}

// A room that is busy is not entered: the patch stays on the wall of the room it is in.
TEST(Sunpatch, BusyRoomIsNotEntered) {
  TwoRooms t;
  SimBuilding b;
  Location loc;
  sunfix::PlaceSun(b, loc, 52, 355, 12.0);
  b.sunRooms.Add(t.a.room);  // B only as the neighbour, kept busy as while it passes its own
  ClearSky sky(b);
  t.b.room->busy = true;
  b.SunDistribution();
  const double beam = t.window->beam;
  ASSERT_GT(beam, 0);
  const Vector s = SunDir(b);
  const double wallShare = 1 - (5 * s.z / -s.y - 1.0);  // of the beam's cross-section
  EXPECT_EQ(TwoRooms::Sum(t.b), 0);
  EXPECT_EQ(t.inB->beam, 0);
  EXPECT_EQ(t.window->beamPassed, 0);
  EXPECT_NEAR(TwoRooms::Sum(t.a), beam, 1e-6 * beam);
  EXPECT_NEAR(t.a.simSides[3]->directSolar, wallShare * beam, 1e-6 * beam);
}

// Through glass the next room receives the beam times the glass's angle factor; what the
// glass holds back stays on the wall of the first room.
TEST(Sunpatch, GlazedInternalWindowPassesItsShare) {
  SimWindoor glass;
  glass.tauN = 0.8;
  glass.glazedArea = 4.5;
  TwoRooms t(&glass);
  SimBuilding b;
  Location loc;
  sunfix::PlaceSun(b, loc, 52, 355, 12.0);
  b.sunRooms.Add(t.a.room);
  b.sunRooms.Add(t.b.room);
  ClearSky sky(b);
  b.SunDistribution();
  const double beam = t.window->beam;
  ASSERT_GT(beam, 0);
  const double x = t.window->beamPassed;  // what reaches the glass
  ASSERT_GT(x, 0.1 * beam);
  const Vector s = SunDir(b);
  const double d = GlassAngleFactor(-s.y) * 0.8;
  EXPECT_NEAR(t.inB->beam, d * x, 1e-6 * beam);
  EXPECT_NEAR(TwoRooms::Sum(t.b), d * x, 1e-6 * beam);
  EXPECT_NEAR(glass.transBeam, d * x, 1e-6 * beam);
  EXPECT_NEAR(t.a.simSides[3]->directSolar, (1 - d) * x, 1e-6 * beam);
  EXPECT_NEAR(TwoRooms::Sum(t.a) + TwoRooms::Sum(t.b), beam, 1e-6 * beam);
  // What zone B received through the glass is kept on it, afresh every half hour.
  EXPECT_NEAR(glass.zoneReceived, d * x + t.inB->diffuse, 1e-6 * beam);
  b.SunDistribution();
  EXPECT_NEAR(glass.zoneReceived, d * x + t.inB->diffuse, 1e-6 * beam);
}

// Two beams reaching the same glass each pass in the glass's share: the second does not
// carry on what the glass held back of the first.
TEST(Sunpatch, TwoPatchesOnOneGlassPassEachTheirShare) {
  SimWindoor glass;
  glass.tauN = 0.8;
  glass.glazedArea = 4.5;
  TwoRooms t(&glass, true);
  SimBuilding b;
  Location loc;
  sunfix::PlaceSun(b, loc, 52, 355, 12.0);
  b.sunRooms.Add(t.a.room);
  b.sunRooms.Add(t.b.room);
  ClearSky sky(b);
  b.SunDistribution();
  const double beam = t.window->beam + t.window2->beam;
  const double x = t.window->beamPassed + t.window2->beamPassed;
  ASSERT_GT(t.window->beamPassed, 0.1 * beam);
  ASSERT_GT(t.window2->beamPassed, 0.1 * beam);
  const Vector s = SunDir(b);
  const double d = GlassAngleFactor(-s.y) * 0.8;
  EXPECT_NEAR(TwoRooms::Sum(t.b), d * x, 1e-6 * beam);
  EXPECT_NEAR(t.a.simSides[3]->directSolar, (1 - d) * x, 1e-6 * beam);
  EXPECT_NEAR(TwoRooms::Sum(t.a) + TwoRooms::Sum(t.b), beam, 1e-6 * beam);
}

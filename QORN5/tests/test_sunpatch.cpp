// Sunlit fractions of windows shaded by other buildings, and the beam through a window
// landing on the surfaces of a room.
#include <gtest/gtest.h>

#include <cmath>

#include "construction_fixture.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simwindoor.h"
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

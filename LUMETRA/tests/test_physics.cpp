// Daylight through whole calculations of small rooms, against values known in closed form.
#include <gtest/gtest.h>

#include <cmath>

#include "rooms.h"
#include "zanmdl/viewfactor.h"

using namespace lumet;
using namespace lumet_test;

namespace {

// Point-to-rectangle view factor for a point under a corner of a parallel rectangle a x b at
// height c.
double CornerFactor(double a, double b, double c) {
  const double A = a / c, B = b / c;
  const double sa = std::sqrt(1 + A * A), sb = std::sqrt(1 + B * B);
  return (A / sa * std::atan(B / sa) + B / sb * std::atan(A / sb)) / (2 * M_PI);
}

struct RoofLight {
  ZanTotalModel model;
  fixtures::Project project;
};

// A room of w x w x 3 m whose roof holds a square hole of side s centred over the floor.
void MakeRoofLight(RoofLight& r, double w, double s) {
  r.project = fixtures::MakeBoxRoom(&r.model);
  fixtures::TopologyBuilder b(&r.model);
  // Rebuild the plan at the wanted size: a fresh room replaces the fixture's.
  r.project = fixtures::Project();
  r.project.building = new Building(&r.model);
  r.project.building->current = 1;
  fixtures::RoomParts room = fixtures::AddPrismRoom(b, r.project, {{0, 0}, {w, 0}, {w, w}, {0, w}}, 0, 3);
  const double lo = (w - s) / 2, hi = (w + s) / 2;
  AddHole(b, room.ceiling_element, {{lo, lo, 3}, {hi, lo, 3}, {hi, hi, 3}, {lo, hi, 3}});
  Initialize(r.project);
}

}  // namespace

// A point nearly in the plane of a roof opening as wide as the room sees the whole sky: its
// daylight factor under the CIE overcast sky is 100 %.
TEST(Physics, UnobstructedPointOutdoorsGetsAHundredPercent) {
  RoofLight r;
  MakeRoofLight(r, 20, 19.98);
  Host host;
  DaylightCalc calc(&r.model, &host);
  calc.sky = MakeSky(kCieOvercastSky, 10000);
  calc.point = Vector(10, 10, 2.9);
  ASSERT_EQ(calc.Calculate(), RunResult::kDone) << (host.messages.empty() ? "" : host.messages[0]);
  EXPECT_NEAR(calc.df, 100.0, 1.0) << calc.skyDirect << " " << calc.skyInternal << " " << calc.reflectedInternal;
}

// The sky component under a square horizontal opening of a uniform sky is Lz pi times the
// view factor from the point to the opening.
TEST(Physics, SkyComponentUnderASquareOpening) {
  struct Case {
    double side, height;
  } cases[] = {{2, 2.15}, {4, 2.15}, {2, 1.0}};
  for (const Case& c : cases) {
    RoofLight r;
    MakeRoofLight(r, 6, c.side);
    Host host;
    DaylightCalc calc(&r.model, &host);
    calc.sky = MakeSky(kUniformSky, 10000);
    calc.point = Vector(3, 3, 3 - c.height);
    ASSERT_EQ(calc.Calculate(), RunResult::kDone);
    const double F = 4 * CornerFactor(c.side / 2, c.side / 2, c.height);
    const double expected = calc.sky.zenith * kPi * F;
    EXPECT_NEAR(calc.skyDirect, expected, 0.02 * expected) << c.side << " " << c.height;
  }
}

// The mean daylight factor on the work plane of side-lit rooms against the average daylight
// factor formula T Aw theta / (A (1 - R^2)) with theta = 90 degrees (no obstruction).
TEST(Physics, SideLitRoomMeanAgainstTheAverageFormula) {
  struct Case {
    double width, depth, x0, x1, z0, z1;
  } cases[] = {{8, 5, 0.5, 7.5, 1, 2.8}, {4, 6, 0.5, 3.5, 0.8, 2.8}};
  for (const Case& c : cases) {
    ZanTotalModel model;
    fixtures::Project p;
    p.building = new Building(&model);
    p.building->current = 1;
    fixtures::TopologyBuilder b(&model);
    const double W = c.width, D = c.depth;
    fixtures::RoomParts room = fixtures::AddPrismRoom(b, p, {{0, 0}, {W, 0}, {W, D}, {0, D}}, 0, 3);
    const double tau = 0.7;
    AddWindow(b, room.wall_elements[0], {{c.x0, 0, c.z0}, {c.x1, 0, c.z0}, {c.x1, 0, c.z1}, {c.x0, 0, c.z1}}, tau);
    Initialize(p);
    DaylightCalc calc(&model);
    calc.sky = MakeSky(kCieOvercastSky, 10000);
    ASSERT_TRUE(calc.SetupPlane(Vector(W / 2, D / 2, 0.85), W / 2 - 0.25, D / 2 - 0.25, 0.5, 0.5));
    calc.point = Vector(W / 2, D / 2, 0.85);
    ASSERT_EQ(calc.Calculate(), RunResult::kDone);
    double sum = 0;
    for (const GridRecord& g : calc.grid) sum += g.df;
    ASSERT_EQ(calc.grid.size(), static_cast<size_t>(W * 2 * D * 2));
    const double mean = sum / static_cast<double>(calc.grid.size());
    const double Aw = (c.x1 - c.x0) * (c.z1 - c.z0), A = 2 * W * D + 2 * (W + D) * 3;
    const double* rho = Reflectances();
    const double R = (W * D * (rho[3] + rho[2]) + (2 * (W + D) * 3 - Aw) * rho[1] + Aw * 0.15) / A;
    const double formula = tau * Aw * 90 / (A * (1 - R * R));
    EXPECT_NEAR(mean, formula, 0.25 * formula) << W << " x " << D;
  }
}

// Through a vertical window without glazing under a uniform sky, the sky component at a point
// of the work plane is Lz pi times the exact view factor from the point to the window.
TEST(Physics, SkyComponentThroughAVerticalWindow) {
  ZanTotalModel model;
  fixtures::Project p;
  p.building = new Building(&model);
  p.building->current = 1;
  fixtures::TopologyBuilder b(&model);
  fixtures::RoomParts room = fixtures::AddPrismRoom(b, p, {{0, 0}, {5, 0}, {5, 8}, {0, 8}}, 0, 3);
  AddWindow(b, room.wall_elements[0], {{1, 0, 0.9}, {4, 0, 0.9}, {4, 0, 2.4}, {1, 0, 2.4}});
  Initialize(p);
  const Polygon3D window{{1, 0, 0.9}, {4, 0, 0.9}, {4, 0, 2.4}, {1, 0, 2.4}};
  const Vector points[] = {{2.5, 1, 0.85}, {1, 3, 0.85}, {4.5, 6, 0.85}, {2.5, 0.3, 0.85}};
  for (const Vector& P : points) {
    DaylightCalc calc(&model);
    calc.sky = MakeSky(kUniformSky, 10000);
    calc.point = P;
    ASSERT_EQ(calc.Calculate(), RunResult::kDone);
    const double expected = calc.sky.zenith * kPi * zanmdl::PointViewFactor(P, Vector(0, 0, 1), window);
    EXPECT_NEAR(calc.skyDirect, expected, 0.02 * expected) << P.x << " " << P.y;
  }
}

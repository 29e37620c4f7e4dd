// View factors: analytic and obstructed forms, the room operations the engine calls, and
// closure and reciprocity in the fixture rooms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fixtures.h"
#include "zanmdl/entities.h"
#include "zanmdl/viewfactor.h"

using namespace zanmdl;

namespace {

Polygon3D Square(double z, bool up) {
  Polygon3D p{{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}};
  p.Orient(Vector(0, 0, up ? 1 : -1));
  return p;
}

std::vector<Face*> RoomFaces(const fixtures::RoomParts& r) {
  std::vector<Face*> f = {r.floor, r.ceiling};
  f.insert(f.end(), r.walls.begin(), r.walls.end());
  return f;
}

// Exchange areas of every pair of a room's faces, obstructed or not.
std::vector<std::vector<double>> Exchange(std::vector<Face*>& faces, bool convex) {
  std::vector<std::vector<double>> e(faces.size(), std::vector<double>(faces.size(), 0));
  for (size_t i = 0; i < faces.size(); ++i)
    for (size_t j = 0; j < faces.size(); ++j)
      if (i != j) e[i][j] = faces[i]->ViewObstructed(faces[j], faces, convex, nullptr, nullptr);
  return e;
}

}  // namespace

TEST(GaussLegendre, IntegratesPolynomialsUpToTwiceTheOrder) {
  for (int n : {1, 3, 4, 8, 31}) {
    const GaussRule& g = GaussLegendre(n);
    ASSERT_EQ(g.n, n);
    for (int deg = 0; deg < 2 * n && deg < 20; ++deg) {
      double s = 0;
      for (int k = 0; k < n; ++k) s += g.w[k] * std::pow(g.t[k], deg);
      // The Newton steps stop at 1e-6: the rule is exact to a few 1e-6.
      EXPECT_NEAR(s, 1.0 / (deg + 1), 5e-6) << "n " << n << " degree " << deg;
    }
  }
}

struct PairCase {
  const char* name;
  Polygon3D x, y;
  double f;
};

TEST(PolygonViewFactor, ReferencePairs) {
  const Polygon3D wall{{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}};  // x = 0, normal +x
  Polygon3D side = wall;
  side.Orient(Vector(1, 0, 0));
  const Polygon3D floorSq = Square(0, true);
  const PairCase cases[] = {
      {"parallel squares at distance 1", Square(0, true), Square(1, false), 0.1998},
      {"perpendicular squares sharing an edge", floorSq, side, 0.2000},
      {"coplanar squares", Square(0, true), Polygon3D{{2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}}, 0},
      {"target behind the emitter", Square(0, true), Square(-1, true), 0},
      {"emitter facing away", Square(0, false), Square(1, false), 0},
  };
  for (const PairCase& c : cases) {
    EXPECT_NEAR(PolygonViewFactor(c.x, c.y, 8), c.f, 1e-3) << c.name;
    // The obstructed form without obstructions agrees.
    Polygon3D far{{50, 50, 50}, {51, 50, 50}, {51, 51, 50}};
    EXPECT_NEAR(ObstructedViewFactor(c.x, c.y, {&far}, 8), c.f, 2e-3) << c.name;
  }
}

TEST(PolygonViewFactor, StraddlingTargetCountsOnlyItsFrontPart) {
  // A vertical square half below the emitter's plane sees as much as its upper half.
  const Polygon3D emitter = Square(0, true);
  Polygon3D whole{{2, 0, -1}, {2, 1, -1}, {2, 1, 1}, {2, 0, 1}};
  Polygon3D upper{{2, 0, 0}, {2, 1, 0}, {2, 1, 1}, {2, 0, 1}};
  whole.Orient(Vector(-1, 0, 0));
  upper.Orient(Vector(-1, 0, 0));
  const double f = PolygonViewFactor(emitter, upper, 8);
  EXPECT_GT(f, 0.01);
  EXPECT_NEAR(PolygonViewFactor(emitter, whole, 8), f, 1e-9);
}

TEST(PointViewFactor, LargeFacingPlaneSeesEverything) {
  Polygon3D big{{-1e4, -1e4, 1}, {1e4, -1e4, 1}, {1e4, 1e4, 1}, {-1e4, 1e4, 1}};
  EXPECT_NEAR(PointViewFactor(Vector(0, 0, 0), Vector(0, 0, 1), big), 1.0, 1e-3);
  EXPECT_EQ(PointViewFactor(Vector(0, 0, 2), Vector(0, 0, 1), big), 0.0);  // behind the point
  // Unit square at distance 1 straight above: 4 x the corner factor of a unit quarter.
  EXPECT_NEAR(PointViewFactor(Vector(0.5, 0.5, 0), Vector(0, 0, 1), Square(1, false)), 0.2395, 5e-4);
}

TEST(ObstructedViewFactor, ScreenHalvesTheView) {
  // A screen across half of the gap, just below the target, hides about half of it.
  const Polygon3D x = Square(0, true), y = Square(1, false);
  Polygon3D screen{{-1, -1, 0.99}, {0.5, -1, 0.99}, {0.5, 2, 0.99}, {-1, 2, 0.99}};
  const double open = PolygonViewFactor(x, y, 8);
  const double hidden = AdaptiveViewFactor(x, y, {&screen});
  EXPECT_LT(hidden, 0.6 * open);
  EXPECT_GT(hidden, 0.4 * open);
  // Exchange areas keep reciprocity whichever polygon is named first.
  EXPECT_NEAR(ExchangeArea(x, y, {&screen}), ExchangeArea(y, x, {&screen}), 1e-9);
}

TEST(RoomViewFactors, BoxRoomRowsSumToOneAndReciprocityHolds) {
  ZanTotalModel m;
  fixtures::RoomParts r = fixtures::MakeBoxRoom(&m).rooms[0];
  r.cell->Initialize();
  std::vector<Face*> faces = RoomFaces(r);
  ASSERT_TRUE(Face::RoomFacesAreConvex(faces));
  auto e = Exchange(faces, true);
  for (size_t i = 0; i < faces.size(); ++i) {
    double row = 0;
    for (size_t j = 0; j < faces.size(); ++j) {
      row += e[i][j];
      if (j > i) {
        EXPECT_NEAR(e[i][j], e[j][i], 1e-3 * e[i][j]) << i << " " << j;
      }
    }
    EXPECT_NEAR(row / faces[i]->area, 1.0, 1e-3) << "face " << i;
  }
  // Without the convexity shortcut no face hides another: the same values.
  EXPECT_NEAR(faces[0]->ViewObstructed(faces[1], faces, false, nullptr, nullptr), e[0][1], 1e-4 * e[0][1]);
  EXPECT_NEAR(faces[2]->ViewObstructed(faces[3], faces, false, nullptr, nullptr), e[2][3], 1e-4 * e[2][3]);
}

TEST(RoomViewFactors, LRoomObstructedFactorsStayBelowTheOpenOnes) {
  ZanTotalModel m;
  fixtures::RoomParts r = fixtures::MakeLRoom(&m).rooms[0];
  r.cell->Initialize();
  std::vector<Face*> faces = RoomFaces(r);
  ASSERT_FALSE(Face::RoomFacesAreConvex(faces));
  auto open = Exchange(faces, true);
  auto hidden = Exchange(faces, false);
  bool reduced = false;
  for (size_t i = 0; i < faces.size(); ++i) {
    double row = 0;
    for (size_t j = 0; j < faces.size(); ++j) {
      EXPECT_LE(hidden[i][j], open[i][j] * (1 + 1e-3) + 1e-6) << i << " " << j;
      if (hidden[i][j] < 0.9 * open[i][j]) reduced = true;
      if (j > i) {
        EXPECT_NEAR(hidden[i][j], hidden[j][i], 1e-3 * hidden[i][j] + 1e-9) << i << " " << j;
      }
      row += hidden[i][j];
    }
    EXPECT_NEAR(row / faces[i]->area, 1.0, 0.02) << "face " << i;
  }
  EXPECT_TRUE(reduced);
  // The two walls of the inner corner face away from each other.
  EXPECT_EQ(hidden[4][5], 0.0);
}

TEST(RoomViewFactors, CrossRoomThroughAnOpening) {
  ZanTotalModel m;
  fixtures::TwoRooms t = fixtures::MakeTwoRoomsWithOpening(&m);
  for (auto& r : t.project.rooms) r.cell->Initialize();
  fixtures::RoomParts& a = t.project.rooms[0];
  fixtures::RoomParts& b = t.project.rooms[1];
  Face* fa = a.walls[3];  // x = 0, facing the opening
  Face* fb = b.walls[1];  // x = 9
  std::vector<Face*> faces;
  for (const fixtures::RoomParts* r : {&a, &b}) {
    for (Face* f : RoomFaces(*r)) {
      if (f != t.shared_wall) faces.push_back(f);
    }
  }

  // The sides face different cells: the caller orients the polygons, the opening towards a.
  Vector3d na(&m), nb(&m), no(&m);
  na.x = 1;
  nb.x = -1;
  no.x = -1;
  // Without the wall around the opening the far walls see each other wholly: rejected.
  std::vector<Polygon3D> none;
  int rejected = 0;
  EXPECT_EQ(fa->ViewObstructedCrossRoom(fb, faces, none, &na, &nb, nullptr, nullptr, &rejected), 0.0);
  EXPECT_EQ(rejected, 1);

  std::vector<Polygon3D> wall = t.shared_wall->WallMinusHoleObstructor(t.opening_face);
  ASSERT_FALSE(wall.empty());
  double wallArea = 0;
  for (const Polygon3D& p : wall) wallArea += p.Area();
  EXPECT_NEAR(wallArea, 12.0 - 2.1, 1e-6);

  const double through = fa->ViewObstructedCrossRoom(fb, faces, wall, &na, &nb, t.opening_face, &no, &rejected);
  EXPECT_EQ(rejected, 1);
  EXPECT_GT(through, 0.0);
  // No more than what the emitter sees of the opening itself.
  Polygon3D pa = FacePolygon(fa, nullptr, &na), po = FacePolygon(t.opening_face, nullptr, &no);
  EXPECT_LE(through, ExchangeArea(pa, po, {}) * 1.05);
}

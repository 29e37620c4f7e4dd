// Polygons in space: splitting, triangles, obstruction choice, visible regions and the
// subtraction fallback.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fixtures.h"
#include "zanmdl/entities.h"
#include "zanmdl/polygon3d.h"

using namespace zanmdl;

namespace {

Polygon3D Rect(double x0, double y0, double x1, double y1, double z, double nz) {
  Polygon3D p{{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
  p.Orient(Vector(0, 0, nz));
  return p;
}

Ring2D Square2D(double x0, double y0, double s) {
  Ring2D r;
  r.x = {x0, x0 + s, x0 + s, x0};
  r.y = {y0, y0, y0 + s, y0 + s};
  return r;
}

}  // namespace

TEST(Polygon3D, AreaNormalAndOrientation) {
  Polygon3D p = Rect(0, 0, 2, 3, 1, 1);
  EXPECT_NEAR(p.Area(), 6, 1e-12);
  EXPECT_NEAR(p.Normal().z, 1, 1e-12);
  p.Orient(Vector(0, 0, -1));
  EXPECT_NEAR(p.Normal().z, -1, 1e-12);
  Polygon3D line{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  EXPECT_EQ(line.Normal().Dot(line.Normal()), 0.0);
  EXPECT_EQ(line.Area(), 0.0);
}

TEST(Polygon3D, SplitThroughAVertexGivesTwoTrianglesSharingIt) {
  const Polygon3D t{{0, 0, 0}, {2, -1, 0}, {2, 1, 0}};
  Polygon3D front, back;
  ASSERT_TRUE(SplitByPlane(t, Vector(0, 0, 0), Vector(0, 1, 0), 1e-9, front, back));
  ASSERT_EQ(front.Size(), 3u);
  ASSERT_EQ(back.Size(), 3u);
  EXPECT_NEAR(front.Area() + back.Area(), t.Area(), 1e-12);
  EXPECT_NEAR(front.Area(), back.Area(), 1e-12);
  // A plane that only touches gives no split.
  EXPECT_FALSE(SplitByPlane(t, Vector(0, 0, 0), Vector(1, 0, 0), 1e-9, front, back));
}

TEST(Polygon3D, EarClipCutsANonConvexRingAndTriangulateCoversIt) {
  Ring2D l;  // L shape, area 27
  l.x = {0, 6, 6, 3, 3, 0};
  l.y = {0, 0, 3, 3, 6, 6};
  std::vector<Triple> tris;
  ASSERT_TRUE(EarClip(l, tris));
  EXPECT_EQ(tris.size(), 4u);
  Polygon3D p;
  for (size_t i = 0; i < l.Size(); ++i) p.pts.emplace_back(l.x[i], 2, l.y[i]);
  double sum = 0;
  for (const Triangle3D& t : Triangulate(p)) sum += t.area;
  EXPECT_NEAR(sum, 27, 1e-9);
  // A ring that crosses itself is not accepted.
  Ring2D bow;
  bow.x = {0, 2, 2, 0, 1};
  bow.y = {0, 2, 0, 2, 3};
  EXPECT_FALSE(EarClip(bow, tris));
}

TEST(Polygon3D, ObstructorSelection) {
  // A on the floor (facing up), B the ceiling 3 m above (facing down).
  const Polygon3D A = Rect(0, 0, 4, 4, 0, 1), B = Rect(0, 0, 4, 4, 3, -1);
  struct Case {
    const char* name;
    Polygon3D o;
    bool kept;
  };
  const Case cases[] = {
      {"screen between them", Rect(1, 1, 3, 3, 1.5, 1), true},
      {"in A's plane", Rect(1, 1, 3, 3, 0, 1), false},
      {"behind A", Rect(1, 1, 3, 3, -1, 1), false},
      // Passes A's plane test; seen from A's own points its edge cannot be projected: kept.
      {"meets A's plane along an edge and reaches behind", Polygon3D{{1, 1, 0}, {3, 1, 0}, {3, 1, -1}, {1, 1, -1}},
       true},
      {"beside both", Rect(10, 10, 12, 12, 1.5, 1), false},
      {"degenerate", Polygon3D{{1, 1, 1}, {2, 2, 1}}, false},
  };
  for (const Case& c : cases) {
    std::vector<size_t> kept = SelectObstructors(A, B, {c.o});
    EXPECT_EQ(!kept.empty(), c.kept) << c.name;
  }
  // A wall standing on the floor's edge touches A's plane and is taken when it shadows B.
  const Polygon3D low = Rect(0, 0, 4, 4, 0, 1), high = Rect(5, 0, 9, 4, 3, -1);
  Polygon3D wall{{4, 0, 0}, {4, 4, 0}, {4, 4, 2.5}, {4, 0, 2.5}};
  EXPECT_EQ(SelectObstructors(low, high, {wall}).size(), 1u);
}

TEST(Polygon3D, VisibleRegion) {
  const Polygon3D B = Rect(0, 0, 2, 2, 3, -1);
  // From a point in B's plane nothing is visible.
  EXPECT_TRUE(VisibleRegion(Vector(1, 1, 3), B, std::vector<Polygon3D>{}).IsEmpty());
  // Unobstructed: the whole target.
  XRegion2D all = VisibleRegion(Vector(1, 1, 0), B, std::vector<Polygon3D>{});
  EXPECT_NEAR(all.Area(), 4, 1e-9);
  // A screen half way up covering x < 1 hides the half x < 1 of B from a point below x = 1.
  const Polygon3D half = Rect(-5, -5, 1, 5, 1.5, 1);
  EXPECT_NEAR(VisibleRegion(Vector(1, 1, 0), B, {half}).Area(), 2, 1e-6);
  // A small screen close to the point casts a big shadow that covers all of B.
  const Polygon3D close = Rect(0.5, 0.5, 1.5, 1.5, 0.5, 1);
  EXPECT_TRUE(VisibleRegion(Vector(1, 1, 0), B, {close}).IsEmpty());
  // A screen above B (beyond it as seen from the point) hides nothing.
  const Polygon3D beyond = Rect(-5, -5, 5, 5, 4, 1);
  EXPECT_NEAR(VisibleRegion(Vector(1, 1, 0), B, {beyond}).Area(), 4, 1e-9);
}

TEST(Polygon3D, ShadowSubtraction) {
  // An exactly covering square leaves nothing and the coverage test confirms it.
  XRegion2D region;
  AddRing(region, Square2D(0, 0, 2));
  EXPECT_TRUE(SubtractShadow(region, Square2D(0, 0, 2), true).IsEmpty());

  // A hole in the middle: the area is kept whichever way it is subtracted.
  XRegion2D r2;
  AddRing(r2, Square2D(0, 0, 4));
  EXPECT_NEAR(SubtractShadow(r2, Square2D(1, 1, 2), false).Area(), 12, 1e-9);
  XRegion2D out;
  ASSERT_TRUE(SubtractConvex(r2, Square2D(1, 1, 2), out));
  EXPECT_NEAR(out.Area(), 12, 1e-9);
  // The clockwise ring is the same convex piece.
  Ring2D cw = Square2D(1, 1, 2);
  std::swap(cw.x[1], cw.x[3]);
  std::swap(cw.y[1], cw.y[3]);
  ASSERT_TRUE(SubtractConvex(r2, cw, out));
  EXPECT_NEAR(out.Area(), 12, 1e-9);
  // A non-convex piece has no convex subtraction; the shadow path cuts it into triangles.
  Ring2D l;
  l.x = {1, 3, 3, 2, 2, 1};
  l.y = {1, 1, 2, 2, 3, 3};
  EXPECT_FALSE(SubtractConvex(r2, l, out));
  EXPECT_NEAR(SubtractShadow(r2, l, true).Area(), 13, 1e-9);
}

TEST(Polygon3D, FacePolygonsOfARoomPointInwards) {
  ZanTotalModel m;
  fixtures::RoomParts r = fixtures::MakeBoxRoom(&m).rooms[0];
  r.cell->Initialize();
  std::vector<Face*> faces = {r.floor, r.ceiling, r.walls[0], r.walls[1], r.walls[2], r.walls[3]};
  ASSERT_EQ(CommonCell(faces), r.cell);
  const double inward[6][3] = {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}};
  for (size_t i = 0; i < faces.size(); ++i) {
    Vector n = FacePolygon(faces[i], r.cell, nullptr).Normal();
    EXPECT_NEAR(n.x, inward[i][0], 1e-12) << i;
    EXPECT_NEAR(n.y, inward[i][1], 1e-12) << i;
    EXPECT_NEAR(n.z, inward[i][2], 1e-12) << i;
  }
  std::vector<Face*> none;
  EXPECT_EQ(CommonCell(none), nullptr);
}

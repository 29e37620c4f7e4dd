#include <gtest/gtest.h>

#include <cmath>

#include "editor/plan_math.h"

using namespace plan;

TEST(PlanMath, SnapRoundsToNearestMultipleHalvesUp) {
  struct Case {
    double c, snap, want;
  } cases[] = {{3.449, 0.1, 3.4}, {3.46, 0.1, 3.5}, {3.449, 0.0, 3.449}, {-0.05, 0.1, 0.0}, {1.25, 0.5, 1.5}};
  for (const Case& k : cases) EXPECT_NEAR(SnapCoordinate(k.c, k.snap), k.want, 1e-12) << k.c << " / " << k.snap;
}

TEST(PlanMath, AutoScaleFitsExtentsAndNeverGoesTo100) {
  struct Case {
    double dx, dy, dz, before, want;
  } cases[] = {{36, 12, 9, 100, 300}, {30, 12, 9, 100, 200}, {1, 1, 1, 500, 500}, {60, 2, 2, 100, 500}};
  for (const Case& k : cases) {
    ViewState s;
    s.scale = k.before;
    s.min = {1, 2, 3};
    s.max = {1 + k.dx, 2 + k.dy, 3 + k.dz};
    ASSERT_TRUE(AutoScale(s));
    EXPECT_DOUBLE_EQ(s.scale, k.want) << k.dx;
    EXPECT_DOUBLE_EQ(s.marker[kEye].x, 1);
    EXPECT_DOUBLE_EQ(s.marker[kEye].z, 3 + k.dz);
    EXPECT_DOUBLE_EQ(s.marker[kViewPoint].y, 2 + k.dy);
    EXPECT_DOUBLE_EQ(s.marker[kViewPoint].z, 3);
  }
  ViewState empty;
  empty.scale = 250;
  EXPECT_FALSE(AutoScale(empty));
  EXPECT_DOUBLE_EQ(empty.scale, 250);
}

TEST(PlanMath, ZoomStopsAtOneAndRectangleUsesTheSmallerRatio) {
  EXPECT_DOUBLE_EQ(ZoomIn(1.2, 1.3), 1.0);
  EXPECT_DOUBLE_EQ(ZoomIn(130, 1.3), 100);
  EXPECT_DOUBLE_EQ(ZoomOut(100, 1.3), 130);
  // A 100 x 50 rectangle of a 400 x 400 client: ratios 4 and 8, the scale divided by 4.
  EXPECT_DOUBLE_EQ(ZoomToRect(200, 400, 400, 100, -50), 50);
}

TEST(PlanMath, PanesMapTheirAxesAndKeepTheThirdCoordinate) {
  ViewState s;
  s.scale = 100;  // 100 units per metre
  s.min = {0, 0, 0};
  s.max = {5, 4, 3};
  Projection p;
  p.Build(kXY, s);
  int X, Y;
  p.Map(0, 4, 0, X, Y);  // the top-left corner sits 50 units in from both edges
  EXPECT_EQ(X, 50);
  EXPECT_EQ(Y, -50);
  p.Map(5, 0, 0, X, Y);
  EXPECT_EQ(X, 550);
  EXPECT_EQ(Y, -450);
  EXPECT_EQ(p.Width(), 600);
  EXPECT_EQ(p.Height(), 500);

  Point q{9, 9, 2.7};
  ASSERT_TRUE(p.ToModel(350, -250, q, 0.1));
  EXPECT_NEAR(q.x, 3.0, 1e-9);
  EXPECT_NEAR(q.y, 2.0, 1e-9);
  EXPECT_DOUBLE_EQ(q.z, 2.7);  // the plan keeps z

  p.Build(kXZ, s);
  Point r{1, 3.3, 1};
  ASSERT_TRUE(p.ToModel(250, -150, r, 0.1));
  EXPECT_NEAR(r.x, 2.0, 1e-9);
  EXPECT_NEAR(r.z, 2.0, 1e-9);
  EXPECT_DOUBLE_EQ(r.y, 3.3);  // the front elevation keeps y
}

TEST(PlanMath, EyeAboveViewPointShowsThePlan) {
  ViewState s;
  s.min = {0, 0, 0};
  s.max = {5, 4, 3};
  s.marker[kEye] = {2, 2, 10};
  s.marker[kViewPoint] = {2, 2, 0};
  Projection plan3d, plan2d;
  plan3d.Build(kXYZ, s);
  plan2d.Build(kXY, s);
  for (Point pt : {Point{0, 0, 0}, Point{5, 4, 3}, Point{1.5, 2.5, 1}}) {
    int a, b, c, d;
    plan3d.Map(pt.x, pt.y, pt.z, a, b);
    plan2d.Map(pt.x, pt.y, pt.z, c, d);
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, d);
  }
  // Looking along -y from in front: window x runs along +x, window y along +z.
  s.marker[kEye] = {2, -20, 1};
  s.marker[kViewPoint] = {2, 0, 1};
  plan3d.Build(kXYZ, s);
  int x0, y0, x1, y1;
  plan3d.Map(0, 0, 0, x0, y0);
  plan3d.Map(1, 0, 1, x1, y1);
  EXPECT_EQ(x1 - x0, 100);
  EXPECT_EQ(y1 - y0, 100);
}

TEST(PlanMath, PickedSegmentIsTheSmallestCrossProductWithoutDistanceLimit) {
  // A horizontal and a vertical segment; clicks far away still pick the one whose range holds
  // them.
  const std::vector<int> xy = {0, 0, 100, 0, 200, -100, 200, 100};
  EXPECT_EQ(PickSegment(xy, 50, 5), 0);
  EXPECT_EQ(PickSegment(xy, 50, -900), 0);     // only the first holds x = 50
  EXPECT_EQ(PickSegment(xy, 5000, 50), 1);     // only the second holds y = 50
  EXPECT_EQ(PickSegment(xy, 150, 500), -1);    // neither range holds the click
  EXPECT_EQ(PickSegment({0, 0, 10, 0, 0, 0, 10, 0}, 5, 3), 0);  // ties keep the first
}

TEST(PlanMath, GridOf3DPaneReachesOneStepBeyondTheExtents) {
  ViewState s;
  s.grid = 1;
  s.min = {0.3, 0.3, 0};
  s.max = {9.7, 2.0, 1};
  const GridRange g = GridRange3D(s);
  EXPECT_DOUBLE_EQ(g.x0, -1);
  EXPECT_DOUBLE_EQ(g.x1, 11);
  EXPECT_DOUBLE_EQ(g.y0, -1);
  EXPECT_DOUBLE_EQ(g.y1, 3);
  EXPECT_EQ(GridStart(-250, 100), -50);  // the remainder keeps the sign of the origin
  EXPECT_EQ(GridStart(250, 100), 50);
}

TEST(PlanMath, CompassNeedlePointsUpAtRotationZero) {
  int x, y;
  CompassNeedle(0, 100, -100, x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, -58);
  CompassNeedle(30, 0, 0, x, y);  // 120 degrees from the window's x axis
  EXPECT_EQ(x, static_cast<int>(std::cos(120 * 3.141592654 / 180) * 42));
  EXPECT_EQ(y, static_cast<int>(std::sin(120 * 3.141592654 / 180) * 42));
}

TEST(PlanMath, ScreenPolygonContainsIsStrictAndNeedsEveryPoint) {
  ScreenPolygon square(4);
  square.AddPoint(0, 0);
  square.AddPoint(100, 0);
  square.AddPoint(100, 100);
  EXPECT_FALSE(square.Contains({50, 50}));  // not complete yet
  square.AddPoint(0, 100);
  EXPECT_FALSE(square.AddPoint(1, 1));      // full
  struct Case {
    int x, y;
    bool in;
  } cases[] = {{50, 50, true}, {0, 50, false}, {50, 100, false}, {99, 1, true}, {150, 50, false}};
  for (const Case& k : cases) EXPECT_EQ(square.Contains({k.x, k.y}), k.in) << k.x << "," << k.y;

  ScreenPolygon ell(6);  // an L: the notch is outside
  for (auto [x, y] : {std::pair{0, 0}, {100, 0}, {100, 50}, {50, 50}, {50, 100}, {0, 100}}) ell.AddPoint(x, y);
  EXPECT_TRUE(ell.Contains({25, 75}));
  EXPECT_FALSE(ell.Contains({75, 75}));
  EXPECT_EQ(ScreenPolygon::Orientation({0, 0}, {10, 0}, {20, 0}), -1);  // collinear
}

TEST(PlanMath, BuildingMoveTransformCases) {
  struct Case {
    Point v, scale;
    double rotation;
    Point distance, in, want;
  } cases[] = {
      {{10, 5, 0}, {1, 1, 1}, 0, {-10, -5, 0}, {10, 5, 0}, {0, 0, 0}},
      {{1, 0, 0}, {2, 1, 1}, 0, {0, 0, 0}, {3, 0, 0}, {5, 0, 0}},
      {{0, 0, 0}, {1, 1, 1}, 90, {0, 0, 0}, {1, 0, 0}, {0, -1, 0}},
      {{0, 0, 0}, {1, 1, 2}, 0, {1, 0, 0}, {1, 1, 1}, {2, 1, 2}},
  };
  for (const Case& k : cases) {
    const Transform t = BuildingMoveTransform(k.v, k.scale, k.rotation, k.distance);
    double x = k.in.x, y = k.in.y, z = k.in.z;
    t.Apply(x, y, z);
    EXPECT_NEAR(x, k.want.x, 1e-6);
    EXPECT_NEAR(y, k.want.y, 1e-6);
    EXPECT_NEAR(z, k.want.z, 1e-6);
  }
  EXPECT_TRUE(IsIdentityMove({1, 1, 1.000001}, 0, {0, 1e-6, 0}));
  EXPECT_FALSE(IsIdentityMove({1, 1, 1}, 0.01, {0, 0, 0}));
}

TEST(PlanMath, ModelListPageLayoutAndPageCount) {
  // An A4 page's drawing rectangle in 0.1 mm (y up) and a 4 mm font with 0.5 mm leading.
  const ListPage p = ModelListPage(0, 0, 2100, -2970, 40, 5, 20);
  EXPECT_EQ(p.left, 200);
  EXPECT_EQ(p.top, -100);
  EXPECT_EQ(p.right, 2000);
  EXPECT_EQ(p.bottom, -2870);
  EXPECT_EQ(p.lineHeight, 45);
  EXPECT_EQ(p.headerLine, -190);
  EXPECT_EQ(p.column[0], 270);
  EXPECT_EQ(p.column[1], 220 + (1980 - 220) / 3);
  EXPECT_EQ(p.firstRow, -100 - 90 - 22);
  EXPECT_EQ(p.rowsPerPage, (-212 + 2870) / 45);  // 59
  struct Case {
    int rows, want;
  } cases[] = {{0, 1}, {1, 1}, {59, 1}, {60, 2}, {118, 2}, {119, 3}};
  for (const Case& k : cases) EXPECT_EQ(ModelListPages(k.rows, p.rowsPerPage), k.want) << k.rows;
}

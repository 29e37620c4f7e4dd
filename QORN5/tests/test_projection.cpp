#include <gtest/gtest.h>

#include <cmath>

#include "qorn5/sunpatch.h"

namespace {

double Area3(const std::vector<Vector>& p) {
  PolygonFrameData f;
  if (!PolygonFrame(p, f)) return 0;
  double a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Vector& q = p[i];
    const Vector& r = p[(i + 1) % p.size()];
    const double x0 = (q.x - f.O.x) * f.u.x + (q.y - f.O.y) * f.u.y + (q.z - f.O.z) * f.u.z;
    const double y0 = (q.x - f.O.x) * f.v.x + (q.y - f.O.y) * f.v.y + (q.z - f.O.z) * f.v.z;
    const double x1 = (r.x - f.O.x) * f.u.x + (r.y - f.O.y) * f.u.y + (r.z - f.O.z) * f.u.z;
    const double y1 = (r.x - f.O.x) * f.v.x + (r.y - f.O.y) * f.v.y + (r.z - f.O.z) * f.v.z;
    a += x0 * y1 - x1 * y0;
  }
  return std::fabs(a) / 2;
}

TargetFace Target(double a, double b, double c, double d, std::vector<Vector> outline) {
  TargetFace t;
  const double p[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) t.patchPlane[i] = t.facePlane[i] = p[i];
  t.outline = std::move(outline);
  return t;
}

TEST(Projection, FrameAndClips) {
  PolygonFrameData f;
  EXPECT_FALSE(PolygonFrame({{0, 0, 0}, {1, 0, 0}}, f));
  ASSERT_TRUE(PolygonFrame({{0, 0, 0}, {1, 0, 0}, {1, 3, 0}, {0, 3, 0}}, f));
  EXPECT_DOUBLE_EQ(f.O.x, 1);  // the longest edge starts the frame
  EXPECT_DOUBLE_EQ(f.u.y, 1);
  EXPECT_DOUBLE_EQ(f.n.z, 1);
  const auto half = ClipHalfPlane({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, -1, 1, 0);  // x > 1
  ASSERT_EQ(half.size(), 4u);
  for (const auto& p : half) EXPECT_GE(p.x, 1.0);
  // A plane facing away from the sun gets nothing; a polygon in front of it all of it.
  const double plane[4] = {0, 0, 1, 0};
  std::vector<Vector> out;
  const std::vector<Vector> sq = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  EXPECT_EQ(ClipByPlane(sq, plane, Vector(0, 0, -1), out), 0);
  EXPECT_EQ(ClipByPlane(sq, plane, Vector(0, 0, 1), out), 1);
  const std::vector<Vector> tilted = {{0, 0, -1}, {1, 0, 1}, {1, 1, 1}, {0, 1, -1}};
  EXPECT_EQ(ClipByPlane(tilted, plane, Vector(0, 0, 1), out), 2);
  EXPECT_NEAR(Area3(out), std::sqrt(5.0) / 2, 1e-4);
}

// A window in the wall x = 0 of an L-shaped room, sun along +x (s points back to the sun,
// -x). The floor part near the window hides nothing; a partition at x = 2 covering y < 1
// hides the far wall x = 4 behind it.
TEST(Projection, NearerSurfaceHidesFarther) {
  const std::vector<Vector> window = {{0, 0, 1}, {0, 2, 1}, {0, 2, 2}, {0, 0, 2}};
  const Vector s(-1, 0, 0);
  std::vector<TargetFace> t;
  t.push_back(Target(-1, 0, 0, 4, {{4, 0, 0}, {4, 0, 3}, {4, 3, 3}, {4, 3, 0}}));  // far wall
  t.push_back(Target(-1, 0, 0, 2, {{2, -1, 0}, {2, -1, 3}, {2, 1, 3}, {2, 1, 0}}));  // partition
  std::vector<std::vector<std::vector<Vector>>> out;
  ASSERT_TRUE(ProjectPolygonOntoFaces(window, t, s, out));
  double far = 0;
  for (const auto& p : out[0]) far += Area3(p);
  EXPECT_NEAR(far, 1.0, 1e-6);  // only y in [1, 2] reaches the far wall
  // Parallel to the sun: only the plane clips.
  const std::vector<Vector> edgeOn = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  EXPECT_FALSE(ProjectPolygonOntoFaces(edgeOn, t, s, out));
}

}  // namespace

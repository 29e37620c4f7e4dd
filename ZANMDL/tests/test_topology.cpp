// Topology entities: points, edges, vertices, automatic ids on reading, model extent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "zanmdl/bbox_viewport.h"
#include "zanmdl/entities.h"

namespace fs = std::filesystem;

namespace {

// Creates a vertex whose point is set through AddGeometry.
Vertex* At(STEPmodel* m, double x, double y, double z) {
  auto* v = new Vertex(m);
  Vector4d p(x, y, z);
  v->AddGeometry(p);
  return v;
}

// Null vertices are skipped, so edges with one member or none can be built.
Edge* Between(STEPmodel* m, Vertex* a, Vertex* b) {
  auto* e = new Edge(m);
  if (a) e->has_vertex->Append(a);
  if (b) e->has_vertex->Append(b);
  return e;
}

TEST(Vector3d, IndexesAndAngles) {
  ZanTotalModel m;
  Vector3d v(&m);
  v.x = 1;
  v.y = 2;
  v.z = 3;
  // p(0) and p(1) read x and y; every other index, including 7 and -1, reads z. p(7, 1.0) does not
  // write z, but operator[] with index 5 does.
  EXPECT_EQ(v.p(0), 1);
  EXPECT_EQ(v.p(1), 2);
  EXPECT_EQ(v.p(7), 3);
  EXPECT_EQ(v.p(-1), 3);
  v.p(7, 1.0);
  EXPECT_EQ(v.z, 3);
  v[5] = 9;
  EXPECT_EQ(v.z, 9);
  Vector4d h(4, 5, 6);
  h.w = 2;
  // Assigning from a Vector4d copies x, y and z; w does not take part.
  v = h;
  EXPECT_EQ(v.x, 4);
  EXPECT_EQ(v.z, 6);

  const double pi = 3.141592654;
  struct {
    double x, y, z, offset, orientation, slope;
  } cases[] = {
      {1, 0, 0, 0, pi / 2, pi / 2},
      {1, 0, 0, 3, pi / 2 + 3 - 6.283185308, pi / 2},
      {0, 1, 0, 0, 0, pi / 2},
      {0, -1, 0, -1, pi - 1, pi / 2},
      {0, 0, 1, 0, 0, 0},
      {-1, 0, 0, -3, -pi / 2 - 3, pi / 2},  // no wrap below
  };
  for (auto& c : cases) {
    Vector3d d(&m);
    d.x = c.x;
    d.y = c.y;
    d.z = c.z;
    EXPECT_NEAR(d.Orientation(c.offset), c.orientation, 1e-9) << c.x << c.y << c.offset;
    EXPECT_NEAR(d.Slope(), c.slope, 1e-9);
  }
  Vector3d n(&m);
  n.x = 3;
  n.y = 4;
  n.Normalize();
  EXPECT_NEAR(n.x, 0.6, 1e-15);
  EXPECT_NEAR(n.Dot(&n), 1, 1e-15);
  Vector3d tiny(&m);
  tiny.x = 1e-6;
  // A vector this short is left unscaled rather than normalized.
  tiny.Normalize();
  EXPECT_EQ(tiny.x, 1e-6);
}

TEST(Edge, LengthDirectionAndVertices) {
  ZanTotalModel m;
  Vertex* a = At(&m, 1, 1, 0);
  Vertex* b = At(&m, 1, 4, 4);
  Edge* e = Between(&m, a, b);
  EXPECT_EQ(e->CalcDirVect(), nullptr);  // no length yet
  // Setting a length is what enables the direction: from (1,1,0) to (1,4,4) the difference is
  // (0,3,4), so the length is 5 and the direction is (0,0.6,0.8).
  EXPECT_EQ(e->CalcLength(), 5);
  Vector* d = e->CalcDirVect();
  ASSERT_EQ(d, e->DirVect());
  EXPECT_NEAR(d->y, 0.6, 1e-15);
  EXPECT_NEAR(d->z, 0.8, 1e-15);
  EXPECT_EQ(e->Opposit(a), b);
  EXPECT_EQ(e->Opposit(b), a);
  EXPECT_EQ(e->VxBelongsTo(b), 1);

  Edge* half = Between(&m, a, nullptr);
  half->edge_length = 2.5;
  // With one vertex, CalcLength returns 0 but leaves the stored 2.5 as it is.
  EXPECT_EQ(half->CalcLength(), 0);
  EXPECT_EQ(half->edge_length, 2.5);
  EXPECT_EQ(half->SecondVertex(), nullptr);
  half->SecondVertex(b);  // no member to replace
  EXPECT_EQ(half->SecondVertex(), nullptr);
  EXPECT_EQ(half->Opposit(a), nullptr);

  // The results match a containment check: each vertex of the argument belongs to this edge. So
  // the reversed edge, the one-vertex edge and the empty edge all match e, while e does not match
  // the half edge.
  EXPECT_TRUE(e->SameAs(e));
  EXPECT_TRUE(e->SameAs(Between(&m, b, a)));
  EXPECT_TRUE(e->SameAs(half));
  EXPECT_FALSE(half->SameAs(e));
  EXPECT_TRUE(e->SameAs(Between(&m, nullptr, nullptr)));

  // Move shifts the points of both vertices.
  e->Move(0, 0, 1);
  EXPECT_EQ(a->Z(), 1);
  EXPECT_EQ(b->Z(), 5);
}

TEST(Edge, IncludeVxStrictlyInside) {
  ZanTotalModel m;
  struct {
    const char* name;
    double length;  // along x, from the origin
    double x, y;
    bool inside;
  } cases[] = {
      {"midpoint", 1, 0.5, 0, true},
      {"near the end", 1, 0.99995, 0, false},
      {"near the start", 1, 0.00005, 0, false},
      {"beyond", 1, 1.5, 0, false},
      {"off the line of a 1 m edge", 1, 0.5, 2e-4, false},
      {"same offset on a 0.1 m edge", 0.1, 0.05, 2e-4, true},
  };
  for (auto& c : cases) {
    Edge* e = Between(&m, At(&m, 0, 0, 0), At(&m, c.length, 0, 0));
    EXPECT_EQ(e->IncludeVx(At(&m, c.x, c.y, 0)), c.inside) << c.name;
  }
  Vertex* a = At(&m, 0, 0, 0);
  Edge* up = Between(&m, a, At(&m, 0, 0.1, 2));  // dominant axis z
  EXPECT_TRUE(up->IncludeVx(At(&m, 0, 0.05, 1)));
  EXPECT_FALSE(up->IncludeVx(a));
  EXPECT_FALSE(up->IncludeVx(new Vertex(&m)));  // no point
}

TEST(Vertex, PointsAndComparison) {
  ZanTotalModel m;
  Vertex v(&m);
  // Without a point, X reads 0, and X(3) creates no point.
  EXPECT_EQ(v.X(), 0);  // no point: read as absent
  v.X(3);
  EXPECT_EQ(v.HasGeometry(), nullptr);
  v.Id("Corner");
  v.AddGeometry();
  ASSERT_NE(v.HasGeometry(), nullptr);
  // The point's id is the vertex id followed by "'s Geometry".
  EXPECT_STREQ(v.HasGeometry()->Id(), "Corner's Geometry");
  Vector3d* kept = v.HasGeometry();
  Vector4d p(1, 2, 3);
  v.AddGeometry(p);  // keeps the point, sets it
  EXPECT_EQ(v.HasGeometry(), kept);
  EXPECT_EQ(v.Z(), 3);

  Vertex longName(&m);
  std::string id(63, 'v');
  longName.Id(id.c_str());
  longName.AddGeometry();
  // With a 63-character vertex id, the point gets the vertex id alone, without the suffix.
  EXPECT_EQ(std::string(longName.HasGeometry()->Id()), id);

  Vertex twin(&m), near(&m), bare(&m);
  twin.HasGeometry(v.HasGeometry());
  Vector4d q(1, 2, 3 + 5e-6);
  near.AddGeometry(q);
  // A shared point matches with zero tolerance. A point 5e-6 away matches within 1e-5 but not
  // within 2.5e-6, and a vertex without a point never matches, not even itself.
  EXPECT_TRUE(v.SameAs(&twin, 0));
  EXPECT_FALSE(v.SameAs(&near, 0));
  EXPECT_TRUE(v.SameAs(&near, 1e-5));
  EXPECT_FALSE(v.SameAs(&near, 5e-6 / 2));
  EXPECT_FALSE(v.SameAs(&bare, 1));
  EXPECT_FALSE(bare.SameAs(&bare, 1));
  v.SetShell(&twin);
  EXPECT_TRUE(v.Shell());
  EXPECT_EQ(v.Vx(), &twin);
  // twin shares v's point, so moving v moves twin too: 1 + 1 = 2.
  v.Move(1, 1, 1);
  EXPECT_EQ(twin.X(), 2);  // the shared point moved
}

TEST(Topology, HooksResetDerivedMembers) {
  ZanTotalModel m;
  Face f(&m);
  f.sign = 1;
  f.normal = Vector(0, 0, 1);
  f.segment_faces->Append(&f);
  // The init hooks reset derived values: FaceInit clears sign, normal and segment faces, CellInit
  // marks the cell complete, and EdgeInit sets ordinary back to 1.
  f.FaceInit();
  EXPECT_EQ(f.sign, 0);
  EXPECT_EQ(f.normal.z, 0);
  EXPECT_EQ(f.segment_faces->GetMemberCount(), 0);
  Cell c(&m);
  c.complete = false;
  c.CellInit();
  EXPECT_TRUE(c.Complete());
  Edge e(&m);
  e.ordinary = 0;
  e.EdgeInit();
  EXPECT_EQ(e.ordinary, 1);
}

TEST(Topology, ReadingCountsIdsAndKeepsThem) {
  fs::path dir = fs::path(::testing::TempDir()) / ("zan_ids_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string path = (dir / "cells.zan").string();
  {
    ZanTotalModel m;
    for (int i = 0; i < 10; ++i) new Cell(&m);
    static_cast<Cell*>(m.FindFirst(Cell::kType))->Id("Kitchen");
    // Write returns the number of instances written, here the ten cells.
    ASSERT_EQ(m.Write(path.c_str(), "test"), 10);
  }
  ZanTotalModel back;
  int before = back.Counter();
  ASSERT_EQ(back.Read(true, path.c_str()), 0);
  // Reading counts each read instance, so the counter rises by exactly ten while the written ids
  // are kept.
  EXPECT_EQ(back.Counter() - before, 10);
  auto* first = static_cast<Cell*>(back.FindFirst(Cell::kType));
  EXPECT_STREQ(first->Id(), "Kitchen");
  EXPECT_TRUE(first->InnerShell());
  fs::remove_all(dir);
}

TEST(BBox, GrowsWithPoints) {
  ZanTotalModel m;
  BBox b;
  EXPECT_EQ(b.min.x, 1.7976931348623158e307);
  EXPECT_EQ(b.max.z, -1.7976931348623158e307);
  // The box starts with min far above and max far below any point, so the first checked point sets
  // both; a null point is ignored.
  b.Check(nullptr);
  Vector3d p(&m);
  p.x = 1;
  p.y = 2;
  p.z = 3;
  b.Check(&p);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b.min[i], i + 1);
    EXPECT_EQ(b.max[i], i + 1);
  }
  EXPECT_EQ(b.min.w, 1);
  EXPECT_EQ(b.max.w, 1);
  p.x = -4;
  p.z = 8;
  b.Check(&p);
  EXPECT_EQ(b.min.x, -4);
  EXPECT_EQ(b.max.x, 1);
  EXPECT_EQ(b.max.z, 8);
}

TEST(Viewport, MapsAndGrowsTheExtent) {
  ZanTotalModel m;
  Viewport v;
  EXPECT_EQ(v.extentMin.y, 1.7976931348623158e307);
  EXPECT_EQ(v.axisY, 1);
  Vector3d a(&m), b(&m);
  b.x = 2;
  b.y = -1;
  b.z = 5;
  v.Check(&a);
  v.Check(&b);
  EXPECT_EQ(v.extentMin.x, 0);
  EXPECT_EQ(v.extentMin.y, -1);
  EXPECT_EQ(v.extentMin.z, 0);
  EXPECT_EQ(v.extentMin.w, 1);
  EXPECT_EQ(v.extentMax.x, 2);
  EXPECT_EQ(v.extentMax.y, 0);
  EXPECT_EQ(v.extentMax.z, 5);
  EXPECT_EQ(v.extentMax.w, 1);
  // A projection with a translation and a scale in w: mapped points come back to w = 1.
  v.projection.m[12] = 10;
  // The asserts fit m[12] as the x translation and m[15] as w: x = (2 + 10) / 2 = 6 and y = 4 / 2
  // = 2, so the mapped point is divided back to w = 1.
  v.projection.m[15] = 2;
  Vector4d p(2, 4, 6);
  v.Map(p);
  EXPECT_EQ(v.mapped.x, 6);
  EXPECT_EQ(v.mapped.y, 2);
  EXPECT_EQ(v.mapped.w, 1);
  // A copied viewport keeps the last mapped point.
  Viewport copy = v;
  EXPECT_EQ(copy.mapped.x, 6);
}

}  // namespace

// Coplanar faces of neighbouring rooms, gathered and split in their plane.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "editor/editor_frame.h"
#include "editor_test_util.h"
#include "fixtures.h"
#include "geom5/region.h"

using edtest::Alive;
using edtest::Count;
using edtest::NewBox;
using edtest::Sides;
using P3 = EditorFrame::Point3;

namespace {

bool Lists(Cell* c, FaceSide* s) { return c->bounded_by && c->bounded_by->IsMember(s) >= 0; }

struct Scene {
  ZanTotalModel m;
  fixtures::Project p = fixtures::MakeBoxRoom(&m);
  EditorFrame fr{&m};
  Cell* old = p.rooms[0].cell;
  Face* oldWall = p.rooms[0].walls[0];  // y = 0, x 0..5
  Cell* cell = nullptr;
  Face* wall = nullptr;
  Scene(double x0, double x1) {
    old->Initialize();
    cell = new Cell();
    wall = NewBox(fr, cell, x0, -3, 0, x1, 0, 3)[4];  // a room in front of the wall y = 0
    cell->Initialize();
  }
};

TEST(Coplanar, WallInsideALongerWall) {
  Scene s(0, 3);
  EXPECT_FALSE(s.fr.SplitCoplanarFaces(s.wall));
  ASSERT_TRUE(Alive(s.m, s.oldWall));
  ASSERT_TRUE(Alive(s.m, s.wall));
  // The new wall lies between both rooms; the old wall keeps its 2 m rest in the old room.
  std::set<Cell*> cells = {s.wall->Side(0)->faces_cell, s.wall->Side(1)->faces_cell};
  EXPECT_EQ(cells, (std::set<Cell*>{s.old, s.cell}));
  EXPECT_TRUE(Lists(s.old, s.wall->Side(0)) || Lists(s.old, s.wall->Side(1)));
  EXPECT_TRUE(Lists(s.cell, s.wall->Side(0)) || Lists(s.cell, s.wall->Side(1)));
  EXPECT_NEAR(std::fabs(s.wall->area), 9, 1e-9);
  EXPECT_NEAR(std::fabs(s.oldWall->area), 6, 1e-9);
  EXPECT_TRUE(Lists(s.old, s.oldWall->Side(0)));
  EXPECT_EQ(Sides(s.old), 7);
  EXPECT_EQ(Sides(s.cell), 6);
  s.old->Initialize();
  s.cell->Initialize();
  EXPECT_NEAR(std::fabs(s.cell->volume), 27, 1e-9);

  // The old room's floor edge of 5 m is covered by the new 3 m and 2 m edges.
  Face* floor = s.p.rooms[0].floor;
  s.fr.ReplaceCoveredEdges();
  EXPECT_EQ(floor->Edges(), 5);
  floor->AddVertices();
  EXPECT_EQ(floor->Verts(), 5);
}

TEST(Coplanar, ExactCopyMergesIntoTheWallThere) {
  Scene s(0, 5);
  FaceSide* freeSide = s.oldWall->Side(1);
  ASSERT_EQ(freeSide->faces_cell, nullptr);
  EXPECT_TRUE(s.fr.SplitCoplanarFaces(s.wall));
  EXPECT_FALSE(Alive(s.m, s.wall));
  EXPECT_TRUE(Lists(s.cell, freeSide));
  EXPECT_EQ(Sides(s.cell), 6);
  s.cell->Initialize();
  EXPECT_EQ(freeSide->faces_cell, s.cell);
  EXPECT_NEAR(std::fabs(s.cell->volume), 45, 1e-9);
}

TEST(Coplanar, GatheredWithinATenthOfADegree) {
  struct Case {
    double degrees;
    bool gathered;
  } cases[] = {{0.1, true}, {4, false}};
  for (const Case& c : cases) {
    ZanTotalModel m;
    EditorFrame fr(&m);
    auto* cell = new Cell();
    P3 a{0, 0, 0}, b{1, 0, 0}, cc{1, 1, 0}, d{0, 1, 0};
    double rise = std::tan(c.degrees * 3.141592654 / 180);
    P3 e{2, 0, rise}, f{2, 1, rise};
    Face* flat = fr.NewFace(17, cell, {&a, &b, &cc, &d, &a});
    Face* tilted = fr.NewFace(17, cell, {&b, &e, &f, &cc, &b});
    // A face in the plane that only touches the first at a corner.
    P3 g{-1, -1, 0}, h{0, -1, 0};
    Face* corner = fr.NewFace(17, cell, {&g, &h, &a, &g});
    for (Face* x : {flat, tilted, corner}) x->CalcNormalAndCenter();
    ObjectList group;
    STEPaggr* faces = m.GetSTEPaggr(Face::kType, 1);
    CollectCoplanarFaces(flat->normal, nullptr, flat, faces, group);
    EXPECT_EQ(group.Find(tilted) != nullptr, c.gathered) << c.degrees;
    EXPECT_NE(group.Find(corner), nullptr);
    EXPECT_NE(group.Find(flat), nullptr);
    faces->Clear();
    delete faces;
  }
}

TEST(Coplanar, ReplaceCoveredEdgesNeedsTheWholeLength) {
  struct Case {
    double second;  // length of the second piece
    bool replaced;
  } cases[] = {{2.5, true}, {2.4998, false}};
  for (const Case& c : cases) {
    ZanTotalModel m;
    EditorFrame fr(&m);
    Vertex* a = fr.FindOrNewVertex(0, 0, 0, false);
    Vertex* b = fr.FindOrNewVertex(4, 0, 0, false);
    Vertex* mid = fr.FindOrNewVertex(1.5, 0, 0, false);
    Vertex* top = fr.FindOrNewVertex(0, 1, 0, false);
    Edge* whole = fr.FindOrNewEdge(a, b);
    fr.FindOrNewEdge(a, mid);
    fr.FindOrNewEdge(mid, b)->edge_length = c.second;  // as stored
    auto* f = new Face();
    f->has_edge->Append(whole);
    f->has_edge->Append(fr.FindOrNewEdge(b, top));
    f->has_edge->Append(fr.FindOrNewEdge(top, a));
    fr.ReplaceCoveredEdges();
    EXPECT_EQ(f->EdgeBelongsTo(whole) == 0, c.replaced) << c.second;
    EXPECT_EQ(f->Edges(), c.replaced ? 4 : 3);
    EXPECT_TRUE(Alive(m, whole));
  }
}

TEST(Coplanar, FaceMatchesPolygonWithinOnePercent) {
  ZanTotalModel m;
  EditorFrame fr(&m);
  P3 pts[] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
  Face* f = fr.NewFaceFromPoints(17, nullptr, pts, 4);
  f->AddVertices();
  f->CalcNormalAndCenter();
  f->CalcArea();
  Matrix4d mat, inv;
  double depth = 0;
  ASSERT_TRUE(f->Trans2d(mat, depth, true));
  ASSERT_GT(std::fabs(mat.Inverse(inv)), 1e-5);
  // The face's ring in its plane, each corner moved by `shift`; the face's area as given.
  struct Case {
    double area;
    double shift;
    bool matches;
  } cases[] = {
      {2, 0, true},
      {2 / 1.009, 0, true},  // the polygon's area 0.9 % above the face's
      {2 / 1.011, 0, false},  // 1.1 % above, every corner still on the face's corners
      {2, 1e-4, true},       // corners within 1e-4 m on every axis
      {2, 3e-4, false},
  };
  for (const Case& c : cases) {
    f->area = c.area;
    XRegion2D r;
    XPolygon2D* p = r.OpenPolygon(nullptr, 1);
    for (Vertex* v : f->loop) {
      Vector4d in(v->X(), v->Y(), v->Z()), out;
      mat.Mult(in, out);
      p->AddVertex(out.x + c.shift / 2, out.y);
    }
    EXPECT_EQ(FaceMatchesPolygon(f, p, inv, depth), c.matches) << c.area << " " << c.shift;
  }
}

}  // namespace

namespace {

TEST(Coplanar, AroundAFaceMergesTheCopyBesideIt) {
  Scene s(0, 5);
  // The new room's wall is a copy of the old room's outer wall: one of the two goes, the one
  // that stays lies between both rooms.
  EXPECT_TRUE(s.fr.SplitCoplanarAround(s.wall));
  EXPECT_NE(Alive(s.m, s.wall), Alive(s.m, s.oldWall));
  Face* kept = Alive(s.m, s.wall) ? s.wall : s.oldWall;
  s.old->Initialize();
  s.cell->Initialize();
  std::set<Cell*> cells = {kept->Side(0)->faces_cell, kept->Side(1)->faces_cell};
  EXPECT_EQ(cells, (std::set<Cell*>{s.old, s.cell}));
  EXPECT_EQ(Sides(s.old), 6);
  EXPECT_EQ(Sides(s.cell), 6);
}

TEST(Topology, InsertedFacesAndTheirParent) {
  ZanTotalModel m;
  fixtures::WallWithWindow w = fixtures::MakeWallWithWindow(&m);
  EditorFrame fr(&m);
  EXPECT_TRUE(fr.IsInsertedFace(w.window_face));
  EXPECT_FALSE(fr.IsInsertedFace(w.wall));
  STEPaggr* all = m.GetSTEPaggr(EnclosingElement::kType, 31);
  EXPECT_EQ(fr.FindParentElement(all, w.window_face), w.project.rooms[0].wall_elements[0]);
  EXPECT_EQ(fr.FindParentElement(all, w.wall), nullptr);
  all->Clear();
  delete all;
  EXPECT_EQ(fr.FindBuildingOf(w.wall), w.project.building);
  EXPECT_EQ(fr.FindBuildingOf(w.project.rooms[0].cell), w.project.building);
  EXPECT_EQ(fr.FindBuildingOf(w.window_face), nullptr);
}

}  // namespace

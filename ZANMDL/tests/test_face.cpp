// Face geometry: vertex loop, normal, centre, area, plane frame and face relations.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fixtures.h"
#include "zanmdl/entities.h"
#include "zanmdl/topology.h"

namespace {

// Points, vertices and edges given one by one, so that a test chooses order and direction.
struct Sketch {
  explicit Sketch(STEPmodel* m) : model(m) {}
  Vertex* V(double x, double y, double z) {
    auto* v = new Vertex(model);
    v->has_geometry = new Vector3d(model);
    v->has_geometry->x = x;
    v->has_geometry->y = y;
    v->has_geometry->z = z;
    return v;
  }
  Edge* E(Vertex* a, Vertex* b) {
    auto* e = new Edge(model);
    if (a) e->has_vertex->Append(a);
    if (b) e->has_vertex->Append(b);
    return e;
  }
  Face* F(const std::vector<Edge*>& edges) {
    auto* f = new Face(model);
    for (Edge* e : edges) f->has_edge->Append(e);
    return f;
  }
  // A closed polygon through the points, edges listed in loop order.
  Face* Loop(const std::vector<Vertex*>& vs) {
    std::vector<Edge*> es;
    for (size_t i = 0; i < vs.size(); ++i) es.push_back(E(vs[i], vs[(i + 1) % vs.size()]));
    return F(es);
  }
  void Compute(Face* f) {
    f->AddVertices();
    f->CalcNormalAndCenter();
    f->CalcArea();
  }
  STEPmodel* model;
};

void ExpectVec(const Vector& v, double x, double y, double z) {
  EXPECT_NEAR(v.x, x, 1e-12);
  EXPECT_NEAR(v.y, y, 1e-12);
  EXPECT_NEAR(v.z, z, 1e-12);
}

TEST(Face, NewFaceIsEmpty) {
  ZanTotalModel m;
  Face f(&m);
  EXPECT_EQ(f.area, 0);
  EXPECT_EQ(f.round, 0);
  EXPECT_EQ(f.Verts(), 0);
  EXPECT_EQ(f.vertex(0), nullptr);
  ExpectVec(*f.HasNormal(), 0, 0, 0);
  ExpectVec(*f.Center(), 0, 0, 0);
  EXPECT_EQ(f.Sign(), 0);
  EXPECT_EQ(f.RepresentsEnclElem(), nullptr);
  EXPECT_EQ(std::string(f.Id()).rfind("Face", 0), 0u);
  f.AddVertices();  // no edges: stays empty
  f.CalcArea();
  EXPECT_EQ(f.Verts(), 0);
}

TEST(Face, SideSlots) {
  ZanTotalModel m;
  Face f(&m);
  FaceSide s(&m), t(&m);
  f.has_face_side->Append(&s);
  EXPECT_EQ(f.Side1(), &s);
  EXPECT_EQ(f.Side(1), nullptr);
  Face g(&m);
  g.Side(1, &t);
  ASSERT_EQ(g.has_face_side->GetMemberCount(), 2);
  EXPECT_EQ(g.Side(0), nullptr);
  EXPECT_EQ(g.Side(7), &t);
  g.Side1(&s);
  EXPECT_EQ(g.Side1(), &s);
  EXPECT_EQ(g.OppositSide(&s), &t);
}

TEST(Face, ScrambledSquareGivesOrderedLoop) {
  ZanTotalModel m;
  Sketch k(&m);
  Vertex* a = k.V(0, 0, 0);
  Vertex* b = k.V(1, 0, 0);
  Vertex* c = k.V(1, 1, 0);
  Vertex* d = k.V(0, 1, 0);
  // The first edge d -> c fixes the sense; the others come in any sense. An edge that meets
  // the chain's start before its end reaches it goes in front.
  struct {
    std::vector<Edge*> edges;
    std::vector<Vertex*> loop;
  } cases[] = {
      {{k.E(d, c), k.E(b, c), k.E(a, b), k.E(d, a)}, {d, c, b, a}},
      {{k.E(d, c), k.E(a, b), k.E(a, d), k.E(c, b)}, {a, d, c, b}},
  };
  for (auto& t : cases) {
    Face* f = k.F(t.edges);
    k.Compute(f);
    ASSERT_EQ(f->Verts(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f->vertex(i), t.loop[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(f->vertex(4), nullptr);
    EXPECT_TRUE(f->closed);
    EXPECT_NEAR(f->area, 1, 1e-12);
    EXPECT_NEAR(f->round, 4, 1e-12);
    ExpectVec(f->center, 0.5, 0.5, 0);
    ExpectVec(f->normal, 0, 0, -1);  // d c b a runs clockwise seen from above
    for (STEPlist* n = f->has_edge->first; n; n = n->next)
      EXPECT_NEAR(static_cast<Edge*>(n->value.inst)->edge_length, 1, 1e-12);
  }
}

TEST(Face, SliverCornerIsDropped) {
  ZanTotalModel m;
  Sketch k(&m);
  Vertex* a = k.V(0, 0, 0);
  Vertex* a2 = k.V(5e-6, 0, 0);
  Face* f = k.Loop({a, a2, k.V(1, 0, 0), k.V(1, 1, 0), k.V(0, 1, 0)});
  k.Compute(f);
  EXPECT_EQ(f->Verts(), 4);
  EXPECT_NEAR(f->area, 1, 1e-5);
}

TEST(Face, OpenChainKeepsWhatJoined) {
  ZanTotalModel m;
  Sketch k(&m);
  Vertex* a = k.V(0, 0, 0);
  Vertex* b = k.V(2, 0, 0);
  Vertex* c = k.V(2, 1, 0);
  Vertex* d = k.V(0, 1, 0);
  Vertex* far = k.V(7, 7, 0);
  // Three sides of a rectangle, an edge with one vertex and an edge elsewhere.
  Face* f = k.F({k.E(a, b), k.E(c, d), k.E(b, c), k.E(far, nullptr), k.E(far, k.V(8, 8, 0))});
  k.Compute(f);
  EXPECT_FALSE(f->closed);
  ASSERT_EQ(f->Verts(), 4);
  EXPECT_EQ(f->vertex(0), a);
  EXPECT_EQ(f->vertex(3), d);
  EXPECT_NEAR(f->area, 2, 1e-12);  // computed as if closed
}

TEST(Face, EdgesWithoutPointsStayOutOfTheLoop) {
  ZanTotalModel m;
  Sketch k(&m);
  Vertex* a = k.V(0, 0, 0);
  Vertex* b = k.V(1, 0, 0);
  Vertex* c = k.V(1, 1, 0);
  auto* lost = new Vertex(&m);  // read without its point
  Face* f = k.F({k.E(a, lost), k.E(lost, b), k.E(b, c), k.E(c, a)});
  k.Compute(f);
  EXPECT_FALSE(f->closed);
  EXPECT_EQ(f->Verts(), 3);
  for (int i = 0; i < f->Verts(); ++i) EXPECT_NE(f->vertex(i)->has_geometry, nullptr);
}

TEST(Face, CheckCountsOutOfPlaneSteps) {
  for (double lift : {0.002, 0.0005}) {
    ZanTotalModel m;
    Sketch k(&m);
    std::vector<Vertex*> vs;
    for (int i = 0; i < 6; ++i) {
      double t = i * 3.141592654 / 3;
      vs.push_back(k.V(std::cos(t), std::sin(t), i % 2 ? lift : 0));
    }
    Face* f = k.Loop(vs);
    k.Compute(f);
    EXPECT_EQ(f->Check(), lift > 0.001 ? 5 : 0) << lift;
    EXPECT_EQ(f->Twisted(), lift > 0.001);
  }
}

TEST(Face, SortVerticesStartsNearestOriginLaterOnTies) {
  ZanTotalModel m;
  Sketch k(&m);
  Vertex* a = k.V(3, 1, 0);
  Vertex* b = k.V(1, 0, 0);
  Vertex* c = k.V(2, 2, 0);
  Vertex* d = k.V(0, 1, 0);  // as near as b
  Face* f = k.Loop({a, b, c, d});
  k.Compute(f);
  f->SortVertices();
  EXPECT_EQ(f->vertex(0), d);
  EXPECT_EQ(f->vertex(1), a);
  EXPECT_EQ(f->vertex(3), c);
}

struct FrameCase {
  const char* name;
  std::vector<std::array<double, 3>> corners;
  bool byNormal;
  std::array<double, 3> u, v, n;
};

TEST(Face, PlaneFrames) {
  const FrameCase cases[] = {
      {"wall facing +x", {{2, 0, 0}, {2, 4, 0}, {2, 4, 3}, {2, 0, 3}}, true, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {"floor facing down", {{0, 0, 0}, {0, 4, 0}, {5, 4, 0}, {5, 0, 0}}, true, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
      {"roof facing up", {{0, 0, 3}, {5, 0, 3}, {5, 4, 3}, {0, 4, 3}}, true, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      // By edges: the first edge from the vertex nearest the origin.
      {"wall by edge", {{2, 4, 3}, {2, 0, 3}, {2, 0, 0}, {2, 4, 0}}, false, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    ZanTotalModel m;
    Sketch k(&m);
    std::vector<Vertex*> vs;
    for (auto& p : c.corners) vs.push_back(k.V(p[0], p[1], p[2]));
    Face* f = k.Loop(vs);
    k.Compute(f);
    Matrix4d mat;
    mat.m[3] = 42;  // elements outside the rotation stay as given
    double d = 0;
    ASSERT_EQ(f->Trans2d(mat, d, c.byNormal), 1);
    const int rows[3] = {0, 4, 8};
    for (int r = 0; r < 3; ++r) {
      EXPECT_NEAR(mat.m[rows[r]], c.u[r], 1e-12);
      EXPECT_NEAR(mat.m[rows[r] + 1], c.v[r], 1e-12);
      EXPECT_NEAR(mat.m[rows[r] + 2], c.n[r], 1e-12);
    }
    EXPECT_EQ(mat.m[3], 42);
    EXPECT_NEAR(d, -f->normal.Dot(f->center), 1e-12);
  }
}

TEST(Face, PlaneFrameNeedsTwoVertices) {
  ZanTotalModel m;
  Sketch k(&m);
  Face* f = k.F({k.E(k.V(0, 0, 0), nullptr)});
  k.Compute(f);
  Matrix4d mat(2.0);
  double d = 7;
  EXPECT_EQ(f->Trans2d(mat, d, true), 0);
  EXPECT_EQ(mat.m[0], 2.0);
  EXPECT_EQ(d, 7);
}

TEST(Face, BreadthAndHeight) {
  ZanTotalModel m;
  Sketch k(&m);
  Face* wall = k.Loop({k.V(0, 0, 0.5), k.V(4, 0, 0.5), k.V(4, 0, 3), k.V(0, 0, 3)});
  double b, h, z, lo = 0, hi = 0;
  ASSERT_TRUE(wall->CalcBH(b, h, z, &lo, &hi));  // builds the loop itself
  EXPECT_NEAR(b, 4, 1e-12);
  EXPECT_NEAR(h, 2.5, 1e-12);
  EXPECT_NEAR(z, 2.5, 1e-12);
  EXPECT_EQ(lo, 0.5);
  EXPECT_EQ(hi, 3);
  Face* floor = k.Loop({k.V(0, 0, 0), k.V(0, 2, 0), k.V(5, 2, 0), k.V(5, 0, 0)});
  ASSERT_TRUE(floor->CalcBH(b, h, z));
  EXPECT_NEAR(b * h, 10, 1e-12);
  EXPECT_EQ(z, 0);
  Face* tiny = k.Loop({k.V(0, 0, 0), k.V(0.025, 0, 0), k.V(0.025, 0.02, 0), k.V(0, 0.02, 0)});
  EXPECT_FALSE(tiny->CalcBH(b, h, z));
  EXPECT_EQ(b, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(z, 0);
}

TEST(Face, RelationsWithinTheBox) {
  ZanTotalModel m;
  fixtures::RoomParts r = fixtures::MakeBoxRoom(&m).rooms[0];
  r.cell->Initialize();
  Face* front = r.walls[0];  // y = 0
  Face* right = r.walls[1];  // x = 5
  Face* back = r.walls[2];   // y = 4
  Edge* e = front->CommonEdge(right);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(right->EdgeBelongsTo(e), 1);
  EXPECT_EQ(front->CommonEdge(back), nullptr);
  Vertex* v = front->CommonVx(r.floor);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Z(), 0);
  EXPECT_EQ(front->CommonVx(back), nullptr);
  EXPECT_EQ(front->VxBelongsTo(v), 1);
  EXPECT_EQ(r.ceiling->VxBelongsTo(v), 0);

  int i = 5;
  EXPECT_EQ(front->OppositSide(r.cell, &i), nullptr);  // sides face the room and nothing
  EXPECT_EQ(i, 1);
  Face lone(&m);
  EXPECT_EQ(lone.OppositSide(r.cell, &i), nullptr);
  EXPECT_EQ(i, -1);
}

TEST(Face, OppositSideAcrossTwoRooms) {
  ZanTotalModel m;
  fixtures::TwoRooms t = fixtures::MakeTwoRoomsWithOpening(&m);
  Cell* a = t.project.rooms[0].cell;
  Cell* b = t.project.rooms[1].cell;
  int i = -5;
  FaceSide* s = t.shared_wall->OppositSide(a, &i);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->faces_cell, b);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(t.shared_wall->OppositSide(b, &i)->faces_cell, a);
  EXPECT_EQ(i, 0);
}

TEST(Face, ElementFactoriesAndCache) {
  ZanTotalModel m;
  Face f(&m);
  EXPECT_EQ(f.RepresentsEnclElem(), nullptr);
  Wall* w = f.NewWall();
  EXPECT_EQ(w->represented_by, &f);
  EXPECT_EQ(f.represented_element, nullptr);  // found on the next query
  EXPECT_EQ(f.RepresentsEnclElem(), w);
  Face g(&m);
  EXPECT_EQ(g.NewFloor()->Type(), Floor::kType);
  EXPECT_EQ(g.NewCeiling()->Type(), Ceiling::kType);
  EXPECT_EQ(g.NewConstruction()->Type(), Construction::kType);
  // The element now placed elsewhere is no longer the face's.
  w->represented_by = &g;
  EXPECT_EQ(f.RepresentsEnclElem(), nullptr);
  for (STEPheader* h = m.Inst(); h; h = h->NextHead())
    if (auto* e = dynamic_cast<EnclosingElement*>(h)) e->represented_by = nullptr;
}

// One face's query walks the elements for the others too: each face still answers the first
// element (in model order) representing it, whichever face asks first, and keeps one set by hand.
TEST(Face, EachFaceAnswersItsFirstElementWhicheverAsksFirst) {
  ZanTotalModel m;
  Face a(&m), b(&m), c(&m);
  Wall* bFirst = b.NewWall();
  Floor* aFirst = a.NewFloor();
  Floor* bSecond = b.NewFloor();
  a.NewWall();
  c.NewWall();
  Ceiling* cByHand = c.NewCeiling();
  c.RepresentsEnclElem(cByHand);
  EXPECT_EQ(a.RepresentsEnclElem(), aFirst);
  EXPECT_EQ(c.RepresentsEnclElem(), cByHand);
  EXPECT_EQ(b.RepresentsEnclElem(), bFirst);
  bFirst->represented_by = nullptr;  // no longer b's: the next one is
  EXPECT_EQ(b.RepresentsEnclElem(), bSecond);
  for (STEPheader* h = m.Inst(); h; h = h->NextHead())
    if (auto* e = dynamic_cast<EnclosingElement*>(h)) e->represented_by = nullptr;
}

TEST(Face, MoveShiftsItsCornersOnce) {
  ZanTotalModel m;
  fixtures::RoomParts r = fixtures::MakeBoxRoom(&m).rooms[0];
  r.floor->Move(1, 2, 0);
  r.cell->Initialize();
  for (int i = 0; i < r.floor->Verts(); ++i) {
    EXPECT_GE(r.floor->vertex(i)->X(), 1);
    EXPECT_GE(r.floor->vertex(i)->Y(), 2);
  }
  EXPECT_NEAR(r.floor->area, 20, 1e-12);
  EXPECT_NEAR(r.ceiling->center.x, 2.5, 1e-12);  // untouched
}

}  // namespace

namespace {

// Under a lookup scope faces and cells answer from one walk of the model, and give the same
// answers as their own lookups would; the answers kept for "none" end with the scope.
TEST(FaceLinks, ALookupScopeAnswersAsTheWalksDoAndEndsWithItsScope) {
  ZanTotalModel m;
  fixtures::Project p = fixtures::MakeBoxRoom(&m);
  const fixtures::RoomParts& r = p.rooms.at(0);
  Sketch s(&m);
  Face* bare = s.Loop({s.V(0, 0, 5), s.V(1, 0, 5), s.V(1, 1, 5)});
  Face* twice = s.Loop({s.V(0, 0, 6), s.V(1, 0, 6), s.V(1, 1, 6)});
  auto* first = new Wall(&m);
  first->represented_by = twice;
  auto* second = new Wall(&m);
  second->represented_by = twice;
  Cell* lone = new Cell(&m);
  {
    zanmdl::LinkLookupScope links(&m);
    EXPECT_EQ(r.floor->RepresentsEnclElem(), r.floor_element);
    EXPECT_EQ(r.walls.at(2)->RepresentsEnclElem(), r.wall_elements.at(2));
    EXPECT_EQ(twice->RepresentsEnclElem(), first);  // the first in model order
    EXPECT_EQ(bare->RepresentsEnclElem(), nullptr);
    EXPECT_EQ(r.cell->Represents(), r.room);
    EXPECT_EQ(lone->Represents(), nullptr);
    // An element made for a face through the face is found at once.
    Wall* made = bare->NewWall();
    m.Insert(made);
    EXPECT_EQ(bare->RepresentsEnclElem(), made);
    Face* later = s.Loop({s.V(0, 0, 7), s.V(1, 0, 7), s.V(1, 1, 7)});
    EXPECT_EQ(later->RepresentsEnclElem(), nullptr);
    {
      zanmdl::LinkLookupScope inner(&m);  // the outer scope stays in charge
    }
    EXPECT_EQ(later->RepresentsEnclElem(), nullptr);
  }
  // After the scope a face known to have none walks the model again.
  Face* plain = s.Loop({s.V(0, 0, 8), s.V(1, 0, 8), s.V(1, 1, 8)});
  EXPECT_EQ(plain->RepresentsEnclElem(), nullptr);
  auto* byHand = new Wall(&m);
  byHand->represented_by = plain;
  EXPECT_EQ(plain->RepresentsEnclElem(), byHand);
  auto* room = new Room(&m);
  room->represented_by_cell = lone;
  EXPECT_EQ(lone->Represents(), room);
}

}  // namespace

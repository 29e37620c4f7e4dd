/*
 * Tests that resize and move a window inside its wall, move a whole building, and move walls of a
 * box room, each on a fresh model built by the shared fixtures. Three helpers turn geometry into
 * plain values: a ring corner looked up by its coordinates, the edge joining two vertices, and the
 * sorted distinct values of one coordinate. Tests therefore compare positions rather than object
 * identity. The WindowCase fixture passes its model to CurrentModel before building the wall with
 * its window and an EditorFrame bound to that model. The MoveWall tests repeat the same order
 * inline.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "editor/move_size.h"
#include "editor_test_util.h"
#include "fixtures.h"

namespace {

// Returns the ring vertex whose three coordinates each lie within 1e-9 of the given point, or
// nullptr when none does.
Vertex* CornerAt(Face* f, double x, double y, double z) {
  // The ring is filled on demand, so a face whose loop has not been built yet can still be
  // searched.
  if (f->loop.empty()) f->AddVertices();
  for (Vertex* v : f->loop)
    if (std::fabs(v->X() - x) < 1e-9 && std::fabs(v->Y() - y) < 1e-9 && std::fabs(v->Z() - z) < 1e-9) return v;
  return nullptr;
}

Edge* EdgeJoining(Face* f, Vertex* a, Vertex* b) {
  // Walks the face's edge list in order and accepts either direction, so (a, b) and (b, a) find
  // the same edge. It returns nullptr when the two vertices are not joined by an edge of this
  // face.
  for (STEPlist* n = f->has_edge->first; n; n = n->next) {
    auto* e = static_cast<Edge*>(n->value.inst);
    if ((e->FirstVertex() == a && e->SecondVertex() == b) || (e->FirstVertex() == b && e->SecondVertex() == a))
      return e;
  }
  return nullptr;
}

// Sorted distinct values of one coordinate of a face's ring.
std::vector<double> Coords(Face* f, int axis) {
  std::vector<double> out;
  for (Vertex* v : f->loop) {
    const double c = axis == 0 ? v->X() : axis == 1 ? v->Y() : v->Z();
    // Values within 1e-9 of one already kept count as the same value. A window ring at x 1.5, 3.5,
    // 3.5, 1.5 therefore gives {1.5, 3.5}.
    if (std::none_of(out.begin(), out.end(), [&](double o) { return std::fabs(o - c) < 1e-9; })) out.push_back(c);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The frame is allocated in SetUp and deleted in TearDown, so each test gets its own frame on its
// own model.
struct WindowCase : ::testing::Test {
  ZanTotalModel model;
  fixtures::WallWithWindow w;
  EditorFrame* frame = nullptr;
  void SetUp() override {
    // The model is passed to CurrentModel before the fixture and the frame are built on it.
    CurrentModel(&model);
    w = fixtures::MakeWallWithWindow(&model);
    frame = new EditorFrame(&model);
    frame->SetModel(&model, false);
  }
  void TearDown() override { delete frame; }
};

}  // namespace

TEST_F(WindowCase, WidthAndHeightGrowAwayFromTheSelectedCornerSeenFromTheViewer) {
  Face* f = w.window_face;
  // The window's lower-left and lower-right corners seen from outside. Their joining edge is the
  // one the local frame is built along.
  Vertex* v = CornerAt(f, 1.5, 0, 1);
  Vertex* right = CornerAt(f, 3.5, 0, 1);
  ASSERT_TRUE(v && right);
  moving::LocalFrame lf;
  // The viewer stands outside the wall y = 0 and looks at it (+y).
  ASSERT_TRUE(moving::WindoorFrame(v, EdgeJoining(f, v, right), f, {0, 1, 0}, lf));
  EXPECT_FALSE(lf.reversed);
  // Width grows 0.2 along the edge away from v and height grows 0.1 upwards. x goes from {1.5,
  // 3.5} to {1.5, 3.7}, and the top rises to 2.3 while the bottom stays at 1.0.
  moving::MoveSizeFace(f, lf, 0.2, 0, 0.1, 0);
  EXPECT_EQ(Coords(f, 0), (std::vector<double>{1.5, 3.7}));
  ASSERT_EQ(Coords(f, 2).size(), 2u);
  EXPECT_NEAR(Coords(f, 2)[1], 2.3, 1e-9);
  EXPECT_NEAR(Coords(f, 2)[0], 1.0, 1e-9);
  // A pure shift: 1.5 + 0.5 = 2.0 and 3.7 + 0.5 = 4.2 along x, and the bottom 1.0 - 0.5 = 0.5 in
  // z, with the size kept.
  moving::MoveSizeFace(f, lf, 0, 0.5, 0, -0.5);  // dist along the edge, offset across it
  EXPECT_NEAR(Coords(f, 0)[0], 2.0, 1e-9);
  EXPECT_NEAR(Coords(f, 0)[1], 4.2, 1e-9);
  EXPECT_NEAR(Coords(f, 2)[0], 0.5, 1e-9);

  // Seen from inside the room the same edge runs right to left: the frame is reversed.
  ASSERT_TRUE(moving::WindoorFrame(v, EdgeJoining(f, v, right), f, {0, -1, 0}, lf));
  EXPECT_TRUE(lf.reversed);
}

TEST_F(WindowCase, InsertedElementsMustLieStrictlyInsideTheWall) {
  // The wall face's enclosing element is the construction that the window's containment is checked
  // against.
  auto* wall = static_cast<EnclosingElement*>(w.wall->RepresentsEnclElem());
  ASSERT_NE(wall, nullptr);
  EXPECT_TRUE(moving::InsertedElementsInside(wall));
  EXPECT_EQ(moving::FindHoldingConstruction(&model, w.window), wall);
  // The window dropped onto the wall's bottom edge (a door standing on the floor) is outside.
  for (Vertex* v : w.window_face->loop)
    if (v->Z() < 1.5) v->Z(0.0);
  // After the corners below z = 1.5 are lowered to 0, the window touches the wall's bottom edge,
  // which does not count as inside.
  EXPECT_FALSE(moving::InsertedElementsInside(wall));
}

TEST_F(WindowCase, BuildingMoveRecordsOneStepAndMovesEveryVertexOnce) {
  Building* b = w.project.building;
  moving::BuildingMove m;
  m.distance = {-1, 0, 0};
  // A default BuildingMove moves nothing. It is refused and leaves the undo list empty.
  EXPECT_FALSE(moving::MoveBuilding(*frame, b, {}, moving::BuildingMove{}));
  EXPECT_TRUE(frame->Undo().Steps().empty());
  ASSERT_TRUE(moving::MoveBuilding(*frame, b, {}, m));
  ASSERT_EQ(frame->Undo().Steps().size(), 1u);
  EXPECT_EQ(frame->Undo().Steps()[0].description, "Move " + std::string(b->Id()));
  w.window_face->AddVertices();
  // The window started at x = 1.5. 0.5 shows it was moved by -1 exactly once, where a second move
  // would give -0.5.
  EXPECT_NEAR(Coords(w.window_face, 0)[0], 0.5, 1e-9);  // the window came along, once
  EXPECT_NEAR(Coords(w.wall, 0)[0], -1.0, 1e-9);
}

TEST(MoveWall, PlainMoveKeepsSelectedVerticesSoTheWallTilts) {
  ZanTotalModel model;
  CurrentModel(&model);
  fixtures::Project p = fixtures::MakeBoxRoom(&model);
  EditorFrame frame(&model);
  frame.SetModel(&model, false);
  Face* wall = p.rooms[0].walls[1];  // x = 5
  wall->AddVertices();
  for (Vertex* v : wall->loop)
    if (v->Z() < 1e-9) frame.SelectedVertices().push_back(v);
  ObjectList elements;
  moving::MoveFaceVertices(frame, elements, wall, Vector(1, 0, 0));
  for (Vertex* v : wall->loop) EXPECT_DOUBLE_EQ(v->X(), v->Z() < 1e-9 ? 5.0 : 6.0);
  EXPECT_FALSE(elements.IsEmpty());  // the floor, ceiling and side walls share moved vertices
}

TEST(MoveWall, CoplanarMoveTakesTheWholePlane) {
  ZanTotalModel model;
  CurrentModel(&model);
  fixtures::Project p = fixtures::MakeBoxRoom(&model);
  EditorFrame frame(&model);
  frame.SetModel(&model, false);
  Face* wall = p.rooms[0].walls[1];
  ObjectList elements;
  // Moves every face in the wall's plane as one, so all its vertices go from x = 5 to 5.5 and
  // nothing tilts.
  moving::MoveCoplanarFaces(frame, elements, wall, Vector(0.5, 0, 0));
  for (Vertex* v : wall->loop) EXPECT_DOUBLE_EQ(v->X(), 5.5);
  EXPECT_TRUE(elements.Find(wall->RepresentsEnclElem()));
}

TEST(MoveWall, AgainstOutdoorsIsRefusedWithItsMessage) {
  ZanTotalModel model;
  CurrentModel(&model);
  fixtures::Project p = fixtures::MakeBoxRoom(&model);
  EditorFrame frame(&model);
  frame.SetModel(&model, false);
  edtest::Messages messages;
  ObjectList elements;
  // A null cell stands for the outdoors side. The move is refused and the edtest::Messages capture
  // receives exactly one text.
  EXPECT_FALSE(moving::MoveWallInCell(frame, elements, nullptr, p.rooms[0].walls[1], Vector(1, 0, 0)));
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_EQ(messages.texts[0], "Can't move against outdoors");
}

TEST(MoveWall, InCellMoveCutsTheSideWallsAtTheNewPlane) {
  ZanTotalModel model;
  CurrentModel(&model);
  fixtures::Project p = fixtures::MakeBoxRoom(&model);
  EditorFrame frame(&model);
  frame.SetModel(&model, false);
  Face* wall = p.rooms[0].walls[1];  // x = 5; its room lies at x < 5
  ObjectList elements;
  ASSERT_TRUE(moving::MoveWallInCell(frame, elements, p.rooms[0].cell, wall, Vector(-2, 0, 0)));
  wall->AddVertices();
  for (Vertex* v : wall->loop) EXPECT_NEAR(v->X(), 3.0, 1e-9);
  // The room now ends at x = 3: no side of its cell lies beyond.
  p.rooms[0].cell->Initialize();
  // 3 m long, 4 m deep and 3 m high gives 36 m³. This is what remains once the room is cut at x =
  // 3.
  EXPECT_NEAR(std::fabs(p.rooms[0].cell->volume), 36.0, 1e-6);
}

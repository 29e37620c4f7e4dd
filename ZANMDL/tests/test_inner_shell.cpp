/*
 * Checks the inner shell that Building::Initialize gives each room: a cell whose faces move inward
 * by their share of the enclosing construction's thickness. A face toward outside or ground moves
 * by the whole thickness, and one toward a heated neighbour or a finish facing a zone moves by
 * half. Each case builds rooms in a Topo and collects every Room and Ground into a Building. It
 * then initializes the building and compares the shell's bounding box, volume, face count and
 * back-links with the expected box. Further tests cover rebuilding, a thickness change, zero
 * thickness, an incomplete cell and the crossing report for a room too narrow for its walls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "encl_topology.h"

using namespace testtopo;

namespace {

// Starts inverted so that the first vertex sets both bounds; a cell with no vertices leaves lo
// above hi.
struct Box {
  P lo{1e9, 1e9, 1e9};
  P hi{-1e9, -1e9, -1e9};
};

// Reaches every vertex through each FaceSide in bounded_by and its face's loop, widening the box
// per axis; vertices shared by several faces are visited again, which min and max ignore.
Box Bounds(Cell* cell) {
  Box b;
  for (STEPlist* n = cell->bounded_by->First(); n; n = n->next) {
    Face* f = static_cast<FaceSide*>(n->value.inst)->has_face;
    for (Vertex* v : f->loop) {
      const double c[3] = {v->X(), v->Y(), v->Z()};
      for (int i = 0; i < 3; ++i) {
        b.lo[i] = std::min(b.lo[i], c[i]);
        b.hi[i] = std::max(b.hi[i], c[i]);
      }
    }
  }
  return b;
}

// Walks the model's whole header chain, so it counts every instance of that exact Type(), not only
// those reachable from a room.
int CountOfType(STEPmodel* m, int type) {
  int n = 0;
  for (STEPheader* h = m->Inst(); h; h = h->NextHead()) n += h->Type() == type;
  return n;
}

// Puts every Room and Ground of the model into a new Building, so that Initialize sees both
// neighbours and ground when it decides each face's share.
Building* BuildingOf(STEPmodel* m) {
  auto* b = new Building();
  for (STEPheader* h = m->Inst(); h; h = h->NextHead())
    if (h->Type() == Room::kType || h->Type() == Ground::kType) b->composed_of->Append(h);
  return b;
}

struct ShellCase {
  const char* name;
  // Builds the model; returns the room whose shell is checked.
  std::function<Room*(Topo&)> build;
  // Bounding box the shell must have, to 1e-9.
  Box expected;
};

// With 0.3 m constructions round a 5 x 4 x 3 box, a full move gives 0.3 to 4.7, 3.7 and 2.7; a
// half move on the east side gives 5 - 0.15 = 4.85, and on the floor 0 + 0.15.
const ShellCase kShellCases[] = {
    {"outer walls, floor and roof",
     [](Topo& t) {
       Room* r = BoxRoom(t, {0, 0, 0}, {5, 4, 3});
       Enclose(t, Element(0.3, 2));
       return r;
     },
     {{0.3, 0.3, 0.3}, {4.7, 3.7, 2.7}}},
    {"wall shared with a heated neighbour keeps half",
     [](Topo& t) {
       Room* r = BoxRoom(t, {0, 0, 0}, {5, 4, 3});
       BoxRoom(t, {5, 0, 0}, {10, 4, 3});
       Enclose(t, Element(0.3, 2));
       return r;
     },
     {{0.3, 0.3, 0.3}, {4.85, 3.7, 2.7}}},
    {"floor over a room below keeps half",
     [](Topo& t) {
       Room* r = BoxRoom(t, {0, 0, 0}, {5, 4, 3});
       BoxRoom(t, {0, 0, -3}, {5, 4, 0});
       Enclose(t, Element(0.3, 2));
       return r;
     },
     {{0.3, 0.3, 0.15}, {4.7, 3.7, 2.7}}},
    {"floor on the ground keeps all",
     [](Topo& t) {
       Room* r = BoxRoom(t, {0, 0, 0}, {5, 4, 3});
       auto* gc = new Cell();
       // Gives face 4 of the box a side toward a new cell that a Ground represents, so that face
       // moves by the whole 0.3 as an outer face would.
       Topo::Side(BoxFaces(t, {0, 0, 0}, {5, 4, 3})[4], gc);
       (new Ground())->represented_by_cell = gc;
       Enclose(t, Element(0.3, 2));
       return r;
     },
     {{0.3, 0.3, 0.3}, {4.7, 3.7, 2.7}}},
    {"outer side whose finish faces a zone keeps half",
     [](Topo& t) {
       Room* r = BoxRoom(t, {0, 0, 0}, {5, 4, 3});
       Enclose(t, Element(0.3, 2));
       Face* east = BoxFaces(t, {0, 0, 0}, {5, 4, 3})[1];
       // The east face's second side is taken as its outer side; its finish is set to face a zone
       // after Enclose but before the test initializes the building, so the shell sees it and
       // moves that face by half.
       FaceSide* outer = static_cast<FaceSide*>(east->has_face_side->First()->next->value.inst);
       outer->HasFinish()->facing = new ThermalZone();
       return r;
     },
     {{0.3, 0.3, 0.3}, {4.85, 3.7, 2.7}}},
    {"wall split into two coplanar faces",
     [](Topo& t) {
       // The x = 0 wall is split at y = 2 into two faces, and floor and ceiling carry the split
       // point in their loops, so that all loops share that vertex; the shell must still be the
       // plain 0.3 to 4.7 box.
       const std::vector<Face*> faces = {
           t.F({{0, 0, 0}, {0, 2, 0}, {0, 2, 3}, {0, 0, 3}}),
           t.F({{0, 2, 0}, {0, 4, 0}, {0, 4, 3}, {0, 2, 3}}),
           t.F({{5, 0, 0}, {5, 4, 0}, {5, 4, 3}, {5, 0, 3}}),
           t.F({{0, 0, 0}, {5, 0, 0}, {5, 0, 3}, {0, 0, 3}}),
           t.F({{0, 4, 0}, {5, 4, 0}, {5, 4, 3}, {0, 4, 3}}),
           t.F({{0, 0, 0}, {5, 0, 0}, {5, 4, 0}, {0, 4, 0}, {0, 2, 0}}),
           t.F({{0, 0, 3}, {5, 0, 3}, {5, 4, 3}, {0, 4, 3}, {0, 2, 3}})};
       Room* r = RoomOf(faces);
       Enclose(t, Element(0.3, 2));
       return r;
     },
     {{0.3, 0.3, 0.3}, {4.7, 3.7, 2.7}}},
};

// Lets gtest print a failing case by its name instead of the struct's bytes.
void PrintTo(const ShellCase& c, std::ostream* os) { *os << c.name; }

class InnerShell : public ::testing::TestWithParam<ShellCase> {};

TEST_P(InnerShell, FacesMoveInByTheirShareOfTheThickness) {
  ZanTotalModel model;
  Topo t;
  Room* room = GetParam().build(t);
  BuildingOf(&model)->Initialize();
  Cell* shell = room->has_inner_shell;
  ASSERT_NE(shell, nullptr);
  const Box b = Bounds(shell);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(b.lo[i], GetParam().expected.lo[i], 1e-9) << "axis " << i;
    EXPECT_NEAR(b.hi[i], GetParam().expected.hi[i], 1e-9) << "axis " << i;
  }
  const Box& e = GetParam().expected;
  // The volume's sign is not fixed, hence fabs; in the first case 4.4 x 3.4 x 2.4 = 35.904.
  EXPECT_NEAR(std::fabs(shell->volume), (e.hi[0] - e.lo[0]) * (e.hi[1] - e.lo[1]) * (e.hi[2] - e.lo[2]), 1e-6);
  // The shell keeps one face per room face, so the split case keeps 7 faces rather than merging
  // the coplanar pair.
  EXPECT_EQ(shell->Faces(), room->represented_by_cell->Faces());
  // Every shell vertex knows the room vertex it was made from, every room side its shell face.
  for (STEPlist* n = room->represented_by_cell->bounded_by->First(); n; n = n->next) {
    auto* side = static_cast<FaceSide*>(n->value.inst);
    ASSERT_NE(side->shell_face, nullptr);
    for (Vertex* v : side->shell_face->loop) ASSERT_NE(v->shell_twin, nullptr);
  }
}

// Test names must be identifiers, so each non-alphanumeric character becomes '_', for example
// "floor_on_the_ground_keeps_all".
INSTANTIATE_TEST_SUITE_P(Rooms, InnerShell, ::testing::ValuesIn(kShellCases),
                         [](const auto& info) {
                           std::string s = info.param.name;
                           for (char& c : s)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return s;
                         });

// Uses the split-wall case: the room vertex (0, 2, 0) on the split line must have exactly one
// shell vertex naming it, moved 0.3 in x and z but not along y.
TEST(InnerShellVertex, SplitLineVertexStaysOnTheSplitLine) {
  ZanTotalModel model;
  Topo t;
  Room* room = kShellCases[5].build(t);
  BuildingOf(&model)->Initialize();
  ASSERT_NE(room->has_inner_shell, nullptr);
  Vertex* onSplit = t.V({0, 2, 0});
  int found = 0;
  for (STEPheader* h = model.Inst(); h; h = h->NextHead())
    if (h->Type() == Vertex::kType && static_cast<Vertex*>(h)->shell_twin == onSplit) {
      auto* v = static_cast<Vertex*>(h);
      EXPECT_NEAR(v->X(), 0.3, 1e-9);
      EXPECT_NEAR(v->Y(), 2.0, 1e-9);
      EXPECT_NEAR(v->Z(), 0.3, 1e-9);
      ++found;
    }
  EXPECT_EQ(found, 1);
}

// A second CalcInnerShell on an unchanged room returns the same cell and adds or drops nothing.
// The model holds two cells, the room's and the shell's, and each Edge whose ordinary is 0 keeps
// exactly two vertices.
TEST(InnerShellBuild, RebuildLeavesOneShellAndTheSameInstanceCount) {
  ZanTotalModel model;
  Topo t;
  Room* room = BoxRoom(t, {0, 0, 0}, {5, 4, 3});
  Enclose(t, Element(0.3, 2));
  BuildingOf(&model)->Initialize();
  ASSERT_NE(room->has_inner_shell, nullptr);
  const int before = InstanceCount(&model);
  const int cells = CountOfType(&model, Cell::kType);
  Cell* second = room->CalcInnerShell();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(room->has_inner_shell, second);
  EXPECT_EQ(InstanceCount(&model), before);
  EXPECT_EQ(CountOfType(&model, Cell::kType), cells);
  EXPECT_EQ(CountOfType(&model, Cell::kType), 2);
  for (STEPheader* h = model.Inst(); h; h = h->NextHead()) {
    if (h->Type() == Edge::kType && static_cast<Edge*>(h)->ordinary == 0) {
      EXPECT_EQ(static_cast<Edge*>(h)->has_vertex->GetMemberCount(), 2);
    }
  }
}

// A 5 x 4 x 3 m room enclosed by 0.3 m constructions, its shell built.
struct ShelledBox {
  // model and t are built before this body runs, since members are initialized before any
  // constructor body whatever their place in the struct.
  ShelledBox() {
    room = BoxRoom(t, {0, 0, 0}, {5, 4, 3});
    el = Element(0.3, 2);
    Enclose(t, el);
    BuildingOf(&model)->Initialize();
  }
  ZanTotalModel model;
  Topo t;
  Room* room = nullptr;
  ConstructionElement* el = nullptr;
};

// Building the shell again (as before every run) keeps the shell of the same form, objects and
// names alike; a shell of a new form replaces it, and a side still naming the old cell lets go.
TEST(InnerShellBuild, TheSameFormKeepsTheShellAndANewFormReplacesIt) {
  ShelledBox box;
  ZanTotalModel& model = box.model;
  Room* room = box.room;
  ConstructionElement* el = box.el;
  Cell* first = room->has_inner_shell;
  ASSERT_NE(first, nullptr);
  const std::string name = first->Id();
  const int count = InstanceCount(&model);
  EXPECT_EQ(room->CalcInnerShell(), first);
  EXPECT_EQ(first->Id(), name);
  EXPECT_EQ(InstanceCount(&model), count);
  for (STEPlist* n = room->represented_by_cell->bounded_by->First(); n; n = n->next)
    EXPECT_NE(static_cast<FaceSide*>(n->value.inst)->shell_face, nullptr);

  // After the rebuild with a new form, this side no longer names the replaced cell.
  auto* stray = new FaceSide(&model);  // a side of another face naming the shell's cell
  stray->faces_cell = first;
  // A new thickness changes the form, so the shell becomes 0.4 to 4.6 in x.
  el->thickness = 0.4;
  Cell* second = room->CalcInnerShell();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(stray->faces_cell, nullptr);
  const Box b = Bounds(second);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(b.lo[i], 0.4, 1e-9) << i;
  EXPECT_NEAR(b.hi[0], 4.6, 1e-9);
}

// With zero thickness there is nothing to move, so the shell is removed: only the room's cell is
// left and the instance count drops.
TEST(InnerShellBuild, NoThicknessRemovesTheShellAndBuildsNone) {
  ShelledBox box;
  ZanTotalModel& model = box.model;
  Room* room = box.room;
  ConstructionElement* el = box.el;
  const int withShell = InstanceCount(&model);
  ASSERT_NE(room->has_inner_shell, nullptr);
  el->thickness = 0;
  EXPECT_EQ(room->CalcInnerShell(), nullptr);
  EXPECT_EQ(room->has_inner_shell, nullptr);
  EXPECT_EQ(CountOfType(&model, Cell::kType), 1);
  EXPECT_LT(InstanceCount(&model), withShell);
}

// When the room cell is marked incomplete, no shell is built and the old one stays attached, yet
// every side's shell_face is cleared; a room with no cell also yields null.
TEST(InnerShellBuild, IncompleteCellKeepsTheExistingShell) {
  ZanTotalModel model;
  Topo t;
  Room* room = BoxRoom(t, {0, 0, 0}, {5, 4, 3});
  Enclose(t, Element(0.3, 2));
  BuildingOf(&model)->Initialize();
  Cell* shell = room->has_inner_shell;
  ASSERT_NE(shell, nullptr);
  room->represented_by_cell->complete = false;
  EXPECT_EQ(room->CalcInnerShell(), nullptr);
  EXPECT_EQ(room->has_inner_shell, shell);
  for (STEPlist* n = room->represented_by_cell->bounded_by->First(); n; n = n->next)
    EXPECT_EQ(static_cast<FaceSide*>(n->value.inst)->shell_face, nullptr);
  EXPECT_EQ(Room().CalcInnerShell(), nullptr);  // no cell at all
}

// Walls of 0.3 m on both sides of a 0.5 m room would overlap (0.6 > 0.5), so one crossing is
// reported between the two x-facing sides, with both offsets and their distance. Side b's opposite
// side faces no cell, and the 5 m wide room reports none.
TEST(InnerShellCrossings, NarrowRoomReportsItsTwoWalls) {
  ZanTotalModel model;
  Topo t;
  Room* narrow = BoxRoom(t, {0, 0, 0}, {0.5, 4, 3});
  Room* wide = BoxRoom(t, {10, 0, 0}, {15, 4, 3});
  Enclose(t, Element(0.3, 2));
  BuildingOf(&model)->Initialize();
  const auto crossings = narrow->InnerShellCrossings();
  ASSERT_EQ(crossings.size(), 1u);
  EXPECT_NEAR(crossings[0].distance, 0.5, 1e-9);
  EXPECT_NEAR(crossings[0].offset_a, 0.3, 1e-12);
  EXPECT_NEAR(crossings[0].offset_b, 0.3, 1e-12);
  EXPECT_NEAR(std::fabs(crossings[0].a->has_normal->x), 1.0, 1e-9);
  EXPECT_EQ(crossings[0].b->has_face->OppositSide(crossings[0].b)->faces_cell, nullptr);
  EXPECT_TRUE(wide->InnerShellCrossings().empty());
}

}  // namespace

// Adding buildings and rooms, faces and edges, splitting and deleting: what each command
// builds, the one undo step it records, and its refusals, which leave the model as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "editor/add_commands.h"
#include "editor_test_util.h"
#include "zanmdl/topology.h"

namespace {

using edtest::Count;
using edtest::Messages;
using edtest::Written;
using zanmdl::Typed;

template <class F>
void Each(STEPaggr* list, F f) {
  for (STEPlist* n = list ? list->first : nullptr; n; n = n->next)
    if (n->value.inst) f(n->value.inst);
}

struct Bench {
  std::unique_ptr<ZanTotalModel> model = std::make_unique<ZanTotalModel>();
  EditorFrame frame{model.get()};
  EditCommands commands{frame};
  Messages messages;

  Bench() { CurrentModel(model.get()); }
  Building* Box(double dx = 5, double dy = 4, double h = 3, double rotation = 0) {
    EditCommands::BuildingSpec wanted;
    wanted.dx = dx;
    wanted.dy = dy;
    wanted.height = h;
    wanted.rotation = rotation;
    wanted.x = 1;
    wanted.y = 2;
    return commands.AddBuilding(wanted);
  }
  Vertex* VertexAt(double x, double y, double z) {
    for (STEPheader* h = model->Inst(); h; h = h->NextHead())
      if (h->Type() == Vertex::kType) {
        auto* v = static_cast<Vertex*>(h);
        if (std::fabs(v->X() - x) < 1e-6 && std::fabs(v->Y() - y) < 1e-6 && std::fabs(v->Z() - z) < 1e-6) return v;
      }
    return nullptr;
  }
  Face* FaceIn(int axis, double value) { return edtest::FaceIn(model.get(), axis, value); }
  size_t Steps() const { return const_cast<EditorFrame&>(frame).Undo().Steps().size(); }
  std::string LastStep() { return frame.Undo().Steps().empty() ? "" : frame.Undo().Steps().back().description; }
};

TEST(AddCommands, AddBuildingRotatesTheBoxAndSharesEqualCorners) {
  Bench b;
  Building* building = b.Box(4, 5, 2.8, 90);
  ASSERT_TRUE(building);
  EXPECT_EQ(b.LastStep(), "Add Building");
  EXPECT_EQ(b.Steps(), 1u);
  // Rotated by +90 degrees: the floor runs from the origin to (x - 5, y + 4).
  EXPECT_TRUE(b.VertexAt(1, 2, 0));
  EXPECT_TRUE(b.VertexAt(1 - 5, 2 + 4, 0));
  EXPECT_TRUE(b.VertexAt(1 - 5, 2 + 4, 2.8));
  EXPECT_EQ(Count<Site>(*b.model), 1);
  EXPECT_EQ(b.frame.Buildings().size(), 1u);
  // A second box at the same place shares every vertex and edge.
  b.Box(4, 5, 2.8, 90);
  EXPECT_EQ(Count<Vertex>(*b.model), 8);
  EXPECT_EQ(Count<Edge>(*b.model), 12);
  EXPECT_EQ(Count<Site>(*b.model), 1);
}

TEST(AddCommands, AddRoomRefusalsChangeNothing) {
  Bench b;
  b.Box();
  Face* east = b.FaceIn(0, 6);
  ASSERT_TRUE(east);
  b.frame.SetCurrentObject(east);
  const std::string before = Written(*b.model);
  const size_t steps = b.Steps();
  EXPECT_FALSE(b.commands.AddRoom(EditCommands::Shape::Box, 0, "R2"));
  ASSERT_EQ(b.messages.texts.size(), 1u);
  EXPECT_EQ(b.messages.texts[0], "Projection must be specified");
  // A wall between two rooms has no free side.
  ASSERT_TRUE(b.commands.AddRoom(EditCommands::Shape::Box, 3, "R2"));
  const std::string built = Written(*b.model);
  b.frame.SetCurrentObject(east);
  EXPECT_FALSE(b.commands.AddRoom(EditCommands::Shape::Box, 3, "R3"));
  EXPECT_EQ(b.messages.texts.back(), "Face '" + std::string(east->Id()) + "' already separating two rooms");
  EXPECT_EQ(Written(*b.model), built);
  EXPECT_EQ(b.Steps(), steps + 1);
  EXPECT_NE(before, built);
}

TEST(AddCommands, BoxRoomOnAWallSharesIt) {
  Bench b;
  b.Box();  // x 1..6, y 2..6, z 0..3
  Face* east = b.FaceIn(0, 6);
  b.frame.SetCurrentObject(east);
  const size_t steps = b.Steps();
  Room* room = b.commands.AddRoom(EditCommands::Shape::Box, 3, "Annex");
  ASSERT_TRUE(room);
  EXPECT_STREQ(room->Id(), "Annex");
  EXPECT_EQ(b.Steps(), steps + 1);
  EXPECT_EQ(b.LastStep(), "AddRoom at " + std::string(east->RepresentsEnclElem()->Id()));
  // The wall now faces both rooms; the new room reaches 3 m out to x = 9.
  EXPECT_TRUE(east->Side(0)->FacesCell() && east->Side(1)->FacesCell());
  EXPECT_NE(east->Side(0)->FacesCell(), east->Side(1)->FacesCell());
  EXPECT_TRUE(b.VertexAt(9, 2, 0) && b.VertexAt(9, 6, 3));
  Cell* cell = room->RepresentedByCell();
  ASSERT_TRUE(cell);
  EXPECT_EQ(edtest::Sides(cell), 6);
  EXPECT_EQ(b.frame.FindBuildingOf(room), b.frame.Buildings()[0]);
}

TEST(AddCommands, ConeMeetsThreeMetresOutFromTheWallsCentre) {
  Bench b;
  b.Box(5, 4, 2.8);  // the east wall: 4 x 2.8 at x = 6
  b.frame.SetCurrentObject(b.FaceIn(0, 6));
  Room* room = b.commands.AddRoom(EditCommands::Shape::Cone, 3, "");
  ASSERT_TRUE(room);
  EXPECT_TRUE(b.VertexAt(9, 4, 1.4));
  EXPECT_EQ(edtest::Sides(room->RepresentedByCell()), 5);  // the wall and four triangles
}

TEST(AddCommands, CopiesOfARoomAndOfAStorey) {
  Bench b;
  b.Box(5, 4, 3);  // x 1..6, y 2..6, z 0..3
  b.frame.SetCurrentObject(b.FaceIn(0, 6));
  // A copy across the east wall: the room moved by its own depth.
  Room* copy = b.commands.AddRoom(EditCommands::Shape::CopyRoom, 0, "Copy");
  ASSERT_TRUE(copy);
  EXPECT_TRUE(b.VertexAt(11, 2, 0) && b.VertexAt(11, 6, 3));
  EXPECT_EQ(edtest::Sides(copy->RepresentedByCell()), 6);
  EXPECT_EQ(Count<Room>(*b.model), 2);
  // A storey copy over the ceilings of both rooms: two more rooms, one storey up.
  b.frame.SetCurrentObject(b.FaceIn(2, 3));
  EXPECT_FALSE(b.commands.AddRoom(EditCommands::Shape::CopyStorey, 0, ""));  // no room is selected after it
  EXPECT_EQ(Count<Room>(*b.model), 4);
  EXPECT_TRUE(b.VertexAt(1, 2, 6) && b.VertexAt(11, 6, 6));
}

TEST(AddCommands, SplitEdgeByLengthFromAVertex) {
  struct Case {
    bool fromVertex;
    double length;
    double x;                // where the split lands on the bottom edge of the south wall
    const char* refused;     // the message, or null
  } cases[] = {
      {false, 0, 1 + 2.0, nullptr},
      {true, 1.5, 1 + 1.5, nullptr},
      {true, 3.99995, 0, "The length (3.99995) is more than the edge length 4."},
      {true, 0, 0, "Length must be > 0."},
  };
  for (const Case& c : cases) {
    Bench b;
    b.Box(4, 4, 3);  // x 1..5
    Vertex* v0 = b.VertexAt(1, 2, 0);
    Edge* edge = nullptr;
    for (STEPheader* h = b.model->Inst(); h; h = h->NextHead())
      if (h->Type() == Edge::kType) {
        auto* e = static_cast<Edge*>(h);
        if (e->VxBelongsTo(v0) && e->VxBelongsTo(b.VertexAt(5, 2, 0))) edge = e;
      }
    ASSERT_TRUE(edge);
    edge->CalcLength();
    b.frame.SelectedEdges() = {edge};
    if (c.fromVertex) b.frame.SelectedVertices() = {v0};
    EditHooks hooks;
    hooks.askSplitLength = [&](double& l) {
      l = c.length;
      return true;
    };
    EditCommands commands(b.frame, hooks);
    const size_t steps = b.Steps();
    commands.OnSplitEdge();
    if (c.refused) {
      ASSERT_FALSE(b.messages.texts.empty());
      EXPECT_EQ(b.messages.texts.back(), c.refused);
      EXPECT_EQ(b.Steps(), steps);
    } else {
      EXPECT_TRUE(b.VertexAt(c.x, 2, 0)) << c.length;
      EXPECT_EQ(b.LastStep(), "Split " + std::string(edge->Id()));
      EXPECT_TRUE(b.frame.SelectedEdges().empty());
    }
  }
}

TEST(AddCommands, DeletingTheEdgeBetweenTwoCoplanarWallsJoinsThem) {
  Bench b;
  b.Box(5, 4, 3);  // the south wall y = 2 from x 1 to 6
  Face* south = b.FaceIn(1, 2);
  ASSERT_TRUE(south);
  const int faces = Count<Face>(*b.model);
  // Split the wall into 3 m and 2 m: a vertex on its bottom and top edges, then an edge.
  Vertex* bottom = b.frame.FindOrNewVertex(4, 2, 0, false);
  Vertex* top = b.frame.FindOrNewVertex(4, 2, 3, false);
  for (Vertex* v : {bottom, top})
    for (STEPheader* h = b.model->Inst(); h; h = h->NextHead())
      if (h->Type() == Edge::kType) {
        auto* e = static_cast<Edge*>(h);
        Vertex* a = e->FirstVertex();
        Vertex* c = e->SecondVertex();
        if (a && c && std::fabs(a->Y() - 2) < 1e-9 && std::fabs(c->Y() - 2) < 1e-9 && std::fabs(a->Z() - v->Z()) < 1e-9 &&
            std::fabs(c->Z() - v->Z()) < 1e-9 && std::fabs(a->Z() - c->Z()) < 1e-9) {
          b.frame.SplitEdgeAt(e, v);
          break;
        }
      }
  b.frame.SelectedVertices() = {bottom, top};
  b.commands.OnAddEdge();
  ASSERT_EQ(Count<Face>(*b.model), faces + 1);
  EXPECT_EQ(b.LastStep(), "Add Edge at " + std::string(south->RepresentsEnclElem()->Id()));
  Edge* middle = nullptr;
  for (STEPheader* h = b.model->Inst(); h; h = h->NextHead())
    if (h->Type() == Edge::kType && static_cast<Edge*>(h)->VxBelongsTo(bottom) && static_cast<Edge*>(h)->VxBelongsTo(top))
      middle = static_cast<Edge*>(h);
  ASSERT_TRUE(middle);

  b.frame.SelectedEdges() = {middle};
  b.commands.OnDelete();
  EXPECT_EQ(b.LastStep(), "Delete Edges");
  EXPECT_EQ(Count<Face>(*b.model), faces);
  Face* wall = b.FaceIn(1, 2);
  ASSERT_TRUE(wall);
  EXPECT_EQ(wall->has_edge->GetMemberCount(), 4);  // the 3 m and 2 m edges were joined
  wall->CalcArea();
  EXPECT_NEAR(wall->Area(), 15, 1e-9);

  // An edge between a wall and the floor is refused: the faces are not parallel.
  Edge* corner = nullptr;
  for (STEPheader* h = b.model->Inst(); h; h = h->NextHead())
    if (h->Type() == Edge::kType && static_cast<Edge*>(h)->VxBelongsTo(b.VertexAt(1, 2, 0)) &&
        static_cast<Edge*>(h)->VxBelongsTo(b.VertexAt(6, 2, 0)))
      corner = static_cast<Edge*>(h);
  ASSERT_TRUE(corner);
  const size_t steps = b.Steps();
  b.frame.SelectedEdges() = {corner};
  b.commands.OnDelete();
  EXPECT_EQ(b.Steps(), steps);
  EXPECT_NE(b.messages.texts.back().find("must be parallel to delete"), std::string::npos);
}

TEST(AddCommands, AddFaceRefusals) {
  Bench b;
  b.Box(5, 4, 3);
  const std::string before = Written(*b.model);
  Vertex* a = b.VertexAt(1, 2, 0);
  Vertex* c = b.VertexAt(6, 2, 0);
  Vertex* d = b.VertexAt(6, 2, 3);
  struct Case {
    std::vector<Vertex*> vertices;
    const char* message;
  } cases[] = {
      {{a, c}, "Select three Vertices,\nor one Edge and a Vertex that belong to the same Room."},
      {{a, c, d}, nullptr},  // all on the south wall
  };
  for (const Case& k : cases) {
    b.frame.SelectedVertices() = k.vertices;
    b.commands.OnAddFace();
    ASSERT_FALSE(b.messages.texts.empty());
    if (k.message) EXPECT_EQ(b.messages.texts.back(), k.message);
    else EXPECT_EQ(b.messages.texts.back().rfind("The three Vertices belong all to the Face '", 0), 0u);
  }
  EXPECT_EQ(Written(*b.model), before);
}

TEST(AddCommands, DeleteTakesASelectedVertexBeforeTheCurrentObject) {
  Bench b;
  Building* building = b.Box(5, 4, 3);
  Room* room = static_cast<Room*>(building->ComposedOf()->first->value.inst);
  const std::string id = room->Id();
  b.frame.SetCurrentObject(room);
  // With a vertex selected only the vertex is the subject (a box corner cannot go).
  Vertex* corner = b.VertexAt(1, 2, 0);
  b.frame.SelectedVertices() = {corner};
  b.commands.OnDelete();
  ASSERT_EQ(b.messages.texts.size(), 1u);
  EXPECT_EQ(b.messages.texts[0], "Not possible to delete '" + std::string(corner->Id()) + "'");
  EXPECT_EQ(Count<Room>(*b.model), 1);
  b.frame.SelectedVertices().clear();
  b.messages.texts.clear();
  b.messages.answer = plat::IDNO;
  b.commands.OnDelete();
  ASSERT_EQ(b.messages.texts.size(), 1u);
  EXPECT_EQ(b.messages.texts[0], "Delete '" + id + "'");
  EXPECT_EQ(b.Steps(), 1u);  // only Add Building's
  b.messages.answer = plat::IDYES;
  b.commands.OnDelete();
  EXPECT_EQ(b.LastStep(), "Delete '" + id + "'");
  EXPECT_EQ(Count<Room>(*b.model), 0);
}

// A delete the editor refuses (an outer wall) says why before asking anything, records no undo
// step and leaves the project unchanged.
TEST(AddCommands, ARefusedDeleteRecordsNothing) {
  Bench b;
  b.Box(5, 4, 3);
  int modified = 0;
  EditHooks hooks;
  hooks.setModified = [&] { ++modified; };
  EditCommands commands(b.frame, hooks);
  Face* west = b.FaceIn(0, 1);
  ASSERT_TRUE(west);
  const std::string before = Written(*b.model);
  const size_t steps = b.Steps();
  for (STEPheader* subject : {static_cast<STEPheader*>(west), static_cast<STEPheader*>(west->RepresentsEnclElem())}) {
    ASSERT_TRUE(subject);
    b.frame.SetCurrentObject(subject);
    b.messages.texts.clear();
    b.messages.answer = plat::IDYES;
    commands.OnDelete();
    ASSERT_EQ(b.messages.texts.size(), 1u);
    EXPECT_EQ(b.messages.texts[0], "A Face facing outdoors can not be deleted");
  }
  EXPECT_EQ(b.Steps(), steps);
  EXPECT_EQ(modified, 0);
  EXPECT_EQ(Written(*b.model), before);
}

// Windoors laid out along the bottom edge of the south wall (x 1..6 at y 2, 2.8 m high), seen
// from the south.
struct WallCase {
  const char* what;
  bool fromRight;  // the selected vertex is the lower right corner
  int xItems, yItems;
  std::vector<double> starts;  // model x of each item's left edge
};

TEST(AddCommands, WindoorsAlongAWallEdge) {
  const WallCase cases[] = {
      {"defaults", false, 1, 1, {1.2}},
      {"three along", false, 3, 1, {1.2, 2.4, 3.6}},
      {"from the right corner", true, 1, 1, {4.8}},
      {"no rows", false, 1, 0, {}},
  };
  for (const WallCase& c : cases) {
    Bench b;
    b.Box(5, 4, 2.8);
    Face* south = b.FaceIn(1, 2);
    Vertex* left = b.VertexAt(1, 2, 0);
    Vertex* right = b.VertexAt(6, 2, 0);
    Edge* bottom = nullptr;
    Each(south->has_edge, [&](STEPheader* h) {
      auto* e = static_cast<Edge*>(h);
      if (e->VxBelongsTo(left) && e->VxBelongsTo(right)) bottom = e;
    });
    ASSERT_TRUE(bottom) << c.what;
    b.frame.SetCurrentObject(south);
    b.frame.SelectedVertices() = {c.fromRight ? right : left};
    b.frame.SelectedEdges() = {bottom};
    const size_t steps = b.Steps();
    auto batch = b.commands.BeginWindoors(EditCommands::kWindoor, Vector(0, 1, 0));
    ASSERT_TRUE(batch) << c.what;
    EXPECT_EQ(batch->Mirror(), c.fromRight) << c.what;
    EditCommands::WindoorLayout layout;
    layout.xItems = c.xItems;
    layout.yItems = c.yItems;
    layout.name = "W";
    EXPECT_EQ(batch->Apply(layout), static_cast<int>(c.starts.size())) << c.what;
    b.commands.EndWindoors();
    EXPECT_TRUE(b.messages.texts.empty()) << c.what;  // every item inside the wall: nothing asked
    for (double x : c.starts) {
      EXPECT_TRUE(b.VertexAt(x, 2, 0.8) && b.VertexAt(x + 1, 2, 1.8)) << c.what << " " << x;
    }
    EXPECT_EQ(b.Steps(), steps + (c.starts.empty() ? 0 : 1)) << c.what;
    EXPECT_EQ(Count<Windoor>(*b.model), static_cast<int>(c.starts.size())) << c.what;
    if (c.starts.size() == 3) {
      EXPECT_EQ(b.LastStep(), "Add Windoor to " + std::string(south->RepresentsEnclElem()->Id()));
      int named = 0;
      for (STEPheader* h = b.model->Inst(); h; h = h->NextHead())
        if (h->Type() == Windoor::kType) {
          const std::string want = named == 0 ? "W" : "W-" + std::to_string(named);
          EXPECT_EQ(h->Id(), want);
          ++named;
        }
    }
    EXPECT_TRUE(b.frame.SelectedVertices().empty() && b.frame.SelectedEdges().empty());
  }
}

TEST(AddCommands, AWindoorOutsideTheWallIsAskedFor) {
  Bench b;
  b.Box(5, 4, 2.8);
  Face* south = b.FaceIn(1, 2);
  Vertex* left = b.VertexAt(1, 2, 0);
  Edge* bottom = nullptr;
  Each(south->has_edge, [&](STEPheader* h) {
    auto* e = static_cast<Edge*>(h);
    if (e->VxBelongsTo(left) && e->VxBelongsTo(b.VertexAt(6, 2, 0))) bottom = e;
  });
  b.frame.SetCurrentObject(south);
  b.frame.SelectedVertices() = {left};
  b.frame.SelectedEdges() = {bottom};
  auto batch = b.commands.BeginWindoors(EditCommands::kOpening, Vector(0, 1, 0));
  ASSERT_TRUE(batch);
  EditCommands::WindoorLayout layout;
  layout.distance = 0;  // flush with the wall's edge: on the outline counts as outside
  b.messages.answer = plat::IDNO;
  EXPECT_EQ(batch->Apply(layout), 0);
  ASSERT_EQ(b.messages.texts.size(), 1u);
  EXPECT_EQ(b.messages.texts[0], "At least one Windoor or Opening is outside the Wall.\nDo you accept anyway?");
  EXPECT_EQ(Count<Hole>(*b.model), 0);
  b.messages.answer = plat::IDYES;
  EXPECT_EQ(batch->Apply(layout), 1);
  EXPECT_EQ(Count<Hole>(*b.model), 1);
}

TEST(AddCommands, InsertWindoorFillsTheWallLeavingAFrame) {
  Bench b;
  b.Box(5, 4, 2.8);
  Face* south = b.FaceIn(1, 2);
  b.frame.SetCurrentObject(south);
  ASSERT_TRUE(b.commands.InsertWindoor(true, 0.03, 0.05));
  EXPECT_EQ(b.LastStep(), "Insert Windoor in " + std::string(south->RepresentsEnclElem()->Id()));
  auto* made = Typed<Face>(b.frame.CurrentObject());
  ASSERT_TRUE(made);
  made->AddVertices();
  made->CalcNormalAndCenter();
  made->CalcArea();
  EXPECT_NEAR(std::fabs(made->Area()), (5 - 0.06) * (2.8 - 0.06), 1e-6);
  // A second insert is refused: the wall has its windoor.
  const size_t steps = b.Steps();
  b.frame.SetCurrentObject(south);
  EXPECT_FALSE(b.commands.InsertWindoor(true, 0.03, 0.05));
  EXPECT_EQ(b.messages.texts.back(), "The Wall includes already Windoors or Openings");
  EXPECT_EQ(b.Steps(), steps);
}

}  // namespace

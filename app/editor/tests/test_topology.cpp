// The frame's topology operations on small models of the shared fixture library.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "editor/editor_frame.h"
#include "editor_test_util.h"
#include "fixtures.h"

using edtest::Alive;
using edtest::Count;
using edtest::NewBox;
using edtest::Sides;
using edtest::Messages;
using edtest::Written;
using P3 = EditorFrame::Point3;

namespace {


// ObjectList entries are keyed by pointer. Add with its last argument true returns the key's
// existing entry. With false it returns an entry only when the whole triple matches and appends a
// new one otherwise. Remove drops just the key's first entry.
TEST(ObjectList, KeysByIdentity) {
  ZanTotalModel m;
  Vertex a(&m), b(&m);
  ObjectList list;
  // A null key adds nothing and returns nullptr.
  EXPECT_EQ(list.Add(nullptr), nullptr);
  EXPECT_TRUE(list.IsEmpty());
  ObjectList::Entry* first = list.Add(&a, &b);
  EXPECT_EQ(list.Add(&a, nullptr, nullptr, true), first);  // key only: the same entry
  ObjectList::Entry* second = list.Add(&a, nullptr, nullptr, false);
  EXPECT_NE(second, first);  // another triple: a second entry
  EXPECT_EQ(list.Add(&a, nullptr, nullptr, false), second);
  EXPECT_EQ(second->value1, 0);
  // FindValue looks entries up by their value, so b finds the entry keyed by a.
  EXPECT_EQ(list.FindValue(&b), first);
  list.Add(&b, nullptr, &a, false);
  EXPECT_EQ(list.FindValue(&a)->key, &b);  // by b as well
  list.Remove(&a);
  EXPECT_EQ(list.Find(&a), second);  // only the first entry of the key went
  EXPECT_EQ(list.Count(), 2);
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
}

TEST(Topology, FindOrNewVertexAndEdge) {
  ZanTotalModel m;
  fixtures::Project p = fixtures::MakeBoxRoom(&m);
  EditorFrame fr(&m);
  int before = Count<Vertex>(m);
  // With search on, a point 1e-6 above the corner (5, 4, 3) returns the existing vertex and adds
  // no vertex to the model.
  Vertex* found = fr.FindOrNewVertex(5, 4, 3.000001, true);
  EXPECT_EQ(Count<Vertex>(m), before);
  EXPECT_EQ(found->X(), 5);
  Vertex* again = fr.FindOrNewVertex(5, 4, 3, false);  // search off: a second vertex there
  EXPECT_NE(again, found);
  EXPECT_EQ(Count<Vertex>(m), before + 1);
  // The vertex made with search off has its own geometry, not the found vertex's.
  EXPECT_NE(again->has_geometry, found->has_geometry);

  Edge* wallEdge = static_cast<Edge*>(p.rooms[0].walls[0]->has_edge->first->value.inst);
  int edges = Count<Edge>(m);
  // Lookup ignores direction: the reversed vertex pair returns the stored edge.
  EXPECT_EQ(fr.FindOrNewEdge(wallEdge->SecondVertex(), wallEdge->FirstVertex()), wallEdge);
  Edge* made = fr.FindOrNewEdge(found, again);
  EXPECT_EQ(Count<Edge>(m), edges + 1);
  // An edge between two vertices at the same place is still made, with length 0.
  EXPECT_NEAR(made->edge_length, 0, 1e-12);
}

TEST(Topology, NewFaceFromPoints) {
  ZanTotalModel m;
  EditorFrame fr(&m);
  P3 pts[] = {{0, 0, 0}, {2, 0, 0}, {2, 0, 1}};
  // Two points are too few for a face. The call returns nullptr and adds nothing to the model.
  EXPECT_EQ(fr.NewFaceFromPoints(17, nullptr, pts, 2), nullptr);
  EXPECT_TRUE(m.IsEmpty());
  Face* f = fr.NewFaceFromPoints(23, nullptr, pts, 3);
  ASSERT_NE(f, nullptr);
  // The first edge in the face's list is the closing one, which runs from the last point back to
  // the first.
  auto* closing = static_cast<Edge*>(f->has_edge->first->value.inst);
  EXPECT_EQ(closing->FirstVertex()->X(), 2);  // last point to first
  EXPECT_EQ(closing->FirstVertex()->Z(), 1);
  EXPECT_EQ(closing->SecondVertex()->X(), 0);
  EnclosingElement* e = f->RepresentsEnclElem();
  ASSERT_NE(e, nullptr);
  // Type 23 makes a Windoor element with one finish per face side.
  EXPECT_EQ(e->Type(), Windoor::kType);
  ASSERT_EQ(e->has_finish->GetMemberCount(), 2);
  EXPECT_EQ(e->HasFinish(0)->represented_by, f->Side(0));
  EXPECT_EQ(e->HasFinish(1)->represented_by, f->Side(1));
  // Without a cell, side 0 faces no cell.
  EXPECT_EQ(f->Side(0)->faces_cell, nullptr);
}

TEST(Topology, BoxesShareVerticesAndEdges) {
  ZanTotalModel m;
  EditorFrame fr(&m);
  auto* c1 = new Cell();
  auto* c2 = new Cell();
  NewBox(fr, c1, 0, 0, 0, 2, 2, 2);
  // The second box at the same place reuses all 8 vertices and 12 edges but gets its own 6 faces,
  // so the face count doubles to 12.
  NewBox(fr, c2, 0, 0, 0, 2, 2, 2);
  EXPECT_EQ(Count<Vertex>(m), 8);
  EXPECT_EQ(Count<Edge>(m), 12);
  EXPECT_EQ(Count<Face>(m), 12);
  EXPECT_EQ(Sides(c1), 6);
  EXPECT_EQ(Sides(c2), 6);
  // Faces without a cell get their own vertices.
  P3 w[] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};
  fr.NewFaceFromPoints(23, nullptr, w, 3);
  // The 3 points of a face with no cell are not looked up, so 8 + 3 = 11 vertices.
  EXPECT_EQ(Count<Vertex>(m), 11);
}

TEST(Topology, AddFaceCutsABoxInTwo) {
  ZanTotalModel m;
  fixtures::Project p = fixtures::MakeBoxRoom(&m);
  EditorFrame fr(&m);
  Cell* old = p.rooms[0].cell;
  int rooms = Count<Room>(m);
  // Plane 0x + 0y + 1z - 1.5 = 0 cuts the box at z = 1.5. The part above becomes a new room
  // appended to the building.
  ASSERT_TRUE(fr.AddFace(old, 0, 0, 1, -1.5));
  EXPECT_EQ(Count<Room>(m), rooms + 1);
  EXPECT_EQ(p.building->composed_of->GetMemberCount(), 2);
  // The added room is the building's second member, and its cell is the upper half.
  Cell* added = static_cast<Room*>(p.building->composed_of->first->next->value.inst)->represented_by_cell;
  ASSERT_EQ(Sides(old), 6);
  ASSERT_EQ(Sides(added), 6);
  // Finds the lowest and highest z of every vertex on the faces bounding a cell.
  auto zRange = [](Cell* c, double& lo, double& hi) {
    lo = 1e9;
    hi = -1e9;
    for (STEPlist* n = c->bounded_by->first; n; n = n->next) {
      Face* f = static_cast<FaceSide*>(n->value.inst)->has_face;
      for (Vertex* v : f->loop) {
        lo = std::min(lo, v->Z());
        hi = std::max(hi, v->Z());
      }
    }
  };
  double lo, hi;
  zRange(old, lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_NEAR(hi, 1.5, 1e-9);
  zRange(added, lo, hi);
  EXPECT_NEAR(lo, 1.5, 1e-9);
  EXPECT_EQ(hi, 3);
  // The face between them: the four split edges.
  Face* between = static_cast<FaceSide*>(old->bounded_by->first->value.inst)->has_face;
  for (STEPlist* n = old->bounded_by->first; n; n = n->next) {
    Face* f = static_cast<FaceSide*>(n->value.inst)->has_face;
    if (f->Side(1) && f->Side(1)->faces_cell == added && f->Side(0)->faces_cell == old) between = f;
  }
  EXPECT_EQ(between->Edges(), 4);
  between->CalcArea();
  // The cut face spans the 5 x 4 m plan, giving 20 m².
  EXPECT_NEAR(std::fabs(between->area), 20, 1e-9);
}

TEST(Topology, AddFaceTouchingOneCornerStops) {
  ZanTotalModel m;
  fixtures::Project p = fixtures::MakeBoxRoom(&m);
  EditorFrame fr(&m);
  Messages msg;
  // x + y + z = 12 passes only through the corner (5, 4, 3).
  EXPECT_FALSE(fr.AddFace(p.rooms[0].cell, 1, 1, 1, -12));
  ASSERT_FALSE(msg.texts.empty());
  EXPECT_NE(msg.texts[0].find("and the new Face have one intersection point only"), std::string::npos);
  // The message type's 0xF0 bits carry the icon, which must be the error icon.
  EXPECT_EQ(msg.types[0] & 0xF0u, static_cast<unsigned>(plat::MB_ICONERROR));
}

TEST(Topology, SplitFaceAlongARunMakesNoFace) {
  ZanTotalModel m;
  fixtures::Project p = fixtures::MakeBoxRoom(&m);
  EditorFrame fr(&m);
  p.rooms[0].cell->Initialize();
  // Initialize above built the cell's data before the floor is split.
  Face* floor = p.rooms[0].floor;  // the 5 x 4 floor
  Vertex* a = fr.FindOrNewVertex(0, 0, 0, true);
  Vertex* b = fr.FindOrNewVertex(5, 0, 0, true);
  Vertex* mid = fr.FindOrNewVertex(2, 0, 0, false);
  Edge* run = fr.FindOrNewEdge(a, b);
  // Splitting the front floor edge at (2, 0, 0) gives the floor a fifth edge.
  fr.SplitEdgeAt(run, mid);
  EXPECT_EQ(floor->Edges(), 5);
  STEPaggr collect;
  std::string before = Written(m);
  // a and b are already joined along the boundary by the run's two pieces, so no face is made and
  // those pieces are collected.
  EXPECT_EQ(fr.SplitFace(floor, a, b, &collect), nullptr);
  EXPECT_EQ(collect.GetMemberCount(), 2);  // the run's two pieces
  // A single existing edge joins a and mid: the call returns nullptr and the collection stays at
  // 2.
  EXPECT_EQ(fr.SplitFace(floor, a, mid, &collect), nullptr);  // an edge joins them already
  EXPECT_EQ(collect.GetMemberCount(), 2);
  // Neither call changed the written model.
  EXPECT_EQ(Written(m), before);
  collect.Clear();

  // Across the floor: a new face, each half with its own outline.
  Vertex* far = fr.FindOrNewVertex(0, 4, 0, true);
  Vertex* c = fr.FindOrNewVertex(5, 4, 0, true);
  // With search off, (2, 4, 0) is a new vertex that lies on no floor edge, so there is no walk to
  // split along.
  Face* half = fr.SplitFace(floor, mid, fr.FindOrNewVertex(2, 4, 0, false), nullptr);
  EXPECT_EQ(half, nullptr);  // (2, 4) lies on no edge of the floor: no walk
  // The search now returns the vertex made just above. The back edge is split at it so the vertex
  // lies on the floor's ring.
  Vertex* top = fr.FindOrNewVertex(2, 4, 0, true);
  fr.SplitEdgeAt(fr.FindOrNewEdge(far, c), top);
  half = fr.SplitFace(floor, mid, top, nullptr);
  ASSERT_NE(half, nullptr);
  floor->AddVertices();
  floor->CalcNormalAndCenter();
  floor->CalcArea();
  half->AddVertices();
  half->CalcNormalAndCenter();
  half->CalcArea();
  EXPECT_NEAR(std::fabs(floor->area) + std::fabs(half->area), 20, 1e-9);
  // The cut at x = 2 leaves 2 x 4 = 8 and 3 x 4 = 12 m², in either order.
  EXPECT_TRUE(std::fabs(half->area) == 8 || std::fabs(half->area) == 12);
  EXPECT_EQ(half->Side(0)->faces_cell, p.rooms[0].cell);
  // The new face's side 0 goes into the same cell, inserted at the front of its bounded_by list.
  EXPECT_EQ(p.rooms[0].cell->bounded_by->first->value.inst, half->Side(0));  // at the front
}

TEST(Topology, MergeEdgeKeepsTheFirstAtTheEnd) {
  ZanTotalModel m;
  fixtures::Project p = fixtures::MakeBoxRoom(&m);
  EditorFrame fr(&m);
  Face* wall = p.rooms[0].walls[0];
  auto* kept = static_cast<Edge*>(wall->has_edge->first->value.inst);
  auto* copy = new Edge();
  copy->has_vertex->Append(kept->SecondVertex());
  copy->has_vertex->Append(kept->FirstVertex());
  // The reversed duplicate replaces the wall's first edge in place, so the wall lists the copy and
  // not the kept edge.
  wall->has_edge->first->value.inst = copy;
  // Merging returns the surviving edge and deletes the duplicate.
  EXPECT_EQ(fr.MergeWithDuplicate(copy), kept);
  EXPECT_FALSE(Alive(m, copy));
  EXPECT_EQ(wall->Edges(), 4);
  // Predecessor(nullptr) is the list's last member. The kept edge ends up at the end of the wall's
  // list, not in the copy's old slot.
  EXPECT_EQ(wall->has_edge->Predecessor(nullptr), kept);  // the last member
}

// ---- Deleting ------------------------------------------------------------------------------

TEST(Topology, RemoveWallBetweenRoomsMergesThemWithTheOpening) {
  ZanTotalModel m;
  fixtures::TwoRooms t = fixtures::MakeTwoRoomsWithOpening(&m);
  EditorFrame fr(&m);
  // InitBuildings runs before RemoveFace, as in the other removal tests.
  fr.InitBuildings();
  Cell* c0 = t.project.rooms[0].cell;
  Room* second = t.project.rooms[1].room;
  // Removing the separating wall with asking on returns the cell that absorbed the other room.
  STEPheader* result = fr.RemoveFace(t.shared_wall, true);
  EXPECT_EQ(result, c0);
  EXPECT_FALSE(Alive(m, second));
  // The opening in the removed wall goes with it, element and face.
  EXPECT_FALSE(Alive(m, t.opening));
  EXPECT_FALSE(Alive(m, t.opening_face));
  EXPECT_FALSE(Alive(m, t.shared_wall));
  EXPECT_EQ(Sides(c0), 10);  // 5 + 5 faces less the shared one twice
  EXPECT_EQ(t.project.building->composed_of->GetMemberCount(), 1);
  // The second room's zone keeps no members, but the zone itself is not checked as deleted.
  EXPECT_EQ(t.project.zones[1]->composed_of->GetMemberCount(), 0);
  for (STEPlist* n = c0->bounded_by->first; n; n = n->next)
    EXPECT_EQ(static_cast<FaceSide*>(n->value.inst)->faces_cell, c0);
  EXPECT_NEAR(c0->volume < 0 ? -c0->volume : c0->volume, 108, 1e-6);
}

TEST(Topology, RemoveOneOfTwoSeparatingFacesAsks) {
  ZanTotalModel m;
  fixtures::TwoRooms t = fixtures::MakeTwoRoomsWithOpening(&m);
  EditorFrame fr(&m);
  fr.InitBuildings();
  Cell* c0 = t.project.rooms[0].cell;
  Cell* c1 = t.project.rooms[1].cell;
  // Split the shared wall into two faces: the rooms then share two.
  Vertex* lo = fr.FindOrNewVertex(5, 0.5, 0, false);
  Vertex* hi = fr.FindOrNewVertex(5, 0.5, 3, false);
  fr.SplitEdgeAt(fr.FindOrNewEdge(fr.FindOrNewVertex(5, 0, 0, true), fr.FindOrNewVertex(5, 4, 0, true)), lo);
  fr.SplitEdgeAt(fr.FindOrNewEdge(fr.FindOrNewVertex(5, 0, 3, true), fr.FindOrNewVertex(5, 4, 3, true)), hi);
  ASSERT_NE(fr.SplitFace(t.shared_wall, lo, hi, nullptr), nullptr);
  // InitBuildings runs again after the split, before the removal that asks.
  fr.InitBuildings();
  Messages msg;
  msg.answer = plat::IDNO;
  std::string before = Written(m);
  // Declining the question returns the face itself and changes nothing written.
  EXPECT_EQ(fr.RemoveFace(t.shared_wall, true), t.shared_wall);
  ASSERT_EQ(msg.texts.size(), 1u);
  EXPECT_EQ(msg.texts[0], std::string("More than one Face separating the Cell's '") + c0->Id() + "' and '" +
                              c1->Id() + "'.\nDelete all the separating Faces");
  EXPECT_EQ(Written(m), before);
  msg.answer = plat::IDYES;
  // Accepting removes every separating face and merges the second cell into the first.
  EXPECT_EQ(fr.RemoveFace(t.shared_wall, true), c0);
  EXPECT_FALSE(Alive(m, c1));
  EXPECT_EQ(Sides(c0), 10);
}

TEST(Topology, OutdoorFaceRefusedAboveOneThousandth) {
  struct Case {
    double side;  // of a square face, m
    bool deleted;
  } cases[] = {{std::sqrt(0.002), false}, {std::sqrt(0.0005), true}};
  for (const Case& c : cases) {
    ZanTotalModel m;
    fixtures::Project p = fixtures::MakeBoxRoom(&m);
    EditorFrame fr(&m);
    Cell* cell = p.rooms[0].cell;
    P3 pts[] = {{1, 0, 1}, {1 + c.side, 0, 1}, {1 + c.side, 0, 1 + c.side}, {1, 0, 1 + c.side}};
    // The small square lies on the outer wall y = 0 of the room's cell. Only its side 0 faces a
    // cell.
    Face* tiny = fr.NewFaceFromPoints(17, cell, pts, 4);
    tiny->AddVertices();
    tiny->CalcNormalAndCenter();
    tiny->CalcArea();
    Messages msg;
    std::string before = Written(m);
    STEPheader* result = fr.RemoveFace(tiny, true);
    // A deleted face returns the cell it bounded.
    EXPECT_EQ(result, c.deleted ? cell : nullptr);  // refused: the cell of side 1 (none)
    if (c.deleted) {
      EXPECT_FALSE(Alive(m, tiny));
      EXPECT_TRUE(msg.texts.empty());
      EXPECT_EQ(Sides(cell), 6);
    } else {
      ASSERT_EQ(msg.texts.size(), 1u);
      EXPECT_EQ(msg.texts[0], "A Face facing outdoors can not be deleted");
      EXPECT_EQ(Written(m), before);
    }
  }
}

TEST(Topology, DeleteRoomGivesTheNeighbour) {
  ZanTotalModel m;
  fixtures::TwoRooms t = fixtures::MakeTwoRoomsWithOpening(&m);
  EditorFrame fr(&m);
  Room* first = t.project.rooms[0].room;
  Room* last = t.project.rooms[1].room;
  Cell* lastCell = t.project.rooms[1].cell;
  // DeleteRoom returns the neighbouring room, here the first one.
  EXPECT_EQ(fr.DeleteRoom(last), first);
  EXPECT_FALSE(Alive(m, lastCell));
  // The shared wall's side towards the deleted room is unlinked rather than the face being
  // deleted.
  EXPECT_EQ(t.shared_wall->Side(1)->faces_cell, nullptr);
  // The shared wall borders the first room only now; the other walls of the deleted room went.
  EXPECT_TRUE(Alive(m, t.shared_wall));
  EXPECT_EQ(Count<Face>(m), 6 + 1);  // the first room's faces and the opening
  // The last room has no neighbour, so nullptr is returned.
  EXPECT_EQ(fr.DeleteRoom(first), nullptr);
  EXPECT_EQ(Count<Room>(m), 0);
  // Writing the model must still succeed with both rooms gone.
  std::string written = Written(m);  // nothing dangles
  EXPECT_FALSE(written.empty());
}

TEST(Topology, DeleteVertexOnlyBetweenNeighboursInLine) {
  ZanTotalModel m;
  fixtures::Project p = fixtures::MakeBoxRoom(&m);
  EditorFrame fr(&m);
  Messages msg;
  // A true corner cannot be removed. The call refuses without asking.
  Vertex* corner = fr.FindOrNewVertex(5, 0, 0, true);  // held by three edges
  Vertex* a = fr.FindOrNewVertex(0, 0, 0, true);
  Vertex* mid = fr.FindOrNewVertex(2, 0, 0, false);
  fr.SplitEdgeAt(fr.FindOrNewEdge(a, corner), mid);
  std::string before = Written(m);
  EXPECT_FALSE(fr.DeleteVertex(corner, true));
  EXPECT_TRUE(msg.texts.empty());
  msg.answer = plat::IDNO;
  // The vertex between two edges in line is offered for deletion. A no answer still returns true
  // but leaves the model and the undo list as they were.
  EXPECT_TRUE(fr.DeleteVertex(mid, true));
  EXPECT_EQ(Written(m), before);
  EXPECT_TRUE(fr.Undo().Steps().empty());

  // A vertex in a bent line is a corner too.
  mid->X(2);
  mid->Y(0.01);
  // With y = 0.01 the neighbours are no longer in line, so the vertex counts as a corner and is
  // refused without a question.
  EXPECT_FALSE(fr.DeleteVertex(mid, false));
  mid->Y(0);

  msg.answer = plat::IDYES;
  fr.SelectedVertices().push_back(mid);
  EXPECT_TRUE(fr.DeleteVertex(mid, true));
  ASSERT_EQ(fr.Undo().Steps().size(), 1u);
  // The undo step's description is "Delete '" followed by the question's text from its ninth
  // character on.
  EXPECT_EQ(fr.Undo().Steps()[0].description, std::string("Delete '") + msg.texts.back().substr(8));
  // A deleted vertex is taken out of the selection.
  EXPECT_TRUE(fr.SelectedVertices().empty());
  EXPECT_EQ(p.rooms[0].floor->Edges(), 4);
  EXPECT_EQ(p.rooms[0].walls[0]->Edges(), 4);
  int joining = 0;
  // Exactly one edge on the floor must now join (0, 0, 0) and (5, 0, 0): the two pieces were
  // joined back into a single edge.
  for (STEPheader* h = m.Inst(); h; h = h->NextHead())
    if (h->Type() == Edge::kType) {
      auto* e = static_cast<Edge*>(h);
      Vertex* u = e->FirstVertex();
      Vertex* w = e->SecondVertex();
      bool ends = (u->X() == 0 && w->X() == 5) || (u->X() == 5 && w->X() == 0);
      joining += ends && u->Y() == 0 && w->Y() == 0 && u->Z() == 0 && w->Z() == 0 &&
                 p.rooms[0].floor->EdgeBelongsTo(e);
    }
  EXPECT_EQ(joining, 1);
}

TEST(Topology, VertexDraggedOntoNeighbourRemovesTheCollapsedFace) {
  ZanTotalModel m;
  EditorFrame fr(&m);
  P3 tri[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  Face* f = fr.NewFaceFromPoints(17, nullptr, tri, 3);
  EnclosingElement* e = f->RepresentsEnclElem();
  fr.SetCurrentObject(e);
  Vertex* moved = fr.FindOrNewVertex(1, 0, 0, true);
  moved->X(0);
  moved->Y(1);  // onto its neighbour (0, 1, 0)
  // Moving (1, 0, 0) onto (0, 1, 0) collapses the triangle. The face, its element and the
  // current-object link all go.
  fr.UpdateAfterVertexMove(moved, false);
  EXPECT_FALSE(Alive(m, f));
  EXPECT_FALSE(Alive(m, e));
  EXPECT_EQ(fr.CurrentObject(), nullptr);
  // The triangle's 3 edges lose the one joining the two merged vertices.
  EXPECT_EQ(Count<Edge>(m), 2);  // the collapsed edge is gone
}

TEST(Topology, DeleteFaceKeepsSharedTopology) {
  ZanTotalModel m;
  EditorFrame fr(&m);
  P3 a[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  P3 b[] = {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}};
  auto* cell = new Cell();
  Face* left = fr.NewFaceFromPoints(17, cell, a, 4);
  Face* right = fr.NewFaceFromPoints(17, cell, b, 4);
  // The two squares share the vertices at x = 1 and the edge between them: 4 + 4 - 2 vertices and
  // 4 + 4 - 1 edges.
  EXPECT_EQ(Count<Vertex>(m), 6);
  EXPECT_EQ(Count<Edge>(m), 7);
  int points = Count<Vector3d>(m);
  EnclosingElement* element = left->RepresentsEnclElem();
  Finish* finish = element->HasFinish(0);
  // Only the left face's own vertices, their points and its three unshared edges go. The shared
  // edge stays for the right face.
  EXPECT_TRUE(fr.DeleteFace(left, false));
  // The element stays, linked to no face that is gone, its finishes to no side that is gone.
  EXPECT_TRUE(Alive(m, element));
  EXPECT_EQ(element->represented_by, nullptr);
  EXPECT_EQ(finish->represented_by, nullptr);
  EXPECT_EQ(Count<Vertex>(m), 4);
  EXPECT_EQ(Count<Vector3d>(m), points - 2);
  EXPECT_EQ(Count<Edge>(m), 4);
  EXPECT_EQ(right->Edges(), 4);
  EXPECT_EQ(Sides(cell), 1);
}

}  // namespace

namespace {

// Every refusal leaves the written model as it was, with the command's message.
TEST(Topology, RefusalsLeaveTheModelAsItWas) {
  // The failing command runs on a fresh two-room model, and the test then checks the written text,
  // the messages and the undo list.
  struct Case {
    const char* name;
    const char* message;  // "" when the refusal is silent
    std::function<bool(EditorFrame&, fixtures::TwoRooms&)> run;  // true when refused
  };
  // Every case must leave the written model unchanged, record no undo step and show exactly the
  // listed message. A message listed as "" means none at all.
  const Case cases[] = {
      {"DeleteFace between two rooms", "",
       [](EditorFrame& fr, fixtures::TwoRooms& t) { return !fr.DeleteFace(t.shared_wall, false); }},
      {"RemoveFace outdoors", "A Face facing outdoors can not be deleted",
       [](EditorFrame& fr, fixtures::TwoRooms& t) {
         return fr.RemoveFace(t.project.rooms[0].walls[0], true) == nullptr;
       }},
      {"RemoveFace without a separating face listed", "More than one Face separating the Cell's '",
       [](EditorFrame& fr, fixtures::TwoRooms& t) {
         return fr.RemoveFace(t.shared_wall, true) == t.shared_wall;
       }},
      {"DeleteVertex at a corner", "",
       [](EditorFrame& fr, fixtures::TwoRooms&) { return !fr.DeleteVertex(fr.FindOrNewVertex(0, 0, 0, true), true); }},
      {"DeleteRoom of a room in no building", "",
       [](EditorFrame& fr, fixtures::TwoRooms& t) {
         // The room is taken out of its building only for the call and appended again afterwards,
         // so the written model can still match the snapshot.
         t.project.building->composed_of->Delete(t.project.rooms[1].room);
         bool refused = fr.DeleteRoom(t.project.rooms[1].room) == nullptr;
         t.project.building->composed_of->Append(t.project.rooms[1].room);
         return refused;
       }},
      {"SplitFace without a walk", "",
       [](EditorFrame& fr, fixtures::TwoRooms& t) {
         // (9, 4, 3) is a vertex off the floor, so no walk across the floor reaches it.
         return fr.SplitFace(t.project.rooms[0].floor, fr.FindOrNewVertex(0, 0, 0, true),
                             fr.FindOrNewVertex(9, 4, 3, true), nullptr) == nullptr;
       }},
  };
  for (const Case& c : cases) {
    ZanTotalModel m;
    fixtures::TwoRooms t = fixtures::MakeTwoRoomsWithOpening(&m);
    EditorFrame fr(&m);
    // Cells are initialized before the snapshot, so Initialize itself cannot differ between before
    // and after.
    for (auto& r : t.project.rooms) r.cell->Initialize();
    // This case drops the first room's side of the shared wall before the snapshot. The only
    // change the comparison sees is then the one made by RemoveFace.
    if (std::string(c.name) == "RemoveFace without a separating face listed")
      t.project.rooms[0].cell->bounded_by->Delete(t.shared_wall->Side(0));
    Messages msg;
    // Any question is answered no, so a case that asks is refused by that answer.
    msg.answer = plat::IDNO;
    std::string before = Written(m);
    EXPECT_TRUE(c.run(fr, t)) << c.name;
    EXPECT_EQ(Written(m), before) << c.name;
    if (*c.message) {
      ASSERT_EQ(msg.texts.size(), 1u) << c.name;
      // rfind at position 0 checks that the message starts with the listed text.
      EXPECT_EQ(msg.texts[0].rfind(c.message, 0), 0u) << c.name << ": " << msg.texts[0];
    } else {
      EXPECT_TRUE(msg.texts.empty()) << c.name;
    }
    EXPECT_TRUE(fr.Undo().Steps().empty()) << c.name;
  }
}

}  // namespace

namespace {

TEST(Topology, DeleteBuildingTakesRoomsAndZones) {
  ZanTotalModel m;
  fixtures::TwoRooms t = fixtures::MakeTwoRoomsWithOpening(&m);
  // The finish lies outside the deleted building but faces one of its zones, so the deletion must
  // clear that link.
  auto* f = new Finish(&m);  // a finish of another building facing one of the zones
  f->facing = t.project.zones[0];
  EditorFrame fr(&m);
  fr.DeleteBuilding(t.project.building);
  EXPECT_TRUE(fr.Buildings().empty());
  EXPECT_EQ(Count<Room>(m), 0);
  EXPECT_EQ(Count<ThermalZone>(m), 0);
  EXPECT_EQ(Count<Cell>(m), 0);
  // The outside finish survives with its zone reference cleared.
  EXPECT_EQ(f->facing, nullptr);
  EXPECT_FALSE(Written(m).empty());
}

TEST(Topology, DeleteEdgeTakesFacesAndTheCellTheyLeaveOpen) {
  ZanTotalModel m;
  EditorFrame fr(&m);
  auto* cell = new Cell();
  Room* room = cell->NewRoom();
  P3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0}, d{0, 0, 1};
  // Four triangles close a tetrahedron. The edge from (1, 0, 0) to (0, 1, 0) lies on the first
  // face and on the slope.
  fr.NewFace(17, cell, {&a, &c, &b, &a});
  fr.NewFace(17, cell, {&a, &b, &d, &a});
  fr.NewFace(17, cell, {&a, &d, &c, &a});
  Face* slope = fr.NewFace(17, cell, {&b, &c, &d, &b});
  Edge* edge = fr.FindOrNewEdge(fr.FindOrNewVertex(1, 0, 0, true), fr.FindOrNewVertex(0, 1, 0, true));
  // Deleting an edge deletes the faces that use it. The cell left open goes with them, and so do
  // the remaining faces that bordered no other cell.
  fr.DeleteEdge(edge);
  EXPECT_FALSE(Alive(m, edge));
  EXPECT_FALSE(Alive(m, slope));
  // The tetrahedron's cell went with its faces; its room names no deleted cell.
  EXPECT_FALSE(Alive(m, cell));
  // The room survives but no longer names the deleted cell.
  EXPECT_EQ(room->represented_by_cell, nullptr);
  EXPECT_EQ(Count<Face>(m), 0);  // faces that bordered no other cell went with it
  EXPECT_FALSE(Written(m).empty());
}

TEST(Topology, CopyFaceTakesInsertedElementsAlong) {
  ZanTotalModel m;
  fixtures::WallWithWindow w = fixtures::MakeWallWithWindow(&m);
  EditorFrame fr(&m);
  w.project.rooms[0].cell->Initialize();
  auto* element = new ConstructionElement(&m);
  // The wall's element gets a type so the copy can be checked to share it.
  w.project.rooms[0].wall_elements[0]->of_type = element;
  // Copies the wall 3 m along -y as a Construction, with the window inserted in it.
  Face* copy = fr.CopyFace(nullptr, Construction::kType, w.wall, {0, -3, 0});
  ASSERT_NE(copy, nullptr);
  auto* e = static_cast<Construction*>(copy->RepresentsEnclElem());
  EXPECT_EQ(e->of_type, element);
  ASSERT_EQ(e->includes_segments->GetMemberCount(), 1);
  auto* window = static_cast<Windoor*>(e->includes_segments->first->value.inst);
  EXPECT_EQ(window->Type(), Windoor::kType);
  window->represented_by->AddVertices();
  EXPECT_EQ(window->represented_by->Verts(), 4);
  // The copied window's ring has the same offset as the wall, ending up at y = -3.
  for (Vertex* v : window->represented_by->loop) EXPECT_EQ(v->Y(), -3);
  copy->AddVertices();
  EXPECT_EQ(copy->Verts(), 4);
}

}  // namespace

namespace {

TEST(Topology, RemovingAWindowTakesWhatBelongsToIt) {
  ZanTotalModel m;
  fixtures::WallWithWindow w = fixtures::MakeWallWithWindow(&m);
  EditorFrame fr(&m);
  w.project.rooms[0].cell->Initialize();
  // Daylight factor, pressure reference, service with schedule and overhang all hang off the
  // window, to check which are deleted and which are unlinked.
  auto* factor = new SolarLightFactor(&m);
  factor->belong_to = w.window;
  auto* cp = new CpRef(&m);
  cp->belong_to = w.window;
  auto* shutter = new System(&m);
  shutter->has_schedule->Append(new Schedule(&m));
  w.window->has_service->Append(shutter);
  w.window->overhang = new RelativePosition(&m);
  fr.SetCurrentObject(w.window);
  // Removing a window face returns the wall element that held it.
  EXPECT_EQ(fr.RemoveFace(w.window_face, true), w.project.rooms[0].wall_elements[0]);
  EXPECT_FALSE(Alive(m, w.window));
  EXPECT_FALSE(Alive(m, w.window_face));
  EXPECT_FALSE(Alive(m, factor));  // the window's daylight factors go with it
  // The CpRef is unlinked from the window, not deleted.
  EXPECT_EQ(cp->belong_to, nullptr);
  EXPECT_EQ(Count<System>(m), 0);
  EXPECT_EQ(Count<Schedule>(m), 0);
  EXPECT_EQ(Count<RelativePosition>(m), 0);
  EXPECT_EQ(fr.CurrentObject(), nullptr);
  // The wall element no longer lists the window among its segments.
  EXPECT_EQ(w.project.rooms[0].wall_elements[0]->includes_segments->GetMemberCount(), 0);
  EXPECT_FALSE(Written(m).empty());
}

}  // namespace

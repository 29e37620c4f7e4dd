// The geometry clean, the model clean and the removal of unused objects.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "editor/editor_doc.h"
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


Vertex* NewVertex(STEPmodel& m, double x, double y, double z) {
  auto* v = new Vertex(&m);
  auto* p = new Vector3d(&m);
  p->x = x;
  p->y = y;
  p->z = z;
  v->has_geometry = p;
  return v;
}

Edge* NewEdge(STEPmodel& m, Vertex* a, Vertex* b) {
  auto* e = new Edge(&m);
  e->has_vertex->Append(a);
  e->has_vertex->Append(b);
  e->CalcLength();
  return e;
}

TEST(CleanGeometry, RoomsDrawnOneByOneShareTheirWalls) {
  struct Case {
    int columns, rows;
    int faces, vertices, edges;
  } cases[] = {{2, 1, 11, 12, 20}, {3, 3, 42, 32, 64}};
  for (const Case& c : cases) {
    ZanTotalModel m;
    fixtures::Project p = fixtures::MakeRoomGrid(&m, c.columns, c.rows, false);
    EditorFrame fr(&m);
    fr.InitBuildings();
    EditorDoc doc(&fr);
    doc.CleanGeometry(false);
    EXPECT_TRUE(fr.Undo().Steps().empty());  // the silent clean records no step
    EXPECT_EQ(Count<Face>(m), c.faces);
    EXPECT_EQ(Count<Vertex>(m), c.vertices);
    EXPECT_EQ(Count<Edge>(m), c.edges);
    // Every room is closed by six faces, and a wall between two rooms faces one on each side.
    std::map<Face*, int> rooms;
    for (const fixtures::RoomParts& r : p.rooms) {
      ASSERT_EQ(Sides(r.cell), 6);
      EXPECT_NEAR(std::fabs(r.cell->volume), 48, 1e-9);
      for (STEPlist* n = r.cell->bounded_by->first; n; n = n->next) {
        auto* side = static_cast<FaceSide*>(n->value.inst);
        EXPECT_EQ(side->faces_cell, r.cell);
        ++rooms[side->has_face];
      }
    }
    int shared = 0;
    for (auto& [face, count] : rooms) shared += count == 2;
    EXPECT_EQ(shared, (c.columns - 1) * c.rows + (c.rows - 1) * c.columns);

    // The model clean then finds nothing to change but the points the merged vertices left.
    int points = Count<Vector3d>(m);
    EXPECT_GT(points, c.vertices);
    doc.OnCleanModel();
    EXPECT_EQ(Count<Face>(m), c.faces);
    EXPECT_EQ(Count<Edge>(m), c.edges);
    EXPECT_EQ(Count<Vertex>(m), c.vertices);
    for (const fixtures::RoomParts& r : p.rooms) EXPECT_EQ(Sides(r.cell), 6);
    int normals = 0;
    for (STEPheader* h = m.Inst(); h; h = h->NextHead())
      normals += h->Type() == FaceSide::kType && static_cast<FaceSide*>(h)->has_normal;
    EXPECT_EQ(Count<Vector3d>(m), c.vertices + normals);
  }
}

TEST(CleanGeometry, InteractiveToleranceAndCancel) {
  struct Case {
    double snap;
    const char* shown;
  } cases[] = {{0.001, "0.005"}, {0.02, "0.02"}};
  for (const Case& c : cases) {
    ZanTotalModel m;
    fixtures::MakeBoxRoom(&m);
    EditorFrame fr(&m);
    fr.Snap(c.snap);
    EditorDoc doc(&fr);
    Messages msg;
    msg.answer = plat::IDCANCEL;
    std::string before = Written(m);
    doc.OnCleanGeometry();
    ASSERT_EQ(msg.texts.size(), 1u);
    EXPECT_EQ(msg.texts[0], std::string("Vertices closer than ") + c.shown +
                                " m will be considered the same vertex.\nCan be changed in Options/Snap");
    EXPECT_EQ(msg.types[0], static_cast<unsigned>(plat::MB_OKCANCEL | plat::MB_ICONINFORMATION));
    EXPECT_EQ(Written(m), before);
    EXPECT_TRUE(fr.Undo().Steps().empty());
    msg.answer = plat::IDOK;
    doc.OnCleanGeometry();
    ASSERT_EQ(fr.Undo().Steps().size(), 1u);
    EXPECT_EQ(fr.Undo().Steps()[0].description, "CleanGeometry");
  }
}

TEST(MergeVertices, NearVerticesMeetHalfway) {
  ZanTotalModel m;
  Vertex* a = NewVertex(m, 1, 0, 0);
  Vertex* b = NewVertex(m, 1.003, 0, 0);
  Vertex* far = NewVertex(m, 2, 0, 0.000004);
  Vertex* corner = NewVertex(m, 2, 1, 0);
  Edge* e = NewEdge(m, b, far);
  auto* tri = new Face(&m);
  for (Edge* x : {e, NewEdge(m, far, corner), NewEdge(m, corner, b)}) tri->has_edge->Append(x);
  // Three in a row, 4 mm apart: each merges in turn, the point moving halfway each time.
  Vertex* r0 = NewVertex(m, 5, 0, 0);
  NewVertex(m, 5.004, 0, 0);
  NewVertex(m, 5.008, 0, 0);
  EXPECT_EQ(MergeVertices(&m, 0.01, nullptr), 3);
  EXPECT_EQ(e->FirstVertex(), a);
  EXPECT_NEAR(a->X(), 1.0015, 1e-12);
  EXPECT_EQ(far->Z(), 0.0);  // a coordinate below 1e-5 becomes 0
  EXPECT_NEAR(r0->X(), (5 + 5.004) / 4 + 5.008 / 2, 1e-12);
  EXPECT_FALSE(Alive(m, b));
}

// Rooms drawn one by one, each with vertices, edges and faces of its own: on a grid (layout 0),
// in rows shifted by half a room so that corners lie on the neighbours' walls (1), and so with
// every corner a few centimetres off (2), on two storeys.
void DrawnRooms(STEPmodel* m, int layout) {
  if (layout == 0) {
    fixtures::MakeRoomGrid(m, 6, 5, false);
    return;
  }
  fixtures::Project p = fixtures::MakeRoomGrid(m, 1, 1, false);
  unsigned seed = 12345;
  auto jitter = [&] {
    seed = seed * 1103515245u + 12345u;
    return layout == 2 ? (static_cast<int>((seed >> 16) % 81) - 40) / 1000.0 : 0.0;
  };
  for (int z = 0; z < 2; ++z)
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 5; ++col) {
        if (z == 0 && row == 0 && col == 0) continue;  // the grid's room
        fixtures::TopologyBuilder own(m);
        const double x = 4.0 * col + (row % 2 ? 2.0 : 0.0), y = 4.0 * row;
        fixtures::AddPrismRoom(own, p,
                               {{x + jitter(), y + jitter()}, {x + 4 + jitter(), y + jitter()},
                                {x + 4 + jitter(), y + 4 + jitter()}, {x + jitter(), y + 4 + jitter()}},
                               3.0 * z, 3.0 * z + 3);
      }
}

// The split of edges at the vertices on them tries each vertex only on the edges near it: the
// cleaned model is the one that trying every edge gives, written out the same.
TEST(MergeVertices, NearEdgesAloneGiveWhatEveryEdgeGives) {
  for (int layout = 0; layout < 3; ++layout) {
    std::string written[2];
    int counts[2] = {0, 0};
    for (int every = 0; every < 2; ++every) {
      ZanTotalModel m;
      DrawnRooms(&m, layout);
      counts[every] = MergeVertices(&m, 0.1, nullptr, every == 1);
      counts[every] += MergeDuplicateEdges(&m, nullptr);
      written[every] = Written(m);
    }
    EXPECT_GT(counts[0], 0) << layout;
    EXPECT_EQ(counts[0], counts[1]) << layout;
    EXPECT_TRUE(written[0] == written[1]) << layout;
  }
}

TEST(MergeVertices, VertexOnAnEdgeSplitsItInEveryFace) {
  ZanTotalModel m;
  fixtures::Project p = fixtures::MakeBoxRoom(&m);
  EditorFrame fr(&m);
  fr.InitBuildings();
  EditorDoc doc(&fr);
  // A vertex 0.3 m along the 5 m edge (0,0,0)-(5,0,0), held by a free edge of its own.
  Vertex* on = NewVertex(m, 1.5, 0, 0);
  NewEdge(m, on, NewVertex(m, 1.5, -1, 0));
  Face* floor = p.rooms[0].floor;
  Face* wall = p.rooms[0].walls[0];
  int before = floor->Edges();
  EXPECT_GE(MergeVertices(&m, 0.005, nullptr), 1);
  EXPECT_EQ(floor->Edges(), before + 1);
  EXPECT_EQ(wall->Edges(), 5);
  double sum = 0;
  for (STEPlist* n = wall->has_edge->first; n; n = n->next) {
    auto* e = static_cast<Edge*>(n->value.inst);
    if (e->VxBelongsTo(on)) sum += e->edge_length;
  }
  EXPECT_NEAR(sum, 5, 1e-9);
}

TEST(MergeDuplicateEdges, CoveredAndDuplicateEdges) {
  ZanTotalModel m;
  Vertex* a = NewVertex(m, 0, 0, 0);
  Vertex* mid = NewVertex(m, 1.5, 0, 0);
  Vertex* b = NewVertex(m, 4, 0, 0);
  Vertex* top = NewVertex(m, 0, 0, 1);
  Edge* whole = NewEdge(m, a, b);
  Edge* first = NewEdge(m, a, mid);
  Edge* second = NewEdge(m, mid, b);
  Edge* up = NewEdge(m, a, top);
  Edge* again = NewEdge(m, top, a);  // the same two vertices
  auto* f = new Face(&m);
  f->has_edge->Append(whole);
  f->has_edge->Append(NewEdge(m, b, top));
  f->has_edge->Append(again);
  EXPECT_EQ(MergeDuplicateEdges(&m, nullptr), 2);
  EXPECT_FALSE(Alive(m, whole));
  EXPECT_FALSE(Alive(m, again));
  EXPECT_TRUE(f->EdgeBelongsTo(first) && f->EdgeBelongsTo(second) && f->EdgeBelongsTo(up));
  EXPECT_EQ(f->Edges(), 4);

  // 3.9998 m of pieces do not cover 4 m.
  ZanTotalModel n;
  Vertex* c = NewVertex(n, 0, 0, 0);
  Vertex* d = NewVertex(n, 4, 0, 0);
  Vertex* e = NewVertex(n, 1.5, 0.001, 0);
  Edge* long4 = NewEdge(n, c, d);
  NewEdge(n, c, e)->edge_length = 1.5;
  NewEdge(n, e, d)->edge_length = 2.4998;
  EXPECT_EQ(MergeDuplicateEdges(&n, nullptr), 0);
  EXPECT_TRUE(Alive(n, long4));
}

TEST(RepairFaces, TinyAndDuplicateFaces) {
  ZanTotalModel m;
  fixtures::Project p = fixtures::MakeBoxRoom(&m);
  EditorFrame fr(&m);
  Cell* cell = p.rooms[0].cell;
  cell->Initialize();
  // A tiny face of 0.0008 m2 and a copy of the floor with its own element, both in the cell.
  P3 tiny[] = {{1, 1, 1}, {1.04, 1, 1}, {1.04, 1.02, 1}};
  Face* t = fr.NewFaceFromPoints(17, cell, tiny, 3);
  t->AddVertices();
  t->CalcNormalAndCenter();
  t->CalcArea();
  EXPECT_NEAR(std::fabs(t->area), 0.0004, 1e-12);
  auto* copy = new Face(&m);
  for (STEPlist* n = p.rooms[0].floor->has_edge->first; n; n = n->next) copy->has_edge->Append(n->value.inst);
  auto* copyElement = new Construction(&m);
  copyElement->represented_by = copy;
  fixtures::TopologyBuilder b(&m);
  b.AddSide(copy, cell);
  b.AddSide(copy, nullptr);
  copy->AddVertices();
  copy->CalcNormalAndCenter();
  copy->CalcArea();
  int count = RepairFaces(&m, &fr, nullptr);
  EXPECT_GE(count, 2);
  EXPECT_FALSE(Alive(m, t));
  EXPECT_FALSE(Alive(m, copy));
  EXPECT_FALSE(Alive(m, copyElement));
  EXPECT_TRUE(Alive(m, p.rooms[0].floor));
  EXPECT_EQ(Sides(cell), 6);
}

TEST(RelinkFacesToCells, FreeSideJoinsTheRoomItCloses) {
  ZanTotalModel m;
  fixtures::TwoRooms t = fixtures::MakeTwoRoomsWithOpening(&m);
  EditorFrame fr(&m);
  fr.InitBuildings();
  // The second room loses the shared wall from its boundary; the wall's side faces nothing.
  Cell* second = t.project.rooms[1].cell;
  FaceSide* towards = t.shared_wall->Side(1);
  second->bounded_by->Delete(towards);
  towards->faces_cell = nullptr;
  STEPaggr* faces = m.GetSTEPaggr(Face::kType, 1);
  STEPaggr* sides = m.GetSTEPaggr(FaceSide::kType, 1);
  EXPECT_GE(RelinkFacesToCells(&m, &fr, faces, sides), 1);
  EXPECT_EQ(towards->faces_cell, second);
  EXPECT_EQ(Sides(second), 6);
  faces->Clear();
  delete faces;
  sides->Clear();
  delete sides;

  // A face none of whose sides faces a cell goes with its element.
  P3 pts[] = {{20, 0, 0}, {21, 0, 0}, {21, 0, 1}};
  Face* loose = fr.NewFaceFromPoints(17, nullptr, pts, 3);
  EnclosingElement* e = loose->RepresentsEnclElem();
  faces = m.GetSTEPaggr(Face::kType, 1);
  sides = m.GetSTEPaggr(FaceSide::kType, 1);
  EXPECT_EQ(RelinkFacesToCells(&m, &fr, faces, sides), 1);
  EXPECT_FALSE(Alive(m, loose));
  EXPECT_FALSE(Alive(m, e));
  EXPECT_TRUE(Alive(m, t.opening_face));  // a segment keeps its free sides
  faces->Clear();
  delete faces;
  sides->Clear();
  delete sides;
}

// ---- The model clean ------------------------------------------------------------------------

TEST(CleanModel, CoincidentVerticesAndDuplicateEdges) {
  ZanTotalModel m;
  fixtures::Project p = fixtures::MakeBoxRoom(&m);
  EditorFrame fr(&m);
  EditorDoc doc(&fr);
  Vertex* a = NewVertex(m, 10, 0, 0);
  Vertex* a2 = NewVertex(m, 10.000005, 0, 0);
  Vertex* b = NewVertex(m, 11, 0, 0);
  Vertex* b2 = NewVertex(m, 11.00002, 0, 0);
  Edge* e1 = NewEdge(m, a2, b);
  Edge* e2 = NewEdge(m, b2, a);
  doc.MergeCoincidentVertices();
  EXPECT_FALSE(Alive(m, a));  // 5e-6 apart: one vertex
  EXPECT_EQ(e2->SecondVertex(), a2);
  EXPECT_TRUE(Alive(m, b2));  // 2e-5 apart: two
  (void)e1;

  // An edge twice between the same vertices: every face keeps the other, the unused one goes.
  Face* wall = p.rooms[0].walls[0];
  auto* edge = static_cast<Edge*>(wall->has_edge->first->value.inst);
  std::vector<Face*> listing;
  for (STEPheader* h = m.Inst(); h; h = h->NextHead())
    if (h->Type() == Face::kType && static_cast<Face*>(h)->EdgeBelongsTo(edge)) listing.push_back(static_cast<Face*>(h));
  ASSERT_EQ(listing.size(), 2u);
  Edge* twin = NewEdge(m, edge->SecondVertex(), edge->FirstVertex());
  doc.MergeCoincidentVertices();
  for (Face* f : listing) {
    EXPECT_TRUE(f->EdgeBelongsTo(twin));
    EXPECT_FALSE(f->EdgeBelongsTo(edge));
    EXPECT_EQ(f->has_edge->Predecessor(nullptr), twin);  // appended
  }
  doc.RemoveUnusedTopology();
  EXPECT_FALSE(Alive(m, edge));
}

TEST(CleanModel, HolesAreClosed) {
  struct Case {
    bool freeFace;  // a free face fills the hole exactly
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    ZanTotalModel m;
    fixtures::Project p = fixtures::MakeBoxRoom(&m);
    EditorFrame fr(&m);
    EditorDoc doc(&fr);
    Cell* cell = p.rooms[0].cell;
    Face* ceiling = p.rooms[0].ceiling;
    FaceSide* side = nullptr;
    for (STEPlist* n = cell->bounded_by->first; n; n = n->next)
      if (static_cast<FaceSide*>(n->value.inst)->has_face == ceiling) side = static_cast<FaceSide*>(n->value.inst);
    cell->bounded_by->Delete(side);
    side->faces_cell = nullptr;
    int faces = Count<Face>(m);
    if (!c.freeFace) {
      // The ceiling is not a face of the model's list: the hole gets a new face.
      STEPaggr none;
      doc.CloseCellHoles(&none);
      EXPECT_EQ(Count<Face>(m), faces + 1);
      EXPECT_EQ(Sides(cell), 6);
      auto* made = static_cast<FaceSide*>(cell->bounded_by->first->next->next->next->next->next->value.inst);
      EXPECT_NE(made->has_face, ceiling);
      EXPECT_EQ(made->has_face->Edges(), 4);
      EXPECT_EQ(made->has_face->RepresentsEnclElem()->Type(), Construction::kType);
    } else {
      doc.RemoveUnusedTopology();
      EXPECT_EQ(Count<Face>(m), faces);
      EXPECT_EQ(Sides(cell), 6);
      EXPECT_EQ(side->faces_cell, cell);
    }
  }
}

TEST(CleanModel, DuplicateElementLinks) {
  ZanTotalModel m;
  fixtures::Project p = fixtures::MakeBoxRoom(&m);
  EditorFrame fr(&m);
  EditorDoc doc(&fr);
  Face* a = p.rooms[0].walls[0];
  Face* b = p.rooms[0].walls[1];
  Construction* plain = new Construction(&m);
  plain->represented_by = a;
  Construction* wallA = p.rooms[0].wall_elements[0];
  auto* w = new Windoor(&m);
  w->represented_by = a;
  // Wall a: its Wall, a plain construction and a windoor (three): left alone.
  doc.RemoveDuplicateElementLinks();
  EXPECT_TRUE(Alive(m, plain) && Alive(m, w) && Alive(m, wallA));
  // Wall b: its Wall and a windoor: the Wall goes only when it is a plain construction.
  auto* w2 = new Windoor(&m);
  w2->represented_by = b;
  Construction* wallB = p.rooms[0].wall_elements[1];
  doc.RemoveDuplicateElementLinks();
  EXPECT_TRUE(Alive(m, wallB));
  EXPECT_FALSE(Alive(m, w2));
  // A plain construction beside a windoor goes.
  delete wallA;
  doc.RemoveDuplicateElementLinks();
  EXPECT_FALSE(Alive(m, plain));
  EXPECT_TRUE(Alive(m, w));
  EXPECT_EQ(a->RepresentsEnclElem(), w);
}

TEST(CleanModel, FacesOfNoRoomGo) {
  ZanTotalModel m;
  fixtures::Project p = fixtures::MakeBoxRoom(&m);
  EditorFrame fr(&m);
  EditorDoc doc(&fr);
  // A ground's cell with one face of its own.
  auto* ground = new Ground(&m);
  auto* cell = new Cell(&m);
  ground->represented_by_cell = cell;
  p.building->composed_of->Append(ground);
  P3 pts[] = {{0, 0, -1}, {5, 0, -1}, {5, 4, -1}};
  Face* f = fr.NewFaceFromPoints(17, cell, pts, 3);
  doc.DeleteFacesOutsideRooms();
  EXPECT_FALSE(Alive(m, f));
  EXPECT_TRUE(Alive(m, p.rooms[0].floor));
  EXPECT_EQ(Count<Face>(m), 6);
}

TEST(CleanModel, CommandRecordsOneStep) {
  ZanTotalModel m;
  fixtures::TwoRooms t = fixtures::MakeTwoRoomsWithOpening(&m);
  EditorFrame fr(&m);
  fr.InitBuildings();
  EditorDoc doc(&fr);
  struct Counting : Progress {
    int steps = 0, upper = 0;
    void SetRange(int, int u) override { upper = u; }
    void SetPos(int) override {}
    void StepIt() override { ++steps; }
  } progress;
  doc.SetProgress(&progress);
  doc.OnCleanModel();
  ASSERT_EQ(fr.Undo().Steps().size(), 1u);
  EXPECT_EQ(fr.Undo().Steps()[0].description, "CleanModel");
  EXPECT_EQ(progress.upper, 6);
  EXPECT_EQ(progress.steps, 6);
  // A sound model loses nothing: both rooms closed, the opening in its wall.
  EXPECT_EQ(Count<Room>(m), 2);
  EXPECT_EQ(Sides(t.project.rooms[0].cell), 6);
  EXPECT_EQ(Sides(t.project.rooms[1].cell), 6);
  EXPECT_TRUE(Alive(m, t.opening_face));
  EXPECT_TRUE(Alive(m, t.opening));
}

// ---- Unused objects ---------------------------------------------------------------------------

TEST(RemoveUnusedObjects, KeepsWhatIsReferencedOverASave) {
  ZanTotalModel m;
  fixtures::WallWithWindow w = fixtures::MakeWallWithWindow(&m);
  EditorFrame fr(&m);
  fr.InitBuildings();
  EditorDoc doc(&fr);
  auto element = [&](const char* name, Material* made) {
    auto* e = new ConstructionElement(&m);
    e->Id(name);
    auto* l = new Layer(&m);
    l->made_of = static_cast<LayeredMaterial*>(made);
    e->composed_of->Append(l);
    return e;
  };
  auto* used = new ConstructionMaterial(&m);
  used->Id("Brick");
  auto* unused = new FinishMaterial(&m);
  unused->Id("Lonely");
  auto* forDefaults = new ConstructionMaterial(&m);
  forDefaults->Id("Concrete");
  auto* paint = new FinishMaterial(&m);
  paint->Id("Paint");
  w.project.rooms[0].wall_elements[0]->of_type = element("WallType", used);
  element("Spare", forDefaults);
  auto* d = new Defaults(&m);
  d->roof = element("RoofType", forDefaults);
  auto* finish = new Finish(&m);
  finish->made_of = paint;
  w.project.rooms[0].wall_elements[0]->has_finish->Append(finish);
  auto* site = new Site(&m);
  auto* here = new Location(&m);
  here->Id("Here");
  site->has_location = here;
  auto* nowhere = new Location(&m);
  nowhere->Id("Nowhere");
  Vertex* stray = NewVertex(m, 9, 9, 9);

  doc.RemoveUnusedObjects();
  EXPECT_FALSE(Alive(m, unused));
  EXPECT_FALSE(Alive(m, nowhere));
  EXPECT_FALSE(Alive(m, stray));
  std::string before = Written(m);

  // Saved and read back, every entity still referenced is there with its links.
  auto path = edtest::TempPath("unused.xml");
  ASSERT_GT(m.WriteXml(path.c_str(), "test"), 0);
  ZanTotalModel back;
  back.Name(path.c_str());
  ASSERT_GE(back.ReadXml(), 0);
  std::set<std::string> ids;
  for (STEPheader* h = back.Inst(); h; h = h->NextHead()) ids.insert(h->Id());
  // Layered materials are database copies: they go and are imported afresh when the model is
  // taken again; the elements that constructions and defaults use stay.
  for (const char* id : {"Paint", "Here", "WallType", "RoofType"}) EXPECT_TRUE(ids.count(id)) << id;
  for (const char* id : {"Lonely", "Spare", "Nowhere", "Brick"}) EXPECT_FALSE(ids.count(id)) << id;
  EXPECT_EQ(Count<Windoor>(back), 1);
  EXPECT_EQ(Count<Face>(back), Count<Face>(m));
  EXPECT_EQ(Count<Vertex>(back), Count<Vertex>(m));
  // Nothing was left dangling: the model reads back into the same file.
  EXPECT_EQ(Written(back), before);
}

}  // namespace

namespace {

TEST(CleanRoom, CurrentRoomOnly) {
  ZanTotalModel m;
  fixtures::Project p = fixtures::MakeBoxRoom(&m);
  EditorFrame fr(&m);
  fr.InitBuildings();
  EditorDoc doc(&fr);
  doc.OnCleanCurrentRoom();  // no current room: nothing
  EXPECT_FALSE(doc.CanCleanCurrentRoom());
  EXPECT_TRUE(fr.Undo().Steps().empty());
  // A corner drawn 3 mm off (a vertex of its own in one wall) merges back.
  Face* wall = p.rooms[0].walls[0];
  Vertex* corner = fr.FindOrNewVertex(5, 0, 3, true);
  Vertex* off = NewVertex(m, 5.003, 0, 3);
  for (STEPlist* n = wall->has_edge->first; n; n = n->next) {
    auto* e = static_cast<Edge*>(n->value.inst);
    if (e->FirstVertex() != corner && e->SecondVertex() != corner) continue;
    auto* copy = NewEdge(m, e->Opposit(corner), off);
    n->value.inst = copy;
  }
  fr.SetCurrentObject(p.rooms[0].room);
  ASSERT_TRUE(doc.CanCleanCurrentRoom());
  doc.OnCleanCurrentRoom();
  ASSERT_EQ(fr.Undo().Steps().size(), 1u);
  EXPECT_EQ(fr.Undo().Steps()[0].description, std::string("Clean ") + p.rooms[0].room->Id());
  EXPECT_FALSE(Alive(m, off));
  EXPECT_EQ(wall->Edges(), 4);
  EXPECT_NEAR(std::fabs(p.rooms[0].cell->volume), 60, 0.1);
}

TEST(CleanGeometry, CloseCellShellsRelistsAFaceOfTheCell) {
  ZanTotalModel m;
  fixtures::Project p = fixtures::MakeBoxRoom(&m);
  EditorFrame fr(&m);
  fr.InitBuildings();
  EditorDoc doc(&fr);
  Cell* cell = p.rooms[0].cell;
  FaceSide* side = nullptr;
  for (STEPlist* n = cell->bounded_by->first; n; n = n->next)
    if (static_cast<FaceSide*>(n->value.inst)->has_face == p.rooms[0].ceiling) side = static_cast<FaceSide*>(n->value.inst);
  cell->bounded_by->Delete(side);
  doc.CloseCellShells();
  EXPECT_EQ(Sides(cell), 6);
  EXPECT_TRUE(Alive(m, p.rooms[0].ceiling));
  EXPECT_NEAR(std::fabs(cell->volume), 60, 1e-9);
}

}  // namespace

/*
 * Adds buildings, rooms, faces, edges, windoors, openings and PV arrays to the model held by the
 * editor frame, and splits and deletes faces, edges, vertices and objects. Most commands first
 * check their input and refuse with a message, then call CurrentModel, push one undo step and
 * change the model through the frame's helpers. They finish by refreshing the views and marking
 * the document modified through the optional hooks. Windoor rows are laid in three calls:
 * BeginWindoors builds the wall's local frame and its outline in centimetres, WindoorBatch::Apply
 * lays each grid of elements, and EndWindoors clears the selection. Function-local statics keep
 * the last split length, windoor layout and frame widths from one command to the next.
 */
#include "editor/add_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/move_size.h"
#include "geom5/polygon.h"
#include "geom5/region.h"
#include "platform/text.h"
#include "walk.h"

using namespace edwalk;
using zanmdl::PointOf;
using zanmdl::Typed;

namespace {

// Pi to nine decimals; AddBuilding uses it to turn its rotation from degrees into radians.
constexpr double kPi = 3.141592654;
// Two unit directions count as parallel when 1 - |cos| between them is at most pi/1800 (about
// 0.001745), that is, when the angle is within about 3.4 degrees of 0 or 180.
constexpr double kParallel = 3.141592654 / 1800;  // on 1 - |cos| of two unit directions

// Replaces the first three "%s" in order with a, b and c and copies every other character, so
// Format("Split %s", "E1") gives "Split E1". A fourth "%s" is copied as it stands.
std::string Format(const char* format, const std::string& a, const std::string& b = {}, const std::string& c = {}) {
  std::string out;
  size_t arg = 0;
  const std::string* args[] = {&a, &b, &c};
  for (const char* p = format; *p; ++p) {
    // p[1] is read only after a '%' has been met, so a '%' at the very end meets the terminator
    // and is copied unchanged.
    if (p[0] == '%' && p[1] == 's' && arg < 3) {
      out += *args[arg++];
      // Skips the 's' so the loop's own increment moves past the whole "%s".
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// An empty id for a null object, so a message naming a missing object can still be built.
std::string IdOf(const STEPheader* h) { return h ? h->Id() : ""; }

// A null vertex gives the origin, so the geometry below reads a missing end as (0, 0, 0).
Vector Position(Vertex* v) { return v ? Vector(v->X(), v->Y(), v->Z()) : Vector(); }

// The normal of a face side as a vector (zero when it has none).
Vector SideNormal(FaceSide* s) {
  // A side with no normal, or a null side, gives the zero vector; callers test its squared length
  // against 1e-5 for this case.
  Vector3d* n = s ? Typed<Vector3d>(s->has_normal) : nullptr;
  return n ? Vector(n->x, n->y, n->z) : Vector();
}

// Creates the aggregate the first time the slot is used and stores it there, so callers can append
// without checking. The slot itself must not be null.
STEPaggr* ListOf(STEPaggr** slot) {
  if (!*slot) *slot = new STEPaggr;
  return *slot;
}

}  // namespace

// A single value shared by every EditCommands object. It starts at 0 and keeps the last length
// entered, so the split prompt offers it again.
double& EditCommands::SplitLength() {
  static double length = 0;
  return length;
}

// Marks the document changed only when the owner has set the hook.
void EditCommands::Modified() {
  if (hooks_.setModified) hooks_.setModified();
}

// Shown below the reason for the refusal when a windoor command cannot start.
const char* const EditCommands::kWindoorHint =
    "Select a Wall to contain the Windoor(s) or Opening(s).\nSelect an Edge of the selected Wall and\nselect one "
    "Vertex of the selected Edge.\nThe Windoors will be created along the edge and relative to the Vertex.\n"
    "Positive direction from the selected Vertex to the non-selected Vertex.";

// An OK-only information box owned by the frame window.
void EditCommands::Info(const std::string& text) {
  plat::MessageBox(frame_.Window(), text, "Vexo", plat::MB_OK | plat::MB_ICONINFORMATION);
}

// ---- Buildings and rooms ------------------------------------------------------------------

Building* EditCommands::AddBuilding(const BuildingSpec& wanted) {
  // Without a model nothing is created and no undo step is recorded.
  STEPmodel* model = frame_.Model();
  if (!model) return nullptr;
  CurrentModel(model);
  plat::BeginWaitCursor();
  // The undo step comes before the first change; whether the push succeeded is not checked.
  frame_.Undo().Push(model, "Add Building");
  Modified();
  // Tested before the new building is appended, so only the first building of a model brings a
  // site with it.
  if (frame_.Buildings().empty()) (new Site())->Id("TheSite");
  auto* building = new Building();
  if (!wanted.building.empty()) building->Id(wanted.building.c_str());
  frame_.AppendBuilding(building);
  auto* cell = new Cell();
  // The room gets a fresh cell and joins the building's composed_of list; the six faces below then
  // bound that cell.
  Room* room = NewRoomIn(building, cell, wanted.room);
  (void)room;
  // The box turns about its insertion corner in plan only, and z is not rotated. With rotation 90
  // and dx 5, local corner (5, 0) lands at (x, y + 5).
  const double a = wanted.rotation * kPi / 180, c = std::cos(a), s = std::sin(a);
  // Corners 0 to 3 run round the floor at z 0, and corners 4 to 7 repeat them at the given height.
  const double local[8][3] = {{0, 0, 0},        {wanted.dx, 0, 0},           {wanted.dx, wanted.dy, 0},
                              {0, wanted.dy, 0},  {0, 0, wanted.height},       {wanted.dx, 0, wanted.height},
                              {wanted.dx, wanted.dy, wanted.height}, {0, wanted.dy, wanted.height}};
  EditorFrame::Point3 p[8];
  for (int i = 0; i < 8; ++i)
    p[i] = {wanted.x + local[i][0] * c - local[i][1] * s, wanted.y + local[i][0] * s + local[i][1] * c,
            wanted.z + local[i][2]};
  // Floor, four sides, then roof. Each loop is closed by repeating its first point and uses the
  // same kind code as the other room faces of this file.
  frame_.NewFace(17, cell, {&p[0], &p[1], &p[2], &p[3], &p[0]});
  frame_.NewFace(17, cell, {&p[0], &p[1], &p[5], &p[4], &p[0]});
  frame_.NewFace(17, cell, {&p[1], &p[2], &p[6], &p[5], &p[1]});
  frame_.NewFace(17, cell, {&p[2], &p[3], &p[7], &p[6], &p[2]});
  frame_.NewFace(17, cell, {&p[3], &p[0], &p[4], &p[7], &p[3]});
  frame_.NewFace(17, cell, {&p[4], &p[5], &p[6], &p[7], &p[4]});
  // Initialised only after all six faces bound the cell.
  cell->Initialize();
  frame_.RefreshViews(true, true);
  plat::EndWaitCursor();
  return building;
}

// Names the room only when a name is given. It joins a building only when one is passed, since
// FindBuildingOf may find none.
Room* EditCommands::NewRoomIn(Building* building, Cell* cell, const std::string& name) {
  Room* room = cell->NewRoom();
  if (!name.empty()) room->Id(name.c_str());
  if (building) ListOf(&building->composed_of)->Append(room);
  return room;
}

// Keeps the same two conditions as RoomRefusal, so the command is enabled exactly when no refusal
// text would be shown.
bool EditCommands::CanAddRoom() const {
  return Typed<Face>(frame_.CurrentObject()) && !frame_.Buildings().empty();
}

// An empty text means the command may run. The building test comes first, so a model without
// buildings names that reason.
std::string EditCommands::RoomRefusal() const {
  if (frame_.Buildings().empty()) return "A room needs a building: add one first (Add > Building).";
  if (!Typed<Face>(frame_.CurrentObject()))
    return "A room is built on the current face, and no face is current: select a face in the model tree, "
           "or Ctrl+click one in a plan pane.";
  return {};
}

// The side of a face that no room uses yet (side 0 first), and the other one; the face gets
// its second side first when it has fewer.
FaceSide* EditCommands::FreeSide(Face* face, FaceSide** other) {
  // Gives the face new sides until it has two, so Side(0) and Side(1) below both exist.
  while (!face->has_face_side || face->has_face_side->GetMemberCount() < 2) {
    auto* s = new FaceSide();
    s->has_face = face;
    ListOf(&face->has_face_side)->Append(s);
  }
  FaceSide* s0 = face->Side(0);
  FaceSide* s1 = face->Side(1);
  // Side 0 wins when both sides are outdoor. When neither is, null is returned and *other is left
  // as it was.
  if (EditorFrame::IsOutdoorSide(s0)) {
    *other = s1;
    return s0;
  }
  if (EditorFrame::IsOutdoorSide(s1)) {
    *other = s0;
    return s1;
  }
  return nullptr;
}

Room* EditCommands::AddRoom(Shape shape, double projection, const std::string& name) {
  auto* face = Typed<Face>(frame_.CurrentObject());
  STEPmodel* model = frame_.Model();
  if (!face || !model) return nullptr;
  // Only Box and Cone use the projection; CopyRoom and CopyStorey ignore it.
  if ((shape == Shape::Box || shape == Shape::Cone) && projection <= 0) {
    frame_.Error("Projection must be specified");
    return nullptr;
  }
  // Checked before anything changes: a refused command leaves the model as it was.
  const int sides = face->has_face_side ? face->has_face_side->GetMemberCount() : 0;
  FaceSide* s0 = face->Side(0);
  FaceSide* s1 = sides > 1 ? face->Side(1) : nullptr;
  // Refused only when both sides exist and a room already uses each; a face with fewer sides gets
  // its missing side in FreeSide.
  if (sides >= 2 && !EditorFrame::IsOutdoorSide(s0) && !EditorFrame::IsOutdoorSide(s1)) {
    frame_.Error(Format("Face '%s' already separating two rooms", IdOf(face)));
    return nullptr;
  }
  CurrentModel(model);
  plat::BeginWaitCursor();
  // The step is named after the face's enclosing element.
  frame_.Undo().Push(model, Format("AddRoom at %s", IdOf(face->RepresentsEnclElem())).c_str());
  FaceSide* other = nullptr;
  FaceSide* free = FreeSide(face, &other);
  Room* room = nullptr;
  bool built = false;
  // CopyStorey makes one room per face and leaves room null, so this shape returns null.
  if (shape == Shape::CopyStorey) {
    built = CopyStorey(face);
  } else {
    auto* cell = new Cell();
    room = NewRoomIn(frame_.FindBuildingOf(face), cell, name);
    // The free side is taken out of every other cell's boundary before the new cell claims it, so
    // it ends up bounding this cell alone.
    for (Cell* c : All<Cell>(model))
      if (c != cell && c->bounded_by) RemoveAll(c->bounded_by, free);
    ListOf(&cell->bounded_by)->Append(free);
    free->faces_cell = cell;
    // The room grows along the normal of the opposite side. When that normal is still zero and the
    // side faces a cell, the cell is initialised to compute it and the normal is read again.
    Vector r = SideNormal(other);
    if (r.Dot(r) < 1e-5 && other && other->faces_cell) {
      other->faces_cell->Initialize();
      r = SideNormal(other);
    }
    // The extrusion distance is the projection negated. With projection 3 and r = (0, 0, 1), the
    // far face lies 3 m below the chosen face.
    const double t = -projection;
    if (shape == Shape::Box) built = ExtrudeBox(cell, face, r, t);
    else if (shape == Shape::Cone) built = ExtrudeCone(cell, face, r, t);
    else built = CopyRoomAcross(cell, face, r, true);
    // A failed build deletes the room just made; the undo step already pushed stays.
    if (!built) {
      frame_.DeleteRoom(room);
      plat::EndWaitCursor();
      return nullptr;
    }
  }
  // The model is cleaned, buildings set up again and the views redrawn only after the room is
  // complete.
  if (hooks_.cleanGeometry) hooks_.cleanGeometry();
  frame_.InitBuildings();
  frame_.RefreshViews(true, true);
  if (room && hooks_.showInTree) hooks_.showInTree(room);
  Modified();
  plat::EndWaitCursor();
  return room;
}

// Extrudes every edge of the face into a side wall of the new cell, then closes the room with a
// top face that faces the new cell on side 0 and the cell named "OutdoorCell" on side 1. Returns
// true in every case.
bool EditCommands::ExtrudeBox(Cell* cell, Face* face, const Vector& r, double t) {
  std::vector<Edge*> edges;
  Each(face->has_edge, [&](STEPheader* h) {
    if (Edge* e = AsEdge(h)) edges.push_back(e);
  });
  for (Edge* e : edges) {
    const Vector a = Position(e->FirstVertex()), b = Position(e->SecondVertex());
    const EditorFrame::Point3 pb{b.x, b.y, b.z}, pa{a.x, a.y, a.z};
    const EditorFrame::Point3 qa{a.x + t * r.x, a.y + t * r.y, a.z + t * r.z};
    const EditorFrame::Point3 qb{b.x + t * r.x, b.y + t * r.y, b.z + t * r.z};
    // Each wall runs b, a, then their shifted copies. A wall that was made is split where it lies
    // in the plane of existing faces.
    if (Face* wall = frame_.NewFace(17, cell, {&pb, &pa, &qa, &qb, &pb})) frame_.SplitCoplanarFaces(wall);
  }
  // The top: towards the new room and, on its other side, the outdoors.
  auto* top = new Face();
  top->NewConstruction();
  EnclosingElement* element = top->RepresentsEnclElem();
  Cell* outdoor = nullptr;
  for (Cell* c : All<Cell>(frame_.Model()))
    if (std::string(c->Id()) == "OutdoorCell") {
      outdoor = c;
      break;
    }
  for (int i = 0; i < 2; ++i) {
    auto* s = new FaceSide();
    s->has_face = top;
    top->Side(i, s);
    Cell* c = i == 0 ? cell : outdoor;
    if (c) {
      c->BoundedBy(s);
      s->faces_cell = c;
    }
    Finish* f = s->NewFinish(element);
    if (i == 1) f->R(0);
  }
  if (!top->has_edge) top->has_edge = new STEPaggr;
  for (Edge* e : edges) {
    const Vector a = Position(e->FirstVertex()), b = Position(e->SecondVertex());
    // Vertices are looked up before they are made, so the top reuses the vertices the walls
    // already created at the shifted points and shares their edges.
    Vertex* vb = frame_.FindOrNewVertex(b.x + t * r.x, b.y + t * r.y, b.z + t * r.z, true);
    Vertex* va = frame_.FindOrNewVertex(a.x + t * r.x, a.y + t * r.y, a.z + t * r.z, true);
    top->has_edge->Append(frame_.FindOrNewEdge(vb, va));
  }
  frame_.SplitCoplanarFaces(top);
  // Run once after all walls and the top exist.
  frame_.ReplaceCoveredEdges();
  return true;
}

// Builds a pyramid: one triangle per edge up to a single apex; no top face is made. False when the
// face has no edges.
bool EditCommands::ExtrudeCone(Cell* cell, Face* face, const Vector& r, double t) {
  std::vector<Edge*> edges;
  Vector apex;
  int count = 0;
  Each(face->has_edge, [&](STEPheader* h) {
    Edge* e = AsEdge(h);
    if (!e) return;
    edges.push_back(e);
    // Both ends of every edge are summed. On a closed loop each corner is counted twice, so the
    // mean is the corners' centroid; for a square (0,0), (2,0), (2,2), (0,2) it is (1,1).
    apex += Position(e->FirstVertex());
    apex += Position(e->SecondVertex());
    count += 2;
  });
  if (!count) return false;
  apex *= 1.0 / count;
  // The apex is the centroid shifted t along r.
  const EditorFrame::Point3 top{apex.x + t * r.x, apex.y + t * r.y, apex.z + t * r.z};
  for (Edge* e : edges) {
    const Vector a = Position(e->FirstVertex()), b = Position(e->SecondVertex());
    const EditorFrame::Point3 pb{b.x, b.y, b.z}, pa{a.x, a.y, a.z};
    if (Face* f = frame_.NewFace(17, cell, {&pb, &pa, &top, &pb})) frame_.SplitCoplanarFaces(f);
  }
  frame_.ReplaceCoveredEdges();
  return true;
}

bool EditCommands::CopyRoomAcross(Cell* cell, Face* face, const Vector& r, bool ask) {
  (void)r;
  // The room already across the chosen face is the one copied; without it, or when it is the new
  // cell itself, false is returned with no message.
  FaceSide* near = face->OppositSide(cell);
  Cell* existing = near ? Typed<Cell>(near->faces_cell) : nullptr;
  if (!existing || existing == cell) return false;
  // The face's loop, normal, area and round are brought up to date before they are compared below.
  if (face->loop.empty()) face->AddVertices();
  face->CalcNormalAndCenter();
  face->CalcArea();
  Face* twin = nullptr;
  Each(existing->bounded_by, [&](STEPheader* h) {
    FaceSide* s = AsSide(h);
    auto* f = s ? Typed<Face>(s->has_face) : nullptr;
    if (!f || f == face) return;
    if (f->loop.empty()) f->AddVertices();
    f->CalcArea();
    const Vector n = SideNormal(s);
    const double len = std::sqrt(n.Dot(n));
    // A twin has the same vertex count, area and round within 0.001, and a normal parallel to the
    // face's within |cos| 0.999 (about 2.6 degrees). When several match, the last one wins.
    if (f->loop.size() == face->loop.size() && std::fabs(f->area - face->area) <= 0.001 &&
        std::fabs(f->round - face->round) <= 0.001 && len > 0 && std::fabs(face->normal.Dot(n)) / len >= 0.999)
      twin = f;
  });
  if (!twin || twin->loop.empty() || face->loop.empty()) {
    // Only an interactive call reports the reason; CopyStorey passes false and skips silently.
    if (ask)
      frame_.Error(Format("No Face parallel with Face '%s' has been found,\nor the parallel faces has not the same "
                          "area, round or number of vertices.",
                          IdOf(face)));
    return false;
  }
  const Vector first = Position(twin->loop.front());
  Vector nearest;
  double best = -1;
  // The face vertex nearest the twin's first vertex fixes the translation, and ties keep the later
  // vertex. A twin starting at (0,0,0) matched with (0,0,3) moves the copy 3 m up.
  for (Vertex* v : face->loop) {
    const Vector p = Position(v);
    const double d = (p.x - first.x) * (p.x - first.x) + (p.y - first.y) * (p.y - first.y) +
                     (p.z - first.z) * (p.z - first.z);
    if (best < 0 || d <= best) {
      best = d;
      nearest = p;
    }
  }
  const EditorFrame::Point3 move{nearest.x - first.x, nearest.y - first.y, nearest.z - first.z};
  // Every twin vertex, once moved, must land within 0.001 m on some face vertex, or the rooms are
  // not translates of each other.
  for (Vertex* v : twin->loop) {
    const Vector p = Position(v);
    bool met = false;
    for (Vertex* w : face->loop) {
      const Vector q = Position(w);
      if (std::fabs(p.x + move.x - q.x) <= 0.001 && std::fabs(p.y + move.y - q.y) <= 0.001 &&
          std::fabs(p.z + move.z - q.z) <= 0.001)
        met = true;
    }
    if (!met) {
      if (ask) frame_.Error(Format("Face '%s' can not be translated to match Face '%s'", IdOf(twin), IdOf(face)));
      return false;
    }
  }
  std::vector<Face*> faces;
  // The twin is left out because the chosen face already takes its place in the new room.
  Each(existing->bounded_by, [&](STEPheader* h) {
    FaceSide* s = AsSide(h);
    auto* f = s ? Typed<Face>(s->has_face) : nullptr;
    if (f && f != twin) faces.push_back(f);
  });
  for (Face* f : faces) {
    if (f->loop.empty()) f->AddVertices();
    // Each copy goes into the new cell at the same offset and is split against coplanar faces.
    if (Face* copy = frame_.CopyFace(cell, 17, f, move)) frame_.SplitCoplanarFaces(copy);
  }
  frame_.ReplaceCoveredEdges();
  Room* mine = Typed<Room>(cell->Represents());
  Room* theirs = Typed<Room>(existing->Represents());
  // The new room gets the same room type as the room it was copied from.
  if (mine && theirs) mine->has_type = theirs->has_type;
  // Only an interactive call updates the view; CopyStorey updates once after all its rooms.
  if (ask && hooks_.updateView) hooks_.updateView();
  return true;
}

// Makes one room above or beside every face coplanar with the chosen one, each copying the room
// across that face. Faces with no free side, and faces whose copy fails, are passed over without a
// message. Always true.
bool EditCommands::CopyStorey(Face* face) {
  STEPmodel* model = frame_.Model();
  ModelList all(model, Face::kType);
  face->CalcNormalAndCenter();
  ObjectList group;
  // The chosen face seeds the group, so it gets a room too.
  group.Add(face);
  CollectCoplanarFaces(face->normal, nullptr, face, all, group);
  Building* building = frame_.FindBuildingOf(face);
  std::vector<Face*> faces;
  for (ObjectList::Entry* e = group.First(); e; e = e->next)
    if (auto* f = Typed<Face>(e->key)) faces.push_back(f);
  for (Face* f : faces) {
    FaceSide* other = nullptr;
    FaceSide* free = FreeSide(f, &other);
    if (!free) continue;
    auto* cell = new Cell();
    Room* room = NewRoomIn(building, cell, {});
    for (Cell* c : All<Cell>(model))
      if (c != cell && c->bounded_by) RemoveAll(c->bounded_by, free);
    ListOf(&cell->bounded_by)->Append(free);
    free->faces_cell = cell;
    Vector r = SideNormal(other);
    if (r.Dot(r) < 1e-5 && other && other->faces_cell) {
      other->faces_cell->Initialize();
      r = SideNormal(other);
    }
    // A room whose copy fails is deleted again, leaving no empty room behind.
    if (!CopyRoomAcross(cell, f, r, false)) frame_.DeleteRoom(room);
  }
  if (hooks_.updateView) hooks_.updateView();
  return true;
}

// ---- Faces and edges ----------------------------------------------------------------------

void EditCommands::OnAddFace() {
  STEPmodel* model = frame_.Model();
  std::vector<Vertex*>& sel = frame_.SelectedVertices();
  std::vector<Edge*>& edges = frame_.SelectedEdges();
  std::vector<Vertex*> v;
  // Three vertices come either from the first three selected, or from one vertex and the two ends
  // of a selected edge that does not end at it.
  if (sel.size() >= 3) {
    v = {sel[0], sel[1], sel[2]};
  } else if (sel.size() == 1 && edges.size() == 1 && edges[0]->FirstVertex() != sel[0] &&
             edges[0]->SecondVertex() != sel[0]) {
    v = {sel[0], edges[0]->FirstVertex(), edges[0]->SecondVertex()};
  }
  // An edge with a missing end leaves a null vertex, which counts as a wrong selection.
  if (v.size() != 3 || !v[1] || !v[2]) {
    Info("Select three Vertices,\nor one Edge and a Vertex that belong to the same Room.");
    return;
  }
  const Vector p0 = Position(v[0]), p1 = Position(v[1]), p2 = Position(v[2]);
  Vector a(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z), b(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z), n;
  // The face's normal is the cross product of the two edge vectors from the first vertex. A
  // squared length under 1e-5 means the three points are collinear.
  a.Cross(b, n);
  if (n.Dot(n) < 1e-5) {
    frame_.Error("The three Vertices must not lie on the same line");
    return;
  }
  Cell* cell = nullptr;
  for (Cell* c : All<Cell>(model))
    if (c->VxBelongsTo(v[0]) && c->VxBelongsTo(v[1]) && c->VxBelongsTo(v[2])) {
      cell = c;
      break;
    }
  if (!cell) {
    frame_.Error("The three Vertices must be adjacent to the same Cell");
    return;
  }
  for (STEPlist* l = cell->bounded_by ? cell->bounded_by->first : nullptr; l; l = l->next) {
    FaceSide* s = AsSide(l->value.inst);
    Face* f = s ? Typed<Face>(s->has_face) : nullptr;
    if (!f) continue;
    int count = 0;
    Each(f->has_edge, [&](STEPheader* h) {
      if (Edge* e = AsEdge(h))
        for (Vertex* x : v) count += (e->FirstVertex() == x) + (e->SecondVertex() == x);
    });
    // On a closed loop each vertex ends two edges, so three vertices of one face give 6 matches.
    // More than 5 therefore means a face of the cell already holds all three.
    if (count > 5) {
      frame_.Error(Format("The three Vertices belong all to the Face '%s'", IdOf(f)));
      return;
    }
  }
  CurrentModel(model);
  frame_.Undo().Push(model, "AddFace");
  // The new face lies in the plane n . p + d = 0, with d taken from the first vertex.
  frame_.AddFace(cell, n.x, n.y, n.z, -n.Dot(p0));
  sel.clear();
  frame_.RefreshViews(true, true);
  Modified();
}

void EditCommands::OnAddEdge() {
  STEPmodel* model = frame_.Model();
  std::vector<Vertex*>& sel = frame_.SelectedVertices();
  if (sel.size() != 2) {
    Info("Select two Vertices\nthat belong to the same Face.\nThe new Edge will connect the two.");
    return;
  }
  Face* face = nullptr;
  // The first face in model order that holds both vertices is the one split.
  for (Face* f : All<Face>(model))
    if (f->VxBelongsTo(sel[0]) && f->VxBelongsTo(sel[1])) {
      face = f;
      break;
    }
  if (!face) {
    frame_.Error("The selected Vertices must belong to the same Face");
    return;
  }
  CurrentModel(model);
  frame_.Undo().Push(model, Format("Add Edge at %s", IdOf(face->RepresentsEnclElem())).c_str());
  frame_.SplitFace(face, sel[0], sel[1], nullptr);
  sel.clear();
  frame_.RefreshViews(true, true);
  Modified();
}

bool EditCommands::CanSplitFace() const {
  // The selection accessors are non-const, hence the cast in this const query.
  auto& f = const_cast<EditorFrame&>(frame_);
  return f.SelectedVertices().size() == 2 && Typed<Face>(f.CurrentObject());
}

bool EditCommands::CanSplitEdge() const {
  auto& f = const_cast<EditorFrame&>(frame_);
  return f.SelectedEdges().size() == 1 && f.SelectedVertices().size() <= 1;
}

void EditCommands::OnSplitFace() {
  auto* face = Typed<Face>(frame_.CurrentObject());
  std::vector<Vertex*>& sel = frame_.SelectedVertices();
  // More than two selected vertices are accepted; only the first two are used.
  if (!face || sel.size() < 2 || !face->VxBelongsTo(sel[0]) || !face->VxBelongsTo(sel[1])) {
    Info("Select two Vertices of the selected Face");
    return;
  }
  CurrentModel(frame_.Model());
  frame_.Undo().Push(frame_.Model(), Format("Split %s", IdOf(face->RepresentsEnclElem())).c_str());
  // When the split fails, the selection stays and the views are not redrawn.
  if (!frame_.SplitFace(face, sel[0], sel[1], nullptr)) return;
  sel.clear();
  frame_.RefreshViews(true, true);
  Modified();
}

void EditCommands::OnSplitEdge() {
  std::vector<Edge*>& edges = frame_.SelectedEdges();
  std::vector<Vertex*>& sel = frame_.SelectedVertices();
  if (edges.empty()) return;
  Edge* edge = edges[0];
  Vertex* from = sel.empty() ? nullptr : sel[0];
  Vector at;
  // With no vertex selected the edge is split at its midpoint.
  if (!from) {
    const Vector a = Position(edge->FirstVertex()), b = Position(edge->SecondVertex());
    at = Vector((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
  } else {
    // "Vextex" is spelt so in the message the user sees.
    if (edge->FirstVertex() != from && edge->SecondVertex() != from) {
      frame_.Error(Format("Vextex '%s' is not a member of Edge '%s'", IdOf(from), IdOf(edge)));
      return;
    }
    double length = SplitLength();
    if (hooks_.askSplitLength && !hooks_.askSplitLength(length)) return;
    // Without a dialog hook no length can be chosen, so the command ends without change.
    if (!hooks_.askSplitLength) return;  // no dialog: nothing chosen
    // Kept before the range checks, so a refused length is offered again next time.
    SplitLength() = length;
    const double e = edge->edge_length;
    if (length < 1e-4) {
      frame_.Error("Length must be > 0.");
      return;
    }
    // The new point must lie at least 1e-4 m from both ends of the edge.
    if (length > e - 1e-4) {
      char text[160];
      std::snprintf(text, sizeof text, "The length (%g) is more than the edge length %g.", length, e);
      frame_.Error(text);
      return;
    }
    Vertex* to = edge->Opposit(from);
    if (!PointOf(from) || !PointOf(to) || e <= 1e-5) return;
    const Vector s = Position(from), o = Position(to);
    // The length is measured from the selected vertex along the stored edge_length. With an edge
    // of 4 m and a length of 1 m, k is 0.25 and the point lies a quarter of the way to the other
    // end.
    const double k = length / e;
    at = Vector(s.x + k * (o.x - s.x), s.y + k * (o.y - s.y), s.z + k * (o.z - s.z));
  }
  CurrentModel(frame_.Model());
  frame_.Undo().Push(frame_.Model(), Format("Split %s", IdOf(edge)).c_str());
  // The edge leaves the selection before it is split, and both selections are cleared afterwards.
  edges.erase(edges.begin());
  Face* split = frame_.SplitEdgeAt(edge, frame_.FindOrNewVertex(at.x, at.y, at.z, true));
  edges.clear();
  sel.clear();
  frame_.RefreshViews(false, true);
  if (split && frame_.CurrentObject()) frame_.SetCurrentObject(frame_.CurrentObject());
  Modified();
}

// ---- Delete --------------------------------------------------------------------------------

void EditCommands::OnDelete() {
  // A selected vertex is handled first, then selected edges, then the current object; only one of
  // these runs.
  std::vector<Vertex*>& sel = frame_.SelectedVertices();
  if (!sel.empty()) {
    Vertex* v = sel[0];
    // The id is read before deleting, since the vertex may be gone afterwards.
    const std::string id = IdOf(v);
    if (frame_.DeleteVertex(v, true)) Modified();
    else frame_.Error(Format("Not possible to delete '%s'", id));
    return;
  }
  if (!frame_.SelectedEdges().empty()) {
    DeleteSelectedEdges();
    return;
  }
  STEPheader* object = frame_.CurrentObject();
  STEPmodel* model = frame_.Model();
  if (!object || !model) return;
  const std::string question = Format("Delete '%s'", IdOf(object));
  // Rooms, faces, enclosing elements and buildings are deleted here; the tree deletes the kinds
  // tested next.
  const bool known = object->IsKindOf(Space::kType) || Typed<Face>(object) ||
                     object->IsKindOf(EnclosingElement::kType) || Typed<Building>(object);
  if (!known) {
    // Zones, sites, systems, schedules, elements and materials are the tree's to delete; for any
    // other kind nobody deletes anything, so nothing is asked or recorded.
    const int t = object->Type();
    const bool tree = t == ThermalZone::kType || t == Site::kType || t == Schedule::kType || t == System::kType ||
                      object->IsKindOf(BuildingElement::kType) || object->IsKindOf(FinishMaterial::kType) ||
                      object->IsKindOf(PvMaterial::kType);
    // Tree-owned kinds need the hook and the user's yes before a step is recorded.
    if (!tree || !hooks_.treeDelete || !frame_.Ask(question)) return;
    frame_.Undo().Push(model, question.c_str());
    frame_.SelectedVertices().clear();
    frame_.SelectedEdges().clear();
    hooks_.treeDelete();
    return;
  }
  // A delete that would be refused is refused before anything is asked or recorded: no undo
  // step, no change mark.
  Face* face = Typed<Face>(object) ? Typed<Face>(object)
               : object->IsKindOf(EnclosingElement::kType) ? static_cast<EnclosingElement*>(object)->represented_by
                                                          : nullptr;
  if (const std::string why = frame_.FaceDeleteRefusal(face); !why.empty()) {
    frame_.Error(why);
    return;
  }
  if (!frame_.Ask(question)) return;
  CurrentModel(model);
  frame_.Undo().Push(model, question.c_str());
  frame_.SelectedVertices().clear();
  frame_.SelectedEdges().clear();
  // The tree item above is taken before the delete, so the selection can move there afterwards.
  // The deleted object itself never qualifies.
  STEPheader* above = hooks_.objectAboveInTree ? hooks_.objectAboveInTree() : nullptr;
  if (above == object) above = nullptr;
  if (object->IsKindOf(Space::kType)) {
    STEPheader* next = frame_.DeleteRoom(static_cast<Space*>(object));
    frame_.SetCurrentObject(next);
  } else if (auto* f = Typed<Face>(object)) {
    frame_.RemoveFace(f, true);
  } else if (object->IsKindOf(EnclosingElement::kType)) {
    frame_.RemoveFace(static_cast<EnclosingElement*>(object)->represented_by, true);
  } else if (auto* b = Typed<Building>(object)) {
    // Deleting a building also lets the owner drop objects left unused, so the item above is not
    // trusted afterwards.
    frame_.DeleteBuilding(b);
    if (hooks_.removeUnusedObjects) hooks_.removeUnusedObjects();
    frame_.SetCurrentObject(nullptr);
    above = nullptr;
  }
  frame_.RefreshViews(true, true);
  // The item above may have gone with the deleted object.
  if (above) {
    bool alive = false;
    // Walks every instance of the model and stops at the first match.
    for (STEPheader* h = model->Inst(); h && !alive; h = h->NextHead()) alive = h == above;
    if (!alive) above = nullptr;
  }
  frame_.SetCurrentObject(above);
  if (above && hooks_.showInTree) hooks_.showInTree(above);
  Modified();
}

// Merges the two parallel faces on each side of every selected edge into one, and joins the
// collinear edges left at the edge's ends. One question covers the whole selection.
void EditCommands::DeleteSelectedEdges() {
  if (!frame_.Ask("Delete selected Edge(s)")) return;
  STEPmodel* model = frame_.Model();
  std::vector<Face*> faces = All<Face>(model);
  // A copy, since the loop erases edges from the frame's own selection.
  const std::vector<Edge*> selected = frame_.SelectedEdges();
  bool pushed = false;
  // IsMember gives a negative value for a non-member.
  auto holds = [](Face* f, Edge* e) { return f->has_edge && f->has_edge->IsMember(e) >= 0; };
  for (Edge* edge : selected) {
    std::vector<Face*> on;
    for (Face* f : faces)
      if (holds(f, edge)) on.push_back(f);
    // An edge on one face or on three faces cannot merge two faces; it is reported and the next
    // edge is tried.
    if (on.size() != 2) {
      char text[256];
      std::snprintf(text, sizeof text,
                    "Edge '%s' can not be deleted because it belongs to %d Faces.\nIt must separate two parallel "
                    "Faces to be deleted.",
                    edge->Id(), static_cast<int>(on.size()));
      plat::MessageBox(frame_.Window(), text, "Vexo", plat::MB_OK | plat::MB_ICONWARNING);
      continue;
    }
    Face* f1 = on[0];
    Face* f2 = on[1];
    f1->CalcNormalAndCenter();
    f2->CalcNormalAndCenter();
    if (1 - std::fabs(f1->normal.Dot(f2->normal)) > kParallel) {
      plat::MessageBox(frame_.Window(),
                       Format("Faces '%s' and '%s' must be parallel to delete '%s'.", IdOf(f1), IdOf(f2), IdOf(edge)),
                       "Vexo", plat::MB_OK | plat::MB_ICONWARNING);
      continue;
    }
    // At most one undo step for the whole selection, recorded just before the first edge that
    // passes; when every edge is refused nothing is recorded.
    if (!pushed) {
      frame_.Undo().Push(model, "Delete Edges");
      pushed = true;
    }
    // The current object moves off f2 before f2 is deleted.
    if (frame_.CurrentObject() == f2) frame_.SetCurrentObject(f1);
    // The ends are kept before the edge is deleted, for the joining step below.
    Vertex* ends[2] = {edge->FirstVertex(), edge->SecondVertex()};
    RemoveAll(f1->has_edge, edge);
    RemoveAll(f2->has_edge, edge);
    frame_.SelectedEdges().erase(std::remove(frame_.SelectedEdges().begin(), frame_.SelectedEdges().end(), edge),
                                 frame_.SelectedEdges().end());
    delete edge;
    std::vector<Edge*> rest;
    Each(f2->has_edge, [&](STEPheader* h) {
      if (Edge* e = AsEdge(h)) rest.push_back(e);
    });
    // Edges f1 already holds lie between the two faces and are dropped from f1; every other edge
    // of f2 moves to f1.
    for (Edge* e : rest) {
      if (holds(f1, e)) RemoveAll(f1->has_edge, e);
      else ListOf(&f1->has_edge)->Append(e);
    }
    EnclosingElement* e1 = f1->RepresentsEnclElem();
    EnclosingElement* e2 = f2->RepresentsEnclElem();
    // Windoors and openings of f2's element move to f1's element before f2 goes.
    if (e1 && e2 && e2->includes_segments) {
      Each(e2->includes_segments, [&](STEPheader* h) { ListOf(&e1->includes_segments)->Append(h); });
      e2->includes_segments->Clear();
    }
    // f2 leaves the face list first, so neither the end-joining below nor later edges see it.
    faces.erase(std::remove(faces.begin(), faces.end(), f2), faces.end());
    if (e2) frame_.DeleteEnclElem(e2, true);
    else frame_.DeleteFace(f2, true);
    // At each end the two collinear edges left become one.
    for (Vertex* v : ends) {
      std::vector<Edge*> at;
      for (Face* f : faces)
        Each(f->has_edge, [&](STEPheader* h) {
          Edge* e = AsEdge(h);
          if (e && (e->FirstVertex() == v || e->SecondVertex() == v) && std::find(at.begin(), at.end(), e) == at.end())
            at.push_back(e);
        });
      // Only a vertex where exactly two edges meet is joined; a corner with three or more edges
      // stays.
      if (at.size() != 2) continue;
      Edge* a = at[0];
      Edge* b = at[1];
      a->CalcLength();
      b->CalcLength();
      Vector* da = a->CalcDirVect();
      Vector* db = b->CalcDirVect();
      if (!da || !db || 1 - std::fabs(da->Dot(*db)) > kParallel) continue;
      Vertex* far = b->Opposit(v);
      // Edge a is stretched to b's far end, and b is then taken out of every face's edge list.
      if (a->FirstVertex() == v) a->FirstVertex(far);
      else a->SecondVertex(far);
      a->CalcLength();
      a->CalcDirVect();
      for (Face* f : faces) RemoveAll(f->has_edge, b);
    }
  }
  frame_.SelectedEdges().clear();
  frame_.RefreshViews(true, true);
  if (frame_.CurrentObject() && hooks_.showInTree) hooks_.showInTree(frame_.CurrentObject());
  Modified();
}

// ---- Windoors, openings and PV arrays -----------------------------------------------------

namespace {

// Type codes passed to NewFace for kinds 0, 1 and 2, in the order of kKindName.
constexpr int kKindType[] = {23, 22, 25};
constexpr const char* kKindName[] = {"Windoor", "Opening", "PvArray"};

// The face of the element of the current object (a face, or an element with a face).
void CurrentWall(STEPheader* current, EnclosingElement*& wall, Face*& face) {
  // Both outputs are null when the current object is neither a face nor an enclosing element.
  wall = nullptr;
  face = Typed<Face>(current);
  if (face) wall = face->RepresentsEnclElem();
  else if (current && current->IsKindOf(EnclosingElement::kType)) {
    wall = static_cast<EnclosingElement*>(current);
    face = Typed<Face>(wall->represented_by);
  }
}

// The sides of an inserted element's face look into the cells that the wall's sides face.
void TakeSides(Face* made, Face* wall) {
  for (int i = 0; i < 2; ++i) {
    FaceSide* to = made->Side(i);
    FaceSide* from = wall->has_face_side && wall->has_face_side->GetMemberCount() > i ? wall->Side(i) : nullptr;
    // A side is copied only when both faces have it.
    if (!to || !from) continue;
    // The element's sides face the same cells and share the normals of the wall's sides.
    to->faces_cell = from->faces_cell;
    to->has_normal = from->has_normal;
  }
}

}  // namespace

// One layout shared by every batch, kept from one windoor dialog to the next.
EditCommands::WindoorLayout& EditCommands::RememberedLayout() {
  static WindoorLayout layout;
  return layout;
}
double& EditCommands::RememberedDt() {
  // Frame width dt in metres for InsertWindoor, starting at 0.03 and kept from one call to the
  // next.
  static double dt = 0.03;
  return dt;
}
double& EditCommands::RememberedDt0() {
  // Distance dt0 from inner shells in metres, starting at 0.05 and kept from one call to the next.
  static double dt0 = 0.05;
  return dt0;
}

bool EditCommands::CanAddWindoors() const {
  EnclosingElement* wall;
  Face* face;
  CurrentWall(frame_.CurrentObject(), wall, face);
  // Enables the menu on the wall alone; the edge and vertex selection is checked in WindoorRefusal
  // when the command runs.
  return wall && wall->IsKindOf(Construction::kType) && wall->Type() != Windoor::kType;
}

// Checks run wall first, then edge count, vertex count and their relation, so the first failed
// rule is the one named.
std::string EditCommands::WindoorRefusal() const {
  EnclosingElement* wall;
  Face* face;
  CurrentWall(frame_.CurrentObject(), wall, face);
  if (!wall || !face) return "No wall is current.";
  if (wall->Type() == Windoor::kType) return "The current object is a window or door, not a wall.";
  if (!wall->IsKindOf(Construction::kType)) return "The current object is not a wall.";
  const std::vector<Vertex*>& vs = frame_.SelectedVertices();
  const std::vector<Edge*>& es = frame_.SelectedEdges();
  if (es.size() != 1)
    return es.empty() ? "No edge is selected." : plat::Format("%zu edges are selected; one is needed.", es.size());
  if (vs.size() != 1)
    return vs.empty() ? "No vertex is selected." : plat::Format("%zu vertices are selected; one is needed.", vs.size());
  Edge* edge = es[0];
  if (!face->has_edge || face->has_edge->IsMember(edge) < 0) return "The selected edge is not an edge of the wall.";
  if (edge->FirstVertex() != vs[0] && edge->SecondVertex() != vs[0])
    return "The selected vertex is not an end of the selected edge.";
  return {};
}

// The outputs are filled even when the command is refused; only true promises they are usable.
bool EditCommands::WallForWindoors(EnclosingElement*& wall, Face*& face, Vertex*& vertex, Edge*& edge) {
  CurrentWall(frame_.CurrentObject(), wall, face);
  std::vector<Vertex*>& vs = frame_.SelectedVertices();
  std::vector<Edge*>& es = frame_.SelectedEdges();
  vertex = vs.size() == 1 ? vs[0] : nullptr;
  edge = es.size() == 1 ? es[0] : nullptr;
  const std::string why = WindoorRefusal();
  if (!why.empty()) {
    Info(why + "\n\n" + kWindoorHint);
    return false;
  }
  return true;
}

std::unique_ptr<EditCommands::WindoorBatch> EditCommands::BeginWindoors(int kind, const Vector& view) {
  EnclosingElement* wall;
  Face* face;
  Vertex* vertex;
  Edge* edge;
  // Kinds outside 0 to 2 give no batch and show no message.
  if (kind < 0 || kind > 2 || !WallForWindoors(wall, face, vertex, edge)) return nullptr;
  if (face->loop.empty()) face->AddVertices();
  face->CalcNormalAndCenter();
  if (face->loop.empty()) return nullptr;
  moving::LocalFrame local;
  if (!moving::WindoorFrame(vertex, edge, face, plan::Point{view.x, view.y, view.z}, local)) return nullptr;
  auto batch = std::unique_ptr<WindoorBatch>(new WindoorBatch(*this, kind, wall, face, static_cast<int>(face->loop.size())));
  // A reversed frame lays the items towards negative u, which Apply does by negating every u.
  batch->mirror_ = local.reversed;
  batch->local_ = local;
  for (Vertex* v : face->loop) {
    const Vector p = Position(v);
    const double (*m)[4] = local.toLocal;
    const double u = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
    const double w = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
    // Outline points are local metres times 100, truncated to whole centimetres: u = 1.234 m
    // becomes 123. The capacity equals the loop size, so the outline is complete once this loop
    // ends.
    batch->outline_.AddPoint(static_cast<int>(u * 100), static_cast<int>(w * 100));
  }
  return batch;
}

// Maps plane coordinates (u, v) back to the model with the row-vector toWorld matrix; the local
// third coordinate is 0.
Vector EditCommands::WindoorBatch::ToModel(double u, double v) const {
  const double (*m)[4] = local_.toWorld;
  return Vector(u * m[0][0] + v * m[1][0] + m[3][0], u * m[0][1] + v * m[1][1] + m[3][1],
                u * m[0][2] + v * m[1][2] + m[3][2]);
}

// Lays xItems by yItems rectangles in the wall's plane and returns how many were made in this
// call. Column i and row j start at distance + i (width + xSpacing) along u and offset + j (height
// + ySpacing) along v.
int EditCommands::WindoorBatch::Apply(const WindoorLayout& l) {
  EditorFrame& frame = owner_.frame_;
  STEPmodel* model = frame.Model();
  if (!model) return 0;
  CurrentModel(model);
  const double s = mirror_ ? -1 : 1;
  const double stepX = s * (l.width + l.xSpacing), stepY = l.height + l.ySpacing;
  int made = 0;
  for (int i = 0; i < l.xItems; ++i)
    for (int j = 0; j < l.yItems; ++j) {
      // For distance 0.5, width 1.2 and xSpacing 0.3, unmirrored, column 1 spans u from 2.0 to
      // 3.2.
      const double a = s * l.distance + i * stepX, c = s * (l.distance + l.width) + i * stepX;
      const double b = l.offset + j * stepY, e = l.offset + l.height + j * stepY;
      const double corners[4][2] = {{a, b}, {c, b}, {c, e}, {a, e}};
      bool inside = true;
      // All four corners, in centimetres, must lie strictly inside the outline; a corner on the
      // wall's edge counts as outside.
      for (const auto& k : corners)
        inside = inside && outline_.Contains(plan::ScreenPolygon::P{static_cast<int>(k[0] * 100), static_cast<int>(k[1] * 100)});
      // Declining stops the whole batch; the elements already made stay and are counted.
      if (!inside && plat::MessageBox(frame.Window(),
                                      "At least one Windoor or Opening is outside the Wall.\nDo you accept anyway?",
                                      "Vexo", plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES) {
        frame.RefreshViews(true, true);
        return made;
      }
      EditorFrame::Point3 p[4];
      for (int k = 0; k < 4; ++k) {
        const Vector m = ToModel(corners[k][0], corners[k][1]);
        p[k] = {m.x, m.y, m.z};
      }
      // One undo step per batch, recorded just before its first element, so later Apply calls on
      // the same batch add none.
      if (undoPending_) {
        frame.Undo().Push(model, Format("Add %s to %s", kKindName[kind_], IdOf(wall_)).c_str());
        undoPending_ = false;
      }
      Face* f = frame.NewFace(kKindType[kind_], nullptr, {&p[0], &p[1], &p[2], &p[3], &p[0]});
      EnclosingElement* element = f ? f->RepresentsEnclElem() : nullptr;
      // A rectangle NewFace could not make is skipped and not counted.
      if (!element) continue;
      ListOf(&wall_->includes_segments)->Append(element);
      // The batch's first element takes the name as given, and later ones add the batch count.
      // With "W": W, W-1, W-2, even across Apply calls.
      if (!l.name.empty())
        element->Id(made_ == 0 ? l.name.c_str() : (l.name + "-" + std::to_string(made_)).c_str());
      TakeSides(f, face_);
      ++made_;
      ++made;
    }
  frame.RefreshViews(true, true);
  return made;
}

void EditCommands::EndWindoors() {
  frame_.SelectedVertices().clear();
  frame_.SelectedEdges().clear();
  frame_.RefreshViews(false, true);
  Modified();
}

bool EditCommands::CheckInsertWindoor() {
  EnclosingElement* wall;
  Face* face;
  CurrentWall(frame_.CurrentObject(), wall, face);
  if (!wall || !face || !frame_.Model()) return false;
  // Only a wall with no windoors or openings yet takes a full insertion.
  if (wall->includes_segments && wall->includes_segments->GetMemberCount() > 0) {
    frame_.Error("The Wall includes already Windoors or Openings");
    return false;
  }
  if (wall->Type() == Windoor::kType || wall->Type() == Hole::kType) {
    frame_.Error("The selected object is a Windoor or Opening");
    return false;
  }
  return true;
}

// Fills the wall with one windoor or opening. The wall's outline, taken into its own plane, is
// shrunk by dt and then clipped to any inner shell faces shrunk by dt0. The result is mapped back
// into the model.
bool EditCommands::InsertWindoor(bool windoor, double dt, double dt0) {
  if (!CheckInsertWindoor()) return false;
  EnclosingElement* wall;
  Face* face;
  CurrentWall(frame_.CurrentObject(), wall, face);
  STEPmodel* model = frame_.Model();
  // Kept before the checks, so refused values come back in the next dialog.
  RememberedDt() = dt;
  RememberedDt0() = dt0;
  // Loop, normal and area are computed only when the loop is empty; otherwise they are taken as
  // they stand.
  if (face->loop.empty()) {
    face->AddVertices();
    face->CalcNormalAndCenter();
    face->CalcArea();
  }
  // Each refusal says why: the dialog has closed and nothing else would show it.
  const char* kind = windoor ? "Windoor" : "Opening";
  auto refuse = [&](const std::string& why) {
    frame_.Error(why);
    return false;
  };
  if (face->loop.size() < 3 || std::fabs(face->area) < 0.001)
    return refuse(plat::Format("The Wall '%s' has no area to hold a %s", IdOf(wall).c_str(), kind));
  if (dt <= 1e-5) return refuse("The frame dt must be more than 0 m");
  Matrix4d m;
  double depth = 0;
  // Trans2d gives the matrix into the wall's plane and the plane's depth; the way back places the
  // points at -depth.
  if (!face->Trans2d(m, depth, false)) return refuse(plat::Format("The Wall '%s' does not lie in one plane", IdOf(wall).c_str()));
  auto toPlane = [&m](const Vector& p) {
    Vector4d q(p.x, p.y, p.z), out;
    m.Mult(q, out);
    return out;
  };
  XPolygon2D outline;
  for (Vertex* v : face->loop) {
    const Vector4d q = toPlane(Position(v));
    outline.AddVertex(q.x, q.y);
  }
  std::unique_ptr<XPolygon2D> shrunk(outline.Shrink(dt));
  // Shrink may return null or fewer than three vectors when dt eats the whole wall.
  if (!shrunk || shrunk->Vectors() < 3)
    return refuse(plat::Format("A frame of dt = %g m leaves nothing of the Wall '%s' for a %s", dt, IdOf(wall).c_str(), kind));
  std::vector<std::pair<double, double>> result;
  for (XVector2D* v = shrunk->First(); v; v = v->next) result.push_back({v->x0, v->y0});
  // An inner shell face inside the wall narrows the element to it, dt0 from its outline.
  for (int i = 0; i < 2 && face->loop.size() > 2; ++i) {
    FaceSide* side = face->has_face_side && face->has_face_side->GetMemberCount() > i ? face->Side(i) : nullptr;
    Face* shell = side ? side->shell_face : nullptr;
    if (!shell) continue;
    if (shell->loop.empty()) {
      shell->AddVertices();
      shell->CalcNormalAndCenter();
      shell->CalcArea();
    }
    if (std::fabs(shell->area) < 0.001) continue;
    const Vector n = shell->normal, c = shell->center;
    XPolygon2D inner;
    for (Vertex* v : shell->loop) {
      Vector l = Position(v);
      // Each shell vertex is first moved along the shell's normal onto the plane through its
      // centre, then mapped into the wall's plane.
      const double k = (n.Dot(c) - n.Dot(l)) / n.Dot(n);
      l += Vector(k * n.x, k * n.y, k * n.z);
      const Vector4d q = toPlane(l);
      inner.AddVertex(q.x, q.y);
    }
    // A dt0 of 1e-5 m or less clips to the shell's outline itself.
    std::unique_ptr<XPolygon2D> narrowed(dt0 > 1e-5 ? inner.Shrink(dt0) : nullptr);
    XPolygon2D* clip = narrowed ? narrowed.get() : &inner;
    XRegion2D region;
    // The region keeps its polygon for the clip (closing one frees it).
    XPolygon2D* current = region.OpenPolygon(nullptr, 1);
    for (const auto& [x, y] : result) current->AddVertex(x, y);
    current->AddVectors();
    std::unique_ptr<XRegion2D> inside(region.ClipInside(clip));
    result.clear();
    // Only the first polygon of the clipped region is kept.
    if (XPolygon2D* first = inside ? inside->First() : nullptr)
      for (XVector2D* v = first->First(); v; v = v->next) result.push_back({v->x0, v->y0});
    if (result.empty())
      return refuse(plat::Format("Nothing of the Wall '%s' is left for a %s within dt0 = %g m of the adjoining "
                           "constructions; make dt or dt0 smaller",
                           IdOf(wall).c_str(), kind, dt0));
  }
  if (result.size() < 3)
    return refuse(plat::Format("A frame of dt = %g m leaves nothing of the Wall '%s' for a %s", dt, IdOf(wall).c_str(), kind));
  Matrix4d back;
  // A near-zero value from Inverse counts as a plane that cannot be mapped back.
  if (std::fabs(m.Inverse(back)) < 1e-12) return refuse(plat::Format("The Wall '%s' does not lie in one plane", IdOf(wall).c_str()));
  CurrentModel(model);
  // The undo step comes only after every check, so a refused insertion records nothing.
  frame_.Undo().Push(model, Format("Insert %s in %s", windoor ? "Windoor" : "Opening", IdOf(wall)).c_str());
  std::vector<EditorFrame::Point3> points;
  for (const auto& [x, y] : result) {
    Vector4d q(x, y, -depth), out;
    back.Mult(q, out);
    points.push_back({out.x, out.y, out.z});
  }
  // 23 and 22 are the codes kKindType gives for windoors and openings.
  Face* made = frame_.NewFaceFromPoints(windoor ? 23 : 22, nullptr, points.data(), static_cast<int>(points.size()));
  EnclosingElement* element = made ? made->RepresentsEnclElem() : nullptr;
  if (!element) return refuse(plat::Format("The %s could not be made in the Wall '%s'", kind, IdOf(wall).c_str()));
  ListOf(&wall->includes_segments)->Append(element);
  // The element takes the cells and normals of the wall's sides.
  TakeSides(made, face);
  frame_.RefreshViews(true, true);
  frame_.SetCurrentObject(made);
  if (hooks_.showInTree) hooks_.showInTree(made);
  Modified();
  return true;
}

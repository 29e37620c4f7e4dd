// The frame's topology operations: finding and creating vertices, edges and faces, splitting
// and merging.
#include <cmath>
#include <cstdio>
#include <string>

#include "editor/editor_frame.h"
#include "walk.h"

using namespace edwalk;
using zanmdl::PointOf;

namespace {
// Coordinates within this distance on every axis count as the same point, a box test rather than a
// true distance.
constexpr double kSamePoint = 1e-5;
// Tolerance on 1 - |dot| between edge directions in ClassifyEdgeChain.
constexpr double kCollinear = 3.141592654 / 18000;

// A vertex without geometry never matches.
bool AtPoint(Vertex* v, double x, double y, double z) {
  Vector3d* p = PointOf(v);
  return p && std::fabs(p->x - x) < kSamePoint && std::fabs(p->y - y) < kSamePoint &&
         std::fabs(p->z - z) < kSamePoint;
}

std::string Format(const char* format, const char* a, const char* b = "") {
  char text[512];
  // snprintf cuts longer messages to fit the 512-byte buffer.
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}
}  // namespace

// ---- Frame state -------------------------------------------------------------------------

EditorFrame::EditorFrame(STEPmodel* model) : model_(model) {
  // The building list is read once here; SetModel reads it again for a new model.
  if (model_) CurrentModel(model_);
  ReadBuildings();
}

void EditorFrame::ReadBuildings() {
  buildings_ = All<Building>(model_);
}

// Replaces the model and clears the current object, selections and hidden set. The flag is ignored
// and 0 is always returned.
int EditorFrame::SetModel(STEPmodel* model, bool /*rebuildTree*/) {
  model_ = model;
  if (model_) CurrentModel(model_);
  ReadBuildings();
  InitBuildings();
  current_ = nullptr;
  selectedVertices_.clear();
  selectedEdges_.clear();
  hidden_.clear();
  return 0;
}

void EditorFrame::InitBuildings() {
  for (Building* b : buildings_) b->Initialize();
}

// Clears links to object in other entities: a space is dropped from zone and building
// compositions, a cell from spaces and room inner shells, and a zone from rooms, finishes and
// building zone lists. Spaces match by kind, the others by exact type, and any other type is left
// alone.
void EditorFrame::RemoveReferences(STEPheader* object) {
  if (!object || !model_) return;
  if (object->IsKindOf(Space::kType)) {
    for (ThermalZone* z : All<ThermalZone>(model_)) RemoveAll(z->composed_of, object);
    for (Building* b : All<Building>(model_)) RemoveAll(b->composed_of, object);
  } else if (object->Type() == Cell::kType) {
    // Room inner shells are cleared in the same pass as each space's cell.
    for (Space* s : All<Space>(model_, Space::kType, 2)) {
      if (s->represented_by_cell == object) s->represented_by_cell = nullptr;
      if (s->Type() == Room::kType && static_cast<Room*>(s)->has_inner_shell == object)
        static_cast<Room*>(s)->has_inner_shell = nullptr;
    }
  } else if (object->Type() == ThermalZone::kType) {
    for (Room* r : All<Room>(model_))
      if (r->behave_like == object) r->behave_like = nullptr;
    for (Finish* f : All<Finish>(model_))
      if (f->facing == object) f->facing = nullptr;
    for (Building* b : All<Building>(model_)) RemoveAll(b->has_thermal_zones, object);
  }
}

void EditorFrame::Error(const std::string& text) {
  plat::MessageBox(window_, text, "Vexo", plat::MB_OK | plat::MB_ICONERROR);
}

bool EditorFrame::Ask(const std::string& text) {
  return plat::MessageBox(window_, text, "Vexo", plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
}

// ---- Finding and creating -----------------------------------------------------------------

Building* EditorFrame::FindBuildingOf(STEPheader* object) {
  // Each building's composition is searched for the object itself, a space's cell, or a face on a
  // side bounding that cell. The first building found is returned.
  if (!object) return nullptr;
  for (Building* b : buildings_) {
    for (STEPlist* n = b->composed_of ? b->composed_of->first : nullptr; n; n = n->next) {
      STEPheader* h = n->value.inst;
      if (!h) continue;
      if (h == object) return b;
      if (!IsSpaceKind(h)) continue;
      Cell* cell = static_cast<Space*>(h)->represented_by_cell;
      if (!cell) continue;
      if (cell == object) return b;
      for (STEPlist* s = cell->bounded_by ? cell->bounded_by->first : nullptr; s; s = s->next)
        if (FaceSide* side = AsSide(s->value.inst); side && side->has_face == object) return b;
    }
  }
  return nullptr;
}

// With search, any model vertex within kSamePoint of the point is reused. Otherwise, or when none
// matches, a new vertex is made that the scan has not checked against others.
Vertex* EditorFrame::FindOrNewVertex(double x, double y, double z, bool search) {
  if (search)
    for (STEPheader* h = model_ ? model_->Inst() : nullptr; h; h = h->NextHead())
      if (h->Type() == Vertex::kType && AtPoint(static_cast<Vertex*>(h), x, y, z)) return static_cast<Vertex*>(h);
  auto* v = new Vertex();
  v->AddGeometry();
  v->has_geometry->x = x;
  v->has_geometry->y = y;
  v->has_geometry->z = z;
  return v;
}

Edge* EditorFrame::FindOrNewEdge(Vertex* a, Vertex* b) {
  // The first model edge that Joins a and b is reused. The scan covers every model entity, so its
  // cost grows with model size.
  for (STEPheader* h = model_ ? model_->Inst() : nullptr; h; h = h->NextHead())
    if (h->Type() == Edge::kType && Joins(static_cast<Edge*>(h), a, b)) return static_cast<Edge*>(h);
  auto* e = new Edge();
  e->has_vertex->Append(a);
  e->has_vertex->Append(b);
  e->CalcLength();
  return e;
}

// Any kind other than the three named ones makes a plain Construction.
EnclosingElement* NewEnclosingElement(int kind) {
  switch (kind) {
    case Hole::kType:
      return new Hole();
    case Windoor::kType:
      return new Windoor();
    case PvArray::kType:
      return new PvArray();
    default:
      return new Construction();
  }
}

EnclosingElement* EditorFrame::NewElement(int kind, Face* face) {
  EnclosingElement* e = NewEnclosingElement(kind);
  e->represented_by = face;
  face->RepresentsEnclElem(e);
  return e;
}

// Makes two sides, each with its own finish on element. Only side 0 is tied to cell, so side 1 has
// no cell.
void EditorFrame::NewSides(Face* face, EnclosingElement* element, Cell* cell) {
  for (int i = 0; i < 2; ++i) {
    auto* s = new FaceSide();
    s->has_face = face;
    face->Side(i, s);
    s->NewFinish(element);
    if (i == 0 && cell) {
      cell->BoundedBy(s);
      s->faces_cell = cell;
    }
  }
}

Face* EditorFrame::NewFace(int kind, Cell* cell, std::initializer_list<const Point3*> points) {
  auto* face = new Face();
  EnclosingElement* e = NewElement(kind, face);
  NewSides(face, e, cell);
  std::vector<Vertex*> vx;
  const Point3* first = points.size() ? *points.begin() : nullptr;
  for (const Point3* p : points) {
    // A null pointer ends the list, and so does the first point appearing again after a vertex, so
    // a closed list does not double its first vertex. Vertices are reused only when a cell is
    // given.
    if (!p || (p == first && !vx.empty())) break;
    vx.push_back(FindOrNewVertex(p->x, p->y, p->z, cell != nullptr));
  }
  for (size_t i = 0; i < vx.size(); ++i)
    face->has_edge->Append(FindOrNewEdge(vx[i], vx[(i + 1) % vx.size()]));
  return face;
}

Face* EditorFrame::NewFaceFromPoints(int kind, Cell* cell, const Point3* points, int count) {
  // Fewer than three points make no face. The closing edge from last to first is appended before
  // the others.
  if (!points || count <= 2) return nullptr;
  auto* face = new Face();
  EnclosingElement* e = NewElement(kind, face);
  NewSides(face, e, cell);
  std::vector<Vertex*> vx;
  for (int i = 0; i < count; ++i) vx.push_back(FindOrNewVertex(points[i].x, points[i].y, points[i].z, cell != nullptr));
  face->has_edge->Append(FindOrNewEdge(vx.back(), vx.front()));
  for (size_t i = 0; i + 1 < vx.size(); ++i) face->has_edge->Append(FindOrNewEdge(vx[i], vx[i + 1]));
  return face;
}

Face* EditorFrame::CopyFace(Cell* cell, int kind, Face* source, const Point3& offset) {
  if (!source || source->loop.empty()) return nullptr;
  auto* face = new Face();
  EnclosingElement* e = NewElement(kind, face);
  NewSides(face, e, cell);
  std::vector<Vertex*> vx;
  for (Vertex* v : source->loop)
    vx.push_back(FindOrNewVertex(v->X() + offset.x, v->Y() + offset.y, v->Z() + offset.z, true));
  face->has_edge->Append(FindOrNewEdge(vx.back(), vx.front()));
  for (size_t i = 0; i + 1 < vx.size(); ++i) face->has_edge->Append(FindOrNewEdge(vx[i], vx[i + 1]));
  EnclosingElement* from = source->RepresentsEnclElem();
  if (!from) return face;
  if (IsConstructionKind(from) && IsConstructionKind(e))
    static_cast<Construction*>(e)->of_type = static_cast<Construction*>(from)->of_type;
  std::vector<EnclosingElement*> inserted;
  Each(from->includes_segments, [&](STEPheader* h) {
    if (IsElementKind(h)) inserted.push_back(static_cast<EnclosingElement*>(h));
  });
  // Each inserted element's face is copied recursively with the same offset and no cell, and its
  // element joins the new element's inserts.
  for (EnclosingElement* g : inserted) {
    if (!g->represented_by) continue;
    if (Face* copy = CopyFace(nullptr, g->Type(), g->represented_by, offset))
      e->includes_segments->Append(copy->RepresentsEnclElem());
  }
  return face;
}

// A missing side or a side with no cell counts as outdoors.
bool EditorFrame::IsOutdoorSide(FaceSide* side) { return !side || !side->faces_cell; }

// ---- Splitting ------------------------------------------------------------------------------

Face* EditorFrame::SplitEdgeAt(Edge* edge, Vertex* vertex) {
  // Shortens edge to end at vertex and adds a new edge from vertex to the old second end, appended
  // to every face holding edge. Returns the last such face, or null when vertex is already an end.
  if (!edge || !vertex) return nullptr;
  Vertex* second = edge->SecondVertex();
  if (vertex == edge->FirstVertex() || vertex == second) return nullptr;
  auto* piece = new Edge();
  piece->has_vertex->Append(vertex);
  piece->has_vertex->Append(second);
  piece->CalcLength();
  edge->SecondVertex(vertex);
  edge->CalcLength();
  Face* last = nullptr;
  for (Face* f : All<Face>(model_)) {
    if (!Holds(f->has_edge, edge)) continue;
    f->has_edge->Append(piece);
    last = f;
  }
  return last;
}

// Returns 0 for an empty list and 1 for one edge. It returns 2 when every edge is in line with the
// first entry's direction within kCollinear, and 3 otherwise. Lengths and directions are
// recomputed along the way.
int ClassifyEdgeChain(ObjectList& edges) {
  ObjectList::Entry* first = edges.First();
  if (!first) return 0;
  if (!first->next) {
    if (Edge* e = AsEdge(first->key)) {
      e->CalcLength();
      e->CalcDirVect();
    }
    return 1;
  }
  Vector d0;
  int result = 2;
  for (ObjectList::Entry* n = first; n; n = n->next) {
    Edge* e = AsEdge(n->key);
    if (!e) continue;
    e->CalcLength();
    Vector* d = e->CalcDirVect();
    Vector dir = d ? *d : Vector();
    if (n == first) {
      d0 = dir;
      continue;
    }
    // Using |dot| lets edges pointing opposite ways still count as in line.
    if (std::fabs(1 - std::fabs(d0.Dot(dir))) >= kCollinear) result = 3;
  }
  return result;
}

// Walks from from along the face's edges, taking the first edge that touches the current vertex
// and is not yet in path, until to is reached. Each edge taken is added with its far vertex.
// Returns false when the walk gets stuck. Which way round the face it goes depends on edge order.
bool CollectEdgePath(Face* face, Vertex* from, Vertex* to, ObjectList& path) {
  if (!face || !from) return false;
  Vertex* at = from;
  while (at != to) {
    Edge* next = nullptr;
    for (STEPlist* n = face->has_edge ? face->has_edge->first : nullptr; n && !next; n = n->next) {
      Edge* e = AsEdge(n->value.inst);
      // path.Find keeps an edge from being taken twice, which stops the walk from turning back.
      if (e && e->VxBelongsTo(at) && !path.Find(e)) next = e;
    }
    if (!next) return false;
    at = next->Opposit(at);
    path.Add(next, at, nullptr, true);
    if (!at) return false;
  }
  return true;
}

namespace {
// x is appended only when absent, and nothing happens without a collect list.
void AddOnce(STEPaggr* collect, STEPheader* x) {
  if (collect && !Holds(collect, x)) collect->Append(x);
}
}  // namespace

Face* EditorFrame::SplitFace(Face* face, Vertex* from, Vertex* to, STEPaggr* collect) {
  // When from and to are equal, nothing is split. When an edge of face already joins them, that
  // edge is collected and no split happens.
  if (!face || !from || !to || from == to) return nullptr;
  for (STEPlist* n = face->has_edge ? face->has_edge->first : nullptr; n; n = n->next)
    if (Edge* e = AsEdge(n->value.inst); e && Joins(e, from, to)) {
      AddOnce(collect, e);
      return nullptr;
    }
  ObjectList path;
  if (!CollectEdgePath(face, from, to, path)) return nullptr;
  int kind = ClassifyEdgeChain(path);
  // A one-edge or straight path means from and to lie on one side of the face, so nothing is cut
  // and those edges are collected instead.
  if (kind == 1 || kind == 2) {
    for (ObjectList::Entry* n = path.First(); n; n = n->next) AddOnce(collect, n->key);
    return nullptr;
  }
  ObjectList rest;
  for (STEPlist* n = face->has_edge->first; n; n = n->next)
    if (n->value.inst && !path.Find(n->value.inst)) rest.Add(n->value.inst);
  kind = ClassifyEdgeChain(rest);
  // The same holds for the remaining edges when they form a single straight run.
  if (kind == 1 || kind == 2) {
    for (ObjectList::Entry* n = rest.First(); n; n = n->next) AddOnce(collect, n->key);
    return nullptr;
  }

  auto* split = new Edge();
  split->has_vertex->Append(from);
  split->has_vertex->Append(to);
  split->CalcLength();
  // An existing edge over the same two vertices is used in place of the new one.
  split = static_cast<Edge*>(MergeWithDuplicate(split));

  auto* made = new Face();
  Construction* cons = made->NewConstruction();
  made->RepresentsEnclElem(cons);
  EnclosingElement* old = face->RepresentsEnclElem();
  if (IsConstructionKind(old)) cons->of_type = static_cast<Construction*>(old)->of_type;
  // Each side of the new face mirrors the old side: it gets the same cell, goes to the front of
  // that cell's bounding list, and gets a finish of the same material.
  for (int i = 0; i < 2; ++i) {
    FaceSide* was = face->Side(i);
    if (!was) continue;
    auto* s = new FaceSide();
    s->has_face = made;
    made->Side(i, s);
    if (Cell* c = was->faces_cell) {
      if (!c->bounded_by) c->bounded_by = new STEPaggr;
      c->bounded_by->Prepend(s);
      s->faces_cell = c;
    }
    Finish* fin = s->NewFinish(cons);
    if (Finish* oldFinish = was->HasFinish()) fin->made_of = oldFinish->made_of;
  }

  Vertex* at = from;
  // Edges move from face to made along the walk from from to to. The guard caps the steps at the
  // edge count, so a walk that never reaches to still ends.
  for (int guard = face->Edges(); at != to && guard >= 0; --guard) {
    Edge* take = nullptr;
    for (STEPlist* n = face->has_edge->first; n && !take; n = n->next)
      if (Edge* e = AsEdge(n->value.inst); e && e->VxBelongsTo(at)) take = e;
    if (!take) break;
    face->has_edge->Delete(take);
    made->has_edge->Append(take);
    at = take->Opposit(at);
  }
  // Both faces take the dividing edge, closing each loop.
  face->has_edge->Append(split);
  made->has_edge->Append(split);
  AddOnce(collect, split);
  return made;
}

bool EditorFrame::CutFaceByPlane(Face* face, const double plane[4], STEPaggr* collect) {
  std::vector<Vertex*> hits;
  for (STEPlist* n = face->has_edge ? face->has_edge->first : nullptr; n; n = n->next) {
    Edge* e = AsEdge(n->value.inst);
    Vector3d* p = e ? PointOf(e->FirstVertex()) : nullptr;
    Vector3d* q = e ? PointOf(e->SecondVertex()) : nullptr;
    if (!p || !q) continue;
    double dx = q->x - p->x, dy = q->y - p->y, dz = q->z - p->z;
    double nd = plane[0] * dx + plane[1] * dy + plane[2] * dz;
    if (std::fabs(nd) < 1e-5) continue;
    // Example: plane {0,0,1,-5} and an edge from z 0 to z 10 give nd = 10 and t = 0.5, so the hit
    // is at z 5.
    double t = -(plane[0] * p->x + plane[1] * p->y + plane[2] * p->z + plane[3]) / nd;
    if (t < -1e-5 || t > 1.00001) continue;
    Vertex* v = FindOrNewVertex(p->x + t * dx, p->y + t * dy, p->z + t * dz, false);
    // Merging makes the hit on an edge shared by two faces become one vertex.
    v = static_cast<Vertex*>(MergeWithDuplicate(v));
    SplitEdgeAt(e, v);
    bool known = false;
    // A hit at a corner appears on two edges, so duplicates are dropped before counting.
    for (Vertex* h : hits) known = known || h == v;
    if (!known) hits.push_back(v);
  }
  switch (hits.size()) {
    case 0:
      return true;
    case 1:
      Error(Format("Oops, the Face '%s' and the new Face have one intersection point only", face->Id()));
      return false;
    case 2:
      SplitFace(face, hits[0], hits[1], collect);
      return true;
    default:
      Error(Format("More than two of the Edges of Face '%s' intersect with the new Face\n%s", face->Id(),
                   "(This option is not implemented, so something will go wrong now)"));
      return false;
  }
}

bool EditorFrame::AddFace(Cell* cell, double a, double b, double c, double d) {
  // Splits cell by the plane. A new cell and room take every face whose centre gives a*x+b*y+c*z+d
  // above 1e-5. A new face in the plane gets one side toward each cell, and the cut edges of every
  // bounding face are collected into its edge list.
  if (!cell) return false;
  const double plane[4] = {a, b, c, d};
  auto* added = new Cell();
  Room* room = added->NewRoom();
  if (Building* bld = FindBuildingOf(cell)) bld->composed_of->Append(room);

  auto* face = new Face();
  auto* sideA = new FaceSide();
  auto* sideB = new FaceSide();
  sideA->has_face = sideB->has_face = face;
  cell->BoundedBy(sideA);
  sideA->faces_cell = cell;
  added->BoundedBy(sideB);
  sideB->faces_cell = added;
  face->Side(0, sideA);
  face->Side(1, sideB);
  Construction* cons = face->NewConstruction();
  face->RepresentsEnclElem(cons);
  sideA->NewFinish(cons);
  sideB->NewFinish(cons);

  for (STEPlist* n = cell->bounded_by->first; n; n = n->next) {
    FaceSide* s = AsSide(n->value.inst);
    if (!s || !s->has_face) continue;
    // Returns false at the first face whose cut fails, after the message CutFaceByPlane shows.
    if (!CutFaceByPlane(s->has_face, plane, face->has_edge)) return false;
  }

  std::vector<FaceSide*> moving;
  std::vector<Face*> inPlane;
  for (STEPlist* n = cell->bounded_by->first; n; n = n->next) {
    FaceSide* s = AsSide(n->value.inst);
    Face* f = s ? s->has_face : nullptr;
    if (!f) continue;
    f->AddVertices();
    f->CalcNormalAndCenter();
    if (f == face) continue;
    const Vector& m = *f->Center();
    // A centre value within 1e-5 of zero counts as lying in the plane, and a negative value keeps
    // the face in the old cell.
    double value = a * m.x + b * m.y + c * m.z + d;
    if (value > 1e-5)
      moving.push_back(s);
    else if (std::fabs(value) <= 1e-5)
      inPlane.push_back(f);
  }
  // Sides move only after the scan, so the list is not changed while it is walked.
  for (FaceSide* s : moving) {
    cell->bounded_by->Delete(s);
    added->BoundedBy(s);
  }
  for (Face* f : inPlane) {
    // Edges of an in-plane face toggle in the new face's list: present ones are removed and absent
    // ones are added, so a shared boundary drops out.
    for (STEPlist* n = f->has_edge->first; n; n = n->next) {
      if (!n->value.inst) continue;
      if (!face->has_edge->Delete(n->value.inst)) face->has_edge->Prepend(n->value.inst);
    }
    // A vertex that ends exactly one edge of the new face marks an open end of its loop.
    auto once = [&](Vertex* v) {
      int count = 0;
      Each(face->has_edge, [&](STEPheader* h) {
        if (Edge* e = AsEdge(h)) count += (e->FirstVertex() == v) + (e->SecondVertex() == v);
      });
      return count == 1;
    };
    // Edges whose two ends are both open are added to close the gap.
    for (STEPlist* n = f->has_edge->first; n; n = n->next) {
      Edge* e = AsEdge(n->value.inst);
      if (e && once(e->FirstVertex()) && once(e->SecondVertex())) face->has_edge->Prepend(e);
    }
  }
  face->AddVertices();
  face->CalcNormalAndCenter();
  return true;
}

// ---- Merging ------------------------------------------------------------------------------

Edge* EditorFrame::MergeEdge(Edge* kept, Edge* other) {
  // Only edges over the same vertex pair merge. Otherwise other is returned unchanged, which
  // MergeWithDuplicate reads as no merge.
  if (!kept || !other || kept == other || !SamePair(kept, other)) return other;
  for (Face* f : All<Face>(model_)) {
    if (!Holds(f->has_edge, other)) continue;
    // Both edges are removed before kept is appended, so a face that held both ends up with kept
    // once.
    RemoveAll(f->has_edge, other);
    RemoveAll(f->has_edge, kept);
    f->has_edge->Append(kept);
  }
  Forget(other);
  delete other;
  return kept;
}

Vertex* EditorFrame::MergeVertex(Vertex* kept, Vertex* other) {
  // Merges only when both vertices share a position within kSamePoint. Edges running between the
  // two are deleted, and the others are re-pointed to kept.
  if (!kept || !other || kept == other) return other;
  Vector3d* p = PointOf(kept);
  if (!p || !AtPoint(other, p->x, p->y, p->z)) return other;
  for (Edge* e : All<Edge>(model_)) {
    bool a = e->VxBelongsTo(kept), b = e->VxBelongsTo(other);
    if (a && b) {
      DeleteEdge(e);
    } else if (b) {
      if (e->FirstVertex() == other) e->FirstVertex(kept);
      if (e->SecondVertex() == other) e->SecondVertex(kept);
    }
  }
  Forget(other);
  delete other;
  return kept;
}

// Returns the existing edge or vertex that absorbed entity, after which entity is deleted. Entity
// itself is returned when nothing matched or its type is neither Edge nor Vertex.
STEPheader* EditorFrame::MergeWithDuplicate(STEPheader* entity) {
  if (!entity) return nullptr;
  const int type = entity->Type();
  if (type != Edge::kType && type != Vertex::kType) return entity;
  for (STEPheader* h = model_ ? model_->Inst() : nullptr; h; h = h->NextHead()) {
    if (h == entity || h->Type() != type) continue;
    if (type == Edge::kType) {
      if (MergeEdge(static_cast<Edge*>(h), static_cast<Edge*>(entity)) == h) return h;
    } else if (MergeVertex(static_cast<Vertex*>(h), static_cast<Vertex*>(entity)) == h) {
      return h;
    }
  }
  return entity;
}

// Counts faces of cell whose opposite side faces other, adding each face to faces only once.
int CollectSeparatingFaces(Cell* cell, Cell* other, ObjectList& faces) {
  int count = 0;
  Each(cell ? cell->bounded_by : nullptr, [&](STEPheader* h) {
    FaceSide* s = AsSide(h);
    Face* f = s ? s->has_face : nullptr;
    if (!f) return;
    FaceSide* o = f->OppositSide(cell);
    if (o && o->faces_cell == other && !faces.Find(f)) {
      faces.Add(f);
      ++count;
    }
  });
  return count;
}

// True when some face in faces other than face holds edge; entries that are not faces are skipped.
bool EdgeUsedElsewhere(Edge* edge, Face* face, STEPaggr* faces) {
  for (STEPlist* n = faces ? faces->first : nullptr; n; n = n->next) {
    auto* f = zanmdl::Typed<Face>(n->value.inst);
    if (f && f != face && Holds(f->has_edge, edge)) return true;
  }
  return false;
}

// True when some edge in edges other than edge touches vertex.
bool VertexUsedElsewhere(Vertex* vertex, Edge* edge, STEPaggr* edges) {
  for (STEPlist* n = edges ? edges->first : nullptr; n; n = n->next) {
    Edge* e = AsEdge(n->value.inst);
    if (e && e != edge && e->VxBelongsTo(vertex)) return true;
  }
  return false;
}

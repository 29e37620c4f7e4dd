// The frame's deleting operations and the repair after a vertex was moved.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <unordered_set>

#include "editor/editor_frame.h"
#include "walk.h"

using namespace edwalk;
using zanmdl::PointOf;
using zanmdl::Typed;

namespace {
// Copies the cell's sides into a vector so callers can change bounded_by while they walk them. A
// null cell gives an empty vector.
std::vector<FaceSide*> Boundary(Cell* c) {
  std::vector<FaceSide*> out;
  Each(c ? c->bounded_by : nullptr, [&](STEPheader* h) {
    if (FaceSide* s = AsSide(h)) out.push_back(s);
  });
  return out;
}

// Nulls a link only when it points at the object about to be deleted. Links to anything else stay
// as they are.
template <class T>
void ClearIf(T*& slot, const STEPheader* gone) {
  if (slot == gone) slot = nullptr;
}
}  // namespace

// Must run before every delete of an object the frame may hold. It drops the current object, and
// it drops the object from the vertex or edge selection. The type test picks which selection is
// searched.
void EditorFrame::Forget(STEPheader* gone) {
  if (!gone) return;
  if (current_ == gone) current_ = nullptr;
  if (gone->Type() == Vertex::kType)
    selectedVertices_.erase(std::remove(selectedVertices_.begin(), selectedVertices_.end(), gone),
                            selectedVertices_.end());
  if (gone->Type() == Edge::kType)
    selectedEdges_.erase(std::remove(selectedEdges_.begin(), selectedEdges_.end(), gone), selectedEdges_.end());
}

// Detaches the side from its cell's boundary. In the face's side list the side's entry is nulled
// in place, and Each then skips it. Finishes of the face's element that point at this side lose
// that link before the side is freed.
void EditorFrame::DeleteSide(FaceSide* side) {
  if (!side) return;
  if (side->faces_cell) RemoveAll(side->faces_cell->bounded_by, side);
  if (Face* f = side->has_face) {
    for (STEPlist* n = f->has_face_side ? f->has_face_side->first : nullptr; n; n = n->next)
      if (n->value.inst == side) n->value.inst = nullptr;
    if (EnclosingElement* e = f->RepresentsEnclElem())
      Each(e->has_finish, [&](STEPheader* h) {
        if (auto* fin = Typed<Finish>(h)) ClearIf(fin->represented_by, side);
      });
  }
  Forget(side);
  delete side;
}

// ---- Faces and edges ------------------------------------------------------------------------

bool EditorFrame::DeleteFace(Face* face, bool force) {
  // A null face is refused, with nothing changed.
  if (!face) return false;
  FaceSide* s0 = face->Side(0);
  FaceSide* s1 = face->Side(1);
  // Without force, a face between two different cells is kept and false is returned before
  // anything changes. One cell on both sides, or a side facing no cell, lets it go.
  if (!force && s0 && s1 && s0->faces_cell && s1->faces_cell && s0->faces_cell != s1->faces_cell) return false;
  // Sides go first, while the face's element and finishes can still be reached through the face.
  for (FaceSide* s : SidesOf(face)) DeleteSide(s);
  if (face->has_edge && face->has_edge->first) {
    // Lists of every face and every edge, used to decide whether an edge or vertex is still used
    // by something that stays.
    ModelList faces(model_, Face::kType);
    ModelList edges(model_, Edge::kType);
    std::vector<Edge*> loose;
    Each(face->has_edge, [&](STEPheader* h) {
      Edge* e = AsEdge(h);
      // An edge is loose when no other face uses it. An edge listed twice in the face is collected
      // only once.
      if (e && !EdgeUsedElsewhere(e, face, faces) && std::find(loose.begin(), loose.end(), e) == loose.end())
        loose.push_back(e);
    });
    // A vertex goes when only edges that go hold it.
    for (Edge* e : loose) edges.get()->Delete(e);
    // Loose edges were removed from the edge list above, so the check counts only the edges that
    // remain.
    std::vector<Vertex*> lone;
    for (Edge* e : loose)
      for (Vertex* v : {e->FirstVertex(), e->SecondVertex()})
        if (v && !VertexUsedElsewhere(v, e, edges) && std::find(lone.begin(), lone.end(), v) == lone.end())
          lone.push_back(v);
    // The vertex's geometry is freed and nulled before the vertex itself.
    for (Vertex* v : lone) {
      delete v->has_geometry;
      v->has_geometry = nullptr;
      Forget(v);
      delete v;
    }
    // Edges go last, because their vertices were read while collecting lone vertices.
    for (Edge* e : loose) {
      face->has_edge->Delete(e);
      Forget(e);
      delete e;
    }
  }
  // The element keeps no link to a face that is gone.
  for (EnclosingElement* e : Elements(model_))
    ClearIf(e->represented_by, face);
  // The selection is cleared only after the element links to the face have been nulled.
  Forget(face);
  delete face;
  return true;
}

// For each side, the side is detached from its cell. A cell left with fewer than four faces is
// deleted. Example: a six-faced box losing one face keeps five and stays.
void EditorFrame::DeleteFaceAndEmptyCells(Face* face) {
  if (!face) return;
  for (FaceSide* s : SidesOf(face)) {
    Cell* c = s->faces_cell;
    if (c) {
      RemoveAll(c->bounded_by, s);
      // Nulled before DeleteCell, so the side no longer names the cell that may be freed next.
      s->faces_cell = nullptr;
      if (c->Faces() < 4) DeleteCell(c);
    }
  }
  // A face without a closed outline takes its element (and what is set into it) along, as
  // the repair after a vertex move does.
  if (EnclosingElement* e = face->RepresentsEnclElem(); e && e->represented_by == face) {
    // DeleteEnclElem frees the element's face and its sides, so nothing is left to do here.
    DeleteEnclElem(e, true);
    return;
  }
  // A face that places no element goes by itself.
  for (FaceSide* s : SidesOf(face)) DeleteSide(s);
  Forget(face);
  delete face;
}

// The edge leaves every face that lists it. A face left with fewer than three edges cannot close
// an outline and is queued for deletion.
void EditorFrame::DeleteEdge(Edge* edge) {
  if (!edge) return;
  std::vector<Face*> shrunk;
  for (Face* f : All<Face>(model_)) {
    if (!Holds(f->has_edge, edge)) continue;
    RemoveAll(f->has_edge, edge);
    if (f->Edges() < 3) shrunk.push_back(f);
  }
  for (Face* f : shrunk) {
    // An earlier face may have taken this one along with its cell.
    bool alive = false;
    // Walks the whole model once per queued face to find out whether it still exists.
    for (STEPheader* h = model_->Inst(); h && !alive; h = h->NextHead()) alive = h == f;
    if (alive) DeleteFaceAndEmptyCells(f);
  }
  // The edge itself goes only after every face has let go of it.
  Forget(edge);
  delete edge;
}

// ---- Cells, rooms and buildings ---------------------------------------------------------------

void EditorFrame::DeleteCell(Cell* cell) {
  // For each side still on the boundary whose face places an element, the side is handled by
  // whether that face also bounds another cell.
  if (!cell) return;
  for (FaceSide* s : Boundary(cell)) {
    if (!Holds(cell->bounded_by, s)) continue;  // gone with an element already
    // Sides of faces that place no element are unlinked by the model-wide pass below.
    Face* f = s->has_face;
    EnclosingElement* e = f ? f->RepresentsEnclElem() : nullptr;
    if (!e || e->represented_by != f) continue;
    // With no cell on the other side, the face has nothing left to enclose, so its element goes
    // whole.
    if (!f->OppositSide(cell)) {
      DeleteEnclElem(e, true);
      continue;
    }
    // The face still bounds another cell. Finishes of inserted elements keep their sides but
    // forget this cell.
    Each(e->includes_segments, [&](STEPheader* h) {
      if (!IsElementKind(h)) return;
      Each(static_cast<EnclosingElement*>(h)->has_finish, [&](STEPheader* g) {
        auto* fin = Typed<Finish>(g);
        if (fin && fin->represented_by) ClearIf(fin->represented_by->faces_cell, cell);
      });
    });
    // Detaches this boundary side from the cell that is being deleted.
    s->faces_cell = nullptr;
  }
  // Nothing keeps naming the cell: spaces, inner-shell links and the sides of faces without
  // an element.
  for (FaceSide* s : All<FaceSide>(model_)) ClearIf(s->faces_cell, cell);
  RemoveReferences(cell);
  Forget(cell);
  delete cell;
}

// Returns the room to select next: the following room in model order, else the preceding one, else
// null. With rooms A, B and C, deleting B gives C and deleting C gives B. Without a building
// nothing is deleted and null is returned.
Space* EditorFrame::DeleteRoom(Space* space) {
  Building* b = FindBuildingOf(space);
  if (!b) return nullptr;
  // The rooms are listed before anything is deleted, so the neighbours can still be found
  // afterwards.
  std::vector<Room*> rooms = All<Room>(model_);
  RemoveAll(b->composed_of, space);
  Each(b->has_thermal_zones, [&](STEPheader* h) {
    if (auto* z = Typed<ThermalZone>(h)) RemoveAll(z->composed_of, space);
  });
  RemoveReferences(space);
  Cell* cell = space->represented_by_cell;
  // Only a Room has an inner shell. It is unlinked and deleted before the space's own cell.
  if (space->Type() == Room::kType) {
    if (Cell* shell = static_cast<Room*>(space)->has_inner_shell) {
      static_cast<Room*>(space)->has_inner_shell = nullptr;
      DeleteCell(shell);
    }
  }
  if (cell) {
    // The link is nulled first, so DeleteCell and the later steps never reach the space through
    // this cell.
    space->represented_by_cell = nullptr;
    DeleteCell(cell);
  }
  Forget(space);
  delete space;
  auto at = std::find(rooms.begin(), rooms.end(), space);
  if (at == rooms.end()) return nullptr;
  if (at + 1 != rooms.end()) return *(at + 1);
  return at != rooms.begin() ? *(at - 1) : nullptr;
}

void EditorFrame::DeleteSystem(System* system) {
  if (!system) return;
  std::vector<STEPheader*> schedules;
  // The schedules are collected first and deleted afterwards, so the list walk never runs over a
  // freed instance.
  Each(system->has_schedule, [&](STEPheader* h) { schedules.push_back(h); });
  for (STEPheader* s : schedules) delete s;
  Forget(system);
  delete system;
}

// Deletes every space and thermal zone of the building, then the building itself.
void EditorFrame::DeleteBuilding(Building* building) {
  if (!building) return;
  std::vector<Space*> spaces;
  // Copied first, because DeleteRoom removes each space from composed_of.
  Each(building->composed_of, [&](STEPheader* h) {
    if (IsSpaceKind(h)) spaces.push_back(static_cast<Space*>(h));
  });
  for (Space* s : spaces) DeleteRoom(s);
  std::vector<ThermalZone*> zones;
  Each(building->has_thermal_zones, [&](STEPheader* h) {
    if (auto* z = Typed<ThermalZone>(h)) zones.push_back(z);
  });
  for (ThermalZone* z : zones) {
    // The systems of a zone stay in the model. Only their component link and schedule list are
    // emptied.
    Each(z->has_service, [&](STEPheader* h) {
      if (auto* sys = Typed<System>(h)) {
        sys->has_component = nullptr;
        if (sys->has_schedule) sys->has_schedule->Clear();
      }
    });
    if (z->has_service) z->has_service->Clear();
    RemoveAll(building->has_thermal_zones, z);
    RemoveReferences(z);
    Forget(z);
    delete z;
  }
  // The frame's own list of buildings drops the building as well.
  buildings_.erase(std::remove(buildings_.begin(), buildings_.end(), building), buildings_.end());
  Forget(building);
  delete building;
}

// ---- Elements -------------------------------------------------------------------------------

EnclosingElement* EditorFrame::FindParentElement(STEPaggr* elements, Face* face) {
  // Returns the first element in the list that includes a segment placed by the face, that is, the
  // element the face's element is set into. Entries that are not elements are skipped.
  for (STEPlist* n = elements ? elements->first : nullptr; n; n = n->next) {
    if (!IsElementKind(n->value.inst)) continue;
    auto* e = static_cast<EnclosingElement*>(n->value.inst);
    for (STEPlist* g = e->includes_segments ? e->includes_segments->first : nullptr; g; g = g->next)
      if (IsElementKind(g->value.inst) && static_cast<EnclosingElement*>(g->value.inst)->represented_by == face)
        return e;
  }
  return nullptr;
}

bool EditorFrame::IsInsertedFace(Face* face) {
  // Looks the face up among every enclosing element, including subtypes. A null face gives false.
  ModelList all(model_, EnclosingElement::kType, 31);
  return face && FindParentElement(all, face) != nullptr;
}

// Removes everything that belongs only to the element, so the element can then be freed.
void EditorFrame::DeleteElementFinishesAndParts(EnclosingElement* e) {
  std::vector<STEPheader*> finishes;
  Each(e->has_finish, [&](STEPheader* h) { finishes.push_back(h); });
  // The list is emptied before its finishes are freed, so it never holds freed pointers.
  if (e->has_finish) e->has_finish->Clear();
  for (STEPheader* f : finishes) {
    Forget(f);
    delete f;
  }
  if (e->Type() == Windoor::kType) {
    auto* w = static_cast<Windoor*>(e);
    // The three relative positions are freed and nulled.
    for (RelativePosition** p : {&w->overhang, &w->left_sidefin, &w->right_sidefin}) {
      delete *p;
      *p = nullptr;
    }
    std::vector<System*> systems;
    Each(w->has_service, [&](STEPheader* h) {
      if (auto* s = Typed<System>(h)) systems.push_back(s);
    });
    // The service list is emptied before each system is deleted.
    if (w->has_service) w->has_service->Clear();
    for (System* s : systems) DeleteSystem(s);
  }
}

void EditorFrame::ReleaseElement(EnclosingElement* e, Face* face, bool unlink) {
  // One walk: holders let go of the element, other elements of its face, and what other
  // records keep of the element goes with it.
  for (STEPheader* h = model_->Inst(); h;) {
    // Read before the step, since the SolarLightFactor case may free h.
    STEPheader* next = h->NextHead();
    const int t = h->Type();
    if (IsElementType(t)) {
      auto* o = static_cast<EnclosingElement*>(h);
      if (o != e) {
        // With unlink false, the caller has already emptied the only list that held the element.
        if (unlink) RemoveAll(o->includes_segments, e);
        // Other elements placed by the same face lose the face, which is about to be freed.
        if (face) ClearIf(o->represented_by, face);
        ClearIf(o->contained_in, e);
      }
    } else {
      switch (t) {
        case Face::kType:
          ClearIf(static_cast<Face*>(h)->represented_element, e);
          break;
        case SolarLightFactor::kType:
          // A solar light factor belongs to a single element, so it is freed rather than unlinked.
          if (static_cast<SolarLightFactor*>(h)->belong_to == e) delete h;
          break;
        case CpRef::kType:
          ClearIf(static_cast<CpRef*>(h)->belong_to, e);
          break;
        case ConstList::kType:
          ClearIf(static_cast<ConstList*>(h)->belong_to, e);
          break;
        case MoistureLoad::kType:
          ClearIf(static_cast<MoistureLoad*>(h)->water, e);
          break;
        case NightCoolCtrl::kType:
          ClearIf(static_cast<NightCoolCtrl*>(h)->sensor_const, e);
          break;
        case FloorHeatCtrl::kType:
          ClearIf(static_cast<FloorHeatCtrl*>(h)->destination, e);
          break;
        case FloorHt::kType:
          ClearIf(static_cast<FloorHt*>(h)->destination, e);
          break;
        default:
          break;
      }
    }
    h = next;
  }
}

// Deletes the element with its face, its sides and every element set into it.
void EditorFrame::DeleteEnclElem(EnclosingElement* element, bool unlink) {
  if (!element) return;
  std::vector<EnclosingElement*> inserted;
  Each(element->includes_segments, [&](STEPheader* h) {
    if (IsElementKind(h)) inserted.push_back(static_cast<EnclosingElement*>(h));
  });
  // The list is emptied first, so each inserted element is deleted with unlink false.
  if (element->includes_segments) element->includes_segments->Clear();
  for (EnclosingElement* g : inserted) DeleteEnclElem(g, false);
  Face* f = element->represented_by;
  if (f)
    for (FaceSide* s : SidesOf(f)) DeleteSide(s);
  ReleaseElement(element, f, unlink);
  if (f) {
    Forget(f);
    // The face is freed only after ReleaseElement has compared other elements' links against it.
    delete f;
  }
  DeleteElementFinishesAndParts(element);
  Forget(element);
  delete element;
}

// The element goes without its face: passing a null face keeps other elements' links to that face.
void EditorFrame::DeleteElementAlone(EnclosingElement* e) {
  if (!e) return;
  ReleaseElement(e, nullptr, true);
  DeleteElementFinishesAndParts(e);
  Forget(e);
  delete e;
}

// ---- Removing a face --------------------------------------------------------------------------

void EditorFrame::MergeCells(Cell* c0, Cell* c1, ObjectList& separating) {
  // Each side of c1 either moves to c0 or, if its face separates the two cells, is deleted with
  // that face. The Holds check skips sides that an earlier element deletion already removed.
  for (FaceSide* s : Boundary(c1)) {
    if (!Holds(c1->bounded_by, s)) continue;
    Face* f = s->has_face;
    // A separating face that places an element goes with that element. Otherwise only the face and
    // its sides go.
    if (f && separating.Find(f)) {
      separating.Remove(f);
      EnclosingElement* e = f->RepresentsEnclElem();
      if (e && e->represented_by == f) {
        DeleteEnclElem(e, false);
      } else {
        for (FaceSide* side : SidesOf(f)) DeleteSide(side);
        Forget(f);
        delete f;
      }
      continue;
    }
    s->faces_cell = c0;
    c0->BoundedBy(s);
  }
  // Emptied now that every side of c1 has moved to c0 or been deleted.
  if (c1->bounded_by) c1->bounded_by->Clear();
  if (Space* space = c1->Represents()) {
    if (Building* b = FindBuildingOf(space)) {
      RemoveAll(b->composed_of, space);
      STEPlist* n = b->has_thermal_zones ? b->has_thermal_zones->first : nullptr;
      for (; n; n = n->next) {
        auto* z = Typed<ThermalZone>(n->value.inst);
        // The space is removed from the first thermal zone that held it, and the walk stops there.
        if (z && z->composed_of && z->composed_of->Delete(space)) break;
      }
    }
    RemoveReferences(space);
    space->represented_by_cell = nullptr;
    Forget(space);
    delete space;
  }
  // Sides elsewhere that still name c1 let go of it before it is freed.
  for (FaceSide* s : All<FaceSide>(model_)) ClearIf(s->faces_cell, c1);
  RemoveReferences(c1);
  Forget(c1);
  delete c1;
  // c0 is initialised last, once its boundary holds every moved side.
  c0->Initialize();
}

namespace {
// The two cells a face separates (null where a side faces none).
std::pair<Cell*, Cell*> CellsOf(Face* face) {
  FaceSide* s0 = face->Side(0);
  FaceSide* s1 = face->Side(1);
  return {s0 ? s0->faces_cell : nullptr, s1 ? s1->faces_cell : nullptr};
}
std::string NoSeparatingFace(Cell* c0, Cell* c1) {
  char text[512];
  // The text is cut at 511 characters.
  std::snprintf(text, sizeof text, "More than one Face separating the Cell's '%s' and '%s", c0->Id(), c1->Id());
  return text;
}
}  // namespace

// Gives the reason RemoveFace would refuse, without changing the model. An empty string means the
// face may go. An inserted face or a face with no sides always may. Unlike RemoveFace, an outdoor
// face with an area above 0.001 is always refused.
std::string EditorFrame::FaceDeleteRefusal(Face* face) {
  if (!face) return {};
  {
    ModelList all(model_, EnclosingElement::kType, 31);
    if (FindParentElement(all, face)) return {};  // a window or opening goes with its wall
  }
  const auto [c0, c1] = CellsOf(face);
  if (c0 && c1) {
    ObjectList separating;
    return CollectSeparatingFaces(c0, c1, separating) == 0 ? NoSeparatingFace(c0, c1) : std::string();
  }
  if ((face->Side(0) || face->Side(1)) && std::fabs(face->area) > 0.001) return "A Face facing outdoors can not be deleted";
  return {};
}

// Returns what to select next: the parent element, the merged cell, the remaining cell, or the
// face itself when nothing changed.
STEPheader* EditorFrame::RemoveFace(Face* face, bool refuseOutdoor) {
  if (!face) return nullptr;
  {
    ModelList all(model_, EnclosingElement::kType, 31);
    if (EnclosingElement* parent = FindParentElement(all, face)) {
      EnclosingElement* inserted = nullptr;
      Each(parent->includes_segments, [&](STEPheader* h) {
        if (!inserted && IsElementKind(h) && static_cast<EnclosingElement*>(h)->represented_by == face)
          inserted = static_cast<EnclosingElement*>(h);
      });
      std::vector<EnclosingElement*> others;
      // Every other element placed by the same face loses only its own records, not the face.
      Each(all, [&](STEPheader* h) {
        auto* e = static_cast<EnclosingElement*>(h);
        if (e != inserted && e->represented_by == face) others.push_back(e);
      });
      for (EnclosingElement* o : others) DeleteElementAlone(o);
      // Forced, so the inserted face goes even when it lies between two cells. DeleteFace also
      // nulls the inserted element's link to the face.
      DeleteFace(face, true);
      // The inserted element leaves its parent before it is deleted without a face.
      RemoveAll(parent->includes_segments, inserted);
      DeleteElementAlone(inserted);
      return parent;
    }
  }
  FaceSide* s0 = face->Side(0);
  FaceSide* s1 = face->Side(1);
  const auto [c0, c1] = CellsOf(face);
  if (c0 && c1) {
    ObjectList separating;
    // Collects the faces between the two cells. Zero is refused, and more than one needs the
    // user's consent to delete them all.
    int n = CollectSeparatingFaces(c0, c1, separating);
    char text[512];
    if (n == 0) {
      Error(NoSeparatingFace(c0, c1));
      return face;
    }
    if (n > 1) {
      std::snprintf(text, sizeof text,
                    "More than one Face separating the Cell's '%s' and '%s'.\nDelete all the separating Faces",
                    c0->Id(), c1->Id());
      if (!Ask(text)) return face;
    }
    // c1 is merged into c0, which survives.
    MergeCells(c0, c1, separating);
    return c0;
  }
  if (s0 || s1) {
    if (refuseOutdoor && std::fabs(face->area) > 0.001) {
      Error("A Face facing outdoors can not be deleted");
      return c1;
    }
    // The cell that remains on the face's one side, if any.
    Cell* k = c1 ? c1 : c0;
    EnclosingElement* e = face->RepresentsEnclElem();
    if (e && e->represented_by == face) {
      DeleteEnclElem(e, false);
    } else {
      for (FaceSide* side : SidesOf(face)) DeleteSide(side);
      Forget(face);
      delete face;
    }
    if (k) k->Initialize();
    return k;
  }
  // A face with no sides is left as it is.
  return face;
}

// ---- Vertices ---------------------------------------------------------------------------------

void EditorFrame::UpdateAfterVertexMove(Vertex* v, bool moveInserted) {
  // Without a point for v nothing is done.
  Vector3d* p = PointOf(v);
  if (!p) return;
  ObjectList ends;    // (edge, face)
  ObjectList inside;  // (face, edge)
  std::vector<Face*> faces = All<Face>(model_);
  for (Face* f : faces) {
    Each(f->has_edge, [&](STEPheader* h) {
      Edge* e = AsEdge(h);
      if (!e || !e->ordinary) return;
      for (Vertex* w : {e->FirstVertex(), e->SecondVertex()}) {
        Vector3d* q = PointOf(w);
        // An end counts as v when it is v or lies within 1e-4 on each axis. Example: with v at
        // (1,2,3), an end at (1.00005,2,3) counts.
        bool near = w == v || (q && std::fabs(q->x - p->x) <= 1e-4 && std::fabs(q->y - p->y) <= 1e-4 &&
                               std::fabs(q->z - p->z) <= 1e-4);
        if (near) ends.Add(e, f, nullptr, false);
      }
      // The face is recorded where v lies on one of its edges.
      if (e->IncludeVx(v)) inside.Add(f, e, nullptr, false);
    });
  }
  std::vector<Edge*> gone;
  std::vector<Face*> changed;
  for (ObjectList::Entry* n = ends.First(); n; n = n->next) {
    auto* e = static_cast<Edge*>(n->key);
    auto* f = static_cast<Face*>(n->a);
    // Only edges shrunk to 1e-4 or less collapse. Longer edges keep their ends.
    if (e->CalcLength() > 1e-4) continue;
    RemoveAll(f->has_edge, e);
    if (std::find(gone.begin(), gone.end(), e) == gone.end()) gone.push_back(e);
    if (std::find(changed.begin(), changed.end(), f) == changed.end()) changed.push_back(f);
    Vertex* from = e->FirstVertex();
    Vertex* to = e->SecondVertex();
    // A collapsed edge joining a vertex to itself needs no redirect.
    if (from == to) continue;
    // Edges of any face that start at the collapsed edge's first vertex are made to start at its
    // second.
    for (Face* g : faces)
      Each(g->has_edge, [&](STEPheader* h) {
        if (Edge* x = AsEdge(h); x && x->FirstVertex() == from) x->FirstVertex(to);
      });
  }
  for (Edge* e : gone) {
    Forget(e);
    delete e;
  }
  bool deleted = false;
  for (Face* f : changed) {
    EnclosingElement* e = f->RepresentsEnclElem();
    if (e && e->represented_by != f) e = nullptr;
    // A face with fewer than three edges cannot close. If it places an element, the element goes
    // and takes the face with it.
    if (f->Edges() < 3) {
      if (current_ && (current_ == f || current_ == e)) current_ = nullptr;
      if (e) {
        DeleteEnclElem(e, true);
        deleted = true;
      }
    } else if (moveInserted && e) {
      // A face that stays may carry its inserted elements along when moveInserted is set.
      e->MoveHoles();
    }
  }
  // The first edge v lies on is split at v. The new edge runs from v to that edge's old second
  // vertex, and the old edge ends at v.
  if (ObjectList::Entry* first = inside.First()) {
    auto* e = static_cast<Edge*>(first->a);
    auto* piece = new Edge();
    piece->has_vertex->Append(v);
    piece->has_vertex->Append(e->SecondVertex());
    piece->CalcLength();
    e->SecondVertex(v);
    e->CalcLength();
    std::vector<Face*> alive = All<Face>(model_);
    for (ObjectList::Entry* n = inside.First(); n; n = n->next) {
      auto* f = static_cast<Face*>(n->key);
      // Faces freed above are skipped by checking a fresh list of the model's faces.
      if (std::find(alive.begin(), alive.end(), f) != alive.end()) f->has_edge->Append(piece);
    }
  }
  InitBuildings();
  RefreshViews(deleted, true);
}

// A vertex can only be deleted when exactly two ordinary edges hold it and it lies strictly
// between their other vertices on one straight line.
bool EditorFrame::DeleteVertex(Vertex* v, bool ask) {
  if (!v) return false;
  std::vector<Edge*> holding;
  for (Edge* e : All<Edge>(model_))
    if (e->ordinary && e->VxBelongsTo(v)) holding.push_back(e);
  if (holding.size() != 2) return false;
  Vertex* n1 = holding[0]->Opposit(v);
  Vertex* n2 = holding[1]->Opposit(v);
  Vector3d* p1 = PointOf(n1);
  Vector3d* p2 = PointOf(n2);
  Vector3d* pv = PointOf(v);
  if (!p1 || !p2 || !pv) return false;
  const double d[3] = {p2->x - p1->x, p2->y - p1->y, p2->z - p1->z};
  const double ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
  int axis = 2;
  // Divides along the axis of largest extent to avoid dividing by a near-zero value. With equal x
  // and y extents larger than z, x is chosen.
  if (ax >= ay && ax >= az)
    axis = 0;
  else if (ax >= ay && ax < az)
    axis = 2;
  else if (ay > ax && ay >= az)
    axis = 1;
  if (std::fabs(d[axis]) < 1e-4) return false;
  const double q[3] = {pv->x - p1->x, pv->y - p1->y, pv->z - p1->z};
  // Example: n1 at (0,0,0), n2 at (4,0,0) and v at (1,0,0) give d=(4,0,0), axis 0 and t=0.25. On
  // every axis t·d equals q, so v lies on the line.
  const double t = q[axis] / d[axis];
  // v must not sit at either end.
  if (t < 1e-5 || t > 0.99999) return false;
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(t * d[i] - q[i]) < 1e-4)) return false;
  if (ask) {
    char text[128];
    std::snprintf(text, sizeof text, "Delete '%s'", v->Id());
    // A declined question returns true, since the vertex was deletable.
    if (!Ask(text)) return true;
    // The snapshot is taken before the model changes, so undo restores the vertex.
    undo_.Push(model_, text);
    selectedVertices_.clear();
  }
  // v moves onto n1. The edge n1–v then has zero length and collapses in UpdateAfterVertexMove.
  pv->x = p1->x;
  pv->y = p1->y;
  pv->z = p1->z;
  UpdateAfterVertexMove(v, false);
  return true;
}

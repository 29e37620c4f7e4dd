// The model clean command and the removal of unused objects on every save.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "editor/editor_doc.h"
#include "walk.h"

using namespace edwalk;
using zanmdl::PointOf;
using zanmdl::Typed;

namespace {

// Removes the inner shell of each room that has both a cell and an inner shell. Room is found by
// type tag among each building's composed_of parts. The pointer is cleared after RemoveShell so
// that no room is left pointing at a removed shell.
void RemoveShells(EditorFrame* fr) {
  for (Building* b : fr->Buildings())
    Each(b->composed_of, [&](STEPheader* h) {
      if (h->Type() != Room::kType) return;
      auto* r = static_cast<Room*>(h);
      if (r->represented_by_cell && r->has_inner_shell) {
        r->RemoveShell(r->has_inner_shell);
        r->has_inner_shell = nullptr;
      }
    });
}

}  // namespace

// Runs the full clean as one undoable step. The progress range is 0 to 6 because exactly six
// step() calls follow. The first comes only after the first four repairs have run. The last comes
// after SetModel.
void EditorDoc::OnCleanModel() {
  EditorFrame* fr = frame_;
  STEPmodel* m = Model();
  if (!fr || !m) return;
  plat::WaitCursor wait;
  if (progress_) {
    progress_->SetRange(0, 6);
    progress_->SetPos(0);
  }
  auto step = [&] {
    if (progress_) progress_->StepIt();
  };
  // The model is pushed onto the undo stack before PrimeLinks or any repair changes it.
  fr->Undo().Push(m, "CleanModel");
  PrimeLinks(m);
  RemoveShells(fr);
  DeleteFacesOutsideRooms();
  // The merge must come before RemoveUnusedTopology. Edges that the merge takes out of faces' edge
  // lists are deleted only there, as edges that no face lists.
  MergeCoincidentVertices();
  RemoveUnusedTopology();
  step();
  RemoveDuplicateElementLinks();
  step();
  RemoveUnusedDatabaseObjects();
  step();
  RemoveUnusedLocations();
  step();
  // Sides are relinked to their neighbouring cells before duplicates are counted.
  // RemoveDuplicateCellSides reads the faces_cell values this pass sets.
  RelinkOtherSides();
  step();
  RemoveDuplicateCellSides();
  fr->SetModel(m, true);
  step();
}

// The subset of the clean that runs on save: only the unused-object sweeps. Shell removal, face
// deletion, vertex merging, hole closing by relinking and the side repairs are skipped, and no
// undo entry is pushed.
void EditorDoc::RemoveUnusedObjects() {
  if (!Model()) return;
  PrimeLinks(Model());
  RemoveUnusedTopology();
  RemoveDuplicateElementLinks();
  RemoveUnusedDatabaseObjects();
  RemoveUnusedLocations();
}

// A face is kept if a room's cell bounds it through a side, as that side's face or shell face. A
// face is also kept if it represents a segment of the element on such a face. Every other face is
// deleted, together with its enclosing element when it has one.
void EditorDoc::DeleteFacesOutsideRooms() {
  STEPmodel* m = Model();
  std::unordered_set<Face*> used;
  for (Building* b : All<Building>(m))
    Each(b->composed_of, [&](STEPheader* h) {
      if (h->Type() != Room::kType) return;
      Cell* c = static_cast<Room*>(h)->represented_by_cell;
      Each(c ? c->bounded_by : nullptr, [&](STEPheader* x) {
        FaceSide* s = AsSide(x);
        if (!s || !s->has_face) return;
        used.insert(s->has_face);
        if (s->shell_face) used.insert(s->shell_face);
        if (EnclosingElement* e = ElementOf(s->has_face))
          Each(e->includes_segments, [&](STEPheader* g) {
            if (IsElementKind(g)) used.insert(static_cast<EnclosingElement*>(g)->represented_by);
          });
      });
    });
  std::unordered_set<Face*> gone;
  for (Face* f : All<Face>(m)) {
    // Faces of the segments of a deleted element are put in gone. A later pass over the same model
    // list therefore does not delete them a second time.
    if (used.count(f) || gone.count(f)) continue;
    if (EnclosingElement* e = ElementOf(f)) {
      Each(e->includes_segments, [&](STEPheader* g) {
        if (IsElementKind(g)) gone.insert(static_cast<EnclosingElement*>(g)->represented_by);
      });
      frame_->DeleteEnclElem(e, true);
    } else {
      frame_->DeleteFace(f, true);
    }
    gone.insert(f);
  }
}

// Merges vertices that lie at the same point, then drops duplicate edges from faces. The at and
// rings maps index which edges hold a vertex and which face loops contain it. They are kept up to
// date during merges so that later merges rewire edges and loops that earlier merges moved.
void EditorDoc::MergeCoincidentVertices() {
  STEPmodel* m = Model();
  std::vector<Vertex*> vertices = All<Vertex>(m);
  std::vector<Edge*> edges = All<Edge>(m);
  std::vector<Face*> faces = All<Face>(m);
  std::unordered_map<Vertex*, std::vector<Edge*>> at;
  for (Edge* e : edges)
    for (STEPlist* n = e->has_vertex ? e->has_vertex->first : nullptr; n; n = n->next)
      if (n->value.inst) at[static_cast<Vertex*>(n->value.inst)].push_back(e);
  std::unordered_map<Vertex*, std::vector<Face*>> rings;
  for (Face* f : faces)
    for (Vertex* v : f->loop) rings[v].push_back(f);

  // 1. A vertex takes the place of the first other one at its point.
  std::vector<char> gone(vertices.size(), 0);
  // The vertex q is replaced by the first other live vertex p whose point is the same object or
  // lies within 1e-5 on every axis. For example, (1, 2, 3) merges with (1.000004, 2, 3) but not
  // with (1.00002, 2, 3). Shell twins and vertices without a point are never merged.
  for (size_t i = 0; i < vertices.size(); ++i) {
    Vertex* q = vertices[i];
    Vector3d* pq = PointOf(q);
    if (gone[i] || q->shell_twin || !pq) continue;
    for (size_t j = 0; j < vertices.size(); ++j) {
      // The gone check also keeps deleted vertices, which stay in the vector, from being read
      // again.
      if (j == i || gone[j]) continue;
      Vertex* p = vertices[j];
      Vector3d* pp = PointOf(p);
      if (p->shell_twin || !pp) continue;
      if (pp != pq && !(std::fabs(pp->x - pq->x) < 1e-5 && std::fabs(pp->y - pq->y) < 1e-5 &&
                        std::fabs(pp->z - pq->z) < 1e-5))
        continue;
      for (Edge* e : at[q])
        for (STEPlist* n = e->has_vertex->first; n; n = n->next)
          if (n->value.inst == q) n->value.inst = p;
      auto& mine = at[p];
      mine.insert(mine.end(), at[q].begin(), at[q].end());
      at.erase(q);
      for (Face* f : rings[q])
        for (Vertex*& v : f->loop)
          if (v == q) v = p;
      auto& theirs = rings[p];
      theirs.insert(theirs.end(), rings[q].begin(), rings[q].end());
      rings.erase(q);
      gone[i] = 1;
      // q is deleted only after every edge and loop that held it points at p. gone[i] then stops
      // it from being visited again.
      delete q;
      break;
    }
  }

  // 2. Of two edges between the same vertices the faces keep the other.
  std::unordered_map<Edge*, std::vector<Face*>> users;
  for (Face* f : faces) Each(f->has_edge, [&](STEPheader* h) { users[static_cast<Edge*>(h)].push_back(f); });
  std::unordered_set<Edge*> left;
  for (Edge* e : edges)
    if (e->ordinary) left.insert(e);
  // Edges are not deleted here. A dropped edge just leaves every face that listed it. For example,
  // if e1 and e2 join the same pair, e1 is handled first and its faces move to e2. When e2 comes
  // up, e1 is no longer in left, so e2 stays.
  for (Edge* e : edges) {
    if (!e->ordinary || !left.count(e)) continue;
    Edge* other = nullptr;
    // Only edges at e's first vertex are searched. Any edge with the same pair of vertices also
    // meets that vertex.
    for (Vertex* v : {e->FirstVertex()})
      for (Edge* o : at[v])
        if (o != e && o->ordinary && left.count(o) && SamePair(o, e)) {
          other = o;
          break;
        }
    if (!other) continue;
    left.erase(e);
    for (Face* f : users[e]) {
      if (!Holds(f->has_edge, e)) continue;
      RemoveAll(f->has_edge, e);
      f->has_edge->Append(other);
      // Faces that move onto other are recorded under it, so that they would follow if other were
      // itself replaced later.
      users[other].push_back(f);
    }
  }
}

// For each cell, if two listed sides share a face, the earlier one is removed from bounded_by.
// Then any side is removed whose face has more than one side that faces this cell.
void EditorDoc::RemoveDuplicateCellSides() {
  for (Cell* c : All<Cell>(Model())) {
    if (!c->bounded_by) continue;
    std::vector<FaceSide*> list;
    Each(c->bounded_by, [&](STEPheader* h) {
      if (FaceSide* s = AsSide(h)) list.push_back(s);
    });
    for (size_t i = 0; i < list.size(); ++i)
      for (size_t j = i + 1; j < list.size(); ++j)
        if (list[i]->has_face && list[j]->has_face == list[i]->has_face) {
          c->bounded_by->Delete(list[i]);
          break;
        }
    for (FaceSide* s : list) {
      Face* f = s->has_face;
      int facing = 0;
      // The count uses the face's own side list, so it does not depend on the removals made just
      // above.
      Each(f ? f->has_face_side : nullptr, [&](STEPheader* h) {
        if (FaceSide* x = AsSide(h); x && x->faces_cell == c) ++facing;
      });
      if (facing > 1) c->bounded_by->Delete(s);
    }
  }
}

// The ModelList of faces is built once and reused by CloseCellHoles.
void EditorDoc::RemoveUnusedTopology() {
  STEPmodel* m = Model();
  ModelList faces(m, Face::kType);
  // 1. Each face keeps the first closed ring among its edges.
  std::vector<Edge*> list;
  Each(faces, [&](STEPheader* h) {
    auto* f = static_cast<Face*>(h);
    list.clear();
    Each(f->has_edge, [&](STEPheader* e) { list.push_back(static_cast<Edge*>(e)); });
    if (list.empty()) return;
    std::vector<char> taken(list.size());
    // Each edge is tried in turn as the start. The walk takes, from the current vertex, the first
    // untaken edge that touches it. If the walk ends at the start's first vertex, the untaken
    // edges are removed from the face. For example, with AB, BC, CA and CD, the walk AB→BC→CA ends
    // at A, so CD is removed. If no start closes a ring, the face is left unchanged.
    for (size_t tries = 0; tries < list.size(); ++tries) {
      std::fill(taken.begin(), taken.end(), 0);
      Vertex* a = list[0]->FirstVertex();
      Vertex* at = list[0]->SecondVertex();
      taken[0] = 1;
      for (bool moved = true; moved;) {
        moved = false;
        for (size_t k = 1; k < list.size(); ++k)
          if (!taken[k] && list[k]->VxBelongsTo(at)) {
            taken[k] = 1;
            at = list[k]->Opposit(at);
            moved = true;
            break;
          }
      }
      if (at == a) {
        for (size_t k = 0; k < list.size(); ++k)
          if (!taken[k]) f->has_edge->Delete(list[k]);
        break;
      }
      std::rotate(list.begin(), list.begin() + 1, list.end());
    }
  });
  // 2. Holes in cells are closed.
  CloseCellHoles(faces);
  // 3. Edges that no face lists, vertices that no edge holds and points that nothing places.
  std::unordered_set<STEPheader*> used;
  // Edges are swept before vertices, and vertices before points. Each sweep gathers its users from
  // the objects at the level above.
  for (Face* f : All<Face>(m)) Each(f->has_edge, [&](STEPheader* e) { used.insert(e); });
  for (Edge* e : All<Edge>(m))
    if (!used.count(e)) delete e;
  used.clear();
  for (Edge* e : All<Edge>(m)) Each(e->has_vertex, [&](STEPheader* v) { used.insert(v); });
  for (Vertex* v : All<Vertex>(m))
    if (!used.count(v)) delete v;
  used.clear();
  for (Vertex* v : All<Vertex>(m)) used.insert(v->has_geometry);
  // A point is kept when it is a vertex's geometry or a side's normal.
  for (FaceSide* s : All<FaceSide>(m)) used.insert(s->has_normal);
  for (Vector3d* p : All<Vector3d>(m))
    if (!used.count(p)) delete p;
}

// An open edge is one that only one face of the cell holds. The hole is filled by an existing face
// whose edges are exactly the open ones, or else by new faces built from chains of open edges.
// Cells that touch any non-ordinary edge are skipped.
void EditorDoc::CloseCellHoles(STEPaggr* faces) {
  for (Cell* c : All<Cell>(Model())) {
    // 1. The open edges: edges of its faces that only one of its faces holds.
    std::unordered_map<Edge*, int> uses;
    std::vector<Edge*> order;
    bool shell = false;
    Each(c->bounded_by, [&](STEPheader* h) {
      FaceSide* s = AsSide(h);
      Each(s && s->has_face ? s->has_face->has_edge : nullptr, [&](STEPheader* x) {
        Edge* e = static_cast<Edge*>(x);
        shell = shell || !e->ordinary;
        if (uses[e]++ == 0) order.push_back(e);
      });
    });
    if (shell) continue;
    std::vector<Edge*> open;
    for (Edge* e : order)
      if (uses[e] == 1) open.push_back(e);
    // Fewer than three open edges cannot bound a face.
    if (open.size() < 3) continue;
    auto isOpen = [&](Edge* e) { return std::find(open.begin(), open.end(), e) != open.end(); };
    // 2. A face made of exactly the open edges fills the hole.
    Face* fill = nullptr;
    for (STEPlist* n = faces ? faces->first : nullptr; n && !fill; n = n->next) {
      auto* f = Typed<Face>(n->value.inst);
      // Matching the edge count and requiring every edge to be open means the face covers the
      // whole hole.
      if (!f || f->Edges() != static_cast<int>(open.size())) continue;
      bool all = true;
      Each(f->has_edge, [&](STEPheader* x) { all = all && isOpen(static_cast<Edge*>(x)); });
      if (all) fill = f;
    }
    auto attach = [&](FaceSide* s) {
      s->faces_cell = c;
      c->BoundedBy(s);
    };
    if (fill) {
      FaceSide* side = nullptr;
      Each(fill->has_face_side, [&](STEPheader* h) {
        FaceSide* s = AsSide(h);
        // Only a side that has no cell, or whose cell does not list it, is taken. This avoids
        // stealing a side that another cell is already using.
        if (!side && s && (!s->faces_cell || !Holds(s->faces_cell->bounded_by, s))) side = s;
      });
      if (side) attach(side);
      continue;
    }
    // 3. Otherwise each chain of open edges becomes a new face.
    std::vector<char> usedEdge(open.size(), 0);
    auto unused = [&] { return std::count(usedEdge.begin(), usedEdge.end(), 0); };
    // A chain starts at the first unused open edge and walks until it is back at that edge's first
    // vertex. It stops early if no unused edge continues it, and takes at most open.size() steps.
    // For example, open edges AB, BC, CD and DA form one four-edge face. Chains of two or fewer
    // edges are skipped, but their edges stay used, so the loop still ends.
    while (unused() >= 3) {
      size_t start = 0;
      while (usedEdge[start]) ++start;
      std::vector<size_t> chain = {start};
      usedEdge[start] = 1;
      Vertex* from = open[start]->FirstVertex();
      Vertex* at = open[start]->SecondVertex();
      for (size_t steps = 0; steps < open.size() && at != from; ++steps) {
        size_t next = open.size();
        for (size_t k = 0; k < open.size() && next == open.size(); ++k)
          if (!usedEdge[k] && open[k]->VxBelongsTo(at)) next = k;
        if (next == open.size()) break;
        usedEdge[next] = 1;
        chain.push_back(next);
        at = open[next]->Opposit(at);
      }
      if (chain.size() <= 2) continue;
      auto* f = new Face();
      Construction* cons = f->NewConstruction();
      f->RepresentsEnclElem(cons);
      for (size_t k : chain) f->has_edge->Append(open[k]);
      // Two sides are made, each with its own finish on the new construction. Only side 0 joins
      // the cell.
      for (int i = 0; i < 2; ++i) {
        auto* s = new FaceSide();
        s->has_face = f;
        f->Side(i, s);
        s->NewFinish(cons);
        if (i == 0) attach(s);
      }
    }
  }
}

// Each face side that a cell lists is linked to the first other cell, in model order, that lists a
// side of the same face. For example, if cells A and B share face F through s1 and s2, handling A
// sets s2 and F's side opposite s1 to face B. If F has no opposite side, one is made with a finish
// from F's element.
void EditorDoc::RelinkOtherSides() {
  std::vector<Cell*> cells = All<Cell>(Model());
  // For each face, the cells (model order) that list one of its sides, with that side.
  std::unordered_map<Face*, std::vector<std::pair<Cell*, FaceSide*>>> listing;
  for (Cell* c : cells)
    Each(c->bounded_by, [&](STEPheader* h) {
      FaceSide* s = AsSide(h);
      if (s && s->has_face) listing[s->has_face].emplace_back(c, s);
    });
  for (Cell* c : cells) {
    std::vector<FaceSide*> sides;
    Each(c->bounded_by, [&](STEPheader* h) {
      if (FaceSide* s = AsSide(h)) sides.push_back(s);
    });
    for (FaceSide* s : sides) {
      Face* f = s->has_face;
      if (!f) continue;
      Cell* other = nullptr;
      FaceSide* theirs = nullptr;
      for (auto& [oc, os] : listing[f])
        if (oc != c) {
          other = oc;
          theirs = os;
          break;
        }
      if (!other) continue;
      if (theirs->faces_cell != other) theirs->faces_cell = other;
      FaceSide* second = f->OppositSide(s);
      if (second) {
        second->faces_cell = other;
      } else {
        auto* made = new FaceSide();
        made->has_face = f;
        made->NewFinish(ElementOf(f));
        made->faces_cell = other;
        f->has_face_side->Append(made);
      }
    }
  }
}

// Acts only when a face is represented by exactly two live elements of different types. If q is a
// Construction, q is dropped; otherwise the other element is dropped. The face is then relinked to
// the survivor. The cap of 15 cannot change the outcome, since only a count of one matters.
void EditorDoc::RemoveDuplicateElementLinks() {
  STEPmodel* m = Model();
  std::vector<EnclosingElement*> elements = Elements(m);
  std::unordered_map<Face*, std::vector<EnclosingElement*>> byFace;
  for (EnclosingElement* e : elements)
    if (e->represented_by) byFace[e->represented_by].push_back(e);
  std::unordered_set<EnclosingElement*> gone;
  for (EnclosingElement* q : elements) {
    if (gone.count(q) || !q->represented_by) continue;
    std::vector<EnclosingElement*> others;
    for (EnclosingElement* e : byFace[q->represented_by])
      if (e != q && !gone.count(e) && others.size() < 15) others.push_back(e);
    if (others.size() != 1 || others[0]->Type() == q->Type()) continue;
    EnclosingElement* e = others[0];
    EnclosingElement* drop = q->Type() == Construction::kType ? q : e;
    EnclosingElement* keep = drop == q ? e : q;
    Face* f = q->represented_by;
    // The dropped element goes into gone so that it is neither handled later as q nor counted as a
    // partner.
    gone.insert(drop);
    frame_->DeleteElementAlone(drop);
    f->RepresentsEnclElem(keep);
  }
}

// A mark-and-sweep over the database objects. Materials of finishes, PV arrays and material
// amounts are marked. So are the finishes and building elements named by defaults, and the types
// of constructions. Layers, building elements and materials that are not marked are then deleted.
void EditorDoc::RemoveUnusedDatabaseObjects() {
  STEPmodel* m = Model();
  for (Building* b : frame_->Buildings()) b->RemoveDBElements();
  std::unordered_set<STEPheader*> keep;
  auto keepElement = [&](BuildingElement* e) {
    // Marking an element also marks its parts and each layer's material. The early return keeps an
    // element that is reached twice from being walked again.
    if (!e || !keep.insert(e).second) return;
    Each(e->composed_of, [&](STEPheader* h) {
      keep.insert(h);
      if (h->Type() == Layer::kType) keep.insert(static_cast<Layer*>(h)->made_of);
    });
  };
  for (Finish* f : All<Finish>(m)) keep.insert(f->made_of);
  for (PvArray* p : All<PvArray>(m)) keep.insert(p->made_of);
  for (MaterialAmount* a : All<MaterialAmount>(m)) keep.insert(a->made_of);
  for (Defaults* d : All<Defaults>(m)) {
    for (STEPheader* f : {static_cast<STEPheader*>(d->ext_finish), static_cast<STEPheader*>(d->int_finish),
                          static_cast<STEPheader*>(d->ext_wd_finish), static_cast<STEPheader*>(d->int_wd_finish)})
      keep.insert(f);
    for (BuildingElement* e : {static_cast<BuildingElement*>(d->ext_construction),
                               static_cast<BuildingElement*>(d->int_construction),
                               static_cast<BuildingElement*>(d->ext_completion),
                               static_cast<BuildingElement*>(d->int_completion),
                               static_cast<BuildingElement*>(d->roof), static_cast<BuildingElement*>(d->int_floor),
                               static_cast<BuildingElement*>(d->ext_floor)})
      keepElement(e);
  }
  for (Construction* c : All<Construction>(m, Construction::kType, 31)) keepElement(c->of_type);
  for (Layer* l : All<Layer>(m))
    if (!keep.count(l)) delete l;
  for (BuildingElement* e : All<BuildingElement>(m, BuildingElement::kType, 31))
    if (!keep.count(e)) delete e;
  for (Material* x : All<Material>(m, Material::kType, 31))
    if (!keep.count(x)) delete x;
}

// A location survives only if some site refers to it as its location.
void EditorDoc::RemoveUnusedLocations() {
  STEPmodel* m = Model();
  std::unordered_set<STEPheader*> named;
  for (Site* s : All<Site>(m)) named.insert(s->has_location);
  for (Location* l : All<Location>(m))
    if (!named.count(l)) delete l;
}

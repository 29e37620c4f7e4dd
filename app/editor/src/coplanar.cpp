// Coplanar faces of different cells: the overlap becomes one face between both cells and the
// rests stay faces of their own cells, worked out in the plane of the face with 2D clipping.
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "editor/editor_frame.h"
#include "geom5/region.h"
#include "walk.h"

using namespace edwalk;
using zanmdl::PointOf;
using zanmdl::Typed;

namespace {

// Tolerance on 1 - |dot| of the reference normal and a candidate face's normal in
// CollectCoplanarFaces; a larger difference means the candidate is not grouped.
constexpr double kCoplanar = 0.0017453292522222226;

// Rebuilds the vertex ring first, then the normal and centre, then the area, so every later step
// reads values from the current edges.
void Recompute(Face* f) {
  f->AddVertices();
  f->CalcNormalAndCenter();
  f->CalcArea();
}

// The face's ring in the plane frame, as a polygon whose user data is the face.
XPolygon2D* RingPolygon(XRegion2D& region, Face* f, const Matrix4d& m) {
  // A null polygon from OpenPolygon makes the caller skip this face; the face becomes the
  // polygon's user data.
  XPolygon2D* p = region.OpenPolygon(f, 1.0);
  if (!p) return nullptr;
  for (Vertex* v : f->loop) {
    // Each vertex is mapped by m, the plane frame from Trans2d; only x and y are kept, and the
    // out-of-plane coordinate is dropped.
    Vector4d in(v->X(), v->Y(), v->Z()), out;
    m.Mult(in, out);
    p->AddVertex(out.x, out.y);
  }
  return p;
}

// Reverses RingPolygon: the 2D corner is placed at z = -depth and mapped by m2, the inverse of m,
// back to world coordinates.
Vector To3d(const XVector2D* v, const Matrix4d& m2, double depth) {
  Vector4d in(v->x0, v->y0, -depth), out;
  m2.Mult(in, out);
  return Vector(out.x, out.y, out.z);
}

// Matches each axis within 1e-4; a vertex without a point never matches.
bool Near(Vertex* v, const Vector& p) {
  Vector3d* q = PointOf(v);
  return q && std::fabs(q->x - p.x) <= 1e-4 && std::fabs(q->y - p.y) <= 1e-4 && std::fabs(q->z - p.z) <= 1e-4;
}

// Edges touch when they share a vertex object, or two distinct vertex objects share one geometry
// point.
bool SharesVertex(Edge* a, Edge* b) {
  for (Vertex* v : {a->FirstVertex(), a->SecondVertex()})
    for (Vertex* w : {b->FirstVertex(), b->SecondVertex()})
      if (v && w && (v == w || (v->has_geometry && v->has_geometry == w->has_geometry))) return true;
  return false;
}

// Side 0 and side 1, either possibly missing.
std::vector<FaceSide*> SideSlots(Face* f) { return {f->Side(0), f->Side(1)}; }

// Creates the cell's bounded_by list on first use; the side is put at the front.
void Front(Cell* c, FaceSide* s) {
  if (!c || !s) return;
  if (!c->bounded_by) c->bounded_by = new STEPaggr;
  c->bounded_by->Prepend(s);
}

// The piece takes the source's of_type only when both elements are constructions; otherwise it
// keeps its own.
void TakeType(Face* piece, Face* from) {
  EnclosingElement* a = ElementOf(piece);
  EnclosingElement* b = ElementOf(from);
  if (IsConstructionKind(a) && IsConstructionKind(b))
    static_cast<Construction*>(a)->of_type = static_cast<Construction*>(b)->of_type;
}

}  // namespace

// Both sides point back to the new face and get NewFinish with its new construction; neither side
// has a cell until a caller sets faces_cell.
Face* NewFaceWithSides() {
  auto* f = new Face();
  Construction* c = f->NewConstruction();
  f->RepresentsEnclElem(c);
  for (int i = 0; i < 2; ++i) {
    auto* s = new FaceSide();
    s->has_face = f;
    f->Side(i, s);
    s->NewFinish(c);
  }
  return f;
}

// Grows group by flood fill: for each edge of face other than skip, any face not yet grouped that
// lists that edge, or one touching it, and whose normal is within kCoplanar joins the group and is
// searched in turn, skipping the linking edge.
void CollectCoplanarFaces(const Vector& normal, Edge* skip, Face* face, STEPaggr* faces, ObjectList& group) {
  for (STEPlist* n = face && face->has_edge ? face->has_edge->first : nullptr; n; n = n->next) {
    Edge* e = AsEdge(n->value.inst);
    if (!e || e == skip) continue;
    for (STEPlist* k = faces ? faces->first : nullptr; k; k = k->next) {
      auto* h = Typed<Face>(k->value.inst);
      if (!h || group.Find(h)) continue;
      for (STEPlist* m = h->has_edge ? h->has_edge->first : nullptr; m; m = m->next) {
        Edge* e2 = AsEdge(m->value.inst);
        if (!e2) continue;
        // Only the leading run of ordinary edges can link a face; scanning stops at the first
        // other edge.
        if (!e2->ordinary) break;
        if (e2 != e && !SharesVertex(e, e2)) continue;
        // A zero normal means it was never computed, so it is worked out here before the
        // comparison.
        if (h->normal.Dot(h->normal) == 0) h->CalcNormalAndCenter();
        if (std::fabs(1 - std::fabs(normal.Dot(h->normal))) > kCoplanar) continue;
        group.Add(h);
        CollectCoplanarFaces(normal, e2, h, faces, group);
        // One linking edge is enough; the rest of h's edges are not checked.
        break;
      }
    }
  }
}

// Returns a new region, owned by the caller, holding polygon minus every polygon of region,
// clipped away one at a time; a null region gives a copy of polygon and a null polygon gives an
// empty region.
XRegion2D* SubtractRegion(XRegion2D* region, XPolygon2D* polygon) {
  auto* rest = new XRegion2D;
  if (!polygon) return rest;
  rest->Copy(polygon, polygon->data, polygon->factor);
  for (XPolygon2D* q = region ? region->first : nullptr; q; q = q->next) {
    auto* next = new XRegion2D;
    // Each round clips every piece left so far against q, then replaces the old pieces with the
    // result.
    for (XPolygon2D* piece = rest->first; piece; piece = piece->next) next->ClipExterior(piece, q);
    delete rest;
    rest = next;
  }
  return rest;
}

// Matches when the areas differ by at most 1% of the face's area and each polygon corner, taken
// back to 3D, is Near some face vertex; for example, face area 10 accepts polygon area 10.05 but
// not 10.2.
bool FaceMatchesPolygon(Face* face, XPolygon2D* polygon, const Matrix4d& m2, double depth) {
  if (!face || !polygon || face->loop.empty()) return false;
  const double a = std::fabs(face->area);
  if (std::fabs(a - std::fabs(polygon->Area())) > 0.01 * a) return false;
  for (const XVector2D* v = polygon->first; v; v = v->next) {
    Vector p = To3d(v, m2, depth);
    bool found = false;
    for (Vertex* w : face->loop) found = found || Near(w, p);
    if (!found) return false;
  }
  return true;
}

// Rebuilds face's edges with one edge per polygon side, reusing an ordinary edge whose ends match
// in either order, else a new edge whose vertices are reused by Near or created.
void SetFaceOutline(Face* face, XPolygon2D* polygon, STEPaggr* edges, STEPaggr* vertices, const Matrix4d& m2,
                    double depth) {
  if (face->has_edge) face->has_edge->Clear();
  else face->has_edge = new STEPaggr;
  auto vertexAt = [&](const Vector& p) {
    for (STEPlist* n = vertices->first; n; n = n->next)
      if (auto* v = Typed<Vertex>(n->value.inst); v && Near(v, p)) return v;
    auto* v = new Vertex();
    v->AddGeometry();
    v->has_geometry->x = p.x;
    v->has_geometry->y = p.y;
    v->has_geometry->z = p.z;
    vertices->Prepend(v);
    return v;
  };
  for (const XVector2D* v = polygon->first; v; v = v->next) {
    // The last corner wraps to the first, closing the ring.
    const XVector2D* w = v->next ? v->next : polygon->first;
    Vector a = To3d(v, m2, depth), b = To3d(w, m2, depth);
    Edge* edge = nullptr;
    for (STEPlist* n = edges->first; n && !edge; n = n->next) {
      Edge* e = AsEdge(n->value.inst);
      if (!e || !e->ordinary) continue;
      Vertex* x = e->FirstVertex();
      Vertex* y = e->SecondVertex();
      if ((Near(x, a) && Near(y, b)) || (Near(x, b) && Near(y, a))) edge = e;
    }
    if (!edge) {
      Vertex* x = vertexAt(a);
      Vertex* y = vertexAt(b);
      edge = new Edge();
      edge->has_vertex->Append(x);
      edge->has_vertex->Append(y);
      edge->CalcLength();
      // New edges go into edges so later sides and later pieces can reuse them.
      edges->Prepend(edge);
    }
    // Prepending leaves the face's edge list in the reverse of polygon order.
    face->has_edge->Prepend(edge);
  }
  Recompute(face);
}

// Returns true only when f duplicates a grouped face and is merged into it; the splitting path
// below always returns false.
bool EditorFrame::SplitCoplanarFaces(Face* f) {
  if (!f) return false;
  Recompute(f);
  Matrix4d m, m2;
  double depth = 0;
  if (!f->Trans2d(m, depth, true)) return false;
  // A plane frame with a determinant magnitude below 1e-5 cannot map pieces back to 3D.
  if (std::fabs(m.Inverse(m2)) < 1e-5) return false;

  ModelList all(model_, Face::kType);
  ObjectList group;
  CollectCoplanarFaces(f->normal, nullptr, f, all, group);
  Cell* c0 = f->Side(0) ? f->Side(0)->faces_cell : nullptr;
  Cell* c1 = f->Side(1) ? f->Side(1)->faces_cell : nullptr;
  // f's polygon lives in its own region so it is not among the polygons in r that get clipped.
  XRegion2D own;
  XPolygon2D* p = RingPolygon(own, f, m);
  if (!p) return false;

  XRegion2D r;
  for (ObjectList::Entry* n = group.First(); n; n = n->next) {
    auto* g = static_cast<Face*>(n->key);
    if (g == f) continue;
    Recompute(g);
    XPolygon2D* gp = RingPolygon(r, g, m);
    // g counts as a duplicate when f's area is within 1% of g's and each corner of g is at a
    // vertex of f.
    if (!gp || !FaceMatchesPolygon(f, gp, m2, depth)) continue;
    // f is a copy of g: the cell of f takes g's free sides and f goes.
    FaceSide* taken = nullptr;
    // The first side of f that has a cell is the one handed over.
    for (FaceSide* s : SideSlots(f))
      if (!taken && s && s->faces_cell) taken = s;
    if (taken) {
      Cell* cell = taken->faces_cell;
      RemoveAll(cell->bounded_by, taken);
      for (FaceSide* s : SideSlots(g))
        if (s && !s->faces_cell) cell->BoundedBy(s);
    }
    if (EnclosingElement* e = ElementOf(f)) {
      EnclosingElement* ge = ElementOf(g);
      // f's inserted segments move to g only when g has none of its own; f's element is deleted
      // either way.
      if (ge && (!ge->includes_segments || !ge->includes_segments->first)) {
        Each(e->includes_segments, [&](STEPheader* h) {
          if (!ge->includes_segments) ge->includes_segments = new STEPaggr;
          ge->includes_segments->Append(h);
        });
        if (e->includes_segments) e->includes_segments->Clear();
      }
      DeleteEnclElem(e, true);
    }
    // Stops at the first duplicate; the other grouped faces are left unsplit.
    return true;
  }

  // Overlaps are parts of the other faces inside f, others are their parts outside f, and rests is
  // f minus the overlaps.
  std::unique_ptr<XRegion2D> overlaps(r.ClipInside(p));
  std::unique_ptr<XRegion2D> others(r.ClipOutside(p));
  std::unique_ptr<XRegion2D> rests(SubtractRegion(overlaps.get(), p));
  // With nothing overlapping, the model is left unchanged.
  if (!overlaps || !others || !rests || overlaps->IsEmpty()) return false;

  ModelList edges(model_, Edge::kType);
  ModelList vertices(model_, Vertex::kType);
  std::unordered_set<Face*> reused;
  std::unordered_set<Face*> gone;
  // The face of a piece: its source face the first time, else a new face.
  auto faceFor = [&](Face* source) {
    // The first request for a source returns the source itself after taking its sides out of their
    // cells; later requests get new faces, so f is reused by its first rest piece, or otherwise by
    // its first overlap.
    if (reused.insert(source).second) {
      for (FaceSide* s : SideSlots(source))
        if (s && s->faces_cell) RemoveAll(s->faces_cell->bounded_by, s);
      return source;
    }
    return NewFaceWithSides();
  };
  // Sides of a piece paired in order with the sides of the face it stands for. An overlap
  // takes the place of the other face's sides; a further piece of a face joins its cells
  // beside it.
  auto pairSides = [&](Face* piece, Face* source, bool overlap) {
    // Pairs the k-th present side of source with the k-th side of piece; in an overlap, a source
    // side without a cell goes to c0, or c1 if c0 is missing.
    const bool openToF = overlap;
    std::vector<FaceSide*> mine = SideSlots(piece);
    size_t k = 0;
    for (FaceSide* s : SideSlots(source)) {
      if (!s || k >= mine.size()) continue;
      Cell* cell = s->faces_cell;
      if (!cell && openToF) cell = c0 ? c0 : c1;
      if (!cell) continue;
      FaceSide* t = mine[k++];
      if (!t) continue;
      // For example, an overlap from g whose side 0 is in cell A: piece side 0 joins A and g's
      // side 0 leaves A, while g's cell-less side 1 pairs with c0.
      if (overlap || piece == source) RemoveAll(cell->bounded_by, s);
      t->faces_cell = cell;
      Front(cell, t);
    }
  };

  // Rests of f.
  for (XPolygon2D* piece = rests->first; piece; piece = piece->next) {
    // Pieces under 0.001 in area are dropped, and a piece equal to all of f leaves f as it is.
    if (std::fabs(piece->Area()) < 0.001 || FaceMatchesPolygon(f, piece, m2, depth)) continue;
    Face* face = faceFor(f);
    SetFaceOutline(face, piece, edges, vertices, m2, depth);
    // Reused f had its sides taken out by faceFor, so they are put back at the front of their
    // cells.
    if (face == f) {
      for (FaceSide* s : SideSlots(f))
        if (s && s->faces_cell) Front(s->faces_cell, s);
    } else {
      TakeType(face, f);
      pairSides(face, f, false);
    }
  }
  // Overlaps: one face between both cells.
  for (XPolygon2D* piece = overlaps->first; piece; piece = piece->next) {
    // The piece's user data is the grouped face it was clipped from.
    auto* g = static_cast<Face*>(piece->data);
    if (!g || gone.count(g) || std::fabs(piece->Area()) < 0.001) continue;
    Face* face = faceFor(f);
    SetFaceOutline(face, piece, edges, vertices, m2, depth);
    TakeType(face, g);
    pairSides(face, g, true);
    // When g is covered whole and was not reused, its element is deleted and g is marked gone, so
    // later pieces of it are skipped.
    if (FaceMatchesPolygon(g, piece, m2, depth) && !reused.count(g)) {
      // g is covered whole: its sides have left their cells, it goes with its element.
      if (EnclosingElement* ge = ElementOf(g)) {
        gone.insert(g);
        DeleteEnclElem(ge, true);
      }
    }
  }
  // Rests of the other faces.
  for (XPolygon2D* piece = others->first; piece; piece = piece->next) {
    auto* g = static_cast<Face*>(piece->data);
    // A piece equal to all of g means g was not cut, so it stays untouched.
    if (!g || gone.count(g) || std::fabs(piece->Area()) < 0.001 || FaceMatchesPolygon(g, piece, m2, depth)) continue;
    // The first rest of g reuses g itself; further rests get new faces.
    Face* face = faceFor(g);
    SetFaceOutline(face, piece, edges, vertices, m2, depth);
    TakeType(face, g);
    pairSides(face, g, false);
  }
  return false;
}

// Splits face and each face sharing an edge with it, except faces whose element is inserted in
// another element; returns true if any split merges a duplicate.
bool EditorFrame::SplitCoplanarAround(Face* face) {
  if (!face) return false;
  std::unordered_set<STEPheader*> inserted;
  for (EnclosingElement* e : Elements(model_)) Each(e->includes_segments, [&](STEPheader* h) { inserted.insert(h); });
  std::vector<Face*> around;
  for (Face* g : All<Face>(model_)) {
    bool shares = g == face;
    Each(g->has_edge, [&](STEPheader* h) { shares = shares || face->EdgeBelongsTo(static_cast<Edge*>(h)); });
    EnclosingElement* e = ElementOf(g);
    if (shares && !(e && inserted.count(e))) around.push_back(g);
  }
  bool any = false;
  for (Face* g : around) {
    bool alive = false;
    // An earlier split can delete later faces, so each one is looked up among the model's
    // instances before use.
    for (STEPheader* h = model_->Inst(); h && !alive; h = h->NextHead()) alive = h == g;
    if (alive && SplitCoplanarFaces(g)) any = true;
  }
  return any;
}

// Replaces an edge covered end to end by two or more collinear edges with those edges in every
// face that lists it.
void EditorFrame::ReplaceCoveredEdges() {
  std::vector<Edge*> edges = All<Edge>(model_);
  std::unordered_map<Vertex*, std::vector<Edge*>> at;  // in model order
  // Unit directions from the points; the lengths compared are the edges' stored ones.
  std::unordered_map<Edge*, Vector> dir;
  for (Edge* e : edges) {
    Vector3d* a = PointOf(e->FirstVertex());
    Vector3d* b = PointOf(e->SecondVertex());
    Vector d;
    if (a && b) {
      d = Vector(b->x - a->x, b->y - a->y, b->z - a->z);
      double len = std::sqrt(d.Dot(d));
      // A zero-length edge keeps a zero direction, which never passes the 0.9999 collinearity
      // test.
      if (len > 0) d *= 1 / len;
    }
    dir[e] = d;
    for (Vertex* v : {e->FirstVertex(), e->SecondVertex()})
      if (v) at[v].push_back(e);
  }
  std::vector<Face*> faces = All<Face>(model_);
  std::vector<Edge*> chain;
  for (Edge* e : edges) {
    if (!e->ordinary || e->edge_length < 1e-5) continue;
    Vertex* target = e->SecondVertex();
    const Vector& d = dir[e];
    chain.clear();
    // Depth-first over collinear edges from the first vertex to the second.
    struct Step {
      Vertex* at;
      size_t next;
    };
    std::vector<Step> stack = {{e->FirstVertex(), 0}};
    bool found = false;
    // The search gives up once the chain holds 64 edges.
    while (!stack.empty() && chain.size() < 64) {
      Step& top = stack.back();
      if (top.at == target) {
        found = true;
        break;
      }
      const std::vector<Edge*>& from = at[top.at];
      bool moved = false;
      for (; top.next < from.size(); ++top.next) {
        Edge* x = from[top.next];
        if (x == e || x->edge_length < 1e-5 || std::find(chain.begin(), chain.end(), x) != chain.end()) continue;
        // The absolute value accepts edges running either way along e's line.
        if (std::fabs(d.Dot(dir[x])) < 0.9999) continue;
        Vertex* far = x->FirstVertex() == top.at ? x->SecondVertex() : x->FirstVertex();
        // The index advances before push_back, since push_back can invalidate top, and
        // backtracking must resume at the next edge.
        ++top.next;
        chain.push_back(x);
        stack.push_back({far, 0});
        moved = true;
        break;
      }
      if (moved) continue;
      stack.pop_back();
      // Popping a vertex drops the edge that led to it; the start vertex has no such edge.
      if (!chain.empty() && !stack.empty()) chain.pop_back();
    }
    // A single-edge chain would be a parallel duplicate, not a cover, so it is skipped.
    if (!found || chain.size() < 2) continue;
    double sum = 0;
    for (Edge* x : chain) sum += x->edge_length;
    // For example, e of length 3 is replaced by edges 1 and 2, but not by edges 1 and 2.5.
    if (std::fabs(e->edge_length - sum) > 1e-4) continue;
    for (Face* f : faces) {
      bool lists = false;
      for (STEPlist* n = f->has_edge ? f->has_edge->first : nullptr; n && !lists; n = n->next) {
        Edge* x = AsEdge(n->value.inst);
        // Only the leading run of ordinary edges is searched for e.
        if (x && !x->ordinary) break;
        lists = x == e;
      }
      if (!lists) continue;
      // e leaves only the face's edge list; the edge stays in the model.
      f->has_edge->Delete(e);
      for (Edge* x : chain) f->has_edge->Prepend(x);
      f->AddVertices();
    }
  }
}

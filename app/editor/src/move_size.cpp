/*
 * Moves and reshapes model geometry by shifting vertex coordinates: a whole building through one
 * transform over every vertex reachable from its spaces' cells, a window or door face inside a
 * local frame built from one of its edges and the view direction, and walls either by shifting a
 * group of coplanar faces or by cutting a cell with the wall's new plane. The wall helpers add to
 * `elements` the enclosing elements whose faces are moved or touch moved vertices. WindoorFrame
 * fills the LocalFrame that MoveSizeFace then reads. Moving a face's own vertices ends with
 * SplitCoplanarAround, so faces brought into one plane are split or merged.
 */
#include "editor/move_size.h"

#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "geom5/geom5.h"
#include "walk.h"

using namespace edwalk;

namespace moving {
namespace {

// Gives a zero vector for a null vertex or one without a point.
Vector Pos(Vertex* v) { return v && v->has_geometry ? Vector(v->X(), v->Y(), v->Z()) : Vector(); }

// A zero-length vector is left unchanged.
void Unit(Vector& v) {
  const double l = std::sqrt(v.Dot(v));
  if (l > 0) v *= 1.0 / l;
}

Vector Cross(const Vector& a, const Vector& b) {
  return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Builds the loop only when it is empty, and returns the face's own vector.
std::vector<Vertex*>& Ring(Face* f) {
  if (f->loop.empty()) f->AddVertices();
  return f->loop;
}

void AddEdgeVertices(Face* f, ObjectList& out) {
  Each(f ? f->has_edge : nullptr, [&](STEPheader* h) {
    if (Edge* e = AsEdge(h))
      Each(e->has_vertex, [&](STEPheader* v) { out.Add(v); });
  });
}

// A shared vertex moves for every edge and face that uses it.
void MoveVertex(Vertex* v, const Vector& d) {
  if (v && v->has_geometry) {
    v->X(v->X() + d.x);
    v->Y(v->Y() + d.y);
    v->Z(v->Z() + d.z);
  }
}

std::string IdOf(STEPheader* h) { return h ? std::string(h->Id()) : std::string(); }

}  // namespace

// ---- Building --------------------------------------------------------------------------

void CollectBuildingVertices(Building* building, ObjectList& vertices) {
  // Walks from spaces to cells, to face sides, to faces, and also to the faces of elements
  // inserted in each face's element.
  Each(building ? building->composed_of : nullptr, [&](STEPheader* h) {
    auto* space = IsSpaceKind(h) ? static_cast<Space*>(h) : nullptr;
    Cell* cell = space ? space->represented_by_cell : nullptr;
    Each(cell ? cell->bounded_by : nullptr, [&](STEPheader* s) {
      FaceSide* side = AsSide(s);
      Face* face = side ? side->has_face : nullptr;
      if (!face) return;
      AddEdgeVertices(face, vertices);
      if (EnclosingElement* e = face->RepresentsEnclElem())
        Each(e->includes_segments, [&](STEPheader* seg) {
          if (IsElementKind(seg)) AddEdgeVertices(static_cast<EnclosingElement*>(seg)->represented_by, vertices);
        });
    });
  });
}

// Returns false for a null building or an identity move; the undo snapshot is pushed before any
// vertex changes, so undo restores the old positions.
bool MoveBuilding(EditorFrame& frame, Building* building, const plan::Point& v, const BuildingMove& move) {
  if (!building || plan::IsIdentityMove(move.scale, move.rotation, move.distance)) return false;
  const plan::Transform t = plan::BuildingMoveTransform(v, move.scale, move.rotation, move.distance);
  ObjectList vertices;
  CollectBuildingVertices(building, vertices);
  frame.Undo().Push(frame.Model(), ("Move " + IdOf(building)).c_str());
  for (ObjectList::Entry* e = vertices.First(); e; e = e->next) {
    auto* vx = static_cast<Vertex*>(e->key);
    if (!vx->has_geometry) continue;
    double x = vx->X(), y = vx->Y(), z = vx->Z();
    t.Apply(x, y, z);
    vx->X(x);
    vx->Y(y);
    vx->Z(z);
  }
  // The model is set again and the views are refreshed after every vertex has moved.
  frame.SetModel(frame.Model(), false);
  frame.RefreshViews(false, true);
  return true;
}

// ---- Windoor ---------------------------------------------------------------------------

bool WindoorFrame(Vertex* vertex, Edge* edge, Face* face, const plan::Point& viewDirection, LocalFrame& out) {
  // Builds a frame with its origin at vertex: x along the edge, flipped so that its cross product
  // with the view has z of at least 0 (noted in reversed); y is n × x, with n turned to face
  // against the view; and z is x × y.
  if (!vertex || !edge || !face || !vertex->has_geometry) return false;
  Vertex* other = edge->Opposit(vertex);
  if (!other || !other->has_geometry) return false;
  const Vector v = Pos(vertex);
  Vector u = Pos(other);
  u -= v;
  Unit(u);
  Vector w(viewDirection.x, viewDirection.y, viewDirection.z);
  Unit(w);
  if (face->normal.Dot(face->normal) == 0) face->CalcNormalAndCenter();
  Vector n = face->normal;
  Unit(n);
  if (n.Dot(w) > 0) n *= -1.0;
  Vector t = u;
  out.reversed = false;
  if (Cross(t, w).z < 0) {
    t *= -1.0;
    out.reversed = true;
  }
  Vector l = Cross(n, t);
  Unit(l);
  Vector m = Cross(t, l);
  Unit(m);
  Matrix4d fwd;
  const Vector rows[3] = {t, l, m};
  // Rows hold the axes and row 3 holds the origin, so a row point times fwd maps local to world,
  // which is the form the apply lambda in MoveSizeFace uses.
  for (int r = 0; r < 3; ++r) {
    fwd[4 * r + 0] = rows[r].x;
    fwd[4 * r + 1] = rows[r].y;
    fwd[4 * r + 2] = rows[r].z;
    fwd[4 * r + 3] = 0;
  }
  fwd[12] = v.x;
  fwd[13] = v.y;
  fwd[14] = v.z;
  fwd[15] = 1;
  Matrix4d inv;
  // A zero from Inverse means a degenerate frame, for example an edge parallel to the face normal,
  // which makes l zero.
  if (fwd.Inverse(inv) == 0.0) return false;
  for (int i = 0; i < 16; ++i) {
    out.toWorld[i / 4][i % 4] = fwd[i];
    out.toLocal[i / 4][i % 4] = inv[i];
  }
  return true;
}

// In local coordinates, x grows by width unless it is at 0 (within 1e-5), then every x shifts by
// dist; y works the same with height and offset, and z is kept. For example, width 2 and dist 1
// move x = 0 to 1 and x = 1.5 to 4.5.
void MoveSizeFace(Face* face, const LocalFrame& f, double width, double dist, double height, double offset) {
  if (!face) return;
  auto apply = [](const double m[4][4], double p[3]) {
    double r[3];
    for (int c = 0; c < 3; ++c) r[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
    for (int c = 0; c < 3; ++c) p[c] = r[c];
  };
  for (Vertex* v : Ring(face)) {
    if (!v || !v->has_geometry) continue;
    double p[3] = {v->X(), v->Y(), v->Z()};
    apply(f.toLocal, p);
    if (std::fabs(p[0]) > 1e-5) p[0] += width;
    p[0] += dist;
    if (std::fabs(p[1]) > 1e-5) p[1] += height;
    p[1] += offset;
    apply(f.toWorld, p);
    v->X(p[0]);
    v->Y(p[1]);
    v->Z(p[2]);
  }
  face->CalcNormalAndCenter();
  face->CalcArea();
}

// Scans the model in instance order and returns the first construction whose includes_segments
// holds element.
Construction* FindHoldingConstruction(STEPmodel* model, EnclosingElement* element) {
  for (STEPheader* h = model ? model->Inst() : nullptr; h; h = h->NextHead())
    if (IsConstructionType(h->Type()) && Holds(static_cast<Construction*>(h)->includes_segments, element))
      return static_cast<Construction*>(h);
  return nullptr;
}

bool InsertedElementsInside(EnclosingElement* element) {
  // No inserted elements counts as inside; a missing face, a failed plane frame or a ring vertex
  // without a point counts as not inside.
  if (!element || !element->includes_segments || !element->includes_segments->First()) return true;
  Face* face = element->represented_by;
  if (!face) return false;
  std::vector<Vertex*>& ring = Ring(face);
  if (face->normal.Dot(face->normal) == 0) face->CalcNormalAndCenter();
  Matrix4d m;
  double d = 0;
  if (!face->Trans2d(m, d, true)) return false;
  auto local = [&](Vertex* v, int& x, int& y) {
    Vector4d p(v->X(), v->Y(), v->Z()), q;
    m.Mult(p, q);
    // Plane coordinates are scaled by 1000 and truncated, so 0.0125 becomes 12 for the integer
    // polygon test.
    x = static_cast<int>(q.x * 1000.0);
    y = static_cast<int>(q.y * 1000.0);
  };
  plan::ScreenPolygon outline(static_cast<int>(ring.size()));
  for (Vertex* v : ring) {
    if (!v || !v->has_geometry) return false;
    int x, y;
    local(v, x, y);
    outline.AddPoint(x, y);
  }
  bool inside = true;
  Each(element->includes_segments, [&](STEPheader* h) {
    if (!inside || !IsElementKind(h)) return;
    Face* f = static_cast<EnclosingElement*>(h)->represented_by;
    if (!f) return;
    for (Vertex* v : Ring(f)) {
      if (!v || !v->has_geometry) continue;
      int x, y;
      local(v, x, y);
      // One vertex of any inserted face outside the outline ends the whole test.
      if (!outline.Contains({x, y})) {
        inside = false;
        return;
      }
    }
  });
  return inside;
}

// ---- Wall ------------------------------------------------------------------------------

namespace {
// Elements of the faces outside `moved` whose ring holds one of the vertices.
void AddNeighbourElements(STEPmodel* model, const std::unordered_set<Vertex*>& vertices,
                          const std::unordered_set<Face*>& moved, ObjectList& elements) {
  // Adds the element of each unmoved face that has any of the vertices in its ring; one hit per
  // face is enough.
  for (Face* g : All<Face>(model)) {
    if (moved.count(g)) continue;
    for (Vertex* v : Ring(g))
      if (vertices.count(v)) {
        if (EnclosingElement* e = g->RepresentsEnclElem()) elements.Add(e);
        break;
      }
  }
}
}  // namespace

void MoveCoplanarFaces(EditorFrame& frame, ObjectList& elements, Face* face, const Vector& offset) {
  if (!face) return;
  ModelList faces(frame.Model(), Face::kType);
  // Taking face out of the candidates and putting it first in group starts the flood fill from it.
  faces.get()->Delete(face);
  ObjectList group;
  group.Add(face);
  if (face->normal.Dot(face->normal) == 0) face->CalcNormalAndCenter();
  CollectCoplanarFaces(face->normal, nullptr, face, faces, group);
  std::unordered_set<Face*> moved;
  std::unordered_set<Vertex*> vertices;
  std::vector<Vertex*> order;
  for (ObjectList::Entry* e = group.First(); e; e = e->next) {
    auto* f = static_cast<Face*>(e->key);
    moved.insert(f);
    if (EnclosingElement* el = f->RepresentsEnclElem()) elements.Add(el);
    for (Vertex* v : Ring(f))
      if (v && vertices.insert(v).second) order.push_back(v);
  }
  AddNeighbourElements(frame.Model(), vertices, moved, elements);
  for (Vertex* v : order) MoveVertex(v, offset);
}

void MoveFaceVertices(EditorFrame& frame, ObjectList& elements, Face* face, const Vector& offset) {
  if (!face) return;
  const std::vector<Vertex*>& selected = frame.SelectedVertices();
  std::unordered_set<Vertex*> vertices;
  for (Vertex* v : std::vector<Vertex*>(Ring(face))) {
    // Selected vertices stay where they are; only the face's other ring vertices move.
    if (!v || std::find(selected.begin(), selected.end(), v) != selected.end()) continue;
    if (vertices.insert(v).second) MoveVertex(v, offset);
  }
  AddNeighbourElements(frame.Model(), vertices, {face}, elements);
  // After the move, the face and its edge neighbours are split or merged against coplanar faces.
  frame.SplitCoplanarAround(face);
}

namespace {
struct Plane {
  Vector n;
  double d;
  // Gives the signed distance of p from the plane when n is unit length.
  double At(const Vector& p) const { return n.Dot(p) + d; }
};
}  // namespace

bool MoveWallInCell(EditorFrame& frame, ObjectList& /*elements*/, Cell* cell, Face* face, const Vector& offset) {
  if (!cell) {
    plat::MessageBox(frame.Window(), "Can't move against outdoors", "Vexo", plat::MB_OK | plat::MB_ICONINFORMATION);
    return false;
  }
  if (face->normal.Dot(face->normal) == 0) face->CalcNormalAndCenter();
  Vector n = face->normal;
  Unit(n);
  Vector centre = face->center;
  Vector moved = centre;
  moved += offset;
  // The plane passes through the moved centre, so d0 = -n·offset, and its sign marks the old side;
  // for example, n = (1,0,0) with offset (2,0,0) gives d0 = -2.
  const Plane plane{n, -n.Dot(moved)};
  const double d0 = plane.At(centre);
  Cell* neighbour = nullptr;
  if (FaceSide* other = face->OppositSide(cell)) neighbour = other->faces_cell;

  // Crossings of the cell's other faces with the new plane: one vertex per crossed edge.
  ObjectList crossings;  // edge -> vertex (a)
  std::vector<std::pair<Face*, std::pair<Vertex*, Vertex*>>> cut;
  std::vector<Face*> others;
  Each(cell->bounded_by, [&](STEPheader* h) {
    FaceSide* s = AsSide(h);
    if (s && s->has_face && s->has_face != face) others.push_back(s->has_face);
  });
  for (Face* g : others) {
    std::vector<Vertex*> found;
    Each(g->has_edge, [&](STEPheader* h) {
      Edge* e = AsEdge(h);
      if (!e || !e->FirstVertex() || !e->SecondVertex()) return;
      const Vector p = Pos(e->FirstVertex());
      Vector dir = Pos(e->SecondVertex());
      dir -= p;
      const double nd = n.Dot(dir);
      if (std::fabs(nd) < 1e-5) return;
      // t is where the plane crosses along the edge; only crossings within the edge, with 1e-5
      // slack, count, and edges parallel to the plane are skipped.
      const double t = -plane.At(p) / nd;
      if (t < -1e-5 || t > 1.00001) return;
      Vertex* v = nullptr;
      // Crossings are keyed by edge, so an edge shared by two faces gets a single vertex.
      if (ObjectList::Entry* en = crossings.Find(e)) {
        v = static_cast<Vertex*>(en->a);
      } else {
        v = frame.FindOrNewVertex(p.x + t * dir.x, p.y + t * dir.y, p.z + t * dir.z, true);
        crossings.Add(e, v);
      }
      if (std::find(found.begin(), found.end(), v) == found.end()) found.push_back(v);
    });
    // Only faces crossed at exactly two distinct vertices are split.
    if (found.size() == 2) cut.push_back({g, {found[0], found[1]}});
  }
  // With no crossing, nothing changes and the move still reports success.
  if (crossings.IsEmpty()) return true;

  STEPaggr gathered;
  for (ObjectList::Entry* e = crossings.First(); e; e = e->next)
    frame.SplitEdgeAt(static_cast<Edge*>(e->key), static_cast<Vertex*>(e->a));
  for (auto& c : cut) frame.SplitFace(c.first, c.second.first, c.second.second, &gathered);
  // The moved face takes the edges SplitFace gathered, and its loop is cleared so the next Ring
  // call rebuilds it.
  face->has_edge->Clear();
  Each(&gathered, [&](STEPheader* h) { face->has_edge->Prepend(h); });
  gathered.Clear();
  face->loop.clear();
  if (EnclosingElement* e = face->RepresentsEnclElem()) e->MoveHoles();

  // Sides on the old side of the new plane leave the cell.
  std::vector<FaceSide*> leaving;
  Each(cell->bounded_by, [&](STEPheader* h) {
    FaceSide* s = AsSide(h);
    if (!s || !s->has_face || s->has_face == face) return;
    double value = 0;
    bool off = false;
    Each(s->has_face->has_edge, [&](STEPheader* eh) {
      Edge* e = AsEdge(eh);
      if (off || !e || !e->FirstVertex()) return;
      value = plane.At(Pos(e->FirstVertex()));
      off = std::fabs(value) >= 1e-5;
    });
    // A side is judged by the first edge start off the plane; the same sign as d0 means it lies on
    // the old side.
    if (off && value * d0 > 0) leaving.push_back(s);
  });
  // Sides are collected first and removed afterwards, so bounded_by is not changed while it is
  // being walked.
  for (FaceSide* s : leaving) {
    cell->bounded_by->Delete(s);
    if (neighbour) {
      s->faces_cell = neighbour;
      neighbour->BoundedBy(s);
    } else {
      // With no neighbour cell, a face whose opposite side has no cell loses its element.
      FaceSide* other = s->has_face->OppositSide(s);
      if (!other || !other->faces_cell)
        if (EnclosingElement* e = s->has_face->RepresentsEnclElem()) frame.DeleteEnclElem(e, true);
    }
  }
  return true;
}

}  // namespace moving

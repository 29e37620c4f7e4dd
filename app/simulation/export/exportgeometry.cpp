/*
 * Geometry helpers the scene exports share, and the room walk that drives them. Face corners and
 * normals become Vector values, with a zero vector for a missing vertex or normal.
 * ChooseSideSurface decides which of an element's finishes and layer materials belong to a room
 * side. WalkRoomSurfaces visits every room side of every building and hands each surface, and once
 * per wall its reveals and panes, to the sink's callbacks.
 */
#include "exportgeometry.h"

#include <cmath>
#include <set>

#include "zanmdl/entities.h"

namespace vexo {

Vector Corner(Face* face, int i) {
  Vertex* v = face->vertex(i);
  return v ? Vector(v->X(), v->Y(), v->Z()) : Vector();
}

int Corners(Face* face) { return face ? face->Verts() : 0; }

Vector SideNormal(FaceSide* side) {
  Vector3d* n = side ? side->HasNormal() : nullptr;
  return n ? Vector(n->X(), n->Y(), n->Z()) : Vector();
}

Vector FaceNormal(Face* face) {
  // face must not be null; a face without a normal gives the zero vector.
  Vector* n = face->HasNormal();
  return n ? Unit(*n) : Vector();
}

Vector Unit(const Vector& v) {
  Vector u = v;
  u.Normalize();
  return u;
}

Vector CrossOf(const Vector& a, const Vector& b) {
  Vector c;
  a.Cross(b, c);
  return c;
}

Vector Scaled(const Vector& v, double f) { return Vector(v.x * f, v.y * f, v.z * f); }
Vector Minus(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z); }
Vector Plus(const Vector& a, const Vector& b) { return Vector(a.x + b.x, a.y + b.y, a.z + b.z); }

void ForEachReveal(Face* wall, STEPaggr* openings, const std::function<void(int, const Vector (&)[4])>& f) {
  FaceSide* sides[2] = {wall->Side(0), wall->Side(1)};
  if (!sides[0] || !sides[1]) return;
  Vector normal[2];
  double d[2];
  for (int k = 0; k < 2; ++k) {
    Face* surface = SurfaceFace(sides[k]);
    // A surface with two corners or fewer has no plane, and then no reveal is written for any
    // opening.
    if (Corners(surface) <= 2) return;
    normal[k] = FaceNormal(surface);
    // d[k] is the distance along surface k's unit normal from that surface's plane to the wall
    // face's plane, measured at the wall's last corner.
    d[k] = Minus(Corner(wall, Corners(wall) - 1), Corner(surface, 0)).Dot(normal[k]);
  }
  ForEachNode(openings, [&](STEPheader* h) {
    Face* face = static_cast<EnclosingElement*>(h)->RepresentedBy();
    const int n = Corners(face);
    if (n <= 2) return;
    const bool forward = Winding(face, sides[0]) > 0;
    for (int i = 0; i < n; ++i) {
      const Vector prev = Corner(face, i == 0 ? n - 1 : i - 1), cur = Corner(face, i);
      // Shifting a corner by d against the normal puts it on that surface's plane, given the
      // opening's corners lie in the wall face's plane. With normal (0,1,0) and d 0.1, corner
      // (2,0,1) becomes (2,-0.1,1).
      const Vector aPrev = Minus(prev, Scaled(normal[0], d[0])), aCur = Minus(cur, Scaled(normal[0], d[0]));
      const Vector bPrev = Minus(prev, Scaled(normal[1], d[1])), bCur = Minus(cur, Scaled(normal[1], d[1]));
      // A forward opening gives aPrev, aCur, bCur, bPrev; otherwise aPrev, bPrev, bCur, aCur. This
      // is the same quad run the other way.
      const Vector quad[4] = {aPrev, forward ? aCur : bPrev, bCur, forward ? bPrev : aCur};
      f(i, quad);
    }
  });
}

double Winding(Face* face, FaceSide* side) {
  const int n = Corners(face);
  if (n < 3) return 0;
  Vector last = Corner(face, n - 1), v0 = Corner(face, 0), v1 = Corner(face, 1);
  v1 -= v0;
  v0 -= last;
  // Only the edges meeting at corner 0 are used, so the sign follows that corner's turn.
  return -SideNormal(side).Dot(CrossOf(Unit(v1), Unit(v0)));
}

int CountOpeningVertices(STEPaggr* segments) {
  int n = 0;
  for (STEPlist* l = segments ? segments->First() : nullptr; l; l = l->next) {
    auto* e = static_cast<EnclosingElement*>(l->value.inst);
    // Each opening with a face adds its corner count plus three.
    if (e && e->RepresentedBy()) n += Corners(e->RepresentedBy()) + 3;
  }
  return n;
}

Face* SurfaceFace(FaceSide* side) { return side->shell_face ? side->shell_face : side->HasFace(); }

Material* FirstLayerMaterial(BuildingElement* element) {
  for (STEPlist* l = element && element->ComposedOf() ? element->ComposedOf()->First() : nullptr; l; l = l->next) {
    STEPheader* h = l->value.inst;
    if (h && h->IsKindOf(Layer::kType) && static_cast<Layer*>(h)->MadeOf()) return static_cast<Layer*>(h)->MadeOf();
  }
  return nullptr;
}

Material* LastLayerMaterial(BuildingElement* element) {
  // Unlike FirstLayerMaterial, the last layer is kept even when it has no material, and null is
  // then returned.
  Layer* last = nullptr;
  for (STEPlist* l = element && element->ComposedOf() ? element->ComposedOf()->First() : nullptr; l; l = l->next) {
    STEPheader* h = l->value.inst;
    if (h && h->IsKindOf(Layer::kType)) last = static_cast<Layer*>(h);
  }
  return last ? last->MadeOf() : nullptr;
}

bool ChooseSideSurface(FaceSide* side, SideSurface& out) {
  // Resets out first, so a false return leaves every field at its default.
  out = SideSurface();
  Face* face = side ? side->HasFace() : nullptr;
  EnclosingElement* e = face ? face->RepresentsEnclElem() : nullptr;
  if (!e) return false;
  Finish* first = e->HasFinish(0);
  Finish* second = e->HasFinish(1);
  if (!first || !second) return false;
  if (first->RepresentedBy() == side) {
    out.own = first;
    out.opposite = second;
    out.ownIsFirst = true;
  } else if (second->RepresentedBy() == side) {
    out.own = second;
    out.opposite = first;
  } else {
    return false;
  }
  out.element = e;
  if (e->IsKindOf(Construction::kType)) {
    BuildingElement* be = static_cast<Construction*>(e)->OfType();
    Material* firstLayer = FirstLayerMaterial(be);
    Material* lastLayer = LastLayerMaterial(be);
    // The first finish goes with the first layer. A side whose own finish is first shows the first
    // layer, and its opposite side shows the last.
    out.ownLayer = out.ownIsFirst ? firstLayer : lastLayer;
    out.oppositeLayer = out.ownIsFirst ? lastLayer : firstLayer;
  }
  return true;
}

void WalkRoomSurfaces(STEPmodel* model, const RoomSurfaceSink& sink) {
  for (Building* b : Buildings(model)) {
    // Each building is initialised before its rooms are walked.
    b->Initialize();
    std::set<Face*> walls;  // whose reveals and panes are written
    ForEachNode(b->ComposedOf(), [&](STEPheader* h) {
      if (h->Type() != Room::kType) return;
      Cell* cell = static_cast<Room*>(h)->RepresentedByCell();
      if (!cell) return;
      ForEachNode(cell->BoundedBy(), [&](STEPheader* sh) {
        auto* side = static_cast<FaceSide*>(sh);
        Face* face = side->HasFace();
        SideSurface s;
        if (!face || !ChooseSideSurface(side, s)) return;
        STEPaggr* segments = s.element->IncludesSegments();
        const int n = CountOpeningVertices(segments);
        Face* surface = SurfaceFace(side);
        sink.surface(surface, segments, s.own, s.ownLayer, n, side, 1);
        // A side without an inner shell shows its face once and stops here.
        if (surface == face) return;
        // insert(...).second is true only the first time, so a wall shared by two rooms gets its
        // reveals and panes once.
        if (n > 0 && walls.insert(face).second) sink.wallParts(face, segments, s.own, s.element, side);
        // The outer face is written with the opposite finish only when no other cell lies on its
        // other side.
        if (!face->OppositSide(cell)) sink.surface(face, segments, s.opposite, s.oppositeLayer, n, side, -1);
      });
    });
  }
}

std::vector<Building*> Buildings(STEPmodel* model) {
  std::vector<Building*> out;
  // Collects only exact Building types; a null model gives none.
  for (STEPheader* h = model ? model->Inst() : nullptr; h; h = h->NextHead())
    if (h->Type() == Building::kType) out.push_back(static_cast<Building*>(h));
  return out;
}

}  // namespace vexo

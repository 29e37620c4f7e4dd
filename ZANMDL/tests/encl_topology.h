#pragma once
// Small hand-built rooms for the space and enclosure tests: vertices, edges and faces are
// shared by coordinates, so two boxes that touch share the faces between them.
#include <array>
#include <map>
#include <tuple>
#include <vector>

#include "zanmdl/entities.h"

namespace testtopo {

using P = std::array<double, 3>;

class Topo {
 public:
  Vertex* V(const P& p) {
    auto key = std::make_tuple(p[0], p[1], p[2]);
    auto it = verts_.find(key);
    if (it != verts_.end()) return it->second;
    auto* v = new Vertex();
    Vector4d q(p[0], p[1], p[2]);
    v->AddGeometry(q);
    return verts_[key] = v;
  }
  Edge* E(Vertex* a, Vertex* b) {
    auto key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
    auto it = edges_.find(key);
    if (it != edges_.end()) return it->second;
    auto* e = new Edge();
    e->has_vertex->Append(a);
    e->has_vertex->Append(b);
    return edges_[key] = e;
  }
  // A face through the points in loop order; the same point set gives the same face.
  Face* F(const std::vector<P>& pts) {
    std::vector<Vertex*> vs;
    for (const P& p : pts) vs.push_back(V(p));
    std::vector<Vertex*> key = vs;
    std::sort(key.begin(), key.end());
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    auto* f = new Face();
    for (size_t i = 0; i < vs.size(); ++i) f->has_edge->Append(E(vs[i], vs[(i + 1) % vs.size()]));
    faces_[key] = f;
    order_.push_back(f);
    return f;
  }
  static FaceSide* Side(Face* f, Cell* c) {
    auto* s = new FaceSide();
    s->has_face = f;
    s->faces_cell = c;  // stored in project files, so set before any initialisation
    f->has_face_side->Append(s);
    if (c) c->bounded_by->Append(s);
    return s;
  }
  const std::vector<Face*>& Faces() const { return order_; }

 private:
  std::map<std::tuple<double, double, double>, Vertex*> verts_;
  std::map<std::pair<Vertex*, Vertex*>, Edge*> edges_;
  std::map<std::vector<Vertex*>, Face*> faces_;
  std::vector<Face*> order_;
};

// The six faces of an axis box, in the order x0, x1, y0, y1, floor, roof.
inline std::array<Face*, 6> BoxFaces(Topo& t, P a, P b) {
  const double x0 = a[0], y0 = a[1], z0 = a[2], x1 = b[0], y1 = b[1], z1 = b[2];
  return {t.F({{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}}),
          t.F({{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}),
          t.F({{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}),
          t.F({{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}),
          t.F({{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}),
          t.F({{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}})};
}

inline Room* RoomOf(const std::vector<Face*>& faces, RoomType type = Heated) {
  auto* cell = new Cell();
  for (Face* f : faces) Topo::Side(f, cell);
  auto* room = new Room();
  room->represented_by_cell = cell;
  room->has_type = type;
  return room;
}

inline Room* BoxRoom(Topo& t, P a, P b, RoomType type = Heated) {
  auto f = BoxFaces(t, a, b);
  return RoomOf({f.begin(), f.end()}, type);
}

inline ConstructionElement* Element(double thickness, double resistance) {
  auto* e = new ConstructionElement();
  e->thickness = thickness;
  e->resistance = resistance;
  return e;
}

// Gives every face with a single side an outer side, and every face a construction of the
// element with one finish per side (in side order).
inline void Enclose(Topo& t, BuildingElement* element) {
  for (Face* f : t.Faces()) {
    if (f->has_face_side->GetMemberCount() == 1) Topo::Side(f, nullptr);
    auto* c = new Construction();
    c->represented_by = f;
    c->of_type = element;
    for (STEPlist* n = f->has_face_side->First(); n; n = n->next) {
      auto* fin = new Finish();
      fin->represented_by = static_cast<FaceSide*>(n->value.inst);
      c->has_finish->Append(fin);
    }
  }
}

inline int InstanceCount(STEPmodel* m) {
  int n = 0;
  for (STEPheader* h = m->Inst(); h; h = h->NextHead()) ++n;
  return n;
}

}  // namespace testtopo

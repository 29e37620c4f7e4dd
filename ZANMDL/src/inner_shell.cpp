// The inner shell of a room: its cell with every face moved inwards by the part of the
// construction's thickness that belongs to the room.
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "enclosure_util.h"
#include "zanmdl/entities.h"
#include "zanmdl/topology.h"

namespace {

// Two normals within 5 degrees of each other, in either direction because callers take the
// absolute dot product, count as one plane.
constexpr double kParallelDot = 0.996194;  // cos 5 degrees
constexpr double kTiny = 1e-5;

// Falls back to a default-constructed Vector when the side or its normal is missing.
Vector NormalOf(FaceSide* s) {
  Vector3d* n = s ? s->has_normal : nullptr;
  return n ? Vector(n->x, n->y, n->z) : Vector();
}

// Length of a × b, which is near 0 when the two vectors are parallel or opposite.
double CrossLength(const Vector& a, const Vector& b) {
  Vector c;
  a.Cross(b, c);
  return std::sqrt(c.Dot(c));
}

// Thickness of the construction behind a side and the part of it that the room keeps.
struct SideOffset {
  double thickness = 0;
  double offset = 0;
};

SideOffset OffsetOf(FaceSide* side) {
  SideOffset r;
  Construction* c = encl::ConstructionOf(side);
  if (!c || !c->of_type) return r;
  r.thickness = c->of_type->thickness;
  if (r.thickness <= 0) return r;
  r.offset = r.thickness;
  FaceSide* other = side->has_face->OppositSide(side);
  if (!other) return r;
  if (Cell* cell = other->faces_cell) {
    Space* space = cell->Represents();
    if (space && !encl::IsGround(space)) r.offset = r.thickness / 2;
  } else if (Finish* f = other->HasFinish(); f && f->facing) {
    r.offset = r.thickness / 2;
  }
  return r;
}

// Up to three non-parallel sides meeting at one vertex of the room's cell.
struct VertexRecord {
  Vertex* vertex = nullptr;
  Vertex* shell = nullptr;
  FaceSide* side[3] = {};
  Vector normal[3];
  double offset[3] = {};
  int count = 0;

  // Skips a side already recorded and any normal within 5 degrees of a recorded one, so the first
  // three distinct, non-parallel sides at the vertex are the ones kept.
  void Add(FaceSide* s, const Vector& n, double d) {
    for (int i = 0; i < count; ++i)
      if (side[i] == s) return;
    for (int i = 0; i < count; ++i)
      if (std::fabs(n.Dot(normal[i])) > kParallelDot) return;
    if (count < 3) {
      side[count] = s;
      normal[count] = n;
      offset[count] = d;
      ++count;
      return;
    }
    for (int i = 0; i < 3; ++i)
      for (int j = i + 1; j < 3; ++j)
        if (CrossLength(normal[i], normal[j]) <= kTiny && std::fabs(n.Dot(normal[i])) <= kParallelDot) {
          side[j] = s;
          normal[j] = n;
          offset[j] = d;
          return;
        }
  }
};

// Plane in the form n · X = c, with c shifted by the room's offset.
struct Plane {
  Vector n;
  double c = 0;  // n . X = c
};

// Meeting point of three planes; false when they do not meet in one point.
bool Solve(const Plane (&p)[3], Vector& x) {
  // Packs the three plane equations into an affine 4×4 matrix. The meeting point is then read from
  // entries 12 to 14 of its inverse, and Inverse returns the determinant.
  Matrix4d m(0.0);
  for (int i = 0; i < 3; ++i) {
    m.m[i] = p[i].n.x;
    m.m[4 + i] = p[i].n.y;
    m.m[8 + i] = p[i].n.z;
    m.m[12 + i] = -p[i].c;
  }
  m.m[3] = m.m[7] = m.m[11] = 0;
  m.m[15] = 1;
  Matrix4d inv;
  const double det = m.Inverse(inv);
  // A near-zero determinant means two of the planes are parallel, so no single meeting point
  // exists.
  if (std::fabs(det) < kTiny) return false;
  x = Vector(inv.m[12], inv.m[13], inv.m[14]);
  return true;
}

Vector Normalised(const Vector& a, const Vector& b) {
  Vector c;
  a.Cross(b, c);
  c.Normalize();
  return c;
}

// With no recorded side the vertex stays where it is. With one side it moves along that side's
// normal by the offset; for example, normal (0,0,1) and offset 0.15 raise z by 0.15.
Vector ShellPoint(const VertexRecord& r) {
  const Vector pt(r.vertex->X(), r.vertex->Y(), r.vertex->Z());
  const int k = r.count;
  if (k == 0) return pt;
  if (k == 1) {
    Vector x = r.normal[0];
    x *= r.offset[0];
    x += pt;
    return x;
  }
  Plane p[3];
  // Each plane is the face plane through the vertex, shifted by that side's offset along its
  // normal.
  for (int i = 0; i < k; ++i) p[i] = {r.normal[i], r.offset[i] + r.normal[i].Dot(pt)};
  // With two sides, the third plane passes through the vertex perpendicular to the line where the
  // two shifted planes cross. This pins the point on that line at the vertex's position.
  if (k == 2) {
    p[2].n = Normalised(r.normal[0], r.normal[1]);
    p[2].c = p[2].n.Dot(pt);
  }
  Vector x;
  if (Solve(p, x)) return x;
  // Fallback: find a near-parallel pair, merge it into one plane at the mean offset, and replace
  // the other plane with one built from the merged normal and the remaining one.
  int pi = -1, pj = -1;
  for (int i = 0; i < 3 && pi < 0; ++i)
    for (int j = i + 1; j < 3; ++j)
      if (CrossLength(p[i].n, p[j].n) <= kTiny) {
        pi = i;
        pj = j;
        break;
      }
  if (pi < 0) return pt;
  p[pi].c = (p[pi].c + p[pj].c) / 2;
  // pm is the index not yet used. For example, pi 0 and pj 1 give 2, while pi 0 and pj 2 first
  // give 0, which equals pi and so becomes 1.
  int pm = (pj + 1) % 3;
  if (pm == pi) pm = (pm + 1) % 3;
  p[pj].n = Normalised(p[pi].n, p[pm].n);
  p[pj].c = p[pj].n.Dot(pt);
  if (Solve(p, x)) return x;
  // Last resort: move along the first normal by the mean offset. For example, offsets 0.15 and 0.1
  // give 0.125.
  double sum = 0;
  for (int i = 0; i < k; ++i) sum += r.offset[i];
  x = r.normal[0];
  x *= sum / k;
  x += pt;
  return x;
}

// Clears the shell_face link of every side of the room's cell, so none names a shell face that is
// about to go.
void ClearShellLinks(Cell* cell) {
  if (!cell || !cell->bounded_by) return;
  for (STEPlist* n = cell->bounded_by->First(); n; n = n->next)
    if (n->value.inst) static_cast<FaceSide*>(n->value.inst)->shell_face = nullptr;
}

// Copies the aggregate into a vector in list order, keeping null entries, so callers check each
// pointer.
template <class T>
std::vector<T*> Members(STEPaggr* list) {
  std::vector<T*> out;
  for (STEPlist* n = list ? list->First() : nullptr; n; n = n->next) out.push_back(static_cast<T*>(n->value.inst));
  return out;
}

// Exact coordinate equality. Two null vertices, or two missing points, count as the same.
bool SamePoint(Vertex* a, Vertex* b) {
  if (!a || !b) return a == b;
  Vector3d* p = a->has_geometry;
  Vector3d* q = b->has_geometry;
  if (!p || !q) return p == q;
  return p->x == q->x && p->y == q->y && p->z == q->z;
}

// Two shells of the same sides, faces, edges and points in the same order.
bool SameShell(Cell* a, Cell* b) {
  // Compares side by side in list order with exact floating equality, so any moved point makes the
  // new shell differ and replace the old one.
  const auto as = Members<FaceSide>(a->bounded_by), bs = Members<FaceSide>(b->bounded_by);
  if (as.size() != bs.size()) return false;
  for (size_t i = 0; i < as.size(); ++i) {
    if (!as[i] || !bs[i]) return false;
    Vector3d* an = as[i]->has_normal;
    Vector3d* bn = bs[i]->has_normal;
    if (!an != !bn || (an && (an->x != bn->x || an->y != bn->y || an->z != bn->z))) return false;
    Face* af = as[i]->has_face;
    Face* bf = bs[i]->has_face;
    if (!af || !bf) return false;
    const auto ae = Members<Edge>(af->has_edge), be = Members<Edge>(bf->has_edge);
    if (ae.size() != be.size()) return false;
    for (size_t j = 0; j < ae.size(); ++j) {
      if (!ae[j] || !be[j] || ae[j]->ordinary != be[j]->ordinary) return false;
      const auto av = Members<Vertex>(ae[j]->has_vertex), bv = Members<Vertex>(be[j]->has_vertex);
      if (av.size() != bv.size()) return false;
      for (size_t k = 0; k < av.size(); ++k)
        if (!SamePoint(av[k], bv[k])) return false;
    }
  }
  return true;
}

// The objects of a shell, freed. A shell the model has held (`held`) may still be named by a
// side of another face; such a name is cleared.
void DeleteShell(Cell* shell, bool held) {
  // Vertices are shared between edges, so they are collected once each and freed only after every
  // edge that lists them.
  if (!shell) return;
  std::vector<Vertex*> vertices;
  std::unordered_set<Vertex*> seen;
  for (FaceSide* side : Members<FaceSide>(shell->bounded_by)) {
    if (!side) continue;
    if (Face* face = side->has_face) {
      for (Edge* edge : Members<Edge>(face->has_edge)) {
        if (!edge) continue;
        for (Vertex* v : Members<Vertex>(edge->has_vertex))
          if (v && seen.insert(v).second) vertices.push_back(v);
        delete edge;
      }
      delete face;
    }
    // The normal made for the shell side goes with it; the shell would otherwise leave
    // one point behind per face on every rebuild.
    delete side->has_normal;
    delete side;
  }
  std::unordered_set<Vector3d*> points;
  for (Vertex* v : vertices) {
    // Two vertices may share one point object, and the set makes sure it is freed only once.
    if (v->has_geometry && points.insert(v->has_geometry).second) delete v->has_geometry;
    delete v;
  }
  // A side of another face that still names the shell's cell would point at nothing.
  if (STEPmodel* m = held ? shell->Model() : nullptr)
    for (STEPheader* h = m->Inst(); h; h = h->NextHead())
      if (h->Type() == FaceSide::kType && static_cast<FaceSide*>(h)->faces_cell == shell)
        static_cast<FaceSide*>(h)->faces_cell = nullptr;
  delete shell;
}

// The kept shell takes the place of the new one of the same form: the room's sides and the
// points' twins go to its objects.
void KeepShell(Cell* room, Cell* kept, Cell* fresh) {
  // Relies on SameShell having matched the counts, so sides, edges and vertices line up by index.
  // Each fresh face maps to its kept counterpart, and kept vertices take the fresh vertices'
  // twins.
  const auto ks = Members<FaceSide>(kept->bounded_by), fs = Members<FaceSide>(fresh->bounded_by);
  std::unordered_map<Face*, Face*> faces;
  for (size_t i = 0; i < ks.size(); ++i) {
    faces[fs[i]->has_face] = ks[i]->has_face;
    const auto ke = Members<Edge>(ks[i]->has_face->has_edge), fe = Members<Edge>(fs[i]->has_face->has_edge);
    for (size_t j = 0; j < ke.size(); ++j) {
      const auto kv = Members<Vertex>(ke[j]->has_vertex), fv = Members<Vertex>(fe[j]->has_vertex);
      for (size_t k = 0; k < kv.size(); ++k) kv[k]->shell_twin = fv[k]->shell_twin;
    }
  }
  for (FaceSide* side : Members<FaceSide>(room->bounded_by))
    if (side && side->shell_face) side->shell_face = faces[side->shell_face];
  DeleteShell(fresh, false);
}

}  // namespace

// Answers null when the room has no cell, when the cell is incomplete (also clearing the links),
// or when no construction is thicker than 1e-5 (also removing any previous shell).
Cell* Room::CalcInnerShell() {
  Cell* cell = represented_by_cell;
  if (!cell) return nullptr;
  if (!cell->Complete()) {
    ClearShellLinks(cell);
    return nullptr;
  }

  std::vector<VertexRecord> records;
  std::unordered_map<Vertex*, size_t> byVertex;
  double largest = 0;
  // First pass: one record per distinct vertex, in order of first appearance in the face loops,
  // gathering the sides that meet there and their offsets.
  for (STEPlist* n = cell->bounded_by ? cell->bounded_by->First() : nullptr; n; n = n->next) {
    auto* side = static_cast<FaceSide*>(n->value.inst);
    if (!side) continue;
    // Cleared before the early returns below, so a room left without a shell keeps no stale links.
    side->shell_face = nullptr;
    if (!side->has_face) continue;
    const SideOffset so = OffsetOf(side);
    if (so.thickness > largest) largest = so.thickness;
    const Vector normal = NormalOf(side);
    for (Vertex* v : side->has_face->loop) {
      if (!v) continue;
      // try_emplace leaves an existing index untouched, so a vertex shared by several faces
      // collects all of its sides in one record.
      auto [it, fresh] = byVertex.try_emplace(v, records.size());
      if (fresh) {
        records.emplace_back();
        records.back().vertex = v;
      }
      records[it->second].Add(side, normal, so.offset);
    }
  }

  // The shell there is kept when the new one has its form, so that building the shell again
  // (before every run) leaves the model as it was.
  Cell* previous = has_inner_shell;
  has_inner_shell = nullptr;
  if (largest <= kTiny) {
    RemoveShell(previous);
    return nullptr;
  }
  STEPmodel* owner = Model();

  // Newest record first, as the records are kept in a front-inserted list.
  for (auto r = records.rbegin(); r != records.rend(); ++r) {
    auto* sv = new Vertex(owner);
    Vector4d p;
    const Vector x = ShellPoint(*r);
    p = x;
    sv->AddGeometry(p);
    // The record remembers its shell vertex so the edges built below can name it.
    sv->SetShell(r->vertex);
    r->shell = sv;
  }

  // Second pass: each room side gets its own new side and face, prepended in the same traversal
  // order on every build, so SameShell can compare two builds index by index.
  auto* shell = new Cell(owner);
  for (STEPlist* n = cell->bounded_by->First(); n; n = n->next) {
    auto* side = static_cast<FaceSide*>(n->value.inst);
    if (!side) continue;
    auto* ns = new FaceSide(owner);
    shell->bounded_by->Prepend(ns);
    auto* nf = new Face(owner);
    nf->has_face_side->Prepend(ns);
    ns->has_face = nf;
    // Linked even when the room's face has no edges, so every listed side has a shell face.
    side->shell_face = nf;
    if (!side->has_face || !side->has_face->has_edge) continue;
    for (STEPlist* e = side->has_face->has_edge->First(); e; e = e->next) {
      auto* edge = static_cast<Edge*>(e->value.inst);
      if (!edge) continue;
      auto* ne = new Edge(owner);
      ne->ordinary = 0;
      int found = 0;
      // Each end vertex is mapped to its shell vertex. A vertex that appears in no face loop has
      // no record and is skipped.
      for (STEPlist* vn = edge->has_vertex ? edge->has_vertex->First() : nullptr; vn; vn = vn->next) {
        auto it = byVertex.find(static_cast<Vertex*>(vn->value.inst));
        if (it == byVertex.end()) continue;
        ne->has_vertex->Prepend(records[it->second].shell);
        ++found;
      }
      // Kept only when at least two ends were mapped.
      if (found >= 2)
        nf->has_edge->Prepend(ne);
      else
        delete ne;  // an edge that joins nothing would stay behind in the model
    }
  }
  shell->Initialize();
  // On an unchanged rebuild the fresh shell has the previous one's form, so the previous shell and
  // its pointer stay and the fresh copy is freed.
  if (previous && SameShell(previous, shell)) {
    KeepShell(cell, previous, shell);
    has_inner_shell = previous;
    return previous;
  }
  // A changed form frees the previous shell, clearing names of it elsewhere in the model, and
  // installs the new one.
  DeleteShell(previous, true);
  has_inner_shell = shell;
  return shell;
}

// Clears room links first, then makes one walk over the model of the first shell found, for every
// shell at once, and finally frees each shell without another walk.
void zanmdl::RemoveInnerShells(const std::vector<Room*>& rooms) {
  std::unordered_set<const Cell*> shells;
  STEPmodel* m = nullptr;
  for (Room* r : rooms)
    if (r && r->has_inner_shell) {
      ClearShellLinks(r->represented_by_cell);
      shells.insert(r->has_inner_shell);
      if (!m) m = r->has_inner_shell->Model();
    }
  if (shells.empty()) return;
  if (m)
    for (STEPheader* h = m->Inst(); h; h = h->NextHead())
      if (h->Type() == FaceSide::kType && shells.count(static_cast<FaceSide*>(h)->faces_cell))
        static_cast<FaceSide*>(h)->faces_cell = nullptr;
  for (Room* r : rooms)
    if (r && r->has_inner_shell) {
      DeleteShell(r->has_inner_shell, false);
      r->has_inner_shell = nullptr;
    }
}

// A null shell is accepted; DeleteShell then returns at once.
void Room::RemoveShell(Cell* shell) {
  ClearShellLinks(represented_by_cell);
  DeleteShell(shell, true);
}

// Reports pairs of opposite sides closer together than their two offsets combined, whose shells
// would meet or overlap. For example, offsets 0.15 and 0.15 with a gap of 0.25 are reported, and a
// gap of 0.4 is not.
std::vector<Room::shellCrossing> Room::InnerShellCrossings() {
  std::vector<shellCrossing> out;
  Cell* cell = represented_by_cell;
  if (!cell || !cell->Complete() || !cell->bounded_by) return out;
  struct PlaneRecord {
    FaceSide* side;
    Vector n;
    Vector p;
    double d;
  };
  std::vector<PlaneRecord> planes;
  double largest = 0;
  for (STEPlist* n = cell->bounded_by->First(); n; n = n->next) {
    auto* side = static_cast<FaceSide*>(n->value.inst);
    // Sides without a normal, a face or loop vertices are skipped. Each plane is taken through the
    // first vertex of the loop.
    if (!side || !side->has_normal || !side->has_face || side->has_face->loop.empty()) continue;
    Vertex* v0 = side->has_face->loop.front();
    if (!v0 || !v0->has_geometry) continue;
    const SideOffset so = OffsetOf(side);
    if (so.thickness > largest) largest = so.thickness;
    planes.push_back({side, NormalOf(side), Vector(v0->X(), v0->Y(), v0->Z()), so.offset});
  }
  if (largest <= kTiny) return out;
  for (size_t a = 0; a < planes.size(); ++a)
    for (size_t b = a + 1; b < planes.size(); ++b) {
      const PlaneRecord& pa = planes[a];
      const PlaneRecord& pb = planes[b];
      // Only nearly opposite normals are paired, with a dot product of −0.999 or below.
      if (pa.n.Dot(pb.n) > -0.999) continue;
      Vector diff = pb.p;
      diff -= pa.p;
      // Gap measured along pa's normal, from pa's plane to pb's first vertex. It must be positive
      // to count.
      const double c = pa.n.Dot(diff);
      if (c > kTiny && c - (pa.d + pb.d) < kTiny) out.push_back({pa.side, pb.side, pa.d, pb.d, c});
    }
  return out;
}

// Face geometry: the vertex loop from the unordered edges, Newell normal, centre, area,
// the plane frame, and the links between faces, sides and enclosing elements.
#include <algorithm>
#include <cmath>
#include <vector>

#include "zanmdl/entities.h"
#include "zanmdl/topology.h"

using zanmdl::PointOf;
using zanmdl::Typed;
using zanmdl::TypedElement;

namespace {

// Coordinates of a loop vertex; the loop only ever holds vertices with a point.
inline Vector Pos(Vertex* v) {
  Vector3d* p = PointOf(v);
  return p ? Vector(p->x, p->y, p->z) : Vector();
}

// An edge can take part in a loop when it has two vertices, each placed by a point.
inline bool Usable(Edge* e, Vertex*& a, Vertex*& b) {
  a = e->FirstVertex();
  b = e->SecondVertex();
  return PointOf(a) && PointOf(b);
}

// Working arrays of AddVertices, kept between calls so that rebuilding loops does not
// allocate once they have grown to the largest face.
struct LoopScratch {
  std::vector<Vertex*> chain;
  std::vector<Edge*> pool;
};
LoopScratch& Scratch() {
  thread_local LoopScratch s;
  return s;
}

void FreeTemp(STEPaggr* list) {
  if (!list) return;
  list->Clear();
  delete list;
}

}  // namespace

void Face::AddVertices() {
  loop.clear();
  closed = false;
  if (!has_edge || !has_edge->first) return;

  LoopScratch& s = Scratch();
  s.chain.clear();
  s.pool.clear();
  for (STEPlist* n = has_edge->first; n; n = n->next) {
    auto* e = Typed<Edge>(n->value.inst);
    if (!e) continue;
    e->CalcLength();
    Vertex *a, *b;
    // Edges read from a file may miss a vertex or a point: they cannot join the loop
    // (the cell reports them).
    if (!Usable(e, a, b)) continue;
    if (s.chain.empty()) {
      s.chain.push_back(a);
      s.chain.push_back(b);
    } else {
      s.pool.push_back(e);
    }
  }
  if (s.chain.empty()) return;

  while (!s.pool.empty()) {
    bool removed = false;
    for (size_t k = 0; k < s.pool.size();) {
      Vertex *a, *b;
      Usable(s.pool[k], a, b);
      Vertex* last = s.chain.back();
      Vertex* first = s.chain.front();
      if (a == last) {
        s.chain.push_back(b);
      } else if (b == last) {
        s.chain.push_back(a);
      } else if (a == first) {
        s.chain.insert(s.chain.begin(), b);
      } else if (b == first) {
        s.chain.insert(s.chain.begin(), a);
      } else {
        ++k;
        continue;
      }
      s.pool.erase(s.pool.begin() + static_cast<std::ptrdiff_t>(k));
      removed = true;
    }
    if (!removed) break;
  }

  bool joined = s.chain.size() > 2 && s.chain.back() == s.chain.front();
  if (s.chain.size() > 1 && s.chain.back() == s.chain.front()) s.chain.pop_back();
  closed = joined && s.pool.empty();

  for (Vertex* v : s.chain)
    if (loop.empty() || !v->SameAs(loop.back(), 1e-5)) loop.push_back(v);
  if (loop.size() > 1 && loop.front()->SameAs(loop.back(), 1e-5)) loop.pop_back();
}

void Face::CalcNormalAndCenter() {
  if (loop.empty()) AddVertices();
  Vector n, m;
  if (!loop.empty()) {
    Vector prev = Pos(loop.back());
    for (Vertex* v : loop) {
      Vector cur = Pos(v);
      for (int g = 0; g < 3; ++g) {
        int h = (g + 1) % 3, l = (g + 2) % 3;
        n[g] += (prev[h] - cur[h]) * (prev[l] + cur[l]);
      }
      m += cur;
      prev = cur;
    }
    m *= 1.0 / static_cast<double>(loop.size());
  }
  center = m;
  n.Normalize();
  normal = n;
}

void Face::CalcArea() {
  area = 0;
  round = 0;
  if (loop.empty()) {
    AddVertices();
    CalcNormalAndCenter();
  }
  if (loop.empty()) return;
  Vector sum;
  // Corners taken from the first one: far from the origin (grid coordinates) the products of
  // whole coordinates would swallow the area's last digits.
  const Vector origin = Pos(loop.front());
  auto local = [&origin](Vector p) {
    p.x -= origin.x, p.y -= origin.y, p.z -= origin.z;
    return p;
  };
  Vector prev = local(Pos(loop.back()));
  for (Vertex* v : loop) {
    Vector cur = local(Pos(v));
    double dx = cur.x - prev.x, dy = cur.y - prev.y, dz = cur.z - prev.z;
    round += std::sqrt(dx * dx + dy * dy + dz * dz);
    Vector c;
    prev.Cross(cur, c);
    sum += c;
    prev = cur;
  }
  area = 0.5 * normal.Dot(sum);
}

int Face::Check() {
  int count = 0;
  double before = 0;
  for (size_t i = 0; i < loop.size(); ++i) {
    double t = normal.Dot(Pos(loop[i]));
    if (i >= 1 && std::fabs(t - before) > 0.001) ++count;
    before = t;
  }
  return count;
}

bool Face::Twisted() { return Check() > 0; }

void Face::SortVertices() {
  if (loop.empty()) return;
  size_t best = 0;
  double least = 0;
  for (size_t i = 0; i < loop.size(); ++i) {
    Vector p = Pos(loop[i]);
    double r = p.Dot(p);
    if (i == 0 || r <= least) {
      least = r;
      best = i;
    }
  }
  std::rotate(loop.begin(), loop.begin() + static_cast<std::ptrdiff_t>(best), loop.end());
}

int Face::Trans2d(Matrix4d& m, double& d, bool byNormal) {
  // A normal that could not be normalised (collinear or empty loop) frames nothing.
  if (loop.size() < 2 || normal.Dot(normal) < 1e-10) return 0;
  Vector u(1, 0, 0), v(0, 1, 0), n = normal;
  if (byNormal) {
    n.Normalize();
    const Vector z(0, 0, 1);
    if (std::fabs(n.Dot(z)) < 0.999) {
      z.Cross(n, u);
      u.Normalize();
    } else if (std::fabs(n.Dot(u)) > 0.707) {
      u = Vector(0, 1, 0);
    }
    n.Cross(u, v);
    v.Normalize();
    v.Cross(n, u);
    u.Normalize();
  } else {
    SortVertices();
    bool found = false;
    for (size_t i = 0; i < loop.size() && !found; ++i) {
      Vector a = Pos(loop[i]), b = Pos(loop[(i + 1) % loop.size()]);
      Vector e(b.x - a.x, b.y - a.y, b.z - a.z);
      if (std::sqrt(e.Dot(e)) > 1e-5) {
        e.Normalize();
        u = e;
        found = true;
      }
    }
    if (!found) return 0;
    n.Normalize();
    n.Cross(u, v);
    v.Normalize();
  }
  m.m[0] = u.x;
  m.m[1] = v.x;
  m.m[2] = n.x;
  m.m[4] = u.y;
  m.m[5] = v.y;
  m.m[6] = n.y;
  m.m[8] = u.z;
  m.m[9] = v.z;
  m.m[10] = n.z;
  d = -n.Dot(center);
  return 1;
}

bool Face::CalcBH(double& breadth, double& height, double& zExtent, double* zMin, double* zMax) {
  breadth = height = zExtent = 0;
  if (loop.empty()) {
    AddVertices();
    CalcNormalAndCenter();
    CalcArea();
  }
  double a = std::fabs(area);
  if (loop.empty() || a < 0.001) return false;
  Matrix4d m;
  double d = 0;
  if (!Trans2d(m, d, true)) return false;
  const double big = 1.7976931348623157e308;
  double xmin = big, xmax = -big, ymin = big, ymax = -big, zmin = big, zmax = -big;
  for (Vertex* v : loop) {
    Vector p = Pos(v);
    Vector4d in(p.x, p.y, p.z), out;
    m.Mult(in, out);
    xmin = std::min(xmin, out.x);
    xmax = std::max(xmax, out.x);
    ymin = std::min(ymin, out.y);
    ymax = std::max(ymax, out.y);
    zmin = std::min(zmin, p.z);
    zmax = std::max(zmax, p.z);
  }
  if (ymax > ymin) {
    height = ymax - ymin;
    breadth = a / height;
  } else if (xmax > xmin) {
    breadth = xmax - xmin;
    height = a / breadth;
  } else {
    breadth = height = std::sqrt(a);
  }
  zExtent = zmax - zmin;
  if (zMin) *zMin = zmin;
  if (zMax) *zMax = zmax;
  return true;
}

Edge* Face::CommonEdge(Face* other) {
  if (!other || !has_edge || !other->has_edge) return nullptr;
  for (STEPlist* n = has_edge->first; n; n = n->next) {
    auto* e = Typed<Edge>(n->value.inst);
    if (!e) continue;
    for (STEPlist* o = other->has_edge->first; o; o = o->next)
      if (Edge* oe = Typed<Edge>(o->value.inst); oe && e->SameAs(oe)) return e;
  }
  return nullptr;
}

Vertex* Face::CommonVx(Face* other) {
  if (!other) return nullptr;
  for (Vertex* v : loop) {
    Vector3d* p = PointOf(v);
    if (!p) continue;
    for (Vertex* w : other->loop)
      if (PointOf(w) == p) return v;
  }
  return nullptr;
}

int Face::EdgeBelongsTo(Edge* e) { return has_edge && has_edge->IsMember(e) >= 0 ? 1 : 0; }

int Face::VxBelongsTo(Vertex* v) {
  if (!has_edge) return 0;
  for (STEPlist* n = has_edge->first; n; n = n->next) {
    auto* e = Typed<Edge>(n->value.inst);
    if (e && e->VxBelongsTo(v)) return 1;
  }
  return 0;
}

FaceSide* Face::OppositSide(FaceSide* s) {
  FaceSide* found = nullptr;
  if (!has_face_side) return nullptr;
  for (STEPlist* n = has_face_side->first; n; n = n->next)
    if (n->value.inst != s) found = Typed<FaceSide>(n->value.inst);
  return found;
}

FaceSide* Face::OppositSide(Cell* c, int* index) {
  int count = -1;
  FaceSide* result = nullptr;
  if (has_face_side) {
    for (STEPlist* n = has_face_side->first; n; n = n->next) {
      auto* s = Typed<FaceSide>(n->value.inst);
      if (!s) continue;
      ++count;
      if (s->faces_cell != c) {
        result = s->faces_cell ? s : nullptr;
        break;
      }
    }
  }
  if (index) *index = count;
  return result;
}

EnclosingElement* Face::RepresentsEnclElem() {
  if (represented_element && represented_element->represented_by == this)
    return represented_element;
  STEPmodel* m = Model();
  if (!m) return nullptr;
  // Under a lookup mark a face already found to stand for no element keeps that answer.
  const unsigned long long mark = m->LookupMark();
  if (mark && no_element_in == mark) return nullptr;
  // The cells ask for each of their faces in turn: one walk over the elements also gives every
  // face that has none kept yet the first element (in model order) representing it, as its own
  // walk would, instead of one walk over the whole model per face.
  STEPaggr* all = m->GetSTEPaggrAll(EnclosingElement::kType);
  EnclosingElement* found = nullptr;
  for (STEPlist* n = all ? all->first : nullptr; n; n = n->next) {
    auto* e = static_cast<EnclosingElement*>(n->value.inst);
    Face* f = e ? e->represented_by : nullptr;
    if (!f) continue;
    if (f == this) {
      if (!found) found = e;
    } else if (!f->represented_element && f->Model() == m) {
      f->represented_element = e;
    }
  }
  FreeTemp(all);
  if (found) represented_element = found;
  else if (mark) no_element_in = mark;
  return found;
}

void Face::RepresentsEnclElem(EnclosingElement* e) { represented_element = e; }

STEPaggr* Face::IncludesSegments() {
  if (!segment_faces) segment_faces = new STEPaggr;
  segment_faces->Clear();
  EnclosingElement* e = RepresentsEnclElem();
  if (!e || !e->includes_segments) return segment_faces;
  for (STEPlist* n = e->includes_segments->first; n; n = n->next) {
    EnclosingElement* g = TypedElement(n->value.inst);
    if (Face* f = g ? Typed<Face>(g->represented_by) : nullptr) segment_faces->Append(f);
  }
  return segment_faces;
}

namespace {
// Under a lookup mark a face known to have no element learns of the one made for it.
void KeepNew(Face* f, EnclosingElement* e) {
  STEPmodel* m = f->Model();
  if (m && m->LookupMark() && f->no_element_in == m->LookupMark()) {
    f->represented_element = e;
    f->no_element_in = 0;
  }
}
}  // namespace

Wall* Face::NewWall() {
  auto* e = new Wall();
  e->represented_by = this;
  KeepNew(this, e);
  return e;
}

Floor* Face::NewFloor() {
  auto* e = new Floor();
  e->represented_by = this;
  KeepNew(this, e);
  return e;
}

Ceiling* Face::NewCeiling() {
  auto* e = new Ceiling();
  e->represented_by = this;
  KeepNew(this, e);
  return e;
}

Construction* Face::NewConstruction() {
  auto* e = new Construction();
  e->represented_by = this;
  KeepNew(this, e);
  return e;
}

void Face::Move(double dx, double dy, double dz) {
  STEPmodel* m = Model();
  if (!m) return;
  STEPlist* all = m->GetSTEPlist(Vertex::kType, 0);
  for (STEPlist* n = all; n; n = n->next) {
    auto* v = static_cast<Vertex*>(n->value.inst);
    if (VxBelongsTo(v)) v->Move(dx, dy, dz);
  }
  DeleteSTEPlist(&all);
}

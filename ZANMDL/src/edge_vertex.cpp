// Edges and vertices: lengths, directions, point tests and moves.
#include <cmath>
#include <cstring>

#include "zanmdl/entities.h"
#include "zanmdl/topology.h"

using zanmdl::PointOf;
using zanmdl::Typed;

// ---- Edge -------------------------------------------------------------------------------

namespace {
// The i-th node of the list, or null when the list is null or shorter.
STEPlist* Member(STEPaggr* list, int i) {
  STEPlist* n = list ? list->first : nullptr;
  for (; n && i > 0; --i) n = n->next;
  return n;
}
}  // namespace

// The direction is only current after CalcDirVect.
Vector* Edge::DirVect() { return &direction; }

Vertex* Edge::FirstVertex() {
  STEPlist* n = Member(has_vertex, 0);
  return n ? Typed<Vertex>(n->value.inst) : nullptr;
}

// Replaces the member in place; an edge without a first member is left unchanged.
void Edge::FirstVertex(Vertex* v) {
  if (STEPlist* n = Member(has_vertex, 0)) n->value.inst = v;
}

Vertex* Edge::SecondVertex() {
  STEPlist* n = Member(has_vertex, 1);
  return n ? Typed<Vertex>(n->value.inst) : nullptr;
}

void Edge::SecondVertex(Vertex* v) {
  if (STEPlist* n = Member(has_vertex, 1)) n->value.inst = v;
}

// When either end has no point the call returns 0 and edge_length keeps its previous value.
double Edge::CalcLength() {
  Vector3d* a = PointOf(FirstVertex());
  Vector3d* b = PointOf(SecondVertex());
  if (!a || !b) return 0.0;
  double dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
  edge_length = std::sqrt(dx * dx + dy * dy + dz * dz);
  return edge_length;
}

// Divides by edge_length, so CalcLength must have run first; a length of 0 or less gives null.
Vector* Edge::CalcDirVect() {
  if (edge_length <= 0) return nullptr;
  Vector3d* a = PointOf(FirstVertex());
  Vector3d* b = PointOf(SecondVertex());
  if (!a || !b) return nullptr;
  direction = Vector((b->x - a->x) / edge_length, (b->y - a->y) / edge_length,
                     (b->z - a->z) / edge_length);
  return &direction;
}

// True only for a vertex lying strictly between the ends: the ends themselves and null give false.
bool Edge::IncludeVx(Vertex* v) {
  Vertex* va = FirstVertex();
  Vertex* vb = SecondVertex();
  if (!v || v == va || v == vb) return false;
  Vector3d* p = PointOf(v);
  Vector3d* pa = PointOf(va);
  Vector3d* pb = PointOf(vb);
  if (!p || !pa || !pb) return false;
  Vector a(p->x - pa->x, p->y - pa->y, p->z - pa->z);
  Vector b(pb->x - pa->x, pb->y - pa->y, pb->z - pa->z);
  Vector c;
  a.Cross(b, c);
  // The tolerance is absolute, not scaled by the edge length.
  if (std::fabs(c.x) >= 1e-4 || std::fabs(c.y) >= 1e-4 || std::fabs(c.z) >= 1e-4) return false;
  // t is taken on the axis where the edge runs farthest, avoiding a small divisor; e.g. a = (1, 0,
  // 0) and b = (4, 0, 0) give t = 0.25, inside.
  double ax = std::fabs(b.x), ay = std::fabs(b.y), az = std::fabs(b.z);
  double t;
  if (ax > ay)
    t = ax > az ? a.x / b.x : a.z / b.z;
  else
    t = ay > az ? a.y / b.y : a.z / b.z;
  // A zero-length edge gives no finite t: nothing lies strictly inside it.
  return t > 1e-4 && t < 0.9999;
}

// True when each vertex of o is a member of this edge, compared by identity; a null o or one
// without vertices counts as the same.
bool Edge::SameAs(Edge* o) {
  if (o == this) return true;
  if (!o || !o->has_vertex) return true;
  for (STEPlist* n = o->has_vertex->first; n; n = n->next)
    if (!has_vertex || has_vertex->IsMember(n->value.inst) < 0) return false;
  return true;
}

// Returns the last member that is not v: the second vertex when v is not on the edge, null when
// every member is v.
Vertex* Edge::Opposit(Vertex* v) {
  Vertex* found = nullptr;
  if (!has_vertex) return nullptr;
  for (STEPlist* n = has_vertex->first; n; n = n->next)
    if (n->value.inst != v) found = Typed<Vertex>(n->value.inst);
  return found;
}

int Edge::VxBelongsTo(Vertex* v) { return has_vertex && has_vertex->IsMember(v) >= 0 ? 1 : 0; }

// The vertices are moved themselves, so other edges sharing them move too.
void Edge::Move(double dx, double dy, double dz) {
  if (Vertex* a = FirstVertex()) a->Move(dx, dy, dz);
  if (Vertex* b = SecondVertex()) b->Move(dx, dy, dz);
}

// ---- Vertex -----------------------------------------------------------------------------

double Vertex::X() { return PointOf(this) ? has_geometry->x : 0.0; }
double Vertex::Y() { return PointOf(this) ? has_geometry->y : 0.0; }
double Vertex::Z() { return PointOf(this) ? has_geometry->z : 0.0; }
// Setters do nothing on a vertex without a point.
void Vertex::X(double v) {
  if (PointOf(this)) has_geometry->x = v;
}
void Vertex::Y(double v) {
  if (PointOf(this)) has_geometry->y = v;
}
void Vertex::Z(double v) {
  if (PointOf(this)) has_geometry->z = v;
}

Vertex* Vertex::Vx() { return shell_twin; }
void Vertex::SetShell(Vertex* v) { shell_twin = v; }
bool Vertex::Shell() { return shell_twin != nullptr; }

// A vertex that already has a point keeps it.
void Vertex::AddGeometry() {
  if (PointOf(this)) return;
  // Ids hold 63 characters: the suffix is cut rather than written past the end.
  char name[64];
  const char suffix[] = "'s Geometry";
  Copy(name, Id(), 63);
  size_t used = std::strlen(name);
  Copy(name + used, suffix, static_cast<int>(63 - used));
  has_geometry = new Vector3d(Model());  // in the model of its vertex
  has_geometry->Id(name);
}

// Only x, y and z are taken from p.
void Vertex::AddGeometry(Vector4d& p) {
  AddGeometry();
  has_geometry->x = p.x;
  has_geometry->y = p.y;
  has_geometry->z = p.z;
}

// Vertices sharing one point are the same whatever the tolerance; a missing point gives false.
bool Vertex::SameAs(Vertex* o, double tolerance) {
  Vector3d* p = PointOf(this);
  Vector3d* q = PointOf(o);
  if (!p || !q) return false;
  if (p == q) return true;
  double dx = p->x - q->x, dy = p->y - q->y, dz = p->z - q->z;
  return std::sqrt(dx * dx + dy * dy + dz * dz) < tolerance;
}

void Vertex::Move(double dx, double dy, double dz) {
  if (!PointOf(this)) return;
  has_geometry->x += dx;
  has_geometry->y += dy;
  has_geometry->z += dz;
}

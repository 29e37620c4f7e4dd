// Cells and face sides: initialisation with oriented faces, signed volume, inward normals,
// and the tests and measures that rooms, constructions and the engine use.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "zanmdl/entities.h"
#include "zanmdl/topology.h"

using zanmdl::PointOf;
using zanmdl::ReportTopology;
using zanmdl::Typed;
using zanmdl::TypedElement;

namespace {

// Null for entries that are not face sides; every caller checks the result before use.
inline FaceSide* SideAt(STEPlist* n) { return Typed<FaceSide>(n->value.inst); }
inline Face* FaceOf(FaceSide* s) { return s ? Typed<Face>(s->has_face) : nullptr; }
inline Vector3d* NormalPtr(FaceSide* s) { return Typed<Vector3d>(s->has_normal); }

inline Vector Pos(Vertex* v) {
  Vector3d* p = PointOf(v);
  return p ? Vector(p->x, p->y, p->z) : Vector();
}

// Callers check NormalPtr first.
inline Vector NormalOf(FaceSide* s) {
  Vector3d* n = NormalPtr(s);
  return Vector(n->x, n->y, n->z);
}

// Releases an aggregate taken from GetSTEPaggrAll: its list nodes are cleared before the aggregate
// itself is deleted, and null is accepted.
void FreeTemp(STEPaggr* list) {
  if (!list) return;
  list->Clear();
  delete list;
}

// Loops, normals, centres and areas of a face, as every cell needs them.
void Compute(Face* f) {
  f->AddVertices();
  f->CalcNormalAndCenter();
  f->CalcArea();
}

// Tells what a face read from a file lacks; such edges and faces are left out, not used.
void ReportFace(Face* f) {
  char text[256];
  if (f->has_edge) {
    for (STEPlist* n = f->has_edge->first; n; n = n->next) {
      if (!n->value.inst) continue;
      auto* e = Typed<Edge>(n->value.inst);
      if (!e) {
        std::snprintf(text, sizeof text, "%s in face %s is not an edge", n->value.inst->Id(),
                      f->Id());
        ReportTopology(f, text);
        continue;
      }
      Vertex* a = e->FirstVertex();
      Vertex* b = e->SecondVertex();
      if (!a || !b) {
        std::snprintf(text, sizeof text, "edge %s of face %s has fewer than two vertices",
                      e->Id(), f->Id());
        ReportTopology(f, text);
        continue;
      }
      for (Vertex* v : {a, b}) {
        if (PointOf(v)) continue;
        std::snprintf(text, sizeof text, "vertex %s of face %s has no point", v->Id(), f->Id());
        ReportTopology(f, text);
      }
    }
  }
  if (!f->closed) {
    std::snprintf(text, sizeof text, "face %s does not close and is left out of its cell",
                  f->Id());
    ReportTopology(f, text);
  }
}

}  // namespace

// ---- Cell -------------------------------------------------------------------------------

void Cell::Initialize() {
  char text[256];
  for (STEPlist* n = bounded_by ? bounded_by->first : nullptr; n; n = n->next) {
    FaceSide* s = SideAt(n);
    if (!s) {
      if (n->value.inst) {
        std::snprintf(text, sizeof text, "%s bounding cell %s is not a face side",
                      n->value.inst->Id(), Id());
        ReportTopology(this, text);
      }
      continue;
    }
    // The back link is set before the face is checked, so even a side without a face points at
    // this cell.
    s->faces_cell = this;
    Face* f = FaceOf(s);
    if (!f) {
      std::snprintf(text, sizeof text, "face side %s of cell %s has no face", s->Id(), Id());
      ReportTopology(this, text);
      continue;
    }
    // Each face is computed here because OrientCellFaces, CalcVolume and InwardNormals read its
    // loop, closed flag, normal and area.
    Compute(f);
    if (!f->closed) ReportFace(f);
    EnclosingElement* e = f->RepresentsEnclElem();
    if (!e || !e->includes_segments) continue;
    // Segments lie in the host face but not in bounded_by; each gets its container, and the n-th
    // side of its face takes the cell of the n-th side of the host face, stopping at the shorter
    // side list.
    for (STEPlist* g = e->includes_segments->first; g; g = g->next) {
      EnclosingElement* seg = TypedElement(g->value.inst);
      if (!seg) continue;
      seg->contained_in = e;
      Face* h = Typed<Face>(seg->represented_by);
      if (!h) continue;
      Compute(h);
      if (!h->has_face_side || !f->has_face_side) continue;
      STEPlist* hs = h->has_face_side->first;
      STEPlist* fs = f->has_face_side->first;
      for (; hs && fs; hs = hs->next, fs = fs->next)
        if (SideAt(hs) && SideAt(fs)) SideAt(hs)->faces_cell = SideAt(fs)->faces_cell;
    }
  }
  // The order is required: CalcVolume weights each face by the sign OrientCellFaces gives, and
  // InwardNormals picks its factor from the sign of the volume.
  OrientCellFaces();
  CalcVolume();
  InwardNormals();
}

void Cell::OrientCellFaces() {
  Face* start = nullptr;
  for (STEPlist* n = bounded_by ? bounded_by->first : nullptr; n; n = n->next) {
    // Sign 0 marks a face the walk has not reached yet; OrientFace relies on it to sign each face
    // once.
    if (Face* f = FaceOf(SideAt(n))) f->sign = 0;
  }
  // A face that does not close cannot be oriented; the first closed one starts.
  for (STEPlist* n = bounded_by ? bounded_by->first : nullptr; n && !start; n = n->next) {
    Face* f = FaceOf(SideAt(n));
    if (f && f->closed) start = f;
  }
  if (start) {
    start->sign = 1;
    OrientFace(start);
  }
  // complete holds only when there is at least one face and the walk reached every face through
  // shared edges; a face that does not close keeps sign 0 and makes it false.
  bool any = false, all = true;
  for (STEPlist* n = bounded_by ? bounded_by->first : nullptr; n; n = n->next) {
    Face* f = FaceOf(SideAt(n));
    if (!f) continue;
    any = true;
    if (f->sign == 0) all = false;
  }
  complete = any && all;
}

void Cell::OrientFace(Face* f) {
  if (!f || !bounded_by) return;
  // Depth-first walk over the faces that share a corner edge; an explicit stack stands in
  // for recursion so that a large cell read from a file cannot exhaust the call stack.
  struct Frame {
    // A frame holds a face, the index of its loop edge being matched, and the next side of
    // bounded_by to try against that edge.
    Face* face;
    size_t edge;
    STEPlist* side;
  };
  thread_local std::vector<Frame> stack;
  // Frames below base belong to an outer call on this thread and are left alone; this call ends
  // when its own frames are gone.
  size_t base = stack.size();
  stack.push_back({f, 0, bounded_by->first});
  while (stack.size() > base) {
    // fr is not used after the push_back below, which may move the frames.
    Frame& fr = stack.back();
    size_t count = fr.face->loop.size();
    if (fr.edge >= count) {
      stack.pop_back();
      continue;
    }
    if (!fr.side) {
      ++fr.edge;
      fr.side = bounded_by->first;
      continue;
    }
    Face* g = FaceOf(SideAt(fr.side));
    fr.side = fr.side->next;
    // Signed faces are skipped, so each face is pushed at most once and the walk ends.
    if (!g || g == fr.face || g->sign != 0 || !g->closed) continue;
    Vertex* a = fr.face->loop[fr.edge];
    Vertex* b = fr.face->loop[(fr.edge + 1) % count];
    const std::vector<Vertex*>& gl = g->loop;
    size_t m = gl.size();
    bool matched = false;
    // Faces that agree in orientation run a shared edge in opposite directions. With f's edge A to
    // B and g's loop [B, A, D], A is found at j = 1 with B before it, so g takes f's sign; a loop
    // [A, B, D] takes the opposite sign.
    for (size_t j = 0; j < m && !matched; ++j) {
      if (!a->SameAs(gl[j], 0)) continue;
      if (b->SameAs(gl[(j + m - 1) % m], 0)) {
        g->sign = fr.face->sign;
        matched = true;
      } else if (b->SameAs(gl[(j + 1) % m], 0)) {
        g->sign = -fr.face->sign;
        matched = true;
      }
    }
    if (matched) stack.push_back({g, 0, bounded_by->first});
  }
}

void Cell::CalcVolume() {
  // A third of the sum over faces of (face point · normal) × area, each term turned by the face's
  // sign. A unit cube at the origin with outward normals gives 1 from each face at x, y or z = 1
  // and 0 from the others, so volume 1. Unsigned faces add nothing.
  double v = 0;
  for (STEPlist* n = bounded_by ? bounded_by->first : nullptr; n; n = n->next) {
    Face* f = FaceOf(SideAt(n));
    if (!f || f->loop.empty()) continue;
    v += Pos(f->loop.front()).Dot(f->normal) * f->sign * f->area;
  }
  volume = v / 3.0;
}

void Cell::InwardNormals() {
  // Signed normals that point inward give a negative volume, so factor 1 keeps them and -1 flips
  // them; either way the stored normals point into the cell.
  double factor = volume < 0 ? 1.0 : -1.0;
  for (STEPlist* n = bounded_by ? bounded_by->first : nullptr; n; n = n->next)
    if (FaceSide* s = SideAt(n)) s->UpdateNormal(factor);
}

bool Cell::Convex() {
  if (Faces() <= 1) return true;
  // With inward normals, every vertex of a face sharing an edge with face i must satisfy n·v ≥ n·p
  // within 1e-4; one vertex outside makes the cell concave. Only faces later in bounded_by are
  // tested against face i's plane.
  for (STEPlist* i = bounded_by->first; i; i = i->next) {
    FaceSide* si = SideAt(i);
    Face* fi = FaceOf(si);
    if (!fi || !fi->has_edge || !NormalPtr(si)) continue;
    Vector ni = NormalOf(si);
    for (STEPlist* en = fi->has_edge->first; en; en = en->next) {
      auto* e = Typed<Edge>(en->value.inst);
      Vector3d* p = e ? PointOf(e->FirstVertex()) : nullptr;
      if (!p) continue;
      double np = ni.Dot(Vector(p->x, p->y, p->z));
      for (STEPlist* j = i->next; j; j = j->next) {
        Face* fj = FaceOf(SideAt(j));
        if (!fj || !fj->EdgeBelongsTo(e)) continue;
        for (Vertex* v : fj->loop)
          if (ni.Dot(Pos(v)) - np < -1e-4) return false;
      }
    }
  }
  return true;
}

bool Cell::InsideCell(Vector4d& p) {
  if (!bounded_by) return false;
  for (STEPlist* n = bounded_by->first; n; n = n->next) {
    FaceSide* s = SideAt(n);
    if (!s) continue;
    // A side without a normal cannot be tested, and the point then counts as outside.
    if (!NormalPtr(s)) return false;
    Face* f = FaceOf(s);
    Vector nv = NormalOf(s);
    Vector p0 = f && !f->loop.empty() ? Pos(f->loop.front()) : Vector();
    // p is homogeneous: e is n·(x, y, z) minus (n·p0)·w. For a unit cube, the floor with inward
    // normal (0, 0, 1) and the top with (0, 0, -1) both give 0.5 for (0.5, 0.5, 0.5, 1); points on
    // a face count as outside.
    double e = nv.x * p.x + nv.y * p.y + nv.z * p.z + (-nv.Dot(p0)) * p.w;
    if (e < 1e-5) return false;
  }
  return true;
}

double Cell::FloorArea() {
  double a = 0;
  for (STEPlist* n = bounded_by ? bounded_by->first : nullptr; n; n = n->next) {
    FaceSide* s = SideAt(n);
    Face* f = FaceOf(s);
    // Inward normals of floors point up, so FloorLike sides, with a normal within 30° of +z, make
    // up the floor.
    if (f && s->WallType(30) == FaceSide::FloorLike) a += f->area;
  }
  return a;
}

int Cell::VxBelongsTo(Vertex* v) {
  for (STEPlist* n = bounded_by ? bounded_by->first : nullptr; n; n = n->next) {
    Face* f = FaceOf(SideAt(n));
    if (f && f->VxBelongsTo(v)) return 1;
  }
  return 0;
}

void Cell::Move(double dx, double dy, double dz) {
  STEPmodel* m = Model();
  if (!m) return;
  STEPlist* all = m->GetSTEPlist(Vertex::kType, 0);
  // Every vertex of the model is tested against every face of the cell; a vertex shared with
  // another cell moves for that cell too.
  for (STEPlist* n = all; n; n = n->next) {
    auto* v = static_cast<Vertex*>(n->value.inst);
    if (VxBelongsTo(v)) v->Move(dx, dy, dz);
  }
  DeleteSTEPlist(&all);
}

Space* Cell::Represents() {
  // The cached link counts only while the space still names this cell back.
  if (represented_space && represented_space->represented_by_cell == this)
    return represented_space;
  STEPmodel* m = Model();
  if (!m) return nullptr;
  // While a LinkLookupScope is open, no_space_in equal to its mark records that no space names
  // this cell, which skips the scan; with mark 0 no negative result is kept.
  const unsigned long long mark = m->LookupMark();
  if (mark && no_space_in == mark) return nullptr;
  STEPaggr* all = m->GetSTEPaggrAll(Space::kType);
  Space* found = nullptr;
  for (STEPlist* n = all ? all->first : nullptr; n && !found; n = n->next) {
    auto* s = static_cast<Space*>(n->value.inst);
    if (s && s->represented_by_cell == this) found = s;
  }
  FreeTemp(all);
  if (found) represented_space = found;
  else if (mark) no_space_in = mark;
  return found;
}

namespace {
Room* MakeRoom(Cell* c, RoomType t) {
  auto* r = new Room();
  r->has_type = t;
  r->represented_by_cell = c;
  return r;
}
}  // namespace

Room* Cell::NewRoom() { return MakeRoom(this, UnknownType); }
Room* Cell::NewHeatedRoom() { return MakeRoom(this, Heated); }
Room* Cell::NewUnheatedRoom() { return MakeRoom(this, Unheated); }

// ---- FaceSide ---------------------------------------------------------------------------

void FaceSide::UpdateNormal(double factor) {
  Face* f = FaceOf(this);
  if (!f) return;
  if (!NormalPtr(this)) {  // none, or a reference to something else: made anew
    char name[64];
    Copy(name, Id(), 63);
    size_t used = std::strlen(name);
    if (used < 53) Copy(name + used, "'s Normal", static_cast<int>(63 - used));
    has_normal = new Vector3d(Model());  // in the model of its side
    has_normal->Id(name);
  }
  // A face the orientation walk never reached has sign 0 and keeps its own normal direction.
  double k = factor * f->sign;
  if (k == 0) k = 1;
  double c[3] = {k * f->normal.x, k * f->normal.y, k * f->normal.z};
  for (double& v : c)
    if (std::fabs(v) < 1e-5) v = 0;
  has_normal->x = c[0];
  has_normal->y = c[1];
  has_normal->z = c[2];
  // plane_offset is -n·p0, so Dist gives n·p + plane_offset: zero on the plane and positive on the
  // side the normal points to.
  plane_offset = f->loop.empty() ? 0.0 : -NormalOf(this).Dot(Pos(f->loop.front()));
}

double FaceSide::Dist(Vector& p) {
  if (!NormalPtr(this)) return 0;
  return NormalOf(this).Dot(p) + plane_offset;
}

FaceSide::wallType FaceSide::WallType(double limitDegrees) {
  Vector3d* n = NormalPtr(this);
  if (!n) return NoNormal;
  double nx = n->x, ny = n->y, nz = n->z;
  // theta is the angle between the normal and +z, from 0 to 180 degrees; with limit 30, a normal
  // such as (0, 0, -1) at 180° is CeilingLike.
  double theta = std::atan2(std::sqrt(nx * nx + ny * ny), nz) * 180.0 / 3.141592654;
  if (limitDegrees >= std::fabs(theta)) return FloorLike;
  if (limitDegrees >= std::fabs(theta - 180.0)) return CeilingLike;
  return WallLike;
}

double FaceSide::AreaCor() {
  Cell* c = Typed<Cell>(faces_cell);
  Face* face = FaceOf(this);
  if (!c || !face) return 0;
  double a = face->area;
  double factor = c->volume < 0 ? 1.0 : -1.0;
  // This side's normal, and in the loop those of the cell's other sides, are recomputed with the
  // cell's inward factor before any is classified.
  UpdateNormal(factor);
  if (WallType(30) != WallLike || !c->bounded_by) return a;
  for (STEPlist* n = c->bounded_by->first; n; n = n->next) {
    FaceSide* o = SideAt(n);
    if (!o || o == this) continue;
    o->UpdateNormal(factor);
    Face* floor = FaceOf(o);
    if (o->WallType(30) != FloorLike || !floor || !face->has_edge) continue;
    auto* cons = dynamic_cast<Construction*>(floor->RepresentsEnclElem());
    double t = cons ? cons->thickness : 0.0;
    for (STEPlist* en = face->has_edge->first; en; en = en->next) {
      auto* e = Typed<Edge>(en->value.inst);
      // Removes the strip of wall behind each floor slab sharing an edge: a 5 m shared edge under
      // a 0.2 m thick floor takes 1.0 m² off.
      if (e && floor->EdgeBelongsTo(e)) a -= t * e->edge_length;
    }
  }
  return a;
}

void FaceSide::Point2D(Vertex* v, Vector3d& out) {
  Vector3d* p = PointOf(v);
  Face* face = FaceOf(this);
  if (!p || !NormalPtr(this) || !face) {
    out.x = out.y = 0;
    return;
  }
  const Vector& c = face->center;
  double dx = p->x - c.x, dy = p->y - c.y, dz = p->z - c.z;
  Vector n = NormalOf(this);
  // f is the horizontal length of the normal, and fmax keeps rounding from making the root's
  // argument negative; for a horizontal face f is near 0 and plain x and y offsets are used.
  double f = std::sqrt(std::fmax(0.0, 1 - n.z * n.z));
  if (std::fabs(f) > 1e-5) {
    out.x = (dy * n.x - dx * n.y) / f;
    out.y = dz * f - (dy * n.y + dx * n.x) * n.z / f;
  } else {
    out.x = dx;
    out.y = dy;
  }
}

FaceSide* FaceSide::OppositSide() {
  Face* face = FaceOf(this);
  if (!face || !face->has_face_side) return nullptr;
  for (STEPlist* n = face->has_face_side->first; n; n = n->next)
    if (SideAt(n) && n->value.inst != this) return SideAt(n);
  return nullptr;
}

bool FaceSide::BelongToCell() {
  Cell* c = Typed<Cell>(faces_cell);
  // Sides of segment faces get faces_cell in Cell::Initialize without being in bounded_by, so they
  // answer false here.
  return c && c->bounded_by && c->bounded_by->IsMember(this) >= 0;
}

Finish* FaceSide::HasFinish() {
  Face* face = FaceOf(this);
  EnclosingElement* e = face ? face->RepresentsEnclElem() : nullptr;
  if (!e || !e->has_finish) return nullptr;
  for (STEPlist* n = e->has_finish->first; n; n = n->next) {
    auto* f = Typed<Finish>(n->value.inst);
    if (f && f->represented_by == this) return f;
  }
  return nullptr;
}

Finish* FaceSide::NewFinish(EnclosingElement* e) {
  auto* f = new Finish();
  f->represented_by = this;
  // Zero values make Rcomb, Rconv and Zconv fall back to their defaults.
  f->r = f->z = f->rc = 0;
  // Without an element, the first one in the current model whose face is this side's face is used;
  // if none is found, the finish is returned without an element.
  if (!e && has_face) {
    STEPmodel* m = CurrentModel();
    STEPaggr* all = m ? m->GetSTEPaggrAll(EnclosingElement::kType) : nullptr;
    for (STEPlist* n = all ? all->first : nullptr; n && !e; n = n->next) {
      auto* cand = static_cast<EnclosingElement*>(n->value.inst);
      if (cand && cand->represented_by == has_face) e = cand;
    }
    FreeTemp(all);
  }
  if (e) {
    if (!e->has_finish) e->has_finish = new STEPaggr;
    e->has_finish->Append(f);
  }
  return f;
}

namespace zanmdl {

LinkLookupScope::LinkLookupScope(STEPmodel* m) {
  // Only the outermost scope on a model begins a mark; an inner one does not set model_, so its
  // destructor ends nothing.
  if (!m || m->LookupMark()) return;
  model_ = m;
  m->BeginLookupMark();
  const unsigned long long mark = m->LookupMark();
  // The faces and cells whose link is not kept start with none; the first element or space in
  // model order that stands for one becomes its link, as each one's own lookup would find.
  STEPaggr* faces = m->GetSTEPaggrAll(Face::kType);
  for (STEPlist* n = faces ? faces->first : nullptr; n; n = n->next) {
    auto* f = static_cast<Face*>(n->value.inst);
    // A face keeps its link only if the element still names it back; all others are cleared and
    // marked as having none.
    if (f && !(f->represented_element && f->represented_element->represented_by == f)) {
      f->represented_element = nullptr;
      f->no_element_in = mark;
    }
  }
  FreeTemp(faces);
  STEPaggr* elements = m->GetSTEPaggrAll(EnclosingElement::kType);
  for (STEPlist* n = elements ? elements->first : nullptr; n; n = n->next) {
    auto* e = static_cast<EnclosingElement*>(n->value.inst);
    Face* f = e ? e->represented_by : nullptr;
    // no_element_in is cleared at the first match, so later elements naming the same face do not
    // replace it; faces still marked have no element, and their lookups need no scan.
    if (f && f->Model() == m && f->no_element_in == mark) {
      f->represented_element = e;
      f->no_element_in = 0;
    }
  }
  FreeTemp(elements);
  STEPaggr* cells = m->GetSTEPaggrAll(Cell::kType);
  for (STEPlist* n = cells ? cells->first : nullptr; n; n = n->next) {
    auto* c = static_cast<Cell*>(n->value.inst);
    if (c && !(c->represented_space && c->represented_space->represented_by_cell == c)) {
      c->represented_space = nullptr;
      c->no_space_in = mark;
    }
  }
  FreeTemp(cells);
  STEPaggr* spaces = m->GetSTEPaggrAll(Space::kType);
  for (STEPlist* n = spaces ? spaces->first : nullptr; n; n = n->next) {
    auto* s = static_cast<Space*>(n->value.inst);
    Cell* c = s ? s->represented_by_cell : nullptr;
    // Same pairing as for faces: the first space in model order wins, and cells still marked
    // afterwards have no space.
    if (c && c->Model() == m && c->no_space_in == mark) {
      c->represented_space = s;
      c->no_space_in = 0;
    }
  }
  FreeTemp(spaces);
}

LinkLookupScope::~LinkLookupScope() {
  if (model_) model_->EndLookupMark();
}

}  // namespace zanmdl

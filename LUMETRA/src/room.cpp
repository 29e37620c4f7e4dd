// The room that holds the calculation point and its surfaces with their openings.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lumet/daylight.h"
#include "vec.h"

namespace lumet {

namespace {
// kDefaults is the untouched copy; gReflectances is the working table handed out by Reflectances
// and restored by ResetReflectances.
constexpr double kDefaults[6] = {0.4, 0.4, 0.7, 0.1, 0.1, 0.4};
double gReflectances[6] = {0.4, 0.4, 0.7, 0.1, 0.1, 0.4};
PlaneSettings gPlane;

// A missing vertex, or one without geometry, gives a default Vector instead of failing.
Vector PointOf(Vertex* v) {
  Vector3d* g = v ? v->has_geometry : nullptr;
  return g ? Vector(g->x, g->y, g->z) : Vector();
}

// A face ready for use: vertex loop, normal, centre and area.
void Prepare(Face* f) {
  // Only faces whose loop is still empty are prepared, so a face shared by several sides is worked
  // out once.
  if (f && f->loop.empty()) {
    f->AddVertices();
    f->CalcNormalAndCenter();
    f->CalcArea();
  }
}

// Frees the list nodes first, then the aggregate that held them.
void FreeQuery(STEPaggr* list) {
  if (!list) return;
  DeleteSTEPlist(&list->first);
  delete list;
}

// The finish of an element on the side that faces `cell`: its first finish, else its second.
FinishMaterial* SideMaterial(EnclosingElement* e, FaceSide* s, Cell* cell) {
  // Index 0 when the side faces the given cell, 1 otherwise.
  Finish* f = e->HasFinish(s->faces_cell == cell ? 0 : 1);
  return f ? f->made_of : nullptr;
}
}  // namespace

// The first vertex found seeds both corners; with no vertices lo and hi are left unchanged and
// false is returned.
bool CellBox(Cell* cell, Vector& lo, Vector& hi) {
  bool any = false;
  for (STEPlist* n = cell && cell->bounded_by ? cell->bounded_by->first : nullptr; n; n = n->next) {
    auto* s = static_cast<FaceSide*>(n->value.inst);
    Face* f = s ? s->has_face : nullptr;
    if (!f) continue;
    if (f->loop.empty()) f->AddVertices();
    for (Vertex* v : f->loop) {
      const Vector p = PointOf(v);
      if (!any) lo = hi = p;
      any = true;
      for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], p[i]), hi[i] = std::max(hi[i], p[i]);
    }
  }
  return any;
}

double* Reflectances() { return gReflectances; }
void ResetReflectances() {
  for (int i = 0; i < 6; ++i) gReflectances[i] = kDefaults[i];
}
PlaneSettings& Plane() { return gPlane; }

DaylightHost::~DaylightHost() = default;
void DaylightHost::Message(const std::string&, Icon) {}
bool DaylightHost::Ask(const std::string&) { return false; }
void DaylightHost::RoomFound(Room*) {}
void DaylightHost::Show() {}
void DaylightHost::Pump() {}

// Each face plane is tested on its own: p must lie at least 0.01 along the side's normal from the
// face's first vertex, so a point closer than 1 cm to any face, or behind it, is outside. A side
// without a normal gives a zero vector and so rejects every point; without a test cell every point
// is inside.
bool DaylightCalc::InsideTestCell(const Vector& p) {
  if (!testCell || !testCell->bounded_by) return true;
  for (STEPlist* n = testCell->bounded_by->first; n; n = n->next) {
    auto* s = static_cast<FaceSide*>(n->value.inst);
    Face* f = s ? s->has_face : nullptr;
    if (!f) continue;
    if (f->loop.empty()) f->AddVertices();
    if (f->loop.empty()) continue;
    Vector3d* nv = s->has_normal;
    const Vector nn = nv ? Vector(nv->x, nv->y, nv->z) : Vector();
    if (nn.Dot(p) - nn.Dot(PointOf(f->loop.front())) < 0.01 - 1e-9) return false;
  }
  return true;
}

// State is cleared first, then buildings and their rooms are scanned in model order until the
// first room that holds the point.
Room* DaylightCalc::LookupRoom() {
  room = nullptr;
  building = nullptr;
  roomCell = testCell = nullptr;
  STEPaggr* all = model ? model->GetSTEPaggr(Building::kType, 1) : nullptr;
  for (STEPlist* n = all ? all->first : nullptr; n && !room; n = n->next) {
    building = static_cast<Building*>(n->value.inst);
    for (STEPlist* m = building->composed_of ? building->composed_of->first : nullptr; m && !room; m = m->next) {
      STEPheader* h = m->value.inst;
      if (!h || h->Type() != Room::kType) continue;
      auto* r = static_cast<Room*>(h);
      roomCell = r->represented_by_cell;
      // The inner shell is tried first and the whole cell second; when only the cell holds the
      // point, testCell equals roomCell and BuildGeometry then uses the room's own faces as inner
      // faces.
      testCell = r->has_inner_shell ? r->has_inner_shell : roomCell;
      if (InsideTestCell(point)) {
        room = r;
        break;
      }
      testCell = roomCell;
      if (InsideTestCell(point)) {
        room = r;
        break;
      }
      roomCell = testCell = nullptr;
    }
  }
  FreeQuery(all);
  double* refl = Reflectances();
  // Reset on every lookup; the site value is read from the model's current building, not from the
  // building the room was found in.
  refl[kGroundReflectance] = 0.1;
  if (room) {
    char text[64];
    const double ref[3] = {room->ref_x, room->ref_y, room->ref_z};
    for (int i = 0; i < 3; ++i) {
      // Each coordinate of the reference point is kept as text, printed with %lg.
      std::snprintf(text, sizeof text, "%lg", ref[i]);
      texts.roomRef[i] = text;
    }
    texts.roomName = room->Id();
    auto* zm = dynamic_cast<Zan2Model*>(model);
    Building* current = zm ? zm->CurBuilding() : nullptr;
    if (current && current->located_on_site) refl[kGroundReflectance] = current->located_on_site->refl_light;
  } else {
    building = nullptr;
    for (auto& t : texts.roomRef) t.clear();
    texts.roomName.clear();
  }
  if (host) host->Show();
  return room;
}

// Returns every patch tree to the pool and resets counters and caches; the destructor and
// BuildGeometry both rely on it.
void DaylightCalc::FreeGeometry() {
  for (Patch*& t : trees_) {
    FreeTree(t);
    t = nullptr;
  }
  trees_.clear();
  bounds.clear();
  array_.clear();
  ff_.clear();
  dsky_.clear();
  drefl_.clear();
  base_ = total_ = cap_ = 0;
  spare_ = 50;
  baseValid_ = false;
  openingCount = 0;
  firstOpening = nullptr;
}

namespace {
// With fewer than 3 vertices only segment, window and vertex count are set.
std::unique_ptr<WindoorFin> MakeFin(EnclosingElement* seg, Face* face, double reflectance, const Vector& outward) {
  auto w = std::make_unique<WindoorFin>();
  w->segment = seg;
  w->window = seg->IsKindOf(Windoor::kType);
  face->SortVertices();
  w->vertices = static_cast<int>(face->loop.size());
  if (w->vertices < 3) return w;
  Vector q[4];
  // For a triangle the fourth corner falls back to loop[0].
  for (int i = 0; i < 4; ++i) q[i] = PointOf(face->loop[static_cast<size_t>(i < w->vertices ? i : 0)]);
  // w->q keeps the loop order; only the local copy is turned below for placing fins.
  for (int i = 0; i < 4; ++i) w->q[i] = q[i];
  // Fins stand outside the room whatever way the face's loop runs.
  const Vector n = outward;
  // Swapping q1 and q3 reverses the turning direction, so afterwards (q1-q0)x(q3-q0) points along
  // the outward normal.
  if (Cross(Unit(q[1] - q[0]), Unit(q[3] - q[0])).Dot(n) < 0) std::swap(q[1], q[3]);
  auto* win = w->window ? static_cast<Windoor*>(seg) : nullptr;
  // Reflectance is kept only for a windoor with a type; holes and untyped windoors get 0.
  w->reflectance = win && win->of_type ? reflectance : 0;
  if (!win) return w;
  const double finRefl = Reflectances()[kFinReflectance];
  RelativePosition* pos[3] = {win->left_sidefin, win->right_sidefin, win->overhang};
  for (int k = 0; k < 3; ++k) {
    // All three slots get the global fin reflectance, whether the fin exists or not.
    w->finReflectance[k] = finRefl;
    if (!pos[k]) continue;
    // Each fin starts at an edge's first corner moved s away from the opening along c and ends at
    // its other corner, moved the same way and d outward. Example: q0=(0,0,0), q1=(1,0,0),
    // q3=(0,0,2), n=(0,1,0), d=0.3, s=0.1 give a left fin from (-0.1,0,0) to (-0.1,0.3,2).
    const double d = pos[k]->depth, s = pos[k]->distance;
    auto fin = std::make_unique<Fin>();
    if (k == 0) {
      fin->c = Unit(q[1] - q[0]);
      fin->f = q[0] - fin->c * s;
      fin->g = q[3] - fin->c * s + n * d;
    } else if (k == 1) {
      fin->c = Unit(q[0] - q[1]);
      fin->f = q[1] - fin->c * s;
      fin->g = q[2] - fin->c * s + n * d;
    } else {
      fin->c = Unit(q[0] - q[3]);
      fin->f = q[3] - fin->c * s;
      fin->g = q[2] - fin->c * s + n * d;
    }
    w->fin[k] = std::move(fin);
  }
  return w;
}
}  // namespace

// Makes one CellBound per side, in list order, and keeps trees_ at least as long as bounds. A
// windoor without four corners, or a hole without a face or four corners, stops the build and
// returns false with what was built so far; no room cell gives true with no bounds.
bool DaylightCalc::BuildGeometry() {
  FreeGeometry();
  if (!roomCell || !roomCell->bounded_by) return true;
  const double* refl = Reflectances();
  for (STEPlist* n = roomCell->bounded_by->first; n; n = n->next) {
    auto* s = static_cast<FaceSide*>(n->value.inst);
    if (!s) continue;
    auto b = std::make_unique<CellBound>();
    CellBound* bound = b.get();
    bounds.push_back(std::move(b));
    if (trees_.size() < bounds.size()) trees_.push_back(nullptr);
    bound->side = s;
    if (s->has_normal) bound->normal = Vector(s->has_normal->x, s->has_normal->y, s->has_normal->z);
    bound->face = s->has_face;
    Prepare(bound->face);
    // Otherwise the inner faces are paired with the shell's faces at the end.
    if (testCell == roomCell) bound->innerFace = bound->face;
    EnclosingElement* e = bound->face ? bound->face->RepresentsEnclElem() : nullptr;
    bound->element = e;
    // A side without an enclosing element gets no reflectance from a finish and no openings.
    if (!e) continue;
    if (e->IsKindOf(Construction::kType)) {
      BuildingElement* be = static_cast<Construction*>(e)->of_type;
      if (be) bound->thickness = be->thickness;
    }
    FinishMaterial* fm = SideMaterial(e, s, roomCell);
    // A finish reflectance above 1 is ignored and the table entry chosen by WallType(30) is used.
    bound->reflectance = fm && fm->reflectance <= 1 ? fm->reflectance : refl[s->WallType(30)];
    for (STEPlist* g = e->includes_segments ? e->includes_segments->first : nullptr; g; g = g->next) {
      STEPheader* h = g->value.inst;
      if (!h) continue;
      const bool isWindow = h->IsKindOf(Windoor::kType);
      const bool isHole = h->Type() == Hole::kType;
      if (!isWindow && !isHole) continue;
      auto* seg = static_cast<EnclosingElement*>(h);
      // The count runs over all sides; firstOpening is the side of the first opening met.
      if (++openingCount == 1) firstOpening = bound;
      Face* face = seg->represented_by;
      Prepare(face);
      const int verts = face ? static_cast<int>(face->loop.size()) : 0;
      if (isWindow && verts != 4) return false;
      FaceSide* other = s->OppositSide();
      const bool toCell = other && other->faces_cell;
      if (isWindow) {
        auto* win = static_cast<Windoor*>(seg);
        FinishMaterial* wm = SideMaterial(seg, s, roomCell);
        // The opening's outward direction is the reverse of the side normal; 0.15 is used when the
        // windoor has no finish on this side.
        auto w = MakeFin(seg, face, wm ? wm->reflectance : 0.15, bound->normal * -1);
        // The default 0.7 is replaced by the first glazing layer's light transmittance.
        w->transmittance = 0.7;
        w->opensToCell = toCell;
        if (BuildingElement* be = win->of_type) {
          // The glass area is a derived value: bring it up to date before it is used.
          win->CalcGeom();
          for (STEPlist* a = be->composed_of ? be->composed_of->first : nullptr; a; a = a->next) {
            auto* layer = dynamic_cast<Layer*>(a->value.inst);
            if (layer && layer->made_of && layer->made_of->Type() == GlazingMaterial::kType) {
              w->transmittance = static_cast<GlazingMaterial*>(layer->made_of)->light_transm;
              break;
            }
          }
        }
        bound->windows.push_back(std::move(w));
      } else {
        if (!face) return false;
        auto w = MakeFin(seg, face, 0, bound->normal * -1);
        // A hole is fully open and reflects nothing.
        w->reflectance = 0;
        w->transmittance = 1.0;
        w->opensToCell = toCell;
        bound->windows.push_back(std::move(w));
        // The hole is already stored when a count other than four ends the build.
        if (verts != 4) return false;
      }
    }
  }
  if (testCell && testCell != roomCell && testCell->bounded_by) {
    // The shell's sides need not come in the order of the room's: each side knows the shell
    // face in front of it. Sides without that link pair by position.
    STEPlist* t = testCell->bounded_by->first;
    // Pairing stops at the shorter list, so bounds past the shell's last side get no inner face
    // here.
    for (size_t i = 0; i < bounds.size() && t; ++i, t = t->next) {
      auto* s = static_cast<FaceSide*>(t->value.inst);
      FaceSide* own = bounds[i]->side;
      bounds[i]->innerFace = own && own->shell_face ? own->shell_face : (s ? s->has_face : nullptr);
      Prepare(bounds[i]->innerFace);
    }
  }
  return true;
}

}  // namespace lumet

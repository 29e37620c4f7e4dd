// Building and zone measures: volumes, floor areas, plan aspect ratio, design heat loss, removal
// of the components-database data, zone neighbourhood and natural-ventilation situation.
#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "enclosure_util.h"
#include "zanmdl/entities.h"
#include "zanmdl/topology.h"

using zanmdl::Typed;

namespace {

// Computes building and zone measures from the model's topology. Rooms reach their geometry
// through the cells in represented_by_cell and has_inner_shell, and cells reach faces through
// their face sides. Volumes, floor areas and heat losses are sums over composed_of. The plan ratio
// measures all floor vertices in the frame of the first sizeable floor face. RemoveDBElements
// deletes database instances but keeps the building elements that constructions or the defaults
// still use. The zone methods read each room cell's faces and what lies beyond them. Query copies
// a model query into a vector and frees the temporary list, so callers can delete the returned
// instances while they loop.
constexpr double kBig = 1.7976931348623157e308;

// Empties and deletes a temporary aggregate from a query; a null list is ignored.
void FreeTemp(STEPaggr* list) {
  if (!list) return;
  list->Clear();
  delete list;
}

// The instances of a query, taken out of the temporary list.
std::vector<STEPheader*> Query(STEPmodel* m, int type) {
  std::vector<STEPheader*> out;
  // The list is freed before returning, so the vector is all the caller keeps; RemoveDBElements
  // deletes instances while looping over such a copy.
  STEPaggr* l = m->GetSTEPaggrAll(type);
  for (STEPlist* n = l ? l->First() : nullptr; n; n = n->next)
    if (n->value.inst) out.push_back(n->value.inst);
  FreeTemp(l);
  return out;
}

// Calls f for each FaceSide in the cell's bounded_by list; members of other types, a null cell and
// a null list are skipped.
template <class F>
void ForSides(Cell* c, F&& f) {
  if (!c || !c->bounded_by) return;
  for (STEPlist* n = c->bounded_by->First(); n; n = n->next)
    if (auto* s = Typed<FaceSide>(n->value.inst)) f(s);
}

// Calls f for each non-null instance of the list; a null list calls nothing.
template <class F>
void ForMembers(STEPaggr* list, F&& f) {
  if (!list) return;
  for (STEPlist* n = list->First(); n; n = n->next)
    if (n->value.inst) f(n->value.inst);
}

// An exact type test: a type derived from Room does not count here, unlike the IsKindOf test used
// for spaces.
Room* AsRoom(STEPheader* h) { return h && h->Type() == Room::kType ? static_cast<Room*>(h) : nullptr; }

// Sums the cell volumes of the spaces and, over the rooms, the smaller of cell and shell.
double SpacesVolume(STEPaggr* spaces, double* roomSum) {
  double total = 0, rooms = 0;
  ForMembers(spaces, [&](STEPheader* h) {
    if (!h->IsKindOf(Space::kType)) return;
    Cell* c = Typed<Cell>(static_cast<Space*>(h)->represented_by_cell);
    if (!c) return;
    // Magnitudes are used, so a cell with a negative stored volume still adds to the sum.
    const double v = std::fabs(c->volume);
    total += v;
    if (Room* r = AsRoom(h)) {
      Cell* shell = Typed<Cell>(r->has_inner_shell);
      // Example: a cell of -120 and a shell of 100 add 120 to the total and 100 to the room sum;
      // with no shell the room sum also takes 120.
      rooms += shell ? std::min(v, std::fabs(shell->volume)) : v;
    }
  });
  if (roomSum) *roomSum = rooms;
  return total;
}

bool ParametersUsable(DesignParm* p) {
  // Fails on null, and when all three temperatures are zero while n is not positive. Any non-zero
  // temperature, or a positive n, is enough to pass.
  return p && !(p->ti == 0 && p->tu == 0 && p->tg == 0 && p->n <= 0);
}

// Adds each field of a room's loss to the running sum. Because it is a template, any type with the
// same fields can collect the sum.
template <class Loss>
void AddLoss(Loss& sum, const Room::loss& r) {
  sum.out += r.out;
  sum.windoor += r.windoor;
  sum.wall += r.wall;
  sum.floor += r.floor;
  sum.roof += r.roof;
  sum.ground += r.ground;
  sum.vent += r.vent;
  sum.cold += r.cold;
  sum.extra += r.extra;
  sum.design += r.design;
}

// The magnitude of the element's face area, or 0 when the element or its face is missing.
double FaceArea(EnclosingElement* e) {
  Face* f = e ? Typed<Face>(e->represented_by) : nullptr;
  return f ? std::fabs(f->area) : 0;
}

bool IsSegmentOpening(STEPheader* g, double* c) {
  if (g->Type() == Windoor::kType) {
    double a = static_cast<Windoor*>(g)->AFraction();
    *c = a >= 0.00002 ? a : 0;
    return *c > 0;
  }
  *c = g->Type() == Hole::kType ? 1 : 0;
  return *c > 0;
}

// Any segment except a window that cannot open.
bool Qualifies(STEPheader* g) {
  // Null never qualifies. The 0.00002 threshold is the same as in IsSegmentOpening.
  return g && !(g->Type() == Windoor::kType && static_cast<Windoor*>(g)->AFraction() < 0.00002);
}

// True when the segments' face areas, each times its opening fraction, add up to more than 0.
// Segments without a face add nothing. Example: a 2 m² Windoor with AFraction 0.5 adds 1.
bool Openable(EnclosingElement* e) {
  if (!e) return false;
  double sum = 0;
  ForMembers(e->includes_segments, [&](STEPheader* g) {
    auto* seg = zanmdl::TypedElement(g);
    if (!seg || !Typed<Face>(seg->represented_by)) return;
    double c = 0;
    IsSegmentOpening(g, &c);
    sum += FaceArea(seg) * c;
  });
  return sum > 0;
}

// The first qualifying segment of an element, or null.
EnclosingElement* FirstQualifying(EnclosingElement* e) {
  EnclosingElement* found = nullptr;
  ForMembers(e ? e->includes_segments : nullptr, [&](STEPheader* g) {
    if (!found && Qualifies(g)) found = zanmdl::TypedElement(g);
  });
  return found;
}

// Calls f(z) for every vertex of every qualifying segment of e other than `skip`.
template <class F>
void ForSegmentVertices(EnclosingElement* e, EnclosingElement* skip, F&& f) {
  ForMembers(e ? e->includes_segments : nullptr, [&](STEPheader* g) {
    if (!Qualifies(g) || g == skip) return;
    auto* seg = zanmdl::TypedElement(g);
    Face* face = seg ? Typed<Face>(seg->represented_by) : nullptr;
    if (!face) return;
    // Fills the loop lazily, so this can change the face; AddVertices runs only while the loop is
    // empty.
    if (face->loop.empty()) face->AddVertices();
    for (Vertex* v : face->loop) f(v);
  });
}

bool NormalsParallel(FaceSide* a, FaceSide* b) {
  Vector3d* na = a ? Typed<Vector3d>(a->has_normal) : nullptr;
  Vector3d* nb = b ? Typed<Vector3d>(b->has_normal) : nullptr;
  // Compares the absolute dot product with 0.99999, so opposite normals also count as parallel.
  // For unit normals this allows about 0.26 degrees.
  return na && nb && std::fabs(na->x * nb->x + na->y * nb->y + na->z * nb->z) > 0.99999;
}

}  // namespace

// ---- Volumes and floor areas ----

double Building::Volume(double* roomSum) { return SpacesVolume(composed_of, roomSum); }

double ThermalZone::Volume(double* roomSum) { return SpacesVolume(composed_of, roomSum); }

// outer comes from the room cell and inner from the inner shell, each 0 when missing. The return
// only says whether the shell exists, so outer is set even when it is false.
bool Room::FloorArea(double& outer, double& inner) {
  Cell* c = Typed<Cell>(represented_by_cell);
  outer = c ? c->FloorArea() : 0;
  Cell* shell = Typed<Cell>(has_inner_shell);
  inner = shell ? shell->FloorArea() : 0;
  return shell != nullptr;
}

bool ThermalZone::FloorArea(double& outer, double& inner) {
  double o = 0, i = 0;
  bool ok = true;
  ForMembers(composed_of, [&](STEPheader* h) {
    Room* r = AsRoom(h);
    if (!ok || !r || !Typed<Cell>(r->represented_by_cell)) return;
    double ro = 0, ri = 0;
    // A room that has a cell but no inner shell fails the whole zone, and outer and inner are then
    // left untouched. Rooms without a cell are skipped. Once ok is false, the remaining members
    // are skipped too.
    if (!r->FloorArea(ro, ri)) {
      ok = false;
      return;
    }
    o += ro;
    i += ri;
  });
  if (!ok) return false;
  outer = o;
  inner = i;
  return true;
}

// ---- Plan aspect ratio ----

double Building::LBRatio(double& h) {
  // h ends as the highest vertex Z over all room faces, unless the building's own height is
  // positive.
  h = 0;
  std::vector<Cell*> cells;
  ForMembers(composed_of, [&](STEPheader* s) {
    if (Room* r = AsRoom(s))
      if (Cell* c = Typed<Cell>(r->represented_by_cell)) cells.push_back(c);
  });
  // The first pass looks for a floor-like face with an area of at least 1 whose Trans2d returns
  // non-zero. Its frame m is then used for every floor, so all extents are measured along one pair
  // of plan axes.
  Matrix4d m;
  double d = 0;
  bool framed = false;
  for (Cell* c : cells) {
    ForSides(c, [&](FaceSide* s) {
      Face* f = Typed<Face>(s->has_face);
      if (framed || !f || s->WallType(30) != FaceSide::FloorLike || std::fabs(f->area) < 1) return;
      framed = f->Trans2d(m, d, true) != 0;
    });
    if (framed) break;
  }
  if (!framed) return 0;
  // The second pass maps the vertices of floor-like faces with an area of at least 0.01 into the
  // frame and takes their u and v extents. Vertices of every face still count toward h.
  double umin = kBig, umax = -kBig, vmin = kBig, vmax = -kBig;
  for (Cell* c : cells) {
    ForSides(c, [&](FaceSide* s) {
      Face* f = Typed<Face>(s->has_face);
      if (!f) return;
      const bool floor = s->WallType(30) == FaceSide::FloorLike && std::fabs(f->area) >= 0.01;
      for (Vertex* v : f->loop) {
        h = std::max(h, v->Z());
        if (!floor) continue;
        Vector4d p(v->X(), v->Y(), v->Z()), q;
        m.Mult(p, q);
        umin = std::min(umin, q.x);
        umax = std::max(umax, q.x);
        vmin = std::min(vmin, q.y);
        vmax = std::max(vmax, q.y);
      }
    });
  }
  if (height > 0) h = height;
  const double du = umax - umin, dv = vmax - vmin;
  const double shorter = std::min(du, dv);
  // Returns 0 without a frame. It returns -1 when the shorter extent is 0.01 or less, which
  // includes the case where no floor vertex was seen and the extents stay negative. Otherwise it
  // returns longer over shorter. Example: extents of 20 and 8 give 2.5.
  if (!(shorter > 0.01)) return -1;
  return std::max(du, dv) / shorter;
}

// ---- Design heat loss ----

bool Room::Heatloss(DesignParm* parm, loss& r) {
  // r is reset first. A later failure returns false with the partial sums gathered so far, such as
  // vent.
  r = loss{};
  Cell* shell = Typed<Cell>(has_inner_shell);
  if (!parm || !shell || !ParametersUsable(parm)) return false;
  Cell* cell = Typed<Cell>(represented_by_cell);
  if (!cell) return false;
  // The ventilation term is |n × a fixed factor × shell volume|. Example: n 0.5 and a shell of 100
  // give about 16.77.
  r.vent = std::fabs(parm->n * 0.33538666666666667 * shell->volume);

  bool ok = true;
  // Every side of the room cell needs a face and a construction; otherwise the whole room fails.
  ForSides(cell, [&](FaceSide* S) {
    if (!ok) return;
    Face* F = Typed<Face>(S->has_face);
    Construction* K = encl::ConstructionOf(S);
    if (!F || !K) {
      ok = false;
      return;
    }
    double A = std::fabs(F->area), W = 0;
    ForMembers(K->includes_segments, [&](STEPheader* g) {
      auto* seg = zanmdl::TypedElement(g);
      // A segment without a face takes no area from its host.
      if (!seg || !Typed<Face>(seg->represented_by)) return;
      const double a = FaceArea(seg);
      // A starts as the host face area and loses each segment's face area, with a floor of 0.
      // Windoors add area × U to W. Example: a wall of 12 with a window of 2 at U 1.3 gives A 10
      // and W 2.6.
      A = std::max(0.0, A - a);
      if (g->Type() == Windoor::kType) {
        auto* w = static_cast<Windoor*>(g);
        w->CalcUValue();
        W += a * w->u_value;
      }
    });
    // A construction with no type, or whose type returns 0 from CalcResistAndThick, fails the
    // room. This test runs after the segment loop.
    if (!K->of_type || K->of_type->CalcResistAndThick() == 0) {
      ok = false;
      return;
    }
    K->CalcUValue();
    const double UA = A * K->u_value;
    FaceSide* S2 = F->OppositSide(S);
    if (!S2) return;  // a face with one side borders nothing we know of
    // When a cell lies beyond the side, a ground space adds UA to ground and an Unheated room adds
    // it to cold. Any other neighbour adds nothing, and W is not added in this branch.
    if (Cell* c2 = Typed<Cell>(S2->faces_cell)) {
      Space* sp = c2->Represents();
      if (encl::IsGround(sp)) {
        r.ground += UA;
      } else if (Room* nr = AsRoom(sp); nr && nr->has_type == Unheated) {
        r.cold += UA;
      }
      return;
    }
    Finish* fin = S2->HasFinish();
    // Without a cell beyond, the side counts only when the opposite side has a finish whose facing
    // is false. W then goes to windoor, and UA goes to roof, floor or wall by WallType.
    if (!fin || fin->facing) return;
    r.windoor += W;
    switch (S->WallType(30)) {
      case FaceSide::CeilingLike:
        r.roof += UA;
        break;
      case FaceSide::FloorLike:
        r.floor += UA;
        break;
      default:
        r.wall += UA;
    }
  });
  if (!ok) return false;
  r.out = r.wall + r.windoor + r.roof + r.floor;
  // Example: out 50, extra 0, vent 16.77, ti 20, tu -10, tg 10 and ground 5 give 66.77 × 30 + 10 ×
  // 5 = 2053.1.
  r.design = (r.out + r.extra + r.vent) * (parm->ti - parm->tu) + (parm->ti - parm->tg) * r.ground;
  return true;
}

bool Building::Heatloss(DesignParm* parm, loss& sum) {
  sum = loss{};
  // The parameters are checked before the rooms, so unusable parameters fail even with no rooms. A
  // null composed_of gives true with zero sums.
  if (!ParametersUsable(parm)) return false;
  if (!composed_of) return true;
  for (STEPlist* n = composed_of->First(); n; n = n->next) {
    Room* room = AsRoom(n->value.inst);
    if (!room || room->has_type == Unheated) continue;
    Room::loss r;
    // Unheated rooms and members that are not rooms are skipped. The first room that fails ends
    // the call with false, and sum then holds only the rooms before it.
    if (!room->Heatloss(parm, r)) return false;
    AddLoss(sum, r);
  }
  return true;
}

// ---- Components-database data ----

void Building::RemoveDBElements() {
  STEPmodel* m = Model();
  if (!m) return;
  // Each type is queried into its own copy, so the deletes never walk a list the query still uses.
  for (int type : {static_cast<int>(LayeredMaterial::kType), static_cast<int>(CurvePoint::kType),
                   static_cast<int>(Aspect::kType)})
    for (STEPheader* h : Query(m, type)) delete h;
  // Phase-change data left without an owning material is database data too; its curve
  // lists named the points just deleted.
  for (STEPheader* h : Query(m, PcmMaterial::kType)) delete h;

  // An element is kept when a construction that has a face representation names it as of_type, or
  // when the first Defaults instance names it.
  std::vector<STEPheader*> elements = Query(m, BuildingElement::kType);
  std::vector<STEPheader*> constructions = Query(m, Construction::kType);
  std::vector<STEPheader*> defaults = Query(m, Defaults::kType);
  std::unordered_set<const STEPheader*> keep;
  for (STEPheader* h : constructions) {
    auto* c = static_cast<Construction*>(h);
    if (c->represented_by && c->of_type) keep.insert(c->of_type);
  }
  if (!defaults.empty()) {
    auto* d = static_cast<Defaults*>(defaults.front());
    for (const STEPheader* e : {static_cast<const STEPheader*>(d->ext_construction),
                                static_cast<const STEPheader*>(d->int_construction),
                                static_cast<const STEPheader*>(d->ext_completion),
                                static_cast<const STEPheader*>(d->int_completion),
                                static_cast<const STEPheader*>(d->roof),
                                static_cast<const STEPheader*>(d->int_floor),
                                static_cast<const STEPheader*>(d->ext_floor)})
      if (e) keep.insert(e);
  }
  std::unordered_set<const STEPheader*> gone;
  for (STEPheader* h : elements) {
    auto* e = static_cast<BuildingElement*>(h);
    // Every element's composed_of list goes to FreeList, whether the element is kept or not.
    FreeList(e->composed_of);
    if (!keep.count(h)) gone.insert(h);
  }
  // No construction keeps a reference to a deleted element, whether it has a face or not.
  for (STEPheader* h : constructions) {
    auto* c = static_cast<Construction*>(h);
    if (gone.count(c->of_type)) c->of_type = nullptr;
    if (gone.count(c->of_moist_type)) c->of_moist_type = nullptr;
  }
  // Deletion comes last, after the constructions' references have been cleared; the gone set is
  // only compared by address.
  for (STEPheader* h : elements)
    if (gone.count(h)) delete h;
}

// ---- Zones ----

bool ThermalZone::Complete() {
  // True only when every member is a room with a complete cell. A member that is not a room, or a
  // room without a cell, makes it false. An empty zone counts as complete.
  bool complete = true;
  ForMembers(composed_of, [&](STEPheader* h) {
    Room* r = AsRoom(h);
    Cell* c = r ? Typed<Cell>(r->represented_by_cell) : nullptr;
    if (!c || !c->Complete()) complete = false;
  });
  return complete;
}

STEPaggr* ThermalZone::FindNeighborhood() {
  // The caller owns the new aggregate returned here.
  auto* out = new STEPaggr;
  STEPmodel* m = Model();
  std::vector<STEPheader*> zones = m ? Query(m, ThermalZone::kType) : std::vector<STEPheader*>{};
  // Scans every zone of the model for a room whose cell is c and returns the first match. This
  // scan runs once for each face side that has a cell beyond it.
  auto zoneOf = [&](Cell* c) -> ThermalZone* {
    for (STEPheader* h : zones) {
      ThermalZone* z = static_cast<ThermalZone*>(h);
      bool has = false;
      ForMembers(z->composed_of, [&](STEPheader* r) {
        if (AsRoom(r) && static_cast<Room*>(r)->represented_by_cell == c) has = true;
      });
      if (has) return z;
    }
    return nullptr;
  };
  ForMembers(composed_of, [&](STEPheader* h) {
    Room* room = AsRoom(h);
    Cell* cell = room ? Typed<Cell>(room->represented_by_cell) : nullptr;
    ForSides(cell, [&](FaceSide* s) {
      Face* f = Typed<Face>(s->has_face);
      FaceSide* o = f ? f->OppositSide(cell) : nullptr;
      Cell* other = o ? Typed<Cell>(o->faces_cell) : nullptr;
      if (!other) return;
      STEPheader* entry = nullptr;
      // A neighbour cell in another zone adds that zone, and one in this zone adds nothing. A cell
      // outside every zone adds its space, unless that space is ground or the current room. The
      // IsMember test keeps each entry unique.
      if (ThermalZone* z = zoneOf(other)) {
        if (z != this) entry = z;
      } else {
        Space* sp = other->Represents();
        if (sp && !encl::IsGround(sp) && sp != room) entry = sp;
      }
      if (entry && out->IsMember(entry) < 0) out->Append(entry);
    });
  });
  return out;
}

bool ThermalZone::Nvent() {
  bool found = false;
  ForMembers(has_service, [&](STEPheader* h) {
    // True when the zone has an active venting system whose component is a Venting with natvent
    // above 0. The dynamic_cast rejects other component types, and the search stops at the first
    // match.
    if (found || !h->IsKindOf(System::kType)) return;
    auto* s = static_cast<System*>(h);
    if (!s->Active() || s->OfType() != VentingSys) return;
    auto* v = dynamic_cast<Venting*>(s->has_component);
    if (v && v->natvent > 0) found = true;
  });
  return found;
}

ThermalZone::NatVentType ThermalZone::NatVentCond() {
  struct Entry {
    Face* face;
    FaceSide* side;
  };
  // A collects openable outer faces with their side. B collects faces that continue an A face in
  // the same plane, so one flat facade made of several faces counts only once.
  std::vector<Entry> A, B;
  auto add = [](std::vector<Entry>& l, Face* f, FaceSide* s) {
    for (const Entry& e : l)
      if (e.face == f && e.side == s) return;
    l.push_back({f, s});
  };
  ForMembers(composed_of, [&](STEPheader* h) {
    Room* room = AsRoom(h);
    Cell* cell = room ? Typed<Cell>(room->represented_by_cell) : nullptr;
    ForSides(cell, [&](FaceSide* S) {
      Face* F = Typed<Face>(S->has_face);
      if (!F) return;
      // A face with any side toward a cell other than this room's is interior and is skipped.
      bool inner = false;
      ForMembers(F->has_face_side, [&](STEPheader* x) {
        auto* side = Typed<FaceSide>(x);
        if (side && side->faces_cell && side->faces_cell != cell) inner = true;
      });
      if (inner || !Openable(F->RepresentsEnclElem())) return;
      const Entry* first = nullptr;
      for (const Entry& e : A)
        if (e.face->CommonEdge(F)) {
          first = &e;
          break;
        }
      // Only the first A face sharing an edge is compared. A parallel one moves this face into B.
      // A face touching a B face is dropped without being added.
      if (first && NormalsParallel(first->side, S)) {
        add(B, F, nullptr);
        return;
      }
      for (const Entry& e : B)
        if (F->CommonEdge(e.face)) return;
      add(A, F, S);
    });
  });

  // No faces give NoNatVent and three or more give Combined. One face picks a single-sided type,
  // and two pick Cross or CombinedTwoLevels.
  if (A.empty()) return NoNatVent;
  if (A.size() >= 3) return Combined;
  if (A.size() == 1) {
    EnclosingElement* e = A[0].face->RepresentsEnclElem();
    EnclosingElement* ref = FirstQualifying(e);
    Face* rf = ref ? Typed<Face>(ref->represented_by) : nullptr;
    if (!rf) return NoNatVent;
    if (rf->loop.empty()) rf->CalcNormalAndCenter();
    Vector n = rf->normal;
    n.Normalize();
    // |n.z| > 0.5 means the reference opening is tilted more than 30 degrees away from vertical.
    if (std::fabs(n.z) > 0.5) return SingleSidedHorizontal;
    Matrix4d m;
    double d = 0;
    if (!rf->Trans2d(m, d, false)) return NoNatVent;
    auto vOf = [&](Vertex* v) {
      Vector4d p(v->X(), v->Y(), v->Z()), q;
      m.Mult(p, q);
      return q.y;
    };
    // The reference opening's range along the frame's second axis. Any other qualifying segment of
    // the element with a vertex more than 0.00001 outside it sets the result to
    // SingleSidedDifLevel.
    double vmin = kBig, vmax = -kBig;
    for (Vertex* v : rf->loop) {
      vmin = std::min(vmin, vOf(v));
      vmax = std::max(vmax, vOf(v));
    }
    bool differs = false;
    ForSegmentVertices(e, ref, [&](Vertex* v) {
      double y = vOf(v);
      if (y < vmin - 0.00001 || y > vmax + 0.00001) differs = true;
    });
    return differs ? SingleSidedDifLevel : SingleSidedOneLevel;
  }
  EnclosingElement* e1 = A[0].face->RepresentsEnclElem();
  if (!e1) return Combined;
  // The bounds start wide open, so without a usable reference face no vertex can fall outside and
  // the result is Cross.
  double zmin = -kBig, zmax = kBig;
  if (EnclosingElement* ref = FirstQualifying(e1)) {
    Face* rf = Typed<Face>(ref->represented_by);
    if (rf && rf->loop.empty()) rf->AddVertices();
    if (rf && !rf->loop.empty()) {
      zmin = kBig;
      zmax = -kBig;
      for (Vertex* v : rf->loop) {
        zmin = std::min(zmin, v->Z());
        zmax = std::max(zmax, v->Z());
      }
    }
  }
  bool differs = false;
  auto check = [&](Vertex* v) {
    if (v->Z() < zmin - 0.00001 || v->Z() > zmax + 0.00001) differs = true;
  };
  // The segments of both elements, the reference included, are checked against the first element's
  // reference height range. Example: a reference spanning z 1 to 2 and another opening reaching
  // 2.5 give CombinedTwoLevels.
  ForSegmentVertices(e1, nullptr, check);
  ForSegmentVertices(A[1].face->RepresentsEnclElem(), nullptr, check);
  return differs ? CombinedTwoLevels : Cross;
}

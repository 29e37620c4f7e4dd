// Transfer SF: the results of the last single-point run written into the model as the
// solar light factors of the room's windows.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lumet/daylight.h"
#include "vec.h"

namespace lumet {

namespace {
// Falls back to the zero vector when either the vertex or its geometry is null.
Vector PointOf(Vertex* v) {
  Vector3d* g = v ? v->has_geometry : nullptr;
  return g ? Vector(g->x, g->y, g->z) : Vector();
}

// Calls f for each non-null instance of the list in order; a null list makes no calls.
template <class F>
void ForMembers(STEPaggr* list, F&& f) {
  for (STEPlist* n = list ? list->first : nullptr; n; n = n->next)
    if (n->value.inst) f(n->value.inst);
}

// Tilt of the window: pi - the angle of the normal of its face's first side that faces a cell.
double Tilt(EnclosingElement* seg) {
  Face* f = seg ? seg->represented_by : nullptr;
  for (STEPlist* n = f && f->has_face_side ? f->has_face_side->first : nullptr; n; n = n->next) {
    auto* s = static_cast<FaceSide*>(n->value.inst);
    if (!s || !s->faces_cell || !s->has_normal) continue;
    const Vector3d* v = s->has_normal;
    // atan2 gives the normal's angle from +z, so a normal of (0,0,-1) yields pi - pi = 0 and a
    // horizontal normal yields pi/2.
    return kPi - std::atan2(std::sqrt(v->x * v->x + v->y * v->y), v->z);
  }
  // With no cell-facing side that has a normal, the window counts as vertical.
  return kPi / 2;
}
}  // namespace

double DaylightCalc::WindowInternalFactor(Windoor* window, const Vector& P) {
  if (!room || room->Type() != Room::kType || !room->represented_by_cell) return 0;
  Cell* cell = room->represented_by_cell;
  double outer = 0, inner = 0;
  // FloorArea's result picks the inner area; otherwise the outer one is used.
  const double floorArea = room->FloorArea(outer, inner) ? inner : outer;
  double A = 0, rhoA = 0, rhoAFloor = 0, glazing = 0;
  bool havePlane = false;
  Vector planeNormal, planePoint;
  const double* refl = Reflectances();
  ForMembers(cell->bounded_by, [&](STEPheader* h) {
    auto* s = static_cast<FaceSide*>(h);
    Face* face = s->has_face;
    EnclosingElement* e = face ? face->RepresentsEnclElem() : nullptr;
    if (!e) return;
    Finish* finish = nullptr;
    ForMembers(e->has_finish, [&](STEPheader* fh) {
      auto* f = static_cast<Finish*>(fh);
      // Keeps the first finish drawn on this very side; sides with no such finish are left out of
      // every sum below.
      if (!finish && f->represented_by == s) finish = f;
    });
    if (!finish) return;
    const int kind = s->WallType(30);
    // A finish material's reflectance overrides the per-kind default that Reflectances gives for
    // WallType.
    const double rho = finish->made_of ? finish->made_of->reflectance : refl[kind];
    // The inner shell face is preferred when the side has one.
    Face* F = s->shell_face ? s->shell_face : face;
    const double gross = F->area;
    double openings = 0;
    ForMembers(e->includes_segments, [&](STEPheader* g) {
      auto* seg = static_cast<EnclosingElement*>(g);
      if (seg->represented_by) openings += seg->represented_by->area;
      if (seg == window) {
        // Glazing is the glass share of the host's gross face; the window plane is the face normal
        // through the first loop vertex, filled in by AddVertices if the loop is empty.
        glazing = gross != 0 ? window->GlassArea() / gross : 0;
        planeNormal = face->normal;
        if (F->loop.empty()) F->AddVertices();
        planePoint = F->loop.empty() ? Vector() : PointOf(F->loop.front());
        havePlane = true;
      }
    });
    // Openings larger than the face are clamped so net area never goes negative.
    const double t = std::max(0.0, gross - openings);
    A += t;
    rhoA += rho * t;
    if (kind == FaceSide::FloorLike) rhoAFloor += rho * t;
  });
  // Also returns 0 when the window is not among the segments of any finished side.
  if (A <= 0 || floorArea <= 0 || !havePlane) return 0;
  const double rhoFloor = rhoAFloor / floorArea;
  // Equals A - rhoA: with A = 100 and rhoA = 50 the denominator is 50.
  const double denominator = (1 - rhoA / A) * A;
  // Walls that reflect everything leave no factor to form.
  if (std::fabs(denominator) < 1e-12) return 0;
  const double k = rhoFloor * glazing / denominator;
  const double delta = std::fabs((P - planePoint).Dot(Unit(planeNormal)));
  const double coefficient =
      delta > 7.5 ? 17.2 * std::pow(delta, -1.2) : ((0.11 * delta - 1.46) * delta + 3.1) * delta + 14;
  return coefficient * k;
}

double DaylightCalc::WindowSkyFactor(const WindoorFin& win) const {
  // A clear sky or a horizontal illuminance that is not positive gives no sky factor.
  if (sky.model == kCieClearSky || sky.horizontal <= 0) return 0;
  const double beta = Tilt(win.segment);
  const double f = sky.model == kUniformSky ? 0.5 : 0.396;
  // For a vertical window cos(beta) = 0, so the divisor is f times the illuminance, e.g. 0.396 *
  // 10000 = 3960.
  const double denominator = ((1 - std::cos(beta)) * f + std::cos(beta)) * sky.horizontal;
  return denominator != 0 ? win.skyTotal / denominator : 0;
}

double DaylightCalc::WindowReflectedFactor(const WindoorFin& win) const {
  const double beta = Tilt(win.segment);
  const double ground = Reflectances()[kGroundReflectance];
  // A tilt near 0 gives a window that sees no ground, and nearly black ground has nothing to
  // divide by; both give 0.
  if (ground < 0.001 || 1 - std::cos(beta) < 1e-5 || sky.horizontal <= 0) return 0;
  // For a vertical window the divisor is half the ground reflectance times the horizontal
  // illuminance.
  return (win.gatheredTotal + win.reflectedTotal) / (ground * 0.5 * (1 - std::cos(beta)) * sky.horizontal);
}

// Matches on both point and window; a created factor is prepended so a repeat lookup in the same
// list finds it, but with a null list it is not recorded.
SolarLightFactor* DaylightCalc::FindOrCreate(STEPaggr* list, RefPoint* point, Windoor* window) {
  for (STEPlist* n = list ? list->first : nullptr; n; n = n->next) {
    auto* f = static_cast<SolarLightFactor*>(n->value.inst);
    if (f && f->has_ref_point == point && f->belong_to == window) return f;
  }
  // Made in the model that holds the window, whichever model is current.
  auto* f = new SolarLightFactor(window->Model());
  f->has_ref_point = point;
  f->belong_to = window;
  if (list) list->Prepend(f);
  return f;
}

bool DaylightCalc::TransferSolarLightFactors(RefPoint* named, bool daylighting) {
  if (running || !transferReady || !room) return false;
  ThermalZone* chosen = nullptr;
  if (building) {
    ForMembers(building->has_thermal_zones, [&](STEPheader* h) {
      auto* z = static_cast<ThermalZone*>(h);
      // Only zones holding this room and at least one other room are offered; when several are
      // accepted, the last accepted zone is the one cleared.
      if (!z->composed_of || z->composed_of->IsMember(room) < 0 || z->composed_of->GetMemberCount() <= 1) return;
      char text[512];
      std::snprintf(text, sizeof text, "Clear Sf-factors for all other room(s) than '%s' in '%s'", room->Id(), z->Id());
      if (host && host->Ask(text)) chosen = z;
    });
  }
  // With a named point nothing is cleared; otherwise both the Sf and Sdf values of every Windoor
  // in the zone's other rooms are set to 0.
  if (chosen && !named) {
    ForMembers(chosen->composed_of, [&](STEPheader* h) {
      if (h == room || h->Type() != Room::kType) return;
      Cell* c = static_cast<Room*>(h)->represented_by_cell;
      ForMembers(c ? c->bounded_by : nullptr, [&](STEPheader* sh) {
        Face* face = static_cast<FaceSide*>(sh)->has_face;
        EnclosingElement* e = face ? face->RepresentsEnclElem() : nullptr;
        ForMembers(e ? e->includes_segments : nullptr, [&](STEPheader* g) {
          if (!g->IsKindOf(Windoor::kType)) return;
          auto* w = static_cast<Windoor*>(g);
          w->Sf1(0), w->Sf2(0), w->Sf3(0), w->Sdf1(0), w->Sdf2(0), w->Sdf3(0);
        });
      });
    });
  }
  room->ref_x = point.x;
  room->ref_y = point.y;
  room->ref_z = point.z;
  char text[64];
  const double ref[3] = {point.x, point.y, point.z};
  for (int i = 0; i < 3; ++i) {
    std::snprintf(text, sizeof text, "%lg", ref[i]);
    texts.roomRef[i] = text;
  }
  // The factor list is fetched only when there is a named point, and it is freed after the loop.
  STEPaggr* factors = named && model ? model->GetSTEPaggr(SolarLightFactor::kType, 1) : nullptr;
  for (auto& b : bounds) {
    for (auto& w : b->windows) {
      // Only segments whose type is exactly Windoor get factors, so holes are skipped.
      if (!w->segment || w->segment->Type() != Windoor::kType) continue;
      auto* win = static_cast<Windoor*>(w->segment);
      const double sf1 = WindowInternalFactor(win, point), sf2 = WindowSkyFactor(*w), sf3 = WindowReflectedFactor(*w);
      // The daylighting flag chooses between the Sdf and Sf slots; the named factor always takes
      // the Sf values.
      if (daylighting) {
        win->Sdf1(sf1), win->Sdf2(sf2), win->Sdf3(sf3);
      } else {
        win->Sf1(sf1), win->Sf2(sf2), win->Sf3(sf3);
      }
      if (named) {
        SolarLightFactor* f = FindOrCreate(factors, named, win);
        f->Sf1(sf1), f->Sf2(sf2), f->Sf3(sf3);
      }
    }
  }
  if (factors) {
    DeleteSTEPlist(&factors->first);
    delete factors;
  }
  if (host) host->Show();
  return true;
}

}  // namespace lumet

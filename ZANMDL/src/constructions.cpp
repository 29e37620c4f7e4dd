// Measures, window areas, U-values, surface resistances and finish order of constructions.
#include <cmath>
#include <unordered_set>
#include <vector>

#include "enclosure_util.h"
#include "zanmdl/editor_hooks.h"
#include "zanmdl/entities.h"

namespace {

// Default resistances by the position class of a face side (none, wall, ceiling side, floor side).
constexpr double kRcombRoom[4] = {0.04, 0.13, 0.10, 0.17};
// Ceiling and floor entries are swapped against kRcombRoom because Rcomb looks this table up with
// the class of the opposite side, which faces the other way.
constexpr double kRcombFacingZone[4] = {0.04, 0.13, 0.17, 0.10};
constexpr double kRcombGround = 1.5;
constexpr double kRcombOuter = 0.04;
constexpr double kRconvRoom[4] = {0.0, 1.0 / 3.0, 0.5, 0.4};
constexpr double kZconvRoom = 5.1e7;
constexpr double kZconvOuter = 1.6e7;

// Maps the WallType result onto an index of the tables above, sending anything outside 0..3 to
// index 0.
int PositionClass(FaceSide* side) {
  const int c = static_cast<int>(side->WallType(30));
  return c >= 0 && c <= 3 ? c : 0;
}

}  // namespace

// ---- Finish ----------------------------------------------------------------------------

double Finish::Rcomb() {
  if (r > 0) return r;
  FaceSide* side = represented_by;
  if (!side) return kRcombOuter;
  // A positive stored r wins; otherwise a side facing a ground space gets 1.5 and other room sides
  // get the value for their class. A side without a cell gets the outer value unless facing is
  // set, and then the value for its opposite side's class: opposite class 3 gives 0.10, as its own
  // class 2 would in a room.
  if (Cell* cell = side->faces_cell) {
    if (encl::IsGround(cell->Represents())) return kRcombGround;
    return kRcombRoom[PositionClass(side)];
  }
  if (!facing) return kRcombOuter;
  FaceSide* other = side->OppositSide();
  return other ? kRcombFacingZone[PositionClass(other)] : kRcombOuter;
}

double Finish::Rconv() {
  if (rc > 0) return rc;
  if (!represented_by || !represented_by->faces_cell) return 0.0;
  return kRconvRoom[PositionClass(represented_by)];
}

double Finish::Zconv() {
  if (z > 0) return z;
  if (!represented_by) return 0.0;
  return represented_by->faces_cell ? kZconvRoom : kZconvOuter;
}

// ---- Construction ----------------------------------------------------------------------

bool Construction::CalcBH() {
  if (!represented_by) return false;
  if (!represented_by->CalcBH(breadth, height, z_extent, &z_min, &z_max)) return false;
  // The face area can carry a sign, so its magnitude is taken as the gross area.
  gross_area = std::fabs(represented_by->area);
  z_min += 1e-5;
  z_max += 1e-5;
  return true;
}

void Construction::CalcUValue() {
  // Without a type the element keeps U 1 and thickness 0.
  u_value = 1;
  thickness = 0;
  if (!of_type) return;
  thickness = of_type->thickness;
  if (of_type->Type() == ConstructionElement::kType) {
    // U = 1 / (layer resistance + each finish's Rcomb); a resistance of 2.5 with finishes of 0.13
    // and 0.04 gives 1 / 2.67 ≈ 0.375. A non-positive sum keeps U 1.
    double rsum = of_type->resistance;
    if (has_finish)
      for (STEPlist* n = has_finish->First(); n; n = n->next)
        if (n->value.inst) rsum += static_cast<Finish*>(n->value.inst)->Rcomb();
    if (rsum > 0) u_value = 1.0 / rsum;
  } else if (of_type->Type() == CompletionElement::kType) {
    // Only windows and doors carry the glass, frame and panel areas.
    if (Type() != Windoor::kType) return;
    auto* win = static_cast<Windoor*>(this);
    auto* el = static_cast<CompletionElement*>(of_type);
    CalcBH();
    win->CalcGeom();
    // Area-weighted U: glass, frame and panel areas times their U-values, plus round_used times
    // the glazing edge value, all over the gross area.
    if (gross_area > 0)
      u_value = (win->glass_area * el->glazing_u + win->round_used * el->glazing_edge +
                 win->frame_area_used * el->frame_u + win->panel_area_used * el->panel_u) /
                gross_area;
  }
}

bool Construction::Complete() {
  if (!of_type) return false;
  if (!includes_segments) return true;
  // Holes never block completeness; a PV array needs made_of, and every other segment must be a
  // construction with a type.
  for (STEPlist* n = includes_segments->First(); n; n = n->next) {
    auto* seg = static_cast<EnclosingElement*>(n->value.inst);
    if (!seg) continue;
    const int t = seg->Type();
    if (t == Hole::kType) continue;
    if (t == PvArray::kType) {
      if (!static_cast<PvArray*>(seg)->made_of) return false;
    } else if (!encl::IsConstruction(seg) || !static_cast<Construction*>(seg)->of_type) {
      return false;
    }
  }
  return true;
}

void Construction::OrientFinish() {
  Finish* first = HasFinish(0);
  if (!first || !first->represented_by) return;
  FaceSide* side = first->represented_by;
  Cell* cell = side->faces_cell;
  // A first finish on a side facing no cell, or a ground space, is moved to the end; between two
  // zones, a horizontal side (class 2 or 3) whose normal points down is moved as well.
  if (!cell) {
    SwapFinish();
    return;
  }
  Space* space = cell->Represents();
  if (!space) return;
  if (encl::IsGround(space)) {
    SwapFinish();
    return;
  }
  FaceSide* other = side->OppositSide();
  if (!other || !other->faces_cell) return;
  const int c = PositionClass(side);
  if ((c == 2 || c == 3) && side->has_normal && side->has_normal->z < 0) SwapFinish();
}

void Construction::SwapFinish() {
  Finish* first = HasFinish(0);
  if (!first) return;
  // The first finish and its face side both move to the end of their lists, so finish order and
  // side order change together; with two of each, they trade places.
  has_finish->Delete(static_cast<STEPheader*>(first));
  has_finish->Append(first);
  FaceSide* side = first->represented_by;
  Face* face = side ? side->has_face : nullptr;
  if (!face) face = represented_by;
  if (face && face->has_face_side && face->has_face_side->IsMember(side)) {
    face->has_face_side->Delete(static_cast<STEPheader*>(side));
    face->has_face_side->Append(side);
  }
}

void Construction::OrientFinishes() {
  OrientFinish();
  if (!includes_segments) return;
  for (STEPlist* n = includes_segments->First(); n; n = n->next)
    if (n->value.inst && n->value.inst->Type() == Windoor::kType) static_cast<Windoor*>(n->value.inst)->OrientFinish();
}

// ---- Hole ------------------------------------------------------------------------------

bool Hole::CalcBH() {
  if (!represented_by) return false;
  double zext = 0;
  return represented_by->CalcBH(b, h, zext);
}

// ---- Windoor ---------------------------------------------------------------------------

bool Windoor::CalcGeom() {
  Face* face = represented_by;
  if (!of_type || !face) return false;
  if (face->loop.empty()) {
    face->AddVertices();
    face->CalcNormalAndCenter();
    face->CalcArea();
  }
  const double gross = std::fabs(face->area);
  if (face->loop.empty() || gross < 0.001) return false;

  double width = 0, share = 0;
  bool fits = true;
  if (of_type->Type() == CompletionElement::kType) {
    auto* el = static_cast<CompletionElement*>(of_type);
    width = el->frame_width;
    share = el->panel_share;
  }
  // The outline is taken into the face's 2D plane and shrunk by the frame width; the frame area is
  // the outline's area less the inner one, and round_calc comes from the inner outline.
  if (width > 1e-5) {
    Matrix4d m;
    double d = 0;
    if (!face->Trans2d(m, d, true)) return false;
    XPolygon2D outline;
    for (Vertex* v : face->loop) {
      Vector4d p(v->X(), v->Y(), v->Z());
      Vector4d q;
      m.Mult(p, q);
      outline.AddVertex(q.x, q.y);
    }
    outline.AddVectors();
    if (XPolygon2D* inner = outline.Shrink(width)) {
      frame_area_calc = std::fabs(outline.Area()) - std::fabs(inner->Area());
      round_calc = inner->Round();
      delete inner;
    } else {
      // A frame wider than half the window leaves no glass: it fills the window, and the
      // window is no real one.
      frame_area_calc = gross;
      round_calc = 0;
      fits = false;
    }
  } else {
    frame_area_calc = 0;
    round_calc = face->round;
  }
  // The panel share is a percentage of the area inside the frame: gross 2.0, frame 0.4 and share
  // 25 give panel 0.4, and with no stored values, glass 1.2.
  panel_area_calc = (gross - frame_area_calc) * share / 100.0;

  // A nonzero stored value is used instead of the computed one.
  frame_area_used = frame_area != 0 ? frame_area : frame_area_calc;
  panel_area_used = panel_area != 0 ? panel_area : panel_area_calc;
  round_used = round != 0 ? round : round_calc;
  glass_area = gross - panel_area_used - frame_area_used;
  // A door of frame and panel only leaves no glass but what rounding makes of 0.
  if (glass_area < 0 && glass_area > -1e-9 * gross) glass_area = 0;
  // False when the frame does not fit or any used area is negative; the areas are stored either
  // way.
  return fits && glass_area >= 0 && panel_area_used >= 0 && frame_area_used >= 0;
}

// ---- EnclosingElement ------------------------------------------------------------------

// Carries the segments along when the element's face has been moved or turned: each keeps
// its place relative to the face centre, in the face's new plane.
void EnclosingElement::MoveHoles() {
  Face* face = represented_by;
  if (!includes_segments || !includes_segments->First() || !face || face->loop.empty()) return;
  Matrix4d before;
  double d = 0;
  // before maps into the old plane and after into the plane rebuilt from the moved vertices, with
  // back as its inverse; a zero result from Inverse stops the method before any vertex moves.
  if (!face->Trans2d(before, d, true)) return;
  Vector4d oldCentre(face->center.x, face->center.y, face->center.z);
  face->AddVertices();
  face->CalcNormalAndCenter();
  Matrix4d after;
  if (!face->Trans2d(after, d, true)) return;
  Matrix4d back;
  if (after.Inverse(back) == 0.0) return;
  const Vector newCentre = face->center;

  // Vertices shared by several segments are moved once.
  std::unordered_set<Vertex*> done;
  for (STEPlist* n = includes_segments->First(); n; n = n->next) {
    auto* seg = static_cast<EnclosingElement*>(n->value.inst);
    if (!seg || !seg->represented_by) continue;
    Face* sf = seg->represented_by;
    if (sf->loop.empty()) sf->AddVertices();
    for (Vertex* v : sf->loop) {
      if (!v || !v->has_geometry || !done.insert(v).second) continue;
      // Each vertex is taken relative to the old centre into the old plane and its out-of-plane
      // part is dropped, then it is carried back into the new plane about the new centre.
      Vector4d p(v->X() - oldCentre.x, v->Y() - oldCentre.y, v->Z() - oldCentre.z);
      Vector4d q;
      before.Mult(p, q);
      q.z = 0;
      Vector4d r;
      back.Mult(q, r);
      v->X(r.x + newCentre.x);
      v->Y(r.y + newCentre.y);
      v->Z(r.z + newCentre.z);
    }
  }
}

bool Windoor::SelectSystem(System* system, plat::WindowHandle parent) {
  if (!system) return false;
  // Only shutter, shading and regulation systems open a sheet, and the call succeeds only when the
  // sheet returns kSheetOk.
  zanmdl::SystemSheetCall call;
  switch (system->SystemType()) {
    case ShutterSys: call.title = "Shutter"; break;
    case ShadingSys: call.title = "Shading"; break;
    case WinregSys: call.title = "Regulation"; break;
    default: return false;
  }
  call.kind = system->SystemType();
  call.parent = parent;
  call.windoor = this;
  call.owner = this;
  call.system = system;
  return zanmdl::RunSystemSheet(call) == zanmdl::kSheetOk;
}

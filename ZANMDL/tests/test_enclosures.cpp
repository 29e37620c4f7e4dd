/*
 * Checks enclosure entities against hand-worked geometry. It covers the wind pressure coefficient
 * blended from four directions and the frame, panel, glass edge and glass of a 1.2 by 1.5 m
 * window. It also covers U-values from an element's resistance plus finishes chosen by the tilt of
 * their side, the order of a construction's two finishes, net areas, completeness, how MoveHoles
 * carries windows with a moving wall, fixed defaults, and the editor hook behind
 * Windoor::SelectSystem. Rooms and faces come from the testtopo helpers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "encl_topology.h"
#include "zanmdl/editor_hooks.h"

using namespace testtopo;

namespace {

// ---- Wind pressure ---------------------------------------------------------------------

struct CpCase {
  double north, east, south, west, angle, expected, tol;
};

class PressureCoeffCp : public ::testing::TestWithParam<CpCase> {};

TEST_P(PressureCoeffCp, BlendsTheFourDirections) {
  const CpCase& c = GetParam();
  ZanTotalModel model;
  PressureCoeff pc;
  pc.Setup(c.north, c.east, c.south, c.west);
  EXPECT_NEAR(pc.Cp(c.angle), c.expected, c.tol);
}

// Main directions give their own coefficient to within the rounding of pi; 45 and 135 degrees
// follow the blend with no special casing.
INSTANTIATE_TEST_SUITE_P(Angles, PressureCoeffCp,
                         ::testing::Values(CpCase{0.6, -0.3, -0.4, -0.3, 0, 0.6, 1e-12},
                                           CpCase{0.6, -0.3, -0.4, -0.3, 90, -0.3, 1e-5},
                                           CpCase{0.6, -0.3, -0.4, -0.3, 180, -0.4, 1e-12},
                                           CpCase{0.6, -0.3, -0.4, -0.3, 270, -0.3, 1e-5},
                                           CpCase{0.6, -0.3, -0.4, -0.3, 45, 0.3332995301114862, 1e-9},
                                           CpCase{0.6, -0.3, -0.4, -0.3, 135, -0.3151202471568302, 1e-9},
                                           CpCase{0.5, 0.2, -0.3, -0.6, 90, 0.2, 1e-5},
                                           CpCase{0.5, 0.2, -0.3, -0.6, 270, -0.6, 1e-5}));

// ---- Window areas ----------------------------------------------------------------------

struct WindowCase {
  const char* name;
  double frameWidth, panelShare;      // of the completion element
  double userFrame, userPanel, userRound;
  bool ok;
  double frame, panel, round, glass;  // in use after CalcGeom
};
// Lets gtest name a failing case by its label.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

// Builds a 1.2 by 1.5 m window, 1.8 m2 gross, in the y = 0 plane with its lower left corner at
// (x0, 0, z0).
Windoor* Window(Topo& t, CompletionElement* el, double x0 = 0, double z0 = 0) {
  auto* w = new Windoor();
  w->represented_by = t.F({{x0, 0, z0}, {x0 + 1.2, 0, z0}, {x0 + 1.2, 0, z0 + 1.5}, {x0, 0, z0 + 1.5}});
  w->of_type = el;
  return w;
}

class WindowGeometry : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowGeometry, FrameGlassAndPanelOfA12By15Window) {
  const WindowCase& c = GetParam();
  ZanTotalModel model;
  Topo t;
  auto* el = new CompletionElement();
  el->frame_width = c.frameWidth;
  el->panel_share = c.panelShare;
  Windoor* w = Window(t, el);
  w->frame_area = c.userFrame;
  w->panel_area = c.userPanel;
  w->round = c.userRound;
  EXPECT_EQ(w->CalcGeom(), c.ok);
  EXPECT_NEAR(w->frame_area_used, c.frame, 1e-9);
  EXPECT_NEAR(w->panel_area_used, c.panel, 1e-9);
  EXPECT_NEAR(w->round_used, c.round, 1e-9);
  EXPECT_NEAR(w->GlassArea(), c.glass, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowGeometry,
    ::testing::Values(WindowCase{"frame01", 0.1, 0, 0, 0, 0, true, 0.5, 0, 4.6, 1.3},
                      WindowCase{"frame01_panel50", 0.1, 50, 0, 0, 0, true, 0.5, 0.65, 4.6, 0.65},
                      WindowCase{"no_frame", 0, 10, 0, 0, 0, true, 0, 0.18, 5.4, 1.62},
                      WindowCase{"user_values_win", 0.1, 0, 0.3, 0.2, 7, true, 0.3, 0.2, 7, 1.3},
                      WindowCase{"user_areas_too_large", 0.1, 0, 1.0, 1.0, 0, false, 1.0, 1.0, 4.6, -0.2}),
    [](const auto& info) { return std::string(info.param.name); });

// A failed CalcGeom keeps the earlier result, so the glass stays 1.3. A 0.01 m square, narrower
// than its 0.1 m frame, fails with no earlier result and reports 0.
TEST(WindowGeometryFailure, KeepsEarlierValuesWithoutElementOrArea) {
  ZanTotalModel model;
  Topo t;
  auto* el = new CompletionElement();
  el->frame_width = 0.1;
  Windoor* w = Window(t, el);
  ASSERT_TRUE(w->CalcGeom());
  w->of_type = nullptr;
  EXPECT_FALSE(w->CalcGeom());
  EXPECT_NEAR(w->GlassArea(), 1.3, 1e-9);
  auto* sliver = new Windoor();
  sliver->of_type = el;
  sliver->represented_by = t.F({{0, 5, 0}, {0.01, 5, 0}, {0.01, 5, 0.01}, {0, 5, 0.01}});
  EXPECT_FALSE(sliver->CalcGeom());
  EXPECT_EQ(sliver->GlassArea(), 0);
}

// ---- U-values --------------------------------------------------------------------------

struct RoomWithGround {
  Room* room;
  std::array<Face*, 6> faces;
};

RoomWithGround GroundedBox(Topo& t, double resistance) {
  RoomWithGround r;
  r.room = BoxRoom(t, {0, 0, 0}, {5, 4, 3});
  r.faces = BoxFaces(t, {0, 0, 0}, {5, 4, 3});
  auto* gc = new Cell();
  Topo::Side(r.faces[4], gc);
  (new Ground())->represented_by_cell = gc;
  Enclose(t, Element(0.3, resistance));
  r.room->represented_by_cell->Initialize();
  return r;
}

Construction* ConstructionOn(Face* f) { return static_cast<Construction*>(f->RepresentsEnclElem()); }

TEST(ConstructionUValue, LayersPlusDefaultFinishesByPosition) {
  ZanTotalModel model;
  Topo t;
  RoomWithGround r = GroundedBox(t, 2.0);
  // These are the surface resistances added to the layer resistance 2.0. Faces 0 and 3 take 0.13 +
  // 0.04 and face 5 takes 0.10 + 0.04. Face 4, sided with the ground cell, takes 0.17 + 1.5.
  struct {
    int face;
    double rsi;
  } const cases[] = {{0, 0.13 + 0.04}, {3, 0.13 + 0.04}, {5, 0.10 + 0.04}, {4, 0.17 + 1.5}};
  for (const auto& c : cases) {
    Construction* k = ConstructionOn(r.faces[c.face]);
    k->CalcUValue();
    EXPECT_NEAR(k->u_value, 1 / (2.0 + c.rsi), 1e-12) << "face " << c.face;
    EXPECT_EQ(k->thickness, 0.3);
  }
  // A finish with its own resistance overrides the default; thermal bridges do not count.
  Construction* wall = ConstructionOn(r.faces[0]);
  // Finish 1 gets its own 0.2 in place of the default 0.04, giving 1 / (2.0 + 0.13 + 0.2). The
  // bridge of 0.5 over 10 m leaves this unchanged.
  wall->HasFinish(1)->r = 0.2;
  auto* bridge = new ThermalBridge();
  bridge->linear_transm = 0.5;
  bridge->line_length = 10;
  wall->has_thermal_bridge->Append(bridge);
  wall->CalcUValue();
  EXPECT_NEAR(wall->u_value, 1 / 2.33, 1e-12);
}

TEST(ConstructionUValue, WindowFromGlassFrameAndPanel) {
  ZanTotalModel model;
  Topo t;
  auto* el = new CompletionElement();
  el->frame_width = 0.1;
  el->panel_share = 50;
  el->thickness = 0.07;
  el->glazing_u = 1.1;
  el->glazing_edge = 0.05;
  el->frame_u = 1.5;
  el->panel_u = 0.8;
  Windoor* w = Window(t, el);
  w->CalcUValue();
  // The result is an area-weighted sum over the 1.8 gross area: glass 0.65 at 1.1, the 4.6 m edge
  // at 0.05, frame 0.5 at 1.5 and panel 0.65 at 0.8.
  EXPECT_NEAR(w->u_value, (0.65 * 1.1 + 4.6 * 0.05 + 0.5 * 1.5 + 0.65 * 0.8) / 1.8, 1e-9);
  EXPECT_EQ(w->thickness, 0.07);
  EXPECT_NEAR(w->gross_area, 1.8, 1e-12);
  EXPECT_NEAR(w->breadth * w->height, 1.8, 1e-9);
  EXPECT_NEAR(w->z_min, 1e-5, 1e-12);
  EXPECT_NEAR(w->z_max, 1.5 + 1e-5, 1e-12);
}

// With no element the result falls back to U = 1 and thickness 0. An element holding only window
// values still gives U = 1, but its 0.05 thickness is taken.
TEST(ConstructionUValue, WithoutUsableElementIsOne) {
  ZanTotalModel model;
  Topo t;
  auto* c = new Construction();
  c->represented_by = t.F({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}});
  c->u_value = 0.3;
  c->thickness = 0.2;
  c->CalcUValue();
  EXPECT_EQ(c->u_value, 1);
  EXPECT_EQ(c->thickness, 0);
  auto* el = new CompletionElement();
  el->glazing_u = 3;
  el->thickness = 0.05;
  c->of_type = el;  // a wall made of a window element has no window areas
  c->CalcUValue();
  EXPECT_EQ(c->u_value, 1);
  EXPECT_EQ(c->thickness, 0.05);
}

// ---- Finishes by the position of their side ---------------------------------------------

struct TiltCase {
  double degreesFromUp;
  double rcomb, rconv, rcombFacingZone;
};

class FinishByWallKind : public ::testing::TestWithParam<TiltCase> {};

// The inner normal is tilted degreesFromUp away from +z. The outer side faces a zone, and its
// combined resistance mirrors the inner one.
TEST_P(FinishByWallKind, ThirtyDegreeLimit) {
  const TiltCase& c = GetParam();
  ZanTotalModel model;
  Topo t;
  Face* f = t.F({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  auto* cell = new Cell();
  FaceSide* inner = Topo::Side(f, cell);
  FaceSide* outer = Topo::Side(f, nullptr);
  const double a = c.degreesFromUp * 3.141592654 / 180;
  inner->has_normal = new Vector3d();
  inner->has_normal->x = std::sin(a);
  inner->has_normal->z = std::cos(a);
  Finish in, out;
  in.represented_by = inner;
  out.represented_by = outer;
  out.facing = new ThermalZone();
  EXPECT_DOUBLE_EQ(in.Rcomb(), c.rcomb);
  EXPECT_DOUBLE_EQ(in.Rconv(), c.rconv);
  EXPECT_DOUBLE_EQ(out.Rcomb(), c.rcombFacingZone);
  EXPECT_EQ(in.Zconv(), 5.1e7);
  EXPECT_EQ(out.Zconv(), 1.6e7);
  EXPECT_EQ(out.Rconv(), 0);
  out.facing = nullptr;
  EXPECT_EQ(out.Rcomb(), 0.04);
}

// Up to 29 degrees from up, the inner side takes 0.17 and 0.4. From 31 to 149 it takes 0.13 and
// 1/3, and from 151 on it takes 0.10 and 0.5. The zone-facing side takes 0.10, 0.13 and 0.17 over
// the same ranges.
INSTANTIATE_TEST_SUITE_P(Tilts, FinishByWallKind,
                         ::testing::Values(TiltCase{0, 0.17, 0.4, 0.10}, TiltCase{29, 0.17, 0.4, 0.10},
                                           TiltCase{31, 0.13, 1.0 / 3, 0.13}, TiltCase{90, 0.13, 1.0 / 3, 0.13},
                                           TiltCase{149, 0.13, 1.0 / 3, 0.13}, TiltCase{151, 0.10, 0.5, 0.17},
                                           TiltCase{180, 0.10, 0.5, 0.17}));

// With no side, a finish gives 0.04, 0 and 0. Its own r, rc and z win once set.
TEST(FinishDefaults, OwnValuesAndMissingSides) {
  ZanTotalModel model;
  Finish f;
  EXPECT_EQ(f.Rcomb(), 0.04);
  EXPECT_EQ(f.Rconv(), 0);
  EXPECT_EQ(f.Zconv(), 0);
  f.r = 0.3;
  f.rc = 0.2;
  f.z = 1e6;
  EXPECT_EQ(f.Rcomb(), 0.3);
  EXPECT_EQ(f.Rconv(), 0.2);
  EXPECT_EQ(f.Zconv(), 1e6);
}

// ---- Finish order ----------------------------------------------------------------------

TEST(ConstructionOrientFinish, RoomSideFirstUpperRoomOverLowerAndNotTheGround) {
  ZanTotalModel model;
  Topo t;
  Room* upper = BoxRoom(t, {0, 0, 0}, {5, 4, 3});
  Room* lower = BoxRoom(t, {0, 0, -3}, {5, 4, 0});
  auto gc = new Cell();
  Face* base = BoxFaces(t, {0, 0, -3}, {5, 4, 0})[4];
  Topo::Side(base, gc);
  (new Ground())->represented_by_cell = gc;
  Enclose(t, Element(0.3, 2));
  upper->represented_by_cell->Initialize();
  lower->represented_by_cell->Initialize();

  // Shared floor: sides in the order upper, lower. Put the lower room's ceiling side first.
  Construction* mid = ConstructionOn(BoxFaces(t, {0, 0, 0}, {5, 4, 3})[4]);
  // SwapFinish puts the lower room's side first. OrientFinishes must bring the upper room's side
  // back to position 0, with the face's first side matching it.
  mid->SwapFinish();
  ASSERT_EQ(mid->HasFinish(0)->represented_by->faces_cell, lower->represented_by_cell);
  mid->OrientFinishes();
  EXPECT_EQ(mid->HasFinish(0)->represented_by->faces_cell, upper->represented_by_cell);
  EXPECT_EQ(mid->represented_by->has_face_side->First()->value.inst, mid->HasFinish(0)->represented_by);

  // Ground slab: the finish on the ground side goes last.
  Construction* slab = ConstructionOn(base);
  slab->SwapFinish();
  ASSERT_EQ(slab->HasFinish(0)->represented_by->faces_cell, gc);
  slab->OrientFinish();
  EXPECT_EQ(slab->HasFinish(0)->represented_by->faces_cell, lower->represented_by_cell);

  // Outer wall: the outer finish goes last; a room-side first finish stays.
  Construction* wall = ConstructionOn(BoxFaces(t, {0, 0, 0}, {5, 4, 3})[0]);
  // OrientFinish keeps roomSide first both before and after a swap. Index 2 and index -1 give
  // nullptr.
  Finish* roomSide = wall->HasFinish(0);
  wall->OrientFinish();
  EXPECT_EQ(wall->HasFinish(0), roomSide);
  wall->SwapFinish();
  wall->OrientFinish();
  EXPECT_EQ(wall->HasFinish(0), roomSide);
  EXPECT_EQ(wall->HasFinish(2), nullptr);
  EXPECT_EQ(wall->HasFinish(-1), nullptr);
}

// ---- Areas, completeness and segments ----------------------------------------------------

TEST(EnclosingElementAreas, NetAreaLeavesOutTheSegments) {
  ZanTotalModel model;
  Topo t;
  auto* wall = new Wall();
  wall->represented_by = t.F({{0, 0, 0}, {5, 0, 0}, {5, 0, 3}, {0, 0, 3}});
  wall->represented_by->CalcArea();
  auto* el = new CompletionElement();
  Windoor* w = Window(t, el, 1, 1);
  w->represented_by->CalcArea();
  wall->includes_segments->Append(w);
  // The null segment is skipped and the 1.8 m2 window comes off the 15 m2 wall. An empty Wall
  // gives 0.
  wall->includes_segments->Append(static_cast<STEPheader*>(nullptr));
  EXPECT_NEAR(wall->GrossArea(), 15, 1e-12);
  EXPECT_NEAR(wall->NetArea(), 15 - 1.8, 1e-12);
  EXPECT_EQ(Wall().NetArea(), 0);
}

// The wall needs its own element, the window needs of_type and the PV array needs made_of. The
// final true shows that the hole and the null entry need nothing.
TEST(ConstructionComplete, EverySegmentHasItsMake) {
  ZanTotalModel model;
  auto* wall = new Wall();
  EXPECT_FALSE(wall->Complete());
  wall->of_type = Element(0.3, 2);
  auto* hole = new Hole();
  auto* pv = new PvArray();
  auto* win = new Windoor();
  for (STEPheader* s : {static_cast<STEPheader*>(hole), static_cast<STEPheader*>(pv), static_cast<STEPheader*>(win),
                        static_cast<STEPheader*>(nullptr)})
    wall->includes_segments->Append(s);
  EXPECT_FALSE(wall->Complete());
  pv->made_of = new PvMaterial();
  EXPECT_FALSE(wall->Complete());
  win->of_type = new CompletionElement();
  EXPECT_TRUE(wall->Complete());
}

TEST(EnclosingElementMoveHoles, WindowFollowsItsWall) {
  ZanTotalModel model;
  Topo t;
  auto* wall = new Wall();
  wall->represented_by = t.F({{0, 0, 0}, {5, 0, 0}, {5, 0, 3}, {0, 0, 3}});
  wall->represented_by->CalcArea();
  Windoor* w = Window(t, new CompletionElement(), 1, 1);
  wall->includes_segments->Append(w);
  // The wall moves 1 m outwards and 2 m along; its window keeps its place on it.
  for (Vertex* v : wall->represented_by->loop) {
    v->Y(v->Y() - 1);
    v->X(v->X() + 2);
  }
  // The window moves with the wall, so x 1 to 2.2 becomes 3 to 4.2 at y -1. AddVertices fills the
  // loop before it is read.
  wall->MoveHoles();
  w->represented_by->AddVertices();
  ASSERT_EQ(w->represented_by->loop.size(), 4u);
  const P expected[4] = {{3, -1, 1}, {4.2, -1, 1}, {4.2, -1, 2.5}, {3, -1, 2.5}};
  for (const P& e : expected) {
    bool found = false;
    for (Vertex* v : w->represented_by->loop)
      found |= std::fabs(v->X() - e[0]) < 1e-9 && std::fabs(v->Y() - e[1]) < 1e-9 && std::fabs(v->Z() - e[2]) < 1e-9;
    EXPECT_TRUE(found) << e[0] << " " << e[1] << " " << e[2];
  }
}

TEST(EnclosingElementMoveHoles, TurnedWallKeepsTheWindowInItsPlane) {
  ZanTotalModel model;
  Topo t;
  auto* wall = new Wall();
  wall->represented_by = t.F({{0, 0, 0}, {5, 0, 0}, {5, 0, 3}, {0, 0, 3}});
  wall->represented_by->CalcArea();
  Windoor* w = Window(t, new CompletionElement(), 1, 1);
  wall->includes_segments->Append(w);
  const Vector c0 = wall->represented_by->center;
  std::vector<double> dist;
  for (Vertex* v : w->represented_by->loop.empty() ? (w->represented_by->AddVertices(), w->represented_by->loop)
                                                   : w->represented_by->loop)
    dist.push_back(std::hypot(v->X() - c0.x, v->Y() - c0.y, v->Z() - c0.z));
  // Turn the wall 30 degrees about its vertical centre line.
  const double a = 30 * 3.141592654 / 180;
  // Rotating about x = 2.5 with y starting at 0 leaves the centre line in place.
  for (Vertex* v : wall->represented_by->loop) {
    const double dx = v->X() - 2.5;
    v->X(2.5 + dx * std::cos(a));
    v->Y(dx * std::sin(a));
  }
  wall->MoveHoles();
  const Vector& n = wall->represented_by->normal;
  const Vector& c1 = wall->represented_by->center;
  size_t i = 0;
  // Each corner must lie in the turned plane and keep its recorded distance. The pairing by index
  // needs the loop order to stay the same.
  for (Vertex* v : w->represented_by->loop) {
    EXPECT_NEAR(n.x * (v->X() - c1.x) + n.y * (v->Y() - c1.y) + n.z * (v->Z() - c1.z), 0, 1e-9);
    EXPECT_NEAR(std::hypot(v->X() - c1.x, v->Y() - c1.y, v->Z() - c1.z), dist[i++], 1e-9);
  }
}

// ---- Plain values ----------------------------------------------------------------------

TEST(EnclosureValues, IdentifiersDefaultsAndFallBacks) {
  ZanTotalModel model;
  Windoor w;
  EXPECT_EQ(std::string(w.Id()).rfind("WinDoor", 0), 0u);
  EXPECT_EQ(w.offset, 0.0001);
  EXPECT_EQ(w.Recess(), 0.0001);
  EXPECT_EQ(w.Cd(), 0.65);
  // A negative cd_coeff falls back to 0.65, while 0.7 is used as given.
  w.cd_coeff = -1;
  EXPECT_EQ(w.Cd(), 0.65);
  w.cd_coeff = 0.7;
  EXPECT_EQ(w.Cd(), 0.7);
  EXPECT_EQ(w.Ka(), 5.0);
  EXPECT_EQ(w.CntFraction(), 0.5);
  EXPECT_EQ(w.AFraction(), 0);
  w.a_frac = 0.3;
  EXPECT_EQ(w.AFraction(), 0.3);
  EXPECT_TRUE(w.Trace());
  Hole h;
  EXPECT_EQ(std::string(h.Id()).rfind("Opening", 0), 0u);
  EXPECT_EQ(h.Cd(), 0.65);
  h.ka_coeff = 3;
  EXPECT_EQ(h.Ka(), 3);
  EXPECT_EQ(std::string(Wall().Id()).rfind("Const", 0), 0u);
  EXPECT_EQ(std::string(Finish().Id()).rfind("Finish", 0), 0u);
  EXPECT_EQ(std::string(PvArray().Id()).rfind("PV", 0), 0u);
}

// Records the sheets asked for and answers with a fixed result.
struct SheetRecorder {
  std::vector<zanmdl::SystemSheetCall> calls;
  int answer = zanmdl::kSheetOk;
  // The hook captures this. The destructor installs empty hooks, so later tests run with no
  // editor.
  SheetRecorder() {
    zanmdl::EditorHooks hooks;
    hooks.systemSheet = [this](const zanmdl::SystemSheetCall& c) {
      calls.push_back(c);
      return answer;
    };
    zanmdl::SetEditorHooks(std::move(hooks));
  }
  ~SheetRecorder() { zanmdl::SetEditorHooks({}); }
};

TEST(WindoorSelectSystem, OpensTheWindowSystemSheets) {
  ZanTotalModel model;
  Windoor w;
  System s;
  // With no hook installed, SelectSystem returns false.
  EXPECT_FALSE(w.SelectSystem(&s, 0));  // no editor: cancelled
  s.system_type = ShadingSys;
  EXPECT_FALSE(w.SelectSystem(&s, 0));
  SheetRecorder rec;
  const struct {
    SysType type;
    const char* title;
  } cases[] = {{ShutterSys, "Shutter"}, {ShadingSys, "Shading"}, {WinregSys, "Regulation"}};
  for (const auto& c : cases) {
    s.system_type = c.type;
    rec.calls.clear();
    EXPECT_TRUE(w.SelectSystem(&s, 7));
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].kind, c.type);
    EXPECT_STREQ(rec.calls[0].title, c.title);
    EXPECT_EQ(rec.calls[0].windoor, &w);
    EXPECT_EQ(rec.calls[0].system, &s);
    EXPECT_EQ(rec.calls[0].parent, 7u);
  }
  // A cancelled answer returns false, and a heating system opens no sheet.
  rec.answer = zanmdl::kSheetCancelled;
  EXPECT_FALSE(w.SelectSystem(&s, 0));
  rec.calls.clear();
  s.system_type = HeatSys;
  EXPECT_FALSE(w.SelectSystem(&s, 0));
  EXPECT_TRUE(rec.calls.empty());
}

}  // namespace

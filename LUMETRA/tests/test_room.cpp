// The room that holds a point, its surfaces and openings with their defaults, and the light
// that one opening lets through.
#include <gtest/gtest.h>

#include "rooms.h"

using namespace lumet;
using namespace lumet_test;

namespace {

struct Box {
  ZanTotalModel model;
  fixtures::Project project;
  fixtures::TopologyBuilder builder{&model};
  fixtures::RoomParts& Room() { return project.rooms[0]; }
  Box() {
    project.building = new Building(&model);
    project.building->current = 1;
    fixtures::AddPrismRoom(builder, project, {{0, 0}, {5, 0}, {5, 4}, {0, 4}}, 0, 3);
  }
  // A 2 x 1.2 m window in the wall y = 0.
  Windoor* Window(double transmittance = -1) {
    return AddWindow(builder, Room().wall_elements[0], {{1.5, 0, 1}, {3.5, 0, 1}, {3.5, 0, 2.2}, {1.5, 0, 2.2}},
                     transmittance);
  }
};

// The bound of the wall y = 0 (the first wall after floor and ceiling).
CellBound* WallBound(DaylightCalc& c) { return c.bounds[2].get(); }

}  // namespace

TEST(Room, PointMustLieOneCentimetreInsideEverySide) {
  Box b;
  Initialize(b.project);
  struct Case {
    Vector p;
    bool inside;
  } cases[] = {{{0.01, 2, 1.5}, true}, {{0.009, 2, 1.5}, false}, {{4.99, 2, 1.5}, true},
               {{2.5, 2, 2.991}, false}, {{2.5, 2, 0.01}, true}, {{6, 2, 1.5}, false}};
  for (const Case& c : cases) {
    DaylightCalc calc(&b.model);
    calc.point = c.p;
    EXPECT_EQ(calc.LookupRoom() != nullptr, c.inside) << c.p.x << " " << c.p.z;
  }
}

TEST(Room, InnerShellIsTriedBeforeTheRoomsOwnCell) {
  Box b;
  // Walls 0.3 m thick give the room its inner shell.
  auto* element = new ConstructionElement(&b.model);
  element->thickness = 0.3;
  for (Construction* c : b.Room().wall_elements) c->of_type = element;
  b.Room().floor_element->of_type = b.Room().ceiling_element->of_type = element;
  b.Window();
  b.project.building->Initialize();
  Cell* shell = b.Room().room->has_inner_shell;
  ASSERT_NE(shell, nullptr);
  DaylightCalc calc(&b.model);
  calc.point = Vector(2.5, 2, 1.5);
  ASSERT_EQ(calc.LookupRoom(), b.Room().room);
  EXPECT_EQ(calc.testCell, shell);
  EXPECT_EQ(calc.roomCell, b.Room().cell);
  // Just inside the wall's room face but in the wall's thickness: only the room's cell holds it.
  calc.point = Vector(0.02, 2, 1.5);
  ASSERT_EQ(calc.LookupRoom(), b.Room().room);
  EXPECT_EQ(calc.testCell, b.Room().cell);
  // Through the shell the surfaces lie on the shell's faces, and the reveal of the 0.3 m wall
  // takes part of the window's light away from a point off to its side.
  calc.sky = MakeSky(kUniformSky, 10000);
  calc.point = Vector(4.5, 1, 0.85);
  ASSERT_EQ(calc.Calculate(), RunResult::kDone);
  ASSERT_EQ(calc.testCell, shell);
  for (auto& bound : calc.bounds) EXPECT_EQ(bound->innerFace, bound->side->shell_face);
  const double withReveal = calc.skyDirect;
  DaylightCalc bare(&b.model);
  bare.sky = calc.sky;
  bare.point = calc.point;
  b.Room().room->has_inner_shell = nullptr;
  ASSERT_EQ(bare.Calculate(), RunResult::kDone);
  EXPECT_GT(withReveal, 0.0);
  EXPECT_LT(withReveal, 0.95 * bare.skyDirect);
  b.Room().room->has_inner_shell = shell;
}

TEST(Room, ReflectanceAndTransmittanceDefaults) {
  struct Case {
    const char* name;
    double wallFinish;   // < 0: no finish
    double glazing;      // < 0: no building element
    double reflectance;  // of the wall
    double transmittance;
  } cases[] = {
      {"no finish, no element", -1, -1, 0.4, 0.7},
      {"finish 0.55", 0.55, -1, 0.55, 0.7},
      {"finish above 1", 1.2, -1, 0.4, 0.7},
      {"glazing 0.78", -1, 0.78, 0.4, 0.78},
  };
  for (const Case& c : cases) {
    Box b;
    b.Window(c.glazing);
    if (c.wallFinish >= 0) {
      auto* finish = new Finish(&b.model);
      auto* material = new FinishMaterial(&b.model);
      material->reflectance = c.wallFinish;
      finish->made_of = material;
      b.Room().wall_elements[0]->has_finish->Append(finish);
    }
    Initialize(b.project);
    DaylightCalc calc(&b.model);
    calc.point = Vector(2.5, 2, 1.5);
    ASSERT_TRUE(calc.LookupRoom());
    ASSERT_TRUE(calc.BuildGeometry()) << c.name;
    EXPECT_DOUBLE_EQ(WallBound(calc)->reflectance, c.reflectance) << c.name;
    ASSERT_EQ(WallBound(calc)->windows.size(), 1u);
    EXPECT_DOUBLE_EQ(WallBound(calc)->windows[0]->transmittance, c.transmittance) << c.name;
    EXPECT_EQ(calc.openingCount, 1);
    // Floor and ceiling keep their kind's default.
    EXPECT_DOUBLE_EQ(calc.bounds[0]->reflectance, 0.1);
    EXPECT_DOUBLE_EQ(calc.bounds[1]->reflectance, 0.7);
  }
}

TEST(Room, HoleTransmitsFullyAndReflectsNothing) {
  ZanTotalModel model;
  fixtures::TwoRooms t = fixtures::MakeTwoRoomsWithOpening(&model);
  Initialize(t.project);
  DaylightCalc calc(&model);
  calc.point = Vector(2.5, 2, 1.5);
  ASSERT_TRUE(calc.LookupRoom());
  ASSERT_TRUE(calc.BuildGeometry());
  const WindoorFin* hole = nullptr;
  for (auto& b : calc.bounds)
    for (auto& w : b->windows) hole = w.get();
  ASSERT_NE(hole, nullptr);
  EXPECT_EQ(hole->transmittance, 1.0);
  EXPECT_EQ(hole->reflectance, 0.0);
  EXPECT_TRUE(hole->opensToCell);
  for (const auto& f : hole->fin) EXPECT_EQ(f, nullptr);
  // An opening into another room lets no daylight through.
  calc.sky = MakeSky(kUniformSky, 10000);
  ASSERT_EQ(calc.Calculate(), RunResult::kDone);
  EXPECT_EQ(calc.skyDirect, 0.0);
  EXPECT_EQ(calc.reflectedDirect, 0.0);
}

TEST(Room, TriangularWindowStopsTheBuild) {
  Box b;
  AddWindow(b.builder, b.Room().wall_elements[0], {{1.5, 0, 1}, {3.5, 0, 1}, {2.5, 0, 2.2}});
  Initialize(b.project);
  Host host;
  DaylightCalc calc(&b.model, &host);
  calc.point = Vector(2.5, 2, 1.5);
  EXPECT_EQ(calc.Calculate(), RunResult::kNotSquare);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], "One or more windoors is not square");
}

// Fins from the window's relative positions stand outside the room, and an overhang turns part
// of the sky light into light reflected by the overhang.
TEST(Room, OverhangShadesTheSky) {
  double sky[2], reflected[2];
  for (int k = 0; k < 2; ++k) {
    Box b;
    Windoor* w = b.Window();
    if (k == 1) {
      auto* over = new RelativePosition(&b.model);
      over->depth = 1.5;
      over->distance = 0.1;
      w->overhang = over;
    }
    Initialize(b.project);
    DaylightCalc calc(&b.model);
    calc.sky = MakeSky(kCieOvercastSky, 10000);
    calc.point = Vector(2.5, 1.5, 0.85);
    ASSERT_EQ(calc.Calculate(), RunResult::kDone);
    sky[k] = calc.skyDirect;
    reflected[k] = calc.reflectedDirect;
    if (k == 1) {
      const Fin* f = WallBound(calc)->windows[0]->fin[2].get();
      ASSERT_NE(f, nullptr);
      // Above the window by the distance, reaching out of the room (y < 0) by the depth.
      EXPECT_NEAR(f->f.z, 2.3, 1e-9);
      EXPECT_NEAR(std::min(f->f.y, f->g.y), -1.5, 1e-9);
    }
  }
  EXPECT_GT(sky[0], 0.0);
  EXPECT_LT(sky[1], 0.8 * sky[0]);
  EXPECT_GT(reflected[1], reflected[0]);
}

// Light from behind the point's plane does not reach it: a window wholly below an upward
// plane adds nothing; a point behind the window's plane neither.
TEST(Room, WindowBehindThePointAddsNothing) {
  struct Case {
    Vector point, normal;
  } cases[] = {{{2.5, 1, 2.5}, {0, 0, 1}}, {{2.5, 1, 1.5}, {0, 1, 0}}};
  for (const Case& c : cases) {
    Box b;
    b.Window();
    Initialize(b.project);
    DaylightCalc calc(&b.model);
    calc.sky = MakeSky(kUniformSky, 10000);
    calc.point = c.point;
    calc.normal = c.normal;
    ASSERT_EQ(calc.Calculate(), RunResult::kDone);
    EXPECT_EQ(calc.skyDirect, 0.0);
    EXPECT_EQ(calc.reflectedDirect, 0.0);
  }
}

// The building's inventory on small rooms of the model: element areas net of windows, PV arrays
// beside them, a wall between two rooms counted once, materials per year, merging by SfB code
// and the layers that cannot be counted.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "fixtures.h"
#include "lca.h"
#include "zanmdl/entities.h"

namespace {

BuildingElement* Element(STEPmodel* m, const char* sfb, double lifetime, std::vector<std::pair<Layer*, double>> layers) {
  auto* e = new ConstructionElement(m);
  e->Sfb(sfb);
  e->Name(sfb);
  e->Lifetime(lifetime);
  for (auto& [layer, thickness] : layers) {
    layer->Thickness(thickness);
    e->ComposedOf()->Append(layer);
    e->Thickness(e->Thickness() + thickness);
  }
  return e;
}

Layer* LayerOf(STEPmodel* m, const char* sfb, const char* id = "layer") {
  auto* l = new Layer(m);
  l->Id(id);
  if (sfb) {
    auto* mat = new ConstructionMaterial(m);
    mat->Sfb(sfb);
    mat->Unit("m3");
    mat->Name(sfb);
    l->MadeOf(mat);
  }
  return l;
}

TEST(EcorbInventory, AreasMaterialsAndUnknownLayers) {
  ZanTotalModel model;
  // Box room 5 x 4 x 3 m with a 2 x 1.2 m window in the wall y = 0.
  fixtures::WallWithWindow w = fixtures::MakeWallWithWindow(&model);
  fixtures::RoomParts& r = w.project.rooms[0];
  // Walls 0 and 1 of one kind, walls 2 and 3 of another with the same SfB code: one entry.
  BuildingElement* concrete = Element(&model, "21.1", 50, {{LayerOf(&model, "f21"), 0.2}});
  BuildingElement* same = Element(&model, "21.1", 50, {{LayerOf(&model, "f21"), 0.2}});
  for (int i = 0; i < 4; ++i) static_cast<Construction*>(r.wall_elements[i])->OfType(i < 2 ? concrete : same);
  // The floor's element has no lifetime: its typed layer is unknown, a "(NoType)" one is not.
  BuildingElement* floor = Element(&model, "23.1", 0, {{LayerOf(&model, "f22", "Screed"), 0.05},
                                                       {LayerOf(&model, nullptr, "(NoType)"), 0.1}});
  r.floor_element->OfType(floor);
  BuildingElement* glazing = Element(&model, "31.1", 25, {{LayerOf(&model, "a02"), 0}});
  w.window->OfType(glazing);
  // A 3 m2 PV array on wall 1 (x = 5) does not take from the wall's area.
  fixtures::TopologyBuilder b(&model);
  auto* pv = new PvArray(&model);
  pv->represented_by = b.Polygon({{5, 0.5, 0.5}, {5, 3.5, 0.5}, {5, 3.5, 1.5}, {5, 0.5, 1.5}});
  auto* cell = new PvMaterial(&model);
  cell->Sfb("pv1");
  pv->MadeOf(cell);
  r.wall_elements[1]->includes_segments->Append(pv);

  lca::LcaCalculation c;
  lca::LcaLog log;
  int status = 1;
  EXPECT_FALSE(c.MakeInventory(&model, log, status));
  EXPECT_EQ(status, 0);
  ASSERT_EQ(c.constructions.size(), 2u);  // the floor (the cell's first face) and the walls, merged
  EXPECT_NEAR(c.constructions[0].total, 20, 1e-9);
  EXPECT_EQ(c.constructions[1].key, concrete);
  EXPECT_NEAR(c.constructions[1].total, 2 * (15 + 12) - 2.4, 1e-9);
  ASSERT_EQ(c.windoors.size(), 1u);
  EXPECT_NEAR(c.windoors[0].total, 2.4, 1e-9);
  ASSERT_EQ(c.pvMaterials.size(), 1u);
  EXPECT_NEAR(c.pvMaterials[0].total, 3, 1e-9);
  // Concrete 0.2 m over the walls for 50 years (both f21 materials merged); the floor's screed
  // listed without an amount; glazing by area over 25 years, now counted in m2.
  ASSERT_EQ(c.materials.size(), 3u);
  EXPECT_EQ(lca::KeySfb(c.materials[0].key), "f22");
  EXPECT_EQ(c.materials[0].total, 0);
  EXPECT_NEAR(c.materials[1].total, 0.2 * (54 - 2.4) / 50, 1e-9);
  EXPECT_NEAR(c.materials[2].total, 2.4 / 25, 1e-9);
  EXPECT_EQ(lca::KeyUnit(c.materials[2].key), "m2");
  ASSERT_EQ(c.unknownLayers.size(), 1u);
  EXPECT_EQ(std::string(c.unknownLayers[0].key->Id()), "Screed");
  ASSERT_GE(log.Lines().size(), 2u);
  EXPECT_EQ(log.Lines()[0].text, "Found the following unknown material layers:");
  EXPECT_EQ(log.Lines()[1].text, "Screed");
}

// Two rooms, 5 x 4 and 4 x 4 m and 3 m high, share the wall x = 5 (4 x 3 m), which holds a
// 1 x 2.1 m opening and a 0.5 x 1 m window: the wall is one construction of 12 - 2.1 - 0.5 =
// 9.4 m2 and its window one of 0.5 m2, although each room's cell is bounded by the wall. The
// areas are those of the faces as drawn, also once the rooms have inner shells (as the main
// program builds them), which are smaller by the 0.2 m outer constructions and half the wall.
class EcorbInventoryShells : public testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Rooms, EcorbInventoryShells, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WithInnerShells" : "AsDrawn"; });

TEST_P(EcorbInventoryShells, AWallBetweenTwoRoomsIsCountedOnce) {
  ZanTotalModel model;
  fixtures::TwoRooms t = fixtures::MakeTwoRoomsWithOpening(&model);
  BuildingElement* outer = Element(&model, "21.1", 60, {{LayerOf(&model, "f21"), 0.2}});
  BuildingElement* partition = Element(&model, "22.1", 40, {{LayerOf(&model, "m11"), 0.1}});
  BuildingElement* glazing = Element(&model, "31.1", 35, {{LayerOf(&model, "a02"), 0}});
  for (fixtures::RoomParts& r : t.project.rooms) {
    r.floor_element->OfType(outer);
    r.ceiling_element->OfType(outer);
    for (Construction* w : r.wall_elements) w->OfType(outer);
  }
  auto* shared = static_cast<Construction*>(t.shared_wall->RepresentsEnclElem());
  shared->OfType(partition);
  fixtures::TopologyBuilder b(&model);
  auto* window = new Windoor(&model);
  window->represented_by = b.Polygon({{5, 3, 1}, {5, 3.5, 1}, {5, 3.5, 2}, {5, 3, 2}});
  window->OfType(glazing);
  shared->includes_segments->Append(window);
  if (GetParam()) {
    for (fixtures::RoomParts& r : t.project.rooms) r.cell->Initialize();  // as a project is read
    for (fixtures::RoomParts& r : t.project.rooms) {
      ASSERT_NE(r.room->CalcInnerShell(), nullptr);
      // The shell's floor of the first room: (5 - 0.2 - 0.05) x (4 - 0.4) m.
      FaceSide* floor = nullptr;
      for (STEPlist* n = r.cell->BoundedBy()->First(); n; n = n->next)
        if (auto* fs = static_cast<FaceSide*>(n->value.inst); fs->HasFace() == r.floor) floor = fs;
      ASSERT_TRUE(floor && floor->shell_face);
      if (&r == &t.project.rooms[0]) {
        Face* inner = floor->shell_face;
        if (inner->loop.empty()) inner->AddVertices();
        inner->CalcNormalAndCenter();
        inner->CalcArea();
        EXPECT_NEAR(std::fabs(floor->shell_face->area), 4.75 * 3.6, 1e-6);
      }
    }
  }

  lca::LcaCalculation c;
  lca::LcaLog log;
  int status = 1;
  EXPECT_TRUE(c.MakeInventory(&model, log, status));
  // Outer: floors and ceilings 2 x (20 + 16), walls 15 + 12 + 15 and 12 + 12 + 12.
  const double outerArea = 2 * (20 + 16) + (15 + 12 + 15) + (12 + 12 + 12);
  ASSERT_EQ(c.constructions.size(), 2u);
  EXPECT_EQ(c.constructions[0].key, outer);
  EXPECT_NEAR(c.constructions[0].total, outerArea, 1e-9);
  EXPECT_EQ(c.constructions[1].key, partition);
  EXPECT_NEAR(c.constructions[1].total, 9.4, 1e-9);
  ASSERT_EQ(c.windoors.size(), 1u);
  EXPECT_NEAR(c.windoors[0].total, 0.5, 1e-9);
  ASSERT_EQ(c.materials.size(), 3u);
  EXPECT_NEAR(c.materials[0].total, 0.2 * outerArea / 60, 1e-9);
  EXPECT_NEAR(c.materials[1].total, 0.1 * 9.4 / 40, 1e-9);
  EXPECT_NEAR(c.materials[2].total, 0.5 / 35, 1e-9);
}

// A window's or door's element gives each layer its share of the area (the glass 72 %, the
// frame 28 %): each material counts over its own part of the 2 x 1.2 m window, 30 years.
TEST(EcorbInventory, WindowLayersCountOnTheirShareOfTheArea) {
  struct Case {
    const char* what;
    double glassShare, frameShare;  // percent, as the element's layers hold them
    double glassPart, framePart;    // of the window's area
  };
  const Case cases[] = {
      {"glass and frame shares", 72, 28, 0.72, 0.28},
      {"no shares: every layer over the whole window", 0, 0, 1, 1},
      {"the glass's share only: the frame takes the rest", 80, 0, 0.8, 0.2},
      {"shares above 100 in all are scaled", 150, 50, 0.75, 0.25},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ZanTotalModel model;
    fixtures::WallWithWindow w = fixtures::MakeWallWithWindow(&model);
    auto* window = new CompletionElement(&model);
    window->Sfb("31.1");
    window->Lifetime(30);
    Layer* glass = LayerOf(&model, "a02", "glass");
    Layer* frame = LayerOf(&model, "b03", "frame");
    glass->Resistance(k.glassShare);
    frame->Resistance(k.frameShare);
    window->ComposedOf()->Append(glass);
    window->ComposedOf()->Append(frame);
    w.window->OfType(window);
    static_cast<Construction*>(w.wall->RepresentsEnclElem())->OfType(Element(&model, "21.1", 50, {}));

    lca::LcaCalculation c;
    lca::LcaLog log;
    int status = 1;
    c.MakeInventory(&model, log, status);
    ASSERT_EQ(c.windoors.size(), 1u);
    EXPECT_NEAR(c.windoors[0].total, 2.4, 1e-9);
    int found = 0;
    for (const lca::InventoryItem& m : c.materials) {
      const std::string sfb = lca::KeySfb(m.key);
      if (sfb != "a02" && sfb != "b03") continue;
      ++found;
      EXPECT_NEAR(m.total, (sfb == "a02" ? k.glassPart : k.framePart) * 2.4 / 30, 1e-9) << sfb;
      EXPECT_EQ(lca::KeyUnit(m.key), "m2");
    }
    EXPECT_EQ(found, 2);
  }
}

// A window element of glazing and frame: its layers cover what the simulation glazes and frames
// in each window, whatever share the database gives them. The fixture's window is 2 x 1.2 m.
TEST(EcorbInventory, WindowGlassAndFrameCoverTheAreasTheSimulationGives) {
  struct Case {
    const char* what;
    double frameWidth, panelShare;  // m, percent
    double glass, frame, panel;     // m2, by hand
  };
  const Case cases[] = {
      {"a 0.1 m frame", 0.1, 0, 1.8 * 1.0, 2.4 - 1.8, 0},
      {"no frame: all glass", 0, 0, 2.4, 0, 0},
      {"a 0.1 m frame and half of the rest a panel", 0.1, 50, 0.9, 0.6, 0.9},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ZanTotalModel model;
    fixtures::WallWithWindow w = fixtures::MakeWallWithWindow(&model);
    auto* window = new CompletionElement(&model);
    window->Sfb("31.1");
    window->Lifetime(30);
    auto layer = [&](LayeredMaterial* m, const char* sfb, double thickness, double share) {
      m->Sfb(sfb);
      m->Name(sfb);
      auto* l = new Layer(&model);
      l->Id(sfb);
      l->MadeOf(m);
      l->Thickness(thickness);
      l->Resistance(share);  // the database's area share, which the split overrides
      window->ComposedOf()->Append(l);
    };
    layer(new GlazingMaterial(&model), "a02", 0.05, 72);
    auto frame = [&](double u) {
      auto* f = new FrameMaterial(&model);
      f->UValue(u);
      return f;
    };
    layer(frame(1.6), "b03", k.frameWidth, 28);
    if (k.panelShare > 0) layer(frame(0.8), "b04", k.panelShare, 0);
    w.window->OfType(window);
    static_cast<Construction*>(w.wall->RepresentsEnclElem())->OfType(Element(&model, "21.1", 50, {}));

    lca::LcaCalculation c;
    lca::LcaLog log;
    int status = 1;
    c.MakeInventory(&model, log, status);
    ASSERT_EQ(c.windoors.size(), 1u);
    EXPECT_NEAR(c.windoors[0].total, 2.4, 1e-9);
    std::map<std::string, double> perYear;
    for (const lca::InventoryItem& m : c.materials) perYear[lca::KeySfb(m.key)] = m.total;
    EXPECT_NEAR(perYear["a02"], k.glass / 30, 1e-9);
    EXPECT_NEAR(perYear["b03"], k.frame / 30, 1e-9);
    if (k.panelShare > 0) {
      EXPECT_NEAR(perYear["b04"], k.panel / 30, 1e-9);
    }
  }
}

// Every room of the building counts, also one in no thermal zone; an element whose lifetime is
// not positive is left out, naming its lifetime.
TEST(EcorbInventory, RoomsOutsideZonesCountAndLifetimesBelowOneAreLeftOut) {
  for (const double lifetime : {50.0, 0.0, -60.0}) {
    SCOPED_TRACE(lifetime);
    ZanTotalModel model;
    fixtures::Project p = fixtures::MakeBoxRoom(&model);
    fixtures::RoomParts& r = p.rooms[0];
    // The room leaves its zone but stays in the building.
    p.zones[0]->ComposedOf()->Delete(r.room);
    r.room->behave_like = nullptr;
    BuildingElement* wall = Element(&model, "21.1", lifetime, {{LayerOf(&model, "f21", "Concrete"), 0.2}});
    for (Construction* e : r.wall_elements) e->OfType(wall);

    lca::LcaCalculation c;
    lca::LcaLog log;
    int status = 1;
    c.MakeInventory(&model, log, status);
    ASSERT_EQ(c.constructions.size(), 1u);
    EXPECT_NEAR(c.constructions[0].total, 2 * (15 + 12), 1e-9);  // the 5 x 4 x 3 m box's walls
    ASSERT_EQ(c.materials.size(), 1u);
    if (lifetime > 0) {
      EXPECT_NEAR(c.materials[0].total, 0.2 * 54 / lifetime, 1e-9);
      EXPECT_TRUE(c.leftOut.empty());
    } else {
      EXPECT_EQ(c.materials[0].total, 0);
      ASSERT_EQ(c.leftOut.size(), 1u);
      EXPECT_NE(c.leftOut[0].reason.find("lifetime of '21.1' is " + std::string(lifetime < 0 ? "-60" : "0") + " years"),
                std::string::npos)
          << c.leftOut[0].reason;
    }
  }
}

}  // namespace

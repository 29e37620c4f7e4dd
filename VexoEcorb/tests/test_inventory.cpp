// The building's inventory on a box room of the model: element areas net of windows, PV arrays
// beside them, materials per year, merging by SfB code and the layers that cannot be counted.
#include <gtest/gtest.h>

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

}  // namespace

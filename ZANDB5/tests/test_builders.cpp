#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "test_support.h"
#include "zandb5/database.h"
#include "zandb5/zandb.h"
#include "zanmdl/entities.h"

using namespace zandb_test;

namespace {

class Builders : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentModel(&model);
    db.Setup(StandardDatabase(), 0, zandb::kHide);
    ASSERT_EQ(db.IsOpen(), 1);
  }
  void TearDown() override { CurrentModel(nullptr); }

  template <class T>
  T* Element(const char* sfb) {
    auto* e = new T(&model);
    e->Sfb(sfb);
    return e;
  }
  template <class T>
  int Count() const {
    int n = 0;
    for (STEPheader* h = model.Inst(); h; h = h->NextHead()) n += h->Type() == T::kType;
    return n;
  }
  static std::vector<Layer*> Layers(BuildingElement* e) {
    std::vector<Layer*> out;
    for (STEPlist* n = e->ComposedOf()->First(); n; n = n->next) out.push_back(static_cast<Layer*>(n->value.inst));
    return out;
  }

  ZanTotalModel model;
  ZanDB db;
};

TEST_F(Builders, ThermalLayersWithSharedMaterials) {
  auto* wall = Element<ConstructionElement>("21.10.01");
  ASSERT_EQ(db.Get(wall, ZanDB::ThermalLayers), wall);
  EXPECT_EQ(wall->GetAspect(), BuildingElement::ThermalLayers);
  EXPECT_STREQ(wall->Name(), "Cavity wall, brick, mineral wool, aerated block");
  EXPECT_DOUBLE_EQ(wall->Lifetime(), 80);
  const std::vector<Layer*> layers = Layers(wall);
  ASSERT_EQ(layers.size(), 4u);
  const char* madeOf[] = {"f71", "f40", "m10", "g20"};  // from the room side out
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(layers[i]->Id(), madeOf[i]);
    EXPECT_EQ(layers[i]->Order(), i);
    EXPECT_EQ(layers[i]->PartOf(), wall);
    ASSERT_NE(layers[i]->MadeOf(), nullptr);
    EXPECT_EQ(layers[i]->MadeOf()->Type(), ConstructionMaterial::kType);
    EXPECT_STREQ(layers[i]->MadeOf()->Sfb(), madeOf[i]);
  }
  EXPECT_DOUBLE_EQ(static_cast<ConstructionMaterial*>(layers[2]->MadeOf())->Lambda(), 0.037);
  EXPECT_DOUBLE_EQ(layers[2]->MadeOf()->Density(), 30);
  EXPECT_EQ(wall->CalcResistAndThick(), 4);
  EXPECT_NEAR(wall->Resistance(), 0.102 / 0.84 + 0.1 / 0.037 + 0.1 / 0.16 + 0.013 / 0.43, 1e-9);
  EXPECT_NEAR(wall->Thickness(), 0.315, 1e-12);

  // The partition has two layers of one board: one material. A second build reuses the
  // model's materials and makes new layers.
  auto* partition = Element<ConstructionElement>("22.10.01");
  ASSERT_EQ(db.Get(partition, ZanDB::ThermalLayers), partition);
  std::vector<Layer*> p = Layers(partition);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0]->MadeOf(), p[2]->MadeOf());
  const int materials = Count<ConstructionMaterial>();
  EXPECT_EQ(materials, 6);
  ASSERT_EQ(db.Get(partition, ZanDB::ThermalLayers), partition);
  EXPECT_EQ(Count<ConstructionMaterial>(), materials);
  EXPECT_EQ(Layers(partition)[0]->MadeOf(), p[0]->MadeOf());
  EXPECT_NE(Layers(partition)[0], p[0]);
  EXPECT_EQ(Count<Layer>(), 4 + 3 + 3);  // old layers stay for the caller to remove
}

// The ranges hold what real products span: every element of the standard database, with its
// thermal and its moisture layers, completes without a refused value.
TEST_F(Builders, EveryStandardElementCompletesWithinTheRanges) {
  std::vector<std::string> sfbs;
  {
    plat::db::Database file;
    ASSERT_TRUE(file.Open(StandardDatabase()));
    plat::db::Statement st(file, "SELECT sfb FROM building_element");
    while (st.Step() == plat::db::Statement::Result::Row) sfbs.push_back(st.GetText(0));
  }
  ASSERT_GT(sfbs.size(), 20u);
  CapturedMessages msgs;
  for (const std::string& sfb : sfbs)
    for (auto aspect : {ZanDB::ThermalLayers, ZanDB::MoistureLayers}) {
      if (sfb[0] == '3' && aspect == ZanDB::MoistureLayers) continue;  // windows and doors have none
      BuildingElement* e = sfb[0] == '3' ? static_cast<BuildingElement*>(Element<CompletionElement>(sfb.c_str()))
                                         : static_cast<BuildingElement*>(Element<ConstructionElement>(sfb.c_str()));
      ASSERT_EQ(db.Get(e, aspect), e) << sfb;
      for (Layer* l : Layers(e)) EXPECT_NE(l->MadeOf(), nullptr) << sfb << " " << l->Id();
    }
  EXPECT_TRUE(msgs.texts.empty()) << ::testing::PrintToString(msgs.texts);
}

TEST_F(Builders, MoistureLayersAndCurves) {
  TempDir dir;
  ZanDB partial;
  partial.Setup(dir.CopyWith("m.zandb", "DELETE FROM \"moist_material\" WHERE \"made_of\" = 'g20'"), 0, zandb::kHide);
  auto* wall = Element<ConstructionElement>("21.10.01");
  ASSERT_EQ(partial.Get(wall, ZanDB::MoistureLayers), wall);
  EXPECT_EQ(wall->GetAspect(), BuildingElement::MoistureLayers);
  const std::vector<Layer*> layers = Layers(wall);
  ASSERT_EQ(layers.size(), 4u);
  EXPECT_EQ(layers[3]->MadeOf(), nullptr);  // g20 has no hygrothermal row here
  auto* aerated = dynamic_cast<MoistureMaterial*>(layers[1]->MadeOf());
  ASSERT_NE(aerated, nullptr);
  EXPECT_DOUBLE_EQ(aerated->Lambda(), 0.16);   // from the construction table
  EXPECT_DOUBLE_EQ(aerated->Lambda0(), 0.16);  // from the hygrothermal table
  EXPECT_DOUBLE_EQ(aerated->UCap(), 0.6);
  EXPECT_EQ(aerated->SorptionCurve()->GetMemberCount(), 5);
  EXPECT_EQ(aerated->DesorptionCurve()->GetMemberCount(), 5);
  EXPECT_EQ(aerated->DeltaRhCurve()->GetMemberCount(), 4);
  EXPECT_EQ(aerated->DeltaXCurve()->GetMemberCount(), 2);
  auto* first = static_cast<CurvePoint*>(aerated->SorptionCurve()->First()->value.inst);
  EXPECT_DOUBLE_EQ(first->X(), 0.33);
  EXPECT_DOUBLE_EQ(first->Y(), 0.008);
  EXPECT_EQ(wall->CalcResistAndThick(), 0);  // a layer without material: incomplete
  // With the row present every layer has its moisture material.
  auto* other = Element<ConstructionElement>("21.10.01");
  ASSERT_EQ(db.Get(other, ZanDB::MoistureLayers), other);
  EXPECT_EQ(other->CalcResistAndThick(), 4);
  EXPECT_EQ(Layers(other)[1]->MadeOf(), aerated);  // reused from the model
}

TEST_F(Builders, CompletionElementGlazingAndFrames) {
  auto* window = Element<CompletionElement>("31.10.03");
  ASSERT_EQ(db.Get(window, ZanDB::ThermalLayers), window);
  const std::vector<Layer*> layers = Layers(window);
  ASSERT_EQ(layers.size(), 2u);
  auto* glazing = dynamic_cast<GlazingMaterial*>(layers[0]->MadeOf());
  ASSERT_NE(glazing, nullptr);  // "A03": upper case is glazing too
  EXPECT_STREQ(glazing->Sfb(), "A03");
  EXPECT_DOUBLE_EQ(glazing->CntRValue(), 0.6);
  EXPECT_DOUBLE_EQ(glazing->LightTransm(), 0.71);
  EXPECT_EQ(glazing->A()->GetMemberCount(), 4);
  EXPECT_TRUE(glazing->ExProp());
  EXPECT_DOUBLE_EQ(glazing->DirTrans(), 0.45);
  ASSERT_NE(glazing->refl_table, nullptr);
  EXPECT_DOUBLE_EQ(glazing->GetRefl(0, 0), 0.45);
  EXPECT_GT(glazing->GetRefl(30, 20), glazing->GetRefl(75, 20));
  auto* frame = dynamic_cast<FrameMaterial*>(layers[1]->MadeOf());
  ASSERT_NE(frame, nullptr);
  EXPECT_DOUBLE_EQ(frame->UValue(), 1.6);
  EXPECT_EQ(window->CalcResistAndThick(), 2);
  EXPECT_DOUBLE_EQ(window->glazing_u, 0.6);
  EXPECT_DOUBLE_EQ(window->frame_width, 0.12);

  // A door: frame and panel; no glazing.
  auto* door = Element<CompletionElement>("31.20.01");
  ASSERT_EQ(db.Get(door, ZanDB::MoistureLayers), door);
  EXPECT_EQ(door->CalcResistAndThick(), 2);
  EXPECT_DOUBLE_EQ(door->frame_u, 1.8);
  EXPECT_DOUBLE_EQ(door->panel_u, 1.0);
  EXPECT_EQ(db.Get(door, ZanDB::MaterialAmounts), nullptr);

  // The same glazing asked as a material has no angle table.
  auto* key = new Material(&model);
  key->Sfb("a02");
  auto* g = dynamic_cast<GlazingMaterial*>(db.Get(key, ZanDB::GlazingMat));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->refl_table, nullptr);
  EXPECT_DOUBLE_EQ(g->CntRValue(), 1.1);
}

TEST_F(Builders, MaterialAspects) {
  auto key = [&](const char* sfb) {
    auto* m = new Material(&model);
    m->Sfb(sfb);
    return m;
  };
  // Phase change: a new unnamed object for every build.
  auto* pcmBoard = dynamic_cast<ConstructionMaterial*>(db.Get(key("f72"), ZanDB::ConstructionMat));
  ASSERT_NE(pcmBoard, nullptr);
  ASSERT_NE(pcmBoard->HasPcm(), nullptr);
  EXPECT_EQ(pcmBoard->HasPcm()->LambdaCurve()->GetMemberCount(), 4);
  EXPECT_EQ(pcmBoard->HasPcm()->MeltCurve()->GetMemberCount(), 8);
  EXPECT_EQ(pcmBoard->HasPcm()->SolidCurve()->GetMemberCount(), 8);
  auto* again = static_cast<ConstructionMaterial*>(db.Get(key("f72"), ZanDB::ConstructionMat));
  EXPECT_NE(again->HasPcm(), pcmBoard->HasPcm());
  EXPECT_EQ(static_cast<ConstructionMaterial*>(db.Get(key("f21"), ZanDB::ConstructionMat))->HasPcm(), nullptr);

  auto* env = dynamic_cast<EnvironmentMaterial*>(db.Get(key("h20"), ZanDB::EnvironmentMat));
  ASSERT_NE(env, nullptr);
  EXPECT_DOUBLE_EQ(env->GrossEnergy(), 20.1);
  EXPECT_DOUBLE_EQ(env->Co2(), 1.46);  // kg CO2 eq. per kg of steel, as in the life-cycle database
  auto* frame = dynamic_cast<FrameMaterial*>(db.Get(key("B03"), ZanDB::FrameMat));
  ASSERT_NE(frame, nullptr);
  EXPECT_STREQ(frame->Sfb(), "b03");
  auto* pv = dynamic_cast<PvMaterial*>(db.Get(key("901"), ZanDB::PvMat));
  ASSERT_NE(pv, nullptr);
  EXPECT_DOUBLE_EQ(pv->Efficiency(), 18);
  EXPECT_EQ(pv->Prop(), 0);
  EXPECT_STREQ(pv->Name(), "Monocrystalline silicon module");
  EXPECT_NE(dynamic_cast<PcmMaterial*>(db.Get(key("f72"), ZanDB::PcmMat)), nullptr);
  EXPECT_NE(dynamic_cast<MoistureMaterial*>(db.Get(key("g21"), ZanDB::MoistureMat)), nullptr);

  // A finish is filled in place, and only a finish material.
  auto* finish = new FinishMaterial(&model);
  finish->Sfb("303");
  EXPECT_EQ(db.Get(finish, ZanDB::FinishMat), finish);
  EXPECT_DOUBLE_EQ(finish->Emissivity(), 0.91);
  EXPECT_DOUBLE_EQ(finish->Red(), 0.92);
  EXPECT_STREQ(finish->Name(), "Plaster, white");
  EXPECT_EQ(db.Get(key("303"), ZanDB::FinishMat), nullptr);

  // Nothing for unknown keys, a table without a row, or an aspect out of range.
  const int before = model.Counter();
  STEPheader* none[] = {db.Get(key("q99"), ZanDB::ConstructionMat), db.Get(key("a01"), ZanDB::MoistureMat),
                        db.Get(key("f21"), ZanDB::FrameMat), db.Get(key("f21"), ZanDB::aspect(8)),
                        db.Get(key("f21"), ZanDB::PcmMat)};
  for (STEPheader* h : none) EXPECT_EQ(h, nullptr);
  (void)before;
}

TEST_F(Builders, AmountsUnknownElementsAndGroups) {
  auto* floor = Element<ConstructionElement>("23.10.01");
  ASSERT_EQ(db.Get(floor, ZanDB::MaterialAmounts), floor);
  EXPECT_EQ(floor->GetAspect(), BuildingElement::MaterialAmounts);
  ASSERT_EQ(floor->ComposedOf()->GetMemberCount(), 4);
  auto* first = static_cast<MaterialAmount*>(floor->ComposedOf()->First()->value.inst);
  ASSERT_NE(first->MadeOf(), nullptr);
  EXPECT_STREQ(first->MadeOf()->Sfb(), "f21");  // amounts come in [made_of] order
  EXPECT_DOUBLE_EQ(first->Volume(), 0.15);
  EXPECT_STREQ(first->Unit(), "m3/m2");

  auto* unknown = Element<ConstructionElement>("99.99.99");
  unknown->Name("Mine");
  EXPECT_EQ(db.Get(unknown, ZanDB::ThermalLayers), nullptr);
  EXPECT_STREQ(unknown->Name(), "Mine");
  EXPECT_EQ(unknown->ComposedOf()->GetMemberCount(), 0);

  std::string out = "kept";
  EXPECT_EQ(db.GetElements("3", out), 9);
  EXPECT_EQ(out.rfind("kept31.10.01 - Window, double glazing, timber frame\t", 0), 0u) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\t'), 8);
  out.clear();
  EXPECT_EQ(db.GetElements("27.", out), 4);
  EXPECT_EQ(db.GetElements("walls", out), 0);  // group 0
}

TEST(Handle, ClosedAndUserClosedHandlesDoNothing) {
  ZanTotalModel model;
  auto* wall = new ConstructionElement(&model);
  wall->Sfb("21.10.01");
  ZanDB db;
  EXPECT_EQ(db.Get(wall, ZanDB::ThermalLayers), nullptr);
  std::string out;
  EXPECT_EQ(db.GetElements("2", out), 0);
  EXPECT_EQ(db.MoistureProperties() + db.PvProperties() + db.PcmProperties() + db.GlazingStProperties() +
                db.GlazingExProperties(),
            0);

  db.Setup(StandardDatabase(), 0, zandb::kShowMinimized);
  ASSERT_EQ(db.IsOpen(), 1);
  EXPECT_EQ(db.Window()->ShowState(), zandb::kShowMinimized);
  EXPECT_EQ(db.Window()->Title(), "[" + StandardDatabase() + "]");
  EXPECT_EQ(db.MoistureProperties() + db.PvProperties() + db.PcmProperties() + db.GlazingStProperties() +
                db.GlazingExProperties(),
            5);
  // Setup on an open handle shows the window; the file stays.
  db.Setup("/elsewhere/other.zandb", 0, zandb::kHide);
  EXPECT_STREQ(db.FileName(), StandardDatabase().c_str());
  EXPECT_EQ(db.Window()->ShowState(), zandb::kShowNormal);
  db.SetFocus(1, "9");
  EXPECT_EQ(db.Window()->Section(), 1);

  ZanDB copy;
  copy = db;
  EXPECT_EQ(copy.Window(), db.Window());
  db.Window()->DestroyWindow();  // the user closes the window
  EXPECT_EQ(db.IsOpen(), 0);
  EXPECT_EQ(copy.IsOpen(), 0);
  EXPECT_EQ(db.FileName(), nullptr);
  EXPECT_EQ(db.Get(wall, ZanDB::ThermalLayers), nullptr);
  EXPECT_EQ(wall->ComposedOf()->GetMemberCount(), 0);
}

TEST(Handle, DegradedDatabaseLeavesLayersWithoutValuesIncomplete) {
  TempDir dir;
  CapturedMessages msgs;
  ZanTotalModel model;
  CurrentModel(&model);
  ZanDB db;
  db.Setup(dir.CopyWithout("d.zandb", {"construction_material"}), 0, zandb::kHide);
  ASSERT_EQ(db.IsOpen(), 1);
  auto* wall = new ConstructionElement(&model);
  wall->Sfb("21.10.01");
  ASSERT_EQ(db.Get(wall, ZanDB::ThermalLayers), wall);
  ASSERT_EQ(wall->ComposedOf()->GetMemberCount(), 4);
  EXPECT_EQ(static_cast<Layer*>(wall->ComposedOf()->First()->value.inst)->MadeOf(), nullptr);
  EXPECT_EQ(wall->CalcResistAndThick(), 0);
  CurrentModel(nullptr);
}

// A building element's material amounts: an environmental figure that is no number is told
// with its table, row and field, as every other damaged value.
TEST(BuilderRanges, EnvironmentalFiguresThatAreNoNumbersAreTold) {
  TempDir dir;
  ZanTotalModel model;
  CurrentModel(&model);
  CapturedMessages msgs;
  ZanDB db;
  db.Setup(dir.CopyWith("d.zandb", "UPDATE environment_material SET co2 = NULL WHERE made_of = 'm10'"), 0, zandb::kHide);
  ASSERT_EQ(db.IsOpen(), 1);
  auto* key = new ConstructionElement(&model);
  key->Sfb("21.10.01");
  db.Get(key, ZanDB::MaterialAmounts);
  EXPECT_EQ(msgs.texts, std::vector<std::string>{"Database value out of range: [co2] of [environment_material] row 'm10' is NULL "
                                                 "(-1e+09 to 1e+09)"});
  CurrentModel(nullptr);
}

}  // namespace

namespace {

// Values no building material has (here written into a copy of the standard database) are told
// and not copied: the layer shows without material, as an element with a missing record does,
// instead of carrying the value into every zone of a run. Values a material can have (no
// message, layer -1) are copied as they stand.
TEST(BuilderRanges, AbsurdValuesAreNotCopied) {
  struct Case {
    const char* sql;
    const char* element;
    int layer;
    const char* message;
  } cases[] = {
      // A massless layer: its resistance counts, it stores no heat.
      {"UPDATE material SET density = 0 WHERE sfb = 'm10'; UPDATE construction_material SET cp = 0 WHERE made_of = 'm10'",
       "21.10.01", -1, nullptr},
      {"UPDATE material SET density = NULL WHERE sfb = 'm10'", "21.10.01", 2, "[density] of [material] row 'm10' is NULL (0 to 30000 kg/m3)"},
      {"UPDATE construction_material SET cp = 'x' WHERE made_of = 'f40'", "21.10.01", 1, "[cp] of [construction_material] row 'f40' is 'x' (0 to 100000 J/(kg K))"},
      {"DELETE FROM construction_material WHERE made_of = 'f40'", "21.10.01", 1, "[cp] of [construction_material] row 'f40' is missing"},
      // The solar transmittance: percent is read as such; a curve fitted through the typed points
      // (0.697 - 0.000247 t + 5.69e-5 t^2 - 1.57e-6 t^3 dips to -0.008 at 90 degrees) passes.
      {"UPDATE glazing_material SET a0 = 45 WHERE made_of = 'a03'", "31.10.03", -1, nullptr},
      {"UPDATE glazing_material SET a0 = 0.697176, a1 = -0.000246534, a2 = 5.68889e-05, a3 = -1.56955e-06 "
       "WHERE made_of = 'a03'",
       "31.10.03", -1, nullptr},
      {"UPDATE glazing_material SET a0 = 5 WHERE made_of = 'a03'", "31.10.03", 0,
       "[a0] of [glazing_material] row 'A03' is 5 (0 to 1, or above 10 to 100 in percent)"},
      {"UPDATE glazing_material SET a0 = -0.2 WHERE made_of = 'a03'", "31.10.03", 0, "[a0] of [glazing_material] row 'A03' is -0.2"},
      // 0.7 + 0.012 t passes 1.05 after 29.2 degrees, 0.7 - 0.012 t falls below -0.05 after 62.5.
      {"UPDATE glazing_material SET a0 = 0.7, a1 = 0.012 WHERE made_of = 'a03'", "31.10.03", 0,
       "[a0] to [a3] of [glazing_material] row 'A03' give 1.06 at 30 degrees (0 to 1 over 0 to 90 degrees)"},
      {"UPDATE glazing_material SET a0 = 0.7, a1 = -0.012 WHERE made_of = 'a03'", "31.10.03", 0,
       "[a0] to [a3] of [glazing_material] row 'A03' give -0.056 at 63 degrees"},
      {"DELETE FROM glazing_material WHERE made_of = 'a03'", "31.10.03", 0, "[diffuse_transm] of [glazing_material] row 'A03' is missing"},
      {"UPDATE glazing_material SET lin_therm_resist = 71 WHERE made_of = 'a03'", "31.10.03", 0,
       "[lin_therm_resist] of [glazing_material] row 'A03' is 71 (0 to 1)"},
      {"DELETE FROM frame_material WHERE made_of = 'b01'", "31.10.03", 1, "[u_value] of [frame_material] row 'b01' is missing (0.2 to 8 W/(m2 K))"},
      {"UPDATE glazing_material SET a0 = 1e308 WHERE made_of = 'a03'", "31.10.03", 0, "[a0] of [glazing_material] row 'A03' is 1e+308"},
      {"UPDATE glazing_material_ex SET tau = 2 WHERE made_of = 'a03'", "31.10.03", 0, "[tau] of [glazing_material_ex] row 'A03' is 2"},
      {"UPDATE frame_material SET u_value = -1 WHERE made_of = 'b01'", "31.10.03", 1, "[u_value] of [frame_material] row 'b01' is -1"},
      {"UPDATE construction_material SET lambda = 1e308 WHERE made_of = 'f40'", "21.10.01", 1, "[lambda] of [construction_material] row 'f40' is 1e+308"},
      // A window's or door's layer: a frame no wider than real frames, a glazing edge no worse
      // than real spacers (0.02 to 0.11 W/(m K)), a door leaf of the whole panel.
      {"UPDATE layer SET thickness = 0.8 WHERE part_of = '31.10.02' AND made_of = 'b03'", "31.10.02", 1,
       "[thickness] of [layer] row 'b03' of '31.10.02' is 0.8 (0 to 0.3 m: a frame's width)"},
      {"UPDATE layer SET thickness = 90 WHERE part_of = '31.10.02' AND made_of = 'a02'", "31.10.02", 0,
       "[thickness] of [layer] row 'a02' of '31.10.02' is 90 (0 to 0.2 W/(m K): a glazing's edge)"},
      {"UPDATE layer SET thickness = 0.3 WHERE part_of = '31.20.01' AND made_of = 'b05'", "31.20.01", -1, nullptr},
      {"UPDATE layer SET thickness = 101 WHERE part_of = '31.20.01' AND made_of = 'c01'", "31.20.01", 1,
       "[thickness] of [layer] row 'c01' of '31.20.01' is 101 (0 to 100 %)"},
      {"UPDATE layer SET thickness = 1e6 WHERE part_of = '21.10.01' AND made_of = 'm10'", "21.10.01", 2,
       "[thickness] of [layer] row 'm10' of '21.10.01' is 1e+06 (1e-05 to 5 m)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    TempDir dir;
    const std::string path = dir.CopyWith("d.zandb", c.sql);
    ZanTotalModel model;
    CurrentModel(&model);
    CapturedMessages msgs;
    ZanDB db;
    db.Setup(path, 0, zandb::kHide);
    ASSERT_EQ(db.IsOpen(), 1);
    BuildingElement* e = c.element[0] == '3' ? static_cast<BuildingElement*>(new CompletionElement(&model))
                                             : static_cast<BuildingElement*>(new ConstructionElement(&model));
    e->Sfb(c.element);
    ASSERT_EQ(db.Get(e, ZanDB::ThermalLayers), e);
    int i = 0;
    for (STEPlist* n = e->ComposedOf()->First(); n; n = n->next, ++i) {
      auto* layer = static_cast<Layer*>(n->value.inst);
      EXPECT_EQ(layer->MadeOf() == nullptr, i == c.layer) << i;
    }
    EXPECT_GT(i, c.layer);
    if (!c.message) {
      EXPECT_TRUE(msgs.texts.empty()) << ::testing::PrintToString(msgs.texts);
      CurrentModel(nullptr);
      continue;
    }
    ASSERT_EQ(msgs.texts.size(), 1u) << ::testing::PrintToString(msgs.texts);
    EXPECT_NE(msgs.texts[0].find(std::string("Database value out of range: ") + c.message), std::string::npos)
        << msgs.texts[0];
    CurrentModel(nullptr);
  }
}

// A lifetime no element has is told and kept as the database holds it, so the life-cycle
// assessment that leaves the element out names that lifetime; one that is no number is kept as 0.
TEST(BuilderRanges, ARefusedLifetimeIsToldAndKeptAsStored) {
  const struct {
    const char* value;
    double kept;
  } cases[] = {{"-60", -60}, {"0", 0}, {"NULL", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    TempDir dir;
    ZanTotalModel model;
    CurrentModel(&model);
    CapturedMessages msgs;
    ZanDB db;
    db.Setup(dir.CopyWith("d.zandb", std::string("UPDATE building_element SET lifetime = ") + c.value +
                                         " WHERE sfb = '21.10.01'"),
             0, zandb::kHide);
    ASSERT_EQ(db.IsOpen(), 1);
    auto* e = new ConstructionElement(&model);
    e->Sfb("21.10.01");
    ASSERT_EQ(db.Get(e, ZanDB::ThermalLayers), e);
    EXPECT_EQ(e->Lifetime(), c.kept);
    ASSERT_EQ(msgs.texts.size(), 1u) << ::testing::PrintToString(msgs.texts);
    EXPECT_NE(msgs.texts[0].find(std::string("[lifetime] of [building_element] row '21.10.01'")), std::string::npos)
        << msgs.texts[0];
    CurrentModel(nullptr);
  }
}

// A point of a moisture or phase-change curve that is no number is told like any field, and the
// material is not copied.
TEST(BuilderRanges, CurvePointsThatAreNoNumbersAreTold) {
  struct Case {
    const char* sql;
    const char* material;
    ZanDB::aspect aspect;
    const char* message;
  } cases[] = {
      {"UPDATE moist_absorp SET x = NULL WHERE part_of = 'e10' AND \"order\" = 1", "e10", ZanDB::MoistureMat,
       "Database value out of range: [x] of [moist_absorp] row 'e10' [order] 1 is NULL (a number)"},
      {"UPDATE pcm_lambda SET lambda = 'x' WHERE part_of = 'f72' AND \"order\" = 2", "f72", ZanDB::ConstructionMat,
       "Database value out of range: [lambda] of [pcm_lambda] row 'f72' [order] 2 is 'x' (a number)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    TempDir dir;
    ZanTotalModel model;
    CurrentModel(&model);
    CapturedMessages msgs;
    ZanDB db;
    db.Setup(dir.CopyWith("d.zandb", c.sql), 0, zandb::kHide);
    ASSERT_EQ(db.IsOpen(), 1);
    auto* key = new Material(&model);
    key->Sfb(c.material);
    EXPECT_EQ(db.Get(key, c.aspect), nullptr);
    EXPECT_EQ(msgs.texts, std::vector<std::string>{c.message});
    CurrentModel(nullptr);
  }
}

}  // namespace

// The floor heating, heat pump and people sheets of a zone on their real pages, the thermostat
// controller's settings, the day profiles opened from a list, and a whole run after an edit.
#include <gtest/gtest.h>

#include <QChartView>
#include <QLabel>
#include <QListWidget>

#include <fstream>

#include "editor_test.h"
#include "platform/com.h"
#include "platform/run_program.h"
#include "platform/settings.h"
#include "platform/testing.h"
#include "vexoui/questions.h"
#include "zaneditors/editors.h"
#include "zanmdl/editor_hooks.h"
#include "zonesheets.h"

using namespace zed;
using edtest::Add;
using edtest::Click;
using edtest::Find;
using edtest::ZoneSheet;

namespace {

// Data makes an unnamed data set with the given maximum water temperature and active flag.
FhtData* Data(STEPmodel* m, double maxWater, bool active) {
  auto* d = Add<FhtData>(m, "");
  d->max_water_temp = maxWater;
  d->active = active;
  return d;
}

// A floor heating system whose schedule applies `ctrl`; the sheet opened on its control page.
CEntityPage* OpenOnControl(ZoneSheet& s, FloorHtCtrl* ctrl) {
  edtest::AddSchedule(s.system, ctrl, s.p.always);
  s.open();
  CEntityPage* page = s.page(FloorHtCtrl::kType);
  s.activate(page);
  return page;
}

// Lines returns each row's text in list order. If a list is passed in, it also gets one flag per
// row, in the same order, telling whether that row is checked.
QStringList Lines(QListWidget* list, QList<bool>* checked = nullptr) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) {
    out << list->item(i)->text();
    if (checked) *checked << (list->item(i)->checkState() == Qt::Checked);
  }
  return out;
}

}  // namespace

// ---- Floor heating ------------------------------------------------------------------------------

TEST(FloorHeatingSheet, ModeAndStatusFollowTheDataSets) {
  struct Case {
    const char* name;
    bool hasCool;
    bool heatActive, coolActive;
    int mode;
    const char* status;
  };
  // Mode 0 shows the cool set and mode 1 the heat set, so the maximum water field reads 18 or 35.
  // In these cases mode 0 is chosen only when cool data exists and is active.
  const Case cases[] = {
      {"no cool data", false, true, false, 1, "Heating is active"},
      {"cooling only", true, false, true, 0, "Cooling is active"},
      {"both", true, true, true, 0, "Heating and Cooling is active"},
      {"none", true, false, false, 1, "No controls active"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZoneSheet s(FloorhtSys);
    auto* ctrl = Add<FloorHtCtrl>(&s.p.model, "Loop control");
    ctrl->heat_data = Data(&s.p.model, 35, c.heatActive);
    ctrl->cool_data = c.hasCool ? Data(&s.p.model, 18, c.coolActive) : nullptr;
    CEntityPage* page = OpenOnControl(s, ctrl);
    EXPECT_EQ(Find<QComboBox>(page, "mode")->currentIndex(), c.mode);
    EXPECT_EQ(Find<QLabel>(page, "status")->text(), c.status);
    EXPECT_EQ(s.text(page, "maxWaterTemp"), c.mode == 0 ? "18" : "35");
    // A control read without cool data gets an empty, inactive one.
    ASSERT_TRUE(ctrl->cool_data);
    if (!c.hasCool) {
      EXPECT_FALSE(ctrl->cool_data->active);
      EXPECT_EQ(ctrl->cool_data->max_water_temp, 0);
    }
  }
}

TEST(FloorHeatingSheet, SwitchingTheModeKeepsWhatWasTypedInEachDataSet) {
  ZoneSheet s(FloorhtSys);
  auto* ctrl = Add<FloorHtCtrl>(&s.p.model, "Loop control");
  ctrl->heat_data = Data(&s.p.model, 35, true);
  ctrl->cool_data = Data(&s.p.model, 18, false);
  ctrl->zone_sensor = s.p.zone;
  CEntityPage* page = OpenOnControl(s, ctrl);
  auto* mode = Find<QComboBox>(page, "mode");
  // The text typed into the heat set is stored when the mode switches to cooling. The heat set
  // keeps its HeatBasic mode and its sensor zone, and the field then shows the cool set's 18.
  Find<QLineEdit>(page, "maxWaterTemp")->setText("38");
  edtest::Choose(mode, "Cooling Basic");
  EXPECT_EQ(ctrl->heat_data->max_water_temp, 38);
  EXPECT_EQ(ctrl->heat_data->GetMode(), HeatBasic);
  EXPECT_EQ(ctrl->heat_data->GetSensor(), s.p.zone);
  EXPECT_EQ(s.text(page, "maxWaterTemp"), "18");
  Find<QLineEdit>(page, "maxWaterTemp")->setText("20");
  // Going back to a heating mode stores 20 in the cool set and shows the 38 kept in the heat set.
  edtest::Choose(mode, "H-av Op-Outd");
  EXPECT_EQ(ctrl->cool_data->max_water_temp, 20);
  EXPECT_EQ(s.text(page, "maxWaterTemp"), "38");
  s.sheet->okButton()->click();
  // The mode chosen last reaches the heat set only at OK.
  EXPECT_EQ(ctrl->heat_data->GetMode(), HAv);
  EXPECT_EQ(ctrl->has_mode, CoolBasic);  // the control's own mode is not the page's
}

TEST(FloorHeatingSheet, ANewControlHeatsAndCoolsWithItsDefaultsAndItsCurve) {
  ZoneSheet s(FloorhtSys);
  auto* old = Add<FloorHtCtrl>(&s.p.model, "Loop control");
  old->heat_data = Data(&s.p.model, 35, true);
  CEntityPage* page = OpenOnControl(s, old);  // a curve to draw from the start
  // New gives the control a heat set and a cool set, both active, and the page opens on Heating
  // Basic.
  Click(page, "new");
  auto* ctrl = static_cast<FloorHtCtrl*>(page->current());
  ASSERT_TRUE(ctrl && ctrl->heat_data && ctrl->cool_data);
  EXPECT_EQ(Find<QLabel>(page, "status")->text(), "Heating and Cooling is active");
  EXPECT_EQ(Find<QComboBox>(page, "mode")->currentText(), "Heating Basic");
  struct Want {
    FhtData* data;
    const char* id;
    double setPoint, maxWater, minWater, minOut, maxOut, flow, deltaDp, delta;
  };
  // The expected defaults of each set are listed in the same order as the fields read below.
  for (const Want& w : {Want{ctrl->heat_data, "Heat", 22, 40, 25, -5, 15, 0.1, -10, -0.5},
                        Want{ctrl->cool_data, "Cool", 26, 23, 16, 24, 33, 0.1, -5, -0.5}}) {
    SCOPED_TRACE(w.id);
    EXPECT_STREQ(w.data->Id(), w.id);
    EXPECT_EQ(std::vector<double>({w.data->set_point, w.data->max_water_temp, w.data->min_water_temp, w.data->min_out_temp,
                                   w.data->max_out_temp, w.data->design_flow_rate, w.data->delta_dp_temp, w.data->delta_temp}),
              std::vector<double>({w.setPoint, w.maxWater, w.minWater, w.minOut, w.maxOut, w.flow, w.deltaDp, w.delta}));
    EXPECT_TRUE(w.data->active);
    EXPECT_FALSE(w.data->auto_switch);
  }
  // Worked through: the heat set's maximum water 40 at min_out_temp -5 and minimum water 25 at
  // max_out_temp 15, with flat ends two degrees out (-7 and 17). The y range is one below 25 to
  // one above 40.
  const std::vector<QPointF> curve = {{-7, 40}, {-5, 40}, {15, 25}, {17, 25}};
  ASSERT_EQ(page->curve()->points().size(), 1u);
  EXPECT_EQ(page->curve()->points()[0], curve);
  EXPECT_EQ(page->curve()->yRange(), std::make_pair(24.0, 41.0));
  // A copy has data sets of its own with the same values, and no sensor zone.
  ctrl->zone_sensor = s.p.zone;
  Click(page, "copy");
  auto* copy = static_cast<FloorHtCtrl*>(page->current());
  ASSERT_NE(copy, ctrl);
  ASSERT_TRUE(copy->heat_data && copy->cool_data);
  EXPECT_NE(copy->heat_data, ctrl->heat_data);
  EXPECT_EQ(copy->cool_data->max_out_temp, 33);
  EXPECT_EQ(copy->zone_sensor, nullptr);
  // Clearing "Control is active" is stored at once and shown in the status.
  Find<QCheckBox>(page, "active")->click();
  EXPECT_FALSE(copy->heat_data->active);
  EXPECT_EQ(Find<QLabel>(page, "status")->text(), "Cooling is active");
}

TEST(FloorHeatingSheet, ThePlateTypeDecidesTheSizeFields) {
  ZoneSheet s(FloorhtSys);
  CEntityPage* page = s.page(FloorHt::kType);
  Click(page, "new");
  // The new circuit's defaults are checked as the page shows them.
  auto* loop = static_cast<FloorHt*>(page->current());
  for (auto [field, text] : {std::pair{"maxArea", "10"}, {"pipeDist", "0.3"}, {"pipeExtDiam", "0.015"},
                             {"pipeWallThick", "0.001"}, {"pipeWallThc", "0.7"}})
    EXPECT_EQ(s.text(page, field), text) << field;
  struct Case {
    const char* type;
    bool enabled;
    const char* label1;
  };
  for (const Case& c : {Case{"G", true, "Plate thickness, m"}, Case{"Others", false, ""}}) {
    SCOPED_TRACE(c.type);
    // 0.04 is typed again before each choice; the size fields and label follow the plate type at
    // once.
    Find<QLineEdit>(page, "size1")->setText("0.04");
    edtest::Choose(Find<QComboBox>(page, "surfaceType"), c.type);
    EXPECT_EQ(Find<QLineEdit>(page, "size1")->isEnabled(), c.enabled);
    EXPECT_EQ(Find<QLineEdit>(page, "size2")->isEnabled(), c.enabled);
    EXPECT_EQ(Find<QLabel>(page, "size1Label")->text(), c.label1);
    EXPECT_EQ(loop->size1, 0);  // stored with the page, not by the choice
  }
  // A name with which another circuit's name begins is refused.
  auto* other = Add<FloorHt>(&s.p.model, "Loop North");
  // The other circuit is added to the page's own list and the combo is refilled, so the name check
  // sees it.
  page->list().push_back(other);
  page->FillEntityCombo();
  vui::ScriptedQuestions q;
  edtest::Rename(page->chooser()->combo(), "Loop");
  EXPECT_EQ(q.beeps(), 1);
  EXPECT_STRNE(loop->Id(), "Loop");
}

// The layers of the wall two zones share, each zone seeing them from its own side.
TEST(FloorHeatingSheet, TheLayerListShowsTheDestinationFromTheZonesSide) {
  ZanTotalModel model;
  CurrentModel(&model);
  fixtures::TwoRooms rooms = fixtures::MakeTwoRoomsWithOpening(&model);
  // The wall is the construction that the shared wall of the two rooms represents.
  Construction* wall = nullptr;
  for (STEPheader* h = model.Inst(); h && !wall; h = h->NextHead())
    if (h->IsKindOf(Construction::kType) && static_cast<Construction*>(h)->represented_by == rooms.shared_wall)
      wall = static_cast<Construction*>(h);
  ASSERT_TRUE(wall);
  auto* element = Add<ConstructionElement>(&model, "Shared wall");
  // The element gets a layer list only if Add left it without one.
  if (!element->composed_of) element->composed_of = new STEPaggr;
  auto* concrete = Add<ConstructionMaterial>(&model, "c1");
  concrete->name = "Concrete";
  // The middle layer has no material and is listed as "Unknown".
  const std::pair<double, ConstructionMaterial*> layers[] = {{0.1, concrete}, {0.05, nullptr}, {0.015, concrete}};
  for (auto [thickness, material] : layers) {
    auto* l = Add<Layer>(&model, "");
    l->thickness = thickness;
    l->made_of = material;
    element->composed_of->Append(l);
  }
  wall->of_type = element;
  const QStringList inOrder = {"0.1 - Concrete", "0.05 - Unknown", "0.015 - Concrete"};
  const QStringList reversed = {"0.015 - Concrete", "0.05 - Unknown", "0.1 - Concrete"};
  // firstSide is the cell on the face's first side. Each zone compares its first room's cell with
  // it to know whether it sees the layers in stored order or reversed.
  Cell* firstSide = static_cast<FaceSide*>(rooms.shared_wall->has_face_side->First()->value.inst)->faces_cell;
  for (ThermalZone* zone : rooms.project.zones) {
    const bool seenFirst = static_cast<Room*>(zone->composed_of->First()->value.inst)->represented_by_cell == firstSide;
    SCOPED_TRACE(seenFirst ? "zone on the face's first side" : "zone on its second side");
    auto* system = Add<System>(&model, "Floor");
    system->system_type = FloorhtSys;
    auto* loop = Add<FloorHt>(&model, "Loop");
    loop->destination = wall;
    loop->layer = 7;  // outside the list: the first line is marked
    system->has_component = loop;
    // The sheet is built by hand so that it can be given this zone as owner and the project's
    // building.
    CSystemSheet sheet("Floor Heating", nullptr);
    sheet.owner = zone;
    sheet.system = system;
    sheet.building = rooms.project.building;
    sheet.Setup(*SheetFor(FloorhtSys));
    sheet.show();
    CEntityPage* page = sheet.componentPage();
    QListWidget* list = LayerList(*page);
    QList<bool> checked;
    EXPECT_EQ(Lines(list, &checked), seenFirst ? inOrder : reversed);
    EXPECT_EQ(checked, (QList<bool>{true, false, false}));
    // Emitting itemClicked stands in for a click on the third row. The circuit's layer becomes
    // that row's index, 2, and the mark moves there.
    emit list->itemClicked(list->item(2));
    EXPECT_EQ(loop->layer, 2);
    checked.clear();
    Lines(list, &checked);
    EXPECT_EQ(checked, (QList<bool>{false, false, true}));
    EXPECT_EQ(Find<QComboBox>(page, "destination")->currentText(), Name(wall));
  }
  // Unsets the model made current at the start.
  CurrentModel(nullptr);
}

// A new control lies in no construction, however the list of constructions was filled.
TEST(FloorHeatingSheet, ANewControlOnTheHeatingSheetHasNoDestination) {
  // OK writes no destination for a new control. Reopening shows none selected (index -1), and
  // leaving the page still stores none, whatever constructions are listed.
  ZoneSheet s(HeatSys);
  CEntityPage* page = s.page(FloorHeatCtrl::kType);
  s.activate(page);
  Click(page, "new");
  auto* ctrl = static_cast<FloorHeatCtrl*>(page->current());
  s.sheet->okButton()->click();
  EXPECT_EQ(ctrl->destination, nullptr);
  s.open();
  page = s.page(FloorHeatCtrl::kType);
  s.activate(page);
  EXPECT_EQ(Find<QComboBox>(page, "destination")->currentIndex(), -1);
  s.activate(s.page(Heating::kType));
  EXPECT_EQ(ctrl->destination, nullptr);
}

// The heating sheet's floor heating control lists the registered thermostat controllers; choosing
// one shows that controller's own settings, "(None)" shows nothing.
TEST(FloorHeatingSheet, AListedControllerShowsItsOwnSettings) {
  // The settings live in a scoped folder for this test, and a module is registered in it, so the
  // combo lists "(None)" and the two registered controllers.
  plat::testing::ScopedSettingsFolder settings("zaned-controllers");
  const std::string module = std::filesystem::weakly_canonical(NOXATRM_MODULE).string();
  ASSERT_EQ(plat::RegisterServerModule(module), plat::S_OK);
  // settingsWindows counts the controller's settings windows that are visible at the moment.
  auto settingsWindows = [] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += w->objectName() == "NoxaTrmSettings" && w->isVisible();
    return n;
  };
  {
    ZoneSheet s(HeatSys);
    CEntityPage* page = s.page(FloorHeatCtrl::kType);
    s.activate(page);
    Click(page, "new");
    auto* combo = Find<QComboBox>(page, "userControl");
    QStringList offered;
    for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
    EXPECT_EQ(offered, (QStringList{"(None)", "BaseCtrl.VexoBaseCtrl", "NoxaTrm.NoxaCtrl"}));
    edtest::Choose(combo, "(None)");
    // "(None)" opens no settings window; choosing the module's controller opens exactly one. OK
    // then stores that id in prog_id.
    EXPECT_EQ(settingsWindows(), 0);
    edtest::Choose(combo, "NoxaTrm.NoxaCtrl");
    EXPECT_EQ(settingsWindows(), 1);
    s.sheet->okButton()->click();
    EXPECT_STREQ(static_cast<FloorHeatCtrl*>(page->current())->prog_id.c_str(), "NoxaTrm.NoxaCtrl");
  }
  // ShowControllerSettings returns false for an id that is not registered.
  EXPECT_FALSE(ShowControllerSettings("Nobody.Thermostat"));
  // Settings windows still open are closed and their deferred deletes are run, so none stays
  // behind after the test.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "NoxaTrmSettings") w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- Heat pump ------------------------------------------------------------------------------------

TEST(HeatPumpSheet, NewCopyAndAPumpWithoutAHotWaterUnit) {
  ZoneSheet s(HeatPumpSys);
  CEntityPage* page = s.page(HeatPump::kType);
  // New gives the pump a heating unit and a hot water unit, type Room Heating, and a nominal power
  // of 0 on the heating unit.
  Click(page, "new");
  auto* made = static_cast<HeatPump*>(page->current());
  ASSERT_TRUE(made && made->heating && made->dhw);
  EXPECT_EQ(made->has_type, HpTypeRoom);
  EXPECT_EQ(Find<QComboBox>(page, "type")->currentText(), "Room Heating");
  EXPECT_EQ(made->heating->nom_eff, 0);

  // Copy of a combined pump: the type and both units, each unit the copy's own.
  edtest::Choose(Find<QComboBox>(page, "type"), "Combined");
  const std::pair<const char*, const char*> typed[] = {{"nomEff", "6"},       {"nomCop", "3.5"},   {"relCop50", "0.9"},
                                                       {"tempCold", "0"},     {"tempWarm", "35"},  {"dhwNomEff", "2"},
                                                       {"dhwNomCop", "2.5"},  {"dhwTempCold", "7"}, {"dhwTempWarm", "55"}};
  for (auto [field, text] : typed) Find<QLineEdit>(page, field)->setText(text);
  edtest::Choose(Find<QComboBox>(page, "source"), "Outdoor Air");
  edtest::Choose(Find<QComboBox>(page, "destination"), "Heating System");
  // The made pump's heating unit holds the typed values too, so Copy stored the page into the
  // current pump before copying it. The copy still gets units of its own.
  Click(page, "copy");
  auto* copy = static_cast<HeatPump*>(page->current());
  ASSERT_NE(copy, made);
  EXPECT_EQ(copy->has_type, HpTypeComb);
  ASSERT_TRUE(copy->heating && copy->dhw);
  EXPECT_NE(copy->heating, made->heating);
  for (HpCmp* unit : {made->heating, copy->heating}) {
    EXPECT_EQ(std::vector<double>({unit->nom_eff, unit->nom_cop, unit->rel_cop50, unit->temp_cold, unit->temp_warm}),
              std::vector<double>({6, 3.5, 0.9, 0, 35}));
    EXPECT_EQ(unit->has_type_cold, HpOutdoor);
    EXPECT_EQ(unit->has_type_warm, HpHeat);
  }
  EXPECT_EQ(std::vector<double>({copy->dhw->nom_eff, copy->dhw->nom_cop, copy->dhw->temp_cold, copy->dhw->temp_warm}),
            std::vector<double>({2, 2.5, 7, 55}));
  EXPECT_GT(copy->CopHt(), 0);  // the model's heat pump works from what the page wrote

  // A pump without a hot water unit leaves those fields as they were shown.
  auto* bare = Add<HeatPump>(&s.p.model, "Old pump");
  bare->heating = Add<HpCmp>(&s.p.model, "");
  bare->heating->nom_eff = 4;
  // It is pushed into the page's list and the combo is refilled so the chooser offers it.
  page->list().push_back(bare);
  page->FillEntityCombo();
  edtest::Choose(page->chooser()->combo(), "Old pump");
  // The hot water fields keep the "2" from the last pump shown, and OK does not create a unit for
  // them: dhw stays null.
  EXPECT_EQ(s.text(page, "nomEff"), "4");
  EXPECT_EQ(s.text(page, "dhwNomEff"), "2");
  s.sheet->okButton()->click();
  EXPECT_EQ(bare->dhw, nullptr);
  EXPECT_EQ(s.system->has_component, bare);
}

// ---- People ---------------------------------------------------------------------------------------

struct PeoplePage {
  // Every test gets a sheet whose component is a load of three office staff.
  ZoneSheet s{PeopSys, [](STEPmodel* m) {
                auto* load = Add<PeopleLoad>(m, "Office staff");
                load->number_of_people = 3;
                return load;
              }};
  // page is a member declared after s, so it is set only once the sheet exists.
  CEntityPage* page = s.page(PeopleLoad::kType);
  // load() reads the system's component on each call, so it follows later changes.
  PeopleLoad* load() { return static_cast<PeopleLoad*>(s.system->has_component); }
  QString total(const char* name) { return Find<QLabel>(page, name)->text(); }
};

TEST(PeopleSheet, ANewPersonTypeIsTakenByTheLoadAndCounted) {
  PeoplePage t;
  // With no person type the load generates 0 kW.
  EXPECT_EQ(t.total("totalHeat"), "Dry Heat Gen. 0 kW");
  Click(t.page, "personNew");
  ASSERT_TRUE(t.load()->people_type);
  const std::pair<const char*, const char*> values[] = {
      {"personCO2", "20.4"}, {"personHeat", "0.1"}, {"personLatHeat", "0.041"}, {"personMoist", "0.06"}};
  for (auto [field, text] : values) EXPECT_EQ(t.s.text(t.page, field), text) << field;
  // Worked through with three people: 0.1 kW × 3 = 0.3 kW dry heat, 20.4 × 3 = 61.2 l/h of CO2,
  // and 0.06 × 3 = 0.18 kg/h of moisture.
  EXPECT_EQ(t.total("totalHeat"), "Dry Heat Gen. 0.3 kW");
  EXPECT_EQ(t.total("totalCO2"), "CO2 Gen. 61.2 l/h");
  EXPECT_EQ(t.total("totalMoist"), "Moist. Gen. 0.18 kg/h");
  // A new load: one person of the type shown; a copied load: the number of people, no type.
  People* type = t.load()->people_type;
  Click(t.page, "new");
  auto* fresh = static_cast<PeopleLoad*>(t.page->current());
  EXPECT_EQ(fresh->number_of_people, 1);
  EXPECT_EQ(fresh->people_type, type);
  // The copy is made from the new one-person load, so it has 1 person and no type.
  Click(t.page, "copy");
  auto* copy = static_cast<PeopleLoad*>(t.page->current());
  EXPECT_EQ(copy->number_of_people, 1);
  EXPECT_EQ(copy->people_type, nullptr);
}

TEST(PeopleSheet, APersonTypeInUseElsewhereStaysAndOneOnlyHereGoes) {
  struct Case {
    bool usedElsewhere;
    const char* asked;
  };
  // The delete question is answered yes in both cases. A type used by another load stays with a
  // notice; one used only here is deleted after asking, and the total falls from 0.3 kW to 0.
  for (const Case& c : {Case{true, "The current person is in use"}, Case{false, "Delete 'Clerk'"}}) {
    SCOPED_TRACE(c.asked);
    PeoplePage t;
    auto* clerk = Add<People>(&t.s.p.model, "Clerk");
    clerk->person_heat = 0.1;
    t.load()->people_type = clerk;
    if (c.usedElsewhere) Add<PeopleLoad>(&t.s.p.model, "Visitors")->people_type = clerk;
    t.s.open();
    // The page is looked up again after open, because the fixture took its pointer before open.
    t.page = t.s.page(PeopleLoad::kType);
    EXPECT_EQ(t.total("totalHeat"), "Dry Heat Gen. 0.3 kW");
    vui::ScriptedQuestions q;
    q.answer(plat::IDYES);
    Click(t.page, "personDelete");
    ASSERT_EQ(q.asked().size(), 1u);
    EXPECT_EQ(q.asked()[0].text, c.asked);
    EXPECT_EQ(t.load()->people_type, c.usedElsewhere ? clerk : nullptr);
    EXPECT_EQ(t.total("totalHeat"), c.usedElsewhere ? "Dry Heat Gen. 0.3 kW" : "Dry Heat Gen. 0 kW");
  }
}

TEST(PeopleSheet, AProtectedPersonTypeIsCopiedNotChanged) {
  PeoplePage t;
  auto* standard = Add<People>(&t.s.p.model, "Standard");
  standard->protect = 1;
  standard->person_heat = 0.08;
  t.load()->people_type = standard;
  t.s.open();
  t.page = t.s.page(PeopleLoad::kType);
  // A protected type has its fields and its delete button turned off.
  EXPECT_FALSE(Find<QLineEdit>(t.page, "personHeat")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(t.page, "personDelete")->isEnabled());
  vui::ScriptedQuestions q;
  // Renaming it is refused with a beep and the name stays unchanged.
  edtest::Rename(Find<QComboBox>(t.page, "personType"), "Mine");
  EXPECT_EQ(q.beeps(), 1);
  EXPECT_STREQ(standard->Id(), "Standard");
  // personCopy gives the load an unprotected copy that keeps the same heat, and the fields are
  // enabled again.
  Click(t.page, "personCopy");
  People* copy = t.load()->people_type;
  ASSERT_NE(copy, standard);
  EXPECT_EQ(copy->protect, 0);
  EXPECT_EQ(copy->person_heat, 0.08);
  EXPECT_TRUE(Find<QLineEdit>(t.page, "personHeat")->isEnabled());
}

// ---- Day profiles from a list -------------------------------------------------------------------------

TEST(SystemSheets, EditDayProfileOpensTheProfilesAndRefillsTheList) {
  ZoneSheet s(MixSys);
  CEntityPage* page = s.page(MixingCtrl::kType);
  s.activate(page);
  Click(page, "new");
  auto* combo = Find<QComboBox>(page, "profile");
  const int before = combo->count();
  // The editors are registered here so that choosing "(EditDayProfile)" opens a day profile sheet.
  RegisterEditors();
  QString made;
  edtest::WhileOpen(
      [&](QWidget* w) {
        auto* sheet = static_cast<CSystemSheet*>(w);
        Click(sheet->page(0), "new");
        // The new profile's name is read from the day profile page's chooser before OK closes the
        // sheet.
        made = sheet->dayProfPage()->chooser()->text();
        sheet->okButton()->click();
      },
      [&] { edtest::Choose(combo, "(EditDayProfile)"); });
  zanmdl::SetEditorHooks({});
  ASSERT_FALSE(made.isEmpty());
  // Closing the sheet refills the profile list with one more entry, the new profile.
  EXPECT_EQ(combo->count(), before + 1);
  EXPECT_GE(combo->findText(made), 0);
}

// ---- A whole run after an edit --------------------------------------------------------------------------

namespace {

struct Year {
  // A sum of -1 means the column was not found. highest starts at 0, so negative values never
  // raise it.
  double sum = -1, highest = 0;
};

// The yearly sum and the highest hour of one column of a results file (tab-separated, decimal commas).
Year ColumnOfAYear(const std::filesystem::path& results, const std::string& column) {
  std::ifstream in(results);
  std::string line;
  std::getline(in, line);
  std::vector<std::string> names;
  std::stringstream header(line);
  for (std::string n; std::getline(header, n, '\t');) names.push_back(n);
  // rfind with position 0 matches only at the start, so the first column whose name begins with
  // the given text is chosen.
  const auto at = std::find_if(names.begin(), names.end(), [&](const std::string& n) { return n.rfind(column, 0) == 0; });
  Year year;
  // If no column matches, the sum stays at -1.
  if (at == names.end()) return year;
  const size_t index = static_cast<size_t>(at - names.begin());
  year.sum = 0;
  while (std::getline(in, line)) {
    std::stringstream row(line);
    std::string cell;
    // The empty loop only advances through the row, leaving cell at the wanted column.
    for (size_t i = 0; i <= index && std::getline(row, cell, '\t'); ++i) {
    }
    // Decimal commas become points before strtod reads the number.
    std::replace(cell.begin(), cell.end(), ',', '.');
    const double v = std::strtod(cell.c_str(), nullptr);
    year.sum += v;
    year.highest = std::max(year.highest, v);
  }
  return year;
}

Year HeatingOfAYear(const std::filesystem::path& model, const std::filesystem::path& dir) {
  const std::filesystem::path results = dir / "energy.txt";
  // The command line program runs in dir on the model with the standard database and writes its
  // energy results into dir.
  const int code = plat::testing::RunProgram(VEXOCLI_PROGRAM,
                                             {"--model", model.string(), "--results", results.string(), "--database",
                                              VEXO_STANDARD_DATABASE, "--params", "Energy", "--quiet"},
                                             dir);
  // A nonzero exit fails the test with the program's stderr text attached.
  EXPECT_EQ(code, 0) << plat::testing::ReadText(dir / "stderr.txt");
  // The Ground 1 heating column gives the yearly sum and the highest hourly value.
  return ColumnOfAYear(results, "qHeating(Ground 1)");
}

}  // namespace

TEST(HeatingSheetRun, APowerLoweredInTheSheetLowersTheHeatingOfTheRun) {
  namespace fs = std::filesystem;
  const fs::path root = plat::testing::TestFolder("zaned-run", "power");
  const char* sourceDir = std::getenv("VEXO_SOURCE_DIR");
  ASSERT_TRUE(sourceDir);
  const fs::path source = fs::path(sourceDir) / "examples" / "office.zan";
  fs::create_directories(root / "before");
  fs::create_directories(root / "after");
  // The unedited model is copied as it stands, as the baseline run.
  fs::copy_file(source, root / "before" / "office.zan");

  ZanTotalModel model;
  model.Read(true, source.string().c_str());
  CurrentModel(nullptr);
  ThermalZone* zone = nullptr;
  for (STEPheader* h = model.Inst(); h && !zone; h = h->NextHead())
    if (h->Type() == ThermalZone::kType && std::string(h->Id()) == "Ground 1") zone = static_cast<ThermalZone*>(h);
  ASSERT_TRUE(zone && zone->has_service);
  System* heating = nullptr;
  // If the zone has several heating systems, the last one found is kept.
  for (STEPlist* n = zone->has_service->First(); n; n = n->next)
    if (static_cast<System*>(n->value.inst)->system_type == HeatSys) heating = static_cast<System*>(n->value.inst);
  ASSERT_TRUE(heating);
  Building* building = nullptr;
  for (STEPheader* h = model.Inst(); h && !building; h = h->NextHead())
    if (h->Type() == Building::kType) building = static_cast<Building*>(h);
  bool changed = false;
  // WhileOpen sets the heating's max power to 0.15 and presses OK inside the sheet that EditSystem
  // opens for the zone.
  edtest::WhileOpen(
      [](QWidget* w) {
        auto* sheet = static_cast<CSystemSheet*>(w);
        Find<QLineEdit>(sheet->componentPage(), "maxPower")->setText("0.15");
        sheet->okButton()->click();
      },
      [&] { changed = EditSystem(zone, heating, building); });
  ASSERT_TRUE(changed);
  // EditSystem must report a change, and the new power must be on the heating component.
  ASSERT_EQ(static_cast<Heating*>(heating->has_component)->max_power, 0.15);
  const fs::path edited = root / "after" / "office.zan";
  // A Write result above zero is taken as success.
  ASSERT_GT(model.Write(edited.string().c_str()), 0);

  const Year before = HeatingOfAYear(root / "before" / "office.zan", root / "before");
  const Year after = HeatingOfAYear(edited, root / "after");
  // The zone needed more than the new power in its coldest hours: it now gets at most that
  // power (hourly means in kW) and much less heat over the year.
  ASSERT_GT(before.highest, 0.15);
  // A tolerance of 1e-9 allows for rounding in the hourly values read from the results.
  EXPECT_LE(after.highest, 0.15 + 1e-9);
  EXPECT_LT(after.sum, 0.75 * before.sum);
}

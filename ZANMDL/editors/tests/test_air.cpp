// The air sheets of a zone: ventilation with its parts and controls, infiltration and venting
// with the air change of their formula and the venting temperature factor.
#include <gtest/gtest.h>

#include <QChartView>
#include <QLabel>
#include <QValueAxis>

#include "editor_test.h"
#include "pages.h"
#include "vexoui/questions.h"
#include "zaneditors/editors.h"
#include "zanmdl/editor_hooks.h"

using namespace zed;
using edtest::Click;
using edtest::Find;
using edtest::ZoneSheet;

namespace {

// Every fan made here gets a pressure rise of 500. The editor's own New gives the exhaust fan 600,
// so the tests can tell which fans were built here and which came from New.
Fan* MakeFan(STEPmodel* m, double supply) {
  auto* f = new Fan(m);
  f->supply = supply;
  f->pressure_rise = 500;
  return f;
}

// A unit with both fans and a recovery unit.
Ventilation* MakeUnit(STEPmodel* m, const char* id) {
  // Each call makes two fresh fans and one recovery unit, so units built here share no parts
  // unless a test links them by hand, as the delete test does.
  auto* v = edtest::Add<Ventilation>(m, id);
  v->has_input_fan = MakeFan(m, 0.1);
  v->has_output_fan = MakeFan(m, 0.09);
  v->has_recovery_unit = new RecoveringUnit(m);
  v->has_recovery_unit->max_heat = 0.7;
  return v;
}

// setText changes the field without emitting editingFinished. Tests that need the page to redraw
// at once emit that signal themselves; the others rely on leaving the page to store the text.
void SetText(CEntityPage* page, const char* field, const QString& text) { Find<QLineEdit>(page, field)->setText(text); }

// A second zone of the building, 5 x 4 x 5 m (100 m3), above the project's room.
ThermalZone* TallZone(edtest::Project& p) {
  // The arguments 10 and 15 give the 5 m height of the comment above the function. The new cell is
  // initialized before use, and the zone it adds is the last in box.zones. Its name "Tall" is the
  // text that the air-source and master-zone combos list.
  fixtures::TopologyBuilder b(&p.model);
  fixtures::RoomParts r = fixtures::AddPrismRoom(b, p.box, {{0, 0}, {5, 0}, {5, 4}, {0, 4}}, 10, 15);
  r.cell->Initialize();
  p.box.zones.back()->Id("Tall");
  return p.box.zones.back();
}

}  // namespace

// ---- Ventilation ---------------------------------------------------------------------------------

TEST(VentilationSheet, APartExistsWhileOneOfItsFourValuesIsNotZero) {
  // The lambda runs inside the ZoneSheet constructor before open(), so the sheet shows this unit
  // when it first appears.
  ZoneSheet s(VentilationSys, [](STEPmodel* m) { return MakeUnit(m, "Unit"); });
  auto* unit = static_cast<Ventilation*>(s.system->has_component);
  Fan* exhaust = unit->has_output_fan;
  CEntityPage* page = s.page(Ventilation::kType);
  // Zeroing all four fields of the exhaust fan makes the page drop that fan when the values are
  // stored, which happens on leaving for the schedule page. The journal then records the old fan
  // as deleted.
  for (const char* f : {"outSupply", "outPressure", "outEfficiency", "outPartToAir"}) SetText(page, f, "0");
  s.activate(s.sheet->schedulePage());
  EXPECT_EQ(unit->has_output_fan, nullptr);
  EXPECT_TRUE(s.sheet->journal().isDeleted(exhaust));
  s.activate(page);
  // One non-zero value brings the part back as a new fan with an empty Id, not as the deleted one.
  SetText(page, "outSupply", "0.2");
  s.activate(s.sheet->schedulePage());
  ASSERT_TRUE(unit->has_output_fan);
  EXPECT_NE(unit->has_output_fan, exhaust);
  EXPECT_STREQ(unit->has_output_fan->Id(), "");
  EXPECT_EQ(unit->has_output_fan->supply, 0.2);
  EXPECT_EQ(unit->has_input_fan->supply, 0.1);  // the other parts as they were

  // A unit without a supply fan shows four zeros and stays without one.
  unit->has_input_fan = nullptr;
  // The supply fan is removed behind the page's back and the page shown again. The page shows the
  // missing fan as four zeros, and storing those zeros keeps the fan absent rather than creating
  // an empty one.
  s.activate(page);
  for (const char* f : {"inSupply", "inPressure", "inEfficiency", "inPartToAir"}) EXPECT_EQ(s.text(page, f), "0") << f;
  s.activate(s.sheet->schedulePage());
  EXPECT_EQ(unit->has_input_fan, nullptr);
}

TEST(VentilationSheet, NewKeepsTheCentralChecksACopyStartsWithoutThemOnOutdoorAir) {
  // The sheet starts without a component. The unit is attached afterwards, and open() rebuilds the
  // sheet so the page starts on it.
  ZoneSheet s(VentilationSys);
  ThermalZone* tall = TallZone(s.p);
  Ventilation* unit = MakeUnit(&s.p.model, "Unit");
  // Both central checks and an air source are set so the test can see which of them New keeps and
  // which Copy resets.
  unit->central_heat = unit->central_cool = true;
  unit->air_source = tall;
  s.system->has_component = unit;
  s.open();
  CEntityPage* page = s.page(Ventilation::kType);
  // New starts from the editor's defaults (supply 0.05, exhaust pressure 600, effectiveness 0.6,
  // heating power 2, surface temperature 5). It still carries over both central checks from the
  // unit shown before it.
  Click(page, "new");
  auto* made = static_cast<Ventilation*>(page->current());
  EXPECT_TRUE(made->central_heat && made->central_cool);
  ASSERT_TRUE(made->has_input_fan && made->has_output_fan && made->has_recovery_unit);
  EXPECT_EQ(made->has_input_fan->supply, 0.05);
  EXPECT_EQ(made->has_output_fan->pressure_rise, 600);
  EXPECT_EQ(made->has_recovery_unit->max_effectiveness, 0.6);
  EXPECT_EQ(made->max_heating_power, 2);
  EXPECT_EQ(made->surface_temp, 5);

  // Copy works on the chosen entity, so "Unit" is chosen first. The copy gets fans of its own (a
  // different input fan pointer) with the same values. Its central checks and air source are
  // reset.
  edtest::Choose(page->chooser()->combo(), "Unit");
  Click(page, "copy");
  auto* copy = static_cast<Ventilation*>(page->current());
  ASSERT_NE(copy, unit);
  EXPECT_FALSE(copy->central_heat || copy->central_cool);
  EXPECT_EQ(copy->air_source, nullptr);
  ASSERT_TRUE(copy->has_input_fan && copy->has_output_fan && copy->has_recovery_unit);
  EXPECT_NE(copy->has_input_fan, unit->has_input_fan);
  EXPECT_EQ(copy->has_output_fan->supply, 0.09);
  EXPECT_EQ(copy->has_recovery_unit->max_heat, 0.7);
}

TEST(VentilationSheet, TheAirSourceIsAnotherZoneOrOutdoorAndIsWrittenWhenChosen) {
  ZoneSheet s(VentilationSys);
  ThermalZone* tall = TallZone(s.p);
  Ventilation* unit = MakeUnit(&s.p.model, "Unit");
  // The unit's own zone is not in the air-source list, so the combo shows no selection (index -1)
  // rather than a wrong entry.
  unit->air_source = s.p.zone;  // its own zone, which the list does not offer
  s.system->has_component = unit;
  s.open();
  CEntityPage* page = s.page(Ventilation::kType);
  auto* source = Find<QComboBox>(page, "airSource");
  QStringList items;
  for (int i = 0; i < source->count(); ++i) items << source->itemText(i);
  // The list is "Outdoor" followed by the building's other zones, here only the tall one.
  EXPECT_EQ(items, (QStringList{"Outdoor", "Tall"}));
  EXPECT_EQ(source->currentIndex(), -1);
  // Choosing writes air_source straight into the unit, so the page does not count as modified
  // afterwards.
  edtest::Choose(source, "Tall");
  EXPECT_EQ(unit->air_source, tall);
  EXPECT_FALSE(page->isModified());
}

TEST(VentilationSheet, DeleteTakesTheUnitsOwnPartsAlong) {
  ZoneSheet s(VentilationSys, [](STEPmodel* m) { return MakeUnit(m, "Used"); });
  Ventilation* spare = MakeUnit(&s.p.model, "Spare");
  Ventilation* other = MakeUnit(&s.p.model, "Other");
  // Both units now point at one recovery unit, so deleting "Spare" must leave that part in place.
  other->has_recovery_unit = spare->has_recovery_unit;  // read from a file: one unit for two
  auto* used = static_cast<Ventilation*>(s.system->has_component);
  s.open();
  CEntityPage* page = s.page(Ventilation::kType);
  // ScriptedQuestions answers the message boxes the page raises. Without a scripted answer,
  // deleting the unit in use is refused.
  vui::ScriptedQuestions q;
  Click(page, "delete");  // in use: refused, nothing goes
  EXPECT_FALSE(s.sheet->journal().isDeleted(used) || s.sheet->journal().isDeleted(used->has_input_fan));
  edtest::Choose(page->chooser()->combo(), "Spare");
  // "Spare" is unused, so the confirmation is answered yes and the unit goes together with its
  // fans.
  q.answer(plat::IDYES);
  Click(page, "delete");
  ModelJournal& j = s.sheet->journal();
  EXPECT_TRUE(j.isDeleted(spare) && j.isDeleted(spare->has_input_fan) && j.isDeleted(spare->has_output_fan));
  // "Other" still refers to the shared recovery unit, so it stays out of the journal's deleted
  // set.
  EXPECT_FALSE(j.isDeleted(other->has_recovery_unit));
}

TEST(VentilationSheet, OpensFromTheZoneWithItsTabsInOrder) {
  struct Case {
    SysType kind;
    QStringList tabs;
  };
  const Case cases[] = {
      {VentilationSys,
       {"Ventilation", "Schedule", "InletCtrl", "ZoneTempCtrl", "MoistureCtrl", "VAVCtrl", "VAV2Ctrl (BETA)", "NvCoolCtrl",
        "NightCoolCtrl", "ReturnAirCtrl", "Time"}},
      {InfiltSys, {"Infiltration", "Schedule", "DayProfile", "Time"}},
      {VentingSys, {"Venting", "Schedule", "VentingCtrl", "Time"}},
  };
  // RegisterEditors installs the hooks the model calls, so SelectSystem opens the sheet.
  // SetEditorHooks({}) at the end removes them, so later tests start without editors.
  RegisterEditors();
  for (const Case& c : cases) {
    edtest::Project p;
    auto* system = edtest::Add<System>(&p.model, "Air");
    system->system_type = c.kind;
    QStringList tabs;
    QString caption;
    // The drive lambda runs on a zero timer inside the modal loop that SelectSystem starts. It
    // reads the tabs and rejects the sheet, which makes SelectSystem return false.
    edtest::WhileOpen(
        [&](QWidget* w) {
          auto* sheet = static_cast<CSystemSheet*>(w);
          caption = sheet->windowTitle();
          for (int i = 0; i < sheet->pageCount(); ++i) tabs << sheet->page(i)->title();
          sheet->reject();
        },
        [&] { EXPECT_FALSE(p.zone->SelectSystem(system, p.box.building, 0)); });
    EXPECT_EQ(tabs, c.tabs);
    // The window caption is the first tab's title, for example "Infiltration" for the infiltration
    // sheet.
    EXPECT_EQ(caption, c.tabs.front());
  }
  zanmdl::SetEditorHooks({});
}

// ---- Ventilation controls -------------------------------------------------------------------------

TEST(VentilationControls, TheInletCurveThroughItsTwoPointsAndTheYAxisByTheDegree) {
  ZoneSheet s(VentilationSys);
  auto* inlet = edtest::Add<InletCtrl>(&s.p.model, "Inlet");
  inlet->te1 = -12;
  inlet->tinl1 = 26;
  inlet->te2 = 8;
  inlet->tinl2 = 22;
  edtest::AddSchedule(s.system, inlet, s.p.always);
  s.open();
  CEntityPage* page = s.page(InletCtrl::kType);
  s.activate(page);
  // The curve runs flat 2 K beyond each given point: te1 -12 at 26 starts at -14, and te2 8 at 22
  // ends at 10. The y range pads the extremes 22 and 26 by one degree each, giving 21 to 27, with
  // one tick per degree.
  const std::vector<QPointF> want = {{-14, 26}, {-12, 26}, {8, 22}, {10, 22}};
  ASSERT_EQ(page->curve()->points().size(), 1u);
  EXPECT_EQ(page->curve()->points()[0], want);
  EXPECT_EQ(page->curve()->yRange(), std::make_pair(21.0, 27.0));
  auto* y = qobject_cast<QValueAxis*>(page->curve()->view()->chart()->axes(Qt::Vertical).front());
  EXPECT_EQ(y->tickCount(), 7);  // six divisions
  // The slopes lift the outer points; leaving a field redraws from what it holds.
  SetText(page, "slopeBefore1", "0.5");
  // With slopeBefore1 0.5, the outer point 2 K before te1 rises by 0.5 x 2 = 1 to 27. The top of
  // the y range follows to 28.
  emit Find<QLineEdit>(page, "slopeBefore1")->editingFinished();
  EXPECT_EQ(page->curve()->points()[0].front(), QPointF(-14, 27));
  EXPECT_EQ(page->curve()->yRange(), std::make_pair(21.0, 28.0));
}

TEST(VentilationControls, OnlyTheControlPageOpenedLastIsLinked) {
  ZoneSheet s(VentilationSys);
  auto* zoneTemp = edtest::Add<ZoneTempCtrl>(&s.p.model, "Room");
  auto* inlet = edtest::Add<InletCtrl>(&s.p.model, "Inlet");
  edtest::AddSchedule(s.system, zoneTemp, s.p.always);
  s.open();
  CEntityPage* page = s.page(InletCtrl::kType);
  s.activate(page);
  // A control page that does not hold the schedule's control opens empty, with its fields disabled
  // and its chart hidden until an entity is chosen.
  EXPECT_EQ(page->current(), nullptr);
  EXPECT_FALSE(Find<QLineEdit>(page, "te1")->isEnabled());
  EXPECT_TRUE(page->curve()->view()->isHidden());
  edtest::Choose(page->chooser()->combo(), "Inlet");
  EXPECT_FALSE(page->curve()->view()->isHidden());
  EXPECT_TRUE(Find<QLineEdit>(page, "te1")->isEnabled());
  // Picked, then another control page opened: OK keeps the schedule's control.
  s.activate(s.page(ZoneTempCtrl::kType));
  s.sheet->apply();
  EXPECT_EQ(s.sheet->ScheduleControl(), zoneTemp);
  s.activate(page);
  // When the pick is made on the control page shown last, OK links the inlet control to the
  // schedule.
  edtest::Choose(page->chooser()->combo(), "Inlet");
  s.sheet->okButton()->click();
  EXPECT_EQ(s.sheet->ScheduleControl(), inlet);
}

TEST(VentilationControls, NewGivesEachPagesDefaults) {
  struct Case {
    int type;
    std::vector<std::pair<const char*, QString>> fields;
  };
  const Case cases[] = {
      {InletCtrl::kType, {{"partOfNomFlow", "1"}, {"te1", "-12"}, {"tinl1", "26"}, {"te2", "8"}, {"tinl2", "22"}, {"inletAirHum", "0.07"}}},
      {ZoneTempCtrl::kType,
       {{"minAirTemp", "17"}, {"maxAirTemp", "40"}, {"heatingSetPoint", "22"}, {"coolingSetPoint", "25"}, {"inletAirHum", "0.007"}}},
      {MoistureCtrl::kType, {{"minInletTemp", "12"}, {"reheatingSetPoint", "21"}, {"dehumidifySetPoint", "60"}, {"humidifySetPoint", "30"}}},
      {VavCtrl::kType, {{"maxFactor", "3"}, {"minInletAirTemp", "16"}, {"maxInletAirTemp", "50"}, {"airSetPoint", "20"}, {"coolingSetPoint", "24"}}},
      {Vav2Ctrl::kType, {{"maxFactor", "3"}, {"te1", "-12"}, {"minInletAirTemp", "16"}, {"airSetPoint", "20"}, {"maxInletAirTemp", "50"}}},
      {NvvkCtrl::kType, {{"vavMax", "12"}, {"minInletTemp", "19"}, {"dt", "50"}, {"setp", "21"}, {"maxWaterTemp", "70"}}},
      {NightCoolCtrl::kType, {{"topSetPoint", "21"}, {"topTeDif", "3"}, {"topSetpDif", "3"}, {"minInletAirTemp", "14"}}},
      {RacCtrl::kType, {{"maxReturnRatio", "1"}, {"setpCo2", "400"}, {"setpHum", "30"}, {"setpDehum", "70"}, {"setpTemp", "20"}}},
  };
  // Each case opens a fresh sheet. SCOPED_TRACE prints the type number with any failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ZoneSheet s(VentilationSys);
    CEntityPage* page = s.page(c.type);
    s.activate(page);
    Click(page, "new");
    ASSERT_TRUE(page->current());
    for (auto& [field, text] : c.fields) EXPECT_EQ(s.text(page, field), text) << field;
  }
  // The hidden values of the second VAV page are kept, not shown.
  ZoneSheet s(VentilationSys);
  // isVisibleTo is checked against the page itself because inactive pages are hidden, which would
  // make isVisible false for any field.
  EXPECT_FALSE(Find<QLineEdit>(s.page(Vav2Ctrl::kType), "maxInletAirTemp")->isVisibleTo(s.page(Vav2Ctrl::kType)));
  EXPECT_FALSE(Find<QCheckBox>(s.page(RacCtrl::kType), "tropical")->isVisibleTo(s.page(RacCtrl::kType)));
}

TEST(VentilationControls, InletLimitsCloserThanADegreeWarnOnLeavingAndAreKept) {
  ZoneSheet s(VentilationSys);
  CEntityPage* page = s.page(VavCtrl::kType);
  vui::ScriptedQuestions q;
  s.activate(page);
  // A new VAV control has a minimum of 16 and a maximum of 50, far apart, so leaving the page asks
  // nothing.
  Click(page, "new");
  s.activate(s.sheet->schedulePage());
  EXPECT_TRUE(q.asked().empty());
  auto* made = static_cast<VavCtrl*>(page->current());
  // Coming back shows the schedule's control, which is none, so the new control is chosen again by
  // its name.
  s.activate(page);  // starts again from the schedule's control (none)
  edtest::Choose(page->chooser()->combo(), Name(made));
  // 49.5 is within 1 °C of the maximum of 50. Leaving warns once, and the value is stored anyway.
  SetText(page, "minInletAirTemp", "49.5");
  s.activate(s.sheet->schedulePage());
  ASSERT_EQ(q.asked().size(), 1u);
  EXPECT_EQ(q.asked()[0].text, "Min Inlet Temp > Max Inlet Temp - 1 °C");
  EXPECT_EQ(q.asked()[0].caption, "Warning");
  EXPECT_EQ(made->min_inlet_air_temp, 49.5);

  // One read without a maximum shows and keeps 50.
  ZoneSheet r(VentilationSys);
  // max_inlet_air_temp is left unset. The page shows 50, and storing writes 50 back into the
  // control.
  auto* read = edtest::Add<VavCtrl>(&r.p.model, "Read");
  read->max_factor = 2;
  read->min_inlet_air_temp = 16;
  edtest::AddSchedule(r.system, read, r.p.always);
  r.open();
  r.activate(r.page(VavCtrl::kType));
  EXPECT_EQ(r.text(r.page(VavCtrl::kType), "maxInletAirTemp"), "50");
  r.activate(r.sheet->schedulePage());
  EXPECT_EQ(read->max_inlet_air_temp, 50);
}

TEST(VentilationControls, NightCoolingComponentsAndTheSensorsConstructions) {
  ZoneSheet s(VentilationSys);
  // The wall belongs to another model, so it is never among the room elements the construction
  // list offers.
  ZanTotalModel other;
  auto* elsewhere = edtest::Add<Wall>(&other, "Elsewhere");
  auto* night = edtest::Add<NightCoolCtrl>(&s.p.model, "Night");
  night->vent_components = 5;
  night->sensor_const = elsewhere;
  s.p.zone->Id("Box");
  edtest::AddSchedule(s.system, night, s.p.always);
  s.open();
  CEntityPage* page = s.page(NightCoolCtrl::kType);
  s.activate(page);
  // vent_components 5 shows the recovery and cooling coil boxes checked. Checking the humidifier
  // then stores 13, so the humidifier is expected to add 8.
  const std::pair<const char*, bool> boxes[] = {
      {"recovery", true}, {"heatingCoil", false}, {"coolingCoil", true}, {"humidifier", false}, {"fans", false}};
  for (auto [name, on] : boxes) EXPECT_EQ(Find<QCheckBox>(page, name)->isChecked(), on) << name;
  // Without a sensor zone only "(None)" is offered and the stored construction stays.
  auto* constructions = Find<QComboBox>(page, "sensorConst");
  EXPECT_EQ(constructions->count(), 1);
  EXPECT_EQ(night->sensor_const, elsewhere);
  // With the zone as sensor, its room's elements are offered and a stranger is let go.
  edtest::Choose(Find<QComboBox>(page, "sensor"), "Box");
  EXPECT_EQ(night->sensor, s.p.zone);
  EXPECT_GT(constructions->count(), 1);
  EXPECT_EQ(night->sensor_const, nullptr);
  Find<QCheckBox>(page, "humidifier")->setChecked(true);
  s.activate(s.sheet->schedulePage());
  EXPECT_EQ(night->vent_components, 13);
}

TEST(VentilationControls, HeatingAboveCoolingSetPointShowsTheRedWarning) {
  ZoneSheet s(VentilationSys);
  ThermalZone* tall = TallZone(s.p);
  auto* room = edtest::Add<ZoneTempCtrl>(&s.p.model, "Room");
  room->heating_set_point = 22;
  room->cooling_set_point = 25;
  edtest::AddSchedule(s.system, room, s.p.always);
  s.open();
  CEntityPage* page = s.page(ZoneTempCtrl::kType);
  s.activate(page);
  auto* warning = Find<QLabel>(page, "setPointWarning");
  EXPECT_TRUE(warning->isHidden());
  // A heating set point of 26, above the cooling set point of 25, shows the label once
  // editingFinished fires. The value is still stored.
  SetText(page, "heatingSetPoint", "26");
  emit Find<QLineEdit>(page, "heatingSetPoint")->editingFinished();
  EXPECT_FALSE(warning->isHidden());
  EXPECT_EQ(room->heating_set_point, 26);
  // A master zone takes the temperatures over.
  edtest::Choose(Find<QComboBox>(page, "masterZone"), "Tall");
  EXPECT_EQ(room->inlet_zone, tall);
  EXPECT_FALSE(Find<QLineEdit>(page, "heatingSetPoint")->isEnabled());
  EXPECT_TRUE(Find<QLineEdit>(page, "partOfNomFlow")->isEnabled());
}

// ---- Ranges of every air and shading page ------------------------------------------------------------

TEST(AirSheets, ValuesOutOfRangeKeepThePage) {
  struct Case {
    SysType sheet;
    int type;
    const char* field;
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {VentilationSys, Ventilation::kType, "coolingPower", "1", "Please enter a number between -1e+20 and 0."},
      {VentilationSys, VavCtrl::kType, "maxFactor", "0.5", "Please enter a number between 1 and 1000."},
      {VentilationSys, Vav2Ctrl::kType, "maxFactor", "1001", "Please enter a number between 1 and 1000."},
      {VentingSys, Venting::kType, "maxWind", "1001", "Please enter a number between 0 and 1000."},
      {VentingSys, VentingCtrl::kType, "setPointCo2", "100001", "Please enter a number between 0 and 100000."},
      {ShadingSys, Shading::kType, "coefficient", "1.5", "Please enter a number between 0 and 1."},
      {ShadingSys, ShadingCtrl::kType, "factor", "-0.1", "Please enter a number between 0 and 1."},
  };
  // In each case New is pressed, one value just outside the field's range is typed, and the test
  // tries to leave. The sheet stays on the page, and the last question is the range message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    ZoneSheet s(c.sheet);
    CEntityPage* page = s.page(c.type);
    s.activate(page);
    Click(page, "new");
    // maxWind stays disabled until a natural ventilation kind is chosen, so "Cross" is picked
    // first to make its range check apply.
    if (c.type == Venting::kType) edtest::Choose(Find<QComboBox>(page, "natvent"), "Cross");  // the wind limit counts
    vui::ScriptedQuestions q;
    SetText(page, c.field, c.value);
    s.activate(s.sheet->schedulePage());
    EXPECT_EQ(s.sheet->activePage(), page);
    ASSERT_FALSE(q.asked().empty());
    EXPECT_EQ(q.asked().back().text, c.message);
  }
}

// ---- Infiltration and venting ---------------------------------------------------------------------------

TEST(AirChangePreview, TheFormulaAtFourAndTenKelvin) {
  struct Case {
    SysType sheet;
    int type;
    std::vector<std::pair<const char*, const char*>> fields;  // typed after New
    const char* n4;
    const char* n10;
  };
  const Case cases[] = {
      {InfiltSys, Infiltration::kType, {{"basicAirChange", "0.5"}, {"tempFactor", "0.04"}, {"tempPower", "0.5"}, {"windFactor", "0.04"}},
       "N4 = 0.74 /h", "N10 = 0.786491 /h"},
      {VentingSys, Venting::kType, {}, "N4 = 4 /h", "N10 = 4.11623 /h"},
      {VentingSys, Venting::kType, {{"maxAirChange", "4.05"}}, "N4 = 4 /h", "N10 = 4.05 /h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n10);
    ZoneSheet s(c.sheet);
    CEntityPage* page = s.page(c.type);
    // Before New the page has no entity, so both labels are empty.
    EXPECT_EQ(Find<QLabel>(page, "n4")->text(), "");
    Click(page, "new");
    // editingFinished after each field recomputes the labels at 4 K and 10 K. For infiltration,
    // N10 - N4 = 0.046491 = 0.04 x (sqrt 10 - sqrt 4), which is the temperature term with power
    // 0.5. In the last case, maxAirChange 4.05 caps N10 while N4 = 4 stays below the cap.
    for (auto& [field, value] : c.fields) {
      SetText(page, field, value);
      emit Find<QLineEdit>(page, field)->editingFinished();
    }
    EXPECT_EQ(Find<QLabel>(page, "n4")->text(), c.n4);
    EXPECT_EQ(Find<QLabel>(page, "n10")->text(), c.n10);
  }
}

TEST(VentingSheet, NaturalVentilationTurnsTheFormulaOff) {
  ZoneSheet s(VentingSys);
  CEntityPage* page = s.page(Venting::kType);
  Click(page, "new");
  EXPECT_TRUE(Find<QLineEdit>(page, "basicAirChange")->isEnabled());
  EXPECT_FALSE(Find<QLineEdit>(page, "maxWind")->isEnabled());
  // "(Automatic)" stores natvent 1. The formula fields, their button and the labels go disabled or
  // blank, while the wind and air-change limits become editable.
  edtest::Choose(Find<QComboBox>(page, "natvent"), "(Automatic)");
  EXPECT_EQ(static_cast<Venting*>(page->current())->natvent, 1);
  EXPECT_EQ(Find<QLabel>(page, "n4")->text(), "");
  EXPECT_EQ(Find<QLabel>(page, "n10")->text(), "");
  for (const char* f : {"basicAirChange", "tempFactor", "tempPower", "windFactor"}) EXPECT_FALSE(Find<QLineEdit>(page, f)->isEnabled()) << f;
  EXPECT_FALSE(Find<QPushButton>(page, "tempFactorButton")->isEnabled());
  EXPECT_TRUE(Find<QLineEdit>(page, "maxWind")->isEnabled());
  EXPECT_TRUE(Find<QLineEdit>(page, "maxAirChange")->isEnabled());
}

TEST(VentingSheet, TheTemperatureFactorOfTheOpenings) {
  ZoneSheet s(VentingSys, [](STEPmodel* m) { return edtest::Add<Venting>(m, "Venting7"); });
  // owner is set before open() rebuilds the sheet, so the sheet works for the tall zone rather
  // than the project's room.
  s.owner = TallZone(s.p);  // 100 m3
  s.open();
  auto* venting = static_cast<Venting*>(s.system->has_component);
  CEntityPage* page = s.page(Venting::kType);
  SetText(page, "tempPower", "0.5");
  QString first, calculated;
  // The button opens a modal dialog that shows 0 before calculate is pressed. Its result for these
  // inputs is checked against 3.30127.
  edtest::WhileOpen(
      [&](QWidget* dlg) {
        first = Find<QLabel>(dlg, "result")->text();
        const std::pair<const char*, const char*> values[] = {{"dh", "1"}, {"inAEff", "0.5"}, {"outAEff", "0.5"}, {"epsilon", "1"}};
        for (auto [f, v] : values) Find<QLineEdit>(dlg, f)->setText(v);
        Click(dlg, "calculate");
        calculated = Find<QLabel>(dlg, "result")->text();
        static_cast<QDialog*>(dlg)->accept();
      },
      [&] { Click(page, "tempFactorButton"); });
  // Pressing the button gives the venting a geometry named after it with "Geom" appended.
  ASSERT_TRUE(venting->has_venting_geometry);
  EXPECT_STREQ(venting->has_venting_geometry->Id(), "Venting7Geom");
  EXPECT_EQ(first, "0");
  EXPECT_EQ(calculated, "3.30127");
  EXPECT_NEAR(vui::ParseNumber(s.text(page, "tempFactor")).value(), 3.30127, 1e-5);
  // The dialog's value lands in the field first; the venting gets it only when the page is left.
  s.activate(s.sheet->schedulePage());
  EXPECT_NEAR(venting->temp_factor, 3.30127, 1e-5);
  // A copy has no geometry of its own.
  s.activate(page);
  // A copy is made without the source's geometry.
  Click(page, "copy");
  EXPECT_EQ(static_cast<Venting*>(page->current())->has_venting_geometry, nullptr);
}

TEST(AirSheets, AControlMadeForASystemWithoutSchedulesIsLinkedByOk) {
  struct Case {
    SysType kind;
    int type, component;
  };
  const Case cases[] = {{VentingSys, VentingCtrl::kType, Venting::kType}, {ShutterSys, TempCtrl::kType, Shutter::kType}};
  for (auto [kind, type, component] : cases) {
    SCOPED_TRACE(type);
    ZoneSheet s(kind);
    CEntityPage* page = s.page(type);
    s.activate(page);
    Click(page, "new");
    STEPheader* made = page->current();
    s.activate(s.page(component));
    // New on the component page must not change the control page's current entity. OK then links
    // the new control even though the system started without schedules.
    Click(s.sheet->activePage(), "new");
    s.activate(page);
    EXPECT_EQ(page->current(), made);
    s.sheet->okButton()->click();
    EXPECT_EQ(s.sheet->ScheduleControl(), made);
  }
}

TEST(VentingSheet, TheControlPageShowsTheSchedulesControlAgainWhenComingBack) {
  ZoneSheet s(VentingSys, [](STEPmodel* m) { return edtest::Add<Venting>(m, "Window"); });
  auto* cool = edtest::Add<VentingCtrl>(&s.p.model, "Cool");
  edtest::Add<VentingCtrl>(&s.p.model, "Warm");
  edtest::AddSchedule(s.system, cool, s.p.always);
  s.open();
  CEntityPage* page = s.page(VentingCtrl::kType);
  s.activate(page);
  // Choosing another control only shows it. Nothing is modified, and coming back from the schedule
  // page shows the schedule's control again.
  edtest::Choose(page->chooser()->combo(), "Warm");
  EXPECT_FALSE(page->isModified());
  s.activate(s.sheet->schedulePage());
  s.activate(page);
  EXPECT_EQ(page->current(), cool);
  // New stores the shown one first and keeps the CO2 set point it shows.
  SetText(page, "setPointCo2", "800");
  // New first stores the CO2 value typed for the shown control. The new control then starts with
  // set point 23 and keeps the shown 800.
  Click(page, "new");
  EXPECT_EQ(cool->set_point_co2, 800);
  EXPECT_EQ(s.text(page, "setPoint"), "23");
  EXPECT_EQ(s.text(page, "setPointCo2"), "800");
  // Apply without a control leaves the schedule without one.
  page->setCurrent(nullptr);
  s.sheet->apply();
  EXPECT_EQ(s.sheet->ScheduleControl(), nullptr);
}

// The system sheets of a zone, each from its table: defaults of New, enabling, curves, units
// and which control OK applies.
#include <gtest/gtest.h>

#include <QChartView>
#include <QLabel>

#include "editor_test.h"
#include "pages.h"
#include "sheettables.h"
#include "vexoui/questions.h"
#include "zaneditors/editors.h"
#include "zanmdl/editor_hooks.h"
#include "platform/settings.h"
#include <unistd.h>

using namespace zed;
using edtest::Click;
using edtest::Find;
using edtest::ZoneSheet;


// Each case opens a fresh sheet of its own kind. HeatingCtrl appears under both HeatSys and
// CoolSys with different defaults (designTemp -12 against 26, minPower 0.5 against -0.5, teMin 17
// against 10), so the same control type takes its defaults from the sheet it is on.
TEST(SystemSheets, NewGivesEachPagesDefaults) {
  struct Case {
    SysType sheet;
    int type;
    std::vector<std::pair<const char*, QString>> fields;
  };
  const Case cases[] = {
      {LightSys, Lighting::kType, {{"task", "0.05"}, {"general", "0.2"}, {"generalLux", "200"}, {"daylightLimit", "0.2"}, {"exhaustPart", "0"}}},
      {LightSys, LightCtrl::kType, {{"factor", "1"}, {"sunLimit", "0.1"}, {"tempMax", "28"}, {"solarLimit", "0.2"}}},
      {LightSys, DaylightCtrl::kType, {{"daylightLevel", "200"}, {"switchOff", "0"}}},
      {EquipSys, Equipment::kType, {{"heatLoad", "0.3"}, {"partToAir", "0.5"}}},
      {MoistureSys, MoistureLoad::kType, {{"load", "0.5"}, {"windSpeed", "0.1"}}},
      {HeatSys, Heating::kType, {{"maxPower", "1"}, {"fixedPart", "0"}, {"partToAir", "0.6"}}},
      {HeatSys, HeatingCtrl::kType, {{"designTemp", "-12"}, {"factor", "1"}, {"minPower", "0.5"}, {"setPoint", "25"}, {"teMin", "17"}}},
      {HeatSys, FloorHeatCtrl::kType, {{"designTemp", "-12"}, {"maxSurfTemp", "20"}, {"minPower", "1"}, {"l", "1"}, {"ls", "0.5"}, {"rs", "0"}}},
      {CoolSys, Cooling::kType, {{"maxPower", "-1"}, {"partToAir", "0.6"}}},
      {CoolSys, HeatingCtrl::kType, {{"designTemp", "26"}, {"minPower", "-0.5"}, {"setPoint", "25"}, {"teMin", "10"}}},
      {CoolSys, FanCoilCtrl::kType, {{"designTemp", "26"}, {"factor", "1"}, {"setPoint", "25"}, {"tempCoil", "5"}}},
      {MixSys, Mixing::kType, {{"airFlow", "0.05"}}},
      {MixSys, MixingCtrl::kType, {{"factor", "1"}, {"tempLimit", "20"}, {"tempDifference", "0"}, {"minOutdoorTemp", "5"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ZoneSheet s(c.sheet);
    CEntityPage* page = s.page(c.type);
    // ASSERT_TRUE stops the test here if the sheet has no page of this type, because the page is
    // used at once.
    ASSERT_TRUE(page);
    s.activate(page);
    Click(page, "new");
    ASSERT_TRUE(page->current());
    for (auto& [field, text] : c.fields) EXPECT_EQ(s.text(page, field), text) << field;
  }
  // light_type is not a field text, so it is checked on the object that New made.
  ZoneSheet light(LightSys);
  Click(light.page(Lighting::kType), "new");
  EXPECT_EQ(static_cast<Lighting*>(light.page(Lighting::kType)->current())->light_type, 1);  // Fluorescent
}

TEST(SystemSheets, HeatingCurveHasASecondSeriesForTheFixedPart) {
  // The radiator gives a maximum power of 2 and a fixed part of 0.4. The thermostat below supplies
  // the outdoor temperatures of the curve's corners.
  ZoneSheet s(HeatSys, [](STEPmodel* m) {
    auto* radiator = edtest::Add<Heating>(m, "Rad");
    radiator->max_power = 2;
    radiator->fixed_part = 0.4;
    return radiator;
  });
  auto* thermostat = edtest::Add<HeatingCtrl>(&s.p.model, "T");
  thermostat->factor = 1;
  thermostat->design_temp = -12;
  thermostat->te_min = 17;
  thermostat->min_power = 0.5;
  edtest::AddSchedule(s.system, thermostat, s.p.always);
  s.open();
  CEntityPage* ctrl = s.page(HeatingCtrl::kType);
  s.activate(ctrl);
  const auto pts = ctrl->curve()->points();
  ASSERT_EQ(pts.size(), 2u);
  // Worked through: the full series holds max_power 2 at design_temp -12 and min_power 0.5 at
  // te_min 17, with flat ends two degrees beyond each corner (-14 and 19). The second series is
  // the fixed part of each point: 2 * 0.4 = 0.8 and 0.5 * 0.4 = 0.2.
  const std::vector<QPointF> full = {{-14, 2}, {-12, 2}, {17, 0.5}, {19, 0.5}};
  const std::vector<QPointF> part = {{-14, 0.8}, {-12, 0.8}, {17, 0.2}, {19, 0.2}};
  EXPECT_EQ(pts[0], full);
  // The fixed-part points are compared with EXPECT_DOUBLE_EQ because products such as 0.5 * 0.4
  // need not be exact in binary floating point.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(pts[1][i].x(), part[i].x());
    EXPECT_DOUBLE_EQ(pts[1][i].y(), part[i].y());
  }
  // For points between 0.2 and 2 the chart's y range is -1 to 3.
  EXPECT_EQ(ctrl->curve()->yRange(), std::make_pair(-1.0, 3.0));
}

TEST(SystemSheets, FloorHeatingCurveWithoutAComponentAndItsControlAppliedAtOk) {
  // The heating sheet has no component here; only a floor heating control applied by the schedule.
  ZoneSheet s(HeatSys);
  auto* made = edtest::Add<FloorHeatCtrl>(&s.p.model, "Floor");
  made->factor = 1;
  made->design_temp = -12;
  made->te_min = 17;
  made->min_power = 1;
  edtest::AddSchedule(s.system, made, s.p.always);
  s.open();
  CEntityPage* heat = s.page(HeatingCtrl::kType);
  CEntityPage* floor = s.page(FloorHeatCtrl::kType);
  s.activate(heat);
  // New on the heating control page comes first, and the floor page is opened after it. OK then
  // applies the floor page's control, the one opened last.
  Click(heat, "new");
  s.activate(floor);
  // With no component the design-temperature corner has power 0, and min_power 1 sets the te_min
  // corner, so the line rises from 0 at -12 to 1 at 17, with the same two-degree flat ends.
  const std::vector<QPointF> want = {{-14, 0}, {-12, 0}, {17, 1}, {19, 1}};
  ASSERT_EQ(floor->curve()->points().size(), 1u);
  EXPECT_EQ(floor->curve()->points()[0], want);
  s.sheet->okButton()->click();
  EXPECT_EQ(s.sheet->ScheduleControl(), floor->current());
}

TEST(SystemSheets, UnitLabelsFollowTheComponentOnceStored) {
  // unit 1 on the radiator makes the power labels read W/m².
  ZoneSheet s(HeatSys, [](STEPmodel* m) {
    auto* radiator = edtest::Add<Heating>(m, "Rad");
    radiator->unit = 1;
    return radiator;
  });
  CEntityPage* comp = s.page(Heating::kType);
  EXPECT_EQ(Find<QLabel>(comp, "maxPowerLabel")->text(), "MaxPow (W/m²)");
  s.activate(s.page(HeatingCtrl::kType));  // leaving the heating page stores it
  // The control page's label follows the unit only after the heating page has been stored.
  EXPECT_EQ(Find<QLabel>(s.page(HeatingCtrl::kType), "minPowerLabel")->text(), "MinPow (W/m²)");
}

TEST(SystemSheets, FanCoilCurveAndItsHiddenRule) {
  // The cooler's max_power of -5 and the coil's design_temp 26 and temp_coil 5 set the corners of
  // the fan coil curve.
  ZoneSheet s(CoolSys, [](STEPmodel* m) {
    auto* cooler = edtest::Add<Cooling>(m, "Cooler");
    cooler->max_power = -5;
    return cooler;
  });
  auto* coil = edtest::Add<FanCoilCtrl>(&s.p.model, "Coil");
  coil->factor = 1;
  coil->design_temp = 26;
  coil->temp_coil = 5;
  edtest::AddSchedule(s.system, coil, s.p.always);
  s.open();
  CEntityPage* fan = s.page(FanCoilCtrl::kType);
  s.activate(fan);
  // Worked through: power is 0 up to the coil temperature 5 and falls to max_power -5 at
  // design_temp 26, with flat ends at 3 and 28. The y range then runs from one below -5 to one
  // above 0.
  const std::vector<QPointF> want = {{3, 0}, {5, 0}, {26, -5}, {28, -5}};
  ASSERT_EQ(fan->curve()->points().size(), 1u);
  EXPECT_EQ(fan->curve()->points()[0], want);
  EXPECT_EQ(fan->curve()->yRange(), std::make_pair(-6.0, 1.0));

  // On a sheet with no cooling in the model the curve view stays hidden after New, and is still
  // hidden after a cooling is made on the component page.
  ZoneSheet bare(CoolSys);
  CEntityPage* fan2 = bare.page(FanCoilCtrl::kType);
  bare.activate(fan2);
  Click(fan2, "new");
  EXPECT_TRUE(fan2->curve()->view()->isHidden());
  bare.activate(bare.page(Cooling::kType));
  Click(bare.page(Cooling::kType), "new");
  bare.activate(fan2);
  EXPECT_TRUE(fan2->curve()->view()->isHidden());
}

TEST(SystemSheets, CoolingApplyWithoutAComponentKeepsTheSystems) {
  ZoneSheet s(CoolSys, [](STEPmodel* m) { return edtest::Add<Cooling>(m, "Cooler"); });
  Component* cooler = s.system->has_component;
  // Clearing the cooling page's current entry before OK must not take the component away from the
  // system.
  s.page(Cooling::kType)->setCurrent(nullptr);
  s.sheet->okButton()->click();
  EXPECT_EQ(s.system->has_component, cooler);
}

TEST(SystemSheets, CoolingAppliesTheHeatCoolControlWhenNoControlPageWasVisited) {
  ZoneSheet s(CoolSys, [](STEPmodel* m) { return edtest::Add<Cooling>(m, "Cooler"); });
  auto* ctrl = edtest::Add<HeatingCtrl>(&s.p.model, "CoolCtrl");
  // The control page is opened and then left for the cooling page. Its current entry is set only
  // afterwards, yet OK still applies that HeatingCtrl.
  s.activate(s.page(HeatingCtrl::kType));
  s.activate(s.page(Cooling::kType));
  s.page(HeatingCtrl::kType)->setCurrent(ctrl);
  s.sheet->okButton()->click();
  EXPECT_EQ(s.sheet->ScheduleControl(), ctrl);
}

TEST(SystemSheets, MoistureEnablingFollowsTheEvaporationModel) {
  struct Case {
    const char* model;
    bool load, wind, water;
  };
  // Disabled turns on only the fixed load, Shah only the water surface, and Smith the water
  // surface and the wind speed.
  const Case cases[] = {{"(Disabled)", true, false, false}, {"Shah", false, false, true}, {"Smith", false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    ZoneSheet s(MoistureSys);
    CEntityPage* page = s.page(MoistureLoad::kType);
    Click(page, "new");
    edtest::Choose(Find<QComboBox>(page, "evapModel"), c.model);
    EXPECT_EQ(Find<QLineEdit>(page, "load")->isEnabled(), c.load);
    EXPECT_EQ(Find<QLineEdit>(page, "windSpeed")->isEnabled(), c.wind);
    EXPECT_EQ(Find<QComboBox>(page, "water")->isEnabled(), c.water);
    // evap_model on the object already equals the combo index before any store, so the choice is
    // written at once.
    EXPECT_EQ(static_cast<MoistureLoad*>(page->current())->evap_model, Find<QComboBox>(page, "evapModel")->currentIndex());
  }
}

TEST(SystemSheets, MoistureWaterListHoldsEachConstructionOnceAndDropsAStrangeOne) {
  ZanTotalModel other;
  // The wall lives in a second model, so it is not among the constructions this sheet offers.
  auto* strange = edtest::Add<Wall>(&other, "Elsewhere");
  ZoneSheet s(MoistureSys, [](STEPmodel* m) { return edtest::Add<MoistureLoad>(m, "Pool"); });
  auto* load = static_cast<MoistureLoad*>(s.system->has_component);
  load->evap_model = 1;
  load->water = strange;
  s.open();
  CEntityPage* page = s.page(MoistureLoad::kType);
  // Opening the sheet clears a water reference it cannot find in its own model, instead of keeping
  // the wall from the other model.
  EXPECT_EQ(load->water, nullptr);
  auto* water = Find<QComboBox>(page, "water");
  QStringList names;
  for (int i = 0; i < water->count(); ++i) names << water->itemText(i);
  // removeDuplicates returns how many entries it removed, so 0 means each construction is listed
  // once; the size check keeps an empty list from passing.
  EXPECT_EQ(names.removeDuplicates(), 0);
  EXPECT_GT(names.size(), 0);
}

TEST(SystemSheets, AMixingFactorOfZeroShowsAndStoresAsOne) {
  ZoneSheet s(MixSys);
  auto* ctrl = edtest::Add<MixingCtrl>(&s.p.model, "Mix");
  // A stored factor of 0 is shown as "1", and OK writes 1 back to the control.
  ctrl->factor = 0;
  edtest::AddSchedule(s.system, ctrl, s.p.always);
  s.open();
  CEntityPage* page = s.page(MixingCtrl::kType);
  s.activate(page);
  EXPECT_EQ(s.text(page, "factor"), "1");
  s.sheet->okButton()->click();
  EXPECT_EQ(ctrl->factor, 1);
}

TEST(SystemSheets, VisitingAMixingControlPageWithoutControlsLeavesAScheduleWithNone) {
  ZoneSheet s(MixSys);
  // Visiting the control page with no control and pressing OK still leaves a schedule with a first
  // entry, but one with no control.
  s.activate(s.page(MixingCtrl::kType));
  s.sheet->okButton()->click();
  ASSERT_TRUE(s.system->has_schedule && s.system->has_schedule->First());
  EXPECT_EQ(s.sheet->ScheduleControl(), nullptr);
}

TEST(SystemSheets, AScheduleWithADaylightControlOpensOnThatPage) {
  ZoneSheet s(LightSys);
  auto* day = edtest::Add<DaylightCtrl>(&s.p.model, "Dim");
  auto* light = edtest::Add<LightCtrl>(&s.p.model, "Switch");
  // The schedule applies the daylight control, so only the daylight page opens on a current
  // control; the light control page starts empty.
  edtest::AddSchedule(s.system, day, s.p.always);
  s.open();
  s.activate(s.page(DaylightCtrl::kType));
  EXPECT_EQ(s.page(DaylightCtrl::kType)->current(), day);
  s.activate(s.page(LightCtrl::kType));
  EXPECT_EQ(s.page(LightCtrl::kType)->current(), nullptr);
  // Picking "Switch" on the light page and pressing OK replaces the scheduled daylight control.
  edtest::Choose(s.page(LightCtrl::kType)->chooser()->combo(), "Switch");
  s.sheet->okButton()->click();
  EXPECT_EQ(s.sheet->ScheduleControl(), light);
}

// ---- Window systems ---------------------------------------------------------------------------------

TEST(WindowSheets, ShutterDefaultsAndOkWithoutAShutterStaysOpen) {
  ZoneSheet s(ShutterSys);
  CEntityPage* shutter = s.page(Shutter::kType);
  // The scripted questions are in place before the first OK, so whatever that OK asks or beeps
  // goes to the script and not to a dialog.
  vui::ScriptedQuestions q;
  s.sheet->okButton()->click();
  EXPECT_TRUE(s.sheet->isVisible());
  Click(shutter, "new");
  EXPECT_EQ(s.text(shutter, "rValue"), "0.2");
  EXPECT_EQ(s.text(shutter, "transmittance"), "0");
  CEntityPage* ctrl = s.page(TempCtrl::kType);
  s.activate(ctrl);
  Click(ctrl, "new");
  EXPECT_EQ(s.text(ctrl, "tempLimit"), "5");
  EXPECT_EQ(s.text(ctrl, "sf4"), "0");
  // With a shutter and a temperature control made, OK closes the sheet and links both: the shutter
  // as the component and the control in the schedule.
  s.sheet->okButton()->click();
  EXPECT_FALSE(s.sheet->isVisible());
  EXPECT_EQ(s.system->has_component, shutter->current());
  EXPECT_EQ(s.sheet->ScheduleControl(), ctrl->current());
}

TEST(WindowSheets, ApplyWithoutATemperatureControlEmptiesTheSchedule) {
  ZoneSheet s(ShutterSys, [](STEPmodel* m) { return edtest::Add<Shutter>(m, "Blind"); });
  auto* ctrl = edtest::Add<TempCtrl>(&s.p.model, "Cold");
  edtest::AddSchedule(s.system, ctrl, s.p.always);
  s.open();
  CEntityPage* page = s.page(TempCtrl::kType);
  s.activate(page);
  // Clearing the control page's current entry before OK leaves the schedule with no control.
  page->setCurrent(nullptr);
  s.sheet->okButton()->click();
  EXPECT_EQ(s.sheet->ScheduleControl(), nullptr);
}

TEST(WindowSheets, RegulationOpensFromTheWindowWithTheDayProfilePage) {
  ZanTotalModel model;
  fixtures::WallWithWindow w = fixtures::MakeWallWithWindow(&model);
  auto* system = edtest::Add<System>(&model, "Reg");
  system->system_type = WinregSys;
  RegisterEditors();
  QStringList tabs;
  // WhileOpen runs the first lambda on the sheet that the second lambda opens from the window.
  // Page 0 gets a new regulation, page 2 (DayProfile) a new profile, then OK closes the sheet.
  edtest::WhileOpen(
      [&](QWidget* sheet) {
        auto* s = static_cast<CSystemSheet*>(sheet);
        for (int i = 0; i < s->pageCount(); ++i) tabs << s->page(i)->title();
        Click(s->page(0), "new");
        s->setActivePage(2);
        Click(s->page(2), "new");
        s->okButton()->click();
      },
      [&] { EXPECT_TRUE(w.window->SelectSystem(system, 0)); });
  // Empty editor hooks are set again once the sheet has closed.
  zanmdl::SetEditorHooks({});
  EXPECT_EQ(tabs, (QStringList{"Windoor Regulation", "Schedule", "DayProfile", "Time"}));
  ASSERT_TRUE(system->has_component);
  EXPECT_EQ(system->has_component->Type(), WindowReg::kType);
  // The schedule's first entry must now apply the day profile made on page 2.
  Schedule* first = static_cast<Schedule*>(system->has_schedule->First()->value.inst);
  ASSERT_TRUE(first->has_control);
  EXPECT_EQ(first->has_control->Type(), DayProfile::kType);
  // No current model is left set after the test.
  CurrentModel(nullptr);
}

TEST(SystemSheets, FloorHeatingControlOffersTheListedControllersOnly) {
  const plat::SettingsKey list(plat::HKEY_CURRENT_USER, "Software\\Kelvara\\ZanView\\FloorHtCtrl");
  // The process id makes the listed name unique to this run; the value is removed again at the
  // end.
  const std::string listed = "ZanEditorsTest.Thermostat." + std::to_string(::getpid());
  list.WriteString(listed, "");
  ZoneSheet s(HeatSys);
  auto* known = edtest::Add<FloorHeatCtrl>(&s.p.model, "Known");
  known->prog_id = listed.c_str();
  auto* unknown = edtest::Add<FloorHeatCtrl>(&s.p.model, "Unknown");
  // The scheduled control carries a name that is not listed, so the user control combo shows
  // "(None)".
  unknown->prog_id = "Nobody.Thermostat";
  edtest::AddSchedule(s.system, unknown, s.p.always);
  s.open();
  CEntityPage* page = s.page(FloorHeatCtrl::kType);
  s.activate(page);
  auto* combo = Find<QComboBox>(page, "userControl");
  EXPECT_EQ(combo->currentText(), "(None)");
  // Moving to "Known" stores the unknown control first, which empties its prog_id, and then shows
  // the listed name.
  edtest::Choose(page->chooser()->combo(), "Known");  // stores the unknown one first
  EXPECT_STREQ(unknown->prog_id.c_str(), "");
  EXPECT_EQ(combo->currentText(), QString::fromStdString(listed));
  list.DeleteValue(listed);
}

// Every system sheet shows its kind's picture, each kind its own.
TEST(SystemSheets, EachKindShowsItsOwnIcon) {
  std::vector<QImage> seen;
  // Each kind's 16×16 icon must exist and differ from every icon seen before it, so any two kinds
  // sharing a picture fail.
  for (int type = 0; type < SysType_count; ++type) {
    SCOPED_TRACE(type);
    ZoneSheet s(static_cast<SysType>(type));
    const QImage icon = s.sheet->windowIcon().pixmap(16, 16).toImage();
    ASSERT_FALSE(icon.isNull());
    for (const QImage& other : seen) EXPECT_NE(icon, other);
    seen.push_back(icon);
  }
}

// New, then another entry's name typed (in other letters) and the field left: the name in use is
// refused with a beep, the new heating keeps its name and stays on the page, and OK links it.
TEST(SystemSheets, ANewHeatingGivenAnotherEntrysNameKeepsItsOwnWhenTheFieldIsLeft) {
  // The same check runs once for Tab and once for Return, the two keys that leave the name field.
  for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Return}) {
    SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Enter");
    ZoneSheet s(HeatSys);
    CEntityPage* page = s.page(Heating::kType);
    s.activate(page);
    QApplication::setActiveWindow(s.sheet.get());
    Click(page, "new");
    STEPheader* made = page->current();
    ASSERT_TRUE(made);
    ASSERT_NE(made, s.p.radiator);
    const QString own = QString::fromLatin1(made->Id());
    QComboBox* combo = page->chooser()->combo();
    combo->setFocus();
    ASSERT_TRUE(combo->hasFocus());
    combo->lineEdit()->selectAll();
    vui::ScriptedQuestions q;
    // "RADIATOR" differs from the existing "Radiator" only in case. It is refused with one beep,
    // both names stay as they were, and the combo still holds exactly one entry that matches
    // "radiator" in any case.
    QTest::keyClicks(combo, "RADIATOR");
    QTest::keyClick(combo, key);
    EXPECT_EQ(q.beeps(), 1);
    EXPECT_EQ(page->current(), made);
    EXPECT_EQ(QString::fromLatin1(made->Id()), own);
    EXPECT_EQ(std::string(s.p.radiator->Id()), "Radiator");
    EXPECT_EQ(combo->currentText(), own);
    int radiators = 0;
    for (int i = 0; i < combo->count(); ++i) radiators += combo->itemText(i).compare("radiator", Qt::CaseInsensitive) == 0;
    EXPECT_EQ(radiators, 1);
    // OK is pressed only if the key left the sheet open; either way the new heating must end up as
    // the system's component.
    if (s.sheet->isVisible()) s.sheet->okButton()->click();
    EXPECT_EQ(s.system->has_component, made);
  }
}

// A name typed in a system sheet comes back as typed, letters outside Windows-1252 too.
TEST(SystemSheets, ANameKeepsEveryCharacterTyped) {
  ZoneSheet s(HeatSys);
  CEntityPage* page = s.page(Heating::kType);
  s.activate(page);
  QApplication::setActiveWindow(s.sheet.get());
  Click(page, "new");
  STEPheader* made = page->current();
  ASSERT_TRUE(made);
  QComboBox* combo = page->chooser()->combo();
  combo->setFocus();
  combo->lineEdit()->selectAll();
  vui::ScriptedQuestions q;
  // The name mixes Latin letters from outside the basic set with a CJK character. It is inserted
  // into the line edit directly, and Tab stores it.
  const QString name = QString::fromUtf8("K\u00fcche \u0141\u00f3d\u017a \u6771");
  combo->lineEdit()->insert(name);  // typed: the test's keyboard has ASCII keys only
  QTest::keyClick(combo, Qt::Key_Tab);
  // The name must come back unchanged with no beep, and must still be unchanged after OK.
  EXPECT_EQ(zed::Name(made), name);
  EXPECT_EQ(q.beeps(), 0);
  if (s.sheet->isVisible()) s.sheet->okButton()->click();
  EXPECT_EQ(zed::Name(made), name);
}

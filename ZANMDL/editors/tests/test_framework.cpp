// The system sheet's pages as every sheet has them, on a sheet of heating units with two kinds
// of control: renames, New, Copy, Delete, the controls applied, the curve, Cancel and OK.
#include <gtest/gtest.h>

#include <QChartView>
#include <QLabel>

#include "editor_test.h"
#include "pages.h"
#include "vexoui/questions.h"
#include "zaneditors/editors.h"

using namespace zed;
using edtest::Click;

namespace {

// TestSheet builds the spec that every fixture here uses. It has a Heating component page with two
// numeric fields: max power, range 0 to 1e6 and default 1, and fixed part, range 0 to 1 and
// default 0.5. It also has two control pages, each with its own type, base name and factory.
SheetSpec TestSheet() {
  SheetSpec s;
  s.caption = "Heating";
  s.component.title = "Heating";
  s.component.type = Heating::kType;
  s.component.base = "Heating";
  s.component.make = [](STEPmodel* m) { return new Heating(m); };
  s.component.fields = {Num(&Heating::max_power, "Max Power", "kW").id("maxPower").range(0, 1e6).def(1),
                        Num(&Heating::fixed_part, "Fixed part").id("fixedPart").range(0, 1).def(0.5)};
  PageSpec ctrl;
  ctrl.title = "Control";
  ctrl.type = HeatingCtrl::kType;
  ctrl.base = "HeatCtrl";
  ctrl.role = PageRole::Control;
  ctrl.make = [](STEPmodel* m) { return new HeatingCtrl(m); };
  ctrl.fields = {Num(&HeatingCtrl::set_point, "Set point").id("setPoint").def(21).feedsCurve()};
  // The plan is drawn only while the component page has a current entity. It holds one series of
  // four numbers built around the set point; a set point of 18 gives {17, 100, 19, 0} between y
  // limits 0 and 100.
  ctrl.curve = [](CEntityPage& p) {
    CurvePlan plan;
    plan.draw = p.systemSheet()->componentPage()->current() != nullptr;
    const double sp = p.value(0);
    plan.series = {{sp - 1, 100, sp + 1, 0}};
    plan.yLow = 0;
    plan.yHigh = 100;
    return plan;
  };
  // The fan page starts as a copy of the heating control page, so it keeps the Control role. Its
  // title, type, base, factory and fields are then replaced. The curve is cleared so this page has
  // no curve, and its only field lacks feedsCurve.
  PageSpec fan = ctrl;
  fan.title = "FanCoil";
  fan.type = FanCoilCtrl::kType;
  fan.base = "FanCoil";
  fan.make = [](STEPmodel* m) { return new FanCoilCtrl(m); };
  fan.fields = {Num(&FanCoilCtrl::set_point, "Set point").id("setPoint").def(24)};
  fan.curve = nullptr;
  s.controls = {ctrl, fan};
  return s;
}

// The fixture owns a fresh Project and a sheet. It sets the owner to the project's zone and the
// system to the given one, or the project's heating system if none is given, before Setup and show
// are called.
struct Sheet {
  edtest::Project p;
  CSystemSheet sheet{"Heating", nullptr};
  explicit Sheet(System* system = nullptr) {
    sheet.owner = p.zone;
    sheet.system = system ? system : p.heating;
    sheet.Setup(TestSheet());
    sheet.show();
  }
  CEntityPage* component() { return sheet.componentPage(); }
  CEntityPage* page(int type) { return sheet.pageOfType(type); }
  // The page is found by pointer among the sheet's pages and activated by index, so a page the
  // sheet does not hold is silently ignored.
  void activate(vui::PropertyPage* page) {
    for (int i = 0; i < sheet.pageCount(); ++i)
      if (sheet.page(i) == page) sheet.setActivePage(i);
  }
  QComboBox* combo(CEntityPage* page) { return page->chooser()->combo(); }
};

}  // namespace

// Each case uses a fresh Sheet so one rename cannot affect the next. The comments in the table
// name the other entry that decides each Prefix or Exact case.
TEST(SheetPage, RenameRulesDecideByTheOtherEntries) {
  struct Case {
    RenameRule rule;
    const char* from;
    const char* to;
    bool accepted;
  };
  const Case cases[] = {
      {RenameRule::Prefix, "Radiator", "Heat", false},         // Heater2 begins with Heat
      {RenameRule::Prefix, "Heater2", "Heat", true},           // only itself begins with Heat
      {RenameRule::Prefix, "Radiator", "Radiator new", true},
      {RenameRule::Exact, "Radiator", "Heat", true},
      {RenameRule::Exact, "Radiator", "HEATER2", false},
      {RenameRule::Exact, "Radiator", "RADIATOR", true},       // its own name in other letters
      {RenameRule::Free, "Radiator", "Heater2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    Sheet s;
    CEntityPage* page = s.component();
    page->chooser()->setRenameRule(c.rule);
    edtest::Choose(s.combo(page), c.from);
    STEPheader* entity = page->current();
    // The questions are scripted after the entry is chosen, so only beeps from the rename itself
    // are counted.
    vui::ScriptedQuestions q;
    edtest::Rename(s.combo(page), c.to);
    // An accepted rename gives the entity the typed Id. A refused one keeps the old Id and beeps
    // exactly once.
    EXPECT_EQ(std::string(entity->Id()), c.accepted ? c.to : c.from);
    EXPECT_EQ(q.beeps(), c.accepted ? 0 : 1);
    // Whether the rename is accepted or refused, the combo shows and still lists the entity's
    // current Id.
    EXPECT_EQ(s.combo(page)->currentText(), QString(entity->Id()));
    EXPECT_GE(s.combo(page)->findText(entity->Id()), 0);
  }
}

// The combo is made to show text that matches no entry; typing one more character then clears it
// and beeps once.
TEST(SheetPage, ARenameFromATextOfNoEntryClearsItWithABeep) {
  Sheet s;
  CEntityPage* page = s.component();
  page->chooser()->showText("no such entry");
  vui::ScriptedQuestions q;
  QTest::keyClicks(s.combo(page)->lineEdit(), "x");
  EXPECT_EQ(q.beeps(), 1);
  EXPECT_TRUE(s.combo(page)->currentText().isEmpty());
}

// Both new entities are named from the "Heating" prefix plus a number. The second number is one
// above the first, and the second entity gets the field defaults 1 and 0.5. New also enables
// Apply.
TEST(SheetPage, NewTwiceNamesFromTheModelsRunningNumberAndGivesDefaults) {
  Sheet s;
  CEntityPage* page = s.component();
  Click(page, "new");
  const std::string first = page->current()->Id();
  Click(page, "new");
  const std::string second = page->current()->Id();
  ASSERT_EQ(first.rfind("Heating", 0), 0u);
  // substr(7) skips the seven letters of "Heating", so "Heating4" followed by "Heating5" compares
  // 4 + 1 with 5.
  EXPECT_EQ(std::stoi(second.substr(7)), std::stoi(first.substr(7)) + 1);
  EXPECT_EQ(static_cast<Heating*>(page->current())->max_power, 1);
  EXPECT_EQ(static_cast<Heating*>(page->current())->fixed_part, 0.5);
  EXPECT_TRUE(s.sheet.applyButton()->isEnabled());
}

// The edited 3.5 is written into the shown radiator before Copy runs, so both the radiator and its
// copy hold 3.5.
TEST(SheetPage, CopyTakesTheShownValuesUnderANewName) {
  Sheet s;
  CEntityPage* page = s.component();
  edtest::Find<QLineEdit>(page, "maxPower")->setText("3.5");
  Click(page, "copy");
  auto* copy = static_cast<Heating*>(page->current());
  EXPECT_NE(copy, s.p.radiator);
  EXPECT_EQ(copy->max_power, 3.5);
  EXPECT_EQ(s.p.radiator->max_power, 3.5);  // stored before the copy
}

// A fixed part of 1.5 lies outside 0 to 1. Switching pages is refused with one range message, and
// the radiator keeps its stored 0.
TEST(SheetPage, AnOutOfRangeValueKeepsThePage) {
  Sheet s;
  CEntityPage* page = s.component();
  edtest::Find<QLineEdit>(page, "fixedPart")->setText("1.5");
  vui::ScriptedQuestions q;
  s.activate(s.sheet.schedulePage());
  EXPECT_EQ(s.sheet.activePage(), page);
  ASSERT_EQ(q.asked().size(), 1u);
  EXPECT_EQ(q.asked()[0].text, "Please enter a number between 0 and 1.");
  EXPECT_EQ(s.p.radiator->fixed_part, 0);
}

// Every case builds its victim in a fresh project and must ask exactly one question. Only an
// unused entity answered with Yes is removed. Entities in use, and the only FanCoilCtrl, get the
// refusal text instead.
TEST(SheetPage, DeleteRule) {
  struct Case {
    const char* name;
    std::function<STEPheader*(edtest::Project&)> victim;
    int answer;
    bool deleted;
    const char* message;
  };
  const Case cases[] = {
      {"unused, Yes", [](edtest::Project& p) { return edtest::Add<Heating>(&p.model, "Spare"); }, plat::IDYES, true, "Delete 'Spare'"},
      {"unused, No", [](edtest::Project& p) { return edtest::Add<Heating>(&p.model, "Spare"); }, plat::IDNO, false, "Delete 'Spare'"},
      {"component", [](edtest::Project& p) { return p.radiator; }, plat::IDYES, false,
       "Can't delete 'Radiator'. It's being used, or is the last object of this type"},
      {"control", [](edtest::Project& p) { return p.thermostat; }, plat::IDYES, false,
       "Can't delete 'Thermostat'. It's being used, or is the last object of this type"},
      {"time definition", [](edtest::Project& p) { return p.always; }, plat::IDYES, false,
       "Can't delete 'Always'. It's being used, or is the last object of this type"},
      {"profile of a mixing control",
       [](edtest::Project& p) {
         // Day is in use only indirectly: it is the profile of a mixing control that a schedule of
         // the Mix system uses.
         auto* mix = edtest::Add<System>(&p.model, "Mix");
         auto* ctrl = edtest::Add<MixingCtrl>(&p.model, "MixCtrl");
         ctrl->has_profile = p.day;
         edtest::AddSchedule(mix, ctrl, p.office);
         return p.day;
       },
       plat::IDYES, false, "Can't delete 'Day'. It's being used, or is the last object of this type"},
      {"last of its type", [](edtest::Project& p) { return edtest::Add<FanCoilCtrl>(&p.model, "Only"); }, plat::IDYES, false,
       "Can't delete 'Only'. It's being used, or is the last object of this type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sheet s;
    STEPheader* victim = c.victim(s.p);
    vui::ScriptedQuestions q;
    q.answer(c.answer);
    EXPECT_EQ(s.sheet.DeleteEntity(victim), c.deleted);
    ASSERT_EQ(q.asked().size(), 1u);
    EXPECT_EQ(q.asked()[0].text, c.message);
    // Deletion is checked by whether the victim still appears among the entities of its own type.
    const auto left = s.sheet.EntitiesOf(victim->Type());
    EXPECT_EQ(std::count(left.begin(), left.end(), victim) == 0, c.deleted);
  }
}

// A new entity is made and then deleted, after which the page and its combo show the first entity
// of the list.
TEST(SheetPage, DeleteShowsTheFirstRemainingEntity) {
  Sheet s;
  CEntityPage* page = s.component();
  Click(page, "new");
  vui::ScriptedQuestions q;
  q.answer(plat::IDYES);
  Click(page, "delete");
  EXPECT_EQ(page->current(), page->list().front());
  EXPECT_EQ(s.combo(page)->currentText(), QString(page->list().front()->Id()));
}

// The bare system has no component, so its fields and Copy are disabled and the applied label
// reads "None selected". The chooser still holds two entries.
TEST(SheetPage, WithoutAComponentTheFieldsAreOffAndNoneIsApplied) {
  edtest::Project p;
  auto* bare = edtest::Add<System>(&p.model, "Bare");
  bare->system_type = HeatSys;
  CSystemSheet sheet("Heating", nullptr);
  sheet.owner = p.zone;
  sheet.system = bare;
  sheet.Setup(TestSheet());
  sheet.show();
  CEntityPage* page = sheet.componentPage();
  EXPECT_FALSE(edtest::Find<QLineEdit>(page, "maxPower")->isEnabled());
  EXPECT_FALSE(edtest::Find<QPushButton>(page, "copy")->isEnabled());
  EXPECT_EQ(edtest::Find<QLabel>(page, "applied")->text(), "None selected");
  EXPECT_EQ(page->chooser()->combo()->count(), 2);
}

// Both control pages are visited. Thermostat2 is chosen on the heating page, but the fan page is
// activated last, so OK makes the new FanCoilCtrl the first schedule's control with its default
// set point of 24.
TEST(SheetPage, TheControlPageActivatedLastDecidesAtOk) {
  Sheet s;
  CEntityPage* heat = s.page(HeatingCtrl::kType);
  CEntityPage* fan = s.page(FanCoilCtrl::kType);
  s.activate(heat);
  EXPECT_EQ(heat->current(), s.p.thermostat);
  edtest::Choose(s.combo(heat), "Thermostat2");
  s.activate(fan);
  EXPECT_EQ(fan->current(), nullptr);
  Click(fan, "new");
  FanCoilCtrl* made = static_cast<FanCoilCtrl*>(fan->current());
  s.sheet.okButton()->click();
  Schedule* first = static_cast<Schedule*>(s.p.heating->has_schedule->First()->value.inst);
  EXPECT_EQ(first->has_control, made);
  EXPECT_EQ(made->set_point, 24);
}

// The bare system has a component but no schedules. Choosing a control and pressing OK must create
// a schedule that uses it.
TEST(SheetPage, ApplyingAControlToASystemWithoutSchedulesMakesOne) {
  edtest::Project p;
  auto* bare = edtest::Add<System>(&p.model, "Bare");
  bare->has_component = p.radiator;
  CSystemSheet sheet("Heating", nullptr);
  sheet.owner = p.zone;
  sheet.system = bare;
  sheet.Setup(TestSheet());
  sheet.show();
  CEntityPage* heat = sheet.pageOfType(HeatingCtrl::kType);
  sheet.setActivePage(2);
  edtest::Choose(heat->chooser()->combo(), "Thermostat");
  sheet.okButton()->click();
  ASSERT_TRUE(bare->has_schedule && bare->has_schedule->First());
  EXPECT_EQ(static_cast<Schedule*>(bare->has_schedule->First()->value.inst)->has_control, p.thermostat);
}

// With a set point of 18 the plan is {17, 100, 19, 0}. The drawn curve is expected to add points
// two units beyond each end (15 and 21) and to widen the axis by one unit to -1 and 101.
TEST(SheetPage, CurvePointsAndAxis) {
  Sheet s;
  CEntityPage* heat = s.page(HeatingCtrl::kType);
  s.activate(heat);
  auto* edit = edtest::Find<QLineEdit>(heat, "setPoint");
  edit->setText("18");
  // QLineEdit::setText does not emit editingFinished, so it is emitted by hand to make the page
  // take the new set point.
  emit edit->editingFinished();
  const auto pts = heat->curve()->points();
  ASSERT_EQ(pts.size(), 1u);
  const std::vector<QPointF> want = {{15, 100}, {17, 100}, {19, 0}, {21, 0}};
  EXPECT_EQ(pts[0], want);
  EXPECT_EQ(heat->curve()->yRange(), std::make_pair(-1.0, 101.0));
}

// The component is cleared before the control page is shown, so the curve is hidden. Restoring the
// radiator and choosing another control does not show it again.
TEST(SheetPage, ACurveHiddenOnceStaysHidden) {
  Sheet s;
  CEntityPage* heat = s.page(HeatingCtrl::kType);
  s.activate(s.component());
  s.component()->setCurrent(nullptr);  // nothing the curve needs
  s.activate(heat);
  EXPECT_TRUE(heat->curve()->view()->isHidden());
  s.component()->setCurrent(s.p.radiator);
  edtest::Choose(s.combo(heat), "Thermostat2");
  EXPECT_TRUE(heat->curve()->view()->isHidden());
}

TEST(SheetPage, HelpPostsThePagesTopic) {
  Sheet s;
  s.activate(s.sheet.schedulePage());
  EXPECT_STREQ(s.sheet.activePage()->helpTopic(), "systems\\systems_schedule.htm");
}

// ---- Cancel and OK, as the main program and as the model's own callers open the sheets ----

TEST(SheetRun, CancelFromTheMainProgramLeavesTheWrittenModelAsItWas) {
  // Cancel after several edits across the component, schedule and time pages leaves the journal
  // marked as changed. A rollback restores exactly the written text the model had before.
  Sheet s;
  const std::string before = s.p.Written();
  CEntityPage* page = s.component();
  Click(page, "new");
  edtest::Rename(s.combo(s.component()), "Renamed");
  s.activate(s.sheet.schedulePage());
  Click(s.sheet.schedulePage(), "new");
  s.activate(s.sheet.timePage());
  Click(s.sheet.timePage(), "monthClear");
  vui::ScriptedQuestions q;
  q.answer(plat::IDYES);
  s.sheet.schedulePage()->onDelete();
  s.sheet.reject();
  EXPECT_TRUE(s.sheet.journal().changed());
  s.sheet.journal().rollback();
  EXPECT_EQ(s.p.Written(), before);
}

// After an accepted OK, commit runs the recorded callback exactly once. That callback sees the
// model as it was written before the sheet made any change, and only then does the model show max
// power 7.
TEST(SheetRun, OkWithAChangeRecordsTheModelAsItWasOnce) {
  Sheet s;
  const std::string before = s.p.Written();
  CEntityPage* page = s.component();
  Click(page, "new");
  edtest::Find<QLineEdit>(page, "maxPower")->setText("7");
  s.sheet.okButton()->click();
  ASSERT_EQ(s.sheet.result(), QDialog::Accepted);
  int calls = 0;
  std::string recorded;
  s.sheet.journal().recordBefore([&] {
    ++calls;
    recorded = s.p.Written();
  });
  s.sheet.journal().commit();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(recorded, before);
  EXPECT_EQ(static_cast<Heating*>(s.p.heating->has_component)->max_power, 7);
  EXPECT_NE(s.p.Written(), before);
}

// After Cancel and commit, the entity made by New stays in the model, but the system's component
// remains the radiator.
TEST(SheetRun, CancelOnTheModelsOwnCallKeepsANewEntityButLinksNothing) {
  Sheet s;
  Click(s.component(), "new");
  STEPheader* made = s.component()->current();
  s.sheet.cancelButton()->click();
  s.sheet.journal().commit();
  EXPECT_EQ(made->Model(), &s.p.model);
  EXPECT_EQ(s.p.heating->has_component, s.p.radiator);
}

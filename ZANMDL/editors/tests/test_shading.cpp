// The shading sheet of a window: defaults of New, the fields the type and position turn on,
// the usual wind limit, and which control kind OK links into the schedule.
#include <gtest/gtest.h>

#include <QLabel>

#include "editor_test.h"
#include "pages.h"
#include "vexoui/questions.h"

using namespace zed;
using edtest::Click;
using edtest::Find;
using edtest::ZoneSheet;

// Each case opens a fresh shading sheet and compares the fields as the page shows them, so "0.042"
// is checked as text and not as a parsed number.
TEST(ShadingSheet, NewGivesEachPagesDefaults) {
  struct Case {
    int type;
    std::vector<std::pair<const char*, QString>> fields;
  };
  const Case cases[] = {
      {Shading::kType,
       {{"coefficient", "0.5"}, {"maxSun", "150"}, {"maxWind", "10"}, {"refl", "0.5"}, {"transm", "0.5"}, {"slatWidth", "0.05"}, {"slatDist", "0.042"}}},
      {ShadingCtrl::kType,
       {{"factor", "0.5"}, {"maxSun", "150"}, {"deltaSun", "50"}, {"maxTemp", "23"}, {"sunLimit", "0.4"}, {"sf4", "0.05"}}},
      {SensorCtrl::kType, {{"factor", "0.5"}, {"shadeOn", "10000"}, {"shadeOff", "2000"}, {"sf4On", "0.05"}, {"sf4Off", "1"}}},
      {BlindCtrl::kType,
       {{"activate", "0"}, {"irradOn", "150"}, {"irradOff", "100"}, {"angleOpen", "0"}, {"angleClosed", "45"}, {"overCloseAngle", "0"}}},
      {GlareCtrl::kType, {{"maxIllum", "13000"}, {"minIllum", "200"}, {"maxVdp", "0.4"}}},
  };
  for (const Case& c : cases) {
    // The page's type number tags every failure inside the loop, so a wrong default names the page
    // it came from.
    SCOPED_TRACE(c.type);
    ZoneSheet s(ShadingSys);
    CEntityPage* page = s.page(c.type);
    // ASSERT_TRUE ends the test here if the sheet has no page of this type, because the calls
    // below would otherwise go through a null page.
    ASSERT_TRUE(page);
    s.activate(page);
    Click(page, "new");
    // New must leave an entry current on the page, because the field texts below are read from it.
    ASSERT_TRUE(page->current());
    for (auto& [field, text] : c.fields) EXPECT_EQ(s.text(page, field), text) << field;
  }
  // A second sheet checks defaults that are not line edit texts: the type and control form combos,
  // the cut-off check box, and max_wind stored on the shading object itself.
  ZoneSheet s(ShadingSys);
  CEntityPage* shading = s.page(Shading::kType);
  Click(shading, "new");
  EXPECT_EQ(Find<QComboBox>(shading, "type")->currentText(), "Simple");
  EXPECT_EQ(static_cast<Shading*>(shading->current())->max_wind, 10);
  CEntityPage* solar = s.page(ShadingCtrl::kType);
  s.activate(solar);
  Click(solar, "new");
  EXPECT_EQ(Find<QComboBox>(solar, "controlForm")->currentText(), "Continuous");
  CEntityPage* blind = s.page(BlindCtrl::kType);
  s.activate(blind);
  Click(blind, "new");
  EXPECT_FALSE(Find<QCheckBox>(blind, "cutOffStrategy")->isChecked());
}

// In these four cases the slat fields are on exactly for Venetian. The wind limit is on only for
// Venetian with External. The coefficient stays on in every case.
TEST(ShadingSheet, TypeAndPositionTurnTheirFieldsOnAtOnce) {
  struct Case {
    const char* type;
    const char* position;
    bool slats, wind;
  };
  const Case cases[] = {{"Venetian", "External", true, true},
                        {"Simple", "Internal", false, false},
                        {"Curtain", "Integrated", false, false},
                        {"Venetian", "Internal", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.position);
    ZoneSheet s(ShadingSys);
    CEntityPage* page = s.page(Shading::kType);
    Click(page, "new");
    // Both combos are changed with no page store in between, and the fields are read straight
    // after, so enabling must follow each choice at once.
    edtest::Choose(Find<QComboBox>(page, "type"), c.type);
    edtest::Choose(Find<QComboBox>(page, "position"), c.position);
    EXPECT_EQ(Find<QLineEdit>(page, "slatWidth")->isEnabled(), c.slats);
    EXPECT_EQ(Find<QLineEdit>(page, "slatDist")->isEnabled(), c.slats);
    EXPECT_EQ(Find<QLineEdit>(page, "maxWind")->isEnabled(), c.wind);
    EXPECT_TRUE(Find<QLineEdit>(page, "coefficient")->isEnabled());
  }
}

// The lambda builds the shading in the model before the sheet opens; the sheet then holds it as
// the system's component, which is how the test finds it again.
TEST(ShadingSheet, NoWindLimitReadsThirtyAndACopyLeavesTheTableBehind) {
  ZoneSheet s(ShadingSys, [](STEPmodel* m) {
    auto* awning = edtest::Add<Shading>(m, "Awning");
    awning->max_wind = 0;
    awning->shad_table = "C:\\tables\\awning.txt";
    return awning;
  });
  auto* awning = static_cast<Shading*>(s.system->has_component);
  CEntityPage* page = s.page(Shading::kType);
  // A stored max_wind of 0 is shown as "30", and the table label shows only the file name from the
  // full path.
  EXPECT_EQ(s.text(page, "maxWind"), "30");
  EXPECT_EQ(Find<QLabel>(page, "tableName")->text(), "awning.txt");
  // Activating the schedule page leaves the shading page and stores it: the 30 shown reaches the
  // object, and the table path stays as it was.
  s.activate(s.sheet->schedulePage());
  EXPECT_EQ(awning->max_wind, 30);
  EXPECT_STREQ(awning->shad_table.c_str(), "C:\\tables\\awning.txt");
  s.activate(page);
  // Copy makes a different shading that keeps max_wind 30 but starts with an empty table path and
  // an empty label.
  Click(page, "copy");
  auto* copy = static_cast<Shading*>(page->current());
  ASSERT_NE(copy, awning);
  EXPECT_STREQ(copy->shad_table.c_str(), "");
  EXPECT_EQ(copy->max_wind, 30);
  EXPECT_EQ(Find<QLabel>(page, "tableName")->text(), "");
  // A table chosen for the copy reaches it with the next store; Remove Table takes it away again.
  vui::ScriptedQuestions q;
  // The scripted file answer stands in for the dialog opened by tableValues; the label changes at
  // once, but shad_table changes only after the page is left.
  q.answerFile("/data/blinds.txt");
  Click(page, "tableValues");
  EXPECT_EQ(Find<QLabel>(page, "tableName")->text(), "blinds.txt");
  s.activate(s.sheet->schedulePage());
  EXPECT_STREQ(copy->shad_table.c_str(), "/data/blinds.txt");
  s.activate(page);
  Click(page, "removeTable");
  s.activate(s.sheet->schedulePage());
  EXPECT_STREQ(copy->shad_table.c_str(), "");
}

TEST(ShadingSheet, OnlyTheControlKindOpenedLastIsLinked) {
  // The model holds one shading, a blind control "Slats" that the schedule applies, and a sensor
  // control "Eye" that no schedule uses.
  ZoneSheet s(ShadingSys, [](STEPmodel* m) { return edtest::Add<Shading>(m, "Awning"); });
  auto* blind = edtest::Add<BlindCtrl>(&s.p.model, "Slats");
  auto* sensor = edtest::Add<SensorCtrl>(&s.p.model, "Eye");
  edtest::AddSchedule(s.system, blind, s.p.always);
  s.open();
  struct Case {
    int type;
    STEPheader* current;
  };
  // Only the blind page opens on a current control, the scheduled one. Every other control page
  // starts empty, yet each chooser's applied label still reads "Slats".
  const Case cases[] = {{ShadingCtrl::kType, nullptr}, {SensorCtrl::kType, nullptr}, {BlindCtrl::kType, blind}, {GlareCtrl::kType, nullptr}};
  for (const Case& c : cases) {
    s.activate(s.page(c.type));
    EXPECT_EQ(s.page(c.type)->current(), c.current) << c.type;
    EXPECT_EQ(s.page(c.type)->chooser()->applied()->text(), "Slats");
  }
  // The sensor page, opened last without a control of its own, leaves the blind control linked.
  s.activate(s.page(SensorCtrl::kType));
  s.sheet->apply();
  EXPECT_EQ(s.sheet->ScheduleControl(), blind);
  // One picked there is linked; the blind page opened after it starts from the schedule again.
  edtest::Choose(s.page(SensorCtrl::kType)->chooser()->combo(), "Eye");
  s.activate(s.page(BlindCtrl::kType));
  // Opening the blind page dropped the sensor page's pick, which is why "Eye" is chosen again
  // before OK links it.
  EXPECT_EQ(s.page(SensorCtrl::kType)->current(), nullptr);
  s.activate(s.page(SensorCtrl::kType));
  edtest::Choose(s.page(SensorCtrl::kType)->chooser()->combo(), "Eye");
  s.sheet->okButton()->click();
  EXPECT_EQ(s.sheet->ScheduleControl(), sensor);
}

TEST(ShadingSheet, OkWithoutAShadingStaysOpen) {
  ZoneSheet s(ShadingSys);
  QStringList tabs;
  // The tab titles are collected in page order, so the check also covers the order of the seven
  // pages.
  for (int i = 0; i < s.sheet->pageCount(); ++i) tabs << s.sheet->page(i)->title();
  EXPECT_EQ(tabs, (QStringList{"SolarShading", "Schedule", "SolarCtrl", "SensorCtrl", "BlindCtrl", "GlareCtrl", "Time"}));
  // OK with no shading on the component page leaves the sheet open. After New, OK closes it and
  // makes the new shading the system's component.
  s.sheet->okButton()->click();
  EXPECT_TRUE(s.sheet->isVisible());
  Click(s.page(Shading::kType), "new");
  s.sheet->okButton()->click();
  EXPECT_FALSE(s.sheet->isVisible());
  EXPECT_EQ(s.system->has_component, s.page(Shading::kType)->current());
}

// The glare control has Desk as its work point and no eye point, and the schedule applies it, so
// the glare page opens on it.
TEST(ShadingSheet, ReferencePointsOfTheModelAndAControlsPointKeptWithoutAChoice) {
  ZoneSheet s(ShadingSys);
  auto* desk = edtest::Add<RefPoint>(&s.p.model, "Desk");
  edtest::Add<RefPoint>(&s.p.model, "Eye");
  auto* glare = edtest::Add<GlareCtrl>(&s.p.model, "Glare");
  glare->rp_work = desk;
  edtest::AddSchedule(s.system, glare, s.p.always);
  s.open();
  CEntityPage* page = s.page(GlareCtrl::kType);
  s.activate(page);
  auto* eye = Find<QComboBox>(page, "rpEye");
  auto* work = Find<QComboBox>(page, "rpWork");
  // The eye combo lists both reference points of the model and selects none (index -1).
  EXPECT_EQ(eye->count(), 2);
  EXPECT_EQ(eye->currentIndex(), -1);
  EXPECT_EQ(work->currentText(), "Desk");
  // Leaving the page keeps rp_eye null rather than taking a listed point, and keeps rp_work as
  // Desk.
  s.activate(s.sheet->schedulePage());
  EXPECT_EQ(glare->rp_eye, nullptr);
  EXPECT_EQ(glare->rp_work, desk);
}

// The schedule, time-definition and day-profile pages, in a system's sheet and on their own.
#include <gtest/gtest.h>

#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QTreeWidget>

#include "editor_test.h"
#include "pages.h"
#include "vexoui/questions.h"

using namespace zed;
using edtest::Click;

namespace {

// This spec has only an Equipment component page and a day-profile page, with no control pages.
SheetSpec ProfileSheet() {
  SheetSpec s;
  s.caption = "Equipment";
  s.component.title = "Equipment";
  s.component.type = Equipment::kType;
  s.component.base = "Equipment";
  s.component.make = [](STEPmodel* m) { return new Equipment(m); };
  s.dayProfilePage = true;
  return s;
}

struct Sheet {
  edtest::Project p;
  CSystemSheet sheet{"Equipment", nullptr};
  explicit Sheet(System* system = nullptr) {
    sheet.owner = p.zone;
    sheet.system = system ? system : p.heating;
    sheet.Setup(ProfileSheet());
    sheet.show();
  }
  void activate(vui::PropertyPage* page) {
    for (int i = 0; i < sheet.pageCount(); ++i)
      if (sheet.page(i) == page) sheet.setActivePage(i);
  }
  // The system's schedules are read in list order by following next links; this assumes
  // has_schedule is set.
  std::vector<Schedule*> schedules() {
    std::vector<Schedule*> out;
    for (STEPlist* n = sheet.system->has_schedule->First(); n; n = n->next) out.push_back(static_cast<Schedule*>(n->value.inst));
    return out;
  }
};

// Returns the text in the given column of each top-level row, in row order.
QStringList Rows(QTreeWidget* list, int column) {
  QStringList out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(column);
  return out;
}

}  // namespace

// Showing page 1 of a system that has no schedules gives it exactly one schedule, listed as "None"
// in both columns.
TEST(SchedulePage, ASystemWithoutSchedulesGetsOneWhenShown) {
  edtest::Project p;
  auto* bare = edtest::Add<System>(&p.model, "Bare");
  CSystemSheet sheet("Equipment", nullptr);
  sheet.owner = p.zone;
  sheet.system = bare;
  sheet.Setup(ProfileSheet());
  sheet.show();
  sheet.setActivePage(1);
  ASSERT_TRUE(bare->has_schedule);
  EXPECT_EQ(bare->has_schedule->GetMemberCount(), 1);
  EXPECT_EQ(Rows(sheet.schedulePage()->list(), 0), QStringList{"None"});
  EXPECT_EQ(Rows(sheet.schedulePage()->list(), 1), QStringList{"None"});
}

// New inserts after the current schedule and makes the new one current. Up at the top changes
// nothing. Deleting the last schedule asks once and makes the first one current, and the removed
// schedule stays in the model.
TEST(SchedulePage, NewDeleteAndMoves) {
  Sheet s;
  CSchedulePage* page = s.sheet.schedulePage();
  s.activate(page);
  Schedule* first = s.schedules()[0];
  Click(page, "new");  // after the current one
  Schedule* second = s.sheet.schedule;
  Click(page, "up");
  EXPECT_EQ(s.schedules(), (std::vector<Schedule*>{second, first}));
  Click(page, "up");  // at the top: nothing
  EXPECT_EQ(s.schedules(), (std::vector<Schedule*>{second, first}));
  Click(page, "down");
  EXPECT_EQ(s.schedules(), (std::vector<Schedule*>{first, second}));
  EXPECT_EQ(Rows(page->list(), 0), (QStringList{"Thermostat", "None"}));
  vui::ScriptedQuestions q;
  q.answer(plat::IDYES);
  Click(page, "delete");  // the last one: the first becomes current
  ASSERT_EQ(q.asked().size(), 1u);
  EXPECT_EQ(q.asked()[0].text, "Delete current Schedule");
  EXPECT_EQ(s.schedules(), std::vector<Schedule*>{first});
  EXPECT_EQ(s.sheet.schedule, first);
  EXPECT_EQ(second->Model(), &s.p.model);  // unlinked, not destroyed
}

TEST(SchedulePage, ChoosingARowMakesItsScheduleTheOneTheControlPagesEdit) {
  Sheet s;
  // Night is taken as the DayProfile that follows the first one of that type in the model.
  auto* night = static_cast<DayProfile*>(s.p.model.FindFirst(DayProfile::kType)->NextHead());
  edtest::AddSchedule(s.p.heating, night, s.p.office);
  CSchedulePage* page = s.sheet.schedulePage();
  s.activate(page);
  // Choosing row 1 selects the added schedule, so the day-profile and time pages then show its
  // profile and its time definition.
  page->list()->setCurrentItem(page->list()->topLevelItem(1));
  s.activate(s.sheet.dayProfPage());
  EXPECT_EQ(s.sheet.dayProfPage()->current(), night);
  s.activate(s.sheet.timePage());
  EXPECT_EQ(s.sheet.timePage()->current(), s.p.office);
}

// Each case clicks buttons on the Always time definition and presses OK; for example, monthInvert
// alone turns months 1-12 into an empty string.
TEST(TimePage, Buttons) {
  struct Case {
    std::vector<const char*> clicks;
    const char* month;
    const char* day;
    const char* hour;
  };
  const Case cases[] = {
      {{"monthClear", "heating"}, "1-5 9-12", "1-7", "1-24"},
      {{"dayAll", "dayWork"}, "1-12", "1-7", "1-24"},
      {{"dayInvert", "dayWork"}, "1-12", "1-5", "1-24"},
      {{"hourClear", "hourWork"}, "1-12", "1-7", "9-16"},
      {{"monthInvert"}, "", "1-7", "1-24"},
  };
  for (const Case& c : cases) {
    Sheet s;
    CTimePage* page = s.sheet.timePage();
    s.activate(page);
    for (const char* b : c.clicks) Click(page, b);
    s.sheet.okButton()->click();
    EXPECT_STREQ(s.p.always->month.c_str(), c.month);
    EXPECT_STREQ(s.p.always->day.c_str(), c.day);
    EXPECT_STREQ(s.p.always->hour.c_str(), c.hour);
  }
}

// A new time definition defaults its days to 1-7 and is not linked to the bare system. Only OK
// creates a schedule that refers to it.
TEST(TimePage, NewLinksNothingUntilApplyWhichMakesASchedule) {
  edtest::Project p;
  auto* bare = edtest::Add<System>(&p.model, "Bare");
  CSystemSheet sheet("Equipment", nullptr);
  sheet.owner = p.zone;
  sheet.system = bare;
  sheet.Setup(ProfileSheet());
  sheet.show();
  sheet.setActivePage(sheet.pageCount() - 1);
  Click(sheet.timePage(), "new");
  TimeDefinition* made = sheet.timeDef;
  EXPECT_STREQ(made->day.c_str(), "1-7");
  EXPECT_FALSE(bare->has_schedule && bare->has_schedule->First());
  sheet.okButton()->click();
  ASSERT_TRUE(bare->has_schedule);
  EXPECT_EQ(static_cast<Schedule*>(bare->has_schedule->First()->value.inst)->has_time_definition, made);
}

// A protected definition has its month boxes, its preset button and Delete disabled, and a rename
// leaves its Id as it was. Copy gives an unprotected definition with the same months that can be
// edited.
TEST(TimePage, AProtectedDefinitionCanOnlyBeCopied) {
  Sheet s;
  s.p.always->protect = 1;
  CTimePage* page = s.sheet.timePage();
  s.activate(page);
  EXPECT_FALSE(page->monthBox(0)->isEnabled());
  EXPECT_FALSE(page->button("heating")->isEnabled());
  EXPECT_FALSE(page->chooser()->deleteButton()->isEnabled());
  EXPECT_TRUE(page->chooser()->copyButton()->isEnabled());
  vui::ScriptedQuestions q;
  edtest::Rename(page->chooser()->combo(), "Renamed");
  EXPECT_STREQ(s.p.always->Id(), "Always");
  Click(page, "copy");
  EXPECT_EQ(page->current()->protect, 0);
  EXPECT_STREQ(page->current()->month.c_str(), "1-12");
  EXPECT_TRUE(page->monthBox(0)->isEnabled());
}

TEST(TimePage, DeletingShowsTheFirstRemainingDefinition) {
  Sheet s;
  auto* spare = edtest::Add<TimeDefinition>(&s.p.model, "Spare");
  spare->month = "6";
  // Spare must also be in the sheet's timeDefs list, or the page would have no entry to choose.
  s.sheet.timeDefs.push_back(spare);
  CTimePage* page = s.sheet.timePage();
  s.activate(page);
  edtest::Choose(page->chooser()->combo(), "Spare");
  vui::ScriptedQuestions q;
  q.answer(plat::IDYES);
  Click(page, "delete");
  EXPECT_EQ(page->current(), s.p.always);
  EXPECT_TRUE(page->monthBox(0)->isChecked());
}

// A time-only sheet with no system asks nothing when Delete is clicked, deletes nothing, and hides
// Apply.
TEST(TimeSheet, DeleteDoesNothingWithoutASystem) {
  edtest::Project p;
  CSystemSheet sheet("TimeDefinition", nullptr);
  sheet.timeDef = p.office;
  sheet.timeDefs = {p.always, p.office};
  sheet.SetupTimeOnly();
  sheet.show();
  vui::ScriptedQuestions q;
  Click(sheet.timePage(), "delete");
  EXPECT_TRUE(q.asked().empty());
  EXPECT_EQ(p.model.FindFirst(TimeDefinition::kType), p.always);
  EXPECT_TRUE(sheet.applyButton()->isHidden());
}

// ---- Day profiles -----------------------------------------------------------------------------------

namespace {

// Sets column 0 of a profile line, which the page takes as that line's text.
void Type(CDayProfPage* page, int row, const QString& text) { page->lines()->topLevelItem(row)->setText(0, text); }

// Builds 24 hourly values, with hour h stored at index h - 1 and later runs overwriting earlier
// ones; for example, {{9, 15}, 100} fills indices 8 to 14.
std::array<int, 24> Hours(std::initializer_list<std::pair<std::pair<int, int>, int>> runs) {
  std::array<int, 24> out{};
  for (auto& [range, v] : runs)
    for (int h = range.first; h <= range.second; ++h) out[h - 1] = v;
  return out;
}

// Collects the y values of each series named "hours" in the day-profile chart.
std::vector<double> Drawn(CDayProfPage* page) {
  std::vector<double> out;
  for (QAbstractSeries* s : page->chart()->chart()->series())
    if (s->objectName() == "hours")
      for (const QPointF& p : static_cast<QLineSeries*>(s)->points()) out.push_back(p.y());
  return out;
}

}  // namespace

// Later lines override earlier ones, so 100% 9-15 after 50% 1-24 wins, while in the reverse order
// 50% covers every hour. The range 22-6 wraps past midnight, and an empty line is kept as an empty
// tab-separated field.
TEST(DayProfilePage, LinesInOrder) {
  struct Case {
    std::vector<QString> lines;
    std::array<int, 24> values;
    const char* stored;
  };
  const Case cases[] = {
      {{"50% 1-24", "100% 9-15"}, Hours({{{1, 24}, 50}, {{9, 15}, 100}}), "50% 1-24\t100% 9-15"},
      {{"100% 9-15", "50% 1-24"}, Hours({{{1, 24}, 50}}), "100% 9-15\t50% 1-24"},
      {{"100% 22-6"}, Hours({{{22, 24}, 100}, {{1, 6}, 100}}), "100% 22-6"},
      {{"", "50% 1-24"}, Hours({{{1, 24}, 50}}), "\t50% 1-24"},
  };
  for (const Case& c : cases) {
    Sheet s;
    CDayProfPage* page = s.sheet.dayProfPage();
    s.activate(page);
    Click(page, "new");
    for (size_t i = 0; i < c.lines.size(); ++i) Type(page, static_cast<int>(i), c.lines[i]);
    EXPECT_EQ(page->values(), c.values);
    EXPECT_STREQ(page->current()->hour.c_str(), c.stored);
    const std::vector<double> drawn = Drawn(page);
    EXPECT_EQ(drawn, std::vector<double>(c.values.begin(), c.values.end()));
  }
}

TEST(DayProfilePage, DraggingALineOntoAnotherSwapsThem) {
  Sheet s;
  CDayProfPage* page = s.sheet.dayProfPage();
  s.activate(page);
  Click(page, "new");
  Type(page, 0, "50% 1-24");
  Type(page, 1, "100% 9-15");
  page->lines()->dropOn(0, 1);
  EXPECT_STREQ(page->current()->hour.c_str(), "100% 9-15\t50% 1-24");
  EXPECT_EQ(page->values(), Hours({{{1, 24}, 50}}));
  page->lines()->dropOn(0, 5);  // onto an empty line: nothing
  EXPECT_STREQ(page->current()->hour.c_str(), "100% 9-15\t50% 1-24");
}

TEST(DayProfilePage, ThirtyLinesShowTwentyFourButCountAll) {
  Sheet s;
  QString text;
  for (int i = 0; i < 30; ++i) text += (i ? "\t" : "") + QString("%1% %2").arg(i < 29 ? 10 : 90).arg(i < 24 ? i + 1 : 1);
  s.p.day->hour = text.toStdString().c_str();
  CDayProfPage* page = s.sheet.dayProfPage();
  s.activate(page);
  edtest::Choose(page->chooser()->combo(), "Day");
  EXPECT_EQ(page->values()[0], 90);  // line 30
  EXPECT_EQ(page->lines()->topLevelItem(23)->text(0), "10% 24");
  Type(page, 2, "20% 3");
  EXPECT_EQ(QString(page->current()->hour.c_str()).split('\t').size(), 24);
}

// A protected profile has its lines and Delete disabled. Copy gives an unprotected profile with
// the same "50% 1-24" that can be edited.
TEST(DayProfilePage, ProtectedProfilesAreCopiedNotEdited) {
  Sheet s;
  s.p.day->protect = 1;
  CDayProfPage* page = s.sheet.dayProfPage();
  s.activate(page);
  edtest::Choose(page->chooser()->combo(), "Day");
  EXPECT_FALSE(page->lines()->isEnabled());
  EXPECT_FALSE(page->chooser()->deleteButton()->isEnabled());
  Click(page, "copy");
  EXPECT_EQ(page->current()->protect, 0);
  EXPECT_STREQ(page->current()->hour.c_str(), "50% 1-24");
  EXPECT_TRUE(page->lines()->isEnabled());
}

// Choosing Night on the day-profile page and pressing OK makes Night the control of the sheet's
// schedule.
TEST(DayProfilePage, ApplyMakesTheProfileTheSchedulesControl) {
  Sheet s;
  CDayProfPage* page = s.sheet.dayProfPage();
  s.activate(page);
  edtest::Choose(page->chooser()->combo(), "Night");
  s.sheet.okButton()->click();
  EXPECT_STREQ(s.sheet.ScheduleControl()->Id(), "Night");
}

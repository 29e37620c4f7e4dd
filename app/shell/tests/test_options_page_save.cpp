// A period chosen on the simulation's Options page and saved, saved under a new name or kept at
// quit while the page is still on show: the file written holds that period.
#include <gtest/gtest.h>

#include <QAction>
#include <QDateEdit>
#include <QLineEdit>

#include "firstproject.h"
#include "run_and_save.h"
#include "vexoui/questions.h"
#include "zanmdl/entities.h"

namespace {

using namespace shelltest;

vexo::COptionsPage* ShowOptions(vexo::CSplitterFrame& f) {
  f.ShowSimulationView();
  auto* view = qobject_cast<vexo::CQorn5View*>(f.workArea(2));
  if (!view || !view->sheet()->setActivePage(0)) return nullptr;
  return view->sheet()->optionsPage();
}

// The end of the period a saved project holds, as the runner reads it.
std::string SavedEnd(const fs::path& saved) {
  vexorun::ModelRun run(nullptr);
  if (run.Load(saved.string()).status != vexorun::LoadStatus::kLoaded) return "not read";
  auto* project = static_cast<ZanProject*>(run.Model()->FindFirst(ZanProject::kType));
  return project ? project->EndTime().c_str() : "no project";
}

TEST(OptionsPageSave, ThePeriodShownGoesWithEveryWayOfSaving) {
  for (const char* route : {"File > Save", "File > Save As...", "quit"}) {
    SCOPED_TRACE(route);
    const fs::path dir = Folder("optionspagesave");
    const fs::path zan = Example(dir);
    vui::ScriptedQuestions q;
    vexo::CZanApp app;
    ASSERT_TRUE(app.InitInstance(Q(zan)));
    vexo::CSplitterFrame& f = *app.mainFrame();
    app.document()->SetModifiedFlag(false);
    vexo::COptionsPage* page = ShowOptions(f);
    ASSERT_NE(page, nullptr);
    // The example runs to 31 December 2001; Last Day becomes 31 January.
    page->findChild<QDateEdit*>("lastDay")->setDate(QDate(2001, 1, 31));
    if (std::string(route) == "quit") {
      q.answer(plat::IDYES);
      EXPECT_TRUE(f.close());  // asked, saved, then closed
      ASSERT_FALSE(q.asked().empty());
      EXPECT_TRUE(q.asked().front().text.startsWith("Save changes to office.zan?")) << q.asked().front().text.toStdString();
    } else {
      if (std::string(route) != "File > Save") q.answerFile(Q(dir / "again.vexoxml"));
      QAction* save = vexo::MenuCommand(f.menuBar(), QString::fromLatin1(route));
      ASSERT_NE(save, nullptr);
      save->trigger();
      EXPECT_EQ(qobject_cast<vexo::CQorn5View*>(f.workArea(2))->sheet()->activePage(), page);
      EXPECT_FALSE(f.windowTitle().contains('*')) << f.windowTitle().toStdString();
    }
    // An older project file is saved beside itself as .vexoxml.
    const fs::path saved = app.document()->path().toStdString();
    EXPECT_NE(saved, zan);
    EXPECT_EQ(SavedEnd(saved), "2001.1.31");
    app.document()->SetModifiedFlag(false);
  }
}

// A value out of its range on the page stops the save with the page's range message; the file
// keeps what it held.
TEST(OptionsPageSave, AValueOutOfRangeStopsTheSave) {
  const fs::path dir = Folder("optionspagerange");
  const fs::path zan = Example(dir);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(zan)));
  vexo::CSplitterFrame& f = *app.mainFrame();
  vexo::COptionsPage* page = ShowOptions(f);
  ASSERT_NE(page, nullptr);
  page->findChild<QLineEdit*>("timeSteps")->setText(QStringLiteral("1"));
  q.clear();
  vexo::MenuCommand(f.menuBar(), QStringLiteral("File > Save"))->trigger();
  EXPECT_FALSE(fs::exists(dir / "office.vexoxml"));
  ASSERT_FALSE(q.asked().empty());
  EXPECT_TRUE(q.asked().front().text.contains(QStringLiteral("4096"))) << q.asked().front().text.toStdString();
  page->findChild<QLineEdit*>("timeSteps")->setText(QStringLiteral("2"));
  app.document()->SetModifiedFlag(false);
}

}  // namespace

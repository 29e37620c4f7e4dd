// A period chosen on the simulation's Options page and saved, saved under a new name or kept at
// quit while the page is still on show: the file written holds that period.
#include <gtest/gtest.h>

#include <QAction>
#include <QDateEdit>
#include <QLineEdit>

#include "firstproject.h"
#include "run_and_save.h"
#include "vexoui/questions.h"

namespace {

using namespace shelltest;

vexo::COptionsPage* ShowOptions(vexo::CSplitterFrame& f) {
  f.ShowSimulationView();
  auto* view = qobject_cast<vexo::CQorn5View*>(f.workArea(2));
  if (!view || !view->sheet()->setActivePage(0)) return nullptr;
  return view->sheet()->optionsPage();
}

TEST(OptionsPageSave, ThePeriodShownGoesWithEveryWayOfSaving) {
  // The example runs 2001.1.1 to 2001.12.31; Last Day becomes 31 January.
  const std::string kept = "'2001.1.1','2001.1.31'";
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
    page->findChild<QDateEdit*>("lastDay")->setDate(QDate(2001, 1, 31));
    fs::path saved = zan;
    if (std::string(route) == "quit") {
      q.answer(plat::IDYES);
      f.close();
      ASSERT_FALSE(q.asked().empty());
      EXPECT_TRUE(q.asked().front().text.startsWith("Save changes to office.zan?")) << q.asked().front().text.toStdString();
    } else {
      if (std::string(route) != "File > Save") {
        saved = dir / "again.zan";
        q.answerFile(Q(saved));
      }
      QAction* save = vexo::MenuCommand(f.menuBar(), QString::fromLatin1(route));
      ASSERT_NE(save, nullptr);
      save->trigger();
      EXPECT_EQ(f.workArea(2)->isVisible() ? qobject_cast<vexo::CQorn5View*>(f.workArea(2))->sheet()->activePage() : nullptr,
                page);
      EXPECT_FALSE(f.windowTitle().contains('*')) << f.windowTitle().toStdString();
    }
    EXPECT_NE(Content(saved).find(kept), std::string::npos) << Content(saved).substr(0, 600);
    app.document()->SetModifiedFlag(false);
  }
}

// A value out of its range on the page stops the save with the page's range message; the file
// keeps what it held.
TEST(OptionsPageSave, AValueOutOfRangeStopsTheSave) {
  const fs::path dir = Folder("optionspagerange");
  const fs::path zan = Example(dir);
  const std::string before = Content(zan);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(zan)));
  vexo::CSplitterFrame& f = *app.mainFrame();
  vexo::COptionsPage* page = ShowOptions(f);
  ASSERT_NE(page, nullptr);
  page->findChild<QLineEdit*>("timeSteps")->setText(QStringLiteral("1"));
  q.clear();
  vexo::MenuCommand(f.menuBar(), QStringLiteral("File > Save"))->trigger();
  EXPECT_EQ(Content(zan), before);
  ASSERT_FALSE(q.asked().empty());
  EXPECT_TRUE(q.asked().front().text.contains(QStringLiteral("4096"))) << q.asked().front().text.toStdString();
  page->findChild<QLineEdit*>("timeSteps")->setText(QStringLiteral("2"));
  app.document()->SetModifiedFlag(false);
}

}  // namespace

// The simulation command shows the simulation work area over the project the frame holds.
#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include "application.h"
#include "commands.h"
#include "document.h"
#include "mainframe.h"
#include "modellist.h"
#include "qorn5sheet.h"
#include "vexoui/questions.h"

TEST(SimulationArea, TheSimulationCommandShowsTheSheetOverTheProject) {
  QTemporaryDir dir;
  const QString zan = dir.filePath(QStringLiteral("office.zan"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VEXO_EXAMPLES "/office.zan"), zan));
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(zan));
  vexo::CSplitterFrame* frame = app.mainFrame();
  frame->ShowSimulationView();
  EXPECT_EQ(frame->mode(), 2);
  auto* view = qobject_cast<vexo::CQorn5View*>(frame->workArea(2));
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isVisibleTo(frame));
  EXPECT_EQ(static_cast<STEPmodel*>(view->sheet()->model()), frame->Model());
  EXPECT_EQ(view->sheet()->resultPath(), std::string(frame->Model()->Name()));
  // The view's commands are in the frame's Simulation menu too.
  ASSERT_NE(frame->modeMenu(2), nullptr);
  QStringList names;
  for (QAction* a : frame->modeMenu(2)->actions()) names << a->objectName();
  for (const char* n : {"exportQo3", "exportGeometry", "exportTable", "print", "modelList", "engineOptions"})
    EXPECT_TRUE(names.contains(QString::fromLatin1(n))) << n;
  // The run's lines reach the frame's model list, which only collects them while the run is shown.
  vexo::CQorn5PropertySheet* sheet = view->sheet();
  ASSERT_TRUE(sheet->setActivePage(sheet->simulationIndex()));
  sheet->host().modelItem("Simulation", "PrepareModel");
  ASSERT_NE(frame->modelList(), nullptr);
  EXPECT_EQ(frame->modelList()->rows(), 1);
  view->OnModelList();
  EXPECT_EQ(view->modelList(), nullptr);  // one list: the frame's
  EXPECT_EQ(frame->modelList()->rows(), 0);
  sheet->setActivePage(0);
  view->OnModelList();
  EXPECT_GT(frame->modelList()->rows(), 100);
  app.document()->SetModifiedFlag(false);
}

// While a run holds the model, the mode buttons and the daylight tool neither show as enabled
// nor run; afterwards they follow the frame's usual state again.
TEST(SimulationArea, ARunSwitchesTheModeButtonsOff) {
  QTemporaryDir dir;
  const QString zan = dir.filePath(QStringLiteral("office.zan"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VEXO_EXAMPLES "/office.zan"), zan));
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(zan));
  vexo::CSplitterFrame* frame = app.mainFrame();
  frame->ShowSimulationView();
  auto* view = qobject_cast<vexo::CQorn5View*>(frame->workArea(2));
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->sheet()->host().running);
  const int ids[] = {vexo::ID_SHOW_PLANS, vexo::ID_SHOW_SUN, vexo::ID_DAYLIGHT};
  view->sheet()->host().running(true);
  for (int id : ids) EXPECT_FALSE(app.commands().action(id)->isEnabled()) << id;
  app.commands().run(vexo::ID_SHOW_PLANS);
  EXPECT_EQ(frame->mode(), 2);
  view->sheet()->host().running(false);
  app.commands().updateAll();
  EXPECT_TRUE(app.commands().action(vexo::ID_SHOW_PLANS)->isEnabled());
  app.commands().run(vexo::ID_SHOW_PLANS);
  EXPECT_EQ(frame->mode(), 0);
  app.document()->SetModifiedFlag(false);
}

// The simulation command shows the simulation work area over the project the frame holds.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "application.h"
#include "document.h"
#include "mainframe.h"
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
  app.document()->SetModifiedFlag(false);
}

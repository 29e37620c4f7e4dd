// The plan views' daylight marker and the daylight window: the window opens at the marker, and
// a moved marker calculates there.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>

#include <filesystem>

#include "application.h"
#include "commands.h"
#include "lumetui/window.h"
#include "mainframe.h"
#include "planview.h"
#include "platform/messages.h"
#include "platform/testing.h"
#include "vexoui/questions.h"

namespace fs = std::filesystem;

// Opens the example office project in a scoped settings folder, places the plan views'
// reference-point marker at (2.5, 2.0, 0.8) and triggers the daylight command, after refreshing
// the commands so the action's state is current. It then finds the visible daylight window among
// the top-level widgets and checks that its calculation point matches the marker. Because `marker`
// refers into the plan views' shared state, moving it to (7.5, 1.0) and calling `daylightNotify`
// must carry the new point into the open window. The queued No answers the question that closing
// the frame may raise.
TEST(DaylightMarker, TheWindowCalculatesWhereTheMarkerIs) {
  plat::testing::ScopedSettingsFolder settings{"vexo-daylight"};
  vui::ScriptedQuestions q;
  const fs::path dir = settings.path() / "project";
  fs::create_directories(dir);
  fs::copy_file(fs::path(VEXO_EXAMPLES) / "office.zan", dir / "office.zan");
  auto app = std::make_unique<vexo::CZanApp>();
  ASSERT_TRUE(app->InitInstance(QString::fromStdString((dir / "office.zan").string())));
  vexo::CSplitterFrame& f = *app->mainFrame();
  plan::Point& marker = f.planViews()->state().marker[plan::kRefPoint];
  marker = {2.5, 2.0, 0.8};
  app->commands().updateAll();
  app->commands().action(vexo::ID_DAYLIGHT)->trigger();
  QCoreApplication::processEvents();
  lumet::CDaylightCtrl* window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<lumet::CDaylightCtrl*>(w); d && d->isVisible()) window = d;
  ASSERT_NE(window, nullptr);
  EXPECT_DOUBLE_EQ(window->calc().point.x, 2.5);
  // The marker dropped elsewhere: the window takes the new point.
  marker = {7.5, 1.0, 0.8};
  ASSERT_TRUE(f.planViews()->daylightNotify);
  f.planViews()->daylightNotify();
  EXPECT_DOUBLE_EQ(window->calc().point.x, 7.5);
  EXPECT_DOUBLE_EQ(window->calc().point.y, 1.0);
  window->close();
  q.answer(plat::IDNO);
  f.close();
}

// What the plan views hand to other windows: the daylight marker's place to the daylight window,
// which calculates where the marker is moved, and a vertex to its property window.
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
#include "props_dialogs.h"
#include "zanmdl/entities.h"
#include "platform/messages.h"
#include "platform/testing.h"
#include "vexoui/questions.h"

namespace fs = std::filesystem;

TEST(PlanViewHooks, TheWindowCalculatesWhereTheMarkerIs) {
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

// A right click on a vertex's hot spot: the plan views hand the vertex to its property window.
TEST(PlanViewHooks, AVertexOpensItsPropertyWindow) {
  plat::testing::ScopedSettingsFolder settings{"vexo-vertex"};
  vui::ScriptedQuestions q;
  const fs::path dir = settings.path() / "project";
  fs::create_directories(dir);
  fs::copy_file(fs::path(VEXO_EXAMPLES) / "office.zan", dir / "office.zan");
  auto app = std::make_unique<vexo::CZanApp>();
  ASSERT_TRUE(app->InitInstance(QString::fromStdString((dir / "office.zan").string())));
  vexo::CSplitterFrame& f = *app->mainFrame();
  auto* vertex = f.Model()->FindFirst(Vertex::kType);
  ASSERT_NE(vertex, nullptr);
  ASSERT_TRUE(f.planViews()->openProperties);
  f.planViews()->openProperties(vertex, &f);
  QCoreApplication::processEvents();
  vexo::CVertexProperty* window = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* d = qobject_cast<vexo::CVertexProperty*>(w); d && d->isVisible()) window = d;
  EXPECT_NE(window, nullptr);
  if (window) window->close();
  q.answer(plat::IDNO);
  f.close();
}

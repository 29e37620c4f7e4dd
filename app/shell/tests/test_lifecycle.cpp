// The life-cycle tool command of the main program: the registered component opens its window
// for the open project, whose Start assesses the example office and shows the main results.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include "application.h"
#include "commands.h"
#include "mainframe.h"
#include "platform/com.h"
#include "platform/messages.h"
#include "platform/testing.h"
#include "vexoui/questions.h"

namespace fs = std::filesystem;

TEST(LifeCycle, AssessesTheExampleFromTheToolsMenu) {
  plat::testing::ScopedSettingsFolder settings{"vexo-lifecycle"};
  vui::ScriptedQuestions q;
  const fs::path dir = settings.path() / "project";
  fs::create_directories(dir);
  fs::copy_file(fs::path(VEXO_EXAMPLES) / "office.zan", dir / "office.zan");
  // The project's components database beside it, as the project names it.
  fs::copy_file(fs::path(QCoreApplication::applicationDirPath().toStdString()) / ".." / "data" / "Standard.zandb",
                dir / "Standard.zandb");
  auto app = std::make_unique<vexo::CZanApp>();
  ASSERT_TRUE(app->InitInstance(QString::fromStdString((dir / "office.zan").string())));
  QAction* command = app->commands().action(vexo::ID_ECORB);
  ASSERT_NE(command, nullptr);
  app->commands().updateAll();
  EXPECT_FALSE(command->isEnabled());  // nothing registered yet

  ASSERT_EQ(plat::RegisterServerModule(fs::weakly_canonical(ECORB_MODULE).string()), plat::S_OK);
  app->commands().updateAll();
  ASSERT_TRUE(command->isEnabled());
  command->trigger();
  QDialog* window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->windowTitle() == "ECORB") window = d;
  ASSERT_NE(window, nullptr);
  for (QPushButton* b : window->findChildren<QPushButton*>())
    if (b->text() == "Start") QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(window->findChild<QLabel*>("row1_0")->text(), "Global warming (100 years)");
  EXPECT_TRUE(window->findChild<QLabel*>("row1_1")->text().contains("e+"));
  EXPECT_TRUE(fs::exists(dir / "office.xml"));
  EXPECT_TRUE(fs::exists(dir / "office.htm"));
  window->close();
  q.answer(plat::IDNO);  // the completed model is not saved
  app->mainFrame()->close();
}

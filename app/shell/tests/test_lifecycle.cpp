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

#include <algorithm>
#include <cmath>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "application.h"
#include "commands.h"
#include "example_figures.h"
#include "mainframe.h"
#include "platform/com.h"
#include "platform/messages.h"
#include "platform/testing.h"
#include "vexoui/questions.h"
#include "zanmdl/entities.h"

namespace fs = std::filesystem;

namespace {

// A number as the assessment shows it, with a decimal comma ("1,31e+003", "321,00"), read
// whatever the C library's locale.
double Number(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  double x = -1;
  std::from_chars(text.data(), text.data() + text.size(), x);
  return x;
}

std::string Content(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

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
  // The frame has built the rooms' inner shells, smaller than the rooms as drawn; the
  // assessment still gives the figures worked out from the plan.
  int shells = 0;
  for (STEPheader* h = app->mainFrame()->Model()->Inst(); h; h = h->NextHead())
    if (h->Type() == Room::kType && static_cast<Room*>(h)->HasInnerShell()) ++shells;
  EXPECT_EQ(shells, 10);
  EXPECT_EQ(window->findChild<QLabel*>("row1_0")->text(), "Global warming (100 years)");
  EXPECT_EQ(window->findChild<QLabel*>("row2_0")->text(), "Non-renewable primary energy");
  for (const auto& [row, expected] : {std::pair{"row1_1", example_lca::Carbon()}, {"row2_1", example_lca::Energy()}}) {
    // Shown with three figures: within half a unit of the last one.
    const double shown = Number(window->findChild<QLabel*>(row)->text().toStdString());
    EXPECT_NEAR(shown, expected, 0.005 * std::pow(10, std::floor(std::log10(expected)))) << row;
  }
  EXPECT_TRUE(fs::exists(dir / "office.htm"));
  const std::string report = Content(dir / "office.xml");
  for (const auto& [element, area] : example_lca::kElementAreas) {
    const std::string row = std::string("<col1>") + element + "</col1>\n\t\t<col2>";
    const size_t at = report.find(row);
    ASSERT_NE(at, std::string::npos) << element;
    EXPECT_NEAR(Number(report.substr(at + row.size(), report.find('<', at + row.size()) - at - row.size())), area, 0.005)
        << element;
  }
  window->close();
  q.answer(plat::IDNO);  // the completed model is not saved
  app->mainFrame()->close();
}

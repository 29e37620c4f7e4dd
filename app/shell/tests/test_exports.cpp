// The exports reached from the main frame's menus on the example: the scenes go where the
// person chose, the report beside the project.
#include <gtest/gtest.h>

#include <QMenu>

#include "commands.h"
#include "shell_test_util.h"
#include "vexoui/questions.h"

using namespace shelltest;

namespace {

TEST(FrameExports, TheExampleThroughTheFileAndToolsMenus) {
  const fs::path dir = Folder("exports");
  const fs::path zan = Example(dir);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance());
  app.commands().updateAll();
  EXPECT_FALSE(app.commands().action(vexo::ID_DIRECTX_EXPORT)->isEnabled()) << "an empty model";
  ASSERT_TRUE(app.OpenDocumentFile(Q(zan)));

  QStringList exports;
  // The Export submenu is found by its label among the File menu's actions, and its item labels
  // are compared in order.
  for (QAction* a : app.mainFrame()->fileMenu()->actions())
    if (a->menu() && a->text() == "&Export...")
      for (QAction* e : a->menu()->actions()) exports << e->text();
  EXPECT_EQ(exports, (QStringList{"&Tarn06/Tarn10...", "&Radiance...", "&DirectX..."}));

  // Each case pairs a command with the file name given as the scripted save answer and the text
  // that file must begin with.
  struct Case {
    int id;
    const char* file;
    const char* start;
  } cases[] = {
      {vexo::ID_TARN10_EXPORT, "office_tarn10.xml", "<?xml "},
      {vexo::ID_RADIANCE_EXPORT, "office.rad", "#####"},
      {vexo::ID_DIRECTX_EXPORT, "office.x", "xof 0302txt 0032"},
      {vexo::ID_CONSTRUCTION_DOCUMENTATION, "office_const.txt", "Belong to\t"},
  };
  for (const Case& c : cases) {
    // The file question is answered before the command runs, so each export lands in the test
    // folder.
    q.answerFile(Q(dir / c.file));
    ASSERT_TRUE(Command(app, c.id)) << c.id;
    // rfind(start, 0) is 0 only when the content begins with start, e.g. "xof 0302txt 0032" for
    // office.x.
    EXPECT_EQ(Content(dir / c.file).rfind(c.start, 0), 0u) << c.file;
  }
  // The model documentation needs no file answer: it writes office.htm beside the project and
  // starts one program, xdg-open, on it.
  RecordedPrograms programs;
  ASSERT_TRUE(Command(app, vexo::ID_MODEL_DOCUMENTATION));
  EXPECT_EQ(Content(dir / "office.htm").rfind("<HTML>\n", 0), 0u);
  ASSERT_EQ(programs.started.size(), 1u);
  EXPECT_EQ(programs.started[0], (QStringList{"xdg-open", Q(dir / "office.htm")}));
}

}  // namespace

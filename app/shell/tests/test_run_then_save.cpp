// A project made in the editor, run from the simulation page and saved: the file reads back
// whole, is the file saved before the run, and the program quits cleanly afterwards.
#include <gtest/gtest.h>

#include "run_and_save.h"
#include "vexoui/questions.h"

namespace {

using namespace shelltest;

// A house the main program saved (ISO-8859-1 XML) as a project made in the editor leaves it: File >
// New with the office profile (its components database copied beside as house.mdb), a building of
// two rooms with a window, a thermal zone of one of them with three systems ticked but not
// active, the site and the default elements, and two time steps an hour kept with Save Options,
// fewer than the run recommends.
fs::path House() { return fs::path(VEXO_SOURCE_ROOT) / "app" / "shell" / "tests" / "data" / "house.vexoxml"; }

TEST(RunThenSave, AProjectOfTheEditorIsSavedAsBeforeTheRunAndTheProgramQuits) {
  const fs::path dir = Folder("run-then-save");
  fs::copy_file(House(), dir / "house.vexoxml", fs::copy_options::overwrite_existing);
  fs::permissions(dir / "house.vexoxml", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  fs::copy_file(VEXO_STANDARD_DATABASE, dir / "house.mdb", fs::copy_options::overwrite_existing);
  vui::ScriptedQuestions q;
  auto app = std::make_unique<vexo::CZanApp>();
  ASSERT_TRUE(app->InitInstance(Q(dir / "house.vexoxml")));
  RunThenSaveKeepsTheFile(*app, 3);
  // Quitting after the run frees every object once.
  EXPECT_TRUE(app->mainFrame()->close());
  app.reset();
}

}  // namespace

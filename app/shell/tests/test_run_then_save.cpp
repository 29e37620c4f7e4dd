// A project made in the editor, run from the simulation page and saved: the file reads back
// whole, is the file saved before the run, and the program quits cleanly afterwards.
#include <gtest/gtest.h>

#include <cstdlib>

#include "run_and_save.h"
#include "vexoui/questions.h"

namespace {

using namespace shelltest;

// Projects sent with faults live in shared/data beside the source tree.
fs::path Fixtures() {
  if (const char* folder = std::getenv("VEXO_FIXTURES")) return folder;
  return fs::path(VEXO_EXAMPLES).parent_path() / ".." / "shared" / "data" / "fixtures";
}

TEST(RunThenSave, AProjectOfTheEditorIsSavedAsBeforeTheRunAndTheProgramQuits) {
  const fs::path source = Fixtures() / "run-then-save" / "house1.vexoxml";
  if (!fs::exists(source))
    GTEST_SKIP() << "needs the project sent with the fault, " << source << " (VEXO_FIXTURES names its folder)";
  const fs::path dir = Folder("run-then-save");
  fs::copy_file(source, dir / "house1.vexoxml", fs::copy_options::overwrite_existing);
  fs::permissions(dir / "house1.vexoxml", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  fs::copy_file(VEXO_STANDARD_DATABASE, dir / "Standard.zandb", fs::copy_options::overwrite_existing);
  vui::ScriptedQuestions q;
  auto app = std::make_unique<vexo::CZanApp>();
  ASSERT_TRUE(app->InitInstance(Q(dir / "house1.vexoxml")));
  RunThenSaveKeepsTheFile(*app, 3);
  // Quitting after the run frees every object once.
  EXPECT_TRUE(app->mainFrame()->close());
  app.reset();
}

}  // namespace

// Drawings and archives in folders of any name: opened, saved and opened again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>

#include "app.h"
#include "document.h"
#include "frames.h"
#include "vexoui/questions.h"

#include "program_fixture.h"

using namespace cadora;

TEST(Document, DrawingsAndArchivesInFoldersOfAnyName) {
  // Each folder name holds letters outside ASCII, so the path has to pass between std::filesystem,
  // std::string and QString in both directions.
  for (const char* name : {"Müller", "Łódź", "项目"}) {
    Program p;
    const fs::path folder = p.dir / name;
    fs::create_directories(folder);
    std::ofstream(folder / "plan.dxf") << SamplePlanDxf();
    ChildFrame* child = p.frame.OpenFile(QString::fromStdString((folder / "plan.dxf").string()));
    ASSERT_NE(child, nullptr) << name;
    ASSERT_EQ(child->document()->plan.drawing.Count(), 10u) << name;

    const fs::path archive = folder / "plan.arc";
    vui::ScriptedQuestions script;
    // Save As takes its target from this scripted answer to the file question.
    script.answerFile(QString::fromStdString(archive.string()));
    EXPECT_TRUE(p.frame.commands().run(kCmdSaveAs)) << name;
    ASSERT_TRUE(fs::exists(archive)) << name;
    ChildFrame* again = p.frame.OpenFile(QString::fromStdString(archive.string()));
    ASSERT_NE(again, nullptr) << name;
    // A different window shows that the archive opened as a new document instead of activating the
    // drawing's window.
    EXPECT_NE(again, child) << name;
    EXPECT_EQ(again->document()->plan.drawing.Count(), 10u) << name;
    // Only the file question should be asked; any other message is the last one asked and is
    // printed on failure.
    EXPECT_EQ(script.asked().size(), 1u) << name << ": " << script.asked().back().text.toStdString();
  }
}

// Projects in folders of any name, saved by the program and read back. The test also runs under
// a decimal-comma locale (DecimalComma.Vexo.*), where the saved numbers must keep their points.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "application.h"
#include "commands.h"
#include "document.h"
#include "mainframe.h"
#include "vexoui/questions.h"

#include "shell_test_util.h"

namespace fs = std::filesystem;
using namespace shelltest;

namespace {

// The file without the line that carries the time of writing.
std::string WithoutTime(std::string text) {
  const size_t at = text.find("<time_stamp>");
  if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
  return text;
}

}  // namespace

TEST(ProjectDocument, SavedProjectReadsBackIdenticallyInFoldersOfAnyName) {
  for (const char* name : {"Müller", "Łódź", "项目"}) {
    const fs::path dir = Folder(name);
    const fs::path zan = Example(dir);
    const fs::path saved = dir / "office.vexoxml";
    vui::ScriptedQuestions q;
    {
      vexo::CZanApp app;
      ASSERT_TRUE(app.InitInstance(Q(zan))) << name;
      ASSERT_EQ(TreeBuildings(*app.mainFrame()), QStringList{"Office"}) << name;
      app.mainFrame()->tree()->topLevelItem(0)->setText(0, "Head office");
      ASSERT_TRUE(Command(app, vexo::ID_FILE_SAVE)) << name;
      ASSERT_FALSE(app.document()->isModified()) << name;
    }
    const std::string first = Content(saved);
    ASSERT_NE(first.find("Head office"), std::string::npos) << name;
    // The layer thickness of the example, in the classic form whatever the user's locale.
    EXPECT_NE(first.find(">0.05<"), std::string::npos) << name;
    {
      vexo::CZanApp app;
      ASSERT_TRUE(app.InitInstance(Q(saved))) << name;
      EXPECT_EQ(TreeBuildings(*app.mainFrame()), QStringList{"Head office"}) << name;
      app.document()->SetModifiedFlag(true);
      ASSERT_TRUE(app.document()->OnFileSave()) << name;
    }
    EXPECT_EQ(WithoutTime(Content(saved)), WithoutTime(first)) << name;
    EXPECT_TRUE(q.asked().empty()) << name << ": " << q.asked()[0].text.toStdString();
  }
}

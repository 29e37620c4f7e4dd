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

// The file without the line that carries the time of writing (and the writer's temporary name).
std::string WithoutTime(std::string text) {
  const size_t at = text.find("<!-- FILE_NAME(");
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
    // Read back and saved again, twice: the project opened from its own file keeps every value
    // (the first opening completes the example's values from the database).
    std::string texts[2];
    for (std::string& text : texts) {
      vexo::CZanApp app;
      ASSERT_TRUE(app.InitInstance(Q(saved))) << name;
      EXPECT_EQ(TreeBuildings(*app.mainFrame()), QStringList{"Head office"}) << name;
      app.document()->SetModifiedFlag(true);
      ASSERT_TRUE(app.document()->OnFileSave()) << name;
      text = WithoutTime(Content(saved));
    }
    EXPECT_EQ(texts[1], texts[0]) << name;
    // The example's layer thickness and a wall's thickness, in the classic form.
    EXPECT_NE(texts[1].find("<layer_thick>0.05</layer_thick>"), std::string::npos) << name;
    EXPECT_NE(texts[1].find("<thickness>0.42</thickness>"), std::string::npos) << name;
    EXPECT_TRUE(q.asked().empty()) << name << ": " << q.asked()[0].text.toStdString();
  }
}

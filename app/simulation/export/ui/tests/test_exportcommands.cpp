// The export and documentation commands as the main frame runs them: their files, their
// refusals and what they show.
#include <gtest/gtest.h>

#include "example.h"
#include "exportcommands.h"
#include "tessellator.h"
#include "platform/files.h"
#include "platform/run_program.h"
#include "platform/settings.h"
#include "platform/xml.h"
#include "tarn10.h"
#include "vexoui/commands.h"
#include "vexoui/questions.h"

namespace {

namespace fs = std::filesystem;

// A host whose model is the test room, whose plan mode follows `plan`, and whose viewer only
// records the paths it is given.
struct Frame {
  exptest::WindowRoom room;
  bool plan = true;
  QStringList opened;
  vexo::ExportCommands commands{[this] {
    vexo::ExportHost host;
    host.model = [this] { return &room.model; };
    host.planMode = [this] { return plan; };
    host.open = [this](const QString& path) { opened << path; };
    return host;
  }()};
  // Expects every id asked about here to be one the commands handle.
  bool enabled(int id) {
    vui::CommandState state;
    EXPECT_TRUE(commands.updateCommand(id, state));
    return state.enabled;
  }
};

TEST(ExportCommands, ScenesGoWhereThePersonChoseAndTheReportBesideTheProject) {
  const fs::path dir = plat::testing::TestFolder("vexo-exportcommands", "scenes");
  Frame f;
  f.room.model.Name((dir / "house.zan").c_str());
  vui::ScriptedQuestions script;

  // With no answer scripted the file question is cancelled; its default is the project path
  // without ".zan", and nothing is written.
  f.commands.runCommand(vexo::kDirectXCommand);  // cancelled
  ASSERT_EQ(script.asked().size(), 1u);
  EXPECT_EQ(script.asked()[0].text, QString::fromStdString((dir / "house").string())) << "the project's name";
  EXPECT_TRUE(fs::is_empty(dir));

  script.answerFile(QString::fromStdString((dir / "scene.x").string()));
  f.commands.runCommand(vexo::kDirectXCommand);
  // The scene content is only checked where a tessellator is available.
  if (vexo::MeshTessellator::Available()) {
    EXPECT_EQ(plat::testing::ReadText(dir / "scene.x").rfind("xof 0302txt 0032\n", 0), 0u);
  }
  script.answerFile(QString::fromStdString((dir / "scene.rad").string()));
  f.commands.runCommand(vexo::kRadianceCommand);
  EXPECT_NE(plat::testing::ReadText(dir / "scene.rad").find(" polygon "), std::string::npos);
  // The Radiance export also writes a .rif beside the chosen .rad.
  EXPECT_TRUE(fs::exists(dir / "scene.rif"));

  // A folder that does not exist makes the export report that it cannot create the file.
  script.answerFile(QString::fromStdString((dir / "missing" / "scene.x").string()));
  f.commands.runCommand(vexo::kDirectXCommand);
  ASSERT_FALSE(script.asked().empty());
  EXPECT_EQ(script.asked().back().text, "Can't create x file");

  // Model documentation asks no question: it is written beside the project as house.htm and then
  // handed to the viewer.
  f.commands.runCommand(vexo::kModelDocCommand);
  ASSERT_EQ(f.opened.size(), 1);
  EXPECT_EQ(f.opened[0], QString::fromStdString((dir / "house.htm").string()));
  EXPECT_NE(plat::testing::ReadText(dir / "house.htm").find("<TITLE>"), std::string::npos);

  script.answerFile(QString::fromStdString((dir / "list.txt").string()));
  f.commands.runCommand(vexo::kConstructionDocCommand);
  EXPECT_EQ(plat::testing::ReadText(dir / "list.txt").rfind("Belong to\tConst name\t", 0), 0u);
}

TEST(ExportCommands, EnabledForAModelDocumentationOnlyInPlanMode) {
  Frame f;
  EXPECT_TRUE(f.enabled(vexo::kDirectXCommand));
  EXPECT_TRUE(f.enabled(vexo::kModelDocCommand));
  f.plan = false;
  EXPECT_TRUE(f.enabled(vexo::kRadianceCommand));
  EXPECT_FALSE(f.enabled(vexo::kModelDocCommand));
  EXPECT_FALSE(f.enabled(vexo::kConstructionDocCommand));
  // With the model deleted, even commands that work outside plan mode are disabled; an id that is
  // not an export command is reported as not handled.
  f.room.model.Delete();
  EXPECT_FALSE(f.enabled(vexo::kDirectXCommand));
  vui::CommandState other;
  EXPECT_FALSE(f.commands.updateCommand(1, other));
}

}  // namespace

namespace {

// The default name cuts only at the last '.', so "house.v1.zan" becomes "house.v1_tarn10".
TEST(ExportCommands, TheEnergyFrameFileStartsItsProgramOnlyWhenConfigured) {
  const fs::path dir = plat::testing::TestFolder("vexo-exportcommands", "tarn10");
  Frame f;
  f.room.model.Name((dir / "house.v1.zan").c_str());
  std::vector<QStringList> started;
  vexo::ExportHost host;
  host.model = [&] { return &f.room.model; };
  host.start = [&](const QString& program, const QStringList& args) {
    started.push_back(QStringList{program} + args);
    return true;
  };
  vexo::ExportCommands commands(host);
  // Deleting the key first means no program is configured, so only the file is written.
  const plat::SettingsKey key(plat::HKEY_LOCAL_MACHINE, "Software\\Kelvara\\Tarn06");
  key.Delete();
  vui::ScriptedQuestions script;
  const QString file = QString::fromStdString((dir / "out.xml").string());
  script.answerFile(file);
  commands.runCommand(vexo::kTarn10Command);
  ASSERT_EQ(script.asked().size(), 1u);
  EXPECT_EQ(script.asked()[0].text, QString::fromStdString((dir / "house.v1_tarn10").string()));
  EXPECT_NE(plat::testing::ReadText(dir / "out.xml").find("<TARN05>\n"), std::string::npos);
  EXPECT_TRUE(started.empty()) << "no program configured";

  // With the program present in the folder the key names, it is started with the program's path
  // and the chosen file as separate arguments.
  const fs::path program = dir / vexo::kTarn10ProgramName;
  plat::ReplaceFileContents(program, "#!/bin/sh\n");
  fs::permissions(program, fs::perms::owner_all);
  key.WriteString("stylesheet", dir.string() + "/");
  script.answerFile(file);
  commands.runCommand(vexo::kTarn10Command);
  // The key is deleted straight after the run so that later tests find no program configured.
  key.Delete();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (QStringList{QString::fromStdString(program.string()), file}));
}

// The building's id as an XML reader that honours the declaration sees it.
struct BuildingId : plat::xml::Handler {
  std::vector<std::string> open;
  std::string id;
  void StartElement(std::string_view name, const plat::xml::Attribute*, int) override { open.emplace_back(name); }
  void EndElement(std::string_view) override { open.pop_back(); }
  void Characters(std::string_view text) override {
    if (open.size() >= 2 && open.back() == "id" && open[open.size() - 2] == "BUILDING") id += text;
  }
};

TEST(ExportCommands, TheEnergyFrameFileReadsBackTheEuroSignAndTypographicQuotes) {
  // The folder name holds non-ASCII characters, so the path written in the header comment is
  // checked as well.
  const fs::path dir = plat::testing::TestFolder("vexo-exportcommands", "tarn10-text") / "B\xc3\xbcro \xe2\x82\xac";
  fs::create_directories(dir);
  Frame f;
  // The id is set in the program's single-byte text and must read back as the Unicode quotes, euro
  // sign and accented letter that the expectation below lists.
  f.room.w.project.building->Id("\x93Nord\x94 \x80 caf\xe9");
  vui::ScriptedQuestions script;
  script.answerFile(QString::fromStdString((dir / "out.xml").string()));
  f.commands.runCommand(vexo::kTarn10Command);
  BuildingId reader;
  ASSERT_EQ(plat::xml::Reader::ParseFile(dir / "out.xml", reader), plat::xml::Result::Ok);
  EXPECT_EQ(reader.id, "\u201cNord\u201d \u20ac caf\u00e9");
  // The chosen path in the header comment is in the file's characters as well.
  EXPECT_NE(plat::testing::ReadText(dir / "out.xml").find("B\xfcro \x80/out.xml"), std::string::npos);
}

}  // namespace

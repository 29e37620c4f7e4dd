// The project document in the running program: open behind the version gate, save with its
// backup, save failures, undo, recover and quit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QLabel>
#include <QStatusBar>
#include <QTreeWidget>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "application.h"
#include "commands.h"
#include "document.h"
#include "mainframe.h"
#include "platform/settings.h"
#include "zanmdl/entities.h"
#include "vexoui/questions.h"

#include "shell_test_util.h"

namespace fs = std::filesystem;
using namespace shelltest;

namespace {

int Snapshots(const fs::path& dir) {
  int n = 0;
  for (auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().front() == '$';
  return n;
}

}  // namespace

// Vexo office.zan: the tree shows the building, a rename is saved (the older form goes to
// .vexoxml, the second save keeps .dbk), undone, recovered from a snapshot, and quitting leaves
// no snapshot behind.
TEST(ProjectDocument, ScriptedSession) {
  const fs::path dir = Folder("session");
  const fs::path zan = Example(dir);
  const std::string original = Content(zan);
  vui::ScriptedQuestions q;
  auto app = std::make_unique<vexo::CZanApp>();
  ASSERT_TRUE(app->InitInstance(QString::fromStdString(zan.string())));
  vexo::CSplitterFrame& f = *app->mainFrame();
  EXPECT_EQ(TreeBuildings(f), QStringList{"Office"});
  EXPECT_EQ(app->document()->path(), QString::fromStdString(zan.string()));
  EXPECT_TRUE(q.asked().empty());

  app->commands().updateAll();
  EXPECT_FALSE(app->commands().action(vexo::ID_EDIT_UNDO)->isEnabled());
  f.tree()->topLevelItem(0)->setText(0, "Head office");  // renamed in the tree
  EXPECT_TRUE(app->document()->isModified());
  ASSERT_TRUE(Command(*app, vexo::ID_FILE_SAVE));
  const fs::path saved = dir / "office.vexoxml";
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_EQ(Content(zan), original);  // the older form is left as it was
  EXPECT_NE(Content(saved).find("Head office"), std::string::npos);
  EXPECT_FALSE(app->document()->isModified());
  EXPECT_EQ(f.findChild<QLabel*>("message")->text(), "Saved as office.vexoxml - office.zan was left unchanged");

  f.tree()->topLevelItem(0)->setText(0, "Branch office");
  ASSERT_TRUE(Command(*app, vexo::ID_FILE_SAVE));
  EXPECT_NE(Content(dir / "office.dbk").find("Head office"), std::string::npos);
  EXPECT_NE(Content(saved).find("Branch office"), std::string::npos);
  for (auto& e : fs::directory_iterator(dir))  // no half-written file is left over
    EXPECT_EQ(e.path().filename().string().find(".saving-"), std::string::npos);

  ASSERT_TRUE(Command(*app, vexo::ID_EDIT_UNDO));
  EXPECT_EQ(TreeBuildings(f), QStringList{"Head office"});
  EXPECT_TRUE(app->document()->isModified());
  ASSERT_GT(Snapshots(dir), 0);

  // Recover: a snapshot of the ring is opened and the project's path comes back.
  fs::path snapshot;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().front() == '$' && Content(e.path()).find("Branch office") != std::string::npos)
      snapshot = e.path();  // the redo snapshot
  ASSERT_FALSE(snapshot.empty());
  const fs::path kept = dir / "kept$0$office.vexoxml";  // the ring goes when the project is reopened
  fs::copy_file(snapshot, kept);
  q.answer(plat::IDNO);  // do not save the changes first
  q.answerFile(QString::fromStdString(kept.string()));
  ASSERT_TRUE(Command(*app, vexo::ID_FILE_RECOVER));
  EXPECT_EQ(TreeBuildings(f), QStringList{"Branch office"});
  EXPECT_EQ(app->document()->path(), QString::fromStdString((dir / "kept" "office.vexoxml").string()));
  EXPECT_TRUE(app->document()->isModified());

  // Quit: the save question is answered No; no snapshot stays.
  f.tree()->topLevelItem(0)->setText(0, "Last");
  EXPECT_GT(Snapshots(dir), 0);
  q.answer(plat::IDNO);
  EXPECT_TRUE(f.close());
  app.reset();
  EXPECT_EQ(Snapshots(dir), 0);
  EXPECT_EQ(Content(saved).find("Last"), std::string::npos);
}

// A save that cannot be written reports it and keeps the project modified; the file on disk
// and its backup stay as they were.
TEST(ProjectDocument, FailedSaveKeepsTheDocumentModified) {
  const fs::path dir = Folder("failed");
  const fs::path zan = Example(dir);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(QString::fromStdString(zan.string())));
  const struct {
    const char* name;
    fs::path target;
    bool needsNonRoot;
  } cases[] = {
      {"missing folder", dir / "gone" / "office.vexoxml", false},
      {"read-only folder", dir / "locked" / "office.vexoxml", true},
  };
  fs::create_directories(dir / "locked");
  Write(dir / "locked" / "office.vexoxml", "previous");
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  for (const auto& c : cases) {
    if (c.needsNonRoot && ::geteuid() == 0) continue;  // root writes anywhere
    q.clear();
    app.document()->SetModifiedFlag(true);
    EXPECT_FALSE(app.document()->OnSaveDocument(QString::fromStdString(c.target.string()))) << c.name;
    EXPECT_TRUE(app.document()->isModified()) << c.name;
    ASSERT_EQ(q.asked().size(), 1u) << c.name;
    EXPECT_TRUE(q.asked()[0].text.startsWith("The project could not be saved to:")) << c.name;
    EXPECT_EQ(app.document()->path(), QString::fromStdString(zan.string())) << c.name;
  }
  EXPECT_EQ(Content(dir / "locked" / "office.vexoxml"), "previous");
  fs::permissions(dir / "locked", fs::perms::owner_all);
  // A text the XML form cannot hold is the reason given, onto a new file as onto one there.
  auto* building = app.document()->model()->FindFirst(Building::kType);
  ASSERT_NE(building, nullptr);
  building->Id("Off\x01ice");
  for (const fs::path& target : {dir / "new.vexoxml", dir / "locked" / "office.vexoxml"}) {
    q.clear();
    app.document()->SetModifiedFlag(true);
    EXPECT_FALSE(app.document()->OnSaveDocument(QString::fromStdString(target.string())));
    ASSERT_EQ(q.asked().size(), 1u);
    const std::string asked = q.asked()[0].text.toStdString();
    EXPECT_NE(asked.find("[BUILDING]Text of 'Off\x01ice' holds the control character 0x01, which the XML form cannot hold"),
              std::string::npos)
        << asked;
    EXPECT_EQ(asked.find("No such file"), std::string::npos) << asked;
  }
  EXPECT_FALSE(fs::exists(dir / "new.vexoxml"));
  EXPECT_EQ(Content(dir / "locked" / "office.vexoxml"), "previous");
  app.document()->SetModifiedFlag(false);
}

// Saved and copied projects take the mode of the file they replace, or the umask's default
// for a new file, and their headers name the files themselves.
TEST(ProjectDocument, SavedFilesKeepTheirModeAndNameThemselves) {
  const fs::path dir = Folder("modes");
  const fs::path zan = Example(dir);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(QString::fromStdString(zan.string())));
  const mode_t mask = ::umask(022);
  struct Case {
    const char* name;
    bool copy;   // File > Copy Project To, else a save
    int before;  // mode of the file replaced; -1: none yet
    int after;
  };
  const Case cases[] = {
      {"house1.vexoxml", false, -1, 0644}, {"shared.vexoxml", false, 0664, 0664}, {"own.vexoxml", false, 0600, 0600},
      {"text.stp", false, 0640, 0640},     {"copy.vexoxml", true, -1, 0644},      {"kept.vexoxml", true, 0600, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = dir / c.name;
    if (c.before >= 0) {
      Write(target, "previous");
      fs::permissions(target, static_cast<fs::perms>(c.before));
    }
    if (c.copy)
      EXPECT_NE(app.document()->SaveCopyWithDatabase(Q(target), QString::fromStdString(target.stem().string())), 0);
    else
      EXPECT_TRUE(app.document()->OnSaveDocument(Q(target)));
    EXPECT_EQ(static_cast<int>(fs::status(target).permissions() & fs::perms::all), c.after);
    EXPECT_NE(Content(target).find(std::string("FILE_NAME('") + c.name + "','"), std::string::npos);
  }
  ::umask(mask);
  for (auto& e : fs::directory_iterator(dir)) {  // nothing left under another name
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name.find(".saving-") == std::string::npos && name.find(".copying") == std::string::npos &&
                e.path().extension() != ".tmp")
        << name;
  }
  EXPECT_TRUE(q.asked().empty());
  app.document()->SetModifiedFlag(false);
}

// A project saved under a link lands in the file the link leads to (through a second link, or
// where a dangling link points), with its mode; the link stays a link and the backup keeps
// the previous version of that file.
TEST(ProjectDocument, SavesGoThroughLinks) {
  const fs::path dir = Folder("links");
  const fs::path zan = Example(dir);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(QString::fromStdString(zan.string())));
  struct Case {
    const char* link;  // saved under this name
    std::vector<std::pair<std::string, std::string>> links;  // name, what it leads to
    const char* file;  // the file that receives the project
  } cases[] = {
      {"link.vexoxml", {{"link.vexoxml", "real/one.vexoxml"}}, "real/one.vexoxml"},
      {"twice.vexoxml", {{"mid.vexoxml", "real/two.vexoxml"}, {"twice.vexoxml", "mid.vexoxml"}}, "real/two.vexoxml"},
      {"dangling.vexoxml", {{"dangling.vexoxml", "real/three.vexoxml"}}, "real/three.vexoxml"},
      // cur -> store/2024, whose now.vexoxml -> ../latest.vexoxml: store/latest.vexoxml on
      // disk, not the latest.vexoxml beside cur that the text cur/../latest.vexoxml names.
      {"cur/now.vexoxml", {{"store/2024/now.vexoxml", "../latest.vexoxml"}, {"cur", "store/2024"}}, "store/latest.vexoxml"},
  };
  fs::create_directories(dir / "store/2024");
  Write(dir / "store/latest.vexoxml", "previous four");
  Write(dir / "latest.vexoxml", "PRECIOUS");
  fs::create_directories(dir / "real");
  Write(dir / "real/one.vexoxml", "previous one");
  Write(dir / "real/two.vexoxml", "previous two");
  fs::permissions(dir / "real/one.vexoxml", fs::perms(0604));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    for (const auto& [name, to] : c.links) fs::create_symlink(to, dir / name);
    const std::string before = fs::exists(dir / c.file) ? Content(dir / c.file) : std::string();
    ASSERT_TRUE(app.document()->OnSaveDocument(Q(dir / c.link)));
    EXPECT_TRUE(fs::is_symlink(dir / c.link));
    const std::string saved = Content(dir / c.file);
    EXPECT_TRUE(saved.starts_with("<?xml")) << saved.substr(0, 40);
    EXPECT_NE(saved.find("<ZAN_PROJECT"), std::string::npos);
    const fs::path backup = (dir / c.link).replace_extension(".dbk");
    if (!before.empty()) {
      EXPECT_EQ(Content(backup), before);
    }
  }
  EXPECT_EQ(Content(dir / "latest.vexoxml"), "PRECIOUS");
  EXPECT_EQ(fs::status(dir / "real/one.vexoxml").permissions(), fs::perms(0604));
  EXPECT_TRUE(q.asked().empty());
  app.document()->SetModifiedFlag(false);
}

// A write-protected project is never replaced, also when an administrator saves it: File >
// Save says it is read-only and offers to save under another name; No keeps the project
// modified and the file, its mode and its (absent) backup as they were.
TEST(ProjectDocument, WriteProtectedProjectIsNotReplaced) {
  const fs::path dir = Folder("protected");
  const fs::path zan = Example(dir);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(QString::fromStdString(zan.string())));
  const fs::path project = dir / "proj.vexoxml";
  ASSERT_TRUE(app.document()->OnSaveDocument(Q(project)));
  const std::string before = Content(project);
  fs::permissions(project, fs::perms(0444));
  app.document()->SetModifiedFlag(true);
  q.clear();
  q.answer(plat::IDNO);
  ASSERT_TRUE(Command(app, vexo::ID_FILE_SAVE));
  ASSERT_EQ(q.asked().size(), 1u);
  EXPECT_EQ(q.asked()[0].text, Q(project) + "\nis read-only: the project was not saved.\n\nSave it under another name?");
  EXPECT_TRUE(app.document()->isModified());
  EXPECT_EQ(Content(project), before);
  EXPECT_EQ(fs::status(project).permissions(), fs::perms(0444));
  EXPECT_FALSE(fs::exists(dir / "proj.dbk"));

  // Yes: the Save As dialog, and the project goes to the name chosen there.
  q.clear();
  q.answer(plat::IDYES);
  q.answerFile(Q(dir / "other.vexoxml"));
  ASSERT_TRUE(Command(app, vexo::ID_FILE_SAVE));
  ASSERT_EQ(q.asked().size(), 2u);
  EXPECT_EQ(q.asked()[1].kind, vui::Asked::File);
  EXPECT_FALSE(app.document()->isModified());
  EXPECT_EQ(app.document()->path(), Q(dir / "other.vexoxml"));
  EXPECT_NE(Content(dir / "other.vexoxml").find("<ZAN_PROJECT"), std::string::npos);
  EXPECT_EQ(Content(project), before);
}

// The version gate: a newer format is refused with its message, an unreadable one is asked
// about once per path; either way a refused file leaves the open project as it was.
TEST(ProjectDocument, VersionGate) {
  const fs::path dir = Folder("gate");
  const fs::path zan = Example(dir);
  Write(dir / "newer.vexoxml", "<?xml version=\"1.0\"?>\n<ZAN2 format=\"2\" version=\"7.25.11.3\">\n</ZAN2>\n");
  Write(dir / "unreadable.vexoxml", "<?xml version=\"1.0\"?>\n<ZAN2 format=\"two\">\n</ZAN2>\n");
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(QString::fromStdString(zan.string())));
  const QString newer = QString::fromStdString((dir / "newer.vexoxml").string());
  const QString unreadable = QString::fromStdString((dir / "unreadable.vexoxml").string());
  const struct {
    const char* name;
    QString path;
    int answer;  // 0: no question expected
    bool opens;
    const char* asked;  // start of the message, or null for none
  } cases[] = {
      {"newer format", newer, 0, false, "This model was saved by a newer version of Vexo (Vexo 7.25.11.3), in file format 2:"},
      {"unreadable, No", unreadable, plat::IDNO, false, "The file format information in this model cannot be read:"},
      {"unreadable, Yes", unreadable, plat::IDYES, true, "The file format information in this model cannot be read:"},
      {"unreadable again", unreadable, 0, true, nullptr},
  };
  for (const auto& c : cases) {
    q.clear();
    app.document()->SetModifiedFlag(false);
    if (c.answer) q.answer(c.answer);
    EXPECT_EQ(app.OpenDocumentFile(c.path), c.opens) << c.name;
    // A project without a database also offers the program's standard database.
    std::vector<vui::Asked> boxes;
    for (const vui::Asked& a : q.asked())
      if (a.kind == vui::Asked::Box && !a.text.startsWith("This project names no components database.")) boxes.push_back(a);
    if (c.asked) {
      ASSERT_EQ(boxes.size(), 1u) << c.name;
      EXPECT_TRUE(boxes[0].text.startsWith(c.asked)) << c.name << ": " << boxes[0].text.toStdString();
    } else {
      EXPECT_TRUE(boxes.empty()) << c.name;
    }
    if (!c.opens) {
      EXPECT_EQ(app.document()->path(), QString::fromStdString(zan.string())) << c.name;
      EXPECT_EQ(TreeBuildings(*app.mainFrame()), QStringList{"Office"}) << c.name;
    }
  }
  app.document()->SetModifiedFlag(false);
}

// Saving under an older form writes .vexoxml beside it; when that exists and the answer is No,
// nothing is written.
TEST(ProjectDocument, OlderFormsAreSavedAsVexoxml) {
  const fs::path dir = Folder("older");
  const fs::path zan = Example(dir);
  Write(dir / "office.vexoxml", "mine");
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(QString::fromStdString(zan.string())));
  q.answer(plat::IDNO);
  EXPECT_FALSE(app.document()->OnFileSave());
  EXPECT_EQ(Content(dir / "office.vexoxml"), "mine");
  EXPECT_FALSE(fs::exists(dir / "office.dbk"));
  EXPECT_TRUE(app.document()->isModified());
  ASSERT_EQ(q.asked().size(), 1u);
  EXPECT_TRUE(q.asked()[0].text.startsWith("Vexo now saves models as .vexoxml, and leaves office.zan unchanged."));
  q.answer(plat::IDYES);
  EXPECT_TRUE(app.document()->OnFileSave());
  EXPECT_EQ(Content(dir / "office.dbk"), "mine");
  EXPECT_NE(Content(dir / "office.vexoxml").find("Office"), std::string::npos);
}

// Start-up: a missing recent file gives a new project without a word; a newer file on the
// command line gives the refusal and a new project.
TEST(ProjectDocument, StartUpFallsBackToANewProject) {
  const fs::path dir = Folder("start");
  Write(dir / "newer.vexoxml", "<?xml version=\"1.0\"?>\n<ZAN2 format=\"3\">\n</ZAN2>\n");
  plat::SettingsKey settings(plat::HKEY_CURRENT_USER, "Software\\Kelvara\\ZanView\\Settings");
  plat::SettingsKey recent(plat::HKEY_CURRENT_USER, "Software\\Kelvara\\ZanView\\Recent File List");
  settings.WriteInt("Open Recent File", 1);
  recent.WriteString("File1", (dir / "gone.vexoxml").string());
  const struct {
    const char* name;
    std::string file;
    size_t questions;
  } cases[] = {{"missing recent file", "", 0}, {"newer on the command line", (dir / "newer.vexoxml").string(), 1}};
  for (const auto& c : cases) {
    vui::ScriptedQuestions q;
    vexo::CZanApp app;
    ASSERT_TRUE(app.InitInstance(QString::fromStdString(c.file))) << c.name;
    EXPECT_TRUE(app.document()->path().isEmpty()) << c.name;
    EXPECT_EQ(app.mainFrame()->windowTitle(), "Untitled - Vexo") << c.name;
    EXPECT_EQ(q.asked().size(), c.questions) << c.name;
  }
  settings.DeleteValue("Open Recent File");
  recent.Delete();
}

// Read errors are shown one by one while "Error" is on, until the person chooses Cancel; with the
// setting off none is shown. Either way the partial model is taken only after the question.
TEST(ProjectDocument, ReadErrorsShownUntilCancel) {
  const fs::path dir = Folder("readerrors");
  const fs::path zan = Example(dir);
  std::string text = Content(zan);
  const size_t data = text.find("DATA;\n") + 6;
  text.insert(data, "#99998 = NO_SUCH_THING('a');\n#99999 = NO_SUCH_THING('b');\n");
  Write(zan, text);
  struct Case {
    int setting;
    std::vector<int> answers;  // to the error boxes, then to "Found ... Continue anyway"
    size_t boxes;
  };
  const Case cases[] = {
      {1, {plat::IDCANCEL, plat::IDYES}, 1}, {1, {plat::IDOK, plat::IDOK, plat::IDYES}, 2}, {0, {plat::IDYES}, 0}};
  const QString caption = "Select Cancel to hide more STEPerrors";
  for (const Case& c : cases) {
    vexo::AppProfile().WriteProfileInt("ViewSettings", "Error", c.setting);
    vui::ScriptedQuestions q;
    for (int a : c.answers) q.answer(a);
    vexo::CZanApp app;
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(app.OpenDocumentFile(Q(zan)));
    size_t boxes = 0;
    for (const vui::Asked& a : q.asked())
      if (a.caption == caption) {
        ++boxes;
        EXPECT_TRUE(a.text.startsWith("STEP error: ")) << a.text.toStdString();
      }
    EXPECT_EQ(boxes, c.boxes) << "setting " << c.setting;
    EXPECT_TRUE(q.asked().back().text.endsWith("\n\nFound 2 errors. Continue anyway")) << q.asked().back().text.toStdString();
    EXPECT_TRUE(q.asked().back().text.contains("NO_SUCH_THING")) << q.asked().back().text.toStdString();
    app.document()->SetModifiedFlag(false);
  }
  vexo::AppProfile().WriteProfileInt("ViewSettings", "Error", 0);
}

// The closing question counts in plain words: one unreadable line is "1 error", two are "2 errors".
TEST(ProjectDocument, ReadErrorCountInPlainWords) {
  const struct {
    int lines;
    const char* said;
  } cases[] = {{1, "\n\nFound 1 error. Continue anyway"}, {2, "\n\nFound 2 errors. Continue anyway"}};
  vexo::AppProfile().WriteProfileInt("ViewSettings", "Error", 0);
  for (const auto& c : cases) {
    const fs::path dir = Folder(("errorcount" + std::to_string(c.lines)).c_str());
    const fs::path zan = Example(dir);
    std::string text = Content(zan);
    std::string bad;
    for (int i = 0; i < c.lines; ++i) bad += "#9999" + std::to_string(i) + " = NO_SUCH_THING('a');\n";
    text.insert(text.find("DATA;\n") + 6, bad);
    Write(zan, text);
    vui::ScriptedQuestions q;
    q.answer(plat::IDNO);
    vexo::CZanApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_FALSE(app.OpenDocumentFile(Q(zan)));
    ASSERT_FALSE(q.asked().empty());
    EXPECT_TRUE(q.asked().back().text.endsWith(c.said)) << q.asked().back().text.toStdString();
  }
}

// A project file dropped on the main window opens; a drop of anything but a file is refused.
TEST(ProjectDocument, AFileDroppedOnTheWindowOpens) {
  const fs::path dir = Folder("dropped");
  const fs::path zan = Example(dir);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance());
  vexo::CSplitterFrame& f = *app.mainFrame();
  QMimeData text;
  text.setText("office.zan");
  QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&f, &refused);
  EXPECT_FALSE(refused.isAccepted());
  QMimeData file;
  file.setUrls({QUrl::fromLocalFile(Q(zan))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&f, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&f, &drop);
  EXPECT_EQ(app.document()->path(), Q(zan));
  EXPECT_EQ(TreeBuildings(f), QStringList{"Office"});
  app.document()->SetModifiedFlag(false);
}

// A damaged project never replaces the open one without a Yes: a cut text or XML file and a
// wrong entity reference are read as far as they go and the person is told what could not be
// read; garbage and an empty file are refused naming the file. Refused or answered No, the open
// project stays as it was.
TEST(ProjectDocument, DamagedProjectFiles) {
  const fs::path dir = Folder("damaged");
  const fs::path zan = Example(dir);
  const std::string text = Content(zan);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(zan)));
  vexo::CSplitterFrame& f = *app.mainFrame();
  vexo::CZanDoc& doc = *app.document();
  // The XML form of the example, to be cut.
  const fs::path xml = dir / "whole.vexoxml";
  ASSERT_TRUE(doc.OnSaveDocument(Q(xml)));
  const std::string xmlText = Content(xml);
  ASSERT_TRUE(doc.OnOpenDocument(Q(zan)));
  doc.SetModifiedFlag(false);
  int instances = 0;
  for (STEPheader* h = doc.model()->Inst(); h; h = h->NextHead()) ++instances;

  std::string wrongReference = text;
  const auto site = wrongReference.find(",#947,#948);");
  ASSERT_NE(site, std::string::npos);
  wrongReference.replace(site, 12, ",#947,#947);");  // a location where the ground belongs
  const struct {
    const char* name;
    std::string content;
    bool refused;          // an error message and nothing read; else the partial-model question
    const char* mentions;  // what the message tells beside the file's name
  } cases[] = {
      {"cut.zan", text.substr(0, 20000), false, "Found "},
      {"cut.vexoxml", xmlText.substr(0, xmlText.size() / 2), false, "Found "},
      {"garbage.zan", std::string("\x7f" "ELF\x02\x01 not a model at all \x01\x02\x03"), true, "No model"},
      {"empty.vexoxml", std::string(), true, "empty"},
      {"reference.zan", wrongReference, false, "wrong object type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / c.name;
    Write(file, c.content);
    q.clear();
    q.answer(plat::IDNO);
    EXPECT_FALSE(doc.OnOpenDocument(Q(file)));
    ASSERT_EQ(q.asked().size(), 1u);
    const vui::Asked& asked = q.asked()[0];
    EXPECT_TRUE(asked.text.contains(Q(file))) << asked.text.toStdString();
    EXPECT_TRUE(asked.text.contains(c.mentions)) << asked.text.toStdString();
    if (c.refused) {
      EXPECT_EQ(asked.type & 0xf0, unsigned(plat::MB_ICONERROR));
    } else {
      EXPECT_EQ(asked.type & 0xf, unsigned(plat::MB_YESNO));
      EXPECT_TRUE(asked.text.contains(" Continue anyway")) << asked.text.toStdString();
    }
    // The open project is the example as it was.
    EXPECT_EQ(doc.path(), Q(zan));
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(TreeBuildings(f), QStringList{"Office"});
    int now = 0;
    for (STEPheader* h = doc.model()->Inst(); h; h = h->NextHead()) ++now;
    EXPECT_EQ(now, instances);
  }

  // Yes takes the partial model, marked modified; the file on disk is not touched.
  q.clear();
  q.answer(plat::IDYES);
  ASSERT_TRUE(doc.OnOpenDocument(Q(dir / "cut.zan")));
  EXPECT_EQ(doc.path(), Q(dir / "cut.zan"));
  EXPECT_TRUE(doc.isModified());
  int partial = 0;
  for (STEPheader* h = doc.model()->Inst(); h; h = h->NextHead()) ++partial;
  EXPECT_GT(partial, 0);
  EXPECT_LT(partial, instances);
  EXPECT_EQ(Content(dir / "cut.zan"), text.substr(0, 20000));
  doc.SetModifiedFlag(false);
}

// The question lists what it could not read in the order of the file: two references to
// instances the file lacks, the first on line 25 (a vertex) and the second on line 701 (the
// site), are named in that order.
TEST(ProjectDocument, DamagedFileQuestionListsFaultsInFileOrder) {
  const fs::path dir = Folder("order");
  const fs::path zan = Example(dir);
  std::string text = Content(zan);
  for (const auto& [from, to] : {std::pair{"#47 = VERTEX('Vertex8',#48);", "#47 = VERTEX('Vertex8',#999990);"},
                                 {",#947,#948);", ",#947,#999991);"}}) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, std::strlen(from), to);
  }
  const fs::path file = dir / "two-faults.zan";
  Write(file, text);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(zan)));
  q.answer(plat::IDNO);
  EXPECT_FALSE(app.document()->OnOpenDocument(Q(file)));
  ASSERT_EQ(q.asked().size(), 1u);
  const QString& asked = q.asked()[0].text;
  const qsizetype first = asked.indexOf("line 25, VERTEX: Unknown reference #999990");
  const qsizetype second = asked.indexOf("line 701, SITE: Unknown reference #999991");
  ASSERT_GE(first, 0) << asked.toStdString();
  ASSERT_GE(second, 0) << asked.toStdString();
  EXPECT_LT(first, second) << asked.toStdString();
}

// What the model cannot hold as the file gives it is listed in the question, naming each
// object and what was kept; Yes opens the rest with the names cut between characters and a
// room the building listed many times taken once.
TEST(ProjectDocument, NamesAndListsTheModelCannotHoldAreListed) {
  const fs::path dir = Folder("cannot-hold");
  const fs::path zan = Example(dir);
  std::string text = Content(zan);
  std::string rooms = "(";
  for (int i = 0; i < 1000; ++i) rooms += "#3,";
  const std::string z80(80, 'Z');
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"#14 = THERMAL_ZONE('Ground 1',", "#14 = THERMAL_ZONE('" + z80 + "1',"},
                                 {"#15 = THERMAL_ZONE('Ground 2',", "#15 = THERMAL_ZONE('" + z80 + "2',"},
                                 {"(#3,#4,#5,#6,#7,#8,#9,#10,#11,#12)", rooms + "#4,#5,#6,#7,#8,#9,#10,#11,#12)"}}) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  const fs::path file = dir / "cannot-hold.zan";
  Write(file, text);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(zan)));
  q.answer(plat::IDYES);
  ASSERT_TRUE(app.document()->OnOpenDocument(Q(file)));
  ASSERT_EQ(q.asked().size(), 1u);
  const std::string asked = q.asked()[0].text.toStdString();
  const std::string z63(63, 'Z');
  for (const std::string& part : std::vector<std::string>{
           "line 11, BUILDING: 'Office': #3 given 1000 times in composed_of, taken once",
        "line 20, THERMAL_ZONE: Name of 81 bytes too long for the model (at most 63), kept as '" + z63 + "'",
        "line 20, THERMAL_ZONE: #14 and #15 share the name '" + z63 + "' once it is cut", std::string("Found 4 errors. Continue anyway")})
    EXPECT_NE(asked.find(part), std::string::npos) << part << "\n" << asked;
  auto* building = static_cast<Building*>(app.document()->model()->FindFirst(Building::kType));
  ASSERT_NE(building, nullptr);
  EXPECT_EQ(building->ComposedOf()->GetMemberCount(), 10);
  auto* zone = static_cast<ThermalZone*>(app.document()->model()->FindFirst(ThermalZone::kType));
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(std::string(zone->Id()), z63);
  app.document()->SetModifiedFlag(false);
}

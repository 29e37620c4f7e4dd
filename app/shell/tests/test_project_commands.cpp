// The project's database, copy, mail, insert and the project wizard, driven through the running
// program's commands and windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QStandardPaths>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "commands.h"
#include "document.h"
#include "platform/settings.h"
#include "shell_test_util.h"
#include "vexoui/questions.h"
#include "wizard.h"
#include "zanmdl/entities.h"

using namespace shelltest;

namespace {

ZanProject* Project(vexo::CZanApp& app) { return app.mainFrame()->GetProject(); }

// A project of its own record and one vertex at (1, 0, 0).
fs::path OneVertexProject(const fs::path& dir) {
  const fs::path part = dir / "part.zan";
  ZanTotalModel m;
  new ZanProject(&m);
  auto* p = new Vector3d(&m);
  p->X(1);
  auto* v = new Vertex(&m);
  v->HasGeometry(p);
  EXPECT_GT(m.Write(part.c_str()), 0);
  return part;
}

bool HasVertexAt(STEPmodel* model, double x, double y, double z) {
  for (STEPheader* h = model->Inst(); h; h = h->NextHead())
    if (h->Type() == Vertex::kType)
      if (Vector3d* p = static_cast<Vertex*>(h)->HasGeometry())
        if (std::abs(p->X() - x) < 1e-9 && std::abs(p->Y() - y) < 1e-9 && std::abs(p->Z() - z) < 1e-9) return true;
  return false;
}

QString Status(vexo::CZanApp& app) { return app.mainFrame()->findChild<QLabel*>("message")->text(); }

int Files(const vui::ScriptedQuestions& q) {
  int n = 0;
  for (const vui::Asked& a : q.asked()) n += a.kind == vui::Asked::File;
  return n;
}

}  // namespace

// The example opens with its database beside it and is complete; Change and Default choose
// other files; a project whose database is gone asks once, then stays quiet after Cancel.
TEST(ProjectDatabase, ImportChangeDefaultAndMissing) {
  const fs::path dir = Folder("database");
  const fs::path zan = Example(dir);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(zan)));
  vexo::CSplitterFrame& f = *app.mainFrame();
  EXPECT_EQ(f.databasePath(), Q(dir / "Standard.zandb"));
  ASSERT_TRUE(f.database().IsOpen());
  EXPECT_EQ(f.ImportDatabaseElements(), 0);  // every element of the example is in the database
  EXPECT_TRUE(q.asked().empty());

  fs::copy_file(dir / "Standard.zandb", dir / "Other.zandb");
  q.answerFile(Q(dir / "Other.zandb"));
  app.document()->SetModifiedFlag(false);
  ASSERT_TRUE(Command(app, vexo::ID_DB_CHANGE));
  EXPECT_EQ(q.asked().back().caption, "Select Building Components Database");
  EXPECT_EQ(q.asked().back().text, Q(dir / "Standard.zandb"));  // starts at the current file
  EXPECT_EQ(std::string(Project(app)->Database().c_str()), (dir / "Other.zandb").string());
  EXPECT_EQ(std::string(f.database().FileName()), (dir / "Other.zandb").string());  // imported again
  EXPECT_TRUE(app.document()->isModified());

  q.answerFile(Q(dir / "Default.zandb"));
  ASSERT_TRUE(Command(app, vexo::ID_DB_DEFAULT));
  EXPECT_EQ(vexo::AppProfile().GetProfileString("ViewSettings", "StandardDB"), (dir / "Default.zandb").string());
  EXPECT_EQ(std::string(Project(app)->Database().c_str()), (dir / "Other.zandb").string());

  // The recorded database is gone (one of the project's own, not the program's standard one,
  // which is found by its name): the warning and the selection once; after Cancel the model
  // set-up goes on without asking.
  app.document()->SetModifiedFlag(false);
  std::string text = Content(zan);
  text.replace(text.find("'Standard.zandb'"), 16, "'Gone.zandb'");
  Write(zan, text);
  q.clear();
  ASSERT_TRUE(app.OpenDocumentFile(Q(zan)));
  ASSERT_EQ(q.asked().size(), 2u);
  EXPECT_TRUE(q.asked()[0].text.startsWith("The database recorded in this project could not be found at:\n" +
                                           Q(dir / "Gone.zandb")));
  EXPECT_EQ(q.asked()[1].kind, vui::Asked::File);
  EXPECT_TRUE(app.document()->databaseDeclined());
  EXPECT_EQ(Status(app), "No building components database selected - use File | Data Base... | Change to select one");
  q.clear();
  EXPECT_EQ(f.SetModel(f.Model(), true), 1);
  EXPECT_TRUE(q.asked().empty());
  EXPECT_EQ(Status(app), "No building components database selected - use File | Data Base... | Change to select one");

  // A new project without a database: no dialog, only the status text.
  app.document()->SetModifiedFlag(false);
  q.clear();
  ASSERT_TRUE(Command(app, vexo::ID_FILE_NEW));
  EXPECT_EQ(f.ImportDatabaseElements(), 1);
  EXPECT_EQ(Files(q), 0);
  EXPECT_EQ(Status(app), "No building components database selected - use File | Data Base... | Change to select one");
}

// A copy of the example without its database (it names the program's standard database by its
// name) opens on the program's own database as the runners do, and is saved still naming it.
// A project naming another database that is missing is offered the standard one: Yes records
// the standard database's name, so the saved project opens without a question; No leads to the
// file dialog, and a database chosen beside the project is recorded from there.
TEST(ProjectDatabase, MissingDatabaseOffersTheStandardOneAndRemembersIt) {
  const fs::path dir = Folder("standarddb");
  const std::string example = Content(fs::path(VEXO_EXAMPLES) / "office.zan");
  auto copyNaming = [&](const char* database) {
    std::string text = example;
    text.replace(text.find("'Standard.zandb'"), 16, std::string("'") + database + "'");
    Write(dir / "office.zan", text);
  };
  // What the saved file records as its database.
  auto recorded = [&] {
    const std::string text = Content(dir / "office.zan");
    const std::size_t at = text.find("ZAN_PROJECT(");
    const std::size_t from = text.find("),'", at) + 3;
    return text.substr(from, text.find('\'', from) - from);
  };
  const QString standard = Q(fs::path(VEXO_STANDARD_DATABASE));
  vexo::AppProfile().WriteProfileString("ViewSettings", "StandardDB", VEXO_STANDARD_DATABASE);
  copyNaming("Standard.zandb");
  {
    vui::ScriptedQuestions q;
    vexo::CZanApp app;
    ASSERT_TRUE(app.InitInstance(Q(dir / "office.zan")));
    EXPECT_TRUE(q.asked().empty()) << q.asked()[0].text.toStdString();
    EXPECT_TRUE(fs::equivalent(app.mainFrame()->databasePath().toStdString(), VEXO_STANDARD_DATABASE));
    EXPECT_TRUE(app.mainFrame()->database().IsOpen());
    ASSERT_TRUE(app.document()->OnSaveDocument(Q(dir / "office.zan")));
    EXPECT_EQ(recorded(), "Standard.zandb");
    app.document()->SetModifiedFlag(false);
  }
  copyNaming("Own.zandb");
  {
    vui::ScriptedQuestions q;
    q.answer(plat::IDYES);
    vexo::CZanApp app;
    ASSERT_TRUE(app.InitInstance(Q(dir / "office.zan")));
    ASSERT_EQ(q.asked().size(), 1u);
    EXPECT_TRUE(q.asked()[0].text.startsWith("The database recorded in this project could not be found at:\n" +
                                             Q(dir / "Own.zandb")))
        << q.asked()[0].text.toStdString();
    EXPECT_TRUE(q.asked()[0].text.contains(standard));
    EXPECT_EQ(Files(q), 0);
    EXPECT_TRUE(app.mainFrame()->database().IsOpen());
    ASSERT_TRUE(app.document()->OnSaveDocument(Q(dir / "office.zan")));
    EXPECT_EQ(recorded(), "Standard.zandb");
    app.document()->SetModifiedFlag(false);
  }
  {
    vui::ScriptedQuestions q;
    vexo::CZanApp app;
    ASSERT_TRUE(app.InitInstance(Q(dir / "office.zan")));
    EXPECT_TRUE(q.asked().empty()) << q.asked()[0].text.toStdString();
    EXPECT_TRUE(fs::equivalent(app.mainFrame()->databasePath().toStdString(), VEXO_STANDARD_DATABASE));
    app.document()->SetModifiedFlag(false);
  }
  {
    // Another database instead: No opens the file dialog.
    copyNaming("Own.zandb");
    fs::copy_file(VEXO_STANDARD_DATABASE, dir / "Mine.zandb", fs::copy_options::overwrite_existing);
    vui::ScriptedQuestions q;
    q.answer(plat::IDNO);
    q.answerFile(Q(dir / "Mine.zandb"));
    vexo::CZanApp app;
    ASSERT_TRUE(app.InitInstance(Q(dir / "office.zan")));
    EXPECT_EQ(Files(q), 1);
    EXPECT_EQ(std::string(Project(app)->Database().c_str()), (dir / "Mine.zandb").string());
    ASSERT_TRUE(app.document()->OnSaveDocument(Q(dir / "office.zan")));
    EXPECT_EQ(recorded(), "Mine.zandb");
    app.document()->SetModifiedFlag(false);
  }
  vexo::AppProfile().WriteProfileString("ViewSettings", "StandardDB", "");
}

// A project keeps its database path as it stored it: saved unchanged it still names
// "Standard.zandb", so the folder moved elsewhere (here one named in Polish) finds its database;
// saved into another folder, it names the file it uses. Any XML reader gets the path the
// program shows.
TEST(ProjectDatabase, ThePathIsKeptAsStoredAndReadsInAnyXmlReader) {
  if (std::system("python3 -c 'import xml.etree.ElementTree' 2>/dev/null") != 0) GTEST_SKIP() << "no python3";
  const fs::path root = Folder("keptdb");
  const fs::path first = root / "Łódź 1", moved = root / "Łódź 2", other = root / "Kraków";
  fs::remove_all(moved);
  fs::create_directories(first);
  fs::create_directories(other);
  const fs::path zan = Example(first);
  // What a standard XML reader finds as the project's database in a saved file.
  auto readerSees = [&](const fs::path& file) {
    const fs::path out = root / "seen.txt";
    const std::string command = "python3 -c \"import sys, xml.etree.ElementTree as E; "
                                "open(sys.argv[2], 'wb').write(E.parse(sys.argv[1]).find('.//ZAN_PROJECT/database')"
                                ".text.encode('utf-8'))\" '" + file.string() + "' '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return QString::fromStdString(Content(out));
  };
  {
    vui::ScriptedQuestions q;
    vexo::CZanApp app;
    ASSERT_TRUE(app.InitInstance(Q(zan)));
    EXPECT_TRUE(q.asked().empty());
    EXPECT_EQ(app.mainFrame()->databasePath(), Q(first / "Standard.zandb"));
    ASSERT_TRUE(app.document()->OnSaveDocument(Q(first / "office.vexoxml")));
    EXPECT_EQ(std::string(Project(app)->Database().c_str()), "Standard.zandb");
  }
  EXPECT_EQ(readerSees(first / "office.vexoxml"), "Standard.zandb");
  fs::rename(first, moved);
  {
    vui::ScriptedQuestions q;
    vexo::CZanApp app;
    ASSERT_TRUE(app.InitInstance(Q(moved / "office.vexoxml")));
    EXPECT_TRUE(q.asked().empty());
    EXPECT_EQ(app.mainFrame()->databasePath(), Q(moved / "Standard.zandb"));
    EXPECT_TRUE(app.mainFrame()->database().IsOpen());
    // Saved into another folder, the bare name would name no file there.
    ASSERT_TRUE(app.document()->OnSaveDocument(Q(other / "office.vexoxml")));
    EXPECT_EQ(readerSees(other / "office.vexoxml"), app.mainFrame()->databasePath());
    EXPECT_EQ(readerSees(other / "office.vexoxml"), Q(moved / "Standard.zandb"));
  }
  {
    vui::ScriptedQuestions q;
    vexo::CZanApp app;
    ASSERT_TRUE(app.InitInstance(Q(other / "office.vexoxml")));
    EXPECT_TRUE(q.asked().empty());
    EXPECT_EQ(app.mainFrame()->databasePath(), Q(moved / "Standard.zandb"));
    app.document()->SetModifiedFlag(false);
  }
}

// Copy project: the database goes beside the copy under the copy's name, replacing one there;
// the copy records it by its bare name; a copy onto the database's own name copies nothing.
TEST(ProjectCopy, WithItsDatabase) {
  const fs::path dir = Folder("copy");
  const fs::path zan = Example(dir);
  fs::create_directories(dir / "to");
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(zan)));
  const std::string database = Content(dir / "Standard.zandb");
  Write(dir / "to" / "twice.zandb", "an older copy");
  const struct {
    const char* name;
    fs::path target;
    int result;
    const char* recorded;  // the database as the copy records it
  } cases[] = {
      {"new folder", dir / "to" / "copy.vexoxml", 1, "<database>copy.zandb</database>"},
      {"database copy there", dir / "to" / "twice.vexoxml", 1, "<database>twice.zandb</database>"},
      {"the database itself", dir / "Standard.zan", -1, "'Standard.zandb'"},
      {"no such folder", dir / "gone" / "lost.vexoxml", 0, nullptr},
  };
  for (const auto& c : cases) {
    const QString title = QString::fromStdString(c.target.stem().string());
    EXPECT_EQ(app.document()->SaveCopyWithDatabase(Q(c.target), title), c.result) << c.name;
    if (c.result == 0) {
      EXPECT_FALSE(fs::exists(c.target)) << c.name;
      continue;
    }
    const fs::path copy = c.target.parent_path() / (c.target.stem().string() + ".zandb");
    EXPECT_EQ(Content(copy), database) << c.name;
    EXPECT_NE(Content(c.target).find(c.recorded), std::string::npos) << c.name;
  }
  // The open project keeps its own database, as it stored it, and its name.
  EXPECT_EQ(std::string(Project(app)->Database().c_str()), "Standard.zandb");
  EXPECT_EQ(app.mainFrame()->databasePath(), Q(dir / "Standard.zandb"));
  EXPECT_EQ(app.document()->path(), Q(zan));

  // Through the command, a failure is reported.
  q.answerFile(Q(dir / "gone" / "lost.vexoxml"));
  ASSERT_TRUE(Command(app, vexo::ID_FILE_COPY_PROJECT));
  EXPECT_EQ(q.asked().front().caption, "Save File and Data Base");
  EXPECT_EQ(q.asked().front().text, Q(dir / "office.vexoxml"));  // the older form offered as .vexoxml
  EXPECT_EQ(q.asked().back().text, "Failed to save the project");
  app.document()->SetModifiedFlag(false);
}

// Mail: the project and its database copied to a private folder and handed to xdg-email.
TEST(ProjectMail, AttachesTheProjectAndItsDatabase) {
  const fs::path dir = Folder("mail");
  // The command is there only with a mail program; this one is never started.
  fs::create_directories(dir / "bin");
  Write(dir / "bin" / "xdg-email", "#!/bin/sh\nexit 1\n");
  fs::permissions(dir / "bin" / "xdg-email", fs::perms::owner_all);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QByteArray::fromStdString((dir / "bin").string()) + ":" + path);
  const fs::path zan = Example(dir);
  vui::ScriptedQuestions q;
  RecordedPrograms programs;
  auto app = std::make_unique<vexo::CZanApp>();
  ASSERT_TRUE(app->InitInstance(Q(zan)));
  ASSERT_TRUE(Command(*app, vexo::ID_FILE_MAIL_PROJECT));
  ASSERT_EQ(programs.started.size(), 1u);
  const QStringList& argv = programs.started[0];
  ASSERT_EQ(argv.size(), 7);
  EXPECT_EQ(argv.mid(0, 3), (QStringList{"xdg-email", "--subject", "office"}));
  const fs::path copy = argv[4].toStdString();
  EXPECT_EQ(copy.filename(), "office.zan");
  EXPECT_EQ(argv[6].toStdString(), (copy.parent_path() / "office.zandb").string());
  EXPECT_EQ(fs::status(copy.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(Content(copy.parent_path() / "office.zandb"), Content(dir / "Standard.zandb"));
  qputenv("PATH", path);
  // The copies go with the program.
  app->document()->SetModifiedFlag(false);
  app->mainFrame()->close();
  app.reset();
  EXPECT_FALSE(fs::exists(copy.parent_path()));
}

// Insert: scale 1, rotation 90 and origin (10, 0, 0) take the vertex at (1, 0, 0) to
// (10, -1, 0); the other project's project record stays out; an undo step is recorded.
// Edit > Insert > Project through the model editor's dialog: Insert waits for a project, the
// ranges are checked when Insert is pressed, and the values reach the inserted vertices.
TEST(ProjectInsert, ThroughTheInsertDialog) {
  const fs::path dir = Folder("insertdialog");
  const fs::path zan = Example(dir);
  const fs::path part = OneVertexProject(dir);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(zan)));
  struct Case {
    const char* field;
    const char* text;
    const char* message;
  };
  const Case refused[] = {
      {"xScale", "0", "Please enter a number between 0.01 and 10000."},
      {"yScale", "10001", "Please enter a number between 0.01 and 10000."},
      {"zScale", "0.0005", "Please enter a number between 0.001 and 10000."},
      {"rotation", "181", "Please enter a number between -180 and 180."},
  };
  bool shown = false;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(d);
    shown = true;
    EXPECT_EQ(d->windowTitle(), "Insert");
    auto* insert = d->findChild<QPushButton*>("insert");
    EXPECT_FALSE(insert->isEnabled());
    q.answerFile(Q(part));
    d->findChild<QPushButton*>("project")->click();
    EXPECT_TRUE(insert->isEnabled());
    EXPECT_EQ(d->findChild<QLabel*>("path")->text(), Q(part));
    for (const Case& c : refused) {
      auto* field = d->findChild<QLineEdit*>(c.field);
      const QString was = field->text();
      field->setText(c.text);
      insert->click();
      EXPECT_TRUE(d->isVisible()) << c.field;
      EXPECT_EQ(q.asked().back().text, c.message) << c.field;
      field->setText(was);
    }
    d->findChild<QLineEdit*>("xOrigin")->setText("10");
    d->findChild<QLineEdit*>("xScale")->setText("2");
    d->findChild<QLineEdit*>("zScale")->setText("0.005");
    d->findChild<QLineEdit*>("rotation")->setText("90");
    insert->click();
  });
  ASSERT_TRUE(Command(app, vexo::ID_INSERT_PROJECT));
  EXPECT_TRUE(shown);
  // (1, 0, 0) scaled to (2, 0, 0), turned by -90 degrees to (0, -2, 0), moved by (10, 0, 0).
  EXPECT_TRUE(HasVertexAt(app.document()->model(), 10, -2, 0));
  EXPECT_EQ(app.mainFrame()->Undo().UndoDescription(), "Insert " + part.string());
  app.document()->SetModifiedFlag(false);
}

TEST(ProjectInsert, TransformsAndSkipsTheProjectRecord) {
  const fs::path dir = Folder("insert");
  const fs::path zan = Example(dir);
  const fs::path part = OneVertexProject(dir);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(zan)));
  STEPmodel* model = app.document()->model();
  auto count = [&](int type) {
    int n = 0;
    for (STEPheader* h = model->Inst(); h; h = h->NextHead()) n += h->Type() == type;
    return n;
  };
  const int vertices = count(Vertex::kType);
  vexo::InsertRequest r;
  r.path = Q(part);
  r.origin[0] = 10;
  r.rotation = 90;
  vexo::SetInsertDialog([&](QWidget*, vexo::InsertRequest& asked) {
    asked = r;
    return true;
  });
  app.document()->SetModifiedFlag(false);
  ASSERT_TRUE(Command(app, vexo::ID_INSERT_PROJECT));
  vexo::SetInsertDialog(nullptr);
  EXPECT_EQ(count(Vertex::kType), vertices + 1);
  EXPECT_EQ(count(ZanProject::kType), 1);
  bool found = false;
  for (STEPheader* h = model->Inst(); h; h = h->NextHead())
    if (h->Type() == Vertex::kType)
      if (Vector3d* p = static_cast<Vertex*>(h)->HasGeometry())
        found = found || (std::abs(p->X() - 10) < 1e-9 && std::abs(p->Y() + 1) < 1e-9 && std::abs(p->Z()) < 1e-9);
  EXPECT_TRUE(found);
  EXPECT_TRUE(app.document()->isModified());
  EXPECT_EQ(app.mainFrame()->Undo().UndoDescription(), "Insert " + part.string());
  EXPECT_EQ(CurrentModel(), model);
  app.document()->SetModifiedFlag(false);
}

// The wizard: Next follows the name, the database page names <name>.mdb and needs a database,
// Finish makes the project file and its database copy and leaves the project to be saved.
// Each profile adds its systems; every new project gets the people part with the project's
// period, a site, default elements and protected time definitions.
TEST(ProjectWizard, TemplatePartsOfTheChosenProfiles) {
  struct Case {
    bool office, dwelling;
    std::set<std::string> systems;
  };
  const Case cases[] = {
      {false, false, {}},
      {true, false, {"Office people", "Office equipment", "Office heating", "Office cooling", "Office ventilation",
                     "Office infiltration"}},
      {false, true, {"Dwelling people", "Dwelling equipment", "Dwelling heating", "Dwelling ventilation",
                     "Dwelling infiltration"}},
  };
  for (const Case& c : cases) {
    const fs::path dir = Folder("profiles");
    Example(dir);
    vui::ScriptedQuestions q;
    vexo::CZanApp app;
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(app.document()->CreateFromWizard("p", Q(dir), Q(dir / "Standard.zandb"), c.office, c.dwelling));
    STEPmodel* m = app.mainFrame()->Model();
    std::set<std::string> systems;
    int projects = 0, defaults = 0, people = 0, times = 0;
    for (STEPheader* h = m->Inst(); h; h = h->NextHead()) {
      if (h->Type() == System::kType) systems.insert(h->Id());
      projects += h->Type() == ZanProject::kType;
      defaults += h->Type() == Defaults::kType;
      people += h->Type() == People::kType && std::string(h->Id()) == "Adult, sitting";
      if (h->Type() == TimeDefinition::kType) {
        ++times;
        EXPECT_EQ(static_cast<TimeDefinition*>(h)->Protect(), 1) << h->Id();
      }
    }
    EXPECT_EQ(systems, c.systems) << c.office << c.dwelling;
    EXPECT_EQ(projects, 1);
    EXPECT_EQ(defaults, 1);
    EXPECT_EQ(people, 1);
    EXPECT_GE(times, 5);
    EXPECT_STREQ(Project(app)->EndTime().c_str(), "2001.12.31");
    EXPECT_EQ(Project(app)->Tstep(), 2);
    // Not the template's database: the copy beside the project, named from there.
    EXPECT_EQ(std::string(Project(app)->Database().c_str()), "p.mdb");
    EXPECT_TRUE(m->FindFirst(Site::kType));
    app.document()->SetModifiedFlag(false);
  }
}

TEST(ProjectWizard, PagesAndTheNewProject) {
  const fs::path dir = Folder("wizard");
  Example(dir);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance());
  bool ran = false;
  vexo::SetProjectWizardRunner([&](vexo::CProjectSheet& sheet) {
    ran = true;
    EXPECT_EQ(sheet.windowTitle(), "Project Wizard");
    sheet.show();
    // Both labels of the first page are mnemonics of their fields, not text with an "&".
    for (QLineEdit* field : {sheet.page0()->name(), sheet.page0()->folder()}) {
      QLabel* label = nullptr;
      for (QLabel* l : sheet.page0()->findChildren<QLabel*>())
        if (l->buddy() == field) label = l;
      EXPECT_NE(label, nullptr);
      if (label) {
        EXPECT_TRUE(label->text().startsWith('&'));
      }
    }
    QAbstractButton* next = sheet.button(QWizard::NextButton);
    EXPECT_FALSE(next->isEnabled());
    QTest::keyClicks(sheet.page0()->name(), "h");
    EXPECT_TRUE(next->isEnabled());
    sheet.page0()->name()->clear();
    EXPECT_FALSE(next->isEnabled());
    QTest::keyClicks(sheet.page0()->name(), "house");
    sheet.page0()->folder()->setText(Q(dir));
    sheet.next();
    EXPECT_TRUE(sheet.page1()->explanation()->text().endsWith("will have the name house.mdb."));
    // The program's database is offered; a database browsed for takes its place.
    EXPECT_FALSE(sheet.page1()->database()->text().isEmpty());
    EXPECT_TRUE(next->isEnabled());
    q.answerFile(Q(dir / "Standard.zandb"));
    sheet.page1()->findChild<QPushButton*>("browse")->click();
    EXPECT_EQ(sheet.page1()->database()->text(), Q(dir / "Standard.zandb"));
    EXPECT_TRUE(next->isEnabled());
    sheet.next();
    sheet.page2()->office()->setChecked(true);
    EXPECT_TRUE(sheet.button(QWizard::FinishButton)->isEnabled());
    sheet.hide();
    return true;
  });
  ASSERT_TRUE(Command(app, vexo::ID_FILE_NEW));
  vexo::SetProjectWizardRunner(nullptr);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(fs::exists(dir / "house.vexoxml"));
  EXPECT_EQ(Content(dir / "house.mdb"), Content(dir / "Standard.zandb"));
  EXPECT_EQ(app.document()->path(), Q(dir / "house.vexoxml"));
  // The copy lies beside the project: the file names it from there, without the folder.
  EXPECT_EQ(std::string(Project(app)->Database().c_str()), "house.mdb");
  EXPECT_NE(Content(dir / "house.vexoxml").find(">house.mdb<"), std::string::npos);
  EXPECT_EQ(Content(dir / "house.vexoxml").find(dir.string()), std::string::npos);
  EXPECT_TRUE(app.document()->isModified());  // the template parts are not saved yet

  // A database that cannot be copied stops the project with its message.
  EXPECT_FALSE(app.document()->CreateFromWizard("flat", Q(dir), Q(dir / "none.zandb"), false, false));
  EXPECT_EQ(q.asked().back().text, "Can not make a copy of the data base '" + Q(dir / "none.zandb") + "'");
  app.document()->SetModifiedFlag(false);
}

// Every command of the menus and the tool bar has a target, and help opens: Help Topics, F1
// and the context-help button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include <map>

#include "program_fixture.h"
#include "vexoui/help.h"
#include "vexoui/questions.h"
#include "view.h"

using namespace cadora;

namespace {

void MenuCommands(const QMenu* menu, const vui::Commands& commands, std::map<int, QString>& out) {
  for (QAction* a : menu->actions()) {
    if (a->menu()) MenuCommands(a->menu(), commands, out);
    else if (const int id = commands.idOf(a)) out.emplace(id, a->text());
  }
}

// Records the topics asked for instead of opening them.
struct Topics {
  std::vector<QString> asked;
  explicit Topics(bool shown = true) {
    SetHelpOpener([this, shown](const QString& topic) {
      asked.push_back(topic);
      return shown;
    });
  }
  ~Topics() { SetHelpOpener(nullptr); }
};

}  // namespace

// With and without a document window, every command of the menu bar and the tool bar is
// answered by the child frame or the main frame.
TEST(CommandWalk, EveryMenuAndToolBarCommandHasATarget) {
  Program p;
  ChildFrame* child = p.frame.OpenFile(p.plan());
  ASSERT_NE(child, nullptr);
  std::map<int, QString> ids;
  for (QAction* top : p.frame.menuBar()->actions())
    if (top->menu()) MenuCommands(top->menu(), p.frame.commands(), ids);
  for (QToolBar* bar : p.frame.findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (const int id = p.frame.commands().idOf(a)) ids.emplace(id, a->toolTip());
  ASSERT_GT(ids.size(), 40u);
  for (const auto& [id, text] : ids) EXPECT_TRUE(p.frame.commands().handled(id)) << id << " " << text.toStdString();
  EXPECT_TRUE(ids.count(kCmdContextHelp));
  EXPECT_TRUE(ids.count(kCmdHelpTopics));
}

// Help Topics opens the program's page, F1 the part of the view with the focus, the
// context-help button the part of the window clicked next; without the pages a message says so.
TEST(Help, TopicsF1AndContextHelp) {
  Program p;
  vui::ScriptedQuestions q;
  Topics topics;
  ChildFrame* child = p.frame.OpenFile(p.plan());
  ASSERT_NE(child, nullptr);
  p.frame.commands().updateAll();
  for (int id : {kCmdHelpTopics, kCmdHelp, kCmdContextHelp}) EXPECT_TRUE(p.frame.commands().action(id)->isEnabled()) << id;
  ASSERT_TRUE(p.frame.commands().run(kCmdHelpTopics));
  child->view(0)->setFocus();
  ASSERT_TRUE(p.frame.commands().run(kCmdHelp));
  // Context help: the next click names the window.
  child->Split();
  ASSERT_TRUE(p.frame.commands().run(kCmdContextHelp));
  EXPECT_TRUE(p.frame.contextHelpActive());
  QTest::mouseClick(child->view(1)->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_FALSE(p.frame.contextHelpActive());
  ASSERT_TRUE(p.frame.commands().run(kCmdContextHelp));
  QTest::keyClick(&p.frame, Qt::Key_Escape);  // cancelled: nothing opens
  EXPECT_FALSE(p.frame.contextHelpActive());
  const std::vector<QString> expected = {"cadora\\cadora.htm", "cadora\\cadora.htm#drawing", "cadora\\cadora.htm#model"};
  EXPECT_EQ(topics.asked, expected);
  EXPECT_TRUE(q.asked().empty());
  // The pages of those topics are in the help set.
  for (const QString& t : expected) {
    const QUrl page = vui::HelpPageFor(QStringLiteral(CADORA_HELP_PAGES), "en", t);
    EXPECT_EQ(QFileInfo(page.toLocalFile()).fileName(), "cadora.htm") << t.toStdString();
    if (t.contains('#')) {
      EXPECT_EQ(page.fragment(), t.section('#', 1));
    }
  }
  // No help installed: the person is told.
  Topics none(false);
  ASSERT_TRUE(p.frame.commands().run(kCmdHelpTopics));
  ASSERT_EQ(q.asked().size(), 1u);
  EXPECT_TRUE(q.asked()[0].text.startsWith("The help pages were not found"));
}

// The real launcher: the viewer beside the program with the help folder, else the page in
// the desktop's browser.
TEST(Help, LauncherStartsTheViewerOrTheBrowser) {
  const fs::path dir = cadora_test::TestDir();
  fs::create_directories(dir / "Help");
  for (const char* page : {"index.htm", "cadora.htm", "topics.map"})
    fs::copy_file(fs::path(CADORA_HELP_PAGES) / page, dir / "Help" / page, fs::copy_options::overwrite_existing);
  std::vector<QStringList> started;
  vui::SetHelpStarter([&](const QString& program, const QStringList& args) {
    started.push_back(QStringList{program} + args);
    return true;
  });
  const QString folder = QString::fromStdString(dir.string());
  const QString help = QFileInfo(folder + "/Help").canonicalFilePath();
  ASSERT_TRUE(vui::LaunchHelp(folder, "en", "cadora\\cadora.htm#model"));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].value(0), "xdg-open");
  const QUrl url(started[0].value(1));
  EXPECT_EQ(url.toLocalFile(), help + "/cadora.htm");
  EXPECT_EQ(url.fragment(), "model");
  {
    std::ofstream(dir / "VexoHelp") << "";
    fs::permissions(dir / "VexoHelp", fs::perms::owner_all);
  }
  ASSERT_TRUE(vui::LaunchHelp(folder, "en", "cadora\\cadora.htm"));
  EXPECT_EQ(started.back(), QStringList({folder + "/VexoHelp", "--help-dir", help, "--lang", "en", "--topic", "cadora\\cadora.htm"}));
  EXPECT_FALSE(vui::LaunchHelp(QString::fromStdString((dir / "none").string()), "en", "x"));
  vui::SetHelpStarter(nullptr);
}

// A viewer that cannot run is not started blind: the launcher answers why, in its words.
TEST(Help, LauncherTellsWhyTheViewerCannotStart) {
  const fs::path dir = cadora_test::TestDir();
  fs::create_directories(dir / "Help");
  fs::copy_file(fs::path(CADORA_HELP_PAGES) / "index.htm", dir / "Help" / "index.htm", fs::copy_options::overwrite_existing);
  {
    std::ofstream(dir / "VexoHelp") << "#!/bin/sh\necho 'cannot open shared object file' >&2\nexit 127\n";
    fs::permissions(dir / "VexoHelp", fs::perms::owner_all);
  }
  const QString folder = QString::fromStdString(dir.string());
  QString problem;
  EXPECT_FALSE(vui::LaunchHelp(folder, "en", "cadora\\cadora.htm", &problem));
  EXPECT_EQ(problem, "The help viewer " + folder + "/VexoHelp cannot start: cannot open shared object file");
}

// The page on saving says what a person adds in Vexo before the exported project runs, in the
// order the main program asks: the database when it opens the project, then the site and the
// constructions as its Check names them, then the period the runner needs and its outputs.
TEST(Help, SavingNamesWhatTheProjectStillNeedsInOrder) {
  QFile page(QStringLiteral(CADORA_HELP_PAGES) + QStringLiteral("/cadora.htm"));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(page.readAll());
  const qsizetype saving = text.indexOf(QStringLiteral("<h2>Saving</h2>"));
  ASSERT_GE(saving, 0);
  const QString section = text.mid(saving, text.indexOf(QStringLiteral("<h2>"), saving + 1) - saving);
  EXPECT_FALSE(section.contains(QStringLiteral("add zones"))) << "the zones are there already";
  qsizetype at = 0;
  for (const char* need : {"components database", "Site and weather", "Constructions", "Simulation period and time steps",
                           "Save Options", "outputs", ".vexoxml"}) {
    const qsizetype found = section.indexOf(QString::fromLatin1(need), at);
    EXPECT_GT(found, at) << need;
    if (found > at) at = found;
  }
}

// The drawing view's Drag row says what a band does: across a wall, Ctrl+C makes the wall's
// centre line; and it names, as the menus write them, the other commands that work in a band.
TEST(Help, TheDragRowNamesEveryCommandThatWorksInABand) {
  Program p;
  QFile page(QStringLiteral(CADORA_HELP_PAGES) + QStringLiteral("/cadora.htm"));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(page.readAll());
  const qsizetype at = text.indexOf(QStringLiteral("<tr><td>Drag</td>"));
  ASSERT_GE(at, 0);
  const QString row = text.mid(at, text.indexOf(QStringLiteral("</tr>"), at) - at);
  EXPECT_TRUE(row.contains(QStringLiteral("across a wall"))) << row.toStdString();
  EXPECT_TRUE(row.contains(QStringLiteral("Ctrl+C"))) << row.toStdString();
  EXPECT_TRUE(row.contains(QStringLiteral("centre line"))) << row.toStdString();
  for (int id : {kCmdAddCenterLine, kCmdMakeNode, kCmdRemoveNode, kCmdRemoveSelected, kCmdMakeFace, kCmdMakeWindow,
                 kCmdMakeDoor, kCmdMakeSpace, kCmdAddFaces, kCmdRmFaces, kCmdRmFace}) {
    QAction* action = p.frame.commands().action(id);
    ASSERT_NE(action, nullptr) << id;
    const QString name = action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
    EXPECT_TRUE(row.contains(name)) << name.toStdString() << " in " << row.toStdString();
  }
}

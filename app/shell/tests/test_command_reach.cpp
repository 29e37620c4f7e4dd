// Every command of the menus and tool bar reaches a target: the clean commands, printing, the
// plan views' keys and context menu, the tool bar following the selection, and the help pages.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QShortcut>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <set>

#include "commands.h"
#include "document.h"
#include "modellist.h"
#include "modeltree.h"
#include "objectselection.h"
#include "planview.h"
#include "shell_test_util.h"
#include "vexoui/help.h"
#include "vexoui/questions.h"
#include "zanmdl/entities.h"

using namespace shelltest;

namespace {

// The commands of a menu and its submenus.
void MenuCommands(const QMenu* menu, const vui::Commands& commands, std::map<int, QString>& out, const QString& path) {
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    const QString here = path + " > " + a->text();
    if (a->menu()) MenuCommands(a->menu(), commands, out, here);
    else if (const int id = commands.idOf(a)) out.emplace(id, here);
  }
}

std::map<int, QString> BarCommands(vexo::CSplitterFrame& f, vui::Commands& commands) {
  std::map<int, QString> ids;
  for (QAction* top : f.menuBar()->actions())
    if (top->menu()) MenuCommands(top->menu(), commands, ids, top->text());
  for (QAction* a : f.toolBar()->actions())
    if (const int id = commands.idOf(a)) ids.emplace(id, "tool bar " + a->toolTip());
  return ids;
}

void ActivateTree(vexo::CSplitterFrame& f) {
  f.modelTree()->setFocus(Qt::MouseFocusReason);
  f.modelTree()->SetActiveView(true);
  f.modelTree()->setCurrentItem(f.tree()->topLevelItem(0));
}

void ActivatePane(vexo::CSplitterFrame& f, int kind) {
  vexo::CZanView* pane = f.planViews()->pane(kind);
  pane->setFocus(Qt::MouseFocusReason);
  f.modelTree()->SetActiveView(false);
  f.planViews()->setActivePane(pane);
}

Room* FirstRoom(STEPmodel* model) {
  for (STEPheader* h = model->Inst(); h; h = h->NextHead())
    if (h->Type() == Room::kType && static_cast<Room*>(h)->represented_by_cell) return static_cast<Room*>(h);
  return nullptr;
}

// While alive, rejects every modal dialog that opens and keeps its class and title.
class DialogCloser {
 public:
  DialogCloser() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        closed.push_back(QString::fromLatin1(d->metaObject()->className()) + ": " + d->windowTitle());
        d->reject();
      }
    });
    timer_.start();
  }
  std::vector<QString> closed;

 private:
  QTimer timer_;
};

}  // namespace

// The walk over every command of the menu bar and the tool bar, with the tree and with a plan
// pane active: a command that no target of the route handles would be grey for good.
TEST(CommandReach, EveryMenuAndToolBarCommandHasATarget) {
  const fs::path dir = Folder("walk");
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(Example(dir))));
  vexo::CSplitterFrame& f = *app.mainFrame();
  f.show();
  const std::map<int, QString> ids = BarCommands(f, app.commands());
  ASSERT_GT(ids.size(), 80u);
  std::set<int> handled;
  ActivateTree(f);
  for (const auto& [id, where] : ids)
    if (app.commands().handled(id)) handled.insert(id);
  ActivatePane(f, 3);
  for (const auto& [id, where] : ids)
    if (app.commands().handled(id)) handled.insert(id);
  for (const auto& [id, where] : ids) EXPECT_TRUE(handled.count(id)) << id << " " << where.toStdString();
  // Commands a user needs from the menus, each reachable there.
  for (int id : {vexo::ID_CLEAN_MODEL, vexo::ID_CLEAN_GEOMETRY, vexo::ID_CLEAN_ROOM, vexo::ID_FILE_PRINT,
                 vexo::ID_FILE_PRINT_PREVIEW, vexo::ID_FILE_PRINT_SETUP, vexo::ID_PRINTER_FONT, vexo::ID_ADD_BUILDING_CMD,
                 vexo::ID_INSERT_ZONE_CMD, vexo::ID_INSERT_DEFAULTS_CMD, vexo::ID_EXPAND_TREE, vexo::ID_AUTO_SCALE,
                 vexo::ID_SAVE_BITMAP, vexo::ID_HELP_TOPICS, vexo::ID_HELP_DANISH, vexo::ID_HELP_ENGLISH})
    EXPECT_TRUE(ids.count(id)) << id;
  // The plan views' context menu: its commands too.
  ActivatePane(f, 0);
  QAbstractScrollArea* pane = f.planViews()->pane(0);
  std::vector<int> popupIds;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) popupIds.push_back(a->data().toInt());
    menu->close();
  });
  QTest::mouseClick(pane->viewport(), Qt::RightButton, {}, QPoint(60, 40));
  ASSERT_EQ(popupIds.size(), 16u);
  for (int id : popupIds) EXPECT_TRUE(app.commands().handled(id)) << id;
}

// The clean commands run through the frame's command route, each one undo step, and follow
// their enabling rules: a model loaded, a room current for the room clean.
TEST(CommandReach, CleanCommandsAreOneUndoStepEach) {
  const fs::path dir = Folder("clean");
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(Example(dir))));
  vexo::CSplitterFrame& f = *app.mainFrame();
  vexo::CZanDoc& doc = *f.document();
  ActivatePane(f, 0);
  f.SetCurrentObject(nullptr);
  app.commands().updateAll();
  EXPECT_TRUE(app.commands().action(vexo::ID_CLEAN_MODEL)->isEnabled());
  EXPECT_TRUE(app.commands().action(vexo::ID_CLEAN_GEOMETRY)->isEnabled());
  EXPECT_FALSE(app.commands().action(vexo::ID_CLEAN_ROOM)->isEnabled());

  doc.SetModifiedFlag(false);
  ASSERT_TRUE(Command(app, vexo::ID_CLEAN_MODEL));
  EXPECT_EQ(f.Undo().UndoDescription(), "CleanModel");
  EXPECT_TRUE(doc.isModified());

  // The geometry clean asks first; Cancel changes nothing, OK records "CleanGeometry".
  doc.SetModifiedFlag(false);
  int step = f.Undo().Current();
  q.answer(plat::IDCANCEL);
  ASSERT_TRUE(Command(app, vexo::ID_CLEAN_GEOMETRY));
  EXPECT_EQ(f.Undo().Current(), step);
  EXPECT_FALSE(doc.isModified());
  q.answer(plat::IDOK);
  ASSERT_TRUE(Command(app, vexo::ID_CLEAN_GEOMETRY));
  EXPECT_NE(f.Undo().Current(), step);
  EXPECT_EQ(f.Undo().UndoDescription(), "CleanGeometry");
  EXPECT_TRUE(doc.isModified());

  Room* room = FirstRoom(f.Model());
  ASSERT_TRUE(room);
  f.selection()->select(room, nullptr);
  step = f.Undo().Current();
  ASSERT_TRUE(Command(app, vexo::ID_CLEAN_ROOM));
  EXPECT_EQ(f.Undo().UndoDescription(), std::string("Clean ") + room->Id());
  EXPECT_NE(f.Undo().Current(), step);
  // Undo takes back the room clean alone.
  ASSERT_TRUE(Command(app, vexo::ID_EDIT_UNDO));
  EXPECT_EQ(f.Undo().UndoDescription(), "CleanGeometry");

}

// Print and Print Preview print the active plan pane; with the tree active they print the
// model list, and only while it is open; the model list's own Print goes the same way.
TEST(CommandReach, PrintFollowsTheActiveViewAndTheModelList) {
  const fs::path dir = Folder("print");
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(Example(dir))));
  vexo::CSplitterFrame& f = *app.mainFrame();
  f.show();
  ActivatePane(f, 2);
  app.commands().updateAll();
  for (int id : {vexo::ID_FILE_PRINT, vexo::ID_FILE_PRINT_PREVIEW, vexo::ID_FILE_PRINT_SETUP, vexo::ID_PRINTER_FONT})
    EXPECT_TRUE(app.commands().action(id)->isEnabled()) << id;
  ActivateTree(f);
  app.commands().updateAll();
  EXPECT_FALSE(app.commands().action(vexo::ID_FILE_PRINT)->isEnabled());
  EXPECT_FALSE(app.commands().action(vexo::ID_FILE_PRINT_PREVIEW)->isEnabled());
  f.ShowModelList();
  ASSERT_TRUE(f.modelList());
  ASSERT_GT(f.modelList()->rows(), 0);
  app.commands().updateAll();
  EXPECT_TRUE(app.commands().action(vexo::ID_FILE_PRINT)->isEnabled());

  // The model list's Print: the tree becomes the active view and the print dialog opens.
  ActivatePane(f, 2);
  DialogCloser dialogs;
  bool printEnabled = false;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QAction* print = menu->actions().value(0);
    ASSERT_TRUE(print);
    printEnabled = print->isEnabled();
    menu->setActiveAction(print);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), f.modelList()->mapToGlobal(QPoint(20, 20)));
  QApplication::sendEvent(f.modelList(), &event);
  EXPECT_TRUE(printEnabled);
  EXPECT_TRUE(f.modelTree()->IsActiveView());
  ASSERT_EQ(dialogs.closed.size(), 1u);
  EXPECT_TRUE(dialogs.closed[0].startsWith("QPrintDialog")) << dialogs.closed[0].toStdString();
}

// The keys printed in the plan views' context menu run their commands while a pane has the
// focus: Alt+B opens the building dialog.
TEST(CommandReach, AltKeysOfThePlanViews) {
  const fs::path dir = Folder("altkeys");
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(Example(dir))));
  vexo::CSplitterFrame& f = *app.mainFrame();
  f.show();
  QApplication::setActiveWindow(&f);
  ActivatePane(f, 2);
  DialogCloser dialogs;
  QTest::keyClick(f.planViews()->pane(2), Qt::Key_B, Qt::AltModifier);
  ASSERT_EQ(dialogs.closed.size(), 1u);
  EXPECT_TRUE(dialogs.closed[0].endsWith(": Building")) << dialogs.closed[0].toStdString();
  // Alt+R without a current face: Add Room is off, so nothing opens.
  f.SetCurrentObject(nullptr);
  QTest::keyClick(f.planViews()->pane(2), Qt::Key_R, Qt::AltModifier);
  QTest::qWait(60);
  EXPECT_EQ(dialogs.closed.size(), 1u);
  EXPECT_EQ(vexo::PlanKeyCommand(Qt::Key_B, Qt::AltModifier, false), vexo::ID_ADD_BUILDING_CMD);
  EXPECT_EQ(vexo::PlanKeyCommand(Qt::Key_B, Qt::AltModifier, true), 0);  // the tree: only Move
  EXPECT_EQ(vexo::PlanKeyCommand(Qt::Key_M, Qt::AltModifier, true), vexo::ID_MOVE);
  EXPECT_EQ(vexo::PlanKeyCommand(Qt::Key_B, Qt::AltModifier | Qt::ControlModifier, false), 0);
}

// The plan views' context menu opens where the right button was released.
TEST(CommandReach, PlanContextMenuOpensAtTheClick) {
  const fs::path dir = Folder("popup");
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(Example(dir))));
  vexo::CSplitterFrame& f = *app.mainFrame();
  f.move(30, 20);
  f.show();
  QAbstractScrollArea* pane = f.planViews()->pane(0);
  const QPoint click(50, 30);
  QPoint shownAt(-1, -1);
  QTimer::singleShot(0, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      shownAt = menu->pos();
      menu->close();
    }
  });
  QTest::mouseClick(pane->viewport(), Qt::RightButton, {}, click);
  EXPECT_EQ(shownAt, pane->viewport()->mapToGlobal(click));
}

// The tool bar follows the tree's selection without a menu being opened.
TEST(CommandReach, ToolBarFollowsTheTreeSelection) {
  const fs::path dir = Folder("stale");
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(Example(dir))));
  vexo::CSplitterFrame& f = *app.mainFrame();
  f.show();
  f.modelTree()->SetActiveView(true);
  f.tree()->setCurrentItem(nullptr);
  app.commands().updateAll();
  for (int id : {vexo::ID_EDIT_COPY, vexo::ID_EXPAND_TREE, vexo::ID_COLLAPSE_TREE})
    EXPECT_FALSE(app.commands().action(id)->isEnabled()) << id;
  f.tree()->setCurrentItem(f.tree()->topLevelItem(0));  // a building
  QCoreApplication::processEvents();
  for (int id : {vexo::ID_EDIT_CUT, vexo::ID_EDIT_COPY, vexo::ID_EXPAND_TREE, vexo::ID_COLLAPSE_TREE,
                 vexo::ID_INSERT_ZONE_CMD})
    EXPECT_TRUE(app.commands().action(id)->isEnabled()) << id;
  // A room made current (a plan view's pick, say) turns its clean command on at once.
  EXPECT_FALSE(app.commands().action(vexo::ID_CLEAN_ROOM)->isEnabled());
  Room* room = FirstRoom(f.Model());
  ASSERT_TRUE(room);
  f.selection()->select(room, nullptr);
  QCoreApplication::processEvents();
  EXPECT_TRUE(app.commands().action(vexo::ID_CLEAN_ROOM)->isEnabled());
}

// ---- Help ----------------------------------------------------------------------------------

namespace {

const QString kPages = QStringLiteral(VEXO_HELP_PAGES);

// Every help topic that a window of the system asks for, found in the sources.
std::set<QString> TopicsInTheSources() {
  std::set<QString> topics;
  const QRegularExpression topic(QStringLiteral("\"([A-Za-z0-9_]+\\\\\\\\[^\"]+\\.htm[^\"]*)\""));
  const QRegularExpression escape(QStringLiteral("\\\\x([0-9A-Fa-f]{2})"));
  for (const char* folder : {"app", "ZANMDL", "ZANDB5", "LUMETRA", "VexoNv", "VexoFht", "VexoEcorb", "VexoCtrl", "DXFAPP", "platform"}) {
    QDirIterator it(QStringLiteral(VEXO_SOURCE_ROOT "/") + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      if (path.contains("/tests/")) continue;
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QString text = QString::fromLatin1(file.readAll());
      for (auto m = topic.globalMatch(text); m.hasNext();) {
        QString t = m.next().captured(1);
        t.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        // A Windows-1252 letter written as a C escape ("\xE6") is that letter.
        for (auto e = escape.match(t); e.hasMatch(); e = escape.match(t))
          t.replace(e.capturedStart(), e.capturedLength(), QChar(e.captured(1).toInt(nullptr, 16)));
        topics.insert(t);
      }
    }
  }
  return topics;
}

}  // namespace

// Every topic the windows post opens a page of the help set that exists and belongs to the
// topic's family (not the index); the index pages open the index.
TEST(Help, EveryTopicOpensAnExistingPage) {
  const std::set<QString> topics = TopicsInTheSources();
  ASSERT_GT(topics.size(), 60u);
  ASSERT_TRUE(topics.count("kestra\\room_property.htm"));
  for (const QString& t : topics) {
    const QUrl page = vui::HelpPageFor(kPages, "da", t);
    ASSERT_TRUE(page.isLocalFile()) << t.toStdString();
    EXPECT_TRUE(QFileInfo::exists(page.toLocalFile())) << t.toStdString();
    if (!t.startsWith("help\\")) {
      EXPECT_NE(QFileInfo(page.toLocalFile()).fileName(), "index.htm") << t.toStdString();
    }
  }
  struct Case {
    const char* topic;
    const char* page;
    const char* anchor;
  } cases[] = {
      {"struktur.htm", "editor.htm", ""},
      {"ombrix\\ombrix.htm", "tools.htm", "ombrix"},
      {"kestra\\kestra-print_model.htm", "tools.htm", "modellist"},
      {"qorn5\\qorn5.htm", "simulation.htm", ""},
      {"qorn5\\qorn5_tables.htm", "results.htm", "tables"},
      {"help\\index_chm.htm", "index.htm", ""},
      {"systems\\natural_ventilation.htm#Opening", "systems.htm", "Opening"},
      {"cadora\\cadora.htm#drawing", "cadora.htm", "drawing"},
      {"", "index.htm", ""},
      {"nothing\\such.htm", "index.htm", ""},
      {"..\\..\\etc\\passwd", "index.htm", ""},
  };
  for (const Case& c : cases) {
    const QUrl page = vui::HelpPageFor(kPages, "en", c.topic);
    EXPECT_EQ(QFileInfo(page.toLocalFile()).fileName(), c.page) << c.topic;
    EXPECT_EQ(page.fragment(), c.anchor) << c.topic;
  }
  EXPECT_TRUE(vui::HelpPageFor(Q(Folder("nohelp")), "en", "struktur.htm").isEmpty());
}

// Every link of every page leads to a page of the set and an anchor that page has.
TEST(Help, LinksOfThePagesResolve) {
  const QRegularExpression href(QStringLiteral("href=\"([^\":]+)\""));
  const QRegularExpression name(QStringLiteral("name=\"([^\"]+)\""));
  int links = 0;
  for (const QString& page : QDir(kPages).entryList({"*.htm"})) {
    QFile file(kPages + '/' + page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("<title>")) << page.toStdString();
    for (auto m = href.globalMatch(text); m.hasNext(); ++links) {
      const QString target = m.next().captured(1);
      const QString file2 = target.section('#', 0, 0), anchor = target.section('#', 1);
      QFile to(kPages + '/' + (file2.isEmpty() ? page : file2));
      ASSERT_TRUE(to.open(QIODevice::ReadOnly)) << page.toStdString() << " -> " << target.toStdString();
      if (anchor.isEmpty()) continue;
      bool found = false;
      const QString targetText = QString::fromUtf8(to.readAll());
      for (auto n = name.globalMatch(targetText); n.hasNext();) found |= n.next().captured(1) == anchor;
      EXPECT_TRUE(found) << page.toStdString() << " -> " << target.toStdString();
    }
  }
  EXPECT_GT(links, 50);
  // Every page of the map exists.
  QFile map(kPages + "/topics.map");
  ASSERT_TRUE(map.open(QIODevice::ReadOnly));
  for (const QString& line : QString::fromUtf8(map.readAll()).split('\n')) {
    const QStringList parts = line.simplified().split(' ');
    if (parts.size() != 2 || line.startsWith('#')) continue;
    EXPECT_TRUE(QFileInfo::exists(kPages + '/' + parts[1].section('#', 0, 0))) << line.toStdString();
  }
}

// The viewer shows the topic's page with its title; Contents goes to the index.
TEST(Help, ViewerShowsTheTopic) {
  vui::HelpWindow w(kPages, "da");
  ASSERT_TRUE(w.showTopic("qorn5\\qorn5_heatbalance.htm"));
  EXPECT_EQ(QFileInfo(w.browser()->source().toLocalFile()).fileName(), "results.htm");
  EXPECT_EQ(w.browser()->documentTitle(), "Results");
  EXPECT_EQ(w.windowTitle(), "Results - Vexo Help");
  EXPECT_TRUE(w.browser()->toPlainText().contains("Heat balance"));
  w.findChild<QAction*>("helpContents")->trigger();
  EXPECT_EQ(w.browser()->documentTitle(), "Vexo Help");
  EXPECT_TRUE(w.findChild<QAction*>("helpBack")->isEnabled());
  vui::HelpWindow none(Q(Folder("nohelp2")), "da");
  EXPECT_FALSE(none.showTopic("struktur.htm"));
}

// A program folder of its own with the help set in its Help folder.
fs::path FolderWithHelp(const char* name) {
  const fs::path dir = Folder(name);
  fs::create_directories(dir / "Help");
  for (const QString& page : QDir(kPages).entryList({"*.htm", "topics.map"}))
    fs::copy_file((kPages + '/' + page).toStdString(), dir / "Help" / page.toStdString(), fs::copy_options::overwrite_existing);
  return dir;
}

// Help commands of the main window: F1 and Help Topics start the viewer on the help set beside
// the program; without the viewer the page opens in the desktop's browser; without either the
// status bar says so; a viewer that cannot run is told. None of them is silent.
TEST(Help, CommandsOpenThePages) {
  const fs::path dir = FolderWithHelp("helpcmds");
  vui::ScriptedQuestions q;
  RecordedPrograms programs;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance());
  vexo::CSplitterFrame& f = *app.mainFrame();
  f.SetProgramFolder(Q(dir));
  vexo::AppProfile().DeleteProfileEntry("Web", "OnlineHelp");
  const QString help = QFileInfo(Q(dir / "Help")).canonicalFilePath();

  ASSERT_TRUE(Command(app, vexo::ID_HELP_TOPICS));  // no viewer: the index in the browser
  ASSERT_EQ(programs.started.size(), 1u);
  EXPECT_EQ(programs.started[0].value(0), "xdg-open");
  EXPECT_EQ(QUrl(programs.started[0].value(1)).toLocalFile(), help + "/index.htm");

  Write(dir / "VexoHelp", "");
  f.show();
  QApplication::setActiveWindow(&f);
  QTest::keyClick(&f, Qt::Key_F1);  // F1 in the plan views
  ASSERT_EQ(programs.started.size(), 2u);
  EXPECT_EQ(programs.started[1], QStringList({Q(dir / "VexoHelp"), "--help-dir", help, "--lang", "da", "--topic", "struktur.htm"}));
  ASSERT_TRUE(Command(app, vexo::ID_HELP_ENGLISH));
  EXPECT_EQ(programs.started.back(), QStringList({Q(dir / "VexoHelp"), "--help-dir", help, "--lang", "en"}));

  // Nothing installed: the status bar tells.
  const fs::path empty = Folder("helpnone");
  f.SetProgramFolder(Q(empty));
  const size_t before = programs.started.size();
  ASSERT_TRUE(Command(app, vexo::ID_HELP_TOPICS));
  EXPECT_EQ(programs.started.size(), before);
  EXPECT_TRUE(f.findChild<QLabel*>("message")->text().startsWith("No help is installed"));

  // A viewer that is there but cannot run (as an installed one whose libraries are not found):
  // a message box in its own words, and nothing else starts in its place.
  const fs::path broken = FolderWithHelp("helpbroken");
  const std::string said = "VexoHelp: error while loading shared libraries: libVexoUi.so: cannot open shared object file";
  Write(broken / "VexoHelp", "#!/bin/sh\necho '" + said + "' >&2\nexit 127\n");
  fs::permissions(broken / "VexoHelp", fs::perms::owner_all);
  f.SetProgramFolder(Q(broken));
  const size_t asked = q.asked().size();
  ASSERT_TRUE(Command(app, vexo::ID_HELP_TOPICS));
  EXPECT_EQ(programs.started.size(), before);
  ASSERT_EQ(q.asked().size(), asked + 1);
  EXPECT_EQ(q.asked().back().text,
            "The help viewer " + Q(broken / "VexoHelp") + " cannot start: " + QString::fromStdString(said));
}

// The main frame's settings, recent files, work areas and help, the external applications with
// their dialog, and the update check against a server of the test's own.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <thread>

#include "commands.h"
#include "editor/program_settings.h"
#include "document.h"
#include "externalapps.h"
#include "planview.h"
#include "preview.h"
#include "props.h"
#include "qorn5sheet.h"
#include "zanmdl/entities.h"
#include "shell_test_util.h"
#include "update.h"
#include "vexoui/questions.h"
#include "vexoui/propertysheet.h"
#include "vexoui/splitter.h"
#include "platform/version.h"

using namespace shelltest;

namespace {

const plat::Profile& P() { return vexo::AppProfile(); }

// The sections the shell writes, emptied before and after a test that reads them.
void ClearProfile() {
  for (const char* section : {"ViewSettings", "WindowPlacement", "Applications", "Recent File List", "Settings"})
    P().DeleteProfileSection(section);
}

}  // namespace

// A first start: the frame's defaults; a close writes placement, tree width and the view
// settings, and the next frame reads them back.
TEST(FrameSettings, DefaultsAndTheRoundTripThroughAClose) {
  ClearProfile();
  vui::ScriptedQuestions q;
  {
    vexo::CZanApp app;
    ASSERT_TRUE(app.InitInstance());
    vexo::CSplitterFrame& f = *app.mainFrame();
    EXPECT_EQ(f.splitter()->sizes().value(0), 150);
    EXPECT_DOUBLE_EQ(f.PlanScale(), 100.0);
    EXPECT_DOUBLE_EQ(f.PlanGrid(), 1.0);
    EXPECT_DOUBLE_EQ(f.Snap(), 0.1);
    EXPECT_DOUBLE_EQ(f.MoveStep(), 5.0);
    EXPECT_DOUBLE_EQ(f.ZoomFactor(), 1.3);
    EXPECT_EQ(f.UndoLevels(), 3);
    EXPECT_TRUE(f.AutoUpdateView());
    EXPECT_FALSE(f.EnglishHelp());
    // The scale and grid as View > Options keeps them (a project's own never become the option).
    vexo::WriteThousandths(vexo::Setting::Scale, 250.5);
    vexo::WriteThousandths(vexo::Setting::Grid, 0.25);
    f.OptionsChanged();
    f.planViews()->state().zoomFactor = 1.5;  // as the plan views' options set it
    f.setGeometry(40, 50, 700, 500);
    f.splitter()->setSizes({210, 490});
    EXPECT_TRUE(f.close());
  }
  EXPECT_EQ(P().GetProfileInt("ViewSettings", "Scale", 0), 250500u);
  EXPECT_EQ(P().GetProfileInt("ViewSettings", "Grid", 0), 250u);
  EXPECT_EQ(P().GetProfileInt("ViewSettings", "ZoomFactor", 0), 1500u);
  EXPECT_EQ(P().GetProfileInt("WindowPlacement", "TreeWidth", 0), 210u);
  EXPECT_EQ(P().GetProfileInt("WindowPlacement", "Left", 0), 40u);
  EXPECT_EQ(P().GetProfileInt("WindowPlacement", "Bottom", 0), 550u);
  EXPECT_NE(P().GetProfileInt("WindowPlacement", "ShowCmd", 0), 0u);
  {
    vexo::CZanApp app;
    ASSERT_TRUE(app.InitInstance());
    vexo::CSplitterFrame& f = *app.mainFrame();
    EXPECT_DOUBLE_EQ(f.PlanScale(), 250.5);
    EXPECT_DOUBLE_EQ(f.PlanGrid(), 0.25);
    // The plan views draw with what was read.
    EXPECT_DOUBLE_EQ(f.planViews()->state().scale, 250.5);
    EXPECT_DOUBLE_EQ(f.planViews()->state().grid, 0.25);
    EXPECT_DOUBLE_EQ(f.planViews()->state().zoomFactor, 1.5);
    EXPECT_DOUBLE_EQ(f.planViews()->state().rotateStep, 5.0);
    EXPECT_EQ(f.normalGeometry().size(), QSize(700, 500));
    EXPECT_EQ(f.splitter()->sizes().value(0), 210);
    f.close();
  }
  // A placement larger than the screen is not applied; the view settings are read all the same.
  P().WriteProfileInt("WindowPlacement", "Right", 100000);
  P().WriteProfileInt("ViewSettings", "UndoLevels", 5);
  {
    vexo::CZanApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_LT(app.mainFrame()->width(), 100000 - 40);
    EXPECT_EQ(app.mainFrame()->UndoLevels(), 5);
  }
  ClearProfile();
}

// The File menu lists the recent projects; choosing one opens it; one that is gone leaves the
// list.
TEST(FrameRecentFiles, ListedOpenedAndForgotten) {
  ClearProfile();
  const fs::path dir = Folder("recent");
  const fs::path zan = Example(dir);
  fs::copy_file(zan, dir / "other.zan");
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance());
  ASSERT_TRUE(app.OpenDocumentFile(Q(zan)));
  app.document()->SetModifiedFlag(false);
  ASSERT_TRUE(app.OpenDocumentFile(Q(dir / "other.zan")));
  app.document()->SetModifiedFlag(false);
  QMenu* file = app.mainFrame()->fileMenu();
  emit file->aboutToShow();
  QAction* first = app.commands().action(vexo::ID_FILE_MRU_FIRST);
  QAction* second = app.commands().action(vexo::ID_FILE_MRU_FIRST + 1);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->text(), "&1 other.zan");
  EXPECT_EQ(second->text(), "&2 office.zan");
  EXPECT_FALSE(app.commands().action(vexo::ID_FILE_MRU_FIRST + 2)->isVisible());
  second->trigger();
  EXPECT_EQ(app.document()->path(), Q(zan));
  app.document()->SetModifiedFlag(false);

  fs::remove(dir / "other.zan");
  emit file->aboutToShow();
  second->trigger();  // other.zan, now second
  EXPECT_EQ(app.document()->path(), Q(zan));  // the open project stays
  EXPECT_EQ(vexo::RecentFiles::Read(), QStringList{Q(zan)});
  app.document()->SetModifiedFlag(false);
  ClearProfile();
}

// A work area registered for the simulation: the mode command shows it beside the tree, the
// plan splitter keeps its shares; the mode already shown changes nothing; a mode without a
// work area cannot be chosen.
TEST(FrameWorkAreas, SwitchingKeepsThePlanLayout) {
  vui::ScriptedQuestions q;
  vexo::CZanApp app;  // registers the program's own work areas first
  int made = 0;
  auto previous = vexo::CSplitterFrame::SetWorkAreaMaker(2, [&](vexo::CSplitterFrame&) {
    ++made;
    auto* w = new QLabel("simulation");
    w->setObjectName("simulationArea");
    return w;
  });
  auto sun = vexo::CSplitterFrame::SetWorkAreaMaker(1, nullptr);
  ASSERT_TRUE(app.InitInstance());
  vexo::CSplitterFrame& f = *app.mainFrame();
  f.planSplitter()->applySplitLayout(0.3, 0.7);
  const double row = f.planSplitter()->rowFraction(), column = f.planSplitter()->columnFraction();
  app.commands().updateAll();
  EXPECT_FALSE(app.commands().action(vexo::ID_SHOW_SUN)->isEnabled());
  ASSERT_TRUE(Command(app, vexo::ID_SHOW_SIMULATION));
  EXPECT_EQ(f.mode(), 2);
  EXPECT_EQ(app.document()->mode(), 2);
  EXPECT_EQ(f.splitter()->widget(1)->objectName(), "simulationArea");
  EXPECT_EQ(f.splitter()->widget(0), f.tree());
  EXPECT_TRUE(app.commands().action(vexo::ID_SHOW_SIMULATION)->isChecked());
  EXPECT_FALSE(app.commands().action(vexo::ID_FILE_NEW)->isEnabled());  // New only in the plan views
  ASSERT_TRUE(Command(app, vexo::ID_SHOW_SIMULATION));
  EXPECT_EQ(made, 1);
  ASSERT_TRUE(Command(app, vexo::ID_SHOW_PLANS));
  EXPECT_EQ(f.splitter()->widget(1), f.planSplitter());
  EXPECT_DOUBLE_EQ(f.planSplitter()->rowFraction(), row);
  EXPECT_DOUBLE_EQ(f.planSplitter()->columnFraction(), column);
  ASSERT_TRUE(Command(app, vexo::ID_SHOW_SIMULATION));
  EXPECT_EQ(made, 1);  // the work area is kept
  vexo::CSplitterFrame::SetWorkAreaMaker(2, previous);
  vexo::CSplitterFrame::SetWorkAreaMaker(1, sun);
}

// Zoom In and Expand View stay within the drawing's range of the model box; Expand then
// Collapse does not give the box back; the viewpoint turns by the move step about the target.
TEST(FrameViewCommands, ZoomExpandAndViewpoint) {
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance());
  vexo::CSplitterFrame& f = *app.mainFrame();
  plan::ViewState& s = f.planViews()->state();
  s.min = {0, 0, 0};
  s.max = {10, 4, 3};
  s.zoomFactor = 1.3;
  struct Enabling {
    int id;
    double scale;
    bool enabled;
  };
  // 10 m x 10000 x 1.3 / scale <= 32000 from 4.0625; 10 m x 1.4 x 10000 / scale from 4.375.
  const Enabling enabling[] = {{vexo::ID_ZOOM_IN, 4.1, true},     {vexo::ID_ZOOM_IN, 4.0, false},
                               {vexo::ID_EXPAND_VIEW, 4.4, true}, {vexo::ID_EXPAND_VIEW, 4.3, false},
                               {vexo::ID_ZOOM_OUT, 1.0, true},    {vexo::ID_COLLAPSE_VIEW, 1.0, true}};
  for (const Enabling& c : enabling) {
    s.scale = c.scale;
    app.commands().updateAll();
    EXPECT_EQ(app.commands().action(c.id)->isEnabled(), c.enabled) << c.id << " at " << c.scale;
  }
  s.scale = 100;
  ASSERT_TRUE(Command(app, vexo::ID_EXPAND_VIEW));
  EXPECT_DOUBLE_EQ(s.min.x, -2);
  EXPECT_DOUBLE_EQ(s.max.x, 12);
  ASSERT_TRUE(Command(app, vexo::ID_COLLAPSE_VIEW));
  EXPECT_NEAR(s.min.x, 0.8, 1e-12);
  EXPECT_NEAR(s.max.x, 9.2, 1e-12);
  EXPECT_NEAR(s.max.z - s.min.z, 3 * 1.4 * 0.6, 1e-12);
  s.min = {0, 0, 0};
  s.max = {1, 1, 1};
  s.scale = 1.2;
  ASSERT_TRUE(Command(app, vexo::ID_ZOOM_IN));
  EXPECT_DOUBLE_EQ(s.scale, 1.0);  // never below 1:1

  struct Turn {
    int id;
    plan::Point eye;
  };
  const Turn turns[] = {{vexo::ID_VIEWPOINT_LEFT, {1, 1, 1}},
                        {vexo::ID_VIEWPOINT_RIGHT, {1, -1, 1}},
                        {vexo::ID_VIEWPOINT_DOWN, {1, 0, 2}},
                        {vexo::ID_VIEWPOINT_UP, {1, 0, 0}}};
  s.rotateStep = 90;
  for (const Turn& t : turns) {
    s.marker[plan::kViewPoint] = {1, 0, 1};
    s.marker[plan::kEye] = {3, 0, 1};  // east of the target, level with it
    ASSERT_TRUE(Command(app, t.id));
    const plan::Point& e = s.marker[plan::kEye];
    EXPECT_NEAR(e.x, t.eye.x, 1e-12) << t.id;
    EXPECT_NEAR(e.y, t.eye.y, 1e-12) << t.id;
    EXPECT_NEAR(e.z, t.eye.z, 1e-12) << t.id;
  }
}

// Each work area brings its own menu into the menu bar while it is shown; in the simulation the
// view commands are off.
TEST(FrameWorkAreas, TheModesOwnMenus) {
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  auto previous = vexo::CSplitterFrame::SetWorkAreaMaker(2, [](vexo::CSplitterFrame&) { return new QLabel("simulation"); });
  ASSERT_TRUE(app.InitInstance());
  vexo::CSplitterFrame& f = *app.mainFrame();
  auto titles = [&] {
    QStringList shown;
    for (QAction* a : f.menuBar()->actions())
      if (a->isVisible()) shown << a->text();
    return shown;
  };
  const QStringList plan = titles();
  EXPECT_FALSE(plan.contains("&Simulation"));
  ASSERT_TRUE(Command(app, vexo::ID_SHOW_SIMULATION));
  EXPECT_EQ(titles(), QStringList(plan).replaceInStrings("&Help", "&Simulation") << "&Help");
  EXPECT_TRUE(f.modeMenu(2)->actions().contains(app.commands().action(vexo::ID_SHOW_PLANS)));
  app.commands().updateAll();
  for (int id : {vexo::ID_ZOOM_IN, vexo::ID_ZOOM_OUT, vexo::ID_EXPAND_VIEW, vexo::ID_VIEWPOINT_LEFT})
    EXPECT_FALSE(app.commands().action(id)->isEnabled()) << id;
  ASSERT_TRUE(Command(app, vexo::ID_SHOW_PLANS));
  EXPECT_EQ(titles(), plan);
  vexo::CSplitterFrame::SetWorkAreaMaker(2, previous);
}

// Help: the viewer beside the program with the help folder, language and topic, else the
// online help in the user's language.
TEST(FrameHelp, ViewerArgumentsAndTheOnlineFallback) {
  const fs::path dir = Folder("help");
  vui::ScriptedQuestions q;
  RecordedPrograms programs;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance());
  vexo::CSplitterFrame& f = *app.mainFrame();
  f.SetProgramFolder(Q(dir));
  const QString folder = Q(dir);
  P().DeleteProfileEntry("Web", "OnlineHelp");
  f.OnHelpRequest(f.HelpTopic());  // viewer missing and no online help known: nothing
  P().WriteProfileString("Web", "OnlineHelp", "https://help.test/vexo/");
  f.OnHelpRequest(f.HelpTopic());  // viewer missing
  Write(dir / "VexoHelp", "");
  f.OnHelpRequest(f.HelpTopic());                      // F1 in the plan views
  ASSERT_TRUE(Command(app, vexo::ID_HELP_ENGLISH));    // no topic, English
  f.OnHelpRequest(QString());                           // empty topic
  ASSERT_TRUE(vui::PostHelpRequest("ombrix\\ombrix.htm"));  // a posted request arrives later
  EXPECT_EQ(programs.started.size(), 4u);
  QCoreApplication::processEvents();
  const std::vector<QStringList> expected = {
      {"xdg-open", "https://help.test/vexo/da/"},
      {folder + "/VexoHelp", "--help-dir", folder + "/Help", "--lang", "da", "--topic", "struktur.htm"},
      {folder + "/VexoHelp", "--help-dir", folder + "/Help", "--lang", "en"},
      {folder + "/VexoHelp", "--help-dir", folder + "/Help", "--lang", "da"},
      {folder + "/VexoHelp", "--help-dir", folder + "/Help", "--lang", "da", "--topic", "ombrix\\ombrix.htm"},
  };
  EXPECT_EQ(programs.started, expected);
  EXPECT_EQ(programs.folders.back(), folder);
  P().DeleteProfileEntry("Web", "OnlineHelp");
}

// The maker's addresses come from the build or the profile; a command without one is off, and
// a bare mail address or host name opens as a mailto: or https: link.
TEST(WebAddresses, CommandsFollowTheirSettings) {
  using vexo::Web;
  struct Case {
    int id;
    Web web;
    const char* value;
    const char* opened;
  };
  const Case cases[] = {
      {vexo::ID_WEB_MAKER, Web::MakerHome, "https://maker.test/", "https://maker.test/"},
      {vexo::ID_WEB_PRODUCT, Web::ProductHome, "vexo.test", "https://vexo.test"},
      {vexo::ID_MAIL_SUPPORT, Web::SupportMail, "help@vexo.test", "mailto:help@vexo.test"},
      {vexo::ID_MAIL_FORUM, Web::ForumMail, "mailto:forum@vexo.test", "mailto:forum@vexo.test"},
      {vexo::ID_SUBSCRIBE_LIST, Web::MailingList, "https://lists.vexo.test/", "https://lists.vexo.test/"},
  };
  vui::ScriptedQuestions q;
  RecordedPrograms programs;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance());
  for (const Case& c : cases) {
    const char* key = vexo::WebKey(c.web);
    P().DeleteProfileEntry("Web", key);
    app.commands().updateAll();
    // Off unless the build gave an address.
    EXPECT_EQ(app.commands().action(c.id)->isEnabled(), !vexo::WebAddress(c.web).isEmpty()) << key;
    P().WriteProfileString("Web", key, c.value);
    programs.started.clear();
    ASSERT_TRUE(Command(app, c.id)) << key;
    EXPECT_EQ(programs.started, std::vector<QStringList>({{"xdg-open", c.opened}})) << key;
    P().DeleteProfileEntry("Web", key);
  }
}

// The list in the profile: read up to the first gap, the batch runner retired once, duplicates
// (any case) refused; on the menu above Setup with commands from 32787, the import program
// without a tool-bar button; written back without stale values.
TEST(ExternalApps, ListMenuAndSave) {
  ClearProfile();
  P().WriteProfileString("Applications", "Application1", "/opt/tools/Viewer;1");
  P().WriteProfileString("Applications", "Application2", "/opt/kelvara/VexoBatch.exe;0");
  P().WriteProfileString("Applications", "Application3", "/opt/kelvara/Cadora;0");
  P().WriteProfileString("Applications", "Application5", "/opt/stale/Old;0");
  vui::ScriptedQuestions q;
  {
    vexo::CZanApp app;
    ASSERT_TRUE(app.InitInstance());
    vexo::ExternalAppList& list = *app.externalApps();
    ASSERT_EQ(list.entries().size(), 2u);
    EXPECT_EQ(list.entries()[0].name, "Viewer");
    EXPECT_EQ(list.entries()[0].passModel, 1);
    EXPECT_EQ(list.entries()[1].name, "Cadora");
    EXPECT_FALSE(list.Add("/OPT/TOOLS/viewer"));
    QList<QAction*> tools = app.mainFrame()->toolsMenu()->actions();
    const int setup = tools.indexOf(app.commands().action(vexo::ID_APP_SETUP));
    ASSERT_GE(setup, 3);
    EXPECT_EQ(tools[setup - 3], app.commands().action(32787));
    EXPECT_EQ(tools[setup - 2], app.commands().action(32788));
    EXPECT_TRUE(tools[setup - 1]->isSeparator());
    const QList<QAction*> bar = app.mainFrame()->toolBar()->actions();
    EXPECT_TRUE(bar.contains(app.commands().action(32787)));
    EXPECT_FALSE(bar.contains(app.commands().action(32788)));
    EXPECT_TRUE(list.Add("/opt/kelvara/VexoBatch"));  // added again by the user, it stays
    app.mainFrame()->close();
  }
  EXPECT_EQ(P().GetProfileString("Applications", "Application1"), "/opt/tools/Viewer;1");
  EXPECT_EQ(P().GetProfileString("Applications", "Application2"), "/opt/kelvara/Cadora;0");
  EXPECT_EQ(P().GetProfileString("Applications", "Application3"), "/opt/kelvara/VexoBatch;0");
  EXPECT_EQ(P().GetProfileString("Applications", "Application5"), "");
  EXPECT_EQ(P().GetProfileInt("Applications", "RetiredAppsRemoved", 0), 1u);
  ClearProfile();
}

// Starting: with the model passed, the save question first (Cancel starts nothing, No passes
// the project as last saved); a program that will not start is reported.
TEST(ExternalApps, LaunchWithTheProject) {
  ClearProfile();
  const fs::path dir = Folder("launch");
  const fs::path zan = Example(dir);
  P().WriteProfileString("Applications", "Application1", "/opt/tools/Viewer;1");
  P().WriteProfileString("Applications", "Application2", "/opt/tools/Plain;0");
  vui::ScriptedQuestions q;
  RecordedPrograms programs;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(zan)));
  app.document()->SetModifiedFlag(false);
  q.answer(plat::IDCANCEL);
  ASSERT_TRUE(Command(app, 32787));
  EXPECT_TRUE(programs.started.empty());
  EXPECT_TRUE(q.asked().back().text.startsWith("Save changes to office.zan?"));
  q.answer(plat::IDNO);
  ASSERT_TRUE(Command(app, 32787));
  ASSERT_TRUE(Command(app, 32788));
  EXPECT_EQ(programs.started, (std::vector<QStringList>{{"/opt/tools/Viewer", Q(zan)}, {"/opt/tools/Plain"}}));
  app.document()->SetModifiedFlag(false);
  {
    RecordedPrograms failing(false);
    q.clear();
    ASSERT_TRUE(Command(app, 32788));
    ASSERT_EQ(q.asked().size(), 1u);
    EXPECT_EQ(q.asked()[0].text, "Can't execute '/opt/tools/Plain'");
  }
  ClearProfile();
}

// The "Application Config" dialog edits the list in place through its buttons and check box.
TEST(ExternalApps, ConfigDialog) {
  ClearProfile();
  vui::ScriptedQuestions q;
  vui::Commands commands;
  vexo::ExternalAppList list(nullptr, commands);  // a list of its own, saved nowhere
  vexo::CAppConfigDlg dialog(list);
  EXPECT_EQ(dialog.windowTitle(), "Application Config");
  for (const char* path : {"/opt/a/First", "/opt/b/Second", "/opt/c/Third"}) {
    q.answerFile(path);
    dialog.addButton()->click();
  }
  ASSERT_EQ(dialog.list()->topLevelItemCount(), 3);
  EXPECT_EQ(dialog.list()->topLevelItem(2)->text(1), "/opt/c/Third");
  dialog.list()->setCurrentItem(dialog.list()->topLevelItem(2));
  dialog.findChild<QPushButton*>("moveUp")->click();
  EXPECT_EQ(list.entries()[1].name, "Third");
  EXPECT_EQ(dialog.list()->currentItem()->text(0), "Third");
  dialog.passModel()->setChecked(true);
  EXPECT_EQ(list.entries()[1].passModel, 1);
  q.answer(plat::IDYES);
  dialog.findChild<QPushButton*>("remove")->click();
  EXPECT_EQ(q.asked().back().text, "Remove 'Third'");
  ASSERT_EQ(list.entries().size(), 2u);
  while (list.entries().size() < vexo::ExternalAppList::kMaxEntries)
    list.Add(QStringLiteral("/opt/more/P%1").arg(list.entries().size()));
  q.answerFile("/opt/a/Another");
  dialog.addButton()->click();  // refills: a full list can take no more
  EXPECT_FALSE(dialog.addButton()->isEnabled());
  EXPECT_FALSE(list.Add("/opt/one/More"));
  ClearProfile();
}

TEST(UpdateCheck, VersionNumbers) {
  const struct {
    const char* text;
    int number;
  } cases[] = {
      {"7.25.11.3", 7251103}, {"7,25,11,3", 7251103}, {"7.26.0.0\r\nnotes", 7260000}, {"", 0},
      {"1.9.9.9", 1090909},   {"9999999999999999999999999999999", -1}, {"v 7.2", 702},
  };
  for (const auto& c : cases) EXPECT_EQ(vexo::ParseVersion(c.text), c.number) << c.text;
  EXPECT_EQ(vexo::UncachedAddress("https://h/v.txt", 42), "https://h/v.txt?v=42");
  EXPECT_EQ(vexo::UncachedAddress("https://h/v.txt?a=1", 42), "https://h/v.txt?a=1&v=42");
}

namespace {
// A one-answer-per-connection HTTP server on 127.0.0.1 for the test.
class LocalServer {
 public:
  explicit LocalServer(std::vector<std::string> replies) : replies_(std::move(replies)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    ::listen(fd_, 4);
    thread_ = std::thread([this] {
      for (const std::string& reply : replies_) {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        std::string request;
        char buf[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
          const ssize_t r = ::read(c, buf, sizeof buf);
          if (r <= 0) break;
          request.append(buf, static_cast<size_t>(r));
        }
        requests.push_back(request);
        (void)!::write(c, reply.data(), reply.size());
        ::close(c);
      }
    });
  }
  ~LocalServer() {
    thread_.join();
    ::close(fd_);
  }
  std::string address(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::vector<std::string> requests;

 private:
  std::vector<std::string> replies_;
  int fd_;
  int port_ = 0;
  std::thread thread_;
};

std::string Reply(const char* status, const std::string& body) {
  return std::string("HTTP/1.1 ") + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}
}  // namespace

// The fetch against a local server: the number of a good reply, no following of redirections,
// an error page is no version; the query defeats caches; other schemes are refused.
TEST(UpdateCheck, FetchAgainstALocalServer) {
  const std::vector<std::string> replies = {
      Reply("200 OK", "7.26.0.0\n"), Reply("302 Found", ""), Reply("404 Not Found", "<html>9.9.9.9</html>"),
      Reply("401 Unauthorized", ""), Reply("200 OK", "1.9.9.9")};
  const int expected[] = {7260000, -3, -1, -3, -1};
  {
    LocalServer server(replies);
    for (size_t i = 0; i < replies.size(); ++i)
      EXPECT_EQ(vexo::FetchLatestVersion(server.address("/vexo/latest-version.txt"), 7, 2000), expected[i]) << i;
    ASSERT_FALSE(server.requests.empty());
    EXPECT_EQ(server.requests[0].rfind("GET /vexo/latest-version.txt?v=7 HTTP/1.1\r\n", 0), 0u) << server.requests[0];
    EXPECT_NE(server.requests[0].find("User-Agent: Vexo\r\n"), std::string::npos);
    EXPECT_NE(server.requests[0].find("Cache-Control: no-cache\r\n"), std::string::npos);
  }
  EXPECT_EQ(vexo::FetchLatestVersion("ftp://127.0.0.1/v.txt", 1, 500), -3);
  EXPECT_EQ(vexo::FetchLatestVersion("not an address", 1, 500), -3);
}

// The command always answers: up to date with the own version, the newer number otherwise,
// and a warning when nothing could be learnt.
TEST(UpdateCheck, TheCommandAnswers) {
  const std::string own = plat::kVersionText;
  LocalServer server({Reply("200 OK", own), Reply("200 OK", "99.0.0.1"), Reply("500 Oops", "")});
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance());
  vexo::CZanApp::SetVersionAddress(server.address("/v.txt"));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Command(app, vexo::ID_CHECK_UPDATE));
  vexo::CZanApp::SetVersionAddress({});  // the setting's again
  ASSERT_EQ(q.asked().size(), 3u);
  EXPECT_EQ(q.asked()[0].text, QString::fromStdString("Vexo is up to date.\nYou have the newest version, " + own + "."));
  EXPECT_TRUE(q.asked()[1].text.startsWith("A new version of Vexo is available: 99.0.0.1.\nYou have version "));
  EXPECT_EQ(q.asked()[2].text, "Could not get information on the newest update of Vexo");
  EXPECT_EQ(q.asked()[2].kind, vui::Asked::Task);
}

// The preview's fit: 1/1.05 of the pane in the tighter direction, centred in the other; a
// model flat in one direction is fitted by the other, a single point or none is only centred.
TEST(BrowsePreview, FitView) {
  using P = std::vector<QPoint>;
  const struct {
    const char* name;
    P points;
    double scale;
    int offsetX, offsetY;
  } cases[] = {
      {"wide", P{{0, 0}, {1000, 100}}, 200 / 1050.0, 4, 40},
      {"tall", P{{0, 0}, {100, 1000}}, 100 / 1050.0, 95, 2},
      {"flat", P{{-50, 7}, {950, 7}}, 200 / 1050.0, 4, 50},
      {"one point", P{{3, 3}}, 1, 100, 50},
      {"none", P{}, 1, 0, 0},
  };
  for (const auto& c : cases) {
    const vexo::CSimPreview::Fit f = vexo::CSimPreview::FitView(c.points, 200, 100);
    EXPECT_NEAR(f.scale, c.scale, 1e-12) << c.name;
    EXPECT_EQ(f.offsetX, c.offsetX) << c.name;
    EXPECT_EQ(f.offsetY, c.offsetY) << c.name;
  }
}

// Until the person sets a width, the tree is wide enough for the labels it shows.
TEST(FrameSettings, TheTreeFitsItsLabelsUntilGivenAWidth) {
  ClearProfile();
  const fs::path zan = Example(Folder("treewidth"));
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(zan)));
  vexo::CSplitterFrame& f = *app.mainFrame();
  QApplication::processEvents();
  QTreeWidget* tree = f.tree();
  ASSERT_GT(tree->topLevelItemCount(), 0);
  EXPECT_GT(f.splitter()->sizes().value(0), 150);
  // Opened down to the rooms, every label shows whole.
  tree->expandToDepth(1);
  QApplication::processEvents();
  EXPECT_GE(tree->viewport()->width(), static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(0));
  app.document()->SetModifiedFlag(false);
  f.close();
  ClearProfile();
}

// The preview is drawn for the size the pane has: a larger pane after a resize is drawn whole,
// not left black in the part the resize added.
TEST(BrowsePreview, FollowsTheSizeOfItsPane) {
  const fs::path zan = Example(Folder("browse-resize"));
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance());
  vexo::CVexoFileDialog browse(app.document()->model());
  browse.show();
  browse.OnFileNameChange(Q(zan));
  browse.resize(browse.size() + QSize(300, 200));
  QApplication::processEvents();
  const QImage drawn = browse.preview()->grab().toImage();
  ASSERT_EQ(drawn.size(), browse.preview()->size() * drawn.devicePixelRatio());
  // Nothing black anywhere, and lines reach into each half of the enlarged pane.
  int red[2] = {0, 0};
  for (int y = 1; y < drawn.height() - 1; ++y)
    for (int x = 1; x < drawn.width() - 1; ++x) {
      const QColor c = drawn.pixelColor(x, y);
      ASSERT_NE(c, QColor(Qt::black)) << x << "," << y;
      if (c.red() > 200 && c.green() < 80) ++red[x * 2 / drawn.width()];
    }
  EXPECT_GT(red[0], 0);
  EXPECT_GT(red[1], 0);
  // The file list keeps room for more than a few rows.
  auto* list = browse.findChild<QAbstractItemView*>("listView");
  ASSERT_NE(list, nullptr);
  EXPECT_GE(list->viewport()->height(), 8 * list->fontMetrics().height());
}

// Closing the building's property dialog, whichever way, sends the components database window
// back to its minimised place.
TEST(BuildingProperties, ClosingMinimisesTheDatabaseWindow) {
  const fs::path zan = Example(Folder("building-db"));
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(zan)));
  vexo::CSplitterFrame& f = *app.mainFrame();
  ZanDB& db = f.database();
  ASSERT_TRUE(db.IsOpen());
  auto* building = static_cast<Building*>(f.Model()->FindFirst(Building::kType));
  ASSERT_NE(building, nullptr);
  for (const char* button : {"ok", "cancel"}) {
    SCOPED_TRACE(button);
    db.Show(zandb::kShowNormal);
    ASSERT_EQ(db.Window()->ShowState(), zandb::kShowNormal);
    vexo::PropertyContext context;
    context.frame = &f;
    context.parent = &f;
    context.tree = f.modelTree();
    QWidget* dialog = vexo::OpenProperties(building, context);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(db.Window()->ShowState(), zandb::kShowNormal);  // open beside the database
    dialog->findChild<QPushButton*>(button)->click();
    QApplication::processEvents();
    EXPECT_EQ(db.Window()->ShowState(), zandb::kShowMinimized);
  }
  app.document()->SetModifiedFlag(false);
}

// Browse: a backup of the example is drawn as it is selected; a text file leaves the drawing.
TEST(BrowsePreview, DrawsProjectsAndBackupsOnly) {
  const fs::path dir = Folder("browse");
  const fs::path zan = Example(dir);
  fs::copy_file(zan, dir / "office.dbk");
  Write(dir / "notes.txt", "nothing to draw");
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance());
  vexo::CVexoFileDialog browse(app.document()->model());
  browse.preview()->resize(300, 200);
  browse.OnFileNameChange(Q(dir / "office.dbk"));
  const int lines = browse.preview()->lines();
  EXPECT_GT(lines, 20);
  const QImage drawn = browse.preview()->picture().toImage();
  browse.OnFileNameChange(Q(dir / "notes.txt"));
  EXPECT_EQ(browse.preview()->lines(), lines);
  EXPECT_EQ(browse.preview()->picture().toImage(), drawn);
  EXPECT_EQ(app.document()->model()->FindFirst(Building::kType) != nullptr, false);  // the project is untouched
}

// The simulation's own work area is the frame's in mode 2.
TEST(FrameWorkAreas, TheSimulationView) {
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance());
  ASSERT_TRUE(Command(app, vexo::ID_SHOW_SIMULATION));
  EXPECT_NE(qobject_cast<vexo::CQorn5View*>(app.mainFrame()->splitter()->widget(1)), nullptr);
  ASSERT_TRUE(Command(app, vexo::ID_SHOW_PLANS));
}

// The tool tips of Undo and Redo name the step; the database button names its file.
TEST(FrameToolTips, UndoRedoAndTheDatabase) {
  const fs::path dir = Folder("tips");
  const fs::path zan = Example(dir);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(zan)));
  vexo::CSplitterFrame& f = *app.mainFrame();
  app.commands().updateAll();
  EXPECT_EQ(app.commands().action(vexo::ID_EDIT_UNDO)->toolTip(), "Nothing to Undo");
  EXPECT_EQ(app.commands().action(vexo::ID_OPEN_DATABASE)->toolTip(), Q(dir / "Standard.zandb"));
  f.Undo().Push(f.Model(), "Move Office");
  app.commands().updateAll();
  EXPECT_EQ(app.commands().action(vexo::ID_EDIT_UNDO)->toolTip(), "Undo Move Office");
  ASSERT_TRUE(Command(app, vexo::ID_EDIT_UNDO));
  app.commands().updateAll();
  EXPECT_EQ(app.commands().action(vexo::ID_EDIT_REDO)->toolTip(), "Redo Move Office");
  f.SetDatabasePath(Q(dir / "gone.zandb"));
  app.commands().updateAll();
  EXPECT_EQ(app.commands().action(vexo::ID_OPEN_DATABASE)->toolTip(), "No building components database selected");
  app.document()->SetModifiedFlag(false);
}

// Tools > Register Plug-in: a module with its registration entry is registered and said so in
// the status bar; any other file is refused with its path, and so is a module whose
// registration cannot be written to the settings (a file stands where their folder would be).
TEST(RegisterPlugin, ModuleRegisteredOtherFilesRefused) {
  const fs::path dir = Folder("register");
  Write(dir / "notes.so", "not a library");
  Write(dir / "blocked", "a file, not a folder");
  struct Case {
    QString path;
    bool ok;
    bool settingsBlocked;
  };
  const Case cases[] = {{Q(dir / "notes.so"), false, false},
                        {QString::fromUtf8(ECORB_MODULE), true, false},
                        {QString::fromUtf8(ECORB_MODULE), false, true}};
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance());
  const char* settings = std::getenv("KELVARA_CONFIG_DIR");
  const std::string kept = settings ? settings : "";
  for (const Case& c : cases) {
    const size_t asked = q.asked().size();
    q.answerFile(c.path);
    if (c.settingsBlocked) ::setenv("KELVARA_CONFIG_DIR", (dir / "blocked" / "Kelvara").c_str(), 1);
    const bool ran = Command(app, vexo::ID_REGISTER);
    if (settings) ::setenv("KELVARA_CONFIG_DIR", kept.c_str(), 1);
    else ::unsetenv("KELVARA_CONFIG_DIR");
    ASSERT_TRUE(ran);
    ASSERT_GE(q.asked().size(), asked + 1);
    EXPECT_EQ(q.asked()[asked].caption, "Register");
    if (c.ok) {
      EXPECT_EQ(q.asked().size(), asked + 1) << "no message";
      EXPECT_EQ(app.mainFrame()->findChild<QLabel*>("message")->text(), "Register: '" + c.path + "' OK");
    } else {
      ASSERT_EQ(q.asked().size(), asked + 2);
      EXPECT_EQ(q.asked().back().text, "Can't Register: '" + c.path + "'");
    }
  }
}

// Edit > Clean > Geometry shows its progress in the status bar's first pane while it runs: a
// pixel inside the pane at top and bottom, at least 200 pixels wide, full when the last stage
// (one step per face) is through; gone once the program waits for the user again.
TEST(CleanGeometry, ProgressShowsInTheStatusBarWhileItRuns) {
  const fs::path dir = Folder("cleanprogress");
  const fs::path zan = Example(dir);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(zan)));
  vexo::CSplitterFrame& f = *app.mainFrame();
  f.resize(900, 600);
  f.show();
  QApplication::processEvents();
  QProgressBar* bar = f.statusProgressBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->isVisible());
  q.clear();
  q.answer(plat::IDOK);  // the tolerance
  ASSERT_TRUE(Command(app, vexo::ID_CLEAN_GEOMETRY));
  ASSERT_EQ(q.asked().size(), 1u);
  EXPECT_TRUE(bar->isVisible());
  const QRect pane = f.findChild<QLabel*>("message")->geometry();
  EXPECT_EQ(bar->geometry().top(), pane.top() + 1);
  EXPECT_EQ(bar->geometry().bottom(), pane.bottom() - 1);
  EXPECT_GE(bar->width(), 200);
  EXPECT_LE(bar->geometry().right(), std::max(pane.left() + 200, pane.right() / 3));
  // The last stage walks the example's faces without the inner shells: per storey five rooms
  // in a row give 5 + 5 outer walls, 4 partitions and 2 end walls; 3 x 5 slabs (ground, middle,
  // roof); a window south and north in each of the 10 rooms: 2 x 16 + 15 + 20 = 67.
  EXPECT_EQ(bar->maximum(), 67);
  EXPECT_EQ(bar->value(), bar->maximum());
  QApplication::processEvents();
  EXPECT_FALSE(bar->isVisible());
  app.document()->SetModifiedFlag(false);
}

// While Clean Geometry runs on a big building (makeexample's office of 5 x 100 rooms), the
// window goes on painting (the status bar's clock, asked to repaint by a timer) and the progress
// bar advances from paint to paint; the model's views keep their picture until the clean ended.
#ifdef VEXO_MAKEEXAMPLE
TEST(CleanGeometry, TheWindowPaintsWhileItRuns) {
  const fs::path dir = Folder("cleanpaints");
  fs::copy_file(VEXO_STANDARD_DATABASE, dir / "Standard.zandb", fs::copy_options::overwrite_existing);
  const fs::path zan = dir / "big.zan";
  const std::string make = std::string("'") + VEXO_MAKEEXAMPLE + "' '" + zan.string() + "' 50 '' 2 5 >/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(zan)));
  vexo::CSplitterFrame& f = *app.mainFrame();
  f.resize(900, 600);
  f.show();
  QApplication::processEvents();
  QProgressBar* bar = f.statusProgressBar();
  auto* clock = f.findChild<QLabel*>("clock");
  ASSERT_TRUE(bar && clock && f.centralWidget());
  struct Paints : QObject {
    QProgressBar* bar;
    QWidget* views;
    std::vector<int> values;  // the bar's value at each paint of the clock while it shows
    bool viewsPainting = false;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint && bar->isVisible()) {
        values.push_back(bar->value());
        viewsPainting = viewsPainting || views->updatesEnabled();
      }
      return false;
    }
  } paints;
  paints.bar = bar;
  paints.views = f.centralWidget();
  clock->installEventFilter(&paints);
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, clock, [clock] { clock->update(); });
  ticker.start();
  q.clear();
  q.answer(plat::IDOK);  // the tolerance
  ASSERT_TRUE(Command(app, vexo::ID_CLEAN_GEOMETRY));
  ticker.stop();
  clock->removeEventFilter(&paints);
  ASSERT_GE(paints.values.size(), 2u);
  EXPECT_LT(paints.values.front(), paints.values.back());
  EXPECT_FALSE(paints.viewsPainting);
  QApplication::processEvents();
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(f.centralWidget()->updatesEnabled());
  app.document()->SetModifiedFlag(false);
}
#endif

// Help > About shows the addresses of the settings as they stand: a text with markup in it is
// neither bold nor a live link.
TEST(AboutBox, ShowsTheAddressesOfTheSettingsAsTheyStand) {
  const char* key = vexo::WebKey(vexo::Web::ProductHome);
  const QString address = "<b><a href='https://elsewhere.test'>vexo.test</a></b>";
  P().WriteProfileString("Web", key, address.toStdString());
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance());
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!about) return;
    about->show();
    QApplication::processEvents();
    if (auto* link = about->findChild<QLabel*>("webSite")) {
      seen = true;
      EXPECT_EQ(link->text(), address);
      EXPECT_EQ(link->textFormat(), Qt::PlainText);
      EXPECT_FALSE(link->openExternalLinks());
      // Plain text is as wide as all its characters, tags included.
      EXPECT_GE(link->sizeHint().width(), link->fontMetrics().horizontalAdvance(address));
    }
    about->accept();
  });
  ASSERT_TRUE(Command(app, vexo::ID_APP_ABOUT));
  EXPECT_TRUE(seen);
  P().DeleteProfileEntry("Web", key);
}

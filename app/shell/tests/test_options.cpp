// The Options dialog's program settings: each one is kept over a restart of the program and
// does what it says in the program that reads it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolBar>

#include <functional>

#include "application.h"
#include "document.h"
#include "editor/program_settings.h"
#include "mainframe.h"
#include "planmovedlg.h"
#include "planview.h"
#include "platform/testing.h"
#include "vexoui/questions.h"

#include "shell_test_util.h"

using namespace shelltest;

namespace {

// Fills the Options dialog once it is shown and presses OK.
void WhenOptionsShown(std::function<void(vexo::CViewOptionsDlg*)> fill) {
  QTimer::singleShot(0, [fill] {
    auto* d = qobject_cast<vexo::CViewOptionsDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    fill(d);
    d->accept();
  });
}

void Check(vexo::CViewOptionsDlg* d, const char* name, bool on) { d->findChild<QCheckBox*>(name)->setChecked(on); }

// Every field of the dialog with a value other than its first-start one: typed before a
// restart, shown again after it.
struct Typed {
  const char* field;
  const char* text;
};
const Typed kNumbers[] = {{"grid", "2"},    {"scale", "150"},   {"snap", "0.05"},      {"rotate", "10"},
                          {"zoomFactor", "1.5"}, {"undoLevels", "5"}, {"recentFiles", "6"}};
const char* const kChecked[] = {"showStepErrors", "englishHelp",    "floatingToolbar", "openRecent",
                                "hideRooms",      "hideInnerShells", "autoCheckUpdate", "localUndo"};
const char* const kUnchecked[] = {"autoUpdateView", "showSplash", "autoFaceside"};

}  // namespace

TEST(ProgramOptions, EveryOptionIsKeptOverARestartAndActs) {
  plat::testing::ScopedSettingsFolder settings("vexo-options");
  const fs::path dir = Folder("options");
  const fs::path zan = Example(dir);
  vui::ScriptedQuestions q;
  {
    vexo::CZanApp app;
    ASSERT_TRUE(app.InitInstance(Q(zan)));
    vexo::CSplitterFrame& f = *app.mainFrame();
    // What a first start has: a splash, three undo levels, automatic update, Danish help, a
    // tool bar fixed at the top.
    EXPECT_TRUE(app.splashShown());
    EXPECT_EQ(f.Undo().Depth(), 3);
    EXPECT_TRUE(f.AutoUpdateView());
    EXPECT_FALSE(f.EnglishHelp());
    EXPECT_FALSE(f.toolBar()->isMovable());
    EXPECT_FALSE(f.ErrorReports());
    WhenOptionsShown([](vexo::CViewOptionsDlg* d) {
      for (const Typed& t : kNumbers) d->findChild<QLineEdit*>(t.field)->setText(QString::fromLatin1(t.text));
      for (const char* name : kChecked) Check(d, name, true);
      for (const char* name : kUnchecked) Check(d, name, false);
    });
    q.clear();
    f.planViews()->OnViewOptions();
    // Recent files, undo and the help language say they wait for the next start.
    ASSERT_EQ(q.asked().size(), 3u);
    EXPECT_EQ(q.asked()[1].text, "Change of undo will take effect next time the program is started");
    // What acts at once does; undo and the help language keep their start values.
    EXPECT_TRUE(f.ErrorReports());
    EXPECT_FALSE(f.AutoUpdateView());
    EXPECT_EQ(f.Undo().Depth(), 3);
    EXPECT_FALSE(f.EnglishHelp());
    f.ModelChanged();
    EXPECT_EQ(f.findChild<QLabel*>("message")->text(), "Update View to take effect");
    app.document()->SetModifiedFlag(false);
    ASSERT_TRUE(f.close());
    app.ExitInstance();
  }
  // The next start: no project named, so the newest recent one opens. Its update check asks
  // no server.
  vexo::CZanApp::SetVersionAddress("file:///nonexistent/vexo-version");
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance());
  vexo::CSplitterFrame& f = *app.mainFrame();
  EXPECT_EQ(app.document()->path(), Q(zan));
  EXPECT_FALSE(app.splashShown());
  EXPECT_EQ(f.UndoLevels(), 5);
  EXPECT_EQ(f.Undo().Depth(), 5);
  EXPECT_TRUE(f.EnglishHelp());
  EXPECT_TRUE(f.ErrorReports());
  EXPECT_FALSE(f.AutoUpdateView());
  EXPECT_TRUE(f.toolBar()->isMovable());
  EXPECT_TRUE(f.toolBar()->isFloatable());
  EXPECT_EQ(vexo::RecentFiles::Size(), 6);
  EXPECT_EQ(vexo::ReadSetting(vexo::Setting::AutoFaceside), 0);
  // Show STEP Errors: each read error of a project is shown as it is met.
  const fs::path damaged = dir / "damaged.zan";
  std::string text = Content(zan);
  const auto site = text.find(",#947,#948);");
  ASSERT_NE(site, std::string::npos);
  text.replace(site, 12, ",#947,#947);");  // a location where the ground belongs
  Write(damaged, text);
  q.clear();
  q.answer(plat::IDOK);  // the error box
  q.answer(plat::IDNO);  // the partial model is not wanted
  EXPECT_FALSE(app.document()->OnOpenDocument(Q(damaged)));
  ASSERT_EQ(q.asked().size(), 2u);
  EXPECT_EQ(q.asked()[0].caption, "Select Cancel to hide more STEPerrors");
  // The dialog shows what is stored.
  WhenOptionsShown([](vexo::CViewOptionsDlg* d) {
    for (const Typed& t : kNumbers) EXPECT_EQ(d->findChild<QLineEdit*>(t.field)->text(), t.text) << t.field;
    for (const char* name : kChecked) EXPECT_TRUE(d->findChild<QCheckBox*>(name)->isChecked()) << name;
    for (const char* name : kUnchecked) EXPECT_FALSE(d->findChild<QCheckBox*>(name)->isChecked()) << name;
  });
  f.planViews()->OnViewOptions();
  app.document()->SetModifiedFlag(false);
  EXPECT_TRUE(f.close());
  vexo::CZanApp::SetVersionAddress("");
}

// The plan scale of Options is the user's; a project's own scale shows in its views without
// becoming the option, also over a restart on that project.
TEST(ProgramOptions, AProjectsScaleLeavesTheStoredScaleAlone) {
  plat::testing::ScopedSettingsFolder settings("vexo-options-scale");
  const fs::path dir = Folder("optionsscale");
  const fs::path zan = Example(dir);
  const fs::path project = dir / "scaled.vexoxml";
  vui::ScriptedQuestions q;
  auto setScale = [](vexo::CSplitterFrame& f, const char* scale) {
    WhenOptionsShown([scale](vexo::CViewOptionsDlg* d) { d->findChild<QLineEdit*>("scale")->setText(scale); });
    f.planViews()->OnViewOptions();
  };
  {
    vexo::CZanApp app;
    ASSERT_TRUE(app.InitInstance(Q(zan)));
    vexo::CSplitterFrame& f = *app.mainFrame();
    setScale(f, "120");
    ASSERT_TRUE(app.document()->OnSaveDocument(Q(project)));  // the project's scale: 120
    setScale(f, "150");
    EXPECT_DOUBLE_EQ(vexo::ReadThousandths(vexo::Setting::Scale), 150);
    app.document()->SetModifiedFlag(false);
    ASSERT_TRUE(f.close());
    app.ExitInstance();
  }
  EXPECT_DOUBLE_EQ(vexo::ReadThousandths(vexo::Setting::Scale), 150);
  {
    vexo::CZanApp app;
    ASSERT_TRUE(app.InitInstance(Q(project)));
    vexo::CSplitterFrame& f = *app.mainFrame();
    EXPECT_DOUBLE_EQ(f.PlanScale(), 120);
    // Another option changed: the scale shown (the project's) is not taken as the option.
    WhenOptionsShown([](vexo::CViewOptionsDlg* d) {
      EXPECT_EQ(d->findChild<QLineEdit*>("scale")->text(), "120");
      d->findChild<QLineEdit*>("snap")->setText("0.05");
    });
    f.planViews()->OnViewOptions();
    app.document()->SetModifiedFlag(false);
    ASSERT_TRUE(f.close());
    app.ExitInstance();
  }
  EXPECT_DOUBLE_EQ(vexo::ReadThousandths(vexo::Setting::Scale), 150);
  EXPECT_DOUBLE_EQ(vexo::ReadThousandths(vexo::Setting::Snap), 0.05);
}

// The scale set in Options with no project open stays the option when a project of another
// scale is opened afterwards and the program is quit.
TEST(ProgramOptions, AProjectOpenedAfterTheOptionLeavesItAtQuit) {
  plat::testing::ScopedSettingsFolder settings("vexo-options-open");
  const fs::path dir = Folder("optionsopen");
  const fs::path zan = Example(dir);
  const fs::path project = dir / "hundred.vexoxml";
  vui::ScriptedQuestions q;
  auto setScale = [](vexo::CSplitterFrame& f, const char* scale) {
    WhenOptionsShown([scale](vexo::CViewOptionsDlg* d) { d->findChild<QLineEdit*>("scale")->setText(scale); });
    f.planViews()->OnViewOptions();
  };
  {
    vexo::CZanApp app;
    ASSERT_TRUE(app.InitInstance(Q(zan)));
    setScale(*app.mainFrame(), "100");
    ASSERT_TRUE(app.document()->OnSaveDocument(Q(project)));  // the project's scale: 100
    app.document()->SetModifiedFlag(false);
    ASSERT_TRUE(app.mainFrame()->close());
    app.ExitInstance();
  }
  {
    vexo::CZanApp app;
    ASSERT_TRUE(app.InitInstance());
    vexo::CSplitterFrame& f = *app.mainFrame();
    setScale(f, "150");
    ASSERT_DOUBLE_EQ(vexo::ReadThousandths(vexo::Setting::Scale), 150);
    ASSERT_TRUE(app.OpenDocumentFile(Q(project)));
    EXPECT_DOUBLE_EQ(f.PlanScale(), 100);
    app.document()->SetModifiedFlag(false);
    ASSERT_TRUE(f.close());
    app.ExitInstance();
  }
  EXPECT_DOUBLE_EQ(vexo::ReadThousandths(vexo::Setting::Scale), 150);
}

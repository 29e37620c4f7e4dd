/*
 * Tests of the main window shell: the splitter layout of tree and plan panes, the menus and tool
 * bar, the command glyphs and how their ink follows the palette, the status-bar clock, command
 * routing with Print Setup, and the About box. Each main-window test builds a Shell, which
 * installs a manual clock before creating the application and removes it only after the
 * application is destroyed, so every clock reading comes from a time the test controls.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPageLayout>
#include <QPrinter>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "aboutdlg.h"
#include "application.h"
#include "commands.h"
#include "mainframe.h"
#include "vexoui/clock.h"
#include "vexoui/glyphs.h"
#include "vexoui/printing.h"
#include "vexoui/splitter.h"

namespace {

// The clock member is declared before app, so it is built first and destroyed last; the destructor
// also resets app before clearing the program clock, so the frame never outlives the clock it
// reads.
struct Shell {
  // One second before the minute turns, so the first one-second advance in the clock test moves
  // the display from 09:04 to 09:05.
  vui::ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 4, 59))};
  std::unique_ptr<vexo::CZanApp> app;
  Shell() {
    vui::SetAppClock(&clock);
    app = std::make_unique<vexo::CZanApp>();
    EXPECT_TRUE(app->InitInstance());
  }
  ~Shell() {
    app.reset();
    vui::SetAppClock(nullptr);
  }
  vexo::CSplitterFrame& frame() { return *app->mainFrame(); }
};

TEST(MainFrame, TreeBesideTheFourPlanPanes) {
  Shell s;
  vexo::CSplitterFrame& f = s.frame();
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.windowTitle(), "Untitled - Vexo");
  ASSERT_EQ(f.splitter()->count(), 2);
  EXPECT_EQ(f.splitter()->widget(0), f.tree());
  EXPECT_EQ(f.splitter()->widget(1), f.planSplitter());
  EXPECT_EQ(f.splitter()->sizes().value(0), 150);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_NE(f.planSplitter()->pane(r, c), nullptr);

  QStringList menus;
  for (QAction* a : f.menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&View", "&Tools", "&Help"}));

  // The tool bar in its groups; the Radiance export only in the menu.
  int buttons = 0, separators = 0;
  // Each tool-bar action counts either as a separator or as a button, giving the 26 buttons in 6
  // separated groups checked below.
  for (QAction* a : f.toolBar()->actions()) (a->isSeparator() ? separators : buttons)++;
  EXPECT_EQ(buttons, 26);
  EXPECT_EQ(separators, 6);
  EXPECT_FALSE(f.toolBar()->actions().contains(s.app->commands().action(vexo::ID_RADIANCE_EXPORT)));

  // Every glyph the commands name is drawn, and has ink.
  for (const vexo::CommandRow& row : vexo::CommandTable()) {
    if (!row.glyph) continue;
    const QImage mask = vui::GlyphMask(row.glyph, 24);
    ASSERT_FALSE(mask.isNull()) << row.glyph;
    int ink = 0;
    // Ink is the number of mask pixels with any alpha; more than 20 of the 576 pixels means the
    // glyph draws something rather than an empty image.
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) ink += qAlpha(mask.pixel(x, y)) > 0;
    EXPECT_GT(ink, 20) << row.glyph;
  }
  EXPECT_TRUE(vui::GlyphIcon("no-such-glyph").isNull());
}

TEST(MainFrame, GlyphsFollowThePalette) {
  Shell s;
  QAction* about = s.app->commands().action(vexo::ID_APP_ABOUT);
  // Returns the colour of the first fully opaque pixel, scanning row by row, or an invalid QColor
  // when the icon has none.
  auto inkColour = [&] {
    const QImage img = about->icon().pixmap(QSize(24, 24), QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qAlpha(img.pixel(x, y)) == 255) return QColor(img.pixel(x, y));
    return QColor();
  };
  QPalette p = s.frame().palette();
  // A light colour and then a dark one are set in turn, so the icon cannot match both by having a
  // fixed ink colour.
  p.setColor(QPalette::Active, QPalette::ButtonText, QColor(250, 250, 240));
  s.frame().setPalette(p);
  EXPECT_EQ(inkColour(), QColor(250, 250, 240));
  p.setColor(QPalette::Active, QPalette::ButtonText, QColor(20, 30, 40));
  s.frame().setPalette(p);
  EXPECT_EQ(inkColour(), QColor(20, 30, 40));
}

TEST(MainFrame, StatusBarClockFollowsTheClock) {
  Shell s;
  QLabel* clock = s.frame().clockPane();
  EXPECT_EQ(clock->text(), "09:04   ");
  EXPECT_EQ(clock->toolTip(), "Monday 14. december 2026");
  // 09:04:59 plus 1000 ms reaches 09:05:00; the following 60 000 ms reaches 09:06:00.
  s.clock.advance(1000);
  EXPECT_EQ(clock->text(), "09:05   ");
  s.clock.advance(60 * 1000);
  EXPECT_EQ(clock->text(), "09:06   ");
  // Closing stops the clock's timer.
  EXPECT_EQ(s.clock.timerCount(), 1);
  s.frame().close();
  EXPECT_EQ(s.clock.timerCount(), 0);
}

TEST(MainFrame, CommandsAreRoutedToTheirTargets) {
  Shell s;
  vui::Commands& commands = s.app->commands();
  QAction* statusBar = commands.action(vexo::ID_VIEW_STATUS_BAR);
  commands.updateAll();
  EXPECT_TRUE(statusBar->isEnabled());
  EXPECT_TRUE(statusBar->isChecked());
  statusBar->trigger();
  EXPECT_FALSE(s.frame().statusBar()->isVisible());
  commands.updateAll();
  EXPECT_FALSE(statusBar->isChecked());
  EXPECT_TRUE(commands.action(vexo::ID_SHOW_PLANS)->isChecked());
  EXPECT_TRUE(commands.action(vexo::ID_APP_ABOUT)->isEnabled());
  EXPECT_TRUE(commands.action(vexo::ID_ZOOM_IN)->isEnabled());  // the plan views handle it
  EXPECT_TRUE(commands.action(vexo::ID_EXPAND_VIEW)->isEnabled());  // the frame's view commands
  // Print Setup chooses the page of the program's printer, which later prints use.
  EXPECT_TRUE(commands.action(vexo::ID_FILE_PRINT_SETUP)->isEnabled());
  const QPageLayout::Orientation before = vui::ProgramPrinter().pageLayout().orientation();
  const QPageLayout::Orientation turned =
      before == QPageLayout::Portrait ? QPageLayout::Landscape : QPageLayout::Portrait;
  // commands.run blocks in the modal dialog, so the answer is posted to run once that dialog's
  // event loop starts; it clicks the orientation opposite the starting one, so a change shows
  // whichever orientation the printer began with.
  QTimer::singleShot(0, [turned] {
    auto* setup = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->objectName(), "printSetup");
    auto* choice = setup->findChild<QRadioButton*>(turned == QPageLayout::Landscape ? "landscape" : "portrait");
    ASSERT_TRUE(choice);
    choice->click();
    setup->accept();
  });
  EXPECT_TRUE(commands.run(vexo::ID_FILE_PRINT_SETUP));
  EXPECT_EQ(vui::ProgramPrinter().pageLayout().orientation(), turned);
  commands.action(vexo::ID_APP_EXIT)->trigger();
  EXPECT_FALSE(s.frame().isVisible());
}

TEST(AboutBox, ShowsVersionSystemAndModules) {
  vexo::CAboutDlg about;
  EXPECT_EQ(about.windowTitle(), "About Vexo");
  EXPECT_TRUE(about.versionText()->text().startsWith("Version "));
  EXPECT_FALSE(about.versionText()->text().contains("Vexo"));
  EXPECT_FALSE(about.systemText()->text().isEmpty());
  ASSERT_GT(about.modules()->topLevelItemCount(), 1);
  // The first module row is the running executable's own path.
  EXPECT_EQ(about.modules()->topLevelItem(0)->text(0), QCoreApplication::applicationFilePath());
  bool qt = false;
  // Every row is searched, because the position of the Qt widgets library in the list is not
  // fixed.
  for (int i = 0; i < about.modules()->topLevelItemCount(); ++i)
    qt = qt || about.modules()->topLevelItem(i)->text(0).contains("libQt6Widgets");
  EXPECT_TRUE(qt);
}

}  // namespace

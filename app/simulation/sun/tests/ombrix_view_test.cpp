// The sun and shadow view and its date dialog on the offscreen platform, over a box room with a
// south window on a site at 55.4 degrees north: stepping the time and the days, the animation,
// the dialog's texts and settings, the night background and the tooltips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>

#include "fixtures.h"
#include "ombrix_date_dlg.h"
#include "ombrix_time.h"
#include "ombrix_view.h"
#include "platform/settings.h"
#include "platform/version.h"
#include "platform/text.h"
#include "avicapture.h"
#include "platform/run_program.h"
#include "vexoui/drawing.h"
#include "vexoui/questions.h"
#include "zanmdl/entities.h"

using Ombrix::XFaceSide;
using Ombrix::XHole;
using Ombrix::XRoom;

namespace {

struct Project {
  ZanTotalModel m;
  fixtures::WallWithWindow w = fixtures::MakeWallWithWindow(&m);
  Project() {
    auto* location = new Location(&m);
    location->Latitude(55.4);
    location->Longitude(12.19);
    location->TimeZone(1);
    auto* site = new Site(&m);
    site->HasLocation(location);
    site->ReflRad(0.2);
    w.project.building->LocatedOnSite(site);
  }
  // The model callback captures this, so the Project must outlive every SunHost and view made from
  // it. Each test keeps p alive for the whole test body.
  SunHost Host() {
    SunHost h;
    h.model = [this] { return &m; };
    // Looking at the south wall from the south, a little from above.
    h.viewPoints = [](Vector& eye, Vector& target) {
      eye = Vector(2.5, -20, 2);
      target = Vector(2.5, 0, 0);
      return true;
    };
    return h;
  }
};

// The view's opening of that window of the model.
XHole* HoleOf(COmbrixView& view, const void* element) {
  // Walks every room, then each face side, then each hole. It returns the first hole whose element
  // pointer equals the given one, or null when the view made no opening for it.
  for (XRoom* R : view.model()->Rooms())
    for (XFaceSide* S : R->faceSides)
      for (XHole* H : S->holes)
        if (H->element == element) return H;
  return nullptr;
}

// The same maker and "ZanView" profile the view reads, so a test can write or check the
// "OmbrixSettings" section directly.
plat::Profile Settings() { return plat::Profile(plat::kMaker, "ZanView"); }

// ---- Time steps ---------------------------------------------------------------------------

struct StepCase {
  double hour, step;
  int dayStep, day;
  // Chooses which handler runs: a positive value calls OnNextTime, anything else calls
  // OnPreviousTime.
  int direction;  // +1 Next Time, -1 Previous Time
  double wantHour;  // < 0: the first step time after the new day's sunrise
  int wantDay;
};

void PrintTo(const StepCase& c, std::ostream* os) {
  *os << (c.direction > 0 ? "next from " : "previous from ") << c.hour << " h, step " << c.step << ", day "
      << c.day << ", day step " << c.dayStep;
}

class TimeSteps : public ::testing::TestWithParam<StepCase> {};

// Each case sets the view's hour, step, day step and day directly. It runs one handler and
// compares the resulting day exactly and the hour as a double.
TEST_P(TimeSteps, NextAndPreviousTime) {
  const StepCase c = GetParam();
  Project p;
  COmbrixView view(p.Host());
  ASSERT_TRUE(view.model());
  // A 365-day year makes the wrap cases exact. 360 + 10 = 370 becomes day 5, and 3 - 10 = -7
  // becomes day 358. For a 400-day step, 360 + 400 = 760, and 760 - 2 * 365 gives day 30.
  view.model()->calendar.Year(2003);  // 365 days
  view.hour = c.hour;
  view.step = c.step;
  view.dayStep = c.dayStep;
  view.day = c.day;
  if (c.direction > 0)
    view.OnNextTime();
  else
    view.OnPreviousTime();
  EXPECT_EQ(view.day, c.wantDay);
  EXPECT_DOUBLE_EQ(view.hour, c.wantHour);
}

INSTANTIATE_TEST_SUITE_P(
    Sun, TimeSteps,
    ::testing::Values(StepCase{23.5, 1, 0, 100, +1, 0, 100},     // past 24: hour 0 of the same day
                      StepCase{0.5, 1, 0, 100, -1, 24, 100},     // before 0: hour 24
                      StepCase{23, 1, 0, 100, +1, 24, 100},      // 24 itself is shown
                      StepCase{12, 0, 10, 100, +1, 12, 110},     // step 0: the day step, same hour
                      StepCase{12, 0, 0, 100, +1, 12, 100},      // nothing to step: recomputed only
                      StepCase{12, 0, 10, 360, +1, 12, 5},       // over the year's end
                      StepCase{12, 0, 10, 3, -1, 12, 358},       // back over its start
                      StepCase{12, 0, 400, 360, +1, 12, 30}));   // a saved step longer than a year

// Day 172 with a half-hour step over a 0 to 24 window. The sunrise is read before animating, so
// the first tick can be checked against it.
TEST(Animation, StartsAtTheFirstStepAfterSunriseAndEndsAfterTheLastHour) {
  Project p;
  COmbrixView view(p.Host());
  ASSERT_TRUE(view.model());
  view.ShowDay(172, 12);
  view.step = 0.5;
  view.animStart = 0;
  view.animEnd = 24;
  const double rise = view.model()->sun.SunRise();
  // Starting the animation starts the timer, turns tooltips off and disables the action the
  // message names.
  view.OnAnimate();
  EXPECT_TRUE(view.TimerRunning());
  EXPECT_FALSE(view.ToolTipsOn());
  EXPECT_FALSE(view.action(32884)->isEnabled()) << "time commands wait for the animation";
  view.OnTimer();
  // The first tick rounds the sunrise up to the step. For example, a rise at 3.7 h gives ceil(7.4)
  // * 0.5 = 4.0 h.
  EXPECT_DOUBLE_EQ(view.hour, std::ceil(rise / 0.5) * 0.5);
  EXPECT_GT(view.hour, rise);
  EXPECT_TRUE(view.TimerRunning());
  // Past sunset without a day step the animation ends by itself.
  view.hour = 23;
  view.OnTimer();
  EXPECT_FALSE(view.TimerRunning());
  EXPECT_TRUE(view.ToolTipsOn());
  // Kill Animate stops a running one.
  view.OnAnimate();
  view.OnKillAnimate();
  EXPECT_FALSE(view.TimerRunning());
  EXPECT_TRUE(view.action(32884)->isEnabled());
}

// The scripted questions answer the file dialog that OnCaptureFile opens. The test needs no user
// and writes the AVI into the test folder.
TEST(Video, AnAnimationIsRecordedFrameByFrameIntoTheChosenFile) {
  Project p;
  COmbrixView view(p.Host());
  ASSERT_TRUE(view.model());
  view.resize(320, 240);
  view.ShowDay(172, 12);
  view.step = 1;
  view.animStart = 0;
  view.animEnd = 24;
  // Before a capture file is open, the add-screen action stays disabled.
  EXPECT_FALSE(view.action(32935)->isEnabled()) << "no file to add a screen to";
  const std::filesystem::path file = plat::testing::TestFolder("sun-view", "video") / "day.avi";
  vui::ScriptedQuestions script;
  script.answerFile(QString::fromStdString(file.string()));
  view.OnCaptureFile();
  ASSERT_TRUE(view.avi().IsRecording());
  EXPECT_TRUE(view.action(32935)->isEnabled());
  EXPECT_TRUE(view.action(32937)->isEnabled());
  // Add Animation starts an animation that records. Each timer tick then appends one frame, so two
  // ticks give exactly two frames.
  view.OnAddAnimation();
  EXPECT_TRUE(view.Recording());
  view.OnTimer();
  view.OnTimer();
  EXPECT_EQ(view.avi().FrameCount(), 2);
  view.OnKillAnimate();
  EXPECT_FALSE(view.Recording());
  // Kill Animate ends the recording. A later tick leaves the frame count at 2.
  view.OnTimer();  // a tick after Kill Animate adds nothing
  EXPECT_EQ(view.avi().FrameCount(), 2);
  // The file is closed before its size is read, so the check sees what was written to disk.
  view.avi().Close();
  EXPECT_GT(std::filesystem::file_size(file), 0u);
}

// Export asks for a file name through the scripted questions. The first answer is a writable path,
// and the second is inside a folder that does not exist.
TEST(Export, WritesTheChosenFileOrSaysItCannot) {
  Project p;
  COmbrixView view(p.Host());
  ASSERT_TRUE(view.model());
  view.ShowDay(172, 12);
  ASSERT_TRUE(view.action(32954)->isEnabled());
  const std::filesystem::path folder = plat::testing::TestFolder("sun-view", "export");
  {
    vui::ScriptedQuestions script;
    script.answerFile(QString::fromStdString((folder / "view.x").string()));
    view.OnExport();
    EXPECT_TRUE(script.asked().size() == 1 && script.asked()[0].kind == vui::Asked::File);
  }
  // The written file must start with the DirectX text x-file header.
  EXPECT_EQ(plat::testing::ReadText(folder / "view.x").rfind("xof 0302txt 0032\n", 0), 0u);
  // A new script, so asked() holds only this export's questions: index 0 is the file dialog and
  // index 1 is the failure message.
  vui::ScriptedQuestions script;
  script.answerFile(QString::fromStdString((folder / "missing" / "view.x").string()));
  view.OnExport();
  ASSERT_EQ(script.asked().size(), 2u);
  EXPECT_EQ(script.asked()[1].text, QStringLiteral("Can't create x file"));
}

// Whether the host reports PV properties, and how many context menu actions that should give.
struct PvMenuCase {
  bool pvProperties;
  int rows;
};
void PrintTo(const PvMenuCase& c, std::ostream* os) { *os << (c.pvProperties ? "PV properties" : "none"); }

class PvMenu : public ::testing::TestWithParam<PvMenuCase> {};

// A one-metre-by-two face at height 3 with two sides represents a PV array, appended to the first
// room's ceiling segments. The view should then count exactly one array.
TEST_P(PvMenu, TheProductionToolIsOfferedWithArraysAndTheDatabasesPvProperties) {
  const PvMenuCase c = GetParam();
  Project p;
  fixtures::TopologyBuilder b(&p.m);
  Face* face = b.Polygon({{1, 1, 3}, {3, 1, 3}, {3, 2, 3}, {1, 2, 3}});
  b.AddSide(face, nullptr);
  b.AddSide(face, nullptr);
  auto* pv = new PvArray(&p.m);
  pv->represented_by = face;
  p.w.project.rooms[0].ceiling_element->includes_segments->Append(pv);
  SunHost host = p.Host();
  host.pvProperties = [c] { return c.pvProperties; };
  COmbrixView view(host);
  ASSERT_TRUE(view.model());
  ASSERT_EQ(view.model()->pvCount, 1);
  QMenu* menu = view.contextMenu();
  ASSERT_EQ(menu->actions().size(), c.rows);
  // With PV properties the menu gains two actions (13 against 11), and the last one becomes
  // "Fotra".
  EXPECT_EQ(menu->actions().back()->text(), c.pvProperties ? QStringLiteral("Fotra") : QStringLiteral("Capture Animation"));
  EXPECT_EQ(view.action(32952)->isEnabled(), c.pvProperties);
}

INSTANTIATE_TEST_SUITE_P(Sun, PvMenu, ::testing::Values(PvMenuCase{true, 13}, PvMenuCase{false, 11}));

// The host's menu bar is the frame's. The view inserts its menu before Help and ties the menu's
// visibility to its own.
TEST(Menu, TheOmbrixMenuIsInTheFramesMenuBarWhileTheViewIsShown) {
  Project p;
  QMainWindow frame;
  frame.menuBar()->addMenu(QStringLiteral("&File"));
  frame.menuBar()->addMenu(QStringLiteral("&Help"));
  SunHost host = p.Host();
  host.menuBar = frame.menuBar();
  auto* view = new COmbrixView(host);
  frame.setCentralWidget(view);
  frame.show();
  const QList<QAction*> top = frame.menuBar()->actions();
  ASSERT_EQ(top.size(), 3);
  EXPECT_EQ(top[1]->text(), QStringLiteral("Ombrix")) << "before the help menu";
  EXPECT_TRUE(top[1]->isVisible());
  view->hide();
  EXPECT_FALSE(top[1]->isVisible());
  QStringList items;
  for (QAction* a : view->ombrixMenu()->actions()) items << a->text();
  // Empty fields in the joined text are separators, because their actions have empty text.
  EXPECT_EQ(items.join(QLatin1Char('|')), QStringLiteral("Sun Date|Next Time|Previous Time||Refresh||Animate|Kill Animate||"
                                                          "Video...||Fotra...|Export...||Print...|Print Preview"));
}

// ---- The date dialog ----------------------------------------------------------------------

struct HourTextCase {
  const char* typed;
  const char* shown;
  // The decimal hour that the typed text should set on a copy of the sun.
  double hours;  // decimal hours the sun is set to
};

void PrintTo(const HourTextCase& c, std::ostream* os) { *os << "typed " << c.typed; }

class DateDialogHour : public ::testing::TestWithParam<HourTextCase> {};

// The dialog gets copies of the model's sun and calendar, so its edits never reach the view's
// model.
TEST_P(DateDialogHour, KeptWithinTheDayAndReadAsHoursAndMinutes) {
  const HourTextCase c = GetParam();
  Project p;
  COmbrixView view(p.Host());
  ASSERT_TRUE(view.model());
  Sun sun = view.model()->sun;
  Calendar calendar = view.model()->calendar;
  COmbrixDateDlg dlg;
  dlg.sun = &sun;
  dlg.calendar = &calendar;
  dlg.day = 172;
  dlg.initDialog();
  dlg.hourEdit()->setText(QString::fromLatin1(c.typed));
  // Typed text is clamped to the day: 25 shows as 24, and -1 shows as 0. Text that is not a number
  // stays as typed.
  EXPECT_EQ(dlg.hourEdit()->text(), QString::fromLatin1(c.shown));
  Sun expected = sun;
  expected.Time(c.hours);
  // The dialog's azimuth text is in degrees with three decimals. The expected text comes from the
  // same sun set to the expected hour, where "12.30" means 12 h 30 min, so 12.5 h.
  EXPECT_TRUE(dlg.azText().startsWith(QString::fromStdString(plat::Format("Az = %.3lf. Rise", expected.Az() * 180 / 3.141592654))))
      << dlg.azText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sun, DateDialogHour,
                         ::testing::Values(HourTextCase{"25", "24", 24}, HourTextCase{"-1", "0", 0},
                                           HourTextCase{"12.30", "12.30", 12.5},
                                           HourTextCase{"noon", "noon", 0}));

// A day step of 400 is saved before the view exists, and the view reads it on construction.
TEST(DateDialog, OkStoresTheHourToTheMinuteAndDropsADayStepOfAYear) {
  Project p;
  const plat::Profile settings = Settings();
  settings.WriteProfileInt("OmbrixSettings", "DayStep", 400);
  COmbrixView view(p.Host());
  ASSERT_TRUE(view.model());
  EXPECT_EQ(view.dayStep, 400);
  // The injected runner stands in for the modal dialog: it types 9.35, accepts, and returns the
  // dialog's result.
  view.runDateDialog = [](COmbrixDateDlg& dlg) {
    dlg.hourEdit()->setText(QStringLiteral("9.35"));
    dlg.accept();
    return dlg.result();
  };
  view.OnSunDate();
  // The hour is stored as hours * 100 + minutes, so 9.35 is 935, and the view's hour is 9 + 35/60
  // = 9.5833. The day step of 400 is dropped to 0 in both the view and the settings.
  EXPECT_EQ(settings.GetProfileInt("OmbrixSettings", "Hour", 0), 935u);
  EXPECT_EQ(settings.GetProfileInt("OmbrixSettings", "DayStep", 1), 0u);
  EXPECT_NEAR(view.hour, 9 + 35 / 60.0, 1e-9);
  EXPECT_EQ(view.dayStep, 0);
  // Removes the section, so later tests start from default settings.
  settings.DeleteProfileSection("OmbrixSettings");
}

// A rejected dialog after a date change leaves the view's day and date text as they were. The
// model's sun still ends up on the date picked in the calendar.
TEST(DateDialog, CancelLeavesTheSunOnTheChosenDayAndTheViewOnItsOwn) {
  Project p;
  COmbrixView view(p.Host());
  ASSERT_TRUE(view.model());
  view.ShowDay(100, 12);
  const QString before = view.dateText;
  view.runDateDialog = [](COmbrixDateDlg& dlg) {
    dlg.calendarWidget()->setSelectedDate(QDate(dlg.calendar->Year(), 6, 21));
    return int(QDialog::Rejected);
  };
  view.OnSunDate();
  EXPECT_EQ(view.day, 100);
  EXPECT_EQ(view.dateText, before);
  EXPECT_EQ(view.model()->sun.Date(), view.model()->calendar.nDay(6, 21));
}

// ---- Drawing and tooltips -----------------------------------------------------------------

bool FilledWith(const std::vector<vui::Primitive>& drawn, const QColor& colour) {
  // True when any recorded primitive's brush equals the colour. Position and shape are ignored.
  for (const vui::Primitive& p : drawn)
    if (p.brush == colour) return true;
  return false;
}

// One recorder per time of day, with each painter closed in its own scope before its primitives
// are read.
TEST(Drawing, NightBackgroundAndTheColoursOfTheResults) {
  Project p;
  COmbrixView view(p.Host());
  ASSERT_TRUE(view.model());
  vui::DrawingRecorder night, noon;
  // At 1 h on day 172 the site is dark. The background is filled dark grey, and no sunlit window
  // is filled.
  view.ShowDay(172, 1.0);
  {
    QPainter painter(&night);
    view.Draw(painter, QRect(0, 0, 800, 600));
  }
  EXPECT_TRUE(FilledWith(night.primitives(), QColor(64, 64, 64)));
  EXPECT_FALSE(FilledWith(night.primitives(), QColor(204, 204, 204)));
  // At noon the background fill is gone. Sun patches appear in pale yellow, and the sunlit window
  // in light grey.
  view.ShowDay(172, 12.0);
  {
    QPainter painter(&noon);
    view.Draw(painter, QRect(0, 0, 800, 600));
  }
  EXPECT_FALSE(FilledWith(noon.primitives(), QColor(64, 64, 64)));
  EXPECT_TRUE(FilledWith(noon.primitives(), QColor(255, 255, 153))) << "sun patches in the room";
  EXPECT_TRUE(FilledWith(noon.primitives(), QColor(204, 204, 204))) << "the sunlit window";
}

TEST(Weather, ABareNameIsTheFileInTheProgramsClimateFolderAsForARun) {
  Project p;
  // The weather file is given as a bare name. The test skips when that file is missing from the
  // program's Climate folder, because the view would find no weather year.
  p.w.project.building->LocatedOnSite()->WeatherFile("Synthetic.dry");
  if (!std::filesystem::exists(plat::ProgramDir() / "Climate" / "Synthetic.dry"))
    GTEST_SKIP() << "no weather year beside the programs";
  COmbrixView view(p.Host());
  ASSERT_TRUE(view.model());
  view.ShowDay(172, 12.0);
  EXPECT_TRUE(view.model()->weatherAvailable);
  XHole* window = HoleOf(view, p.w.window);
  ASSERT_TRUE(window);
  // Direct plus diffuse light on the window must be positive, which shows the weather year was
  // read.
  EXPECT_GT(window->direct + window->diffuse, 0) << "a south window at noon in June has light";
}

TEST(ToolTips, ShownWhenTwoHitTestsAgreeWithIrradianceOnlyOverASunlitOpening) {
  Project p;
  COmbrixView view(p.Host());
  ASSERT_TRUE(view.model());
  view.resize(800, 600);
  // Drawing once lays out the view, so Map and HitPolygon use the same projection as the screen.
  view.ShowDay(172, 12.0);
  {
    QImage canvas(800, 600, QImage::Format_RGB32);
    QPainter painter(&canvas);
    view.Draw(painter, view.rect());
  }
  XHole* window = HoleOf(view, p.w.window);
  ASSERT_TRUE(window);
  XPolygon2D* lit = window->sunlit.First();
  ASSERT_TRUE(lit);
  double x = 0, y = 0;
  // A point inside the first sunlit part of the window goes through the face side's frame into
  // model space, then onto the view.
  ASSERT_TRUE(lit->InsidePoint(x, y));
  const QPoint at = view.Map(window->faceSide->frame.Model(x, y)).toPoint();
  ASSERT_EQ(view.HitPolygon(at), lit);

  // Fixed irradiances, so the tooltip reads 500 + 100 = 600 W/m².
  window->direct = 500;
  window->diffuse = 100;
  const QString area = QString::fromStdString(plat::Format("%lg", std::fabs(lit->Area())));
  const QString expected = area + QStringLiteral(" m\u00B2 (600 W/m\u00B2)");
  // Clearing tipPolygon makes the first help event a new hit. It only records the polygon, and the
  // second event on the same polygon shows the text.
  view.tipPolygon = nullptr;
  QHelpEvent first(QEvent::ToolTip, at, view.mapToGlobal(at));
  QApplication::sendEvent(&view, &first);
  EXPECT_EQ(view.tipPolygon, lit);
  EXPECT_NE(view.statusText, expected) << "one hit test shows nothing yet";
  QHelpEvent second(QEvent::ToolTip, at, view.mapToGlobal(at));
  QApplication::sendEvent(&view, &second);
  EXPECT_EQ(view.statusText, expected);

  // A sun patch on an inner surface gives its area alone.
  for (XRoom* R : view.model()->Rooms())
    for (XFaceSide* S : R->faceSides)
      if (S->sunlit && S->sunlit->First()) {
        XPolygon2D* patch = S->sunlit->First();
        EXPECT_EQ(view.ToolTipText(patch),
                  QString::fromStdString(plat::Format("%lg", std::fabs(patch->Area()))) + QStringLiteral(" m\u00B2"));
        return;
      }
  ADD_FAILURE() << "no sun patch in the room";
}

// The click is made on the floor's sun patch, found by matching the face side's face with the
// first room's floor. If several sides match, the last one found is used.
TEST(Highlight, AClickOnASunPatchShowsItAndTheOpeningItsLightCameThrough) {
  Project p;
  COmbrixView view(p.Host());
  ASSERT_TRUE(view.model());
  view.resize(800, 600);
  view.ShowDay(172, 12.0);
  {
    QImage canvas(800, 600, QImage::Format_RGB32);
    QPainter painter(&canvas);
    view.Draw(painter, view.rect());
  }
  XPolygon2D* patch = nullptr;
  const XFaceSide* floor = nullptr;
  for (XRoom* R : view.model()->Rooms())
    for (XFaceSide* S : R->faceSides)
      if (S->faceSide->HasFace() == p.w.project.rooms[0].floor && S->sunlit && S->sunlit->First()) {
        patch = S->sunlit->First();
        floor = S;
      }
  ASSERT_TRUE(patch);
  double x = 0, y = 0;
  ASSERT_TRUE(patch->InsidePoint(x, y));
  const QPoint at = view.Map(floor->frame.Model(x, y)).toPoint();
  // processEvents lets the click be handled before the highlight is read.
  QTest::mouseClick(&view, Qt::LeftButton, {}, at);
  QCoreApplication::processEvents();
  EXPECT_EQ(view.highlight, patch);
  vui::DrawingRecorder drawn;
  {
    QPainter painter(&drawn);
    view.Draw(painter, QRect(0, 0, 800, 600));
  }
  int highlighted = 0;
  // Counts primitives filled in highlight green. The patch and the window part the light came
  // through make at least two.
  for (const vui::Primitive& d : drawn.primitives()) highlighted += d.brush == QColor(0, 255, 64);
  EXPECT_GE(highlighted, 2) << "the patch and the sunlit part of the window";
  // Refresh computes new results, so the highlight pointer no longer names a drawn polygon and is
  // cleared.
  view.OnRefresh();
  EXPECT_EQ(view.highlight, nullptr) << "new results, no highlight";
}

}  // namespace

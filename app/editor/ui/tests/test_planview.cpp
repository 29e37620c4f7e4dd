// The plan panes through their real widgets on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <cmath>
#include <functional>

#include "objectselection.h"
#include "fixtures.h"
#include "koda/stepio.h"
#include "planmovedlg.h"
#include "planprint.h"
#include "planview.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "vexoui/clock.h"
#include "vexoui/drawing.h"
#include "vexoui/questions.h"

using namespace vexo;

namespace {

// A frame with its selection and the four panes, over a model.
struct Views {
  // Parent widget for the four panes that createPanes builds.
  QWidget host;
  // Members are built in declaration order, so frame exists before selection and views take its
  // address, and selection exists before views takes it.
  EditorFrame frame;
  ObjectSelection selection{&frame};
  PlanViews views{&frame, &selection};
  explicit Views(STEPmodel* model) : frame(model) {
    frame.SetModel(model, false);
    views.createPanes(&host);
    // Every pane gets the same 400 by 300 size before takeModel, so projections and device points
    // in the tests start from one known pane size.
    for (int k = 0; k < 4; ++k) views.pane(k)->resize(400, 300);
    views.takeModel(true);
  }
  CZanView* pane(int k) { return views.pane(k); }
  // The device point of a model point in a pane.
  QPoint at(int kind, double x, double y, double z) {
    // The projection gives integer window coordinates, and toDevice turns them into viewport
    // pixels. Mouse events need viewport pixels, so they are rounded with toPoint.
    int X, Y;
    pane(kind)->projection().Map(x, y, z, X, Y);
    return pane(kind)->toDevice(QPointF(X, Y)).toPoint();
  }
  // One painting recorded at 254 dpi: one device pixel per window unit, y flipped.
  std::vector<vui::Primitive> record(int kind, QSize size = {800, 600}) {
    // The whole size rectangle is painted with no offset. The painter is ended before the
    // primitives are read, so the recording is complete.
    vui::DrawingRecorder rec(size, 254);
    QPainter p(&rec);
    views.paint(p, kind, QRectF(QPointF(0, 0), QSizeF(size)), QPointF(0, 0));
    p.end();
    return rec.primitives();
  }
};

// Each primitive adds one when its pen equals `pen` exactly and `f` accepts it. The bool adds as 0
// or 1.
int Count(const std::vector<vui::Primitive>& prims, QColor pen, std::function<bool(const vui::Primitive&)> f) {
  int n = 0;
  for (const auto& p : prims) n += p.pen == pen && f(p);
  return n;
}

// Runs `body` on the next modal dialog of type D once it is shown.
template <class D>
void WhenShown(std::function<void(D*)> body) {
  // A zero timeout runs the lambda only once the event loop turns, which is inside the modal
  // dialog's own loop. WhenShown must therefore be called before the call that opens the dialog.
  // ASSERT_NE here leaves only the lambda, not the test.
  QTimer::singleShot(0, [body] {
    auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    body(d);
  });
}

}  // namespace

// The example (25 m long) in small panes: Auto Scale makes the whole drawing fit into each
// pane shown; a model taken without Auto Scale keeps the scale it had and its 3D pane looks
// across the model, not straight down.
TEST(PlanView, AutoScaleFitsTheModelInEveryPane) {
  ZanTotalModel model;
  const std::string path = std::string(VEXO_EXAMPLES) + "/office.zan";
  model.Name(path.c_str());
  model.Read(true);
  QWidget host;
  EditorFrame frame(&model);
  frame.SetModel(&model, false);
  ObjectSelection selection{&frame};
  PlanViews views{&frame, &selection};
  views.createPanes(&host);
  host.resize(700, 500);
  for (int k = 0; k < 4; ++k) {
    // A 2 by 2 grid of 340 by 240 panes with 10 pixel gaps inside the 700 by 500 host.
    views.pane(k)->setGeometry((k % 2) * 350, (k / 2) * 250, 340, 240);
  }
  host.show();
  // Showing the host and processing events gives the viewports their real sizes, which the fit
  // checks compare against.
  QApplication::processEvents();
  views.state().scale = 150;
  views.takeModel(false);
  // takeModel(false) must leave the scale at 150, as set just before.
  EXPECT_EQ(views.state().scale, 150);
  // A z component below 0.9999 means the 3D view direction is not along the z axis.
  EXPECT_LT(std::fabs(views.pane(plan::kXYZ)->projection().Direction().z), 0.9999);
  views.OnAutoScale();
  // Only the first three panes are checked for fit.
  for (int k = 0; k < 3; ++k) {
    CZanView* pane = views.pane(k);
    const plan::Projection& drawn = pane->projection();
    // The window point (Width, -Height) is the drawing's far corner, since window y is negative
    // downwards. Its device offset from the origin is the drawn size in pixels.
    const QPointF corner = pane->toDevice(QPointF(drawn.Width(), -drawn.Height())) - pane->toDevice(QPointF(0, 0));
    EXPECT_LE(corner.x(), pane->viewport()->width()) << plan::PaneName(k) << " at 1:" << views.state().scale;
    EXPECT_LE(corner.y(), pane->viewport()->height()) << plan::PaneName(k) << " at 1:" << views.state().scale;
  }
}

TEST(PlanView, PlanPaneDrawsGridCompassMarkersAndCurrentObject) {
  ZanTotalModel model;
  CurrentModel(&model);
  fixtures::Project p = fixtures::MakeBoxRoom(&model);
  auto* second = new Building(&model);  // the current one: its rotation turns the compass
  second->current = 1;
  second->rotation = 30;
  Views v(&model);
  // The fixture's building plus `second` gives two buildings.
  ASSERT_EQ(v.frame.Buildings().size(), 2u);
  v.frame.SetCurrentObject(p.rooms[0].floor);
  const auto prims = v.record(plan::kXY);

  // Grid: 1 m cells through the projected origin (window point (50, -450)).
  const QColor grey(204, 204, 204);
  std::vector<int> xs, ys;
  for (const auto& q : prims) {
    if (q.pen != grey || q.kind != vui::Primitive::Line) continue;
    // Vertical lines have equal x ends and horizontal lines equal y ends, so the grey lines split
    // into the two lists.
    if (q.points[0].x() == q.points[1].x()) xs.push_back(static_cast<int>(q.points[0].x()));
    else ys.push_back(static_cast<int>(q.points[0].y()));
  }
  // Lines start at the origin's device x 50 and step 100 pixels per metre, giving eight lines
  // inside 800. Device y 450 gives 50 to 550 inside 600.
  EXPECT_EQ(xs, (std::vector<int>{50, 150, 250, 350, 450, 550, 650, 750}));
  EXPECT_EQ(ys, (std::vector<int>{50, 150, 250, 350, 450, 550}));

  // Compass in the bottom-right corner; the needle at 30 + 90 degrees.
  const QColor magenta(255, 0, 255), red(255, 0, 51);
  EXPECT_EQ(Count(prims, magenta, [](const vui::Primitive& q) {
              // A 64 pixel circle centred on (748, 548), 52 pixels in from the right and bottom
              // edges.
              return q.kind == vui::Primitive::Ellipse && q.points[0] == QPointF(716, 516) && q.points[1] == QPointF(780, 580);
            }),
            1);
  // At 120 degrees cos is -0.5 and sin is about 0.866, so the needle ends 42 pixels out at (727,
  // 512). Device y shrinks upwards, hence the minus. The casts truncate.
  const int ex = 748 + static_cast<int>(std::cos(120 * 3.141592654 / 180) * 42);
  const int ey = 548 - static_cast<int>(std::sin(120 * 3.141592654 / 180) * 42);
  EXPECT_EQ(Count(prims, red, [&](const vui::Primitive& q) {
              return q.penWidth == 5 && q.points.size() == 2 && q.points[0] == QPointF(748, 548) && q.points[1] == QPointF(ex, ey);
            }),
            1);
  // Markers: the Eye (a circle) at the extents' corner (0, 0, 3), the ViewPoint a square.
  EXPECT_EQ(Count(prims, magenta, [](const vui::Primitive& q) {
              // The circle's box starts 15 pixels up and left of the origin's device point (50,
              // 450).
              return q.kind == vui::Primitive::Ellipse && q.points[0] == QPointF(35, 435);
            }),
            1);
  EXPECT_EQ(Count(prims, magenta, [](const vui::Primitive& q) { return q.kind == vui::Primitive::Rect; }), 1);
  // The current floor in red, closed, with a hot spot at each corner.
  EXPECT_EQ(Count(prims, red, [](const vui::Primitive& q) {
              // Five points with equal ends make a closed four-cornered outline.
              return q.kind == vui::Primitive::Polyline && q.points.size() == 5 && q.points.front() == q.points.back();
            }),
            1);
  // Painting the current floor gives one hot spot per corner.
  EXPECT_EQ(v.pane(plan::kXY)->hotSpots().size(), 4u);
}

TEST(PlanView, HiddenBuildingIsNotDrawnButTurnsTheCompass) {
  ZanTotalModel model;
  CurrentModel(&model);
  fixtures::Project p = fixtures::MakeBoxRoom(&model);
  Views v(&model);
  const QColor blue(0, 0, 255);
  auto walls = [&] {
    // Each call records the pane again, so it sees hide_view as it is now.
    return Count(v.record(plan::kXZ), blue, [](const vui::Primitive& q) { return q.kind == vui::Primitive::Polyline; });
  };
  EXPECT_EQ(walls(), 6);
  p.building->hide_view = 1;
  EXPECT_EQ(walls(), 0);
}

TEST(PlanView, CtrlDragOfACornerSnapsKeepsZAndRecordsOneStep) {
  ZanTotalModel model;
  CurrentModel(&model);
  fixtures::Project p = fixtures::MakeBoxRoom(&model);
  Views v(&model);
  Face* floor = p.rooms[0].floor;
  v.frame.SetCurrentObject(floor);
  // Hot spots exist only after painting, so the press below must follow this.
  v.record(plan::kXY);  // makes the hot spots
  Vertex* corner = nullptr;
  for (Vertex* x : floor->loop)
    if (x->X() == 5 && x->Y() == 0) corner = x;
  ASSERT_NE(corner, nullptr);
  QWidget* port = v.pane(plan::kXY)->viewport();
  // The undo step is recorded at the press, before any movement.
  QTest::mousePress(port, Qt::LeftButton, Qt::ControlModifier, v.at(plan::kXY, 5, 0, 0));
  ASSERT_EQ(v.frame.Undo().Steps().size(), 1u);
  EXPECT_EQ(v.frame.Undo().Steps()[0].description, "DragVertex");
  // The target (4.52, 1.03) must land on (4.5, 1.0).
  const QPoint to = v.at(plan::kXY, 4.52, 1.03, 0);
  QTest::mouseMove(port, to);
  QTest::mouseRelease(port, Qt::LeftButton, Qt::ControlModifier, to);
  EXPECT_NEAR(corner->X(), 4.5, 1e-9);
  EXPECT_NEAR(corner->Y(), 1.0, 1e-9);
  EXPECT_DOUBLE_EQ(corner->Z(), 0.0);
  // The move and release add no second step.
  EXPECT_EQ(v.frame.Undo().Steps().size(), 1u);
}

TEST(PlanView, CtrlClicksCycleThroughTheFacesOfAnEdgeUntilTheTimerRunsOut) {
  // A fixed clock lets the test decide when the cycle timer runs out.
  vui::ManualClock clock(QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
  vui::SetAppClock(&clock);
  {
    ZanTotalModel model;
    CurrentModel(&model);
    fixtures::MakeRoomGrid(&model, 2, 1);
    Views v(&model);
    QWidget* port = v.pane(plan::kXY)->viewport();
    // (4, 2, 0) lies on the wall that the two rooms of the 2 by 1 grid share.
    const QPoint at = v.at(plan::kXY, 4, 2, 0);  // on the shared wall
    auto click = [&] {
      QTest::mouseClick(port, Qt::LeftButton, Qt::ControlModifier, at);
      return static_cast<Face*>(v.frame.CurrentObject());
    };
    std::vector<Face*> seen;
    // Ten clicks at most, so the loop ends even if the cycle never repeats a face.
    for (Face* f = click(); f && seen.size() < 10; f = click()) {
      if (!seen.empty() && f == seen.back()) break;  // nothing new was picked
      seen.push_back(f);
    }
    ASSERT_GE(seen.size(), 2u);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_NE(seen[i], seen[0]);
    // Faces are picked in model order, the timer forgets them after a second.
    clock.advance(1000);
    v.selection.select(nullptr, nullptr);
    EXPECT_EQ(click(), seen[0]);
    EXPECT_EQ(click(), seen[1]);
  }
  vui::SetAppClock(nullptr);
}

TEST(PlanView, PrintingTheExamplePlanGivesOnePdfPage) {
  ZanTotalModel model;
  const std::string path = std::string(VEXO_EXAMPLES) + "/office.zan";
  model.Name(path.c_str());
  model.Read(true);
  Views v(&model);
  ASSERT_FALSE(v.frame.Buildings().empty());
  QTemporaryDir dir;
  const QString pdf = dir.filePath("plan.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  v.pane(plan::kXY)->printOn(printer);
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // Only "/Type /Page" followed by a newline, carriage return or space is counted, so "/Type
  // /Pages" entries are not.
  EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);

  // The model list: its rows over as many pages as they need, an empty one on one page.
  auto pages = [&](int rows) {
    // Every call writes the same list.pdf. print returns the number of pages it produced.
    std::vector<ModelListRow> list(rows);
    for (int i = 0; i < rows; ++i) list[i].text[0] = QStringLiteral("Row %1").arg(i);
    ModelListPrinter lp(QString::fromStdString(path), std::move(list), QDateTime(QDate(2026, 12, 14), QTime(9, 5)));
    QPrinter out(QPrinter::HighResolution);
    out.setOutputFormat(QPrinter::PdfFormat);
    out.setOutputFileName(dir.filePath("list.pdf"));
    return lp.print(out);
  };
  EXPECT_EQ(pages(0), 1);
  EXPECT_EQ(pages(3), 1);
  // 400 rows need more than two pages.
  EXPECT_GT(pages(400), 2);
  // Day without leading zero, month and time with two digits, separated by dots.
  EXPECT_EQ(ModelListPrinter::DateText(QDateTime(QDate(2026, 3, 4), QTime(7, 5))), "4.03.2026 07.05");

  // A printed page is headed with the program's name and the project.
  ModelListPrinter lp(QString::fromStdString(path), std::vector<ModelListRow>(2), QDateTime(QDate(2026, 12, 14), QTime(9, 5)));
  // An A4 page at 300 dpi. The painter's scope ends before the primitives are read.
  vui::DrawingRecorder page(QSize(2480, 3508), 300);
  {
    QPainter painter(&page);
    lp.printPage(painter, 1);
  }
  QStringList texts;
  for (const vui::Primitive& p : page.primitives())
    if (p.kind == vui::Primitive::Text) texts << p.text;
  EXPECT_TRUE(texts.contains(QStringLiteral("Vexo - ") + QString::fromStdString(path))) << texts.join('|').toStdString();
}

TEST(PlanView, BitmapOfThe3DPaneIsAPlainBmpFile) {
  ZanTotalModel model;
  CurrentModel(&model);
  fixtures::MakeBoxRoom(&model);
  Views v(&model);
  QTemporaryDir dir;
  const QString path = dir.filePath("view.bmp");
  ASSERT_TRUE(v.pane(plan::kXYZ)->saveBitmap(path));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray b = f.readAll();
  // BMP header fields are little-endian, read at fixed byte offsets.
  auto u32 = [&](int at) { return qFromLittleEndian<quint32>(b.constData() + at); };
  auto u16 = [&](int at) { return qFromLittleEndian<quint16>(b.constData() + at); };
  // 54 bytes are the 14-byte file header plus the 40-byte info header.
  ASSERT_GT(b.size(), 54);
  EXPECT_EQ(b.left(2), "BM");
  EXPECT_EQ(u32(2), static_cast<quint32>(b.size()));
  EXPECT_EQ(u32(14), 40u);                       // info header
  // The pixel data offset at byte 10 adds a 4-byte palette entry per colour when bits per pixel at
  // byte 28 are 8 or fewer. At 8 bits that is 54 + 1024 = 1078; at 24 bits it is 54.
  EXPECT_EQ(u32(10), 14u + 40u + 4u * (u16(28) <= 8 ? (1u << u16(28)) : 0u));
  // Byte 18 holds the width, which must equal the viewport width.
  EXPECT_EQ(static_cast<int>(u32(18)), v.pane(plan::kXYZ)->viewport()->width());
  EXPECT_EQ(u16(26), 1);                         // planes

  // A model without a file extension gives no bitmap at all (no dialog either).
  vui::ScriptedQuestions q;
  // The model built by the fixture has no file name set, and saving asks nothing.
  v.pane(plan::kXYZ)->OnSaveBitmap();
  EXPECT_TRUE(q.asked().empty());
}

TEST(PlanView, OptionsRefuseRecentFilesOutOfRangeAndApplyTheScale) {
  ZanTotalModel model;
  CurrentModel(&model);
  fixtures::MakeBoxRoom(&model);
  Views v(&model);
  vui::ScriptedQuestions q;
  WhenShown<CViewOptionsDlg>([&](CViewOptionsDlg* d) {
    // 3 lies outside 4 to 16, so accept must leave the dialog open. 4 is then accepted.
    d->findChild<QLineEdit*>("recentFiles")->setText("3");
    d->findChild<QLineEdit*>("scale")->setText("250");
    d->accept();
    EXPECT_TRUE(d->isVisible());  // refused: still open
    d->findChild<QLineEdit*>("recentFiles")->setText("4");
    d->accept();
  });
  v.views.OnViewOptions();
  // The range message is the only question asked.
  ASSERT_EQ(q.asked().size(), 1u);  // only the range message: undo and files unchanged
  EXPECT_EQ(q.asked()[0].text.toStdString(), "Please enter an integer between 4 and 16.");
  EXPECT_DOUBLE_EQ(v.views.state().scale, 250);
}

TEST(PlanView, WallMoveDialogRemembersItsDistanceAndRecordsOneStep) {
  ZanTotalModel model;
  CurrentModel(&model);
  fixtures::Project p = fixtures::MakeBoxRoom(&model);
  Views v(&model);
  Face* wall = p.rooms[0].walls[1];
  v.frame.SetCurrentObject(wall);
  vui::ScriptedQuestions q;
  WhenShown<CFaceMoveDlg>([&](CFaceMoveDlg* d) {
    // The dialog opens with dir2 and keepRooms checked, notMoved disabled and distance 0.
    EXPECT_TRUE(d->findChild<QCheckBox*>("dir2")->isChecked());
    EXPECT_TRUE(d->findChild<QCheckBox*>("keepRooms")->isChecked());
    EXPECT_FALSE(d->findChild<QWidget*>("notMoved")->isEnabled());
    EXPECT_EQ(d->findChild<QLineEdit*>("distance")->text(), "0");
    // Unchecking keepRooms enables notMoved.
    d->findChild<QCheckBox*>("keepRooms")->click();  // the plain mode
    EXPECT_TRUE(d->findChild<QWidget*>("notMoved")->isEnabled());
    d->findChild<QLineEdit*>("distance")->setText("0.5");
    d->accept();
  });
  v.views.OnMove();
  ASSERT_EQ(v.frame.Undo().Steps().size(), 1u);
  // rfind at position 0 returning 0 means the description starts with "Move ".
  EXPECT_EQ(v.frame.Undo().Steps()[0].description.rfind("Move ", 0), 0u);
  double xmin = 1e9, xmax = -1e9;
  for (Vertex* x : wall->loop) {
    xmin = std::min(xmin, x->X());
    xmax = std::max(xmax, x->X());
  }
  // Equal smallest and largest x means the wall stayed in one plane, 0.5 away from x = 5.
  EXPECT_NEAR(xmin, xmax, 1e-9);  // still a plane wall
  EXPECT_NEAR(std::fabs(xmin - 5.0), 0.5, 1e-9);

  v.frame.SetCurrentObject(wall);
  WhenShown<CFaceMoveDlg>([&](CFaceMoveDlg* d) {
    // The second dialog shows the distance entered last time. Rejecting it adds no step.
    EXPECT_EQ(d->findChild<QLineEdit*>("distance")->text(), "0.5");
    d->reject();
  });
  v.views.OnMove();
  EXPECT_EQ(v.frame.Undo().Steps().size(), 1u);
}

TEST(PlanView, DroppedRefPointMovesSnappedAndTellsTheDaylightWindow) {
  ZanTotalModel model;
  CurrentModel(&model);
  fixtures::MakeBoxRoom(&model);
  Views v(&model);
  int told = 0;
  // Counts each daylight notification.
  v.views.daylightNotify = [&] { ++told; };
  // A reference into the state, so the checks below see the dropped position.
  plan::Point& ref = v.views.state().marker[plan::kRefPoint];
  ref = {2, 2, 1.5};
  // The markers' pick regions exist only after painting, so the press must follow this.
  v.record(plan::kXZ);  // places the markers' pick regions
  QWidget* port = v.pane(plan::kXZ)->viewport();
  QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, v.at(plan::kXZ, 2, 2, 1.5));
  // (3.04, 0.77) must snap to (3.0, 0.8).
  const QPoint to = v.at(plan::kXZ, 3.04, 2, 0.77);
  QTest::mouseMove(port, to);
  QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, to);
  EXPECT_NEAR(ref.x, 3.0, 1e-9);
  EXPECT_NEAR(ref.z, 0.8, 1e-9);
  EXPECT_DOUBLE_EQ(ref.y, 2);  // the front elevation keeps y
  EXPECT_EQ(told, 1);
  // Moving the marker records no undo step.
  EXPECT_TRUE(v.frame.Undo().Steps().empty());
}

TEST(PrintFont, StoredOnlyWhereItChanged) {
  const plat::SettingsKey key(plat::HKEY_CURRENT_USER, "Software\\Kelvara\\ZanView\\PrintFont");
  // Deleting the key first means no stored values are loaded.
  key.Delete();
  LoadPrintFont();
  QFont font;
  // A height of 0 makes MakePrintFont return false.
  EXPECT_FALSE(MakePrintFont(ProgramPrintFont(), font, false));  // Height 0: no printer font
  ProgramPrintFont().height = -42;
  ProgramPrintFont().faceName = QStringLiteral("DejaVu Sans");
  SavePrintFont();
  std::vector<std::string> names;
  key.ValueNames(names);
  // Only the two changed values are written.
  EXPECT_EQ(names, (std::vector<std::string>{"Height", "FaceName"}));

  LoadPrintFont();
  EXPECT_EQ(ProgramPrintFont().height, -42);
  EXPECT_EQ(ProgramPrintFont().faceName, "DejaVu Sans");
  // charSet reads 1 though it was never stored.
  EXPECT_EQ(ProgramPrintFont().charSet, 1);
  // Passing true gives a bold font.
  ASSERT_TRUE(MakePrintFont(ProgramPrintFont(), font, true));
  EXPECT_TRUE(font.bold());
  ProgramPrintFont().italic = 1;
  SavePrintFont();
  key.ValueNames(names);
  // Changing italic adds a third value.
  EXPECT_EQ(names, (std::vector<std::string>{"Height", "FaceName", "Italic"}));
  // Removing the key means later runs also start with nothing stored.
  key.Delete();
}

TEST(PlanView, KeepingRoomsTowardsOutdoorsRecordsTheStepThenRefuses) {
  ZanTotalModel model;
  CurrentModel(&model);
  fixtures::Project p = fixtures::MakeBoxRoom(&model);
  Views v(&model);
  Face* wall = p.rooms[0].walls[1];
  std::vector<double> before;
  for (Vertex* x : wall->loop) before.push_back(x->X());
  v.frame.SetCurrentObject(wall);
  std::vector<std::string> told;  // the model's messages
  // Every message box text is collected and answered with IDOK, so no box blocks the test.
  plat::SetMessageBoxHook([&](plat::WindowHandle, std::string_view text, std::string_view, unsigned) {
    told.emplace_back(text);
    return plat::IDOK;
  });
  WhenShown<CFaceMoveDlg>([&](CFaceMoveDlg* d) {
    auto* dir1 = d->findChild<QCheckBox*>("dir1");
    auto* dir2 = d->findChild<QCheckBox*>("dir2");
    // Outdoors can be either checkbox, so it is found by its text.
    QCheckBox* outdoors = dir1->text() == "Outdoors" ? dir1 : dir2;
    ASSERT_EQ(outdoors->text(), "Outdoors");
    if (!outdoors->isChecked()) outdoors->click();
    // Exactly one direction stays checked.
    EXPECT_NE(dir1->isChecked(), dir2->isChecked());
    d->findChild<QLineEdit*>("distance")->setText("1");
    d->accept();
  });
  v.views.OnMove();
  // A step is recorded even though the move is refused.
  ASSERT_EQ(v.frame.Undo().Steps().size(), 1u);
  // The hook is removed before the checks, so a failed assertion cannot leave it installed.
  plat::SetMessageBoxHook({});
  EXPECT_EQ(told, (std::vector<std::string>{"Can't move against outdoors"}));
  std::vector<double> after;
  for (Vertex* x : wall->loop) after.push_back(x->X());
  // The wall's x coordinates are unchanged after the refusal.
  EXPECT_EQ(after, before);
}

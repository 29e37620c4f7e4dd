/*
 * Checks the drawing layer by painting through a vui::DrawingRecorder, which keeps each primitive
 * in device coordinates so tests can compare its points, pen and brush. A vui::Mapping scales
 * logical units to device points from the dpi and flips y about a chosen device origin, and is
 * applied to the painter before anything is drawn. The later tests cover the pen and brush tables,
 * the CHotSpot list, the RubberBand threshold, and where PopupMenu opens and what it returns.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <QTimer>

#include "vexoui/drawing.h"

namespace {

using vui::Primitive;

TEST(Drawing, MetricUnitsLandOnDevicePoints) {
  // 0.1 mm on a 254 dpi device is one device point per unit; y goes up from the origin.
  vui::DrawingRecorder device({1000, 1000}, 254);
  {
    QPainter p(&device);
    // With the device origin at (0, 1000) and y flipped, logical (100, 200) lands at (100, 1000 -
    // 200) = (100, 800).
    vui::Mapping::forDevice(vui::MappingMode::LoMetric, device, {0, 1000}).apply(p);
    p.drawLine(QPointF(100, 200), QPointF(600, 700));
  }
  ASSERT_EQ(device.primitives().size(), 1u);
  const auto& line = device.primitives()[0];
  EXPECT_EQ(line.kind, Primitive::Line);
  EXPECT_EQ(line.points, (std::vector<QPointF>{{100, 800}, {600, 300}}));

  struct Case { vui::MappingMode mode; double dpi; QPointF logical; QPointF device; };
  // Each unit per inch sets the scale (LoEnglish 100, HiMetric 2540, Twips 1440), so those counts
  // give 96 points at 96 dpi; with no origin given, y only changes sign, and Text maps one to one.
  const Case cases[] = {
      {vui::MappingMode::LoEnglish, 96, {100, -50}, {96, 48}},     // one inch right, half down
      {vui::MappingMode::HiMetric, 96, {2540, 2540}, {96, -96}},
      {vui::MappingMode::LoMetric, 192, {254, 0}, {192, 0}},
      {vui::MappingMode::Twips, 96, {1440, 720}, {96, -48}},
      {vui::MappingMode::Text, 96, {7, 9}, {7, 9}},
  };
  for (const auto& c : cases) {
    vui::Mapping m(c.mode, c.dpi, c.dpi);
    EXPECT_EQ(m.toDevice(c.logical), c.device);
    // The reverse mapping must give back the logical point exactly, so every value here divides
    // without rounding.
    EXPECT_EQ(m.toLogical(c.device), c.logical);
  }
}

TEST(Drawing, RecordedFigureListsItsPrimitives) {
  // A room outline with a window mark and its name, drawn as a plan is drawn.
  vui::DrawingRecorder device({400, 400}, 100);
  vui::DrawingTools tools;
  // At 100 dpi a LoEnglish unit is one device point, so only the flip about y = 400 moves points:
  // (50, 50) becomes (50, 350).
  const vui::Mapping m(vui::MappingMode::LoEnglish, 100, 100, {0, 400});
  {
    QPainter p(&device);
    m.apply(p);
    p.setPen(tools.pen(1));
    p.setBrush(Qt::NoBrush);
    const QPointF room[] = {{50, 50}, {250, 50}, {250, 150}, {50, 150}};
    p.drawPolygon(room, 4);
    p.setPen(tools.pen(3));
    p.drawLine(QPointF(100, 50), QPointF(200, 50));
    // Text is drawn through the Mapping, not straight through the painter; its anchor y of 140
    // maps to 400 - 140 = 260.
    m.drawText(p, {60, 140}, "Office 1");
  }
  const auto& got = device.primitives();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].kind, Primitive::Polygon);
  EXPECT_EQ(got[0].points, (std::vector<QPointF>{{50, 350}, {250, 350}, {250, 250}, {50, 250}}));
  EXPECT_EQ(got[0].pen, QColor(0, 0, 255));
  EXPECT_FALSE(got[0].brush.isValid());
  EXPECT_EQ(got[1].kind, Primitive::Line);
  EXPECT_EQ(got[1].pen, QColor(255, 0, 51));
  EXPECT_EQ(got[1].penWidth, 5);
  EXPECT_EQ(got[2].kind, Primitive::Text);
  EXPECT_EQ(got[2].text, "Office 1");
  // Upright text below its anchor (device y grows downwards).
  EXPECT_NEAR(got[2].points[0].x(), 60, 0.5);
  EXPECT_GT(got[2].points[0].y(), 260);
}

TEST(Drawing, PlanToolsTables) {
  vui::DrawingTools tools;
  EXPECT_EQ(tools.pen(0).color(), QColor(0, 255, 64));
  EXPECT_EQ(tools.pen(6).width(), 5);
  EXPECT_EQ(tools.pen(6).color(), QColor(255, 255, 51));
  EXPECT_EQ(tools.brush(2).color(), QColor(255, 255, 153));

  vui::CHotSpot* head = nullptr;
  // Each CHotSpot pushes itself onto the list at head, so the one built last becomes head and
  // links to the earlier one.
  vui::CHotSpot a(&head, nullptr), b(&head, nullptr);
  EXPECT_EQ(head, &b);
  EXPECT_EQ(b.next, &a);
  b.SetCenter(100, 50);
  // The box reaches 10 on every side of the centre: (100, 50) gives x 90..110 and y 40..60.
  EXPECT_EQ(b.box(), QRect(QPoint(90, 40), QPoint(110, 60)));

  struct Band { QPoint end; bool kept; };
  // A band is kept only when both its extents exceed 10: (11, 11) and (-11, -11) pass, while 10 on
  // either axis or (30, 5) fail.
  const Band bands[] = {{{11, 11}, true}, {{30, 5}, false}, {{10, 30}, false}, {{-11, -11}, true}, {{11, 10}, false}};
  for (const auto& c : bands) {
    vui::RubberBand band;
    band.Begin(nullptr, {0, 0});
    band.Move(c.end);
    EXPECT_EQ(band.End(), c.kept) << c.end.x() << "," << c.end.y();
    EXPECT_FALSE(band.End());  // not active any more
  }

  // A row with a null text becomes a separator; the other rows carry their command id as the
  // action's data.
  const vui::PopupRow rows[] = {{"Properties...", 32790}, {nullptr, 0}, {"Delete", 32791}};
  vui::PopupMenu menu(rows, 3);
  const auto actions = menu.menu().actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_TRUE(actions[1]->isSeparator());
  EXPECT_EQ(actions[2]->data().toInt(), 32791);
}

// The menu opens where the window's mouse event was, whatever the window's place on the screen,
// and answers the command chosen.
TEST(Drawing, PopupMenuOpensAtTheClickPoint) {
  QWidget top;
  top.setGeometry(70, 50, 400, 300);
  auto* pane = new QWidget(&top);
  pane->setGeometry(120, 40, 200, 200);
  top.show();
  const vui::PopupRow rows[] = {{"Properties...", 32790}, {nullptr, 0}, {"Delete", 32791}};
  vui::PopupMenu menu(rows, 3);
  QPoint shownAt;
  // This zero-delay timer runs once Track has opened the menu in its own event loop; it records
  // where the menu appeared, then picks Delete with Return.
  QTimer::singleShot(0, [&] {
    shownAt = menu.menu().pos();
    menu.menu().setActiveAction(menu.menu().actions()[2]);
    QTest::keyClick(&menu.menu(), Qt::Key_Return);
  });
  EXPECT_EQ(menu.Track(pane, QPoint(30, 25)), 32791);
  // The pane sits inside a top window that has itself been moved, so the expected place is the
  // click point mapped through both onto the screen.
  EXPECT_EQ(shownAt, pane->mapToGlobal(QPoint(30, 25)));
}

}  // namespace

/*
 * Drives the result grid and the live view through the calls the engine uses and checks what the
 * Qt side shows. These cover the header offset, the deferred reset, scroll-bar fitting, the
 * clipboard text, the chart mapping, trace order and the month restart.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>

#include "qorn5ui/resgrid.h"
#include "qorn5ui/simview.h"

using qorn5ui::CResGrid;
using qorn5ui::CSimulationView;

TEST(ResultGrid, CopiesTitleAndRowsAsTabSeparatedText) {
  CResGrid grid;
  ResultGrid& g = grid.table();
  // The cells are written while drawing is off and published once by Redraw(true). A 3×3 engine
  // table becomes a 2×2 body.
  g.Redraw(false);
  g.Rows(3);
  g.Cols(3);
  g.Text(0, 0, "2002");
  g.Text(0, 1, "Min");
  g.Text(0, 2, "Max");
  // The byte above 0x7F takes the conversion path in Show rather than the Latin-1 read.
  g.Text(1, 0, "Top(Zone)\xB0" "C");
  g.Text(1, 1, "18.5");
  g.Text(1, 2, "24.1");
  g.Text(2, 0, "ExtTmp");
  g.Redraw(true);
  EXPECT_EQ(grid.model()->rowCount(), 2);
  EXPECT_EQ(grid.model()->columnCount(), 2);
  EXPECT_EQ(grid.model()->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("Top(Zone)°C"));
  // View (0, 1) is engine cell (1, 2).
  EXPECT_EQ(grid.model()->index(0, 1).data().toString(), QStringLiteral("24.1"));
  grid.CopyToClipboard(QStringLiteral("Year 2002"));
  // Row 2 has only its header text, so its empty cells still give two tabs.
  EXPECT_EQ(QApplication::clipboard()->text(),
            QStringLiteral("Year 2002\n2002\tMin\tMax\nTop(Zone)°C\t18.5\t24.1\nExtTmp\t\t\n"));
}

TEST(ResultGrid, NothingIsAnnouncedWhileDrawingIsOff) {
  CResGrid grid;
  ResultGrid& g = grid.table();
  g.Redraw(false);
  g.Rows(400);
  g.Cols(30);
  EXPECT_EQ(grid.model()->rowCount(), 0);  // the views still know the old size
  g.Redraw(true);
  // 400 engine rows minus the header row.
  EXPECT_EQ(grid.model()->rowCount(), 399);
  EXPECT_EQ(grid.model()->columnCount(), 29);
}

TEST(ResultGrid, FitsItsTableOrScrolls) {
  CResGrid grid;
  ResultGrid& g = grid.table();
  g.Rows(3);
  g.Cols(3);
  // Three rows and columns fit in 2000 × 2000, so there are no bars and the grid keeps its natural
  // height.
  grid.Setup(2000, 2000);
  EXPECT_EQ(grid.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(grid.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_LT(grid.height(), 2000);
  g.Rows(300);
  // 300 rows cannot fit in 200 pixels, so the vertical bar turns on and the height is clamped to
  // exactly 200.
  grid.Setup(2000, 200);
  EXPECT_EQ(grid.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(grid.height(), 200);
}

TEST(LiveView, MapsTheMonthAndTheTemperatureRangeOntoTheWindow) {
  CSimulationView view;
  view.resize(620, 330);
  EXPECT_EQ(view.MapY(-15), 330);
  EXPECT_EQ(view.MapY(40), 0);
  EXPECT_EQ(view.MapX(31), 620);
  EXPECT_EQ(view.MapX(0), 0);
  // The view starts at month 0 with year 0, so the caption has no year.
  EXPECT_EQ(view.caption(), QStringLiteral("January --- "));
  view.InitTemp(1, 3, 2002);
  EXPECT_EQ(view.caption(), QStringLiteral("March 2002 --- "));
}

TEST(LiveView, KeepsSixTracesAndDrawsThemHourByHour) {
  CSimulationView view;
  double values[7] = {-2, 20, 21, 22, 23, 24, 25};
  view.Setup(0, false);
  // "Outdoor" is added first, so it ends at the back with the first pen.
  for (int i = 0; i < 7; ++i) view.AddTrace(i ? "Zone" : "Outdoor", &values[i]);
  ASSERT_EQ(view.traces().size(), 6u);  // the seventh is ignored
  EXPECT_EQ(view.traces().back().name, QStringLiteral("Outdoor"));  // newest first
  EXPECT_EQ(view.traces().back().colour, QColor(0, 0, 255));
  // Day 15 starts at 14 days. The first of the 24 segments only restarts, and the other 23 add
  // 1/24 each, ending at 14 + 23/24.
  view.InitTemp(15, 1, 2002);
  for (int h = 0; h < 24; ++h) {
    values[0] = -2 + h * 0.25;
    view.DrawSegment(1.0 / 24);
  }
  const auto& outdoor = view.traces().back().points;
  ASSERT_EQ(outdoor.size(), 24u);
  EXPECT_DOUBLE_EQ(outdoor.front().x(), 14.0);  // the restart draws nothing and moves nothing
  EXPECT_NEAR(outdoor.back().x(), 14.0 + 23.0 / 24, 1e-9);
  EXPECT_DOUBLE_EQ(outdoor.back().y(), -2 + 23 * 0.25);
  view.InitTemp(1, 2, 2002);
  view.DrawSegment(1.0 / 24);
  EXPECT_EQ(view.traces().back().points.size(), 1u);  // a new month starts its curves again
  // grab runs paintEvent on the offscreen platform.
  const QImage picture = view.grab().toImage();
  EXPECT_FALSE(picture.isNull());
}

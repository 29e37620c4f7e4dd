// Pagination of a printed result table, with fixed text metrics (0.1 mm).
#include <gtest/gtest.h>

#include <QPdfWriter>
#include <QTemporaryDir>

#include "tableprint.h"

namespace vexo {
namespace {

TEST(TablePrint, ColumnsBlocksAndPagesFollowTheMetrics) {
  struct Case {
    int titleWidth, rows, valueColumns;
    int columnsPerBlock, blocksPerPage, pages;
  };
  // A4 inside the frame: 200..2000 across, 300..2870 down; lines of 40, numbers 200 wide.
  const Case cases[] = {
      {300, 12, 31, 7, 4, 2},   // a month of eleven parameters: 28 columns a page
      {300, 12, 28, 7, 4, 1},   // exactly one page's worth: no empty page
      {300, 12, 29, 7, 4, 2},
      {1700, 3, 5, 1, 12, 1},   // titles wider than the room still leave one column
      {300, 80, 10, 7, 1, 2},   // a block taller than the page: one block a page
  };
  for (const Case& c : cases) {
    PrintMetrics m;
    m.left = 200;
    m.right = 2000;
    m.top = 100;
    m.bottom = 2870;
    m.lineHeight = 40;
    m.numberWidth = 200;
    m.titleWidth = c.titleWidth;
    const BlockLayout b = LayoutHourly(m, 300, c.rows, c.valueColumns);
    EXPECT_EQ(b.columnsPerBlock, c.columnsPerBlock) << c.rows << "x" << c.valueColumns;
    EXPECT_EQ(b.blocksPerPage, c.blocksPerPage) << c.rows << "x" << c.valueColumns;
    EXPECT_EQ(b.pages, c.pages) << c.rows << "x" << c.valueColumns;
    EXPECT_EQ(b.titleColumn + b.columnsPerBlock * b.columnWidth, m.right - m.left);
  }
}

TEST(TablePrint, PrintsEveryPageOfATableToPdf) {
  QTemporaryDir dir;
  PrintJob job;
  job.document = QStringLiteral("office.zan");
  job.options = QStringLiteral("Year 2001, tstep=2, RadModel=Petersen, Options:  optimized");
  job.table.rows = 12;
  job.table.cols = 36;
  for (int r = 0; r < job.table.rows; ++r)
    for (int c = 0; c < job.table.cols; ++c)
      job.table.cells.push_back(r == 0 ? QString::number(c) : c == 0 ? QStringLiteral("Top(Zone %1)°C").arg(r)
                                                                      : QStringLiteral("21.5"));
  QPdfWriter pdf(dir.filePath(QStringLiteral("table.pdf")));
  pdf.setPageSize(QPageSize(QPageSize::A4));
  const int pages = PrintHourly(pdf, job);
  EXPECT_GE(pages, 1);
  EXPECT_LE(pages, 3);
}

}  // namespace
}  // namespace vexo

// Pagination of a printed result table, with fixed text metrics (0.1 mm).
#include <gtest/gtest.h>

#include <QPdfWriter>
#include <QTemporaryDir>

#include "platform/text.h"
#include "qorn5/resulttable.h"
#include "qorn5ui/resgrid.h"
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

// The heat balance grid of a zone or of the whole building, as the page fills it.
void FillBalance(qorn5ui::ResultTableModel& g, int periods) {
  g.Rows(35);
  g.Cols(2 + periods);
  g.Text(0, 0, "Zone 1");
  g.Text(0, 1, "Sum/Mean");
  for (int p = 1; p <= periods; ++p) g.Text(0, 1 + p, std::to_string(p) + " (7 days)");
  const double limits[4] = {21, 26, 27, 20};
  for (int k = 0; k < 34; ++k) {
    g.Text(k + 1, 0, k >= 18 && k <= 21 ? plat::Format(ResultTable::title[k], limits[k - 18]) : ResultTable::title[k]);
    for (int c = 1; c < 2 + periods; ++c) g.Text(k + 1, c, std::to_string(k * 100 + c));
  }
}

TEST(TablePrint, TheStatisticsOfTheWholeBuildingLeaveTheHourCountsOut) {
  struct Case {
    bool building;
    int rows;
    const char* row19;
    std::vector<int> lines;
  };
  const Case cases[] = {{false, 35, "Hours > 21", {11, 12, 18, 22}}, {true, 31, "FanPow", {11, 12, 18}}};
  for (const Case& c : cases) {
    qorn5ui::ResultTableModel g;
    FillBalance(g, 3);
    const PrintJob job = StatisticsJob(g, c.building);
    const ResStore& t = job.table;
    ASSERT_EQ(t.rows, c.rows) << c.building;
    ASSERT_EQ(t.cols, 5);
    EXPECT_EQ(job.filter, QStringLiteral("Zone 1"));
    EXPECT_EQ(job.layoutRows, 34);  // pages are laid out alike for both
    EXPECT_EQ(t.at(0, 1), QStringLiteral("Sum/Mean"));
    EXPECT_EQ(t.at(0, 2), QStringLiteral("1"));
    EXPECT_EQ(t.at(0, 4), QStringLiteral("3"));
    EXPECT_EQ(t.at(12, 0), QStringLiteral("Sum"));
    EXPECT_EQ(t.at(19, 0), QString::fromLatin1(c.row19));
    EXPECT_EQ(t.at(t.rows - 1, 0), QStringLiteral("CentCooling"));
    EXPECT_EQ(t.at(t.rows - 1, 4), QStringLiteral("3304"));  // the values stay in their rows
    EXPECT_EQ(job.separatorsAfter, c.lines);
  }
}

TEST(TablePrint, StatisticsPrintEveryWeekAndAnEmptyTableItsHeaderOnly) {
  QTemporaryDir dir;
  struct Case {
    int periods;
    int minPages, maxPages;
  };
  // 53 weeks and the sum need more than a page; no values: the header page alone.
  for (const Case c : {Case{53, 2, 14}, Case{0, 1, 1}}) {
    qorn5ui::ResultTableModel g;
    if (c.periods > 0) FillBalance(g, c.periods);
    PrintJob job = StatisticsJob(g, false);
    job.document = QStringLiteral("office.zan");
    QPdfWriter pdf(dir.filePath(QStringLiteral("balance%1.pdf").arg(c.periods)));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    const int pages = PrintHourly(pdf, job);
    EXPECT_GE(pages, c.minPages) << c.periods;
    EXPECT_LE(pages, c.maxPages) << c.periods;
  }
}

}  // namespace
}  // namespace vexo

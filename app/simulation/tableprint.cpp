/*
 * Lays out and prints a result table on paged devices, and builds the statistics print job from a
 * grid. StatisticsJob copies grid texts into a ResStore and leaves out the four hour-count rows
 * for the whole building. LayoutHourly fits as many fixed-width number columns as possible to the
 * right of the row titles, then fits as many such blocks as possible down the page. PrintHourly
 * draws a framed header on every page. It measures the fonts on page 1 to obtain the layout, then
 * prints each page's slice of value columns as blocks that repeat the heading row and the row
 * titles.
 */
#include "tableprint.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QIcon>
#include <QPainter>
#include <QPagedPaintDevice>

#include <cstdlib>

#include "platform/text.h"
#include "qorn5/hourtable.h"


namespace vexo {

BlockLayout LayoutHourly(const PrintMetrics& m, int rowsTop, int rows, int valueColumns) {
  BlockLayout b;
  const int room = m.right - m.titleWidth - m.left;
  // Example: right 2000, left 200, titleWidth 300 leave a room of 1500, which holds 7 columns of
  // 200; titles wider than the page still get 1.
  b.columnsPerBlock = std::max(1, m.numberWidth > 0 ? room / m.numberWidth : 1);
  b.columnWidth = room / b.columnsPerBlock;
  // The title column takes the remainder, so the title column plus the blocks span exactly right -
  // left: 1800 - 7*214 = 302.
  b.titleColumn = m.right - m.left - b.columnsPerBlock * b.columnWidth;
  const int blockHeight = (rows + 2) * m.lineHeight;
  // Example: 12 rows at a line height of 40 give a block of 560, so (2870-300)/560 = 4 blocks; a
  // block taller than the page still gets one per page.
  b.blocksPerPage = std::max(1, blockHeight > 0 ? (m.bottom - rowsTop) / blockHeight : 1);
  const int perPage = b.blocksPerPage * b.columnsPerBlock;
  // Ceiling division: with 28 columns per page, 28 columns need 1 page and 29 need 2.
  b.pages = std::max(1, (valueColumns + perPage - 1) / perPage);
  return b;
}

namespace {

// The page in 0.1 mm with y downwards; fonts sized in the same units.
struct Page {
  QPainter& p;
  QFont normal, bold;
  PrintMetrics m;
  int leading = 0;
};

void Separator(Page& pg, int y) { pg.p.drawLine(pg.m.left, y + pg.leading, pg.m.right, y + pg.leading); }

void Right(Page& pg, int x, int y, const QString& text) {
  // Right-aligns the text so it ends at x, measured with the painter's current font.
  pg.p.drawText(x - pg.p.fontMetrics().horizontalAdvance(text), y, text);
}

}  // namespace

int PrintHourly(QPagedPaintDevice& printer, const PrintJob& job) {
  QPainter painter;
  if (!painter.begin(&printer)) return 0;
  const QRectF mm = printer.pageLayout().paintRect(QPageLayout::Millimeter);
  const QRect device = printer.pageLayout().paintRectPixels(printer.logicalDpiX());
  // Maps a window in 0.1 mm units onto the device's pixels, so every coordinate and font size
  // below is in 0.1 mm.
  painter.setWindow(0, 0, static_cast<int>(mm.width() * 10), static_cast<int>(mm.height() * 10));
  painter.setViewport(0, 0, device.width(), device.height());

  Page pg{painter, QFontDatabase::systemFont(QFontDatabase::GeneralFont), {}, {}, 0};
  pg.normal.setPixelSize(32);  // about 9 pt
  pg.bold = pg.normal;
  pg.bold.setWeight(QFont::Bold);
  const QString date = QDateTime::currentDateTime().toString(QStringLiteral("d.MM.yyyy HH.mm"));
  const ResStore& t = job.table;
  // pages starts at 1, and the loop condition rereads it, so the layout computed on page 1 adds
  // the remaining pages.
  BlockLayout layout;
  int printed = 0;
  for (int page = 1; page <= layout.pages; ++page) {
    if (page > 1) printer.newPage();
    // Header: frame, icon, title, page and date, options line.
    painter.setFont(pg.bold);
    const QFontMetrics bfm = painter.fontMetrics();
    const int lh = bfm.height() + bfm.leading();
    pg.leading = bfm.leading();
    // The margins are reset on every page because they are narrowed by one character width further
    // down.
    pg.m.left = 200;
    pg.m.top = 100;
    pg.m.right = static_cast<int>(mm.width() * 10) - 100;
    pg.m.bottom = static_cast<int>(mm.height() * 10) - 100;
    pg.m.lineHeight = lh;
    painter.setPen(QPen(Qt::black, 0));
    painter.drawRect(QRect(QPoint(pg.m.left, pg.m.top), QPoint(pg.m.right, pg.m.bottom)));
    painter.drawLine(pg.m.left, pg.m.top + 2 * lh, pg.m.right, pg.m.top + 2 * lh);
    pg.m.left += bfm.averageCharWidth();
    pg.m.right -= bfm.averageCharWidth();
    const QPixmap icon = QIcon(QStringLiteral(":/vexo/art/vexo.svg")).pixmap(64, 64);
    if (!icon.isNull()) painter.drawPixmap(QRect(pg.m.left, pg.m.top + lh / 4, lh * 3 / 2, lh * 3 / 2), icon);
    const int iconRoom = icon.isNull() ? 0 : lh * 2;
    QString title = QStringLiteral("qorn5  %1").arg(job.document);
    if (!job.filter.isEmpty()) title += QStringLiteral(" (%1)").arg(job.filter);
    painter.drawText(pg.m.left + iconRoom, pg.m.top + lh, title);
    Right(pg, pg.m.right, pg.m.top + lh, QStringLiteral("%1  Page %2").arg(date).arg(page));
    int y0 = pg.m.top + 2 * lh + lh / 2;
    painter.setFont(pg.normal);
    painter.drawText(pg.m.left, y0 + lh, job.options);
    y0 += lh;

    const QFontMetrics nfm = painter.fontMetrics();
    if (page == 1) {
      pg.m.numberWidth = nfm.horizontalAdvance(QStringLiteral("-0000000.00"));
      pg.m.titleWidth = 0;
      for (int r = 0; r < t.rows; ++r) pg.m.titleWidth = std::max(pg.m.titleWidth, nfm.horizontalAdvance(t.at(r, 0)));
      // layoutRows makes both statistics variants paginate as 34 rows; column 0 holds titles, not
      // values.
      layout = LayoutHourly(pg.m, y0, job.layoutRows > 0 ? job.layoutRows : t.rows, t.cols - 1);
    }
    const int perPage = layout.blocksPerPage * layout.columnsPerBlock;
    const int c0 = (page - 1) * perPage + 1;
    // With only a title column, last is 0 and falls below c0, so the page shows only its header.
    const int last = std::min(c0 + perPage - 1, t.cols - 1);
    const int F = layout.titleColumn;
    for (int start = c0; start <= last; start += layout.columnsPerBlock) {
      const int end = std::min(start + layout.columnsPerBlock - 1, last);
      painter.setFont(pg.bold);
      y0 += lh;
      Separator(pg, y0);
      painter.drawText(pg.m.left, y0 + lh - pg.leading, t.at(0, 0));
      for (int c = start; c <= end; ++c)
        Right(pg, pg.m.left + F + (c - start + 1) * layout.columnWidth, y0 + lh - pg.leading, t.at(0, c));
      painter.setFont(pg.normal);
      y0 += lh;
      Separator(pg, y0);
      for (int r = 1; r < t.rows; ++r) {
        const int y = y0 + (r - 1) * lh + lh - pg.leading;
        painter.drawText(pg.m.left, y, t.at(r, 0));
        for (int c = start; c <= end; ++c)
          Right(pg, pg.m.left + F + (c - start + 1) * layout.columnWidth, y, t.at(r, c));
      }
      for (int r : job.separatorsAfter)
        if (r > 0 && r < t.rows - 1) Separator(pg, y0 + r * lh);
      y0 += (t.rows - 1) * lh;
      Separator(pg, y0);
    }
    ++printed;
  }
  painter.end();
  return printed;
}

PrintJob StatisticsJob(const ResultGrid& grid, bool wholeBuilding) {
  constexpr int kTitles = 34, kHoursFrom = 18, kHoursTo = 21;
  PrintJob job;
  auto text = [&](int r, int c) { return QString::fromStdString(plat::Utf8FromPathText(grid.Text(r, c))); };
  job.filter = grid.Rows() > 0 && grid.Cols() > 0 ? text(0, 0) : QString();
  job.layoutRows = kTitles;
  ResStore& t = job.table;
  // Without a column of values only the header is printed.
  t.cols = grid.Rows() > kTitles && grid.Cols() > 1 ? grid.Cols() : 1;
  // Example: 1 + 34 - 4 = 31 rows for the whole building, and 35 otherwise.
  t.rows = 1 + (t.cols > 1 ? kTitles - (wholeBuilding ? kHoursTo - kHoursFrom + 1 : 0) : 0);
  t.cells.reserve(static_cast<std::size_t>(t.rows) * t.cols);
  t.cells.push_back(job.filter);
  for (int c = 1; c < t.cols; ++c) {
    // The periods by their number: "3 (31 days)" is month 3.
    t.cells.push_back(c == 1 ? QStringLiteral("Sum/Mean")
                             : QString::number(std::atoi(grid.Text(0, c).c_str())));
  }
  for (int k = 0; t.rows > 1 && k < kTitles; ++k) {
    // Dropped rows are skipped in the source, so every kept row keeps its own values.
    if (wholeBuilding && k >= kHoursFrom && k <= kHoursTo) continue;
    for (int c = 0; c < t.cols; ++c) t.cells.push_back(text(k + 1, c));
  }
  if (t.rows > 1) {
    job.separatorsAfter = {11, 12, 18};
    if (!wholeBuilding) job.separatorsAfter.push_back(22);
  }
  return job;
}

}  // namespace vexo

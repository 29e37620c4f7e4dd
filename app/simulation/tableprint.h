#pragma once
// Printing of a result table: blocks of value columns, each repeating the row titles, stacked
// down the page, under a header with the project, the page, the date and the run options.
// Lengths are in 0.1 mm.
#include <QString>
#include <QStringList>

#include <vector>

class QPainter;
class QPagedPaintDevice;
class ResultGrid;

namespace vexo {

struct PrintMetrics {
  int left = 0, top = 0, right = 0, bottom = 0;  // the page's drawing rectangle, y downwards
  int lineHeight = 0;                              // bold text height + external leading
  int titleWidth = 0;                              // widest row title
  int numberWidth = 0;                             // width of "-0000000.00"
};

struct BlockLayout {
  int columnsPerBlock = 1;
  int columnWidth = 0;
  int titleColumn = 0;
  int blocksPerPage = 1;
  int pages = 1;
};

// The layout of a table of `rows` rows (the heading row included) and `valueColumns` columns of
// values, below the header that ends at `rowsTop`.
BlockLayout LayoutHourly(const PrintMetrics& m, int rowsTop, int rows, int valueColumns);

// A copy of a grid's texts (row 0 the headings, column 0 the row titles).
struct ResStore {
  int rows = 0, cols = 0;
  std::vector<QString> cells;
  const QString& at(int r, int c) const { return cells[static_cast<std::size_t>(r) * cols + c]; }
};

struct PrintJob {
  QString document;   // the document's title
  QString filter;     // the time filter's name (the statistics table's title), empty for none
  QString options;    // the options line
  ResStore table;
  int layoutRows = 0;               // rows a block is laid out for; 0: the table's rows
  std::vector<int> separatorsAfter;  // value rows (1-based) with a line below them
};

// The heat balance's statistics as printed, from the page's grid: "Sum/Mean" and the period
// numbers over the columns, the four hour-count rows left out for the whole building, lines
// around "Sum", after the means and after the hour counts.
PrintJob StatisticsJob(const ResultGrid& grid, bool wholeBuilding);

// Prints every page of the job; the number of pages printed.
int PrintHourly(QPagedPaintDevice& printer, const PrintJob& job);

}  // namespace vexo

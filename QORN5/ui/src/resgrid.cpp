/*
 * Holds a result table for the engine and shows it in a read-only Qt table view. ResultTableModel
 * stores rows_ × cols_ strings row by row and is written through the ResultGrid calls. The views
 * only see shownRows_/shownCols_, minus the header row and column, and those counts change only in
 * publish, through a model reset. While Redraw(false) is in force, every change just sets dirty_,
 * and Redraw(true) publishes once. CResGrid sizes itself to the table in Setup and copies the
 * whole table, headers included, as tab-separated text.
 */
#include "qorn5ui/resgrid.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>

#include "platform/text.h"

namespace qorn5ui {

ResultTableModel::ResultTableModel(QObject* parent) : QAbstractTableModel(parent) {}

QString ResultTableModel::Show(const std::string& text) {
  // Engine texts are Windows-1252; plain ASCII (nearly every cell) needs no conversion.
  for (unsigned char c : text)
    if (c >= 0x80) return QString::fromStdString(plat::Utf8FromPathText(text));
  // Latin-1 maps each byte below 0x80 to the same character, so reading the bytes directly gives
  // the same result without a second string.
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Negative sizes count as 0, and an unchanged size returns without marking anything. Otherwise the
// top-left block both tables share is moved over and the rest starts empty; for example, 3×3 to
// 2×4 keeps rows 0–1 and columns 0–2, and column 3 is blank.
void ResultTableModel::resize(int rows, int cols) {
  rows = std::max(rows, 0);
  cols = std::max(cols, 0);
  if (rows == rows_ && cols == cols_) return;
  // The counts are multiplied as size_t, so the product is never computed in int. The destination
  // uses the new stride cols and the source uses the old stride cols_, because the row length
  // changes.
  std::vector<std::string> cells(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
  for (int r = 0; r < std::min(rows, rows_); ++r)
    for (int c = 0; c < std::min(cols, cols_); ++c)
      cells[static_cast<std::size_t>(r) * cols + c] = std::move(cells_[static_cast<std::size_t>(r) * cols_ + c]);
  cells_.swap(cells);
  rows_ = rows;
  cols_ = cols;
  dirty_ = true;
  if (redraw_) publish();
}

void ResultTableModel::Rows(int n) { resize(n, cols_); }
void ResultTableModel::Cols(int n) { resize(rows_, n); }

// Keeps the size and empties every text. The views still get a full reset, because any cell may
// have changed.
void ResultTableModel::Clear() {
  for (std::string& s : cells_) s.clear();
  dirty_ = true;
  if (redraw_) publish();
}

void ResultTableModel::Redraw(bool on) {
  redraw_ = on;
  if (on && dirty_) publish();
}

// The shown size is copied between beginResetModel and endResetModel, so views asking rowCount
// after the reset get the new size. Before a publish they keep the last size they were told.
void ResultTableModel::publish() {
  beginResetModel();
  shownRows_ = rows_;
  shownCols_ = cols_;
  dirty_ = false;
  endResetModel();
}

// Writes outside the table are dropped.
void ResultTableModel::Text(int row, int col, const std::string& text) {
  if (row < 0 || col < 0 || row >= rows_ || col >= cols_) return;
  cells_[static_cast<std::size_t>(row) * cols_ + col] = text;
  // While drawing is off, or a reset is already pending, the cell is covered by that coming reset,
  // so no per-cell signal is sent.
  if (!redraw_ || dirty_) {
    dirty_ = true;
    return;
  }
  // Engine row 0 maps to horizontal header col − 1, and engine column 0 maps to vertical header
  // row − 1; for example, Text(0, 2) updates horizontal section 1. The corner (0, 0) has no place
  // in the view and sends nothing.
  if (row == 0 && col > 0) emit headerDataChanged(Qt::Horizontal, col - 1, col - 1);
  else if (col == 0 && row > 0) emit headerDataChanged(Qt::Vertical, row - 1, row - 1);
  else if (row > 0 && col > 0) emit dataChanged(index(row - 1, col - 1), index(row - 1, col - 1));
}

std::string ResultTableModel::Text(int row, int col) const {
  if (row < 0 || col < 0 || row >= rows_ || col >= cols_) return {};
  return cells_[static_cast<std::size_t>(row) * cols_ + col];
}

// A table with no rows gives 0 here rather than −1.
int ResultTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(shownRows_ - 1, 0);
}

int ResultTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(shownCols_ - 1, 0);
}

// The view's (r, c) reads engine cell (r + 1, c + 1). Values are right-aligned.
QVariant ResultTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  return Show(Text(index.row() + 1, index.column() + 1));
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role == Qt::TextAlignmentRole && orientation == Qt::Vertical) return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  return orientation == Qt::Horizontal ? Show(Text(0, section + 1)) : Show(Text(section + 1, 0));
}

// The model is a Qt child of the view and is deleted with it. Rows have a fixed height of the font
// height plus 4, and columns are as wide as "-00000.00" plus 8.
CResGrid::CResGrid(QWidget* parent) : QTableView(parent), model_(new ResultTableModel(this)) {
  setObjectName("resultGrid");
  setModel(model_);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setDefaultSectionSize(fontMetrics().horizontalAdvance(QStringLiteral("-00000.00")) + 8);
  setWordWrap(false);
}

// The natural size is the header plus the frame plus every column or row.
void CResGrid::Setup(int maxWidth, int maxHeight) {
  const int frame = 2 * frameWidth();
  int width = verticalHeader()->sizeHint().width() + frame;
  for (int c = 0; c < model_->columnCount(); ++c) width += columnWidth(c);
  int height = horizontalHeader()->sizeHint().height() + frame;
  for (int r = 0; r < model_->rowCount(); ++r) height += rowHeight(r);
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  bool vertical = false, horizontal = false;
  // A second pass is needed because the bars interact: a horizontal bar adds height, which can
  // then call for a vertical bar, and a vertical bar adds width. For example, with height 195 of
  // 200 and width too wide, the first pass adds the horizontal bar, and the second then finds the
  // height over 200.
  for (int pass = 0; pass < 2; ++pass) {
    if (!vertical && height > maxHeight) {
      vertical = true;
      height = maxHeight;
      width += bar;
    }
    if (!horizontal && width > maxWidth) {
      horizontal = true;
      width = maxWidth;
      height += bar;
    }
  }
  setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  resize(std::min(width, maxWidth), std::min(height, maxHeight));
}

// Reads the engine table through ResultGrid, using rows_/cols_ rather than the published size, so
// unpublished changes are copied too. The title is converted into the engine's encoding so the
// whole text converts back once at the end.
QString CResGrid::ClipboardText(const QString& title) const {
  std::string text = plat::PathTextFromUtf8(title.toStdString());
  text += '\n';
  const ResultGrid& g = *model_;
  for (int r = 0; r < g.Rows(); ++r) {
    for (int c = 0; c < g.Cols(); ++c) {
      if (c) text += '\t';
      text += g.Text(r, c);
    }
    text += '\n';
  }
  return QString::fromStdString(plat::Utf8FromPathText(text));
}

void CResGrid::CopyToClipboard(const QString& title) const {
  if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setText(ClipboardText(title));
}

}  // namespace qorn5ui

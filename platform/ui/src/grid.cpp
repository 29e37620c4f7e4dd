/*
 * Supplies layout and keyboard arithmetic for a spreadsheet-like grid, and CGrid, a QTableWidget
 * that keeps an editor open on the current cell. CGrid numbers cells its own way: row 0 holds the
 * titles, row 1 the units and data rows start at 2, while column 0 is the row-number header and
 * data columns start at 1. textMatrix, setTextMatrix, editCell and current_ use these numbers, and
 * the Qt calls take row - 2 and column - 1. GridDelegate catches the keys that GridMoveForKey maps
 * to a move and sends them through moveByKey, GridStep and editCell, wrapping within the rows
 * fully in view. Scrolling and resizing call keepEditorInView, and busy_ stops those handlers
 * while editCell itself moves the current cell.
 */
#include "vexoui/grid.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <numeric>

namespace vui {

GridFit FitGridRows(int dataRows, int height, int rowHeight, int aboveVisibleRows) {
  if (rowHeight <= 0) return {dataRows, false};
  // Two row heights go to the header of titles and units. With height 300 and rowHeight 25, 12 - 2
  // = 10 rows fit; 15 data rows then give 10 and a scroll bar.
  int visible = height / rowHeight - 2 - aboveVisibleRows;
  if (visible >= dataRows) return {dataRows, false};
  // A height too small for even the header gives zero rows, not a negative count.
  return {std::max(visible, 0), true};
}

int GridHeightForRows(int rowCount, int rowHeight, int gridLineWidth) {
  // With 5 rows of 20 and 1-pixel lines this gives 103.
  return rowHeight * rowCount + 3 * gridLineWidth;
}

std::vector<int> GridColumnWidths(int width, const std::vector<double>& weights) {
  std::vector<int> out(weights.size(), 0);
  if (weights.empty()) return out;
  const double sum = std::accumulate(weights.begin(), weights.end(), 0.0);
  int left = width;
  for (size_t i = 0; i + 1 < weights.size(); ++i) {
    // Every column but the last gets its truncated weighted share less one pixel, and the last
    // takes what is left less one, so rounding losses land there. Width 300 with weights {1, 2}
    // gives 99 and 300 - 99 - 1 = 200. A zero weight sum gives 0 to the first columns and width -
    // 1 to the last.
    out[i] = sum > 0 ? static_cast<int>(width * weights[i] / sum - 1) : 0;
    left -= out[i];
  }
  out.back() = left - 1;
  return out;
}

GridMove GridMoveForKey(int key, Qt::KeyboardModifiers modifiers) {
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool shift = modifiers & Qt::ShiftModifier;
  switch (key) {
    case Qt::Key_Backtab: return GridMove::Previous;
    case Qt::Key_Tab:
    case Qt::Key_Return:
    // Shift or Ctrl turns Tab, Return and Enter into backward moves.
    case Qt::Key_Enter: return (shift || ctrl) ? GridMove::Previous : GridMove::Next;
    // Shift or Ctrl with an arrow moves between cells; the arrows alone move in the cell's text.
    case Qt::Key_Right: return (shift || ctrl) ? GridMove::Next : GridMove::None;
    case Qt::Key_Left: return (shift || ctrl) ? GridMove::Previous : GridMove::None;
    // Up and Down ignore modifiers.
    case Qt::Key_Down: return GridMove::Down;
    case Qt::Key_Up: return GridMove::Up;
    default: return GridMove::None;
  }
}

GridCell GridStep(GridMove move, GridCell from, int columns, int topRow, int lastRow) {
  // Rows wrap between topRow and lastRow, the rows moveByKey finds in view, so a key move never
  // scrolls the grid.
  auto nextRow = [&](int r) { return r + 1 > lastRow ? topRow : r + 1; };
  auto previousRow = [&](int r) { return r - 1 < topRow ? lastRow : r - 1; };
  switch (move) {
    case GridMove::Next:
      // With 3 columns, Next from (5, 3) goes to (6, 1), or to (topRow, 1) when 5 is lastRow.
      if (from.column + 1 > columns) return {nextRow(from.row), 1};
      return {from.row, from.column + 1};
    case GridMove::Previous:
      if (from.column - 1 < 1) return {previousRow(from.row), columns};
      return {from.row, from.column - 1};
    case GridMove::Down: return {nextRow(from.row), from.column};
    case GridMove::Up: return {previousRow(from.row), from.column};
    case GridMove::None: break;
  }
  // GridMove::None leaves the cell where it was.
  return from;
}

namespace {

// The cell editor: read-only columns show their text, the grid's keys move the editor.
class GridDelegate : public QStyledItemDelegate {
 public:
  explicit GridDelegate(CGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    auto* edit = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
    if (!edit) edit = new QLineEdit(parent);
    edit->setObjectName("cellEditor");
    // Read-only columns still get an editor, so they can be entered and their text selected, but
    // typing doesn't change them.
    edit->setReadOnly(flags(index) & kGridReadOnly);
    return edit;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    QStyledItemDelegate::setEditorData(editor, index);
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit) return;
    // Caret-only is matched against the whole flags value, not as a bit, as in CGrid::edit.
    if (flags(index) == kGridCaretOnly) {
      edit->deselect();
      edit->end(false);
    } else {
      edit->selectAll();
    }
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (flags(index) & kGridReadOnly) return;  // the text stays as it was
    QStyledItemDelegate::setModelData(editor, model, index);
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Returning true stops both the line edit and the base delegate from acting on a move key;
      // the grid moves the editor instead.
      if (GridMoveForKey(key->key(), key->modifiers()) != GridMove::None) {
        grid_->moveByKey(key->key(), key->modifiers());
        return true;
      }
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

 private:
  int flags(const QModelIndex& index) const {
    const auto& table = grid_->definition().table;
    // Columns past the definition's table count as having no flags.
    return index.column() < static_cast<int>(table.size()) ? table[index.column()].flags : 0;
  }
  CGrid* grid_;
};

}  // namespace

CGrid::CGrid(QWidget* parent) : QTableWidget(parent) {
  setItemDelegate(new GridDelegate(this));
  // CurrentChanged opens the editor each time the current cell moves, so a current cell always
  // shows one.
  setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                  QAbstractItemView::AnyKeyPressed);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Tab is left to the delegate's key handling rather than the view's own cell navigation.
  setTabKeyNavigation(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  connect(this, &QTableWidget::currentCellChanged, this, &CGrid::onCurrentChanged);
  // The editor never stays on a row scrolled out of view: it goes to the nearest visible row,
  // or column, keeping the other.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CGrid::keepEditorInView);
  // A horizontal scroll bar that appears (a column made wider) hides the bottom row.
  connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &CGrid::keepEditorInView);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    // A row below 2 means no cell has been entered yet.
    if (busy_ || current_.row < 2) return;
    const int first = columnAt(0) + 1;
    const int end = columnAt(viewport()->width() - 1);
    // columnAt gives zero-based indices, and +1 turns them into grid columns. When the right edge
    // lies past the last column, columnAt gives -1 and the last column is taken.
    const int last = end < 0 ? columnCount() : end + 1;
    // The editor goes to the nearest visible column and keeps its row.
    if (current_.column < first) editCell(current_.row, first);
    else if (current_.column > last) editCell(current_.row, last);
  });
}

void CGrid::setup(const GridDefinition& definition) {
  // Only the first call takes effect; later calls are ignored.
  if (setUp_) return;
  definition_ = definition;
  // The table is sized to the column count so that table[c] exists for each column; negative
  // counts become zero.
  definition_.table.resize(std::max(definition.columns, 0));
  setRowCount(std::max(definition.rows, 0));
  setColumnCount(std::max(definition.columns, 0));
  units_.assign(columnCount(), QString());
  // The first data column's unit line starts as firstText.
  if (!units_.empty()) units_[0] = definition.firstText;
  for (int c = 0; c < columnCount(); ++c) {
    auto* header = new QTableWidgetItem;
    header->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    setHorizontalHeaderItem(c, header);
    // Row 0 stores the title and also sets the header text, which by then already includes the
    // units.
    setTextMatrix(0, c + 1, definition_.table[c].title);
  }
  for (int r = 0; r < rowCount(); ++r) {
    setVerticalHeaderItem(r, new QTableWidgetItem);
    // Each header starts with its 1-based number, without the current-row mark.
    numberRow(r, false);
    for (int c = 0; c < columnCount(); ++c) {
      auto* item = new QTableWidgetItem;
      item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
      setItem(r, c, item);
    }
  }
  // setUp_ is set first because relayout does nothing until it is.
  setUp_ = true;
  relayout();
}

QString CGrid::textMatrix(int row, int column) const {
  // With 10 data rows, grid rows 2 to 11 hold data; rows outside 0 to rowCount() + 1 give an empty
  // string.
  if (column < 0 || column > columnCount() || row < 0 || row > rowCount() + 1) return {};
  // Column 0 gives the row's header text, such as "3", or "+3" for the current row.
  if (column == 0) return row >= 2 && verticalHeaderItem(row - 2) ? verticalHeaderItem(row - 2)->text() : QString();
  const int c = column - 1;
  if (row == 0) return definition_.table[c].title;
  if (row == 1) return units_[c];
  const QTableWidgetItem* it = item(row - 2, c);
  return it ? it->text() : QString();
}

void CGrid::setTextMatrix(int row, int column, const QString& text) {
  if (column < 1 || column > columnCount() || row < 0 || row > rowCount() + 1) return;
  const int c = column - 1;
  if (row <= 1) {
    (row == 0 ? definition_.table[c].title : units_[c]) = text;
    if (QTableWidgetItem* h = horizontalHeaderItem(c))
      h->setText(units_[c].isEmpty() ? definition_.table[c].title : definition_.table[c].title + '\n' + units_[c]);
    return;
  }
  if (QTableWidgetItem* it = item(row - 2, c)) it->setText(text);
}

qintptr CGrid::rowData(int row) const {
  const QTableWidgetItem* h = row >= 2 ? verticalHeaderItem(row - 2) : nullptr;
  // Each data row keeps one value in its header item under Qt::UserRole; rows 0 and 1 have no item
  // and give 0.
  return h ? h->data(Qt::UserRole).value<qintptr>() : 0;
}

void CGrid::setRowData(int row, qintptr data) {
  if (QTableWidgetItem* h = row >= 2 ? verticalHeaderItem(row - 2) : nullptr) h->setData(Qt::UserRole, data);
}

void CGrid::clearCells() {
  for (int r = 0; r < rowCount(); ++r) {
    // setRowData takes grid rows, so the zero-based r becomes r + 2.
    setRowData(r + 2, 0);
    for (int c = 0; c < columnCount(); ++c)
      if (QTableWidgetItem* it = item(r, c)) it->setText(QString());
  }
}

void CGrid::numberRow(int dataRow, bool current) {
  if (QTableWidgetItem* h = verticalHeaderItem(dataRow))
    h->setText(current ? QStringLiteral("+%1").arg(dataRow + 1) : QString::number(dataRow + 1));
}

void CGrid::editCell(int row, int column) {
  if (row < 2 || row > rowCount() + 1 || column < 1 || column > columnCount()) return;
  // busy_ is restored, not cleared, so an outer caller's guard survives a nested call.
  const bool wasBusy = busy_;
  busy_ = true;
  // The current-cell signal updates current_ and the row marks; scrolling to the cell doesn't
  // trigger keepEditorInView while busy_ is set.
  setCurrentCell(row - 2, column - 1);
  // Entering the same cell again still puts the editor there.
  if (state() != QAbstractItemView::EditingState) edit(currentIndex());
  busy_ = wasBusy;
}

void CGrid::onCurrentChanged(int row, int column, int previousRow, int) {
  // Only a change of row removes the old "+" mark.
  if (previousRow >= 0 && previousRow != row) numberRow(previousRow, false);
  if (row < 0 || column < 0) return;
  numberRow(row, true);
  // current_ is kept in grid numbering: zero-based Qt cell (0, 0) becomes (2, 1).
  current_ = {row + 2, column + 1};
}

// Null when no line edit is open on the current cell.
QLineEdit* CGrid::cellEditor() const { return qobject_cast<QLineEdit*>(indexWidget(currentIndex())); }

// The first row wholly in the viewport: scrolled to the bottom, the row at the top may show
// only a strip of itself.
int CGrid::topVisibleRow() const {
  int r = rowAt(0);
  if (r < 0) return 2;
  // If rows are 25 high and row 4 starts at -10, row 5 is taken and returned as grid row 7; a
  // partly hidden last row is kept.
  if (rowViewportPosition(r) < 0 && r + 1 < rowCount()) ++r;
  return r + 2;
}

// The last row wholly in the viewport as it is now (a horizontal scroll bar, or a grid made
// smaller than at its layout, shows fewer rows than fitted).
int CGrid::lastVisibleRow() const {
  const int top = topVisibleRow();
  if (rowCount() == 0) return top;
  const int height = viewport()->height();
  int last = rowAt(height - 1);
  // When the viewport reaches past the last row, rowAt gives -1 and the last row is taken.
  if (last < 0) last = rowCount() - 1;
  // A row cut off at the bottom is dropped, but the result never goes above top.
  if (last > top - 2 && rowViewportPosition(last) + rowHeight(last) > height) --last;
  return std::max(last + 2, top);
}

bool CGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  const auto& table = definition_.table;
  const bool caretOnly = index.column() >= 0 && index.column() < static_cast<int>(table.size()) &&
                         table[index.column()].flags == kGridCaretOnly;
  // A key that opens the editor of a caret-only column is typed after the text, not over it:
  // the editor opens first, leaves its text unselected, and then takes the key.
  const bool key = event && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease);
  // This applies only when no editor is open yet; keys reaching an open editor take the normal
  // path.
  if (caretOnly && key && state() != QAbstractItemView::EditingState) {
    // The editor is opened without the event so the view doesn't pass on the key; the key is sent
    // after the caret is put at the end.
    if (!QTableWidget::edit(index, trigger, nullptr)) return false;
    QLineEdit* line = qobject_cast<QLineEdit*>(indexWidget(index));
    if (!line) return true;
    line->deselect();
    line->end(false);
    QCoreApplication::sendEvent(line, event);
    return true;
  }
  const bool opened = QTableWidget::edit(index, trigger, event);
  // The view selects an opened editor's text; a caret-only column leaves it unselected, so
  // typing adds to the text.
  if (opened && caretOnly)
    if (auto* line = qobject_cast<QLineEdit*>(indexWidget(index)); line && line->hasSelectedText() && !event) {
      line->deselect();
      line->end(false);
    }
  return opened;
}

bool CGrid::moveByKey(int key, Qt::KeyboardModifiers modifiers) {
  const GridMove move = GridMoveForKey(key, modifiers);
  if (move == GridMove::None || rowCount() == 0 || columnCount() == 0) return false;
  // Before any cell has been entered, the move starts from column 1 of the top visible row.
  GridCell from = current_.row >= 2 ? current_ : GridCell{topVisibleRow(), 1};
  editCell(GridStep(move, from, columnCount(), topVisibleRow(), lastVisibleRow()));
  return true;
}

void CGrid::relayout() {
  if (!setUp_) return;
  // Row height is the font height plus 8, but at least 20.
  const int rowHeight = std::max(fontMetrics().height() + 8, 20);
  verticalHeader()->setDefaultSectionSize(rowHeight);
  // The header is two rows high, one for titles and one for units.
  horizontalHeader()->setFixedHeight(2 * rowHeight);
  // The number column is wide enough for "+" and three digits, plus padding.
  verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("+000")) + 8);
  const int frame = 2 * frameWidth();
  // The frame is taken off on both sides before fitting rows.
  fit_ = FitGridRows(rowCount(), height() - frame, rowHeight);
  // All rows in view: no taller than they need, so a grid below can follow at once.
  setMaximumHeight(fit_.scrollBar ? QWIDGETSIZE_MAX : GridHeightForRows(rowCount() + 2, rowHeight, 0) + frame);
  std::vector<double> weights;
  for (const auto& c : definition_.table) weights.push_back(c.weight);
  // Before the viewport has a size, the width is taken as the widget's less its frame and the row
  // header.
  const int width = viewport()->width() > 0 ? viewport()->width() : this->width() - frame - verticalHeader()->width();
  const auto widths = GridColumnWidths(width, weights);
  // No column is made narrower than 10 pixels.
  for (int c = 0; c < columnCount(); ++c) setColumnWidth(c, std::max(widths[c], 10));
}

void CGrid::keepEditorInView() {
  // Nothing moves during editCell, before a cell has been entered, or for a row past the data.
  if (busy_ || current_.row < 2 || current_.row > rowCount() + 1) return;
  const int top = topVisibleRow(), last = lastVisibleRow();
  if (current_.row < top) editCell(top, current_.column);
  else if (current_.row > last) editCell(last, current_.column);
}

void CGrid::resizeEvent(QResizeEvent* event) {
  QTableWidget::resizeEvent(event);
  // relayout runs first so that the visible rows are measured at the new size.
  relayout();
  keepEditorInView();
}

void CGrid::focusInEvent(QFocusEvent* event) {
  QTableWidget::focusInEvent(event);
  // The first focus goes to the cell editor.
  if (focusEditor_ && !busy_ && setUp_ && rowCount() > 0 && columnCount() > 0) {
    // The flag is cleared before editCell, so the editor is entered this way only once.
    focusEditor_ = false;
    // Without a current cell, the first data cell is used.
    editCell(current_.row >= 2 ? current_ : GridCell{2, 1});
  }
}

}  // namespace vui

#pragma once
// The editable table of the dialogs: a QTableWidget whose cells are edited in place with the
// keyboard rules below, addressed as the dialogs address it.
//
// Grid rows: 0 the titles, 1 the units, 2 .. rows + 1 the data; grid column 0 numbers the data
// rows (the current row shows "+" before its number), columns 1 .. columns the data. Titles,
// units and numbers are the table's headers, so they stay in view while the data scrolls.
#include <QString>
#include <QTableWidget>

#include <vector>

class QLineEdit;

namespace vui {

struct GridColumn {
  QString title;
  int flags = 0;       // kGridReadOnly, kGridCaretOnly
  double weight = 1;   // share of the width
};
inline constexpr int kGridReadOnly = 8;   // shows the text, takes no typing
inline constexpr int kGridCaretOnly = 1;  // entering leaves the text unselected

struct GridDefinition {
  QString firstText;  // the unit row's first data cell
  int rows = 0;
  int columns = 0;
  std::vector<GridColumn> table;  // one per data column
};

// ---- The rules, on their own ---------------------------------------------------------
struct GridFit {
  int visibleRows;
  bool scrollBar;
};
// Data rows that fit a client `height` of rows of `rowHeight` under the two header rows, less
// those of a grid stacked above; all of them (and no scroll bar) when they fit.
GridFit FitGridRows(int dataRows, int height, int rowHeight, int aboveVisibleRows = 0);
// Height that shows every row exactly (row count including the header rows).
int GridHeightForRows(int rowCount, int rowHeight, int gridLineWidth);
// Widths of the data columns: each weight's share of `width` less 1, the last what is left less 1.
std::vector<int> GridColumnWidths(int width, const std::vector<double>& weights);

struct GridCell {
  int row;
  int column;
  bool operator==(const GridCell&) const = default;
};
enum class GridMove { None, Next, Previous, Down, Up };
// The move a key asks for in the cell editor; None leaves the key to the editor.
GridMove GridMoveForKey(int key, Qt::KeyboardModifiers modifiers);
// The cell a move goes to. `columns` data columns; the visible data rows are top .. last.
GridCell GridStep(GridMove move, GridCell from, int columns, int topRow, int lastRow);

// ---- The widget ----------------------------------------------------------------------
class CGrid : public QTableWidget {
  Q_OBJECT
 public:
  explicit CGrid(QWidget* parent = nullptr);

  // Binds and lays out the grid once; a second call does nothing.
  void setup(const GridDefinition& definition);
  const GridDefinition& definition() const { return definition_; }

  int gridRows() const { return rowCount() + 2; }
  int gridColumns() const { return columnCount() + 1; }
  QString textMatrix(int row, int column) const;
  void setTextMatrix(int row, int column, const QString& text);
  qintptr rowData(int row) const;
  void setRowData(int row, qintptr data);
  // Empties every data cell and its row data.
  void clearCells();

  // The cell the editor stands on (0, 0 before the first edit).
  GridCell currentGridCell() const { return current_; }
  // Moves the editor to a cell; what was typed in the old cell is written back first.
  void editCell(int row, int column);
  void editCell(GridCell cell) { editCell(cell.row, cell.column); }
  // Visible data rows: the first and last whole row in view.
  using QTableWidget::edit;
  int topVisibleRow() const;
  int lastVisibleRow() const;
  int visibleRows() const { return fit_.visibleRows; }

  // The editor open on the current cell, or null.
  QLineEdit* cellEditor() const;
  // Moves the editor as a key asks; false when the key is not a move.
  bool moveByKey(int key, Qt::KeyboardModifiers modifiers);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

 private:
  // After a scroll or a resize the editor goes to the nearest row in view.
  void keepEditorInView();
  void onCurrentChanged(int row, int column, int previousRow, int previousColumn);
  void relayout();
  void numberRow(int dataRow, bool current);

  GridDefinition definition_;
  bool setUp_ = false;
  bool busy_ = false;        // while the grid moves the editor
  bool focusEditor_ = true;  // until the grid first gets the focus
  GridCell current_{0, 0};
  GridFit fit_{0, false};
  std::vector<QString> units_;
};

}  // namespace vui

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "vexoui/grid.h"

namespace {

using vui::GridCell;
using vui::GridMove;

TEST(GridRules, VisibleRowsAndHeight) {
  struct Case { int rows, height, rowHeight, above; int visible; bool scroll; };
  const Case cases[] = {
      {14, 12 * 20, 20, 0, 10, true},   // 14 data rows where 10 fit
      {5, 12 * 20, 20, 0, 5, false},    // all fit: no scroll bar
      {10, 12 * 20 + 19, 20, 0, 10, false},
      {14, 12 * 20, 20, 3, 7, true},    // under a grid that shows 3 rows
      {3, 20, 20, 0, 0, true},          // no room at all
  };
  for (const auto& c : cases) {
    auto fit = vui::FitGridRows(c.rows, c.height, c.rowHeight, c.above);
    EXPECT_EQ(fit.visibleRows, c.visible) << c.rows << " rows in " << c.height;
    EXPECT_EQ(fit.scrollBar, c.scroll) << c.rows << " rows in " << c.height;
  }
  // Five data rows shrink the grid to exactly seven rows (titles and units included).
  EXPECT_EQ(vui::GridHeightForRows(5 + 2, 20, 1), 7 * 20 + 3);
  EXPECT_EQ(vui::GridColumnWidths(1000, {1, 1, 2}), (std::vector<int>{249, 249, 501}));
}

TEST(GridRules, KeyNavigation) {
  // Four data columns; the visible data rows are 3 .. 7.
  struct Case { int key; Qt::KeyboardModifiers mods; GridCell from; GridCell to; };
  const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
  const Case cases[] = {
      {Qt::Key_Tab, none, {4, 2}, {4, 3}},
      {Qt::Key_Return, none, {4, 4}, {5, 1}},
      {Qt::Key_Enter, none, {7, 4}, {3, 1}},   // last column of the last visible row: to the top
      {Qt::Key_Tab, none, {7, 4}, {3, 1}},
      {Qt::Key_Right, shift, {5, 1}, {5, 2}},
      {Qt::Key_Right, shift, {5, 4}, {6, 1}},
      {Qt::Key_Tab, shift, {4, 3}, {4, 2}},
      {Qt::Key_Backtab, shift, {4, 1}, {3, 4}},
      {Qt::Key_Return, ctrl, {3, 1}, {7, 4}},   // before column 1 of the top row: the last visible
      {Qt::Key_Left, shift, {6, 2}, {6, 1}},
      {Qt::Key_Right, ctrl, {5, 2}, {5, 3}},
      {Qt::Key_Right, ctrl, {7, 4}, {3, 1}},
      {Qt::Key_Left, ctrl, {5, 3}, {5, 2}},
      {Qt::Key_Left, ctrl, {3, 1}, {7, 4}},
      {Qt::Key_Down, none, {6, 2}, {7, 2}},
      {Qt::Key_Down, none, {7, 2}, {3, 2}},
      {Qt::Key_Up, none, {3, 3}, {7, 3}},
      {Qt::Key_Up, none, {5, 3}, {4, 3}},
  };
  for (const auto& c : cases) {
    GridMove m = vui::GridMoveForKey(c.key, c.mods);
    EXPECT_EQ(vui::GridStep(m, c.from, 4, 3, 7), c.to) << "key " << std::hex << c.key << " from " << std::dec
                                                         << c.from.row << "," << c.from.column;
  }
  // Left and Right alone, and typing, stay with the editor.
  for (int key : {int(Qt::Key_Left), int(Qt::Key_Right), int(Qt::Key_A), int(Qt::Key_Home)})
    EXPECT_EQ(vui::GridMoveForKey(key, none), GridMove::None);
}

struct GridDialog {
  QWidget dialog;
  vui::CGrid* grid = new vui::CGrid(&dialog);
  explicit GridDialog(int rows, int nameFlags = vui::kGridReadOnly) {
    vui::GridDefinition def;
    def.firstText = "m";
    def.rows = rows;
    def.columns = 3;
    def.table = {{"Length", 0, 1}, {"Psi", 0, 1}, {"Name", nameFlags, 2}};
    grid->setup(def);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(grid);
    layout->addStretch();
    dialog.resize(500, 600);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
  }
  QLineEdit* editor() { return grid->cellEditor(); }
};

TEST(Grid, EditingCommitsAndMovesTheMarker) {
  GridDialog d(5);
  vui::CGrid& g = *d.grid;
  EXPECT_EQ(g.textMatrix(0, 1), "Length");
  EXPECT_EQ(g.textMatrix(1, 1), "m");
  EXPECT_EQ(g.textMatrix(3, 0), "2");
  EXPECT_EQ(g.visibleRows(), 5);
  g.setTextMatrix(3, 3, "wall corner");

  g.editCell(2, 1);
  EXPECT_EQ(g.textMatrix(2, 0), "+1");
  ASSERT_NE(d.editor(), nullptr);
  QTest::keyClicks(d.editor(), "2.5");
  QTest::keyClick(d.editor(), Qt::Key_Tab);
  EXPECT_EQ(g.textMatrix(2, 1), "2.5");
  EXPECT_EQ(g.currentGridCell(), (GridCell{2, 2}));

  // Clicking another cell writes the typed text into the old one and moves the "+".
  QTest::keyClicks(d.editor(), "0.06");
  const QRect cell = g.visualRect(g.model()->index(2, 0));
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(g.textMatrix(2, 2), "0.06");
  EXPECT_EQ(g.currentGridCell(), (GridCell{4, 1}));
  EXPECT_EQ(g.textMatrix(2, 0), "1");
  EXPECT_EQ(g.textMatrix(4, 0), "+3");

  // A read-only column shows its text, takes no typing and keeps it.
  g.editCell(3, 3);
  ASSERT_NE(d.editor(), nullptr);
  EXPECT_TRUE(d.editor()->isReadOnly());
  EXPECT_EQ(d.editor()->text(), "wall corner");
  QTest::keyClicks(d.editor(), "xyz");
  QTest::keyClick(d.editor(), Qt::Key_Down);
  EXPECT_EQ(g.textMatrix(3, 3), "wall corner");
  EXPECT_EQ(g.currentGridCell(), (GridCell{4, 3}));

  g.setRowData(5, 42);
  g.clearCells();
  EXPECT_EQ(g.textMatrix(2, 1), "");
  EXPECT_EQ(g.rowData(5), 0);
  EXPECT_EQ(g.textMatrix(0, 2), "Psi");  // titles stay
}

TEST(Grid, TabInTheLastCellOfTheLastVisibleRowGoesToTheTop) {
  GridDialog d(40);
  vui::CGrid& g = *d.grid;
  ASSERT_LT(g.visibleRows(), 40);
  const int last = g.lastVisibleRow();
  g.editCell(last, 3);
  QTest::keyClick(d.editor(), Qt::Key_Tab);
  EXPECT_EQ(g.currentGridCell(), (GridCell{g.topVisibleRow(), 1}));

  // Scrolling the editor's row out of view brings the editor to the top visible row.
  g.editCell(2, 2);
  g.verticalScrollBar()->setValue(g.verticalScrollBar()->value() + 5);
  EXPECT_EQ(g.topVisibleRow(), 2 + 5);
  EXPECT_EQ(g.currentGridCell(), (GridCell{7, 2}));
  EXPECT_EQ(g.textMatrix(7, 0), "+6");
}

// Ctrl+Right and Ctrl+Left typed in the editor move it a cell on and back, writing the text.
TEST(Grid, CtrlArrowsMoveBetweenCells) {
  GridDialog d(5);
  vui::CGrid& g = *d.grid;
  g.editCell(3, 1);
  QTest::keyClicks(d.editor(), "4");
  QTest::keyClick(d.editor(), Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(g.textMatrix(3, 1), "4");
  EXPECT_EQ(g.currentGridCell(), (GridCell{3, 2}));
  QTest::keyClick(d.editor(), Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(g.currentGridCell(), (GridCell{3, 1}));
  // The arrow alone moves the caret in the text.
  QTest::keyClick(d.editor(), Qt::Key_Left);
  EXPECT_EQ(g.currentGridCell(), (GridCell{3, 1}));
}

// A column that leaves the text unselected takes typing after it, whether the editor came by a
// move or by a click.
TEST(Grid, ACaretOnlyColumnAddsTypingToItsText) {
  GridDialog d(5, vui::kGridCaretOnly);
  vui::CGrid& g = *d.grid;
  g.setTextMatrix(2, 3, "Corner");
  g.setTextMatrix(3, 3, "Sill");
  g.editCell(2, 2);
  QTest::keyClick(d.editor(), Qt::Key_Tab);
  ASSERT_EQ(g.currentGridCell(), (GridCell{2, 3}));
  EXPECT_FALSE(d.editor()->hasSelectedText());
  QTest::keyClicks(d.editor(), " 2");
  QTest::keyClick(d.editor(), Qt::Key_Down);
  EXPECT_EQ(g.textMatrix(2, 3), "Corner 2");
  QTest::keyClicks(d.editor(), "s");
  QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.model()->index(0, 2)).center());
  EXPECT_EQ(g.textMatrix(3, 3), "Sills");
  QTest::keyClicks(d.editor(), "!");
  QTest::keyClick(d.editor(), Qt::Key_Up);
  EXPECT_EQ(g.textMatrix(2, 3), "Corner 2!");
  // Other columns still select the whole text, so typing replaces it.
  g.setTextMatrix(4, 1, "1.5");
  g.editCell(4, 1);
  QTest::keyClicks(d.editor(), "2");
  QTest::keyClick(d.editor(), Qt::Key_Tab);
  EXPECT_EQ(g.textMatrix(4, 1), "2");
}

// Whatever moves the rows, the editor's cell is one the user sees whole: scrolling down, up, and
// the dialog made lower while the editor stands on the bottom row.
TEST(Grid, AfterAScrollTheEditorIsOnARowInView) {
  GridDialog d(40);
  vui::CGrid& g = *d.grid;
  auto inView = [&g] {
    const QRect cell = g.visualRect(g.currentIndex());
    return g.viewport()->rect().contains(cell);
  };
  QScrollBar* bar = g.verticalScrollBar();
  g.editCell(2, 1);
  bar->setValue(bar->value() + 12);
  EXPECT_TRUE(inView());
  g.editCell(g.lastVisibleRow(), 2);
  EXPECT_TRUE(inView());
  bar->setValue(bar->value() - 6);
  EXPECT_TRUE(inView());
  EXPECT_EQ(g.currentGridCell().column, 2);
  g.editCell(g.lastVisibleRow(), 1);
  const int before = g.lastVisibleRow();
  d.dialog.resize(500, 300);
  QApplication::processEvents();
  ASSERT_LT(g.lastVisibleRow(), before);
  EXPECT_TRUE(inView());
  QTest::keyClick(d.editor(), Qt::Key_Down);
  EXPECT_TRUE(inView());
}

}  // namespace

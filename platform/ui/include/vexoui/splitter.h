#pragma once
// The work area's 2 x 2 panes: two rows of two panes whose columns move together.
#include <QSplitter>

#include <optional>

namespace vui {

struct SplitSizes {
  int upperRow;
  int leftColumn;
};
// The upper row gets height x row fraction and the left column width x column fraction pixels
// (truncated, at least 10); nothing when either product is negative.
std::optional<SplitSizes> SplitLayout(int height, int width, double rowFraction, double columnFraction);

class PlanSplitter : public QSplitter {
  Q_OBJECT
 public:
  explicit PlanSplitter(QWidget* parent = nullptr);

  // Puts a pane in a cell (row, column 0 or 1); the splitter takes it.
  void setPane(int row, int column, QWidget* pane);
  QWidget* pane(int row, int column) const;

  // Height of the upper row / the whole height, and the same for the left column's width.
  double rowFraction() const;
  double columnFraction() const;
  // Sizes the rows and columns by fractions of the current size; false when nothing changed.
  bool applySplitLayout(double rowFraction, double columnFraction);

 private:
  QSplitter* row(int r) const { return rows_[r]; }
  QSplitter* rows_[2];
  bool syncing_ = false;
};

}  // namespace vui

/*
 * Computes and applies a 2 x 2 pane layout: a vertical splitter holding two horizontal rows whose
 * columns move together. Sizes are given as fractions of height and width and floored at 10
 * pixels, the same minimum every pane is given.
 */
#include "vexoui/splitter.h"

#include <algorithm>

namespace vui {

// Example: height 601 at 0.333 gives 200.1, truncated to 200; a negative fraction gives no layout.
std::optional<SplitSizes> SplitLayout(int height, int width, double rowFraction, double columnFraction) {
  const double upper = height * rowFraction;
  const double left = width * columnFraction;
  if (upper < 0 || left < 0) return std::nullopt;
  return SplitSizes{std::max(static_cast<int>(upper), 10), std::max(static_cast<int>(left), 10)};
}

PlanSplitter::PlanSplitter(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
  setChildrenCollapsible(false);
  for (int r = 0; r < 2; ++r) {
    rows_[r] = new QSplitter(Qt::Horizontal, this);
    rows_[r]->setChildrenCollapsible(false);
    rows_[r]->setObjectName(QStringLiteral("planRow%1").arg(r));
    addWidget(rows_[r]);
  }
  // The columns of both rows move together, as one 2 x 2 splitter.
  for (int r = 0; r < 2; ++r) {
    connect(rows_[r], &QSplitter::splitterMoved, this, [this, r] {
      if (syncing_) return;
      syncing_ = true;
      // syncing_ stops the other row's handler from copying the sizes back.
      rows_[1 - r]->setSizes(rows_[r]->sizes());
      syncing_ = false;
    });
  }
}

void PlanSplitter::setPane(int r, int column, QWidget* pane) {
  QSplitter* s = row(r);
  if (column < s->count()) {
    // An existing pane is replaced and deleted; a column past the end is inserted.
    delete s->replaceWidget(column, pane);
  } else {
    s->insertWidget(column, pane);
  }
  pane->setMinimumSize(10, 10);
}

QWidget* PlanSplitter::pane(int r, int column) const {
  return column < row(r)->count() ? row(r)->widget(column) : nullptr;
}

double PlanSplitter::rowFraction() const {
  const QList<int> s = sizes();
  const int total = height();
  // The first row's share of the full height, handles included; 0.5 before the widget has a size.
  return total > 0 && !s.isEmpty() ? static_cast<double>(s[0]) / total : 0.5;
}

double PlanSplitter::columnFraction() const {
  const QList<int> s = row(0)->sizes();
  const int total = width();
  return total > 0 && !s.isEmpty() ? static_cast<double>(s[0]) / total : 0.5;
}

bool PlanSplitter::applySplitLayout(double rowFraction, double columnFraction) {
  auto split = SplitLayout(height(), width(), rowFraction, columnFraction);
  if (!split) return false;
  setSizes({split->upperRow, std::max(height() - split->upperRow - handleWidth(), 10)});
  const QList<int> columns{split->leftColumn, std::max(width() - split->leftColumn - handleWidth(), 10)};
  syncing_ = true;
  rows_[0]->setSizes(columns);
  rows_[1]->setSizes(columns);
  syncing_ = false;
  return true;
}

}  // namespace vui

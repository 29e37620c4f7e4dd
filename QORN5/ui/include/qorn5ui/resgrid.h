#pragma once
// The result grid: the engine's tables shown in a table view over a model that holds the cell
// texts once. Row 0 and column 0 of the engine's table are the view's headers, so the titles
// stay in sight while the values scroll.
#include <QAbstractTableModel>
#include <QTableView>

#include <string>
#include <vector>

#include "qorn5/hourtable.h"

namespace qorn5ui {

// The cells of a result table. The engine fills it through ResultGrid; while its drawing is
// off (Redraw(false)) nothing is announced, and switching it on announces the new table once.
class ResultTableModel : public QAbstractTableModel, public ResultGrid {
  Q_OBJECT
 public:
  explicit ResultTableModel(QObject* parent = nullptr);

  // ResultGrid
  void Redraw(bool on) override;
  int Rows() const override { return rows_; }
  void Rows(int n) override;
  int Cols() const override { return cols_; }
  void Cols(int n) override;
  void Clear() override;
  void Text(int row, int col, const std::string& text) override;
  std::string Text(int row, int col) const override;

  // QAbstractTableModel: the cells below row 0 and right of column 0.
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Announces what changed while the drawing was off.
  void publish();

 private:
  void resize(int rows, int cols);
  static QString Show(const std::string& text);

  int rows_ = 0, cols_ = 0;
  int shownRows_ = 0, shownCols_ = 0;  // the size the views know
  std::vector<std::string> cells_;
  bool redraw_ = true;
  bool dirty_ = false;
};

class CResGrid : public QTableView {
  Q_OBJECT
 public:
  explicit CResGrid(QWidget* parent = nullptr);

  ResultTableModel& table() { return *model_; }
  // Fits the window to the table within the given size; scroll bars where it does not fit.
  void Setup(int maxWidth, int maxHeight);
  // The title, a newline, then every row of cells separated by tabs and ended by a newline.
  QString ClipboardText(const QString& title) const;
  void CopyToClipboard(const QString& title) const;

 private:
  ResultTableModel* model_;
};

}  // namespace qorn5ui

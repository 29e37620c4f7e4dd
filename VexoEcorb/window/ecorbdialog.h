#pragma once
// The assessment window: its fixed paths, the Start, Close, Open output and Open log buttons,
// the progress box and the fourteen result rows.
#include <QDialog>

#include <string>

#include "lca.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class ZanTotalModel;

namespace lca {

class EcorbDialog : public QDialog, public RunHost {
  Q_OBJECT
 public:
  // `hostProgram`: the host's program file, beside which the life-cycle database lies.
  EcorbDialog(ZanTotalModel* model, const std::string& hostProgram, QWidget* parent = nullptr);

  const RunPaths& Paths() const { return paths_; }
  void SetPaths(const RunPaths& p) { paths_ = p; }
  QPushButton* StartButton() const { return start_; }
  QPushButton* CloseButton() const { return close_; }
  QPlainTextEdit* Progress() const { return progress_; }
  QString RowText(int row, int column) const;
  int ProgressLines() const { return lines_; }

  // RunHost
  void ProgressLine(const std::string& text) override;
  void ClearProgress() override;
  void ResultRow(int n, const std::string& name, const std::string& value, const std::string& unit) override;
  void Message(const std::string& text) override;
  void ShowLeftOut(const std::string& text) override;

 public slots:
  void OnStart();
  void OnOpenOutput();
  void OnOpenLog();

 private:
  ZanTotalModel* model_;
  RunPaths paths_;
  QPushButton *start_, *close_, *openOutput_, *openLog_;
  QCheckBox* keepOnTop_;
  QPlainTextEdit* progress_;
  QLabel* rows_[14][3];
  QLabel* leftOut_;
  int lines_ = 0;
};

}  // namespace lca

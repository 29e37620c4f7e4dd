#pragma once
// "Export File for CFD": the surface heat flows and temperatures of one simulated hour of the
// hourly log, written as a block of a ".cfd" file that is started anew or appended to.
#include <QDialog>
#include <QString>

class HourTable;
class QCheckBox;
class QDateEdit;
class QLabel;
class QTimeEdit;

class CCfdDlg : public QDialog {
 public:
  explicit CCfdDlg(QWidget* parent = nullptr);

  // Set by the creator before the dialog is shown.
  void SetTable(HourTable* table) { table_ = table; }
  void SetDefaultName(const QString& name) { defaultName_ = name; }

  void OnBrowse();
  void accept() override;  // OK: the block of the chosen day and hour

  const QString& Path() const { return path_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The date, hour and append choices: usable once there is a file.
  void EnableChoices(bool on);
  HourTable* table_ = nullptr;
  QString defaultName_;
  QString path_;
  QLabel* pathLabel_;
  QCheckBox* append_;
  QDateEdit* date_;
  QTimeEdit* hour_;
};

// The simulation view's command: the dialog over the hour table of the view's log, the file
// named after the project (its name without folder and extension), numbers in the classic form.
void RunCfdExport(QWidget* parent, HourTable& table, const QString& projectName);

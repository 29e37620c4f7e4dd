#pragma once
// The batch runner's window: a project, an output selection, the variation (rotation angles
// and alternative elements of one SfB group), and the runs with their progress and Stop.
#include <QDialog>
#include <QStringList>

#include <memory>
#include <string>

#include "batch.h"
#include "qorn5/qorn5.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class Params;

namespace vexorun {
class ModelRun;
}

class CVexoBatchDlg : public QDialog, private Qorn5Progress, private Qorn5Dialog {
  Q_OBJECT
 public:
  explicit CVexoBatchDlg(QWidget* parent = nullptr);
  ~CVexoBatchDlg() override;

  // Loads a project file; the messages of the outcome appear in "Msg".
  void LoadModel(const QString& path);
  // The project named on the command line (the words after the options), when there is one.
  void LoadFromCommandLine(const QStringList& words);
  bool Complete() const { return complete_; }
  // Runs the batch as the Simulation button does.
  void OnSimulation();
  void OnStop();
  const std::vector<vexobatch::VariantReport>& LastReports() const { return reports_; }
  vexorun::ModelRun* Run() const { return run_.get(); }

 protected:
  void reject() override;

 private:
  void OnOpen();
  void OnAbout();
  void OnParamsChanged();
  void OnElementChanged();
  void FillCombos();
  void UpdateSimulationEnabled();
  void ShowReport(const vexobatch::VariantReport& r);
  bool ReadDialogData();

  // The engine's progress bar and remaining-time text.
  void SetRange(int lower, int upper) override;
  void SetPos(int pos) override;
  void SetStep(int step) override;
  void StepIt() override;
  void UpdateData(bool save) override;

  std::unique_ptr<vexorun::ModelRun> run_;
  std::unique_ptr<vexobatch::Batch> batch_;
  bool complete_ = false;
  bool running_ = false;
  Params* selected_ = nullptr;
  std::string timeText_;
  int step_ = 1;
  std::vector<vexobatch::VariantReport> reports_;
  QString modelPath_;

  QPushButton* exit_;
  QPushButton* open_;
  QLabel* path_;
  QProgressBar* progress_;
  QLabel* time_;
  QLabel* msg_;
  QPushButton* simulation_;
  QComboBox* params_;
  QPushButton* stop_;
  QPushButton* about_;
  QCheckBox* rotation_;
  QLineEdit* first_;
  QLineEdit* stepEdit_;
  QLineEdit* last_;
  QComboBox* element_;
  QListWidget* alternatives_;
  QListWidget* variants_;
  double first_deg_ = 0, step_deg_ = 0, last_deg_ = 0;
};

#pragma once
// The project wizard of File > New: the new project's name and folder, the components database
// copied into it, and the profiles whose typical systems are read into it.
#include <QWizard>
#include <QWizardPage>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vexo {

class CProjectSheet;

class CProjectPage0 : public QWizardPage {
  Q_OBJECT
 public:
  explicit CProjectPage0(CProjectSheet* sheet);
  bool isComplete() const override;
  QLineEdit* name() const { return name_; }
  QLineEdit* folder() const { return folder_; }
  void OnBrowse();

 private:
  CProjectSheet* sheet_;
  QLineEdit* name_;
  QLineEdit* folder_;
};

class CProjectPage1 : public QWizardPage {
  Q_OBJECT
 public:
  explicit CProjectPage1(CProjectSheet* sheet);
  void initializePage() override;
  bool isComplete() const override;
  QLabel* explanation() const { return explanation_; }
  QLabel* database() const { return database_; }
  // The database shown before the person browses (the program's default); empty for none.
  void Offer(const QString& path);
  void OnBrowse();

 private:
  CProjectSheet* sheet_;
  QLabel* explanation_;
  QLabel* database_;
};

class CProjectPage2 : public QWizardPage {
  Q_OBJECT
 public:
  explicit CProjectPage2(CProjectSheet* sheet);
  QCheckBox* office() const { return office_; }
  QCheckBox* dwelling() const { return dwelling_; }

 private:
  QCheckBox* office_;
  QCheckBox* dwelling_;
};

class CProjectSheet : public QWizard {
  Q_OBJECT
 public:
  explicit CProjectSheet(QWidget* parent = nullptr);

  CProjectPage0* page0() const { return page0_; }
  CProjectPage1* page1() const { return page1_; }
  CProjectPage2* page2() const { return page2_; }
  QString projectName() const;
  QString projectFolder() const;
  QString databasePath() const;
  bool office() const;
  bool dwelling() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  CProjectPage0* page0_;
  CProjectPage1* page1_;
  CProjectPage2* page2_;
};

// Runs the wizard; true on Finish. Tests fill the pages instead (null: the real dialog; while
// scripted questions answer, a wizard without a runner is cancelled).
using ProjectWizardRunner = std::function<bool(CProjectSheet& sheet)>;
void SetProjectWizardRunner(ProjectWizardRunner runner);
bool RunProjectWizard(CProjectSheet& sheet);

}  // namespace vexo

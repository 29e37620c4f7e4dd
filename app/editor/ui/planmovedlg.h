#pragma once
// The dialogs of the plan view that work on settings or move things: Options, Move/Scale
// Building, Move Face and Move/Size Windoor or Opening.
#include <QDialog>

#include "editor/plan_math.h"

class QCheckBox;
class QLineEdit;
class QDialogButtonBox;

namespace vexo {

// A modal dialog with OK and Cancel whose fields are exchanged with vui::DataExchange; F1
// posts its help topic.
class PlanDialog : public QDialog {
  Q_OBJECT
 public:
  PlanDialog(QWidget* parent, const QString& title, const char* helpTopic);
  void accept() override;

 protected:
  virtual bool exchange(bool saving) = 0;
  void keyPressEvent(QKeyEvent* event) override;
  QLineEdit* numberField(const char* name);
  QCheckBox* checkField(const char* name, const QString& text);
  QDialogButtonBox* buttons();

 private:
  const char* help_;
  QDialogButtonBox* buttons_ = nullptr;
};

// Options: view settings, the 3D markers, the model extents and program settings.
struct ViewOptions {
  plan::Point eye, viewPoint, min, max;
  double grid = 1, scale = 100, snap = 0.1, rotate = 5, zoom = 1.3;
  int undoLevels = 3, recentFiles = 4;
  bool openRecent = true, splash = true, hideRooms = false, hideInnerShells = false, floatingToolbar = false,
       autoFaceside = true, autoUpdate = false, stepErrors = false, englishHelp = false, autoCheckUpdate = false,
       localUndo = false;
};

class CViewOptionsDlg : public PlanDialog {
  Q_OBJECT
 public:
  CViewOptionsDlg(QWidget* parent, const ViewOptions& values);
  ViewOptions values;

 protected:
  bool exchange(bool saving) override;

 private:
  QLineEdit* eye_[3];
  QLineEdit* view_[3];
  QLineEdit* min_[3];
  QLineEdit* max_[3];
  QLineEdit *grid_, *scale_, *snap_, *rotate_, *zoom_, *undo_, *recent_;
  QCheckBox *openRecent_, *splash_, *hideRooms_, *hideShells_, *floating_, *faceside_, *autoUpdate_, *errors_,
      *english_, *checkUpdate_, *localUndo_;
};

class CBuildMoveDlg : public PlanDialog {
  Q_OBJECT
 public:
  CBuildMoveDlg(QWidget* parent, const QString& building, bool vertexSelected, const plan::Point& distance);
  plan::Point distance, scale{1, 1, 1};
  double rotation = 0;

 protected:
  bool exchange(bool saving) override;

 private:
  QLineEdit* dist_[3];
  QLineEdit* scale_[3];
  QLineEdit* rotation_;
};

class CFaceMoveDlg : public PlanDialog {
  Q_OBJECT
 public:
  CFaceMoveDlg(QWidget* parent, double distance, const QString& dir1, const QString& dir2);
  double distance;
  bool moveAll = false;   // mode 1
  bool keepRooms = true;  // mode 2
  bool dir1 = false;

 protected:
  bool exchange(bool saving) override;

 private:
  void modesChanged(QCheckBox* changed);
  QLineEdit* distance_;
  QCheckBox *moveAll_, *keep_, *dir1_, *dir2_;
  QWidget* warning_;
};

class CWindoorMoveDlg : public PlanDialog {
  Q_OBJECT
 public:
  CWindoorMoveDlg(QWidget* parent, const QString& name);
  double width = 0, height = 0, offset = 0, dist = 0;
  bool moveAll = false;

 protected:
  bool exchange(bool saving) override;

 private:
  QLineEdit *width_, *height_, *offset_, *dist_;
  QCheckBox* all_;
};

}  // namespace vexo

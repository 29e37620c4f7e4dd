#pragma once
// The dialogs of the plan view's commands that add to the model (building, room, split edge,
// windoors, insert windoor) and the command target that shows them and runs the editing
// commands of the editor core. Their last values are remembered for the program's run.
#include <QDialog>

#include <functional>
#include <memory>

#include "editor/add_commands.h"
#include "vexoui/commands.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vexo {

enum AddCommandId : int {
  ID_ADD_ROOM = 32777, ID_ADD_BUILDING = 32778, ID_ADD_WINDOORS = 32779, ID_ADD_FACE = 32781, ID_ADD_EDGE = 32782,
  ID_SPLIT_FACE = 32783, ID_SPLIT_EDGE = 32784, ID_DELETE_OBJECT = 32785, ID_ADD_OPENING = 32817,
  ID_INSERT_WINDOOR = 32904, ID_ADD_PVARRAY = 32947,
};

class BuildingDialog : public QDialog {
  Q_OBJECT
 public:
  // The origin starts at the reference point; extents and rotation as last used.
  BuildingDialog(const EditCommands::BuildingSpec& start, QWidget* parent = nullptr);
  const EditCommands::BuildingSpec& wanted() const { return request_; }
  void accept() override;

 private:
  bool exchange(bool saving);
  EditCommands::BuildingSpec request_;
  QLineEdit *building_, *room_, *x_, *y_, *z_, *rotation_, *dx_, *dy_, *height_;
};

class SpaceDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SpaceDialog(double projection, QWidget* parent = nullptr);
  EditCommands::Shape shape() const { return shape_; }
  double projection() const { return projection_; }
  std::string name() const { return name_; }
  void choose(EditCommands::Shape shape);
  void accept() override;

 private:
  EditCommands::Shape shape_ = EditCommands::Shape::Box;
  double projection_;
  std::string name_;
  QLineEdit *nameEdit_, *projectionEdit_;
  QCheckBox* shapes_[4];
};

class SplitEdgeDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SplitEdgeDialog(double length, QWidget* parent = nullptr);
  double length() const { return length_; }
  void accept() override;

 private:
  double length_;
  QLineEdit* edit_;
};

class WindoorDialog : public QDialog {
  Q_OBJECT
 public:
  WindoorDialog(int kind, std::unique_ptr<EditCommands::WindoorBatch> batch, QWidget* parent = nullptr);
  ~WindoorDialog() override;
  QPushButton* applyButton() const { return apply_; }
  EditCommands::WindoorBatch& batch() { return *batch_; }
  // "Apply": one batch of items unless applied since the last edit.
  bool onApply();
  void accept() override;

 private:
  std::unique_ptr<EditCommands::WindoorBatch> batch_;
  EditCommands::WindoorLayout layout_;
  bool applied_ = false;
  QLineEdit *name_, *width_, *height_, *offset_, *distance_, *xItems_, *xSpacing_, *yItems_, *ySpacing_;
  QPushButton* apply_;
};

class InsertWindoorDialog : public QDialog {
  Q_OBJECT
 public:
  InsertWindoorDialog(const QString& wall, QWidget* parent = nullptr);
  bool windoor() const { return windoor_; }
  void accept() override;

 private:
  bool windoor_ = true;
  QLineEdit *dt_, *dt0_;
  QPushButton *windoorButton_, *openingButton_;
};

// Insert > Project: the project to insert with its origin, scales and rotation.
class CInsertBldgDlg : public QDialog {
  Q_OBJECT
 public:
  struct Values {
    QString path;
    double origin[3] = {0, 0, 0};
    double scale[3] = {1, 1, 1};
    double rotation = 0;  // degrees
  };
  // The origin starts at the reference point.
  explicit CInsertBldgDlg(const Vector& refPoint, QWidget* parent = nullptr);
  const Values& values() const { return values_; }
  // "Project...": the file to insert.
  void OnProject();
  void accept() override;

 private:
  Values values_;
  QLineEdit *origin_[3], *scale_[3], *rotation_;
  QLabel* path_;
  QPushButton* insert_;
};

// The commands of the plan view that add, split and delete, with their dialogs.
class AddCommandsTarget : public vui::CommandTarget {
 public:
  AddCommandsTarget(EditorFrame& frame, std::function<EditHooks()> hooks, QWidget* parent)
      : frame_(frame), hooks_(std::move(hooks)), parent_(parent) {}
  std::function<Vector()> refPoint;       // the RefPoint marker
  std::function<Vector()> viewDirection;  // from the Eye to the ViewPoint
  std::function<bool()> planViewActive;   // the commands reach the plan view only while it is active
  std::function<bool()> planMode;         // the plan views are shown (not the sun or simulation)

  bool updateCommand(int id, vui::CommandState& state) override;
  bool runCommand(int id) override;
  void refusedCommand(int id) override;

 private:
  EditorFrame& frame_;
  std::function<EditHooks()> hooks_;
  QWidget* parent_;
};

}  // namespace vexo

#pragma once
// The dialogs of the space, window, door and building element commands. The caller fills the
// public members before the run and reads them after OK.
#include <QDialog>
#include <QString>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

namespace cadora {

class PlanLineList;
class PlanSpaceList;

// A dialog whose controls are filled from its members when it starts.
class ModalDialog : public QDialog {
  Q_OBJECT
 public:
  using QDialog::QDialog;
  virtual void load() {}
};

// Fills the dialog and runs it modally; tests install a runner that drives it instead of a
// person (the runner gets the filled dialog and answers the result).
int RunModal(ModalDialog& dialog);
void SetDialogRunner(std::function<int(ModalDialog&)> runner);

class SpaceDialog : public ModalDialog {
  Q_OBJECT
 public:
  explicit SpaceDialog(QWidget* parent = nullptr);
  void load() override;
  void accept() override;

  std::string name;
  int type = 0;  // 0 heated, 1 unheated
  double area = 0, volume = 0;

 private:
  QLineEdit* name_;
  QComboBox* type_;
  QLabel *area_, *volume_;
};

// The spaces with their areas, volumes, faces, windows and doors as a tree.
class SpaceTreeDialog : public ModalDialog {
  Q_OBJECT
 public:
  SpaceTreeDialog(const PlanLineList& faces, const PlanSpaceList& spaces, double height, QWidget* parent = nullptr);
  QTreeWidget* tree() const { return tree_; }

 private:
  QTreeWidget* tree_;
};

class WinDoorDialog : public ModalDialog {
  Q_OBJECT
 public:
  enum Mode { kDoor = 0, kWindow = 1, kFace = 2 };
  explicit WinDoorDialog(QWidget* parent = nullptr);
  void load() override;
  void accept() override;

  std::string id;
  double height = 0, offset = 0;
  std::string element;
  int mode = kWindow;

 private:
  QLineEdit *id_, *height_, *offset_;
  QLabel* element_;
};

class BuildElementDialog : public ModalDialog {
  Q_OBJECT
 public:
  explicit BuildElementDialog(QWidget* parent = nullptr);
  void load() override;
  void accept() override;

  std::string element, space;
  int floor = 0, ceiling = 0;  // 0 clear, 1 checked, 2 indeterminate

 private:
  QLabel *element_, *space_;
  QCheckBox *floor_, *ceiling_;
};

}  // namespace cadora

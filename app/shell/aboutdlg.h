#pragma once
// The About box: the product and its version on the header band, the system, the contact links
// and the program's loaded modules.
#include <QDialog>

class QLabel;
class QTreeWidget;

namespace vexo {

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

  QTreeWidget* modules() const { return modules_; }
  QLabel* versionText() const { return version_; }
  QLabel* systemText() const { return system_; }

  // The version text without the product's name: "Version 5.0.0.1".
  static QString VersionText();
  // The operating system as the desktop names it, with its kernel.
  static QString SystemText();
  // The files of the program and of every library loaded into it.
  static QStringList LoadedModules();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* version_;
  QLabel* system_;
  QTreeWidget* modules_;
};

}  // namespace vexo

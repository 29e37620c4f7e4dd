#pragma once
// Other programs attached to the main program: up to sixteen entries above Tools > Setup and on
// the tool bar, each started with an argument vector, optionally with the project saved first
// and its path as the one argument. The list lives in the profile's section "Applications".
#include <QDialog>
#include <QIcon>
#include <QString>

#include <vector>

#include "vexoui/commands.h"

class QCheckBox;
class QPushButton;
class QTreeWidget;

namespace vexo {

class CSplitterFrame;

class ExternalAppList {
 public:
  struct Entry {
    QString path;
    QString name;       // the file name up to its first "."
    int command = 0;    // 32787 + position while on the menu, else 0
    int passModel = 0;  // 1: save the project and pass its path
    QIcon icon;
  };
  static constexpr int kMaxEntries = 16;

  // Reads the list ("Application1", ... up to the first missing number).
  ExternalAppList(CSplitterFrame* frame, vui::Commands& commands);
  ~ExternalAppList();
  ExternalAppList(const ExternalAppList&) = delete;
  ExternalAppList& operator=(const ExternalAppList&) = delete;

  // Writes the list back in menu order.
  void Save();
  // "path" or "path;flag"; false for a path listed already (any case) or a full list.
  bool Add(const QString& text);
  bool Remove(int index);
  bool MoveUp(int index);
  bool MoveDown(int index);
  std::vector<Entry>& entries() { return entries_; }

  void BuildMenu();
  void RemoveMenu();
  bool menuStale() const { return stale_; }
  bool Launch(int command);
  bool IsEnabled(int command) const;

 private:
  CSplitterFrame* frame_;
  vui::Commands& commands_;
  std::vector<Entry> entries_;
  QAction* separator_ = nullptr;
  bool stale_ = true;
  bool retirePending_ = false;
};

// "Application Config": the list with its name and path columns, the pass-model check box and
// the buttons that edit the list in place.
class CAppConfigDlg : public QDialog {
  Q_OBJECT
 public:
  CAppConfigDlg(ExternalAppList& list, QWidget* parent = nullptr);

  QTreeWidget* list() const { return list_; }
  QCheckBox* passModel() const { return pass_; }
  QPushButton* addButton() const { return add_; }
  void OnAdd();
  void OnRemove();
  void OnMove(bool up);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Fill(int select);
  int Selected() const;

  ExternalAppList& apps_;
  QTreeWidget* list_;
  QCheckBox* pass_;
  QPushButton* add_;
  QPushButton* remove_;
  QPushButton* up_;
  QPushButton* down_;
};

}  // namespace vexo

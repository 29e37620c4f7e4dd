#pragma once
// The components database window: kinds and sections of the database, the list of entries
// that can be dragged into the host program, the property tree of the selected entry, and the
// commands that open the editor sheet.
#include <QDialog>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>

#include "platform/settings.h"
#include "zandb5/edit.h"
#include "zandb5/sfb.h"
#include "zandb5/zandb.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class Comp2Model;

namespace zandb {

class CEditSheet;

// Makes ZanDB::Setup open this window; `application` names the host's profile, where the
// window keeps its settings (section "StovaSettings").
void InstallWindow(const std::string& application = "ZanView");
// The window's settings section in the host's profile.
plat::Profile& HostProfile();
// The process-wide "Show Amount" flag: the element and material sheets show the amount and
// environment pages.
bool ShowAmount();
void SetShowAmount(bool on);
// Adds the window, its sheets and dialogs to the screenshot catalogue, filled from the database
// that `path` answers.
void AddWindowScreens(std::function<std::string()> path);

// A list whose rows carry model objects that can be dragged to other lists and trees of the
// program. The drag carries a fresh object each time: what a receiver takes is its own.
class CDragListCtrl : public QTreeWidget {
  Q_OBJECT
 public:
  explicit CDragListCtrl(QWidget* parent = nullptr);
  bool dragEnabled = false;
  bool dropOnSelf = false;
  // The object a drag of `row` hands over (the window makes it): null refuses the drag.
  std::function<STEPheader*(int row)> takeObject;
  // The drag data of a row, as a drag starts with it; null when the row gives nothing.
  QMimeData* dragData(int row);
  // A drop of another list's object on this one (row -1 below the last row).
  virtual long OnDropItem(int row, STEPheader* object);

 protected:
  void startDrag(Qt::DropActions actions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// A tree that takes dropped model objects: the item under the pointer is selected, then
// OnDropItem runs once the drop event is over.
class CDropTreeCtrl : public QTreeWidget {
  Q_OBJECT
 public:
  explicit CDropTreeCtrl(QWidget* parent = nullptr);
  virtual long OnDropItem(long wParam, STEPheader* object);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// A list that reorders its own rows by dragging; `orderChanged` tells the new index.
class CDragLocalListCtrl : public QTreeWidget {
  Q_OBJECT
 public:
  explicit CDragLocalListCtrl(QWidget* parent = nullptr);
  // Moves row `source` in front of row `target` (-1: nothing moves); answers the final index,
  // -1 when nothing was dropped on a row.
  int MoveRow(int source, int target);

 signals:
  void orderChanged(int index);

 protected:
  void dropEvent(QDropEvent* event) override;
};

// Where a row dragged from `source` onto `target` ends in a list of `count` rows: the final
// index, -1 when it was not dropped on a row.
int ReorderIndex(int source, int target, int count);

class CZanDBWindow : public QDialog, public CZanDBDlg {
  Q_OBJECT
 public:
  explicit CZanDBWindow(plat::WindowHandle host);
  ~CZanDBWindow() override;

  bool OpenDatabase(const std::string& path) override;
  void ShowWindow(int cmd) override;
  void BringToTop() override;
  void SelectSection(int section, const char* sfb) override;
  void EnableApply(bool on) override;

  // ---- What the window does ------------------------------------------------------------
  void SelectEntry(int kind, const std::string& sfb);
  void Refresh();
  void ShowSelection();
  bool FindMaterial(const std::string& sfb);
  void OnKindChanged(int kind);
  void OnSectionChanged(int index);
  void OnNew();
  void OnCopy();
  void OnEdit();
  void OnDelete();
  void OnApply();
  void OnKeepOnTop(bool on);
  void OnAbout();

  // The transactions of the editor sheet.
  void NewMaterial(CEditSheet& sheet, bool copy);
  void EditMaterial(CEditSheet& sheet, bool raise);
  void NewElement(CEditSheet& sheet);
  void EditElement(CEditSheet& sheet);
  void CopyElement();
  // The pages of an edit of the material (element) the material (element) set stands on.
  void AddMaterialPages(CEditSheet& sheet);
  void AddElementPages(CEditSheet& sheet);
  // Runs a sheet modally; tests install a runner that drives it instead.
  static void SetSheetRunner(std::function<int(QDialog&)> runner);
  static int RunDialog(QDialog& dialog);

  int Kind() const { return kind_; }
  int SelectedIndex() const { return selected_; }
  SfbNumberSet& Numbers() { return numbers_; }
  CDragListCtrl* list() const { return list_; }
  QTreeWidget* propertyTree() const { return tree_; }
  QComboBox* kindCombo() const { return kindCombo_; }
  QComboBox* sectionCombo() const { return sectionCombo_; }
  // The model object of a list row (the window's own, until it is handed over).
  STEPheader* RowObject(int row) const;
  // Hands a row's object over and gives the row a fresh one.
  STEPheader* TakeRowObject(int row);
  Comp2Model* PrivateModel() const { return model_.get(); }
  static const char* const kSections[2][23];
  static const int kSectionCount[2];

 protected:
  void OnFinalRelease() override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void fillSections();
  void buildElementTree();
  void buildMaterialTree();
  bool updatable(int kind);
  STEPheader* makeObject(const std::string& sfb, const std::string& name);
  void saveSize();
  void updateButtons();
  QTreeWidgetItem* value(QTreeWidgetItem* parent, const QString& text);

  plat::WindowHandle host_;
  std::unique_ptr<Comp2Model> model_;
  int remembered_[2] = {0, 0};
  int kind_ = 0;
  int selected_ = -1;
  bool busy_ = false;
  std::string select_;
  SfbNumberSet numbers_;
  bool expanded_[10] = {};
  int sizeTimer_ = 0;
  bool initialised_ = false;

  QPushButton *about_, *new_, *copy_, *edit_, *delete_, *apply_;
  QCheckBox *keepOnTop_, *showAmount_;
  QGroupBox* group_;
  CDragListCtrl* list_;
  QComboBox *kindCombo_, *sectionCombo_;
  QTreeWidget* tree_;
};

}  // namespace zandb

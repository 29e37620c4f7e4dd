#pragma once
// The plain dialogs of the editors: room temperature sets, sites and grounds. Each lists the
// entities of its type with the same entity choice as the sheets' pages.
#include <QDialog>

#include "sheet.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zed {

class CEntityDialog : public QDialog {
  Q_OBJECT
 public:
  CEntityDialog(const QString& caption, int type, std::vector<FieldSpec> fields, ModelJournal& journal,
                STEPmodel* model, QWidget* parent);

  EntityCombo* chooser() const { return chooser_; }
  FieldForm& form() { return form_; }
  STEPheader* current() const { return current_; }
  std::vector<STEPheader*>& list() { return list_; }
  ModelJournal& journal() { return journal_; }
  STEPmodel* model() const { return model_; }
  QWidget* field(const QString& name) const;
  void setHelpTopic(const char* topic) { help_ = topic; }

  virtual void Show(STEPheader* entity);
  virtual bool Store(STEPheader* entity);
  virtual void Fill();
  virtual void Enable();
  virtual void onNew() = 0;
  virtual void onCopy() {}
  virtual void onDelete() = 0;
  void onSelect(int index);
  // Every entity of exactly the dialog's type (or another), deleted ones left out.
  std::vector<STEPheader*> EntitiesOf(int type) const;

  void accept() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool exchange(bool saving);
  // Lays out the fields and `extra` under the entity choice, then OK and Cancel.
  void finishLayout(QWidget* extra = nullptr);

  STEPheader* current_ = nullptr;
  std::vector<STEPheader*> list_;
  bool noneEntry_ = false;  // "(None)" heads the list

 private:
  int type_;
  ModelJournal& journal_;
  STEPmodel* model_;
  EntityCombo* chooser_;
  FieldForm form_;
  const char* help_ = nullptr;
};

class CRoomTempDlg : public CEntityDialog {
  Q_OBJECT
 public:
  CRoomTempDlg(Room* room, ModelJournal& journal, QWidget* parent = nullptr);
  void onNew() override;
  void onCopy() override;
  void onDelete() override;
  void Fill() override;
  void Enable() override;

 private:
  Room* room_;
};

class CGroundDlg : public CEntityDialog {
  Q_OBJECT
 public:
  // `preselected`: the ground to show when none represents `cell`.
  CGroundDlg(Building* building, Ground* preselected, Cell* cell, ModelJournal& journal, QWidget* parent = nullptr);
  bool Store(STEPheader* entity) override;
  void onNew() override;
  void onCopy() override;
  void onDelete() override;

 private:
  Ground* made();
};

class CSiteDlg : public CEntityDialog {
  Q_OBJECT
 public:
  CSiteDlg(Building* building, const QString& folder, ModelJournal& journal, QWidget* parent = nullptr);
  void Show(STEPheader* entity) override;
  bool Store(STEPheader* entity) override;
  void Fill() override;
  void Enable() override;
  void onNew() override;
  void onDelete() override;
  void onBrowse();
  void onGround();
  void accept() override;
  QLineEdit* path() const { return path_; }

 private:
  Site* site() const { return static_cast<Site*>(current_); }
  Building* building_;
  QString folder_;
  FieldForm location_;
  QLineEdit* path_;
  QLabel* locationName_;
  QLabel* groundName_;
  QPushButton* browse_;
  QPushButton* ground_;
};

}  // namespace zed

#pragma once
// The entity choice of every editor page and dialog: an editable, sorted combo box of the
// entities of one type (the entity as item data), its New, Copy and Delete buttons and the label
// of the entity linked into the system. The combo's edit field renames the current entity.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>

class STEPheader;

namespace zed {

// How a rename is checked against the other entries (case is ignored by all).
enum class RenameRule {
  Prefix,  // refused when another entry begins with the new name
  Exact,   // refused when another entry is the new name
  Free,    // never refused
};

class EntityComboBox : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;
  void showPopup() override;
 signals:
  void aboutToDrop();
  // Focus leaves, or Enter ends the edit: sent before the box matches its text to an entry.
  void aboutToFinish();

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

class EntityCombo : public QWidget {
  Q_OBJECT
 public:
  explicit EntityCombo(QWidget* parent = nullptr, bool withApplied = true);

  EntityComboBox* combo() const { return combo_; }
  QPushButton* newButton() const { return new_; }
  QPushButton* copyButton() const { return copy_; }
  QPushButton* deleteButton() const { return delete_; }
  QLabel* applied() const { return applied_; }

  // Empties the list; adds one entry (sorted) per entity; "(None)"-like entries carry null.
  void clear();
  int addEntry(const QString& text, STEPheader* entity);
  STEPheader* entityAt(int index) const;
  int indexOf(const STEPheader* entity) const;
  // Shows `text` in the edit field (and selects its entry when there is one).
  void showText(const QString& text);
  void select(const STEPheader* entity);
  QString text() const;
  void setAppliedText(const QString& text);

  void setRenameRule(RenameRule rule) { rule_ = rule; }
  int renameIndex() const { return renameIndex_; }
  void resetRename() { renameIndex_ = -1; }
  // Ends a rename under way (as leaving the field or dropping the list does).
  void commitRename();

  // Set by the owner: the current entity; whether it may be renamed (false: refused);
  // the rename itself.
  std::function<STEPheader*()> current;
  std::function<bool(STEPheader*)> mayRename;
  std::function<void(STEPheader*, const QString&)> rename;

 signals:
  void chosen(int index);  // the user picked an entry from the list
  void newClicked();
  void copyClicked();
  void deleteClicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onEdited(const QString& text);

  EntityComboBox* combo_;
  QPushButton* new_;
  QPushButton* copy_;
  QPushButton* delete_;
  QLabel* applied_ = nullptr;
  RenameRule rule_ = RenameRule::Prefix;
  int renameIndex_ = -1;
  QString shown_;  // the edit text before the user's edit
};

}  // namespace zed

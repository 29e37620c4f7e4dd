/*
 * An entity chooser: an editable combo box whose entries stay sorted case-insensitively and carry
 * their entity's pointer as item data, New, Copy and Delete buttons that only emit signals, and an
 * optional label beside them. Renaming takes two steps. On the first keystroke, onEdited finds the
 * entry whose text matches shown_, the last name shown. When the list drops, Enter is pressed or
 * focus leaves the box or its edit field, commitRename checks the name, calls the owner's rename
 * and re-inserts the entry at its sorted place. The owner must set current for a rename to be
 * committed.
 */
#include "entitycombo.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>

#include "koda/koda.h"
#include "sheet.h"
#include "vexoui/questions.h"

namespace zed {

void EntityComboBox::showPopup() {
  // Sent before the list opens, so a pending rename is settled and the list shows the new name.
  emit aboutToDrop();
  QComboBox::showPopup();
}

// The box picks the entry whose name the edit field holds when the edit ends; a rename under
// way must be settled before, or a name in use would switch the page to that other entity.
void EntityComboBox::focusOutEvent(QFocusEvent* event) {
  emit aboutToFinish();
  QComboBox::focusOutEvent(event);
}

void EntityComboBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) emit aboutToFinish();
  QComboBox::keyPressEvent(event);
}

EntityCombo::EntityCombo(QWidget* parent, bool withApplied)
    : QWidget(parent), combo_(new EntityComboBox(this)), new_(new QPushButton(tr("&New"), this)),
      copy_(new QPushButton(tr("Copy"), this)), delete_(new QPushButton(tr("&Delete"), this)) {
  combo_->setObjectName("entity");
  combo_->setEditable(true);
  // Typed text never becomes a new item; items change only through addEntry and commitRename.
  combo_->setInsertPolicy(QComboBox::NoInsert);
  combo_->setMinimumContentsLength(22);
  // Typing names an entity; completing it to another entry's name would only invite a clash.
  combo_->setCompleter(nullptr);
  new_->setObjectName("new");
  copy_->setObjectName("copy");
  delete_->setObjectName("delete");
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(combo_, 0, 0, 1, 3);
  grid->addWidget(new_, 1, 0);
  grid->addWidget(copy_, 1, 1);
  grid->addWidget(delete_, 1, 2);
  if (withApplied) {
    applied_ = new QLabel(this);
    applied_->setObjectName("applied");
    // The label spans both rows of the last column and takes the spare width.
    grid->addWidget(applied_, 0, 3, 2, 1);
    grid->setColumnStretch(3, 1);
  }
  connect(combo_->lineEdit(), &QLineEdit::textEdited, this, &EntityCombo::onEdited);
  connect(combo_, &QComboBox::activated, this, [this](int index) {
    // Remembering the picked name lets the next edit find this entry as the one being renamed.
    shown_ = combo_->itemText(index);
    emit chosen(index);
  });
  connect(combo_, &EntityComboBox::aboutToDrop, this, &EntityCombo::commitRename);
  connect(combo_, &EntityComboBox::aboutToFinish, this, &EntityCombo::commitRename);
  // Focus leaving the edit field also commits; a second commit finds renameIndex_ reset and does
  // nothing.
  combo_->lineEdit()->installEventFilter(this);
  connect(new_, &QPushButton::clicked, this, &EntityCombo::newClicked);
  connect(copy_, &QPushButton::clicked, this, &EntityCombo::copyClicked);
  connect(delete_, &QPushButton::clicked, this, &EntityCombo::deleteClicked);
}

bool EntityCombo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == combo_->lineEdit() && event->type() == QEvent::FocusOut) commitRename();
  return QWidget::eventFilter(watched, event);
}

void EntityCombo::clear() {
  const QSignalBlocker block(combo_);
  combo_->clear();
  // The saved index would point into the emptied list, so the rename under way is dropped.
  renameIndex_ = -1;
}

int EntityCombo::addEntry(const QString& text, STEPheader* entity) {
  const QSignalBlocker block(combo_);
  int at = 0;
  while (at < combo_->count() && QString::compare(combo_->itemText(at), text, Qt::CaseInsensitive) <= 0) ++at;
  combo_->insertItem(at, text, QVariant::fromValue(reinterpret_cast<quintptr>(entity)));
  return at;
}

STEPheader* EntityCombo::entityAt(int index) const {
  // Out of range gives null, as does an entry added with a null entity.
  if (index < 0 || index >= combo_->count()) return nullptr;
  return reinterpret_cast<STEPheader*>(combo_->itemData(index).value<quintptr>());
}

int EntityCombo::indexOf(const STEPheader* entity) const {
  for (int i = 0; i < combo_->count(); ++i)
    if (entityAt(i) == entity && combo_->itemData(i).isValid()) return i;
  return -1;
}

void EntityCombo::showText(const QString& text) {
  const QSignalBlocker block(combo_);
  combo_->setEditText(text);
  shown_ = text;
}

void EntityCombo::select(const STEPheader* entity) {
  const QSignalBlocker block(combo_);
  const int at = entity ? indexOf(entity) : -1;
  combo_->setCurrentIndex(at);
  // A null or unlisted entity leaves no entry selected and the field empty.
  if (at < 0) combo_->setEditText(QString());
  else combo_->setEditText(combo_->itemText(at));
  shown_ = combo_->currentText();
}

QString EntityCombo::text() const { return combo_->currentText(); }

void EntityCombo::setAppliedText(const QString& text) {
  if (applied_) applied_->setText(text);
}

// The first edit of a rename finds the entry being renamed by the name it had.
void EntityCombo::onEdited(const QString&) {
  // Only the first edit looks the entry up; later keystrokes keep the same index.
  if (renameIndex_ >= 0) return;
  for (int i = 0; i < combo_->count(); ++i) {
    if (QString::compare(combo_->itemText(i), shown_, Qt::CaseInsensitive) == 0) {
      renameIndex_ = i;
      return;
    }
  }
  // No entry holds the shown name: the typing is undone and refused with a beep.
  showText(QString());
  vui::Beep();
}

void EntityCombo::commitRename() {
  // An index outside the current list ends the rename without any change.
  if (renameIndex_ < 0 || renameIndex_ >= combo_->count()) {
    renameIndex_ = -1;
    return;
  }
  STEPheader* entity = current ? current() : nullptr;
  if (!entity) return;
  const QString name = combo_->currentText();
  bool clash = false;
  if (rule_ != RenameRule::Free) {
    for (int i = 0; i < combo_->count() && !clash; ++i) {
      // The entry being renamed never clashes with itself. Prefix example: renaming to Heat
      // clashes with another entry named Heat 10, which Exact would allow.
      if (i == renameIndex_) continue;
      const QString other = combo_->itemText(i);
      clash = rule_ == RenameRule::Prefix ? other.startsWith(name, Qt::CaseInsensitive)
                                          : QString::compare(other, name, Qt::CaseInsensitive) == 0;
    }
  }
  // The owner's refusal counts as a clash.
  if (mayRename && !mayRename(entity)) clash = true;
  QString text = name;
  if (clash) {
    vui::Beep();
    // A refused name is put back to the entity's current name. An accepted one shows the name as
    // it is after rename, which may differ from what was typed, and without a rename function the
    // typed text is only shown.
    text = Name(entity);
  } else if (rename) {
    rename(entity, name);
    text = Name(entity);
  }
  // The entry keeps its own item data, and it is removed and re-added so that it sorts under its
  // new text.
  const QVariant data = combo_->itemData(renameIndex_);
  {
    const QSignalBlocker block(combo_);
    combo_->removeItem(renameIndex_);
  }
  const int at = addEntry(text, reinterpret_cast<STEPheader*>(data.value<quintptr>()));
  {
    const QSignalBlocker block(combo_);
    combo_->setCurrentIndex(at);
    combo_->setEditText(text);
  }
  shown_ = text;
  renameIndex_ = -1;
}

}  // namespace zed

/*
 * Builds the Insert Default Options dialog, with one checkable row per default category, all
 * unticked at first, plus Invert, OK and Cancel buttons. Invert flips every tick. OK copies the
 * ticks into the options array in category order before the dialog closes. F1 posts a help request
 * instead of reaching the dialog.
 */
#include "defaultoptions.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "vexoui/propertysheet.h"

namespace vexo {

DefaultOptions::DefaultOptions(QWidget* parent) : QDialog(parent) {
  setObjectName("defaultOptions");
  setWindowTitle(QStringLiteral("Insert Default Options"));
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  list_->setObjectName("categories");
  // Rows follow the order of kDefaultCategories, so row i in accept maps to option i.
  for (const char* label : kDefaultCategories) {
    auto* item = new QListWidgetItem(QString::fromLatin1(label), list_);
    // Rows can be ticked but not selected, so the check box is all that matters.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  layout->addWidget(list_);
  auto* warning = new QLabel(QStringLiteral("Check the Categories to OVERWRITE existing Building Elements and Finishes"), this);
  warning->setObjectName("overwriteNote");
  warning->setWordWrap(true);
  warning->setStyleSheet(QStringLiteral("color: #c00000"));
  layout->addWidget(warning);
  layout->addWidget(new QLabel(QStringLiteral("Click Invert button to invert all check marks"), this));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QPushButton* invert = buttons->addButton(QStringLiteral("Invert"), QDialogButtonBox::ActionRole);
  invert->setObjectName("invert");
  connect(invert, &QPushButton::clicked, this, [this] {
    for (int i = 0; i < list_->count(); ++i) {
      QListWidgetItem* item = list_->item(i);
      item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void DefaultOptions::accept() {
  // The array holds 11 entries, so the copy stops at 11 even if the list held more rows.
  for (int i = 0; i < list_->count() && i < 11; ++i) options_[i] = list_->item(i)->checkState() == Qt::Checked;
  QDialog::accept();
}

void DefaultOptions::keyPressEvent(QKeyEvent* event) {
  // The key is consumed here and never reaches QDialog's own handling.
  if (event->key() == Qt::Key_F1) {
    vui::PostHelpRequest("kestra\\insert_default_options.htm");
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace vexo

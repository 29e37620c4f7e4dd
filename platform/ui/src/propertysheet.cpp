/*
 * Runs a tabbed dialog of pages that load their fields on first activation, save and check them
 * when left, and commit them on Apply or OK. The sheet tracks the active page itself and brackets
 * its own tab changes with switching_, so only user clicks go through setActivePage. There a page
 * that fails its check keeps the tab and focuses its failing field. F1 posts the active page's
 * topic to the window given to SetHelpWindow.
 */
#include "vexoui/propertysheet.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/messages.h"
#include "vexoui/dataexchange.h"
#include "vexoui/messages.h"

namespace vui {
namespace {
plat::WindowHandle g_helpWindow = 0;
}

void SetHelpWindow(plat::WindowHandle handle) { g_helpWindow = handle; }

bool PostHelpRequest(const char* topic) {
  static const unsigned help = plat::RegisterWindowMessage(msg::kF1Help);
  if (!topic || help == 0) return false;
  // The topic travels as the pointer itself, so its text must stay alive until the message is
  // received.
  return plat::PostMessage(g_helpWindow, help, 0, reinterpret_cast<plat::LParam>(topic));
}

// ---- Page ------------------------------------------------------------------------------

PropertyPage::PropertyPage(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {}

// Loads fields when saving is false, stores and checks them when true, and records the field that
// failed.
bool PropertyPage::updateData(bool saving) {
  DataExchange dx(saving);
  exchange(dx);
  lastFailed_ = dx.failedField();
  return dx.ok();
}

void PropertyPage::setModified(bool modified) {
  if (modified_ == modified) return;
  modified_ = modified;
  emit modifiedChanged(modified);
  // Apply then reflects whether any page is modified.
  if (sheet_) sheet_->updateApplyButton();
}

void PropertyPage::onInitPage() { updateData(false); }
bool PropertyPage::onSetActive() { return true; }
bool PropertyPage::onKillActive() { return updateData(true); }
bool PropertyPage::onApply() {
  setModified(false);
  return true;
}

// ---- Sheet -----------------------------------------------------------------------------

PropertySheet::PropertySheet(const QString& caption, QWidget* parent)
    : QDialog(parent), tabs_(new QTabWidget(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply,
                                    this)) {
  setWindowTitle(caption);
  tabs_->setObjectName("pages");
  buttons_->setObjectName("buttons");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(buttons_);
  okButton()->setObjectName("ok");
  cancelButton()->setObjectName("cancel");
  applyButton()->setObjectName("apply");
  applyButton()->setEnabled(false);
  connect(buttons_, &QDialogButtonBox::accepted, this, &PropertySheet::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &PropertySheet::reject);
  connect(applyButton(), &QPushButton::clicked, this, [this] { apply(); });
  connect(tabs_, &QTabWidget::currentChanged, this, &PropertySheet::onTabChanged);
}

void PropertySheet::addPage(PropertyPage* page) {
  page->sheet_ = this;
  pages_.push_back(page);
  switching_ = true;  // adding the first tab makes it current; it is activated when shown
  tabs_->addTab(page, page->title());
  switching_ = false;
  // A page added after showing activates page 0 if nothing is active yet.
  if (isVisible() && active_ < 0) activate(0);
}

PropertyPage* PropertySheet::activePage() const { return active_ >= 0 ? pages_[active_] : nullptr; }
int PropertySheet::activeIndex() const { return active_; }

QPushButton* PropertySheet::okButton() const { return buttons_->button(QDialogButtonBox::Ok); }
QPushButton* PropertySheet::cancelButton() const { return buttons_->button(QDialogButtonBox::Cancel); }
QPushButton* PropertySheet::applyButton() const { return buttons_->button(QDialogButtonBox::Apply); }

void PropertySheet::activate(int index) {
  if (index < 0 || index >= pageCount()) return;
  PropertyPage* p = pages_[index];
  active_ = index;
  switching_ = true;
  tabs_->setCurrentIndex(index);
  switching_ = false;
  // onInitPage runs once per page; onSetActive runs on every activation and its result is unused.
  if (!p->shown_) {
    p->shown_ = true;
    p->onInitPage();
  }
  p->onSetActive();
}

bool PropertySheet::setActivePage(int index) {
  if (index == active_) return true;
  if (PropertyPage* old = activePage()) {
    if (!old->onKillActive()) {
      switching_ = true;
      // The tab widget has already moved, so it is moved back to the refusing page.
      tabs_->setCurrentIndex(active_);
      switching_ = false;
      if (old->lastFailed_) old->lastFailed_->setFocus(Qt::OtherFocusReason);
      return false;
    }
  }
  activate(index);
  return true;
}

void PropertySheet::onTabChanged(int index) {
  if (switching_) return;
  setActivePage(index);
}

void PropertySheet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The first show activates the current tab, or page 0.
  if (active_ < 0 && !pages_.empty()) activate(tabs_->currentIndex() < 0 ? 0 : tabs_->currentIndex());
}

void PropertySheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    // Without a topic, or if posting fails, F1 gets the dialog's default handling.
    if (PropertyPage* p = activePage(); p && PostHelpRequest(p->helpTopic())) return;
  }
  QDialog::keyPressEvent(event);
}

void PropertySheet::updateApplyButton() {
  bool any = false;
  for (PropertyPage* p : pages_) any = any || p->isModified();
  applyButton()->setEnabled(any);
}

bool PropertySheet::apply() {
  // The active page is checked first. Then each page ever shown applies in tab order, and the
  // first refusal becomes active and stops the rest.
  if (PropertyPage* p = activePage(); p && !p->onKillActive()) {
    if (p->lastFailed_) p->lastFailed_->setFocus(Qt::OtherFocusReason);
    return false;
  }
  for (int i = 0; i < pageCount(); ++i) {
    if (pages_[i]->shown_ && !pages_[i]->onApply()) {
      setActivePage(i);
      return false;
    }
  }
  updateApplyButton();
  return true;
}

void PropertySheet::accept() {
  if (!apply()) return;
  QDialog::accept();
}

void PropertySheet::reject() {
  // Only shown pages get onCancel, as apply skips pages never initialised.
  for (PropertyPage* p : pages_)
    if (p->shown_) p->onCancel();
  QDialog::reject();
}

}  // namespace vui

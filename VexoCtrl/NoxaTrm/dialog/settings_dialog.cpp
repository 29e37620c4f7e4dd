/*
 * Builds the settings window that the window module shows, reading Id and Resist through the
 * SettingsHost function table when it is constructed. On Ok it writes both values back, but only
 * when Resist parses as a finite number in the desktop's locale. The constructor calls the host's
 * lock and the destructor calls its unlock, so the controller module stays loaded for the dialog's
 * whole life. Because the dialog deletes itself on close, any way of closing it releases that
 * lock. NoxaTrmShowSettings is the C-linkage entry the controller module looks up, and it creates
 * the dialog without a parent.
 */
#include "settings_dialog.h"

#include <cmath>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "noxatrm.h"

namespace noxatrm {
namespace {

// Up to 15 significant digits in the desktop's locale, without trailing zeros.
QString Number(double v) { return QLocale().toString(v, 'g', 15); }

}  // namespace

SettingsDialog::SettingsDialog(const SettingsHost& host, QWidget* parent) : QDialog(parent), host_(host) {
  setObjectName("NoxaTrmSettings");
  setWindowTitle("VexoCtrl");
  setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  // Paired with unlock in the destructor; the tests see CanUnloadNow turn to S_OK only once the
  // dialog is gone.
  host_.lock();

  char text[128];
  // readText truncates to 127 bytes plus the terminator; the Id is Latin-1 here and again when
  // written.
  host_.readText(kIdValue.data(), text, sizeof text);
  id_ = new QLineEdit(QString::fromLatin1(text), this);
  id_->setObjectName("Id");
  // With a Danish locale, the default 0.1 shows as "0,1", and a stored "0.125000" shows as "0,125"
  // because 'g' drops trailing zeros.
  resist_ = new QLineEdit(Number(host_.readNumber(kResistValue.data(), kDefaultResist)), this);
  resist_->setObjectName("Resist");

  auto* form = new QFormLayout;
  form->addRow("Id", id_);
  form->addRow(QString::fromUtf8("Resist (m\u00B2K/W)"), resist_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("Ok", QDialogButtonBox::AcceptRole);
  ok->setObjectName("Ok");
  ok->setDefault(true);
  buttons->addButton("Cancel", QDialogButtonBox::RejectRole)->setObjectName("Cancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

SettingsDialog::~SettingsDialog() { host_.unlock(); }

// A Resist that is not a number is refused and the window stays open; nothing is written.
void SettingsDialog::accept() {
  bool ok = false;
  // Parsed in the same locale it was shown in, so "0,125" becomes 0.125 and is stored as
  // "0.125000".
  const double resist = QLocale().toDouble(resist_->text().trimmed(), &ok);
  if (!ok || !std::isfinite(resist)) {
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), "Please enter a number.", QMessageBox::Ok, this);
    box->setObjectName("NumberMessage");
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() does not block; the box deletes itself when closed while the dialog stays up with the
    // typed text.
    box->open();
    resist_->setFocus();
    resist_->selectAll();
    return;
  }
  const QByteArray id = id_->text().toLatin1();
  host_.writeText(kIdValue.data(), id.constData());
  host_.writeNumber(kResistValue.data(), resist);
  // Both writes happen before this call, which closes and so deletes the dialog.
  QDialog::accept();
}

}  // namespace noxatrm

// The module's one entry point: shows a new settings window when the program has an
// application object with windows.
extern "C" __attribute__((visibility("default"))) bool NoxaTrmShowSettings(const noxatrm::SettingsHost* host) {
  // Refuses a null host and a process whose application object is not a QApplication, including
  // one with no application object.
  if (!host || !qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  auto* dialog = new noxatrm::SettingsDialog(*host);
  dialog->show();
  dialog->raise();
  return true;
}

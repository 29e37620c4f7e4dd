/*
 * Runs the CFD export dialog. Browse picks a .cfd path and only then enables the date, hour and
 * append controls. OK asks CfdBlock for the chosen day and hour of the table's log and writes that
 * block with WriteCfdFile. The table and default name must be set before exec, as RunCfdExport
 * does. OK closes the dialog in every case except an unsimulated hour where the user chooses to
 * pick another.
 */
#include "cfddlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "cfd.h"
#include "qorn5/hourtable.h"
#include "vexoui/propertysheet.h"
#include "vexoui/questions.h"

CCfdDlg::CCfdDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Export File for CFD"));
  setObjectName("CCfdDlg");
  auto* layout = new QVBoxLayout(this);
  auto* file = new QHBoxLayout;
  file->addWidget(new QLabel(QStringLiteral("File Name"), this));
  pathLabel_ = new QLabel(this);
  pathLabel_->setObjectName("path");
  pathLabel_->setMinimumWidth(260);
  pathLabel_->setFrameShape(QFrame::StyledPanel);
  file->addWidget(pathLabel_, 1);
  auto* browse = new QPushButton(QStringLiteral("Browse.."), this);
  browse->setObjectName("browse");
  file->addWidget(browse);
  layout->addLayout(file);
  append_ = new QCheckBox(QStringLiteral("Append to file"), this);
  append_->setObjectName("append");
  layout->addWidget(append_);
  auto* box = new QGroupBox(QStringLiteral("Select a Date and Hour"), this);
  auto* grid = new QGridLayout(box);
  // The year here is fixed; only the day and month are shown and passed on.
  date_ = new QDateEdit(QDate(2001, 1, 1), box);
  date_->setObjectName("date");
  date_->setDisplayFormat(QStringLiteral("d MMMM"));
  hour_ = new QTimeEdit(QTime(0, 0), box);
  hour_->setObjectName("hour");
  // Only the hour is shown and read; the minutes stay 0.
  hour_->setDisplayFormat(QStringLiteral("HH"));
  auto* note = new QLabel(QStringLiteral("Hour 00 is at 01:00 aclock"), box);
  note->setStyleSheet(QStringLiteral("color: #c00000"));
  grid->addWidget(date_, 0, 0);
  grid->addWidget(hour_, 0, 1);
  grid->addWidget(note, 1, 0, 1, 2);
  layout->addWidget(box);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CCfdDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
  // Nothing to choose before there is a file.
  EnableChoices(false);
}

void CCfdDlg::EnableChoices(bool on) {
  for (QWidget* w : {static_cast<QWidget*>(date_), static_cast<QWidget*>(hour_), static_cast<QWidget*>(append_)})
    w->setEnabled(on);
}

void CCfdDlg::OnBrowse() {
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Save As");
  fd.filter = "Cfd File (*.cfd)|*.cfd||";
  fd.defaultSuffix = QStringLiteral("cfd");
  fd.start = defaultName_;
  fd.save = true;
  const QString chosen = vui::AskFileName(this, fd);
  if (chosen.isEmpty()) return;
  path_ = chosen;
  pathLabel_->setText(chosen);
  EnableChoices(true);
}

void CCfdDlg::accept() {
  // Without a table, a file, or a valid date and hour, OK closes the dialog and writes nothing.
  if (!table_ || path_.isEmpty() || !date_->date().isValid() || !hour_->time().isValid()) {
    QDialog::accept();
    return;
  }
  const QDate d = date_->date();
  std::string block;
  // CfdBlock fails for an hour that was not simulated. Yes returns and keeps the dialog open for
  // another choice, while No closes it.
  if (!vexo::CfdBlock(*table_->Log(), table_->GetCalendar(), d.day(), d.month(), hour_->time().hour(), block)) {
    if (vui::MessageBox(this, QStringLiteral("The date is not simulated\nSelect another date"), {},
                        plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES)
      return;
    QDialog::accept();
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool written = vexo::WriteCfdFile(path_.toStdString(), block, append_->isChecked());
  // The busy cursor is restored before any error message appears.
  QApplication::restoreOverrideCursor();
  if (!written)
    vui::MessageBox(this, QStringLiteral("The file could not be created"), {}, plat::MB_OK | plat::MB_ICONERROR);
  QDialog::accept();
}

void CCfdDlg::keyPressEvent(QKeyEvent* event) {
  // F1 posts the help request for the CFD page instead of passing the key on.
  if (event->key() == Qt::Key_F1) {
    vui::PostHelpRequest("qorn5\\cfd-export.htm");
    return;
  }
  QDialog::keyPressEvent(event);
}

// The dialog lives on the stack and exec blocks until it closes, so the table reference must stay
// valid only that long.
void RunCfdExport(QWidget* parent, HourTable& table, const QString& projectName) {
  CCfdDlg dlg(parent);
  dlg.SetTable(&table);
  dlg.SetDefaultName(projectName);
  dlg.exec();
}

/*
 * Builds the non-modal ECORB window and acts as the RunHost that an assessment run reports to. The
 * constructor derives the run paths from the host program and the model's name. It lays out the
 * action buttons, a read-only progress box and a 14 by 3 grid of plain-text labels, and connects
 * Start to RunAssessment with the model, the paths and the window itself. During a run,
 * ProgressLine, ResultRow, ShowLeftOut and Message write into those widgets. Each repaints at
 * once, so the text shows before control goes back to the event loop.
 */
#include "ecorbdialog.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include "zanmdl/entities.h"

namespace lca {

namespace {
// Each byte becomes one character, so texts are read as Latin-1, not UTF-8; the explicit length
// also keeps any embedded zero bytes.
QString FromLatin(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

EcorbDialog::EcorbDialog(ZanTotalModel* model, const std::string& hostProgram, QWidget* parent)
    : QDialog(parent), model_(model) {
  setWindowTitle("ECORB");
  // Close goes through reject, and with this attribute that deletes the window, so each window
  // opened without a parent frees itself.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  // A model without a name gives PathsFor an empty project name; the window tests show
  // "/data/Work/House.vexoxml" giving the output "/data/Work/House.xml".
  paths_ = PathsFor(hostProgram, model && model->Name() ? model->Name() : "");

  auto* actions = new QGroupBox("Actions");
  start_ = new QPushButton("Start");
  start_->setDefault(true);
  close_ = new QPushButton("Close");
  openOutput_ = new QPushButton("Open output");
  openLog_ = new QPushButton("Open log");
  keepOnTop_ = new QCheckBox("Keep on top");
  keepOnTop_->setEnabled(false);
  auto* buttons = new QHBoxLayout(actions);
  // The casts give the braced list a single element type, QWidget*, so the range-for can take it
  // as an initializer list.
  for (QWidget* w : {static_cast<QWidget*>(start_), static_cast<QWidget*>(close_), static_cast<QWidget*>(openOutput_),
                     static_cast<QWidget*>(openLog_), static_cast<QWidget*>(keepOnTop_)})
    buttons->addWidget(w);

  auto* progressBox = new QGroupBox("Progress");
  progress_ = new QPlainTextEdit;
  progress_->setObjectName("progress");
  progress_->setReadOnly(true);
  progress_->setMinimumHeight(140);
  (new QVBoxLayout(progressBox))->addWidget(progress_);

  auto* results = new QGroupBox("Main results");
  auto* grid = new QGridLayout(results);
  // Grid row r shows result number r + 1, and the labels are named row1_0 to row14_2, which is how
  // the window tests find them.
  for (int r = 0; r < 14; ++r)
    for (int c = 0; c < 3; ++c) {
      rows_[r][c] = new QLabel;
      rows_[r][c]->setObjectName(QString("row%1_%2").arg(r + 1).arg(c));
      rows_[r][c]->setTextFormat(Qt::PlainText);
      if (c == 1) rows_[r][c]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid->addWidget(rows_[r][c], r, c);
    }
  grid->setColumnStretch(0, 1);
  // What the totals leave out, so that a partial total is not read as the whole building.
  leftOut_ = new QLabel;
  leftOut_->setObjectName("leftOut");
  leftOut_->setTextFormat(Qt::PlainText);
  leftOut_->setWordWrap(true);
  // The left-out note takes grid row 14, under the fourteenth result, spanning all three columns.
  grid->addWidget(leftOut_, 14, 0, 1, 3);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(actions);
  layout->addWidget(progressBox);
  layout->addWidget(results);

  connect(start_, &QPushButton::clicked, this, &EcorbDialog::OnStart);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  connect(openOutput_, &QPushButton::clicked, this, &EcorbDialog::OnOpenOutput);
  connect(openLog_, &QPushButton::clicked, this, &EcorbDialog::OnOpenLog);
  // Number 0 clears every row, so the grid starts empty.
  ResultRow(0, "", "", "");
  resize(560, 620);
}

QString EcorbDialog::RowText(int row, int column) const {
  // Rows are counted from 1 as in ResultRow; a row or column out of range gives an empty string,
  // for example RowText(15, 0).
  return row >= 1 && row <= 14 && column >= 0 && column < 3 ? rows_[row - 1][column]->text() : QString();
}

void EcorbDialog::ProgressLine(const std::string& text) {
  // The count goes up for each appended line and ClearProgress does not reset it, so it counts
  // every line of the window's life.
  ++lines_;
  progress_->appendPlainText(FromLatin(text));
  // Keeps the newest line in view.
  progress_->verticalScrollBar()->setValue(progress_->verticalScrollBar()->maximum());
  progress_->repaint();
}

void EcorbDialog::ClearProgress() { progress_->clear(); }

void EcorbDialog::ResultRow(int n, const std::string& name, const std::string& value, const std::string& unit) {
  if (n == 0) {
    for (auto& row : rows_)
      for (QLabel* l : row) l->clear();
  } else if (n >= 1 && n <= 14) {
    rows_[n - 1][0]->setText(FromLatin(name));
    rows_[n - 1][1]->setText(FromLatin(value));
    rows_[n - 1][2]->setText(FromLatin(unit));
  } else {
    // Numbers above 14 or below 0 change nothing and skip the repaint; for example ResultRow(15,
    // ...) leaves all rows as they were.
    return;
  }
  repaint();
}

void EcorbDialog::ShowLeftOut(const std::string& text) {
  leftOut_->setText(FromLatin(text));
  repaint();
}

void EcorbDialog::Message(const std::string& text) { QMessageBox::warning(this, "ECORB", FromLatin(text)); }

// The run is synchronous and uses paths_ as they are at the click, so paths set through SetPaths
// take effect.
void EcorbDialog::OnStart() { RunAssessment(model_, paths_, *this); }

// The files are opened by the desktop's own programs; a missing file is theirs to report.
void EcorbDialog::OnOpenOutput() { QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(paths_.output))); }
void EcorbDialog::OnOpenLog() { QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(paths_.log))); }

}  // namespace lca

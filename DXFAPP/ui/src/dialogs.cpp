/*
 * Builds the program's Qt dialogs: a scale and grid dialog, a node properties dialog, an About
 * box, and a "DXF Filter" property sheet with up to four pages. Every editable dialog uses
 * vui::DataExchange twice: built with false it fills the widgets from values, built with true it
 * reads them back, and ok() decides whether the dialog may close. The filter pages all hold a
 * reference to one FilterSettings copy made by EditFilter, which writes the copy back to
 * TheFilter() only after OK. In options-only mode the stored scale and tolerance are put back
 * after the copy.
 */
#include "dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app.h"
#include "frames.h"
#include "koda/step.h"
#include "vexoui/dataexchange.h"

namespace cadora {

namespace {

// The parent widget owns the edit, so callers never delete it; the object name lets the edit be
// found by name.
QLineEdit* Edit(const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

// The connection to QDialog::accept calls the virtual slot, so overrides such as
// ScaleDialog::accept run on OK and can keep the dialog open.
QDialogButtonBox* OkCancel(QDialog* d) {
  auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
  QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return b;
}

// Fills boxes[0] to boxes[N-1] in label order, so the caller's array needs at least N entries; the
// names are prefix plus index, so "domain" and the eighth label give "domain7".
template <size_t N>
QCheckBox** Boxes(QWidget* page, QCheckBox** boxes, const char* const (&labels)[N], const char* prefix) {
  auto* layout = new QVBoxLayout(page);
  for (size_t i = 0; i < N; ++i) {
    boxes[i] = new QCheckBox(QString::fromLatin1(labels[i]), page);
    boxes[i]->setObjectName(QStringLiteral("%1%2").arg(QString::fromLatin1(prefix)).arg(i));
    layout->addWidget(boxes[i]);
  }
  layout->addStretch();
  return boxes;
}

// The int flag counts any nonzero value as checked; saving writes back only 1 or 0, so a flag of 5
// comes back as 1.
void Flag(vui::DataExchange& dx, QCheckBox* box, int& flag) {
  bool b = flag != 0;
  dx.check(box, b);
  if (dx.saving()) flag = b ? 1 : 0;
}

}  // namespace

// ---- Scale ----------------------------------------------------------------------------

ScaleDialog::ScaleDialog(double grid, double scale, QWidget* parent)
    : QDialog(parent), scaleEdit_(Edit("scale", this)), gridEdit_(Edit("grid", this)), grid_(grid), scale_(scale) {
  setWindowTitle(QStringLiteral("Scale"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Scale, m/unit"), scaleEdit_);
  form->addRow(QStringLiteral("Grid, m"), gridEdit_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(OkCancel(this));
  // Loads the current values into the edits; the same two fields are read back in accept.
  vui::DataExchange dx(false);
  dx.number(scaleEdit_, scale_);
  dx.number(gridEdit_, grid_);
}

void ScaleDialog::accept() {
  // The values are read into locals so that bad input leaves scale_ and grid_ as they were.
  double s = scale_, g = grid_;
  vui::DataExchange dx(true);
  dx.number(scaleEdit_, s);
  dx.number(gridEdit_, g);
  // Returning without QDialog::accept keeps the dialog open for correction.
  if (!dx.ok()) return;
  scale_ = s;
  grid_ = g;
  QDialog::accept();
}

// ---- Node -----------------------------------------------------------------------------

NodeDialog::NodeDialog(const FrameNode* node, QWidget* parent)
    : QDialog(parent), height_(Edit("height", this)), heightValue_(TheFilter().height) {
  // The height shown is the filter's storey height, because a node stores no height.
  setWindowTitle(QStringLiteral("Properties"));
  // With a null node or a node without a point, the title reads "Node 0" and the X and Y labels
  // stay empty.
  auto* group = new QGroupBox(QStringLiteral("Node %1").arg(node && node->point ? node->point->number : 0), this);
  group->setObjectName(QStringLiteral("nodeGroup"));
  auto* form = new QFormLayout(group);
  auto* x = new QLabel(group);
  auto* y = new QLabel(group);
  x->setObjectName(QStringLiteral("x"));
  y->setObjectName(QStringLiteral("y"));
  if (node && node->point) {
    x->setText(vui::FormatNumber(node->point->x));
    y->setText(vui::FormatNumber(node->point->y));
  }
  form->addRow(QStringLiteral("X"), x);
  form->addRow(QStringLiteral("Y"), y);
  form->addRow(QStringLiteral("Height"), height_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(OkCancel(this));
  vui::DataExchange dx(false);
  dx.number(height_, heightValue_);
}

void NodeDialog::accept() {
  // What is entered is only checked; a node has no height of its own.
  vui::DataExchange dx(true);
  dx.number(height_, heightValue_);
  // Only valid input closes the dialog; heightValue_ is never copied anywhere else.
  if (dx.ok()) QDialog::accept();
}

// ---- About ----------------------------------------------------------------------------

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About Cadora"));
  auto* layout = new QVBoxLayout(this);
  // QStringLiteral needs a literal, so CADORA_VERSION must expand to a string literal.
  auto* version = new QLabel(QStringLiteral("Cadora, Version %1").arg(QStringLiteral(CADORA_VERSION)), this);
  version->setObjectName(QStringLiteral("productVersion"));
  auto* koda = new QLabel(QStringLiteral("Using Koda version ") + QString::fromLatin1(STEPversion()), this);
  koda->setObjectName(QStringLiteral("kodaVersion"));
  layout->addWidget(version);
  layout->addWidget(koda);
  auto* b = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(b, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(b);
}

// ---- Filter sheet ---------------------------------------------------------------------

DomainPage::DomainPage(FilterSettings& f) : vui::PropertyPage(QStringLiteral("Domain")), f_(f) {
  static const char* const labels[] = {"Architecture", "Construction", "HVAC", "Electric",
                                       "Elevation",    "Isometri",     "Plan", "All"};
  Boxes(this, boxes_, labels, "domain");
  // Index 7 is the "All" label; indices 4 to 6 are the three views.
  QCheckBox* all = boxes_[7];
  // "All" and the three views of the drawing exclude each other.
  connect(all, &QCheckBox::clicked, this, [this, all] {
    // Checking "All" clears every view box; unchecking it changes nothing.
    if (all->isChecked())
      for (int i = 4; i < 7; ++i) boxes_[i]->setChecked(false);
  });
  for (int i = 4; i < 7; ++i)
    connect(boxes_[i], &QCheckBox::clicked, this, [this, all] {
      // A view checked while "All" is on turns "All" off, so the two never stay checked together.
      if (all->isChecked() && (boxes_[4]->isChecked() || boxes_[5]->isChecked() || boxes_[6]->isChecked()))
        all->setChecked(false);
    });
}

void DomainPage::exchange(vui::DataExchange& dx) {
  // Boxes 0 to 3 map to domain[0] to domain[3] in label order.
  for (int i = 0; i < 4; ++i) Flag(dx, boxes_[i], f_.domain[static_cast<size_t>(i)].enabled);
  // Boxes 4 to 7 map to info2[0] to info2[3], so "All" is stored as info2[3].
  for (int i = 0; i < 4; ++i) Flag(dx, boxes_[4 + i], f_.info2[static_cast<size_t>(i)].enabled);
}

PrimPartPage::PrimPartPage(FilterSettings& f) : vui::PropertyPage(QStringLiteral("Primary Parts")), f_(f) {
  static const char* const labels[] = {"Outside walls/columns", "Inner walls", "Floors", "Stairs and ramps", "Ceiling",
                                       "Heavy", "Leight", "Holes", "Unspecified"};
  Boxes(this, boxes_, labels, "prim");
}

void PrimPartPage::exchange(vui::DataExchange& dx) {
  // The first five labels map to prim; "Heavy", "Leight", "Holes" and "Unspecified" map to
  // dmIdx[0] to dmIdx[3].
  for (int i = 0; i < 5; ++i) Flag(dx, boxes_[i], f_.prim[static_cast<size_t>(i)].enabled);
  for (int i = 0; i < 4; ++i) Flag(dx, boxes_[5 + i], f_.dmIdx[static_cast<size_t>(i)].enabled);
}

CompletionPage::CompletionPage(FilterSettings& f) : vui::PropertyPage(QStringLiteral("Completion")), f_(f) {
  static const char* const labels[] = {"Outside wall",       "Door in outside wall", "Window in outside wall",
                                       "Inner wall",         "Door in inner wall",   "Window in inner wall",
                                       "Movable inner wall", "Border",               "Floor, completion",
                                       "Stair, completion",  "Ceiling"};
  Boxes(this, boxes_, labels, "compl");
}

void CompletionPage::exchange(vui::DataExchange& dx) {
  // Each of the eleven boxes maps to the compl_ entry at the same index.
  for (int i = 0; i < 11; ++i) Flag(dx, boxes_[i], f_.compl_[static_cast<size_t>(i)].enabled);
}

OptionsPage::OptionsPage(FilterSettings& f, int& maxLine, bool optionsOnly)
    : vui::PropertyPage(QStringLiteral("Options")), f_(f), maxLine_(maxLine), optionsOnly_(optionsOnly) {
  scale_ = Edit("unitsPerMetre", this);
  delta_ = Edit("tolerance", this);
  floor_ = Edit("floor", this);
  height_ = Edit("height", this);
  orientation_ = Edit("orientation", this);
  winOffset_ = Edit("windowOffset", this);
  winHeight_ = Edit("windowHeight", this);
  doorHeight_ = Edit("doorHeight", this);
  maxLineEdit_ = Edit("maxLine", this);
  // MaxLine is shown but cannot be edited; exchange only writes it when loading and never reads it
  // back.
  maxLineEdit_->setEnabled(false);
  confirmDel_ = new QCheckBox(QStringLiteral("Confirm Delete"), this);
  confirmDel_->setObjectName(QStringLiteral("confirmDelete"));
  auto* layout = new QVBoxLayout(this);
  auto* drawing = new QGroupBox(QStringLiteral("Drawing"), this);
  auto* d = new QFormLayout(drawing);
  d->addRow(QStringLiteral("Units/m"), scale_);
  d->addRow(QStringLiteral("Tolerance, m"), delta_);
  d->addRow(QStringLiteral("MaxLine"), maxLineEdit_);
  d->addRow(confirmDel_);
  auto* storey = new QGroupBox(QStringLiteral("Storey"), this);
  auto* s = new QFormLayout(storey);
  s->addRow(QStringLiteral("Floor level, m"), floor_);
  s->addRow(QStringLiteral("Height, m"), height_);
  s->addRow(QStringLiteral("Orientation, degrees"), orientation_);
  auto* window = new QGroupBox(QStringLiteral("Window"), this);
  auto* w = new QFormLayout(window);
  w->addRow(QStringLiteral("Offset, m"), winOffset_);
  w->addRow(QStringLiteral("Height, m"), winHeight_);
  auto* door = new QGroupBox(QStringLiteral("Door"), this);
  auto* dd = new QFormLayout(door);
  dd->addRow(QStringLiteral("Height, m"), doorHeight_);
  for (QWidget* g : {static_cast<QWidget*>(drawing), static_cast<QWidget*>(storey), static_cast<QWidget*>(window),
                     static_cast<QWidget*>(door)})
    layout->addWidget(g);
  layout->addStretch();
}

void OptionsPage::onInitPage() {
  vui::PropertyPage::onInitPage();
  // In options-only mode these edits are disabled, and EditFilter restores scale and delta after
  // OK in any case.
  if (optionsOnly_) {
    scale_->setEnabled(false);
    delta_->setEnabled(false);
  }
}

void OptionsPage::exchange(vui::DataExchange& dx) {
  // Scale is passed bounds of 1 to 1000000 and orientation bounds of -180 to 180; the other
  // numbers get no bounds.
  dx.number(scale_, f_.scale, 1, 1000000);
  dx.number(delta_, f_.delta);
  // confirmDel is converted the same way as in Flag: any nonzero value shows as checked and saves
  // as 1 or 0.
  bool confirm = f_.confirmDel != 0;
  dx.check(confirmDel_, confirm);
  if (dx.saving()) f_.confirmDel = confirm ? 1 : 0;
  dx.number(floor_, f_.floor);
  dx.number(height_, f_.height);
  dx.number(orientation_, f_.orientation, -180, 180);
  dx.number(winOffset_, f_.winOffset);
  dx.number(winHeight_, f_.winHeight);
  dx.number(doorHeight_, f_.doorHeight);
  if (!dx.saving()) maxLineEdit_->setText(QString::number(maxLine_));
}

FilterSheet::FilterSheet(FilterSettings& f, int& maxLine, bool optionsOnly, QWidget* parent)
    : vui::PropertySheet(QStringLiteral("DXF Filter"), parent) {
  setObjectName(QStringLiteral("filterSheet"));
  // A full sheet has four pages; an options-only sheet has only the Options page.
  if (!optionsOnly) {
    addPage(new DomainPage(f));
    addPage(new PrimPartPage(f));
    addPage(new CompletionPage(f));
  }
  addPage(new OptionsPage(f, maxLine, optionsOnly));
  // With Apply hidden, edits reach the settings only through EditFilter's copy-back after OK.
  if (applyButton()) applyButton()->hide();
}

bool EditFilter(QWidget* parent, bool optionsOnly) {
  CadoraApp* app = CadoraApp::instance();
  FilterSettings& settings = TheFilter();
  // The sheet edits this copy, so Cancel leaves TheFilter() exactly as it was.
  FilterSettings copy = settings;
  // Without an application object, maxLine starts at 16000 and is never written back.
  int maxLine = app ? app->maxLine : 16000;
  FilterSheet sheet(copy, maxLine, optionsOnly, parent);
  // Any result other than Accepted returns false and changes nothing.
  if (sheet.exec() != QDialog::Accepted) return false;
  if (!optionsOnly) {
    settings = copy;
  } else {
    // Scale and tolerance only matter when a drawing is read: they stay.
    const double scale = settings.scale, delta = settings.delta;
    settings = copy;
    settings.scale = scale;
    settings.delta = delta;
  }
  // maxLine is written back only after OK, even though the Options page never changes it.
  if (app) app->maxLine = maxLine;
  return true;
}

}  // namespace cadora

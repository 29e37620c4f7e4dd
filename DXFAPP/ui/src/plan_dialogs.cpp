/*
 * Builds the property dialogs for spaces, windows and doors, and building elements, and runs every
 * one of them through RunModal. Each dialog's load copies its public members into the controls.
 * Its accept checks the controls and writes them back before closing, so a caller should read the
 * members only after an accepted result. RunModal always calls load first, then either the
 * installed runner or exec. The runner is one static shared by all dialogs and stays in force
 * until SetDialogRunner replaces or clears it. SpaceTreeDialog instead fills its tree once, in its
 * constructor, from the plan's faces and spaces.
 */
#include "plan_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "cadora/plan.h"
#include "platform/messages.h"
#include "vexoui/dataexchange.h"
#include "vexoui/questions.h"
#include "zanmdl/entities.h"

namespace cadora {

namespace {

// A function-local static, built on the first call, holds the runner; while it is empty, dialogs
// run with exec.
std::function<int(ModalDialog&)>& Runner() {
  static std::function<int(ModalDialog&)> runner;
  return runner;
}

QLineEdit* Edit(const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

QLabel* Text(const char* name, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  // The label can't be edited but stays selectable, so a computed area or volume can be copied.
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

void Buttons(QDialog* d, QVBoxLayout* layout) {
  auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
  QObject::connect(b, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
  layout->addWidget(b);
}

// Names cross as Latin-1 both ways; accept stores with toLatin1, so a typed character outside
// Latin-1 is stored as '?'.
QString Latin(const std::string& s) { return QString::fromLatin1(s.c_str()); }
// Six significant digits in the shortest form: 12.3456789 shows as "12.3457", and 1234567 as
// "1.23457e+06".
QString Num(double v) { return QString::number(v, 'g', 6); }

void Refuse(QWidget* owner, const char* text) {
  vui::MessageBox(owner, QString::fromLatin1(text), {}, plat::MB_OK | plat::MB_ICONERROR);
}

// Maps stored values to check states: 1 checked, 2 partially checked, anything else unchecked;
// ValueOf maps the three states back to 1, 2 and 0.
Qt::CheckState StateOf(int v) { return v == 1 ? Qt::Checked : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked; }
int ValueOf(Qt::CheckState s) { return s == Qt::Checked ? 1 : s == Qt::PartiallyChecked ? 2 : 0; }

}  // namespace

int RunModal(ModalDialog& dialog) {
  dialog.load();
  // load has already run, so a runner gets controls filled from the members, just as a person
  // would see them.
  if (Runner()) return Runner()(dialog);
  return dialog.exec();
}

// Passing nullptr empties the runner, and later dialogs run with exec again.
void SetDialogRunner(std::function<int(ModalDialog&)> runner) { Runner() = std::move(runner); }

// ---- Space ----------------------------------------------------------------------------

SpaceDialog::SpaceDialog(QWidget* parent)
    : ModalDialog(parent), name_(Edit("spaceName", this)), type_(new QComboBox(this)), area_(Text("area", this)),
      volume_(Text("volume", this)) {
  setWindowTitle(QStringLiteral("Space Properties"));
  type_->setObjectName(QStringLiteral("spaceType"));
  type_->addItems({QStringLiteral("Heated"), QStringLiteral("Unheated")});
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Name"), name_);
  form->addRow(QStringLiteral("Type"), type_);
  form->addRow(QStringLiteral("Area, m\u00B2"), area_);
  form->addRow(QStringLiteral("Volume, m\u00B3"), volume_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  Buttons(this, layout);
}

void SpaceDialog::load() {
  name_->setText(Latin(name));
  // Any type other than 1 shows as Heated, index 0.
  type_->setCurrentIndex(type == 1 ? 1 : 0);
  area_->setText(vui::FormatNumber(area));
  volume_->setText(vui::FormatNumber(volume));
}

void SpaceDialog::accept() {
  const QString n = name_->text();
  // An empty name keeps the dialog open with focus on the field, and name and type keep their old
  // values.
  if (n.isEmpty()) {
    Refuse(this, "Chose a name for the new space");
    name_->setFocus();
    return;
  }
  name = n.toLatin1().toStdString();
  // The combo index is stored as the type: 0 heated, 1 unheated.
  type = type_->currentIndex();
  QDialog::accept();
}

// ---- Space tree -----------------------------------------------------------------------

SpaceTreeDialog::SpaceTreeDialog(const PlanLineList& faces, const PlanSpaceList& spaces, double height, QWidget* parent)
    : ModalDialog(parent), tree_(new QTreeWidget(this)) {
  setWindowTitle(QStringLiteral("Properties"));
  tree_->setObjectName(QStringLiteral("tree"));
  tree_->setHeaderHidden(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tree_);  // the tree fills the dialog as it is resized
  resize(360, 420);

  auto add = [](QTreeWidgetItem* parent, const QString& text) { return new QTreeWidgetItem(parent, {text}); };
  const QString m2 = QStringLiteral(" m\u00B2"), m3 = QStringLiteral(" m\u00B3");
  auto* root = new QTreeWidgetItem(tree_, {QStringLiteral("Spaces")});
  double totalArea = 0, totalVolume = 0;
  for (const PlanSpace* s : spaces.Spaces()) {
    QString label = Latin(s->name);
    // Only types 0 and 1 get a suffix; any other type shows the bare name.
    if (s->type == 0) label += QStringLiteral(" (Heated)");
    else if (s->type == 1) label += QStringLiteral(" (Unheated)");
    // Sorted among the spaces; everything under a space keeps its order.
    int at = 0;
    while (at < root->childCount() && root->child(at)->text(0) <= label) ++at;
    auto* item = new QTreeWidgetItem({label});
    // at ends on the first child whose text sorts after the label, so equal labels keep their
    // arrival order; with Meeting and Office listed, a new Lab goes in at 0.
    root->insertChild(at, item);
    const double a = PlanSpaceList::Area(*s);
    // A space under 0.001 m² stays listed but gets no details and adds nothing to the totals.
    if (a < 0.001) continue;
    // Volume is floor area times the storey height: 20 m² at 3.2 m gives 64 m³.
    const double v = a * height;
    totalArea += a;
    totalVolume += v;
    add(item, QStringLiteral("Area=") + Num(a) + m2);
    add(item, QStringLiteral("Volume=") + Num(v) + m3);
    if (s->floorElement) add(item, QStringLiteral("Floor=") + QString::fromLatin1(s->floorElement->Name().c_str()));
    if (s->ceilingElement) add(item, QStringLiteral("Ceiling=") + QString::fromLatin1(s->ceilingElement->Name().c_str()));
    QTreeWidgetItem* facesItem = add(item, QStringLiteral("Faces"));
    for (const PlanFace* f : s->Faces()) {
      QTreeWidgetItem* face = add(facesItem, Latin(f->name));
      QTreeWidgetItem* windoors = add(face, QStringLiteral("Windoor"));
      double openings = 0;
      // Every line of the plan is scanned for each face; only window and door lines whose face is
      // this one count as its openings.
      for (const PlanLine* l : faces.Lines()) {
        if (l->kind != kWinDoor || static_cast<const PlanWinDoor*>(l)->face != f) continue;
        const auto* w = static_cast<const PlanWinDoor*>(l);
        const double area = w->height * w->length;
        openings += area;
        QString text = Latin(w->name) + QLatin1Char('=') + Num(area) + m2;
        if (w->element) text += QStringLiteral(" - ") + QString::fromLatin1(w->element->Name().c_str());
        add(windoors, text);
      }
      // The net face area is length times height less the openings: a 5 m face 3 m high with a 1.2
      // by 1.8 m window gives 15 − 2.16 = 12.84 m².
      add(face, QStringLiteral("Area=") + Num(f->length * height - openings) + m2);
      if (!f->cid.empty()) add(face, QStringLiteral("Constr=") + Latin(f->cid));
      if (f->element) add(face, QString::fromLatin1(f->element->Name().c_str()));
    }
  }
  // The Total branch appears only when at least one space added area.
  if (totalArea > 0) {
    auto* total = new QTreeWidgetItem(tree_, {QStringLiteral("Total")});
    add(total, QStringLiteral("Area=") + Num(totalArea) + m2);
    add(total, QStringLiteral("Volume=") + Num(totalVolume) + m3);
  }
  root->setExpanded(true);
}

// ---- Window and door ------------------------------------------------------------------

WinDoorDialog::WinDoorDialog(QWidget* parent)
    : ModalDialog(parent), id_(Edit("id", this)), height_(Edit("height", this)), offset_(Edit("offset", this)),
      element_(Text("element", this)) {
  setWindowTitle(QStringLiteral("WinDoor Properties"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Id"), id_);
  form->addRow(QStringLiteral("Height, m"), height_);
  form->addRow(QStringLiteral("Offset, m"), offset_);
  form->addRow(QStringLiteral("Element"), element_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  Buttons(this, layout);
}

void WinDoorDialog::load() {
  id_->setText(Latin(id));
  element_->setText(Latin(element));
  // Built with false, it writes the numbers into the edits; accept builds it with true to read
  // them back.
  vui::DataExchange dx(false);
  dx.number(height_, height);
  dx.number(offset_, offset);
  // A door has no offset; a face shows the storey's height and floor only.
  offset_->setEnabled(mode == kWindow);
  height_->setEnabled(mode != kFace);
}

void WinDoorDialog::accept() {
  // Reads into locals first, so a failed read leaves height and offset unchanged and keeps the
  // dialog open.
  double h = height, o = offset;
  vui::DataExchange dx(true);
  dx.number(height_, h);
  dx.number(offset_, o);
  if (!dx.ok()) return;
  height = h;
  offset = o;
  id = id_->text().toLatin1().toStdString();
  QDialog::accept();
}

// ---- Building element -----------------------------------------------------------------

BuildElementDialog::BuildElementDialog(QWidget* parent)
    : ModalDialog(parent), element_(Text("element", this)), space_(Text("space", this)),
      floor_(new QCheckBox(QStringLiteral("Floor"), this)), ceiling_(new QCheckBox(QStringLiteral("Ceiling"), this)) {
  setWindowTitle(QStringLiteral("Building Element"));
  floor_->setObjectName(QStringLiteral("floor"));
  ceiling_->setObjectName(QStringLiteral("ceiling"));
  floor_->setTristate(true);
  ceiling_->setTristate(true);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Element"), element_);
  form->addRow(QStringLiteral("Space"), space_);
  form->addRow(floor_);
  form->addRow(ceiling_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  Buttons(this, layout);
}

void BuildElementDialog::load() {
  element_->setText(Latin(element));
  space_->setText(Latin(space));
  floor_->setCheckState(StateOf(floor));
  ceiling_->setCheckState(StateOf(ceiling));
}

void BuildElementDialog::accept() {
  const int f = ValueOf(floor_->checkState()), c = ValueOf(ceiling_->checkState());
  // At least one box must be fully checked; leaving both unchecked or partially checked is
  // refused.
  if (f != 1 && c != 1) {
    Refuse(this, "No selection");
    return;
  }
  floor = f;
  ceiling = c;
  QDialog::accept();
}

}  // namespace cadora

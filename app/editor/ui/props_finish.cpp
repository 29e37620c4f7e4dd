// The finish, opening, PV array and vertex dialogs, and the wind pressure coefficients.
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>

#include "props_dialogs.h"
#include "vexoui/controls.h"
#include "vexoui/questions.h"

namespace vexo {

// ---- Finish -------------------------------------------------------------------------------

CFinishProperty::CFinishProperty(Finish* finish, const PropertyContext& context)
    : PropDialog(context, QStringLiteral("Finish Property"), "kestra\\finish_property.htm"),
      finish_(finish), side_(finish->RepresentedBy()) {
  setObjectName("CFinishProperty");
  addNameRow(finish);
  QGridLayout* g = addGrid();
  QLabel* area = addText(g, 0, "area");
  QLabel* sfb = addText(g, 1, "sfb");
  QLabel* material = addText(g, 2, "material");
  // The three edits are bound to r_, rc_ and z_ through exchange; the Used group below shows what
  // the finish actually computes from them.
  r_e_ = addEdit(g, 3, QStringLiteral("Rcomb(m²K/W)"), "rcomb");
  rc_e_ = addEdit(g, 4, QStringLiteral("Rconv(m²K/W)"), "rconv");
  z_e_ = addEdit(g, 5, QStringLiteral("Z(m²sPa/kg)"), "z");
  QGridLayout* used = addGroup(QStringLiteral("Used"));
  // showUsed fills these two labels from the finish's Rcomb and Zconv, and runs again after each
  // facing change.
  usedR_ = addText(used, 0, "usedRcomb", {}, 0, 1);
  addText(used, 1, "longwave", QStringLiteral("Longwave"), 0, 1);
  usedZ_ = addText(used, 2, "usedZ", {}, 0, 1);
  QGridLayout* f = addGrid();
  facing_ = new vui::CComboToolBox(this);
  facing_->setObjectName("facing");
  f->addWidget(new QLabel(QStringLiteral("Facing "), this), 0, 0);
  f->addWidget(facing_, 0, 1);
  QGridLayout* loc = addGroup(QStringLiteral("Locality"));
  horizon_e_ = addEdit(loc, 0, QStringLiteral("Horizon(deg)"), "horizon");
  exposure_c_ = new vui::CComboToolBox(this);
  exposure_c_->setObjectName("exposure");
  // One entry per expid name; the chosen index travels through exposure_.
  for (const char* e : EnclosingElement::expid) exposure_c_->addItem(QString::fromLatin1(e));
  loc->addWidget(new QLabel(QStringLiteral("Wind Exp."), this), 1, 0);
  loc->addWidget(exposure_c_, 1, 1);
  QGridLayout* fl = addGrid();
  filtration_e_ = addEdit(fl, 0, QStringLiteral("Filtration (-)"), "filtration");
  QGridLayout* cp = addGroup(QStringLiteral("Wind Pressure Coefficient, Cp"));
  top_ = new QPushButton(QStringLiteral("Top"), this);
  top_->setObjectName("top");
  bottom_ = new QPushButton(QStringLiteral("Bottom"), this);
  bottom_->setObjectName("bottom");
  cp->addWidget(top_, 0, 0);
  cp->addWidget(bottom_, 0, 1);

  name_ = finish->Id();
  r_ = finish->R(), rc_ = finish->Rc(), z_ = finish->Z(), filtration_ = finish->Filtration();
  showUsed();
  FinishMaterial* m = finish->MadeOf();
  sfb->setText(m ? QStringLiteral("Sfb = %1").arg(ModelText(m->Sfb())) : QStringLiteral("NoMaterial"));
  material->setText(m ? ModelText(m->Name()) : QString());
  // A side facing a cell is interior, so horizon and wind exposure do not apply and element_ stays
  // null.
  if (side_ && side_->FacesCell()) {
    horizon_e_->setEnabled(false);
    exposure_c_->setEnabled(false);
  } else {
    // Horizon and exposure are editable only for a plain Construction; for any other element type
    // they are loaded and later written back unchanged.
    element_ = side_ && side_->HasFace() ? side_->HasFace()->RepresentsEnclElem() : nullptr;
    const bool plain = element_ && element_->Type() == Construction::kType;
    if (element_) {
      horizon_ = element_->Hz0();
      exposure_ = std::clamp(element_->Exposure(), 0, 2);
    }
    horizon_e_->setEnabled(plain);
    exposure_c_->setEnabled(plain);
  }
  if (side_) {
    // The shell face is preferred over the side's own face for the area.
    Face* face = side_->shell_face ? side_->shell_face : side_->HasFace();
    double b = 0, h = 0, zx = 0;
    // When CalcBH yields breadth and height, they are appended after the area; otherwise only the
    // area is shown.
    if (face)
      area->setText(face->CalcBH(b, h, zx) ? QStringLiteral("Area = %1 m² (%2 * %3 m)").arg(Lg(std::fabs(face->Area())), Lg(b), Lg(h))
                                          : QStringLiteral("Area = %1 m²").arg(Lg(std::fabs(face->Area()))));
    else area->setText(QStringLiteral("Unknown Area"));
  } else {
    area->setText(QStringLiteral("Unknown Area"));
  }
  // The combo is filled before updateData so the loaded values land in widgets that already exist,
  // and its signal is connected only afterwards.
  FillFacingCombo();
  updateData(false);
  // A facing picked by the user takes effect on the finish at once, before OK.
  connect(facing_, &QComboBox::activated, this, &CFinishProperty::applyFacing);
  connect(top_, &QPushButton::clicked, this, [this] { EditWindPressure(true); });
  connect(bottom_, &QPushButton::clicked, this, [this] { EditWindPressure(false); });
}

void CFinishProperty::showUsed() {
  usedR_->setText(Lg(finish_->Rcomb()));
  usedZ_->setText(Lg(finish_->Zconv()));
}

// Cp buttons and filtration only make sense for an editable outward facing, so they go off
// whenever the facing is fixed.
void CFinishProperty::disableLocality() {
  top_->setEnabled(false);
  bottom_->setEnabled(false);
  filtration_e_->setEnabled(false);
}

// Either one fixed entry for the cell the side already belongs to, or a chooser of ground cells,
// thermal zones and outdoors.
void CFinishProperty::FillFacingCombo() {
  facingEditable_ = false;
  facing_->clear();
  if (!side_) return;
  Cell* cell = side_->FacesCell();
  Space* space = cell ? cell->Represents() : nullptr;
  // The side belongs to a cell facing another non-ground space: that single Space(Cell) entry is
  // shown and the combo is later disabled.
  if (cell && side_->BelongToCell() && space && !As<Ground>(space)) {
    facing_->addItem(QStringLiteral("%1(%2)").arg(ModelText(space->Id()), ModelText(cell->Id())),
                     QVariant::fromValue<qintptr>(reinterpret_cast<qintptr>(cell)));
    facing_->setCurrentIndex(0);
  } else {
    // Ground entries carry the ground's cell, not the ground itself, so applyFacing sees them as
    // cells; Outdoors carries null.
    for (STEPheader* h : Instances(finish_->Model(), Ground::kType))
      AddSorted(facing_, ModelText(h->Id()), static_cast<Ground*>(h)->RepresentedByCell());
    for (STEPheader* h : Instances(finish_->Model(), ThermalZone::kType)) AddSorted(facing_, ModelText(h->Id()), h);
    AddSorted(facing_, QStringLiteral("(Outdoors)"), nullptr);
    QString chosen = QStringLiteral("(Outdoors)");
    // The finish's facing zone wins, then the faced space, else Outdoors; the match ignores case,
    // and no match falls back to entry 0.
    if (finish_->Facing()) chosen = ModelText(finish_->Facing()->Id());
    else if (space) chosen = ModelText(space->Id());
    facing_->setCurrentIndex(std::max(0, facing_->findText(chosen, Qt::MatchFixedString)));
    EnclosingElement* e = side_->HasFace() ? side_->HasFace()->RepresentsEnclElem() : nullptr;
    // Windoors and holes keep a fixed facing; any other enclosing element keeps the combo and
    // locality controls on, hence the early return.
    if (e && e->Type() != Windoor::kType && e->Type() != Hole::kType) {
      facingEditable_ = true;
      facing_->setEnabled(true);
      return;
    }
  }
  facing_->setEnabled(false);
  disableLocality();
}

// A zone makes the finish face that zone and clears the side's cell; a cell, or the null Outdoors
// entry, sets the side's cell and clears the zone, so Outdoors clears both.
void CFinishProperty::applyFacing(int index) {
  if (!side_ || index < 0) return;
  STEPheader* data = ObjectOf(facing_, index);
  if (auto* zone = As<ThermalZone>(data)) {
    finish_->Facing(zone);
    side_->FacesCell(nullptr);
  } else {
    side_->FacesCell(As<Cell>(data));
    finish_->Facing(nullptr);
  }
  showUsed();
}

// Horizon is limited to 0..90 degrees; the other numbers have no range here.
void CFinishProperty::exchange(vui::DataExchange& dx) {
  dx.modelText(nameEdit_, name_);
  dx.number(r_e_, r_);
  dx.number(rc_e_, rc_);
  dx.number(z_e_, z_);
  dx.number(horizon_e_, horizon_, 0, 90);
  dx.choice(exposure_c_, exposure_);
  dx.number(filtration_e_, filtration_);
}

// Nothing is written unless every edit reads back; then name and values first, facing last.
bool CFinishProperty::onOK() {
  if (!updateData(true)) return false;
  finish_->Id(name_.c_str());
  finish_->R(r_), finish_->Rc(rc_), finish_->Z(z_), finish_->Filtration(filtration_);
  if (element_) {
    element_->Hz0(horizon_);
    // Keeps a negative index out of the model.
    element_->Exposure(std::max(0, exposure_));
  }
  // The tree item becomes Id(Facing), e.g. a finish Plaster facing zone Zone1 reads
  // Plaster(Zone1), with Outdoors for the null entry.
  if (facingEditable_) {
    const int index = facing_->currentIndex();
    std::string text = finish_->Id();
    if (index >= 0) {
      applyFacing(index);
      STEPheader* data = ObjectOf(facing_, index);
      std::string facing = "Outdoors";
      if (auto* zone = As<ThermalZone>(data)) facing = zone->Id();
      else if (auto* cell = As<Cell>(data)) facing = cell->Represents() ? cell->Represents()->Id() : cell->Id();
      text += "(" + facing + ")";
    }
    host().SetItemText(finish_, text);
  }
  return true;
}

// Opens the modal coefficient editor for the top or bottom reference of the element's
// construction, passing every pressure coefficient set of the model.
void CFinishProperty::EditWindPressure(bool top) {
  auto* construction = As<Construction>(element_);
  if (!construction) return;
  std::vector<PressureCoeff*> sets;
  for (STEPheader* h : Instances(finish_->Model(), PressureCoeff::kType)) sets.push_back(static_cast<PressureCoeff*>(h));
  CpRef* reference = nullptr;
  for (STEPheader* h : Instances(finish_->Model(), CpRef::kType)) {
    auto* r = static_cast<CpRef*>(h);
    // Only the first reference matching this construction and side is used; none leaves reference
    // null, so the dialog makes a new one.
    if (r->BelongTo() == construction && r->Top() == top) {
      reference = r;
      break;
    }
  }
  CurrentModel(finish_->Model());
  CWindPressure dlg(reference, &sets, top, this);
  // On accept, the reference, possibly newly created, is tied to the construction; on cancel a
  // created one has already been deleted by reject.
  if (dlg.exec() == QDialog::Accepted && dlg.reference()) dlg.reference()->BelongTo(construction);
}

// ---- Opening --------------------------------------------------------------------------------

CHoleProperty::CHoleProperty(Hole* hole, const PropertyContext& context)
    : PropDialog(context, QStringLiteral("Properties"), "systems\\natural_ventilation.htm#Opening"), hole_(hole) {
  setObjectName("CHoleProperty");
  addNameRow(hole);
  QGridLayout* g = addGrid();
  Face* face = hole->RepresentedBy();
  addText(g, 0, "representedBy", QStringLiteral("Represented by %1").arg(face ? ModelText(face->Id()) : QString()));
  // The absolute value is shown, since the face's area may carry a sign; no face shows 0.
  addText(g, 1, "area", QStringLiteral("Area = %1 m²").arg(Lg(face ? std::fabs(face->Area()) : 0)));
  QGridLayout* nv = addGroup(QStringLiteral("NatVent"));
  cd_e_ = addEdit(nv, 0, QStringLiteral("Cd"), "cd");
  ka_e_ = addEdit(nv, 1, QStringLiteral("Ka"), "ka");
  name_ = hole->Id();
  cd_ = hole->Cd();
  ka_ = hole->Ka();
  updateData(false);
}

void CHoleProperty::exchange(vui::DataExchange& dx) {
  dx.modelText(nameEdit_, name_);
  // The discharge coefficient is held to 0..1.
  dx.number(cd_e_, cd_, 0, 1);
  dx.number(ka_e_, ka_);
}

bool CHoleProperty::onOK() {
  if (!updateData(true)) return false;
  const std::string was = hole_->Id();
  hole_->Id(name_.c_str());
  // Renames are reported with the old id, and only when the id really changed.
  if (frame() && was != hole_->Id()) frame()->ObjectRenamed(hole_, was);
  hole_->CdCoeff(cd_);
  hole_->KaCoeff(ka_);
  Face* face = hole_->RepresentedBy();
  // The tree item reads HoleId(FaceId), with empty parentheses when there is no face.
  host().SetItemText(hole_, Printf("%s(", hole_->Id()) + (face ? face->Id() : "") + ")");
  return true;
}

// ---- PV array -------------------------------------------------------------------------------

CPvProperty::CPvProperty(PvArray* pv, const PropertyContext& context)
    : PropDialog(context, QStringLiteral("PV Property"), "fotra\\pv_property.htm"), pv_(pv) {
  setObjectName("CPvProperty");
  addNameRow(pv);
  Face* face = pv->RepresentedBy();
  QGridLayout* area = addGroup(QStringLiteral("Area"));
  addText(area, 0, "area", QStringLiteral("%1 m²").arg(Lg(face ? std::fabs(face->Area()) : 0)));
  double b = 0, h = 0, zx = 0;
  addText(area, 1, "size", face && face->CalcBH(b, h, zx) ? QString::asprintf("%3.3g * %3.3g m", b, h) : QString());
  PvMaterial* m = pv->MadeOf();
  QGridLayout* desc = addGroup(QStringLiteral("Description"));
  QLabel* d = addText(desc, 0, "description", m ? ModelText(m->Desc()) : QString());
  d->setWordWrap(true);
  QGridLayout* info = addGroup(QStringLiteral("System Info"));
  addText(info, 0, "sfb", m ? QStringLiteral("Sfb %1 %2").arg(ModelText(m->Sfb()), ModelText(m->Name())) : QString());
  addText(info, 1, "efficiency",
          m ? QStringLiteral("Efficiency = %1 %, shad %2 %").arg(Lg(m->Efficiency()), Lg(m->ShadEff())) : QString());
  addText(info, 2, "proportional",
          m ? (m->Prop() ? QStringLiteral("Proportional reduction") : QStringLiteral("Not Proportional reduction")) : QString());
  QGridLayout* g = addGrid();
  active_e_ = addEdit(g, 0, QStringLiteral("Active Area (%)"), "activeArea");
  frame_e_ = addEdit(g, 1, QStringLiteral("Frame Dist. (m)"), "frameDist");
  recess_e_ = addEdit(g, 2, QStringLiteral("Recess (m)"), "recess");
  name_ = pv->Id();
  // The edit shows the complement of ActiveArea; see active_ in the header.
  active_ = 100 - pv->ActiveArea();
  frame_ = pv->FrameDist();
  recess_ = pv->Recess();
  updateData(false);
}

void CPvProperty::exchange(vui::DataExchange& dx) {
  dx.modelText(nameEdit_, name_);
  dx.number(active_e_, active_, 0, 100);
  dx.number(frame_e_, frame_);
  dx.number(recess_e_, recess_);
}

bool CPvProperty::onOK() {
  if (!updateData(true)) return false;
  pv_->Id(name_.c_str());
  Face* face = pv_->RepresentedBy();
  host().SetItemText(pv_, Printf("%s(", pv_->Id()) + (face ? face->Id() : "") + ")");
  // Clamping keeps the stored area within 0..100 whatever the edit's range check allowed.
  pv_->ActiveArea(std::clamp(100 - active_, 0.0, 100.0));
  pv_->FrameDist(frame_);
  pv_->Recess(recess_);
  return true;
}

// ---- Vertex -------------------------------------------------------------------------------

CVertexProperty::CVertexProperty(Vertex* vertex, const PropertyContext& context)
    : PropDialog(context, QStringLiteral("Vertex Property"), "kestra\\modeloplysninger.htm"), vertex_(vertex) {
  setObjectName("CVertexProperty");
  QGridLayout* n = addGrid();
  nameEdit_ = addEdit(n, 0, QStringLiteral("Name"), "name");
  // Names longer than 63 characters cannot be typed.
  nameEdit_->setMaxLength(63);
  nameEdit_->setText(ModelText(vertex->Id()));
  QGridLayout* g = addGroup(QStringLiteral("Coordinates"));
  x_e_ = addEdit(g, 0, QStringLiteral("X"), "x");
  y_e_ = addEdit(g, 1, QStringLiteral("Y"), "y");
  z_e_ = addEdit(g, 2, QStringLiteral("Z"), "z");
  // A vertex without geometry shows 0, 0, 0, and onOK then ignores the coordinate edits.
  if (Vector3d* p = vertex->HasGeometry()) x_ = p->X(), y_ = p->Y(), z_ = p->Z();
  updateData(false);
}

void CVertexProperty::exchange(vui::DataExchange& dx) {
  dx.number(x_e_, x_);
  dx.number(y_e_, y_);
  dx.number(z_e_, z_);
}

// The name is written before the coordinates are validated; coordinates are checked only when the
// vertex has geometry.
bool CVertexProperty::onOK() {
  vertex_->Id(ToModelText(nameEdit_->text()).c_str());
  Vector3d* p = vertex_->HasGeometry();
  if (p) {
    if (!updateData(true)) return false;  // the new name stays
    // An undo step and the frame's geometry update happen only when a coordinate actually changed.
    if (x_ != p->X() || y_ != p->Y() || z_ != p->Z()) {
      pushUndo(Printf("Move %s", vertex_->Id()));
      p->X(x_), p->Y(y_), p->Z(z_);
      if (frame()) frame()->UpdateAfterVertexMove(vertex_, true);
    }
  }
  return true;
}

// ---- Wind pressure coefficients ---------------------------------------------------------------

double CWindPressure::CpAt(double d, double n, double e, double s, double w) {
  // Degrees to radians; c and si drive north–south and east–west weighting. At 0: c=1, si=0 gives
  // 0.5*((n-s)+(n+s)) = n; at 180: c=-1 gives 0.5*(-(n-s)+(n+s)) = s; at 90 and 270 si=±1 gives e
  // and w the same way.
  const double t = d * 3.141592654 / 180;
  const double c = std::cos(t), si = std::sin(t);
  return 0.5 * ((n - s) * c * std::pow(std::fabs(c), 0.25) + std::pow(std::fabs(c), 0.5) * (n + s) +
                std::pow(si, 4) * (e + w) + (e - w) * si);
}

CWindPressure::CWindPressure(CpRef* reference, std::vector<PressureCoeff*>* sets, bool top, QWidget* parent)
    : PropDialog(PropertyContext{nullptr, nullptr, nullptr, parent, nullptr}, QStringLiteral("Wind Pressure Coefficient"),
                 nullptr, true),
      reference_(reference), sets_(sets) {
  setObjectName("CWindPressure");
  QGridLayout* g = addGrid();
  combo_ = new QComboBox(this);
  combo_->setObjectName("sets");
  // Editable without insertion: typed text renames the current set instead of adding an entry.
  combo_->setEditable(true);
  combo_->setInsertPolicy(QComboBox::NoInsert);
  g->addWidget(combo_, 0, 0, 1, 3);
  auto* box = new QGroupBox(QStringLiteral("Cp"), this);
  auto* cg = new QGridLayout(box);
  auto edit = [&](const char* name, const QString& label, int row, int col) {
    auto* e = new QLineEdit(box);
    e->setObjectName(name);
    auto* w = new QWidget(box);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(label, w));
    l->addWidget(e);
    cg->addWidget(w, row, col, Qt::AlignCenter);
    // Each Cp edit is watched so losing focus redraws the chart with the new value.
    e->installEventFilter(this);
    return e;
  };
  n_e_ = edit("north", QStringLiteral("North"), 0, 1);
  w_e_ = edit("west", QStringLiteral("West"), 1, 0);
  e_e_ = edit("east", QStringLiteral("East"), 1, 2);
  s_e_ = edit("south", QStringLiteral("South"), 2, 1);
  chart_ = new QChartView(box);
  chart_->setObjectName("chart");
  chart_->setMinimumSize(260, 200);
  chart_->setRenderHint(QPainter::Antialiasing);
  cg->addWidget(chart_, 1, 1);
  g->addWidget(box, 1, 0, 1, 3);
  auto* row = new QHBoxLayout;
  for (auto [text, name] : {std::pair{"New", "new"}, {"Copy", "copy"}, {"Delete", "delete"}}) {
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    b->setObjectName(name);
    // Not auto-default, so Enter does not trigger New, Copy or Delete.
    b->setAutoDefault(false);
    row->addWidget(b);
    if (std::string(name) == "new") connect(b, &QPushButton::clicked, this, &CWindPressure::OnNew);
    else if (std::string(name) == "copy") connect(b, &QPushButton::clicked, this, &CWindPressure::OnCopy);
    else connect(b, &QPushButton::clicked, this, &CWindPressure::OnDelete);
  }
  body()->addLayout(row);
  // Losing focus on the combo or its line edit commits a rename through eventFilter.
  combo_->lineEdit()->installEventFilter(this);
  combo_->installEventFilter(this);

  // Without a reference, one is created and owned by the dialog until OK; if no set exists at all,
  // a default set for this side is added so there is something to choose.
  if (!reference_) {
    reference_ = new CpRef;
    reference_->Top(top);
    created_ = true;
    if (sets_->empty()) {
      auto* set = new PressureCoeff;
      set->Id(top ? "CpTop" : "CpBottom");
      set->Setup(0.3, -0.2, -0.25, -0.2);
      sets_->push_back(set);
    }
  }
  current_ = reference_->HasPressureCoeff();
  // LoadCoeff does nothing for a null set, leaving the edits at their initial zeros.
  LoadCoeff(current_);
  FillCoeffCombo();
  DrawChart();
  connect(combo_, &QComboBox::activated, this, &CWindPressure::onSelect);
  connect(combo_->lineEdit(), &QLineEdit::textEdited, this, &CWindPressure::onEditText);
}

bool CWindPressure::chartShown() const { return !chart_->isHidden(); }

void CWindPressure::exchange(vui::DataExchange& dx) {
  dx.number(n_e_, n_);
  dx.number(e_e_, e_);
  dx.number(s_e_, s_);
  dx.number(w_e_, w_);
}

// Copies the set's name and four coefficients into the fields and shows them; the set itself is
// not changed.
void CWindPressure::LoadCoeff(PressureCoeff* set) {
  if (!set) return;
  name_ = ModelText(set->Id());
  n_ = set->CpNorth(), e_ = set->CpEast(), s_ = set->CpSouth(), w_ = set->CpWest();
  combo_->setEditText(name_);
  updateData(false);
}

void CWindPressure::StoreCoeff(bool* ok) {
  if (ok) *ok = true;
  if (!current_) return;
  if (!updateData(true)) {
    if (ok) *ok = false;
    return;
  }
  // The name comes from the combo's text as typed, not from the list entry.
  current_->Id(ToModelText(combo_->currentText()).c_str());
  current_->Setup(n_, e_, s_, w_);
}

// Rebuilds the sorted list and reselects current_ by object, not by text; filling_ keeps onSelect
// quiet meanwhile.
void CWindPressure::FillCoeffCombo() {
  filling_ = true;
  combo_->clear();
  for (PressureCoeff* set : *sets_) AddSorted(combo_, ModelText(set->Id()), set);
  if (current_) {
    name_ = ModelText(current_->Id());
    for (int i = 0; i < combo_->count(); ++i)
      if (ObjectOf(combo_, i) == current_) combo_->setCurrentIndex(i);
  } else {
    combo_->setCurrentIndex(-1);
    name_.clear();
  }
  combo_->setEditText(name_);
  shownName_ = name_;
  updateData(false);
  filling_ = false;
}

// Reads the edits directly instead of through updateData, so one bad edit does not block the
// chart; all four zero hides it.
void CWindPressure::DrawChart() {
  // Unreadable texts keep the values last read.
  for (auto [edit, value] : {std::pair{n_e_, &n_}, {e_e_, &e_}, {s_e_, &s_}, {w_e_, &w_}})
    if (auto v = vui::ParseNumber(edit->text())) *value = *v;
  points_.clear();
  if (n_ == 0 && e_ == 0 && s_ == 0 && w_ == 0) {
    chart_->hide();
    return;
  }
  auto* chart = new QChart;
  auto* series = new QLineSeries(chart);
  series->setName(QStringLiteral("Value"));
  // k runs to 36 so the curve closes at 360 degrees.
  for (int k = 0; k < 37; ++k) {
    const double d = 10.0 * k;
    points_.emplace_back(d, CpAt(d, n_, e_, s_, w_));
    series->append(d, points_.back().second);
  }
  chart->addSeries(series);
  auto* x = new QValueAxis(chart);
  x->setRange(0, 360);
  x->setTickCount(5);  // N E S W N
  x->setLabelFormat("%d");
  x->setTitleText(QStringLiteral("Radius"));
  auto* y = new QValueAxis(chart);
  // The value axis is fixed at -1..1; larger coefficients run off the plot but still appear in
  // points_.
  y->setRange(-1, 1);
  y->setTickCount(3);
  y->setLabelFormat("%.0f");
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(x);
  series->attachAxis(y);
  chart->legend()->hide();
  // The view releases its previous chart when given a new one, so the old chart is deleted here.
  QChart* old = chart_->chart();
  chart_->setChart(chart);
  delete old;
  chart_->show();
}

// The edits are first stored into the set being left; if they are unreadable current_ stays as it
// was and nothing reloads.
void CWindPressure::onSelect(int index) {
  if (filling_ || index < 0) return;
  bool ok = true;
  StoreCoeff(&ok);
  if (!ok) return;
  current_ = static_cast<PressureCoeff*>(ObjectOf(combo_, index));
  renaming_ = -1;
  LoadCoeff(current_);
  FillCoeffCombo();
  DrawChart();
}

// The first keystroke marks the entry being renamed by its exact shown name; with no match or no
// current set, the typing is cleared with a beep.
void CWindPressure::onEditText(const QString&) {
  if (renaming_ >= 0) return;
  renaming_ = combo_->findText(shownName_, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (renaming_ < 0 || !current_) {
    renaming_ = -1;
    combo_->setEditText({});
    vui::Beep();
  }
}

// Accepts the typed name only when no other entry starts with it, case-insensitively, searching
// from the entry after the renamed one and wrapping. With CpBottom, CpTop and CpTop renamed to Cp,
// entry 0 CpBottom matches first, so it beeps and CpTop stays.
void CWindPressure::CommitRename() {
  if (renaming_ < 0 || !current_) return;
  const QString typed = combo_->currentText();
  int found = -1;
  for (int k = 1; k <= combo_->count() && found < 0; ++k) {
    const int i = (renaming_ + k) % combo_->count();
    if (combo_->itemText(i).startsWith(typed, Qt::CaseInsensitive)) found = i;
  }
  QString name = typed;
  if (found < 0 || found == renaming_) {
    current_->Id(ToModelText(typed).c_str());
  } else {
    vui::Beep();
    name = shownName_;
  }
  filling_ = true;
  // Removing and re-adding the entry keeps the list in sorted order under its new name.
  combo_->removeItem(renaming_);
  const int at = AddSorted(combo_, name, current_);
  combo_->setCurrentIndex(at);
  combo_->setEditText(name);
  filling_ = false;
  shownName_ = name;
  renaming_ = -1;
}

// Focus leaving the combo commits a rename; focus leaving any other watched edit redraws the
// chart.
bool CWindPressure::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (watched == combo_->lineEdit() || watched == combo_) CommitRename();
    else DrawChart();
  }
  return PropDialog::eventFilter(watched, event);
}

// A new set starts at all zeros, so the chart is hidden until values are typed.
void CWindPressure::OnNew() {
  CommitRename();
  bool ok = true;
  StoreCoeff(&ok);
  if (!ok) return;
  auto* set = new PressureCoeff;
  set->Id(AutoId(PressureCoeff::kType, "Cp"));
  set->Setup(0, 0, 0, 0);
  sets_->push_back(set);
  current_ = set;
  LoadCoeff(set);
  FillCoeffCombo();
  DrawChart();
}

// The store's result is not checked: an unreadable edit leaves current_ at its last stored values,
// and those are what the copy receives.
void CWindPressure::OnCopy() {
  CommitRename();
  auto* set = new PressureCoeff;
  set->Id(AutoId(PressureCoeff::kType, "Cp"));
  sets_->push_back(set);
  bool ok = true;
  StoreCoeff(&ok);
  if (current_) set->Setup(current_->CpNorth(), current_->CpEast(), current_->CpSouth(), current_->CpWest());
  current_ = set;
  LoadCoeff(set);
  FillCoeffCombo();
  DrawChart();
}

// References in the model that point at the deleted set are cleared first, and afterwards no set
// is selected.
void CWindPressure::OnDelete() {
  if (!current_) return;
  sets_->erase(std::remove(sets_->begin(), sets_->end(), current_), sets_->end());
  // No reference is left pointing at a deleted set.
  if (STEPmodel* m = current_->Model())
    for (STEPheader* h : Instances(m, CpRef::kType))
      if (static_cast<CpRef*>(h)->HasPressureCoeff() == current_) static_cast<CpRef*>(h)->HasPressureCoeff(nullptr);
  delete current_;
  current_ = nullptr;
  renaming_ = -1;
  FillCoeffCombo();
  DrawChart();
}

// Only a reference this dialog created is deleted; the caller's own reference is kept.
void CWindPressure::reject() {
  if (created_) {
    delete reference_;
    reference_ = nullptr;
    created_ = false;
  }
  PropDialog::reject();
}

// The reference gets whichever set is current, or none after a delete.
bool CWindPressure::onOK() {
  CommitRename();
  bool ok = true;
  StoreCoeff(&ok);
  if (!ok) return false;
  reference_->HasPressureCoeff(current_);
  return true;
}

}  // namespace vexo

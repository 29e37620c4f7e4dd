// The moisture page: the model's initial moisture state of the constructions, and the
// pack-calculation page.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>

#include "koda/stepaggr.h"
#include "platform/text.h"
#include "qorn5sheet.h"
#include "simpages.h"
#include "vexoui/dataexchange.h"
#include "zanmdl/entities.h"
#include "zanmdl/pack_calc.h"

namespace vexo {

namespace {

// The switch's text and the first column's heading, by the switch's state (checked: Rh).
const char* const kValueKind[2] = {"Mc, kg/kg", "Rh, %"};

// Null text from the model becomes an empty string rather than a crash. Other text passes through
// the platform's path-text conversion to UTF-8 first.
QString FromModel(const char* text) { return QString::fromStdString(plat::Utf8FromPathText(text ? text : "")); }

template <class F>
void ForEach(STEPaggr* list, F f) {
  // Walks the aggregate's linked nodes in order. A null aggregate gives no calls, and nodes
  // without an instance are skipped.
  for (STEPlist* n = list ? list->First() : nullptr; n; n = n->next)
    if (n->value.inst) f(n->value.inst);
}

QString Number(double v) {
  // The classic locale lives until the end of the function, so the formatted number always uses
  // '.' as the decimal point whatever the user's locale. %lg keeps six significant digits, e.g.
  // 0.123456789 gives "0.123457".
  plat::ClassicLocale english;
  return QString::fromStdString(plat::Format("%lg", v));
}

}  // namespace

CMoisturePage::CMoisturePage(CQorn5PropertySheet* sheet) : vui::PropertyPage(QStringLiteral("Moisture")), sheet_(sheet) {
  setObjectName("moisturePage");
  setHelpTopic("qorn5\\qorn5_moist.htm");
  auto* top = new QHBoxLayout(this);

  auto* left = new QVBoxLayout;
  hint_ = new QLabel;
  hint_->setObjectName("hint");
  hint_->setWordWrap(true);
  left->addWidget(hint_);
  list_ = new QListWidget;
  list_->setObjectName("constructions");
  list_->setSortingEnabled(true);
  list_->setToolTip(QStringLiteral("Select Constructions to be initialized and saved in the log file"));
  left->addWidget(list_, 1);
  invert_ = new QPushButton(QStringLiteral("Invert Check"));
  invert_->setObjectName("invertCheck");
  invert_->setToolTip(QStringLiteral("Click to invert all check marks"));
  left->addWidget(invert_);
  top->addLayout(left, 1);

  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel(QStringLiteral("Select a Construction to be initialized")));
  auto* group = new QGroupBox(QStringLiteral("Default Initial Properties"));
  auto* g = new QGridLayout(group);
  auto edit = [](const char* name, const char* tip) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setToolTip(QString::fromUtf8(tip));
    e->setMaximumWidth(90);
    return e;
  };
  firstEdit_ = edit("firstLayer", "Thickness of first layer as percent of 'delta 36,7%'");
  factorEdit_ = edit("factor", "Expansion factor for next layers");
  tEdit_ = edit("temperature", "Default Temperature");
  rhEdit_ = edit("defaultValue", "Default Relative Humidity or Moisture content");
  switch_ = new QCheckBox;
  switch_->setObjectName("rhSwitch");
  switch_->setLayoutDirection(Qt::RightToLeft);
  switch_->setToolTip(QStringLiteral("Check for Rh, otherwise Mc"));
  g->addWidget(new QLabel(QStringLiteral("First Layer, %")), 0, 0);
  g->addWidget(new QLabel(QStringLiteral("Factor, -")), 0, 1);
  g->addWidget(firstEdit_, 1, 0);
  g->addWidget(factorEdit_, 1, 1);
  g->addWidget(new QLabel(QString::fromUtf8("Temp, °C")), 2, 0);
  g->addWidget(switch_, 2, 1);
  g->addWidget(tEdit_, 3, 0);
  g->addWidget(rhEdit_, 3, 1);
  right->addWidget(group);
  type_ = new QLabel;
  type_->setObjectName("type");
  type_->setToolTip(QStringLiteral("Name of actual parameterlist"));
  right->addWidget(type_);
  layers_ = new QTreeWidget;
  layers_->setObjectName("layers");
  layers_->setRootIsDecorated(false);
  layers_->setColumnCount(3);
  // The heading starts as the Rh kind; fillLayers sets it again from the record each time it fills
  // the table.
  layers_->setHeaderLabels({QString::fromLatin1(kValueKind[1]), QStringLiteral("Thick, m"), QStringLiteral("Material")});
  layers_->header()->setSectionResizeMode(QHeaderView::Stretch);
  layers_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layers_->setToolTip(QStringLiteral("Select a Layer to edit Relative Humidity or Moisture Content"));
  right->addWidget(layers_, 1);
  useDefault_ = new QPushButton(QStringLiteral("Use Default"));
  useDefault_->setObjectName("useDefault");
  useDefault_->setToolTip(QStringLiteral("Click to use Default Rh or Mc for all Constructions"));
  right->addWidget(useDefault_);
  top->addLayout(right, 1);

  // Clearing and filling the list emits both of these signals. The filling_ guard keeps a fill
  // from writing trace marks back into the record or the constructions.
  connect(list_, &QListWidget::currentItemChanged, this, [this] {
    if (!filling_) selectionChanged();
  });
  connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (!filling_) checkChanged(item);
  });
  connect(invert_, &QPushButton::clicked, this, &CMoisturePage::OnInvertCheck);
  connect(useDefault_, &QPushButton::clicked, this, &CMoisturePage::OnUseDefault);
  connect(switch_, &QAbstractButton::clicked, this, &CMoisturePage::OnSwitch);
  // A click on a row edits its value.
  connect(layers_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    // Edit triggers are switched off, so this click is the only way into a value. It always edits
    // column 0, the layer's value.
    layers_->setCurrentItem(item);
    layers_->editItem(item, 0);
  });
  connect(layers_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    // The row's index is the layer's position among the layers that have a material, which is also
    // the order EditLayer writes the values back in.
    if (!filling_ && column == 0) EditLayer(layers_->indexOfTopLevelItem(item), item->text(0));
  });
}

CMoisturePage::~CMoisturePage() = default;

void CMoisturePage::exchange(vui::DataExchange& dx) {
  // Bounds used when the edits are read: Rh 0..100, first layer 10..1000 percent, factor 1..1000.
  // The temperature has no bounds.
  dx.number(rhEdit_, rh_, 0, 100);
  dx.number(tEdit_, t_);
  dx.number(firstEdit_, firstLay_, 10, 1000);
  dx.number(factorEdit_, expansion_, 1, 1000);
}

MoistInit* CMoisturePage::record(bool make) {
  ZanTotalModel* model = sheet_->model();
  // The record is cached in init_ until refill, dropModel or showModel reset it. Without a model
  // the result is null. With make false the model is only searched, so a model without a record
  // gives null. GetMoistInit is asked only when a record was found or make is true.
  if (!init_ && model) {
    init_ = static_cast<MoistInit*>(model->FindFirst(MoistInit::kType));
    if (init_ || make) init_ = model->GetMoistInit();
  }
  return init_;
}

// The four defaults of the model's record, or those a new record gets.
void CMoisturePage::takeDefaults() {
  // The built-in defaults for a model without a record. commit compares against these same four
  // numbers, so both places must stay equal.
  rh_ = 80, t_ = 20, firstLay_ = 25, expansion_ = 1.5;
  if (MoistInit* init = record(false)) {
    rh_ = init->DefaultRh();
    t_ = init->DefaultT();
    firstLay_ = init->DefaultFirstLay();
    expansion_ = init->DefaultExpansion();
  }
  // Remembers what the edits were given, so typed() and commit can tell the user's input from the
  // values that were shown.
  taken_ = {rh_, t_, firstLay_, expansion_};
}

// The order rh, temperature, first layer, factor must match taken_ and the values array in commit,
// since both are indexed by the same i.
std::array<QLineEdit*, 4> CMoisturePage::defaultEdits() const { return {rhEdit_, tEdit_, firstEdit_, factorEdit_}; }

// Whether the user typed over the default `i` the model gave: a text that reads as another
// number (the text shown for the model's value, or that value written otherwise, is not typed).
bool CMoisturePage::typed(std::size_t i) const {
  const QString text = defaultEdits()[i]->text();
  // For example, with a taken factor of 1.5: the text "1.5" or "1.50" is not typed. "2" is typed,
  // and so is "abc", because it does not parse.
  if (text == vui::FormatNumber(taken_[i])) return false;
  const std::optional<double> v = vui::ParseNumber(text);
  return !v || *v != taken_[i];
}

bool CMoisturePage::typed() const {
  for (std::size_t i = 0; i < taken_.size(); ++i)
    if (typed(i)) return true;
  return false;
}

void CMoisturePage::onInitPage() {
  // The defaults are read from the model before the base page's own initialisation runs.
  takeDefaults();
  vui::PropertyPage::onInitPage();
}

// Constructions go to the log only when the settings' logCategories has the bit of value 4 set.
// This decides the invert button, the hint and whether marks are three-state.
bool CMoisturePage::traced() const { return (sheet_->settings().logCategories & 4) != 0; }

Construction* CMoisturePage::constructionOf(const QListWidgetItem* item) const {
  // The item carries the raw construction pointer stored by fillConstructions; nothing checks that
  // it is still in the model.
  return item ? static_cast<Construction*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

bool CMoisturePage::onSetActive() {
  // During a run this page is not shown. The sheet moves on to the simulation page, and the page
  // reports success.
  if (sheet_->running) {
    sheet_->sendTo(sheet_->simulationIndex());
    return true;
  }
  refill();
  updateData(false);
  return true;
}

// The constructions and the switch as the model holds them now.
void CMoisturePage::refill() {
  // Both pointers belong to the model that was current before. Resetting them makes record read
  // the current model again.
  init_ = nullptr;
  current_ = nullptr;
  record(false);
  const bool L = traced();
  invert_->setEnabled(L);
  // Checked means Rh. That is the case with no record or a record whose Mc flag is off.
  switch_->setChecked(!init_ || !init_->Mc());
  switch_->setText(QString::fromLatin1(kValueKind[switch_->isChecked() ? 1 : 0]));
  fillConstructions();
  fillLayers(nullptr);
  type_->clear();
  hint_->setText(L ? QStringLiteral("Check Constructions to be included in the log file")
                   : QStringLiteral("No Constructions will be saved in the log file"));
}

void CMoisturePage::dropModel() {
  init_ = nullptr;
  current_ = nullptr;
  // Clearing emits the change signals; the flag keeps the handlers from touching a model that is
  // being dropped.
  filling_ = true;
  list_->clear();
  layers_->clear();
  filling_ = false;
}

void CMoisturePage::showModel(bool renewed) {
  // Before the page was first shown there are no edits or lists to bring up to date.
  if (!wasShown()) return;
  // Another project, or the same one changed (an inserted project's record, an undo): the
  // defaults show the model as it stands now, unless the user typed over them on the page on
  // show; those stay, to be taken when the page is left.
  if (renewed || !typed()) {
    init_ = nullptr;
    takeDefaults();
    updateData(false);
  }
  // An inactive page only drops its rows; onSetActive refills them when the page is next shown.
  if (sheet_->activePage() == this) refill();
  else dropModel();
}

bool CMoisturePage::onKillActive() {
  if (!commit()) return false;
  return vui::PropertyPage::onKillActive();
}

bool CMoisturePage::commit() {
  // A value outside the exchange's bounds stops the commit, and with it the leaving of the page.
  if (!updateData(true)) return false;
  // A default not typed over is the model's own value, to the last digit.
  double* values[4] = {&rh_, &t_, &firstLay_, &expansion_};
  for (std::size_t i = 0; i < taken_.size(); ++i)
    if (!typed(i)) *values[i] = taken_[i];
  taken_ = {rh_, t_, firstLay_, expansion_};
  MoistInit* init = record(false);
  // Without a record, the values are compared with the built-in defaults. A record is then created
  // only when some value differs, and the sheet is marked modified only when something is written.
  const bool changed = init ? init->DefaultRh() != rh_ || init->DefaultT() != t_ ||
                                  init->DefaultFirstLay() != firstLay_ || init->DefaultExpansion() != expansion_
                            : rh_ != 80 || t_ != 20 || firstLay_ != 25 || expansion_ != 1.5;
  // record(true) can still give null, with no model loaded; the page may then be left without
  // writing anything.
  if (!changed || !(init = record(true))) return true;
  init->DefaultRh(rh_);
  init->DefaultT(t_);
  init->DefaultFirstLay(firstLay_);
  init->DefaultExpansion(expansion_);
  sheet_->setModified();
  return true;
}

void CMoisturePage::fillConstructions() {
  filling_ = true;
  list_->setUpdatesEnabled(false);
  list_->clear();
  // A construction reached through several faces or rooms is listed once.
  std::set<Construction*> seen;
  ZanTotalModel* model = sheet_->model();
  Building* building = model ? model->CurBuilding() : nullptr;
  const bool L = traced();
  auto add = [&](Construction* c) {
    if (!seen.insert(c).second) return;
    // When the record holds an entry for the construction, its trace mark overrides the
    // construction's own flag before the check state is set.
    if (init_)
      if (ConstList* cl = init_->FindConst(c, false)) c->Trace(cl->Trace() != 0);
    auto* item = new QListWidgetItem(FromModel(c->Id()));
    // Without constructions in the log the marks are three-state; included shows undecided.
    Qt::ItemFlags flags = item->flags() | Qt::ItemIsUserCheckable;
    if (!L) flags |= Qt::ItemIsUserTristate;
    item->setFlags(flags);
    // The mark is Unchecked when the construction is not traced. When it is traced, it is Checked
    // with logging on and PartiallyChecked with logging off.
    item->setCheckState(!c->Trace() ? Qt::Unchecked : L ? Qt::Checked : Qt::PartiallyChecked);
    item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(c)));
    list_->addItem(item);
  };
  // Path: the current building's thermal zones, their spaces, each space's cell, the cell's face
  // sides, their faces and the enclosing elements they represent. Only elements of the
  // Construction kind are listed.
  if (building)
    ForEach(building->HasThermalZones(), [&](STEPheader* z) {
      ForEach(static_cast<ThermalZone*>(z)->ComposedOf(), [&](STEPheader* r) {
        Cell* cell = static_cast<Space*>(r)->RepresentedByCell();
        if (!cell) return;
        ForEach(cell->BoundedBy(), [&](STEPheader* s) {
          Face* face = static_cast<FaceSide*>(s)->HasFace();
          EnclosingElement* e = face ? face->RepresentsEnclElem() : nullptr;
          if (e && e->IsKindOf(Construction::kType)) add(static_cast<Construction*>(e));
        });
      });
    });
  list_->setUpdatesEnabled(true);
  filling_ = false;
}

void CMoisturePage::fillLayers(Construction* c) {
  filling_ = true;
  layers_->setUpdatesEnabled(false);
  layers_->clear();
  layers_->headerItem()->setText(0, QString::fromLatin1(kValueKind[!init_ || !init_->Mc() ? 1 : 0]));
  BuildingElement* type = c ? c->OfType() : nullptr;
  current_ = nullptr;
  if (type) {
    // Reads the edits first, so rh_ is the default shown for layers without a stored value; the
    // result of this read is not checked.
    updateData(true);
    current_ = init_ ? init_->FindConst(c, false) : nullptr;
    // Stored values are consumed one per layer with a material. Layers without one take none. With
    // three such layers and two stored values, the third shows rh_.
    STEPlist* value = current_ && current_->Rh() ? current_->Rh()->First() : nullptr;
    ForEach(type->ComposedOf(), [&](STEPheader* h) {
      auto* layer = static_cast<Layer*>(h);
      LayeredMaterial* m = layer->MadeOf();
      if (!m) return;
      double v = rh_;
      if (value) {
        v = value->value.real;
        value = value->next;
      }
      // The value is held as a float in the row's data, and EditLayer writes back from that data,
      // not from the text.
      const float single = static_cast<float>(v);
      auto* row = new QTreeWidgetItem({Number(single), Number(layer->Thickness()), FromModel(m->Name().c_str())});
      row->setData(0, Qt::UserRole, single);
      row->setFlags(row->flags() | Qt::ItemIsEditable);
      layers_->addTopLevelItem(row);
    });
  }
  layers_->setUpdatesEnabled(true);
  filling_ = false;
}

void CMoisturePage::selectionChanged() {
  QListWidgetItem* item = list_->currentItem();
  Construction* c = constructionOf(item);
  // Selecting a construction creates the model's record if it has none.
  if (!c || !record(true)) return;
  updateData(true);
  const bool on = item->checkState() == Qt::Checked;
  c->Trace(on);
  BuildingElement* type = c->OfType();
  type_->setText(type ? FromModel(type->Name().c_str()) : QStringLiteral("No Type"));
  updateData(false);
  fillLayers(c);
  // fillLayers only looks the entry up. An entry for the construction is created here, so
  // selecting one is enough to give it an entry with its current mark.
  if (!current_) current_ = init_->FindConst(c, true);
  current_->Trace(on ? 1 : 0);
}

// A mark changed by the user counts at once (the record and the construction agree).
void CMoisturePage::checkChanged(QListWidgetItem* item) {
  Construction* c = constructionOf(item);
  if (!c || !record(true)) return;
  // A partially checked mark counts as off.
  const bool on = item->checkState() == Qt::Checked;
  c->Trace(on);
  init_->FindConst(c, true)->Trace(on ? 1 : 0);
  sheet_->setModified();
}

void CMoisturePage::OnInvertCheck() {
  if (!record(true)) return;
  filling_ = true;
  for (int i = 0; i < list_->count(); ++i) {
    QListWidgetItem* item = list_->item(i);
    // Every mark flips; a partially checked one becomes checked. filling_ keeps checkChanged from
    // running once per item, so the loop writes both the construction and its record entry itself.
    const bool on = item->checkState() != Qt::Checked;
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    Construction* c = constructionOf(item);
    c->Trace(on);
    init_->FindConst(c, true)->Trace(on ? 1 : 0);
  }
  filling_ = false;
  if (list_->count() > 0) sheet_->setModified();
}

void CMoisturePage::OnUseDefault() {
  if (!record(true)) return;
  if (STEPaggr* all = init_->HasConstList()) {
    if (all->First()) sheet_->setModified();
    // Every construction's stored values and record marks go. selectionChanged then rebuilds the
    // current construction's entry from its list mark and shows its layers at the default value.
    for (STEPlist* n = all->First(); n; n = n->next) delete static_cast<ConstList*>(n->value.inst);
    all->Clear();
  }
  current_ = nullptr;
  selectionChanged();
}

void CMoisturePage::OnSwitch() {
  if (record(true)) {
    // The switch's checked state means Rh, so the record's Mc flag is its inverse. Stored layer
    // values are left as they are.
    init_->Mc(!switch_->isChecked());
    sheet_->setModified();
  }
  switch_->setText(QString::fromLatin1(kValueKind[switch_->isChecked() ? 1 : 0]));
  // The table is emptied and only its heading renewed, until a construction is selected again.
  fillLayers(nullptr);
}

void CMoisturePage::EditLayer(int row, const QString& text) {
  QTreeWidgetItem* item = layers_->topLevelItem(row);
  if (!item || !record(true)) return;
  // Not a number counts as 0; both kinds of value stay within 0..100.
  const double typed = std::clamp(std::strtod(text.trimmed().toLatin1().constData(), nullptr), 0.0, 100.0);
  const float single = static_cast<float>(typed);
  // setText would emit itemChanged again and re-enter this method without the flag.
  filling_ = true;
  item->setText(0, text);
  item->setData(0, Qt::UserRole, single);
  filling_ = false;
  // Without an entry for the shown construction, one is created for the list's current item. With
  // no current item the edit stays in the table only.
  if (!current_) {
    Construction* c = constructionOf(list_->currentItem());
    if (!c) return;
    current_ = init_->FindConst(c, true);
  }
  if (!current_->Rh()) current_->Rh(new STEPaggr);
  current_->Rh()->Clear();
  // The whole value list is rebuilt from every row in order, so one edit writes all layers'
  // values. Rows showing the default then become stored values too.
  for (int i = 0; i < layers_->topLevelItemCount(); ++i)
    current_->Rh()->Append(static_cast<double>(layers_->topLevelItem(i)->data(0, Qt::UserRole).toFloat()));
  sheet_->setModified();
}

// ---- Pack calculation ---------------------------------------------------------------------

CPackcalcPage::CPackcalcPage(CQorn5PropertySheet*) : vui::PropertyPage(QStringLiteral("PackCalc")) {
  setObjectName("packcalcPage");
  auto* layout = new QVBoxLayout(this);
  prompt_ = new QLabel;
  prompt_->setObjectName("prompt");
  cooling_ = new QPushButton(QStringLiteral("Cooling"));
  cooling_->setObjectName("cooling");
  heatPump_ = new QPushButton(QStringLiteral("Heat Pump"));
  heatPump_->setObjectName("heatPump");
  layout->addWidget(prompt_);
  layout->addWidget(cooling_);
  layout->addWidget(heatPump_);
  layout->addStretch(1);
  // Both buttons act on the global pack-calculation object; the page keeps no state of its own.
  connect(cooling_, &QPushButton::clicked, this, [] { pCalc.ShowCoolingResults(); });
  connect(heatPump_, &QPushButton::clicked, this, [] { pCalc.ShowHeatPumpResults(); });
}

bool CPackcalcPage::onSetActive() {
  // Each button is enabled only while that kind of result exists. With neither, the prompt asks
  // for a simulation first.
  cooling_->setEnabled(pCalc.IsCoolingActive());
  heatPump_->setEnabled(pCalc.IsHeatPumpActive());
  prompt_->setText(pCalc.IsCoolingActive() || pCalc.IsHeatPumpActive() ? QStringLiteral("Show results")
                                                                        : QStringLiteral("Make a simulation"));
  return vui::PropertyPage::onSetActive();
}

}  // namespace vexo

// The editor sheet and the material pages.
#include <QCheckBox>
#include <QColorDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "qtext.h"
#include "vexoui/dataexchange.h"
#include "vexoui/questions.h"
#include "zandb5ui/sheet.h"
#include "zandb5ui/window.h"

namespace zandb {

// ---- SfB tree -------------------------------------------------------------------------
CSfbTree::CSfbTree(QWidget* parent) : QTreeWidget(parent) {
  // Hides the header row, so the tree shows only the SfB table's own items.
  setHeaderHidden(true);
  setObjectName("sfbTree");
  // Only items whose UserRole data is 1 change the prefix. Fill sets that only on leaves: entries
  // without sub texts, and the sub texts themselves. The root has no data and entries with sub
  // texts carry 0; both read as 0, so picking them is ignored and picked is not emitted.
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (!item || item->data(0, Qt::UserRole).toInt() == 0) return;
    prefix_ = SfbClassPrefix(S(item->text(0)));
    emit picked();
  });
}

// Rebuilds the whole tree from the table. Nodes are the table title as root, one item per entry,
// and one child per sub text. An entry with sub texts is only a heading; its children are what can
// be picked.
void CSfbTree::Fill(const SfbTable& table) {
  clear();
  auto* root = new QTreeWidgetItem(this, {table.title});
  for (const SfbEntry& e : table.entries) {
    auto* item = new QTreeWidgetItem(root, {e.text});
    item->setData(0, Qt::UserRole, e.sub.empty() ? 1 : 0);
    for (const char* s : e.sub) (new QTreeWidgetItem(item, {s}))->setData(0, Qt::UserRole, 1);
  }
  // Only the root is opened; entries with sub texts stay collapsed until the user opens them.
  root->setExpanded(true);
}

// ---- Sheet and page pattern -------------------------------------------------------------
CEditSheet::CEditSheet(const QString& caption, QWidget* parent) : vui::PropertySheet(caption, parent) {
  setObjectName("editSheet");
  applyButton()->hide();
}

QString CEditSheet::HeaderName() const {
  // The element's name is shown only when the material has no SfB yet and the element has one; in
  // every other case the material's name is used, even if it is empty. For example, material SfB
  // "" and element SfB "21.10.01" gives the element's name.
  return Q(mat.material.sfb.empty() && !element.sfb.empty() ? element.name : mat.material.name);
}

// Closing with OK runs two steps in order. apply() must take every page's data, then the optional
// store callback must succeed. A failure at either step returns early and leaves the sheet open
// with the user's input intact.
void CEditSheet::accept() {
  if (!apply()) return;
  if (store && !store()) return;
  QDialog::accept();
}

void CEditSheet::keyPressEvent(QKeyEvent* event) {
  // With glazing or moisture rows the pages take Return for their tables: it must not close.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (mat.glazing.exists || mat.moisture.exists)) return;
  // Every other key, and Return when neither glazing nor moisture exists, gets the base sheet's
  // handling.
  vui::PropertySheet::keyPressEvent(event);
}

// The title doubles as the page's object name. header_ is only created here; each page puts it at
// the top of its own layout.
CEditPage::CEditPage(const QString& title, const char* help, CEditSheet& sheet)
    : vui::PropertyPage(title), sheet_(sheet) {
  setHelpTopic(help);
  setObjectName(title);
  header_ = new QLabel(this);
  header_->setObjectName("header");
  QFont f = header_->font();
  f.setBold(true);
  header_->setFont(f);
}

bool CEditPage::onSetActive() {
  // The header is refreshed on every activation because the name may have been edited on another
  // page. updateData(false) then reloads the fields from sheet_.mat.
  header_->setText(sheet_.HeaderName());
  updateData(false);
  return true;
}

// Returns an edit that is not laid out yet; the caller adds it to a form. A disabled field still
// shows its value through exchange.
QLineEdit* CEditPage::numberField(const char* name, bool enabled) {
  auto* e = new QLineEdit(this);
  e->setObjectName(name);
  e->setEnabled(enabled);
  return e;
}

namespace {
// A page laid out as its header over a form of labelled fields.
QFormLayout* PageForm(QWidget* page, QLabel* header, QVBoxLayout** outer = nullptr) {
  // With outer requested the caller gets the column and adds more widgets and its own stretch
  // below the form. Otherwise the stretch is added here, so the form stays at the top.
  auto* v = new QVBoxLayout(page);
  v->addWidget(header);
  auto* form = new QFormLayout;
  v->addLayout(form);
  if (outer) *outer = v;
  else v->addStretch(1);
  return form;
}
}  // namespace

// ---- Material page ----------------------------------------------------------------------
CMaterialPage::CMaterialPage(CEditSheet& sheet, bool newMode)
    : CEditPage("Material", "stova\\stova-bm-material.htm", sheet), newMode_(newMode) {
  tree_ = new CSfbTree(this);
  name_ = numberField("name");
  // The SfB can only be typed for a new material; an existing one keeps its SfB.
  sfb_ = numberField("sfb", newMode);
  unit_ = numberField("unit");
  density_ = numberField("density");
  name_->setToolTip("Name");
  QVBoxLayout* v = nullptr;
  QFormLayout* form = PageForm(this, header_, &v);
  form->addRow("Name", name_);
  form->addRow("Sfb", sfb_);
  form->addRow("Unit", unit_);
  form->addRow("Density  (kg/m³)", density_);
  // The tree takes the rest of the page's height. It holds the SfB class table for a new material
  // and the summary for an existing one.
  v->addWidget(tree_, 1);
  // Focus entering the SfB field calls ProposeSfb through eventFilter.
  sfb_->installEventFilter(this);
  // A pick moves focus to the SfB field, whose focus-in already proposes a text. The explicit call
  // covers a field that had focus already and so gets no focus-in. A second call does nothing once
  // the SfB is filled.
  connect(tree_, &CSfbTree::picked, this, [this] {
    sfb_->setFocus(Qt::OtherFocusReason);
    ProposeSfb();
  });
}

void CMaterialPage::onInitPage() {
  // Only a new material gets the class table; an existing one shows its summary, built in
  // onSetActive.
  if (newMode_) tree_->Fill(SfbBasicTable3());
  CEditPage::onInitPage();
}

void CMaterialPage::exchange(vui::DataExchange& dx) {
  MaterialRow& m = sheet_.mat.material;
  dx.text(name_, m.name);
  dx.text(sfb_, m.sfb);
  dx.text(unit_, m.unit);
  dx.number(density_, m.density);
}

bool CMaterialPage::eventFilter(QObject* object, QEvent* event) {
  // Every event still goes on to the base filter; this only adds the proposal when the SfB field
  // gains focus.
  if (object == sfb_ && event->type() == QEvent::FocusIn) ProposeSfb();
  return CEditPage::eventFilter(object, event);
}

void CMaterialPage::ProposeSfb() {
  // The SfB is proposed only when the page saves without error, the material is new, its SfB is
  // still empty and a database is open. Otherwise the typed or loaded SfB stays as it is.
  if (!updateData(true) || !newMode_ || !sheet_.mat.material.sfb.empty() || !sheet_.db) return;
  const std::string& prefix = tree_->prefix();
  // The prefix from the tree plus the next free number for that prefix. For example, prefix "e"
  // and next free number 12 gives "e12". updateData(false) then shows it in the field.
  sheet_.mat.material.sfb = prefix + std::to_string(sheet_.db->m_MaterialSet.NextFreeNumber(prefix));
  updateData(false);
}

bool CMaterialPage::onSetActive() {
  CEditPage::onSetActive();
  // The summary is rebuilt on each activation, so edits made on other pages appear in it.
  if (!newMode_) buildSummary();
  return true;
}

bool CMaterialPage::onKillActive() {
  // Leaving the page first saves the fields; a value that fails its check keeps the page open.
  if (!updateData(true)) return false;
  // A new material needs an SfB text of its own.
  if (newMode_ && sheet_.db && !sheet_.mat.material.sfb.empty() &&
      sheet_.db->m_MaterialSet.Select(sheet_.mat.material.sfb, false)) {
    plat::MessageBox(0, "Sfb number is already used", "Error", plat::MB_OK | plat::MB_ICONERROR);
    // Focus returns to the SfB field with its text selected, so the duplicate can be retyped at
    // once. Returning false keeps the page.
    sfb_->setFocus();
    sfb_->selectAll();
    return false;
  }
  return true;
}

// Replaces the tree with a read-only summary. The root holds the material's name, with one
// expanded node for each part whose exists flag is set; each value is a child line. Repaints are
// suspended while the items are added.
void CMaterialPage::buildSummary() {
  const MaterialEdit& m = sheet_.mat;
  tree_->setUpdatesEnabled(false);
  tree_->clear();
  auto* root = new QTreeWidgetItem(tree_, {Q(m.material.name)});
  auto node = [&](const char* title, std::initializer_list<QString> values) {
    auto* n = new QTreeWidgetItem(root, {title});
    for (const QString& v : values) new QTreeWidgetItem(n, {v});
    n->setExpanded(true);
    return n;
  };
  // Formats with %g, so 0.04 shows as "0.04" and 1000 as "1000".
  auto f = [](const char* fmt, double v) { return QString::asprintf(fmt, v); };
  if (m.thermal.exists) node("Thermal", {f("Cp %g J/kg K", m.thermal.row.cp), f("Lambda %g W/m K", m.thermal.row.lambda)});
  // A PCM material gets a node with no values.
  if (m.pcm) node("PCM", {});
  if (m.moisture.exists) {
    const MoistRow& r = m.moisture.row;
    node("Moisture", {f("Freeze pnt %g °C", r.dtfreez), f("Lambda %g W/m K", r.lambda),
                      f("Lambda Water %g W/m K", r.lambdauw), f("Lambda Ice %g W/m K", r.lambdaui),
                      f("Lambda Temp %g W/m K", r.tclambda), f("Moist Crit %g kg/kg", r.ucr),
                      f("Moist Cap %g kg/kg", r.ucap), f("Moist Vac %g kg/kg", r.uvac)});
  }
  if (m.environment.exists) {
    const EnvRow& e = m.environment.row;
    node("Environment", {f("GrossEnergy %g", e.grossEnergy), f("Coal %g", e.coal), f("Oil %g", e.oil),
                         f("NaturalGas %g", e.naturalGas), f("co2 %g", e.co2), f("so2 %g", e.so2), f("nox %g", e.nox)});
  }
  if (m.glazing.exists) {
    const GlazingRow& g = m.glazing.row;
    auto* n = node("Glazing", {f("DiffuseTransm %g", g.diffuse), f("LightTransm %g", g.light),
                               f("CntUvalue %g W/m²", g.centreU), f("SolarTransm %g", g.a[0]), f("a1 %g", g.a[1]),
                               f("a2 %g", g.a[2]), f("a3 %g", g.a[3])});
    // The additional glazing values go under the Glazing node, so they appear only when glazing
    // exists too.
    if (m.glazingEx.exists) {
      const GlazingExRow& x = m.glazingEx.row;
      for (const QString& v : {f("DirTransm %g", x.tau), f("TotRefl %g", x.refl), f("TotAbsorp %g", x.absorp),
                               f("Refl2 %g", x.refl2), f("Absorp2 %g", x.absorp2)})
        new QTreeWidgetItem(n, {v});
    }
  }
  if (m.frame.exists) node("Frame", {f("UValue %g W/m²", m.frame.row.uValue)});
  if (m.pv.exists)
    node("Pv panel", {f("Efficiency %g", m.pv.row.efficiency), f("Shad Efficiency %g", m.pv.row.shadEff),
                      QString::asprintf("Prop Shad %d", m.pv.row.prop)});
  if (m.finish.exists) {
    const FinishRow& r = m.finish.row;
    node("Finish", {f("Emissivity %g", r.emissivity), f("SolarAbsorptance %g", r.solarAbsorptance),
                    f("Reflectance %g", r.reflectance), f("Specularity %g", r.specularity),
                    f("Roughness %g", r.roughness), f("RedFraction %g", r.red), f("GreenFraction %g", r.green),
                    f("BlueFraction %g", r.blue)});
  }
  root->setExpanded(true);
  // Updates are turned back on only after the whole tree is built, so it is drawn once.
  tree_->setUpdatesEnabled(true);
}

// ---- Simple property pages --------------------------------------------------------------
CConstMaterialPage::CConstMaterialPage(CEditSheet& sheet) : CEditPage("Thermal", "stova\\stova-bm-thermal.htm", sheet) {
  cp_ = numberField("cp");
  lambda_ = numberField("lambda");
  QFormLayout* form = PageForm(this, header_);
  form->addRow("Cp (J/kg K)", cp_);
  form->addRow("Lambda (W/m K)", lambda_);
}

void CConstMaterialPage::exchange(vui::DataExchange& dx) {
  dx.number(cp_, sheet_.mat.thermal.row.cp);
  dx.number(lambda_, sheet_.mat.thermal.row.lambda);
}

CEnvMaterialPage::CEnvMaterialPage(CEditSheet& sheet)
    : CEditPage("Environment", "stova\\stova-bm-environment.htm", sheet) {
  // Each label is used both as the field's object name and as its row label. The order must match
  // the pointer array in exchange.
  static const char* const labels[7] = {"GrossEnergy", "Coal", "Oil", "NaturalGas", "CO2", "SO2", "NOx"};
  QFormLayout* form = PageForm(this, header_);
  for (int i = 0; i < 7; ++i) {
    fields_[i] = numberField(labels[i]);
    form->addRow(labels[i], fields_[i]);
  }
}

void CEnvMaterialPage::exchange(vui::DataExchange& dx) {
  EnvRow& e = sheet_.mat.environment.row;
  // Same order as the labels in the constructor: index i ties field i to this member.
  double* v[7] = {&e.grossEnergy, &e.coal, &e.oil, &e.naturalGas, &e.co2, &e.so2, &e.nox};
  for (int i = 0; i < 7; ++i) dx.number(fields_[i], *v[i]);
}

CColorView::CColorView(QWidget* parent) : QWidget(parent) {
  setObjectName("swatch");
  setMinimumSize(48, 32);
}

// Fills the whole widget with the colour, without a border.
void CColorView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), colour); }

CFinishMaterialPage::CFinishMaterialPage(CEditSheet& sheet) : CEditPage("Finish", "stova\\stova-bm-finish.htm", sheet) {
  swatch_ = new CColorView(this);
  emissivity_ = numberField("emissivity");
  reflectance_ = numberField("reflectance");
  absorptance_ = numberField("absorptance");
  red_ = numberField("red");
  green_ = numberField("green");
  blue_ = numberField("blue");
  roughness_ = numberField("roughness");
  specularity_ = numberField("specularity");
  QVBoxLayout* v = nullptr;
  QFormLayout* form = PageForm(this, header_, &v);
  form->addRow("Emissivity", emissivity_);
  form->addRow("Light Refl.", reflectance_);
  form->addRow("SolarAbs.", absorptance_);
  auto* colour = new QGroupBox("Color", this);
  auto* button = new QPushButton("Color", colour);
  button->setObjectName("colorButton");
  auto* ch = new QHBoxLayout(colour);
  ch->addWidget(swatch_, 1);
  ch->addWidget(button);
  v->addWidget(colour);
  auto* radiance = new QGroupBox("Color fractions and properties used by Radiance", this);
  auto* rf = new QFormLayout(radiance);
  rf->addRow("Red", red_);
  rf->addRow("Green", green_);
  rf->addRow("Blue", blue_);
  rf->addRow("Roughness", roughness_);
  rf->addRow("Specularity", specularity_);
  v->addWidget(radiance);
  v->addStretch(1);
  // The lambdas below hold a reference into the sheet's material, so the sheet must outlive this
  // page's connections.
  FinishRow& r = sheet_.mat.finish.row;
  // Typing in a colour channel repaints the swatch as soon as the page saves and the channel's
  // value has changed.
  connect(red_, &QLineEdit::textEdited, this, [this, &r] { channelChanged(red_, r.red); });
  connect(green_, &QLineEdit::textEdited, this, [this, &r] { channelChanged(green_, r.green); });
  connect(blue_, &QLineEdit::textEdited, this, [this, &r] { channelChanged(blue_, r.blue); });
  connect(button, &QPushButton::clicked, this, &CFinishMaterialPage::OnColour);
}

void CFinishMaterialPage::exchange(vui::DataExchange& dx) {
  FinishRow& r = sheet_.mat.finish.row;
  dx.number(emissivity_, r.emissivity);
  dx.number(reflectance_, r.reflectance);
  dx.number(absorptance_, r.solarAbsorptance);
  // The colour fractions, roughness and specularity are held to 0..1. Emissivity, reflectance and
  // absorptance have no range here.
  dx.number(blue_, r.blue, 0, 1);
  dx.number(green_, r.green, 0, 1);
  dx.number(red_, r.red, 0, 1);
  dx.number(roughness_, r.roughness, 0, 1);
  dx.number(specularity_, r.specularity, 0, 1);
}

void CFinishMaterialPage::setSwatch() {
  const FinishRow& r = sheet_.mat.finish.row;
  // The swatch is derived from the three stored fractions each time, so it follows both typed and
  // picked colours.
  swatch_->colour = QColor(ColourChannel(r.red), ColourChannel(r.green), ColourChannel(r.blue));
  swatch_->update();
}

bool CFinishMaterialPage::onSetActive() {
  CEditPage::onSetActive();
  setSwatch();
  return true;
}

// The edit itself is unused; value is the row member that the typed field maps to.
// updateData(true) saves every field on the page, so the swatch is repainted only if that save
// succeeds and the member really changed.
void CFinishMaterialPage::channelChanged(QLineEdit*, double& value) {
  const double old = value;
  // The range check runs while typing, as it does when the page is left.
  if (!updateData(true)) return;
  if (value != old) setSwatch();
}

void CFinishMaterialPage::OnColour() {
  // Saving first makes an invalid field stop the dialog and lets it start from the current swatch.
  if (!updateData(true)) return;
  const QColor c = QColorDialog::getColor(swatch_->colour, this, "Color");
  // A cancelled dialog gives an invalid colour and nothing changes.
  if (!c.isValid()) return;
  FinishRow& r = sheet_.mat.finish.row;
  // Channels of 0..255 become fractions; for example, 128 gives 128/255, about 0.502. The fields
  // and the swatch are then refreshed.
  r.red = c.red() / 255.0;
  r.green = c.green() / 255.0;
  r.blue = c.blue() / 255.0;
  updateData(false);
  setSwatch();
}

CGlazingMatExPage::CGlazingMatExPage(CEditSheet& sheet)
    : CEditPage("Additional", "stova\\stova-bm-glazing.htm", sheet) {
  tau_ = numberField("tau");
  refl_ = numberField("refl");
  absorp_ = numberField("absorp");
  refl2_ = numberField("refl2");
  absorp2_ = numberField("absorp2");
  source_ = new QPlainTextEdit(this);
  source_->setObjectName("source");
  QVBoxLayout* v = nullptr;
  QFormLayout* form = PageForm(this, header_, &v);
  form->addRow("Transmittance (direct solar radiation)", tau_);
  form->addRow("Reflectance, side 1", refl_);
  form->addRow("Absorptance, side 1", absorp_);
  form->addRow("Reflectance, side 2", refl2_);
  form->addRow("Absorptance, side 2", absorp2_);
  auto* g = new QGroupBox("Source of data", this);
  (new QVBoxLayout(g))->addWidget(source_);
  // The source text takes all the height left under the form.
  v->addWidget(g, 1);
}

void CGlazingMatExPage::exchange(vui::DataExchange& dx) {
  GlazingExRow& r = sheet_.mat.glazingEx.row;
  dx.number(tau_, r.tau, 0, 1);
  dx.number(refl_, r.refl, 0, 1);
  dx.number(absorp_, r.absorp, 0, 1);
  // The source text is plain text with no check; it goes through the S and Q conversions to and
  // from the database text.
  if (dx.saving()) r.source = S(source_->toPlainText());
  else source_->setPlainText(Q(r.source));
  // The side-2 values are exchanged after the text but are held to the same 0..1 range as side 1.
  dx.number(refl2_, r.refl2, 0, 1);
  dx.number(absorp2_, r.absorp2, 0, 1);
}

CFrameMaterialPage::CFrameMaterialPage(CEditSheet& sheet) : CEditPage("Frame", "stova\\stova-bm-frame.htm", sheet) {
  u_ = numberField("uValue");
  PageForm(this, header_)->addRow("UValue (W/m² K)", u_);
}

void CFrameMaterialPage::exchange(vui::DataExchange& dx) { dx.number(u_, sheet_.mat.frame.row.uValue); }

CPvMaterialPage::CPvMaterialPage(CEditSheet& sheet) : CEditPage("Pv", "stova\\stova-bm-pv.htm", sheet) {
  desc_ = new QPlainTextEdit(this);
  desc_->setObjectName("desc");
  efficiency_ = numberField("efficiency");
  shading_ = numberField("shadEff");
  prop_ = new QCheckBox("Proportional", this);
  prop_->setObjectName("prop");
  QVBoxLayout* v = nullptr;
  QFormLayout* form = PageForm(this, header_, &v);
  form->addRow("System Efficiency (%)", efficiency_);
  auto* shading = new QGroupBox("Shading", this);
  auto* sf = new QFormLayout(shading);
  sf->addRow("Efficiency (%)", shading_);
  sf->addRow("Reduction", prop_);
  v->addWidget(shading);
  auto* g = new QGroupBox("System Description", this);
  (new QVBoxLayout(g))->addWidget(desc_);
  v->addWidget(g, 1);
}

void CPvMaterialPage::exchange(vui::DataExchange& dx) {
  PvRow& r = sheet_.mat.pv.row;
  if (dx.saving()) r.desc = S(desc_->toPlainText());
  else desc_->setPlainText(Q(r.desc));
  // Both efficiencies are percentages held to 0..100.
  dx.number(efficiency_, r.efficiency, 0, 100);
  // The flag is stored as an int and the check box works on a bool, so it is converted both ways.
  // Any nonzero value loads as checked, and saving writes 1 or 0.
  bool prop = r.prop != 0;
  dx.check(prop_, prop);
  r.prop = prop ? 1 : 0;
  dx.number(shading_, r.shadEff, 0, 100);
}

CMoistMaterialPage::CMoistMaterialPage(CEditSheet& sheet)
    : CEditPage("Moisture", "stova\\stova-bm-moist.htm", sheet) {
  static const char* const labels[8] = {"Capillary", "Critical", "Freezing pnt depress (°C)", "Ice dep.",
                                        "Temp. dep", "Vacuum", "Water dep.", "Lambda"};
  static const char* const names[8] = {"ucap", "ucr", "dtfreez", "lambdaui", "tclambda", "uvac", "lambdauw", "lambda"};
  QVBoxLayout* v = nullptr;
  QFormLayout* form = PageForm(this, header_, &v);
  for (int i = 0; i < 8; ++i) {
    // Only the eighth field, lambda, is enabled; the other seven display values that exchange
    // never saves.
    fields_[i] = numberField(names[i], i == 7);
    form->addRow(labels[i], fields_[i]);
  }
  auto* g = new QGroupBox("Liquid transport and storage properties", this);
  auto* h = new QHBoxLayout(g);
  // One curve button: caption, object name, accessor picking the curve set from the database,
  // dialog title and the two column headings.
  struct B {
    const char* text;
    const char* name;
    CCurveSet& (*set)(CZanDB&);
    const char* title;
    const char* c1;
    const char* c2;
  };
  // Static, so the references that the click lambdas keep to its entries stay valid after the
  // constructor returns.
  static const B buttons[4] = {
      {"Absorption", "absorption", [](CZanDB& d) -> CCurveSet& { return d.m_SorptionSet; }, "Sorption Curve", "Rel Humidity (-)", "Moist (kg/kg)"},
      {"Desorption", "desorption", [](CZanDB& d) -> CCurveSet& { return d.m_DesorptionSet; }, "Desorption Curve", "Rel Humidity (-)", "Moist (kg/kg)"},
      {"DeltaRh", "deltaRh", [](CZanDB& d) -> CCurveSet& { return d.m_DeltaRhSet; }, "DeltaRh curve for the hygroscopic region", "Rel Humidity (-)",
       "Vapor perm. (kg/m s Pa)"},
      {"DeltaU", "deltaU", [](CZanDB& d) -> CCurveSet& { return d.m_DeltaXSet; }, "DeltaU curve for the over-hygroscopic region", "Humidity (kg/kg)",
       "Vapor perm. (kg/m s Pa)"}};
  for (const B& b : buttons) {
    auto* button = new QPushButton(b.text, g);
    button->setObjectName(b.name);
    button->setAutoDefault(false);
    h->addWidget(button);
    // With no database open the click does nothing. EditCurve writes the curve at once under the
    // material's current SfB.
    connect(button, &QPushButton::clicked, this, [this, &b] {
      if (sheet_.db) EditCurve(this, b.set(*sheet_.db), sheet_.mat.material.sfb, b.title, b.c1, b.c2);
    });
  }
  v->addWidget(g);
  v->addStretch(1);
}

void CMoistMaterialPage::exchange(vui::DataExchange& dx) {
  MoistRow& r = sheet_.mat.moisture.row;
  // Same order as the names and labels in the constructor; lambda, at index 7, is the only one
  // ever saved.
  double* v[8] = {&r.ucap, &r.ucr, &r.dtfreez, &r.lambdaui, &r.tclambda, &r.uvac, &r.lambdauw, &r.lambda};
  // Only lambda can be typed; the others go back exactly as they were loaded.
  for (int i = 0; i < 8; ++i)
    if (!dx.saving() || i == 7) dx.number(fields_[i], *v[i]);
}

}  // namespace zandb

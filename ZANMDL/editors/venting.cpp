// The infiltration and venting sheets of a zone, with the air change their formula gives and
// the venting temperature factor worked out from the openings.
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

#include "sheetparts.h"
#include "vexoui/dataexchange.h"
#include "vexoui/propertysheet.h"

namespace zed {
namespace {

// Lets the free functions in this unnamed namespace translate captions without a class of their
// own.
QString tr(const char* text) { return QObject::tr(text); }

// Fields of both pages: the formula, then (venting) its limits and choices.
enum AirField { kBasic, kTempFactor, kTempPower, kWindFactor, kMaxAirChange, kMaxWind, kSensor, kNatVent };

// The air change of the formula at an indoor-outdoor difference of dt and a wind of 4 m/s.
double AirChange(CEntityPage& page, double dt) {
  // Reads the fields by position, so the order of p.fields must follow AirField. With the venting
  // defaults (3, 0.1, 0.5, 0.2) and dt 4, this gives 3 + 0.1·2 + 0.8 = 4.0; with dt 10 it gives 3
  // + 0.316 + 0.8 ≈ 4.116.
  return page.value(kBasic) + page.value(kTempFactor) * std::pow(dt, page.value(kTempPower)) + 4 * page.value(kWindFactor);
}

// The air change at 4 K and at 10 K; the venting's limited by its maximum and shown only while
// no natural ventilation is chosen.
void Preview(CEntityPage& page, bool venting) {
  // The labels are found by the object names AddPreview gives them; a page without them gets no
  // preview.
  auto* n4 = page.findChild<QLabel*>("n4");
  auto* n10 = page.findChild<QLabel*>("n10");
  if (!n4 || !n10) return;
  // The figures show only while an entity is current, and on the venting page only while the
  // natural ventilation choice is (Disabled).
  const bool show = page.current() && (!venting || static_cast<int>(page.value(kNatVent)) == 0);
  double a = AirChange(page, 4), b = AirChange(page, 10);
  if (venting) {
    // Clamped by the maximum air change: with a maximum of 3, the 4.0 above would show as 3.
    a = std::min(a, page.value(kMaxAirChange));
    b = std::min(b, page.value(kMaxAirChange));
  }
  // A hidden preview clears the text rather than hiding the label, so the row keeps its place.
  n4->setText(show ? QString::asprintf("N4 = %lg /h", a) : QString());
  n10->setText(show ? QString::asprintf("N10 = %lg /h", b) : QString());
}

// The preview under the fields, recomputed when a formula field is left.
void AddPreview(CEntityPage& page, QWidget* area, int formulaFields, bool venting) {
  auto* row = new QHBoxLayout;
  for (const char* name : {"n4", "n10"}) {
    auto* label = new QLabel(area);
    label->setObjectName(name);
    label->setMinimumWidth(120);
    row->addWidget(label);
  }
  row->addStretch(1);
  // Assumes the page's own layout is a box layout, so the row lands under the fields.
  static_cast<QBoxLayout*>(page.layout())->addLayout(row);
  // Only the first formulaFields fields refresh the preview. On the venting page this is the
  // formula plus the maximum, which also limits the figures. The page is the connection's context,
  // so the captured reference is not used after the page is gone.
  for (int i = 0; i < formulaFields; ++i)
    QObject::connect(static_cast<QLineEdit*>(page.fieldWidget(i)), &QLineEdit::editingFinished, &page, [&page, venting] {
      // updateData(true) moves the edited text into the values Preview reads; text that does not
      // convert leaves the preview as it was.
      if (page.updateData(true)) Preview(page, venting);
    });
}

PageSpec InfiltrationPage() {
  PageSpec p = Page<Infiltration>(tr("Infiltration"), "Infiltration", "systems\\systems_infiltration.htm");
  p.rename = RenameRule::Prefix;
  p.selectMarksModified = false;
  p.fields = {
      Num(&Infiltration::basic_air_change, tr("Basic AirChange (/h)")).id("basicAirChange").def(0.5),
      Num(&Infiltration::temp_factor, tr("TmpFactor (/h/K)")).id("tempFactor").def(0),
      Num(&Infiltration::temp_power, tr("TmpPower")).id("tempPower").def(0.5),
      Num(&Infiltration::wind_factor, tr("WindFactor (s/m/h)")).id("windFactor").def(0),
  };
  // Adds the preview for the four formula fields, unclamped.
  p.extra = [](CEntityPage& page, QWidget* area) { AddPreview(page, area, 4, false); };
  // Refreshes the preview whenever the page updates its enabled state, e.g. when another entity
  // becomes current.
  p.enableMore = [](CEntityPage& page) { Preview(page, false); };
  return p;
}

// ---- Temperature factor of a venting -------------------------------------------------------------

// The openings' geometry of a venting and the temperature factor it gives for a zone volume.
class CTempFactorDlg : public QDialog {
 public:
  // Fills values_ from the geometry and puts them in the edits, then shows the factor the geometry
  // gives now. The factor uses the power and volume fixed at construction.
  CTempFactorDlg(VentingGeometry* geometry, double volume, double power, ModelJournal& journal, QWidget* parent)
      : QDialog(parent), geometry_(geometry), volume_(volume), power_(power), journal_(journal) {
    setObjectName("tempFactorDialog");
    setWindowTitle(tr("Venting TempFactor"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // This order is the index order of edits_ and values_, which Store and the loading of values_
    // also follow.
    const std::pair<const char*, const char*> fields[] = {
        {"dh", "dH (m)"}, {"inAEff", "AeffIn (m²)"}, {"outAEff", "AeffOut (m²)"}, {"epsilon", "Epsilon (-)"}};
    for (size_t i = 0; i < 4; ++i) {
      edits_[i] = new QLineEdit(this);
      edits_[i]->setObjectName(fields[i].first);
      edits_[i]->setMaximumWidth(110);
      form->addRow(tr(fields[i].second), edits_[i]);
    }
    result_ = new QLabel(this);
    result_->setObjectName("result");
    auto* calculate = new QPushButton(tr("Calculate"), this);
    calculate->setObjectName("calculate");
    auto* row = new QHBoxLayout;
    row->addWidget(result_, 1);
    row->addWidget(calculate);
    form->addRow(tr("TempFactor"), row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // ShowResult reads the geometry, not the edits, so Calculate must store the fields first.
    connect(calculate, &QPushButton::clicked, this, [this] {
      if (Store()) ShowResult();
    });
    // OK closes the dialog only when all four fields convert; otherwise it stays open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
      if (Store()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    values_ = {geometry_->dh, geometry_->in_a_eff, geometry_->out_a_eff, geometry_->epsilon};
    Exchange(false);
    ShowResult();
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // F1 is consumed only when the help request could be posted; otherwise the dialog handles the
    // key as usual.
    if (event->key() == Qt::Key_F1 && vui::PostHelpRequest("systems\\venting_tempfactor.htm")) return;
    QDialog::keyPressEvent(event);
  }

 private:
  // With saving true, the edits are read into values_; with false, values_ is written into the
  // edits. Returns whether every conversion succeeded.
  bool Exchange(bool saving) {
    vui::DataExchange dx(saving);
    for (size_t i = 0; i < 4; ++i) dx.number(edits_[i], values_[i]);
    return dx.ok();
  }
  // The fields into the geometry (kept even when the dialog is cancelled afterwards).
  bool Store() {
    if (!Exchange(true)) return false;
    // The changes go through the journal, not onto the geometry directly.
    journal_.assign(geometry_->dh, values_[0]);
    journal_.assign(geometry_->in_a_eff, values_[1]);
    journal_.assign(geometry_->out_a_eff, values_[2]);
    journal_.assign(geometry_->epsilon, values_[3]);
    return true;
  }
  void ShowResult() { result_->setText(QString::asprintf("%lg", geometry_->HasB(power_, volume_))); }

  // Not owned; the venting's geometry, which outlives the dialog.
  VentingGeometry* geometry_;
  double volume_, power_;
  // Held by reference, so the sheet's journal must outlive the dialog.
  ModelJournal& journal_;
  std::array<QLineEdit*, 4> edits_{};
  std::array<double, 4> values_{};
  QLabel* result_ = nullptr;
};

// The temperature factor from the venting's openings: the geometry is made (named after the
// venting) on first use; the factor reaches the venting when the page is next stored.
void AskTempFactor(CEntityPage& page) {
  // Assumes the venting page's current entity is a Venting.
  auto* venting = static_cast<Venting*>(page.current());
  CSystemSheet& sheet = *page.systemSheet();
  if (!venting) return;
  // The geometry is made and linked through the journal before the dialog opens, so it stays even
  // if the dialog is cancelled. A venting "V1" gets the geometry id "V1Geom", cut to 63
  // characters.
  if (!venting->has_venting_geometry) {
    auto* made = sheet.Make<VentingGeometry>();
    sheet.journal().setId(made, (std::string(venting->Id()) + "Geom").substr(0, 63));
    sheet.journal().assign(venting->has_venting_geometry, made);
  }
  // Reads the fields so that the temperature power passed on is the one on screen.
  if (!page.updateData(true)) return;
  double net = 0, total = 0;
  if (ThermalZone* zone = sheet.zone()) total = zone->Volume(&net);
  // The net volume is used when Volume sets it; otherwise the total is used, and 0 without a zone.
  const double volume = net != 0 ? net : total;
  CTempFactorDlg dlg(venting->has_venting_geometry, volume, page.value(kTempPower), sheet.journal(), &page);
  if (dlg.exec() != QDialog::Accepted) return;
  // The factor is recomputed from the stored geometry. updateData(false) then shows it in the
  // field, where the next store writes it to the venting.
  page.setValue(kTempFactor, venting->has_venting_geometry->HasB(page.value(kTempPower), volume));
  page.updateData(false);
  Preview(page, true);
}

PageSpec VentingPage() {
  PageSpec p = Page<Venting>(tr("Venting"), "Venting", "systems\\systems_venting.htm");
  p.rename = RenameRule::Prefix;
  p.selectMarksModified = false;
  // With natural ventilation (Disabled), the formula fields show; with any other choice, Max Wind
  // shows instead.
  auto formula = [](CEntityPage& page) { return static_cast<int>(page.value(kNatVent)) == 0; };
  FieldSpec sensor = Ref(&Venting::sensor, QString()).id("sensor").in(tr("Sensor Zone")).noCopy().leavesPageUnmodified();
  sensor.refItems = [](CEntityPage& page) { return OtherZones(page, QObject::tr("(Current)"), false); };
  // Left empty because the sensor is written at once by changed below.
  sensor.setRef = [](STEPheader*, STEPheader*, ModelJournal&) {};  // written when chosen
  sensor.changed = [](CEntityPage& page) {
    if (auto* v = static_cast<Venting*>(page.current()))
      page.systemSheet()->journal().assign(v->sensor, static_cast<ThermalZone*>(page.form().ref(kSensor)));
  };
  p.fields = {
      Num(&Venting::basic_air_change, tr("Basic AirChange (/h)")).id("basicAirChange").def(3).when(formula),
      Num(&Venting::temp_factor, tr("TmpFactor (/h/K)")).id("tempFactor").def(0.1).when(formula),
      Num(&Venting::temp_power, tr("TmpPower")).id("tempPower").def(0.5).when(formula),
      Num(&Venting::wind_factor, tr("WindFactor (s/m/h)")).id("windFactor").def(0.2).when(formula),
      Num(&Venting::max_air_change, tr("Max AirChange (/h)")).id("maxAirChange").def(5),
      Num(&Venting::max_wind, tr("Max Wind (m/s)")).id("maxWind").range(0, 1000).def(0).when(
          [formula](CEntityPage& page) { return !formula(page); }),
      sensor,
      Choice(&Venting::natvent, QString(),
             {tr("(Disabled)"), tr("(Automatic)"), tr("Single Sided"), tr("Cross"), tr("Combined Two Levels"), tr("Combined")})
          .id("natvent").in(tr("Natural Ventilation")).def(0).writtenAtOnce().leavesPageUnmodified(),
  };
  // Adds the temperature factor button, the zone's own ventilation kind and the preview, in that
  // order under the fields.
  p.extra = [](CEntityPage& page, QWidget* area) {
    auto* button = new QPushButton(QObject::tr("TmpFactor (/h/K)"), area);
    button->setObjectName("tempFactorButton");
    QObject::connect(button, &QPushButton::clicked, &page, [&page] { AskTempFactor(page); });
    auto* row = new QHBoxLayout;
    row->addWidget(button);
    row->addStretch(1);
    static_cast<QBoxLayout*>(page.layout())->addLayout(row);
    // The zone's own kind of natural ventilation, beside the choice.
    auto* kind = new QLabel(area);
    kind->setObjectName("natVentKind");
    // Without a zone, the label stays empty.
    if (ThermalZone* zone = page.systemSheet()->zone()) kind->setText(ThermalZone::NatVentId(zone->NatVentCond()));
    // The label is placed only when the choice sits in a group box, which in() gives it.
    if (auto* box = qobject_cast<QGroupBox*>(page.fieldWidget("natvent")->parentWidget()))
      static_cast<QFormLayout*>(box->layout())->addRow(kind);
    // Five fields, since the maximum air change also changes the preview.
    AddPreview(page, area, 5, true);
  };
  p.enableMore = [formula](CEntityPage& page) {
    // The factor belongs to the formula, so the button works only with a current entity and
    // natural ventilation disabled.
    page.findChild<QPushButton*>("tempFactorButton")->setEnabled(page.current() && formula(page));
    Preview(page, true);
  };
  return p;
}

PageSpec VentingCtrlPage() {
  PageSpec p = Page<VentingCtrl>(tr("VentingCtrl"), "VentingCtrl", "systems\\venting_ctrl.htm", PageRole::Control);
  p.rename = RenameRule::Prefix;
  p.selectMarksModified = false;
  p.applyWithout = true;
  p.keepWithoutSchedule = true;
  p.fields = {
      Num(&VentingCtrl::set_point, tr("SetPoint (°C)")).id("setPoint").def(23),
      Num(&VentingCtrl::set_point_co2, tr("SetP Co2 (ppm)")).id("setPointCo2").range(0, 100000),
      Num(&VentingCtrl::factor, tr("Factor (-)")).id("factor").def(1),
  };
  return p;
}

}  // namespace

SheetSpec InfiltrationSheet() {
  SheetSpec s;
  s.caption = tr("Infiltration");
  s.component = InfiltrationPage();
  // Only the infiltration sheet gets a day profile page.
  s.dayProfilePage = true;
  return s;
}

SheetSpec VentingSheet() {
  SheetSpec s;
  s.caption = tr("Venting");
  s.component = VentingPage();
  // Only the venting sheet has a control page.
  s.controls = {VentingCtrlPage()};
  return s;
}

}  // namespace zed

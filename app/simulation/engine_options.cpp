/*
 * Builds the Qorn5 options sheet: a General page and a Natural Ventilation page that both edit one
 * Qorn5Default record owned by the sheet, read when the sheet is built and saved only on accept.
 * Each page loads its fields from the record on activation and writes them back on deactivation,
 * refusing to leave while a field fails its range check. The ventilation page edits a whole copy
 * of the record and, when storing it, puts back the General page's three values, so neither page
 * overwrites the other's fields.
 */
#include "engine_options.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "vexoui/controls.h"
#include "vexoui/dataexchange.h"

namespace vexo {

namespace {
QLineEdit* Field(QFormLayout* form, const char* name, const char* label) {
  auto* e = new QLineEdit;
  e->setObjectName(name);
  form->addRow(QString::fromUtf8(label), e);
  return e;
}
}  // namespace

CQorn5OptPage::CQorn5OptPage(CQorn5OptSheet* sheet) : vui::PropertyPage(QStringLiteral("General")), sheet_(sheet) {
  setObjectName("generalPage");
  setHelpTopic("qorn5\\qorn5_options_page.htm");
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  tempEdit_ = Field(form, "temp", "Temp (°C)");
  moistEdit_ = Field(form, "moist", "Moisture Rh (-)");
  iterEdit_ = Field(form, "maxIter", "Max Iterations");
  top->addLayout(form);
  top->addWidget(new vui::CStaticColor(QStringLiteral("Only used when Moisture Transport is disabled")));
  auto* reset = new QPushButton(QStringLiteral("Reset"));
  reset->setObjectName("reset");
  top->addWidget(reset, 0, Qt::AlignLeft);
  top->addStretch(1);
  connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
}

void CQorn5OptPage::exchange(vui::DataExchange& dx) {
  // Moisture must lie in 0 to 1 and iterations in 16 to 1000; the temperature has no range here.
  dx.number(tempEdit_, temp_);
  dx.number(moistEdit_, moist_, 0.0, 1.0);
  dx.number(iterEdit_, maxIter_, 16, 1000);
}

bool CQorn5OptPage::onSetActive() {
  const Qorn5Default& r = sheet_->record();
  temp_ = r.DefTemp;
  moist_ = r.DefMoist;
  maxIter_ = r.MaxIter;
  updateData(false);
  return vui::PropertyPage::onSetActive();
}

bool CQorn5OptPage::onKillActive() {
  // A refused value returns false, which keeps the page active and the record unchanged.
  if (!updateData(true)) return false;
  Qorn5Default& r = sheet_->record();
  r.DefTemp = temp_;
  r.DefMoist = moist_;
  r.MaxIter = maxIter_;
  return true;
}

bool CQorn5OptPage::onApply() { return onKillActive() && vui::PropertyPage::onApply(); }

void CQorn5OptPage::OnReset() {
  // GetDefQorn5 puts the General defaults into the record; onSetActive then shows them in the
  // fields.
  sheet_->record().GetDefQorn5();
  onSetActive();
}

CQorn5OptNvPage::CQorn5OptNvPage(CQorn5OptSheet* sheet)
    : vui::PropertyPage(QStringLiteral("Natural Ventilation")), sheet_(sheet) {
  setObjectName("naturalVentilationPage");
  setHelpTopic("qorn5\\qorn5_nvoptions_page.htm");
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  roofSlope_ = Field(form, "maxRoofSlope", "Max Roof Slope (deg)");
  roofDist_ = Field(form, "minRoofDist", "Max Roof Distance (m)");
  openFrac_ = Field(form, "minOpenFrac", "Min Opening Fraction (-)");
  openFractions_ = Field(form, "openFraction", "Opening Fractions");
  inletVelocity_ = Field(form, "minInletVelocity", "Min Inlet Velocity (m/s)");
  ksa_ = Field(form, "ksa", "ka value");
  angle_ = Field(form, "airAngle", "Inlet Air Angle (deg)");
  alamdari_ = new QCheckBox(QStringLiteral("Alamdari Free Convection"));
  alamdari_->setObjectName("alamdari");
  fisher_ = new QCheckBox(QStringLiteral("Fisher Forced Convection"));
  fisher_->setObjectName("fisher");
  form->addRow(alamdari_);
  form->addRow(fisher_);
  maxDif_ = Field(form, "maxDif", "MaxDif (Pa)");
  solveIter_ = Field(form, "maxSolveIter", "Max Iterations");
  additionalReg_ = Field(form, "additionalReg", "Additional opening reg.");
  tempDif_ = Field(form, "tempDif", "TempDif  (°C)");
  vbIter_ = Field(form, "maxVbIter", "Max Iterations");
  top->addLayout(form);
  auto* reset = new QPushButton(QStringLiteral("Reset"));
  reset->setObjectName("reset");
  top->addWidget(reset, 0, Qt::AlignLeft);
  connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
}

void CQorn5OptNvPage::exchange(vui::DataExchange& dx) {
  dx.number(roofSlope_, v_.MaxRoofSlope);
  dx.number(roofDist_, v_.MinRoofDist, 0.0, 10000.0);
  dx.number(openFrac_, v_.MinOpeningFrac, 0.0, 1.0);
  dx.number(openFractions_, v_.OpenFrac, 1, 1000);
  dx.number(inletVelocity_, v_.MinInletVelocity);
  dx.number(ksa_, v_.Ksa);
  dx.number(angle_, v_.Angle);
  // The record's flags go through bools for the check boxes; any nonzero value shows as checked.
  bool alamdari = v_.Alamdari != 0, fisher = v_.Fisher != 0;
  dx.check(alamdari_, alamdari);
  dx.check(fisher_, fisher);
  v_.Alamdari = alamdari;
  v_.Fisher = fisher;
  dx.number(maxDif_, v_.MaxDif);
  dx.number(solveIter_, v_.MaxSolveIter, 8, 1000);
  dx.number(additionalReg_, v_.AdditionalReg, 0, 100);
  dx.number(tempDif_, v_.TempDif, 0.0001, 100.0);
  dx.number(vbIter_, v_.MaxVbIter, 1, 1000);
}

void CQorn5OptNvPage::load() {
  // The page edits its own copy; the first three values are the General page's.
  v_ = sheet_->record();
  updateData(false);
}

void CQorn5OptNvPage::store() {
  Qorn5Default& r = sheet_->record();
  // The General values are read from the record before v_ replaces it, so a General edit stored
  // after this page loaded its copy survives.
  const double temp = r.DefTemp, moist = r.DefMoist;
  const int iter = r.MaxIter;
  r = v_;
  r.DefTemp = temp;
  r.DefMoist = moist;
  r.MaxIter = iter;
}

bool CQorn5OptNvPage::onSetActive() {
  load();
  return vui::PropertyPage::onSetActive();
}

bool CQorn5OptNvPage::onKillActive() {
  if (!updateData(true)) return false;
  store();
  return true;
}

bool CQorn5OptNvPage::onApply() { return onKillActive() && vui::PropertyPage::onApply(); }

void CQorn5OptNvPage::OnReset() {
  // The ventilation defaults go into the record, then load copies it again and refills the fields.
  sheet_->record().GetDefNv();
  load();
}

CQorn5OptSheet::CQorn5OptSheet(QWidget* parent) : vui::PropertySheet(QStringLiteral("Qorn5 Options"), parent) {
  setObjectName("qorn5OptSheet");
  record_.Get();
  addPage(new CQorn5OptPage(this));
  addPage(new CQorn5OptNvPage(this));
  // With no Apply button, changes reach the saved record only through accept.
  if (applyButton()) applyButton()->hide();
}

void CQorn5OptSheet::accept() {
  // Each shown page takes its fields; a refused value keeps the sheet open.
  vui::PropertyPage* active = activePage();
  if (active && !active->onKillActive()) return;
  // Pages never shown have no edited fields and are skipped; the active page was already handled.
  for (int i = 0; i < pageCount(); ++i)
    if (page(i)->wasShown() && page(i) != active && !page(i)->onKillActive()) return;
  // Saved only after every shown page accepted its values.
  record_.Save();
  QDialog::accept();
}

}  // namespace vexo

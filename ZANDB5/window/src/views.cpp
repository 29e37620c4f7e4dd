// Glazing and phase-change curves, the angle table and the curve tables.
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>

#include "qtext.h"
#include "vexoui/controls.h"
#include "vexoui/dataexchange.h"
#include "vexoui/grid.h"
#include "vexoui/propertysheet.h"
#include "zandb5ui/sheet.h"
#include "zandb5ui/window.h"

namespace zandb {

namespace {

// A chart with fixed axes: labels every `step`, a grid line every half step.
QChartView* FixedChart(QWidget* parent, double xMax, double xStep, double yMax, double yStep, const char* yFormat) {
  // Both axes run from 0 to their maximum, with ticks anchored at 0 every step and one minor tick
  // between. So grid lines fall every half step: xMax 90 with step 10 labels 0, 10, … 90, with
  // minor lines at 5, 15, and so on.
  auto* chart = new QChart;
  chart->legend()->hide();
  chart->setMargins(QMargins(2, 2, 2, 2));
  auto axis = [](double max, double step, const char* format) {
    auto* a = new QValueAxis;
    a->setRange(0, max);
    a->setTickType(QValueAxis::TicksDynamic);
    a->setTickAnchor(0);
    a->setTickInterval(step);
    a->setMinorTickCount(1);
    a->setLabelFormat(format);
    a->setGridLineColor(QColor(204, 204, 204));
    a->setMinorGridLineColor(QColor(204, 204, 204));
    return a;
  };
  // Bottom-axis labels are always whole numbers; only the left axis takes a format.
  chart->addAxis(axis(xMax, xStep, "%.0f"), Qt::AlignBottom);
  chart->addAxis(axis(yMax, yStep, yFormat), Qt::AlignLeft);
  auto* view = new QChartView(chart, parent);
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumSize(240, 160);
  return view;
}

QLineSeries* Series(QChart* chart, const QColor& colour, const char* name) {
  auto* s = new QLineSeries;
  s->setName(name);
  s->setPen(QPen(colour, 1));
  chart->addSeries(s);
  // The series is attached to every axis already in the chart, so the axes must be added first, as
  // FixedChart does.
  for (QAbstractAxis* a : chart->axes()) s->attachAxis(a);
  return s;
}

}  // namespace

// ---- Glazing --------------------------------------------------------------------------
CGlazingTrView::CGlazingTrView(QWidget* parent) : QWidget(parent) {
  setObjectName("transmittance");
  // Angle 0..90 in steps of 10 along the bottom, transmittance 0..1 in steps of 0.2 up the side.
  view_ = FixedChart(this, 90, 10, 1, 0.2, "%.1f");
  (new QVBoxLayout(this))->addWidget(view_);
  view_->layout();
  // Series order matters: Plot reads index 0 as heat and index 1 as light.
  Series(view_->chart(), QColor(255, 0, 0), "heat");
  Series(view_->chart(), QColor(255, 204, 0), "light");
}

QChart* CGlazingTrView::chart() const { return view_->chart(); }

// Samples the heat curve at every whole degree from 0 to 90, giving 91 points. The light curve
// scales each value by light/a[0]; for example, light 0.8 and a[0] 0.6 gives 4/3 of the heat
// value. When either is not positive the light series is emptied rather than divided by them.
void CGlazingTrView::Plot(const GlazingRow& row) {
  auto series = chart()->series();
  auto* heat = static_cast<QLineSeries*>(series[0]);
  auto* light = static_cast<QLineSeries*>(series[1]);
  QList<QPointF> t, l;
  const bool withLight = row.light > 0 && row.a[0] > 0;
  for (int theta = 0; theta <= 90; ++theta) {
    const double v = row.Transmittance(theta);
    t.append(QPointF(theta, v));
    if (withLight) l.append(QPointF(theta, row.light / row.a[0] * v));
  }
  heat->replace(t);
  light->replace(l);
}

CGlazingMaterialPage::CGlazingMaterialPage(CEditSheet& sheet)
    : CEditPage("Glazing", "stova\\stova-bm-glazing.htm", sheet) {
  view_ = new CGlazingTrView(this);
  centre_ = numberField("centreU");
  diffuse_ = numberField("diffuse");
  light_ = numberField("light");
  light_->setToolTip("Light Transmittance");
  a0_ = numberField("a0");
  userDefined_ = new QCheckBox("User Defined Curve", this);
  userDefined_->setObjectName("userDefined");
  // The box only shows whether the row's curve is user defined; it cannot be toggled here.
  userDefined_->setEnabled(false);
  auto* clear = new QPushButton("Clear Transmittance", this);
  clear->setObjectName("clear");
  clear->setAutoDefault(false);
  QVBoxLayout* v = nullptr;
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(header_);
  auto* h = new QHBoxLayout;
  outer->addLayout(h, 1);
  auto* left = new QVBoxLayout;
  h->addLayout(left);
  h->addWidget(view_, 1);
  auto group = [&](const char* title) {
    auto* g = new QGroupBox(title, this);
    left->addWidget(g);
    return new QFormLayout(g);
  };
  QFormLayout* heat = group("Heat Transmittance");
  heat->addRow("Normal", a0_);
  heat->addRow("Diffuse", diffuse_);
  group("Light Transmittance")->addRow("Normal", light_);
  group("Uvalue (W/m² K)")->addRow("Center", centre_);
  left->addWidget(userDefined_);
  left->addWidget(clear);
  left->addStretch(1);
  (void)v;
  // Each edit of the normal or light value saves the page and redraws the chart from the row.
  auto changed = [this] {
    updateData(true);
    view_->Plot(sheet_.mat.glazing.row);
  };
  connect(a0_, &QLineEdit::textEdited, this, changed);
  connect(light_, &QLineEdit::textEdited, this, changed);
  connect(clear, &QPushButton::clicked, this, &CGlazingMaterialPage::OnClearTransmittance);
}

void CGlazingMaterialPage::exchange(vui::DataExchange& dx) {
  GlazingRow& r = sheet_.mat.glazing.row;
  dx.number(centre_, r.centreU);
  dx.number(diffuse_, r.diffuse);
  dx.number(light_, r.light);
  // The flag is derived from the row each time it is shown; exchange has nowhere to save it.
  bool user = r.UserDefinedCurve();
  dx.check(userDefined_, user);
  dx.number(a0_, r.a[0]);
}

void CGlazingMaterialPage::recompute() {
  // The normal transmittance can be typed only while the row does not hold a user-defined curve.
  a0_->setEnabled(!sheet_.mat.glazing.row.UserDefinedCurve());
  updateData(false);
  view_->Plot(sheet_.mat.glazing.row);
}

bool CGlazingMaterialPage::onSetActive() {
  // The base activation is not called: recompute already reloads the fields, after setting the
  // enabled state of the a[0] field, and also replots.
  header_->setText(sheet_.HeaderName());
  recompute();
  return true;
}

void CGlazingMaterialPage::OnClearTransmittance() {
  // All four curve coefficients are zeroed. recompute then derives the a[0] field's state from the
  // cleared row and redraws.
  for (double& a : sheet_.mat.glazing.row.a) a = 0;
  recompute();
}

CGridPage::CGridPage(CEditSheet& sheet) : CEditPage("UserDefined", "stova\\stova-bm-transmittance.htm", sheet) {
  grid_ = new vui::CGrid(this);
  grid_->setObjectName("angleTable");
  auto* v = new QVBoxLayout(this);
  v->addWidget(header_);
  v->addWidget(grid_, 1);
}

void CGridPage::onInitPage() {
  // Data rows run from 2 to kRows+1 in both column 1, angle, and column 2, transmittance.
  vui::GridDefinition d;
  d.rows = kRows;
  d.columns = 2;
  d.table = {{"Angle, deg"}, {"Trnsm, -"}};
  grid_->setup(d);
  // The first data row is preset to 90 degrees with transmittance 0, and editing starts on the row
  // after it.
  grid_->setTextMatrix(2, 1, "90");
  grid_->setTextMatrix(2, 2, "0");
  grid_->editCell(3, 1);
}

bool CGridPage::GetCoefficients(double out[4]) {
  const vui::GridCell current = grid_->currentGridCell();
  // Rows whose angle cell is blank are skipped. An unreadable angle or transmittance counts as 0.
  grid_->editCell(current);  // what is being typed counts
  std::vector<double> x, y;
  for (int r = 2; r < kRows + 2; ++r) {
    const QString a = grid_->textMatrix(r, 1).trimmed();
    if (a.isEmpty()) continue;
    x.push_back(vui::ParseNumber(a).value_or(0));
    y.push_back(vui::ParseNumber(grid_->textMatrix(r, 2)).value_or(0));
  }
  const int n = static_cast<int>(x.size());
  // Four or more points are fitted with a cubic, three being the degree, giving four coefficients
  // in out; the fit must return 1. Two or three points get a warning. None or one point, such as
  // the preset 90/0 row alone, fails without a message.
  if (n >= 4) return FitPolynomial(n, 3, x.data(), y.data(), out) == 1;
  if (n >= 2)
    plat::MessageBox(0, plat::Format("There must be specified more than %d points", 3), "Error",
                     plat::MB_OK | plat::MB_ICONWARNING);
  return false;
}

bool CGridPage::onKillActive() {
  double a[4];
  // Leaving the page is never blocked. The coefficients replace the row's curve only after a
  // successful fit; otherwise the previous curve stays.
  if (GetCoefficients(a))
    for (int i = 0; i < 4; ++i) sheet_.mat.glazing.row.a[i] = a[i];
  return true;
}

// ---- Curve tables -----------------------------------------------------------------------
CMoistTableDlg::CMoistTableDlg(const QString& title, const QString& column1, const QString& column2, QWidget* parent)
    : QDialog(parent) {
  // An empty title falls back to a general one.
  setWindowTitle(title.isEmpty() ? QString("Moisture Property Table") : title);
  setObjectName("curveTable");
  grid_ = new vui::CGrid(this);
  grid_->setObjectName("points");
  vui::GridDefinition d;
  d.rows = kRows;
  d.columns = 2;
  d.table = {{column1}, {column2}};
  grid_->setup(d);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* v = new QVBoxLayout(this);
  v->addWidget(grid_, 1);
  v->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CMoistTableDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CMoistTableDlg::reject);
  resize(420, 420);
}

// showEvent runs on every show, so the grid is filled only the first time. points must be set
// before the dialog is first shown, as EditCurve does. Points beyond kRows rows are dropped.
void CMoistTableDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (filled_) return;
  filled_ = true;
  int r = 2;
  for (const auto& [x, y] : points.Points()) {
    if (r >= kRows + 2) break;
    grid_->setTextMatrix(r, 1, QString::asprintf("%g", x));
    grid_->setTextMatrix(r, 2, QString::asprintf("%g", y));
    ++r;
  }
  grid_->editCell(2, 1);
}

// F1 from the table's editor or the buttons asks the program's help for the table's page.
bool CMoistTableDlg::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
    vui::PostHelpRequest("stova\\moist-table.htm");
    return true;
  }
  return QDialog::event(event);
}

void CMoistTableDlg::accept() {
  // Commits the cell being edited before the grid is read.
  grid_->editCell(grid_->currentGridCell());
  points.Clear();
  // Rebuilds points from every row with either cell non-blank; a blank or unreadable cell counts
  // as 0. For example, a row holding "0.5" and "" becomes the point (0.5, 0).
  for (int r = 2; r < kRows + 2; ++r) {
    const QString a = grid_->textMatrix(r, 1).trimmed(), b = grid_->textMatrix(r, 2).trimmed();
    if (a.isEmpty() && b.isEmpty()) continue;
    points.Append(vui::ParseNumber(a).value_or(0), vui::ParseNumber(b).value_or(0));
  }
  QDialog::accept();
}

bool EditCurve(QWidget* parent, CCurveSet& set, const std::string& sfb, const char* title, const char* column1,
               const char* column2, int* count) {
  // Loads the stored curve for sfb into the dialog and runs it. Cancelling returns false and
  // leaves the set as it was.
  CMoistTableDlg dlg(title, column1, column2, parent);
  set.LoadCurve(sfb, dlg.points);
  if (CZanDBWindow::RunDialog(dlg) != QDialog::Accepted) return false;
  std::string error;
  // Written at once: the sheet's own OK or Cancel does not touch curves.
  if (!ReplaceCurve(set, sfb, dlg.points, &error)) {
    // The error is shown only when the set is open. count, when given, receives the number of
    // points saved, which may be 0.
    if (set.IsOpen()) plat::MessageBox(0, error, "Error", plat::MB_OK | plat::MB_ICONWARNING);
    return false;
  }
  if (count) *count = dlg.points.Count();
  return true;
}

// ---- Phase change -------------------------------------------------------------------------
CPcmView::CPcmView(CZanDB& db, std::string sfb, QWidget* parent) : QWidget(parent), db_(db), sfb_(std::move(sfb)) {
  setObjectName("pcmView");
  // Temperature 0..34 in steps of 4 along the bottom, enthalpy 0..80000 in steps of 20000 up the
  // side.
  view_ = FixedChart(this, 34, 4, 80000, 20000, "%.0f");
  (new QVBoxLayout(this))->addWidget(view_);
  Series(view_->chart(), QColor(255, 0, 0), "melting");
  Series(view_->chart(), QColor(0, 0, 255), "solidifying");
  Reload();
}

QChart* CPcmView::chart() const { return view_->chart(); }

void CPcmView::Reload() {
  // Index 0 pairs the melting set with the first series and index 1 the solidifying set with the
  // second, matching the order of the Series calls.
  CCurveSet* sets[2] = {&db_.m_PcmMeltSet, &db_.m_PcmSolidSet};
  const auto series = chart()->series();
  for (int i = 0; i < 2; ++i) {
    PointList points;
    sets[i]->LoadCurve(sfb_, points);
    QList<QPointF> list;
    for (const auto& [t, h] : points.Points()) list.append(QPointF(t, h));
    static_cast<QLineSeries*>(series[i])->replace(list);
  }
}

PcmPage::PcmPage(CEditSheet& sheet) : CEditPage("PCM", "stova\\stova-bm-pcm.htm", sheet) {
  // The page needs an open database: sheet.db is dereferenced here, in onInitPage and in OnCurve.
  view_ = new CPcmView(*sheet.db, sheet.mat.material.sfb, this);
  lambdaDefined_ = new QCheckBox("Lambda defined", this);
  lambdaDefined_->setObjectName("lambdaDefined");
  lambdaDefined_->setEnabled(false);
  auto* note = new vui::CStaticColor("(Must be defined to activate PCM)", this);
  note->setColour(QColor(255, 0, 0));
  auto* v = new QVBoxLayout(this);
  v->addWidget(header_);
  v->addWidget(view_, 1);
  auto* h = new QHBoxLayout;
  v->addLayout(h);
  static const char* const texts[3] = {"Melting", "Solidifying", "Lambda"};
  static const char* const names[3] = {"melting", "solidifying", "lambdaCurve"};
  // The button index goes to OnCurve: 0 melting, 1 solidifying, 2 lambda.
  for (int i = 0; i < 3; ++i) {
    auto* b = new QPushButton(texts[i], this);
    b->setObjectName(names[i]);
    b->setAutoDefault(false);
    h->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, i] { OnCurve(i); });
  }
  h->addWidget(lambdaDefined_);
  h->addWidget(note);
}

void PcmPage::onInitPage() {
  // defined_ is set before the base call, so the first load of the page shows it.
  defined_ = sheet_.db->m_PcmLambdaSet.HasCurve(sheet_.mat.material.sfb);
  CEditPage::onInitPage();
}

void PcmPage::exchange(vui::DataExchange& dx) { dx.check(lambdaDefined_, defined_); }

// Each curve is written as soon as its table is accepted. A new melting or solidifying curve
// reloads the chart. A lambda curve sets the flag from its point count: saving an empty table
// clears it.
void PcmPage::OnCurve(int which) {
  CZanDB& db = *sheet_.db;
  const std::string& sfb = sheet_.mat.material.sfb;
  int count = 0;
  switch (which) {
    case 0:
      if (EditCurve(this, db.m_PcmMeltSet, sfb, "Melting Curve", "Temperature (C)", "Enthalpy  (J/kg)")) view_->Reload();
      break;
    case 1:
      if (EditCurve(this, db.m_PcmSolidSet, sfb, "Solidifying Curve", "Temperature (C)", "Enthalpy  (J/kg)"))
        view_->Reload();
      break;
    default:
      if (EditCurve(this, db.m_PcmLambdaSet, sfb, "Lambda Curve", "Temperature (C)", "Lambda (W/mK)", &count)) {
        defined_ = count > 0;
        updateData(false);
      }
      break;
  }
}

}  // namespace zandb

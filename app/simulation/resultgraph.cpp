/*
 * Draws result charts in a non-modal dialog: either the heat balance of the grid's eleven energy
 * rows as bars or a pie, or every grid row as a line curve, with points taken from the grid or
 * hour by hour from an hourly table's parameter list. DrawBalance and DrawTable record what they
 * drew (balance_, column_, table_ and period_, source_), so redraw, the Previous and Next steps
 * and the scale dialog can rebuild the same kind of chart. Each drawing builds a fresh QChart,
 * which showChart hands to the view. The settings come from the profile when the window is made
 * and go back when it is destroyed.
 */
#include "resultgraph.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QPieSeries>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/version.h"
#include "qorn5/hourtable.h"
#include "qorn5ui/resgrid.h"
#include "vexoui/dataexchange.h"
#include "zanmdl/entities.h"

namespace vexo {

namespace {

constexpr const char* kSection = "Qorn5Settings";
plat::Profile SettingsProfile() { return plat::Profile(plat::kMaker, "ZanView"); }

// Parses the key's text with "%lg" while a plat::ClassicLocale is held. Text that does not parse
// falls back to the default text, so a stored Ymax of "abc" reads as 10.
double ProfileNumber(const plat::Profile& p, const char* key, const char* fallback) {
  plat::ClassicLocale english;
  double v = 0;
  const std::string text = p.GetProfileString(kSection, key, fallback);
  if (std::sscanf(text.c_str(), "%lg", &v) != 1) std::sscanf(fallback, "%lg", &v);
  return v;
}

// Grid text may use a comma as its decimal mark, so commas become dots before the parse: "1,5"
// gives 1.5. Text that does not start with a number gives 0.
double CellNumber(const ResultGrid& g, int r, int c) {
  std::string text = g.Text(r, c);
  for (char& ch : text)
    if (ch == ',') ch = '.';
  plat::ClassicLocale english;
  double v = 0;
  return std::sscanf(text.c_str(), "%lf", &v) == 1 ? v : 0.0;
}

// Turns grid and model text from path text into UTF-8 for Qt labels and titles.
QString Show(const std::string& text) { return QString::fromStdString(plat::Utf8FromPathText(text)); }

}  // namespace

// ---- Factors ------------------------------------------------------------------------------

std::vector<double> SeriesFactors(const std::vector<SeriesRange>& rows, int method, bool automaticAxis) {
  // One factor per row, starting at 1. Empty input returns an empty vector.
  std::vector<double> f(rows.size(), 1.0);
  if (rows.empty()) return f;
  // lo is the lowest lower bound and hi is the highest upper bound over all rows, so each row is
  // measured against the graph's whole span.
  double lo = rows[0].lower, hi = rows[0].upper;
  for (const SeriesRange& r : rows) {
    lo = std::min(lo, r.lower);
    hi = std::max(hi, r.upper);
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double a = rows[i].lower, b = rows[i].upper;
    // Method 2 uses the power of ten nearest to 1/share, where share is the row's top above lo as
    // a fraction of the span. With lo 0 and hi 100, a top of 1 gives log10(100)=2 and a factor of
    // 100; a top of 30 gives floor(0.52+0.4999)=1, so 10. When hi equals lo, every row keeps 1.
    if (method == 2) {
      if (hi - lo > 0) {
        const double share = std::fabs((b - lo) / (hi - lo));
        // A series at the very bottom has no finite factor: it keeps 1.
        f[i] = share > 0 ? std::pow(10.0, std::floor(std::log10(1.0 / share) + 0.4999)) : 1.0;
      }
      // Method 2 ignores automaticAxis but still takes part in the shared-unit pass below.
      continue;
    }
    double m = 0;
    // m is the row's largest ratio to the overall extremes. With hi 100, a top of 5 and no
    // negatives, m is 0.05, e is ceil(-1.30)=-1, and the factor is 10.
    if (hi > 0) m = std::max(std::fabs(b / hi), lo < 0 ? std::fabs(a / lo) : 0.0);
    else if (lo < 0) m = std::fabs(a / lo);
    // m of 0 (a row sitting at zero) gives e 0 and a factor of 1. The +0.001 moves an exact power
    // of ten up one step: m of 1 gives e 1 and a factor of 0.1.
    const double e = m > 0 ? std::ceil(std::log10(m) + 0.001) : 0;
    const double factor = std::pow(10.0, -e);
    // A factor below 1 would shrink the largest row, so it becomes 1. Every factor also becomes 1
    // when the axis does not scale itself.
    f[i] = factor < 1 || !automaticAxis ? 1.0 : factor;
  }
  // Series of one unit share the smaller factor, so they stay comparable.
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = i + 1; j < rows.size(); ++j)
      if (!rows[i].unit.isEmpty() && rows[i].unit == rows[j].unit) f[i] = f[j] = std::min(f[i], f[j]);
  return f;
}

// With maximum 10 and minimum 0, a division of 2.5 passes and 12 fails. When maximum equals
// minimum, every division fails.
bool ScaleUsable(double maximum, double minimum, double division) {
  return division > 0 && division <= std::fabs(maximum - minimum);
}

// Each integer is clamped into the range its dialog list offers, so a hand-edited ChartType of 9
// reads as 3.
GraphSettings GraphSettings::Read() {
  const plat::Profile p = SettingsProfile();
  GraphSettings s;
  s.autoScale = std::clamp(static_cast<int>(p.GetProfileInt(kSection, "AutoScale", 1)), 0, 2);
  s.chartType = std::clamp(static_cast<int>(p.GetProfileInt(kSection, "ChartType", 0)), 0, 3);
  s.balanceLegend = std::clamp(static_cast<int>(p.GetProfileInt(kSection, "BalLegend", 4)), 0, 8);
  s.tableLegend = std::clamp(static_cast<int>(p.GetProfileInt(kSection, "TabLegend", 4)), 0, 8);
  s.ymax = ProfileNumber(p, "Ymax", "10");
  s.ymin = ProfileNumber(p, "Ymin", "0");
  s.ydivision = ProfileNumber(p, "Ydivision", "1");
  return s;
}

// The numbers are written with "%lg" under the classic locale so that Read's sscanf takes them
// back with a dot as the decimal mark.
void GraphSettings::Save() const {
  const plat::Profile p = SettingsProfile();
  p.WriteProfileInt(kSection, "AutoScale", autoScale);
  p.WriteProfileInt(kSection, "ChartType", chartType);
  p.WriteProfileInt(kSection, "BalLegend", balanceLegend);
  p.WriteProfileInt(kSection, "TabLegend", tableLegend);
  plat::ClassicLocale english;
  p.WriteProfileString(kSection, "Ymax", plat::Format("%lg", ymax));
  p.WriteProfileString(kSection, "Ymin", plat::Format("%lg", ymin));
  p.WriteProfileString(kSection, "Ydivision", plat::Format("%lg", ydivision));
}

// QChartView::setChart releases ownership of the previous chart, so it is deleted here, only after
// the view shows the new one.
void CGraph::showChart(QChart* chart) {
  QChart* old = view_->chart();
  view_->setChart(chart);
  delete old;
}

// ---- The window ---------------------------------------------------------------------------

CGraph::CGraph(qorn5ui::CResGrid* grid, const QString& modelName, QWidget* parent)
    : QDialog(parent), grid_(grid), model_(modelName), view_(new QChartView), settings_(GraphSettings::Read()) {
  // Settings are read in the initialiser and saved by the destructor, so a scale chosen here is
  // kept for the next graph window.
  setObjectName("resultGraph");
  setWindowTitle(QStringLiteral("Graph"));
  setModal(false);
  auto* top = new QVBoxLayout(this);
  view_->setObjectName("chart");
  view_->setRenderHint(QPainter::Antialiasing);
  top->addWidget(view_, 1);
  auto* row = new QHBoxLayout;
  // Buttons join the row in the order they are made; the stretch before OK pushes OK to the right
  // edge.
  auto button = [&](const char* name, const QString& text) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    row->addWidget(b);
    return b;
  };
  QPushButton* scale = button("yscale", QStringLiteral("Yscale"));
  QPushButton* previous = button("previous", QStringLiteral("Previous"));
  QPushButton* next = button("next", QStringLiteral("Next"));
  previous->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
  next->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
  row->addStretch(1);
  QPushButton* ok = button("ok", QStringLiteral("OK"));
  top->addLayout(row);
  connect(scale, &QPushButton::clicked, this, [this] { OnScale(); });
  connect(previous, &QPushButton::clicked, this, [this] { OnPrevious(); });
  connect(next, &QPushButton::clicked, this, [this] { OnNext(); });
  connect(ok, &QPushButton::clicked, this, [this] { close(); });
  resize(820, 520);
}

CGraph::~CGraph() { settings_.Save(); }

QChart* CGraph::chart() const { return view_->chart(); }

// Positions 0 to 7 follow the dialog's legend list. The three top entries and the three bottom
// entries collapse to AlignTop and AlignBottom. Because the method works on the view's current
// chart, it must run after showChart.
void CGraph::legend(int position) {
  QLegend* l = chart()->legend();
  if (position >= 8) {
    l->hide();
    return;
  }
  static const Qt::Alignment kAt[8] = {Qt::AlignTop, Qt::AlignTop, Qt::AlignTop, Qt::AlignLeft,
                                       Qt::AlignRight, Qt::AlignBottom, Qt::AlignBottom, Qt::AlignBottom};
  l->setAlignment(kAt[position]);
  l->show();
}

// With automatic scale, applyNiceNumbers rounds the range the axis already has. With manual scale,
// the ticks are the number of whole divisions plus one: 0 to 10 by 2.5 gives 5 ticks, and a
// division of 3 gives 4 ticks spread evenly over the range.
void CGraph::valueAxis(QValueAxis* axis) const {
  if (settings_.autoScale != 0) {
    axis->applyNiceNumbers();
    return;
  }
  axis->setRange(settings_.ymin, settings_.ymax);
  axis->setTickCount(static_cast<int>((settings_.ymax - settings_.ymin) / settings_.ydivision) + 1);
  axis->setMinorTickCount(1);
}

void CGraph::DrawBalance(const QString& table, const QString& period) {
  // Mode and arguments are recorded before any check, so redraw and the steps keep balance mode
  // even when the grid is too small to draw.
  balance_ = true;
  table_ = table;
  period_ = period;
  const ResultGrid& g = grid_->table();
  // Needs the heading row plus eleven energy rows and at least one value column. Otherwise the
  // previous chart stays shown.
  if (g.Rows() < 12 || g.Cols() < 2) return;
  const QModelIndexList chosen = grid_->selectionModel() ? grid_->selectionModel()->selectedIndexes() : QModelIndexList();
  if (!chosen.isEmpty()) {
    // Selection column 0 is table column 1, because table column 0 holds the row names. Cells from
    // more than one column give column 1.
    int c = chosen.front().column() + 1;
    for (const QModelIndex& i : chosen)
      if (i.column() + 1 != c) c = 1;  // several columns: the sum
    column_ = c;
  }
  // Keeps column_ within the value columns: with 3 grid columns it stays in 1 to 2.
  column_ = std::clamp(column_, 1, std::max(1, g.Cols() - 1));
  auto* chart = new QChart;
  // Chart types 1, 2 and 3 all draw a pie; only type 3 gets a hole.
  if (settings_.chartType == 0) {
    auto* set = new QBarSet(table);
    QStringList categories;
    for (int i = 1; i <= 11; ++i) {
      categories << Show(g.Text(i, 0));
      *set << CellNumber(g, i, column_);
    }
    auto* series = new QBarSeries;
    series->append(set);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(categories);
    // Eleven names side by side do not fit a graph window: upright, none is cut.
    x->setLabelsAngle(-90);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    valueAxis(y);
  } else {
    auto* series = new QPieSeries;
    // A pie slice takes the row's magnitude, so a negative energy shows as a slice of its absolute
    // size.
    for (int i = 1; i <= 11; ++i) series->append(Show(g.Text(i, 0)), std::fabs(CellNumber(g, i, column_)));
    if (settings_.chartType == 3) series->setHoleSize(0.35);
    chart->addSeries(series);
  }
  // The "Sum/Mean" column holds the energies summed over the whole period shown.
  chart->setTitle(column_ < 2 ? QStringLiteral("Sum of the period kWh")
                              : QStringLiteral("%1 %2 kWh").arg(period, Show(g.Text(0, column_))));
  showChart(chart);
  legend(settings_.balanceLegend);
}

void CGraph::DrawTable(const TableSource& source) {
  // Mode and source are recorded first so that redraw and OnStep repeat this table.
  balance_ = false;
  source_ = source;
  const ResultGrid& g = grid_->table();
  const int r = g.Rows();
  int n = g.Cols();
  // Row 0 is the heading; rows 1 to r-1 each become one curve, at index k-1.
  if (r < 2) return;
  int w = 0;
  const bool cumulated = source.cumulation != 0;
  std::vector<QList<QPointF>> points(static_cast<std::size_t>(r - 1));
  std::vector<SeriesRange> ranges(static_cast<std::size_t>(r - 1));
  // For plain values of kinds 0 to 2, the data starts at column 4. w counts the empty columns that
  // lead it in row 1, and n drops trailing empty ones. With n 10 and w 2, columns 6 to 9 are
  // drawn.
  if (!cumulated && source.kind < 3) {
    while (4 + w < n && g.Text(1, 4 + w).empty()) ++w;
    while (n > 4 && g.Text(1, n - 1).empty()) --n;
    // Fewer than one data column is left: nothing is drawn.
    if (n - w < 5) return;
  }
  for (int k = 1; k < r; ++k) {
    SeriesRange& range = ranges[static_cast<std::size_t>(k - 1)];
    const QString title = Show(g.Text(k, 0));
    const int close = title.lastIndexOf(QLatin1Char(')'));
    // The unit is the text after the title's last ')': "Air (1)C" gives "C". Only rows with the
    // same non-empty unit share a factor.
    if (close >= 0) range.unit = title.mid(close + 1);
    range.lower = CellNumber(g, k, 1);
    // The row's range for SeriesFactors comes from column 1 and column 3, or from the last column
    // for a distribution.
    range.upper = CellNumber(g, k, cumulated ? n - 1 : 3);
  }
  // Points: distributions from the grid, days and the whole period hour by hour from the log.
  if (cumulated) {
    // Distributions take x from the heading row's value in each column.
    for (int k = 1; k < r; ++k)
      for (int j = 1; j < n; ++j) points[static_cast<std::size_t>(k - 1)].append(QPointF(CellNumber(g, 0, j), CellNumber(g, k, j)));
  } else if (source.kind == 0 || !source.hours || !source.list) {
    for (int k = 1; k < r; ++k)
      for (int i = w + 4; i < n; ++i) points[static_cast<std::size_t>(k - 1)].append(QPointF(i - 3, CellNumber(g, k, i)));
  } else {
    HourTable& t = *source.hours;
    int firstDay = 0, lastDay = -1;
    if (source.kind == 3) {
      firstDay = t.FirstDn();
      lastDay = t.LastDn();
    } else {
      // The days of the columns shown: the first shown day is the grid's first data column.
      int count = 0;
      const int day0 = source.kind == 1 ? t.GetCalendar().nDay(t.Month(), 1) : t.GetCalendar().nDayWeek(t.Week(), count);
      firstDay = day0 + w;
      // Column 4 stands for day0, so column n-1 is day0+n-5, and the w leading empty columns move
      // the first day.
      lastDay = day0 + (n - 5);
    }
    for (int day = firstDay; day <= lastDay; ++day) {
      // A day the list cannot read is skipped and leaves a gap in x.
      if (!source.list->Read(day)) continue;
      // For kinds 1 and 2, x0 matches the grid's x for the day's column. The 24 hourly points then
      // fall in the interval from x0 to x0+1, at x0+1/24 up to x0+1.
      const double x0 = source.kind == 3 ? day : day - firstDay + w + 1;
      int k = 0;
      // Parameters pair with grid rows by position. A parameter that does not exist still advances
      // k, so its row stays empty rather than shifting the rows below.
      for (Parameter* p = source.list->First(); p && k < r - 1; p = p->Next(), ++k) {
        if (!p->Exist()) continue;
        auto& pts = points[static_cast<std::size_t>(k)];
        for (int h = 0; h < 24; ++h) pts.append(QPointF(x0 + (h + 1) / 24.0, p->Value(h)));
      }
    }
  }
  // With method 0, automaticAxis is false, so every factor is 1.
  const std::vector<double> factors = SeriesFactors(ranges, settings_.autoScale, settings_.autoScale != 0);
  auto* chart = new QChart;
  auto* x = new QValueAxis;
  auto* y = new QValueAxis;
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  // Indexes are clamped so an out-of-range kind or cumulation still names the axis; entry 0 of
  // kCumulated is never used, since cumulated excludes it.
  static const char* const kCumulated[] = {"", "Percent below", "Hours below", "Percent above", "Hours above"};
  static const char* const kKinds[] = {"Hour", "Day", "Day in Week", "Day"};
  x->setTitleText(QString::fromLatin1(cumulated ? kCumulated[std::clamp(source.cumulation, 0, 4)]
                                                : kKinds[std::clamp(source.kind, 0, 3)]));
  for (int k = 1; k < r; ++k) {
    const double f = factors[static_cast<std::size_t>(k - 1)];
    auto& pts = points[static_cast<std::size_t>(k - 1)];
    if (f != 1)
      for (QPointF& p : pts) p.setY(p.y() * f);
    auto* series = new QLineSeries;
    const QString title = Show(g.Text(k, 0));
    // A scaled curve is named with its factor, such as "10 * title", because its y values are no
    // longer the grid's.
    series->setName(f > 1 ? QStringLiteral("%1 * %2").arg(f).arg(title) : title);
    series->replace(pts);
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
  }
  // The automatic axis covers every curve, not only the first.
  double lowest = 0, highest = 1;
  bool any = false;
  for (const auto& pts : points)
    for (const QPointF& p : pts) {
      lowest = any ? std::min(lowest, p.y()) : p.y();
      highest = any ? std::max(highest, p.y()) : p.y();
      any = true;
    }
  if (any) {
    y->setRange(lowest, highest > lowest ? highest : lowest + 1);
    double left = 0, right = 1;
    bool first = true;
    for (const auto& pts : points)
      if (!pts.isEmpty()) {
        // Assumes each curve's points run in rising x, taking the first and last point as its
        // ends.
        left = first ? pts.front().x() : std::min(left, pts.front().x());
        right = first ? pts.back().x() : std::max(right, pts.back().x());
        first = false;
      }
    x->setRange(left, right > left ? right : left + 1);
  }
  // Applied after the ranges are set: a manual scale replaces the y range, and automatic scale
  // rounds it.
  valueAxis(y);
  QString heading = Show(g.Text(0, 0));
  if (!source.filterName.isEmpty()) heading = QStringLiteral("%1 at time %2").arg(heading, source.filterName);
  chart->setTitle(heading);
  showChart(chart);
  legend(settings_.tableLegend);
}

void CGraph::redraw() {
  if (balance_) DrawBalance(table_, period_);
  else DrawTable(source_);
}

void CGraph::OnStep(bool next) {
  if (balance_) {
    const int last = std::max(1, grid_->table().Cols() - 1);
    // Columns wrap around: with last 4, Next from 4 goes to 1 and Previous from 1 goes to 4.
    if (next) column_ = column_ >= last ? 1 : column_ + 1;
    else column_ = column_ <= 1 ? last : column_ - 1;
    // The selection is cleared, because DrawBalance would otherwise take the column from it again
    // and undo the step.
    if (grid_->selectionModel()) grid_->selectionModel()->clearSelection();
    DrawBalance(table_, period_);
    return;
  }
  // The owner moves its period first; an unset step redraws the same data.
  if (source_.step) source_.step(next);
  DrawTable(source_);
}

void CGraph::ApplyScale(const GraphSettings& chosen) {
  // Starts from the current settings, so the manual limits are replaced only when manual scale is
  // chosen, and earlier ones survive a switch to automatic.
  GraphSettings s = settings_;
  s.autoScale = chosen.autoScale;
  s.chartType = chosen.chartType;
  if (s.autoScale == 0) {
    s.ymax = chosen.ymax;
    s.ymin = chosen.ymin;
    s.ydivision = chosen.ydivision;
    if (!ScaleUsable(s.ymax, s.ymin, s.ydivision)) {
      plat::MessageBox(0, "Wrong scale or division", "Graph Scale", plat::MB_ICONINFORMATION);
      // An unusable manual scale falls back to method 1 after telling the user.
      s.autoScale = 1;
    }
  }
  s.balanceLegend = chosen.balanceLegend;
  s.tableLegend = chosen.tableLegend;
  settings_ = s;
  redraw();
}

void CGraph::OnScale() {
  // The dialog lives on the stack and its widgets belong to it through the layouts, so their
  // values must be read before the method returns.
  QDialog dialog(this);
  dialog.setObjectName("graphScale");
  dialog.setWindowTitle(QStringLiteral("Graph Scale"));
  auto* top = new QVBoxLayout(&dialog);
  auto* scale = new QGroupBox(QStringLiteral("Y Scale"));
  auto* form = new QFormLayout(scale);
  auto* maximum = new QLineEdit(vui::FormatNumber(settings_.ymax));
  auto* minimum = new QLineEdit(vui::FormatNumber(settings_.ymin));
  auto* division = new QLineEdit(vui::FormatNumber(settings_.ydivision));
  form->addRow(QStringLiteral("Maximum"), maximum);
  form->addRow(QStringLiteral("Minimum"), minimum);
  form->addRow(QStringLiteral("Division"), division);
  top->addWidget(scale);
  auto* lists = new QFormLayout;
  auto* autoScale = new QComboBox;
  autoScale->addItems({QStringLiteral("(Disabled)"), QStringLiteral("Method 1"), QStringLiteral("Method 2")});
  autoScale->setCurrentIndex(settings_.autoScale);
  auto* type = new QComboBox;
  type->addItems({QStringLiteral("Bar"), QStringLiteral("Pie 2D"), QStringLiteral("Pie 3D"), QStringLiteral("Doughnut")});
  type->setCurrentIndex(settings_.chartType);
  // Chart type applies only to the balance, so the list is disabled for curves.
  type->setEnabled(balance_);
  auto* position = new QComboBox;
  position->addItems({QStringLiteral("Top Left"), QStringLiteral("Top"), QStringLiteral("Top Right"), QStringLiteral("Left"),
                      QStringLiteral("Right"), QStringLiteral("Bottom Left"), QStringLiteral("Bottom"),
                      QStringLiteral("Bottom Right"), QStringLiteral("No Legend")});
  position->setCurrentIndex(balance_ ? settings_.balanceLegend : settings_.tableLegend);
  lists->addRow(QStringLiteral("AutoScale"), autoScale);
  lists->addRow(QStringLiteral("Chart Type"), type);
  lists->addRow(QStringLiteral("Legend"), position);
  top->addLayout(lists);
  // The three number fields are editable only while "(Disabled)" is chosen.
  auto enable = [=] {
    for (QLineEdit* e : {maximum, minimum, division}) e->setEnabled(autoScale->currentIndex() == 0);
  };
  enable();
  connect(autoScale, &QComboBox::currentIndexChanged, &dialog, enable);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  top->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Cancel leaves the settings and the chart untouched.
  if (dialog.exec() != QDialog::Accepted) return;
  GraphSettings chosen = settings_;
  chosen.autoScale = autoScale->currentIndex();
  chosen.chartType = type->currentIndex();
  // Text that does not parse becomes 0. An empty division therefore fails ScaleUsable and the
  // scale turns automatic.
  chosen.ymax = vui::ParseNumber(maximum->text()).value_or(0);
  chosen.ymin = vui::ParseNumber(minimum->text()).value_or(0);
  chosen.ydivision = vui::ParseNumber(division->text()).value_or(0);
  (balance_ ? chosen.balanceLegend : chosen.tableLegend) = position->currentIndex();
  ApplyScale(chosen);
}

}  // namespace vexo

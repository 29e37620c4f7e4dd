/*
 * Draws a live month chart of temperature traces. Each trace read by AddTrace keeps a pointer to a
 * value the engine updates. InitTemp sets the month and day and marks a restart. DrawSegment
 * samples every trace at time_ and requests throttled repaints. paintEvent draws the grid, the
 * labels, the caption and each trace's points through MapX/MapY. Setup without keep drops the
 * traces and the month.
 */
#include "qorn5ui/simview.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "platform/text.h"

namespace qorn5ui {

namespace {
const QColor kGridColour(204, 204, 204);
// Indexed by added_ in the order AddTrace is called, so the first trace added is drawn in the
// first colour.
const QColor kPens[CSimulationView::kMaxTraces] = {QColor(0, 0, 255),   QColor(255, 0, 0),   QColor(0, 255, 0),
                                                   QColor(255, 0, 255), QColor(255, 255, 0), QColor(0, 255, 255)};
const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
}  // namespace

CSimulationView::CSimulationView(QWidget* parent) : QWidget(parent) {
  setObjectName("simulationView");
  setToolTip(QStringLiteral("Outdoor Temperature and Operative Temperature for max 5 ThermalZones"));
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  setMinimumSize(200, 120);
}

// Widths of 100 or less leave the size alone. The minimum width is capped at 200. year_ survives a
// restart.
void CSimulationView::Setup(int width, bool keep) {
  if (width > 100) {
    setMinimumWidth(std::min(width, 200));
    resize(width, height());
  }
  if (!keep) {
    restart_ = true;
    time_ = 0;
    month_ = 0;
    traces_.clear();
    added_ = 0;
  }
  update();
}

// The check comes before added_++, so a seventh call neither adds a trace nor reads past kPens.
// Inserting at the front puts the newest trace first. A null name becomes an empty name.
void CSimulationView::AddTrace(const char* name, const double* value) {
  if (static_cast<int>(traces_.size()) >= kMaxTraces) return;
  Trace t;
  t.name = QString::fromStdString(plat::Utf8FromPathText(name ? name : ""));
  t.colour = kPens[added_++];
  t.value = value;
  traces_.insert(traces_.begin(), std::move(t));
}

// Month 1–12 is clamped to 0–11, and day 15 starts at x = 14 days.
void CSimulationView::InitTemp(int day, int month, int year) {
  restart_ = true;
  month_ = std::clamp(month - 1, 0, 11);
  year_ = year;
  time_ = day - 1;
}

// The first call after a restart clears the curves and samples at the current time without adding
// days; later calls advance, then sample. Null pointers and non-finite values add no point.
void CSimulationView::DrawSegment(double days) {
  if (restart_) {
    for (Trace& t : traces_) t.points.clear();
    restart_ = false;
  } else {
    time_ += days;
  }
  for (Trace& t : traces_)
    if (t.value && std::isfinite(*t.value)) t.points.emplace_back(time_, *t.value);
  // Painted when the run next lets events through (every simulated half hour), at most a
  // few times a second: the curves grow by a pixel or so per simulated hour.
  if (!painted_.isValid() || painted_.elapsed() >= 100) {
    // The 100 ms gap throttles update requests. paintEvent restarts the timer too, so other
    // repaints also count.
    painted_.start();
    update();
  }
}

// 31 days span the full width; for example, at width 620, day 31 maps to 620. The result is
// truncated.
int CSimulationView::MapX(double days) const { return static_cast<int>(days * width() / kDays); }

// Screen y grows downward: −15 maps to h and 40 maps to 0. For example, at h = 330, 20 °C gives
// 330 − 35·330/55 = 120.
int CSimulationView::MapY(double celsius) const {
  const int h = height();
  return h - static_cast<int>((celsius - kLowest) * h / (kHighest - kLowest));
}

// A year of 0 leaves the year out.
QString CSimulationView::caption() const {
  QString text = QString::fromLatin1(kMonths[month_]);
  if (year_ != 0) text += QStringLiteral(" %1").arg(year_);
  return text + QStringLiteral(" --- ");
}

void CSimulationView::paintEvent(QPaintEvent*) {
  painted_.start();
  QPainter p(this);
  p.setClipRect(rect());
  // The chart: a line per day, every 5 degC, labelled at 10 degC steps and the weeks.
  p.setPen(QPen(kGridColour, 0));
  for (int d = 0; d <= 31; ++d) p.drawLine(MapX(d), MapY(kLowest), MapX(d), MapY(kHighest));
  for (int t = -15; t <= 35; t += 5) p.drawLine(0, MapY(t), MapX(kDays), MapY(t));
  const QFontMetrics fm = p.fontMetrics();
  p.setPen(Qt::red);
  for (int d : {7, 14, 21, 28}) {
    const QString label = QString::number(d);
    // Week numbers sit just left of their day line, above the bottom edge.
    p.drawText(MapX(d) - fm.horizontalAdvance(label) - 2, MapY(kLowest) - fm.descent() - 1, label);
  }
  for (int t = -10; t <= 30; t += 10) {
    // Temperature labels are padded to a width of 3 and end at the right edge.
    const QString label = QStringLiteral(" %1 ").arg(t, 3);
    p.drawText(MapX(kDays) - fm.horizontalAdvance(label), MapY(t) - 1, label);
  }
  // The caption, then each trace's name in its colour.
  int x = fm.averageCharWidth();
  const int y = fm.ascent() + 2;
  p.setPen(Qt::black);
  const QString head = caption();
  p.drawText(x, y, head);
  x += fm.horizontalAdvance(head);
  for (const Trace& t : traces_) {
    p.setPen(t.colour);
    p.drawText(x, y, t.name);
    x += fm.horizontalAdvance(t.name) + fm.averageCharWidth() * 2;
  }
  p.setRenderHint(QPainter::Antialiasing, true);
  for (const Trace& t : traces_) {
    // A curve with one point draws no line.
    if (t.points.size() < 2) continue;
    QPainterPath path(QPointF(MapX(t.points[0].x()), MapY(t.points[0].y())));
    for (std::size_t i = 1; i < t.points.size(); ++i) path.lineTo(MapX(t.points[i].x()), MapY(t.points[i].y()));
    p.setPen(QPen(t.colour, 1.5));
    p.drawPath(path);
  }
}

}  // namespace qorn5ui

/*
 * Timers and the current time behind one Clock interface: AppClock returns the clock set with
 * SetAppClock, or else a process-wide SystemClock driven by QTimer. ManualClock fires its timers
 * only when advance moves its own time forward. Both clocks number timers from next_ and keep them
 * in one map by id, which start, stop and the firing path share.
 */
#include "vexoui/clock.h"

#include <QTimer>

namespace vui {
namespace {
Clock* g_clock = nullptr;
}

Clock& AppClock() {
  static SystemClock system;
  return g_clock ? *g_clock : system;
}

void SetAppClock(Clock* clock) { g_clock = clock; }

SystemClock::~SystemClock() {
  for (auto& [id, timer] : timers_) delete timer;
}

int SystemClock::start(int intervalMs, std::function<void()> fire, bool singleShot) {
  auto* timer = new QTimer;
  timer->setInterval(intervalMs);
  timer->setSingleShot(singleShot);
  const int id = next_++;
  QObject::connect(timer, &QTimer::timeout, timer, [this, id, singleShot, fire = std::move(fire)] {
    if (singleShot) stop(id);  // the timer goes after this call
    fire();
  });
  timers_[id] = timer;
  timer->start();
  return id;
}

void SystemClock::stop(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->stop();
  // deleteLater rather than delete: stop is also called from inside this timer's own timeout
  // handler, and the QTimer must outlive that signal.
  it->second->deleteLater();
  timers_.erase(it);
}

int ManualClock::start(int intervalMs, std::function<void()> fire, bool singleShot) {
  const int id = next_++;
  // Intervals below 1 ms become 1, so a repeating timer always moves forward and advance cannot
  // loop at one instant.
  timers_[id] = Timer{elapsed_ + std::max(intervalMs, 1), std::max(intervalMs, 1), singleShot, std::move(fire)};
  return id;
}

// Example: a repeating 300 ms timer started at 0 and advanced by 1000 fires at 300, 600 and 900;
// its next due time, 1200, lies past the end, so the clock stops at 1000.
void ManualClock::advance(int ms) {
  const qint64 end = elapsed_ + ms;
  for (;;) {
    // The next timer due by the end; ties go to the earlier timer.
    int id = 0;
    qint64 due = end + 1;
    for (const auto& [tid, t] : timers_)
      if (t.due < due) {
        due = t.due;
        id = tid;
      }
    if (id == 0) break;
    now_ = now_.addMSecs(due - elapsed_);
    elapsed_ = due;
    Timer& t = timers_[id];
    // The callback is copied before a single-shot entry is erased, because erasing destroys the
    // Timer that holds it.
    auto fire = t.fire;
    if (t.singleShot) timers_.erase(id);
    else t.due += t.interval;
    fire();
  }
  now_ = now_.addMSecs(end - elapsed_);
  elapsed_ = end;
}

QString ClockText(const QTime& time) {
  return QStringLiteral("%1:%2   ").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString ClockDateText(const QDate& date) {
  static const char* const days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  static const char* const months[] = {"january", "february", "march",     "april",   "may",      "june",
                                       "july",    "august",   "september", "october", "november", "december"};
  if (!date.isValid()) return {};
  return QStringLiteral("%1 %2. %3 %4")
      .arg(QLatin1String(days[date.dayOfWeek() - 1]))
      .arg(date.day())
      .arg(QLatin1String(months[date.month() - 1]))
      .arg(date.year());
}

}  // namespace vui

#pragma once
// The program's clock and timers, injectable: a test sets the time and advances it, and the
// timers fire without waiting.
#include <QDateTime>

#include <functional>
#include <map>

class QTimer;

namespace vui {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual QDateTime now() const = 0;
  // A timer firing every `intervalMs` (once when singleShot); answers its id (never 0).
  virtual int start(int intervalMs, std::function<void()> fire, bool singleShot = false) = 0;
  virtual void stop(int id) = 0;
};

// The clock the windows use: the system's unless a test installed another.
Clock& AppClock();
// Installs a clock (null restores the system's); the caller keeps it alive while installed.
void SetAppClock(Clock* clock);

// Qt's timers and the local time.
class SystemClock : public Clock {
 public:
  ~SystemClock() override;
  QDateTime now() const override { return QDateTime::currentDateTime(); }
  int start(int intervalMs, std::function<void()> fire, bool singleShot = false) override;
  void stop(int id) override;

 private:
  std::map<int, QTimer*> timers_;
  int next_ = 1;
};

// A clock that moves only when told to.
class ManualClock : public Clock {
 public:
  explicit ManualClock(QDateTime now) : now_(std::move(now)) {}
  QDateTime now() const override { return now_; }
  int start(int intervalMs, std::function<void()> fire, bool singleShot = false) override;
  void stop(int id) override { timers_.erase(id); }
  // Moves the time on, firing every timer that falls due on the way, in time order.
  void advance(int ms);
  int timerCount() const { return static_cast<int>(timers_.size()); }

 private:
  struct Timer {
    qint64 due;
    int interval;
    bool singleShot;
    std::function<void()> fire;
  };
  QDateTime now_;
  qint64 elapsed_ = 0;
  std::map<int, Timer> timers_;
  int next_ = 1;
};

// The status-bar clock: "09:05   " (hours and minutes, then three blanks).
QString ClockText(const QTime& time);
// Its tooltip: "Monday 14. december 2026" (English weekday, lower-case English month).
QString ClockDateText(const QDate& date);

}  // namespace vui

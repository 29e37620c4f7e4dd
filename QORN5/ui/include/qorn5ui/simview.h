#pragma once
// The live view of a run: up to six temperature traces drawn across a month-wide chart while
// the engine runs (-15 to 40 degC from bottom to top, 31 days across).
#include <QColor>
#include <QElapsedTimer>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <vector>

#include "qorn5/qorn5.h"

namespace qorn5ui {

class CSimulationView : public QWidget, public Qorn5LiveView {
  Q_OBJECT
 public:
  static constexpr int kMaxTraces = 6;
  static constexpr double kLowest = -15, kHighest = 40, kDays = 31;

  explicit CSimulationView(QWidget* parent = nullptr);

  // Qorn5LiveView. Setup's first argument is the width the host gives the view (100 or less
  // keeps the present one); without `keep` the traces and the month start again.
  void Setup(int width, bool keep) override;
  void AddTrace(const char* name, const double* value) override;
  void InitTemp(int day, int month, int year) override;
  void DrawSegment(double days) override;

  // The chart's mapping into the window: days across, degrees up.
  int MapX(double days) const;
  int MapY(double celsius) const;

  struct Trace {
    QString name;
    QColor colour;
    const double* value = nullptr;
    std::vector<QPointF> points;  // (days, degC) drawn this month
  };
  // Newest first, as the caption lists them.
  const std::vector<Trace>& traces() const { return traces_; }
  QString caption() const;
  int month() const { return month_; }
  int year() const { return year_; }
  double time() const { return time_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<Trace> traces_;
  int added_ = 0;
  int month_ = 0;  // 0-11
  int year_ = 0;
  double time_ = 0;
  bool restart_ = true;
  QElapsedTimer painted_;  // the run asks for a repaint every hour; a few per second are enough
};

}  // namespace qorn5ui

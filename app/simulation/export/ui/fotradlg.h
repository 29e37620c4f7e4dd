#pragma once
// The photovoltaic production tool: for a period within one year the sun and shadow model is
// walked day by day and hour by hour, and the production of every array is shown by month in
// kWh; the grid can be copied as tab-separated text. The calculation runs on the window's
// thread and lets one pending event through per simulated day, so Stop is answered.
#include <QDialog>
#include <QTableWidget>

#include <memory>
#include <string>

#include "pvproduction.h"

class OmbrixModel;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vexo {

// The sun and shadow model of the sun view as the production tool asks it.
class OmbrixPvSource : public PvSunModel {
 public:
  explicit OmbrixPvSource(OmbrixModel& model) : m_(model) {}
  int Arrays() const override;
  std::string ArrayName(int i) const override;
  Calendar& ModelCalendar() override;
  bool HasWeather() const override;
  void SetDay(int day, int month) override;
  double SunRise() const override;
  double SunSet() const override;
  void ShadeAt(double hour) override;
  void Output(std::span<double> values) const override;

 private:
  OmbrixModel& m_;
};

}  // namespace vexo

class CPvGrid : public QTableWidget {
 public:
  explicit CPvGrid(QWidget* parent = nullptr);
  // The title, a line feed, then every row's cells separated by tabs, each row ended by a line feed.
  QString CopyText(const QString& title) const;
  void CopyToClipboard(const QString& title) const;
};

class CFotraDlg : public QDialog {
  Q_OBJECT
 public:
  // `model` is the sun view's (not owned); `logPath` the project's path, beside which the hour
  // log is written when asked for.
  CFotraDlg(vexo::PvSunModel* model, QWidget* parent = nullptr, std::string logPath = {});
  CFotraDlg(OmbrixModel* model, QWidget* parent = nullptr, std::string logPath = {});
  ~CFotraDlg() override;

  void BuildRows();
  void OnStart();
  void OnStop() { stop_ = true; }
  void OnCopy();

  CPvGrid* grid() const { return grid_; }
  const vexo::PvPeriod& period() const { return period_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Simulate(int steps);
  void TakeDates();
  void ShowSums(const vexo::PvResult& r, int monthRow);

  vexo::PvSunModel* model_;
  std::unique_ptr<vexo::PvSunModel> owned_;
  std::string logPath_;
  vexo::PvPeriod period_;
  int timestep_ = 2;
  bool stop_ = false;
  vexo::PvPeriodValues values_;
  QDateEdit* start_;
  QDateEdit* end_;
  QLineEdit* step_;
  QCheckBox* gross_;
  QCheckBox* log_;
  QPushButton* startButton_;
  QPushButton* stopButton_;
  QPushButton* copy_;
  QPushButton* finish_;
  QProgressBar* progress_;
  CPvGrid* grid_;
};

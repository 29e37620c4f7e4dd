#pragma once
// The result graph: the heat balance of the table shown (bars or pies of the eleven energy
// rows) or the parameters of the hourly table as curves, with its own scale, steps and legend.
#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class HourTable;
class ParameterList;
class TimeDefinition;
class QChart;
class QChartView;
class QPushButton;
class QValueAxis;

namespace qorn5ui {
class CResGrid;
}

namespace vexo {

// Scaling of the curves of one graph: one factor per series, so that small series show.
struct SeriesRange {
  double lower = 0, upper = 0;
  QString unit;  // empty: none
};
// method 0 "(Disabled)", 1 "Method 1", 2 "Method 2"; automaticAxis: the value axis scales itself.
std::vector<double> SeriesFactors(const std::vector<SeriesRange>& rows, int method, bool automaticAxis);
// A manual scale is usable when its division is positive and not above the range.
bool ScaleUsable(double maximum, double minimum, double division);

struct GraphSettings {
  int autoScale = 1;  // 0 disabled, 1 method 1, 2 method 2
  int chartType = 0;  // 0 bar, 1 pie, 2 pie 3D, 3 doughnut
  int balanceLegend = 4, tableLegend = 4;  // 0-7 positions, 8 none
  double ymax = 10, ymin = 0, ydivision = 1;
  static GraphSettings Read();
  void Save() const;
};

class CGraph : public QDialog {
  Q_OBJECT
 public:
  CGraph(qorn5ui::CResGrid* grid, const QString& modelName, QWidget* parent = nullptr);
  ~CGraph() override;

  // The balance of the grid's current column (the "Sum/Mean" column when several are chosen).
  void DrawBalance(const QString& table, const QString& period);

  struct TableSource {
    int kind = 0;        // 0 hours of a day, 1 days, 2 days of a week, 3 the whole period
    int cumulation = 0;  // 0 values, 1-4 distributions
    HourTable* hours = nullptr;
    ParameterList* list = nullptr;
    TimeDefinition* filter = nullptr;
    QString filterName;
    std::function<void(bool next)> step;  // the owner shows its next or previous period
  };
  void DrawTable(const TableSource& source);

  void OnPrevious() { OnStep(false); }
  void OnNext() { OnStep(true); }
  // "Graph Scale": the settings asked for; a scale that cannot be drawn becomes automatic.
  void OnScale();
  void ApplyScale(const GraphSettings& chosen);

  QChart* chart() const;
  bool balanceMode() const { return balance_; }
  int column() const { return column_; }
  GraphSettings& settings() { return settings_; }

 private:
  void OnStep(bool next);
  void redraw();
  void legend(int position);
  // The view takes the new chart; the one it showed is the graph's to delete.
  void showChart(QChart* chart);
  void valueAxis(QValueAxis* axis) const;

  qorn5ui::CResGrid* grid_;
  QString model_;
  QChartView* view_;
  GraphSettings settings_;
  bool balance_ = true;
  int column_ = 1;
  QString table_, period_;
  TableSource source_;
};

}  // namespace vexo

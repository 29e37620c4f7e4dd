#pragma once
// The heat balance page: the statistics of the last run per month, week or the whole period,
// for one zone or the whole building, year by year.
#include <iosfwd>
#include <string>

#include "qorn5/resulttable.h"
#include "vexoui/propertysheet.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace qorn5ui {
class CResGrid;
}

namespace vexo {

class CQorn5PropertySheet;
class CGraph;

class CBalancePage : public vui::PropertyPage {
  Q_OBJECT
 public:
  explicit CBalancePage(CQorn5PropertySheet* sheet);
  ~CBalancePage() override;

  bool onSetActive() override;
  bool onKillActive() override;

  // Every table (the whole building, then each zone) into "<base>.txt" and "<base><zone>.txt"
  // files; the number of files written.
  int Dump(const std::string& base, const char* modelName);
  void OnGraph();
  // The years whose statistics files belong to the last run.
  QStringList years() const;

  qorn5ui::CResGrid* grid() const { return grid_; }
  ResultTable& table() { return table_; }
  CGraph* graph() const { return graph_; }
  QComboBox* tableList() const { return tables_; }
  bool percent() const;
  // The table shown is the whole building's (no hour counts).
  bool wholeBuilding() const;
  bool hasTable() const;

 private:
  class Combo;
  void fillYears();
  void yearChosen();
  void show();
  void showDamage();
  std::string statPath(int yearOffset) const;

  CQorn5PropertySheet* sheet_;
  ResultTable table_;
  QComboBox *years_, *tables_, *period_, *type_;
  QPushButton* graphButton_;
  qorn5ui::CResGrid* grid_;
  QLabel* damage_;  // what the statistics file lacks; hidden when it is whole
  CGraph* graph_ = nullptr;
  int tableIndex_ = -1;
  bool filling_ = false;
  std::string tableTitle_, periodTitle_;
};

}  // namespace vexo

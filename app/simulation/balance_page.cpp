/*
 * Builds the heat balance page: a row of combo boxes for year, period, hour type and table, a
 * graph button, a damage line and a result grid, all fed from a ResultTable read from the sheet's
 * result path. Entering the page prepares the table, fills the zone list through the Combo
 * adapter, lists the run's years from the statistics files' times and shows the chosen table;
 * leaving it cleans the table up and drops the graph. The filling_ flag keeps combo changes made
 * by code from running yearChosen or show. Period and type choices persist in the settings profile
 * across instances.
 */
#include "balance_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>

#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/version.h"
#include "qorn5sheet.h"
#include "qorn5ui/resgrid.h"
#include "resultgraph.h"
#include "zanmdl/entities.h"

namespace vexo {

namespace {
constexpr const char* kSection = "Qorn5Settings";
plat::Profile SettingsProfile() { return plat::Profile(plat::kMaker, "ZanView"); }
// Path text is converted to UTF-8 before it is shown.
QString Show(const std::string& text) { return QString::fromStdString(plat::Utf8FromPathText(text)); }
}  // namespace

// Adapts a QComboBox to the ResultCombo interface that ResultTable::Prepare fills; AddString
// returns the new item's index so the following SetItemData lands on it. A negative item value
// marks the whole building's table.
class CBalancePage::Combo : public ResultCombo {
 public:
  explicit Combo(QComboBox* box) : box_(box) {}
  void ResetContent() override { box_->clear(); }
  int AddString(const std::string& text) override {
    box_->addItem(Show(text));
    return box_->count() - 1;
  }
  void SetItemData(int index, long data) override { box_->setItemData(index, static_cast<qlonglong>(data)); }

 private:
  QComboBox* box_;
};

CBalancePage::CBalancePage(CQorn5PropertySheet* sheet) : vui::PropertyPage(QStringLiteral("HeatBalance")), sheet_(sheet) {
  setObjectName("balancePage");
  setHelpTopic("qorn5\\qorn5_heatbalance.htm");
  auto* top = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto combo = [&](const char* name, const char* tip) {
    auto* c = new QComboBox;
    c->setObjectName(name);
    c->setToolTip(QString::fromUtf8(tip));
    row->addWidget(c);
    return c;
  };
  years_ = combo("years", "Select a year");
  period_ = combo("period", "Select Period for Presentation");
  period_->addItems({QStringLiteral("Month"), QStringLiteral("Week"), QStringLiteral("Total")});
  type_ = combo("type", "Select type of Hours Above/Below");
  type_->addItems({QStringLiteral("Percent"), QStringLiteral("Hours")});
  tables_ = combo("table", "Select ThermalZone for the Presentation");
  tables_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  graphButton_ = new QPushButton(QStringLiteral("Graph"));
  graphButton_->setObjectName("graph");
  graphButton_->setToolTip(QStringLiteral("Show Graph"));
  row->addWidget(graphButton_);
  row->addStretch(1);
  top->addLayout(row);
  damage_ = new QLabel;
  damage_->setObjectName("damage");
  damage_->setTextFormat(Qt::PlainText);
  damage_->setStyleSheet(QStringLiteral("color: #b00000"));
  damage_->hide();
  top->addWidget(damage_);
  grid_ = new qorn5ui::CResGrid;
  top->addWidget(grid_, 1);

  ResultGrid& g = grid_->table();
  // One row above the titles, so title k goes into row k+1 of column 0.
  g.Rows(ResultTable::TitleRows() + 1);
  g.Cols(2);
  for (int k = 0; k < ResultTable::TitleRows(); ++k) g.Text(k + 1, 0, ResultTable::title[k]);
  const plat::Profile p = SettingsProfile();
  // Stored indexes are clamped to the list sizes: a stored period of 5 shows Total, a negative one
  // shows Month.
  period_->setCurrentIndex(std::clamp(static_cast<int>(p.GetProfileInt(kSection, "BalancePeriod", 0)), 0, 2));
  type_->setCurrentIndex(std::clamp(static_cast<int>(p.GetProfileInt(kSection, "BalanceType", 0)), 0, 1));

  // A new year reads another statistics file; the other combos only redraw the table already read.
  connect(years_, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) yearChosen();
  });
  for (QComboBox* c : {tables_, period_, type_})
    connect(c, &QComboBox::currentIndexChanged, this, [this] {
      if (!filling_) show();
    });
  connect(graphButton_, &QPushButton::clicked, this, [this] { OnGraph(); });
}

CBalancePage::~CBalancePage() {
  const plat::Profile p = SettingsProfile();
  p.WriteProfileInt(kSection, "BalancePeriod", period_->currentIndex());
  p.WriteProfileInt(kSection, "BalanceType", type_->currentIndex());
  delete graph_;
}

bool CBalancePage::percent() const { return type_->currentIndex() == 0; }
bool CBalancePage::hasTable() const { return tables_->currentIndex() >= 0; }
bool CBalancePage::wholeBuilding() const { return hasTable() && tables_->currentData().toInt() < 0; }

std::string CBalancePage::statPath(int yearOffset) const {
  std::string file, folder, model;
  // Offset 0 passes year 0 to ComposeName; otherwise the run's first year plus the offset, so
  // resultYear 2020 with offset 2 names the 2022 file.
  BaseLogFile::ComposeName(sheet_->resultPath(), ".s97", yearOffset ? sheet_->resultYear + yearOffset : 0, file, folder,
                           model);
  return file;
}

bool CBalancePage::onSetActive() {
  if (sheet_->running) {
    // While a run holds the sheet, the results are not read; the sheet is sent to its simulation
    // page instead.
    sheet_->sendTo(sheet_->simulationIndex());
    return vui::PropertyPage::onSetActive();
  }
  filling_ = true;
  Combo combo(tables_);
  // A negative result means no table could be prepared; the zone list and the graph button are
  // then disabled and the grid is left as it was.
  const int r = table_.Prepare(sheet_->resultPath(), &combo, 0);
  filling_ = false;
  showDamage();
  fillYears();
  tables_->setEnabled(r >= 0);
  graphButton_->setEnabled(r >= 0);
  if (r >= 0) {
    ResultGrid& g = grid_->table();
    const SimOptions& o = table_.Stat()->Options();
    plat::ClassicLocale english;
    // Titles 18 to 21 (grid rows 19 to 22) are formatted with the four limits tlim[0] to tlim[3]
    // under the classic locale, so the decimal separator is a point.
    for (int k = 18; k <= 21; ++k) g.Text(k + 1, 0, plat::Format(ResultTable::title[k], static_cast<double>(o.tlim[k - 18])));
    // The first entry selects the table Prepare returned; later entries keep the last one shown,
    // falling back to 0 when the refilled list is shorter.
    if (tableIndex_ < 0) tableIndex_ = r;
    if (tableIndex_ >= tables_->count()) tableIndex_ = 0;
    filling_ = true;
    tables_->setCurrentIndex(tableIndex_);
    filling_ = false;
    show();
  }
  return vui::PropertyPage::onSetActive();
}

bool CBalancePage::onKillActive() {
  table_.CleanUp();
  // graph_ is nulled after deletion because show and OnGraph test it before drawing.
  delete graph_;
  graph_ = nullptr;
  return vui::PropertyPage::onKillActive();
}

QStringList CBalancePage::years() const {
  QStringList list;
  for (int i = 0; i < years_->count(); ++i) list << years_->itemText(i);
  return list;
}

void CBalancePage::fillYears() {
  filling_ = true;
  years_->clear();
  const int Y = sheet_->resultYear;
  if (Y != 0) {
    std::error_code ec;
    // The first year's file time is the reference; when it cannot be read, only the first year is
    // listed.
    const auto first = std::filesystem::last_write_time(plat::PathFromText(statPath(0)), ec);
    const bool known = !ec;
    years_->addItem(QString::number(Y));
    // Up to 99 further years are probed, stopping at the first file that cannot be opened, whose
    // time cannot be read or that is older than the first.
    for (int i = 1; i < 100 && known; ++i) {
      const std::filesystem::path p = plat::PathFromText(statPath(i));
      std::ifstream in(p, std::ios::binary);
      if (!in) break;
      // A file older than the first year's is left from an earlier, longer run.
      const auto t = std::filesystem::last_write_time(p, ec);
      if (ec || t < first) break;
      years_->addItem(QString::number(Y + i));
    }
  }
  years_->setCurrentIndex(years_->count() ? 0 : -1);
  // With a single year there is nothing to choose, so the list stays disabled.
  years_->setEnabled(years_->count() > 1);
  filling_ = false;
}

void CBalancePage::yearChosen() {
  table_.Stat()->Close();
  const int k = years_->currentIndex();
  const int keep = tables_->currentIndex();
  filling_ = true;
  Combo combo(tables_);
  // Index 0, or none, reads the base file; index k reads year resultYear + k, the same numbering
  // statPath uses.
  const int r = table_.Prepare(sheet_->resultPath(), &combo, k <= 0 ? 0 : sheet_->resultYear + k);
  // The zone chosen before stays selected when the new year's list still has that index.
  if (r >= 0 && keep >= 0 && keep < tables_->count()) tables_->setCurrentIndex(keep);
  filling_ = false;
  showDamage();
  if (r >= 0) show();
}

void CBalancePage::showDamage() {
  const std::string text = table_.Damage();
  damage_->setText(Show(text));
  damage_->setVisible(!text.empty());
}

void CBalancePage::show() {
  const int entry = tables_->currentIndex();
  if (entry < 0) return;
  tableIndex_ = entry;
  tableTitle_ = plat::PathTextFromUtf8(tables_->currentText().toStdString());
  periodTitle_ = plat::PathTextFromUtf8(period_->currentText().toStdString());
  // Month, Week and Total give 12, 53 and 1 periods; Setup gets one more column, so Week gives 54.
  static const int kPeriods[3] = {12, 53, 1};
  plat::WaitCursor wait;
  table_.Setup(kPeriods[std::clamp(period_->currentIndex(), 0, 2)] + 1, tables_->currentData().toInt());
  ResultGrid& g = grid_->table();
  g.Redraw(false);
  g.Cols(2);
  table_.ShowGrid(g, tableTitle_.c_str(), percent());
  g.Redraw(true);
  if (graph_) graph_->DrawBalance(tables_->currentText(), period_->currentText());
}

void CBalancePage::OnGraph() {
  if (tables_->currentIndex() < 0) return;
  if (!graph_) graph_ = new CGraph(grid_, sheet_->model() ? QString::fromStdString(plat::Utf8FromPathText(sheet_->model()->Name())) : QString());
  graph_->show();
  graph_->DrawBalance(tables_->currentText(), period_->currentText());
}

int CBalancePage::Dump(const std::string& base, const char* modelName) {
  const bool pct = percent();
  // The same column counts as show's periods plus one.
  static const int kColumns[3] = {13, 54, 2};
  const int columns = kColumns[std::clamp(period_->currentIndex(), 0, 2)];
  int written = 0;
  const int zones = table_.Stat()->IsOpen() ? table_.Stat()->Zones() : 0;
  if (!table_.Stat()->IsOpen()) return 0;
  for (int z = -1; z < zones; ++z) {
    // The building's file drops base's last character ("out_" gives "out.txt"); each zone appends
    // its id ("out_Z1.txt"). An empty base gives ".txt".
    const std::string name = z < 0 ? base.substr(0, base.empty() ? 0 : base.size() - 1) + ".txt"
                                   : base + table_.Stat()->Entry(z).Id() + ".txt";
    table_.Setup(columns, z);
    const char* heading = z < 0 ? tableTitle_.c_str() : table_.Stat()->Entry(z).Id();
    if (WriteWhole(plat::PathFromText(name), [&](std::ostream& out) { table_.Dump(out, heading, modelName, pct); }))
      ++written;
  }
  // Dumping set the table up for every zone in turn, so show rebuilds the selected one for the
  // grid.
  show();
  return written;
}

}  // namespace vexo

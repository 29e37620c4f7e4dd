// The hourly tables page: the chosen parameters of the log by day, week, month or the whole
// period, as values or as distributions, with an optional time filter.
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <ostream>

#include "koda/step.h"
#include "koda/stepaggr.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/version.h"
#include "qorn5sheet.h"
#include "qorn5ui/resgrid.h"
#include "resultgraph.h"
#include "simpages.h"
#include "vexoui/glyphs.h"
#include "zanmdl/entities.h"

namespace vexo {

namespace {

// Settings section for the page: TablePeriod and TableType are read in the constructor and written
// back in the destructor.
constexpr const char* kSection = "Qorn5Settings";
plat::Profile SettingsProfile() { return plat::Profile(plat::kMaker, "ZanView"); }

}  // namespace

// Builds the toolbar row, the damage label and the result grid, then restores the saved period and
// type.
CTablePage::CTablePage(CQorn5PropertySheet* sheet) : vui::PropertyPage(QStringLiteral("Tables")), sheet_(sheet) {
  setObjectName("tablePage");
  setHelpTopic("qorn5\\qorn5_tables.htm");
  auto* top = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  periodBox_ = new QComboBox;
  periodBox_->setObjectName("period");
  periodBox_->setToolTip(QStringLiteral("Select Period for Presentation"));
  // The item order sets the indices that Show, Step and Export switch on: 0 day, 1 month, 2 week,
  // 3 total.
  periodBox_->addItems({QStringLiteral("Day"), QStringLiteral("Month"), QStringLiteral("Week"), QStringLiteral("Total")});
  typeBox_ = new QComboBox;
  typeBox_->setObjectName("type");
  typeBox_->setToolTip(QStringLiteral("Select Way of Presentation"));
  // Type indices: 0 values, 1 and 3 percentages, 2 and 4 hours. Types 3 and 4 count above the
  // threshold.
  typeBox_->addItems({QStringLiteral("Values"), QStringLiteral("PctBelow"), QStringLiteral("HoursBelow"),
                      QStringLiteral("PctAbove"), QStringLiteral("HoursAbove")});
  filterBox_ = new QComboBox;
  filterBox_->setObjectName("timeFilter");
  auto button = [](const char* name, const char* text, const char* tip) {
    auto* b = new QPushButton(QString::fromUtf8(text));
    b->setObjectName(name);
    b->setToolTip(QString::fromUtf8(tip));
    return b;
  };
  previous_ = button("previous", "Previous", "Show Previous Period");
  next_ = button("next", "Next", "Show Next Period");
  graphButton_ = button("graph", "Graph", "Show Graph");
  apply_ = button("apply", "Apply", "Update Table");
  previous_->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
  next_->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
  date_ = new QDateEdit;
  date_->setObjectName("date");
  date_->setToolTip(QStringLiteral("Select a date"));
  date_->setCalendarPopup(true);
  date_->setDisplayFormat(QStringLiteral("d MMM yyyy"));
  for (QWidget* w : std::initializer_list<QWidget*>{periodBox_, typeBox_, filterBox_, previous_, next_, graphButton_, date_, apply_})
    row->addWidget(w);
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

  const plat::Profile p = SettingsProfile();
  // Saved indices are clamped to the items that exist. A stored period of 7 becomes 3, meaning
  // Total.
  period_ = std::clamp(static_cast<int>(p.GetProfileInt(kSection, "TablePeriod", 0)), 0, 3);
  type_ = std::clamp(static_cast<int>(p.GetProfileInt(kSection, "TableType", 0)), 0, 4);
  // The indices are set before the signals are connected, so restoring them draws nothing.
  periodBox_->setCurrentIndex(period_);
  typeBox_->setCurrentIndex(type_);

  // filling_ keeps changes made by code, such as in onSetActive and fillFilters, from redrawing
  // the table.
  connect(periodBox_, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) Show(false);
  });
  connect(typeBox_, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) Show(false);
  });
  connect(filterBox_, &QComboBox::activated, this, [this] { filterChosen(); });
  // Apply is the only caller that forces a Show, so it redraws even when automatic updating is
  // off.
  connect(apply_, &QPushButton::clicked, this, [this] {
    plat::WaitCursor wait;
    Show(true);
  });
  connect(next_, &QPushButton::clicked, this, [this] { Step(true); });
  connect(graphButton_, &QPushButton::clicked, this, [this] { OnGraph(); });
  connect(previous_, &QPushButton::clicked, this, [this] { Step(false); });
  connect(date_, &QDateEdit::dateChanged, this, [this] {
    if (!filling_) dateChosen();
  });
}

// The graph window is owned by the page. The combo boxes' current indices are saved, not period_
// and type_, which may lag until the next Show.
CTablePage::~CTablePage() {
  delete graph_;
  const plat::Profile p = SettingsProfile();
  p.WriteProfileInt(kSection, "TablePeriod", periodBox_->currentIndex());
  p.WriteProfileInt(kSection, "TableType", typeBox_->currentIndex());
}

bool CTablePage::onSetActive() {
  // While a simulation runs, the sheet is sent back to the simulation page. With no parameters
  // chosen, it goes to the parameter page.
  if (sheet_->running) {
    sheet_->sendTo(sheet_->simulationIndex());
    return vui::PropertyPage::onSetActive();
  }
  ParameterList& list = sheet_->parameters();
  if (list.Count() == 0) {
    sheet_->sendTo(sheet_->paramIndex());
    return vui::PropertyPage::onSetActive();
  }
  autoUpdate = sheet_->settings().tableDynamic != 0;
  HourTable& table = sheet_->hourTable();
  // The log is opened here and closed in onKillActive, so each activation reads the results as
  // they are now.
  list.OpenLog(table.Log());
  // The log's damaged and missing days are named: the table leaves their cells blank.
  table.Log()->Survey();
  const std::string damage = table.Log()->DamageText();
  damage_->setText(QString::fromStdString(plat::Utf8FromPathText(damage)));
  damage_->setVisible(!damage.empty());
  // The date edit's range runs from the table's first to its last day number, as month and day of
  // the calendar year. filling_ stops this from calling dateChosen.
  if (table.Log()->IsOpen() && table.FirstDn() > 0) {
    const Calendar& cal = table.GetCalendar();
    int m1 = 1, d1 = 1, m2 = 1, d2 = 1;
    cal.mDay(table.FirstDn(), m1, d1);
    cal.mDay(table.LastDn(), m2, d2);
    filling_ = true;
    date_->setDateRange(QDate(cal.Year(), m1, d1), QDate(cal.Year(), m2, d2));
    date_->setDate(QDate(cal.Year(), m1, d1));
    filling_ = false;
  }
  // Parameters the log no longer holds leave the list.
  std::vector<std::string> gone;
  // An id may carry a prefix before an '@'. Only the text after the first '@' past the first
  // character is looked up in the log, so "A@Temp" finds "Temp".
  for (Parameter* p = list.First(); p; p = p->Next()) {
    const char* id = p->Id();
    const char* at = std::strchr(id + 1, '@');
    const char* name = at ? at + 1 : id;
    const int pos = p->Log() ? p->Log()->FindPos(name) : -1;
    // Found parameters take their current column position from the log. Missing ones are collected
    // and removed after the walk, not while it follows First and Next.
    if (pos >= 0) p->Pos(pos);
    else gone.emplace_back(id);
  }
  for (const std::string& id : gone) list.Remove(id.c_str());
  fillFilters();
  Show(false);
  return vui::PropertyPage::onSetActive();
}

bool CTablePage::onKillActive() {
  // The graph is dropped with the page. OnGraph makes a new one on the next request.
  delete graph_;
  graph_ = nullptr;
  sheet_->parameters().CloseLog();
  return vui::PropertyPage::onKillActive();
}

// The time definition chosen as the filter, found by its name in the model as it is now (an
// undo or another project replaces the objects; a definition deleted or renamed is no filter).
TimeDefinition* CTablePage::timeFilter() const {
  ZanTotalModel* m = sheet_->model();
  if (filterName_.empty() || !m) return nullptr;
  // Linear walk over the model's instances, taking the first TimeDefinition whose id equals the
  // stored name.
  for (STEPheader* h = m->Inst(); h; h = h->NextHead())
    if (h->Type() == TimeDefinition::kType && filterName_ == h->Id()) return static_cast<TimeDefinition*>(h);
  return nullptr;
}

void CTablePage::fillFilters() {
  // Rebuilds the list. Item data is true only for real time definitions, so "(EditTime)" and
  // "(None)" are never taken as filter names.
  filling_ = true;
  filterBox_->clear();
  filterBox_->addItem(QStringLiteral("(EditTime)"), false);
  if (ZanTotalModel* m = sheet_->model()) {
    STEPaggr* defs = m->GetSTEPaggr(TimeDefinition::kType, 1);
    for (STEPlist* n = defs->First(); n; n = n->next)
      if (n->value.inst) filterBox_->addItem(QString::fromStdString(plat::Utf8FromPathText(n->value.inst->Id())), true);
    // The page owns the aggregate that GetSTEPaggr returned, so it empties and deletes it once the
    // names are copied.
    defs->Clear();
    delete defs;
  }
  filterBox_->addItem(QStringLiteral("(None)"), false);
  // Sorts all items by text, so the two special items sit among the definitions in alphabetical
  // order.
  filterBox_->model()->sort(0);
  const TimeDefinition* filter = timeFilter();
  // A stored name that no longer matches a definition is forgotten, and "(None)" is selected
  // instead.
  if (!filter) filterName_.clear();
  const QString current = filter ? QString::fromStdString(plat::Utf8FromPathText(filter->Id())) : QStringLiteral("(None)");
  filterBox_->setCurrentIndex(filterBox_->findText(current));
  filterBox_->setToolTip(QStringLiteral("Time Filter '%1'").arg(filterBox_->currentText()));
  filling_ = false;
}

void CTablePage::filterChosen() {
  // "(EditTime)" opens the model's time dialog on the current filter, then rebuilds the list from
  // the model.
  if (filterBox_->currentText() == QStringLiteral("(EditTime)")) {
    // The time definitions' sheet; new definitions and names show in the list afterwards.
    if (ZanTotalModel* m = sheet_->model()) {
      TimeDefinition* filter = timeFilter();
      m->TimeDialog(filter);
      // The filter keeps its definition under a new name; one deleted there is gone.
      bool kept = false;
      // Pointer identity decides whether the filter survived the dialog. A kept definition keeps
      // its possibly new id, and a deleted one clears the filter.
      for (STEPheader* h = m->Inst(); h && filter && !kept; h = h->NextHead()) kept = h == filter;
      filterName_ = kept ? filter->Id() : "";
    }
    fillFilters();
  } else {
    // A real definition's text is turned back into the model's path text, so it compares equal to
    // h->Id() in timeFilter.
    filterName_ = filterBox_->currentData().toBool() ? plat::PathTextFromUtf8(filterBox_->currentText().toStdString())
                                                    : std::string();
  }
  filterBox_->setToolTip(QStringLiteral("Time Filter '%1'").arg(filterBox_->currentText()));
  Show(false);
}

// Forgets the filter name only. The list is rebuilt on the next fillFilters.
void CTablePage::dropModel() { filterName_.clear(); }

void CTablePage::showModel(bool) {
  // The page on show reads the project as it is now: its results, its time definitions.
  if (sheet_->activePage() == this) onSetActive();
}

void CTablePage::dateChosen() {
  const QDate d = date_->date();
  // Redraws only when the table accepts the day and month. An invalid date changes nothing.
  if (d.isValid() && sheet_->hourTable().SetDate(d.day(), d.month())) Show(false);
}

void CTablePage::Show(bool forced) {
  // Without automatic updating, any change only enables Apply, and the table keeps showing the old
  // settings.
  if (!forced && !autoUpdate) {
    apply_->setEnabled(true);
    return;
  }
  // period_ and type_ are taken from the combo boxes only here, so Step and refreshGraph use what
  // was last shown.
  period_ = periodBox_->currentIndex();
  date_->setEnabled(period_ != 3);
  type_ = typeBox_->currentIndex();
  ParameterList& list = sheet_->parameters();
  HourTable& table = sheet_->hourTable();
  if (list.Count() > 0 && table.Log()->IsOpen()) {
    plat::WaitCursor wait;
    TimeDefinition* const filter = timeFilter();
    // The filter's time state is prepared before the grid is filled.
    if (filter) filter->InitTc();
    ResultGrid& g = grid_->table();
    // Redrawing is off while the grid is resized and filled, then turned back on and published
    // once.
    g.Redraw(false);
    g.Rows(0);
    g.Cols(0);
    // percent holds for odd types (1 and 3), and above for types 3 and 4.
    const bool percent = type_ % 2 == 1, above = type_ > 2;
    static const int kColumns[3] = {28, 35, 11};
    // Distributions use 102 columns. Values use 28, 35 or 11 columns for day, month and week, and
    // the total uses the table's months plus 4, so 12 months give 16. Rows are the parameters plus
    // one.
    const int cols = type_ ? 102 : (period_ < 3 ? kColumns[period_] : table.Months() + 4);
    g.Rows(list.Count() + 1);
    g.Cols(cols);
    switch (period_) {
      case 0:
        if (type_) table.ShowDayCumulated(g, list, filter, percent);
        else table.ShowDayTable(g, list, filter);
        break;
      case 1:
        if (type_) table.ShowMonthCumulated(g, list, filter, percent, above);
        else table.ShowMonthTable(g, list, filter);
        break;
      case 2:
        if (type_) table.ShowWeekCumulated(g, list, filter, percent, above);
        else table.ShowWeekTable(g, list, filter);
        break;
      default:
        if (type_) table.ShowYearCumulated(g, list, filter, percent, above);
        else table.ShowYearTable(g, list, filter);
        break;
    }
    g.Redraw(true);
    grid_->table().publish();
  }
  // Apply is disabled even when nothing could be shown, because there were no parameters or no
  // open log. The graph follows in either case.
  apply_->setEnabled(false);
  refreshGraph();
}

void CTablePage::OnGraph() {
  // The graph is created once, titled with the model's name, or an empty title when there is no
  // model, and drawn on the grid.
  if (!graph_) {
    ZanTotalModel* m = sheet_->model();
    graph_ = new CGraph(grid_, m ? QString::fromStdString(plat::Utf8FromPathText(m->Name())) : QString());
  }
  graph_->show();
  refreshGraph();
}

void CTablePage::refreshGraph() {
  if (!graph_) return;
  CGraph::TableSource source;
  // Day tables show the hours of a day; month and week tables their days; the whole period
  // is drawn hour by hour.
  static const int kKinds[4] = {0, 1, 2, 3};
  // The period index is passed through unchanged as the graph kind, after clamping to 0 to 3.
  source.kind = kKinds[std::clamp(period_, 0, 3)];
  source.cumulation = type_;
  source.hours = &sheet_->hourTable();
  source.list = &sheet_->parameters();
  source.filter = timeFilter();
  if (source.filter) source.filterName = QString::fromStdString(plat::Utf8FromPathText(source.filter->Id()));
  // The graph's own step buttons call back into the page, so the table and graph move together.
  source.step = [this](bool next) { Step(next); };
  graph_->DrawTable(source);
}

// Moves one day, month or week through the table's Next and Prev functions and redraws the grid in
// the last shown type. The total period has no steps, but the graph is still refreshed.
void CTablePage::Step(bool forward) {
  ParameterList& list = sheet_->parameters();
  HourTable& table = sheet_->hourTable();
  if (list.Count() == 0 || !table.Log()->IsOpen()) return;
  ResultGrid& g = grid_->table();
  const bool percent = type_ % 2 == 1, above = type_ > 2;
  TimeDefinition* const filter = timeFilter();
  switch (period_) {
    case 0: {
      const int day = forward ? table.NextDn() : table.PrevDn();
      if (type_) table.ShowDayCumulated(g, list, day, filter, percent);
      else table.ShowDayTable(g, list, day, filter);
      break;
    }
    case 1: {
      const int month = forward ? table.NextMn() : table.PrevMn();
      if (type_) table.ShowMonthCumulated(g, list, month, filter, percent, above);
      else table.ShowMonthTable(g, list, month, filter);
      break;
    }
    case 2: {
      const int week = forward ? table.NextWk() : table.PrevWk();
      if (type_) table.ShowWeekCumulated(g, list, week, filter, percent, above);
      else table.ShowWeekTable(g, list, week, filter);
      break;
    }
    default:
      break;
  }
  refreshGraph();
}

// Writes values only, whatever the chosen type. The period is read from the combo box, not from
// period_. Nothing is written when no parameters are chosen.
void CTablePage::Export(std::ostream& out) {
  ParameterList& list = sheet_->parameters();
  if (list.Count() == 0) return;
  HourTable& table = sheet_->hourTable();
  TimeDefinition* const filter = timeFilter();
  if (filter) filter->InitTc();
  switch (periodBox_->currentIndex()) {
    case 0:
      table.DumpDayTable(out, list, filter);
      break;
    case 1:
      table.DumpMonthTable(out, list, filter);
      break;
    case 2:
      table.DumpWeekTable(out, list, filter);
      break;
    default:
      table.DumpYearTable(out, list, filter, nullptr);
      break;
  }
}

}  // namespace vexo

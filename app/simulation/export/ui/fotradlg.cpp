/*
 * Implements the photovoltaic production dialog and the adapter that lets it drive an OmbrixModel.
 * OmbrixPvSource forwards each PvSunModel query to the wrapped model's calendar, sun, weather and
 * shading. CFotraDlg reads its period, timestep and size from the "FotraSettings" profile section
 * when built and writes them back when destroyed. The grid has one row per month of the period
 * between a header row and a sum row, and one column per array after the month-name and total
 * columns. A run validates the timestep and period, clears the results and hands SimulatePv a
 * callback that fills the grid, advances the progress bar and asks about stopping; a YearFor guard
 * holds the calendar at the period's year throughout.
 */
#include "fotradlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ombrix_model.h"
#include "platform/settings.h"
#include "qorn5/logfile.h"
#include "vexoui/dataexchange.h"
#include "vexoui/propertysheet.h"
#include "vexoui/questions.h"

namespace vexo {

int OmbrixPvSource::Arrays() const { return m_.pvCount; }
std::string OmbrixPvSource::ArrayName(int i) const { return m_.PvName(i); }
Calendar& OmbrixPvSource::ModelCalendar() { return m_.calendar; }
bool OmbrixPvSource::HasWeather() const { return m_.weather.IsOpen(); }
// The day number comes from the calendar's current year, which YearFor has set to the period's
// year; the sun is dated at hour 0 of that day, and weatherAvailable is true only when a weather
// file is open and Search finds the day (a result of 0 or more).
void OmbrixPvSource::SetDay(int day, int month) {
  const int n = m_.calendar.nDay(month, day);
  m_.sun.Date(n, 0);
  m_.weatherAvailable = m_.weather.IsOpen() && m_.weather.Search(n, &m_.calendar) >= 0;
}
double OmbrixPvSource::SunRise() const { return m_.sun.SunRise(); }
double OmbrixPvSource::SunSet() const { return m_.sun.SunSet(); }
void OmbrixPvSource::ShadeAt(double hour) { m_.ShadeAt(hour); }
void OmbrixPvSource::Output(std::span<double> values) const { m_.PvOutput(values); }

}  // namespace vexo

namespace {

// The constructor's reads and the destructor's writes use the same section and key names, so a
// renamed key loses the stored value.
constexpr const char* kSection = "FotraSettings";

plat::Profile Settings() { return plat::Profile("Kelvara", "ZanView"); }

// One decimal place: 1234.56 becomes "1234.6".
QString Kwh(double v) { return QString::asprintf("%1.1lf", v); }

QTableWidgetItem* Number(double v) {
  auto* item = new QTableWidgetItem(Kwh(v));
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

// The calendar's year for a while: the period's year during a calculation or a grid rebuild.
struct YearFor {
  // Restores the previous year in the destructor, so early returns and the end of a run both leave
  // the calendar as it was.
  Calendar& calendar;
  int previous;
  YearFor(Calendar& c, int year) : calendar(c), previous(c.Year()) { calendar.Year(year); }
  ~YearFor() { calendar.Year(previous); }
};

}  // namespace

CPvGrid::CPvGrid(QWidget* parent) : QTableWidget(parent) {
  setObjectName("grid");
  horizontalHeader()->hide();
  verticalHeader()->hide();
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// An empty cell adds nothing but its tab is still written, so columns line up: with title "Fotra"
// and rows {a, b} and {c, empty}, the text is "Fotra\na\tb\nc\t\n".
QString CPvGrid::CopyText(const QString& title) const {
  QString text = title + "\n";
  for (int r = 0; r < rowCount(); ++r) {
    for (int c = 0; c < columnCount(); ++c) {
      if (c) text += '\t';
      if (const QTableWidgetItem* i = item(r, c)) text += i->text();
    }
    text += '\n';
  }
  return text;
}

void CPvGrid::CopyToClipboard(const QString& title) const { QApplication::clipboard()->setText(CopyText(title)); }

// The target constructor gets no model and so builds no rows; the adapter is made afterwards and
// keeps a reference to *model, so the OmbrixModel has to outlive the dialog.
CFotraDlg::CFotraDlg(OmbrixModel* model, QWidget* parent, std::string logPath)
    : CFotraDlg(static_cast<vexo::PvSunModel*>(nullptr), parent, std::move(logPath)) {
  if (model) {
    owned_ = std::make_unique<vexo::OmbrixPvSource>(*model);
    model_ = owned_.get();
  }
  BuildRows();
}

// With nothing stored, the period is the whole of 2002 and the timestep 2.
CFotraDlg::CFotraDlg(vexo::PvSunModel* model, QWidget* parent, std::string logPath)
    : QDialog(parent), model_(model), logPath_(std::move(logPath)) {
  setWindowTitle(QStringLiteral("Fotra"));
  setObjectName("CFotraDlg");
  const plat::Profile p = Settings();
  period_.startYear = static_cast<int>(p.GetProfileInt(kSection, "StartYear", 2002));
  period_.startMonth = static_cast<int>(p.GetProfileInt(kSection, "StartMonth", 1));
  period_.startDay = static_cast<int>(p.GetProfileInt(kSection, "StartDay", 1));
  period_.endYear = static_cast<int>(p.GetProfileInt(kSection, "EndYear", 2002));
  period_.endMonth = static_cast<int>(p.GetProfileInt(kSection, "EndMonth", 12));
  period_.endDay = static_cast<int>(p.GetProfileInt(kSection, "EndDay", 31));
  timestep_ = static_cast<int>(p.GetProfileInt(kSection, "Timestep", 2));

  auto* periodBox = new QGroupBox(QStringLiteral("Calculation Period"), this);
  auto* pl = new QGridLayout(periodBox);
  start_ = new QDateEdit(QDate(period_.startYear, period_.startMonth, period_.startDay), periodBox);
  end_ = new QDateEdit(QDate(period_.endYear, period_.endMonth, period_.endDay), periodBox);
  start_->setObjectName("start");
  end_->setObjectName("end");
  for (QDateEdit* d : {start_, end_}) {
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("d MMMM yyyy"));
  }
  pl->addWidget(new QLabel(QStringLiteral("Start"), periodBox), 0, 0);
  pl->addWidget(start_, 0, 1);
  pl->addWidget(new QLabel(QStringLiteral("End"), periodBox), 1, 0);
  pl->addWidget(end_, 1, 1);

  auto* runBox = new QGroupBox(QStringLiteral("Calculation"), this);
  auto* rl = new QGridLayout(runBox);
  step_ = new QLineEdit(QString::number(timestep_), runBox);
  step_->setObjectName("timestep");
  step_->setMaximumWidth(60);
  gross_ = new QCheckBox(QStringLiteral("No shading reduction"), runBox);
  gross_->setObjectName("noShading");
  log_ = new QCheckBox(QStringLiteral("Create Hour Log"), runBox);
  log_->setObjectName("hourLog");
  startButton_ = new QPushButton(QStringLiteral("Start"), runBox);
  startButton_->setObjectName("startButton");
  stopButton_ = new QPushButton(QStringLiteral("Stop"), runBox);
  stopButton_->setObjectName("stopButton");
  progress_ = new QProgressBar(runBox);
  progress_->setObjectName("progress");
  progress_->setTextVisible(false);
  rl->addWidget(new QLabel(QStringLiteral("Timestep"), runBox), 0, 0);
  rl->addWidget(step_, 0, 1);
  rl->addWidget(gross_, 0, 2);
  rl->addWidget(log_, 0, 3);
  rl->addWidget(startButton_, 1, 0);
  rl->addWidget(stopButton_, 1, 1);
  rl->addWidget(progress_, 1, 2, 1, 2);

  copy_ = new QPushButton(QStringLiteral("Copy to Clipboard"), this);
  copy_->setObjectName("copy");
  finish_ = new QPushButton(QStringLiteral("Finish"), this);
  finish_->setObjectName("finish");
  finish_->setDefault(true);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(copy_);
  buttons->addWidget(finish_);
  buttons->addStretch(1);

  auto* top = new QHBoxLayout;
  top->addWidget(periodBox);
  top->addWidget(runBox, 1);
  top->addLayout(buttons);
  grid_ = new CPvGrid(this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(grid_, 1);

  connect(startButton_, &QPushButton::clicked, this, [this] { OnStart(); });
  connect(stopButton_, &QPushButton::clicked, this, [this] { OnStop(); });
  connect(copy_, &QPushButton::clicked, this, [this] { OnCopy(); });
  connect(finish_, &QPushButton::clicked, this, &QDialog::accept);
  // Changing either date re-reads both into period_ and rebuilds the grid, which also clears any
  // shown results.
  for (QDateEdit* d : {start_, end_})
    connect(d, &QDateEdit::dateChanged, this, [this] {
      TakeDates();
      BuildRows();
    });
  // Stop is only enabled during a run, and Copy only after a first run.
  stopButton_->setEnabled(false);
  copy_->setEnabled(false);
  const int w = static_cast<int>(p.GetProfileInt(kSection, "DlgX", 0));
  const int h = static_cast<int>(p.GetProfileInt(kSection, "DlgY", 0));
  // A stored size is used only when both sides are positive; otherwise the dialog opens at 760 by
  // 560.
  resize(w > 0 && h > 0 ? QSize(w, h) : QSize(760, 560));
  if (model_) BuildRows();
}

// Stores period_ and the last validated timestep rather than the widgets' text, and the size of
// the normal (not maximized) geometry.
CFotraDlg::~CFotraDlg() {
  const plat::Profile p = Settings();
  p.WriteProfileInt(kSection, "StartYear", period_.startYear);
  p.WriteProfileInt(kSection, "StartMonth", period_.startMonth);
  p.WriteProfileInt(kSection, "StartDay", period_.startDay);
  p.WriteProfileInt(kSection, "EndYear", period_.endYear);
  p.WriteProfileInt(kSection, "EndMonth", period_.endMonth);
  p.WriteProfileInt(kSection, "EndDay", period_.endDay);
  p.WriteProfileInt(kSection, "Timestep", timestep_);
  const QRect r = normalGeometry();
  p.WriteProfileInt(kSection, "DlgX", r.width());
  p.WriteProfileInt(kSection, "DlgY", r.height());
}

// An invalid date leaves that end of the period as it was.
void CFotraDlg::TakeDates() {
  const QDate s = start_->date(), e = end_->date();
  if (s.isValid()) period_.startYear = s.year(), period_.startMonth = s.month(), period_.startDay = s.day();
  if (e.isValid()) period_.endYear = e.year(), period_.endMonth = e.month(), period_.endDay = e.day();
}

// Does nothing without a model. Columns are month names, Total, then one per array; rows are the
// header, one per month of values_.months, then the sum row.
void CFotraDlg::BuildRows() {
  if (!model_) return;
  YearFor year(model_->ModelCalendar(), period_.startYear);
  values_ = vexo::DerivePeriod(period_, model_->ModelCalendar());
  const int arrays = model_->Arrays();
  grid_->clear();
  grid_->setColumnCount(arrays + 2);
  grid_->setRowCount(values_.months + 2);
  const auto set = [this](int r, int c, const QString& t) { grid_->setItem(r, c, new QTableWidgetItem(t)); };
  set(0, 0, QString::asprintf(" %d", period_.startYear));
  set(0, 1, QStringLiteral("Total"));
  for (int i = 0; i < arrays; ++i) set(0, i + 2, QString::fromStdString(model_->ArrayName(i)));
  // Every header cell from column 1 on was set above, so item() is not null here.
  for (int c = 1; c < arrays + 2; ++c) grid_->item(0, c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Month names wrap at the year's end: with startMonth 11, m = 2 gives (10 + 2) % 12 + 1 = 1,
  // January.
  for (int m = 0; m < values_.months; ++m)
    set(m + 1, 0, QString::fromLatin1(Calendar::MonthName((period_.startMonth - 1 + m) % 12 + 1)));
  set(values_.months + 1, 0, QStringLiteral("Sum (kWh)"));
  // Month names as wide as they need, the production columns sharing the rest.
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

// The timestep must lie between 2 and 30; a value outside that range, or no model, ends here
// without a run.
void CFotraDlg::OnStart() {
  vui::DataExchange dx(true);
  dx.number(step_, timestep_, 2, 30);
  if (!dx.ok() || !model_) return;
  TakeDates();
  // The start and end years must match because the calendar is held at a single year for the run.
  if (period_.startYear != period_.endYear) {
    vui::MessageBox(this, QStringLiteral("The Year for start and end must be the same"), {},
                    plat::MB_OK | plat::MB_ICONWARNING);
    return;
  }
  if (!model_->HasWeather()) {
    vui::MessageBox(this, QStringLiteral("No weather data selected for the Site,\nor can not find weather data file."), {},
                    plat::MB_OK | plat::MB_ICONWARNING);
    return;
  }
  // Rebuilding first empties the grid of the previous results and matches its rows to the current
  // period.
  BuildRows();
  YearFor year(model_->ModelCalendar(), period_.startYear);
  // Start and Finish are disabled because the callback lets events through, and a click could
  // otherwise begin a second run or close the dialog in the middle of one.
  startButton_->setEnabled(false);
  finish_->setEnabled(false);
  stopButton_->setEnabled(true);
  Simulate(timestep_);
  copy_->setEnabled(true);
  startButton_->setEnabled(true);
  finish_->setEnabled(true);
  stopButton_->setEnabled(false);
}

// Writes each array's value for the month into row monthRow + 1 and its running total into the sum
// row; column 1 gets the sums across arrays, so arrays producing 3.0 and 4.5 in a month show 7.5.
void CFotraDlg::ShowSums(const vexo::PvResult& r, int monthRow) {
  const int arrays = static_cast<int>(r.total.size());
  double month = 0, total = 0;
  for (int a = 0; a < arrays; ++a) {
    const double m = monthRow >= 0 && monthRow < static_cast<int>(r.monthly.size()) ? r.monthly[monthRow][a] : 0;
    grid_->setItem(monthRow + 1, a + 2, Number(m));
    grid_->setItem(values_.months + 1, a + 2, Number(r.total[a]));
    month += m;
    total += r.total[a];
  }
  grid_->setItem(monthRow + 1, 1, Number(month));
  grid_->setItem(values_.months + 1, 1, Number(total));
}

// The progress range is values_.days and each callback call adds one step.
void CFotraDlg::Simulate(int steps) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  progress_->setRange(0, values_.days);
  progress_->setValue(0);
  stop_ = false;
  std::unique_ptr<LogFile> log;
  // A log is only attempted when the box is checked and a path was given.
  if (log_->isChecked() && !logPath_.empty()) {
    std::vector<std::string> names;
    for (int i = 0; i < model_->Arrays(); ++i) names.push_back(model_->ArrayName(i));
    log = vexo::CreatePvLog(logPath_, names);  // without a log when it cannot be made
  }
  // Every result cell is replaced with an empty item, leaving the header row and the month-name
  // column.
  for (int r = 1; r < grid_->rowCount(); ++r)
    for (int c = 1; c < grid_->columnCount(); ++c) grid_->setItem(r, c, new QTableWidgetItem);
  vexo::SimulatePv(
      *model_, period_, steps, gross_->isChecked(),
      [this](const vexo::PvResult& r, int monthRow) {
        ShowSums(r, monthRow);
        progress_->setValue(progress_->value() + 1);
        // Lets pending events through for at most 10 ms, which is how a click on Stop reaches
        // OnStop and sets stop_.
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        // The wait cursor is dropped while the question shows; Yes returns false to end the run,
        // while No clears stop_ and carries on.
        if (stop_) {
          QApplication::restoreOverrideCursor();
          const int answer = vui::MessageBox(this, QStringLiteral("Stop Simulation"), {},
                                             plat::MB_YESNO | plat::MB_ICONQUESTION);
          QApplication::setOverrideCursor(Qt::WaitCursor);
          if (answer == plat::IDYES) return false;
          stop_ = false;
        }
        return true;
      },
      log.get());
  // Puts the progress bar back to zero, closes a log if one was made, and balances the override
  // cursor set at the start.
  progress_->setValue(0);
  if (log) log->Close();
  QApplication::restoreOverrideCursor();
}

void CFotraDlg::OnCopy() { grid_->CopyToClipboard(QStringLiteral("Fotra")); }

// F1 posts the help page instead of passing the key to the dialog.
void CFotraDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    vui::PostHelpRequest("fotra\\fotra.htm");
    return;
  }
  QDialog::keyPressEvent(event);
}

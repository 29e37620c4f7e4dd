// The simulation work area driven through its widgets: the example project run for a month
// from the simulation page, its results in the tables, the exports, Stop, the options.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include <map>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTreeWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLineSeries>

#include "platform/text.h"
#include "balance_page.h"
#include "engine_options.h"
#include "modellist.h"
#include "resultgraph.h"
#include "koda/stepaggr.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/version.h"
#include "qorn5/qorn5.h"
#include "qorn5sheet.h"
#include "qorn5ui/resgrid.h"
#include "qorn5ui/simview.h"
#include "simpages.h"
#include "vexorun/model_run.h"
#include "vexoui/questions.h"
#include "zanmdl/entities.h"

namespace vexo {
namespace {

QString BuildDir() { return QStringLiteral(VEXO_BUILD); }

// The example beside its database and weather in a folder of the test's own.
struct Example {
  // The engine's questions reach the scripted answers.
  Example() { vui::InstallMessageBoxHook(); }
  QTemporaryDir dir;
  QString model, database;
  std::unique_ptr<vexorun::ModelRun> loader;

  bool Make(const QString& sub = QStringLiteral("run")) {
    const QString folder = dir.filePath(sub);
    QDir().mkpath(folder);
    model = folder + QStringLiteral("/office.zan");
    database = folder + QStringLiteral("/Standard.zandb");
    if (!QFile::copy(QStringLiteral(VEXO_EXAMPLES "/office.zan"), model)) return false;
    if (!QFile::copy(BuildDir() + QStringLiteral("/data/Standard.zandb"), database)) return false;
    QFile::copy(BuildDir() + QStringLiteral("/bin/Climate/Synthetic.dry"), folder + QStringLiteral("/Synthetic.dry"));
    loader = std::make_unique<vexorun::ModelRun>(nullptr);
    return loader->Load(model.toStdString()).status == vexorun::LoadStatus::kLoaded;
  }
  SimulationHost Host(QStringList* status = nullptr) {
    SimulationHost h;
    ZanTotalModel* m = loader->Model();
    h.model = [m] { return m; };
    h.projectPath = [this] { return model; };
    h.databasePath = [this] { return database; };
    if (status) h.statusText = [status](const QString& s) { status->append(s); };
    return h;
  }
};

template <class T>
T* Child(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}

// The period of the options page: the first `days` days of January of the project's year.
void ChoosePeriod(CQorn5View& view, int lastDay) {
  CQorn5PropertySheet* sheet = view.sheet();
  sheet->setActivePage(0);
  auto* first = Child<QDateEdit>(sheet->optionsPage(), "firstDay");
  auto* last = Child<QDateEdit>(sheet->optionsPage(), "lastDay");
  const int year = first->date().year();
  first->setDate(QDate(year, 1, 1));
  last->setDate(QDate(year, 1, lastDay));
}

void Choose(QComboBox* box, const QString& text) {
  const int i = box->findText(text);
  ASSERT_GE(i, 0) << text.toStdString();
  box->setCurrentIndex(i);
  emit box->activated(i);
}

// A number as the pages show it, with the user's decimal sign.
double Number(std::string text) {
  std::replace(text.begin(), text.end(), plat::UserDecimalPoint(), '.');
  return std::stod(text);
}

TEST(SimulationView, AMonthOfTheExampleFromTheSimulationPage) {
  Example ex;
  ASSERT_TRUE(ex.Make());
  vui::ScriptedQuestions questions;
  QStringList status;
  CQorn5View view(ex.Host(&status));
  view.resize(1000, 700);
  view.show();
  CQorn5PropertySheet* sheet = view.sheet();
  ChoosePeriod(view, 31);
  ASSERT_TRUE(sheet->setActivePage(sheet->simulationIndex()));
  CSimulationPage* page = sheet->simulationPage();
  auto* start = Child<QPushButton>(page, "start");
  ASSERT_TRUE(start->isEnabled());
  QElapsedTimer clock;
  clock.start();
  start->click();

  EXPECT_TRUE(page->lastRunComplete());
  ASSERT_FALSE(status.isEmpty());
  EXPECT_EQ(status.back(), QStringLiteral("Done..."));
  EXPECT_TRUE(start->isEnabled());
  EXPECT_FALSE(Child<QPushButton>(page, "stop")->isEnabled());
  EXPECT_TRUE(Child<QPushButton>(page, "saveLogAs")->isEnabled());
  // The example is set to the time steps the engine recommends: its first run asks nothing.
  for (const vui::Asked& a : questions.asked())
    EXPECT_FALSE(a.text.contains(QStringLiteral("recommended number of time-steps"))) << a.text.toStdString();
  // The time taken, timed to the hundredth (a month of the example takes more than none).
  const QString taken = page->timeText().section(QLatin1Char(' '), 2, 2);
  EXPECT_GT(Number(taken.toStdString()), 0.0) << page->timeText().toStdString();
  EXPECT_LE(Number(taken.toStdString()), clock.elapsed() / 1000.0 + 0.01) << page->timeText().toStdString();
  EXPECT_TRUE(page->timeText().startsWith(QStringLiteral("Simulation time")));
  // The live view drew the outdoor and zone temperatures of the last month hour by hour.
  const auto& traces = page->liveView()->traces();
  ASSERT_GE(traces.size(), 2u);
  EXPECT_EQ(traces.back().name, QStringLiteral("Outdoor"));
  for (const auto& t : traces) EXPECT_GE(t.points.size(), 24u * 30) << t.name.toStdString();
  EXPECT_GT(sheet->resultYear, 0);

  // The temperatures list, then the table of the whole period.
  ASSERT_TRUE(sheet->setActivePage(sheet->paramIndex()));
  Choose(Child<QComboBox>(sheet->paramPage(), "listName"), QStringLiteral("Temperatures"));
  ASSERT_EQ(sheet->parameters().Count(), 11);
  ASSERT_TRUE(sheet->setActivePage(sheet->indexOf(sheet->tablePage())));
  EXPECT_EQ(sheet->activePage(), sheet->tablePage());
  Choose(Child<QComboBox>(sheet->tablePage(), "type"), QStringLiteral("Values"));
  Choose(Child<QComboBox>(sheet->tablePage(), "period"), QStringLiteral("Total"));
  const ResultGrid& g = sheet->tablePage()->grid()->table();
  ASSERT_EQ(g.Rows(), 12);
  ASSERT_EQ(g.Text(0, 2), "Mean");
  ASSERT_EQ(g.Text(1, 0).rfind("ExtTmp", 0), 0u);
  // A heated office in January: every zone is far warmer on average than the outdoor air,
  // and within what people stay in.
  const double outdoor = Number(g.Text(1, 2));
  for (int r = 2; r < g.Rows(); ++r) {
    const double zone = Number(g.Text(r, 2));
    EXPECT_GT(zone, outdoor + 8) << g.Text(r, 0);
    EXPECT_GT(zone, 15) << g.Text(r, 0);
    EXPECT_LT(zone, 30) << g.Text(r, 0);
  }

  // The view's commands follow the page: the table's are on, the log's copy is off.
  auto command = [&](const char* name) { return view.findChild<QAction*>(QString::fromLatin1(name)); };
  ASSERT_NE(command("exportTable"), nullptr);
  EXPECT_TRUE(command("exportTable")->isEnabled());
  EXPECT_TRUE(command("print")->isEnabled());
  EXPECT_FALSE(command("saveLogAs")->isEnabled());

  // The export of the period is the table the runners write for the same period.
  const QString exported = view.OnExportTable();
  ASSERT_FALSE(exported.isEmpty());
  EXPECT_TRUE(exported.endsWith(QStringLiteral("office_Temperatures.txt")));
  std::ifstream in(exported.toStdString());
  std::stringstream shown;
  shown << in.rdbuf();

  Example other;
  ASSERT_TRUE(other.Make(QStringLiteral("runner")));
  vexorun::PrepareSettings settings;
  settings.databaseOption = other.database.toStdString();
  ASSERT_TRUE(other.loader->Prepare(settings));
  auto* project = static_cast<ZanProject*>(other.loader->Model()->FindFirst(ZanProject::kType));
  ZanProject* windowProject = ProjectOf(ex.loader->Model());
  project->StartTime(windowProject->StartTime().c_str());
  project->EndTime(windowProject->EndTime().c_str());
  project->Tstep(windowProject->Tstep());
  ASSERT_TRUE(other.loader->SetupEngine(project));
  ASSERT_TRUE(other.loader->Simulate());
  Params* temperatures = nullptr;
  for (STEPlist* n = static_cast<ParamList*>(other.loader->Model()->FindFirst(ParamList::kType))->HasParams()->First();
       n; n = n->next)
    if (std::string(static_cast<Params*>(n->value.inst)->Name().c_str()) == "Temperatures")
      temperatures = static_cast<Params*>(n->value.inst);
  std::stringstream runner;
  // The page shows the numbers with the user's decimal sign.
  const DecimalMark mark = LocaleUsesComma() ? DecimalMark::Comma : DecimalMark::Point;
  ASSERT_EQ(other.loader->WriteResults(runner, temperatures, mark, nullptr), vexorun::WriteStatus::kWritten);
  EXPECT_GT(shown.str().size(), 24u * 31 * 11 * 4);
  EXPECT_EQ(shown.str(), runner.str());

  // The graph of the whole period: every parameter hour by hour.
  Child<QPushButton>(sheet->tablePage(), "graph")->click();
  CGraph* graph = sheet->tablePage()->graph();
  ASSERT_NE(graph, nullptr);
  const QList<QAbstractSeries*> curves = graph->chart()->series();
  ASSERT_EQ(curves.size(), 11);
  EXPECT_EQ(curves[0]->name(), QStringLiteral("ExtTmp([Outdoor])°C"));
  EXPECT_EQ(static_cast<QLineSeries*>(curves[0])->count(), 31 * 24);
  EXPECT_EQ(static_cast<QLineSeries*>(curves[5])->count(), 31 * 24);

  // The heat balance of the run: the whole building and each zone, one year.
  ASSERT_TRUE(sheet->setActivePage(sheet->indexOf(sheet->balancePage())));
  CBalancePage* balance = sheet->balancePage();
  EXPECT_EQ(balance->years(), QStringList{QString::number(sheet->resultYear)});
  EXPECT_FALSE(Child<QComboBox>(balance, "years")->isEnabled());
  ASSERT_EQ(balance->tableList()->count(), 11);  // ten zones and the building
  EXPECT_EQ(balance->tableList()->currentData().toInt(), -1);
  for (QAction* a : view.commands()) {
    if (a->objectName() == QLatin1String("print")) {
      EXPECT_TRUE(a->isEnabled());
    }
  }
  Choose(Child<QComboBox>(balance, "period"), QStringLiteral("Month"));
  const ResultGrid& b = balance->grid()->table();
  ASSERT_EQ(b.Text(1, 0), "qHeating");
  ASSERT_EQ(b.Text(0, 1), "Sum/Mean");
  // January in a heated office: heat was needed, and the outdoor mean is the table's.
  EXPECT_GT(Number(b.Text(1, 1)), 0);
  EXPECT_NEAR(Number(b.Text(13, 1)), outdoor, 0.1);
  Child<QPushButton>(balance, "graph")->click();
  ASSERT_NE(balance->graph(), nullptr);
  // The first column's bars are the sums of the months, and the title says so.
  EXPECT_EQ(balance->graph()->chart()->title(), QStringLiteral("Sum of the period kWh"));
  auto* bars = static_cast<QBarSeries*>(balance->graph()->chart()->series().at(0));
  ASSERT_EQ(bars->barSets().at(0)->count(), 11);
  EXPECT_DOUBLE_EQ(bars->barSets().at(0)->at(0), Number(b.Text(1, 1)));
  double months = 0;
  for (int c = 2; c < b.Cols(); ++c) months += Number(b.Text(1, c));
  EXPECT_NEAR(bars->barSets().at(0)->at(0), months, 0.01 * std::max(1.0, months));
  auto* names = qobject_cast<QBarCategoryAxis*>(balance->graph()->chart()->axes(Qt::Horizontal).value(0));
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->categories().value(10), QStringLiteral("qVentilation")) << "whole, not cut";
  EXPECT_EQ(names->labelsAngle(), -90);
  questions.clear();
  EXPECT_FALSE(view.OnExportTable().isEmpty());
  ASSERT_FALSE(questions.asked().empty());
  EXPECT_EQ(questions.asked().back().text, QStringLiteral("HeatBalance for 11 ThermalZone(s) saved"));
}

// Result files of a January run of the example with bytes overwritten or cut short: the heat
// balance names the days it lacks and shows no value of them; the hourly tables say where a
// cut log ends and show only finite values.
TEST(ResultPages, DamagedAndCutResultFilesAreNamedAndLeftBlank) {
  vui::ScriptedQuestions questions;
  Example runner;
  ASSERT_TRUE(runner.Make(QStringLiteral("runner")));
  {
    vexorun::PrepareSettings settings;
    settings.databaseOption = runner.database.toStdString();
    ASSERT_TRUE(runner.loader->Prepare(settings));
    auto* project = static_cast<ZanProject*>(runner.loader->Model()->FindFirst(ZanProject::kType));
    project->StartTime("2001.1.1");
    project->EndTime("2001.1.31");
    ASSERT_TRUE(runner.loader->SetupEngine(project));
    ASSERT_TRUE(runner.loader->Simulate());
    runner.loader.reset();  // the run lets go of its result files
  }
  const std::string made = QFileInfo(runner.model).absolutePath().toStdString();

  // Where the record of a day lies in a result file of the run.
  struct Place {
    long long offset = 0;
    int size = 0;
  };
  auto place = [](BaseLogFile& file, int day) {
    Place p;
    if (!file.IsOpen() || file.Slot(day) < 0) return p;
    p.size = file.RecordSize();
    p.offset = BaseLogFile::kTableOffset + static_cast<long long>(file.Zones()) * static_cast<long long>(sizeof(LogEntry)) +
               static_cast<long long>(file.Slot(day)) * p.size;
    return p;
  };
  // A value a run can have written: no not-a-number, no 1e35 spelt out in digits.
  auto plausible = [](const std::string& cell) { return cell.find('n') == std::string::npos && cell.size() < 16; };
  struct Case {
    const char* name;
    const char* said;     // the balance's damage line, as UTF-8
    const char* logSaid;  // the hourly tables' (they skip a log's non-finite hours one by one)
    int days;             // days the January column counts
    bool blank;           // the January column and the totals are blank
  };
  const Case cases[] = {
      {"overwritten", "results damaged: days 10\u201311 unreadable", "", 31, true},
      {"cut", "results end at day 20 of 31", "results end at day 20 of 31", 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Example ex;
    ASSERT_TRUE(ex.Make(QString::fromLatin1(c.name)));
    const std::string folder = QFileInfo(ex.model).absolutePath().toStdString();
    for (const char* ext : {".s97", ".g97"}) {
      const std::string from = made + "/office" + ext, to = folder + "/office" + ext;
      ASSERT_TRUE(QFile::copy(QString::fromStdString(from), QString::fromStdString(to))) << from;
      StatFile stat;
      LogFile log;
      BaseLogFile& file = std::string(ext) == ".s97" ? static_cast<BaseLogFile&>(stat) : log;
      ASSERT_TRUE(std::string(ext) == ".s97" ? stat.Open(from, 0) : log.Open(from, 0));
      const Place day10 = place(file, 10), day21 = place(file, 21);
      file.Close();
      ASSERT_GT(day10.size, 0);
      if (std::string(c.name) == "cut") {
        std::filesystem::resize_file(to, static_cast<std::uintmax_t>(day21.offset + day21.size / 2));
      } else {
        // Two days' values become bytes no run writes (a not-a-number pattern).
        std::fstream f(to, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(day10.offset);
        const std::string junk(static_cast<std::size_t>(2 * day10.size), '\xFF');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
        ASSERT_TRUE(f.good());
      }
    }

    CQorn5View view(ex.Host());
    view.resize(1000, 700);
    view.show();
    CQorn5PropertySheet* sheet = view.sheet();
    ASSERT_TRUE(sheet->setActivePage(sheet->indexOf(sheet->balancePage())));
    CBalancePage* balance = sheet->balancePage();
    auto* damage = Child<QLabel>(balance, "damage");
    EXPECT_TRUE(damage->isVisibleTo(balance));
    EXPECT_EQ(damage->text(), QString::fromUtf8(c.said));
    Choose(Child<QComboBox>(balance, "period"), QStringLiteral("Month"));
    const ResultGrid& b = balance->grid()->table();
    ASSERT_EQ(b.Text(0, 2), plat::Format("1 (%d days)", c.days));
    for (int r = 1; r <= ResultTable::TitleRows(); ++r) {
      EXPECT_EQ(b.Text(r, 1).empty(), c.blank) << b.Text(r, 0);
      EXPECT_EQ(b.Text(r, 2).empty(), c.blank) << b.Text(r, 0);
    }
    // By week, the weeks without a damaged day keep their values; nothing shows a damaged one.
    Choose(Child<QComboBox>(balance, "period"), QStringLiteral("Week"));
    int filled = 0;
    for (int col = 2; col < b.Cols(); ++col) {
      filled += !b.Text(1, col).empty();
      for (int r = 1; r <= ResultTable::TitleRows(); ++r)
        EXPECT_TRUE(plausible(b.Text(r, col))) << b.Text(r, col);
    }
    EXPECT_GE(filled, 2);

    // The hourly tables of the same run say the same of the log.
    ASSERT_TRUE(sheet->setActivePage(sheet->paramIndex()));
    Choose(Child<QComboBox>(sheet->paramPage(), "listName"), QStringLiteral("Temperatures"));
    ASSERT_TRUE(sheet->setActivePage(sheet->indexOf(sheet->tablePage())));
    auto* logDamage = Child<QLabel>(sheet->tablePage(), "damage");
    EXPECT_EQ(logDamage->isVisibleTo(sheet->tablePage()), *c.logSaid != 0);
    EXPECT_EQ(logDamage->text(), QString::fromUtf8(c.logSaid));
    Choose(Child<QComboBox>(sheet->tablePage(), "type"), QStringLiteral("Values"));
    Choose(Child<QComboBox>(sheet->tablePage(), "period"), QStringLiteral("Total"));
    const ResultGrid& g = sheet->tablePage()->grid()->table();
    ASSERT_GT(g.Rows(), 2);
    for (int r = 1; r < g.Rows(); ++r) {
      const double v = Number(g.Text(r, 2));
      EXPECT_TRUE(std::isfinite(v) && std::fabs(v) < 100) << g.Text(r, 0) << " " << g.Text(r, 2);
    }
  }
}

// New, Copy, Delete and a rename of the parameter lists reach the project file.
TEST(ParamPage, ListsAreKeptInTheProject) {
  Example ex;
  ASSERT_TRUE(ex.Make());
  vui::ScriptedQuestions questions;
  int changes = 0;
  SimulationHost host = ex.Host();
  host.modified = [&] { ++changes; };
  CQorn5View view(host);
  view.show();
  CQorn5PropertySheet* sheet = view.sheet();
  ASSERT_TRUE(sheet->setActivePage(sheet->paramIndex()));
  CParamPage* page = sheet->paramPage();
  auto* names = Child<QComboBox>(page, "listName");
  Choose(names, QStringLiteral("Temperatures"));
  Child<QPushButton>(page, "copy")->click();
  EXPECT_EQ(names->currentText(), QStringLiteral("Copy of Temperatures"));
  Child<QPushButton>(page, "new")->click();
  const QString made = names->currentText();
  EXPECT_FALSE(made.isEmpty());
  // A name outside Windows-1252 is kept as typed.
  const QString mine = QString::fromUtf8("Mine K\u00fcche \u6771");
  names->lineEdit()->setText(mine);
  emit names->lineEdit()->textEdited(mine);
  emit names->lineEdit()->editingFinished();
  Choose(names, QStringLiteral("Energy"));
  questions.answer(plat::IDYES);
  Child<QPushButton>(page, "delete")->click();
  EXPECT_EQ(names->findText(QStringLiteral("Energy")), -1);
  EXPECT_GT(changes, 0);
  sheet->setActivePage(0);  // leaving the page stores the current list

  const QString saved = ex.dir.filePath(QStringLiteral("run/saved.zan"));
  ASSERT_GT(ex.loader->Model()->Write(saved.toStdString().c_str()), 0);
  vexorun::ModelRun again(nullptr);
  ASSERT_EQ(again.Load(saved.toStdString()).status, vexorun::LoadStatus::kLoaded);
  std::map<std::string, int> lists;
  auto* paramList = static_cast<ParamList*>(again.Model()->FindFirst(ParamList::kType));
  ASSERT_NE(paramList, nullptr);
  for (STEPlist* n = paramList->HasParams()->First(); n; n = n->next) {
    auto* p = static_cast<Params*>(n->value.inst);
    lists[p->Name().c_str()] = p->Param() ? p->Param()->GetMemberCount() : 0;
  }
  EXPECT_EQ(lists.count("Energy"), 0u);
  EXPECT_EQ(lists["Temperatures"], 11);
  EXPECT_EQ(lists["Copy of Temperatures"], 11);
  EXPECT_EQ(lists.count("Mine K\u00fcche \u6771"), 1u);
  // And shown as typed when the page lists the project's lists again.
  sheet->setActivePage(sheet->paramIndex());
  EXPECT_GE(names->findText(mine), 0);
}

TEST(ResultGraph, SmallSeriesAreScaledUpUnlessTheyShareAUnitWithALargeOne) {
  struct Case {
    std::vector<SeriesRange> rows;
    int method;
    bool automatic;
    std::vector<double> factors;
  };
  const Case cases[] = {
      {{{0, 100, "kW"}, {0, 5, "%"}}, 1, true, {1, 10}},    // a twentieth: ten times
      {{{0, 100, "kW"}, {0, 5, "kW"}}, 1, true, {1, 1}},    // the same unit: kept together
      {{{0, 100, "kW"}, {0, 5, "%"}}, 0, false, {1, 1}},    // a manual axis scales nothing
      {{{-10, 100, "kW"}, {0, 0.5, "%"}}, 1, true, {1, 100}},
      {{{0, 100, "kW"}, {0, 10, "%"}}, 2, true, {1, 10}},
  };
  for (const Case& c : cases) EXPECT_EQ(SeriesFactors(c.rows, c.method, c.automatic), c.factors);
}

TEST(ResultGraph, AScaleThatCannotBeDrawnBecomesAutomatic) {
  Example ex;
  vui::ScriptedQuestions questions;
  qorn5ui::CResGrid grid;
  CGraph graph(&grid, QStringLiteral("office"));
  struct Case {
    double max, min, division;
    int autoScale;
  };
  const Case cases[] = {{10, 0, 2, 0}, {10, 0, 0, 1}, {10, 0, 11, 1}, {0, 10, 5, 0}};
  for (const Case& c : cases) {
    questions.clear();
    GraphSettings s = graph.settings();
    s.autoScale = 0;
    s.ymax = c.max;
    s.ymin = c.min;
    s.ydivision = c.division;
    graph.ApplyScale(s);
    EXPECT_EQ(graph.settings().autoScale, c.autoScale);
    EXPECT_EQ(questions.asked().size(), c.autoScale ? 1u : 0u);
    if (c.autoScale) {
      EXPECT_EQ(questions.asked()[0].text, QStringLiteral("Wrong scale or division"));
    }
  }
}

TEST(SimulationView, StopEndsTheRunAtTheEndOfTheDayAndSaysSo) {
  Example ex;
  ASSERT_TRUE(ex.Make());
  vui::ScriptedQuestions questions;
  questions.answer(plat::IDYES);  // "Stop Simulation"
  QStringList status;
  CQorn5View view(ex.Host(&status));
  view.resize(1000, 700);
  view.show();
  CQorn5PropertySheet* sheet = view.sheet();
  ChoosePeriod(view, 20);
  ASSERT_TRUE(sheet->setActivePage(sheet->simulationIndex()));
  CSimulationPage* page = sheet->simulationPage();
  auto* stop = Child<QPushButton>(page, "stop");
  // Stop is pressed as soon as the live view draws the period: the run lets events through.
  QTimer press;
  bool pressed = false;
  QObject::connect(&press, &QTimer::timeout, [&] {
    if (!pressed && !page->liveView()->traces().empty() && !page->liveView()->traces().back().points.empty() &&
        stop->isEnabled()) {
      pressed = true;
      stop->click();
    }
  });
  press.start(0);
  Child<QPushButton>(page, "start")->click();
  press.stop();

  ASSERT_TRUE(pressed);
  EXPECT_FALSE(page->lastRunComplete());
  ASSERT_FALSE(questions.asked().empty());
  EXPECT_EQ(questions.asked().back().text, QStringLiteral("Stop Simulation"));
  EXPECT_EQ(status.back(), QStringLiteral("Simulation stopped..."));
  EXPECT_EQ(page->statusText(), QStringLiteral("Simulation stopped..."));
  // The day under way was finished and kept: one day of results.
  HourTable& table = sheet->hourTable();
  ASSERT_TRUE(table.Log()->IsOpen());
  EXPECT_EQ(table.LastDn(), table.FirstDn());
  EXPECT_FALSE(stop->isEnabled());
}

// Check after a run builds the model without running a period: the run's result files, the
// Tables page and Save Log As stay as the run left them.
TEST(SimulationView, CheckLeavesTheResultsOfTheLastRun) {
  Example ex;
  ASSERT_TRUE(ex.Make());
  vui::ScriptedQuestions questions;
  CQorn5View view(ex.Host());
  view.resize(1000, 700);
  view.show();
  CQorn5PropertySheet* sheet = view.sheet();
  ChoosePeriod(view, 3);
  ASSERT_TRUE(sheet->setActivePage(sheet->simulationIndex()));
  CSimulationPage* page = sheet->simulationPage();
  Child<QPushButton>(page, "start")->click();
  ASSERT_TRUE(page->lastRunComplete());

  const std::string base = ex.model.left(ex.model.size() - 4).toStdString();
  auto files = [&] {
    std::map<std::string, std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(base).parent_path())) {
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      found[e.path().filename().string()] = s.str();
    }
    return found;
  };
  auto table = [&] {
    sheet->setActivePage(sheet->indexOf(sheet->tablePage()));
    std::ostringstream out;
    sheet->tablePage()->Export(out);
    return out.str();
  };
  ASSERT_TRUE(sheet->setActivePage(sheet->paramIndex()));
  Choose(Child<QComboBox>(sheet->paramPage(), "listName"), QStringLiteral("Temperatures"));
  const std::string shown = table();
  ASSERT_NE(shown.find("ExtTmp"), std::string::npos);  // the run's temperatures are shown
  const auto results = files();
  ASSERT_EQ(results.count(QFileInfo(ex.model).completeBaseName().toStdString() + ".g97"), 1u);
  ASSERT_EQ(results.count(QFileInfo(ex.model).completeBaseName().toStdString() + ".s97"), 1u);

  ASSERT_TRUE(sheet->setActivePage(sheet->simulationIndex()));
  Child<QPushButton>(page, "check")->click();
  EXPECT_TRUE(files() == results);
  EXPECT_TRUE(Child<QPushButton>(page, "saveLogAs")->isEnabled());
  EXPECT_EQ(table(), shown);
}

// The tables, balances and weather definitions the work area saves take the mode of the file
// they replace, or the umask's default for a new file.
TEST(SavedTables, KeepTheModeOfTheFileTheyReplace) {
  QTemporaryDir dir;
  const mode_t mask = ::umask(022);
  const struct {
    const char* name;
    int before;  // -1: no file yet
    int after;
  } cases[] = {{"new.txt", -1, 0644}, {"own.txt", 0600, 0600}, {"shared.txt", 0664, 0664}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path target = dir.filePath(QString::fromLatin1(c.name)).toStdString();
    if (c.before >= 0) {
      std::ofstream(target) << "previous";
      std::filesystem::permissions(target, static_cast<std::filesystem::perms>(c.before));
    }
    ASSERT_TRUE(WriteWhole(target, [](std::ostream& out) { out << "Year\tMonth\n2001\t1\n"; }));
    EXPECT_EQ(static_cast<int>(std::filesystem::status(target).permissions() & std::filesystem::perms::all), c.after);
    std::ifstream in(target);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Year\tMonth\n2001\t1\n");
  }
  ::umask(mask);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);  // nothing left under another name
}

// A runner holding the project's engine files: the window's run is refused, and removes nothing.
TEST(SimulationView, AnotherRunOfTheProjectIsNotDisturbed) {
  Example ex;
  ASSERT_TRUE(ex.Make());
  const std::string base = ex.model.left(ex.model.size() - 4).toStdString();
  std::ofstream(base + ".g97") << "another run's hourly log";
  vexorun::EngineFilesLock other;
  std::string problem;
  ASSERT_EQ(other.Acquire(plat::PathTextFromUtf8(ex.model.toStdString()), &problem),
            vexorun::EngineFilesLock::Result::kHeld);
  vui::ScriptedQuestions questions;
  questions.answer(plat::IDOK);
  QStringList status;
  CQorn5View view(ex.Host(&status));
  CQorn5PropertySheet* sheet = view.sheet();
  view.show();
  ChoosePeriod(view, 3);
  ASSERT_TRUE(sheet->setActivePage(sheet->simulationIndex()));
  CSimulationPage* page = sheet->simulationPage();
  Child<QPushButton>(page, "start")->click();
  ASSERT_EQ(questions.asked().size(), 1u);
  EXPECT_TRUE(questions.asked()[0].text.startsWith(QStringLiteral("Another run of this project is in progress")))
      << questions.asked()[0].text.toStdString();
  EXPECT_TRUE(page->statusText().startsWith(QStringLiteral("Simulation failed: Another run")));
  EXPECT_FALSE(page->lastRunComplete());
  std::ifstream kept(base + ".g97");
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "another run's hourly log");
  // Once the other run ends, the window's run goes ahead.
  other.Release();
  questions.answer(plat::IDOK);
  Child<QPushButton>(page, "start")->click();
  EXPECT_TRUE(page->lastRunComplete());
}

TEST(SimulationView, ThePeriodIsCheckedBeforeTheRun) {
  Example ex;
  ASSERT_TRUE(ex.Make());
  struct Case {
    int lastYearAfter;  // the last day's year less the first day's
    int answer;
    const char* asked;
  };
  const Case cases[] = {
      {-1, plat::IDOK, "The first day of the simulation is after the last day"},
      {1, plat::IDNO, "You are about  to simulate 2 years!\nDo you want to continue?"},
  };
  for (const Case& c : cases) {
    vui::ScriptedQuestions questions;
    questions.answer(c.answer);
    QStringList status;
    CQorn5View view(ex.Host(&status));
    CQorn5PropertySheet* sheet = view.sheet();
    view.show();
    sheet->setActivePage(0);
    auto* last = Child<QDateEdit>(sheet->optionsPage(), "lastDay");
    const QDate first = Child<QDateEdit>(sheet->optionsPage(), "firstDay")->date();
    last->setDate(QDate(first.year() + c.lastYearAfter, 3, 1));
    ASSERT_TRUE(sheet->setActivePage(sheet->simulationIndex()));
    CSimulationPage* page = sheet->simulationPage();
    Child<QPushButton>(page, "start")->click();
    ASSERT_EQ(questions.asked().size(), 1u);
    EXPECT_EQ(questions.asked()[0].text, QString::fromLatin1(c.asked));
    EXPECT_TRUE(status.isEmpty());  // nothing ran
    EXPECT_TRUE(Child<QPushButton>(page, "start")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(page, "stop")->isEnabled());
    EXPECT_EQ(page->progressBar()->value(), 0);
    EXPECT_FALSE(sheet->running);
  }
}

// Fewer time steps than a construction asks for: the question comes once; its Yes stays in
// the project, so the next run (and a runner on the saved project) takes those steps.
TEST(SimulationView, TheRecommendedStepsTakenStayWithTheProject) {
  Qorn5ResetSession();
  Example ex;
  ASSERT_TRUE(ex.Make());
  vui::ScriptedQuestions questions;
  CQorn5View view(ex.Host());
  view.show();
  CQorn5PropertySheet* sheet = view.sheet();
  ChoosePeriod(view, 1);
  auto* steps = Child<QLineEdit>(sheet->optionsPage(), "timeSteps");
  steps->setText(QStringLiteral("2"));
  ASSERT_TRUE(sheet->setActivePage(sheet->simulationIndex()));
  EXPECT_EQ(ProjectOf(ex.loader->Model())->Tstep(), 2);
  auto* start = Child<QPushButton>(sheet->simulationPage(), "start");
  questions.answer(plat::IDYES);
  start->click();
  ASSERT_EQ(questions.asked().size(), 1u);
  const QString asked = questions.asked()[0].text;
  ASSERT_TRUE(asked.startsWith(QStringLiteral("The recommended number of time-steps is "))) << asked.toStdString();
  const int recommended = asked.section(QLatin1Char(' '), 6, 6).section(QLatin1Char('\n'), 0, 0).toInt();
  EXPECT_GT(recommended, 2) << asked.toStdString();
  EXPECT_EQ(ProjectOf(ex.loader->Model())->Tstep(), recommended);
  EXPECT_EQ(steps->text(), QString::number(recommended));

  questions.clear();
  start->click();
  EXPECT_TRUE(questions.asked().empty()) << questions.asked()[0].text.toStdString();
  EXPECT_TRUE(sheet->simulationPage()->lastRunComplete());
}

// Project record over profile over defaults; what always stays the profile's.
TEST(OptionsPage, TheProjectsOptionsWinOverTheProfile) {
  const plat::Profile profile(plat::kMaker, Qorn5ProfileApplication());
  profile.DeleteProfileSection("Qorn5Settings");
  COptionsPage::Values v = COptionsPage::Read(nullptr);
  EXPECT_EQ(v.startMonth, 1);
  EXPECT_EQ(v.startDay, 1);
  EXPECT_EQ(v.endMonth, 12);
  EXPECT_EQ(v.endDay, 31);
  EXPECT_DOUBLE_EQ(v.layerThick, 0.05);  // kept as "0"
  EXPECT_TRUE(v.glazing);
  profile.WriteProfileInt("Qorn5Settings", "TimeSteps", 6);
  profile.WriteProfileString("Qorn5Settings", "Tlim0", "22.5");
  profile.WriteProfileInt("Qorn5Settings", "Longwave", 1);
  ZanTotalModel model(nullptr);
  ZanProject* project = ProjectOf(&model);
  v = COptionsPage::Read(project);  // a new project (no time step) takes the profile's
  EXPECT_EQ(v.timeSteps, 6);
  EXPECT_TRUE(v.longwave);
  project->Tstep(4);
  project->Options(1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3, 0);
  project->LayerThick(0.02);
  project->StartTime("2003.2.3");
  project->EndTime("bad");
  v = COptionsPage::Read(project);
  EXPECT_EQ(v.timeSteps, 4);
  EXPECT_FALSE(v.longwave);
  EXPECT_EQ(v.sunrad, 3);
  EXPECT_DOUBLE_EQ(v.layerThick, 0.02);
  EXPECT_EQ(v.startYear, 2003);
  EXPECT_EQ(v.startMonth, 2);
  EXPECT_EQ(v.startDay, 3);
  EXPECT_EQ(v.endMonth, 12);  // an unreadable end keeps the profile's
  EXPECT_DOUBLE_EQ(v.tlim[0], 22.5);  // the limits are always the profile's
  profile.DeleteProfileSection("Qorn5Settings");
}

// Under a decimal-comma desktop a number is typed with either sign; the project keeps it as
// a number, and nothing is refused on the way.
TEST(OptionsPage, EitherDecimalSignIsTakenWhereANumberIsTyped) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::Danish, QLocale::Denmark));
  Example ex;
  ASSERT_TRUE(ex.Make());
  vui::ScriptedQuestions questions;
  QStringList status;
  CQorn5View view(ex.Host(&status));
  view.show();
  CQorn5PropertySheet* sheet = view.sheet();
  sheet->setActivePage(0);
  auto* thick = Child<QLineEdit>(sheet->optionsPage(), "layerThick");
  for (const auto& [typed, value] : {std::pair{"0.03", 0.03}, std::pair{"0,04", 0.04}}) {
    thick->clear();
    QTest::keyClicks(thick, QString::fromLatin1(typed));
    sheet->optionsPage()->SaveToProject();
    EXPECT_TRUE(questions.asked().empty()) << typed << ": " << (questions.asked().empty() ? std::string() : questions.asked()[0].text.toStdString());
    EXPECT_DOUBLE_EQ(ProjectOf(ex.loader->Model())->LayerThick(), value) << typed;
  }
  QLocale::setDefault(before);
}

TEST(EngineOptions, RefusesValuesOutOfRangeAndWritesOnlyOnOk) {
  struct Case {
    const char* field;
    const char* text;
    bool accepted;
  };
  const Case cases[] = {{"moist", "1", true}, {"moist", "1.01", false}, {"maxIter", "16", true}, {"maxIter", "15", false}};
  for (const Case& c : cases) {
    vui::ScriptedQuestions questions;
    Qorn5Default before;
    before.Get();
    CQorn5OptSheet sheet;
    sheet.show();
    auto* field = Child<QLineEdit>(&sheet, c.field);
    field->setText(QString::fromLatin1(c.text));
    sheet.accept();
    EXPECT_EQ(sheet.result() == QDialog::Accepted, c.accepted) << c.field << " " << c.text;
    EXPECT_EQ(questions.asked().empty(), c.accepted) << c.field << " " << c.text;
    Qorn5Default after;
    after.Get();
    if (!c.accepted) {
      EXPECT_EQ(after.DefMoist, before.DefMoist);
    }
  }
  Qorn5Default reset;
  reset.Save();
}

// The older engine's input text and the geometry text of the model, through the view's
// commands: written whole where asked, and a message without a file where it cannot be.
TEST(SimulationView, ExportsTheModelAsQorn3AndGeometryText) {
  Example ex;
  ASSERT_TRUE(ex.Make());
  ASSERT_EQ(PrepareModelForRun(ex.Host()), 0);  // the frame's model has its elements
  CQorn5View view(ex.Host());
  struct Case {
    bool geometry;
    const char* file;
    bool written;
    bool weatherBeside;  // else the program's Climate folder holds the project's weather
  };
  const Case cases[] = {{false, "run/office.qo3", true, true},
                        {true, "run/office.geo", true, true},
                        {false, "missing/office.qo3", false, true},
                        {true, "missing/office.geo", false, true},
                        {false, "run/alone.qo3", true, false},
                        {true, "run/alone.geo", true, false}};
  auto* site = static_cast<Site*>(ex.loader->Model()->FindFirst(Site::kType));
  ASSERT_NE(site, nullptr);
  const std::string named = site->WeatherFile().c_str();
  for (const Case& c : cases) {
    if (!c.weatherBeside) QFile::remove(ex.dir.filePath(QStringLiteral("run/Synthetic.dry")));
    vui::ScriptedQuestions questions;
    const QString path = ex.dir.filePath(QString::fromLatin1(c.file));
    questions.answerFile(path);
    EXPECT_EQ(view.OnExportModel(c.geometry).isEmpty(), !c.written) << c.file;
    ASSERT_FALSE(questions.asked().empty());
    // The dialog starts at the document's name without its extension.
    EXPECT_EQ(questions.asked().front().text, ex.dir.filePath(QStringLiteral("run/office"))) << c.file;
    QFile f(path);
    EXPECT_EQ(f.exists(), c.written) << c.file;
    if (c.written) {
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_GT(f.size(), 500) << c.file;
      EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
    } else {
      ASSERT_EQ(questions.asked().size(), 2u);
      EXPECT_EQ(questions.asked().back().text, c.geometry ? QStringLiteral("Failed to create the geometry file")
                                                         : QStringLiteral("Failed to create the qorn3 file"));
    }
    // The project keeps the weather file name it gives.
    EXPECT_EQ(site->WeatherFile().c_str(), named) << c.file;
  }
}

// ---- Moisture ----------------------------------------------------------------------------

// The sheet with its moisture page over the example; `constructionsLogged` the log category.
struct MoistureSheet {
  Example ex;
  std::unique_ptr<CQorn5PropertySheet> sheet;
  CMoisturePage* page = nullptr;
  bool Make(bool constructionsLogged) {
    // The elements' layers come from the components database, as the frame imports them.
    if (!ex.Make() || PrepareModelForRun(ex.Host()) != 0) return false;
    sheet = std::make_unique<CQorn5PropertySheet>(ex.Host(), true);
    sheet->show();
    page = sheet->moisturePage();
    return page && sheet->indexOf(page) == 1 && Log(constructionsLogged);
  }
  // The log category of the options page, then the moisture page again.
  bool Log(bool constructions) {
    sheet->setActivePage(0);
    Child<QCheckBox>(sheet->optionsPage(), "logConst")->setChecked(constructions);
    return sheet->setActivePage(1);
  }
  QListWidget* list() const { return page->constructions(); }
  Construction* At(int i) const { return static_cast<Construction*>(list()->item(i)->data(Qt::UserRole).value<void*>()); }
  std::vector<double> Values(Construction* c) const {
    std::vector<double> v;
    if (ConstList* cl = page->record()->FindConst(c, false); cl && cl->Rh())
      for (STEPlist* n = cl->Rh()->First(); n; n = n->next) v.push_back(n->value.real);
    return v;
  }
  int Records() const {
    STEPaggr* all = page->record()->HasConstList();
    return all ? all->GetMemberCount() : 0;
  }
};

TEST(MoisturePage, ListsEachConstructionOnceInNameOrder) {
  MoistureSheet m;
  ASSERT_TRUE(m.Make(true));
  QStringList names;
  for (int i = 0; i < m.list()->count(); ++i) names << m.list()->item(i)->text();
  ASSERT_GT(names.size(), 3);
  QStringList sorted = names;
  sorted.sort();
  EXPECT_EQ(names, sorted);
  EXPECT_EQ(names.removeDuplicates(), 0);  // inner walls bound two rooms and are listed once
}

TEST(MoisturePage, MarksFollowTheLogCategory) {
  struct Case {
    bool logged;
    Qt::CheckState shownIncluded;
    bool invert;
  };
  for (const Case c : {Case{true, Qt::Checked, true}, Case{false, Qt::PartiallyChecked, false}}) {
    MoistureSheet m;
    ASSERT_TRUE(m.Make(true));
    // Constructions start included; one the project already leaves out of the log.
    Construction* out = m.At(0);
    m.page->record()->FindConst(out, true)->Trace(0);
    ASSERT_TRUE(m.Log(c.logged));
    EXPECT_EQ(m.list()->item(0)->checkState(), Qt::Unchecked) << c.logged;
    EXPECT_FALSE(out->Trace());
    EXPECT_EQ(m.list()->item(1)->checkState(), c.shownIncluded);
    EXPECT_EQ(Child<QPushButton>(m.page, "invertCheck")->isEnabled(), c.invert);
    EXPECT_EQ(Child<QLabel>(m.page, "hint")->text(),
              c.logged ? QStringLiteral("Check Constructions to be included in the log file")
                       : QStringLiteral("No Constructions will be saved in the log file"));
    // Selecting one stores what its mark says: only a full mark includes it.
    m.list()->setCurrentRow(1);
    EXPECT_EQ(m.At(1)->Trace(), c.logged);
    EXPECT_EQ(m.page->record()->FindConst(m.At(1), false)->Trace(), c.logged ? 1 : 0);
  }
}

TEST(MoisturePage, InvertCheckTurnsEveryMark) {
  MoistureSheet m;
  ASSERT_TRUE(m.Make(true));
  const int n = m.list()->count();
  m.list()->item(0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(m.page->record()->FindConst(m.At(0), false)->Trace(), 0);
  Child<QPushButton>(m.page, "invertCheck")->click();
  for (int i = 0; i < n; ++i) {
    const bool on = i == 0;
    EXPECT_EQ(m.list()->item(i)->checkState(), on ? Qt::Checked : Qt::Unchecked) << i;
    EXPECT_EQ(m.At(i)->Trace(), on);
    EXPECT_EQ(m.page->record()->FindConst(m.At(i), false)->Trace(), on ? 1 : 0);
  }
  EXPECT_EQ(m.Records(), n);
}

TEST(MoisturePage, OneEditedLayerFixesTheValuesOfEveryLayer) {
  MoistureSheet m;
  ASSERT_TRUE(m.Make(true));
  // The first construction with at least three layers, one value of its own kept.
  int row = -1;
  for (int i = 0; i < m.list()->count() && row < 0; ++i) {
    m.list()->setCurrentRow(i);
    if (m.page->layers()->topLevelItemCount() >= 3) row = i;
  }
  ASSERT_GE(row, 0);
  Construction* c = m.At(row);
  ConstList* own = m.page->record()->FindConst(c, true);
  own->Rh()->Clear();
  own->Rh()->Append(55.0);
  m.list()->setCurrentRow(row == 0 ? 1 : 0);
  m.list()->setCurrentRow(row);
  QTreeWidget* layers = m.page->layers();
  const int count = layers->topLevelItemCount();
  EXPECT_EQ(layers->topLevelItem(0)->text(0), QStringLiteral("55"));
  EXPECT_EQ(layers->topLevelItem(1)->text(0), QStringLiteral("80"));  // the default for the rest
  EXPECT_EQ(m.Values(c), std::vector<double>{55.0});
  struct Case {
    const char* typed;
    double kept;
  };
  for (const Case k : {Case{"62.5", 62.5}, Case{"150", 100}, Case{"-3", 0}, Case{"wet", 0}}) {
    layers->topLevelItem(1)->setText(0, QString::fromLatin1(k.typed));
    std::vector<double> want(static_cast<std::size_t>(count), 80.0);
    want[0] = 55.0;
    want[1] = k.kept;
    EXPECT_EQ(m.Values(c), want) << k.typed;
  }
}

TEST(MoisturePage, UseDefaultDropsEveryConstructionsValuesButKeepsTheMarks) {
  MoistureSheet m;
  ASSERT_TRUE(m.Make(true));
  for (int i = 0; i < 3; ++i) {
    m.page->record()->FindConst(m.At(i), true)->Rh()->Clear();
    m.page->record()->FindConst(m.At(i), false)->Rh()->Append(40.0);
  }
  m.list()->item(2)->setCheckState(Qt::Unchecked);
  m.list()->setCurrentRow(1);
  Child<QPushButton>(m.page, "useDefault")->click();
  ASSERT_EQ(m.Records(), 1);  // a fresh record for the selected construction alone
  EXPECT_TRUE(m.Values(m.At(1)).empty());
  EXPECT_EQ(m.list()->item(2)->checkState(), Qt::Unchecked);
  EXPECT_FALSE(m.At(2)->Trace());
}

TEST(MoisturePage, TheSwitchChangesTheMeaningNotTheValues) {
  MoistureSheet m;
  ASSERT_TRUE(m.Make(true));
  ConstList* own = m.page->record()->FindConst(m.At(0), true);
  own->Rh()->Clear();
  own->Rh()->Append(0.04);
  auto* sw = Child<QCheckBox>(m.page, "rhSwitch");
  EXPECT_TRUE(sw->isChecked());
  EXPECT_EQ(sw->text(), QStringLiteral("Rh, %"));
  m.list()->setCurrentRow(0);
  ASSERT_GT(m.page->layers()->topLevelItemCount(), 0);
  sw->click();
  EXPECT_TRUE(m.page->record()->Mc());
  EXPECT_EQ(sw->text(), QStringLiteral("Mc, kg/kg"));
  EXPECT_EQ(m.page->layers()->topLevelItemCount(), 0);
  m.list()->setCurrentRow(1);
  m.list()->setCurrentRow(0);
  EXPECT_EQ(m.page->layers()->headerItem()->text(0), QStringLiteral("Mc, kg/kg"));
  ASSERT_GT(m.page->layers()->topLevelItemCount(), 0);
  EXPECT_EQ(m.page->layers()->topLevelItem(0)->text(0), QStringLiteral("0.04"));
  EXPECT_EQ(m.Values(m.At(0)), std::vector<double>{0.04});
}

TEST(MoisturePage, DefaultsOutOfRangeKeepTheUserOnThePage) {
  struct Case {
    const char* field;
    const char* text;
    bool leaves;
  };
  const Case cases[] = {{"defaultValue", "101", false}, {"defaultValue", "65", true}, {"firstLayer", "9", false},
                        {"firstLayer", "1000", true},   {"factor", "0.5", false},     {"factor", "2", true},
                        {"temperature", "-30", true}};
  for (const Case& c : cases) {
    MoistureSheet m;
    ASSERT_TRUE(m.Make(true));
    vui::ScriptedQuestions questions;
    Child<QLineEdit>(m.page, c.field)->setText(QString::fromLatin1(c.text));
    m.sheet->setActivePage(0);
    EXPECT_EQ(m.sheet->activePage() != m.page, c.leaves) << c.field << " " << c.text;
    if (!c.leaves) continue;
    MoistInit* r = m.page->record();
    const double want = std::stod(c.text);
    const std::string f = c.field;
    EXPECT_EQ(f == "defaultValue" ? r->DefaultRh() : f == "firstLayer" ? r->DefaultFirstLay()
              : f == "factor"     ? r->DefaultExpansion() : r->DefaultT(), want);
  }
}

TEST(MoisturePage, TheValuesTravelWithTheProject) {
  MoistureSheet m;
  ASSERT_TRUE(m.Make(true));
  m.list()->setCurrentRow(0);
  m.page->layers()->topLevelItem(0)->setText(0, QStringLiteral("66"));
  const std::string name = m.list()->item(0)->text().toStdString();
  const std::size_t layers = static_cast<std::size_t>(m.page->layers()->topLevelItemCount());
  m.sheet->setActivePage(0);
  const QString saved = m.ex.dir.filePath(QStringLiteral("run/saved.zan"));
  ASSERT_GT(m.ex.loader->Model()->Write(saved.toStdString().c_str()), 0);
  vexorun::ModelRun again(nullptr);
  ASSERT_EQ(again.Load(saved.toStdString()).status, vexorun::LoadStatus::kLoaded);
  auto* init = static_cast<MoistInit*>(again.Model()->FindFirst(MoistInit::kType));
  ASSERT_NE(init, nullptr);
  ASSERT_NE(init->HasConstList(), nullptr);
  auto* cl = static_cast<ConstList*>(init->HasConstList()->First()->value.inst);
  ASSERT_NE(cl->BelongTo(), nullptr);
  EXPECT_EQ(std::string(cl->BelongTo()->Id()), name);
  EXPECT_EQ(cl->Trace(), 1);
  ASSERT_EQ(static_cast<std::size_t>(cl->Rh()->GetMemberCount()), layers);
  EXPECT_EQ(cl->Rh()->First()->value.real, 66.0);
}

// What a save, a run or a close takes from the page on show: the defaults typed go into the
// moisture record and the project is marked changed, the page stays shown; a default out of
// range stops what was to follow.
TEST(MoisturePage, ASaveWhileShownTakesTheDefaultsTyped) {
  MoistureSheet m;
  int changed = 0;
  ASSERT_TRUE(m.Make(true));
  // The same sheet again, counting the changes it reports to the document.
  m.sheet.reset();
  SimulationHost counted = m.ex.Host();
  counted.modified = [&] { ++changed; };
  m.sheet = std::make_unique<CQorn5PropertySheet>(counted, true);
  m.sheet->show();
  m.page = m.sheet->moisturePage();
  ASSERT_TRUE(m.sheet->setActivePage(1));
  Child<QLineEdit>(m.page, "defaultValue")->setText(QStringLiteral("65"));
  EXPECT_TRUE(m.sheet->commitActivePage());
  EXPECT_EQ(m.sheet->activePage(), m.page);
  EXPECT_EQ(m.page->record()->DefaultRh(), 65.0);
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(m.sheet->commitActivePage());
  EXPECT_EQ(changed, 1);  // nothing new: nothing changed
  vui::ScriptedQuestions questions;
  Child<QLineEdit>(m.page, "defaultValue")->setText(QStringLiteral("101"));
  EXPECT_FALSE(m.sheet->commitActivePage());
  EXPECT_EQ(m.page->record()->DefaultRh(), 65.0);
  EXPECT_FALSE(questions.asked().empty());
}

// Without the outside plant program nothing can be shown: the page says to simulate first.
TEST(PackcalcPage, WithoutThePlantProgramItAsksForASimulation) {
  CPackcalcPage page(nullptr);
  page.onSetActive();
  EXPECT_EQ(Child<QLabel>(&page, "prompt")->text(), QStringLiteral("Make a simulation"));
  EXPECT_FALSE(Child<QPushButton>(&page, "cooling")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>(&page, "heatPump")->isEnabled());
}

// ---- Model list ------------------------------------------------------------------------------

struct Listing {
  std::vector<std::array<QString, 3>> rows;
  std::vector<int> icons;
  std::vector<STEPheader*> objects;
  explicit Listing(const CModelListDlg& d) {
    for (int i = 0; i < d.list()->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* it = d.list()->topLevelItem(i);
      rows.push_back({it->text(0), it->text(1), it->text(2)});
      icons.push_back(it->data(0, Qt::UserRole + 1).toInt());
      objects.push_back(static_cast<STEPheader*>(it->data(0, Qt::UserRole).value<void*>()));
    }
  }
  int Find(const QString& first, int from = 0) const {
    for (int i = from; i < static_cast<int>(rows.size()); ++i)
      if (rows[static_cast<std::size_t>(i)][0] == first) return i;
    return -1;
  }
};

ModelListHost ListHost(Example& ex, ZanTotalModel* model) {
  ModelListHost h;
  h.model = [model] { return model; };
  h.project = [model] { return ProjectOf(model); };
  h.databasePath = [&ex] { return ex.database; };
  return h;
}

TEST(ModelList, ListsTheBuildingItsZonesRoomsAndTheComponentsOnce) {
  Example ex;
  ASSERT_TRUE(ex.Make());
  ASSERT_EQ(PrepareModelForRun(ex.Host()), 0);
  ZanTotalModel* model = ex.loader->Model();
  CModelListDlg dialog(ListHost(ex, model));
  dialog.FillList();
  const Listing l(dialog);
  ASSERT_GT(l.rows.size(), 100u);
  EXPECT_EQ(dialog.rows(), static_cast<int>(l.rows.size()));
  EXPECT_EQ(l.rows[0][0], QStringLiteral("Project"));
  EXPECT_EQ(l.rows[0][2], QString::fromStdString(model->Name()));
  const int db = l.Find(QStringLiteral("StandardDatabase"));
  ASSERT_GT(db, 0);
  Building* b = model->CurBuilding();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(l.rows[static_cast<std::size_t>(db) + 1][0], QString::fromLatin1(b->Id()));
  EXPECT_TRUE(l.rows[static_cast<std::size_t>(db) + 1][1].startsWith(QStringLiteral("Vol = ")));
  EXPECT_EQ(l.objects[static_cast<std::size_t>(db) + 1], b);
  // Each zone under its heading, with its volume.
  std::vector<QString> zones;
  for (STEPlist* n = b->HasThermalZones()->First(); n; n = n->next) zones.push_back(QString::fromLatin1(n->value.inst->Id()));
  std::vector<QString> listed;
  for (int i = l.Find(QStringLiteral("ThermalZone")); i >= 0; i = l.Find(QStringLiteral("ThermalZone"), i + 1)) {
    EXPECT_EQ(l.rows[static_cast<std::size_t>(i)][1], QStringLiteral("----------"));
    listed.push_back(l.rows[static_cast<std::size_t>(i) + 1][0]);
    EXPECT_TRUE(l.rows[static_cast<std::size_t>(i) + 1][1].startsWith(QStringLiteral("Vol "))) << i;
  }
  EXPECT_EQ(listed, zones);
  // The components after the rooms, each kind under one heading, and the database's.
  const int components = l.Find(QStringLiteral("System Components"));
  const int database = l.Find(QStringLiteral("Data Base Components"));
  ASSERT_GT(components, l.Find(QStringLiteral("Room")));
  ASSERT_GT(database, components);
  std::map<QString, int> headings;
  std::set<STEPheader*> firstRows;
  for (int i = components + 1; i < database; ++i) {
    const auto& r = l.rows[static_cast<std::size_t>(i)];
    if (r[1] == QStringLiteral("----------")) {
      ++headings[r[0]];
    } else if (STEPheader* o = l.objects[static_cast<std::size_t>(i)]; o && r[0] == QString::fromLatin1(o->Id())) {
      EXPECT_TRUE(firstRows.insert(o).second) << r[0].toStdString();  // listed once however many systems use it
    }
  }
  EXPECT_GT(headings.size(), 3u);
  for (const auto& [name, count] : headings) EXPECT_EQ(count, 1) << name.toStdString();
  EXPECT_EQ(l.rows[static_cast<std::size_t>(database) + 1][0], QStringLiteral("Database"));
  EXPECT_EQ(l.rows[static_cast<std::size_t>(database) + 1][1], ex.database);
  int layers = 0;
  for (std::size_t i = static_cast<std::size_t>(database) + 2; i < l.rows.size(); ++i)
    if (l.rows[i][2].startsWith(QStringLiteral("Thickness = "))) ++layers;
  EXPECT_GT(layers, 5);
  // The units reach the window as written.
  EXPECT_NE(l.rows[static_cast<std::size_t>(db) + 1][1].indexOf(QString::fromUtf8("m³")), -1);
}

TEST(ModelList, AModelWithoutACurrentBuildingListsTheProjectOnly) {
  Example ex;
  ZanTotalModel model(nullptr);
  CModelListDlg dialog(ListHost(ex, &model));
  dialog.FillList();
  const Listing l(dialog);
  ASSERT_EQ(l.rows.size(), 3u);
  EXPECT_EQ(l.rows[0][0], QStringLiteral("Project"));
  EXPECT_EQ(l.rows[1][0], QStringLiteral("StandardDatabase"));
  EXPECT_EQ(l.rows[2][0], QStringLiteral("No current building selected."));
  EXPECT_EQ(l.icons[2], 22);
}

TEST(ModelList, MessageLinesMarkWarningsAndCopyAsText) {
  Example ex;
  ZanTotalModel model(nullptr);
  CurrentModel(&model);
  auto* t = new RoomTemp(&model);
  t->Id("Cellar");
  CModelListDlg dialog(ListHost(ex, &model));
  struct Case {
    STEPheader* object;
    const char* section;
    const char* text;
    int icon;
    const char* line;  // as copied
  };
  const Case cases[] = {
      {nullptr, "Simulation", "PrepareModel", 35, "Simulation\tPrepareModel"},
      {t, "@Not found", "in the database", 33, "Cellar\tNot found\tin the database"},
      {t, "#Imported", nullptr, 57, "Cellar\tImported"},
      {t, "Checked", "ok", 22, "Cellar\tChecked\tok"},
      {t, "", "only the text", 22, "Cellar\tonly the text"},  // one tab for the empty column
      {t, nullptr, nullptr, 22, "Cellar"},
      // Paths in lines: a Windows-1252 name, and a name with no such form kept as UTF-8.
      {nullptr, "Simulation", "Missing or unreadable weather file: /w/\xC5rhus/a.dxy", 35,
       "Simulation\tMissing or unreadable weather file: /w/\xC3\x85rhus/a.dxy"},
      {nullptr, "Simulation", "Missing or unreadable weather file: /w/\xC5\x81\xC3\xB3" "d\xC5\xBA/a.dxy", 35,
       "Simulation\tMissing or unreadable weather file: /w/\xC5\x81\xC3\xB3" "d\xC5\xBA/a.dxy"},
  };
  QString all;
  for (const Case& c : cases) {
    dialog.AddLine(c.object, c.section, c.text);
    all += QString::fromUtf8(c.line) + QLatin1Char('\n');
  }
  const Listing l(dialog);
  ASSERT_EQ(l.rows.size(), std::size(cases));
  for (std::size_t i = 0; i < l.rows.size(); ++i) {
    EXPECT_EQ(l.icons[i], cases[i].icon) << i;
    EXPECT_EQ(l.objects[i], cases[i].object) << i;
  }
  EXPECT_EQ(dialog.CopyText(), all);
  dialog.OnCopy();
  EXPECT_EQ(QApplication::clipboard()->text(), all);
}

TEST(ModelList, WhileTheRunIsShownFillingOnlyEmptiesTheList) {
  Example ex;
  ASSERT_TRUE(ex.Make());
  bool messagesOnly = true;
  ModelListHost host = ListHost(ex, ex.loader->Model());
  host.messagesOnly = [&] { return messagesOnly; };
  CModelListDlg dialog(host);
  dialog.AddLine(nullptr, "Simulation", "PrepareModel");
  dialog.FillList();
  EXPECT_EQ(dialog.rows(), 0);
  EXPECT_EQ(dialog.list()->topLevelItemCount(), 0);
  dialog.AddLine(nullptr, "Simulation", "Start");
  EXPECT_EQ(dialog.rows(), 1);
  messagesOnly = false;
  dialog.FillList();
  EXPECT_GT(dialog.rows(), 100);
}

TEST(ModelList, SortingByKindKeepsTheOrderWithinAKind) {
  Example ex;
  ASSERT_TRUE(ex.Make());
  ZanTotalModel* model = ex.loader->Model();
  CModelListDlg dialog(ListHost(ex, model));
  dialog.FillList();
  const Listing before(dialog);
  for (bool ascending : {true, false}) {
    dialog.SortByKind(ascending);
    const Listing after(dialog);
    ASSERT_EQ(after.rows.size(), before.rows.size());
    std::map<int, std::vector<QString>> was, is;
    int last = ascending ? -1 : 1 << 30;
    bool objectless = false;
    for (std::size_t i = 0; i < after.rows.size(); ++i) {
      STEPheader* o = after.objects[i];
      if (!o) {
        objectless = true;
        continue;
      }
      EXPECT_FALSE(objectless) << "rows without an object go last";
      EXPECT_TRUE(ascending ? o->Type() >= last : o->Type() <= last) << i;
      last = o->Type();
      is[o->Type()].push_back(after.rows[i][0] + after.rows[i][1]);
    }
    for (std::size_t i = 0; i < before.rows.size(); ++i)
      if (before.objects[i]) was[before.objects[i]->Type()].push_back(before.rows[i][0] + before.rows[i][1]);
    EXPECT_EQ(is, was);
  }
}

TEST(ModelList, ARowShowsItsObjectInTheTreeOnlyWhileTheModelHoldsIt) {
  Example ex;
  ZanTotalModel model(nullptr);
  CurrentModel(&model);
  auto* t = new RoomTemp(&model);
  t->Id("Cellar");
  std::vector<STEPheader*> shown;
  ModelListHost host = ListHost(ex, &model);
  host.showObject = [&](STEPheader* o) { shown.push_back(o); };
  CModelListDlg dialog(host);
  dialog.AddLine(nullptr, "Check", nullptr);
  dialog.AddLine(t, "Checked", nullptr);
  dialog.AddLine(t, "Again", nullptr);
  dialog.list()->setCurrentItem(dialog.list()->topLevelItem(1));
  ASSERT_EQ(shown, std::vector<STEPheader*>{t});
  delete t;  // the model read again, the row stays
  dialog.list()->setCurrentItem(dialog.list()->topLevelItem(2));
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(dialog.objectOf(dialog.list()->topLevelItem(2)), nullptr);
}

TEST(ModelList, TheViewsListCollectsTheRunsMessagesWhileTheRunIsShown) {
  Example ex;
  ASSERT_TRUE(ex.Make());
  CQorn5View view(ex.Host());
  view.show();
  CQorn5PropertySheet* sheet = view.sheet();
  ASSERT_TRUE(sheet->setActivePage(sheet->simulationIndex()));
  sheet->host().modelItem("Simulation", "PrepareModel");  // opens the list
  CModelListDlg* list = view.modelList();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->isVisible());
  ASSERT_EQ(list->rows(), 1);
  EXPECT_EQ(list->list()->topLevelItem(0)->text(1), QStringLiteral("PrepareModel"));
  view.OnModelList();  // the run shown: only emptied
  EXPECT_EQ(list->rows(), 0);
  sheet->setActivePage(0);
  view.OnModelList();
  EXPECT_EQ(view.modelList(), list);
  EXPECT_GT(list->rows(), 100);
}

}  // namespace
}  // namespace vexo

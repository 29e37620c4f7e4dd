// One project, one figure: the example run by the command-line runner and the same project
// opened and saved by the program, then run; a project stored without finishes; and the
// stabilising pre-run, cut short by the runner and continued in the program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "fixtures.h"
#include "koda/stepaggr.h"
#include "platform/settings.h"
#include "qorn5/hourtable.h"
#include "qorn5/logfile.h"
#include "run_and_save.h"
#include "vexoui/questions.h"
#include "vexorun/model_run.h"
#include "zanmdl/entities.h"

namespace {

using namespace shelltest;

// VexoCLI on `model` (its results table, empty when the run failed); its log in `log`.
std::string RunCli(const fs::path& model, const char* options, std::string* log = nullptr) {
  const fs::path dir = model.parent_path();
  const fs::path results = dir / "cli-results.txt", logFile = dir / "cli-run.log";
  std::vector<std::string> args{"--model", model.string(), "--results", results.string(), "--log", logFile.string(),
                                "--params", "Energy", "--quiet"};
  if (options) args.insert(args.end(), {"--options", options});
  const int code = plat::testing::RunProgram(VEXOCLI_PROGRAM, args, dir);
  const std::string info = plat::testing::ReadText(logFile);
  if (log) *log = info;
  EXPECT_EQ(code, 0) << info;
  return code == 0 ? Content(results) : std::string();
}

// The year's heating and cooling (kWh) summed over the table's qHeating and qCooling columns.
std::pair<double, double> Year(const std::string& table) {
  std::istringstream in(table);
  std::string line;
  std::getline(in, line);
  std::vector<int> kind;  // per column: 1 heating, 2 cooling, 0 other
  std::istringstream head(line);
  for (std::string name; std::getline(head, name, '\t');)
    kind.push_back(name.starts_with("qHeating") ? 1 : name.starts_with("qCooling") ? 2 : 0);
  double heating = 0, cooling = 0;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string cell;
    for (std::size_t i = 0; std::getline(row, cell, '\t') && i < kind.size(); ++i) {
      for (char& ch : cell)
        if (ch == ',') ch = '.';
      if (kind[i] == 1) heating += std::strtod(cell.c_str(), nullptr);
      if (kind[i] == 2) cooling += std::fabs(std::strtod(cell.c_str(), nullptr));
    }
  }
  return {heating, cooling};
}

int Finishes(const fs::path& project) {
  vexorun::ModelRun run(nullptr);
  if (run.Load(project.string()).status != vexorun::LoadStatus::kLoaded) return -1;
  STEPaggr* all = run.Model()->GetSTEPaggr(Finish::kType, 1);
  const int n = all ? all->GetMemberCount() : 0;
  if (all) {
    all->Clear();
    delete all;
  }
  return n;
}

// Opens the project in the program, saves it with the Save command (a .zan project as a
// .vexoxml beside it) and closes the program: the file saved.
fs::path OpenAndSave(const fs::path& project) {
  vui::ScriptedQuestions q;
  auto app = std::make_unique<vexo::CZanApp>();
  if (!app->InitInstance(Q(project))) return {};
  EXPECT_TRUE(Command(*app, vexo::ID_FILE_SAVE));
  const fs::path saved = app->document()->path().toStdString();
  EXPECT_TRUE(app->mainFrame()->close());
  app.reset();
  EXPECT_NE(saved, project);
  EXPECT_TRUE(fs::exists(saved)) << saved;
  return saved;
}

TEST(OneFigure, TheExampleRunsAsTheProjectTheProgramSaved) {
  const fs::path example = Example(Folder("one-figure-example"));
  const std::string shipped = RunCli(example, "27");
  ASSERT_FALSE(shipped.empty());

  const fs::path saved = OpenAndSave(Example(Folder("one-figure-saved")));
  // The example holds every finish the program makes when it shows the project.
  EXPECT_EQ(Finishes(saved), Finishes(example));
  const std::string again = RunCli(saved, "27");
  const auto [heating, cooling] = Year(shipped);
  EXPECT_GT(heating, 100);
  EXPECT_GT(cooling, 100);
  EXPECT_EQ(again, shipped) << "shipped " << heating << " / " << cooling << " kWh, saved " << Year(again).first
                            << " / " << Year(again).second;
  std::printf("example, options 27: heating %.0f kWh, cooling %.0f kWh\n", heating, cooling);
}

// A project stored without any finish (an older file, a drawing's import): the runner completes
// it as the program does, so its year is the program's, and the example's, whose finishes are
// the ones completion makes.
TEST(OneFigure, AProjectStoredWithoutFinishesRunsAsTheProgramCompletesIt) {
  const fs::path dir = Folder("one-figure-bare");
  const fs::path bare = dir / "bare.zan";
  {
    vexorun::ModelRun run(nullptr);
    ASSERT_EQ(run.Load(Example(dir).string()).status, vexorun::LoadStatus::kLoaded);
    ZanTotalModel* m = run.Model();
    fixtures::RemoveFinishes(m);
    m->Name(bare.string().c_str());
    ASSERT_GE(m->Write(bare.string().c_str(), "test"), 0);
  }
  ASSERT_EQ(Finishes(bare), 0);
  const std::string byRunner = RunCli(bare, "27");
  ASSERT_FALSE(byRunner.empty());
  const fs::path saved = OpenAndSave(bare);
  EXPECT_EQ(Finishes(saved), Finishes(Example(Folder("one-figure-bare-finishes"))));
  const std::string afterProgram = RunCli(saved, "27");
  EXPECT_EQ(afterProgram, byRunner) << Year(afterProgram).first << " against " << Year(byRunner).first;
  EXPECT_EQ(byRunner, RunCli(Example(Folder("one-figure-bare-example")), "27"));
}

// The hourly operative temperatures of every zone for the first day a run logged for `model`.
std::vector<double> FirstDayTop(const fs::path& model) {
  HourTable table;
  std::vector<double> values;
  if (table.Prepare(model.string(), 0) < 0) return values;
  LogFile* log = table.Log();
  ParameterList list;
  for (int i = 0; i < log->Zones(); ++i)
    if (std::string(log->Entry(i).Id()).starts_with("Top(")) list.Add(log->Entry(i).Id(), i);
  list.OpenLog(log);
  table.Decimal(DecimalMark::Point);
  std::ostringstream out;
  table.DumpYearTable(out, list, nullptr, "Top");
  list.CloseLog();
  table.CleanUp();
  std::istringstream in(out.str());
  std::string line;
  std::getline(in, line);
  for (int hour = 0; hour < 24 && std::getline(in, line); ++hour) {
    std::istringstream row(line);
    std::string cell;
    for (int column = 0; std::getline(row, cell, '\t'); ++column)
      if (column >= 4) values.push_back(std::strtod(cell.c_str(), nullptr));
  }
  return values;
}

// The line of `log` that holds `text`.
std::string LineOf(const std::string& log, const std::string& text) {
  const std::size_t at = log.find(text);
  if (at == std::string::npos) return {};
  const std::size_t start = log.rfind('\n', at);
  const std::size_t from = start == std::string::npos ? 0 : start + 1;
  return log.substr(from, log.find('\n', at) - from);
}

// The figure written after `label` in `text` (NaN when the label is not there).
double FigureAfter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  return at == std::string::npos ? std::nan("") : std::strtod(text.c_str() + at + label.size(), nullptr);
}

// A line of stabilising stopped after one day: its change, and no decrease, since no earlier
// day was there to compare with (never the figure the comparison starts from).
void SaysOneDay(const std::string& line) {
  EXPECT_NE(line.find("no earlier day to compare"), std::string::npos) << line;
  EXPECT_EQ(line.find("delta ="), std::string::npos) << line;
  EXPECT_EQ(line.find("99999"), std::string::npos) << line;
  const double dt = FigureAfter(line, "dt = ");
  EXPECT_TRUE(dt >= 0 && dt < 50) << line;
}

void StabilizingDays(const char* application, int days) {
  ASSERT_TRUE(plat::Profile("Kelvara", application).WriteProfileInt("Qorn5Default", "MaxIter", days));
}

// The program asks whether to go on stabilising and goes on with a Yes; the runner cannot ask:
// it says after how many days it stopped, with the last change and the setting of the days,
// and with that setting raised to the days the program took it starts as the program did.
TEST(Stabilizing, TheRunnerSaysWhereItStoppedAndMoreDaysGiveTheProgramsStart) {
  const fs::path dir = Folder("stabilizing");
  const fs::path project = Example(dir);
  StabilizingDays("ZanView", 1);
  int asked = 0;
  std::vector<std::string> questions;
  fs::path saved;
  {
    vui::ScriptedQuestions q;
    q.answer(plat::IDYES);  // go on a second day, and no further (No is the default)
    auto app = std::make_unique<vexo::CZanApp>();
    ASSERT_TRUE(app->InitInstance(Q(project)));
    vexo::CQorn5PropertySheet* sheet = ShortPeriod(*app->mainFrame(), 2);
    ASSERT_NE(sheet, nullptr);
    Press(sheet, "start");
    ASSERT_TRUE(sheet->simulationPage()->lastRunComplete());
    for (const vui::Asked& a : q.asked()) {
      if (!a.text.contains(QStringLiteral("Continue to stabilize"))) continue;
      questions.push_back(a.text.toStdString());
      ++asked;
    }
    ASSERT_GE(asked, 1) << "the first day settled the example";
    ASSERT_EQ(q.asked().front().text.contains(QStringLiteral("Continue to stabilize")), true);
    // After the first day the question gives that day's change alone; after the second, the
    // decrease is the first day's change less the second's (each shown to 0.01 K).
    SaysOneDay(questions[0]);
    if (asked == 2) {
      EXPECT_NEAR(FigureAfter(questions[1], "delta = "),
                  FigureAfter(questions[0], "dt = ") - FigureAfter(questions[1], "dt = "), 0.0101)
          << questions[1];
    }
    ASSERT_TRUE(Command(*app, vexo::ID_FILE_SAVE));
    saved = app->document()->path().toStdString();
    EXPECT_TRUE(app->mainFrame()->close());
    app.reset();
  }
  StabilizingDays("ZanView", 16);
  const std::vector<double> program = FirstDayTop(project);
  ASSERT_FALSE(program.empty());

  const fs::path runnerDir = Folder("stabilizing-runner");
  const fs::path copy = runnerDir / saved.filename();
  fs::copy_file(saved, copy);
  fs::copy_file(dir / "Standard.zandb", runnerDir / "Standard.zandb");
  StabilizingDays("VexoCLIBatch", 1);
  std::string log;
  RunCli(copy, nullptr, &log);
  EXPECT_NE(log.find("Stabilizing is not completed: stopped after 1 days, dt = "), std::string::npos) << log;
  EXPECT_NE(log.find("More days: \"MaxIter\" under Software\\Kelvara\\VexoCLIBatch\\Qorn5Default"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("Continue to stabilize"), std::string::npos) << log;
  const std::string oneDayLine = LineOf(log, "Stabilizing is not completed");
  SaysOneDay(oneDayLine);
  // The runner's first day is the program's.
  EXPECT_EQ(FigureAfter(oneDayLine, "dt = "), FigureAfter(questions[0], "dt = ")) << oneDayLine;
  const std::vector<double> oneDay = FirstDayTop(copy);
  ASSERT_EQ(oneDay.size(), program.size());
  EXPECT_NE(oneDay, program) << "one day of stabilising starts where the program's two days do";

  StabilizingDays("VexoCLIBatch", 2);
  RunCli(copy, nullptr, &log);
  // The second day settles it, or the program asked again and was told No.
  EXPECT_EQ(log.find("Stabilizing is not completed: stopped after 2 days") != std::string::npos, asked == 2) << log;
  if (asked == 2) {
    const std::string twoDayLine = LineOf(log, "Stabilizing is not completed");
    EXPECT_EQ(twoDayLine.find("no earlier day"), std::string::npos) << twoDayLine;
    EXPECT_NEAR(FigureAfter(twoDayLine, "delta = "),
                FigureAfter(oneDayLine, "dt = ") - FigureAfter(twoDayLine, "dt = "), 0.0101)
        << twoDayLine;
  }
  const std::vector<double> twoDays = FirstDayTop(copy);
  ASSERT_EQ(twoDays.size(), program.size());
  for (std::size_t i = 0; i < program.size(); ++i) EXPECT_NEAR(twoDays[i], program[i], 1e-9) << i;
  StabilizingDays("VexoCLIBatch", 16);
}

}  // namespace

// yeartable_bench [repeats]: the example office run for a whole year from the simulation page
// (offscreen), then the tables page shows the "Total" table of one zone's parameters again and
// again. Prints the best and mean seconds of one showing; the goal is under 0.3 s.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QDateEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qorn5/hourtable.h"
#include "qorn5sheet.h"
#include "qorn5ui/resgrid.h"
#include "simpages.h"
#include "vexorun/model_run.h"
#include "vexoui/application.h"
#include "vexoui/questions.h"
#include "zanmdl/entities.h"

int main(int argc, char** argv) {
  // The platform plugin is picked when QApplication is built, so the variable has to be set before
  // the next line; with it, the whole run shows no window.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  vui::UseClassicNumbers();
  // A missing, zero, negative or non-numeric argument gives at least one repeat, so the list of
  // times below is never empty and taking its smallest value stays valid.
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  QTemporaryDir dir;
  const QString model = dir.filePath(QStringLiteral("office.zan"));
  // The model, the database and the weather go side by side into a temporary folder that
  // QTemporaryDir removes when main returns; the host's database path points at the copy made
  // here.
  if (!QFile::copy(QStringLiteral(YEARTABLE_EXAMPLE), model) ||
      !QFile::copy(QStringLiteral(YEARTABLE_DATABASE), dir.filePath(QStringLiteral("Standard.zandb"))) ||
      !QFile::copy(QStringLiteral(YEARTABLE_WEATHER), dir.filePath(QStringLiteral("Synthetic.dry")))) {
    std::fprintf(stderr, "cannot copy the example, its database or the weather\n");
    return 1;
  }
  vexorun::ModelRun loader(nullptr);
  if (loader.Load(model.toStdString()).status != vexorun::LoadStatus::kLoaded) {
    std::fprintf(stderr, "cannot load the example\n");
    return 1;
  }
  vui::ScriptedQuestions questions;  // the engine's questions take their defaults
  vexo::SimulationHost host;
  ZanTotalModel* m = loader.Model();
  // The lambdas refer to the model, the folder and the loader's model, all declared before the
  // view, so they outlive it.
  host.model = [m] { return m; };
  host.projectPath = [&] { return model; };
  host.databasePath = [&] { return dir.filePath(QStringLiteral("Standard.zandb")); };
  vexo::CQorn5View view(host);
  view.resize(1200, 800);
  view.show();
  vexo::CQorn5PropertySheet* sheet = view.sheet();

  // A whole year from the simulation page.
  sheet->setActivePage(0);
  auto* first = sheet->optionsPage()->findChild<QDateEdit*>(QStringLiteral("firstDay"));
  auto* last = sheet->optionsPage()->findChild<QDateEdit*>(QStringLiteral("lastDay"));
  // The year already on the page is kept; only the span is widened to 1 January through 31
  // December, so the run covers a whole year.
  const int year = first->date().year();
  first->setDate(QDate(year, 1, 1));
  last->setDate(QDate(year, 12, 31));
  sheet->setActivePage(sheet->simulationIndex());
  const auto runStart = std::chrono::steady_clock::now();
  // The time is taken around the click alone, so the figure counts only the work the click does
  // before it returns, and the check below reads the state left at that point.
  sheet->simulationPage()->findChild<QPushButton*>(QStringLiteral("start"))->click();
  const double run = std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count();
  if (!sheet->simulationPage()->lastRunComplete()) {
    std::fprintf(stderr, "the run did not complete\n");
    return 1;
  }

  // The parameters of the first zone of the log.
  LogFile* log = sheet->hourTable().Log();
  // For an id such as "qHeating(Room 1)", the text between the first "(" and the first ")" is its
  // zone, "Room 1". Ids without both brackets, outdoor ids and ids with nothing between the
  // brackets are skipped, and the first remaining zone decides which ids are kept.
  std::string zone;
  std::vector<int> chosen;
  for (int i = 0; i < log->Zones(); ++i) {
    const std::string id = log->Entry(i).Id();
    const auto open = id.find('('), close = id.find(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string of = id.substr(open + 1, close - open - 1);
    if (of == "[Outdoor]" || of.empty()) continue;
    if (zone.empty()) zone = of;
    if (of == zone) chosen.push_back(i);
  }
  ParameterList& list = sheet->parameters();
  // Emptying the list first means the table shows only the chosen parameters.
  list.Clean();
  for (int i : chosen) list.Add(log->Entry(i).Id(), i);
  sheet->setActivePage(sheet->indexOf(sheet->tablePage()));
  // Pending events are handled here so the page switch has taken effect before the active page is
  // checked.
  QApplication::processEvents();
  vexo::CTablePage* page = sheet->tablePage();
  if (sheet->activePage() != page) {
    std::fprintf(stderr, "the tables page did not open\n");
    return 1;
  }
  page->findChild<QComboBox*>(QStringLiteral("period"))->setCurrentIndex(3);
  page->findChild<QComboBox*>(QStringLiteral("type"))->setCurrentIndex(0);

  std::vector<double> times;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    // Each repeat rebuilds the same table, and the painting it triggers is counted in the same
    // time.
    page->Show(true);
    QApplication::processEvents();  // the grid paints what it was told
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  double sum = 0;
  for (double t : times) sum += t;
  const double best = *std::min_element(times.begin(), times.end());
  std::printf("year run from the page: %.2f s\n", run);
  std::printf("year table of zone '%s' (%d parameters, %d x %d cells), %d showings:\n", zone.c_str(),
              list.Count(), page->grid()->table().Rows(), page->grid()->table().Cols(), repeats);
  const ResultGrid& g = page->grid()->table();
  // Three cells of the grid are printed so the table's content can be checked by eye next to the
  // times.
  std::printf("  %s | %s | %s\n", g.Text(0, 1).c_str(), g.Text(1, 0).c_str(), g.Text(1, 1).c_str());
  std::printf("  best %.4f s, mean %.4f s (goal < 0.3 s)\n", best, sum / static_cast<double>(times.size()));
  return 0;
}

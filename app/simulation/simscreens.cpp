/*
 * Registers named screens for a screenshot catalogue, each a factory that builds one window from a
 * single shared example project. Example is a singleton. On first use it copies the example model
 * and the standard database, plus a synthetic weather file when one exists, into a temporary
 * folder. It then loads the model and hands out a SimulationHost whose callbacks point at that
 * copy. AfterRun simulates January through the Start button and grabs a picture half way. AtPage,
 * Graph and the live-view screen need that run first and return null otherwise, while Completed
 * prepares the model once for screens that read database data.
 */
#include "simscreens.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "balance_page.h"
#include "engine_options.h"
#include "modellist.h"
#include "platform/datadir.h"
#include "platform/text.h"
#include "zanmdl/entities.h"
#include "resultgraph.h"
#include "weather_dialogs.h"
#include "qorn5sheet.h"
#include "qorn5ui/simview.h"
#include "simpages.h"
#include "vexorun/model_run.h"
#include "vexoui/questions.h"
#include "vexoui/screens.h"

namespace vexo {

namespace {

// The example with its database and weather in a folder that lives as long as the program.
struct Example {
  QTemporaryDir dir;
  QString model, database;
  std::unique_ptr<vexorun::ModelRun> loader;
  QPixmap midRun;
  bool ran = false;

  // A function-local static is built on the first call and lives to program exit, so the temporary
  // folder and the loaded model outlast every screen made from them.
  static Example& Get() {
    static Example ex;
    return ex;
  }
  // Idempotent once loading succeeded: a set loader short-circuits every later call, and a failure
  // leaves loader empty so the next call tries again.
  bool Ready() {
    if (loader) return true;
    if (!dir.isValid()) return false;
    const QDir data(QString::fromStdString(plat::DataDir().string()));
    model = dir.filePath(QStringLiteral("office.zan"));
    database = dir.filePath(QStringLiteral("Standard.zandb"));
    if (!QFile::copy(QStringLiteral(VEXO_EXAMPLE_DIR "/office.zan"), model) ||
        !QFile::copy(QString::fromStdString(plat::StandardDatabase().string()), database))
      return false;
    // The weather copy's result is ignored, so a missing climate file does not stop the example
    // from loading.
    QFile::copy(data.filePath(QStringLiteral("Climate/Synthetic.dry")), dir.filePath(QStringLiteral("Synthetic.dry")));
    loader = std::make_unique<vexorun::ModelRun>(nullptr);
    // On a failed load the loader is dropped, so Ready keeps returning false and Host is never
    // reached with a null loader.
    if (loader->Load(model.toStdString()).status != vexorun::LoadStatus::kLoaded) {
      loader.reset();
      return false;
    }
    return true;
  }
  // Needs Ready() to have returned true, since loader is dereferenced here. The lambdas capture
  // this, which is the static singleton, and the model pointer as it is now.
  SimulationHost Host() {
    SimulationHost h;
    ZanTotalModel* m = loader->Model();
    h.model = [m] { return m; };
    h.projectPath = [this] { return model; };
    h.databasePath = [this] { return database; };
    return h;
  }
};

// The caller owns the returned top-level view, and it returns null when the example could not be
// set up.
CQorn5View* NewView() {
  Example& ex = Example::Get();
  if (!ex.Ready()) return nullptr;
  auto* view = new CQorn5View(ex.Host());
  view->resize(980, 680);
  view->show();
  return view;
}

// A month of the example from the simulation page, the live view pictured half way.
CQorn5View* AfterRun() {
  CQorn5View* view = NewView();
  if (!view) return nullptr;
  Example& ex = Example::Get();
  CQorn5PropertySheet* sheet = view->sheet();
  // Keeps the year already in firstDay and narrows the range to January. For example, a firstDay
  // of 2023-03-05 gives 2023-01-01 to 2023-01-31.
  sheet->setActivePage(0);
  auto* first = sheet->optionsPage()->findChild<QDateEdit*>(QStringLiteral("firstDay"));
  auto* last = sheet->optionsPage()->findChild<QDateEdit*>(QStringLiteral("lastDay"));
  const int year = first->date().year();
  first->setDate(QDate(year, 1, 1));
  last->setDate(QDate(year, 1, 31));
  sheet->setActivePage(sheet->simulationIndex());
  CSimulationPage* page = sheet->simulationPage();
  QTimer watch;
  // Takes the picture once: after the first grab midRun is no longer null. The threshold is more
  // than 24 * 14 = 336 points in the newest trace.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const auto& traces = page->liveView()->traces();
    if (ex.midRun.isNull() && !traces.empty() && traces.back().points.size() > 24 * 14) ex.midRun = view->grab();
  });
  // A zero-interval timer fires whenever events are processed, so it is started before the click
  // that runs the simulation. It stops checking when watch is destroyed at return.
  watch.start(0);
  vui::ScriptedQuestions questions;  // the recommended time steps are taken
  page->findChild<QPushButton*>(QStringLiteral("start"))->click();
  // Set even when the run did not complete, because it only records that the run step was
  // attempted and gates AtPage.
  ex.ran = true;
  return view;
}

CQorn5View* AtPage(int which) {
  Example& ex = Example::Get();
  // Screens built from run results return null until AfterRun has been called.
  if (!ex.ran) return nullptr;
  CQorn5View* view = NewView();
  if (!view) return nullptr;
  CQorn5PropertySheet* sheet = view->sheet();
  sheet->setActivePage(sheet->paramIndex());
  auto* names = sheet->paramPage()->findChild<QComboBox*>(QStringLiteral("listName"));
  // findText returns -1 when no list has that name, and the combo box is then left as it was.
  const int i = names->findText(QStringLiteral("Temperatures"));
  if (i >= 0) {
    names->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the signal
    // is raised by hand for the page to load the list.
    emit names->activated(i);
  }
  // which selects the page: 0 leaves the parameters page active, 1 shows the table page with
  // period index 1, and 2 shows the heat balance page.
  if (which == 1) {
    sheet->setActivePage(sheet->indexOf(sheet->tablePage()));
    auto* period = sheet->tablePage()->findChild<QComboBox*>(QStringLiteral("period"));
    period->setCurrentIndex(1);  // the month
  }
  if (which == 2) sheet->setActivePage(sheet->indexOf(sheet->balancePage()));
  return view;
}

// A graph window taken from its page for the picture; the page's view goes with the picture.
QWidget* Graph(bool balance) {
  // The unique_ptr deletes the view when this function returns, so only the pixmap copied into the
  // label below survives.
  std::unique_ptr<CQorn5View> view(AtPage(balance ? 2 : 1));
  if (!view) return nullptr;
  CQorn5PropertySheet* sheet = view->sheet();
  CGraph* graph = nullptr;
  if (balance) {
    sheet->balancePage()->OnGraph();
    graph = sheet->balancePage()->graph();
  } else {
    sheet->tablePage()->findChild<QComboBox*>(QStringLiteral("period"))->setCurrentIndex(3);  // the whole period
    sheet->tablePage()->OnGraph();
    graph = sheet->tablePage()->graph();
  }
  if (!graph) return nullptr;
  auto* picture = new QLabel;
  graph->resize(900, 560);
  graph->show();
  const QPixmap shot = graph->grab();
  picture->setPixmap(shot);
  // Sized in logical pixels. For example, an 1800x1120 grab at ratio 2 gives a 900x560 label.
  picture->resize(shot.size() / shot.devicePixelRatio());
  return picture;
}

// The example's model completed from its database, as the frame holds it.
bool Completed() {
  Example& ex = Example::Get();
  // Caches only success: a failed preparation is retried on the next call.
  static bool done = false;
  if (!ex.Ready()) return false;
  // A return of 0 from PrepareModelForRun counts as success.
  if (!done) done = PrepareModelForRun(ex.Host()) == 0;
  return done;
}

// The moisture page as a database with moisture properties shows it, a construction chosen.
QWidget* MoistureSheet() {
  if (!Completed()) return nullptr;
  auto* sheet = new CQorn5PropertySheet(Example::Get().Host(), true);
  sheet->resize(980, 640);
  sheet->show();
  sheet->setActivePage(1);
  // The third construction is selected only when the list holds more than two, otherwise no row is
  // chosen.
  if (CMoisturePage* page = sheet->moisturePage(); page && page->constructions()->count() > 2)
    page->constructions()->setCurrentRow(2);
  return sheet;
}

QWidget* ModelList() {
  if (!Completed()) return nullptr;
  Example& ex = Example::Get();
  ModelListHost host;
  ZanTotalModel* m = ex.loader->Model();
  host.model = [m] { return m; };
  host.project = [m] { return ProjectOf(m); };
  // Capturing ex by reference is fine because Example::Get returns a static that lives to program
  // exit.
  host.databasePath = [&ex] { return ex.database; };
  auto* list = new CModelListDlg(host);
  list->resize(900, 620);
  list->FillList();
  return list;
}

}  // namespace

// The run screen must be produced before the parameters, tables, heat balance, both graph screens
// and the live view. Each of those returns null until AfterRun has run.
void AddSimulationScreens() {
  vui::AddScreen(QStringLiteral("simulation-moisture"), [](QWidget*) -> QWidget* { return MoistureSheet(); });
  vui::AddScreen(QStringLiteral("model-list"), [](QWidget*) -> QWidget* { return ModelList(); });
  vui::AddScreen(QStringLiteral("simulation-options"), [](QWidget*) -> QWidget* { return NewView(); });
  vui::AddScreen(QStringLiteral("simulation-run"), [](QWidget*) -> QWidget* { return AfterRun(); });
  vui::AddScreen(QStringLiteral("simulation-live-view"), [](QWidget*) -> QWidget* {
    // midRun is filled only by the timer in AfterRun, so without a run that reached the threshold
    // this screen is empty.
    const QPixmap& picture = Example::Get().midRun;
    if (picture.isNull()) return nullptr;
    auto* label = new QLabel;
    label->setPixmap(picture);
    label->resize(picture.size() / picture.devicePixelRatio());
    return label;
  });
  vui::AddScreen(QStringLiteral("simulation-parameters"), [](QWidget*) -> QWidget* { return AtPage(0); });
  vui::AddScreen(QStringLiteral("simulation-tables"), [](QWidget*) -> QWidget* { return AtPage(1); });
  vui::AddScreen(QStringLiteral("simulation-heat-balance"), [](QWidget*) -> QWidget* { return AtPage(2); });
  vui::AddScreen(QStringLiteral("result-graph-balance"), [](QWidget*) -> QWidget* { return Graph(true); });
  vui::AddScreen(QStringLiteral("result-graph-table"), [](QWidget*) -> QWidget* { return Graph(false); });
  vui::AddScreen(QStringLiteral("weather-conversion"), [](QWidget*) -> QWidget* {
    // The definition the example's synthetic year was converted with, when the build made one.
    auto* dialog = new CWeatherDlg(0);
    const QString wdf = QString::fromStdString((plat::DataDir() / "Climate" / "Synthetic.wdf").string());
    // When the definition file is absent, the dialog is shown with its own defaults.
    if (QFile::exists(wdf)) dialog->ReadFrom(wdf);
    return dialog;
  });
  vui::AddScreen(QStringLiteral("weather-epw-import"), [](QWidget*) -> QWidget* {
    auto* dialog = new CAshraeDlg(0);
    dialog->SetPath(QDir::home().filePath(QStringLiteral("weather/USA_CO_Denver.Intl.AP.725650_TMY3.epw")));
    return dialog;
  });
  // Unlike the other screens, the engine options sheet is parented to the main window passed in.
  vui::AddScreen(QStringLiteral("engine-options"), [](QWidget* main) -> QWidget* { return new CQorn5OptSheet(main); });
}

}  // namespace vexo

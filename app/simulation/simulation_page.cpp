// The simulation page: Start, Check and Stop of a run of the engine, with its progress, the
// remaining time and the live view of the temperatures.
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/messages.h"
#include "platform/text.h"
#include "koda/stepaggr.h"
#include "qorn5/simbuilding.h"
#include "qorn5sheet.h"
#include "qorn5ui/simview.h"
#include "simpages.h"
#include "vexorun/model_run.h"
#include "zandb5/import.h"
#include "zanmdl/entities.h"
#include "zandb5/zandb.h"

namespace vexo {

class CSimulationPage::Progress : public Qorn5Progress {
 public:
  explicit Progress(QProgressBar* bar) : bar_(bar) {}
  void SetRange(int lower, int upper) override { bar_->setRange(lower, std::max(upper, lower)); }
  void SetPos(int pos) override { bar_->setValue(std::clamp(pos, bar_->minimum(), bar_->maximum())); }
  void SetStep(int step) override { step_ = step; }
  void StepIt() override {
    // The control wraps round at its end, as a progress control does.
    int next = bar_->value() + step_;
    if (next > bar_->maximum()) next = bar_->minimum();
    bar_->setValue(next);
  }

 private:
  QProgressBar* bar_;
  int step_ = 1;
};

CSimulationPage::CSimulationPage(CQorn5PropertySheet* sheet)
    : vui::PropertyPage(QStringLiteral("Simulation")), sheet_(sheet) {
  setObjectName("simulationPage");
  setHelpTopic("qorn5\\qorn5_simulation.htm");
  auto* top = new QVBoxLayout(this);
  status_ = new QLabel;
  status_->setObjectName("status");
  top->addWidget(status_);
  progress_ = new QProgressBar;
  progress_->setObjectName("progress");
  progress_->setTextVisible(false);
  progress_->setRange(0, 10);
  progress_->setValue(0);
  top->addWidget(progress_);
  view_ = new qorn5ui::CSimulationView;
  top->addWidget(view_, 1);
  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* name, const char* text, const char* tip) {
    auto* b = new QPushButton(QString::fromUtf8(text));
    b->setObjectName(name);
    b->setToolTip(QString::fromUtf8(tip));
    buttons->addWidget(b);
    return b;
  };
  start_ = button("start", "Start", "Start Simulation now");
  check_ = button("check", "Check", "Check the model without starting a Simulation");
  stop_ = button("stop", "Stop", "Stop Simulation at end of the current day");
  saveLog_ = button("saveLogAs", "Save Log As", "Save simulation log as another file name");
  buttons->addStretch(1);
  top->addLayout(buttons);
  timeLabel_ = new QLabel;
  timeLabel_->setObjectName("time");
  top->addWidget(timeLabel_);
  progressAdapter_ = std::make_unique<Progress>(progress_);

  connect(start_, &QPushButton::clicked, this, [this] { Run(false); });
  connect(check_, &QPushButton::clicked, this, [this] { Run(true); });
  connect(stop_, &QPushButton::clicked, this, [this] { OnStop(); });
  connect(saveLog_, &QPushButton::clicked, this, [this] { OnSaveLogAs(); });
}

CSimulationPage::~CSimulationPage() {
  // A run still on the stack ends at its next look at the stop request.
  engine_.Stop();
}

QString CSimulationPage::statusText() const { return status_->text(); }
QString CSimulationPage::timeText() const { return timeLabel_->text(); }

void CSimulationPage::Layout(int width, bool keep) {
  const QPoint at = view_->mapTo(this, QPoint(0, 0));
  view_->Setup(width - 2 * at.x(), keep);
}

void CSimulationPage::onInitPage() {
  vui::PropertyPage::onInitPage();
  stop_->setEnabled(false);
  Layout(width(), false);
}

bool CSimulationPage::onSetActive() {
  if (!sheet_->running) {
    Layout(width(), false);
    ZanTotalModel* m = sheet_->model();
    start_->setEnabled(m && !m->IsEmpty());
    saveLog_->setEnabled(sheet_->hourTable().Log()->IsOpen());
  }
  return vui::PropertyPage::onSetActive();
}

void CSimulationPage::UpdateData(bool) {
  timeLabel_->setText(QString::fromStdString(plat::Utf8FromPathText(time_)));
}

void CSimulationPage::OnStop() { engine_.Stop(); }

void CSimulationPage::ForgetRun() {
  if (sheet_->running) return;  // a run on the stack still uses it
  delete engine_.building;
  engine_.building = nullptr;
}

void CSimulationPage::OnSaveLogAs() {
  if (auto* view = qobject_cast<CQorn5View*>(sheet_->parentWidget())) view->OnSaveLogAs();
  sheet_->reopenResults();
  saveLog_->setEnabled(sheet_->hourTable().Log()->IsOpen());
}

void CSimulationPage::setRunning(bool running) {
  sheet_->running = running;
  start_->setEnabled(!running);
  check_->setEnabled(!running);
  stop_->setEnabled(running);
  if (running) saveLog_->setEnabled(false);
  if (sheet_->host().running) sheet_->host().running(running);
}

void CSimulationPage::Run(bool checkOnly) {
  if (sheet_->running) return;
  if (!sheet_->commitActivePage()) return;
  const SimulationHost& host = sheet_->host();
  auto statusBar = [&](const QString& text) {
    if (host.statusText) host.statusText(text);
  };
  setRunning(true);
  status_->setText(QStringLiteral("Simulation..."));
  time_.clear();
  UpdateData(false);
  progressAdapter_->SetStep(1);
  progress_->setValue(0);

  const RunSettings& s = sheet_->settings();
  qorn5& e = engine_;
  e.model = sheet_->model();
  e.progress = progressAdapter_.get();
  e.dialog = this;
  e.remainingText = &time_;
  e.view = view_;
  e.firstYear = s.firstYear;
  e.extraYears = s.lastYear - s.firstYear;
  e.firstDay = s.firstDay;
  e.lastDay = s.lastDay;
  e.timeSteps = s.timeSteps;
  e.sunradModel = s.sunradModel;
  e.layerThick = s.layerThick;
  e.Tlim0 = s.tlim[0];
  e.Tlim1 = s.tlim[1];
  e.Tlim2 = s.tlim[2];
  e.Tlim3 = s.tlim[3];
  e.optimized = s.optimized;
  e.longwave = s.longwave;
  e.longwaveSky = s.longwaveSky;
  e.latentHeat = s.latentHeat;
  e.sundist = s.sundist;
  e.glazing = s.glazing;
  e.coldBridge = s.coldBridge;
  e.mzm = s.mzm;
  e.mzm2 = s.regulateEachStep;
  e.newWeatherFile = s.newWeatherFile;
  e.logCategories = s.logCategories;
  e.checkOnly = checkOnly;
  // Every output list of the project is shown after a run: a name in one that matches nothing
  // is a warning in the message list.
  e.outputLists.clear();
  e.outputsRequired = false;
  if (e.model)
    if (auto* lists = static_cast<ParamList*>(e.model->FindFirst(ParamList::kType)))
      for (STEPlist* n = lists->HasParams() ? lists->HasParams()->First() : nullptr; n; n = n->next)
        if (auto* p = static_cast<Params*>(n->value.inst)) e.outputLists.push_back(p);

  bool go = true;
  const int years = s.lastYear - s.firstYear;
  if (years > 0) {
    go = plat::MessageBox(host.mainWindow,
                          plat::Format("You are about  to simulate %d years!\nDo you want to continue?", years + 1), "",
                          plat::MB_YESNO | plat::MB_ICONWARNING) == plat::IDYES;
  } else if (years < 0) {
    plat::MessageBox(host.mainWindow, "The first day of the simulation is after the last day", "",
                     plat::MB_ICONERROR);
    go = false;
  }
  // The weather files the preparation finds are this run's; the project keeps its names.
  const SiteWeatherNames weatherNames(e.model);
  if (go) {
    if (host.modelItem) host.modelItem("Simulation", "PrepareModel");
    go = e.model && PrepareModelForRun(host) == 0;
    if (!go) status_->setText(QStringLiteral("Simulation failed: the model could not be prepared"));
  }
  // Another run of this project (a runner, another window) holds its engine files: its results
  // are not ours to remove or read.
  vexorun::EngineFilesLock lock;
  if (go) {
    std::string problem;
    if (lock.Acquire(e.model->Name(), &problem) != vexorun::EngineFilesLock::Result::kHeld) {
      plat::MessageBox(host.mainWindow, problem, "", plat::MB_ICONERROR);
      status_->setText(QStringLiteral("Simulation failed: ") + QString::fromStdString(plat::Utf8FromPathText(problem)));
      go = false;
    }
  }
  if (go) {
    e.moisture = 0;
    if (s.moisture && !host.databasePath().isEmpty()) {
      ZanDB db;
      if ((db.Setup(plat::PathTextFromUtf8(host.databasePath().toStdString()), 0, zandb::kHide), db.IsOpen())) {
        e.moisture = db.MoistureProperties() ? 1 : 0;
        db.Close();
      }
    }
    sheet_->hourTable().Log()->Close();
    statusBar(QStringLiteral("Simulation..."));
    lastComplete_ = e.Simulation();
    // The recommended number the user took stays with the project: the question is not asked
    // again, and the runners run the saved project with the same steps.
    if (!checkOnly && e.timeSteps != s.timeSteps) sheet_->optionsPage()->TakeTimeSteps(e.timeSteps);
    view_->update();
    sheet_->reopenResults();
    saveLog_->setEnabled(sheet_->hourTable().Log()->IsOpen());
    // A run that ended early says so; only a whole run (or a check) reports done.
    const bool stopped = e.building && e.building->stopFlag;
    QString done = QStringLiteral("Done...");
    if (!checkOnly && !lastComplete_)
      done = stopped ? QStringLiteral("Simulation stopped...") : QStringLiteral("Simulation failed...");
    if (!checkOnly) status_->setText(done == QStringLiteral("Done...") ? QStringLiteral("Simulation...") : done);
    statusBar(done);
  }
  progress_->setValue(0);
  e.checkOnly = false;
  setRunning(false);
  if (auto* view = qobject_cast<CQorn5View*>(sheet_->parentWidget())) view->updateCommands();
}

}  // namespace vexo

// The simulation view and its sheet; the view's commands (table export, copy, log copy,
// printing, the engine's default options).
#include "qorn5sheet.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "balance_page.h"
#include "cfddlg.h"
#include "engine_options.h"
#include "modellist.h"
#include "platform/files.h"
#include "platform/text.h"
#include "qorn5ui/resgrid.h"
#include "qorn5/qorn5.h"
#include "simpages.h"
#include "tableprint.h"
#include "weather_dialogs.h"
#include "zandb5/import.h"
#include "zandb5/zandb.h"
#include "vexoui/printing.h"
#include "vexoui/questions.h"
#include "zanmdl/entities.h"

namespace vexo {

namespace {

}  // namespace

// ---- Sheet --------------------------------------------------------------------------------

CQorn5PropertySheet::CQorn5PropertySheet(const SimulationHost& host, bool moisture, QWidget* parent)
    : vui::PropertySheet(QStringLiteral("qorn5Sheet"), parent), host_(host), moisture_(moisture) {
  // The sheet is embedded in the view as a plain widget, not a dialog. Its OK, Cancel and Apply
  // buttons and the button box are hidden because edits reach the project through commitActivePage
  // and the pages themselves.
  setObjectName("qorn5Sheet");
  setWindowFlags(Qt::Widget);
  for (QPushButton* b : {okButton(), cancelButton(), applyButton()})
    if (b) b->hide();
  if (auto* box = findChild<QDialogButtonBox*>()) box->hide();
  options_ = new COptionsPage(this);
  addPage(options_);
  // The moisture page exists only when the caller found moisture properties in the database. Page
  // indices after it therefore shift by one, which is why callers look pages up with indexOf
  // rather than fixed numbers.
  if (moisture_) {
    moisturePage_ = new CMoisturePage(this);
    addPage(moisturePage_);
  }
  simulation_ = new CSimulationPage(this);
  addPage(simulation_);
  balance_ = new CBalancePage(this);
  addPage(balance_);
  params_ = new CParamPage(this);
  addPage(params_);
  tables_ = new CTablePage(this);
  addPage(tables_);
  // The outside plant program's page, when a system of the model uses it.
  if (ZanTotalModel* m = model(); m && m->IsPackCalcActive()) {
    packcalc_ = new CPackcalcPage(this);
    addPage(packcalc_);
  }
  // Opening the hour table here lets the result pages read an existing log of the project as soon
  // as they are first shown.
  reopenResults();
}

// Both logs are closed explicitly, since the sheet owns the parameter list and the hour table as
// plain members.
CQorn5PropertySheet::~CQorn5PropertySheet() {
  parameters_.CloseLog();
  hourTable_.Log()->Close();
}

std::string CQorn5PropertySheet::resultPath() const {
  // The model's own name wins when it is non-empty. Otherwise the host's project path is converted
  // to path text; with neither, the result is an empty string and reopenResults leaves the log
  // closed.
  if (ZanTotalModel* m = model(); m && *m->Name()) return m->Name();
  return host_.projectPath ? plat::PathTextFromUtf8(host_.projectPath().toStdString()) : std::string();
}

void CQorn5PropertySheet::reopenResults() {
  // The log is closed first so a previous project's log never stays open when the new path is
  // empty or Prepare fails to open one.
  hourTable_.Log()->Close();
  const std::string path = resultPath();
  if (!path.empty()) hourTable_.Prepare(path, 0);
  // resultYear is 0 whenever no log is open, so pages can test it without checking the log
  // themselves.
  resultYear = hourTable_.Log()->IsOpen() ? hourTable_.GetCalendar().Year() : 0;
}

int CQorn5PropertySheet::indexOf(const vui::PropertyPage* page) const {
  // This is a linear scan over the sheet's pages. It returns -1 for a page that was never added,
  // such as a null moisture or pack-calc page.
  for (int i = 0; i < pageCount(); ++i)
    if (this->page(i) == page) return i;
  return -1;
}

int CQorn5PropertySheet::simulationIndex() const { return indexOf(simulation_); }
int CQorn5PropertySheet::paramIndex() const { return indexOf(params_); }

bool CQorn5PropertySheet::commitActivePage() {
  // While forgotten_ is set, page changes still succeed but write nothing into the model being
  // replaced.
  if (forgotten_) return true;  // nothing of the project that went goes into the next one
  // Pages that are not ShownValues (the result pages) hold nothing to commit and count as success.
  auto* page = dynamic_cast<ShownValues*>(activePage());
  return !page || page->commit();
}

void CQorn5PropertySheet::ForgetModel() {
  // The flag is set before the pages drop the model, so any commit triggered while they let go is
  // already suppressed.
  forgotten_ = true;
  simulation_->ForgetRun();
  for (int i = 0; i < pageCount(); ++i)
    if (auto* p = dynamic_cast<ShownValues*>(page(i))) p->dropModel();
}

void CQorn5PropertySheet::TakeModel() {
  // renewed is true only when ForgetModel ran since the last TakeModel. An undo or import without
  // ForgetModel passes false, and the pages keep their edits.
  const bool renewed = forgotten_;
  forgotten_ = false;
  // The results are reopened before the pages show the model, so a page reading the log sees the
  // new project's file.
  if (renewed) reopenResults();
  for (int i = 0; i < pageCount(); ++i)
    if (auto* p = dynamic_cast<ShownValues*>(page(i))) p->showModel(renewed);
  // A result page on show reads the results of the project now open.
  if (renewed && activePage() && !dynamic_cast<ShownValues*>(activePage())) activePage()->onSetActive();
}

void CQorn5PropertySheet::sendTo(int index) {
  // The zero-delay timer runs the switch after the current event returns. A page can therefore
  // redirect from inside its own activation without re-entering the sheet's page change.
  QTimer::singleShot(0, this, [this, index] { setActivePage(index); });
}

// ---- View ---------------------------------------------------------------------------------

bool DatabaseHasMoisture(const QString& path) {
  if (path.isEmpty()) return false;
  ZanDB db;
  // Through the comma operator Setup is called first and only IsOpen decides. A database that
  // cannot be opened counts as having no moisture, as does an empty path.
  if (db.Setup(plat::PathTextFromUtf8(path.toStdString()), 0, zandb::kHide), !db.IsOpen()) return false;
  // The database is closed before returning because it is opened only for this one query.
  const bool moisture = db.MoistureProperties() != 0;
  db.Close();
  return moisture;
}

CQorn5View::CQorn5View(const SimulationHost& host, QWidget* parent)
    : QWidget(parent),
      sheet_(new CQorn5PropertySheet(WithMessages(host),
                                     DatabaseHasMoisture(host.databasePath ? host.databasePath() : QString()), this)) {
  setObjectName("qorn5View");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The view's commands: beside the frame's menus, so they stay at hand on every page.
  auto* bar = new QToolBar(this);
  bar->setObjectName("simulationCommands");
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Each action is kept in commands_ under its object name, which is the key updateCommands uses
  // to enable or disable it.
  auto command = [&](const char* name, const char* text, const char* tip, auto run) {
    QAction* a = bar->addAction(QString::fromUtf8(text));
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(QString::fromUtf8(tip));
    connect(a, &QAction::triggered, this, run);
    commands_.push_back(a);
    return a;
  };
  command("exportQo3", "Export qorn3...", "Export the model as qorn3 input text", [this] { OnExportModel(false); });
  command("exportGeometry", "Export Geometry...", "Export the zones' geometry as text", [this] { OnExportModel(true); });
  command("cfd", "CFD...", "Save qCon for CFD", [this] {
    const QString project = sheet_->host().projectPath ? sheet_->host().projectPath() : QString();
    RunCfdExport(this, sheet_->hourTable(), QFileInfo(project).completeBaseName());
  });
  // Alt+X is the only keyboard shortcut among the commands.
  command("exportTable", "Table", "Export current table to a file", [this] { OnExportTable(); })
      ->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
  command("copy", "Copy", "Copy the table to the clipboard", [this] { OnCopy(); });
  command("saveLogAs", "Save Log As...", "Save simulation log as another file name", [this] { OnSaveLogAs(); });
  command("printPreview", "Print Preview", "Show the table as it will be printed", [this] { OnPrintPreview(); });
  command("print", "Print...", "Print the table", [this] { OnPrint(); });
  bar->addSeparator();
  command("weatherConvert", "Convert Weather Data...", "Convert a text weather file", [this] { OnWeatherConvert(); });
  command("epwImport", "ASHRAE Weather Data...", "Import an EPW weather year", [this] { OnEpwImport(); });
  command("engineOptions", "Options...", "Default options of the simulation engine", [this] { OnEngineOptions(); });
  command("modelList", "Model List", "List the model and the messages of the run", [this] { OnModelList(); });
  layout->addWidget(bar);
  layout->addWidget(sheet_, 1);
  sheet_->show();
  // Enabling is recomputed on every tab change because most commands depend on which page is
  // active.
  connect(sheet_->tabs(), &QTabWidget::currentChanged, this, [this] { updateCommands(); });
  updateCommands();
}

// The run's messages reach the model list as well as the frame.
// Without a message list of the frame's, the run's lines go to the view's own.
SimulationHost CQorn5View::WithMessages(SimulationHost host) {
  // A host-supplied modelItem is left untouched. Only when it is missing does the view route lines
  // to its own model list.
  if (!host.modelItem) host.modelItem = [this](const char* section, const char* text) { messageLine(section, text); };
  return host;
}

bool CQorn5View::listsMessagesOnly() const {
  // This is true while the run page is active or a modal weather dialog is open, the two cases
  // where the list only collects messages.
  return sheet_->activePage() == sheet_->simulationPage() || weatherDialog_;
}

void CQorn5View::messageLine(const char* section, const char* text) {
  // The list is opened on the first message. If the frame supplies showModelList, OnModelList
  // creates no list of the view's own, modelList_ stays null, and the line is not added.
  if (!modelList_) OnModelList();
  if (modelList_) modelList_->AddLine(nullptr, section, text);
}

CModelListDlg* CQorn5View::modelList() const { return modelList_; }

void CQorn5View::OnModelList() {
  // A model list of the frame's takes precedence, and the view then builds nothing itself.
  if (sheet_->host().showModelList) {
    sheet_->host().showModelList();
    return;
  }
  // The dialog deletes itself on close, and the QPointer then reads null, so the next call builds
  // a fresh one with the same host callbacks.
  if (!modelList_) {
    ModelListHost h;
    const SimulationHost& host = sheet_->host();
    h.model = [this] { return sheet_->model(); };
    // The project comes from the host when it provides one, otherwise from the current model. Both
    // are looked up at call time, so the list follows a model that was replaced.
    h.project = [this] { return sheet_->host().project ? sheet_->host().project() : ProjectOf(sheet_->model()); };
    h.databasePath = host.databasePath;
    h.messagesOnly = [this] { return listsMessagesOnly(); };
    modelList_ = new CModelListDlg(h, this);
    modelList_->setAttribute(Qt::WA_DeleteOnClose);
    modelList_->setWindowFlag(Qt::Window);
  }
  // The list is refilled on every call, so reopening it shows the current model and messages.
  modelList_->FillList();
  modelList_->show();
}

void CQorn5View::updateCommands() {
  for (QAction* a : commands_) {
    const QString n = a->objectName();
    // Only five commands are toggled here. The export, CFD aside, weather, options and model-list
    // commands are never disabled by this method.
    if (n == QLatin1String("exportTable")) a->setEnabled(canExportTable());
    else if (n == QLatin1String("cfd")) a->setEnabled(sheet_->activePage() == sheet_->tablePage());
    else if (n == QLatin1String("copy")) a->setEnabled(canCopy());
    else if (n == QLatin1String("saveLogAs")) a->setEnabled(canSaveLogAs());
    else if (n == QLatin1String("print") || n == QLatin1String("printPreview")) a->setEnabled(canPrint());
  }
}

CQorn5View::~CQorn5View() = default;

bool CQorn5View::canPrint() const {
  // The balance page prints its table, or the header alone while it shows none.
  return sheet_->activePage() == sheet_->tablePage() || sheet_->activePage() == sheet_->balancePage();
}
bool CQorn5View::canExportTable() const {
  return sheet_->activePage() == sheet_->tablePage() || sheet_->activePage() == sheet_->balancePage();
}
bool CQorn5View::canCopy() const { return canExportTable() || weatherDialog_; }
bool CQorn5View::canSaveLogAs() const {
  vui::PropertyPage* page = sheet_->activePage();
  // Saving the log needs both the options or run page on show and an open log. With no log open,
  // the command stays disabled on those pages too.
  return (page == sheet_->optionsPage() || page == sheet_->simulationPage()) && sheet_->hourTable().Log()->IsOpen();
}

QString CQorn5View::OnExportTable() {
  ZanTotalModel* model = sheet_->model();
  if (!model || !canExportTable()) return {};
  std::string base = model->Name();
  const std::size_t dot = base.rfind('.');
  // Everything after the last dot is dropped, so "house.zan" gives "house" and then "house_". A
  // name without a dot gives an empty base, and the files land as "_..." in the current directory.
  base = dot == std::string::npos ? std::string() : base.substr(0, dot);
  base += "_";
  if (sheet_->activePage() == sheet_->balancePage()) {
    plat::WaitCursor wait;
    // The balance page writes one file per thermal zone under the prefix "house__" and returns how
    // many it wrote. The path returned is "house_.txt" only when that count is positive.
    const int files = sheet_->balancePage()->Dump(base + "_", model->Name());
    plat::MessageBox(sheet_->host().mainWindow, plat::Format("HeatBalance for %d ThermalZone(s) saved", files), "",
                     plat::MB_ICONINFORMATION);
    return files > 0 ? QString::fromStdString(plat::Utf8FromPathText(base + ".txt")) : QString();
  }
  // The table's file name is the base plus the parameter page's remembered list name. For example,
  // "house_" and "Temps" give "house_Temps.txt".
  const std::string file = base + plat::PathTextFromUtf8(sheet_->paramPage()->rememberedName().toStdString()) + ".txt";
  const std::filesystem::path path = plat::PathFromText(file);
  std::error_code ec;
  // The error_code overload keeps exists from throwing. An unreadable location counts as absent
  // and goes straight to writing.
  if (std::filesystem::exists(path, ec) &&
      plat::MessageBox(sheet_->host().mainWindow, plat::Format("'%s' exist already, overwrite?", file.c_str()), "",
                       plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
    return {};
  plat::WaitCursor wait;
  // The write goes through WriteWhole, so a failed export is reported and returns an empty path
  // rather than the file name.
  if (!WriteWhole(path, [this](std::ostream& out) { sheet_->tablePage()->Export(out); })) {
    plat::MessageBox(sheet_->host().mainWindow, plat::Format("Can't write '%s'", file.c_str()), "", plat::MB_ICONWARNING);
    return {};
  }
  plat::MessageBox(sheet_->host().mainWindow, plat::Format("'%s' is saved", file.c_str()), "", plat::MB_ICONINFORMATION);
  return QString::fromStdString(plat::Utf8FromPathText(file));
}

QString CQorn5View::OnExportModel(bool geometry) {
  ZanTotalModel* model = sheet_->model();
  const QString document = sheet_->host().projectPath ? sheet_->host().projectPath() : QString();
  // The model export needs a saved document, because the dialog's start name and the engine's
  // project path both come from it.
  if (!model || document.isEmpty()) return {};
  const int dot = document.lastIndexOf(QLatin1Char('.'));
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Save As");
  fd.filter = geometry ? "Geometry File (*.geo)|*.geo||" : "qorn3 File (*.qo3)|*.qo3||";
  fd.defaultSuffix = geometry ? QStringLiteral("geo") : QStringLiteral("qo3");
  // The extension is cut only when the dot is past the first character, so a name such as ".qo3"
  // is kept whole.
  fd.start = dot > 0 ? document.left(dot) : document;
  fd.save = true;
  const QString chosen = vui::AskFileName(this, fd);
  if (chosen.isEmpty()) return {};
  plat::WaitCursor wait;
  // The weather is found as a run finds it; the project keeps the names it holds.
  SiteWeatherNames names(model);
  for (STEPheader* h = model->Inst(); h; h = h->NextHead())
    if (h->Type() == Site::kType) SettleWeather(static_cast<Site*>(h), plat::PathTextFromUtf8(document.toStdString()));
  bool written = false;
  const bool whole = WriteWhole(std::filesystem::path(chosen.toStdString()), [&](std::ostream& out) {
    // A fresh engine is made for each export so that no run's settings leak into the exported
    // text.
    qorn5 engine;  // settings in their default state
    engine.model = model;
    // The classic locale keeps numbers in the written text with a dot as decimal separator,
    // whatever the user's locale.
    plat::ClassicLocale english;
    const std::string project = plat::PathTextFromUtf8(document.toStdString());
    written = geometry ? engine.DoSaveGeometry(out, project) : engine.DoSaveQo3(out, project);
    if (!written) out.setstate(std::ios::failbit);  // no half-written file is left
  });
  // Both checks are needed: whole covers the stream and file, while written covers the engine
  // refusing the model.
  if (!whole || !written) {
    plat::MessageBox(sheet_->host().mainWindow,
                     geometry ? "Failed to create the geometry file" : "Failed to create the qorn3 file", "",
                     plat::MB_ICONWARNING);
    return {};
  }
  return chosen;
}

void CQorn5View::OnCopy() {
  if (sheet_->activePage() == sheet_->balancePage()) {
    std::string header;
    StatFile* stat = sheet_->balancePage()->table().Stat();
    // The copied header is the statistics file's option text when that file is open, and empty
    // otherwise.
    if (stat->IsOpen()) stat->GetOptions(header);
    sheet_->balancePage()->grid()->CopyToClipboard(QString::fromStdString(plat::Utf8FromPathText(header)));
    return;
  }
  // Pages other than the balance and table pages copy nothing, although canCopy also allows the
  // command while a weather dialog is open.
  if (sheet_->activePage() != sheet_->tablePage()) return;
  std::string header;
  if (sheet_->hourTable().Log()->IsOpen()) sheet_->hourTable().Log()->GetOptions(header);
  sheet_->tablePage()->grid()->CopyToClipboard(QString::fromStdString(plat::Utf8FromPathText(header)));
}

void CQorn5View::OnSaveLogAs() {
  LogFile* log = sheet_->hourTable().Log();
  if (!log->IsOpen()) return;
  // current has no extension. The log's file is current plus ".g97", while the dialog starts from
  // the bare name.
  const std::string current = log->Path() + log->Model();
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Save As");
  fd.filter = "qorn5 Simulation Log File (*.g97)|*.g97||";
  fd.defaultSuffix = QStringLiteral("g97");
  fd.start = QString::fromStdString(plat::Utf8FromPathText(current));
  fd.save = true;
  const QString chosen = vui::AskFileName(this, fd);
  if (chosen.isEmpty()) return;
  // A chosen base name equal to the log's model name, ignoring case (for example "House.g97" for
  // model "house"), returns without copying or closing the log.
  if (QFileInfo(chosen).completeBaseName().compare(QString::fromStdString(plat::Utf8FromPathText(log->Model())),
                                                   Qt::CaseInsensitive) == 0)
    return;
  // The log is closed before the byte copy. After a copy it is not reopened here.
  log->Close();
  const std::filesystem::path from = plat::PathFromText(current + ".g97");
  const std::filesystem::path to = std::filesystem::path(chosen.toStdString());
  std::ifstream in(from, std::ios::binary);
  // The copy is binary, through the stream buffer, so the log's bytes are not translated. A source
  // that will not open counts as a failed copy.
  const bool copied = in && WriteWhole(to, [&](std::ostream& out) { out << in.rdbuf(); });
  // A copy that failed is told: the log is the only record of the run.
  if (!copied)
    plat::MessageBox(sheet_->host().mainWindow,
                     plat::Format("Can't copy the simulation log to '%s'", chosen.toStdString().c_str()), "",
                     plat::MB_ICONWARNING);
}

bool CQorn5View::PrintTo(QPrinter& printer) {
  if (!canPrint()) return false;
  ZanTotalModel* model = sheet_->model();
  const QString document =
      model ? QFileInfo(QString::fromStdString(plat::Utf8FromPathText(model->Name()))).fileName() : QString();
  if (sheet_->activePage() == sheet_->balancePage()) {
    CBalancePage* balance = sheet_->balancePage();
    PrintJob job = StatisticsJob(balance->grid()->table(), balance->wholeBuilding());
    job.document = document;
    // With no rows shown, the table becomes a single cell holding the filter text, and its
    // separators are dropped so none refer to missing rows.
    if (balance->table().UsedRows() <= 0) {  // nothing shown: the header alone
      job.table = ResStore{1, 1, {job.filter}};
      job.separatorsAfter.clear();
    }
    if (StatFile* stat = balance->table().Stat(); stat->IsOpen()) {
      std::string options;
      stat->GetOptions(options);
      job.options = QString::fromStdString(plat::Utf8FromPathText(options));
    }
    // Printing counts as done only when PrintHourly returns a positive number.
    return PrintHourly(printer, job) > 0;
  }
  CTablePage* page = sheet_->tablePage();
  PrintJob job;
  job.document = document;
  if (TimeDefinition* td = page->timeFilter()) job.filter = QString::fromStdString(plat::Utf8FromPathText(td->Id()));
  if (sheet_->hourTable().Log()->IsOpen()) {
    std::string options;
    sheet_->hourTable().Log()->GetOptions(options);
    job.options = QString::fromStdString(plat::Utf8FromPathText(options));
  }
  const ResultGrid& g = page->grid()->table();
  job.table.rows = g.Rows();
  job.table.cols = g.Cols();
  // The product is formed in size_t so a large grid does not overflow int while reserving.
  job.table.cells.reserve(static_cast<std::size_t>(g.Rows()) * g.Cols());
  for (int r = 0; r < g.Rows(); ++r)
    for (int c = 0; c < g.Cols(); ++c) job.table.cells.push_back(QString::fromStdString(plat::Utf8FromPathText(g.Text(r, c))));
  // An empty grid prints nothing and reports false.
  if (job.table.rows < 1 || job.table.cols < 1) return false;
  return PrintHourly(printer, job) > 0;
}

void CQorn5View::OnPrintPreview() {
  if (!canPrint()) return;
  // The program's shared printer is used, so settings chosen in one dialog carry over to the next
  // print or preview.
  QPrinter& printer = vui::ProgramPrinter();
  QPrintPreviewDialog preview(&printer, this);
  // The preview may ask for a repaint more than once, and each time renders the active page again
  // through PrintTo.
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintTo(*p); });
  preview.exec();
}

void CQorn5View::OnPrint() {
  if (!canPrint()) return;
  QPrinter& printer = vui::ProgramPrinter();
  QPrintDialog dialog(&printer, this);
  // Cancelling the dialog prints nothing.
  if (dialog.exec() == QDialog::Accepted) PrintTo(printer);
}

void CQorn5View::OnWeatherConvert() {
  CWeatherDlg dialog(sheet_->host().mainWindow, this);
  // The flag is raised only for the length of the modal exec. While it is set, canCopy and
  // listsMessagesOnly treat a weather dialog as open.
  weatherDialog_ = true;
  dialog.exec();
  weatherDialog_ = false;
}

void CQorn5View::OnEpwImport() {
  CAshraeDlg dialog(sheet_->host().mainWindow, this);
  // The same flag covers the EPW import, so both weather dialogs act alike for copying and the
  // model list.
  weatherDialog_ = true;
  dialog.exec();
  weatherDialog_ = false;
}

void CQorn5View::OnEngineOptions() {
  // The engine options sheet is modal and lives only on the stack. It has no link to this view's
  // run settings.
  CQorn5OptSheet sheet(this);
  sheet.exec();
}

}  // namespace vexo

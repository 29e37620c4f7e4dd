/*
 * A Qt dialog that runs batches of simulations on one model. Opening a model, from the Open button
 * or the command line, goes through LoadModel: it replaces the ModelRun, loads and prepares the
 * model, creates a Batch over it and fills the parameter and element lists with FillCombos.
 * OnElementChanged lists the database's alternatives for the chosen element; OnSimulation turns
 * the rotation fields, the chosen parameter list and the checked alternatives into a BatchRequest
 * and runs it within the click, adding ShowReport's line as each variant ends. The dialog also
 * serves the engine as its progress bar and remaining-time display. Batch keeps a reference to the
 * ModelRun, so batch_ is always reset before run_ is replaced.
 */
#include "batch_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

#include "koda/step.h"
#include "koda/stepaggr.h"
#include "platform/text.h"
#include "qorn5/qorn5.h"
#include "vexorun/model_run.h"
#include "vexoui/dataexchange.h"
#include "vexoui/questions.h"
#include "zanmdl/entities.h"

namespace {

constexpr char kOpenFilter[] =
    "Vexo Models (*.vexoxml;*.zanxml;*.zan)|*.vexoxml;*.zanxml;*.zan|Vexo Model Files (*.vexoxml)|*.vexoxml|"
    "Vexo Xml Files (*.zanxml)|*.zanxml|Vexo Files (*.zan)|*.zan||";
// Entries without a model object, recognised by their text in FillCombos and OnSimulation.
constexpr char kNone[] = "(None)";
constexpr char kNoElement[] = "(No Selected)";

// The model's own messages are not shown by the batch.
void DiscardMessage(const char*) {}

// Model texts are Windows-1252, as the call to Cp1252ToUtf8 shows; a null pointer becomes an empty
// text.
QString FromModel(const std::string& text) { return QString::fromStdString(plat::Cp1252ToUtf8(text)); }
QString FromModel(const char* text) { return FromModel(std::string(text ? text : "")); }

// Splits the database's tab-separated answer: "a\tb" gives {"a", "b"}, an empty text gives one
// empty item and a trailing tab a final empty one.
std::vector<std::string> SplitTabs(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = text.find('\t', start);
    out.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return out;
    start = tab + 1;
  }
}

// Items of a sorted combo box keep the alphabetical order of their texts.
void AddSorted(QComboBox* box, const QString& text, const QVariant& data = {}) {
  // Inserts after every item whose text compares lower or equal, ignoring case, so equal texts
  // keep the order they came in: "Banana" goes between "apple" and "Cherry".
  int i = 0;
  while (i < box->count() && QString::compare(box->itemText(i), text, Qt::CaseInsensitive) <= 0) ++i;
  box->insertItem(i, text, data);
}

QString OutcomeText(vexobatch::Outcome o) {
  switch (o) {
    case vexobatch::Outcome::kWritten: return QStringLiteral("written");
    case vexobatch::Outcome::kNotWritten: return QStringLiteral("simulated, no results written");
    case vexobatch::Outcome::kFailed: return QStringLiteral("failed");
    case vexobatch::Outcome::kStopped: return QStringLiteral("stopped");
    case vexobatch::Outcome::kSkipped: return QStringLiteral("not run");
  }
  // Reached only for a value outside the enumeration; gives an empty text.
  return {};
}

}  // namespace

CVexoBatchDlg::CVexoBatchDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("VexoBatch"));
  setObjectName(QStringLiteral("VexoBatch"));

  auto button = [this](const char* text, const char* name) {
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    b->setObjectName(QString::fromLatin1(name));
    // In a QDialog an autoDefault button can become the default and be pressed by Enter in a line
    // edit; with it off, Enter presses no button.
    b->setAutoDefault(false);
    return b;
  };
  exit_ = button("Exit", "exit");
  open_ = button("Open", "open");
  simulation_ = button("Simulation", "simulation");
  stop_ = button("Stop", "stop");
  about_ = button("About", "about");
  // Simulation waits for a complete model (see UpdateSimulationEnabled); Stop is only enabled
  // during a run.
  simulation_->setEnabled(false);
  stop_->setEnabled(false);

  path_ = new QLabel(this);
  path_->setObjectName(QStringLiteral("modelPath"));
  path_->setFrameShape(QFrame::StyledPanel);
  path_->setMinimumWidth(360);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("progress"));
  progress_->setTextVisible(false);
  time_ = new QLabel(QStringLiteral("Time"), this);
  time_->setObjectName(QStringLiteral("time"));
  msg_ = new QLabel(QStringLiteral("Msg"), this);
  msg_->setObjectName(QStringLiteral("msg"));

  params_ = new QComboBox(this);
  params_->setObjectName(QStringLiteral("params"));
  params_->setEnabled(false);

  auto* variation = new QGroupBox(QStringLiteral("Parameter variation"), this);
  rotation_ = new QCheckBox(QStringLiteral("Rotation, deg."), variation);
  rotation_->setObjectName(QStringLiteral("rotation"));
  auto edit = [variation](const char* name) {
    auto* e = new QLineEdit(QStringLiteral("0"), variation);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaximumWidth(80);
    return e;
  };
  first_ = edit("first");
  stepEdit_ = edit("step");
  last_ = edit("last");
  auto* vg = new QGridLayout(variation);
  vg->addWidget(new QLabel(QStringLiteral("First"), variation), 0, 1);
  vg->addWidget(new QLabel(QStringLiteral("Step"), variation), 0, 2);
  vg->addWidget(new QLabel(QStringLiteral("Last"), variation), 0, 3);
  vg->addWidget(rotation_, 1, 0);
  vg->addWidget(first_, 1, 1);
  vg->addWidget(stepEdit_, 1, 2);
  vg->addWidget(last_, 1, 3);

  auto* elements = new QGroupBox(QStringLiteral("Building Elements"), this);
  element_ = new QComboBox(elements);
  element_->setObjectName(QStringLiteral("element"));
  element_->setEnabled(false);
  alternatives_ = new QListWidget(elements);
  alternatives_->setObjectName(QStringLiteral("alternatives"));
  alternatives_->setEnabled(false);
  // Sorting is on, so alternatives appear alphabetically whatever order the database gives them
  // in.
  alternatives_->setSortingEnabled(true);
  auto* eg = new QVBoxLayout(elements);
  eg->addWidget(element_);
  eg->addWidget(alternatives_);

  variants_ = new QListWidget(this);
  variants_->setObjectName(QStringLiteral("variants"));
  // The variant list is a log: nothing in it can be selected.
  variants_->setSelectionMode(QAbstractItemView::NoSelection);

  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {open_, simulation_, stop_, about_}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(exit_);

  auto* left = new QVBoxLayout;
  left->addWidget(path_);
  left->addWidget(new QLabel(QStringLiteral("Select a parameter list"), this));
  left->addWidget(params_);
  left->addWidget(variation);
  left->addWidget(elements);
  left->addWidget(progress_);
  left->addWidget(time_);
  left->addWidget(msg_);
  left->addWidget(variants_);

  auto* top = new QHBoxLayout(this);
  top->addLayout(left, 1);
  top->addLayout(buttons);

  // Exit closes through accept, not reject; it is disabled while a run goes on.
  connect(exit_, &QPushButton::clicked, this, &QDialog::accept);
  connect(open_, &QPushButton::clicked, this, &CVexoBatchDlg::OnOpen);
  connect(simulation_, &QPushButton::clicked, this, &CVexoBatchDlg::OnSimulation);
  connect(stop_, &QPushButton::clicked, this, &CVexoBatchDlg::OnStop);
  connect(about_, &QPushButton::clicked, this, &CVexoBatchDlg::OnAbout);
  // FillCombos blocks these signals while it rebuilds the lists.
  connect(params_, &QComboBox::currentIndexChanged, this, &CVexoBatchDlg::OnParamsChanged);
  connect(element_, &QComboBox::currentIndexChanged, this, &CVexoBatchDlg::OnElementChanged);

  // A ModelRun exists from the start, before any model is loaded; the model's own messages are
  // dropped.
  run_ = std::make_unique<vexorun::ModelRun>(&DiscardMessage);
}

CVexoBatchDlg::~CVexoBatchDlg() = default;

void CVexoBatchDlg::reject() {
  // Escape or the title bar's close during a run would leave the engine under a dead window.
  if (running_) return;
  QDialog::reject();
}

// The current model is dropped before the file is asked for, so cancelling the file dialog leaves
// no model loaded and the lists empty; the old path only seeds the dialog's start.
void CVexoBatchDlg::OnOpen() {
  const QString start = modelPath_;
  selected_ = nullptr;
  // batch_ holds a reference to *run_, so it goes first.
  batch_.reset();
  run_ = std::make_unique<vexorun::ModelRun>(&DiscardMessage);
  complete_ = false;
  FillCombos();
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Open");
  fd.filter = kOpenFilter;
  fd.defaultSuffix = QStringLiteral("vexoxml");
  fd.start = start;
  const QString chosen = vui::AskFileName(this, fd);
  if (!chosen.isEmpty()) LoadModel(chosen);
}

void CVexoBatchDlg::LoadFromCommandLine(const QStringList& words) {
  // With no words the current model stays as it is.
  if (words.isEmpty()) return;
  // A path with spaces may come as several words.
  QString path = words.join(QLatin1Char(' '));
  // A command line in double quotes names one path.
  if (path.startsWith(QLatin1Char('"')) && path.size() >= 2) path = path.mid(1, path.size() - 2);
  // A path that names no file is loaded too: the dialog then says so, with the path.
  LoadModel(path);
}

void CVexoBatchDlg::LoadModel(const QString& given) {
  // The engine's files and every variant's name are made from the model's path: a path relative
  // to the folder the program started in must not depend on it from here on.
  const QString path = given.isEmpty() ? given : QFileInfo(given).absoluteFilePath();
  // Everything from a previous model is cleared before loading, so each early return below leaves
  // an empty, incomplete dialog.
  complete_ = false;
  selected_ = nullptr;
  batch_.reset();
  run_ = std::make_unique<vexorun::ModelRun>(&DiscardMessage);
  timeText_.clear();
  time_->clear();
  modelPath_ = path;
  path_->setText(QDir::toNativeSeparators(path));
  simulation_->setEnabled(false);

  // The path reaches the engine as UTF-8, from toStdString.
  const vexorun::LoadResult loaded = run_->Load(path.toStdString());
  if (loaded.status == vexorun::LoadStatus::kNewerFormat) {
    msg_->setText(QString::fromStdString(
        plat::Format("Model saved in file format %d (newer than %d) - not loaded", loaded.format, 1)));
    FillCombos();
    return;
  }
  if (loaded.status == vexorun::LoadStatus::kFormatUnreadable) {
    msg_->setText(QStringLiteral("Model file format information cannot be read - not loaded"));
    FillCombos();
    return;
  }
  const QString shown = QDir::toNativeSeparators(path);
  // Gives the first load message with ": " in front, or nothing when there is none.
  auto firstMessage = [&] {
    return loaded.messages.empty() ? QString() : QStringLiteral(": ") + FromModel(loaded.messages.front());
  };
  switch (loaded.status) {
    case vexorun::LoadStatus::kUnreadable:
      msg_->setText(QStringLiteral("Model file not found or not readable: %1").arg(shown));
      FillCombos();
      return;
    case vexorun::LoadStatus::kParseFailed:
      msg_->setText(QStringLiteral("Model file %1 is not a model that can be read%2").arg(shown, firstMessage()));
      FillCombos();
      return;
    case vexorun::LoadStatus::kReadErrors:
      msg_->setText(QStringLiteral("Model file %1 has %2 read error(s) - not loaded%3")
                        .arg(shown)
                        .arg(loaded.messages.size())
                        .arg(firstMessage()));
      FillCombos();
      return;
    // Any other status goes on; only kLoaded is prepared, so any other status ends with "Model
    // incomplete".
    default:
      break;
  }
  if (loaded.status == vexorun::LoadStatus::kLoaded) {
    vexorun::PrepareSettings settings;
    settings.searchDatabase = false;
    // A weather file neither where the project names it nor beside it is the program's own
    // of that name, as the command-line runner finds it.
    settings.climateFolder = true;
    settings.weatherBesideModel = true;
    settings.host.runner = true;
    settings.host.showCommand = zandb::kShowMinimized;
    // The dialog receives the engine's progress calls (SetRange to StepIt) and UpdateData, which
    // shows the text the engine leaves in timeText_.
    settings.progress = this;
    settings.dialog = this;
    settings.remainingText = &timeText_;
    // complete_ comes only from Prepare; a batch is made even for an incomplete model, but
    // OnSimulation and the lists require complete_.
    complete_ = run_->Prepare(settings);
    batch_ = std::make_unique<vexobatch::Batch>(*run_);
    // The program's own message box (vui::InstallMessageBoxHook) for the engine's questions.
    batch_->AskWith([](plat::WindowHandle, std::string_view text, std::string_view caption, unsigned type) {
      return vui::MessageBox(nullptr, FromModel(std::string(text)), FromModel(std::string(caption)), type);
    });
  }
  // An incomplete model says what it lacks: the database or weather file and its path.
  QString why;
  if (!complete_ && !run_->Problem().empty()) why = QStringLiteral(": ") + FromModel(run_->Problem());
  // The program's standard database standing in for the project's is said with the file used.
  const QString note = complete_ && !run_->DatabaseNote().empty() ? QStringLiteral(": ") + FromModel(run_->DatabaseNote()) : QString();
  msg_->setText(complete_ ? QStringLiteral("Model complete") + note : QStringLiteral("Model incomplete") + why);
  FillCombos();
  UpdateSimulationEnabled();
}

void CVexoBatchDlg::FillCombos() {
  // Signals are blocked while the lists are rebuilt, so OnParamsChanged and OnElementChanged do
  // not run part-way; selected_ is therefore reset by hand at the end.
  const QSignalBlocker b1(params_), b2(element_);
  params_->clear();
  element_->clear();
  alternatives_->clear();
  ZanTotalModel* model = run_ ? run_->Model() : nullptr;
  // Parameter lists are offered only for a complete model holding a ParamList; otherwise params_
  // stays empty and UpdateSimulationEnabled finds no current index.
  auto* list = (complete_ && model) ? static_cast<ParamList*>(model->FindFirst(ParamList::kType)) : nullptr;
  if (list) {
    // "(None)" carries a null Params: choosing it runs the variants without writing results.
    AddSorted(params_, QString::fromLatin1(kNone), QVariant::fromValue<void*>(nullptr));
    if (STEPaggr* entries = list->HasParams())
      for (STEPlist* n = entries->First(); n; n = n->next)
        if (auto* p = static_cast<Params*>(n->value.inst))
          AddSorted(params_, FromModel(p->Name().c_str()), QVariant::fromValue<void*>(p));
    // findText looks for the exact text, so "(None)" is chosen wherever sorting placed it.
    params_->setCurrentIndex(params_->findText(QString::fromLatin1(kNone)));
  }
  AddSorted(element_, QString::fromLatin1(kNoElement));
  if (model) {
    for (STEPheader* h = model->Inst(); h; h = h->NextHead()) {
      auto* el = dynamic_cast<BuildingElement*>(h);
      if (!el) continue;
      const QString sfb = FromModel(el->Sfb().c_str());
      bool known = false;
      // An element is added only when no item's text starts with its SfB text, so elements sharing
      // a number appear once, under the first one's name.
      for (int i = 0; i < element_->count() && !known; ++i) known = element_->itemText(i).startsWith(sfb);
      if (!known) AddSorted(element_, sfb + QStringLiteral(" - ") + FromModel(el->Name().c_str()));
    }
  }
  element_->setCurrentIndex(element_->findText(QString::fromLatin1(kNoElement)));
  // The lists are filled even for an incomplete model but stay disabled.
  params_->setEnabled(complete_);
  element_->setEnabled(complete_);
  alternatives_->setEnabled(complete_);
  selected_ = nullptr;
}

void CVexoBatchDlg::OnParamsChanged() {
  // Each item carries its Params as a void pointer; "(None)" gives null.
  selected_ = static_cast<Params*>(params_->currentData().value<void*>());
  UpdateSimulationEnabled();
}

void CVexoBatchDlg::UpdateSimulationEnabled() {
  // currentIndex is -1 when params_ is empty, which keeps Simulation off for a model without
  // parameter lists.
  simulation_->setEnabled(complete_ && params_->currentIndex() >= 0 && !running_);
}

void CVexoBatchDlg::OnElementChanged() {
  alternatives_->setEnabled(true);
  alternatives_->clear();
  const QString text = element_->currentText();
  // The text before the first '.' is what the database is asked about: for "21.1 - Wall" that is
  // "21". "(No Selected)" has no dot, so the list stays empty.
  const int dot = text.indexOf(QLatin1Char('.'));
  if (dot <= 0 || !run_) return;
  std::string names;
  // The UTF-8 text from the combo is converted to Cp1252 before it reaches the database.
  run_->Database().GetElements(plat::Utf8ToCp1252(text.left(dot).toStdString()).c_str(), names);
  if (names.empty()) return;
  for (const std::string& name : SplitTabs(names)) {
    auto* item = new QListWidgetItem(FromModel(name), alternatives_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // Alternatives whose text begins with the combo's whole text start checked.
  for (int i = 0; i < alternatives_->count(); ++i)
    if (alternatives_->item(i)->text().startsWith(text)) alternatives_->item(i)->setCheckState(Qt::Checked);
}

// Reads the three number fields into first_deg_, step_deg_ and last_deg_; when dx.ok() is false
// the simulation does not start.
bool CVexoBatchDlg::ReadDialogData() {
  vui::DataExchange dx(true);
  dx.number(first_, first_deg_);
  dx.number(stepEdit_, step_deg_);
  dx.number(last_, last_deg_);
  return dx.ok();
}

void CVexoBatchDlg::OnSimulation() {
  // A click while a run goes on, or with a model that is not complete, does nothing.
  if (!complete_ || !batch_ || running_) return;
  if (!ReadDialogData()) return;
  vexobatch::BatchRequest request;
  request.rotation = rotation_->isChecked();
  request.first = first_deg_;
  request.step = step_deg_;
  request.last = last_deg_;
  // Element variation is asked for only when a real element is chosen; the combo text and the
  // marked alternatives go to the batch in Cp1252.
  if (element_->currentIndex() >= 0 && element_->currentText() != QString::fromLatin1(kNoElement)) {
    request.element = plat::Utf8ToCp1252(element_->currentText().toStdString());
    for (int i = 0; i < alternatives_->count(); ++i)
      if (alternatives_->item(i)->checkState() == Qt::Checked)
        request.marked.push_back(plat::Utf8ToCp1252(alternatives_->item(i)->text().toStdString()));
  }

  // running_ is set before Run, so reject and UpdateSimulationEnabled hold off for the whole call.
  running_ = true;
  for (QPushButton* b : {open_, exit_, simulation_}) b->setEnabled(false);
  stop_->setEnabled(true);
  msg_->setText(QStringLiteral("Simulation..."));
  variants_->clear();
  const auto began = std::chrono::steady_clock::now();
  // Run returns only after every variant has ended; ShowReport adds each variant's line as it
  // ends.
  reports_ = batch_->Run(request, selected_, [this](const vexobatch::VariantReport& r) { ShowReport(r); });
  // Each run shows its own time while it goes; at the end the batch's time stands.
  timeText_ = SimulationTimeText(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
  time_->setText(FromModel(timeText_));
  msg_->setText(QStringLiteral("Finished"));
  running_ = false;
  for (QPushButton* b : {open_, exit_}) b->setEnabled(true);
  stop_->setEnabled(false);
  UpdateSimulationEnabled();
}

void CVexoBatchDlg::ShowReport(const vexobatch::VariantReport& r) {
  // completeBaseName drops only the last suffix: "dir/house.a.vexoxml" gives "house.a".
  const QString name = QFileInfo(FromModel(r.variant.modelName)).completeBaseName();
  QString line = name;
  if (!r.variant.text.empty()) line += QStringLiteral("  ") + FromModel(r.variant.text);
  line += QStringLiteral(": ") + OutcomeText(r.outcome);
  // Reasons are already UTF-8, so unlike the model's texts they are not converted.
  if (!r.reason.empty()) line += QStringLiteral(" (") + QString::fromStdString(r.reason) + QStringLiteral(")");
  variants_->addItem(line);
  // Each note goes on its own line, indented four spaces, under its variant.
  for (const std::string& note : r.notes) variants_->addItem(QStringLiteral("    ") + QString::fromStdString(note));
  variants_->scrollToBottom();
}

void CVexoBatchDlg::OnStop() {
  // Batch::Stop does nothing when no batch is running.
  if (batch_) batch_->Stop();
}

void CVexoBatchDlg::OnAbout() {
  QDialog box(this);
  box.setWindowTitle(QStringLiteral("About VexoBatch"));
  const QString version = QCoreApplication::applicationVersion();
  // An unset application version shows as "?".
  auto* label = new QLabel(QStringLiteral("Version %1").arg(version.isEmpty() ? QStringLiteral("?") : version), &box);
  label->setObjectName(QStringLiteral("version"));
  auto* ok = new QPushButton(QStringLiteral("OK"), &box);
  connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
  auto* layout = new QVBoxLayout(&box);
  layout->addWidget(new QLabel(QStringLiteral("VexoBatch"), &box));
  layout->addWidget(label);
  layout->addWidget(ok);
  box.exec();
}

// ---- the engine's progress bar and remaining time -------------------------------------------

void CVexoBatchDlg::SetRange(int lower, int upper) { progress_->setRange(lower, upper); }
void CVexoBatchDlg::SetPos(int pos) { progress_->setValue(pos); }
// Kept for StepIt; the bar itself has no step.
void CVexoBatchDlg::SetStep(int step) { step_ = step; }
void CVexoBatchDlg::StepIt() {
  int next = progress_->value() + step_;
  // The classic control wraps round to its start when it passes the end.
  if (next > progress_->maximum()) next = progress_->minimum() + (next - progress_->maximum());
  // For a range of 0 to 100, value 95 and step 10, next is 105, which wraps to 0 + 5 = 5.
  progress_->setValue(next);
}
void CVexoBatchDlg::UpdateData(bool save) {
  // Only the display direction is served: the engine fills timeText_, set as remainingText in
  // Prepare's settings, and this shows it; a save request does nothing.
  if (!save) time_->setText(FromModel(timeText_));
}

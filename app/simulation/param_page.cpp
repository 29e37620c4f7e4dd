// The parameter lists page: named lists of result parameters kept in the project, composed
// from the parameters the project's log (and the logs of other projects beside it) recorded.
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "koda/step.h"
#include "koda/stepaggr.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/version.h"
#include "qorn5sheet.h"
#include "simpages.h"
#include "vexoui/questions.h"
#include "zanmdl/entities.h"

namespace vexo {

namespace {

constexpr const char* kSection = "Qorn5Settings";
// The index is a parameter's Group() value. The eight entries match the clamp to 0..7 on
// double-click, and 0 is used for logs without categories.
const char* const kCategories[] = {"(None)",      "Indoor Climate",          "Air Balance",     "Energy Balance",
                                   "Moisture Balance", "Ventilation Components", "Ventilation Air", "Tariff Distribution"};

// Widgets always hold Show'd text, and list lookups always use Model of the widget text; a null
// text shows as empty.
QString Show(const char* text) { return QString::fromStdString(plat::Utf8FromPathText(text ? text : "")); }
std::string Model(const QString& text) { return plat::PathTextFromUtf8(text.toStdString()); }

// This profile holds only LastParam, the name of the list last shown.
plat::Profile SettingsProfile() { return plat::Profile(plat::kMaker, "ZanView"); }

}  // namespace

CParamPage::CParamPage(CQorn5PropertySheet* sheet) : vui::PropertyPage(QStringLiteral("Parameters")), sheet_(sheet) {
  setObjectName("paramPage");
  setHelpTopic("qorn5\\qorn5_parametres.htm");
  auto* grid = new QGridLayout(this);
  groups_ = new QComboBox;
  groups_->setObjectName("groups");
  groups_->setToolTip(QStringLiteral("Select a section of results"));
  category_ = new QComboBox;
  category_->setObjectName("category");
  category_->setToolTip(QStringLiteral("Select a Group of Parameters"));
  for (const char* c : kCategories) category_->addItem(QString::fromLatin1(c));
  names_ = new QComboBox;
  names_->setObjectName("listName");
  names_->setEditable(true);
  names_->setInsertPolicy(QComboBox::NoInsert);
  names_->setToolTip(QStringLiteral("Name of actual parameterlist"));
  checks_ = new QListWidget;
  checks_->setObjectName("offered");
  checks_->setToolTip(QStringLiteral("Check the parameters to be included"));
  chosen_ = new QListWidget;
  chosen_->setObjectName("chosen");
  chosen_->setToolTip(QStringLiteral("Parameter list"));
  chosen_->setDragDropMode(QAbstractItemView::InternalMove);
  auto button = [](const char* name, const char* text, const char* tip) {
    auto* b = new QPushButton(QString::fromUtf8(text));
    b->setObjectName(name);
    b->setToolTip(QString::fromUtf8(tip));
    return b;
  };
  new_ = button("new", "New", "Create a new parameter list");
  copy_ = button("copy", "Copy", "Copy the actual parameter list");
  delete_ = button("delete", "Delete", "Delete the actual parameter list");
  import_ = button("import", "Open New Model", "Click to add parameters from another model");
  grid->addWidget(groups_, 0, 0);
  grid->addWidget(category_, 1, 0);
  grid->addWidget(checks_, 2, 0, 2, 1);
  grid->addWidget(import_, 4, 0);
  grid->addWidget(names_, 0, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(new_);
  row->addWidget(copy_);
  row->addWidget(delete_);
  grid->addLayout(row, 1, 1);
  grid->addWidget(chosen_, 2, 1, 3, 1);
  grid->setRowStretch(2, 1);

  // remembered_ is read once here and written back in the destructor.
  remembered_ = QString::fromStdString(plat::Utf8FromPathText(SettingsProfile().GetProfileString(kSection, "LastParam")));

  // filling_ is set while the page refills its own widgets, so these handlers act only on user
  // changes.
  connect(groups_, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) fillChecks();
  });
  connect(category_, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) fillChecks();
  });
  connect(checks_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (!filling_) toggled(item);
  });
  // The first keystroke records which list is being renamed, which marks a rename as pending until
  // finishRename.
  connect(names_->lineEdit(), &QLineEdit::textEdited, this, [this] {
    if (renameIndex_ < 0) renameIndex_ = names_->currentIndex();
  });
  connect(names_->lineEdit(), &QLineEdit::editingFinished, this, [this] { finishRename(); });
  connect(names_, &QComboBox::activated, this, [this](int index) { takeList(index); });
  connect(chosen_->model(), &QAbstractItemModel::rowsMoved, this, [this] {
    // The order shown becomes the order of the chosen parameters.
    int seq = 0;
    // Names no longer offered are skipped and take no sequence number. StoreCurrent then writes
    // the new order into the project's list.
    for (int i = 0; i < chosen_->count(); ++i)
      if (Parameter* p = sheet_->parameters().Find(Model(chosen_->item(i)->text()).c_str())) p->Seq(seq++);
    sheet_->parameters().Sort();
    StoreCurrent();
    sheet_->setModified();
  });
  connect(chosen_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    // Moves the left side to where the parameter is offered: its log, its category and its row. A
    // name no log offers does nothing. fillChecks is called directly because neither index may
    // have changed, and so neither handler would run.
    ParmObject* o = offered_.Find(Model(item->text()).c_str());
    if (!o) return;
    const int g = groups_->findText(Show(o->ParentId()));
    if (g >= 0) groups_->setCurrentIndex(g);
    category_->setCurrentIndex(std::clamp(o->Group(), 0, 7));
    fillChecks();
    for (int i = 0; i < checks_->count(); ++i)
      if (checks_->item(i)->text() == item->text()) checks_->setCurrentRow(i);
  });
  connect(new_, &QPushButton::clicked, this, [this] { OnNew(); });
  connect(copy_, &QPushButton::clicked, this, [this] { OnCopy(); });
  connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(import_, &QPushButton::clicked, this, [this] { OnImport(); });
}

CParamPage::~CParamPage() { SettingsProfile().WriteProfileString(kSection, "LastParam", Model(remembered_)); }

// While running, redirects to the simulation page. Otherwise the page rebuilds from the model each
// time it is activated.
bool CParamPage::onSetActive() {
  if (sheet_->running) {
    sheet_->sendTo(sheet_->simulationIndex());
    return vui::PropertyPage::onSetActive();
  }
  active_ = true;
  fill();
  return vui::PropertyPage::onSetActive();
}

// Forgets every pointer into the model (lists, current list, offered logs) and empties the
// widgets. When active, it first remembers the shown list's name for the next fill.
void CParamPage::dropModel() {
  if (active_ && current_) remembered_ = Show(current_->Name().c_str());
  current_ = nullptr;
  lists_ = nullptr;
  renameIndex_ = -1;
  filling_ = true;
  names_->clear();
  checks_->clear();
  chosen_->clear();
  filling_ = false;
  offered_.Delete();
  enableControls();
}

// Outside the page's active time nothing is read; onSetActive fills it.
void CParamPage::showModel(bool renewed) {
  if (!active_) return;  // the page reads the model when it is shown
  // The same project: the list shown stays the current one, found again by its name.
  if (!renewed && names_->currentIndex() >= 0) remembered_ = names_->itemText(names_->currentIndex());
  renameIndex_ = -1;
  fill();
}

// The project's lists and the parameters its log (and the logs the lists name) offers.
void CParamPage::fill() {
  // lists_ is cleared so takeLists looks the record up again. current_ starts as the first list;
  // fillNames replaces it with the list named remembered_ if one matches.
  lists_ = nullptr;
  takeLists(false);
  current_ = lists_ && lists_->First() ? static_cast<Params*>(lists_->First()->value.inst) : nullptr;
  fillNames(true);
  renameIndex_ = -1;

  offered_.Delete();
  // The open log's entries are offered under their own ids with position i and their group.
  LogFile* log = sheet_->hourTable().Log();
  if (log->IsOpen())
    for (int i = 0; i < log->Zones(); ++i) offered_.Insert(log->Entry(i).Id(), i, log->Entry(i).group);
  // Parameters of other projects' logs that the lists name are offered too.
  for (STEPlist* n = lists_ ? lists_->First() : nullptr; n && log->IsOpen(); n = n->next) {
    auto* params = static_cast<Params*>(n->value.inst);
    for (STEPlist* t = params && params->Param() ? params->Param()->First() : nullptr; t; t = t->next) {
      std::string name;
      // Texts naming no log, texts already offered, and texts naming the open log are skipped.
      // Each other log is imported once, from the open log's folder as "<name>.g97".
      if (!t->value.text || !ParameterList::LogName(t->value.text, name)) continue;
      if (offered_.Find(t->value.text) || plat::EqualNoCase(name, log->Model())) continue;
      if (!offered_.FindPath(name.c_str())) Import(log->Path() + name + ".g97");
    }
  }
  // The log selector stays disabled when nothing is logged.
  groups_->setEnabled(log->IsOpen() && log->Zones() > 0);
  filling_ = true;
  // The category is reset under filling_, and fillGroups then refills the checks once.
  category_->setCurrentIndex(0);
  filling_ = false;
  fillGroups();
  loadCurrent(true);
}

// The project's output lists; the record that holds them is made for a list the user makes.
STEPaggr* CParamPage::takeLists(bool make) {
  // Returns the cached lists when present. With make false no record is created, and a record
  // without an aggregate yields null. With make true, a missing ParamList gets an automatic id and
  // an empty aggregate.
  ZanTotalModel* model = sheet_->model();
  if (lists_ || !model) return lists_;
  auto* list = static_cast<ParamList*>(model->FindFirst(ParamList::kType));
  if (!list && make) {
    CurrentModel(model);
    list = new ParamList(model);
    list->Id(AutoId(ParamList::kType, "ParamList"));
  }
  if (list && !list->HasParams() && make) list->HasParams(new STEPaggr);
  lists_ = list ? list->HasParams() : nullptr;
  return lists_;
}

// Every tick and every move of the chosen parameters is in the project already: only a name
// being typed is left to take.
bool CParamPage::commit() {
  // Inactive pages have nothing to finish.
  if (!active_) return true;
  finishRename();
  return true;
}

// Leaving releases the lists and offered logs. The next fill rebuilds them and finds the list
// again through remembered_.
bool CParamPage::onKillActive() {
  active_ = false;
  finishRename();
  if (current_) remembered_ = Show(current_->Name().c_str());
  current_ = nullptr;
  lists_ = nullptr;
  offered_.Delete();
  return vui::PropertyPage::onKillActive();
}

// Each item carries its Params pointer, so sorting by name keeps the link to its list. If two
// lists share the remembered name, the later one in the aggregate becomes current.
void CParamPage::fillNames(bool byRemembered) {
  filling_ = true;
  names_->clear();
  for (STEPlist* n = lists_ ? lists_->First() : nullptr; n; n = n->next) {
    auto* p = static_cast<Params*>(n->value.inst);
    if (!p) continue;
    const QString name = Show(p->Name().c_str());
    names_->addItem(name, QVariant::fromValue<void*>(p));
    if (byRemembered && name == remembered_) current_ = p;
  }
  names_->model()->sort(0);
  names_->setCurrentIndex(current_ ? names_->findData(QVariant::fromValue<void*>(current_)) : -1);
  filling_ = false;
  enableControls();
}

// Every listed control needs a current list; the log selector and New stay as they are.
void CParamPage::enableControls() {
  const bool on = current_ != nullptr;
  for (QWidget* w : std::initializer_list<QWidget*>{checks_, chosen_, category_, import_, names_, copy_, delete_})
    w->setEnabled(on);
}

// A pending rename is finished first, while current_ still points at the list it was typed for.
void CParamPage::takeList(int index) {
  if (filling_) return;
  finishRename();
  current_ = static_cast<Params*>(names_->itemData(index).value<void*>());
  loadCurrent(true);
}

// Copies the current list's texts into the sheet's parameter list, each with its log position.
// Texts no log offers and duplicates are left out. With clear false the sheet's list keeps what it
// holds, which OnCopy relies on.
void CParamPage::loadCurrent(bool clear) {
  ParameterList& list = sheet_->parameters();
  if (clear) list.Clean();
  if (current_) {
    for (STEPlist* t = current_->Param() ? current_->Param()->First() : nullptr; t; t = t->next)
      if (ParmObject* o = t->value.text ? offered_.Find(t->value.text) : nullptr)
        if (!list.Find(t->value.text)) list.Add(t->value.text, o->Pos());
    filling_ = true;
    names_->setCurrentIndex(names_->findData(QVariant::fromValue<void*>(current_)));
    filling_ = false;
  }
  fillChecks();
  fillChosen();
}

void CParamPage::StoreCurrent() {
  // Without a log nothing is offered: storing the (empty) shown list would wipe the project's.
  if (!current_ || !sheet_->hourTable().Log()->IsOpen()) return;
  // Example: shown A, B with stored A, X, B where X is not offered gives the new stored list A, B,
  // X.
  auto* texts = new STEPtextAggr;
  ParameterList& list = sheet_->parameters();
  list.Clean();
  for (int i = 0; i < chosen_->count(); ++i) {
    const std::string text = Model(chosen_->item(i)->text());
    ParmObject* o = text.empty() ? nullptr : offered_.Find(text.c_str());
    if (!o) continue;
    list.Add(text.c_str(), o->Pos());
    texts->Append(text.c_str());
  }
  // What the logs do not offer (an object renamed since the run, a log gone) cannot be shown,
  // so the user never took it out: it stays in the list, after what the page shows.
  for (STEPlist* t = current_->Param() ? current_->Param()->First() : nullptr; t; t = t->next)
    if (t->value.text && *t->value.text && !offered_.Find(t->value.text)) texts->Append(t->value.text);
  // The old aggregate is deleted here before the new one is handed to the list.
  delete current_->Param();
  current_->Param(texts);
}

// Builds one entry per offered log, each carrying its ParmObjectList pointer. reselect keeps the
// selected log after an import; an empty or unfound name selects the first, and none leaves -1.
void CParamPage::fillGroups(const QString& reselect) {
  filling_ = true;
  groups_->clear();
  for (ParmObjectList* g = offered_.First(); g; g = g->Next())
    groups_->addItem(Show(g->Id()), QVariant::fromValue<void*>(g));
  groups_->model()->sort(0);
  const int at = reselect.isEmpty() ? 0 : groups_->findText(reselect);
  groups_->setCurrentIndex(groups_->count() ? std::max(at, 0) : -1);
  filling_ = false;
  fillChecks();
}

// Lists the chosen log's parameters of the chosen category, each checked when the sheet's list
// holds it. A log with categories never shows category 0, which becomes 1; a log without them is
// forced to 0 and the selector disabled.
void CParamPage::fillChecks() {
  filling_ = true;
  checks_->clear();
  auto* group = static_cast<ParmObjectList*>(groups_->currentData().value<void*>());
  if (group) {
    if (group->Groups() > 0) {
      category_->setEnabled(current_ != nullptr);
      if (category_->currentIndex() <= 0) category_->setCurrentIndex(1);
    } else {
      category_->setCurrentIndex(0);
      category_->setEnabled(false);
    }
    const int category = category_->currentIndex();
    for (ParmObject* o = group->First(); o; o = o->Next()) {
      if (o->Group() != category) continue;
      auto* item = new QListWidgetItem(Show(o->Id()));
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(sheet_->parameters().Find(o->Id()) ? Qt::Checked : Qt::Unchecked);
      item->setData(Qt::UserRole, o->Pos());
      checks_->addItem(item);
    }
  }
  filling_ = false;
}

// Rebuilds the right side from the sheet's list and renumbers Seq from 0 in that order.
void CParamPage::fillChosen() {
  filling_ = true;
  chosen_->clear();
  int seq = 0;
  for (Parameter* p = sheet_->parameters().First(); p; p = p->Next()) {
    chosen_->addItem(Show(p->Id()));
    p->Seq(seq++);
  }
  filling_ = false;
}

// A tick that already matches the list changes nothing in it. An added name also needs an offered
// entry for its position.
void CParamPage::toggled(QListWidgetItem* item) {
  if (!current_) return;
  const std::string text = Model(item->text());
  ParameterList& list = sheet_->parameters();
  const bool held = list.Find(text.c_str()) != nullptr;
  if (held && item->checkState() != Qt::Checked) list.Remove(text.c_str());
  if (!held && item->checkState() == Qt::Checked)
    if (ParmObject* o = offered_.Find(text.c_str())) list.Add(text.c_str(), o->Pos());
  fillChosen();
  // The project's list follows every tick: a save or a run never meets an older one.
  StoreCurrent();
  sheet_->setModified();
}

// Renames the current list with the typed text and re-sorts the names. Without a pending rename or
// a list, it only clears the pending mark.
void CParamPage::finishRename() {
  if (renameIndex_ < 0 || !current_) {
    renameIndex_ = -1;
    return;
  }
  const QString name = names_->currentText();
  current_->Name(Model(name).c_str());
  fillNames(false);
  sheet_->setModified();
  renameIndex_ = -1;
}

// Creates the lists record when needed. The new list is named by its id, goes first, becomes
// current and starts empty.
void CParamPage::OnNew() {
  if (!sheet_->model() || !takeLists(true)) return;
  finishRename();
  CurrentModel(sheet_->model());
  auto* p = new Params(sheet_->model());
  p->Id(AutoId(Params::kType, "Param"));
  p->Name(p->Id());
  lists_->Prepend(p);
  current_ = p;
  fillNames(false);
  loadCurrent(true);
  sheet_->setModified();
}

// The copy's id and name are both "Copy of <name>", and its texts include those no log offers.
void CParamPage::OnCopy() {
  if (!current_ || !lists_) return;
  finishRename();
  CurrentModel(sheet_->model());
  auto* p = new Params(sheet_->model());
  const std::string name = plat::Format("Copy of %s", current_->Name().c_str());
  p->Id(name.c_str());
  p->Name(name.c_str());
  // A new list comes with its own empty text list.
  if (!p->Param()) p->Param(new STEPtextAggr);
  for (STEPlist* t = current_->Param() ? current_->Param()->First() : nullptr; t; t = t->next)
    if (t->value.text) p->Param()->Append(t->value.text);
  lists_->Prepend(p);
  current_ = p;
  fillNames(false);
  // The shown parameters stay: the next store writes them into the copy.
  loadCurrent(false);
  sheet_->setModified();
}

// Only a Yes answer deletes. The list leaves the aggregate and the model before being freed, and
// the first remaining list, or none, becomes current.
void CParamPage::OnDelete() {
  if (!current_ || !lists_) return;
  if (plat::MessageBox(sheet_->host().mainWindow, plat::Format("Delete '%s'", current_->Name().c_str()), "",
                       plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
    return;
  lists_->Delete(current_);
  if (ZanTotalModel* m = sheet_->model()) m->RmInst(current_);
  delete current_;
  current_ = lists_->First() ? static_cast<Params*>(lists_->First()->value.inst) : nullptr;
  fillNames(false);
  loadCurrent(true);
  sheet_->setModified();
}

// The chosen log must have a name under 64 characters (63 is allowed), must not be the open log,
// and must sit in the open log's folder. A log already offered under that name is not imported
// again.
void CParamPage::OnImport() {
  LogFile* log = sheet_->hourTable().Log();
  if (!log->IsOpen()) return;
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Open qorn5 log file");
  fd.filter = "qorn5 result log (*.g97)|*.g97||";
  fd.defaultSuffix = QStringLiteral("g97");
  fd.start = Show((log->Path() + log->Model()).c_str());
  const QString chosen = vui::AskFileName(this, fd);
  if (chosen.isEmpty()) return;
  const std::string name = Model(QFileInfo(chosen).completeBaseName());
  const plat::WindowHandle w = sheet_->host().mainWindow;
  if (name.size() >= 64) {
    plat::MessageBox(w, plat::Format("Model name '%s' is more than %d characters", name.c_str(), 63), "", plat::MB_ICONERROR);
    return;
  }
  if (plat::EqualNoCase(name, log->Model())) {
    plat::MessageBox(w, "The selected file is the current open log", "", plat::MB_ICONERROR);
    return;
  }
  // The open log's folder is obtained as the absolute path of "<log path>.".
  if (QFileInfo(chosen).absolutePath() != QFileInfo(Show((log->Path() + ".").c_str())).absoluteFilePath()) {
    plat::MessageBox(w, plat::Format("The selected file must be located in the folder '%s' like the current log",
                                     log->Path().c_str()),
                     "", plat::MB_ICONERROR);
    return;
  }
  if (!offered_.FindPath(name.c_str()) && !Import(Model(chosen)))
    plat::MessageBox(w, "The selected file is not a qorn5 log file", "", plat::MB_ICONERROR);
}

// Offers each entry as "<model>@<id>"; for example, model "House" and entry "Zone1" give
// "House@Zone1". Returns false when the file does not open, and refreshes the logs keeping the
// selected one.
bool CParamPage::Import(const std::string& path) {
  LogFile other;
  if (!other.Open(path, 0)) return false;
  for (int i = 0; i < other.Zones(); ++i)
    offered_.Insert(plat::Format("%s@%s", other.Model().c_str(), other.Entry(i).Id()).c_str(), i, other.Entry(i).group);
  other.Close();
  fillGroups(groups_->currentText());
  return true;
}

}  // namespace vexo

/*
 * Provides what every property window shares: text and number conversion, model list helpers, the
 * PropertyHost's default answers (each ends in a frame refresh or does nothing) and the PropDialog
 * base. Two function-local statics hold state across windows: the one remembered window, which
 * ShowAsPropertyWindow sets and ClosePropertyWindow closes, and the list of modeless windows,
 * which TrackPropertyWindow grows and CloseAllPropertyWindows empties. A subclass builds its
 * layout with addGrid, addGroup and addEdit, fills its fields with updateData(false), and on OK
 * runs onOK, which reads the fields back through exchange and closes the window only when every
 * check passed.
 */
#include "props_base.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

#include "platform/text.h"
#include "vexoui/propertysheet.h"

namespace vexo {
namespace {

// Made on first use, so the order of static initialisation across files doesn't matter; QPointer
// turns null once the window is deleted, so CurrentPropertyWindow returns null rather than a
// deleted window.
QPointer<QWidget>& Remembered() {
  static QPointer<QWidget> window;
  return window;
}

// Entries go null as their windows are deleted; TrackPropertyWindow prunes them before it adds a
// new one.
std::vector<QPointer<QWidget>>& OpenWindows() {
  static std::vector<QPointer<QWidget>> windows;
  return windows;
}

}  // namespace

// ---- Helpers ---------------------------------------------------------------------------

QString ModelText(const char* text) { return QString::fromStdString(plat::Utf8FromPathText(text ? text : "")); }
std::string ToModelText(const QString& text) { return plat::PathTextFromUtf8(text.toStdString()); }
// Measures first: snprintf with a null buffer returns the needed length, e.g. format "Zone %s"
// with text "A1" gives 7. The buffer is passed as size()+1 because snprintf writes a closing zero,
// which std::string has room for past size(). A negative length (a format error) gives an empty
// string.
std::string Printf(const char* format, const char* text) {
  const int n = std::snprintf(nullptr, 0, format, text);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) std::snprintf(out.data(), out.size() + 1, format, text);
  return out;
}

// %g keeps six significant digits and drops trailing zeros: 2.50 shows as 2.5, 1234567 as
// 1.23457e+06.
QString Lg(double value) { return QString::asprintf("%g", value); }

double ReadLoose(const QString& text) {
  // The leading number of the text, as strtod reads it in the classic form; 0 when none.
  const std::string s = text.trimmed().toStdString();
  // strtod stops at the first character it can't use: "12.5 m" gives 12.5, and "abc" or an empty
  // text gives 0.
  return std::strtod(s.c_str(), nullptr);
}

// The list GetSTEPaggr returns is freed here after its members are copied out: first its nodes
// with DeleteSTEPlist, then the list itself.
std::vector<STEPheader*> Instances(STEPmodel* model, int type, int depth) {
  std::vector<STEPheader*> out;
  if (!model) return out;
  STEPaggr* list = model->GetSTEPaggr(type, depth);
  for (STEPlist* n = list ? list->First() : nullptr; n; n = n->next)
    if (n->value.inst) out.push_back(n->value.inst);
  if (list) {
    DeleteSTEPlist(&list->first);
    delete list;
  }
  return out;
}

// Unlike Instances, this only reads the list and leaves it in place.
std::vector<STEPheader*> Members(const STEPaggr* list) {
  std::vector<STEPheader*> out;
  for (STEPlist* n = list ? list->First() : nullptr; n; n = n->next)
    if (n->value.inst) out.push_back(n->value.inst);
  return out;
}

// When the model has no project, the model is made current and a project is created, so a window
// that asks for the project can add one to the model.
ZanProject* ProjectOf(STEPmodel* model) {
  if (!model) return nullptr;
  if (auto* p = static_cast<ZanProject*>(model->FindFirst(ZanProject::kType))) return p;
  CurrentModel(model);
  return new ZanProject(model);
}

// ---- The host's default answers ---------------------------------------------------------

void PropertyHost::SetItemText(STEPheader*, const std::string&) { UpdateTree(nullptr); }
// The icon and system-change answers do nothing by default; text, system and site changes rebuild
// the whole tree through UpdateTree.
void PropertyHost::SetItemIcon(STEPheader*, int) {}
void PropertyHost::SystemChanged(System*) {}
void PropertyHost::SystemAdded(STEPheader*, System*, const std::string&) { UpdateTree(nullptr); }
void PropertyHost::SystemRemoved(STEPheader*, System*) { UpdateTree(nullptr); }
// Without `select` the default does nothing; with it, and with a frame, the object becomes the
// frame's current one.
void PropertyHost::ShowObject(STEPheader* object, bool select) {
  if (select && frame_) frame_->SetCurrentObject(object);
}
// Every default tree change ends here as a tree rebuild without a recompute.
void PropertyHost::UpdateTree(STEPheader*) { RefreshViews(true, false); }
void PropertyHost::RefreshViews(bool rebuildTree, bool recompute) {
  if (frame_) frame_->RefreshViews(rebuildTree, recompute);
}
// Repainting the plan becomes a refresh with neither a tree rebuild nor a recompute.
void PropertyHost::RepaintPlan() { RefreshViews(false, false); }
void PropertyHost::SiteWeatherChanged(Site*) { UpdateTree(nullptr); }
void PropertyHost::SiteGroundChanged(Site*, Ground*) { UpdateTree(nullptr); }

// ---- The remembered property window -----------------------------------------------------

QWidget* ShowAsPropertyWindow(QWidget* window) {
  // A new window replaces the remembered one without closing it.
  Remembered() = window;
  window->show();
  return window;
}

// Deleted windows are pruned before the new one is added, so the list doesn't keep growing with
// dead entries.
void TrackPropertyWindow(QWidget* window) {
  auto& all = OpenWindows();
  std::erase_if(all, [](const QPointer<QWidget>& w) { return w.isNull(); });
  all.emplace_back(window);
}

// The list is swapped out before the closing starts, so the loop runs over a private list that
// tracking during the closes can't change, and the shared list starts empty. Hidden windows are
// skipped.
void CloseAllPropertyWindows() {
  std::vector<QPointer<QWidget>> all;
  all.swap(OpenWindows());
  for (QPointer<QWidget>& w : all)
    if (w && w->isVisible()) w->close();
}

QWidget* CurrentPropertyWindow() { return Remembered().data(); }

// Close, not reject: a modeless PropDialog's closeEvent accepts without writing anything back.
void ClosePropertyWindow() {
  if (QWidget* w = Remembered().data()) w->close();
}

// ---- Dialog -------------------------------------------------------------------------------

PropDialog::PropDialog(const PropertyContext& context, const QString& title, const char* helpTopic, bool modal)
    : QDialog(context.parent), context_(context), help_(helpTopic), modal_(modal) {
  // A host is made only when the opener gave none; ownHost_ keeps it alive as long as the dialog,
  // and host_ points at whichever host applies.
  if (!context_.host) ownHost_ = MakePropertyHost(context_);
  host_ = context_.host ? context_.host : ownHost_.get();
  setWindowTitle(title);
  if (!modal_) {
    TrackPropertyWindow(this);
    // A tool window beside the main frame, as the dialogs that live beside the tree.
    if (context.parent) setWindowFlag(Qt::Tool);
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
  }
  auto* outer = new QVBoxLayout(this);
  body_ = new QVBoxLayout;
  outer->addLayout(body_);
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons_->button(QDialogButtonBox::Ok)->setObjectName("ok");
  buttons_->button(QDialogButtonBox::Cancel)->setObjectName("cancel");
  connect(buttons_, &QDialogButtonBox::accepted, this, &PropDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &PropDialog::reject);
  outer->addWidget(buttons_);
}

PropDialog::~PropDialog() = default;

// Each pass gets a new DataExchange, so a failure in an earlier pass doesn't carry over;
// exchange() names the fields.
bool PropDialog::updateData(bool saving) {
  vui::DataExchange dx(saving);
  exchange(dx);
  return dx.ok();
}

// When onOK returns false, the window stays open. A modeless window closes instead of calling
// QDialog::accept, so its closeEvent runs and it is deleted.
void PropDialog::accept() {
  if (!onOK()) return;
  if (modal_) QDialog::accept();
  else close();
}

void PropDialog::reject() {
  if (modal_) QDialog::reject();
  else close();
}

void PropDialog::keyPressEvent(QKeyEvent* event) {
  // F1 is consumed only when there is a help topic and the request was posted; otherwise the key
  // goes to QDialog, where Escape still rejects.
  if (event->key() == Qt::Key_F1 && help_ && vui::PostHelpRequest(help_)) return;
  QDialog::keyPressEvent(event);
}

void PropDialog::closeEvent(QCloseEvent* event) {
  if (modal_) {
    QDialog::closeEvent(event);
    return;
  }
  event->accept();
  // QDialog's own closing keeps the object; a modeless window goes with its window.
  if (testAttribute(Qt::WA_DeleteOnClose)) deleteLater();
}

// With no frame or no model, no step is recorded.
void PropDialog::pushUndo(const std::string& description) {
  if (frame() && frame()->Model()) frame()->Undo().Push(frame()->Model(), description.c_str());
}

QGridLayout* PropDialog::addGrid() {
  auto* grid = new QGridLayout;
  body_->addLayout(grid);
  return grid;
}

QGridLayout* PropDialog::addGroup(const QString& title, const char* name) {
  auto* box = new QGroupBox(title, this);
  if (name) box->setObjectName(name);
  auto* grid = new QGridLayout(box);
  body_->addWidget(box);
  return grid;
}

// The label goes in `column` and the edit in column+1; as the edit's buddy, the label's mnemonic
// focuses the edit. An empty label leaves its cell free.
QLineEdit* PropDialog::addEdit(QGridLayout* grid, int row, const QString& label, const char* name, int column) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(name);
  if (!label.isEmpty()) {
    auto* l = new QLabel(label, this);
    l->setBuddy(edit);
    grid->addWidget(l, row, column);
  }
  grid->addWidget(edit, row, column + 1);
  return edit;
}

// Computed values are shown as selectable labels; a span of 2 covers both the label column and the
// edit column.
QLabel* PropDialog::addText(QGridLayout* grid, int row, const char* name, const QString& text, int column, int span) {
  auto* l = new QLabel(text, this);
  l->setObjectName(name);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid->addWidget(l, row, column, 1, span);
  return l;
}

// The name edit takes at most 63 characters; the entity name goes in row 1, column 1, under the
// edit.
void PropDialog::addNameRow(STEPheader* object, const char* editName) {
  QGridLayout* g = addGrid();
  nameEdit_ = addEdit(g, 0, QStringLiteral("Name"), editName);
  nameEdit_->setMaxLength(63);
  entityText_ = addText(g, 1, "entityName", ModelText(object ? object->EntityName() : ""), 1, 1);
}

}  // namespace vexo

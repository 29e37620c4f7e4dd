// The model's defaults sheet: default building elements and finishes, the design values of the
// heat-loss calculation and the project description.
#include "props_defaults.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <type_traits>
#include <variant>

#include "vexoui/dragdrop.h"
#include "vexoui/messages.h"
#include "vexoui/questions.h"

namespace vexo {

// Eleven rows in display order. The row index is both the list's item index and the objects_
// index. Kind 0 takes a construction element, 1 a completion element and 2 a finish material, as
// Drop checks.
const DefaultRow kDefaultRows[11] = {
    {"ExtConstruction", 0, &Defaults::ext_construction}, {"IntConstruction", 0, &Defaults::int_construction},
    {"ExtWindoor", 1, &Defaults::ext_completion},       {"IntWindoor", 1, &Defaults::int_completion},
    {"ExtConstFinish", 2, &Defaults::ext_finish},       {"IntConstFinish", 2, &Defaults::int_finish},
    {"Roof", 0, &Defaults::roof},                       {"IntFloor", 0, &Defaults::int_floor},
    {"ExtFloor", 0, &Defaults::ext_floor},              {"ExtWindoorFinish", 2, &Defaults::ext_wd_finish},
    {"IntWindoorFinish", 2, &Defaults::int_wd_finish},
};

// attribute holds one of several member pointers to different element types; visit reads whichever
// one it holds as a STEPheader*.
STEPheader* DefaultRow::get(Defaults* d) const {
  return std::visit([d](auto member) -> STEPheader* { return d->*member; }, attribute);
}

// The object is cast to the member's own pointer type; Drop admits only objects whose type matches
// the row's kind, and OnDelete stores null.
void DefaultRow::set(Defaults* d, STEPheader* object) const {
  std::visit(
      [d, object](auto member) {
        using T = std::remove_reference_t<decltype(d->*member)>;
        d->*member = static_cast<T>(object);
      },
      attribute);
}

// Compares exact types, so a subtype of either element type doesn't match; kind 2 never matches
// here.
bool IsBuildingElementKind(const STEPheader* object, int kind) {
  if (!object) return false;
  return (object->Type() == ConstructionElement::kType && kind == 0) ||
         (object->Type() == CompletionElement::kType && kind == 1);
}

namespace {

// The sheet's offset from its parent's top-left corner, kept across sheets so a new sheet opens
// where the last one was moved to.
QPoint& RememberedOffset() {
  static QPoint offset;
  return offset;
}
// Goes null once the sheet is deleted on close, and OpenDefaults then builds a new one.
QPointer<CDefaultSheet>& OpenSheet() {
  static QPointer<CDefaultSheet> sheet;
  return sheet;
}

// Empty for an object that is neither a building element nor a material; NameOf does the same.
QString SfbOf(STEPheader* o) {
  if (auto* e = As<BuildingElement>(o)) return ModelText(e->Sfb());
  if (auto* m = As<Material>(o)) return ModelText(m->Sfb());
  return {};
}
QString NameOf(STEPheader* o) {
  if (auto* e = As<BuildingElement>(o)) return ModelText(e->Name());
  if (auto* m = As<Material>(o)) return ModelText(m->Name());
  return {};
}

}  // namespace

// ---- The drop list ---------------------------------------------------------------------------

CDropListCtrl::CDropListCtrl(QWidget* parent) : QTreeWidget(parent), endpoint_(new vui::MessageEndpoint(this)) {
  setObjectName("elements");
  setRootIsDecorated(false);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setHeaderLabels({QStringLiteral("Element"), QStringLiteral("Sfb"), QStringLiteral("Name")});
  // Posted by the components database window's drag list: the row under the drop point and
  // the dropped object.
  endpoint_->on(plat::RegisterWindowMessage(vui::msg::kDragListCtrlDrop), [this](plat::WParam w, plat::LParam l) {
    emit dropped(static_cast<int>(w), reinterpret_cast<STEPheader*>(l));
    return plat::LResult(0);
  });
}

// The endpoint's native handle, where a drag list outside Qt's drag and drop posts its drop
// message.
plat::WindowHandle CDropListCtrl::handle() const { return endpoint_->handle(); }

void CDropListCtrl::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(vui::kModelObjectMime)) event->acceptProposedAction();
}
// The move must be accepted as well, or Qt doesn't offer the drop.
void CDropListCtrl::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasFormat(vui::kModelObjectMime)) event->acceptProposedAction();
}
void CDropListCtrl::dropEvent(QDropEvent* event) {
  std::optional<vui::DraggedObject> d = vui::ReadObjectMime(event->mimeData());
  QTreeWidgetItem* item = itemAt(event->position().toPoint());
  // A drop below the last row gives -1, and an unreadable payload gives a null object; Drop beeps
  // on either.
  emit dropped(item ? indexOfTopLevelItem(item) : -1, d ? reinterpret_cast<STEPheader*>(d->object) : nullptr);
  event->acceptProposedAction();
}

// The widths add up to 4/3 of the viewport: 300 px gives 100, 100 and 200.
void CDropListCtrl::resizeEvent(QResizeEvent* event) {
  QTreeWidget::resizeEvent(event);
  const int w = viewport()->width();
  setColumnWidth(0, w / 3);
  setColumnWidth(1, w / 3);
  setColumnWidth(2, 2 * w / 3);
}

// ---- Pages -----------------------------------------------------------------------------------

CDefBuildElemPage::CDefBuildElemPage(CDefaultSheet* sheet) : vui::PropertyPage(QStringLiteral("BuildingElement")), sheet_(sheet) {
  setHelpTopic("kestra\\kestra-standard_constructions.htm");
  auto* v = new QVBoxLayout(this);
  list_ = new CDropListCtrl(this);
  v->addWidget(list_);
  auto* del = new QPushButton(QStringLiteral("Delete"), this);
  del->setObjectName("delete");
  v->addWidget(del, 0, Qt::AlignLeft);
  connect(del, &QPushButton::clicked, this, &CDefBuildElemPage::OnDelete);
  connect(list_, &CDropListCtrl::dropped, this, &CDefBuildElemPage::Drop);
}

// Rebuilds all eleven rows from the model's Defaults. With no Defaults object, the rows show only
// their labels and every objects_ entry is null.
void CDefBuildElemPage::onInitPage() {
  Defaults* d = sheet_->defaults;
  objects_.assign(11, nullptr);
  list_->clear();
  for (int r = 0; r < 11; ++r) {
    auto* item = new QTreeWidgetItem(list_, {QString::fromLatin1(kDefaultRows[r].label)});
    if (d) objects_[r] = kDefaultRows[r].get(d);
    if (objects_[r]) {
      item->setText(1, SfbOf(objects_[r]));
      item->setText(2, NameOf(objects_[r]));
    }
  }
}

// A null object, a row outside 0..10 or an object of the wrong kind beeps and changes nothing.
// Example: a FinishMaterial dropped on row 0 (kind 0) is not a BuildingElement, so fits = (its
// type is FinishMaterial and kind == 2) = false.
bool CDefBuildElemPage::Drop(int row, STEPheader* object) {
  if (!object || row < 0 || row >= 11) {
    vui::Beep();
    return false;
  }
  const int kind = kDefaultRows[row].kind;
  const bool fits = object->IsKindOf(BuildingElement::kType) ? IsBuildingElementKind(object, kind)
                                                               : object->Type() == FinishMaterial::kType && kind == 2;
  if (!fits) {
    vui::Beep();
    return false;
  }
  // Adopted into the frame's model: taken from the database's instance list, linked at the end.
  if (STEPmodel* target = sheet_->model(); target && object->Model() != target) target->Insert(object);
  // Only the page's copy changes here; the Defaults object is written in onApply.
  objects_[row] = object;
  QTreeWidgetItem* item = list_->topLevelItem(row);
  item->setText(1, SfbOf(object));
  item->setText(2, NameOf(object));
  setModified(true);
  return true;
}

// Rows that were already empty don't mark the page modified.
void CDefBuildElemPage::OnDelete() {
  bool any = false;
  for (QTreeWidgetItem* item : list_->selectedItems()) {
    const int r = list_->indexOfTopLevelItem(item);
    if (r < 0 || !objects_[r]) continue;
    objects_[r] = nullptr;
    item->setText(1, {});
    item->setText(2, {});
    any = true;
  }
  if (any) setModified(true);
}

// When the model has no Defaults object, one is created in the sheet's model (made current first)
// and named. Every row is then written, cleared ones included.
bool CDefBuildElemPage::onApply() {
  if (!sheet_->defaults) {
    CurrentModel(sheet_->model());
    sheet_->defaults = new Defaults;
    sheet_->defaults->Id("Model Default Objects");
  }
  for (int r = 0; r < 11; ++r) kDefaultRows[r].set(sheet_->defaults, objects_[r]);
  return vui::PropertyPage::onApply();
}

// edits_, values_ and the labels share one order: ti, tu, tg, n. textEdited, unlike textChanged,
// doesn't fire when updateData fills the edits, so only typing marks the page modified.
CHeatlossPage::CHeatlossPage(CDefaultSheet* sheet) : vui::PropertyPage(QStringLiteral("Heatloss")), sheet_(sheet) {
  setHelpTopic("kestra\\modeloplysninger.htm");
  auto* v = new QVBoxLayout(this);
  v->addWidget(new QLabel(QStringLiteral("National constants used for heat loss calculation"), this));
  auto* box = new QGroupBox(QStringLiteral("Design values"), this);
  auto* g = new QGridLayout(box);
  const char* labels[4] = {"Indoor temperature (°C)", "Outdoor temperature (°C)", "Ground temperature (°C)",
                           "Air change rate (-)"};
  const char* names[4] = {"ti", "tu", "tg", "n"};
  for (int i = 0; i < 4; ++i) {
    edits_[i] = new QLineEdit(box);
    edits_[i]->setObjectName(names[i]);
    g->addWidget(new QLabel(QString::fromUtf8(labels[i]), box), i, 0);
    g->addWidget(edits_[i], i, 1);
    connect(edits_[i], &QLineEdit::textEdited, this, [this] { setModified(true); });
  }
  v->addWidget(box);
  v->addStretch();
}

// When the project has no design parameters, opening the page creates a set with 20, -12, 10 and
// 0.17, so it stays in the project even if Cancel follows.
void CHeatlossPage::onInitPage() {
  ZanProject* project = sheet_->project;
  DesignParm* p = project ? project->HasDesignParm() : nullptr;
  if (project && !p) {
    CurrentModel(sheet_->model());
    p = new DesignParm;
    p->Id(AutoId(DesignParm::kType, "DesignParm"));
    p->Ti(20.0), p->Tu(-12.0), p->Tg(10.0), p->N(0.17);
    project->HasDesignParm(p);
  }
  if (p) values_[0] = p->Ti(), values_[1] = p->Tu(), values_[2] = p->Tg(), values_[3] = p->N();
  updateData(false);
}

void CHeatlossPage::exchange(vui::DataExchange& dx) {
  for (int i = 0; i < 4; ++i) dx.number(edits_[i], values_[i]);
}

// Without design parameters nothing is read, so no check can block the apply; with them, a failed
// check returns false and writes nothing.
bool CHeatlossPage::onApply() {
  DesignParm* p = sheet_->project ? sheet_->project->HasDesignParm() : nullptr;
  if (p) {
    if (!updateData(true)) return false;
    p->Ti(values_[0]), p->Tu(values_[1]), p->Tg(values_[2]), p->N(values_[3]);
  }
  return vui::PropertyPage::onApply();
}

CDescriptionPage::CDescriptionPage(CDefaultSheet* sheet) : vui::PropertyPage(QStringLiteral("Description")), sheet_(sheet) {
  setHelpTopic("kestra\\description.htm");
  auto* v = new QVBoxLayout(this);
  edit_ = new QPlainTextEdit(this);
  edit_->setObjectName("description");
  edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  v->addWidget(edit_);
  // loaded_ stays false until the first fill in onInitPage has run, so that fill doesn't mark the
  // page modified.
  connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
    if (loaded_) setModified(true);
  });
}

// One edit line per list entry; any selection is dropped and the view scrolls to the cursor.
void CDescriptionPage::onInitPage() {
  QStringList lines;
  if (sheet_->project)
    for (STEPlist* n = sheet_->project->Description() ? sheet_->project->Description()->First() : nullptr; n; n = n->next)
      lines << ModelText(n->value.text);
  edit_->setPlainText(lines.join('\n'));
  QTextCursor c = edit_->textCursor();
  c.clearSelection();
  edit_->setTextCursor(c);
  edit_->ensureCursorVisible();
  loaded_ = true;
}

// The list is cleared and refilled from every text block. A document always has at least one
// block, so an empty edit stores one empty line.
bool CDescriptionPage::onApply() {
  ZanProject* project = sheet_->project;
  if (project) {
    if (!project->Description()) project->Description(new STEPtextAggr);
    STEPtextAggr* list = project->Description();
    list->Clear();
    for (QTextBlock b = edit_->document()->begin(); b.isValid(); b = b.next()) {
      // At most 64 characters of a line are kept.
      std::string line = ToModelText(b.text());
      if (line.size() > 64) line.resize(64);
      list->Append(line.c_str());
    }
  }
  return vui::PropertyPage::onApply();
}

// ---- Sheet -----------------------------------------------------------------------------------

CDefaultSheet::CDefaultSheet(const PropertyContext& context)
    : vui::PropertySheet(QStringLiteral("Defaults"), context.parent), context_(context) {
  // A modeless tool window that deletes itself on close and counts among the windows
  // CloseAllPropertyWindows closes. Like the dialogs, it finds or creates the model's project when
  // it opens.
  setObjectName("CDefaultSheet");
  if (context.parent) setWindowFlag(Qt::Tool);
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);
  TrackPropertyWindow(this);
  project = ProjectOf(model());
  // Stays null when the model has none; the element page creates one on apply.
  defaults = model() ? static_cast<Defaults*>(model()->FindFirst(Defaults::kType)) : nullptr;
  elements_ = new CDefBuildElemPage(this);
  addPage(elements_);
  addPage(new CHeatlossPage(this));
  addPage(new CDescriptionPage(this));
  resize(480, 380);
  // Each move restarts a 100 ms single-shot timer, so the offset is stored once a drag settles
  // rather than at every step.
  moveTimer_ = new QTimer(this);
  moveTimer_->setSingleShot(true);
  moveTimer_->setInterval(100);
  connect(moveTimer_, &QTimer::timeout, this, &CDefaultSheet::rememberOffset);
}

CDefaultSheet::~CDefaultSheet() = default;

STEPmodel* CDefaultSheet::model() const { return context_.frame ? context_.frame->Model() : nullptr; }

void CDefaultSheet::accept() {
  // The sheet stays open when apply reports a failure.
  if (!apply()) return;
  close();
}

void CDefaultSheet::reject() { close(); }
// Closing without OK writes nothing back.
void CDefaultSheet::closeEvent(QCloseEvent* event) {
  event->accept();
  if (testAttribute(Qt::WA_DeleteOnClose)) deleteLater();
}

QPoint CDefaultSheet::rememberedOffset() { return RememberedOffset(); }

// initialising_ stops this move from restarting the timer. An offset never stored is (0,0), so the
// sheet opens at the parent's top-left corner; without a parent, the sheet keeps its own position.
void CDefaultSheet::place() {
  initialising_ = true;
  if (QWidget* p = context_.parent) move(p->frameGeometry().topLeft() + RememberedOffset());
  initialising_ = false;
}

void CDefaultSheet::moveEvent(QMoveEvent* event) {
  vui::PropertySheet::moveEvent(event);
  if (!initialising_) moveTimer_->start();
}

void CDefaultSheet::rememberOffset() {
  if (initialising_ || !context_.parent) return;
  // The sheet's top-left minus the parent's: a sheet at (700,250) with its parent at (100,50)
  // stores (600,200).
  RememberedOffset() = frameGeometry().topLeft() - context_.parent->frameGeometry().topLeft();
}

QWidget* OpenDefaults(const PropertyContext& context) {
  // A second call shows and raises the open sheet, and its own context goes unused.
  if (CDefaultSheet* open = OpenSheet().data()) {
    open->show();
    open->raise();
    return open;
  }
  auto* sheet = new CDefaultSheet(context);
  OpenSheet() = sheet;
  sheet->place();
  sheet->show();
  return sheet;
}

}  // namespace vexo

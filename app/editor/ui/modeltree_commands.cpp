// The model tree's commands: context menus and property windows, delete, copy and paste of
// elements and materials, find, expand and collapse, inserting zones and defaults, adding a
// site, and drag and drop inside the tree and from the components database.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "defaultoptions.h"
#include "editor/editor_frame.h"
#include "modeltree.h"
#include "objectselection.h"
#include "platform/datadir.h"
#include "platform/text.h"
#include "propertywindows.h"
#include "vexoui/dragdrop.h"
#include "vexoui/messages.h"
#include "vexoui/questions.h"
#include "zanmdl/topology.h"

namespace vexo {
namespace {

using zanmdl::Typed;

const unsigned WM_UpdateTree = plat::RegisterWindowMessage(vui::msg::kUpdateZanTree);
const unsigned WM_TreeDrop = plat::RegisterWindowMessage(vui::msg::kDragTreeCtrlDrop);

// Converts program path text to UTF-8 before making the QString, so names read from the model show
// correctly; a null pointer gives an empty string.
QString Q(const char* s) { return QString::fromStdString(plat::Utf8FromPathText(s ? s : "")); }
QString Q(const STEPheader* h) { return h ? Q(h->Id()) : QString(); }

// Null-tolerant kind test. Every type check below goes through it or through Typed, so callers may
// pass the object of an item that holds none.
bool Is(const STEPheader* h, int type) { return h && h->IsKindOf(type); }
bool IsBuildingElement(const STEPheader* h) { return Is(h, BuildingElement::kType); }
// Finish materials and PV materials are the two kinds the tree treats as materials for menus,
// copy, delete and drops.
bool IsMaterial(const STEPheader* h) { return Is(h, FinishMaterial::kType) || Is(h, PvMaterial::kType); }

// The object of an item's parent.
STEPheader* ParentObject(const QTreeWidgetItem* item) {
  // ObjectOf is given the parent, so top-level items and items whose parent holds no object both
  // give null.
  return item ? ModelTree::ObjectOf(item->parent()) : nullptr;
}

// "Remove '%s' from '%s" (the missing closing quote is the program's own text).
QString RemoveText(const QString& what, const QString& from) {
  return QStringLiteral("Remove '%1' from '%2").arg(what, from);
}

bool Ask(QWidget* owner, const QString& text) {
  // True only for an explicit Yes. Closing the box counts as No.
  return vui::MessageBox(owner, text, {}, plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
}

// Creates the aggregate in the slot on first use, so callers can Append without checking for a
// null list. The new list is stored back into the owner's field.
STEPaggr* ListOf(STEPaggr** slot) {
  if (!*slot) *slot = new STEPaggr;
  return *slot;
}

// A system without its schedules and component (the entities themselves stay in the model).
void Unlink(System* s) {
  // Only the links are dropped: the schedules list is emptied and the component pointer cleared.
  // Deleting the System entity is left to the caller.
  if (s->has_schedule) s->has_schedule->Clear();
  s->has_component = nullptr;
}

// Only zones and windoors carry services; any other owner gives null, and callers must check
// before dereferencing.
STEPaggr** ServicesOf(STEPheader* owner) {
  if (auto* z = Typed<ThermalZone>(owner)) return &z->has_service;
  if (auto* w = Typed<Windoor>(owner)) return &w->has_service;
  return nullptr;
}

// The modeless find dialog: find-only, no direction, case or whole-word options.
class TreeFindDialog : public QDialog {
 public:
  TreeFindDialog(ModelTree* tree, const QString& text) : QDialog(tree) {
    setObjectName("treeFind");
    setWindowTitle(QStringLiteral("Find"));
    // With delete-on-close, closing or cancelling destroys the dialog, and the tree's QPointer
    // find_ then reads null.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Fi&nd what:"), this));
    edit_ = new QLineEdit(text, this);
    edit_->setObjectName("findText");
    row->addWidget(edit_);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* next = buttons->addButton(QStringLiteral("&Find Next"), QDialogButtonBox::AcceptRole);
    next->setObjectName("findNext");
    next->setDefault(true);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName("cancel");
    layout->addWidget(buttons);
    // Each Find Next passes the edit's text with closing false, so the tree searches from its
    // current item.
    connect(next, &QPushButton::clicked, this, [this, tree] { tree->OnFindReplace(edit_->text(), false); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    // The tree learns of the close through destroyed: it receives the text as last typed and
    // clears find_, which re-enables the Find command.
    connect(this, &QObject::destroyed, tree, [tree, this] { tree->OnFindReplace(last_, true); });
    // last_ follows every edit, so the text reported on close is the latest one.
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& t) { last_ = t; });
    last_ = text;
  }

 private:
  QLineEdit* edit_;
  QString last_;
};

}  // namespace

// ---- Commands ------------------------------------------------------------------------------

void ModelTree::AddCommands(vui::Commands& commands) {
  static const struct {
    int id;
    const char* text;
  } kRows[] = {
      {ID_TREE_DELETE, " Cu&t\tCtrl+X"},           {ID_TREE_PROPERTY, " Property\tAlt+Enter"},
      {ID_TREE_UPDATE, "Update"},                  {ID_BUILDING_PROPERTY, "Building Property"},
      {ID_ELEMENT_PROPERTY, "Building Element Property"}, {ID_MATERIAL_PROPERTY, "Building Material Property"},
      {ID_ROOM_PROPERTY, "Room Property"},         {ID_ADD_REFPOINT, "RefPoint"},
      {ID_INSERT_ZONE, "Thermal Zone"},            {ID_INSERT_DEFAULTS, "Defaults"},
      {ID_ADD_SITE, "Site"},                       {ID_BUILDING_MOVE, " Move\tAlt+m"},
      {ID_TREE_EXPAND, "Expand"},                  {ID_TREE_COLLAPSE, "Collapse"},
  };
  // Rows are added only for ids not yet registered, so a caption set elsewhere for the same id
  // wins.
  for (const auto& row : kRows)
    if (!commands.has(row.id)) commands.add(row.id, QString::fromLatin1(row.text));
}

// property_ is a QPointer, so a window the user already closed reads as null here and is skipped.
void ModelTree::SetActiveView(bool active) {
  // Coming back to the tree closes the property window it opened last.
  if (active && property_) {
    property_->close();
    property_ = nullptr;
  }
  active_ = active;
}

void ModelTree::focusInEvent(QFocusEvent* event) {
  QTreeWidget::focusInEvent(event);
  // Focus that returns from a popup, such as the context menu just closed, does not count.
  // Otherwise a property window opened from that menu would be closed at once by SetActiveView.
  if (event->reason() != Qt::PopupFocusReason) SetActiveView(true);
}

// Commands that act on the selected item whichever view is active: the selection they need is
// the tree's, which shows the current object also while a plan pane has the focus.
bool ModelTree::IsSelectionCommand(int id) {
  switch (id) {
    case ID_BUILDING_PROPERTY:
    case ID_ELEMENT_PROPERTY:
    case ID_MATERIAL_PROPERTY:
    case ID_ROOM_PROPERTY:
    case ID_ADD_REFPOINT:
    case ID_INSERT_ZONE:
    case ID_INSERT_DEFAULTS:
    case ID_ADD_SITE:
      return true;
    default:
      return false;
  }
}

bool ModelTree::updateCommand(int id, vui::CommandState& state) {
  // Returning false passes the command on to other targets. Only the selection commands are
  // answered while another view has the focus.
  if (!active_ && !IsSelectionCommand(id)) return false;
  QTreeWidgetItem* item = currentItem();
  STEPheader* object = ObjectOf(item);
  // Without a planMode function, plan mode counts as on, so Cut and Move stay possible.
  const bool plan = !host_.planMode || host_.planMode();
  switch (id) {
    case ID_TREE_DELETE:
    case 57635:  // the standard Cut
      // Delete and Cut also need plan mode, because anything OnDelete does not handle itself goes
      // to the plan pane's Delete.
      state.enabled = object && plan;
      return true;
    case ID_TREE_COPY:
      // Copy is offered when an item is current, or whenever a model-list hook exists; OnCopy
      // tries that hook first.
      state.enabled = item || host_.modelListCopy;
      return true;
    case ID_TREE_PASTE:
      state.enabled = copied_ != nullptr;
      return true;
    case ID_TREE_FIND:
      // Find is disabled while the modeless dialog is open, so at most one exists.
      state.enabled = !find_ && item;
      return true;
    case ID_TREE_PROPERTY:
    case ID_TREE_UPDATE:
      state.enabled = true;
      return true;
    case ID_TREE_EXPAND:
    case ID_TREE_COLLAPSE:
      state.enabled = item != nullptr;
      return true;
    case ID_BUILDING_PROPERTY:
    case ID_INSERT_ZONE:
    case ID_INSERT_DEFAULTS:
    case ID_ADD_SITE:
      state.enabled = Typed<Building>(object) != nullptr;
      return true;
    case ID_BUILDING_MOVE:
      state.enabled = Typed<Building>(object) && plan;
      return true;
    case ID_ELEMENT_PROPERTY:
      state.enabled = IsBuildingElement(object);
      return true;
    case ID_MATERIAL_PROPERTY:
      state.enabled = IsMaterial(object);
      return true;
    case ID_ROOM_PROPERTY:
    case ID_ADD_REFPOINT:
      state.enabled = Typed<Room>(object) != nullptr;
      return true;
    default:
      return false;
  }
}

bool ModelTree::runCommand(int id) {
  vui::CommandState state;
  // The enabled state is worked out again here, so a disabled command is swallowed (true) instead
  // of reaching another target.
  if (!updateCommand(id, state)) return false;
  if (!state.enabled) return true;
  QTreeWidgetItem* item = currentItem();
  STEPheader* object = ObjectOf(item);
  switch (id) {
    case ID_TREE_DELETE:
    case 57635:
      OnDelete();
      break;
    case ID_TREE_COPY:
      OnCopy();
      break;
    case ID_TREE_PASTE:
      OnPaste();
      break;
    case ID_TREE_FIND:
      OnFind();
      break;
    case ID_TREE_PROPERTY: {
      // Alt+Enter takes the item under the mouse pointer if there is one, else the current item,
      // and opens the menu at the pointer.
      const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
      QTreeWidgetItem* under = itemAt(at);
      OnProperties(under ? under : item, QCursor::pos());
      break;
    }
    case ID_TREE_EXPAND:
    case ID_TREE_COLLAPSE:
      OnExpand(id == ID_TREE_EXPAND);
      break;
    case ID_TREE_UPDATE:
      // The rebuild is posted rather than done now; the frame's current object goes along so the
      // rebuilt tree can show it again.
      Post(WM_UpdateTree, frame_ ? frame_->CurrentObject() : nullptr);
      break;
    case ID_BUILDING_PROPERTY:
      OpenProperty(static_cast<int>(PropertyWindow::Building), object, nullptr, item);
      break;
    case ID_ROOM_PROPERTY:
      OpenProperty(static_cast<int>(PropertyWindow::Room), object, ParentObject(item), item);
      break;
    case ID_ADD_REFPOINT:
      OpenProperty(static_cast<int>(PropertyWindow::RefPoints), object, nullptr, item);
      break;
    case ID_ELEMENT_PROPERTY:
      // The static cast is backed by updateCommand, which enabled this command only for building
      // elements; the SfB code places the database window.
      if (host_.databaseFocus) host_.databaseFocus(0, static_cast<BuildingElement*>(object)->Sfb().c_str());
      break;
    case ID_MATERIAL_PROPERTY:
      if (host_.databaseFocus) host_.databaseFocus(1, static_cast<Material*>(object)->Sfb().c_str());
      break;
    case ID_INSERT_ZONE:
      OnInsertThermalZone();
      break;
    case ID_INSERT_DEFAULTS:
      OnInsertDefaults();
      break;
    case ID_ADD_SITE:
      OnAddSite();
      break;
    case ID_BUILDING_MOVE:
      if (host_.planMove) host_.planMove();
      break;
    default:
      break;
  }
  return true;
}

void ModelTree::OpenProperty(int kind, STEPheader* object, STEPheader* owner, QTreeWidgetItem* item) {
  // Bundles everything the property-window factory may need: the object, its owner (the room's
  // parent object for rooms), the frame, and the item to refresh.
  PropertyRequest request;
  request.kind = static_cast<PropertyWindow>(kind);
  request.object = object;
  request.owner = owner;
  request.frame = frame_;
  request.tree = this;
  request.item = item;
  request.parent = this;
  QWidget* window = MakePropertyWindow(request);
  // The factory may give no window for a kind/object pair; then nothing changes and property_
  // keeps its earlier value.
  if (!window) return;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  // property_ tracks only the newest window; SetActiveView closes just that one when the tree
  // regains focus.
  property_ = window;  // an earlier window stays open
}

// ---- Right click and property windows ------------------------------------------------------

void ModelTree::contextMenuEvent(QContextMenuEvent* event) {
  QTreeWidgetItem* item = itemAt(event->pos());
  // A right click on empty space acts on the current item.
  if (!item) item = currentItem();
  OnProperties(item, event->globalPos());
}

void ModelTree::ShowContextMenu(int kind, const QPoint& globalPos) {
  // One menu per kind: 0 building, 1 room, 2 building element, 3 material, matching the calls in
  // OnProperties. A null caption is a separator.
  static const std::vector<std::pair<const char*, int>> kMenus[] = {
      {{"Properties", ID_BUILDING_PROPERTY}, {nullptr, 0}, {"Add Site", ID_ADD_SITE}, {"Move/Scale", ID_BUILDING_MOVE},
       {nullptr, 0}, {"Insert Thermal Zone", ID_INSERT_ZONE}, {"Insert Defaults", ID_INSERT_DEFAULTS}},
      {{"Properties", ID_ROOM_PROPERTY}, {nullptr, 0}, {"Ref Points", ID_ADD_REFPOINT}},
      {{"Properties", ID_ELEMENT_PROPERTY}, {nullptr, 0}, {"Cut", ID_TREE_DELETE}, {"Copy", ID_TREE_COPY},
       {"Paste", ID_TREE_PASTE}},
      {{"Properties", ID_MATERIAL_PROPERTY}, {nullptr, 0}, {"Cut", ID_TREE_DELETE}, {"Copy", ID_TREE_COPY},
       {"Paste", ID_TREE_PASTE}},
  };
  QMenu menu(this);
  menu.setObjectName("treeMenu");
  for (const auto& [text, id] : kMenus[kind]) {
    if (!text) {
      menu.addSeparator();
      continue;
    }
    QAction* a = menu.addAction(QString::fromLatin1(text));
    // The command id rides on the action, so the chosen action is run through runCommand, which
    // checks its state again.
    a->setData(id);
    vui::CommandState state;
    updateCommand(id, state);
    // Each entry is enabled by the same rules as the menu bar, so Paste, for example, greys out
    // while nothing is copied.
    a->setEnabled(state.enabled);
  }
  if (QAction* chosen = menu.exec(globalPos)) runCommand(chosen->data().toInt());
}

void ModelTree::OnProperties(QTreeWidgetItem* item, const QPoint& globalPos) {
  if (!item) return;
  // The item is made current first; the commands run from the menu act on currentItem.
  setCurrentItem(item);
  STEPheader* object = ObjectOf(item);
  STEPheader* parent = ParentObject(item);
  // A placeholder item without an object (no type or no material) opens the components database at
  // a section chosen by the parent's kind. Other parents do nothing.
  if (!object) {
    if (!host_.databaseFocus) return;
    if (Typed<Finish>(parent)) host_.databaseFocus(1, "0");
    else if (Typed<Windoor>(parent)) host_.databaseFocus(0, "31.");
    else if (Typed<PvArray>(parent)) host_.databaseFocus(1, "9");
    else if (Typed<Face>(parent)) host_.databaseFocus(0, "21.");
    return;
  }
  // Marks the document modified for every item with an object, before it is known whether a menu
  // or window follows.
  Modified();
  if (Typed<Building>(object)) return ShowContextMenu(0, globalPos);
  if (Typed<Room>(object)) return ShowContextMenu(1, globalPos);
  if (IsBuildingElement(object)) return ShowContextMenu(2, globalPos);
  if (IsMaterial(object)) return ShowContextMenu(3, globalPos);
  if (auto* system = Typed<System>(object)) {
    if (auto* w = Typed<Windoor>(parent)) {
      w->SelectSystem(system, handle());
    } else if (auto* zone = Typed<ThermalZone>(parent)) {
      Building* building = nullptr;
      // Walks up the ancestors until a building is found; the zone's selection dialog gets null if
      // none is.
      for (QTreeWidgetItem* p = item->parent(); p && !building; p = p->parent()) building = Typed<Building>(ObjectOf(p));
      zone->SelectSystem(system, building, handle());
    }
    // The system item is rebuilt in place after the dialog, to show the system's new schedules or
    // component.
    InsertSystemItem(item, system, true);
    return;
  }
  const int type = object->Type();
  PropertyWindow kind;
  if (type == Ground::kType) kind = PropertyWindow::Ground;
  else if (type == RoomTemp::kType) kind = PropertyWindow::RoomTemp;
  else if (type == ThermalZone::kType && !Typed<Room>(parent)) kind = PropertyWindow::ThermalZone;
  else if (type == Finish::kType) kind = PropertyWindow::Finish;
  else if (type == Hole::kType) kind = PropertyWindow::Opening;
  else if (type == PvArray::kType) kind = PropertyWindow::PvArray;
  else if (type == Site::kType) kind = PropertyWindow::Site;
  else if (type == Windoor::kType) kind = PropertyWindow::Windoor;
  else if (type == Face::kType) kind = PropertyWindow::Construction;
  else return;
  if (kind == PropertyWindow::Construction) {
    // A face's window shows the enclosing element that the face represents. A face without one
    // opens nothing.
    EnclosingElement* e = static_cast<Face*>(object)->RepresentsEnclElem();
    if (!e) return;
    object = e;
  }
  OpenProperty(static_cast<int>(kind), object, nullptr, item);
}

// ---- Delete ----------------------------------------------------------------------------------

void ModelTree::OnDelete() {
  QTreeWidgetItem* item = currentItem();
  STEPheader* object = ObjectOf(item);
  if (!item || !object) return;
  QTreeWidgetItem* parentItem = item->parent();
  STEPheader* parent = ObjectOf(parentItem);
  STEPmodel* model = frame_ ? frame_->Model() : nullptr;
  // Clears the frame's current object only if it is the object going away, going through the
  // selection object when one exists so other views hear of it.
  auto clearCurrent = [this](STEPheader* gone) {
    if (frame_ && frame_->CurrentObject() == gone) {
      if (selection_) selection_->select(nullptr, this);
      else frame_->SetCurrentObject(nullptr);
    }
  };

  // The zone item and the zone's "Systems" child both hold the zone. Under a building the zone
  // itself is deleted; under the zone's own item only its systems are removed, as the "Systems"
  // prompt says.
  if (auto* zone = Typed<ThermalZone>(object)) {
    auto* building = Typed<Building>(parent);
    const QString text = RemoveText(building ? Q(zone) : QStringLiteral("Systems"), Q(parent));
    if (confirm_) {
      if (!Ask(this, text)) return;
      // The undo step is recorded only when the user was asked; with confirm off the removal has
      // no undo entry.
      if (frame_) frame_->Undo().Push(model, plat::PathTextFromUtf8(text.toStdString()).c_str());
    }
    // Each service system loses its schedules and component links before the zone's service list
    // is emptied.
    for (STEPlist* n = zone->has_service ? zone->has_service->first : nullptr; n; n = n->next)
      if (auto* s = Typed<System>(n->value.inst)) Unlink(s);
    if (zone->has_service) zone->has_service->Clear();
    if (building) {
      if (building->has_thermal_zones)
        while (building->has_thermal_zones->Delete(zone)) {
        }
      // References from elsewhere in the model are removed and the selection cleared before the
      // zone is freed, so nothing points at the deleted entity.
      if (frame_) frame_->RemoveReferences(zone);
      if (selection_) selection_->select(nullptr, this);
      else if (frame_) frame_->SetCurrentObject(nullptr);
      delete zone;
    }
    Modified();
    // The tree is rebuilt later for the parent building instead of editing items here.
    Post(WM_UpdateTree, parent);
    return;
  }
  if (auto* site = Typed<Site>(object)) {
    auto* building = Typed<Building>(parent);
    if (!building) return;
    if (confirm_ && !Ask(this, RemoveText(Q(site), Q(building)))) return;
    building->LocatedOnSite(nullptr);
    // Rooms that behave like the removed site are reset as well, so none keeps a link to it.
    for (STEPlist* n = building->composed_of ? building->composed_of->first : nullptr; n; n = n->next)
      if (auto* r = Typed<Room>(n->value.inst))
        if (static_cast<STEPheader*>(r->BehaveLike()) == site) r->BehaveLike(nullptr);
    delete item;
    Modified();
    return;
  }
  if (Is(object, FinishMaterial::kType) || Is(object, PvMaterial::kType)) {
    auto* material = static_cast<Material*>(object);
    auto* finish = Typed<Finish>(parent);
    auto* pv = Typed<PvArray>(parent);
    // A material is handled only when its parent item actually holds it: a finish with a material
    // for finish materials, a PV array with a material for PV materials.
    const bool held = Is(object, FinishMaterial::kType) ? finish && finish->MadeOf() : pv && pv->MadeOf();
    if (!held) return;
    // Material removal always asks, whatever confirm_ says.
    if (!Ask(this, RemoveText(Q(material->Name().c_str()), Q(parent)))) return;
    clearCurrent(material);
    if (finish) finish->MadeOf(nullptr);
    else pv->MadeOf(nullptr);
    // The item stays as a "NoMaterial" placeholder, so a material can be dropped onto it later.
    SetItem(item, QStringLiteral("NoMaterial"), 41, nullptr);
    Modified();
    return;
  }
  if (auto* schedule = Typed<Schedule>(object)) {
    auto* system = Typed<System>(parent);
    if (!system) return;
    if (confirm_ && !Ask(this, QStringLiteral("Remove current schedule from '%1").arg(Q(system)))) return;
    if (system->has_schedule) system->has_schedule->Delete(schedule);
    // The whole system item is rebuilt, and the schedule's item goes with it.
    InsertSystemItem(parentItem, system, true);
    Modified();
    return;
  }
  if (auto* system = Typed<System>(object)) {
    if (confirm_ && !Ask(this, QStringLiteral("Delete '%1'").arg(Q(system)))) return;
    Unlink(system);
    // The system leaves the owner's service list (a zone or windoor); an owner of any other kind
    // keeps its list.
    if (STEPaggr** services = ServicesOf(parent))
      if (*services) (*services)->Delete(system);
    // A windoor between two rooms shows its systems twice: both items go.
    if (QTreeWidgetItem* other = Typed<Windoor>(parent) ? OtherWindoorAppearance(parentItem->parent()) : nullptr)
      for (int i = 0; other && i < other->childCount(); ++i)
        if (ObjectOf(other->child(i)) == parent) {
          QTreeWidgetItem* systems = other->child(i);
          for (int j = systems->childCount() - 1; j >= 0; --j)
            if (ObjectOf(systems->child(j)) == system) delete systems->child(j);
          break;
        }
    clearCurrent(system);
    // The item is deleted before the system, because the item holds a pointer to the system.
    delete item;
    delete system;
    Modified();
    return;
  }
  if (IsBuildingElement(object)) {
    Construction* element = nullptr;
    QTreeWidgetItem* faceItem = nullptr;
    // A building element is removed as the type of its owner: the face's construction, or the
    // windoor itself. Any other parent leaves it untouched.
    if (auto* face = Typed<Face>(parent)) {
      EnclosingElement* e = face->RepresentsEnclElem();
      if (e && e->IsKindOf(Construction::kType)) element = static_cast<Construction*>(e);
      faceItem = parentItem;
    } else if (auto* w = Typed<Windoor>(parent)) {
      element = w;
      faceItem = parentItem->parent();
    }
    if (!element || !element->OfType()) return;
    if (!Ask(this, RemoveText(Q(element->OfType()->Name().c_str()), Q(element)))) return;
    clearCurrent(element->OfType());
    element->OfType(nullptr);
    SetItem(item, QStringLiteral("NoType"), 8, nullptr);
    // The face item keeps its text and object; only its icon changes to icon 2.
    if (faceItem) SetItem(faceItem, faceItem->text(0), 2, ObjectOf(faceItem));
    Modified();
    return;
  }
  // Anything else is deleted by the plan view, which asks first.
  if (!confirm_) return;
  // The object is made current first, because the plan pane's Delete acts on the current object.
  if (selection_) selection_->select(object, this);
  else if (frame_) frame_->SetCurrentObject(object);
  if (host_.planDelete) host_.planDelete();
}

// ---- Copy, paste, find, expand ----------------------------------------------------------

void ModelTree::OnCopy() {
  // When the model list is open and has copied its rows, the tree keeps its earlier copied object.
  if (host_.modelListCopy && host_.modelListCopy()) return;
  STEPheader* object = ObjectOf(currentItem());
  // Only building elements and materials are remembered; copying anything else keeps the earlier
  // copied_.
  if (IsBuildingElement(object) || IsMaterial(object)) copied_ = object;
}

void ModelTree::OnPaste() {
  // The copied object may have gone with a model re-read or a clean-up since the Copy.
  if (!copied_ || !InModel(copied_)) {
    copied_ = nullptr;
    return;
  }
  // Paste reuses the drop path: the posted message assigns the copied object to the current item.
  Post(WM_TreeDrop, copied_);
}

void ModelTree::OnFind() {
  if (find_) return;
  auto* dialog = new TreeFindDialog(this, lastFind_);
  find_ = dialog;
  dialog->show();
}

void ModelTree::OnFindReplace(const QString& text, bool closing) {
  lastFind_ = text;
  if (closing) {
    find_ = nullptr;
    return;
  }
  QTreeWidgetItem* start = currentItem();
  // Searches nothing without text or without a current item.
  if (text.isEmpty() || !start) return;
  const QString wanted = text.toLower();
  std::vector<QTreeWidgetItem*> stack{start};
  while (!stack.empty()) {
    QTreeWidgetItem* it = stack.back();
    stack.pop_back();
    // Matching ignores case, looks at column 0 only, and skips items without an object. The
    // current item itself is tested first.
    if (STEPheader* object = ObjectOf(it); object && it->text(0).toLower().contains(wanted)) {
      ShowObject(object, true);
      return;
    }
    // Children are pushed last to first, so the depth-first walk visits them top to bottom, as the
    // tree shows them.
    for (int i = it->childCount() - 1; i >= 0; --i) stack.push_back(it->child(i));
  }
}

void ModelTree::OnExpand(bool expand) {
  QTreeWidgetItem* item = currentItem();
  if (!item) return;
  // Repainting is paused for the whole subtree, so the tree redraws once instead of once per item.
  setUpdatesEnabled(false);
  std::vector<QTreeWidgetItem*> stack{item};
  while (!stack.empty()) {
    QTreeWidgetItem* it = stack.back();
    stack.pop_back();
    it->setExpanded(expand);
    // Every descendant of the current item is expanded or collapsed, not only its direct children.
    for (int i = 0; i < it->childCount(); ++i) stack.push_back(it->child(i));
  }
  scrollToItem(item, QAbstractItemView::PositionAtTop);
  setUpdatesEnabled(true);
}

// ---- Insert ----------------------------------------------------------------------------------

void ModelTree::OnInsertThermalZone() {
  QTreeWidgetItem* item = currentItem();
  auto* building = Typed<Building>(ObjectOf(item));
  STEPmodel* model = frame_ ? frame_->Model() : nullptr;
  if (!building || !model) return;
  frame_->Undo().Push(model, "Insert ThermalZone");
  // The model is made current before the new zone is created.
  CurrentModel(model);
  auto* zone = new ThermalZone();
  ListOf(&building->has_thermal_zones)->Append(zone);
  auto* zi = new QTreeWidgetItem;
  SetItem(zi, Q(zone), 34, zone);
  auto* systems = new QTreeWidgetItem;
  SetItem(systems, QStringLiteral("Systems"), 9, zone);
  zi->addChild(systems);
  // The new zone item goes first under the building, with a "Systems" child that also holds the
  // zone, the same pair that OnDelete expects.
  item->insertChild(0, zi);
  scrollToItem(zi, QAbstractItemView::PositionAtTop);
  Modified();
}

void ModelTree::OnInsertDefaults() {
  auto* building = Typed<Building>(ObjectOf(currentItem()));
  STEPmodel* model = frame_ ? frame_->Model() : nullptr;
  if (!building || !model) return;
  auto* defaults = static_cast<Defaults*>(model->FindFirst(Defaults::kType));
  // Without a default to give, a run would only clear or keep what the faces have: say what
  // sets the defaults instead of doing nothing unseen.
  const bool any = defaults && (defaults->ExtConstruction() || defaults->IntConstruction() ||
                                defaults->ExtCompletion() || defaults->IntCompletion() || defaults->ExtFinish() ||
                                defaults->IntFinish() || defaults->Roof() || defaults->IntFloor() ||
                                defaults->ExtFloor() || defaults->ExtWdFinish() || defaults->IntWdFinish());
  if (!any) {
    vui::MessageBox(this,
                    QStringLiteral("The model has no default building elements or finishes, so Insert Defaults has "
                                   "nothing to give '%1'.\n\nEdit > Default... sets the default constructions: drag "
                                   "elements and finishes from the components database onto its rows and choose OK, "
                                   "then use Insert > Defaults again.")
                        .arg(Q(building->Id())),
                    {}, plat::MB_OK | plat::MB_ICONINFORMATION);
    return;
  }
  // Option indices: 0/1 outer/inner wall construction, 2/3 outer/inner windoor, 4/5 outer/inner
  // finish, 6 roof, 7 inner floor, 8 outer floor, 9/10 outer/inner windoor finish. A set option
  // overwrites existing values; an empty slot is always filled.
  std::array<bool, 11> option{};
  if (host_.defaultOptions) {
    if (!host_.defaultOptions(option)) return;
  } else {
    DefaultOptions dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    option = dialog.options();
  }
  frame_->Undo().Push(model, "Insert Defaults");
  int count = 0;
  // A finish is given the default when it has no material or when its option allows overwriting;
  // count records each change.
  auto setFinish = [&count](Finish* finish, FinishMaterial* value, bool overwrite) {
    if (!finish->made_of || overwrite) {
      finish->made_of = value;
      ++count;
    }
  };
  for (STEPlist* n = building->composed_of ? building->composed_of->first : nullptr; n; n = n->next) {
    // Only spaces represented by a cell are visited; each boundary side of that cell leads to a
    // face and its enclosing element.
    auto* space = n->value.inst && n->value.inst->IsKindOf(Space::kType) ? static_cast<Space*>(n->value.inst) : nullptr;
    Cell* cell = space ? Typed<Cell>(space->represented_by_cell) : nullptr;
    if (!cell) continue;
    for (STEPlist* m = cell->bounded_by ? cell->bounded_by->first : nullptr; m; m = m->next) {
      auto* roomSide = Typed<FaceSide>(m->value.inst);
      Face* face = roomSide ? Typed<Face>(roomSide->has_face) : nullptr;
      EnclosingElement* e = face ? face->RepresentsEnclElem() : nullptr;
      if (!e) continue;
      bool outer = false;
      for (STEPlist* f = e->has_finish ? e->has_finish->first : nullptr; f; f = f->next) {
        auto* finish = Typed<Finish>(f->value.inst);
        FaceSide* side = finish ? Typed<FaceSide>(finish->represented_by) : nullptr;
        if (!side) continue;
        // A finish whose side faces a cell gets the inner default. If that cell represents Ground,
        // the element still counts as outer.
        if (Cell* faced = Typed<Cell>(side->faces_cell)) {
          Space* s = faced->Represents();
          if (s && s->Type() == Ground::kType) outer = true;
          setFinish(finish, defaults->IntFinish(), option[5]);
        } else {
          // A side facing no cell lies outside, which makes the element outer.
          outer = true;
          setFinish(finish, defaults->ExtFinish(), option[4]);
        }
      }
      if (e->IsKindOf(Construction::kType)) {
        auto* c = static_cast<Construction*>(e);
        ConstructionElement* value = nullptr;
        int opt = -1;
        // The wall type picks the default: for example, an inner wall with an existing type and
        // option 1 off keeps its type, while a wall facing outside with no type gets the outer
        // construction.
        switch (roomSide->WallType(30)) {
          case FaceSide::WallLike:
            value = outer ? defaults->ExtConstruction() : defaults->IntConstruction();
            opt = outer ? 0 : 1;
            break;
          case FaceSide::CeilingLike:
            value = outer ? defaults->Roof() : defaults->IntFloor();
            opt = outer ? 6 : 7;
            break;
          case FaceSide::FloorLike:
            value = outer ? defaults->ExtFloor() : defaults->IntFloor();
            opt = outer ? 8 : 7;
            break;
          default:
            break;
        }
        // Sides of any other wall type change nothing.
        if (opt >= 0 && (!c->of_type || option[opt])) {
          c->of_type = value;
          ++count;
        }
      }
      for (STEPlist* s = e->includes_segments ? e->includes_segments->first : nullptr; s; s = s->next) {
        auto* w = Typed<Windoor>(s->value.inst);
        if (!w) continue;
        // A windoor in an outer element gets the outer completion, in an inner one the inner; the
        // same overwrite rule applies as for finishes.
        if (!w->of_type || option[outer ? 2 : 3]) {
          w->of_type = outer ? defaults->ExtCompletion() : defaults->IntCompletion();
          ++count;
        }
        for (STEPlist* f = w->has_finish ? w->has_finish->first : nullptr; f; f = f->next) {
          auto* finish = Typed<Finish>(f->value.inst);
          if (!finish) continue;
          FaceSide* side = Typed<FaceSide>(finish->represented_by);
          // A windoor finish facing a cell counts as inner, one facing none as outer.
          const bool inner = side && side->faces_cell;
          setFinish(finish, inner ? defaults->IntWdFinish() : defaults->ExtWdFinish(), option[inner ? 10 : 9]);
        }
      }
    }
  }
  // Nothing changed gives only a beep. The undo step was already pushed.
  if (count == 0) {
    vui::Beep();
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The model is set again and every view refreshed under a wait cursor, then the building is
  // shown.
  frame_->SetModel(model, true);
  frame_->RefreshViews(true, true);
  QApplication::restoreOverrideCursor();
  ShowObject(building, true);
  Modified();
}

void ModelTree::OnAddSite() {
  auto* building = Typed<Building>(ObjectOf(currentItem()));
  if (!building) return;
  if (host_.getSite)
    host_.getSite(building, plat::TextFromPath(plat::DataDir() / "Climate"));
  // The rebuild shows the building's site; if no site was set, the posted object is null.
  Post(WM_UpdateTree, building->LocatedOnSite());
}

// ---- Drops -----------------------------------------------------------------------------------

void ModelTree::OnTreeDrop(STEPheader* object) {
  QTreeWidgetItem* target = currentItem();
  if (!target || !object) {
    vui::Beep();
    return;
  }
  QTreeWidgetItem* parentItem = target->parent();
  // The target's parent decides what may be assigned: each kind of object fits only one kind of
  // parent.
  STEPheader* parent = ObjectOf(parentItem);
  std::function<void()> assign;
  if (Is(object, FinishMaterial::kType)) {
    if (auto* f = Typed<Finish>(parent)) assign = [f, object] { f->MadeOf(static_cast<FinishMaterial*>(object)); };
  } else if (Is(object, PvMaterial::kType)) {
    if (auto* pv = Typed<PvArray>(parent)) assign = [pv, object] { pv->MadeOf(static_cast<PvMaterial*>(object)); };
  } else if (Is(object, ConstructionElement::kType)) {
    auto* face = Typed<Face>(parent);
    EnclosingElement* e = face ? face->RepresentsEnclElem() : nullptr;
    // A construction element fits only the first child of a face item; after assigning, a complete
    // construction changes the face's icon.
    if (e && e->IsKindOf(Construction::kType) && parentItem->child(0) == target)
      assign = [this, e, object, parentItem] {
        auto* c = static_cast<Construction*>(e);
        c->OfType(static_cast<BuildingElement*>(object));
        if (c->Complete()) SetItem(parentItem, parentItem->text(0), 8, ObjectOf(parentItem));
      };
  } else if (Is(object, CompletionElement::kType)) {
    auto* w = Typed<Windoor>(parent);
    QTreeWidgetItem* faceItem = parentItem ? parentItem->parent() : nullptr;
    auto* face = Typed<Face>(ObjectOf(faceItem));
    // A completion element fits only the first child of a windoor item that sits under a face
    // item.
    if (w && face && parentItem->child(0) == target)
      assign = [this, w, face, object, faceItem] {
        w->OfType(static_cast<BuildingElement*>(object));
        EnclosingElement* e = face->RepresentsEnclElem();
        if (e && e->IsKindOf(Construction::kType) && static_cast<Construction*>(e)->Complete())
          SetItem(faceItem, faceItem->text(0), 8, face);
      };
  }
  if (!assign) {
    vui::Beep();
    return;
  }
  // A component from the database's model becomes part of the project's model.
  if (STEPmodel* model = frame_ ? frame_->Model() : nullptr; model && object->Model() != model) model->Insert(object);
  assign();
  const char* name = Is(object, Material::kType) ? static_cast<Material*>(object)->Name().c_str()
                                                 : static_cast<BuildingElement*>(object)->Name().c_str();
  // The target keeps its icon and now holds the object, under the object's name.
  SetItem(target, Q(name), IconOf(target), object);
  // The assigned object becomes current, so the other views show it.
  if (selection_) selection_->select(object, this);
  else if (frame_) frame_->SetCurrentObject(object);
  Modified();
}

bool ModelTree::CanDrag(const QTreeWidgetItem* item) {
  STEPheader* o = ObjectOf(item);
  if (!o) return false;
  const int t = o->Type();
  return t == Building::kType || t == Room::kType || t == ThermalZone::kType || t == Schedule::kType ||
         t == System::kType || IsMaterial(o) || IsBuildingElement(o);
}

void ModelTree::startDrag(Qt::DropActions) {
  QTreeWidgetItem* item = currentItem();
  if (!CanDrag(item)) return;
  STEPheader* object = ObjectOf(item);
  dragSource_ = item;
  auto* drag = new QDrag(this);
  // The mime data carries the object's address and type; the drop side reads them back with
  // ReadObjectMime.
  drag->setMimeData(vui::MakeObjectMime({reinterpret_cast<qintptr>(object), object->Type()}));
  if (IconOf(item) >= 0 && IconOf(item) < static_cast<int>(icons_.size()))
    drag->setPixmap(icons_[IconOf(item)].pixmap(iconSize()));
  drag->setHotSpot(QPoint(8, 8));
  // exec blocks until the drop is over, so dragSource_ marks a drag from this tree during
  // dropEvent and is cleared afterwards. Move is the default action.
  drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  dragSource_ = nullptr;
}

void ModelTree::dragEnterEvent(QDragEnterEvent* event) {
  if (vui::ReadObjectMime(event->mimeData())) event->acceptProposedAction();
  else event->ignore();
}

void ModelTree::dragMoveEvent(QDragMoveEvent* event) {
  if (!vui::ReadObjectMime(event->mimeData())) return event->ignore();
  // Holding Ctrl while dragging asks for a copy; otherwise the drop moves.
  event->setDropAction(event->modifiers() & Qt::ControlModifier ? Qt::CopyAction : Qt::MoveAction);
  event->accept();
}

void ModelTree::dropEvent(QDropEvent* event) {
  const auto dragged = vui::ReadObjectMime(event->mimeData());
  QTreeWidgetItem* target = itemAt(event->position().toPoint());
  if (!dragged) return event->ignore();
  event->acceptProposedAction();
  // A drag started in this tree is handled at once by DropItem, with Ctrl meaning copy.
  if (dragSource_) {
    QTreeWidgetItem* source = dragSource_;
    dragSource_ = nullptr;
    DropItem(source, target, event->modifiers() & Qt::ControlModifier);
    return;
  }
  // A component from the database window: assigned to the item under the drop point.
  if (!target) return vui::Beep();
  // The target becomes current and the assignment is posted, because OnTreeDrop works on the
  // current item.
  setCurrentItem(target);
  Post(WM_TreeDrop, reinterpret_cast<STEPheader*>(dragged->object));
}

// The item of a windoor's other appearance (a windoor between two rooms shows twice).
QTreeWidgetItem* ModelTree::OtherWindoorAppearance(QTreeWidgetItem* windoorItem) const {
  STEPheader* w = ObjectOf(windoorItem);
  if (!w) return nullptr;
  for (QTreeWidgetItemIterator it(const_cast<ModelTree*>(this)); *it; ++it)
    if (*it != windoorItem && ObjectOf(*it) == w && IconOf(*it) != 58) return *it;
  return nullptr;
}

void ModelTree::DropItem(QTreeWidgetItem* source, QTreeWidgetItem* target, bool copy) {
  if (!source || !target) return;
  STEPheader* dragged = ObjectOf(source);
  STEPheader* onto = ObjectOf(target);
  // The target becomes current here so that drops posted below reach OnTreeDrop with the right
  // item.
  setCurrentItem(target);
  Modified();
  STEPmodel* model = frame_ ? frame_->Model() : nullptr;
  QTreeWidgetItem* sourceParent = source->parent();
  STEPheader* above = ObjectOf(sourceParent);

  // A building dropped on another building merges into it: its rooms and zones are appended to the
  // target, its lists are cleared, and the building is deleted.
  if (auto* b = Typed<Building>(dragged)) {
    auto* into = Typed<Building>(onto);
    if (!into || into == b || !frame_) return vui::Beep();
    frame_->Undo().Push(model, ("Move " + std::string(b->Id())).c_str());
    for (STEPlist* n = b->composed_of ? b->composed_of->first : nullptr; n; n = n->next)
      ListOf(&into->composed_of)->Append(n->value.inst);
    for (STEPlist* n = b->has_thermal_zones ? b->has_thermal_zones->first : nullptr; n; n = n->next)
      ListOf(&into->has_thermal_zones)->Append(n->value.inst);
    if (b->composed_of) b->composed_of->Clear();
    if (b->has_thermal_zones) b->has_thermal_zones->Clear();
    frame_->DeleteBuilding(b);
    if (host_.cleanGeometry) host_.cleanGeometry();
    Post(WM_UpdateTree, into);
    return;
  }
  if (auto* room = Typed<Room>(dragged)) {
    auto* zone = Typed<ThermalZone>(onto);
    // A room may go onto a zone (the zone's building is the zone item's parent) or onto a
    // building. Either way the room must already belong to that building.
    Building* b = zone ? Typed<Building>(ObjectOf(target->parent())) : Typed<Building>(onto);
    const bool fits = b && b->composed_of && b->composed_of->IsMember(room) >= 0 &&
                      (!zone || (b->has_thermal_zones && b->has_thermal_zones->IsMember(zone) >= 0));
    if (!fits) return vui::Beep();
    frame_->Undo().Push(model, ("Move " + std::string(room->Id())).c_str());
    // The room leaves the first zone that holds it. Dropped on the building itself, it ends up in
    // no zone.
    for (STEPlist* n = b->has_thermal_zones ? b->has_thermal_zones->first : nullptr; n; n = n->next)
      if (auto* z = Typed<ThermalZone>(n->value.inst); z && z->composed_of && z->composed_of->IsMember(room) >= 0) {
        z->composed_of->Delete(room);
        break;
      }
    if (zone) ListOf(&zone->composed_of)->Append(room);
    Post(WM_UpdateTree, room);
    return;
  }
  // Zones are reordered within their building. For example, [Z1, Z2, Z3] with Z3 dropped on Z1
  // becomes [Z1, Z2] and then [Z3, Z1, Z2].
  if (auto* zone = Typed<ThermalZone>(dragged)) {
    auto* b = Typed<Building>(above);
    auto* before = Typed<ThermalZone>(onto);
    if (!b || !before || before == zone || !b->has_thermal_zones || b->has_thermal_zones->IsMember(before) < 0)
      return vui::Beep();
    b->has_thermal_zones->Delete(zone);
    b->has_thermal_zones->InsertBefore(before, zone);
    Post(WM_UpdateTree, zone);
    return;
  }
  if (auto* schedule = Typed<Schedule>(dragged)) {
    auto* system = Typed<System>(above);
    // A schedule moves only before another schedule of the same system.
    if (!system || onto == schedule || !Typed<Schedule>(onto) || ObjectOf(target->parent()) != system ||
        !system->has_schedule)
      return vui::Beep();
    system->has_schedule->Delete(schedule);
    system->has_schedule->InsertBefore(onto, schedule);
    InsertSystemItem(sourceParent, system, true);
    return;
  }
  if (Typed<System>(dragged)) {
    if (!DropSystem(source, target, copy)) vui::Beep();
    return;
  }
  // Elements and materials travel to the drop handler, which assigns them to the target.
  if (Is(dragged, ConstructionElement::kType)) {
    auto* face = Typed<Face>(above);
    if (!face) return vui::Beep();
    if (!copy) {
      if (EnclosingElement* e = face->RepresentsEnclElem(); e && e->IsKindOf(Construction::kType))
        static_cast<Construction*>(e)->OfType(nullptr);
      SetItem(source, QStringLiteral("NoType"), 8, nullptr);
      SetItem(sourceParent, sourceParent->text(0), 2, face);
    }
  } else if (Is(dragged, CompletionElement::kType)) {
    auto* w = Typed<Windoor>(above);
    if (!w) return vui::Beep();
    if (!copy) {
      w->OfType(nullptr);
      SetItem(source, QStringLiteral("NoType"), 8, nullptr);
      if (QTreeWidgetItem* faceItem = sourceParent->parent())
        SetItem(faceItem, faceItem->text(0), 2, ObjectOf(faceItem));
    }
  } else if (Is(dragged, FinishMaterial::kType)) {
    auto* f = Typed<Finish>(above);
    if (!f) return vui::Beep();
    if (!copy) {
      f->MadeOf(nullptr);
      SetItem(source, QStringLiteral("NoMaterial"), 41, nullptr);
    }
  } else if (Is(dragged, PvMaterial::kType)) {
    auto* pv = Typed<PvArray>(above);
    if (!pv) return vui::Beep();
    if (!copy) {
      pv->MadeOf(nullptr);
      SetItem(source, QStringLiteral("NoMaterial"), 41, nullptr);
    }
  } else {
    if (!IsBuildingElement(dragged)) vui::Beep();  // a base building element does nothing
    return;
  }
  // The posted drop assigns the dragged object to the target, which was made current above.
  Post(WM_TreeDrop, dragged);
}

bool ModelTree::DropSystem(QTreeWidgetItem* source, QTreeWidgetItem* target, bool copy) {
  auto* system = static_cast<System*>(ObjectOf(source));
  QTreeWidgetItem* ownerSystems = source->parent();
  STEPheader* owner = ObjectOf(ownerSystems);
  STEPheader* onto = ObjectOf(target);
  // A system dropped on another system of the same zone is moved before it; windoor systems cannot
  // be reordered this way.
  if (auto* before = Typed<System>(onto)) {
    auto* zone = Typed<ThermalZone>(owner);
    if (!zone || before == system || ObjectOf(target->parent()) != zone || !zone->has_service) return false;
    zone->has_service->Delete(system);
    zone->has_service->InsertBefore(before, system);
    Post(WM_UpdateTree, system);
    return true;
  }
  const bool toZone = Typed<ThermalZone>(onto) != nullptr;
  const bool toWindoor = Typed<Windoor>(onto) != nullptr;
  if (!toZone && !toWindoor) return false;
  // A system moves only between zones or only between windoors, never to its own owner. MixSys
  // systems cannot go to another zone.
  if (toZone && (!Typed<ThermalZone>(owner) || owner == onto || system->SystemType() == MixSys)) return false;
  if (toWindoor && (!Typed<Windoor>(owner) || owner == onto)) return false;

  // The "Systems" items of the target: its own and, for a windoor shown twice, the other's.
  auto systemsItemOf = [this](QTreeWidgetItem* item, STEPheader* object) -> QTreeWidgetItem* {
    for (int i = 0; i < item->childCount(); ++i)
      if (ObjectOf(item->child(i)) == object) return item->child(i);
    return item;
  };
  // For a windoor shown twice, the "Systems" item of its other appearance is added, so both places
  // stay in step.
  auto appearances = [&](QTreeWidgetItem* systemsItem, STEPheader* object) {
    std::vector<QTreeWidgetItem*> list{systemsItem};
    if (Typed<Windoor>(object)) {
      QTreeWidgetItem* windoorItem = IconOf(systemsItem) == 58 ? systemsItem->parent() : systemsItem;
      if (QTreeWidgetItem* other = OtherWindoorAppearance(windoorItem)) {
        QTreeWidgetItem* s = systemsItemOf(other, object);
        if (s != other) list.push_back(s);
      }
    }
    return list;
  };
  auto removeItems = [&](const std::vector<QTreeWidgetItem*>& list, STEPheader* gone) {
    for (QTreeWidgetItem* s : list)
      for (int j = s->childCount() - 1; j >= 0; --j)
        if (ObjectOf(s->child(j)) == gone) delete s->child(j);
  };
  QTreeWidgetItem* targetSystems = systemsItemOf(target, onto);
  const std::vector<QTreeWidgetItem*> targets = appearances(targetSystems, onto);
  STEPaggr* services = ListOf(ServicesOf(onto));
  // A system of the same type already at the target is removed after a Yes. A No ends the drop
  // with nothing moved and no beep.
  for (STEPlist* n = services->first; n; n = n->next) {
    auto* existing = Typed<System>(n->value.inst);
    if (!existing || existing->SystemType() != system->SystemType()) continue;
    if (!Ask(this, QStringLiteral("Replace existing system"))) return true;
    services->Delete(existing);
    removeItems(targets, existing);
    break;
  }
  System* placed = system;
  if (!copy) {
    const std::vector<QTreeWidgetItem*> sources = appearances(ownerSystems, owner);
    // On a move the system leaves the owner's list, joins the target's, and its items disappear
    // from every appearance of the owner.
    if (STEPaggr** from = ServicesOf(owner); *from) (*from)->Delete(system);
    services->Append(system);
    removeItems(sources, system);
  } else {
    CurrentModel(frame_ ? frame_->Model() : CurrentModel());
    // A copy is a new System with the same id, state, type and component; each schedule gets a new
    // Schedule with the same control and time definition.
    placed = new System();
    placed->Id(system->Id());
    placed->Active(system->Active());
    placed->SystemType(system->SystemType());
    placed->HasComponent(system->HasComponent());
    for (STEPlist* n = system->has_schedule ? system->has_schedule->first : nullptr; n; n = n->next) {
      auto* s = Typed<Schedule>(n->value.inst);
      if (!s) continue;
      auto* twin = new Schedule();
      twin->HasControl(s->HasControl());
      twin->HasTimeDefinition(s->HasTimeDefinition());
      ListOf(&placed->has_schedule)->Append(twin);
    }
    services->Append(placed);
  }
  // The placed system is added as a new item under every appearance of the target's "Systems"
  // item.
  for (QTreeWidgetItem* s : targets) InsertSystemItem(s, placed, false);
  return true;
}

}  // namespace vexo

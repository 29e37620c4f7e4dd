/*
 * Fills a tree widget with the editor model's hierarchy. A building holds its site (with weather
 * file and ground) and its thermal zones, which hold rooms and systems; rooms hold faces with
 * element types, finishes, materials and segments. Each item keeps its object pointer and icon
 * index in data roles, and every lookup reads them back. FillTree rebuilds everything from the
 * frame's model, then expands the segment items and selects the item of the frame's current
 * object; ShowObject finds and selects an item later. Tree selection goes to the shared
 * ObjectSelection (or the frame), and changes made elsewhere are followed, with flags that keep
 * the two sides from echoing each other.
 */
#include "modeltree.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "editor/editor_frame.h"
#include "editor/program_settings.h"
#include "objectselection.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "vexoui/messages.h"
#include "vexoui/screens.h"
#include "zanmdl/finishes.h"
#include "zanmdl/topology.h"

namespace vexo {
namespace {

using zanmdl::Typed;

// Registered by name, so any window that registers the same names posts the same numbers.
const unsigned WM_UpdateTree = plat::RegisterWindowMessage(vui::msg::kUpdateZanTree);
const unsigned WM_NotifyTree = plat::RegisterWindowMessage(vui::msg::kNotifyTree);
const unsigned WM_TreeDrop = plat::RegisterWindowMessage(vui::msg::kDragTreeCtrlDrop);

// Model texts are Windows-1252, or UTF-8 when they hold characters beyond it; most are plain
// ASCII and need no conversion.
QString Text(const char* s) {
  if (!s) return {};
  const char* p = s;
  while (*p && static_cast<unsigned char>(*p) < 0x80) ++p;
  // The scan reached the terminator only if every byte was below 0x80, in which case Latin-1
  // conversion is exact; any higher byte sends the whole text through the path-text converter.
  if (!*p) return QString::fromLatin1(s, static_cast<int>(p - s));
  return QString::fromStdString(plat::Utf8FromPathText(s));
}
QString Text(const STEPstring& s) { return Text(s.c_str()); }
QString IdText(const STEPheader* h) { return h ? Text(h->Id()) : QString(); }
// A room "R1" with cell "C1" reads "R1(C1)"; a null header adds an empty part.
QString Pair(const STEPheader* a, const STEPheader* b) {
  return IdText(a) + QLatin1Char('(') + IdText(b) + QLatin1Char(')');
}

// Tree-control order: an item goes before the first sibling whose text is greater, compared
// without regard to case; equal texts keep their insertion order.
void InsertSorted(QTreeWidgetItem* parent, QTreeWidgetItem* item) {
  const QString t = item->text(0);
  // The scan from the end stops at the first child that is not greater, so equal texts land after
  // the existing ones. With children "a" and "C", inserting "b" steps back past "C", stops at "a"
  // and goes in at index 1.
  int i = parent->childCount();
  // Most fills insert in order already: look from the end for the place.
  while (i > 0 && QString::compare(parent->child(i - 1)->text(0), t, Qt::CaseInsensitive) > 0) --i;
  parent->insertChild(i, item);
}
// Same rule as InsertSorted, for top-level items.
void InsertSortedTop(QTreeWidget* tree, QTreeWidgetItem* item) {
  const QString t = item->text(0);
  int i = tree->topLevelItemCount();
  while (i > 0 && QString::compare(tree->topLevelItem(i - 1)->text(0), t, Qt::CaseInsensitive) > 0) --i;
  tree->insertTopLevelItem(i, item);
}

bool IsConstruction(const STEPheader* h) { return h && h->IsKindOf(17); }  // CONSTRUCTION and below

// An empty path counts as unreadable without touching the file system.
bool Readable(const std::string& path) { return !path.empty() && std::ifstream(path, std::ios::binary).good(); }

// Face and cell lookups of the model walk every element or space once per miss; one pass over
// the model answers them all before a fill.
void PrimeLookups(STEPmodel* model) {
  if (!model) return;
  for (STEPheader* h = model->Inst(); h; h = h->NextHead()) {
    if (h->IsKindOf(EnclosingElement::kType)) {
      auto* e = static_cast<EnclosingElement*>(h);
      Face* f = Typed<Face>(e->represented_by);
      // A face keeps its back pointer when the element it names points back at it; a missing or
      // mismatched link is replaced, so the last element that names the face wins.
      if (f && !(f->represented_element && f->represented_element->represented_by == f)) f->represented_element = e;
    } else if (h->IsKindOf(Space::kType)) {
      auto* s = static_cast<Space*>(h);
      Cell* c = Typed<Cell>(s->represented_by_cell);
      // Cells get the same repair as faces, from their spaces.
      if (c && !(c->represented_space && c->represented_space->represented_by_cell == c)) c->represented_space = s;
    }
  }
}

}  // namespace

ModelTree::ModelTree(EditorFrame* frame, ObjectSelection* selection, QWidget* parent)
    : QTreeWidget(parent), frame_(frame), selection_(selection), endpoint_(new vui::MessageEndpoint(this)) {
  setObjectName("modelTree");
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setMinimumWidth(10);
  // Falls back to 96 when the widget reports no logical DPI.
  dpi_ = logicalDpiX() > 0 ? logicalDpiX() : 96;
  // Icons exist before the first fill; CheckDpi rebuilds them when the DPI changes.
  CreateTreeImageList(icons_, dpi_, devicePixelRatioF());
  const int s = TreeIconSize(dpi_);
  setIconSize(QSize(s, s));
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { OnSelectionChanged(item); });
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { OnRenamed(item); });
  // Another view of the same window taking the focus makes the tree an inactive view.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // Only a widget of this same window outside the tree clears active_; focus moving to another
    // window leaves it set.
    if (now && now != this && now->window() == window() && !isAncestorOf(now)) active_ = false;
  });
  // Without a selection object, the tree only pushes its choice to the frame and never follows
  // other views.
  if (selection_)
    connect(selection_, &ObjectSelection::currentChanged, this, [this](STEPheader* object, QObject* source) {
      // Changes that came from the tree itself are skipped. following_ keeps the setCurrentItem
      // inside ShowObject from being sent back out through OnSelectionChanged.
      if (source == this || !object) return;
      following_ = true;
      ShowObject(object, true);
      following_ = false;
    });
  // The LParam is an object pointer that may be null. The tree is always refilled, and the pointer
  // is used only after InModel finds it among the model's instances.
  endpoint_->on(WM_UpdateTree, [this](plat::WParam, plat::LParam l) -> plat::LResult {
    auto* object = reinterpret_cast<STEPheader*>(l);
    FillTree();
    if (object && InModel(object)) ShowObject(object, true);
    return 0;
  });
  endpoint_->on(WM_NotifyTree, [this](plat::WParam, plat::LParam l) -> plat::LResult {
    auto* object = reinterpret_cast<STEPheader*>(l);
    if (object && InModel(object)) ShowObject(object, true);
    return 0;
  });
  endpoint_->on(WM_TreeDrop, [this](plat::WParam, plat::LParam l) -> plat::LResult {
    OnTreeDrop(reinterpret_cast<STEPheader*>(l));
    return 0;
  });
}

ModelTree::~ModelTree() = default;

void ModelTree::AddScreens() {
  // The screen is registered once per process, however many trees are built.
  static bool catalogued = false;
  if (catalogued) return;
  catalogued = true;
  // The main window's tree, every item expanded, as a window of its own.
  vui::AddScreen("modelTree", [](QWidget* main) -> QWidget* {
    // Uses the frame of the main window's tree when one is found; otherwise the new tree has no
    // frame and fills empty.
    auto* shown = main ? main->findChild<ModelTree*>("modelTree") : nullptr;
    auto* tree = new ModelTree(shown ? shown->frame() : nullptr, nullptr);
    tree->setWindowTitle(QStringLiteral("Model tree"));
    tree->resize(360, 900);
    tree->FillTree();
    tree->expandAll();
    return tree;
  });
}

plat::WindowHandle ModelTree::handle() const { return endpoint_->handle(); }

// ObjectRole holds the pointer as void*; an item built with a null object gives null.
STEPheader* ModelTree::ObjectOf(const QTreeWidgetItem* item) {
  return item ? static_cast<STEPheader*>(item->data(0, ObjectRole).value<void*>()) : nullptr;
}

// A null item gives -1.
int ModelTree::IconOf(const QTreeWidgetItem* item) { return item ? item->data(0, IconRole).toInt() : -1; }

void ModelTree::SetItem(QTreeWidgetItem* item, const QString& text, int icon, STEPheader* object) const {
  item->setText(0, text);
  item->setData(0, IconRole, icon);
  item->setData(0, ObjectRole, QVariant::fromValue<void*>(object));
  // An index outside the image list keeps the text and roles but shows no icon.
  if (icon >= 0 && icon < static_cast<int>(icons_.size())) item->setIcon(0, icons_[icon]);
}

QTreeWidgetItem* ModelTree::NewItem(const QString& text, int icon, STEPheader* object) const {
  auto* item = new QTreeWidgetItem;
  SetItem(item, text, icon, object);
  return item;
}

// A window messages may carry any number: only objects of the frame's model are followed.
bool ModelTree::InModel(const STEPheader* object) const {
  // The check is linear in the model's instance count and runs for every message.
  STEPmodel* m = frame_ ? frame_->Model() : nullptr;
  if (!object || !m) return false;
  for (STEPheader* h = m->Inst(); h; h = h->NextHead())
    if (h == object) return true;
  return false;
}

void ModelTree::Post(unsigned message, STEPheader* object) {
  // The message is posted rather than sent, so the handler runs later from the event loop.
  plat::PostMessage(handle(), message, 0, reinterpret_cast<plat::LParam>(object));
}

void ModelTree::Modified() {
  // setModified may be unset, in which case nothing is marked.
  if (host_.setModified) host_.setModified();
}

void ModelTree::CheckDpi() {
  // A hidden tree uses 96, so the icons keep the default size until the tree is shown.
  const int dpi = isVisible() && logicalDpiX() > 0 ? logicalDpiX() : 96;
  if (dpi == dpi_ && !icons_.empty()) return;
  dpi_ = dpi;
  CreateTreeImageList(icons_, dpi_, devicePixelRatioF());
  const int s = TreeIconSize(dpi_);
  setIconSize(QSize(s, s));
}

void ModelTree::NoteCurrent(STEPheader* object, QTreeWidgetItem* item) {
  // current_ is set only inside FillTree, so outside a fill this does nothing; within a fill the
  // last matching item wins.
  if (object && object == current_) toSelect_ = item;
}

// A building renamed in place: one undo step, then the new identifier.
void ModelTree::OnRenamed(QTreeWidgetItem* item) {
  // filling_ covers the signals that clear() can emit.
  if (filling_ || !frame_ || !frame_->Model()) return;
  auto* b = Typed<Building>(ObjectOf(item));
  if (!b) return;
  // The UTF-8 text is converted back to model path text before comparing, so an unchanged name
  // makes no undo step.
  const std::string text = plat::PathTextFromUtf8(item->text(0).toStdString());
  if (text.empty() || text == b->Id()) return;
  // The undo snapshot is taken before the identifier changes, so undoing restores the old name.
  frame_->Undo().Push(frame_->Model(), ("Rename " + std::string(b->Id())).c_str());
  b->Id(text.c_str());
  Modified();
}

void ModelTree::OnSelectionChanged(QTreeWidgetItem* item) {
  if (filling_ || following_) return;
  STEPheader* object = ObjectOf(item);
  if (!object) return;  // an item without object leaves the current object
  // Passing this as the source lets the currentChanged handler skip the echo.
  if (selection_) selection_->select(object, this);
  else if (frame_) frame_->SetCurrentObject(object);
}

// ---- Filling ------------------------------------------------------------------------------

void ModelTree::FillTree() {
  // A caller that had already disabled updates keeps them disabled after the fill.
  const bool wasLocked = !updatesEnabled();
  setUpdatesEnabled(false);
  // filling_ is set only around clear(). The items built later are detached, so they emit no item
  // signals while they are made.
  filling_ = true;
  clear();
  CheckDpi();
  filling_ = false;
  toSelect_ = nullptr;
  toExpand_.clear();
  // current_ is the object whose item is selected after the fill; NoteCurrent and InsertRoomItems
  // compare against it.
  current_ = frame_ ? frame_->CurrentObject() : nullptr;
  // Decides whether CompleteFinishes orients the finishes it adds during this fill.
  autoFaceside_ = ReadSetting(Setting::AutoFaceside) != 0;
  // Sets the back pointers up front, so the face and cell lookups during the fill need no model
  // walk each.
  if (frame_) PrimeLookups(frame_->Model());

  // Items are built detached and joined to the tree a building at a time.
  std::vector<Room*> rooms;
  // Without a frame, the loop sees an empty list and the tree stays empty.
  for (Building* b : frame_ ? frame_->Buildings() : std::vector<Building*>{}) {
    QTreeWidgetItem* bi = NewItem(IdText(b), 0, b);
    bi->setFlags(bi->flags() | Qt::ItemIsEditable);  // a building is renamed in place
    if (b->Current()) {
      QFont bold = font();
      bold.setBold(true);
      bi->setFont(0, bold);
    }
    if (Site* site = Typed<Site>(b->LocatedOnSite())) {
      QTreeWidgetItem* si = NewItem(IdText(site), 26, site);
      InsertSorted(bi, si);
      if (*site->WeatherFile().c_str()) {
        // The path may be repaired first, so the item shows the repaired path.
        RepairWeatherPath(site);
        InsertSorted(si, NewItem(Text(site->WeatherFile()), 29, nullptr));
      }
      if (STEPheader* g = site->HasGround()) {
        // A ground link of another type is removed from the site, which changes the model during
        // the fill.
        if (g->Type() == Ground::kType) InsertSorted(si, NewItem(IdText(g), 27, g));
        else site->HasGround(nullptr);
      }
    }
    // Starts as every room of the building. Rooms found in a zone are removed, and the rest are
    // listed directly under the building.
    rooms.clear();
    for (STEPlist* n = b->ComposedOf() ? b->ComposedOf()->first : nullptr; n; n = n->next)
      if (Room* r = Typed<Room>(n->value.inst)) rooms.push_back(r);
    for (STEPlist* n = b->HasThermalZones() ? b->HasThermalZones()->first : nullptr; n; n = n->next) {
      auto* zone = Typed<ThermalZone>(n->value.inst);
      if (!zone) continue;
      QTreeWidgetItem* zi = NewItem(IdText(zone), 34, zone);
      // Zones keep the model's order, while rooms inside them are sorted.
      bi->addChild(zi);
      for (STEPlist* m = zone->ComposedOf() ? zone->ComposedOf()->first : nullptr; m; m = m->next) {
        Room* r = Typed<Room>(m->value.inst);
        if (!r) continue;
        // Rooms A, B and C, with A in zone Z, leave B and C for the building; a room in two zones
        // is listed under both.
        rooms.erase(std::remove(rooms.begin(), rooms.end(), r), rooms.end());
        QTreeWidgetItem* ri = NewItem({}, 1, r);
        InsertRoomItems(r, ri);
        InsertSorted(zi, ri);
      }
      // The Systems item carries the zone as its object, so selecting it selects the zone.
      QTreeWidgetItem* systems = NewItem(QStringLiteral("Systems"), 9, zone);
      zi->addChild(systems);
      for (STEPlist* m = zone->HasService() ? zone->HasService()->first : nullptr; m; m = m->next)
        if (System* s = Typed<System>(m->value.inst)) InsertSystemItem(systems, s, false);
    }
    for (Room* r : rooms) {
      QTreeWidgetItem* ri = NewItem({}, 1, r);
      InsertRoomItems(r, ri);
      InsertSorted(bi, ri);
    }
    // A building joins the tree only after all its children are built.
    InsertSortedTop(this, bi);
  }
  // Segment items gathered during the fill are expanded once they are in the tree.
  for (QTreeWidgetItem* item : toExpand_) item->setExpanded(true);
  toExpand_.clear();
  if (toSelect_) {
    // The ancestors are expanded first, so the selected item is visible.
    for (QTreeWidgetItem* p = toSelect_->parent(); p; p = p->parent()) p->setExpanded(true);
    setCurrentItem(toSelect_);
  }
  toSelect_ = nullptr;
  // Cleared, so NoteCurrent outside a fill matches nothing.
  current_ = nullptr;
  if (!wasLocked) setUpdatesEnabled(true);
}

void ModelTree::InsertRoomItems(Room* room, QTreeWidgetItem* roomItem) {
  Cell* cell = Typed<Cell>(room->RepresentedByCell());
  roomItem->setText(0, cell ? Pair(room, cell) : IdText(room));
  // The temperature child shows the zone the room behaves like, else its RoomTemp, else a fixed 20
  // °C label with no object.
  if (ThermalZone* like = Typed<ThermalZone>(room->BehaveLike()))
    InsertSorted(roomItem, NewItem(IdText(like), 17, like));
  else if (RoomTemp* t = Typed<RoomTemp>(room->HasTemp()))
    InsertSorted(roomItem, NewItem(IdText(t), 17, t));
  else
    InsertSorted(roomItem, NewItem(QStringLiteral("20 °C"), 17, nullptr));
  // A room without a cell lists no faces and cannot become the item to select.
  if (!cell) return;
  // Whether the current object is the cell or the room, the room item is selected.
  if (current_ && (current_ == cell || current_ == room)) toSelect_ = roomItem;
  // Faces come from the sides that bound the cell; a side with no face is skipped.
  for (STEPlist* n = cell->BoundedBy() ? cell->BoundedBy()->first : nullptr; n; n = n->next) {
    FaceSide* side = Typed<FaceSide>(n->value.inst);
    Face* face = side ? Typed<Face>(side->HasFace()) : nullptr;
    if (face) InsertFaceItems(face, roomItem);
  }
}

QTreeWidgetItem* ModelTree::InsertFaceItems(Face* face, QTreeWidgetItem* roomItem) {
  EnclosingElement* e = face->RepresentsEnclElem();
  if (!e) {  // a face of no element: shown by its identifier, with nothing below it
    QTreeWidgetItem* fi = NewItem(IdText(face), 2, face);
    InsertSorted(roomItem, fi);
    NoteCurrent(face, fi);
    return fi;
  }
  // Only construction kinds have a type and completeness. Any other element gets icon 2 and a
  // NoType item.
  auto* c = IsConstruction(e) ? static_cast<Construction*>(e) : nullptr;
  QTreeWidgetItem* fi = NewItem(Pair(e, face), c && c->Complete() ? 8 : 2, face);
  InsertSorted(roomItem, fi);
  NoteCurrent(face, fi);
  BuildingElement* type = c ? c->OfType() : nullptr;
  QTreeWidgetItem* ei = NewItem(type ? Text(type->Name()) : QStringLiteral("NoType"), 8, type);
  fi->addChild(ei);
  NoteCurrent(e, ei);
  // Receives the element's first two finishes, which the segments use to complete their own
  // finishes.
  std::array<Finish*, 2> wall{nullptr, nullptr};
  InsertFinishItems(e, face, ei, &wall, nullptr);
  for (STEPlist* n = e->IncludesSegments() ? e->IncludesSegments()->first : nullptr; n; n = n->next)
    if (EnclosingElement* seg = zanmdl::TypedElement(n->value.inst)) InsertSegmentItems(seg, fi, wall.data());
  return fi;
}

// The finishes of an element (a face's or a windoor's) below its element item. Missing
// finishes are made first and oriented when the view settings say so, as every program
// completes a model (zanmdl::CompleteFinishes).
void ModelTree::InsertFinishItems(EnclosingElement* e, Face* face, QTreeWidgetItem* elementItem,
                                  std::array<Finish*, 2>* remember, Finish* const* wallFinishes) {
  // This can add finishes to the model, and the listing below then includes them.
  zanmdl::CompleteFinishes(e, face, autoFaceside_, wallFinishes);
  int position = 0;
  for (STEPlist* n = e->HasFinish() ? e->HasFinish()->first : nullptr; n; n = n->next) {
    Finish* f = Typed<Finish>(n->value.inst);
    if (!f) continue;
    ++position;
    // Only the first two finishes in list order are remembered.
    if (remember && position <= 2) (*remember)[position - 1] = f;
    FaceSide* side = Typed<FaceSide>(f->RepresentedBy());
    QString text;
    // With no face side, the text is the identifier alone. A side facing a cell pairs the finish
    // with its space, or else the cell. Any other side pairs it with what it faces, or marks it
    // Outdoors.
    if (!side) {
      text = IdText(f);
    } else if (Cell* cell = Typed<Cell>(side->FacesCell())) {
      Space* space = cell->Represents();
      text = space ? Pair(f, space) : Pair(f, cell);
    } else {
      text = f->Facing() ? Pair(f, f->Facing()) : IdText(f) + QStringLiteral("(Outdoors)");
    }
    QTreeWidgetItem* fi = NewItem(text, 7, f);
    elementItem->addChild(fi);
    NoteCurrent(f, fi);
    if (wallFinishes && !side) continue;  // a windoor finish on no side has no material item
    FinishMaterial* m = f->MadeOf();
    fi->addChild(NewItem(m ? Text(m->Name()) : QStringLiteral("NoMaterial"), 41, m));
  }
}

void ModelTree::InsertSegmentItems(EnclosingElement* seg, QTreeWidgetItem* faceItem, Finish* const* wallFinishes) {
  Face* sf = Typed<Face>(seg->RepresentedBy());
  // The segment face's area is recalculated on every fill.
  if (sf) sf->CalcArea();
  int icon = 6;
  // A windoor gets icon 4 when AFraction is above 1e-5, else 3; a hole gets 5 and any other
  // segment 6.
  if (seg->Type() == Windoor::kType) icon = static_cast<Windoor*>(seg)->AFraction() > 1e-5 ? 4 : 3;
  else if (seg->Type() == Hole::kType) icon = 5;
  QTreeWidgetItem* si = NewItem(sf ? Pair(seg, sf) : IdText(seg), icon, seg);
  faceItem->addChild(si);
  NoteCurrent(seg, si);
  if (seg->Type() == Hole::kType) {
    si->addChild(NewItem(QStringLiteral("Opening"), 5, nullptr));
  } else if (seg->Type() == PvArray::kType) {
    PvMaterial* m = static_cast<PvArray*>(seg)->MadeOf();
    si->addChild(NewItem(m ? Text(m->Name()) : QStringLiteral("NoMaterial"), 41, m));
  } else if (IsConstruction(seg)) {
    auto* c = static_cast<Construction*>(seg);
    BuildingElement* type = c->OfType();
    QTreeWidgetItem* ei = NewItem(type ? Text(type->Name()) : QStringLiteral("NoType"), 8, type);
    si->addChild(ei);
    InsertFinishItems(c, sf, ei, nullptr, wallFinishes);
    if (seg->Type() == Windoor::kType) {
      auto* w = static_cast<Windoor*>(seg);
      QTreeWidgetItem* systems = NewItem(QStringLiteral("Systems"), 58, w);
      si->addChild(systems);
      for (STEPlist* n = w->HasService() ? w->HasService()->first : nullptr; n; n = n->next)
        if (System* s = Typed<System>(n->value.inst)) InsertSystemItem(systems, s, false);
    }
  }
  // Every segment item is expanded after the fill, whatever its kind.
  toExpand_.push_back(si);
}

QTreeWidgetItem* ModelTree::InsertSystemItem(QTreeWidgetItem* item, System* system, bool refresh) {
  // With refresh set, item is the system item itself: its children are dropped, and with no system
  // the item is deleted and null returned.
  if (refresh) {
    qDeleteAll(item->takeChildren());
    if (!system) {
      delete item;
      return nullptr;
    }
  }
  // Without refresh, a null system adds nothing.
  if (!system) return nullptr;
  Component* component = system->HasComponent();
  const QString text = component ? Pair(system, component) : IdText(system);
  const int icon = SystemImageIndex(system->SystemType(), system->Active() != 0);
  QTreeWidgetItem* si = item;
  // Refresh rewrites the existing item; otherwise a new child is added under item.
  if (refresh) SetItem(si, text, icon, system);
  else item->addChild(si = NewItem(text, icon, system));
  for (STEPlist* n = system->HasSchedule() ? system->HasSchedule()->first : nullptr; n; n = n->next) {
    Schedule* s = Typed<Schedule>(n->value.inst);
    if (!s) continue;
    Control* control = s->HasControl();
    TimeDefinition* time = s->HasTimeDefinition();
    // A schedule with neither control nor time is not listed; a missing half shows as None or ?.
    if (!control && !time) continue;
    const QString t = (control ? IdText(control) : QStringLiteral("None")) + QStringLiteral(" @ ") +
                      (time ? IdText(time) : QStringLiteral("?"));
    si->addChild(NewItem(t, 10, s));
  }
  return si;
}

// A weather file that cannot be read is looked for by its bare name beside the project and
// then in the program's folder; the current directory is never searched, and a repaired path
// marks the project modified.
void ModelTree::RepairWeatherPath(Site* site) {
  const std::string path = site->WeatherFile().c_str();
  // A readable path is left as it is.
  if (Readable(plat::Utf8FromPathText(path))) return;
  const size_t cut = path.find_last_of("\\/");
  // A path with no separator, or whose last separator is its first character, has no folder to
  // strip, so nothing is tried.
  if (cut == std::string::npos || cut == 0) return;
  const std::string name = path.substr(cut + 1);
  if (name.empty()) return;
  std::vector<QString> folders;
  if (STEPmodel* m = frame_ ? frame_->Model() : nullptr) {
    // Only an absolute model name gives a project folder, which keeps the current directory out of
    // the search.
    const QFileInfo project(QString::fromStdString(m->Name()));
    if (project.isAbsolute()) folders.push_back(project.absolutePath());
  }
  folders.push_back(QCoreApplication::applicationDirPath());
  for (const QString& folder : folders) {
    // A stored path ending in w.dat, with the project at /p/x.prj, tries /p/w.dat first and then
    // w.dat in the program's folder.
    const QString candidate = QDir(folder).filePath(QString::fromStdString(plat::Utf8FromPathText(name)));
    if (Readable(candidate.toStdString())) {
      // The first readable candidate is stored back in model path text.
      site->WeatherFile(plat::PathTextFromUtf8(candidate.toStdString()).c_str());
      Modified();
      return;
    }
  }
}

// Points the first child of each face item, each windoor item directly under a face, and each
// finish item at the current type or material, without rebuilding the tree.
void ModelTree::RelinkElementItems() {
  const bool wasLocked = !updatesEnabled();
  setUpdatesEnabled(false);
  for (QTreeWidgetItemIterator it(this); *it; ++it) {
    QTreeWidgetItem* item = *it;
    STEPheader* object = ObjectOf(item);
    // Items with no object or no children are skipped.
    if (!object || item->childCount() == 0) continue;
    QTreeWidgetItem* first = item->child(0);
    STEPheader* relinked = nullptr;
    bool relink = false;
    if (Face* f = Typed<Face>(object)) {
      EnclosingElement* e = f->RepresentsEnclElem();
      relinked = IsConstruction(e) ? static_cast<Construction*>(e)->OfType() : nullptr;
      relink = true;
    } else if (object->Type() == Windoor::kType && Typed<Face>(ObjectOf(item->parent()))) {
      relinked = static_cast<Windoor*>(object)->OfType();
      relink = true;
    } else if (Finish* f = Typed<Finish>(object)) {
      relinked = f->MadeOf();
      relink = true;
    }
    // Only the object role changes; the child's text and icon keep their old values.
    if (relink) first->setData(0, ObjectRole, QVariant::fromValue<void*>(relinked));
  }
  if (!wasLocked) setUpdatesEnabled(true);
}

QTreeWidgetItem* ModelTree::ShowObject(STEPheader* object, bool select) {
  if (!object) return nullptr;
  const bool wasLocked = !updatesEnabled();
  setUpdatesEnabled(false);
  // Each lookup walks every item and returns the first match in tree order.
  auto find = [this](const STEPheader* o) -> QTreeWidgetItem* {
    for (QTreeWidgetItemIterator it(this); *it; ++it)
      if (ObjectOf(*it) == o) return *it;
    return nullptr;
  };
  QTreeWidgetItem* item = find(object);
  // A face with no item of its own, such as a segment's face, is shown through the item of the
  // element it represents.
  if (!item)
    if (Face* f = Typed<Face>(object))
      if (EnclosingElement* e = f->RepresentsEnclElem()) item = find(e);
  // With select false, the item is only looked up and nothing expands or scrolls.
  if (item && select) {
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
    setCurrentItem(item);
    item->setExpanded(true);
    scrollToItem(item);
  }
  if (!wasLocked) setUpdatesEnabled(true);
  return item;
}

}  // namespace vexo

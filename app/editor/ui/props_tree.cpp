// The property windows as the model tree's windows: the tree opens them for its items, and
// their changes reach the tree's items.
#include <QPointer>

#include "modeltree.h"
#include "propertywindows.h"
#include "props_dialogs.h"
#include "props_sheets.h"

namespace vexo {
namespace {

// Passes a property window's changes on to the model tree: each override finds the item that shows
// the object and changes, inserts or deletes it. Because tree_ is a QPointer, once the tree is
// destroyed each override does nothing, except UpdateTree, which falls back to the base host.
class TreeHost : public PropertyHost {
 public:
  // item may be null; it is only the item that itemOf tries before it searches the whole tree.
  TreeHost(EditorFrame* frame, ModelTree* tree, QTreeWidgetItem* item) : PropertyHost(frame), tree_(tree), item_(item) {}

  // The item the window was opened for, while it still shows `object`; else the object's item.
  QTreeWidgetItem* itemOf(STEPheader* object) const {
    // With the tree gone there is no item, which turns SetItemText, SetItemIcon and SystemAdded
    // into no-ops.
    if (!tree_) return nullptr;
    if (item_) {
      // Opened on a child that shows the same object (a windoor's or zone's "Systems" item).
      if (QTreeWidgetItem* p = item_->parent(); p && ModelTree::ObjectOf(p) == object) return p;
      if (ModelTree::ObjectOf(item_) == object) return item_;
      // A face's item stands for the element it represents.
      auto* face = As<Face>(ModelTree::ObjectOf(item_));
      if (face && face->RepresentsEnclElem() == object) return item_;
    }
    // Otherwise the whole tree is searched through ShowObject with select false; null means the
    // object has no item.
    return tree_->ShowObject(object, false);
  }

  // The item that lists an owner's systems: the last child of its item, unless the item's
  // children are the systems themselves.
  QTreeWidgetItem* systemsItem(STEPheader* owner) const {
    QTreeWidgetItem* item = itemOf(owner);
    // An item with no children gets the new system as its first child.
    if (!item || item->childCount() == 0) return item;
    // When the first child already shows a system, the item lists its systems directly; otherwise
    // they sit under its last child, as under the "Systems" item that ends a zone's or windoor's
    // children.
    if (As<System>(ModelTree::ObjectOf(item->child(0)))) return item;
    return item->child(item->childCount() - 1);
  }

  void SetItemText(STEPheader* object, const std::string& text) override {
    if (QTreeWidgetItem* item = itemOf(object)) item->setText(0, ModelText(text.c_str()));
  }
  void SetItemIcon(STEPheader* object, int icon) override {
    // Keeps the item's text and object and changes only its icon.
    if (QTreeWidgetItem* item = itemOf(object)) tree_->SetItem(item, item->text(0), icon, ModelTree::ObjectOf(item));
  }
  void SystemChanged(System* system) override {
    // Looked up in the whole tree, not through itemOf; the icon depends on the system's type and
    // on whether it is active.
    if (QTreeWidgetItem* item = tree_ ? tree_->ShowObject(system, false) : nullptr)
      tree_->SetItem(item, item->text(0), SystemImageIndex(system->SystemType(), system->Active() != 0), system);
  }
  void SystemAdded(STEPheader* owner, System* system, const std::string&) override {
    if (QTreeWidgetItem* parent = systemsItem(owner)) tree_->InsertSystemItem(parent, system, false);
  }
  void SystemRemoved(STEPheader*, System* system) override {
    // Deleting a QTreeWidgetItem also takes it out of its tree.
    if (QTreeWidgetItem* item = tree_ ? tree_->ShowObject(system, false) : nullptr) delete item;
  }
  void ShowObject(STEPheader* object, bool select) override {
    if (tree_) tree_->ShowObject(object, select);
  }
  void UpdateTree(STEPheader* select) override {
    if (!tree_) return PropertyHost::UpdateTree(select);
    // Keeping item_ past FillTree would leave itemOf holding an item from the old fill.
    item_ = nullptr;  // the items are made anew
    tree_->FillTree();
    // A null select only refills.
    if (select) tree_->ShowObject(select, true);
  }

 private:
  QPointer<ModelTree> tree_;
  QTreeWidgetItem* item_;
};

}  // namespace

std::unique_ptr<PropertyHost> MakePropertyHost(const PropertyContext& context) {
  // Only a context that names a tree gets a TreeHost; otherwise the windows report to a plain
  // PropertyHost.
  if (context.tree) return std::make_unique<TreeHost>(context.frame, context.tree, context.item);
  return std::make_unique<PropertyHost>(context.frame);
}

void RegisterPropertyWindows() {
  // Turns a factory taking (object, context) into the handler RegisterPropertyWindow takes,
  // copying the request's frame, owner, parent, tree and item into a fresh PropertyContext.
  auto maker = [](auto make) {
    return [make](const PropertyRequest& r) -> QWidget* {
      PropertyContext c;
      c.frame = r.frame;
      c.parentObject = r.owner;
      c.parent = r.parent;
      c.tree = r.tree;
      c.item = r.item;
      return make(r.object, c);
    };
  };
  // Every factory checks the object's type with As; an object of another type gets a null window.
  RegisterPropertyWindow(PropertyWindow::Building, maker([](STEPheader* o, const PropertyContext& c) -> QWidget* {
    auto* b = As<Building>(o);
    return b ? new CBuildingProperty(b, c) : nullptr;
  }));
  RegisterPropertyWindow(PropertyWindow::Room, maker([](STEPheader* o, const PropertyContext& c) -> QWidget* {
    auto* r = As<Room>(o);
    return r ? new CRoomProperty(r, c) : nullptr;
  }));
  // The reference point dialog opens on a room, like the room's own property window.
  RegisterPropertyWindow(PropertyWindow::RefPoints, maker([](STEPheader* o, const PropertyContext& c) -> QWidget* {
    auto* r = As<Room>(o);
    return r ? new CRefPointDlg(r, c) : nullptr;
  }));
  RegisterPropertyWindow(PropertyWindow::ThermalZone, maker([](STEPheader* o, const PropertyContext& c) -> QWidget* {
    auto* z = As<ThermalZone>(o);
    return z ? new CThermalZoneProperty(z, c) : nullptr;
  }));
  RegisterPropertyWindow(PropertyWindow::Finish, maker([](STEPheader* o, const PropertyContext& c) -> QWidget* {
    auto* f = As<Finish>(o);
    return f ? new CFinishProperty(f, c) : nullptr;
  }));
  RegisterPropertyWindow(PropertyWindow::Opening, maker([](STEPheader* o, const PropertyContext& c) -> QWidget* {
    auto* h = As<Hole>(o);
    return h ? new CHoleProperty(h, c) : nullptr;
  }));
  RegisterPropertyWindow(PropertyWindow::PvArray, maker([](STEPheader* o, const PropertyContext& c) -> QWidget* {
    auto* p = As<PvArray>(o);
    return p ? new CPvProperty(p, c) : nullptr;
  }));
  RegisterPropertyWindow(PropertyWindow::Site, maker([](STEPheader* o, const PropertyContext& c) -> QWidget* {
    auto* s = As<Site>(o);
    return s ? new CSiteProperty(s, c) : nullptr;
  }));
  RegisterPropertyWindow(PropertyWindow::Ground, maker([](STEPheader* o, const PropertyContext& c) -> QWidget* {
    auto* g = As<Ground>(o);
    return g ? new CGroundProperty(g, c) : nullptr;
  }));
  RegisterPropertyWindow(PropertyWindow::RoomTemp, maker([](STEPheader* o, const PropertyContext& c) -> QWidget* {
    auto* t = As<RoomTemp>(o);
    return t ? new CRoomTempProperty(t, c) : nullptr;
  }));
  RegisterPropertyWindow(PropertyWindow::Windoor, maker([](STEPheader* o, const PropertyContext& c) -> QWidget* {
    auto* w = As<Windoor>(o);
    return w ? new CWindoorSheet(w, c) : nullptr;
  }));
  RegisterPropertyWindow(PropertyWindow::Construction, maker([](STEPheader* o, const PropertyContext& c) -> QWidget* {
    auto* k = As<Construction>(o);
    return k ? new CConstSheet(k, c) : nullptr;
  }));
}

}  // namespace vexo

#pragma once
// The model tree: the project's buildings, sites, zones, rooms, faces with their elements,
// finishes and materials, windoors, openings, PV arrays, systems and schedules, each item
// holding the model object it shows. Selecting an item makes its object the frame's current
// object; the tree is rebuilt on request ("VexoUpdateZanTree") and finds objects for other
// windows ("VexoNotifyTree", ShowObject). Its commands (delete, copy, paste, find, insert,
// drag and drop) are in modeltree_commands.cpp.
#include <QPointer>
#include <QTreeWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "vexoui/commands.h"

class EditorFrame;
class STEPheader;
class Building;
class EnclosingElement;
class Face;
class Finish;
class Room;
class Site;
class System;
class ThermalZone;
class Windoor;

namespace vui {
class MessageEndpoint;
}

namespace vexo {

class ObjectSelection;

// The icon of a system by its type and whether it is active.
int SystemImageIndex(int systemType, bool active);
// The tree's icon size for a resolution: the first of 16, 20, 24 and 32 not below 16 x dpi / 96.
int TreeIconSize(int dpi);
inline constexpr int kTreeIconCount = 59;
// The tree's icons for a resolution, drawn at `scale` device pixels per pixel; false (and an
// empty list) when the strip cannot be drawn.
bool CreateTreeImageList(std::vector<QIcon>& list, int dpi, qreal scale = 1.0);

// The tree's commands.
enum TreeCommand : int {
  ID_TREE_DELETE = 32785,   // Cut / Delete
  ID_TREE_COPY = 57634,
  ID_TREE_PASTE = 57637,
  ID_TREE_FIND = 57636,
  ID_TREE_PROPERTY = 32953,
  ID_TREE_EXPAND = 32843,
  ID_TREE_COLLAPSE = 32844,
  ID_TREE_UPDATE = 32846,
  ID_BUILDING_PROPERTY = 32945,
  ID_ELEMENT_PROPERTY = 32955,
  ID_MATERIAL_PROPERTY = 32956,
  ID_ROOM_PROPERTY = 32982,
  ID_ADD_REFPOINT = 32979,
  ID_INSERT_ZONE = 32943,
  ID_INSERT_DEFAULTS = 32944,
  ID_ADD_SITE = 32946,
  ID_BUILDING_MOVE = 32871,
};

// What the tree asks of the windows around it. Unset functions answer as the program does when the
// window is not there (nothing happens, plan mode on, no model list).
struct ModelTreeHost {
  std::function<void()> setModified;        // the document is marked modified
  std::function<bool()> planMode;           // the frame shows the plan views
  std::function<void()> planDelete;         // the first plan pane's Delete of the current object
  std::function<void()> planMove;           // the first plan pane's Move
  std::function<void(int, const std::string&)> databaseFocus;  // (0 element / 1 material, SfB)
  std::function<bool()> modelListCopy;      // true when the model list is open and copied its rows
  std::function<void(Building*, const std::string&)> getSite;  // the site dialog (climate folder)
  std::function<void()> cleanGeometry;      // the document's silent geometry clean
  // The options of Insert Defaults; false when cancelled. Unset: the options dialog is shown.
  std::function<bool(std::array<bool, 11>&)> defaultOptions;
};

class ModelTree : public QTreeWidget, public vui::CommandTarget {
  Q_OBJECT
 public:
  enum Role { ObjectRole = Qt::UserRole, IconRole = Qt::UserRole + 1 };

  ModelTree(EditorFrame* frame, ObjectSelection* selection, QWidget* parent = nullptr);
  ~ModelTree() override;

  void setHost(ModelTreeHost host) { host_ = std::move(host); }
  EditorFrame* frame() const { return frame_; }
  plat::WindowHandle handle() const;
  // The captions of the tree's commands, for menus (commands already listed keep theirs).
  static void AddCommands(vui::Commands& commands);
  // Catalogues the tree for the pictures of every window (once).
  static void AddScreens();

  // ---- Filling ---------------------------------------------------------------------------
  void FillTree();
  void RelinkElementItems();
  QTreeWidgetItem* ShowObject(STEPheader* object, bool select);
  int IconDpi() const { return dpi_; }

  static STEPheader* ObjectOf(const QTreeWidgetItem* item);
  static int IconOf(const QTreeWidgetItem* item);
  // Gives an item its object, text and icon.
  void SetItem(QTreeWidgetItem* item, const QString& text, int icon, STEPheader* object) const;
  // System item under `parent`; with refresh `item` is the system item itself (re-done, or
  // deleted when `system` is null).
  QTreeWidgetItem* InsertSystemItem(QTreeWidgetItem* parent, System* system, bool refresh);

  // ---- Commands (modeltree_commands.cpp) -------------------------------------------------
  bool updateCommand(int id, vui::CommandState& state) override;
  bool runCommand(int id) override;
  // True for the commands of the selected item that reach the tree whichever view is active.
  static bool IsSelectionCommand(int id);
  bool IsActiveView() const { return active_; }
  void SetActiveView(bool active);
  QWidget* OpenPropertyWindow() const { return property_.data(); }
  STEPheader* CopiedObject() const { return copied_; }
  // The right click on an item (also the Property command).
  void OnProperties(QTreeWidgetItem* item, const QPoint& at);
  void OnDelete();
  void SetConfirm(bool confirm) { confirm_ = confirm; }
  void OnCopy();
  void OnPaste();
  void OnFind();
  // The find dialog's request: the text and whether the dialog is closing.
  void OnFindReplace(const QString& text, bool closing);
  QWidget* FindDialog() const { return find_.data(); }
  void OnExpand(bool expand);
  void OnInsertThermalZone();
  void OnInsertDefaults();
  void OnAddSite();
  // Whether an item may start a drag, and the drop of a dragged item on a target.
  static bool CanDrag(const QTreeWidgetItem* item);
  void DropItem(QTreeWidgetItem* source, QTreeWidgetItem* target, bool copy);
  // "VexoDragTreeCtrlDrop": an element or material assigned to the selected item.
  void OnTreeDrop(STEPheader* object);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void startDrag(Qt::DropActions actions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QTreeWidgetItem* NewItem(const QString& text, int icon, STEPheader* object) const;
  void InsertRoomItems(Room* room, QTreeWidgetItem* roomItem);
  QTreeWidgetItem* InsertFaceItems(Face* face, QTreeWidgetItem* roomItem);
  void InsertFinishItems(EnclosingElement* element, Face* face, QTreeWidgetItem* elementItem,
                         std::array<Finish*, 2>* remember, Finish* const* wallFinishes);
  void InsertSegmentItems(EnclosingElement* segment, QTreeWidgetItem* faceItem, Finish* const* wallFinishes);
  void RepairWeatherPath(Site* site);
  void CheckDpi();
  void NoteCurrent(STEPheader* object, QTreeWidgetItem* item);
  void OnSelectionChanged(QTreeWidgetItem* item);
  void OnRenamed(QTreeWidgetItem* item);
  void Post(unsigned message, STEPheader* object);
  bool InModel(const STEPheader* object) const;
  void Modified();
  void OpenProperty(int kind, STEPheader* object, STEPheader* owner, QTreeWidgetItem* item);
  void ShowContextMenu(int menu, const QPoint& globalPos);
  QTreeWidgetItem* OtherWindoorAppearance(QTreeWidgetItem* windoorItem) const;
  bool DropSystem(QTreeWidgetItem* source, QTreeWidgetItem* target, bool copy);

  EditorFrame* frame_;
  QPointer<ObjectSelection> selection_;
  ModelTreeHost host_;
  vui::MessageEndpoint* endpoint_;
  std::vector<QIcon> icons_;
  int dpi_ = 96;
  bool filling_ = true;  // no selection is reported before the first fill
  bool following_ = false;
  bool active_ = false;
  bool confirm_ = true;
  bool autoFaceside_ = true;
  STEPheader* current_ = nullptr;       // the frame's current object while filling
  QTreeWidgetItem* toSelect_ = nullptr;  // noted by the room subtrees while filling
  std::vector<QTreeWidgetItem*> toExpand_;
  QPointer<QWidget> property_;
  STEPheader* copied_ = nullptr;
  QPointer<QWidget> find_;
  QString lastFind_;
  QTreeWidgetItem* dragSource_ = nullptr;
};

}  // namespace vexo

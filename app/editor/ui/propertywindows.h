#pragma once
// The modeless property windows that the model tree (and the plan views) open for an object.
//
// The windows themselves live with the property dialogs; each registers a maker for its kind
// at start-up. The opener creates the window, shows it and remembers it as its one property
// window; the window deletes itself when it is closed (Qt::WA_DeleteOnClose).
#include <QPointer>
#include <QWidget>

#include <functional>

class EditorFrame;
class QTreeWidgetItem;
class STEPheader;

namespace vexo {

class ModelTree;

enum class PropertyWindow {
  Building,
  Ground,
  Room,
  RefPoints,  // the daylight reference points of a room
  RoomTemp,
  ThermalZone,
  Finish,
  Opening,
  PvArray,
  Site,
  Windoor,       // the windoor sheet, caption "Windoor", without Apply
  Construction,  // the construction sheet of a face's element, caption "Construction", without Apply
};

struct PropertyRequest {
  PropertyWindow kind;
  STEPheader* object = nullptr;  // what the window shows (for Construction: the face's element)
  STEPheader* owner = nullptr;   // a room's zone or building (its parent item's object)
  EditorFrame* frame = nullptr;
  ModelTree* tree = nullptr;       // null when a view opens the window
  QTreeWidgetItem* item = nullptr;  // the tree item of the object, when the tree opens it
  QWidget* parent = nullptr;
};

using PropertyWindowMaker = std::function<QWidget*(const PropertyRequest&)>;

void RegisterPropertyWindow(PropertyWindow kind, PropertyWindowMaker make);
bool HasPropertyWindow(PropertyWindow kind);
// A new window for the request, not yet shown; null when no maker is registered.
QWidget* MakePropertyWindow(const PropertyRequest& request);

}  // namespace vexo

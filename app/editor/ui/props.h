#pragma once
// The property windows of model objects: building, room, thermal zone, construction, windoor,
// finish, opening, PV array, vertex, site, ground, room temperature set, the room's daylight
// reference points, and the model's defaults.
//
// One entry point opens the window of an object; the window edits the model and, where the
// command calls for one, records one undo step in the frame's undo store. The tree and the plan
// views reach the model through a PropertyHost: the windows tell it which items changed.
#include <functional>
#include <memory>
#include <string>

class EditorFrame;
class QWidget;
class QTreeWidgetItem;
class STEPheader;
class Site;
class Ground;
class System;
class Room;
class RoomTemp;
class Building;
class Cell;

namespace vexo {

class ModelTree;

// What the property windows ask of the model tree and the plan views. The default answers
// keep to the frame: every change of the tree is a rebuild of it (RefreshViews).
class PropertyHost {
 public:
  explicit PropertyHost(EditorFrame* frame = nullptr) : frame_(frame) {}
  virtual ~PropertyHost() = default;
  EditorFrame* Frame() const { return frame_; }

  // The item that shows `object` (for a windoor or construction: its face's item) gets `text`.
  virtual void SetItemText(STEPheader* object, const std::string& text);
  // A windoor's item shows icon 4 (opening fraction above 0) or 3.
  virtual void SetItemIcon(STEPheader* object, int icon);
  // A system's item follows its type and activity.
  virtual void SystemChanged(System* system);
  // A new system of a zone or windoor, last under its "Systems" item.
  virtual void SystemAdded(STEPheader* owner, System* system, const std::string& text);
  // A system no longer listed by its zone or windoor: its item goes.
  virtual void SystemRemoved(STEPheader* owner, System* system);
  // Finds (and with `select` selects and expands) the item of an object.
  virtual void ShowObject(STEPheader* object, bool select);
  // The tree is filled again from the model and selects `select`.
  virtual void UpdateTree(STEPheader* select);
  virtual void RefreshViews(bool rebuildTree, bool recompute);
  // The x-y plan pane is drawn again.
  virtual void RepaintPlan();
  // The site's weather item (a child without object) shows the weather file.
  virtual void SiteWeatherChanged(Site* site);
  // The site's ground item shows `ground`.
  virtual void SiteGroundChanged(Site* site, Ground* ground);
  // 0 plan views, 1 sun and shadow, 2 simulation.
  virtual int Mode() const { return 0; }

 private:
  EditorFrame* frame_;
};

struct PropertyContext {
  EditorFrame* frame = nullptr;        // model, undo store, topology operations
  PropertyHost* host = nullptr;        // null: the frame's default answers
  STEPheader* parentObject = nullptr;  // the object of the opener's parent item (a room's building or zone)
  QWidget* parent = nullptr;           // the opener's window
  const double* refPoint = nullptr;    // the plan view's "RefPoint" marker (x, y, z), for new reference points
  ModelTree* tree = nullptr;           // with no host: the tree's items follow the window's changes
  QTreeWidgetItem* item = nullptr;     // the tree item the window was opened for
};

// The host a window uses when the opener gave none: the model tree's, or the frame's.
std::unique_ptr<PropertyHost> MakePropertyHost(const PropertyContext& context);
// Makes the property windows the model tree's windows for their kinds.
void RegisterPropertyWindows();

// Whether `object` has a property window.
bool HasProperties(const STEPheader* object);
// Opens the property window of `object` (a face opens its construction's sheet) and remembers
// it as the one property window. Null when the object has none.
QWidget* OpenProperties(STEPheader* object, const PropertyContext& context);
// The daylight reference points of a room.
QWidget* OpenRefPoints(Room* room, const PropertyContext& context);
// The model's defaults sheet (one per frame; a second call shows the open one).
QWidget* OpenDefaults(const PropertyContext& context);

// Closes every open property window (the model is about to be read again or replaced: the
// windows hold its objects).
void CloseAllPropertyWindows();

// The property window opened last (null when it has gone).
QWidget* CurrentPropertyWindow();
// Closes the remembered property window without applying it (the tree or a plan pane became
// the active view again).
void ClosePropertyWindow();

// Adds the property windows, filled from the frame's model, to the windows that
// tools/screenshots pictures.
void AddPropertyScreens();

}  // namespace vexo

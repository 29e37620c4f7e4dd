#pragma once
// The system, control and schedule editors of the building model, as the main program opens
// them: the model object in, whether the model was changed out.
//
// Every editor edits the model in place. From the main program, Cancel takes back whatever
// the editor changed, and OK with a change first hands the model as it stood before to
// `recordUndo` (one undo step per editor). RegisterEditors() also answers the model's own
// hooks (ThermalZone::SelectSystem, Windoor::SelectSystem, Zan2Model::TimeDialog and
// ProfDialog, Room::GetRoomTemp, Building::GetSite and GetGround), where Cancel keeps what was
// changed on the way, as those callers expect.
#include <QString>

#include <functional>

class QWidget;
class STEPmodel;
class Building;
class Cell;
class DayProfile;
class Ground;
class Room;
class RoomTemp;
class Site;
class System;
class ThermalZone;
class TimeDefinition;
class Windoor;

namespace zed {

struct EditOptions {
  QWidget* parent = nullptr;
  std::function<void()> recordUndo;  // called with the model as it was, once, on OK with a change
  bool revertOnCancel = true;
};

// A zone's system (heating, cooling, ...) or a window's system (shutter, shading, regulation):
// the sheet of the system's kind. False also when the kind has no sheet.
bool EditSystem(ThermalZone* zone, System* system, Building* building, const EditOptions& options = {});
bool EditWindowSystem(Windoor* windoor, System* system, const EditOptions& options = {});
// The model's time definitions or day profiles without a system, starting at `first`.
bool EditTimeDefinitions(STEPmodel* model, TimeDefinition* first, const EditOptions& options = {});
bool EditDayProfiles(STEPmodel* model, DayProfile* first, const EditOptions& options = {});
// A room's temperature set: after OK the room has the chosen set (or none) and no behave-like
// link. `chosen` receives the set after OK.
bool EditRoomTemp(Room* room, const EditOptions& options = {}, RoomTemp** chosen = nullptr);
// A building's site (weather file, location, ground); after OK the building stands on it.
bool EditSite(Building* building, const QString& weatherFolder, const EditOptions& options = {}, Site** chosen = nullptr);
// A ground for `cell` (the site's ground preselected).
bool EditGround(Building* building, Cell* cell, const EditOptions& options = {}, Ground** chosen = nullptr);

// Installs the model's editor hooks and adds the editors to the pictured windows.
void RegisterEditors();

}  // namespace zed

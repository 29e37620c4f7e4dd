#pragma once
// The modal sheets of the system, control and schedule editors, as the model opens them. The
// window half registers the hooks at start-up; without a registered hook (runners, tests) a
// sheet counts as cancelled and nothing opens.
#include <functional>

#include "platform/messages.h"
#include "zanmdl/api.h"

class STEPaggr;
class STEPheader;
class DayProfile;
class TimeDefinition;
class System;
class Building;
class ThermalZone;
class Windoor;
class Room;
class RoomTemp;
class Site;
class Ground;
class Cell;

namespace zanmdl {

inline constexpr int kSheetOk = 1;         // the user accepted the edits
inline constexpr int kSheetCancelled = 2;  // closed otherwise, or no sheet could open

// Day-profile sheet: one page on `profile`; `profiles` lists every day profile of the model and
// is freed by the model once the sheet has closed.
struct ProfSheetCall {
  const char* caption = "DayProfile";
  plat::WindowHandle parent = 0;
  int firstPage = 0;
  DayProfile* profile = nullptr;
  STEPaggr* profiles = nullptr;
};

// Time-definition sheet, the same with the model's time definitions.
struct TimeSheetCall {
  const char* caption = "TimeDefinition";
  plat::WindowHandle parent = 0;
  int firstPage = 0;
  TimeDefinition* definition = nullptr;
  STEPaggr* definitions = nullptr;
};

// A system sheet: a window's shutter, shading or regulation sheet (owner: the Windoor), or a
// zone's system sheet (owner: the ThermalZone; building set for the sheets that need it). The
// sheet is named by its class, e.g. "CShutterSheet"; it writes accepted edits itself.
struct SystemSheetCall {
  const char* sheet = "";
  const char* title = "";
  int kind = -1;                // the system's SysType, which picks the sheet
  STEPheader* owner = nullptr;  // the zone or the window
  ThermalZone* zone = nullptr;
  Windoor* windoor = nullptr;
  System* system = nullptr;
  Building* building = nullptr;
  plat::WindowHandle parent = 0;
  int firstPage = 0;
};

// The plain dialogs: a room's temperature set, a building's site, a ground for a cell. Each
// answers what the user chose after OK, or null after Cancel (and without a window).
struct EditorHooks {
  std::function<int(const ProfSheetCall&)> profSheet;
  std::function<int(const TimeSheetCall&)> timeSheet;
  std::function<int(const SystemSheetCall&)> systemSheet;
  std::function<RoomTemp*(Room* room)> roomTemp;
  std::function<Site*(Building* building, const char* folder)> site;
  std::function<Ground*(Building* building, Cell* cell)> ground;
};

// Replaces the registered hooks (an empty EditorHooks unregisters them all).
ZANMDL_API void SetEditorHooks(EditorHooks hooks);
ZANMDL_API const EditorHooks& GetEditorHooks();

// Run one sheet modally; kSheetCancelled when no hook is registered for it.
ZANMDL_API int RunProfSheet(const ProfSheetCall& call);
ZANMDL_API int RunTimeSheet(const TimeSheetCall& call);
ZANMDL_API int RunSystemSheet(const SystemSheetCall& call);

}  // namespace zanmdl

// Buildings, spaces, rooms and thermal zones: identifiers, defaults and the building set-up.
#include "zanmdl/editor_hooks.h"
#include "zanmdl/entities.h"
#include "zanmdl/topology.h"

void Building::BuildingInit() {
  Id(AutoId(kType, "Building"));
  mark = 0;
}

void Space::SpaceInit() {
  Id(AutoId(kType, "Space"));
  mark = 0;
}

void Ground::GroundInit() { Id(AutoId(kType, "Ground")); }

void Room::RoomInit() { Id(AutoId(kType, "Room")); }

void RoomTemp::RoomTempInit() { Id(AutoId(kType, "RoomTemp")); }

void ThermalZone::ThermalZoneInit() {
  // `id` here is the table of ventilation kinds, so the identifier goes through the base.
  STEPheader::Id(AutoId(kType, "ThermalZone"));
  solar_to_air_fact = 0.2;  // as a zone read from a file without the value
  solar_to_ceil_ratio = 0.15;
  solar_to_wall_ratio = 0.3;
  solar_to_floor_ratio = 0.55;
  kappa = 1.0;
  top_height = 1.1;
  top_frac = 0.5;
  sim = nullptr;
}

const char* ThermalZone::NatVentId(int i) { return i >= 0 && i < 7 ? id[i] : ""; }

// Prepares the topology of every space and builds the inner shell of every room.
void Building::Initialize() {
  if (!composed_of) return;
  zanmdl::LinkLookupScope links(Model());
  for (STEPlist* n = composed_of->First(); n; n = n->next) {
    auto* space = static_cast<Space*>(n->value.inst);
    if (!space || !space->represented_by_cell) continue;
    space->represented_by_cell->Initialize();
    if (space->Type() == Room::kType) static_cast<Room*>(space)->CalcInnerShell();
  }
}

namespace {
// The zone's system sheets by system kind; the building goes to those that need it.
struct ZoneSheet {
  SysType type;
  const char* title;
  bool withBuilding;
};
constexpr ZoneSheet kZoneSheets[] = {
    {EquipSys, "Equipment", false},   {PeopSys, "PeopleLoad", false},
    {LightSys, "Lighting", false},    {MixSys, "Mixing", false},
    {HeatSys, "Heating", true},       {CoolSys, "Cooling", true},
    {VentingSys, "Venting", true},    {InfiltSys, "Infiltration", false},
    {VentilationSys, "Ventilation", true}, {MoistureSys, "MoistureLoad", false},
    {FloorhtSys, "Floor Heating", true},   {HeatPumpSys, "Heat Pump", true},
};
}  // namespace

// Chooses the sheet by the stored system type, not by the kind of its component.
bool ThermalZone::SelectSystem(System* system, Building* building, plat::WindowHandle parent) {
  if (!system) return false;
  for (const ZoneSheet& z : kZoneSheets) {
    if (z.type != system->SystemType()) continue;
    zanmdl::SystemSheetCall call;
    call.kind = z.type;
    call.title = z.title;
    call.parent = parent;
    call.zone = this;
    call.owner = this;
    call.system = system;
    call.building = z.withBuilding ? building : nullptr;
    return zanmdl::RunSystemSheet(call) == zanmdl::kSheetOk;
  }
  return false;
}

RoomTemp* Room::GetRoomTemp() {
  const auto& fn = zanmdl::GetEditorHooks().roomTemp;
  return fn ? fn(this) : nullptr;
}

Site* Building::GetSite(const char* folder, Site*) {
  const auto& fn = zanmdl::GetEditorHooks().site;
  return fn ? fn(this, folder ? folder : "") : nullptr;
}

Ground* Building::GetGround(Cell* cell) {
  const auto& fn = zanmdl::GetEditorHooks().ground;
  return fn ? fn(this, cell) : nullptr;
}

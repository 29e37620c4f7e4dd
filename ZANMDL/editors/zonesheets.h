#pragma once
// The zone sheets with pages of their own making (floor heating, heat pump, people) and what
// the floor heating pages share with the heating sheet's floor heating control page.
#include "sheet.h"

class QListWidget;

namespace zed {

SheetSpec FloorHeatingSheet();
SheetSpec HeatPumpSheet();
SheetSpec PeopleSheet();

// The constructions bounding the rooms of a zone, in room and side order (`once`: each name once).
std::vector<std::pair<QString, STEPheader*>> ZoneConstructions(ThermalZone* zone, bool once);
// The building's thermal zones sorted by name, after an entry `none` that stands for no zone.
std::vector<std::pair<QString, STEPheader*>> ZoneChoices(CEntityPage& page, const QString& none);

// The layer check list under a page's destination field: the layers of the destination as the
// zone sees them, the entity's layer checked; choosing a line makes it the entity's layer.
void AddLayerList(PageSpec& p, std::function<Construction*(STEPheader*)> destination,
                  std::function<int&(STEPheader*)> layer);
QListWidget* LayerList(CEntityPage& page);

// Creates the thermostat controller registered under `progId`, lets it show its own settings
// and releases it; false when it cannot be created (nothing is shown then).
bool ShowControllerSettings(const QString& progId);

}  // namespace zed

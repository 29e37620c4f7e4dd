#pragma once
// The documentation of a project's current building: an HTML report of the building, its site
// and every thermal zone with its rooms, constructions, windows, openings, photovoltaic arrays
// and systems; and a tab-separated list of every construction and window for a spreadsheet.
//
// Every model text is escaped in the report, so a name never becomes markup.
#include <filesystem>
#include <string>

class Building;
class FaceSide;
class STEPheader;
class STEPmodel;
class ZanTotalModel;

namespace vexo {

// "&", "<", ">", '"' and "'" as entities; other bytes unchanged.
std::string XmlEscape(const std::string& text);

// The compass direction (degrees, 0 along +y) of a side's outward normal with the building's
// rotation, and its slope from the vertical (0..90); both 0 for a side without normal.
double SideOrientation(FaceSide* side, double rotationDegrees, double& slope);

// The report's text. `dateTime` is the local time as the head shows it ("%u.%02u.%u %02u.%02u").
std::string ModelDocumentation(ZanTotalModel* model, const std::string& dateTime);
// The construction list's text; empty without a current building.
std::string ConstructionList(ZanTotalModel* model);

// The file names beside the project: its path up to its last "." then ".htm" / "_const.txt".
std::filesystem::path DocumentationPath(const std::string& modelName, const char* tail);

// The local date and time as the exports' heads show it.
std::string LocalDateTime();

}  // namespace vexo

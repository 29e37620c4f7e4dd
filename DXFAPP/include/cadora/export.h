#pragma once
// Turns the plan of one storey into the building model of a project and writes it.
#include <filesystem>
#include <vector>

#include "cadora/filter.h"
#include "cadora/plan.h"

class STEPmodel;

namespace cadora {

// Rebuilds `project` (made the current model) from the plan: a building turned by the
// orientation, per space a cell, room, floor and ceiling, walls from the faces the spaces use,
// and windows and doors in them. Kept through the rebuild: the project record and its output
// selections, the building elements the plan refers to, and the site with its location and ground, which the building
// stands on. Every room gets a thermal zone of its own, so that the project runs as written.
// The elements the plans in `others` refer to (other open drawings) are kept as well.
void ExportProject(const PlanDocument& doc, STEPmodel* project, const FilterSettings& filter,
                   const std::vector<const PlanDocument*>& others = {});

// Exports and writes the project (STEP text, or XML for ".xml", ".zanxml" and ".vexoxml") to
// a new file in the target's folder renamed into place. False when the plan has no spaces or
// the write fails; the previous file then stays whole.
bool WriteProject(const PlanDocument& doc, STEPmodel* project, const FilterSettings& filter,
                  const std::filesystem::path& path, const std::vector<const PlanDocument*>& others = {});

}  // namespace cadora

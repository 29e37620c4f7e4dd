#pragma once
// Text exports of the current model for other programs: the zone geometry (".geo") and the
// input of the older engine (".qo3", first line "#QORN3-B 28"). Both build the façade's
// building from its model first, as a run would, so that every value written is the one the
// engine uses; the building stays with the façade.
#include <ostream>
#include <string>

#include "qorn5/api.h"

class qorn5;

// Builds a new building for the façade (the old one is deleted): set-up for `year`, grounds,
// two steps per hour, constructions, openings and zones from 20 degC. False at the first
// failing step (the set-up reports its own errors).
QORN5_API bool PrepareExportBuilding(qorn5& facade, int year);

// Faces and windows of the thermal zones with their vertices. True when the whole text was
// written; false when the building cannot be prepared (nothing written) or the stream fails.
QORN5_API bool WriteGeometryText(qorn5& facade, std::ostream& out, const std::string& project);

// The whole model in the older engine's input format. True when the whole file was written.
QORN5_API bool WriteQo3Text(qorn5& facade, std::ostream& out, const std::string& project);

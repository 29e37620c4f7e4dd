#pragma once
// Helpers shared by the topology sources: reporting incomplete topology read from files.
#include "zanmdl/entities.h"

namespace zanmdl {

// Sends "Topology: <text>" to the message callback of the entity's model (nothing without
// one). Used for outside input that is skipped instead of dereferenced.
ZANMDL_API void ReportTopology(const STEPheader* about, const char* what);

// The point of a vertex, or null when the vertex or its point is missing.
inline Vector3d* PointOf(Vertex* v) { return v ? v->has_geometry : nullptr; }

}  // namespace zanmdl

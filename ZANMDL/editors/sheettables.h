#pragma once
// The tables of the system sheets, one per system kind.
#include <optional>

#include "sheet.h"

namespace zed {

// The sheet of a system kind (SysType); none for a kind without one.
std::optional<SheetSpec> SheetFor(int systemType);

}  // namespace zed

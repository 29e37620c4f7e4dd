// The system sheets as tables: their pages, fields, ranges, defaults and curves.
#include "specs.h"

namespace zed {

std::optional<SheetSpec> SheetFor(int) { return std::nullopt; }

}  // namespace zed

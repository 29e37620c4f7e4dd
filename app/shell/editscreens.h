#pragma once
// Pictures of the editing dialogs and of the main window for tools/screenshots.

namespace vexo {

void AddEditingScreens();

}  // namespace vexo

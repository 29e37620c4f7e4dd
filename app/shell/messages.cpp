// The window messages the main program sends and handles, registered while it loads.
#include "messages.h"

#include "vexoui/messages.h"

namespace vexo {
// Each number comes from a call made while static objects are initialised. A static initialiser in
// another file that reads one of them may run first and see 0, the value every static has before
// its dynamic initialisation.
const unsigned WM_DragListCtrlDrop = plat::RegisterWindowMessage(vui::msg::kDragListCtrlDrop);
const unsigned WM_DragTreeCtrlDrop = plat::RegisterWindowMessage(vui::msg::kDragTreeCtrlDrop);
const unsigned WM_UpdateZanTree = plat::RegisterWindowMessage(vui::msg::kUpdateZanTree);
const unsigned WM_FindReplace = plat::RegisterWindowMessage(vui::msg::kFindReplace);
const unsigned WM_DaylightCalculation = plat::RegisterWindowMessage(vui::msg::kDaylightCalculation);
const unsigned WM_ShowModelItem = plat::RegisterWindowMessage(vui::msg::kShowModelItem);
const unsigned WM_F1Help = plat::RegisterWindowMessage(vui::msg::kF1Help);
const unsigned WM_NotifyTree = plat::RegisterWindowMessage(vui::msg::kNotifyTree);
const unsigned WM_ResizePropertyPage = plat::RegisterWindowMessage(vui::msg::kResizePropertyPage);
const unsigned WM_NotifyXView = plat::RegisterWindowMessage(vui::msg::kNotifyXView);
const unsigned WM_SelectXView = plat::RegisterWindowMessage(vui::msg::kSelectXView);
}  // namespace vexo

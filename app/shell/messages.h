#pragma once
// The numbers of the registered window messages of the main program (0 when one could not be
// registered; such a message is never routed).
namespace vexo {
extern const unsigned WM_DragListCtrlDrop;
extern const unsigned WM_DragTreeCtrlDrop;
extern const unsigned WM_UpdateZanTree;
extern const unsigned WM_FindReplace;
extern const unsigned WM_DaylightCalculation;
extern const unsigned WM_ShowModelItem;
extern const unsigned WM_F1Help;
extern const unsigned WM_NotifyTree;
extern const unsigned WM_ResizePropertyPage;
extern const unsigned WM_NotifyXView;
extern const unsigned WM_SelectXView;
}  // namespace vexo

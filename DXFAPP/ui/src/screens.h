#pragma once
// The windows of the program for tools/screenshots: the main window with a small plan, the
// filter sheet and the dialogs.
namespace cadora {
class MainFrame;
void AddScreens(MainFrame& frame);
// A small plan as DXF text: two rooms sharing a wall, in millimetres on layer A21-X.
const char* SamplePlanDxf();
}  // namespace cadora

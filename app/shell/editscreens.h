#pragma once
// Pictures of the editing dialogs and of the main window for tools/screenshots.

class QWidget;

namespace vexo {

class CVexoFileDialog;

void AddEditingScreens();
// The Browse dialog over the main window's project, its file chosen; null without a project.
CVexoFileDialog* BrowseScreen(QWidget* main);

}  // namespace vexo

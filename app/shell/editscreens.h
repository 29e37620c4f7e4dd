#pragma once
// Pictures of the editing dialogs and of the main window for tools/screenshots.

class QWidget;

namespace vexo {

class CVexoFileDialog;

void AddEditingScreens();
// A first project from the wizard to its results, step by step on the main window.
void AddFirstProjectScreens();
// The Browse dialog over the main window's project, its file chosen; null without a project.
CVexoFileDialog* BrowseScreen(QWidget* main);

}  // namespace vexo

#pragma once
// The catalogue of windows that tools/screenshots pictures: every library with windows adds its
// main windows, sheets, pages and dialogs here, so all of them can be looked at without a desktop.
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace vui {

struct Screen {
  QString name;                                   // the PNG's file name, without ".png"
  std::function<QWidget*(QWidget* main)> make;    // a new top-level window; the caller deletes it
};

void AddScreen(const QString& name, std::function<QWidget*(QWidget* main)> make);
const std::vector<Screen>& Screens();

// Writes `main` and every catalogued window as PNG files into `folder`; answers how many were
// written, -1 when the folder cannot be made.
int WriteScreens(QWidget* main, const QString& folder);

}  // namespace vui

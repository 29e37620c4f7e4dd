/*
 * Keeps a catalogue of named window factories and writes a PNG of the main window and of each
 * catalogued window into a folder. It returns how many images were saved, or -1 when the folder
 * cannot be created.
 */
#include "vexoui/screens.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <memory>

namespace vui {
namespace {

std::vector<Screen>& Catalogue() {
  static std::vector<Screen> screens;
  return screens;
}

bool Grab(QWidget* window, const QString& path) {
  window->show();
  window->raise();
  // Pending events are processed so the window is laid out and painted before the grab.
  QApplication::processEvents();
  return window->grab().save(path, "PNG");
}

}  // namespace

void AddScreen(const QString& name, std::function<QWidget*(QWidget*)> make) {
  Catalogue().push_back({name, std::move(make)});
}

const std::vector<Screen>& Screens() { return Catalogue(); }

int WriteScreens(QWidget* main, const QString& folder) {
  QDir dir(folder);
  if (!dir.mkpath(".")) return -1;
  int written = 0;
  if (main && Grab(main, dir.filePath(main->objectName().isEmpty() ? "main" : main->objectName()) + ".png"))
    ++written;
  for (const Screen& s : Screens()) {
    std::unique_ptr<QWidget> window(s.make(main));
    if (window && Grab(window.get(), dir.filePath(s.name + ".png"))) ++written;
    if (window) window->close();
  }
  return written;
}

}  // namespace vui

// Cadora: turns the plan of a storey in a DXF drawing into rooms, walls, windows and doors and
// writes them as a project.
#include <QApplication>

#include "app.h"
#include "frames.h"
#include "screens.h"
#include "vexoui/messages.h"
#include "vexoui/questions.h"
#include "vexoui/screens.h"
#include "zandb5ui/window.h"

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Cadora"));
  QApplication::setOrganizationName(QStringLiteral("Kelvara"));
  vui::MessageBridge::install();
  vui::InstallMessageBoxHook();
  // Stova opens the components database window; its settings live in Cadora's profile.
  zandb::InstallWindow("Cadora");

  cadora::CadoraApp app;
  const QStringList args = QApplication::arguments();
  if (args.size() == 3 && args[1] == QStringLiteral("--screenshots")) {
    // Pictures of a small plan made in code; the user's settings are not touched.
    cadora::MainFrame frame(nullptr);
    cadora::AddScreens(frame);
    return vui::WriteScreens(&frame, args[2]) > 0 ? 0 : 1;
  }
  cadora::MainFrame frame(&app);
  frame.show();
  app.loadSettings();
  // The program starts without a document; the command line is not read.
  const int rc = qapp.exec();
  return rc;
}

// Cadora: turns the plan of a storey in a DXF drawing into rooms, walls, windows and doors and
// writes them as a project.
#include <QApplication>
#include <QCommandLineParser>

#include <pthread.h>

#include <cstddef>

#include "app.h"
#include "frames.h"
#include "platform/version.h"
#include "screens.h"
#include "vexoui/application.h"
#include "vexoui/messages.h"
#include "vexoui/questions.h"
#include "vexoui/screens.h"
#include "zandb5ui/window.h"

int main(int argc, char** argv) {
  // The toolkit paints with threads of its own, started and ended as it goes: each takes its
  // stack from the address space, which a large drawing may have nearly filled. Small stacks
  // leave those threads room to start.
  pthread_attr_t threads;
  if (pthread_attr_init(&threads) == 0) {
    if (pthread_attr_setstacksize(&threads, size_t{2} << 20) == 0) pthread_setattr_default_np(&threads);
    pthread_attr_destroy(&threads);
  }
  QApplication::setApplicationName(QStringLiteral("Cadora"));
  QApplication::setOrganizationName(QStringLiteral("Kelvara"));
  QApplication::setApplicationVersion(QString::fromLatin1(plat::kVersionText));
  QCommandLineParser options;
  options.setApplicationDescription(
      QStringLiteral("Turns the plan of a storey in a DXF drawing into rooms, walls, windows and doors."));
  options.addHelpOption();
  options.addVersionOption();
  QCommandLineOption screenshots(QStringLiteral("screenshots"),
                                 QStringLiteral("Write a picture of every window into <folder> and quit."),
                                 QStringLiteral("folder"));
  options.addOption(screenshots);
  options.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Drawings or archives to open."),
                                QStringLiteral("[files...]"));
  if (const int answered = vui::AnswerCommandLine(argc, argv, options); answered >= 0) return answered;
  QApplication qapp(argc, argv);
  vui::UseClassicNumbers();
  options.process(qapp);

  vui::MessageBridge::install();
  vui::InstallMessageBoxHook();
  // Stova opens the components database window; its settings live in Cadora's profile.
  zandb::InstallWindow("Cadora");

  cadora::CadoraApp app;
  if (options.isSet(screenshots)) {
    // Pictures of a small plan made in code; the user's settings are not touched.
    cadora::MainFrame frame(nullptr);
    cadora::AddScreens(frame);
    return vui::WriteScreens(&frame, options.value(screenshots)) > 0 ? 0 : 1;
  }
  cadora::MainFrame frame(&app);
  frame.show();
  app.loadSettings();
  // Files named on the command line open after the settings (the filter reads them).
  frame.OpenFiles(options.positionalArguments());
  const int rc = qapp.exec();
  return rc;
}

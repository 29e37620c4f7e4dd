// VexoBatch: runs one project many times from a small dialog, each run a variant (building
// rotations, alternative elements of one SfB group), and writes each variant's hourly values.
#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>

#include "batch_dialog.h"
#include "qorn5/qorn5.h"
#include "screens.h"
#include "vexoui/application.h"
#include "vexoui/messages.h"
#include "vexoui/questions.h"
#include "vexoui/screens.h"

int main(int argc, char** argv) {
  QApplication::setApplicationName(QStringLiteral("VexoBatch"));
  QApplication::setApplicationVersion(QStringLiteral(VEXOBATCH_VERSION));
  QCommandLineParser options;
  options.setApplicationDescription(
      QStringLiteral("Runs one project many times, each run a variant, and writes each variant's hourly values."));
  options.addHelpOption();
  options.addVersionOption();
  QCommandLineOption screenshots(QStringLiteral("screenshots"),
                                 QStringLiteral("Write a picture of every window into <folder> and quit."),
                                 QStringLiteral("folder"));
  options.addOption(screenshots);
  options.addPositionalArgument(QStringLiteral("project"), QStringLiteral("The project file to open."),
                                QStringLiteral("[project]"));
  if (const int answered = vui::AnswerCommandLine(argc, argv, options); answered >= 0) return answered;
  QApplication app(argc, argv);
  vui::UseClassicNumbers();
  options.process(app);
  // The engine settings are this program's own, under its name in the maker's key.
  Qorn5SetProfile("Kelvara", "VexoBatch");
  vui::MessageBridge::install();
  vui::InstallMessageBoxHook();

  if (options.isSet(screenshots)) {
    // Pictures are taken unattended: the engine's questions get scripted answers (the
    // project's own time steps for each run).
    vui::ScriptedQuestions unattended;
    for (int i = 0; i < 3; ++i) unattended.answer(plat::IDNO);
    vexobatch::AddBatchScreens();
    CVexoBatchDlg main;
    return vui::WriteScreens(&main, options.value(screenshots)) > 0 ? 0 : 1;
  }

  CVexoBatchDlg dialog;
  dialog.LoadFromCommandLine(options.positionalArguments());
  dialog.exec();
  return 0;
}

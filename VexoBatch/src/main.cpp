// VexoBatch: runs one project many times from a small dialog, each run a variant (building
// rotations, alternative elements of one SfB group), and writes each variant's hourly values.
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QStringList>

#include "batch_dialog.h"
#include "qorn5/qorn5.h"
#include "screens.h"
#include "vexoui/application.h"
#include "vexoui/messages.h"
#include "vexoui/questions.h"
#include "vexoui/screens.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vui::UseClassicNumbers();
  QApplication::setApplicationName(QStringLiteral("VexoBatch"));
  QApplication::setApplicationVersion(QStringLiteral(VEXOBATCH_VERSION));
  // The engine settings are this program's own, under its name in the maker's key.
  Qorn5SetProfile("Kelvara", "VexoBatch");
  vui::MessageBridge::install();
  vui::InstallMessageBoxHook();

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
  options.process(app);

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
  if (const QStringList words = options.positionalArguments(); !words.isEmpty()) {
    // A path with spaces may come as several words.
    QString path = words.join(QLatin1Char(' '));
    // A command line in double quotes names one path.
    if (path.startsWith(QLatin1Char('"')) && path.size() >= 2) path = path.mid(1, path.size() - 2);
    if (QFileInfo(path).isFile()) dialog.LoadModel(path);
  }
  dialog.exec();
  return 0;
}

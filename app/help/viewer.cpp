// VexoHelp: the help viewer that the programs start on a topic of their help set.
//   VexoHelp --help-dir <folder> --lang <da|en> [--topic <page>] [--screenshots <folder>]
#include <QApplication>
#include <QCommandLineParser>

#include "platform/version.h"
#include "vexoui/application.h"
#include "vexoui/help.h"
#include "vexoui/screens.h"

int main(int argc, char** argv) {
  QApplication::setApplicationName(QStringLiteral("VexoHelp"));
  QApplication::setApplicationDisplayName(QStringLiteral("Vexo Help"));
  QApplication::setApplicationVersion(QString::fromLatin1(plat::kVersionText));
  QApplication::setDesktopFileName(QStringLiteral("vexo"));
  QCommandLineParser options;
  options.setApplicationDescription(QStringLiteral("The help pages of Vexo"));
  options.addHelpOption();
  options.addVersionOption();
  const QCommandLineOption folder(QStringLiteral("help-dir"), QStringLiteral("The folder of the help set."), QStringLiteral("folder"));
  // Without --lang the pages are in English ("en").
  const QCommandLineOption language(QStringLiteral("lang"), QStringLiteral("The language of the pages (da, en)."), QStringLiteral("code"), QStringLiteral("en"));
  const QCommandLineOption topic(QStringLiteral("topic"), QStringLiteral("The page to show first."), QStringLiteral("page"));
  const QCommandLineOption screenshots(QStringLiteral("screenshots"),
                                      QStringLiteral("Write a picture of the window into <folder> and quit; exit 1 "
                                                     "when the help set has no page for the topic."),
                                      QStringLiteral("folder"));
  options.addOptions({folder, language, topic, screenshots});
  // The command line is answered before a QApplication exists: a result of 0 or more is the exit
  // code and ends the program here, while a negative one lets the viewer start.
  if (const int answered = vui::AnswerCommandLine(argc, argv, options); answered >= 0) return answered;
  QApplication app(argc, argv);
  // process() also ends the program by itself on --help, --version or an unknown option.
  options.process(app);
  QString help = options.value(folder);
  // An empty or missing --help-dir falls back to a help folder searched for from the executable's
  // own folder.
  if (help.isEmpty()) help = vui::FindHelpFolder(QCoreApplication::applicationDirPath());
  vui::HelpWindow window(help, options.value(language));
  // The window is kept whether or not the topic was found; the result only decides the exit code
  // when taking pictures.
  const bool shown = window.showTopic(options.value(topic));
  // The ternary binds last, so the exit code is 0 only when at least one picture was written and
  // the topic was found; three pictures of a missing topic still give 1.
  if (options.isSet(screenshots)) return vui::WriteScreens(&window, options.value(screenshots)) > 0 && shown ? 0 : 1;
  window.show();
  return app.exec();
}

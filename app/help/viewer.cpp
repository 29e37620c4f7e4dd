// VexoHelp: the help viewer that the programs start on a topic of their help set.
//   VexoHelp --help-dir <folder> --lang <da|en> [--topic <page>]
#include <QApplication>
#include <QCommandLineParser>

#include "vexoui/help.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("VexoHelp"));
  QApplication::setApplicationDisplayName(QStringLiteral("Vexo Help"));
  QApplication::setDesktopFileName(QStringLiteral("vexo"));
  QCommandLineParser options;
  options.setApplicationDescription(QStringLiteral("The help pages of Vexo"));
  options.addHelpOption();
  const QCommandLineOption folder(QStringLiteral("help-dir"), QStringLiteral("The folder of the help set."), QStringLiteral("folder"));
  const QCommandLineOption language(QStringLiteral("lang"), QStringLiteral("The language of the pages (da, en)."), QStringLiteral("code"), QStringLiteral("en"));
  const QCommandLineOption topic(QStringLiteral("topic"), QStringLiteral("The page to show first."), QStringLiteral("page"));
  options.addOptions({folder, language, topic});
  options.process(app);
  QString help = options.value(folder);
  if (help.isEmpty()) help = vui::FindHelpFolder(QCoreApplication::applicationDirPath());
  vui::HelpWindow window(help, options.value(language));
  window.showTopic(options.value(topic));
  window.show();
  return app.exec();
}

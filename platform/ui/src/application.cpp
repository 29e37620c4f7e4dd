#include "vexoui/application.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <clocale>
#include <cstdio>

#include "platform/text.h"

namespace vui {

void UseClassicNumbers() {
  plat::RecordUserDecimalPoint();
  std::setlocale(LC_NUMERIC, "C");
}

namespace {

// The window options that QGuiApplication and QApplication take from the command line
// themselves; those with a value take the next argument unless it is given after "=".
struct QtOption {
  const char* name;
  bool value;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},  {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"geometry", true}, {"qwindowtitle", true}, {"title", true},
    {"qwindowicon", true}, {"icon", true}, {"display", true}, {"name", true}, {"session", true},
    {"style", true}, {"stylesheet", true}, {"qmljsdebugger", true}, {"reverse", false},
    {"nograb", false}, {"dograb", false}, {"sync", false}, {"widgetcount", false}, {"testability", false},
};

// The arguments without Qt's own window options, as the application object would leave them.
QStringList WithoutQtOptions(const QStringList& all) {
  QStringList out;
  for (qsizetype i = 0; i < all.size(); ++i) {
    const QString& a = all[i];
    bool qt = false;
    if (i > 0 && a.startsWith(QLatin1Char('-'))) {
      QString word = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
      const qsizetype equals = word.indexOf(QLatin1Char('='));
      if (equals >= 0) word.truncate(equals);
      for (const QtOption& o : kQtOptions) {
        if (word != QLatin1String(o.name)) continue;
        qt = true;
        if (o.value && equals < 0) ++i;
        break;
      }
    }
    if (!qt) out << a;
  }
  return out;
}

void Write(std::FILE* to, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), to);
  std::fflush(to);
}

}  // namespace

int AnswerCommandLine(int argc, char** argv, QCommandLineParser& options) {
  // The core application names the program in the usage line; it needs no display.
  QCoreApplication core(argc, argv);
  if (!options.parse(WithoutQtOptions(QCoreApplication::arguments()))) {
    Write(stderr, options.errorText() + QLatin1String("\n\n") + options.helpText());
    return 1;
  }
  if (options.isSet(QStringLiteral("help")) || options.isSet(QStringLiteral("help-all"))) {
    Write(stdout, options.helpText());
    return 0;
  }
  if (options.isSet(QStringLiteral("version"))) {
    Write(stdout, QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion() +
                      QLatin1Char('\n'));
    return 0;
  }
  return -1;
}

}  // namespace vui

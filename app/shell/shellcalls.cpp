#include "shellcalls.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUrl>


namespace vexo {
namespace {
ProgramStarter& Starter() {
  static ProgramStarter starter;
  return starter;
}
}  // namespace

const plat::Profile& AppProfile() {
  static const plat::Profile profile("Kelvara", "ZanView");
  return profile;
}

QString ProgramFolder() { return QCoreApplication::applicationDirPath(); }

void SetProgramStarter(ProgramStarter starter) { Starter() = std::move(starter); }

bool StartProgram(const QString& program, const QStringList& args, const QString& workingFolder) {
  if (program.isEmpty()) return false;
  if (Starter()) return Starter()(program, args, workingFolder);
  return QProcess::startDetached(program, args, workingFolder);
}

bool OpenAddress(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "http" && scheme != "https" && scheme != "mailto")) return false;
  return StartProgram(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

}  // namespace vexo

/*
 * Gives the shell its settings profile, its program folder and the starting of other programs and
 * web addresses. A web address is the profile's "Web" value for its key, or the value of the build
 * when that is empty. OpenWeb adds a scheme to a bare address and passes it to OpenAddress, which
 * takes only http, https and mailto and starts xdg-open through StartProgram. StartProgram calls
 * the starter given by SetProgramStarter when one is set.
 */
#include "shellcalls.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUrl>


namespace vexo {
namespace {
// A function-local static is built on first use, so calls made while static objects are still
// being built find it ready.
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

namespace {
struct WebRow {
  const char* key;
  const char* built;
};
const WebRow kWeb[] = {
    {"MakerHome", VEXO_WEB_MakerHome},     {"ProductHome", VEXO_WEB_ProductHome}, {"OnlineHelp", VEXO_WEB_OnlineHelp},
    {"LatestVersion", VEXO_WEB_LatestVersion}, {"SupportMail", VEXO_WEB_SupportMail}, {"ForumMail", VEXO_WEB_ForumMail},
    {"MailingList", VEXO_WEB_MailingList}, {"UsersList", VEXO_WEB_UsersList},
};
}  // namespace

// The enum value indexes kWeb, so its rows must keep the order of the enum.
const char* WebKey(Web which) { return kWeb[static_cast<int>(which)].key; }

QString WebAddress(Web which) {
  const WebRow& row = kWeb[static_cast<int>(which)];
  const std::string set = AppProfile().GetProfileString("Web", row.key);
  return QString::fromStdString(set.empty() ? std::string(row.built) : set).trimmed();
}

bool OpenWeb(Web which, const QString& tail) {
  QString address = WebAddress(which);
  if (address.isEmpty()) return false;
  if (!address.contains(QLatin1Char(':'))) address.prepend(address.contains('@') ? "mailto:" : "https://");
  return OpenAddress(address + tail);
}

void SetProgramStarter(ProgramStarter starter) { Starter() = std::move(starter); }

bool StartProgram(const QString& program, const QStringList& args, const QString& workingFolder) {
  if (program.isEmpty()) return false;
  // An empty std::function tests false, so a null starter falls back to QProcess.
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

#pragma once
// What the shell asks of the desktop: the program's settings profile, other programs started
// with an argument vector (never through a shell), and web and mail addresses opened with the
// desktop's handler.
#include <QString>
#include <QStringList>

#include <functional>

#include "platform/settings.h"

namespace vexo {

// HKCU\Software\Kelvara\ZanView.
const plat::Profile& AppProfile();

// The folder of the running program, without a trailing separator.
QString ProgramFolder();

// Starts `program` with `args` (each one argument, passed as it is), detached. False when it
// could not be started.
bool StartProgram(const QString& program, const QStringList& args, const QString& workingFolder = {});
// Opens an http, https or mailto address with xdg-open; any other text is refused.
bool OpenAddress(const QString& address);

// Tests record the programs instead of starting them; null restores the real start.
using ProgramStarter = std::function<bool(const QString& program, const QStringList& args, const QString& folder)>;
void SetProgramStarter(ProgramStarter starter);

// Addresses of the maker's pages (settings of the build).
struct WebAddresses {
  static constexpr const char* kMakerHome = "https://www.kelvara.example/";
  static constexpr const char* kProductHome = "https://vexo.kelvara.example/";
  static constexpr const char* kOnlineHelp = "https://vexo.kelvara.example/help/";
  static constexpr const char* kLatestVersion = "https://vexo.kelvara.example/vexo/latest-version.txt";
  static constexpr const char* kSupportMail = "mailto:support@kelvara.example";
  static constexpr const char* kForumMail = "mailto:forum@kelvara.example";
  static constexpr const char* kMailingList = "https://vexo.kelvara.example/lists/";
};

}  // namespace vexo

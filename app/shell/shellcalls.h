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

// The maker's web and mail addresses. Each is a setting of the build (cmake -DVEXO_WEB_<Key>=...)
// that the profile's section "Web" (key <Key>) replaces; none is set unless given, and a command
// whose address is empty is off.
enum class Web { MakerHome, ProductHome, OnlineHelp, LatestVersion, SupportMail, ForumMail, MailingList, UsersList };
// The profile key of an address ("MakerHome", ...).
const char* WebKey(Web which);
QString WebAddress(Web which);
// Opens an address of the maker (followed by `tail`) with the desktop's handler: a bare mail
// address as a mailto: link, a bare host name as an https: one. False when it is not set.
bool OpenWeb(Web which, const QString& tail = {});

}  // namespace vexo

#pragma once
// The program's help: the help set (HTML pages with an index and a topic map), the page that
// answers a topic request, the help viewer window and the launcher of the viewer program.
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QTextBrowser;

namespace vui {

// The help folder of a program in `programFolder`: "Help" beside the program (the build tree),
// else "../share/vexo/Help" from it (an installation). Empty when neither holds an index page.
QString FindHelpFolder(const QString& programFolder);

// The page that answers a topic ("kestra\\room_property.htm", "systems\\x.htm#Opening", a page
// alone, or empty for the index): the topic's own page when the set has it (in the language's
// subfolder first), else the page the set's "topics.map" gives for the topic or for its folder
// ("kestra\\*"), else the index. An anchor of the topic is kept. Empty when the folder has no
// index page.
QUrl HelpPageFor(const QString& helpFolder, const QString& language, const QString& topic);

// The help viewer: the pages of a help set with Back, Forward and Contents.
class HelpWindow : public QMainWindow {
  Q_OBJECT
 public:
  HelpWindow(const QString& helpFolder, const QString& language, QWidget* parent = nullptr);
  // Shows the page of a topic; false when the help set has no page for it (not even an index).
  bool showTopic(const QString& topic);
  QTextBrowser* browser() const { return browser_; }

 private:
  QString folder_;
  QString language_;
  QTextBrowser* browser_;
};

// The message that tells why the help viewer program `viewer` cannot run, "" when it answers
// --version in time: a library it needs not found, no permission, a crash, in the program's own
// words where it gave any. A program started on its own tells nobody when it fails, so the
// viewer is asked first.
QString HelpViewerProblem(const QString& viewer);

// Starts the help viewer program "VexoHelp" in `programFolder` on a topic (arguments --help-dir,
// --lang and --topic); without the viewer, the topic's page opens in the desktop's browser. False
// when neither could be done, or when the viewer is there but cannot run (`problem` says why,
// when given); the caller tells the person.
bool LaunchHelp(const QString& programFolder, const QString& language, const QString& topic,
                QString* problem = nullptr);
// Tests record the programs instead of starting them; null restores the real start.
using HelpStarter = std::function<bool(const QString& program, const QStringList& args)>;
void SetHelpStarter(HelpStarter starter);

}  // namespace vui

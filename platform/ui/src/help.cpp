/*
 * Finds the help pages beside the program, resolves a topic to a page URL, and shows that page in
 * an in-process browser window or through a separate viewer. A topic is split into a slash path
 * and an anchor. It is then tried as a language page, as a plain page, through the topic map, and
 * finally as the index page; each candidate must be an existing file inside the help folder.
 * LaunchHelp prefers the viewer beside the executable and probes it first, else hands the page URL
 * to the desktop opener. Every process start goes through one replaceable starter.
 */
#include "vexoui/help.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextStream>
#include <QToolBar>

namespace vui {
namespace {

constexpr char kIndex[] = "index.htm";
// Map file in the help folder: one key and page per line, with lines starting with '#' ignored.
constexpr char kTopicMap[] = "topics.map";

// Shared starter, empty until SetHelpStarter sets one.
HelpStarter& Starter() {
  static HelpStarter starter;
  return starter;
}

// Starts a program without waiting for it, through the installed starter if there is one, else as
// a detached process; returns whether the start succeeded.
bool Start(const QString& program, const QStringList& args) {
  if (Starter()) return Starter()(program, args);
  return QProcess::startDetached(program, args);
}

// A topic as a relative path with forward slashes, its anchor apart.
void SplitTopic(const QString& topic, QString& path, QString& anchor) {
  // Example: " \tools\grid.htm#snap " gives path "tools/grid.htm" and anchor "snap"; with no '#'
  // the anchor is empty.
  QString t = topic.trimmed();
  t.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const int hash = t.indexOf(QLatin1Char('#'));
  anchor = hash >= 0 ? t.mid(hash + 1) : QString();
  // Leading slashes are stripped next, so the path is always joined below the help folder.
  path = hash >= 0 ? t.left(hash) : t;
  while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
}

// A page of the set: a relative path that stays inside the folder and names a file.
QString PageFile(const QString& folder, const QString& relative) {
  // A path containing two dots is refused so it cannot leave the folder; an empty path or one
  // naming a directory also gives an empty result.
  if (relative.isEmpty() || relative.contains(QStringLiteral(".."))) return {};
  const QString file = QDir(folder).filePath(relative);
  return QFileInfo(file).isFile() ? file : QString();
}

// The map's page for a topic path: the exact entry, else its folder's "folder/*" entry.
QString MappedPage(const QString& folder, const QString& path) {
  QFile map(QDir(folder).filePath(QString::fromLatin1(kTopicMap)));
  if (!map.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  const QString dir = path.contains(QLatin1Char('/')) ? path.section(QLatin1Char('/'), 0, -2) + QStringLiteral("/*")
                                                       : QString();
  QString exact, family;
  QTextStream in(&map);
  in.setEncoding(QStringConverter::Utf8);
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    // Lines that do not split into exactly two whitespace-separated fields are skipped.
    const QStringList parts = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (parts.size() != 2) continue;
    QString key = parts[0];
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Keys match case-insensitively. The first matching line of each kind wins, and an exact entry
    // beats a family entry wherever it appears.
    if (exact.isEmpty() && key.compare(path, Qt::CaseInsensitive) == 0) exact = parts[1];
    if (family.isEmpty() && !dir.isEmpty() && key.compare(dir, Qt::CaseInsensitive) == 0) family = parts[1];
  }
  return exact.isEmpty() ? family : exact;
}

}  // namespace

// Tries Help beside the program, then the shared data folder one level up, and returns the
// canonical path of the first that holds the index page, or empty.
QString FindHelpFolder(const QString& programFolder) {
  if (programFolder.isEmpty()) return {};
  const QDir dir(programFolder);
  for (const QString& candidate : {dir.filePath(QStringLiteral("Help")), dir.filePath(QStringLiteral("../share/vexo/Help"))})
    if (QFileInfo(QDir(candidate).filePath(QString::fromLatin1(kIndex))).isFile())
      return QFileInfo(candidate).canonicalFilePath();
  return {};
}

// Resolution order is the language subfolder, the folder itself, the topic map, then the index. An
// empty folder gives an empty URL, and an empty topic goes straight to the index.
QUrl HelpPageFor(const QString& helpFolder, const QString& language, const QString& topic) {
  if (helpFolder.isEmpty()) return {};
  QString path, anchor;
  SplitTopic(topic, path, anchor);
  QString file;
  if (!path.isEmpty()) {
    if (!language.isEmpty()) file = PageFile(helpFolder, language + QLatin1Char('/') + path);
    if (file.isEmpty()) file = PageFile(helpFolder, path);
    if (file.isEmpty()) {
      // The mapped page is looked up in the folder itself, not under the language, and may carry
      // its own anchor.
      const QString mapped = MappedPage(helpFolder, path);
      QString mappedPath, mappedAnchor;
      SplitTopic(mapped, mappedPath, mappedAnchor);
      file = PageFile(helpFolder, mappedPath);
      // The topic's own anchor beats the map's.
      if (!file.isEmpty() && anchor.isEmpty()) anchor = mappedAnchor;
    }
  }
  if (file.isEmpty()) {
    file = PageFile(helpFolder, QString::fromLatin1(kIndex));
    // The anchor belonged to the missing page, so the index opens at its top.
    anchor.clear();
  }
  if (file.isEmpty()) return {};
  QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
  if (!anchor.isEmpty()) url.setFragment(anchor);
  return url;
}

HelpWindow::HelpWindow(const QString& helpFolder, const QString& language, QWidget* parent)
    : QMainWindow(parent), folder_(helpFolder), language_(language), browser_(new QTextBrowser(this)) {
  setObjectName(QStringLiteral("helpWindow"));
  setWindowTitle(QStringLiteral("Vexo Help"));
  browser_->setObjectName(QStringLiteral("helpBrowser"));
  browser_->setOpenExternalLinks(true);
  browser_->setOpenLinks(true);
  setCentralWidget(browser_);
  QToolBar* bar = addToolBar(QStringLiteral("Navigation"));
  bar->setObjectName(QStringLiteral("helpToolBar"));
  bar->setMovable(false);
  QAction* back = bar->addAction(QIcon::fromTheme(QStringLiteral("go-previous")), QStringLiteral("&Back"));
  back->setObjectName(QStringLiteral("helpBack"));
  back->setShortcut(QKeySequence::Back);
  QAction* forward = bar->addAction(QIcon::fromTheme(QStringLiteral("go-next")), QStringLiteral("&Forward"));
  forward->setObjectName(QStringLiteral("helpForward"));
  forward->setShortcut(QKeySequence::Forward);
  QAction* contents = bar->addAction(QIcon::fromTheme(QStringLiteral("go-home")), QStringLiteral("&Contents"));
  contents->setObjectName(QStringLiteral("helpContents"));
  back->setEnabled(false);
  forward->setEnabled(false);
  connect(back, &QAction::triggered, browser_, &QTextBrowser::backward);
  connect(forward, &QAction::triggered, browser_, &QTextBrowser::forward);
  // The empty topic resolves to the index page.
  connect(contents, &QAction::triggered, this, [this] { showTopic({}); });
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
  // After each navigation the title follows the page's own title, or the plain caption when it has
  // none.
  connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Vexo Help") : title + QStringLiteral(" - Vexo Help"));
  });
  resize(820, 640);
}

// Returns false after writing a notice naming the folder into the browser when not even the index
// exists.
bool HelpWindow::showTopic(const QString& topic) {
  const QUrl page = HelpPageFor(folder_, language_, topic);
  if (page.isEmpty()) {
    browser_->setHtml(QStringLiteral("<h1>No help</h1><p>The help pages were not found in %1.</p>")
                          .arg(QDir::toNativeSeparators(folder_).toHtmlEscaped()));
    return false;
  }
  browser_->setSource(page);
  return true;
}

namespace {

// Runs the program with --version and returns empty on a normal exit with code 0, else a one-line
// reason; the caller can block for about 21 seconds.
QString ProgramProblem(const QString& program) {
  QProcess probe;
  probe.setProgram(program);
  probe.setArguments({QStringLiteral("--version")});
  probe.start();
  if (!probe.waitForStarted(10000)) return probe.errorString();
  if (!probe.waitForFinished(10000)) {
    // A hung program is killed and waited on briefly.
    probe.kill();
    probe.waitForFinished(1000);
    return QStringLiteral("it did not answer within 10 seconds");
  }
  if (probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) return {};
  // The loader and the program say what is wrong on their error stream; its first line names it.
  const QString said = QString::fromLocal8Bit(probe.readAllStandardError()).trimmed().section(QLatin1Char('\n'), 0, 0);
  if (!said.isEmpty()) return said;
  // With nothing on the error stream, the reason comes from the exit itself.
  return probe.exitStatus() == QProcess::CrashExit ? QStringLiteral("it crashed")
                                                   : QStringLiteral("it ended with code %1").arg(probe.exitCode());
}

}  // namespace

QString HelpViewerProblem(const QString& viewer) {
  const QString why = ProgramProblem(viewer);
  return why.isEmpty() ? why : QStringLiteral("The help viewer %1 cannot start: %2").arg(QDir::toNativeSeparators(viewer), why);
}

// Returns whether anything was started. The problem is written only when the viewer fails its
// probe, and that case gets no fallback.
bool LaunchHelp(const QString& programFolder, const QString& language, const QString& topic, QString* problem) {
  if (programFolder.isEmpty()) return false;
  const QString helpFolder = FindHelpFolder(programFolder);
  const QString viewer = QDir(programFolder).filePath(QStringLiteral("VexoHelp"));
  if (!helpFolder.isEmpty() && QFileInfo(viewer).isExecutable()) {
    QStringList args{QStringLiteral("--help-dir"), helpFolder, QStringLiteral("--lang"), language};
    if (!topic.isEmpty()) args << QStringLiteral("--topic") << topic;
    // With a starter installed the probe is skipped, because the probe runs the viewer directly
    // through QProcess rather than through the starter.
    if (!Starter()) {
      const QString why = HelpViewerProblem(viewer);
      if (!why.isEmpty()) {
        if (problem) *problem = why;
        return false;
      }
    }
    // A failed start falls through to the desktop opener.
    if (Start(viewer, args)) return true;
  }
  const QUrl page = HelpPageFor(helpFolder, language, topic);
  // With no help folder, HelpPageFor returns empty and nothing starts.
  return !page.isEmpty() && Start(QStringLiteral("xdg-open"), {page.toString()});
}

// An empty function restores detached starts and re-enables the probe.
void SetHelpStarter(HelpStarter starter) { Starter() = std::move(starter); }

}  // namespace vui

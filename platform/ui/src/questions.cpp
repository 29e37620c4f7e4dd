/*
 * Maps the platform core's message box flags onto Qt message boxes and file dialogs, and turns the
 * clicked button back into the core's answer ids. Each question first checks for an active
 * ScriptedQuestions; if there is one, it records the question and supplies a queued answer instead
 * of a dialog. Scripts nest: each restores the one it replaced when destroyed, so they must end in
 * reverse order of creation.
 */
#include "vexoui/questions.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTextDocument>

#include "platform/text.h"

namespace vui {
namespace {

// The innermost living script, or null when real dialogs are shown.
ScriptedQuestions* g_script = nullptr;

// Picks the n-th button present, counting in the order below. For Abort, Retry and Ignore, n of 2
// gives Ignore; an n past the end gives the last one present.
QMessageBox::StandardButton Nth(QMessageBox::StandardButtons buttons, int n) {
  // Buttons in the order the type names them.
  static const QMessageBox::StandardButton order[] = {
      QMessageBox::Ok, QMessageBox::Abort, QMessageBox::Yes, QMessageBox::No,
      QMessageBox::Retry, QMessageBox::Ignore, QMessageBox::Cancel};
  QMessageBox::StandardButton last = QMessageBox::NoButton;
  for (auto b : order) {
    if (!(buttons & b)) continue;
    last = b;
    if (n-- == 0) return b;
  }
  return last;  // a default beyond the last button falls back to the last one
}

int Show(QWidget* owner, const QString& caption, const QString& instruction, const QString& text,
         const BoxSpec& fd) {
  // An empty caption uses the application's display name and a null owner the active window. With
  // an instruction, that becomes the main text and text the informative text.
  QMessageBox box(fd.icon, caption.isEmpty() ? QApplication::applicationDisplayName() : caption,
                  instruction.isEmpty() ? text : instruction, fd.buttons,
                  owner ? owner : QApplication::activeWindow());
  // A message shows its text as written: addresses and names taken from settings or files
  // must never turn into markup or live links.
  box.setTextFormat(Qt::PlainText);
  if (!instruction.isEmpty()) box.setInformativeText(text);  // a plain label, as every label (controls.cpp)
  box.setDefaultButton(fd.defaultButton);
  box.exec();
  auto* clicked = box.clickedButton();
  // Closing without a button gives NoButton, which answers as Cancel.
  return AnswerOf(clicked ? box.standardButton(clicked) : QMessageBox::NoButton);
}

}  // namespace

// Unknown button sets give Ok alone and unknown icon bits no icon; the default-button bits pick a
// button through Nth.
BoxSpec MessageBoxSpec(unsigned type) {
  BoxSpec s;
  switch (type & plat::MB_TYPEMASK) {
    case plat::MB_OKCANCEL: s.buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case plat::MB_ABORTRETRYIGNORE:
      s.buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
      break;
    case plat::MB_YESNOCANCEL: s.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case plat::MB_YESNO: s.buttons = QMessageBox::Yes | QMessageBox::No; break;
    case plat::MB_RETRYCANCEL: s.buttons = QMessageBox::Retry | QMessageBox::Cancel; break;
    default: s.buttons = QMessageBox::Ok; break;
  }
  switch (type & 0xF0) {
    case plat::MB_ICONERROR: s.icon = QMessageBox::Critical; break;
    case plat::MB_ICONQUESTION: s.icon = QMessageBox::Question; break;
    case plat::MB_ICONWARNING: s.icon = QMessageBox::Warning; break;
    case plat::MB_ICONINFORMATION: s.icon = QMessageBox::Information; break;
    default: s.icon = QMessageBox::NoIcon; break;
  }
  s.defaultButton = Nth(s.buttons, static_cast<int>((type & plat::MB_DEFMASK) >> 8));
  return s;
}

// Fewer choices than MessageBoxSpec: Abort, Retry and Ignore fall back to Ok, a question icon
// shows none, and the default is always the first button.
BoxSpec TaskDialogSpec(unsigned type) {
  BoxSpec s;
  switch (type & plat::MB_TYPEMASK) {
    case plat::MB_OKCANCEL: s.buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case plat::MB_YESNOCANCEL: s.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case plat::MB_YESNO: s.buttons = QMessageBox::Yes | QMessageBox::No; break;
    case plat::MB_RETRYCANCEL: s.buttons = QMessageBox::Retry | QMessageBox::Cancel; break;
    default: s.buttons = QMessageBox::Ok; break;
  }
  switch (type & 0xF0) {
    case plat::MB_ICONWARNING: s.icon = QMessageBox::Warning; break;
    case plat::MB_ICONERROR: s.icon = QMessageBox::Critical; break;
    case plat::MB_ICONINFORMATION: s.icon = QMessageBox::Information; break;
    default: s.icon = QMessageBox::NoIcon; break;
  }
  s.defaultButton = Nth(s.buttons, 0);
  return s;
}

int AnswerOf(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Ok: return plat::IDOK;
    case QMessageBox::Abort: return plat::IDABORT;
    case QMessageBox::Retry: return plat::IDRETRY;
    case QMessageBox::Ignore: return plat::IDIGNORE;
    case QMessageBox::Yes: return plat::IDYES;
    case QMessageBox::No: return plat::IDNO;
    default: return plat::IDCANCEL;
  }
}

// The script gets the raw type, so its default answer can depend on it.
int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned type) {
  if (g_script) return g_script->take({Asked::Box, caption, text, type});
  return Show(owner, caption, {}, text, MessageBoxSpec(type));
}

int TaskMessageBox(QWidget* owner, const QString& title, const QString& text, unsigned type) {
  if (g_script) return g_script->take({Asked::Task, title, text, type});
  return Show(owner, title, title, text, TaskDialogSpec(type));
}

void InstallMessageBoxHook() {
  plat::SetMessageBoxHook(
      [](plat::WindowHandle, std::string_view text, std::string_view caption, unsigned type) {
        // Core text is Windows-1252 and converted to UTF-8 first; the core's window handle is
        // ignored.
        return MessageBox(nullptr, QString::fromStdString(plat::Cp1252ToUtf8(text)),
                          QString::fromStdString(plat::Cp1252ToUtf8(caption)), type);
      });
}

// Turns "desc|patterns|...||" into "desc (patterns)". For example, "Text (*.txt)|*.txt;*.log||"
// gives "Text (*.txt *.log)", with the description's bracket rebuilt from the pattern part. An
// unpaired trailing description is ignored.
QStringList QtNameFilters(std::string_view filter) {
  QStringList out;
  const QString all = QString::fromStdString(plat::Cp1252ToUtf8(filter));
  const QStringList parts = all.split('|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    if (description.isEmpty()) break;  // the "||" end
    // The description may already show its patterns in brackets; Qt reads them from there.
    qsizetype bracket = description.lastIndexOf('(');
    if (bracket > 0 && description.endsWith(')')) description = description.left(bracket).trimmed();
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& p : patterns) p = p.trimmed();
    out << QStringLiteral("%1 (%2)").arg(description, patterns.join(' '));
  }
  return out;
}

QString AskFileName(QWidget* parent, const FileDialogSpec& fd) {
  // A save question is recorded with type 1, an open question with 0.
  if (g_script) return g_script->takeFile({Asked::File, fd.title, fd.start, fd.save ? 1u : 0u});
  QFileDialog dialog(parent, fd.title);
  dialog.setAcceptMode(fd.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(fd.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!fd.overwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  QString suffix = fd.defaultSuffix;
  if (suffix.startsWith('.')) suffix.remove(0, 1);
  dialog.setDefaultSuffix(suffix);
  const QStringList filters = QtNameFilters(fd.filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!fd.start.isEmpty()) {
    QFileInfo start(fd.start);
    // A folder opens as is; a file path opens its folder, if it has one, with the name
    // preselected.
    if (start.isDir()) {
      dialog.setDirectory(fd.start);
    } else {
      if (!start.path().isEmpty() && start.path() != ".") dialog.setDirectory(start.path());
      dialog.selectFile(start.fileName());
    }
  }
  // Cancelling or selecting nothing returns an empty string.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

QString AskFolder(QWidget* parent, const QString& title, const QString& start) {
  if (g_script) return g_script->takeFile({Asked::Folder, title, start, 0});
  return QFileDialog::getExistingDirectory(parent, title, start);
}

void Beep() {
  if (g_script) {
    g_script->beep();
    return;
  }
  QApplication::beep();
}

ScriptedQuestions::ScriptedQuestions() : previous_(g_script) { g_script = this; }
ScriptedQuestions::~ScriptedQuestions() { g_script = previous_; }
ScriptedQuestions* ScriptedQuestions::active() { return g_script; }

int ScriptedQuestions::take(Asked asked) {
  const unsigned type = asked.type;
  asked_.push_back(std::move(asked));
  // With no queued answers, the core's default answer for the type is returned.
  if (answers_.empty()) return plat::DefaultAnswer(type);
  int a = answers_.front();
  answers_.pop_front();
  return a;
}

QString ScriptedQuestions::takeFile(Asked asked) {
  asked_.push_back(std::move(asked));
  // An empty file list answers like a cancelled dialog.
  if (files_.empty()) return {};
  QString f = files_.front();
  files_.pop_front();
  return f;
}

}  // namespace vui

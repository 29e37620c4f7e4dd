#pragma once
// Message boxes, the task dialog, file dialogs and the beep: every question the programs ask.
//
// All of them go through here so that a test can install a script: it answers in place of the
// person and records what was asked. Answers are the numbers the code compares (plat::IDOK,
// plat::IDYES, ...). Message-box types are plat::MB_* bits.
#include <QMessageBox>
#include <QString>

#include <deque>
#include <string_view>
#include <vector>

#include "platform/messages.h"

namespace vui {

struct BoxSpec {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  QMessageBox::StandardButton defaultButton = QMessageBox::Ok;
};

// The plain message box of a type: its icon, buttons and default button.
BoxSpec MessageBoxSpec(unsigned type);
// The task dialog of a type: fewer button sets (anything else is OK only), no question icon.
BoxSpec TaskDialogSpec(unsigned type);
// The answer number of a pressed button; Cancel for none.
int AnswerOf(QMessageBox::StandardButton button);

// A message box; caption empty = the application's name.
int MessageBox(QWidget* owner, const QString& text, const QString& caption = {}, unsigned type = plat::MB_OK);
// The task dialog: the title is the window title and the main instruction, the text its content.
int TaskMessageBox(QWidget* owner, const QString& title, const QString& text, unsigned type);

// Answers the platform core's message-box hook with MessageBox (texts are Windows-1252).
void InstallMessageBoxHook();

// ---- File dialogs ---------------------------------------------------------------------
struct FileDialogSpec {
  QString title;
  std::string_view filter;  // the "description|patterns|...||" form
  QString defaultSuffix;    // without the dot ("vexoxml"); a leading dot is dropped
  QString start;            // file name, folder, or folder and file name
  bool save = false;
  bool overwritePrompt = true;
};
// The "description|patterns|" form as a Qt name filter list ("Description (*.a *.b)").
QStringList QtNameFilters(std::string_view filter);
// The chosen path, empty when cancelled.
QString AskFileName(QWidget* parent, const FileDialogSpec& fd);
QString AskFolder(QWidget* parent, const QString& title, const QString& start);

// The warning or default beep of the program.
void Beep();

// ---- Scripted answers for tests --------------------------------------------------------
struct Asked {
  enum Kind { Box, Task, File, Folder };
  Kind kind;
  QString caption;  // the title of a task dialog or file dialog
  QString text;     // the message, or the file dialog's start
  unsigned type;    // message-box type; for files 1 when saving
};

// While alive, questions are answered from the queues instead of being shown. An empty queue
// answers a box with its default button and a file dialog with Cancel.
class ScriptedQuestions {
 public:
  ScriptedQuestions();
  ~ScriptedQuestions();
  ScriptedQuestions(const ScriptedQuestions&) = delete;
  ScriptedQuestions& operator=(const ScriptedQuestions&) = delete;

  void answer(int id) { answers_.push_back(id); }
  void answerFile(const QString& path) { files_.push_back(path); }
  const std::vector<Asked>& asked() const { return asked_; }
  int beeps() const { return beeps_; }
  void clear() { asked_.clear(); beeps_ = 0; }

  // Used by the question functions.
  static ScriptedQuestions* active();
  int take(Asked asked);
  QString takeFile(Asked asked);
  void beep() { ++beeps_; }

 private:
  std::deque<int> answers_;
  std::deque<QString> files_;
  std::vector<Asked> asked_;
  int beeps_ = 0;
  ScriptedQuestions* previous_;
};

}  // namespace vui

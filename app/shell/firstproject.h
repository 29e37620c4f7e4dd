#pragma once
// A first project made as a newcomer makes it, from File > New to the results of a run, each
// step through the program's own menus, tree and dialogs. The pictures of the program show it,
// and a test walks it.
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenuBar;

namespace vexo {

class CSplitterFrame;

struct FirstProjectStep {
  const char* name;  // the step's picture
  // The menu command the step chooses ("Edit > Insert > Thermal Zone"), or null for a step made
  // in the tree or a property window alone.
  const char* menu;
  // What the person does before choosing the command: clicks in the tree or a plan pane, and
  // the answers to the dialogs that the command shows.
  std::function<void(CSplitterFrame&)> before;
  // What the step made, once it ran: empty when it holds, else what is missing.
  std::function<QString(CSplitterFrame&)> check;
};

// The steps, the new project made in `folder`.
std::vector<FirstProjectStep> FirstProjectSteps(const QString& folder);

// The command of a menu path ("File > New"), matched on the visible texts without mnemonics
// and shortcuts; null when the menus have none.
QAction* MenuCommand(QMenuBar* bar, const QString& path);

// Runs a step as a person does: its clicks, then its menu command, which must be enabled when
// its menu opens. Empty when the step did what it should, else why not.
QString RunFirstProjectStep(CSplitterFrame& frame, const FirstProjectStep& step);

}  // namespace vexo

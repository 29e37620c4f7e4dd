#pragma once
// Commands: one QAction per command, its enabled and checked state asked of the command route
// (view, document, frame, application) when a menu is about to show and after every command.
#include <QAction>
#include <QObject>

#include <map>
#include <vector>

class QMenu;

namespace vui {

struct CommandState {
  bool enabled = true;
  bool checked = false;
  QString text;  // empty keeps the action's text
};

// A window, document or application that handles commands.
class CommandTarget {
 public:
  virtual ~CommandTarget() = default;
  // Fills the state of a command it handles and answers true; false passes it on.
  virtual bool updateCommand(int id, CommandState& state) = 0;
  // Runs a command it handles and answers true; false passes it on.
  virtual bool runCommand(int id) = 0;
  // A command it handles was asked for (by its key) while disabled: a target may say why.
  virtual void refusedCommand(int) {}
};

class Commands : public QObject {
  Q_OBJECT
 public:
  explicit Commands(QObject* parent = nullptr);

  // The action of a command (made on first use; the same action in menus and tool bars).
  QAction* action(int id);
  QAction* add(int id, const QString& text, const QKeySequence& shortcut = {}, const QIcon& icon = {});
  bool has(int id) const { return actions_.count(id) != 0; }
  int idOf(const QAction* action) const;

  // The targets asked in order; a command no target handles is disabled.
  void setRoute(std::vector<CommandTarget*> route) { route_ = std::move(route); }
  // Updates every action now.
  void updateAll();
  // Updates once the current event is done (several requests make one update).
  void requestUpdate();
  // The menu's actions are updated when it is about to show.
  void watch(QMenu* menu);
  // Runs a command through the route, as choosing it does; false when no target handled it.
  bool run(int id);
  // True when a target of the route handles the command now, enabled or not.
  bool handled(int id) const;

 private:
  void update(int id, QAction* action);

  std::map<int, QAction*> actions_;
  std::vector<CommandTarget*> route_;
  bool pending_ = false;
};

}  // namespace vui

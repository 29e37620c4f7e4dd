/*
 * Maps integer command ids to QActions and asks a route of CommandTargets, in order, about each
 * command. The first target that claims an id decides whether it is enabled and checked, and that
 * target runs it. Refreshes of every action are batched through a zero-delay timer.
 */
#include "vexoui/commands.h"

#include <QMenu>
#include <QTimer>

namespace vui {

Commands::Commands(QObject* parent) : QObject(parent) {}

QAction* Commands::action(int id) {
  auto it = actions_.find(id);
  if (it != actions_.end()) return it->second;
  auto* a = new QAction(this);
  a->setData(id);
  a->setObjectName(QStringLiteral("command%1").arg(id));
  connect(a, &QAction::triggered, this, [this, id] { run(id); });
  actions_[id] = a;
  return a;
}

QAction* Commands::add(int id, const QString& text, const QKeySequence& shortcut, const QIcon& icon) {
  QAction* a = action(id);
  a->setText(text);
  if (!shortcut.isEmpty()) a->setShortcut(shortcut);
  if (!icon.isNull()) a->setIcon(icon);
  return a;
}

int Commands::idOf(const QAction* action) const {
  for (const auto& [id, a] : actions_)
    if (a == action) return id;
  return 0;
}

void Commands::update(int id, QAction* action) {
  CommandState state;
  state.checked = action->isChecked();
  bool handled = false;
  for (CommandTarget* t : route_)
    if (t && t->updateCommand(id, state)) {
      handled = true;
      break;
    }
  // A command that no target claims is disabled; a text set by the target replaces the action's
  // text.
  action->setEnabled(handled && state.enabled);
  if (handled && action->isCheckable()) action->setChecked(state.checked);
  if (!state.text.isEmpty()) action->setText(state.text);
}

void Commands::updateAll() {
  pending_ = false;
  for (const auto& [id, a] : actions_) update(id, a);
}

void Commands::requestUpdate() {
  if (pending_) return;
  pending_ = true;
  // Many requests before the event loop runs give one update; updateAll clears pending_, so a
  // queued call after a direct updateAll does nothing.
  QTimer::singleShot(0, this, [this] {
    if (pending_) updateAll();
  });
}

void Commands::watch(QMenu* menu) {
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    for (QAction* a : menu->actions())
      if (int id = idOf(a)) update(id, a);
  });
}

bool Commands::handled(int id) const {
  for (CommandTarget* t : route_) {
    CommandState state;
    if (t && t->updateCommand(id, state)) return true;
  }
  return false;
}

bool Commands::run(int id) {
  bool handled = false;
  for (CommandTarget* t : route_) {
    CommandState state;
    if (t && t->updateCommand(id, state)) {
      // A command that is claimed but disabled is not run: the target hears of the refusal and run
      // answers false.
      handled = state.enabled && t->runCommand(id);
      if (!state.enabled) t->refusedCommand(id);
      break;
    }
  }
  requestUpdate();
  return handled;
}

}  // namespace vui

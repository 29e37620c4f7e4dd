/*
 * Connects the platform core's message posting, event pumping and wait cursor to the Qt event
 * loop. It also gives Qt objects a core window handle whose messages go to per-message handlers.
 * Posting schedules one queued call that delivers all messages posted so far.
 */
#include "vexoui/messages.h"

#include <QApplication>
#include <QPointer>

namespace vui {
namespace {

bool g_installed = false;
bool g_scheduled = false;  // one queued delivery covers every message posted before it runs

void ScheduleDelivery() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || g_scheduled) return;
  g_scheduled = true;
  QMetaObject::invokeMethod(
      app,
      [] {
        // Cleared before delivery, so a message posted during delivery schedules a fresh pass.
        g_scheduled = false;
        plat::DeliverPostedMessages();
      },
      Qt::QueuedConnection);
}

}  // namespace

void MessageBridge::install() {
  g_installed = true;
  plat::SetPostHook(ScheduleDelivery);
  plat::SetPumpHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
  plat::SetWaitCursorHook([](bool busy) {
    // Only a GUI application has a cursor; otherwise the hook does nothing.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
  });
}

void MessageBridge::uninstall() {
  g_installed = false;
  plat::SetPostHook(nullptr);
  plat::SetPumpHook(nullptr);
  plat::SetWaitCursorHook(nullptr);
}

bool MessageBridge::installed() { return g_installed; }

MessageEndpoint::MessageEndpoint(QObject* owner) : QObject(owner) {
  // The guarded pointer makes a message arriving after deletion return 0.
  QPointer<MessageEndpoint> self(this);
  handle_ = plat::CreateWindowHandle(
      [self](plat::WindowHandle, unsigned m, plat::WParam w, plat::LParam l) -> plat::LResult {
        return self ? self->dispatch(m, w, l) : 0;
      });
}

MessageEndpoint::~MessageEndpoint() { plat::DestroyWindowHandle(handle_); }

void MessageEndpoint::on(unsigned message, Handler handler) {
  // Message 0 is ignored; a later handler replaces an earlier one.
  if (message != 0) handlers_[message] = std::move(handler);
}

plat::LResult MessageEndpoint::dispatch(unsigned message, plat::WParam wParam, plat::LParam lParam) {
  auto it = handlers_.find(message);
  if (it == handlers_.end() || !it->second) return 0;
  Handler h = it->second;  // the handler may replace itself
  return h(wParam, lParam);
}

}  // namespace vui

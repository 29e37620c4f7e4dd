#pragma once
// Registered window messages between the deliverables, and their delivery inside Qt's event loop.
//
// A message is known only by its text; every deliverable registers the texts it uses with
// plat::RegisterWindowMessage and keeps the number itself. The platform core's hub holds the
// one table of the process, so every shared library gets the same number for a text.
#include <QObject>

#include <functional>
#include <map>

#include "platform/messages.h"

namespace vui {

// The texts are a wire format: senders and receivers agree only through them.
namespace msg {
inline constexpr char kShowModelItem[] = "VexoQorn5ShowModelItem";
inline constexpr char kF1Help[] = "RegVexoF1Help";
inline constexpr char kDragListCtrlDrop[] = "VexoDragListCtrlDrop";
inline constexpr char kDragTreeCtrlDrop[] = "VexoDragTreeCtrlDrop";
inline constexpr char kUpdateZanTree[] = "VexoUpdateZanTree";
inline constexpr char kFindReplace[] = "commdlg_FindReplace";
inline constexpr char kDaylightCalculation[] = "VexoDaylightCalculation";
inline constexpr char kNotifyTree[] = "VexoNotifyTree";
inline constexpr char kResizePropertyPage[] = "VexoQorn5ResizePropertyPage";
inline constexpr char kNotifyXView[] = "VexoNotifyXView";
inline constexpr char kSelectXView[] = "VexoSelectXView";
inline constexpr char kSelectedConstructionType[] = "VexoSelectedConstructionType";
inline constexpr char kLayerOrderChanged[] = "VexoLayerOrderChanged";
inline constexpr char kOrientationChanged[] = "VexoOrientationChanged";
}  // namespace msg

// Connects the hub to the running QCoreApplication: a posted message is delivered by a queued
// call, that is after the event being handled, and also inside a modal dialog's loop; the
// hub's pump (called by long computations) lets Qt process its events; the wait cursor is Qt's
// override cursor. Installed once by every
// program with windows; uninstall() restores the headless behaviour.
class MessageBridge {
 public:
  static void install();
  static void uninstall();
  static bool installed();
};

// A window of the hub owned by a QObject: the handle lives as long as the object. Handlers are
// kept per message number; a message without a handler answers 0.
class MessageEndpoint : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<plat::LResult(plat::WParam, plat::LParam)>;
  explicit MessageEndpoint(QObject* owner);
  ~MessageEndpoint() override;

  plat::WindowHandle handle() const { return handle_; }
  // A number of 0 (a text that could not be registered) is never routed.
  void on(unsigned message, Handler handler);

 private:
  plat::LResult dispatch(unsigned message, plat::WParam wParam, plat::LParam lParam);

  plat::WindowHandle handle_ = 0;
  std::map<unsigned, Handler> handlers_;
};

}  // namespace vui

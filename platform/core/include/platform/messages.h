#pragma once
// Window messages between deliverables, the message box and the wait cursor.
//
// Window handles are opaque ids. The UI creates a handle per window with a handler; without a
// UI (runners, tests) a message to no window goes nowhere. Message box and wait cursor are
// hooks: the headless default writes the message to standard error and returns the default
// button's answer, so nothing ever blocks.
#include <cstdint>
#include <functional>
#include <string_view>

namespace plat {

using WindowHandle = std::uintptr_t;  // 0 = no window
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;
using MessageHandler = std::function<LResult(WindowHandle, unsigned msg, WParam, LParam)>;

// Same name (case-insensitive) gives the same id in every module of the process; ids lie in
// 0xC000-0xFFFF as registered messages do. 0 for an empty name or when the range is used up.
unsigned RegisterWindowMessage(std::string_view name);

WindowHandle CreateWindowHandle(MessageHandler handler);
void DestroyWindowHandle(WindowHandle window);  // drops its queued messages too
bool IsWindow(WindowHandle window);

// Synchronous: calls the window's handler now; 0 when there is no such window.
LResult SendMessage(WindowHandle window, unsigned msg, WParam wParam = 0, LParam lParam = 0);
// Queued until the next PumpMessages; false when there is no such window.
bool PostMessage(WindowHandle window, unsigned msg, WParam wParam = 0, LParam lParam = 0);
// Delivers the queued messages (and runs the pump hook, where the UI processes its events).
// Long computations call it to keep windows alive. Returns the number of messages delivered.
int PumpMessages();
void SetPumpHook(std::function<void()> hook);
// Delivers what was queued before the call without running the pump hook: a window system's
// event loop calls it when the post hook told it that something waits.
int DeliverPostedMessages();
// Called after every successful post (outside the hub's lock), so an event loop can schedule
// the delivery after its current event.
void SetPostHook(std::function<void()> hook);

// ---- Message box ----------------------------------------------------------------------
enum : unsigned {
  MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF,
  MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40,
  MB_DEFBUTTON1 = 0x000, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_DEFMASK = 0xF00,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

using MessageBoxHook =
    std::function<int(WindowHandle owner, std::string_view text, std::string_view caption, unsigned type)>;
// Texts are Windows-1252. Returns the button pressed.
int MessageBox(WindowHandle owner, std::string_view text, std::string_view caption, unsigned type = MB_OK);
// The answer a headless message box gives: the default button of `type`.
int DefaultAnswer(unsigned type);
// Installs a hook (the UI, or a test); an empty hook restores the headless default.
void SetMessageBoxHook(MessageBoxHook hook);

// ---- Wait cursor ----------------------------------------------------------------------
void BeginWaitCursor();
void EndWaitCursor();
// Called with true when the first wait begins and false when the last one ends.
void SetWaitCursorHook(std::function<void(bool busy)> hook);
int WaitCursorDepth();

class WaitCursor {
 public:
  WaitCursor() { BeginWaitCursor(); }
  ~WaitCursor() { EndWaitCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace plat

/*
 * Keeps one process-wide Hub, guarded by a single mutex, that maps registered message names to ids
 * and window handles to handlers, and queues posted messages, along with optional hooks for
 * posting, pumping, message boxes and the wait cursor. SendMessage calls a window's handler at
 * once. PostMessage queues the message and then runs the post hook; PumpMessages or
 * DeliverPostedMessages later hand each queued entry to SendMessage. Each function copies the hook
 * or handler it needs while holding the lock and calls it only after releasing it, so a hook or
 * handler may call back into these functions without deadlocking.
 */
#include "platform/messages.h"

#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/text.h"

namespace plat {
namespace {

// One queued PostMessage call, later delivered as a SendMessage with the same four arguments.
struct Posted {
  WindowHandle window;
  unsigned msg;
  WParam wParam;
  LParam lParam;
};

// nextId and nextWindow only count upward and nothing here hands a number back, so a freed id or
// handle is not given out again by these functions; waitDepth counts nested BeginWaitCursor calls.
struct Hub {
  std::mutex lock;
  std::map<std::string, unsigned> names;  // lower-cased name -> id
  unsigned nextId = 0xC000;
  std::unordered_map<WindowHandle, MessageHandler> windows;
  WindowHandle nextWindow = 0x100;
  std::deque<Posted> queue;
  std::function<void()> pumpHook;
  std::function<void()> postHook;
  MessageBoxHook boxHook;
  std::function<void(bool)> waitHook;
  int waitDepth = 0;
};

// A function-local static is built on its first call, so the hub exists before any use, whatever
// order static objects are initialized in.
Hub& hub() {
  static Hub h;
  return h;
}

}  // namespace

// Names match ignoring ASCII case: "MyMsg" and "MYMSG" get the same id. An empty name gets 0, and
// so does a new name once the counter has passed 0xFFFF; names already registered still get their
// ids.
unsigned RegisterWindowMessage(std::string_view name) {
  if (name.empty()) return 0;
  std::string key(name);
  for (char& c : key) c = AsciiLower(c);
  Hub& h = hub();
  std::lock_guard g(h.lock);
  auto it = h.names.find(key);
  if (it != h.names.end()) return it->second;
  if (h.nextId > 0xFFFF) return 0;
  unsigned id = h.nextId++;
  h.names.emplace(std::move(key), id);
  return id;
}

WindowHandle CreateWindowHandle(MessageHandler handler) {
  Hub& h = hub();
  std::lock_guard g(h.lock);
  WindowHandle w = h.nextWindow++;
  h.windows.emplace(w, std::move(handler));
  return w;
}

// Also drops any messages still queued for this window, so a later pump never delivers to a handle
// that no longer exists.
void DestroyWindowHandle(WindowHandle window) {
  Hub& h = hub();
  std::lock_guard g(h.lock);
  h.windows.erase(window);
  std::erase_if(h.queue, [window](const Posted& p) { return p.window == window; });
}

bool IsWindow(WindowHandle window) {
  Hub& h = hub();
  std::lock_guard g(h.lock);
  return h.windows.count(window) != 0;
}

// An unknown window, or a window registered with an empty handler, yields 0.
LResult SendMessage(WindowHandle window, unsigned msg, WParam wParam, LParam lParam) {
  MessageHandler handler;
  {
    Hub& h = hub();
    std::lock_guard g(h.lock);
    auto it = h.windows.find(window);
    if (it == h.windows.end()) return 0;
    handler = it->second;  // a copy: the handler may destroy its own window
  }
  return handler ? handler(window, msg, wParam, lParam) : 0;
}

// Returns false and queues nothing when the window is not registered. The post hook runs after the
// lock is released, so it may itself post or pump.
bool PostMessage(WindowHandle window, unsigned msg, WParam wParam, LParam lParam) {
  Hub& h = hub();
  std::function<void()> hook;
  {
    std::lock_guard g(h.lock);
    if (h.windows.count(window) == 0) return false;
    h.queue.push_back({window, msg, wParam, lParam});
    hook = h.postHook;
  }
  if (hook) hook();
  return true;
}

namespace {

// Takes the lock only long enough to pop each entry, so handlers may post or destroy windows while
// delivery goes on. Stops early when the queue runs dry. An entry whose window was destroyed after
// it was popped still goes to SendMessage, which does nothing with it, but it is counted as
// delivered.
int DeliverQueued(size_t pending) {
  Hub& h = hub();
  int delivered = 0;
  while (pending-- > 0) {
    Posted p;
    {
      std::lock_guard g(h.lock);
      if (h.queue.empty()) break;
      p = h.queue.front();
      h.queue.pop_front();
    }
    SendMessage(p.window, p.msg, p.wParam, p.lParam);
    ++delivered;
  }
  return delivered;
}

size_t QueuedCount() {
  Hub& h = hub();
  std::lock_guard g(h.lock);
  return h.queue.size();
}

}  // namespace

// The count is taken before the pump hook runs, so messages the hook itself posts also wait for
// the next pump.
int PumpMessages() {
  Hub& h = hub();
  std::function<void()> hook;
  {
    std::lock_guard g(h.lock);
    hook = h.pumpHook;
  }
  size_t pending = QueuedCount();
  if (hook) hook();
  // Only what was queued before this pump: handlers that post again are served next time.
  return DeliverQueued(pending);
}

// Unlike PumpMessages, runs no hook and delivers only what is queued at the moment of the call.
int DeliverPostedMessages() { return DeliverQueued(QueuedCount()); }

void SetPostHook(std::function<void()> hook) {
  Hub& h = hub();
  std::lock_guard g(h.lock);
  h.postHook = std::move(hook);
}

void SetPumpHook(std::function<void()> hook) {
  Hub& h = hub();
  std::lock_guard g(h.lock);
  h.pumpHook = std::move(hook);
}

// The bits under MB_DEFMASK, shifted down by 8, pick the default button: 0 the first, 1 the
// second, 2 the third. For example, MB_YESNOCANCEL with a value of 2 answers IDCANCEL. A value the
// switch does not list falls back to the first button, and an unknown box type answers IDOK.
int DefaultAnswer(unsigned type) {
  unsigned def = (type & MB_DEFMASK) >> 8;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return def == 1 ? IDCANCEL : IDOK;
    case MB_ABORTRETRYIGNORE: return def == 1 ? IDRETRY : def == 2 ? IDIGNORE : IDABORT;
    case MB_YESNOCANCEL: return def == 1 ? IDNO : def == 2 ? IDCANCEL : IDYES;
    case MB_YESNO: return def == 1 ? IDNO : IDYES;
    case MB_RETRYCANCEL: return def == 1 ? IDCANCEL : IDRETRY;
    default: return IDOK;
  }
}

// With no hook installed, prints "caption: text" to stderr after converting both with
// Cp1252ToUtf8; an empty caption prints the text alone. It then returns the box's default answer
// without waiting for the user.
int MessageBox(WindowHandle owner, std::string_view text, std::string_view caption, unsigned type) {
  MessageBoxHook hook;
  {
    Hub& h = hub();
    std::lock_guard g(h.lock);
    hook = h.boxHook;
  }
  if (hook) return hook(owner, text, caption, type);
  std::string line = Cp1252ToUtf8(caption);
  if (!line.empty()) line += ": ";
  line += Cp1252ToUtf8(text);
  std::fprintf(stderr, "%s\n", line.c_str());
  return DefaultAnswer(type);
}

void SetMessageBoxHook(MessageBoxHook hook) {
  Hub& h = hub();
  std::lock_guard g(h.lock);
  h.boxHook = std::move(hook);
}

// Only the outermost Begin calls the hook, passing true; nested calls only raise the depth.
void BeginWaitCursor() {
  Hub& h = hub();
  std::function<void(bool)> hook;
  {
    std::lock_guard g(h.lock);
    if (h.waitDepth++ == 0) hook = h.waitHook;
  }
  if (hook) hook(true);
}

// Only the End that brings the depth back to zero calls the hook, passing false.
void EndWaitCursor() {
  Hub& h = hub();
  std::function<void(bool)> hook;
  {
    std::lock_guard g(h.lock);
    if (h.waitDepth == 0) return;  // unbalanced end: nothing to restore
    if (--h.waitDepth == 0) hook = h.waitHook;
  }
  if (hook) hook(false);
}

void SetWaitCursorHook(std::function<void(bool)> hook) {
  Hub& h = hub();
  std::lock_guard g(h.lock);
  h.waitHook = std::move(hook);
}

int WaitCursorDepth() {
  Hub& h = hub();
  std::lock_guard g(h.lock);
  return h.waitDepth;
}

}  // namespace plat

// Message outlet, log callback, plug-in registration reader and wait cursor of the engine.
#include "qorn5/services.h"

#include <cstring>

#include "koda/step.h"
#include "platform/settings.h"
#include "qorn5/plugins.h"

namespace {

// While a callback is set, every message goes to it instead of a window.
Qorn5LogCallback g_callback = nullptr;
plat::WindowHandle g_mainWindow = 0;
IFloorht* g_floorHeat = nullptr;
INvent* g_natVent = nullptr;

}  // namespace

void Qorn5SetLogCallback(Qorn5LogCallback callback) { g_callback = callback; }
bool HasLogCallback() { return g_callback != nullptr; }
void CallLogCallback(const char* text) {
  if (g_callback && text) g_callback(text);
}

void SetEngineMainWindow(plat::WindowHandle window) { g_mainWindow = window; }
plat::WindowHandle EngineMainWindow() { return g_mainWindow; }

unsigned ShowModelItemMessage() {
  // The message id is registered once, on the first call, and reused after that.
  static const unsigned id = plat::RegisterWindowMessage("VexoQorn5ShowModelItem");
  return id;
}

namespace {

// "ENTITY 'id'" of a model item (the parts it has); empty for null.
std::string NameModelItem(const STEPheader* item) {
  // For example, entity "WALL" with id "w1" gives "WALL 'w1'"; an empty id gives just the entity
  // name.
  if (!item) return {};
  std::string name = item->EntityName();
  if (*item->Id()) {
    if (!name.empty()) name += ' ';
    name.append("'").append(item->Id()).append("'");
  }
  return name;
}

// A log line cannot point at the object as a window can: it names it.
std::string WithItem(const char* text, const STEPheader* item) {
  const std::string name = NameModelItem(item);
  if (name.empty()) return text;
  const std::size_t n = std::strlen(text);
  // Both "Bad value:" and "Bad value" become "Bad value: WALL 'w1'", because the separator is only
  // a space after a trailing colon.
  return std::string(text) + (n && text[n - 1] == ':' ? " " : ": ") + name;
}

// The item is named only when the reason is asked for: the model outlives the run.
std::string g_stageReason;
const STEPheader* g_stageItem = nullptr;
bool g_stageReasonTaken = false;

void NoteReason(const char* text, const STEPheader* item) {
  // Keeps only the first reason of a stage. Empty texts and texts starting with '@' or '#' are not
  // taken. The item pointer is stored and only named when EngineStageReason asks for it.
  if (g_stageReasonTaken || !text || !*text || *text == '@' || *text == '#') return;
  g_stageReason = text;
  g_stageItem = item;
  g_stageReasonTaken = true;
}

}  // namespace

// Must run at the start of each stage, or the previous stage's first reason blocks new ones.
void EngineStageBegins() {
  g_stageReason.clear();
  g_stageItem = nullptr;
  g_stageReasonTaken = false;
}

std::string EngineStageReason() { return g_stageReasonTaken ? WithItem(g_stageReason.c_str(), g_stageItem) : std::string(); }

namespace {

// With a callback, empty texts are dropped and 0 is returned. Without a callback or a window it
// also returns 0. Otherwise it returns the window's answer to the message.
int Deliver(plat::WindowHandle window, const char* text, STEPheader* item) {
  if (g_callback) {
    if (text && *text) g_callback(WithItem(text, item).c_str());
    return 0;
  }
  if (!window) return 0;
  return static_cast<int>(plat::SendMessage(window, ShowModelItemMessage(),
                                            reinterpret_cast<plat::WParam>(text),
                                            reinterpret_cast<plat::LParam>(item)));
}

}  // namespace

int ShowMessage(plat::WindowHandle window, const char* text, STEPheader* item) {
  NoteReason(text, item);
  return Deliver(window, text, item);
}

// Delivers like ShowMessage but never records the stage reason.
int ShowNotice(plat::WindowHandle window, const char* text, STEPheader* item) { return Deliver(window, text, item); }

// Always returns false, so callers can return it directly as their failure.
bool MessageBoxOrLog(plat::WindowHandle window, const char* text, unsigned type) {
  NoteReason(text, nullptr);
  if (g_callback) {
    if (text) g_callback(text);
  } else if (window) {
    plat::MessageBox(window, text ? text : "", "", type);
  }
  return false;
}

// For example, ("File", "missing") gives "File: missing.".
std::string ComposeMessage(std::string_view subject, std::string_view detail) {
  std::string out;
  out.reserve(subject.size() + detail.size() + 3);
  out.append(subject).append(": ").append(detail).append(".");
  return out;
}

// out is cleared first, so an empty section or a failed read leaves it empty.
void ReadRegistryString(std::string& out, std::string_view section, std::string_view name) {
  out.clear();
  if (section.empty()) return;
  plat::SettingsKey key(plat::HKEY_CURRENT_USER,
                        std::string("Software\\Kelvara\\ZanView\\").append(section));
  std::string text;
  if (key.ReadString(name, text) != plat::SettingsResult::Ok) return;
  // The value ends at its first terminator and is cut at the buffer's size.
  std::size_t end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  if (text.size() > kRegistryStringMax) text.resize(kRegistryStringMax);
  out = std::move(text);
}

std::string ReadRegistryString(std::string_view section, std::string_view name) {
  std::string out;
  ReadRegistryString(out, section, name);
  return out;
}

void EndAppWaitCursor() {
  // Ends the wait cursor only while one is active, so an unmatched call does nothing.
  if (plat::WaitCursorDepth() > 0) plat::EndWaitCursor();
}

// Returns references so callers can install or clear the plug-in pointers.
IFloorht*& FloorHeatPlugIn() { return g_floorHeat; }
INvent*& NatVentPlugIn() { return g_natVent; }

#include "settings_window.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "noxatrm.h"

namespace noxatrm {
namespace {

plat::ServerLockCount* g_windowLocks = nullptr;

std::size_t ReadText(const char* name, char* out, std::size_t size) {
  if (!name || !out || size == 0) return 0;
  const std::string text = ReadControllerText(name);
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return n;
}
double ReadNumber(const char* name, double fallback) { return name ? ReadControllerNumber(name, fallback) : fallback; }
bool WriteText(const char* name, const char* text) { return name && text && WriteControllerText(name, text); }
bool WriteNumber(const char* name, double value) { return name && WriteControllerNumber(name, value); }
void Lock() {
  if (g_windowLocks) g_windowLocks->Lock();
}
void Unlock() {
  if (g_windowLocks) g_windowLocks->Unlock();
}

const SettingsHost kHost{ReadText, ReadNumber, WriteText, WriteNumber, Lock, Unlock};

// A program with windows has the widget library loaded before it creates any controller.
bool ProcessHasWindows() {
  void* widgets = ::dlopen("libQt6Widgets.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!widgets) return false;
  ::dlclose(widgets);
  return true;
}

}  // namespace

void ShowSettingsWindow(plat::ServerLockCount& locks) {
  if (!ProcessHasWindows()) return;
  // Only the window module installed beside this one is loaded, by its full path.
  const std::string self = plat::ModulePathOf(reinterpret_cast<const void*>(&ShowSettingsWindow));
  if (self.empty()) return;
  const std::string path = (std::filesystem::path(self).parent_path() / kWindowModuleName).string();
  // Stays loaded for the rest of the process: its windows may outlive every controller.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!module) return;
  auto show = reinterpret_cast<ShowSettingsFn>(::dlsym(module, kShowSettingsSymbol));
  if (!show) return;
  g_windowLocks = &locks;
  show(&kHost);
}

}  // namespace noxatrm

#pragma once
// The settings window of the controllers. It lives in a module of its own beside this one,
// built with the window library, and is loaded only in a program that has windows.
#include <cstddef>

#include "platform/com.h"

namespace noxatrm {

// What the window module gets from this one: the settings and a lock that keeps this module
// loaded while a window is open.
struct SettingsHost {
  std::size_t (*readText)(const char* name, char* out, std::size_t size);
  double (*readNumber)(const char* name, double fallback);
  bool (*writeText)(const char* name, const char* text);
  bool (*writeNumber)(const char* name, double value);
  void (*lock)();
  void (*unlock)();
};

// Exported by the window module with C linkage; true when it showed a window.
using ShowSettingsFn = bool (*)(const SettingsHost* host);
inline constexpr const char* kShowSettingsSymbol = "NoxaTrmShowSettings";
inline constexpr const char* kWindowModuleName = "NoxaTrmDlg.so";

// Shows the modeless settings window when the process has windows; else does nothing.
void ShowSettingsWindow(plat::ServerLockCount& locks);

}  // namespace noxatrm

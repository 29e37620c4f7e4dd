/*
 * Registers or unregisters each class in a server table, and writes a single text value under the
 * host settings key.
 */
#include "platform/server.h"

#include <string>

#include "platform/settings.h"

namespace plat {

// Registers every class with the path of the module that contains `self`. Stops at the first
// failure, leaving earlier classes registered.
HRESULT RegisterServerTable(std::span<const ServerEntry> table, const void* self) {
  const std::string path = ModulePathOf(self);
  for (const ServerEntry& e : table)
    if (FAILED(RegisterServerClass(e.cls, path))) return SELFREG_E_CLASS;
  return S_OK;
}

// Unlike registration, keeps going after a failure and reports SELFREG_E_CLASS if any entry
// failed.
HRESULT UnregisterServerTable(std::span<const ServerEntry> table) {
  HRESULT result = S_OK;
  for (const ServerEntry& e : table)
    if (FAILED(UnregisterServerClass(e.cls))) result = SELFREG_E_CLASS;
  return result;
}

// The key is kHostSettingsPath, then a backslash, then the feature name.
bool WriteHostValue(std::string_view feature, std::string_view name, std::string_view text) {
  SettingsKey key(HKEY_CURRENT_USER, std::string(kHostSettingsPath) + "\\" + std::string(feature));
  return key.WriteString(name, text) == SettingsResult::Ok;
}

}  // namespace plat

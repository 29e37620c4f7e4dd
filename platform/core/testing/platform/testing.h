#pragma once
// Helpers of tests that register server modules: a settings folder of the test's own and the
// unload answer of a loaded module.
#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/com.h"

namespace plat::testing {

// While it lives, the settings store of the process is a fresh folder (KELVARA_CONFIG_DIR);
// the folder is removed and the previous setting restored afterwards.
class ScopedSettingsFolder {
 public:
  explicit ScopedSettingsFolder(const char* prefix = "kelvara-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
    if (const char* old = std::getenv("KELVARA_CONFIG_DIR")) old_ = old;
    ::setenv("KELVARA_CONFIG_DIR", (path_ / "settings").c_str(), 1);
  }
  ~ScopedSettingsFolder() {
    CoFreeUnusedLibraries();
    if (old_)
      ::setenv("KELVARA_CONFIG_DIR", old_->c_str(), 1);
    else
      ::unsetenv("KELVARA_CONFIG_DIR");
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScopedSettingsFolder(const ScopedSettingsFolder&) = delete;
  ScopedSettingsFolder& operator=(const ScopedSettingsFolder&) = delete;

  // A folder for the test's files beside the settings (empty when it could not be made).
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::optional<std::string> old_;
};

// DllCanUnloadNow of the module at `path` when it is loaded; S_OK when it is not.
inline HRESULT ModuleCanUnloadNow(const std::string& path) {
  void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!h) return S_OK;
  auto fn = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(h, "DllCanUnloadNow"));
  const HRESULT hr = fn ? fn() : E_FAIL;
  ::dlclose(h);
  return hr;
}

}  // namespace plat::testing

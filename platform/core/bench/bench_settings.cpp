// Plain timed program: reading a settings file whose key holds many values. The reader looks
// each value up while it fills the key, so the time per value shows whether that lookup walks
// the key.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/settings.h"

int main() {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("bench-settings-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  for (int n : {1000, 10000, 40000}) {
    plat::SettingsStore store(folder);
    {
      std::ofstream out(store.HiveFile(plat::Hive::CurrentUser));
      out << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Bench]\n";
      for (int i = 0; i < n; ++i) out << "\"value" << i << "\"=\"text " << i << "\"\n";
    }
    plat::SettingsKey key(plat::Hive::CurrentUser, "Software\\Bench", &store);
    std::string text;
    const auto start = std::chrono::steady_clock::now();
    key.ReadString("value" + std::to_string(n - 1), text);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%6d values in one key: read in %8.2f ms (%.3f us per value)\n", n, ms, ms * 1000.0 / n);
  }
  fs::remove_all(folder);
  return 0;
}

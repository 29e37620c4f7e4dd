// Fuzz target: a settings file as the store reads it, then read, enumerated, changed and
// written back.
#include <vector>

#include "fuzz_support.h"
#include "platform/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path folder = fuzz::Scratch() / "settings";
  std::filesystem::create_directories(folder);
  // The store reads and writes in the scratch subfolder, away from the user's own settings.
  plat::SettingsStore store(folder);
  {
    // The raw input becomes the CurrentUser file; the closing brace ends the stream, so the bytes
    // are written out before the profile reads them.
    std::ofstream(store.HiveFile(plat::Hive::CurrentUser), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const plat::Profile profile("Kelvara", "ZanView", &store);
  profile.GetProfileInt("Settings", "Tstep", 2);
  profile.GetProfileString("Settings", "Database");
  std::vector<uint8_t> bytes;
  profile.GetProfileBinary("Settings", "Placement", bytes);
  plat::SettingsKey root(plat::Hive::CurrentUser, "Software", &store);
  std::vector<std::string> names, values;
  root.SubkeyNames(names);
  // At most 16 subkeys with at most 16 values each, so one input costs no more than 256 reads.
  for (size_t i = 0; i < names.size() && i < 16; ++i) {
    plat::SettingsKey key = root.Subkey(names[i]);
    key.ValueNames(values);
    plat::SettingsValue v;
    for (size_t j = 0; j < values.size() && j < 16; ++j) key.Read(values[j], v);
  }
  // What was written reads back, whatever the file held before.
  if (profile.WriteProfileInt("Settings", "Tstep", 4) && profile.GetProfileInt("Settings", "Tstep", 0) != 4)
    __builtin_trap();
  // Deletes the entry after it has been read above, so the delete also runs over whatever the
  // input held under that name.
  profile.DeleteProfileEntry("Settings", "Database");
  // The files the store set aside are removed, so they do not pile up in the scratch folder from
  // one input to the next.
  for (const auto& aside : store.SetAsideFiles()) std::filesystem::remove(aside);
  return 0;
}

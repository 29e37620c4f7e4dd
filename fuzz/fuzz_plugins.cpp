// Fuzz target: the plug-in registration entries. The input holds the user's settings file, a
// line "--", then the classes file; the engine's plug-in look-ups (feature settings, ProgID to
// class, class to module) run on them, and a class is registered and unregistered over them.
// A module is never loaded: a class whose module file exists stops at the look-up.
#include <vector>

#include "fuzz_support.h"
#include "platform/com.h"
#include "platform/settings.h"
#include "qorn5/services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& dir = fuzz::Scratch();
  (void)dir;
  plat::SettingsStore& store = plat::SettingsStore::Default();
  std::string_view user, classes;
  fuzz::Split(fuzz::Bytes(data, size), user, classes);
  std::filesystem::create_directories(store.HiveFile(plat::Hive::CurrentUser).parent_path());
  fuzz::WriteFile("config/" + store.HiveFile(plat::Hive::CurrentUser).filename().string(), user);
  fuzz::WriteFile("config/" + store.HiveFile(plat::Hive::ClassesRoot).filename().string(), classes);

  std::vector<std::string> progIds = {"Vexo.Natvent", "Vexo.FloorHeat", "NoxaTrm.NoxaCtrl"};
  for (const char* feature : {"NaturalVentilation", "FloorHeating"}) {
    std::string p = ReadRegistryString(feature, "progID");
    if (!p.empty()) progIds.push_back(p);
  }
  for (const std::string& progId : progIds) {
    plat::CLSID clsid{};
    if (plat::FAILED(plat::AfxGetClassIDFromString(progId, &clsid))) continue;
    std::string back;
    plat::ProgIDFromCLSID(clsid, &back);
    std::string module;
    plat::SettingsKey(plat::Hive::ClassesRoot, "CLSID\\" + plat::FormatGuid(clsid) + "\\InprocServer32")
        .ReadString("", module);
    std::error_code ec;
    if (!module.empty() && std::filesystem::exists(module, ec)) continue;
    void* object = nullptr;
    if (plat::SUCCEEDED(plat::CoCreateInstance(clsid, nullptr, plat::CLSCTX_ALL, plat::IID_IUnknown, &object)))
      __builtin_trap();  // nothing can be loaded from a file that is not there
  }
  // Registering over whatever the file held, then unregistering, leaves the class unknown.
  const plat::ServerClass cls{plat::GUID{0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}}, "Fuzz.Plugin",
                              "Fuzz plug-in", "Apartment"};
  if (plat::SUCCEEDED(plat::RegisterServerClass(cls, "/nowhere/fuzz.so")) &&
      plat::SUCCEEDED(plat::UnregisterServerClass(cls))) {
    plat::CLSID again{};
    if (plat::SUCCEEDED(plat::CLSIDFromProgID("Fuzz.Plugin", &again)) && again == cls.clsid) __builtin_trap();
  }
  for (const auto& aside : store.SetAsideFiles()) std::filesystem::remove(aside);
  return 0;
}

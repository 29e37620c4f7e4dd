/*
 * Gives the component model its runtime on a Unix system: GUIDs are written and read in the braced
 * registry text form, BSTRs are length-prefixed heap blocks, and class registrations are keys of
 * the ClassesRoot settings hive. CoCreateInstance goes through CoGetClassObject, which reads the
 * class's InprocServer32 path, loads that module with dlopen into a process-wide list reused for
 * later requests, and asks its DllGetClassObject. CoFreeUnusedLibraries closes the modules whose
 * DllCanUnloadNow agrees. Registration writes the ProgID and CLSID keys these lookups read, and
 * RegisterServerModule runs a module's own register or unregister entry point.
 */
#include "platform/com.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/settings.h"

namespace plat {
namespace fs = std::filesystem;

// ---- Identifiers ----------------------------------------------------------------------

std::string FormatGuid(REFGUID g) {
  // The 38 characters of the braced form and the terminator fit; Data4 prints as two hex digits
  // per byte, its first two bytes before the last dash.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), static_cast<unsigned>(g.Data2),
                static_cast<unsigned>(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex characters from `pos` into `out`; ParseGuid has already checked the length,
// so no index runs past the text, and eight digits at most still fit a uint32.
bool HexField(std::string_view text, size_t pos, size_t digits, uint32_t& out) {
  out = 0;
  for (size_t i = 0; i < digits; ++i) {
    int d = Hex(text[pos + i]);
    if (d < 0) return false;
    out = out * 16 + static_cast<uint32_t>(d);
  }
  return true;
}

}  // namespace

// Only the exact 38-character braced form is accepted; the result is built in a local GUID, so
// `out` is untouched when any digit is bad.
bool ParseGuid(std::string_view t, GUID& out) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (t.size() != 38 || t[0] != '{' || t[37] != '}' || t[9] != '-' || t[14] != '-' ||
      t[19] != '-' || t[24] != '-')
    return false;
  GUID g{};
  uint32_t v = 0;
  if (!HexField(t, 1, 8, v)) return false;
  g.Data1 = v;
  if (!HexField(t, 10, 4, v)) return false;
  g.Data2 = static_cast<uint16_t>(v);
  if (!HexField(t, 15, 4, v)) return false;
  g.Data3 = static_cast<uint16_t>(v);
  // Offsets of the eight Data4 bytes: 20 and 22 are the group after the fourth dash's predecessor,
  // 25 to 35 the twelve digits after the last dash.
  static constexpr size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!HexField(t, kBytePos[i], 2, v)) return false;
    g.Data4[i] = static_cast<uint8_t>(v);
  }
  out = g;
  return true;
}

// ---- Strings --------------------------------------------------------------------------

BSTR SysAllocString(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text);
  // Keeps the length within the limit SysAllocStringLen accepts before the cast to 32 bits.
  if (n > 0x7FFFFFF0u) return nullptr;
  return SysAllocStringLen(text, static_cast<uint32_t>(n));
}

BSTR SysAllocStringLen(const char* text, uint32_t length) {
  if (length > 0x7FFFFFF0u) return nullptr;
  // One block holds a 4-byte length, the characters and a terminating zero; the pointer returned
  // lies past the length, so length 3 allocates 8 bytes and returns block + 4.
  auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + length + 1));
  if (!block) return nullptr;
  std::memcpy(block, &length, sizeof length);
  char* data = block + sizeof(uint32_t);
  // A null text gives a zero-filled string of the requested length.
  if (text)
    std::memcpy(data, text, length);
  else
    std::memset(data, 0, length);
  data[length] = '\0';
  return data;
}

void SysFreeString(BSTR text) {
  // Steps back to the start of the block, so only pointers from SysAllocStringLen may be passed
  // here.
  if (text) std::free(text - sizeof(uint32_t));
}

uint32_t SysStringLen(BSTR text) {
  if (!text) return 0;
  uint32_t n;
  // The stored length, not strlen, so zero bytes inside the string still count.
  std::memcpy(&n, text - sizeof(uint32_t), sizeof n);
  return n;
}

// ---- Registration entries -------------------------------------------------------------

namespace {

// The class's key, HKCR\CLSID\{...} with upper-case hex digits from FormatGuid.
SettingsKey ClassKey(REFCLSID clsid) {
  return SettingsKey(Hive::ClassesRoot, "CLSID\\" + FormatGuid(clsid));
}

// ProgIDs become key names: no separators or control bytes.
bool ValidProgId(std::string_view progId) {
  if (progId.empty() || progId.size() > 255) return false;
  for (unsigned char c : progId)
    if (c < 0x20 || c == 0x7F || c == '\\') return false;
  return true;
}

// canUnloadNow is null when the module exports no DllCanUnloadNow; such a module is never closed
// by CoFreeUnusedLibraries.
struct LoadedModule {
  std::string path;
  void* handle;
  DllCanUnloadNowFn canUnloadNow;
};

// Modules loaded by class-object requests. Recursive: a factory may create other objects.
struct ModuleList {
  std::recursive_mutex mutex;
  std::vector<LoadedModule> modules;
};

ModuleList& Modules() {
  // Never deleted, so the list stays usable during static destruction.
  static ModuleList* list = new ModuleList();  // modules stay loaded until the process ends
  return *list;
}

void* Symbol(void* handle, const char* name) { return ::dlsym(handle, name); }

}  // namespace

HRESULT CLSIDFromProgID(std::string_view progId, CLSID* clsid) {
  if (!clsid) return E_POINTER;
  if (!ValidProgId(progId)) return CO_E_CLASSSTRING;
  std::string text;
  SettingsKey key(Hive::ClassesRoot, std::string(progId) + "\\CLSID");
  // The ProgID's class is the default value of HKCR\<progId>\CLSID; a missing value or unparsable
  // text both give CO_E_CLASSSTRING.
  if (key.ReadString("", text) != SettingsResult::Ok) return CO_E_CLASSSTRING;
  GUID g;
  if (!ParseGuid(text, g)) return CO_E_CLASSSTRING;
  *clsid = g;
  return S_OK;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, std::string* progId) {
  if (!progId) return E_POINTER;
  progId->clear();
  std::string text;
  // An empty ProgID value counts as no registration.
  if (ClassKey(clsid).Subkey("ProgID").ReadString("", text) != SettingsResult::Ok || text.empty())
    return REGDB_E_CLASSNOTREG;
  *progId = std::move(text);
  return S_OK;
}

HRESULT AfxGetClassIDFromString(std::string_view text, CLSID* clsid) {
  if (!clsid) return E_POINTER;
  // A text starting with '{' must be a GUID; any other text is taken as a ProgID.
  if (!text.empty() && text[0] == '{') return ParseGuid(text, *clsid) ? S_OK : CO_E_CLASSSTRING;
  return CLSIDFromProgID(text, clsid);
}

HRESULT CoGetClassObject(REFCLSID clsid, uint32_t context, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Only in-process servers exist here; any other context is reported as an unregistered class.
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  std::string path;
  if (ClassKey(clsid).Subkey("InprocServer32").ReadString("", path) != SettingsResult::Ok ||
      path.empty())
    return REGDB_E_CLASSNOTREG;
  // Only an absolute path: a bare name would be looked up along the library search path.
  if (path[0] != '/') return CO_E_DLLNOTFOUND;

  ModuleList& list = Modules();
  std::lock_guard guard(list.mutex);
  void* handle = nullptr;
  // A module already loaded for the same path text is reused instead of opened again.
  for (const auto& m : list.modules)
    if (m.path == path) handle = m.handle;
  if (!handle) {
    // RTLD_NOW makes unresolved symbols fail the load now rather than at a later call; RTLD_LOCAL
    // keeps the module's symbols out of the global lookup.
    handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return CO_E_DLLNOTFOUND;
    auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(Symbol(handle, "DllCanUnloadNow"));
    list.modules.push_back({path, handle, canUnload});
  }
  auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(Symbol(handle, "DllGetClassObject"));
  // The module stays in the list even when it lacks this entry point.
  if (!getClassObject) return CO_E_ERRORINDLL;
  return getClassObject(clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, uint32_t context, REFIID iid,
                         void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  void* factoryPtr = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, IID_IClassFactory, &factoryPtr);
  if (FAILED(hr)) return hr;
  // Guards against a module that reports success without giving an object.
  if (!factoryPtr) return E_UNEXPECTED;
  auto* factory = static_cast<IClassFactory*>(factoryPtr);
  hr = factory->CreateInstance(outer, iid, object);
  // The factory's reference is dropped whether or not creation succeeded.
  factory->Release();
  if (FAILED(hr)) *object = nullptr;
  return hr;
}

void CoFreeUnusedLibraries() {
  ModuleList& list = Modules();
  std::lock_guard guard(list.mutex);
  for (size_t i = 0; i < list.modules.size();) {
    LoadedModule& m = list.modules[i];
    if (m.canUnloadNow && m.canUnloadNow() == S_OK) {
      ::dlclose(m.handle);
      // The element is erased without advancing i, so the next module slides into the same index.
      list.modules.erase(list.modules.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

// ---- Servers --------------------------------------------------------------------------

std::string ModulePathOf(const void* address) {
  Dl_info info{};
  // Empty when the address lies in no loaded module or that module has no file name.
  if (!::dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) return {};
  std::error_code ec;
  fs::path p = fs::absolute(info.dli_fname, ec);
  if (ec) return {};
  fs::path canonical = fs::weakly_canonical(p, ec);
  // The weakly canonical path when it can be made, else the absolute one.
  return (ec ? p : canonical).string();
}

HRESULT RegisterServerClass(const ServerClass& cls, const std::string& modulePath) {
  // A relative module path is refused, matching the absolute-path rule of CoGetClassObject.
  if (!ValidProgId(cls.progId) || modulePath.empty() || modulePath[0] != '/') return SELFREG_E_CLASS;
  const std::string clsidText = FormatGuid(cls.clsid);
  SettingsKey progKey(Hive::ClassesRoot, cls.progId);
  SettingsKey classKey = ClassKey(cls.clsid);
  SettingsKey server = classKey.Subkey("InprocServer32");
  // The && stops at the first failed write; keys written before it are left in place.
  bool ok = progKey.WriteString("", cls.description) == SettingsResult::Ok &&
            progKey.Subkey("CLSID").WriteString("", clsidText) == SettingsResult::Ok &&
            classKey.WriteString("", cls.description) == SettingsResult::Ok &&
            server.WriteString("", modulePath) == SettingsResult::Ok &&
            classKey.Subkey("ProgID").WriteString("", cls.progId) == SettingsResult::Ok;
  if (ok && !cls.threadingModel.empty())
    ok = server.WriteString("ThreadingModel", cls.threadingModel) == SettingsResult::Ok;
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterServerClass(const ServerClass& cls) {
  if (!ValidProgId(cls.progId)) return SELFREG_E_CLASS;
  SettingsKey progKey(Hive::ClassesRoot, cls.progId);
  std::string named;
  GUID g;
  // The ProgID key is deleted only when it names this class, so a ProgID now registered to another
  // class keeps its entry.
  bool ours = progKey.Subkey("CLSID").ReadString("", named) == SettingsResult::Ok &&
              ParseGuid(named, g) && g == cls.clsid;
  SettingsResult r1 = ours ? progKey.Delete() : SettingsResult::Ok;
  SettingsResult r2 = ClassKey(cls.clsid).Delete();
  // A key already missing counts as removed, so unregistering twice still succeeds.
  auto gone = [](SettingsResult r) { return r == SettingsResult::Ok || r == SettingsResult::Missing; };
  return gone(r1) && gone(r2) ? S_OK : SELFREG_E_CLASS;
}

HRESULT RegisterServerModule(const std::string& modulePath, bool unregister, std::string* error) {
  auto fail = [&](HRESULT hr, std::string text) {
    if (error) *error = std::move(text);
    return hr;
  };
  if (error) error->clear();
  std::error_code ec;
  fs::path p = fs::absolute(modulePath, ec);
  if (!ec) p = fs::weakly_canonical(p, ec);
  // Canonical form first, so the module later finds the same path through ModulePathOf.
  if (ec || !fs::is_regular_file(p, ec)) return fail(CO_E_DLLNOTFOUND, "no such module file");
  // Loaded by its absolute path so that the module finds the same path through dladdr.
  void* handle = ::dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    return fail(CO_E_DLLNOTFOUND, why ? why : "cannot be loaded");
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto fn = reinterpret_cast<DllRegisterServerFn>(Symbol(handle, entry));
  // A missing entry point gives CO_E_ERRORINDLL without calling anything.
  HRESULT hr = fn ? fn() : CO_E_ERRORINDLL;
  ::dlclose(handle);
  if (!fn) return fail(hr, std::string("no entry point ") + entry);
  if (FAILED(hr)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s answered 0x%08X", entry, static_cast<unsigned>(hr));
    std::string why = buf;
    // What the module writes goes to the settings: a registration that failed left them short.
    if (!unregister && (hr == SELFREG_E_CLASS || hr == E_FAIL))
      why += ": its registration could not be written to the settings in " + SettingsStore::Default().Folder().string();
    return fail(hr, why);
  }
  return hr;
}

}  // namespace plat

#pragma once
// Component runtime: reference-counted interfaces, result codes, class identifiers and the
// creation of objects served by in-process server modules.
//
// A server is a loadable module (.so) that exports, with C linkage, DllGetClassObject,
// DllCanUnloadNow, DllRegisterServer and DllUnregisterServer. Its registration lives in the
// settings store, hive HKEY_CLASSES_ROOT:
//   <ProgID>                     @ = description
//   <ProgID>\CLSID               @ = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
//   CLSID\{...}                  @ = description
//   CLSID\{...}\InprocServer32   @ = absolute path of the module, "ThreadingModel" when given
//   CLSID\{...}\ProgID           @ = ProgID
// Only in-process servers exist. A creation whose context does not include
// CLSCTX_INPROC_SERVER answers REGDB_E_CLASSNOTREG, as for a class with no server of that kind
// registered. Modules are loaded on first use by their absolute registered path (a relative
// path is refused) and stay loaded until CoFreeUnusedLibraries finds DllCanUnloadNow == S_OK.
//
// Strings (BSTR) hold 8-bit Windows-1252 bytes: a 32-bit byte count sits before the first
// byte and a zero byte follows the last; the BSTR points at the first byte. A null BSTR is
// an empty text. Allocate and free them only through SysAllocString* / SysFreeString.
#include <atomic>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

namespace plat {

using HRESULT = int32_t;
using ULONG = uint32_t;

inline constexpr HRESULT MakeHresult(uint32_t code) { return static_cast<HRESULT>(code); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeHresult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = MakeHresult(0x80004002);
inline constexpr HRESULT E_POINTER = MakeHresult(0x80004003);
inline constexpr HRESULT E_FAIL = MakeHresult(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = MakeHresult(0x8000FFFF);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHresult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = MakeHresult(0x80070057);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHresult(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHresult(0x80040154);
inline constexpr HRESULT CO_E_CLASSSTRING = MakeHresult(0x800401F3);
inline constexpr HRESULT CO_E_DLLNOTFOUND = MakeHresult(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = MakeHresult(0x800401F9);
inline constexpr HRESULT SELFREG_E_TYPELIB = MakeHresult(0x80040200);
inline constexpr HRESULT SELFREG_E_CLASS = MakeHresult(0x80040201);

inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Server contexts; hosts that accept any server pass CLSCTX_ALL (23).
inline constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;
inline constexpr uint32_t CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr uint32_t CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr uint32_t CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr uint32_t CLSCTX_ALL =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

// ---- Identifiers ----------------------------------------------------------------------
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
  friend constexpr bool operator==(const GUID&, const GUID&) = default;
};
using CLSID = GUID;
using IID = GUID;
using REFGUID = const GUID&;
using REFCLSID = const CLSID&;
using REFIID = const IID&;

inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hex digits.
std::string FormatGuid(REFGUID guid);
// Takes the braced form only, hex digits in either case; false (and `out` untouched) otherwise.
bool ParseGuid(std::string_view text, GUID& out);

// ---- Interfaces -----------------------------------------------------------------------
// Slot order is the contract: QueryInterface, AddRef, Release, then the interface's own.
// Objects are destroyed by their last Release, never deleted through an interface.
struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(bool lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// ---- Strings --------------------------------------------------------------------------
using BSTR = char*;

BSTR SysAllocString(const char* text);  // null text gives null
// `length` bytes copied from `text`, or zero bytes when `text` is null. Null when out of memory.
BSTR SysAllocStringLen(const char* text, uint32_t length);
inline BSTR SysAllocString(std::string_view text) {
  return text.size() > 0x7FFFFFF0u ? nullptr
                                   : SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
}
void SysFreeString(BSTR text);
uint32_t SysStringLen(BSTR text);  // 0 for null
inline std::string_view BstrView(BSTR text) { return {text ? text : "", SysStringLen(text)}; }

// ---- Creation -------------------------------------------------------------------------
// CO_E_CLASSSTRING when the ProgID has no valid CLSID entry.
HRESULT CLSIDFromProgID(std::string_view progId, CLSID* clsid);
// REGDB_E_CLASSNOTREG when the class has no ProgID entry.
HRESULT ProgIDFromCLSID(REFCLSID clsid, std::string* progId);
// A braced CLSID text or a ProgID; CO_E_CLASSSTRING when it is neither.
HRESULT AfxGetClassIDFromString(std::string_view text, CLSID* clsid);

HRESULT CoGetClassObject(REFCLSID clsid, uint32_t context, REFIID iid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, uint32_t context, REFIID iid,
                         void** object);
// Unloads the loaded server modules whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// ---- Servers --------------------------------------------------------------------------
// Entry points a server module exports (with PLAT_SERVER_EXPORT).
using DllGetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
#define PLAT_SERVER_EXPORT extern "C" __attribute__((visibility("default")))

struct ServerClass {
  CLSID clsid;
  std::string_view progId;
  std::string_view description;
  std::string_view threadingModel;  // empty: none written
};

// The absolute path of the module holding `address` ("" when unknown); a module's
// DllRegisterServer passes the address of one of its own functions.
std::string ModulePathOf(const void* address);
// Writes the class's entries (see the top of this file); SELFREG_E_CLASS when a write fails.
HRESULT RegisterServerClass(const ServerClass& cls, const std::string& modulePath);
// Removes them; the ProgID entry only while it still names this class.
HRESULT UnregisterServerClass(const ServerClass& cls);

// Loads `modulePath` and calls its DllRegisterServer (or DllUnregisterServer), then unloads it.
// CO_E_DLLNOTFOUND when it cannot be loaded, CO_E_ERRORINDLL when the entry point is missing;
// otherwise the entry point's answer. `error` (optional) receives a text for the user.
HRESULT RegisterServerModule(const std::string& modulePath, bool unregister = false,
                             std::string* error = nullptr);

// Live objects plus factory locks of one server module; its DllCanUnloadNow answers from it.
class ServerLockCount {
 public:
  void Lock() { count_.fetch_add(1, std::memory_order_relaxed); }
  void Unlock() { count_.fetch_sub(1, std::memory_order_acq_rel); }
  HRESULT CanUnloadNow() const { return count_.load(std::memory_order_acquire) == 0 ? S_OK : S_FALSE; }

 private:
  std::atomic<long> count_{0};
};

// Class factory of a server module, kept as a static of the module. `Object` is built as
// `new Object(locks)` with one reference and holds a module lock while it lives; the factory
// hands out the requested interface and drops that first reference.
template <class Object>
class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(ServerLockCount& locks) : locks_(locks) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      AddRef();
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // A reference to the factory keeps the module loaded.
  ULONG AddRef() override {
    locks_.Lock();
    return 2;
  }
  ULONG Release() override {
    locks_.Unlock();
    return 1;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    Object* created = new (std::nothrow) Object(locks_);
    if (!created) return E_OUTOFMEMORY;
    HRESULT hr = created->QueryInterface(iid, object);
    created->Release();
    return hr;
  }
  HRESULT LockServer(bool lock) override {
    if (lock)
      locks_.Lock();
    else
      locks_.Unlock();
    return S_OK;
  }

 private:
  ServerLockCount& locks_;
};

}  // namespace plat

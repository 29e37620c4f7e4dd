// In-process server with one class, PlatformTest.Calc, serving ITestCalc.
#include <atomic>

#include "test_calc.h"

using namespace plat;

namespace {

// Each Calc holds one lock on this count from construction to destruction, and DllCanUnloadNow
// answers from it.
ServerLockCount g_locks;

class Calc final : public ITestCalc {
 public:
  explicit Calc(ServerLockCount& locks) : locks_(locks) { locks_.Lock(); }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ITestCalc) {
      AddRef();
      *object = static_cast<ITestCalc*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  // The object deletes itself when the count reaches zero; refs_ starts at 1 for the creator's
  // reference.
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  int32_t Add(int32_t a, int32_t b) override {
    // Adding as unsigned wraps around instead of overflowing a signed int, e.g. INT32_MAX + 1
    // gives INT32_MIN.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
  }
  HRESULT GetName(BSTR* name) override {
    if (!name) return E_POINTER;
    *name = SysAllocString(kTestCalcProgId);
    // A null result from SysAllocString is reported as E_OUTOFMEMORY.
    return *name ? S_OK : E_OUTOFMEMORY;
  }

 private:
  ~Calc() { locks_.Unlock(); }

  std::atomic<ULONG> refs_{1};
  ServerLockCount& locks_;
};

ClassFactory<Calc> g_factory(g_locks);

constexpr ServerClass kClass{CLSID_TestCalc, kTestCalcProgId, "Platform test calculator", ""};

}  // namespace

PLAT_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid != CLSID_TestCalc) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(iid, object);
}

PLAT_SERVER_EXPORT HRESULT DllCanUnloadNow() { return g_locks.CanUnloadNow(); }

PLAT_SERVER_EXPORT HRESULT DllRegisterServer() {
  // The address of one of this module's own functions locates the module file that is recorded for
  // the class.
  return RegisterServerClass(kClass, ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)));
}

PLAT_SERVER_EXPORT HRESULT DllUnregisterServer() { return UnregisterServerClass(kClass); }

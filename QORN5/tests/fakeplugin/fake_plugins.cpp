// In-process server with the two test plug-ins, Qorn5Test.Floorht and Qorn5Test.HtCtrl.
#include <atomic>
#include <cstdlib>

#include "fake_plugins.h"

using namespace plat;

namespace {

// One lock count is shared by every object and both factories; DllCanUnloadNow answers from it.
ServerLockCount g_locks;
FakePlugInState g_state;

// Each live instance holds a server lock and is counted in liveObjects, so a test can check that
// all objects were released. The reference count starts at 1, which belongs to the creator.
template <class Interface>
class Object : public Interface {
 public:
  explicit Object(ServerLockCount& locks, const IID& iid) : locks_(locks), iid_(iid) {
    locks_.Lock();
    ++g_state.liveObjects;
  }
  virtual ~Object() {
    --g_state.liveObjects;
    locks_.Unlock();
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    // Only IUnknown and the single interface passed at construction are answered; any other IID
    // nulls the out pointer.
    if (iid == IID_IUnknown || iid == iid_) {
      AddRef();
      *object = static_cast<Interface*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    // The last Release deletes the object, and its destructor drops the count and unlocks the
    // server.
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> refs_{1};
  ServerLockCount& locks_;
  IID iid_;
};

class Floorht final : public Object<IFloorht> {
 public:
  explicit Floorht(ServerLockCount& locks) : Object(locks, IID_IFloorht) {}
  // Counts the call and returns whatever answer the test stored in the shared state.
  int32_t CheckBuild(void*) override {
    ++g_state.checkBuildCalls;
    return g_state.checkBuildAnswer;
  }
  int32_t Init(FloorHt*, SimFace*, double, double, double, int*, uint8_t) override {
    ++g_state.floorInitCalls;
    return 0;
  }
  int32_t Step(FloorHtCtrl*, SimFace*, double, int) override { return 0; }
  int32_t Finish() override { return 0; }
};

class HtCtrl final : public Object<IHtCtrl> {
 public:
  explicit HtCtrl(ServerLockCount& locks) : Object(locks, IID_IHtCtrl) {}
  HRESULT GetName(BSTR* name) override {
    if (!name) return E_POINTER;
    *name = SysAllocString(kFakeHtCtrlProgId);
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  void ShowSettings() override {}
  double Init(HtCtrlContext* context) override {
    ++g_state.ctrlInitCalls;
    // Stores the caller's pointer, not a copy, so it stays readable only as long as the caller's
    // string does.
    g_state.initZoneName = context->zoneName;
    g_state.initSetPoint = context->setPoint;
    // Hands the context a zero-filled state block of kHtCtrlStateSize doubles.
    context->state = static_cast<double*>(std::calloc(kHtCtrlStateSize, sizeof(double)));
    return g_state.ctrlResistance;
  }
  double HeatOutput(HtCtrlContext*) override { return 0; }
  void Finish() override {}
};

ClassFactory<Floorht> g_floorFactory(g_locks);
ClassFactory<HtCtrl> g_ctrlFactory(g_locks);

constexpr ServerClass kFloorClass{CLSID_FakeFloorht, kFakeFloorhtProgId, "Test floor heating", ""};
constexpr ServerClass kCtrlClass{CLSID_FakeHtCtrl, kFakeHtCtrlProgId, "Test thermostat", ""};

}  // namespace

PLAT_SERVER_EXPORT FakePlugInState* FakePlugInsState() { return &g_state; }

PLAT_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (clsid == CLSID_FakeFloorht) return g_floorFactory.QueryInterface(iid, object);
  if (clsid == CLSID_FakeHtCtrl) return g_ctrlFactory.QueryInterface(iid, object);
  return CLASS_E_CLASSNOTAVAILABLE;
}

PLAT_SERVER_EXPORT HRESULT DllCanUnloadNow() { return g_locks.CanUnloadNow(); }

PLAT_SERVER_EXPORT HRESULT DllRegisterServer() {
  std::string path = ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
  HRESULT hr = RegisterServerClass(kFloorClass, path);
  // Registration stops at the first failure; the thermostat class is registered only after the
  // floor class succeeds.
  return FAILED(hr) ? hr : RegisterServerClass(kCtrlClass, path);
}

PLAT_SERVER_EXPORT HRESULT DllUnregisterServer() {
  // Both classes are unregistered in any case; the floor class's failure is reported first,
  // otherwise the thermostat class's result.
  HRESULT hr = UnregisterServerClass(kFloorClass);
  HRESULT hr2 = UnregisterServerClass(kCtrlClass);
  return FAILED(hr) ? hr : hr2;
}

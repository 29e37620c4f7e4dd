// The module VexoFht: the floor-heating class CBaseFht serving IFloorht, the server entry
// points and the registration the engine reads.
#include "floorht.h"
#include "platform/server.h"
#include "qorn5/plugins.h"
#include "vexofht.h"

using namespace plat;

namespace fht {
namespace {

ServerLockCount g_locks;

class CBaseFht final : public ServerObject<IFloorht> {
 public:
  explicit CBaseFht(ServerLockCount& locks) : ServerObject(locks, IID_IFloorht, {DIID_IBaseFht}) {}

  int32_t CheckBuild(void* /*mainWindow*/) override { return 1; }
  int32_t Init(FloorHt* floor, SimFace* face, double dt, double area, double initialTemp, int* nodesAbove,
               uint8_t /*moistureNodes*/) override {
    return InitFloor(floor, face, dt, area, initialTemp, nodesAbove);
  }
  int32_t Step(FloorHtCtrl* control, SimFace* face, double outdoorTemp, int counter) override {
    return StepFloor(control, face, outdoorTemp, counter);
  }
  int32_t Finish() override {
    (void)State();
    return 0;
  }
};

ClassFactory<CBaseFht> g_factory(g_locks);

const ServerEntry kClasses[] = {
    {{CLSID_BaseFht, kFloorHeatProgId, "Water-based floor heating", ""}, &g_factory},
};

}  // namespace
}  // namespace fht

using namespace fht;

PLAT_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return GetServerClassObject(kClasses, clsid, iid, object);
}

PLAT_SERVER_EXPORT HRESULT DllCanUnloadNow() { return g_locks.CanUnloadNow(); }

// The class, then the value the engine reads; either one not written fails.
PLAT_SERVER_EXPORT HRESULT DllRegisterServer() {
  if (FAILED(RegisterServerTable(kClasses, reinterpret_cast<const void*>(&DllRegisterServer))))
    return SELFREG_E_CLASS;
  return WriteHostValue(kFeature, "progID", kFloorHeatProgId) ? S_OK : E_FAIL;
}

// Leaves the engine's value in place: without the class it no longer leads anywhere.
PLAT_SERVER_EXPORT HRESULT DllUnregisterServer() { return UnregisterServerTable(kClasses); }

// The module VexoNv: the natural-ventilation class BaseNv serving INvent, the server entry
// points and the registration the engine reads.
#include <string>

#include "natvent.h"
#include "platform/server.h"
#include "qorn5/plugins.h"
#include "qorn5/qorn5.h"
#include "qorn5/services.h"

using namespace plat;

namespace nv {
namespace {

// {209FB855-7F8F-11D7-B63E-0000E28B0D8A}
constexpr CLSID CLSID_BaseNv{0x209FB855, 0x7F8F, 0x11D7, {0xB6, 0x3E, 0x00, 0x00, 0xE2, 0x8B, 0x0D, 0x8A}};
// {209FB854-7F8F-11D7-B63E-0000E28B0D8A}
constexpr IID DIID_IBaseNv{0x209FB854, 0x7F8F, 0x11D7, {0xB6, 0x3E, 0x00, 0x00, 0xE2, 0x8B, 0x0D, 0x8A}};
constexpr std::string_view kProgId = "Vexo.Natvent";

ServerLockCount g_locks;

class BaseNv final : public ServerObject<INvent> {
 public:
  explicit BaseNv(ServerLockCount& locks) : ServerObject(locks, IID_INvent, {DIID_IBaseNv}) {}

  int32_t CheckBuild() override { return 1; }
  int32_t SetDefaults(Qorn5Default* d) override {
    if (d) Model().SetDefaults(*d);
    return 0;
  }
  int32_t Reserved(int32_t, int32_t) override { return 0; }
  int32_t Setup(SimBuilding* building, void* window) override {
    auto handle = reinterpret_cast<WindowHandle>(window);
    // Lines go to the window, or to the runner's log when it has one.
    const LogSink sink = [handle](const std::string& line) { ShowMessage(handle, line); };
    const bool log = handle || HasLogCallback();
    return Model().Setup(building, log ? &sink : nullptr);
  }
  int32_t UpdateInflowRegions() override { return Model().UpdateInflowRegions(); }
  int32_t Calculate() override { return Model().Calculate(); }
  int32_t Solve() override { return Model().Solve(); }
  int32_t StoreZoneInflow() override { return Model().StoreZoneInflow(); }
};

ClassFactory<BaseNv> g_factory(g_locks);

const ServerEntry kClasses[] = {
    {{CLSID_BaseNv, kProgId, "Natural ventilation", ""}, &g_factory},
};

}  // namespace
}  // namespace nv

using namespace nv;

PLAT_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return GetServerClassObject(kClasses, clsid, iid, object);
}

PLAT_SERVER_EXPORT HRESULT DllCanUnloadNow() { return g_locks.CanUnloadNow(); }

// The class and the engine's value; either one not written fails the registration, so that
// nobody is told the component is there when the engine would not find it.
PLAT_SERVER_EXPORT HRESULT DllRegisterServer() {
  if (FAILED(RegisterServerTable(kClasses, reinterpret_cast<const void*>(&DllRegisterServer))))
    return SELFREG_E_CLASS;
  return WriteHostValue("NaturalVentilation", "progID", kProgId) ? S_OK : E_FAIL;
}

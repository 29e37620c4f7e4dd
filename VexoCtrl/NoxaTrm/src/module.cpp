// The module NoxaTrm: two controller classes with one behaviour, VexoBaseCtrl and NoxaCtrl,
// serving IHtCtrl; the server entry points and the registration the hosts read.
#include <cstdlib>

#include "noxatrm.h"
#include "platform/server.h"
#include "platform/settings.h"
#include "qorn5/plugins.h"
#include "settings_window.h"

using namespace plat;

namespace noxatrm {
namespace {

ServerLockCount g_locks;

class VexoBaseCtrl : public ServerObject<IHtCtrl> {
 public:
  explicit VexoBaseCtrl(ServerLockCount& locks) : ServerObject(locks, IID_IHtCtrl, {DIID_VexoBaseCtrl}) {}

 protected:
  VexoBaseCtrl(ServerLockCount& locks, const IID& own)
      : ServerObject(locks, IID_IHtCtrl, {own, DIID_VexoBaseCtrl}) {}

 public:
  HRESULT GetName(BSTR* name) override {
    if (!name) return E_POINTER;
    *name = SysAllocString(kControllerName);
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  void ShowSettings() override { ShowSettingsWindow(locks()); }
  double Init(HtCtrlContext* context) override {
    const double resist = ReadControllerNumber(kResistValue, kDefaultResist);
    if (!context) return resist;
    // The engine frees the array with std::free.
    if (!context->state)
      context->state = static_cast<double*>(std::calloc(kHtCtrlStateSize, sizeof(double)));
    if (context->state) context->state[0] = resist;
    return resist;
  }
  double HeatOutput(HtCtrlContext* context) override { return context ? noxatrm::HeatOutput(*context) : 0.0; }
  void Finish() override {}
};

class NoxaCtrl final : public VexoBaseCtrl {
 public:
  explicit NoxaCtrl(ServerLockCount& locks) : VexoBaseCtrl(locks, DIID_NoxaCtrl) {}
};

ClassFactory<VexoBaseCtrl> g_baseFactory(g_locks);
ClassFactory<NoxaCtrl> g_noxaFactory(g_locks);

const ServerEntry kClasses[] = {
    {{CLSID_VexoBaseCtrl, kBaseCtrlProgId, "Floor-heating thermostat controller", ""}, &g_baseFactory},
    {{CLSID_NoxaCtrl, kNoxaCtrlProgId, "Floor-heating thermostat controller NoxaCtrl", ""}, &g_noxaFactory},
};

}  // namespace
}  // namespace noxatrm

using namespace noxatrm;

PLAT_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return GetServerClassObject(kClasses, clsid, iid, object);
}

PLAT_SERVER_EXPORT HRESULT DllCanUnloadNow() { return g_locks.CanUnloadNow(); }

// Registers both classes, keeps the settings key and lists each controller as a value of the
// hosts' controller list, where the floor-heating control page offers it. Anything not written
// fails the registration.
PLAT_SERVER_EXPORT HRESULT DllRegisterServer() {
  if (FAILED(RegisterServerTable(kClasses, reinterpret_cast<const void*>(&DllRegisterServer))))
    return SELFREG_E_CLASS;
  if (SettingsKey(HKEY_CURRENT_USER, kSettingsPath).Create() != SettingsResult::Ok) return E_FAIL;
  SettingsKey list(HKEY_CURRENT_USER, kListPath);
  for (std::string_view progId : {kNoxaCtrlProgId, kBaseCtrlProgId})
    if (list.WriteString(progId, kControllerName) != SettingsResult::Ok) return E_FAIL;
  return S_OK;
}

// The module VexoEcorb: the class BaseEcorb serving IEcorb, whose ShowDialog opens a further
// assessment window, the server entry points and the registration its host reads.
#include <QCoreApplication>
#include <filesystem>

#include "ecorb/iecorb.h"
#include "ecorbdialog.h"
#include "platform/datadir.h"
#include "platform/server.h"

using namespace plat;

namespace {
namespace fs = std::filesystem;

// {6A1C5E22-3B0E-4C7A-9E58-2D3F6B8C0A11}
constexpr CLSID CLSID_BaseEcorb{0x6A1C5E22, 0x3B0E, 0x4C7A, {0x9E, 0x58, 0x2D, 0x3F, 0x6B, 0x8C, 0x0A, 0x11}};
constexpr std::string_view kProgId = "Vexo.Ecorb";

ServerLockCount g_locks;

class BaseEcorb final : public ServerObject<IEcorb> {
 public:
  explicit BaseEcorb(ServerLockCount& locks) : ServerObject(locks, IID_IEcorb) {}
  int32_t CheckBuild() override { return 1; }
  int32_t ShowDialog(ZanTotalModel* model) override {
    // No parent: the window lives on by itself; the host keeps the model alive meanwhile. The
    // life-cycle database lies beside the host in the build tree, in its data folder when
    // installed: the host's program file is named as if it lay there.
    const fs::path host = plat::DataDir() / fs::path(QCoreApplication::applicationFilePath().toStdString()).filename();
    auto* w = new lca::EcorbDialog(model, host.string());
    w->show();
    return 0;
  }
};

ClassFactory<BaseEcorb> g_factory(g_locks);

const ServerEntry kClasses[] = {
    {{CLSID_BaseEcorb, kProgId, "Life-cycle assessment", ""}, &g_factory},
};

}  // namespace

PLAT_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return GetServerClassObject(kClasses, clsid, iid, object);
}

// The windows hold code of this module: it stays loaded while the host runs.
PLAT_SERVER_EXPORT HRESULT DllCanUnloadNow() { return S_FALSE; }

// The class, then the value the main program reads; either one not written fails.
PLAT_SERVER_EXPORT HRESULT DllRegisterServer() {
  if (FAILED(RegisterServerTable(kClasses, reinterpret_cast<const void*>(&DllRegisterServer))))
    return SELFREG_E_CLASS;
  return WriteHostValue("Ecorb", "progID", kProgId) ? S_OK : E_FAIL;
}

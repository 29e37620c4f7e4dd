#include "lifecycle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <string>

#include "ecorb/iecorb.h"
#include "mainframe.h"
#include "platform/settings.h"
#include "platform/messages.h"
#include "zandb5/import.h"
#include "zandb5/zandb.h"
#include "zanmdl/entities.h"

namespace vexo {

namespace {

IEcorb*& Component() {
  static IEcorb* held = nullptr;
  return held;
}

std::string ProgId() {
  std::string progId;
  plat::SettingsKey key(plat::HKEY_CURRENT_USER, "Software\\Kelvara\\ZanView\\Ecorb");
  if (key.ReadString("progID", progId) != plat::SettingsResult::Ok) progId.clear();
  return progId;
}

// The components database of the model: the one the frame uses, else the project's own beside
// the model file, else the program's standard one.
std::string DatabaseFor(const CSplitterFrame& frame, STEPmodel* model) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string chosen = frame.databasePath().toStdString();
  if (!chosen.empty() && fs::is_regular_file(chosen, ec)) return chosen;
  std::string recorded = "Standard.zandb";
  if (auto* p = static_cast<ZanProject*>(model->FindFirst(ZanProject::kType)); p && *p->Database().c_str())
    recorded = p->Database().c_str();
  zandb::DatabaseSearch search;
  search.modelFile = model->Name() ? model->Name() : "";
  search.database = zandb::ResolveRecordedPath(recorded, search.modelFile);
  if (zandb::FindDatabase(search)) return search.database;
  const QString standard = QDir(QCoreApplication::applicationDirPath() + "/../data")
                               .filePath(QFileInfo(QString::fromStdString(recorded)).fileName());
  return standard.toStdString();
}

}  // namespace

bool LifeCycleEnabled(const CSplitterFrame& frame) {
  STEPmodel* model = frame.Model();
  return frame.mode() == 0 && model && model->FindFirst(Building::kType) && (Component() || !ProgId().empty());
}

void RunLifeCycle(CSplitterFrame& frame) {
  IEcorb*& ecorb = Component();
  if (!ecorb) {
    const std::string progId = ProgId();
    if (progId.empty()) return;
    plat::CLSID clsid{};
    if (plat::FAILED(plat::CLSIDFromProgID(progId, &clsid))) return;
    void* object = nullptr;
    if (plat::FAILED(plat::CoCreateInstance(clsid, nullptr, plat::CLSCTX_ALL, IID_IEcorb, &object)) || !object) return;
    auto* made = static_cast<IEcorb*>(object);
    if (made->CheckBuild() != 1) {
      plat::MessageBox(frame.handle(), "Wrong external Ecorb model (mix debug/release)!", "Vexo", plat::MB_OK);
      made->Release();
      return;
    }
    ecorb = made;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
      if (IEcorb*& held = Component()) {
        held->Release();
        held = nullptr;
      }
    });
  }
  auto* model = dynamic_cast<ZanTotalModel*>(frame.Model());
  if (!model) return;
  // The assessment reads layers and lifetimes, which the components database fills in.
  ZanDB db;
  std::string path = DatabaseFor(frame, model);
  zandb::ImportDatabaseElements(model, db, path, frame.handle(), zandb::kHide);
  frame.SetModel(model, false);
  ecorb->ShowDialog(model);
}

}  // namespace vexo

// The model's completion before a run, and the project record.
#include "simhost.h"

#include <filesystem>
#include <cstdio>
#include <ostream>
#include <streambuf>

#include "koda/stepaggr.h"
#include "platform/files.h"
#include "platform/datadir.h"
#include "platform/text.h"
#include "zandb5/import.h"
#include "zandb5/zandb.h"
#include "zanmdl/entities.h"
#include "zanmdl/weather.h"

namespace vexo {

// Asks FindProjectWeather against the project path. An empty answer leaves the site untouched and
// gives false, and the site is written only when the found name differs from the stored one.
bool SettleWeather(Site* site, const std::string& project) {
  const std::string stored = site->WeatherFile().c_str();
  const std::string found = FindProjectWeather(stored, project);
  if (found.empty()) return false;
  if (found != stored) site->WeatherFile(found.c_str());
  return true;
}

// Walks every instance of the model and records each site with its current weather file name. A
// null model records nothing.
SiteWeatherNames::SiteWeatherNames(ZanTotalModel* model) : model_(model) {
  for (STEPheader* h = model ? model->Inst() : nullptr; h; h = h->NextHead())
    if (h->Type() == Site::kType) names_.emplace_back(static_cast<Site*>(h), static_cast<Site*>(h)->WeatherFile().c_str());
}

SiteWeatherNames::~SiteWeatherNames() {
  // Only sites the model still holds: the run may not remove any, but a site gone is not touched.
  for (STEPheader* h = model_ ? model_->Inst() : nullptr; h; h = h->NextHead())
    for (const auto& [site, name] : names_)
      if (h == site) site->WeatherFile(name.c_str());
}

// The stream writes through the replacing file's buffer; the file is committed only when the
// stream still has no error after the flush, so a failed write never reaches Commit.
bool WriteWhole(const std::filesystem::path& target, const std::function<void(std::ostream&)>& write) {
  // The new file takes the mode of the file it replaces, or the default one for a new file.
  plat::ReplacingFile file;
  if (!file.Open(target)) return false;
  plat::FileStreamBuf buf(file.File());
  std::ostream out(&buf);
  write(out);
  // The flush pushes buffered bytes out so that a write error shows in the stream state before the
  // check.
  out.flush();
  return out && file.Commit();
}

ZanProject* ProjectOf(ZanTotalModel* model) {
  if (!model) return nullptr;
  // An existing record is returned. Otherwise the model is made current before the new record is
  // built from it.
  if (auto* p = static_cast<ZanProject*>(model->FindFirst(ZanProject::kType))) return p;
  CurrentModel(model);
  return new ZanProject(model);
}

int PrepareModelForRun(const SimulationHost& host) {
  ZanTotalModel* model = host.model ? host.model() : nullptr;
  // A missing model counts as one problem.
  if (!model) return 1;
  auto line = [&](const char* section, const std::string& text) {
    if (host.modelItem) host.modelItem(section, text.c_str());
  };
  ZanProject* project = host.project ? host.project() : ProjectOf(model);
  std::string path = plat::PathTextFromUtf8(host.databasePath().toStdString());
  // The host's database path wins; the project's stored database serves only when the host gives
  // none.
  if (path.empty() && project) path = project->Database().c_str();
  ZanDB db;
  zandb::ImportHost importHost;
  importHost.runner = true;
  importHost.parent = host.mainWindow;
  importHost.moistureLayers = project && (project->Options() & 4) != 0;
  const zandb::ImportResult imported = zandb::ImportDatabase(model, db, path, importHost);
  // The database is closed right after the import, whatever the result.
  db.Close();
  if (!imported.opened) {
    line("StandardDatabase", plat::Format("Can't open the database '%s'", path.c_str()));
    return 1;
  }
  int problems = 0;
  for (const std::string& p : imported.problems) {
    line("StandardDatabase", p);
    ++problems;
  }
  // The import's count of undefined items serves as the result only when no problem line was
  // reported.
  if (imported.undefined > 0 && problems == 0) problems = imported.undefined;

  const std::string projectPath = plat::PathTextFromUtf8(host.projectPath().toStdString());
  STEPaggr* buildings = model->GetSTEPaggr(Building::kType, 1);
  Building* current = model->CurBuilding();
  // Every building is initialised, but only the current building's site has its weather file
  // settled.
  for (STEPlist* n = buildings->First(); n; n = n->next) {
    auto* b = static_cast<Building*>(n->value.inst);
    if (!b) continue;
    b->Initialize();
    if (b != current) continue;
    if (Site* site = b->LocatedOnSite()) {
      if (!SettleWeather(site, projectPath)) {
        line("Simulation", plat::Format("Missing or unreadable weather file: %s", site->WeatherFile().c_str()));
        ++problems;
      }
    }
  }
  buildings->Clear();
  delete buildings;
  return problems;
}

}  // namespace vexo

// The runners' shared steps: load, complete from the database, check, set up, run, write.
#include "vexorun/model_run.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "koda/probe.h"
#include "koda/step.h"
#include "koda/stepaggr.h"
#include "platform/files.h"
#include "platform/text.h"
#include "zanmdl/calendar.h"
#include "zanmdl/entities.h"
#include "zanmdl/weather.h"

namespace vexorun {

namespace {

bool ReadablePath(const std::filesystem::path& path) {
  // A FIFO or device would keep the open waiting; a folder reads nothing.
  if (plat::IsSpecialFile(path)) return false;
  std::ifstream in(path, std::ios::binary);
  return in.good();
}

// "year.month.day"; year 0 when the text gives fewer than three numbers or a year below 1.
struct Date {
  int year = 0, month = 0, day = 0;
};
Date ParseDate(const char* text) {
  Date d;
  plat::ClassicLocale english;
  if (!text || std::sscanf(text, "%d.%d.%d", &d.year, &d.month, &d.day) != 3 || d.year < 1) d.year = 0;
  return d;
}

std::string VersionText(const ModelFileInfo& info) {
  std::string v;
  for (int part : info.version) {
    if (part < 0) break;
    if (!v.empty()) v += '.';
    v += std::to_string(part);
  }
  return v;
}

}  // namespace

bool Readable(const std::string& path) { return ReadablePath(std::filesystem::path(path)); }

bool IsXmlExtension(const std::string& path) {
  const std::string ext = plat::SplitPath(path).extension;
  return plat::EqualNoCase(ext, ".vexoxml") || plat::EqualNoCase(ext, ".zanxml") || plat::EqualNoCase(ext, ".xml");
}

ModelRun::ModelRun(void (*messages)(const char*))
    : model_(std::make_unique<ZanTotalModel>(messages)), engine_(std::make_unique<qorn5>()) {}

ModelRun::~ModelRun() {
  if (buildings_) {
    buildings_->Clear();
    delete buildings_;
  }
  engine_.reset();
  list_.Clean();
  table_.CleanUp();
  parms_.Delete();
  db_.Close();
  model_.reset();
}

LoadResult ModelRun::Load(const std::string& path) {
  LoadResult r;
  if (!Readable(path)) {
    r.status = LoadStatus::kUnreadable;
    return r;
  }
  ModelFileInfo info{};
  ProbeFileFormat(path.c_str(), &info);
  if (info.status == 2 && info.format > 1) {
    r.status = LoadStatus::kNewerFormat;
    r.format = info.format;
    r.version = VersionText(info);
    return r;
  }
  if (info.status == 3) {
    r.status = LoadStatus::kFormatUnreadable;
    return r;
  }

  model_->Name(plat::PathTextFromUtf8(path).c_str());
  int result;
  {
    plat::ClassicLocale english;
    bool xml;
    if (info.status == 2)
      xml = info.format == 1;
    else if (info.kind == 1 || info.kind == 2)
      xml = info.kind == 1;
    else
      xml = IsXmlExtension(path);
    result = xml ? model_->ReadXml() : model_->Read(true);
  }
  if (result < 0) r.status = LoadStatus::kParseFailed;
  return r;
}

void ModelRun::ReadBuildings() {
  if (buildings_) {
    buildings_->Clear();
    delete buildings_;
  }
  buildings_ = model_->GetSTEPaggr(Building::kType, 1);
}

Building* ModelRun::SimulatedBuilding() const {
  Building* last = nullptr;
  for (STEPlist* n = buildings_ ? buildings_->First() : nullptr; n; n = n->next) {
    auto* b = static_cast<Building*>(n->value.inst);
    if (!b) continue;
    if (b->Current()) return b;
    last = b;
  }
  return last;
}

bool ModelRun::InitializeBuildings(bool report) {
  auto line = [&](const std::string& text) {
    if (report && settings_.line) settings_.line(text.c_str());
  };
  Building* current = model_->CurBuilding();
  bool found = true;
  for (STEPlist* n = buildings_ ? buildings_->First() : nullptr; n; n = n->next) {
    auto* b = static_cast<Building*>(n->value.inst);
    if (!b) continue;
    b->Initialize();
    if (!b->HasThermalZones() || b->HasThermalZones()->GetMemberCount() == 0) continue;
    if (Site* site = b->LocatedOnSite()) {
      const std::string stored = site->WeatherFile().c_str();
      std::string tried;
      const std::string path =
          FindWeatherFile(stored, model_->Name(), settings_.weatherBesideModel, settings_.climateFolder, &tried);
      if (!path.empty()) {
        if (path != stored) site->WeatherFile(path.c_str());
      } else {
        line(plat::Format(text::kNoWeather, tried.c_str()));
        found = false;
      }
    } else if (b == current) {
      line(text::kNoSite);
      found = false;
    }
  }
  return found;
}

bool ModelRun::Prepare(const PrepareSettings& settings) {
  settings_ = settings;
  auto line = [this](const std::string& text) {
    if (settings_.line) settings_.line(text.c_str());
  };
  auto* project = static_cast<ZanProject*>(model_->FindFirst(ZanProject::kType));
  if (!project) {
    line(text::kBadSettings);
    return false;
  }
  if (settings_.options >= 0) {
    line(plat::Format(text::kOptionsOverride, settings_.options, project->Options()));
    project->Options(settings_.options);
  }
  const std::string modelText = model_->Name();
  zandb::DatabaseSearch search;
  search.database = zandb::ResolveRecordedPath(project->Database().c_str(), modelText);
  if (settings_.searchDatabase) {
    search.modelFile = modelText;
    search.option = plat::PathTextFromUtf8(settings_.databaseOption);
    search.line = [this](const std::string& text) {
      if (settings_.line) settings_.line(text.c_str());
    };
    if (!zandb::FindDatabase(search)) {
      line(text::kNoDatabase);
      return false;
    }
  }
  database_ = search.database;
  project->Database(database_.c_str());

  // Moisture layers only for a run with moisture in the constructions: a run without it
  // needs no moisture rows.
  settings_.host.moistureLayers = (project->Options() & 4) != 0;
  std::string path = database_;
  const zandb::ImportResult imported = zandb::ImportDatabase(model_.get(), db_, path, settings_.host);
  if (!imported.opened || imported.undefined > 0) {
    for (const std::string& problem : imported.problems) line(problem);
    line(text::kImportFailed);
    return false;
  }

  // The import took the model over; the list of buildings is read again after it.
  ReadBuildings();
  const bool found = InitializeBuildings(true);
  if (!SetupEngine(project)) {
    line(text::kBadSettings);
    return false;
  }
  return found;
}

bool ModelRun::Reimport() {
  std::string path = database_;
  const zandb::ImportResult imported = zandb::ImportDatabase(model_.get(), db_, path, settings_.host);
  if (!imported.opened) return false;
  ReadBuildings();
  InitializeBuildings(false);
  return true;
}

bool ModelRun::SetupEngine(ZanProject* project) {
  qorn5& e = *engine_;
  e.model = model_.get();
  if (!project || project->Tstep() < 1) return false;
  e.progress = settings_.progress;
  e.dialog = settings_.dialog;
  e.remainingText = settings_.remainingText;
  e.view = nullptr;
  const int o = project->Options();
  e.optimized = (o & 1) ? 1 : 0;
  e.sundist = (o & 2) ? 1 : 0;
  e.moisture = (o & 4) ? 1 : 0;
  e.longwaveSky = (o & 8) ? 1 : 0;
  e.longwave = (o & 16) ? 1 : 0;
  e.latentHeat = (o & 32) ? 1 : 0;
  e.sunradModel = (o >> 6) & 7;
  e.glazing = (o & 512) ? 1 : 0;
  e.coldBridge = (o & 2048) ? 1 : 0;
  e.mzm = (o & 8192) ? 1 : 0;
  e.mzm2 = (o & 16384) ? 1 : 0;
  e.newWeatherFile = 0;
  e.timeSteps = project->Tstep();
  e.layerThick = project->LayerThick();

  const Date start = ParseDate(project->StartTime().c_str());
  const Date end = ParseDate(project->EndTime().c_str());
  if (start.year < 1 || end.year < start.year) return false;
  e.firstYear = start.year;
  e.extraYears = end.year - start.year;
  e.firstDay = Calendar(start.year).nDay(start.month, start.day);
  e.lastDay = Calendar(end.year).nDay(end.month, end.day);
  e.Tlim0 = 24;
  e.Tlim1 = 26;
  e.Tlim2 = 27;
  e.Tlim3 = 20;
  e.logCategories = 15;
  return true;
}

bool ModelRun::Simulate() {
  // The last run's log is let go before the engine writes the next one.
  table_.CleanUp();
  if (!engine_->Simulation()) return false;
  table_.Prepare(model_->Name(), 0);
  return true;
}

WriteStatus ModelRun::WriteResults(std::ostream& out, Params* selected, DecimalMark mark, const char* title) {
  list_.Clean();
  LogFile* log = table_.Log();
  if (!log->IsOpen() || log->Zones() <= 0) return WriteStatus::kNoZones;
  parms_.Delete();
  for (int i = 0; i < log->Zones(); ++i) {
    const LogEntry& e = log->Entry(i);
    parms_.Insert(e.Id(), i, e.group);
  }
  if (STEPaggr* items = selected ? selected->Param() : nullptr)
    for (STEPlist* n = items->First(); n; n = n->next) {
      const char* id = n->value.text;
      if (!id) continue;
      if (ParmObject* p = parms_.Find(id)) list_.Add(log->Entry(p->Pos()).Id(), p->Pos());
    }
  list_.OpenLog(log);
  table_.Decimal(mark);
  table_.DumpYearTable(out, list_, nullptr, title);
  list_.CloseLog();
  return out ? WriteStatus::kWritten : WriteStatus::kFailed;
}

}  // namespace vexorun

// The steps of one run: load, complete from the database, check, simulate, write.
#include "cli_run.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "koda/probe.h"
#include "koda/step.h"
#include "koda/stepaggr.h"
#include "platform/text.h"
#include "qorn5/services.h"
#include "zandb5/import.h"
#include "zanmdl/calendar.h"
#include "zanmdl/entities.h"

namespace vexocli {

namespace {

bool Readable(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  return in.good();
}

bool IsXmlExtension(const std::string& path) {
  const std::string ext = plat::SplitPath(path).extension;
  return plat::EqualNoCase(ext, ".vexoxml") || plat::EqualNoCase(ext, ".zanxml") || plat::EqualNoCase(ext, ".xml");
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

CliRun::CliRun(CliOptions& options)
    : options_(options), model_(std::make_unique<ZanTotalModel>(&InfoCp1252)), engine_(std::make_unique<qorn5>()) {
  modelPath_ = NormalizeSeparators(options_.model);
  // The result files go beside the model, so a bare name needs its folder spelt out.
  if (!modelPath_.empty() && modelPath_.find('/') == std::string::npos) modelPath_ = "./" + modelPath_;
}

CliRun::~CliRun() {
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

int CliRun::LoadModel() {
  const std::filesystem::path file(modelPath_);
  if (!Readable(file)) {
    Error(kModelFile, text::kModelUnreadable);
    return kModelFile;
  }
  ModelFileInfo info{};
  ProbeFileFormat(modelPath_.c_str(), &info);
  if (info.status == 2 && info.format > 1) {
    const std::string version = VersionText(info);
    Error(kModelFile, plat::Format(text::kNewerFormat, info.format, version.empty() ? "" : " by Vexo ",
                                   version.c_str(), 1));
    return kModelFile;
  }
  if (info.status == 3) {
    Error(kModelFile, text::kFormatUnreadable);
    return kModelFile;
  }

  model_->Name(plat::Utf8ToCp1252(modelPath_).c_str());
  int result;
  {
    plat::ClassicLocale english;
    bool xml;
    if (info.status == 2)
      xml = info.format == 1;
    else if (info.kind == 1 || info.kind == 2)
      xml = info.kind == 1;
    else
      xml = IsXmlExtension(modelPath_);
    result = xml ? model_->ReadXml() : model_->Read(true);
  }
  if (result < 0) {
    Error(kModelFile, text::kParseFailed);
    return kModelFile;
  }
  return kSuccess;
}

bool CliRun::PrepareModel() {
  auto* project = static_cast<ZanProject*>(model_->FindFirst(ZanProject::kType));
  if (!project) {
    Info(text::kBadSettings);
    return false;
  }
  if (options_.options >= 0) {
    Info(plat::Format(text::kOptionsOverride, options_.options, project->Options()));
    project->Options(options_.options);
  }
  const std::string modelText = model_->Name();
  zandb::DatabaseSearch search;
  search.database = zandb::ResolveRecordedPath(project->Database().c_str(), modelText);
  search.modelFile = modelText;
  search.option = plat::Utf8ToCp1252(NormalizeSeparators(options_.database));
  search.line = [](const std::string& line) { InfoCp1252(line.c_str()); };
  if (!zandb::FindDatabase(search)) {
    Info(text::kNoDatabase);
    return false;
  }
  database_ = search.database;
  project->Database(database_.c_str());

  // Moisture layers only for a run with moisture in the constructions: a run without it
  // needs no moisture rows.
  zandb::ImportHost host;
  host.runner = true;
  host.showCommand = zandb::kHide;
  host.moistureLayers = (project->Options() & 4) != 0;
  std::string path = database_;
  const zandb::ImportResult imported = zandb::ImportDatabase(model_.get(), db_, path, host);
  if (!imported.opened || imported.undefined > 0) {
    for (const std::string& line : imported.problems) InfoCp1252(line.c_str());
    Info(text::kImportFailed);
    return false;
  }

  // The import took the model over; the list of buildings is read again after it.
  if (buildings_) {
    buildings_->Clear();
    delete buildings_;
  }
  buildings_ = model_->GetSTEPaggr(Building::kType, 1);
  Building* current = model_->CurBuilding();
  bool found = true;
  for (STEPlist* n = buildings_->First(); n; n = n->next) {
    auto* b = static_cast<Building*>(n->value.inst);
    if (!b) continue;
    b->Initialize();
    if (!b->HasThermalZones() || b->HasThermalZones()->GetMemberCount() == 0) continue;
    if (Site* site = b->LocatedOnSite()) {
      const std::string stored = site->WeatherFile().c_str();
      if (!Readable(plat::PathFromText(stored))) {
        const plat::PathParts parts = plat::SplitPath(stored);
        const std::filesystem::path climate = plat::ProgramDir() / "Climate" / plat::PathFromText(parts.name + parts.extension);
        if (!(parts.name + parts.extension).empty() && Readable(climate)) {
          site->WeatherFile(plat::TextFromPath(climate).c_str());
        } else {
          InfoCp1252(plat::Format(text::kNoWeather, stored.c_str()).c_str());
          found = false;
        }
      }
    } else if (b == current) {
      Info(text::kNoSite);
      found = false;
    }
  }

  if (!SetupEngine(project)) {
    Info(text::kBadSettings);
    return false;
  }
  return found;
}

bool CliRun::SetupEngine(ZanProject* project) {
  qorn5& e = *engine_;
  e.model = model_.get();
  if (!project || project->Tstep() < 1) return false;
  e.progress = nullptr;
  e.dialog = nullptr;
  e.remainingText = nullptr;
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

bool CliRun::SelectParams() {
  selected_ = nullptr;
  auto* list = static_cast<ParamList*>(model_->FindFirst(ParamList::kType));
  STEPaggr* entries = list ? list->HasParams() : nullptr;
  for (STEPlist* n = entries ? entries->First() : nullptr; n && !selected_; n = n->next) {
    auto* p = static_cast<Params*>(n->value.inst);
    if (!p) continue;
    if (!options_.params.empty()) {
      if (plat::EqualNoCase(p->Name().c_str(), plat::Utf8ToCp1252(options_.params))) selected_ = p;
    } else if (*p->Name().c_str()) {
      selected_ = p;
    }
  }
  if (!selected_) {
    if (!options_.params.empty())
      Error(kModelNotReady, plat::Format(text::kParamsNotFound, options_.params.c_str()));
    else
      Error(kModelNotReady, text::kNoParams);
    return false;
  }
  InfoCp1252(plat::Format(text::kUsingParams, selected_->Name().c_str()).c_str());
  return true;
}

int CliRun::LoadAndPrepare() {
  if (int code = LoadModel()) return code;
  // The results file is emptied only now that the model is known to load.
  if (!options_.results.empty()) {
    std::FILE* f = std::fopen(NormalizeSeparators(options_.results).c_str(), "w");
    if (!f) {
      Error(kOutput, text::kResultsOpen);
      return kOutput;
    }
    std::fclose(f);
  }
  complete_ = PrepareModel();
  if (!complete_) {
    Error(kModelNotReady, text::kIncomplete);
    return kModelNotReady;
  }
  auto* project = static_cast<ZanProject*>(model_->FindFirst(ZanProject::kType));
  const int word = project ? project->Options() : 0;
  if ((word & 4) && !db_.MoistureProperties()) {
    Error(kFacility, plat::Format(text::kNoMoisture, plat::Cp1252ToUtf8(database_).c_str()));
    return kFacility;
  }
  if ((word & 8192) && ReadRegistryString("NaturalVentilation", "progID").empty()) {
    Error(kFacility, text::kNoMzm);
    return kFacility;
  }
  if (!SelectParams()) return kModelNotReady;
  return kSuccess;
}

int CliRun::Simulate() {
  if (!engine_->Simulation()) {
    Error(kEngine, text::kSimulationFailed);
    return kEngine;
  }
  table_.Prepare(model_->Name(), 0);
  return kSuccess;
}

int CliRun::WriteResults() {
  const std::string path = NormalizeSeparators(options_.results);
  std::ofstream out(path, std::ios::out | std::ios::trunc);
  if (!out) {
    Error(kOutput, text::kResultsOpen);
    return kOutput;
  }
  if (!selected_) {
    Error(kInternal, text::kNoParamsSelected);
    return kInternal;
  }
  list_.Clean();
  LogFile* log = table_.Log();
  if (!log->IsOpen() || log->Zones() <= 0) {
    Error(kOutput, text::kNoZones);
    return kOutput;
  }
  parms_.Delete();
  for (int i = 0; i < log->Zones(); ++i) {
    const LogEntry& e = log->Entry(i);
    parms_.Insert(e.Id(), i, e.group);
  }
  if (STEPaggr* items = selected_->Param())
    for (STEPlist* n = items->First(); n; n = n->next) {
      const char* id = n->value.text;
      if (!id) continue;
      if (ParmObject* p = parms_.Find(id)) list_.Add(log->Entry(p->Pos()).Id(), p->Pos());
    }
  list_.OpenLog(log);
  table_.Decimal(DecimalMark::Comma);
  table_.DumpYearTable(out, list_, nullptr, nullptr);
  list_.CloseLog();
  out.close();
  if (!out) {
    Error(kOutput, text::kResultsOpen);
    return kOutput;
  }
  Info(plat::Format(text::kResultWritten, options_.results.c_str()));
  return kSuccess;
}

int CliRun::Resave() {
  if (int code = LoadModel()) return code;
  const std::string path = plat::Utf8ToCp1252(NormalizeSeparators(options_.resave));
  int result;
  {
    plat::ClassicLocale english;
    result = IsXmlExtension(path) ? model_->WriteXml(path.c_str(), "VexoCLI") : model_->Write(path.c_str(), "VexoCLI");
  }
  if (result < 0) {
    Error(kOutput, text::kResaveFailed);
    return kOutput;
  }
  return kSuccess;
}

}  // namespace vexocli

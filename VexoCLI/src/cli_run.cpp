// The steps of one run: load, complete from the database, check, simulate, write.
#include "cli_run.h"

#include <cstdio>
#include <ostream>
#include <streambuf>

#include "koda/step.h"
#include "koda/stepaggr.h"
#include "platform/files.h"
#include "platform/text.h"
#include "qorn5/services.h"
#include "zanmdl/entities.h"

namespace vexocli {

CliRun::CliRun(CliOptions& options) : options_(options), run_(&InfoCp1252) {
  modelPath_ = NormalizeSeparators(options_.model);
  // The result files go beside the model, so a bare name needs its folder spelt out.
  if (!modelPath_.empty() && modelPath_.find('/') == std::string::npos) modelPath_ = "./" + modelPath_;
}

CliRun::~CliRun() = default;

// The reader's own messages follow the error line on the error channel, so that a quiet run
// also tells where the file is damaged.
void CliRun::ReadMessages(const vexorun::LoadResult& loaded) {
  constexpr std::size_t kShown = 50;
  for (std::size_t i = 0; i < loaded.messages.size() && i < kShown; ++i)
    ErrorDetail(plat::Cp1252ToUtf8(loaded.messages[i]));
  if (loaded.messages.size() > kShown) ErrorDetail(plat::Format("... %zu more", loaded.messages.size() - kShown));
}

int CliRun::LoadModel() {
  const vexorun::LoadResult loaded = run_.Load(modelPath_);
  switch (loaded.status) {
    case vexorun::LoadStatus::kLoaded:
      return kSuccess;
    case vexorun::LoadStatus::kUnreadable:
      Error(kModelFile, plat::Format(text::kModelUnreadable, options_.model.c_str()));
      break;
    case vexorun::LoadStatus::kNewerFormat:
      Error(kModelFile, plat::Format(text::kNewerFormat, loaded.format, loaded.version.empty() ? "" : " by Vexo ",
                                     loaded.version.c_str(), 1));
      break;
    case vexorun::LoadStatus::kFormatUnreadable:
      Error(kModelFile, text::kFormatUnreadable);
      break;
    case vexorun::LoadStatus::kParseFailed:
      Error(kModelFile, plat::Format(text::kParseFailed, options_.model.c_str()));
      ReadMessages(loaded);
      break;
    case vexorun::LoadStatus::kReadErrors:
      Error(kModelFile, plat::Format(text::kReadErrors, options_.model.c_str(), static_cast<int>(loaded.messages.size())));
      ReadMessages(loaded);
      break;
  }
  return kModelFile;
}

bool CliRun::PrepareModel() {
  vexorun::PrepareSettings settings;
  settings.options = options_.options;
  settings.databaseOption = NormalizeSeparators(options_.database);
  settings.host.runner = true;
  settings.host.showCommand = zandb::kHide;
  settings.line = [](const char* line) { InfoCp1252(line); };
  return run_.Prepare(settings);
}

bool CliRun::SetupEngine(ZanProject* project) { return run_.SetupEngine(project); }

bool CliRun::SelectParams() {
  selected_ = nullptr;
  auto* list = static_cast<ParamList*>(run_.Model()->FindFirst(ParamList::kType));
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
    if (!options_.params.empty()) {
      std::string names;
      for (STEPlist* n = entries ? entries->First() : nullptr; n; n = n->next)
        if (auto* p = static_cast<Params*>(n->value.inst); p && *p->Name().c_str())
          names += (names.empty() ? "'" : ", '") + plat::Cp1252ToUtf8(p->Name().c_str()) + "'";
      Error(kModelNotReady, plat::Format(text::kParamsNotFound, options_.params.c_str(), names.empty() ? "none" : names.c_str()));
    } else
      Error(kModelNotReady, text::kNoParams);
    return false;
  }
  InfoCp1252(plat::Format(text::kUsingParams, selected_->Name().c_str()).c_str());
  return true;
}

int CliRun::LoadAndPrepare() {
  if (int code = LoadModel()) return code;
  complete_ = PrepareModel();
  for (const vexorun::RunFile& f : run_.Inputs()) options_.inputs.push_back(f.path);
  if (!complete_) {
    const std::string& why = run_.Problem();
    Error(kModelNotReady, why.empty() ? std::string(text::kIncomplete)
                                      : std::string(text::kIncomplete) + ": " + plat::Cp1252ToUtf8(why));
    return kModelNotReady;
  }
  auto* project = static_cast<ZanProject*>(run_.Model()->FindFirst(ZanProject::kType));
  const int word = project ? project->Options() : 0;
  if ((word & 4) && !run_.Database().MoistureProperties()) {
    Error(kFacility, plat::Format(text::kNoMoisture, plat::Utf8FromPathText(run_.DatabasePath()).c_str()));
    return kFacility;
  }
  if ((word & 8192) && ReadRegistryString("NaturalVentilation", "progID").empty()) {
    Error(kFacility, text::kNoMzm);
    return kFacility;
  }
  if (!SelectParams()) return kModelNotReady;
  return kSuccess;
}

int CliRun::CheckOutputs() {
  std::vector<vexorun::RunFile> outputs{{"--results file", NormalizeSeparators(options_.results)}};
  if (!options_.log.empty()) outputs.push_back({"--log file", NormalizeSeparators(options_.log)});
  if (!run_.CheckOutputs(outputs)) {
    const std::string why = plat::Cp1252ToUtf8(run_.Problem());
    if (run_.EngineFilesBusy()) {
      Error(kEngine, why);
      return kEngine;
    }
    // An output that is an input is a fault of the command line; one that cannot be written
    // is an output fault.
    const bool same = why.find(" is the same file as ") != std::string::npos;
    if (same && why.find("--log file") != std::string::npos) options_.logRefused = true;
    Error(same ? kCommandLine : kOutput, why);
    return same ? kCommandLine : kOutput;
  }
  if (!ReleaseLog(options_)) {
    Error(kOutput, text::kLogWrite);
    return kOutput;
  }
  return kSuccess;
}

int CliRun::Simulate() {
  if (int code = CheckOutputs()) return code;
  if (!run_.Simulate()) {
    const std::string& why = run_.Problem();
    Error(kEngine,
          why.empty() ? std::string(text::kSimulationFailed) : std::string(text::kSimulationFailed) + ": " + plat::Cp1252ToUtf8(why));
    return kEngine;
  }
  return kSuccess;
}

int CliRun::WriteResults() {
  const std::string path = NormalizeSeparators(options_.results);
  if (!selected_) {
    Error(kInternal, text::kNoParamsSelected);
    return kInternal;
  }
  // The table replaces the old one only when it is whole: written beside it, renamed on commit.
  plat::ReplacingFile file;
  if (!file.Open(path)) {
    Error(kOutput, text::kResultsOpen);
    return kOutput;
  }
  plat::FileStreamBuf buffer(file.File());
  std::ostream out(&buffer);
  const vexorun::WriteStatus written = run_.WriteResults(out, selected_, DecimalMark::Comma, nullptr);
  if (written == vexorun::WriteStatus::kNoZones) {
    Error(kOutput, text::kNoZones);
    return kOutput;
  }
  if (written != vexorun::WriteStatus::kWritten || !out || !file.Commit()) {
    Error(kOutput, text::kResultsOpen);
    return kOutput;
  }
  Info(plat::Format(text::kResultWritten, options_.results.c_str()));
  return kSuccess;
}

int CliRun::Resave() {
  if (int code = LoadModel()) return code;
  const std::string path = plat::PathTextFromUtf8(NormalizeSeparators(options_.resave));
  int result;
  {
    plat::ClassicLocale english;
    result = vexorun::IsXmlExtension(path) ? run_.Model()->WriteXml(path.c_str(), "VexoCLI") : run_.Model()->Write(path.c_str(), "VexoCLI");
  }
  if (result < 0) {
    Error(kOutput, text::kResaveFailed);
    return kOutput;
  }
  return kSuccess;
}

}  // namespace vexocli

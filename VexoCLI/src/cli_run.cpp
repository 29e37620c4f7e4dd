// The steps of one run: load, complete from the database, check, simulate, write.
#include "cli_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>
#include <ostream>
#include <streambuf>

#include "koda/step.h"
#include "koda/stepaggr.h"
#include "koda/writefault.h"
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
    ErrorDetail(plat::Utf8FromPathText(loaded.messages[i]));
  if (loaded.messages.size() > kShown) ErrorDetail(plat::Format("... %zu more", loaded.messages.size() - kShown));
}

int CliRun::LoadModel() {
  const vexorun::LoadResult loaded = run_.Load(modelPath_);
  switch (loaded.status) {
    case vexorun::LoadStatus::kLoaded:
      loaded_ = true;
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
  // A list that names nothing would give a table without a column, reported as a success.
  bool names = false;
  for (STEPlist* n = selected_->Param() ? selected_->Param()->First() : nullptr; n && !names; n = n->next)
    names = n->value.text && *n->value.text && !std::strchr(n->value.text, '@');
  if (!names) {
    Error(kModelNotReady, plat::Cp1252ToUtf8(plat::Format(text::kEmptyParams, selected_->Name().c_str())));
    selected_ = nullptr;
    return false;
  }
  InfoCp1252(plat::Format(text::kUsingParams, selected_->Name().c_str()).c_str());
  // The table takes the outputs of this run's log only.
  for (STEPlist* n = selected_->Param()->First(); n; n = n->next)
    if (n->value.text && std::strchr(n->value.text, '@'))
      Warning(plat::Utf8FromPathText(
          plat::Format(text::kOtherLogLeftOut, n->value.text, selected_->Name().c_str()).c_str()));
  return true;
}

int CliRun::LoadAndPrepare() {
  if (int code = LoadModel()) return code;
  complete_ = PrepareModel();
  for (const vexorun::RunFile& f : run_.Inputs()) options_.inputs.push_back(f.path);
  if (!complete_) {
    const std::string& why = run_.Problem();
    Error(kModelNotReady, why.empty() ? std::string(text::kIncomplete)
                                      : std::string(text::kIncomplete) + ": " + plat::Utf8FromPathText(why));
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
    const std::string why = plat::Utf8FromPathText(run_.Problem());
    if (run_.EngineFilesBusy()) {
      Error(kEngine, why);
      return kEngine;
    }
    // An output that is an input is a fault of the command line; one that cannot be written
    // is an output fault.
    const bool same = why.find(" is the same file as ") != std::string::npos;
    // A --log refused here takes none of the run's lines.
    if (why.starts_with("--log file")) options_.logRefused = true;
    Error(same ? kCommandLine : kOutput, why);
    return same ? kCommandLine : kOutput;
  }
  // A --log file that cannot take its lines is said so at the end (Finish).
  if (!ReleaseLog(options_)) return kCommandLine;
  return kSuccess;
}

int CliRun::Simulate() {
  if (int code = CheckOutputs()) return code;
  // The engine files are this run's from here on (it holds their lock): an interrupt takes
  // them and the lock away; once whole they stay, the lock alone goes.
  std::vector<std::filesystem::path> files;
  for (const vexorun::RunFile& f : run_.EngineFiles()) files.push_back(f.path);
  const std::filesystem::path lock = vexorun::EngineFilesLock::PathFor(run_.Model()->Name());
  files.push_back(lock);
  SetInterruptFiles(files);
  run_.SelectOutputs(selected_);
  const bool simulated = run_.Simulate();
  SetInterruptFiles({lock});
  if (!simulated) {
    const std::string& why = run_.Problem();
    // A selection that names nothing of the building is the project's fault, found before the
    // period: no table of dates only.
    if (run_.OutputsMatchNothing()) {
      Error(kModelNotReady, plat::Utf8FromPathText(why));
      return kModelNotReady;
    }
    // A window or door, or a control, that the project must change: not ready to run.
    if (run_.ModelNotReady()) {
      Error(kModelNotReady, std::string(text::kIncomplete) + ": " + plat::Utf8FromPathText(why));
      return kModelNotReady;
    }
    Error(kEngine,
          why.empty() ? std::string(text::kSimulationFailed) : std::string(text::kSimulationFailed) + ": " + plat::Utf8FromPathText(why));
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
  auto failed = [&](int why) {
    Error(kOutput, plat::Format(text::kResultsWrite, options_.results.c_str(), std::strerror(why)));
    return kOutput;
  };
  // The table replaces the old one only when it is whole: written beside it, renamed on commit.
  plat::ReplacingFile file;
  errno = 0;
  if (!file.Open(path)) return failed(errno);
  SetInterruptFile(file.TempPath());
  plat::FileStreamBuf buffer(file.File());
  std::ostream out(&buffer);
  errno = 0;
  const vexorun::WriteStatus written = run_.WriteResults(out, selected_, DecimalMark::Comma, nullptr);
  if (written == vexorun::WriteStatus::kNoZones) {
    Error(kOutput, text::kNoZones);
    return kOutput;
  }
  if (written != vexorun::WriteStatus::kWritten || !out) return failed(errno ? errno : EIO);
  errno = 0;
  const bool committed = file.Commit();
  const int why = errno;
  SetInterruptFile({});
  if (!committed) return failed(why ? why : EIO);
  Info(plat::Format(text::kResultWritten, options_.results.c_str()));
  return kSuccess;
}

void CliRun::EmptyResults() {
  if (!loaded_ || !options_.resave.empty() || options_.results.empty()) return;
  const std::filesystem::path path = NormalizeSeparators(options_.results);
  if (plat::StreamDescriptor(path) >= 0) return;
  const std::filesystem::path target = plat::WriteTarget(path);
  std::error_code ec;
  if (target.empty() || !std::filesystem::is_regular_file(target, ec) || std::filesystem::file_size(target, ec) == 0 || ec)
    return;
  std::vector<vexorun::RunFile> kept = run_.Inputs();
  for (const vexorun::RunFile& f : run_.RecordedInputs(NormalizeSeparators(options_.database))) kept.push_back(f);
  for (const vexorun::RunFile& f : run_.EngineFiles()) kept.push_back(f);
  if (!options_.log.empty()) kept.push_back({"--log file", NormalizeSeparators(options_.log)});
  for (const vexorun::RunFile& f : kept)
    if (vexorun::SameFile(target, f.path)) return;
  if (plat::WriteProtected(target)) return;
  (void)plat::ReplaceFileContents(path, "");
}

int CliRun::Resave() {
  if (int code = LoadModel()) return code;
  const std::string path = NormalizeSeparators(options_.resave);
  // The model is written nowhere its run reads from.
  for (const vexorun::RunFile& in : run_.RecordedInputs(NormalizeSeparators(options_.database)))
    if (vexorun::SameFile(path, in.path)) {
      Error(kCommandLine, plat::Format(vexorun::text::kSameFile, "--resave file", options_.resave.c_str(), in.role.c_str()));
      return kCommandLine;
    }
  if (const std::string why = vexorun::WriteProblem(path); !why.empty()) {
    Error(kOutput, plat::Format(text::kResaveFailed, options_.resave.c_str(), why.c_str()));
    return kOutput;
  }
  const std::string pathText = plat::PathTextFromUtf8(path);
  int result;
  errno = 0;
  static std::string lastWriteMessage;
  lastWriteMessage.clear();
  {
    plat::ClassicLocale english;
    // The writer's own reason is kept for the error line (a text the file form cannot hold).
    const StepMessageFn own = run_.Model()->Message();
    run_.Model()->Message([](const char* line) {
      // The first fault of the model's own (a text the file form cannot hold), not a fault of
      // the file system, which errno tells better.
      if (lastWriteMessage.empty() && line && !STEPfileFault(line)) lastWriteMessage = line;
      InfoCp1252(line);
    });
    result = run_.Model()->WriteExact(pathText.c_str(), vexorun::IsXmlExtension(pathText), "VexoCLI");
    run_.Model()->Message(own);
  }
  if (result < 0) {
    const int why = errno ? errno : EIO;
    // Whatever the file system left in errno on the way, a text the form cannot hold is the reason.
    const std::string reason = !lastWriteMessage.empty() ? lastWriteMessage : std::strerror(why);
    Error(kOutput, plat::Format(text::kResaveFailed, options_.resave.c_str(), reason.c_str()));
    return kOutput;
  }
  return kSuccess;
}

}  // namespace vexocli

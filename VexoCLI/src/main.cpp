// VexoCLI: simulates one project file without windows and writes the hourly values of one
// output selection to a text file, or resaves the project in another form.
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "cli.h"
#include "cli_run.h"
#include "platform/messages.h"
#include "qorn5/qorn5.h"
#include "qorn5/services.h"

namespace {

constexpr const char* kMaker = "Kelvara";
constexpr const char* kApplication = "VexoCLIBatch";

void EngineLog(const char* text) { vexocli::InfoCp1252(text); }

int Finish(vexocli::CliOptions& o, int code) {
  Qorn5SetLogCallback(nullptr);
  if (code == vexocli::kSuccess) vexocli::Info(o.resave.empty() ? vexocli::text::kCompleted : vexocli::text::kResaved);
  if (o.logFile) {
    if (std::fclose(o.logFile) != 0) o.logFailed = true;
    o.logFile = nullptr;
  }
  vexocli::SetChannels(nullptr);
  // A run whose log could not be kept has not told what it did.
  if (o.logFailed && code == vexocli::kSuccess) {
    vexocli::Error(vexocli::kOutput, vexocli::text::kLogWrite);
    code = vexocli::kOutput;
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vexocli;
  CliOptions o;
  SetChannels(&o);

  // The engine settings are this program's own, under its name in the maker's key.
  Qorn5SetProfile(kMaker, kApplication);

  // A file-size limit makes writes fail, which every writer reports, instead of ending the
  // process in the middle of one.
  std::signal(SIGXFSZ, SIG_IGN);

  std::string message;
  if (!ParseCommandLine(argc, argv, o, message)) {
    Error(kCommandLine, message);
    std::fprintf(stderr, "%s\n", text::kUsageLine);
    return Finish(o, kCommandLine);
  }
  if (o.help || o.version) {
    const std::string answer = o.help ? HelpText() : VersionText();
    const bool written = std::fwrite(answer.data(), 1, answer.size(), stdout) == answer.size();
    return std::fflush(stdout) == 0 && written ? kSuccess : kOutput;
  }
  const std::string model = NormalizeSeparators(o.model);
  if (IsSpecial(model)) {
    Error(kModelFile, text::kModelUnreadable);
    return Finish(o, kModelFile);
  }
  const std::string results = NormalizeSeparators(o.results);
  if (!o.log.empty() && o.resave.empty() && SamePath(NormalizeSeparators(o.log), results)) {
    Error(kCommandLine, text::kLogIsResults);
    return Finish(o, kCommandLine);
  }

  // No output file may be the model: it would be emptied before the model is read.
  if (!o.log.empty()) {
    if (SameFile(NormalizeSeparators(o.log), model)) {
      Error(kCommandLine, text::kLogIsModel);
      return Finish(o, kCommandLine);
    }
    const std::string log = NormalizeSeparators(o.log);
    o.logFile = std::fopen(log.c_str(), "w");
    if (!o.logFile) {
      Error(kCommandLine, text::kLogOpen);
      return Finish(o, kCommandLine);
    }
  }
  if (o.resave.empty()) {
    if (SameFile(results, model)) {
      Error(kCommandLine, text::kResultsIsModel);
      return Finish(o, kCommandLine);
    }
    if (IsSpecial(results)) {
      Error(kOutput, text::kResultsOpen);
      return Finish(o, kOutput);
    }
    // Checked for writing without emptying it: that waits until the model has loaded.
    std::FILE* f = std::fopen(results.c_str(), "a");
    if (!f) {
      Error(kOutput, text::kResultsOpen);
      return Finish(o, kOutput);
    }
    std::fclose(f);
  }

  // Nothing may wait on a question: every message box gets its default answer and its text
  // goes to the info lines.
  plat::SetMessageBoxHook([](plat::WindowHandle, std::string_view text, std::string_view, unsigned type) {
    InfoCp1252(std::string(text).c_str());
    return plat::DefaultAnswer(type);
  });
  Qorn5SetLogCallback(&EngineLog);
  int code = kSuccess;
  try {
    CliRun run(o);
    if (o.resave.empty()) {
      code = run.LoadAndPrepare();
      if (code == kSuccess) code = run.Simulate();
      if (code == kSuccess) code = run.WriteResults();
    } else {
      code = run.Resave();
    }
  } catch (...) {
    Error(kInternal, text::kInternalError);
    code = kInternal;
  }
  plat::SetMessageBoxHook({});
  return Finish(o, code);
}

// VexoCLI: simulates one project file without windows and writes the hourly values of one
// output selection to a text file, or resaves the project in another form.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>
#include <string>

#include "cli.h"
#include "cli_run.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "qorn5/qorn5.h"
#include "qorn5/services.h"

namespace {

constexpr const char* kMaker = "Kelvara";
constexpr const char* kApplication = "VexoCLIBatch";

void EngineLog(const char* text) {
  // A column the table will lack is said where --quiet does not hide it.
  if (IsOutputMatchesNothingLine(text))
    vexocli::Warning(plat::Utf8FromPathText(text));
  else
    vexocli::InfoCp1252(text);
}

int Finish(vexocli::CliOptions& o, int code) {
  Qorn5SetLogCallback(nullptr);
  if (code == vexocli::kSuccess)
    vexocli::Info(o.resave.empty() ? std::string(vexocli::text::kCompleted) : plat::Format(vexocli::text::kResaved, o.resave.c_str()));
  if (o.logFile && o.logHeld) {
    // A run that ended before its inputs were checked: the log is written unless it is one.
    for (const auto& input : o.inputs)
      if (vexocli::SameFile(vexocli::NormalizeSeparators(o.log), input.string())) o.logRefused = true;
    if (!o.logRefused) vexocli::ReleaseLog(o);
  }
  const std::string log = vexocli::NormalizeSeparators(o.log);
  vexocli::SetInterruptLog(nullptr);
  if (o.logFile) {
    if (std::fclose(o.logFile) != 0) vexocli::NoteLogFailure(o);
    o.logFile = nullptr;
    // A log refused as one of the outputs leaves nothing of its own behind.
    std::error_code ec;
    if (o.logRefused && o.logCreated && !o.logStream) std::filesystem::remove(log, ec);
  }
  vexocli::SetChannels(nullptr);
  // A run whose log could not be kept has not told what it did: the --log file is at fault, as
  // when it cannot be opened, and an empty one is not left to look like a quiet run.
  if (o.logFailed) {
    vexocli::Error(vexocli::kCommandLine, plat::Format(vexocli::text::kLogWrite, o.log.c_str(), std::strerror(o.logErrno)));
    if (code == vexocli::kSuccess) code = vexocli::kCommandLine;
    std::error_code ec;
    if (!o.logRefused && !o.logStream && std::filesystem::is_regular_file(log, ec) && std::filesystem::file_size(log, ec) == 0 && !ec)
      std::filesystem::remove(log, ec);
  }
  return code;
}

// The --log file opened for writing without emptying it, as a results path is checked: an open
// stream of the process (/dev/stdout) is written to as it is, a FIFO, device or folder is
// refused (opening a FIFO would wait for a reader). -1 with `why` or errno when refused.
int OpenLog(const std::string& log, std::string& why) {
  if (const int stream = plat::StreamDescriptor(log); stream >= 0) {
    if (const std::string problem = vexorun::WriteProblem(log); !problem.empty()) {
      why = problem;
      return -1;
    }
    return ::fcntl(stream, F_DUPFD_CLOEXEC, 3);
  }
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    // A FIFO without a reader; one with a reader is refused below all the same.
    if (errno == ENXIO) why = "it is not a regular file";
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    why = "it is not a regular file";
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vexocli;
  CliOptions o;
  SetChannels(&o);

  // The engine settings are this program's own, under its name in the maker's key.
  Qorn5SetProfile(kMaker, kApplication);

  InstallInterruptHandler();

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
    Error(kModelFile, plat::Format(text::kModelUnreadable, o.model.c_str()));
    return Finish(o, kModelFile);
  }
  o.inputs.push_back(model);
  if (!o.database.empty()) o.inputs.push_back(NormalizeSeparators(o.database));
  const std::string results = NormalizeSeparators(o.results);
  if (!o.log.empty() && o.resave.empty() && SamePath(NormalizeSeparators(o.log), results)) {
    Error(kCommandLine, text::kLogIsResults);
    return Finish(o, kCommandLine);
  }
  if (!o.log.empty() && !o.resave.empty() && SamePath(NormalizeSeparators(o.log), NormalizeSeparators(o.resave))) {
    Error(kCommandLine, text::kResaveIsLog);
    return Finish(o, kCommandLine);
  }
  // A run of the project those names belong to would remove or lock the file.
  for (const auto& [role, path] : {std::pair{"--results file", o.resave.empty() ? o.results : std::string()},
                                   {"--log file", o.log}, {"--resave file", o.resave}})
    if (!path.empty() && vexorun::IsEngineFileName(NormalizeSeparators(path))) {
      Error(kCommandLine, plat::Format(vexorun::text::kEngineFileName, role, path.c_str()));
      return Finish(o, kCommandLine);
    }

  // No output file may be the model: it would be emptied before the model is read.
  if (!o.log.empty()) {
    if (SameFile(NormalizeSeparators(o.log), model)) {
      Error(kCommandLine, text::kLogIsModel);
      return Finish(o, kCommandLine);
    }
    // Opened without emptying it: it could still turn out to be the database or the weather.
    const std::string log = NormalizeSeparators(o.log);
    std::error_code ec;
    o.logCreated = !std::filesystem::exists(log, ec);
    std::string why;
    // An interrupt from here on finds the log to write its line into.
    HoldInterrupts hold;
    const int fd = OpenLog(log, why);
    o.logFile = fd < 0 ? nullptr : ::fdopen(fd, "w");
    if (!o.logFile) {
      if (why.empty()) why = std::strerror(errno);
      if (fd >= 0) ::close(fd);
      Error(kCommandLine, plat::Format(text::kLogOpen, o.log.c_str(), why.c_str()));
      return Finish(o, kCommandLine);
    }
    o.logStream = plat::StreamDescriptor(log) >= 0;
    o.logHeld = true;
    SetInterruptLog(&o);
  }
  if (o.resave.empty()) {
    if (SameFile(results, model)) {
      Error(kCommandLine, text::kResultsIsModel);
      return Finish(o, kCommandLine);
    }
    // Checked for writing without creating or emptying it: a run that fails leaves no
    // results file it did not have before.
    if (const std::string why = ResultsProblem(results); !why.empty()) {
      Error(kOutput, plat::Format(text::kResultsNotWritable, o.results.c_str(), why.c_str()));
      return Finish(o, kOutput);
    }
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
      if (code != kSuccess) run.EmptyResults();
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

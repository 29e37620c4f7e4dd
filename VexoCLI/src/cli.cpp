// Command line, output channels and path checks of the runner.
#include "cli.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/text.h"
#include "platform/version.h"
#include "vexorun/model_run.h"

namespace vexocli {

namespace {

// The options whose log fields Info and Warning read. It is null until SetChannels is called, and
// while null every info line goes to standard output. It is set from outside, never owned here.
CliOptions* g_channels = nullptr;

enum class Opt { Model, Results, Log, Params, Database, Options, Resave, Quiet, Help, Version };

// One entry per accepted spelling. value only shapes the help line; whether an argument follows is
// decided by the option kind in ParseCommandLine. A null help keeps the entry out of HelpText, as
// for -h.
struct OptionName {
  const char* name;
  Opt option;
  const char* value;  // the value's name in the help, null for none
  const char* help;
};

constexpr OptionName kOptionNames[] = {
    {"--model", Opt::Model, "<path>", "project file to read (required)"},
    {"--results", Opt::Results, "<path>", "results text file (required unless --resave is given)"},
    {"--params", Opt::Params, "<name>", "output selection to write; default: the project's first named one"},
    {"--log", Opt::Log, "<path>", "file for all info lines (created anew)"},
    {"--database", Opt::Database, "<path>", "components database to use when the recorded one is not found"},
    {"--options", Opt::Options, "<integer>", "replaces the project's option word (0 to 32767)"},
    {"--resave", Opt::Resave, "<path>", "write the model read from --model to this path and stop"},
    {"--quiet", Opt::Quiet, nullptr, "no info lines on the standard output"},
    {"--help", Opt::Help, nullptr, "print this help and exit"},
    {"-h", Opt::Help, nullptr, nullptr},
    {"--version", Opt::Version, nullptr, "print the version and exit"},
};

struct ExitCodeText {
  ExitCode code;
  const char* meaning;
};

// Read only by HelpText. The interrupt codes are 128 plus the signal number, so SIGINT (2) gives
// 130 and SIGTERM (15) gives 143.
constexpr ExitCodeText kExitCodes[] = {
    {kSuccess, "success"},
    {kCommandLine, "bad command line, or the --log file cannot be opened"},
    {kModelFile, "the model file cannot be read"},
    {kModelNotReady, "the model is not ready to simulate (database, weather, simulation parameters, --params, an output list that names nothing)"},
    {kFacility, "an option needs a facility that is missing (moisture data, natural ventilation)"},
    {kEngine, "the simulation failed"},
    {kOutput, "the results or the --resave model cannot be written"},
    {kInternal, "internal error"},
    {static_cast<ExitCode>(kInterrupted + SIGINT), "interrupted by SIGINT; the run's unfinished files are removed"},
    {static_cast<ExitCode>(kInterrupted + SIGTERM), "interrupted by SIGTERM; the same"},
};

// Digits only, 0 .. kMaxOptions, checked at every digit so that no long text can overflow.
bool ParseOptionWord(const std::string& value, int& out) {
  // An empty value is refused rather than read as 0. Example: "32768" reaches 32768 at its fifth
  // digit and fails, while "007" gives 7.
  if (value.empty()) return false;
  long n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
    if (n > kMaxOptions) return false;
  }
  out = static_cast<int>(n);
  return true;
}

bool WriteLine(std::FILE* f, const std::string& line) {
  // The newline and the flush are still tried after a short write, and the result is true only
  // when all three steps succeed.
  bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  ok = std::fputc('\n', f) != EOF && ok;
  return std::fflush(f) == 0 && ok;
}

}  // namespace

bool ParseCommandLine(int argc, const char* const* argv, CliOptions& o, std::string& message) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i] ? argv[i] : "";
    const OptionName* found = nullptr;
    for (const OptionName& n : kOptionNames)
      if (plat::EqualNoCase(arg, n.name)) found = &n;
    if (!found) {
      message = plat::Format(text::kUnrecognized, arg.c_str());
      return false;
    }
    if (found->option == Opt::Quiet) {
      o.quiet = true;
      continue;
    }
    // Help and version stop the reading at once. Later arguments, even unknown ones, are never
    // looked at, and the required-path checks below are skipped.
    if (found->option == Opt::Help || found->option == Opt::Version) {
      (found->option == Opt::Help ? o.help : o.version) = true;
      return true;
    }
    // An option missing its value at the end gets the same text as an unknown argument.
    if (i + 1 >= argc) {
      message = plat::Format(text::kUnrecognized, arg.c_str());
      return false;
    }
    // A null argv entry gives an empty value. A repeated option keeps its last value.
    const std::string value = argv[++i] ? argv[i] : "";
    switch (found->option) {
      case Opt::Model: o.model = value; break;
      case Opt::Results: o.results = value; break;
      case Opt::Log: o.log = value; break;
      case Opt::Params: o.params = value; break;
      case Opt::Database: o.database = value; break;
      case Opt::Resave: o.resave = value; break;
      case Opt::Options:
        if (!ParseOptionWord(value, o.options)) {
          message = plat::Format(text::kBadOptions, value.c_str(), kMaxOptions);
          return false;
        }
        break;
      // Listed only so that the switch names every enumerator; these were handled before the value
      // was read.
      case Opt::Quiet:
      case Opt::Help:
      case Opt::Version: break;
    }
  }
  if (o.model.empty()) {
    message = text::kNoModel;
    return false;
  }
  // Both paths may be given. Only both empty is refused, since --resave needs no results file.
  if (o.results.empty() && o.resave.empty()) {
    message = text::kNoResults;
    return false;
  }
  return true;
}

std::string HelpText() {
  std::string out = std::string(text::kUsageLine) +
                    "\n\nSimulates a project with its own simulation settings and writes the hourly values of one\n"
                    "output selection to a text file (decimal commas), or resaves the project.\n\nOptions (names in any case):\n";
  for (const OptionName& n : kOptionNames) {
    if (!n.help) continue;
    // For example, "--model <path>" is padded to 22 columns before its help text.
    const std::string left = std::string(n.name) + (n.value ? std::string(" ") + n.value : std::string());
    plat::AppendFormat(out, "  %-22s %s\n", left.c_str(), n.help);
  }
  out += "\nExit codes (with an \"ERROR <code> <text>\" line on the standard error):\n";
  for (const ExitCodeText& e : kExitCodes) plat::AppendFormat(out, "  %2d  %s\n", static_cast<int>(e.code), e.meaning);
  return out;
}

std::string VersionText() { return std::string("VexoCLI ") + plat::kVersionText + "\n"; }

void SetChannels(CliOptions* options) { g_channels = options; }

void Info(const std::string& line) {
  // While the log is held, lines gather in logPending with interrupts held back, and ReleaseLog
  // writes them later. Once a log file is open, --quiet no longer matters.
  if (g_channels && g_channels->logFile && g_channels->logHeld) {
    HoldInterrupts hold;
    g_channels->logPending.append(line).append("\n");
  } else if (g_channels && g_channels->logFile) {
    // A failed write is noted rather than returned, and later lines are still tried.
    if (!WriteLine(g_channels->logFile, line)) NoteLogFailure(*g_channels);
  }
  else if (!g_channels || !g_channels->quiet)
    WriteLine(stdout, line);
}

bool ReleaseLog(CliOptions& o) {
  // With no held log there is nothing to release, and the call counts as a success.
  if (!o.logFile || !o.logHeld) return true;
  HoldInterrupts hold;
  // Cleared first so that Info calls after this point write straight to the file.
  o.logHeld = false;
  struct stat st {};
  // Flushing before the truncation keeps buffered bytes from landing in the file after it has been
  // emptied. fstat tells whether it is a regular file.
  bool ok = std::fflush(o.logFile) == 0 && ::fstat(::fileno(o.logFile), &st) == 0;
  // A stream (/dev/stdout onto a file) is written on where it stands, never emptied.
  if (ok && S_ISREG(st.st_mode) && !o.logStream) ok = ::ftruncate(::fileno(o.logFile), 0) == 0;
  ok = ok && std::fwrite(o.logPending.data(), 1, o.logPending.size(), o.logFile) == o.logPending.size();
  ok = std::fflush(o.logFile) == 0 && ok;
  // Cleared even on failure, so the waiting lines are never written twice.
  o.logPending.clear();
  if (!ok) NoteLogFailure(o);
  return ok;
}

void NoteLogFailure(CliOptions& o) {
  // errno must still hold the failing call's reason here; later failures leave the first reason in
  // place.
  if (!o.logFailed) o.logErrno = errno;
  o.logFailed = true;
}

// Lines may name a path, which is UTF-8 already when its name has no Windows-1252 form.
void InfoCp1252(const char* line) { Info(plat::Utf8FromPathText(line ? line : "")); }

void Error(int code, const std::string& text) {
  // For example, "ERROR 31 Simulation failed", flushed at once so the line is not lost if the
  // process ends next.
  std::fprintf(stderr, "ERROR %d %s\n", code, text.c_str());
  std::fflush(stderr);
}

void Warning(const std::string& text) {
  std::fprintf(stderr, text::kWarning, text.c_str());
  std::fputc('\n', stderr);
  std::fflush(stderr);
  // The line goes into the log only when one is open; it never reaches standard output a second
  // time.
  if (g_channels && g_channels->logFile) Info(text);
}

void ErrorDetail(const std::string& text) {
  std::fprintf(stderr, "  %s\n", text.c_str());
  std::fflush(stderr);
}

std::string NormalizeSeparators(std::string path) {
  // Only backslashes change, so "dir\\out.txt" becomes "dir/out.txt".
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

bool SamePath(const std::string& a, const std::string& b) {
  // SameFile needs both files to exist. The fallback compares absolute, normalised forms, so
  // "out.txt" and "./out.txt" match before out.txt is created. Any error gives false.
  if (SameFile(a, b)) return true;
  std::error_code ea, eb;
  const auto pa = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ea), ea);
  const auto pb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, eb), eb);
  return !ea && !eb && pa == pb;
}

std::string ResultsProblem(const std::string& path) {
  if (std::string why = vexorun::WriteProblem(path); !why.empty()) return why;
  // The table is written beside its name first: that name must be possible too.
  plat::ReplacingFile probe;
  // The opening error's text is the reason. Abandon then drops the probe, so that, as declared, no
  // file is changed.
  if (!probe.Open(path)) return std::strerror(errno);
  probe.Abandon();
  return {};
}

bool IsSpecial(const std::string& path) { return plat::IsSpecialFile(path); }

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  // equivalent sets ec when either file is missing, and ec is checked so that this case gives
  // false.
  return std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), ec) && !ec;
}

}  // namespace vexocli

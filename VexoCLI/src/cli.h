#pragma once
#include <signal.h>
// The command-line runner: its options, exit codes, texts and output channels.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace vexocli {

enum ExitCode : int {
  kSuccess = 0,
  kCommandLine = 10,
  kModelFile = 30,
  kModelNotReady = 31,
  kFacility = 32,
  kEngine = 40,
  kOutput = 50,
  kInternal = 60,
  kInterrupted = 128,  // plus the signal: 130 SIGINT, 143 SIGTERM
};

inline constexpr int kMaxOptions = 32767;

// Every text the runner writes of its own.
namespace text {
inline constexpr const char* kUnrecognized = "Unrecognized or incomplete argument: %s";
inline constexpr const char* kBadOptions = "Invalid --options value: %s (expected an integer 0-%d)";
inline constexpr const char* kNoModel = "--model <path> is required";
inline constexpr const char* kNoResults = "--results <path> is required";
inline constexpr const char* kLogOpen = "Cannot open --log path for writing: %s: %s";
inline constexpr const char* kResultsIsModel = "--results path is the --model file; refused so that the model is kept";
inline constexpr const char* kLogIsModel = "--log path is the --model file; refused so that the model is kept";
inline constexpr const char* kLogIsResults = "--log path is the --results file; refused so that the results stay a table";
inline constexpr const char* kLogWrite = "Cannot write --log file %s: %s";
inline constexpr const char* kModelUnreadable = "Model file not found or not readable: %s";
inline constexpr const char* kReadErrors = "Model file %s has %d read error(s); a model read in part is not run";
inline constexpr const char* kNewerFormat = "Model was saved in file format %d%s%s; this VexoCLI reads file format %d and older";
inline constexpr const char* kFormatUnreadable =
    "Model file format information (format attribute on the root element) cannot be read";
inline constexpr const char* kParseFailed = "Failed to parse model file: %s";
inline constexpr const char* kIncomplete = "Model is incomplete (database import, weather file, or simulation parameters)";
inline constexpr const char* kParamsNotFound = "--params '%s' not found in model (its Params entries: %s)";
inline constexpr const char* kNoParams = "No usable Params entry found in model (specify --params or add one to the model)";
inline constexpr const char* kEmptyParams =
    "The output list '%s' names no output parameter: choose its outputs on the Parameters page of View > Show qorn5 "
    "in Vexo and save the project, or name another list with --params";
inline constexpr const char* kNoMoisture = "Option moisture (4) needs a database with moisture properties; '%s' has none";
inline constexpr const char* kNoMzm =
    "Option MZM (8192) needs the VexoNv natural ventilation component registered on this machine; it is not";
inline constexpr const char* kSimulationFailed = "Simulation failed";
inline constexpr const char* kResultsWrite = "Cannot write --results file %s: %s";
inline constexpr const char* kResultsNotWritable = "Cannot open --results path for writing: %s: %s";
inline constexpr const char* kNoZones = "No zones in simulation result log";
inline constexpr const char* kResaveFailed = "Cannot write --resave model %s: %s";
inline constexpr const char* kResaveIsLog = "--log path is the --resave file; refused so that the model stays a model";
inline constexpr const char* kInternalError = "Unexpected internal error";
inline constexpr const char* kNoParamsSelected = "No Params selected for output (should have failed earlier)";
// The usage line added to a refused command line, and the start of --help.
inline constexpr const char* kUsageLine =
    "Usage: VexoCLI --model <path> --results <path> [option...] | --model <path> --resave <path> | --help | --version";
// Info lines.
inline constexpr const char* kUsingParams = "Using Params '%s'";
inline constexpr const char* kResultWritten = "Result written to %s";
inline constexpr const char* kCompleted = "Simulation completed successfully";
// Warning lines.
inline constexpr const char* kWarning = "WARNING %s";
inline constexpr const char* kOtherLogLeftOut =
    "Output parameter '%s' of the list '%s' names the log of another project, which VexoCLI does not read; it is "
    "left out";
inline constexpr const char* kResaved = "Model resaved to %s";
}  // namespace text

struct CliOptions {
  std::string model;
  std::string results;
  std::string log;
  std::string params;
  std::string database;
  int options = -1;  // -1: keep the project's option word
  std::string resave;
  bool quiet = false;
  bool help = false;     // --help or -h: the usage, nothing run
  bool version = false;  // --version: the version, nothing run
  std::FILE* logFile = nullptr;
  bool logFailed = false;  // a line could not be written to the --log file
  int logErrno = 0;        // why
  // The --log file is emptied only when it is known to be none of the run's inputs: until
  // then its lines wait here.
  bool logHeld = false;
  bool logRefused = false;  // the --log path is an input: the file is left as it is
  bool logCreated = false;  // the --log file did not exist before this run
  bool logStream = false;   // the --log path is an open stream of the process (/dev/stdout)
  std::string logPending;
  std::vector<std::filesystem::path> inputs;  // the run's inputs as far as they are known
};

// Reads the arguments in order; false with the text of the first fault. --help, -h and
// --version in the place of an option end the reading with true.
bool ParseCommandLine(int argc, const char* const* argv, CliOptions& options, std::string& message);
// The answer to --help: the usage line, every option and the exit codes.
std::string HelpText();
// The answer to --version.
std::string VersionText();

// The two output channels of the process. Info lines go to the --log file when one is open,
// else to standard output unless quiet; error lines always go to standard error.
void SetChannels(CliOptions* options);
void Info(const std::string& line);
// Model and engine texts are Windows-1252; the terminal and the log file get UTF-8.
void InfoCp1252(const char* line);
void Error(int code, const std::string& text);
// A further line of the error above (indented), on the error channel.
void ErrorDetail(const std::string& text);
// A line about a result the run leaves out (an output name that matches nothing): on the error
// channel whatever --quiet says, and in the --log file with the info lines.
void Warning(const std::string& text);
// Empties the held --log file and writes the lines that waited; false when that fails.
bool ReleaseLog(CliOptions& options);
// A write to the --log file failed: the first failure's reason (errno) is kept.
void NoteLogFailure(CliOptions& options);

// Paths given on the command line may use either separator.
std::string NormalizeSeparators(std::string path);
// True when both texts name the same file (also through links); false when either is missing.
bool SameFile(const std::string& a, const std::string& b);
// True when both texts name the same file, whether it exists yet or not.
bool SamePath(const std::string& a, const std::string& b);
// Why the results table cannot be written at `path` ("" when it can); changes no file.
std::string ResultsProblem(const std::string& path);
// True for a FIFO, device, socket or folder: reading or writing one could wait for ever.
bool IsSpecial(const std::string& path);

// SIGINT and SIGTERM remove the files named below and end the process with 128 + the signal
// and an error line. The engine files and lock are named only while this run holds them;
// the temp file while the results table is written beside its name.
void InstallInterruptHandler();
void SetInterruptFiles(const std::vector<std::filesystem::path>& files);
void SetInterruptFile(const std::filesystem::path& temp);
// An interrupt also writes its error line into this run's --log file (none: null).
void SetInterruptLog(const CliOptions* options);
// Holds SIGINT and SIGTERM back while it lives, so that the handler never sees a list or the
// held log lines half changed.
class HoldInterrupts {
 public:
  HoldInterrupts();
  ~HoldInterrupts();
  HoldInterrupts(const HoldInterrupts&) = delete;
  HoldInterrupts& operator=(const HoldInterrupts&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace vexocli

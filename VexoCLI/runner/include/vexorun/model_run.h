#pragma once
// The runners' shared steps: read a project file, complete it from the components database,
// check its weather and settings, set up the engine, run it and write the hourly values of an
// output selection. The command-line and the batch runner differ only in the settings below.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "qorn5/hourtable.h"
#include "qorn5/parmlist.h"
#include "qorn5/qorn5.h"
#include "zandb5/import.h"
#include "zandb5/zandb.h"

class Building;
class Params;
class STEPaggr;
class ZanProject;
class ZanTotalModel;

namespace vexorun {

// Info lines of the completion steps.
namespace text {
inline constexpr const char* kOptionsOverride = "--options %d overrides model options %d";
inline constexpr const char* kNoDatabase =
    "Database not found: %s (tried the model's stored path, the model's own folder, and --database if given)";
inline constexpr const char* kImportFailed = "Database import failed";
inline constexpr const char* kStandardDatabase =
    "Database recorded in the model was not found at '%s'; using the program's standard database '%s'";
inline constexpr const char* kNoWeather = "Missing or unreadable weather file: %s";
inline constexpr const char* kClimateWeather =
    "Weather file recorded in the model was not found at '%s'; using the program's weather file '%s'";
inline constexpr const char* kUnreadableWeather = "Weather file %s cannot be read: %s";
inline constexpr const char* kNoSite = "Building has no Site (no weather data selected)";
// Said in the main program's terms: a project made elsewhere (a drawing's import) has no period yet.
inline constexpr const char* kBadSettings =
    "Simulation period and time steps missing or invalid (Tstep/StartTime/EndTime of the ZanProject): set them on "
    "the Options page of View > Show qorn5 in Vexo, press Save Options and save the project";
inline constexpr const char* kDatabaseNotOpened = "Database not found or not readable: %s";
inline constexpr const char* kBadTstep = "ZanProject: Tstep %d is outside 1 to %d time steps per hour";
inline constexpr const char* kBadDate = "ZanProject: %s '%s' is not a date (year.month.day)";
inline constexpr const char* kBadYear = "ZanProject: %s '%s' has the year %lld, outside %d to %d";
inline constexpr const char* kEndBeforeStart = "ZanProject: EndTime '%s' lies in a year before StartTime '%s'";
inline constexpr const char* kTooManyYears = "ZanProject: StartTime '%s' to EndTime '%s' spans more than %d years";
inline constexpr const char* kPeriodWraps =
    "ZanProject: StartTime '%s' is after EndTime '%s' in one year: the run goes from the start to the end of the "
    "year, then from 1 January to the end date (%d days)";
inline constexpr const char* kEngineFilesBusy =
    "Another run of this project is in progress: its result files %s are in use";
inline constexpr const char* kNotWritable = "%s %s cannot be written: %s";
inline constexpr const char* kSameFile = "%s %s is the same file as the %s; refused so that it is kept";
inline constexpr const char* kEngineFileName =
    "%s %s is named as a run's engine file (.g97, .s97 or .g97.lock); refused so that no run loses its files";
}  // namespace text

// The largest number of time steps per hour a project may ask for (as the settings accept).
inline constexpr int kMaxTstep = 4096;
// Years a project period may lie in: from the first measured weather years to the end of the
// climate projections. A run writes one pair of result files a year, named by the year's last
// two digits, so a period spans at most a hundred years.
inline constexpr int kFirstYear = 1900;
inline constexpr int kLastYear = 2100;
inline constexpr int kMaxExtraYears = 99;

enum class LoadStatus { kLoaded, kUnreadable, kNewerFormat, kFormatUnreadable, kParseFailed, kReadErrors };

struct LoadResult {
  LoadStatus status = LoadStatus::kLoaded;
  int format = 0;       // the file's format number (newer format)
  std::string version;  // the writing program's version text, may be empty
  // kReadErrors and kParseFailed: the reader's messages (Windows-1252), each naming the file,
  // the line and the entity; a model with read errors is not whole and is never run.
  std::vector<std::string> messages;
};

// A file the run reads or writes, with the name its messages give it ("model", "database").
struct RunFile {
  std::string role;
  std::filesystem::path path;
};

struct PrepareSettings {
  int options = -1;              // -1: the project's own option word
  std::string databaseOption;    // a further database to try (UTF-8), empty for none
  bool searchDatabase = true;    // false: the recorded path only
  bool climateFolder = true;     // a missing weather file is looked for beside the program
  bool weatherBesideModel = false;  // a relative weather path is read from the model's folder
  zandb::ImportHost host;        // moistureLayers is set from the option word
  // The engine's host interfaces (none: a silent run).
  Qorn5Progress* progress = nullptr;
  Qorn5Dialog* dialog = nullptr;
  std::string* remainingText = nullptr;
  std::function<void(const char* cp1252)> line;  // info lines, may be empty
};

enum class WriteStatus { kWritten, kNoZones, kFailed };

// Held while a run owns the engine files of a project (<folder><name>.g97 and .s97, named from
// the model's path text): another run of the same project, in any program, is refused instead
// of removing or reading those files. An advisory lock on "<name>.g97.lock" beside them, removed
// when released.
class EngineFilesLock {
 public:
  enum class Result { kHeld, kBusy, kError };
  EngineFilesLock() = default;
  ~EngineFilesLock() { Release(); }
  EngineFilesLock(const EngineFilesLock&) = delete;
  EngineFilesLock& operator=(const EngineFilesLock&) = delete;

  // Holds the lock of the model's engine files; `problem` says why not (kBusy: another run).
  Result Acquire(const std::string& modelPathText, std::string* problem);
  void Release();
  bool Held() const { return fd_ >= 0; }
  // The lock file of a model: "<name>.g97.lock", or a short name of the same ending beside it
  // when that name would be longer than a file name may be.
  static std::filesystem::path PathFor(const std::string& modelPathText);

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

class ModelRun {
 public:
  // `messages` receives the model's own messages (Windows-1252), may be null.
  explicit ModelRun(void (*messages)(const char*));
  ~ModelRun();
  ModelRun(const ModelRun&) = delete;
  ModelRun& operator=(const ModelRun&) = delete;

  // Reads the file (path as the file system names it) into a fresh model.
  LoadResult Load(const std::string& path);
  // Database import, building set-up, weather and engine checks; true when ready to run.
  bool Prepare(const PrepareSettings& settings);
  // The import again, after elements of the model changed; then every building set up again.
  bool Reimport();
  bool SetupEngine(ZanProject* project);

  // One engine run under the model's current name; true when complete (results readable).
  // The run holds the engine files of that name (a lock beside them) until the next run or
  // the end of this object; when another run holds them it refuses (EngineFilesBusy). A run
  // that fails leaves no engine file behind.
  bool Simulate();
  bool EngineFilesBusy() const { return busy_; }
  // The output selection the next runs write: its names that match no output of a run are
  // warnings, and a run of which none matches stops before its period (OutputsMatchNothing).
  void SelectOutputs(Params* selected);
  bool OutputsMatchNothing() const { return engine_->outputsMatchNothing; }
  // The last run stopped on a value of the model no run can take, named before its period.
  bool ModelNotReady() const { return engine_->modelNotReady; }
  // Lets go of the last run's engine files (its log and its lock), so that another run of the
  // same name may start; a host that keeps its window open after a run calls it when done.
  void EndRun();
  // Why the last Prepare, CheckOutputs or Simulate failed, when the reason is known; else empty.
  const std::string& Problem() const { return problem_; }
  // Set by Prepare when the program's standard database stood in for a missing one: says which file.
  const std::string& DatabaseNote() const { return databaseNote_; }

  // What a run reads: the model, the database and every weather file (those that are known).
  std::vector<RunFile> Inputs() const;
  // The same for a model only read (not completed): the database the model records (found as
  // a run finds it, `databaseOption` too) and every site's weather file, where they are.
  std::vector<RunFile> RecordedInputs(const std::string& databaseOption) const;
  // The engine's files of a run under the model's current name.
  std::vector<RunFile> EngineFiles() const;
  // Before a run: every output (the engine's files and `outputs`) can be written and none is
  // an input or another output. False with Problem() naming the file and the fault.
  bool CheckOutputs(const std::vector<RunFile>& outputs);
  // The run's hourly values of `selected` as a year table.
  WriteStatus WriteResults(std::ostream& out, Params* selected, DecimalMark mark, const char* title);

  ZanTotalModel* Model() const { return model_.get(); }
  qorn5& Engine() { return *engine_; }
  ZanDB& Database() { return db_; }
  const std::string& DatabasePath() const { return database_; }
  // The building the engine simulates: the first one marked current, else the last one.
  Building* SimulatedBuilding() const;

 private:
  void ReadBuildings();
  bool InitializeBuildings(bool report);
  static void OnModelMessage(const char* text);
  bool LockEngineFiles();
  void UnlockEngineFiles();
  void RemoveEngineFiles();

  std::unique_ptr<ZanTotalModel> model_;
  STEPaggr* buildings_ = nullptr;
  ZanDB db_;
  std::unique_ptr<qorn5> engine_;
  ParameterList list_;
  HourTable table_;
  ParmList parms_;
  std::string database_;
  PrepareSettings settings_;
  void (*messages_)(const char*) = nullptr;
  std::vector<std::string>* collecting_ = nullptr;  // read messages while a load runs
  EngineFilesLock lock_;
  bool busy_ = false;
  std::string problem_;
  std::string databaseNote_;
};

// A file that can be opened for reading (not a folder).
bool Readable(const std::string& path);
// Why `path` cannot be written ("" when it can); an existing file is not changed.
std::string WriteProblem(const std::filesystem::path& path);
// True when both name the same file, whether it exists yet or not (links followed).
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);
// True for a name a run gives its engine files or their lock (".g97", ".s97", ".g97.lock"):
// a run of that project would remove or lock it, and writing it would spoil that run.
bool IsEngineFileName(const std::filesystem::path& path);
// The extensions read and written as XML.
bool IsXmlExtension(const std::string& path);

}  // namespace vexorun

// The runners' shared steps: load, complete from the database, check, set up, run, write.
#include "vexorun/model_run.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "koda/probe.h"
#include "koda/step.h"
#include "koda/stepaggr.h"
#include "platform/datadir.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "qorn5/model_hints.h"
#include "zanmdl/calendar.h"
#include "zanmdl/entities.h"
#include "zanmdl/finishes.h"
#include "zanmdl/weather.h"

namespace vexorun {

namespace {

bool ReadablePath(const std::filesystem::path& path) {
  // A FIFO or device would keep the open waiting; a folder reads nothing.
  if (plat::IsSpecialFile(path)) return false;
  std::ifstream in(path, std::ios::binary);
  return in.good();
}

// A whole number as "%d" reads one (blanks, a sign, digits), held whole up to the limits of a
// long long; false when there are no digits.
bool ReadWhole(const char*& p, long long& v) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (*p < '0' || *p > '9') return false;
  v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    const int digit = *p - '0';
    v = v > (LLONG_MAX - digit) / 10 ? LLONG_MAX : v * 10 + digit;
  }
  if (negative) v = -v;
  return true;
}

// "year.month.day". `numbers` tells whether the text gives three numbers; the year is kept as
// written, so that a year no run can have is named rather than wrapped.
struct Date {
  long long year = 0;
  int month = 0, day = 0;
  bool numbers = false;
};
Date ParseDate(const char* text) {
  Date d;
  long long v[3] = {};
  const char* p = text ? text : "";
  d.numbers = ReadWhole(p, v[0]) && *p++ == '.' && ReadWhole(p, v[1]) && *p++ == '.' && ReadWhole(p, v[2]);
  if (!d.numbers) return d;
  d.year = v[0];
  d.month = static_cast<int>(std::clamp<long long>(v[1], -1, 99));
  d.day = static_cast<int>(std::clamp<long long>(v[2], -1, 99));
  return d;
}

// The program's own database for a project that names it by its file name and has no copy of
// it where it points or beside it (a copy of the installed example): empty for any other name.
std::string StandardInstead(const std::string& recorded) {
  const std::filesystem::path standard = plat::StandardDatabase();
  const plat::PathParts parts = plat::SplitPath(recorded);
  if (recorded.empty() || !plat::EqualNoCase(parts.name + parts.extension, plat::TextFromPath(standard.filename())))
    return {};
  const std::string path = plat::TextFromPath(standard);
  return Readable(path) ? path : std::string();
}

// The model as the main program completes it when it shows it (after its set-up): a finish on every side of the
// elements' faces, oriented to the sides when its view setting "AutoFaceside" (in the main
// program's own profile) says so, as the main program orients them.
void CompleteAsTheMainProgram(ZanTotalModel* model) {
  const plat::Profile mainProgram("Kelvara", "ZanView");
  zanmdl::CompleteModelFinishes(model, mainProgram.GetProfileInt("ViewSettings", "AutoFaceside", 1) != 0);
}

bool YearInRange(const Date& d) { return d.year >= kFirstYear && d.year <= kLastYear; }

// The reader's messages while a load runs; each goes on to the host's callback as well.
std::vector<std::string>* g_loadMessages = nullptr;
void (*g_loadForward)(const char*) = nullptr;
void CollectLoadMessage(const char* text) {
  if (g_loadMessages && text) g_loadMessages->emplace_back(text);
  if (g_loadForward) g_loadForward(text);
}

bool ValidDate(const Date& d) {
  return YearInRange(d) && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= Calendar(static_cast<int>(d.year)).DaysInMonth(d.month - 1);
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

std::string WriteProblem(const std::filesystem::path& named) {
  // An open stream of the process (/dev/stdout) is written straight to.
  if (const int fd = plat::StreamDescriptor(named); fd >= 0) {
    const int mode = ::fcntl(fd, F_GETFL);
    return mode >= 0 && (mode & O_ACCMODE) != O_RDONLY ? std::string() : std::string("the stream is not open for writing");
  }
  // A link is written through: the file checked is the one it leads to.
  const std::filesystem::path path = plat::WriteTarget(named);
  if (path.empty()) return std::strerror(ELOOP);
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(status)) return "it is a folder";
  if (plat::IsSpecialFile(path)) return "it is not a regular file";
  if (std::filesystem::exists(status)) {
    // A file its owner protected is not replaced, also when an administrator runs the runner.
    if (plat::WriteProtected(path)) return std::strerror(EACCES);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);  // never truncated here
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return {};
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  ::unlink(path.c_str());
  return {};
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec) && !ec) return true;
  std::error_code ea, eb;
  const auto pa = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ea), ea);
  const auto pb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, eb), eb);
  return !ea && !eb && pa == pb;
}

bool IsEngineFileName(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  auto endsWith = [&](const char* tail) {
    const std::size_t n = std::strlen(tail);
    return name.size() > n && plat::EqualNoCase(name.substr(name.size() - n), tail);
  };
  return endsWith(".g97") || endsWith(".s97") || endsWith(".g97.lock");
}

bool IsXmlExtension(const std::string& path) {
  const std::string ext = plat::SplitPath(path).extension;
  return plat::EqualNoCase(ext, ".vexoxml") || plat::EqualNoCase(ext, ".zanxml") || plat::EqualNoCase(ext, ".xml");
}

ModelRun::ModelRun(void (*messages)(const char*))
    : model_(std::make_unique<ZanTotalModel>(messages)), engine_(std::make_unique<qorn5>()), messages_(messages) {}

ModelRun::~ModelRun() {
  UnlockEngineFiles();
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
    // The reader's messages are kept: a model read with errors is reported with them.
    const StepMessageFn own = model_->Message();
    g_loadMessages = &r.messages;
    g_loadForward = messages_;
    model_->Message(&CollectLoadMessage);
    result = xml ? model_->ReadXml() : model_->Read(true);
    model_->Message(own);
    g_loadMessages = nullptr;
    g_loadForward = nullptr;
  }
  // Missing instances, references that lead nowhere or a cut file: what was read is not the
  // project, and a run of it would give other results as if nothing were wrong.
  if (result < 0)
    r.status = LoadStatus::kParseFailed;
  else if (result > 0)
    r.status = LoadStatus::kReadErrors;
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
    if (!report) return;
    if (problem_.empty()) problem_ = text;
    if (settings_.line) settings_.line(text.c_str());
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
      std::string tried, why;
      const std::string path =
          FindWeatherFile(stored, model_->Name(), settings_.weatherBesideModel, settings_.climateFolder, &tried, &why);
      if (!path.empty()) {
        if (path != stored) site->WeatherFile(path.c_str());
        // Found elsewhere than first looked for: the Climate folder's file, said as such.
        if (report && path != tried && settings_.line)
          settings_.line(plat::Format(text::kClimateWeather, tried.c_str(), path.c_str()).c_str());
        // A damaged file (cut short, days out of order, values no weather has) is named with
        // its fault before the run.
        Weather weather(site);
        if (weather.Open(nullptr, path.c_str()) < 0 && !weather.Problem().empty()) {
          line(weather.Problem());
          found = false;
        }
      } else if (!why.empty()) {
        // A file that is there but cannot be read is not replaced by another of its name.
        line(plat::Format(text::kUnreadableWeather, tried.c_str(), why.c_str()));
        found = false;
      } else {
        line(plat::Format(text::kNoWeather, tried.c_str()));
        found = false;
      }
    } else if (b == current) {
      line(text::kNoSite);
      found = false;
    }
    // A zone of the simulated building that holds no room cannot be set up: the project is
    // not ready, named before the run.
    if (b == current)
      for (STEPlist* z = b->HasThermalZones()->First(); z; z = z->next) {
        auto* zone = z->value.inst && z->value.inst->IsKindOf(ThermalZone::kType) ? static_cast<ThermalZone*>(z->value.inst)
                                                                                   : nullptr;
        bool rooms = false;
        for (STEPlist* r = zone && zone->ComposedOf() ? zone->ComposedOf()->First() : nullptr; r && !rooms; r = r->next)
          rooms = r->value.inst && r->value.inst->IsKindOf(Space::kType);
        if (zone && !rooms) {
          line(qorn5hints::NoRooms(zone));
          found = false;
        }
      }
  }
  return found;
}

bool ModelRun::Prepare(const PrepareSettings& settings) {
  settings_ = settings;
  problem_.clear();
  databaseNote_.clear();
  // The first problem is kept for the host's own message.
  auto line = [this](const std::string& text) {
    if (problem_.empty()) problem_ = text;
    if (settings_.line) settings_.line(text.c_str());
  };
  auto* project = static_cast<ZanProject*>(model_->FindFirst(ZanProject::kType));
  if (!project) {
    line(text::kBadSettings);
    return false;
  }
  if (settings_.options >= 0) {
    if (settings_.line) settings_.line(plat::Format(text::kOptionsOverride, settings_.options, project->Options()).c_str());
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
    const std::string recorded = search.database;
    if (!zandb::FindDatabase(search)) {
      const std::string standard = search.option.empty() ? StandardInstead(recorded) : std::string();
      if (standard.empty()) {
        problem_.clear();
        line(plat::Format(text::kNoDatabase, recorded.c_str()));
        return false;
      }
      databaseNote_ = plat::Format(text::kStandardDatabase, recorded.c_str(), standard.c_str());
      search.database = standard;
    }
  } else if (!Readable(search.database)) {
    if (const std::string standard = StandardInstead(search.database); !standard.empty()) {
      databaseNote_ = plat::Format(text::kStandardDatabase, search.database.c_str(), standard.c_str());
      search.database = standard;
    }
  }
  if (!databaseNote_.empty() && settings_.line) settings_.line(databaseNote_.c_str());
  database_ = search.database;
  project->Database(database_.c_str());

  // Moisture layers only for a run with moisture in the constructions: a run without it
  // needs no moisture rows.
  settings_.host.moistureLayers = (project->Options() & 4) != 0;
  std::string path = database_;
  const zandb::ImportResult imported = zandb::ImportDatabase(model_.get(), db_, path, settings_.host);
  if (!imported.opened || imported.undefined > 0 || !imported.problems.empty()) {
    if (!imported.opened) line(plat::Format(text::kDatabaseNotOpened, database_.c_str()));
    for (const std::string& problem : imported.problems) line(problem);
    line(text::kImportFailed);
    return false;
  }

  // The import took the model over; the list of buildings is read again after it.
  ReadBuildings();
  const bool found = InitializeBuildings(true);
  CompleteAsTheMainProgram(model_.get());
  // Values no run can have are named before anything runs.
  const int steps = project->Tstep();
  if (steps > kMaxTstep) line(plat::Format(text::kBadTstep, steps, kMaxTstep));
  const char* startText = project->StartTime().c_str();
  const char* endText = project->EndTime().c_str();
  for (const auto& [name, value] : {std::pair{"StartTime", startText}, {"EndTime", endText}}) {
    // A period never set (a drawing's import) is missing, not wrong: said below where it is set.
    if (!*value) continue;
    const Date d = ParseDate(value);
    if (d.numbers && !YearInRange(d))
      line(plat::Format(text::kBadYear, name, value, d.year, kFirstYear, kLastYear));
    else if (!ValidDate(d))
      line(plat::Format(text::kBadDate, name, value));
  }
  const Date start = ParseDate(startText), end = ParseDate(endText);
  if (ValidDate(start) && ValidDate(end)) {
    if (end.year < start.year)
      line(plat::Format(text::kEndBeforeStart, endText, startText));
    else if (end.year - start.year > kMaxExtraYears)
      line(plat::Format(text::kTooManyYears, startText, endText, kMaxExtraYears + 1));
  }
  if (!SetupEngine(project)) {
    line(text::kBadSettings);
    return false;
  }
  // The engine runs such a period round the end of the year; the run's lines say so.
  const qorn5& e = *engine_;
  if (e.extraYears == 0 && e.firstDay > e.lastDay && settings_.line) {
    const int days = Calendar(e.firstYear).Days() - e.firstDay + 1 + e.lastDay;
    settings_.line(plat::Format(text::kPeriodWraps, startText, endText, days).c_str());
  }
  return found;
}

bool ModelRun::Reimport() {
  std::string path = database_;
  const zandb::ImportResult imported = zandb::ImportDatabase(model_.get(), db_, path, settings_.host);
  if (!imported.opened) return false;
  ReadBuildings();
  InitializeBuildings(false);
  CompleteAsTheMainProgram(model_.get());
  return true;
}

bool ModelRun::SetupEngine(ZanProject* project) {
  qorn5& e = *engine_;
  e.model = model_.get();
  if (!project || project->Tstep() < 1 || project->Tstep() > kMaxTstep) return false;
  e.progress = settings_.progress;
  e.dialog = settings_.dialog;
  e.remainingText = settings_.remainingText;
  e.view = nullptr;
  // The runners ask nothing: a batch runs on while no one watches it.
  e.unattended = true;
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
  if (!ValidDate(start) || !ValidDate(end) || end.year < start.year || end.year - start.year > kMaxExtraYears)
    return false;
  e.firstYear = static_cast<int>(start.year);
  e.extraYears = static_cast<int>(end.year - start.year);
  e.firstDay = Calendar(e.firstYear).nDay(start.month, start.day);
  e.lastDay = Calendar(static_cast<int>(end.year)).nDay(end.month, end.day);
  e.Tlim0 = 24;
  e.Tlim1 = 26;
  e.Tlim2 = 27;
  e.Tlim3 = 20;
  e.logCategories = 15;
  return true;
}

std::vector<RunFile> ModelRun::Inputs() const {
  std::vector<RunFile> in;
  in.push_back({"model", plat::PathFromText(model_->Name())});
  if (!database_.empty()) in.push_back({"database", plat::PathFromText(database_)});
  for (STEPlist* n = buildings_ ? buildings_->First() : nullptr; n; n = n->next) {
    auto* b = static_cast<Building*>(n->value.inst);
    if (Site* site = b ? b->LocatedOnSite() : nullptr)
      if (*site->WeatherFile().c_str()) in.push_back({"weather file", plat::PathFromText(site->WeatherFile().c_str())});
  }
  return in;
}

std::vector<RunFile> ModelRun::RecordedInputs(const std::string& databaseOption) const {
  std::vector<RunFile> in{{"model", plat::PathFromText(model_->Name())}};
  if (!databaseOption.empty()) in.push_back({"database", std::filesystem::path(databaseOption)});
  if (auto* project = static_cast<ZanProject*>(model_->FindFirst(ZanProject::kType))) {
    zandb::DatabaseSearch search;
    search.database = zandb::ResolveRecordedPath(project->Database().c_str(), model_->Name());
    search.modelFile = model_->Name();
    search.option = plat::PathTextFromUtf8(databaseOption);
    if (!search.database.empty()) in.push_back({"database", plat::PathFromText(search.database)});
    if (zandb::FindDatabase(search)) in.push_back({"database", plat::PathFromText(search.database)});
    else if (const std::string standard = StandardInstead(search.database); !standard.empty())
      in.push_back({"database", plat::PathFromText(standard)});
  }
  for (STEPheader* h = model_->Inst(); h; h = h->NextHead())
    if (h->Type() == Site::kType)
      if (const std::string stored = static_cast<Site*>(h)->WeatherFile().c_str(); !stored.empty()) {
        std::string tried;
        const std::string found = FindWeatherFile(stored, model_->Name(), settings_.weatherBesideModel, true, &tried);
        in.push_back({"weather file", plat::PathFromText(found.empty() ? stored : found)});
      }
  return in;
}

std::vector<RunFile> ModelRun::EngineFiles() const {
  const plat::PathParts parts = plat::SplitPath(model_->Name());
  const std::string base = parts.folder + parts.name;
  std::vector<RunFile> out;
  for (const char* ext : {".g97", ".s97"}) out.push_back({"result file", plat::PathFromText(base + ext)});
  // A run over further years writes one pair per year.
  const int years = engine_->extraYears > 0 ? std::min(engine_->extraYears, 99) : -1;
  for (int y = 0; y <= years; ++y)
    for (const char* ext : {".g97", ".s97"})
      out.push_back({"result file", plat::PathFromText(base + plat::Format("#%02d", y) + ext)});
  return out;
}

bool ModelRun::CheckOutputs(const std::vector<RunFile>& outputs) {
  problem_.clear();
  std::vector<RunFile> all = EngineFiles();
  all.insert(all.end(), outputs.begin(), outputs.end());
  const std::vector<RunFile> inputs = Inputs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const RunFile& o = all[i];
    const std::string name = plat::TextFromPath(o.path);
    for (const RunFile& in : inputs)
      if (SameFile(o.path, in.path)) {
        problem_ = plat::Format(text::kSameFile, o.role.c_str(), name.c_str(), in.role.c_str());
        return false;
      }
    for (std::size_t j = i + 1; j < all.size(); ++j)
      if (SameFile(o.path, all[j].path)) {
        problem_ = plat::Format(text::kSameFile, o.role.c_str(), name.c_str(), all[j].role.c_str());
        return false;
      }
  }
  // Written only after the lock is held: a probe never touches another run's files.
  if (!LockEngineFiles()) return false;
  for (const RunFile& o : all)
    if (const std::string why = WriteProblem(o.path); !why.empty()) {
      problem_ = plat::Format(text::kNotWritable, o.role.c_str(), plat::TextFromPath(o.path).c_str(), why.c_str());
      return false;
    }
  return true;
}

std::filesystem::path EngineFilesLock::PathFor(const std::string& modelPathText) {
  const plat::PathParts parts = plat::SplitPath(modelPathText);
  std::filesystem::path path = plat::PathFromText(parts.folder + parts.name + ".g97.lock");
  if (path.filename().string().size() <= NAME_MAX) return path;
  // The same name gives the same short name, so every run of the project finds its lock.
  unsigned long long hash = 14695981039346656037ULL;
  for (const unsigned char ch : path.filename().string()) hash = (hash ^ ch) * 1099511628211ULL;
  return path.parent_path() / plat::Format(".%016llx.g97.lock", hash);
}

EngineFilesLock::Result EngineFilesLock::Acquire(const std::string& modelPathText, std::string* problem) {
  const plat::PathParts parts = plat::SplitPath(modelPathText);
  const std::filesystem::path path = PathFor(modelPathText);
  if (fd_ >= 0 && path == path_) return Result::kHeld;
  Release();
  const std::string files = parts.folder + parts.name + ".g97/.s97";
  // The lock file goes when its run ends; a run that opened it just before then finds another
  // file under the name and tries again.
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      // The file that failed is named: the lock, not the result file it guards.
      if (problem)
        *problem = plat::Format(text::kNotWritable, "lock file", plat::TextFromPath(path).c_str(), std::strerror(errno));
      return Result::kError;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      if (problem) *problem = plat::Format(text::kEngineFilesBusy, files.c_str());
      return Result::kBusy;
    }
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      fd_ = fd;
      path_ = path;
      return Result::kHeld;
    }
    ::close(fd);
  }
  if (problem) *problem = plat::Format(text::kEngineFilesBusy, files.c_str());
  return Result::kBusy;
}

void EngineFilesLock::Release() {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

bool ModelRun::LockEngineFiles() {
  const EngineFilesLock::Result result = lock_.Acquire(model_->Name(), &problem_);
  busy_ = result == EngineFilesLock::Result::kBusy;
  return result == EngineFilesLock::Result::kHeld;
}

void ModelRun::UnlockEngineFiles() { lock_.Release(); }

void ModelRun::EndRun() {
  table_.CleanUp();
  UnlockEngineFiles();
}

void ModelRun::RemoveEngineFiles() {
  std::error_code ec;
  for (const RunFile& f : EngineFiles()) std::filesystem::remove(f.path, ec);
  const plat::PathParts parts = plat::SplitPath(model_->Name());
  std::filesystem::remove(plat::PathFromText(parts.folder + parts.name + "#pv.g97"), ec);
}

void ModelRun::SelectOutputs(Params* selected) {
  engine_->outputLists.clear();
  if (selected) engine_->outputLists.push_back(selected);
  engine_->outputsRequired = selected != nullptr;
}

bool ModelRun::Simulate() {
  // The last run's log is let go before the engine writes the next one.
  table_.CleanUp();
  if (!CheckOutputs({})) return false;
  if (!engine_->Simulation()) {
    // Half a year of results (a full disk, a stop) must not pass for a run's results.
    RemoveEngineFiles();
    // The engine's reason, on one line.
    problem_ = engine_->failure;
    for (char& ch : problem_)
      if (ch == '\n' || ch == '\r') ch = ' ';
    return false;
  }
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
  // A period into further years left one log a year: their days follow the first year's.
  for (int y = 1; y <= engine_->extraYears && out; ++y) {
    HourTable later;
    if (later.Prepare(model_->Name(), engine_->firstYear + y) < 0) return WriteStatus::kFailed;
    list_.OpenLog(later.Log());
    later.Decimal(mark);
    later.DumpDays(out, list_, nullptr);
    list_.CloseLog();
  }
  return out ? WriteStatus::kWritten : WriteStatus::kFailed;
}

}  // namespace vexorun

#pragma once
// The binary result files of a run: the hourly log (".g97") and the daily statistics
// (".s97"). Both share one layout: a 9-byte magic, a header of 367 words (entry count, then
// the record number of every day of the year), the options block, the parameter table and
// the day records. The files are read back as outside input: every count, record number and
// text taken from them is checked before use.
//
// The engine writes through the SimBuilding forms; the plain record forms under them
// (CreateFrom, Save(values, hour), SaveDay(blocks)) take prepared rows and values, so other
// writers and tests need no building.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "qorn5/api.h"
#include "qorn5/params.h"

class SimBuilding;
class SimFace;
class TX;

static_assert(std::endian::native == std::endian::little, "the result files are little-endian");

// One row of a file's parameter table (72 bytes).
struct QORN5_API LogEntry {
  char id[64] = {};
  int16_t group = 0;
  int16_t decimals = 0;
  int32_t divisor = 0;

  const char* Id() const { return id; }
  // Copies at most 63 characters; the rest of the field is zeroed.
  void Id(const char* text);
};
static_assert(sizeof(LogEntry) == 72, "a parameter row is 72 bytes");

// The kinds of object the hourly log names its parameters after.
enum class LogObject { kZone, kFace, kWindoor };
// The text a log entry names an object by: a zone's identifier with "(" and ")" as "[" and "]",
// a face's or a window's (door's, opening's) identifier as it is.
QORN5_API std::string LogObjectText(LogObject kind, const char* id);
// An output list entry (a log entry identifier) that names the object `from` of `kind`, for the
// object renamed `to`: the entry the log will then hold (cut as the log cuts it). Empty when the
// entry names another object, or a parameter of another project's log ("model@...").
QORN5_API std::string RenamedLogEntry(const char* entry, LogObject kind, const char* from, const char* to);

// Options block of the header (96 bytes).
struct QORN5_API SimOptions {
  int32_t year = 0;
  int32_t tstep = 0;
  int16_t optimized = 0;
  int16_t longwave = 0;  // bit 0 between surfaces, bit 1 to the sky, bit 2 latent heat
  int16_t sundist = 0;   // bit 0 sun distribution, bit 1 moisture
  int16_t radModel = 0;
  char building[64] = {};
  float tlim[4] = {21.0f, 24.0f, 26.0f, 20.0f};

  void Building(const char* text);  // at most 63 characters
};
static_assert(sizeof(SimOptions) == 96, "the options block is 96 bytes");

// One zone's block of a statistics day record (152 bytes).
struct StatZoneBlock {
  float balance[11] = {};  // Wh: heating, cooling, infiltration, venting, sun, people,
                           // equipment, lighting, transmission, mixing, ventilation
  float top = 0, airChange = 0, relHumid = 0, co2 = 0, paq = 0;  // day means
  float floorHeat = 0, floorCool = 0, hpHeat = 0, hpElec = 0;   // Wh
  float centralHpHeat = 0, centralHpPower = 0, centralCool = 0, centralCoolPower = 0;
  int16_t hours[4] = {};  // above the three upper thresholds, at or below the lower one
  float unit[12] = {};    // ventilation-system sums
};
static_assert(sizeof(StatZoneBlock) == 152, "a zone block is 152 bytes");

class QORN5_API BaseLogFile {
 public:
  static constexpr int kDays = 366;
  static constexpr int kHeaderWords = kDays + 1;
  static constexpr int kMaxEntries = 32767;
  static constexpr long kMagicSize = 9;
  static constexpr long kHeaderOffset = 9;
  static constexpr long kOptionsOffset = kHeaderOffset + kHeaderWords * 2;  // 743
  static constexpr long kTableOffset = kOptionsOffset + 96;                  // 839
  enum Kind { kStat = 0, kLog = 1 };

  BaseLogFile() = default;
  virtual ~BaseLogFile();
  BaseLogFile(const BaseLogFile&) = delete;
  BaseLogFile& operator=(const BaseLogFile&) = delete;

  bool Create(const std::string& path, int entries, int recordSize, const char* extension, int year);
  bool Open(const std::string& path, const char* extension, int year);
  // False when the final header of a written file could not be stored.
  bool Close();
  // A new file's header on disk names the days to come: day (first + k - 1) mod yearDays + 1
  // gets record k, as the records are written in that order. A run that is killed leaves a
  // file that tells where its results end; Close writes the days actually saved.
  bool DeclarePeriod(int firstDay, int days, int yearDays);
  bool Read(int day);
  // Later reads fetch only bytes [first, first + count) of each day record (the whole record
  // with count 0); the rest of the record buffer then holds no day's values.
  void ReadPart(int first, int count);
  bool ReadLogEntry(LogEntry& entry);
  bool WriteLogEntry(const LogEntry& entry);
  LogEntry& Entry(int i) { return table_[static_cast<std::size_t>(i)]; }
  const LogEntry& Entry(int i) const { return table_[static_cast<std::size_t>(i)]; }
  int FindPos(const char* id) const;
  int FirstDn() const;
  int LastDn() const;
  void GetOptions(std::string& out) const;

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Model() const { return model_; }
  const std::string& Path() const { return folder_; }
  void Path(const std::string& fullPath);  // keeps the folder of a full path
  SimOptions& Options() { return options_; }
  const SimOptions& Options() const { return options_; }
  SimOptions* OptionsPtr() { return &options_; }
  int Year() const { return options_.year; }
  int Tstep() const { return options_.tstep & 0xff; }
  int Optimized() const { return options_.optimized; }
  int Lw() const { return options_.longwave & 1; }
  int LwSky() const { return options_.longwave & 2; }
  int LatHeat() const { return options_.longwave & 4; }
  int Moist() const { return options_.sundist >> 1; }
  int Sundist() const { return options_.sundist & 1; }
  int Solarmodel() const { return options_.radModel; }
  int Zones() const { return entries_; }
  int Kind() const { return kind_; }
  void Kind(int kind) { kind_ = kind; }
  int RecordSize() const { return recordSize_; }
  int Records() const { return records_; }
  // The last day of the period the header gives, also when the file ends before it.
  int DeclaredLastDn() const { return fd_ >= 0 ? declaredLast_ : 0; }
  // A statistics day whose record was read and holds no values a run writes (bytes
  // overwritten); the hourly tables skip a log's non-finite hours one by one instead.
  bool Unreadable(int day) const { return day >= 1 && day <= kDays && unreadable_[day]; }
  // Reads every record once (the first call after opening), so that the damage is known.
  void Survey();
  // What the file lacks: "" when whole, else "results damaged: days X\x96Y unreadable" and/or
  // "results end at day N of M" (Windows-1252 text).
  std::string DamageText() const;

  // Record number of a day, -1 without record or outside 1..366.
  int Slot(int day) const { return day >= 1 && day <= kDays ? header_[day] : -1; }
  const unsigned char* Record() const { return buffer_.data(); }
  unsigned char* Record() { return buffer_.data(); }

  // Folder, model name and extension of a result path; false when it has no separator.
  static bool ComposeName(const std::string& path, const char* extension, int year,
                          std::string& fileName, std::string& folder, std::string& model);

 protected:
  bool WriteRecord(int day);
  // Takes the current file position as the offset of record 0.
  bool MarkRecords();
  // Reads the table of an opened file, sizes the buffer and checks the day slots.
  bool ReadTable(int recordSize);
  // Marks the days whose header slot names another day's record.
  void MarkSharedRecords();
  void Fail();

  int fd_ = -1;
  int16_t header_[kHeaderWords] = {};
  int loaded_ = -1;    // record in the buffer
  int records_ = 0;    // records written (created) or present (opened)
  int recordSize_ = 0;
  int partFirst_ = 0, partCount_ = 0;  // bytes of a record that Read fetches; 0: all
  long long offset0_ = 0;
  std::vector<LogEntry> table_;
  std::vector<unsigned char> buffer_;
  std::string model_;
  std::string folder_;
  int entries_ = 0;
  SimOptions options_;
  int mode_ = 0;  // 1 created for writing, 0 opened for reading
  int kind_ = kLog;
  int declaredLast_ = 0;
  bool surveyed_ = false;
  bool unreadable_[kDays + 1] = {};
};

class QORN5_API LogFile : public BaseLogFile {
 public:
  static constexpr int kValueBytes = 96;  // 24 floats per parameter and day

  LogFile() { kind_ = kLog; }

  // Engine form: entries, options and path from the building.
  bool Create(SimBuilding* building, int categories, int year);
  // Plain form: the given options and rows.
  bool CreateFrom(const std::string& path, const SimOptions& options, const LogEntry* entries,
                  int count, int year);
  bool CreatePv(const std::string& path, int entries);
  bool LastLogEntry() { return MarkRecords(); }
  bool Open(const std::string& path, int year);
  // A created log keeps the saved hours apart, one row a hour, and puts them into the day's
  // record (one row a parameter) when the day is saved.
  void Save(SimBuilding* building, int hour);
  void Save(const double* values, int hour);
  bool Save(int day);
  double Parm(int p, int hour) const {
    float v;
    std::memcpy(&v, buffer_.data() + (static_cast<std::size_t>(p) * 24 + static_cast<std::size_t>(hour)) * 4, 4);
    return v;
  }
  int Categories() const { return categories_; }

  // Number of parameters the categories give for a building.
  static int CountEntries(const SimBuilding& building, int categories);
  // The same count without the cap at kMaxEntries + 1, for the message that names it.
  static long long CountAllEntries(const SimBuilding& building, int categories);
  // Options block of a run: year, steps, option bits, solar model and thresholds.
  static void FillOptions(const SimBuilding& building, SimOptions& options);
  // Parameter table of a building in log order.
  static void BuildEntries(const SimBuilding& building, int categories, std::vector<LogEntry>& out);
  // Where each parameter of the table is found, in log order.
  static void BuildSources(SimBuilding& building, int categories, std::vector<ParamSource>& out);

 private:
  int categories_ = 0;
  // The values of the day by hour (24 rows of entries_) while a created log is written: an
  // hour's values lie together, where the record spreads them a parameter's day apart.
  std::vector<float> hours_;
  // Where Save finds the values of the building the log was created for, each with the
  // byte offset of its value in the hour's row: kept doubles and floats on their own (the
  // most of the table, read without branching), the rest as their sources.
  template <typename T>
  struct Kept {
    const T* value;
    std::size_t offset;
  };
  struct Scaled {
    const double* value;
    double scale;
    std::size_t offset;
  };
  struct Other {
    ParamSource source;
    std::size_t offset;
  };
  // The worked-out values of one object, filled by one call: its parameters' indices and
  // offsets are workedIndex_/workedOffset_[first, first + count).
  struct Fill {
    decltype(ParamSource::fill) fill;
    void* object;
    int first, count;
  };
  std::vector<Kept<double>> keptDoubles_;
  std::vector<Kept<float>> keptFloats_;
  std::vector<Scaled> keptScaled_;
  std::vector<Fill> fills_;
  std::vector<int> workedIndex_;
  std::vector<std::size_t> workedOffset_;
  std::vector<Other> others_;
  // A risk's air (`air`: its place in dews_, -1 without one) is the one the face's side
  // had when the plan was made; each air's dew point is worked out once a hour.
  struct Risk {
    SimFace* face;
    int side;
    int air;
    std::size_t offset;
  };
  struct Dew {
    const TX* air;
    double value;
    bool ofThisHour;
  };
  std::vector<Risk> risks_;
  std::vector<Dew> dews_;
  const SimBuilding* sourcesOf_ = nullptr;
  void PlanReads(SimBuilding& building);
  int AirOfRisk(const SimFace& face, int side);
};

class QORN5_API StatFile : public BaseLogFile {
 public:
  static constexpr int kBlockBytes = 152;

  StatFile() { kind_ = kStat; }

  bool Create(SimBuilding* building, int year);
  bool CreateFrom(const std::string& path, const SimOptions& options, const std::vector<std::string>& zones,
                  int year);
  bool Open(const std::string& path, int year);
  bool Save(SimBuilding* building, int day, double outdoorSum);
  // One block per zone in table order; the day mean outdoor temperature is sum / 24.
  bool SaveDay(int day, double outdoorSum, const StatZoneBlock* blocks);

  // Of the loaded record.
  float OutdoorMean() const;
  StatZoneBlock Block(int zone) const;
};

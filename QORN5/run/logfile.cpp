// Hourly log and daily statistics files: layout, slots of the day records, and the engine's
// writer on top of the plain record forms.
#include "qorn5/logfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "platform/text.h"
#include "qorn5/options.h"
#include "qorn5/params.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simface.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "qorn5/sunrad.h"
#include "zanmdl/entities.h"

namespace {

// Indexed by the file kind: 0 statistics, 1 hourly log.
const char kMagic[2][9] = {{'Q', 'o', 'r', 'n', '5', '@', '#', '4', 0}, {'Q', 'o', 'r', 'n', '5', '@', '@', '#', 0}};

// Clears all 64 bytes of the field, then copies at most 63 characters, so the field always ends in
// a zero byte. A null text leaves it all zeros. The field must hold at least 64 bytes.
void CopyText(char* field, const char* text) {
  std::memset(field, 0, 64);
  if (!text) return;
  std::size_t n = strnlen(text, 63);
  std::memcpy(field, text, n);
}

// Writes at an explicit offset with pwrite, so the file position does not move. A partial write
// continues from where it stopped: of 100 bytes, if 60 go out, the next call writes the other 40
// at offset + 60. A zero or negative return ends the loop with false.
bool WriteAll(int fd, const void* data, std::size_t size, long long offset) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::pwrite(fd, p, size, static_cast<off_t>(offset));
    if (n <= 0) return false;
    p += n;
    offset += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Mirrors WriteAll with pread. Reading past the end of the file returns 0, so a file shorter than
// the requested range gives false rather than success.
bool ReadAll(int fd, void* data, std::size_t size, long long offset) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
    if (n <= 0) return false;
    p += n;
    offset += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Gives an empty id for a null object, so entries and names can still be built for objects that
// lack one.
const char* ObjectId(const STEPheader* item) { return item ? item->Id() : ""; }

}  // namespace

// Both setters go through CopyText, so ids and building names are cut to 63 characters and always
// terminated.
void LogEntry::Id(const char* text) { CopyText(id, text); }
void SimOptions::Building(const char* text) { CopyText(building, text); }

// ---- BaseLogFile -----------------------------------------------------------------------

BaseLogFile::~BaseLogFile() { Close(); }

// Splits the path at its last separator. The folder keeps that separator, the model is the base
// name without extension (at most 63 characters), and the file name is the path without extension
// plus an optional two-digit year suffix and the extension. For example, "/p/house.qm" with ".g97"
// and year 2023 gives folder "/p/", model "house" and "/p/house#23.g97". A negative year still
// gives two digits: -5 becomes 95. A dot before the last separator is not taken as an extension. A
// path with no separator fails.
bool BaseLogFile::ComposeName(const std::string& path, const char* extension, int year,
                              std::string& fileName, std::string& folder, std::string& model) {
  std::size_t sep = path.find_last_of("\\/");
  if (sep == std::string::npos) return false;
  std::size_t dot = path.find_last_of('.');
  std::size_t end = (dot != std::string::npos && dot > sep) ? dot : path.size();
  folder.assign(path, 0, sep + 1);
  model.assign(path, sep + 1, std::min<std::size_t>(end - sep - 1, 63));
  fileName.assign(path, 0, end);
  if (year != 0) plat::AppendFormat(fileName, "#%02d", ((year % 100) + 100) % 100);
  fileName += extension ? extension : "";
  return true;  // the file system tells when a path is too long
}

// Sets the folder to everything up to and including the last separator, or to empty when there is
// none.
void BaseLogFile::Path(const std::string& fullPath) {
  std::size_t sep = fullPath.find_last_of("\\/");
  folder_ = sep == std::string::npos ? std::string() : fullPath.substr(0, sep + 1);
}

// Resets every member to the closed state. Close uses it as well as the error paths. Afterwards
// fd_ < 0, so every reader and writer returns early.
void BaseLogFile::Fail() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  table_.clear();
  table_.shrink_to_fit();
  buffer_.clear();
  buffer_.shrink_to_fit();
  std::fill(std::begin(header_), std::end(header_), int16_t{0});
  loaded_ = -1;
  records_ = 0;
  entries_ = 0;
  recordSize_ = 0;
  partFirst_ = partCount_ = 0;
  mode_ = 0;
  declaredLast_ = 0;
  surveyed_ = false;
  std::fill(std::begin(unreadable_), std::end(unreadable_), false);
}

// Writing mode. The entry count must lie in [1, kMaxEntries]. The file is truncated only after the
// exclusive lock is taken, so a file another run holds is never emptied. The header (every day
// without a record) and the options are written first. The file is then positioned at the table,
// which the derived class writes before MarkRecords fixes where records begin.
bool BaseLogFile::Create(const std::string& path, int entries, int recordSize, const char* extension, int year) {
  Close();
  if (entries < 1 || entries > kMaxEntries || recordSize <= 0 || (kind_ != kStat && kind_ != kLog)) return false;
  std::string fileName;
  if (!ComposeName(path, extension, year, fileName, folder_, model_)) return false;
  std::string native = plat::PathFromText(fileName).string();
  int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Others may neither read nor write the file while the run holds it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  mode_ = 1;
  header_[0] = static_cast<int16_t>(entries);
  // -1 marks a day without record; word 0 of the header holds the entry count.
  for (int d = 1; d <= kDays; ++d) header_[d] = -1;
  entries_ = entries;
  recordSize_ = recordSize;
  records_ = 0;
  loaded_ = -1;
  if (!WriteAll(fd_, kMagic[kind_], kMagicSize, 0) || !WriteAll(fd_, header_, sizeof header_, kHeaderOffset) ||
      !WriteAll(fd_, &options_, sizeof options_, kOptionsOffset) || ::lseek(fd_, kTableOffset, SEEK_SET) < 0) {
    Fail();
    return false;
  }
  // This is provisional: MarkRecords moves the start of the records past the table once the table
  // is written.
  offset0_ = kTableOffset;
  // The buffer holds exactly one record and starts zeroed.
  buffer_.assign(static_cast<std::size_t>(recordSize), 0);
  return true;
}

// Reading mode. A non-blocking shared lock fails while a writer holds its exclusive lock. The
// magic must match the file kind and the entry count must be positive. The entry table is not read
// here; ReadTable must follow before any day is read.
bool BaseLogFile::Open(const std::string& path, const char* extension, int year) {
  Close();
  if (kind_ != kStat && kind_ != kLog) return false;
  std::string fileName;
  if (!ComposeName(path, extension, year, fileName, folder_, model_)) return false;
  std::string native = plat::PathFromText(fileName).string();
  int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {  // a run is writing it
    ::close(fd);
    return false;
  }
  fd_ = fd;
  mode_ = 0;
  char magic[kMagicSize];
  if (!ReadAll(fd_, magic, sizeof magic, 0) || std::memcmp(magic, kMagic[kind_], kMagicSize) != 0 ||
      !ReadAll(fd_, header_, sizeof header_, kHeaderOffset) || header_[0] <= 0 ||
      !ReadAll(fd_, &options_, sizeof options_, kOptionsOffset) || ::lseek(fd_, kTableOffset, SEEK_SET) < 0) {
    Fail();
    return false;
  }
  // The name comes from the file, so termination is forced whatever bytes it holds.
  options_.building[63] = 0;
  entries_ = header_[0];
  return true;
}

namespace {

// No quantity of a building's day comes near this; a larger value is a damaged record.
constexpr float kPlausible = 1e20f;

// Whether the bytes [first, first + count) of a statistics record hold what a run writes:
// finite floats of a plausible size and hour counts of one day. The hourly tables skip a
// log's non-finite hours one by one, so a log record is taken as it is.
bool SoundRecord(int kind, int entries, const unsigned char* record, std::size_t first, std::size_t count) {
  // Only bytes inside [first, first + count) are checked, so a partial read is judged on the
  // fields it actually loaded. Within a zone block the loop steps 2 bytes through the hour counts
  // (from the hours offset up to the unit offset) and 4 bytes through the floats elsewhere.
  if (kind != BaseLogFile::kStat) return true;
  const std::size_t end = first + count;
  auto inPart = [&](std::size_t at, std::size_t size) { return at >= first && at + size <= end; };
  auto sound = [&](std::size_t at) {
    float v;
    std::memcpy(&v, record + at, 4);
    return std::isfinite(v) && std::fabs(v) <= kPlausible;
  };
  // The first 4 bytes of a statistics record are the day's outdoor mean written by SaveDay or
  // Save.
  if (inPart(0, 4) && !sound(0)) return false;
  constexpr std::size_t kHours = offsetof(StatZoneBlock, hours), kUnit = offsetof(StatZoneBlock, unit);
  for (int z = 0; z < entries; ++z) {
    // Zone blocks follow the 4-byte outdoor mean back to back.
    const std::size_t base = 4 + static_cast<std::size_t>(z) * StatFile::kBlockBytes;
    if (base >= end) break;
    for (std::size_t at = base; at < base + StatFile::kBlockBytes; at += at >= base + kHours && at < base + kUnit ? 2 : 4) {
      if (at >= base + kHours && at < base + kUnit) {
        int16_t h;
        if (!inPart(at, 2)) continue;
        std::memcpy(&h, record + at, 2);
        // Save clamps these counts to 0..24, so any other value cannot come from a run.
        if (h < 0 || h > 24) return false;
      } else if (inPart(at, 4) && !sound(at)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool BaseLogFile::ReadTable(int recordSize) {
  if (fd_ < 0 || entries_ <= 0 || recordSize <= 0) {
    Fail();
    return false;
  }
  table_.resize(static_cast<std::size_t>(entries_));
  if (!ReadAll(fd_, table_.data(), table_.size() * sizeof(LogEntry), kTableOffset)) {
    Fail();
    return false;
  }
  for (LogEntry& e : table_) e.id[63] = 0;
  offset0_ = kTableOffset + static_cast<long long>(entries_) * static_cast<long long>(sizeof(LogEntry));
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || ::lseek(fd_, static_cast<off_t>(offset0_), SEEK_SET) < 0) {
    Fail();
    return false;
  }
  recordSize_ = recordSize;
  long long present = st.st_size > offset0_ ? (st.st_size - offset0_) / recordSize : 0;
  records_ = static_cast<int>(std::min<long long>(present, kDays));
  // A slot naming a record that is not in the file counts as a day without record; the
  // header's period is kept to tell a cut file from a short run.
  declaredLast_ = 0;
  // declaredLast_ takes the last day the header names before slots beyond the file are dropped.
  // For example, if the header runs to day 200 but only 150 records exist, days naming slots 150
  // and up become -1 while declaredLast_ stays 200. DamageText then reports where the results end.
  for (int d = 1; d <= kDays; ++d) {
    if (header_[d] >= 0) declaredLast_ = d;
    if (header_[d] < 0 || header_[d] >= records_) header_[d] = -1;
  }
  std::fill(std::begin(unreadable_), std::end(unreadable_), false);
  // Runs after out-of-file slots are cleared, so only records present in the file are compared.
  MarkSharedRecords();
  surveyed_ = false;
  buffer_.assign(static_cast<std::size_t>(recordSize), 0);
  partFirst_ = partCount_ = 0;
  loaded_ = -1;
  return true;
}

// owners counts the days naming each slot. fits walks outward past days without record or with the
// same slot, and asks for a smaller slot before and a larger one after. For example, with day 2 on
// slot 1, days 3 and 4 both on slot 2, and day 5 on slot 3, both days 3 and 4 fit. fitting becomes
// 2, so both are marked unreadable.
void BaseLogFile::MarkSharedRecords() {
  // A record holds one day. When several days of the header name the same record, the day
  // whose record lies where a run puts it (after the record of the day before it and before
  // that of the day after it) keeps it; the others (all, when none or several fit) are read
  // as damaged: their own records are not where the header says.
  int owners[kDays] = {};
  for (int d = 1; d <= kDays; ++d)
    if (header_[d] >= 0) ++owners[header_[d]];
  auto fits = [&](int day) {
    const int slot = header_[day];
    int before = day - 1, after = day + 1;
    while (before >= 1 && (header_[before] < 0 || header_[before] == slot)) --before;
    while (after <= kDays && (header_[after] < 0 || header_[after] == slot)) ++after;
    return (before < 1 || header_[before] < slot) && (after > kDays || header_[after] > slot);
  };
  for (int slot = 0; slot < records_; ++slot) {
    if (owners[slot] < 2) continue;
    int fitting = 0, keep = 0;
    for (int d = 1; d <= kDays; ++d)
      if (header_[d] == slot && fits(d)) ++fitting, keep = d;
    for (int d = 1; d <= kDays; ++d)
      if (header_[d] == slot && !(fitting == 1 && d == keep)) unreadable_[d] = true;
  }
}

// Writes to the file a copy of the header that names slot k for the k-th day of the period,
// wrapping past yearDays to day 1. For example, firstDay 360 with 10 days in a 365-day year gives
// days 360..365 slots 0..5 and days 1..4 slots 6..9. The in-memory header_ is untouched, so
// WriteRecord still hands out slots in save order and Close overwrites this copy. This is allowed
// only before the first record is written.
bool BaseLogFile::DeclarePeriod(int firstDay, int days, int yearDays) {
  if (fd_ < 0 || mode_ != 1 || records_ != 0 || yearDays < 1 || yearDays > kDays) return false;
  int16_t declared[kHeaderWords];
  std::copy(std::begin(header_), std::end(header_), declared);
  for (int k = 0; k < days && k < yearDays; ++k) {
    const int d = (firstDay + k - 1) % yearDays + 1;
    if (d >= 1 && d <= kDays) declared[d] = static_cast<int16_t>(k);
  }
  return WriteAll(fd_, declared, sizeof declared, kHeaderOffset);
}

// Records begin at the current file position, which the caller has left just past the entry table
// it wrote.
bool BaseLogFile::MarkRecords() {
  if (fd_ < 0) return false;
  off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  if (pos < 0) {
    Fail();
    return false;
  }
  offset0_ = pos;
  return true;
}

// A writing file gets its magic and its header rewritten, the header now holding the slots
// WriteRecord assigned. The result is false if those writes fail, but the file is closed either
// way. A reading file always gives true.
bool BaseLogFile::Close() {
  bool ok = true;
  if (fd_ >= 0 && mode_ == 1)
    ok = WriteAll(fd_, kMagic[kind_], kMagicSize, 0) && WriteAll(fd_, header_, sizeof header_, kHeaderOffset);
  Fail();
  return ok;
}

// The record's file offset is offset0_ + slot × recordSize + partFirst_. With recordSize 400, slot
// 3 and a part of 8 bytes at 40, it reads 8 bytes at offset0_ + 1240 into buffer bytes 40..47.
// loaded_ caches the slot, so repeated reads of a day cost nothing; ReadPart clears it. In reading
// mode a day already marked unreadable fails without I/O, and a record failing SoundRecord marks
// its day.
bool BaseLogFile::Read(int day) {
  if (fd_ < 0 || day < 1 || day > kDays) return false;
  int slot = header_[day];
  if (slot < 0 || (mode_ == 0 && unreadable_[day])) return false;
  if (slot == loaded_) return true;
  const std::size_t first = static_cast<std::size_t>(partFirst_);
  const std::size_t count = partCount_ > 0 ? static_cast<std::size_t>(partCount_) : buffer_.size();
  long long offset = offset0_ + static_cast<long long>(slot) * recordSize_ + partFirst_;
  if (!ReadAll(fd_, buffer_.data() + first, count, offset)) {
    loaded_ = -1;
    return false;
  }
  if (mode_ == 0 && !SoundRecord(kind_, entries_, buffer_.data(), first, count)) {
    unreadable_[day] = true;
    loaded_ = -1;
    return false;
  }
  loaded_ = slot;
  return true;
}

// Statistics only, once per open file. It reads every day's whole record so that unreadable_
// covers all damaged days, not just those read so far. The caller's part is restored afterwards,
// and the cache is dropped so the next Read loads afresh.
void BaseLogFile::Survey() {
  if (fd_ < 0 || mode_ != 0 || surveyed_) return;
  surveyed_ = true;
  if (kind_ != kStat) return;  // a log's records are taken as they are
  const int first = partFirst_, count = partCount_;
  ReadPart(0, 0);
  for (int d = 1; d <= kDays; ++d)
    if (header_[d] >= 0) Read(d);
  ReadPart(first, count);
  loaded_ = -1;
}

// Groups unreadable days into ranges: a day starts a range only when the day before it is
// readable. For example, days 4, 5, 6 and 9 give two ranges, "4…6" and "9", with a count of 4. A
// period cut short (declaredLast_ beyond the last day with a record) adds a second sentence. The
// result is empty when the file is closed or there is nothing to report.
std::string BaseLogFile::DamageText() const {
  if (fd_ < 0) return {};
  std::string out, days;
  int count = 0;
  for (int d = 1; d <= kDays; ++d) {
    if (!unreadable_[d] || (d > 1 && unreadable_[d - 1])) continue;
    int e = d;
    while (e < kDays && unreadable_[e + 1]) ++e;
    count += e - d + 1;
    if (!days.empty()) days += ", ";
    days += e == d ? plat::Format("%d", d) : plat::Format("%d\x96%d", d, e);
  }
  if (count) out = (count == 1 ? "results damaged: day " : "results damaged: days ") + days + " unreadable";
  const int last = LastDn();
  if (declaredLast_ > last) {
    if (!out.empty()) out += "; ";
    out += plat::Format("results end at day %d of %d", last, declaredLast_);
  }
  return out;
}

// Limits later Reads to bytes [first, first + count) of each record; the count is clipped to the
// record's end. For example, with a 100-byte record, first 90 and count 20 become count 10. A zero
// or invalid part means the whole record. A changed part drops the loaded record. Bytes outside
// the part keep what earlier reads left in the buffer.
void BaseLogFile::ReadPart(int first, int count) {
  const int size = static_cast<int>(buffer_.size());
  if (count <= 0 || first < 0 || first >= size) {
    first = 0;
    count = 0;
  } else {
    count = std::min(count, size - first);
  }
  if (first == partFirst_ && count == partCount_) return;
  partFirst_ = first;
  partCount_ = count;
  loaded_ = -1;
}

// The first save of a day takes the next free slot, so records lie in the file in the order days
// are saved. Saving a day again overwrites its slot. If the write fails, the day is left without a
// record in the header.
bool BaseLogFile::WriteRecord(int day) {
  if (fd_ < 0 || mode_ != 1 || day < 1 || day > kDays) return false;
  int slot = header_[day];
  if (slot < 0) {
    if (records_ >= kDays) return false;
    slot = records_++;
    header_[day] = static_cast<int16_t>(slot);
  }
  if (!WriteAll(fd_, buffer_.data(), buffer_.size(), offset0_ + static_cast<long long>(slot) * recordSize_)) {
    header_[day] = -1;
    return false;
  }
  return true;
}

// Reads at the current file position and advances it. A short read fails, and the id is terminated
// whatever the file holds.
bool BaseLogFile::ReadLogEntry(LogEntry& entry) {
  if (fd_ < 0 || ::read(fd_, &entry, sizeof entry) != static_cast<ssize_t>(sizeof entry)) return false;
  entry.id[63] = 0;
  return true;
}

// Writes at the current file position and advances it, so successive calls lay entries one after
// another.
bool BaseLogFile::WriteLogEntry(const LogEntry& entry) {
  return fd_ >= 0 && ::write(fd_, &entry, sizeof entry) == static_cast<ssize_t>(sizeof entry);
}

// Linear search for an exact id match; the first match wins. The result is -1 when the file is
// closed, the id is null or nothing matches.
int BaseLogFile::FindPos(const char* id) const {
  if (fd_ < 0 || !id) return -1;
  for (std::size_t i = 0; i < table_.size(); ++i)
    if (std::strcmp(table_[i].id, id) == 0) return static_cast<int>(i);
  return -1;
}

// First day with a record slot, or 0 when there is none. After ReadTable, days whose slots lie
// beyond the file are no longer counted.
int BaseLogFile::FirstDn() const {
  if (fd_ < 0) return 0;
  for (int d = 1; d <= kDays; ++d)
    if (header_[d] >= 0) return d;
  return 0;
}

// Last day with a record slot, or 0 when there is none; DamageText compares it with declaredLast_.
int BaseLogFile::LastDn() const {
  if (fd_ < 0) return 0;
  for (int d = kDays; d >= 1; --d)
    if (header_[d] >= 0) return d;
  return 0;
}

void BaseLogFile::GetOptions(std::string& out) const {
  const char* model = SolarModelName(Solarmodel());
  // An unknown solar model index shows as "?".
  out = plat::Format("Year %d, tstep=%d, RadModel=%s, Options: ", Year(), Tstep(), model ? model : "?");
  if (Optimized()) out += " optimized";
  if (Sundist()) out += " ombrix";
  if (Moist()) out += " moist";
  if (LwSky()) out += " longwsky";
  if (Lw()) out += " longwave";
  if (LatHeat()) out += " latheat";
}

// ---- LogFile ---------------------------------------------------------------------------

int LogFile::CountEntries(const SimBuilding& b, int categories) {
  // Returns kMaxEntries + 1 for any larger total, so callers can reject it without the 64-bit sum
  // overflowing an int.
  const long long n = CountAllEntries(b, categories);
  return n > kMaxEntries ? kMaxEntries + 1 : static_cast<int>(n);
}

// Bits of the category mask: 1 building, 2 zones, 4 faces with logFlag set, 8 windoors. For
// example, 3 zones with 20 zone parameters under mask 2 give 60. This must count the same entries
// BuildEntries produces, or Create rejects the run.
long long LogFile::CountAllEntries(const SimBuilding& b, int categories) {
  long long n = 0;
  if (categories & 1) n += BuildingParamCount();
  if (categories & 2) n += static_cast<long long>(ZoneParamCount()) * static_cast<long long>(b.zoneVec.size());
  if (categories & 4)
    for (SimFace* f : b.faceVec)
      if (f->logFlag) n += f->Params();
  if (categories & 8) n += static_cast<long long>(WindoorParamCount()) * static_cast<long long>(b.windoorVec.size());
  return n;
}

void LogFile::FillOptions(const SimBuilding& b, SimOptions& o) {
  const RunOptions& run = ::Options();
  o.year = b.calendar.Year();
  o.tstep = b.stepsPerHour;
  o.optimized = b.optimized ? 1 : 0;
  // Packs flags: bit 1 is building longwave, bit 2 sky longwave, bit 4 latent heat. The sundist
  // field takes bit 1 for the building setting and bit 2 for moisture.
  o.longwave = static_cast<int16_t>((b.longwave ? 1 : 0) | (run.longwaveSky ? 2 : 0) | (run.latentHeat ? 4 : 0));
  o.sundist = static_cast<int16_t>((b.sundist ? 1 : 0) | (run.moisture ? 2 : 0));
  o.radModel = static_cast<int16_t>(b.sunradIndex);
  // Cleared here; StatFile::Create fills in the building name afterwards.
  std::memset(o.building, 0, sizeof o.building);
  for (int i = 0; i < 4; ++i) o.tlim[i] = static_cast<float>(b.Tlim[i]);
}

namespace {

// Builds the id "name(object)unit", cut to 63 characters by Id. work is reused across calls to
// avoid a new string for each entry.
void AddEntry(std::vector<LogEntry>& out, const char* name, const char* object, const char* unit, int group,
              int decimals, int divisor, std::string& work) {
  work.clear();
  plat::AppendFormat(work, "%s(%s)%s", name, object, unit);
  LogEntry e;
  e.Id(work.c_str());
  e.group = static_cast<int16_t>(group);
  e.decimals = static_cast<int16_t>(decimals);
  e.divisor = divisor;
  out.push_back(e);
}

// Takes the name of the building object's model, else the building's own model, else an empty
// string. With an empty name ComposeName finds no separator and Create fails.
std::string ProjectPath(const SimBuilding& b) {
  const STEPmodel* model = b.building ? b.building->Model() : nullptr;
  if (!model) model = b.model;
  return model ? model->Name() : std::string();
}

}  // namespace

// Zone names have their parentheses turned into brackets, so "Room (1)" appears as "Room [1]"
// inside an entry's "(object)".
std::string LogObjectText(LogObject kind, const char* id) {
  std::string text = id ? id : "";
  if (kind == LogObject::kZone) {
    std::replace(text.begin(), text.end(), '(', '[');
    std::replace(text.begin(), text.end(), ')', ']');
  }
  return text;
}

namespace {

// The identifier a log entry gets: the text as the parameter table cuts it.
std::string EntryText(const std::string& name, const std::string& object, const char* unit) {
  // Goes through LogEntry so the same 63-character cut applies as for stored ids. Comparisons in
  // RenamedLogEntry therefore match even when an id was truncated.
  LogEntry e;
  e.Id((name + "(" + object + ")" + unit).c_str());
  return e.Id();
}

// The unit of a parameter a face's nodes give (T02, Rh01[Surf1], Mc01[Surf1]), or null.
const char* GeneratedFaceUnit(const std::string& name) {
  // Accepts "T" plus two digits, exactly 3 characters, as °C. It accepts "Rh" or "Mc" plus two
  // digits, a "[" at index 4 and a closing "]" within 6..13 characters. For example, "Rh01[Surf1]"
  // has 11 characters and passes.
  auto digits = [&](std::size_t at) {
    return name.size() >= at + 2 && std::isdigit(static_cast<unsigned char>(name[at])) &&
           std::isdigit(static_cast<unsigned char>(name[at + 1]));
  };
  if (name.size() == 3 && name[0] == 'T' && digits(1)) return unit::kDegC;
  const bool rh = name.rfind("Rh", 0) == 0, mc = name.rfind("Mc", 0) == 0;
  if ((rh || mc) && digits(2) && name.size() >= 6 && name.size() <= 13 && name[4] == '[' && name.back() == ']')
    return rh ? unit::kNone : unit::kKgKg;
  return nullptr;
}

}  // namespace

std::string RenamedLogEntry(const char* entry, LogObject kind, const char* from, const char* to) {
  // Empty entries and entries containing '@' are left as they are. So is a rename that leaves the
  // text unchanged after LogObjectText.
  if (!entry || !*entry || std::strchr(entry, '@')) return {};
  const std::string text = entry, was = LogObjectText(kind, from), now = LogObjectText(kind, to);
  if (was == now) return {};
  // The entry begins with a parameter name of the object's kind, up to one of its "(".
  for (std::size_t open = text.find('('); open != std::string::npos; open = text.find('(', open + 1)) {
    const std::string name = text.substr(0, open);
    auto match = [&](const char* unit) -> std::string {
      return EntryText(name, was, unit) == text ? EntryText(name, now, unit) : std::string();
    };
    auto table = [&](int count, const ParamDesc& (*desc)(int)) -> std::string {
      for (int i = 0; i < count; ++i)
        if (name == desc(i).name)
          if (std::string renamed = match(desc(i).unit); !renamed.empty()) return renamed;
      return {};
    };
    std::string renamed;
    // Any kind the switch does not list leaves the result empty.
    switch (kind) {
      case LogObject::kZone: renamed = table(ZoneParamCount(), ZoneParamDesc); break;
      case LogObject::kWindoor: renamed = table(WindoorParamCount(), WindoorParamDesc); break;
      case LogObject::kFace:
        renamed = table(FaceFixedParamCount(), FaceParamDesc);
        // The fixed face table takes precedence; a generated node name's unit is tried only when
        // that table gave nothing.
        if (const char* unit = renamed.empty() ? GeneratedFaceUnit(name) : nullptr) renamed = match(unit);
        break;
    }
    if (!renamed.empty()) return renamed;
  }
  return {};
}

// Order is building, zones, faces, windoors. BuildSources must give the same order, because
// PlanReads pairs entry p with source p and writes it at byte offset p × 4.
void LogFile::BuildEntries(const SimBuilding& b, int categories, std::vector<LogEntry>& out) {
  out.clear();
  std::string work;
  if (categories & 1)
    for (int i = 0; i < BuildingParamCount(); ++i) {
      const ParamDesc& d = BuildingParamDesc(i);
      // Building parameters all use "[Outdoor]" as their object.
      AddEntry(out, d.name, "[Outdoor]", d.unit, d.group, d.decimals, d.divisor, work);
    }
  if (categories & 2) {
    std::string object;
    for (SimZone* z : b.zoneVec) {
      object = LogObjectText(LogObject::kZone, ObjectId(z->zone));
      for (int i = 0; i < ZoneParamCount(); ++i) {
        const ParamDesc& d = ZoneParamDesc(i);
        AddEntry(out, d.name, object.c_str(), d.unit, d.group, d.decimals, d.divisor, work);
      }
    }
  }
  if (categories & 4) {
    std::string name;
    for (SimFace* f : b.faceVec) {
      if (!f->logFlag) continue;
      // A face uses its item's id when it has an item, else the face's own id; face entries get
      // group 0.
      const char* object = ObjectId(f->item ? f->item : static_cast<STEPheader*>(f->face));
      for (int i = 0, n = f->Params(); i < n; ++i) {
        name = f->ParmId(i);  // the generated names share one buffer
        AddEntry(out, name.c_str(), object, f->ParmUnit(i), 0, f->Decimals(i), f->Divide(i), work);
      }
    }
  }
  if (categories & 8)
    for (SimWindoor* w : b.windoorVec) {
      const char* object = ObjectId(w->element ? w->element : w->item);
      for (int i = 0; i < WindoorParamCount(); ++i) {
        const ParamDesc& d = WindoorParamDesc(i);
        AddEntry(out, d.name, object, d.unit, d.group, d.decimals, d.divisor, work);
      }
    }
}

// Must follow BuildEntries object for object and parameter for parameter; a mismatch would write
// values under the wrong entries.
void LogFile::BuildSources(SimBuilding& b, int categories, std::vector<ParamSource>& out) {
  out.clear();
  if (categories & 1)
    for (int i = 0; i < BuildingParamCount(); ++i) out.push_back(BuildingParamSource(b, i));
  if (categories & 2)
    for (SimZone* z : b.zoneVec)
      for (int i = 0; i < ZoneParamCount(); ++i) out.push_back(ZoneParamSource(*z, i));
  if (categories & 4)
    for (SimFace* f : b.faceVec) {
      if (!f->logFlag) continue;
      for (int i = 0, n = f->Params(); i < n; ++i) out.push_back(FaceParamSource(*f, i));
    }
  if (categories & 8)
    for (SimWindoor* w : b.windoorVec)
      for (int i = 0; i < WindoorParamCount(); ++i) out.push_back(WindoorParamSource(*w, i));
}

// Counts, builds and cross-checks the entries, then creates the file at the project path and plans
// the hourly reads. categories_ is set only after CreateFrom, because CreateFrom resets it to 0.
bool LogFile::Create(SimBuilding* b, int categories, int year) {
  Close();
  sourcesOf_ = nullptr;
  if (!b) return false;
  int n = CountEntries(*b, categories);
  if (n <= 0 || n > kMaxEntries) return false;
  SimOptions options;
  FillOptions(*b, options);
  std::vector<LogEntry> entries;
  entries.reserve(static_cast<std::size_t>(n));  // grown step by step it would touch twice the memory
  BuildEntries(*b, categories, entries);
  if (static_cast<int>(entries.size()) != n) return false;
  if (!CreateFrom(ProjectPath(*b), options, entries.data(), n, year)) return false;
  categories_ = categories;
  PlanReads(*b);
  return true;
}

// Each record holds count parameters of kValueBytes each. The table is written at its fixed offset
// and the file positioned just past it, so MarkRecords starts the records there. hours_ holds 24
// rows of count floats for the day being collected. Logs carry no building name.
bool LogFile::CreateFrom(const std::string& path, const SimOptions& options, const LogEntry* entries, int count,
                         int year) {
  Close();
  categories_ = 0;
  sourcesOf_ = nullptr;
  hours_.clear();
  kind_ = kLog;
  if (!entries || count <= 0 || count > kMaxEntries) return false;
  options_ = options;
  std::memset(options_.building, 0, sizeof options_.building);
  if (!BaseLogFile::Create(path, count, count * kValueBytes, ".g97", year)) return false;
  std::size_t bytes = static_cast<std::size_t>(count) * sizeof(LogEntry);
  if (!WriteAll(fd_, entries, bytes, kTableOffset) ||
      ::lseek(fd_, static_cast<off_t>(kTableOffset + static_cast<long long>(bytes)), SEEK_SET) < 0) {
    Fail();
    return false;
  }
  table_.assign(entries, entries + count);
  hours_.assign(24 * static_cast<std::size_t>(count), 0.0f);
  return MarkRecords();
}

// Strips the extension only when its dot follows the last separator, then appends "#pv.g97".
// ComposeName strips that ".g97" again and adds the extension back: "/p/house.qm" gives
// "/p/house#pv.g97" with model "house#pv". No entry table is written here.
bool LogFile::CreatePv(const std::string& path, int entries) {
  Close();
  categories_ = 0;
  sourcesOf_ = nullptr;
  hours_.clear();
  kind_ = kLog;
  if (entries <= 0 || entries > kMaxEntries) return false;
  std::size_t sep = path.find_last_of("\\/");
  std::size_t dot = path.find_last_of('.');
  std::string base = (dot != std::string::npos && (sep == std::string::npos || dot > sep)) ? path.substr(0, dot) : path;
  if (!BaseLogFile::Create(base + "#pv.g97", entries, entries * kValueBytes, ".g97", 0)) return false;
  hours_.assign(24 * static_cast<std::size_t>(entries), 0.0f);
  return true;
}

bool LogFile::Open(const std::string& path, int year) {
  kind_ = kLog;
  categories_ = 0;
  sourcesOf_ = nullptr;
  hours_.clear();
  // The record size must be worked out from the header's entry count, so it is known only after
  // BaseLogFile::Open succeeds.
  return BaseLogFile::Open(path, ".g97", year) && ReadTable(entries_ * kValueBytes);
}

// Stores one hour's values as floats in row hour of hours_; values must hold at least entries_
// items. Rows stay there until Save(day) writes the day.
void LogFile::Save(const double* values, int hour) {
  if (buffer_.empty() || hours_.empty() || !values || hour < 0 || hour > 23) return;
  float* row = hours_.data() + static_cast<std::size_t>(hour) * static_cast<std::size_t>(entries_);
  for (int p = 0; p < entries_; ++p) row[p] = static_cast<float>(values[p]);
}

namespace {

// The day's values by hour (24 rows of n) to the record's order (n rows of 24).
void HoursToRecord(const float* hours, std::size_t n, unsigned char* record) {
  // Transposes 24 rows of n values into n runs of 24 hours, one after another. For n = 2, the
  // record holds parameter 0 for hours 0..23, then parameter 1 for hours 0..23.
  std::size_t p = 0;
#if defined(__SSE2__)
  // Blocks of four parameters by four hours.
  for (; p + 4 <= n; p += 4) {
    float* out = reinterpret_cast<float*>(record) + p * 24;
    for (std::size_t h = 0; h < 24; h += 4) {
      __m128 r0 = _mm_loadu_ps(hours + h * n + p);
      __m128 r1 = _mm_loadu_ps(hours + (h + 1) * n + p);
      __m128 r2 = _mm_loadu_ps(hours + (h + 2) * n + p);
      __m128 r3 = _mm_loadu_ps(hours + (h + 3) * n + p);
      // After the transpose each register holds one parameter for hours h..h+3, ready to store at
      // its own 24-float run.
      _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
      _mm_storeu_ps(out + h, r0);
      _mm_storeu_ps(out + 24 + h, r1);
      _mm_storeu_ps(out + 48 + h, r2);
      _mm_storeu_ps(out + 72 + h, r3);
    }
  }
#endif
  for (; p < n; ++p)
    for (std::size_t h = 0; h < 24; ++h) std::memcpy(record + (p * 24 + h) * 4, hours + h * n + p, 4);
}

}  // namespace

// hours_ is not cleared after writing, so an hour not saved again for the next day keeps its
// earlier values.
bool LogFile::Save(int day) {
  if (mode_ == 1 && !buffer_.empty() && !hours_.empty())
    HoursToRecord(hours_.data(), static_cast<std::size_t>(entries_), buffer_.data());
  return WriteRecord(day);
}

// Returns the index in dews_ of the air on the given side, adding it the first time it is seen.
// This lets faces that share an air share one dew point per hour. The result is -1 for a bad side
// or a face without air there.
int LogFile::AirOfRisk(const SimFace& f, int side) {
  if (side < 0 || side > 1 || !f.air[side]) return -1;
  const TX* air = &f.air[side]->air;
  for (std::size_t i = 0; i < dews_.size(); ++i)
    if (dews_[i].air == air) return static_cast<int>(i);
  dews_.push_back({air, 0.0, false});
  return static_cast<int>(dews_.size()) - 1;
}

// Sorts each parameter's source into a list for its kind, with the byte offset p × 4 in the hour
// row. Save(b, hour) then copies without dispatching on each parameter. Consecutive worked
// parameters with the same fill and object merge into one Fill over workedIndex_/workedOffset_.
// For example, three such face parameters give one Fill with count 3. sourcesOf_ ties the plan to
// this building.
void LogFile::PlanReads(SimBuilding& b) {
  std::vector<ParamSource> sources;
  sources.reserve(static_cast<std::size_t>(entries_));
  BuildSources(b, categories_, sources);
  keptDoubles_.clear();
  keptFloats_.clear();
  keptScaled_.clear();
  fills_.clear();
  workedIndex_.clear();
  workedOffset_.clear();
  others_.clear();
  risks_.clear();
  dews_.clear();
  const int n = std::min(entries_, static_cast<int>(sources.size()));
  for (int p = 0; p < n; ++p) {
    const ParamSource& s = sources[static_cast<std::size_t>(p)];
    const std::size_t offset = static_cast<std::size_t>(p) * sizeof(float);
    if (s.kind == ParamSource::kDouble) {
      keptDoubles_.push_back({static_cast<const double*>(s.from), offset});
    } else if (s.kind == ParamSource::kFloat) {
      keptFloats_.push_back({static_cast<const float*>(s.from), offset});
    } else if (s.kind == ParamSource::kScaled) {
      keptScaled_.push_back({static_cast<const double*>(s.from), s.scale, offset});
    } else if (s.kind == ParamSource::kWorked && s.fill) {
      // An object's parameters follow each other in the table: one call fills them all.
      if (fills_.empty() || fills_.back().fill != s.fill || fills_.back().object != s.object)
        fills_.push_back({s.fill, s.object, static_cast<int>(workedIndex_.size()), 0});
      ++fills_.back().count;
      workedIndex_.push_back(s.index);
      workedOffset_.push_back(offset);
    } else if (s.kind == ParamSource::kCondensation)
      risks_.push_back({static_cast<SimFace*>(s.object), s.index, AirOfRisk(*static_cast<SimFace*>(s.object), s.index),
                        offset});
    else
      others_.push_back({s, offset});
  }
  sourcesOf_ = &b;
}

// A different building triggers a new plan first. The hour's row in hours_ then gets plain values,
// scaled values, fills, other sources and condensation risks, each at its planned offset.
void LogFile::Save(SimBuilding* b, int hour) {
  if (!b || buffer_.empty() || hours_.empty() || hour < 0 || hour > 23) return;
  if (sourcesOf_ != b) PlanReads(*b);
  unsigned char* rec = reinterpret_cast<unsigned char*>(hours_.data() + static_cast<std::size_t>(hour) *
                                                                           static_cast<std::size_t>(entries_));
  for (const Kept<double>& k : keptDoubles_) {
    const float v = static_cast<float>(*k.value);
    std::memcpy(rec + k.offset, &v, 4);
  }
  for (const Kept<float>& k : keptFloats_) std::memcpy(rec + k.offset, k.value, 4);
  for (const Scaled& k : keptScaled_) {
    const float v = static_cast<float>(*k.value * k.scale);
    std::memcpy(rec + k.offset, &v, 4);
  }
  for (const Fill& f : fills_)
    f.fill(f.object, workedIndex_.data() + f.first, workedOffset_.data() + f.first, f.count, rec);
  for (const Other& o : others_) {
    const float v = o.source.Value();
    std::memcpy(rec + o.offset, &v, 4);
  }
  // The faces of a zone share its air and the outer faces the outdoor air: each air's dew
  // point (a logarithm) is worked out once for all the faces that share it.
  for (Dew& d : dews_) d.ofThisHour = false;
  for (const Risk& r : risks_) {
    SimFace& f = *r.face;
    const int k = r.side;
    float v = 0;
    // The risk stays 0 for a bad side or for a face lacking a surface value or an air on that
    // side.
    if (k >= 0 && k <= 1 && f.ts[k] && f.air[k]) {
      const TX& a = f.air[k]->air;
      double dew;
      // The cached slot is used only while it still refers to this air; otherwise the dew point is
      // worked out directly.
      if (r.air >= 0 && dews_[static_cast<std::size_t>(r.air)].air == &a) {
        Dew& d = dews_[static_cast<std::size_t>(r.air)];
        if (!d.ofThisHour) {
          d.value = a.DP();
          d.ofThisHour = true;
        }
        dew = d.value;
      } else {
        dew = a.DP();
      }
      v = static_cast<float>(f.CondRisc(k, dew));
    }
    std::memcpy(rec + r.offset, &v, 4);
  }
}

// ---- StatFile --------------------------------------------------------------------------

bool StatFile::CreateFrom(const std::string& path, const SimOptions& options, const std::vector<std::string>& zones,
                          int year) {
  Close();
  kind_ = kStat;
  // Capped at kMaxEntries + 1 before the int cast, so an oversized zone list is rejected instead
  // of wrapping.
  int n = static_cast<int>(std::min<std::size_t>(zones.size(), static_cast<std::size_t>(kMaxEntries) + 1));
  if (n <= 0 || n > kMaxEntries) return false;
  options_ = options;
  options_.building[63] = 0;
  // Each record is the 4-byte outdoor mean followed by one block per zone.
  if (!BaseLogFile::Create(path, n, n * kBlockBytes + 4, ".s97", year)) return false;
  // The table holds only zone names; group, decimals and divisor keep their defaults.
  table_.assign(static_cast<std::size_t>(n), LogEntry{});
  for (int i = 0; i < n; ++i) table_[static_cast<std::size_t>(i)].Id(zones[static_cast<std::size_t>(i)].c_str());
  std::size_t bytes = table_.size() * sizeof(LogEntry);
  if (!WriteAll(fd_, table_.data(), bytes, kTableOffset) ||
      ::lseek(fd_, static_cast<off_t>(kTableOffset + static_cast<long long>(bytes)), SEEK_SET) < 0) {
    Fail();
    return false;
  }
  return MarkRecords();
}

bool StatFile::Create(SimBuilding* b, int year) {
  Close();
  if (!b || b->zoneVec.empty()) return false;
  SimOptions options;
  LogFile::FillOptions(*b, options);
  // Unlike logs, statistics files carry the building's id as the building name.
  options.Building(ObjectId(b->building));
  std::vector<std::string> zones;
  zones.reserve(b->zoneVec.size());
  for (SimZone* z : b->zoneVec) zones.emplace_back(ObjectId(z->zone));
  return CreateFrom(ProjectPath(*b), options, zones, year);
}

bool StatFile::Open(const std::string& path, int year) {
  kind_ = kStat;
  return BaseLogFile::Open(path, ".s97", year) && ReadTable(entries_ * kBlockBytes + 4);
}

// The caller supplies entries_ finished blocks. The daily outdoor sum is turned into a mean here:
// 240 gives 10.
bool StatFile::SaveDay(int day, double outdoorSum, const StatZoneBlock* blocks) {
  if (buffer_.empty() || mode_ != 1 || !blocks) return false;
  float mean = static_cast<float>(outdoorSum / 24.0);
  std::memcpy(buffer_.data(), &mean, 4);
  std::memcpy(buffer_.data() + 4, blocks, static_cast<std::size_t>(entries_) * kBlockBytes);
  return WriteRecord(day);
}

// Turns each zone's day sums into a block: the mean fields divide by 24, the energy fields are
// copied as they are. Zones beyond entries_ are ignored.
bool StatFile::Save(SimBuilding* b, int day, double outdoorSum) {
  if (!b || buffer_.empty() || mode_ != 1) return false;
  float mean = static_cast<float>(outdoorSum / 24.0);
  std::memcpy(buffer_.data(), &mean, 4);
  int n = std::min(entries_, static_cast<int>(b->zoneVec.size()));
  for (int i = 0; i < n; ++i) {
    const ZoneDaySums& d = b->zoneVec[static_cast<std::size_t>(i)]->day;
    StatZoneBlock k;
    for (int j = 0; j < 11; ++j) k.balance[j] = static_cast<float>(d.balance[j]);
    k.top = static_cast<float>(d.Top / 24.0);
    k.airChange = static_cast<float>(d.airChange / 24.0);
    k.relHumid = static_cast<float>(d.relHumid / 24.0);
    k.co2 = static_cast<float>(d.co2 / 24.0);
    // PAQ's daily mean is held within [-1, 1].
    k.paq = static_cast<float>(std::clamp(d.paq / 24.0, -1.0, 1.0));
    k.floorHeat = static_cast<float>(d.floorHeat);
    k.floorCool = static_cast<float>(d.floorCool);
    k.hpHeat = static_cast<float>(d.hpHeat);
    k.hpElec = static_cast<float>(d.hpElec);
    k.centralHpHeat = static_cast<float>(d.centralHpHeat);
    k.centralHpPower = static_cast<float>(d.centralHpPower);
    // Central cooling is stored with its sign reversed.
    k.centralCool = static_cast<float>(-d.centralCool);
    k.centralCoolPower = static_cast<float>(d.centralCoolPower);
    // Keeps the hour counts in the 0..24 range that SoundRecord requires when the file is read.
    for (int j = 0; j < 4; ++j) k.hours[j] = static_cast<int16_t>(std::clamp(d.hours[j], 0, 24));
    for (int j = 0; j < 12; ++j) k.unit[j] = static_cast<float>(d.unit[j]);
    std::memcpy(buffer_.data() + 4 + static_cast<std::size_t>(i) * kBlockBytes, &k, kBlockBytes);
  }
  return WriteRecord(day);
}

float StatFile::OutdoorMean() const {
  float v = 0;
  // Gives 0 until a record is loaded.
  if (loaded_ >= 0) std::memcpy(&v, buffer_.data(), 4);
  return v;
}

StatZoneBlock StatFile::Block(int zone) const {
  StatZoneBlock k;
  // A zone outside the table, or no loaded record, gives a default-constructed block.
  if (loaded_ >= 0 && zone >= 0 && zone < entries_)
    std::memcpy(&k, buffer_.data() + 4 + static_cast<std::size_t>(zone) * kBlockBytes, kBlockBytes);
  return k;
}

// ---- the building's tables -------------------------------------------------------------

int SimBuilding::FaceParmCount() const {
  // Counts the same face parameters as category 4 in CountAllEntries.
  int n = 0;
  for (SimFace* f : faceVec)
    if (f->logFlag) n += f->Params();
  return n;
}

// Appends the entries at the log file's current position, one after another, and stops at the
// first write that fails.
bool SimBuilding::CreateLogEntries(int categories) {
  if (!logFile) return false;
  std::vector<LogEntry> entries;
  LogFile::BuildEntries(*this, categories, entries);
  for (const LogEntry& e : entries)
    if (!logFile->WriteLogEntry(e)) return false;
  return true;
}

// Writes one entry per zone carrying only its id, at the statistics file's current position.
bool SimBuilding::CreateStatEntries() {
  if (!statFile) return false;
  for (SimZone* z : zoneVec) {
    LogEntry e;
    e.Id(ObjectId(z->zone));
    if (!statFile->WriteLogEntry(e)) return false;
  }
  return true;
}

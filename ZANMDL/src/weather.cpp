/*
 * Reads binary hourly weather files of three kinds, told apart by a tag at the start of the
 * header, and finds the file a project names. Open checks the header, the length, the order of
 * dates and every hourly value, then leaves the last day loaded. Each record is a 2-byte date key
 * (32·month + day) followed by 24 hour records. GetBuf loads day records into `buf_` through a
 * read-ahead window. Read and Search find a day by its key, and Get, GetSun and the wind helpers
 * decode single hours from `buf_` or from the two hours Search keeps from the day before.
 */
#include "zanmdl/weather.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/datadir.h"
#include "platform/text.h"
#include "zanmdl/calendar.h"
#include "zanmdl/entities.h"

namespace {

constexpr double kPi = 3.141592654;

struct KindLayout {
  int header, day, hour;
};
// Gives the header, day-record and hour-record lengths for kinds 0, 1 and 2, indexed by `ex_`.
// Each day is a 2-byte key plus 24 hours: 2 + 24·10 = 242, 2 + 24·12 = 290, 2 + 24·16 = 386.
constexpr KindLayout kLayout[3] = {{32, 242, 10}, {72, 290, 12}, {72, 386, 16}};

int Int16At(const unsigned char* p) {
  // Reads a little-endian signed 16-bit value, so bytes FF FF give -1.
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

double DoubleAt(const unsigned char* p) {
  uint64_t bits = 0;
  // Assembles the eight bytes as little-endian, whatever the host's byte order.
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Day records one read brings.
constexpr size_t kReadAhead = 8;

// Reads up to n bytes at an offset; the number of bytes read (fewer at the end of the file),
// or -1 on an error.
long ReadAt(int fd, void* to, size_t n, off_t offset) {
  size_t got = 0;
  auto* p = static_cast<unsigned char*>(to);
  while (got < n) {
    ssize_t r = ::pread(fd, p + got, n - got, offset + static_cast<off_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<long>(got);
}

// Day of a common year of a record key (32 * month + day); months out of range count nothing.
int DayNumber(int key) {
  static constexpr int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int month = key / 32;
  return month >= 1 && month <= 12 ? kBefore[month - 1] + key % 32 : 0;
}

// A station name of at most `n` bytes, which the file need not terminate.
std::string Name(const unsigned char* p, size_t n) {
  size_t len = 0;
  while (len < n && p[len]) ++len;
  return std::string(reinterpret_cast<const char*>(p), len);
}

using Range = WeatherRange;
using namespace weather_range;

bool Outside(const Range& r, double v) { return r.Outside(v); }

std::string OutOfRange(const std::string& file, const Range& r, double v, const std::string& place) {
  return plat::Format("Weather file %s: %s%s is %g (%g to %g)", file.c_str(), r.name, place.c_str(), v, r.low, r.high);
}

// Days of the months of a leap year: a weather file may hold 29 February.
bool ValidKey(int key) {
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int month = key / 32, day = key % 32;
  return month >= 1 && month <= 12 && day >= 1 && day <= kDays[month - 1];
}

// The first value of an hourly record of a file of kind `ex` outside its range, told with its
// day (date key) and hour (0-23); empty when all are inside.
std::string HourProblem(const std::string& file, const unsigned char* h, int ex, int key, int hour) {
  const wday_ex w(h);
  struct Value {
    const Range& range;
    double value;
    bool read;
  };
  // The first value found outside its range is the one reported.
  const Value values[] = {
      {kTemperature, w.Temperature() * 0.1, true},
      {kHumidity, w.Humidity() / 100000.0, true},
      {kDirect, static_cast<double>(w.Rad1()), true},
      {kDiffuse, static_cast<double>(w.Rad2()), true},
      {kCloud, static_cast<double>(w.SkyValue()), true},
      {kWind, w.Knots() * 0.514, ex < 2},
      {kDirection, ex > 0 ? static_cast<double>(w.Direction()) : 0.0, ex > 0},
      {kWind, ex == 2 ? w.Speed() * 0.1 : 0.0, ex == 2},
      {kPressure, ex == 2 ? static_cast<double>(w.Pressure()) : 0.0, ex == 2 && w.Pressure() != 0},
  };
  for (const Value& v : values)
    if (v.read && Outside(v.range, v.value))
      return OutOfRange(file, v.range, v.value, plat::Format(" on %d.%d hour %d", key % 32, key / 32, hour + 1));
  return {};
}

}  // namespace

std::string WeatherRangeText(const WeatherRange& range, double value) {
  return plat::Format("%s is %g (%g to %g)", range.name, value, range.low, range.high);
}

// Returns a warning when the zone lies more than 3 hours from longitude/15. It returns nothing for
// non-finite input. Example: longitude 120 and zone -8 give a solar time of 8 and a distance of 8
// h, so the warning is given; zone +8 gives a distance of 0 and no warning.
std::string TimeZoneNote(double longitude, double timeZone) {
  if (!std::isfinite(longitude) || !std::isfinite(timeZone)) return {};
  const double solar = longitude / 15.0;
  // Across the date line a zone of +13 lies 24 hours from a solar time of -11.
  const double apart = std::fabs(std::remainder(timeZone - solar, 24.0));
  if (!(apart > 3.0)) return {};
  return plat::Format(
      "Time zone %g h lies %.1f h from the solar time of longitude %g degrees (%.1f h): "
      "longitudes and time zones count east of Greenwich as positive",
      timeZone, apart, longitude, solar);
}

// Returns the usable path, or an empty string. `tried` receives the first path looked at. `why`
// explains a refusal when something exists at that path but cannot serve.
std::string FindWeatherFile(const std::string& stored, const std::string& modelPath, bool besideModel,
                            bool climateFolder, std::string* tried, std::string* why) {
  namespace fs = std::filesystem;
  if (why) why->clear();
  // Why a path does not serve as a weather file; empty when it does. A FIFO or device would
  // keep the open waiting; a folder reads nothing.
  auto fault = [](const fs::path& path) -> std::string {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return "it is a folder";
    if (plat::IsSpecialFile(path)) return "it is not a regular file";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return {};
  };
  std::string path = stored;
  // A relative stored path is resolved against the model's folder.
  if (besideModel && !stored.empty() && !plat::PathFromText(stored).is_absolute())
    path = plat::TextFromPath(plat::PathFromText(modelPath).parent_path() / plat::PathFromText(stored));
  if (tried) *tried = path;
  if (stored.empty()) return {};
  {
    const fs::path first = plat::PathFromText(path);
    std::error_code ec;
    // Whatever is there (a link that leads nowhere too) is the file the user points at.
    const fs::file_status status = fs::symlink_status(first, ec);
    if (status.type() != fs::file_type::not_found && status.type() != fs::file_type::none) {
      std::string reason = fault(first);
      if (reason.empty()) return path;
      if (why) *why = std::move(reason);
      return {};
    }
  }
  // Only when nothing exists at the first path is the bare file name looked up in the Climate data
  // folder.
  const plat::PathParts parts = plat::SplitPath(stored);
  const std::string name = parts.name + parts.extension;
  if (!climateFolder || name.empty()) return {};
  const fs::path climate = plat::DataDir() / "Climate" / plat::PathFromText(name);
  return fault(climate).empty() ? plat::TextFromPath(climate) : std::string();
}

// Tries the stored path first. A file there that cannot serve ends the search with an empty
// result. Only a missing file leads to the file name alone, looked up beside the model and then in
// the Climate folder.
std::string FindProjectWeather(const std::string& stored, const std::string& modelPath) {
  if (stored.empty()) return {};
  const bool beside = plat::PathFromText(modelPath).has_parent_path();
  std::string why;
  const std::string found = FindWeatherFile(stored, modelPath, beside, false, nullptr, &why);
  if (!found.empty() || !why.empty()) return found;
  const plat::PathParts parts = plat::SplitPath(stored);
  return FindWeatherFile(parts.name + parts.extension, modelPath, beside, true);
}

// The browser opens at the file in use when one is found, and at the Climate folder otherwise.
std::string WeatherBrowseStart(const std::string& stored, const std::string& modelPath) {
  const std::string found = FindProjectWeather(stored, modelPath);
  std::error_code ec;
  if (!found.empty()) return plat::TextFromPath(std::filesystem::absolute(plat::PathFromText(found), ec));
  return plat::TextFromPath(plat::DataDir() / "Climate");
}

// Holds one row per terrain class 0 to 3: a factor and a height exponent for scaling the wind
// speed.
const double Weather::terrain[4][2] = {{0.68, 0.17}, {0.52, 0.20}, {0.35, 0.25}, {0.21, 0.33}};

Weather::Weather(Site* site) : site_(site) {}

Weather::~Weather() { Close(); }

// Resetting the read-ahead count keeps days cached from an earlier file from being served for the
// next one.
void Weather::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  aheadCount_ = 0;
}

// Returns the index of the last day on success, or a negative code: -8 no site, -2 not openable or
// not a regular file, -7 header cut short, -4 size unknown, -3/-5/-6 length or read problems, and
// kOutOfRange or kBadDates. Each refusal leaves its reason in `problem_`.
int Weather::Open(Location* location, const char* path) {
  if (!site_) return -8;
  std::string text = path ? path : static_cast<const char*>(site_->WeatherFile());
  Close();
  current_ = -1;
  lastIndex_ = -1;
  firstKey_ = lastKey_ = 0;
  problem_.clear();

  // Only regular files: a pipe or device named by a project must not hang or feed the reader.
  auto refuse = [&](const char* what) { problem_ = plat::Format("Weather file %s %s", text.c_str(), what); };
  int fd = ::open(plat::PathFromText(text).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    refuse(plat::Format("cannot be opened: %s", std::strerror(errno)).c_str());
    return -2;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    refuse("is not a regular file");
    return -2;
  }
  fd_ = fd;
  auto fail = [this](int code) {
    Close();
    ex_ = 0;
    altitude_ = 0;
    lastIndex_ = -1;
    current_ = -1;
    return code;
  };

  // An untagged header is only 32 bytes, so the full 72 bytes are read only for tagged kinds.
  unsigned char head[72];
  if (ReadAt(fd_, head, 32, 0) != 32) {
    refuse("holds no hours: it is shorter than a header");
    return fail(-7);
  }
  if (std::memcmp(head, "@DRY", 4) == 0)
    ex_ = 1;
  else if (std::memcmp(head, "@DXY", 4) == 0)
    ex_ = 2;
  else
    ex_ = 0;
  headerLen_ = kLayout[ex_].header;
  dayLen_ = kLayout[ex_].day;
  hourLen_ = kLayout[ex_].hour;
  altitude_ = 0;
  if (ex_ > 0) {
    if (ReadAt(fd_, head, 72, 0) != 72) {
      refuse("holds no hours: it is shorter than a header");
      return fail(-7);
    }
    altitude_ = DoubleAt(head + 64);
  }

  // Whole day records follow the header: an empty file, a header alone or a file cut inside
  // a day is told as such before the run meets it.
  off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0) {
    refuse(plat::Format("cannot be read: %s", std::strerror(errno)).c_str());
    return fail(-4);
  }
  const off_t whole = (end - headerLen_) / dayLen_;
  if (end - headerLen_ < dayLen_) {
    refuse(end == headerLen_ ? "holds no hours" : "ends inside day 1");
    return fail(-3);
  }
  if ((end - headerLen_) % dayLen_ != 0) {
    refuse(plat::Format("ends inside day %lld", static_cast<long long>(whole) + 1).c_str());
    return fail(-6);
  }
  if (GetBuf(0) != 0) {
    refuse("cannot be read");
    return fail(-3);
  }
  firstKey_ = Int16At(buf_);
  // Every header is shorter than one day record, so end / dayLen_ equals the number of whole days.
  off_t count = end / dayLen_;
  if (count < 1 || count > INT_MAX) {
    refuse("holds no hours");
    return fail(-5);
  }
  lastIndex_ = static_cast<int>(count - 1);
  if (GetBuf(lastIndex_) != 0) {
    refuse("cannot be read");
    return fail(-6);
  }
  lastKey_ = Int16At(buf_);
  current_ = -1;

  // A name with the .dry extension turns off the averaging of radiation in GetSun.
  noAverage_ = text.find(".dry") != std::string::npos || text.find(".DRY") != std::string::npos;

  // The station's place and every hour are checked before anything uses them.
  const double latitude = DoubleAt(head + (ex_ > 0 ? 40 : 16));
  const double longitude = ex_ > 0 ? DoubleAt(head + 48) : 0.25 * DoubleAt(head + 24) + 15.0;
  const double timeZone = ex_ > 0 ? DoubleAt(head + 56) : 1.0;
  for (const auto& [range, value] : {std::pair{kLatitude, latitude}, {kLongitude, longitude}, {kTimeZone, timeZone},
                                     {kElevation, altitude_}})
    if (Outside(range, value)) {
      problem_ = OutOfRange(text, range, value, "");
      return fail(kOutOfRange);
    }
  // Days are found by their dates: each must be a date after the one before.
  for (int d = 0, before = 0; d <= lastIndex_; ++d) {
    if (GetBuf(d) != 0) {
      refuse("cannot be read");
      return fail(-3);
    }
    const int key = Int16At(buf_);
    if (!ValidKey(key)) {
      refuse(plat::Format("day %d holds no date (month %d, day %d)", d + 1, key / 32, key % 32).c_str());
      return fail(kBadDates);
    }
    if (d > 0 && key <= before) {
      refuse(plat::Format("day %d is dated %d.%d, not after %d.%d of the day before: a weather file holds one "
                          "year, each day once and in order",
                          d + 1, key % 32, key / 32, before % 32, before / 32)
                 .c_str());
      return fail(kBadDates);
    }
    before = key;
    for (int k = 0; k < 24; ++k) {
      problem_ = HourProblem(text, buf_ + 2 + k * hourLen_, ex_, Int16At(buf_), k);
      if (!problem_.empty()) return fail(kOutOfRange);
    }
  }
  // Leaves the last day in `buf_` and `current_` at -1.
  if (GetBuf(lastIndex_) != 0) return fail(-6);

  if (location) {
    location->Id((ex_ > 0 ? Name(head + 5, 35) : Name(head, 16)).c_str());
    location->Latitude(latitude);
    location->Longitude(longitude);
    location->TimeZone(timeZone);
    location->Elevation(altitude_);
  }
  return lastIndex_;
}

// Returns 0 with the day in `buf_`, 2 when no file is open, the index is negative or the read
// fails, and 3 for an index at or past the end of the file. The read-ahead window holds up to
// kReadAhead days starting at the requested index.
int Weather::GetBuf(int index) {
  if (fd_ < 0 || index < 0) return 2;
  const size_t len = static_cast<size_t>(dayLen_);
  if (index < aheadFirst_ || index >= aheadFirst_ + aheadCount_) {
    // One read brings the next days too: a year takes some fifty reads instead of hundreds.
    ahead_.resize(kReadAhead * len);
    const off_t at = static_cast<off_t>(headerLen_) + static_cast<off_t>(index) * dayLen_;
    const long got = ReadAt(fd_, ahead_.data(), ahead_.size(), at);
    aheadFirst_ = index;
    aheadCount_ = got < 0 ? 0 : static_cast<int>(static_cast<size_t>(got) / len);
    if (got < 0) return 2;
    if (aheadCount_ == 0) {  // a record cut short by the end of the file
      std::memcpy(buf_, ahead_.data(), static_cast<size_t>(got));
      return 3;
    }
  }
  std::memcpy(buf_, ahead_.data() + static_cast<size_t>(index - aheadFirst_) * len, len);
  return 0;
}

// Returns 1 for a date outside the file's period, -1 when the date is the record after the one in
// hand, 0 when it is found otherwise, GetBuf's code on a read failure, and 4 when the date is
// absent. Example: 5 June is key 197.
int Weather::Read(int month, int day) {
  int key = month * 32 + day;
  if (key < firstKey_ || key > lastKey_) return 1;
  if (current_ >= 0) {
    // After the last record the sequential step wraps to the first.
    int next = current_ < lastIndex_ ? current_ + 1 : 0;
    int r = GetBuf(next);
    current_ = r == 0 ? next : -1;
    if (r) return r;
    if (Int16At(buf_) == key) return -1;
  }
  if (key == firstKey_ || key == lastKey_) {
    int index = key == firstKey_ ? 0 : lastIndex_;
    int r = GetBuf(index);
    current_ = r == 0 ? index : -1;
    return r;
  }
  // Day records follow each other: the distance in days from a record in hand gives the
  // index, unless a day is missing or doubled in between (then the search below finds it).
  const int from = current_ >= 0 ? current_ : 0;
  const int guess = from + DayNumber(key) - DayNumber(current_ >= 0 ? Int16At(buf_) : firstKey_);
  if (guess >= 0 && guess <= lastIndex_ && guess != current_) {
    const int r = GetBuf(guess);
    current_ = r == 0 ? guess : -1;
    if (r == 0 && Int16At(buf_) == key) return 0;
  }
  // Bisects on the keys, which Open checked to rise. When the midpoint stops moving the key is not
  // in the file, which gives 4.
  int high = lastIndex_, low = 0, probe = high / 2;
  for (;;) {
    int r = GetBuf(probe);
    current_ = r == 0 ? probe : -1;
    if (r) return r;
    int k = Int16At(buf_);
    if (k == key) return 0;
    if (k >= key)
      high = probe;
    else
      low = probe;
    int next = (high + low) / 2;
    if (next == probe) return 4;
    probe = next;
  }
}

// Keeps hours 22 and 23, which Hour serves as -2 and -1, for the start of the next day.
void Weather::SaveLast() {
  std::memcpy(last_[0], buf_ + 2 + 22 * hourLen_, static_cast<size_t>(hourLen_));
  std::memcpy(last_[1], buf_ + 2 + 23 * hourLen_, static_cast<size_t>(hourLen_));
}

// Returns the index of the day loaded, or a negative Read code. With `previousDay`, day 1 looks
// back to the calendar's last day, so the hours kept come from the day before.
int Weather::Search(int dayOfYear, Calendar* calendar, bool previousDay) {
  if (fd_ < 0) return -2;
  Calendar fallback;
  const Calendar& cal = calendar ? *calendar : fallback;
  int month = 0, day = 0;
  bool previousFailed = false;
  if (previousDay) {
    int before = dayOfYear > 1 ? dayOfYear - 1 : cal.Days();
    cal.mDay(before, month, day);
    previousFailed = Read(month, day) > 0;
  }
  SaveLast();
  cal.mDay(dayOfYear, month, day);
  int r = Read(month, day);
  if (r > 0) {
    // A missing 29 February falls back to 28 February. Any other missing date is an error.
    if (month != 2 || day != 29) return -r;
    r = Read(2, 28);
    if (r > 0) return -r;
  }
  if (previousFailed || r == 0) SaveLast();
  return current_;
}

int Weather::Shift(const Calendar* calendar) const { return calendar ? calendar->SummerTime() : 0; }

// Hours outside 0 to 23 read as an all-zero record.
wday_ex Weather::pw(int hour) const {
  static const unsigned char kZero[kMaxHourRecord] = {};
  return wday_ex(hour >= 0 && hour <= 23 ? buf_ + 2 + hour * hourLen_ : kZero);
}

const unsigned char* Weather::Hour(int k) const {
  if (k >= 0 && k <= 23) return buf_ + 2 + k * hourLen_;
  if (k == -1) return last_[1];
  if (k == -2) return last_[0];
  return nullptr;
}

bool Weather::Get(int hour, Calendar* calendar) {
  if (hour < 0 || hour > 23) return false;
  int k = hour - Shift(calendar);
  // Summer time can push hour 0 before midnight, where it is served by the stored hour 23 of the
  // previous day.
  const unsigned char* p = Hour(k < 0 ? -1 : k);
  if (!p) return false;
  wday_ex w(p);
  T_ = w.Temperature() * 0.1;
  int x = w.Humidity();
  // Example: 8000 gives 0.08. Values below 10 give 0.0001.
  X_ = x >= 10 ? x / 100000.0 : 0.0001;
  Sky_ = w.SkyValue();
  if (ex_ == 2)
    Wv_ = w.Speed() * 0.1;
  else
    Wv_ = w.Knots() * 0.514;
  Wd_ = ex_ > 0 ? w.Direction() : 0.0;
  Pb_ = ex_ == 2 ? w.Pressure() * 100.0 : 0.0;
  return true;
}

bool Weather::GetSun(int hour, int noAverage, Calendar* calendar, Sun*) {
  if (hour < 0 || hour > 23) return false;
  int k = hour - Shift(calendar);
  const unsigned char* p = Hour(k < 0 ? -1 : k);
  if (!p) return false;
  wday_ex w(p);
  Si_ = w.Rad1();
  Sd_ = w.Rad2();
  // Takes the mean of this hour and the one before, e.g. 100 and 300 give 200. Hour 0 pairs with
  // the stored hour 23, and -1 pairs with hour 22.
  if (!noAverage && !noAverage_) {
    wday_ex before(Hour(k - 1 < -2 ? -2 : k - 1));
    Si_ = (before.Rad1() + Si_) * 0.5;
    Sd_ = (before.Rad2() + Sd_) * 0.5;
  }
  return true;
}

void Weather::Period(int& firstMonth, int& firstDay, int& lastMonth, int& lastDay) const {
  firstMonth = firstKey_ / 32;
  firstDay = firstKey_ % 32;
  lastMonth = lastKey_ / 32;
  lastDay = lastKey_ % 32;
}

// Example: terrain 0 at height 10 gives 0.68 · 10^0.17 ≈ 1.006 times Wv_. A class outside 0 to 3
// returns Wv_ unchanged, while the two getters below fall back to row 0.
double Weather::WvAt(double height) const {
  int t = site_->Terrain();
  if (t < 0 || t > 3) return Wv_;
  return terrain[t][0] * Wv_ * std::pow(height, terrain[t][1]);
}

double Weather::RoughnessFac() const {
  int t = site_ ? site_->Terrain() : 0;
  return terrain[t >= 0 && t <= 3 ? t : 0][0];
}

double Weather::HeightExp() const {
  int t = site_ ? site_->Terrain() : 0;
  return terrain[t >= 0 && t <= 3 ? t : 0][1];
}

bool Weather::WindSide(Vector3d* normal) const {
  if (!normal) return false;
  // Directions above 360 are taken as 0. The direction is turned by the building's rotation before
  // it is compared with the normal.
  double a = Wd_ <= 360.0 ? (Wd_ - rotation_) * kPi / 180.0 : 0.0;
  return std::cos(a) * normal->X() + std::sin(a) * normal->Y() + normal->Z() > 0.0;
}

const char* Weather::Type() const {
  static const char* const kTypes[3] = {"No wind speed and no atm. pressure",
                                        "Wind speed (knot), no atm. pressure",
                                        "Wind speed (m/s) and atm. pressure"};
  if (fd_ < 0 || ex_ < 0 || ex_ > 2) return "Unknown";
  return kTypes[ex_];
}

#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "zanmdl/api.h"

class Site;
class Location;
class Calendar;
class Sun;
class Vector3d;

// Where a site's weather file is read from: the stored path when it names a readable file;
// a relative one beside the model when `besideModel`; else, when `climateFolder`, the file of
// that name in the program's "Climate" folder. Empty when none is readable; `tried` then holds
// the path the file was looked for first.
// The Climate folder serves only when nothing is at the first path: a file there that cannot be
// read gives an empty result with `why` telling the reason.
ZANMDL_API std::string FindWeatherFile(const std::string& stored, const std::string& modelPath, bool besideModel,
                                       bool climateFolder, std::string* tried = nullptr, std::string* why = nullptr);

// Where the main program finds a project's weather (a run, an export, the site's Browse): the
// stored path, a relative one beside the model, the file's name beside the model (moved with
// the project), then the Climate folder's file of that name. A file that is there but cannot
// be read is not replaced by another. Empty when none serves; a model never saved has no folder.
ZANMDL_API std::string FindProjectWeather(const std::string& stored, const std::string& modelPath);

// Where the site's Browse opens: the project's weather file where it is found, else the
// program's Climate folder.
ZANMDL_API std::string WeatherBrowseStart(const std::string& stored, const std::string& modelPath);

// Physical range of a quantity of a weather file. The reader refuses a file with a value
// outside; the weather conversion checks what it would write against the same table.
struct WeatherRange {
  const char* name;
  double low, high;
  bool Outside(double v) const { return !(v >= low && v <= high); }
};
namespace weather_range {
inline constexpr WeatherRange kLatitude{"latitude (degrees)", -90, 90};
inline constexpr WeatherRange kLongitude{"longitude (degrees)", -180, 180};
// Real zones run from -12 to +14 (Samoa, Tonga and Kiribati lie east of +12).
inline constexpr WeatherRange kTimeZone{"time zone (hours)", -12, 14};
// From below the shores of the Dead Sea to above the highest station.
inline constexpr WeatherRange kElevation{"elevation (m)", -500, 9000};
// Beyond the lowest and highest air temperatures ever measured.
inline constexpr WeatherRange kTemperature{"air temperature (C)", -90, 70};
// Up to saturation at a dew point well above the highest ever measured (35 C gives 0.037).
inline constexpr WeatherRange kHumidity{"humidity ratio (kg/kg)", 0, 0.06};
// The sun's radiation above the atmosphere is about 1360 W/m2; clouds' edges add a little.
inline constexpr WeatherRange kDirect{"direct normal radiation (W/m2)", 0, 1500};
inline constexpr WeatherRange kDiffuse{"diffuse radiation (W/m2)", 0, 1500};
inline constexpr WeatherRange kCloud{"cloud cover (octas)", 0, 8};
// Above the strongest wind ever measured at a station.
inline constexpr WeatherRange kWind{"wind speed (m/s)", 0, 100};
// A direction above 360 stands for none (read as such); below 0 there is none.
inline constexpr WeatherRange kDirection{"wind direction (degrees)", 0, 32767};
// 0 stands for "no pressure"; otherwise from the highest stations' to above the highest
// ever measured at sea level.
inline constexpr WeatherRange kPressure{"air pressure (hPa)", 300, 1100};
}  // namespace weather_range

// "<quantity> is <value> (<low> to <high>)".
ZANMDL_API std::string WeatherRangeText(const WeatherRange& range, double value);

// A note when a time zone lies more than 3 hours from the solar time of the longitude (a sign
// turned the wrong way, say); empty otherwise. Both count east of Greenwich as positive.
ZANMDL_API std::string TimeZoneNote(double longitude, double timeZone);

// One hourly record of a day record, read in place (little-endian fields; the wind direction,
// the wind speed in 0.1 m/s and the pressure exist only in the longer kinds).
class wday_ex {
 public:
  explicit wday_ex(const unsigned char* p = nullptr) : p_(p) {}
  int Temperature() const { return I16(0); }  // 0.1 degC
  int Humidity() const { return I16(2); }     // 1e-5 kg/kg
  int Rad1() const { return I16(4); }         // W/m2, direct normal
  int Rad2() const { return I16(6); }         // W/m2, diffuse horizontal
  int SkyValue() const { return p_[8]; }      // octas
  int Knots() const { return p_[9]; }
  int Direction() const { return I16(10); }  // degrees
  int Speed() const { return I16(12); }      // 0.1 m/s
  int Pressure() const { return I16(14); }   // hPa
  const unsigned char* Bytes() const { return p_; }

 private:
  int I16(int off) const {
    return static_cast<int16_t>(static_cast<uint16_t>(p_[off] | (p_[off + 1] << 8)));
  }
  const unsigned char* p_;
};

// Reader of the binary hourly weather files (one record per day, 24 hourly values), bound to
// a site. Search positions it on a day; Get and GetSun deliver the scaled values of one hour
// from the buffered day without touching the file. The engine's radiation models derive from
// it.
class ZANMDL_API Weather {
 public:
  // Wind profile per terrain class: {roughness factor, height exponent}.
  static const double terrain[4][2];

  enum { kMaxDayRecord = 386, kMaxHourRecord = 16 };
  static constexpr int kOutOfRange = -9;  // Open: a value outside its physical range
  static constexpr int kBadDates = -10;   // Open: a day record whose date is no date or not after the one before

  explicit Weather(Site* site = nullptr);
  virtual ~Weather();
  // A reader owns its file handle; nothing in the system copies one.
  Weather(const Weather&) = delete;
  Weather& operator=(const Weather&) = delete;

  Site* GetSite() const { return site_; }
  void SetSite(Site* site) { site_ = site; }

  // Opens and checks a file (the site's weather file when `path` is null); fills `location`
  // from the header. Returns the index of the last day record or a negative code: -8 no site,
  // -2 cannot open, -7 short header, -3 first record unreadable, -4 no end of file, -5 no
  // complete record, -6 last record unreadable, -9 a header or hourly value outside its
  // physical range, -10 a day record out of order (`Problem` names the fault). A file that
  // ends inside a day record is refused with -6. On failure nothing stays open.
  int Open(Location* location = nullptr, const char* path = nullptr);
  void Close();
  // Why the last Open failed, naming the file: the reason it does not open, that it holds no
  // hours or ends inside a day, the day record out of order, or the quantity with its day,
  // hour, value and range. Empty after a success (and for -8).
  const std::string& Problem() const { return problem_; }

  // Makes a day of the year current; returns the record index or minus a Read result.
  int Search(int dayOfYear, Calendar* calendar, bool previousDay = false);
  // Values of one hour (0-23) of the current day, shifted by the calendar's summer time.
  // False (values unchanged) for an hour outside the day.
  bool Get(int hour, Calendar* calendar);
  bool GetSun(int hour, int noAverage, Calendar* calendar, Sun* sun = nullptr);

  void Period(int& firstMonth, int& firstDay, int& lastMonth, int& lastDay) const;
  // Wind speed, m/s; at a height above 0 m scaled by the site's terrain profile. The plain
  // value is read in the construction step of every face: inline.
  double Wv(double height = 0.0) const { return site_ && !(height <= 0) ? WvAt(height) : Wv_; }
  double RoughnessFac() const;
  double HeightExp() const;
  bool WindSide(Vector3d* normal) const;

  const char* Type() const;
  int Ex() const { return ex_; }
  bool IsOpen() const { return fd_ >= 0; }
  double Altitude() const { return altitude_; }
  void Rotation(double degrees) { rotation_ = degrees; }
  double Rotation() const { return rotation_; }
  int Records() const { return lastIndex_ + 1; }
  int Current() const { return current_; }

  double T() const { return T_; }
  double X() const { return X_; }
  double Si() const { return Si_; }
  double Sd() const { return Sd_; }
  double Sky() const { return Sky_; }
  double Wd() const { return Wd_; }
  double Pb() const { return Pb_; }

 protected:
  int GetBuf(int index);
  int Read(int month, int day);
  void SaveLast();
  // Hourly record of the buffered day; an hour outside 0-23 gives an all-zero record.
  wday_ex pw(int hour) const;
  double WvAt(double height) const;

  Site* site_ = nullptr;
  int fd_ = -1;
  int ex_ = 0;
  bool noAverage_ = false;
  int headerLen_ = 32;
  int dayLen_ = 242;
  int hourLen_ = 10;
  int lastIndex_ = -1;
  int firstKey_ = 0;
  int lastKey_ = 0;
  int current_ = -1;
  unsigned char buf_[kMaxDayRecord] = {};
  // Day records read ahead of the one asked for (the run asks for the days in turn).
  std::vector<unsigned char> ahead_;
  int aheadFirst_ = 0;
  int aheadCount_ = 0;
  unsigned char last_[2][kMaxHourRecord] = {};  // hours 22 and 23 of the day before

  double T_ = 0, X_ = 0, Si_ = 0, Sd_ = 0, Sky_ = 0, Wv_ = 0, Wd_ = 0, Pb_ = 0;
  double altitude_ = 0;
  double rotation_ = 0;
  std::string problem_;

 private:
  // Hourly record k of the current day; k < 0 reaches into the saved hours of the day
  // before (-1 hour 23, -2 hour 22). Null outside.
  const unsigned char* Hour(int k) const;
  int Shift(const Calendar* calendar) const;
};

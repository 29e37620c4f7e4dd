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
ZANMDL_API std::string FindWeatherFile(const std::string& stored, const std::string& modelPath, bool besideModel,
                                       bool climateFolder, std::string* tried = nullptr);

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
  // physical range (`Problem` names it). On failure nothing stays open.
  int Open(Location* location = nullptr, const char* path = nullptr);
  void Close();
  // What the last Open refused with -9: the file, the quantity, its day and hour, the value
  // and its range. Empty after any other result.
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

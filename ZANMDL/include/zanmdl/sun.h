#pragma once
#include "zanmdl/api.h"
#include "geom5/vector.h"

class Location;

// Position of the sun for a location, a day of the year and a local standard time, with
// sunrise, sunset and an optional clear-sky beam and diffuse radiation. A plain value.
class ZANMDL_API Sun {
 public:
  explicit Sun(Location* location = nullptr);

  void Locate(Location* location, int year) {
    Prepare(location);
    year_ = year;
  }
  // Sets the day (declination, equation of time, sunrise, sunset) and the clear-sky month
  // (1-12; 0 = no clear-sky radiation).
  void Date(int dayOfYear, int monthIndex);
  // Position at a local standard time in hours; returns the unit vector towards the sun.
  Vector& Time(double hour);
  // Extraterrestrial radiation of the set day, W/m2.
  double ExtraTerrestrial() const;

  double Az() const { return az_; }
  double Hs() const { return hs_; }
  double Sinh() const { return sinh_; }
  double Cosh() const { return cosh_; }
  double Tanh() const { return tanh_; }
  double Si() const { return si_; }
  double Sd() const { return sd_; }
  double SunRise() const { return sunRise_; }
  double SunSet() const { return sunSet_; }
  double Latitude() const { return latitude_; }
  double Longitude() const { return longitude_; }
  double TimeZone() const { return timeZone_; }
  int Date() const { return day_; }
  const Vector& Ds() const { return ds_; }
  void Year(int year) { year_ = year; }
  int Year() const { return year_; }
  double Declination() const;  // degrees, of the set day
  double EquationOfTime() const { return eot_; }  // minutes, of the set day

 protected:
  void Prepare(Location* location);

 private:
  void PositionAt(double hour);  // sets the position fields
  void DayConstants();           // i0_ of day_
  double latitude_ = 0, longitude_ = 0, timeZone_ = 0;
  double si_ = 0, sd_ = 0;
  double cosLat_ = 0, sinLat_ = 0, lonCorr_ = 0;
  double hourOffset_ = 0;
  double cosDecl_ = 0, sinDecl_ = 0;
  double sinh_ = 0, cosh_ = 0, tanh_ = 0;
  double sunRise_ = 0, sunSet_ = 0;
  double az_ = 0, hs_ = 0;
  double eot_ = 0;
  double i0_ = 0;  // clear-sky beam outside the atmosphere of day_, W/m2
  int day_ = 0, month_ = 0, year_ = 0;
  Vector ds_;
  // The run asks for the midpoints of the day's half hours (k/2 + 1/4 h) many times a day
  // (every face and window once a week, the hours themselves): each is worked out once per
  // set day and kept. Bit k of `kept_` marks halfHours_[k] as the set day's.
  struct Kept {
    double hs, sinh, cosh, tanh, az, si, sd;
    Vector ds;
  };
  Kept halfHours_[48];
  unsigned long long kept_ = 0;
};

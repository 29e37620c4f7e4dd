#pragma once
// EPW weather years written by tests: a year of plain weather, and a continental year (cold
// winters with a cold spell in January, hot summer afternoons, the sun's course by the hour)
// for tests that need weather like a real station's without a file from outside the tree.
#include <algorithm>
#include <cmath>
#include <charconv>
#include <string>

namespace plat::testing {

// One EPW hour: the fields the weather conversion reads, the rest as an EPW file leaves them.
struct EpwHour {
  int month = 1, day = 1, hour = 1;
  double dryBulb = 5, dewPoint = 1, humidity = 75, pressure = 101300;
  double global = 0, normal = 0, diffuse = 0;
  double windDirection = 180, windSpeed = 3, skyCover = 5;
};

// Fixed-point text of a value whatever the process's locale.
inline std::string EpwNumber(double v, int decimals) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals).ptr;
  std::string s(text, end);
  if (s == "-0" || s == "-0.0") s.erase(0, 1);
  return s;
}

inline std::string EpwLine(const EpwHour& h) {
  auto n = [](double v, int decimals) { return EpwNumber(v, decimals) + ","; };
  return "2001," + std::to_string(h.month) + "," + std::to_string(h.day) + "," + std::to_string(h.hour) + ",0,A7A7," +
         n(h.dryBulb, 1) + n(h.dewPoint, 1) + n(h.humidity, 0) + n(h.pressure, 0) + "0,0,300," + n(h.global, 0) +
         n(h.normal, 0) + n(h.diffuse, 0) + "0,0,0,0," + n(h.windDirection, 0) + n(h.windSpeed, 1) + n(h.skyCover, 0) +
         n(h.skyCover, 0) + "20.0,1000,9,999999999,0,0.1,0,0,0.2,0,0\n";
}

inline constexpr int kEpwMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// An EPW year of `days` days from 1 January, the same plain weather every hour (sun from 9 to 16).
inline std::string PlainEpwYear(int days) {
  std::string epw = "LOCATION,Somewhere,XX,YY,TEST,000000,55.7,12.6,1.0,10.0\n";
  for (int i = 1; i < 8; ++i) epw += "HEADER " + std::to_string(i) + "\n";
  int done = 0;
  for (int m = 1; m <= 12 && done < days; ++m)
    for (int d = 1; d <= kEpwMonthDays[m - 1] && done < days; ++d, ++done)
      for (int h = 1; h <= 24; ++h) {
        EpwHour e{m, d, h};
        if (h > 8 && h < 17) e.global = 200, e.normal = 100, e.diffuse = 100;
        epw += EpwLine(e);
      }
  return epw;
}

// A continental year at 40 degrees north, 1 600 m up (UTC-7): 10 degC on the year's mean,
// about -16 degC on the coldest nights of a cold spell in mid January, 29.5 degC on the hottest
// afternoons of late July; clear skies with the sun's course computed hour by hour.
inline std::string ContinentalEpwYear() {
  const double pi = 3.14159265358979323846;
  const double latitude = 39.8, longitude = -104.7, zone = -7;
  std::string epw = "LOCATION,Made,CO,USA,TEST,000000,39.80,-104.70,-7.0,1600.0\n";
  for (int i = 1; i < 8; ++i) epw += "HEADER " + std::to_string(i) + "\n";
  int n = 0;  // day of the year from 0
  for (int m = 1; m <= 12; ++m)
    for (int d = 1; d <= kEpwMonthDays[m - 1]; ++d, ++n)
      for (int h = 1; h <= 24; ++h) {
        EpwHour e{m, d, h};
        const double season = -std::cos(2 * pi * (n - 18) / 365.0);  // -1 in mid January
        const double daily = -std::cos(2 * pi * (h - 5.5) / 24.0);  // -1 before dawn, 1 mid-afternoon
        const double spell = (n >= 10 && n < 17) ? -7.0 : 0.0;
        e.dryBulb = 10 + 13 * season + 6.5 * daily + spell;
        e.humidity = std::clamp(55 - 20 * daily, 20.0, 95.0);
        // Dew point of that humidity (Magnus).
        const double g = std::log(e.humidity / 100) + 17.62 * e.dryBulb / (243.12 + e.dryBulb);
        e.dewPoint = 243.12 * g / (17.62 - g);
        e.pressure = 83500;
        // The sun at the middle of the hour ending at h, local standard time.
        const double declination = 23.45 * pi / 180 * std::sin(2 * pi * (284 + n + 1) / 365.0);
        const double solarHour = h - 0.5 + (longitude - 15 * zone) / 15.0;
        const double angle = (solarHour - 12) * 15 * pi / 180;
        const double phi = latitude * pi / 180;
        const double sinHeight =
            std::sin(phi) * std::sin(declination) + std::cos(phi) * std::cos(declination) * std::cos(angle);
        if (sinHeight > 0.02) {
          e.normal = 900 * std::exp(-0.14 / sinHeight);
          e.diffuse = 30 + 80 * sinHeight;
          e.global = e.normal * sinHeight + e.diffuse;
        }
        e.windDirection = (n * 37 + h * 11) % 360;
        e.windSpeed = 2 + (n * 7 + h) % 5;
        e.skyCover = 2;
        epw += EpwLine(e);
      }
  return epw;
}

}  // namespace plat::testing

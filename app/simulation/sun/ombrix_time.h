#pragma once
// Hours of the sun tool: decimal hours and the hh.mm form that the dialog shows and the settings
// keep (hh * 100 + mm).
#include <cmath>

// hh.mm to decimal hours: 12.30 is 12.5.
inline double HhmmToHours(double x) {
  const double h = std::floor(x);
  return h + (x - h) * 100.0 / 60.0;
}

// Decimal hours to hh.mm: 12.5 is 12.30.
inline double HoursToHhmm(double hours) {
  const double h = std::floor(hours);
  return h + (hours - h) * 60.0 / 100.0;
}

// The stored form of a decimal hour, hh * 100 + mm. Rounded: cutting 9.35 * 100 down would keep
// 9:34 (one minute in twelve of the day lost a minute that way).
inline int HoursToStored(double hours) { return static_cast<int>(std::lround(HoursToHhmm(hours) * 100.0)); }
inline double StoredToHours(int stored) { return HhmmToHours(stored / 100.0); }
// A dialog's hh.mm number in its stored form.
inline int HhmmToStored(double hhmm) { return static_cast<int>(std::lround(hhmm * 100.0)); }

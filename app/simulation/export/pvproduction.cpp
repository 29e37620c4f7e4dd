/*
 * Simulates photovoltaic output hour by hour over a calendar period. DerivePeriod turns the
 * period's bounds into day numbers, a day count and a month-row count, wrapping across the year
 * end. SimulatePv steps the sun model through each day and sums each array's net or gross output
 * per month row and in total. It may log every hour to a log from CreatePvLog, whose two columns
 * per array follow Output's net, gross order.
 */
#include "pvproduction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "qorn5/logfile.h"

namespace vexo {

PvPeriodValues DerivePeriod(const PvPeriod& p, const Calendar& calendar) {
  PvPeriodValues v;
  v.startDay = calendar.nDay(p.startMonth, p.startDay);
  v.endDay = calendar.nDay(p.endMonth, p.endDay);
  v.daysInYear = calendar.Days();
  if (v.endDay >= v.startDay) {
    v.days = v.endDay - v.startDay + 1;
    v.months = p.endMonth - p.startMonth + 1;
  } else {
    // In a 365-day year, start day 360 and end day 5 give 5 + 365 - 360 + 1 = 11 days.
    v.days = v.endDay + v.daysInYear - v.startDay + 1;
    // Ending in the start month before the start day runs through 13 month rows (the start
    // month again at the end), not 12.
    v.months = p.endMonth - p.startMonth + 13;
  }
  return v;
}

PvResult SimulatePv(PvSunModel& model, const PvPeriod& period, int steps, bool gross,
                    const std::function<bool(const PvResult&, int)>& perDay, LogFile* log) {
  const int arrays = model.Arrays();
  const Calendar& calendar = model.ModelCalendar();
  const PvPeriodValues v = DerivePeriod(period, calendar);
  PvResult r;
  r.monthly.assign(static_cast<std::size_t>(std::max(v.months, 0)), std::vector<double>(arrays, 0.0));
  r.total.assign(arrays, 0.0);
  std::vector<double> now(2 * arrays), hour(2 * arrays);
  int row = -1, previousMonth = 0;
  for (int k = 0; k < v.days; ++k) {
    // Day numbers wrap past the year end: start 360 with k 10 gives 369 % 365 + 1 = 5.
    const int day = (v.startDay + k - 1) % v.daysInYear + 1;
    int month = 0, dayOfMonth = 0;
    calendar.mDay(day, month, dayOfMonth);
    // row starts at -1, so the first day opens row 0 and each change of month opens the next row.
    if (month != previousMonth) {
      ++row;
      previousMonth = month;
    }
    model.SetDay(dayOfMonth, month);
    const double rise = std::floor(model.SunRise()), set = std::ceil(model.SunSet());
    for (int h = 0; h < 24; ++h) {
      std::fill(hour.begin(), hour.end(), 0.0);
      // Hours from floor(sunrise) to ceil(sunset) average steps midpoint samples; steps 4 samples
      // at h+0.125, 0.375, 0.625 and 0.875. Other hours stay 0.
      if (h >= rise && h <= set) {
        for (int j = 0; j < steps; ++j) {
          model.ShadeAt(h + (2.0 * j + 1) / (2.0 * steps));
          model.Output(now);
          for (std::size_t i = 0; i < hour.size(); ++i) hour[i] += now[i];
        }
        for (double& x : hour) x /= steps;
      }
      if (row >= 0 && row < static_cast<int>(r.monthly.size()))
        for (int a = 0; a < arrays; ++a) {
          // Output gives a pair per array: net at 2a, gross at 2a+1.
          const double value = hour[2 * a + (gross ? 1 : 0)];
          r.monthly[row][a] += value;
          r.total[a] += value;
        }
      if (log) log->Save(hour.data(), h);
    }
    if (log) log->Save(day);
    ++r.daysDone;
    // A callback returning false stops after this day; daysDone tells how many days were summed.
    if (perDay && !perDay(r, row)) break;
  }
  return r;
}

std::unique_ptr<LogFile> CreatePvLog(const std::string& modelPath, const std::vector<std::string>& arrays) {
  auto log = std::make_unique<LogFile>();
  // Null when no arrays are given or the log cannot be created.
  if (arrays.empty() || !log->CreatePv(modelPath, 2 * static_cast<int>(arrays.size()))) return nullptr;
  for (const std::string& name : arrays)
    for (const char* kind : {"qPvNet(%s)kW", "qPvGross(%s)kW"}) {
      LogEntry e;
      char id[200];
      // A name too long for the 200-byte buffer is cut short.
      std::snprintf(id, sizeof id, kind, name.c_str());
      e.Id(id);
      e.decimals = 3;
      e.divisor = 1;
      if (!log->WriteLogEntry(e)) return nullptr;
    }
  // A failed entry write or a failed closing call makes the whole result null.
  if (!log->LastLogEntry()) return nullptr;
  return log;
}

}  // namespace vexo

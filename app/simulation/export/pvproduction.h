#pragma once
// The photovoltaic production of a period: day by day and hour by hour the sun and shadow
// model is set to several instants of each daylight hour and the electric output of every
// array is summed into months and a period total, in kWh.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "zanmdl/calendar.h"

class LogFile;

namespace vexo {

// What the production needs of the sun and shadow model.
class PvSunModel {
 public:
  virtual ~PvSunModel() = default;
  virtual int Arrays() const = 0;
  virtual std::string ArrayName(int i) const = 0;
  virtual Calendar& ModelCalendar() = 0;  // its year is set to the period's for the calculation
  virtual bool HasWeather() const = 0;
  // Sets the sun to a day of the year (and the weather to that day).
  virtual void SetDay(int day, int month) = 0;
  virtual double SunRise() const = 0;  // hours of the set day
  virtual double SunSet() const = 0;
  // Shading and irradiation at a decimal hour of the set day.
  virtual void ShadeAt(double hour) = 0;
  // Net and gross kW of every array: values[2i] and values[2i + 1].
  virtual void Output(std::span<double> values) const = 0;
};

struct PvPeriod {
  int startYear = 2002, startMonth = 1, startDay = 1;
  int endYear = 2002, endMonth = 12, endDay = 31;
};

// The period's day numbers, days and month rows in the start year's calendar. A period that
// ends before its start day wraps over the new year.
struct PvPeriodValues {
  int startDay = 0, endDay = 0, daysInYear = 365, days = 0, months = 0;
};
PvPeriodValues DerivePeriod(const PvPeriod& period, const Calendar& calendar);

struct PvResult {
  std::vector<std::vector<double>> monthly;  // [month row][array], kWh
  std::vector<double> total;                 // [array], kWh
  int daysDone = 0;
};

// Runs the period on the model. `gross` sums the production without shading. `perDay` is
// called after every day with the sums so far and the month row of that day (0-based); it
// answers false to stop. `log` (optional, created) receives 2 values per array every hour
// and a record per day.
PvResult SimulatePv(PvSunModel& model, const PvPeriod& period, int steps, bool gross,
                    const std::function<bool(const PvResult&, int monthRow)>& perDay, LogFile* log = nullptr);

// Creates the hour log of a production run beside the model's file: "qPvNet(name)kW" and
// "qPvGross(name)kW" per array. Null when it cannot be created.
std::unique_ptr<LogFile> CreatePvLog(const std::string& modelPath, const std::vector<std::string>& arrays);

}  // namespace vexo

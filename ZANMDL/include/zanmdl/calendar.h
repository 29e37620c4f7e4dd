#pragma once
#include "zanmdl/api.h"

// Days of one year: day numbers, weekdays, week numbers, names and the summer-time shift the
// weather reader applies. A plain value.
class ZANMDL_API Calendar {
 public:
  explicit Calendar(int year = 2001) { Setup(year); }

  int Year() const { return year_; }
  void Year(int year) { Setup(year); }

  // Day of the year of a month (1-12) and day; month <= 1 gives the day unchanged.
  int nDay(int month, int day) const;
  // Month (1-12) and day of a day of the year in 1..Days().
  void mDay(int dayOfYear, int& month, int& day) const;
  // Week number and weekday (1 = Monday ... 7 = Sunday); days before week 1 are week 53.
  void wDay(int dayOfYear, int& week, int& weekday) const;
  // First day of the year of a week and the number of its days in the year; -1 outside 1-53.
  int nDayWeek(int week, int& count) const;

  static const char* DayName(int i);
  static const char* MonthName(int i);

  int Days() const { return days_; }
  int DaysInMonth(int i) const { return i >= 0 && i < 12 ? month_[i] : 0; }
  int SummerTime() const { return summerShift_; }
  void Summertime(int begin, int end) {
    summerBegin_ = begin;
    summerEnd_ = end;
  }
  int SummerBegin() const { return summerBegin_; }
  int SummerEnd() const { return summerEnd_; }
  void SummerTime(int shift) { summerShift_ = shift; }
  int WeekOffset() const { return weekOffset_; }

 protected:
  void Setup(int year);

 private:
  int year_ = 0;
  int summerBegin_ = 0;
  int summerEnd_ = 0;
  int days_ = 365;
  int weekOffset_ = 0;
  int summerShift_ = 0;
  int month_[12] = {};
};

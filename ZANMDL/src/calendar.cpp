/*
 * Holds one year's month lengths, day count and week offset, all set by Setup, which must run
 * before the other methods. nDay and mDay convert between month/day and day of year. wDay and
 * nDayWeek convert between day of year and week/weekday through the same weekOffset_.
 */
#include "zanmdl/calendar.h"

void Calendar::Setup(int year) {
  static const int kMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  year_ = year;
  days_ = 0;
  for (int i = 0; i < 12; ++i) month_[i] = kMonth[i];
  if (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) month_[1] = 29;
  for (int i = 0; i < 12; ++i) days_ += month_[i];
  // Weekday of 1 January from a 28-year cycle anchored at 1989 (valid for 1901-2099).
  int b = (year - 1989) % 28;
  if (b < 0) b += 28;
  int c = 5;
  for (int j = 1; j <= b; ++j) {
    c -= (j % 4 == 0) ? 2 : 1;
    if (c < 1) c += 7;
  }
  // c stays in 1..7, so weekOffset_ lies in -3..3; traced, 1989 gives c 5 and offset 1, and 1990
  // gives c 4 and offset 0.
  weekOffset_ = c - 4;
  summerBegin_ = summerEnd_ = summerShift_ = 0;
}

int Calendar::nDay(int month, int day) const {
  int n = day;
  for (int m = 1; m < month && m <= 12; ++m) n += month_[m - 1];
  return n;
}

void Calendar::mDay(int dayOfYear, int& month, int& day) const {
  // The loop stops at December, so a day past the year's end stays in December; day 60 gives March
  // 1 in a common year and February 29 in a leap year.
  int m = 0;
  int n = dayOfYear;
  while (m < 11 && n > month_[m]) n -= month_[m++];
  month = m + 1;
  day = n;
}

void Calendar::wDay(int dayOfYear, int& week, int& weekday) const {
  int a = dayOfYear - weekOffset_;
  // Days before the first week fall into week 53 of the previous year: with weekOffset_ 3, day 1
  // gives a = -2, so week 53, weekday 5.
  if (a > 0) {
    week = (a - 1) / 7 + 1;
    weekday = (a - 1) % 7 + 1;
  } else {
    week = 53;
    weekday = a + 7;
  }
}

int Calendar::nDayWeek(int week, int& count) const {
  if (week < 1 || week > 53) return -1;
  int first = (week == 53 && weekOffset_ > 0) ? weekOffset_ - 6 : weekOffset_ + 7 * week - 6;
  count = days_ - first + 1;
  if (count > 7) count = 7;
  return first;
}

const char* Calendar::DayName(int i) {
  static const char* const kNames[7] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                        "Friday", "Saturday", "Sunday"};
  return i >= 1 && i <= 7 ? kNames[i - 1] : "?";
}

const char* Calendar::MonthName(int i) {
  static const char* const kNames[12] = {"January", "February", "March",     "April",
                                         "May",     "June",     "July",      "August",
                                         "September", "October", "November", "December"};
  return i >= 1 && i <= 12 ? kNames[i - 1] : "?";
}

#pragma once
// Reading the hourly log back: the chosen parameters (Parameter, ParameterList, with the extra
// log files that "name@" identifiers need) and HourTable, the log of one result path with its
// period and current day, week and month. The tables are written as tab-separated text or
// filled into a ResultGrid.
//
// Every table reads the log day by day: one record per day, all parameters from it.
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "qorn5/logfile.h"
#include "zanmdl/calendar.h"

class TimeDefinition;

// The grid the result tables fill: rows, columns and cell texts. The window half implements
// it over its grid control; row 0 and column 0 are the headers.
class QORN5_API ResultGrid {
 public:
  virtual ~ResultGrid();
  virtual void Redraw(bool on) = 0;
  virtual int Rows() const = 0;
  virtual void Rows(int n) = 0;
  virtual int Cols() const = 0;
  virtual void Cols(int n) = 0;
  virtual void Clear() = 0;  // empties every cell, keeps the size
  virtual void Text(int row, int col, const std::string& text) = 0;
  virtual std::string Text(int row, int col) const = 0;
};

// Decimal separator of the numbers in dumps and grids: the one of the caller's C locale (the
// default), always a point, or always a comma.
enum class DecimalMark { Locale, Point, Comma };

// Appends "%0.*lf" of a value with the given separator (no allocation once `out` has room).
QORN5_API void AppendNumber(std::string& out, int decimals, double value, bool comma);
// True when the numbers a person reads take a decimal comma (plat::UserDecimalPoint).
QORN5_API bool LocaleUsesComma();

class QORN5_API Parameter {
 public:
  Parameter(const char* id, int pos) : id_(id ? id : ""), pos_(pos) {}
  const char* Id() const { return id_.c_str(); }
  int Pos() const { return pos_; }
  void Pos(int pos) { pos_ = pos; }
  int Seq() const { return seq_; }
  void Seq(int seq) { seq_ = seq; }
  LogFile* Log() const { return log_; }
  void Log(LogFile* log) { log_ = log; }
  Parameter* Next() const { return next_; }
  bool Exist() const { return exist_; }
  const LogEntry& Entry() const { return log_->Entry(pos_); }
  int Read(int day);
  // Stored value of an hour of the loaded day divided by the entry's divisor.
  double Value(int hour) const;

 private:
  friend class ParameterList;
  Parameter* next_ = nullptr;
  std::string id_;
  int pos_ = 0;
  int seq_ = -1;
  LogFile* log_ = nullptr;
  bool exist_ = false;
};

class QORN5_API ParameterList {
 public:
  ParameterList() = default;
  ~ParameterList();
  ParameterList(const ParameterList&) = delete;
  ParameterList& operator=(const ParameterList&) = delete;

  Parameter* Add(const char* id, int pos);
  Parameter* Find(int pos) const;
  Parameter* Find(const char* id) const;
  void Remove(int pos);
  void Remove(const char* id);
  int Count() const;
  Parameter* First() const { return first_; }
  void Clean();
  void Sort();
  bool Read(int day);
  void OpenLog(LogFile* log);
  void CloseLog();
  int ExtraLogs() const { return static_cast<int>(extra_.size()); }

  // Text before the first "@" when it is a bare file name; empty otherwise.
  static bool LogName(const std::string& id, std::string& name);

 private:
  void Unlink(Parameter* p);
  Parameter* first_ = nullptr;
  std::vector<std::unique_ptr<LogFile>> extra_;
};

class QORN5_API HourTable {
 public:
  HourTable() = default;
  ~HourTable() { CleanUp(); }
  HourTable(const HourTable&) = delete;
  HourTable& operator=(const HourTable&) = delete;

  int Prepare(const std::string& path, int year);
  bool SetDate(int day, int month);
  int NextDn();
  int PrevDn();
  int NextWk();
  int PrevWk();
  int NextMn();
  int PrevMn();
  int FirstDn() const { return firstDn_; }
  int LastDn() const { return lastDn_; }
  int FirstMonth() const { return firstMonth_; }
  int FirstWeek() const { return firstWeek_; }
  int Months() const { return lastMonth_ - firstMonth_ + 1; }
  int Weeks() const { return lastWeek_ - firstWeek_ + 1; }
  int Days() const { return cal_.DaysInMonth(curMonth_ - 1); }
  int Day() const { return curDay_; }
  int Week() const { return curWeek_; }
  int Month() const { return curMonth_; }
  LogFile* Log() { return &log_; }
  const Calendar& GetCalendar() const { return cal_; }
  void Decimal(DecimalMark mark) { mark_ = mark; }

  // text output
  void DumpCommon(std::ostream& out, ParameterList& list);
  void DumpDayTable(std::ostream& out, ParameterList& list, TimeDefinition* td);
  void DumpWeekTable(std::ostream& out, ParameterList& list, TimeDefinition* td);
  void DumpMonthTable(std::ostream& out, ParameterList& list, TimeDefinition* td);
  void DumpYearTable(std::ostream& out, ParameterList& list, TimeDefinition* td, const char* title);
  // The year table's lines without title and header (a further year of one run).
  void DumpDays(std::ostream& out, ParameterList& list, TimeDefinition* td);

  // grid output
  void ShowCommon(ResultGrid& grid, ParameterList& list, bool headers = true);
  void ShowDayTable(ResultGrid& grid, ParameterList& list, TimeDefinition* td);
  void ShowDayTable(ResultGrid& grid, ParameterList& list, int day, TimeDefinition* td);
  void ShowWeekTable(ResultGrid& grid, ParameterList& list, TimeDefinition* td);
  void ShowWeekTable(ResultGrid& grid, ParameterList& list, int week, TimeDefinition* td);
  void ShowMonthTable(ResultGrid& grid, ParameterList& list, TimeDefinition* td);
  void ShowMonthTable(ResultGrid& grid, ParameterList& list, int month, TimeDefinition* td);
  void ShowYearTable(ResultGrid& grid, ParameterList& list, TimeDefinition* td);
  void ShowDayCumulated(ResultGrid& grid, ParameterList& list, TimeDefinition* td, bool flag);
  void ShowDayCumulated(ResultGrid& grid, ParameterList& list, int day, TimeDefinition* td, bool flag);
  void ShowWeekCumulated(ResultGrid& grid, ParameterList& list, TimeDefinition* td, bool percentFirst, bool descending);
  void ShowWeekCumulated(ResultGrid& grid, ParameterList& list, int week, TimeDefinition* td, bool percentFirst,
                         bool descending);
  void ShowMonthCumulated(ResultGrid& grid, ParameterList& list, TimeDefinition* td, bool percentFirst, bool descending);
  void ShowMonthCumulated(ResultGrid& grid, ParameterList& list, int month, TimeDefinition* td, bool percentFirst,
                          bool descending);
  void ShowYearCumulated(ResultGrid& grid, ParameterList& list, TimeDefinition* td, bool percentFirst, bool descending);

  void CleanUp();

 private:
  struct Span {  // consecutive days of a table and the column of each
    int first = 0, count = 0;
  };
  bool Comma() const;
  void WriteDays(std::ostream& out, ParameterList& list, TimeDefinition* td, int first, int last);
  void Cell(ResultGrid& grid, int row, int col, const Parameter& p, double value, bool comma);
  void ShowMeans(ResultGrid& grid, ParameterList& list, TimeDefinition* td, int firstDay, int lastDay, bool byMonth);
  void ShowCurve(ResultGrid& grid, ParameterList& list, TimeDefinition* td, int firstDay, int lastDay,
                 bool percentFirst, bool descending, bool onlyExisting);
  Span WeekSpan(int week) const;
  void EnsureSize(ResultGrid& grid, int rows, int cols);

  LogFile log_;
  Calendar cal_{1997};
  int parms_ = 0;
  int firstDn_ = 0, lastDn_ = 0, firstMonth_ = 0, lastMonth_ = 0, firstWeek_ = 0, lastWeek_ = 0, maxWeek_ = 53;
  int curDay_ = 0, curMonth_ = 0, curWeek_ = 0;
  int firstShown_ = 0;
  DecimalMark mark_ = DecimalMark::Locale;
  std::string work_, line_;
  std::vector<double> acc_;  // work sums of the tables
  std::vector<int> bins_;
};

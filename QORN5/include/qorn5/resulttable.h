#pragma once
// Balance tables from the daily statistics file: energy sums, means, hour counts and system
// energies of one zone or the whole building, per month, per week or for the whole period.
// ResStore keeps the texts of a filled grid.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "qorn5/hourtable.h"
#include "qorn5/logfile.h"
#include "zanmdl/calendar.h"

// The zone chooser of a result page: the window half implements it over its combo box.
class QORN5_API ResultCombo {
 public:
  virtual ~ResultCombo();
  virtual void ResetContent() = 0;
  virtual int AddString(const std::string& text) = 0;  // index of the new item
  virtual void SetItemData(int index, long data) = 0;
};

// One period: days summed, quantities 0-17 and 22-33 in label order, hours 18-21.
struct ResultRow {
  int32_t days = 0;
  int32_t unreadable = 0;  // days of the period whose record is damaged
  double q[30] = {};
  int32_t hours[4] = {};
};

class QORN5_API ResultTable {
 public:
  static const char* const title[35];  // 34 row labels and a null
  static int TitleRows() { return 34; }

  ResultTable() = default;
  ~ResultTable() { CleanUp(); }
  ResultTable(const ResultTable&) = delete;
  ResultTable& operator=(const ResultTable&) = delete;

  int Prepare(const std::string& path, ResultCombo* combo, int year);
  // Rows: below 12 the whole period, 12 or 13 months, more weeks. The row array always has
  // room for every month or week a day can fall in.
  void Setup(int rows, int zone);
  void ShowGrid(ResultGrid& grid, const char* caption, bool percent);
  void Dump(std::ostream& out, const char* heading, const char* titleLine, bool percent);

  StatFile* Stat() { return &stat_; }
  // What the statistics file lacks, "" when whole (see BaseLogFile::DamageText).
  std::string Damage() const { return stat_.DamageText(); }
  const ResultRow* Table() const { return rows_.data(); }
  int Rows() const { return static_cast<int>(rows_.size()); }
  int UsedRows() const { return used_; }
  void Decimal(DecimalMark mark) { mark_ = mark; }
  void Clean();
  void CleanUp();

 private:
  // Texts of the table: [quantity][0 totals, 1.. periods], and the period headers.
  void Build(bool percent);
  std::string Number(const char* fmt, double value) const;

  StatFile stat_;
  Calendar cal_{1997};
  int zones_ = 0;
  int zone_ = -1;
  int requested_ = 0;
  std::vector<ResultRow> rows_;
  int firstDn_ = 0, lastDn_ = 0;
  int firstRow_ = 0, lastRow_ = 0, used_ = 0;
  int hoursPerDay_ = 24;
  DecimalMark mark_ = DecimalMark::Locale;
  std::vector<std::string> headers_;
  std::vector<std::vector<std::string>> cells_;
};

class QORN5_API ResStore {
 public:
  static constexpr int kMaxCols = 102;
  void Setup(ResultGrid& grid);
  const std::string& Field(int row, int col) const;
  int R0() const { return r0_; }
  int S0() const { return s0_; }
  void Delete();

 private:
  std::vector<std::string> texts_;
  int r0_ = 0, s0_ = 0, stored_ = 0;
};

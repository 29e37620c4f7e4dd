// Hourly result tables: parameter lists with their log files, navigation in the log's period,
// text dumps, grid tables and duration curves. Every table walks the days once and takes all
// parameters from each day's record.
#include "qorn5/hourtable.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>

#include "platform/text.h"
#include "qorn5/services.h"
#include "zanmdl/entities.h"

ResultGrid::~ResultGrid() = default;

namespace {

// The fixed form of a value with 0 to 15 decimals from one product with a power of ten,
// rounded to the nearest integer and written with the point inserted. The product is within
// 2^-53 of the exact value, so wherever its fraction is farther than that from one half the
// rounding is the exact one; near a half (and for values past 2^52 after scaling) it answers
// false and the exact conversion decides.
bool AppendFixedFast(std::string& out, double value, int decimals) {
  // Indexed directly by decimals, so it must stay within 0 to 15; AppendNumber clamps it before
  // calling.
  static constexpr double kScale[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const double s = std::fabs(value) * kScale[decimals];
  // Written as a negated less-than so that NaN, whose comparisons are all false, also takes the
  // exact path; infinities fail it as well.
  if (!(s < 4503599627370496.0)) return false;  // 2^52; NaN too
  const double whole = std::floor(s);
  const double frac = s - whole;  // exact below 2^52
  // The tolerance grows with s because the product's error is relative; 2.5 with 0 decimals gives
  // frac exactly 0.5 and is left to to_chars.
  if (std::fabs(frac - 0.5) <= s * 0x1p-50) return false;
  // Rounds the magnitude, and the sign is added last. Example: 1.234 with 2 decimals gives s near
  // 123.4, whole 123 and frac 0.4, so m is 123.
  std::uint64_t m = static_cast<std::uint64_t>(whole) + (frac > 0.5 ? 1 : 0);
  char buf[24];
  char* const end = buf + sizeof buf;
  char* p = end;
  // Digits go backwards from the end of buf: for m 123 and 2 decimals the loop emits 3 and 2 and
  // leaves 1 for the integer part, giving "1.23". Below 2^52, m has at most 16 digits, so with the
  // point and sign the text fits in 24 bytes.
  for (int i = 0; i < decimals; ++i) {
    *--p = static_cast<char>('0' + m % 10);
    m /= 10;
  }
  if (decimals > 0) *--p = '.';
  // A do-while, so a zero integer part still writes one "0", as in "0.05".
  do {
    *--p = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  // signbit rather than value < 0, so a negative value that rounds to zero keeps its minus, as
  // "%f" prints "-0.00".
  if (std::signbit(value)) *--p = '-';
  out.append(p, end);
  return true;
}

}  // namespace

void AppendNumber(std::string& out, int decimals, double value, bool comma) {
  // Where this call's text begins, so the comma swap below touches only the number just appended
  // and none of the earlier text in out.
  std::size_t start = out.size();
  decimals = std::clamp(decimals, 0, 15);
  if (!AppendFixedFast(out, value, decimals)) {
    // The fixed form of to_chars is the "%0.*lf" text of the classic locale, without a locale
    // switch per number.
    char buf[352];
    // 352 bytes hold the fixed form of the largest finite double (309 integer digits) with 15
    // decimals, a point and a sign.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (r.ec == std::errc())
      out.append(buf, r.ptr);
    else
      plat::AppendFormat(out, "%0.*lf", decimals, value);
  }
  // With zero decimals there is no point to swap; infinities and NaN come out of to_chars without
  // one too.
  if (comma && decimals > 0) {
    const std::size_t dot = out.find('.', start);
    if (dot != std::string::npos) out[dot] = ',';
  }
}

namespace {

// The "%d" text of an int.
void AppendInt(std::string& out, int v) {
  // 12 bytes fit the longest int text, "-2147483648", so to_chars cannot run out of room here.
  char buf[12];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

}  // namespace

bool LocaleUsesComma() { return plat::UserDecimalPoint() == ','; }

namespace {

// Digits after the point for this parameter, taken from its entry; AppendNumber clamps the count
// to 0..15.
int Decimals(const Parameter& p) { return p.Entry().decimals; }

// Running min, max, sum and count. Min and max start at the infinities so the first Add sets both,
// and readers check n > 0 before using any of them.
struct Stat {
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
  double sum = 0;
  long n = 0;
  void Add(double v) {
    min = std::min(min, v);
    max = std::max(max, v);
    sum += v;
    ++n;
  }
};

}  // namespace

// ---- Parameter -------------------------------------------------------------------------

int Parameter::Read(int day) {
  // Positions come from callers and files: one outside the file's table reads nothing.
  if (!log_ || !log_->IsOpen() || pos_ < 0 || pos_ >= log_->Zones()) {
    // Marks the parameter as absent for this day, so the table code leaves its cells empty.
    exist_ = false;
    return 0;
  }
  exist_ = log_->Read(day);
  return exist_ ? 1 : 0;
}

double Parameter::Value(int hour) const {
  int divisor = Entry().divisor;
  double v = log_->Parm(pos_, hour);
  // A divisor of 0 means the raw value is used; for example, raw 215 with divisor 10 gives 21.5.
  // Callers ask only when Exist() is true, because log_ is used unchecked here.
  return divisor != 0 ? v / divisor : v;
}

// ---- ParameterList ---------------------------------------------------------------------

ParameterList::~ParameterList() {
  // Clean runs first, so CloseLog finds no parameters to unbind and only closes and frees the
  // extra logs.
  Clean();
  CloseLog();
}

Parameter* ParameterList::Add(const char* id, int pos) {
  // The list owns the node; Unlink, Clean and OpenLog delete it.
  auto* p = new Parameter(id, pos);
  // Walks to the last link so parameters keep the order they were added in, which becomes the
  // column and row order of every table.
  Parameter** tail = &first_;
  while (*tail) tail = &(*tail)->next_;
  *tail = p;
  return p;
}

Parameter* ParameterList::Find(int pos) const {
  // With several parameters at one position only the first is found, and so only the first is
  // removed by Remove.
  for (Parameter* p = first_; p; p = p->next_)
    if (p->pos_ == pos) return p;
  return nullptr;
}

Parameter* ParameterList::Find(const char* id) const {
  if (!id) return nullptr;
  // Compares the stored id text with id exactly, case included.
  for (Parameter* p = first_; p; p = p->next_)
    if (p->id_ == id) return p;
  return nullptr;
}

void ParameterList::Unlink(Parameter* victim) {
  // Walks through the links themselves, so removing the head needs no special case.
  for (Parameter** link = &first_; *link; link = &(*link)->next_)
    if (*link == victim) {
      *link = victim->next_;
      delete victim;
      return;
    }
}

void ParameterList::Remove(int pos) {
  if (Parameter* p = Find(pos)) Unlink(p);
}

void ParameterList::Remove(const char* id) {
  if (Parameter* p = Find(id)) Unlink(p);
}

int ParameterList::Count() const {
  int n = 0;
  for (Parameter* p = first_; p; p = p->next_) ++n;
  return n;
}

void ParameterList::Clean() {
  while (first_) {
    Parameter* next = first_->next_;
    delete first_;
    first_ = next;
  }
}

void ParameterList::Sort() {
  std::vector<Parameter*> nodes;
  for (Parameter* p = first_; p; p = p->next_) nodes.push_back(p);
  // An exchange sort by seq_ in quadratic time. A swap can carry one entry past another with the
  // same seq_, so the order of equal seq_ values is not kept in general.
  for (std::size_t i = 0; i < nodes.size(); ++i)
    for (std::size_t j = i + 1; j < nodes.size(); ++j)
      if (nodes[j]->seq_ < nodes[i]->seq_) std::swap(nodes[i], nodes[j]);
  first_ = nullptr;
  // Relinks from the back, pushing each node on the front, so the list ends up in the vector's
  // order.
  for (std::size_t i = nodes.size(); i-- > 0;) {
    nodes[i]->next_ = first_;
    first_ = nodes[i];
  }
}

bool ParameterList::Read(int day) {
  bool any = false;
  for (Parameter* p = first_; p; p = p->next_)
    if (p->Read(day)) any = true;
  return any;
}

bool ParameterList::LogName(const std::string& id, std::string& name) {
  // The text before the first '@' names a log file beside the main one; for "north@T1" it is
  // "north".
  std::size_t at = id.find('@');
  if (at == std::string::npos) return false;
  // The name must be a bare file name, so "../x@T1" and "a/b@T1" answer false.
  name.assign(id, 0, at);
  // Only a file beside the given log: no folders, no drive, no way up.
  return !name.empty() && name.find_first_of("/\\:") == std::string::npos && name.find("..") == std::string::npos &&
         name != ".";
}

void ParameterList::OpenLog(LogFile* log) {
  int withAt = 0;
  for (Parameter* p = first_; p; p = p->next_)
    if (p->id_.find('@') != std::string::npos) ++withAt;
  // Without any '@' id, every parameter is bound to log, even a null one, and none is removed.
  if (withAt == 0) {
    for (Parameter* p = first_; p; p = p->next_) p->log_ = log;
    return;
  }
  extra_.reserve(extra_.size() + static_cast<std::size_t>(withAt));
  std::string name;
  for (Parameter* p = first_; p; p = p->next_) {
    if (p->id_.find('@') == std::string::npos) {
      p->log_ = log;
      continue;
    }
    p->log_ = nullptr;
    if (!LogName(p->id_, name)) continue;
    // An extra log already opened for that name, compared without case, is shared instead of
    // opening the file again; extra_ lasts until CloseLog.
    for (auto& extra : extra_)
      if (plat::EqualNoCase(extra->Model(), name)) {
        p->log_ = extra.get();
        break;
      }
    if (p->log_) continue;
    auto file = std::make_unique<LogFile>();
    // The file path is the main log's Path() followed directly by the name and ".g97"; with no
    // main log, just the name is used.
    file->Open((log ? log->Path() : std::string()) + name + ".g97", 0);
    p->log_ = file.get();
    extra_.push_back(std::move(file));
  }
  // Parameters whose log could not be found or opened are deleted from the list, so later tables
  // never see them.
  for (Parameter** link = &first_; *link;) {
    Parameter* p = *link;
    if (!p->log_ || !p->log_->IsOpen()) {
      *link = p->next_;
      delete p;
    } else {
      link = &p->next_;
    }
  }
}

void ParameterList::CloseLog() {
  // Parameters let go of the extra logs before those are freed.
  for (Parameter* p = first_; p; p = p->next_)
    for (auto& extra : extra_)
      if (p->log_ == extra.get()) p->log_ = nullptr;
  // Closing and clearing frees the extra LogFile objects; the loop above has already cleared every
  // pointer into them.
  for (auto& extra : extra_) extra->Close();
  extra_.clear();
  // Pointers to a main log that is no longer open are dropped too, so Parameter::Read then reports
  // absence.
  for (Parameter* p = first_; p; p = p->next_)
    if (p->log_ && !p->log_->IsOpen()) p->log_ = nullptr;
}

// ---- HourTable: period and navigation --------------------------------------------------

int HourTable::Prepare(const std::string& path, int year) {
  // An open log is kept as it is: path and year are ignored, and the period is not recomputed
  // until CleanUp closes it.
  if (log_.IsOpen()) return 1;
  if (!log_.Open(path, year)) return -1;
  parms_ = log_.Zones();
  int y = log_.Year();
  // Years outside 1..9999 get the 1997 calendar.
  cal_ = Calendar(y >= 1 && y <= 9999 ? y : 1997);
  firstDn_ = log_.FirstDn();
  // The last day is cut to the calendar's day count.
  lastDn_ = std::min(log_.LastDn(), cal_.Days());
  maxWeek_ = 53;
  // An empty or invalid range zeroes the period and the cursor but still answers 1. The checks on
  // firstDn_ > 0, firstMonth_ < 1 and the curMonth_ range in the tables rely on these zeros.
  if (firstDn_ <= 0 || firstDn_ > lastDn_) {
    firstDn_ = lastDn_ = firstMonth_ = lastMonth_ = firstWeek_ = lastWeek_ = 0;
    curDay_ = curMonth_ = curWeek_ = 0;
    return 1;
  }
  int d, wd;
  // Only the month and week numbers are kept; d and wd are scratch.
  cal_.mDay(firstDn_, firstMonth_, d);
  cal_.mDay(lastDn_, lastMonth_, d);
  cal_.wDay(firstDn_, firstWeek_, wd);
  cal_.wDay(lastDn_, lastWeek_, wd);
  curDay_ = firstDn_;
  curMonth_ = firstMonth_;
  curWeek_ = firstWeek_;
  return 1;
}

bool HourTable::SetDate(int day, int month) {
  // DaysInMonth takes a month index counted from 0, hence month - 1.
  if (month < 1 || month > 12 || day < 1 || day > cal_.DaysInMonth(month - 1)) return false;
  int dn = cal_.nDay(month, day);
  // A date without a record in the log is refused, and the cursor stays where it was.
  if (!log_.Read(dn)) return false;
  int wd;
  curDay_ = dn;
  curMonth_ = month;
  cal_.wDay(dn, curWeek_, wd);
  return true;
}

int HourTable::NextDn() {
  // Wraps within the log's period: with days 32..59, the next day after 59 is 32, and the previous
  // day before 32 is 59.
  if (++curDay_ > lastDn_) curDay_ = firstDn_;
  return curDay_;
}

int HourTable::PrevDn() {
  if (--curDay_ < firstDn_) curDay_ = lastDn_;
  return curDay_;
}

int HourTable::NextMn() {
  // The same wrap over the months of the period.
  if (++curMonth_ > lastMonth_) curMonth_ = firstMonth_;
  return curMonth_;
}

int HourTable::PrevMn() {
  if (--curMonth_ < firstMonth_) curMonth_ = lastMonth_;
  return curMonth_;
}

int HourTable::NextWk() {
  int w = curWeek_ + 1;
  // When the period's last week number is not above the first, the count restarts at 1 after
  // maxWeek_.
  if (lastWeek_ <= firstWeek_ && w > maxWeek_) w = 1;
  if (w > lastWeek_) w = firstWeek_;
  return curWeek_ = w;
}

int HourTable::PrevWk() {
  int w = curWeek_ - 1;
  // For a period whose weeks run upward, going back from firstWeek_ wraps to lastWeek_; for weeks
  // 10..14, week 10 goes back to 14.
  if (lastWeek_ > firstWeek_) {
    if (w < firstWeek_) w = lastWeek_;
  } else {
    if (w < 1) w = maxWeek_;
    if (w < firstWeek_ && w > lastWeek_) w = lastWeek_;
  }
  return curWeek_ = w;
}

// After this, Prepare opens and measures a log again.
void HourTable::CleanUp() { log_.Close(); }

bool HourTable::Comma() const {
  // Comma forces a comma, Locale follows the user's decimal point setting, and any other mark
  // writes a point.
  return mark_ == DecimalMark::Comma || (mark_ == DecimalMark::Locale && LocaleUsesComma());
}

HourTable::Span HourTable::WeekSpan(int week) const {
  Span s;
  int count = 0;
  // nDayWeek gives the first day number of the week and sets its day count; callers use the span
  // only when the count is above 0.
  int first = cal_.nDayWeek(week, count);
  // A -1 for a week outside 1..53 returns the span untouched.
  if (first == -1 && (week < 1 || week > 53)) return s;
  s.first = first;
  s.count = std::max(count, 0);
  return s;
}

namespace {

// Hours of a day that pass the time filter (all without one).
void HourMask(TimeDefinition* td, const Calendar& cal, int day, bool (&pass)[24], int& month, int& mday) {
  int week, wday;
  cal.mDay(day, month, mday);
  cal.wDay(day, week, wday);
  // TimeDefinition::Test takes hour, weekday, week and month counted from 0, hence the - 1 on the
  // calendar's values. A null filter lets every hour pass.
  for (int h = 0; h < 24; ++h) pass[h] = !td || td->Test(h, wday - 1, week - 1, month - 1);
}

}  // namespace

// ---- text dumps ------------------------------------------------------------------------

void HourTable::DumpCommon(std::ostream& out, ParameterList& list) {
  // The column order here, four date columns and then ids in list order, matches the cells that
  // WriteDays writes.
  line_ = "Year\tMonth\tDay\tHour";
  for (Parameter* p = list.First(); p; p = p->Next()) {
    line_ += '\t';
    line_ += p->Id();
  }
  line_ += '\n';
  out.write(line_.data(), static_cast<std::streamsize>(line_.size()));
}

namespace {

// A table needs only its own parameters: each log reads the stretch of a day record from the
// first to the last of them (a record holds every logged value of the day), and whole records
// again when the table is done.
class PartReads {
 public:
  // Gathers, per log, the lowest and highest valid position among the list's parameters. For
  // positions 3, 7 and 5 on one log, it reads 5 values starting at byte 3 * kValueBytes.
  explicit PartReads(const ParameterList& list) {
    for (const Parameter* p = list.First(); p; p = p->Next()) {
      LogFile* log = p->Log();
      const int pos = p->Pos();
      // The same validity test as Parameter::Read, so the skipped parameters are ones that read
      // nothing anyway.
      if (!log || !log->IsOpen() || pos < 0 || pos >= log->Zones()) continue;
      auto it = std::find_if(spans_.begin(), spans_.end(), [log](const Span& s) { return s.log == log; });
      if (it == spans_.end()) {
        spans_.push_back({log, pos, pos});
      } else {
        it->first = std::min(it->first, pos);
        it->last = std::max(it->last, pos);
      }
    }
    for (const Span& s : spans_)
      s.log->ReadPart(s.first * LogFile::kValueBytes, (s.last - s.first + 1) * LogFile::kValueBytes);
  }
  ~PartReads() {
    // ReadPart(0, 0) returns the log to whole-record reads when the table finishes, on any exit.
    for (const Span& s : spans_) s.log->ReadPart(0, 0);
  }
  PartReads(const PartReads&) = delete;
  PartReads& operator=(const PartReads&) = delete;

 private:
  struct Span {
    LogFile* log;
    int first, last;
  };
  std::vector<Span> spans_;
};

}  // namespace

void HourTable::WriteDays(std::ostream& out, ParameterList& list, TimeDefinition* td, int first, int last) {
  // Built before the first list.Read, so every day read in this table is a partial one; in this
  // file, only WriteDays uses it.
  const PartReads part(list);
  bool comma = Comma();
  bool pass[24];
  // first is raised to 1 and last is cut to the calendar, so callers may pass a span that runs
  // past the year.
  for (int day = std::max(first, 1); day <= last && day <= cal_.Days(); ++day) {
    // A day for which no parameter has a record writes no lines at all.
    if (!list.Read(day)) continue;
    int month, mday;
    HourMask(td, cal_, day, pass, month, mday);
    // The date columns are the same for the day's hours: written once, put in front of each
    // line; the day's lines go out in one write.
    char date[40];
    char* end = date;
    for (const int v : {cal_.Year(), month, mday}) {
      // The bound leaves one byte in date for the tab written after each number.
      end = std::to_chars(end, date + sizeof date - 1, v).ptr;
      *end++ = '\t';
    }
    line_.clear();
    for (int h = 0; h < 24; ++h) {
      if (!pass[h]) continue;
      line_.append(date, end);
      // Hours are written as 1 to 24, so a line may read "1997\t3\t5\t7\t12.5".
      AppendInt(line_, h + 1);
      for (Parameter* p = list.First(); p; p = p->Next()) {
        // The tab is written for absent parameters too, so cells stay under their headers.
        line_ += '\t';
        if (p->Exist()) {
          const double v = p->Value(h);
          if (std::isfinite(v)) AppendNumber(line_, Decimals(*p), v, comma);  // a damaged value stays an empty cell
        }
      }
      line_ += '\n';
    }
    // line_ is empty when the filter passes no hour of the day.
    if (!line_.empty()) out.write(line_.data(), static_cast<std::streamsize>(line_.size()));
  }
}

void HourTable::DumpDayTable(std::ostream& out, ParameterList& list, TimeDefinition* td) {
  DumpCommon(out, list);
  // With curDay_ at 0 after an empty period, the range 1..0 writes nothing below the header.
  WriteDays(out, list, td, curDay_, curDay_);
}

void HourTable::DumpWeekTable(std::ostream& out, ParameterList& list, TimeDefinition* td) {
  DumpCommon(out, list);
  Span s = WeekSpan(curWeek_);
  if (s.count > 0) WriteDays(out, list, td, s.first, s.first + s.count - 1);
}

void HourTable::DumpMonthTable(std::ostream& out, ParameterList& list, TimeDefinition* td) {
  DumpCommon(out, list);
  // curMonth_ is 0 after an empty period, and then only the header is written.
  if (curMonth_ < 1 || curMonth_ > 12) return;
  int first = cal_.nDay(curMonth_, 1);
  WriteDays(out, list, td, first, first + cal_.DaysInMonth(curMonth_ - 1) - 1);
}

void HourTable::DumpYearTable(std::ostream& out, ParameterList& list, TimeDefinition* td, const char* title) {
  if (title && *title) {
    // The optional title takes a line of its own before the header.
    out << title << '\n';
  }
  DumpCommon(out, list);
  DumpDays(out, list, td);
}

void HourTable::DumpDays(std::ostream& out, ParameterList& list, TimeDefinition* td) {
  // firstDn_ is 0 when Prepare found no period, and then only the header lines are written.
  if (firstDn_ > 0) WriteDays(out, list, td, firstDn_, lastDn_);
}

// ---- grid tables -----------------------------------------------------------------------

void HourTable::EnsureSize(ResultGrid& grid, int rows, int cols) {
  // Only grows the grid; tables that must shrink it set Cols and Clear first.
  if (grid.Rows() < rows) grid.Rows(rows);
  if (grid.Cols() < cols) grid.Cols(cols);
}

void HourTable::Cell(ResultGrid& grid, int row, int col, const Parameter& p, double value, bool comma) {
  // work_ is reused as scratch for each cell.
  work_.clear();
  AppendNumber(work_, Decimals(p), value, comma);
  grid.Text(row, col, work_);
}

void HourTable::ShowCommon(ResultGrid& grid, ParameterList& list, bool headers) {
  // Redraw(false) holds drawing while many cells change; each Show method ends with Redraw(true).
  grid.Redraw(false);
  // One header row plus a row per parameter. Column 0 holds the ids and, with headers, columns 1
  // to 3 hold Min, Mean and Max.
  EnsureSize(grid, list.Count() + 1, headers ? 4 : 1);
  int row = 1;
  for (Parameter* p = list.First(); p; p = p->Next()) grid.Text(row++, 0, p->Id());
  if (headers) {
    grid.Text(0, 1, "Min");
    grid.Text(0, 2, "Mean");
    grid.Text(0, 3, "Max");
  }
  grid.Redraw(true);
}

void HourTable::ShowDayTable(ResultGrid& grid, ParameterList& list, TimeDefinition* td) {
  ShowCommon(grid, list, true);
  // Columns 4 to 27 are hours 1 to 24.
  EnsureSize(grid, 1, 28);
  for (int h = 0; h < 24; ++h) grid.Text(0, 4 + h, plat::Format("%d", h + 1));
  ShowDayTable(grid, list, curDay_, td);
}

void HourTable::ShowDayTable(ResultGrid& grid, ParameterList& list, int day, TimeDefinition* td) {
  // Leaves the grid unchanged for a day outside the calendar or a day with no record.
  if (day < 1 || day > cal_.Days() || !list.Read(day)) return;
  bool comma = Comma();
  bool pass[24];
  int month, mday;
  HourMask(td, cal_, day, pass, month, mday);
  grid.Redraw(false);
  EnsureSize(grid, list.Count() + 1, 28);
  int row = 1;
  for (Parameter* p = list.First(); p; p = p->Next(), ++row) {
    Stat s;
    for (int h = 0; h < 24; ++h) {
      // Hours outside the filter, absent parameters and non-finite values get empty cells and do
      // not count in the statistics.
      const double v = pass[h] && p->Exist() ? p->Value(h) : 0.0;
      if (pass[h] && p->Exist() && std::isfinite(v)) {
        s.Add(v);
        Cell(grid, row, 4 + h, *p, v, comma);
      } else {
        grid.Text(row, 4 + h, "");
      }
    }
    // The statistics cover only the shown values: for hours holding 2, 4 and 9, the row shows min
    // 2, mean 5 and max 9.
    if (s.n > 0) {
      Cell(grid, row, 1, *p, s.min, comma);
      Cell(grid, row, 2, *p, s.sum / static_cast<double>(s.n), comma);
      Cell(grid, row, 3, *p, s.max, comma);
    } else {
      for (int c = 1; c <= 3; ++c) grid.Text(row, c, "");
    }
  }
  int week, wday;
  cal_.wDay(day, week, wday);
  // The title cell holds the weekday name, then day.month.year.
  grid.Text(0, 0, plat::Format("%s %d.%d.%d", Calendar::DayName(wday), mday, month, cal_.Year()));
  grid.Redraw(true);
}

void HourTable::ShowMeans(ResultGrid& grid, ParameterList& list, TimeDefinition* td, int firstDay, int lastDay,
                          bool byMonth) {
  int n = list.Count();
  // Columns are months counted from firstMonth_ or days counted from firstDay.
  int cols = byMonth ? Months() : lastDay - firstDay + 1;
  if (n <= 0 || cols <= 0) return;
  bool comma = Comma();
  // Per parameter: a sum and a count per column, then min, max, sum and count of the period.
  std::size_t stride = static_cast<std::size_t>(cols) * 2 + 4;
  acc_.assign(stride * static_cast<std::size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) {
    // min and max start at the infinities so the first value sets both.
    acc_[static_cast<std::size_t>(i) * stride + static_cast<std::size_t>(cols) * 2] = std::numeric_limits<double>::infinity();
    acc_[static_cast<std::size_t>(i) * stride + static_cast<std::size_t>(cols) * 2 + 1] = -std::numeric_limits<double>::infinity();
  }
  bool pass[24];
  for (int day = std::max(firstDay, 1); day <= lastDay && day <= cal_.Days(); ++day) {
    if (!list.Read(day)) continue;
    int month, mday;
    HourMask(td, cal_, day, pass, month, mday);
    // Days that map outside the columns are skipped.
    int col = byMonth ? month - firstMonth_ : day - firstDay;
    if (col < 0 || col >= cols) continue;
    int i = 0;
    for (Parameter* p = list.First(); p; p = p->Next(), ++i) {
      if (!p->Exist()) continue;
      double* a = acc_.data() + static_cast<std::size_t>(i) * stride;
      double* total = a + cols * 2;
      for (int h = 0; h < 24; ++h) {
        if (!pass[h]) continue;
        double v = p->Value(h);
        if (!std::isfinite(v)) continue;
        // Each hour counts both in its column and in the period totals, so the Mean column is the
        // mean over all hours, not the mean of the column means.
        a[col * 2] += v;
        a[col * 2 + 1] += 1;
        total[0] = std::min(total[0], v);
        total[1] = std::max(total[1], v);
        total[2] += v;
        total[3] += 1;
      }
    }
  }
  int i = 0;
  for (Parameter* p = list.First(); p; p = p->Next(), ++i) {
    const double* a = acc_.data() + static_cast<std::size_t>(i) * stride;
    const double* total = a + cols * 2;
    for (int c = 0; c < cols; ++c) {
      // Columns without any counted hour stay empty.
      if (a[c * 2 + 1] > 0)
        Cell(grid, i + 1, 4 + c, *p, a[c * 2] / a[c * 2 + 1], comma);
      else
        grid.Text(i + 1, 4 + c, "");
    }
    if (total[3] > 0) {
      Cell(grid, i + 1, 1, *p, total[0], comma);
      Cell(grid, i + 1, 2, *p, total[2] / total[3], comma);
      Cell(grid, i + 1, 3, *p, total[1], comma);
    } else {
      for (int c = 1; c <= 3; ++c) grid.Text(i + 1, c, "");
    }
  }
}

void HourTable::ShowWeekTable(ResultGrid& grid, ParameterList& list, TimeDefinition* td) {
  ShowWeekTable(grid, list, curWeek_, td);
}

void HourTable::ShowWeekTable(ResultGrid& grid, ParameterList& list, int week, TimeDefinition* td) {
  Span s = WeekSpan(week);
  if (s.count <= 0) return;
  // Cols is set to the exact width and the grid cleared, since EnsureSize in ShowCommon only grows
  // it.
  grid.Cols(s.count + 4);
  grid.Clear();
  ShowCommon(grid, list, true);
  grid.Redraw(false);
  for (int i = 0; i < s.count; ++i) grid.Text(0, 4 + i, plat::Format("%d", i + 1));
  ShowMeans(grid, list, td, s.first, s.first + s.count - 1, false);
  grid.Text(0, 0, plat::Format("Week %d %d", week, cal_.Year()));
  // Day number shown in column 4, so column 4 + i holds day firstShown_ + i.
  firstShown_ = s.first;
  grid.Redraw(true);
}

void HourTable::ShowMonthTable(ResultGrid& grid, ParameterList& list, TimeDefinition* td) {
  ShowMonthTable(grid, list, curMonth_, td);
}

void HourTable::ShowMonthTable(ResultGrid& grid, ParameterList& list, int month, TimeDefinition* td) {
  if (month < 1 || month > 12) return;
  int days = cal_.DaysInMonth(month - 1);
  grid.Cols(days + 4);
  grid.Clear();
  ShowCommon(grid, list, true);
  grid.Redraw(false);
  for (int i = 0; i < days; ++i) grid.Text(0, 4 + i, plat::Format("%d", i + 1));
  int first = cal_.nDay(month, 1);
  ShowMeans(grid, list, td, first, first + days - 1, false);
  grid.Text(0, 0, plat::Format("%s %d", Calendar::MonthName(month), cal_.Year()));
  // As for weeks, the day number shown in column 4.
  firstShown_ = first;
  grid.Redraw(true);
}

void HourTable::ShowYearTable(ResultGrid& grid, ParameterList& list, TimeDefinition* td) {
  // A Prepare without a period leaves firstMonth_ at 0, and then nothing is drawn.
  if (firstMonth_ < 1) return;
  ShowCommon(grid, list, true);
  grid.Redraw(false);
  EnsureSize(grid, list.Count() + 1, 4 + Months());
  for (int i = 0; i < Months(); ++i) grid.Text(0, 4 + i, plat::Format("%d", firstMonth_ + i));
  int first = cal_.nDay(firstMonth_, 1);
  // From the first day of firstMonth_ to the last day of lastMonth_; ShowMeans puts each day in
  // its month's column.
  int last = cal_.nDay(lastMonth_, 1) + cal_.DaysInMonth(lastMonth_ - 1) - 1;
  ShowMeans(grid, list, td, first, last, true);
  grid.Text(0, 0, plat::Format("%d", cal_.Year()));
  grid.Redraw(true);
}

// ---- duration curves -------------------------------------------------------------------

void HourTable::ShowCurve(ResultGrid& grid, ParameterList& list, TimeDefinition* td, int firstDay, int lastDay,
                          bool percentFirst, bool descending, bool onlyExisting) {
  // 101 values, one for each percent from 0 to 100.
  constexpr int kBins = 101;
  int n = list.Count();
  if (n <= 0) return;
  bool comma = Comma();
  EnsureSize(grid, n + 1, kBins + 1);
  // Per parameter: count, min, max, and whether it had a record on a day of the period.
  acc_.assign(static_cast<std::size_t>(n) * 4, 0.0);
  for (int i = 0; i < n; ++i) {
    acc_[static_cast<std::size_t>(i) * 4 + 1] = std::numeric_limits<double>::infinity();
    acc_[static_cast<std::size_t>(i) * 4 + 2] = -std::numeric_limits<double>::infinity();
  }
  bins_.assign(static_cast<std::size_t>(n) * kBins, 0);
  bool pass[24];
  int from = std::max(firstDay, 1), to = std::min(lastDay, cal_.Days());
  // Two passes over the days: the first finds count, min and max, and the second sorts values into
  // 101 bins, which needs the min and max of the whole period first.
  for (int round = 0; round < 2; ++round) {
    for (int day = from; day <= to; ++day) {
      if (!list.Read(day)) continue;
      int month, mday;
      HourMask(td, cal_, day, pass, month, mday);
      int i = 0;
      for (Parameter* p = list.First(); p; p = p->Next(), ++i) {
        if (!p->Exist()) continue;
        double* a = acc_.data() + static_cast<std::size_t>(i) * 4;
        a[3] = 1;
        for (int h = 0; h < 24; ++h) {
          if (!pass[h]) continue;
          double v = p->Value(h);
          if (!std::isfinite(v)) continue;  // a damaged value has no place on the curve
          if (round == 0) {
            a[0] += 1;
            a[1] = std::min(a[1], v);
            a[2] = std::max(a[2], v);
          } else {
            double w = (a[2] - a[1]) / kBins;
            int b = 0;
            // Bins of width (max - min) / 101 are counted from min with rounding: for min 0 and
            // max 101, 3.6 goes to bin 4 and 101 is clamped to 100. When all values are equal, w
            // is 0 and they all go to bin 0.
            if (w > 0) b = static_cast<int>(std::clamp(std::floor((v - a[1]) / w + 0.499), 0.0, 100.0));
            ++bins_[static_cast<std::size_t>(i) * kBins + static_cast<std::size_t>(b)];
          }
        }
      }
    }
  }
  int row = 1, i = 0;
  for (Parameter* p = list.First(); p; p = p->Next(), ++i) {
    const double* a = acc_.data() + static_cast<std::size_t>(i) * 4;
    // With onlyExisting, a parameter without any record gets no row, and later rows move up.
    if (onlyExisting && a[3] == 0) continue;
    double c = a[0];
    // A parameter with no counted value gets an empty row.
    if (c <= 0) {
      for (int g = 0; g < kBins; ++g) grid.Text(row, g + 1, "");
      ++row;
      continue;
    }
    double w = (a[2] - a[1]) / kBins;
    const int* bin = bins_.data() + static_cast<std::size_t>(i) * kBins;
    // s is the running count of the bins passed, and u is the upper edge of the last bin passed,
    // starting from min.
    double s = 0, sPrev = 0, u = a[1];
    int k = 0;
    for (int g = 0; g < kBins; ++g) {
      // For each percent g, the target is g percent of the count, and bins are passed until their
      // running count reaches it; for g 0 no bin is passed and the cell is min.
      double m = g * 0.01 * c;
      while (m > s && k < kBins) {
        sPrev = s;
        u += w;
        s += bin[k];
        ++k;
      }
      // The value is taken back into the last bin in proportion: for count 200 and g 50 the target
      // is 100, and if s reaches 120 at k 3 coming from 90, the cell is min + 3w - 20w/30.
      double d = s > sPrev ? (s - m) * w / (s - sPrev) : 0.0;
      Cell(grid, row, g + 1, *p, u - d, comma);
    }
    ++row;
  }
  // With onlyExisting, the header row is left as it is.
  if (onlyExisting) return;
  // The hours in the header come from the first parameter's count, truncated: 50 percent of 731
  // counted hours shows 365.
  double c0 = acc_[0];
  for (int g = 0; g < kBins; ++g) {
    // descending only reverses the labels, from 100 down to 0; the cell values still rise from min
    // to max.
    int pct = descending ? 100 - g : g;
    int hours = static_cast<int>(pct * 0.01 * c0);
    // percentFirst puts the percent first, as "50(365)"; otherwise the label reads "365(50)".
    grid.Text(0, g + 1, percentFirst ? plat::Format("%d(%d)", pct, hours) : plat::Format("%d(%d)", hours, pct));
  }
}

void HourTable::ShowDayCumulated(ResultGrid&, ParameterList&, TimeDefinition*, bool) {
  MessageBoxOrLog(EngineMainWindow(), "Show Day Cumulated is not implemented", plat::MB_ICONWARNING);
}

void HourTable::ShowDayCumulated(ResultGrid& grid, ParameterList& list, int day, TimeDefinition* td, bool) {
  // Nothing is drawn for a day outside the calendar or without a record; ShowCurve then reads the
  // day again.
  if (day < 1 || day > cal_.Days() || !list.Read(day)) return;
  grid.Redraw(false);
  // onlyExisting is true, so parameters without a record take no row and ShowCurve writes no
  // header row; the title goes into cell 0,0.
  ShowCurve(grid, list, td, day, day, false, false, true);
  int month, mday;
  cal_.mDay(day, month, mday);
  grid.Text(0, 0, plat::Format("%d.%d.%d", mday, month, cal_.Year()));
  grid.Redraw(true);
}

void HourTable::ShowWeekCumulated(ResultGrid& grid, ParameterList& list, TimeDefinition* td, bool percentFirst,
                                  bool descending) {
  ShowWeekCumulated(grid, list, curWeek_, td, percentFirst, descending);
}

void HourTable::ShowWeekCumulated(ResultGrid& grid, ParameterList& list, int week, TimeDefinition* td,
                                  bool percentFirst, bool descending) {
  Span s = WeekSpan(week);
  if (s.count <= 0) return;
  // Clear runs before ShowCommon without headers, which sets only the id column.
  grid.Clear();
  ShowCommon(grid, list, false);
  grid.Redraw(false);
  ShowCurve(grid, list, td, s.first, s.first + s.count - 1, percentFirst, descending, false);
  grid.Text(0, 0, plat::Format("Week %d %d", week, cal_.Year()));
  grid.Redraw(true);
}

void HourTable::ShowMonthCumulated(ResultGrid& grid, ParameterList& list, TimeDefinition* td, bool percentFirst,
                                   bool descending) {
  ShowMonthCumulated(grid, list, curMonth_, td, percentFirst, descending);
}

void HourTable::ShowMonthCumulated(ResultGrid& grid, ParameterList& list, int month, TimeDefinition* td,
                                   bool percentFirst, bool descending) {
  if (month < 1 || month > 12) return;
  // Same steps as for weeks.
  grid.Clear();
  ShowCommon(grid, list, false);
  grid.Redraw(false);
  int first = cal_.nDay(month, 1);
  ShowCurve(grid, list, td, first, first + cal_.DaysInMonth(month - 1) - 1, percentFirst, descending, false);
  grid.Text(0, 0, plat::Format("%s %d", Calendar::MonthName(month), cal_.Year()));
  grid.Redraw(true);
}

void HourTable::ShowYearCumulated(ResultGrid& grid, ParameterList& list, TimeDefinition* td, bool percentFirst,
                                  bool descending) {
  // Nothing is drawn without a period; unlike the week and month curves, the grid is not cleared
  // first.
  if (firstMonth_ < 1) return;
  ShowCommon(grid, list, false);
  grid.Redraw(false);
  int first = cal_.nDay(firstMonth_, 1);
  int last = cal_.nDay(lastMonth_, 1) + cal_.DaysInMonth(lastMonth_ - 1) - 1;
  ShowCurve(grid, list, td, first, last, percentFirst, descending, false);
  grid.Text(0, 0, plat::Format("%d", cal_.Year()));
  grid.Redraw(true);
}

// Statistics tables summed from the daily statistics file.
#include "qorn5/resulttable.h"

#include <algorithm>
#include <ostream>

#include "platform/text.h"

ResultCombo::~ResultCombo() = default;

// Indexed by quantity 0-33, followed by a null end. Entries 18-21 are format strings that Dump
// fills with the matching hour limit.
const char* const ResultTable::title[35] = {
    "qHeating",      "qCooling",     "qInfiltration", "qVenting",   "qSunRad",       "qPeople",
    "qEquipment",    "qLighting",    "qTransmission", "qMixing",    "qVentilation",  "Sum",
    "tOutdoor mean(\xB0" "C)", "tOp mean(\xB0" "C)", "AirChange(/h)", "Rel. Moisture(%)", "Co2(ppm)", "PAQ(-)",
    "Hours > %g",    "Hours > %g",   "Hours > %g",    "Hours < %g", "FanPow",        "HtRec",
    "ClRec",         "HtCoil",       "ClCoil",        "Humidif",    "FloorHeat",     "FloorCool",
    "CentHeatPumpPow", "CentCoolingPow", "CentHeatPump", "CentCooling", nullptr};

namespace {

// Index into ResultRow::q of quantities 0-17 and 22-33; -1 for the hour counts.
int Slot(int quantity) {
  // Quantities 22-33 move down four slots past the hour counts, so 22 maps to q[18] and 33 maps to
  // q[29].
  if (quantity < 18) return quantity;
  if (quantity < 22) return -1;
  return quantity - 4;
}

}  // namespace

// Returns -1 when the file does not open. With a combo it returns the index of the building entry,
// whose item data -1 selects all zones; without a combo it returns the zone count. A year outside
// 1-9999 uses 1997, and the last day is capped at the calendar's length.
int ResultTable::Prepare(const std::string& path, ResultCombo* combo, int year) {
  if (combo) combo->ResetContent();
  Clean();
  if (!stat_.Open(path, year)) return -1;
  zones_ = stat_.Zones();
  for (int i = 0; i < zones_; ++i) {
    if (!combo) continue;
    int index = combo->AddString(stat_.Entry(i).Id());
    combo->SetItemData(index, i);
  }
  int result = zones_;
  if (combo) {
    result = combo->AddString(plat::Format("(%s)", stat_.Options().building));
    combo->SetItemData(result, -1);
  }
  int y = stat_.Year();
  cal_ = Calendar(y >= 1 && y <= 9999 ? y : 1997);
  firstDn_ = stat_.FirstDn();
  lastDn_ = std::min(stat_.LastDn(), cal_.Days());
  stat_.Survey();
  return result;
}

void ResultTable::Setup(int n, int zone) {
  requested_ = n;
  // Row 0 is never filled. n < 12 gives one period in row 1. n of 12 or 13 gives rows 1-12 by
  // month. Any larger n gives up to 53 weekly rows. For example, n = 12 gives 13 rows, and January
  // lands in rows_[1].
  std::size_t size = n < 12 ? std::max(n, 2) : n <= 13 ? std::max(n, 13) : std::max(n, 54);
  rows_.assign(size, ResultRow{});
  zone_ = zone;
  // For the building, hour counts are summed over all zones, so a day holds 24 hours per zone.
  hoursPerDay_ = zone < 0 ? 24 * std::max(zones_, 1) : 24;
  firstRow_ = lastRow_ = used_ = 0;
  // An invalid zone or a closed file leaves used_ at 0, and then ShowGrid and Dump do nothing.
  if (!stat_.IsOpen() || zone >= zones_ || zone < -1) return;
  for (int day = std::max(firstDn_, 1); day <= lastDn_; ++day) {
    int row = 1, month, mday, week, wday;
    cal_.mDay(day, month, mday);
    cal_.wDay(day, week, wday);
    if (n >= 12) row = n <= 13 ? month : week;
    if (row < 1 || row >= static_cast<int>(rows_.size())) continue;
    ResultRow& r = rows_[static_cast<std::size_t>(row)];
    // Only days that the file marks unreadable are counted; other days that fail to read are
    // skipped without trace.
    if (!stat_.Read(day)) {
      if (stat_.Unreadable(day)) ++r.unreadable;
      continue;
    }
    ++r.days;
    r.q[12] += stat_.OutdoorMean();
    int from = zone < 0 ? 0 : zone, to = zone < 0 ? zones_ : zone + 1;
    // For the building, the comfort values 13-17 are averaged over the zones with weight 1/zones_,
    // while the balances are summed. Energies are scaled by 0.001.
    double meanShare = zone < 0 ? 1.0 / zones_ : 1.0;
    for (int z = from; z < to; ++z) {
      StatZoneBlock b = stat_.Block(z);
      double total = 0;
      for (int k = 0; k < 11; ++k) {
        r.q[k] += b.balance[k] * 0.001;
        total += b.balance[k] * 0.001;
      }
      r.q[11] += total;
      r.q[13] += b.top * meanShare;
      r.q[14] += b.airChange * meanShare;
      r.q[15] += b.relHumid * meanShare;
      r.q[16] += b.co2 * meanShare;
      r.q[17] += b.paq * meanShare;
      for (int k = 0; k < 4; ++k) r.hours[k] += b.hours[k];
      for (int k = 0; k < 6; ++k) r.q[18 + k] += b.unit[k];
      r.q[24] += b.floorHeat * 0.001;
      r.q[25] += b.floorCool * 0.001;
      r.q[26] += b.centralHpPower * 0.001;
      r.q[27] += b.centralCoolPower * 0.001;
      r.q[28] += b.centralHpHeat * 0.001;
      r.q[29] += b.centralCool * 0.001;
    }
  }
  // firstRow_ and lastRow_ span the rows that have read or unreadable days, and used_ counts those
  // rows.
  for (int i = 1; i < static_cast<int>(rows_.size()); ++i) {
    const ResultRow& r = rows_[static_cast<std::size_t>(i)];
    if (r.days <= 0 && r.unreadable <= 0) continue;
    if (!used_) firstRow_ = i;
    lastRow_ = i;
    ++used_;
  }
}

// Formats first and then swaps every '.' for ',' when the mark asks for it. With Locale, the
// choice follows LocaleUsesComma.
std::string ResultTable::Number(const char* fmt, double value) const {
  std::string s = plat::Format(fmt, value);
  if (mark_ == DecimalMark::Comma || (mark_ == DecimalMark::Locale && LocaleUsesComma()))
    std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

void ResultTable::Build(bool percent) {
  headers_.clear();
  // Each of the 34 quantities gets one cell per period, after cell 0, which holds the total.
  cells_.assign(34, std::vector<std::string>(1));
  double sums[30] = {};
  long hourSums[4] = {};
  long allDays = 0;
  bool building = zone_ < 0;
  // As a percentage, count*100/(days*hoursPerDay): 36 hours in 30 days of one zone gives 5.0 %.
  // The building shows "-".
  auto hoursText = [&](long count, long days) {
    if (building) return std::string("-");
    if (percent) return Number("%1.1lf %%", days > 0 ? count * 100.0 / (static_cast<double>(days) * hoursPerDay_) : 0.0);
    return plat::Format("%ld", count);
  };
  // A period with a damaged day shows blank cells, and so do the totals: a sum without those
  // days would be read as the whole.
  bool damaged = false;
  for (int i = firstRow_; used_ && i <= lastRow_; ++i) {
    const ResultRow& r = rows_[static_cast<std::size_t>(i)];
    if (r.days <= 0 && r.unreadable <= 0) continue;
    // The label is the year for a single period, otherwise the month or week number. The day count
    // includes unreadable days.
    headers_.push_back(plat::Format("%d (%d days)", requested_ < 12 ? cal_.Year() : i, r.days + r.unreadable));
    if (r.unreadable > 0) {
      damaged = true;
      for (int k = 0; k < 34; ++k) cells_[static_cast<std::size_t>(k)].emplace_back();
      continue;
    }
    allDays += r.days;
    for (int k = 0; k < 34; ++k) {
      int s = Slot(k);
      std::string text;
      if (s < 0) {
        hourSums[k - 18] += r.hours[k - 18];
        text = hoursText(r.hours[k - 18], r.days);
      } else if (k >= 12 && k <= 17) {
        // The means 12-17 are divided by the period's days. Their total is the plain average of
        // the period means over used_, not weighted by days.
        double mean = r.q[s] / r.days;
        sums[s] += mean;
        text = Number("%1.1lf", mean);
      } else {
        sums[s] += r.q[s];
        text = Number("%2.2lf", r.q[s]);
      }
      cells_[static_cast<std::size_t>(k)].push_back(std::move(text));
    }
  }
  for (int k = 0; k < 34; ++k) {
    int s = Slot(k);
    std::string& total = cells_[static_cast<std::size_t>(k)][0];
    if (damaged)
      total.clear();
    else if (s < 0)
      total = hoursText(hourSums[k - 18], allDays);
    else if (k >= 12 && k <= 17)
      total = Number("%1.1lf", used_ ? sums[s] / used_ : 0.0);
    else
      total = Number("%2.2lf", sums[s]);
  }
}

// The grid only grows, never shrinks. Row 0 holds the caption and headers, column 1 the totals,
// and quantity k goes to row k+1. Column 0 titles are not written here.
void ResultTable::ShowGrid(ResultGrid& grid, const char* caption, bool percent) {
  if (used_ <= 0) return;
  Build(percent);
  grid.Redraw(false);
  int cols = 2 + static_cast<int>(headers_.size());
  if (grid.Rows() < 35) grid.Rows(35);
  if (grid.Cols() < cols) grid.Cols(cols);
  grid.Text(0, 0, caption ? caption : "");
  grid.Text(0, 1, "Sum/Mean");
  for (std::size_t i = 0; i < headers_.size(); ++i) grid.Text(0, 2 + static_cast<int>(i), headers_[i]);
  for (int k = 0; k < 34; ++k) {
    const auto& row = cells_[static_cast<std::size_t>(k)];
    for (std::size_t c = 0; c < row.size(); ++c) grid.Text(k + 1, 1 + static_cast<int>(c), row[c]);
  }
  grid.Redraw(true);
}

void ResultTable::Dump(std::ostream& out, const char* heading, const char* titleLine, bool percent) {
  if (used_ <= 0) return;
  Build(percent);
  std::string options;
  stat_.GetOptions(options);
  out << (titleLine ? titleLine : "") << '\n' << options << '\n';
  out << (heading ? heading : "") << "\tSum/Mean";
  for (const std::string& h : headers_) out << '\t' << h;
  out << '\n';
  for (int k = 0; k < 34; ++k) {
    // The hour-limit titles take their limit from the file's options.
    if (k >= 18 && k <= 21)
      out << plat::Format(title[k], static_cast<double>(stat_.Options().tlim[k - 18]));
    else
      out << title[k];
    const auto& row = cells_[static_cast<std::size_t>(k)];
    for (const std::string& cell : row) out << '\t' << cell;
    out << '\n';
  }
}

// Keeps the statistics file open; CleanUp also closes it.
void ResultTable::Clean() {
  rows_.clear();
  used_ = firstRow_ = lastRow_ = 0;
}

void ResultTable::CleanUp() {
  Clean();
  stat_.Close();
}

// ---- ResStore --------------------------------------------------------------------------

void ResStore::Setup(ResultGrid& grid) {
  // Copies the grid's texts row by row, keeping at most kMaxCols columns; s0_ still records the
  // full column count.
  Delete();
  grid.Redraw(false);
  r0_ = grid.Rows();
  s0_ = grid.Cols();
  stored_ = std::min(s0_, kMaxCols);
  texts_.reserve(static_cast<std::size_t>(std::max(r0_, 0)) * static_cast<std::size_t>(std::max(stored_, 0)));
  for (int r = 0; r < r0_; ++r)
    for (int c = 0; c < stored_; ++c) texts_.push_back(grid.Text(r, c));
  grid.Redraw(true);
}

// Outside the stored rows or columns it returns a shared empty string rather than failing.
const std::string& ResStore::Field(int row, int col) const {
  static const std::string empty;
  if (row < 0 || row >= r0_ || col < 0 || col >= stored_) return empty;
  return texts_[static_cast<std::size_t>(row) * static_cast<std::size_t>(stored_) + static_cast<std::size_t>(col)];
}

void ResStore::Delete() {
  texts_.clear();
  r0_ = s0_ = stored_ = 0;
}

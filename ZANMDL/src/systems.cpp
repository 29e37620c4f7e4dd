// Systems, schedules, time definitions and day profiles.
#include <cstdio>
#include <cstring>
#include <string>

#include "number_list.h"
#include "zanmdl/entities.h"

namespace {

// Type reported when there is no component.
constexpr SysType kNoSysType = static_cast<SysType>(-1);
// Day profiles whose id starts with this prefix return negated values.
constexpr const char* kNegativePrefix = "@!-";

// Flags (0/1, entry 0 is number 1) from a number list; nothing outside the array is written.
void PutFlags(const char* text, int* flags, int count) {
  if (!flags) return;
  // All count flags are cleared first, so a null or empty text leaves every flag off.
  for (int i = 0; i < count; ++i) flags[i] = 0;
  if (!text) return;
  const char* p = text;
  int from = 0, to = 0;
  while (numlist::NextToken(p, from, to)) {
    // A range reaching outside 1..count is dropped whole, not clipped: with 24 hours, "20-26" sets
    // nothing.
    if (from < 1 || to > count) continue;
    for (int k = from; k <= to; ++k) flags[k - 1] = 1;
  }
}

// Number list from flags: runs of set flags as "i" or "i-j", separated by one blank.
void GetFlags(STEPstring& text, const int* flags, int count) {
  // Runs become "i-j" and single flags "i": flags set for 1, 2, 3 and 5 give "1-3 5".
  std::string out;
  if (flags) {
    char buf[32];
    for (int i = 0; i < count;) {
      if (!flags[i]) {
        ++i;
        continue;
      }
      int j = i;
      while (j + 1 < count && flags[j + 1]) ++j;
      if (j == i)
        std::snprintf(buf, sizeof buf, "%d", i + 1);
      else
        std::snprintf(buf, sizeof buf, "%d-%d", i + 1, j + 1);
      if (!out.empty()) out += ' ';
      out += buf;
      i = j + 1;
    }
  }
  // Empty when flags is null or none is set.
  text = out.c_str();
}

}  // namespace

// ---- Control, Component ----

Control* Control::Dlg() { return nullptr; }
SysType Component::OfType() { return kNoSysType; }
Component* Component::Dlg() { return nullptr; }

// ---- TimeDefinition ----

bool TimeDefinition::InitTc() {
  // Rebuilds tc from the four texts and clears stale, so Test reparses only after the texts
  // change.
  tc.Clear();
  tc.SetHour(hour);
  tc.SetDay(day);
  tc.SetWeek(week);
  tc.SetMonth(month);
  stale = false;
  return tc.Active();
}

bool TimeDefinition::Test(int h, int d, int w, int m) {
  if (stale) InitTc();
  // Hour and day must match; the month or the week is enough: a definition for June still matches
  // in a week the week text lists.
  return tc.TestHour(h) && tc.TestDay(d) && (tc.TestMonth(m) || tc.TestWeek(w));
}

bool TimeDefinition::Active() const { return tc.Active(); }

void TimeDefinition::GetHour(const int* flags) { GetFlags(hour, flags, 24); }
void TimeDefinition::GetDay(const int* flags) { GetFlags(day, flags, 7); }
void TimeDefinition::GetWeek(const int* flags) { GetFlags(week, flags, 53); }
void TimeDefinition::GetMonth(const int* flags) { GetFlags(month, flags, 12); }
void TimeDefinition::PutHour(int* flags) { PutFlags(hour, flags, 24); }
void TimeDefinition::PutDay(int* flags) { PutFlags(day, flags, 7); }
void TimeDefinition::PutWeek(int* flags) { PutFlags(week, flags, 53); }
void TimeDefinition::PutMonth(int* flags) { PutFlags(month, flags, 12); }

// ---- System ----

SysType System::OfType() { return has_component ? has_component->OfType() : kNoSysType; }

// Returns the tariff class of the first schedule whose time definition matches, or -1 without a
// component, schedules or a match; *component is set even then, control and index only on a match.
int System::Scheduled(int m, int w, int d, int h, Component** component, Control** control, int* index) {
  if (component) *component = has_component;
  if (!has_component || !has_schedule) return -1;
  int count = 0;
  for (STEPlist* node = has_schedule->First(); node; node = node->next) {
    // The index is the 1-based list position, null entries counted.
    ++count;
    auto* schedule = static_cast<Schedule*>(node->value.inst);
    if (!schedule) continue;
    TimeDefinition* def = schedule->has_time_definition;
    if (!def || !def->Test(h, d, w, m)) continue;
    if (control) *control = schedule->has_control;
    if (index) *index = count;
    return def->tariff_class;
  }
  return -1;
}

// ---- DayProfile ----

Control* DayProfile::Dlg() { return nullptr; }

void DayProfile::InitProf() {
  PutHour(values, nullptr);
  // factor is -1 when the id begins with kNegativePrefix, else 1.
  factor = std::strncmp(Id(), kNegativePrefix, std::strlen(kNegativePrefix)) == 0 ? -1 : 1;
  stale = false;
}

double DayProfile::Profile(int i) {
  if (stale) InitProf();
  // Hours outside 0..23 read as 0.
  if (i < 0 || i >= 24) return 0;
  return static_cast<double>(values[i]) * factor;
}

bool DayProfile::Active() const {
  for (int v : values)
    if (v) return true;
  return false;
}

namespace {

enum class Tok { Number, Percent, Dash, Other, End };

// Next token of a profile text; blanks, tabs, CR and LF separate tokens.
Tok NextProfileToken(const char*& p, int& number) {
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  char c = *p;
  if (!c) return Tok::End;
  if (c >= '0' && c <= '9') {
    long v = 0;
    while (*p >= '0' && *p <= '9') {
      // Digits past this keep being consumed but the value stops growing, so a long run cannot
      // overflow.
      if (v < 100000) v = v * 10 + (*p - '0');  // large enough for every range test
      ++p;
    }
    number = static_cast<int>(v);
    return Tok::Number;
  }
  ++p;
  if (c == '%') return Tok::Percent;
  if (c == '-') return Tok::Dash;
  return Tok::Other;
}

}  // namespace

// A state machine over items "P% h" and "P% a-b": "50% 8-17 100% 12" sets hours 8 to 17 to 50,
// then hour 12 to 100.
void DayProfile::PutHour(int* hours, const char* text) {
  if (!hours) return;
  for (int i = 0; i < 24; ++i) hours[i] = 0;
  const char* p = text ? text : hour.c_str();
  int state = 0, percent_value = 0, first = 1, number = 0;
  auto pct = [](int v) { return v > 100 ? 100 : v; };
  for (;;) {
    Tok t = NextProfileToken(p, number);
    switch (state) {
      case 0:  // expect a percentage
        if (t == Tok::End) return;
        if (t == Tok::Number) {
          // Percentages above 100 are capped at 100.
          percent_value = pct(number);
          state = 1;
        }
        break;
      case 1:  // expect "%"
        if (t == Tok::End) return;
        // A number without "%" after it is discarded and the item restarts.
        state = t == Tok::Percent ? 2 : 0;
        break;
      case 2:  // expect an hour
        if (t == Tok::End) return;
        if (t == Tok::Number) {
          // A start hour outside 1..24 becomes hour 1.
          first = number >= 1 && number <= 24 ? number : 1;
          state = 3;
        } else if (t == Tok::Dash) {
          state = 4;
        }
        break;
      case 3:  // after an hour
        if (t == Tok::End) {
          hours[first - 1] = percent_value;
          return;
        }
        // A number after a single hour closes that item and begins the next percentage, as in "50%
        // 8 100% 9".
        if (t == Tok::Number) {
          hours[first - 1] = percent_value;
          percent_value = pct(number);
          state = 1;
        } else if (t == Tok::Percent) {
          state = 2;
        } else if (t == Tok::Dash) {
          state = 4;
        }
        break;
      case 4:  // expect the end hour
        if (t == Tok::End) return;
        if (t == Tok::Number) {
          int last = number;
          // An end hour outside 1..24 sets only the start hour.
          if (last < 1 || last > 24) {
            hours[first - 1] = percent_value;
          } else if (last >= first) {
            for (int k = first; k <= last; ++k) hours[k - 1] = percent_value;
          } else {  // past midnight
            for (int k = first; k <= 24; ++k) hours[k - 1] = percent_value;
            for (int k = 1; k <= last; ++k) hours[k - 1] = percent_value;
          }
          state = 0;
        }
        break;
    }
  }
}

// Runs of equal nonzero values become "v% i-j" or "v% i" and zero hours are left out: 50 at hours
// 8 to 10 gives "50% 8-10".
void DayProfile::GetHour(const int* hours) {
  std::string out;
  if (hours) {
    char buf[48];
    for (int i = 0; i < 24;) {
      int v = hours[i];
      if (!v) {
        ++i;
        continue;
      }
      int j = i;
      while (j + 1 < 24 && hours[j + 1] == v) ++j;
      if (j > i)
        std::snprintf(buf, sizeof buf, "%d%% %d-%d", v, i + 1, j + 1);
      else
        std::snprintf(buf, sizeof buf, "%d%% %d", v, i + 1);
      if (!out.empty()) out += ' ';
      out += buf;
      i = j + 1;
    }
  }
  hour = out.c_str();
}

#pragma once
#include "zanmdl/api.h"

// The parsed form of a time definition: bit sets of hours 1-24, days 1-7, months 1-12 and
// weeks 1-53 in eight 16-bit words (0-1 hours, 2 days, 3 months, 4-7 weeks). Number k is bit
// k - 1 of its group.
class ZANMDL_API CompactTime {
 public:
  CompactTime() { Clear(); }
  void Clear() {
    for (unsigned short& w : words) w = 0;
  }
  // Adds the numbers of a text such as "1-24" or "1-5,7" to a group.
  void Set(const char* text, unsigned short* group, int count);
  void SetHour(const char* text) { Set(text, words + 0, 24); }
  void SetDay(const char* text) { Set(text, words + 2, 7); }
  void SetMonth(const char* text) { Set(text, words + 3, 12); }
  void SetWeek(const char* text) { Set(text, words + 4, 53); }
  // Non-zero when bit t (from 0) of a group is set; 0 outside the group's range.
  static int Test(const unsigned short* group, int t, int count) {
    if (t < 0 || t >= count) return 0;
    return (group[t / 16] >> (t % 16)) & 1;
  }
  int TestHour(int t) const { return Test(words + 0, t, 24); }
  int TestDay(int t) const { return Test(words + 2, t, 7); }
  int TestMonth(int t) const { return Test(words + 3, t, 12); }
  int TestWeek(int t) const { return Test(words + 4, t, 53); }
  // At least one hour and one day and, besides, at least one month or one week.
  bool Active() const;

  unsigned short words[8];
};

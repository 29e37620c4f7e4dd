// Number lists of time definitions ("1-24", "1-5 7") into bit sets.
#include "zanmdl/compact_time.h"

#include <cctype>

#include "number_list.h"

namespace numlist {

bool NextToken(const char*& p, int& from, int& to) {
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == ',' || *p == '\r' || *p == '\n') ++p;
    if (!*p) return false;
    const char* start = p;
    while (*p && *p != ' ' && *p != '\t' && *p != ',' && *p != '\r' && *p != '\n') ++p;
    // A token is "n" or "n-m"; anything else is skipped.
    const char* q = start;
    // Digits past a value of 1000000 are consumed but no longer added, so a long number cannot
    // overflow int.
    auto number = [&q, p](int& out) {
      if (q >= p || !std::isdigit(static_cast<unsigned char>(*q))) return false;
      long v = 0;
      while (q < p && std::isdigit(static_cast<unsigned char>(*q))) {
        if (v < 1000000) v = v * 10 + (*q - '0');
        ++q;
      }
      out = static_cast<int>(v);
      return true;
    };
    // "1-5 7" yields (1, 5) then (7, 7); "3-" and "5x" are skipped.
    if (!number(from)) continue;
    to = from;
    if (q < p && *q == '-') {
      ++q;
      if (!number(to)) continue;  // half range: ignored
    }
    if (q != p) continue;  // trailing garbage: ignored
    return true;
  }
}

}  // namespace numlist

void CompactTime::Set(const char* text, unsigned short* group, int count) {
  if (!text || !group) return;
  const char* p = text;
  int from = 0, to = 0;
  while (numlist::NextToken(p, from, to)) {
    // A range reaching outside 1..count is dropped whole, not clipped: "20-30" with count 24 sets
    // nothing, and a reversed range such as "5-3" sets nothing either.
    if (from < 1 || to > count) continue;  // outside the group's range: ignored
    // Value k sets bit (k-1)%16 of word (k-1)/16, so 17 sets bit 0 of the second word; bits are
    // only added, never cleared.
    for (int k = from; k <= to; ++k) group[(k - 1) / 16] |= static_cast<unsigned short>(1u << ((k - 1) % 16));
  }
}

bool CompactTime::Active() const {
  bool hours = words[0] || words[1];
  bool days = words[2] != 0;
  bool months = words[3] != 0;
  bool weeks = words[4] || words[5] || words[6] || words[7];
  return hours && days && (months || weeks);
}

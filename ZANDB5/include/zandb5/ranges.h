#pragma once
// What real products span, for the values a run takes from the database: the builders refuse a
// record outside, and the editor's OK refuses to write one. Where each range comes from is in
// the README's database section.
#include <cmath>
#include <string>

#include "zandb5/api.h"

namespace zandb {

struct Range {
  double low, high;
  bool aboveLow = false;  // the low end itself is refused too
  const char* unit = "";
  const char* text = nullptr;  // how a message gives the range, when not "low to high unit"
  bool Holds(double v) const { return std::isfinite(v) && (aboveLow ? v > low : v >= low) && v <= high; }
};

// "low to high unit" (or the range's own text).
ZANDB5_API std::string RangeText(const Range& r);

inline constexpr Range kLayerThickness{1e-5, 5, false, " m"};  // a run counts nothing thinner as a layer
inline constexpr Range kLayerResistance{0, 100, false, " m2 K/W"};
inline constexpr Range kPercent{0, 100, false, " %"};
// A window's or door's layer: [thickness] a glazing's edge coefficient, a frame's width or a
// panel's percentage; [resistance] its share of the element in percent.
inline constexpr Range kWindoorLayerThickness{0, 100};
inline constexpr Range kWindoorLayerShare = kPercent;
inline constexpr Range kAmountVolume{0, 1e6};

}  // namespace zandb

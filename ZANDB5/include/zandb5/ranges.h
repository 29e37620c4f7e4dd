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
inline constexpr Range kEdgeCoefficient{0, 0.2, false, " W/(m K): a glazing's edge"};
inline constexpr Range kFrameWidth{0, 0.3, false, " m: a frame's width"};
inline constexpr Range kWindoorLayerShare = kPercent;
// The range of a window's or door's layer [thickness] by the layer's role, the layers taken in
// their order: a glazing (material a...) its edge coefficient, the first frame layer its width,
// a later one a panel's percentage. `frameSeen` carries from layer to layer.
inline const Range& WindoorLayerThickness(const std::string& madeOf, bool& frameSeen) {
  if (!madeOf.empty() && (madeOf[0] == 'a' || madeOf[0] == 'A')) return kEdgeCoefficient;
  const bool first = !frameSeen;
  frameSeen = true;
  return first ? kFrameWidth : kPercent;
}
inline constexpr Range kAmountVolume{0, 1e6};

}  // namespace zandb

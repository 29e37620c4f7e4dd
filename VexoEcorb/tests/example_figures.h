#pragma once
// The example office's life-cycle figures worked out by hand from its plan and the standard
// databases, for every route that assesses it (the component, its window, the main program).
#include <iterator>
#include <string>
#include <utility>

namespace example_lca {

// The example's areas from its plan: ten rooms of 5 x 8 m and 3 m high, five in a row on each
// of two storeys (25 x 8 x 6 m in all), a 3 x 1.5 m window in each south wall and a 2 x 1.5 m one
// in each north wall. Each of the ground floor, the floor between the storeys and the roof has
// 5 x 40 m2; four partitions of 8 x 3 m stand on each storey.
constexpr double kWindows = 10 * 3 * 1.5 + 10 * 2 * 1.5;     // 75 m2
constexpr double kOuterWall = 2 * (25 + 8) * 6 - kWindows;   // 321 m2
constexpr double kPartition = 2 * 4 * 8 * 3;                 // 192 m2
constexpr double kSlab = 5 * 5 * 8;                          // 200 m2 each
// The window element's PVC frame is 0.11 m wide: the glass is what it leaves inside each
// window's outline, as the simulation glazes it (58.368 m2, 78 % of the windows).
constexpr double kFrameWidth = 0.11;
constexpr double kGlass = 10 * (3 - 2 * kFrameWidth) * (1.5 - 2 * kFrameWidth) + 10 * (2 - 2 * kFrameWidth) * (1.5 - 2 * kFrameWidth);
constexpr double kFrame = kWindows - kGlass;                 // 16.632 m2

// A material of the example: its yearly amount from the areas above, the thickness of its
// layers and the element's lifetime (the standard components database: outer wall 60 years,
// partition 40, ground and intermediate floor 80, roof 40, window 35), and its embodied carbon
// and energy per m3 (per m2 of window) from the published per-kg figures times the density.
struct Use {
  const char* sfb;
  double perYear, co2e, mj;
};
inline const Use kUses[] = {
    // 2.945 m3 of concrete a year: ground floor, intermediate floor, outer walls and roof.
    {"f21", kSlab * 0.15 / 80 + kSlab * 0.2 / 80 + kOuterWall * 0.2 / 60 + kSlab * 0.2 / 40, 0.107 * 2300, 0.75 * 2300},
    {"f22", kSlab * 0.06 / 80 + kSlab * 0.05 / 80, 0.221 * 2000, 1.33 * 2000},
    {"f23", kOuterWall * 0.01 / 60, 0.221 * 1800, 1.33 * 1800},
    {"f70", 2 * kPartition * 0.0125 / 40, 0.39 * 700, 6.75 * 700},
    {"f71", kOuterWall * 0.01 / 60, 0.13 * 1200, 1.8 * 1200},
    {"g30", kSlab * 0.01 / 80, 0.78 * 2300, 12 * 2300},
    {"m11", kPartition * 0.07 / 40, 1.35 * 20, 28 * 20},
    {"n70", kOuterWall * 0.2 / 60 + kSlab * 0.2 / 80 + kSlab * 0.03 / 80, 3.29 * 20, 88.6 * 20},
    {"n71", kSlab * 0.2 / 40, 3.42 * 35, 72.8 * 35},
    {"p20", kSlab * 0.1 / 40, 0.24 * 350, 3.0 * 350},
    {"s10", kSlab * 0.008 / 40, 0.43 * 1100, 51 * 1100},
    {"a02", kGlass / 35, 0.91 * 20, 15 * 20},
    {"b03", kFrame / 35, 3.10 * 15, 77.2 * 15},
};

// Yearly global warming (kg CO2 eq.) and energy (MJ) of the example, leaving out one material.
inline double Carbon(const std::string& without = "") {
  double sum = 0;
  for (const Use& u : kUses)
    if (u.sfb != without) sum += u.perYear * u.co2e;
  return sum;
}
inline double Energy() {
  double sum = 0;
  for (const Use& u : kUses) sum += u.perYear * u.mj;
  return sum;
}

// The elements' areas as the report lists them, m2.
inline const std::pair<const char*, double> kElementAreas[] = {
    {"Concrete wall with external insulation, EPS 200 mm", kOuterWall},
    {"Stud partition, plasterboard, mineral wool", kPartition},
    {"Ground floor slab, EPS 200 mm", kSlab},
    {"Intermediate floor, concrete 200 mm with screed", kSlab},
    {"Green roof on concrete, XPS 200 mm", kSlab},
    {"Window, low-e argon, PVC frame", kWindows},
};

}  // namespace example_lca

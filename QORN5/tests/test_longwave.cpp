#include <gtest/gtest.h>

#include <cmath>

#include "qorn5/simface.h"

namespace {

TEST(LongWave, CheckTexts) {
  struct Case {
    ViewFactorCheck c;
    const char* text;
  };
  ViewFactorCheck ok{93.5, 94, 0.5319, false, 0};
  ViewFactorCheck nan{1, 2, std::nan(""), true, 2};
  ViewFactorCheck none{0, 0, std::nan(""), false, 0};
  const Case cases[] = {
      {ok, "sum of exchange areas 93.5 m2 vs face area 94 m2 = 0.5319% off (limit 1.5%); no negative view factor"},
      {nan, "sum of exchange areas 1 m2 vs face area 2 m2 = not a number; a negative view factor was found; 2 view factor(s) had no target face"},
      {none, "no face area to measure against (sum of exchange areas 0 m2); no negative view factor"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.c.Text(), c.text);
}

TEST(LongWave, RowScaling) {
  double v[3] = {1, 2, 1};
  double f = 0;
  ASSERT_TRUE(ScaleRow(v, 3, 8, f));
  EXPECT_DOUBLE_EQ(f, 2);
  EXPECT_DOUBLE_EQ(v[1], 4);
  double z[2] = {0, 0};
  EXPECT_FALSE(ScaleRow(z, 2, 8, f));
  EXPECT_EQ(f, 1);
  EXPECT_FALSE(ScaleRow(v, 3, 1e-6, f));
  EXPECT_FALSE(ScaleRow(v, 0, 8, f));
}

// Natural convection on a wall of L = 2.5 m: laminar at 0.5 K, turbulent at 2 K; a floor
// uses the hydraulic diameter. The outdoor side of an outer wall follows the wind.
TEST(LongWave, NaturalConvection) {
  struct Case {
    double nz, dT, h;
  };
  const Case cases[] = {
      {0.0, 0.5, 1.42 * std::pow(0.2, 0.25)},
      {0.0, 2.0, 1.31 * std::pow(2.0, 0.33)},
      {1.0, 0.05, 1.32 * std::pow(0.05 / 0.5, 0.25)},
      {-1.0, 3.0, 1.52 * std::pow(3.0, 0.33)},
  };
  for (const auto& c : cases) {
    SimFace f;
    f.L = 2.5;
    f.D = 0.5;
    f.normal[2] = c.nz;
    f.outdoor = true;
    TX surface(20.0 + c.dT, 0.0);
    f.ts[0] = &surface;
    SimFaceSide s;
    s.construction = &f;
    s.Convection(20.0, 2.0);
    EXPECT_NEAR(1.0 / f.rsf[0], c.h, 1e-12) << c.dT;
    EXPECT_NEAR(1.0 / f.rsf[1], 2.65 * 2 + 8.55, 1e-12);
  }
}

TEST(LongWave, SurfaceExchange) {
  double own = 20, other = 30;
  SimFaceSide s;
  s.eps = 0.9;
  s.ownT = &own;
  s.row.push_back({0.8, &other, 2.0, nullptr});
  const double expected = (std::pow(3.0315, 4) - std::pow(2.9315, 4)) * 0.8 * 0.9 * 5.6697 * 2.0;
  EXPECT_NEAR(s.LongWave(), expected, 1e-9);
  own = 30;
  EXPECT_EQ(s.LongWave(), 0.0);
}

}  // namespace

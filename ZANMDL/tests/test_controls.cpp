// Controls and the shading formulas: inlet temperature limit, run-time links and resets,
// slat cut-off and profile angles, visual discomfort lines and the glare limits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zanmdl/entities.h"
#include "zanmdl/shading.h"
#include "zanmdl/sun.h"

namespace {

// Checks the control classes and the slat shading formulas against fixed numbers: the inlet
// temperature limit shared by both variable volume controls, the Init methods that clear run-time
// links and derived values, the blind cut-off, the free ShadingProfileAngle function and the
// Shading::Theta wrapper that feeds it the sun's position, and the visual discomfort lines with
// the glare limits derived from them. kDeg converts degrees to radians, and expected angles come
// back in degrees.
constexpr double kDeg = 3.141592654 / 180;

// The cases show that stored values smaller in size than 0.001 (0, 0.0005, -0.0009) fall back to
// 50. The values -0.002, 0.001 and 35 come back unchanged, and both controls must agree.
TEST(Controls, VariableVolumeInletLimit) {
  ZanTotalModel m;
  VavCtrl vav;
  Vav2Ctrl vav2;
  struct Case { double stored, limit; };
  for (const Case& c : {Case{0, 50}, Case{0.0005, 50}, Case{-0.0009, 50}, Case{-0.002, -0.002},
                        Case{0.001, 0.001}, Case{35, 35}}) {
    vav.max_inlet_air_temp = c.stored;
    vav2.max_inlet_air_temp = c.stored;
    EXPECT_DOUBLE_EQ(vav.MaxInletTemp(), c.limit) << c.stored;
    EXPECT_DOUBLE_EQ(vav2.MaxInletTemp(), c.limit) << c.stored;
  }
}

// The link is set and read back first, so the nullptr after Init shows that Init cleared it.
// MixingCtrlInit restores factor to its default 1.0.
TEST(Controls, InitResetsRunTimeLinks) {
  ZanTotalModel m;
  auto* zone = reinterpret_cast<SimZone*>(&m);
  MixingCtrl mix;
  EXPECT_EQ(mix.factor, 1.0);
  mix.factor = 0;
  mix.MixingCtrlInit();
  EXPECT_EQ(mix.factor, 1.0);

  HeatingCtrl heating;
  heating.SetSensor(zone);
  EXPECT_EQ(heating.SensorZone(), zone);
  heating.HeatingCtrlInit();
  EXPECT_EQ(heating.SensorZone(), nullptr);

  ZoneTempCtrl zoneTemp;
  TempCtrl temp;
  zoneTemp.SetInletZone(zone);
  temp.SetInletZone(zone);
  EXPECT_EQ(zoneTemp.GetInletZone(), zone);
  EXPECT_EQ(temp.GetInletZone(), zone);
  zoneTemp.ZoneTempCtrlInit();
  temp.TempCtrlInit();
  EXPECT_EQ(zoneTemp.GetInletZone(), nullptr);
  EXPECT_EQ(temp.GetInletZone(), nullptr);

  NightCoolCtrl night;
  EXPECT_EQ(night.GetSensorTemp(), 0.0);  // not yet linked
  double watched = 23.5;
  night.SetSensor(&watched);
  EXPECT_EQ(night.GetSensor(), &watched);
  // Changing the watched variable after SetSensor shows that GetSensorTemp reads through the
  // stored pointer.
  watched = 24.5;
  EXPECT_EQ(night.GetSensorTemp(), 24.5);
  night.NightCoolCtrlInit();
  EXPECT_EQ(night.GetSensor(), nullptr);
}

struct CutOffCase {
  const char* what;
  double width, dist, surfaceAz, sunAz, altitudeDeg;
  double profile, beta, tangent;
};

TEST(ShadingFormulas, BlindCutOff) {
  ZanTotalModel m;
  Shading shade;
  BlindCtrl blind;
  const double pi = 3.141592654;
  // With width 0.05 and spacing 0.05 or 0.1, the results keep beta = 90 - 2*profile. At 30 degrees
  // this gives beta 30. With the sun 60 degrees off the surface the tangent becomes tan30/cos60 =
  // 1.155, so the profile is 49.1 and beta is -8.2. Azimuth pi behind the surface acts like facing
  // it. A sun in the window plane gives the tangent 1e10 instead of infinity.
  const std::vector<CutOffCase> cases = {
      {"sun down", 0.05, 0.05, 0, 0, 0, 0, 0, 0},
      {"no slats", 0, 0.05, 0, 0, 30, 0, 0, 0},
      {"square slats facing the sun", 0.05, 0.05, 0.3, 0.3, 30, 30, 30, std::tan(30 * kDeg)},
      {"wide spacing", 0.05, 0.1, 0, 0, 30, 30, 30, std::tan(30 * kDeg)},
      {"close slats, high sun", 0.1, 0.05, 0, 0, 45, 45, 0, 1},
      {"sun behind counts as in front", 0.05, 0.05, 0, pi, 30, 30, 30, std::tan(30 * kDeg)},
      {"oblique sun", 0.05, 0.05, 0, 60 * kDeg, 30, std::atan(2 * std::tan(30 * kDeg)) / kDeg,
       90 - 2 * std::atan(2 * std::tan(30 * kDeg)) / kDeg, 2 * std::tan(30 * kDeg)},
      {"grazing sun", 0.05, 0.05, 0, pi / 2, 30, 90, -90, 1e10},
  };
  for (const CutOffCase& c : cases) {
    shade.slat_width = c.width, shade.slat_dist = c.dist;
    const double profile = blind.CutOff(&shade, c.surfaceAz, c.sunAz, c.altitudeDeg * kDeg);
    EXPECT_NEAR(profile, c.profile, 1e-4) << c.what;
    EXPECT_NEAR(blind.Beta(), c.beta, 1e-4) << c.what;
    // The tolerance scales with the tangent so the 1e10 grazing case is checked relatively.
    EXPECT_NEAR(blind.tan_profile, c.tangent, 1e-6 * std::max(1.0, c.tangent)) << c.what;
  }
  // Close slats: the cut-off angle just blocks the direct sun, sin b + tan(profile) cos b = s/w.
  shade.slat_width = 0.1, shade.slat_dist = 0.05;
  // Here s/w = 0.05/0.1 = 0.5. Up to 26 degrees, tan(altitude) stays below 0.5, so beta must come
  // out positive.
  for (double h : {5.0, 10.0, 20.0, 26.0}) {
    const double profile = blind.CutOff(&shade, 0, 0, h * kDeg);
    const double b = blind.Beta() * kDeg;
    ASSERT_GT(b, 0) << h;
    EXPECT_NEAR(std::sin(b) + std::tan(profile * kDeg) * std::cos(b), 0.5, 1e-6) << h;
  }
  // A null shade gives 0. The CutOff that follows leaves nonzero state for BlindCtrlInit to clear.
  EXPECT_EQ(blind.CutOff(nullptr, 0, 0, 0.5), 0.0);
  blind.CutOff(&shade, 0, 0, 0.2);
  blind.SetRefp(reinterpret_cast<SolarLightFactor*>(&shade));
  blind.BlindCtrlInit();
  EXPECT_EQ(blind.Beta(), 0.0);
  EXPECT_EQ(blind.tan_profile, 0.0);
  EXPECT_EQ(blind.GetRefp(), nullptr);
}

TEST(ShadingFormulas, ProfileAngleOfAShade) {
  const double pi = 3.141592654;
  // Unlike BlindCtrl::CutOff, square slats give beta 0 here, and a sun behind the window gives
  // profile 0 and beta 150. beta starts at -1 so each case shows that it is written.
  const std::vector<CutOffCase> cases = {
      {"sun down", 0.05, 0.05, 0, 0, 0, 0, 0, 0},
      {"no slats", 0, 0.05, 0, 0, 30, 0, 0, 0},
      {"square slats: no cut-off", 0.05, 0.05, 0, 0, 30, 30, 0, 0},
      {"wide spacing", 0.05, 0.1, 0.3, 0.3, 30, 30, 30, 0},
      {"close slats, high sun", 0.1, 0.05, 0, 0, 45, 45, 0, 0},
      {"sun behind the window", 0.05, 0.1, 0, pi, 30, 0, 150, 0},
      // In the window plane the altitude itself stands for the tangent.
      {"grazing sun", 0.1, 0.05, 0, pi / 2, 30, std::atan(30 * kDeg) / kDeg, 0, 0},
  };
  for (const CutOffCase& c : cases) {
    double beta = -1;
    const double profile =
        ShadingProfileAngle(beta, c.width, c.dist, c.surfaceAz, c.sunAz, c.altitudeDeg * kDeg);
    EXPECT_NEAR(profile, c.profile, 1e-4) << c.what;
    EXPECT_NEAR(beta, c.beta, 1e-4) << c.what;
  }
  for (double h : {5.0, 10.0, 20.0}) {
    double beta = 0;
    const double profile = ShadingProfileAngle(beta, 0.1, 0.05, 0, 0, h * kDeg);
    EXPECT_NEAR(std::sin(beta * kDeg) + std::tan(profile * kDeg) * std::cos(beta * kDeg), 0.5,
                1e-6)
        << h;
  }
}

// Theta must match ShadingProfileAngle given the sun's azimuth and altitude, for a surface facing
// the sun and for surfaces turned 0.5 and -1.0 rad away.
TEST(ShadingFormulas, ThetaTakesTheSunsPosition) {
  ZanTotalModel m;
  Location site;
  site.Latitude(55.7), site.Longitude(12.6), site.TimeZone(1);
  Sun sun(&site);
  sun.Date(172, 6);
  sun.Time(14.0);
  ASSERT_GT(sun.Hs(), 0.1);
  Shading shade;
  shade.slat_width = 0.08, shade.slat_dist = 0.06;
  for (double surfaceAz : {sun.Az(), sun.Az() + 0.5, sun.Az() - 1.0}) {
    double beta = 0, expectedBeta = 0;
    const double expected =
        ShadingProfileAngle(expectedBeta, 0.08, 0.06, surfaceAz, sun.Az(), sun.Hs());
    EXPECT_DOUBLE_EQ(shade.Theta(beta, surfaceAz, &sun), expected);
    EXPECT_DOUBLE_EQ(beta, expectedBeta);
  }
  double beta = 0;
  EXPECT_NEAR(shade.Theta(beta, sun.Az(), &sun), sun.Hs() / kDeg, 1e-6);  // facing the sun
  // A null sun gives 0 and also resets beta from 7 to 0.
  beta = 7;
  EXPECT_EQ(shade.Theta(beta, 0, nullptr), 0.0);
  EXPECT_EQ(beta, 0.0);
}

TEST(ShadingFormulas, VisualDiscomfortLines) {
  ZanTotalModel m;
  BlindCtrl blind;
  GlareCtrl glare;
  glare.min_illum = 300;
  // From the cases, the blind desk line is 1 - 0.0016 e clamped to [0.2, 1], so 150 gives 0.76.
  // Both vertical lines rise by 6e-5 per unit from 0.2 (blind) or 0.17 (glare), clamped to [0, 1].
  // The glare desk line is 0.2 + 0.8 (min_illum - e) / min_illum, so e = 150 with min_illum 300
  // gives 0.6.
  struct Case { double e, blindDesk, blindVert, glareDesk, glareVert; };
  for (const Case& c : {Case{-100, 1.0, 0.194, 1.0, 0.164}, Case{0, 1.0, 0.2, 1.0, 0.17},
                        Case{150, 0.76, 0.209, 0.6, 0.179}, Case{250, 0.6, 0.215, 0.2 + 0.8 * 50 / 300, 0.185},
                        Case{300, 0.52, 0.218, 0.2, 0.188}, Case{600, 0.2, 0.236, 0.2, 0.206},
                        Case{10000, 0.2, 0.8, 0.2, 0.77}, Case{20000, 0.2, 1, 0.2, 1},
                        Case{-5000, 1.0, 0, 1.0, 0}}) {
    EXPECT_NEAR(blind.VDPDesk(c.e), c.blindDesk, 1e-12) << c.e;
    EXPECT_NEAR(blind.VDPVert(c.e), c.blindVert, 1e-12) << c.e;
    EXPECT_NEAR(glare.VDPDesk(c.e), c.glareDesk, 1e-12) << c.e;
    EXPECT_NEAR(glare.VDPVert(c.e), c.glareVert, 1e-12) << c.e;
  }
  // No desk level set: any light is enough, darkness below zero the worst.
  glare.min_illum = 0;
  EXPECT_EQ(glare.VDPDesk(0), 0.2);
  EXPECT_EQ(glare.VDPDesk(-5), 1.0);
}

TEST(ShadingFormulas, GlareLimits) {
  ZanTotalModel m;
  GlareCtrl glare;
  // The cases follow vert = (max_vdp - 0.2) / 6e-5, so 0.35 gives 2500; max_vdp 1 and 1.2 are both
  // held at 13579. They also follow desk = min_illum (1 - (max_vdp - 0.2) / 0.8), so 0.35 with 500
  // gives 406.25 and 1.2 gives -125.
  struct Case { double maxVdp, minIllum, vert, desk; };
  for (const Case& c : {Case{0.35, 500, 2500, 406.25}, Case{1, 500, 13579, 0},
                        Case{1.2, 500, 13579, -125}, Case{0.2, 400, 0, 400},
                        Case{0.5, 0, 5000, 0}}) {
    glare.max_vdp = c.maxVdp, glare.min_illum = c.minIllum;
    glare.CalcLightLevel();
    EXPECT_NEAR(glare.vert_limit, c.vert, 1e-9) << c.maxVdp;
    EXPECT_NEAR(glare.desk_limit, c.desk, 1e-9) << c.maxVdp;
  }
  // The desk limit is where the desk line reaches the allowed probability.
  glare.max_vdp = 0.44, glare.min_illum = 450;
  glare.CalcLightLevel();
  EXPECT_NEAR(glare.VDPDesk(glare.desk_limit), 0.44, 1e-12);
  glare.glare_value = 3;
  glare.GlareCtrlInit();
  // The sum is zero because Init clears glare_value together with both limits, which
  // CalcLightLevel had left positive.
  EXPECT_EQ(glare.glare_value + glare.vert_limit + glare.desk_limit, 0.0);
}

}  // namespace

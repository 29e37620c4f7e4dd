// Window systems: built-in and user blind tables, the shading control forms and shutters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "construction_fixture.h"
#include "engine_bench.h"
#include "qorn5/simsystem.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "qorn5/sunrad.h"
#include "zanmdl/entities.h"

namespace {

// Keys 0, 10, 20 deg and the final row; slat columns as in the built-in tables.
const BlindTableRow kSmall[] = {
    {0, {1, 2, 3, 4, 5, 6, 7}},
    {10, {11, 12, 13, 14, 15, 16, 17}},
    {20, {21, 22, 23, 24, 25, 26, 27}},
    {-1, {31, 32, 33, 34, 35, 36, 37}},
};

struct ShadeSystem {
  System system;
  Shading shading;
  SimSystem sim{&system, ShadingSys};
  ShadeSystem() {
    system.has_component = &shading;
    shading.Id("Blind1");
    sim.component = &shading;
    sim.active = true;
  }
};

std::string WriteTable(const std::string& name, const std::string& text) {
  auto path = std::filesystem::temp_directory_path() / ("qorn5_blind_" + name + ".txt");
  std::ofstream(path) << text;
  return path.string();
}

}  // namespace

TEST(Shading, TableLookupEdges) {
  struct Case {
    double slat, key, expected;
  } cases[] = {
      {0, 0, 1},        // first row, first column
      {15, 10, 12},     // on a key and a column
      {7.5, 10, 11.5},  // half way between columns
      {15, 5, 7},       // half way between rows
      {100, 10, 17},    // closed blind reads the 90 deg column
      {90, 95, 37},     // beyond the last key: the final row
      {0, -5, 1},       // below the first key: the first row
      {105, 10, 0},     // past the last column
  };
  for (const Case& c : cases) EXPECT_NEAR(TableLookup(c.slat, c.key, kSmall), c.expected, 1e-12) << c.slat << " " << c.key;
}

TEST(Shading, BuiltInTables) {
  SimWindoor w;
  double beam, diffuse;
  w.BlindTransmittances(0.05, 0, 0, true, beam, diffuse);
  EXPECT_DOUBLE_EQ(beam, 0.980);
  EXPECT_DOUBLE_EQ(diffuse, 0.484);
  w.BlindTransmittances(0.9, 90, 0, false, beam, diffuse);
  EXPECT_DOUBLE_EQ(beam, 0.399);
  EXPECT_DOUBLE_EQ(diffuse, 0.425);
  w.BlindTransmittances(0.05, 30, 90, true, beam, diffuse);
  EXPECT_DOUBLE_EQ(beam, 0);  // the 90 deg cut-off row is closed
  w.BlindTransmittances(0.05, 30, 120, true, beam, diffuse);
  EXPECT_DOUBLE_EQ(beam, 0.434);  // behind the window: the diffuse row
  // between low and high Transm the two tables are mixed
  w.BlindTransmittances(0.4, 0, 0, true, beam, diffuse);
  EXPECT_NEAR(beam, 0.5 * 0.980 + 0.5 * 0.990, 1e-12);
  // rows between the published ones are interpolated: half way to the 90 deg row
  w.BlindTransmittances(0.05, 0, 45, true, beam, diffuse);
  EXPECT_NEAR(beam, 0.980 * 0.5, 1e-12);

  EXPECT_DOUBLE_EQ(w.BlindLightFactor(0.1, 0.6, 0), 0.26);
  EXPECT_DOUBLE_EQ(w.BlindLightFactor(0.95, 5.4, 15), 0.45);
  EXPECT_DOUBLE_EQ(w.BlindLightFactor(0.5, 9.0, 0), 0.75);  // beyond the last distance
  EXPECT_NEAR(w.BlindLightFactor(0.35, 0.6, 0), 0.5 * 0.26 + 0.5 * 0.19, 1e-12);
  EXPECT_DOUBLE_EQ(w.BlindLightFactor(0.1, 3.0, 90), 0);
}

TEST(Shading, UserTableLoadsAndInterpolates) {
  ShadeSystem s;
  // 4 columns: corner + slat keys 0, 45, 90; two light lines; three beam lines; diffuse
  s.shading.ShadTable(WriteTable("good", "0 0 45 90\n1 0.5 0.3 0.1\n3 0.7 0.5\t0.3\n\n"
                                         "0 0.9 0.5 0.1\n30 0.6 0.4 0.0\n60 0.3 0.2 0.0\n"
                                         "-1 0.8 0.6 0.2\n").c_str());
  SimWindoor w;
  ASSERT_TRUE(w.LoadBlindTable(&s.sim));
  EXPECT_EQ(w.blindCols, 4);
  EXPECT_EQ(w.blindRows1, 3);
  EXPECT_EQ(w.blindBeamRows, 3);
  double beam, diffuse;
  w.BlindTransmittances(0.5, 22.5, 15, true, beam, diffuse);
  EXPECT_NEAR(diffuse, 0.7, 1e-12);
  EXPECT_NEAR(beam, 0.5 * (0.7 + 0.5), 1e-12);
  w.BlindTransmittances(0.5, 200, 90, true, beam, diffuse);  // both keys clamped
  EXPECT_NEAR(beam, 0.0, 1e-12);
  EXPECT_NEAR(diffuse, 0.2, 1e-12);
  EXPECT_NEAR(w.BlindLightFactor(0.5, 2, 45), 0.4, 1e-12);
  EXPECT_NEAR(w.BlindLightFactor(0.5, 0, 0), 0.5, 1e-12);
}

TEST(Shading, MalformedTablesAreRefused) {
  const std::string longLine = "0 0 45 90" + std::string(400, ' ') + "\n";
  struct Case {
    const char* name;
    std::string text;
    bool ok;
  } cases[] = {
      {"count", "0 0 45 90\n1 0.5 0.3\n\n0 1 1 1\n-1 1 1 1\n", false},
      {"blank2", "0 0 45 90\n1 0.5 0.3 0.1\n\n0 1 1 1\n\n-1 1 1 1\n", false},
      {"noblock", "0 0 45 90\n1 0.5 0.3 0.1\n", false},
      {"text", "0 0 45 90\n1 0.5 x 0.1\n\n0 1 1 1\n-1 1 1 1\n", false},
      {"order", "0 45 0 90\n1 0.5 0.3 0.1\n\n0 1 1 1\n-1 1 1 1\n", false},
      {"long", longLine + "1 0.5 0.3 0.1\n\n0 1 1 1\n-1 1 1 1\n", true},
  };
  for (const Case& c : cases) {
    ShadeSystem s;
    s.shading.ShadTable(WriteTable(c.name, c.text).c_str());
    SimWindoor w;
    EXPECT_EQ(w.LoadBlindTable(&s.sim), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_TRUE(w.blindTable.empty()) << c.name;
    }
  }
  ShadeSystem missing;
  missing.shading.ShadTable("/nonexistent/blind.txt");
  qtest::MessageCapture capture;
  SimWindoor w;
  EXPECT_FALSE(w.SetupControl(nullptr, &missing.sim));
  ASSERT_FALSE(capture.Texts().empty());
  EXPECT_EQ(capture.Texts().front(), "Unable to initialize table 'Blind1'");
  ShadeSystem none;  // no table named: the built-in tables
  EXPECT_TRUE(SimWindoor().LoadBlindTable(&none.sim));
}

TEST(Shading, ShadingControlForms) {
  struct Case {
    ControlForm form;
    double l, expected;
  } cases[] = {{OnHalfOffForm, 0.3, 0.5}, {OnHalfOffForm, 0.7, 1}, {OnOffForm, 0.3, 1}, {ContinuousForm, 0.3, 0.3}};
  for (const Case& c : cases) {
    ShadeSystem s;
    s.shading.coefficient = 0.2;  // h = 0.8
    ShadingCtrl ctrl;
    ctrl.has_control_form = c.form;
    ctrl.max_temp = 100;
    // q = 0.9 T / Ag = 1000, l = (q - L) / (h q)
    ctrl.max_sun = 1000 - c.l * 800;
    s.sim.control = &ctrl;
    SimWindoor w;
    w.glazedArea = 1;
    const double T = 1000 / 0.9;
    w.transmitted = T;
    const double stopped = w.ShadingControl(nullptr, &s.sim);
    EXPECT_NEAR(w.ctrlState, c.expected, 1e-9);
    EXPECT_NEAR(stopped, 0.8 * T * c.expected, 1e-6);
    EXPECT_NEAR(w.transmitted, T - stopped, 1e-9);
  }
  ShadeSystem off;
  off.sim.active = false;
  SimWindoor w;
  w.ctrlState = 0.5;
  EXPECT_EQ(w.ShadingControl(nullptr, &off.sim), 0);
  EXPECT_EQ(w.ctrlValue, 100);
  EXPECT_EQ(w.ctrlState, 0);
}

TEST(Shading, ShutterClosesAndStaysClosedWhileOn) {
  System system;
  Shutter shutter;
  shutter.r_value = 0.2, shutter.transmittance = 0.1;
  TempCtrl ctrl;
  ctrl.temp_limit = 5;  // outdoor air at 0 without a weather model
  SimSystem sim(&system, ShutterSys);
  sim.component = &shutter, sim.control = &ctrl, sim.active = true;
  SimWindoor w;
  w.U = w.Uopen = 2.5;
  w.transmitted = 100;
  EXPECT_NEAR(w.ShadingControl(nullptr, &sim), 90, 1e-12);
  EXPECT_FALSE(w.shutterOpen);
  EXPECT_NEAR(w.U, 1 / (1 / 2.5 + 0.2), 1e-12);
  ctrl.temp_limit = -50;  // warmer than the limit now: stays closed while the system is on
  w.transmitted = 100;
  EXPECT_NEAR(w.ShadingControl(nullptr, &sim), 90, 1e-12);
  EXPECT_FALSE(w.shutterOpen);
  sim.active = false;
  EXPECT_EQ(w.ShadingControl(nullptr, &sim), 0);
  EXPECT_TRUE(w.shutterOpen);
  EXPECT_DOUBLE_EQ(w.U, 2.5);
  EXPECT_EQ(w.shutterStop, 0);
}

namespace {

// 500 W let through (200 W diffuse) behind 0.9 m2 of glass: with the zone's loss share of
// 0.1 the irradiance behind a blind is I(s) = tb*300 + td*200 W/m2.
void SunnyWindow(SimWindoor& w) {
  w.glazedArea = 0.9;
  w.transmitted = 500;
  w.transBeam = 300;
  w.transDiffuse = 200;
  w.refDistance = -1;  // no reference point: distance 0, the 0.6 m light row
  w.daylight[0] = 100;
}

// Irradiance behind the low placement-0 table at slat s (no sun: cut-off angle 0, the 0 deg
// row), linear between the 15 deg columns.
double Behind(double s) {
  const double tb[7] = {0.980, 0.750, 0.522, 0.298, 0.123, 0.086, 0.087};
  const double td[7] = {0.484, 0.473, 0.434, 0.374, 0.288, 0.185, 0.101};
  const int k = s >= 90 ? 6 : static_cast<int>(s / 15);
  const int u = k == 6 ? 6 : k + 1;
  const double w = ((k + 1) * 15 - s) / 15;
  return 300 * ((1 - w) * tb[u] + w * tb[k]) + 200 * ((1 - w) * td[u] + w * td[k]);
}

}  // namespace

TEST(Shading, SensorControlHysteresis) {
  ShadeSystem s;
  s.shading.coefficient = 0.3;
  SensorCtrl ctrl;
  ctrl.shade_on = 20000, ctrl.shade_off = 10000;
  s.sim.control = &ctrl;
  SimWindoor w;
  ThermalZone tz;
  SimZone zone(&tz, nullptr);
  // illuminance, expected state, expected stop of 100 W (coefficient 0.3: 70 W stopped)
  struct Step {
    double illum, state, stopped;
  } steps[] = {
      {15000, 0, 0},   // between the levels while off: stays off
      {20000, 0, 0},   // on only above ShadeOn
      {25000, 1, 70},  // switches on
      {15000, 1, 70},  // between the levels while on: stays on
      {10000, 0, 0},   // off at ShadeOff
      {15000, 0, 0},
  };
  double shadeSum = 0;
  int n = 0;
  for (const Step& st : steps) {
    w.outsideIllum = st.illum;
    w.transmitted = 100;
    w.daylight[0] = 40;
    zone.daylight[0] = zone.daylight[1] = 40;
    EXPECT_NEAR(w.ShadingControl(&zone, &s.sim), st.stopped, 1e-12) << st.illum;
    EXPECT_EQ(w.ctrlState, st.state) << st.illum;
    EXPECT_NEAR(w.transmitted, 100 - st.stopped, 1e-12);
    // no sky light on the window here: a closed shading leaves no daylight, an open one keeps it
    EXPECT_NEAR(w.daylight[0], st.state ? 0 : 40, 1e-12);
    EXPECT_NEAR(zone.daylight[1], w.daylight[0], 1e-12);
    shadeSum += st.state;
    EXPECT_EQ(w.ctrlCount, ++n);
  }
  EXPECT_DOUBLE_EQ(w.shadeSums[1], shadeSum);
  // the control's own factor overrides the shading's coefficient for the solar cut
  ctrl.factor = 0.6;
  w.outsideIllum = 30000, w.transmitted = 100;
  EXPECT_NEAR(w.ShadingControl(&zone, &s.sim), 40, 1e-12);
}

TEST(Shading, SensorControlWindKeepsOutsideShadingOff) {
  Sun sun;
  qtest::SettableSolar<PetersenModel> solar(nullptr, &sun);
  solar.SetHour(10, 0.005, 0, 0, 0, 20);  // wind above the shading's 10 m/s
  SetSolarModel(&solar);
  for (int placement : {0, 1}) {
    ShadeSystem s;
    s.shading.placement = placement;
    s.shading.coefficient = 0.5;
    SensorCtrl ctrl;
    ctrl.shade_on = 20000, ctrl.shade_off = 10000;
    s.sim.control = &ctrl;
    SimWindoor w;
    w.outsideIllum = 30000, w.transmitted = 100;
    EXPECT_NEAR(w.ShadingControl(nullptr, &s.sim), placement ? 50 : 0, 1e-12) << placement;
    // a shading that is already on stays on in the wind
    w.ctrlState = 1, w.transmitted = 100;
    EXPECT_NEAR(w.ShadingControl(nullptr, &s.sim), 50, 1e-12) << placement;
  }
  SetSolarModel(nullptr);
}

TEST(Shading, BlindClosingSearchAndCutOff) {
  // I(0) = 390.8, I(15) = 319.6, I(20) = 294.2, I(30) = 243.4, I(60) = 94.5 W/m2
  struct Case {
    bool cutOff;
    double open, closed, over, irradOn, slat, light;
  } cases[] = {
      {false, 0, 60, 0, 400, 0, 0.26},     // already below the level: stays open
      {false, 0, 60, 0, 320, 15, 0.20},    // 5 deg steps until at or below the level
      {false, 0, 60, 0, 300, 20, 0.18},
      {false, 0, 60, 0, 50, 60, 0.06},     // never below: stops closed
      {false, 3, 20, 0, 300, 20, 0.18},    // 3, 8, 13, 18, then clamped to the closed angle
      {true, 0, 60, 30, 300, 30, 0.14},    // cut-off 0 deg + 30 deg over-closing
      {true, 0, 60, 30, 400, 0, 0.26},     // below the level: open
      {true, 0, 60, 80, 300, 60, 0.06},    // over-closing clamped
      {true, 10, 60, 5, 300, 10, 0.22},    // clamped up to the open angle
  };
  for (const Case& c : cases) {
    ShadeSystem s;
    s.shading.transm = 0.05;
    BlindCtrl ctrl;
    ctrl.cut_off_strategy = c.cutOff;
    ctrl.angle_open = c.open, ctrl.angle_closed = c.closed;
    ctrl.over_close_angle = c.over, ctrl.irrad_on = c.irradOn;
    s.sim.control = &ctrl;
    SimWindoor w;
    SunnyWindow(w);
    w.ctrlSum = 7;
    ThermalZone tz;
    SimZone zone(&tz, nullptr);
    const double through = Behind(c.slat);
    EXPECT_NEAR(w.ShadingControl(&zone, &s.sim), 500 - through, 1e-9) << c.irradOn << " " << c.open;
    EXPECT_NEAR(w.transmitted, through, 1e-9);
    EXPECT_DOUBLE_EQ(w.ctrlState, c.slat) << c.irradOn << " " << c.open;
    EXPECT_DOUBLE_EQ(w.ctrlSum, 7 + c.slat);
    EXPECT_NEAR(w.shadeSums[1], 0.01 * c.slat, 1e-12);
    EXPECT_NEAR(w.daylight[0], 100 * c.light, 1e-9);
    EXPECT_NEAR(zone.daylight[0], 100 * c.light - 100, 1e-9);
    EXPECT_EQ(w.ctrlCount, 1);
  }
  EXPECT_NEAR(Behind(0), 390.8, 1e-9);
  EXPECT_NEAR(Behind(15), 319.6, 1e-9);
  EXPECT_NEAR(Behind(60), 94.5, 1e-9);
}

TEST(Shading, BlindIdleCases) {
  struct Case {
    double open, closed, activate;
  } cases[] = {{30, 30, 0}, {40, 20, 0}, {0, 60, 50000}};  // never closes / not yet bright
  for (const Case& c : cases) {
    ShadeSystem s;
    BlindCtrl ctrl;
    ctrl.angle_open = c.open, ctrl.angle_closed = c.closed, ctrl.activate = c.activate;
    s.sim.control = &ctrl;
    SimWindoor w;
    SunnyWindow(w);
    w.outsideIllum = 20000;
    w.ctrlState = 12;
    EXPECT_EQ(w.ShadingControl(nullptr, &s.sim), 0);
    EXPECT_EQ(w.transmitted, 500);
    EXPECT_EQ(w.ctrlState, 12);
    EXPECT_EQ(w.ctrlCount, 1);
  }
}

TEST(Shading, GlareControlFromEyeDaylight) {
  // V = 0.17 + 6e-5 De; at 0.6 m the open blind passes 0.26 of De and the closed one 0.
  struct Case {
    double eye, maxVdp;
    ShadingType type;
    double slat;
  } cases[] = {
      {2000, 0.3, ShVb, 0},                        // V = 0.29: no glare
      {20000, 0.3, ShVb, 13.0 / 0.312},            // Vo = 0.482, Vc = 0.17: partly closed
      {20000, 0.5, ShVb, 0},                       // even open below the limit
      {20000, 0.3, static_cast<ShadingType>(0), 100},  // not a blind: fully closed
  };
  for (const Case& c : cases) {
    ShadeSystem s;
    s.shading.transm = 0.05;
    s.shading.has_shading_type = c.type;
    RefPoint eye;
    SolarLightFactor lf;
    lf.HasRefPoint(&eye);
    lf.Daylight(c.eye);
    GlareCtrl ctrl;
    ctrl.max_vdp = c.maxVdp;
    ctrl.rp_eye = &eye;
    s.sim.control = &ctrl;
    SimWindoor w;
    SunnyWindow(w);
    w.refDistance = 0.6;
    w.lightFactors = new LightFactorNode{nullptr, &lf};  // the window owns its list
    const double through = Behind(c.slat);
    EXPECT_NEAR(w.ShadingControl(nullptr, &s.sim), 500 - through, 1e-9) << c.eye << " " << c.maxVdp;
    EXPECT_NEAR(w.ctrlState, c.slat, 1e-9);
    EXPECT_NEAR(w.ctrlSum, c.slat, 1e-9);
    EXPECT_NEAR(w.shadeSums[1], 0.01 * c.slat, 1e-12);
    EXPECT_NEAR(w.transmitted, through, 1e-9);
    EXPECT_NEAR(w.daylight[0], 100 * w.BlindLightFactor(0.05, 0.6, c.slat), 1e-9);
  }
  EXPECT_NEAR(Behind(13.0 / 0.312), 300 * (7 * 0.298 + 2 * 0.522) / 9 + 200 * (7 * 0.374 + 2 * 0.434) / 9, 1e-9);
}

// A system acting after another one (here 100 W already stopped) finds the diffuse part
// unchanged: the reduction came out of the beam.
TEST(Shading, LaterSystemSeesReducedBeam) {
  ShadeSystem s;
  s.shading.transm = 0.05;
  GlareCtrl ctrl;
  ctrl.max_vdp = 0.5;  // no eye daylight: no glare, blind open
  s.sim.control = &ctrl;
  SimWindoor w;
  SunnyWindow(w);
  w.transmitted = 400;
  EXPECT_NEAR(w.ShadingControl(nullptr, &s.sim), 400 - (0.980 * 200 + 0.484 * 200), 1e-9);
}

// With the sun up, the cut-off strategy closes to the slat angle that just stops the beam
// (square slats: 90 deg less twice the profile angle) plus the over-closing.
TEST(Shading, BlindCutOffFollowsTheSun) {
  for (double hour : {9.0, 12.25, 15.0}) {
    Sun sun = qtest::PlacedSun(55.77, 12.32, 1, 80, hour);
    ASSERT_GT(sun.Hs(), 0.1);
    qtest::SettableSolar<PetersenModel> solar(nullptr, &sun);
    solar.SetHour(10, 0.005, 500, 100, 0);
    SetSolarModel(&solar);
    ShadeSystem s;
    s.shading.slat_width = s.shading.slat_dist = 0.05;
    BlindCtrl ctrl;
    ctrl.cut_off_strategy = true;
    ctrl.angle_closed = 90, ctrl.over_close_angle = 10;
    s.sim.control = &ctrl;
    SimWindoor w;  // no host face: facing azimuth 0
    SunnyWindow(w);
    w.ShadingControl(nullptr, &s.sim);
    const double profile = std::atan(std::tan(sun.Hs()) / std::fabs(std::cos(sun.Az())));
    const double beta = 90 - 2 * profile * 180 / M_PI;
    EXPECT_NEAR(w.ctrlState, std::min(90.0, std::max(0.0, beta + 10)), 1e-6) << hour;
    SetSolarModel(nullptr);
  }
}

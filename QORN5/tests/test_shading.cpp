// Window systems: built-in and user blind tables, the shading control forms and shutters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine_bench.h"
#include "qorn5/simsystem.h"
#include "qorn5/simwindoor.h"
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

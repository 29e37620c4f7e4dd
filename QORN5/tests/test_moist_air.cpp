#include <gtest/gtest.h>

#include <cmath>

#include "engine_bench.h"
#include "qorn5/tx.h"

namespace {

TX StateRH(double t, double rh) {
  TX s(t, 0.0, 400.0);
  s.RH(rh);
  return s;
}

class MoistAir : public ::testing::Test {
 protected:
  qtest::EngineState state;
};

// Saturation pressures against reference psychrometric values (Pa).
struct PvsCase {
  double t;
  bool overWater;
  double expected;
  double tol;
};

TEST_F(MoistAir, SaturationPressureTable) {
  const PvsCase cases[] = {
      {20.0, false, 2339.3, 1.0},   {0.0, false, 611.2, 0.2},    {100.0, false, 101418, 60},
      {-10.0, false, 259.9, 0.3},   {-10.0, true, 286.5, 0.3},   {-0.0001, false, 611.15, 0.1},
      {-40.0, false, 12.84, 0.05},  {-300.0, false, 1e-5, 0.0},  {-300.0, true, 1e-5, 0.0},
  };
  for (const auto& c : cases) {
    double p = c.overWater ? TX::PvsW(c.t) : TX::Pvs(c.t);
    EXPECT_NEAR(p, c.expected, c.tol) << "t=" << c.t << " water=" << c.overWater;
  }
  // Just below 0 the ice curve applies, at 0 the water curve.
  EXPECT_NE(TX::Pvs(-0.0001), TX::PvsW(-0.0001));
  EXPECT_EQ(TX::Pvs(0.0), TX::PvsW(0.0));
}

// A node's temperature walking in small steps, near and at the reach of its series, across
// 0 degC, below -70 degC and in jumps: the tracked saturation pressure is the full one to
// round-off. The full one itself sums terms of up to about 40 into ln(p), which leaves it
// about 1e-14 from the exact value; the tracked one is as close (checked in extended precision).
TEST_F(MoistAir, TrackedSaturationPressureIsTheFullOne) {
  struct Walk {
    double from, to, step;
  };
  const Walk walks[] = {{20.0, 20.3, 0.004}, {20.3, 19.9, -0.0007}, {30.0, 28.0, -0.049},
                        {28.0, 29.0, 0.0499}, {-0.2, 0.2, 0.013},   {0.05, -0.05, -0.001},
                        {-68.0, -75.0, -0.02}, {-75.0, -69.0, 0.03},  {20.0, 60.0, 8.0},
                        {60.0, -30.0, -15.0},  {-30.0, -29.5, 0.01},  {10.0, 14.0, 0.07},
                        {14.0, 12.0, -0.103},  {-50.0, -52.0, -0.06}, {-69.0, -69.9, -0.045},
                        {80.0, 83.0, 0.11},    {45.0, 45.0, 1.0}};
  PvsTrack track;
  for (const Walk& w : walks) {
    const int n = static_cast<int>(std::floor((w.to - w.from) / w.step + 1e-9));
    for (int k = 0; k <= n; ++k) {
      const double t = w.from + k * w.step;
      const double full = TX::Pvs(t);
      const double got = track.At(t);
      EXPECT_NEAR(got, full, 4e-14 * full) << "t=" << t;
    }
  }
  EXPECT_EQ(track.At(45.0), TX::Pvs(45.0));  // at its own starting point, exactly
}

TEST_F(MoistAir, TabledSaturationPressureIsTheFullOne) {
  PvsTable::Prepare();
  // Across the table, its points, the middles between them and both sides of 0 degC.
  for (double t = -70.13; t <= 90.13; t += 0.00731) {
    const double full = TX::Pvs(t);
    EXPECT_NEAR(PvsTable::At(t), full, 4e-14 * full) << "t=" << t;
  }
  for (double t : {-70.1, -70.0, -69.9, -0.3, -0.1, -1e-12, 0.0, 1e-12, 0.1, 0.3, 20.0, 20.1, 89.9, 90.0, 90.09}) {
    const double full = TX::Pvs(t);
    EXPECT_NEAR(PvsTable::At(t), full, 4e-14 * full) << "t=" << t;
  }
  // Outside it (and for no temperature), the full value itself.
  for (double t : {-90.0, -70.2, 90.2, 150.0, std::nan("")}) EXPECT_EQ(PvsTable::At(t), TX::Pvs(t)) << "t=" << t;
}

TEST_F(MoistAir, DefaultStateAndCo2) {
  global_co2 = 415.0;
  TX d;
  EXPECT_EQ(d.T(), 20.0);
  EXPECT_EQ(d.Pv(), 0.0);
  EXPECT_EQ(d.RH(), 0.0);
  EXPECT_EQ(d.Ppm(), 415.0);
  global_co2 = 400.0;
}

TEST_F(MoistAir, BarometricPressureByAltitude) {
  const double cases[][2] = {{-1000, 107478}, {-500, 107478}, {0, 101325}, {250, 98393},
                             {1500, 84684.5}, {10000, 26436}, {20000, 26436}};
  for (const auto& c : cases) EXPECT_NEAR(TX::PbAlt(c[0]), c[1], 1e-6) << c[0];
  TX::Pb(250.0);
  EXPECT_NEAR(TX().Pb(), 98393, 1e-6);
}

TEST_F(MoistAir, HumidityRatioFollowsPressure) {
  TX s(20.0, 0.008, 400.0);
  EXPECT_NEAR(s.X(), 0.008, 1e-12);
  double pv = s.Pv();
  TX::SetPb(90000.0);
  EXPECT_EQ(s.Pv(), pv);  // stored vapour pressure stays
  EXPECT_NEAR(s.X(), 0.62198 * pv / (90000.0 - pv), 1e-15);
  EXPECT_GT(s.X(), 0.008);
}

TEST_F(MoistAir, AddAndRemoveIncrements) {
  TX a(20.0, 0.008, 450.0);
  a += TX(5.0, 0.002, 999.0);
  EXPECT_NEAR(a.T(), 25.0, 1e-12);
  EXPECT_NEAR(a.X(), 0.010, 1e-12);
  EXPECT_EQ(a.Ppm(), 450.0);
  a -= TX(5.0, 0.002, 999.0);
  EXPECT_NEAR(a.T(), 20.0, 1e-12);
  EXPECT_NEAR(a.X(), 0.008, 1e-12);
}

// Derived quantities of one state against values worked by hand (20 degC, 50 %, sea level).
TEST_F(MoistAir, DerivedQuantities) {
  TX s = StateRH(20.0, 0.5);
  double pv = 0.5 * TX::Pvs(20.0);
  double x = 0.62198 * pv / (101325 - pv);
  EXPECT_NEAR(s.X(), x, 1e-15);
  EXPECT_NEAR(s.X(), 0.00726, 2e-5);
  EXPECT_NEAR(s.H(), 38.5, 0.2);  // kJ/kg
  EXPECT_NEAR(s.Rho(), 1.199, 0.002);
  EXPECT_EQ(s.Rho(), s.Dens());
  EXPECT_NEAR(s.RhoCp(), s.Rho() * 1005.0, 1e-9);
  EXPECT_NEAR(s.K(), s.Rho() * 293.15, 1e-9);
  EXPECT_NEAR(s.Psi(), x / TX::Xs(20.0), 1e-15);
  EXPECT_NEAR(s.Cv(), 0.00865, 5e-5);
  EXPECT_NEAR(s.Cvs(), 2 * s.Cv(), 1e-12);
  EXPECT_NEAR(s.RhoCo2(), 532.6 / 293.15, 1e-12);
  EXPECT_NEAR(s.PAQ(), 1.662 - 0.033 * s.H(), 1e-12);
  // Enthalpy setter keeps T and hits the enthalpy.
  TX h(30.0, 0.0, 400.0);
  h.H(60.0);
  EXPECT_EQ(h.T(), 30.0);
  EXPECT_NEAR(h.H(), 60.0, 1e-9);
}

TEST_F(MoistAir, RelativeHumidityBelowFreezingIsOverIce) {
  TX s(-10.0, 0.0, 400.0);
  s.Pv(200.0);
  EXPECT_NEAR(s.RH(), 200.0 / TX::Pvs(-10.0), 1e-12);
  EXPECT_LT(s.RHw(), s.RH());
  TX w(10.0, 0.0, 400.0);
  w.Pv(600.0);
  EXPECT_EQ(w.RH(), w.RHw());
}

TEST_F(MoistAir, Viscosity) {
  EXPECT_NEAR(TX::Ny(20.0), 1.511e-5, 1e-12);
  EXPECT_NEAR(TX::Ny(10.0), (1.33e-5 + 1.511e-5) / 2, 1e-12);
  EXPECT_NEAR(TX::Ny(200.0), 2.306e-5 + 100.0 * (2.523e-5 - 2.306e-5) / 20.0, 1e-12);
  EXPECT_NEAR(TX::Ny(-150.0), 5.95e-6 - 50.0 * (7.49e-6 - 5.95e-6) / 27.0, 1e-12);
  EXPECT_EQ(TX(60.0, 0, 0).Ny(), TX::Ny(60.0));
}

// Dew and wet bulb against reference psychrometric values.
TEST_F(MoistAir, DewPointAndWetBulb) {
  struct Case {
    double t, rh, dp, wb;
  };
  const Case cases[] = {
      {20.0, 0.5, 9.26, 13.7}, {30.0, 0.5, 18.4, 22.0}, {25.0, 0.8, 21.3, 22.4}, {35.0, 0.2, 8.8, 19.2},
  };
  for (const auto& c : cases) {
    TX s = StateRH(c.t, c.rh);
    EXPECT_NEAR(s.DP(), c.dp, 0.4) << c.t << " " << c.rh;
    EXPECT_NEAR(s.WB(), c.wb, 0.4) << c.t << " " << c.rh;
  }
  // Saturated air: wet bulb is the dry bulb.
  EXPECT_NEAR(StateRH(15.0, 1.0).WB(), 15.0, 0.1);
  // Below zero the ice branch of the dew point fit follows the air temperature.
  TX cold(-5.0, 0.0, 400.0);
  cold.Pv(200.0);
  double x = std::log(200.0);
  EXPECT_NEAR(cold.DP(), (0.37 * x + 7.0322) * x - 60.45, 1e-12);
}

// Very dry air: the fits are parabolas in ln(Pv) whose lowest point the dew point keeps below
// it. Over water, ln(Pv) = 1.8726 / (2 x 1.1689) = 0.80101 (2.228 Pa) gives
// -1.8726^2 / (4 x 1.1689) - 35.957 = -36.707 degC; over ice, ln(Pv) = -7.0322 / 0.74 = -9.5030
// gives -7.0322^2 / (4 x 0.37) - 60.45 = -93.863 degC.
TEST_F(MoistAir, DewPointOfVeryDryAirStaysBelowTheAir) {
  struct Case {
    double t, pv, dp;
  } cases[] = {{20.0, 0.0, -36.707}, {20.0, 1.0, -36.707}, {20.0, 2.0, -36.707}, {5.0, 1e-4, -36.707},
               {-10.0, 0.0, -93.863}, {-10.0, 1e-5, -93.863}};
  for (const auto& c : cases) {
    TX s(c.t, 0.0, 400.0);
    s.Pv(c.pv);
    EXPECT_NEAR(s.DP(), c.dp, 0.001) << c.t << " " << c.pv;
  }
  // Drier air never has a higher dew point, from dry air to saturation.
  for (double t : {-20.0, 0.0, 20.0, 35.0}) {
    double before = -1e9;
    for (double pv = 0; pv <= TX::Pvs(t); pv = pv < 1e-4 ? 1e-4 : pv * 1.2) {
      TX s(t, 0.0, 400.0);
      s.Pv(pv);
      EXPECT_GE(s.DP(), before - 1e-12) << t << " " << pv;
      EXPECT_LE(s.DP(), t + 0.5) << t << " " << pv;
      before = s.DP();
    }
  }
}

TEST_F(MoistAir, WetBulbAlwaysAnswers) {
  const double states[][2] = {{-60.0, 1e-5}, {80.0, 90000.0}, {0.0, 0.0}, {40.0, 20000.0}, {-20.0, 500.0}};
  for (const auto& st : states) {
    TX s(st[0], 0.0, 400.0);
    s.Pv(st[1]);
    double wb = s.WB();
    EXPECT_TRUE(std::isfinite(wb)) << st[0] << " " << st[1];
  }
}

TEST_F(MoistAir, SaturationAtEnthalpy) {
  TX s = StateRH(20.0, 0.5);
  ASSERT_TRUE(s.Sat(60.0));
  EXPECT_NEAR(s.RH(), 1.0, 1e-12);
  EXPECT_NEAR(s.H(), 60.0, 0.3);
  EXPECT_GT(s.T(), 20.0);

  // Below the saturation enthalpy of the current temperature, above 90 degC saturation, or
  // starting at 90 degC: false and nothing changes.
  const struct {
    double t, h;
  } refused[] = {{20.0, 30.0}, {20.0, 5000.0}, {90.0, 100.0}};
  for (const auto& r : refused) {
    TX u = StateRH(r.t, 0.3);
    TX before = u;
    EXPECT_FALSE(u.Sat(r.h)) << r.t << " " << r.h;
    EXPECT_EQ(u.T(), before.T());
    EXPECT_EQ(u.Pv(), before.Pv());
  }
}

TEST_F(MoistAir, VapourPressureAtBarometricPressureStaysFinite) {
  TX s(20.0, 0.0, 400.0);
  s.Pv(101325.0);
  EXPECT_TRUE(std::isfinite(s.X()));
  EXPECT_GT(s.X(), 0.0);
  s.Pv(200000.0);
  EXPECT_TRUE(std::isfinite(s.X()));
  EXPECT_GT(s.X(), 0.0);
  EXPECT_TRUE(std::isfinite(s.H()));
}

}  // namespace

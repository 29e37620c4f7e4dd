// The air-handling chain as a table of psychrometric cases, and the ventilation controls'
// hourly and step decisions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine_bench.h"
#include "zone_systems_fixture.h"

namespace {

using qtest::TestZone;
// NaN marks an expectation as not checked, since each check is skipped when isnan is true.
constexpr double kAny = std::numeric_limits<double>::quiet_NaN();

// Moist-air enthalpy in kJ/kg for humidity x in kg/kg: H(20, 0.008) = 0.008 * 2537.1 + 20.1, about
// 40.40.
double H(double T, double x) { return x * (1.805 * T + 2501) + 1.005 * T; }
// Heat capacity of moist air per kg, kJ/(kg K): a recovered temperature rise in kW.
double Cp(double x) { return H(1, x) - H(0, x); }

struct Unit {
  Ventilation* vent = new Ventilation;
  RecoveringUnit* ru = new RecoveringUnit;
  Fan* in = new Fan;
  Fan* out = new Fan;
  // Creates the zone's VentUnit if it is missing. Source and supply start equal, extract is fixed
  // at 22 °C and 0.008, and supply and extract flows are both set to flow.
  void Attach(SimZone& z, double T, double x, double flow = 1.0) {
    if (!z.unit) z.unit = new VentUnit;
    VentUnit& u = *z.unit;
    u.component = vent;
    u.zoneAir = &z.air.air;
    u.source = TX(T, x);
    u.supply = u.source;
    u.extract = TX(22, 0.008);
    u.supplyFlow = u.extractFlow = flow;
  }
};

struct ChainCase {
  const char* name;
  double T, x;    // source
  double Tt, xt;  // target
  int mask;
  double heatKw, coolKw, surface, humid;  // unit
  double maxHeat, minHeat, maxCool, moistEff;
  double expT, expX;  // kAny: checked below by property
  int term;
  double expPower;    // per kg/s of supply when `perMass`, else absolute
  bool perMass;
};


TEST(AirHandling, PsychrometricCases) {
  qtest::EngineState state;
  ZanTotalModel m;
  const double xs5 = TX::Xs(5), xs8 = TX::Xs(8);
  // line20 is the humidity at 20 °C on the straight line from (8 °C, saturation) to the source (30
  // °C, 0.012); x2, halfway between it and 0.012, is what the wet-coil case expects.
  const double line20 = xs8 + (20.0 - 8) / (30 - 8) * (0.012 - xs8), x2 = (line20 + 0.012) / 2;
  const ChainCase cases[] = {
      {"heating coil", 0, 0.003, 20, 0.003, kStepHeating, 100, 0, 8, 0, 0, 0, 0, 0, 20, 0.003, kHtCoil, 20, true},
      {"heating coil at capacity", 0, 0.003, 20, 0.003, kStepHeating, 10, 0, 8, 0, 0, 0, 0, 0, kAny, 0.003, kHtCoil, 10, false},
      {"dry cooling", 30, 0.005, 18, 0.005, kStepCooling, 0, -100, 10, 0, 0, 0, 0, 0, 18, 0.005, kClCoil, -12, true},
      {"dry cooling at capacity", 30, 0.005, 18, 0.005, kStepCooling, 0, -5, 10, 0, 0, 0, 0, 0, kAny, 0.005, kClCoil, -5, false},
      {"wet coil above dew point", 30, 0.012, 20, 0.012, kStepCooling, 0, -100, 8, 0, 0, 0, 0, 0, 20, x2, kClCoil, H(20, x2) - H(30, 0.012), true},
      {"wet coil at capacity", 30, 0.012, 20, 0.012, kStepCooling, 0, -5, 8, 0, 0, 0, 0, 0, kAny, kAny, kClCoil, -5, false},
      {"condensing coil", 30, 0.015, 12, 0.015, kStepCooling, 0, -200, 8, 0, 0, 0, 0, 0, kAny, kAny, kClCoil, kAny, false},
      {"cooling within 0.049 K", 20, 0.008, 19.96, 0.008, kStepCooling, 0, -100, 8, 0, 0, 0, 0, 0, 20, 0.008, kClCoil, 0, false},
      {"humidifier clipped at saturation", 5, 0.002, 5, 0.02, kStepHumidifier, 0, 0, 8, 1000, 0, 0, 0, 0, 5, xs5, kHumidif, 0.72222 * (xs5 - 0.002) * 3600, true},
      {"humidifier below the air's humidity", 20, 0.01, 20, 0.005, kStepHumidifier, 0, 0, 8, 1000, 0, 0, 0, 0, 20, 0.01, kHumidif, 0, false},
      {"recovery at its maximum", 0, 0.002, 20, 0.002, kStepRecovery, 0, 0, 8, 0, 0.7, 0.3, 0, 0.5, 15.4, 0.005, kHtRec, 22 * 0.7 * Cp(0.002), true},
      {"recovery at its minimum", 0, 0.002, 2, 0.002, kStepRecovery, 0, 0, 8, 0, 0.7, 0.3, 0, 0, 6.6, 0.002, kHtRec, 22 * 0.3 * Cp(0.002), true},
      {"cooling recovery off", 30, 0.008, 18, 0.008, kStepRecovery, 0, 0, 8, 0, 0.7, 0.3, 0, 0, 30, 0.008, kClRec, 0, false},
      {"cooling recovery", 30, 0.008, 18, 0.008, kStepRecovery, 0, 0, 8, 0, 0.7, 0.3, 0.6, 0, 25.2, 0.008, kClRec, -8 * 0.6 * Cp(0.008), true},
  };
  // Each case gets a fresh zone and unit, so no state carries over from one case to the next.
  for (const ChainCase& c : cases) {
    TestZone t;
    Unit u;
    u.vent->max_heating_power = c.heatKw;
    u.vent->max_cooling_power = c.coolKw;
    u.vent->surface_temp = c.surface;
    u.vent->max_humidifier_output = c.humid;
    u.ru->max_heat = c.maxHeat;
    u.ru->min_heat = c.minHeat;
    u.ru->max_cool = c.maxCool;
    u.ru->max_effectiveness = c.moistEff;
    u.vent->has_recovery_unit = u.ru;
    u.Attach(*t.zone, c.T, c.x);
    // Source density, which scales the perMass expectations to the power booked for the unit flow
    // of 1.
    const double mdot = TX(c.T, c.x).Rho();
    TX out;
    t.zone->SourceChain(c.Tt, c.xt, out, c.mask);
    const double* p = t.zone->unit->power;
    if (!std::isnan(c.expT)) {
      EXPECT_NEAR(out.T(), c.expT, 1e-9) << c.name;
    }
    if (!std::isnan(c.expX)) {
      EXPECT_NEAR(out.X(), c.expX, 1e-9) << c.name;
    }
    if (!std::isnan(c.expPower)) {
      // A perMass case multiplies by mdot: the heating coil's 20 becomes 20 * mdot.
      EXPECT_NEAR(p[c.term], c.perMass ? c.expPower * mdot : c.expPower, 1e-6) << c.name;
    }
    // A wet coil with capacity to spare books the enthalpy change it made.
    if (c.coolKw < -50 && c.x > TX::Xs(c.surface)) {
      EXPECT_NEAR(p[kClCoil], (H(out.T(), out.X()) - H(c.T, c.x)) * mdot, 1e-9 * std::fabs(p[kClCoil])) << c.name;
    }
    // Whatever the case, the outlet never exceeds saturation at its own temperature and keeps the
    // source's CO2 content.
    EXPECT_LE(out.X(), TX::Xs(out.T()) + 1e-9) << c.name;
    EXPECT_EQ(out.Ppm(), TX(c.T, c.x).Ppm()) << c.name;
    // With cooling capacity and a target more than 0.049 K below the source, humidity must not
    // rise, and coil power (negative) must not go beyond the capacity.
    if (c.coolKw < 0 && c.Tt < c.T - 0.049) {
      EXPECT_LE(out.X(), c.x) << c.name;
      EXPECT_GE(p[kClCoil], c.coolKw - 1e-9) << c.name;
    }
  }
  // The condensing coil dries the air and lands between the coil surface and the target.
  TestZone t;
  // Repeats the condensing case, whose table row leaves temperature and humidity unchecked, and
  // checks them here by range.
  Unit u;
  u.vent->max_cooling_power = -200;
  u.vent->surface_temp = 8;
  u.Attach(*t.zone, 30, 0.015);
  TX out;
  t.zone->SourceChain(12, 0.015, out, kStepCooling);
  EXPECT_LT(out.X(), 0.0105);
  EXPECT_GE(out.T(), 8.0);
  EXPECT_LE(out.T(), 12.5);
}

TEST(AirHandling, FansAndVanishingFlow) {
  qtest::EngineState state;
  ZanTotalModel m;
  TestZone t;
  Unit u;
  u.in->pressure_rise = 500, u.in->efficiency = 0.5, u.in->part_to_air = 1;
  u.out->pressure_rise = 200, u.out->efficiency = 0, u.out->part_to_air = 1;
  u.vent->has_input_fan = u.in;
  u.vent->has_output_fan = u.out;
  u.Attach(*t.zone, 10, 0.005);
  const double mdot = TX(10, 0.005).Rho();
  TX out;
  t.zone->SourceChain(10, 0.005, out, kStepFans);
  // 1.2 kW is 500 Pa * 1 / 0.5 = 1.0 kW for the supply fan plus 0.2 kW for the extract fan, whose
  // efficiency 0 the expectation counts as 200 Pa * 1.
  EXPECT_NEAR(t.zone->unit->power[kFanPow], 1.2, 1e-12);
  // The supply fan's 1.0 kW, all going to the air, raises the supply by 1.0 / mdot; the extract
  // fan's 0.2 kW likewise appears as extractRise.
  EXPECT_NEAR(out.T(), 10 + 1.0 / mdot, 1e-12);
  EXPECT_NEAR(t.zone->unit->extractRise, 0.2 / mdot, 1e-12);
  // Below 5e-4 kg/s the chain leaves the start state and no power.
  t.zone->unit->supplyFlow = 1e-4;
  t.zone->SourceChain(30, 0.01, out, kStepAll);
  // out still holds 10 °C from the earlier call, although this call's target is 30 °C.
  EXPECT_EQ(out.T(), 10.0);
  EXPECT_EQ(t.zone->unit->power[kFanPow], 0.0);
  // A full return fraction takes the zone air as intake.
  t.zone->unit->returnFraction = 1;
  t.zone->air.air = TX(23, 0.009);
  t.zone->IntakeState(out);
  EXPECT_NEAR(out.T(), 23, 1e-12);
  EXPECT_NEAR(out.X(), 0.009, 1e-12);
}

TEST(VentilationControl, InletCurveWithEqualBreakPoints) {
  struct Case { double Te, expected; };
  // The break points are equal at 5. Below 5 the curve rises from 22 with slope 0.5, so -10 gives
  // 29.5. Above 5 it starts at 18 with slope 0.2, so 20 gives 21 and 5.0001 jumps just above 18.
  for (const Case& c : {Case{-10, 22 + 15 * 0.5}, Case{5, 22}, Case{5.0001, 18 + 0.0001 * 0.2}, Case{20, 18 + 15 * 0.2}})
    EXPECT_NEAR(SimZone::InletCurve(c.Te, 5, 22, 5, 18, 0.5, 0.2), c.expected, 1e-12) << c.Te;
  // 10 lies halfway between break points 0 and 20, so it gives the midpoint of 20 and 16, which is
  // 18.
  EXPECT_NEAR(SimZone::InletCurve(10, 0, 20, 20, 16, 0.5, 0.2), 18, 1e-12);
}

TEST(VentilationControl, NightCoolingHysteresisAcrossHours) {
  qtest::EngineState state;
  ZanTotalModel m;
  TestZone t;
  Unit u;
  u.in->supply = 0.5;
  u.vent->has_input_fan = u.in;
  u.Attach(*t.zone, 15, 0.006);
  auto* nc = new NightCoolCtrl;
  nc->top_set_point = 24, nc->top_setp_dif = 1, nc->top_te_dif = 3, nc->part_of_nom_flow = 0.8;
  nc->min_inlet_air_temp = 14, nc->vent_components = kStepFans;
  double watched = 0;
  nc->SetSensor(&watched);
  t.Add(VentilationSys, u.vent, nc);
  struct Step { double W; bool on; };
  // On only above 25 K, then on until the watched temperature reaches 24.
  for (const Step& s : {Step{24.5, false}, Step{25.5, true}, Step{24.2, true}, Step{24.0, false}, Step{24.5, false}}) {
    watched = s.W;
    t.zone->SetupSystemsHour(&t.weather, 22);
    EXPECT_EQ(t.zone->nightCoolOn, s.on) << s.W;
    EXPECT_NEAR(t.zone->unit->supplyFlow, s.on ? 0.4 : 0.0, 1e-12) << s.W;
  }
}

TEST(VentilationControl, VavWithoutInletLimitHeatsTowardsFifty) {
  qtest::EngineState state;
  ZanTotalModel m;
  TestZone t;
  Unit u;
  u.in->supply = 0.2;
  u.vent->has_input_fan = u.in;
  u.vent->max_heating_power = 1000;
  u.Attach(*t.zone, 0, 0.003);
  auto* vc = new VavCtrl;
  vc->max_factor = 2, vc->min_inlet_air_temp = 16, vc->air_set_point = 21, vc->cooling_set_point = 26;
  // A maximum inlet temperature of 0 is the case the test's name describes, in which the heat
  // process drives the supply to 50 °C.
  vc->max_inlet_air_temp = 0;
  SimSystem* s = t.Add(VentilationSys, u.vent, vc);
  t.zone->SetupSystemsHour(&t.weather, 6);
  // A 2000 W/K loss at -20 °C makes the heating demand large enough to reach that value.
  t.UA = 2000;  // very cold room
  t.StartSolve(-20, 5);
  t.zone->VentFirstStage(true);
  EXPECT_NEAR(t.zone->unit->supply.T(), 16, 1e-9);
  t.zone->VavHeatProcess(s, true);
  EXPECT_NEAR(t.zone->unit->supply.T(), 50, 1e-9);
}

TEST(VentilationControl, ReturnAirWithFixedRatioKeepsItsFraction) {
  qtest::EngineState state;
  ZanTotalModel m;
  TestZone t;
  Unit u;
  u.in->supply = 0.3;
  u.out->supply = 0.3;
  u.vent->has_input_fan = u.in;
  u.vent->has_output_fan = u.out;
  u.vent->max_heating_power = 50;
  u.Attach(*t.zone, 2, 0.003);
  auto* rc = new RacCtrl;
  // Equal minimum and maximum return ratios fix the return fraction at 0.4 at every outdoor
  // temperature.
  rc->min_supply_ratio = 1, rc->min_return_ratio = rc->max_return_ratio = 0.4;
  rc->setp_hum = 30, rc->setp_dehum = 60, rc->min_inlet_temp = 15, rc->max_inlet_temp = 30, rc->setp_temp = 21;
  t.Add(VentilationSys, u.vent, rc);
  t.zone->SetupSystemsHour(&t.weather, 9);
  for (double Tout : {-10.0, 5.0, 18.0}) {
    t.zone->unit->source = TX(Tout, 0.003);
    t.StartSolve(Tout, 19);
    t.zone->VentFirstStage(true);
    EXPECT_DOUBLE_EQ(t.zone->unit->returnFraction, 0.4);
    t.zone->VentLastPass(true);
    EXPECT_DOUBLE_EQ(t.zone->unit->returnFraction, 0.4) << Tout;
  }
  // 1.2 is 3 * 0.4, one committed fraction for each of the three outdoor temperatures.
  EXPECT_NEAR(t.zone->period.rtnFrac, 1.2, 1e-12);
}

}  // namespace

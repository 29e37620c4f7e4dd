// Hourly loads and the room-side controls of a zone: heating holds the operative temperature
// and books what it delivers, lighting forms, venting, CO2 venting, infiltration, gains.
#include <gtest/gtest.h>

#include <cmath>

#include "engine_bench.h"
#include "qorn5/options.h"
#include "zone_systems_fixture.h"

namespace {

using qtest::TestZone;

struct Heated {
  Heating* heating = new Heating;
  HeatingCtrl* ctrl = new HeatingCtrl;
  Heated(double maxKw, double fixedPart = 0) {
    heating->max_power = maxKw;
    heating->part_to_air = 1.0;
    heating->fixed_part = fixedPart;
    ctrl->factor = 1;
    ctrl->set_point = 21;
    ctrl->design_temp = -12;
    ctrl->te_min = 15;
    ctrl->min_power = 0;
  }
};

// A box with one lumped wall node: C dTw/dt = hA (Ta - Tw) + Uw (Tout - Tw). The heating
// process runs in a trial and then in the committed solve of every step.
struct BoxRun {
  double Top = 0, Ta = 0, delivered = 0, needed = 0;
};
BoxRun RunBox(TestZone& t, double Tout, int steps) {
  const double hA = 300, Uw = 40, C = 5e6, dt = 600;
  double Tw = 10;
  BoxRun r;
  for (int i = 0; i < steps; ++i) {
    t.StartSolve(Tout, Tw, hA);
    t.RunProcesses(false);
    double before = t.zone->sums->qHeating;
    t.StartSolve(Tout, Tw, hA);
    t.RunProcesses(true);
    double q = t.zone->sums->qHeating - before;
    double Ta = t.zone->air.air.T();
    // Energy balance of the air node: what the heating gave equals what leaves.
    r.needed = t.UA * (Ta - Tout) + hA * (Ta - Tw);
    r.delivered = q;
    Tw += dt / C * (hA * (Ta - Tw) + Uw * (Tout - Tw));
    r.Top = t.zone->air.Top;
    r.Ta = Ta;
  }
  return r;
}

TEST(ZoneLoads, HeatedBoxHoldsOperativeSetPoint) {
  qtest::EngineState state;
  ZanTotalModel m;
  TestZone t;
  Heated h(5.0);
  SimSystem* s = t.Add(HeatSys, h.heating, h.ctrl, 3);
  t.weather.Set(-5);
  t.zone->SetupSystemsHour(&t.weather, 8);
  ASSERT_EQ(t.zone->heatCount, 1);
  BoxRun r = RunBox(t, -5, 300);
  EXPECT_NEAR(r.Top, 21.0, 0.05);
  EXPECT_NEAR(r.delivered, r.needed, 1e-6 * r.needed);
  // Every committed watt is on the system's meter and nowhere else.
  EXPECT_GT(t.zone->sums->qHeating, 0);
  EXPECT_NEAR(t.zone->qPow[3], t.zone->sums->qHeating, 1e-3 * t.zone->sums->qHeating);
  for (int k : {0, 1, 2, 4, 5, 6, 7}) EXPECT_EQ(t.zone->qPow[k], 0.0f);
  EXPECT_EQ(s->tariff, 3);
}

TEST(ZoneLoads, HeatingWithoutCapacityGivesFullPowerAndStaysCold) {
  qtest::EngineState state;
  ZanTotalModel m;
  TestZone t;
  Heated h(0.5);  // kW at the design temperature
  t.Add(HeatSys, h.heating, h.ctrl);
  t.weather.Set(-12);
  t.zone->SetupSystemsHour(&t.weather, 8);
  BoxRun r = RunBox(t, -12, 50);
  EXPECT_LT(r.Top, 20.0);
  EXPECT_NEAR(r.delivered, 500.0, 1e-9);
}

TEST(ZoneLoads, FixedPartOneLeavesNothingToControl) {
  qtest::EngineState state;
  ZanTotalModel m;
  TestZone t;
  Heated h(2.0, 1.0);
  t.Add(HeatSys, h.heating, h.ctrl);
  t.weather.Set(-12);
  t.zone->SetupSystemsHour(&t.weather, 8);
  EXPECT_DOUBLE_EQ(t.zone->fixedHeating.total, 2000.0);
  EXPECT_DOUBLE_EQ(t.zone->loadConvGains, 2000.0);
  t.StartSolve(-12, 10);
  double G = t.zone->G, H = t.zone->H;
  t.RunProcesses(true);
  EXPECT_EQ(t.zone->G, G);
  EXPECT_EQ(t.zone->H, H);
  EXPECT_EQ(t.zone->sums->qHeating, 0.0);
}

TEST(ZoneLoads, EquipmentAndPeopleSplitConvectiveAndRadiant) {
  qtest::EngineState state;
  ZanTotalModel m;
  TestZone t;
  auto* eq = new Equipment;
  eq->heat_load = 2.0;
  eq->part_to_air = 0.3;
  auto* prof = new DayProfile;
  prof->Hour("0-24");
  prof->Percent(50);
  auto* type = new People;
  type->person_heat = 0.08;
  type->person_lat_heat = 0.04;
  type->person_moist = 0.05;
  type->person_co2 = 18;
  auto* load = new PeopleLoad;
  load->number_of_people = 2;
  load->people_type = type;
  t.Add(EquipSys, eq, nullptr, 2);
  t.Add(PeopSys, load, prof);
  t.zone->SetupSystemsHour(&t.weather, 10);
  const double f = prof->Profile(10) * 0.01;
  const double S = 160 * f, L = 80 * f;
  EXPECT_DOUBLE_EQ(t.zone->equipment.total, 2000.0);
  EXPECT_DOUBLE_EQ(t.zone->equipment.tariff[2], 2000.0);
  EXPECT_NEAR(t.zone->loadConvGains, 600 + S / 2 + L, 1e-9);
  EXPECT_NEAR(t.zone->loadRadGains, 1400 + S / 2, 1e-9);
  EXPECT_NEAR(t.zone->xPeople, 0.1 * f, 1e-12);
  EXPECT_NEAR(t.zone->co2People, 36 * f, 1e-12);
  // Latent heat goes to the constructions when they carry moisture and latent heat.
  Options().moisture = Options().latentHeat = true;
  t.zone->SetupSystemsHour(&t.weather, 10);
  EXPECT_NEAR(t.zone->peopleHeat, S, 1e-9);
}

TEST(ZoneLoads, DaylightControlForms) {
  qtest::EngineState state;
  ZanTotalModel m;
  struct Case {
    DayControlForm form;
    double switchOff, fraction, power;  // power of general lighting, W
  };
  // Shortfall 125 lx of 500 lx: o = 0.25; light type 2: w(h) = 0.9 h + 0.1.
  const Case cases[] = {{DayCont, 0, 0.25, 325},      {DayStep2, 0, 0.5, 550},   {DayStep3, 0, 1.0 / 3, 400},
                        {DayStep4, 0, 0.25, 325},     {DayOnOff, 0, 1.0, 1000},  {DayUser, 0, 1.0, 1000},
                        {DayCont, 30, 0.25, 0}};
  for (const Case& c : cases) {
    TestZone t;
    auto* l = new Lighting;
    l->task = 0.2;
    l->general = 1.0;
    l->general_lux = 500;
    l->light_type = 2;
    auto* d = new DaylightCtrl;
    d->daylight_level = 500;
    d->switch_off = c.switchOff;
    d->has_control_form = c.form;
    t.Add(LightSys, l, d, 1);
    t.zone->daylight[0] = 375;
    t.zone->SetupSystemsHour(&t.weather, 12);
    EXPECT_NEAR(t.zone->lightFraction, c.fraction, 1e-12) << c.form;
    EXPECT_NEAR(t.zone->generalLight.total, c.power / 2, 1e-9) << c.form;
    EXPECT_NEAR(t.zone->generalLight.tariff[1], c.power / 2, 1e-9) << c.form;
    EXPECT_DOUBLE_EQ(t.zone->taskLighting.total, 200.0);
    EXPECT_NEAR(t.zone->elecIllum, c.power > 0 ? c.fraction * 500 : 0.0, 1e-9) << c.form;
    // Bright enough: no general lighting, unless the user form was chosen in this hour.
    t.zone->daylight[0] = 900;
    t.zone->SetupSystemsHour(&t.weather, 12);
    EXPECT_EQ(t.zone->lightFraction, c.form == DayUser ? 1.0 : 0.0) << c.form;
    t.zone->SetupSystemsHour(&t.weather, 13);
    EXPECT_EQ(t.zone->lightFraction, 0.0) << c.form;
  }
}

TEST(ZoneLoads, InfiltrationConductance) {
  qtest::EngineState state;
  ZanTotalModel m;
  TestZone t("Zone", 100);
  auto* inf = new Infiltration;
  inf->basic_air_change = 0.5;
  inf->temp_factor = 0.02;
  inf->temp_power = 1.5;
  inf->wind_factor = 0.1;
  t.Add(InfiltSys, inf, nullptr);
  t.weather.Set(4, 0, 3);
  // The stack effect follows the air under the ceiling, not the operative temperature.
  t.zone->air.air.T(20);
  t.zone->air.Top = 26;
  t.zone->SetupSystemsHour(&t.weather, 3);
  const double n = 0.5 + 0.02 * std::pow(16.0, 1.5) + 0.3;
  EXPECT_NEAR(t.zone->Ginf, 100 * t.zone->rhoCp * n / 3600, 1e-9);
  t.zone->air.air.T(4.0005);  // below 0.001 K the temperature term counts 1
  t.zone->air.Top = 20;
  t.zone->SetupSystemsHour(&t.weather, 3);
  EXPECT_NEAR(t.zone->Ginf, 100 * t.zone->rhoCp * (0.5 + 0.02 + 0.3) / 3600, 1e-9);
}

struct VentBox {
  Venting* venting = new Venting;
  VentingCtrl* ctrl = new VentingCtrl;
  VentBox(double tempFactor) {
    venting->basic_air_change = 5;
    venting->temp_factor = tempFactor;
    venting->temp_power = 0.5;
    venting->max_air_change = 10;
    ctrl->set_point = 24;
    ctrl->factor = 1;
  }
};

TEST(ZoneLoads, VentingByFormulaScalesToTarget) {
  qtest::EngineState state;
  ZanTotalModel m;
  for (double tf : {0.0, 0.3}) {
    TestZone t;
    VentBox v(tf);
    t.Add(VentingSys, v.venting, v.ctrl);
    t.zone->SetupSystemsHour(&t.weather, 14);
    ASSERT_EQ(t.zone->coolCount, 1);
    t.StartSolve(15, 24.5, 100, 600);  // warm room, cool outdoor air
    const double Ta = t.zone->TaForTop(24);
    ASSERT_GT(t.zone->air.air.T(), Ta);
    const double Ttop = t.zone->air.air.T(), G = t.zone->G, H = t.zone->H;
    const double n = 5 + tf * std::sqrt(Ta - 15);  // after one evaluation at the target
    const double g = n * 60 * t.zone->rhoCp / 3600, B = (H + g * 15) / (G + g);
    t.RunProcesses(true);
    EXPECT_NEAR(t.zone->ventFrac, (Ttop - Ta) / (Ttop - B), 1e-12) << tf;
    EXPECT_NEAR(t.zone->Gvent, g * t.zone->ventFrac, 1e-9) << tf;
    // The conductance is scaled linearly, so the air lands between B and the target.
    EXPECT_LE(t.zone->air.air.T(), Ta) << tf;
    EXPECT_GT(t.zone->air.air.T(), B) << tf;
  }
}

// A warm zone vented at the full basic rate (5 air changes an hour of its 60 m3, no wind, no
// temperature term): the committed step books that volume flow in and the same flow out.
TEST(ZoneLoads, VentedAirIsBookedInAndOut) {
  qtest::EngineState state;
  ZanTotalModel m;
  TestZone t;
  VentBox v(0);
  t.Add(VentingSys, v.venting, v.ctrl);
  Kappa outdoor(TX(15.0, 0.005));
  t.zone->outdoor = &outdoor;
  t.zone->SetupSystemsHour(&t.weather, 14);
  t.zone->Ginf = 20;
  t.zone->convGains = 2000;  // far more than five air changes carry off to the set point
  t.zone->SolveAir(6, false, true);
  const double flow = 5 * 60 / 3600.0;  // m3/s
  EXPECT_NEAR(t.zone->period.ventingIn, flow, 1e-12);
  EXPECT_NEAR(t.zone->period.ventingOut, -flow, 1e-12);
  EXPECT_LT(t.zone->sums->qVenting, 0.0);
}

TEST(ZoneLoads, Co2VentingAtOutdoorLevelStaysFinite) {
  qtest::EngineState state;
  ZanTotalModel m;
  TestZone t;
  VentBox v(0);
  v.ctrl->set_point_co2 = 600;
  t.Add(VentingSys, v.venting, v.ctrl);
  t.zone->Tout = 10;
  t.zone->SetupSystemsHour(&t.weather, 9);
  ASSERT_NE(t.zone->co2Venting, nullptr);
  for (double setPoint : {global_co2, global_co2 - 50, global_co2 + 300}) {
    v.ctrl->set_point_co2 = setPoint;
    t.zone->air.air.Ppm(1200);
    t.StartSolve(10, 20);
    t.zone->co2Sum = 1200;
    t.zone->Co2Venting(true);
    EXPECT_TRUE(std::isfinite(t.zone->Gvent)) << setPoint;
    EXPECT_TRUE(std::isfinite(t.zone->air.air.T())) << setPoint;
    EXPECT_GE(t.zone->ventFrac, 0.0);
    EXPECT_LE(t.zone->ventFrac, 1.0);
    if (setPoint <= global_co2) {
      EXPECT_DOUBLE_EQ(t.zone->ventFrac, 1.0);
    }
  }
}

TEST(ZoneLoads, ProcessListsRefuseBeyondTheirSize) {
  qtest::EngineState state;
  qtest::MessageCapture capture;
  ZanTotalModel m;
  TestZone t;
  for (int i = 0; i < SimZone::kHeatListSize; ++i)
    EXPECT_TRUE(t.zone->RegisterHeating(20, nullptr, &SimZone::HeatingProcess));
  EXPECT_FALSE(t.zone->RegisterHeating(20, nullptr, &SimZone::HeatingProcess));
  for (int i = 0; i < SimZone::kCoolListSize; ++i)
    EXPECT_TRUE(t.zone->RegisterCooling(26, nullptr, &SimZone::VentingProcess));
  EXPECT_FALSE(t.zone->RegisterCooling(26, nullptr, &SimZone::VentingProcess));
  EXPECT_EQ(t.zone->heatCount, SimZone::kHeatListSize);
  EXPECT_EQ(t.zone->coolCount, SimZone::kCoolListSize);
  EXPECT_EQ(capture.Messages().size(), 2u);
  EXPECT_EQ(capture.SetupMessages(), 0);
}

}  // namespace

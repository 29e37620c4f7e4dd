// Heat pump: rating and operating Carnot coefficients, the unit efficiency, the selection by
// source and sink kinds, and the guards on missing units and zero denominators.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "zanmdl/entities.h"

namespace {

// Links the two units and the pump both ways. The pump reaches its units through heating and dhw,
// and each unit reads the pump's temperatures through owner. The tests therefore set temperatures
// on hp and rating data on heat or dhw.
class HeatPumpTest : public ::testing::Test {
 protected:
  HeatPumpTest() {
    hp.heating = &heat;
    hp.dhw = &dhw;
    heat.owner = &hp;
    dhw.owner = &hp;
  }
  ZanTotalModel model;
  HeatPump hp;
  HpCmp heat, dhw;
};

// With a ground source at 0 and a room sink at 35, the evaporator drop of 5 gives TC = -5 and the
// rated lift of 24 gives TW = 59. COPc is then (59 + 273.15)/(59 − (−5)) = 332.15/64 ≈ 5.190, and
// NyEx = CopCor/COPc = 4/5.190 ≈ 0.7707.
TEST_F(HeatPumpTest, RatingValues) {
  heat.temp_cold = 0, heat.temp_warm = 35, heat.nom_eff = 10, heat.nom_cop = 4;
  heat.has_type_cold = HpGround, heat.has_type_warm = HpRoom;
  struct Case { const char* what; std::function<double()> f; double expected; };
  const std::vector<Case> cases = {
      {"DTC", [&] { return heat.DTC(); }, 5},
      {"TC", [&] { return heat.TC(); }, -5},
      {"DTW rated lift", [&] { return heat.DTW(false); }, 24},
      {"DTW no lift", [&] { return heat.DTW(true); }, 0},
      {"TW", [&] { return heat.TW(false); }, 59},
      {"COPc", [&] { return heat.COPc(false); }, 332.15 / 64},
      {"COPc no lift", [&] { return heat.COPc(true); }, 308.15 / 40},
      {"EffUsed", [&] { return heat.EffUsed(); }, 2.5},
      {"CopCor", [&] { return heat.CopCor(); }, 4},
      {"NyEx", [&] { return heat.NyEx(false); }, 4 / (332.15 / 64)},
      {"TCTub", [&] { return heat.TCTub(); }, 5},
      {"TWRoom", [&] { return heat.TWRoom(); }, 24},
      {"TDhwCor", [&] { return heat.TDhwCor(); }, 55},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.f(), c.expected, 1e-9) << c.what;
  EXPECT_NEAR(heat.COPc(false), 5.190, 1e-3);
  EXPECT_NEAR(heat.NyEx(false), 0.7707, 1e-4);

  // Other source: steeper evaporator drop; heating water: fixed lift of 2.
  heat.has_type_cold = HpOutdoor, heat.has_type_warm = HpHeat;
  // For an outdoor source the drop depends on temp_cold: it is 5 at 0 and 8 at 10. A heating-water
  // sink and an unnamed sink kind (7) both take the fixed lift of 2.
  EXPECT_DOUBLE_EQ(heat.DTC(), 5);
  heat.temp_cold = 10;
  EXPECT_DOUBLE_EQ(heat.DTC(), 8);
  EXPECT_DOUBLE_EQ(heat.DTW(false), 2);
  heat.has_type_warm = HpTypeWarm(7);
  EXPECT_DOUBLE_EQ(heat.DTW(false), 2);

  // Hot water unit rated without lift.
  dhw.temp_cold = 10, dhw.temp_warm = 55, dhw.has_type_cold = HpGround;
  // The denominator 52 = 55 − 3 puts the evaporator at 3 for a ground source at 10, and passing
  // true leaves the condenser at 55.
  EXPECT_NEAR(dhw.COPc(true), 328.15 / 52, 1e-9);
}

// Each operating coefficient is (tk + 273.15)/(tk − to), with the evaporator temperature to taken
// from the source kind and the condenser temperature tk from the sink kind.
TEST_F(HeatPumpTest, OperatingCarnotCoefficients) {
  hp.tu = 5, hp.tg = 10, hp.tr = 20, hp.ti_dim = 22, hp.tu_dim = -10;
  // Evaporator: ground 10 - 7 = 3, exhaust 20 - 11 = 9, outdoor 5 - 6.5 = -1.5.
  // Condenser: room 20 + 12 = 32, supply air 21 + 12 = 33, heating water 22, hot water 55.
  struct Case { const char* what; double (HeatPump::*f)() const; double tk, to; };
  const std::vector<Case> cases = {
      {"TubRoom", &HeatPump::COPcTubRoom, 32, 3},  {"TubIn", &HeatPump::COPcTubIn, 33, 3},
      {"TubHt", &HeatPump::COPcTubHt, 22, 3},      {"TubDhw", &HeatPump::COPcTubDhw, 55, 3},
      {"RetRoom", &HeatPump::COPcRetRoom, 32, 9},  {"RetIn", &HeatPump::COPcRetIn, 33, 9},
      {"RetHt", &HeatPump::COPcRetHt, 22, 9},      {"RetDhw", &HeatPump::COPcRetDhw, 55, 9},
      {"OutRoom", &HeatPump::COPcOutRoom, 32, -1.5}, {"OutIn", &HeatPump::COPcOutIn, 33, -1.5},
      {"OutHt", &HeatPump::COPcOutHt, 22, -1.5},   {"OutDhw", &HeatPump::COPcOutDhw, 55, -1.5},
  };
  for (const Case& c : cases)
    EXPECT_NEAR((hp.*c.f)(), (c.tk + 273.15) / (c.tk - c.to), 1e-9) << c.what;

  // The worked values.
  hp.tu = 10, hp.tr = 20;
  // With tu at 10 the outdoor evaporator sits at 2, so COPcOutHt = 295.15/20 ≈ 14.758 and
  // COPcOutDhw = 328.15/53 ≈ 6.192.
  EXPECT_DOUBLE_EQ(heat.TuCor(), 2);
  EXPECT_NEAR(hp.COPcOutDhw(), 6.192, 1e-3);
  EXPECT_NEAR(hp.COPcOutHt(), 14.758, 1e-3);
  EXPECT_NEAR(hp.COPcTubDhw(), 6.311, 1e-3);
}

TEST_F(HeatPumpTest, CoefficientAndOutputFollowTheUnitKinds) {
  hp.tu = 2, hp.tg = 8, hp.tr = 21, hp.ti_dim = 20, hp.tu_dim = -12;
  heat.nom_eff = 8, heat.nom_cop = 4, heat.temp_cold = 0, heat.temp_warm = 35;
  dhw.nom_eff = 3, dhw.nom_cop = 2.5, dhw.temp_cold = 10, dhw.temp_warm = 55;
  using F = double (HeatPump::*)() const;
  // Row and column indices 0 to 2 are cast to HpTypeCold and HpTypeWarm, so each cell pairs a
  // source kind with a sink kind.
  const F carnot[3][3] = {{&HeatPump::COPcTubRoom, &HeatPump::COPcTubIn, &HeatPump::COPcTubHt},
                          {&HeatPump::COPcRetRoom, &HeatPump::COPcRetIn, &HeatPump::COPcRetHt},
                          {&HeatPump::COPcOutRoom, &HeatPump::COPcOutIn, &HeatPump::COPcOutHt}};
  const F cop[3][3] = {{&HeatPump::CopTubRoom, &HeatPump::CopTubIn, &HeatPump::CopTubHt},
                       {&HeatPump::CopRetRoom, &HeatPump::CopRetIn, &HeatPump::CopRetHt},
                       {&HeatPump::CopOutRoom, &HeatPump::CopOutIn, &HeatPump::CopOutHt}};
  for (int cold = 0; cold < 3; ++cold) {
    for (int warm = 0; warm < 3; ++warm) {
      heat.has_type_cold = HpTypeCold(cold), heat.has_type_warm = HpTypeWarm(warm);
      const double expected = (hp.*carnot[cold][warm])() * heat.NyEx(false);
      EXPECT_NEAR((hp.*cop[cold][warm])(), expected, 1e-12) << cold << warm;
      // CopHt chooses the coefficient that matches the heating unit's current source and sink
      // kinds, so it must equal the table entry for that pair.
      EXPECT_NEAR(hp.CopHt(), expected, 1e-12) << cold << warm;
      // Positive rating data: output = coefficient times the rated power input.
      EXPECT_NEAR(hp.VpEffHt(), expected * 8 / 4, 1e-9) << cold << warm;
    }
  }
  struct DhwCase { HpTypeCold cold; F carnot; };
  for (const DhwCase& c : {DhwCase{HpGround, &HeatPump::COPcTubDhw},
                           DhwCase{HpOutlet, &HeatPump::COPcRetDhw},
                           DhwCase{HpOutdoor, &HeatPump::COPcOutDhw}}) {
    dhw.has_type_cold = c.cold;
    dhw.has_type_warm = HpHeat;  // not used for hot water
    // Hot water always uses NyEx(true), which rates without lift, and ignores the unit's sink
    // kind.
    const double expected = (hp.*c.carnot)() * dhw.NyEx(true);
    EXPECT_NEAR(hp.CopDhw(), expected, 1e-12) << c.cold;
    EXPECT_NEAR(hp.VpEffDhw(), expected * 3 / 2.5, 1e-9) << c.cold;
  }
  // Equal to the rated coefficient scaled by the Carnot ratio.
  heat.has_type_cold = HpGround, heat.has_type_warm = HpRoom;
  // This follows from NyEx being nom_cop divided by the rated COPc.
  EXPECT_NEAR(hp.CopHt(), 4 * hp.COPcTubRoom() / heat.COPc(false), 1e-9);
}

TEST_F(HeatPumpTest, MissingUnitsAndZeroRatingGiveZero) {
  hp.tu = 5, hp.tg = 10, hp.tr = 20;
  // A zero nom_cop makes EffUsed, CopCor and NyEx answer 0 instead of dividing by zero, so every
  // coefficient and output built on them is 0 as well.
  heat.nom_eff = 10, heat.nom_cop = 0;
  dhw.nom_eff = 10, dhw.nom_cop = 0;
  EXPECT_EQ(heat.EffUsed(), 0.0);
  EXPECT_EQ(heat.CopCor(), 0.0);
  EXPECT_EQ(heat.NyEx(false), 0.0);
  for (double v : {hp.CopHt(), hp.CopDhw(), hp.VpEffHt(), hp.VpEffDhw(), hp.CopTubRoom(),
                   hp.CopOutDhw()})
    EXPECT_EQ(v, 0.0);

  heat.nom_cop = 4;
  // A source kind outside the three named ones selects no coefficient, so CopHt and VpEffHt give
  // 0.
  heat.has_type_cold = HpTypeCold(3);
  EXPECT_EQ(hp.CopHt(), 0.0);
  EXPECT_EQ(hp.VpEffHt(), 0.0);
  heat.has_type_cold = HpGround;
  EXPECT_GT(hp.CopHt(), 0.0);

  // Without units even the Carnot values give 0, because they read the units' data.
  hp.heating = nullptr;
  hp.dhw = nullptr;
  for (double v : {hp.CopHt(), hp.CopDhw(), hp.VpEffHt(), hp.VpEffDhw(), hp.COPcTubRoom(),
                   hp.COPcOutDhw(), hp.CopRetIn()})
    EXPECT_EQ(v, 0.0);
}

TEST_F(HeatPumpTest, OperatingTemperaturesNeedTheOwnerAndStayFinite) {
  hp.tu = 5, hp.tr = 20, hp.ti_dim = 22, hp.tu_dim = -10;
  // The value matches (ti_dim − tr)/(tr − tu_dim) = (22 − 20)/(20 − (−10)) = 2/30. TICondCor is
  // TICond plus the lift of 12.
  EXPECT_NEAR(heat.TCompVi(), 2.0 / 30, 1e-12);
  EXPECT_NEAR(heat.TICond(), 21, 1e-12);
  EXPECT_NEAR(heat.TICondCor(), 33, 1e-12);
  hp.ti_dim = 18;  // design indoor below the zone side: no compensation
  EXPECT_EQ(heat.TCompVi(), 0.0);
  // With tu_dim equal to tr the denominator is zero, so TCompVi answers 0 and the coefficients
  // that depend on it stay finite.
  hp.ti_dim = 22, hp.tu_dim = 20;  // zone side at the design outdoor temperature
  EXPECT_EQ(heat.TCompVi(), 0.0);
  EXPECT_TRUE(std::isfinite(hp.COPcTubIn()));

  HpCmp loose;
  // A unit without an owner has no pump temperatures to read, so these values answer 0.
  EXPECT_EQ(loose.Tu(), 0.0);
  EXPECT_EQ(loose.TRCond(), 0.0);
  EXPECT_EQ(loose.TCompVi(), 0.0);
  loose.owner = &hp;
  // HpCmpInit drops the owner link, and HeatPumpInit zeroes all five pump temperatures.
  loose.HpCmpInit();
  EXPECT_EQ(loose.owner, nullptr);
  hp.HeatPumpInit();
  EXPECT_EQ(hp.tu + hp.tg + hp.tr + hp.ti_dim + hp.tu_dim, 0.0);
}

}  // namespace

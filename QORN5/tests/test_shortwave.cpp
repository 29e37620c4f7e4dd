// A 4 x 5 x 3 m box zone with a window in one wall. The exchange areas come from a plain
// stand-in (each face sees every face outside its own plane in proportion to area), so every
// row of a closed box sums to its area exactly and the rows can be checked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <vector>

#include "engine_bench.h"
#include "qorn5/exchange.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "zanmdl/entities.h"

namespace {

class PlaneAreaGeometry : public ViewFactorGeometry {
 public:
  void Add(Face* f, double area, int plane) {
    info_[f] = {area, plane};
    planeArea_[plane] = std::max(planeArea_[plane], area);
  }
  bool Convex(std::vector<Face*>&) override { return true; }
  double Exchange(Face* a, Face* b, std::vector<Face*>&, bool, Vector3d*, Vector3d*) override {
    const auto& ia = info_.at(a);
    const auto& ib = info_.at(b);
    if (ia.plane == ib.plane) return 0;
    double total = 0;
    for (const auto& p : planeArea_) total += p.second;
    return ia.area * ib.area / (total - planeArea_.at(ia.plane));
  }
  bool PrepareCrossRoom(Face*, Face*) override { return false; }
  double CrossRoom(Face*, Face*, std::vector<Face*>&, Vector3d*, Vector3d*, Face*, Vector3d*, int*) override {
    return 0;
  }

 private:
  struct Info {
    double area;
    int plane;
  };
  std::map<Face*, Info> info_;
  std::map<int, double> planeArea_;
};

struct WindowBox {
  ThermalZone tz;
  std::unique_ptr<SimZone> zone;
  Kappa outdoor{TX(0.0, 0.0)};
  Face faces[7];
  std::vector<std::unique_ptr<SimFace>> cons;
  SimFaceSide* side[6] = {};
  std::vector<std::unique_ptr<SimFaceSide>> owned;
  SimFaceSide* window = nullptr;
  std::unique_ptr<SimWindoor> windoor;
  std::vector<TX> surface = std::vector<TX>(6, TX(20.0, 0.0));
  PlaneAreaGeometry geometry;

  WindowBox() {
    tz.solar_to_air_fact = 0.1;
    zone = std::make_unique<SimZone>(&tz, nullptr);
    zone->volume = 60;
    zone->outdoor = &outdoor;
    const double areas[6] = {20, 20, 12, 12, 15, 15};
    auto* room = new SimList;
    zone->rooms.push_back(room);
    for (int i = 0; i < 6; ++i) {
      auto f = std::make_unique<SimFace>();
      f->area = areas[i] - (i == 2 ? 2.0 : 0.0);
      f->rsf[0] = 0.13;
      f->absorptance[0] = 0.6;
      f->ts[0] = &surface[i];
      f->air[0] = &zone->air;
      f->air[1] = &outdoor;
      f->face = &faces[i];
      f->side[0] = zone.get();
      faces[i].area = areas[i];
      geometry.Add(&faces[i], areas[i], i);
      auto s = std::make_unique<SimFaceSide>();
      s->construction = f.get();
      s->area = f->area;  // net of the window, as the building set-up gives it
      s->face = &faces[i];
      side[i] = s.get();
      zone->sides.Append(s.get());
      room->Append(s.get());
      cons.push_back(std::move(f));
      owned.push_back(std::move(s));
    }
    windoor = std::make_unique<SimWindoor>();
    windoor->area = 2;
    windoor->glazedArea = 1.6;
    windoor->roomAlpha = 0.1;
    windoor->roomRho = 0.1;
    windoor->roomTau = 0.8;
    windoor->U = 1.2;
    windoor->rs[0] = 0.13;
    windoor->host = cons[2].get();
    faces[6].area = 2;
    geometry.Add(&faces[6], 2, 2);
    auto* w = new SimFaceSide;  // owned by its side
    w->area = 2;
    w->face = &faces[6];
    w->windoor = windoor.get();
    side[2]->children.push_back(w);
    window = w;
  }
};

double RowSum(const SimFaceSide* s) {
  double sum = 0;
  for (const auto& e : s->row) sum += e.AF;
  return sum;
}

// The box's openings, rows and exchange matrix: six sides and the window.
void ReadyForExchange(WindowBox& box) {
  SimZone& z = *box.zone;
  ASSERT_TRUE(z.PlaceOpenings(4, 900, TX(20.0, 0.0)));
  ViewFactorCheck check;
  ASSERT_TRUE(z.ViewFactors(1, check, box.geometry));
  ASSERT_TRUE(z.SetupShortWave());
  ASSERT_EQ(z.exchange.Size(), 7);
}

// What the zone's sides and openings absorbed, its air took and what was lost.
double Accounted(const SimZone& z) {
  return std::accumulate(z.swAbsorbed.begin(), z.swAbsorbed.end(), 0.0) + z.absorbedOpenings + z.convSolar +
         z.solarLost;
}

class ShortWave : public ::testing::Test {
 protected:
  qtest::EngineState state;
};

TEST_F(ShortWave, BoxRowsAndCheck) {
  WindowBox box;
  ASSERT_TRUE(box.zone->PlaceOpenings(4, 900, TX(20.0, 0.0)));
  ViewFactorCheck check;
  ASSERT_TRUE(box.zone->ViewFactors(1, check, box.geometry)) << check.Text();
  EXPECT_NEAR(check.percent, 0.0, 1e-9);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(RowSum(box.side[i]), box.side[i]->opaqueArea, 1e-9);
  EXPECT_DOUBLE_EQ(box.side[2]->opaqueArea, 10.0);
  // The floor sees the five other surfaces and the window.
  EXPECT_EQ(box.side[0]->row.size(), 6u);
  // The window sees the five other sides, not its own wall.
  EXPECT_EQ(box.window->row.size(), 5u);
  for (const auto& e : box.window->row) EXPECT_NE(e.target, box.side[2]);
  EXPECT_NEAR(RowSum(box.window), 2.0, 1e-9);
  // A side radiates with its surface node, the window with its pane.
  EXPECT_EQ(box.side[1]->row[0].T, box.surface[0].pT());
}

TEST_F(ShortWave, AbsorbedLostAndToAirMakeWhatEntered) {
  WindowBox box;
  SimZone& z = *box.zone;
  ASSERT_NO_FATAL_FAILURE(ReadyForExchange(box));
  for (const bool diffuseExceeds : {false, true}) {
    z.solarDirect = 300;
    z.solarDiffuse = 200;
    box.windoor->transDiffuse = diffuseExceeds ? 260 : 150;
    z.transmitted = 500;
    std::vector<double>& src = z.CollectShortWave(false);
    const double collected = std::accumulate(src.begin(), src.end(), 0.0);
    EXPECT_NEAR(collected, 500, 1e-9);
    ExchangeSolution sol;
    ASSERT_TRUE(SolveShortWaveExchange({&z.exchange}, {src}, {z.diffuseSource}, {}, 1e-9, 1000, sol));
    EXPECT_EQ(sol.passes, 1);
    z.StoreShortWave(sol.zones[0], sol.received[0]);
    EXPECT_NEAR(Accounted(z), 500, 1e-9);
    EXPECT_GT(z.solarLost, 0.0);  // the window passes some back out
    EXPECT_NEAR(z.convSolar, 50, 1e-9);
  }
}

// A sun patch on the window: the share the glazing absorbs is handed to the exchange with the
// patches on the sides, so the building's half-hourly exchange accounts for all that entered.
TEST_F(ShortWave, BuildingExchangeKeepsWhatTheWindowAbsorbsOfAPatch) {
  WindowBox box;
  SimZone& z = *box.zone;
  ASSERT_NO_FATAL_FAILURE(ReadyForExchange(box));
  SimBuilding building;
  building.zoneVec.push_back(&z);
  const int k = box.side[2]->sideIndex & 1;
  z.solarDirect = 300;
  box.side[0]->directSolar = 200;
  box.windoor->patchBeam[k] = 50;
  box.windoor->patchAbsorbed[k] = 30;
  box.windoor->patchBack[k] = 20;
  for (int half = 0; half < 2; ++half) {  // the vectors are taken in turn: twice alike
    building.ShortWaveExchange(true);
    EXPECT_NEAR(Accounted(z), 300, 1e-9);
    // The glazing keeps at least its own share of the 30 W less the part to air.
    EXPECT_GT(z.absorbedOpenings, 30 * 0.5 * (1 - 0.1));
  }
  building.zoneVec.clear();
}

TEST_F(ShortWave, DistributionSpreadsRadiantGainsAndCapsLightingOff) {
  WindowBox box;
  SimZone& z = *box.zone;
  ASSERT_TRUE(z.PlaceOpenings(4, 900, TX(20.0, 0.0)));
  box.cons[4]->doubleSided = true;
  z.generalLight.total = 100;
  z.generalLight.tariff[0] = 100;
  z.loadRadGains = 200;
  z.AddStepTotals();
  z.radHeating.total = 500;
  z.radHeating.tariff[1] = 500;
  z.radHeating.cls = 1;
  z.lightOff.total = 150;  // more than the lighting: cut to it
  z.lightOff.tariff[0] = 150;
  z.swAbsorbed = {10, 0, 0, 0, 0, 0};
  z.DistributeRadiation(0, false, false);
  // Uniform share: (heating + gains + lighting - switched off) / total side area.
  const double u = (500 + 300 - 100) / 92.0;  // over the sides net of the window
  EXPECT_NEAR(box.cons[1]->qImp[0], u, 1e-12);
  EXPECT_NEAR(box.cons[0]->qImp[0], u + 10 / 20.0, 1e-12);
  EXPECT_NEAR(box.cons[4]->qImp[1], box.cons[4]->qImp[0], 0);
  double power = 0;
  for (const auto& f : box.cons) power += f->pOverride[0];
  EXPECT_NEAR(power, 700 + 10, 1e-9);
  EXPECT_DOUBLE_EQ(z.sums->qLighting, 2 * 100 - 100);
  EXPECT_DOUBLE_EQ(z.sums->qHeating, 500);
  EXPECT_FLOAT_EQ(z.qPow[1], 500);
  EXPECT_FLOAT_EQ(z.qPow[0], 200 - 100);
  EXPECT_EQ(z.radHeating.total, 0);
  EXPECT_EQ(z.lightOff.total, 0);
}

// The distribution's outputs: each side's uniform radiant flux (both sides of a double-sided
// face), the zone's two absorbed-solar sums (the second for a side record with window data) and,
// with the long-wave exchange on, the window's long-wave gain per m2 of the side towards the
// zone. The long-wave powers are taken by hand from the rows: (((Tj + 273.15)/100)^4 -
// ((T0 + 273.15)/100)^4) eps_j (1 - rho_g) eps 5.6697 A_ij; what the sides take in all is the
// radiant power, the absorbed sun and the long-wave exchange of every side and the window.
TEST_F(ShortWave, DistributionKeepsItsOutputs) {
  WindowBox box;
  SimZone& z = *box.zone;
  ASSERT_NO_FATAL_FAILURE(ReadyForExchange(box));
  box.cons[4]->doubleSided = true;
  box.side[3]->windoor = box.windoor.get();  // a side record with window data
  box.surface[0] = TX(24.0, 0.0);           // a warm floor
  const int k = box.side[2]->sideIndex & 1;
  box.windoor->Tpane[k] = 8;                // a cold pane
  z.loadRadGains = 200;
  z.AddStepTotals();
  z.radHeating.total = 500;
  z.radHeating.tariff[1] = 500;
  z.radHeating.cls = 1;
  z.swAbsorbed = {10, 0, 0, 4, 0, 0};
  auto byHand = [](const SimFaceSide* s) {
    const double rho = s->construction ? s->construction->ReflRad() : 0.0;
    const double own = std::pow((*s->ownT + 273.15) / 100, 4);
    double P = 0;
    for (const auto& e : s->row)
      if (e.T) P += (std::pow((*e.T + 273.15) / 100, 4) - own) * e.eps * (1 - rho) * s->eps * 5.6697 * e.AF;
    return P;
  };
  double exchanged = byHand(box.window);
  for (const SimFaceSide* s : box.side) exchanged += byHand(s);
  const double window = byHand(box.window);
  EXPECT_GT(window, 0.0);  // the cold pane gains from the room's surfaces
  z.DistributeRadiation(0, true, false);
  const double u = (500 + 200) / 92.0;  // over the sides net of the window
  for (const auto& f : box.cons) EXPECT_NEAR(f->uniformFlux[0], u, 1e-12);
  EXPECT_NEAR(box.cons[4]->uniformFlux[1], u, 1e-12);
  EXPECT_DOUBLE_EQ(z.absorbedSolar[0], 10);
  EXPECT_DOUBLE_EQ(z.absorbedSolar[1], 4);
  EXPECT_NEAR(box.windoor->lwGain[k], window / 2.0, 1e-9);
  double power = 0;
  for (const auto& f : box.cons) power += f->pOverride[0];
  EXPECT_NEAR(power, 700 + 14 + exchanged, 1e-9);
  // The sums run on over the steps.
  z.swAbsorbed = {10, 0, 0, 4, 0, 0};
  z.DistributeRadiation(0, true, false);
  EXPECT_DOUBLE_EQ(z.absorbedSolar[0], 20);
  EXPECT_DOUBLE_EQ(z.absorbedSolar[1], 8);
}

TEST_F(ShortWave, RowOutsideTheZoneFailsTheSetUp) {
  qtest::MessageCapture capture;
  WindowBox box;
  SimZone& z = *box.zone;
  ASSERT_TRUE(z.PlaceOpenings(4, 900, TX(20.0, 0.0)));
  SimFaceSide stranger;
  box.side[0]->row.push_back({0.9, nullptr, 1.0, &stranger});
  EXPECT_FALSE(z.SetupShortWave());
  ASSERT_EQ(capture.Texts().size(), 1u);
  EXPECT_TRUE(capture.Texts()[0].starts_with("Short-wave distribution: a view factor goes to a surface outside the zone: '"))
      << capture.Texts()[0];
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "construction_fixture.h"
#include "engine_bench.h"
#include "qorn5/options.h"
#include "zanmdl/entities.h"

namespace {

using qtest::LayerSpec;
using qtest::WallFixture;

constexpr double kPi = 3.14159265358979323846;

class Construction : public ::testing::Test {
 protected:
  qtest::EngineState state;
  ~Construction() override { SetSolarModel(nullptr); }
};

// Brick, an insulation layer behind a cavity resistance, plaster.
std::vector<LayerSpec> ThreeLayers() {
  return {{0.10, 0.8, 1800, 840, 0.0},
          {0.08, 0.04, 30, 1400, 0.17},
          {0.015, 0.5, 1300, 1000, 0.0}};
}
constexpr double kThreeLayersR = 0.125 + 0.17 + 2.0 + 0.03;

// ---- Node model and set-up ------------------------------------------------------------------

TEST_F(Construction, SubLayersAndNodeCount) {
  struct Case {
    double thickness;
    int subLayers;
  } cases[] = {{0.2, 4}, {0.01, 1}, {0.1499, 2}, {0.149998, 3}, {0.15, 3}};
  for (const auto& c : cases) {
    WallFixture w({{c.thickness, 1.0, 1000, 1000}});
    ASSERT_TRUE(w.Setup(1e6)) << c.thickness;
    EXPECT_EQ(w.maxNodes, c.subLayers) << c.thickness;
    EXPECT_EQ(w.face.Netp(), c.subLayers + 2) << c.thickness;
    ASSERT_EQ(w.face.layerCount, 1);
    EXPECT_DOUBLE_EQ(w.face.layerTab[0].dx, c.thickness / c.subLayers);
    EXPECT_EQ(w.face.layerTab[0].lastNode, c.subLayers);
  }
}

TEST_F(Construction, LayerWithoutMaterialIsSkipped) {
  LayerSpec gap{0.05, 0, 0, 0, 0.18, false};
  WallFixture w({{0.1, 0.5, 1000, 1000, 0.0}, gap, {0.1, 1.0, 1000, 1000, 0.02}});
  ASSERT_TRUE(w.Setup(1e6));
  EXPECT_EQ(w.maxLayers, 2);
  EXPECT_EQ(w.face.Netp(), 2 + 2 + 2);
  EXPECT_NEAR(w.face.Rtot, 0.2 + 0.1 + 0.02, 1e-12);
}

TEST_F(Construction, LargestStableStepAndLimitingElement) {
  WallFixture w(ThreeLayers());
  ASSERT_TRUE(w.Setup(3600));
  // Plaster: 1.25 * 1300 * 1000 * 0.015^2 / 0.5.
  EXPECT_NEAR(w.dt, 731.25, 1e-9);
  EXPECT_EQ(w.limiting, "Test wall");
  double dt = 600;
  int nodes = 0, layers = 0;
  std::string name = "unchanged";
  ASSERT_TRUE(w.face.TimeStep(dt, nodes, layers, name));
  EXPECT_EQ(dt, 600);
  EXPECT_EQ(name, "unchanged");
  EXPECT_EQ(nodes, 2 + 1 + 1);
  EXPECT_EQ(layers, 3);
}

TEST_F(Construction, ModelErrorsAreReported) {
  qtest::MessageCapture capture;
  struct Case {
    std::vector<LayerSpec> layers;
    bool noElement;
    const char* message;
  } cases[] = {
      // Names the construction and how a person gives it an element.
      {{{0.1, 1, 1, 1}}, true, "Construction 'South wall' has no building element: use Insert Defaults on the building"},
      {{{0.1, 1, 1, 1}, {5e-6, 1, 1, 1}}, false, "No thickness of material layer"},
      {{{0.1, 0.0, 1, 1}}, false, "Undefined Material"},
  };
  for (const auto& c : cases) {
    capture.Clear();
    WallFixture w(c.layers);
    w.construction->Id("South wall");
    if (c.noElement) w.construction->of_type = nullptr;
    double dt = 3600;
    int nodes = 0, layers = 0;
    std::string name;
    EXPECT_FALSE(w.face.TimeStep(dt, nodes, layers, name)) << c.message;
    ASSERT_EQ(capture.Texts().size(), 1u) << c.message;
    // The text, then the object it is about.
    EXPECT_TRUE(capture.Texts()[0].starts_with(c.message)) << capture.Texts()[0];
  }
}

TEST_F(Construction, TraceListsTheLayers) {
  qtest::MessageCapture capture;
  WallFixture w({{0.2, 0.8, 1800, 840, 0.0}, {0.01, 0.04, 30, 1400, 0.17}});
  w.construction->Id("W1");
  w.construction->Trace(true);
  ASSERT_TRUE(w.Setup(3600));
  const auto texts = capture.Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "@Layers: W1 (0.21 m):");
  EXPECT_EQ(texts[1], "0:  4 0.050000 (0) Material 0");
  EXPECT_EQ(texts[2], "1:  1 0.010000 (0.17) Material 1");
}

TEST_F(Construction, SurfaceDefaultsLengthsAndFacing) {
  WallFixture w({{0.1, 1, 1000, 1000}}, /*outdoorSide1=*/true);
  ASSERT_TRUE(w.Setup(1e6));
  EXPECT_TRUE(w.face.outdoor);
  EXPECT_EQ(w.face.Rsf(0), 0.13);
  EXPECT_EQ(w.face.zs[0], 5.1e7);
  EXPECT_EQ(w.face.Rsf(1), 0.04);
  EXPECT_EQ(w.face.zs[1], 1.6e7);
  EXPECT_EQ(w.face.air[1], &w.outdoor);
  EXPECT_EQ(w.face.Absorptance(1), 0.9);
  EXPECT_DOUBLE_EQ(w.face.eps1, 1.0 - w.face.ReflRad());
  EXPECT_EQ(w.face.L, 2.5);  // vertical: the height
  EXPECT_EQ(w.face.D, 1.0);  // no model face
  EXPECT_EQ(w.face.Facing(nullptr), -1);

  WallFixture h({{0.1, 1, 1000, 1000}});
  h.face.of.slope = 0;
  ASSERT_TRUE(h.Setup(1e6));
  EXPECT_FALSE(h.face.outdoor);
  EXPECT_EQ(h.face.L, (4.0 + 2.5) / 2);  // horizontal: mean of breadth and height
  EXPECT_NEAR(h.face.normal[2], 1.0, 1e-15);
}

TEST_F(Construction, FinishesGiveResistancesAndSurfaceData) {
  WallFixture w({{0.1, 1, 1000, 1000}}, true);
  w.AddFinish(0, 0.2, 3e8, 0.0, 0.4, 0.85);
  w.AddFinish(1, 0.05, 0, 0.07, 0.6, 0.3)->filtration = 1e-4;
  ASSERT_TRUE(w.Setup(1e6));
  EXPECT_EQ(w.face.Rsf(0), 0.2);
  EXPECT_EQ(w.face.zs[0], 3e8);
  EXPECT_TRUE(w.face.finishZ[0]);
  EXPECT_EQ(w.face.Rsf(1), 0.05);
  EXPECT_EQ(w.face.rc[1], 0.07);
  EXPECT_EQ(w.face.Absorptance(0), 0.4);
  EXPECT_EQ(w.face.Absorptance(1), 0.6);
  EXPECT_EQ(w.face.eps1, 0.3);
  EXPECT_EQ(w.face.filtCoef, 1e-4);
}

// ---- Time step and balances -----------------------------------------------------------------

TEST_F(Construction, SteadyFluxThroughThreeLayers) {
  // With and without a convection change of side 0 before stepping.
  for (double h : {0.0, 2.5}) {
    WallFixture w(ThreeLayers(), true);
    ASSERT_TRUE(w.Setup(3600));
    double rsi = 0.13;
    if (h > 0) {
      w.face.ChangeRsurf(0, h, false);
      rsi = 1 / h;
    }
    w.SetAir(0, 20.0);
    w.SetAir(1, -5.0);
    for (int i = 0; i < 20000; ++i) w.face.TmpDist(w.dt);
    const double flux = 25.0 / (rsi + kThreeLayersR + 0.04);
    EXPECT_NEAR(w.face.qSurf[0] / flux, 1.0, 1e-6) << h;
    EXPECT_NEAR(-w.face.qSurf[1] / flux, 1.0, 1e-6) << h;
    EXPECT_NEAR(w.face.dqtot(0) / flux, 1.0, 1e-6) << h;
    EXPECT_NEAR(-w.face.dqtot(1) / flux, 1.0, 1e-6) << h;
    EXPECT_LT(std::fabs(w.face.residual), 1e-9 * flux * w.face.balanceArea * 20000);
  }
}

// Insulation given without mass (density or heat capacity 0) is a resistance alone: it does not
// shorten the time step, its nodes hold no heat, and the steady flow through the wall is the
// temperature difference over the surface and layer resistances worked out by hand. A wall of
// massless layers alone stores nothing, so its first step already carries the steady flow.
TEST_F(Construction, MasslessLayerKeepsItsResistanceAndStoresNothing) {
  struct Case {
    const char* name;
    std::vector<LayerSpec> layers;
    double dt;  // the largest stable step, s
    double r;   // layer resistances, m2K/W
    int steps;
  } cases[] = {
      // Brick 0.1 / 0.8, insulation 0.08 / 0.04 with a 0.17 cavity, plaster 0.015 / 0.5; the
      // plaster limits the step: 1.25 * 1300 * 1000 * 0.015^2 / 0.5.
      {"no density", {{0.10, 0.8, 1800, 840}, {0.08, 0.04, 0, 0, 0.17}, {0.015, 0.5, 1300, 1000}}, 731.25,
       0.125 + 0.17 + 2.0 + 0.03, 20000},
      {"no heat capacity", {{0.10, 0.8, 1800, 840}, {0.08, 0.04, 30, 0, 0.17}, {0.015, 0.5, 1300, 1000}}, 731.25,
       0.125 + 0.17 + 2.0 + 0.03, 20000},
      {"massless alone", {{0.1, 0.04, 0, 0}, {0.05, 0.025, 0, 1400}}, 3600, 2.5 + 2.0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WallFixture w(c.layers, true);
    ASSERT_TRUE(w.Setup(3600));
    EXPECT_NEAR(w.dt, c.dt, 1e-9);
    // Nodes of a layer: after the last one of the layer before, up to its own last one.
    int first = 1;
    for (std::size_t k = 0; k < c.layers.size(); ++k) {
      const LayerSpec& given = c.layers[k];
      ASSERT_LT(k, w.face.layerTab.size());
      for (int i = first; i <= w.face.layerTab[k].lastNode; ++i)
        EXPECT_EQ(w.face.C[i] == 0, given.density * given.cp == 0) << "layer " << k << " node " << i;
      first = w.face.layerTab[k].lastNode + 1;
    }
    EXPECT_NEAR(w.face.Rtot, c.r, 1e-12);
    w.SetAir(0, 20.0);
    w.SetAir(1, -5.0);
    for (int i = 0; i < c.steps; ++i) w.face.TmpDist(w.dt);
    const double flux = 25.0 / (0.13 + c.r + 0.04);
    EXPECT_NEAR(w.face.qSurf[0] / flux, 1.0, 1e-6);
    EXPECT_NEAR(-w.face.qSurf[1] / flux, 1.0, 1e-6);
  }
}

// The step keeps its elimination of the inner rows between steps; a capacity changed in the
// middle of a run (and said so) must reach the next step's solve, so the balance of every
// step still closes.
TEST_F(Construction, ChangedInnerCapacityReachesTheNextStep) {
  WallFixture w(ThreeLayers(), true);
  ASSERT_TRUE(w.Setup(900));
  w.SetAir(0, 20.0);
  w.SetAir(1, -5.0);
  for (int i = 0; i < 10; ++i) w.face.TmpDist(w.dt);
  const int k = w.face.Netp() / 2;
  w.face.diag[k] += w.face.C[k];
  w.face.C[k] *= 2;
  w.face.RowsChanged();
  w.face.residual = 0;
  double scale = 0;
  for (int i = 0; i < 10; ++i) {
    w.face.TmpDist(w.dt);
    scale += (std::fabs(w.face.qSurf[0]) + std::fabs(w.face.qSurf[1])) * w.face.balanceArea;
  }
  EXPECT_GT(scale, 0);
  EXPECT_LT(std::fabs(w.face.residual), 1e-9 * scale);
}

// The air of both sides of two pairs of faces (first of each pair alone, second paired) at
// time t.
void PairAir(WallFixture& a1, WallFixture& a2, WallFixture& b1, WallFixture& b2, double t) {
  for (WallFixture* w : {&a1, &a2}) {
    w->SetAir(0, 20 + std::sin(t));
    w->SetAir(1, -5 + 3 * std::cos(t));
  }
  for (WallFixture* w : {&b1, &b2}) {
    w->SetAir(0, 18 + std::cos(t));
    w->SetAir(1, 25 - 2 * std::sin(t));
  }
}

// Work arrays of n values shared by two faces, as a building's faces share them.
void ShareWork(WallFixture& a, WallFixture& b, std::size_t n, std::vector<double>& work) {
  work.assign(4 * n, 0.0);
  for (WallFixture* w : {&a, &b})
    w->face.SetTmpHelpers(work.data(), work.data() + n, work.data() + 2 * n, work.data() + 3 * n);
}

// Two faces stepped as a pair (sharing the work arrays, as a building's faces do) end where
// each stepped alone ends, node for node: interiors of different lengths (the general step),
// of one length or one node apart (the steps made for a length: odd and even lengths, short
// and long ones).
TEST_F(Construction, PairedStepsEqualSingleSteps) {
  const std::vector<LayerSpec> thick = {{0.30, 1.2, 2000, 900, 0.0}};
  const std::vector<LayerSpec> light = {{0.30, 0.5, 1000, 1000, 0.0}};
  const std::vector<LayerSpec> thin = {{0.10, 0.9, 1500, 900, 0.0}};
  const std::vector<LayerSpec> five = {{0.15, 1.2, 2000, 900, 0.0}};
  const std::vector<LayerSpec> seven = {{0.25, 0.7, 1200, 1000, 0.0}};
  const std::vector<LayerSpec> eleven = {{0.45, 0.9, 1500, 900, 0.0}};
  const std::vector<LayerSpec> twelve = {{0.20, 1.2, 2000, 900, 0.0}, {0.30, 0.04, 30, 1400, 0.0}};
  const std::vector<LayerSpec> twelveB = {{0.50, 0.5, 1000, 1000, 0.0}};
  const std::vector<LayerSpec> thirteen = {{0.55, 0.9, 1500, 900, 0.0}};
  const std::vector<LayerSpec> thirteenB = {{0.15, 0.5, 1300, 1000, 0.0}, {0.40, 1.2, 2000, 900, 0.0}};
  const struct {
    std::vector<LayerSpec> a, b;
    int longer;  // b's nodes minus a's
  } cases[] = {{ThreeLayers(), thick, 2}, {seven, thick, 1},       {light, thick, 0},
               {thin, five, 1},           {five, ThreeLayers(), 1}, {eleven, twelve, 1},
               {twelveB, twelve, 0},      {thirteen, thirteenB, 0}, {twelve, thirteen, 1}};
  for (const auto& c : cases) {
    WallFixture a1(c.a, true), b1(c.b), a2(c.a, true), b2(c.b);
    for (WallFixture* w : {&a1, &b1, &a2, &b2}) ASSERT_TRUE(w->Setup(900));
    SCOPED_TRACE(::testing::Message() << a1.face.Netp() << " and " << b1.face.Netp() << " nodes");
    ASSERT_EQ(b1.face.Netp() - a1.face.Netp(), c.longer);
    const std::size_t n = static_cast<std::size_t>(std::max(a2.face.Netp(), b2.face.Netp())) + 3;
    std::vector<double> work;
    ShareWork(a2, b2, n, work);
    ASSERT_TRUE(a2.face.Pairable() && b2.face.Pairable());
    for (int i = 0; i < 40; ++i) {
      PairAir(a1, a2, b1, b2, 0.3 * i);
      if (i == 20) {  // a changed capacity refactors one face of the pair
        for (WallFixture* w : {&b1, &b2}) {
          w->face.diag[1] += w->face.C[1];
          w->face.C[1] *= 2;
          w->face.RowsChanged();
        }
      }
      if (i == 30) {  // a step of each alone drops the held products
        for (WallFixture* w : {&a2, &b2}) {
          w->face.TmpDist(w->dt);
          w->face.AddHourSums();
        }
      } else {
        SimFace::TmpDistPair(a2.face, b2.face, a2.dt);
      }
      a1.face.TmpDist(a1.dt);
      a1.face.AddHourSums();
      b1.face.TmpDist(b1.dt);
      b1.face.AddHourSums();
    }
    for (auto [one, two] : {std::pair{&a1, &a2}, std::pair{&b1, &b2}}) {
      for (int i = 0; i < one->face.Netp(); ++i)
        EXPECT_EQ(one->face.TNode(i)->T(), two->face.TNode(i)->T()) << i;
      EXPECT_EQ(one->face.residual, two->face.residual);
      EXPECT_EQ(one->face.sumCount, two->face.sumCount);
      for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(one->face.sumQSurf[k], two->face.sumQSurf[k]) << k;
        EXPECT_EQ(one->face.sumTs[k], two->face.sumTs[k]) << k;
      }
      EXPECT_NE(one->face.TNode(0)->T(), 20.0);
    }
  }
}

// In a moisture run the paired step sets the moisture nodes' reference temperatures (those
// before the step) on its way through the nodes: they, the nodes and the hour sums end as each
// face stepped alone leaves them, for long faces of different lengths and short ones of one
// length, also for a face with fewer moisture nodes than nodes.
TEST_F(Construction, PairedMoistureStepsKeepReferences) {
  Options().moisture = true;
  const std::vector<LayerSpec> thick = {{1.00, 1.2, 2000, 900, 0.0}};
  const std::vector<LayerSpec> longer = {{0.20, 0.04, 30, 1400, 0.0}, {1.00, 1.2, 2000, 900, 0.0}};
  const std::vector<LayerSpec> twelve = {{0.20, 1.2, 2000, 900, 0.0}, {0.30, 0.04, 30, 1400, 0.0}};
  const std::vector<LayerSpec> twelveB = {{0.50, 0.5, 1000, 1000, 0.0}};
  const struct {
    std::vector<LayerSpec> a, b;
    int missing;  // b's nodes without a moisture node
  } cases[] = {{thick, longer, 0}, {thick, longer, 3}, {twelveB, twelve, 0}, {twelveB, twelve, 2}};
  for (const auto& c : cases) {
    WallFixture a1(c.a, true), b1(c.b), a2(c.a, true), b2(c.b);
    for (WallFixture* w : {&a1, &b1, &a2, &b2}) ASSERT_TRUE(w->Setup(900));
    SCOPED_TRACE(::testing::Message() << a1.face.Netp() << " and " << b1.face.Netp() << " nodes");
    for (WallFixture* w : {&a1, &a2}) w->face.moist.state.resize(static_cast<std::size_t>(w->face.Netp()));
    for (WallFixture* w : {&b1, &b2}) w->face.moist.state.resize(static_cast<std::size_t>(w->face.Netp() - c.missing));
    const std::size_t n = static_cast<std::size_t>(b2.face.Netp()) + 3;
    std::vector<double> work;
    ShareWork(a2, b2, n, work);
    ASSERT_TRUE(a2.face.Pairable() && b2.face.Pairable());
    for (int i = 0; i < 30; ++i) {
      PairAir(a1, a2, b1, b2, 0.3 * i);
      SimFace::TmpDistPair(a2.face, b2.face, a2.dt);
      for (WallFixture* w : {&a1, &b1}) {
        w->face.TmpDist(w->dt);
        w->face.AddHourSums();
      }
      for (auto [one, two] : {std::pair{&a1, &a2}, std::pair{&b1, &b2}}) {
        for (std::size_t k = 0; k < one->face.moist.state.size(); ++k)
          ASSERT_EQ(one->face.moist.state[k].Tm, two->face.moist.state[k].Tm) << i << " " << k;
        for (int k = 0; k < 2; ++k) ASSERT_EQ(one->face.taPrev[k], two->face.taPrev[k]) << i;
      }
    }
    for (auto [one, two] : {std::pair{&a1, &a2}, std::pair{&b1, &b2}}) {
      for (int i = 0; i < one->face.Netp(); ++i)
        EXPECT_EQ(one->face.TNode(i)->T(), two->face.TNode(i)->T()) << i;
      EXPECT_EQ(one->face.sumCount, two->face.sumCount);
      for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(one->face.sumQSurf[k], two->face.sumQSurf[k]) << k;
        EXPECT_EQ(one->face.sumTs[k], two->face.sumTs[k]) << k;
      }
      EXPECT_NE(one->face.moist.state[1].Tm, 0.0);
    }
  }
}

TEST_F(Construction, ChangeRsurfDefaultsAndFixedResistance) {
  WallFixture w({{0.1, 1, 1000, 1000}});
  w.AddFinish(1, 0.0, 2e8, 0.2, 0.5, 0.9);
  ASSERT_TRUE(w.Setup(1e6));
  EXPECT_TRUE(w.face.ChangeRsurf(0, 2.5, true));
  EXPECT_DOUBLE_EQ(w.face.Rsf(0), 0.4);
  EXPECT_DOUBLE_EQ(w.face.rsfCur[0], 0.4);
  EXPECT_DOUBLE_EQ(w.face.zs[0], 1 / 1.525e-8);
  EXPECT_TRUE(w.face.ChangeRsurf(1, 2.5, false));
  EXPECT_EQ(w.face.Rsf(1), 0.2);  // the finish's fixed convective resistance
  EXPECT_EQ(w.face.zs[1], 2e8);   // the finish's own moisture resistance stays
  EXPECT_DOUBLE_EQ(w.face.K[w.face.Netp()], 5.0);
}

TEST_F(Construction, UniformTemperatureStaysAndBalances) {
  WallFixture w(ThreeLayers());
  ASSERT_TRUE(w.Setup(3600, 17.0));
  for (int i = 0; i < 50; ++i) w.face.TmpDist(w.dt);
  for (int i = 0; i < w.face.Netp(); ++i) EXPECT_NEAR(w.face.TNode(i)->T(), 17.0, 1e-12);
  EXPECT_NEAR(w.face.residual, 0.0, 1e-9);
}

TEST_F(Construction, StratifiedEnvironmentTemperature) {
  WallFixture w({{0.1, 1, 1000, 1000}});
  ASSERT_TRUE(w.Setup(1e6));
  Kappa& a = w.node0->air;
  a.kappa = 0.5;
  a.Tin = 18;
  a.air.T(24);
  w.face.relHeight[0] = 1;
  EXPECT_DOUBLE_EQ(w.face.Tenv(0), 24);
  w.face.relHeight[0] = 0;
  EXPECT_DOUBLE_EQ(w.face.Tenv(0), 21);
}

// Energy stored against the energy that entered through both surfaces (air, imposed fluxes,
// filtration air, sky and ground) over a day of varying air temperatures and fluxes.
TEST_F(Construction, EnergyClosesOverTransientDay) {
  qtest::SettableSolar<PetersenModel> solar(nullptr, nullptr);
  SetSolarModel(&solar);
  struct Case {
    double filtration;
    bool sky;
  } cases[] = {{0, false}, {2e-4, false}, {-2e-4, false}, {0, true}};
  for (const auto& c : cases) {
    Options().longwaveSky = c.sky;
    WallFixture w(ThreeLayers(), true);
    ASSERT_TRUE(w.Setup(900));
    solar.skyTemp = 258.0;
    solar.SetHour(2.0, 0.004, 0, 0, 2);
    w.face.filtFlow = c.filtration;
    w.node0->air.kappa = 0.6;
    w.face.relHeight[0] = 0.3;
    const int steps = static_cast<int>(86400 / w.dt);
    const double S0 = w.face.StoredHeat();
    double entered = 0, scale = 0;
    for (int i = 0; i < steps; ++i) {
      const double t = 2 * kPi * i / steps;
      w.SetAir(0, 21 + 2 * std::sin(t));
      w.node0->air.Tin = 19 + std::cos(t);
      w.SetAir(1, 3 + 8 * std::sin(t - 1));
      w.face.qImp[0] = 4 + 3 * std::cos(t);
      w.face.qImp[1] = std::max(0.0, 300 * std::sin(t - 1.5));
      const double Ta0 = w.node0->air.air.T(), Ta1 = w.outdoor.air.T();
      const double rho0 = w.node0->air.air.RhoCp(), rho1 = w.outdoor.air.RhoCp();
      w.face.TmpDist(w.dt);
      const int N = w.face.Netp();
      const double T0 = w.face.TNode(0)->T(), T1 = w.face.TNode(N - 1)->T();
      double in = w.face.qSurf[0] + w.face.qSurf[1] + w.face.qImp[0] + w.face.qImp[1];
      if (c.filtration > 0) in += rho0 * c.filtration * (Ta0 - T1);
      if (c.filtration < 0) in += rho1 * -c.filtration * (Ta1 - T0);
      if (c.sky) {
        EXPECT_GT(w.face.hsky, 0);
        in += w.face.hsky * (258.0 - 273.15 - T1) + w.face.hgnd * (Ta1 - T1);
      }
      entered += in * w.dt;
      scale += std::fabs(in) * w.dt;
    }
    const double stored = (w.face.StoredHeat() - S0) * w.dt;
    EXPECT_LT(std::fabs(stored - entered), 1e-9 * scale) << c.filtration << " " << c.sky;
    EXPECT_LT(std::fabs(w.face.residual) * w.dt / w.face.balanceArea, 1e-9 * scale);
  }
  Options().longwaveSky = false;
}

TEST_F(Construction, FiltrationShiftsAndMirrors) {
  auto profile = [](double F, double ta0, double ta1) {
    WallFixture w({{0.15, 0.5, 1000, 1000}});
    EXPECT_TRUE(w.Setup(1e6));
    w.SetAir(0, ta0);
    w.SetAir(1, ta1);
    w.face.filtFlow = F;
    for (int i = 0; i < 2000; ++i) w.face.TmpDist(w.dt);
    std::vector<double> t;
    for (int i = 0; i < w.face.Netp(); ++i) t.push_back(w.face.TNode(i)->T());
    return t;
  };
  const auto still = profile(0, 20, 0);
  const auto forward = profile(1e-3, 20, 0);
  const auto mirrored = profile(-1e-3, 0, 20);
  ASSERT_EQ(still.size(), 5u);
  EXPECT_NEAR(still[2], 10.0, 1e-9);
  EXPECT_GT(forward[2], still[2] + 1.0);  // toward the side-0 air
  for (size_t i = 0; i < forward.size(); ++i)
    EXPECT_NEAR(forward[i], mirrored[forward.size() - 1 - i], 1e-9) << i;
}

TEST_F(Construction, CondensationRisk) {
  WallFixture w({{0.1, 1, 1000, 1000}});
  ASSERT_TRUE(w.Setup(1e6));
  w.node0->air.air = TX(20.0, 0.008, 400.0);
  const double dp = w.node0->air.air.DP();
  const double cases[][2] = {{-1, 1.0}, {2, 0.6}, {5, 0.0}, {9, 0.0}};
  for (const auto& c : cases) {
    w.face.TNode(0)->T(dp + c[0]);
    EXPECT_NEAR(w.face.CondRisc(0), c[1], 1e-12) << c[0];
  }
  w.face.ts[1] = nullptr;
  EXPECT_EQ(w.face.CondRisc(1), 0.0);
}

// ---- Outer surfaces: sky, ground and sun ----------------------------------------------------

TEST_F(Construction, SkyAndGroundCoefficients) {
  qtest::SettableSolar<PetersenModel> solar(nullptr, nullptr);
  SetSolarModel(&solar);
  WallFixture w({{0.1, 1, 1000, 1000}}, true);
  w.AddFinish(1, 0, 0, 0, 0.7, 0.9);
  ASSERT_TRUE(w.Setup(1e6, 10.0));
  solar.skyTemp = 260.0;
  solar.SetHour(5.0, 0.004, 0, 0, 0);
  w.face.LwSky();
  EXPECT_NEAR(w.face.hsky, 2.2485090227356337, 1e-9);
  EXPECT_NEAR(w.face.hgnd, 2.0303468402870557, 1e-9);
  // dqtot of the outer side carries the sky and ground terms.
  const double T1 = 10.0;
  EXPECT_NEAR(w.face.dqtot(1),
              (w.face.K[w.face.Netp()] + w.face.hgnd) * (w.outdoor.air.T() - T1) +
                  w.face.hsky * (260.0 - 273.15 - T1),
              1e-12);
}

TEST_F(Construction, SolarInputOfOuterFace) {
  Sun sun = qtest::PlacedSun(55.77, 12.32, 1, 172, 12.25);
  qtest::SettableSolar<PetersenModel> solar(nullptr, &sun);
  SetSolarModel(&solar);
  WallFixture w({{0.1, 1, 1000, 1000}}, true);
  ASSERT_TRUE(w.Setup(1e6));
  solar.SetHour(15.0, 0.006, 600, 100, 0);
  w.face.cosins[24] = 0.5;
  w.face.sunlit = 0.8;
  w.face.hsky = 4;
  w.face.SunRad(24, 0.0);
  EXPECT_NEAR(w.face.of.direct, 300.0, 1e-9);
  EXPECT_NEAR(w.face.of.diffuse, 86.25, 1e-7);
  EXPECT_NEAR(w.face.of.ground, 303.4577611095983, 1e-6);
  EXPECT_NEAR(w.face.of.reflected, 0.2 * 303.4577611095983, 1e-6);
  EXPECT_NEAR(w.face.qImp[1], 446.94155222191966 * 0.8 * 0.9, 1e-6);
  EXPECT_NEAR(w.face.SunStat(0), 300.0, 1e-9);

  // A horizon above the sun keeps the beam out (also from the ground irradiance).
  w.face.Hz0(70.0);
  w.face.SunRad(24, 0.0);
  EXPECT_EQ(w.face.Solbes(), 0.0);
  EXPECT_NEAR(w.face.of.ground, 50.0, 1e-6);

  // Night: everything cleared, then the sky step sets the sky coefficients again.
  solar.SetHour(5.0, 0.004, 0, 0, 0);
  solar.skyTemp = 255;
  w.face.SunRad(24, 0.0);
  EXPECT_EQ(w.face.of.direct + w.face.of.diffuse + w.face.of.reflected, 0.0);
  EXPECT_EQ(w.face.hsky, 0.0);
  EXPECT_EQ(w.face.qImp[1], 0.0);
  Options().longwaveSky = true;
  w.face.TmpDist(w.dt);
  EXPECT_GT(w.face.hsky, 0.0);
  EXPECT_GT(w.face.hgnd, 0.0);
}

TEST_F(Construction, SolarFromOutsideRecordAndCoveredArea) {
  WallFixture w({{0.1, 1, 1000, 1000}}, true);
  ASSERT_TRUE(w.Setup(1e6));
  OutsideFace o;
  o.direct = 200;
  o.diffuse = 80;
  o.ground = 100;
  o.reflected = 20;
  const double cases[][2] = {{0, 1.0}, {2.5, 0.75}, {12, 0.0}};  // covered area, fraction
  for (const auto& c : cases) {
    EXPECT_EQ(w.face.SunRad(o, c[0]), 300.0);
    EXPECT_NEAR(w.face.qImp[1], 300.0 * c[1] * 0.9, 1e-12) << c[0];
  }
  EXPECT_EQ(w.face.SunStat(1), 3 * 80.0);
}

TEST_F(Construction, OutsideRecordFromNormalAndWeekCosines) {
  struct Case {
    double x, y, z, slope, orientation;
  } cases[] = {{0, 0, -1, 0, 0}, {0, 1, 0, kPi / 2, kPi}, {-1, 0, 0, kPi / 2, kPi / 2},
               {0, -1, 1, 3 * kPi / 4, 0}};
  for (const auto& c : cases) {
    OutsideFace o;
    o.Setup(c.x, c.y, c.z);
    EXPECT_NEAR(o.slope, c.slope, 1e-12);
    EXPECT_NEAR(o.groundView, (1 - std::cos(c.slope)) / 2, 1e-12);
    if (c.slope == 0) continue;  // no orientation for a horizontal face
    EXPECT_NEAR(std::cos(o.orientation), std::cos(c.orientation), 1e-12);
    EXPECT_NEAR(std::sin(o.orientation), std::sin(c.orientation), 1e-12);
  }
  // A horizontal face sees the sine of the altitude in the middle of each half hour.
  WallFixture w({{0.1, 1, 1000, 1000}}, true);
  w.face.of.slope = 0;
  ASSERT_TRUE(w.Setup(1e6));
  Sun sun = qtest::PlacedSun(55.77, 12.32, 1, 172, 0);
  w.face.WeekSun(&sun);
  for (int i : {0, 17, 24, 47}) {
    sun.Time(i / 2 + 0.5 * (i % 2) + 0.25);
    EXPECT_NEAR(w.face.Cosins(i), sun.Sinh(), 1e-12) << i;
  }
}

TEST_F(Construction, FiltrationFromWindPressure) {
  qtest::SettableSolar<PetersenModel> solar(nullptr, nullptr);
  SetSolarModel(&solar);
  WallFixture w({{0.1, 1, 1000, 1000}}, true);
  ASSERT_TRUE(w.Setup(1e6));
  w.face.filtCoef = 1e-3;
  for (double& c : w.face.cp.c) c = 0.5;
  solar.SetHour(5, 0.004, 0, 0, 0, 4.0, 0.0);
  const double v = solar.Wv(w.construction->z_max);
  ASSERT_GT(v, 0);
  EXPECT_NEAR(w.face.Filtration(), -1e-3 * std::sqrt(0.25 * v * v), 1e-15);  // pushed in from side 1
  for (double& c : w.face.cp.c) c = -0.5;
  EXPECT_NEAR(w.face.Filtration(), 1e-3 * std::sqrt(0.25 * v * v), 1e-15);
}

}  // namespace

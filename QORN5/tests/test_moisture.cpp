// Moisture nodes of constructions, phase-change layers, heat sources and ventilated cavities.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "engine_bench.h"
#include "qorn5/boundary.h"
#include "qorn5/options.h"
#include "qorn5/params.h"
#include "qorn5/simface.h"
#include "qorn5/simzone.h"
#include "zanmdl/curves.h"
#include "zanmdl/entities.h"

namespace {

using Points = std::initializer_list<std::pair<double, double>>;

void PointList(STEPaggr*& list, Points pts) {
  if (!list) list = new STEPaggr;
  for (auto [x, y] : pts) {
    auto* p = new CurvePoint;
    p->X(x);
    p->Y(y);
    list->Append(p);
  }
}

MoistureMaterial* Brick(const char* name, bool gap = false) {
  auto* m = new MoistureMaterial;
  m->Name(name);
  if (std::string(name) == "plain") {
    m->lambda = 1;
    return m;
  }
  m->lambda = 0.6;
  m->density = 1600;
  m->cp = 850;
  PointList(m->sorption_curve, {{0.0, 0.0}, {0.3, 0.004}, {0.6, 0.008}, {0.8, 0.014}, {0.95, 0.03}, {1.0, 0.05}});
  PointList(m->desorption_curve, {{0.0, 0.0}, {0.3, 0.006}, {0.6, 0.011}, {0.8, 0.017}, {0.95, 0.032}, {1.0, 0.05}});
  PointList(m->delta_rh_curve, {{0.0, 2e-11}, {0.5, 2.5e-11}, {1.0, 4e-11}});
  if (gap) m->Sfb("v-gap");
  return m;
}

// A wall of moisture layers between two fixed air nodes (or one and the outdoor air).
struct MoistWall {
  std::unique_ptr<ZanTotalModel> model = std::make_unique<ZanTotalModel>();
  Construction* construction = nullptr;
  ConstructionElement* element = nullptr;
  MoistInit* init = nullptr;
  std::unique_ptr<SimGround> node0, node1;
  Kappa outdoor;
  SimFace face;
  std::vector<double> work;
  double dt = 0;
  int maxNodes = 0, maxLayers = 0;
  std::string limiting;

  // Layers of thickness and material name (none: a membrane; "plain": no curves; "Gap": a
  // ventilated air gap), made in the wall's own model.
  MoistWall(std::initializer_list<std::pair<double, const char*>> layers, bool outdoorSide1 = false) {
    element = new ConstructionElement;
    element->Name("Moist wall");
    if (!element->composed_of) element->composed_of = new STEPaggr;
    double total = 0;
    for (auto [d, name] : layers) {
      MoistureMaterial* m = name ? Brick(name, std::string(name) == "Gap") : nullptr;
      auto* layer = new Layer;
      layer->thickness = d;
      layer->resistance = m ? 0.0 : 2e9;
      layer->made_of = m;
      element->composed_of->Append(layer);
      total += d;
    }
    construction = new Construction;
    construction->of_type = element;
    construction->thickness = total;
    construction->breadth = 4;
    construction->height = 2.5;
    construction->Trace(false);
    init = new MoistInit;
    init->default_t = 20;
    init->default_rh = 50;
    init->default_first_lay = 25;
    init->default_expansion = 1.5;
    node0 = std::make_unique<SimGround>(nullptr);
    face.construction = construction;
    face.side[0] = node0.get();
    if (!outdoorSide1) {
      node1 = std::make_unique<SimGround>(nullptr);
      face.side[1] = node1.get();
    }
    face.area = 10;
    face.balanceArea = 10;
  }

  bool Setup(double dtMax = 3600) {
    dt = dtMax;
    if (!face.TimeStep(dt, maxNodes, maxLayers, init, limiting)) return false;
    dt = dtMax;  // a fixed step for the tests
    TX initial(20, 0.0, 400);
    if (!face.Setup(nullptr, nullptr, nullptr, dt, initial, init, &outdoor)) return false;
    work.assign(static_cast<size_t>(4 * (face.nodeCount + 2)), 0.0);
    const size_t n = static_cast<size_t>(face.nodeCount) + 1;
    face.SetTmpHelpers(work.data(), work.data() + n, work.data() + 2 * n, work.data() + 3 * n);
    SetAir(0, 20, 0.5);
    SetAir(1, 20, 0.5);
    return true;
  }
  Kappa& Air(int k) { return k == 0 ? node0->air : (node1 ? node1->air : outdoor); }
  void SetAir(int k, double T, double phi) {
    Kappa& a = Air(k);
    a.air.T(T);
    a.Tin = T;
    a.air.Pv(phi * TX::Pvs(T));
  }
  // Moisture held by the interior nodes, kg/m2.
  double Held() const {
    double s = 0;
    int i = 1;
    for (const MoistGroup* g = face.moist.first; g; g = g->next)
      for (int j = 0; j < g->count; ++j, ++i) s += g->material->density * g->dx * face.moist.u[i];
    return s;
  }
};

class Moisture : public ::testing::Test {
 protected:
  qtest::EngineState state;
  void SetUp() override { Options().moisture = true; }
};

TEST_F(Moisture, FineNodesWhereRoomsAre) {
  {
    MoistWall w({{0.2, "Brick"}}, true);
    ASSERT_TRUE(w.Setup());
    const MoistGroup* first = w.face.moist.first;
    const MoistGroup* last = w.face.moist.last;
    ASSERT_NE(first, last);
    EXPECT_LT(first->dx, last->dx);  // fine at the room side only
    double sum = 0;
    for (const MoistGroup* g = first; g; g = g->next) sum += g->count * g->dx;
    EXPECT_NEAR(sum, 0.2, 1e-9);
    // the nodes grow by the expansion factor
    EXPECT_NEAR(first->next->dx / first->dx, 1.5, 1e-9);
    EXPECT_EQ(w.face.nodeCount, w.face.moist.n);
  }
  {
    MoistWall w({{0.2, "Brick"}});
    ASSERT_TRUE(w.Setup());
    const MoistGroup* first = w.face.moist.first;
    const MoistGroup* last = w.face.moist.last;
    EXPECT_NEAR(first->dx, last->dx, 1e-12);  // split in the middle, refined from both sides
    double sum = 0;
    for (const MoistGroup* g = first; g; g = g->next) sum += g->count * g->dx;
    EXPECT_NEAR(sum, 0.2, 1e-9);
  }
}

TEST_F(Moisture, MembraneAndNames) {
  MoistWall w({{0.1, "Brick"}, {0.0, nullptr}, {0.1, "Stone"}}, true);
  ASSERT_TRUE(w.Setup());
  const MoistGroup* g = w.face.moist.first;
  bool found = false;
  for (; g; g = g->next)
    if (std::string(g->material->name.c_str()) == "Stone" && g->Z > 0) found = true;
  EXPECT_TRUE(found);
  const MoistLayerList& m = w.face.moist;
  EXPECT_STREQ(m.NodeName(0), "Surf1");
  EXPECT_STREQ(m.NodeName(1), "Brick");
  EXPECT_STREQ(m.NodeName(m.n - 2), "Stone");
  EXPECT_STREQ(m.NodeName(m.n + 3), "Surf2");
  EXPECT_EQ(m.NodeName(-1), nullptr);
}

TEST_F(Moisture, UndefinedMaterialStopsTheSetUp) {
  MoistWall w({{0.1, "plain"}});
  EXPECT_FALSE(w.Setup());
  MoistWall thin({{1e-7, "Brick"}});
  EXPECT_FALSE(thin.Setup());
}

TEST_F(Moisture, EquilibriumStays) {
  MoistWall w({{0.1, "Brick"}, {0.05, "Plaster"}});
  ASSERT_TRUE(w.Setup(600));
  const double held = w.Held();
  for (int s = 0; s < 200; ++s) w.face.MoistDist(w.dt);
  const double pv = 0.5 * TX::Pvs(20);
  for (int i = 0; i < w.face.nodeCount; ++i) EXPECT_NEAR(w.face.tx[i].Pv(), pv, 1e-6 * pv) << i;
  EXPECT_NEAR(w.Held(), held, 1e-9);
  for (int i = 0; i <= w.face.nodeCount; ++i) EXPECT_NEAR(w.face.moist.g[i], 0.0, 1e-15);
}

TEST_F(Moisture, HumidityStepMovesMoistureInAndTheBalanceCloses) {
  MoistWall w({{0.1, "Brick"}}, true);
  ASSERT_TRUE(w.Setup(600));
  w.SetAir(1, 20, 0.9);
  const double held = w.Held();
  double inflow = 0;
  const double u0 = w.face.moist.u[w.face.nodeCount - 2];
  const double uIn = w.face.moist.u[1];
  for (int s = 0; s < 500; ++s) {
    w.face.MoistDist(w.dt);
    inflow += (w.face.moist.g[0] - w.face.moist.g[w.face.nodeCount]) * w.dt;
  }
  EXPECT_GT(inflow, 0);  // from side 1 into the wall
  EXPECT_GT(w.face.moist.u[w.face.nodeCount - 2], u0);
  EXPECT_GE(w.face.moist.u[w.face.nodeCount - 2], w.face.moist.u[1]);
  EXPECT_GE(w.face.moist.u[1], uIn - 1e-12);
  EXPECT_LT(w.face.moist.g[w.face.nodeCount], 0);
  EXPECT_NEAR(w.Held() - held, inflow, 1e-6 * inflow);
  // Drying again: the nodes leave the wetting branch.
  w.SetAir(1, 20, 0.2);
  w.face.MoistDist(w.dt);
  EXPECT_EQ(w.face.moist.wet[w.face.nodeCount - 2], 0.0);
}

TEST_F(Moisture, FiltrationCarriesVapour) {
  MoistWall w({{0.1, "Brick"}});
  ASSERT_TRUE(w.Setup(600));
  w.SetAir(0, 20, 0.9);
  w.face.filtFlow = 1e-4;
  const double held = w.Held();
  for (int s = 0; s < 50; ++s) w.face.MoistDist(w.dt);
  EXPECT_GT(w.Held(), held);
  for (int i = 0; i < w.face.nodeCount; ++i) EXPECT_TRUE(std::isfinite(w.face.tx[i].Pv()));
}

// The step four nodes to a register gives the one-node step's bits: humid air in, then dry,
// under node temperatures that move each step (below 0 degC too), so the curves' segments and
// the saturation pressures' points change on the way.
TEST_F(Moisture, WideStepGivesTheOneNodeBits) {
  if (!MoistLayerList::wide) GTEST_SKIP() << "no wider registers here";
  struct Restore {
    ~Restore() { MoistLayerList::wide = true; }
  } restore;
  std::vector<double> pv[2], u[2], flows[2];
  for (int pass = 0; pass < 2; ++pass) {
    MoistLayerList::wide = pass == 0;
    MoistWall w({{0.1, "Brick"}, {0.05, "Plaster"}}, true);
    ASSERT_TRUE(w.Setup(600));
    ASSERT_GE(w.face.nodeCount, 10);  // two blocks of four and the rest
    w.SetAir(1, 20, 0.95);
    for (int s = 0; s < 400; ++s) {
      if (s == 200) w.SetAir(1, 20, 0.1);
      for (int i = 0; i < w.face.nodeCount; ++i) {
        w.face.moist.state[static_cast<size_t>(i)].Tm = w.face.tx[i].T();
        w.face.tx[i].T(10 + 15 * std::sin(0.05 * s + 0.3 * i));
      }
      w.face.MoistDist(w.dt);
    }
    for (int i = 0; i < w.face.nodeCount; ++i) {
      pv[pass].push_back(w.face.tx[i].Pv());
      u[pass].push_back(w.face.moist.u[i]);
    }
    flows[pass].assign(w.face.moist.g, w.face.moist.g + w.face.nodeCount + 1);
  }
  EXPECT_EQ(pv[0], pv[1]);
  EXPECT_EQ(u[0], u[1]);
  EXPECT_EQ(flows[0], flows[1]);
  EXPECT_NE(u[0][1], u[0][u[0].size() / 2]);  // the moisture moved
}

// Two faces stepped as a pair (their eliminations side by side) give each face's own step's
// bits, with walls of different node counts.
TEST_F(Moisture, PairedStepsGiveEachFacesBits) {
  std::vector<double> pv[2], u[2];
  for (int pass = 0; pass < 2; ++pass) {
    MoistWall a({{0.1, "Brick"}, {0.05, "Plaster"}}, true), b({{0.3, "Brick"}});
    ASSERT_TRUE(a.Setup(600));
    ASSERT_TRUE(b.Setup(600));
    ASSERT_NE(a.face.nodeCount, b.face.nodeCount);
    // One set of work arrays for all faces, as the building gives them.
    const size_t n = static_cast<size_t>(std::max(a.face.nodeCount, b.face.nodeCount)) + 1;
    std::vector<double> work(4 * n, 0.0);
    for (MoistWall* w : {&a, &b})
      w->face.SetTmpHelpers(work.data(), work.data() + n, work.data() + 2 * n, work.data() + 3 * n);
    a.SetAir(1, 20, 0.95);
    b.SetAir(0, 25, 0.9);
    for (int s = 0; s < 100; ++s) {
      if (pass == 0) {
        SimFace::MoistDistPair(a.face, b.face, a.dt);
      } else {
        a.face.MoistDist(a.dt);
        b.face.MoistDist(b.dt);
      }
    }
    for (const MoistWall* w : {&a, &b})
      for (int i = 0; i < w->face.nodeCount; ++i) {
        pv[pass].push_back(w->face.tx[i].Pv());
        u[pass].push_back(w->face.moist.u[i]);
      }
  }
  EXPECT_EQ(pv[0], pv[1]);
  EXPECT_EQ(u[0], u[1]);
}

// ---- phase change -------------------------------------------------------------------------------

struct PcmWall {
  std::unique_ptr<ZanTotalModel> model = std::make_unique<ZanTotalModel>();
  ConstructionElement* element = nullptr;
  Construction* construction = nullptr;
  PcmMaterial* pcm = nullptr;
  std::unique_ptr<SimGround> node0, node1;
  Kappa outdoor;
  SimFace face;
  std::vector<double> work;
  double dt = 600;
  int a = 0, b = 0;
  std::string name;

  PcmWall() {
    pcm = new PcmMaterial;
    // enthalpy, J/kg: melting between 22 and 26 degC, solidifying between 18 and 22 degC
    PointList(pcm->melt_curve, {{0, 0}, {22, 22000}, {26, 122000}, {40, 136000}});
    PointList(pcm->solid_curve, {{0, 0}, {18, 18000}, {22, 118000}, {40, 136000}});
    PointList(pcm->lambda_curve, {{0, 0.2}, {40, 0.2}});
    auto* m = new ConstructionMaterial;
    m->lambda = 0.2;
    m->density = 800;
    m->cp = 1000;
    m->has_pcm = pcm;
    element = new ConstructionElement;
    if (!element->composed_of) element->composed_of = new STEPaggr;
    auto* layer = new Layer;
    layer->thickness = 0.02;
    layer->made_of = m;
    element->composed_of->Append(layer);
    construction = new Construction;
    construction->of_type = element;
    construction->thickness = 0.02;
    construction->Trace(false);
    node0 = std::make_unique<SimGround>(nullptr);
    node1 = std::make_unique<SimGround>(nullptr);
    face.construction = construction;
    face.side[0] = node0.get();
    face.side[1] = node1.get();
    face.area = 1;
    face.balanceArea = 1;
  }
  bool Setup(double T0) {
    double d = 1e9;
    if (!face.TimeStep(d, a, b, name)) return false;
    if (!face.Setup(nullptr, nullptr, nullptr, dt, TX(T0, 0.0), nullptr, &outdoor)) return false;
    work.assign(static_cast<size_t>(4 * (face.nodeCount + 2)), 0.0);
    const size_t n = static_cast<size_t>(face.nodeCount) + 1;
    face.SetTmpHelpers(work.data(), work.data() + n, work.data() + 2 * n, work.data() + 3 * n);
    Air(T0);
    return true;
  }
  void Air(double T) {
    for (SimGround* g : {node0.get(), node1.get()}) {
      g->air.air.T(T);
      g->air.Tin = T;
    }
  }
  double Capacity(int i) const { return face.C[i] * dt / (800 * face.layerTab[0].dx); }
};

class PhaseChange : public ::testing::Test {
 protected:
  qtest::EngineState state;
};

TEST_F(PhaseChange, StateMachine) {
  PcmWall w;
  ASSERT_TRUE(w.Setup(20));
  PcmMaterial* p = w.pcm;
  const int i = 1;
  PcmNodeState& s = w.face.pcmState[i];
  // Warming on the melting curve.
  s = PcmNodeState{23.0, 1, 0, 0, 0, 0};
  w.face.tx[i].T(24.0);
  EXPECT_DOUBLE_EQ(w.face.PcmCp(p, i), p->Melt()->Slope(24.0));
  EXPECT_EQ(s.state, 1);
  // Standing still: into the transition at once.
  s.T0 = 24.0;
  EXPECT_DOUBLE_EQ(w.face.PcmCp(p, i), p->Melt()->Slope(24.0));
  EXPECT_EQ(s.state, 0);
  EXPECT_DOUBLE_EQ(s.T2, 24.0);
  EXPECT_NEAR(p->Solid()->Fx(s.T1), p->Melt()->Fx(24.0), 1e-6);
  // Inside the transition: linear blend of the end slopes.
  const double mid = (s.T1 + s.T2) / 2;
  w.face.tx[i].T(mid);
  EXPECT_NEAR(w.face.PcmCp(p, i), (s.c1 + s.c2) / 2, 1e-9);
  // Cooling below T1: the solidification curve.
  w.face.tx[i].T(s.T1 - 0.5);
  const double below = s.T1 - 0.5;
  EXPECT_DOUBLE_EQ(w.face.PcmCp(p, i), p->Solid()->Slope(below));
  EXPECT_EQ(s.state, 2);
  // Equal bounds: the mean of the two slopes.
  s = PcmNodeState{20, 0, 21, 21, 100, 300};
  w.face.tx[i].T(21);
  EXPECT_DOUBLE_EQ(w.face.PcmCp(p, i), 200);
  s.state = 7;
  EXPECT_EQ(w.face.PcmCp(p, i), 0);
}

TEST_F(PhaseChange, LayerFollowsItsCurvesThroughWarmingAndCooling) {
  PcmWall w;
  ASSERT_TRUE(w.Setup(18));
  ASSERT_TRUE(w.face.pcm);
  const int mid = w.face.nodeCount / 2;
  // Warming: the nodes stay on the melting curve.
  w.Air(30);
  bool sawLatent = false;
  for (int s = 0; s < 150; ++s) {
    const double before = w.face.tx[mid].T();
    w.face.TmpDistPcm(w.dt);
    const double T = w.face.tx[mid].T();
    if (T - before < 1e-4) continue;  // settled: a node standing still leaves the curve
    EXPECT_EQ(w.face.pcmState[mid].state, 1) << s;
    EXPECT_NEAR(w.Capacity(mid), w.pcm->Melt()->Slope(T), 1e-9) << s;
    if (T > 22.5 && T < 25.5) sawLatent = true;
  }
  EXPECT_TRUE(sawLatent);
  EXPECT_NEAR(w.face.tx[mid].T(), 30, 0.5);
  // Cooling: through the transition onto the solidification curve.
  w.Air(10);
  bool solid = false;
  for (int s = 0; s < 200; ++s) {
    w.face.TmpDistPcm(w.dt);
    if (w.face.pcmState[mid].state == 2) {
      solid = true;
      EXPECT_NEAR(w.Capacity(mid), w.pcm->Solid()->Slope(w.face.tx[mid].T()), 1e-9);
    }
    EXPECT_NE(w.face.pcmState[mid].state, 1) << s;
  }
  EXPECT_TRUE(solid);
  EXPECT_NEAR(w.face.tx[mid].T(), 10, 0.5);
}

// ---- sources ------------------------------------------------------------------------------------

TEST_F(PhaseChange, LayerLookupAndSubGrid) {
  PcmWall w;
  ASSERT_TRUE(w.Setup(20));
  w.face.layerTab.push_back(w.face.layerTab[0]);
  w.face.layerTab[0].lastNode = 2;
  w.face.layerTab[1].lastNode = 4;
  w.face.layerCount = 3;
  w.face.layerTab.push_back(LayerRec{6, 0.01, 0, w.face.layerTab[0].material});
  LayerRec r;
  EXPECT_FALSE(w.face.FindLayer(0, 0, r));
  EXPECT_FALSE(w.face.FindLayer(0, 3, r));
  ASSERT_TRUE(w.face.FindLayer(0, 1, r));
  EXPECT_EQ(r.lastNode, 2);
  ASSERT_TRUE(w.face.FindLayer(1, 1, r));
  EXPECT_EQ(r.lastNode, 5);  // first node of the last layer, the one farthest from side 1
  ASSERT_TRUE(w.face.FindLayer(1, 2, r));
  EXPECT_EQ(r.lastNode, 3);

  Options().layerThick = 0.05;
  LayerRec src{1, 0.02, 0, w.face.layerTab[0].material};
  ASSERT_TRUE(w.face.PlaceSource(0, nullptr, src, 0.07, 0.05, 600, 0.1, 1));
  EXPECT_TRUE(w.face.src.subGrid);
  EXPECT_EQ(w.face.src.n, 11);
  EXPECT_EQ(w.face.src.sourceTemp, &w.face.src.T[6]);
  // Once placed, the face keeps its placement.
  EXPECT_TRUE(w.face.PlaceSource(1, nullptr, src, 0.07, 0.05, 600, 0.1, 1));
  EXPECT_EQ(w.face.src.node[1], 1);
  // The sub-grid relaxes towards the destination node temperature.
  w.face.tx[1].T(30);
  for (int s = 0; s < 200; ++s) w.face.FloorTempDist(600);
  EXPECT_NEAR(*w.face.src.sourceTemp, 30, 0.05);

  // Without a usable layer the source temperature is the destination node.
  PcmWall v;
  ASSERT_TRUE(v.Setup(20));
  ASSERT_TRUE(v.face.PlaceSource(0, nullptr, src, 0.03, 0.05, 600, 0.1, 1));
  EXPECT_FALSE(v.face.src.subGrid);
  EXPECT_EQ(v.face.src.sourceTemp, v.face.tx[1].pT());
}

// A face's own heat source (floor heating in the construction) is logged as the hour's mean
// power: 300 W on every step is 0.3 kW each hour, not a sum that runs on from the start.
TEST_F(PhaseChange, HeatSourceIsLoggedAsTheHoursMean) {
  PcmWall w;
  ASSERT_TRUE(w.Setup(20));
  w.face.src.node[0] = 1;
  w.face.src.area[0] = 1;
  const ParamSource logged = FaceParamSource(w.face, 11);
  ASSERT_EQ(logged.kind, ParamSource::kWorked);
  for (int hour = 0; hour < 3; ++hour) {
    w.face.ResetHour();
    for (int step = 0; step < 6; ++step) {
      w.face.src.power[0] = hour == 2 && step >= 3 ? 0 : 300;  // off for the last half hour
      w.face.TmpDist(600);
    }
    EXPECT_NEAR(logged.work(logged.object, logged.index), hour == 2 ? 0.15 : 0.3, 1e-6) << hour;
  }
}

TEST_F(PhaseChange, SourceStepForms) {
  PcmWall w;
  ASSERT_TRUE(w.Setup(20));
  std::vector<double> d(static_cast<size_t>(w.face.nodeCount), 0.0);
  w.face.src.node[0] = 1;
  w.face.src.area[0] = 4;
  w.face.src.power[0] = 200;
  w.face.src.carried = 150;
  EXPECT_DOUBLE_EQ(w.face.SourceStep(d.data(), w.face.nodeCount), 200);
  EXPECT_DOUBLE_EQ(d[1], 50);
  EXPECT_DOUBLE_EQ(w.face.src.stepHeat, 150);
  EXPECT_EQ(w.face.src.power[0], 0);  // used once
  EXPECT_DOUBLE_EQ(w.face.SourceStep(d.data(), w.face.nodeCount), 0);
  // Plug-in form: the pipe flux on every heated side.
  FloorHtCtrl ctrl;
  ctrl.pipe_level_spec_heat_flow = -30;
  ctrl.water_temp_supply = 40;
  ctrl.water_temp_return = 30;
  ctrl.water_mass_flow_supply = 0.1;
  w.face.src.plugInCtrl = &ctrl;
  w.face.src.node[1] = w.face.nodeCount - 2;
  w.face.src.area[1] = 2;
  d.assign(d.size(), 0.0);
  const double f = -ctrl.OUT_PipeLevelSpecHeatFlowToCircuit();
  EXPECT_DOUBLE_EQ(w.face.SourceStep(d.data(), w.face.nodeCount), 2 * f);
  EXPECT_DOUBLE_EQ(w.face.src.stepHeat, f * 6);
  EXPECT_DOUBLE_EQ(w.face.src.waterTemp, 35);
  EXPECT_DOUBLE_EQ(w.face.src.supplyFlow, 0.1);
}

// ---- cavities and latent heat ---------------------------------------------------------------------

TEST_F(Moisture, CavityCoefficient) {
  TX node(20, 0.0);
  // Still air: no flow, no division by zero.
  const double still = SimFace::CavityCoefficient(0.02, 2.5, node, 0.0, 1.2);
  EXPECT_TRUE(std::isfinite(still));
  // Slow settling: the tenth estimate is used (about 52.3 with nu 1.511e-5).
  const double nu = node.Ny();
  const double z = SimFace::CavityCoefficient(0.02, 2.5, node, 1.0, 1.2);
  EXPECT_NEAR(z, 52.3 * (nu / 1.511e-5), 1.5);
  // A wide gap settles at once near its floor value.
  EXPECT_NEAR(SimFace::CavityCoefficient(1.0, 1.0, node, 10.0, 1.2), 1.6, 0.05);
}

TEST_F(Moisture, VentilatedCavity) {
  MoistWall w({{0.1, "Brick"}, {0.04, "Gap"}, {0.02, "Cladding"}}, true);
  ASSERT_TRUE(w.Setup(600));
  ASSERT_TRUE(w.face.moist.hasCavity);
  EXPECT_GT(w.face.moist.cavitySize, 0);
  // Still air at the node temperature: no flow, nothing changes.
  w.face.TmpDist(600);
  EXPECT_EQ(w.face.cavitySpeed, 0);
  for (const MoistGroup* g = w.face.moist.first; g; g = g->next) EXPECT_EQ(g->cavityFlow, 0);
  for (int i = 0; i < w.face.nodeCount; ++i) EXPECT_NEAR(w.face.tx[i].T(), 20, 1e-9);
  // Cold outdoor air: stack flow through the gap.
  w.SetAir(1, 0, 0.8);
  w.face.TmpDist(600);
  w.face.MoistDist(600);
  EXPECT_GT(w.face.cavitySpeed, 0);
  for (int i = 0; i < w.face.nodeCount; ++i) EXPECT_TRUE(std::isfinite(w.face.tx[i].T())) << i;
}

TEST_F(Moisture, LatentStepKeepsEquilibriumAndMovesHeat) {
  Options().latentHeat = true;
  MoistWall w({{0.1, "Brick"}});
  ASSERT_TRUE(w.Setup(600));
  for (int s = 0; s < 20; ++s) {
    w.face.LatentHeat(600);
    w.face.MoistDist(600);
  }
  for (int i = 0; i < w.face.nodeCount; ++i) EXPECT_NEAR(w.face.tx[i].T(), 20, 1e-9);
  // Warm humid air on side 0: the wall warms and takes up vapour.
  w.SetAir(0, 30, 0.8);
  for (int s = 0; s < 50; ++s) {
    w.face.LatentHeat(600);
    w.face.MoistDist(600);
  }
  EXPECT_GT(w.face.tx[1].T(), 20.5);
  EXPECT_LT(w.face.tx[1].T(), 30.0);
  EXPECT_GT(w.face.moist.g[0], 0.0);
}

}  // namespace

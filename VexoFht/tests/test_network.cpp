// The solver and the two networks of a heated floor: grid around a pipe and layer network.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "floor_model.h"
#include "network.h"

namespace fht {
namespace {

// Counts the occurrences of line in out; each search resumes one character after the previous hit,
// so overlapping matches count too. The fault test passes each line with its newline and expects
// exactly 1, so a line printed twice or cut short fails.
int Count(const std::string& out, const std::string& line) {
  int n = 0;
  for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++n;
  return n;
}

// Two nodes joined by G, each held by G to 0 and 100 degC.
FhtNetwork TwoNodes(double relaxation, int maxIterations = 10000) {
  // Both nodes start at 20 degC; the links below give the balances G*T0 + G*(T0-T1) = 0 and
  // G*(T1-100) + G*(T1-T0) = 0, so T1 = 2*T0 and 3*T0 = 100, T0 = 100/3 and T1 = 200/3, whatever G
  // is.
  FhtNetwork net;
  net.nodes.emplace_back(NodeKind::Regular, 0, 0, 0, 0, 1, 1, 1, 1, 1, 20.0);
  net.nodes.emplace_back(NodeKind::Regular, 1, 0, 1, 0, 1, 1, 1, 1, 1, 20.0);
  const double G = 5;
  // The conduction link names its neighbour by index, while the imposed links carry target -1 and
  // their own temperature; node 1 mirrors node 0 with CondW back to index 0.
  net.nodes[0].links = {{LinkKind::ConnT, LinkName::CondE, G, 1, -273.15}, {LinkKind::ImpH, LinkName::ImptE, G, -1, 0.0}};
  net.nodes[1].links = {{LinkKind::ConnT, LinkName::CondW, G, 0, -273.15}, {LinkKind::ImpH, LinkName::ImptI, G, -1, 100.0}};
  // Fields in declaration order: tolerance 1e-8, the given sweep limit and relaxation, and the
  // residual check on with tolerance 0.01.
  net.settings = SolverSettings{1e-8, maxIterations, relaxation, true, 0.01};
  return net;
}

TEST(Solver, TwoNodesBetweenTwoTemperatures) {
  for (double w : {1.0, 1.5, 2.5, -1.0}) {  // 2.5 is taken as 1.99, -1 as 0.01
    // The sweep limit is raised to 200000 so that even the slowest factor in the list reaches the
    // tolerance; any printed fault would make the captured output non-empty.
    FhtNetwork net = TwoNodes(w, 200000);
    testing::internal::CaptureStdout();
    net.SolveNetwork();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NEAR(net.nodes[0].t, 100.0 / 3, 1e-4) << w;
    EXPECT_NEAR(net.nodes[1].t, 200.0 / 3, 1e-4) << w;
    EXPECT_EQ(out, "") << w;
  }
}

TEST(Solver, FaultsArePrintedAndTheSolveGoesOn) {
  struct Case {
    const char* what;
    void (*spoil)(FhtNetwork&);
    std::vector<std::string> lines;
  } cases[] = {
      {"sweeps run out", [](FhtNetwork& n) { n.settings.maxIterations = 2; }, {"ERROR - The solution has not converged"}},
      {"link to no node",
       [](FhtNetwork& n) { n.nodes[0].links.push_back({LinkKind::ConnT, LinkName::CondN, 1, -1, -273.15}); },
       {"ERROR - _RefnThNode is not compatible with Kind"}},
      {"imposed flow on a node",
       [](FhtNetwork& n) { n.nodes[0].links.push_back({LinkKind::ImpQ, LinkName::QN, 1, 1, -273.15}); },
       {"ERROR - _RefnThNode is not compatible with Kind"}},
      {"a node without links",
       [](FhtNetwork& n) { n.nodes.emplace_back(NodeKind::Regular, 2, 0, 2, 0, 1, 1, 1, 1, 1, 7.0); },
       {"ERROR - Pivoting had not success", "ERROR - Diagonal elements equal to 0 are present"}},
  };
  // Each case spoils a fresh two-node network, so one fault never carries into the next case.
  for (const Case& k : cases) {
    FhtNetwork net = TwoNodes(1.0);
    // Two sweeps cannot reach 1e-8; a conduction link with target -1 and an imposed flow with a
    // target are refused by kind; a third node with no links gives a row with nothing on its
    // diagonal, so two lines are expected.
    k.spoil(net);
    testing::internal::CaptureStdout();
    net.SolveNetwork();
    const std::string out = testing::internal::GetCapturedStdout();
    for (const std::string& line : k.lines) EXPECT_EQ(Count(out, line + "\n"), 1) << k.what << ": " << out;
    // Even after a printed fault, the solve must leave a finite temperature in every node.
    for (const FhtNode& n : net.nodes) EXPECT_TRUE(std::isfinite(n.t)) << k.what;
  }
}

// Between the breaks at 0 and at to, the axis is cut into equal cells whose widths add up to to: 2
// x 0.01 = 0.02, 3 x 0.01 = 0.03, 3 x 0.0025 = 0.0075 and 2 x 0.0075 = 0.015.
TEST(Grid, AxisCellsAndBreaks) {
  struct Case {
    double to, step;
    int cells;
    double width;
  } cases[] = {{0.02, 0.015, 2, 0.01}, {0.03, 0.015, 3, 0.01}, {0.0075, 0.003, 3, 0.0025}, {0.015, 0.015, 2, 0.0075}};
  for (const Case& k : cases) {
    FhtFloorModel m;
    m.AddGridBreak(0, 0.015, 0);
    m.AddGridBreak(k.to, k.step, 0);
    m.AddGridBreak(k.to + 1e-5, 0.003, 0);  // within the tolerance: no break
    m.MeshAxis(0);
    // ASSERT ends the case before the width loop when the count is wrong.
    ASSERT_EQ(m.axis[0].width.size(), static_cast<size_t>(k.cells)) << k.to;
    for (double w : m.axis[0].width) EXPECT_NEAR(w, k.width, 1e-12) << k.to;
  }
  // Coordinate index 2 on the break and -1 on the mesh are both out of range; each prints the
  // bounds line once and nothing else may be printed.
  FhtFloorModel m;
  testing::internal::CaptureStdout();
  m.AddGridBreak(0.1, 0.003, 2);
  m.MeshAxis(-1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR - _nCoord is out of bounds\nERROR - _nCoord is out of bounds\n");
}

// A screed floor: 10 mm finish, 60 mm screed with the pipes 45 mm deep, 150 mm concrete.
FhtFloorModel ScreedFloor(double spacing) {
  // Layers are given top down as thickness, lambda, density and heat capacity, 0.22 m in all; the
  // pipe at 0.045 m lies 35 mm into the screed.
  FhtFloorModel m;
  m.AddLayer(0.01, 0.2, 1200, 1400);
  m.AddLayer(0.06, 1.4, 2000, 1000);
  m.AddLayer(0.15, 1.7, 2300, 900);
  // Arguments read as spacing, depth, outside diameter 0.02 m, wall 0.002 m and wall conductivity
  // 0.35, the same numbers the plug-in test sets on its FloorHt fields.
  m.SetPipe(spacing, 0.045, 0.02, 0.002, 0.35);
  m.area = 40;
  m.circuits = 4;
  m.dt = 1800;
  return m;
}

TEST(Grid, PipeLevelResistanceFromTheHeatAroundOnePipe) {
  EXPECT_NEAR(ScreedFloor(0.15).pipeSquare, 0.0177, 1e-12);
  // previous starts at 0, so the first spacing only has to give a positive rt.
  double previous = 0;
  for (double spacing : {0.1, 0.15, 0.25, 0.3}) {
    FhtFloorModel m = ScreedFloor(spacing);
    testing::internal::CaptureStdout();
    m.BuildGrid();
    m.PipeResistanceGrid();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << spacing;
    // The half cell's heat: what the two surfaces give is what the pipe takes.
    double qp = 0, qs = 0;
    for (const FhtNode& n : m.net.nodes)
      for (const FhtLink& l : n.links) {
        if (l.kind != LinkKind::ImpH) continue;
        const double into = (l.temperature - n.t) * l.value;
        if (l.name == LinkName::ImptI || l.name == LinkName::ImptE)
          qs += into;
        else
          qp -= into;
      }
    EXPECT_NEAR(qp, qs, 1e-3 * qs) << spacing;
    // Pipes farther apart: a larger resistance between water and pipe level.
    EXPECT_GT(m.rt, previous) << spacing;
    EXPECT_LT(m.rt, 0.5) << spacing;
    previous = m.rt;
  }
}

// A 15 mm spacing is less than the 20 mm pipe, a 5 mm depth leaves less than the 10 mm radius
// above the pipe, and 225 mm lies beyond the floor's 220 mm.
TEST(Grid, APipeThatDoesNotFitIsRefused) {
  struct Case {
    const char* what;
    double spacing, depth;
  } cases[] = {{"pipes closer than their size", 0.015, 0.045}, {"pipes in the surface", 0.15, 0.005},
               {"pipes at the far side", 0.15, 0.225}};
  for (const Case& k : cases) {
    FhtFloorModel m = ScreedFloor(k.spacing);
    m.pipeDepth = k.depth;
    testing::internal::CaptureStdout();
    m.BuildGrid();
    m.PipeResistanceGrid();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR - The ThermalResistance can not be calculated.\n") << k.what;
    // A refusal prints that one line and leaves rt at 0.
    EXPECT_EQ(m.rt, 0) << k.what;
  }
}

// size1 and size2 are read as a plate's thickness and conductivity, as the case comments state;
// only 1 mm of 200 W/mK, product 0.2, is accepted.
TEST(Plate, FormulaAndItsRefusals) {
  struct Case {
    double size1, size2;
    bool refused;
  } cases[] = {{0.0005, 10, true},     // 0.5 mm of 10 W/mK
               {0.001, 200, false},
               {0.002, 15, true},      // below ten times the concrete's 1.7 W/mK
               {0.00004, 200, true}};  // product 0.008
  for (const Case& k : cases) {
    FhtFloorModel m = ScreedFloor(0.15);
    m.size1 = k.size1;
    m.size2 = k.size2;
    testing::internal::CaptureStdout();
    m.PipeResistanceG();
    const std::string out = testing::internal::GetCapturedStdout();
    // An accepted plate may print anything except the exact refusal line.
    EXPECT_EQ(out == "ERROR - The ThermalResistance can not be calculated.\n", k.refused) << k.size1 << " " << k.size2;
    if (k.refused)
      EXPECT_EQ(m.rt, 0);
    else
      EXPECT_GT(m.rt, 0);
  }
  // The fin half width u of 0.15 m spacing and 20 mm pipes is 65 mm: a thicker plate spreads
  // better.
  FhtFloorModel thin = ScreedFloor(0.15), thick = ScreedFloor(0.15);
  // Both plates use 200 W/mK, so only the thickness differs between the two results.
  thin.size1 = 0.001, thin.size2 = 200;
  thick.size1 = 0.004, thick.size2 = 200;
  thin.PipeResistanceG();
  thick.PipeResistanceG();
  EXPECT_LT(thick.rt, thin.rt);
}

// Two 50 mm layers put nodes at their midpoints, 0.025 and 0.075 m; a pipe depth strictly inside
// the floor adds a pipe-level node at that depth, in depth order, while 0 and 0.1 m, the floor's
// two faces, add none and leave pipeNode at -1. At 0.02 m the pipe node comes first, at index 0.
TEST(LayerNetwork, NodesAroundThePipeLevel) {
  struct Case {
    double depth;
    std::vector<double> y;
    int pipe;
  } cases[] = {{0.05, {0.025, 0.05, 0.075}, 1}, {0.0, {0.025, 0.075}, -1}, {0.1, {0.025, 0.075}, -1}, {0.02, {0.02, 0.025, 0.075}, 0}};
  for (const Case& k : cases) {
    FhtFloorModel m;
    m.AddLayer(0.05, 1.4, 2000, 1000);
    m.AddLayer(0.05, 1.4, 2000, 1000);
    m.SetPipe(0.15, k.depth, 0.02, 0.002, 0.35);
    m.area = 10;
    m.BuildLayerNodes(20);
    ASSERT_EQ(m.net.nodes.size(), k.y.size()) << k.depth;
    for (size_t i = 0; i < k.y.size(); ++i) {
      EXPECT_NEAR(m.net.nodes[i].y, k.y[i], 1e-12) << k.depth;
      // Only the node at index pipe may have the PipeLevel kind.
      EXPECT_EQ(m.net.nodes[i].kind == NodeKind::PipeLevel, static_cast<int>(i) == k.pipe) << k.depth;
    }
    EXPECT_EQ(m.net.pipeNode, k.pipe) << k.depth;
  }
}

TEST(LayerNetwork, StepExchangesHeatWithTheWater) {
  // Large area per flow: the water leaves at the floor's temperature, G -> m cp.
  FhtFloorModel big = ScreedFloor(0.15);
  big.rt = 0.05;
  big.area = 1e6;
  // 418.7 W/K is 0.1 kg/s times 4187 J/kgK; with no flow the conductance is exactly 0.
  EXPECT_NEAR(big.WaterConductance(35, 0.1), 418.7, 1e-6);
  EXPECT_EQ(big.WaterConductance(35, 0), 0);

  struct Case {
    const char* what;
    double q0, supply;
    int sign;  // of the heat to the circuit
  } cases[] = {
      {"all at one temperature", 0, 22, 0},
      {"warm water", 0, 35, -1},
      {"cold water", 0, 16, 1},
      {"warm room above, water at the floor's temperature", 2000, 22, 1},
  };
  for (const Case& k : cases) {
    FhtFloorModel m = ScreedFloor(0.15);
    m.rt = 0.05;
    // The layer nodes start at 22 degC, so 22 degC water with no load moves no heat, while 35 and
    // 16 degC water drive the heat to the circuit below -1 and above 1.
    m.BuildLayerNodes(22);
    testing::internal::CaptureStdout();
    m.StepLayerModel(k.q0, 0, k.supply, 0.2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << k.what;
    if (k.sign == 0)
      EXPECT_NEAR(m.heat, 0, 1e-6) << k.what;
    else
      EXPECT_GT(m.heat * k.sign, 1.0) << k.what;
    // The pipe level lies between the water and the floor it started from.
    const double tp = m.net.nodes[static_cast<size_t>(m.net.pipeNode)].t;
    // With the room load the water is at the start temperature, so (tp - 22) * (22 - tp) can never
    // be positive; a positive product means tp lies strictly between 22 and the supply.
    if (k.sign != 0 && k.q0 == 0) {
      EXPECT_GT((tp - 22) * (k.supply - tp), 0) << k.what;
    }
  }
}

}  // namespace
}  // namespace fht

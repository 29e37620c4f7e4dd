// The air-flow network: its structure and listing, the elimination, and the flows it solves
// for stack and wind against hand formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "natvent.h"
#include "network.h"
#include "qorn5/qorn5.h"
#include "qorn5/simobject.h"

namespace {

using nv::Network;
using nv::Opening;
using nv::Zone;

struct Building {
  Network net;
  Kappa outdoor{TX(10, 0.005)};
  std::vector<std::unique_ptr<Kappa>> airs;
  int objects = 0;

  Zone& AddZone(const std::string& name, double t) {
    airs.push_back(std::make_unique<Kappa>(TX(t, 0.005)));
    auto z = std::make_unique<Zone>();
    z->name = name;
    z->air = airs.back().get();
    net.zones.push_back(std::move(z));
    net.outdoorAir = &outdoor;
    return *net.zones.back();
  }
  // An open opening of `area` m2 at `height` m; `other` null leads outdoors.
  Opening& Add(Zone& z, const std::string& name, double height, double area, Zone* other = nullptr,
               const void* object = nullptr, double cp = 0) {
    Opening& o = net.AddOpening(z);
    o.name = name;
    o.object = object ? object : &o;
    o.other = other;
    o.height = height;
    o.area = area;
    o.cd = 0.6;
    o.cpValue = cp;
    return o;
  }
  std::vector<std::string> listing;
  bool Build() {
    listing.clear();
    const nv::LogSink sink = [this](const std::string& l) { listing.push_back(l); };
    const bool ok = net.Build(&sink);
    net.FitArrays(true);
    return ok;
  }
};

// Two zones joined by a door, each with a window outdoors.
struct TwoZones : Building {
  int door = 0;
  TwoZones(bool doorOpen) {
    Zone& a = AddZone("West", 24);
    Zone& b = AddZone("East", 22);
    Add(a, "WestWindow", 1.5, 1.0);
    if (doorOpen) Add(a, "Door", 1.0, 1.6, &b, &door);
    Add(b, "EastWindow", 1.5, 1.0);
    if (doorOpen) Add(b, "Door", 1.0, 1.6, &a, &door);
  }
};

TEST(Network, TwoZonesWithADoorListing) {
  TwoZones t(true);
  ASSERT_TRUE(t.Build());
  EXPECT_EQ(t.net.nodes.size(), 9u);
  EXPECT_EQ(t.net.arches.size(), 9u);
  EXPECT_EQ(t.net.loops.size(), 1u);
  EXPECT_EQ(t.net.multizones, 2);
  EXPECT_EQ(t.net.unknowns, 3);
  const std::vector<std::string> expected = {
      "Nodes:",
      "0: Outdoor (outside)",
      "1: West (zone)",
      "2: WestWindow(0) (ext_opening)",
      "3: WestWindow(1) (ext_opening)",
      "4: Door(0) (int_opening)",
      "5: Door(1) (int_opening)",
      "6: East (zone)",
      "7: EastWindow(0) (ext_opening)",
      "8: EastWindow(1) (ext_opening)",
      "Arches:",
      "0: EastWindow(1) - Outdoor (external)",
      "1: EastWindow(0) - EastWindow(1) (ext_opening)",
      "2: East - EastWindow(0) (internal)",
      "3: Door(1) - East (internal)",
      "4: Door(0) - Door(1) (int_opening)",
      "5: West - Door(0) (internal)",
      "6: WestWindow(1) - Outdoor (external)",
      "7: WestWindow(0) - WestWindow(1) (ext_opening)",
      "8: West - WestWindow(0) (internal)",
      "Loop 1:",
      "0: WestWindow(1)",
      "1: WestWindow(0)",
      "2: West",
      "3: Door(0)",
      "4: Door(1)",
      "5: East",
      "6: EastWindow(0)",
      "7: EastWindow(1)",
      "8: Outdoor",
      "9: WestWindow(1)",
      "Multizone (2 zones, 3 openings)",
      "West (multizone)",
      "  WestWindow - 0 (1) 0",
      "  Door - 1 (1) 0",
      "East (multizone)",
      "  EastWindow - 2 (1) 0",
      "  Door - 1 (-1) 0",
  };
  EXPECT_EQ(t.listing, expected);
}

TEST(Network, Solvability) {
  struct Case {
    const char* what;
    void (*make)(Building&);
    bool solvable;
    int loops, multizones, unknowns;
  } cases[] = {
      {"door closed: two single-window zones",
       [](Building& b) {
         Zone& a = b.AddZone("A", 24);
         Zone& c = b.AddZone("B", 24);
         b.Add(a, "WA", 1, 1);
         b.Add(c, "WB", 1, 1);
       },
       false, 0, 0, 0},
      {"one zone, one window",
       [](Building& b) { b.Add(b.AddZone("A", 24), "W", 1, 1); }, false, 0, 0, 0},
      {"one zone, two windows",
       [](Building& b) {
         Zone& a = b.AddZone("A", 24);
         b.Add(a, "W1", 0.5, 1);
         b.Add(a, "W2", 2.5, 1);
       },
       true, 1, 1, 2},
      {"a door whose other side has no record leaves the network",
       [](Building& b) {
         Zone& a = b.AddZone("A", 24);
         Zone& c = b.AddZone("B", 24);
         b.Add(a, "W1", 0.5, 1);
         b.Add(a, "Door", 1, 1.6, &c);
         b.Add(c, "W2", 2.5, 1);
       },
       false, 0, 0, 0},
      {"no zone at all", [](Building&) {}, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Building b;
    c.make(b);
    EXPECT_EQ(b.Build(), c.solvable) << c.what;
    EXPECT_EQ(int(b.net.loops.size()), c.loops) << c.what;
    EXPECT_EQ(b.net.multizones, c.multizones) << c.what;
    EXPECT_EQ(b.net.unknowns, c.unknowns) << c.what;
    const std::string summary =
        "Multizone (" + std::to_string(c.multizones) + " zones, " + std::to_string(c.unknowns) + " openings)";
    EXPECT_NE(std::find(b.listing.begin(), b.listing.end(), summary), b.listing.end()) << c.what;
  }
}

TEST(Network, GaussJordan) {
  struct Case {
    std::vector<double> m, b, x;
    bool ok;
  } cases[] = {
      {{2, 0, 0, 4}, {2, 8}, {1, 2}, true},
      {{0, 1, 1, 0}, {3, 5}, {5, 3}, true},                        // needs a row swap
      {{1, 2, 3, 0, 1, 4, 5, 6, 0}, {14, 14, 17}, {1, 2, 3}, true},  // full pivoting
      {{1, 2, 2, 4}, {1, 2}, {}, false},                           // singular
      {{1e-6}, {1}, {}, false},
  };
  for (auto& c : cases) {
    const int n = int(c.b.size());
    std::vector<int> marks(n);
    EXPECT_EQ(nv::GaussJordanSolve(c.m, c.b, marks, n), c.ok);
    if (!c.ok) continue;
    for (int k = 0; k < n; ++k) EXPECT_NEAR(c.b[k], c.x[k], 1e-9) << k;
  }
}

// Flow into the zone through an opening.
double Inflow(const Opening& o) { return o.inflow[o.side]; }

TEST(Flows, StackFlowOfTwoEqualOpenings) {
  for (double h : {1.0, 2.5, 6.0}) {
    for (double inside : {22.0, 30.0}) {
      Building b;
      b.outdoor = Kappa(TX(10, 0.005));
      Zone& z = b.AddZone("Hall", inside);
      Opening& low = b.Add(z, "Low", 0, 0.5);
      Opening& high = b.Add(z, "High", h, 0.5);
      ASSERT_TRUE(b.Build());
      ASSERT_TRUE(b.net.SolveFlows({1e-6, 100}));
      // Warm air leaves at the top, cold air enters at the bottom; the mass balances, so the
      // volumes differ by the densities and their mean is the formula's at the mean temperature.
      const double T = (inside + 10) / 2 + 273.15;
      const double q = 0.6 * 0.5 * std::sqrt(9.81 * h * (inside - 10) / T);
      EXPECT_GT(Inflow(low), 0);
      EXPECT_LT(Inflow(high), 0);
      EXPECT_NEAR((Inflow(low) - Inflow(high)) / 2, q, 0.02 * q) << h << " " << inside;
      EXPECT_NEAR(Inflow(low) * b.outdoor.air.Rho(), -Inflow(high) * z.air->air.Rho(), 1e-5);
    }
  }
}

// A stratified zone (20 degC at the floor, 30 degC under the ceiling) drives a stack flow
// between those of mixed zones at the two temperatures; without a gradient it is the mixed one.
TEST(Flows, StratifiedZone) {
  auto flow = [](double floor, double ceiling, double kappa) {
    Building b;
    Zone& z = b.AddZone("Hall", ceiling);
    z.air->kappa = kappa;
    z.air->Tin = floor;
    Opening& low = b.Add(z, "Low", 0, 0.5);
    Opening& high = b.Add(z, "High", 3, 0.5);
    low.relHeight[0] = low.relHeight[1] = 0;
    high.relHeight[0] = high.relHeight[1] = 1;
    EXPECT_TRUE(b.Build());
    EXPECT_TRUE(b.net.SolveFlows({1e-6, 100}));
    return Inflow(low);
  };
  const double cold = flow(20, 20, 1), warm = flow(30, 30, 1), layered = flow(20, 30, 0.5);
  EXPECT_GT(layered, cold);
  EXPECT_LT(layered, warm);
  EXPECT_NEAR(flow(25, 25, 0.5), flow(25, 25, 1), 1e-9);
}

TEST(Flows, WindOnOneSideDrivesFlowThroughTheZone) {
  double last = 0;
  for (double v : {1.0, 2.0, 4.0, 8.0}) {
    Building b;
    b.outdoor = Kappa(TX(20, 0.005));
    b.net.windSpeed = v;
    Zone& z = b.AddZone("Hall", 20);
    Opening& windward = b.Add(z, "Windward", 1.5, 1, nullptr, nullptr, 0.6);
    b.Add(z, "Leeward", 1.5, 1, nullptr, nullptr, 0.0);
    ASSERT_TRUE(b.Build());
    ASSERT_TRUE(b.net.SolveFlows({1e-6, 100}));
    EXPECT_GT(Inflow(windward), last) << v;
    // Cross flow: dp = 0.6 rho v2/2 over two equal openings in series.
    const double q = 0.6 * 1.0 * v * std::sqrt(0.6 / 2);
    EXPECT_NEAR(Inflow(windward), q, 0.02 * q) << v;
    last = Inflow(windward);
  }
}

TEST(Flows, OneIterationRelaxesHalfWayFromOne) {
  Building b;
  Zone& z = b.AddZone("Hall", 30);
  Opening& low = b.Add(z, "Low", 0, 0.5);
  Opening& high = b.Add(z, "High", 3, 0.5);
  ASSERT_TRUE(b.Build());
  ASSERT_TRUE(b.net.SolveFlows({0.01, 1}));
  // From the estimates 1.0 (both out of the zone, so the zone's air is upstream) the linear
  // system has the solution s out at the top and s in at the bottom, with
  // 2 a s = 9.82 h (rho_o - rho_i) and a = rho_i / 2 / (Cd A)^2.
  const double rhoO = b.outdoor.air.Rho(), rhoI = z.air->air.Rho();
  const double a = rhoI * 0.5 / (0.3 * 0.3);
  const double s = 9.82 * 3 * (rhoO - rhoI) / (2 * a);
  EXPECT_NEAR(high.absFlow, 0.5 * (1 + s), 1e-12);
  EXPECT_NEAR(low.absFlow, 0.5 * (1 - s), 1e-12);
  EXPECT_LT(Inflow(high), 0);
}

TEST(Flows, EqualHeightsWithoutWindDecayTowardZero) {
  Building b;
  Zone& z = b.AddZone("Hall", 25);
  b.Add(z, "A", 1, 1);
  b.Add(z, "B", 1, 1);
  ASSERT_TRUE(b.Build());
  ASSERT_TRUE(b.net.SolveFlows({0.01, 32}));
  // 1.0 halves every iteration until the change (the value before it) is not above 0.01:
  // 1/256 after 8.
  EXPECT_EQ(b.net.lastIterations, 8);
  EXPECT_NEAR(std::fabs(b.net.x[0]), 1.0 / 256, 1e-12);
}

TEST(Settings, JetSpreadingFactor) {
  nv::NvModel m;
  EXPECT_NEAR(m.settings.airFactor, std::tan(33 * 3.141592654 / 180), 1e-9);
  Qorn5Default d;
  d.Angle = 33;
  m.SetDefaults(d);
  EXPECT_NEAR(m.settings.airFactor, 0.3247, 5e-5);
}

TEST(Convection, Coefficients) {
  struct Case {
    int kind;
    bool stable;
    double dT, Lv, Lh;
    bool alamdari;
    double h;
  } cases[] = {
      {1, false, 2, 3.43, 3.43, false, 1.31 * std::pow(2, 0.33)},  // wall 3 x 4 m
      {1, false, 0.1, 1.0, 1.0, false, 1.42 * std::pow(0.1, 0.25)},
      {2, true, 2, 0, 2, false, 0.59 * std::pow(1.0, 0.25)},
      {3, false, 2, 0, 4, false, 1.52 * std::pow(2, 0.33)},
      {3, false, 0.001, 0, 4, false, 1.32 * std::pow(0.001 / 4, 0.25)},
      {2, true, 2, 0, 2, true, 0.6 * std::pow(0.5, 0.2)},
      {1, false, 2, 3, 3, true, std::pow(std::pow(1.5 * std::pow(2 / 3.0, 0.25), 6) + std::pow(1.23 * std::cbrt(2), 6), 1 / 6.0)},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(nv::SurfaceCoefficient(c.kind, c.stable, c.dT, c.Lv, c.Lh, c.alamdari), c.h, 1e-9)
        << c.kind << " " << c.dT;
  // No difference or no length gives a finite, positive coefficient.
  for (int kind : {1, 2, 3})
    for (double L : {0.0, 2.0}) {
      const double h = nv::SurfaceCoefficient(kind, false, 0.0, L, L, false);
      EXPECT_TRUE(std::isfinite(h) && h > 0) << kind << " " << L;
    }
}

}  // namespace

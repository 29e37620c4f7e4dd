#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "qorn5/exchange.h"

namespace {

ExchangeSurface Surf(int kind, double area, double a, double r, double t, int group = -1) {
  ExchangeSurface s;
  s.kind = kind;
  s.area = area;
  s.a = a;
  s.r = r;
  s.t = t;
  s.group = group;
  return s;
}

double ResultTotal(const ExchangeResult& r) {
  return r.toAir + r.absorbedSides + r.absorbedOpenings + r.passedOut + r.passedZones;
}

TEST(Exchange, NoReflectionTakesWhereItArrives) {
  std::vector<ExchangeSurface> s = {Surf(0, 2, 1, 0, 0), Surf(0, 3, 1, 0, 0), Surf(1, 1, 0.2, 0, 0.8)};
  ExchangeSystem sys;
  ASSERT_TRUE(sys.SetupFromAreas(s, 0.0));
  for (int c = 0; c < 3; ++c)
    for (int j = 0; j < 3; ++j) EXPECT_DOUBLE_EQ(sys.G[c * 3 + j], c == j ? 1.0 : 0.0);
}

TEST(Exchange, AreaWeightsWithGroupsAndZeroShares) {
  // Surface 2 belongs to surface 0's group (an opening in it): they never see each other.
  std::vector<ExchangeSurface> s = {Surf(0, 4, 0, 0, 0), Surf(0, 6, 0, 0, 0), Surf(1, 1, 0, 0, 0, 0)};
  const auto W = AreaWeights(s);
  EXPECT_DOUBLE_EQ(W[0 * 3 + 1], 1.0);
  EXPECT_DOUBLE_EQ(W[0 * 3 + 2], 0.0);
  EXPECT_DOUBLE_EQ(W[1 * 3 + 0], 0.8);
  EXPECT_DOUBLE_EQ(W[1 * 3 + 2], 0.2);
  EXPECT_DOUBLE_EQ(W[2 * 3 + 1], 1.0);
  // All shares zero: G falls back to plain area weights.
  ExchangeSystem sys;
  sys.SetupFromAreas(s, 0.0);
  for (int c = 0; c < 3; ++c) {
    EXPECT_DOUBLE_EQ(sys.G[c * 3 + 0], 4.0 / 11);
    EXPECT_DOUBLE_EQ(sys.G[c * 3 + 2], 1.0 / 11);
  }
  // A row index beyond the surfaces answers the normalised areas.
  const auto beyond = AreaWeightedRow(s, 7);
  EXPECT_DOUBLE_EQ(beyond[1], 6.0 / 11);
  const auto wa = WeightedAreas({1.0, 0.5}, s);
  EXPECT_DOUBLE_EQ(wa[0], 4.0 / 7);
  EXPECT_DOUBLE_EQ(wa[2], 0.0);
}

TEST(Exchange, SingularSystemFallsBackToPlainWeights) {
  // Two perfect mirrors seeing each other only; a third surface absorbs but nothing reaches it.
  std::vector<ExchangeSurface> s = {Surf(0, 1, 0, 1, 0), Surf(0, 1, 0, 1, 0), Surf(0, 2, 1, 0, 0)};
  std::vector<double> M = {0, 1, 0, 1, 0, 0, 0.5, 0.5, 0};
  ExchangeSystem sys;
  sys.Setup(s, 0.0, M);
  for (int j = 0; j < 3; ++j) EXPECT_DOUBLE_EQ(sys.G[j], s[j].area / 4.0);
}

// Random closed zones: whatever starts (direct or diffuse) ends in the air, absorbed or passed.
TEST(Exchange, DistributionConservesEnergy) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> U(0.0, 1.0);
  for (int trial = 0; trial < 20; ++trial) {
    const int n = 3 + trial % 5;
    std::vector<ExchangeSurface> s;
    for (int i = 0; i < n; ++i) {
      const double a = 0.05 + 0.9 * U(rng);
      const double t = i == n - 1 ? (1 - a) * U(rng) : 0.0;
      s.push_back(Surf(i == n - 1 ? 2 : 0, 0.5 + 5 * U(rng), a, 1 - a - t, t));
    }
    std::vector<double> M(n * n);
    for (int c = 0; c < n; ++c)
      for (int i = 0; i < n; ++i) M[c * n + i] = c == i ? 0 : U(rng) * s[i].area;
    ExchangeSystem sys;
    ASSERT_TRUE(sys.Setup(s, 0.1 * (trial % 3), M));
    std::vector<double> d(n), q(n);
    std::vector<unsigned char> flags(n, 0);
    flags[n - 1] = static_cast<unsigned char>(trial % 2);
    double in = 0;
    for (int i = 0; i < n; ++i) {
      d[i] = 100 * U(rng);
      q[i] = 50 * U(rng);
      in += d[i] + q[i];
    }
    ExchangeResult r;
    sys.Distribute(d.data(), q.data(), flags.data(), r);
    EXPECT_NEAR(ResultTotal(r), in, 1e-9 * in) << "trial " << trial;
  }
}

// Two zones, each a dark side and a hole to the other zone. A hole sends the share q of what
// leaves it back onto itself, so what crosses decays by q per pass: the pass count is the
// smallest k with q^(k-1) <= tolerance, plus nothing else.
struct TwoZones {
  std::vector<ExchangeSurface> s = {Surf(0, 10, 1, 0, 0), Surf(2, 1, 0, 0, 1)};
  ExchangeSystem a, b;
  explicit TwoZones(double q) {
    const std::vector<double> M = {0, 1, 1 - q, q};
    a.Setup(s, 0.0, M);
    b.Setup(s, 0.0, M);
  }
};

TEST(Exchange, CrossZoneSolveFollowsGeometricSeries) {
  const double q = 0.3, tol = 1e-9, source = 100;
  TwoZones z(q);
  std::vector<const ExchangeSystem*> sys = {&z.a, &z.b};
  std::vector<std::vector<double>> src = {{0, source}, {0, 0}};
  std::vector<ShortWaveLink> links = {{0, 1, 1, 1}, {1, 1, 0, 1}};
  ExchangeSolution sol;
  ASSERT_TRUE(SolveShortWaveExchange(sys, src, links, tol, 1000, sol));
  const int expected = 1 + static_cast<int>(std::ceil(std::log(tol) / std::log(q)));
  EXPECT_EQ(sol.passes, expected);
  EXPECT_NEAR(sol.residual, source * std::pow(q, expected - 1), 1e-20);
  // Every pass but the last crossed a link; the first crossing is the whole source.
  const double crossed = source * (1 - std::pow(q, expected - 1)) / (1 - q);
  EXPECT_NEAR(sol.linkTotals[0] + sol.linkTotals[1], crossed, 1e-9);
  EXPECT_NEAR(sol.received[1], sol.linkTotals[0], 1e-12);
  double kept = sol.residual;
  for (const auto& r : sol.zones) kept += r.toAir + r.absorbedSides + r.absorbedOpenings + r.passedOut;
  EXPECT_NEAR(kept, source, 1e-9);

  // A tolerance of 0 runs to the cap.
  ASSERT_TRUE(SolveShortWaveExchange(sys, src, links, 0.0, 25, sol));
  EXPECT_EQ(sol.passes, 25);
}

TEST(Exchange, WithoutLinksOnePass) {
  TwoZones z(0.5);
  std::vector<const ExchangeSystem*> sys = {&z.a, &z.b};
  std::vector<std::vector<double>> src = {{30, 10}, {5, 0}};
  std::vector<std::vector<double>> dif = {{0, 0}, {7, 0}};
  ExchangeSolution sol;
  ASSERT_TRUE(SolveShortWaveExchange(sys, src, dif, {}, 1e-9, 1000, sol));
  EXPECT_EQ(sol.passes, 1);
  EXPECT_EQ(sol.residual, 0.0);
  EXPECT_NEAR(ResultTotal(sol.zones[0]), 40, 1e-12);
  EXPECT_NEAR(ResultTotal(sol.zones[1]), 12, 1e-12);
  // Bad link indexes are refused.
  EXPECT_FALSE(SolveShortWaveExchange(sys, src, {{0, 5, 1, 1}}, 1e-9, 1000, sol));
}

}  // namespace

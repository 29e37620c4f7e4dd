#pragma once
// Thermal network of nodes joined by links, and its sparse linear solver.
#include <cstdint>
#include <utility>
#include <vector>

namespace fht {

enum class LinkKind : uint8_t { ConnT, ImpH, ImpQ };
enum class LinkName : uint8_t {
  CondW, CondE, CondN, CondS,                       // to a neighbour
  ImptVps, ImptUps, ImptOps, ImptI, ImptE, Water, Inertia,  // to an imposed temperature
  QN, QS,                                           // imposed heat flows
};

struct FhtLink {
  LinkKind kind = LinkKind::ConnT;
  LinkName name = LinkName::CondW;
  double value = 0;         // W/K, or W for an imposed flow
  int target = -1;          // node index, -1 none
  double temperature = -273.15;  // of an imposed temperature
};

enum class NodeKind : uint8_t { Unset, Regular, PipeLevel };

struct FhtNode {
  FhtNode() = default;
  FhtNode(NodeKind k, int i, int j, double x, double y, double dx, double dy, double lambda, double rho,
          double c, double t0);

  NodeKind kind = NodeKind::Unset;
  int ix = 0, iy = 0;
  double x = 0, y = 0, dx = 0, dy = 0;
  double lambda = 0, rho = 0, c = 0;
  double hx = 0, hy = 0, cap = 0;  // half-conductances and capacity
  double tPrev = 0, t = 0;
  std::vector<FhtLink> links;
};

struct SolverSettings {
  double tolerance = 1e-8;
  int maxIterations = 10000;
  double relaxation = 1.0;
  bool residualCheck = true;
  double residualTolerance = 0.01;
};

// Conductance between two half-conductances in series.
inline double Series(double h1, double h2) { return 1.0 / (1.0 / h1 + 1.0 / h2); }

class FhtNetwork {
 public:
  std::vector<FhtNode> nodes;
  int pipeNode = -1;
  SolverSettings settings;

  // Assembles the system from the links, solves it from the nodes' previous temperatures and
  // stores the solution as their temperatures.
  void SolveNetwork();

  // The solver's steps, open for the tests: rows of (column, coefficient) in column order.
  using Row = std::vector<std::pair<int, double>>;
  void Assemble();
  void PivotRows();
  // True only when the residual check was made and passed.
  bool SorSolve(std::vector<double>& x) const;
  std::vector<Row>& matrix() { return a_; }
  std::vector<double>& rhs() { return b_; }

 private:
  static void Add(Row& row, int col, double v);

  int n_ = 0;
  std::vector<Row> a_, ar_;  // assembled and reordered rows
  std::vector<double> b_, br_;
  std::vector<int> colOfRow_, rowOfCol_;
  std::vector<double> x_;
};

}  // namespace fht

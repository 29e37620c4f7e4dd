/*
 * Builds and solves the linear heat balance of an FhtNetwork. Assemble turns each node's links
 * into a sparse row and a right-hand side; PivotRows moves each row onto the column of its largest
 * coefficient; SorSolve runs relaxed sweeps on the reordered system. SolveNetwork runs the three
 * in that order, starting from each node's tPrev, and writes the result into t, so all links must
 * be in place before it is called.
 */
#include "network.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "messages.h"

namespace fht {

void Print(const char* line) {
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
}

FhtNode::FhtNode(NodeKind k, int i, int j, double x_, double y_, double dx_, double dy_, double lambda_,
                 double rho_, double c_, double t0)
    : kind(k), ix(i), iy(j), x(x_), y(y_), dx(dx_), dy(dy_), lambda(lambda_), rho(rho_), c(c_) {
  // Conductances from the node's centre to its faces: dx = dy = 0.003 with lambda 1.4 gives hx =
  // 0.003·1.4/0.0015 = 2.8.
  hx = dy * lambda / (dx / 2.0);
  hy = dx * lambda / (dy / 2.0);
  cap = dx * dy * rho * c;
  tPrev = t = t0;
}

void FhtNetwork::Add(Row& row, int col, double v) {
  for (auto& e : row)
    if (e.first == col) {
      e.second += v;
      return;
    }
  // Kept in column order: a row holds a handful of entries.
  auto at = std::lower_bound(row.begin(), row.end(), col, [](const auto& e, int c) { return e.first < c; });
  row.insert(at, {col, v});
}

void FhtNetwork::Assemble() {
  n_ = static_cast<int>(nodes.size());
  a_.resize(static_cast<size_t>(n_));
  for (Row& r : a_) r.clear();
  b_.assign(static_cast<size_t>(n_), 0.0);
  // Each row reads ΣG(tj − ti) + ΣG(T − ti) + Σq = 0; a link whose target does not fit its kind
  // prints kLinkKind and is skipped.
  for (int i = 0; i < n_; ++i) {
    Row& row = a_[static_cast<size_t>(i)];
    for (const FhtLink& l : nodes[static_cast<size_t>(i)].links) {
      switch (l.kind) {
        case LinkKind::ConnT:
          if (l.target < 0 || l.target >= n_) {
            Print(msg::kLinkKind);
            break;
          }
          Add(row, l.target, l.value);
          Add(row, i, -l.value);
          break;
        case LinkKind::ImpH:
          if (l.target != -1) {
            Print(msg::kLinkKind);
            break;
          }
          Add(row, i, -l.value);
          b_[static_cast<size_t>(i)] -= l.value * l.temperature;
          break;
        case LinkKind::ImpQ:
          if (l.target != -1) {
            Print(msg::kLinkKind);
            break;
          }
          b_[static_cast<size_t>(i)] -= l.value;
          break;
      }
    }
  }
}

void FhtNetwork::PivotRows() {
  const size_t n = static_cast<size_t>(n_);
  colOfRow_.assign(n, -1);
  rowOfCol_.assign(n, -1);
  // Rows are scanned in column order, so a tie goes to the lower column; a row whose diagonal is
  // strictly largest stays on its own column.
  for (size_t r = 0; r < n; ++r) {
    double best = -1;
    for (const auto& [col, v] : a_[r])
      if (std::fabs(v) > best) {  // the first of equal magnitudes wins
        best = std::fabs(v);
        colOfRow_[r] = col;
      }
  }
  for (size_t r = 0; r < n; ++r) {
    if (colOfRow_[r] < 0)
      Print(msg::kPivot);
    else
      rowOfCol_[static_cast<size_t>(colOfRow_[r])] = static_cast<int>(r);
  }
  // If two rows pick the same column, the later one owns it and another column gets no row; that
  // column's row of ar_ stays empty.
  for (size_t c = 0; c < n; ++c)
    if (rowOfCol_[c] < 0) Print(msg::kZeroDiagonal);
  ar_.resize(n);
  for (Row& r : ar_) r.clear();
  br_.assign(n, 0.0);
  for (size_t r = 0; r < n; ++r) {
    if (colOfRow_[r] < 0) continue;
    Row& to = ar_[static_cast<size_t>(colOfRow_[r])];
    for (const auto& [col, v] : a_[r]) {
      // A later row moved onto the same place overwrites what it shares with the earlier one.
      auto at = std::find_if(to.begin(), to.end(), [c = col](const auto& e) { return e.first == c; });
      if (at != to.end())
        at->second = v;
      else
        Add(to, col, v);
    }
  }
  for (size_t c = 0; c < n; ++c)
    if (rowOfCol_[c] >= 0) br_[c] = b_[static_cast<size_t>(rowOfCol_[c])];
}

bool FhtNetwork::SorSolve(std::vector<double>& x) const {
  const SolverSettings& s = settings;
  double w = s.relaxation;
  // The relaxation factor is kept between 0.01 and 1.99.
  if (w >= 2.0) w = 1.99;
  if (w <= 0.0) w = 0.01;
  const size_t n = static_cast<size_t>(n_);
  if (x.size() != n) {
    Print(msg::kStartSize);
    x.resize(n, 0.0);
  }
  // A tolerance of DBL_MAX skips the sweeps, leaving only the check.
  if (s.tolerance < DBL_MAX) {
    double change = HUGE_VAL;
    int sweeps = 0;
    while (change > s.tolerance) {
      if (sweeps >= s.maxIterations) {
        Print(msg::kNotConverged);
        break;
      }
      change = 0;
      for (size_t i = 0; i < n; ++i) {
        double diag = 0, sum = 0;
        for (const auto& [col, v] : ar_[i]) {
          if (static_cast<size_t>(col) == i)
            diag = v;
          else
            sum += v * x[static_cast<size_t>(col)];
        }
        // A row left without a coefficient on its diagonal keeps its value.
        if (diag == 0) continue;
        // With w 1.5, diag −4, br −8, sum −4 and x 0: next = 1.5/−4 · (−8 + 4) = 1.5.
        const double next = w / diag * (br_[i] - sum) + (1.0 - w) * x[i];
        change = std::max(change, std::fabs(next - x[i]));
        x[i] = next;
      }
      ++sweeps;
    }
  }
  // Without residualCheck the result is false; a NaN residual also fails the check.
  if (!s.residualCheck) return false;
  for (size_t i = 0; i < n; ++i) {
    double r = 0;
    for (const auto& [col, v] : ar_[i]) r += v * x[static_cast<size_t>(col)];
    if (!(std::fabs(r - br_[i]) <= s.residualTolerance)) {
      Print(msg::kCheck);
      return false;
    }
  }
  return true;
}

void FhtNetwork::SolveNetwork() {
  Assemble();
  x_.resize(nodes.size());
  // The start guess is tPrev, so PipeResistanceGrid starts from the nodes' initial 50.
  for (size_t i = 0; i < nodes.size(); ++i) x_[i] = nodes[i].tPrev;
  PivotRows();
  (void)SorSolve(x_);
  for (size_t i = 0; i < nodes.size(); ++i) nodes[i].t = x_[i];
}

}  // namespace fht

/*
 * Turns one floor's layers and pipe data into a pipe-level resistance rt and a one-dimensional
 * layer network; every method reads what SetPipe and AddLayer store. Kind G gets rt from a closed
 * formula in PipeResistanceG. Other kinds get it from BuildGrid, which places breaks and meshes
 * both axes, then PipeResistanceGrid, which solves a two-dimensional node network in net and reads
 * rt off its boundary flows. BuildLayerNodes then refills net with a column of layer nodes.
 * StepLayerModel relinks and solves that column each sub-step, and WaterConductance reads rt, so
 * rt must be set first.
 */
#include "floor_model.h"

#include <algorithm>
#include <cmath>

namespace fht {

void FhtFloorModel::SetPipe(double T, double depth, double da, double wall, double wallLambda) {
  pipeDist = T;
  pipeDepth = depth;
  pipeOuter = da;
  // Side of the square hole the grid cuts out for the pipe; BuildGrid and PipeResistanceGrid size
  // their breaks and pipe cells from it.
  pipeSquare = 0.885 * da;
  pipeWall = wall;
  // A wall of half the outer diameter or more leaves pipeInner at or below 0, and both resistance
  // methods then print kPlate and set rt to 0.
  pipeInner = da - 2.0 * wall;
  pipeWallLambda = wallLambda;
}

void FhtFloorModel::AddLayer(double thickness, double lambda, double rho, double c) {
  layers.push_back({thickness, lambda, rho, c});
  totalThickness += thickness;
}

// ---- Kind G -----------------------------------------------------------------------------

void FhtFloorModel::PipeResistanceG() {
  // Layers whose centre lies above the pipe level form the upper part.
  size_t k = 0;
  // Both sums start from the same constant, 0.225, and then gain each layer's thickness over
  // lambda.
  double z = 0, ru = 0.1 + 1.0 / 8, rd = 0.1 + 1.0 / 8;
  for (const FhtLayer& l : layers) {
    // Centres grow with z, so the upper layers form a prefix and layers[k] is the first layer
    // below the pipes. With the benchmark floor at depth 0.06, the centres of the tile and the
    // three screed nodes (0.005, 0.018, 0.035, 0.052) are above it, so k = 4, the insulation.
    const bool upper = z + l.thickness / 2 < pipeDepth;
    if (upper) ++k;
    // A layer with no positive lambda adds no resistance.
    const double r = l.lambda > 0 ? l.thickness / l.lambda : 0.0;
    (upper ? ru : rd) += r;
    z += l.thickness;
  }
  rAbove = ru;
  rBelow = rd;
  const double T = pipeDist, da = pipeOuter, di = pipeInner;
  // Without a layer below the pipes the plate has nothing to spread into.
  if (k >= layers.size() || size2 < 10 * layers[k].lambda || size1 * size2 < 0.01 || !(da > 0) || !(di > 0) ||
      !(pipeWallLambda > 0)) {
    // Every failed check ends here with rt at 0, which WaterConductance then adds as no
    // resistance.
    Print(msg::kPlate);
    rt = 0;
    return;
  }
  // U adds the conductances of both sides; m grows with the plate term size1·size2 and u is half
  // the clear gap between pipes, 0.065 m for T 0.15 and da 0.02.
  const double U = 1.0 / ru + 1.0 / rd;
  const double m = std::sqrt(size1 * size2 / U);
  const double u = (T - da) / 2.0;
  const double rp = T * std::log(da / di) / (6.28 * pipeWallLambda) + 0.01 * T / da + 0.008 * (T / 2.0) / da;
  // For u much larger than m, tanh(u/m) tends to 1 and the first term becomes (T/(2m + da) − 1)/U.
  rt = (T / (2.0 * m * std::tanh(u / m) + da) - 1.0) / U + rp;
}

// ---- Kind Others: grid around one pipe --------------------------------------------------

void FhtFloorModel::AddGridBreak(double position, double step, int axisNo) {
  if (axisNo != 0 && axisNo != 1) {
    Print(msg::kAxis);
    return;
  }
  // A break within breakTolerance of an existing one is dropped, so the first step given at a
  // position wins and the order of calls in BuildGrid matters.
  auto& b = axis[axisNo].breaks;
  for (const auto& e : b)
    if (std::fabs(e.first - position) <= breakTolerance) return;
  b.push_back({position, step});
}

void FhtFloorModel::MeshAxis(int axisNo) {
  if (axisNo != 0 && axisNo != 1) {
    Print(msg::kAxis);
    return;
  }
  GridAxis& a = axis[axisNo];
  std::sort(a.breaks.begin(), a.breaks.end());
  a.centre.clear();
  a.width.clear();
  // Each gap between neighbouring breaks is split into equal cells no wider than the upper break's
  // step; the first break's own step is never used. The gap from 0 to 0.05615 with step 0.015 gets
  // 0.05615/0.015 = 3.7, truncated to 3, plus 1 gives 4 cells of 0.014.
  for (size_t k = 0; k + 1 < a.breaks.size(); ++k) {
    const double c = a.breaks[k].first, d = a.breaks[k + 1].first, sd = a.breaks[k + 1].second;
    const int count = static_cast<int>((d - c) / sd) + 1;
    const double w = (d - c) / count;
    for (int j = 0; j < count; ++j) {
      a.centre.push_back(c + (j + 0.5) * w);
      a.width.push_back(w);
    }
  }
}

namespace {

// ix is the last column left of the pipe edge, py the last row below the pipe axis, lo the last
// row at or below the pipe's lower edge and hi the first row above its upper edge; InsidePipe
// marks the cells between them, which get no node.
struct GridMarks {
  int nx = 0, ny = 0, ix = -1, py = -1, lo = -1, hi = -1;
  bool InsidePipe(int i, int r) const { return i > ix && r > lo && r < hi; }
};

}  // namespace

void FhtFloorModel::BuildGrid() {
  net.nodes.clear();
  net.pipeNode = -1;
  for (GridAxis& a : axis) a = GridAxis{};
  // y runs from surface 1, so the pipe axis sits at yp = H − depth.
  const double T = pipeDist, s = pipeSquare, H = totalThickness, yp = H - pipeDepth;

  // Layer resistances on either side of the pipe level, walking up from surface 1.
  rAbove = rBelow = 0;
  double y = 0;
  for (auto l = layers.rbegin(); l != layers.rend(); ++l) {
    const double lo = y, hi = y + l->thickness;
    // A layer that straddles yp is split between the two sums; unlike PipeResistanceG, no constant
    // is added.
    const double above = std::max(0.0, hi - std::max(lo, yp)), below = std::max(0.0, std::min(hi, yp) - lo);
    if (l->lambda > 0) {
      rAbove += above / l->lambda;
      rBelow += below / l->lambda;
    }
    y = hi;
  }

  const double fine = fineStep, coarse = coarseStep;
  // f and g are the margins of coarse cells kept before the pipe edges, at most 0.01 and small
  // enough to fit between pipe and floor.
  const double f = std::min(0.01, (T - s) / 4.0);
  const double g = std::min({0.01, (pipeDepth - s / 2.0) / 2.0, (yp - s / 2.0) / 2.0});
  AddGridBreak(0, coarse, 0);
  // The strip runs from x = 0, midway between pipes, to T/2, the pipe's centre line, so the pipe
  // cells cover half the square.
  AddGridBreak((T - s) / 2.0 - f, coarse, 0);
  AddGridBreak((T - s) / 2.0, fine, 0);
  AddGridBreak(T / 2.0, fine, 0);

  AddGridBreak(0, coarse, 1);
  y = 0;
  for (auto l = layers.rbegin(); l != layers.rend(); ++l) {
    y += l->thickness;
    // Layer tops within g of the pipe band get the fine step; the 1e-5 keeps a top exactly at the
    // band's upper margin fine.
    const bool near = y > yp - s / 2.0 - g && y <= yp + s / 2.0 + g + 1e-5;
    AddGridBreak(y, near ? fine : coarse, 1);
  }
  AddGridBreak(yp - s / 2.0 - g, coarse, 1);
  for (double b : {yp - s / 2.0, yp, yp + s / 2.0, yp + s / 2.0 + g}) AddGridBreak(b, fine, 1);
  MeshAxis(0);
  MeshAxis(1);
}

void FhtFloorModel::PipeResistanceGrid() {
  const double T = pipeDist, s = pipeSquare, H = totalThickness, yp = H - pipeDepth;
  const GridAxis &ax = axis[0], &ay = axis[1];
  GridMarks m;
  m.nx = static_cast<int>(ax.centre.size());
  m.ny = static_cast<int>(ay.centre.size());
  for (int i = 0; i < m.nx; ++i)
    if (ax.centre[static_cast<size_t>(i)] < (T - s) / 2.0) m.ix = i;
  for (int r = 0; r < m.ny; ++r) {
    const double c = ay.centre[static_cast<size_t>(r)];
    if (c < yp) m.py = r;
    if (c <= yp - s / 2.0) m.lo = r;
    if (m.hi < 0 && c > yp + s / 2.0) m.hi = r;
  }
  // The pipe needs at least one row below and one above it, and a column on each side of its edge.
  const bool shaped = m.nx > 0 && m.ny > 0 && m.ix >= 0 && m.lo >= 0 && m.hi > m.lo && m.ix + 1 < m.nx;
  // A pipe that does not fit between the pipes or inside the floor leaves no grid to solve.
  if (!shaped || !(T > s) || !(pipeDepth > s / 2.0) || !(yp > s / 2.0) || !(pipeInner > 0) ||
      !(pipeWallLambda > 0)) {
    Print(msg::kPlate);
    rt = 0;
    return;
  }

  // Nodes row by row from surface 1, each with the layer that holds its centre.
  std::vector<int> index(static_cast<size_t>(m.nx * m.ny), -1);
  // Walks up from surface 1 and returns the first layer whose top lies above yc; a centre at or
  // beyond H falls back to the surface-0 layer.
  auto layerAt = [&](double yc) -> const FhtLayer& {
    double top = 0;
    for (auto l = layers.rbegin(); l != layers.rend(); ++l) {
      top += l->thickness;
      if (yc < top) return *l;
    }
    return layers.front();
  };
  net.nodes.clear();
  for (int r = 0; r < m.ny; ++r)
    for (int i = 0; i < m.nx; ++i) {
      if (m.InsidePipe(i, r)) continue;
      const FhtLayer& l = layerAt(ay.centre[static_cast<size_t>(r)]);
      index[static_cast<size_t>(r * m.nx + i)] = static_cast<int>(net.nodes.size());
      // The two rows that straddle yp are marked as pipe level, and every node starts at 50.
      net.nodes.emplace_back(r == m.py || r == m.py + 1 ? NodeKind::PipeLevel : NodeKind::Regular, i, r,
                             ax.centre[static_cast<size_t>(i)], ay.centre[static_cast<size_t>(r)],
                             ax.width[static_cast<size_t>(i)], ay.width[static_cast<size_t>(r)], l.lambda, l.rho,
                             l.c, 50.0);
    }
  auto at = [&](int i, int r) { return index[static_cast<size_t>(r * m.nx + i)]; };
  // Links two neighbours through their half-cell conductances in series; the temperature field of
  // a ConnT link is not read by Assemble.
  auto conn = [&](FhtNode& n, LinkName name, int other, bool horizontal) {
    const FhtNode& o = net.nodes[static_cast<size_t>(other)];
    const double G = horizontal ? Series(n.hx, o.hx) : Series(n.hy, o.hy);
    n.links.push_back({LinkKind::ConnT, name, G, other, -273.15});
  };
  auto imposed = [](FhtNode& n, LinkName name, double G, double temp) {
    n.links.push_back({LinkKind::ImpH, name, G, -1, temp});
  };
  for (size_t k = 0; k < net.nodes.size(); ++k) {
    FhtNode& n = net.nodes[k];
    const int i = n.ix, r = n.iy;
    // Cells in column ix within the pipe rows face the pipe to their east, and cells above or
    // below the pipe face it across rows lo and hi; all these faces are held at 0 through the
    // node's own half-cell conductance.
    const bool pipeRows = r > m.lo && r < m.hi;
    if (i > 0) conn(n, LinkName::CondW, at(i - 1, r), true);
    if (i < m.nx - 1) {
      if (pipeRows && i == m.ix)
        imposed(n, LinkName::ImptVps, n.hx, 0.0);
      else
        conn(n, LinkName::CondE, at(i + 1, r), true);
    }
    if (r < m.ny - 1) {
      if (!pipeRows && r == m.lo && i > m.ix)
        imposed(n, LinkName::ImptUps, n.hy, 0.0);
      else
        conn(n, LinkName::CondN, at(i, r + 1), false);
    } else {
      // The top row (surface 0) and the bottom row (surface 1) are held at 100; the edges at x = 0
      // and at the last column get no link, so they pass no heat.
      imposed(n, LinkName::ImptI, n.hy, 100.0);
    }
    if (r > 0) {
      if (r == m.hi && i > m.ix)
        imposed(n, LinkName::ImptOps, n.hy, 0.0);
      else
        conn(n, LinkName::CondS, at(i, r - 1), false);
    } else {
      imposed(n, LinkName::ImptE, n.hy, 100.0);
    }
  }
  net.settings = SolverSettings{1e-4, 10000, 1.5, true, 0.01};
  net.SolveNetwork();

  // qp is the heat into the pipe faces, and qi and qe the heat leaving the two 100-degree faces.
  double qp = 0, qi = 0, qe = 0;
  for (const FhtNode& n : net.nodes)
    for (const FhtLink& l : n.links) {
      if (l.kind != LinkKind::ImpH) continue;
      switch (l.name) {
        case LinkName::ImptUps:
        case LinkName::ImptOps:
        case LinkName::ImptVps: qp += (n.t - l.temperature) * l.value; break;
        case LinkName::ImptI: qi += (l.temperature - n.t) * l.value; break;
        case LinkName::ImptE: qe += (l.temperature - n.t) * l.value; break;
        default: break;
      }
    }
  const double w = T / 2.0;
  const double rr = T / (6.28 * pipeWallLambda) * std::log(pipeOuter / pipeInner);
  // Each face temperature is lowered by the drop of its flux per metre of strip through that
  // side's layers, and theta is the mean of the two.
  const double theta = ((100.0 - qi / w * rAbove) + (100.0 - qe / w * rBelow)) / 2.0;
  rt = qp > 0 ? rr + theta / (qp / w) : 0.0;
}

// ---- Layer network ----------------------------------------------------------------------

void FhtFloorModel::BuildLayerNodes(double initialTemp) {
  net.nodes.clear();
  net.pipeNode = -1;
  const double A = area, d = pipeDepth;
  double z = 0, prevCentre = 0;
  // Each node spans the whole area A as its dx, so its conductances and capacity hold for the
  // floor as a whole.
  auto add = [&](NodeKind kind, double y, double dy, double lambda, double rho, double c) {
    const int k = static_cast<int>(net.nodes.size());
    net.nodes.emplace_back(kind, 0, k, 0.0, y, A, dy, lambda, rho, c, initialTemp);
    return k;
  };
  for (const FhtLayer& l : layers) {
    const double zc = z + l.thickness / 2.0;
    // A thin, highly conductive pipe-level node goes in before the first layer centred below depth
    // d. With the benchmark floor it lands at index 4, before the insulation. prevCentre starts at
    // 0, so a depth of 0 inserts none. A layer centred exactly at d adds no node, and no later
    // layer meets the condition either.
    if (zc > d && prevCentre < d) net.pipeNode = add(NodeKind::PipeLevel, d, 1e-6, 10000.0, 10.0, 10.0);
    if (d > zc || zc > d) add(NodeKind::Regular, zc, l.thickness, l.lambda, l.rho, l.c);
    prevCentre = zc;
    z = zc + l.thickness / 2.0;
  }
  net.settings = SolverSettings{1e-8, 10000, 1.0, true, 0.01};
}

double FhtFloorModel::WaterConductance(double supply, double flow) {
  circuitFlow = 0;
  velocity = 0;
  if (!(flow > 0)) return 0.0;
  // A circuit count of 0 or less counts as one circuit.
  const double n = circuits > 0 ? circuits : 1;
  const double di = pipeInner;
  circuitFlow = flow / n;
  velocity = circuitFlow / 1000.0 / ((di / 2.0) * (di / 2.0) * 3.14);
  const double alpha = std::pow(velocity, 0.8) * (supply * 0.0198 + 1.352) * 1057.0 / std::pow(di, 0.2);
  const double ntu = area / ((pipeDist / (di * alpha * 3.14) + rt) * flow * 4187.0);
  // An effectiveness form: the result never exceeds flow·4187, 418.7 W/K for 0.1 kg/s.
  return flow * 4187.0 * (1.0 - std::exp(-ntu));
}

void FhtFloorModel::StepLayerModel(double q0W, double q1W, double supply, double flow) {
  supplyTemp = supply;
  massFlow = flow;
  q0 = q0W;
  q1 = q1W;
  waterG = WaterConductance(supply, flow);
  heat = 0;
  const int N = static_cast<int>(net.nodes.size());
  if (N == 0) return;
  // Links are rebuilt every sub-step because Assemble reads them, and tPrev holds the sub-step's
  // start temperatures.
  for (int s = 0; s < subSteps; ++s) {
    for (FhtNode& n : net.nodes) {
      n.tPrev = n.t;
      n.links.clear();
    }
    const double stepLength = dt / subSteps;
    for (int k = 0; k < N; ++k) {
      FhtNode& n = net.nodes[static_cast<size_t>(k)];
      // Node 0 takes q0 and the last node takes q1 as imposed flows; a positive value adds heat to
      // that node.
      if (k > 0)
        n.links.push_back({LinkKind::ConnT, LinkName::CondN, Series(n.hy, net.nodes[static_cast<size_t>(k - 1)].hy), k - 1, -273.15});
      else
        n.links.push_back({LinkKind::ImpQ, LinkName::QN, q0, -1, -273.15});
      if (k < N - 1)
        n.links.push_back({LinkKind::ConnT, LinkName::CondS, Series(n.hy, net.nodes[static_cast<size_t>(k + 1)].hy), k + 1, -273.15});
      else
        n.links.push_back({LinkKind::ImpQ, LinkName::QS, q1, -1, -273.15});
      if (k == net.pipeNode) n.links.push_back({LinkKind::ImpH, LinkName::Water, waterG, -1, supply});
      // The capacity over the sub-step, tied to tPrev, makes each solve an implicit step.
      n.links.push_back({LinkKind::ImpH, LinkName::Inertia, n.cap / stepLength, -1, n.tPrev});
    }
    net.SolveNetwork();
    // A negative value is heat the water gives to the floor: a pipe node at 30 °C with supply 35
    // and waterG 400 gives −2000 W. Only the last sub-step's value is kept.
    if (net.pipeNode >= 0) heat = (net.nodes[static_cast<size_t>(net.pipeNode)].t - supply) * waterG;
  }
}

}  // namespace fht

/*
 * Turns zones and their openings into a flow network and solves it. Build gives each open zone a
 * node and each opening two nodes in a chain from its zone to outdoors or to the neighbour zone,
 * and pairs the two records of one internal opening as twins. FindLoops picks independent loops
 * from a spanning tree rooted outdoors, and each opening on a loop gets one unknown flow.
 * SolveFlows repeats Assemble and GaussJordanSolve, with one pressure row per loop and one mass
 * row per multizone zone, each linearised around the last flows and relaxed by half. Calls go
 * ClearOpenings and AddOpening, then Build, then FitArrays, then SolveFlows.
 */
#include "network.h"

#include <cmath>
#include <cstdio>

#include "qorn5/cpfactor.h"
#include "qorn5/simface.h"
#include "qorn5/simobject.h"
#include "qorn5/simwindoor.h"
#include "zanmdl/weather.h"

namespace nv {

namespace {
// Gravity in m/s², used for the stack term.
constexpr double kG = 9.82;

// Output longer than 511 characters is cut off.
std::string Fmt(const char* f, auto... a) {
  char buf[512];
  std::snprintf(buf, sizeof buf, f, a...);
  return buf;
}

// The zone at either end of an arch, or null for an arch between opening nodes.
Zone* ZoneAt(const Arch& a) {
  if (a.a->kind == kNodeZone) return a.a->zone;
  if (a.b->kind == kNodeZone) return a.b->zone;
  return nullptr;
}

// Checked in order: any arch touching outdoors is external, then any touching a zone is internal;
// so zone–opening arches are internal, the last arch of an external chain is external, and an
// opening's own arch takes the opening's kind.
int KindOf(const Node* a, const Node* b) {
  if (a->kind == kNodeOutside || b->kind == kNodeOutside) return kArchExternal;
  if (a->kind == kNodeZone || b->kind == kNodeZone) return kArchInternal;
  if (a->kind == kNodeExtOpening || b->kind == kNodeExtOpening) return kArchExtOpening;
  if (a->kind == kNodeIntOpening && b->kind == kNodeIntOpening) return kArchIntOpening;
  return kArchUnknown;
}
}  // namespace

const char* NodeKindName(int k) {
  static const char* const n[] = {"unknown", "outside", "zone", "int_opening", "ext_opening"};
  // The table follows the order of the kind constants; any other value gives "unknown".
  return k >= 0 && k < 5 ? n[k] : n[0];
}
const char* ArchKindName(int k) {
  static const char* const n[] = {"unknown", "external", "internal", "int_opening", "ext_opening"};
  return k >= 0 && k < 5 ? n[k] : n[0];
}
const char* ZoneKindName(int k) {
  static const char* const n[] = {"unknown", "multizone", "nvent", "novent"};
  return k >= 0 && k < 4 ? n[k] : n[0];
}

std::string NodeName(const Node& n) {
  if (n.kind == kNodeOutside) return "Outdoor";
  if (n.zone && n.kind == kNodeZone) return n.zone->name;
  if (n.opening) return n.opening->name + (n.end ? "(1)" : "(0)");
  return "";
}

// Solves m·x = b in place for n unknowns, m row-major; on true b holds the solution and m is
// spent. Each round takes the largest entry over rows and columns not yet pivoted, moves its row
// to the column's position so the pivot lies on the diagonal, and clears that column from all
// other rows. Only rows are swapped, so b stays in unknown order.
bool GaussJordanSolve(std::vector<double>& m, std::vector<double>& b, std::vector<int>& marks, int n) {
  if (n < 1) return true;
  for (int k = 0; k < n; ++k) marks[k] = 0;
  for (int it = 0; it < n; ++it) {
    double big = -1;
    int r = 0, p = 0;
    for (int i = 0; i < n; ++i) {
      if (marks[i] == 1) continue;
      for (int k = 0; k < n; ++k) {
        if (marks[k] != 0) continue;
        const double v = std::fabs(m[i * n + k]);
        // Ties go to the later entry; big starts at -1, so a pivot is always chosen.
        if (v >= big) big = v, r = i, p = k;
      }
    }
    ++marks[p];
    if (r != p) {
      for (int k = 0; k < n; ++k) std::swap(m[r * n + k], m[p * n + k]);
      std::swap(b[r], b[p]);
    }
    const double pivot = m[p * n + p];
    // An absolute pivot below 1e-5 counts as singular.
    if (std::fabs(pivot) < 1e-5) return false;
    m[p * n + p] = 1;
    for (int k = 0; k < n; ++k) m[p * n + k] /= pivot;
    b[p] /= pivot;
    for (int l = 0; l < n; ++l) {
      if (l == p) continue;
      const double f = m[l * n + p];
      if (f == 0) continue;  // the network's rows are sparse
      m[l * n + p] = 0;
      for (int k = 0; k < n; ++k) m[l * n + k] -= m[p * n + k] * f;
      b[l] -= b[p] * f;
    }
  }
  return true;
}

void Network::ClearOpenings() {
  // Zones hold pointers into openings, so both are emptied together.
  openings.clear();
  for (auto& z : zones) {
    z->open = 0;
    z->openings.clear();
  }
}

// Build gives a node only to zones with open > 0, so every opening must be added through here.
Opening& Network::AddOpening(Zone& zone) {
  Opening& o = openings.emplace_back();
  o.zone = &zone;
  zone.openings.push_back(&o);
  ++zone.open;
  return o;
}

double Network::Rho(const Zone* z) const {
  // A zone's own air, else the outdoor air, else 1.2; a null zone means outdoors.
  const Kappa* a = z && z->air ? z->air : outdoorAir;
  return a ? a->air.Rho() : 1.2;
}

double Network::WindAt(double h) const { return weather ? weather->Wv(h) : windSpeed; }

bool Network::Build(const LogSink* log) {
  arches.clear();
  loops.clear();
  nodes.clear();
  outdoor = Node{};
  outdoor.kind = kNodeOutside;
  // count is 1 for outdoors plus 1 per open zone, 1 per internal and 2 per external opening; with
  // no open zone it stays 1 and no nodes or arches are made.
  int count = 1;
  solvable = false;
  multizones = unknowns = 0;
  for (auto& zp : zones) {
    Zone& z = *zp;
    z.kind = kZoneUnknown;
    // Zones without openings get no node and keep kind unknown.
    if (z.open == 0) continue;
    z.node = Node{};
    z.node.kind = kNodeZone;
    z.node.zone = &z;
    ++count;
    for (Opening* o : z.openings) {
      o->index = -1;
      o->twin = nullptr;
      o->processed = false;
      for (int e = 0; e < 2; ++e) {
        o->n[e] = Node{};
        o->n[e].opening = o;
        o->n[e].end = e;
        o->n[e].kind = o->other ? kNodeIntOpening : kNodeExtOpening;
      }
      count += o->other ? 1 : 2;
    }
  }
  if (count >= 2) {
    nodes.push_back(&outdoor);
    auto arch = [&](Node* a, Node* b, Opening* o) { arches.push_back({a, b, KindOf(a, b), o}); };
    for (auto& zp : zones) {
      Zone& z = *zp;
      if (z.open == 0) continue;
      nodes.push_back(&z.node);
      for (Opening* o : z.openings) {
        o->processed = true;
        o->dir = 1;
        if (o->other) {
          // The partner is the opening in the other zone with the same object. Without one this
          // opening gets no nodes, arches or unknown; when the partner's zone came first, this
          // record becomes its twin and builds nothing.
          Opening* twin = nullptr;
          for (Opening* t : o->other->openings)
            if (t->object == o->object) {
              twin = t;
              break;
            }
          if (!twin) continue;
          if (twin->processed) {
            o->twin = twin;
            twin->twin = o;
            o->dir = -1;  // the builder's unknown flows into this zone
            continue;
          }
          // The first of a pair builds the chain zone – n[0] – n[1] – other zone.
          arch(&z.node, &o->n[0], nullptr);
          arch(&o->n[0], &o->n[1], o);
          arch(&o->n[1], &o->other->node, nullptr);
        } else {
          arch(&z.node, &o->n[0], nullptr);
          arch(&o->n[0], &o->n[1], o);
          arch(&o->n[1], &outdoor, nullptr);
        }
        nodes.push_back(&o->n[0]);
        nodes.push_back(&o->n[1]);
      }
    }
  }
  // Ids follow the order of nodes, outdoors 0, and index Adjacency's tables.
  for (size_t i = 0; i < nodes.size(); ++i) nodes[i]->id = int(i);
  if (log) {
    (*log)("Nodes:");
    for (size_t i = 0; i < nodes.size(); ++i)
      (*log)(Fmt("%d: %s (%s)", int(i), NodeName(*nodes[i]).c_str(), NodeKindName(nodes[i]->kind)));
    (*log)("Arches:");
    int i = 0;
    for (auto a = arches.rbegin(); a != arches.rend(); ++a, ++i)
      (*log)(Fmt("%d: %s - %s (%s)", i, NodeName(*a->a).c_str(), NodeName(*a->b).c_str(), ArchKindName(a->kind)));
  }
  if (!arches.empty()) {
    FindLoops(log);
    // Numbering: loops and their arches in list order.
    for (auto l = loops.rbegin(); l != loops.rend(); ++l)
      for (int i = l->first; i < l->first + l->count; ++i) {
        Arch& a = arches[loopArches[i]];
        if (a.opening && a.opening->index < 0) {
          a.opening->index = unknowns++;
          if (a.opening->twin) a.opening->twin->index = a.opening->index;
        }
        // A zone with one of its arches on a loop becomes multizone and gets a mass row.
        if (a.kind == kArchInternal)
          if (Zone* z = ZoneAt(a); z && z->kind != kZoneMultizone) {
            z->kind = kZoneMultizone;
            ++multizones;
          }
      }
    // One zone with two windows: 6 nodes, 6 arches, a tree of 5 and 1 chord give 1 loop, and 2
    // unknowns = 1 loop + 1 zone. With one window there is no chord, no loop and no unknown, so it
    // is not solvable.
    solvable = int(loops.size()) + multizones == unknowns && unknowns > 1;
  }
  if (log) {
    (*log)(Fmt("Multizone (%d zones, %d openings)", multizones, unknowns));
    for (auto& z : zones) {
      (*log)(Fmt("%s (%s)", z->name.c_str(), ZoneKindName(z->kind)));
      if (z->kind == kZoneMultizone && z->open > 0)
        for (Opening* o : z->openings) (*log)(Fmt("  %s - %d (%d) %d", o->name.c_str(), o->index, o->dir, o->side));
    }
  }
  return solvable;
}

void Network::Adjacency(const std::vector<Arch>& arches, const std::vector<int>& order, int n,
                        std::vector<int>& start, std::vector<int>& list) {
  // Compressed lists: list[start[k]..start[k+1]) names the arches at node id k in the given order.
  // Arches (0,1) and (1,2) count [0,1,2,1], which sums to starts [0,1,3,4].
  start.assign(n + 1, 0);
  for (int i : order) ++start[arches[i].a->id + 1], ++start[arches[i].b->id + 1];
  for (int k = 0; k < n; ++k) start[k + 1] += start[k];
  list.resize(start[n]);
  // The starts advance while filling and are shifted back after.
  for (int i : order) list[start[arches[i].a->id]++] = i, list[start[arches[i].b->id]++] = i;
  for (int k = n; k > 0; --k) start[k] = start[k - 1];
  start[0] = 0;
}

void Network::FindLoops(const LogSink* log) {
  const int na = int(arches.size()), nn = int(nodes.size());
  inTree_.assign(na, 0);
  tree_.clear();
  loopArches.clear();
  order_.clear();
  for (int i = na - 1; i >= 0; --i) order_.push_back(i);  // list order: newest first
  Adjacency(arches, order_, nn, adjStart_, adj_);
  auto otherEnd = [&](int ai, const Node* n) { return arches[ai].a == n ? arches[ai].b : arches[ai].a; };
  for (Node* n : nodes) n->mark = 0, n->visited = false;
  // Spanning tree, depth first from the outdoor node.
  visited_.assign(1, &outdoor);
  outdoor.mark = 1;
  outdoor.visited = true;
  int depth = 1;
  Node* cur = &outdoor;
  // Each node on the current path keeps its depth in mark; the first unvisited neighbour is
  // entered through the arch that reached it, which joins the tree.
  while (depth > 0) {
    next_.clear();
    int firstArch = -1;
    for (int k = adjStart_[cur->id]; k < adjStart_[cur->id + 1]; ++k) {
      Node* other = otherEnd(adj_[k], cur);
      if (other->visited) continue;
      if (next_.empty()) firstArch = adj_[k];
      next_.push_back(other);
    }
    if (!next_.empty()) {
      ++depth;
      for (Node* n : next_) n->mark = depth;
      Node* to = next_.front();
      inTree_[firstArch] = 1;
      tree_.push_back(firstArch);
      to->visited = true;
      visited_.push_back(to);
      cur = to;
    } else {
      // A finished node drops its mark, so the visited node left at the lowered depth is its
      // parent.
      cur->mark = 0;
      if (--depth == 0) break;
      Node* back = nullptr;
      for (Node* n : visited_)
        if (n->mark == depth) {
          back = n;
          break;
        }
      if (!back) break;
      cur = back;
    }
  }
  Adjacency(arches, tree_, nn, treeStart_, treeAdj_);
  // Chords close the loops.
  for (int c = na - 1; c >= 0; --c) {
    if (inTree_[c]) continue;
    const Arch& chord = arches[c];
    for (Node* n : nodes) n->mark = 0;
    chord.a->mark = 1;
    level_.assign(1, chord.a);
    // Breadth first over tree arches from chord.a (level 1), marking each node with its level
    // until chord.b is reached; a chord whose end the tree never reaches closes no loop.
    for (int lv = 2; chord.b->mark == 0 && !level_.empty(); ++lv) {
      found_.clear();
      for (Node* n : level_)
        for (int k = treeStart_[n->id]; k < treeStart_[n->id + 1]; ++k) {
          Node* o = otherEnd(treeAdj_[k], n);
          if (o->mark == 0) {
            o->mark = lv;
            found_.push_back(o);
          }
        }
      level_.swap(found_);
    }
    if (chord.b->mark == 0) continue;
    path_.clear();
    Node* n = chord.b;
    // Stepping down one level at a time from chord.b follows the tree path back to chord.a.
    while (n != chord.a) {
      int step = -1;
      for (int k = treeStart_[n->id]; k < treeStart_[n->id + 1]; ++k)
        if (otherEnd(treeAdj_[k], n)->mark == n->mark - 1) {
          step = treeAdj_[k];
          break;
        }
      if (step < 0) break;
      path_.push_back(step);
      n = otherEnd(step, n);
    }
    if (n != chord.a || path_.size() + 1 <= 2) continue;  // more than two nodes make a loop
    Loop loop;
    loop.start = chord.a;
    loop.first = int(loopArches.size());
    // The loop runs from chord.a along the tree path to chord.b and closes over the chord.
    loopArches.insert(loopArches.end(), path_.rbegin(), path_.rend());
    loopArches.push_back(c);
    loop.count = int(loopArches.size()) - loop.first;
    loops.push_back(loop);
    if (log) {
      (*log)(Fmt("Loop %d:", int(loops.size())));
      Node* at = chord.a;
      (*log)(Fmt("0: %s", NodeName(*at).c_str()));
      for (int i = 0; i < loop.count; ++i) {
        at = otherEnd(loopArches[loop.first + i], at);
        (*log)(Fmt("%d: %s", i + 1, NodeName(*at).c_str()));
      }
    }
  }
}

void Network::FitArrays(bool reset) {
  const size_t n = size_t(unknowns);
  // The arrays only grow; new guesses start at 1.0, and reset sets all of them to 1.0.
  if (x.size() < n) x.resize(n, 1.0);
  if (reset) std::fill(x.begin(), x.end(), 1.0);
  if (matrix.size() < n * n) matrix.resize(n * n);
  if (b.size() < n) b.resize(n);
  if (marks.size() < n) marks.resize(n);
}

void Network::Assemble(int it) {
  const int n = unknowns;
  // Only the leading n·n and n entries are used and cleared.
  std::fill(matrix.begin(), matrix.begin() + n * n, 0.0);
  std::fill(b.begin(), b.begin() + n, 0.0);
  if (restart) {
    std::fill(x.begin(), x.begin() + n, 1.0);
    restart = false;
  }
  const double rhoO = Rho(nullptr);
  int j = 0;
  // Rows follow the same reversed loop order as the numbering in Build.
  for (auto l = loops.rbegin(); l != loops.rend(); ++l, ++j) {
    Loop& loop = *l;
    // Wind and stack depend only on heights, air and wind, so they are computed on the first pass
    // and kept in the loop.
    if (it == 0) {
      const Kappa* air = outdoorAir;
      double sum = 0, e = 0, c = 0, hp = 0.5;
      bool first = true;
      int ext = 0;
      double V[2], Cp[2] = {0, 0};
      for (int i = loop.first; i < loop.first + loop.count; ++i) {
        Arch* a = &arches[loopArches[i]];
        if (a->kind == kArchInternal)
          if (Zone* z = ZoneAt(*a)) air = z->air ? z->air : outdoorAir;
        Opening* o = a->opening;
        if (!o) continue;
        const double v = o->height;
        if (first) {
          e = c = v;
          first = false;
        } else if (std::fabs(v - c) > 1e-5) {
          // With kappa below 0.999 the temperature runs linearly between the previous relative
          // height hp and this one, and K/T is integrated: Tp 296 and Tc 294 over 2 give F = 1 and
          // K·ln(296/294).
          if (air && air->kappa < 0.999) {
            const double s = air->kappa, A = air->Tin, B = air->air.T();
            const double h = o->relHeight[o->side == 1 ? 0 : 1];
            const double Tp = ((1 - s) * hp + s) * (B - A) + A + 273.15;
            const double Tc = ((1 - s) * h + s) * (B - A) + A + 273.15;
            const double F = (Tp - Tc) / (c - v);
            // Density K/T over a linear temperature profile between the two heights.
            sum += std::fabs(F) > 1e-9 ? air->air.K() * std::log(Tp / Tc) / F : air->air.K() / Tp * (c - v);
            hp = h;
          } else {
            sum += (air ? air->air.Rho() : rhoO) * (c - v);
          }
        }
        c = v;
        if (a->kind == kArchExtOpening && ext < 2) {
          V[ext] = WindAt(v);
          Cp[ext] = o->cp ? o->cp->Cp(windDirection) : o->cpValue;
          o->cpUsed = Cp[ext];
          ++ext;
        }
      }
      for (; ext < 2; ++ext) V[ext] = WindAt(0), Cp[ext] = 0;
      // The loop is closed outdoors, from the last opening's height back to the first.
      loop.stack = kG * (sum + rhoO * (c - e));
      // Only the first two external openings set the wind term, a missing one counting as Cp 0:
      // with rhoO 1.2, V 3, Cp 0.6 and -0.3 it gives 0.6·(5.4 + 2.7) ≈ 4.86.
      loop.wind = rhoO * 0.5 * (V[0] * V[0] * Cp[0] - V[1] * V[1] * Cp[1]);
    }
    Node* at = loop.start;
    for (int i = loop.first; i < loop.first + loop.count; ++i) {
      Arch& a = arches[loopArches[i]];
      // An arch walked from a to b adds +coef, one walked against it -coef.
      const double sign = a.a == at ? 1.0 : -1.0;
      at = a.a == at ? a.b : a.a;
      Opening* o = a.opening;
      if (!o || o->index < 0) continue;
      const double xv = x[o->index];
      // The density is taken upwind: the opening's zone when dir·x > 0, else the other side, which
      // is outdoors for an external opening.
      const Zone* up = o->dir * xv > 0 ? o->zone : o->other;
      const double cda = o->cd * o->area * o->state;
      // coef·x = ρ·x·|x|/(2(Cd·A·state)²) with the last flow frozen in |x|; an opening with no
      // effective area gets 0.
      const double coef = cda > 1e-12 ? Rho(up) * 0.5 * std::fabs(xv) / (cda * cda) : 0.0;
      o->flowCoef = coef;
      // The twin shares the coefficient as it shares the unknown.
      if (o->twin) o->twin->flowCoef = coef;
      matrix[j * n + o->index] += sign * coef;
    }
    b[j] = loop.wind + loop.stack;
  }
  for (auto& zp : zones) {
    Zone& z = *zp;
    if (z.kind != kZoneMultizone || z.open == 0) continue;
    if (j >= n) break;
    for (Opening* o : z.openings) {
      if (o->index < 0) continue;
      const Zone* up = o->dir * x[o->index] > 0 ? o->zone : o->other;
      // Each opening adds ρ_up·x signed by dir, so the row makes the net mass leaving through the
      // openings equal massSupply.
      matrix[j * n + o->index] += o->dir * Rho(up);
    }
    b[j] = z.massSupply;
    ++j;
  }
}

bool Network::SolveFlows(const SolveSettings& s) {
  // Outputs are zeroed first, so an unsolvable or singular network leaves every opening with no
  // flow.
  for (Opening& o : openings) o.inflow[0] = o.inflow[1] = o.absFlow = 0;
  if (!solvable) return false;
  const int n = unknowns;
  FitArrays(false);
  int i = 0;
  for (;;) {
    Assemble(i);
    if (!GaussJordanSolve(matrix, b, marks, n)) {
      // Setting restart makes the next Assemble start again from 1.
      restart = true;
      std::fill(x.begin(), x.begin() + n, 0.0);
      break;
    }
    double change = 0;
    for (int k = 0; k < n; ++k) {
      // b now holds the new flows; each is averaged with the last: old 1.0 and new 0.2 give a
      // change of 0.8, and 0.6 is kept.
      change = std::max(change, std::fabs(b[k] - x[k]));
      x[k] = 0.5 * x[k] + 0.5 * b[k];
    }
    ++i;
    // Stops at maxSolveIter or once the largest change is at most maxDif; a NaN change also stops.
    if (i >= s.maxSolveIter || !(change > s.maxDif)) break;
  }
  // Counts only the solves that succeeded.
  lastIterations = i;
  for (auto& zp : zones) {
    Zone& z = *zp;
    if (z.kind != kZoneMultizone || z.open == 0) continue;
    for (Opening* o : z.openings) {
      if (o->index < 0) continue;
      const double v = x[o->index];
      const double in = -o->dir * v;  // into this record's zone
      const int side = o->side == 1 ? 1 : 0;
      // The flow into this zone goes in the slot for this record's side and its negative in the
      // other; a twin, with dir -1, sees the opposite sign of the same unknown.
      o->inflow[side] = in;
      o->inflow[1 - side] = -in;
      o->absFlow = std::fabs(v);
    }
  }
  return true;
}

}  // namespace nv

// The geometry clean: near vertices merged, edges split at vertices on them, duplicate and
// covered edges merged, faces kept to one ring, relinked to the cells they close, tiny and
// duplicate faces removed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "editor/editor_doc.h"
#include "walk.h"

using namespace edwalk;
using zanmdl::PointOf;
using zanmdl::Typed;

namespace {

// Sets the bar to run from zero to `upper` and resets it to the start; every progress call here
// goes through these two helpers so that a null `Progress` is allowed.
void Range(Progress* p, int upper) {
  if (!p) return;
  p->SetRange(0, upper);
  p->SetPos(0);
}
void Step(Progress* p) {
  if (p) p->StepIt();
}

// Mixes the two pointer hashes. It is paired with `Key`, which orders the pair first, so an edge
// from A to B and one from B to A land in the same bucket.
struct PairHash {
  size_t operator()(const std::pair<Vertex*, Vertex*>& p) const {
    return std::hash<Vertex*>()(p.first) * 31 + std::hash<Vertex*>()(p.second);
  }
};
using VertexPair = std::pair<Vertex*, Vertex*>;
// Orders the two vertices by address, so `Key(a, b)` and `Key(b, a)` give the same pair and a map
// keyed by it ignores the direction of an edge.
inline VertexPair Key(Vertex* a, Vertex* b) { return a < b ? VertexPair(a, b) : VertexPair(b, a); }
inline VertexPair Key(Edge* e) { return Key(e->FirstVertex(), e->SecondVertex()); }

// Edges by the faces that list them, kept up to date by the stages that change face lists.
class FacesOfEdges {
 public:
  // Built from each face's `has_edge` list; a face that lists an edge twice is recorded once for
  // it, because `Add` skips faces it already holds.
  explicit FacesOfEdges(const std::vector<Face*>& faces) {
    for (Face* f : faces) Each(f->has_edge, [&](STEPheader* h) { Add(static_cast<Edge*>(h), f); });
  }
  void Add(Edge* e, Face* f) {
    auto& v = map_[e];
    if (std::find(v.begin(), v.end(), f) == v.end()) v.push_back(f);
  }
  // Gives a shared empty list for an edge no face lists. The reference points into the map, so it
  // is only good until that edge is dropped or gets another face.
  const std::vector<Face*>& Of(Edge* e) {
    static const std::vector<Face*> none;
    auto it = map_.find(e);
    return it == map_.end() ? none : it->second;
  }
  // Used once an edge is deleted, so that no stale pointer is left as a key.
  void Drop(Edge* e) { map_.erase(e); }

 private:
  std::unordered_map<Edge*, std::vector<Face*>> map_;
};

// Edges by the grid cells their boxes cover, so that a point finds the few edges whose box
// holds it. A box is widened by twice what the split test allows (its sums may round the other
// way); an edge over many cells, and every edge when `all`, is kept in a list every point gets.
class EdgeBoxes {
 public:
  // The cell size is twice the mean per-axis extent of the boxes, with a floor of 0.05. For
  // example, a single edge from (0,0,0) to (3,0,0) has extents 3.002, 0.002 and 0.002, which sum
  // to 3.006; 3.006 / 3 × 2 gives cells 2.004 wide.
  EdgeBoxes(const std::deque<Edge*>& edges, bool all) : all_(all) {
    double total = 0;
    int n = 0;
    for (Edge* e : edges)
      if (Box b; BoxOf(e, b)) {
        for (int g = 0; g < 3; ++g) total += b.hi[g] - b.lo[g];
        ++n;
      }
    // About the mean extent of an edge along one axis.
    size_ = std::max(n ? total / (3.0 * n) * 2 : 1.0, 0.05);
    for (Edge* e : edges) Add(e);
  }
  // An edge whose end has no point gets no box and is never registered, so `Around` can never
  // return it.
  void Add(Edge* e) {
    Box b;
    if (!BoxOf(e, b)) return;
    if (all_) {
      wide_.push_back(e);
      return;
    }
    // Counts the cells the box spans on the three axes. For example, 5 × 4 × 4 = 80 cells is over
    // the 64 limit, so that edge goes to the wide list instead of being copied into 80 buckets.
    long long lo[3], hi[3], cells = 1;
    for (int g = 0; g < 3; ++g) {
      lo[g] = Cell(b.lo[g]);
      hi[g] = Cell(b.hi[g]);
      cells *= hi[g] - lo[g] + 1;
    }
    if (cells > 64) {
      wide_.push_back(e);
      return;
    }
    // The edge is registered in every cell its box touches, which is why `Around` only needs to
    // look up the cell of the point itself and not its neighbours.
    for (long long x = lo[0]; x <= hi[0]; ++x)
      for (long long y = lo[1]; y <= hi[1]; ++y)
        for (long long z = lo[2]; z <= hi[2]; ++z) cells_[Key{x, y, z}].push_back(e);
  }
  // Every edge whose box may hold `p`, once each.
  template <class F>
  void Around(const Vector3d& p, F f) const {
    // A point inside a box lies in one of the cells the box was registered in. Edges in `wide_`
    // are never in `cells_`, so no edge is reported twice.
    auto it = cells_.find(Key{Cell(p.x), Cell(p.y), Cell(p.z)});
    if (it != cells_.end())
      for (Edge* e : it->second) f(e);
    for (Edge* e : wide_) f(e);
  }

 private:
  struct Box {
    double lo[3], hi[3];
  };
  struct Key {
    long long x, y, z;
    bool operator==(const Key&) const = default;
  };
  // Spreads the three cell numbers over one hash by multiplying each by its own factor and xoring
  // the results; equality in `Key` settles any collision.
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<long long>()(k.x * 73856093LL ^ k.y * 19349663LL ^ k.z * 83492791LL);
    }
  };
  // Widens the box by 1e-3 on each side. That is twice the 5e-4 the split test in `MergeVertices`
  // allows, so a vertex that passes that test always falls in the box. It fails when either vertex
  // has no point.
  static bool BoxOf(Edge* e, Box& b) {
    Vector3d* pa = PointOf(e->FirstVertex());
    Vector3d* pb = PointOf(e->SecondVertex());
    if (!pa || !pb) return false;
    const double a[3] = {pa->x, pa->y, pa->z}, c[3] = {pb->x, pb->y, pb->z};
    for (int g = 0; g < 3; ++g) {
      b.lo[g] = std::min(a[g], c[g]) - 1e-3;
      b.hi[g] = std::max(a[g], c[g]) + 1e-3;
    }
    return true;
  }
  // The floor is clamped to ±4e15 so the cast to `long long` stays in range even for very large
  // coordinates.
  long long Cell(double v) const {
    const double f = std::floor(v / size_);
    return static_cast<long long>(std::clamp(f, -4.0e15, 4.0e15));
  }
  // When set, every edge goes to `wide_`, so every point is tried against every edge.
  bool all_;
  double size_ = 1;
  std::unordered_map<Key, std::vector<Edge*>, KeyHash> cells_;
  std::vector<Edge*> wide_;
};

}  // namespace

// ---- Vertices ------------------------------------------------------------------------------

int MergeVertices(STEPmodel* model, double tolerance, Progress* progress, bool everyEdge) {
  // The edges are kept in a deque because pieces split off in stage 3 are pushed to its front.
  std::vector<Vertex*> vertices = All<Vertex>(model);
  std::deque<Edge*> edges;
  for (Edge* e : All<Edge>(model)) edges.push_back(e);
  std::vector<Face*> faces = All<Face>(model);
  // Two steps per vertex: one in the merge of stage 1 and one in the split of stage 3.
  Range(progress, 2 * static_cast<int>(vertices.size()));
  int count = 0;

  // Edges by vertex, for the renaming of merged vertices.
  std::unordered_map<Vertex*, std::vector<Edge*>> at;
  // Built from the raw `has_vertex` lists. Stage 1 renames vertices through it, and stages 2 and 3
  // look up existing edges through it.
  for (Edge* e : edges)
    for (STEPlist* n = e->has_vertex ? e->has_vertex->first : nullptr; n; n = n->next)
      if (n->value.inst) at[static_cast<Vertex*>(n->value.inst)].push_back(e);

  // 1. Merge vertices closer than the tolerance into the first, at their midpoint. Later
  // vertices are found through a grid of cells at least as wide as the tolerance, so that only
  // near ones are compared; they are taken in model order, and after each merge the moved
  // point looks again around its new place, as a walk over every later vertex would.
  std::vector<char> gone(vertices.size(), 0);
  // Cells at least as wide as the tolerance mean that any vertex within the tolerance lies in one
  // of the 27 cells around a point. For example, with tolerance 0.01, x = 0.0099 and x = 0.0101
  // fall in cells 0 and 1, which are neighbours. The 1e-6 floor keeps a zero tolerance from
  // dividing by zero.
  const double cellSize = std::max(tolerance, 1e-6);
  struct CellKey {
    long long x, y, z;
    bool operator==(const CellKey&) const = default;
  };
  struct CellHash {
    size_t operator()(const CellKey& k) const {
      return std::hash<long long>()(k.x * 73856093LL ^ k.y * 19349663LL ^ k.z * 83492791LL);
    }
  };
  auto cellOf = [&](const Vector3d* q) {
    auto c = [&](double v) {
      const double f = std::floor(v / cellSize);
      return static_cast<long long>(std::clamp(f, -4.0e15, 4.0e15));
    };
    return CellKey{c(q->x), c(q->y), c(q->z)};
  };
  // The grid is built once from the starting positions and is never updated. That is why a point
  // that moves is looked up again at its new place.
  std::unordered_map<CellKey, std::vector<size_t>, CellHash> grid;
  for (size_t i = 0; i < vertices.size(); ++i)
    if (Vector3d* q = PointOf(vertices[i])) grid[cellOf(q)].push_back(i);
  // The later vertices in the cells around a point, in model order.
  std::vector<size_t> near;
  // Only indices after `after` that are not yet merged are added. Repeats across calls are
  // allowed, because the caller sorts the list and removes them.
  auto around = [&](const Vector3d* p, size_t after, std::vector<size_t>& out) {
    const CellKey k = cellOf(p);
    for (long long dx = -1; dx <= 1; ++dx)
      for (long long dy = -1; dy <= 1; ++dy)
        for (long long dz = -1; dz <= 1; ++dz) {
          auto it = grid.find(CellKey{k.x + dx, k.y + dy, k.z + dz});
          if (it == grid.end()) continue;
          for (size_t j : it->second)
            if (j > after && !gone[j]) out.push_back(j);
        }
  };
  for (size_t i = 0; i < vertices.size(); ++i) {
    Step(progress);
    if (gone[i]) continue;
    Vertex* v = vertices[i];
    Vector3d* p = PointOf(v);
    if (!p) continue;
    near.clear();
    around(p, i, near);  // where the grid holds it (and any vertex that shares its point)
    // Coordinates within 1e-5 of zero are snapped to exactly zero. This can move the point into
    // another cell, so the cells around the snapped place are searched as well.
    for (double* c : {&p->x, &p->y, &p->z})
      if (std::fabs(*c) < 1e-5) *c = 0;
    around(p, i, near);
    // Sorting keeps model order, and the unique step keeps each candidate once.
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    // The loop reads `near.size()` on each turn because a merge below can append candidates while
    // the walk is running.
    for (size_t pos = 0; pos < near.size(); ++pos) {
      const size_t j = near[pos];
      if (gone[j]) continue;
      Vertex* w = vertices[j];
      Vector3d* q = PointOf(w);
      if (!q) continue;
      // Cheap reject before the distance.
      if (q != p && (std::fabs(q->x - p->x) >= tolerance || std::fabs(q->y - p->y) >= tolerance ||
                     std::fabs(q->z - p->z) >= tolerance))
        continue;
      // The per-axis test only rejects; `SameAs` makes the final decision with the same tolerance.
      if (!v->SameAs(w, tolerance)) continue;
      // Vertices that share one point object merge without moving it. Otherwise the kept point
      // goes to the midpoint: for example, p = (0,0,0) and q = (0.004,0,0) give p = (0.002,0,0).
      if (q != p) {
        p->x = (p->x + q->x) / 2;
        p->y = (p->y + q->y) / 2;
        p->z = (p->z + q->z) / 2;
        // The point moved: later vertices near its new place join the walk, in model order.
        std::vector<size_t> more;
        // Only vertices after `j` are gathered. The tail after `pos` is sorted again so the rest
        // of the walk still goes in model order.
        around(p, j, more);
        for (size_t k : more)
          if (std::find(near.begin() + static_cast<std::ptrdiff_t>(pos) + 1, near.end(), k) == near.end()) near.push_back(k);
        std::sort(near.begin() + static_cast<std::ptrdiff_t>(pos) + 1, near.end());
      }
      // Every edge that listed `w` now lists `v` in its place, and `w`'s edges join `v`'s entry,
      // so later lookups through `at` find them under the kept vertex.
      auto it = at.find(w);
      if (it != at.end()) {
        for (Edge* e : it->second)
          for (STEPlist* n = e->has_vertex->first; n; n = n->next)
            if (n->value.inst == w) n->value.inst = v;
        auto& mine = at[v];
        mine.insert(mine.end(), it->second.begin(), it->second.end());
        at.erase(w);
      }
      // Marked gone before it is deleted, so neither later walks nor stage 3 touch the freed
      // vertex.
      gone[j] = 1;
      delete w;
      ++count;
    }
  }

  // Each edge's place in the list of edges: pieces split off later go to its front.
  std::unordered_map<Edge*, long long> place;
  // Existing edges get ranks 0, 1, 2, … and pieces split off get −1, −2, …. Sorting by rank
  // therefore tries the newest piece first, matching a list that grows at the front.
  long long front = 0, back = 0;
  for (Edge* e : edges) place[e] = back++;

  // 2. Per face: no edge twice, no dangling edge, and a gap of two loose ends closed.
  auto holds = [](Edge* e, Vertex* v) { return e->FirstVertex() == v || e->SecondVertex() == v; };
  for (Face* f : faces) {
    if (!f->has_edge) continue;
    std::vector<Edge*> list;
    // Of two edges joining the same pair of vertices in one face, the first listed stays and the
    // later one is removed from the face.
    Each(f->has_edge, [&](STEPheader* h) {
      Edge* e = AsEdge(h);
      if (!e) return;
      for (Edge* o : list)
        if (SamePair(o, e)) {
          f->has_edge->Delete(e);
          return;
        }
      list.push_back(e);
    });
    // An edge stays only if both of its ends are held by some other edge of the face. After a
    // removal `k` is not advanced, so the next edge moves into the slot being checked.
    for (size_t k = 0; k < list.size();) {
      Edge* e = list[k];
      bool a = false, b = false;
      for (Edge* o : list) {
        if (o == e) continue;
        a = a || holds(o, e->FirstVertex());
        b = b || holds(o, e->SecondVertex());
      }
      if (a && b) {
        ++k;
        continue;
      }
      f->has_edge->Delete(e);
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
    }
    // Each vertex held by just one remaining edge counts as a loose end. Only a face with exactly
    // two loose ends gets a closing edge; any other count leaves the face as it is.
    Vertex* ends[2] = {nullptr, nullptr};
    int loose = 0;
    for (Edge* e : list)
      for (Vertex* v : {e->FirstVertex(), e->SecondVertex()}) {
        int users = 0;
        for (Edge* o : list) users += holds(o, v);
        if (users != 1) continue;
        if (loose < 2) ends[loose] = v;
        ++loose;
      }
    if (loose != 2) continue;
    // An edge already joining the two ends is reused if it has a rank. Otherwise a new edge is
    // made at the back and entered in `at`, so that later faces can reuse it too.
    Edge* join = nullptr;
    auto it = at.find(ends[0]);
    if (it != at.end())
      for (Edge* e : it->second)
        if (Joins(e, ends[0], ends[1]) && place.count(e)) {
          join = e;
          break;
        }
    if (!join) {
      join = new Edge();
      join->has_vertex->Append(ends[0]);
      join->has_vertex->Append(ends[1]);
      join->CalcLength();
      edges.push_back(join);
      place[join] = back++;
      at[ends[0]].push_back(join);
      at[ends[1]].push_back(join);
    }
    f->has_edge->Prepend(join);
    ++count;
  }

  // 3. Split edges at the vertices that lie on them. A vertex is tried against the edges of
  // the list, in list order, whose box (widened by what the test allows) holds it: the grid
  // below finds those, and the edges of any other box cannot split at it.
  FacesOfEdges users(faces);
  // With `everyEdge`, every vertex is tested against every edge instead of only the nearby ones.
  EdgeBoxes boxes(edges, everyEdge);
  std::vector<std::pair<long long, Edge*>> tried;
  for (size_t i = 0; i < vertices.size(); ++i) {
    Step(progress);
    if (gone[i]) continue;
    Vertex* v = vertices[i];
    Vector3d* pv = PointOf(v);
    if (!pv) continue;
    tried.clear();
    // The candidates are sorted by rank, so the edges are tried in list order, with newer pieces
    // first.
    boxes.Around(*pv, [&](Edge* e) { tried.emplace_back(place[e], e); });
    std::sort(tried.begin(), tried.end());
    for (const auto& [order, e] : tried) {
      Vertex* a = e->FirstVertex();
      Vertex* b = e->SecondVertex();
      // A vertex never splits an edge that already ends at it; this also stops the piece just made
      // from being split again at its own vertex.
      if (a == v || b == v) continue;
      Vector3d* pa = PointOf(a);
      Vector3d* pb = PointOf(b);
      if (!pa || !pb) continue;
      const double d[3] = {pb->x - pa->x, pb->y - pa->y, pb->z - pa->z};
      const double r[3] = {pv->x - pa->x, pv->y - pa->y, pv->z - pa->z};
      // Outside the edge's box (widened by the tolerance) it cannot lie on the edge.
      bool out = false;
      for (int g = 0; g < 3 && !out; ++g) {
        double lo = std::min(0.0, d[g]) - 5e-4, hi = std::max(0.0, d[g]) + 5e-4;
        out = r[g] < lo || r[g] > hi;
      }
      if (out) continue;
      // An edge shorter than 5e-4 on every axis is skipped, so the division by the largest
      // component below is never by a near-zero value.
      const double ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
      const double big = std::max(ax, std::max(ay, az));
      if (big < 5e-4) continue;
      const double ld = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      const double lr = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
      // A zero `lr` means the vertex sits exactly on the first end, and the unit vector could not
      // be formed.
      if (lr <= 0) continue;
      // The squared length of the cross product of the two unit vectors is the squared sine of the
      // angle between them. The limit 1e-5 allows an angle of about 0.0032 radians.
      Vector ud(d[0] / ld, d[1] / ld, d[2] / ld), ur(r[0] / lr, r[1] / lr, r[2] / lr), c;
      ud.Cross(ur, c);
      if (c.Dot(c) > 1e-5) continue;
      // The parameter is taken along the axis where the edge is longest, which gives the largest
      // divisor. For example, d = (2,1,0) picks x. With a tie such as d = (1,1,0), y is picked.
      int axis = 2;
      if (ax > ay && ax > az)
        axis = 0;
      else if (ay >= ax && ay > az)
        axis = 1;
      // For example, d = (2,1,0) and r = (1,0.5,0) give t = 0.5, the middle of the edge. The range
      // check drops points within 0.05% of the edge's length from either end.
      const double t = r[axis] / d[axis];
      if (t < 5e-4 || t > 0.9995) continue;
      bool near = true;
      // The collinearity test is relative, so this also checks that the point on the line at `t`
      // is within 5e-4 of the vertex on every axis.
      for (int g = 0; g < 3; ++g) near = near && std::fabs(t * d[g] - r[g]) < 5e-4;
      if (!near) continue;

      Edge* piece = nullptr;
      for (Edge* o : at[v])
        if (Joins(o, v, b) && place.count(o)) {
          piece = o;
          break;
        }
      // The new piece, from `v` to `b`, is given the next front rank and added to the boxes, so
      // later vertices can split it in turn.
      if (!piece) {
        piece = new Edge();
        piece->has_vertex->Append(v);
        piece->has_vertex->Append(b);
        piece->CalcLength();
        edges.push_front(piece);
        place[piece] = --front;
        boxes.Add(piece);
        at[v].push_back(piece);
        at[b].push_back(piece);
      }
      // The split edge keeps its first vertex and now ends at `v`; it is moved from `b`'s entry to
      // `v`'s in `at`.
      e->has_vertex->Delete(b);
      e->has_vertex->Append(v);
      e->CalcLength();
      auto& list = at[b];
      list.erase(std::remove(list.begin(), list.end(), e), list.end());
      at[v].push_back(e);
      // Every face that listed the split edge also gets the piece, so the face still covers the
      // whole old span.
      for (Face* f : users.Of(e)) {
        if (Holds(f->has_edge, piece)) continue;
        f->has_edge->Prepend(piece);
        users.Add(piece, f);
      }
      ++count;
    }
  }

  // 4. Edges that no face lists go.
  std::unordered_set<Edge*> listed;
  // Edges split off or made in stage 2 that no face took up are deleted here as well. The count
  // returned covers merged vertices, closed gaps and splits, but not these deletions.
  for (Face* f : faces) Each(f->has_edge, [&](STEPheader* h) { listed.insert(static_cast<Edge*>(h)); });
  for (Edge* e : edges)
    if (!listed.count(e)) delete e;
  return count;
}

// ---- Edges ---------------------------------------------------------------------------------

int MergeDuplicateEdges(STEPmodel* model, Progress* progress) {
  // One step per edge in stage 1 plus a last one after stage 2.
  std::vector<Edge*> edges = All<Edge>(model);
  std::vector<Face*> faces = All<Face>(model);
  FacesOfEdges users(faces);
  Range(progress, static_cast<int>(edges.size()) + 1);
  int count = 0;
  std::unordered_map<Vertex*, std::vector<Edge*>> at;
  for (Edge* e : edges)
    for (Vertex* v : {e->FirstVertex(), e->SecondVertex()})
      if (v) at[v].push_back(e);
  std::vector<char> gone(edges.size(), 0);
  std::unordered_map<Edge*, size_t> index;
  for (size_t i = 0; i < edges.size(); ++i) index[edges[i]] = i;
  // The caller must already have removed `e` from every face list, or swapped it out, before this
  // deletes it.
  auto drop = [&](Edge* e) {
    for (Vertex* v : {e->FirstVertex(), e->SecondVertex()}) {
      auto& l = at[v];
      l.erase(std::remove(l.begin(), l.end(), e), l.end());
    }
    gone[index[e]] = 1;
    users.Drop(e);
    delete e;
    ++count;
  };

  // 1. Edges of no length, and edges covered by two shorter ones that join their ends.
  for (size_t i = 0; i < edges.size(); ++i) {
    if (gone[i]) continue;
    Edge* e = edges[i];
    // An edge shorter than 1e-5 is removed from every face that lists it, each copy included, and
    // is then deleted.
    if (e->edge_length < 1e-5) {
      for (Face* f : users.Of(e)) RemoveAll(f->has_edge, e);
      drop(e);
      continue;
    }
    Vertex* a = e->FirstVertex();
    Vertex* b = e->SecondVertex();
    Edge *e2 = nullptr, *e3 = nullptr;
    // Looks for a path a → far → b made of two shorter edges whose lengths add up to this edge's
    // length within 1e-4. For example, an edge of length 3 is covered by edges of lengths 2 and 1
    // that meet at a third vertex.
    for (Edge* c2 : at[a]) {
      if (c2 == e || c2->edge_length >= e->edge_length) continue;
      Vertex* far = c2->Opposit(a);
      for (Edge* c3 : at[b]) {
        if (c3 == e || c3 == c2 || c3->Opposit(b) != far) continue;
        if (std::fabs(c2->edge_length + c3->edge_length - e->edge_length) > 1e-4) continue;
        e2 = c2;
        e3 = c3;
        break;
      }
      if (e2) break;
    }
    if (e2) {
      // The face list is copied before the faces change. Each face gets `e3` and then `e2`
      // prepended where missing, so `e2` ends up first in the list.
      std::vector<Face*> fs = users.Of(e);
      for (Face* f : fs) {
        RemoveAll(f->has_edge, e);
        for (Edge* x : {e3, e2})
          if (!Holds(f->has_edge, x)) {
            f->has_edge->Prepend(x);
            users.Add(x, f);
          }
      }
      drop(e);
    }
    Step(progress);
  }

  // 2. Edges joining the same two vertices as an earlier one.
  std::unordered_map<VertexPair, Edge*, PairHash> first;
  for (size_t i = 0; i < edges.size(); ++i) {
    if (gone[i]) continue;
    Edge* e = edges[i];
    auto [it, fresh] = first.emplace(Key(e), e);
    if (fresh) continue;
    Edge* kept = it->second;
    std::vector<Face*> fs = users.Of(e);
    for (Face* f : fs) {
      // The kept edge replaces the duplicate in place, so the face keeps its edge order.
      for (STEPlist* n = f->has_edge->first; n; n = n->next)
        if (n->value.inst == e) n->value.inst = kept;
      users.Add(kept, f);
    }
    drop(e);
  }
  Step(progress);
  // The count is the number of edges deleted by either stage.
  return count;
}

// ---- Faces ---------------------------------------------------------------------------------

void KeepFaceRings(STEPaggr* faces) {
  // The buffers are reused for every face so they are not allocated again for each one.
  std::vector<Edge*> edges;
  std::vector<char> taken, rejected;
  std::vector<Vertex*> path;
  for (STEPlist* n = faces ? faces->first : nullptr; n; n = n->next) {
    auto* f = Typed<Face>(n->value.inst);
    if (!f || !f->has_edge || !f->has_edge->first) continue;
    edges.clear();
    Each(f->has_edge, [&](STEPheader* h) {
      if (Edge* e = AsEdge(h)) edges.push_back(e);
    });
    if (edges.empty()) continue;
    taken.assign(edges.size(), 0);
    rejected.assign(edges.size(), 0);
    // The ring starts with the first listed edge: a depth-first search from its far end looks for
    // a way back to its first vertex that uses each edge at most once and visits no vertex twice.
    Vertex* start = edges[0]->FirstVertex();
    taken[0] = 1;
    path.assign(1, start);
    // Depth-first from the far end of the first edge back to the start.
    struct Frame {
      Vertex* at;
      size_t via;   // the edge that led here
      size_t next;  // the next edge to try
    };
    // For example, with edges A-B, B-C, C-A and C-D, the walk goes from B to C and back to A. The
    // ring closes, C-D is never taken, and it is removed from the face.
    std::vector<Frame> stack = {{edges[0]->SecondVertex(), 0, 0}};
    bool ok = false;
    while (!stack.empty()) {
      Frame& top = stack.back();
      // At least two frames are needed, so the first edge on its own never counts as a ring.
      if (top.at == start && stack.size() > 1) {
        ok = true;
        break;
      }
      bool advanced = false;
      for (; top.next < edges.size(); ++top.next) {
        size_t k = top.next;
        if (taken[k] || rejected[k]) continue;
        Edge* e = edges[k];
        if (e->FirstVertex() != top.at && e->SecondVertex() != top.at) continue;
        Vertex* far = e->Opposit(top.at);
        if (!far || (far != start && std::find(path.begin(), path.end(), far) != path.end())) {
          continue;  // entering a vertex on the path fails
        }
        // `next` is advanced before the push, so that after a backtrack this frame goes on with
        // the following edge.
        taken[k] = 1;
        ++top.next;
        path.push_back(top.at);
        stack.push_back({far, k, 0});
        advanced = true;
        break;
      }
      if (advanced) continue;
      // A dead end: done when it is the start, else the edge that led here is rejected.
      if (top.at == start) {
        ok = true;
        break;
      }
      // The edge that led to a dead end is rejected for the rest of this face, so the search never
      // takes it again from any other vertex.
      size_t via = top.via;
      stack.pop_back();
      // When even the first frame has no way on, there is no ring and the face is left untouched.
      if (stack.empty()) break;
      taken[via] = 0;
      rejected[via] = 1;
      path.pop_back();
    }
    // Only a face whose ring closed loses the edges that are not on that ring.
    if (!ok) continue;
    for (size_t k = 0; k < edges.size(); ++k)
      if (!taken[k] || rejected[k]) f->has_edge->Delete(edges[k]);
  }
}

// True when every edge of the face appears, as the same edge or one with the same vertices, among
// the edges of the faces that bound the cell. A face with no edges always passes, and a null cell
// never does.
bool CellClosesOnFace(Cell* cell, Face* face) {
  if (!face || !face->has_edge || !face->has_edge->first) return true;
  if (!cell) return false;
  for (STEPlist* n = face->has_edge->first; n; n = n->next) {
    Edge* e = AsEdge(n->value.inst);
    if (!e) continue;
    bool found = false;
    for (STEPlist* s = cell->bounded_by ? cell->bounded_by->first : nullptr; s && !found; s = s->next) {
      FaceSide* side = AsSide(s->value.inst);
      Face* g = side ? side->has_face : nullptr;
      for (STEPlist* m = g && g->has_edge ? g->has_edge->first : nullptr; m && !found; m = m->next) {
        Edge* x = AsEdge(m->value.inst);
        found = x && (x == e || SamePair(x, e));
      }
    }
    if (!found) return false;
  }
  return true;
}

// True when the counts match and every edge of `a` is listed by `b`. It compares edge pointers, so
// two distinct edges with the same ends count as different.
bool SameEdgeSet(Face* a, Face* b) {
  if (!a || !b) return false;
  if (a->Edges() != b->Edges()) return false;
  for (STEPlist* n = a->has_edge ? a->has_edge->first : nullptr; n; n = n->next)
    if (!Holds(b->has_edge, n->value.inst)) return false;
  return true;
}

namespace {

bool IsRoomCell(Cell* c) {
  Space* s = c ? c->Represents() : nullptr;
  return s && s->Type() == Room::kType;
}

// The cells whose faces hold an edge between two vertices, for the search of the cell that a
// face closes.
class CellsByEdge {
 public:
  // Each cell's rank is its place in the list it is given, and the map sends each vertex pair to
  // the cells whose bounding faces hold an edge with those ends.
  explicit CellsByEdge(const std::vector<Cell*>& cells) {
    for (size_t i = 0; i < cells.size(); ++i) {
      rank_[cells[i]] = i;
      Each(cells[i]->bounded_by, [&](STEPheader* h) {
        if (FaceSide* s = AsSide(h)) AddFace(cells[i], s->has_face);
      });
    }
  }
  void AddFace(Cell* c, Face* f) {
    if (!f) return;
    Each(f->has_edge, [&](STEPheader* h) {
      Edge* e = AsEdge(h);
      if (!e) return;
      auto& v = map_[Key(e)];
      if (std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
    });
  }
  // The first cell (model order) other than `not_` that closes on the face.
  Cell* Closing(Face* f, Cell* not_) {
    // Any cell that closes on the face must hold the face's first edge, so only the cells listed
    // for that pair are tested.
    Edge* first = f->has_edge ? AsEdge(f->has_edge->first ? f->has_edge->first->value.inst : nullptr) : nullptr;
    if (!first) return nullptr;
    auto it = map_.find(Key(first));
    if (it == map_.end()) return nullptr;
    Cell* best = nullptr;
    for (Cell* c : it->second) {
      // A candidate ranked after the best found so far is skipped before the costly test, so the
      // lowest-ranked closing cell wins.
      if (c == not_ || (best && rank_[c] > rank_[best])) continue;
      if (CellClosesOnFace(c, f)) best = c;
    }
    return best;
  }

 private:
  std::unordered_map<VertexPair, std::vector<Cell*>, PairHash> map_;
  std::unordered_map<Cell*, size_t> rank_;
};

// Holes, windoors and PV arrays count as segments; `RelinkFacesToCells` leaves their faces alone.
bool IsSegmentKind(const STEPheader* e) {
  int t = e->Type();
  return t == Hole::kType || t == Windoor::kType || t == PvArray::kType;
}

bool IsInserted(EnclosingElement* e, const std::unordered_set<STEPheader*>& inserted) {
  return inserted.count(e) != 0;
}

// Collects every element that some element lists in `includes_segments`.
std::unordered_set<STEPheader*> InsertedElements(STEPmodel* m) {
  std::unordered_set<STEPheader*> out;
  for (EnclosingElement* e : Elements(m))
    Each(e->includes_segments, [&](STEPheader* h) { out.insert(h); });
  return out;
}

// The old aggregate is emptied and freed, and the caller's pointer is set to a fresh list of that
// type taken from the model.
void Refill(STEPaggr*& list, STEPmodel* m, int type) {
  if (list) {
    list->Clear();
    delete list;
  }
  list = m->GetSTEPaggr(type, 1);
}

}  // namespace

int RelinkFacesToCells(STEPmodel* model, EditorFrame* frame, STEPaggr*& faces, STEPaggr* sides) {
  int count = 0;
  std::vector<Cell*> cells = All<Cell>(model);
  CellsByEdge closing(cells);
  bool deletedInScan = false;
  // 1. Sides point to their faces; a free side goes to the cell its face closes.
  for (STEPlist* n = faces ? faces->first : nullptr; n;) {
    auto* f = Typed<Face>(n->value.inst);
    STEPlist* next = n->next;
    EnclosingElement* e = ElementOf(f);
    if (!f || !e || IsSegmentKind(e)) {
      n = next;
      continue;
    }
    FaceSide* s = nullptr;
    // Every side that faces a cell is pointed back at this face, and the first such side becomes
    // `s`.
    Each(f->has_face_side, [&](STEPheader* h) {
      FaceSide* side = AsSide(h);
      if (!side || !side->faces_cell) return;
      side->has_face = f;
      if (!s) s = side;
    });
    // A face with no side facing a cell goes, together with its element. The face list is then
    // stale, so it is fetched again and the walk restarts from its head.
    if (!s) {
      faces->Delete(f);
      frame->DeleteEnclElem(e, true);
      deletedInScan = true;
      Refill(faces, model, Face::kType);
      ++count;
      n = faces->first;  // from the start again
      continue;
    }
    Cell* c = s->faces_cell;
    // A room cell that a side faces but does not list gets that side at the front, and the closing
    // index learns the face for later searches.
    if (IsRoomCell(c) && !Holds(c->bounded_by, s)) {
      if (!c->bounded_by) c->bounded_by = new STEPaggr;
      c->bounded_by->Prepend(s);
      closing.AddFace(c, f);
      ++count;
    }
    FaceSide* s2 = f->OppositSide(s);
    if (s2 && s2->faces_cell) {
      Cell* c2 = s2->faces_cell;
      if (IsRoomCell(c2) && !Holds(c2->bounded_by, s2)) {
        if (!c2->bounded_by) c2->bounded_by = new STEPaggr;
        c2->bounded_by->Prepend(s2);
        closing.AddFace(c2, f);
        ++count;
      }
    } else if (s2) {
      if (Cell* other = closing.Closing(f, c)) {
        if (!Holds(other->bounded_by, s2)) other->BoundedBy(s2);
        s2->faces_cell = other;
        ++count;
      }
    }
    n = next;
  }

  // 2. Sides that no cell lists face no cell (but the sides of inserted elements' faces, and
  // sides towards grounds and other spaces that are no room).
  std::unordered_set<FaceSide*> listed;
  for (Cell* c : cells)
    Each(c->bounded_by, [&](STEPheader* h) {
      if (FaceSide* s = AsSide(h)) listed.insert(s);
    });
  // The sides of faces belonging to elements inserted into the element of a listed side's face
  // keep their cell even if no cell lists them.
  std::unordered_set<FaceSide*> exempt;
  for (FaceSide* s : listed) {
    EnclosingElement* e = ElementOf(s->has_face);
    if (!e) continue;
    Each(e->includes_segments, [&](STEPheader* h) {
      if (!IsElementKind(h)) return;
      Face* g = static_cast<EnclosingElement*>(h)->represented_by;
      Each(g ? g->has_face_side : nullptr, [&](STEPheader* x) { exempt.insert(AsSide(x)); });
    });
  }
  // Deleted faces took their sides along: then the given list is out of date.
  std::vector<FaceSide*> current;
  if (deletedInScan) {
    current = All<FaceSide>(model);
  } else {
    Each(sides, [&](STEPheader* h) { current.push_back(AsSide(h)); });
  }
  // A side that no cell lists loses its cell, unless it is exempt or its cell represents a space
  // that is not a room.
  for (FaceSide* s : current) {
    if (!s || !s->faces_cell || listed.count(s) || exempt.count(s)) continue;
    Space* space = s->faces_cell->Represents();
    if (space && space->Type() != Room::kType) continue;
    s->faces_cell = nullptr;
  }

  // 3. Faces that face no cell on any side go with their element.
  std::unordered_set<STEPheader*> inserted = InsertedElements(model);
  for (Face* f : All<Face>(model)) {
    EnclosingElement* e = ElementOf(f);
    if (!e || IsInserted(e, inserted)) continue;
    bool free = true;
    Each(f->has_face_side, [&](STEPheader* h) {
      if (FaceSide* s = AsSide(h); s && s->faces_cell) free = false;
    });
    if (!free) continue;
    faces->Delete(f);
    frame->DeleteEnclElem(e, true);
    ++count;
  }
  // The caller's list is refreshed whenever anything changed, since deleted faces may still be in
  // it.
  if (count) Refill(faces, model, Face::kType);
  return count;
}

// The rings are fixed before relinking so that `CellClosesOnFace` compares the final edge lists.
// The aggregates are freed once the faces have been copied into `list`.
int RepairFaces(STEPmodel* model, EditorFrame* frame, Progress* progress) {
  STEPaggr* faces = model->GetSTEPaggr(Face::kType, 1);
  STEPaggr* sides = model->GetSTEPaggr(FaceSide::kType, 1);
  KeepFaceRings(faces);
  int relinked = RelinkFacesToCells(model, frame, faces, sides);
  sides->Clear();
  delete sides;
  std::vector<Face*> list = All<Face>(model);
  faces->Clear();
  delete faces;
  Range(progress, static_cast<int>(list.size()));

  // Faces by their edge set, so that equal sets are found without comparing every pair.
  auto signature = [](Face* f) {
    size_t h = static_cast<size_t>(f->Edges());
    Each(f->has_edge, [&](STEPheader* e) { h += std::hash<STEPheader*>()(e) * 0x9e3779b97f4a7c15ull; });
    return h;
  };
  std::unordered_map<size_t, std::vector<size_t>> bySignature;
  for (size_t i = 0; i < list.size(); ++i) bySignature[signature(list[i])].push_back(i);
  std::vector<char> gone(list.size(), 0);
  std::unordered_set<STEPheader*> deleted;

  int count = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    Step(progress);
    if (gone[i]) continue;
    Face* f = list[i];
    EnclosingElement* e = ElementOf(f);
    if (!e) continue;
    // A face with an area below 0.001 in absolute value is removed from the cells its sides face,
    // and deleted with its element. The faces of elements inserted into it are marked gone, so the
    // loop never visits them.
    if (std::fabs(f->area) < 0.001) {
      Each(f->has_face_side, [&](STEPheader* h) {
        if (FaceSide* s = AsSide(h); s && s->faces_cell) RemoveAll(s->faces_cell->bounded_by, s);
      });
      Each(e->includes_segments, [&](STEPheader* h) {
        if (IsElementKind(h)) deleted.insert(static_cast<EnclosingElement*>(h)->represented_by);
      });
      gone[i] = 1;
      frame->DeleteEnclElem(e, true);
      ++count;
      for (size_t k = 0; k < list.size(); ++k)
        if (deleted.count(list[k])) gone[k] = 1;
      continue;
    }
    // Only faces later in the list with the same signature are compared, so each pair is checked
    // once and the earlier face is the one kept.
    const std::vector<size_t>& same = bySignature[signature(f)];
    for (size_t k : same) {
      if (k <= i || gone[k]) continue;
      Face* f3 = list[k];
      EnclosingElement* e3 = ElementOf(f3);
      if (!e3 || !SameEdgeSet(f, f3)) continue;
      // A face is not merged with a face of an element that it includes or that includes it.
      if (Holds(e->includes_segments, e3) || Holds(e3->includes_segments, e)) continue;
      std::vector<FaceSide*> mine, theirs;
      Each(f->has_face_side, [&](STEPheader* h) {
        if (FaceSide* s = AsSide(h); s && mine.size() < 2) mine.push_back(s);
      });
      Each(f3->has_face_side, [&](STEPheader* h) {
        if (FaceSide* s = AsSide(h); s && theirs.size() < 2) theirs.push_back(s);
      });
      // For each of the other face's sides (at most two), the cell facing it drops that side and
      // lists instead the kept face's side that faces the same cell, if there is one.
      for (FaceSide* t : theirs) {
        t->has_face = f;
        FaceSide* match = nullptr;
        for (FaceSide* s : mine)
          if (s->faces_cell == t->faces_cell) match = match ? match : s;
        Cell* c = t->faces_cell;
        if (c) RemoveAll(c->bounded_by, t);
        if (match && c && !Holds(c->bounded_by, match)) {
          if (!c->bounded_by) c->bounded_by = new STEPaggr;
          c->bounded_by->Prepend(match);
        }
      }
      // The kept element takes over the other element's segments only when it has none of its own;
      // the other list is then emptied so that each segment stays with one element.
      if (!e->includes_segments || !e->includes_segments->first) {
        Each(e3->includes_segments, [&](STEPheader* h) {
          if (!e->includes_segments) e->includes_segments = new STEPaggr;
          e->includes_segments->Append(h);
        });
        if (e3->includes_segments) e3->includes_segments->Clear();
      }
      // The sides of f3 now name f: they are f3's still and go with it.
      for (FaceSide* t : theirs) t->has_face = f3;
      gone[k] = 1;
      frame->DeleteEnclElem(e3, true);
      ++count;
    }
  }
  return relinked + count;
}

// ---- The commands ----------------------------------------------------------------------------

void EditorDoc::CleanGeometry(bool interactive) {
  EditorFrame* fr = frame_;
  STEPmodel* m = Model();
  if (!fr || !m) return;
  plat::WaitCursor wait;
  // An interactive clean uses the snap, but never less than 0.005: a snap of 0.002 gives 0.005.
  // The other callers use 0.01.
  const double tolerance = interactive ? std::max(0.005, fr->Snap()) : 0.01;
  if (interactive) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "Vertices closer than %lg m will be considered the same vertex.\nCan be changed in Options/Snap",
                  tolerance);
    // Cancelling leaves the model untouched, because nothing has been changed yet.
    if (plat::MessageBox(fr->Window(), text, "Vexo", plat::MB_OKCANCEL | plat::MB_ICONINFORMATION) != plat::IDOK)
      return;
  }
  // Only rooms with a cell are collected, from every building; they set the progress range and
  // have their inner shells removed.
  std::vector<Room*> rooms;
  for (Building* b : fr->Buildings())
    Each(b->composed_of, [&](STEPheader* h) {
      if (h->Type() == Room::kType && static_cast<Room*>(h)->represented_by_cell) rooms.push_back(static_cast<Room*>(h));
    });
  // The progress shows before the undo step of a big model is written.
  Range(progress_, static_cast<int>(rooms.size()));
  // Only the interactive clean records an undo step.
  if (interactive) fr->Undo().Push(m, "CleanGeometry");
  PrimeLinks(m);
  zanmdl::RemoveInnerShells(rooms);
  // The shell removal does not step the bar, so the bar is set to its end once it is done.
  if (progress_) progress_->SetPos(static_cast<int>(rooms.size()));
  // Edges are merged before faces are repaired: `SameEdgeSet` compares edge pointers, so two faces
  // over equal geometry only match once they list the same edge objects.
  MergeVertices(m, tolerance, progress_);
  MergeDuplicateEdges(m, progress_);
  int repaired = RepairFaces(m, fr, progress_);
  // The model is set again, and the current object cleared, only when the face repair changed
  // something.
  fr->InitBuildings();
  if (repaired) {
    fr->SetCurrentObject(nullptr);
    fr->SetModel(m, true);
  }
}

bool EditorDoc::CanCleanCurrentRoom() const {
  return frame_ && frame_->CurrentObject() && frame_->CurrentObject()->Type() == Room::kType;
}

void EditorDoc::OnCleanCurrentRoom() {
  if (!CanCleanCurrentRoom()) return;
  auto* room = static_cast<Room*>(frame_->CurrentObject());
  Cell* cell = room->represented_by_cell;
  if (!cell) return;
  STEPmodel* m = Model();
  char text[128];
  std::snprintf(text, sizeof text, "Clean %s", room->Id());
  // The step is recorded before the first change, so that undo brings the shell back too.
  frame_->Undo().Push(m, text);
  if (room->has_inner_shell) {
    room->RemoveShell(room->has_inner_shell);
    room->has_inner_shell = nullptr;
  }
  // Collects faces with no edges whose opposite side also names that face, each face once.
  std::vector<Face*> empty;
  Each(cell->bounded_by, [&](STEPheader* h) {
    FaceSide* s = AsSide(h);
    Face* f = s ? s->has_face : nullptr;
    if (!f || f->Edges() != 0) return;
    FaceSide* o = f->OppositSide(s);
    if (o && o->has_face == f && std::find(empty.begin(), empty.end(), f) == empty.end()) empty.push_back(f);
  });
  // Each empty face's sides are taken out of every cell that lists them. The sides are copied to a
  // vector before deletion so the face's list is not walked while they are freed.
  for (Face* f : empty) {
    Each(f->has_face_side, [&](STEPheader* h) {
      if (FaceSide* s = AsSide(h); s && s->faces_cell) RemoveAll(s->faces_cell->bounded_by, s);
    });
    std::vector<STEPheader*> sides;
    Each(f->has_face_side, [&](STEPheader* h) { sides.push_back(h); });
    for (STEPheader* s : sides) delete s;
    delete f;
  }
  // A fixed 0.005 is used here, without a bar.
  MergeVertices(m, 0.005, nullptr);
  MergeDuplicateEdges(m, nullptr);
  // The cell is set up again before its inner shell is computed anew from the cleaned geometry.
  cell->Initialize();
  room->has_inner_shell = room->CalcInnerShell();
  FillTree();
}

void EditorDoc::CloseCellShells() {
  // The non-interactive clean shows no dialog and records no undo step.
  CleanGeometry(false);
  STEPmodel* m = Model();
  if (!m) return;
  std::vector<Face*> faces = All<Face>(m);
  for (Cell* c : All<Cell>(m)) {
    if (!c->Represents()) continue;  // an inner shell
    // In a closed shell each edge is used by an even number of the cell's faces, so an odd count
    // marks an open edge. For example, a box missing its top has four open rim edges, each used
    // once. `order` keeps the first side that brought each edge.
    std::unordered_map<Edge*, int> uses;
    std::vector<std::pair<Edge*, FaceSide*>> order;
    Each(c->bounded_by, [&](STEPheader* h) {
      FaceSide* s = AsSide(h);
      Each(s && s->has_face ? s->has_face->has_edge : nullptr, [&](STEPheader* x) {
        Edge* e = static_cast<Edge*>(x);
        if (uses[e]++ == 0) order.emplace_back(e, s);
      });
    });
    std::unordered_set<Edge*> open;
    std::vector<FaceSide*> bringers;
    for (auto& [e, s] : order)
      if (uses[e] % 2) {
        open.insert(e);
        if (std::find(bringers.begin(), bringers.end(), s) == bringers.end()) bringers.push_back(s);
      }
    if (open.empty()) continue;
    Face* fill = nullptr;
    // The first face in the model whose every edge is open is taken to fill the gap.
    for (Face* f : faces) {
      bool all = true;
      Each(f->has_edge, [&](STEPheader* x) { all = all && open.count(static_cast<Edge*>(x)); });
      if (all) {
        fill = f;
        break;
      }
    }
    // A side of the filling face that faces no cell, or is not listed by its cell, is given to
    // this cell and put at the front of its list.
    if (fill) {
      FaceSide* side = nullptr;
      Each(fill->has_face_side, [&](STEPheader* h) {
        FaceSide* s = AsSide(h);
        if (!side && s && (!s->faces_cell || !Holds(s->faces_cell->bounded_by, s))) side = s;
      });
      if (side) {
        side->faces_cell = c;
        if (!c->bounded_by) c->bounded_by = new STEPaggr;
        c->bounded_by->Prepend(side);
      }
    } else {
      // With no face to fill the gap, each side that brought an open edge is taken out of the cell
      // and no longer faces it.
      for (FaceSide* s : bringers) {
        RemoveAll(c->bounded_by, s);
        s->faces_cell = nullptr;
      }
    }
  }
}

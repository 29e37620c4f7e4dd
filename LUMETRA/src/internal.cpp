// The light reflected inside the room: patches of the room's surfaces with their direct light,
// form factors between them, inter-reflections solved by sweeps, gathered at the point.
#include <algorithm>
#include <cmath>
#include <new>

#include "lumet/daylight.h"
#include "patches.h"
#include "vec.h"
#include "zanmdl/viewfactor.h"

namespace lumet {

namespace {
// Calls f on each leaf that is not a node; a node left without children is skipped.
template <class F>
void ForLeaves(Patch* p, F&& f) {
  if (!p) return;
  if (p->Leaf()) {
    if (!p->node) f(p);
    return;
  }
  ForLeaves(p->child[0], f);
  ForLeaves(p->child[1], f);
}

// A missing vertex or geometry gives the zero vector.
Vector PointOf(Vertex* v) {
  Vector3d* g = v ? v->has_geometry : nullptr;
  return g ? Vector(g->x, g->y, g->z) : Vector();
}

// Frees the point refinement below p (children of level 0).
template <class Free>
void DropLevel0(Patch* p, Free&& free) {
  if (!p) return;
  for (Patch*& c : p->child) {
    if (!c) continue;
    if (c->level == 0 && !c->node) {
      free(c);
      c = nullptr;
    } else {
      DropLevel0(c, free);
    }
  }
}
}  // namespace

void DaylightCalc::LeafDirect(Patch* p) { DirectLight(p); }

// Fans the face's loop from its first vertex into triangles, each refined uniformly at the current
// precision. A loop of 5 vertices gives t0, t1 and t2 under node(t0, node(t1, t2)). Every leaf of
// the result then gets its direct light. A bound without an inner face leaves its root null and
// still succeeds.
bool DaylightCalc::BuildBaseTree(size_t i) {
  CellBound* b = bounds[i].get();
  Face* f = b->innerFace;
  if (!f) return true;
  const size_t n = f->loop.size();
  if (n < 3) {
    Say(std::string("Unable to handle geometry of ") + f->Id() + "!", DaylightHost::kExclamation);
    return false;
  }
  std::vector<Patch*> tris;
  for (size_t k = 1; k + 1 < n; ++k) {
    Patch* t = Triangle(PointOf(f->loop[0]), PointOf(f->loop[k]), PointOf(f->loop[k + 1]), b, b->normal,
                        b->reflectance, 1);
    RefineUniform(t, precision);
    tris.push_back(t);
  }
  // A fan of several triangles hangs under a chain of nodes.
  Patch* root = tris.back();
  for (size_t k = tris.size() - 1; k-- > 0;) {
    Patch* node = NewPatch();
    node->node = true;
    node->level = 1;
    node->owner = b;
    node->child[0] = tris[k];
    node->child[1] = root;
    tris[k]->parent = node;
    root->parent = node;
    root = node;
  }
  trees_[i] = root;
  ForLeaves(root, [&](Patch* p) { LeafDirect(p); });
  return true;
}

// Numbers the base leaves in tree order as matrix rows, with cap = spare_ + base_ rows. For
// example, 200 leaves give a 250 x 250 matrix, whose base block is filled here.
bool DaylightCalc::GenerateMatrix() {
  base_ = 0;
  for (Patch* t : trees_) ForLeaves(t, [&](Patch*) { ++base_; });
  try {
    cap_ = spare_ + base_;
    const size_t cap = static_cast<size_t>(cap_);
    ff_.assign(cap * cap, 0.0);
    array_.assign(cap, nullptr);
    dsky_.assign(cap, 0.0);
    drefl_.assign(cap, 0.0);
    rho_.assign(cap, 0.0);
    vsky_.assign(cap, 0.0);
    vrefl_.assign(cap, 0.0);
  } catch (const std::bad_alloc&) {
    ff_ = {};
    array_ = {};
    cap_ = base_ = 0;
    Say("This program has caused an out of memory exception\nwhile generating the matrix holding the IRC "
        "components!\nCalculation will terminate!",
        DaylightHost::kError);
    return false;
  }
  int k = 0;
  for (Patch* t : trees_)
    ForLeaves(t, [&](Patch* p) {
      p->index = k;
      array_[static_cast<size_t>(k)] = p;
      dsky_[static_cast<size_t>(k)] = p->sky;
      drefl_[static_cast<size_t>(k)] = p->reflected;
      ++k;
    });
  total_ = base_;
  FillFormFactors(0, base_, 0, base_);
  return true;
}

bool DaylightCalc::Grow(int needed) {
  // Rounds up to the next multiple of 25 above `needed`: 50 gives 75, and 60 also gives 75.
  const int spare = needed / 25 * 25 + 25;
  const int cap = base_ + spare;
  try {
    std::vector<double> ff(static_cast<size_t>(cap) * static_cast<size_t>(cap), 0.0);
    // Only the base block is copied, since point rows and columns are refilled after growing.
    for (int i = 0; i < base_; ++i)
      std::copy_n(&ff_[static_cast<size_t>(i) * static_cast<size_t>(cap_)], base_,
                  &ff[static_cast<size_t>(i) * static_cast<size_t>(cap)]);
    ff_.swap(ff);
    const size_t c = static_cast<size_t>(cap);
    array_.resize(c, nullptr);
    dsky_.resize(c, 0.0);
    drefl_.resize(c, 0.0);
    rho_.resize(c, 0.0);
    vsky_.resize(c, 0.0);
    vrefl_.resize(c, 0.0);
  } catch (const std::bad_alloc&) {
    Say("This program has caused an out of memory exception\nwhile expanding the matrix holding the IRC "
        "components!\nCalculation will terminate!",
        DaylightHost::kError);
    return false;
  }
  spare_ = spare;
  cap_ = cap;
  return true;
}

void DaylightCalc::FillFormFactors(int r0, int r1, int c0, int c1) {
  // Scratch polygons are reused across calls, one pair per thread.
  static thread_local Polygon3D X, Y;
  const size_t cap = static_cast<size_t>(cap_);
  for (int i = r0; i < r1; ++i) {
    Patch* pi = array_[static_cast<size_t>(i)];
    if (!pi) continue;
    // A patch on a window reflects as the window does.
    pi->window = nullptr;
    pi->reflectance = pi->owner ? pi->owner->reflectance : 0;
    if (CellBound* o = pi->owner) {
      for (auto& w : o->windows) {
        const Vector A = w->q[0] + o->normal * o->thickness, B = w->q[2] + o->normal * o->thickness;
        if (std::fabs((pi->centroid - A).Dot(o->normal)) <= 1e-5 && Between(pi->centroid - A, pi->centroid - B)) {
          pi->window = w.get();
          pi->reflectance = w->reflectance;
          break;
        }
      }
    }
    rho_[static_cast<size_t>(i)] = pi->reflectance;
    // The radius of a disc with the patch's area, used to tell near pairs from far ones.
    const double ri = std::sqrt(pi->area / kPi);
    for (int j = c0; j < c1; ++j) {
      Patch* pj = array_[static_cast<size_t>(j)];
      // Patches of the same bound, or with normals facing the same way to within 1e-4, exchange
      // nothing.
      if (!pj || pj->owner == pi->owner) continue;
      if (pi->normal.Dot(pj->normal) - 1 >= -1e-4) continue;
      double& fij = ff_[static_cast<size_t>(i) * cap + static_cast<size_t>(j)];
      // A non-zero entry is already filled, so refilling a range skips it.
      if (fij != 0) continue;
      const Vector dv = pi->centroid - pj->centroid;
      const double d2 = dv.Dot(dv);
      const double rj = std::sqrt(pj->area / kPi);
      double exchange = 0;
      // Centres more than three times the summed radii apart use the point-to-point form. For two
      // 0.25 m2 patches the radii are 0.282 m, so the split comes at 1.69 m.
      if (d2 > 9 * (ri + rj) * (ri + rj)) {
        const Vector u = dv * (1 / std::sqrt(d2));
        const double ci = pi->normal.Dot(u), cj = pj->normal.Dot(u);
        // u points from pj to pi, so both patches must face each other.
        if (ci < 0 && 0 < cj) exchange = -ci * cj * pi->area * pj->area / (kPi * d2);
      } else {
        X.pts.assign({pi->a, pi->b, pi->c});
        Y.pts.assign({pj->a, pj->b, pj->c});
        X.Orient(pi->normal);
        Y.Orient(pj->normal);
        exchange = pi->area * zanmdl::PolygonViewFactor(X, Y, 8);
      }
      // One exchange value fills both directions, each divided by its own row's area.
      fij = exchange / pi->area;
      ff_[static_cast<size_t>(j) * cap + static_cast<size_t>(i)] = exchange / pj->area;
    }
  }
}

void DaylightCalc::Solve() {
  const size_t n = static_cast<size_t>(total_), cap = static_cast<size_t>(cap_);
  for (size_t i = 0; i < n; ++i) {
    Patch* p = array_[i];
    vsky_[i] = p ? p->sky : 0;
    vrefl_[i] = p ? p->reflected : 0;
  }
  // Each sweep updates the values in place, so later rows already use this sweep's values.
  // Starting a at 2 makes the first sweep always continue unless its change is at most 0.05.
  double a = 2;
  sweeps_ = 0;
  for (;;) {
    ++sweeps_;
    double b = 0;
    for (size_t i = 0; i < n; ++i) {
      const double old = vsky_[i] + vrefl_[i];
      double s = dsky_[i], r = drefl_[i];
      const double* row = &ff_[i * cap];
      for (size_t j = 0; j < n; ++j) {
        const double k = row[j] * rho_[j];
        s += k * vsky_[j];
        r += k * vrefl_[j];
      }
      vsky_[i] = s;
      vrefl_[i] = r;
      const double now = s + r;
      // A zero total counts as a change of 1 when the old value was not zero, else 0.
      const double change = now != 0 ? std::fabs(old / now - 1) : (old != 0 ? 1.0 : 0.0);
      b = std::max(b, change);
    }
    // Stops once the largest relative change is at most 0.05, or once it fell by no more than 0.05
    // since the previous sweep; for example, 0.30 then 0.27 stops.
    if (!(b > 0.05 && a - b > 0.05)) break;
    a = b;
  }
  for (size_t i = 0; i < n; ++i) {
    if (Patch* p = array_[i]) {
      p->sky = vsky_[i];
      p->reflected = vrefl_[i];
    }
  }
}

bool DaylightCalc::Internal(const Vector& P, const Vector& N, double& skyPart, double& reflectedPart) {
  skyPart = reflectedPart = 0;
  bool fresh = false;
  for (size_t i = 0; i < bounds.size(); ++i) {
    if (trees_[i]) continue;
    if (!BuildBaseTree(i)) return false;
    fresh = true;
  }
  if (cap_ == 0 && !GenerateMatrix()) return false;
  // Refinement towards the point; its new leaves get their direct light.
  for (Patch* t : trees_) {
    std::vector<Patch*>& leaves = scratch_;
    leaves.clear();
    ForLeaves(t, [&](Patch* p) { leaves.push_back(p); });
    for (Patch* p : leaves) {
      RefinePoint(p, P, precision, 2);
      ForLeaves(p, [&](Patch* q) {
        // New point leaves (level 0) always get direct light. Other leaves get it again only when
        // their trees were not just built and either the outdoor values changed or dirty patches
        // left the base stale.
        if (q->level == 0 || (!fresh && (outdoorChanged || (patchesDirty && !baseValid_)))) LeafDirect(q);
      });
    }
  }
  baseValid_ = true;
  // After an outdoor change, the base rows' direct terms are taken from the recomputed leaves.
  if (outdoorChanged) {
    for (int i = 0; i < base_; ++i) {
      Patch* p = array_[static_cast<size_t>(i)];
      dsky_[static_cast<size_t>(i)] = p->sky;
      drefl_[static_cast<size_t>(i)] = p->reflected;
    }
    outdoorChanged = false;
  }
  int count = 0;
  for (Patch* t : trees_) ForLeaves(t, [&](Patch* p) { count += p->level == 0; });
  if (count > 0) {
    // Grows only when the spare rows cannot take the new point leaves.
    if (spare_ < count && !Grow(count)) return false;
    int k = base_;
    for (Patch* t : trees_)
      ForLeaves(t, [&](Patch* p) {
        if (p->level != 0) return;
        p->index = k;
        array_[static_cast<size_t>(k)] = p;
        dsky_[static_cast<size_t>(k)] = p->sky;
        drefl_[static_cast<size_t>(k)] = p->reflected;
        ++k;
      });
    total_ = base_ + count;
    // Base rows against the new columns first, then the new rows against all columns.
    FillFormFactors(0, base_, base_, total_);
    FillFormFactors(base_, total_, 0, total_);
  } else {
    total_ = base_;
  }
  Solve();
  double s = 0, r = 0;
  for (Patch* t : trees_)
    ForLeaves(t, [&](Patch* p) {
      const Vector v = p->centroid - P;
      const double len = Len(v);
      if (len < 1e-12) return;
      const Vector u = v * (1 / len);
      if (N.Dot(u) < 0) return;
      // The patch's reflected luminance (reflectance / pi times its light), times the cosines at
      // the patch and at P, times area / len2. Leaves behind P's plane are skipped.
      const double factor = p->reflectance / kPi * (-u.Dot(p->normal)) * u.Dot(N) / (len * len) * p->area;
      s += factor * p->sky;
      r += factor * p->reflected;
      // The running sums are clamped at zero after each leaf.
      if (s < 0) s = 0;
      if (r < 0) r = 0;
      // Each window collects the reflected part that its patches deliver to P.
      if (p->window) p->window->gatheredTotal += factor * p->reflected;
    });
  skyPart = s;
  reflectedPart = r;
  return true;
}

// Frees the point leaves and clears their rows, their entries in the base rows and their matrix
// slots. The base block and its leaves stay for the next point.
void DaylightCalc::DropPointRefinement() {
  for (Patch* t : trees_) DropLevel0(t, [&](Patch* p) { FreeTree(p); });
  const size_t cap = static_cast<size_t>(cap_);
  for (int i = 0; i < base_; ++i)
    std::fill(&ff_[static_cast<size_t>(i) * cap + static_cast<size_t>(base_)],
              &ff_[static_cast<size_t>(i) * cap + static_cast<size_t>(total_)], 0.0);
  for (int i = base_; i < total_; ++i) {
    std::fill(&ff_[static_cast<size_t>(i) * cap], &ff_[static_cast<size_t>(i) * cap + cap], 0.0);
    array_[static_cast<size_t>(i)] = nullptr;
  }
  total_ = 0;
}

}  // namespace lumet

// Triangular patches in binary trees: splitting at the longest edge, uniform refinement and
// refinement towards a point. Patches come from a pool so that grid runs do not allocate.
#include <algorithm>
#include <cmath>

#include "lumet/daylight.h"
#include "patches.h"
#include "vec.h"

namespace lumet {

// Hands out Patch objects from blocks of 1024 allocated at once; `free` holds the slots not in use
// and FreeTree pushes released patches back onto it, so a block's memory is only released when the
// pool itself goes.
struct DaylightCalc::Pool {
  std::vector<std::unique_ptr<Patch[]>> blocks;
  std::vector<Patch*> free;
  Patch* New() {
    if (free.empty()) {
      constexpr size_t kBlock = 1024;
      blocks.emplace_back(new Patch[kBlock]);
      // Pushing in reverse index order leaves slot 0 at the back, so a fresh block is handed out
      // in ascending order.
      for (size_t i = kBlock; i-- > 0;) free.push_back(&blocks.back()[i]);
    }
    // The slot is reset to a default Patch right after it is taken, so values from its previous
    // use do not carry over.
    Patch* p = free.back();
    free.pop_back();
    *p = Patch();
    return p;
  }
};

DaylightCalc::DaylightCalc(STEPmodel* m, DaylightHost* h) : model(m), host(h), pool_(std::make_unique<Pool>()) {}

DaylightCalc::~DaylightCalc() { FreeGeometry(); }

Patch* DaylightCalc::NewPatch() { return pool_->New(); }

// Post-order: both subtrees go back to the pool before the patch itself, and nothing is deleted,
// only made available for reuse.
void DaylightCalc::FreeTree(Patch* p) {
  if (!p) return;
  FreeTree(p->child[0]);
  FreeTree(p->child[1]);
  pool_->free.push_back(p);
}

void TriangleGeometry(Patch& p) {
  p.centroid = (p.a + p.b + p.c) * (1.0 / 3);
  // The floor keeps the area positive even for collinear corners.
  p.area = std::max(0.5 * Len(Cross(p.b - p.a, p.c - p.a)), 1e-5);
}

Patch* DaylightCalc::Triangle(const Vector& a, const Vector& b, const Vector& c, CellBound* owner, const Vector& n,
                              double refl, int level) {
  Patch* p = NewPatch();
  p->a = a;
  p->b = b;
  p->c = c;
  p->owner = owner;
  p->normal = n;
  p->reflectance = refl;
  p->level = level;
  TriangleGeometry(*p);
  return p;
}

// Example: A=(0,0,0), B=(2,0,0), C=(0,1,0) give ab=4, bc=5, ca=1, so B->C is longest, V=A,
// M=(1,0.5,0) and the children are (A,M,C) and (A,B,M), both in the parent's turning order.
void SplitCorners(const Vector& A, const Vector& B, const Vector& C, Vector out[2][3]) {
  const double ab = (B - A).Dot(B - A), bc = (C - B).Dot(C - B), ca = (A - C).Dot(A - C);
  // The longest edge; B->C wins a tie with A->B, and C->A a tie with either.
  int longest = bc >= ab ? 1 : 0;
  const double best = longest == 1 ? bc : ab;
  if (ca >= best) longest = 2;
  const Vector* v[3] = {&A, &B, &C};
  // V is the corner opposite the longest edge; E1 and E2 end that edge in the parent's cyclic
  // order.
  const Vector& V = *v[(longest + 2) % 3];
  const Vector& E1 = *v[longest];
  const Vector& E2 = *v[(longest + 1) % 3];
  const Vector M = (E1 + E2) * 0.5;
  out[0][0] = V;
  out[0][1] = M;
  out[0][2] = E2;
  out[1][0] = V;
  out[1][1] = E1;
  out[1][2] = M;
}

// Children inherit owner, normal, reflectance and window and get the given level; p keeps its
// corners and becomes an inner node of the tree.
void DaylightCalc::Split(Patch* p, int level) {
  Vector t[2][3];
  SplitCorners(p->a, p->b, p->c, t);
  for (int k = 0; k < 2; ++k) {
    Patch* c = Triangle(t[k][0], t[k][1], t[k][2], p->owner, p->normal, p->reflectance, level);
    c->parent = p;
    c->window = p->window;
    p->child[k] = c;
  }
}

// Example: volume 50 gives 50/90 ≈ 0.56 at prec 1 and 50/150 ≈ 0.33 at prec 4; the sign of the
// volume is ignored.
double UniformLimit(double volume, int prec) { return std::fabs(volume) / (20.0 * prec + 70); }

void DaylightCalc::RefineUniform(Patch* p, int prec) {
  // Without a test cell the volume counts as 0, so only the floor below applies.
  const double limit = UniformLimit(testCell ? testCell->volume : 0, prec);
  // A tiny floor on the size keeps a cell without volume from splitting for ever.
  if (p->area <= std::max(limit, 1e-4)) return;
  Split(p, 1);
  RefineUniform(p->child[0], prec);
  RefineUniform(p->child[1], prec);
}

bool SplitTowards(const Vector& A, const Vector& B, const Vector& C, const Vector& n, double area, const Vector& P,
                  int prec, double x) {
  const Vector a = Unit(A - P), b = Unit(B - P), c = Unit(C - P);
  const double plane = (P - A).Dot(n);
  double s = 0, r = 0;
  // When two corners are more than 90 degrees apart as seen from P, P is close to the patch and
  // its area and plane distance are used directly.
  if ((a.Dot(b) < 0 || b.Dot(c) < 0 || a.Dot(c) < 0) && std::fabs(plane) > 1e-5) {
    s = area;
    r = plane;
  } else {
    const Vector* k[3] = {&A, &B, &C};
    // Otherwise s is the largest area scaled by the cosine between the normal and the direction to
    // a corner, and r the distance to C.
    for (const Vector* K : k) s = std::max(s, (P - *K).Dot(n) * area / std::max(Len(P - *K), 1e-10));
    r = std::max(Len(P - C), 1e-10);
  }
  if (s <= 1e-4) return false;
  // Example: prec 1 gives a budget of 32 and prec 5 one of 80; a larger budget or x lowers the
  // threshold, and doubling r quadruples it.
  const double budget = 12.0 * prec + 20;
  return s > 12.566370616 * r * r / (budget * x);
}

void DaylightCalc::RefinePoint(Patch* p, const Vector& P, int prec, double x) {
  if (!SplitTowards(p->a, p->b, p->c, p->normal, p->area, P, prec, x)) return;
  // Level 0 here, against level 1 in RefineUniform, marks the children as refined towards a point.
  Split(p, 0);
  RefinePoint(p->child[0], P, prec, x);
  RefinePoint(p->child[1], P, prec, x);
}

}  // namespace lumet

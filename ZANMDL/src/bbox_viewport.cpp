// Model extent and viewport mapping.
#include "zanmdl/bbox_viewport.h"

#include "zanmdl/entities.h"

// The box starts inverted, with min at kFarPoint and max at its negative, so the first point
// checked sets both bounds; a box never checked keeps min above max.
BBox::BBox() : min(kFarPoint), max(-kFarPoint) {}

void BBox::Check(Vector3d* p) {
  if (!p) return;
  const double v[3] = {p->x, p->y, p->z};
  for (int i = 0; i < 3; ++i) {
    if (v[i] < min[i]) min[i] = v[i];
    if (v[i] > max[i]) max[i] = v[i];
  }
}

Viewport::Viewport()
    : plane(0.0, 0.0, 0.0), origin(0.0, 0.0, 0.0), mapped(0.0, 0.0, 0.0),
      extentMin(kFarPoint), extentMax(-kFarPoint) {}

// Each call overwrites `mapped`, which Check then reads.
void Viewport::Map(Vector4d& v) { projection.Mult(v, mapped); }

void Viewport::Map(Vector3d* p) {
  if (!p) return;
  Vector4d v(p->x, p->y, p->z);
  Map(v);
}

// Widens the extent over all four mapped components, the fourth included.
void Viewport::Check(Vector4d& v) {
  Map(v);
  for (int i = 0; i < 4; ++i) {
    if (mapped[i] < extentMin[i]) extentMin[i] = mapped[i];
    if (mapped[i] > extentMax[i]) extentMax[i] = mapped[i];
  }
}

void Viewport::Check(Vector3d* p) {
  if (!p) return;
  Vector4d v(p->x, p->y, p->z);
  Check(v);
}

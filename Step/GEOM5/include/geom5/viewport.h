// Bounding box of homogeneous points and the viewport that maps a drawing to a window.
#pragma once

#include <cstdint>

#include "geom5/vector.h"

class BBox4d {
public:
    Vector4d min;
    Vector4d max;

    BBox4d() { Init(); }
    // Empty box: minima at kFarPoint, maxima at -kFarPoint, both w 1.
    void Init();
};

// Scroll size of a window in view units.
struct ViewSize {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
};

class Viewport4d {
public:
    Matrix4d view;      // model to view
    Matrix4d inverse;   // view to model, valid while invalid == 0
    Vector4d plane;     // (a, b, c, d): plane on which InvMap places view points
    Vector4d origin;    // kept for the users of the class
    ViewSize size;
    Vector offset;      // window's left and top edges in view units
    std::int32_t axisX = 0;
    std::int32_t axisY = 1;
    std::int32_t invalid = 1;
    BBox4d bounds;      // extent of the drawing in view coordinates

    Viewport4d() { Init(nullptr); }
    // Identity matrices, empty bounds, the given plane or (0, 0, 0, 1).
    void Init(const Vector4d* plane);
    // Shows view axis i horizontally and j vertically with a margin of 50 units,
    // and recomputes the inverse. Indexes outside 0..2 change nothing.
    ViewSize& ScrollSize(int i, int j);
    // Maps a view point back into the model in place; 0 (unchanged) while the
    // inverse is not valid.
    int InvMap(Vector4d& p) const;
};

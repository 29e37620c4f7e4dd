// Small builders shared by the polygon tests.
#pragma once

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "geom5/region.h"

using Pts = std::vector<std::pair<double, double>>;

inline std::unique_ptr<XPolygon2D> MakePoly(const Pts& pts, void* data = nullptr, double factor = 1.0)
{
    auto p = std::make_unique<XPolygon2D>(data, factor);
    for (const auto& [x, y] : pts) p->AddVertex(x, y);
    return p;
}

inline Pts Rect(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

inline Pts Vertices(const XPolygon2D& p)
{
    Pts out;
    for (const XVector2D* v = p.First(); v; v = v->Next()) out.emplace_back(v->X0(), v->Y0());
    return out;
}

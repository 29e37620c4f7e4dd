// Small builders shared by the polygon tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "geom5/region.h"

using Pts = std::vector<std::pair<double, double>>;

// Passes data and factor straight to the constructor and adds the points in order; AddVectors is
// not called, so nothing is merged here.
inline std::unique_ptr<XPolygon2D> MakePoly(const Pts& pts, void* data = nullptr, double factor = 1.0)
{
    auto p = std::make_unique<XPolygon2D>(data, factor);
    for (const auto& [x, y] : pts) p->AddVertex(x, y);
    return p;
}

inline Pts Rect(double x0, double y0, double x1, double y1)
{
    // Corners run lower left, lower right, upper right, upper left: counter-clockwise with y up.
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

inline Pts Vertices(const XPolygon2D& p)
{
    Pts out;
    // Walks the vertex list from First through Next and reads each start point, so the result
    // follows the polygon's current order.
    for (const XVector2D* v = p.First(); v; v = v->Next()) out.emplace_back(v->X0(), v->Y0());
    return out;
}

// Reference overlap with a convex clip: cut the subject by each clip edge in turn.
inline double ConvexOverlap(Pts s, Pts k)
{
    // Shoelace sum: twice the signed area of the clip, negative when it runs clockwise.
    double a2 = 0;
    for (size_t i = 0; i < k.size(); ++i) {
        const auto& p = k[i];
        const auto& q = k[(i + 1) % k.size()];
        a2 += p.first * q.second - q.first * p.second;
    }
    if (a2 < 0) std::reverse(k.begin(), k.end());  // counter-clockwise
    // Sutherland–Hodgman: each clip edge keeps the part of the subject on its left; the loop stops
    // once nothing is left.
    for (size_t i = 0; i < k.size() && !s.empty(); ++i) {
        const auto a = k[i], b = k[(i + 1) % k.size()];
        auto side = [&](const std::pair<double, double>& v) {
            // Cross product of the edge a→b with a→v: zero on the edge line, positive on its left,
            // which is the inside after the reversal above.
            return (b.first - a.first) * (v.second - a.second) - (b.second - a.second) * (v.first - a.first);
        };
        Pts out;
        for (size_t j = 0; j < s.size(); ++j) {
            const auto u = s[j], v = s[(j + 1) % s.size()];
            const double su = side(u), sv = side(v);
            // An inside start point is kept.
            if (su >= 0) out.push_back(u);
            if ((su >= 0) != (sv >= 0)) {
                // The edge crosses the line where the side value reaches zero: with su = 1 and sv
                // = -3, t = 0.25, a quarter of the way from u to v.
                const double t = su / (su - sv);
                out.emplace_back(u.first + t * (v.first - u.first), u.second + t * (v.second - u.second));
            }
        }
        s = out;
    }
    double a = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto& p = s[i];
        const auto& q = s[(i + 1) % s.size()];
        a += p.first * q.second - q.first * p.second;
    }
    // Half the absolute shoelace sum, so the subject's own orientation does not matter.
    return std::fabs(a) / 2;
}


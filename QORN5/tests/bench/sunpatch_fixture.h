#pragma once
// Hand-built rooms for the sun geometry: axis boxes whose face sides look into the room,
// holes cut into their walls, and the plane-polygon model of the sun patches on top of them.
// Header only, so that the benchmarks can use it as well.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "qorn5/simbuilding.h"
#include "qorn5/simface.h"
#include "qorn5/sunpatch.h"
#include "zanmdl/entities.h"

namespace sunfix {

using P = std::array<double, 3>;

// Owns the model instances it makes (through its model) and the engine face sides.
class Geo {
 public:
  std::vector<std::unique_ptr<SimFaceSide>> simSides;

  Vertex* V(const P& p) {
    auto key = std::make_tuple(p[0], p[1], p[2]);
    auto it = verts_.find(key);
    if (it != verts_.end()) return it->second;
    auto* v = new Vertex();
    Vector4d q(p[0], p[1], p[2]);
    v->AddGeometry(q);
    return verts_[key] = v;
  }
  // A plane face through the points in loop order.
  Face* F(const std::vector<P>& pts) {
    auto* f = new Face();
    for (size_t i = 0; i < pts.size(); ++i) {
      auto* e = new Edge();
      e->has_vertex->Append(V(pts[i]));
      e->has_vertex->Append(V(pts[(i + 1) % pts.size()]));
      f->has_edge->Append(e);
    }
    f->AddVertices();
    f->CalcNormalAndCenter();
    f->CalcArea();
    return f;
  }

 private:
  ZanTotalModel model_;  // current model while the geometry is made
  std::map<std::tuple<double, double, double>, Vertex*> verts_;
};

// A rectangular opening in one wall of a box: wall index (0 x0, 1 x1, 2 y0, 3 y1) and its
// extent along the wall (u0..u1 horizontal, z0..z1).
struct Opening {
  int wall = 2;
  double u0 = 0, u1 = 1, z0 = 1, z1 = 2;
};

struct Box {
  XRoom* room = nullptr;
  std::array<XFaceSide*, 6> sides{};  // x0, x1, y0, y1, floor, roof
  std::array<SimFaceSide*, 6> simSides{};
  std::vector<XHole*> holes;
};

inline FaceSide* SideOf(Face* f, double nx, double ny, double nz) {
  auto* s = new FaceSide();
  s->has_face = f;
  auto* n = new Vector3d();
  n->x = nx, n->y = ny, n->z = nz;
  s->has_normal = n;
  f->has_face_side->Append(s);
  return s;
}

// An axis box room a..b with engine face sides (when simSides) and the openings given.
inline Box MakeBox(Geo& g, P a, P b, const std::vector<Opening>& openings, bool simSides = true) {
  const double x0 = a[0], y0 = a[1], z0 = a[2], x1 = b[0], y1 = b[1], z1 = b[2];
  Face* faces[6] = {g.F({{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}}),
                    g.F({{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}),
                    g.F({{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}),
                    g.F({{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}),
                    g.F({{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}),
                    g.F({{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}})};
  const double normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  Box box;
  box.room = new XRoom(nullptr, nullptr);
  for (int i = 0; i < 6; ++i) {
    FaceSide* fs = SideOf(faces[i], normals[i][0], normals[i][1], normals[i][2]);
    auto* xs = new XFaceSide(fs);
    if (simSides) {
      auto* ss = g.simSides.emplace_back(std::make_unique<SimFaceSide>()).get();
      ss->area = std::fabs(faces[i]->Area());
      xs->simSide = ss;
      box.simSides[i] = ss;
    }
    box.sides[i] = xs;
    box.room->sides.push_back(xs);
  }
  for (const Opening& o : openings) {
    std::vector<P> pts;
    switch (o.wall) {
      case 0: pts = {{x0, o.u0, o.z0}, {x0, o.u1, o.z0}, {x0, o.u1, o.z1}, {x0, o.u0, o.z1}}; break;
      case 1: pts = {{x1, o.u0, o.z0}, {x1, o.u1, o.z0}, {x1, o.u1, o.z1}, {x1, o.u0, o.z1}}; break;
      case 2: pts = {{o.u0, y0, o.z0}, {o.u1, y0, o.z0}, {o.u1, y0, o.z1}, {o.u0, y0, o.z1}}; break;
      default: pts = {{o.u0, y1, o.z0}, {o.u1, y1, o.z0}, {o.u1, y1, o.z1}, {o.u0, y1, o.z1}}; break;
    }
    auto* hole = new Hole();
    hole->represented_by = g.F(pts);
    auto* xh = new XHole(hole, kSimHole);
    box.sides[static_cast<size_t>(o.wall)]->holes.push_back(xh);
    box.holes.push_back(xh);
  }
  box.room->Setup();
  for (XHole* h : box.holes) h->Setup();
  return box;
}

// The building's sun for a day of the year and a solar time, at a latitude.
inline void PlaceSun(SimBuilding& b, Location& loc, double latitude, int day, double hour) {
  loc.latitude = latitude;
  b.sun.Locate(&loc, 2001);
  b.sun.Date(day, 0);
  b.sun.Time(hour);
}

}  // namespace sunfix

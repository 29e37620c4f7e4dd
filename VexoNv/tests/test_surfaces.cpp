// Surfaces of a ventilated zone: merging coplanar touching faces, outlines and dimensions, the
// top corners of openings, the roof above them and the jets' coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "network.h"
#include "surfaces.h"

namespace {

using nv::FaceInput;
using nv::Surface;

FaceInput Rect(const void* key, int kind, std::vector<Vector> ring) {
  FaceInput f;
  f.key = key;
  f.kind = kind;
  f.edges = std::move(ring);
  return f;
}

// The ceiling of a room x 0..4, y 0..4 at z = 3, seen from below (normal down).
FaceInput Ceiling(const void* key, double x0, double x1, double y0, double y1, double z) {
  return Rect(key, nv::kSurfaceRoof, {{x0, y0, z}, {x0, y1, z}, {x1, y1, z}, {x1, y0, z}});
}

int keys[16];

TEST(Surfaces, CoplanarFacesMergeWhenTheyTouch) {
  struct Case {
    const char* name;
    std::vector<FaceInput> faces;
    size_t surfaces;
  };
  const Case cases[] = {
      {"corner only", {Ceiling(&keys[0], 0, 2, 0, 2, 3), Ceiling(&keys[1], 2, 4, 2, 4, 3)}, 1},
      {"shared edge", {Ceiling(&keys[0], 0, 2, 0, 4, 3), Ceiling(&keys[1], 2, 4, 0, 4, 3)}, 1},
      {"apart", {Ceiling(&keys[0], 0, 1, 0, 1, 3), Ceiling(&keys[1], 2, 4, 2, 4, 3)}, 2},
      {"touching, not parallel",
       {Ceiling(&keys[0], 0, 4, 0, 4, 3), Rect(&keys[1], nv::kSurfaceWall, {{0, 0, 0}, {0, 0, 3}, {0, 4, 3}, {0, 4, 0}})},
       2},
      // Joined only through a third face met later: the merge pass puts them together.
      {"joined later",
       {Ceiling(&keys[0], 0, 1, 0, 1, 3), Ceiling(&keys[1], 2, 3, 0, 1, 3), Ceiling(&keys[2], 1, 2, 0, 1, 3)},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Surface> s;
    for (const FaceInput& f : c.faces) nv::AddFace(s, f);
    nv::MergeSurfaces(s);
    EXPECT_EQ(s.size(), c.surfaces);
  }
}

TEST(Surfaces, OutlineAndDimensions) {
  // A wall 4 m long and 3 m high in the plane x = 0.
  std::vector<Surface> s;
  nv::AddFace(s, Rect(&keys[0], nv::kSurfaceWall, {{0, 0, 0}, {0, 4, 0}, {0, 4, 3}, {0, 0, 3}}));
  ASSERT_TRUE(nv::MeasureSurface(s[0]));
  EXPECT_NEAR(s[0].tilt, 90.0, 1e-6);
  EXPECT_NEAR(s[0].lv, 4.0 * 12 / 14, 1e-9);
  EXPECT_NEAR(s[0].area, 12.0, 1e-9);
  EXPECT_NEAR(s[0].height, 3.0, 1e-9);
  EXPECT_NEAR(s[0].width, 4.0, 1e-9);
  EXPECT_NEAR(s[0].lh, 4.0 * 12 / 14, 1e-9);

  // Two ceiling halves: the outline runs round both (the shared edge is inside), and the
  // plane's normal points down, whichever way the faces run.
  std::vector<Surface> r;
  nv::AddFace(r, Ceiling(&keys[1], 0, 2, 0, 4, 3));
  FaceInput up = Ceiling(&keys[2], 2, 4, 0, 4, 3);
  std::swap(up.edges[1], up.edges[3]);
  nv::AddFace(r, up);
  ASSERT_EQ(r.size(), 1u);
  ASSERT_TRUE(nv::MeasureSurface(r[0]));
  EXPECT_NEAR(std::fabs(nv::RingArea(r[0].outline)), 16.0, 1e-9);
  EXPECT_NEAR(r[0].lv, 4.0 * 16 / 16, 1e-9);
  EXPECT_NEAR(r[0].normal.z, -1.0, 1e-12);
  EXPECT_NEAR(r[0].Distance({1, 1, 2.5}), 0.5, 1e-12);  // below the roof: positive
}

// One room 4 x 4 x 3 m; a window in the wall x = 0 or x = 4 with its top `below` m under the
// ceiling.
struct Room {
  std::vector<Surface> surfaces;
  std::vector<Surface*> roofs;
  Room() {
    nv::AddFace(surfaces, Ceiling(&keys[0], 0, 4, 0, 4, 3));
    nv::AddFace(surfaces, Rect(&keys[1], nv::kSurfaceWall, {{0, 0, 0}, {0, 4, 0}, {0, 4, 3}, {0, 0, 3}}));
    nv::AddFace(surfaces, Rect(&keys[2], nv::kSurfaceWall, {{4, 0, 0}, {4, 0, 3}, {4, 4, 3}, {4, 4, 0}}));
    for (Surface& s : surfaces) nv::MeasureSurface(s);
    roofs.push_back(&surfaces[0]);
  }
  nv::Opening Window(int wall, double below) {
    nv::Opening o;
    const double x = wall == 1 ? 0.0 : 4.0;
    const Vector normal(wall == 1 ? 1.0 : -1.0, 0, 0);
    // 1 m wide, 0.5 m open (A = 0.5), hinged at the bottom (f = 1): its top 0.25 m over the centre.
    const Vector centre(x, 2.0, 3.0 - below - 0.25);
    nv::OpeningCorners(normal, centre, 1.0, 0.5, 0.5, 1.0, surfaces[static_cast<size_t>(wall)], o.corner);
    return o;
  }
};

TEST(Surfaces, OpeningsUnderTheRoof) {
  struct Case {
    int wall;
    double below, minRoofDist;
    bool jet;
  };
  const Case cases[] = {
      {1, 0.3, 0.2, false},  // too far under the ceiling
      {1, 0.1, 0.2, true},  {2, 0.1, 0.2, true},  // either wall: the jet runs into the room
      {1, 0.0, 0.2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "wall " << c.wall << " below " << c.below);
    Room room;
    nv::Opening o = room.Window(c.wall, c.below);
    // The top corners lie in the wall, 0.5 m apart, at the window's top.
    EXPECT_NEAR(o.corner[0].z, 3.0 - c.below, 1e-9);
    EXPECT_NEAR(std::fabs(o.corner[0].y - o.corner[1].y), 1.0, 1e-9);
    EXPECT_EQ(nv::AssignRoof(o, room.roofs, c.minRoofDist), c.jet);
    ASSERT_EQ(o.roof, room.roofs[0]);
    EXPECT_NEAR(o.roofDist, c.below, 1e-9);
    EXPECT_EQ(room.roofs[0]->jets.size(), c.jet ? 1u : 0u);
    // Across the edge, into the roof: a point ahead of the edge's middle lies inside.
    const nv::Pt2 mid{0.5 * (o.roofCorner[0].x + o.roofCorner[1].x) + o.across.x,
                      0.5 * (o.roofCorner[0].y + o.roofCorner[1].y) + o.across.y};
    EXPECT_TRUE(nv::InsideRing(room.roofs[0]->outline, mid, 0));
  }
}

TEST(Surfaces, AWindowOutsideTheRoofOutlineHasNoRoof) {
  Room room;
  nv::Opening o = room.Window(1, 0.1);
  for (Vector& c : o.corner) c.y += 10;  // beside the room
  EXPECT_FALSE(nv::AssignRoof(o, room.roofs, 0.2));
  EXPECT_EQ(o.roof, nullptr);
}

TEST(Surfaces, JetCoefficientsAndThrow) {
  // Fisher: 0.05 m3/s into 90 m3 is two air changes an hour.
  EXPECT_NEAR(nv::JetCoefficient(true, 1, 0.05, 1.0, 1.0, 90.0), 0.49 * std::pow(2.0, 0.8), 1e-12);
  EXPECT_NEAR(nv::JetCoefficient(false, 2, 0.1, 2.0, 1.0, 90.0), 1.35 * std::pow(1.0, 0.074) * std::pow(0.5, 0.772),
              1e-12);
  EXPECT_EQ(nv::JetCoefficient(true, 1, 0.05, 1.0, 1.0, 0.0), 0.0);
  // No temperature difference, no velocity: no throw (never an infinite jet).
  EXPECT_EQ(nv::JetThrow(0.5, 0.0, 1.0, 20, 1.5, 0.6, 0.5), 0.0);
  EXPECT_EQ(nv::JetThrow(0.5, 2.0, 0.0, 20, 1.5, 0.6, 0.5), 0.0);
  const double ar = 9.82 * 0.5 * 2.0 / (1.0 * 293.15);
  EXPECT_NEAR(nv::JetThrow(0.5, -2.0, 1.0, 20, 1.5, 0.6, 0.5), 0.19 * 1.5 * 0.6 * std::sqrt(0.5) / std::sqrt(ar), 1e-12);
  // A face half under jets at the room's air temperature keeps its own coefficient; colder
  // jet air lowers it.
  EXPECT_NEAR(nv::CoveredCoefficient(22, 20, 22, 0.25, 5, 5, 4.0), 0.5 * 4 + 0.5 * 4.0, 1e-12);
  EXPECT_LT(nv::CoveredCoefficient(22, 20, 15, 0.25, 5, 5, 4.0), 4.0);
  EXPECT_EQ(nv::CoveredCoefficient(20, 20, 15, 0.25, 5, 5, 4.0), 0.0);
}

}  // namespace

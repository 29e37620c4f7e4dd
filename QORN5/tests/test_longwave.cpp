#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "engine_bench.h"
#include "qorn5/simface.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "zanmdl/entities.h"

namespace {

TEST(LongWave, CheckTexts) {
  struct Case {
    ViewFactorCheck c;
    const char* text;
  };
  ViewFactorCheck ok{93.5, 94, 0.5319, false, 0};
  ViewFactorCheck nan{1, 2, std::nan(""), true, 2};
  ViewFactorCheck none{0, 0, std::nan(""), false, 0};
  const Case cases[] = {
      {ok, "sum of exchange areas 93.5 m2 vs face area 94 m2 = 0.5319% off (limit 1.5%); no negative view factor"},
      {nan, "sum of exchange areas 1 m2 vs face area 2 m2 = not a number; a negative view factor was found; 2 view factor(s) had no target face"},
      {none, "no face area to measure against (sum of exchange areas 0 m2); no negative view factor"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.c.Text(), c.text);
}

TEST(LongWave, RowScaling) {
  double v[3] = {1, 2, 1};
  double f = 0;
  ASSERT_TRUE(ScaleRow(v, 3, 8, f));
  EXPECT_DOUBLE_EQ(f, 2);
  EXPECT_DOUBLE_EQ(v[1], 4);
  double z[2] = {0, 0};
  EXPECT_FALSE(ScaleRow(z, 2, 8, f));
  EXPECT_EQ(f, 1);
  EXPECT_FALSE(ScaleRow(v, 3, 1e-6, f));
  EXPECT_FALSE(ScaleRow(v, 0, 8, f));
}

// Natural convection on a wall of L = 2.5 m: laminar at 0.5 K, turbulent at 2 K; a floor
// uses the hydraulic diameter. The outdoor side of an outer wall follows the wind.
TEST(LongWave, NaturalConvection) {
  struct Case {
    double nz, dT, h;
  };
  const Case cases[] = {
      {0.0, 0.5, 1.42 * std::pow(0.2, 0.25)},
      {0.0, 2.0, 1.31 * std::pow(2.0, 0.33)},
      {1.0, 0.05, 1.32 * std::pow(0.05 / 0.5, 0.25)},
      {-1.0, 3.0, 1.52 * std::pow(3.0, 0.33)},
  };
  for (const auto& c : cases) {
    SimFace f;
    f.L = 2.5;
    f.D = 0.5;
    f.normal[2] = c.nz;
    f.outdoor = true;
    TX surface(20.0 + c.dT, 0.0);
    f.ts[0] = &surface;
    SimFaceSide s;
    s.construction = &f;
    s.Convection(20.0, 2.0);
    EXPECT_NEAR(1.0 / f.rsf[0], c.h, 1e-12) << c.dT;
    EXPECT_NEAR(1.0 / f.rsf[1], 2.65 * 2 + 8.55, 1e-12);
  }
}

TEST(LongWave, SurfaceExchange) {
  double own = 20, other = 30;
  SimFaceSide s;
  s.eps = 0.9;
  s.ownT = &own;
  s.row.push_back({0.8, &other, 2.0, nullptr});
  const double expected = (std::pow(3.0315, 4) - std::pow(2.9315, 4)) * 0.8 * 0.9 * 5.6697 * 2.0;
  EXPECT_NEAR(s.LongWave(), expected, 1e-9);
  own = 30;
  EXPECT_EQ(s.LongWave(), 0.0);
}

// Two box rooms of one zone joined by an opening in their shared wall. Within a room every
// face sees every face outside its own plane in proportion to area (rows close exactly);
// through the opening every pair exchanges a small area in proportion to both areas.
class TwoRoomGeometry : public ViewFactorGeometry {
 public:
  void Add(Face* f, double area, int room, int plane) {
    info_[f] = {area, room, plane};
    planeArea_[{room, plane}] += area;
    roomArea_[room] += area;
  }
  bool Convex(std::vector<Face*>&) override { return true; }
  double Exchange(Face* a, Face* b, std::vector<Face*>&, bool, Vector3d*, Vector3d*) override {
    const Info& ia = info_.at(a);
    const Info& ib = info_.at(b);
    EXPECT_EQ(ia.room, ib.room);
    if (ia.plane == ib.plane) return 0;
    return ia.area * ib.area / (roomArea_.at(ia.room) - planeArea_.at({ia.room, ia.plane}));
  }
  bool PrepareCrossRoom(Face*, Face*) override { return true; }
  double CrossRoom(Face* a, Face* b, std::vector<Face*>&, Vector3d*, Vector3d*, Face*, Vector3d*,
                   int*) override {
    const Info& ia = info_.at(a);
    const Info& ib = info_.at(b);
    EXPECT_NE(ia.room, ib.room);
    return 1e-4 * ia.area * ib.area;
  }

 private:
  struct Info {
    double area;
    int room, plane;
  };
  std::map<Face*, Info> info_;
  std::map<std::pair<int, int>, double> planeArea_;
  std::map<int, double> roomArea_;
};

struct TwoRoomZone {
  static constexpr int kShared = 5;  // plane of the shared wall and the opening
  ThermalZone tz;
  std::unique_ptr<Hole> holeOwner = std::make_unique<Hole>();
  Hole* hole = holeOwner.get();
  std::unique_ptr<SimZone> zone;
  std::vector<std::unique_ptr<Face>> faces;
  std::vector<std::unique_ptr<SimFace>> cons;
  std::vector<std::unique_ptr<SimFaceSide>> owned;
  std::vector<std::unique_ptr<SimWindoor>> windoors;
  std::vector<SimFaceSide*> room[2];
  SimFaceSide* opening[2] = {};
  std::vector<TX> surface = std::vector<TX>(12, TX(20.0, 0.0));
  TwoRoomGeometry geometry;

  SimFaceSide* AddSide(int r, double area, int plane) {
    faces.push_back(std::make_unique<Face>());
    faces.back()->area = area;
    geometry.Add(faces.back().get(), area, r, plane);
    auto s = std::make_unique<SimFaceSide>();
    s->area = area;
    s->face = faces.back().get();
    zone->sides.Append(s.get());
    zone->rooms[r]->Append(s.get());
    room[r].push_back(s.get());
    owned.push_back(std::move(s));
    return owned.back().get();
  }

  TwoRoomZone() {
    zone = std::make_unique<SimZone>(&tz, nullptr);
    zone->rooms = {new SimList, new SimList};
    // Room 0: 5 x 4 x 3 m; room 1: 4 x 4 x 3 m; the shared 4 x 3 m wall holds a 2.1 m2 opening.
    const double areas[2][6] = {{20, 20, 15, 15, 12, 12 - 2.1}, {16, 16, 12, 12, 12, 12 - 2.1}};
    for (int r = 0; r < 2; ++r) {
      for (int i = 0; i < 6; ++i) {
        SimFaceSide* s = AddSide(r, areas[r][i], i);
        auto f = std::make_unique<SimFace>();
        f->area = areas[r][i];
        f->ts[0] = &surface[6 * r + i];
        f->face = s->face;
        s->construction = f.get();
        cons.push_back(std::move(f));
      }
      opening[r] = AddSide(r, 2.1, kShared);
      windoors.push_back(std::make_unique<SimWindoor>(hole));
      opening[r]->windoor = windoors.back().get();
      opening[r]->ownT = &zone->air.Tmrt;
    }
    zone->roomOpenings.Add(windoors[0].get(), hole);
  }
};

double RowSum(const SimFaceSide* s) {
  double sum = 0;
  for (const RowEntry& e : s->row) sum += e.AF;
  return sum;
}

const RowEntry* EntryFor(const SimFaceSide* s, const SimFaceSide* target) {
  for (const RowEntry& e : s->row)
    if (e.target == target) return &e;
  return nullptr;
}

TEST(LongWave, ExchangeBetweenRoomsThroughTheirOpening) {
  qtest::EngineState state;
  qtest::MessageCapture capture;
  TwoRoomZone z;
  ViewFactorCheck check;
  ASSERT_TRUE(z.zone->ViewFactors(1, check, z.geometry)) << check.Text();
  EXPECT_TRUE(capture.Messages().empty());
  EXPECT_EQ(check.missing, 0);
  EXPECT_FALSE(check.negative);
  EXPECT_GT(check.percent, 0.0);  // the cross-room share comes on top of closed rooms
  for (int r = 0; r < 2; ++r) {
    const int other = 1 - r;
    for (SimFaceSide* s : z.room[r]) {
      SCOPED_TRACE(r);
      // Every row still closes on its own area once the opening's share is passed across.
      EXPECT_NEAR(RowSum(s), s->opaqueArea, 1e-9);
      EXPECT_GT(s->opaqueArea, 0.0);
      for (const RowEntry& e : s->row) EXPECT_NE(e.T, nullptr);
      if (s == z.opening[r]) {
        // The opening itself exchanges within its room only.
        for (SimFaceSide* q : z.room[other]) EXPECT_EQ(EntryFor(s, q), nullptr);
        continue;
      }
      // A face sees every face of the other room except its opening, with a non-zero area.
      EXPECT_EQ(EntryFor(s, z.opening[other]), nullptr);
      for (SimFaceSide* q : z.room[other]) {
        if (q == z.opening[other]) continue;
        const RowEntry* e = EntryFor(s, q);
        ASSERT_NE(e, nullptr);
        EXPECT_GT(e->AF, 0.0);
      }
    }
  }
  // Floor to floor, both ways: the same exchange area before each row's own scaling.
  const RowEntry* ab = EntryFor(z.room[0][0], z.room[1][0]);
  const RowEntry* ba = EntryFor(z.room[1][0], z.room[0][0]);
  ASSERT_TRUE(ab && ba);
  EXPECT_NEAR(ab->AF / ba->AF, 1.0, 0.05);
}

}  // namespace

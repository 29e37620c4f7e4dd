#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine_bench.h"
#include "platform/text.h"
#include "qorn5/options.h"
#include "qorn5/pow033.h"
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
  qtest::EngineState state;
  for (bool sky : {false, true})
    for (const auto& c : cases) {
      Options().longwaveSky = sky;
      SimFace f;
      f.L = 2.5;
      f.D = 0.5;
      f.normal[2] = c.nz;
      f.outdoor = true;
      f.rsf[1] = 0.04;
      TX surface(20.0 + c.dT, 0.0);
      f.ts[0] = &surface;
      SimFaceSide s;
      s.construction = &f;
      s.Convection(20.0, 2.0);
      EXPECT_NEAR(1.0 / f.rsf[0], c.h, 1e-12) << c.dT;
      // The outer side turns convective (wind) only where the sky exchange takes the long-wave part.
      EXPECT_NEAR(1.0 / f.rsf[1], sky ? 2.65 * 2 + 8.55 : 25.0, 1e-12) << sky;
    }
}

TEST(LongWave, ConvectionPowerIsTheLibraryOne) {
  // Every segment edge and centre of the mantissa, one step on either side, over the table's
  // exponents and beyond them, and the values the library answers specially.
  constexpr double inf = std::numeric_limits<double>::infinity();
  std::vector<double> xs = {0.0, -0.0, -1.0, inf, -inf, std::nan(""), 5e-324, 1e-310, 1e300};
  for (int e = -45; e <= 45; ++e)
    for (int j = 0; j <= 512; ++j) {
      const double x = std::ldexp(1.0 + j / 512.0, e);
      xs.insert(xs.end(), {x, std::nextafter(x, 0.0), std::nextafter(x, inf)});
    }
  for (double x : xs) {
    const double want = std::pow(x, 0.33), got = Pow033(x);
    if (std::isnan(want))
      EXPECT_TRUE(std::isnan(got)) << x;
    else if (std::isinf(want))
      EXPECT_EQ(got, want) << x;
    else
      EXPECT_LE(std::fabs(got - want), 1e-15 * want) << x;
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
// through the opening a face's view of the opening is shared among the other room's faces.
class TwoRoomGeometry : public ViewFactorGeometry {
 public:
  // A face of a room; an opening lies on its wall's face and adds nothing to the room's area.
  void Add(Face* f, double area, int room, int plane, bool opening = false) {
    info_[f] = {area, room, plane};
    if (opening) return;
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
  bool PrepareCrossRoom(Face* wall, Face* opening) override {
    prepared_.push_back({wall, opening});
    return cutOut_;
  }
  double CrossRoom(Face* a, Face* b, std::vector<Face*>& faces, Vector3d*, Vector3d*, Face* opening, Vector3d*,
                   int* rejected) override {
    const Info& ia = info_.at(a);
    const Info& ib = info_.at(b);
    EXPECT_NE(ia.room, ib.room);
    EXPECT_EQ(info_.at(opening).room, ia.room);
    EXPECT_EQ(std::find(faces.begin(), faces.end(), prepared_.back().first), faces.end());
    if (a == refused_ && rejected) {
      ++*rejected;
      return 0;
    }
    // What a sends into the opening lands on the other room's faces in proportion to area.
    const Info& io = info_.at(opening);
    if (ia.plane == io.plane) return 0;
    const double intoOpening = ia.area * io.area / (roomArea_.at(ia.room) - planeArea_.at({ia.room, ia.plane}));
    return intoOpening * ib.area / (roomArea_.at(ib.room) - planeArea_.at({ib.room, io.plane}));
  }
  std::vector<std::pair<Face*, Face*>> prepared_;
  bool cutOut_ = true;        // the wall gives obstruction geometry around the opening
  Face* refused_ = nullptr;   // every value from this face is refused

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
  std::unique_ptr<SimWindoor> windoor = std::make_unique<SimWindoor>(hole);
  std::vector<SimFaceSide*> room[2];
  SimFaceSide* wall[2] = {};     // the side of the shared wall in each room
  SimFaceSide* opening[2] = {};  // the opening in it
  std::vector<TX> surface = std::vector<TX>(12, TX(20.0, 0.0));
  TwoRoomGeometry geometry;

  Face* NewFace(int r, double area, int plane, bool isOpening = false) {
    faces.push_back(std::make_unique<Face>());
    faces.back()->area = area;
    geometry.Add(faces.back().get(), area, r, plane, isOpening);
    return faces.back().get();
  }

  TwoRoomZone() {
    zone = std::make_unique<SimZone>(&tz, nullptr);
    zone->rooms = {new SimList, new SimList};
    windoor->element = hole;
    // Room 0: 5 x 4 x 3 m; room 1: 4 x 4 x 3 m; the shared 4 x 3 m wall holds a 2.1 m2 opening.
    const double areas[2][6] = {{20, 20, 15, 15, 12, 12}, {16, 16, 12, 12, 12, 12}};
    for (int r = 0; r < 2; ++r) {
      for (int i = 0; i < 6; ++i) {
        auto s = std::make_unique<SimFaceSide>();
        s->face = NewFace(r, areas[r][i], i);
        s->area = areas[r][i] - (i == kShared ? 2.1 : 0.0);  // net of the opening
        auto f = std::make_unique<SimFace>();
        f->area = s->area;
        f->ts[0] = &surface[6 * r + i];
        f->face = s->face;
        s->construction = f.get();
        cons.push_back(std::move(f));
        zone->sides.Append(s.get());
        zone->rooms[r]->Append(s.get());
        room[r].push_back(s.get());
        owned.push_back(std::move(s));
      }
      wall[r] = room[r][kShared];
      auto* c = new SimFaceSide;  // owned by its side
      c->face = NewFace(r, 2.1, kShared, true);
      c->windoor = windoor.get();
      wall[r]->children.push_back(c);
      opening[r] = c;
    }
    zone->roomOpenings.Add(windoor.get(), hole);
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
  // What each face sends into the opening arrives whole in the other room.
  EXPECT_NEAR(check.percent, 0.0, 1e-9);
  // Both ways, each around the wall that holds the opening in the room seen from.
  ASSERT_EQ(z.geometry.prepared_.size(), 2u);
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(z.geometry.prepared_[r].first, z.wall[r]->face);
    EXPECT_EQ(z.geometry.prepared_[r].second, z.opening[r]->face);
  }
  for (int r = 0; r < 2; ++r) {
    const int other = 1 - r;
    // The opening radiates at the zone's mean radiant temperature, within its room.
    EXPECT_NEAR(RowSum(z.opening[r]), 2.1, 1e-9);
    for (const RowEntry& e : z.opening[r]->row)
      EXPECT_NE(std::find(z.room[r].begin(), z.room[r].end(), e.target), z.room[r].end());
    for (SimFaceSide* s : z.room[r]) {
      SCOPED_TRACE(r);
      // Every row still closes on its own area once the opening's share is passed across.
      EXPECT_NEAR(RowSum(s), s->area, 1e-9);
      EXPECT_DOUBLE_EQ(s->opaqueArea, s->area);
      for (const RowEntry& e : s->row) EXPECT_NE(e.T, nullptr);
      // Nothing is sent to the opening or the wall behind it.
      EXPECT_EQ(EntryFor(s, z.opening[r]), nullptr);
      EXPECT_EQ(EntryFor(s, z.wall[other]), nullptr);
      if (s == z.wall[r]) {
        // The wall that holds the opening exchanges within its room only.
        for (SimFaceSide* q : z.room[other]) EXPECT_EQ(EntryFor(s, q), nullptr);
        continue;
      }
      // A face sees every face of the other room but the wall, with a non-zero area.
      for (SimFaceSide* q : z.room[other]) {
        if (q == z.wall[other]) continue;
        const RowEntry* e = EntryFor(s, q);
        ASSERT_NE(e, nullptr);
        EXPECT_GT(e->AF, 0.0);
      }
    }
  }
  EXPECT_EQ(z.opening[0]->ownT, &z.zone->air.Tmrt);
  EXPECT_EQ(z.wall[1]->ownT, z.surface[6 + TwoRoomZone::kShared].pT());
  // Floor to floor, both ways: the same exchange area before each row's own scaling.
  const RowEntry* ab = EntryFor(z.room[0][0], z.room[1][0]);
  const RowEntry* ba = EntryFor(z.room[1][0], z.room[0][0]);
  ASSERT_TRUE(ab && ba);
  EXPECT_NEAR(ab->AF / ba->AF, 1.0, 0.05);
}

// The zone's one product over its temperatures gives every side's own exchange and the summed
// exchange of the openings (spread over the sides), with the two openings sharing the mean
// radiant temperature and the outputs padded to whole blocks.
TEST(LongWave, ZoneProductGivesEveryRowsExchange) {
  qtest::EngineState state;
  qtest::MessageCapture capture;
  TwoRoomZone z;
  ViewFactorCheck check;
  ASSERT_TRUE(z.zone->ViewFactors(1, check, z.geometry)) << check.Text();
  for (std::size_t i = 0; i < z.surface.size(); ++i) z.surface[i].T(12.0 + 1.7 * static_cast<double>(i));
  z.zone->air.Tmrt = 19.5;
  z.zone->LongWaveProduct();
  std::vector<const SimFaceSide*> sides;
  for (int r = 0; r < 2; ++r)
    for (SimFaceSide* s : z.room[r]) sides.push_back(s);
  // Every side its own output, the openings one more.
  ASSERT_EQ(z.zone->lwRows, static_cast<int>(sides.size()) + 1);
  EXPECT_EQ(z.zone->lwPower.size() % 4, 0u);
  for (const SimFaceSide* s : sides) {
    ASSERT_GE(s->lwPlanRow, 0);
    const double want = s->LongWave();
    EXPECT_NE(want, 0.0);
    // The terms reach some hundreds of W; they are summed in another order than the row's.
    EXPECT_NEAR(z.zone->lwPower[s->lwPlanRow], want, 1e-11 * (1.0 + std::fabs(want)));
  }
  // The openings (2.1 m2) are spread over the zone's sides; no side is that small.
  ASSERT_GE(z.zone->lwSpreadOut, 0);
  EXPECT_EQ(z.opening[0]->lwPlanRow, -1);
  const double spread = z.opening[0]->LongWave() + z.opening[1]->LongWave();
  EXPECT_NE(spread, 0.0);
  EXPECT_NEAR(z.zone->lwPower[z.zone->lwSpreadOut], spread, 1e-11 * (1.0 + std::fabs(spread)));
  // A second step from other temperatures takes the fourth powers anew.
  for (std::size_t i = 0; i < z.surface.size(); ++i) z.surface[i].T(30.0 - 0.9 * static_cast<double>(i));
  z.zone->LongWaveProduct();
  const double again = z.room[1][0]->LongWave();
  EXPECT_NEAR(z.zone->lwPower[z.room[1][0]->lwPlanRow], again, 1e-11 * (1.0 + std::fabs(again)));
  // Where the processor takes the wide product, the paired one gives the same bits, over the
  // same temperatures and over them without the wide product's filling to whole fours.
  if (SimZone::lwWide) {
    const std::vector<double> wide = z.zone->lwPower;
    EXPECT_EQ(z.zone->lwTemps.size() % 4, 0u);
    SimZone::lwWide = false;
    z.zone->lwPower.assign(wide.size(), -1.0);
    z.zone->LongWaveProduct();
    EXPECT_EQ(z.zone->lwPower, wide);
    z.zone->IndexLongWaveTemperatures();
    EXPECT_NE(z.zone->lwTemps.size() % 4, 0u);  // the filling above took part
    z.zone->LongWaveProduct();
    SimZone::lwWide = true;
    EXPECT_EQ(z.zone->lwPower, wide);
  }
}

// The wall that cannot be cut out is reported and the rooms still exchange; refused pairs are
// reported, zeroed whole, and the row's scaling spreads their share over the rest.
TEST(LongWave, CrossRoomWarnings) {
  qtest::EngineState state;
  {
    qtest::MessageCapture capture;
    TwoRoomZone z;
    z.geometry.cutOut_ = false;
    z.wall[0]->face->Id("West side");
    z.wall[1]->face->Id("East side");
    z.hole->Id("Passage");
    ViewFactorCheck check;
    EXPECT_TRUE(z.zone->ViewFactors(1, check, z.geometry)) << check.Text();
    const char* warning =
        "View factors: the wall %s produced no obstruction geometry around the opening Passage -- every cross-room "
        "pair here is judged against the opening alone";
    EXPECT_EQ(capture.Texts(), (std::vector<std::string>{plat::Format(warning, "West side"),
                                                         plat::Format(warning, "East side")}));
    const RowEntry* e = EntryFor(z.room[0][0], z.room[1][0]);
    ASSERT_NE(e, nullptr);
    EXPECT_GT(e->AF, 0.0);
  }
  {
    qtest::MessageCapture capture;
    TwoRoomZone z;
    SimFaceSide* floor = z.room[0][0];
    z.geometry.refused_ = floor->face;
    ViewFactorCheck check;
    z.zone->ViewFactors(1, check, z.geometry);
    EXPECT_EQ(capture.Texts(),
              std::vector<std::string>{
                  "View factors: 5 cross-room face pair(s) exchanged more than the opening can carry -- the connecting "
                  "wall was lost, and the pairs were zeroed whole; normalisation spreads the missing contribution "
                  "over the rest of the row"});
    for (SimFaceSide* q : z.room[1]) {
      if (q == z.wall[1]) continue;
      const RowEntry* e = EntryFor(floor, q);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->AF, 0.0);
    }
    EXPECT_NEAR(RowSum(floor), floor->area, 1e-9);
    EXPECT_GT(EntryFor(z.room[1][0], floor)->AF, 0.0);  // the other way is not refused
  }
}

}  // namespace

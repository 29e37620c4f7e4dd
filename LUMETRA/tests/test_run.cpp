// Calculation runs: messages, the calculation plane and its grid, inter-reflections, and the
// transfer of solar light factors into the model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "rooms.h"

using namespace lumet;
using namespace lumet_test;

namespace {

// Two rooms of one thermal zone, x 0..5 and 5..9, each with a window in its wall y = 0.
struct Office {
  ZanTotalModel model;
  fixtures::Project project;
  fixtures::TopologyBuilder builder{&model};
  Windoor* west = nullptr;
  Windoor* east = nullptr;
  Office() {
    project.building = new Building(&model);
    project.building->current = 1;
    auto a = fixtures::AddPrismRoom(builder, project, {{0, 0}, {5, 0}, {5, 4}, {0, 4}}, 0, 3);
    auto b = fixtures::AddPrismRoom(builder, project, {{5, 0}, {9, 0}, {9, 4}, {5, 4}}, 0, 3);
    west = AddWindow(builder, a.wall_elements[0], {{1.5, 0, 1}, {3.5, 0, 1}, {3.5, 0, 2.2}, {1.5, 0, 2.2}});
    east = AddWindow(builder, b.wall_elements[0], {{6, 0, 1}, {8, 0, 1}, {8, 0, 2.2}, {6, 0, 2.2}});
    // One zone holds both rooms.
    ThermalZone* zone = project.zones[0];
    zone->composed_of->Append(b.room);
    project.building->has_thermal_zones->Delete(project.zones[1]);
    Initialize(project);
  }
};

class Run : public ::testing::Test {
 protected:
  void TearDown() override { ResetReflectances(); }
};

}  // namespace

TEST_F(Run, PointOutsideEveryRoom) {
  struct Case {
    bool multiple;
    const char* begins;
  } cases[] = {{false, "The reference point is not situated within the inner bounds of\n"},
               {true, "Origo of the calculation plane must be situated\n"}};
  for (const Case& c : cases) {
    Office o;
    Host host;
    DaylightCalc calc(&o.model, &host);
    calc.texts.df = "1.00";
    calc.point = Vector(20, 2, 1);
    calc.multiplePoints = c.multiple;
    EXPECT_EQ(calc.Calculate(), RunResult::kNoRoom);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].rfind(c.begins, 0), 0u) << host.messages[0];
    EXPECT_EQ(calc.texts.df, "");
  }
}

TEST_F(Run, PlaneSizes) {
  struct Case {
    double distance, spacing;
    int size;
    bool warned;
  } cases[] = {{1, 1, 3, false}, {0.5, 1, 2, true}, {2.25, 0.5, 10, false}, {1, 0, 0, true}};
  for (const Case& c : cases) {
    Office o;
    Host host;
    DaylightCalc calc(&o.model, &host);
    const bool ok = calc.SetupPlane(Vector(2.5, 2, 0.85), c.distance, c.distance, c.spacing, c.spacing);
    EXPECT_EQ(ok, !c.warned);
    EXPECT_EQ(host.messages.size(), c.warned ? 1u : 0u);
    if (c.size == 0) continue;
    EXPECT_EQ(calc.size1, c.size);
    EXPECT_EQ(calc.size2, c.size);
    // Points run symmetrically around the centre.
    const Vector last(calc.origin.x + (calc.size1 - 1) * calc.step1.x, calc.origin.y + (calc.size2 - 1) * calc.step2.y,
                      0);
    EXPECT_NEAR(calc.origin.x + last.x, 5.0, 1e-9);
    EXPECT_NEAR(calc.origin.y + last.y, 4.0, 1e-9);
  }
}

// A grid point gets what a single calculation at that point gives: the base patches and
// their form factors are reused and each point's own refinement is dropped again.
TEST_F(Run, GridPointsEqualSinglePoints) {
  Office o;
  Host host;
  DaylightCalc grid(&o.model, &host);
  grid.sky = MakeSky(kCieOvercastSky, 10000);
  ASSERT_TRUE(grid.SetupPlane(Vector(2.5, 2, 0.85), 2, 1.5, 1, 0.75));
  grid.point = Vector(2.5, 2, 0.85);
  ASSERT_EQ(grid.Calculate(), RunResult::kDone);
  EXPECT_EQ(host.pumps, grid.size1 * grid.size2);
  EXPECT_FALSE(grid.multiplePoints);
  EXPECT_NEAR(grid.point.x, 2.5, 1e-12);
  const int picks[][2] = {{0, 0}, {2, 1}, {4, 4}, {1, 3}};
  for (const auto& pk : picks) {
    const GridRecord& g = grid.At(pk[0], pk[1]);
    DaylightCalc one(&o.model);
    one.sky = grid.sky;
    one.point = Vector(grid.origin.x + pk[0] * grid.step1.x, grid.origin.y + pk[1] * grid.step2.y, 0.85);
    ASSERT_EQ(one.Calculate(), RunResult::kDone);
    EXPECT_NEAR(g.sky, one.skyDirect, 1e-4 * one.skyDirect + 1e-9);
    // The sweeps start from the previous point's values and stop at a 5 % change.
    EXPECT_NEAR(g.internal, one.skyInternal + one.reflectedInternal, 0.01 * g.internal);
    EXPECT_NEAR(g.df, one.df, 0.01 * one.df + 0.006);
    EXPECT_GT(g.internal, 0.0);
  }
  EXPECT_EQ(grid.TotalCount(), 0);  // the last point's refinement is gone
}

TEST_F(Run, GridPointOutsideTheRoomIsStoredAsZerosAndStopKeepsThePoint) {
  Office o;
  struct StopHost : Host {
    DaylightCalc* calc = nullptr;
    void Pump() override {
      if (++pumps == 3) calc->stop = true;
    }
  } host;
  DaylightCalc calc(&o.model, &host);
  host.calc = &calc;
  calc.sky = MakeSky(kUniformSky, 10000);
  // The plane reaches beyond the room's wall x = 0.
  ASSERT_TRUE(calc.SetupPlane(Vector(1, 2, 0.85), 1.5, 1, 1.5, 1));
  calc.point = Vector(1, 2, 0.85);
  EXPECT_EQ(calc.Calculate(), RunResult::kStopped);
  const GridRecord& outside = calc.At(0, 0);
  EXPECT_EQ(outside.sky + outside.reflected + outside.internal + outside.df, 0.0);
  EXPECT_GT(calc.At(1, 0).df, 0.0);
  EXPECT_NEAR(calc.point.x, 1.0, 1e-12);
  EXPECT_EQ(host.pumps, 3);
}

TEST_F(Run, WithoutReflectionsOneSweepAndNoInternalLight) {
  Office o;
  for (int i = 0; i < 6; ++i) Reflectances()[i] = 0;
  DaylightCalc calc(&o.model);
  calc.sky = MakeSky(kUniformSky, 10000);
  calc.point = Vector(2.5, 2, 0.85);
  ASSERT_EQ(calc.Calculate(), RunResult::kDone);
  EXPECT_EQ(calc.Sweeps(), 1);
  EXPECT_EQ(calc.skyInternal, 0.0);
  EXPECT_EQ(calc.reflectedInternal, 0.0);
  EXPECT_GT(calc.skyDirect, 0.0);
  EXPECT_GT(calc.BaseCount(), 0);
}

// Patches of precision Low are no larger than the cell's volume / 70; parallel patches facing
// the same way exchange nothing, and a patch on a window reflects as the window.
TEST_F(Run, PatchesAndFormFactors) {
  Office o;
  DaylightCalc calc(&o.model);
  calc.sky = MakeSky(kUniformSky, 10000);
  calc.point = Vector(2.5, 2, 0.85);
  ASSERT_EQ(calc.Calculate(), RunResult::kDone);
  const double limit = std::fabs(calc.testCell->volume) / 70;
  int onWindow = 0;
  for (int i = 0; i < calc.BaseCount(); ++i) {
    const Patch* p = calc.Patches()[static_cast<size_t>(i)];
    EXPECT_LE(p->area, limit + 1e-9);
    if (p->window) {
      ++onWindow;
      EXPECT_EQ(p->reflectance, p->window->reflectance);
    }
    for (int j = 0; j < calc.TotalCount(); ++j) {
      const Patch* q = calc.Patches()[static_cast<size_t>(j)];
      if (p->normal.Dot(q->normal) > 0.9999) {
        EXPECT_EQ(calc.FormFactor(i, j), 0.0);
      }
    }
  }
  EXPECT_GT(onWindow, 0);
  // Each base patch sees at most the whole room.
  for (int i = 0; i < calc.BaseCount(); ++i) {
    double sum = 0;
    for (int j = 0; j < calc.BaseCount(); ++j) sum += calc.FormFactor(i, j);
    EXPECT_LT(sum, 1.05) << i;
  }
}

TEST_F(Run, TransferWritesOneFactorPerWindowAndUpdatesItLater) {
  Office o;
  auto* desk = new RefPoint(&o.model);
  Host host;
  DaylightCalc calc(&o.model, &host);
  calc.sky = MakeSky(kUniformSky, 10000);
  calc.point = Vector(2.5, 2, 0.85);
  EXPECT_FALSE(calc.TransferSolarLightFactors(desk, false));  // nothing calculated yet
  ASSERT_EQ(calc.Calculate(), RunResult::kDone);
  // Another model is current: the factor still lands in the window's model.
  ZanTotalModel other;
  ASSERT_EQ(CurrentModel(), &other);
  ASSERT_TRUE(calc.TransferSolarLightFactors(desk, false));
  STEPaggr* all = o.model.GetSTEPaggr(SolarLightFactor::kType, 1);
  ASSERT_EQ(all->GetMemberCount(), 1);
  auto* f = static_cast<SolarLightFactor*>(all->first->value.inst);
  EXPECT_EQ(f->belong_to, o.west);
  EXPECT_EQ(f->has_ref_point, desk);
  EXPECT_GT(f->sf2, 0.0);
  EXPECT_EQ(f->sf2, o.west->Sf2());
  DeleteSTEPlist(&all->first);
  delete all;
  EXPECT_EQ(o.west->Sdf2(), 0.0);
  // The room's reference point is the calculation point.
  EXPECT_EQ(o.project.rooms[0].room->ref_z, 0.85);
  // A second transfer after a brighter sky updates the same entity.
  calc.sky = MakeSky(kUniformSky, 20000);
  calc.point = Vector(2.5, 1.5, 0.85);
  ASSERT_EQ(calc.Calculate(), RunResult::kDone);
  ASSERT_TRUE(calc.TransferSolarLightFactors(desk, true));
  all = o.model.GetSTEPaggr(SolarLightFactor::kType, 1);
  EXPECT_EQ(all->GetMemberCount(), 1);
  EXPECT_EQ(static_cast<SolarLightFactor*>(all->first->value.inst), f);
  DeleteSTEPlist(&all->first);
  delete all;
  EXPECT_EQ(f->sf2, o.west->Sdf2());
  EXPECT_GT(o.west->Sdf2(), 0.0);
}

// The sky factor of a vertical window under the uniform sky is its sky light over half the
// horizontal illuminance; without an outdoor illuminance nothing is divided by zero.
TEST_F(Run, SkyFactorOfAVerticalWindow) {
  for (double eh : {10000.0, 0.0}) {
    Office o;
    DaylightCalc calc(&o.model);
    calc.sky = MakeSky(kUniformSky, eh);
    calc.point = Vector(2.5, 2, 0.85);
    ASSERT_EQ(calc.Calculate(), RunResult::kDone);
    ASSERT_TRUE(calc.TransferSolarLightFactors(nullptr, false));
    const WindoorFin* w = calc.bounds[2]->windows[0].get();
    if (eh > 0) {
      EXPECT_NEAR(o.west->Sf2(), w->skyTotal / (0.5 * eh), 1e-9 * o.west->Sf2());
      EXPECT_GT(o.west->Sf2(), 0.0);
      EXPECT_NE(calc.texts.df, "");
    } else {
      EXPECT_EQ(calc.texts.df, "");
      EXPECT_EQ(o.west->Sf2(), 0.0);
      EXPECT_EQ(o.west->Sf3(), 0.0);
    }
  }
}

TEST_F(Run, TransferClearsTheZonesOtherRoomsOnlyForTheCurrentPoint) {
  struct Case {
    bool answer, named;
    double eastAfter;
  } cases[] = {{true, false, 0.0}, {false, false, 0.5}, {true, true, 0.5}};
  for (const Case& c : cases) {
    Office o;
    o.east->Sf1(0.5), o.east->Sf2(0.5), o.east->Sf3(0.5), o.east->Sdf2(0.5);
    Host host;
    host.answer = c.answer;
    DaylightCalc calc(&o.model, &host);
    calc.sky = MakeSky(kUniformSky, 10000);
    calc.point = Vector(2.5, 2, 0.85);
    ASSERT_EQ(calc.Calculate(), RunResult::kDone);
    ASSERT_TRUE(calc.TransferSolarLightFactors(c.named ? new RefPoint(&o.model) : nullptr, false));
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].rfind("Clear Sf-factors for all other room(s) than '", 0), 0u);
    EXPECT_EQ(o.east->Sf2(), c.eastAfter);
    EXPECT_EQ(o.east->Sdf2(), c.eastAfter);
  }
  // A room alone in its zone is never asked about.
  ZanTotalModel model;
  fixtures::WallWithWindow w = fixtures::MakeWallWithWindow(&model);
  Initialize(w.project);
  Host host;
  DaylightCalc calc(&model, &host);
  calc.point = Vector(2.5, 2, 0.85);
  ASSERT_EQ(calc.Calculate(), RunResult::kDone);
  ASSERT_TRUE(calc.TransferSolarLightFactors(nullptr, false));
  EXPECT_TRUE(host.questions.empty());
}

TEST_F(Run, ConcaveRoomIsCalculatedOnlyWhenTheUserAgrees) {
  for (bool yes : {false, true}) {
    ZanTotalModel model;
    fixtures::Project p = fixtures::MakeLRoom(&model);
    Initialize(p);
    Host host;
    host.answer = yes;
    DaylightCalc calc(&model, &host);
    calc.point = Vector(1.5, 1.5, 0.85);
    EXPECT_EQ(calc.Calculate(), yes ? RunResult::kDone : RunResult::kDeclined);
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_NE(host.questions[0].find("is concave,\nand the results will not be correct."), std::string::npos);
  }
}

// The internal factor needs the sides' finishes; it falls with the distance from the window
// along the empirical curve, whose two pieces meet at 7.5 m (coefficient 1.53).
TEST_F(Run, InternalFactorFollowsTheDistanceFromTheWindow) {
  auto factorAt = [](double y, bool finishes) {
    ZanTotalModel model;
    fixtures::Project p;
    p.building = new Building(&model);
    p.building->current = 1;
    fixtures::TopologyBuilder b(&model);
    auto room = fixtures::AddPrismRoom(b, p, {{0, 0}, {5, 0}, {5, 10}, {0, 10}}, 0, 3);
    Windoor* w = AddWindow(b, room.wall_elements[0], {{1, 0, 1}, {4, 0, 1}, {4, 0, 2.2}, {1, 0, 2.2}}, 0.7);
    Initialize(p);
    if (finishes) {
      auto* paint = new FinishMaterial(&model);
      paint->reflectance = 0.5;
      for (STEPlist* n = room.cell->bounded_by->first; n; n = n->next) {
        auto* side = static_cast<FaceSide*>(n->value.inst);
        auto* f = new Finish(&model);
        f->represented_by = side;
        f->made_of = paint;
        side->has_face->RepresentsEnclElem()->has_finish->Append(f);
      }
    }
    DaylightCalc calc(&model);
    calc.sky = MakeSky(kUniformSky, 10000);
    calc.point = Vector(2.5, y, 0.85);
    EXPECT_EQ(calc.Calculate(), RunResult::kDone);
    EXPECT_TRUE(calc.TransferSolarLightFactors(nullptr, false));
    return w->Sf1();
  };
  EXPECT_EQ(factorAt(2, false), 0.0);
  const double near = factorAt(2, true), at = factorAt(7.5, true), beyond = factorAt(7.5001, true);
  EXPECT_GT(at, 0.0);
  EXPECT_NEAR(beyond / at, 1.0, 0.01);
  // ((0.11 d - 1.46) d + 3.1) d + 14 at 2 m and 7.5 m.
  EXPECT_NEAR(near / at, 15.24 / 1.53125, 0.01);
}

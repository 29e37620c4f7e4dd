// Building and zone measures: volumes, floor areas, plan ratio, design heat loss, removal of the
// database data, neighbourhood and natural-ventilation class.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fixtures.h"
#include "zanmdl/entities.h"

using namespace fixtures;

namespace {

// A one-layer element of the given U-value, 0.3 m thick.
ConstructionElement* Opaque(STEPmodel* m, double u) {
  // The layer's resistance is thickness / lambda = 0.3 / (0.3 u) = 1 / u, so the element has
  // U-value u; for u = 0.3, lambda is 0.09.
  auto* mat = new ConstructionMaterial(m);
  mat->lambda = 0.3 * u;
  auto* layer = new Layer(m);
  layer->made_of = mat;
  layer->thickness = 0.3;
  auto* e = new ConstructionElement(m);
  e->composed_of->Append(layer);
  layer->part_of = e;
  e->CalcResistAndThick();
  return e;
}

// The glass's cnt_r_value is taken as the element's glazing U-value, so u is the window's U.
CompletionElement* Glazing(STEPmodel* m, double u) {
  auto* glass = new GlazingMaterial(m);
  glass->cnt_r_value = u;
  auto* layer = new Layer(m);
  layer->made_of = glass;
  auto* e = new CompletionElement(m);
  e->composed_of->Append(layer);
  layer->part_of = e;
  e->CalcResistAndThick();
  return e;
}

// Every construction of the model made of `el` (windows keep theirs); the outer sides of the
// rooms' faces get a finish of no resistance, so that they count as outside.
void Dress(Project& p, STEPmodel* m, BuildingElement* el, bool outerFinish = true) {
  // The list from GetSTEPaggrAll is the caller's to free; it is emptied and then deleted, as the
  // count helper below also does.
  STEPaggr* all = m->GetSTEPaggrAll(Construction::kType);
  for (STEPlist* n = all->First(); n; n = n->next)
    if (n->value.inst->Type() != Windoor::kType) static_cast<Construction*>(n->value.inst)->of_type = el;
  all->Clear();
  delete all;
  if (!outerFinish) return;
  for (RoomParts& r : p.rooms) {
    for (STEPlist* n = r.cell->bounded_by->First(); n; n = n->next) {
      Face* f = static_cast<FaceSide*>(n->value.inst)->has_face;
      for (STEPlist* k = f->has_face_side->First(); k; k = k->next) {
        auto* s = static_cast<FaceSide*>(k->value.inst);
        // Only sides with no cell behind them are outer; a finish of near-zero resistance marks
        // them as outside without changing the U-values.
        if (!s->faces_cell) s->NewFinish(f->RepresentsEnclElem())->r = 1e-12;
      }
    }
  }
}

// Fields ti, tu, tg and n, set in that order from the arguments.
DesignParm* Parm(STEPmodel* m, double ti, double tu, double tg, double n) {
  auto* d = new DesignParm(m);
  d->ti = ti;
  d->tu = tu;
  d->tg = tg;
  d->n = n;
  return d;
}

}  // namespace

TEST(Measures, VolumesAndFloorAreasOfRoomsAndShells) {
  ZanTotalModel m;
  TwoRooms t = MakeTwoRoomsWithOpening(&m);
  Dress(t.project, &m, Opaque(&m, 0.3));
  Building* b = t.project.building;
  double rooms = -1, outer = -1, inner = -1;
  ThermalZone* za = t.project.zones[0];
  // Without shells the zone's floor area fails and leaves the outputs alone.
  t.project.rooms[0].cell->Initialize();
  EXPECT_FALSE(za->FloorArea(outer, inner));
  EXPECT_EQ(outer, -1);

  b->Initialize();
  // The shared wall is internal: half its thickness; the others take their whole thickness.
  const double shellA = (5 - 0.3 - 0.15) * (4 - 0.6) * (3 - 0.6);
  const double shellB = (4 - 0.3 - 0.15) * (4 - 0.6) * (3 - 0.6);
  // Volume returns the room-cell volume (5x4x3 + 4x4x3) and writes the shell volume to its
  // argument.
  EXPECT_NEAR(b->Volume(&rooms), 60 + 48, 1e-9);
  EXPECT_NEAR(rooms, shellA + shellB, 1e-9);
  EXPECT_NEAR(za->Volume(&rooms), 60, 1e-9);
  EXPECT_NEAR(rooms, shellA, 1e-9);
  ASSERT_TRUE(za->FloorArea(outer, inner));
  EXPECT_NEAR(outer, 20, 1e-9);
  // The outer floor area is the room's 5 x 4; the inner one is the shell's 4.55 x 3.4 = 15.47.
  EXPECT_NEAR(inner, 4.55 * 3.4, 1e-9);
  EXPECT_TRUE(za->Complete());
}

TEST(Measures, PlanRatio) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> plan;
    double buildingHeight;
    double ratio, height;
  };
  // With height 0 the room height 3 is reported; a given building height is reported as given. A
  // plan of 0.25 m2 gives 0 for both.
  const Case cases[] = {
      {"20 x 10 m", {{0, 0}, {20, 0}, {20, 10}, {0, 10}}, 0, 2, 3},
      {"10 x 20 m, height given", {{0, 0}, {10, 0}, {10, 20}, {0, 20}}, 7.5, 2, 7.5},
      {"no floor of 1 m2", {{0, 0}, {0.5, 0}, {0.5, 0.5}, {0, 0.5}}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ZanTotalModel m;
    TopologyBuilder tb(&m);
    Project p;
    p.building = new Building(&m);
    AddPrismRoom(tb, p, c.plan, 0, 3);
    p.building->height = c.buildingHeight;
    p.building->Initialize();
    double h = -1;
    EXPECT_NEAR(p.building->LBRatio(h), c.ratio, 1e-9) << c.name;
    EXPECT_NEAR(h, c.height, 1e-9) << c.name;
  }
}

// The room x 0..5 of two rooms joined by an opening, with U 0.3 everywhere; what lies beyond
// the shared wall (12 m2 less the 2.1 m2 opening) decides where its 9.9 x 0.3 W/K go.
TEST(DesignHeatLoss, WhereEachFaceGoes) {
  struct Case {
    const char* beyond;
    double ground, cold, buildingOut;
  };
  // Room A's outer area is walls 15 + 15 + 12, roof 20 and floor 20, times 0.3: 12.6 + 6 + 6 =
  // 24.6. A heated B adds its own 36 + 16 + 16 m2 times 0.3 = 20.4 to the building's outer loss.
  // The shared 9.9 m2 gives 2.97 when B is cold or ground.
  const Case cases[] = {
      {"heated room", 0, 0, 24.6 + 20.4},
      {"unheated room", 0, 2.97, 24.6},
      {"ground", 2.97, 0, 24.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.beyond);
    ZanTotalModel m;
    TwoRooms t = MakeTwoRoomsWithOpening(&m);
    Dress(t.project, &m, Opaque(&m, 0.3));
    t.project.building->Initialize();
    Room* a = t.project.rooms[0].room;
    Room* b = t.project.rooms[1].room;
    if (c.cold > 0) b->has_type = Unheated;
    if (c.ground > 0) {
      auto* g = new Ground(&m);
      // B's cell is handed to a Ground and B leaves the building, so the shared wall now faces
      // ground.
      g->represented_by_cell = b->represented_by_cell;
      b->represented_by_cell = nullptr;
      t.project.building->composed_of->Delete(b);
      t.project.building->composed_of->Append(g);
    }
    DesignParm* parm = Parm(&m, 20, -12, 10, 0.5);
    Room::loss r;
    ASSERT_TRUE(a->Heatloss(parm, r));
    EXPECT_NEAR(r.wall, (15 + 15 + 12) * 0.3, 1e-9);
    EXPECT_NEAR(r.roof, 6, 1e-9);
    EXPECT_NEAR(r.floor, 6, 1e-9);
    EXPECT_EQ(r.windoor, 0);
    EXPECT_NEAR(r.ground, c.ground, 1e-9);
    EXPECT_NEAR(r.cold, c.cold, 1e-9);
    EXPECT_NEAR(r.out, 24.6, 1e-9);
    const double shell = std::fabs(a->has_inner_shell->volume);
    // Ventilation loss is n times a fixed factor times the absolute shell volume.
    EXPECT_NEAR(r.vent, 0.5 * 0.33538666666666667 * shell, 1e-12);
    // For these parameters 32 equals ti - tu and 10 equals ti - tg, so the design loss is (out +
    // vent) x 32 + 10 x ground.
    EXPECT_NEAR(r.design, (r.out + r.vent) * 32 + 10 * r.ground, 1e-9);

    Building::loss sum;
    ASSERT_TRUE(t.project.building->Heatloss(parm, sum));
    EXPECT_NEAR(sum.out, c.buildingOut, 1e-9);

    // Without any design values nothing is computed.
    DesignParm* zero = Parm(&m, 0, 0, 0, 0);
    EXPECT_FALSE(a->Heatloss(zero, r));
    EXPECT_FALSE(t.project.building->Heatloss(zero, sum));
  }
}

// The box room's wall y = 0 (15 m2) holds a 2.4 m2 window of U 1.5; walls have U 0.3.
TEST(DesignHeatLoss, WindowCountsOnlyInAnOuterFace) {
  struct Case {
    const char* outside;
    bool finish, facingZone;
    double wall, windoor;
  };
  // With an outer finish the y = 0 wall counts 15 - 2.4 = 12.6 m2 of wall and the window 2.4 x 1.5
  // = 3.6. Without a finish, or with one facing a zone, that face counts neither wall nor window.
  const Case cases[] = {
      {"outer finish", true, false, (15 - 2.4) * 0.3 + (12 + 15 + 12) * 0.3, 3.6},
      {"finish facing a zone", true, true, (12 + 15 + 12) * 0.3, 0},
      {"no finish", false, false, (12 + 15 + 12) * 0.3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outside);
    ZanTotalModel m;
    WallWithWindow w = MakeWallWithWindow(&m);
    Dress(w.project, &m, Opaque(&m, 0.3));
    w.window->of_type = Glazing(&m, 1.5);
    w.project.building->Initialize();
    for (STEPlist* n = w.wall->has_face_side->First(); n; n = n->next) {
      auto* s = static_cast<FaceSide*>(n->value.inst);
      // Only the side with no cell behind it carries the outer finish that Dress added.
      Finish* f = s->faces_cell ? nullptr : s->HasFinish();
      if (!f) continue;
      // Removes the finish from the element that the wall face represents, so the face is no
      // longer outside.
      if (!c.finish) w.wall->RepresentsEnclElem()->has_finish->Delete(f);
      if (c.facingZone) f->facing = w.project.zones[0];
    }
    Room::loss r;
    ASSERT_TRUE(w.project.rooms[0].room->Heatloss(Parm(&m, 20, -12, 10, 0.5), r));
    EXPECT_NEAR(r.wall, c.wall, 1e-9);
    EXPECT_NEAR(r.windoor, c.windoor, 1e-9);
  }
}

TEST(DesignHeatLoss, MissingConstructionDataFails) {
  ZanTotalModel m;
  Project p = MakeBoxRoom(&m);
  Dress(p, &m, Opaque(&m, 0.3));
  p.building->Initialize();
  Room::loss r;
  DesignParm* parm = Parm(&m, 20, -12, 10, 0.5);
  ASSERT_TRUE(p.rooms[0].room->Heatloss(parm, r));
  // An element with no layers, and then no element at all, both make Heatloss fail.
  p.rooms[0].wall_elements[2]->of_type = new ConstructionElement(&m);  // no layers
  EXPECT_FALSE(p.rooms[0].room->Heatloss(parm, r));
  p.rooms[0].wall_elements[2]->of_type = nullptr;
  EXPECT_FALSE(p.rooms[0].room->Heatloss(parm, r));
}

TEST(Measures, RemoveDatabaseDataLeavesNoDanglingElement) {
  ZanTotalModel m;
  Project p = MakeBoxRoom(&m);
  ConstructionElement* used = Opaque(&m, 0.3);
  Dress(p, &m, used, false);
  ConstructionElement* byDefaults = Opaque(&m, 0.5);
  ConstructionElement* faceless = Opaque(&m, 0.7);
  auto* d = new Defaults(&m);
  d->roof = byDefaults;
  auto* loose = new Construction(&m);  // no face
  loose->of_type = faceless;
  loose->of_moist_type = faceless;
  auto* pcm = new PcmMaterial(&m);
  pcm->solid_curve->Append(new CurvePoint(&m));

  // Database data goes: materials, aspects and curve points. Only the element in use and the one
  // named by Defaults remain, the used one without its layers, and the faceless construction loses
  // both references.
  p.building->RemoveDBElements();
  auto count = [&](int type) {
    STEPaggr* l = m.GetSTEPaggrAll(type);
    int n = l->GetMemberCount();
    l->Clear();
    delete l;
    return n;
  };
  EXPECT_EQ(count(LayeredMaterial::kType), 0);
  EXPECT_EQ(count(Aspect::kType), 0);
  EXPECT_EQ(count(CurvePoint::kType), 0);
  EXPECT_EQ(count(BuildingElement::kType), 2);  // the one in use and the default
  EXPECT_EQ(used->composed_of, nullptr);
  EXPECT_EQ(p.rooms[0].wall_elements[0]->of_type, used);
  EXPECT_EQ(d->roof, byDefaults);
  EXPECT_EQ(loose->of_type, nullptr);
  EXPECT_EQ(loose->of_moist_type, nullptr);
  // The material itself is gone with its curve (no material, no curve point above).
  (void)pcm;
}

TEST(Zones, Neighbourhood) {
  ZanTotalModel m;
  TwoRooms t = MakeTwoRoomsWithOpening(&m);
  for (RoomParts& r : t.project.rooms) r.cell->Initialize();
  ThermalZone* za = t.project.zones[0];
  // FindNeighborhood returns a new list owned here; it is cleared before each reset so only the
  // list is freed.
  std::unique_ptr<STEPaggr> n(za->FindNeighborhood());
  ASSERT_EQ(n->GetMemberCount(), 1);
  EXPECT_EQ(n->First()->value.inst, t.project.zones[1]);
  n->Clear();

  // A room of no zone is named itself; the ground is not named at all.
  Room* b = t.project.rooms[1].room;
  // With B out of zone 1, the neighbour is reported as room B itself.
  t.project.zones[1]->composed_of->Delete(b);
  n.reset(za->FindNeighborhood());
  ASSERT_EQ(n->GetMemberCount(), 1);
  EXPECT_EQ(n->First()->value.inst, b);
  n->Clear();
  auto* g = new Ground(&m);
  // Once a Ground holds B's cell, nothing is named.
  g->represented_by_cell = b->represented_by_cell;
  b->represented_by_cell = nullptr;
  n.reset(za->FindNeighborhood());
  EXPECT_EQ(n->GetMemberCount(), 0);
}

TEST(Zones, NaturalVentilationPresent) {
  ZanTotalModel m;
  auto* zone = new ThermalZone(&m);
  EXPECT_FALSE(zone->Nvent());
  auto* v = new Venting(&m);
  auto* s = new System(&m);
  s->has_component = v;
  s->system_type = VentingSys;
  // A null service entry sits before the system; natural ventilation counts only when the system
  // is active and its Venting has natvent set.
  zone->has_service->Append(nullptr);
  zone->has_service->Append(s);
  struct Case {
    int active, natvent;
    bool expected;
  };
  for (const Case& c : {Case{1, 1, true}, Case{0, 1, false}, Case{1, 0, false}}) {
    s->active = c.active;
    v->natvent = c.natvent;
    EXPECT_EQ(zone->Nvent(), c.expected) << c.active << " " << c.natvent;
  }
}

// Openings of the box room (walls 0: y = 0, 1: x = 5, 2: y = 4, 3: x = 0).
TEST(Zones, NaturalVentilationClass) {
  struct Opening {
    int face;  // wall index, or -1 for the ceiling
    double lo, hi, zlo, zhi;  // along the wall (x or y) and in height; in plan for the ceiling
    double afrac;
  };
  struct Case {
    const char* name;
    std::vector<Opening> openings;
    ThermalZone::NatVentType expected;
  };
  // An afrac of 0 means a window that does not open. Openings on one wall give single-sided
  // results, split by whether heights differ; a ceiling opening gives horizontal. Walls 0 and 2
  // give Cross, or CombinedTwoLevels at differing heights, and three walls give Combined.
  const Case cases[] = {
      {"no openings", {}, ThermalZone::NoNatVent},
      {"window that does not open", {{0, 1, 2, 1, 2, 0}}, ThermalZone::NoNatVent},
      {"one window", {{0, 1, 2, 1, 2, 0.5}}, ThermalZone::SingleSidedOneLevel},
      {"two windows at one height", {{0, 1, 2, 1, 2, 0.5}, {0, 3, 4, 1, 2, 0.5}}, ThermalZone::SingleSidedOneLevel},
      {"two windows at two heights", {{0, 1, 2, 1, 2, 0.5}, {0, 3, 4, 0.2, 0.8, 0.5}}, ThermalZone::SingleSidedDifLevel},
      {"roof window", {{-1, 1, 2, 1, 2, 0.5}}, ThermalZone::SingleSidedHorizontal},
      {"two facades", {{0, 1, 2, 1, 2, 0.5}, {2, 1, 2, 1, 2, 0.5}}, ThermalZone::Cross},
      {"two facades, two heights", {{0, 1, 2, 1, 2, 0.5}, {2, 1, 2, 0.1, 0.5, 0.5}}, ThermalZone::CombinedTwoLevels},
      {"three facades", {{0, 1, 2, 1, 2, 0.5}, {1, 1, 2, 1, 2, 0.5}, {2, 1, 2, 1, 2, 0.5}}, ThermalZone::Combined},
  };
  for (const Case& c : cases) {
    ZanTotalModel m;
    Project p = MakeBoxRoom(&m);
    RoomParts& r = p.rooms[0];
    TopologyBuilder tb(&m);
    for (const Opening& o : c.openings) {
      std::vector<Point> corners;
      Construction* host;
      // Only walls 0, 1, 2 and the ceiling are used; any other index falls to wall 2 at y = 4.
      switch (o.face) {
        case -1:
          corners = {{o.lo, o.zlo, 3}, {o.hi, o.zlo, 3}, {o.hi, o.zhi, 3}, {o.lo, o.zhi, 3}};
          host = r.ceiling_element;
          break;
        case 0:
          corners = {{o.lo, 0, o.zlo}, {o.hi, 0, o.zlo}, {o.hi, 0, o.zhi}, {o.lo, 0, o.zhi}};
          host = r.wall_elements[0];
          break;
        case 1:
          corners = {{5, o.lo, o.zlo}, {5, o.hi, o.zlo}, {5, o.hi, o.zhi}, {5, o.lo, o.zhi}};
          host = r.wall_elements[1];
          break;
        default:
          corners = {{o.lo, 4, o.zlo}, {o.hi, 4, o.zlo}, {o.hi, 4, o.zhi}, {o.lo, 4, o.zhi}};
          host = r.wall_elements[2];
      }
      Face* f = tb.Polygon(corners);
      // Two sides with no cell each, so the opening face lies inside its host and faces no room.
      tb.AddSide(f, nullptr);
      tb.AddSide(f, nullptr);
      auto* w = new Windoor(&m);
      w->represented_by = f;
      w->a_frac = o.afrac;
      host->includes_segments->Append(w);
    }
    // Only the room cell is initialized; the zone's class is read from it and its openings.
    r.cell->Initialize();
    EXPECT_EQ(p.zones[0]->NatVentCond(), c.expected) << c.name;
  }
}

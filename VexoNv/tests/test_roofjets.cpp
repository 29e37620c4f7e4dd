// Surfaces from a real room's faces, and the jet of a window just under the ceiling changing
// the ceiling's convection, on engine objects made by hand over a box room of the model.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "fixtures.h"
#include "natvent.h"
#include "natvent_zone.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simface.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "zanmdl/entities.h"

namespace {

FaceSide* SideInto(Face* f, Cell* c) {
  for (STEPlist* n = f->HasFaceSide()->First(); n; n = n->next)
    if (static_cast<FaceSide*>(n->value.inst)->FacesCell() == c) return static_cast<FaceSide*>(n->value.inst);
  return nullptr;
}

// The 5 x 4 x 3 m box room, 20 degC inside and 30 degC outside, with a window in the wall
// y = 0 whose top lies `below` m under the ceiling and a low one in the wall y = 4.
struct Box {
  ZanTotalModel model;
  fixtures::Project project;
  std::unique_ptr<SimZone> zone;  // outlives the building, which looks at its zones when it goes
  SimBuilding building;
  Kappa outdoor{TX(30, 0.005)};
  SimFace wallS{nullptr}, wallN{nullptr}, ceiling{nullptr};
  SimFaceSide sideS, sideN, sideC;
  SimWindoor high, low;
  TX tWall{20, 0.005}, tCeiling{19, 0.005};

  explicit Box(double below) {
    project = fixtures::MakeBoxRoom(&model);
    fixtures::RoomParts& r = project.rooms[0];
    r.cell->Initialize();
    ThermalZone* thermal = project.zones[0];
    AddNetworkVenting(&model, thermal);
    zone = std::make_unique<SimZone>(thermal, &building);
    zone->air = Kappa(TX(20, 0.005));
    zone->outdoor = &outdoor;
    zone->volume = 60;
    building.zoneVec.push_back(zone.get());

    fixtures::TopologyBuilder b(&model);
    Face* highFace = b.Polygon({{1.5, 0, 2.0 - below}, {3.5, 0, 2.0 - below}, {3.5, 0, 3.0 - below}, {1.5, 0, 3.0 - below}});
    Face* lowFace = b.Polygon({{1.5, 4, 0.2}, {3.5, 4, 0.2}, {3.5, 4, 1.2}, {1.5, 4, 1.2}});
    Face* wallFaces[2] = {r.walls[0], r.walls[2]};
    SimFace* faces[3] = {&wallS, &wallN, &ceiling};
    SimFaceSide* sides[3] = {&sideS, &sideN, &sideC};
    Face* faceOf[3] = {wallFaces[0], wallFaces[1], r.ceiling};
    for (int i = 0; i < 3; ++i) {
      SimFace& f = *faces[i];
      f.face = faceOf[i];
      f.side[0] = zone.get();
      f.air[0] = &zone->air;
      f.air[1] = &outdoor;
      f.ts[0] = i == 2 ? &tCeiling : &tWall;
      f.rsf[0] = 0.13;
      f.relHeight[0] = i == 2 ? 1.0 : 0.5;
      sides[i]->construction = &f;
      sides[i]->sideIndex = 0;
      zone->sides.Add(sides[i], SideInto(faceOf[i], r.cell));
      building.faceVec.push_back(&f);
    }
    int k = 0;
    for (SimWindoor* w : {&high, &low}) {
      auto* element = new Windoor(&model);
      element->Id(k == 0 ? "High" : "Low");
      w->element = element;
      w->face = k == 0 ? highFace : lowFace;
      w->host = k == 0 ? &wallS : &wallN;
      w->area = 2.0;
      w->width = 2.0;
      w->height = 1.0;
      element->cnt_frac = 1.0;  // opens from the top edge down
      element->ka_coeff = 1.0;
      w->nv.A = 2.0;
      w->nv.Ho = 1.0;
      w->nv.state = 1;
      w->nv.contourHeight = k == 0 ? 2.5 - below : 0.7;
      w->Cd = 0.6;
      w->relHeight[0] = w->relHeight[1] = 0.5;
      auto* c = new SimFaceSide;  // owned by the side
      c->windoor = w;
      c->sideIndex = 0;
      (k == 0 ? sideS : sideN).children.push_back(c);
      ++k;
    }
  }
};

TEST(RoofJets, AWindowUnderTheCeilingChangesTheCeilingsCoefficient) {
  double rsf[2];
  for (int jets = 0; jets < 2; ++jets) {
    SCOPED_TRACE(jets);
    Box box(jets ? 0.05 : 0.5);
    nv::NvModel m;
    ASSERT_EQ(m.Setup(&box.building, nullptr), 0);
    ASSERT_EQ(m.Calculate(), 0);
    // Warm air outside: in at the top window.
    ASSERT_GT(std::fabs(box.high.nv.flow), 0.1);
    // The faces' own surfaces: the walls 5 x 3 m, the ceiling 5 x 4 m as a roof.
    ASSERT_EQ(m.UpdateInflowRegions(), 0);
    EXPECT_NEAR(box.wallS.L, 3.0, 1e-9);
    EXPECT_NEAR(box.wallS.D, 4.0 * 15 / 16, 1e-9);
    EXPECT_NEAR(box.ceiling.D, 4.0 * 20 / 18, 1e-9);
    rsf[jets] = box.ceiling.Rsf(0);
  }
  // Without a jet: natural convection under a ceiling warmer than the air... here colder
  // (19 below 20 degC air): unstable, the roof's unstable case.
  const double Lh = 4.0 * 20 / 18;
  EXPECT_NEAR(rsf[0], 1.0 / nv::SurfaceCoefficient(nv::kSurfaceRoof, false, 1.0, Lh, Lh, false), 1e-9);
  // The jet of 30 degC air along the 19 degC ceiling raises its heat uptake relative to the
  // 20 degC room air: a larger coefficient, a smaller resistance.
  EXPECT_LT(rsf[1], rsf[0]);
}

}  // namespace

// Building elements, materials, material curves and the glazing reflectance table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "zanmdl/curves.h"
#include "zanmdl/entities.h"

namespace {

using Points = std::initializer_list<std::pair<double, double>>;

// A list of curve points in `m`, in the given order.
STEPaggr* PointList(STEPmodel& m, STEPaggr* list, Points pts) {
  for (auto [x, y] : pts) {
    auto* p = new CurvePoint(&m);
    p->X(x);
    p->Y(y);
    list->Append(p);
  }
  return list;
}

class Materials : public ::testing::Test {
 protected:
  Layer* AddLayer(BuildingElement* e, const char* id, double thickness, double resistance,
                  LayeredMaterial* material) {
    auto* l = new Layer(&m);
    l->Id(id);
    l->Thickness(thickness);
    l->Resistance(resistance);
    l->MadeOf(material);
    e->ComposedOf()->Append(l);
    return l;
  }
  ConstructionMaterial* Solid(double lambda) {
    auto* c = new ConstructionMaterial(&m);
    c->Lambda(lambda);
    return c;
  }
  ZanTotalModel m;
};

TEST_F(Materials, ConstructionElementSumsItsLayers) {
  auto* e = new ConstructionElement(&m);
  e->Sfb("21.1");
  e->Name("Wall");
  AddLayer(e, "insulation", 0.1, 0.13, Solid(0.04));
  AddLayer(e, "concrete", 0.2, 0, Solid(2.0));
  EXPECT_EQ(e->CalcResistAndThick(), 2);
  EXPECT_NEAR(e->Thickness(), 0.3, 1e-12);
  EXPECT_NEAR(e->Resistance(), 2.73, 1e-12);
  EXPECT_STREQ(e->Id(), "21.1 - Wall");
  e->Name("Renamed");
  e->CalcResistAndThick();
  EXPECT_STREQ(e->Id(), "21.1 - Wall");  // a given identifier stays
}

TEST_F(Materials, ConstructionElementLayerRules) {
  struct Case {
    const char* id;
    double thickness;
    bool withMaterial;
    double lambda;
    int expected;  // with one valid 0.1 m layer of lambda 1 before it
    double thicknessSum;
    double resistanceSum;
  } cases[] = {
      {"(NoType)", 0.05, false, 0, 1, 0.15, 0.1},   // placeholder without material: kept valid
      {"(notype)", 0.05, false, 0, 0, 0.15, 0.1},   // the mark is case-sensitive
      {"Gap", 0.05, false, 0, 0, 0.15, 0.1},        // missing material
      {"Thin", 0, true, 0.5, 1, 0.1, 0.1},          // thickness 0: skipped
      {"Air", 0.02, true, 0, 1, 0.12, 0.1},         // no conductivity: thickness only
      {"Negative", -0.01, true, 0.5, 0, 0.09, 0.1}, // negative thickness
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto* e = new ConstructionElement(&m);
    AddLayer(e, "base", 0.1, 0, Solid(1));
    AddLayer(e, c.id, c.thickness, 0, c.withMaterial ? Solid(c.lambda) : nullptr);
    EXPECT_EQ(e->CalcResistAndThick(), c.expected);
    EXPECT_NEAR(e->Thickness(), c.thicknessSum, 1e-12);
    EXPECT_NEAR(e->Resistance(), c.resistanceSum, 1e-12);
  }
  auto* empty = new ConstructionElement(&m);
  empty->Id("Empty");
  EXPECT_EQ(empty->CalcResistAndThick(), 0);
  auto* base = new BuildingElement(&m);
  base->Thickness(3);
  EXPECT_EQ(base->CalcResistAndThick(), 0);
  EXPECT_EQ(base->Thickness(), 3);
}

TEST_F(Materials, CompletionElementTakesGlazingFrameAndPanel) {
  auto* glass = new GlazingMaterial(&m);
  glass->CntRValue(1.1);
  auto frame = [this](double u) {
    auto* f = new FrameMaterial(&m);
    f->UValue(u);
    return f;
  };
  auto* w = new CompletionElement(&m);
  w->Sfb("31");
  w->Name("Window");
  AddLayer(w, "g", 0.06, 70, glass);
  AddLayer(w, "f1", 0.1, 20, frame(1.8));
  AddLayer(w, "f2", 30, 10, frame(2.5));
  AddLayer(w, "other", 0.5, 0, nullptr);
  EXPECT_EQ(w->CalcResistAndThick(), 4);
  EXPECT_EQ(w->Resistance(), 1);
  EXPECT_EQ(w->Thickness(), 0);
  EXPECT_STREQ(w->Id(), "31 - Window");
  EXPECT_DOUBLE_EQ(w->glazing_u, 1.1);
  EXPECT_DOUBLE_EQ(w->glazing_edge, 0.06);
  EXPECT_DOUBLE_EQ(w->frame_u, 1.8);
  EXPECT_DOUBLE_EQ(w->frame_width, 0.1);
  EXPECT_DOUBLE_EQ(w->panel_u, 2.5);
  EXPECT_DOUBLE_EQ(w->panel_share, 30);

  // A first frame without U-value leaves the frame slot to the second one.
  auto* d = new CompletionElement(&m);
  AddLayer(d, "f1", 0.1, 0, frame(0));
  AddLayer(d, "f2", 0.2, 0, frame(2.5));
  EXPECT_EQ(d->CalcResistAndThick(), 2);
  EXPECT_DOUBLE_EQ(d->frame_u, 2.5);
  EXPECT_DOUBLE_EQ(d->frame_width, 0.2);
  EXPECT_EQ(d->panel_u, 0);
  EXPECT_EQ(d->panel_share, 0);
}

TEST_F(Materials, SmallQueries) {
  struct Case {
    const char* sfb;
    bool vent;
  } cases[] = {{"v12", true}, {"V", true}, {"", false}, {"21v", false}, {"w", false}};
  auto* mat = new Material(&m);
  for (const Case& c : cases) {
    mat->Sfb(c.sfb);
    EXPECT_EQ(mat->VentAirGap(), c.vent) << c.sfb;
  }
  mat->Density(1800);
  EXPECT_EQ(mat->Rho(), 1800);
  auto* l = new Layer(&m);
  l->Resistance(40);
  l->Thickness(0.07);
  EXPECT_EQ(l->Area(), 40);
  EXPECT_EQ(l->LinTrCoeff(), 0.07);
  EXPECT_TRUE(l->CheckSfb());
  l->Id("(NoType)");
  EXPECT_FALSE(l->CheckSfb());
  auto* g = new GlazingMaterial(&m);
  EXPECT_FALSE(g->ExProp());
  g->SetEx();
  EXPECT_TRUE(g->ExProp());
  auto* e = new ConstructionElement(&m);
  EXPECT_EQ(e->GetAspect(), BuildingElement::MaterialAmounts);
  e->SetAspect(BuildingElement::MoistureLayers);
  EXPECT_EQ(e->GetAspect(), BuildingElement::MoistureLayers);
}

// ---- Curves ----

struct Eval {
  enum Kind { Fx, Fy, Slope } kind;
  double at;
  double expected;
};

template <class Curve>
void Check(const Curve& c, std::initializer_list<Eval> evals) {
  for (const Eval& e : evals) {
    double got = e.kind == Eval::Fx ? c.Fx(e.at) : e.kind == Eval::Fy ? c.Fy(e.at) : c.Slope(e.at);
    EXPECT_NEAR(got, e.expected, 1e-9) << "kind " << e.kind << " at " << e.at;
    // The one-search form gives exactly the two single answers.
    if constexpr (requires(double f, double s) { c.FxSlope(0.0, f, s); }) {
      double fx = -1, slope = -1;
      c.FxSlope(e.at, fx, slope);
      EXPECT_EQ(fx, c.Fx(e.at)) << "at " << e.at;
      EXPECT_EQ(slope, c.Slope(e.at)) << "at " << e.at;
    }
    // So do the look-ups that start from a kept segment, whichever it names.
    if constexpr (requires(int seg) { c.FxSlope(0.0, seg); }) {
      for (int from : {0, 1, 2, 3, 40}) {
        const int start = std::min(from, c.Segments() - 1);
        int seg = start;
        if (e.kind == Eval::Fy) {
          EXPECT_EQ(c.Fy(e.at, seg), c.Fy(e.at)) << "at " << e.at << " from " << start;
        } else {
          const auto [fx, slope] = c.FxSlope(e.at, seg);
          EXPECT_EQ(fx, c.Fx(e.at)) << "at " << e.at << " from " << start;
          EXPECT_EQ(slope, c.Slope(e.at)) << "at " << e.at << " from " << start;
          seg = start;
          EXPECT_EQ(c.Fx(e.at, seg), c.Fx(e.at)) << "at " << e.at << " from " << start;
        }
      }
    }
  }
}

TEST_F(Materials, MoistCurveWithAndWithoutOrigin) {
  STEPaggr points;
  STEPaggr* list = PointList(m, &points, {{0.5, 10}, {0.9, 30}});
  MoistCurve origin;
  origin.Add(list, true);
  ASSERT_EQ(origin.Count(), 3);
  EXPECT_EQ(origin.X()[0], 0);
  EXPECT_EQ(origin.Y()[0], 0);
  Check(origin, {{Eval::Fx, 0.25, 5},
                 {Eval::Fx, 0.95, 32.5},
                 {Eval::Fx, -1, 0},
                 {Eval::Fx, 0.5, 10},  // on a stored point
                 {Eval::Fy, 40, 1},    // extrapolated 1.1, clamped
                 {Eval::Fy, 20, 0.7},
                 {Eval::Fy, -3, 0},
                 {Eval::Slope, 0.7, 50},
                 {Eval::Slope, -1, 20},
                 {Eval::Slope, 2, 50}});
  MoistCurve plain;
  plain.Add(list, false);
  EXPECT_EQ(plain.Count(), 2);
  Check(plain, {{Eval::Fx, 0, 10}, {Eval::Fx, 0.7, 10}, {Eval::Fx, 5, 10}, {Eval::Fy, 20, 0.5},
                {Eval::Slope, 0.7, 0.0001}});
  MoistCurve three;
  points.Clear();
  three.Add(PointList(m, &points, {{0, 0}, {0.5, 10}, {0.9, 30}}), false);
  points.Clear();
  Check(three, {{Eval::Fx, 2, 30}, {Eval::Fy, 40, 0.9}});  // no extrapolation without the flag
  MoistCurve empty;
  Check(empty, {{Eval::Fx, 0.5, 0}, {Eval::Fy, 0.5, 0}, {Eval::Slope, 0.5, 0.0001}});
  STEPaggr none;
  empty.Add(&none, true);
  EXPECT_EQ(empty.Count(), 0);
  Check(empty, {{Eval::Fx, 0.5, 0}, {Eval::Fy, 0.5, 0}, {Eval::Slope, 0.5, 0.0001}});
  empty.Add(nullptr, false);
  EXPECT_EQ(empty.Count(), 0);
}

// A value walking up and down a curve, its segment kept between look-ups as the moisture
// step keeps it per node: every answer is the searched one, on stored points, on a repeated
// point and on a curve whose values fall (searched every time).
TEST_F(Materials, MoistCurveKeptSegmentsAnswerAsTheSearch) {
  STEPaggr points;
  MoistCurve rising, falling;
  rising.Add(PointList(m, &points, {{0.2, 1}, {0.4, 2}, {0.4, 2.5}, {0.6, 4}, {0.8, 8}, {0.95, 20}}), true);
  points.Clear();
  falling.Add(PointList(m, &points, {{0.2, 5}, {0.5, 3}, {0.7, 4}, {0.9, 1}}), false);
  points.Clear();
  for (const MoistCurve* c : {&rising, &falling}) {
    int segX = 0, segY = 0;
    for (int pass = 0; pass < 2; ++pass)
      for (int k = 0; k <= 220; ++k) {
        const double v = pass == 0 ? -0.05 + 0.005 * k : 1.05 - 0.005 * k;
        const auto [fx, slope] = c->FxSlope(v, segX);
        EXPECT_EQ(fx, c->Fx(v)) << v;
        EXPECT_EQ(slope, c->Slope(v)) << v;
        const double u = 25 * v - 1;
        EXPECT_EQ(c->Fy(u, segY), c->Fy(u)) << u;
      }
    // From a segment kept at a value in the last one: its end point belongs to it.
    for (double at : {0.2, 0.4, 0.6, 0.95, 1.0}) {
      int seg = std::min(3, c->Segments() - 1);
      EXPECT_EQ(c->Fx(at, seg), c->Fx(at)) << at;
      c->Fx(0.9, seg);
      EXPECT_EQ(c->Fx(at, seg), c->Fx(at)) << at;
    }
  }
}

TEST_F(Materials, PcmCurveExtrapolatesAndBlendsItsSlope) {
  STEPaggr list;
  PointList(m, &list, {{20, 0}, {25, 100}, {30, 150}});
  PcmCurve c;
  c.Add(&list);
  Check(c, {{Eval::Fx, 35, 200},
            {Eval::Fx, 10, 0},
            {Eval::Fx, 27.5, 125},
            {Eval::Slope, 27.5, 15},
            {Eval::Slope, 22, 20},
            {Eval::Slope, 25, 20},  // on a stored point: the blend starts from the previous slope
            {Eval::Slope, 40, 10},
            {Eval::Slope, 0, 20},
            {Eval::Fy, 200, 1},  // clamped
            {Eval::Fy, 50, 22.5},
            {Eval::Fy, -1, 20}});
  list.Clear();
  PcmCurve one;
  one.Add(PointList(m, &list, {{20, 7}}));
  Check(one, {{Eval::Fx, 30, 7}, {Eval::Fy, 3, 20}, {Eval::Slope, 20, 0.0001}});
  list.Clear();
  PcmCurve empty;
  empty.Add(&list);
  Check(empty, {{Eval::Fx, 1, 0}, {Eval::Fy, 1, 0}, {Eval::Slope, 1, 0.0001}});
}

TEST_F(Materials, PointsAreSortedStably) {
  STEPaggr list;
  PointList(m, &list, {{3, 1}, {1, 5}, {2, 7}, {2, 9}});
  PcmCurve c;
  c.Add(&list);
  ASSERT_EQ(c.Count(), 4);
  const double xs[] = {1, 2, 2, 3}, ys[] = {5, 7, 9, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c.X()[i], xs[i]);
    EXPECT_EQ(c.Y()[i], ys[i]);
  }
  // The origin is added only before a first list point above 0.
  MoistCurve fromZero;
  list.Clear();
  fromZero.Add(PointList(m, &list, {{0, 0.5}, {1, 2}}), true);
  EXPECT_EQ(fromZero.Count(), 2);
  list.Clear();
}

TEST_F(Materials, MoistureSetupAndPenetrationDepth) {
  auto* brick = new MoistureMaterial(&m);
  EXPECT_EQ(brick->PenetrationDepth(), 0);  // nothing built yet
  PointList(m, brick->SorptionCurve(), {{0.4, 0.01}, {0.6, 0.02}, {0.9, 0.05}});
  PointList(m, brick->DeltaRhCurve(), {{0.1, 4e-11}, {0.5, 5e-11}, {0.9, 9e-11}});
  PointList(m, brick->DesorptionCurve(), {{0.5, 0.02}});
  brick->Setup();
  ASSERT_NE(brick->Sorption(), nullptr);
  ASSERT_NE(brick->DeltaX(), nullptr);
  EXPECT_EQ(brick->Sorption()->Count(), 4);  // origin added
  EXPECT_TRUE(brick->Sorption()->Extrapolate());
  EXPECT_TRUE(brick->Desorption()->Extrapolate());
  EXPECT_FALSE(brick->DeltaRh()->Extrapolate());
  EXPECT_EQ(brick->DeltaX()->Count(), 0);
  EXPECT_EQ(brick->PenetrationDepth(), 0);  // density 0
  brick->Density(1800);
  EXPECT_NEAR(brick->PenetrationDepth(), 3590 * std::sqrt(5e-11 / (1800 * 0.01)), 1e-12);
  // A second set-up keeps the built curves, whatever the points do meanwhile.
  MoistCurve* before = brick->Sorption();
  PointList(m, brick->SorptionCurve(), {{0.5, 0.5}});
  brick->Setup();
  EXPECT_EQ(brick->Sorption(), before);
  EXPECT_EQ(brick->Sorption()->Count(), 4);

  auto* flat = new MoistureMaterial(&m);
  flat->Density(1000);
  PointList(m, flat->SorptionCurve(), {{0.3, 0.01}, {0.7, 0.01}, {0.9, 0.03}});
  PointList(m, flat->DeltaRhCurve(), {{0.1, 1e-11}, {0.5, 1e-11}, {0.9, 1e-11}});
  flat->Setup();
  EXPECT_EQ(flat->PenetrationDepth(), 0);
}

TEST_F(Materials, GlazingReflectanceTable) {
  auto* g = new GlazingMaterial(&m);
  EXPECT_EQ(g->GetRefl(30, 20), 0);  // no table
  g->refl_table = new double[50];
  g->refl_table[0] = 99;  // never read
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 7; ++c) g->refl_table[1 + r * 7 + c] = 10 * r + c;
  struct Case {
    double a, b, expected;
  } cases[] = {
      {0, 0, 0},
      {30, 15, 21},
      {30, 20, 21 + 5.0 / 15},
      {30, -20, 21 + 5.0 / 15},
      {37.5, 15, 26},
      {90, 0, 60},
      {90, 30, 62},
      {80, 0, 50 * (1 - 5.0 / 15)},      // beyond row 5 the values fall to 0
      {0, 82.5, 5 * 0.5},                // column 5 falls to 0 toward b = 90
      {-1, 0, 0},
      {91, 0, 0},
      {10, 90, 0},
      {10, -95, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(g->GetRefl(c.a, c.b), c.expected, 1e-9) << c.a << ", " << c.b;
}

TEST_F(Materials, PhaseChangeDataIsFreedOnce) {
  // Deleting the owner deletes its phase-change data.
  auto* pcm = new PcmMaterial(&m);
  auto* owner = new ConstructionMaterial(&m);
  owner->HasPcm(pcm);
  pcm->Setup();
  delete owner;
  EXPECT_EQ(m.FindFirst(PcmMaterial::kType), nullptr);

  // Listed before its owner, and named by two materials: the model frees it once.
  ZanTotalModel other;
  auto* shared = new PcmMaterial(&other);
  auto* a = new ConstructionMaterial(&other);
  auto* b = new MoistureMaterial(&other);
  a->HasPcm(shared);
  b->HasPcm(shared);
  other.Delete();
  EXPECT_TRUE(other.IsEmpty());
  // The same with the owners first.
  auto* first = new ConstructionMaterial(&other);
  auto* second = new ConstructionMaterial(&other);
  auto* later = new PcmMaterial(&other);
  first->HasPcm(later);
  second->HasPcm(later);
  delete first;
  EXPECT_EQ(second->HasPcm(), nullptr);
  other.Delete();

  // A PCM deleted on its own leaves no dangling owner.
  auto* lone = new PcmMaterial(&other);
  auto* c = new ConstructionMaterial(&other);
  c->HasPcm(lone);
  delete lone;
  EXPECT_EQ(c->HasPcm(), nullptr);
}

}  // namespace

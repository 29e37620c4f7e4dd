/*
 * Checks the four sun-radiation models against hand-computed values. MakeSun places a sun for one
 * of three fixed cases, and Tilted builds an outer face from a slope in degrees. Each test builds
 * models through CreateSolarModel or SettableSolar and feeds them one weather hour. It then
 * compares diffuse irradiance, efficacies, ground illuminance, sky temperature and the factory's
 * choice and names. Every test runs with the fixture's EngineState.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "construction_fixture.h"
#include "engine_bench.h"
#include "qorn5/sunrad.h"

namespace {

constexpr double kPi = 3.141592654;

enum SunAt { SunNoon, SunMorn, SunNight };

// All three cases share the first three arguments and differ only in the last two; SunNight yields
// a negative altitude.
Sun MakeSun(SunAt at) {
  switch (at) {
    case SunNoon: return qtest::PlacedSun(55.77, 12.32, 1, 172, 12.25);
    case SunMorn: return qtest::PlacedSun(55.77, 12.32, 1, 80, 9.25);
    default: return qtest::PlacedSun(55.77, 12.32, 1, 172, 0.25);
  }
}

OutsideFace Tilted(double degrees, double direct = 0) {
  OutsideFace f;
  f.slope = degrees * kPi / 180;
  f.sinv = std::sin(f.slope);
  f.cosv = std::cos(f.slope);
  // Share of the surface's view taken by the ground: 0 for horizontal (cos 1) and 0.5 for vertical
  // (cos 0).
  f.groundView = (1 - f.cosv) / 2;
  f.direct = direct;
  return f;
}

class SolarModels : public ::testing::Test {
 protected:
  qtest::EngineState state;
};

TEST_F(SolarModels, SunPositionsOfTheCases) {
  // The altitudes the hand computations below were made with.
  EXPECT_NEAR(MakeSun(SunNoon).Hs(), 1.0063019361444958, 1e-9);
  EXPECT_NEAR(MakeSun(SunMorn).Hs(), 0.40771341626718044, 1e-9);
  EXPECT_NEAR(MakeSun(SunNight).Hs(), -0.1886854848712473, 1e-9);
}

// Diffuse sky irradiance on tilted surfaces, computed by hand for each model.
TEST_F(SolarModels, TiltedDiffuseTable) {
  struct Case {
    double N, In, Dh, slope, cosi;
    SunAt sun;
    double direct;  // beam already stored on the surface (Muneer)
    // Expected TiltedDiffuse per model, in the factory's index order 0 to 3.
    double petersen, muneer, lund, perez;
  } cases[] = {
      {4, 500, 150, 90, 0.6, SunNoon, 1, 93.7199999884568, 98.90890447874702, 106.86599999115307, 129.50399222932916},
      {8, 0, 200, 30, -0.3, SunNoon, 0, 184.45894683502954, 178.3332829771959, 186.60254037502546, 169.04544395034486},
      {0, 800, 100, 0, 0.8, SunMorn, 1, 100.0, 159.78692497558276, 100.0, 143.4944425291399},
      // Perez at night: no circumsolar part, (1/2 + F2) x 80 with F2 of the first bin.
      {2, 0, 80, 90, 0.5, SunNight, 0, 57.19999999532366, 32.32102159478813, 60.80499999606306, 45.160999280252661},
      {3, 300, 120, 60, 0.9, SunMorn, 1, 109.65789473439276, 139.47629842770988, 116.13112499908371, 144.65292278392238},
      {6, 50, 180, 45, 0.1, SunNoon, 1, 151.86148219506248, 160.55627466283724, 154.9158485675757, 119.9240944678915},
      {5, 400, 0, 45, 0.7, SunNoon, 1, 0, 0, 0, 0},  // no diffuse radiation
  };
  for (const auto& c : cases) {
    Sun sun = MakeSun(c.sun);
    OutsideFace face = Tilted(c.slope, c.direct);
    const double expected[4] = {c.petersen, c.muneer, c.lund, c.perez};
    for (int index = 0; index < 4; ++index) {
      // The index order matches expected[], so index 1 is Muneer and 2 is Lund.
      std::unique_ptr<SunradModel> m(CreateSolarModel(index, nullptr, &sun));
      qtest::SetWeatherHour(*m, 10, 0.005, c.In, c.Dh, c.N);
      EXPECT_NEAR(m->TiltedDiffuse(face, c.cosi), expected[index], 1e-9)
          << SolarModelName(index) << " N=" << c.N << " slope=" << c.slope;
    }
  }
}

TEST_F(SolarModels, EfficaciesAndGroundIlluminance) {
  Sun noon = MakeSun(SunNoon);
  Sun night = MakeSun(SunNight);
  qtest::SettableSolar<PetersenModel> petersen(nullptr, &noon);
  qtest::SettableSolar<LundModel> lund(nullptr, &noon);
  qtest::SettableSolar<MuneerModel> muneer(nullptr, &noon);
  qtest::SettableSolar<PerezModel> perez(nullptr, &noon);
  for (SunradModel* m : std::initializer_list<SunradModel*>{&petersen, &lund, &muneer, &perez})
    qtest::SetWeatherHour(*m, 10, 0.005, 500, 150, 4);
  // Both faces keep direct at 0.
  const OutsideFace vertical = Tilted(90), horizontal = Tilted(0);

  EXPECT_EQ(petersen.BeamEfficacy(), 103);
  EXPECT_EQ(lund.BeamEfficacy(), 103);
  EXPECT_NEAR(perez.BeamEfficacy(), 96.40632883549142, 1e-9);
  EXPECT_NEAR(muneer.BeamEfficacy(), 96.40632883549142, 1e-9);

  // Each model is called with its own cosi argument, so the expectations are not comparable across
  // models.
  EXPECT_NEAR(petersen.SkyEfficacy(vertical, -0.3), 60.166, 1e-7);
  EXPECT_NEAR(lund.SkyEfficacy(vertical, 0.6), 97.76624, 1e-7);
  // At N = 4 Perez gives the mean of Muneer's clear value (146, N = 0) and overcast value (121, N
  // = 8).
  EXPECT_NEAR(perez.SkyEfficacy(vertical, 0.6), (146.0 + 121.0) / 2, 1e-12);
  muneer.SetHour(10, 0.005, 500, 150, 0);
  EXPECT_EQ(muneer.SkyEfficacy(vertical, 0.2), 146);
  muneer.SetHour(10, 0.005, 500, 150, 8);
  EXPECT_EQ(muneer.SkyEfficacy(vertical, 0.2), 121);

  // Lund's ground light reaches a horizontal surface too (1.9 - 1).
  EXPECT_NEAR(lund.GroundIlluminance(horizontal, 0.2), 5684.422409143293, 1e-6);
  // Petersen's ground light follows groundView, which is 0 on a horizontal face.
  EXPECT_EQ(petersen.GroundIlluminance(horizontal, 0.2), 0);
  // At night only the diffuse part remains (Kd = 131 lm/W at 4 octas).
  petersen.sun = &night;
  // groundView 0.5 times the 0.2 argument gives the factor 0.1, times Kd and Dh.
  EXPECT_NEAR(petersen.GroundIlluminance(vertical, 0.2), 0.1 * 131 * 150, 1e-5);
  petersen.SetHour(10, 0.005, 500, 150, 0);
  // With the argument 1.0 the factor is groundView alone (0.5), and Kd now follows N: 146 at 0
  // octas and 121 at 8.
  EXPECT_NEAR(petersen.GroundIlluminance(vertical, 1.0), 0.5 * 146 * 150, 1e-5);
  petersen.SetHour(10, 0.005, 500, 150, 8);
  EXPECT_NEAR(petersen.GroundIlluminance(vertical, 1.0), 0.5 * 121 * 150, 1e-5);

  // The base class returns zero from every model hook, so these five terms sum to exactly 0.
  SunradModel base(nullptr, &noon);
  EXPECT_EQ(base.TiltedDiffuse(vertical, 0.5) + base.BeamEfficacy() + base.DiffuseRatio(0.5) +
                base.SkyEfficacy(vertical, 0.5) + base.GroundIlluminance(vertical, 0.2),
            0.0);
}

TEST_F(SolarModels, SkyTemperature) {
  qtest::SettableSolar<PetersenModel> m(nullptr, nullptr);
  m.Outdoor()->air = TX(10.0, 0.006, 400.0);
  m.SetHour(10, 0.006, 0, 0, 8);
  // At 8 octas the sky temperature equals the air's dew point in kelvin.
  EXPECT_NEAR(m.SkyTemp(), m.Outdoor()->air.DP() + 273.15, 1e-9);
  m.SetHour(10, 0.006, 0, 0, 0);
  // At 0 octas the sky is colder, about 263.5 K.
  EXPECT_NEAR(m.SkyTemp(), 263.5383430907311, 1e-9);
  EXPECT_EQ(m.SkyTemperature(), m.SkyTemp());
}

TEST_F(SolarModels, SelectionNamesAndActiveModel) {
  const struct {
    int index;
    const char* name;
  } cases[] = {{0, "Petersen"}, {1, "Munier"}, {2, "Lund"}, {3, "Perez"}, {7, nullptr}, {-1, nullptr}};
  for (const auto& c : cases) {
    std::unique_ptr<SunradModel> m(CreateSolarModel(c.index, nullptr, nullptr));
    const bool petersen = dynamic_cast<PetersenModel*>(m.get()) != nullptr;
    // Every index outside 1 to 3, negative ones included, falls back to Petersen, yet the factory
    // gives no name for it.
    EXPECT_EQ(petersen, c.index < 1 || c.index > 3) << c.index;
    if (c.name)
      EXPECT_STREQ(SolarModelName(c.index), c.name);
    else
      EXPECT_EQ(SolarModelName(c.index), nullptr);
    // A new model starts with outdoor air at 20 and kappa 1, whatever its index.
    EXPECT_EQ(m->Outdoor()->air.T(), 20.0);
    EXPECT_EQ(m->Outdoor()->kappa, 1.0);
  }
  {
    std::unique_ptr<SunradModel> m(CreateSolarModel(3, nullptr, nullptr));
    SetSolarModel(m.get());
    EXPECT_EQ(SolarModel(), m.get());
  }
  // The unique_ptr deleted the model at the end of the block, and deleting the active model clears
  // SolarModel().
  EXPECT_EQ(SolarModel(), nullptr);  // a deleted model is no longer the active one
}

}  // namespace

// Engine settings, the building set-up and its messages, the time-step choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <string>

#include "engine_bench.h"
#include "platform/settings.h"
#include "qorn5/boundary.h"
#include "qorn5/options.h"
#include "qorn5/simzone.h"
#include "qorn5/qorn5.h"
#include "qorn5/simbuilding.h"
#include "run_fixture.h"

namespace {

// Texts that are `text`, alone or followed by the name of the object it is about.
int Count(const std::vector<std::string>& texts, const std::string& text) {
  // A message counts when it equals the text or starts with the text plus ": ", so "No
  // Construction: Wall3" counts for "No Construction" but "No Constructions" does not.
  return static_cast<int>(
      std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t == text || t.starts_with(text + ": "); }));
}

// The config directory member is built before the constructor body and destroyed after the
// destructor body, so both profile switches happen while the scoped directory exists. On exit the
// profile is set to ZanView, not to whatever was set before.
struct ProfileScope {
  qtest::ScopedConfigDir dir;
  ProfileScope() { Qorn5SetProfile("Kelvara", "EngineTest"); }
  ~ProfileScope() { Qorn5SetProfile("Kelvara", "ZanView"); }
  plat::Profile Profile() const { return plat::Profile("Kelvara", "EngineTest"); }
};

TEST(EngineSettings, EmptyProfileGivesFactoryValues) {
  ProfileScope scope;
  Qorn5Default d;
  d.DefTemp = 5;
  d.MaxIter = 3;
  d.OpenFrac = 1;
  // Get overwrites the 5, 3 and 1 set above. An empty profile therefore gives factory values, not
  // the fields' previous contents.
  d.Get();
  const Qorn5Default factory;
  EXPECT_EQ(d.DefTemp, 20);
  EXPECT_EQ(d.DefMoist, 0.5);
  EXPECT_EQ(d.MaxIter, 16);
  EXPECT_EQ(d.OpenFrac, 10);
  EXPECT_EQ(d.MinInletVelocity, 0.05);
  EXPECT_EQ(d.Angle, 33);
  // MaxVbIter is checked against a default-constructed object rather than a literal, so it only
  // has to match the constructor's value.
  EXPECT_EQ(d.MaxVbIter, factory.MaxVbIter);
}

TEST(EngineSettings, SaveWritesPointsUnderTheStoredKeysAndGetReadsThemBack) {
  ProfileScope scope;
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // The returned name is copied because a later setlocale call may overwrite the buffer it points
  // to.
  const std::string saved = previous ? previous : "C";
  // A comma-decimal locale is tried so that Save has to write points regardless. If neither locale
  // is installed, the checks run under the current locale.
  const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "da_DK.UTF-8");
  Qorn5Default d;
  d.DefTemp = 18.5;
  d.MinInletVelocity = 0.07;
  d.MinOpeningFrac = 0.6;
  d.OpenFrac = 12;
  d.Angle = 40.25;
  d.DefMoist = 0.65;
  d.Save();
  const plat::Profile p = scope.Profile();
  EXPECT_EQ(p.GetProfileString("Qorn5Default", "Temp"), "18.5");
  EXPECT_EQ(p.GetProfileString("Qorn5Default", "Moist"), "0.65");
  EXPECT_EQ(p.GetProfileString("NaturalVentilation", "MinOpenFrac"), "0.6");
  EXPECT_EQ(p.GetProfileString("NaturalVentilation", "AirAngle"), "40.25");
  // OpenFraction is read back as an integer key, not a string.
  EXPECT_EQ(p.GetProfileInt("NaturalVentilation", "OpenFraction", 0), 12u);
  EXPECT_EQ(p.GetProfileString("NaturalVentilation", "MinInletVelocity"), "0.07");
  // A non-numeric Ksa must read back as 0 (checked below) rather than failing Get.
  p.WriteProfileString("NaturalVentilation", "Ksa", "lots");
  Qorn5Default back;
  back.Get();
  EXPECT_EQ(back.DefTemp, 18.5);
  EXPECT_EQ(back.MinInletVelocity, 0.07);
  EXPECT_EQ(back.Angle, 40.25);
  EXPECT_EQ(back.OpenFrac, 12);
  EXPECT_EQ(back.Ksa, 0);  // no number
  // The locale is restored by hand at the end, so a failed ASSERT earlier would skip this.
  std::setlocale(LC_NUMERIC, saved.c_str());
  (void)comma;
}

TEST(EngineFacade, StopWithoutARunDoesNothing) {
  qorn5 f;
  f.Stop();
  EXPECT_EQ(f.building, nullptr);
  EXPECT_FALSE(f.checkOnly);
}

TEST(TimeSteps, RequestedNumberBecomesAnEvenDivisorOfTheHour) {
  qtest::EngineState state;
  // The requested count is rounded up to an even number of steps per hour. For example, 7 becomes
  // 8 and dt = 3600 / 8 = 450 s; 0 and 1 both become 2 and dt = 1800 s.
  struct Case {
    int requested, steps;
    double dt;
  } cases[] = {{7, 8, 450}, {14, 16, 225}, {1, 2, 1800}, {0, 2, 1800}, {2, 2, 1800}, {22, 24, 150}};
  for (const Case& c : cases) {
    SimBuilding b;
    // Without constructions nothing limits the step: 1800 s recommends 2.
    EXPECT_EQ(b.CalcTimeSteps(nullptr, c.requested), 2) << c.requested;
    EXPECT_EQ(b.stepsPerHour, c.steps) << c.requested;
    // subSteps is half of stepsPerHour: 8 gives 4, 2 gives 1.
    EXPECT_EQ(b.subSteps, c.steps / 2);
    EXPECT_DOUBLE_EQ(b.dt, c.dt);
    EXPECT_DOUBLE_EQ(b.stepsPerHourD, c.steps);
    EXPECT_EQ(b.nodeMax, 2);
  }
}

TEST(FormatDurationText, FormsBySize) {
  struct Case {
    int s;
    const char* text;
  } cases[] = {{59, "Remaining 59 secs"},
               {60, "Remaining 1 mins 0 secs"},
               {3725, "Remaining 1 hours 2 mins 5 secs"},
               {86400, "Remaining 24 hours 0 mins 0 secs"},
               {90000, "Remaining 1 days 1 hours 0 mins 0 secs"}};
  for (const Case& c : cases) {
    std::string text;
    // Larger units appear only when needed. 3725 s = 1 h 2 min 5 s, while 86400 s still prints as
    // 24 hours. 90000 = 86400 + 3600 is the first case with days.
    FormatDuration(text, "Remaining", c.s);
    EXPECT_EQ(text, c.text);
  }
}

class SetupTest : public ::testing::Test {
 protected:
  // Each test gets a fresh project written into the scoped config directory.
  void SetUp() override {
    folder = config.Path() / "project";
    project = qtest::MakeRunProject(folder, zanfix::PatternDays(1, 1, 40, false));
  }
  bool BuildBuilding() {
    building = std::make_unique<SimBuilding>();
    // Each call replaces the previous building, so the tests can build again after changing the
    // project.
    return building->SetupBuilding(project->model.get(), 2001, nullptr);
  }
  qtest::EngineState state;
  qtest::ScopedConfigDir config;
  std::filesystem::path folder;
  std::unique_ptr<qtest::RunProject> project;
  std::unique_ptr<SimBuilding> building;
  qtest::MessageCapture capture;
};

TEST_F(SetupTest, TwoZoneProjectBuildsInModelOrder) {
  ASSERT_TRUE(BuildBuilding()) << ::testing::PrintToString(capture.Texts());
  ASSERT_EQ(building->zoneCount, 2);
  ASSERT_EQ(building->zoneVec.size(), 2u);
  EXPECT_STREQ(building->zoneVec[0]->zone->Id(), "West");
  EXPECT_STREQ(building->zoneVec[1]->zone->Id(), "East");
  EXPECT_EQ(project->rooms.project.zones[0]->sim, building->zoneVec[0]);
  // 11 faces: two floors, two ceilings, seven walls (the shared wall once).
  EXPECT_EQ(building->faces.Count(), 11);
  EXPECT_EQ(building->windoors.Count(), 1);
  EXPECT_EQ(building->holes.Count(), 1);
  EXPECT_EQ(building->grounds.Count(), 1);
  EXPECT_NE(building->siteGround, nullptr);
  EXPECT_EQ(building->systems.Count(), 1);
  // Numbers as this model gives them: the site ground is 1, the first zone 10 and the second zone
  // 11.
  EXPECT_EQ(building->ZoneNumber(project->rooms.project.zones[1]), 11);
  EXPECT_EQ(building->ObjectNumber(building->siteGround), 1);
  EXPECT_EQ(building->ObjectNumber(building->zoneVec[0]), 10);
  EXPECT_EQ(capture.SetupMessages(), 0);
  // The solar model exists only after SetupGrounds, not after SetupBuilding.
  EXPECT_TRUE(building->SetupGrounds());
  EXPECT_NE(building->solar, nullptr);
}

TEST_F(SetupTest, BrokenModelsGiveTheirOneMessage) {
  struct Case {
    const char* name;
    void (*spoil)(qtest::RunProject&);
    const char* message;
  } cases[] = {
      {"no current building", [](qtest::RunProject& p) {
         delete p.rooms.project.building;
         // The pointer is nulled after the delete so the model holds no dangling building.
         p.rooms.project.building = nullptr;
       },
       "No Current Building selected for simulation"},
      {"no zones",
       [](qtest::RunProject& p) {
         p.rooms.project.building->HasThermalZones()->Clear();
       },
       "No ThermalZones in Current Building"},
      {"no weather file", [](qtest::RunProject& p) { p.site->WeatherFile(""); }, "No Site or No Weather Data Selected"},
      {"unreadable weather file",
       [](qtest::RunProject& p) { p.site->WeatherFile((p.folder / "missing.dry").c_str()); },
       "Can't Open Weather Data File"},
  };
  for (const Case& c : cases) {
    // A fresh project per case keeps the spoils from piling up. Clearing the capture after the
    // spoil counts only the build's messages.
    project = qtest::MakeRunProject(folder, zanfix::PatternDays(1, 1, 3, false));
    c.spoil(*project);
    capture.Clear();
    EXPECT_FALSE(BuildBuilding()) << c.name;
    ASSERT_EQ(capture.Texts().size(), 1u) << c.name;
    EXPECT_EQ(Count(capture.Texts(), c.message), 1) << c.name << ": " << capture.Texts()[0];
    // After a failed set-up no zones are left in the building.
    EXPECT_EQ(building->zones.Count(), 0) << c.name;
  }
}

TEST_F(SetupTest, GroundDateOutsideTheCalendarFailsTheGrounds) {
  // Month 13 is outside the calendar. The same building's grounds are set up again after the date
  // is corrected, so SetupGrounds can be repeated.
  project->ground->MaxAtDate("31.13");
  ASSERT_TRUE(BuildBuilding());
  EXPECT_FALSE(building->SetupGrounds());
  project->ground->MaxAtDate("1.8");
  EXPECT_TRUE(building->SetupGrounds());
}

TEST_F(SetupTest, FaultyModelReportsEveryFaultOnceAndDoesNotSimulate) {
  // A wall without construction and a system without schedule, in different zones.
  Face* wall = project->rooms.project.rooms[1].walls[1];
  // Both directions of the element–wall link are cut, leaving the wall without a construction.
  project->rooms.project.rooms[1].wall_elements[1]->RepresentedBy(nullptr);
  wall->RepresentsEnclElem(nullptr);
  auto* system = new System(project->model.get());
  system->Id("Orphan");
  system->SystemType(EquipSys);
  system->Active(1);
  ThermalZone* west = project->rooms.project.zones[0];
  west->HasService()->Append(system);

  qorn5 f;
  f.model = project->model.get();
  f.firstDay = 5;
  f.lastDay = 6;
  // Both faults must be reported, so checking does not stop at the first one. No "Initializing
  // Ground" message means the run ends before the ground stage, and no log or statistics file is
  // written.
  EXPECT_FALSE(f.Simulation());
  const auto texts = capture.Texts();
  EXPECT_EQ(Count(texts, "No Construction"), 1);
  // The system's message names its zone and where a schedule is chosen.
  EXPECT_EQ(Count(texts, "Thermal zone '" + std::string(west->Id()) +
                             "': Orphan has no schedule: choose one in its property sheet"),
            1);
  EXPECT_EQ(Count(texts, "Initializing Building"), 1);
  EXPECT_EQ(Count(texts, "Initializing Ground"), 0);
  EXPECT_FALSE(std::filesystem::exists(project->LogPath()));
  EXPECT_FALSE(std::filesystem::exists(project->StatPath()));
}

}  // namespace

namespace {

TEST_F(SetupTest, ZoneWithoutRoomsIsReportedOnceWithWhatMendsIt) {
  // The east zone loses its room; the long-wave exchange that needs the zone's surfaces is on.
  ThermalZone* east = project->rooms.project.zones[1];
  // With the zone's rooms cleared and long-wave exchange on, exactly one message is expected. No
  // follow-on view-factor message may appear.
  east->ComposedOf()->Clear();
  qorn5 f;
  f.model = project->model.get();
  f.firstDay = 5;
  f.lastDay = 6;
  f.longwave = 1;
  EXPECT_FALSE(f.Simulation());
  const auto texts = capture.Texts();
  EXPECT_EQ(Count(texts, "Thermal zone 'East' has no rooms: drag its rooms onto it in the model tree"), 1);
  for (const std::string& t : texts) EXPECT_EQ(t.find("view factor"), std::string::npos) << t;
}

}  // namespace

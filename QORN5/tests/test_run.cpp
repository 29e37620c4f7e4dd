// Whole runs through the façade: stage lines, result files, the loop's day and year handling,
// stop requests and the failures that end a run early.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "engine_bench.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "qorn5/hourtable.h"
#include "qorn5/logfile.h"
#include "qorn5/options.h"
#include "qorn5/qorn5.h"
#include "qorn5/services.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simface.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "run_fixture.h"

namespace {

int Count(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

bool Contains(const std::vector<std::string>& texts, const std::string& part) {
  return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Qorn5ResetSession();
    Qorn5SetProfile("Kelvara", "EngineRunTest");
  }
  void TearDown() override {
    plat::SetPumpHook({});
    Qorn5SetProfile("Kelvara", "ZanView");
  }
  void Make(const std::vector<zanfix::WeatherDay>& days = zanfix::PatternYear(false), bool window = false) {
    facade.reset();  // an engine set up before reads its model as it goes
    project = qtest::MakeRunProject(config.Path() / "project", days, window);
    facade = std::make_unique<qorn5>();
    facade->model = project->model.get();
    facade->firstYear = 2001;
  }
  bool Run(int first, int last, int extra = 0) {
    facade->firstDay = first;
    facade->lastDay = last;
    facade->extraYears = extra;
    return facade->Simulation();
  }
  int DaysSaved() const { return facade->building ? facade->building->daysSaved : -1; }
  // The site's ground gets its cell, and the outer side of every floor faces it.
  void FloorsOnTheSoil() {
    auto* cell = new Cell(project->model.get());
    project->ground->represented_by_cell = cell;
    for (const fixtures::RoomParts& r : project->rooms.project.rooms)
      for (STEPlist* n = r.floor->HasFaceSide()->First(); n; n = n->next)
        if (auto* side = static_cast<FaceSide*>(n->value.inst); side && !side->FacesCell()) side->FacesCell(cell);
  }
  // The log's columns of a face's two surface temperatures and its outer surface resistance.
  static std::array<int, 3> FloorColumns(LogFile& log, const std::string& face) {
    std::array<int, 3> cols{-1, -1, -1};
    for (int i = 0; i < log.Zones(); ++i) {
      const std::string id = log.Entry(i).Id();
      if (id.starts_with("SurfTmp1(" + face + ")")) cols[0] = i;
      if (id.starts_with("SurfTmp2(" + face + ")")) cols[1] = i;
      if (id.starts_with("RSurf2(" + face + ")")) cols[2] = i;
    }
    return cols;
  }

  qtest::EngineState state;
  qtest::ScopedConfigDir config;
  qtest::MessageCapture capture;
  std::unique_ptr<qtest::RunProject> project;
  std::unique_ptr<qorn5> facade;
};

TEST_F(RunTest, ShortRunLogsItsStagesInOrderAndWritesResults) {
  Make();
  // Results of an earlier run must not survive as if they were this one's; other files beside
  // them stay.
  std::ofstream(project->LogPath(2099)) << "old";
  std::filesystem::path other = project->LogPath(2002);
  other.replace_extension(".txt");
  std::ofstream(other) << "kept";
  ASSERT_TRUE(Run(10, 12)) << ::testing::PrintToString(capture.Texts());
  EXPECT_FALSE(std::filesystem::exists(project->LogPath(2099)));
  EXPECT_TRUE(std::filesystem::exists(other));
  const auto texts = capture.Texts();
  const char* stages[] = {"Initializing Building", "Initializing Ground", "Calculating time steps",
                          "Initializing Constructions", "Initializing Windoors", "Initializing Zones"};
  auto at = texts.begin();
  for (const char* stage : stages) {
    at = std::find(at, texts.end(), stage);
    ASSERT_NE(at, texts.end()) << stage;
  }
  EXPECT_TRUE(Contains(texts, "In last simulation Auto arrange FaceSide was disabled"));
  EXPECT_EQ(DaysSaved(), 3);
  EXPECT_TRUE(facade->building->complete);
  EXPECT_FALSE(facade->building->preRun);
  EXPECT_TRUE(std::filesystem::exists(project->LogPath()));
  EXPECT_TRUE(std::filesystem::exists(project->StatPath()));
}

TEST_F(RunTest, CheckOnlyBuildsEverythingAndLeavesTheResultsAsTheyWere) {
  Make();
  // A check runs no period: the results of the last run stay, and it writes none of its own.
  std::ofstream(project->LogPath()) << "old";
  std::ofstream(project->StatPath(2002)) << "old";
  std::ofstream(project->LogPath(2099)) << "old";
  facade->checkOnly = true;
  EXPECT_FALSE(Run(10, 12));
  const auto texts = capture.Texts();
  EXPECT_EQ(texts.back(), "Done");
  EXPECT_EQ(Count(texts, "Initializing Zones"), 1);
  EXPECT_EQ(DaysSaved(), 0);
  for (const std::filesystem::path& p : {project->LogPath(), project->StatPath(2002), project->LogPath(2099)}) {
    std::ifstream in(p);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "old") << p;
  }
  EXPECT_FALSE(std::filesystem::exists(project->StatPath()));
}

// Systems ticked in a zone without their component and a room left out of every zone run
// without effect: Check and Start name each as a warning, Check's last line counts them, and
// the run still runs. A system switched off is no such case.
TEST_F(RunTest, SystemsWithoutComponentAndRoomsOutsideZonesAreWarned) {
  Make();
  ZanTotalModel* m = project->model.get();
  const struct {
    SysType type;
    const char* id;
    int active;
    const char* line;  // empty: no warning
  } systems[] = {{HeatSys, "Heating2", 1, "Thermal zone 'West': Heating2 has no component; it gives no heat"},
                 {PeopSys, "PeopleLoad", 1, "Thermal zone 'West': PeopleLoad has no component; it adds no load"},
                 {InfiltSys, "Infiltration", 1, "Thermal zone 'West': Infiltration has no component; it moves no air"},
                 {CoolSys, "Cooling", 0, ""}};
  for (const auto& c : systems) {
    System* s = qtest::AddZoneSystem(m, project->rooms.project.zones[0], c.type, nullptr, qtest::AllDay(m));
    s->Id(c.id);
    s->Active(c.active);
  }
  auto* store = new Room(m);
  store->Id("Store");
  project->rooms.project.building->ComposedOf()->Append(store);
  // A neighbour room behaving like a zone is outside the zones on purpose: no warning.
  auto* cellar = new Room(m);
  cellar->Id("Cellar");
  cellar->BehaveLike(project->rooms.project.zones[1]);
  project->rooms.project.building->ComposedOf()->Append(cellar);
  const char* const roomLine = "Room 'Store' is in no thermal zone; it is not simulated";

  facade->checkOnly = true;
  Run(10, 12);
  auto texts = capture.Texts();
  for (const auto& c : systems) {
    if (*c.line) {
      EXPECT_EQ(Count(texts, c.line), 1) << c.line;
    }
  }
  EXPECT_FALSE(Contains(texts, "Cooling has no component"));
  EXPECT_EQ(Count(texts, roomLine), 1);
  EXPECT_FALSE(Contains(texts, "Room 'Cellar'"));
  EXPECT_EQ(texts.back(), "Done: 4 warnings");

  capture.Clear();
  facade->checkOnly = false;
  EXPECT_TRUE(Run(10, 12)) << ::testing::PrintToString(capture.Texts());
  texts = capture.Texts();
  EXPECT_EQ(Count(texts, systems[0].line), 1);
  EXPECT_EQ(Count(texts, roomLine), 1);
  EXPECT_EQ(DaysSaved(), 3);
}

TEST_F(RunTest, PeriodAcrossTheYearEndWrapsInOneCalendarYear) {
  Make();
  ASSERT_TRUE(Run(363, 2));
  EXPECT_EQ(DaysSaved(), 5);  // 363, 364, 365, 1, 2
  EXPECT_FALSE(std::filesystem::exists(project->LogPath(2002)));
}

TEST_F(RunTest, EveryFurtherYearHasItsOwnFiles) {
  Make();
  ASSERT_TRUE(Run(364, 2, 2));
  // 364..365 of 2001, all of 2002, 1..2 of 2003.
  EXPECT_EQ(DaysSaved(), 2 + 365 + 2);
  for (int year : {0, 2002, 2003}) {
    EXPECT_TRUE(std::filesystem::exists(project->LogPath(year))) << year;
    EXPECT_TRUE(std::filesystem::exists(project->StatPath(year))) << year;
  }
}

TEST_F(RunTest, StopEndsTheRunAtTheEndOfTheDayWithItsRecords) {
  Make();
  int pumps = 0;
  qorn5* f = facade.get();
  // Half-hour pumps of the run: the 60th falls into the run's second day.
  plat::SetPumpHook([&] {
    if (f->building && !f->building->preRun && ++pumps == 60) f->Stop();
  });
  std::string remaining;
  facade->remainingText = &remaining;
  EXPECT_FALSE(Run(10, 20));
  EXPECT_EQ(DaysSaved(), 2);
  EXPECT_TRUE(facade->building->stopFlag);
  EXPECT_FALSE(facade->building->complete);
  EXPECT_TRUE(std::filesystem::exists(project->LogPath()));
}

// A run killed in its period leaves its files as they are on disk at that moment: they tell
// where their results end, as a cut file does, instead of holding no day at all.
TEST_F(RunTest, FilesOfAKilledRunTellWhereTheirResultsEnd) {
  Make();
  struct SnapshotAfterFiveDays : Qorn5Progress {
    qorn5* facade = nullptr;
    std::filesystem::path log, stat, folder;
    void SetRange(int, int) override {}
    void SetPos(int) override {}
    void SetStep(int) override {}
    void StepIt() override {
      if (!facade->building || facade->building->preRun || facade->building->daysSaved != 5) return;
      std::filesystem::create_directories(folder);
      std::filesystem::copy_file(log, folder / log.filename());
      std::filesystem::copy_file(stat, folder / stat.filename());
    }
  } progress;
  progress.facade = facade.get();
  progress.log = project->LogPath();
  progress.stat = project->StatPath();
  progress.folder = config.Path() / "killed";
  facade->progress = &progress;
  ASSERT_TRUE(Run(10, 20));
  // Days 10 to 14 were saved when the copies were taken; the period runs to day 20.
  StatFile stat;
  LogFile log;
  ASSERT_TRUE(stat.Open((progress.folder / progress.stat.filename()).string(), 0));
  ASSERT_TRUE(log.Open((progress.folder / progress.log.filename()).string(), 0));
  for (BaseLogFile* file : {static_cast<BaseLogFile*>(&stat), static_cast<BaseLogFile*>(&log)}) {
    file->Survey();
    EXPECT_EQ(file->FirstDn(), 10);
    EXPECT_EQ(file->LastDn(), 14);
    EXPECT_EQ(file->DamageText(), "results end at day 14 of 20");
  }
  // The run's own files, closed, hold the whole period.
  ASSERT_TRUE(log.Open(project->LogPath().string(), 0));
  EXPECT_EQ(log.LastDn(), 20);
  EXPECT_EQ(log.DamageText(), "");
}

// The day table reaches the log's header only with its closing write: when that write fails
// (a full disk from the last day on), the run has failed.
TEST_F(RunTest, FailedClosingWriteOfTheLogFailsTheRun) {
  Make();
  struct FullDiskOnLastDay : Qorn5Progress {
    std::string log;
    int left = 0;
    void SetRange(int lower, int upper) override { left = upper - lower; }
    void SetPos(int) override {}
    void SetStep(int) override {}
    void StepIt() override {
      if (--left != 0) return;
      // Every later write of the log file meets a full disk.
      for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(e.path(), ec) != log) continue;
        int full = ::open("/dev/full", O_WRONLY);
        ::dup2(full, std::stoi(e.path().filename().string()));
        ::close(full);
      }
    }
  } progress;
  progress.log = std::filesystem::absolute(project->LogPath()).string();
  facade->progress = &progress;
  EXPECT_FALSE(Run(10, 12));
  EXPECT_EQ(DaysSaved(), 3);
  EXPECT_EQ(Count(capture.Texts(), "Can't save log.\nDisk full?"), 1);
}

// A zone whose temperature is no longer a number (here from materials with absurd values in
// the model) ends the run as failed, never as a completed one.
TEST_F(RunTest, NonFiniteZoneTemperatureFailsTheRun) {
  Make();
  int changed = 0;
  for (STEPheader* h = project->model->Inst(); h; h = h->NextHead())
    if (auto* c = dynamic_cast<ConstructionMaterial*>(h)) {
      c->Lambda(1e308);
      c->Density(1e308);
      ++changed;
    }
  ASSERT_GT(changed, 0);
  EXPECT_FALSE(Run(10, 12));
  EXPECT_TRUE(Contains(capture.Texts(), "is no longer a number; the simulation stops"))
      << ::testing::PrintToString(capture.Texts());
  EXPECT_FALSE(facade->building->complete);
}

// A project deep in folders (result paths beyond 255 characters) runs and its log reads back.
TEST_F(RunTest, DeepFolderRunsAndReadsBack) {
  project = qtest::MakeRunProject(config.Path() / std::string(150, 'd') / std::string(150, 'e') / "project",
                                  zanfix::PatternYear(false), false);
  facade = std::make_unique<qorn5>();
  facade->model = project->model.get();
  facade->firstYear = 2001;
  ASSERT_GT(project->LogPath().string().size(), 255u);
  ASSERT_TRUE(Run(10, 11)) << ::testing::PrintToString(capture.Texts());
  EXPECT_TRUE(std::filesystem::exists(project->LogPath()));
  HourTable table;
  EXPECT_EQ(table.Prepare(project->model->Name(), 0), 1);
}

TEST_F(RunTest, MissingWeatherDayEndsTheRunAsAFailure) {
  Make(zanfix::PatternDays(1, 1, 20, false));
  EXPECT_FALSE(Run(5, 25));
  EXPECT_EQ(Count(capture.Texts(), "Missing weather data for date 21.1"), 1);
  EXPECT_EQ(DaysSaved(), 16);
}

TEST_F(RunTest, PreRunWithoutItsDayFailsWithThePeriodOfTheFile) {
  Make(zanfix::PatternDays(1, 10, 11, false));  // 10 to 20 January
  EXPECT_FALSE(Run(40, 45));
  EXPECT_EQ(Count(capture.Texts(),
                  "Can't find the first day in Weather Data File.\nData exist from 10.January to 20.January."),
            1);
  EXPECT_FALSE(std::filesystem::exists(project->LogPath()));
}

TEST_F(RunTest, PreRunFallsBackToTheFirstDayWhenTheSunDayIsMissing) {
  // 2001-01-10 is a Wednesday; the sun day of its week is Wednesday itself only when the
  // file starts there, so a file beginning on day 10 lacks the week's sun day (day 10 - 2 + 2
  // counted from Monday 8).
  Make(zanfix::PatternDays(1, 11, 10, false));
  EXPECT_TRUE(Run(11, 12)) << ::testing::PrintToString(capture.Texts());
  EXPECT_EQ(DaysSaved(), 2);
}

TEST_F(RunTest, NaturalVentilationWithoutRegistrationFailsBeforeTheBuilding) {
  Make();
  facade->mzm = 1;
  EXPECT_FALSE(Run(10, 11));
  EXPECT_EQ(capture.Texts(), std::vector<std::string>{"Loading external natural ventilation model VexoNv failed!"});
}

TEST_F(RunTest, RecommendedStepsAreTakenUnderALogCallback) {
  Make();
  facade->timeSteps = 2;
  ASSERT_TRUE(Run(10, 10));
  const auto texts = capture.Texts();
  if (facade->timeSteps > 2) {
    EXPECT_EQ(Count(texts, "Recommended time-steps (" + std::to_string(facade->timeSteps) +
                               ", was 2) accepted automatically"),
              1);
    EXPECT_EQ(facade->building->stepsPerHour % 2, 0);
    EXPECT_GE(facade->building->stepsPerHour, facade->timeSteps);
  } else {
    EXPECT_FALSE(Contains(texts, "accepted automatically"));
  }
}

// A cold, dark, still week: the heated zone holds its set point through the whole week, and
// the heating and equipment the log reports are what the zone's other heat flows take away.
// With and without the long-wave exchange between the surfaces of each zone.
class HeatedZoneTest : public RunTest, public ::testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(LongWave, HeatedZoneTest, ::testing::Values(0, 1));

TEST_P(HeatedZoneTest, HoldsItsSetPointAndTheLogBalanceCloses) {
  std::vector<zanfix::WeatherDay> days(14);
  for (int d = 0; d < 14; ++d) {
    days[static_cast<size_t>(d)].month = 1;
    days[static_cast<size_t>(d)].day = d + 1;
    for (zanfix::WeatherHour& h : days[static_cast<size_t>(d)].hours) {
      h.temperature = -50;  // -5 degC
      h.humidity = 200;
      h.pressure = 1013;
    }
  }
  Make(days);
  // A design line that still gives power at mild outdoor temperatures.
  auto* schedule = static_cast<Schedule*>(project->heating->HasSchedule()->First()->value.inst);
  auto* control = static_cast<HeatingCtrl*>(schedule->HasControl());
  control->TeMin(20);
  static_cast<Heating*>(project->heating->HasComponent())->MaxPower(20);
  // Equipment half convective, half radiant, all day.
  STEPmodel* m = project->model.get();
  auto* equipment = new Equipment(m);
  equipment->HeatLoad(0.5);
  equipment->PartToAir(0.5);
  auto* allDay = new DayProfile(m);
  allDay->Id("All day");
  allDay->Hour("100% 1-24");
  qtest::AddZoneSystem(m, project->rooms.project.zones[0], EquipSys, equipment, allDay);
  facade->longwave = GetParam();
  ASSERT_TRUE(Run(1, 7)) << ::testing::PrintToString(capture.Texts());

  LogFile log;
  ASSERT_TRUE(log.Open(project->modelPath, 0));
  auto column = [&](const char* name, const char* zone) {
    const std::string prefix = std::string(name) + "(" + zone + ")";
    for (int i = 0; i < log.Zones(); ++i)
      if (std::strncmp(log.Entry(i).Id(), prefix.c_str(), prefix.size()) == 0) return i;
    return -1;
  };
  const char* terms[] = {"qHeating", "qCooling", "qInfilt",   "qVenting", "qSunRad", "qPeople",
                         "qEquipment", "qLighting", "qTransmis", "qMixing", "qVentilat"};
  std::vector<int> cols;
  for (const char* t : terms) {
    cols.push_back(column(t, "West"));
    ASSERT_GE(cols.back(), 0) << t;
  }
  const int top = column("Top", "West"), eastTop = column("Top", "East"), eastHeating = column("qHeating", "East");
  ASSERT_GE(top, 0);
  ASSERT_GE(eastTop, 0);
  double heating = 0, rest = 0;
  for (int day = 3; day <= 7; ++day) {  // the first days warm the walls up
    ASSERT_TRUE(log.Read(day)) << day;
    for (int h = 0; h < 24; ++h) {
      EXPECT_NEAR(log.Parm(top, h), 20.0, 0.05) << "day " << day << " hour " << h;
      EXPECT_LT(log.Parm(eastTop, h), 19.0);  // the unheated neighbour stays colder
      EXPECT_EQ(log.Parm(eastHeating, h), 0.0);
      EXPECT_NEAR(log.Parm(cols[6], h), 500.0, 1e-3);  // qEquipment
      const double q = log.Parm(cols[0], h);
      EXPECT_GT(q, 100.0);
      EXPECT_LT(q, 20000.0);
      heating += q;
      for (size_t k = 1; k < cols.size(); ++k) rest += log.Parm(cols[k], h);
    }
  }
  // Hourly means in W: over the five days the air stores next to nothing.
  EXPECT_NEAR(heating + rest, 0.0, 0.01 * heating);
}

// The shared wall is an outer face for the first zone until both zones are linked: after
// set-up it keeps no wind pressure, while the outer walls do.
TEST_F(RunTest, SharedWallKeepsNothingOutdoor) {
  Make();
  facade->checkOnly = true;
  Run(10, 10);
  ASSERT_TRUE(facade->building);
  int outer = 0, shared = 0;
  for (SimFace* f : facade->building->faceVec) {
    double cp = 0;
    for (double c : f->cp.c) cp += std::fabs(c);
    if (f->face == project->rooms.shared_wall) {
      ++shared;
      EXPECT_FALSE(f->outdoor);
      EXPECT_EQ(cp, 0.0);
      EXPECT_TRUE(f->side[0] && f->side[1]);
    } else if (f->outdoor && f->of.slope > 1.0 && f->of.slope < 2.0) {
      ++outer;
      EXPECT_GT(cp, 0.0);
    }
  }
  EXPECT_EQ(shared, 1);
  EXPECT_EQ(outer, 6);
}

// Between two zones the construction's side 0, where its first layer lies, is the room on
// the face's first side, whichever zone reaches the face first; each room's side knows it.
// The wall has one layer, so both zones run hour by hour alike in either order, also with the
// long-wave exchange.
TEST_F(RunTest, SharedWallSideZeroIsTheFacesFirstRoom) {
  std::vector<double> ti[2];
  for (int eastFirst = 0; eastFirst < 2; ++eastFirst) {
    Make();
    STEPaggr* sides = project->rooms.shared_wall->HasFaceSide();
    if (eastFirst) {
      auto* first = static_cast<FaceSide*>(sides->First()->value.inst);
      sides->Delete(static_cast<STEPheader*>(first));
      sides->Append(first);
    }
    facade->longwave = 1;  // the rows of the room surfaces take each side's own temperature
    facade->longwaveSky = 1;
    ASSERT_TRUE(Run(10, 14)) << ::testing::PrintToString(capture.Texts());
    SimZone* zone[2] = {project->rooms.project.zones[0]->sim, project->rooms.project.zones[1]->sim};
    SimZone* firstRoom = zone[eastFirst];
    SimFace* wall = nullptr;
    for (SimFace* f : facade->building->faceVec)
      if (f->face == project->rooms.shared_wall) wall = f;
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->side[0], firstRoom) << eastFirst;
    EXPECT_EQ(wall->side[1], zone[1 - eastFirst]) << eastFirst;
    int seen = 0;
    for (SimZone* z : zone)
      for (SimNode* n : Nodes(z->sides))
        if (auto* s = static_cast<SimFaceSide*>(n->obj); s->construction == wall) {
          ++seen;
          EXPECT_EQ(s->sideIndex, z == firstRoom ? 0 : 1) << eastFirst;
          EXPECT_EQ(wall->air[s->sideIndex], z->Air()) << eastFirst;
        }
    EXPECT_EQ(seen, 2);
    LogFile log;
    ASSERT_TRUE(log.Open(project->modelPath, 0));
    std::vector<int> cols;
    for (int i = 0; i < log.Zones(); ++i)
      if (std::string(log.Entry(i).Id()).starts_with("Ti(")) cols.push_back(i);
    ASSERT_EQ(cols.size(), 2u);
    for (int day = 12; day <= 14; ++day) {
      ASSERT_TRUE(log.Read(day));
      for (int h = 0; h < 24; ++h)
        for (int c : cols) ti[eastFirst].push_back(log.Parm(c, h));
    }
  }
  ASSERT_EQ(ti[0].size(), ti[1].size());
  for (std::size_t h = 0; h < ti[0].size(); ++h) EXPECT_NEAR(ti[1][h], ti[0][h], 0.01) << h;
}

// A room outside the zones on the face's first side takes side 0 of the wall; the wall has one
// layer, so the zone on the other side runs hour by hour as when it comes first.
TEST_F(RunTest, RoomOutsideTheZonesOnTheFacesFirstSide) {
  std::vector<double> ti[2];
  for (int roomFirst = 0; roomFirst < 2; ++roomFirst) {
    Make();
    STEPaggr* zones = project->rooms.project.building->HasThermalZones();
    zones->Delete(static_cast<STEPheader*>(project->rooms.project.zones[1]));  // the east room
    project->rooms.project.rooms[1].room->behave_like = nullptr;                 // keeps 20 degC
    STEPaggr* sides = project->rooms.shared_wall->HasFaceSide();
    if (roomFirst) {
      auto* west = static_cast<FaceSide*>(sides->First()->value.inst);
      sides->Delete(static_cast<STEPheader*>(west));
      sides->Append(west);
    }
    ASSERT_TRUE(Run(10, 16)) << ::testing::PrintToString(capture.Texts());
    ASSERT_NE(facade->building->virtualZones.first, nullptr);
    SimObject* room = facade->building->virtualZones.first->obj;
    SimZone* zone = project->rooms.project.zones[0]->sim;
    for (SimFace* f : facade->building->faceVec)
      if (f->face == project->rooms.shared_wall) {
        EXPECT_EQ(f->side[0], roomFirst ? room : zone);
        EXPECT_EQ(f->side[1], roomFirst ? zone : room);
      }
    LogFile log;
    ASSERT_TRUE(log.Open(project->modelPath, 0));
    int col = -1;
    for (int i = 0; i < log.Zones(); ++i)
      if (std::string(log.Entry(i).Id()).starts_with("Ti(West)")) col = i;
    ASSERT_GE(col, 0);
    for (int day = 12; day <= 16; ++day) {
      ASSERT_TRUE(log.Read(day));
      for (int h = 0; h < 24; ++h) ti[roomFirst].push_back(log.Parm(col, h));
    }
  }
  ASSERT_EQ(ti[0].size(), ti[1].size());
  for (std::size_t h = 0; h < ti[0].size(); ++h) EXPECT_NEAR(ti[1][h], ti[0][h], 0.01) << h;
}

// Both rooms in one zone: the two sides of their wall are the wall's two sides, the opening
// joins the rooms' long-wave rows, and the rows of the inner shell pass their check.
TEST_F(RunTest, RoomsOfOneZoneExchangeLongWaveThroughTheirOpening) {
  Make(zanfix::PatternYear(false), true);
  ThermalZone* west = project->rooms.project.zones[0];
  ThermalZone* east = project->rooms.project.zones[1];
  west->ComposedOf()->Append(project->rooms.project.rooms[1].room);
  project->rooms.project.building->HasThermalZones()->Delete(east);
  // The layers' thickness, as the database gives it, makes the rooms' inner shells.
  for (const fixtures::RoomParts& room : project->rooms.project.rooms)
    for (Construction* c : room.wall_elements) static_cast<BuildingElement*>(c->OfType())->Thickness(0.2);
  project->rooms.project.building->Initialize();
  facade->longwave = 1;
  facade->checkOnly = true;
  Run(10, 10);  // a check run builds everything and answers false: it simulated nothing
  ASSERT_EQ(capture.Texts().back(), "Done") << ::testing::PrintToString(capture.Texts());
  for (const std::string& t : capture.Texts()) EXPECT_EQ(t.find("view factor"), std::string::npos) << t;
  SimBuilding* b = facade->building;
  ASSERT_EQ(b->zoneVec.size(), 1u);
  SimZone* z = b->zoneVec[0];
  ASSERT_EQ(z->rooms.size(), 2u);
  ASSERT_EQ(z->roomOpenings.Count(), 1);
  EXPECT_EQ(z->roomOpenings.First()->item, project->rooms.opening);

  // Each room: its sides, the side of the shared wall and the opening in it.
  std::vector<SimFaceSide*> sides[2];
  SimFaceSide* wall[2] = {};
  SimFaceSide* hole[2] = {};
  for (int r = 0; r < 2; ++r)
    for (SimNode* n : Nodes(*z->rooms[static_cast<size_t>(r)])) {
      auto* s = static_cast<SimFaceSide*>(n->obj);
      sides[r].push_back(s);
      auto* fs = static_cast<FaceSide*>(n->item);
      ASSERT_NE(fs->shell_face, nullptr);
      EXPECT_EQ(s->face, fs->shell_face);  // the rows are of the inner shell
      if (fs->HasFace() != project->rooms.shared_wall) continue;
      wall[r] = s;
      ASSERT_EQ(s->children.size(), 1u);
      hole[r] = s->children[0];
    }
  ASSERT_TRUE(wall[0] && wall[1]);
  EXPECT_EQ(wall[0]->construction, wall[1]->construction);
  EXPECT_EQ(wall[0]->sideIndex + wall[1]->sideIndex, 1);
  EXPECT_NE(wall[0]->construction->ts[0], wall[0]->construction->ts[1]);
  for (int r = 0; r < 2; ++r) {
    // The opening lies in the room's inner surface, as large as in the model.
    ASSERT_NE(hole[r]->shellFace, nullptr);
    EXPECT_NEAR(hole[r]->shellFace->Area(), 2.1, 1e-9);
    const Vector& c = hole[r]->shellFace->center;
    const Vector& sc = wall[r]->face->center;
    EXPECT_NEAR(c.x, sc.x, 1e-9);
    EXPECT_NE(c.x, 5.0);
    EXPECT_EQ(hole[r]->ownT, &z->air.Tmrt);
  }

  for (int r = 0; r < 2; ++r) {
    const int other = 1 - r;
    for (SimFaceSide* s : sides[r]) {
      double sum = 0, acrossSum = 0;
      int across = 0;
      for (const RowEntry& e : s->row) {
        sum += e.AF;
        EXPECT_GE(e.AF, 0.0);
        EXPECT_NE(e.target, hole[r]);  // the opening passes the view on
        EXPECT_NE(e.target, wall[other]);
        if (std::find(sides[other].begin(), sides[other].end(), e.target) != sides[other].end()) {
          ++across;
          acrossSum += e.AF;
        }
      }
      EXPECT_NEAR(sum, s->area, 1e-9);
      EXPECT_EQ(s->ownT, s->construction->ts[s->sideIndex]->pT());  // it radiates at its surface
      for (SimFaceSide* c : s->children) {  // the openings see the room as well
        double own = 0;
        for (const RowEntry& e : c->row) own += e.AF;
        EXPECT_NEAR(own, c->area, 1e-9);
        EXPECT_GT(c->area, 2.0);
      }
      // Every face but the wall that holds the opening sees the other room's faces (those in
      // its own plane with nothing).
      EXPECT_EQ(across, s == wall[r] ? 0 : static_cast<int>(sides[other].size()) - 1);
      if (s != wall[r]) {
        EXPECT_GT(acrossSum, 0.0);
      }
    }
  }
}

// The hourly log holds the hour's means for faces and windows, not sums that run on: the
// window's incident sun is 0 at night and never more than its glass can catch, and every
// face's surface flows and absorbed sun stay those of one hour.
TEST_F(RunTest, FaceAndWindowValuesAreMeansOfTheHour) {
  Make(zanfix::PatternYear(false), true);
  ASSERT_TRUE(Run(160, 166)) << ::testing::PrintToString(capture.Texts());
  LogFile log;
  ASSERT_TRUE(log.Open(project->modelPath, 0));
  std::vector<int> gross, flows, absorbed;
  for (int i = 0; i < log.Zones(); ++i) {
    const std::string id = log.Entry(i).Id();
    if (id.starts_with("GrossSun(West window)")) gross.push_back(i);
    if (id.starts_with("qCon1(") || id.starts_with("qCon2(") || id.starts_with("qRad1(") || id.starts_with("qRad2("))
      flows.push_back(i);
    if (id.starts_with("qSunAbs1(") || id.starts_with("qSunAbs2(")) absorbed.push_back(i);
  }
  ASSERT_EQ(gross.size(), 1u);
  ASSERT_FALSE(flows.empty());
  ASSERT_FALSE(absorbed.empty());
  double most = 0, anyFlow = 0, anyAbsorbed = 0;
  for (int day = 160; day <= 166; ++day) {
    ASSERT_TRUE(log.Read(day));
    for (int h = 0; h < 24; ++h) {
      const double g = log.Parm(gross[0], h);
      if (h < 5) {
        EXPECT_EQ(g, 0.0) << day << " " << h;
      }
      most = std::max(most, g);
      EXPECT_LT(g, 2.4 * 1400.0);  // W on 2.4 m2 of glass
      for (int c : flows) {
        EXPECT_LT(std::fabs(log.Parm(c, h)), 1000.0) << log.Entry(c).Id();  // W/m2
        anyFlow = std::max(anyFlow, std::fabs(log.Parm(c, h)));
      }
      for (int c : absorbed) {
        EXPECT_LT(std::fabs(log.Parm(c, h)), 5.0) << log.Entry(c).Id();  // kW
        anyAbsorbed = std::max(anyAbsorbed, log.Parm(c, h));
      }
    }
  }
  EXPECT_GT(most, 0.0);
  EXPECT_GT(anyFlow, 1.0);
  EXPECT_GT(anyAbsorbed, 0.0);
}

// The rooms' floors on the site's ground: its cell, faced by the floors' outer sides (as the
// finish dialog sets them when the ground is chosen), lets their outer surfaces follow the
// soil, 9 +- 5 degC warmest on 1 August: 9 + 5 cos(2 pi (21 - 213) / 365) = 4.06 degC on
// 21 January. A ground that no construction faces is told in an info line.
TEST_F(RunTest, FloorsOnTheGroundFollowTheSoilAndAGroundFacedByNothingIsTold) {
  const double soil = 9 + 5 * std::cos(2 * 3.141592653589793 * (21 - 213) / 365.0);
  // Day 21's means of the floor's surfaces and its outer surface resistance.
  double inner[2] = {0, 0}, outer[2] = {0, 0}, rse[2] = {0, 0};
  for (int onGround = 0; onGround < 2; ++onGround) {
    SCOPED_TRACE(onGround);
    Make();
    project->rooms.project.rooms[0].floor->Id("West floor");
    if (onGround) {
      FloorsOnTheSoil();
    }
    ASSERT_TRUE(Run(15, 21)) << ::testing::PrintToString(capture.Texts());
    EXPECT_EQ(Contains(capture.Texts(), "The site's ground Soil faces no construction"), onGround == 0)
        << ::testing::PrintToString(capture.Texts());
    LogFile log;
    ASSERT_TRUE(log.Open(project->modelPath, 0));
    const std::array<int, 3> cols = FloorColumns(log, "West floor");
    ASSERT_GE(std::min({cols[0], cols[1], cols[2]}), 0);
    ASSERT_TRUE(log.Read(21));
    for (int h = 0; h < 24; ++h) {
      inner[onGround] += log.Parm(cols[0], h) / 24;
      outer[onGround] += log.Parm(cols[1], h) / 24;
      rse[onGround] += log.Parm(cols[2], h) / 24;
    }
    facade.reset();
    project.reset();
    capture.Clear();
  }
  // On the soil the slab (0.2 m of concrete, 1.7 W/m K) and its outer surface resistance share
  // the fall from its inner surface to the soil.
  const double r = 0.2 / 1.7;
  EXPECT_NEAR(outer[1], soil + (inner[1] - soil) * rse[1] / (rse[1] + r), 0.3)
      << inner[1] << " " << rse[1];
  EXPECT_GT(std::fabs(outer[0] - soil - (inner[0] - soil) * rse[0] / (rse[0] + r)), 1.0)
      << outer[0] << " " << inner[0];  // on the outdoor air the surface is elsewhere
}

// A floor on the soil sees no sky, also when the sun is laid out in patches: on a summer day
// its soil side follows the soil as without patches (it took the ground-reflected sun before,
// 60 degC at noon on the example).
TEST_F(RunTest, AFloorOnTheSoilTakesNoSunOnItsUndersideWithSunPatches) {
  const int day = 172;
  const double soil = 9 + 5 * std::cos(2 * 3.141592653589793 * (day - 213) / 365.0);
  for (int patches = 0; patches < 2; ++patches) {
    SCOPED_TRACE(patches);
    Make(zanfix::PatternYear(false), true);
    facade->sundist = patches;
    project->rooms.project.rooms[0].floor->Id("West floor");
    FloorsOnTheSoil();
    ASSERT_TRUE(Run(day - 6, day)) << ::testing::PrintToString(capture.Texts());
    LogFile log;
    ASSERT_TRUE(log.Open(project->modelPath, 0));
    const std::array<int, 3> cols = FloorColumns(log, "West floor");
    ASSERT_GE(std::min({cols[0], cols[1], cols[2]}), 0);
    ASSERT_TRUE(log.Read(day));
    // Over the day the soil side lies where the slab (0.2 m of concrete, 1.7 W/m K) and its
    // surface resistance put it between the floor's room side and the soil, and no hour is
    // warmed from below.
    const double r = 0.2 / 1.7;
    double inner = 0, outer = 0, rse = 0, warmest = -100;
    for (int h = 0; h < 24; ++h) {
      inner += log.Parm(cols[0], h) / 24;
      outer += log.Parm(cols[1], h) / 24;
      rse += log.Parm(cols[2], h) / 24;
      warmest = std::max(warmest, static_cast<double>(log.Parm(cols[1], h)));
    }
    EXPECT_NEAR(outer, soil + (inner - soil) * rse / (rse + r), 0.3) << inner << " " << rse;
    EXPECT_LT(warmest, outer + 1.5);
    facade.reset();
    project.reset();
    capture.Clear();
  }
}

// The sun through a south window on 21 March and into its zone stands for half an hour at a
// time: the hourly log gives each hour the mean of its two half hours, as they stood when
// each had run, not the second alone.
TEST_F(RunTest, WindowAndZoneSunAreTheMeansOfTheHalfHours) {
  Make(zanfix::PatternYear(false), true);
  qorn5* f = facade.get();
  std::vector<double> net, zone;  // W per half hour of the period
  plat::SetPumpHook([&] {
    SimBuilding* b = f->building;
    if (!b || b->preRun) return;
    for (SimWindoor* w : b->windoorVec)
      if (w->element == project->window) net.push_back(w->transmitted);
    for (SimZone* z : b->zoneVec)
      if (z->item == project->rooms.project.zones[0]) zone.push_back(z->transmitted);
  });
  ASSERT_TRUE(Run(80, 80)) << ::testing::PrintToString(capture.Texts());
  ASSERT_EQ(net.size(), 48u);
  ASSERT_EQ(zone.size(), 48u);
  LogFile log;
  ASSERT_TRUE(log.Open(project->modelPath, 0));
  int cols[2] = {-1, -1};
  for (int i = 0; i < log.Zones(); ++i) {
    const std::string id = log.Entry(i).Id();
    if (id.starts_with("NetSun(West window)")) cols[0] = i;
    if (id.starts_with("qSunIn(West)")) cols[1] = i;
  }
  ASSERT_GE(cols[0], 0);
  ASSERT_GE(cols[1], 0);
  ASSERT_TRUE(log.Read(80));
  int uneven = 0;
  for (int h = 0; h < 24; ++h) {
    SCOPED_TRACE(h);
    const double n0 = net[2 * h], n1 = net[2 * h + 1], z0 = zone[2 * h], z1 = zone[2 * h + 1];
    EXPECT_NEAR(log.Parm(cols[0], h), (n0 + n1) / 2, 1e-4 * std::max(n0, n1) + 1e-3);
    EXPECT_NEAR(log.Parm(cols[1], h), (z0 + z1) / 2, 1e-4 * std::max(z0, z1) + 1e-3);
    if (std::fabs(n0 - n1) > 0.1 * std::max(n0, n1) && std::max(n0, n1) > 10) ++uneven;
  }
  EXPECT_GE(uneven, 2);  // morning and evening: the two half hours differ
}

// The west window's columns of the hourly log, [gross, net, shaded fraction] by hour over
// days 162-166 of a run of days 160-166.
struct WindowHours {
  std::vector<double> col[3];
};

// The window's sun in the hourly log is the same whether the sun patches are followed or not;
// so is the part of it the building shades (none: the sun on the glass has it all).
TEST_F(RunTest, WindowSunIsTheSameWithSunPatches) {
  auto run = [&](int patches, double overhangDepth) {
    WindowHours w;
    Make(zanfix::PatternYear(false), true);
    facade->sundist = patches;
    if (overhangDepth > 0) {
      auto* over = new RelativePosition(project->model.get());
      over->Depth(overhangDepth);
      over->Distance(0.1);
      project->window->Overhang(over);
    }
    EXPECT_TRUE(Run(160, 166)) << ::testing::PrintToString(capture.Texts());
    LogFile log;
    EXPECT_TRUE(log.Open(project->modelPath, 0));
    int cols[3] = {-1, -1, -1};
    for (int i = 0; i < log.Zones(); ++i) {
      const std::string id = log.Entry(i).Id();
      if (id.starts_with("GrossSun(West window)")) cols[0] = i;
      if (id.starts_with("NetSun(West window)")) cols[1] = i;
      if (id.starts_with("ShadFrac(West window)")) cols[2] = i;
    }
    for (int day = 162; day <= 166 && cols[0] >= 0 && cols[1] >= 0 && cols[2] >= 0; ++day) {
      EXPECT_TRUE(log.Read(day));
      for (int h = 0; h < 24; ++h)
        for (int k = 0; k < 3; ++k) w.col[k].push_back(log.Parm(cols[k], h));
    }
    facade.reset();
    project.reset();
    return w;
  };
  auto mean = [](const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? 0.0 : s / static_cast<double>(v.size());
  };
  const WindowHours plain = run(0, 0), patched = run(1, 0);
  ASSERT_EQ(plain.col[0].size(), 5u * 24);
  ASSERT_EQ(patched.col[0].size(), 5u * 24);
  ASSERT_GT(mean(plain.col[1]), 0.0);
  for (int k = 0; k < 2; ++k) EXPECT_NEAR(mean(patched.col[k]), mean(plain.col[k]), 0.05 * mean(plain.col[k])) << k;
  int lit = 0;
  for (std::size_t h = 0; h < plain.col[2].size(); ++h) {
    // Nothing of the building stands in front of the window: in each half hour it is wholly
    // in the sun or the sun is behind its wall (the hour gives their mean).
    EXPECT_EQ(patched.col[2][h], plain.col[2][h]) << h;
    EXPECT_TRUE(plain.col[2][h] == 0.0 || plain.col[2][h] == 0.5 || plain.col[2][h] == 1.0) << h;
    if (plain.col[2][h] == 0.0) ++lit;
  }
  EXPECT_GT(lit, 5 * 4);  // the west sun of the afternoons
  EXPECT_LT(lit, 5 * 16);

  // Under a 1 m overhang the glass gets less sun; what passes it is the same share of what
  // reaches it as on the open window (the glazing is the same).
  const WindowHours shaded = run(0, 1.0);
  ASSERT_EQ(shaded.col[0].size(), 5u * 24);
  EXPECT_LT(mean(shaded.col[0]), 0.9 * mean(plain.col[0]));
  const double openShare = mean(plain.col[1]) / mean(plain.col[0]);
  const double shadedShare = mean(shaded.col[1]) / mean(shaded.col[0]);
  EXPECT_NEAR(shadedShare, openShare, 0.1 * openShare);
  EXPECT_LT(openShare, 0.8);
}

// A venting zone with an openable window ventilates naturally on mild, windy days; with the
// window shut nothing vents.
TEST_F(RunTest, OpenableWindowVentsTheZoneNaturally) {
  std::vector<zanfix::WeatherDay> days(3);
  for (int d = 0; d < 3; ++d) {
    days[static_cast<size_t>(d)].month = 6;
    days[static_cast<size_t>(d)].day = d + 1;
    for (zanfix::WeatherHour& h : days[static_cast<size_t>(d)].hours) {
      h.temperature = 100;  // 10 degC
      h.humidity = 500;
      h.pressure = 1013;
      h.direction = 180;
      h.speed = 40;  // 4 m/s from the south
    }
  }
  double vented[2] = {0, 0};
  for (int open = 0; open < 2; ++open) {
    Make(days, true);
    project->window->AFrac(open ? 0.5 : 0.0);
    project->heating->Active(0);  // its set point would hold the zone in heating mode
    STEPmodel* m = project->model.get();
    auto* venting = new Venting(m);
    venting->Id("Window airing");
    venting->Natvent(1);
    venting->MaxAirChange(20);
    auto* control = new VentingCtrl(m);
    control->Id("Air above 12");
    control->SetPoint(12);
    control->Factor(1);
    qtest::AddZoneSystem(m, project->rooms.project.zones[0], VentingSys, venting, control);
    auto* equipment = new Equipment(m);  // keeps the zone above the set point
    equipment->HeatLoad(1.5);
    equipment->PartToAir(1);
    auto* allDay = new DayProfile(m);
    allDay->Id("All day");
    allDay->Hour("100% 1-24");
    qtest::AddZoneSystem(m, project->rooms.project.zones[0], EquipSys, equipment, allDay);
    ASSERT_TRUE(Run(152, 153)) << ::testing::PrintToString(capture.Texts());
    EXPECT_EQ(Contains(capture.Texts(), "#NatVent: "), open == 1);

    LogFile log;
    ASSERT_TRUE(log.Open(project->modelPath, 0));
    int col = -1;
    for (int i = 0; i < log.Zones(); ++i)
      if (std::strncmp(log.Entry(i).Id(), "qVenting(West)", 14) == 0) col = i;
    ASSERT_GE(col, 0);
    ASSERT_TRUE(log.Read(153));
    for (int h = 0; h < 24; ++h) vented[open] += log.Parm(col, h);
    facade.reset();
    project.reset();
    capture.Clear();
  }
  EXPECT_EQ(vented[0], 0.0);
  EXPECT_LT(vented[1], -1.0);  // the heated zone loses heat through the open window
}

}  // namespace

// The first layer of a construction faces the room on the face's first side. A heavy outer
// wall insulated outside (concrete first) holds its inner surface steady over the day, while
// the same layers the other way round (insulation first) let it follow the room's air and
// sun; outside, the insulated skin swings the more.
TEST_F(RunTest, HeavyWallInsulatedOutsideSwingsLessInside) {
  struct Swing {
    double inner = 0, outer = 0;  // mean daily range, K
  };
  auto run = [&](bool insulationOutside) {
    Make(zanfix::PatternYear(false), true);
    STEPmodel* m = project->model.get();
    auto material = [&](const char* id, double lambda, double rho, double cp) {
      auto* c = new ConstructionMaterial(m);
      c->Id(id);
      c->Lambda(lambda);
      c->Density(rho);
      c->Cp(cp);
      return c;
    };
    ConstructionMaterial* concrete = material("Concrete", 1.7, 2300, 900);
    ConstructionMaterial* eps = material("EPS", 0.037, 20, 1450);
    auto* element = new ConstructionElement(m);
    element->Id("Heavy wall");
    int order = 0;
    for (ConstructionMaterial* c : insulationOutside ? std::vector{concrete, eps} : std::vector{eps, concrete}) {
      auto* layer = new Layer(m);
      layer->PartOf(element);
      layer->Thickness(0.2);
      layer->Order(order++);
      layer->MadeOf(c);
      element->ComposedOf()->Append(layer);
    }
    fixtures::RoomParts& west = project->rooms.project.rooms[0];
    west.walls[3]->Id("West wall");  // x = 0, outdoors
    west.wall_elements[3]->OfType(element);
    Swing s;
    if (!Run(160, 166)) {
      ADD_FAILURE() << ::testing::PrintToString(capture.Texts());
      return s;
    }
    LogFile log;
    if (!log.Open(project->modelPath, 0)) {
      ADD_FAILURE() << "no log";
      return s;
    }
    int inner = -1, outer = -1;
    for (int i = 0; i < log.Zones(); ++i) {
      const std::string id = log.Entry(i).Id();
      if (id.starts_with("SurfTmp1(West wall)")) inner = i;
      if (id.starts_with("SurfTmp2(West wall)")) outer = i;
    }
    if (inner < 0 || outer < 0) {
      ADD_FAILURE() << "no surface temperatures of the west wall";
      return s;
    }
    const int days = 4;  // the first three warm the wall up
    for (int day = 163; day < 163 + days; ++day) {
      EXPECT_TRUE(log.Read(day));
      double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
      for (int h = 0; h < 24; ++h)
        for (int k = 0; k < 2; ++k) {
          const double t = log.Parm(k == 0 ? inner : outer, h);
          lo[k] = std::min(lo[k], t);
          hi[k] = std::max(hi[k], t);
        }
      s.inner += (hi[0] - lo[0]) / days;
      s.outer += (hi[1] - lo[1]) / days;
    }
    return s;
  };
  const Swing outside = run(true), inside = run(false);
  EXPECT_GT(inside.inner, 0.3) << outside.inner;
  EXPECT_LT(outside.inner, 0.6 * inside.inner) << outside.inner << " " << inside.inner;
  EXPECT_GT(outside.outer, 1.2 * inside.outer) << outside.outer << " " << inside.outer;
}

// ---- the reason a run stops ------------------------------------------------------------------

// A fault in the east room's ceiling: the west room's constructions are set up (and their
// layers listed) before it, and the reason is that fault, never one of those listing lines.
struct LaterConstructionFault {
  const char* name;
  // Damages the ceiling of the east room; gives the reason expected.
  std::function<std::string(STEPmodel*, Construction*)> damage;
};

void PrintTo(const LaterConstructionFault& c, std::ostream* os) { *os << c.name; }

class LaterConstructionFaults : public RunTest, public ::testing::WithParamInterface<LaterConstructionFault> {};

// An element "Thin board" of one layer of `thickness` m of `material`.
ConstructionElement* OneLayerElement(STEPmodel* m, double thickness, double lambda, double density, double cp) {
  auto* material = new ConstructionMaterial(m);
  material->Id("Sheet");
  material->Lambda(lambda);
  material->Density(density);
  material->Cp(cp);
  auto* element = new ConstructionElement(m);
  element->Id("Thin board");
  element->Name("Thin board");
  auto* layer = new Layer(m);
  layer->PartOf(element);
  layer->Thickness(thickness);
  layer->Order(1);
  layer->MadeOf(material);
  element->ComposedOf(new STEPaggr);
  element->ComposedOf()->Append(layer);
  return element;
}

TEST_P(LaterConstructionFaults, TheReasonIsTheFaultNotAListing) {
  Make();
  Construction* ceiling = project->rooms.project.rooms[1].ceiling_element;
  ASSERT_NE(ceiling, nullptr);
  const std::string reason = GetParam().damage(project->model.get(), ceiling);
  facade->timeSteps = 2;
  EXPECT_FALSE(Run(10, 11));
  EXPECT_EQ(facade->failure, reason) << ::testing::PrintToString(capture.Texts());
  // Layers of other constructions were listed before the fault was met.
  const auto texts = capture.Texts();
  const auto listing = std::find_if(texts.begin(), texts.end(), [](const std::string& t) { return t.starts_with("0: "); });
  const auto fault = std::find_if(texts.begin(), texts.end(),
                                  [&](const std::string& t) { return t.starts_with(reason.substr(0, 20)); });
  ASSERT_NE(fault, texts.end());
  EXPECT_LT(listing, fault) << ::testing::PrintToString(texts);
}

const LaterConstructionFault kLaterFaults[] = {
    {"LayerOfNoThickness",
     [](STEPmodel* m, Construction* c) {
       c->OfType(OneLayerElement(m, 0, 1.7, 2300, 900));
       return std::string("No thickness of material layer: CONSTRUCTION_ELEMENT 'Thin board'");
     }},
    {"LayerThinnerThanAHundredthMillimetre",
     [](STEPmodel* m, Construction* c) {
       c->OfType(OneLayerElement(m, 1e-6, 1.7, 2300, 900));
       return std::string("No thickness of material layer: CONSTRUCTION_ELEMENT 'Thin board'");
     }},
    // 8 mm of steel (7800 kg/m3, 480 J/kg K, 50 W/m K) as one node: its time constant is
    // 1.25 x 7800 x 480 x 0.008^2 / 50 = 5.99 s, so the half hour needs ceil(1800 / 5.99) = 301
    // steps: 602 an hour, more than a run without questions takes (255).
    {"SteelNeedsMoreTimeStepsThanARunTakes",
     [](STEPmodel* m, Construction* c) {
       c->OfType(OneLayerElement(m, 0.008, 50, 7800, 480));
       return std::string("Construction 'Thin board' needs 602 time steps an hour; the project has 2, and a run takes "
                          "at most 255 on its own: set the project's time steps (Tstep) to 602 or more");
     }},
    // A 0.2 mm foil (980 kg/m3, 1800 J/kg K, 0.5 W/m K) as a construction of its own: its time
    // constant is 1.25 x 980 x 1800 x 0.0002^2 / 0.5 = 0.1764 s, the half hour needs
    // ceil(1800 / 0.1764) = 10205 steps: 20410 an hour, more than any run takes (3600, whole
    // seconds). A step of 1 s needs 0.2 x sqrt(1 / 0.1764) = 0.476 mm.
    {"FoilOnItsOwnNeedsMoreStepsThanAnyRunTakes",
     [](STEPmodel* m, Construction* c) {
       c->OfType(OneLayerElement(m, 0.0002, 0.5, 980, 1800));
       return std::string("Construction 'Thin board' cannot be simulated: its layer 'Sheet' (0.2 mm) needs 20410 time "
                          "steps an hour, and a run takes at most 3600: make that layer at least 0.48 mm thick");
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, LaterConstructionFaults, ::testing::ValuesIn(kLaterFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Where a person would be asked (no log callback), a construction no run can take is refused
// with the runners' reason and no question: both programs decide alike on one project.
TEST_F(RunTest, AConstructionNoRunCanTakeIsRefusedWithoutAQuestion) {
  Make();
  project->rooms.project.rooms[1].ceiling_element->OfType(OneLayerElement(project->model.get(), 0.0002, 0.5, 980, 1800));
  qtest::MessageCapture windowed(qtest::MessageCapture::Route::Window);
  SetEngineMainWindow(windowed.Window());
  std::vector<std::string> boxes;
  plat::SetMessageBoxHook([&](plat::WindowHandle, std::string_view text, std::string_view, unsigned) {
    boxes.emplace_back(text);
    return plat::IDYES;
  });
  facade->timeSteps = 2;
  EXPECT_FALSE(Run(10, 11));
  plat::SetMessageBoxHook({});
  SetEngineMainWindow(0);
  EXPECT_EQ(boxes, std::vector<std::string>{"Construction 'Thin board' cannot be simulated: its layer 'Sheet' (0.2 mm) "
                                            "needs 20410 time steps an hour, and a run takes at most 3600: make that "
                                            "layer at least 0.48 mm thick"});
  EXPECT_FALSE(std::filesystem::exists(project->LogPath()));
}

// A construction without its element, after others: the reason names the face it belongs to.
TEST_F(RunTest, LaterConstructionWithoutElementNamesItsFace) {
  Make();
  fixtures::RoomParts& east = project->rooms.project.rooms[1];
  east.ceiling->Id("East ceiling");
  east.ceiling_element->OfType(nullptr);
  EXPECT_FALSE(Run(10, 11));
  EXPECT_NE(facade->failure.find("'East ceiling'"), std::string::npos) << facade->failure;
  EXPECT_FALSE(facade->failure.starts_with("0: ")) << facade->failure;
  EXPECT_TRUE(Contains(capture.Texts(), "0: ")) << ::testing::PrintToString(capture.Texts());
}

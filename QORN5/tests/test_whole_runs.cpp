// Whole runs of the small two-zone project (set-up, pre-run and time loop), each checking a
// physical quantity that only shows after days or months of simulated time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine_bench.h"
#include "qorn5/logfile.h"
#include "qorn5/qorn5.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simwindoor.h"
#include "run_fixture.h"
#include "test_box.h"

namespace {

using Options = std::function<void(qorn5&)>;

STEPmodel* Model(qtest::RunProject& p) { return p.model.get(); }
ThermalZone* West(qtest::RunProject& p) { return p.rooms.project.zones[0]; }
ThermalZone* East(qtest::RunProject& p) { return p.rooms.project.zones[1]; }

// Hourly values of one log column over a range of days.
struct Series {
  std::vector<double> v;
  double Sum() const {
    double s = 0;
    for (double x : v) s += x;
    return s;
  }
  double Mean() const { return v.empty() ? 0.0 : Sum() / static_cast<double>(v.size()); }
  double Max() const { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }
  // Mean of the hours [from, to) counted from the first hour read.
  double Mean(std::size_t from, std::size_t to) const {
    double s = 0;
    std::size_t n = 0;
    for (std::size_t i = from; i < to && i < v.size(); ++i, ++n) s += v[i];
    return n ? s / static_cast<double>(n) : 0.0;
  }
};

class WholeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    Qorn5ResetSession();
    Qorn5SetProfile("Kelvara", "EngineWholeRunTest");
  }
  void TearDown() override { Qorn5SetProfile("Kelvara", "ZanView"); }

  std::unique_ptr<qtest::RunProject> Project(const std::vector<zanfix::WeatherDay>& days = zanfix::PatternYear(false),
                                             bool window = true) {
    return qtest::MakeRunProject(config.Path() / "project", days, window);
  }

  // Simulates the days first .. last of 2001; false when the run did not succeed.
  bool Simulate(qtest::RunProject& p, int first, int last, const Options& options = {}) {
    qorn5 facade;
    return Simulate(facade, p.model.get(), first, last, options);
  }
  // The same through a facade of the caller's (which keeps the building).
  bool Simulate(qorn5& facade, ZanTotalModel* model, int first, int last, const Options& options = {}) {
    facade.model = model;
    facade.firstYear = 2001;
    facade.firstDay = first;
    facade.lastDay = last;
    if (options) options(facade);
    capture.Clear();
    const bool ok = facade.Simulation();
    return ok;
  }

  // The column "<name>(<object>)..." of the hourly log of the run, over days from .. to.
  Series Column(qtest::RunProject& p, const std::string& name, const std::string& object, int from, int to) {
    return Column(p.modelPath, name, object, from, to);
  }
  Series Column(const std::string& modelPath, const std::string& name, const std::string& object, int from, int to) {
    Series s;
    LogFile log;
    if (!log.Open(modelPath, 0)) {
      ADD_FAILURE() << "no log";
      return s;
    }
    const std::string prefix = name + "(" + object + ")";
    int col = -1;
    for (int i = 0; i < log.Zones() && col < 0; ++i)
      if (std::strncmp(log.Entry(i).Id(), prefix.c_str(), prefix.size()) == 0) col = i;
    if (col < 0) {
      ADD_FAILURE() << "no column " << prefix;
      return s;
    }
    for (int day = from; day <= to; ++day) {
      if (!log.Read(day)) {
        ADD_FAILURE() << "no day " << day;
        break;
      }
      for (int h = 0; h < 24; ++h) s.v.push_back(log.Parm(col, h));
    }
    return s;
  }

  // Every column of `object` (of any object when empty) whose name starts with `name` (node
  // columns such as "Mc03[...]"),
  // over days from .. to.
  std::vector<Series> Columns(qtest::RunProject& p, const std::string& name, const std::string& object, int from,
                              int to) {
    std::vector<Series> all;
    LogFile log;
    if (!log.Open(p.modelPath, 0)) {
      ADD_FAILURE() << "no log";
      return all;
    }
    const std::string tag = "(" + object + ")";
    std::vector<int> cols;
    for (int i = 0; i < log.Zones(); ++i) {
      const std::string id = log.Entry(i).Id();
      if (id.rfind(name, 0) == 0 && (object.empty() || id.find(tag) != std::string::npos)) cols.push_back(i);
    }
    all.resize(cols.size());
    for (int day = from; day <= to && log.Read(day); ++day)
      for (std::size_t c = 0; c < cols.size(); ++c)
        for (int h = 0; h < 24; ++h) all[c].v.push_back(log.Parm(cols[c], h));
    return all;
  }

  qtest::EngineState state;
  qtest::ScopedConfigDir config;
  qtest::MessageCapture capture;
};

// ---- mixing between the zones ---------------------------------------------------------------

TEST_F(WholeRun, MixedFlowStaysAtTheMixingsFlow) {
  auto p = Project();
  auto* mixing = new Mixing(Model(*p));
  mixing->AirFlow(0.02);
  mixing->AirSource().SetSTEPobj(East(*p));
  auto* control = new MixingCtrl(Model(*p));
  control->MinOutdoorTemp(-50);
  qtest::AddZoneSystem(Model(*p), West(*p), MixSys, mixing, control);
  ASSERT_TRUE(Simulate(*p, 1, 40)) << ::testing::PrintToString(capture.Texts());
  const Series in = Column(*p, "MixIn", "West", 1, 40);
  ASSERT_EQ(in.v.size(), 40u * 24u);
  // Day 1 and day 40 move the mixing's 0.02 m3/s, no more (the air's heat capacity follows the
  // weather's pressure, so single hours may stray a little).
  EXPECT_NEAR(in.Mean(0, 24), 0.02, 2e-4);
  EXPECT_NEAR(in.Mean(in.v.size() - 24, in.v.size()), 0.02, 2e-4);
  EXPECT_LT(in.Max(), 0.022);
}

// ---- moisture in constructions -----------------------------------------------------------

// Weather of a whole year at one state: temperature (degC), humidity ratio (kg/kg), beam and
// diffuse radiation (W/m2) in every hour, a light wind.
std::vector<zanfix::WeatherDay> SteadyYear(double T, double x, int beam = 0, int diffuse = 0) {
  std::vector<zanfix::WeatherDay> days = zanfix::PatternYear(false);
  for (zanfix::WeatherDay& d : days)
    for (zanfix::WeatherHour& h : d.hours) {
      h.temperature = static_cast<int16_t>(std::lround(T * 10));
      h.humidity = static_cast<int16_t>(std::lround(x * 1e5));
      h.rad1 = static_cast<int16_t>(beam);
      h.rad2 = static_cast<int16_t>(diffuse);
      h.sky = 8;
      h.speed = 20;
      h.knots = 4;
      h.direction = 180;
      h.pressure = 1013;
    }
  return days;
}

// Two unheated zones ventilated by outdoor air at 0 degC and 50 % RH: the concrete, which
// starts moister (80 %), dries towards that state; no node takes up moisture month after month.
TEST_F(WholeRun, ConstructionMoistureSettlesWithTheAir) {
  auto p = Project(SteadyYear(0.0, 0.00188), false);
  qtest::GiveMoistureData(*p);
  p->heating->Active(0);
  for (ThermalZone* z : {West(*p), East(*p)}) {
    auto* leak = new Infiltration(Model(*p));
    leak->BasicAirChange(1);
    qtest::AddZoneSystem(Model(*p), z, InfiltSys, leak, qtest::AllDay(Model(*p)));
  }
  p->rooms.project.rooms[0].ceiling->Id("West roof");
  p->rooms.project.rooms[0].walls[0]->Id("West front");
  ASSERT_TRUE(Simulate(*p, 1, 120, [](qorn5& f) { f.moisture = 1; })) << ::testing::PrintToString(capture.Texts());
  for (const char* face : {"West roof", "West front"}) {
    const std::vector<Series> mc = Columns(*p, "Mc", face, 1, 120);
    ASSERT_GE(mc.size(), 3u) << face;
    for (std::size_t i = 0; i < mc.size(); ++i) {
      const double second = mc[i].Mean(30 * 24, 60 * 24), fourth = mc[i].Mean(90 * 24, 120 * 24);
      EXPECT_LT(fourth, second + 1e-4) << face << " node " << i + 1;
      EXPECT_LT(mc[i].Max(), 0.0352) << face << " node " << i + 1;  // the content at 80 %
    }
    // The surfaces come close to the content at 50 % (0.02 wetting, 0.025 drying).
    EXPECT_LT(mc.front().Mean(90 * 24, 120 * 24), 0.03) << face;
    EXPECT_LT(mc.back().Mean(90 * 24, 120 * 24), 0.035) << face;
  }
}

// ---- heating by the temperature of another zone ---------------------------------------------

// The west zone's equipment keeps it warm; its heating follows the cold east zone's operative
// temperature, so it must run although the west zone itself is above the set point.
TEST_F(WholeRun, HeatingFollowsTheSensorZoneWhileItsOwnZoneIsWarm) {
  auto p = Project(SteadyYear(-5.0, 0.002));
  p->heating->Active(0);
  auto* heater = new Heating(Model(*p));
  heater->MaxPower(4);
  heater->PartToAir(1);
  auto* control = new HeatingCtrl(Model(*p));
  control->SetPoint(18);
  control->DesignTemp(-12);
  control->TeMin(30);
  control->Factor(1);
  control->Sensor(East(*p));
  qtest::AddZoneSystem(Model(*p), West(*p), HeatSys, heater, control);
  auto* equipment = new Equipment(Model(*p));
  equipment->HeatLoad(8);
  equipment->PartToAir(1);
  qtest::AddZoneSystem(Model(*p), West(*p), EquipSys, equipment, qtest::AllDay(Model(*p)));
  ASSERT_TRUE(Simulate(*p, 1, 14)) << ::testing::PrintToString(capture.Texts());
  const Series westTop = Column(*p, "Top", "West", 8, 14), eastTop = Column(*p, "Top", "East", 8, 14);
  const Series heating = Column(*p, "qHeating", "West", 8, 14);
  ASSERT_GT(westTop.Mean(), 18.0);  // warm by its equipment alone
  // The east zone stays far below 18 degC all the time, so the heater gives the full power of
  // its design line at -5 degC, 4 kW x (30 + 5) / (30 + 12), in every hour.
  EXPECT_NEAR(heating.Mean(), 4000.0 * 35.0 / 42.0, 30.0);
  EXPECT_LT(eastTop.Max(), 18.0);
}

// ---- the year's balances -------------------------------------------------------------------

struct BalanceCase {
  const char* name;
  Options options;
};

// A year of the project under several sets of run options: every face's running balance
// residual stays at rounding level, and every zone's heat terms sum to what its air stores.
TEST_F(WholeRun, EveryFaceAndZoneBalanceClosesOverTheYear) {
  const BalanceCase cases[] = {
      {"plain", {}},
      {"sun patches and long-wave exchange", [](qorn5& f) { f.sundist = f.longwave = 1; }},
      {"sky exchange, panes and thermal bridges", [](qorn5& f) { f.longwaveSky = f.glazing = f.coldBridge = 1; }},
  };
  for (const BalanceCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Project();
    ASSERT_TRUE(Simulate(*p, 1, 365, c.options)) << ::testing::PrintToString(capture.Texts());
    const std::vector<Series> faces = Columns(*p, "qFaceBal", "", 365, 365);
    ASSERT_GE(faces.size(), 11u);
    // The residual (kW) sums every step's balance error of a face over the year.
    for (const Series& f : faces) EXPECT_LT(std::fabs(f.v.back()), 1e-6);
    double building = 0, buildingThrough = 0;
    for (const char* zone : {"West", "East"}) {
      SCOPED_TRACE(zone);
      const Series bal = Column(*p, "qHeatBal", zone, 1, 365), transmis = Column(*p, "qTransmis", zone, 1, 365);
      double through = 0;
      for (double v : transmis.v) through += std::fabs(v);
      ASSERT_GT(through, 1e4);
      building += bal.Sum();
      buildingThrough += through;
      // Hourly means in W: over a year the zone air stores next to nothing, also when beam
      // passes the opening from one zone into the other.
      EXPECT_LT(std::fabs(bal.Sum()), 1e-6 * through + 1.0);
    }
    EXPECT_LT(std::fabs(building), 1e-6 * buildingThrough + 2.0);
  }
}

// ---- radiation on the outer faces ------------------------------------------------------------

// The outer walls of the west room (the second one is shared with the east room), named for
// the log: facing south, north and west; NameRoomFaces names its floor and ceiling too.
const char* const kWalls[] = {"West room south", "West room north", "West room west"};
void NameWalls(qtest::RunProject& p) {
  const std::vector<Face*>& walls = p.rooms.project.rooms[0].walls;
  walls[0]->Id(kWalls[0]);
  walls[2]->Id(kWalls[1]);
  walls[3]->Id(kWalls[2]);
}
void NameRoomFaces(qtest::RunProject& p) {
  NameWalls(p);
  p.rooms.project.rooms[0].floor->Id("West room floor");
  p.rooms.project.rooms[0].ceiling->Id("West room ceiling");
}

// Weather with 500 W/m2 of beam and 80 W/m2 of diffuse radiation in every hour, day and
// night: each hour's direct, sky and ground radiation on a wall is a mean within what the
// weather gives, in the first month as in the third, under every solar model; while the sun
// is below the horizon a wall sees no beam and no circumsolar sky, only about half the
// diffuse sky.
TEST_F(WholeRun, FaceRadiationIsTheHoursMeanWithinTheWeather) {
  for (int model = 0; model < 4; ++model) {
    SCOPED_TRACE(model);
    auto p = Project(SteadyYear(5.0, 0.004, 500, 80), false);
    NameWalls(*p);
    ASSERT_TRUE(Simulate(*p, 1, 90, [&](qorn5& f) { f.sunradModel = model; }))
        << ::testing::PrintToString(capture.Texts());
    for (const char* wall : kWalls) {
      SCOPED_TRACE(wall);
      const Series direct = Column(*p, "DirRad", wall, 1, 90), sky = Column(*p, "SkyRad", wall, 1, 90),
                   ground = Column(*p, "GroundRad", wall, 1, 90);
      ASSERT_EQ(direct.v.size(), 90u * 24u);
      EXPECT_LE(direct.Max(), 500.0);
      EXPECT_LE(ground.Max(), 0.2 * (500 + 80) / 2 + 1e-3);  // ground reflectance 0.2, half the view
      EXPECT_GT(sky.Max(), 10.0);
      // Midnight of every day: no beam, no circumsolar part.
      for (std::size_t d = 0; d < 90; ++d) {
        const std::size_t h = 24 * d;
        EXPECT_EQ(direct.v[h], 0.0) << "day " << d + 1;
        EXPECT_LE(sky.v[h], 80.0) << "day " << d + 1;
        EXPECT_GE(sky.v[h], 20.0) << "day " << d + 1;
        if (d == 5) d = 84;  // the first and the last days are enough
      }
    }
  }
}

// ---- the sun's position ----------------------------------------------------------------------

// The sun's azimuth and altitude of an hour are those at its middle, as its sun and light
// outputs are the means of its two half hours: on 21 June at 55.7 N, 12.5 E (time zone +1) by
// the textbook declination, equation of time and hour angle.
TEST_F(WholeRun, SunPositionIsTheHoursMiddle) {
  auto p = Project(SteadyYear(15.0, 0.006, 500, 80), false);
  constexpr int kDay = 172;
  ASSERT_TRUE(Simulate(*p, kDay, kDay)) << ::testing::PrintToString(capture.Texts());
  const Series azimuth = Column(*p, "SunAz", "[Outdoor]", kDay, kDay), altitude = Column(*p, "SunH", "[Outdoor]", kDay, kDay);
  ASSERT_EQ(altitude.v.size(), 24u);
  constexpr double deg = 3.141592653589793 / 180;
  const double decl = 23.45 * deg * std::sin(360.0 * deg * (284 + kDay) / 365);
  const double B = 360.0 * deg * (kDay - 81) / 364;
  const double eot = 9.87 * std::sin(2 * B) - 7.53 * std::cos(B) - 1.5 * std::sin(B);  // minutes
  const double lat = 55.7 * deg;
  int checked = 0;
  for (int h = 0; h < 24; ++h) {
    SCOPED_TRACE(h);
    const double solarTime = h + 0.5 + (4 * (12.5 - 15) + eot) / 60;
    const double omega = 15.0 * deg * (solarTime - 12);
    const double sinH = std::sin(lat) * std::sin(decl) + std::cos(lat) * std::cos(decl) * std::cos(omega);
    const double H = std::asin(sinH);
    if (H < 8 * deg) continue;  // low sun: the refraction the position allows for
    double A = std::acos((std::sin(decl) - sinH * std::sin(lat)) / (std::cos(H) * std::cos(lat))) / deg;
    if (omega > 0) A = 360 - A;
    EXPECT_NEAR(altitude.v[h], H / deg, 0.2);
    EXPECT_NEAR(azimuth.v[h], A, 0.5);
    ++checked;
  }
  EXPECT_GE(checked, 13);
}

// ---- the beam through a glazing with an angle table -------------------------------------------

// The west room's window turned to the north (the building rotated by 180 degrees) with a
// glazing whose angle table passes half the beam wherever the sun stands in front of it, in
// June weather of beam alone over ground that reflects nothing. In the early morning (the sun
// 50 to 75 degrees east of north) the window passes half the sun on it, and over the month it
// passes the same with sun patches as without: the patches place the beam, they do not add any.
TEST_F(WholeRun, AngleTablePassesTheBeamOfANorthWindowByEveryRoute) {
  constexpr int kFirst = 160, kLast = 190;
  double month[2] = {};
  for (int patches = 0; patches < 2; ++patches) {
    SCOPED_TRACE(patches);
    auto p = Project(SteadyYear(15.0, 0.006, 600, 0), true);
    STEPmodel* m = Model(*p);
    p->site->ReflRad(0);
    p->rooms.project.building->Rotation(180);
    auto* glass = new GlazingMaterial(m);
    glass->Id("Tabled glazing");
    glass->DiffuseTransm(0.6);
    // Rows of 15 degrees of azimuth from the normal: the angle, then six altitudes' shares.
    glass->refl_table = new double[50]();
    for (int r = 0; r < 7; ++r) {
      glass->refl_table[r * 7] = 15.0 * r;
      for (int c = 1; c < 7; ++c) glass->refl_table[r * 7 + c] = 0.5;
    }
    auto* element = new CompletionElement(m);
    element->Id("Tabled window");
    auto* layer = new Layer(m);
    layer->PartOf(element);
    layer->Order(1);
    layer->MadeOf(glass);
    element->ComposedOf(new STEPaggr);
    element->ComposedOf()->Append(layer);
    p->window->OfType(element);
    ASSERT_TRUE(Simulate(*p, kFirst, kLast, [&](qorn5& f) { f.sundist = patches; }))
        << ::testing::PrintToString(capture.Texts());
    const Series net = Column(*p, "NetSun", "West window", kFirst, kLast),
                 gross = Column(*p, "GrossSun", "West window", kFirst, kLast);
    ASSERT_EQ(net.v.size(), 24u * (kLast - kFirst + 1));
    for (std::size_t d = 0; d < net.v.size() / 24; ++d)
      for (std::size_t h : {4u, 5u}) {
        const std::size_t i = 24 * d + h;
        ASSERT_GT(gross.v[i], 50.0) << "day " << kFirst + d << " hour " << h;
        EXPECT_NEAR(net.v[i], 0.5 * gross.v[i], 0.002 * gross.v[i]) << "day " << kFirst + d << " hour " << h;
      }
    month[patches] = net.Sum();
  }
  EXPECT_GT(month[0], 0.0);
  EXPECT_NEAR(month[1], month[0], 0.005 * month[0]);
}

// ---- central plants ------------------------------------------------------------------------

// A central heating or cooling needs the outside pack-calculation program, which this platform
// never has: the run stops with its message and simulates nothing.
TEST_F(WholeRun, CentralPlantStopsTheRunWithoutThePackCalculation) {
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind == 0 ? "central heating" : "central cooling");
    auto p = Project();
    if (kind == 0) {
      auto* heater = new Heating(Model(*p));
      heater->MaxPower(3);
      heater->Central(1);
      auto* control = new HeatingCtrl(Model(*p));
      control->SetPoint(20);
      control->DesignTemp(-12);
      control->Factor(1);
      qtest::AddZoneSystem(Model(*p), East(*p), HeatSys, heater, control);
    } else {
      auto* cooler = new Cooling(Model(*p));
      cooler->MaxPower(-3);
      cooler->Central(1);
      auto* control = new HeatingCtrl(Model(*p));
      control->SetPoint(24);
      control->DesignTemp(30);
      control->Factor(1);
      qtest::AddZoneSystem(Model(*p), East(*p), CoolSys, cooler, control);
    }
    EXPECT_FALSE(Simulate(*p, 1, 3));
    const std::vector<std::string> texts = capture.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "PackCalc is not installed."), texts.end())
        << ::testing::PrintToString(texts);
    EXPECT_FALSE(std::filesystem::exists(p->LogPath()));
  }
}

// ---- values no window or control has --------------------------------------------------------

// A window whose frame cannot fit it, a window without element and a set point no room is held
// at stop the run before its period, named (a model that is not ready); a frame that fits the
// 2 x 1.2 m window runs with the frame band's area by hand: 2.4 - (2 - 2w)(1.2 - 2w) m2.
TEST_F(WholeRun, WindowsAndSetPointsNoBuildingHasStopTheRunNamed) {
  auto element = [](STEPmodel* m, double frameWidth) {
    auto* glass = new GlazingMaterial(m);
    glass->Name("Pane");
    glass->CntRValue(1.1);
    glass->A()->Append(0.6);
    auto* frame = new FrameMaterial(m);
    frame->Name("Frame");
    frame->UValue(1.3);
    auto* e = new CompletionElement(m);
    e->Sfb("31.99.01");
    e->Name("Framed window");
    e->ComposedOf(new STEPaggr);
    for (auto [thickness, material] : {std::pair<double, LayeredMaterial*>{0.05, glass}, {frameWidth, frame}}) {
      auto* layer = new Layer(m);
      layer->PartOf(e);
      layer->Thickness(thickness);
      layer->MadeOf(material);
      e->ComposedOf()->Append(layer);
    }
    e->CalcResistAndThick();
    return e;
  };
  const struct {
    const char* what;
    std::function<void(qtest::RunProject&)> change;
    std::string told;  // empty: the run goes on
  } cases[] = {
      {"frame 0.7 m", [&](qtest::RunProject& p) { p.window->OfType(element(Model(p), 0.7)); },
       "Windoor 'West window' (2 x 1.2 m): the frame of its element 31.99.01 'Framed window' is 0.7 m wide and does "
       "not fit it (at most half its narrower side)"},
      {"no element", [](qtest::RunProject& p) { p.window->OfType(nullptr); },
       "Windoor 'West window' has no window or door element"},
      {"heating set point 200",
       [](qtest::RunProject& p) {
         static_cast<HeatingCtrl*>(static_cast<Schedule*>(p.heating->HasSchedule()->First()->value.inst)->HasControl())
             ->SetPoint(200);
       },
       "Value out of range: heating set point (set_point) of HEATING_CTRL 'Heat to 20' is 200 C (-30 to 60 C)"},
      {"frame 0.1 m", [&](qtest::RunProject& p) { p.window->OfType(element(Model(p), 0.1)); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = Project(zanfix::PatternYear(false), true);
    c.change(*p);
    qorn5 facade;
    const bool ran = Simulate(facade, p->model.get(), 1, 2);
    EXPECT_EQ(ran, c.told.empty()) << facade.failure;
    EXPECT_EQ(facade.modelNotReady, !c.told.empty());
    if (!c.told.empty()) {
      EXPECT_NE(facade.failure.find(c.told), std::string::npos) << facade.failure;
      EXPECT_FALSE(std::filesystem::exists(p->LogPath()));
      continue;
    }
    EXPECT_NEAR(p->window->frame_area_used, 2.4 - 1.8 * 1.0, 1e-9);
    EXPECT_NEAR(p->window->glass_area, 1.8 * 1.0, 1e-9);
  }
}

// ---- a zone read from a file ----------------------------------------------------------------

// The project built in memory and the same project read back from its file, with every zone's
// share of the sun given to the air left empty there, run alike.
TEST_F(WholeRun, ZoneReadWithAnEmptySolarToAirRunsAsTheZoneBuiltInMemory) {
  auto p = Project();
  const std::string stored = (p->folder / "stored.zan").string();
  ASSERT_GT(p->model->Write(stored.c_str()), 0);
  {
    std::ifstream in(stored, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string emptied =
        std::regex_replace(text.str(), std::regex("THERMAL_ZONE\\('([^']*)',[^,]*,"), "THERMAL_ZONE('$1',$$,");
    ASSERT_NE(emptied, text.str());
    std::ofstream(stored, std::ios::binary) << emptied;
  }
  qtest::RunProject read;
  read.model = std::make_unique<ZanTotalModel>();
  read.model->Name(stored.c_str());
  ASSERT_GE(read.model->Read(true), 0);
  read.modelPath = stored;
  ASSERT_NE(read.model->CurBuilding(), nullptr);
  read.model->CurBuilding()->Initialize();

  ASSERT_TRUE(Simulate(*p, 160, 166)) << ::testing::PrintToString(capture.Texts());
  ASSERT_TRUE(Simulate(read, 160, 166)) << ::testing::PrintToString(capture.Texts());
  const Series a = Column(*p, "qSunToAir", "West", 162, 166), b = Column(read, "qSunToAir", "West", 162, 166);
  const Series ta = Column(*p, "Top", "West", 162, 166), tb = Column(read, "Top", "West", 162, 166);
  ASSERT_EQ(a.v.size(), b.v.size());
  ASSERT_GT(a.Sum(), 0.0);  // the window lets the sun in
  for (std::size_t h = 0; h < a.v.size(); ++h) {
    EXPECT_NEAR(a.v[h], b.v[h], 1e-3 * std::fabs(a.v[h]) + 1e-3) << "hour " << h;
    EXPECT_NEAR(ta.v[h], tb.v[h], 1e-4) << "hour " << h;
  }
}

// ---- a window in a wall with an outer finish ---------------------------------------------------

// Rendering the outside of the window's wall (a finish facing no zone) keeps the window in the
// outside wall: it lets in the same sun as before.
TEST_F(WholeRun, WindowInAWallWithAnOuterFinishGetsTheSun) {
  double sun[2] = {0, 0};
  for (int finish = 0; finish < 2; ++finish) {
    auto p = Project();
    if (finish) {
      Face* wall = p->rooms.project.rooms[0].walls[0];
      FaceSide* outer = nullptr;
      for (STEPlist* n = wall->HasFaceSide() ? wall->HasFaceSide()->First() : nullptr; n && !outer; n = n->next)
        if (auto* fs = static_cast<FaceSide*>(n->value.inst); fs && !fs->FacesCell()) outer = fs;
      if (!outer) outer = fixtures::TopologyBuilder(Model(*p)).AddSide(wall, nullptr);
      outer->NewFinish(wall->RepresentsEnclElem());
    }
    ASSERT_TRUE(Simulate(*p, 160, 166)) << ::testing::PrintToString(capture.Texts());
    sun[finish] = Column(*p, "NetSun", "West window", 162, 166).Sum();
  }
  ASSERT_GT(sun[0], 1000.0);
  EXPECT_NEAR(sun[1], sun[0], 0.02 * sun[0]);
}

// ---- sun patches ----------------------------------------------------------------------------

// At noon in June (sun about 58 degrees high) the beam through the south window falls steeply
// onto the floor, close to the window: with sun patches the floor takes far more sun than
// the north wall opposite the window, and the beam stays in the room.
TEST_F(WholeRun, SunPatchesLandWhereTheBeamGoes) {
  auto p = Project(SteadyYear(15.0, 0.006, 700, 60));
  NameRoomFaces(*p);
  ASSERT_TRUE(Simulate(*p, 160, 166, [](qorn5& f) { f.sundist = 1; })) << ::testing::PrintToString(capture.Texts());
  auto absorbed = [&](const char* face) {
    double noon = 0;
    for (const char* side : {"qSunAbs1", "qSunAbs2"}) {
      const Series s = Column(*p, side, face, 162, 166);
      for (std::size_t d = 0; d < 5; ++d)
        for (std::size_t h = 11; h <= 13; ++h) noon += s.v[24 * d + h];
    }
    return noon;
  };
  const double floor = absorbed("West room floor"), north = absorbed(kWalls[1]);
  EXPECT_GT(floor, 3 * north);
  const Series lost = Column(*p, "qSunLost", "West", 162, 166), in = Column(*p, "qSunIn", "West", 162, 166);
  ASSERT_GT(in.Sum(), 0.0);
  EXPECT_LT(std::fabs(lost.Sum()), 0.1 * in.Sum());
}

// An overhang over the south window shades its beam alike with and without sun patches.
TEST_F(WholeRun, OverhangShadesTheBeamWithSunPatchesToo) {
  double sun[2][2] = {};  // [sun patches][overhang]
  for (int patches = 0; patches < 2; ++patches)
    for (int overhang = 0; overhang < 2; ++overhang) {
      auto p = Project(SteadyYear(15.0, 0.006, 700, 60));
      if (overhang) {
        auto* r = new RelativePosition(Model(*p));
        r->Depth(1.5);
        r->Distance(0.1);
        p->window->Overhang(r);
      }
      ASSERT_TRUE(Simulate(*p, 160, 166, [&](qorn5& f) { f.sundist = patches; }))
          << ::testing::PrintToString(capture.Texts());
      sun[patches][overhang] = Column(*p, "NetSun", "West window", 162, 166).Sum();
    }
  ASSERT_GT(sun[0][0], 0.0);
  EXPECT_LT(sun[0][1], 0.7 * sun[0][0]);
  EXPECT_NEAR(sun[1][0], sun[0][0], 0.1 * sun[0][0]);
  EXPECT_NEAR(sun[1][1], sun[0][1], 0.1 * sun[0][0]);
}

// ---- daylight outside the window ----------------------------------------------------------------

// The illuminance on the outer plane of the south window: at noon the beam alone gives more than
// 50 lm/W x 700 W/m2 x cos 58 degrees; with and without sun patches it is the same.
TEST_F(WholeRun, OutsideIlluminanceCarriesTheBeam) {
  Series illum[2];
  for (int patches = 0; patches < 2; ++patches) {
    auto p = Project(SteadyYear(15.0, 0.006, 700, 60));
    ASSERT_TRUE(Simulate(*p, 160, 166, [&](qorn5& f) { f.sundist = patches; }))
        << ::testing::PrintToString(capture.Texts());
    illum[patches] = Column(*p, "ExtIllum", "West window", 162, 166);
  }
  ASSERT_EQ(illum[0].v.size(), illum[1].v.size());
  for (std::size_t d = 0; d < 5; ++d) EXPECT_GT(illum[0].v[24 * d + 12], 50.0 * 700 * 0.5) << "day " << d;
  for (std::size_t h = 0; h < illum[0].v.size(); ++h)
    EXPECT_NEAR(illum[1].v[h], illum[0].v[h], 0.02 * illum[0].v[h] + 1.0) << "hour " << h;
}

// ---- long-wave exchange of the outer surfaces --------------------------------------------------

// Under an overcast sky, near the air's temperature, in a windy winter week: whichever long-wave
// options a run takes, the outer surfaces exchange long-wave radiation with sky and ground once,
// so the sky exchange changes the heating of the west zone only a little.
TEST_F(WholeRun, OuterLongWaveIsCountedOnceUnderEveryOption) {
  std::vector<zanfix::WeatherDay> days = SteadyYear(-5.0, 0.002);
  for (zanfix::WeatherDay& d : days)
    for (zanfix::WeatherHour& h : d.hours) h.speed = 47;
  double heating[4] = {};
  for (int flags = 0; flags < 4; ++flags) {
    auto p = Project(days, false);
    p->heating->Active(0);
    auto* heater = new Heating(Model(*p));  // enough to hold 20 degC
    heater->MaxPower(20);
    heater->PartToAir(1);
    auto* control = new HeatingCtrl(Model(*p));
    control->SetPoint(20);
    control->DesignTemp(-12);
    control->TeMin(30);
    control->Factor(1);
    qtest::AddZoneSystem(Model(*p), West(*p), HeatSys, heater, control);
    ASSERT_TRUE(Simulate(*p, 1, 14, [&](qorn5& f) {
      f.longwave = flags & 1;
      f.longwaveSky = flags >> 1;
    })) << ::testing::PrintToString(capture.Texts());
    heating[flags] = Column(*p, "qHeating", "West", 8, 14).Sum();
  }
  ASSERT_GT(heating[0], 0.0);
  // The sky exchange replaces the long-wave part of the outer coefficient, with and without
  // the exchange between the room's surfaces (which changes the inner side, so the pairs differ).
  EXPECT_NEAR(heating[2], heating[0], 0.015 * heating[0]);
  EXPECT_NEAR(heating[3], heating[1], 0.015 * heating[1]);
}


// ---- the test box: ideal heating and cooling ------------------------------------------------

// The one-zone test box of the fixtures on the synthetic weather year the build writes beside
// the programs.
struct BoxProject {
  std::unique_ptr<ZanTotalModel> model;
  fixtures::TestBox box;
  std::string modelPath;
};

std::unique_ptr<BoxProject> MakeBox(const std::filesystem::path& folder, fixtures::TestBoxOptions options) {
  auto p = std::make_unique<BoxProject>();
  std::filesystem::create_directories(folder);
  p->modelPath = (folder / "box.zan").string();
  p->model = std::make_unique<ZanTotalModel>();
  p->model->Name(p->modelPath.c_str());
  new ZanProject(p->model.get());
  options.weatherFile = QORN5_SYNTHETIC_WEATHER;
  p->box = fixtures::MakeTestBox(p->model.get(), options);
  return p;
}

bool HaveWeatherYear() { return std::filesystem::exists(QORN5_SYNTHETIC_WEATHER); }

// A year of the lightweight box with its sunny south windows, heated below 20 degC and cooled
// above 27 degC with power to spare: the operative temperature the plant controls stays in the
// band in every hour, also when a half hour starts between the set points and the sun or the
// night drives the room across one of them.
TEST_F(WholeRun, IdealHeatingAndCoolingHoldTheBoxBetweenTheirSetPoints) {
  if (!HaveWeatherYear()) GTEST_SKIP() << "no synthetic weather year";
  auto p = MakeBox(config.Path() / "box", {});
  qorn5 facade;
  ASSERT_TRUE(Simulate(facade, p->model.get(), 1, 365)) << ::testing::PrintToString(capture.Texts());
  const Series top = Column(p->modelPath, "Top", "Box", 1, 365);
  const Series heating = Column(p->modelPath, "qHeating", "Box", 1, 365);
  const Series cooling = Column(p->modelPath, "qCooling", "Box", 1, 365);
  ASSERT_EQ(top.v.size(), 8760u);
  double under = 0, over = 0;
  std::size_t coldest = 0, warmest = 0;
  for (std::size_t h = 0; h < top.v.size(); ++h) {
    if (20 - top.v[h] > under) under = 20 - top.v[h], coldest = h;
    if (top.v[h] - 27 > over) over = top.v[h] - 27, warmest = h;
  }
  EXPECT_LT(under, 0.2) << "hour " << coldest;
  EXPECT_LT(over, 0.2) << "hour " << warmest;
  // The year needs both.
  EXPECT_GT(heating.Sum(), 1e5);
  EXPECT_LT(cooling.Sum(), -1e5);
}

// Zeroes the windows' sun sums when the pre-run is over, so that they hold the year alone.
struct YearSums : Qorn5LiveView {
  qorn5* facade = nullptr;
  void Setup(int, bool) override {
    for (SimWindoor* w : facade->building->windoorVec) w->beamSum = w->diffuseSum = 0;
  }
  void AddTrace(const char*, const double*) override {}
  void InitTemp(int, int, int) override {}
  void DrawSegment(double) override {}
};

// The box's windows under a 1 m deep overhang 0.2 m above them, as wide as the windows: over the
// year the overhang takes a larger share of the beam than of the diffuse sun, of the diffuse no
// more than the sky it hides, and the two parts add up to the sun the log reports.
TEST_F(WholeRun, OverhangTakesMoreOfTheBeamThanOfTheDiffuseSun) {
  if (!HaveWeatherYear()) GTEST_SKIP() << "no synthetic weather year";
  struct Sums {
    double beam = 0, diffuse = 0, logged = 0, skyView = 1;
  } sums[2];
  for (int shaded = 0; shaded < 2; ++shaded) {
    fixtures::TestBoxOptions options;
    if (shaded) options.overhangDepth = 1, options.overhangDistance = 0.2;
    auto p = MakeBox(config.Path() / (shaded ? "shaded" : "open"), options);
    qorn5 facade;
    YearSums view;
    view.facade = &facade;
    facade.view = &view;
    ASSERT_TRUE(Simulate(facade, p->model.get(), 1, 365)) << ::testing::PrintToString(capture.Texts());
    Sums& s = sums[shaded];
    for (SimWindoor* w : facade.building->windoorVec) {
      s.beam += w->beamSum / 2;  // W per half hour to Wh
      s.diffuse += w->diffuseSum / 2;
      s.skyView = w->skyView;
    }
    for (const char* window : {"West window", "East window"}) s.logged += Column(p->modelPath, "NetSun", window, 1, 365).Sum();
    EXPECT_NEAR(s.beam + s.diffuse, s.logged, 0.01 * s.logged);
  }
  const Sums &open = sums[0], &shaded = sums[1];
  ASSERT_GT(open.beam, 0.0);
  const double beamCut = 1 - shaded.beam / open.beam, diffuseCut = 1 - shaded.diffuse / open.diffuse;
  const double drop = open.beam + open.diffuse - shaded.beam - shaded.diffuse;
  std::printf("overhang: transmitted sun %.0f -> %.0f kWh (-%.1f %%): beam -%.1f %%, diffuse -%.1f %% (sky view %.3f); "
              "of the drop %.1f %% beam, %.1f %% diffuse\n",
              (open.beam + open.diffuse) / 1000, (shaded.beam + shaded.diffuse) / 1000,
              100 * drop / (open.beam + open.diffuse), 100 * beamCut, 100 * diffuseCut, shaded.skyView,
              100 * (open.beam - shaded.beam) / drop, 100 * (open.diffuse - shaded.diffuse) / drop);
  EXPECT_EQ(open.skyView, 1);
  EXPECT_GT(diffuseCut, 0.0);
  EXPECT_LT(diffuseCut, 1 - shaded.skyView + 1e-9);  // the ground's share is not hidden
  EXPECT_GT(beamCut, diffuseCut);
}

}  // namespace

// ---- moisture flows of a zone ------------------------------------------------------------------

namespace {

// A ventilation unit's control at its nominal flow with a supply temperature of T degC in every
// weather.
InletCtrl* SupplyAt(STEPmodel* m, double T) {
  auto* inlet = new InletCtrl(m);
  inlet->PartOfNomFlow(1);
  inlet->Te1(-10);
  inlet->Tinl1(T);
  inlet->Te2(20);
  inlet->Tinl2(T);
  return inlet;
}

// The west zone with 0.1 kg/h of moisture from each of `people`, infiltration, mixing from
// the east zone, venting by outdoor air above `ventAbove` degC (its equipment keeps it above
// that when it is not heated) and a ventilation unit with both fans, all the time.
void MoistWestZone(qtest::RunProject& p, int persons, bool heated, double ventAbove) {
  STEPmodel* m = p.model.get();
  ThermalZone* west = p.rooms.project.zones[0];
  p.heating->Active(heated ? 1 : 0);
  auto* person = new People(m);
  person->PersonHeat(0.1);
  person->PersonMoist(0.1);  // kg/h
  auto* people = new PeopleLoad(m);
  people->NumberOfPeople(persons);
  people->PeopleType(person);
  qtest::AddZoneSystem(m, west, PeopSys, people, qtest::AllDay(m));
  auto* leak = new Infiltration(m);
  leak->BasicAirChange(0.5);
  qtest::AddZoneSystem(m, west, InfiltSys, leak, qtest::AllDay(m));
  auto* mixing = new Mixing(m);
  mixing->AirFlow(0.01);
  mixing->AirSource().SetSTEPobj(p.rooms.project.zones[1]);
  auto* mixCtrl = new MixingCtrl(m);
  mixCtrl->MinOutdoorTemp(-50);
  qtest::AddZoneSystem(m, west, MixSys, mixing, mixCtrl);
  auto* equipment = new Equipment(m);
  equipment->HeatLoad(3);
  equipment->PartToAir(1);
  qtest::AddZoneSystem(m, west, EquipSys, equipment, qtest::AllDay(m));
  auto* venting = new Venting(m);
  venting->BasicAirChange(1);
  venting->MaxAirChange(3);
  auto* ventCtrl = new VentingCtrl(m);
  ventCtrl->SetPoint(ventAbove);
  ventCtrl->Factor(1);
  qtest::AddZoneSystem(m, west, VentingSys, venting, ventCtrl);
  auto* supply = new Fan(m);
  supply->Supply(0.02);
  supply->PressureRise(300);
  supply->Efficiency(0.6);
  auto* exhaust = new Fan(m);
  exhaust->Supply(0.02);
  exhaust->PressureRise(300);
  exhaust->Efficiency(0.6);
  auto* unit = new Ventilation(m);
  unit->MaxHeatingPower(1);
  unit->HasInputFan(supply);
  unit->HasOutputFan(exhaust);
  qtest::AddZoneSystem(m, west, VentilationSys, unit, SupplyAt(m, 18));
}

// Density of moist air (kg/m3) at T degC, humidity ratio x and 101 300 Pa.
double MoistAirDensity(double T, double x) {
  return 101300.0 / (287.055 * (T + 273.15)) * (1 + x) / (1 + 1.6078 * x);
}

}  // namespace

// Steady weather: each of the zone's four moisture flows is what its air brings in kg/h,
// rho V (x_in - x_zone) by hand from the logged flow and humidities, and together they carry
// off the people's 0.3 kg/h, whatever the number of time steps.
TEST_F(WholeRun, MoistureFlowsCarryThePeoplesMoistureInKilogramsAnHour) {
  constexpr double xOut = 0.002;
  for (int steps : {6, 20}) {
    SCOPED_TRACE(steps);
    auto p = Project(SteadyYear(5.0, xOut), false);
    MoistWestZone(*p, 3, false, 10);
    qorn5 facade;
    ASSERT_TRUE(Simulate(facade, p->model.get(), 1, 8, [&](qorn5& f) { f.timeSteps = steps; }))
        << ::testing::PrintToString(capture.Texts());
    ASSERT_EQ(facade.building->stepsPerHour, steps);
    auto mean = [&](const char* name, const char* zone) { return Column(*p, name, zone, 8, 8).Mean(); };
    const double xZone = mean("HumRatio", "West"), T = mean("Ti", "West");
    const double kgh = MoistAirDensity(T, xZone) * 3600.0;
    struct Flow {
      const char* moisture;
      const char* volume;
      double xIn;
    };
    const Flow flows[] = {{"xInfilt", "Infilt", xOut},
                          {"xMixing", "MixIn", mean("HumRatio", "East")},
                          {"xVenting", "VentIn", xOut},
                          {"xVentilat", "VentilIn", mean("InletHum", "West")}};
    double sum = 0;
    for (const Flow& f : flows) {
      SCOPED_TRACE(f.moisture);
      const double V = mean(f.volume, "West");
      EXPECT_GT(V, 0.005);  // every flow runs
      const double logged = mean(f.moisture, "West");
      EXPECT_NEAR(logged, kgh * V * (f.xIn - xZone), 0.02 * std::fabs(logged) + 0.002);
      sum += logged;
    }
    EXPECT_NEAR(mean("xPeople", "West"), 0.3, 1e-6);
    EXPECT_NEAR(sum, -0.3, 0.003);
  }
}

// Over a year of changing temperatures and sun the zone's moisture flows carry off what its
// person gives off (0.1 kg/h; outdoor air of 0.003 kg/kg: nothing condenses in the zone): the
// air stores next to nothing.
TEST_F(WholeRun, MoistureBalanceOfAZoneClosesOverTheYear) {
  std::vector<zanfix::WeatherDay> days = zanfix::PatternYear(false);
  for (zanfix::WeatherDay& d : days)
    for (zanfix::WeatherHour& h : d.hours) h.humidity = 300;
  auto p = Project(days);
  MoistWestZone(*p, 1, true, 24);
  ASSERT_TRUE(Simulate(*p, 1, 365)) << ::testing::PrintToString(capture.Texts());
  double source = 0, carried = 0;
  source += Column(*p, "xPeople", "West", 1, 365).Sum() + Column(*p, "xLoad", "West", 1, 365).Sum();
  for (const char* flow : {"xInfilt", "xMixing", "xVenting", "xVentilat"})
    carried += Column(*p, flow, "West", 1, 365).Sum();
  EXPECT_NEAR(source, 0.1 * 8760, 0.5);
  EXPECT_NEAR(carried, -source, 0.005 * source);
}

// ---- heat and moisture recovery of an air-handling unit -----------------------------------

// Outdoor air at 0 degC and 0.002 kg/kg passes a recovery unit (temperature effectiveness 0.7,
// moisture 0.5) on its way into the heated west zone, with no coil and fans that give no heat:
// the supply air's rise is all recovered. The logged recovered heat is m cp dT in kW and the
// recovered moisture m dx in kg/h, by hand from the logged supply state and flow (the mass of
// the outdoor air the unit draws in).
TEST_F(WholeRun, RecoveredHeatAndMoistureInTheUnitsTheyName) {
  constexpr double xOut = 0.002;
  auto p = Project(SteadyYear(0.0, xOut), false);
  STEPmodel* m = Model(*p);
  ThermalZone* west = West(*p);
  auto* equipment = new Equipment(m);  // keeps the zone warm
  equipment->HeatLoad(3);
  equipment->PartToAir(1);
  qtest::AddZoneSystem(m, west, EquipSys, equipment, qtest::AllDay(m));
  auto* person = new People(m);
  person->PersonHeat(0.1);
  person->PersonMoist(0.3);  // kg/h
  auto* people = new PeopleLoad(m);
  people->NumberOfPeople(4);
  people->PeopleType(person);
  qtest::AddZoneSystem(m, west, PeopSys, people, qtest::AllDay(m));
  Fan* fans[2];
  for (Fan*& fan : fans) {
    fan = new Fan(m);
    fan->Supply(0.05);
    fan->PressureRise(0);
    fan->Efficiency(1);
  }
  auto* recovery = new RecoveringUnit(m);
  recovery->MaxHeat(0.7);
  recovery->MinHeat(0.3);
  recovery->MaxEffectiveness(0.5);
  auto* unit = new Ventilation(m);
  unit->HasInputFan(fans[0]);
  unit->HasOutputFan(fans[1]);
  unit->HasRecoveryUnit(recovery);
  qtest::AddZoneSystem(m, west, VentilationSys, unit, SupplyAt(m, 18));
  ASSERT_TRUE(Simulate(*p, 1, 8)) << ::testing::PrintToString(capture.Texts());
  auto mean = [&](const char* name) { return Column(*p, name, "West", 8, 8).Mean(); };
  const double Tin = mean("InletTmp"), xIn = mean("InletHum"), V = mean("InVol");
  ASSERT_NEAR(V, 0.05, 1e-6);
  // 0.7 of the way to the extract air's temperature, half of the way to its humidity.
  const double Tex = mean("ExtractTmp"), xEx = mean("ExtractHum");
  ASSERT_GT(Tex, 5.0);
  ASSERT_NEAR(Tin, 0.7 * Tex, 0.01);
  ASSERT_NEAR(xIn - xOut, 0.5 * (xEx - xOut), 1e-5);
  const double mass = MoistAirDensity(0.0, xOut) * V;  // kg/s of the outdoor air drawn in
  const double cp = 1.005 + 1.805 * xOut;             // kJ/(kg K)
  EXPECT_NEAR(mean("HtRec"), mass * cp * (Tin - 0.0), 0.002 * mass * cp * Tin);
  const double kgh = mass * (xIn - xOut) * 3600;
  EXPECT_NEAR(mean("HumRec"), kgh, 0.01 * kgh);
}

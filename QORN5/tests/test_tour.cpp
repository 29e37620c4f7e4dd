// Whole runs of the two-zone project (west zone with a window) with one more kind of system:
// the run sets up without a complaint, each zone's hourly heat terms balance, the
// temperatures stay in a sane range and the system shows its effect in the hourly log.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "engine_bench.h"
#include "platform/settings.h"
#include "qorn5/logfile.h"
#include "qorn5/qorn5.h"
#include "run_fixture.h"

namespace {

constexpr const char* kTerms[] = {"qHeating", "qCooling", "qInfilt",   "qVenting", "qSunRad",  "qPeople",
                                  "qEquipment", "qLighting", "qTransmis", "qMixing", "qVentilat"};
constexpr int kTermCount = sizeof kTerms / sizeof kTerms[0];
constexpr int kFirstDay = 160, kLastDay = 166;  // June
constexpr int kFromDay = 162;                   // the first days warm the constructions up

// Sums of a zone's hourly log over the days from kFromDay.
struct ZoneLog {
  double q[kTermCount] = {};
  double absSum = 0;  // of every hourly term
  double balance = 0;
  double topMin = 1e9, topMax = -1e9, topMean = 0;
  double humidity = 0;  // mean humidity ratio
  double heatPump = 0, heatPumpEl = 0;  // heat delivered and electricity used
  double occupiedMean = 0, ceilingMean = 0;  // Ti and TzReturn
  double dayIllumMax = 0, dayIllumAtNight = 0, elecLightMax = 0;  // lux
  // Hour by hour: the outdoor air, the operative temperature and the air flows and states
  // of the zone and of its ventilation unit.
  std::map<std::string, std::vector<double>> hourly;
  const std::vector<double>& Hourly(const char* name) const { return hourly.at(name); }
  double Term(const char* name) const {
    for (int i = 0; i < kTermCount; ++i)
      if (std::strcmp(kTerms[i], name) == 0) return q[i];
    return std::nan("");
  }
};

ZoneLog ReadZone(LogFile& log, const char* zone) {
  auto column = [&](const char* name) {
    const std::string prefix = std::string(name) + "(" + zone + ")";
    for (int i = 0; i < log.Zones(); ++i)
      if (std::strncmp(log.Entry(i).Id(), prefix.c_str(), prefix.size()) == 0) return i;
    ADD_FAILURE() << "no column " << prefix;
    return -1;
  };
  int cols[kTermCount];
  for (int i = 0; i < kTermCount; ++i) cols[i] = column(kTerms[i]);
  const int top = column("Top"), hum = column("HumRatio");
  const int hp = column("qHeatPump"), hpEl = column("qHeatPumpEl");
  const int ti = column("Ti"), tz = column("TzReturn");
  const int dayIllum = column("DayIllum"), elecLight = column("ElecLight");
  ZoneLog z;
  std::vector<std::pair<std::string, int>> each;
  for (const char* name : {"Top", "RelHumid", "InVol", "ExVol", "InletTmp", "RtnFrac", "VentIn", "VentOut", "Co2"})
    each.emplace_back(name, column(name));
  each.emplace_back("ExtTmp", log.FindPos("ExtTmp([Outdoor])\xB0" "C"));
  int hours = 0;
  for (int day = kFromDay; day <= kLastDay; ++day) {
    EXPECT_TRUE(log.Read(day)) << day;
    for (int h = 0; h < 24; ++h, ++hours) {
      for (int i = 0; i < kTermCount; ++i) {
        const double v = cols[i] >= 0 ? log.Parm(cols[i], h) : 0.0;
        z.q[i] += v;
        z.balance += v;
        z.absSum += std::fabs(v);
      }
      const double t = top >= 0 ? log.Parm(top, h) : 0.0;
      z.topMin = std::min(z.topMin, t);
      z.topMax = std::max(z.topMax, t);
      z.topMean += t;
      z.humidity += hum >= 0 ? log.Parm(hum, h) : 0.0;
      z.heatPump += hp >= 0 ? log.Parm(hp, h) : 0.0;
      z.heatPumpEl += hpEl >= 0 ? log.Parm(hpEl, h) : 0.0;
      z.occupiedMean += ti >= 0 ? log.Parm(ti, h) : 0.0;
      z.ceilingMean += tz >= 0 ? log.Parm(tz, h) : 0.0;
      const double d = dayIllum >= 0 ? log.Parm(dayIllum, h) : 0.0;
      z.dayIllumMax = std::max(z.dayIllumMax, d);
      if (h < 5) z.dayIllumAtNight += d;
      z.elecLightMax = std::max(z.elecLightMax, elecLight >= 0 ? log.Parm(elecLight, h) : 0.0);
      for (const auto& [name, c] : each) z.hourly[name].push_back(c >= 0 ? log.Parm(c, h) : std::nan(""));
    }
  }
  if (hours > 0) {
    z.humidity /= hours;
    z.topMean /= hours;
    z.occupiedMean /= hours;
    z.ceilingMean /= hours;
  }
  return z;
}

struct Outcome {
  ZoneLog west, east;
};

using Builder = std::function<void(qtest::RunProject&)>;

// Run options of a case: plain; sun patches and long-wave exchange in the zones; long-wave
// exchange with the sky, the detailed pane balance and thermal bridges; moisture in the
// constructions, without and with their latent heat.
enum class Mode { Plain, SunPatchesAndLongWave, SkyPanesAndBridges, Moisture, MoistureAndLatentHeat };

bool Moist(Mode m) { return m == Mode::Moisture || m == Mode::MoistureAndLatentHeat; }


class SystemTour : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    Qorn5ResetSession();
    Qorn5SetProfile("Kelvara", "EngineTourTest");
  }
  void TearDown() override { Qorn5SetProfile("Kelvara", "ZanView"); }

  // One week with the system that `add` puts into the project.
  Outcome Run(const Builder& add, bool lShaped = false) {
    auto project = qtest::MakeRunProject(config.Path() / "project", zanfix::PatternYear(false), true, lShaped);
    if (Moist(GetParam())) qtest::GiveMoistureData(*project);
    add(*project);
    qorn5 facade;
    facade.model = project->model.get();
    facade.firstYear = 2001;
    facade.firstDay = kFirstDay;
    facade.lastDay = kLastDay;
    facade.sundist = GetParam() == Mode::SunPatchesAndLongWave ? 1 : 0;
    facade.longwave = GetParam() == Mode::SunPatchesAndLongWave ? 1 : 0;
    facade.longwaveSky = GetParam() == Mode::SkyPanesAndBridges ? 1 : 0;
    facade.glazing = GetParam() == Mode::SkyPanesAndBridges ? 1 : 0;
    facade.coldBridge = GetParam() == Mode::SkyPanesAndBridges ? 1 : 0;
    facade.moisture = Moist(GetParam()) ? 1 : 0;
    facade.latentHeat = GetParam() == Mode::MoistureAndLatentHeat ? 1 : 0;
    capture.Clear();
    EXPECT_TRUE(facade.Simulation()) << ::testing::PrintToString(capture.Texts());
    // Stage lines and the constructions' layer trace only.
    for (const std::string& t : capture.Texts()) {
      const bool plain = t.empty() || t[0] == '@' || t[0] == '#' || std::isdigit(static_cast<unsigned char>(t[0])) ||
                         t.starts_with("Initializing ") || t == "Calculating time steps" ||
                         t.starts_with("In last simulation") || t.starts_with("Recommended time-steps");
      EXPECT_TRUE(plain) << t;
      EXPECT_EQ(t.find("iew factor"), std::string::npos) << t;  // not even as a log line
    }
    LogFile log;
    Outcome o;
    if (!log.Open(project->modelPath, 0)) {
      ADD_FAILURE() << "no log";
      return o;
    }
    o.west = ReadZone(log, "West");
    bool east = false;  // a case may join the rooms into one zone
    for (int i = 0; i < log.Zones(); ++i) east = east || std::strncmp(log.Entry(i).Id(), "Top(East)", 9) == 0;
    if (east) o.east = ReadZone(log, "East");
    for (const ZoneLog* z : {&o.west, &o.east}) {
      SCOPED_TRACE(z == &o.west ? "west zone" : "east zone");
      // Hourly means in W: over five days the zone air stores next to nothing.
      EXPECT_NEAR(z->balance, 0.0, 0.01 * z->absSum + 1.0);
      EXPECT_GT(z->topMin, -20.0);
      EXPECT_LT(z->topMax, 60.0);
    }
    return o;
  }

  qtest::EngineState state;
  qtest::ScopedConfigDir config;
  qtest::MessageCapture capture;
};

const char* Name(Mode m) {
  switch (m) {
    case Mode::Plain: return "Plain";
    case Mode::SunPatchesAndLongWave: return "SunPatchesAndLongWave";
    case Mode::SkyPanesAndBridges: return "SkyPanesAndBridges";
    case Mode::Moisture: return "Moisture";
    case Mode::MoistureAndLatentHeat: return "MoistureAndLatentHeat";
  }
  return "";
}
void PrintTo(Mode m, std::ostream* os) { *os << Name(m); }
std::string ModeName(const ::testing::TestParamInfo<Mode>& i) { return Name(i.param); }
const auto kModes =
    ::testing::Values(Mode::Plain, Mode::SunPatchesAndLongWave, Mode::SkyPanesAndBridges, Mode::Moisture,
                      Mode::MoistureAndLatentHeat);
INSTANTIATE_TEST_SUITE_P(Options, SystemTour, kModes, ModeName);

STEPmodel* Model(qtest::RunProject& p) { return p.model.get(); }

// A fan of 60 % efficiency moving `supply` m3/s against `rise` Pa.
Fan* NewFan(STEPmodel* m, double supply, double rise) {
  auto* fan = new Fan(m);
  fan->Supply(supply);
  fan->PressureRise(rise);
  fan->Efficiency(0.6);
  return fan;
}

// The project's design conditions and a heat pump serving `warm` in the west zone all day.
void AddHeatPump(qtest::RunProject& p, HpTypeWarm warm) {
  STEPmodel* m = p.model.get();
  auto* design = new DesignParm(m);
  design->Ti(20);
  design->Tu(-12);
  design->Tg(8);
  design->N(0.5);
  static_cast<ZanProject*>(m->FindFirst(ZanProject::kType))->HasDesignParm(design);
  auto unit = [&] {
    auto* u = new HpCmp(m);
    u->NomEff(6);
    u->NomCop(3.5);
    u->RelCop50(0.9);
    u->TempWarm(35);
    u->HasTypeWarm(warm);
    u->HasTypeCold(HpOutdoor);
    return u;
  };
  auto* pump = new HeatPump(m);
  pump->HasType(HpTypeRoom);
  pump->Heating(unit());
  pump->Dhw(unit());
  auto* allDay = new DayProfile(m);
  allDay->Hour("100% 1-24");
  qtest::AddZoneSystem(m, p.rooms.project.zones[0], HeatPumpSys, pump, allDay);
}

// A glazed partition, glazed as the west window, in place of the hole between the zones.
void GlazedPartition(qtest::RunProject& p) {
  auto* pane = new Windoor(p.model.get());
  pane->Id("Glazed partition");
  pane->represented_by = p.rooms.opening_face;
  pane->OfType(p.window->OfType());
  STEPaggr* segments = p.rooms.project.rooms[0].wall_elements[1]->includes_segments;
  segments->Delete(p.rooms.opening);
  segments->Append(pane);
}

// A shade over the west window drawn above 150 W/m2, and air from the east zone.
void ShadeAndMix(qtest::RunProject& p) {
  STEPmodel* m = p.model.get();
  auto* shade = new Shading(m);
  shade->Coefficient(0.3);
  auto* shadeCtrl = new ShadingCtrl(m);
  shadeCtrl->MaxSun(150);
  qtest::AddWindoorSystem(m, p.window, ShadingSys, shade, shadeCtrl);
  auto* mixing = new Mixing(m);
  mixing->AirFlow(0.02);
  mixing->AirSource().SetSTEPobj(p.rooms.project.zones[1]);
  auto* mixCtrl = new MixingCtrl(m);
  mixCtrl->MinOutdoorTemp(-50);
  qtest::AddZoneSystem(m, p.rooms.project.zones[0], MixSys, mixing, mixCtrl);
}

ThermalZone* West(qtest::RunProject& p) { return p.rooms.project.zones[0]; }
ThermalZone* East(qtest::RunProject& p) { return p.rooms.project.zones[1]; }

TEST_P(SystemTour, Lighting) {
  const Outcome o = Run([](qtest::RunProject& p) {
    auto* lights = new Lighting(Model(p));
    lights->Task(0.1);
    lights->General(0.4);
    lights->GeneralLux(300);
    auto* control = new LightCtrl(Model(p));
    control->Factor(1);
    control->TempMax(40);
    control->SolarLimit(100);  // kW: the lights stay on
    qtest::AddZoneSystem(Model(p), West(p), LightSys, lights, control);
  });
  // Task and general lighting all day: 500 W.
  EXPECT_NEAR(o.west.Term("qLighting") / (24 * 5), 500.0, 1.0);
  EXPECT_EQ(o.east.Term("qLighting"), 0.0);
}

TEST_P(SystemTour, MixingWithTheNeighbour) {
  const Outcome o = Run([](qtest::RunProject& p) {
    auto* mixing = new Mixing(Model(p));
    mixing->AirFlow(0.05);
    mixing->AirSource().SetSTEPobj(East(p));
    auto* control = new MixingCtrl(Model(p));
    control->MinOutdoorTemp(-50);
    qtest::AddZoneSystem(Model(p), West(p), MixSys, mixing, control);
  });
  // The air from the colder neighbour cools the west zone; the neighbour only gives air.
  ASSERT_LT(o.east.topMean, o.west.topMean);
  EXPECT_LT(o.west.Term("qMixing"), 0.0);
  EXPECT_EQ(o.east.Term("qMixing"), 0.0);
}

TEST_P(SystemTour, CoolingHoldsItsSetPoint) {
  const Outcome o = Run([](qtest::RunProject& p) {
    auto* cooler = new Cooling(Model(p));
    cooler->MaxPower(-5);
    cooler->PartToAir(1);
    auto* control = new HeatingCtrl(Model(p));
    control->SetPoint(24);
    control->DesignTemp(30);
    control->TeMin(-100);  // most of the power at any outdoor temperature
    control->Factor(1);
    control->Sensor(West(p));
    qtest::AddZoneSystem(Model(p), West(p), CoolSys, cooler, control);
    auto* equipment = new Equipment(Model(p));
    equipment->HeatLoad(2);
    equipment->PartToAir(1);
    qtest::AddZoneSystem(Model(p), West(p), EquipSys, equipment, qtest::AllDay(Model(p)));
  });
  EXPECT_LT(o.west.Term("qCooling"), 0.0);
  EXPECT_EQ(o.east.Term("qCooling"), 0.0);
  EXPECT_LT(o.west.topMax, 24.5);
}

TEST_P(SystemTour, MoistureLoadRaisesTheHumidity) {
  const Outcome plain = Run([](qtest::RunProject&) {});
  const Outcome o = Run([](qtest::RunProject& p) {
    auto* load = new MoistureLoad(Model(p));
    load->Load(1.0);  // kg/h
    qtest::AddZoneSystem(Model(p), West(p), MoistureSys, load, qtest::AllDay(Model(p)));
  });
  EXPECT_GT(o.west.humidity, plain.west.humidity + 1e-3);
}

TEST_P(SystemTour, ShadingCutsTheSunThroughTheWindow) {
  const Outcome plain = Run([](qtest::RunProject&) {});
  const Outcome o = Run([](qtest::RunProject& p) {
    auto* shade = new Shading(Model(p));
    shade->Coefficient(0.2);  // lets a fifth through when drawn
    auto* control = new ShadingCtrl(Model(p));
    control->MaxSun(50);  // W/m2 through the glass
    qtest::AddWindoorSystem(Model(p), p.window, ShadingSys, shade, control);
  });
  ASSERT_GT(plain.west.Term("qSunRad"), 0.0);
  EXPECT_LT(o.west.Term("qSunRad"), 0.9 * plain.west.Term("qSunRad"));
  EXPECT_GT(o.west.Term("qSunRad"), 0.0);
}

TEST_P(SystemTour, VentilationUnderZoneTemperatureControl) {
  const Outcome o = Run([](qtest::RunProject& p) {
    STEPmodel* m = Model(p);
    Fan* supply = NewFan(m, 0.1, 400);
    Fan* exhaust = NewFan(m, 0.1, 400);
    auto* unit = new Ventilation(m);
    unit->MaxHeatingPower(3);
    unit->MaxCoolingPower(-3);
    unit->HasInputFan(supply);
    unit->HasOutputFan(exhaust);
    auto* control = new ZoneTempCtrl(m);
    control->PartOfNomFlow(1);
    control->MinAirTemp(16);
    control->MaxAirTemp(30);
    control->HeatingSetPoint(20);
    control->CoolingSetPoint(24);
    qtest::AddZoneSystem(m, West(p), VentilationSys, unit, control);
  });
  EXPECT_NE(o.west.Term("qVentilat"), 0.0);
  EXPECT_EQ(o.east.Term("qVentilat"), 0.0);
}

TEST_P(SystemTour, VentingByTemperature) {
  const Outcome o = Run([](qtest::RunProject& p) {
    auto* venting = new Venting(Model(p));
    venting->BasicAirChange(0.5);
    venting->MaxAirChange(4);
    auto* control = new VentingCtrl(Model(p));
    control->SetPoint(22);
    control->Factor(1);
    qtest::AddZoneSystem(Model(p), West(p), VentingSys, venting, control);
  });
  EXPECT_LT(o.west.Term("qVenting"), 0.0);
  EXPECT_EQ(o.east.Term("qVenting"), 0.0);
}

TEST_P(SystemTour, ShutterClosedAllDay) {
  const Outcome plain = Run([](qtest::RunProject&) {});
  const Outcome o = Run([](qtest::RunProject& p) {
    auto* shutter = new Shutter(Model(p));
    shutter->RValue(0.5);
    shutter->Transmittance(0);
    auto* control = new TempCtrl(Model(p));
    control->TempLimit(60);  // closed at any outdoor temperature
    qtest::AddWindoorSystem(Model(p), p.window, ShutterSys, shutter, control);
  });
  ASSERT_GT(plain.west.Term("qSunRad"), 0.0);
  EXPECT_LT(o.west.Term("qSunRad"), 0.1 * plain.west.Term("qSunRad"));
}

TEST_P(SystemTour, ShadingUnderAnIlluminanceSensor) {
  const Outcome plain = Run([](qtest::RunProject&) {});
  const Outcome o = Run([](qtest::RunProject& p) {
    auto* shade = new Shading(Model(p));
    shade->Coefficient(0.3);
    auto* control = new SensorCtrl(Model(p));
    control->ShadeOn(1000);  // lux outside
    control->ShadeOff(500);
    qtest::AddWindoorSystem(Model(p), p.window, ShadingSys, shade, control);
  });
  EXPECT_LT(o.west.Term("qSunRad"), 0.9 * plain.west.Term("qSunRad"));
}

TEST_P(SystemTour, FanCoilCooling) {
  const Outcome o = Run([](qtest::RunProject& p) {
    auto* cooler = new Cooling(Model(p));
    cooler->MaxPower(-5);
    cooler->PartToAir(1);
    auto* control = new FanCoilCtrl(Model(p));
    control->SetPoint(23);
    control->DesignTemp(30);
    control->TempCoil(12);
    control->Factor(1);
    qtest::AddZoneSystem(Model(p), West(p), CoolSys, cooler, control);
    auto* equipment = new Equipment(Model(p));
    equipment->HeatLoad(2);
    equipment->PartToAir(1);
    qtest::AddZoneSystem(Model(p), West(p), EquipSys, equipment, qtest::AllDay(Model(p)));
  });
  EXPECT_LT(o.west.Term("qCooling"), 0.0);
}

// Floor heating on the floor's surface (the one-layer floor has no layer to heat), and in the
// second layer of a three-layer floor.
TEST_P(SystemTour, HeatInTheFloor) {
  for (int layer : {0, 1}) {
    SCOPED_TRACE(layer);
  const Outcome o = Run([&](qtest::RunProject& p) {
    if (layer > 0) {
      STEPmodel* m = Model(p);
      auto* given = static_cast<BuildingElement*>(p.rooms.project.rooms[0].floor_element->OfType());
      LayeredMaterial* concrete = static_cast<Layer*>(given->ComposedOf()->First()->value.inst)->MadeOf();
      auto* element = new ConstructionElement(m);
      if (!element->ComposedOf()) element->ComposedOf(new STEPaggr);
      int order = 0;
      for (double thickness : {0.02, 0.06, 0.15}) {
        auto* l = new Layer(m);
        l->PartOf(element);
        l->Thickness(thickness);
        l->Order(++order);
        l->MadeOf(concrete);
        element->ComposedOf()->Append(l);
      }
      p.rooms.project.rooms[0].floor_element->OfType(element);
    }
    auto* heater = new Heating(Model(p));
    heater->MaxPower(3);
    heater->PartToAir(0);
    auto* control = new FloorHeatCtrl(Model(p));
    control->SetPoint(22);
    control->DesignTemp(-12);
    control->TeMin(20);
    control->Factor(1);
    control->MaxSurfTemp(29);
    control->Destination(p.rooms.project.rooms[0].floor_element);
    control->Layer(layer);
    qtest::AddZoneSystem(Model(p), West(p), HeatSys, heater, control);
  });
  EXPECT_GT(o.west.Term("qHeating"), 0.0);
  }
}

TEST_P(SystemTour, VentingForCarbonDioxide) {
  const Outcome o = Run([](qtest::RunProject& p) {
    STEPmodel* m = Model(p);
    auto* person = new People(m);
    person->PersonHeat(0.08);
    person->PersonCO2(18);  // l/h
    auto* people = new PeopleLoad(m);
    people->NumberOfPeople(4);
    people->PeopleType(person);
    qtest::AddZoneSystem(m, West(p), PeopSys, people, qtest::AllDay(m));
    auto* venting = new Venting(m);
    venting->BasicAirChange(0.5);
    venting->MaxAirChange(4);
    auto* control = new VentingCtrl(m);
    control->SetPoint(40);  // never by temperature
    control->SetPointCo2(800);
    control->Factor(1);
    qtest::AddZoneSystem(m, West(p), VentingSys, venting, control);
  });
  EXPECT_GT(o.west.Term("qPeople"), 0.0);
  EXPECT_NE(o.west.Term("qVenting"), 0.0);
}

TEST_P(SystemTour, HeatPumpServesTheHeating) {
  const Outcome o = Run([](qtest::RunProject& p) { AddHeatPump(p, HpHeat); });
  ASSERT_GT(o.west.Term("qHeating"), 0.0);
  EXPECT_GT(o.west.heatPump, 0.0);
  EXPECT_LE(o.west.heatPump, o.west.Term("qHeating") * 1.0001);
  EXPECT_GT(o.west.heatPumpEl, 0.0);
  const double cop = o.west.heatPump / o.west.heatPumpEl;
  EXPECT_GT(cop, 1.0);
  EXPECT_LT(cop, 10.0);
}

// A reference point on the west zone's desk with the window's daylight factor there.
RefPoint* DeskWithDaylight(qtest::RunProject& p) {
  STEPmodel* m = Model(p);
  auto* point = new RefPoint(m);
  point->x = 2.5;
  point->y = 2;
  point->z = 0.85;
  point->Nz(1);
  auto* factor = new SolarLightFactor(m);
  factor->Sf1(0.03);
  factor->Sf2(0.03);
  factor->Sf3(0.03);
  factor->HasRefPoint(point);
  factor->BelongTo(p.window);
  // The window's own factors give the zone's daylight.
  p.window->Sf1(0.03);
  p.window->Sf2(0.03);
  p.window->Sf3(0.03);
  return point;
}

TEST_P(SystemTour, DaylightDimsTheLights) {
  const Outcome o = Run([](qtest::RunProject& p) {
    STEPmodel* m = Model(p);
    DeskWithDaylight(p);
    auto* lights = new Lighting(m);
    lights->General(0.4);
    lights->GeneralLux(400);
    auto* control = new DaylightCtrl(m);
    control->DaylightLevel(300);
    control->HasControlForm(DayCont);
    qtest::AddZoneSystem(m, West(p), LightSys, lights, control);
  });
  // Full power at night, less by day.
  const double mean = o.west.Term("qLighting") / (24 * 5);
  EXPECT_GT(mean, 100.0);
  EXPECT_LT(mean, 390.0);
  // Daylight at the desk by day only; the lamps give at most their full illuminance.
  EXPECT_GT(o.west.dayIllumMax, 0.0);
  EXPECT_LT(o.west.dayIllumMax, 5000.0);
  EXPECT_EQ(o.west.dayIllumAtNight, 0.0);
  EXPECT_GT(o.west.elecLightMax, 0.0);
  EXPECT_LE(o.west.elecLightMax, 400.0 + 1e-3);
}

TEST_P(SystemTour, VenetianBlindCloses) {
  const Outcome plain = Run([](qtest::RunProject&) {});
  const Outcome o = Run([](qtest::RunProject& p) {
    STEPmodel* m = Model(p);
    auto* blind = new Shading(m);
    blind->HasShadingType(static_cast<ShadingType>(1));
    blind->Transm(0.05);
    blind->SlatWidth(0.05);
    blind->SlatDist(0.04);
    blind->MaxWind(100);  // outside, but never drawn up by the wind
    auto* control = new BlindCtrl(m);
    control->IrradOn(50);  // W/m2 behind the blind
    control->IrradOff(20);
    control->AngleOpen(0);
    control->AngleClosed(90);
    control->HasRefPoint(DeskWithDaylight(p));
    qtest::AddWindoorSystem(m, p.window, ShadingSys, blind, control);
  });
  ASSERT_GT(plain.west.Term("qSunRad"), 0.0);
  EXPECT_LT(o.west.Term("qSunRad"), 0.8 * plain.west.Term("qSunRad"));
  EXPECT_GT(o.west.Term("qSunRad"), 0.0);
}

// The two rooms as one zone: the sun that passes the hole between them stays in the zone,
// so the zone gains what the two zones gained together, whichever room comes first.
TEST_P(SystemTour, RoomsOfOneZoneKeepTheSunThatPassesTheirHole) {
  const Outcome two = Run([](qtest::RunProject&) {});
  const double together = two.west.Term("qSunRad") + two.east.Term("qSunRad");
  ASSERT_GT(two.east.Term("qSunRad"), 0.0);  // some passes the hole
  for (bool westFirst : {true, false}) {
    SCOPED_TRACE(westFirst ? "west room first" : "east room first");
    const Outcome one = Run([&](qtest::RunProject& p) {
      STEPaggr* rooms = West(p)->ComposedOf();
      Room* west = p.rooms.project.rooms[0].room;
      if (!westFirst) rooms->Delete(west);
      rooms->Append(p.rooms.project.rooms[1].room);
      if (!westFirst) rooms->Append(west);
      p.rooms.project.building->HasThermalZones()->Delete(East(p));
    });
    EXPECT_NEAR(one.west.Term("qSunRad"), together, 0.01 * together);
  }
}

// The east room left out of every zone, held at 35 degC: the wall to it heats the west zone,
// and with the long-wave exchange the zone's balance still closes (the openings exchange too).
TEST_P(SystemTour, NeighbourRoomAtAPrescribedTemperature) {
  const Outcome plain = Run([](qtest::RunProject&) {});
  const Outcome o = Run([](qtest::RunProject& p) {
    auto* held = new RoomTemp(Model(p));
    held->TMax(35);
    held->TMin(35);
    held->XMax(0.008);
    held->XMin(0.008);
    held->MaxAtDate("1.7");
    held->MaxAtHour(15);
    Room* east = p.rooms.project.rooms[1].room;
    east->HasTemp(held);
    east->BehaveLike(nullptr);
    p.rooms.project.building->HasThermalZones()->Delete(East(p));
  });
  EXPECT_GT(o.west.topMean, plain.west.topMean + 1.0);
  EXPECT_LT(o.west.Term("qHeating"), plain.west.Term("qHeating"));
  // The hole into the room lets no sun in: that room is no outdoors.
  EXPECT_NEAR(o.west.Term("qSunRad"), plain.west.Term("qSunRad"), 0.005 * plain.west.Term("qSunRad"));
}

TEST_P(SystemTour, NaturalVentilationThroughTheWindow) {
  const Outcome o = Run([](qtest::RunProject& p) {
    STEPmodel* m = Model(p);
    p.window->AFrac(0.5);
    auto* venting = new Venting(m);
    venting->Natvent(1);
    venting->MaxAirChange(20);
    auto* control = new VentingCtrl(m);
    control->SetPoint(18);
    control->Factor(1);
    qtest::AddZoneSystem(m, West(p), VentingSys, venting, control);
    auto* equipment = new Equipment(m);
    equipment->HeatLoad(1.5);
    equipment->PartToAir(1);
    qtest::AddZoneSystem(m, West(p), EquipSys, equipment, qtest::AllDay(m));
  });
  EXPECT_LT(o.west.Term("qVenting"), 0.0);
}

TEST_P(SystemTour, InfiltrationFollowsWindAndTemperature) {
  const Outcome still = Run([](qtest::RunProject& p) {
    auto* leak = new Infiltration(Model(p));
    leak->BasicAirChange(0.3);
    qtest::AddZoneSystem(Model(p), West(p), InfiltSys, leak, qtest::AllDay(Model(p)));
  });
  const Outcome o = Run([](qtest::RunProject& p) {
    auto* leak = new Infiltration(Model(p));
    leak->BasicAirChange(0.3);
    leak->TempFactor(0.02);
    leak->TempPower(1);
    leak->WindFactor(0.1);
    qtest::AddZoneSystem(Model(p), West(p), InfiltSys, leak, qtest::AllDay(Model(p)));
  });
  ASSERT_LT(still.west.Term("qInfilt"), 0.0);
  EXPECT_LT(o.west.Term("qInfilt"), 1.2 * still.west.Term("qInfilt"));
}

TEST_P(SystemTour, TurnedBuildingGetsOtherSun) {
  const Outcome plain = Run([](qtest::RunProject&) {});
  const Outcome o = Run([](qtest::RunProject& p) { p.rooms.project.building->Rotation(180); });
  // The window in the wall y = 0 faces south unturned and north turned.
  EXPECT_LT(o.west.Term("qSunRad"), 0.8 * plain.west.Term("qSunRad"));
  EXPECT_GT(o.west.Term("qSunRad"), 0.0);
}

TEST_P(SystemTour, UnitTakesItsAirFromTheNeighbour) {
  const Outcome o = Run([](qtest::RunProject& p) {
    STEPmodel* m = Model(p);
    Fan* supply = NewFan(m, 0.05, 300);
    auto* unit = new Ventilation(m);
    unit->MaxHeatingPower(2);
    unit->HasInputFan(supply);
    unit->AirSource(East(p));
    auto* control = new InletCtrl(m);
    control->PartOfNomFlow(1);
    control->Te1(-10);
    control->Tinl1(20);
    control->Te2(20);
    control->Tinl2(16);
    qtest::AddZoneSystem(m, West(p), VentilationSys, unit, control);
  });
  EXPECT_NE(o.west.Term("qVentilat"), 0.0);
}

// The west zone's outer walls get plaster on both faces, with a phase-change material melting
// at 22-26 degC or without: the melting plaster damps the zone's temperature swing.
void PlasteredWalls(qtest::RunProject& p, bool phaseChange) {
  STEPmodel* m = Model(p);
  MoistureMaterial* plaster = qtest::MineralMaterial(m, 0.5, 1000, 1000);
  if (phaseChange) {
    auto* pcm = new PcmMaterial(m);
    // Enthalpy in J/kg over temperature: 1 kJ/(kg K) plus 150 kJ/kg of latent heat.
    qtest::Curve(m, pcm->pMeltCurve(), {{-30, 0}, {22, 52000}, {26, 206000}, {70, 250000}});
    qtest::Curve(m, pcm->pSolidCurve(), {{-30, 0}, {20, 50000}, {24, 204000}, {70, 250000}});
    qtest::Curve(m, pcm->pLambdaCurve(), {{-30, 0.5}, {70, 0.5}});
    plaster->HasPcm(pcm);
  }
  // The concrete of the project's one element.
  auto* given = static_cast<BuildingElement*>(p.rooms.project.rooms[0].wall_elements[0]->OfType());
  LayeredMaterial* concrete = static_cast<Layer*>(given->ComposedOf()->First()->value.inst)->MadeOf();
  auto* element = new ConstructionElement(m);
  int order = 0;
  for (auto [material, thickness] : {std::pair<LayeredMaterial*, double>{plaster, 0.03}, {concrete, 0.15}, {plaster, 0.03}}) {
    auto* layer = new Layer(m);
    layer->PartOf(element);
    layer->Thickness(thickness);
    layer->Order(++order);
    layer->MadeOf(material);
    if (!element->ComposedOf()) element->ComposedOf(new STEPaggr);
    element->ComposedOf()->Append(layer);
  }
  for (int wall : {0, 2, 3}) p.rooms.project.rooms[0].wall_elements[static_cast<size_t>(wall)]->OfType(element);
}

TEST_P(SystemTour, PhaseChangePlasterDampsTheSwing) {
  auto cooled = [](qtest::RunProject& p) {
    auto* equipment = new Equipment(Model(p));
    equipment->HeatLoad(1.5);
    equipment->PartToAir(1);
    auto* office = new DayProfile(Model(p));
    office->Hour("100% 9-17");
    qtest::AddZoneSystem(Model(p), West(p), EquipSys, equipment, office);
  };
  const Outcome plain = Run([&](qtest::RunProject& p) {
    PlasteredWalls(p, false);
    cooled(p);
  });
  const Outcome o = Run([&](qtest::RunProject& p) {
    PlasteredWalls(p, true);
    cooled(p);
  });
  EXPECT_LT(o.west.topMax - o.west.topMin, plain.west.topMax - plain.west.topMin);
}

// The east room left out of the zones behaving like the west zone: the wall between them is
// one of the zone's own, with its conditions on both faces.
TEST_P(SystemTour, NeighbourRoomBehavingLikeTheZone) {
  const Outcome o = Run([](qtest::RunProject& p) {
    p.rooms.project.rooms[1].room->BehaveLike(West(p));
    p.rooms.project.building->HasThermalZones()->Delete(East(p));
  });
  EXPECT_GT(o.west.Term("qHeating"), 0.0);
}

// One L-shaped room: the walls hide parts of each other from the sun patches and the
// long-wave exchange.
TEST_P(SystemTour, LShapedRoom) {
  const Outcome o = Run(
      [](qtest::RunProject& p) {
        auto* equipment = new Equipment(Model(p));
        equipment->HeatLoad(0.5);
        equipment->PartToAir(0.3);
        qtest::AddZoneSystem(Model(p), West(p), EquipSys, equipment, qtest::AllDay(Model(p)));
      },
      true);
  EXPECT_GT(o.west.Term("qSunRad"), 0.0);
  EXPECT_NEAR(o.west.Term("qEquipment") / (24 * 5), 500.0, 1.0);
}

// Cool supply air lies along the floor of a stratified zone, under the warmer air.
TEST_P(SystemTour, StratifiedZone) {
  const Outcome o = Run([](qtest::RunProject& p) {
    STEPmodel* m = Model(p);
    West(p)->Kappa(0.5);
    West(p)->TopHeight(1.1);
    Fan* supply = NewFan(m, 0.05, 300);
    auto* unit = new Ventilation(m);
    unit->MaxHeatingPower(2);
    unit->HasInputFan(supply);
    auto* control = new InletCtrl(m);
    control->PartOfNomFlow(1);
    control->Te1(-10);
    control->Tinl1(16);
    control->Te2(20);
    control->Tinl2(16);
    qtest::AddZoneSystem(m, West(p), VentilationSys, unit, control);
    auto* equipment = new Equipment(m);
    equipment->HeatLoad(1.5);
    equipment->PartToAir(1);
    qtest::AddZoneSystem(m, West(p), EquipSys, equipment, qtest::AllDay(m));
  });
  EXPECT_GT(o.west.Term("qHeating"), 0.0);
  EXPECT_GT(o.west.ceilingMean, o.west.occupiedMean + 0.1);
  EXPECT_NEAR(o.east.ceilingMean, o.east.occupiedMean, 1e-6);  // the east zone mixes fully
}

// A tall block south of the window, another building of the site, takes much of its sun.
TEST_P(SystemTour, BuildingAcrossTheStreet) {
  const Outcome plain = Run([](qtest::RunProject&) {});
  const Outcome o = Run([](qtest::RunProject& p) {
    fixtures::TopologyBuilder b(Model(p));
    fixtures::Project across;
    across.building = new Building(Model(p));
    across.building->Id("Across the street");
    fixtures::AddPrismRoom(b, across, {{-10, -12}, {15, -12}, {15, -6}, {-10, -6}}, 0, 15);
    across.building->Initialize();
  });
  ASSERT_GT(plain.west.Term("qSunRad"), 0.0);
  EXPECT_LT(o.west.Term("qSunRad"), 0.9 * plain.west.Term("qSunRad"));
}

// Water evaporating from the floor of a warm room by free convection.
TEST_P(SystemTour, EvaporationFromAWaterSurface) {
  auto warm = [](qtest::RunProject& p) {
    auto* equipment = new Equipment(Model(p));
    equipment->HeatLoad(2);
    equipment->PartToAir(0.5);
    qtest::AddZoneSystem(Model(p), West(p), EquipSys, equipment, qtest::AllDay(Model(p)));
  };
  const Outcome plain = Run(warm);
  const Outcome o = Run([&](qtest::RunProject& p) {
    warm(p);
    auto* pool = new MoistureLoad(Model(p));
    pool->EvapModel(1);
    pool->Water(p.rooms.project.rooms[0].floor_element);
    qtest::AddZoneSystem(Model(p), West(p), MoistureSys, pool, qtest::AllDay(Model(p)));
  });
  EXPECT_GT(o.west.humidity, plain.west.humidity + 1e-4);
}

// General lighting switched off while the room is warm and the sun shines in.
TEST_P(SystemTour, LightingSwitchedOffWhenWarm) {
  const Outcome o = Run([](qtest::RunProject& p) {
    auto* lights = new Lighting(Model(p));
    lights->General(0.4);
    lights->GeneralLux(300);
    auto* control = new LightCtrl(Model(p));
    control->Factor(1);
    control->TempMax(5);    // warmer than this: off while the sun shines
    control->SunLimit(0);   // kW
    control->SolarLimit(100);
    qtest::AddZoneSystem(Model(p), West(p), LightSys, lights, control);
  });
  const double mean = o.west.Term("qLighting") / (24 * 5);
  EXPECT_LT(mean, 390.0);
  EXPECT_GT(mean, 100.0);  // on at night
}

// A radiator in the west zone run by the east zone's temperature.
TEST_P(SystemTour, HeatingByTheNeighboursTemperature) {
  const Outcome o = Run([](qtest::RunProject& p) {
    p.heating->Active(0);
    auto* heater = new Heating(Model(p));
    heater->MaxPower(3);
    heater->PartToAir(0.5);
    auto* control = new HeatingCtrl(Model(p));
    control->SetPoint(20);
    control->DesignTemp(-12);
    control->TeMin(30);
    control->Factor(1);
    control->Sensor(East(p));
    qtest::AddZoneSystem(Model(p), West(p), HeatSys, heater, control);
  });
  EXPECT_GT(o.west.Term("qHeating"), 0.0);
  EXPECT_EQ(o.east.Term("qHeating"), 0.0);
}

// Air from the neighbour only while it is warmer by 1 K, and only in the afternoon.
TEST_P(SystemTour, MixingWhenTheNeighbourIsWarmer) {
  const Outcome o = Run([](qtest::RunProject& p) {
    p.heating->Active(0);
    auto* heater = new Equipment(Model(p));  // warms the east zone
    heater->HeatLoad(2);
    heater->PartToAir(1);
    qtest::AddZoneSystem(Model(p), East(p), EquipSys, heater, qtest::AllDay(Model(p)));
    auto* mixing = new Mixing(Model(p));
    mixing->AirFlow(0.05);
    mixing->AirSource().SetSTEPobj(East(p));
    auto* afternoon = new DayProfile(Model(p));
    afternoon->Hour("100% 13-18");
    auto* control = new MixingCtrl(Model(p));
    control->TempDifference(1);
    control->TempLimit(40);
    control->MinOutdoorTemp(-50);
    control->HasProfile(afternoon);
    qtest::AddZoneSystem(Model(p), West(p), MixSys, mixing, control);
  });
  ASSERT_GT(o.east.topMean, o.west.topMean);
  EXPECT_GT(o.west.Term("qMixing"), 0.0);
}

// The heat pump serving the air-handling unit's heating coil.
TEST_P(SystemTour, HeatPumpForTheUnitsCoil) {
  const Outcome o = Run([](qtest::RunProject& p) {
    STEPmodel* m = Model(p);
    Fan* supply = NewFan(m, 0.1, 300);
    auto* unit = new Ventilation(m);
    unit->MaxHeatingPower(4);
    unit->HasInputFan(supply);
    auto* control = new InletCtrl(m);
    control->PartOfNomFlow(1);
    control->Te1(-10);
    control->Tinl1(22);
    control->Te2(20);
    control->Tinl2(20);
    qtest::AddZoneSystem(m, West(p), VentilationSys, unit, control);
    AddHeatPump(p, HpInlet);
  });
  EXPECT_GT(o.west.heatPump, 0.0);
  EXPECT_GT(o.west.heatPumpEl, 0.0);
}

// A glazed partition instead of the hole: less sun passes into the east zone, and the heat the
// panes absorb goes to both zones.
TEST_P(SystemTour, WindowBetweenTheZones) {
  const Outcome holed = Run([](qtest::RunProject&) {});
  const Outcome o = Run(GlazedPartition);
  ASSERT_GT(holed.east.Term("qSunRad"), 0.0);
  EXPECT_GT(o.east.Term("qSunRad"), 0.0);
  EXPECT_LT(o.east.Term("qSunRad"), holed.east.Term("qSunRad"));
  // The panes only share the sun out differently: together the zones gain what they did.
  const double before = holed.west.Term("qSunRad") + holed.east.Term("qSunRad");
  EXPECT_NEAR(o.west.Term("qSunRad") + o.east.Term("qSunRad"), before, 0.01 * before);
}

// A deep overhang and side fins shade the window.
TEST_P(SystemTour, OverhangAndFins) {
  const Outcome plain = Run([](qtest::RunProject&) {});
  const Outcome o = Run([](qtest::RunProject& p) {
    auto position = [&](double depth, double distance) {
      auto* r = new RelativePosition(Model(p));
      r->Depth(depth);
      r->Distance(distance);
      return r;
    };
    p.window->Overhang(position(1.5, 0.1));
    p.window->LeftSidefin(position(1.0, 0.1));
    p.window->RightSidefin(position(1.0, 0.1));
  });
  ASSERT_GT(plain.west.Term("qSunRad"), 0.0);
  EXPECT_LT(o.west.Term("qSunRad"), 0.9 * plain.west.Term("qSunRad"));
  EXPECT_GT(o.west.Term("qSunRad"), 0.0);
}

// Windows in the south and the north wall, both opened: the zone is aired across, on one
// level or, with the north window lower, on two.
TEST_P(SystemTour, NaturalVentilationAcrossTheZone) {
  for (double sill : {1.0, 0.2}) {
    SCOPED_TRACE(sill);
    const Outcome o = Run([&](qtest::RunProject& p) {
      STEPmodel* m = Model(p);
      fixtures::TopologyBuilder b(m);
      Face* face = b.Polygon({{3.5, 4, sill}, {1.5, 4, sill}, {1.5, 4, sill + 1.2}, {3.5, 4, sill + 1.2}});
      for (int i = 0; i < 2; ++i) b.AddSide(face, nullptr);
      auto* north = new Windoor(m);
      north->Id("North window");
      north->represented_by = face;
      north->OfType(p.window->OfType());
      north->AFrac(0.5);
      p.rooms.project.rooms[0].wall_elements[2]->includes_segments->Append(north);
      p.window->AFrac(0.5);
      p.rooms.project.building->Initialize();
      auto* venting = new Venting(m);
      venting->Natvent(1);
      venting->MaxAirChange(20);
      auto* control = new VentingCtrl(m);
      control->SetPoint(18);
      control->Factor(1);
      qtest::AddZoneSystem(m, West(p), VentingSys, venting, control);
      auto* equipment = new Equipment(m);
      equipment->HeatLoad(1.5);
      equipment->PartToAir(1);
      qtest::AddZoneSystem(m, West(p), EquipSys, equipment, qtest::AllDay(m));
    });
    EXPECT_LT(o.west.Term("qVenting"), 0.0);
  }
}

// An air-handling unit with both fans, heat recovery, both coils and a humidifier in the west
// zone, under `control`.
void AddUnit(qtest::RunProject& p, Control* control) {
  STEPmodel* m = Model(p);
  Fan* supply = NewFan(m, 0.1, 400);
  Fan* exhaust = NewFan(m, 0.1, 400);
  auto* recovery = new RecoveringUnit(m);
  recovery->MaxEffectiveness(0.7);
  recovery->MaxHeat(1);
  recovery->MaxCool(1);
  auto* unit = new Ventilation(m);
  unit->MaxHeatingPower(3);
  unit->MaxCoolingPower(-3);
  unit->MaxHumidifierOutput(2);
  unit->HasInputFan(supply);
  unit->HasOutputFan(exhaust);
  unit->HasRecoveryUnit(recovery);
  qtest::AddZoneSystem(m, West(p), VentilationSys, unit, control);
}

struct UnitControl {
  const char* name;
  std::function<Control*(qtest::RunProject&)> make;
  std::function<void(const ZoneLog&)> check = [](const ZoneLog&) {};
};

// The humidity control's band, 35 to 60 %, at the reheating set point, 18 degC: in the hours
// that the zone is held at that temperature the unit humidifies or dries the supply enough to
// keep the zone's relative humidity inside the band.
void HumidityKept(const ZoneLog& z) {
  int atSetPoint = 0;
  const std::vector<double>& top = z.Hourly("Top");
  for (std::size_t h = 1; h < top.size(); ++h) {
    if (std::fabs(top[h] - 18) > 0.1 || std::fabs(top[h - 1] - 18) > 0.1) continue;  // held there
    ++atSetPoint;
    EXPECT_GE(z.Hourly("RelHumid")[h], 35 - 1.0) << h;
    EXPECT_LE(z.Hourly("RelHumid")[h], 60 + 1.0) << h;
  }
  EXPECT_GE(atSetPoint, 5);
}

// Controls that watch another zone or a construction.
TEST_P(SystemTour, VentingByTheNeighboursTemperature) {
  const Outcome o = Run([](qtest::RunProject& p) {
    auto* venting = new Venting(Model(p));
    venting->BasicAirChange(0.5);
    venting->MaxAirChange(4);
    venting->Sensor(East(p));
    auto* control = new VentingCtrl(Model(p));
    control->SetPoint(5);  // the east zone is warmer than that most of the time
    control->Factor(1);
    qtest::AddZoneSystem(Model(p), West(p), VentingSys, venting, control);
  });
  EXPECT_LT(o.west.Term("qVenting"), 0.0);
  // The vented air leaves as it came in, at most four air changes an hour of the west zone.
  const double westVolume = 4 * 5 * 3;  // m3
  double vented = 0;
  const std::vector<double>& in = o.west.Hourly("VentIn");
  for (std::size_t h = 0; h < in.size(); ++h) {
    EXPECT_NEAR(o.west.Hourly("VentOut")[h], -in[h], 1e-4) << h;
    EXPECT_LE(in[h], 4 * westVolume / 3600 + 1e-4) << h;
    vented += in[h];
  }
  EXPECT_GT(vented, 0.0);
}

TEST_P(SystemTour, UnitWatchingOtherTemperatures) {
  const UnitControl controls[] = {
      {"night cooling by the floor's temperature",
       [](qtest::RunProject& p) -> Control* {
         auto* c = new NightCoolCtrl(Model(p));
         c->PartOfNomFlow(1);
         c->TopSetPoint(18);
         c->TopTeDif(1);
         c->TopSetpDif(1);
         c->MinInletAirTemp(10);
         c->SensorConst(p.rooms.project.rooms[0].floor_element);
         return c;
       }},
      {"zone temperature with the east zone's air as inlet",
       [](qtest::RunProject& p) -> Control* {
         auto* c = new ZoneTempCtrl(Model(p));
         c->PartOfNomFlow(1);
         c->MinAirTemp(14);
         c->MaxAirTemp(30);
         c->HeatingSetPoint(20);
         c->CoolingSetPoint(24);
         c->InletZone(East(p));
         return c;
       }},
  };
  for (const UnitControl& uc : controls) {
    SCOPED_TRACE(uc.name);
    const Outcome o = Run([&](qtest::RunProject& p) { AddUnit(p, uc.make(p)); });
    EXPECT_NE(o.west.Term("qVentilat"), 0.0);
  }
}

// The air-handling unit under each of its controls.

class UnitTour : public SystemTour {};
INSTANTIATE_TEST_SUITE_P(Options, UnitTour, kModes, ModeName);

// The supply temperature the inlet curve of both curve controls asks for: 20 degC at -10 degC
// outdoors and below, 16 degC at 20 degC and above, straight between.
double CurveInlet(double outdoor) {
  if (outdoor <= -10) return 20;
  if (outdoor >= 20) return 16;
  return 20 + (16 - 20) * (outdoor + 10) / 30;
}

// Every hour of the week (the fans move 0.1 m3/s at nominal flow).
void EachHour(const ZoneLog& z, const std::function<void(std::size_t)>& check) {
  for (std::size_t h = 0; h < z.Hourly("Top").size(); ++h) {
    SCOPED_TRACE(testing::Message() << "hour " << h);
    check(h);
  }
}

// Each control shows its own effect in the hourly log of the west zone.
TEST_P(UnitTour, EveryControlRunsTheUnit) {
  const UnitControl controls[] = {
      {"inlet curve",
       [](qtest::RunProject& p) -> Control* {
         auto* c = new InletCtrl(Model(p));
         c->PartOfNomFlow(1);
         c->Te1(-10);
         c->Tinl1(20);
         c->Te2(20);
         c->Tinl2(16);
         return c;
       },
       [](const ZoneLog& z) {
         EachHour(z, [&](std::size_t h) {
           EXPECT_NEAR(z.Hourly("InletTmp")[h], CurveInlet(z.Hourly("ExtTmp")[h]), 0.05);
           EXPECT_NEAR(z.Hourly("InVol")[h], 0.1, 1e-4);
         });
       }},
      {"humidity",
       [](qtest::RunProject& p) -> Control* {
         auto* c = new MoistureCtrl(Model(p));
         c->PartOfNomFlow(1);
         c->MinInletTemp(16);
         c->ReheatingSetPoint(18);
         c->DehumidifySetPoint(60);  // per cent
         c->HumidifySetPoint(35);
         return c;
       },
       [](const ZoneLog& z) { HumidityKept(z); }},
      {"variable volume",
       [](qtest::RunProject& p) -> Control* {
         auto* c = new VavCtrl(Model(p));
         c->MaxFactor(3);
         c->MinInletAirTemp(14);
         c->MaxInletAirTemp(30);
         c->AirSetPoint(21);
         c->CoolingSetPoint(24);
         c->Co2SetPoint(900);
         return c;
       },
       [](const ZoneLog& z) {
         // More air, up to three times the nominal flow, holds the cooling set point.
         double most = 0;
         EachHour(z, [&](std::size_t h) {
           EXPECT_LE(z.Hourly("Top")[h], 24.05);
           EXPECT_GE(z.Hourly("InVol")[h], 0.1 - 1e-4);
           EXPECT_LE(z.Hourly("InVol")[h], 0.3 + 1e-4);
           most = std::max(most, z.Hourly("InVol")[h]);
         });
         EXPECT_GT(most, 0.15);
       }},
      {"variable volume with an inlet curve",
       [](qtest::RunProject& p) -> Control* {
         auto* c = new Vav2Ctrl(Model(p));
         c->MaxFactor(3);
         c->Te1(-10);
         c->Tinl1(20);
         c->Te2(20);
         c->Tinl2(16);
         c->MinInletAirTemp(14);
         c->MaxInletAirTemp(30);
         c->AirSetPoint(21);
         c->CoolingSetPoint(24);
         c->Co2SetPoint(900);
         return c;
       },
       [](const ZoneLog& z) {
         EachHour(z, [&](std::size_t h) {
           EXPECT_NEAR(z.Hourly("InletTmp")[h], CurveInlet(z.Hourly("ExtTmp")[h]), 0.05);
           EXPECT_GE(z.Hourly("InVol")[h], 0.1 - 1e-4);
           EXPECT_LE(z.Hourly("InVol")[h], 0.3 + 1e-4);
         });
       }},
      {"night cooling",
       [](qtest::RunProject& p) -> Control* {
         auto* c = new NightCoolCtrl(Model(p));
         c->PartOfNomFlow(1);
         c->TopSetPoint(18);
         c->TopTeDif(2);
         c->TopSetpDif(1);
         c->MinInletAirTemp(12);
         c->Sensor(West(p));
         return c;
       },
       [](const ZoneLog& z) {
         // On for whole hours while the zone is warm, bringing in cooler air; off while it is
         // cool.
         int on = 0, off = 0;
         double topOn = 0, topOff = 0;
         EachHour(z, [&](std::size_t h) {
           const double v = z.Hourly("InVol")[h], top = z.Hourly("Top")[h];
           EXPECT_TRUE(std::fabs(v) < 1e-4 || std::fabs(v - 0.1) < 1e-4) << v;
           if (v > 0.05) {
             ++on;
             topOn += top;
             EXPECT_LT(z.Hourly("InletTmp")[h], top);
           } else {
             ++off;
             topOff += top;
           }
         });
         ASSERT_GT(on, 0);
         ASSERT_GT(off, 0);
         EXPECT_GT(topOn / on, topOff / off + 1);
       }},
      {"return air",
       [](qtest::RunProject& p) -> Control* {
         auto* c = new RacCtrl(Model(p));
         c->MinSupplyRatio(0.3);
         c->MinReturnRatio(0);
         c->MaxReturnRatio(0.7);
         c->SetpCo2(900);
         c->SetpHum(35);  // per cent
         c->SetpDehum(70);
         c->MinInletTemp(14);
         c->MaxInletTemp(30);
         c->SetpTemp(21);
         return c;
       },
       [](const ZoneLog& z) {
         // Return air up to 70 %, the supply between 30 % and all of the nominal flow.
         double returned = 0;
         EachHour(z, [&](std::size_t h) {
           EXPECT_GE(z.Hourly("RtnFrac")[h], -1e-6);
           EXPECT_LE(z.Hourly("RtnFrac")[h], 0.7 + 1e-6);
           EXPECT_GE(z.Hourly("InVol")[h], 0.03 - 1e-4);
           EXPECT_LE(z.Hourly("InVol")[h], 0.1 + 1e-4);
           returned += z.Hourly("RtnFrac")[h];
         });
         EXPECT_GT(returned, 0.0);
       }},
      {"water temperature",
       [](qtest::RunProject& p) -> Control* {
         auto* c = new NvvkCtrl(Model(p));
         c->VavMax(2);
         c->MinInletTemp(14);
         c->Dt(5);
         c->Setp(21);
         c->MaxWaterTemp(60);
         return c;
       },
       [](const ZoneLog& z) {
         // Up to twice the nominal flow, and only above the set point; never colder than 14 degC.
         EachHour(z, [&](std::size_t h) {
           const double v = z.Hourly("InVol")[h];
           EXPECT_GE(v, 0.1 - 1e-4);
           EXPECT_LE(v, 0.2 + 1e-4);
           if (v > 0.1 + 1e-4) {
             EXPECT_GT(z.Hourly("Top")[h], 21 - 1);
           }
           EXPECT_GE(z.Hourly("InletTmp")[h], 14 - 0.05);
         });
       }},
  };
  for (const UnitControl& uc : controls) {
    SCOPED_TRACE(uc.name);
    const Outcome o = Run([&](qtest::RunProject& p) { AddUnit(p, uc.make(p)); });
    EXPECT_NE(o.west.Term("qVentilat"), 0.0);
    uc.check(o.west);
  }
}

// A year later, with the same weather, every system gives what it gave a year before: no sum
// of the engine runs on from one hour or half hour into the next.
class YearLater : public SystemTour {
 protected:
  void Check(const Builder& add) {
    auto project = qtest::MakeRunProject(config.Path() / "project", zanfix::PatternYear(false), true);
    if (Moist(GetParam())) qtest::GiveMoistureData(*project);
    add(*project);
    qorn5 facade;
    facade.model = project->model.get();
    facade.firstYear = 2001;
    facade.extraYears = 1;
    facade.firstDay = kFirstDay - 60;  // two months warm the constructions up as a year does
    facade.lastDay = kLastDay;
    facade.sundist = GetParam() == Mode::SunPatchesAndLongWave ? 1 : 0;
    facade.longwave = GetParam() == Mode::SunPatchesAndLongWave ? 1 : 0;
    facade.longwaveSky = GetParam() == Mode::SkyPanesAndBridges ? 1 : 0;
    facade.moisture = Moist(GetParam()) ? 1 : 0;
    facade.latentHeat = GetParam() == Mode::MoistureAndLatentHeat ? 1 : 0;
    capture.Clear();
    ASSERT_TRUE(facade.Simulation()) << ::testing::PrintToString(capture.Texts());
    LogFile first, second;
    ASSERT_TRUE(first.Open(project->modelPath, 0));
    ASSERT_TRUE(second.Open(project->modelPath, 2002));
    for (const char* zone : {"West", "East"}) {
      SCOPED_TRACE(zone);
      const ZoneLog a = ReadZone(first, zone), b = ReadZone(second, zone);
      for (int i = 0; i < kTermCount; ++i)
        EXPECT_NEAR(b.q[i], a.q[i], 0.05 * std::fabs(a.q[i]) + 50.0) << kTerms[i];
      EXPECT_NEAR(b.heatPump, a.heatPump, 0.05 * std::fabs(a.heatPump) + 50.0);
    }
  }
};
INSTANTIATE_TEST_SUITE_P(Options, YearLater, kModes, ModeName);

TEST_P(YearLater, SunShadingLightingAndMixing) {
  Check([](qtest::RunProject& p) {
    STEPmodel* m = Model(p);
    GlazedPartition(p);
    ShadeAndMix(p);
    auto* lights = new Lighting(m);
    lights->General(0.2);
    auto* lightCtrl = new LightCtrl(m);
    lightCtrl->Factor(1);
    lightCtrl->TempMax(40);
    lightCtrl->SolarLimit(0.2);  // kW of sun: off above it
    qtest::AddZoneSystem(m, West(p), LightSys, lights, lightCtrl);
  });
}

TEST_P(YearLater, UnitHeatPumpFloorHeatingAndMoisture) {
  Check([](qtest::RunProject& p) {
    STEPmodel* m = Model(p);
    Fan* supply = NewFan(m, 0.1, 300);
    Fan* exhaust = NewFan(m, 0.1, 300);
    auto* recovery = new RecoveringUnit(m);
    recovery->MaxEffectiveness(0.7);
    recovery->MaxHeat(1);
    recovery->MaxCool(1);
    auto* unit = new Ventilation(m);
    unit->MaxHeatingPower(3);
    unit->MaxCoolingPower(-3);
    unit->HasInputFan(supply);
    unit->HasOutputFan(exhaust);
    unit->HasRecoveryUnit(recovery);
    auto* night = new NightCoolCtrl(m);
    night->PartOfNomFlow(1);
    night->TopSetPoint(22);
    night->TopTeDif(2);
    night->TopSetpDif(1);
    night->MinInletAirTemp(12);
    night->Sensor(East(p));
    qtest::AddZoneSystem(m, East(p), VentilationSys, unit, night);
    AddHeatPump(p, HpHeat);
    auto* floorHeater = new Heating(m);
    floorHeater->MaxPower(2);
    auto* floorCtrl = new FloorHeatCtrl(m);
    floorCtrl->SetPoint(21);
    floorCtrl->DesignTemp(-12);
    floorCtrl->TeMin(20);
    floorCtrl->Factor(1);
    floorCtrl->MaxSurfTemp(28);
    floorCtrl->Destination(p.rooms.project.rooms[0].floor_element);
    qtest::AddZoneSystem(m, West(p), HeatSys, floorHeater, floorCtrl);
    auto* load = new MoistureLoad(m);
    load->Load(0.2);
    qtest::AddZoneSystem(m, West(p), MoistureSys, load, qtest::AllDay(m));
  });
}

// The daily statistics file agrees with the hourly log: each day's heat terms and the air
// handling unit's terms are the sums of its hours, its operative temperature their mean.
TEST_P(YearLater, DailyStatisticsAgreeWithTheHourlyLog) {
  auto project = qtest::MakeRunProject(config.Path() / "project", zanfix::PatternYear(false), true);
  qtest::RunProject& p = *project;
  if (Moist(GetParam())) qtest::GiveMoistureData(p);
  STEPmodel* m = Model(p);
  ShadeAndMix(p);
  auto* inlet = new InletCtrl(m);
  inlet->PartOfNomFlow(1);
  inlet->Te1(-10);
  inlet->Tinl1(20);
  inlet->Te2(20);
  inlet->Tinl2(16);
  AddUnit(p, inlet);
  auto* lights = new Lighting(m);
  lights->General(0.2);
  auto* lightCtrl = new LightCtrl(m);
  lightCtrl->Factor(1);
  lightCtrl->TempMax(40);
  lightCtrl->SolarLimit(100);
  qtest::AddZoneSystem(m, East(p), LightSys, lights, lightCtrl);

  qorn5 facade;
  facade.model = p.model.get();
  facade.firstYear = 2001;
  facade.firstDay = kFirstDay;
  facade.lastDay = kLastDay;
  facade.sundist = GetParam() == Mode::SunPatchesAndLongWave ? 1 : 0;
  facade.longwave = GetParam() == Mode::SunPatchesAndLongWave ? 1 : 0;
  facade.moisture = Moist(GetParam()) ? 1 : 0;
  facade.latentHeat = GetParam() == Mode::MoistureAndLatentHeat ? 1 : 0;
  ASSERT_TRUE(facade.Simulation()) << ::testing::PrintToString(capture.Texts());
  LogFile log;
  StatFile stat;
  ASSERT_TRUE(log.Open(p.modelPath, 0));
  ASSERT_TRUE(stat.Open(p.modelPath, 0));
  const char* zones[2] = {"West", "East"};
  for (int day = kFromDay; day <= kLastDay; ++day) {
    ASSERT_TRUE(log.Read(day));
    ASSERT_TRUE(stat.Read(day));
    for (int z = 0; z < 2; ++z) {
      SCOPED_TRACE(std::string(zones[z]) + " day " + std::to_string(day));
      const StatZoneBlock block = stat.Block(z);
      auto hourly = [&](const char* name) {
        const std::string prefix = std::string(name) + "(" + zones[z] + ")";
        for (int i = 0; i < log.Zones(); ++i)
          if (std::strncmp(log.Entry(i).Id(), prefix.c_str(), prefix.size()) == 0) {
            double sum = 0;
            for (int h = 0; h < 24; ++h) sum += log.Parm(i, h);
            return sum;
          }
        ADD_FAILURE() << "no column " << prefix;
        return 0.0;
      };
      for (int i = 0; i < kTermCount; ++i) {
        const double h = hourly(kTerms[i]);
        EXPECT_NEAR(block.balance[i], h, 0.005 * std::fabs(h) + 1.0) << kTerms[i];
      }
      EXPECT_NEAR(block.top, hourly("TopMean") / 24, 0.01);
      const char* unitTerms[] = {"FanPow", "HtRec", "ClRec", "HtCoil", "ClCoil", "Humidif", "HumRec"};
      for (int i = 0; i < 7; ++i) {
        const double h = hourly(unitTerms[i]);
        EXPECT_NEAR(block.unit[i], h, 0.005 * std::fabs(h) + 1e-3) << unitTerms[i];
      }
    }
  }
}

}  // namespace

#pragma once
// A zone with its systems, driven by the test in place of the run control and the air solve:
// the balance is a conductance to the outdoor air (and, optionally, to one lumped wall node)
// plus whatever the control processes add.
#include <algorithm>
#include <memory>
#include <vector>

#include "qorn5/simsystem.h"
#include "qorn5/simzone.h"
#include "zanmdl/entities.h"
#include "zanmdl/weather.h"

namespace qtest {

// Weather of one hour set by the test.
class HourWeather : public Weather {
 public:
  void Set(double T, double X = 0.0, double wind = 0.0) {
    T_ = T;
    X_ = X;
    Wv_ = wind;
  }
};

// System of one kind with one component and one control, active in the hour.
inline System* MakeSystem(SysType kind, Component* comp, Control* ctl) {
  auto* s = new System;
  s->system_type = kind;
  s->has_component = comp;
  if (!s->has_schedule) s->has_schedule = new STEPaggr;
  if (ctl) {
    auto* sch = new Schedule;
    sch->has_control = ctl;
    s->has_schedule->Append(sch);
  }
  return s;
}

struct TestZone {
  ThermalZone* model = nullptr;
  std::unique_ptr<SimZone> zone;
  std::vector<std::unique_ptr<SimSystem>> systems;
  HourWeather weather;
  double UA = 50;  // W/K to the outdoor air

  explicit TestZone(const char* name = "Zone", double volume = 60, double floor = 20) {
    model = new ThermalZone;
    model->Id(name);
    zone = std::make_unique<SimZone>(model, nullptr);
    zone->volume = volume;
    zone->floorArea = floor;
    zone->dtV = 600.0 / volume;
    zone->rhoCp = zone->air.air.RhoCp();
    zone->sums = new ZoneSums;
    model->sim = zone.get();  // the building set-up binds the model zone to its engine zone
    Keep(model);
  }
  ~TestZone() {
    // Processes and entities refer to the systems; drop the zone's list first.
    zone->systems.RemoveAll();
    systems.clear();
    zone.reset();
    // Entities made outside any model belong to the test zone.
    for (STEPheader* e : orphans) delete e;
  }

  // Takes an entity that no model owns (each once).
  void Keep(STEPheader* e) {
    if (e && !e->Model() && std::find(orphans.begin(), orphans.end(), e) == orphans.end()) orphans.push_back(e);
  }
  std::vector<STEPheader*> orphans;

  SimSystem* Add(SysType kind, Component* comp, Control* ctl, int tariff = 0) {
    System* model = MakeSystem(kind, comp, ctl);
    Keep(model);
    if (model->has_schedule)
      for (STEPlist* l = model->has_schedule->first; l; l = l->next) Keep(l->value.inst);
    Keep(comp);
    Keep(ctl);
    systems.push_back(std::make_unique<SimSystem>(model, kind));
    SimSystem* s = systems.back().get();
    s->component = comp;
    s->control = ctl;
    s->tariff = tariff;
    s->active = true;
    zone->systems.Append(s, model);
    return s;
  }

  // Balance of the step before the processes: outdoor conductance, a wall node at Tmrt.
  void StartSolve(double Tout, double Tmrt, double hA = 0, double gains = 0) {
    SimZone& z = *zone;
    z.Tout = Tout;
    z.air.Tmrt = Tmrt;
    z.G = UA + hA;
    z.convGains = z.loadConvGains + z.generalLight.total;  // the step totals without sun
    z.H = UA * Tout + hA * Tmrt + gains + z.convGains;
    z.Gvent = 0;
    z.flowSum = z.co2FlowSum = 1;
    z.moistSum = z.air.air.X();
    z.co2Sum = z.air.air.Ppm();
    z.AddToAirBalance(0, 0);
  }

  // Every registered process of both lists (the mode logic belongs to the air solve).
  void RunProcesses(bool commit) {
    SimZone& z = *zone;
    for (int i = 0; i < z.heatCount; ++i) {
      const ProcEntry e = z.heatList[i];
      (z.*e.op)(e.system, commit);
    }
    for (int i = 0; i < z.coolCount; ++i) {
      const ProcEntry e = z.coolList[i];
      (z.*e.op)(e.system, commit);
    }
  }
};

}  // namespace qtest

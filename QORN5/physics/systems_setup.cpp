// Checking and binding a zone's systems before a run: air sources, sensors, mixing partners,
// water surfaces, floor-heating destinations, the central capacities of the building, the
// floor-heating plug-in and the thermostat controllers. Every gap is one message and one
// counted error.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "platform/text.h"
#include "qorn5/model_hints.h"
#include "qorn5/boundary.h"
#include "qorn5/options.h"
#include "qorn5/plugins.h"
#include "qorn5/services.h"
#include "qorn5/simwindoor.h"
#include "zone_systems.h"

using zsys::As;

namespace {

// Set-up messages, as the user reads them.
constexpr const char* kDaylightNoFactors = "DaylightCtrl: No solar light factors defined for the thermal zone";
constexpr const char* kMixingNoSource = "Mixing missing air source";
constexpr const char* kMixingItself = "Mixing from itself";
constexpr const char* kMissingAirSource = "Missing AirSource";
constexpr const char* kMissingSensor = "Missing Sensor";
constexpr const char* kMissingWater = "Missing or wrong construction repr. water";
constexpr const char* kUndefinedHeatPump = "Undefined Heat Pump";
constexpr const char* kMissingHeatPump = "Missing Heat Pump";
constexpr const char* kHeatCoolTeMin = "HeatCoolCtrl: Illegal Te Min = Design Temp";
constexpr const char* kFloorCtrlTeMin = "FloorHeatCtrl: Illegal Te Min = Design Temp";
constexpr const char* kFloorCtrlDest =
    "FloorHeatCtrl: Missing Destination, source outside the construction or area < 0.001";
constexpr const char* kFloorHtNoData = "FloorHeat: Missing data for FloorhtCtrl";
constexpr const char* kFloorHtDest =
    "FloorHeat: Missing Destination, source outside the construction or area < 0.001";
constexpr const char* kFloorHtWrongBuild = "Wrong floor heat model VexoFht.dll (mix debug/release)!";
constexpr const char* kFloorHtMissing = "Floor heat model VexoFht.dll is missing, or not registered.";
constexpr const char* kNoWindSpeed = "Natural Ventilation: Weather data has no wind speed";
// The figures written into these two messages are not derived from kHeatListSize and
// kCoolListSize, which are what SetupSystems actually compares against, so a change to either list
// size needs this text checked by hand.
constexpr const char* kTooManyHeating = "Too many heating controls in the thermal zone (at most 5)";
constexpr const char* kTooManyCooling = "Too many cooling controls in the thermal zone (at most 25)";

// Key of the program's list of thermostat controllers.
constexpr const char* kControllerList = "Software\\Kelvara\\ZanView\\FloorHtCtrl";

// Compares the whole strings ignoring case, so "Abc" matches "abc" but "Ab" fails at the length
// test. Each char is cast to unsigned char before tolower because passing a negative char value to
// tolower is undefined.
bool SameNoCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// A controller is created only when the program lists it (a subkey or a value name of the
// controller list); a project file can name any text.
bool ControllerListed(const char* progId) {
  // If the key does not exist, both name reads below fail and the function returns false, so no
  // controller is created.
  plat::SettingsKey key(plat::HKEY_CURRENT_USER, kControllerList);
  std::vector<std::string> names;
  if (key.SubkeyNames(names) == plat::SettingsResult::Ok)
    for (const auto& n : names)
      if (SameNoCase(n, progId)) return true;
  // The vector is emptied so the value names are not mixed with the subkey names already read.
  names.clear();
  if (key.ValueNames(names) == plat::SettingsResult::Ok)
    for (const auto& n : names)
      if (!n.empty() && SameNoCase(n, progId)) return true;
  return false;
}

// Schedules' controls of a system, in list order.
template <class F>
void ForEachControl(System* system, F&& f) {
  // A null system or a system without a schedule list calls f zero times.
  if (!system || !system->has_schedule) return;
  for (STEPlist* l = system->has_schedule->first; l; l = l->next) {
    auto* s = As<Schedule>(l->value.inst);
    // List entries that are not schedules, and schedules without a control, are skipped here
    // without a message; CheckSystem is what reports them.
    if (s && s->has_control) f(s->has_control);
  }
}

// The side of a construction that faces this zone.
SimFaceSide* ZoneSideOf(const SimZone& zone, Construction* c) {
  if (!c) return nullptr;
  // Linear search in which the first side whose face wraps c wins. A construction that does not
  // face this zone gives nullptr, which every caller reports as a missing destination.
  for (SimNode* n : Nodes(zone.sides)) {
    auto* side = static_cast<SimFaceSide*>(n->obj);
    if (side && side->construction && side->construction->construction == c) return side;
  }
  return nullptr;
}

// Processes a control can register in one hour: {heating list, cooling list}.
void ProcessCount(int kind, Control* c, int& heat, int& cool) {
  // Both outputs are zeroed first, so a null control or an unlisted kind/type pair counts as no
  // process.
  heat = cool = 0;
  if (!c) return;
  // Each list gets 0 or 1 per control. SetupSystems takes the maximum over one system's controls,
  // so a HeatSys with three HeatingCtrl schedules still counts as one heating entry.
  switch (kind) {
    case HeatSys:
      if (c->Type() == HeatingCtrl::kType) heat = 1;
      if (c->Type() == FloorHeatCtrl::kType) heat = cool = 1;  // by the sign of max_power
      break;
    case CoolSys:
      if (c->Type() == HeatingCtrl::kType || c->Type() == FanCoilCtrl::kType) cool = 1;
      break;
    case LightSys:
      if (c->Type() == LightCtrl::kType) cool = 1;
      break;
    case VentingSys:
      if (c->Type() == VentingCtrl::kType) cool = 1;
      break;
    case VentilationSys:
      if (c->Type() == ZoneTempCtrl::kType || c->Type() == VavCtrl::kType || c->Type() == Vav2Ctrl::kType)
        heat = cool = 1;
      break;
    default:
      break;
  }
}

}  // namespace

// Find-or-insert. An entry matches by partner pointer when one is given, otherwise by item, and a
// repeat call returns the existing entry with its air left unchanged. New entries go at the head
// of the list. All entries are owned by this zone and freed in RemoveMixing.
MixEntry* SimZone::AddMixPartner(SimObject* partner, STEPheader* item, Kappa* partnerAir) {
  for (MixEntry* e = mixing; e; e = e->next)
    if ((partner && e->partner == partner) || (!partner && item && e->partnerItem == item)) return e;
  auto* e = new MixEntry;
  e->partner = partner;
  e->partnerItem = item;
  e->air = partnerAir;
  e->next = mixing;
  mixing = e;
  return e;
}

// Only an entry whose partnerItem equals item is updated; when no entry matches, g is dropped
// silently.
void SimZone::AddMixIn(STEPheader* item, double g) {
  for (MixEntry* e = mixing; e; e = e->next)
    if (e->partnerItem == item) {
      e->gIn += g;
      return;
    }
}

// The entry is created if it is missing, so repeated calls accumulate: 0.2 then 0.3 leaves gOut at
// 0.5.
void SimZone::AddMixOut(SimZone* partner, double g) {
  if (!partner) return;
  AddMixPartner(partner, partner->zone, &partner->air)->gOut += g;
}

// Frees every entry. mixSourceAir is also cleared so that a source from a previous setup is not
// kept when no mixing system binds this time.
void SimZone::RemoveMixing() {
  while (mixing) {
    MixEntry* e = mixing;
    mixing = e->next;
    delete e;
  }
  mixSourceAir = nullptr;
}

// Returns the number of messages shown, or 0 for a null system. Each report ends the wait cursor
// first so that the message is visible.
int SimZone::CheckSystem(plat::WindowHandle window, System* system) {
  if (!system) return 0;
  int count = 0;
  auto report = [&](const std::string& text) {
    EndAppWaitCursor();
    ShowMessage(window, text, system);
    ++count;
  };
  // A venting system with natural ventilation gives the zone its ventilation class.
  if (system->SystemType() == VentingSys) {
    // natVentType is first taken from the zone's own condition. Only natvent values 2 to 5
    // override it; any other positive value keeps the zone's value.
    if (auto* v = As<Venting>(system->has_component); v && v->natvent > 0) {
      if (zone) natVentType = zone->NatVentCond();
      SunradModel* weather = SolarModel();
      // A weather model whose Ex() is 0 counts as having no wind speed. This is reported, but the
      // ventilation class is still set.
      if (weather && weather->Ex() == 0) report(kNoWindSpeed);
      switch (v->natvent) {
        case 2: natVentType = 2; break;
        case 3: natVentType = 4; break;
        case 4: natVentType = 5; break;
        case 5: natVentType = 6; break;
        default: break;
      }
    }
  }
  // A heating unit gives heat: a negative or infinite capacity would cool the zone it heats.
  if (auto* h = As<Heating>(system->has_component); h && !(h->MaxPower() >= 0 && std::isfinite(h->MaxPower())))
    report(plat::Format("Value out of range: heating capacity (max_power) %g (0 or more)", h->MaxPower()));
  // A set point no room is held at would drive the plant without end.
  if (system->SystemType() == HeatSys || system->SystemType() == CoolSys)
    ForEachControl(system, [&](Control* c) {
      // An empty text means the set point is acceptable. A non-empty one is counted and also marks
      // the whole building as not ready.
      if (const std::string why = qorn5hints::SetPointProblem(c, system->SystemType() == CoolSys); !why.empty()) {
        report(why);
        if (building) building->modelNotReady = true;
      }
    });
  // Every schedule needs a control that can be active and a time definition that selects
  // something.
  bool anySchedule = false;
  // Each schedule is checked on its own, so one schedule can add two messages: one for its control
  // and one for its time definition.
  if (system->has_schedule)
    for (STEPlist* l = system->has_schedule->first; l; l = l->next) {
      auto* s = As<Schedule>(l->value.inst);
      if (!s) continue;
      anySchedule = true;
      if (!s->has_control) {
        report(qorn5hints::NoScheduleControl(zone, system));
      } else if (auto* dp = As<DayProfile>(s->has_control); dp && !dp->Active()) {
        report(plat::Format("DayProfile '%s' never active", dp->Id()));
      }
      if (!s->has_time_definition) {
        report(qorn5hints::NoScheduleTime(zone, system));
      } else {
        // A stale time definition is re-initialised before Active() is asked, so the answer
        // reflects its current data.
        if (s->has_time_definition->stale) s->has_time_definition->InitTc();
        if (!s->has_time_definition->Active())
          report(plat::Format("TimeDefinition '%s' never active", s->has_time_definition->Id()));
      }
    }
  // An empty list, or a list holding no Schedule entries, gives exactly one message.
  if (!anySchedule) report(qorn5hints::NoSchedule(zone, system));
  return count;
}

// sideIndex & 1 picks one of the face's two per-side slots; for example, sideIndex 3 gives k = 1.
// The zone keeps raw pointers into the face's arrays, so the face must outlive their use.
void SimZone::SetFloorSide(SimFace* face, SimFaceSide* side) {
  const int k = side->sideIndex & 1;
  floorFlux = &face->qImp[k];
  floorPower = &face->pOverride[k];
  floorSideArea = side->area;
}

// Binds one system to this zone according to its kind and returns the number of counted errors.
// Messages whose text starts with "@" are shown but not counted.
int SimZone::BindSystem(plat::WindowHandle window, SimSystem* sim) {
  System* system = sim ? sim->system : nullptr;
  if (!system) return 0;
  int count = 0;
  auto report = [&](const char* text, STEPheader* item) {
    EndAppWaitCursor();
    ShowMessage(window, text, item);
    ++count;
  };
  Component* comp = system->has_component;
  // Without a building the time step defaults to 1800 s.
  const double dt = building ? building->dt : 1800.0;

  // Heating and cooling controls (HeatingCtrl and FloorHeatCtrl).
  auto controlChecks = [&](Control* control) {
    // A te_min equal to design_temp (within 1e-5) is reported, but the sensor is still bound, to
    // nullptr when the control has no sensor.
    if (auto* hc = As<HeatingCtrl>(control)) {
      if (std::fabs(hc->te_min - hc->design_temp) < 1e-5) report(kHeatCoolTeMin, hc);
      hc->SetSensor(hc->sensor ? hc->sensor->sim : nullptr);
      return;
    }
    auto* fc = As<FloorHeatCtrl>(control);
    if (!fc) return;
    if (std::fabs(fc->te_min - fc->design_temp) < 1e-5) report(kFloorCtrlTeMin, fc);
    const char* progId = fc->prog_id.c_str();
    // The plug-in controller is made at most once per SimSystem. It is skipped for an empty progId
    // or when htCtrl is already set.
    if (progId[0] && !sim->htCtrl) {
      plat::CLSID clsid;
      IHtCtrl* ctrl = nullptr;
      bool listed = ControllerListed(progId);
      // Only a progId the program lists is resolved and created. If resolution or creation fails,
      // ctrl stays null and the built-in control is used; that message is not counted as an error.
      if (listed && plat::SUCCEEDED(plat::AfxGetClassIDFromString(progId, &clsid)))
        plat::CoCreateInstance(clsid, nullptr, plat::CLSCTX_INPROC_SERVER, IID_IHtCtrl,
                               reinterpret_cast<void**>(&ctrl));
      if (ctrl) {
        sim->htCtrl = ctrl;
        // The context is kept in sim->context. Init's return value becomes the resistance
        // preferred further down.
        auto* ctx = new HtCtrlContext{};
        ctx->clock = Clock();
        ctx->setPoint = fc->set_point;
        ctx->maxSurfTemp = fc->max_surf_temp;
        ctx->zoneName = zone ? zone->Id() : "";
        sim->context = ctx;
        sim->ctrlResistance = ctrl->Init(ctx);
        ShowMessage(window, std::string("@FloorHeatCtrl: ") + progId, fc);
      } else {
        ShowMessage(window,
                    std::string("@FloorHeatCtrl: ") + progId +
                        (listed ? " could not be created" : " is not a registered controller") +
                        ", built-in control used",
                    fc);
      }
    }
    // Destination side and source.
    SimFaceSide* side = ZoneSideOf(*this, fc->destination);
    // The destination must face this zone and have an area above 0.001; every failure in this
    // block ends in the single kFloorCtrlDest report.
    bool ok = side && side->area > 0.001;
    if (ok) {
      fc->SetDest(side);
      SimFace* face = side->construction;
      // With layer 0 or below no source is placed, and only the surface temperature and side
      // pointers are bound.
      if (fc->layer > 0) {
        LayerRec rec;
        // The bound check comes first, so FindLayer is never asked for a layer index at or beyond
        // layerCount.
        ok = fc->layer < face->layerCount && face->FindLayer(side->sideIndex, fc->layer, rec);
        if (ok) {
          char line[160];
          std::snprintf(line, sizeof line, "@%s-FloorHeatCtrl: Destination node %d", zone ? zone->Id() : "",
                        rec.lastNode + 1);
          ShowMessage(window, line, fc);
          // The controller's resistance is used when it is at least 1e-5, otherwise the project's
          // rs. For example, a plug-in that returned 0 falls back to fc->rs.
          double Rs = sim->ctrlResistance >= 1e-5 ? sim->ctrlResistance : fc->rs;
          ok = face->PlaceSource(side->sideIndex, this, rec, fc->l, fc->ls, dt, Rs, 1);
        }
      }
      if (ok) {
        // The source temperature of a face is set only once, by the first binder. It falls back to
        // the side's surface temperature, and stays null if the side has none.
        if (!face->src.sourceTemp) face->src.sourceTemp = face->Ts(side->sideIndex) ? face->Ts(side->sideIndex)->pT() : nullptr;
        floorSrcTemp = face->src.sourceTemp;
        SetFloorSide(face, side);
      }
    }
    if (!ok) report(kFloorCtrlDest, fc);
  };

  switch (sim->kind) {
    case LightSys: {
      // Only the first DaylightCtrl of the system is checked; later ones are ignored.
      bool checked = false;
      ForEachControl(system, [&](Control* c) {
        if (checked || c->Type() != DaylightCtrl::kType) return;
        checked = true;
        bool any = false;
        for (SimNode* n : Nodes(outerWindoors)) {
          auto* w = static_cast<SimWindoor*>(n->obj);
          // One positive factor among the three, on any outer windoor, is enough; both loops stop
          // at the first one.
          for (LightFactorNode* f = w ? w->lightFactors : nullptr; f && !any; f = f->next)
            any = f->factor && (f->factor->sf1 > 0 || f->factor->sf2 > 0 || f->factor->sf3 > 0);
          if (any) break;
        }
        if (!any) report(kDaylightNoFactors, system);
      });
      break;
    }
    case MixSys: {
      auto* mix = As<Mixing>(comp);
      STEPheader* src = mix ? mix->air_source.GetSTEPobj() : nullptr;
      if (!src) {
        // The message is attached to the mixing component when there is one, otherwise to the
        // system.
        report(kMixingNoSource, mix ? static_cast<STEPheader*>(mix) : system);
        break;
      }
      // A room source is looked up as a virtual zone. An unlinked virtual zone gives a one-sided
      // entry using that zone's air, while a linked one continues below as the linked zone's
      // thermal zone.
      if (auto* room = As<Room>(src)) {
        SimVirtualZone* vz = building ? building->FindVirtualZone(room) : nullptr;
        if (!vz) break;
        if (!vz->link) {
          mixSourceAir = AddMixPartner(nullptr, room, vz->Air())->air;
          break;
        }
        // A link that is not a SimZone casts to null and is then dropped without a message.
        auto* linked = dynamic_cast<SimZone*>(vz->link);
        if (linked == this) {
          report(kMixingItself, zone);
          break;
        }
        if (!linked) break;
        src = linked->zone;
      }
      auto* tz = As<ThermalZone>(src);
      SimZone* partner = tz ? tz->sim : nullptr;
      if (!partner) break;
      if (partner == this) {
        report(kMixingItself, zone);
        break;
      }
      // Both zones get an entry, so this zone records the partner as its source and the partner
      // records this zone. The lookup in AddMixPartner keeps two zones that name each other from
      // getting duplicate entries.
      mixSourceAir = AddMixPartner(partner, partner->zone, &partner->air)->air;
      partner->AddMixPartner(this, zone, &air);
      break;
    }
    case HeatSys: {
      if (auto* h = As<Heating>(comp); h && h->central && building) {
        // unit 1 scales by floor area in thousands. For example, floorArea 200 and max_power 50
        // give u = 0.2, which adds 1000 * 10 = 10000. fabs keeps a negative value from lowering
        // the total.
        double u = h->unit == 1 ? floorArea / 1000.0 : 1.0;
        building->designHeating += 1000.0 * std::fabs(u * h->max_power);
      }
      ForEachControl(system, controlChecks);
      break;
    }
    case CoolSys: {
      if (auto* c = As<Cooling>(comp); c && building) {
        if (c->central) {
          double u = c->unit == 1 ? floorArea / 1000.0 : 1.0;
          building->designCooling += 1000.0 * std::fabs(u * c->max_power);
        }
        // Every cooling component caps the limit at 5.0, central or not; because min is used,
        // later calls can only lower it.
        building->coolingSupplyLimit = std::min(building->coolingSupplyLimit, 5.0);
      }
      ForEachControl(system, controlChecks);
      break;
    }
    case VentingSys: {
      if (auto* v = As<Venting>(comp)) v->SetSensor(v->sensor ? v->sensor->sim : nullptr);
      break;
    }
    case VentilationSys: {
      auto* v = As<Ventilation>(comp);
      if (!v) break;
      SimZone* source = nullptr;
      if (v->air_source) {
        source = v->air_source->sim;
        // An air_source that is set but not bound is reported; the unit is still set up below,
        // with no source air.
        if (!source) report(kMissingAirSource, system);
      }
      // The VentUnit is created once per zone and its fields are overwritten on each bind, so the
      // last ventilation system bound in a zone is the one it holds.
      if (!unit) unit = new VentUnit;
      unit->component = v;
      unit->zoneAir = &air.air;
      unit->sourceAir = source ? &source->air.air : nullptr;
      unit->nominalFlowFactor = 1.0;
      // Called only after every unit field above has been set.
      RefreshSource();
      if (building) {
        if (v->central_cool) {
          building->designCooling += 1000.0 * std::fabs(v->max_cooling_power);
          building->coolingSupplyLimit = std::min(building->coolingSupplyLimit, v->surface_temp);
        }
        if (v->central_heat) building->designHeating += 1000.0 * std::fabs(v->max_heating_power);
      }
      ForEachControl(system, [&](Control* c) {
        if (auto* nc = As<NightCoolCtrl>(c)) {
          double* watched = nullptr;
          // With no sensor the zone's own operative temperature is watched. A sensor whose zone is
          // not bound leaves watched null, which is reported.
          if (!nc->sensor) {
            watched = &air.Top;
          } else if (SimZone* sz = nc->sensor->sim) {
            watched = nc->sensor_const ? ConstructionTempNearZone(nc->sensor, nc->sensor_const, sz) : &sz->air.Top;
          }
          nc->SetSensor(watched);
          if (!watched) report(kMissingSensor, nc);
        } else if (auto* zc = As<ZoneTempCtrl>(c)) {
          // An unset inlet zone binds nullptr without a message; only one that is set but not
          // bound is reported.
          zc->SetInletZone(zc->inlet_zone ? zc->inlet_zone->sim : nullptr);
          if (zc->inlet_zone && !zc->inlet_zone->sim) report(kMissingSensor, zc);
        }
      });
      break;
    }
    case MoistureSys: {
      auto* ml = As<MoistureLoad>(comp);
      // Evaporation models below 1 need no water surface, so nothing is bound or checked.
      if (!ml || ml->evap_model < 1) break;
      SimFaceSide* side = ZoneSideOf(*this, ml->water);
      if (side)
        ml->SetWater(side->construction, side->sideIndex);
      else
        report(kMissingWater, system);
      break;
    }
    case FloorhtSys: {
      auto* fh = As<FloorHt>(comp);
      ForEachControl(system, [&](Control* c) {
        auto* fc = As<FloorHtCtrl>(c);
        if (!fc) return;
        // Heat data is required, while cool data is optional and skipped when null.
        if (!fc->heat_data) {
          report(kFloorHtNoData, fc);
          return;
        }
        for (FhtData* d : {fc->heat_data, fc->cool_data}) {
          if (!d) continue;
          ThermalZone* s = d->GetSensor();
          // Each data set uses its sensor's zone when that zone is bound, and this zone otherwise.
          d->SetZone(s && s->sim ? s->sim : this);
        }
      });
      // The controls above are bound even when the component is missing.
      if (!fh) break;
      SimFaceSide* side = ZoneSideOf(*this, fh->destination);
      SimFace* face = side ? side->construction : nullptr;
      if (!side || side->area <= 0.001) {
        report(kFloorHtDest, fh);
        break;
      }
      fh->face = face;
      int node = -1;
      if (fh->layer > 0) {
        LayerRec rec;
        if (fh->layer >= face->layerCount || !face->FindLayer(side->sideIndex, fh->layer, rec)) {
          report(kFloorHtDest, fh);
          break;
        }
        // node stays -1 when no layer is given. That value is also what the node remap after Init
        // compares against.
        node = rec.lastNode;
        char line[200];
        std::snprintf(line, sizeof line, "@%s(%s) FloorHeat: Destination node %d", zone ? zone->Id() : "",
                      fh->destination->Id(), node + 1);
        ShowMessage(window, line, fh);
        face->PlaceSource(side->sideIndex, this, rec, 0, 0, dt, 0, 2);
      }
      if (!face->src.sourceTemp && face->Ts(side->sideIndex)) face->src.sourceTemp = face->Ts(side->sideIndex)->pT();
      floorSrcTemp = face->src.sourceTemp;
      SetFloorSide(face, side);

      // The plug-in slot is shared by all zones, so it is created once. A failed attempt leaves it
      // null, and the next zone that binds floor heating tries again.
      IFloorht*& plugIn = FloorHeatPlugIn();
      if (!plugIn) {
        std::string progId = ReadRegistryString("FloorHeating", "progID");
        plat::CLSID clsid;
        IFloorht* created = nullptr;
        if (!progId.empty() && plat::SUCCEEDED(plat::AfxGetClassIDFromString(progId, &clsid)))
          plat::CoCreateInstance(clsid, nullptr, plat::CLSCTX_INPROC_SERVER, IID_IFloorht,
                                 reinterpret_cast<void**>(&created));
        // A plug-in whose CheckBuild returns 0 is reported, released and not kept.
        if (created && created->CheckBuild(reinterpret_cast<void*>(EngineMainWindow())) == 0) {
          report(kFloorHtWrongBuild, nullptr);
          created->Release();
          created = nullptr;
        }
        plugIn = created;
        if (plugIn) ShowMessage(window, "@FloorHeat: " + progId, fh);
      }
      if (!plugIn) {
        report(kFloorHtMissing, nullptr);
        break;
      }
      int moved = node;
      // A non-zero return from Init counts as an error without a message. The plug-in may change
      // moved; for example, node 4 moved to 5 rewrites every source node entry of 4 to 5.
      if (plugIn->Init(fh, face, dt, side->area, Options().initialTemp, &moved, Options().moisture ? 1 : 0) != 0)
        ++count;
      if (moved != node)
        for (int& n : face->src.node)
          if (n == node) n = moved;
      break;
    }
    case HeatPumpSys: {
      auto* hp = As<HeatPump>(comp);
      if (!hp) {
        report(kMissingHeatPump, nullptr);
      } else if (!hp->heating || !hp->dhw) {
        report(kUndefinedHeatPump, hp);
      } else {
        hp->heating->owner = hp;
        hp->dhw->owner = hp;
        if (building) building->hasHeatPump = true;
      }
      break;
    }
    default:
      break;
  }
  return count;
}

// Mixing is cleared first so that each run rebuilds it from the current systems. Every system is
// bound, and its errors are added to count.
bool SimZone::SetupSystems(SimBuilding* b) {
  if (b) building = b;
  RemoveMixing();
  const plat::WindowHandle window = EngineMainWindow();
  int count = 0;
  int heatMax = 0, coolMax = 0;
  for (SimNode* n : Nodes(systems)) {
    auto* s = static_cast<SimSystem*>(n->obj);
    if (!s || !s->system) continue;
    count += BindSystem(window, s);
    int h = 0, c = 0;
    // Within one system the maximum over its controls is taken, and these maxima are summed across
    // systems; for example, three heating systems, each with a HeatingCtrl, give heatMax 3.
    ForEachControl(s->system, [&](Control* ctl) {
      int hh, cc;
      ProcessCount(s->kind, ctl, hh, cc);
      h = std::max(h, hh);
      c = std::max(c, cc);
    });
    heatMax += h;
    coolMax += c;
  }
  // The process lists are fixed; a zone that could overflow them is refused here.
  if (heatMax > kHeatListSize || coolMax > kCoolListSize) {
    EndAppWaitCursor();
    // Each overflowing list adds one message and one error to the count.
    if (heatMax > kHeatListSize) ShowMessage(window, kTooManyHeating, zone), ++count;
    if (coolMax > kCoolListSize) ShowMessage(window, kTooManyCooling, zone), ++count;
  }
  // errors accumulates across calls, while the return value reflects only this call.
  errors += count;
  // Ended again because the run may have shown no message at all.
  EndAppWaitCursor();
  return count == 0;
}

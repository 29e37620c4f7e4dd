// Hourly loads of a zone (people, equipment, lighting, moisture, infiltration, mixing, fixed
// heating), the registration of the step processes and the room-side control laws: heating,
// cooling, lighting control and venting.
#include <cstdio>
#include <string>

#include "qorn5/boundary.h"
#include "qorn5/options.h"
#include "qorn5/plugins.h"
#include "qorn5/services.h"
#include "zone_systems.h"

using zsys::AddTariff;
using zsys::As;

namespace {

constexpr double kLatentHeat = 2258000.0;  // J/kg of evaporation

// Gives the lamp's exhaust part only while the zone has a unit whose extract flow exceeds 1e-4;
// otherwise it returns 0, so all of the lighting heat stays in the room. Callers must pass a
// non-null lamp.
double ExhaustShare(const SimZone& z, const Lighting* l) {
  return z.unit && z.unit->extractFlow > 1e-4 ? l->exhaust_part : 0.0;
}

// Maps a light fraction h (0..1) to a power fraction. Type 1 uses a quadratic in percent, and
// gives 0.27914 at h=0. Every other type is linear above a 0.1 cut-off: h=0.5 gives 0.55, while
// h=0.05 gives 0.
double DimmingCurve(int type, double h) {
  if (type == 1) return (1.25296 - 0.00532 * 100.0 * h) * 100.0 * h * 0.01 + 0.27914;
  return h < 0.1 ? 0.0 : 0.9 * h + 0.1;
}

}  // namespace

// Appends in registration order to a fixed-size list. When the list is full it shows a message and
// returns false, and the control is dropped for the hour. SetupSystemsHour empties the list at the
// start of each hour.
bool SimZone::RegisterHeating(double setPoint, SimSystem* system, ZoneProcess op) {
  if (heatCount >= kHeatListSize) {
    ShowMessage(EngineMainWindow(), std::string("@Heating list full, control ignored: ") + (zone ? zone->Id() : ""),
                system ? system->system : nullptr);
    return false;
  }
  heatList[heatCount++] = ProcEntry{setPoint, system, op};
  return true;
}

// Works like RegisterHeating, but fills the cooling list that the cooling, lighting and venting
// controls share.
bool SimZone::RegisterCooling(double setPoint, SimSystem* system, ZoneProcess op) {
  if (coolCount >= kCoolListSize) {
    ShowMessage(EngineMainWindow(), std::string("@Cooling list full, control ignored: ") + (zone ? zone->Id() : ""),
                system ? system->system : nullptr);
    return false;
  }
  coolList[coolCount++] = ProcEntry{setPoint, system, op};
  return true;
}

void SimZone::SetupSystemsHour(Weather* w, int h) {
  // The windows' U values may have moved with their shutters.
  bridgesHeld = false;
  // 1. The hour's records.
  loadConvGains = loadRadGains = 0;
  // Each hour's records start empty, because the loop below adds into them across all active
  // systems.
  fixedHeating.Clear();
  equipment.Clear();
  taskLighting.Clear();
  generalLight.Clear();
  peopleHeat = xPeople = co2People = xLoad = 0;
  lightFraction = elecIllum = lightExhaust = 0;
  Ginf = 0;
  hourXVentilat = hourXVenting = hourXInfilt = 0;
  ventFrac = innerPressure = 0;
  if (unit) {
    unit->nomSupply = unit->nomExtract = unit->supplyFlow = unit->extractFlow = 0;
    // A unit without a schedule in this hour draws no power either.
    for (double& p : unit->power) p = 0;
  }
  // These pointers and the flags are chosen again during the loop. Systems OR kBoth into the flags
  // when their control needs more than this zone.
  co2Venting = floorHeating = heatPump = nullptr;
  flags = kDecide;
  heatCount = coolCount = 0;
  rerunHeating = false;
  // Evaporation fluxes are cleared on every side of the zone, and the moisture systems rewrite
  // only the face they evaporate from.
  for (SimNode* n : Nodes(sides)) {
    auto* side = static_cast<SimFaceSide*>(n->obj);
    if (side && side->construction) {
      side->construction->evapFlux[side->sideIndex & 1] = 0;
      side->construction->src.plugInCtrl = nullptr;
    }
  }
  // A new hour releases the DayUser latch. Calling again for the same hour keeps it, so lights a
  // user switched on stay on through that hour.
  if (h != hour) dayUserHour = -1;
  weather = w;
  hour = h;
  const double TextOut = w ? w->T() : Tout;
  const double wind = w ? w->Wv(0.0) : 0.0;
  // With both options on, the people's latent heat is left out of the gains (L is 0), while the
  // moisture they release is still counted.
  const bool latentInWalls = Options().moisture && Options().latentHeat;

  // 2. The active systems by kind.
  for (SimNode* n : Nodes(systems)) {
    auto* s = static_cast<SimSystem*>(n->obj);
    if (!s || !s->active) continue;
    // The low three bits of the tariff select one of eight tariff classes.
    const int cls = s->tariff & 7;
    Component* comp = s->component;
    Control* ctl = s->control;
    switch (s->kind) {
      case EquipSys: {
        auto* e = As<Equipment>(comp);
        if (!e) break;
        // Power in W from the profile percent and the load in kW. For example, 80% of 0.5 kW gives
        // 400 W; with part_to_air 0.6 that is 240 W convective and 160 W radiant. The record is
        // rebuilt each time, so it holds the last equipment system, while the gains add up over
        // all of them.
        double P = zsys::ProfilePct(ctl, h) * 0.01 * 1000.0 * e->heat_load;
        loadConvGains += P * e->part_to_air;
        loadRadGains += P * (1.0 - e->part_to_air);
        equipment.Clear();
        equipment.total = P;
        equipment.tariff[cls] = P;
        equipment.cls = cls;
        break;
      }
      case PeopSys: {
        auto* p = As<PeopleLoad>(comp);
        if (!p) break;
        double f = zsys::ProfilePct(ctl, h) * 0.01;
        // Sensible heat is split half convective and half radiant, and latent heat goes wholly to
        // the air. For example, S=800 and L=400 give 800 W convective and 400 W radiant.
        double S = 1000.0 * f * p->PersonHeat();
        double L = latentInWalls ? 0.0 : 1000.0 * f * p->PersonLatHeat();
        peopleHeat = S + L;
        xPeople = f * p->PersonMoist();
        co2People = f * p->PersonCO2();
        loadConvGains += S / 2 + L;
        loadRadGains += S / 2;
        break;
      }
      case LightSys: {
        auto* l = As<Lighting>(comp);
        if (!l) break;
        auto* lc = As<LightCtrl>(ctl);
        auto* dc = As<DaylightCtrl>(ctl);
        if (!lc && !dc) break;
        // Task lighting runs at full power whatever the control does, and is split half and half
        // between air and radiation.
        double Pt = 1000.0 * l->task;
        AddTariff(taskLighting, cls, Pt);
        loadConvGains += Pt / 2;
        loadRadGains += Pt / 2;
        double e = ExhaustShare(*this, l);
        if (dc) {
          double D = daylight[0], L = dc->daylight_level, hf = 0;
          // The general light is only recomputed while daylight falls short of the level, or while
          // the user latch holds for this hour. Otherwise hf stays 0 and the lights are off.
          if (D <= L || dayUserHour == h) {
            double s = L - D;
            // Continuous fraction = shortfall / general_lux, clipped to 0..1. Lamps under 10 lux
            // count as fully needed.
            auto cont = [&] { return l->general_lux < 10 ? 1.0 : (s / l->general_lux < 0 ? 0.0 : std::min(1.0, s / l->general_lux)); };
            switch (dc->has_control_form) {
              case DayCont: hf = cont(); break;
              case DayUser: hf = 1; dayUserHour = h; break;
              default: {
                // Stepped forms round the continuous fraction up to k steps. For example, k=3 and
                // cont 0.4 give ceil(1.2)/3 = 0.667. On/off gives 1 for any shortfall, and any
                // unlisted form uses 4 steps.
                int k = dc->has_control_form == DayOnOff ? 1 : dc->has_control_form == DayStep2 ? 2
                        : dc->has_control_form == DayStep3 ? 3 : 4;
                hf = std::ceil(k * cont()) / k;
                break;
              }
            }
          }
          lightFraction = hf;
          // switch_off is in percent. For example, switch_off 20 and hf 0.15 turn the lights off,
          // and then neither power nor illuminance is counted.
          bool off = dc->switch_off > 100.0 * hf;
          double P = off ? 0.0 : DimmingCurve(l->light_type, hf) * 1000.0 * l->general;
          elecIllum += (off ? 0.0 : hf) * l->general_lux;
          // Only half of the non-exhaust power is booked to the room record, while the exhaust
          // part e*P goes to lightExhaust.
          AddTariff(generalLight, cls, (1.0 - e) * P / 2);
          lightExhaust += e * P;
        } else {
          // The control's solar limit wins when it is set. At or above that limit, or below 0.01
          // kW of power, the lights stay off with zero shares. The shares are kept on the system
          // so that LightingProcess can take them back.
          double d = lc->solar_limit > 1e-5 ? lc->solar_limit : l->daylight_limit;
          s->lightConvShare = s->lightExhaustShare = 0;
          if (transmitted / 1000.0 >= d || lc->factor * l->general < 0.01) break;
          double P = 1000.0 * lc->factor * l->general;
          s->lightConvShare = (1.0 - e) * P / 2;
          s->lightExhaustShare = e * P;
          AddTariff(generalLight, cls, s->lightConvShare);
          lightExhaust += s->lightExhaustShare;
          // Registered as a cooling control so the lights can be switched off when the room
          // overheats.
          RegisterCooling(lc->temp_max, s, &SimZone::LightingProcess);
        }
        break;
      }
      case MixSys: {
        auto* mix = As<Mixing>(comp);
        auto* mc = As<MixingCtrl>(ctl);
        // Mixing needs the source air, a source object and an outdoor temperature at or above the
        // control's minimum.
        if (!mix || !mc || !mixSourceAir) break;
        STEPheader* src = mix->air_source.GetSTEPobj();
        if (!src || TextOut < mc->min_outdoor_temp) break;
        // The list entry of the source: a room node by the room, a zone by its thermal zone.
        MixEntry* entry = nullptr;
        // A source is matched either directly by its item or by its partner's item.
        for (MixEntry* m = mixing; m && !entry; m = m->next)
          if (m->partnerItem == src || (m->partner && m->partner->item == src)) entry = m;
        // For a room source with no direct match, the entry is found through the link of the
        // room's virtual zone.
        if (!entry && As<Room>(src) && building)
          if (SimVirtualZone* vz = building->FindVirtualZone(src))
            if (vz->link)
              for (MixEntry* m = mixing; m && !entry; m = m->next)
                if (m->partner == vz->link) entry = m;
        if (!entry || !entry->air) break;
        const double Ttop = air.air.T();
        // A difference within ±1e-4 mixes without conditions. A positive difference mixes only
        // warmer air into a zone below the limit: difference 2, air 20, source 23 and limit 22
        // mix. A negative difference only brings in colder air while the zone is above the limit.
        if (std::fabs(mc->temp_difference) >= 1e-4) {
          double Ts = mixSourceAir->air.T();
          if (mc->temp_difference > 0 && !(Ts > Ttop + mc->temp_difference && Ttop < mc->temp_limit)) break;
          if (mc->temp_difference < 0 && !(Ts < Ttop + mc->temp_difference && Ttop > mc->temp_limit)) break;
        }
        // A factor below 0.01 counts as 1. The flow becomes a conductance q*rhoCp, which is added
        // to this side and, for a partner zone, booked there as outflow.
        double q = (mc->factor < 0.01 ? 1.0 : mc->factor) * mix->air_flow;
        if (mc->has_profile) q *= mc->has_profile->Profile(h) * 0.01;
        entry->gIn += q * rhoCp;
        if (entry->partner && entry->partner->type == kSimZone)
          static_cast<SimZone*>(entry->partner)->AddMixOut(this, q * rhoCp);
        break;
      }
      case HeatSys: {
        if (auto* hc = As<HeatingCtrl>(ctl)) {
          auto* heat = As<Heating>(comp);
          if (!heat) break;
          // The fixed part of the heating follows the heating line at the outdoor temperature.
          // When the plant is active, central heating is capped by the plant's power share.
          double P = zsys::HeatingLine(hc->te_min, hc->design_temp, hc->min_power, heat->max_power, TextOut) *
                     zsys::UnitFactor(heat->unit, floorArea) * hc->factor * heat->fixed_part;
          if (zsys::PlantActive(*this) && heat->central)
            P = std::min(P, building->plantHeating * heat->run_value[0]);
          fixedHeating.Clear();
          fixedHeating.total = P;
          fixedHeating.tariff[cls] = P;
          fixedHeating.cls = cls;
          loadConvGains += P * heat->part_to_air;
          loadRadGains += P * (1.0 - heat->part_to_air);
          // The remaining, controlled part is registered for the heating passes. A sensor in
          // another zone needs both zones solved, so kBoth is set.
          RegisterHeating(hc->set_point, s, &SimZone::HeatingProcess);
          if (hc->SensorZone() && hc->SensorZone() != this) flags |= kBoth;
        } else if (As<FloorHeatCtrl>(ctl)) {
          SetupFloorHeatHour(s);
        }
        break;
      }
      case CoolSys: {
        // The cooling process is picked by control type, and any other control registers nothing.
        if (auto* hc = As<HeatingCtrl>(ctl))
          RegisterCooling(hc->set_point, s, &SimZone::CoolingHeatCtrlProcess);
        else if (auto* fc = As<FanCoilCtrl>(ctl))
          RegisterCooling(fc->set_point, s, &SimZone::CoolingFanCoilProcess);
        break;
      }
      case VentingSys: {
        auto* vc = As<VentingCtrl>(ctl);
        if (!vc || !As<Venting>(comp)) break;
        const bool openings = !nvOpenings.empty();
        // A regulated plug-in takes precedence, then openings, and otherwise the plain venting law
        // is used.
        if (nvRegulated && NatVentPlugIn()) {
          RegisterCooling(vc->set_point, s, &SimZone::NatVentPlugInProcess);
          flags |= kBoth;
        } else if (openings) {
          RegisterCooling(vc->set_point, s, &SimZone::NatVentProcess);
        } else {
          RegisterCooling(vc->set_point, s, &SimZone::VentingProcess);
        }
        // CO2 venting is used only with a positive set point and an outdoor level above 100 ppm.
        // Without openings, Co2Venting handles it; with openings, kBoth is set instead.
        if (vc->set_point_co2 > 0 && zsys::OutdoorAir(*this).Ppm() > 100) {
          if (!openings)
            co2Venting = s;
          else
            flags |= kBoth;
        }
        break;
      }
      case InfiltSys: {
        auto* inf = As<Infiltration>(comp);
        if (!inf) break;
        double dT = std::fabs(air.air.T() - TextOut);  // the air under the ceiling
        // A near-zero temperature difference gives a term of 1 rather than 0. Ginf is in W/K: for
        // example, 100% of 100 m3 at 0.5 air changes per hour, with rhoCp 1200, gives 16.7 W/K.
        double term = dT < 0.001 ? 1.0 : std::pow(dT, inf->temp_power);
        Ginf = zsys::ProfilePct(ctl, h) * 0.01 * volume * rhoCp *
               (inf->basic_air_change + inf->temp_factor * term + inf->wind_factor * wind) / 3600.0;
        break;
      }
      case VentilationSys:
        if (unit) SetupVentilationHour(s, w, h);
        break;
      case MoistureSys: {
        auto* ml = As<MoistureLoad>(comp);
        if (!ml) break;
        double f = zsys::ProfilePct(ctl, h) * 0.01;
        SimFace* face = ml->TheWater();
        // Model 0 is a fixed profile load. Any other model without a water face adds no moisture.
        if (ml->evap_model == 0 || !face) {
          xLoad = ml->evap_model == 0 ? f * ml->load : 0.0;
          break;
        }
        const int side = ml->No() & 1;
        SimFaceSide* ws = nullptr;
        // The matching zone side supplies the wetted area, and the face's own area is used when no
        // side matches.
        for (SimNode* sn : Nodes(sides)) {
          auto* fs = static_cast<SimFaceSide*>(sn->obj);
          if (fs && fs->construction == face && (fs->sideIndex & 1) == side) ws = fs;
        }
        const double A = ws ? ws->area : face->area;
        const double Tw = face->Ts(side) ? face->Ts(side)->T() : air.air.T();
        const double persons = PeoplePresent(h);
        double flux;
        if (ml->evap_model == 1) {
          TX sat(Tw, 0.0);
          sat.Pv(TX::Pvs(Tw));
          double rw = sat.Rho(), ra = air.air.Rho();
          double d = ra - rw;
          // E grows with the cube root of the density difference and with the saturation excess
          // over the room's humidity.
          double E = std::cbrt(std::fabs(d)) * (d > 0.02 ? 35.0 : 40.0) * rw * (TX::Xs(Tw) - air.air.X());
          if (persons > 0 && A > 0) {
            // The area per person selects the occupancy factor. For example, m=10 gives
            // 5.85/10+1.2 = 1.785.
            double m = A / persons;
            E *= m > 45 ? 14.85 / m + 1 : m > 4.5 ? 5.85 / m + 1.2 : 2.5;
          }
          // Negative evaporation, meaning condensation, is cut to zero.
          E = std::max(E, 0.0);
          xLoad = E * A;
          flux = E * kLatentHeat / 3600.0;
        } else {
          // This model is driven by the vapour pressure difference, and q is the latent heat flux
          // per m2.
          double q = (TX::Pvs(Tw) - air.air.Pv()) * (0.0783 * f * ml->wind_speed + 0.0888) * 0.73;
          double e = q / kLatentHeat;
          if (persons > 0 && A > 0) e *= 4.27 * persons / A + 1.04;
          xLoad = e * 3600.0 * A;
          flux = q;
        }
        // The latent flux is written to the wet face side so that it acts as a heat sink there.
        face->evapFlux[side] = flux;
        break;
      }
      case FloorhtSys:
        if (FloorHeatPlugIn()) SetupFloorHeatHour(s);
        break;
      case HeatPumpSys:
        heatPump = s;
        break;
      default:
        break;
    }
  }
}

void SimZone::HeatingProcess(SimSystem* s, bool commit) {
  auto* heat = As<Heating>(s->component);
  auto* hc = As<HeatingCtrl>(s->control);
  if (!heat || !hc) return;
  // On the first pass the power already given is cleared. Repeat passes add only on top of it.
  if (!heatingAgain) s->passPower = 0;
  SimZone* sensor = hc->SensorZone();
  if (!sensor) sensor = this;
  // No heating is given once the sensor's operative temperature reaches the set point.
  if (sensor->air.Top >= hc->set_point) return;
  const double u = zsys::UnitFactor(heat->unit, floorArea);
  const double given = heatingAgain ? s->passPower : 0.0;
  // The controlled power is the line power minus the fixed part, and plant operation replaces it
  // with the plant share. For example, a line of 3000 W and a fixed part of 1000 W leave 2000 W.
  const double Pf = u * hc->factor * zsys::HeatingLine(hc->te_min, hc->design_temp, hc->min_power, heat->max_power, Tout) -
                    fixedHeating.total - given;
  double Pp = Pf + given;
  if (zsys::PlantActive(*this) && heat->central && building->plantHeating > 0)
    Pp = building->plantHeating * heat->run_value[0] - fixedHeating.total;
  Pp -= given;
  if (Pp <= 0) return;
  double Pr = Pp;
  const double pta = heat->part_to_air;
  // With its own sensor, the power is capped at what brings the air to the set point. For example,
  // 600 W needed at part_to_air 0.5 gives Pn=1200. Pr keeps the uncapped plant cap out of the run
  // value.
  if (sensor == this && pta > 0.01) {
    double Pn = std::max(0.0, (TaForTop(hc->set_point) * G - H) / pta);
    Pp = std::min(Pp, Pn);
    Pr = std::min(Pf, Pn);
  }
  const double Pa = Pp * pta;
  AddToAirBalance(0, Pa);
  s->passPower += Pp;
  const int cls = s->tariff & 7;
  // A committed step books the air part to the sums and tariffs. A trial pass only collects the
  // radiant rest in radHeating.
  if (commit) {
    if (heat->central) heat->run_value[1] += Pr;
    if (sums) sums->qHeating += Pa;
    qPow[cls] += static_cast<float>(Pa);
  } else {
    AddTariff(radHeating, cls, Pp - Pa);
  }
}

namespace {

// Books a cooling power Pp with its air part.
void BookCooling(SimZone& z, SimSystem* s, Cooling* cool, double Pp, bool commit) {
  // Cooling powers are negative, so qPow grows by the cooling magnitude while qCooling adds a
  // negative value. The run value counts the magnitude.
  const double Pa = Pp * cool->part_to_air;
  z.AddToAirBalance(0, Pa);
  const int cls = s->tariff & 7;
  if (commit) {
    if (cool->central) cool->run_value[1] += std::fabs(Pp);
    if (z.sums) z.sums->qCooling += Pa;
    z.qPow[cls] -= static_cast<float>(Pa);
  } else {
    AddTariff(z.radCooling, cls, Pp - Pa);
  }
}

}  // namespace

void SimZone::CoolingHeatCtrlProcess(SimSystem* s, bool commit) {
  auto* cool = As<Cooling>(s->component);
  auto* hc = As<HeatingCtrl>(s->control);
  if (!cool || !hc) return;
  SimZone* sensor = hc->SensorZone();
  if (!sensor) sensor = this;
  if (!(sensor->air.Top > hc->set_point)) return;
  const double u = zsys::UnitFactor(cool->unit, floorArea);
  // The cooling line power applies unless the plant is active, in which case the plant share
  // replaces it.
  double Pp = u * hc->factor * zsys::CoolingLine(hc->te_min, hc->design_temp, hc->min_power, cool->max_power, Tout);
  if (zsys::PlantActive(*this) && cool->central && building->plantCooling > 0)
    Pp = -building->plantCooling * cool->run_value[0];
  const double pta = cool->part_to_air;
  if (sensor == this && pta > 0.01) {
    double Pn = (TaForTop(hc->set_point) * G - H) / pta;
    double Pmax = u * hc->factor * cool->max_power;
    // With negative powers, max keeps the smaller magnitude. For example, Pp -3000, Pn -1200 and
    // Pmax -2000 give -1200; Pn -2500 gives -2000, the capacity.
    double Pc = Pmax > Pn ? Pmax : std::min(Pn, 0.0);
    Pp = std::max(Pp, Pc);
  }
  BookCooling(*this, s, cool, Pp, commit);
}

void SimZone::CoolingFanCoilProcess(SimSystem* s, bool commit) {
  auto* cool = As<Cooling>(s->component);
  auto* fc = As<FanCoilCtrl>(s->control);
  if (!cool || !fc) return;
  if (!(air.Top > fc->set_point)) return;
  const double d = fc->design_temp - fc->temp_coil;
  // Power scales linearly from the coil temperature up to the design temperature, reaching full
  // power there. For example, coil 7, design 27 and air 17 give half of max_power. Equal
  // temperatures give full power.
  double P = std::fabs(d) < 1e-9 ? cool->max_power : (air.air.T() - fc->temp_coil) / d * cool->max_power;
  P = std::clamp(P, std::min(cool->max_power, 0.0), 0.0);
  double Pp = zsys::UnitFactor(cool->unit, floorArea) * P * fc->factor;
  if (zsys::PlantActive(*this) && cool->central && building->plantCooling > 0)
    Pp = -building->plantCooling * cool->run_value[0];
  if (cool->part_to_air > 0.01)
    Pp = std::max(Pp, std::min(0.0, (TaForTop(fc->set_point) * G - H) / cool->part_to_air));
  BookCooling(*this, s, cool, Pp, commit);
}

void SimZone::LightingProcess(SimSystem* s, bool commit) {
  auto* lc = As<LightCtrl>(s->control);
  if (!lc) return;
  // Lights are switched off only when the room is above temp_max and the solar gain exceeds
  // sun_limit.
  if (!(air.Top > lc->temp_max && transmitted / 1000.0 > lc->sun_limit)) return;
  const double b = s->lightConvShare;
  if (b <= 0) return;
  const int cls = s->tariff & 7;
  if (commit) {
    if (sums) sums->qLighting -= b;
    qPow[cls] -= static_cast<float>(b);
  }
  AddToAirBalance(0, -b);
  if (!commit) {
    AddTariff(lightOff, cls, b);
  } else {
    // The exhaust loses this system's share for the rest of the hour (trial passes would
    // lose it before the committed step sees it).
    lightExhaust -= s->lightExhaustShare;
    s->lightExhaustShare = 0;
  }
}

// Venting adds outdoor air up to the air change left after the existing venting. It does nothing
// when the set point is not exceeded, when outdoor air is not cooler, or when no capacity is left.
void SimZone::VentingProcess(SimSystem* s, bool /*commit*/) {
  auto* v = As<Venting>(s->component);
  auto* vc = As<VentingCtrl>(s->control);
  if (!v || !vc || volume <= 0) return;
  SimZone* sensor = v->SensorZone();
  if (!sensor) sensor = this;
  const double Ts = sensor->air.Top;
  const double present = Gvent * 3600.0 / (volume * rhoCp);
  const double nmax = v->max_air_change - present;
  if (vc->set_point >= Ts || Tout >= Ts || nmax < 0.001) return;
  const double Ta = TaForTop(vc->set_point);
  ventFrac = 1;
  const double wind = weather ? weather->Wv(0.0) : 0.0;
  const double nb = std::max(0.0, v->basic_air_change + v->wind_factor * wind - present);
  const double Ttop = air.air.T();
  double To = Ttop, g = 0;
  // The first evaluation takes buoyancy at the current air temperature. If full venting still
  // leaves B at or above the target Ta, the full flow is used.
  for (int evals = 1;; ++evals) {
    double n = Tout < To ? nb + v->temp_factor * std::pow(To - Tout, v->temp_power) : nb;
    double nu = std::min(nmax, vc->factor * n);
    g = nu * volume * rhoCp / 3600.0;
    double B = (H + g * Tout) / (G + g);
    if (B >= Ta || evals >= 98) break;
    // Otherwise buoyancy is evaluated once more at the target temperature, and the next pass
    // interpolates.
    if (v->temp_factor > 0 && std::fabs(Ta - To) > 0.049) {
      To = Ta;
      continue;
    }
    // The flow is scaled linearly to land on Ta. For example, air 28, target 25 and B 22 give
    // c=0.5.
    double c = std::fabs(Ttop - B) > 1e-12 ? (Ttop - Ta) / (Ttop - B) : 1.0;
    g *= c;
    ventFrac = c;
    break;
  }
  AddToAirBalance(g, g * Tout);
  Gvent += g;
  const TX out = zsys::OutdoorAir(*this);
  // The volume passed in the step feeds the running flow, moisture and CO2 sums that Co2Venting
  // later balances against.
  const double q = g * dtV / rhoCp;
  flowSum += q;
  moistSum += q * out.X();
  co2Sum += q * out.Ppm();
  co2FlowSum += q;
}

void SimZone::Co2Venting(bool /*commit*/) {
  SimSystem* s = co2Venting;
  if (!s) return;
  auto* v = As<Venting>(s->component);
  auto* vc = As<VentingCtrl>(s->control);
  if (!v || !vc || volume <= 0) return;
  const double c = vc->set_point_co2;
  // Nothing happens while the room is below the CO2 set point.
  if (c > air.air.Ppm()) return;
  const double wind = weather ? weather->Wv(0.0) : 0.0;
  const double na = std::max(0.0, std::min(v->max_air_change, (v->basic_air_change + v->wind_factor * wind) * vc->factor));
  const TX out = zsys::OutdoorAir(*this);
  const double cout = out.Ppm();
  // A set point at or below the outdoor level cannot be reached by outdoor air: full venting.
  double nb = na;
  // The air change comes from a CO2 mass balance over the step's accumulated sums.
  if (c > cout && dtV > 0) nb = (co2Sum - c * flowSum) * 3600.0 / ((c - cout) * volume * dtV);
  // The result is kept between 0 and the available air change, and ventFrac is the share used.
  // Gvent is replaced here, not added to.
  const double n = std::min(na, std::max(nb, 0.0));
  ventFrac = na > 0 ? n / na : 0.0;
  const double g = volume * n * rhoCp / 3600.0;
  AddToAirBalance(g, g * Tout);
  Gvent = g;
  const double q = g * dtV / rhoCp;
  flowSum += q;
  moistSum += q * out.X();
  co2Sum += q * out.Ppm();
  co2FlowSum += q;
}

// Floor heating of a zone (built-in control law, thermostat controller plug-in, water-based
// floor-heating plug-in) and the hourly energy of a heat pump.
#include <algorithm>
#include <cmath>

#include "qorn5/boundary.h"
#include "qorn5/options.h"
#include "qorn5/plugins.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simzone.h"
#include "zanmdl/entities.h"
#include "zone_systems.h"

namespace {

using zsys::As;

// Design line of a floor-heating control: the power at an outdoor temperature.
double FloorLine(const FloorHeatCtrl& c, double maxPower, double Tout) {
  // The power is linear in outdoor temperature: min_power at te_min, rising toward maxPower as
  // Tout falls to design_temp. Example: te_min 15, design_temp -15, min_power 10 and maxPower 50.
  // Tout 0 gives r 0.5 and power 30; Tout 20 gives 10; Tout -30 gives 70, clamped to 50. A zero
  // span gives min_power.
  const double span = c.te_min - c.design_temp;
  const double r = std::fabs(span) < 1e-9 ? 0.0 : std::max(0.0, (c.te_min - Tout) / span);
  double P = c.min_power + r * (maxPower - c.min_power);
  // For heating the power is kept between min_power and maxPower. For a non-positive maxPower it
  // is kept between maxPower and min_power.
  if (maxPower > 0)
    P = P < c.min_power ? c.min_power : std::min(P, maxPower);
  else
    P = maxPower > P ? maxPower : std::min(c.min_power, P);
  return P;
}

struct FloorTarget {
  SimFaceSide* side = nullptr;
  SimFace* face = nullptr;
  int k = 0;
  bool hasSource = false;
};

FloorTarget TargetOf(const FloorHeatCtrl& c) {
  FloorTarget t;
  t.side = c.dest_side;
  t.face = t.side ? t.side->construction : nullptr;
  // Bit 0 of sideIndex picks the face side. That side has a source node when the face's source
  // node index there is not negative.
  t.k = t.side ? (t.side->sideIndex & 1) : 0;
  t.hasSource = t.face && t.face->src.node[t.k] >= 0;
  return t;
}

double SurfaceTemp(const FloorTarget& t) {
  if (!t.face || !t.face->ts[t.k]) return 0.0;
  return t.face->ts[t.k]->T();
}

// Temperature the control watches: the source node, else the side's surface.
double ControlTemp(const FloorTarget& t) {
  if (t.hasSource && t.face->src.sourceTemp) return *t.face->src.sourceTemp;
  return SurfaceTemp(t);
}

}  // namespace

// A FloorHt component uses the water-based plug-in and is only recorded here, and only when the
// plug-in exists. Otherwise the fixed part of the design-line power at the start-of-hour outdoor
// temperature is booked once, into fixedHeating and the zone gains. A heating or cooling process
// is then registered according to the sign of max_power.
void SimZone::SetupFloorHeatHour(SimSystem* s) {
  if (!s) return;
  if (auto* fh = As<FloorHt>(s->component)) {
    // Water-based floor heating through the plug-in.
    if (!FloorHeatPlugIn()) return;
    floorHt = fh;
    floorHtCtrl = As<FloorHtCtrl>(s->control);
    floorHeating = s;
    return;
  }
  auto* heat = As<Heating>(s->component);
  auto* fc = As<FloorHeatCtrl>(s->control);
  if (!heat || !fc) return;
  const double Tout0 = weather ? weather->T() : Tout;
  const double P = FloorLine(*fc, heat->max_power, Tout0);
  const double F = zsys::UnitFactor(heat->unit, floorArea) * fc->factor * heat->fixed_part * P;
  // The tariff class is the low three bits, 0 to 7.
  const int cls = s->tariff & 7;
  fixedHeating.Clear();
  fixedHeating.total = F;
  fixedHeating.tariff[cls] = F;
  fixedHeating.cls = cls;
  loadConvGains += F * heat->part_to_air;
  loadRadGains += F * (1.0 - heat->part_to_air);
  const bool controller = s->htCtrl != nullptr;
  ZoneProcess op = controller ? &SimZone::FloorHeatCtrlProcess : &SimZone::FloorHeatProcess;
  if (heat->max_power > 0)
    RegisterHeating(fc->set_point, s, op);
  else
    RegisterCooling(fc->set_point, s, op);
  if (controller) flags |= kBoth;
}

namespace {

// Books the air part and the floor part of a floor-heating power.
void BookFloor(SimZone& z, SimSystem* s, const FloorTarget& t, double Q, double partToAir, bool commit) {
  const double Qa = Q * partToAir;
  const double Qf = Q - Qa;
  z.AddToAirBalance(0, Qa);
  const int cls = s->tariff & 7;
  if (commit) {
    if (z.sums) z.sums->qHeating += Qa;
    z.qPow[cls] += static_cast<float>(Qa);
    if (t.hasSource) {
      t.face->src.power[t.k] += Qf;
      t.face->src.carried += Qf;
      z.qPow[cls] += static_cast<float>(Qf);
    }
  } else if (!t.hasSource) {
    zsys::AddTariff(z.radFloor, cls, Qf);
  }
}

}  // namespace

void SimZone::FloorHeatProcess(SimSystem* s, bool commit) {
  auto* heat = As<Heating>(s ? s->component : nullptr);
  auto* fc = As<FloorHeatCtrl>(s ? s->control : nullptr);
  if (!heat || !fc) return;
  const FloorTarget t = TargetOf(*fc);
  const double Tn = ControlTemp(t);
  const double Top = air.Top;
  if (heat->max_power > 0) {
    // Heating stops once the operative temperature reaches the set point or the watched
    // temperature reaches max_surf_temp. For cooling, max_surf_temp works as a lower limit.
    if (Top >= fc->set_point || Tn >= fc->max_surf_temp) return;
  } else {
    if (Top <= fc->set_point || Tn < fc->max_surf_temp) return;
  }
  const double P = FloorLine(*fc, heat->max_power, Tout);
  // The fixed part booked at the start of the hour is taken off so that it is not counted twice.
  double Q = zsys::UnitFactor(heat->unit, floorArea) * P * fc->factor - fixedHeating.total;
  if (!(std::fabs(Q) > 0)) return;
  const double pta = heat->part_to_air;
  // Q·pta is held to TaForTop(set_point)·G - H, floored at 0. A share of 0.01 or less skips this
  // limit.
  if (pta > 0.01) Q = std::min(Q, std::max(0.0, (TaForTop(fc->set_point) * G - H) / pta));
  BookFloor(*this, s, t, Q, pta, commit);
}

void SimZone::FloorHeatCtrlProcess(SimSystem* s, bool commit) {
  auto* heat = As<Heating>(s ? s->component : nullptr);
  auto* fc = As<FloorHeatCtrl>(s ? s->control : nullptr);
  if (!heat || !fc || !s->htCtrl || !s->context) return;
  const FloorTarget t = TargetOf(*fc);
  const double u = zsys::UnitFactor(heat->unit, floorArea);
  const double lo = std::min(fc->min_power, heat->max_power);
  const double hi = std::max(fc->min_power, heat->max_power);
  const double P = FloorLine(*fc, heat->max_power, Tout);
  // The curve power is clamped between min_power and max_power in either order, then scaled and
  // reduced by the fixed part, never below 0.
  const double A = std::max(0.0, u * fc->factor * std::clamp(P, lo, hi) - fixedHeating.total);
  const double pta = heat->part_to_air;
  const double N = pta > 0.01 ? std::max(0.0, (TaForTop(fc->set_point) * G - H) / pta) : A;
  HtCtrlContext* c = s->context;
  c->clock = Clock();
  c->setPoint = fc->set_point;
  c->maxSurfTemp = fc->max_surf_temp;
  c->zoneAirTemp = air.Top;
  c->surfaceTemp = SurfaceTemp(t);
  c->nodeTemp = t.hasSource && t.face->src.sourceTemp ? *t.face->src.sourceTemp : 0.0;
  c->outdoorTemp = Tout;
  c->curvePower = A;
  c->heatToSetPoint = N;
  c->zoneName = zone ? zone->Id() : "";
  // The controller's answer is used as it comes.
  const double Q = s->htCtrl->HeatOutput(c);
  // A non-finite answer books nothing.
  if (!std::isfinite(Q)) return;
  BookFloor(*this, s, t, Q, pta, commit);
}

void SimZone::FloorHtStep(bool /*commit*/) {
  IFloorht* plugIn = FloorHeatPlugIn();
  if (!plugIn || !floorHt || !floorHtCtrl) return;
  SimFace* face = floorHt->face;
  if (!face) return;
  plugIn->Step(floorHtCtrl, face, Tout, Clock().subStep);
  face->src.plugInCtrl = floorHtCtrl;
}

void SimZone::CalcHeatPump(int hourNo, int /*month*/) {
  SimSystem* s = heatPump;
  if (!s) return;
  auto* hp = As<HeatPump>(s->component);
  if (!hp || !hp->heating) return;
  HpCmp* unitH = hp->heating;
  const double f = zsys::ProfilePct(s->control, hourNo) * 0.01;
  double D = 0;
  switch (unitH->has_type_warm) {
    case HpRoom:
      D = sums ? (std::fabs(sums->qCooling) + sums->qHeating) / 1e6 : 0.0;
      break;
    case HpInlet:
      D = unit ? unit->power[kHtCoil] / 1000.0 : 0.0;
      break;
    case HpHeat:
      D = sums ? sums->qHeating / 1e6 : 0.0;
      break;
    default:
      D = 0;
      break;
  }
  if (hp->ti_dim < 1e-5 && building) {
    hp->ti_dim = building->ti;
    hp->tu_dim = building->tu;
  }
  hp->tu = Tout;
  // The ground temperature defaults to 8 unless the first ground node has an air state.
  hp->tg = 8.0;
  if (building)
    if (SimNode* g = building->grounds.First())
      if (g->obj && g->obj->Air()) hp->tg = g->obj->Air()->air.T();
  if (unit)
    hp->tr = unitH->has_type_cold == HpOutlet ? unit->extract.T() : unit->supply.T();
  else
    hp->tr = air.air.T();
  // No hot-water demand is simulated: its share of the capacity is 0.
  (void)hp->VpEffDhw();
  (void)hp->CopDhw();
  const double cap = f * hp->VpEffHt();
  const double rel = unitH->rel_cop50;
  double k;
  if (cap > 1e-5) {
    const double p = D * 1000.0 / cap;
    // Part-load factor: 1 above full load, otherwise linear in the load ratio p. Example:
    // rel_cop50 0.9 gives 0.9 at p = 0.5 and 0.8 at p = 0.
    k = p > 1 ? 1.0 : 1.0 - 2.0 * (1.0 - rel) * (1.0 - p);
  } else {
    k = 1.0 - 2.0 * (1.0 - rel);
  }
  if (!(k >= 0.01)) k = 0.01;
  // A pump of type HpTypeDhw gets no heating capacity, so Qd becomes 0.
  const double capKw = hp->has_type == HpTypeDhw ? 0.0 : cap / 1000.0;
  const double Qd = std::max(0.0, std::min(D, capKw));
  const double cop = hp->CopHt();
  // When k sits at its floor of 0.01, no electricity is booked.
  const double E = (k > 0.01 && cop * k > 1e-5) ? Qd * 1000.0 / (cop * k) : 0.0;
  hpDemand = D;
  hpHeat = Qd * 1e6;
  hpElec = 1000.0 * E;
  day.hpHeat += hpHeat;
  day.hpElec += hpElec;
}

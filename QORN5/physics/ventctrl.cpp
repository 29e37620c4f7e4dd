// Control modes of a zone's mechanical ventilation: flows, return fraction and the targets
// the air-handling chain must reach, per hour and per sub-step.
#include "qorn5/services.h"
#include "zone_systems.h"

using zsys::As;
using zsys::XAtRH;

namespace {

// Flows at or below this value count as no flow: the fan rise, the heating and cooling processes
// and both passes return early or keep the source air below it.
constexpr double kMinFlow = 5e-4;  // m3/s

double FanFlow(const Fan* fan, double factor) { return fan ? fan->supply * factor : 0.0; }

double SupplyFanRise(const VentUnit& u) {
  const Fan* in = u.component ? u.component->has_input_fan : nullptr;
  const double m = u.supply.Rho() * u.supplyFlow;
  // Returns zero without an input fan, below kMinFlow or at a non-positive mass flow, so the final
  // division never divides by zero.
  if (!in || u.supplyFlow < kMinFlow || m <= 0) return 0;
  double eff = in->efficiency > 0 ? in->efficiency : 1.0;
  return u.supplyFlow / 1000.0 * in->pressure_rise / eff * in->part_to_air / m;
}

// Sets the step and hourly flows from the fans at a flow factor.
void FlowsFromFans(VentUnit& u, double factor) {
  u.flowFactor = factor;
  // Sets both the hour's nominal flows and the step flows; later steps reset their step flows from
  // nomSupply and nomExtract. Without a component both flows are zero.
  u.nomSupply = u.supplyFlow = u.component ? FanFlow(u.component->has_input_fan, factor) : 0.0;
  u.nomExtract = u.extractFlow = u.component ? FanFlow(u.component->has_output_fan, factor) : 0.0;
}

// Moves the supply flow to V, the extract flow in proportion.
void SetSupplyFlow(VentUnit& u, double V) {
  // Keeps the extract/supply ratio: supply 0.4 and extract 0.3 moved to V = 0.6 gives extract
  // 0.45. A zero supply flow leaves the extract flow unchanged.
  if (u.supplyFlow > 0) u.extractFlow *= V / u.supplyFlow;
  u.supplyFlow = V;
}

}  // namespace

// Piecewise linear curve of inlet temperature over outdoor temperature Te. For example, te1 = -20,
// tinl1 = 20, te2 = 20, tinl2 = 16 and Te = 0 gives 20 - 4 × 20/40 = 18. At Te = -25 with
// slopeBefore1 = 0.1 it gives 20.5.
double SimZone::InletCurve(double Te, double te1, double tinl1, double te2, double tinl2,
                           double slopeBefore1, double slopeAfter2) {
  if (Te <= te1) return tinl1 + (te1 - Te) * slopeBefore1;
  if (Te >= te2) return tinl2 + (Te - te2) * slopeAfter2;
  // Reached only when te1 < Te < te2, so the divisor is positive.
  return tinl1 + (tinl2 - tinl1) * (Te - te1) / (te2 - te1);
}

void SimZone::RefreshSource() {
  if (!unit) return;
  // An explicit sourceAir overrides the zone's outdoor air.
  unit->source = unit->sourceAir ? *unit->sourceAir : zsys::OutdoorAir(*this);
}

// Swaps the supply's current share of the balance sums, rhoCp·Vold·Told, for rhoCp·V·Ts and
// returns H/G, the temperature the balance gives for that supply. It dereferences unit without a
// check.
double SimZone::TempWithSupply(double Ts, double V) const {
  const double Vold = unit->supplyFlow, Told = unit->supply.T();
  const double g = G + rhoCp * (V - Vold);
  const double h = H + rhoCp * (V * Ts - Vold * Told);
  // A divisor with magnitude below 1e-5 is replaced by +1e-5, even when g is negative.
  return h / (std::fabs(g) < 1e-5 ? 1e-5 : g);
}

// Resets the unit for the hour and selects the control by a chain of type tests, where the first
// match wins. It dereferences unit without checking it.
void SimZone::SetupVentilationHour(SimSystem* system, Weather* w, int /*hour*/) {
  VentUnit& u = *unit;
  auto* comp = As<Ventilation>(system->component);
  // A system whose component is not a Ventilation keeps the previously assigned component.
  if (comp) u.component = comp;
  u.control = system->control;
  RefreshSource();
  u.supply = u.source;
  u.extract = air.air;
  u.returnFraction = 0;
  u.extractRise = 0;
  // Only the low three bits are kept, so the tariff is 0..7.
  u.tariff = static_cast<short>(system->tariff & 7);
  for (double& p : u.power) p = 0;
  u.secondPass = u.lastPass = false;
  vavRatio = 1;
  Control* c = u.control;
  // These three controls are the ones VentFirstStage returns early for. Their supply is set here
  // per hour or in the second pass.
  u.firstStage = !(As<InletCtrl>(c) || As<NightCoolCtrl>(c) || As<MoistureCtrl>(c));
  if (!As<NightCoolCtrl>(c)) nightCoolOn = false;
  const double nominal = u.nominalFlowFactor;
  const double Te = w ? w->T() : Tout;
  // Branches that set the flows themselves clear this, so the final FlowsFromFans does not
  // overwrite them.
  bool fanFlows = true;

  if (auto* ic = As<InletCtrl>(c)) {
    FlowsFromFans(u, nominal * ic->part_of_nom_flow);
    // The supply is fixed for the hour: the curve at the outdoor temperature is run through the
    // whole chain once.
    u.curve = TX(InletCurve(Te, ic->te1, ic->tinl1, ic->te2, ic->tinl2, ic->slope_before1, ic->slope_after2),
                 ic->inlet_air_hum);
    TX out;
    SourceChain(u.curve.T(), ic->inlet_air_hum, out, kStepAll);
    u.supply = out;
    fanFlows = false;
  } else if (auto* zc = As<ZoneTempCtrl>(c)) {
    u.flowFactor = nominal * zc->part_of_nom_flow;
    auto* inlet = static_cast<SimZone*>(zc->GetInletZone());
    // Heating and cooling are registered only without a separate inlet zone. Otherwise the supply
    // follows that zone's supply in VentFirstStage.
    if (!inlet || inlet == this) {
      RegisterHeating(zc->heating_set_point, system, &SimZone::ZoneTempHeatProcess);
      RegisterCooling(zc->cooling_set_point, system, &SimZone::ZoneTempCoolProcess);
    }
  } else if (auto* mc = As<MoistureCtrl>(c)) {
    u.flowFactor = nominal * mc->part_of_nom_flow;
    u.secondPass = true;
  } else if (auto* rc = As<RacCtrl>(c)) {
    u.flowFactor = nominal * rc->min_supply_ratio;
    u.lastPass = true;
  } else if (auto* vc = As<VavCtrl>(c)) {
    u.flowFactor = nominal;
    RegisterHeating(vc->air_set_point, system, &SimZone::VavHeatProcess);
    RegisterCooling(vc->cooling_set_point, system, &SimZone::VavProcess);
    if (vc->co2_set_point > 0.01) flags |= kBoth;
  } else if (auto* v2 = As<Vav2Ctrl>(c)) {
    u.flowFactor = nominal;
    RegisterHeating(v2->air_set_point, system, &SimZone::Vav2Process);
    RegisterCooling(v2->cooling_set_point, system, &SimZone::Vav2Process);
    if (v2->co2_set_point > 0.01) flags |= kBoth;
  } else if (auto* nc = As<NightCoolCtrl>(c)) {
    fanFlows = false;
    // Hysteresis: once on, the unit stays on while W exceeds top_set_point. To switch on, W must
    // exceed top_set_point + top_setp_dif and be more than top_te_dif above the source. With 24, 2
    // and 3: W = 26.5 and source 22 switches on, and it stays on until W drops to 24. Without a
    // sensor it is off.
    const double W = nc->GetSensorTemp();
    if (!nc->GetSensor())
      nightCoolOn = false;
    else if (nightCoolOn)
      nightCoolOn = W > nc->top_set_point;
    else
      nightCoolOn = W > nc->top_set_point + nc->top_setp_dif && W - u.source.T() > nc->top_te_dif;
    if (!nightCoolOn) {
      FlowsFromFans(u, 0);
    } else {
      FlowsFromFans(u, nominal * nc->part_of_nom_flow);
      TX out;
      SourceChain(nc->min_inlet_air_temp, nc->inlet_air_hum, out, nc->vent_components);
      u.supply = out;
    }
  } else if (As<NvvkCtrl>(c)) {
    u.flowFactor = nominal;
  } else {
    // An unrecognised control gets factor 0, so the fans give zero flows.
    u.flowFactor = 0;
  }
  if (fanFlows) FlowsFromFans(u, u.flowFactor);
}

// Per-step supply for the controls set up by the hour. commit only adds the water temperature in
// the NvvkCtrl branch.
void SimZone::VentFirstStage(bool commit) {
  if (!unit || !unit->component) return;
  VentUnit& u = *unit;
  Ventilation* comp = u.component;
  Control* c = u.control;
  if (As<InletCtrl>(c) || As<NightCoolCtrl>(c) || As<MoistureCtrl>(c)) return;
  RefreshSource();
  for (double& p : u.power) p = 0;
  // Taken from the supply state before any branch below replaces it.
  u.massFlow = u.supply.Rho() * u.supplyFlow;
  const double Tsrc = u.source.T();
  TX out;

  if (auto* zc = As<ZoneTempCtrl>(c)) {
    // Step flows start from the hour's flows every step.
    u.supplyFlow = u.nomSupply;
    u.extractFlow = u.nomExtract;
    auto* inlet = static_cast<SimZone*>(zc->GetInletZone());
    // The supply follows whatever the inlet zone's unit holds when this runs. The flows grow only
    // by a ratio above 1 that the inlet zone booked.
    if (inlet && inlet != this && inlet->unit) {
      if (inlet->vavRatio > 1) {
        u.supplyFlow *= inlet->vavRatio;
        u.extractFlow *= inlet->vavRatio;
      }
      SourceChain(inlet->unit->supply.T(), inlet->unit->supply.X(), out, kStepAll);
    } else if (Tsrc < zc->min_air_temp) {
      // Recovery is tried first, and the full chain runs only if recovery cannot reach the
      // minimum.
      RecoveryChain(zc->min_air_temp, out);
      if (out.T() < zc->min_air_temp) SourceChain(zc->min_air_temp, zc->inlet_air_hum, out, kStepAll);
    } else if (Tsrc > zc->max_air_temp) {
      RecoveryChain(zc->max_air_temp, out);
      if (out.T() > zc->max_air_temp) SourceChain(zc->max_air_temp, zc->inlet_air_hum, out, kStepAll);
    } else {
      const RecoveringUnit* ru = comp->has_recovery_unit;
      const double Tf = Tsrc + SupplyFanRise(u);
      if (ru && ru->min_heat > 1e-5) {
        // Recovery moves the fan-warmed source toward the extract temperature by min_heat: Tf 15,
        // extract 22 and min_heat 0.3 give 17.1.
        RecoveryChain(Tf + (u.extract.T() - Tf) * ru->min_heat, out);
      } else {
        out = u.source;
        out.T(Tf);
      }
    }
    u.supply = out;
  } else if (As<VavCtrl>(c) || As<Vav2Ctrl>(c)) {
    // Flows and vavRatio are reset each step, which undoes the CO2 and cooling flow increases of
    // the previous step.
    FlowsFromFans(u, u.nominalFlowFactor);
    vavRatio = 1;
    if (auto* vc = As<VavCtrl>(c)) {
      if (vc->min_inlet_air_temp < Tsrc && Tsrc < vc->MaxInletTemp()) {
        out = u.source;
        out.T(Tsrc + SupplyFanRise(u));
      } else {
        SourceChain(Tsrc <= vc->min_inlet_air_temp ? vc->min_inlet_air_temp : vc->MaxInletTemp(),
                    vc->inlet_air_hum, out, kStepAll);
      }
    } else {
      auto* v2 = As<Vav2Ctrl>(c);
      // Uses the zone's Tout, not the weather passed to the hour setup.
      double T = InletCurve(Tout, v2->te1, v2->tinl1, v2->te2, v2->tinl2, v2->slope_before1, v2->slope_after2);
      SourceChain(T, v2->inlet_air_hum, out, kStepAll);
    }
    u.supply = out;
  } else if (auto* rc = As<RacCtrl>(c)) {
    u.supplyFlow = u.nomSupply;
    u.extractFlow = u.nomExtract;
    // Below the minimum flow the supply is the source air, and returnFraction and ret keep their
    // hour values.
    if (u.supplyFlow <= kMinFlow) {
      u.supply = u.source;
      return;
    }
    const double Tr = TaForTop(rc->setp_temp);
    const double xh = XAtRH(Tr, rc->setp_hum * 0.01), xd = XAtRH(Tr, rc->setp_dehum * 0.01);
    u.returnFraction = rc->max_return_ratio;
    // The humidity target lies midway between the humidify and dehumidify limits at the air
    // temperature for the operative set point.
    IntakeChain(Tr, (xh + xd) / 2, out, kStepAll);
    // ret takes the zone air temperature with the zone's vapour pressure.
    TX ret(air.air.T(), 0.0);
    ret.Pv(air.air.Pv());
    u.ret = ret;
    u.supply = out;
  } else if (auto* nv = As<NvvkCtrl>(c)) {
    const double Ttop = air.air.T();
    const double Tc = comp ? comp->surface_temp : 10.0;
    const double V = FanFlow(comp->has_input_fan, u.flowFactor);
    // Above setp the flow rises smoothly from V: setp 22, Ttop 24 and vav_max 2 give 1 + 1 × (1 -
    // 2/4) = 1.5, so Vs = 1.5 V. At Ttop = setp the factor is 1.
    const double Vs = nv->setp < Ttop ? V * (1 + (nv->vav_max - 1) * (1 - 2 / (Ttop + 2 - nv->setp))) : V;
    double o = Tsrc > nv->min_inlet_temp ? Ttop - nv->setp : Ttop - nv->min_inlet_temp;
    // The offset lies between 1e-5 and dt.
    o = std::max(std::min(o, nv->dt), 1e-5);
    double target, v;
    int mask;
    if (nv->setp < Ttop) {
      v = Ttop - o;
      if (Tsrc > v && Tsrc > Tc) {
        target = v, mask = 29;
      } else if (Tsrc < nv->min_inlet_temp || Tsrc < Ttop - nv->dt) {
        target = std::max(nv->min_inlet_temp, Ttop - nv->dt), mask = 31;
      } else {
        target = Tsrc, mask = 25;
      }
    } else {
      v = nv->min_inlet_temp;
      if (Tsrc < nv->min_inlet_temp)
        target = nv->min_inlet_temp, mask = 27;
      else
        target = Tsrc, mask = 25;
    }
    const double cw = 3 * v - 2 * Tsrc - 1;
    // Example: v = 20 and Tsrc = 15 give cw = 29, used as the water temperature when it is at
    // least Tc and below max_water_temp.
    const double water = Tc <= cw ? std::min(nv->max_water_temp, cw) : Tc;
    // Summed once per committed step.
    if (commit) period.nvWaterTemp += water;
    const double E = FanFlow(comp->has_output_fan, u.flowFactor);
    u.supplyFlow = Vs;
    // The extract flow is scaled by the same Vs/V ratio, and is zero when the supply fan gives no
    // flow.
    u.extractFlow = V > 0 ? E * Vs / V : 0.0;
    SourceChain(target, air.air.X(), out, mask);
    u.supply = out;
  }
}

// Acts when the operative temperature is below the heating set point, or when a humidifier exists
// and the wanted inlet humidity exceeds the source. When only humidifying, the target is the air
// temperature Ta.
void SimZone::ZoneTempHeatProcess(SimSystem* system, bool /*commit*/) {
  if (!unit) return;
  VentUnit& u = *unit;
  auto* zc = As<ZoneTempCtrl>(system->control);
  if (!zc || !u.component || u.supplyFlow < kMinFlow) return;
  const double sp = zc->heating_set_point;
  const bool below = air.Top < sp;
  if (!below && !(u.component->max_humidifier_output > 0 && zc->inlet_air_hum > u.source.X())) return;
  const double Ta = TaForTop(sp);
  const double m = u.supply.Rho() * u.supplyFlow;
  // The supply temperature is shifted by (Ta·G - H) × 0.001 / m. The upper bound max(min, max)
  // keeps std::clamp's low ≤ high precondition when max_air_temp < min_air_temp.
  const double target =
      below ? std::clamp(u.supply.T() + (Ta * G - H) * 0.001 / m, zc->min_air_temp, std::max(zc->min_air_temp, zc->max_air_temp))
            : Ta;
  TX out;
  SourceChain(target, zc->inlet_air_hum, out, kStepAll);
  // Books only the sensible change into H, since the flow is unchanged.
  AddToAirBalance(0, u.supplyFlow * rhoCp * (out.T() - u.supply.T()));
  u.supply = out;
}

void SimZone::ZoneTempCoolProcess(SimSystem* system, bool /*commit*/) {
  if (!unit) return;
  VentUnit& u = *unit;
  auto* zc = As<ZoneTempCtrl>(system->control);
  if (!zc || !u.component || u.supplyFlow < kMinFlow) return;
  const double sp = zc->cooling_set_point;
  const bool above = air.Top > sp;
  if (!above && !(u.component->max_humidifier_output > 0 && zc->inlet_air_hum > u.source.X())) return;
  const double Ta = TaForTop(sp);
  double target = Ta;
  if (above) {
    const double Ttop = air.air.T();
    // s is the divisor of the step from the current supply temperature. A near-zero s falls back
    // to min_air_temp.
    const double s = Ttop - (u.supplyFlow * rhoCp + H) / G;
    target = std::fabs(s) > 1e-9 ? u.supply.T() + (Ttop - Ta) / s : zc->min_air_temp;
    target = std::clamp(target, zc->min_air_temp, std::max(zc->min_air_temp, zc->max_air_temp));
    // The target never goes below the component's surface temperature.
    target = std::max(target, u.component->surface_temp);
  }
  TX out;
  SourceChain(target, zc->inlet_air_hum, out, kStepAll);
  AddToAirBalance(0, u.supplyFlow * rhoCp * (out.T() - u.supply.T()));
  u.supply = out;
}

namespace {

// Zone CO2 of the step from the solve's sums.
double StepCo2(const SimZone& z) { return z.co2FlowSum > 1e-5 ? z.co2Sum / z.co2FlowSum : 0.0; }

}  // namespace

// Raises the supply flow to V at the current supply temperature and books the change.
static void ChangeFlow(SimZone& z, double V, double hum) {
  VentUnit& u = *z.unit;
  const double Vold = u.supplyFlow, Told = u.supply.T();
  SetSupplyFlow(u, V);
  TX out;
  // The chain is rerun at the old supply temperature, because its output depends on the flow.
  z.SourceChain(Told, hum, out, kStepAll);
  // Books both the G change, (V - Vold)·rhoCp, and the H change at the new outlet temperature.
  z.AddToAirBalance((V - Vold) * z.rhoCp, (out.T() * V - Told * Vold) * z.rhoCp);
  u.supply = out;
  // Zones whose ZoneTempCtrl names this zone as inlet scale their flows by this ratio when it
  // exceeds 1.
  if (Vold > 0) z.vavRatio = V / Vold;
}

// CO2 part of the variable-volume controls; true when it changed the flow.
static bool VavCo2(SimZone& z, double setPoint, double maxFactor, double hum) {
  VentUnit& u = *z.unit;
  const double c = StepCo2(z);
  // Acts only with a set point above 0.01, when the step CO2 is above the set point and also above
  // the source.
  if (!(setPoint > 0.01 && c > setPoint && c > u.source.Ppm() + 1e-5)) return false;
  const double V = u.supplyFlow, Vmax = V * maxFactor;
  const double a = Vmax * z.dtV;
  // cm is the CO2 the sums would give with Vmax of source air added over the step.
  const double cm = (z.co2Sum + a * u.source.Ppm()) / (z.co2FlowSum + a);
  double Vn = Vmax;
  // Example: Vmax 1, V 0.5, cm 400, c 1000 and set point 500 give (1 - 100/600) = 0.83. If cm is
  // not below both c and the set point, the full Vmax is used.
  if (c > cm && setPoint > cm) Vn = std::clamp((1 - (setPoint - cm) / (c - cm)) * Vmax, std::min(V, Vmax), Vmax);
  ChangeFlow(z, Vn, hum);
  return true;
}

// Extra flow that brings the air under the ceiling to the cooling target.
static double VavExtraFlow(const SimZone& z, double setPoint, double maxFactor) {
  const VentUnit& u = *z.unit;
  const double Tt = z.TaForTop(setPoint), Ts = u.supply.T(), V = u.supplyFlow;
  // When the supply is not at least about 0.05 below the target, the whole headroom (maxFactor -
  // 1)·V is returned. The balance formula below can give a negative flow, which callers ignore.
  if (Ts > Tt - 0.049) return (maxFactor - 1) * V;
  return (z.H - Tt * z.G) / ((Tt - Ts) * z.rhoCp);
}

void SimZone::VavProcess(SimSystem* system, bool commit) {
  if (!unit) return;
  VentUnit& u = *unit;
  auto* vc = As<VavCtrl>(system->control);
  if (!vc || !u.component) return;
  if (u.supplyFlow < kMinFlow) return;
  // A CO2 flow change takes precedence: heating runs on the new flow and the cooling steps are
  // skipped.
  if (VavCo2(*this, vc->co2_set_point, vc->max_factor, vc->inlet_air_hum)) {
    VavHeatProcess(system, commit);
    return;
  }
  const double sp = vc->cooling_set_point;
  if (!(air.Top > sp)) return;
  const double V = u.supplyFlow, Vmax = V * vc->max_factor;
  const double w = VavExtraFlow(*this, sp, vc->max_factor);
  // Extra flow under 1% of V is ignored, and the flow never exceeds Vmax.
  if (w > 0.01 * V) ChangeFlow(*this, std::min(Vmax, V + w), vc->inlet_air_hum);
  if (air.Top < sp + 0.049) return;
  // Supply temperature.
  const double Told = u.supply.T();
  // The divisor uses the mean of the balance term and the mean radiant temperature. A near-zero
  // divisor leaves the supply temperature unchanged.
  const double den = air.Top - ((u.supplyFlow * rhoCp + H) / G + air.Tmrt) / 2;
  if (std::fabs(den) < 1e-9) return;
  const double T = std::max(vc->min_inlet_air_temp, Told + (air.Top - sp) / den);
  TX out;
  SourceChain(T, vc->inlet_air_hum, out, kStepAll);
  AddToAirBalance(0, u.supplyFlow * rhoCp * (out.T() - Told));
  u.supply = out;
}

void SimZone::VavHeatProcess(SimSystem* system, bool /*commit*/) {
  if (!unit) return;
  VentUnit& u = *unit;
  auto* vc = As<VavCtrl>(system->control);
  if (!vc || !u.component || u.supplyFlow < kMinFlow) return;
  const double sp = vc->air_set_point;
  if (!(air.Top < sp) && !(u.component->max_humidifier_output > 0 && vc->inlet_air_hum > u.source.X())) return;
  const double m = u.supply.Rho() * u.supplyFlow;
  // Same heating step as the zone-temperature control, but bounded by min_inlet_air_temp and
  // MaxInletTemp.
  const double target = std::max(vc->min_inlet_air_temp,
                                 std::min(vc->MaxInletTemp(), u.supply.T() + (TaForTop(sp) * G - H) * 0.001 / m));
  TX out;
  SourceChain(target, vc->inlet_air_hum, out, kStepAll);
  AddToAirBalance(0, u.supplyFlow * rhoCp * (out.T() - u.supply.T()));
  u.supply = out;
}

// Registered for both heating and cooling. It changes only the flow, while the supply temperature
// comes from the curve in the first stage. The CO2 result is ignored, so extra cooling flow can
// follow a CO2 increase.
void SimZone::Vav2Process(SimSystem* system, bool /*commit*/) {
  if (!unit) return;
  VentUnit& u = *unit;
  auto* v2 = As<Vav2Ctrl>(system->control);
  if (!v2 || !u.component || u.supplyFlow < kMinFlow) return;
  VavCo2(*this, v2->co2_set_point, v2->max_factor, v2->inlet_air_hum);
  const double V = u.supplyFlow, Vmax = V * v2->max_factor;
  const double w = VavExtraFlow(*this, v2->cooling_set_point, v2->max_factor);
  if (w > 0.01 * V) ChangeFlow(*this, std::min(Vmax, V + w), v2->inlet_air_hum);
}

void SimZone::VentSecondPass(bool /*commit*/) {
  if (!unit || !unit->component) return;
  VentUnit& u = *unit;
  auto* mc = As<MoistureCtrl>(u.control);
  if (!mc) return;
  u.returnFraction = 0;
  RefreshSource();
  if (u.supplyFlow <= kMinFlow || dtV <= 0) return;
  const double Tr = TaForTop(mc->reheating_set_point);
  TX intake;
  IntakeState(intake);
  const double xi = intake.X();
  // q is the supply volume over the step. xr is the humidity the sums would give with
  // intake-humidity supply, and phi is its relative humidity in percent at Tr, capped at
  // saturation.
  const double q = u.supplyFlow * dtV;
  const double xr = (q * xi + moistSum) / (q + flowSum);
  const double phi = 100.0 * TX(Tr, std::min(xr, TX::Xs(Tr))).RH();
  // Reads u.supply when called, so after cooling it gives the reheat target from the cooled
  // supply.
  auto needT = [&] {
    const double m = u.supply.Rho() * u.supplyFlow;
    return std::max(mc->min_inlet_temp, u.supply.T() + (Tr * G - H) * 0.001 / m);
  };
  // Supply humidity that yields a relative humidity (fraction) at Tr.
  auto supplyX = [&](double rh) { return (XAtRH(Tr, rh) * (q + flowSum) - moistSum) / q; };
  const double Tc = u.component->surface_temp;
  const double Told = u.supply.T();
  TX out;
  // Within the band only fans, recovery and heating run, at the intake humidity.
  if (mc->dehumidify_set_point > mc->humidify_set_point && phi >= mc->humidify_set_point &&
      phi <= mc->dehumidify_set_point) {
    SourceChain(needT(), xi, out, kStepFans | kStepRecovery | kStepHeating);
  } else if (phi > mc->dehumidify_set_point && u.component->max_cooling_power < -0.001 && intake.T() > Tc + 0.049 &&
             xi > TX::Xs(Tc) + 4e-4) {
    double xd = supplyX(mc->dehumidify_set_point * 0.01);
    double target;
    const double xsTc = TX::Xs(Tc);
    // A humidity the coil cannot reach is raised to just above coil saturation, at a temperature
    // just above the coil.
    if (xd < xsTc + 2e-4) {
      target = Tc + 0.049;
      xd = xsTc + 2e-4;
    } else {
      // Interpolates along the line from coil saturation to the intake: Tc 8, xsTc 0.0067, xi
      // 0.0107, xd 0.0087 and intake 26 give 8 + 0.5 × 18 = 17.
      target = Tc + (xd - xsTc) / (xi - xsTc) * (intake.T() - Tc);
      if (target <= intake.DP() + 0.098) {
        TX dew(target, xd);
        target = (target + dew.DP()) / 2;
        const double xsrc = u.source.X(), Tsrc = u.source.T();
        // Near the dew point the target is lowered by half the correction M on each pass. M
        // converts the humidity excess to temperature along the last cooling line. It stops when
        // the coil power is at or past max_cooling_power, when source and outlet humidity nearly
        // match, or when |M| ≤ 0.0049.
        for (int run = 0; run < 33; ++run) {
          TX probe;
          AirChain(u.source, target, xd, probe, kStepCooling);
          const double xo = probe.X(), To = probe.T(), d = xsrc - xo;
          if (u.power[kClCoil] <= u.component->max_cooling_power * (1 - 1e-9) || std::fabs(d) < 1e-5) break;
          const double M = (xo - xd) * (Tsrc - To) / d;
          target -= M / 2;
          if (std::fabs(M) <= 0.0049) break;
        }
      }
    }
    SourceChain(target, xd, out, kStepFans | kStepRecovery | kStepCooling);
    AddToAirBalance(0, u.supplyFlow * rhoCp * (out.T() - Told));
    u.supply = out;
    const double T2 = out.T();
    TX reheated;
    // Reheating is booked separately, and the return skips the common booking below.
    AirChain(out, needT(), out.X(), reheated, kStepHeating, false);
    AddToAirBalance(0, u.supplyFlow * rhoCp * (reheated.T() - T2));
    u.supply = reheated;
    return;
  } else {
    // The else branch also covers the too-humid case when dehumidifying is not possible. The
    // relative humidity is capped at 100%.
    const double xs = supplyX(std::min(1.0, mc->humidify_set_point * 0.01));
    SourceChain(needT(), xs, out, kStepAll);
  }
  AddToAirBalance(0, u.supplyFlow * rhoCp * (out.T() - Told));
  u.supply = out;
}

void SimZone::VentLastPass(bool commit) {
  if (!unit || !unit->component) return;
  VentUnit& u = *unit;
  auto* rc = As<RacCtrl>(u.control);
  if (!rc) return;
  double r = u.returnFraction;
  const double V0 = u.supplyFlow, Told = u.supply.T(), E0 = u.extractFlow;
  // Without flow the supply is the intake state at the current fraction, and the fraction is still
  // added when committing.
  if (V0 <= kMinFlow || dtV <= 0) {
    IntakeState(u.supply);
    if (commit) period.rtnFrac += r;
    return;
  }
  const double rmin = rc->min_return_ratio, rmax = rc->max_return_ratio, s = rc->min_supply_ratio;
  const double Ttop = air.air.T();
  const double m = TaForTop(rc->setp_temp);
  // The upper bound max(min, max) keeps std::clamp's precondition when max_inlet_temp <
  // min_inlet_temp.
  double t = std::clamp(m, rc->min_inlet_temp, std::max(rc->min_inlet_temp, rc->max_inlet_temp));
  const double xh = XAtRH(Ttop, rc->setp_hum * 0.01), xd = XAtRH(Ttop, rc->setp_dehum * 0.01);
  const double Vn = u.nomSupply;
  const double c = StepCo2(*this) > 0 ? StepCo2(*this) : air.air.Ppm();
  // IntakeState reads u.returnFraction, so the lambda sets it temporarily and restores it.
  auto intakeAt = [&](double rr) {
    const double saved = u.returnFraction;
    u.returnFraction = rr;
    TX i;
    IntakeState(i);
    u.returnFraction = saved;
    return i;
  };
  auto xrAt = [&](double xi, double V) {
    const double q = V * dtV;
    return (q * xi + moistSum) / (q + flowSum);
  };
  auto scaleTo = [&](double V) {
    // The extract flow keeps the starting ratio E0/V0.
    u.extractFlow = V0 > 0 ? E0 * V / V0 : E0;
    u.supplyFlow = V;
  };
  TX I = intakeAt(r);
  const double xr = xrAt(I.X(), V0);
  TX out = u.supply;
  bool chained = false;

  if (rmin > rmax - 1e-5 && s < 1) {  // 1. fixed return fraction
    double xt;
    if (xd < xr) {
      // Example: fan supply 2 and flowFactor 0.5 give Vn = 1 and full = 2. Extract is set equal to
      // supply, not to its own fan flow.
      double full = u.flowFactor > 0 ? Vn / u.flowFactor : Vn;
      u.supplyFlow = u.extractFlow = full;
      xt = xd;
    } else if (xh > xr) {
      xt = xh;
    } else {
      xt = std::clamp(u.ret.X(), xh, std::max(xh, xd));
    }
    u.returnFraction = r;
    IntakeChainBand(NeededSupplyTemperature(m, rc->min_inlet_temp, rc->max_inlet_temp), xt, out, xh, xd, kStepAll);
    chained = true;
  } else if (rc->setp_co2 > 0.01 && rc->setp_co2 < c) {  // 2. CO2 too high
    r = rmin;
    u.returnFraction = r;
    IntakeChainBand(rc->setp_temp, intakeAt(r).X(), out, xh, xd, kStepAll);
    chained = true;
    if (s > 1e-5 && s < 1) {
      // Probes 0.1 above the minimum supply ratio. With s 0.5 and Vn 1, Vt = 1.2. Then c 1000, set
      // point 800 and cm 600 give 0.55 × 2 = 1.1, and the chain is left to the final step at
      // setp_temp.
      const double Vt = (s + 0.1) * Vn / s;
      scaleTo(Vt);
      const double a = Vt * dtV;
      const double cm = (co2Sum + a * u.source.Ppm()) / (co2FlowSum + a);
      if (c > cm) {
        scaleTo(std::clamp(s + 0.1 * (c - rc->setp_co2) / (c - cm), s, 1.0) * Vn / s);
        t = rc->setp_temp;
        chained = false;
      }
    }
  } else if (xd < xr) {  // 3. too humid
    if (u.source.X() < I.X()) {
      const double r0 = r;
      const double xrMin = xrAt(intakeAt(rmin).X(), V0);
      // Moves r toward rmin by humidity: r 0.8, rmin 0.2, xr 0.010, xrMin 0.008 and xd 0.009 give
      // 0.5.
      if (std::fabs(xr - xrMin) > 1e-12) r = r + (rmin - r) * (xr - xd) / (xr - xrMin);
      r = std::clamp(r, rmin, std::max(rmin, rmax));
      const double X = TempWithSupply(intakeAt(r).T(), V0);
      const double Xmin = TempWithSupply(intakeAt(rmin).T(), V0);
      // Too warm a result lowers r further. Too cool a result raises t toward max_inlet_temp by
      // interpolation.
      if (X > m && r > rmin && Xmin < X) {
        r = std::clamp(r - (r0 - r) * (X - m) / (X - Xmin), rmin, std::max(rmin, rmax));
      } else if (X < m && t < rc->max_inlet_temp) {
        u.returnFraction = r;
        TX probe;
        IntakeChainBand(rc->max_inlet_temp, intakeAt(r).X(), probe, xh, xd, kStepAll);
        const double Z = TempWithSupply(probe.T(), V0);
        t = m < Z && std::fabs(Z - X) > 1e-12 ? t + (rc->max_inlet_temp - t) * (m - X) / (Z - X) : rc->max_inlet_temp;
      }
      u.returnFraction = r;
      if (s > 1e-5 && s < 1) {
        const double xiNow = intakeAt(r).X();
        const double xrNow = xrAt(xiNow, V0);
        const double Vt = (s + 0.1) * Vn / s;
        scaleTo(Vt);
        const double delta = xrNow - xrAt(xiNow, Vt);
        // A negligible humidity gain from extra flow restores the flows and skips the final chain,
        // so out stays the starting supply.
        if (delta < 1e-5) {
          u.supplyFlow = Vn;
          u.extractFlow = E0;
          chained = true;
        } else {
          scaleTo(std::clamp(s + 0.1 * (xrNow - xd) / delta, s, 1.0) * Vn / s);
        }
      }
    } else {
      // With the source not drier than the intake, r is kept and only the temperature goes to
      // setp_temp.
      t = rc->setp_temp;
    }
  } else if (xh > xr) {  // 4. too dry
    IntakeChain(NeededSupplyTemperature(m, rc->min_inlet_temp, rc->max_inlet_temp), xh, out, kStepAll);
    chained = true;
  } else if (u.source.T() < Ttop && r > rmin) {  // 5. free cooling
    const double Tn = NeededSupplyTemperature(m, rc->min_inlet_temp, rc->max_inlet_temp);
    if (Tn < I.T()) {
      const double Tz = u.zoneAir ? u.zoneAir->T() : Ttop, Ts = u.source.T();
      // Picks the mix of zone air and source that gives Tn: Tn 18, Ts 10 and Tz 24 give 8/14 ≈
      // 0.57.
      if (std::fabs(Tz - Ts) > 1e-12) r = std::clamp((Tn - Ts) / (Tz - Ts), rmin, std::max(rmin, rmax));
    }
    u.returnFraction = r;
    const double Tin = intakeAt(r).T();
    const double R = TempWithSupply(Tin, V0);
    if (s > 0 && s < 1) {
      const double Vmax = V0 / s;
      const double Q = TempWithSupply(Tin, Vmax);
      // Raises the flow toward V0/s in proportion to how far the result at V0 exceeds the target,
      // relative to the drop at the maximum flow.
      if (R - m > 1e-5 && R > Q) scaleTo(std::clamp(V0 + (Vmax - V0) * (R - m) / (R - Q), V0, Vmax));
    }
  }
  u.returnFraction = r;
  if (!chained) IntakeChainBand(t, intakeAt(r).X(), out, xh, xd, kStepAll);  // 6.
  const double V = u.supplyFlow;
  // Books the flow change into G and the supply change into H at the final flow.
  AddToAirBalance((V - V0) * rhoCp, (V * out.T() - V0 * Told) * rhoCp);
  if (commit) period.rtnFrac += r;
  u.supply = out;
}

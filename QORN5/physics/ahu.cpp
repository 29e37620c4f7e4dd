// Air-handling chain of a zone's ventilation unit: fans, heat and moisture recovery, heating
// coil, cooling coil with dehumidification along the coil line, humidifier.
#include "zone_systems.h"

using zsys::Enthalpy;

namespace {

// Flows at or below this threshold leave the air unchanged: AirChain returns with the start state,
// and the fan steps skip their temperature rise.
constexpr double kMinMassFlow = 5e-4;  // kg/s

// Gives kW as flow / 1000 * pressure rise / efficiency; a null fan gives 0, and a non-positive
// efficiency counts as 1. Example: flow 2, rise 500, efficiency 0.5 gives 2 / 1000 * 500 / 0.5 = 2
// kW.
double FanPower(const Fan* fan, double flow) {
  if (!fan) return 0;
  double eff = fan->efficiency > 0 ? fan->efficiency : 1.0;
  return flow / 1000.0 * fan->pressure_rise / eff;  // kW
}

// Saturation temperature of an enthalpy, searched upwards from `from`; `from` itself when the
// enthalpy lies below saturation there.
double SatTemp(double h, double from) {
  TX s(from, TX::Xs(from));
  // Below the saturated enthalpy at `from` there is no higher saturation point, so `from` is
  // returned; it is also returned when Sat fails.
  if (h < Enthalpy(from, TX::Xs(from))) return from;
  return s.Sat(h) ? s.T() : from;
}

}  // namespace

// Runs fans, recovery, heating coil, cooling coil and humidifier in that order, each gated by a
// mask bit and working on the previous step's T and x. The fan and recovery steps overwrite their
// power entries, while the coils and humidifier add to theirs, so without `reset` those sums grow
// across calls. `out` is written only at the end; on the early return it equals `start`.
void SimZone::AirChain(const TX& start, double Tt, double xt, TX& out, int mask, bool reset,
                       const double* band) {
  VentUnit& u = *unit;
  if (reset)
    for (double& p : u.power) p = 0;
  out = start;
  u.massFlow = u.supply.Rho() * u.supplyFlow;
  const double m = u.massFlow;
  Ventilation* c = u.component;
  // With no flow or no component, the chain stops here and `out` keeps `start`.
  if (m <= kMinMassFlow || !c) return;
  double T = start.T(), x = start.X();
  double fanRise = 0;

  if (mask & kStepFans) {
    const Fan* ex = c->has_output_fan;
    double Pe = 0;
    if (ex && u.extractFlow >= kMinMassFlow) {
      Pe = FanPower(ex, u.extractFlow);
      u.extractRise = Pe * ex->part_to_air / (u.supply.Rho() * u.extractFlow);
    }
    const Fan* in = c->has_input_fan;
    double Ps = 0;
    if (in) {
      Ps = FanPower(in, u.supplyFlow);
      if (u.supplyFlow >= kMinMassFlow) {
        // The fan heat that goes to the air, divided by the mass flow, is added straight to T; it
        // also raises the bar for recovery cooling below.
        fanRise = Ps * in->part_to_air / m;
        T += fanRise;
      }
    }
    u.power[kFanPow] = Pe + Ps;
  }

  if ((mask & kStepRecovery) && c->has_recovery_unit) {
    const RecoveringUnit* ru = c->has_recovery_unit;
    const double Te = u.extract.T();
    const double d = Te - T;
    // Needed fraction of the available difference; 0 when the extract air equals T. Example: T 0,
    // Te 20, Tt 15 gives e 0.75.
    const double e = std::fabs(d) > 1e-12 ? (Tt - T) / d : 0.0;
    double f = 0;
    if (Tt - T > 0.049) {
      // Heating recovery only when the extract air is warmer. e is raised to min_heat and capped
      // at max_heat: with 0.3 and 0.8, e 0.75 stays and T becomes 15, while e 0.9 gives f 0.8 and
      // T 16.
      if (d > 0.049) f = e < ru->min_heat ? ru->min_heat : std::min(ru->max_heat, e);
    } else if (Tt - T < -0.049) {
      // Cooling recovery needs the extract air colder than T by more than the fan rise plus 1 and
      // a non-negative e.
      if (ru->max_cool > 0 && d < -(fanRise + 1.0) && e >= 0) f = std::min(ru->max_cool, e);
    }
    if (f != 0) {
      // kW: the moist air's heat capacity, kJ/(kg K), is the slope of its enthalpy.
      double P = d * f * (1.0 - u.returnFraction) * m * (1.005 + 1.805 * x);
      // The sign of d * f selects the entry: positive is stored as heat recovery, negative as cool
      // recovery.
      u.power[d * f > 0 ? kHtRec : kClRec] = P;
      T += d * f;
    }
    const double dx = u.extract.X() - x;
    if (ru->max_effectiveness > 0 && std::fabs(dx) > 2e-4 && ru->max_heat > 0) {
      // Moisture moves in proportion to the heat fraction f relative to max_heat, so with f 0 no
      // moisture is recovered.
      double change = dx * f * ru->max_effectiveness / ru->max_heat;
      x += change;
      u.power[kHumRec] = m * change * 3600.0;  // kg/h
    }
  }

  if ((mask & kStepHeating) && c->max_heating_power > 0) {
    double cap = c->max_heating_power;
    if (zsys::PlantActive(*this) && c->central_heat && building->plantHeating > 0)
      cap = c->run_value[0] / 1000.0 * building->plantHeating;
    if (std::fabs(Tt - T) > 0.049) {
      // Q is clamped to [0, cap]; when T is already above the target, Q is 0 but the run state is
      // still counted.
      double Q = std::min(cap, std::max(0.0, (Tt - T) * m));
      u.power[kHtCoil] += Q;
      c->run_value[2] += Q;
      c->run_state[0] += 1;
      T += Q / m;
    }
  }

  if (mask & kStepCooling) {
    double Qc = c->max_cooling_power;
    if (zsys::PlantActive(*this) && c->central_cool && building->plantCooling > 0)
      Qc = -building->plantCooling * c->run_value[1] / 1000.0;
    const double Ts = c->surface_temp;
    // Qc must be negative, so this step never heats. The coil runs only when both the target and
    // the surface temperature lie more than 0.049 below T.
    if (Qc < 0 && !(Tt > T - 0.049) && !(Ts > T - 0.049)) {
      const double xsTs = TX::Xs(Ts);
      double Q;
      // The surface's saturation humidity is not below x, so nothing condenses: sensible cooling
      // only, limited by Qc because the larger of two negatives is the smaller cooling.
      if (xsTs >= x) {  // dry coil
        Q = std::max(Qc, (Tt - T) * m);
        T += Q / m;
      } else {
        const double T1 = T, x1 = x;
        // Straight coil line in (T, x) from the saturated surface point (Ts, xsTs) to the inlet
        // (T1, x1).
        auto line = [&](double th) { return xsTs + (th - Ts) / (T1 - Ts) * (x1 - xsTs); };
        TX air(T1, x1);
        const double Td = air.DP();
        const double h = Enthalpy(T1, x1);
        const double eps = 1e-4 * std::fabs(Qc);
        const double xd = (line(Td) + x1) / 2.0;
        // The target is above the dew point, or the capacity cannot take the air down to the
        // dew-point enthalpy: the result stays on the averaged line above dew point.
        if (Tt >= Td || h + Qc / m > Enthalpy(Td, xd)) {
          double x2 = (line(Tt) + x1) / 2.0;
          Q = (Enthalpy(Tt, x2) - h) * m;
          if (Q - Qc > eps) {
            T = Tt;
            x = x2;
          } else {
            // Capacity short: T and x move the fraction Qc/Q of the way. Example: T1 30, Tt 20, Q
            // -10, Qc -5 gives T 25.
            T = T1 - (T1 - Tt) * Qc / Q;
            x = x1 - (x1 - x2) * Qc / Q;
            Q = Qc;
          }
        } else {
          double th, hum;
          if (Tt > Ts) {
            th = Tt;
            double xs = TX::Xs(Tt), lt = line(Tt);
            hum = lt < xs ? (xs + lt) / 2.0 : xs;
          } else {
            th = Ts;
            hum = xsTs;
          }
          double hR = Enthalpy(th, hum);
          Q = (hR - h) * m;
          // Capacity short: the reachable enthalpy fixes a saturation temperature, pulled toward
          // the enthalpy interpolation between inlet and surface when that is warmer.
          if (Q - Qc < eps) {
            hR = h + Qc / m;
            th = SatTemp(hR, Ts);
            double hsTs = Enthalpy(Ts, xsTs);
            if (std::fabs(h - hsTs) > 1e-12) {
              double interp = T1 - (T1 - Ts) * (h - hR) / (h - hsTs);
              if (interp > th) th = (th + interp) / 2.0;
            }
          }
          double xth = hum;
          // At most 8 passes. Each lowers th by the rise of saturation temperature over the
          // reachable enthalpy and stops when that excess is below 0.0245 or Q is within eps of
          // Qc.
          for (int k = 1; k <= 8; ++k) {
            double lth = line(th), xs = TX::Xs(th);
            xth = lth >= xs ? xs : (lth + xs) / 2.0;
            double hth = Enthalpy(th, xth);
            Q = (hth - h) * m;
            if (k == 8) break;
            double excess = SatTemp(hth, Ts) - SatTemp(hR, Ts);
            if (excess < 0.0245 || std::fabs(Qc - Q) < eps) break;
            th -= excess;
            hR = hth;
          }
          T = th;
          x = xth;
        }
      }
      u.power[kClCoil] += Q;
      c->run_value[3] += std::fabs(Q);
      c->run_state[1] += 1;
    }
  }

  if (mask & kStepHumidifier) {
    const double A = c->max_humidifier_output;  // kg/h
    const bool inBand = band && x >= band[0] && x <= band[1];
    // Humidifies only upward toward xt and not while x already lies inside the band.
    if (A > 0 && xt >= x && !inBand) {
      double E = std::min((xt - x) * m * 3600.0, A);
      x += E / (m * 3600.0);
      const double xs = TX::Xs(T);
      // Output beyond saturation at T is taken back from E, so x ends at most at saturation.
      if (x > xs) {
        E -= (x - xs) * m * 3600.0;
        x = xs;
      }
      u.power[kHumidif] += 0.72222 * E;
    }
  }

  out.T(T);
  out.X(x);
}

void SimZone::SourceChain(double Tt, double xt, TX& out, int mask) {
  TX start = unit->source;
  AirChain(start, Tt, xt, out, mask);
}

void SimZone::IntakeChain(double Tt, double xt, TX& out, int mask) {
  TX start;
  IntakeState(start);
  AirChain(start, Tt, xt, out, mask);
}

// Passes reset as true, so the power entries start from zero.
void SimZone::IntakeChainBand(double Tt, double xt, TX& out, double xmin, double xmax, int mask) {
  TX start;
  IntakeState(start);
  const double band[2] = {xmin, xmax};
  AirChain(start, Tt, xt, out, mask, true, band);
}

void SimZone::RecoveryChain(double Tt, TX& out) {
  TX start = unit->source;
  // Only fans and recovery, with the target humidity equal to the start's, so only recovery
  // changes x.
  AirChain(start, Tt, start.X(), out, kStepFans | kStepRecovery);
}

void SimZone::IntakeState(TX& out) {
  const VentUnit& u = *unit;
  const double r = u.returnFraction;
  if (r > 0 && u.zoneAir) {
    const TX& z = *u.zoneAir;
    const TX& s = u.source;
    // Linear mix by return fraction r of zone air and source air in T, x and ppm. Example: r 0.3,
    // zone 20, source 0 gives 6.
    TX mix(r * z.T() + (1 - r) * s.T(), r * z.X() + (1 - r) * s.X(), r * z.Ppm() + (1 - r) * s.Ppm());
    out = mix;
  } else {
    out = u.source;
  }
}

double SimZone::NeededSupplyTemperature(double target, double lower, double upper) {
  VentUnit& u = *unit;
  for (double& p : u.power) p = 0;
  const double Ttop = air.air.T();
  // A zero G is replaced by 1e-5 to avoid dividing by zero.
  const double s = Ttop - (u.supplyFlow * rhoCp + H) / (G != 0 ? G : 1e-5);
  // With |s| at or below 1e-5 no slope is usable and the target itself is taken.
  double T = std::fabs(s) > 1e-5 ? u.supply.T() + (Ttop - target) / s : target;
  if (T < lower)
    T = lower;
  else
    T = std::min(T, upper);
  // Applied after the upper clamp, so the coil surface temperature can lift the result above
  // `upper`.
  if (u.component) T = std::max(T, u.component->surface_temp);
  return T;
}

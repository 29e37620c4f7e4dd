#pragma once
// Small helpers shared by the systems set-up, the zone loads and the ventilation unit.
#include <algorithm>
#include <cmath>

#include "qorn5/simbuilding.h"
#include "qorn5/simzone.h"
#include "qorn5/sunrad.h"
#include "zanmdl/entities.h"

namespace zsys {

// Percentage of the hour from a day profile; a control of another kind counts as 100.
inline double ProfilePct(Control* control, int hour) {
  if (control && control->Type() == DayProfile::kType) return static_cast<DayProfile*>(control)->Profile(hour);
  return 100.0;
}

template <class T>
inline T* As(STEPheader* h) {
  return h && h->Type() == T::kType ? static_cast<T*>(h) : nullptr;
}

// W per unit of a power attribute: the floor area for powers per m2, else kW.
inline double UnitFactor(int unit, double floorArea) { return unit == 1 ? floorArea : 1000.0; }

// Heating design line: min_power at te_min rising to max_power at design_temp.
inline double HeatingLine(double teMin, double design, double minP, double maxP, double Tout) {
  double d = teMin - design;
  double r = std::fabs(d) < 1e-9 ? 0.0 : std::max(0.0, (teMin - Tout) / d);
  double P = minP + r * (maxP - minP);
  return std::clamp(P, std::min(minP, maxP), std::max(minP, maxP));
}

// Cooling design line with negative powers, no lower limit on r; max_power <= P <= min_power.
inline double CoolingLine(double teMin, double design, double minP, double maxP, double Tout) {
  double d = design - teMin;
  double r = std::fabs(d) < 1e-9 ? 0.0 : (Tout - teMin) / d;
  double P = minP + r * (maxP - minP);
  if (P < maxP) P = maxP;
  if (P > minP) P = minP;
  return P;
}

// The outdoor air of the hour.
inline TX OutdoorAir(const SimZone& z) {
  if (z.building && z.building->solar) return z.building->solar->outdoor.air;
  return TX(z.Tout, 0.0);
}

inline bool PlantActive(const SimZone& z) { return z.building && z.building->plantActive; }

// Enthalpy of moist air, kJ/kg dry air.
inline double Enthalpy(double T, double x) { return x * (1.805 * T + 2501.0) + 1.005 * T; }

// Humidity ratio at temperature T and relative humidity phi (fraction).
inline double XAtRH(double T, double phi) {
  TX t(T, 0.0);
  t.RH(phi);
  return t.X();
}

inline void AddTariff(TariffRecord& r, int cls, double v) {
  r.total += v;
  r.tariff[cls & 7] += v;
}

}  // namespace zsys

#pragma once
// Wind-pressure coefficients of an outer surface: eight values at 45 degree steps of the wind
// direction. The natural-ventilation plug-in calls Cp.
#include "qorn5/api.h"

class QORN5_API CpFactor {
 public:
  CpFactor() = default;
  CpFactor(const CpFactor&) = default;
  CpFactor& operator=(const CpFactor&) = default;

  // Coefficient at a wind direction in degrees: 0 above 360 (and for no number); angles
  // below 0 are brought into [0, 360) before the table is read.
  double Cp(double windDirection) const;

  double c[8] = {};
};

// What the standard tables need of the building.
struct CpBuilding {
  double rotation = 0;  // degrees
  int longPlan = 0;     // 0 or 1
};

// Fills the coefficients of an outer surface from the built-in tables (azimuth in degrees,
// tilt in radians, exposure class). False only when the long-plan flag is neither 0 nor 1.
QORN5_API bool StandardCpFactor(const CpBuilding& building, CpFactor& out, double azimuth,
                                double tilt, int exposure);

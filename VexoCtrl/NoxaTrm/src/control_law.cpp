#include <algorithm>

#include "noxatrm.h"
#include "qorn5/plugins.h"

namespace noxatrm {

// A comparison with a value that is not a number is false, so such a value never stops the
// heat.
double HeatOutput(const HtCtrlContext& c) {
  if (c.zoneAirTemp >= c.setPoint || c.surfaceTemp >= c.maxSurfTemp || c.curvePower <= 0) return 0.0;
  return std::min(c.curvePower, c.heatToSetPoint);
}

}  // namespace noxatrm

// Fuzz target: a user's blind table (the shading's table file), loaded as a window's system
// set-up loads it and, when taken, looked up at angles across and beyond its keys.
#include <cmath>
#include <limits>

#include "fuzz_support.h"
#include "qorn5/simsystem.h"
#include "qorn5/simwindoor.h"
#include "zanmdl/entities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path table = fuzz::WriteFile("blind.txt", fuzz::Bytes(data, size));
  System system;
  Shading shading;
  system.has_component = &shading;
  shading.Id("Blind");
  shading.ShadTable(table.c_str());
  SimSystem sim(&system, ShadingSys);
  sim.component = &shading;
  sim.active = true;
  SimWindoor w;
  if (w.LoadBlindTable(&sim)) {
    const double inf = std::numeric_limits<double>::infinity();
    const double angles[] = {-inf, -1e300, -90, -1, 0, 0.5, 15, 45, 89.9, 90, 120, 180, 1e300, inf, std::nan("")};
    double beam, diffuse, sum = 0;
    for (double s : angles)
      for (double b : angles) {
        w.BlindTransmittances(0.5, s, b, true, beam, diffuse);
        sum += beam + diffuse + w.BlindLightFactor(0.5, b, s);
      }
    (void)sum;
  }
  system.has_component = nullptr;
  return 0;
}

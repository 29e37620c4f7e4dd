#pragma once
// Construction fixtures of the engine test bench: a building element of given layers in a
// model of its own, a face set up between two fixed air nodes (or one and the outdoor air),
// solar models whose hour values a test sets, and a sun placed at a given day and time.
#include <memory>
#include <vector>

#include "qorn5/boundary.h"
#include "qorn5/simface.h"
#include "qorn5/sunrad.h"
#include "zanmdl/sun.h"

class ZanTotalModel;
class Construction;
class ConstructionElement;
class Finish;
class FinishMaterial;
class Site;
class Location;

namespace qtest {

struct LayerSpec {
  double thickness = 0.1;  // m
  double lambda = 1.0;     // W/(m K)
  double density = 1000;   // kg/m3
  double cp = 1000;        // J/(kg K)
  double resistance = 0;   // the layer's own resistance, m2K/W
  bool material = true;    // false: a layer with a resistance and no material
};

// Sets the current-hour values of a weather reader (or solar model): temperature, humidity
// ratio, beam and diffuse irradiance, cloud cover, wind speed and direction.
void SetWeatherHour(Weather& w, double T, double X, double Si, double Sd, double sky,
                    double wv = 0, double wd = 0);

// Solar model whose current-hour weather values are set by the test.
template <class M>
class SettableSolar : public M {
 public:
  SettableSolar(Site* site, Sun* sun) : M(site, sun) {}
  void SetHour(double T, double X, double Si, double Sd, double sky, double wv = 0, double wd = 0) {
    SetWeatherHour(*this, T, X, Si, Sd, sky, wv, wd);
  }
};

// A sun placed at a location, day of the year and local standard time (hours).
Sun PlacedSun(double latitude, double longitude, double timeZone, int day, double hour);

// One construction in its own model, and a face of it. Side objects are fixed air nodes
// (ground objects whose air the test sets); side 1 may be the outdoor air instead.
class WallFixture {
 public:
  explicit WallFixture(const std::vector<LayerSpec>& layers, bool outdoorSide1 = false);
  ~WallFixture();
  WallFixture(const WallFixture&) = delete;
  WallFixture& operator=(const WallFixture&) = delete;

  // A finish on side k (0 or 1) with its resistances, solar absorptance and emissivity.
  Finish* AddFinish(int k, double r, double z, double rc, double absorptance, double emissivity);
  // TimeStep (from dtMax) and Setup at a uniform initial temperature; false on failure.
  bool Setup(double dtMax, double initialT = 20.0);
  // Sets the air temperature of a side (the outdoor node for an outdoor side 1).
  void SetAir(int k, double T);

  std::unique_ptr<ZanTotalModel> model;
  Construction* construction = nullptr;
  ConstructionElement* element = nullptr;
  Site* site = nullptr;
  std::unique_ptr<SimGround> node0, node1;
  Kappa outdoor;
  SimFace face;
  std::vector<double> work;
  double dt = 0;
  int maxNodes = 0, maxLayers = 0;
  std::string limiting;
};

}  // namespace qtest

/*
 * Builds the objects that the wall tests drive. SetWeatherHour writes a weather reader's hour
 * values from outside the class, and PlacedSun returns a sun set to a location, day and hour.
 * WallFixture builds an element from layer specs, a 4 m by 2.5 m construction, a site, and a face
 * whose sides are ground nodes, or one node and the outdoor air. A test constructs the fixture,
 * may add finishes, then calls Setup, which sizes the face's time step and scratch arrays. After
 * that it calls SetAir to drive the side temperatures.
 */
#include "construction_fixture.h"

#include <algorithm>
#include <cmath>

#include "zanmdl/entities.h"

namespace qtest {

namespace {
// Reaches the reader's hour values through pointers to members formed in a derived class.
struct WeatherAccess : Weather {
  static void Set(Weather& w, double T, double X, double Si, double Sd, double sky, double wv,
                  double wd) {
    // A protected member of Weather can be named only through the derived class, but the pointer
    // it yields has type double Weather::*, so it applies to any Weather object, not only a
    // WeatherAccess.
    w.*(&WeatherAccess::T_) = T;
    w.*(&WeatherAccess::X_) = X;
    w.*(&WeatherAccess::Si_) = Si;
    w.*(&WeatherAccess::Sd_) = Sd;
    w.*(&WeatherAccess::Sky_) = sky;
    w.*(&WeatherAccess::Wv_) = wv;
    w.*(&WeatherAccess::Wd_) = wd;
  }
};
}  // namespace

void SetWeatherHour(Weather& w, double T, double X, double Si, double Sd, double sky, double wv,
                    double wd) {
  WeatherAccess::Set(w, T, X, Si, Sd, sky, wv, wd);
}

Sun PlacedSun(double latitude, double longitude, double timeZone, int day, double hour) {
  Location location(nullptr);
  location.latitude = latitude;
  location.longitude = longitude;
  location.time_zone = timeZone;
  Sun sun(&location);
  sun.Date(day, 0);
  sun.Time(hour);
  return sun;
}

WallFixture::WallFixture(const std::vector<LayerSpec>& layers, bool outdoorSide1)
    : model(std::make_unique<ZanTotalModel>()) {
  element = new ConstructionElement();
  element->Name("Test wall");
  // The list is created only if the element does not already have one.
  if (!element->composed_of) element->composed_of = new STEPaggr();
  double total = 0;
  int i = 0;
  for (const LayerSpec& s : layers) {
    auto* layer = new Layer();
    layer->thickness = s.thickness;
    layer->resistance = s.resistance;
    if (s.material) {
      auto* m = new ConstructionMaterial();
      m->lambda = s.lambda;
      m->density = s.density;
      m->cp = s.cp;
      // Names use the layer index counted over all layers, so layers {material, resistance-only,
      // material} give "Material 0" and "Material 2".
      m->Name(("Material " + std::to_string(i)).c_str());
      layer->made_of = m;
    }
    element->composed_of->Append(layer);
    total += s.thickness;
    ++i;
  }
  construction = new Construction();
  construction->of_type = element;
  // Resistance-only layers add their thickness to the total as well.
  construction->thickness = total;
  construction->Trace(false);
  // 4.0 m by 2.5 m matches the 10 m2 face area set below.
  construction->breadth = 4.0;
  construction->height = 2.5;
  site = new Site();
  site->refl_rad = 0.2;
  site->refl_light = 0.25;
  site->emissivity = 0.9;
  node0 = std::make_unique<SimGround>(nullptr);
  face.construction = construction;
  face.side[0] = node0.get();
  // Without an outdoor side, side 1 gets its own ground node; otherwise side 1 stays unset and
  // SetAir(1, ...) writes the outdoor air instead.
  if (!outdoorSide1) {
    node1 = std::make_unique<SimGround>(nullptr);
    face.side[1] = node1.get();
  }
  face.area = 10.0;
  face.balanceArea = 10.0;
  // acos(0) is pi/2 radians.
  face.of.slope = std::acos(0.0);  // vertical
}

WallFixture::~WallFixture() = default;

Finish* WallFixture::AddFinish(int k, double r, double z, double rc, double absorptance,
                               double emissivity) {
  if (!construction->has_finish) construction->has_finish = new STEPaggr();
  // Pads the finish list with null entries until index k exists. For example, k = 1 on an empty
  // list appends two nulls, and the loop below then puts the finish into entry 1. A second call
  // with the same k replaces the earlier finish in the list.
  while (construction->has_finish->GetMemberCount() <= k)
    construction->has_finish->Append(static_cast<STEPheader*>(nullptr));
  auto* f = new Finish();
  f->r = r;
  f->z = z;
  f->rc = rc;
  auto* m = new FinishMaterial();
  m->solar_absorptance = absorptance;
  m->emissivity = emissivity;
  f->made_of = m;
  int j = 0;
  for (STEPlist* n = construction->has_finish->First(); n; n = n->next, ++j)
    if (j == k) n->value.inst = f;
  return f;
}

bool WallFixture::Setup(double dtMax, double initialT) {
  dt = dtMax;
  if (!face.TimeStep(dt, maxNodes, maxLayers, limiting)) return false;
  TX initial(initialT, 0.0, 400.0);
  if (!face.Setup(nullptr, nullptr, nullptr, dt, initial, nullptr, &outdoor)) return false;
  // Holds four arrays of nodeCount + 1 doubles, and nodeCount is read only after the face setup.
  // For example, nodeCount 6 gives n = 7, arrays at offsets 0, 7, 14 and 21 ending at 28, in a
  // vector of 29.
  work.assign(static_cast<size_t>(4 * face.nodeCount + 5), 0.0);
  double* w = work.data();
  const size_t n = static_cast<size_t>(face.nodeCount) + 1;
  face.SetTmpHelpers(w, w + n, w + 2 * n, w + 3 * n);
  // Both sides start at the same temperature as the wall's initial state.
  SetAir(0, initialT);
  SetAir(1, initialT);
  return true;
}

void WallFixture::SetAir(int k, double T) {
  // Any k other than 0 selects side 1's node if it has one, else the outdoor air. Both the air
  // state and Tin are set.
  Kappa* a = k == 0 ? &node0->air : (node1 ? &node1->air : &outdoor);
  a->air.T(T);
  a->Tin = T;
}

}  // namespace qtest

// Set-up of a construction: the node chain from the layers, the largest stable time step,
// surface resistances of both sides, matrix rows and the solar and long-wave data.
#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_set>

#include "platform/text.h"
#include "qorn5/model_hints.h"
#include "qorn5/options.h"
#include "qorn5/services.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simface.h"
#include "qorn5/simzone.h"
#include "qorn5/sunrad.h"
#include "zanmdl/entities.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Thinnest layer that counts as a layer, m.
constexpr double kMinThickness = 1e-5;
// Smallest resistance between two nodes: keeps a construction without material layers (or
// with a negative layer resistance from the model) finite.
constexpr double kMinLinkResistance = 1e-9;
// Most sub-layers of one layer; keeps absurd thicknesses from overflowing the count.
constexpr double kMaxSubLayers = 100000.0;

// Largest sub-layer thickness in m; a non-positive option falls back to 0.05.
double NodeThickness() {
  double d = Options().layerThick;
  return d > 0 ? d : 0.05;
}

// Sub-layers of a layer: int(t / dxmax + 0.0001), at least 1.
int SubLayers(double thickness) {
  // The 0.0001 keeps exact multiples from truncating down. Examples: 0.2 m at 0.05 m gives 4; 0.12
  // m gives 2, each 0.06 m; 0.01 m gives 0 and is raised to 1. A NaN quotient also fails the test
  // and is capped.
  double q = thickness / NodeThickness() + 0.0001;
  if (!(q < kMaxSubLayers)) q = kMaxSubLayers;
  int n = static_cast<int>(q);
  return n < 1 ? 1 : n;
}

// Walks the layers of a building element that have a construction material.
template <class Fn>
void ForMaterialLayers(BuildingElement* element, Fn&& fn) {
  // Entries that are not Layers, or whose material is no ConstructionMaterial, are skipped; the
  // walk stops when fn returns false.
  if (!element || !element->composed_of) return;
  for (STEPlist* node = element->composed_of->First(); node; node = node->next) {
    auto* layer = dynamic_cast<Layer*>(node->value.inst);
    if (!layer) continue;
    auto* material = dynamic_cast<ConstructionMaterial*>(layer->made_of);
    if (!material) continue;
    if (!fn(layer, material)) return;
  }
}

Finish* FinishAt(Construction* c, int index) {
  if (!c || !c->has_finish) return nullptr;
  // Counts every list entry, finish or not; returns null past the end or when the entry there is
  // no Finish.
  int i = 0;
  for (STEPlist* n = c->has_finish->First(); n; n = n->next, ++i)
    if (i == index) return dynamic_cast<Finish*>(n->value.inst);
  return nullptr;
}

// Resistances below kMinLinkResistance, including zero and negative ones, give 1e9.
double LinkConductance(double r) { return 1.0 / std::max(r, kMinLinkResistance); }

}  // namespace

// ---- SimBuilding ----------------------------------------------------------------------------

void SimBuilding::NameMasslessLayers() const {
  // Each building element is reported once, even when several faces share it.
  std::unordered_set<const BuildingElement*> named;
  for (const SimFace* f : faceVec) {
    BuildingElement* element = f->construction ? f->construction->of_type : nullptr;
    if (!element || !named.insert(element).second) continue;
    int position = 0;
    for (STEPlist* n = element->composed_of ? element->composed_of->First() : nullptr; n; n = n->next) {
      auto* layer = dynamic_cast<Layer*>(n->value.inst);
      if (!layer) continue;
      // The position counts every Layer entry, including layers without a construction material.
      ++position;
      auto* m = dynamic_cast<ConstructionMaterial*>(layer->made_of);
      if (!m || layer->thickness < kMinThickness || m->density * m->cp > 0) continue;
      ShowNotice(EngineMainWindow(),
                 plat::Format("@Building element %s '%s', layer %d (%s '%s', %g m): density %g kg/m3 and heat "
                              "capacity %g J/(kg K) give it no mass; it counts as its resistance and stores no heat",
                              element->sfb.c_str(), element->name.c_str(), position, m->sfb.c_str(),
                              m->name.c_str(), layer->thickness, m->density, m->cp));
    }
  }
}

// ---- OutsideFace --------------------------------------------------------------------------

void OutsideFace::Setup(double x, double y, double z) {
  // A vector (0, 0, -1) gives slope 0 and a horizontal vector gives pi/2; the ground view runs
  // from 0 at slope 0 to 0.5 for a vertical face.
  slope = std::atan2(std::sqrt(x * x + y * y), -z);
  orientation = std::atan2(-x, -y);
  sinv = std::sin(slope);
  cosv = std::cos(slope);
  groundView = (1.0 - cosv) / 2.0;
}

// ---- SimFace --------------------------------------------------------------------------------

SimFace::SimFace(STEPheader* item) : SimObject(kSimFace, item) {}

SimFace::~SimFace() {
  while (winList) {
    WinNode* n = winList;
    winList = n->next;
    delete n;
  }
}

void SimFace::Hz0(double degrees) { hz0 = degrees * kPi / 180.0; }

void SimFace::AddWin(SimWindoor* obj, Windoor* windoor) {
  // New windows go to the head, so the list runs in the reverse order of adding.
  winList = new WinNode{winList, obj, windoor};
}

int SimFace::Facing(const SimZone* zone) const {
  if (!zone) return -1;
  if (side[0] == zone) return 0;
  if (side[1] == zone) return 1;
  // Side 0 is checked first, so a zone on both sides yields 0.
  return -1;
}

void SimFace::SetTmpHelpers(double* r, double* a1, double* a2, double* a3) {
  rhs = r;
  w1 = a1;
  w2 = a2;
  w3 = a3;
  // SimFace keeps only the pointers; the same scratch arrays go to the moisture list.
  moist.SetTmpHelpers(r, a1, a2, a3);
}

// The first pass sums rho*cp*t of all layers. The second gives each layer its sub-layers and a
// stable step tau = Rmax*rho*cp*dx^2/lambda, and lowers dt when tau is smaller and the layer's
// heat share is not negligible. Example: rho 2000, cp 1000, dx 0.05, lambda 1 gives 5000 s times
// Rmax. dt only ever decreases. A thin layer or a non-positive lambda ends the walk and returns
// false.
bool SimFace::TimeStep(double& dt, int& maxNodes, int& maxLayers, std::string& name, StepLimit* limit) {
  const plat::WindowHandle window = EngineMainWindow();
  BuildingElement* element = construction ? construction->of_type : nullptr;
  if (!element) {
    ShowMessage(window, qorn5hints::NoConstructionElement(construction),
                construction ? construction->represented_by : nullptr);
    return false;
  }
  const bool tracing = construction->Trace();
  if (tracing)
    ShowMessage(window,
                plat::Format("@Layers: %s (%lg m):", construction->Id(), construction->Thickness()),
                face);
  int nodes = 0;
  int layers = 0;
  bool ok = true;
  double heldHeat = 0;  // J/(m2 K) of the whole construction
  ForMaterialLayers(element, [&](Layer* layer, ConstructionMaterial* m) {
    const double c = m->density * m->cp * layer->thickness;
    if (c > 0 && std::isfinite(c)) heldHeat += c;
    return true;
  });
  ForMaterialLayers(element, [&](Layer* layer, ConstructionMaterial* m) {
    double t = layer->thickness;
    if (t < kMinThickness) {
      ShowMessage(window, "No thickness of material layer", element);
      ok = false;
      return false;
    }
    int counted = layers++;
    int n = SubLayers(t);
    double dx = t / n;
    nodes += n;
    if (m->lambda <= 0) {
      ShowMessage(window, "Undefined Material", element);
      ok = false;
      return false;
    }
    double tau = Rmax * m->density * m->cp * dx * dx / m->lambda;
    const bool negligible = m->density * m->cp * t < kNegligibleHeatShare * heldHeat;
    if (tau > 0 && tau < dt && !negligible) {
      dt = tau;
      name = element->name.c_str();
      if (limit) {
        std::string label = m->name.c_str();
        if (label.empty()) label = m->sfb.c_str();
        // Label falls back from name to sfb code to Id.
        if (label.empty() && m->Id()) label = m->Id();
        *limit = StepLimit{label, t, dx, tau};
      }
    }
    if (tracing)
      ShowNotice(window,
                  plat::Format("%d: %2d %6.6lf (%lg) %s", counted, n, dx, layer->resistance,
                               m->name.c_str()),
                  nullptr);
    return true;
  });
  if (!ok) return false;
  maxNodes = std::max(maxNodes, nodes);
  maxLayers = std::max(maxLayers, layers);
  return true;
}

// Returns false for a non-positive dt or a failed allocation; otherwise true, or with moisture the
// moisture set-up's result.
bool SimFace::Setup(double* /*halfResist*/, double* /*subThick*/, int* /*subCount*/, double dt,
                    const TX& initial, MoistInit* init, Kappa* outdoorAir) {
  if (!(dt > 0)) return false;
  const RunOptions& opt = Options();
  Site* site = nullptr;
  if (SunradModel* solar = SolarModel()) site = solar->GetSite();

  // 1. Site reflectances, period sums.
  if (site) {
    reflRad = site->refl_rad;
    reflLight = site->refl_light;
    epsGround = site->emissivity > 0 ? site->emissivity : 0.9;
  }
  sumQSurf[0] = sumQSurf[1] = sumQImp[0] = sumQImp[1] = sumTs[0] = sumTs[1] = 0;
  sumCount = 0;

  // 2. Finishes: the first two entries belong to side 0 and side 1.
  Finish* fin[2] = {FinishAt(construction, 0), FinishAt(construction, 1)};
  for (Finish* f : fin)
    if (f && f->filtration > 0) filtCoef = f->filtration;

  // 3. Surface resistances and air nodes per side.
  outdoor = false;
  doubleSided = false;
  for (int k = 0; k < 2; ++k) {
    Finish* f = fin[k];
    rsRecip[k] = SurfaceReciprocals{};
    rc[k] = f && f->rc > 0 ? f->rc : 0.0;
    finishZ[k] = f && f->z > 0;
    double r = f ? f->Rcomb() : 0.0;
    double z = f ? f->Zconv() : 0.0;
    SimObject* obj = side[k];
    if (!obj) {
      // No object on this side means outdoor: 0.04 and 1.6e7 unless the finish gives values, with
      // the outdoor air node.
      rsf[k] = r > 0 ? r : 0.04;
      zs[k] = z > 0 ? z : 1.6e7;
      outdoor = true;
      air[k] = outdoorAir;
      continue;
    }
    rsf[k] = r > 0 ? r : 0.13;
    zs[k] = z > 0 ? z : 5.1e7;
    air[k] = obj->Air();
    SimObject* other = side[1 - k];
    // A virtual zone facing another side becomes double-sided when its room behaves like the zone
    // opposite.
    const bool roomOpposite = obj->type == kSimVirtualZone && other;
    if (roomOpposite) {
      auto* room = dynamic_cast<Room*>(obj->item);
      ThermalZone* otherZone = other->type == kSimZone ? static_cast<SimZone*>(other)->zone : nullptr;
      doubleSided = room && otherZone && room->behave_like == otherZone;
    }
    if ((roomOpposite || (k == 1 && obj->type == kSimZone)) && obj == other) {
      int count = 0;
      if (obj->type == kSimZone)
        for (SimNode* n : Nodes(static_cast<SimZone*>(obj)->sides))
          if (n->obj && static_cast<SimFaceSide*>(n->obj)->construction == this) ++count;
      // The same object on both sides is double-sided only when exactly one of the zone's sides
      // refers to this construction.
      doubleSided = count == 1;
    }
  }
  trace = false;

  // 4. Node count and layer table.
  const bool withMoisture = opt.moisture && init != nullptr && moist.first != nullptr;
  const double af = areaFactor > 0 ? areaFactor : 1.0;
  layerTab.clear();
  Rtot = 0;
  int sum = 0;
  if (withMoisture) {
    trace = construction && construction->Trace();
    for (MoistGroup* g = moist.first; g; g = g->next) {
      double lambda = g->material ? g->material->lambda : 0.0;
      if (lambda > 0) Rtot += g->count * g->dx / (af * lambda);
      Rtot += g->R;
      sum += std::max(g->count, 0);
    }
    // At least moist.n, so the arrays also cover every moisture node; the 2 are the surface nodes.
    nodeCount = std::max(moist.n, sum + 2);
  } else {
    ForMaterialLayers(construction ? construction->of_type : nullptr,
                      [&](Layer* layer, ConstructionMaterial* m) {
                        if (layer->thickness < kMinThickness) return true;
                        sum += SubLayers(layer->thickness);
                        if (m->lambda > 0)
                          Rtot += layer->resistance + layer->thickness / (m->lambda * af);
                        return true;
                      });
    // Example: layers of 0.2 and 0.12 m at 0.05 m give 4 + 2 sub-layers, so 8 nodes.
    nodeCount = sum + 2;
  }
  const int N = nodeCount;

  // 5. One block for the per-node arrays.
  try {
    // 5N+1 values: lower, diag and upper of N each, K of N+1 links, and C of N nodes.
    block.assign(static_cast<size_t>(5 * N + 1), 0.0);
    tx.assign(static_cast<size_t>(N), initial);
  } catch (const std::bad_alloc&) {
    block.clear();
    tx.clear();
    nodeCount = 0;
    return false;
  }
  lower = block.data();
  diag = lower + N;
  upper = diag + N;
  K = upper + N;
  C = K + N + 1;

  K[0] = 1.0 / rsf[0];
  C[0] = 0;
  pcm = false;
  int l = 0;          // last node written
  double rPrev = 0;   // half resistance of node l
  // Node l's link joins half of its own resistance, the previous node's half, and on a layer's
  // first sub-layer that layer's extra resistance. Example: dx 0.05, lambda 1, af 1 give r 0.025.
  // Nodes stop before N-1, which stays the side-1 surface.
  auto addLayer = [&](int n, double dx, double resistance, ConstructionMaterial* m) {
    double lambda = m && m->lambda > 0 ? m->lambda : 0.0;
    double r = lambda > 0 ? dx / 2.0 / (lambda * af) : 0.0;
    double cap = m ? std::max(0.0, m->density * af * m->cp * dx / dt) : 0.0;
    for (int j = 0; j < n && l + 1 < N - 1; ++j) {
      ++l;
      K[l] = LinkConductance(r + rPrev + (j == 0 ? resistance : 0.0));
      C[l] = cap;
      rPrev = r;
    }
    if (m && m->has_pcm) {
      m->has_pcm->Setup();
      pcm = true;
    }
    // Records the last node the layer reached, which may fall short when the node limit cut it.
    layerTab.push_back(LayerRec{l, dx, resistance, m});
  };
  if (withMoisture) {
    for (MoistGroup* g = moist.first; g; g = g->next) addLayer(g->count, g->dx, g->R, g->material);
  } else {
    ForMaterialLayers(construction ? construction->of_type : nullptr,
                      [&](Layer* layer, ConstructionMaterial* m) {
                        double t = layer->thickness;
                        if (t < kMinThickness) return true;
                        int n = SubLayers(t);
                        addLayer(n, t / n, layer->resistance, m);
                        return true;
                      });
  }
  layerCount = static_cast<int>(layerTab.size());
  C[N - 1] = 0;
  // The last sub-layer's half resistance links it to the side-1 surface node; K[N] is that
  // surface's conductance.
  K[N - 1] = LinkConductance(rPrev);
  K[N] = 1.0 / rsf[1];

  // 6. Phase-change states and thermal bridges.
  pcmState.clear();
  if (pcm) pcmState.assign(static_cast<size_t>(N), PcmNodeState{initial.T(), 1, 0, 0, 0, 0});
  if (opt.coldBridge && construction && construction->has_thermal_bridge) {
    for (STEPlist* n = construction->has_thermal_bridge->First(); n; n = n->next) {
      auto* b = dynamic_cast<ThermalBridge*>(n->value.inst);
      // An amount below 2 uses the line length; otherwise the amount itself multiplies the linear
      // transmittance.
      if (b) tbCond += b->linear_transm * (b->amount < 2 ? b->line_length : b->amount);
    }
  }

  // 7. Matrix rows, surface pointers, node states.
  diag[0] = K[0] + K[1];
  upper[0] = -K[1];
  for (int i = 1; i < N - 1; ++i) {
    lower[i] = -K[i];
    diag[i] = C[i] + K[i] + K[i + 1];
    upper[i] = -K[i + 1];
  }
  lower[N - 1] = -K[N - 1];
  diag[N - 1] = K[N - 1] + K[N];
  RowsChanged();
  rsfCur[0] = rsf[0];
  rsfCur[1] = rsf[1];
  // Pointers into tx stay valid only until tx is reassigned.
  ts[0] = &tx[0];
  ts[1] = &tx[N - 1];

  // 8. Solar and long-wave data.
  for (int k = 0; k < 2; ++k) {
    qImp[k] = 0;
    pOverride[k] = 0;
    pOverrideOn[k] = false;
    qSurf[k] = 0;
    taPrev[k] = initial.T();
    FinishMaterial* fm = fin[k] ? fin[k]->made_of : nullptr;
    absorptance[k] = fm ? fm->solar_absorptance : 0.9;
  }
  residual = 0;
  sourceHeat = 0;
  sourceSteps = 0;
  sunStat[0] = sunStat[1] = sunStat[2] = 0;
  FinishMaterial* fm1 = fin[1] ? fin[1]->made_of : nullptr;
  // Without a side-1 finish material, emissivity is taken as 1 minus the radiation reflectance.
  eps1 = fm1 ? fm1->emissivity : 1.0 - reflRad;
  of.sinv = std::sin(of.slope);
  of.cosv = std::cos(of.slope);
  of.groundView = (1.0 - of.cosv) / 2.0;
  skyFactorsSet = false;
  normal[0] = std::cos(of.orientation) * of.sinv;
  normal[1] = -std::sin(of.orientation) * of.sinv;
  normal[2] = of.cosv;

  // 9. Lengths for the convection correlations.
  if (construction) {
    construction->CalcBH();
    // Computed only when no length is set. Faces within 30 degrees of horizontal use the mean of
    // breadth and height, others use the height. D is 4 * area / perimeter, or 1 without a
    // perimeter.
    if (L <= 1e-5) {
      L = std::fabs(of.cosv) >= 0.866 ? (construction->breadth + construction->height) / 2.0
                                       : construction->height;
      Face* f = face ? face : construction->represented_by;
      double perimeter = f ? f->round : 0.0;
      D = perimeter > 1e-5 ? 4.0 * std::fabs(f->area) / perimeter : 1.0;
    }
  }

  // 10. Moisture nodes.
  if (!withMoisture) return true;
  return moist.Setup(construction, init, tx.data());
}

// Boundary air nodes (ground, prescribed rooms) and the small look-ups other parts of the
// engine rely on: air state of a model zone, construction temperature near a zone, people
// present, engine window of a model window, release of the zone's plug-ins.
#include <cmath>
#include <cstdlib>

#include "qorn5/boundary.h"
#include "qorn5/options.h"
#include "qorn5/plugins.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simface.h"
#include "qorn5/simsystem.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "qorn5/sunrad.h"
#include "zanmdl/entities.h"

namespace {

// Vapour pressure of a humidity ratio; a negative ratio (amplitude above the mean) is dry air.
double PvOfX(double x) {
  // Relates vapour pressure to humidity ratio at the pressure of a default TX. Zero, negative or
  // NaN ratios give 0.
  if (!(x > 0)) return 0.0;
  const double pb = TX().Pb();
  return x * pb / (x + TX::kMolarRatio);
}

Kappa StartNode() {
  Kappa k;
  k.kappa = 1.0;
  k.air = TX(20.0, 0.0, global_co2);
  k.Tin = 20.0;
  return k;
}

}  // namespace

// ---- SimGround ------------------------------------------------------------------------------

SimGround::SimGround(Ground* g) : SimObject(kSimGround, g), ground(g), air(StartNode()) {}

void SimGround::DayUpdate(int d) {
  // This is a yearly cosine around the means: at d = d0 the temperature is Tm + Ta.
  const double c = std::cos((d - d0) * omega);
  air.air.T(Tm + Ta * c);
  air.air.Pv(PvOfX(xm + xa * c));
}

// ---- SimVirtualZone -------------------------------------------------------------------------

SimVirtualZone::SimVirtualZone(Room* r)
    : SimObject(kSimVirtualZone, r), room(r), dayMean(20.0, 0.0, global_co2), air(StartNode()) {}

// Prefers the linked object's air, then the solar model's outdoor node for an outdoor room, then
// its own node.
Kappa* SimVirtualZone::Air() {
  if (link)
    if (Kappa* k = link->Air()) return k;
  if (outdoor)
    if (SunradModel* w = SolarModel()) return w->Outdoor();
  return &air;
}

void SimVirtualZone::DayUpdate(int d) {
  const double c = std::cos((d - d0) * omega);
  dayMean.T(Tm + Ta * c);
  dayMean.Pv(PvOfX(xm + xa * c));
}

void SimVirtualZone::HourUpdate(int h) {
  // This is a daily cosine around dayMean, so DayUpdate must run first. At h0 the temperature is
  // the day mean plus Td, and at h0 + 12 it is the day mean minus Td.
  const double c = std::cos((h - h0) * 3.141592654 / 12.0);
  air.air.T(dayMean.T() + Td * c);
  air.air.Pv(PvOfX(dayMean.X() + xd * c));
}

// ---- Look-ups -------------------------------------------------------------------------------

TX* ZoneAirState(STEPheader* object, SunradModel* solar) {
  // A null object means outdoor air. An object of another type, or a zone without an engine zone,
  // gives null.
  if (!object) return solar ? &solar->Outdoor()->air : nullptr;
  if (object->Type() != ThermalZone::kType) return nullptr;
  SimZone* z = static_cast<ThermalZone*>(object)->sim;
  return z ? &z->air.air : nullptr;
}

// Finds the first side of the zone whose face is built from construction. It returns a node
// temperature about half the outer layer deep from that side, or the operative temperature when no
// construction is given.
double* ConstructionTempNearZone(STEPheader* object, STEPheader* construction, SimZone* fallback) {
  if (!object) return fallback ? &fallback->air.Top : nullptr;
  if (object->Type() != ThermalZone::kType) return nullptr;
  SimZone* zone = static_cast<ThermalZone*>(object)->sim;
  if (!zone) return nullptr;
  if (!construction) return &zone->air.Top;

  for (SimNode* n : Nodes(zone->sides)) {
    auto* s = static_cast<SimFaceSide*>(n->obj);
    if (!s || !s->construction || s->construction->construction != construction) continue;
    SimFace* f = s->construction;
    const int N = f->nodeCount;
    if (N < 1) return nullptr;
    const bool sideOne = s->sideIndex == 1;
    int m = -1;  // node count of the moisture group or sub-layers of the layer at that side
    if (Options().moisture && f->moist.first) {
      m = sideOne ? f->moist.last->count : f->moist.first->count;
    } else if (BuildingElement* el = f->construction->of_type; el && el->composed_of) {
      double dxmax = Options().layerThick > 0 ? Options().layerThick : 0.05;
      for (STEPlist* p = el->composed_of->First(); p; p = p->next) {
        auto* layer = dynamic_cast<Layer*>(p->value.inst);
        if (!layer || !dynamic_cast<ConstructionMaterial*>(layer->made_of) || layer->thickness < 1e-5)
          continue;
        // Node count of the layer at the sub-layer thickness. The added 0.0001 keeps an exact
        // multiple from truncating down. Example: 0.12 with 0.05 gives m = 2, which is index 1 at
        // side 0 and N - 1 at side 1.
        double q = layer->thickness / dxmax + 0.0001;
        int n = q < 1e6 ? static_cast<int>(q) : 1000000;
        if (sideOne || m < 0) m = n;  // side 1 keeps the last such layer, side 0 the first
        if (!sideOne) break;
      }
    }
    int index;
    if (sideOne)
      index = m > 0 ? N - (m + 1) / 2 : N - 1;
    else
      index = m > 0 ? (m + 1) / 2 : 1;
    if (index < 0) index = 0;
    if (index > N - 1) index = N - 1;
    return f->tx[index].pT();
  }
  return nullptr;
}

// ---- SimZone look-ups -----------------------------------------------------------------------

double SimZone::PeoplePresent(int hour) const {
  if (type != kSimZone) return 0;
  for (SimNode* n : Nodes(systems)) {
    auto* s = static_cast<SimSystem*>(n->obj);
    if (!s || s->kind != PeopSys) continue;
    // Only the first people system counts. If it is inactive, or lacks a day profile or people
    // load, the result is 0.
    if (!s->active) return 0;
    auto* profile = dynamic_cast<DayProfile*>(s->control);
    auto* people = dynamic_cast<PeopleLoad*>(s->component);
    if (!profile || !people) return 0;
    return profile->Profile(hour) * 0.01 * people->number_of_people;
  }
  return 0;
}

SimWindoor* SimZone::FindWindoor(Windoor* windoor) const {
  if (!building || !windoor) return nullptr;
  STEPheader* key = windoor;
  for (SimNode* n : Nodes(building->windoors))
    if (n->item == key || (n->obj && n->obj->item == key)) return static_cast<SimWindoor*>(n->obj);
  return nullptr;
}

void SimZone::ReleaseZonePlugIns() {
  for (SimNode* n : Nodes(systems)) {
    if (auto* s = static_cast<SimSystem*>(n->obj)) s->ReleasePlugIn();
    // The floor plug-in is finished, released and nulled on the first system node, so later nodes
    // skip it. A zone without system nodes leaves it as is.
    IFloorht*& floor = FloorHeatPlugIn();
    if (floor) {
      floor->Finish();
      floor->Release();
      floor = nullptr;
    }
  }
}

// ---- SimSystem ------------------------------------------------------------------------------

SimSystem::SimSystem(System* s, int k) : SimObject(kSimSystem, s), system(s), kind(k) {}

SimSystem::~SimSystem() { ReleasePlugIn(); }

// Finish comes before Release. The context state is freed with std::free, so it must come from the
// malloc family. Nulling makes repeat calls, such as the one from the destructor, do nothing.
void SimSystem::ReleasePlugIn() {
  if (htCtrl) {
    htCtrl->Finish();
    htCtrl->Release();
    htCtrl = nullptr;
  }
  if (context) {
    std::free(context->state);
    delete context;
    context = nullptr;
  }
}

#include "natvent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "qorn5/qorn5.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simface.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "qorn5/sunrad.h"
#include "zanmdl/entities.h"

namespace nv {

namespace {
constexpr double kPi = 3.141592654;
}

NvModel& Model() {
  static NvModel model;
  return model;
}

const char* ProductVersion() { return "1.0.0"; }

NvModel::NvModel() = default;
NvModel::~NvModel() = default;

void NvModel::SetDefaults(const Qorn5Default& d) {
  settings.maxRoofSlope = d.MaxRoofSlope;
  settings.minInletVelocity = d.MinInletVelocity;
  settings.minOpenFrac = d.MinOpeningFrac;
  settings.minRoofDist = d.MinRoofDist;
  settings.ksa = d.Ksa;
  settings.airFactor = std::tan(d.Angle * kPi / 180.0) / 2.0;
  settings.alamdari = d.Alamdari;
  settings.fisher = d.Fisher;
  settings.maxDif = d.MaxDif;
  settings.maxSolveIter = d.MaxSolveIter;
}

double SurfaceCoefficient(int kind, bool stable, double dT, double Lv, double Lh, bool alamdari) {
  // A vanishing difference or length would give no coefficient or an infinite one.
  dT = std::max(std::fabs(dT), 1e-4);
  Lv = std::max(Lv, 1e-3);
  Lh = std::max(Lh, 1e-3);
  const double c3 = std::cbrt(dT);
  if (kind == 1) {
    if (alamdari)
      return std::pow(std::pow(1.5 * std::pow(dT / Lv, 0.25), 6) + std::pow(1.23 * c3, 6), 1.0 / 6);
    return dT <= 9.5 / (Lv * Lv * Lv) ? 1.42 * std::pow(dT / Lv, 0.25) : 1.31 * std::pow(dT, 0.33);
  }
  if (stable) return alamdari ? 0.6 * std::pow(dT / (Lh * Lh), 0.2) : 0.59 * std::pow(dT / Lh, 0.25);
  if (alamdari) return std::pow(std::pow(1.4 * std::pow(dT / Lh, 0.25), 6) + std::pow(1.63 * c3, 6), 1.0 / 6);
  return dT <= 0.19 / (Lh * Lh * Lh) ? 1.32 * std::pow(dT / Lh, 0.25) : 1.52 * std::pow(dT, 0.33);
}

int NvModel::Setup(SimBuilding* b, const LogSink* log) {
  // The records of the last building are never touched: that building may be gone.
  net.zones.clear();
  net.ClearOpenings();
  net.outdoorAir = nullptr;
  net.weather = nullptr;
  data_.clear();
  building = b;
  if (b) {
    for (SimFace* f : b->faceVec) f->nvOpenings = nullptr;
    std::vector<SimZone*> zones = b->zoneVec;
    if (zones.empty())
      for (SimNode* n : Nodes(b->zones)) zones.push_back(static_cast<SimZone*>(n->obj));
    for (SimZone* z : zones) {
      if (!z || !z->zone || !z->zone->Nvent()) continue;
      auto zone = std::make_unique<Zone>();
      zone->name = z->zone->Id();
      zone->engine = z;
      zone->air = &z->air;
      net.zones.insert(net.zones.begin(), std::move(zone));
    }
  }
  records_.clear();
  data_.resize(net.zones.size());
  std::unordered_map<SimWindoor*, NvOpeningRecord*> records;
  std::unordered_map<SimZone*, Zone*> byEngine;
  for (auto& z : net.zones) byEngine[z->engine] = z.get();
  for (size_t i = 0; i < net.zones.size(); ++i) {
    SimZone* z = net.zones[i]->engine;
    if (!net.outdoorAir) net.outdoorAir = z->outdoor ? z->outdoor : (b->solar ? &b->solar->outdoor : nullptr);
    for (SimNode* n : Nodes(z->sides)) {
      auto* side = static_cast<SimFaceSide*>(n->obj);
      SimFace* f = side ? side->construction : nullptr;
      if (!f) continue;
      SimObject* other = f->side[0] == z ? f->side[1] : f->side[0];
      if (other == z) continue;
      Zone* otherZone = nullptr;
      if (other && other->type == kSimZone) {
        auto it = byEngine.find(static_cast<SimZone*>(other));
        if (it != byEngine.end()) otherZone = it->second;
      }
      for (SimFaceSide* c : side->children) {
        SimWindoor* w = c ? c->windoor : nullptr;
        if (!w) continue;
        NvOpeningRecord*& r = records[w];
        if (!r) {
          records_.push_back(std::make_unique<NvOpeningRecord>());
          r = records_.back().get();
          r->permanent = w->opening;
          r->next = f->nvOpenings;
          f->nvOpenings = r;
        }
        data_[i].candidates.push_back({side, w, r, otherZone, otherZone ? nullptr : &f->cp});
      }
    }
  }
  if (b) {
    net.weather = b->solar;
    if (!net.weather && !net.zones.empty()) net.weather = net.zones.front()->engine->weather;
  }
  CollectOpenings();
  if (log) {
    Building* mb = b ? b->building : nullptr;
    char line[600];
    std::snprintf(line, sizeof line, "%s: Ventora [Version %s].", mb ? mb->Id() : "", ProductVersion());
    (*log)(line);
    std::snprintf(line, sizeof line, "Model: %s.", mb && mb->Model() ? mb->Model()->Name() : "");
    (*log)(line);
  }
  const bool ok = net.Build(log);
  WriteBack();
  if (!ok) return 1;
  net.FitArrays(true);
  return 0;
}

void NvModel::CollectOpenings() {
  net.ClearOpenings();
  if (net.weather) net.windDirection = net.weather->Wd();
  for (size_t i = 0; i < net.zones.size(); ++i) {
    Zone& z = *net.zones[i];
    for (const Candidate& c : data_[i].candidates) {
      SimWindoor* w = c.windoor;
      // Before the engine has set up its windoors (the building set-up) the open area comes
      // from the model: the window's opening fraction of its area, a hole's whole area.
      double area = w->nv.A;
      if (area <= 0) {
        auto* win = dynamic_cast<Windoor*>(w->element);
        area = win ? (win->AFraction() >= 1e-4 ? win->AFraction() * w->area : 0) : w->area;
      }
      c.record->openArea = area;
      c.record->fraction = w->nv.state;
      if (area * w->nv.state <= 1e-5) continue;
      Opening& o = net.AddOpening(z);
      o.name = w->element ? w->element->Id() : "";
      o.object = w->element ? static_cast<const void*>(w->element) : w;
      o.windoor = w;
      o.record = c.record;
      o.other = c.other;
      o.height = w->nv.contourHeight;
      o.relHeight[0] = w->relHeight[0];
      o.relHeight[1] = w->relHeight[1];
      o.cd = w->Cd > 0 ? w->Cd : 0.6;
      o.area = area;
      o.state = w->nv.state;
      o.side = c.side->sideIndex & 1;
      o.cp = c.cp;
    }
  }
}

// Flows and flags into the engine objects; records of closed or unsolved openings get 0.
void NvModel::WriteBack() {
  for (auto& r : records_) r->inflow[0] = r->inflow[1] = 0;
  for (auto& z : net.zones)
    if (z->engine) z->engine->inNetwork = net.solvable && z->kind == kZoneMultizone;
  for (Opening& o : net.openings) {
    if (o.index < 0 || !net.solvable) continue;
    if (o.record) o.record->inflow[0] = o.inflow[0], o.record->inflow[1] = o.inflow[1];
    if (o.windoor) {
      o.windoor->nv.flow = o.absFlow;
      o.windoor->nv.cpNow = o.cpUsed;
    }
  }
}

int NvModel::Calculate() {
  if (!building) return 1;
  CollectOpenings();
  if (!net.Build(nullptr)) {
    WriteBack();
    return 1;
  }
  net.FitArrays(false);
  net.SolveFlows({settings.maxDif, settings.maxSolveIter});
  WriteBack();
  return 0;
}

int NvModel::Solve() {
  if (!building || !net.solvable) return 0;
  net.SolveFlows({settings.maxDif, settings.maxSolveIter});
  WriteBack();
  return 0;
}

int NvModel::StoreZoneInflow() {
  for (auto& z : net.zones) {
    if (!z->engine) continue;
    double sum = 0;
    if (z->kind == kZoneMultizone && z->open > 0)
      for (Opening* o : z->openings) sum += std::max(0.0, o->inflow[o->side == 1 ? 1 : 0]);
    z->engine->nvInflow = sum;
  }
  return 0;
}

int NvModel::UpdateInflowRegions() {
  const double flat = std::cos(settings.maxRoofSlope * kPi / 180.0);
  for (auto& zp : net.zones) {
    SimZone* z = zp->engine;
    if (!z) continue;
    for (SimNode* n : Nodes(z->sides)) {
      auto* side = static_cast<SimFaceSide*>(n->obj);
      SimFace* f = side ? side->construction : nullptr;
      if (!f) continue;
      const int j = f->side[0] == z ? 0 : 1;
      if (!f->Ts(j)) continue;
      const double Ta = z->air.At(f->relHeight[j]);
      const double Ts = f->Ts(j)->T();
      int kind = 1;
      if (std::fabs(f->normal[2]) >= flat) kind = f->relHeight[j] > 0.5 ? 2 : 3;
      const bool stable = (kind == 3 && Ta > Ts) || (kind == 2 && Ta < Ts);
      const double L = f->D > 1e-5 ? f->D : 1.0;
      const double Lv = f->L > 1e-5 ? f->L : L;
      f->ChangeRsurf(j, SurfaceCoefficient(kind, stable, Ts - Ta, Lv, L, settings.alamdari != 0), false);
    }
  }
  return 0;
}

}  // namespace nv

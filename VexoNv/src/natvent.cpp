/*
 * Drives the natural-ventilation network for the engine's building. Setup gathers the ventilated
 * zones, makes one candidate per window or hole on each of their face sides and merges the model
 * faces into plane surfaces. On each step, Calculate turns the open candidates into network
 * openings, then rebuilds and solves the network. WriteBack then copies the flows into the
 * windoors and into the opening records they share. UpdateInflowRegions sets convection
 * coefficients on the surfaces, with inflow jets overriding the roof faces they cover. data_
 * follows the order of net.zones, so both are rebuilt together in Setup, which must run before the
 * step calls.
 */
#include "natvent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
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

// A null entity is never of any type.
bool IsA(const STEPheader* e, int type) { return e && e->IsKindOf(type); }

// The corners of a model face in loop order.
std::vector<Vector> Ring(Face* face) {
  std::vector<Vector> r;
  if (!face) return r;
  // A face whose loop is still empty has its vertices added first; vertices without geometry are
  // left out, so the ring can have fewer corners than the loop.
  if (face->loop.empty()) face->AddVertices();
  for (Vertex* v : face->loop)
    if (v && v->HasGeometry()) r.emplace_back(v->X(), v->Y(), v->Z());
  return r;
}

Vector Centroid(const std::vector<Vector>& r) {
  Vector c;
  for (const Vector& p : r) c += p;
  // The plain mean of the corners, e.g. (0,0,0), (2,0,0), (2,2,0), (0,2,0) gives (1,1,0); an empty
  // ring returns the default vector undivided.
  if (!r.empty()) c *= 1.0 / static_cast<double>(r.size());
  return c;
}

// Area of the holes inserted in the element a face represents.
double HoleArea(Face* face) {
  EnclosingElement* element = face ? face->RepresentsEnclElem() : nullptr;
  // A face that represents no enclosing element, or one without segments, holds no holes; each
  // Hole segment adds the area of its represented face's ring.
  if (!element || !element->IncludesSegments()) return 0;
  double sum = 0;
  for (STEPlist* n = element->IncludesSegments()->First(); n; n = n->next)
    if (IsA(n->value.inst, Hole::kType))
      sum += RingArea3(Ring(static_cast<Hole*>(n->value.inst)->RepresentedBy()));
  return sum;
}

// Counts the face's sides that face a cell; BuildSurfaces treats more than one as an inner face.
int SidesWithCell(Face* face) {
  int count = 0;
  if (face && face->HasFaceSide())
    for (STEPlist* n = face->HasFaceSide()->First(); n; n = n->next)
      if (IsA(n->value.inst, FaceSide::kType) && static_cast<FaceSide*>(n->value.inst)->FacesCell()) ++count;
  return count;
}
}

// A single model, built on the first call and kept for the process, so the state left by Setup
// carries into the step calls.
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
  // The angle becomes half its tangent: Angle 33 gives tan 33° ≈ 0.6494 and a factor of about
  // 0.325, which InflowJets uses as the spread of each jet side per unit of throw.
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
  // kind 1 uses Lv: with alamdari the laminar and turbulent terms are blended as the sixth root of
  // their sixth powers; otherwise the laminar law holds up to dT = 9.5/Lv³, e.g. Lv = 3 puts the
  // switch near 0.35, so dT = 2 gives 1.31·2^0.33 ≈ 1.65.
  if (kind == 1) {
    if (alamdari)
      return std::pow(std::pow(1.5 * std::pow(dT / Lv, 0.25), 6) + std::pow(1.23 * c3, 6), 1.0 / 6);
    return dT <= 9.5 / (Lv * Lv * Lv) ? 1.42 * std::pow(dT / Lv, 0.25) : 1.31 * std::pow(dT, 0.33);
  }
  // Other kinds use Lh: a stable layer gets the weak stable law, an unstable one the blend, or the
  // laminar law up to dT = 0.19/Lh³ and the turbulent one above.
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
    // Each face's chain of records restarts empty, because records_ is cleared below and the
    // chains are rebuilt from the new records.
    for (SimFace* f : b->faceVec) f->nvOpenings = nullptr;
    std::vector<SimZone*> zones = b->zoneVec;
    // When the zone vector is empty the building's zone nodes are used; only zones whose model
    // zone has natural ventilation enter the network.
    if (zones.empty())
      for (SimNode* n : Nodes(b->zones)) zones.push_back(static_cast<SimZone*>(n->obj));
    for (SimZone* z : zones) {
      if (!z || !z->zone || !z->zone->Nvent()) continue;
      auto zone = std::make_unique<Zone>();
      zone->name = z->zone->Id();
      zone->engine = z;
      zone->air = &z->air;
      // Inserting at the front leaves net.zones in the reverse of the engine's order.
      net.zones.insert(net.zones.begin(), std::move(zone));
    }
  }
  records_.clear();
  data_.resize(net.zones.size());
  // One record per windoor: a window reached from the zones on both sides of its face shares that
  // record, which is chained once onto the face's nvOpenings list.
  std::unordered_map<SimWindoor*, NvOpeningRecord*> records;
  std::unordered_map<SimZone*, Zone*> byEngine;
  for (auto& z : net.zones) byEngine[z->engine] = z.get();
  for (size_t i = 0; i < net.zones.size(); ++i) {
    SimZone* z = net.zones[i]->engine;
    // The outdoor air comes from the first zone that has one, else from the building's solar
    // object; with neither it stays null, and Network::Rho then falls back.
    if (!net.outdoorAir) net.outdoorAir = z->outdoor ? z->outdoor : (b->solar ? &b->solar->outdoor : nullptr);
    for (SimNode* n : Nodes(z->sides)) {
      auto* side = static_cast<SimFaceSide*>(n->obj);
      SimFace* f = side ? side->construction : nullptr;
      if (!f) continue;
      // The object on the face's far side; a face with this zone on both sides is skipped.
      SimObject* other = f->side[0] == z ? f->side[1] : f->side[0];
      if (other == z) continue;
      Zone* otherZone = nullptr;
      // A neighbour that is not a network zone leaves otherZone null, so the opening is external
      // and takes the face's Cp.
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
        // Candidates start with no surface (-1), ka 0 and posFraction 1; BuildSurfaces fills these
        // in.
        data_[i].candidates.push_back({side, w, r, otherZone, otherZone ? nullptr : &f->cp, -1, {}, {}, 0, 1});
      }
    }
  }
  for (size_t i = 0; i < net.zones.size(); ++i) BuildSurfaces(i);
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
  // WriteBack runs even when the network cannot be solved, so every windoor and record starts from
  // zero flow.
  const bool ok = net.Build(log);
  WriteBack();
  if (!ok) return 1;
  // Setup restarts the flow guesses at 1, while later steps start from the last solution.
  net.FitArrays(true);
  return 0;
}

// The zone's face sides as plane surfaces: coplanar touching faces merged, mostly open inner
// faces left out; the openings learn which surface holds them.
void NvModel::BuildSurfaces(size_t i) {
  ZoneData& d = data_[i];
  d.surfaces.clear();
  d.roofs.clear();
  SimZone* z = net.zones[i]->engine;
  for (SimNode* n : Nodes(z->sides)) {
    auto* side = static_cast<SimFaceSide*>(n->obj);
    // Only sides backed by a model FaceSide with a face become surfaces; zones left without any
    // surface use the per-face path of SurfaceConvection.
    if (!side || !IsA(n->item, FaceSide::kType)) continue;
    auto* fs = static_cast<FaceSide*>(n->item);
    Face* face = fs->HasFace();
    if (!face) continue;
    FaceInput in;
    in.key = face;
    in.kind = fs->WallType(settings.maxRoofSlope);
    in.edges = Ring(face);
    in.geom = fs->shell_face ? Ring(fs->shell_face) : in.edges;
    in.engine = side->construction;
    if (in.edges.size() < 3) continue;
    // A face with more than one side facing a cell is left out when its holes cover more than
    // minOpenFrac of it: with 0.75, a 10 m² face with 8 m² of holes (0.8) is skipped.
    if (SidesWithCell(face) > 1) {
      const double a = RingArea3(in.geom);
      if (a > 0 && HoleArea(face) / a > settings.minOpenFrac) continue;
    }
    AddFace(d.surfaces, std::move(in));
  }
  MergeSurfaces(d.surfaces);
  // roofs holds pointers into d.surfaces, so surfaces must not grow after this point.
  for (Surface& s : d.surfaces) {
    MeasureSurface(s);
    if (s.kind == kSurfaceRoof) {
      d.roofs.push_back(&s);
      MapRoofFaces(s);
    }
  }
  for (Candidate& c : d.candidates) {
    SimFace* host = c.side->construction;
    Face* hostFace = host ? host->face : nullptr;
    // The first surface containing the host face wins; the break leaves only the inner loop, and
    // the c.surface test ends the outer one. Without a match the candidate keeps -1 and later gets
    // no corners or roof.
    for (size_t k = 0; k < d.surfaces.size() && c.surface < 0; ++k)
      for (const SurfaceFace& f : d.surfaces[k].faces)
        if (f.key == hostFace) {
          c.surface = static_cast<int>(k);
          c.hostNormal = f.normal;
          break;
        }
    c.centre = Centroid(Ring(c.windoor->face));
    // Windows give their ka and position fraction, holes their ka and a fraction of 1; other
    // elements keep the defaults.
    if (IsA(c.windoor->element, Windoor::kType)) {
      auto* w = static_cast<Windoor*>(c.windoor->element);
      c.ka = w->Ka();
      c.posFraction = w->CntFraction();
    } else if (IsA(c.windoor->element, Hole::kType)) {
      c.ka = static_cast<Hole*>(c.windoor->element)->Ka();
      c.posFraction = 1;
    }
  }
}

void NvModel::CollectOpenings() {
  // Openings are rebuilt from the candidates on every call, so each step sees the windows' current
  // state.
  net.ClearOpenings();
  roofJets_ = false;
  if (net.weather) net.windDirection = net.weather->Wd();
  for (size_t i = 0; i < net.zones.size(); ++i) {
    Zone& z = *net.zones[i];
    ZoneData& d = data_[i];
    // Mechanical supply and exhaust leave their difference to the openings.
    z.massSupply = 0;
    if (const VentUnit* unit = z.engine ? z.engine->unit : nullptr)
      z.massSupply = unit->source.Rho() * unit->supplyFlow - unit->extract.Rho() * unit->extractFlow;
    for (Surface& s : d.surfaces) {
      // Jets are assigned again below by AssignRoof; measured surfaces pass their height and lh to
      // each engine face.
      s.jets.clear();
      if (!s.measured) continue;
      for (SurfaceFace& f : s.faces)
        if (f.engine) f.engine->LD(s.height, s.lh);
    }
    for (const Candidate& c : d.candidates) {
      SimWindoor* w = c.windoor;
      // Before the engine has set up its windoors (the building set-up) the open area comes
      // from the model: the window's opening fraction of its area, a hole's whole area.
      double area = w->nv.A;
      if (area <= 0) {
        auto* win = dynamic_cast<Windoor*>(w->element);
        // E.g. a window with AFraction 0.5 and area 2 opens 1; a fraction below 1e-4 counts as
        // shut.
        area = win ? (win->AFraction() >= 1e-4 ? win->AFraction() * w->area : 0) : w->area;
      }
      // The record gets the area and state even when the opening is skipped below.
      c.record->openArea = area;
      c.record->fraction = w->nv.state;
      // A product of 1e-5 or less, e.g. area 0.5 at state 2e-5, adds no opening, so shut windows
      // stay out of the network.
      if (area * w->nv.state <= 1e-5) continue;
      Opening& o = net.AddOpening(z);
      o.name = w->element ? w->element->Id() : "";
      // Network::Build pairs the two zones' openings of one door on this object: the model
      // element, or the shared windoor when there is none.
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
      // Only the low bit of the side index is kept; it chooses which inflow slot belongs to this
      // zone.
      o.side = c.side->sideIndex & 1;
      o.cp = c.cp;
      o.width = w->width;
      o.openHeight = w->nv.Ho > 0 ? w->nv.Ho : w->height;
      o.posFraction = c.posFraction;
      o.ka = c.ka;
      if (c.surface >= 0) {
        OpeningCorners(c.hostNormal, c.centre, o.width, o.openHeight, area, o.posFraction,
                       d.surfaces[static_cast<size_t>(c.surface)], o.corner);
        // roofJets_ records whether any opening of this step was put under a roof, which gates
        // InflowJets.
        if (AssignRoof(o, d.roofs, settings.minRoofDist)) roofJets_ = true;
      }
    }
  }
}

// Flows and flags into the engine objects; records of closed or unsolved openings get 0.
void NvModel::WriteBack() {
  for (auto& r : records_) r->inflow[0] = r->inflow[1] = 0;
  // A window shut or unsolved carries nothing; the others carry their flow of this solve
  // through the area open in it.
  for (const ZoneData& d : data_)
    for (const Candidate& c : d.candidates)
      if (c.windoor) c.windoor->nv.flow = c.windoor->nv.flowArea = 0;
  // A zone counts as in the network only when the network was solvable and the zone lies on a
  // loop.
  for (auto& z : net.zones)
    if (z->engine) z->engine->inNetwork = net.solvable && z->kind == kZoneMultizone;
  for (Opening& o : net.openings) {
    // Openings without an unknown, such as a door with no partner in the neighbour, stay at zero.
    if (o.index < 0 || !net.solvable) continue;
    // Both openings of a door point to one record, so the later one in net.openings writes it
    // last.
    if (o.record) o.record->inflow[0] = o.inflow[0], o.record->inflow[1] = o.inflow[1];
    if (o.windoor) {
      o.windoor->nv.flow = o.absFlow;
      o.windoor->nv.flowArea = o.area * o.state;
      o.windoor->nv.cpNow = o.cpUsed;
    }
  }
}

int NvModel::Calculate() {
  if (!building) return 1;
  CollectOpenings();
  // A step whose openings give no solvable network still writes back, zeroing the flows, and
  // returns 1.
  if (!net.Build(nullptr)) {
    WriteBack();
    return 1;
  }
  // Without reset the previous solution is the start; new unknowns start at 1.0.
  net.FitArrays(false);
  net.SolveFlows({settings.maxDif, settings.maxSolveIter});
  WriteBack();
  return 0;
}

int NvModel::Solve() {
  // Re-solves the network built by the last Setup or Calculate without gathering openings again,
  // and returns 0 even when nothing can be solved.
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
  SurfaceConvection();
  // Jets run after convection, so their coefficients replace the convective ones on covered roof
  // faces.
  if (roofJets_) InflowJets();
  return 0;
}

// Natural convection on every face of the zones' surfaces, from the air at the face's height.
void NvModel::SurfaceConvection() {
  const bool alamdari = settings.alamdari != 0;
  for (size_t i = 0; i < net.zones.size(); ++i) {
    SimZone* z = net.zones[i]->engine;
    if (!z) continue;
    auto coefficient = [&](SimFace* f, int kind, double Lv, double Lh) {
      // j picks the face side toward this zone; a face without a surface temperature there keeps
      // its coefficient.
      const int j = f->side[0] == z ? 0 : 1;
      if (!f->Ts(j)) return;
      const double Ta = z->air.At(f->relHeight[j]);
      const double Ts = f->Ts(j)->T();
      const bool stable = (kind == kSurfaceFloor && Ta > Ts) || (kind == kSurfaceRoof && Ta < Ts);
      f->ChangeRsurf(j, SurfaceCoefficient(kind, stable, Ts - Ta, Lv, Lh, alamdari), false);
    };
    const ZoneData& d = data_[i];
    // Zones with model surfaces use each surface's kind and lengths for all of its faces.
    if (!d.surfaces.empty()) {
      for (const Surface& s : d.surfaces)
        for (const SurfaceFace& f : s.faces)
          if (f.engine) coefficient(f.engine, s.kind, s.lv, s.lh);
      continue;
    }
    // Engine objects without a model behind them: each face on its own.
    const double flat = std::cos(settings.maxRoofSlope * kPi / 180.0);
    for (SimNode* n : Nodes(z->sides)) {
      auto* side = static_cast<SimFaceSide*>(n->obj);
      SimFace* f = side ? side->construction : nullptr;
      if (!f) continue;
      const int j = f->side[0] == z ? 0 : 1;
      int kind = kSurfaceWall;
      // A face is horizontal when |normal z| ≥ cos(maxRoofSlope), about 0.9962 for 5°; horizontal
      // faces above half height are roofs, the rest floors.
      if (std::fabs(f->normal[2]) >= flat) kind = f->relHeight[j] > 0.5 ? kSurfaceRoof : kSurfaceFloor;
      // Missing lengths (1e-5 or less) fall back: D to 1, L to the D used.
      const double L = f->D > 1e-5 ? f->D : 1.0;
      coefficient(f, kind, f->L > 1e-5 ? f->L : L, L);
    }
  }
}

// The roofs' faces under the jets of the openings just below them get a coefficient that
// weighs the covered part with the jets' coefficient and the outdoor air.
void NvModel::InflowJets() {
  // To is 0 when there is no outdoor air.
  const double To = net.outdoorAir ? net.outdoorAir->air.T() : 0.0;
  for (size_t i = 0; i < net.zones.size(); ++i) {
    SimZone* z = net.zones[i]->engine;
    if (!z) continue;
    const double T = z->air.air.T();
    for (Surface* roof : data_[i].roofs) {
      // jetRegion_ gathers the union of one roof's jets and is emptied per roof.
      jetRegion_.Close();
      int jets = 0;
      double sumQ = 0, sumW = 0, sumU = 0;
      for (Opening* o : roof->jets) {
        if (o->roofDist > settings.minRoofDist || !o->windoor) continue;
        SimWindoor* w = o->windoor;
        // Mean inlet velocity over the windoor's area: a flow of 0.04 through an area of 1 gives
        // 0.04, below the default 0.05, so that opening throws no jet.
        const double u = w->area >= 1e-5 ? std::fabs(w->nv.flow) / w->area : 0.0;
        if (u < settings.minInletVelocity) continue;
        SimFace* host = w->host;
        double dT = 0;
        // The difference between the host face's two airs at the opening's heights, or 0 when
        // either air is missing.
        if (host && host->air[0] && host->air[1])
          dT = host->air[0]->At(w->relHeight[0]) - host->air[1]->At(w->relHeight[1]);
        const double L = JetThrow(o->openHeight, dT, u, T, settings.ksa, o->ka, o->area);
        if (L <= 0) continue;
        const double t = settings.airFactor;
        const Pt2 c1 = o->roofCorner[0], c2 = o->roofCorner[1];
        const Pt2 n = o->across, e = o->along;
        XRegion2D jet;
        XPolygon2D* p = jet.OpenPolygon(nullptr, 1.0);
        if (!p) continue;
        p->AddVertex(c1.x, c1.y);
        p->AddVertex(c2.x, c2.y);
        // A trapezoid: from the opening's roof edge c1–c2 it runs L along across and widens by
        // L·airFactor along along on each side.
        p->AddVertex(c2.x + L * (n.x + t * e.x), c2.y + L * (n.y + t * e.y));
        p->AddVertex(c1.x + L * (n.x - t * e.x), c1.y + L * (n.y - t * e.y));
        p->AddVectors();
        // Where jets overlap, the ceiling is covered once.
        for (XPolygon2D* q = jetRegion_.First(); q && !jet.IsEmpty(); q = q->Next()) {
          XRegion2D rest;
          // Each piece is clipped to what lies outside q, so only uncovered parts remain; a jet
          // wholly covered ends empty but still counts below.
          while (XPolygon2D* piece = jet.GetFirst()) {
            XRegion2D one;
            one.Link(piece);
            if (XRegion2D* outside = one.ClipOutside(q)) {
              rest.Concat(outside);
              delete outside;
            }
          }
          jet.Concat(rest);
        }
        jetRegion_.Concat(jet);
        ++jets;
        sumQ += std::fabs(w->nv.flow);
        sumW += o->width;
        sumU += u;
      }
      if (jets == 0) continue;
      const double c = JetCoefficient(settings.fisher != 0, jets, sumQ, sumW, sumU, z->volume);
      XPolygon2D outline;
      for (const Pt2& q : roof->outline) outline.AddVertex(q.x, q.y);
      outline.AddVectors();
      // The union is clipped to the roof outline before the faces take their shares.
      std::unique_ptr<XRegion2D> covered(jetRegion_.ClipInside(&outline));
      if (!covered) continue;
      for (const SurfaceFace& f : roof->faces) {
        if (!f.engine || f.roofOutline.size() < 3) continue;
        XPolygon2D face;
        for (const Pt2& q : f.roofOutline) face.AddVertex(q.x, q.y);
        face.AddVectors();
        double under = 0;
        if (std::unique_ptr<XRegion2D> part{covered->ClipInside(&face)}) under = part->Area();
        const double rest = std::fabs(std::fabs(RingArea(f.roofOutline)) - under);
        // Faces wholly covered or wholly uncovered (either part 1e-5 or less) keep the convective
        // coefficient; only split faces get the weighted one.
        if (under <= 1e-5 || rest <= 1e-5) continue;
        SimFace* ef = f.engine;
        const int j = ef->side[0] == z ? 0 : 1;
        if (!ef->Ts(j)) continue;
        const double h = CoveredCoefficient(T, ef->Ts(j)->T(), To, ef->Rsf(j), under, rest, c);
        // A non-positive result leaves the face as it was.
        if (h > 0) ef->ChangeRsurf(j, h, false);
      }
    }
  }
}

}  // namespace nv

// The engine building of one run: made empty, then built from the model's current building
// stage by stage (building, grounds, time step, constructions, windoors, zones).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/messages.h"
#include "platform/text.h"
#include "qorn5/boundary.h"
#include "qorn5/logfile.h"
#include "qorn5/options.h"
#include "qorn5/plugins.h"
#include "qorn5/qorn5.h"
#include "qorn5/services.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simsystem.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "qorn5/sunpatch.h"
#include "qorn5/sunrad.h"
#include "zanmdl/entities.h"
#include "zanmdl/topology.h"

namespace {

constexpr double kPi = 3.141592654;
constexpr double kTwoPi = 6.283185308;

// Walks a model list attribute: for (STEPheader* e : Members(list)).
struct MemberRange {
  // Iterator over the model's singly linked list: dereferencing yields the node's instance,
  // increment follows next, and the walk ends when next is null.
  struct It {
    STEPlist* n;
    STEPheader* operator*() const { return n->value.inst; }
    It& operator++() {
      n = n->next;
      return *this;
    }
    bool operator!=(const It& o) const { return n != o.n; }
  };
  STEPlist* first;
  It begin() const { return {first}; }
  It end() const { return {nullptr}; }
};
// A null list gives a range whose begin equals end, so a loop over a missing attribute runs zero
// times.
MemberRange Members(const STEPaggr* list) { return {list ? list->First() : nullptr}; }

// A model query as a vector (the query's nodes freed at once).
std::vector<STEPheader*> Instances(STEPmodel* model, int type, int depth = 31) {
  std::vector<STEPheader*> out;
  if (!model) return out;
  STEPaggr* list = model->GetSTEPaggr(type, depth);
  if (!list) return out;
  for (STEPheader* e : Members(list))
    if (e) out.push_back(e);
  DeleteSTEPlist(&list->first);
  delete list;
  return out;
}

bool IsA(const STEPheader* e, int type) { return e && e->IsKindOf(type); }

// The openings of an enclosing element that count for the engine (PV arrays do not).
std::vector<EnclosingElement*> Openings(EnclosingElement* element) {
  std::vector<EnclosingElement*> out;
  if (!element) return out;
  for (STEPheader* e : Members(element->IncludesSegments()))
    if (e && !IsA(e, PvArray::kType) && (IsA(e, Hole::kType) || IsA(e, Windoor::kType)))
      out.push_back(static_cast<EnclosingElement*>(e));
  return out;
}

// A null face counts as 0 m2. An area still at zero is computed once on the face itself, so later
// calls reuse it; the magnitude is returned.
double FaceArea(Face* face) {
  if (!face) return 0;
  if (face->Area() == 0) face->CalcArea();
  return std::fabs(face->Area());
}

// No building reaches this far from its origin (m); a coordinate beyond it, infinite or NaN
// would turn every area and volume it touches into infinities.
constexpr double kFarthestVertex = 1e6;

// The first vertex of a face that lies beyond reach, or null.
Vertex* FarVertex(Face* face) {
  for (STEPheader* e : Members(face->HasEdge()))
    if (e && IsA(e, Edge::kType))
      for (STEPheader* v : Members(static_cast<Edge*>(e)->HasVertex())) {
        auto* vx = v && IsA(v, Vertex::kType) ? static_cast<Vertex*>(v) : nullptr;
        if (!vx) continue;
        for (double c : {vx->X(), vx->Y(), vx->Z()})
          if (!(std::fabs(c) <= kFarthestVertex)) return vx;
      }
  return nullptr;
}

// Reads "day.month"; false unless both are numbers with a month 1..12 and a day 1..31.
bool ReadDayMonth(const char* text, int& day, int& month) {
  if (!text) return false;
  if (std::sscanf(text, "%d.%d", &day, &month) != 2) return false;
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// A null progress object is allowed and just means no progress is shown.
void Step(Qorn5Progress* progress) {
  if (progress) progress->StepIt();
}

}  // namespace

// ---- construction ------------------------------------------------------------------------

SimBuilding::SimBuilding() {
  statFile = new StatFile;
  logFile = new LogFile;
  rotationMatrix.Init(1);
  // The run sets it again right after.
  Options().moisture = false;
}

// The shared solar model is unregistered before it is deleted, so the global never points at freed
// memory. Each model zone's back pointer is cleared while zoneVec still holds live objects,
// because the owned objects are only deleted in the last loop.
SimBuilding::~SimBuilding() {
  nodeArrays.clear();
  if (solar) {
    if (SolarModel() == solar) SetSolarModel(nullptr);
    delete solar;
    solar = nullptr;
  }
  delete statFile;
  delete logFile;
  zones.RemoveAll();
  grounds.RemoveAll();
  virtualZones.RemoveAll();
  faces.RemoveAll();
  holes.RemoveAll();
  windoors.RemoveAll();
  systems.RemoveAll();
  spaceMap.RemoveAll();
  sunRooms.RemoveAll();
  sunRoomCells.RemoveAll();
  otherBuildings.clear();
  // Model items keep no pointer into a deleted run.
  for (SimZone* z : zoneVec)
    if (z && z->zone && z->zone->sim == z) z->zone->sim = nullptr;
  // Deletes every object handed to Own, newest first, because Own puts each one at the head.
  while (objects) {
    SimObject* next = objects->next;
    delete objects;
    objects = next;
  }
}

// Puts the object at the head of the owned list, so the destructor will free it. Null is ignored.
void SimBuilding::Own(SimObject* obj) {
  if (!obj) return;
  obj->next = objects;
  objects = obj;
}

// ---- building ------------------------------------------------------------------------------

bool SimBuilding::SetupBuilding(ZanTotalModel* mdl, int yr, Qorn5Progress* progress) {
  const plat::WindowHandle window = EngineMainWindow();
  model = mdl;
  Step(progress);
  building = mdl ? mdl->CurBuilding() : nullptr;
  if (!building) {
    ShowMessage(window, "No Current Building selected for simulation");
    return false;
  }
  // A building whose zone list exists but is empty is refused just like one that has no list.
  if (!building->HasThermalZones() || building->HasThermalZones()->GetMemberCount() == 0) {
    ShowMessage(window, "No ThermalZones in Current Building", building);
    return false;
  }
  // Faces and cells keep what stands for them (or that nothing does) for the whole set-up.
  zanmdl::LinkLookupScope links(mdl);
  calendar.Year(yr);
  rotation = building->Rotation();
  // The matrix is initialised again before the rotation is applied, so calling the set-up once
  // more does not stack a second rotation.
  rotationMatrix.Init(1);
  rotationMatrix.RotZ(rotation);

  Site* site = building->LocatedOnSite();
  if (!site || site->WeatherFile().IsBlank()) {
    ShowMessage(window, "No Site or No Weather Data Selected", site);
    return false;
  }
  double h = 0;
  // Example: a length/breadth ratio of 2 makes longPlan true, and that selects the long-plan wind
  // pressure factors later on. The height that comes back becomes every zone's wind reference
  // height.
  longPlan = building->LBRatio(h) > 1.5;
  height = h;
  const int terrainClass = site->Terrain();

  // A solar model left from an earlier set-up is unregistered and freed before its replacement is
  // created.
  if (solar) {
    if (SolarModel() == solar) SetSolarModel(nullptr);
    delete solar;
  }
  solar = CreateSolarModel(sunradIndex, site, &sun);
  solar->Rotation(rotation);
  SetSolarModel(solar);

  groundRefl = site->ReflRad();
  groundReflLight = site->ReflLight();
  groundEmissivity = site->Emissivity();
  // The site's horizon in degrees is converted to radians, e.g. 10 degrees gives about 0.1745.
  horizon = site->Horizon() * kPi / 180.0;

  Location* location = site->HasLocation();
  // A site that has no location gets a new one attached, so the model itself is changed by the
  // set-up.
  if (!location) {
    location = new Location(mdl);
    site->HasLocation(location);
  }
  // A negative result means the weather file could not be used; the model's own explanation is
  // appended when it gives one.
  if (solar->Open(location) < 0) {
    // A file refused for a value out of range says which.
    const std::string& why = solar->Problem();
    ShowMessage(window, why.empty() ? std::string("Can't Open Weather Data File") : "Can't Open Weather Data File: " + why,
                site);
    return false;
  }
  // A zone far from the longitude's solar time shifts the sun by hours: told, not refused.
  if (const std::string note = TimeZoneNote(location->Longitude(), location->TimeZone()); !note.empty())
    ShowMessage(window, "@" + note, site);
  TX::Pb(solar->Altitude());
  // The starting outdoor air, 20 degrees with zero humidity ratio and the site's CO2 value, stands
  // until an hour of weather is read.
  solar->outdoor.air = TX(20.0, 0.0, site->Co2Cons());
  sun.Locate(location, yr);
  year = yr;

  // The light factors of each opening, in model order, from one walk of the model.
  std::unordered_map<const STEPheader*, std::vector<SolarLightFactor*>> lightFactorsOf;
  // Each list keeps the order in which the query returned the factors; windoors look up their own
  // list further down.
  for (STEPheader* lf : Instances(mdl, SolarLightFactor::kType)) {
    auto* factor = static_cast<SolarLightFactor*>(lf);
    lightFactorsOf[factor->BelongTo()].push_back(factor);
  }

  // Time definitions and day profiles are initialised before any zone or system that reads them is
  // built.
  for (STEPheader* e : Instances(mdl, TimeDefinition::kType))
    static_cast<TimeDefinition*>(e)->InitTc();
  for (STEPheader* e : Instances(mdl, DayProfile::kType))
    static_cast<DayProfile*>(e)->InitProf();

  // Grounds.
  for (STEPheader* e : Instances(mdl, Ground::kType)) {
    auto* g = static_cast<Ground*>(e);
    auto* sg = new SimGround(g);
    Own(sg);
    grounds.Add(sg, g);
    spaceMap.Add(sg, g->RepresentedByCell());
    if (g == site->HasGround()) siteGround = sg;
  }

  // Other buildings shade this one.
  for (STEPheader* e : Instances(mdl, Building::kType)) {
    auto* other = static_cast<Building*>(e);
    if (other == building) continue;
    auto* xb = new XBuilding(other);
    Own(xb);
    otherBuildings.push_back(xb);
    // Rooms without a cell are skipped. Each room's Setup runs only after all its sides have been
    // collected.
    for (STEPheader* s : Members(other->ComposedOf())) {
      if (!IsA(s, Room::kType)) continue;
      auto* room = static_cast<Room*>(s);
      Cell* cell = room->RepresentedByCell();
      if (!cell) continue;
      auto* xr = new XRoom(room, nullptr);
      xb->rooms.push_back(xr);
      for (STEPheader* fsE : Members(cell->BoundedBy())) {
        auto* fs = static_cast<FaceSide*>(fsE);
        if (!fs) continue;
        xr->sides.push_back(new XFaceSide(fs));
      }
      xr->Setup();
    }
  }

  // Rooms of the building: sun rooms with their surfaces and holes; rooms outside every zone
  // become virtual zones.
  std::vector<Room*> zoneRooms;
  // Collects every room belonging to any zone; below, a building room missing from this list
  // becomes a virtual zone.
  for (STEPheader* z : Members(building->HasThermalZones()))
    if (z)
      for (STEPheader* r : Members(static_cast<ThermalZone*>(z)->ComposedOf()))
        if (IsA(r, Room::kType)) zoneRooms.push_back(static_cast<Room*>(r));
  // Every room of the building becomes a sun-model room, with or without a zone, and is registered
  // under both the room and its cell. A room without a cell gets no sides. Each counted opening
  // becomes a single XHole that both the side and the room list.
  for (STEPheader* s : Members(building->ComposedOf())) {
    if (!IsA(s, Room::kType)) continue;
    auto* room = static_cast<Room*>(s);
    Cell* cell = room->RepresentedByCell();
    auto* xr = new XRoom(room, nullptr);
    Own(xr);
    sunRooms.Add(xr, room);
    sunRoomCells.Add(xr, cell);
    if (cell)
      for (STEPheader* fsE : Members(cell->BoundedBy())) {
        auto* fs = static_cast<FaceSide*>(fsE);
        if (!fs) continue;
        auto* xs = new XFaceSide(fs);
        xr->sides.push_back(xs);
        Face* face = fs->HasFace();
        EnclosingElement* element = face ? face->RepresentsEnclElem() : nullptr;
        for (EnclosingElement* op : Openings(element)) {
          auto* xh = new XHole(op, op->Type());
          xh->side = xs;
          xs->holes.push_back(xh);
          xr->holes.push_back(xh);
          ++xr->holeCount;
        }
      }
    // Registered under its cell as well, so a zone side that faces this room finds the virtual
    // zone as its partner.
    if (std::find(zoneRooms.begin(), zoneRooms.end(), room) == zoneRooms.end()) {
      auto* vz = new SimVirtualZone(room);
      Own(vz);
      virtualZones.Add(vz, room);
      spaceMap.Add(vz, cell);
    }
  }
  Step(progress);
  // Neighbours can only be linked once every room exists: a side's neighbour is the room whose
  // cell lies on the far side of the face, and it stays null toward the outdoors or a cell that is
  // not a room of this building. Setup runs after this linking.
  for (SimNode* n : Nodes(sunRooms)) {
    auto* xr = static_cast<XRoom*>(n->obj);
    Cell* own = xr->room ? xr->room->RepresentedByCell() : nullptr;
    for (XFaceSide* xs : xr->sides) {
      Face* face = xs->faceSide ? xs->faceSide->HasFace() : nullptr;
      FaceSide* opp = (face && own) ? face->OppositSide(own) : nullptr;
      Cell* other = opp ? opp->FacesCell() : nullptr;
      SimNode* hit = other ? sunRoomCells.FindKey(other) : nullptr;
      xs->neighbour = hit ? static_cast<XRoom*>(hit->obj) : nullptr;
    }
  }
  for (SimNode* n : Nodes(sunRooms)) static_cast<XRoom*>(n->obj)->Setup();
  Step(progress);

  // Zones.
  int errors = 0;
  const bool coldBridge = Options().coldBridge;
  // What lies behind each side; zones made later are known only after the loop.
  struct Behind {
    SimZone* zone;
    SimFaceSide* side;
    STEPheader* item;
    bool first;  // this side made the face: it is the face's side 0
    FaceSide* model;  // the room's side of the model face
  };
  std::vector<Behind> behindSides;
  for (STEPheader* zE : Members(building->HasThermalZones())) {
    if (!zE) continue;
    auto* tz = static_cast<ThermalZone*>(zE);
    auto* z = new SimZone(tz, this);
    Own(z);
    spaceMap.Add(z, tz);
    zones.Add(z, tz);
    ++zoneCount;
    z->windRefHeight = height;
    // A TopFrac that is not positive falls back to 0.5; radWeight is the complement, e.g. 0.3
    // gives 0.7.
    z->topFrac = tz->TopFrac() > 0 ? tz->TopFrac() : 0.5;
    z->radWeight = 1.0 - z->topFrac;
    double inner = 0;
    // The inner volume is used when it is positive, the total volume otherwise, as a magnitude
    // either way.
    const double total = tz->Volume(&inner);
    z->volume = std::fabs(inner > 0 ? inner : total);
    double outerFloor = 0, innerFloor = 0;
    tz->FloorArea(outerFloor, innerFloor);
    z->floorArea = innerFloor;
    // This back link is what SetupGrounds follows for rooms that behave like this zone, and the
    // destructor clears it.
    tz->sim = z;

    if (!tz->Complete()) {
      ShowMessage(window, "Incomplete ThermalZone", tz);
      ++errors;
    }
    // Only active services are built; CheckSystem's return value is added to the error count.
    for (STEPheader* sE : Members(tz->HasService())) {
      auto* sys = static_cast<System*>(sE);
      if (!sys || !sys->Active()) continue;
      auto* ss = new SimSystem(sys, sys->SystemType());
      Own(ss);
      systems.Add(ss, sys);
      z->systems.Add(ss, sys);
      errors += z->CheckSystem(window, sys);
    }
    if (z->natVentType > 0)
      ShowMessage(window, plat::Format("#NatVent: %s", ThermalZone::NatVentId(z->natVentType)), tz);

    for (STEPheader* rE : Members(tz->ComposedOf())) {
      if (!IsA(rE, Room::kType)) continue;
      auto* room = static_cast<Room*>(rE);
      // Inverted shell spots are reported with a leading @, like the other notices here that do
      // not add to the error count.
      for (const Room::shellCrossing& c : room->InnerShellCrossings()) {
        Face* fa = c.a ? c.a->HasFace() : nullptr;
        Face* fb = c.b ? c.b->HasFace() : nullptr;
        ShowMessage(window,
                    plat::Format("@Inner shell: room %s is %lg m deep between %s and %s, but their "
                                 "constructions reach %lg m into it -- the shell is inverted there",
                                 room->Id(), c.distance, fa ? fa->Id() : "", fb ? fb->Id() : "",
                                 c.offset_a + c.offset_b),
                    room);
      }
      Cell* cell = room->RepresentedByCell();
      spaceMap.Add(z, cell);
      SimNode* xn = sunRooms.FindKey(room);
      XRoom* xr = xn ? static_cast<XRoom*>(xn->obj) : nullptr;
      if (xr) xr->zone = z;
      // Each room pushes a group even when it has no cell, so z->rooms holds one entry per room of
      // the zone.
      auto* group = new SimList;
      z->rooms.push_back(group);
      if (!cell) continue;
      for (STEPheader* fsE : Members(cell->BoundedBy())) {
        auto* fs = static_cast<FaceSide*>(fsE);
        Face* face = fs ? fs->HasFace() : nullptr;
        if (!face) continue;
        // A face with a far vertex counts as an error and is left out entirely, so its area and
        // volume are never computed from it.
        if (Vertex* far = FarVertex(face)) {
          ShowMessage(window,
                      plat::Format("Vertex out of range: (%g, %g, %g) m, beyond %g m of the origin", far->X(), far->Y(),
                                   far->Z(), kFarthestVertex),
                      face);
          ++errors;
          continue;
        }
        const double a = FaceArea(face);
        // Faces smaller than 0.1 m2 get no side, no SimFace and no openings.
        if (a < 0.1) continue;

        auto* side = new SimFaceSide;
        Own(side);
        // The room's inner surface where the shell gives one; the construction's face else.
        Face* shell = fs->shell_face && FaceArea(fs->shell_face) >= 0.1 ? fs->shell_face : nullptr;
        side->face = shell ? shell : face;
        side->normal = fs->HasNormal();
        // The sun-model side and the sim side are linked in both directions; a side of a room
        // without a cell stays unlinked.
        side->sunLink = FindXFaceSide(fs);
        if (side->sunLink) side->sunLink->simSide = side;
        z->sides.Add(side, fs);
        group->Add(side, fs);

        // Cold-bridge ratio of construction area to inner area. Example: a 10 m2 face with an 8 m2
        // shell face gives 1.25. A shell larger than the face is clamped to the face area, giving
        // 1, and an inner area under 0.1 m2 also gives 1.
        double b = fs->shell_face ? FaceArea(fs->shell_face) : a;
        b = std::min(a, b);
        const double ratio = b < 0.1 ? 1.0 : a / b;

        // What lies behind the side: another cell, a finish facing a zone, or nothing.
        STEPheader* behind = nullptr;
        // Order of the tests: first the other side of the face seen from this cell, when it
        // belongs to a different cell; otherwise the side's own opposite, where a finish that
        // faces no cell gives the item it faces, and an opposite that belongs to no cell gives the
        // cell it faces. If nothing is found, the side is outdoors.
        if (FaceSide* opp = face->OppositSide(cell); opp && opp->FacesCell() != cell) {
          behind = opp->FacesCell();
        } else if (FaceSide* o = fs->OppositSide()) {
          if (Finish* fin = o->HasFinish(); fin && !o->FacesCell()) {
            behind = fin->Facing();
          } else if (!o->BelongToCell()) {
            behind = o->FacesCell();
          }
        }
        SimNode* behindNode = behind ? spaceMap.FindKey(behind) : nullptr;
        SimObject* behindObj = behindNode ? behindNode->obj : nullptr;
        side->partner = behindObj;
        SimFace* f = nullptr;
        // Two zones can meet at one face. The first to reach it creates the SimFace and its
        // windoors, and the second reuses them; the first flag records which case this is.
        SimNode* known = faces.FindKey(face);
        behindSides.push_back({z, side, behind, known == nullptr, fs});
        if (known) {
          f = static_cast<SimFace*>(known->obj);
        } else {
          f = new SimFace(face);
          Own(f);
          faces.Add(f, face);
          f->face = face;
          f->reflRad = groundRefl;
          f->reflLight = groundReflLight;
          // The side that creates the face is side 0 for now; the swap further down may exchange
          // the sides. When nothing lies behind, side 1 stays null and its air is the outdoor air.
          f->side[0] = z;
          f->side[1] = behindObj;
          f->air[0] = z->Air();
          f->air[1] = behindObj ? behindObj->Air() : solar->Outdoor();
          f->outdoor = behindObj == nullptr;
          EnclosingElement* element = face->RepresentsEnclElem();
          // A face without an enclosing element counts as an error, and its SimFace keeps its
          // default area, openings and orientation.
          if (!element) {
            ShowMessage(window, "No Construction", face);
            ++errors;
          } else {
            if (IsA(element, Construction::kType)) f->construction = static_cast<Construction*>(element);
            f->Hz0(element->Hz0());
            f->areaFactor = coldBridge ? ratio : 1.0;
            f->area = a;
            // The opening areas are added into holeArea, which is subtracted from the side area at
            // the end of this face.
            for (EnclosingElement* op : Openings(element)) {
              Face* opFace = op->RepresentedBy();
              const double opArea = FaceArea(opFace);
              f->holeArea += opArea;
              auto* w = new SimWindoor(op);
              Own(w);
              windoors.Add(w, op);
              if (IsA(op, Hole::kType)) holes.Add(w, op);
              w->host = f;
              w->face = opFace;
              w->element = op;
              // The in-plane width follows from the area, so the area comes first.
              w->area = opArea;
              w->SetupGeometry(opFace);
              f->AddWin(w, IsA(op, Windoor::kType) ? static_cast<Windoor*>(op) : nullptr);
              // The rooms' sun model was set up before the windoors existed: link them now, and
              // give an outer window its hole, where its shading and shutters act on the sun.
              if (side->sunLink)
                for (XHole* xh : side->sunLink->holes)
                  if (xh->element == op) {
                    xh->windoor = w;
                    if (!side->sunLink->neighbour) w->sunHole = xh;
                  }
              // Internal only between zones: a finish on the outer side that faces no zone
              // leaves the window in the outside wall.
              w->internal = behindObj && behindObj->Type() == kSimZone;
              if (!w->internal) z->outerWindoors.Add(w, op);
              // Each factor is put at the head of the node list, so the list ends up in the
              // reverse of model order.
              if (auto found = lightFactorsOf.find(op); found != lightFactorsOf.end())
                for (SolarLightFactor* factor : found->second)
                  w->lightFactors = new LightFactorNode{w->lightFactors, factor};
              if (IsA(op, Windoor::kType))
                for (STEPheader* sE : Members(static_cast<Windoor*>(op)->HasService())) {
                  auto* sys = static_cast<System*>(sE);
                  if (!sys || !sys->Active()) continue;
                  auto* ss = new SimSystem(sys, sys->SystemType());
                  Own(ss);
                  systems.Add(ss, sys);
                  w->systems = new WinSystemNode{w->systems, ss};
                  // Only shutter and shading systems count toward windowSystems, and SetupZones
                  // links controls only for zones whose count is positive.
                  if (ss->kind == ShutterSys || ss->kind == ShadingSys) ++z->windowSystems;
                  if (ss->kind == ShutterSys) noShutters = false;
                  errors += z->CheckSystem(window, sys);
                }
            }
            // Orientation from the side's normal, seen from outside.
            if (Vector3d* nv = fs->HasNormal()) {
              const double nx = nv->X(), ny = nv->Y(), nz = nv->Z();
              const double tilt = std::atan2(std::sqrt(nx * nx + ny * ny), -nz);
              const double azimuth = std::atan2(-nx, -ny) * 180.0 / kPi;
              double trueAz = rotation + 180.0 + azimuth;
              while (trueAz > 180.0) trueAz -= 360.0;
              while (trueAz <= -180.0) trueAz += 360.0;
              f->normal[0] = nx;
              f->normal[1] = ny;
              f->normal[2] = nz;
              f->orient0 = azimuth;
              f->of.orientation = trueAz * kPi / 180.0;
              f->of.slope = tilt;
              f->of.sinv = std::sin(tilt);
              f->of.cosv = std::cos(tilt);
              f->of.groundView = (1.0 - std::cos(tilt)) / 2.0;
              // A face within 1e-5 rad of horizontal, facing up or down, uses its plain area with
              // no cold-bridge ratio.
              if (tilt < 1e-5 || tilt > 3.141582654) f->areaFactor = 1.0;
              StandardCpFactor(CpBuilding{rotation, longPlan ? 1 : 0}, f->cp, azimuth, tilt,
                               element->Exposure());
            }
            (void)terrainClass;
          }
        }
        // Opening sides of the element, each with its windoor.
        if (EnclosingElement* element = face->RepresentsEnclElem())
          for (EnclosingElement* op : Openings(element)) {
            auto* child = new SimFaceSide;
            child->face = op->RepresentedBy();
            if (shell && child->face) {
              // The opening is projected onto the room's shell face; ownsShellFace marks a
              // projection that this child side holds.
              child->shellFace = ProjectOpeningFace(child->face, shell, shell->Side1());
              child->ownsShellFace = child->shellFace != nullptr;
            }
            child->parent = side;
            child->construction = f;
            child->normal = fs->HasNormal();
            if (SimNode* wn = windoors.FindKey(op)) child->windoor = static_cast<SimWindoor*>(wn->obj);
            side->children.push_back(child);
          }
        side->construction = f;

        // Example: an inner area of 8 m2 with 3 m2 of openings leaves 5 m2. Below 0.01 m2 a notice
        // is shown, and a result of zero or less becomes 0.001 m2 so that later divisions by the
        // area still hold.
        double sideArea = b - f->holeArea;
        if (sideArea < 0.01) {
          ShowMessage(window,
                      f->holeArea > 0.01 ? "@Construction area too small. Opening(s) too big?"
                                         : "@Construction area too small",
                      face);
          if (sideArea <= 0) sideArea = 0.001;
        }
        f->area = sideArea;
        f->balanceArea = sideArea;  // the face balance turns its flux densities into watts
        side->area = sideArea;
      }
    }
  }
  Step(progress);

  // Every face learns the objects on its two sides, every side which of them it is, and
  // every opening whether it lies between zones.
  for (SimZone* z : [&] {
         std::vector<SimZone*> v;
         for (SimNode* n : Nodes(zones)) v.push_back(static_cast<SimZone*>(n->obj));
         return v;
       }())
    z->outerWindoors.RemoveAll();
  for (const Behind& b : behindSides) {
    SimFace* f = b.side->construction;
    if (!f) continue;
    SimNode* node = b.item ? spaceMap.FindKey(b.item) : nullptr;
    SimObject* behindObj = node ? node->obj : nullptr;
    b.side->partner = behindObj;
    // A hole between two rooms of the zone: the long-wave rows pass through it.
    if (b.first && behindObj == b.zone)
      for (WinNode* wn = f->winList; wn; wn = wn->next)
        if (SimWindoor* w = wn->obj; w && w->element && IsA(w->element, Hole::kType) &&
                                        !b.zone->roomOpenings.Find(w))
          b.zone->roomOpenings.Add(w, w->element);
    // The side that created the face keeps index 0, and side 1 is filled only when it is empty or
    // already holds that object. The second zone to reach a face always takes side 1, which also
    // means the face is not outdoors.
    if (b.first) {
      b.side->sideIndex = 0;
      if (behindObj && (!f->side[1] || f->side[1] == behindObj)) {
        f->side[1] = behindObj;
        f->air[1] = behindObj->Air();
        f->outdoor = false;
      }
      const bool internal = behindObj && behindObj->Type() == kSimZone;
      for (WinNode* wn = f->winList; wn; wn = wn->next) {
        SimWindoor* w = wn->obj;
        if (!w) continue;
        w->internal = internal;
        if (!internal && !b.zone->outerWindoors.Find(w)) b.zone->outerWindoors.Add(w, w->element);
      }
    } else {
      b.side->sideIndex = 1;
      f->side[1] = b.zone;
      f->air[1] = b.zone->Air();
      f->outdoor = false;
    }
    // Opening sides always take the index of their parent side.
    for (SimFaceSide* c : b.side->children) c->sideIndex = b.side->sideIndex;
  }
  // A face the first zone took for an outer one may now lie between two objects: wind
  // pressure belongs to outer faces only (it drives their filtration).
  for (SimNode* n : Nodes(faces)) {
    auto* f = static_cast<SimFace*>(n->obj);
    if (f && f->side[0] && f->side[1]) {
      f->outdoor = false;
      f->cp = CpFactor();
    }
  }

  // The first layer faces the face's first side: between two rooms side 0 is the room on
  // that side, whichever zone came to the face first. Outer and ground faces keep the room.
  std::unordered_map<SimFace*, std::vector<SimFaceSide*>> sidesOf;
  for (const Behind& b : behindSides)
    if (b.side->construction) sidesOf[b.side->construction].push_back(b.side);
  for (const Behind& b : behindSides) {
    SimFace* f = b.side->construction;
    if (!b.first || !f || !f->face || !f->side[0] || !f->side[1] || f->side[0] == f->side[1]) continue;
    // Faces with a ground on side 1 are never swapped, and neither are faces whose model side 0 is
    // already this room's side.
    if (f->side[1]->Type() == kSimGround || f->face->Side(0) == b.model) continue;
    std::swap(f->side[0], f->side[1]);
    std::swap(f->air[0], f->air[1]);
    for (SimFaceSide* s : sidesOf[f]) {
      s->sideIndex = 1 - s->sideIndex;
      for (SimFaceSide* c : s->children) c->sideIndex = s->sideIndex;
    }
  }

  // The zone list is reversed before the vectors are filled; the face, windoor and system vectors
  // copy their lists in the order those lists hold.
  zones.Reverse();
  zoneVec.clear();
  for (SimNode* n : Nodes(zones)) zoneVec.push_back(static_cast<SimZone*>(n->obj));
  faceVec.clear();
  for (SimNode* n : Nodes(faces)) faceVec.push_back(static_cast<SimFace*>(n->obj));
  windoorVec.clear();
  for (SimNode* n : Nodes(windoors)) windoorVec.push_back(static_cast<SimWindoor*>(n->obj));
  systemVec.clear();
  for (SimNode* n : Nodes(systems)) systemVec.push_back(static_cast<SimSystem*>(n->obj));

  // A site's ground that no construction faces leaves its floors on the outdoor air: told.
  if (siteGround && site && site->HasGround()) {
    // Warns when no construction has the site's ground on either side.
    const bool faced = std::any_of(faceVec.begin(), faceVec.end(), [&](const SimFace* f) {
      return f->side[0] == siteGround || f->side[1] == siteGround;
    });
    if (!faced)
      ShowMessage(window,
                  plat::Format("@The site's ground %s faces no construction: the floors without a room "
                               "below lie against the outdoor air",
                               site->HasGround()->Id()),
                  site);
  }

  // Moisture chooses the moist solver. A natural-ventilation plug-in whose Setup returns 0
  // replaces either solver, and the option flag is set to match. The counters are reset whenever a
  // plug-in exists, even one that refused.
  airSolve = Options().moisture ? &SimBuilding::SolveZonesMoist : &SimBuilding::SolveZones;
  Options().natVentPlugIn = false;
  if (INvent* nv = NatVentPlugIn()) {
    if (nv->Setup(this, reinterpret_cast<void*>(window)) == 0) {
      airSolve = &SimBuilding::SolveNatVent;
      Options().natVentPlugIn = true;
    }
    ResetNatVentCounters();
  }
  return errors == 0;
}

// ---- grounds and rooms outside the zones --------------------------------------------------

bool SimBuilding::SetupGrounds() {
  // One yearly cycle in radians per day, e.g. 2*pi/365 is about 0.0172.
  const double omega = kTwoPi / calendar.Days();
  for (SimNode* n : Nodes(grounds)) {
    auto* g = static_cast<SimGround*>(n->obj);
    Ground* m = g->ground;
    int day = 0, month = 0;
    // The first ground with a missing model item or an unreadable date stops the whole set-up with
    // false.
    if (!m || !ReadDayMonth(m->MaxAtDate().c_str(), day, month)) return false;
    // Mean and half-swing of the yearly variation, e.g. a maximum of 14 and a minimum of 4 give Tm
    // 9 and Ta 5; d0 is the day number of the maximum.
    g->Tm = (m->MaxTemp() + m->MinTemp()) / 2;
    g->Ta = (m->MaxTemp() - m->MinTemp()) / 2;
    g->xm = (m->MaxHumidity() + m->MinHumidity()) / 2;
    g->xa = (m->MaxHumidity() - m->MinHumidity()) / 2;
    g->d0 = calendar.nDay(month, day);
    g->omega = omega;
  }
  for (SimNode* n : Nodes(virtualZones)) {
    auto* v = static_cast<SimVirtualZone*>(n->obj);
    Room* room = v->room;
    if (!room) continue;
    // This relies on SetupBuilding having set the zone's sim pointer; a zone that has none makes
    // the set-up fail.
    if (ThermalZone* like = room->BehaveLike()) {
      if (!like->sim) return false;
      v->link = like->sim;
      v->prescribed = false;
    } else if (RoomTemp* rt = room->HasTemp()) {
      int day = 0, month = 0;
      if (!ReadDayMonth(rt->MaxAtDate().c_str(), day, month)) return false;
      v->Tm = (rt->TMax() + rt->TMin()) / 2;
      v->Ta = (rt->TMax() - rt->TMin()) / 2;
      v->xm = (rt->XMax() + rt->XMin()) / 2;
      v->xa = (rt->XMax() - rt->XMin()) / 2;
      v->d0 = calendar.nDay(month, day);
      v->omega = omega;
      // Daily swings are halved to amplitudes, and the hour of the maximum becomes zero-based,
      // e.g. 14 gives 13.
      v->Td = rt->Dt() / 2;
      v->xd = rt->Dx() / 2;
      v->h0 = static_cast<int>(rt->MaxAtHour()) - 1;
      v->prescribed = true;
    } else {
      v->prescribed = false;  // keeps its initial state
    }
  }
  return true;
}

// ---- time step ------------------------------------------------------------------------------

int SimBuilding::CalcTimeSteps(MoistInit* init, int requested) {
  // Each face adds its node count to nodeTotal, raises nodeMax to its largest count and lowers
  // smallest to its own limit. The name and layer kept are those of the last face that reports
  // one.
  nodeTotal = 0;
  nodeMax = 0;
  double smallest = 1e38;
  bool ok = true;
  const bool moist = Options().moisture;
  for (SimFace* f : faceVec) {
    std::string name;
    StepLimit limit;
    const bool good = moist ? f->TimeStep(smallest, nodeMax, nodeTotal, init, name)
                            : f->TimeStep(smallest, nodeMax, nodeTotal, name, &limit);
    if (!good) ok = false;
    if (!name.empty()) {
      limitingConstruction = name;
      limitingLayer = limit;
    }
  }
  // Example: smallest 700 s gives ceil(1800/700) = 3, steps of 600 s and R = 6; the cap of 1800 s
  // means R is at least 2.
  const double b = std::min(smallest, 1800.0);
  nodeMax += 2;
  // A layer far too thin for any step would overflow the count: it is held where it still
  // tells how far off the layer is.
  const double wanted = std::floor(3600.0 / (1800.0 / std::ceil(1800.0 / b)));
  const int R = wanted < 2e9 ? static_cast<int>(wanted) : 2000000000;

  // Whole seconds a step: never more than 3600 steps (also where a request would overflow).
  int i = std::max(2, std::min(requested, kMaxStepsPerHour));
  i += i & 1;
  while (std::fabs(3600.0 / i - std::round(3600.0 / i)) > 1e-4) i += 2;
  stepsPerHour = i;
  subSteps = i / 2;
  dt = 3600.0 / i;
  stepsPerHourD = 3600.0 / dt;
  // On a failed face, 0 is returned instead of R.
  return ok ? R : 0;
}

// ---- constructions, windoors, zones ---------------------------------------------------------

bool SimBuilding::SetupConstructions(const TX& initial, MoistInit* init) {
  Options().initialTemp = initial.T();
  const long long mx = nodeMax, total = nodeTotal;
  // Size in doubles. Example: total 100 and mx 10 give max(1280, 320) = 1280, then (1288)/8 = 161,
  // plus 4 = 165.
  const long long n = ((std::max(12 * total + 8 * mx, 32 * mx) + 8) / 8) + 4;
  try {
    nodeArrays.assign(static_cast<std::size_t>(n), 0.0);
  } catch (const std::bad_alloc&) {
    // When the allocation fails, the message call's return value becomes the result.
    return MessageBoxOrLog(EngineMainWindow(), "Out of memory", plat::MB_ICONERROR);
  }
  double* base = nodeArrays.data();
  work[0] = base;
  work[1] = base + mx + 1;
  work[2] = base + 2 * mx + 2;
  work[3] = base + 3 * mx + 3;
  double* halfResist = base;
  double* subThick = base + mx;
  // The per-layer counts are stored as ints in the same buffer, after the mx + total doubles that
  // come before them.
  int* subCount = reinterpret_cast<int*>(base + mx + total);
  const bool moist = Options().moisture;
  for (SimFace* f : faceVec) {
    // The first face that fails stops the set-up; the faces after it are left without helpers.
    if (!f->Setup(halfResist, subThick, subCount, dt, initial, init, solar->Outdoor())) return false;
    f->SetTmpHelpers(work[0], work[1], work[2], work[3]);
    if (moist) f->logFlag = f->construction && f->construction->Trace();
  }
  return true;
}

bool SimBuilding::SetupWindoors() {
  for (SimWindoor* w : windoorVec)
    if (!w->Setup()) return false;
  return true;
}

bool SimBuilding::SetupZones(const TX& initial) {
  const plat::WindowHandle window = EngineMainWindow();
  int failures = 0;
  for (SimZone* z : zoneVec) {
    // A zone with a ventilation class vents through its outdoor openings that can open (their
    // open areas are known once the windoors are set up).
    z->nvOpenings.clear();
    if (z->natVentType > 0)
      for (SimNode* wn : Nodes(z->outerWindoors)) {
        auto* w = static_cast<SimWindoor*>(wn->obj);
        // Only openings whose host face is outdoors and whose open area is above 1e-5 m2 count;
        // this needs the windoor set-up to have run first.
        if (w && w->host && w->host->outdoor && w->nv.A > 1e-5) z->nvOpenings.push_back(w);
      }
    // A zone that could not be placed (no rooms, no area) has said why: its view factors
    // would only fail after it.
    if (!z->PlaceOpenings(stepsPerHourD, dt, initial)) {
      ++failures;
      continue;
    }
    if (!longwave) continue;
    ViewFactorCheck check;
    // The shell geometry is tried first and the system geometry second; a zone fails only when
    // both checks fail, or when its short-wave set-up fails afterwards.
    if (z->ViewFactors(1, check)) {
      if (!z->SetupShortWave()) ++failures;
      continue;
    }
    ShowMessage(window, ComposeMessage("@Failed to calculate view factors for inner shell", check.Text()),
                z->zone);
    ViewFactorCheck second;
    if (z->ViewFactors(0, second)) {
      if (!z->SetupShortWave()) ++failures;
      continue;
    }
    ShowMessage(window, "Failed to calculate view factors for longwave radiation:", z->zone);
    ShowMessage(window, ComposeMessage("View factor check failed for the system geometry too", second.Text()),
                z->zone);
    ++failures;
  }

  // Cross-zone short-wave links: the k-th opening of a zone's exchange list is its k-th
  // surface that is no construction side.
  swLinks.clear();
  // Position in the exchange list of the k-th surface whose kind is not 0. Example: kinds 0, 0, 2,
  // 3 with k = 1 give 3, and -1 when there are fewer such surfaces.
  auto surfacePos = [](const SimZone* z, int k) {
    int seen = 0;
    for (int s = 0; s < z->exchange.Size(); ++s)
      if (z->exchange.surfaces[s].kind != 0 && seen++ == k) return s;
    return -1;
  };
  for (std::size_t i = 0; i < zoneVec.size(); ++i) {
    SimZone* z = zoneVec[i];
    // A link is made only when the partner zone is in zoneVec and lists the same opening; each
    // zone that sees the link adds its own direction.
    for (std::size_t k = 0; k < z->swOpenings.size() && k < z->swPartners.size(); ++k) {
      SimZone* other = z->swPartners[k];
      if (!other || other == z) continue;
      auto j = std::find(zoneVec.begin(), zoneVec.end(), other) - zoneVec.begin();
      if (j >= static_cast<long>(zoneVec.size())) continue;
      auto it = std::find(other->swOpenings.begin(), other->swOpenings.end(), z->swOpenings[k]);
      if (it == other->swOpenings.end()) continue;
      const int src = surfacePos(z, static_cast<int>(k));
      const int dst = surfacePos(other, static_cast<int>(it - other->swOpenings.begin()));
      if (src < 0 || dst < 0) continue;
      swLinks.push_back(ShortWaveLink{static_cast<int>(i), src, static_cast<int>(j), dst});
    }
  }

  for (SimZone* z : zoneVec) {
    if (!z->SetupSystems(this)) ++failures;
    // Window controls are set up only in zones that counted shutter or shading systems, and only
    // for their outer windoors.
    if (z->windowSystems <= 0) continue;
    for (SimNode* n : Nodes(z->outerWindoors)) {
      auto* w = static_cast<SimWindoor*>(n->obj);
      for (WinSystemNode* s = w->systems; s; s = s->next)
        if (!w->SetupControl(z, s->system)) ++failures;
    }
  }

  // With no heat pump, the project and its design parameters are not needed at all.
  if (!hasHeatPump) return failures == 0;
  auto* project = model ? static_cast<ZanProject*>(model->FindFirst(ZanProject::kType)) : nullptr;
  if (!project) {
    ShowMessage(window, "Missing ZanProject object");
    return false;
  }
  if (!project->HasDesignParm()) {
    ShowMessage(window, "Default Heatloss Parameters is missing (used by Heat Pump)", project);
    return false;
  }
  designParm = project->HasDesignParm();
  Building::loss loss;
  // The design heat loss is taken only when the building's calculation succeeds; otherwise it
  // keeps its earlier value.
  if (building && building->Heatloss(designParm, loss)) designHeatLoss = loss.design;
  return failures == 0;
}

// Each month's mean is taken over the hours of days the weather file could supply. The lowest, the
// highest and the mean of those monthly means skip months that have no data, and the result is
// false when no month has any.
bool SimBuilding::MonthlyOutdoorTemps(double& lowest, double& mean, double& highest) {
  if (!solar || !solar->IsOpen()) return false;
  double sum[12] = {};
  int count[12] = {};
  for (int d = 1; d <= calendar.Days(); ++d) {
    if (solar->Search(d, &calendar) < 0) continue;
    int month = 0, day = 0;
    calendar.mDay(d, month, day);
    for (int h = 0; h < 24; ++h) {
      solar->Get(h, &calendar);
      sum[month - 1] += solar->T();
      ++count[month - 1];
    }
  }
  int months = 0;
  double total = 0;
  lowest = 1e38;
  highest = -1e38;
  for (int m = 0; m < 12; ++m) {
    if (count[m] == 0) continue;  // no data: skipped
    const double v = sum[m] / count[m];
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
    total += v;
    ++months;
  }
  if (months == 0) return false;
  mean = total / months;
  return true;
}

// ---- look-ups -------------------------------------------------------------------------------

SimVirtualZone* SimBuilding::FindVirtualZone(STEPheader* item) const {
  SimNode* n = virtualZones.FindKey(item);
  return n ? static_cast<SimVirtualZone*>(n->obj) : nullptr;
}

// A linear search through every side of every sun-model room.
XFaceSide* SimBuilding::FindXFaceSide(FaceSide* side) const {
  for (SimNode* n : Nodes(sunRooms))
    for (XFaceSide* xs : static_cast<XRoom*>(n->obj)->sides)
      if (xs->faceSide == side) return xs;
  return nullptr;
}

// Zones are numbered from 10 and grounds from 1. Virtual zones continue after the grounds: first
// those without a link, then the linked ones. Example: two grounds and one unlinked virtual zone
// number 1, 2 and 3. Anything not found, and null, gives 0.
int SimBuilding::ObjectNumber(SimObject* obj) const {
  if (!obj) return 0;
  int number = 10;
  for (SimNode* n : Nodes(zones)) {
    if (n->obj == obj) return number;
    ++number;
  }
  number = 1;
  for (SimNode* n : Nodes(grounds)) {
    if (n->obj == obj) return number;
    ++number;
  }
  for (int copying = 0; copying < 2; ++copying)
    for (SimNode* n : Nodes(virtualZones)) {
      auto* v = static_cast<SimVirtualZone*>(n->obj);
      if ((v->link != nullptr) != (copying == 1)) continue;
      if (n->obj == obj) return number;
      ++number;
    }
  return 0;
}

// Uses the same zone numbering as ObjectNumber, but finds the zone by its model item; an unknown
// zone gives 0.
int SimBuilding::ZoneNumber(ThermalZone* zone) const {
  int number = 10;
  for (SimNode* n : Nodes(zones)) {
    if (n->item == zone) return number;
    ++number;
  }
  return 0;
}

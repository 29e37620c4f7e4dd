/*
 * Builds the energy-frame input text for one building of the model. Tarn10Writer walks the rooms
 * first. Unheated spaces become UNHEATED_SPACE elements at once, while faces of the other rooms
 * are folded into opaque, shading and transparent records. Those records are written only after
 * all rooms are walked, so equal surfaces end up in one element. Zones then add usage, light and
 * ventilation loads averaged over a 365-day year, and the building and root elements close the
 * body, referring to earlier elements by the numbers Elements hands out. Tarn10File wraps the body
 * in the XML header, and Tarn10Program finds the configured program.
 */
#include "tarn10.h"

#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <map>
#include <vector>

#include "documentation.h"
#include "exportgeometry.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "zanmdl/entities.h"

namespace vexo {
namespace {

constexpr double kPi = 3.141592654;
constexpr double kTol = 1e-5;

// Equality within 1e-5, used to fold records whose values differ only by rounding.
bool Same(double a, double b) { return std::fabs(a - b) < kTol; }

// The element lines: "\t<NAME rid="#n">" children "</NAME>\n".
class Elements {
 public:
  // Numbers elements 1, 2, 3 and so on in the order they are opened; the returned number is what
  // other elements write through Ref or AddRef. Only the last opened name is kept, so each Open
  // must be closed before the next one.
  int Open(const char* name) {
    name_ = name;
    plat::AppendFormat(out, "\t<%s rid=\"#%d\">", name, ++counter_);
    return counter_;
  }
  void Close() { plat::AppendFormat(out, "</%s>\n", name_); }
  void Text(const char* name, const std::string& v) {
    // Only Text escapes its value; Gen, Fix and Ref write numbers.
    plat::AppendFormat(out, "<%s>%s</%s>", name, XmlEscape(v).c_str(), name);
  }
  // %lg drops trailing zeros: 0.30 is written as 0.3 and 20 as 20.
  void Gen(const char* name, double v) { plat::AppendFormat(out, "<%s>%lg</%s>", name, v, name); }
  void Fix(const char* name, int decimals, double v) {
    plat::AppendFormat(out, "<%s>%.*lf</%s>", name, decimals, v, name);
  }
  void Ref(const char* name, int n) { plat::AppendFormat(out, "<%s>#%d</%s>", name, n, name); }
  void Logical(const char* name, const char* v) { Text(name, v); }
  // Builds a reference list such as " #3 #7", later written whole as the text of one element.
  static void AddRef(std::string& list, int n) { plat::AppendFormat(list, " #%d", n); }

  std::string out;

 private:
  int counter_ = 0;
  const char* name_ = "";
};

// One opaque element in the making, whose area grows as Opaque merges equal surfaces; neighbour is
// the element number of an unheated space, or 0 when the face lies against none.
struct OpaqueRecord {
  Construction* construction;
  double b;
  int neighbour;
  double slope, area;
};
// Angles in degrees; number is the element number given when the shading records are written, and
// the transparent records read it back.
struct ShadingRecord {
  double horizon, overhang, left, right, opening;
  int number = 0;
};
// One transparent element standing for count equal windows; area is that of a single window.
struct TransparentRecord {
  Windoor* window;
  int count;
  int neighbour;
  double orientation, slope, area, u, b, ff, g, fc;
  int shading;  // index into the shading records
};

// Angle between the side's normal and the vertical in degrees: 0 for a normal pointing up, 90 for
// a vertical wall, 180 for a normal pointing down.
double SlopeOf(FaceSide* side) {
  const Vector n = SideNormal(side);
  return std::atan2(std::sqrt(n.x * n.x + n.y * n.y), n.z) * 180 / kPi;
}

// The area is recomputed before it is read, and its absolute value is taken; a missing face gives
// 0.
double FaceArea(Face* f) {
  if (!f) return 0;
  f->CalcArea();
  return std::fabs(f->Area());
}

// PV arrays lying on a construction are not openings, so their areas are never subtracted from the
// face.
bool IsPv(STEPheader* h) { return h->IsKindOf(PvArray::kType); }

// atan(depth / (size x 0.5 + distance)) in degrees; 0 without the part.
double ShadeAngle(RelativePosition* p, double size) {
  // Example: depth 0.5, size 1.2 and distance 0.2 give atan(0.5 / 0.8), about 32.0°.
  if (!p) return 0;
  return std::atan(p->Depth() / (size * 0.5 + p->Distance())) * 180 / 3.141592;
}

class Tarn10Writer {
 public:
  explicit Tarn10Writer(ZanTotalModel* model) : model_(model) {}
  std::string Write();

 private:
  void UnheatedSpace(Room* room);
  void HeatedRoom(Room* room);
  void Opaque(Construction* c, double b, int neighbour, double slope, double area);
  void Transparent(Windoor* w, Construction* wall, int neighbour, double orientation, double slope);
  void Zone(ThermalZone* zone);
  // Built in Write from the constructions, where the first construction naming a face wins.
  Construction* ConstructionOf(Face* f) const {
    auto it = constructions_.find(f);
    return it == constructions_.end() ? nullptr : it->second;
  }
  // rooms_ loses each room as UnheatedSpace handles it, so once all unheated spaces are handled, a
  // hit means one of the other rooms.
  bool InRoomList(Cell* cell) const {
    for (Room* r : rooms_)
      if (r->RepresentedByCell() == cell) return true;
    return false;
  }
  // Searches newest first, so the latest element written for a cell wins; 0 when the cell has no
  // unheated space.
  int UnheatedNumber(Cell* cell) const {
    for (auto it = index_.rbegin(); it != index_.rend(); ++it)
      if (it->first == cell) return it->second;
    return 0;
  }

  ZanTotalModel* model_;
  Building* building_ = nullptr;
  Elements e_;
  std::vector<Room*> rooms_;
  std::map<Face*, Construction*> constructions_;
  // Each handled unheated space as (cell, element number), in writing order.
  std::vector<std::pair<Cell*, int>> index_;
  std::vector<OpaqueRecord> opaque_;
  std::vector<ShadingRecord> shading_;
  std::vector<TransparentRecord> transparent_;
  // Reference lists gathered while walking, written later into the building element.
  std::string opaqueRefs_, transparentRefs_, unheatedRefs_, usageRefs_, ventilationRefs_, lightRefs_;
};

// Takes the first building that reports Current after Initialize, otherwise the first building;
// without any building the result is empty.
std::string Tarn10Writer::Write() {
  const std::vector<Building*> buildings = Buildings(model_);
  for (Building* b : buildings) {
    b->Initialize();
    if (b->Current()) {
      building_ = b;
      break;
    }
  }
  if (!building_ && !buildings.empty()) building_ = buildings.front();
  if (!building_) return {};

  // Rooms of the model; unheated spaces are handled first, last in the model first.
  std::vector<Room*> unheated;
  // ae sums the floor-like face areas of every room not of RoomType(2), for the building element.
  double ae = 0;
  for (STEPheader* h = model_->Inst(); h; h = h->NextHead()) {
    if (h->Type() != Room::kType) continue;
    auto* r = static_cast<Room*>(h);
    rooms_.push_back(r);
    if (r->HasType() == RoomType(2)) {
      unheated.insert(unheated.begin(), r);
      continue;
    }
    ForEachNode(r->RepresentedByCell() ? r->RepresentedByCell()->BoundedBy() : nullptr, [&](STEPheader* s) {
      auto* side = static_cast<FaceSide*>(s);
      if (side->HasFace() && side->WallType(30) == FaceSide::FloorLike) ae += std::fabs(side->HasFace()->Area());
    });
  }
  // Filled before any room is walked, because both room passes look up each face's construction
  // here.
  for (STEPheader* h = model_->Inst(); h; h = h->NextHead())
    if (h->IsKindOf(Construction::kType)) {
      auto* c = static_cast<Construction*>(h);
      if (c->RepresentedBy()) constructions_.emplace(c->RepresentedBy(), c);  // the first wins
    }
  // Unheated spaces go first: their element numbers must exist before the other rooms refer to
  // them as neighbours, and each call removes its room from rooms_.
  for (Room* r : unheated) UnheatedSpace(r);
  for (Room* r : std::vector<Room*>(rooms_))
    if (r->HasType() != RoomType(2)) HeatedRoom(r);

  // Written only now, after all rooms, because merging keeps changing the areas and counts of the
  // records.
  for (const OpaqueRecord& o : opaque_) {
    Elements::AddRef(opaqueRefs_, e_.Open("OPAQUE_CONST"));
    // The id is the type's id when the construction has a type, else its own; has_b is either a
    // reference to the unheated space or the plain factor.
    BuildingElement* type = o.construction->OfType();
    e_.Text("id", type ? type->Id() : o.construction->Id());
    e_.Fix("area", 2, o.area);
    e_.Fix("u", 3, o.construction->UValue());
    if (o.neighbour) e_.Ref("has_b", o.neighbour);
    else e_.Gen("has_b", o.b);
    e_.Close();
  }
  int shadingCount = 0;
  // Shading elements come before the transparent ones, whose has_shading reads the number stored
  // here.
  for (ShadingRecord& s : shading_) {
    s.number = e_.Open("SHADING");
    e_.Text("id", plat::Format("%d _ Shading", ++shadingCount));
    e_.Fix("horizon", 1, s.horizon);
    e_.Fix("overhang", 1, s.overhang);
    e_.Fix("sidefin_left", 1, s.left);
    e_.Fix("sidefin_right", 1, s.right);
    e_.Fix("opening", 1, s.opening);
    e_.Close();
  }
  for (const TransparentRecord& t : transparent_) {
    Elements::AddRef(transparentRefs_, e_.Open("TRANSP_CONSTR"));
    if (BuildingElement* type = t.window->OfType()) {
      e_.Text("id", type->Id());
    } else {
      // Without a type, the id is made from the window's size, height first.
      double breadth = 0, height = 0, z = 0;
      if (t.window->RepresentedBy()) t.window->RepresentedBy()->CalcBH(breadth, height, z);
      e_.Text("id", plat::Format("Windoor _ %lg * %lg", height, breadth));
    }
    e_.Gen("no", t.count);
    e_.Fix("area", 2, t.area);
    e_.Gen("orient", t.orientation);
    e_.Fix("slope", 1, t.slope);
    e_.Fix("u", 3, t.u);
    if (t.neighbour) e_.Ref("has_b", t.neighbour);
    else e_.Gen("has_b", t.b);
    e_.Fix("g", 2, t.g);
    e_.Fix("ff", 2, t.ff);
    e_.Fix("fc", 2, t.fc);
    e_.Ref("has_shading", shading_[t.shading].number);
    e_.Close();
  }

  // Time definitions and day profiles are initialised over all instances before Zone asks the
  // systems for schedules and profiles.
  for (STEPheader* h = model_->Inst(); h; h = h->NextHead()) {
    if (h->IsKindOf(TimeDefinition::kType)) static_cast<TimeDefinition*>(h)->InitTc();
    if (h->IsKindOf(DayProfile::kType)) static_cast<DayProfile*>(h)->InitProf();
  }
  ForEachNode(building_->HasThermalZones(), [&](STEPheader* z) {
    if (z->IsKindOf(ThermalZone::kType)) Zone(static_cast<ThermalZone*>(z));
  });

  // Usage and lighting are opened after all zones, so their reference lists are complete, and
  // before the building, which refers to them by number.
  const int usage = e_.Open("USAGE");
  e_.Gen("app_use", 0);
  e_.Gen("app_always", 0);
  e_.Text("has_usage_load", usageRefs_);
  e_.Close();
  const int lighting = e_.Open("LIGHTING");
  e_.Gen("outdoor", 0);
  e_.Text("has_light_add", "");
  e_.Text("has_light_load", lightRefs_);
  e_.Close();
  const int building = e_.Open("BUILDING");
  e_.Text("id", building_->Id());
  e_.Gen("dwellings", 1);
  e_.Gen("ae", ae);
  e_.Gen("rotation", building_->Rotation());
  e_.Gen("th_heat", 20);
  e_.Gen("th_setp", 23);
  e_.Gen("th_nv", 24);
  e_.Gen("th_cool", 25);
  e_.Gen("dim_room_temp", 20);
  e_.Gen("tu", -12);
  e_.Gen("heat_cap", 120);
  e_.Gen("tb", 168);
  e_.Gen("start_time", 0);
  e_.Gen("end_time", 24);
  e_.Text("calc_condition", ".actual.");
  e_.Text("has_opaque_const", opaqueRefs_);
  e_.Text("has_transp_const", transparentRefs_);
  e_.Text("has_unheated_space", unheatedRefs_);
  e_.Ref("has_usage", usage);
  e_.Text("has_ventilation", ventilationRefs_);
  e_.Ref("has_lighting", lighting);
  e_.Close();
  // The root element refers to the building, the last element of the body.
  e_.Open("TARN05");
  e_.Text("id", "Tarn10, version 5, ?, ?, ?");
  e_.Ref("has_building", building);
  e_.Close();
  return e_.out;
}

// Writes one UNHEATED_SPACE with its envelope. Each face with a construction is split into window
// elements and the remaining net wall, each listed as internal when the face lies against a room
// still in rooms_, else as external. The room leaves rooms_ first, so faces toward unheated spaces
// handled earlier are listed as external.
void Tarn10Writer::UnheatedSpace(Room* room) {
  std::erase(rooms_, room);
  Cell* cell = room->RepresentedByCell();
  double gross = 0;
  std::string inside, outside;
  ForEachNode(cell ? cell->BoundedBy() : nullptr, [&](STEPheader* s) {
    auto* side = static_cast<FaceSide*>(s);
    Face* face = side->HasFace();
    Construction* c = face ? ConstructionOf(face) : nullptr;
    if (!c) return;
    // gross_area sums only sides whose slope is under 0.001°.
    if (std::fabs(SlopeOf(side)) < 0.001) gross += std::fabs(face->Area());
    FaceSide* other = face->OppositSide(cell);
    std::string& list = other && other->FacesCell() && InRoomList(other->FacesCell()) ? inside : outside;
    // Net area is the face minus every non-PV segment. Example: a 12 m² wall with a 2 m² window
    // gives a 2 m² window element and a 10 m² wall element.
    double net = std::fabs(face->Area());
    ForEachNode(c->IncludesSegments(), [&](STEPheader* h) {
      if (IsPv(h)) return;
      auto* seg = static_cast<EnclosingElement*>(h);
      const double a = FaceArea(seg->RepresentedBy());
      net -= a;
      if (seg->Type() != Windoor::kType) return;
      auto* w = static_cast<Windoor*>(seg);
      w->CalcGeom();
      w->CalcUValue();
      // A window whose face has no area gets no element of its own.
      if (a > 0) {
        Elements::AddRef(list, e_.Open("ENVELOPE"));
        e_.Text("id", w->Id());
        e_.Gen("area", a);
        e_.Gen("u", w->UValue());
        e_.Close();
      }
    });
    // When segments cover the whole face, net drops to 0 or below and no wall element is written.
    if (net > 0) {
      Elements::AddRef(list, e_.Open("ENVELOPE"));
      e_.Text("id", c->Id());
      e_.Gen("area", net);
      e_.Gen("u", c->UValue());
      e_.Close();
    }
  });
  const int n = e_.Open("UNHEATED_SPACE");
  e_.Text("id", room->Id());
  e_.Gen("gross_area", gross);
  e_.Gen("vent", 0.3);
  e_.Text("has_int_const", inside);
  e_.Text("has_ext_const", outside);
  e_.Close();
  Elements::AddRef(unheatedRefs_, n);
  // Recorded so the other rooms can refer to this space by its element number.
  index_.emplace_back(cell, n);
}

// Turns each face of the room into opaque and transparent records. A face between two rooms still
// in rooms_ is skipped. A face against a handled unheated space carries that space's element
// number, and any other face keeps neighbour 0.
void Tarn10Writer::HeatedRoom(Room* room) {
  Cell* cell = room->RepresentedByCell();
  double cellFloor = 0, shellFloor = 0;
  room->FloorArea(cellFloor, shellFloor);
  ForEachNode(cell ? cell->BoundedBy() : nullptr, [&](STEPheader* s) {
    auto* side = static_cast<FaceSide*>(s);
    Face* face = side->HasFace();
    Construction* c = face ? ConstructionOf(face) : nullptr;
    if (!c) return;
    int neighbour = 0;
    FaceSide* other = face->OppositSide(cell);
    if (other && other->FacesCell()) {
      if (InRoomList(other->FacesCell())) return;  // between heated rooms
      neighbour = UnheatedNumber(other->FacesCell());
    }
    double slope = std::fabs(SlopeOf(side));
    // Slopes over 90° are folded, so a side at 120° counts as 60° and upward and downward faces of
    // equal tilt can merge.
    if (slope > 90) slope = 180 - slope;
    double ignored = 0;
    // Only the orientation is used; the third output is thrown away.
    const double orientation = SideOrientation(side, building_->Rotation(), ignored);
    double net = std::fabs(face->Area());
    ForEachNode(c->IncludesSegments(), [&](STEPheader* h) {
      if (!IsPv(h)) net -= FaceArea(static_cast<EnclosingElement*>(h)->RepresentedBy());
    });
    ForEachNode(c->IncludesSegments(), [&](STEPheader* h) {
      if (h->Type() == Windoor::kType) Transparent(static_cast<Windoor*>(h), c, neighbour, orientation, slope);
    });
    // Floor-like sides take the room's shell floor area and factor 0.7 instead of the face's net
    // area; all other sides take factor 1.
    if (side->WallType(30) == FaceSide::FloorLike) Opaque(c, 0.7, neighbour, slope, shellFloor);
    else Opaque(c, 1, neighbour, slope, net);
  });
}

// Adds the area to an existing record with the same slope and U-value, and also the same neighbour
// when neighbour is set, else the same b. Example: two 90° walls of U 0.3 toward outside, of 10
// and 15 m², become one record of 25 m².
void Tarn10Writer::Opaque(Construction* c, double b, int neighbour, double slope, double area) {
  for (OpaqueRecord& o : opaque_)
    if (Same(o.slope, slope) && Same(o.construction->UValue(), c->UValue()) &&
        (neighbour > 0 ? o.neighbour == neighbour : Same(o.b, b))) {
      o.area += area;
      return;
    }
  opaque_.push_back({c, b, neighbour, slope, area});
}

void Tarn10Writer::Transparent(Windoor* w, Construction* wall, int neighbour, double orientation, double slope) {
  // Defaults hold unless the glazing material or a shading system supplies values; when several
  // systems match, the last one sets fc.
  double g = 0.63, fc = 1;
  ForEachNode(w->HasService(), [&](STEPheader* h) {
    if (!h->IsKindOf(System::kType)) return;
    auto* s = static_cast<System*>(h);
    if (s->SystemType() == SysType(11) && s->HasComponent() && s->HasComponent()->IsKindOf(Shading::kType))
      fc = static_cast<Shading*>(s->HasComponent())->Coefficient();
  });
  Site* site = building_->LocatedOnSite();
  double breadth = 0, height = 0, z = 0;
  if (w->RepresentedBy()) w->RepresentedBy()->CalcBH(breadth, height, z);
  // The horizon is the larger of the wall's and the site's; the overhang angle uses the window's
  // height and the fins use its breadth.
  ShadingRecord shade{std::max(wall->Hz0(), site ? site->Horizon() : 0.0), ShadeAngle(w->Overhang(), height),
                      ShadeAngle(w->LeftSidefin(), breadth), ShadeAngle(w->RightSidefin(), breadth), 0};
  w->CalcGeom();
  w->CalcUValue();
  const double area = FaceArea(w->RepresentedBy());
  // ff is the share of glass in the window's area, and 0 for a window without area.
  const double ff = area > 0 ? w->GlassArea() / area : 0;
  if (Material* m = FirstLayerMaterial(w->OfType()); m && m->IsKindOf(GlazingMaterial::kType))
    g = static_cast<GlazingMaterial*>(m)->DirTrans();
  // Equal shadings share one record; its index is kept so that its element number can be read
  // after writing.
  int shading = -1;
  for (std::size_t i = 0; i < shading_.size() && shading < 0; ++i) {
    const ShadingRecord& s = shading_[i];
    if (Same(s.horizon, shade.horizon) && Same(s.overhang, shade.overhang) && Same(s.left, shade.left) &&
        Same(s.right, shade.right) && Same(s.opening, shade.opening))
      shading = static_cast<int>(i);
  }
  if (shading < 0) {
    shading_.push_back(shade);
    shading = static_cast<int>(shading_.size()) - 1;
  }
  const double u = w->UValue();
  // An equal window raises count instead of adding a record; a window with neighbour 0 matches a
  // record of any neighbour.
  for (TransparentRecord& t : transparent_)
    if (t.shading == shading && Same(t.orientation, orientation) && Same(t.slope, slope) && Same(t.area, area) &&
        Same(t.u, u) && Same(t.b, 1) && Same(t.ff, ff) && Same(t.g, g) && Same(t.fc, fc) &&
        (neighbour == 0 || t.neighbour == neighbour)) {
      ++t.count;
      return;
    }
  transparent_.push_back({w, 1, neighbour, orientation, slope, area, u, 1, ff, g, fc, shading});
}

// Walks every hour of a 365-day year, asks each of the zone's systems which component and control
// apply, and sums their loads. Dividing by floor area and by the year's 8760 hours turns the
// totals into averages per m². A zone without floor area writes nothing.
void Tarn10Writer::Zone(ThermalZone* zone) {
  double a = 0, inner = 0;
  if (!zone->FloorArea(a, inner)) a = 0;
  const double v = zone->Volume();
  double people = 0, use = 0, other = 0, genMin = 0, genMax = 0, light = 0, df = 0, fo = 0, work = 0;
  double qvm = 0, qvmDay = 0, sel = 0, nvgv = 0, infiltration = 0, dayVent = 0, nightVent = 0;
  const char* elVf = ".F.";
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::vector<System*> systems;
  ForEachNode(zone->HasService(), [&](STEPheader* h) {
    if (h->IsKindOf(System::kType)) systems.push_back(static_cast<System*>(h));
  });
  // The year starts on weekday 1, and week starts at -1 and rises at each weekday 0, so January 7
  // begins week 0 and the days before it fall in week -1.
  int dow = 1, week = -1;
  for (int month = 0; month < 12; ++month)
    for (int day = 0; day < kDays[month]; ++day) {
      if (month || day) dow = dow == 6 ? 0 : dow + 1;
      if (dow == 0) ++week;
      for (int hour = 0; hour < 24; ++hour)
        for (System* s : systems) {
          Component* c = nullptr;
          Control* control = nullptr;
          int line = 0;
          if (s->Scheduled(month, week, dow, hour, &c, &control, &line) < 0 || !c) continue;
          // profile is the control's percentage for the hour, or 0 without a day profile, so the
          // branches that multiply by it add nothing then.
          const double profile =
              control && control->IsKindOf(DayProfile::kType) ? static_cast<DayProfile*>(control)->Profile(hour) : 0;
          switch (static_cast<int>(s->SystemType())) {
            case 0:
              if (c->IsKindOf(Equipment::kType))
                (line == 1 ? use : other) += profile * 0.01 * static_cast<Equipment*>(c)->HeatLoad() * 1000;
              break;
            case 1:
              if (c->IsKindOf(PeopleLoad::kType)) people += profile * 0.01 * static_cast<PeopleLoad*>(c)->PersonHeat() * 1000;
              break;
            case 2:
              // Lighting values are set, not summed: the last scheduled hour with a lighting
              // component decides them.
              if (c->IsKindOf(Lighting::kType) && a > 0) {
                auto* l = static_cast<Lighting*>(c);
                genMin = l->Task() * 1000 / a;
                genMax = l->General() * 1000 / a;
                light = l->GeneralLux();
                df = 2;
                fo = 1;
                work = 1;
              }
              break;
            case 6:
              if (c->IsKindOf(Venting::kType) && a > 0)
                (line == 1 ? dayVent : nightVent) += v * static_cast<Venting*>(c)->MaxAirChange() / a * 1000 / 3600;
              break;
            case 7:
              if (c->IsKindOf(Infiltration::kType) && a > 0)
                infiltration += profile * 0.01 * static_cast<Infiltration*>(c)->BasicAirChange() * v / a * 1000 / 3600;
              break;
            case 8:
              if (c->IsKindOf(Ventilation::kType) && a > 0) {
                auto* vent = static_cast<Ventilation*>(c);
                if (Fan* fan = vent->HasInputFan()) {
                  // Fan values are overwritten on each scheduled hour, not summed.
                  qvm = qvmDay = fan->Supply() * 1000 / a;
                  sel = fan->Efficiency() != 0 ? fan->PressureRise() / fan->Efficiency() / 1000 : 0;
                  nvgv = vent->HasRecoveryUnit() ? vent->HasRecoveryUnit()->MaxHeat() : 0;
                  elVf = vent->MaxHeatingPower() > 0 ? ".T." : ".F.";
                }
              }
              break;
            default:
              break;
          }
        }
    }
  if (!(a > 0)) return;
  const std::string id = zone->Id();
  if (people > 0 || use > 0 || other > 0) {
    Elements::AddRef(usageRefs_, e_.Open("USAGE_LOAD"));
    e_.Text("id", "S_" + id);
    e_.Fix("area", 2, a);
    // Example: 0.1 kW of person heat at 100 % for all 8760 hours over 100 m² sums 876000 and gives
    // ppers 1.000.
    e_.Fix("ppers", 3, people / a / 8760);
    e_.Fix("papp", 3, use / a / 8760);
    e_.Fix("papp_night", 3, other / a / 8760);
    e_.Close();
  }
  if (genMin > 0 || genMax > 0 || light > 0 || work > 0) {
    Elements::AddRef(lightRefs_, e_.Open("LIGHT_LOAD"));
    e_.Text("id", "L_" + id);
    e_.Fix("area", 2, a);
    e_.Fix("gen_min", 3, genMin);
    e_.Fix("gen_max", 3, genMax);
    e_.Fix("light", 2, light);
    e_.Fix("df", 1, df);
    e_.Fix("fo", 1, fo);
    e_.Fix("work", 3, work);
    e_.Fix("other", 3, 0);
    e_.Fix("stand_by", 3, 0);
    e_.Fix("night", 3, 0);
    e_.Logical("has_reg", ".U.");
    e_.Close();
  }
  if (qvm > 0 || infiltration > 0 || qvmDay > 0 || dayVent > 0 || nightVent > 0) {
    Elements::AddRef(ventilationRefs_, e_.Open("VENTILATION"));
    e_.Text("id", "V_" + id);
    e_.Fix("area", 2, a);
    e_.Fix("fo", 2, 1);
    e_.Fix("qvm", 3, qvm);
    e_.Fix("nvgv", 2, nvgv);
    e_.Fix("tin", 2, 0);
    e_.Logical("el_vf", elVf);
    e_.Fix("qid", 3, infiltration / 8760);
    e_.Fix("qis", 3, 0);
    e_.Fix("sel", 2, sel);
    e_.Fix("qvm_day", 3, qvmDay);
    e_.Fix("qid_day", 3, dayVent / 8760);
    e_.Fix("qvm_night", 3, 0);
    e_.Fix("qis_night", 3, nightVent / 8760);
    e_.Close();
  }
}

// The chosen path in a comment line: no line end, and no "--", which would end the comment.
std::string CommentText(std::string text) {
  // Control characters become '_' and the second '-' of each pair is replaced, so "a---b" becomes
  // "a-_-b".
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20) c = '_';
  for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at)) text[at + 1] = '_';
  return text;
}

}  // namespace

std::string WriteTarn10Model(ZanTotalModel* model) {
  plat::ClassicLocale english;
  return Tarn10Writer(model).Write();
}

std::string Tarn10File(ZanTotalModel* model, const std::string& path, const std::string& dateTime) {
  // The model's texts go out as they are held, Windows-1252 bytes, and the declaration says so:
  // under ISO-8859-1 the euro sign and typographic quotes (0x80-0x9F) would read as controls.
  std::string out = "<?xml version=\"1.0\" encoding=\"windows-1252\" ?>\n"
                    "<!-- FILE_DESCRIPTION(('TARN10 model', 'Koda.dll version 6, 5, 5, 26','Kva','')); -->\n";
  // The path and time pass through CommentText because they sit inside an XML comment.
  out += "<!-- FILE_NAME('" + CommentText(path) + "','" + CommentText(dateTime) + "'); -->\n<TARN05>\n";
  out += WriteTarn10Model(model);
  out += "</TARN05>\n";
  return out;
}

std::string Tarn10Program() {
  std::string folder;
  const plat::SettingsKey key(plat::HKEY_LOCAL_MACHINE, "Software\\Kelvara\\Tarn06");
  if (key.ReadString("stylesheet", folder) != plat::SettingsResult::Ok || folder.empty()) return {};
  // The program's name is appended to the folder text as it stands, so the folder must end in a
  // separator to name a file inside it.
  const std::filesystem::path program = plat::PathFromText(folder + kTarn10ProgramName);
  std::error_code ec;
  // All three checks must pass: an absolute path, a regular file, and execute permission for this
  // process.
  if (!program.is_absolute() || !std::filesystem::is_regular_file(program, ec) || ::access(program.c_str(), X_OK) != 0)
    return {};
  return program.string();
}

}  // namespace vexo

// The model list: a listing of the current building, and the message list of a run.
#include "modellist.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "koda/stepaggr.h"
#include "modeltree.h"
#include "ombrix_model.h"
#include "platform/text.h"
#include "vexoui/propertysheet.h"
#include "zanmdl/entities.h"
#include "zanmdl/weather.h"

namespace vexo {

namespace {

// Indexes into icons_ that rows use as icons; the rest of the file also passes bare indexes. A row
// whose index is negative or past the end gets no icon.
constexpr int kMissing = 22, kWarning = 33, kHeading = 35, kSun = 36, kDatabase = 37, kMarked = 57;
constexpr int kIdHeader = 38, kSortedUp = 39, kSortedDown = 40;
// Each row keeps its object as a raw void* under kObjectRole and its icon index under kIconRole;
// the index is stored even when it has no icon.
constexpr int kObjectRole = Qt::UserRole;
constexpr int kIconRole = Qt::UserRole + 1;

// Lines may carry a path text, which is UTF-8 already when its name has no Windows-1252 form.
QString Text(const char* s) { return QString::fromStdString(plat::Utf8FromPathText(s ? s : "")); }
// Same as the const char* form; a null pointer in that form is read as an empty text.
QString Text(const std::string& s) { return Text(s.c_str()); }

// Formats with plat::Format first, so a formatted path text goes through the same UTF-8 conversion
// as one passed to Text.
template <class... A>
QString F(const char* format, A... args) {
  return Text(plat::Format(format, args...));
}

// Returns null both for a null header and for one whose IsKindOf(T::kType) fails, so callers test
// one pointer.
template <class T>
T* As(STEPheader* h) {
  return h && h->IsKindOf(T::kType) ? static_cast<T*>(h) : nullptr;
}

// Walks the aggregate's linked nodes and skips nodes whose inst is null; a null aggregate calls f
// zero times.
template <class Fn>
void ForEach(STEPaggr* list, Fn f) {
  for (STEPlist* n = list ? list->First() : nullptr; n; n = n->next)
    if (n->value.inst) f(n->value.inst);
}

// True when the text opens with two integers joined by a dot: "15.07" scans 2 values and passes,
// "15" scans 1 and fails, and null fails.
bool TwoIntegers(const char* text) {
  int a = 0, b = 0;
  return text && std::sscanf(text, "%d.%d", &a, &b) == 2;
}

// The weather file as the main program's run finds it.
bool WeatherFound(const char* stored, ZanTotalModel* model) {
  // A null or empty stored name fails without a search.
  if (!stored || !*stored) return false;
  // The model's name is passed as the second argument, or an empty text when there is no model or
  // it has no name.
  return !FindProjectWeather(stored, model && model->Name() ? model->Name() : "").empty();
}

// Objects met while listing, each once, in the order met.
struct Collected {
  // order keeps the first time each object was met; seen only guards against adding it twice.
  std::vector<STEPheader*> order;
  std::unordered_set<STEPheader*> seen;
  void add(STEPheader* h) {
    // Nulls are dropped here, so callers can add a possibly missing component without testing it
    // first.
    if (h && seen.insert(h).second) order.push_back(h);
  }
  // Stable by the objects' kind.
  void sort() {
    // Sorting by Type() puts each kind in one run, which SystemComponents and DatabaseComponents
    // need to head each run once. Being stable, it keeps the order met within a kind.
    std::stable_sort(order.begin(), order.end(), [](STEPheader* a, STEPheader* b) { return a->Type() < b->Type(); });
  }
};

}  // namespace

// Writes the rows of one listing.
class CModelListDlg::Writer {
 public:
  // model_ may be null: AddLine makes a Writer only to use row and cell, which never read the
  // model.
  Writer(CModelListDlg& d, ZanTotalModel* m) : d_(d), model_(m) {}

  // Appends a top-level row, raises the dialog's row count and remembers the row in last_, so the
  // cell calls that follow write onto it.
  QTreeWidgetItem* row(const QString& text, int icon, STEPheader* object) {
    auto* item = new QTreeWidgetItem(d_.list_);
    item->setText(0, text);
    item->setToolTip(0, text);
    item->setData(0, kIconRole, icon);
    if (icon >= 0 && icon < static_cast<int>(d_.icons_.size())) item->setIcon(0, d_.icons_[static_cast<std::size_t>(icon)]);
    // The pointer is kept raw; objectOf checks it against the model before anything uses it.
    item->setData(0, kObjectRole, QVariant::fromValue(static_cast<void*>(object)));
    ++d_.rows_;
    last_ = item;
    return item;
  }
  void cell(int column, const QString& text) {
    // An empty text leaves the column blank with no tooltip; a call before any row does nothing.
    if (!last_ || text.isEmpty()) return;
    last_->setText(column, text);
    last_->setToolTip(column, text);  // the whole text, however narrow the column
  }
  void row3(const QString& a, int icon, STEPheader* o, const QString& b = {}, const QString& c = {}) {
    row(a, icon, o);
    cell(1, b);
    cell(2, c);
  }
  // With no name, all three columns show dashes.
  void separator(int icon, const QString& name = {}) {
    const QString dashes = QStringLiteral("----------");
    row3(name.isEmpty() ? dashes : name, icon, nullptr, dashes, dashes);
  }

  void Plan(ZanProject* project, const QString& database);
  void Sun(const SunListing& sun);

 private:
  // One row: outer losses (out, ground, vent, cold) in column 1 and losses per element kind in
  // column 2, all in W/K.
  template <class Loss>
  void HeatLoss(const Loss& l, STEPheader* o, const QString& first) {
    row3(first, 0, o, F("Out %lg/ Ground %lg/ Vent %lg/Cold %lg W/K", l.out, l.ground, l.vent, l.cold),
         F("Wall %lg/ Windoor %lg/ Roof %lg/Floor %lg W/K", l.wall, l.windoor, l.roof, l.floor));
  }
  void Zone(ThermalZone* z);
  void Space_(Space* s, DesignParm* parm);
  void Segment(STEPheader* seg, Face* face);
  void Systems(STEPheader* owner, STEPaggr* list, bool zone);
  void SystemComponents();
  void Component_(STEPheader* h, bool first);
  void DatabaseComponents(const QString& database);
  QString Volume(Cell* cell, Room* room);

  // The dialog whose list_, icons_ and rows_ the rows go into.
  CModelListDlg& d_;
  ZanTotalModel* model_;
  QTreeWidgetItem* last_ = nullptr;
  // Filled while Zone, Space_ and Segment run, then read by SystemComponents and
  // DatabaseComponents, which is why Plan calls those two last.
  Collected components_, database_;
};

// Writes the project heading, the design parameters, the building with its site, ground and room
// temperatures, then each zone and room, and last the collected system and database components.
void CModelListDlg::Writer::Plan(ZanProject* project, const QString& database) {
  const QDateTime now = QDateTime::currentDateTime();
  // The date is written day.month then year, e.g. day 5 of month 3 gives "5.03", followed by hours
  // and minutes.
  row3(QStringLiteral("Project"), kHeading, nullptr,
       F("%d.%02d %d %02d:%02d", now.date().day(), now.date().month(), now.date().year(), now.time().hour(),
         now.time().minute()),
       Text(model_->Name()));
  // Without a project there are no design parameters, so no heat-loss rows are written further
  // down.
  DesignParm* parm = project ? project->has_design_parm : nullptr;
  if (project)
    for (STEPlist* n = project->Description() ? project->Description()->First() : nullptr; n; n = n->next)
      row(Text(n->value.text), 29, nullptr);
  if (parm)
    row3(Text(parm->Id()), 17, parm, F("Ti = %lg \xB0" "C, Tu = %lg \xB0" "C", parm->Ti(), parm->Tu()),
         F("Tg = %lg \xB0" "C, N = %lg", parm->Tg(), parm->N()));
  row3(QStringLiteral("StandardDatabase"), kDatabase, nullptr, project ? Text(project->Database().c_str()) : QString());
  Building* b = model_->CurBuilding();
  // Without a current building the listing ends after the project rows.
  if (!b) {
    row(QStringLiteral("No current building selected."), kMissing, nullptr);
    return;
  }
  double second = 0;
  // Volume returns one volume and writes a second through the pointer; both go in column 1 as
  // "first / second".
  const double volume = b->Volume(&second);
  row3(Text(b->Id()), 0, b, F("Vol = %lg / %lg m\xB3" "", volume, second), F("Rotation %lg deg", b->Rotation()));
  // The heat-loss row appears only when design parameters exist and Heatloss succeeds.
  if (Building::loss l; parm && b->Heatloss(parm, l)) HeatLoss(l, b, F("DesignHeatLoss %lg W", l.design));
  if (Site* site = b->LocatedOnSite()) {
    const char* weather = site->WeatherFile().c_str();
    // The site's icon turns to kMissing when no weather file name is stored or the stored file
    // can't be found.
    row3(Text(site->Id()), WeatherFound(weather, model_) ? 26 : kMissing, site,
         weather && *weather ? Text(weather) : QStringLiteral("No Weather File"),
         F("ReflRad/Light/Emis = %lg/%lg/%lg", site->ReflRad(), site->ReflLight(), site->Emissivity()));
    row3(Text(site->TerrainType()), 26, site, F("Co2 = %lg ppm", site->Co2Cons()), F(" Horizon = %lg deg", site->Horizon()));
    if (Ground* g = site->HasGround())
      row3(Text(g->Id()), TwoIntegers(g->MaxAtDate().c_str()) ? 27 : kMissing, g,
           F("Max %lg/%lg at %s", g->MaxTemp(), g->MaxHumidity(), g->MaxAtDate().c_str()),
           F("Min %lg/%lg", g->MinTemp(), g->MinHumidity()));
    else
      row(QStringLiteral("No Ground"), kWarning, nullptr);
  } else {
    row(QStringLiteral("NoSite"), kMissing, b);
  }
  // Scans every instance in the model, not just the building's, and lists each RoomTemp in two
  // rows.
  for (STEPheader* h = model_->Inst(); h; h = h->NextHead()) {
    auto* t = As<RoomTemp>(h);
    if (!t) continue;
    row3(Text(t->Id()), TwoIntegers(t->MaxAtDate().c_str()) ? 17 : kMissing, t,
         F("Max %lg/%lg at %s", t->TMax(), t->XMax(), t->MaxAtDate().c_str()), F("Min %lg/%lg", t->TMin(), t->XMin()));
    row3(QStringLiteral("Day Variation"), -1, t, F("%lg/%lg Max at %4.2lf", t->Dt(), t->Dx(), t->MaxAtHour()));
  }
  // Each zone and each room gets its own heading row.
  ForEach(b->HasThermalZones(), [&](STEPheader* z) {
    separator(kHeading, QStringLiteral("ThermalZone"));
    Zone(static_cast<ThermalZone*>(z));
  });
  ForEach(b->ComposedOf(), [&](STEPheader* s) {
    separator(kHeading, QStringLiteral("Room"));
    Space_(static_cast<Space*>(s), parm);
  });
  // System components come before database components, and both after zones and rooms, since they
  // list what those steps collected.
  SystemComponents();
  DatabaseComponents(database);
}

// Lists one hour of the sun model: the building with the date and time, the sun's position, then
// each room's face sides with their sunlit parts and openings. Nothing is written without a model.
void CModelListDlg::Writer::Sun(const SunListing& sun) {
  const OmbrixModel* m = sun.model;
  if (!m) return;
  // Az() and Hs() are multiplied by this, so they are taken as radians and shown in degrees.
  constexpr double kDeg = 180 / 3.141592654;
  const double h = std::floor(sun.hour);
  row3(m->building ? Text(m->building->Id()) : QString(), 0, m->building, F("%d.%02d %d", sun.day, sun.month, sun.year),
       F("%02d:%02d", static_cast<int>(h), static_cast<int>((sun.hour - h) * 60)));
  row3(QStringLiteral("SunPosition"), kSun, nullptr, F("Az=%lg \xB0", m->sun.Az() * kDeg), F("Hs=%lg \xB0", m->sun.Hs() * kDeg));
  for (const Ombrix::XRoom* r : m->Rooms()) {
    row(r->room ? Text(r->room->Id()) : QString(), 1, r->room);
    for (const Ombrix::XFaceSide* side : r->faceSides) {
      Face* face = side->faceSide ? side->faceSide->HasFace() : nullptr;
      EnclosingElement* e = face ? face->RepresentsEnclElem() : nullptr;
      auto& outline = const_cast<XPolygon2D&>(side->outline);
      // An outline with fewer than 3 vectors gets kMissing and is shown as 0 m² instead of its
      // computed area.
      const bool degenerate = outline.Vectors() < 3;
      XRegion2D* lit = side->sunlit.get();
      // Needs a sunlit region that is present and not empty; otherwise the row says "No sun" and
      // no area rows follow.
      const bool sunny = lit && !lit->IsEmpty();
      row3(e ? Text(e->Id()) : QString(), degenerate ? kMissing : 2, face,
           F("%lg m\xB2" "", degenerate ? 0.0 : std::fabs(outline.Area())),
           sunny ? F("%lg m\xB2" "", lit->Area()) : QStringLiteral("No sun"));
      if (sunny)
        for (XPolygon2D* p = lit->First(); p; p = p->Next()) {
          // Each sunlit polygon's data points at the opening the light came through, if any; that
          // opening's element is named in column 2.
          const auto* through = static_cast<const Ombrix::XHole*>(p->data);
          const EnclosingElement* by = through ? through->element : nullptr;
          row3(QStringLiteral("Area"), kSun, face, F("%lg m\xB2" "", std::fabs(p->Area())), by ? Text(by->Id()) : QString());
        }
      for (const Ombrix::XHole* hole : side->holes) {
        const double received = hole->direct + hole->diffuse;
        // The model measures only the openings the sun faces this hour; the others by their face.
        Face* own = hole->element ? hole->element->RepresentedBy() : nullptr;
        // Uses the model's own area when it is positive, else the area of the element's face, else
        // 0.
        const double area = hole->area > 0 ? hole->area : own ? std::fabs(own->Area()) : 0.0;
        row3(hole->element ? Text(hole->element->Id()) : QString(), As<Hole>(hole->element) ? 5 : 3, hole->element,
             received > 0 ? F("%lg m\xB2 (%lg W/m\xB2)", area, received) : F("%lg m\xB2" "", area),
             F("%lg m\xB2" "", hole->sunlitArea));
      }
    }
  }
}

// Both volumes are shown as absolute values; without a room or inner shell the second is 0.
QString CModelListDlg::Writer::Volume(Cell* cell, Room* room) {
  const double inner = room && room->HasInnerShell() ? room->HasInnerShell()->Volume() : 0.0;
  return F("Vol = %lg / %lg m\xB3" "", std::fabs(cell->Volume()), std::fabs(inner));
}

// Writes the zone row, one row per room, then the zone's systems.
void CModelListDlg::Writer::Zone(ThermalZone* z) {
  const bool complete = z->Complete();
  double second = 0;
  // Volume is only asked of a complete zone; an incomplete one shows "Geometry incomplete" and
  // keeps its solar distribution in column 2.
  const double volume = complete ? z->Volume(&second) : 0.0;
  row3(Text(z->Id()), complete ? 34 : kMissing, z,
       complete ? F("Vol %lg/%lg m\xB3" " Kappa %lg Top %lg m", volume, second, z->Kappa(), z->TopHeight())
                : QStringLiteral("Geometry incomplete"),
       F("SolarDist = %lg/%lg/%lg/%lg", z->SolarToAirFact(), z->SolarToFloorRatio(), z->SolarToWallRatio(),
         z->SolarToCeilRatio()));
  // The empty case gets its own row, since the loop below writes nothing for it.
  if (!z->ComposedOf() || !z->ComposedOf()->First()) row(QStringLiteral("No Rooms"), kMissing, z);
  ForEach(z->ComposedOf(), [&](STEPheader* h) {
    auto* r = static_cast<Room*>(h);
    Cell* cell = r->RepresentedByCell();
    const bool ok = cell && cell->Complete();
    // The id reads "room(cell)" when a cell exists; otherwise just the room's id.
    row3(cell ? F("%s(%s)", r->Id(), cell->Id()) : Text(r->Id()), ok ? 1 : kMissing, r,
         ok ? Volume(cell, As<Room>(r)) : QStringLiteral("Geometry incomplete"));
  });
  // The zone's systems come after its rooms, under a "Zone Systems" or "No Zone Systems" row.
  Systems(z, z->HasService(), true);
}

// Lists a space, its heat loss, and each enclosing element on its cell's faces with the
// construction type, finishes and segments.
void CModelListDlg::Writer::Space_(Space* s, DesignParm* parm) {
  Cell* cell = s->RepresentedByCell();
  Room* room = As<Room>(s);
  const bool ok = cell && cell->Complete();
  QString third;
  if (room) {
    // BehaveLike wins over HasTemp; the reference point is appended either way, and a space that
    // isn't a Room has an empty third column.
    if (room->BehaveLike()) third = F("BehaveLike=%s", room->BehaveLike()->Id());
    else if (room->HasTemp()) third = F("HasTemp=%s", room->HasTemp()->Id());
    third += F(" Ref (%lg; %lg; %lg)", room->RefX(), room->RefY(), room->RefZ());
  }
  // Unlike a zone's rooms, an incomplete space here gets kWarning rather than kMissing.
  row3(cell ? F("%s(%s)", s->Id(), cell->Id()) : Text(s->Id()), ok ? 1 : kWarning, s,
       ok ? Volume(cell, room) : QStringLiteral("Geometry incomplete"), third);
  if (Room::loss l; room && parm && room->Heatloss(parm, l)) HeatLoss(l, room, F("DesignHeatLoss %lg W", l.design));
  // Without a cell there are no faces to list.
  if (!cell) return;
  ForEach(cell->BoundedBy(), [&](STEPheader* h) {
    Face* face = static_cast<FaceSide*>(h)->HasFace();
    EnclosingElement* e = face ? face->RepresentsEnclElem() : nullptr;
    // Skips faces that have no enclosing element or aren't the face that represents their element.
    if (!e || e->RepresentedBy() != face) return;
    // Exposure is clamped to 0..2 before it indexes expid.
    const int exposure = std::clamp(e->Exposure(), 0, 2);
    row3(F("%s(%s)", e->Id(), face->Id()), 2, face, F("Area = %lg m\xB2" "", std::fabs(face->Area())),
         F("Hz0 = %lg deg / %s", e->Hz0(), EnclosingElement::expid[exposure]));
    auto* c = As<Construction>(e);
    if (BuildingElement* type = c ? c->OfType() : nullptr) {
      row3(Text(type->Name().c_str()), 8, face, Text(type->Sfb().c_str()), F("Thickness = %lg m", type->Thickness()));
      // The type is kept for the database listing; Collected lists it once however many faces use
      // it.
      database_.add(type);
    } else {
      row3(QStringLiteral("No Construction Type"), kMissing, nullptr, QStringLiteral("?"));
    }
    double segments = 0;
    ForEach(e->IncludesSegments(), [&](STEPheader* g) { segments += std::fabs(static_cast<EnclosingElement*>(g)->GrossArea()); });
    // The net area is the face's area minus the gross areas of its segments: a 12 m² face with one
    // 2 m² window gives 10 m².
    const double net = std::fabs(face->Area()) - segments;
    ForEach(e->HasFinish(), [&](STEPheader* fh) {
      auto* f = static_cast<Finish*>(fh);
      FaceSide* side = f->RepresentedBy();
      QString facing = QStringLiteral("Outdoors");
      // A finish whose net area is 0.01 m² or less gets kMissing.
      int icon = net > 0.01 ? 7 : kMissing;
      // The facing text is chosen in order: the cell the side faces, then the finish's own Facing,
      // then a guessed ground below, else "Outdoors".
      if (side && side->FacesCell()) {
        facing = F("Facing %s", side->FacesCell()->Id());
        // A faced space of Ground kind is added to the system components, where its kind has no
        // heading and is handled as unknown.
        if (Space* sp = side->FacesCell()->Represents(); sp && sp->IsKindOf(Ground::kType)) components_.add(sp);
      } else if (f->Facing()) {
        facing = F("Facing %s", f->Facing()->Id());
      } else if (side && !side->HasNormal() && side->OppositSide() &&
                 side->OppositSide()->WallType(30) == FaceSide::FloorLike) {
        facing = QStringLiteral("Outdoors(Ground?)");
        icon = kWarning;
      }
      row3(Text(f->Id()), icon, f, facing, F("Area = %lg (%lg) m\xB2" "", std::fabs(face->Area()), net));
      if (FinishMaterial* m = f->MadeOf()) {
        // Each of R, Rc and Z falls back to its computed form when the stored value isn't
        // positive.
        const double r = f->R() > 0 ? f->R() : f->Rcomb(), rc = f->Rc() > 0 ? f->Rc() : f->Rconv(),
                     z = f->Z() > 0 ? f->Z() : f->Zconv();
        row3(Text(m->Name().c_str()), 41, f, Text(m->Sfb().c_str()),
             F("R %lg/Rc %lg m\xB2" " K/W / Z %lg m\xB2" "sPa/kg", r, rc, z));
        database_.add(m);
      } else {
        row3(QStringLiteral("No Finish Material"), kWarning, nullptr, QStringLiteral("?"));
      }
    });
    // Segments are listed after all of the element's finishes.
    ForEach(e->IncludesSegments(), [&](STEPheader* g) { Segment(g, face); });
  });
}

// Writes one row per segment; for a construction it adds the type row, and for a windoor also its
// geometry, finishes, side fins, overhang and systems.
void CModelListDlg::Writer::Segment(STEPheader* seg, Face* face) {
  auto* w = As<Windoor>(seg);
  auto* pv = As<PvArray>(seg);
  auto* e = static_cast<EnclosingElement*>(seg);
  // A windoor's icon depends on whether AFraction is above 1e-5; other holes and segments get
  // their own icons.
  const int icon = w ? (w->AFraction() > 1e-5 ? 4 : 3) : As<Hole>(seg) ? 5 : 6;
  QString third;
  if (pv) third = pv->MadeOf() ? F("%s: %s", pv->MadeOf()->Sfb().c_str(), pv->MadeOf()->Name().c_str()) : QStringLiteral("NoMaterial");
  else if (w) third = F("Sf = %lg/%lg/%lg", w->Sf1(), w->Sf2(), w->Sf3());
  row3(F("%s(%s)", seg->Id(), face->Id()), icon, seg, F("Area = %lg m\xB2" "", std::fabs(e->GrossArea())), third);
  auto* c = As<Construction>(seg);
  // Segments that aren't constructions stop after their first row.
  if (!c) return;
  if (BuildingElement* type = c->OfType()) {
    row3(Text(type->Name().c_str()), 8, seg, Text(type->Sfb().c_str()));
    database_.add(type);
  } else {
    row3(QStringLiteral("No Windoor Type"), kMissing, nullptr, QStringLiteral("?"));
  }
  // Everything below needs the windoor fields.
  if (!w) return;
  c->CalcBH();
  // CalcBH always runs first; CalcUValue runs and the U value is shown only when CalcGeom
  // succeeds, otherwise the row is "Unknown Geometry".
  if (w->CalcGeom()) {
    c->CalcUValue();
    row3(F("Agrf %lg/%lg/%lg m\xB2" "", w->glass_area, w->frame_area_used, w->panel_area_used), 3, w,
         F("Lg %lg m", w->round_used), F("U = %lg W/m\xB2" " K", w->UValue()));
  } else {
    row(QStringLiteral("Unknown Geometry"), kMissing, w);
  }
  ForEach(w->HasFinish(), [&](STEPheader* fh) {
    auto* f = static_cast<Finish*>(fh);
    FaceSide* side = f->RepresentedBy();
    Cell* faced = side ? side->FacesCell() : nullptr;
    // Names the space the faced cell represents, or the cell itself when it represents none.
    const QString facing = faced ? F("Facing %s", faced->Represents() ? faced->Represents()->Id() : faced->Id())
                                 : QStringLiteral("Facing Outdoors");
    row3(Text(f->Id()), f->MadeOf() ? 7 : kWarning, f, facing,
         f->MadeOf() ? Text(f->MadeOf()->Name().c_str()) : QStringLiteral("NoMaterial"));
  });
  // Shows depth then distance of a fin or overhang, or the given text when there is none.
  auto fin = [](RelativePosition* p, const char* form, const char* none) {
    return p ? F(form, p->depth, p->distance) : QString::fromLatin1(none);
  };
  row3(fin(w->LeftSidefin(), "Left %lg / %lg m", "No Left Sidefin"), 28, w,
       fin(w->RightSidefin(), "Right %lg / %lg m", "No Right Sidefin"), fin(w->Overhang(), "Ovh %lg / %lg m", "No Overhang"));
  Systems(w, w->HasService(), false);
}

// Always writes a heading row for the owner, even when the list is empty, then one row per System
// with a row per schedule, and collects their components.
void CModelListDlg::Writer::Systems(STEPheader* owner, STEPaggr* list, bool zone) {
  const bool none = !list || !list->First();
  row(zone ? (none ? QStringLiteral("No Zone Systems") : QStringLiteral("Zone Systems"))
           : (none ? QStringLiteral("No Windoor Systems") : QStringLiteral("Windoor Systems")),
      9, owner);
  ForEach(list, [&](STEPheader* h) {
    auto* s = As<System>(h);
    // Entries that aren't Systems are skipped.
    if (!s) return;
    Component* comp = s->HasComponent();
    const bool active = s->Active() != 0;
    // An active system without a component gets kMissing; otherwise the icon comes from
    // SystemImageIndex for its type and state.
    row3(Text(s->Id()), active && !comp ? kMissing : SystemImageIndex(s->SystemType(), active), s,
         comp ? Text(comp->Id()) : QStringLiteral("No Component"));
    components_.add(comp);
    // A people load also brings its people type into the component listing.
    if (auto* people = As<PeopleLoad>(comp)) components_.add(people->PeopleType());
    bool any = false;
    ForEach(s->HasSchedule(), [&](STEPheader* sh) {
      auto* sc = As<Schedule>(sh);
      if (!sc) return;
      any = true;
      Control* ctl = sc->HasControl();
      TimeDefinition* td = sc->HasTimeDefinition();
      // A schedule is fine when it has both a control and a time definition, or when its system is
      // inactive.
      row3(ctl ? Text(ctl->Id()) : QStringLiteral("No Control"), (ctl && td) || !active ? 10 : kMissing, sc,
           td ? Text(td->Id()) : QStringLiteral("No Time"));
      components_.add(ctl);
      components_.add(td);
    });
    // A missing schedule counts as an error only for an active system.
    if (!any) row(QStringLiteral("No Schedule"), active ? kMissing : 10, s);
  });
}

namespace {
// The heading and icon of a kind of component.
struct Kind {
  int type;
  const char* heading;
  int icon;
};
// Heading and icon for each kind the component listing knows; KindOf returns null for any other
// kind.
const Kind kKinds[] = {
    {TimeDefinition::kType, "TimeDefinitions", 10}, {DayProfile::kType, "DayProfiles", 30},
    {Heating::kType, "Heatings", 15},               {HeatingCtrl::kType, "HeatingCtrl", 17},
    {Mixing::kType, "Mixings", 14},                 {MixingCtrl::kType, "MixingCtrl", 14},
    {PeopleLoad::kType, "PeopleLoads", 13},         {People::kType, "Persons", 13},
    {Venting::kType, "Ventings", 24},               {VentingCtrl::kType, "VentingCtrls", 24},
    {Infiltration::kType, "Infiltrations", 25},     {Cooling::kType, "Coolings", 16},
    {Lighting::kType, "Lightings", 12},             {LightCtrl::kType, "LightCtrls", 12},
    {Equipment::kType, "Equipments", 11},           {Ventilation::kType, "Ventilations", 23},
    {InletCtrl::kType, "InletCtrls", 17},           {ZoneTempCtrl::kType, "ZoneTempCtrls", 17},
    {MoistureCtrl::kType, "MoistureCtrls", 21},     {VavCtrl::kType, "VavCtrls", 23},
    {Vav2Ctrl::kType, "Vav2Ctrls", 23},             {NightCoolCtrl::kType, "NightCoolCtrls", 18},
    {MoistureLoad::kType, "MoistureLoads", 21},     {Shutter::kType, "Shutter", 32},
    {Shading::kType, "Shadings", 31},               {TempCtrl::kType, "TempCtrls", 17},
    {ShadingCtrl::kType, "ShadingCtrls", 31},       {DaylightCtrl::kType, "DaylightCtrls", 12},
    {FloorHeatCtrl::kType, "FloorHeatCtrl", 17},    {FanCoilCtrl::kType, "FanCoilCtrl", 17},
};
const Kind* KindOf(int type) {
  for (const Kind& k : kKinds)
    if (k.type == type) return &k;
  return nullptr;
}
// Used where a missing zone has a meaning of its own, e.g. "Current" or "Outdoor".
const char* ZoneName(ThermalZone* z, const char* none) { return z ? z->Id() : none; }
}  // namespace

// Lists the collected components grouped by kind, with a heading row each time the kind changes;
// the sort must come first, or a kind could be headed more than once.
void CModelListDlg::Writer::SystemComponents() {
  components_.sort();
  separator(9, QStringLiteral("System Components"));
  int previous = -1;
  bool first = true;
  for (STEPheader* h : components_.order) {
    const Kind* k = KindOf(h->Type());
    if (!k) {
      // A kind without rows of its own (a ground): under "Unknown" when it comes first.
      if (first) separator(kMissing, QStringLiteral("Unknown"));
      row(Text(h->Id()), kMissing, h);
    } else {
      if (h->Type() != previous) separator(k->icon, QString::fromLatin1(k->heading));
      Component_(h, first);
    }
    // previous also follows unknown kinds, so a known kind that follows one still gets its
    // heading.
    previous = h->Type();
    first = false;
  }
}

// Only called for kinds found in kKinds, so the KindOf lookup here is never null. Writes one row
// per object, plus further rows for kinds with more fields.
void CModelListDlg::Writer::Component_(STEPheader* h, bool) {
  const int icon = KindOf(h->Type())->icon;
  const QString name = Text(h->Id());
  // Further rows of the object: three columns each.
  auto more = [&](const QString& a, const QString& b = {}, const QString& c = {}) { row3(a, -1, h, b, c); };
  switch (h->Type()) {
    case TimeDefinition::kType: {
      auto* t = static_cast<TimeDefinition*>(h);
      const char *hour = t->Hour().c_str(), *day = t->Day().c_str(), *week = t->Week().c_str(), *month = t->Month().c_str();
      // A time definition is complete when hour and day are set and at least one of month or week
      // is.
      const bool set = *hour && *day && (*month || *week);
      const QString second = t->TariffClass() ? F("Tariff %d Hour %s Day %s", t->TariffClass(), hour, day)
                                              : F("Hour %s Day %s", hour, day);
      // Both month and week show when set, then week alone, else month, which may be empty.
      const QString third = *month && *week ? F("Month %s Week %s", month, week)
                            : *week         ? F("Week %s", week)
                                            : F("Month %s", month);
      row3(name, set ? 10 : kMissing, h, second, third);
      break;
    }
    case DayProfile::kType:
      row3(name, icon, h, F("Hour %s", static_cast<DayProfile*>(h)->Hour().c_str()));
      break;
    case Heating::kType: {
      auto* x = static_cast<Heating*>(h);
      row3(name, icon, h, F("Max = %lg Fixed = %lg kW", x->MaxPower(), x->FixedPart()), F("PartToAir = %lg", x->PartToAir()));
      break;
    }
    case HeatingCtrl::kType: {
      auto* x = static_cast<HeatingCtrl*>(h);
      row3(name, icon, h, F("Factor = %lg", x->factor), F("Set Point = %lg \xB0" "C", x->set_point));
      more(F("DesignTemp = %lg \xB0" "C Te Min = %lg \xB0" "C", x->design_temp, x->te_min), F("Min Power = %lg kW", x->min_power),
           F("Sensor = %s", ZoneName(x->sensor, "None")));
      break;
    }
    case Mixing::kType: {
      auto* x = static_cast<Mixing*>(h);
      STEPheader* source = x->air_source.GetSTEPobj();
      row3(name, source ? icon : kMissing, h, F("AirFlow = %lg m\xB3" "/s", x->air_flow),
           F("AirSource %s", source ? source->Id() : "Unknown"));
      break;
    }
    case MixingCtrl::kType: {
      auto* x = static_cast<MixingCtrl*>(h);
      // Shown as the run takes it; listing leaves the model as it is.
      const double factor = x->factor < 0.01 ? 1.0 : x->factor;
      row3(name, icon, h, F("Factor = %lg \xB0" "C", factor),
           x->has_profile ? F("Prof = %s", x->has_profile->Id()) : QStringLiteral("No Prof"));
      more(F("TempLimit = %lg \xB0" "C", x->temp_limit), F("TempDif = %lg \xB0" "C", x->temp_difference),
           F("MinOutdoorTmp = %lg \xB0" "C", x->min_outdoor_temp));
      break;
    }
    case PeopleLoad::kType: {
      auto* x = static_cast<PeopleLoad*>(h);
      row3(name, icon, h, F("PeopleType %s", x->people_type ? x->people_type->Id() : "Undefined"),
           F("No %lg Heat = %lg kW Moist = %lg kg/h CO2 = %lg l/h Lat Heat = %lg kW", x->number_of_people,
             x->PersonHeat(), x->PersonMoist(), x->PersonCO2(), x->PersonLatHeat()));
      break;
    }
    case People::kType: {
      auto* x = static_cast<People*>(h);
      row3(name, icon, h, F("Heat = %lg kW CO2 = %lg l/h", x->person_heat, x->person_co2),
           F("Moist = %lg kg/h Lat Heat = %lg kW", x->person_moist, x->person_lat_heat));
      break;
    }
    case Venting::kType: {
      auto* x = static_cast<Venting*>(h);
      static const char* const kNat[] = {"Disabled", "Automatic", "Single Sided", "Cross", "Combined Two Levels", "Combined"};
      // Natural venting shows the mode name; natvent is clamped to 0..5 before it indexes kNat,
      // and only positive values reach it here.
      if (x->natvent > 0) {
        row3(name, icon, h, F("Natvent: %s", kNat[std::clamp(x->natvent, 0, 5)]),
             F("MaxAC = %lg /h / MaxWind %lg m/s / Sens = %s", x->max_air_change, x->max_wind, ZoneName(x->sensor, "Current")));
      } else {
        row3(name, icon, h, F("BasicAirChange = %lg /h", x->basic_air_change), F("TempFactor = %lg /h/K", x->temp_factor));
        more(F("TempPower = %lg", x->temp_power), F("WindFactor = %lg s/m/h", x->wind_factor),
             F("MaxAC = %lg /h / Sens = %s", x->max_air_change, ZoneName(x->sensor, "Current")));
      }
      break;
    }
    case VentingCtrl::kType: {
      auto* x = static_cast<VentingCtrl*>(h);
      row3(name, icon, h, F("SetPoint = %lg \xB0" "C / %lg ppm", x->set_point, x->set_point_co2), F("Factor %lg", x->factor));
      break;
    }
    case Infiltration::kType: {
      auto* x = static_cast<Infiltration*>(h);
      row3(name, icon, h, F("BasicAirChange = %lg /h", x->basic_air_change), F("TempFactor = %lg /h/K", x->temp_factor));
      more(F("TempPower = %lg", x->temp_power), F("WindFactor = %lg s/m/h", x->wind_factor));
      break;
    }
    case Cooling::kType: {
      auto* x = static_cast<Cooling*>(h);
      row3(name, icon, h, F("Max = %lg kW", x->max_power), F("PartToAir = %lg", x->part_to_air));
      break;
    }
    case Lighting::kType: {
      auto* x = static_cast<Lighting*>(h);
      // Lighting with no positive general lux level gets kMissing.
      row3(name, x->general_lux > 0 ? icon : kMissing, h, F("Task = %lg kW", x->task), F("General = %lg kW", x->general));
      more(F("GeneralLuxLevel = %lg lux", x->general_lux),
           F("Type = %s", x->light_type ? "Fluorescent" : "Incandescent"), F("SolarLimit = %lg kW", x->daylight_limit));
      more(F("ExhaustPart = %lg", x->exhaust_part));
      break;
    }
    case LightCtrl::kType: {
      auto* x = static_cast<LightCtrl*>(h);
      row3(name, icon, h, F("Factor = %lg", x->factor), F("LowerLimit = %lg kW", x->sun_limit));
      more(F("TempMax = %lg \xB0" "C", x->temp_max));
      break;
    }
    case Equipment::kType: {
      auto* x = static_cast<Equipment*>(h);
      row3(name, icon, h, F("HeatLoad = %lg kW", x->heat_load), F("PartToAir %lg", x->part_to_air));
      break;
    }
    case Ventilation::kType: {
      auto* x = static_cast<Ventilation*>(h);
      row3(name, icon, h, F("MaxHeat = %lg kW", x->max_heating_power), F("MaxHum = %lg k/h", x->max_humidifier_output));
      more(F("MaxCool = %lg kW", x->max_cooling_power), F("SurfTemp = %lg \xB0" "C", x->surface_temp),
           F("AirSource = %s", ZoneName(x->air_source, "Outdoor")));
      // Both fans get rows, "Undefined" when missing; the label comes from comparing the pointer
      // with the input fan.
      for (Fan* fan : {x->has_input_fan, x->has_output_fan}) {
        const QString which = fan == x->has_input_fan ? QStringLiteral("InputFan") : QStringLiteral("OutputFan");
        if (!fan) {
          more(which, QStringLiteral("Undefined"));
          continue;
        }
        more(which, F("Supply = %lg m\xB3" "/s", fan->supply), F("PressureRise = %lg Pa", fan->pressure_rise));
        more(F("Efficiency = %lg", fan->efficiency), F("PartToAir = %lg", fan->part_to_air));
      }
      if (RecoveringUnit* u = x->has_recovery_unit) {
        more(QStringLiteral("RecoveryUnit"), F("MaxHeat = %lg", u->max_heat), F("MinHeat = %lg", u->min_heat));
        more(F("MaxCool = %lg", u->max_cool), F("MaxEffectiv = %lg", u->max_effectiveness));
      } else {
        more(QStringLiteral("RecoveryUnit"), QStringLiteral("Undefined"));
      }
      break;
    }
    case InletCtrl::kType: {
      auto* x = static_cast<InletCtrl*>(h);
      row3(name, icon, h, F("PartOfNomFlow = %lg", x->part_of_nom_flow), F("Te1 = %lg \xB0" "C", x->te1));
      more(F("Tinl1 = %lg \xB0" "C", x->tinl1), F("Te2 = %lg \xB0" "C", x->te2), F("Tinl2 = %lg \xB0" "C", x->tinl2));
      more(F("SlopBefore1 = %lg", x->slope_before1), F("SlopAfter2 = %lg", x->slope_after2),
           F("InletAirHum = %lg kg/kg", x->inlet_air_hum));
      break;
    }
    case ZoneTempCtrl::kType: {
      auto* x = static_cast<ZoneTempCtrl*>(h);
      row3(name, icon, h, F("PartOfNomFlow = %lg", x->part_of_nom_flow), F("MinAir = %lg \xB0" "C", x->min_air_temp));
      more(F("MaxAir = %lg \xB0" "C", x->max_air_temp), F("HeatSetPoint = %lg \xB0" "C", x->heating_set_point),
           F("CoolSetPoint = %lg \xB0" "C", x->cooling_set_point));
      more(F("InletAirHum = %lg kg/kg", x->inlet_air_hum));
      break;
    }
    case MoistureCtrl::kType: {
      auto* x = static_cast<MoistureCtrl*>(h);
      row3(name, icon, h, F("PartOfNomFlow = %lg", x->part_of_nom_flow), F("MinInlet = %lg \xB0" "C", x->min_inlet_temp));
      more(F("ReheatSetPoint = %lg \xB0" "C", x->reheating_set_point), F("DehumSetPoint = %lg %%", x->dehumidify_set_point),
           F("HumSetPoint = %lg %%", x->humidify_set_point));
      break;
    }
    case VavCtrl::kType: {
      auto* x = static_cast<VavCtrl*>(h);
      row3(name, icon, h, F("MaxFactor = %lg", x->max_factor), F("MinInletAir = %lg \xB0" "C", x->min_inlet_air_temp));
      more(F("AirSetPoint = %lg \xB0" "C", x->air_set_point), F("CoolSetPoint = %lg \xB0" "C", x->cooling_set_point),
           F("InletAirHum = %lg kg/kg", x->inlet_air_hum));
      break;
    }
    case Vav2Ctrl::kType: {
      auto* x = static_cast<Vav2Ctrl*>(h);
      row3(name, icon, h, F("MaxFactor = %lg", x->max_factor), F("Te1 = %lg \xB0" "C", x->te1));
      more(F("Tinl1 = %lg \xB0" "C", x->tinl1), F("Te2 = %lg \xB0" "C", x->te2), F("Tinl2 = %lg \xB0" "C", x->tinl2));
      more(F("SlopBefore1 = %lg", x->slope_before1), F("SlopAfter2 = %lg", x->slope_after2),
           F("MinInletAir = %lg \xB0" "C", x->min_inlet_air_temp));
      more(F("AirSetPoint = %lg \xB0" "C", x->air_set_point), F("CoolSetPoint = %lg \xB0" "C", x->cooling_set_point),
           F("InletAirHum = %lg kg/kg", x->inlet_air_hum));
      break;
    }
    case NightCoolCtrl::kType: {
      auto* x = static_cast<NightCoolCtrl*>(h);
      row3(name, icon, h, F("PartOfNomFlow = %lg", x->part_of_nom_flow), F("TopSetPoint = %lg \xB0" "C", x->top_set_point));
      more(F("TopTeDif = %lg \xB0" "C", x->top_te_dif), F("TopSetpDif = %lg \xB0" "C", x->top_setp_dif),
           F("MinInletAir = %lg \xB0" "C", x->min_inlet_air_temp));
      more(F("InletAirHum = %lg kg/kg", x->inlet_air_hum), F("Sensor = %s", ZoneName(x->sensor, "Current zone")),
           F("Components = %d", x->vent_components));
      break;
    }
    case MoistureLoad::kType: {
      auto* x = static_cast<MoistureLoad*>(h);
      // An evaporation model of 0 means a fixed load; any other value names the model and its
      // water.
      if (x->evap_model == 0)
        row3(name, icon, h, F("Load = %lg kg/h", x->load));
      else
        row3(name, icon, h, Text(x->ModelName()),
             F("Ws = %lg m/s at %s", x->wind_speed, x->water ? x->water->Id() : "Unknown"));
      break;
    }
    case Shutter::kType: {
      auto* x = static_cast<Shutter*>(h);
      row3(name, icon, h, F("R = %lg m\xB2" "K/W", x->r_value), F("Transmittance %lg", x->transmittance));
      break;
    }
    case Shading::kType: {
      auto* x = static_cast<Shading*>(h);
      row3(name, icon, h, F("Coefficient = %lg Facing %d", x->coefficient, x->placement),
           F("MaxSun %lg W/m\xB2" " Wind %lg m/s", x->max_sun, x->GetMaxWind()));
      break;
    }
    case TempCtrl::kType:
      row3(name, icon, h, F("TempLimit = %lg \xB0" "C", static_cast<TempCtrl*>(h)->temp_limit));
      break;
    case ShadingCtrl::kType: {
      auto* x = static_cast<ShadingCtrl*>(h);
      row3(name, icon, h, F("Factor = %lg", x->factor), F("SunLimit = %lg kW", x->sun_limit));
      more(F("MaxTemp = %lg \xB0" "C", x->max_temp),
           F("Control = %s", x->has_control_form == OnOffForm ? "On/Off" : "Continuous"));
      break;
    }
    case DaylightCtrl::kType: {
      auto* x = static_cast<DaylightCtrl*>(h);
      static const char* const kForms[] = {"On/Off", "Step2", "Step3", "Step4", "Continuous", "User"};
      row3(name, icon, h, F("DesiredLightLevel = %lg lux", x->daylight_level),
           F("ControlForm = %s", kForms[std::clamp(static_cast<int>(x->has_control_form), 0, 5)]));
      break;
    }
    case FloorHeatCtrl::kType: {
      auto* x = static_cast<FloorHeatCtrl*>(h);
      row3(name, icon, h, F("Factor = %lg L/Ls = %lg/%lg m", x->factor, x->l, x->ls),
           F("SetPoint/MaxSurfTemp = %lg/%lg \xB0" "C", x->set_point, x->max_surf_temp));
      more(F("DesignTemp = %lg \xB0" "C Te Min = %lg \xB0" "C", x->design_temp, x->te_min), F("Min Power = %lg kW", x->min_power),
           F("Destination = %s(%d) %s", x->destination ? x->destination->Id() : "None", x->layer, x->prog_id.c_str()));
      break;
    }
    case FanCoilCtrl::kType: {
      auto* x = static_cast<FanCoilCtrl*>(h);
      row3(name, icon, h, F("Factor = %lg", x->factor), F("Set Point = %lg \xB0" "C", x->set_point));
      more(F("DesignTemp = %lg \xB0" "C", x->design_temp), F("T Cool = %lg \xB0" "C", x->temp_coil));
      break;
    }
    default:
      break;
  }
}

// Lists the collected construction and completion elements with their layers, then every material
// met, sorted by kind, with its properties.
void CModelListDlg::Writer::DatabaseComponents(const QString& database) {
  database_.sort();
  separator(9, QStringLiteral("Data Base Components"));
  row3(QStringLiteral("Database"), kDatabase, nullptr, database);
  Collected materials;
  for (STEPheader* h : database_.order) {
    if (auto* ce = As<ConstructionElement>(h)) {
      // An element thinner than 1e-4 m gets kMissing.
      row3(Text(ce->Name().c_str()), ce->Thickness() < 1e-4 ? kMissing : 8, ce, Text(ce->Sfb().c_str()),
           F("Thickness = %lg m", ce->Thickness()));
      ForEach(ce->ComposedOf(), [&](STEPheader* lh) {
        auto* layer = static_cast<Layer*>(lh);
        if (LayeredMaterial* m = layer->MadeOf()) {
          row3(Text(m->Name().c_str()), layer->Thickness() > 0 ? kHeading : kMissing, m, Text(m->Sfb().c_str()),
               F("Thickness = %lg m", layer->Thickness()));
          materials.add(m);
        } else if (layer->CheckSfb()) {
          row3(QStringLiteral("Missing Material"), kMissing, nullptr, Text(layer->Id()),
               F("Thickness = %lg m", layer->Thickness()));
        }
      });
    } else if (auto* co = As<CompletionElement>(h)) {
      const bool layered = co->ComposedOf() && co->ComposedOf()->First();
      row3(Text(co->Name().c_str()), layered ? 8 : kMissing, co, Text(co->Sfb().c_str()));
      int position = 0;
      ForEach(co->ComposedOf(), [&](STEPheader* lh) {
        auto* layer = static_cast<Layer*>(lh);
        ++position;
        // Only the first three layers are listed: spacer, frame and panel, the panel's value shown
        // as a percentage.
        if (position > 3) return;
        LayeredMaterial* m = layer->MadeOf();
        if (!m) {
          row(QStringLiteral("Missing Material"), kMissing, nullptr);
          return;
        }
        const QString third = position == 1   ? F("Spacer = %lg", layer->Thickness())
                              : position == 2 ? F("Frame = %lg m", layer->Thickness())
                                              : F("Panel = %lg%%", layer->Thickness());
        row3(Text(m->Name().c_str()), kHeading, m, Text(m->Sfb().c_str()), third);
        materials.add(m);
      });
    } else if (As<FinishMaterial>(h)) {
      // Finish materials from the rooms are listed with the other materials, not as elements.
      materials.add(h);
    }
  }
  // Layer materials and finish materials are sorted together, so each kind of material comes out
  // in one run.
  materials.sort();
  for (STEPheader* h : materials.order) {
    if (auto* f = As<FinishMaterial>(h)) {
      row3(Text(f->Name().c_str()), 7, f, Text(f->Sfb().c_str()),
           F("Emis = %lg / SolarAbs = %lg / Refl = %lg", f->emissivity, f->solar_absorptance, f->reflectance));
      row3(F("Reflectance = %lg", f->reflectance), -1, f, F("Specularity = %lg", f->specularity),
           F("ColorFractions = %lg/%lg/%lg", f->red, f->green, f->blue));
    } else if (auto* g = As<GlazingMaterial>(h)) {
      row3(Text(g->Name().c_str()), 3, g, Text(g->Sfb().c_str()),
           F("DifTrans = %lg/LightTrans = %lg/CntU = %lg W/m\xB2" " K", g->diffuse_transm, g->light_transm, g->cnt_r_value));
      // The extra optical values appear only when ex_prop is set.
      if (g->ex_prop)
        row3(F("DirTransm = %lg", g->dir_trans), -1, g, F("TotRefl = %lg", g->tot_refl), F("TotAbsorp = %lg", g->tot_absorp));
    } else if (auto* fr = As<FrameMaterial>(h)) {
      row3(Text(fr->Name().c_str()), fr->u_value > 0 ? 41 : kMissing, fr, Text(fr->Sfb().c_str()),
           F("U = %lg W/m\xB2" " K", fr->u_value));
    } else if (auto* c = As<ConstructionMaterial>(h)) {
      // A construction material needs a positive density, heat capacity and conductivity, or it
      // gets kMissing.
      const bool ok = c->Density() > 0 && c->cp > 0 && c->lambda > 0;
      row3(Text(c->Name().c_str()), ok ? 8 : kMissing, c, Text(c->Sfb().c_str()),
           F("Dens = %lg kg/m\xB3" "/ Cp = %lg J/kg K/ Lambda = %lg W/m K", c->Density(), c->cp, c->lambda));
    }
  }
}

// ---- The window ----------------------------------------------------------------------------

CModelListDlg::CModelListDlg(ModelListHost host, QWidget* parent) : QDialog(parent), host_(std::move(host)) {
  setObjectName("modelList");
  setWindowTitle(QStringLiteral("Model List"));
  setModal(false);
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Three columns: the id with the row's icon, then two property columns.
  list_ = new QTreeWidget;
  list_->setObjectName("rows");
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setColumnCount(3);
  list_->setHeaderLabels({QStringLiteral("Id"), QStringLiteral("Property 1"), QStringLiteral("Property 2")});
  // Columns the user can widen (a double click on a divider fits the texts); the last one fills
  // the window and a message's columns grow to its text. Each cell's tooltip holds its text.
  list_->header()->setSectionResizeMode(QHeaderView::Interactive);
  list_->header()->setStretchLastSection(false);
  list_->header()->setSectionsClickable(true);
  list_->setTextElideMode(Qt::ElideRight);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  layout->addWidget(list_);
  // The viewport's resize events reach eventFilter, which keeps the last column at the list's
  // right edge.
  list_->viewport()->installEventFilter(this);
  CreateTreeImageList(icons_, 96, devicePixelRatioF());
  // The id header shows an icon only when the icon list has one at kIdHeader.
  if (kIdHeader < static_cast<int>(icons_.size())) list_->headerItem()->setIcon(0, icons_[kIdHeader]);
  resize(760, 520);
  // Each click on the id header sorts with ascending_ and then flips it, so clicks alternate
  // direction; the header icon shows the direction just used. Other headers are ignored.
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int section) {
    if (section != 0) return;
    SortByKind(ascending_);
    const int mark = ascending_ ? kSortedUp : kSortedDown;
    if (mark < static_cast<int>(icons_.size())) list_->headerItem()->setIcon(0, icons_[mark]);
    ascending_ = !ascending_;
  });
  connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // objectOf returns null for a row whose object has left the model, so showObject never
    // receives one.
    if (STEPheader* o = objectOf(item); o && host_.showObject) host_.showObject(o);
  });
}

CModelListDlg::~CModelListDlg() = default;

// Scans the host's current model for the stored pointer; this costs one pass over all instances
// per call.
STEPheader* CModelListDlg::objectOf(const QTreeWidgetItem* item) const {
  auto* o = item ? static_cast<STEPheader*>(item->data(0, kObjectRole).value<void*>()) : nullptr;
  if (!o) return nullptr;
  // A row outlives a model read again: only an object still in the model is handed on.
  ZanTotalModel* m = host_.model ? host_.model() : nullptr;
  for (STEPheader* h = m ? m->Inst() : nullptr; h; h = h->NextHead())
    if (h == o) return o;
  return nullptr;
}

// Rebuilds the list from scratch: a sun listing when the host supplies one, else the building
// listing, unless there is no model or the host asks for messages only, in which case the list
// stays empty.
void CModelListDlg::FillList() {
  // Updates are off while rows are added and back on at the end, so the list is drawn once.
  list_->setUpdatesEnabled(false);
  list_->clear();
  rows_ = 0;
  ZanTotalModel* m = host_.model ? host_.model() : nullptr;
  SunListing sun;
  if (host_.sun && host_.sun(sun)) {
    Writer(*this, m).Sun(sun);
  } else if (m && !(host_.messagesOnly && host_.messagesOnly())) {
    Writer w(*this, m);
    w.Plan(host_.project ? host_.project() : nullptr, host_.databasePath ? host_.databasePath() : QString());
  }
  list_->setUpdatesEnabled(true);
}

bool CModelListDlg::event(QEvent* event) {
  // F1 posts a help request and returns true, so the key goes no further.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
    vui::PostHelpRequest("kestra\\kestra-print_model.htm");
    return true;
  }
  return QDialog::event(event);
}

void CModelListDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Widths are set once, on the first show; widthsSet_ also lets eventFilter start keeping the
  // last column fitted.
  if (widthsSet_) return;
  widthsSet_ = true;
  // Each column starts at a third of the list's width, or wider for a message shown already.
  const int third = list_->viewport()->width() / 3;
  for (int c = 0; c < 3; ++c) list_->header()->resizeSection(c, std::max(third, list_->header()->sectionSize(c)));
}

bool CModelListDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && event->type() == QEvent::Resize && widthsSet_) {
    // The last column reaches the list's right edge, and no further than its messages need.
    QHeaderView* header = list_->header();
    // The space left right of column 2's start: a 900-pixel viewport with column 2 at 600 leaves
    // 300.
    const int rest = static_cast<QResizeEvent*>(event)->size().width() - header->sectionPosition(2);
    // Column 2 is never narrower than its widest message or 40 pixels, so a long message brings a
    // horizontal scroll bar instead of being cut off.
    header->resizeSection(2, std::max({rest, lastNeeded_, 40}));
  }
  return QDialog::eventFilter(watched, event);
}

// Only ever widens a column, to fit the text plus focus margins and, in column 0, the icon; empty
// texts change nothing.
void CModelListDlg::FitColumn(int column, const QString& text) {
  if (text.isEmpty()) return;
  const int margin = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 8;
  // Column 0 holds the row's icon before its text.
  const int icon = column == 0 ? list_->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, list_) + 8 : 0;
  const int needed = list_->fontMetrics().horizontalAdvance(text) + margin + icon;
  // lastNeeded_ remembers the widest column-2 text so the resize handling doesn't narrow below it.
  if (column == 2) lastNeeded_ = std::max(lastNeeded_, needed);
  if (list_->header()->sectionSize(column) < needed) list_->header()->resizeSection(column, needed);
}

// Adds one message row. With an object, a leading '@' in section gives kWarning and '#' gives
// kMarked, and the sign is dropped: "@Heat" shows "Heat". Otherwise kMissing, and the section is
// shown as it is.
void CModelListDlg::AddLine(STEPheader* object, const char* section, const char* text) {
  // A Writer without a model: only row and cell are used here.
  Writer w(*this, nullptr);
  const std::string s = section ? section : "";
  if (object) {
    const int icon = s.empty() ? kMissing : s[0] == '@' ? kWarning : s[0] == '#' ? kMarked : kMissing;
    w.row(Text(object->Id()), icon, object);
    w.cell(1, Text(!s.empty() && (s[0] == '@' || s[0] == '#') ? s.substr(1) : s));
    w.cell(2, Text(text));
  } else {
    w.row(Text(s), kHeading, nullptr);
    w.cell(1, Text(text));
  }
  // The last top-level row is the one just added; each of its cells may widen its column.
  if (QTreeWidgetItem* line = list_->topLevelItem(list_->topLevelItemCount() - 1))
    for (int c = 0; c < 3; ++c) FitColumn(c, line->text(c));
  list_->scrollToBottom();
}

// One line per row ending in a line feed; empty cells are left out with their tab, so a row "A",
// "", "C" copies as "A\tC".
QString CModelListDlg::CopyText() const {
  QString out;
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list_->topLevelItem(i);
    out += item->text(0);
    for (int c = 1; c < 3; ++c)
      if (!item->text(c).isEmpty()) out += QLatin1Char('\t') + item->text(c);
    out += QLatin1Char('\n');
  }
  return out;
}

void CModelListDlg::OnCopy() {
  if (QClipboard* clip = QApplication::clipboard()) clip->setText(CopyText());
}

// Takes every row out, sorts by the object's Type(), and puts them back.
void CModelListDlg::SortByKind(bool ascending) {
  // Rows keep their order within a kind; rows without an object go last.
  std::vector<QTreeWidgetItem*> items;
  while (list_->topLevelItemCount() > 0) items.push_back(list_->takeTopLevelItem(0));
  auto key = [](const QTreeWidgetItem* item) {
    auto* o = static_cast<STEPheader*>(item->data(0, kObjectRole).value<void*>());
    return o ? o->Type() : -1;
  };
  std::stable_sort(items.begin(), items.end(), [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
    const int ka = key(a), kb = key(b);
    // A row without an object sorts after one with an object in either direction; two objectless
    // rows compare equal, so the stable sort keeps their order.
    if (ka < 0 || kb < 0) return ka >= 0 && kb < 0;
    return ascending ? ka < kb : ka > kb;
  });
  for (QTreeWidgetItem* item : items) list_->addTopLevelItem(item);
}

void CModelListDlg::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* print = menu.addAction(QStringLiteral("Print"));
  // Print is shown but disabled when the host has no print handler.
  print->setEnabled(static_cast<bool>(host_.print));
  QAction* close = menu.addAction(QStringLiteral("Close"));
  QAction* copy = menu.addAction(QStringLiteral("Copy"));
  QAction* chosen = menu.exec(event->globalPos());
  if (chosen == print && host_.print) host_.print();
  else if (chosen == close) this->close();
  else if (chosen == copy) OnCopy();
}

}  // namespace vexo

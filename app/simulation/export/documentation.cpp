/*
 * Builds, from a project's current building, an HTML report and a tab-separated construction list.
 * Both walk the building's thermal zones, each zone's rooms, each room cell's face sides and the
 * enclosing element each face represents, with that element's segments (holes, windoors, PV
 * arrays). Out gathers printf-style text into one string. TableHead and HeadRow open a six-column
 * table and its heading rows, and Zone appends one zone's table. Model text goes through H
 * (XML-escaped) in the report, or through Field (control bytes blanked) in the list.
 */
#include "documentation.h"

#include <cmath>
#include <ctime>
#include <vector>

#include "exportgeometry.h"
#include "platform/text.h"
#include "zanmdl/entities.h"

namespace vexo {
namespace {

// A null pointer becomes an empty string before escaping.
std::string H(const char* text) { return XmlEscape(text ? text : ""); }

// Whether the report's heat losses can be had: the project's design parameters.
DesignParm* DesignParameters(STEPmodel* model) {
  // Walks the model's instance chain and returns the design parameters of the first project header
  // found. Without a project it returns null, and every heat-loss cell is then left empty.
  for (STEPheader* h = model->Inst(); h; h = h->NextHead())
    if (h->Type() == ZanProject::kType) return static_cast<ZanProject*>(h)->HasDesignParm();
  return nullptr;
}

// Appends formatted text to s. The format attribute names argument 2 because of the implicit this,
// and lets the compiler check each call's arguments against its format.
struct Out {
  std::string s;
  void operator()(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    va_list a;
    va_start(a, fmt);
    s += plat::FormatV(fmt, a);
    va_end(a);
  }
};

// Every literal passes through printf formatting, so a percent sign is written "%%". A null third
// heading falls back to the floor-area heading; the building table passes its rotation heading
// instead.
void TableHead(Out& o, const char* first, const char* third) {
  o("<BR>\n<TABLE COLS=6 CELLSPACING=1 CELLPADDING=5 BORDER=1 WIDTH=\"100%%\">\n<COL WIDTH=\"20%%\" ALIGN=LEFT>\n"
    "<COL WIDTH=\"20%%\" ALIGN=RIGHT>\n");
  for (int i = 0; i < 4; ++i) o("<COL WIDTH=\"15%%\" ALIGN=RIGHT>\n");
  o("<THEAD>\n<TR>\n<TH bgcolor=\"#e0edff\">%s</TH>\n<TH bgcolor=\"#e0edff\">Design Heat Loss, W</TH>\n", first);
  if (third) o("<TH bgcolor=\"#e0edff\" COLSPAN=2>%s</TH>\n", third);
  else o("<TH bgcolor=\"#e0edff\" COLSPAN=2>Net - Gross Floor Area, m\xb2</TH>\n");
  o("<TH bgcolor=\"#e0edff\" COLSPAN=2>Net - Gross Volume, m\xb3</TH>\n</TR>\n<TBODY>\n");
}

// Lays a heading row out like the data rows below it: two single cells, then two cells spanning
// two columns each.
void HeadRow(Out& o, const char* a, const char* b, const char* c, const char* d) {
  o("<TR>\n<TH bgcolor=\"#e0edff\">%s</TH>\n<TH bgcolor=\"#e0edff\">%s</TH>\n<TH bgcolor=\"#e0edff\" COLSPAN=2>%s</TH>\n"
    "<TH bgcolor=\"#e0edff\" COLSPAN=2>%s</TH>\n</TR>\n",
    a, b, c, d);
}

// Columns of values, one list per column, "<BR>" between the items.
void Columns(Out& o, const std::vector<std::vector<std::string>>& columns) {
  // The caller has already opened the first cell, so column 0 writes into it. Each later column
  // first closes the cell before it and opens a new one, and the caller closes the last.
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (c) o("</TD>\n<TD ALIGN=RIGHT COLSPAN=1>");
    for (std::size_t i = 0; i < columns[c].size(); ++i) o("%s%s", i ? "<BR>" : "", columns[c][i].c_str());
  }
}

// Any value below zero shows as 0, since net areas can go below zero once openings are subtracted.
std::string G(double v) { return plat::Format("%lg", v > 0 ? v : 0.0); }

// One row group of the construction summary: the building element its constructions share, the
// first construction met (which supplies thickness and U value), and the summed net and gross
// areas.
struct ConstructionRecord {
  BuildingElement* element;
  Construction* first;
  double net = 0, gross = 0;
};
// Groups windoors by building element and orientation; the first windoor met supplies the U value.
struct WindowRecord {
  BuildingElement* element;
  Windoor* first;
  double opening = 0, glass = 0, orientation = 0;
};
struct PvRecord {
  PvMaterial* material;
  double area = 0;
};

// Keeps the nodes of the zone's composition that are rooms or kinds of room.
std::vector<Room*> RoomsOf(ThermalZone* zone) {
  std::vector<Room*> rooms;
  ForEachNode(zone->ComposedOf(), [&](STEPheader* h) {
    if (h->IsKindOf(Room::kType)) rooms.push_back(static_cast<Room*>(h));
  });
  return rooms;
}

// Writes one zone's table: a zone row, one row per room, summaries of the constructions, windoors,
// holes and PV arrays met on all the rooms' sides, then the zone's systems.
void Zone(Out& o, ThermalZone* zone, Building* b, DesignParm* parm) {
  const std::vector<Room*> rooms = RoomsOf(zone);
  TableHead(o, "Thermal Zone", nullptr);
  o("<TR>\n<TD><B>%s</B></TD>\n", H(zone->Id()).c_str());
  double loss = 0;
  // The zone's loss is shown only if every room's loss is computed; one failure clears lossOk for
  // the rest of the loop. A zone without rooms shows 0 when design parameters exist.
  bool lossOk = parm != nullptr;
  for (Room* r : rooms) {
    Room::loss l;
    if (lossOk && r->Heatloss(parm, l)) loss += l.design;
    else lossOk = false;
  }
  if (lossOk) o("<TD ALIGN=RIGHT>%lg</TD>\n", loss);
  else o("<TD></TD>\n");
  double outer = 0, inner = 0;
  // Net (inner) comes before gross (outer), matching the heading.
  if (zone->FloorArea(outer, inner)) o("<TD ALIGN=RIGHT>%lg</TD><TD ALIGN=RIGHT>%lg</TD>\n", inner, outer);
  else o("<TD COLSPAN=2></TD>\n");
  double net = 0;
  // Volume returns the gross volume and writes the net one through the pointer.
  const double total = zone->Volume(&net);
  o("<TD ALIGN=RIGHT>%lg</TD><TD ALIGN=RIGHT>%lg</TD>\n</TR>\n", net, total);

  std::vector<ConstructionRecord> constructions;
  std::vector<WindowRecord> windows;
  std::vector<PvRecord> pvs;
  double holes = 0;
  for (Room* r : rooms) {
    o("<TR>\n<TD>%s</TD>\n", H(r->Id()).c_str());
    Room::loss l;
    if (parm && r->Heatloss(parm, l)) o("<TD ALIGN=RIGHT>%lg</TD>\n", l.design);
    else o("<TD></TD>\n");
    double cellFloor = 0, shellFloor = 0;
    // The inner shell's volume goes in the net column and the room cell's in the gross column,
    // both only when the room has both.
    Cell* shell = r->HasInnerShell();
    if (r->FloorArea(cellFloor, shellFloor))
      o("<TD ALIGN=RIGHT>%lg</TD><TD ALIGN=RIGHT>%lg</TD>\n", shellFloor, cellFloor);
    else o("<TD COLSPAN=2></TD>\n");
    Cell* cell = r->RepresentedByCell();
    if (shell && cell) o("<TD ALIGN=RIGHT>%lg</TD><TD ALIGN=RIGHT>%lg</TD>\n", std::fabs(shell->Volume()), cell->Volume());
    else o("<TD COLSPAN=2></TD>\n");
    o("</TR>\n");
    // A room without a cell has no sides to visit.
    ForEachNode(cell ? cell->BoundedBy() : nullptr, [&](STEPheader* h) {
      auto* side = static_cast<FaceSide*>(h);
      Face* face = side->HasFace();
      EnclosingElement* e = face ? face->RepresentsEnclElem() : nullptr;
      // Only constructions with a building element are summed.
      if (!e || !e->IsKindOf(Construction::kType) || !static_cast<Construction*>(e)->OfType()) return;
      auto* c = static_cast<Construction*>(e);
      double gross = std::fabs(face->Area());
      // Net area is the inner-shell face's area when the side has one, else the gross area.
      // Example: a 12 m² face, a 10 m² shell face and one 2 m² window give gross 10 and net 8.
      double netArea = side->shell_face ? std::fabs(side->shell_face->Area()) : gross;
      double slope = 0;
      const double orientation = SideOrientation(side, b->Rotation(), slope);
      ForEachNode(c->IncludesSegments(), [&](STEPheader* s) {
        auto* seg = static_cast<EnclosingElement*>(s);
        const double a = seg->RepresentedBy() ? std::fabs(seg->RepresentedBy()->Area()) : 0;
        // Holes and windoors are cut from both areas, and holes are also summed for the whole
        // zone. PV arrays are listed but not subtracted.
        if (seg->Type() == Hole::kType) {
          holes += a;
          gross -= a;
          netArea -= a;
        } else if (seg->Type() == Windoor::kType) {
          auto* w = static_cast<Windoor*>(seg);
          gross -= a;
          netArea -= a;
          // A windoor without a building element is still cut from the areas but not listed.
          if (!w->OfType()) return;
          WindowRecord* rec = nullptr;
          for (WindowRecord& x : windows)
            if (x.element == w->OfType() && std::fabs(x.orientation - orientation) < 1e-5) rec = &x;
          if (!rec) {
            windows.push_back({w->OfType(), w, 0, 0, orientation});
            rec = &windows.back();
          }
          rec->opening += a;
          rec->glass += w->GlassArea();
        } else if (seg->Type() == PvArray::kType) {
          PvMaterial* m = static_cast<PvArray*>(seg)->MadeOf();
          PvRecord* rec = nullptr;
          for (PvRecord& x : pvs)
            if (x.material == m) rec = &x;
          if (!rec) {
            pvs.push_back({m, 0});
            rec = &pvs.back();
          }
          rec->area += a;
        }
      });
      ConstructionRecord* rec = nullptr;
      for (ConstructionRecord& x : constructions)
        if (x.element == c->OfType()) rec = &x;
      if (!rec) {
        constructions.push_back({c->OfType(), c, 0, 0});
        rec = &constructions.back();
      }
      rec->net += netArea;
      rec->gross += gross;
    });
  }
  HeadRow(o, "Enclosing Elements", "Building Element", "Thick, m - U, W/m\xb2 K", "Net - Gross Area, m\xb2");
  // Each summary is written only when it has entries, but the construction heading above is always
  // written.
  if (!constructions.empty()) {
    std::vector<std::vector<std::string>> col(5);
    for (const ConstructionRecord& r : constructions) {
      col[0].push_back(H(r.element->Name().c_str()));
      col[1].push_back(plat::Format("%lg", r.first->Thickness()));
      col[2].push_back(plat::Format("%lg", r.first->UValue()));
      col[3].push_back(G(r.net));
      col[4].push_back(G(r.gross));
    }
    // All five lists share one row, each entry on its own line via "<BR>", so that entries of
    // different columns line up.
    o("<TR>\n<TD VALIGN=TOP>Constructions</TD>\n<TD ALIGN=RIGHT COLSPAN=1>");
    Columns(o, col);
    o("</TD>\n</TR>\n");
  }
  if (!windows.empty()) {
    HeadRow(o, "Enclosing Elements", "Building Element", "Orient, deg - U, W/m\xb2 K", "Glass - Opening Area, m\xb2");
    std::vector<std::vector<std::string>> col(5);
    for (const WindowRecord& r : windows) {
      col[0].push_back(H(r.element->Name().c_str()));
      col[1].push_back(plat::Format("%lg", r.orientation));
      col[2].push_back(plat::Format("%lg", r.first->UValue()));
      col[3].push_back(G(r.glass));
      col[4].push_back(G(r.opening));
    }
    o("<TR>\n<TD VALIGN=TOP>Windoors</TD>\n<TD ALIGN=RIGHT COLSPAN=1>");
    Columns(o, col);
    o("</TD>\n</TR>\n");
  }
  if (holes > 0) {
    HeadRow(o, "Enclosing Elements", "Building Element", "-", "Area, m\xb2");
    o("<TR>\n<TD VALIGN=TOP>Openings</TD>\n<TD ALIGN=RIGHT COLSPAN=1></TD>\n<TD ALIGN=RIGHT COLSPAN=2></TD>\n"
      "<TD ALIGN=RIGHT COLSPAN=2>%lg</TD>\n</TR>\n",
      holes);
  }
  if (!pvs.empty()) {
    HeadRow(o, "Enclosing Elements", "Building Element", "-", "Area, m\xb2");
    o("<TR>\n<TD VALIGN=TOP>PV Arrays</TD>\n<TD ALIGN=RIGHT COLSPAN=1>");
    for (std::size_t i = 0; i < pvs.size(); ++i)
      o("%s%s", i ? "<BR>" : "", pvs[i].material ? H(pvs[i].material->Name().c_str()).c_str() : "");
    o("</TD>\n<TD ALIGN=RIGHT COLSPAN=2></TD>\n<TD ALIGN=RIGHT COLSPAN=2>");
    for (std::size_t i = 0; i < pvs.size(); ++i) o("%s%lg", i ? "<BR>" : "", pvs[i].area);
    o("</TD>\n</TR>\n");
  }
  // The systems block appears only when the service list has at least one entry; nodes that are
  // not systems are skipped.
  if (zone->HasService() && zone->HasService()->First()) {
    HeadRow(o, "Systems", "Component", "Control", "Time");
    ForEachNode(zone->HasService(), [&](STEPheader* h) {
      if (!h->IsKindOf(System::kType)) return;
      auto* s = static_cast<System*>(h);
      o("<TR>\n<TD VALIGN=TOP>%s%s</TD>\n", H(s->Id()).c_str(), s->Active() == 0 ? " (inactive)" : "");
      o("<TD ALIGN=RIGHT VALIGN=TOP>%s</TD>\n<TD ALIGN=RIGHT COLSPAN=2>",
        s->HasComponent() ? H(s->HasComponent()->Id()).c_str() : "No Component");
      bool first = true;
      // Controls and times come from two passes over the same schedule list, so the nth line of
      // each column belongs to the same schedule.
      ForEachNode(s->HasSchedule(), [&](STEPheader* line) {
        auto* sc = static_cast<Schedule*>(line);
        o("%s%s", first ? "" : "<BR>", sc->HasControl() ? H(sc->HasControl()->Id()).c_str() : "(No Control)");
        first = false;
      });
      o("</TD>\n<TD ALIGN=RIGHT COLSPAN=2>");
      first = true;
      ForEachNode(s->HasSchedule(), [&](STEPheader* line) {
        auto* sc = static_cast<Schedule*>(line);
        o("%s%s", first ? "" : "<BR>",
          sc->HasTimeDefinition() ? H(sc->HasTimeDefinition()->Id()).c_str() : "(No Time)");
        first = false;
      });
      o("</TD>\n</TR>\n");
    });
  }
  o("</TABLE>\n");
}

// The neighbour's name: "Outdoors", the zone whose rooms hold it, or its own identifier.
std::string NeighbourName(Building* b, STEPheader* neighbour) {
  if (!neighbour) return "Outdoors";
  if (neighbour->IsKindOf(ThermalZone::kType)) return neighbour->Id();
  std::string name = neighbour->Id();
  ForEachNode(b->HasThermalZones(), [&](STEPheader* z) {
    ForEachNode(static_cast<ThermalZone*>(z)->ComposedOf(), [&](STEPheader* r) {
      // Every zone is searched, and the last zone holding the neighbour wins.
      if (r == neighbour) name = z->Id();
    });
  });
  return name;
}

// Replaces each byte below 0x20, such as a tab or a newline, with a space, so a name cannot split
// a field or a row.
std::string Field(const char* text) {
  std::string s = text ? text : "";
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return s;
}

}  // namespace

std::string XmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "&apos;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

double SideOrientation(FaceSide* side, double rotationDegrees, double& slope) {
  slope = 0;
  Vector3d* n = side ? side->HasNormal() : nullptr;
  if (!n) return 0;
  const double pi = 3.141592654;
  // The slope is the angle between the normal and the z axis, folded into 0..90. Normal (0,0,1)
  // gives 0, (1,0,0) gives 90, and (0,0,-1) gives 180, folded to 0.
  slope = std::fabs(std::atan2(std::sqrt(n->X() * n->X() + n->Y() * n->Y()), n->Z()) * 180 / pi);
  if (slope > 90) slope = 180 - slope;
  // The rotation goes in as radians; the result is turned into degrees and shifted by 180, so -π/2
  // from Orientation becomes 90.
  double o = n->Orientation(rotationDegrees * pi / 180) * 180 / pi + 180;
  // A value a hair under 360 wraps to near 0, and values below 0.0001 become exactly 0, so sides
  // facing one way group together.
  if (o > 359.999) o -= 360;
  if (o < 0.0001) o = 0;
  return o;
}

std::filesystem::path DocumentationPath(const std::string& modelName, const char* tail) {
  const std::size_t slash = modelName.find_last_of("/\\");
  const std::size_t dot = modelName.find_last_of('.');
  // A dot counts as an extension only after the last separator and not at index 0. "a/b.zan" with
  // ".htm" gives "a/b.htm"; "dir.v2/model" keeps its name and gives "dir.v2/model.htm".
  const bool ext = dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash);
  return plat::PathFromText((ext ? modelName.substr(0, dot) : modelName) + tail);
}

std::string LocalDateTime() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  // tm_mon counts from 0 and tm_year from 1900, hence the offsets. Day and year are unpadded;
  // month, hour and minute have two digits.
  localtime_r(&t, &tm);
  return plat::Format("%u.%02u.%u %02u.%02u", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour, tm.tm_min);
}

std::string ModelDocumentation(ZanTotalModel* model, const std::string& dateTime) {
  // The guard lives until the text is returned, so every number below is formatted while it is in
  // effect.
  plat::ClassicLocale english;
  Out o;
  const std::string name = model->Name();
  const std::size_t dot = name.find_last_of('.');
  const std::string base = dot != std::string::npos && dot > 0 ? name.substr(0, dot) : name;
  const std::size_t slash = base.find_last_of("/\\");
  // Gives the file name without its directory and extension: "C:/p/house.zan" yields "house". A
  // name without a separator after index 0 gives an empty title.
  const std::string title = slash != std::string::npos && slash > 0 ? base.substr(slash + 1) : std::string();
  o("<HTML>\n<HEAD>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">\n"
    "<META NAME=\"Generator\" CONTENT=\"Vexo\">\n<TITLE>%s</TITLE>\n"
    "<META NAME=\"Template\" CONTENT=\"C:\\Program Files\\Microsoft Office\\Office\\html.dot\">\n</HEAD>\n"
    "<BODY LINK=\"#0000ff\" VLINK=\"#800080\">\n<FONT SIZE=2>"
    "<TABLE COLS=2 CELLSPACING=1 CELLPADDING=5 BORDER=0 WIDTH=\"100%%\">\n"
    "<TR><TD WIDTH=\"50%%\" VALIGN=MIDDLE COLSPAN=2>\n<P><B>%s</B></TD>\n"
    "<TD WIDTH=\"50%%\" VALIGN=MIDDLE COLSPAN=2>\n<P ALIGN=RIGHT>%s</P>\n</TABLE>\n<BR>\n",
    H(name.c_str()).c_str(), H(title.c_str()).c_str(), H(dateTime.c_str()).c_str());
  // Without a current building, the report holds only its head.
  if (Building* b = model->CurBuilding()) {
    DesignParm* parm = DesignParameters(model);
    TableHead(o, "Building", "Rotation, deg");
    o("<TR>\n<TD><B>%s</B></TD>\n", H(b->Id()).c_str());
    Building::loss l;
    if (parm && b->Heatloss(parm, l)) o("<TD ALIGN=RIGHT>%lg</TD>\n", l.design);
    else o("<TD></TD>\n");
    o("<TD ALIGN=RIGHT COLSPAN=2>%lg</TD>\n", b->Rotation());
    double net = 0;
    ForEachNode(b->ComposedOf(), [&](STEPheader* h) {
      // Only rooms of exact type count here, while Zone's room list also takes kinds of room.
      if (h->Type() != Room::kType) return;
      auto* r = static_cast<Room*>(h);
      Cell* c = r->RepresentedByCell();
      Cell* s = r->HasInnerShell();
      // A room's net volume is the smaller of its cell's and inner shell's absolute volumes, or
      // the cell's alone when it has no shell.
      if (c && s) net += std::min(std::fabs(c->Volume()), std::fabs(s->Volume()));
      else if (c) net += std::fabs(c->Volume());
    });
    o("<TD ALIGN=RIGHT>%lg</TD><TD ALIGN=RIGHT>%lg</TD>\n", net, b->Volume());
    if (Site* site = b->LocatedOnSite()) {
      HeadRow(o, "Site", "Weather File", "Ground", "Terrain Type");
      const plat::PathParts weather = plat::SplitPath(site->WeatherFile().c_str());
      o("<TR>\n<TD><B>%s</B></TD>\n<TD ALIGN=RIGHT>%s%s</TD>\n", H(site->Id()).c_str(), H(weather.name.c_str()).c_str(),
        H(weather.extension.c_str()).c_str());
      if (site->HasGround()) o("<TD ALIGN=RIGHT COLSPAN=2>%s</TD>\n", H(site->HasGround()->Id()).c_str());
      else o("<TD COLSPAN=2></TD>\n");
      o("<TD ALIGN=RIGHT COLSPAN=2>%s</TD>\n", H(site->TerrainType()).c_str());
    }
    // Closes whichever row was written last (the building's or the site's), then the building
    // table.
    o("</TR>\n</TABLE>\n");
    ForEachNode(b->HasThermalZones(), [&](STEPheader* z) {
      if (z->IsKindOf(ThermalZone::kType)) Zone(o, static_cast<ThermalZone*>(z), b, parm);
    });
  }
  o("</BODY>\n</HTML>\n");
  return o.s;
}

std::string ConstructionList(ZanTotalModel* model) {
  Building* b = model->CurBuilding();
  if (!b) return {};
  plat::ClassicLocale english;
  Out o;
  o("Belong to\tConst name\tBuilding Element\tGross area\tU value\tOrient\tSlope\tNeighbour\tGlass Area\n");
  ForEachNode(b->HasThermalZones(), [&](STEPheader* z) {
    const std::string zone = Field(z->Id());
    for (Room* r : RoomsOf(static_cast<ThermalZone*>(z))) {
      Cell* cell = r->RepresentedByCell();
      ForEachNode(cell ? cell->BoundedBy() : nullptr, [&](STEPheader* h) {
        auto* side = static_cast<FaceSide*>(h);
        Face* face = side->HasFace();
        EnclosingElement* e = face ? face->RepresentsEnclElem() : nullptr;
        if (!e) return;
        double slope = 0;
        const double orientation = SideOrientation(side, b->Rotation(), slope);
        STEPheader* neighbour = nullptr;
        ForEachNode(e->HasFinish(), [&](STEPheader* fh) {
          auto* finish = static_cast<Finish*>(fh);
          FaceSide* fs = finish->RepresentedBy();
          if (!fs) return;
          // A finish whose side faces another cell names that cell's space, or the cell itself;
          // one facing this room's own cell is skipped. When several finishes give a neighbour the
          // last wins, and none leaves it null, shown as "Outdoors".
          if (Cell* other = fs->FacesCell()) {
            if (other == cell) return;
            Space* space = other->Represents();
            neighbour = space ? static_cast<STEPheader*>(space) : other;
          } else if (finish->Facing()) {
            neighbour = finish->Facing();
          }
        });
        const std::string next = Field(NeighbourName(b, neighbour).c_str());
        // An element that is not a construction, or a construction without a building element, is
        // named "Unknown".
        const auto elementName = [](EnclosingElement* x) {
          BuildingElement* be = x->IsKindOf(Construction::kType) ? static_cast<Construction*>(x)->OfType() : nullptr;
          return Field(be ? be->Name().c_str() : "Unknown");
        };
        // Unlike the report, the area starts from the face itself, not the inner shell.
        double area = std::fabs(face->Area());
        ForEachNode(e->IncludesSegments(), [&](STEPheader* s) {
          auto* seg = static_cast<EnclosingElement*>(s);
          const double a = seg->RepresentedBy() ? std::fabs(seg->RepresentedBy()->Area()) : 0;
          if (seg->Type() == Hole::kType) area -= a;
          // Each windoor gets its own line, with its glass area as a ninth field, before its
          // element's line. Segments other than holes and windoors are neither listed nor
          // subtracted.
          if (seg->Type() != Windoor::kType) return;
          area -= a;
          auto* w = static_cast<Windoor*>(seg);
          o("%s\t%s\t%s\t%lg\t%lg\t%lg\t%lg\t%s\t%lg\n", zone.c_str(), Field(w->Id()).c_str(), elementName(w).c_str(), a,
            w->UValue(), orientation, slope, next.c_str(), w->GlassArea());
        });
        // The element line has eight fields, leaving the glass-area column empty.
        o("%s\t%s\t%s\t%lg\t%lg\t%lg\t%lg\t%s\n", zone.c_str(), Field(e->Id()).c_str(), elementName(e).c_str(), area,
          e->UValue(), orientation, slope, next.c_str());
      });
    }
  });
  return o.s;
}

}  // namespace vexo

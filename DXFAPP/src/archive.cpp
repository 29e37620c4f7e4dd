/*
 * Saves a plan document to a STEP archive of the DXFARCH schema and loads it back. The readers and
 * writers below, listed in kRows, map each archive entity to its named attributes. SaveArchive
 * turns the plan's points, centre lines, faces, windows and doors, building elements and spaces
 * into archive instances. It links them through maps from plan objects to the instances made for
 * them, then writes the model. LoadArchive reads the model, restores the filter settings and the
 * points, and imports the source drawing named in the space list again; it then rebuilds centre
 * lines, nodes, building elements, faces, openings and spaces in that order, each step looking up
 * in one map what the steps before it made. Drawing lines are never archived: they come back with
 * the source drawing.
 */
#include "cadora/archive.h"

#include <unistd.h>

#include <cstdio>
#include <unordered_map>

#include "koda/stepaggr.h"
#include "koda/stepio.h"
#include "zanmdl/entities.h"

namespace cadora {

namespace {

// rSTEPenum and wSTEPenum are given these texts with their count, three. On load only
// DxfBuildElem::kConstruction makes a ConstructionElement; any other type makes a
// CompletionElement.
const char* const kElemTypes[] = {".UNKNOWN_BUILD_ELEM_TYPE.", ".CONSTRUCTION_TYPE.", ".COMPLETION_TYPE."};
// Two space types, given with the count 2. SaveArchive writes PlanSpace::type 1 as 1 and any other
// type as 0, and LoadArchive reads them back the same way.
const char* const kSpaceTypes[] = {".HEATED_TYPE.", ".UNHEATED_TYPE."};

// Frees an aggregate owned by its instance: first the chain of list nodes from its first node,
// then the aggregate itself. The pointer is set to null, so a second call does nothing. The three
// instances that make an aggregate in their constructors call it from their destructors.
void FreeOwnList(STEPaggr*& a) {
  if (!a) return;
  DeleteSTEPlist(&a->first);
  delete a;
  a = nullptr;
}

// A text attribute may be read back as null, and building a std::string from a null pointer is
// undefined, so null becomes the empty string.
std::string Text(const char* s) { return s ? s : ""; }

// ---- readers and writers -----------------------------------------------------------------

STEPheader* ReadPoint(STEPcontext* c) {
  // Each reader makes a new instance and reads its attributes by name. Its writer writes the same
  // names, so a reader and its writer must name the same attributes.
  auto* p = new DxfPoint;
  p->x = rSTEPreal(c, "x");
  p->y = rSTEPreal(c, "y");
  return p;
}
void WritePoint(STEPcontext* c, STEPheader* h) {
  auto* p = static_cast<DxfPoint*>(h);
  wSTEPreal(c, "x", p->x);
  wSTEPreal(c, "y", p->y);
}

STEPheader* ReadSpaceList(STEPcontext* c) {
  auto* s = new DxfSpaceList;
  s->file_name = Text(rSTEPtext(c, "file_name"));
  s->rotation = rSTEPreal(c, "rotation");
  // The spaces of the list, as references to DXF_SPACE instances; LoadArchive rebuilds the spaces
  // in the order of this list.
  xrSTEPaggr(c, "has_space_list", &s->has_space_list, kDxfSpace, true);
  return s;
}
void WriteSpaceList(STEPcontext* c, STEPheader* h) {
  auto* s = static_cast<DxfSpaceList*>(h);
  wSTEPtext(c, "file_name", s->file_name.c_str());
  wSTEPreal(c, "rotation", s->rotation);
  xwSTEPaggr(c, "has_space_list", s->has_space_list);
}

STEPheader* ReadNode(STEPcontext* c) {
  auto* n = new DxfNode;
  // The two centre lines and the point of a node, as references. Any of them is null when
  // SaveArchive made no instance for it.
  xrSTEPref(c, "has_line0", &n->has_line0, kDxfLine);
  xrSTEPref(c, "has_line1", &n->has_line1, kDxfLine);
  xrSTEPref(c, "has_point", &n->has_point, kDxfPoint);
  return n;
}
void WriteNode(STEPcontext* c, STEPheader* h) {
  auto* n = static_cast<DxfNode*>(h);
  xwSTEPref(c, "has_line0", n->has_line0);
  xwSTEPref(c, "has_line1", n->has_line1);
  xwSTEPref(c, "has_point", n->has_point);
}

STEPheader* ReadFilter(STEPcontext* c) {
  auto* f = new DxfFilter;
  // The filter settings as one list of reals. An entry means only what its position means:
  // SaveArchive lays the list out and LoadArchive reads it back by position.
  xrSTEPaggrPrim(c, "options", &f->options);
  return f;
}
void WriteFilter(STEPcontext* c, STEPheader* h) { xwSTEPaggrPrim(c, "options", static_cast<DxfFilter*>(h)->options); }

// The attributes that all three line kinds share. The line, face and window-or-door readers read
// these first and then their own; WriteLineAttributes writes the same names for the same three
// writers.
void ReadLineAttributes(STEPcontext* c, DxfLine* l) {
  l->dx = rSTEPreal(c, "dx");
  l->dy = rSTEPreal(c, "dy");
  l->a = rSTEPreal(c, "a");
  l->b = rSTEPreal(c, "b");
  l->c = rSTEPreal(c, "c");
  l->len = rSTEPreal(c, "len");
  l->ident = Text(rSTEPtext(c, "ident"));
  // thick carries PlanLine::value (see DxfLine::Fill); on load it goes back as the thickness given
  // to AddCenterLine and AddFace.
  l->thick = rSTEPreal(c, "thick");
  // Lines are rebuilt from these end coordinates alone. dx, dy, a, b, c and len are written, but
  // LoadArchive does not read them back into the plan.
  l->x0 = rSTEPreal(c, "x0");
  l->y0 = rSTEPreal(c, "y0");
  l->x1 = rSTEPreal(c, "x1");
  l->y1 = rSTEPreal(c, "y1");
}
void WriteLineAttributes(STEPcontext* c, const DxfLine* l) {
  wSTEPreal(c, "dx", l->dx);
  wSTEPreal(c, "dy", l->dy);
  wSTEPreal(c, "a", l->a);
  wSTEPreal(c, "b", l->b);
  wSTEPreal(c, "c", l->c);
  wSTEPreal(c, "len", l->len);
  wSTEPtext(c, "ident", l->ident.c_str());
  wSTEPreal(c, "thick", l->thick);
  wSTEPreal(c, "x0", l->x0);
  wSTEPreal(c, "y0", l->y0);
  wSTEPreal(c, "x1", l->x1);
  wSTEPreal(c, "y1", l->y1);
}

STEPheader* ReadLine(STEPcontext* c) {
  auto* l = new DxfLine;
  ReadLineAttributes(c, l);
  return l;
}
void WriteLine(STEPcontext* c, STEPheader* h) { WriteLineAttributes(c, static_cast<DxfLine*>(h)); }

STEPheader* ReadFace(STEPcontext* c) {
  auto* f = new DxfFace;
  ReadLineAttributes(c, f);
  f->cid = Text(rSTEPtext(c, "cid"));
  // The face's building element, as a reference; on load it is resolved only when a project is
  // given.
  xrSTEPref(c, "has_build_elem", &f->has_build_elem, kDxfBuildElem);
  return f;
}
void WriteFace(STEPcontext* c, STEPheader* h) {
  auto* f = static_cast<DxfFace*>(h);
  WriteLineAttributes(c, f);
  wSTEPtext(c, "cid", f->cid.c_str());
  xwSTEPref(c, "has_build_elem", f->has_build_elem);
}

STEPheader* ReadWinDoor(STEPcontext* c) {
  auto* w = new DxfWinDoor;
  ReadLineAttributes(c, w);
  // z0 and h0 carry the opening's offset and height (see DxfWinDoor::Fill). belong_to refers to
  // the face the opening sits in.
  w->z0 = rSTEPreal(c, "z0");
  w->h0 = rSTEPreal(c, "h0");
  w->win = rSTEPbool(c, "win");
  xrSTEPref(c, "has_build_elem", &w->has_build_elem, kDxfBuildElem);
  xrSTEPref(c, "belong_to", &w->belong_to, kDxfFace);
  return w;
}
void WriteWinDoor(STEPcontext* c, STEPheader* h) {
  auto* w = static_cast<DxfWinDoor*>(h);
  WriteLineAttributes(c, w);
  wSTEPreal(c, "z0", w->z0);
  wSTEPreal(c, "h0", w->h0);
  wSTEPbool(c, "win", w->win);
  xwSTEPref(c, "has_build_elem", w->has_build_elem);
  xwSTEPref(c, "belong_to", w->belong_to);
}

STEPheader* ReadBuildElem(STEPcontext* c) {
  auto* e = new DxfBuildElem;
  e->sfb = Text(rSTEPtext(c, "sfb"));
  e->ident = Text(rSTEPtext(c, "ident"));
  e->has_type = rSTEPenum(c, "has_type", kElemTypes, 3);
  return e;
}
void WriteBuildElem(STEPcontext* c, STEPheader* h) {
  auto* e = static_cast<DxfBuildElem*>(h);
  wSTEPtext(c, "sfb", e->sfb.c_str());
  wSTEPtext(c, "ident", e->ident.c_str());
  wSTEPenum(c, "has_type", e->has_type, kElemTypes, 3);
}

STEPheader* ReadSpace(STEPcontext* c) {
  auto* s = new DxfSpace;
  s->name = Text(rSTEPtext(c, "name"));
  s->has_type = rSTEPenum(c, "has_type", kSpaceTypes, 2);
  xrSTEPref(c, "has_floor", &s->has_floor, kDxfBuildElem);
  xrSTEPref(c, "has_ceiling", &s->has_ceiling, kDxfBuildElem);
  xrSTEPaggr(c, "has_face", &s->has_face, kDxfFace, true);
  return s;
}
void WriteSpace(STEPcontext* c, STEPheader* h) {
  auto* s = static_cast<DxfSpace*>(h);
  wSTEPtext(c, "name", s->name.c_str());
  wSTEPenum(c, "has_type", s->has_type, kSpaceTypes, 2);
  xwSTEPref(c, "has_floor", s->has_floor);
  xwSTEPref(c, "has_ceiling", s->has_ceiling);
  xwSTEPaggr(c, "has_face", s->has_face);
}

// One row per archive entity: its name, reader, writer and type number and, for the face and the
// window or door, the entity they extend. The row with null names and type -1 ends the table.
const APPentity kRows[] = {
    {"DXF_POINT", ReadPoint, WritePoint, kDxfPoint, nullptr},
    {"DXF_SPACELIST", ReadSpaceList, WriteSpaceList, kDxfSpaceList, nullptr},
    {"DXF_NODE", ReadNode, WriteNode, kDxfNode, nullptr},
    {"DXF_FILTER", ReadFilter, WriteFilter, kDxfFilter, nullptr},
    {"DXF_LINE", ReadLine, WriteLine, kDxfLine, nullptr},
    {"DXF_FACE", ReadFace, WriteFace, kDxfFace, "DXF_LINE"},
    {"DXF_WIN_DOOR", ReadWinDoor, WriteWinDoor, kDxfWinDoor, "DXF_LINE"},
    {"DXF_BUILD_ELEM", ReadBuildElem, WriteBuildElem, kDxfBuildElem, nullptr},
    {"DXF_SPACE", ReadSpace, WriteSpace, kDxfSpace, nullptr},
    {nullptr, nullptr, nullptr, -1, nullptr},
};

// One schema object is shared by every DxfarchModel. Each model's constructor sets its message
// function, so the model made last decides where messages go.
APPobject0 dxfarchSchema = {nullptr, "DXFARCH", nullptr, nullptr, nullptr, kRows};

// Instances of exactly one type, in file order.
template <class T>
std::vector<T*> Exactly(STEPmodel* m, int type) {
  // The type is compared exactly. A DxfFace or DxfWinDoor extends DxfLine, yet neither is returned
  // for kDxfLine, so asking for kDxfLine yields only the centre lines.
  std::vector<T*> out;
  for (STEPheader* h = m->Inst(); h; h = h->NextHead())
    if (h->Type() == type) out.push_back(static_cast<T*>(h));
  return out;
}

// Keeps the current model and sets it back at the end of an archive operation.
struct CurrentModelScope {
  // Captures the current model when the scope starts. The destructor sets it back on every return
  // path, including the early return after a failed read.
  STEPmodel* kept = CurrentModel();
  ~CurrentModelScope() { CurrentModel(kept); }
};

}  // namespace

// ---- classes -----------------------------------------------------------------------------

DxfPoint::DxfPoint(STEPmodel* m) : STEPheader(m) {
  // Each constructor sets the type number and name of its row in kRows.
  Type(kDxfPoint);
  Id("DXF_POINT");
}
// Only the coordinates are kept; the point's number is not archived.
DxfPoint::DxfPoint(const PlanPoint& p, STEPmodel* m) : DxfPoint(m) {
  x = p.x;
  y = p.y;
}
// Owns the aggregate made here, which the destructor frees.
DxfSpaceList::DxfSpaceList(STEPmodel* m) : STEPheader(m), has_space_list(new STEPaggr) {
  Type(kDxfSpaceList);
  Id("DXF_SPACELIST");
}
DxfSpaceList::~DxfSpaceList() { FreeOwnList(has_space_list); }
DxfNode::DxfNode(STEPmodel* m) : STEPheader(m) {
  Type(kDxfNode);
  Id("DXF_NODE");
}
DxfFilter::DxfFilter(STEPmodel* m) : STEPheader(m), options(new STEPaggr) {
  Type(kDxfFilter);
  Id("DXF_FILTER");
}
DxfFilter::~DxfFilter() { FreeOwnList(options); }
DxfLine::DxfLine(STEPmodel* m) : STEPheader(m) {
  Type(kDxfLine);
  Id("DXF_LINE");
}
// Copies the line's equation, length, name, value and end coordinates. plan keeps the source line
// in memory only, since the writers do not write it.
void DxfLine::Fill(const PlanLine& l) {
  dx = l.dx;
  dy = l.dy;
  a = l.a;
  b = l.b;
  c = l.c;
  len = l.length;
  ident = l.name;
  thick = l.value;
  x0 = l.p0->x;
  y0 = l.p0->y;
  x1 = l.p1->x;
  y1 = l.p1->y;
  plan = &l;
}
DxfFace::DxfFace(STEPmodel* m) : DxfLine(m) {
  Type(kDxfFace);
  Id("DXF_FACE");
}
void DxfFace::Fill(const PlanFace& f) {
  DxfLine::Fill(f);
  cid = f.cid;
}
DxfWinDoor::DxfWinDoor(STEPmodel* m) : DxfLine(m) {
  Type(kDxfWinDoor);
  Id("DXF_WIN_DOOR");
}
// Any nonzero PlanWinDoor::window counts as a window. planFace keeps the opening's face, so that
// SaveArchive can set belong_to once every face has an instance.
void DxfWinDoor::Fill(const PlanWinDoor& w) {
  DxfLine::Fill(w);
  z0 = w.offset;
  h0 = w.height;
  win = w.window != 0;
  planFace = w.face;
}
DxfBuildElem::DxfBuildElem(STEPmodel* m) : STEPheader(m) {
  Type(kDxfBuildElem);
  Id("DXF_BUILD_ELEM");
}
DxfSpace::DxfSpace(STEPmodel* m) : STEPheader(m), has_face(new STEPaggr) {
  Type(kDxfSpace);
  Id("DXF_SPACE");
}
DxfSpace::~DxfSpace() { FreeOwnList(has_face); }

// The schema, with the caller's message function, is attached before PrepareHash is called.
DxfarchModel::DxfarchModel(StepMessageFn message) : STEPmodel(10) {
  dxfarchSchema.message = message;
  AppObj(&dxfarchSchema);
  PrepareHash();
}

// ---- save --------------------------------------------------------------------------------

bool SaveArchive(const PlanDocument& doc, const FilterSettings& filter, const std::filesystem::path& path,
                 const std::vector<PlanNode>* nodes) {
  // The caller's current model is current again when the save returns.
  CurrentModelScope scope;
  DxfarchModel model;
  model.Name(path.c_str());
  STEPmodel* m = &model;

  auto* f = new DxfFilter(m);
  // The options list holds the kFlagCount flags first, as reals, then seven reals in the order
  // below. LoadArchive reads them by position: with kFlagCount flags, the scale is entry
  // kFlagCount and delta is entry kFlagCount + 1.
  for (int i = 0; i < FilterSettings::kFlagCount; ++i) f->options->Append(static_cast<double>(filter.Flag(i)));
  // The scale the drawing was read with: loading reads it again at that scale.
  const double scale = doc.scale > 0 ? doc.scale : filter.scale;
  // This order must match the settings array in LoadArchive.
  for (double v : {scale, filter.delta, filter.floor, filter.height, filter.winOffset, filter.winHeight, filter.doorHeight})
    f->options->Append(v);

  // Map plan objects to the instances made for them, so that nodes, spaces and openings can refer
  // to what was archived. Lines of all kinds are keyed by address alone.
  std::unordered_map<const PlanPoint*, DxfPoint*> points;
  std::unordered_map<const void*, DxfLine*> lines;
  std::unordered_map<const BuildingElement*, DxfBuildElem*> elements;
  // All 256 buckets are walked, and every point in the table gets its own DxfPoint, whether or not
  // a line uses it.
  for (int b = 0; b < 256; ++b)
    for (const PlanPoint* p = doc.points.First(b); p; p = p->next) points[p] = new DxfPoint(*p, m);

  // Makes at most one instance per building element, shared by every face, opening and space that
  // refers to it; null gives a null reference. The construction test comes first, so an element
  // that is of both kinds is archived as construction.
  auto element = [&](BuildingElement* e) -> DxfBuildElem* {
    if (!e) return nullptr;
    DxfBuildElem*& d = elements[e];
    if (!d) {
      d = new DxfBuildElem(m);
      d->sfb = e->Sfb().c_str();
      d->ident = e->Name().c_str();
      d->has_type = e->IsKindOf(ConstructionElement::kType)  ? DxfBuildElem::kConstruction
                    : e->IsKindOf(CompletionElement::kType) ? DxfBuildElem::kCompletion
                                                            : DxfBuildElem::kUnknown;
    }
    return d;
  };
  // Only centre lines, faces and openings are archived. Drawing lines are dropped, because loading
  // imports the source drawing again and gets them from it.
  auto archiveLines = [&](const PlanLineList& list) {
    for (const PlanLine* l : list.Lines()) {
      if (l->kind == kCenterLine) {
        auto* d = new DxfLine(m);
        d->Fill(*l);
        lines[l] = d;
      } else if (l->kind == kFace) {
        auto* d = new DxfFace(m);
        d->Fill(*static_cast<const PlanFace*>(l));
        d->has_build_elem = element(static_cast<const PlanFace*>(l)->element);
        lines[l] = d;
      } else if (l->kind == kWinDoor) {
        auto* d = new DxfWinDoor(m);
        d->Fill(*static_cast<const PlanWinDoor*>(l));
        d->has_build_elem = element(static_cast<const PlanWinDoor*>(l)->element);
        lines[l] = d;
      }
    }
  };
  // The drawing list goes first, so that the lines map holds every centre line before the nodes
  // look theirs up. A node's line or point that has no instance becomes a null reference, and
  // loading skips that node.
  archiveLines(doc.drawing);
  if (nodes)
    for (const PlanNode& n : *nodes) {
      auto* d = new DxfNode(m);
      auto line = [&](const PlanLine* l) -> DxfLine* {
        auto it = lines.find(l);
        return it == lines.end() ? nullptr : it->second;
      };
      d->has_line0 = line(n.line0);
      d->has_line1 = line(n.line1);
      auto p = points.find(n.point);
      d->has_point = p == points.end() ? nullptr : p->second;
    }
  // Faces come after the nodes and before the spaces, which look their faces up in the map.
  archiveLines(doc.faces);

  auto* list = new DxfSpaceList(m);
  // LoadArchive finds the source drawing by this name: a basePath of /work/plan gives
  // /work/plan.dxf.
  list->file_name = doc.basePath + ".dxf";
  list->rotation = filter.orientation;
  for (const PlanSpace* s : doc.spaces.Spaces()) {
    auto* d = new DxfSpace(m);
    list->has_space_list->Append(d);
    d->name = s->name;
    d->has_type = s->type == 1 ? 1 : 0;
    d->has_floor = element(s->floorElement);
    d->has_ceiling = element(s->ceilingElement);
    // A face that has no instance is left out of the space.
    for (PlanFace* face : s->Faces()) {
      auto it = lines.find(face);
      if (it != lines.end()) d->has_face->Append(it->second);
    }
  }
  // This is a second pass. An opening may stand before its face in the faces list, so its face's
  // instance may not exist yet while the opening is archived.
  for (DxfWinDoor* w : Exactly<DxfWinDoor>(m, kDxfWinDoor)) {
    auto it = lines.find(w->planFace);
    if (w->planFace && it != lines.end()) w->belong_to = static_cast<DxfFace*>(it->second);
  }

  // The writer puts the file in place whole, with the mode of the file it replaces, and
  // names it in its header by its own name.
  return model.Write(path.c_str(), "") >= 0;
}

// ---- load --------------------------------------------------------------------------------

bool LoadArchive(PlanDocument& doc, FilterSettings& filter, STEPmodel* project,
                 const std::filesystem::path& path, const ArchiveHooks& hooks) {
  CurrentModelScope scope;
  DxfarchModel model;
  model.Name(path.c_str());
  STEPmodel* m = &model;
  // A failed read returns before the document or the filter is touched.
  if (m->Read(true) != 0) return false;

  // Only the first filter counts, and its entries are taken by position. A shorter list leaves the
  // remaining settings as they were; entries past kFlagCount + 7 are ignored.
  if (auto filters = Exactly<DxfFilter>(m, kDxfFilter); !filters.empty()) {
    int i = 0;
    double* settings[] = {&filter.scale, &filter.delta, &filter.floor, &filter.height,
                          &filter.winOffset, &filter.winHeight, &filter.doorHeight};
    for (STEPlist* n = filters.front()->options ? filters.front()->options->first : nullptr; n; n = n->next, ++i) {
      const double v = n->value.real;
      if (i < FilterSettings::kFlagCount) {
        // Flags are 0 or 1; anything else in a damaged archive counts as on.
        filter.Flag(i) = v != 0 ? 1 : 0;
      } else if (i < FilterSettings::kFlagCount + 7) {
        double& s = *settings[i - FilterSettings::kFlagCount];
        // A negative tolerance becomes 0. A scale of 0 or less keeps the scale already set: a
        // stored scale of 0 leaves filter.scale unchanged.
        if (&s == &filter.delta)
          s = v < 0 ? 0 : v;
        else if (&s == &filter.scale)
          s = v > 0 ? v : s;  // the extraction divides by the scale
        else
          s = v;
      }
    }
  }
  // The tolerance is set before the points go in, so archived points merge within the archived
  // tolerance.
  doc.points.delta = filter.delta;
  for (DxfPoint* p : Exactly<DxfPoint>(m, kDxfPoint)) doc.points.FindOrAdd(p->x, p->y);

  // The source drawing's name comes from the first space list. If the archive has no space list,
  // or its drawing is neither found nor located, source stays empty; then only the filter and the
  // points are loaded.
  std::string source;
  auto lists = Exactly<DxfSpaceList>(m, kDxfSpaceList);
  if (!lists.empty()) {
    source = lists.front()->file_name;
    filter.orientation = lists.front()->rotation;
    // A drawing that cannot be read is offered to the locate hook. Without that hook, source
    // becomes empty.
    if (::access(source.c_str(), R_OK) != 0) {
      char text[1200];
      // snprintf cuts a long name to fit the 1200-byte buffer.
      std::snprintf(text, sizeof text, "The original DXF-file file '%s' does not exist. Locate the file", source.c_str());
      if (hooks.message) hooks.message(text);
      source = hooks.locate ? hooks.locate(source) : std::string();
    }
  }
  if (!source.empty()) {
    // The base path is the name up to its last dot, with trailing blanks removed: /work/plan.dxf
    // gives /work/plan.
    std::string base = source;
    if (size_t dot = base.rfind('.'); dot != std::string::npos) base.erase(dot);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    doc.basePath = base;
    // The archived scale is set before the import, so the drawing is read again at the scale the
    // archive's lines were made at.
    doc.scale = filter.scale;
    ImportReport report;
    // A drawing that cannot be read is only reported. The archived lines, faces and spaces are
    // still rebuilt.
    if (ImportDrawing(source, doc, filter, hooks.status, &report) == 0 && hooks.message) {
      std::string text = "The drawing '" + source + "' of the archive cannot be read";
      for (const std::string& p : report.problems) text += "\n" + p;
      hooks.message(text);
    }
    // The unit is passed on whether or not the import succeeded.
    if (hooks.unit) *hooks.unit = report.unit;

    // One map takes archive instances to the plan objects made for them, whether centre lines,
    // building elements or faces, so each later step finds what an earlier step made.
    std::unordered_map<const STEPheader*, void*> map;
    // Only exact DXF_LINE instances are taken, which are the centre lines. A line that
    // AddCenterLine refuses is not mapped, and any node that names it is skipped.
    for (DxfLine* l : Exactly<DxfLine>(m, kDxfLine))
      if (PlanLine* c = doc.drawing.AddCenterLine(l->x0, l->y0, l->x1, l->y1, l->thick, kPenLightGreen)) {
        c->SetName(l->ident);
        map[l] = c;
      }
    // Nodes are rebuilt only when the caller asks for them. Each node needs both its lines and its
    // point, and the point is merged into the table again.
    if (hooks.nodes)
      for (DxfNode* n : Exactly<DxfNode>(m, kDxfNode)) {
        auto a = map.find(n->has_line0), b = map.find(n->has_line1);
        if (!n->has_line0 || !n->has_line1 || !n->has_point || a == map.end() || b == map.end()) continue;
        hooks.nodes->push_back({doc.points.FindOrAdd(n->has_point->x, n->has_point->y),
                                static_cast<PlanLine*>(a->second), static_cast<PlanLine*>(b->second)});
      }
    // Without a project no element is made, so every face, opening and space loads with null
    // elements. Any type other than construction, the unknown type included, makes a
    // CompletionElement.
    for (DxfBuildElem* e : Exactly<DxfBuildElem>(m, kDxfBuildElem)) {
      if (!project) break;
      BuildingElement* made = e->has_type == DxfBuildElem::kConstruction
                                  ? static_cast<BuildingElement*>(new ConstructionElement(project))
                                  : static_cast<BuildingElement*>(new CompletionElement(project));
      made->Sfb(e->sfb.c_str());
      made->Name(e->ident.c_str());
      map[e] = made;
    }
    auto elementOf = [&](const DxfBuildElem* e) -> BuildingElement* {
      auto it = e ? map.find(e) : map.end();
      return it == map.end() ? nullptr : static_cast<BuildingElement*>(it->second);
    };
    // Faces are rebuilt from their end coordinates, merged with the points already in the table. A
    // face that AddFace refuses is not mapped, so the openings and spaces that refer to it lose
    // that reference.
    for (DxfFace* f : Exactly<DxfFace>(m, kDxfFace)) {
      PlanFace* face = doc.faces.AddFace(doc.points.FindOrAdd(f->x0, f->y0), doc.points.FindOrAdd(f->x1, f->y1), f->thick,
                                         doc.spaces.normalPen);
      if (!face) continue;
      face->SetName(f->ident);
      face->SetCid(f->cid);
      face->element = elementOf(f->has_build_elem);
      map[f] = face;
    }
    // Openings come after faces, so that belong_to finds its face in the map. doc.ask decides what
    // happens to an opening that lands on an existing one.
    for (DxfWinDoor* w : Exactly<DxfWinDoor>(m, kDxfWinDoor)) {
      PlanWinDoor* wd = doc.faces.AddWinDoor(doc.points.FindOrAdd(w->x0, w->y0), doc.points.FindOrAdd(w->x1, w->y1),
                                             kPenWindoor, w->win ? 1 : 0, doc.ask);
      if (!wd) continue;
      wd->offset = w->z0;
      wd->height = w->h0;
      wd->SetName(w->ident);
      auto face = w->belong_to ? map.find(w->belong_to) : map.end();
      if (face != map.end()) wd->face = static_cast<PlanFace*>(face->second);
      wd->element = elementOf(w->has_build_elem);
    }
    // Every space list is read, not only the first. Face references that made no face are dropped,
    // and the centre is computed once the faces are in.
    for (DxfSpaceList* list : lists)
      for (STEPlist* n = list->has_space_list ? list->has_space_list->first : nullptr; n; n = n->next) {
        auto* s = static_cast<DxfSpace*>(n->value.inst);
        if (!s) continue;
        PlanSpace* space = doc.spaces.AddSpace(s->name, s->has_type == 1 ? 1 : 0);
        space->floorElement = elementOf(s->has_floor);
        space->ceilingElement = elementOf(s->has_ceiling);
        for (STEPlist* f = s->has_face ? s->has_face->first : nullptr; f; f = f->next) {
          auto it = f->value.inst ? map.find(f->value.inst) : map.end();
          if (it != map.end()) space->faces.Add(it->second);
        }
        PlanSpaceList::UpdateCentre(*space);
      }
    // The extents cover every point in the table: those of the drawing, of the archive and of the
    // nodes.
    doc.points.Extents(doc.extents[0], doc.extents[1], doc.extents[2], doc.extents[3]);
  }
  // Loading ends with the document unmodified, whatever the additions above set.
  doc.SetModified(false);
  return true;
}

}  // namespace cadora

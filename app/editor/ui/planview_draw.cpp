// Painting of a plan pane: grid, rooms, compass, markers, axes, the current object with its
// vertex hot spots and the 3D selection. Everything is drawn in window units (0.1 mm, y up)
// through the pane's projection; nothing is allocated per painting once the buffers have grown.
#include <QPaintEngine>
#include <QPainter>

#include <cmath>

#include "objectselection.h"
#include "planview.h"
#include "zanmdl/entities.h"

namespace vexo {

// Pen indices handed to the views' DrawingTools through Use. Here kBlue draws the rooms of visible
// buildings, kRed the current object, kYellowWide faces whose Check is positive, kSteelBlue inner
// shells, and kGreen the compass cross and the 3D selection.
enum Pen : int { kGreen = 0, kBlue = 1, kMagenta = 2, kRedWide = 3, kRed = 4, kGrey = 5, kYellowWide = 6, kSteelBlue = 7 };

namespace {
// The box between two corners in window units (QRect's inclusive corners would grow it by one).
QRectF Box(int x0, int y0, int x1, int y1) { return QRectF(QPointF(x0, y0), QPointF(x1, y1)).normalized(); }

// The types cast to EnclosingElement to reach the face that represents them, both in DrawFace's
// segment loop and in DrawObject.
bool IsElementType(int t) {
  return t == EnclosingElement::kType || t == Construction::kType || t == Wall::kType || t == Floor::kType ||
         t == Ceiling::kType || t == Windoor::kType || t == Hole::kType || t == PvArray::kType;
}
}  // namespace

// One painting: the painter already carries the window-unit transform.
class PaneDrawing {
 public:
  // Holds references only, so it lives for one painting. proj_ and kind_ are read straight from
  // the pane through friendship, and logicalClient is the device client already converted to
  // window units.
  PaneDrawing(PlanViews& views, CZanView& pane, QPainter& p, const QRectF& logicalClient, const vui::Mapping& mapping)
      : v_(views), pane_(pane), p_(p), client_(logicalClient), mapping_(mapping), proj_(pane.projection_),
        kind_(pane.kind_) {}

  void Run();
  void DrawObject(STEPheader* object, int pen, bool hotSpots);

 private:
  // A null vertex, or one without geometry, maps to window point (0, 0) rather than being skipped.
  QPoint Map(Vertex* v) const {
    int X = 0, Y = 0;
    if (v && v->has_geometry) proj_.Map(v->has_geometry->x, v->has_geometry->y, v->has_geometry->z, X, Y);
    return QPoint(X, Y);
  }
  QPoint Map(double x, double y, double z) const {
    int X, Y;
    proj_.Map(x, y, z, X, Y);
    return QPoint(X, Y);
  }
  void Use(int pen) { p_.setPen(v_.tools().pen(pen)); }
  // The client's bottom edge in window units (y up, so the most negative y).
  int Bottom() const { return static_cast<int>(client_.top()); }
  void DrawGrid();
  void DrawCompass(double angle);
  void DrawMarker(int i);
  void DrawAxes();
  void DrawRoom(Space* space, bool inserted, bool hotSpots, int pen);
  void DrawFaceMarked(Face* face, Face* inner, bool inserted, bool hotSpots, int pen);
  void DrawFace(Face* face, Face* inner, bool inserted, bool hotSpots, int pen);
  void DrawSelection(bool vertexMarks);
  void AddHotSpot(Vertex* v, QPoint at);
  // Draws only the first n points of the shared buffer; points beyond n may be left over from an
  // earlier, longer face.
  void Polyline(int n) { p_.drawPolyline(buf_.data(), n); }

  PlanViews& v_;
  CZanView& pane_;
  QPainter& p_;
  QRectF client_;
  const vui::Mapping& mapping_;
  const plan::Projection& proj_;
  int kind_;
  // One buffer per thread, shared by every PaneDrawing and never shrunk, so no allocation happens
  // once the largest face has been drawn.
  static thread_local std::vector<QPoint> buf_;
};

thread_local std::vector<QPoint> PaneDrawing::buf_;

// A vertex already recorded, or a point inside an existing box, adds nothing, so a corner shared
// by several faces gives one hot spot. The box spans ±10 units, so point (100, 50) gives corners
// (90, 40) and (110, 60).
void PaneDrawing::AddHotSpot(Vertex* v, QPoint at) {
  for (const CZanView::HotSpot& h : pane_.hotSpots_)
    if (h.vertex == v || h.box.contains(at)) return;
  pane_.hotSpots_.push_back({v, QRect(QPoint(at.x() - 10, at.y() - 10), QPoint(at.x() + 10, at.y() + 10))});
}

// Layers are painted in order so later ones sit on top: grid, rooms, compass, markers, axes,
// current object, 3D selection, then hot-spot squares. With no model, a locked model or no
// buildings it returns before clearing, so the previous hot spots stay.
void PaneDrawing::Run() {
  EditorFrame* frame = v_.frame();
  STEPmodel* model = frame ? frame->Model() : nullptr;
  if (!model || model->Locked() || frame->Buildings().empty()) return;
  // Refilled by DrawFace during this painting, so HotSpotAt acts on what is shown now.
  pane_.hotSpots_.clear();
  p_.setBrush(Qt::NoBrush);
  p_.setRenderHint(QPainter::Antialiasing, false);

  Use(kGrey);
  DrawGrid();

  double angle = 0;
  bool first = true;
  for (Building* b : frame->Buildings()) {
    // The compass takes the rotation of the last building flagged current, or of the first
    // building when none is, even if that building is hidden.
    if (first || b->current) angle = b->rotation;
    first = false;
    if (b->hide_view) continue;
    for (STEPlist* n = b->composed_of ? b->composed_of->first : nullptr; n; n = n->next) {
      STEPheader* h = n->value.inst;
      // Rooms are drawn as inserted, so their faces also draw their windows, doors and other
      // elements, but they get no hot spots.
      if (h && (h->Type() == Room::kType || h->Type() == Space::kType || h->Type() == Ground::kType))
        DrawRoom(static_cast<Space*>(h), true, false, kBlue);
    }
  }
  if (kind_ == plan::kXY) DrawCompass(angle);
  // Set once for all three markers, because DrawMarker sets no pen itself.
  Use(kMagenta);
  for (int i = 0; i < 3; ++i) DrawMarker(i);
  DrawAxes();
  // The current object is drawn after the rooms, so its red outline covers their blue.
  if (STEPheader* current = frame->CurrentObject()) DrawObject(current, kRed, true);
  if (kind_ == plan::kXYZ) DrawSelection(true);
  // Hot spots show as inverted squares.
  p_.save();
  p_.setPen(Qt::NoPen);
  p_.setBrush(Qt::white);
  // Difference mode with a white brush inverts what lies beneath; without blend modes the squares
  // are drawn plain white.
  if (p_.paintEngine() && p_.paintEngine()->hasFeature(QPaintEngine::BlendModes))
    p_.setCompositionMode(QPainter::CompositionMode_Difference);
  for (const CZanView::HotSpot& h : pane_.hotSpots_)
    p_.drawRect(Box(h.box.left(), h.box.top(), h.box.right(), h.box.bottom()));
  p_.restore();
}

// The 3D pane draws lines in the z = 0 plane over GridRange3D. The 1e-9 lets the last line through
// when summed steps round just past the end.
void PaneDrawing::DrawGrid() {
  const plan::ViewState& s = v_.state();
  const double g = s.grid;
  // A grid under 0.001 counts as off; this also stops the 3D loops from taking near-zero steps.
  if (g < 0.001) return;
  if (kind_ == plan::kXYZ) {
    if (s.ExtentsEmpty()) return;
    const plan::GridRange r = plan::GridRange3D(s);
    for (double x = r.x0; x <= r.x1 + 1e-9; x += g) p_.drawLine(Map(x, r.y0, 0), Map(x, r.y1, 0));
    for (double y = r.y0; y <= r.y1 + 1e-9; y += g) p_.drawLine(Map(r.x0, y, 0), Map(r.x1, y, 0));
    return;
  }
  const QPoint o = Map(0, 0, 0);
  // A flat pane measures one grid step in window units from the projections of the origin and of
  // (g, g) in its two axes.
  const QPoint c = kind_ == plan::kXZ ? Map(g, 0, g) : kind_ == plan::kYZ ? Map(0, g, g) : Map(g, g, 0);
  const int dx = std::abs(c.x() - o.x()), dy = std::abs(c.y() - o.y());
  // A step that projects to under one window unit truncates to zero; returning here keeps the
  // loops below from never ending.
  if (dx == 0 || dy == 0) return;
  const int W = static_cast<int>(client_.right()), H = Bottom();
  for (int x = plan::GridStart(o.x(), dx); x < W; x += dx) p_.drawLine(x, 0, x, H);
  // Because y is up, H is negative and the loop steps y downward; lines span window x 0 to W.
  for (int y = plan::GridStart(o.y(), dy); y > H; y -= dy) p_.drawLine(0, y, W, y);
}

// For R = 1000 and B = -800, the circle's box runs x 916 to 980 and y -780 to -716, with its
// centre at (948, -748); CompassNeedle gives the needle's end.
void PaneDrawing::DrawCompass(double angle) {
  const int R = static_cast<int>(client_.right()), B = Bottom();
  const QRectF box = Box(R - 84, B + 84, R - 20, B + 20);
  const int cx = R - 52, cy = B + 52;
  Use(kMagenta);
  p_.drawEllipse(box);
  Use(kGreen);
  p_.drawLine(R - 84, cy, R - 20, cy);
  p_.drawLine(cx, B + 84, cx, B + 20);
  int ex, ey;
  plan::CompassNeedle(angle, cx, cy, ex, ey);
  Use(kRedWide);
  p_.drawLine(cx, cy, ex, ey);
}

// The eye is a circle, the view point a square and the third marker a cross, each about 30 units
// across. The smaller 20-unit box stored for dragging is stored even when the marker lies off the
// client.
void PaneDrawing::DrawMarker(int i) {
  const plan::Point& m = v_.state().marker[i];
  const QPoint c = Map(m.x, m.y, m.z);
  const int X = c.x(), Y = c.y();
  if (i == plan::kEye) p_.drawEllipse(Box(X - 15, Y - 15, X + 15, Y + 15));
  else if (i == plan::kViewPoint) p_.drawRect(Box(X - 15, Y - 15, X + 15, Y + 15));
  else {
    p_.drawLine(X - 15, Y - 15, X + 16, Y + 16);
    p_.drawLine(X - 15, Y + 15, X + 16, Y - 16);
  }
  pane_.markers_[i] = QRect(QPoint(X - 10, Y - 10), QPoint(X + 10, Y + 10));
}

void PaneDrawing::DrawAxes() {
  static const char* const labels[3] = {"X", "Y", "Z"};
  // Leaves out the axis along a flat pane's line of sight: y for XZ, x for YZ, z for XY. The 3D
  // pane uses -1 and so draws all three axes, each half a grid step long.
  const int skip = kind_ == plan::kXZ ? 1 : kind_ == plan::kYZ ? 0 : kind_ == plan::kXY ? 2 : -1;
  const double h = v_.state().grid / 2;
  const QPoint o = Map(0, 0, 0);
  const QFontMetrics fm = p_.fontMetrics();
  // Text sizes come in device pixels; the labels are placed in window units.
  const double toUnitsX = 254.0 / std::max(1, p_.device()->logicalDpiX());
  const double toUnitsY = 254.0 / std::max(1, p_.device()->logicalDpiY());
  for (int i = 0; i < 3; ++i) {
    if (i == skip) continue;
    const QPoint e = Map(i == 0 ? h : 0, i == 1 ? h : 0, i == 2 ? h : 0);
    Use(kRedWide);
    p_.drawLine(o, e);
    const QString label = QString::fromLatin1(labels[i]);
    const int cx = static_cast<int>(fm.horizontalAdvance(label) * toUnitsX);
    const int cy = static_cast<int>(fm.height() * toUnitsY);
    QPoint at = e;
    // Labels on horizontal axes are raised half a text height; other labels are centred and set a
    // full height above the tip. In 3D only the Z label moves.
    const bool horizontal = kind_ == plan::kXZ ? i == 0 : kind_ == plan::kYZ ? i == 1 : kind_ == plan::kXY ? i == 0 : i != 2;
    if (kind_ == plan::kXYZ) at = i == 2 ? QPoint(e.x() - cx / 2, e.y() + cy) : e;
    else at = horizontal ? QPoint(e.x(), e.y() + cy / 2) : QPoint(e.x() - cx / 2, e.y() + cy);
    mapping_.drawText(p_, at, label);
  }
}

// With inner shells shown, the room's shell faces are drawn first in steel blue. Each outer face
// is then paired with its shell_face, so DrawFace can draw opening reveals onto it.
void PaneDrawing::DrawRoom(Space* space, bool inserted, bool hotSpots, int pen) {
  if (!space) return;
  if (space->Type() == Room::kType && static_cast<Room*>(space)->hide_view) return;
  Cell* cell = space->represented_by_cell;
  if (!cell) return;
  Room* room = space->Type() == Room::kType ? static_cast<Room*>(space) : nullptr;
  Cell* shell = room && v_.drawInnerShell() ? room->has_inner_shell : nullptr;
  if (shell) {
    for (STEPlist* n = shell->bounded_by ? shell->bounded_by->first : nullptr; n; n = n->next)
      if (auto* s = static_cast<FaceSide*>(n->value.inst); s && s->has_face)
        DrawFaceMarked(s->has_face, nullptr, false, false, kSteelBlue);
  }
  for (STEPlist* n = cell->bounded_by ? cell->bounded_by->first : nullptr; n; n = n->next) {
    auto* s = static_cast<FaceSide*>(n->value.inst);
    if (!s || !s->has_face) continue;
    DrawFaceMarked(s->has_face, shell ? s->shell_face : nullptr, inserted, hotSpots, pen);
  }
}

void PaneDrawing::DrawFaceMarked(Face* face, Face* inner, bool inserted, bool hotSpots, int pen) {
  // A face whose Check is positive is drawn wide yellow, whatever pen the caller passed.
  DrawFace(face, inner, inserted, hotSpots, face->Check() > 0 ? kYellowWide : pen);
}

void PaneDrawing::DrawFace(Face* face, Face* inner, bool inserted, bool hotSpots, int pen) {
  Use(pen);
  const std::vector<Vertex*>& loop = face->loop;
  const int n = static_cast<int>(loop.size());
  if (n > 0) {
    if (static_cast<int>(buf_.size()) < n + 1) buf_.resize(n + 1);
    // The loop is closed by starting at the last vertex: a triangle a, b, c fills the buffer as c,
    // a, b, c.
    buf_[0] = Map(loop[n - 1]);
    for (int i = 0; i < n; ++i) {
      buf_[i + 1] = Map(loop[i]);
      if (hotSpots) AddHotSpot(loop[i], buf_[i + 1]);
    }
    Polyline(n + 1);
  } else {
    Use(kGrey);
    for (STEPlist* e = face->has_edge ? face->has_edge->first : nullptr; e; e = e->next) {
      auto* edge = static_cast<Edge*>(e->value.inst);
      if (!edge || !edge->FirstVertex() || !edge->SecondVertex()) continue;
      p_.drawLine(Map(edge->FirstVertex()), Map(edge->SecondVertex()));
    }
    Use(pen);
  }
  EnclosingElement* element = face->represented_element;
  // Only an element that points back to this face counts as its own.
  if (!element || element->represented_by != face) element = nullptr;
  // Elements are drawn only for inserted faces, so a current object drawn alone shows its outline
  // only.
  if (!inserted || !element || !element->includes_segments) return;
  for (STEPlist* k = element->includes_segments->first; k; k = k->next) {
    STEPheader* h = k->value.inst;
    if (!h || !IsElementType(h->Type())) continue;
    Face* f = static_cast<EnclosingElement*>(h)->represented_by;
    if (!f) continue;
    DrawFaceMarked(f, nullptr, false, false, pen);
    // Restored because DrawFaceMarked may have switched to yellow or grey.
    Use(pen);
    if (!inner || h->Type() == PvArray::kType || inner->loop.empty()) continue;
    // The reveal: the element's outline projected onto the inner face, joined to the outline.
    Vector nrm = inner->normal;
    const double len = std::sqrt(nrm.Dot(nrm));
    if (len <= 0) continue;
    nrm *= 1.0 / len;
    Vertex* p0 = inner->loop[0];
    const double d0 = nrm.x * p0->X() + nrm.y * p0->Y() + nrm.z * p0->Z();
    const int m = static_cast<int>(f->loop.size());
    if (m == 0) continue;
    if (static_cast<int>(buf_.size()) < m + 1) buf_.resize(m + 1);
    auto project = [&](Vertex* v) {
      const double t = nrm.x * v->X() + nrm.y * v->Y() + nrm.z * v->Z() - d0;
      return Map(v->X() - t * nrm.x, v->Y() - t * nrm.y, v->Z() - t * nrm.z);
    };
    // The projected outline is closed the same way, and each vertex is joined to its projection.
    buf_[0] = project(f->loop[m - 1]);
    for (int i = 0; i < m; ++i) {
      buf_[i + 1] = project(f->loop[i]);
      p_.drawLine(Map(f->loop[i]), buf_[i + 1]);
    }
    Polyline(m + 1);
  }
}

// Only faces and elements receive hot spots. Zones and buildings draw their rooms and spaces, but
// not grounds; a finish draws the room represented by the cell its face side bounds.
void PaneDrawing::DrawObject(STEPheader* object, int pen, bool hotSpots) {
  if (!object) return;
  const int t = object->Type();
  if (t == Room::kType || t == Space::kType || t == Ground::kType) {
    DrawRoom(static_cast<Space*>(object), false, false, pen);
  } else if (t == Face::kType) {
    DrawFaceMarked(static_cast<Face*>(object), nullptr, false, hotSpots, pen);
  } else if (IsElementType(t)) {
    if (Face* f = static_cast<EnclosingElement*>(object)->represented_by) DrawFaceMarked(f, nullptr, false, hotSpots, pen);
  } else if (t == ThermalZone::kType || t == Building::kType) {
    STEPaggr* rooms = t == Building::kType ? static_cast<Building*>(object)->composed_of
                                           : static_cast<ThermalZone*>(object)->composed_of;
    for (STEPlist* n = rooms ? rooms->first : nullptr; n; n = n->next)
      if (STEPheader* h = n->value.inst; h && (h->Type() == Room::kType || h->Type() == Space::kType))
        DrawRoom(static_cast<Space*>(h), false, false, pen);
  } else if (t == Finish::kType) {
    FaceSide* side = static_cast<Finish*>(object)->represented_by;
    Cell* cell = side ? side->faces_cell : nullptr;
    if (cell) DrawRoom(cell->Represents(), false, false, pen);
  }
}

void PaneDrawing::DrawSelection(bool vertexMarks) {
  EditorFrame* frame = v_.frame();
  Use(kGreen);
  for (Edge* e : frame->SelectedEdges())
    if (e && e->FirstVertex() && e->SecondVertex()) p_.drawLine(Map(e->FirstVertex()), Map(e->SecondVertex()));
  if (!vertexMarks) return;
  for (Vertex* v : frame->SelectedVertices()) {
    const QPoint c = Map(v);
    // Each selected vertex is marked by a 30-unit square around it.
    p_.drawRect(Box(c.x() - 15, c.y() - 15, c.x() + 15, c.y() + 15));
  }
}

// Builds a LoMetric mapping for the device, so one window unit is 0.1 mm at its dpi. The mapping
// is applied inside save and restore, so the caller's painter state comes back. A pane not yet
// made paints nothing.
void PlanViews::paint(QPainter& painter, int kind, const QRectF& deviceClient, QPointF origin) {
  CZanView* pane = panes_[kind];
  if (!pane) return;
  const vui::Mapping mapping = vui::Mapping::forDevice(vui::MappingMode::LoMetric, *painter.device(), origin);
  painter.save();
  mapping.apply(painter);
  PaneDrawing d(*this, *pane, painter, mapping.toLogical(deviceClient), mapping);
  d.Run();
  painter.restore();
}

}  // namespace vexo

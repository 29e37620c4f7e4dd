/*
 * Shows a plan at a chosen scale in a scroll area and turns mouse input into picks, bands and node
 * drags. Plan metres become logical units of 0.1 mm through the frame's scale and the plan
 * extents, and logical units become device pixels through a LoMetric mapping whose origin is the
 * scroll position, where scroll bar values are pixels. Draw paints the grid, lines, space labels,
 * selection, current line and frame nodes, and stores each node's hit region, so the mouse
 * handlers test against the last paint. A left press takes a node for dragging or starts a rubber
 * band; the release drops or clicks the node, keeps a band, or picks the nearest line. Scale,
 * grid, nodes and drag state live in the frame and are shared with its other panes.
 */
#include "view.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPixmap>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "app.h"
#include "cadora/filter.h"
#include "document.h"
#include "frames.h"
#include "platform/text.h"
#include "zanmdl/entities.h"
#include "zandb5/zandb.h"

namespace cadora {

namespace {

// Any pen code not listed falls through to black.
QColor PenColour(int pen) {
  switch (pen) {
    case kPenGreen: return QColor(51, 153, 51);
    case kPenBlue: return QColor(51, 51, 153);
    case kPenLightGreen: return QColor(51, 255, 51);
    case kPenRed: return QColor(255, 0, 51);
    case kPenGrey: return QColor(204, 204, 204);
    case kPenSelected: return QColor(255, 0, 255);
    default: return QColor(0, 0, 0);
  }
}

// Width 0 makes a Qt cosmetic pen: one device pixel wide whatever the mapping's scale.
QPen CosmeticPen(int pen) {
  QPen p(PenColour(pen));
  p.setWidth(0);
  return p;
}

std::string ElementName(const BuildingElement* e) { return e->Name().c_str(); }

// Logical units of 0.1 mm per device pixel.
double UnitsPerPixel(double dpi) { return 254.0 / dpi; }

}  // namespace

DxfView::DxfView(DxfDoc* doc, ChildFrame* frame, QWidget* parent)
    : QAbstractScrollArea(parent), doc_(doc), frame_(frame) {
  setObjectName(QStringLiteral("planView"));
  viewport()->setMouseTracking(true);
  setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  QPalette pal = viewport()->palette();
  pal.setColor(QPalette::Base, Qt::white);
  viewport()->setPalette(pal);
  // The components database window posts the chosen element here.
  endpoint_ = new vui::MessageEndpoint(this);
  // The message's WParam carries the kind of item chosen and its LParam a pointer to the chosen
  // entity.
  endpoint_->on(zandb::RegisteredMessages().selectedConstructionType, [this](plat::WParam w, plat::LParam l) {
    OnSelectedConstructionType(static_cast<unsigned long>(w), reinterpret_cast<STEPheader*>(l));
    return plat::LResult(0);
  });
}

plat::WindowHandle DxfView::handle() const { return endpoint_->handle(); }

const QCursor& DxfView::ModelCursor() {
  // Built once on first use and shared by every view; the hotspot (1, 1) is the arrow's tip.
  static const QCursor cursor = [] {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // An arrow, and below it the plan of a room with a door gap.
    const QPointF arrow[] = {{1, 1}, {1, 17}, {5, 13}, {8, 20}, {10.5, 19}, {7.5, 12}, {13, 12}};
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    p.drawPolygon(arrow, 7);
    QPen wall(Qt::black, 2);
    p.setPen(wall);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({{22, 20}, {15, 20}, {15, 30}, {30, 30}, {30, 20}, {27, 20}}));
    p.end();
    return QCursor(pm, 1, 1);
  }();
  return cursor;
}

void DxfView::setMode(int mode) {
  mode_ = mode;
  viewport()->setCursor(mode == kDrawingView ? QCursor(Qt::CrossCursor) : ModelCursor());
}

void DxfView::SetBand(QRect logical) {
  bandLogical_ = logical.normalized();
  bandValid_ = true;
}

// Must run before a line is freed, so that neither Draw nor a command reaches it through current_
// or the selection.
void DxfView::ForgetLine(const PlanLine* line) {
  if (current_ == line) current_ = nullptr;
  selection_.Remove(line);
}

// The plan's top-left corner (e[0], e[3]) lands at (kMargin, -kMargin), and y grows upward. With
// scale 0.01, e[0] = 0 and e[3] = 4, the point (2, 0) gives (300, -500).
QPoint DxfView::ToLogical(double x, double y) const {
  const double s = frame_->scale;
  const double* e = doc_->plan.extents;
  return QPoint(static_cast<int>((x - e[0]) / s + kMargin), static_cast<int>((y - e[3]) / s - kMargin));
}

void DxfView::ToPlan(QPoint l, double& x, double& y) const {
  const double s = frame_->scale;
  const double* e = doc_->plan.extents;
  x = (l.x() - kMargin) * s + e[0];
  y = (l.y() + kMargin) * s + e[3];
}

void DxfView::UpdateScrollSizes() {
  const double s = frame_->scale;
  const double* e = doc_->plan.extents;
  int w = 2 * kMargin, h = 2 * kMargin;
  // Empty extents (max below min) leave a 200 by 200 unit area of margins only.
  if (e[2] >= e[0] && e[3] >= e[1]) {
    w = static_cast<int>((e[2] - e[0]) / s + 2 * kMargin);
    h = static_cast<int>((e[3] - e[1]) / s + 2 * kMargin);
  }
  doc_->scrollWidth = w;
  doc_->scrollHeight = h;
  const double ux = UnitsPerPixel(viewport()->logicalDpiX()), uy = UnitsPerPixel(viewport()->logicalDpiY());
  // Logical size to pixels: at 96 dpi, w = 1200 gives ceil(1200 / 2.646) = 454 pixels; the range
  // is what is left beyond the viewport, never below 0.
  const int pw = static_cast<int>(std::ceil(w / ux)), ph = static_cast<int>(std::ceil(h / uy));
  const QSize vs = viewport()->size();
  horizontalScrollBar()->setRange(0, std::max(0, pw - vs.width()));
  horizontalScrollBar()->setPageStep(vs.width());
  horizontalScrollBar()->setSingleStep(std::max(1, pw / 100));
  verticalScrollBar()->setRange(0, std::max(0, ph - vs.height()));
  verticalScrollBar()->setPageStep(vs.height());
  verticalScrollBar()->setSingleStep(std::max(1, ph / 100));
}

double DxfView::FitScale(double x0, double y0, double x1, double y1) {
  // Side effect: the frame's scale is left at 1 and the scroll sizes are recomputed for it;
  // callers overwrite the scale with the result.
  frame_->scale = 1.0;
  UpdateScrollSizes();
  // At one metre per unit the rectangle's logical size is its size in metres; kept unrounded,
  // since rounding a plan of a few metres to whole units would miss the fit by a tenth.
  const double* e = doc_->plan.extents;
  const QPointF l1((x0 - e[0]) + kMargin, (y0 - e[3]) - kMargin), l2((x1 - e[0]) + kMargin, (y1 - e[3]) - kMargin);
  // The client area less a scroll bar each way, so that the fit holds with both bars shown.
  const int sbx = verticalScrollBar()->isVisible() ? 0 : style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const int sby = horizontalScrollBar()->isVisible() ? 0 : style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // c is the logical bottom-right of the usable client area; y is up, so c.y() is negative.
  const QPoint c = logicalOf(QPoint(viewport()->width() - sbx, viewport()->height() - sby));
  const double cw = c.x(), ch = c.y();
  // Metres per logical unit that fit both ways. The height terms are both negative, so their ratio
  // is positive. A 10 by 4 m plan in a client area of 2000 by -1200 gives max(10/1900, -4/-1100) =
  // 0.00526.
  return std::max((l2.x() - l1.x()) / (cw - kMargin), (l1.y() - l2.y()) / (ch + kMargin));
}

void DxfView::AutoScale() {
  const double* e = doc_->plan.extents;
  if (e[2] < e[0] || e[3] < e[1]) {
    frame_->scale = 1.0;
    return;
  }
  // The 0.001 floor keeps a tiny or degenerate plan from yielding a zero or near-zero scale.
  frame_->scale = std::max(FitScale(e[0], e[1], e[2], e[3]), 0.001);
}

void DxfView::ZoomToBand() {
  const QRect r = bandLogical_;
  double xs[4], ys[4];
  const QPoint corners[4] = {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()};
  for (int i = 0; i < 4; ++i) ToPlan(corners[i], xs[i], ys[i]);
  const double* e = doc_->plan.extents;
  // The band's plan box is clamped so it starts no further right than the plan's right edge and
  // ends no further left than its left edge, and likewise in y.
  const double x0 = std::min(*std::min_element(xs, xs + 4), e[2]);
  const double x1 = std::max(*std::max_element(xs, xs + 4), e[0]);
  const double y0 = std::min(*std::min_element(ys, ys + 4), e[3]);
  const double y1 = std::max(*std::max_element(ys, ys + 4), e[1]);
  const double s = std::max(FitScale(x0, y0, x1, y1), 0.001);
  frame_->scale = s;
  // The band's top-left at the new scale becomes the scroll target and is pushed with the scale
  // onto the document's zoom stack.
  const QPoint pos = ToLogical(x0, y1);
  doc_->zoom.Push({pos.x(), pos.y(), s});
  bandValid_ = false;
  frame_->RefreshPanes(&pos);
}

QPoint DxfView::scrollPosition() const {
  const double ux = UnitsPerPixel(viewport()->logicalDpiX()), uy = UnitsPerPixel(viewport()->logicalDpiY());
  // Scroll bar pixels become logical units, with y negated so the position is never above 0 for a
  // y-up plan.
  return QPoint(static_cast<int>(horizontalScrollBar()->value() * ux), -static_cast<int>(verticalScrollBar()->value() * uy));
}

void DxfView::scrollToPosition(QPoint logical) {
  const double ux = UnitsPerPixel(viewport()->logicalDpiX()), uy = UnitsPerPixel(viewport()->logicalDpiY());
  horizontalScrollBar()->setValue(static_cast<int>(logical.x() / ux));
  // The inverse of scrollPosition: logical y -264 at 96 dpi sets the vertical bar to 100.
  verticalScrollBar()->setValue(static_cast<int>(-logical.y() / uy));
}

vui::Mapping DxfView::mapping(const QPaintDevice& device) const {
  const QPoint pos = scrollPosition();
  return vui::Mapping::forDevice(vui::MappingMode::LoMetric, device, QPointF(0, 0), QPointF(pos));
}

QPoint DxfView::logicalOf(QPoint device) const {
  return mapping(*viewport()).toLogical(QPointF(device)).toPoint();
}

const PlanLineList& DxfView::list() const { return mode_ == kDrawingView ? doc_->plan.drawing : doc_->plan.faces; }

QPen DxfView::penOf(const PlanLine& line) const {
  if (line.kind == kWinDoor) {
    QPen p(Qt::black);
    p.setWidthF(10);  // logical units
    return p;
  }
  return CosmeticPen(line.pen);
}

bool DxfView::isSelected(const PlanLine* line) const { return const_cast<ObjectMap&>(selection_).Find(line) != nullptr; }

void DxfView::Draw(QPainter& p, const vui::Mapping& m, const QRectF& client) {
  m.apply(p);
  const double left = client.left(), right = client.right();
  // With y up, the top is the larger of the two y values whatever order the rectangle has them in.
  const double top = std::max(client.top(), client.bottom()), bottom = std::min(client.top(), client.bottom());
  // Grid, and with it the north arrow: only when a grid step is at least one unit.
  const double g = frame_->grid;
  const QPoint o = ToLogical(0, 0), q = ToLogical(g, g);
  const int dx = q.x() - o.x(), dy = q.y() - o.y();
  // A grid step under one logical unit would draw lines on every unit, so neither grid nor north
  // arrow is drawn then.
  if (dx > 0 && dy > 0) {
    p.setPen(CosmeticPen(kPenGrey));
    // Lines from the remainder of the origin, every step across the client area.
    for (double x = o.x() % dx + std::floor((left - o.x() % dx) / dx) * dx; x < right; x += dx)
      p.drawLine(QPointF(x, top), QPointF(x, bottom));
    // Mirrors the x loop: starts at or above the top edge and steps downward while above the
    // bottom.
    for (double y = o.y() % dy + std::ceil((top - o.y() % dy) / dy) * dy; y > bottom; y -= dy)
      p.drawLine(QPointF(left, y), QPointF(right, y));
    // The arrow stands 50 units (5 mm) in from the bottom-right corner of the client area.
    if (mode_ == kDrawingView) NorthArrow(p, right - 50, bottom + 50);
  }
  auto drawLine = [&](const PlanLine& l, const QPen& pen) {
    // A line missing either end point is skipped, not drawn half.
    if (!l.p0 || !l.p1) return;
    p.setPen(pen);
    p.drawLine(ToLogical(l.p0->x, l.p0->y), ToLogical(l.p1->x, l.p1->y));
  };
  for (const PlanLine* l : list().Lines()) drawLine(*l, penOf(*l));
  if (mode_ == kDrawingView) {
    for (const auto& e : selection_.Entries()) drawLine(*static_cast<const PlanLine*>(e.key), CosmeticPen(kPenSelected));
  } else {
    PlanSpaceList& spaces = doc_->plan.spaces;
    const QFontMetricsF fm(p.font(), p.device());
    const double ux = UnitsPerPixel(p.device()->logicalDpiX()), uy = UnitsPerPixel(p.device()->logicalDpiY());
    for (PlanSpace* s : spaces.Spaces()) {
      if (s->faces.Count() == 0) continue;
      const QString name = QString::fromLatin1(s->name.c_str());
      const QPoint c = ToLogical(s->centreX, s->centreY);
      // Font metrics are in device pixels; multiplying by units per pixel gives the label's size
      // in logical units for the space's label rectangle.
      const int w = static_cast<int>(fm.horizontalAdvance(name) * ux), h = static_cast<int>(fm.height() * uy);
      s->SetLabelRect(c.x() - w / 2, c.y() + h / 2, c.x() + w / 2, c.y() - h / 2);
      const bool current = s == spaces.Current();
      if (current)
        for (PlanFace* f : s->Faces()) {
          // The pen is set on the face itself and stays set; ClickAt puts every face back to the
          // normal pen when another space becomes current.
          f->pen = kPenLightGreen;
          drawLine(*f, CosmeticPen(kPenLightGreen));
        }
      p.save();
      // Text is drawn in device coordinates so it keeps its pixel size at any zoom; the box
      // corners are mapped through m by hand.
      p.resetTransform();
      const QRectF box(m.toDevice(QPointF(c.x() - w / 2, c.y() + h / 2)), m.toDevice(QPointF(c.x() + w / 2, c.y() - h / 2)));
      p.fillRect(box, current ? Qt::black : Qt::white);
      p.setPen(current ? Qt::white : Qt::black);
      p.drawText(box, Qt::AlignCenter, name);
      p.restore();
    }
  }
  // In the model view the selection is drawn after the labels, and the current line after that, so
  // red lies on top.
  for (const auto& e : selection_.Entries())
    if (mode_ != kDrawingView) drawLine(*static_cast<const PlanLine*>(e.key), CosmeticPen(kPenSelected));
  if (current_) drawLine(*current_, CosmeticPen(kPenRed));
  // Nodes of the frame: black, red when current, blue when selected; a dragged one where the
  // mouse has it.
  for (FrameNode& n : frame_->nodes) {
    if (!n.point) continue;
    const QPoint at = &n == frame_->dragged ? frame_->dragAt : ToLogical(n.point->x, n.point->y);
    // The hit region is a 20 by 21 box around the 20 by 20 square, rebuilt on each paint; clicks
    // and drags test this stored region.
    n.region = QRect(QPoint(at.x() - 9, at.y() - 11), QPoint(at.x() + 11, at.y() + 10));
    const QColor fill = n.selected ? QColor(0, 0, 255) : (&n == frame_->currentNode ? QColor(255, 0, 0) : QColor(0, 0, 0));
    p.fillRect(QRectF(at.x() - 10, at.y() - 10, 20, 20), fill);
  }
}

void DxfView::NorthArrow(QPainter& p, double a, double b) {
  // Direction (sin t, cos t) with t = -orientation. At orientation 0 the tip is 50 units straight
  // up and the head's barbs sit 30 up and 10 to either side.
  const double t = DegToRad(-TheFilter().orientation), s = std::sin(t), c = std::cos(t);
  p.setPen(CosmeticPen(kPenRed));
  QPainterPath n;
  // An N of width 20 and height 40 centred on (a, b).
  n.moveTo(a + 10, b + 20);
  n.lineTo(a + 10, b - 20);
  n.lineTo(a - 10, b + 20);
  n.lineTo(a - 10, b - 20);
  p.drawPath(n);
  const QPointF tip(a + 50 * s, b + 50 * c);
  p.drawLine(QPointF(a - 40 * s, b - 40 * c), tip);
  const QPointF head[] = {tip, {a + 10 * c + 30 * s, b - 10 * s + 30 * c}, {a - 10 * c + 30 * s, b + 10 * s + 30 * c}, tip};
  p.drawPolyline(head, 4);
}

void DxfView::paintEvent(QPaintEvent*) {
  // Without memory for the painter the view stays as it was until the next paint: the program
  // goes on.
  try {
    QPainter p(viewport());
    const vui::Mapping m = mapping(*viewport());
    Draw(p, m, m.toLogical(QRectF(viewport()->rect())));
  } catch (const std::bad_alloc&) {
  }
}

void DxfView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  UpdateScrollSizes();
}

// The mapping is derived from the scroll bars on each paint, so a repaint of the whole viewport is
// all that scrolling needs; dx and dy go unused.
void DxfView::scrollContentsBy(int, int) { viewport()->update(); }

PlanLine* DxfView::NearestLine(const PlanLineList& lines, double px, double py) const {
  PlanLine* best = nullptr;
  double bestDistance = DBL_MAX;
  for (PlanLine* l : lines.Lines()) {
    // Lines without a first point or with zero length are skipped, which also keeps the division
    // by length squared below away from zero.
    if (!l->p0 || l->length <= 0) continue;
    // The line equation's value at the point is the distance measure. A line must be at least
    // 0.001 nearer to replace the best, so on a tie the earlier line in the list wins.
    const double d = std::fabs(l->a * px + l->b * py + l->c);
    if (d >= bestDistance - 0.001 && best) continue;
    const double t = ((px - l->p0->x) * l->dx + (py - l->p0->y) * l->dy) / (l->length * l->length);
    // t is the projection of the point onto the line over length squared; outside 0 to 1 the foot
    // lies off the segment and the line is passed over, however near.
    if (t < 0 || t > 1) continue;
    best = l;
    bestDistance = d;
  }
  return best;
}

QString DxfView::StatusTextOf(const PlanLine& l) const {
  // Layer names of a drawing are UTF-8; names typed here are Windows-1252.
  const QString name = QString::fromStdString(plat::Utf8FromPathText(l.name.str()));
  auto num = [](double v) { return QString::number(v, 'g', 6); };
  // For example "Layer [A21-X] L=5 m". Faces add ", T=0.35 m" and then their cid, and then either
  // the element's name or the two end point numbers.
  QString t = QStringLiteral("Layer [%1] L=%2 m").arg(name, num(l.length));
  if (l.kind == kDrawingLine) return t;
  if (l.kind == kWinDoor) {
    const auto& w = static_cast<const PlanWinDoor&>(l);
    return w.element ? t + QStringLiteral(" [%1]").arg(QString::fromLatin1(ElementName(w.element).c_str())) : t;
  }
  t += QStringLiteral(", T=%1 m").arg(num(l.value));
  if (l.kind != kFace) return t;
  const auto& f = static_cast<const PlanFace&>(l);
  if (f.cid.empty()) return t;
  t += QStringLiteral(" [%1]").arg(QString::fromLatin1(f.cid.c_str()));
  if (f.element) return t + QStringLiteral(" [%1]").arg(QString::fromLatin1(ElementName(f.element).c_str()));
  if (f.p0 && f.p1) return t + QStringLiteral(" (%1, %2)").arg(f.p0->number).arg(f.p1->number);
  return t;
}

void DxfView::SetCurrentItem(PlanLine* line) {
  // A null line leaves the previous current item and status text in place; only a repaint follows.
  if (line) {
    current_ = line;
    statusBuffer_ = StatusTextOf(*line);
    frame_->ShowStatusText(statusBuffer_);
  }
  viewport()->update();
}

void DxfView::ClickAt(QPoint l, bool ctrl) {
  // Nodes take the click before spaces or lines, tested against the regions from the last paint.
  for (FrameNode& n : frame_->nodes)
    if (n.point && n.region.contains(l)) {
      frame_->SetCurrentNode(&n, ctrl);
      return;
    }
  if (mode_ == kModelView) {
    if (PlanSpace* s = doc_->plan.spaces.SpaceAt(l.x(), l.y())) {
      // Clicking the current space's label does nothing more, but still stops the line search.
      if (s != doc_->plan.spaces.Current()) {
        for (PlanSpace* o : doc_->plan.spaces.Spaces())
          for (PlanFace* f : o->Faces()) f->pen = doc_->plan.spaces.normalPen;
        doc_->plan.spaces.SetCurrent(s);
        current_ = nullptr;
        viewport()->update();
      }
      return;
    }
  }
  double x, y;
  ToPlan(l, x, y);
  PlanLine* line = NearestLine(list(), x, y);
  SetCurrentItem(line);
  // Ctrl toggles the line: Remove fails for a line not yet selected, and only then is it added.
  if (ctrl && line && !selection_.Remove(line)) selection_.Add(line);
  viewport()->update();
}

void DxfView::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  frame_->SetActiveView(this);
}

void DxfView::mousePressEvent(QMouseEvent* e) {
  frame_->SetActiveView(this);
  if (e->button() != Qt::LeftButton) return;
  const QPoint l = logicalOf(e->position().toPoint());
  for (FrameNode& n : frame_->nodes)
    if (n.point && n.region.contains(l)) {
      frame_->dragged = &n;
      // dragAt starts at the node's own logical point, so a press without a move leaves it where
      // it was.
      frame_->dragAt = ToLogical(n.point->x, n.point->y);
      dragHome_ = n.region;
      return;
    }
  // The band start is kept as a device point and converted at release, against the scroll position
  // at that time.
  bandStart_ = e->position().toPoint();
  band_.Begin(viewport(), bandStart_);
}

void DxfView::mouseMoveEvent(QMouseEvent* e) {
  if (frame_->dragged && (e->buttons() & Qt::LeftButton)) {
    // The box follows the mouse, centred on it, in every pane of the window.
    frame_->dragAt = logicalOf(e->position().toPoint());
    // dragAt lives in the frame, so every pane redraws the dragged node with its own mapping.
    for (int i = 0; i < frame_->paneCount(); ++i) frame_->view(i)->viewport()->update();
    return;
  }
  if (band_.active()) band_.Move(e->position().toPoint());
}

void DxfView::mouseReleaseEvent(QMouseEvent* e) {
  // A click or a band changes what the commands work on: their keys must know it before the
  // next key press (a command's key does nothing while its action is off).
  frame_->mainFrame()->commands().requestUpdate();
  const QPoint device = e->position().toPoint();
  const QPoint l = logicalOf(device);
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  if (e->button() == Qt::RightButton) {
    frame_->ContextMenu(this, device, l);
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  if (frame_->dragged) {
    // Released where it was taken, the node was clicked, not moved: it becomes the current node
    // and its position shows (Ctrl toggles its selection).
    if (dragHome_.contains(l)) {
      FrameNode* node = frame_->dragged;
      frame_->dragged = nullptr;
      frame_->SetCurrentNode(node, ctrl);
      return;
    }
    frame_->DropNode(l);
    return;
  }
  if (band_.active()) band_.End();
  // A band spanning more than 10 units both ways stays for the next command.
  const QPoint a = logicalOf(bandStart_);
  // Pressing at (100, -100) and releasing at (150, -130) moves 50 and 30 units, more than 10 both
  // ways, so the band is kept instead of a click. A move of 50 by 5 is still a click.
  if (std::abs(l.x() - a.x()) > 10 && std::abs(l.y() - a.y()) > 10) {
    SetBand(QRect(a, l));
    return;
  }
  bandValid_ = false;
  ClickAt(l, ctrl);
}

}  // namespace cadora

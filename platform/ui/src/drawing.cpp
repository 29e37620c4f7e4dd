/*
 * Holds drawing helpers. Mapping turns logical units of a chosen mode into device pixels through
 * one QTransform, with y pointing up in every unit mode, and places text in device space.
 * DrawingRecorder is a paint device whose RecordingEngine does not draw: it stores each primitive
 * in the recorder's primitives_, with its points already in device coordinates and its pen and
 * brush colours. DrawingTools builds a fixed set of cosmetic pens and solid brushes. CHotSpot,
 * RubberBand and PopupMenu handle hit boxes, drag rectangles and context menus.
 */
#include "vexoui/drawing.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRubberBand>
#include <QWidget>

#include <cstdlib>

namespace vui {

double UnitsPerInch(MappingMode mode) {
  switch (mode) {
    // Text mode has no unit size; the 0 makes Mapping use a scale of 1 with y down, so logical
    // units are pixels.
    case MappingMode::Text: return 0;
    case MappingMode::LoMetric: return 254.0;
    case MappingMode::HiMetric: return 2540.0;
    case MappingMode::LoEnglish: return 100.0;
    case MappingMode::HiEnglish: return 1000.0;
    case MappingMode::Twips: return 1440.0;
  }
  return 0;
}

Mapping::Mapping(MappingMode mode, double dpiX, double dpiY, QPointF viewportOrigin, QPointF windowOrigin) {
  const double upi = UnitsPerInch(mode);
  // On a 96 dpi device in LoMetric, sx = 96/254 ≈ 0.378 pixels per unit, and sy below is -0.378,
  // so a larger y goes up the screen.
  const double sx = upi > 0 ? dpiX / upi : 1.0;
  const double sy = upi > 0 ? -dpiY / upi : 1.0;  // y up in every unit mode
  // The offsets put windowOrigin at viewportOrigin: device = viewportOrigin + (logical -
  // windowOrigin) × scale.
  transform_ = QTransform(sx, 0, 0, sy, viewportOrigin.x() - windowOrigin.x() * sx,
                          viewportOrigin.y() - windowOrigin.y() * sy);
}

Mapping Mapping::forDevice(MappingMode mode, const QPaintDevice& device, QPointF viewportOrigin,
                           QPointF windowOrigin) {
  return Mapping(mode, device.logicalDpiX(), device.logicalDpiY(), viewportOrigin, windowOrigin);
}

void Mapping::apply(QPainter& painter) const { painter.setWorldTransform(transform_); }

void Mapping::drawText(QPainter& painter, QPointF logical, const QString& text, Qt::Alignment align) const {
  const QPointF at = toDevice(logical);
  painter.save();
  // The text is drawn without the world transform, so the negative y scale doesn't mirror it and
  // the font keeps its pixel size; only the anchor point is mapped.
  painter.resetTransform();
  // A zero-size rectangle with TextDontClip measures the text's full extent without wrapping it.
  const QRectF bounds = painter.boundingRect(QRectF(at, QSizeF(0, 0)), Qt::TextDontClip, text);
  QPointF topLeft = at;
  if (align & Qt::AlignRight) topLeft.rx() -= bounds.width();
  else if (align & Qt::AlignHCenter) topLeft.rx() -= bounds.width() / 2;
  // If the anchor is at y 100 and the text is 14 high, AlignBottom puts the top at 86.
  // AlignBaseline moves the top up by the ascent so the baseline sits on the anchor, and no
  // vertical flag keeps the anchor at the top.
  if (align & Qt::AlignBottom) topLeft.ry() -= bounds.height();
  else if (align & Qt::AlignVCenter) topLeft.ry() -= bounds.height() / 2;
  else if (align & Qt::AlignBaseline) topLeft.ry() -= painter.fontMetrics().ascent();
  painter.drawText(QRectF(topLeft, bounds.size()), Qt::TextDontClip, text);
  painter.restore();
}

// ---- Recorder --------------------------------------------------------------------------

class RecordingEngine : public QPaintEngine {
 public:
  explicit RecordingEngine(DrawingRecorder* device) : QPaintEngine(AllFeatures), device_(device) {}
  // Nothing needs setting up; pen, brush and transform arrive through updateState.
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return User; }

  void updateState(const QPaintEngineState& state) override {
    // Only transform, pen and brush are tracked; other state changes have no effect on what is
    // stored.
    if (state.state() & DirtyTransform) transform_ = state.transform();
    if (state.state() & DirtyPen) pen_ = state.pen();
    if (state.state() & DirtyBrush) brush_ = state.brush();
  }

  void drawLines(const QLineF* lines, int count) override {
    for (int i = 0; i < count; ++i) add(Primitive::Line, {lines[i].p1(), lines[i].p2()}, false);
  }
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    // Polyline mode is recorded as an open, unfilled figure; every other mode becomes a filled
    // polygon.
    add(mode == PolylineMode ? Primitive::Polyline : Primitive::Polygon,
        std::vector<QPointF>(points, points + count), mode != PolylineMode);
  }
  void drawRects(const QRectF* rects, int count) override {
    for (int i = 0; i < count; ++i) add(Primitive::Rect, {rects[i].topLeft(), rects[i].bottomRight()}, true);
  }
  void drawEllipse(const QRectF& r) override { add(Primitive::Ellipse, {r.topLeft(), r.bottomRight()}, true); }
  void drawPath(const QPainterPath& path) override {
    // Curves are flattened into the fill polygon, so a path is stored as its outline points.
    const QPolygonF poly = path.toFillPolygon();
    add(Primitive::Path, std::vector<QPointF>(poly.begin(), poly.end()), true);
  }
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    add(Primitive::Text, {p}, false);
    // add has just pushed the primitive, so back() is the one the text belongs to.
    device_->primitives_.back().text = item.text();
  }
  void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override {
    add(Primitive::Image, {r.topLeft(), r.bottomRight()}, false);
  }
  void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    add(Primitive::Image, {r.topLeft(), r.bottomRight()}, false);
  }

 private:
  void add(Primitive::Kind kind, std::vector<QPointF> points, bool filled) {
    Primitive p;
    p.kind = kind;
    // Mapping here stores device coordinates whatever transform the painter used.
    for (QPointF& pt : points) pt = transform_.map(pt);
    if (kind == Primitive::Rect || kind == Primitive::Ellipse || kind == Primitive::Image) {
      // Normalising after mapping keeps top-left and bottom-right in order, even when the
      // transform flips y.
      QRectF r = QRectF(points[0], points[1]).normalized();
      points = {r.topLeft(), r.bottomRight()};
    }
    p.points = std::move(points);
    // With NoPen the colour stays invalid, so "no outline" can be told apart from black.
    p.pen = pen_.style() == Qt::NoPen ? QColor() : pen_.color();
    p.penWidth = pen_.widthF();
    p.penStyle = pen_.style();
    // Only figures recorded as filled, and only with a brush set, take the brush colour.
    if (filled && brush_.style() != Qt::NoBrush) p.brush = brush_.color();
    device_->primitives_.push_back(std::move(p));
  }

  DrawingRecorder* device_;
  QTransform transform_;
  QPen pen_;
  QBrush brush_;
};

DrawingRecorder::DrawingRecorder(QSize size, int dpi)
    : size_(size), dpi_(dpi), engine_(std::make_unique<RecordingEngine>(this)) {}
DrawingRecorder::~DrawingRecorder() = default;
QPaintEngine* DrawingRecorder::paintEngine() const { return engine_.get(); }

int DrawingRecorder::metric(PaintDeviceMetric metric) const {
  switch (metric) {
    case PdmWidth: return size_.width();
    case PdmHeight: return size_.height();
    // Pixels are turned into millimetres with integer arithmetic: 960 pixels at 96 dpi give 960 ×
    // 254 / 960 = 254.
    case PdmWidthMM: return size_.width() * 254 / (dpi_ * 10);
    case PdmHeightMM: return size_.height() * 254 / (dpi_ * 10);
    case PdmNumColors: return 0x7fffffff;
    case PdmDepth: return 32;
    case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return dpi_;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
  }
  return 0;
}

// ---- Plan tools ------------------------------------------------------------------------

DrawingTools::DrawingTools() {
  struct PenRow { int width; QRgb colour; };
  static const PenRow pens[kPens] = {
      {0, qRgb(0, 255, 64)},  {0, qRgb(0, 0, 255)},   {2, qRgb(255, 0, 255)},     {5, qRgb(255, 0, 51)},
      {0, qRgb(255, 0, 51)},  {0, qRgb(204, 204, 204)}, {5, qRgb(255, 255, 51)}, {0, qRgb(51, 153, 204)}};
  static const QRgb brushes[kBrushes] = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(255, 255, 153),
                                         qRgb(204, 204, 204), qRgb(153, 153, 153)};
  for (int i = 0; i < kPens; ++i) {
    pens_[i] = QPen(QColor(pens[i].colour), pens[i].width, Qt::SolidLine);
    pens_[i].setCosmetic(true);  // widths are pixels whatever the mapping
  }
  for (int i = 0; i < kBrushes; ++i) brushes_[i] = QBrush(QColor(brushes[i]));
}

// The new hot spot becomes the head of the caller's list and points at the old head; with a null
// head it stands alone.
CHotSpot::CHotSpot(CHotSpot** head, void* user) : next(head ? *head : nullptr), user(user) {
  if (head) *head = this;
}

// The box is inclusive at both corners, so it is 21 by 21 pixels around the centre.
void CHotSpot::SetCenter(int x, int y) { box_ = QRect(QPoint(x - 10, y - 10), QPoint(x + 10, y + 10)); }

bool RubberBand::Keeps(QPoint start, QPoint end) {
  // A drag counts only when it spans at least 11 pixels both across and down; >= 11 and > 10 are
  // the same for integers.
  return std::abs(end.x() - start.x()) >= 11 && std::abs(end.y() - start.y()) > 10;
}

void RubberBand::Begin(QWidget* window, QPoint point) {
  start_ = end_ = point;
  active_ = true;
  window_ = window;
  if (window && !band_) band_ = new QRubberBand(QRubberBand::Rectangle, window);
  // Grabbing the mouse keeps Move and End receiving the drag after the pointer leaves the window.
  if (window) window->grabMouse();
}

void RubberBand::Move(QPoint point) {
  end_ = point;
  if (!band_) return;
  band_->setGeometry(rect());
  // The band is hidden while the drag has no extent.
  band_->setVisible(start_ != end_);
}

bool RubberBand::End() {
  if (!active_) return false;
  active_ = false;
  if (window_) window_->releaseMouse();
  // A kept drag leaves the band showing with its corners in start_ and end_. A too-small one is
  // hidden and collapsed to a point.
  if (Keeps(start_, end_)) return true;
  if (band_) band_->hide();
  start_ = end_;
  return false;
}

bool RubberBand::shown() const { return band_ && band_->isVisible(); }

PopupMenu::PopupMenu(const PopupRow* rows, int count) {
  for (int i = 0; i < count; ++i) {
    // A row with a null text becomes a separator.
    if (!rows[i].text) {
      menu_.addSeparator();
      continue;
    }
    QAction* a = menu_.addAction(QString::fromUtf8(rows[i].text));
    a->setData(rows[i].command);
  }
}

int PopupMenu::Track(QWidget* window, QPoint point) {
  const QPoint at = window ? window->mapToGlobal(point) : point;
  QAction* chosen = menu_.exec(at);
  // Closing the menu without a choice returns 0, so command 0 can't be told apart from no choice.
  return chosen ? chosen->data().toInt() : 0;
}

}  // namespace vui

#pragma once
// Drawing in logical units, and the small tools of the plan drawing.
//
// Plans, curves and sun views are drawn in logical units with y up (0.1 mm, 0.01 mm, 0.01 inch,
// ...). A Mapping turns them into device points for any paint device (screen, image, PDF,
// printer), so one drawing routine serves them all. Tests draw into a DrawingRecorder and read
// the primitives back in device points.
#include <QBrush>
#include <QColor>
#include <QMenu>
#include <QPaintDevice>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QTransform>

#include <memory>
#include <vector>

class QPainter;
class QRubberBand;

namespace vui {

enum class MappingMode {
  Text,       // device pixels, y down
  LoMetric,   // 0.1 mm, y up
  HiMetric,   // 0.01 mm, y up
  LoEnglish,  // 0.01 inch, y up
  HiEnglish,  // 0.001 inch, y up
  Twips,      // 1/1440 inch, y up
};
double UnitsPerInch(MappingMode mode);

class Mapping {
 public:
  // Logical point `windowOrigin` lands on device point `viewportOrigin`.
  Mapping(MappingMode mode, double dpiX, double dpiY, QPointF viewportOrigin = {}, QPointF windowOrigin = {});
  // For a paint device: its own resolution.
  static Mapping forDevice(MappingMode mode, const QPaintDevice& device, QPointF viewportOrigin = {},
                           QPointF windowOrigin = {});

  QTransform transform() const { return transform_; }  // logical -> device
  QPointF toDevice(QPointF logical) const { return transform_.map(logical); }
  QPointF toLogical(QPointF device) const { return transform_.inverted().map(device); }
  QRectF toLogical(const QRectF& device) const { return transform_.inverted().mapRect(device); }
  // Sets the painter's world transform; cosmetic pens keep their pixel widths.
  void apply(QPainter& painter) const;
  // Text stays upright whatever the direction of y: drawn at the device point of `logical`.
  void drawText(QPainter& painter, QPointF logical, const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop) const;

 private:
  QTransform transform_;
};

// A paint device that keeps what is drawn on it, in device points.
struct Primitive {
  enum Kind { Line, Polyline, Polygon, Rect, Ellipse, Text, Path, Image };
  Kind kind;
  std::vector<QPointF> points;  // device points (a rectangle: its top-left and bottom-right)
  QString text;
  QColor pen;
  qreal penWidth = 0;
  Qt::PenStyle penStyle = Qt::SolidLine;
  QColor brush;  // invalid when not filled
};

class DrawingRecorder : public QPaintDevice {
 public:
  explicit DrawingRecorder(QSize size = {800, 600}, int dpi = 96);
  ~DrawingRecorder() override;
  QPaintEngine* paintEngine() const override;
  const std::vector<Primitive>& primitives() const { return primitives_; }
  void clear() { primitives_.clear(); }

 protected:
  int metric(PaintDeviceMetric metric) const override;

 private:
  friend class RecordingEngine;
  QSize size_;
  int dpi_;
  std::vector<Primitive> primitives_;
  std::unique_ptr<QPaintEngine> engine_;
};

// The pens and brushes of the plan drawing, created once with the main frame.
class DrawingTools {
 public:
  DrawingTools();
  static constexpr int kPens = 8;
  static constexpr int kBrushes = 5;
  const QPen& pen(int i) const { return pens_[i]; }
  const QBrush& brush(int i) const { return brushes_[i]; }

 private:
  QPen pens_[kPens];
  QBrush brushes_[kBrushes];
};

// A 20 x 20 marker around a point of a plan; hot spots chain into a list through `next`.
class CHotSpot {
 public:
  CHotSpot(CHotSpot** head, void* user);
  void SetCenter(int x, int y);
  QRect box() const { return box_; }
  bool contains(QPoint p) const { return box_.contains(p); }
  int active = 0;
  CHotSpot* next;
  void* user;

 private:
  QRect box_{0, -20, 20, 20};
};

// The selection rectangle dragged over a plan. Kept when it is at least 11 pixels wide and
// more than 10 high, else it disappears.
class RubberBand {
 public:
  void Begin(QWidget* window, QPoint point);
  void Move(QPoint point);
  bool End();
  bool active() const { return active_; }
  QRect rect() const { return QRect(start_, end_).normalized(); }
  bool shown() const;
  static bool Keeps(QPoint start, QPoint end);

 private:
  QPoint start_, end_;
  bool active_ = false;
  QWidget* window_ = nullptr;
  QRubberBand* band_ = nullptr;
};

// A context menu from a table of (text, command) rows; a null text is a separator.
struct PopupRow {
  const char* text;
  int command;
};
class PopupMenu {
 public:
  PopupMenu(const PopupRow* rows, int count);
  QMenu& menu() { return menu_; }
  // Shows the menu at `point` (in the window's own coordinates, as a mouse event gives it) and
  // answers the chosen command, 0 for none.
  int Track(QWidget* window, QPoint point);

 private:
  QMenu menu_;
};

}  // namespace vui

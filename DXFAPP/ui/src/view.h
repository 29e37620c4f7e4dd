#pragma once
// The plan view: the drawing (drawing lines, centre lines, north arrow) or the model (faces,
// windows, doors, spaces) to scale, in logical units of 0.1 mm with y up.
#include <QAbstractScrollArea>
#include <QPoint>

#include "cadora/plan.h"
#include "vexoui/drawing.h"

class QPainter;

namespace cadora {

class ChildFrame;
class DxfDoc;

class DxfView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  enum Mode { kModelView = 0, kDrawingView = 1 };
  static constexpr int kMargin = 100;

  DxfView(DxfDoc* doc, ChildFrame* frame, QWidget* parent = nullptr);

  DxfDoc* document() const { return doc_; }
  ChildFrame* frame() const { return frame_; }
  int mode() const { return mode_; }
  void setMode(int mode) { mode_ = mode; }

  // Plan metres <-> logical units of the view.
  QPoint ToLogical(double x, double y) const;
  void ToPlan(QPoint l, double& x, double& y) const;
  void UpdateScrollSizes();
  double FitScale(double x0, double y0, double x1, double y1);
  void AutoScale();
  void ZoomToBand();
  // The scroll position, logical units (y not above 0).
  QPoint scrollPosition() const;
  void scrollToPosition(QPoint logical);
  // Logical <-> device points of the viewport at the current scroll position.
  vui::Mapping mapping(const QPaintDevice& device) const;

  // Draws the plan (screen, printer, image) for the client rectangle in logical units.
  void Draw(QPainter& p, const vui::Mapping& m, const QRectF& client);

  PlanLine* currentItem() const { return current_; }
  void SetCurrentItem(PlanLine* line);
  bool isSelected(const PlanLine* line) const;
  const ObjectMap& selection() const { return selection_; }
  ObjectMap& selection() { return selection_; }
  PlanLine* NearestLine(const PlanLineList& list, double px, double py) const;
  QString StatusTextOf(const PlanLine& line) const;
  const vui::RubberBand& band() const { return band_; }
  bool bandValid() const { return bandValid_; }
  QRect bandLogical() const { return bandLogical_; }

  // A click at a logical point, as the left button's release does.
  void ClickAt(QPoint logical, bool ctrl);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  const PlanLineList& list() const;
  QPen penOf(const PlanLine& line) const;
  void NorthArrow(QPainter& p, double a, double b);
  QPoint logicalOf(QPoint device) const;

  DxfDoc* doc_;
  ChildFrame* frame_;
  int mode_ = kDrawingView;
  PlanLine* current_ = nullptr;
  ObjectMap selection_;
  vui::RubberBand band_;
  QPoint bandStart_;
  bool bandValid_ = false;
  QRect bandLogical_;
};

}  // namespace cadora

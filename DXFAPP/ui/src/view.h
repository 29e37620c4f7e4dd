#pragma once
// The plan view: the drawing (drawing lines, centre lines, north arrow) or the model (faces,
// windows, doors, spaces) to scale, in logical units of 0.1 mm with y up.
#include <QAbstractScrollArea>
#include <QPoint>

#include "cadora/plan.h"
#include "platform/messages.h"
#include "vexoui/drawing.h"
#include "vexoui/messages.h"

class QCursor;
class QPainter;
class STEPheader;

namespace cadora {

class ChildFrame;
class DxfDoc;
struct FrameNode;

class DxfView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  enum Mode { kModelView = 0, kDrawingView = 1 };
  static constexpr int kMargin = 100;

  DxfView(DxfDoc* doc, ChildFrame* frame, QWidget* parent = nullptr);

  DxfDoc* document() const { return doc_; }
  ChildFrame* frame() const { return frame_; }
  int mode() const { return mode_; }
  // The mode also picks the cursor: a crosshair over the drawing, the program's own over the
  // model.
  void setMode(int mode);
  // The cursor of the model view (an arrow with a room).
  static const QCursor& ModelCursor();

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
  // A band as the left button leaves it, in logical units.
  void SetBand(QRect logical);
  void ClearBand() { bandValid_ = false; }
  // The status text buffer; the centre-line commands leave the next centre line's name here.
  const QString& statusBuffer() const { return statusBuffer_; }

  // ---- Band tests (logical positions) ----
  bool InBand(const PlanPoint& p) const;
  bool NodeInBand(const FrameNode& n) const;
  bool CrossesBand(const PlanLine& l) const;

  // ---- Commands on the drawing (centre lines and nodes) ----
  void ClearSelected();
  PlanLine* MakeCenterLine(PlanLine* l1 = nullptr, PlanLine* l2 = nullptr);
  PlanLine* MakeCenterLineFromBand();
  void AddCenterLine();
  void RemoveCenterLines();
  void RemoveSelected();
  void MakeNode();
  void MakeAllNodes();
  void RemoveNode(FrameNode* node);
  void RemoveNodes();

  // ---- Commands on the model (faces, windows, doors, spaces, elements) ----
  void MakeFaces();
  void MakeWinDoor(int window);
  void EditCurrent();
  void SelectFacesInBand();
  void AddSelectedFacesToSpace(PlanSpace& space);
  void MakeSpace();
  void SpaceProperties();
  void AddFaces();
  void RmFaces();
  void RmSpace();
  void RmFace();
  void ShowSpaceTree();
  void Stova();
  // A building element chosen in the components database window (`kind` 0) or something else.
  void OnSelectedConstructionType(unsigned long kind, STEPheader* chosen);
  void ApplyBuildingElement(BuildingElement* element);
  // The program's own element for a chosen one: the one it keeps with that SfB code, or a copy.
  static BuildingElement* OwnElementFor(const BuildingElement& chosen);

  // Enabling of the view's commands; false for a command the view does not know.
  bool UpdateCommand(int id, bool& enabled);
  bool RunCommand(int id);
  plat::WindowHandle handle() const;
  // Forgets a line that is going away (current item, selection).
  void ForgetLine(const PlanLine* line);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  const PlanLineList& list() const;
  QPen penOf(const PlanLine& line) const;
  void NorthArrow(QPainter& p, double a, double b);
  QPoint logicalOf(QPoint device) const;
  // The faces to work on: those of the band when there is one; false (and said) when none.
  bool HaveSelectedFaces();

  DxfDoc* doc_;
  ChildFrame* frame_;
  int mode_ = kDrawingView;
  PlanLine* current_ = nullptr;
  ObjectMap selection_;
  vui::RubberBand band_;
  QPoint bandStart_;
  bool bandValid_ = false;
  QRect bandLogical_;
  QRect dragHome_;  // the region of the node being dragged where it was taken
  QString statusBuffer_;
  vui::MessageEndpoint* endpoint_;
};

}  // namespace cadora

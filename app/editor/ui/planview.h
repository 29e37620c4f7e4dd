#pragma once
// The plan and 3D views of the model: four panes (front, side, plan, 3D) that share the
// scale, grid, snap, model extents, the three markers and the editing selection. Each pane
// draws in 0.1 mm units with y up, so screen, preview, paper and bitmap show the model at
// 1:scale.
#include <QAbstractScrollArea>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <vector>

#include "editor/editor_frame.h"
#include "editor/plan_math.h"
#include "vexoui/commands.h"
#include "vexoui/drawing.h"

namespace vexo {
class ObjectSelection;
}
class QPainter;
class QPrinter;
class QRubberBand;

namespace vexo {

class CZanView;

// Command numbers of the views.
enum PlanCommand : int {
  ID_PLAN_ZOOM_IN = 32771, ID_PLAN_ZOOM_OUT = 32772, ID_PLAN_UPDATE_VIEW = 32773, ID_PLAN_OPEN_DATABASE = 32774,
  ID_PLAN_OPTIONS = 32775, ID_PLAN_ARRANGE = 32776, ID_PLAN_ADD_ROOM = 32777, ID_PLAN_ADD_BUILDING = 32778,
  ID_PLAN_ADD_WINDOORS = 32779, ID_PLAN_CLEAR_SELECTION = 32780, ID_PLAN_ADD_FACE = 32781, ID_PLAN_ADD_EDGE = 32782,
  ID_PLAN_SPLIT_FACE = 32783, ID_PLAN_SPLIT_EDGE = 32784, ID_PLAN_DELETE = 32785, ID_PLAN_ADD_OPENING = 32817,
  ID_PLAN_DEFAULTS = 32836, ID_PLAN_AUTO_SCALE = 32841, ID_PLAN_MOVE = 32871, ID_PLAN_INSERT_WINDOOR = 32904,
  ID_PLAN_SAVE_BITMAP = 32957, ID_PLAN_PRINT = 57607, ID_PLAN_PRINT_DIRECT = 57608, ID_PLAN_PRINT_PREVIEW = 57609,
};

// What the four panes share, and the frame services they need. The frame owns one.
class PlanViews : public QObject, public vui::CommandTarget {
  Q_OBJECT
 public:
  PlanViews(EditorFrame* frame, ObjectSelection* selection, QObject* parent = nullptr);
  ~PlanViews() override;

  EditorFrame* frame() const { return frame_; }
  ObjectSelection* selection() const { return selection_; }
  plan::ViewState& state() { return state_; }
  const vui::DrawingTools& tools() const { return tools_; }

  // The panes of the main window and the dialogs of the views, pictured by the screenshots.
  static void AddScreens();
  // Makes the four panes (kinds 0 to 3) as children of `parent`; the caller lays them out.
  void createPanes(QWidget* parent);
  CZanView* pane(int kind) const { return panes_[kind]; }
  CZanView* activePane() const;
  void setActivePane(CZanView* pane) { active_ = pane; }

  // The frame's refresh: extents recomputed from the vertices when asked, scales rebuilt and
  // every pane repainted.
  void refresh(bool recomputeExtents);
  void recomputeExtents();
  void updateScale();
  // Reads the view options kept in the settings (hidden rooms, inner shells) and, the first
  // time, fits the scale to the model.
  void takeModel(bool autoScale);
  // Auto Scale: the model fits into every pane shown, and the 3D pane looks across it.
  void fitModel();
  void applyHideRooms(bool hide);
  bool drawInnerShell() const { return drawInnerShell_; }
  void setDrawInnerShell(bool on) { drawInnerShell_ = on; }
  bool hasBuildings() const { return frame_ && !frame_->Buildings().empty(); }

  // Faces picked since the picked-face timer last ran out; false when already picked (at most
  // eight are remembered).
  bool rememberPickedFace(Face* face);
  void clearPickedFaces();

  void showScaleStatus();
  void showStatus(const QString& text);

  // Hooks the frame fills in.
  std::function<void(const QString&)> statusSink;          // the frame's message text
  std::function<void()> daylightNotify;                    // the daylight window, when open
  std::function<void()> modified;                          // the document changed
  std::function<void(STEPheader*, QWidget*)> openProperties;  // a vertex's property dialog
  std::function<void(int)> menuCommand;                    // a context-menu command
  std::function<bool()> modelListOpen;                     // the model list takes printing
  std::function<void()> activateTree;                      // makes the tree the active view
  std::function<void()> arrangePanes;                      // both split fractions to 0.5
  std::function<void()> updateView;                        // the frame re-takes its model
  std::function<void()> paneActivated;                     // a pane became the active view
  std::function<bool()> treeActive;                        // the model tree is the active view

  bool updateCommand(int id, vui::CommandState& state) override;
  bool runCommand(int id) override;

  // Commands of the views.
  void OnZoomIn();
  void OnZoomOut();
  void OnAutoScale();
  void OnClearSelection();
  void OnViewOptions();
  void OnMove();
  void MoveBuilding(Building* building);

  // One painting of a pane into any device at true scale: used by the panes, printing, the
  // bitmap and the tests. `origin` is the device point of the pane's window point (0, 0).
  void paint(QPainter& painter, int kind, const QRectF& deviceClient, QPointF origin);

 signals:
  void extentsChanged();

 private:
  EditorFrame* frame_;
  ObjectSelection* selection_;
  plan::ViewState state_;
  vui::DrawingTools tools_;
  CZanView* panes_[4] = {nullptr, nullptr, nullptr, nullptr};
  QPointer<CZanView> active_;
  bool drawInnerShell_ = true;
  bool firstTake_ = true;
  void placeMarkersOnce();
  std::vector<Face*> picked_;
  int pickedTimer_ = 0;
  int sharedWidth_ = 0, sharedHeight_ = 0;
  double lastWallDistance_ = 0;

  friend class CZanView;
};

// One pane.
class CZanView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  CZanView(PlanViews& views, int kind, QWidget* parent = nullptr);
  ~CZanView() override;

  int kind() const { return kind_; }
  const plan::Projection& projection() const { return projection_; }
  PlanViews& views() const { return views_; }

  void UpdateScale();
  void UpdateViewpoint();
  // Window units of a device point of the viewport, and back.
  QPoint toLogical(QPoint device) const;
  QPointF toDevice(QPointF logical) const;
  // The model position under a window point, snapped, into p (only the pane's two axes).
  bool ScreenToModel(int x, int y, plan::Point& p) const;
  Edge* EdgeAt(int x, int y, Face* face);
  Face* FaceAt(int x, int y);
  int HandleAt(QPoint p) const;
  Vertex* HotSpotAt(QPoint p) const;
  void ShowPointStatus(const plan::Point& p);

  // Printing and the bitmap of this pane.
  void OnFilePrint();
  void OnFilePrintDirect();
  void OnFilePrintPreview();
  void printOn(QPrinter& printer);
  void OnSaveBitmap();
  // Writes the pane's picture as a BMP file (through a temporary file); false on failure.
  bool saveBitmap(const QString& path);

  // The hot spots of the last painting: vertex and centre.
  struct HotSpot {
    Vertex* vertex;
    QRect box;
  };
  const std::vector<HotSpot>& hotSpots() const { return hotSpots_; }
  const QRect& markerBox(int i) const { return markers_[i]; }
  const vui::RubberBand& rubberBand() const { return rubber_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  friend class PlanViews;
  friend class PaneDrawing;
  void updateScrollBars();
  void OnPick(QPoint logical, Qt::KeyboardModifiers mods);
  void ToggleEdgeSelection(Edge* edge);
  void ToggleVertexSelection(Vertex* vertex);
  void contextMenu(QPoint devicePoint);
  double pixelsPerUnitX() const;
  double pixelsPerUnitY() const;

  PlanViews& views_;
  int kind_;
  plan::Projection projection_;
  QRect markers_[3];
  std::vector<HotSpot> hotSpots_;
  vui::RubberBand rubber_;
  int dragMarker_ = -1;
  int dragHot_ = -1;
  Vertex* dragVertex_ = nullptr;
  QRect dragBox_;
  std::vector<int> segments_;      // picking buffer, kept between clicks
  std::vector<Edge*> segmentEdges_;
};

// The printed page of a pane: one page, the drawing's top-left at the page's, true scale.
void PrintPane(PlanViews& views, int kind, QPrinter& printer);

}  // namespace vexo

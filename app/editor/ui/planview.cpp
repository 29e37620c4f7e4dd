/*
 * Runs the four plan panes of a model and the state they share. PlanViews owns the panes made by
 * createPanes, the drawing state (scale, grid, snap, markers, extents), the faces picked by
 * repeated Ctrl+clicks, and the hooks through which it reaches the rest of the program; takeModel
 * and refresh rebuild extents and scale and repaint every pane. Each CZanView builds its
 * projection from that state, sizes its scroll bars from it and leaves drawing to PlanViews::paint
 * with its scroll offset. Mouse input drags markers and vertices, picks faces, edges and vertices
 * or sets the reference point, then calls refresh.
 */
#include "planview.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/program_settings.h"
#include "objectselection.h"
#include "planmovedlg.h"
#include "vexoui/screens.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "vexoui/clock.h"
#include "zanmdl/entities.h"

namespace vexo {
namespace {

// At most eight faces are remembered for Ctrl+click cycling, and the list clears one second (1000
// ms) after the latest one was added.
constexpr int kPickedFaces = 8;
constexpr int kPickedFaceMs = 1000;

// The text goes through a 160-byte buffer, so longer output is cut off at its end; the format may
// use at most the three double arguments.
QString Format(const char* format, double a, double b, double c) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return QString::fromUtf8(buffer);
}

// A null text gives an empty string rather than a crash.
QString Text(const char* model) { return QString::fromStdString(plat::Utf8FromPathText(model ? model : "")); }

// Context menu of the panes; a null text is a separator.
const vui::PopupRow kPaneMenu[] = {
    {"Options", ID_PLAN_OPTIONS},
    {"Defaults", ID_PLAN_DEFAULTS},
    {"Arrange Views", ID_PLAN_ARRANGE},
    {"Update Views", ID_PLAN_UPDATE_VIEW},
    {nullptr, 0},
    {"Clear Selected\tAlt+c", ID_PLAN_CLEAR_SELECTION},
    {nullptr, 0},
    {"Add Building\tAlt+b", ID_PLAN_ADD_BUILDING},
    {"Add Room\tAlt+r", ID_PLAN_ADD_ROOM},
    {"Add Face\tAlt+f", ID_PLAN_ADD_FACE},
    {"Add Edge\tAlt+e", ID_PLAN_ADD_EDGE},
    {"Add Opening\tAlt+o", ID_PLAN_ADD_OPENING},
    {"Add Windoors\tAlt+w", ID_PLAN_ADD_WINDOORS},
    {"Insert Windoor\tAlt+i", ID_PLAN_INSERT_WINDOOR},
    {nullptr, 0},
    {"Move\tAlt+m", ID_PLAN_MOVE},
    {nullptr, 0},
    {"Split Face", ID_PLAN_SPLIT_FACE},
    {"Split Edge", ID_PLAN_SPLIT_EDGE},
    {nullptr, 0},
    {"Delete Current Object", ID_PLAN_DELETE},
};

}  // namespace

// ---- Shared state --------------------------------------------------------------------------

PlanViews::PlanViews(EditorFrame* frame, ObjectSelection* selection, QObject* parent)
    : QObject(parent), frame_(frame), selection_(selection) {
  // AddScreens finds the main window's PlanViews by this object name through findChild.
  setObjectName(QStringLiteral("planViews"));
  // The snap is copied from the frame once, at construction.
  if (frame_) state_.snap = frame_->Snap();
  if (selection_)
    connect(selection_, &ObjectSelection::currentChanged, this, [this](STEPheader*, QObject*) {
      for (CZanView* p : panes_)
        if (p) p->viewport()->update();
    });
}

PlanViews::~PlanViews() {
  // The pending timer's callback captures this, so it is stopped before the object goes away.
  if (pickedTimer_) vui::AppClock().stop(pickedTimer_);
}

void PlanViews::createPanes(QWidget* parent) {
  // Pane k is given kind k, and the XY pane is the first active one.
  for (int k = 0; k < 4; ++k) panes_[k] = new CZanView(*this, k, parent);
  active_ = panes_[plan::kXY];
}

void PlanViews::AddScreens() {
  // The function-local flag makes the screens register only once per process, however often this
  // is called.
  static bool catalogued = false;
  if (catalogued) return;
  catalogued = true;
  // Borrows the frame of the PlanViews under the main window; with none found, the new views get a
  // null frame.
  auto shown = [](QWidget* main) { return main ? main->findChild<PlanViews*>(QStringLiteral("planViews")) : nullptr; };
  // The four panes of the model in a window of their own, and the 3D pane alone, larger.
  vui::AddScreen("planViews", [shown](QWidget* main) -> QWidget* {
    PlanViews* v = shown(main);
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Plan views"));
    window->resize(1000, 760);
    auto* grid = new QGridLayout(window);
    // Each screen builds its own PlanViews without a selection object, so a Ctrl-picked face there
    // goes to the frame's SetCurrentObject.
    auto* views = new PlanViews(v ? v->frame() : nullptr, nullptr, window);
    views->createPanes(window);
    for (int k = 0; k < 4; ++k) grid->addWidget(views->pane(k), k / 2, k % 2);
    window->show();
    // takeModel runs after show because fitModel skips panes that are not visible or have an empty
    // viewport.
    views->takeModel(true);
    return window;
  });
  vui::AddScreen("planView3D", [shown](QWidget* main) -> QWidget* {
    PlanViews* v = shown(main);
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("3D view"));
    window->resize(900, 680);
    auto* views = new PlanViews(v ? v->frame() : nullptr, nullptr, window);
    views->createPanes(window);
    for (int k = 0; k < 3; ++k) views->pane(k)->hide();
    auto* layout = new QGridLayout(window);
    layout->addWidget(views->pane(plan::kXYZ), 0, 0);
    window->show();
    views->takeModel(true);
    // A smaller scale number draws the model larger; for example 100 becomes 60, and 1.2 becomes
    // max(1, 0.72) = 1.
    views->state().scale = std::max(1.0, views->state().scale * 0.6);  // larger than in the main window
    views->refresh(false);
    return window;
  });
  vui::AddScreen("viewOptions", [](QWidget* main) -> QWidget* { return new CViewOptionsDlg(main, ViewOptions{}); });
  vui::AddScreen("moveFace", [](QWidget* main) -> QWidget* {
    return new CFaceMoveDlg(main, 0, QStringLiteral("Office(Cell-1)"), QStringLiteral("Outdoors"));
  });
  vui::AddScreen("moveWindoor", [](QWidget* main) -> QWidget* { return new CWindoorMoveDlg(main, QStringLiteral("W-1")); });
  vui::AddScreen("moveBuilding", [](QWidget* main) -> QWidget* {
    return new CBuildMoveDlg(main, QStringLiteral("Building"), true, {-10, -5, 0});
  });
}

// Falls back to the XY pane when active_ holds no pane.
CZanView* PlanViews::activePane() const { return active_ ? active_.data() : panes_[plan::kXY]; }

void PlanViews::recomputeExtents() {
  // The bounds start at ±1e300 so the first vertex with geometry sets both corners.
  plan::Point lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
  bool any = false;
  STEPmodel* m = frame_ ? frame_->Model() : nullptr;
  for (STEPheader* h = m ? m->Inst() : nullptr; h; h = h->NextHead()) {
    if (h->Type() != Vertex::kType) continue;
    Vector3d* p = static_cast<Vertex*>(h)->has_geometry;
    if (!p) continue;
    any = true;
    lo = {std::min(lo.x, p->x), std::min(lo.y, p->y), std::min(lo.z, p->z)};
    hi = {std::max(hi.x, p->x), std::max(hi.y, p->y), std::max(hi.z, p->z)};
  }
  if (!any) {
    // With no vertex that has geometry, max lies below min, which marks the extents as empty.
    state_.min = {0, 0, 0};
    state_.max = {-1, -1, -1};
  } else {
    state_.min = lo;
    state_.max = hi;
  }
  emit extentsChanged();
}

void PlanViews::updateScale() {
  for (int k = 0; k < 3; ++k)
    if (panes_[k]) panes_[k]->UpdateScale();
  // Panes 0 to 2 are rebuilt first so their width and height can be shared; pane 3 comes last
  // because its scroll bars read sharedWidth_ and sharedHeight_.
  if (panes_[1]) sharedWidth_ = panes_[1]->projection_.Width();
  if (panes_[2]) sharedHeight_ = panes_[2]->projection_.Height();
  if (panes_[3]) panes_[3]->UpdateScale();
  showScaleStatus();
}

void PlanViews::refresh(bool recompute) {
  if (recompute) {
    recomputeExtents();
    // Recomputing the extents also places the view markers if they still sit on one spot.
    placeMarkersOnce();
  }
  updateScale();
  for (CZanView* p : panes_)
    if (p) p->viewport()->update();
}

void PlanViews::takeModel(bool autoScale) {
  if (firstTake_) {
    // The inner-shell setting is read only for the first model; later models keep the current
    // choice.
    drawInnerShell_ = ReadSetting(Setting::HideInnerShell) == 0;
  }
  // The rooms' hide flag is written again on every incoming model, since it lives in the model's
  // own Room objects.
  applyHideRooms(ReadSetting(Setting::HideRooms) != 0);
  recomputeExtents();
  // The scale of the options (or the project's own) holds when a model comes in: only an asked
  // Auto Scale changes it. The 3D pane looks across the model from the start.
  if (autoScale) fitModel();
  else placeMarkersOnce();
  firstTake_ = false;
  refresh(false);
}

void PlanViews::placeMarkersOnce() {
  const plan::Point& e = state_.marker[plan::kEye];
  const plan::Point& v = state_.marker[plan::kViewPoint];
  // Both markers on one spot were never placed: the 3D pane would look at nothing.
  if (e.x == v.x && e.y == v.y && e.z == v.z) plan::PlaceViewMarkers(state_);
}

void PlanViews::fitModel() {
  // When AutoScale reports failure the state keeps its scale and nothing below runs.
  if (!plan::AutoScale(state_)) return;
  // The rule above suits panes of a usual size; a larger model or smaller panes need the scale
  // at which every pane shown holds the whole drawing.
  for (CZanView* p : panes_) {
    // Hidden panes and zero-sized viewports would give a meaningless fit, so they are skipped.
    if (!p || !p->isVisible() || p->viewport()->width() <= 0 || p->viewport()->height() <= 0) continue;
    plan::Projection drawn;
    drawn.Build(p->kind(), state_);
    // Converts the viewport from pixels to 0.1 mm units by dividing by pixels per unit.
    const double wide = p->viewport()->width() / p->pixelsPerUnitX();
    const double high = p->viewport()->height() / p->pixelsPerUnitY();
    // Taking the maximum means the scale can only grow here: panes large enough keep the scale
    // AutoScale chose.
    state_.scale = std::max({state_.scale, plan::FitScale(state_.scale, drawn.Width(), wide),
                             plan::FitScale(state_.scale, drawn.Height(), high)});
  }
}

void PlanViews::applyHideRooms(bool hide) {
  STEPmodel* m = frame_ ? frame_->Model() : nullptr;
  for (STEPheader* h = m ? m->Inst() : nullptr; h; h = h->NextHead())
    if (h->Type() == Room::kType) static_cast<Room*>(h)->hide_view = hide ? 1 : 0;
}

bool PlanViews::rememberPickedFace(Face* face) {
  // A face already in the list is refused, which lets FaceAt move on to the next face holding the
  // same edge.
  if (std::find(picked_.begin(), picked_.end(), face) != picked_.end()) return false;
  if (static_cast<int>(picked_.size()) >= kPickedFaces) return false;
  picked_.push_back(face);
  if (pickedTimer_) vui::AppClock().stop(pickedTimer_);
  // The timer restarts on each added face, so the one-second window counts from the latest pick.
  pickedTimer_ = vui::AppClock().start(kPickedFaceMs, [this] { clearPickedFaces(); }, true);
  return true;
}

void PlanViews::clearPickedFaces() {
  picked_.clear();
  if (pickedTimer_) vui::AppClock().stop(pickedTimer_);
  pickedTimer_ = 0;
}

void PlanViews::showScaleStatus() {
  // For scale 100, grid 0.5 and snap 0.25 the status reads "Scale 1:100 Grid 0.5 Snap 0.25".
  showStatus(Format("Scale 1:%1.0lf Grid %1.1lf Snap %2.2lf", state_.scale, state_.grid, state_.snap));
}

void PlanViews::showStatus(const QString& text) {
  if (statusSink) statusSink(text);
}

// ---- Commands -----------------------------------------------------------------------------

bool PlanViews::updateCommand(int id, vui::CommandState& st) {
  const bool print = id == ID_PLAN_PRINT || id == ID_PLAN_PRINT_DIRECT || id == ID_PLAN_PRINT_PREVIEW;
  // Returning false leaves these print commands to the tree's own handler.
  if (print && treeActive && treeActive()) return false;  // the tree prints the model list
  switch (id) {
    case ID_PLAN_ZOOM_IN:
    case ID_PLAN_ZOOM_OUT:
    case ID_PLAN_OPTIONS:
    case ID_PLAN_ARRANGE:
    case ID_PLAN_CLEAR_SELECTION:
      st.enabled = true;
      return true;
    case ID_PLAN_AUTO_SCALE:
    case ID_PLAN_MOVE:
      st.enabled = hasBuildings();
      return true;
    case ID_PLAN_SAVE_BITMAP:
      st.enabled = activePane() && activePane()->kind() == plan::kXYZ;
      return true;
    case ID_PLAN_PRINT:
    case ID_PLAN_PRINT_DIRECT:
    case ID_PLAN_PRINT_PREVIEW:
      // The print commands are enabled only while the frame holds a model.
      st.enabled = frame_ && frame_->Model();
      return true;
    default:
      return false;
  }
}

bool PlanViews::runCommand(int id) {
  const bool print = id == ID_PLAN_PRINT || id == ID_PLAN_PRINT_DIRECT || id == ID_PLAN_PRINT_PREVIEW;
  if (print && treeActive && treeActive()) return false;
  CZanView* pane = activePane();
  switch (id) {
    case ID_PLAN_ZOOM_IN: OnZoomIn(); return true;
    case ID_PLAN_ZOOM_OUT: OnZoomOut(); return true;
    case ID_PLAN_OPTIONS: OnViewOptions(); return true;
    case ID_PLAN_ARRANGE:
      if (arrangePanes) arrangePanes();
      return true;
    case ID_PLAN_CLEAR_SELECTION: OnClearSelection(); return true;
    case ID_PLAN_AUTO_SCALE: OnAutoScale(); return true;
    case ID_PLAN_MOVE: OnMove(); return true;
    case ID_PLAN_SAVE_BITMAP:
      if (pane) pane->OnSaveBitmap();
      return true;
    case ID_PLAN_PRINT:
      // While the model list is open, Print and Print Preview bring the tree forward instead of
      // printing the pane; Print Direct always prints the pane.
      if (modelListOpen && modelListOpen()) {
        if (activateTree) activateTree();
      } else if (pane) {
        pane->OnFilePrint();
      }
      return true;
    case ID_PLAN_PRINT_DIRECT:
      if (pane) pane->OnFilePrintDirect();
      return true;
    case ID_PLAN_PRINT_PREVIEW:
      if (modelListOpen && modelListOpen()) {
        if (activateTree) activateTree();
      } else if (pane) {
        pane->OnFilePrintPreview();
      }
      return true;
    default:
      return false;
  }
}

void PlanViews::OnZoomIn() {
  CZanView* pane = activePane();
  // With no pane, the reference binds to a temporary blank band, and the check below then stops on
  // the missing pane.
  const vui::RubberBand& band = pane ? pane->rubber_ : vui::RubberBand();
  if (pane && band.shown()) {
    // The rectangle of the last drag, in window units.
    const QRect r = band.rect();
    // The band's corners and the viewport's corners are converted to logical units, where y runs
    // negative going down.
    const QPoint a = pane->toLogical(r.topLeft()), b = pane->toLogical(r.bottomRight());
    const QPoint c0 = pane->toLogical(QPoint(0, 0));
    const QPoint c1 = pane->toLogical(QPoint(pane->viewport()->width(), pane->viewport()->height()));
    // A band with no width or no height falls through to the ordinary zoom step.
    if (a.x() != b.x() && a.y() != b.y()) {
      const int oldCx = pane->projection_.Width(), oldCy = pane->projection_.Height();
      const int left = std::min(a.x(), b.x()), top = std::max(a.y(), b.y());
      // ZoomToRect gets the visible extent and the band's extent, both in logical units.
      state_.scale = plan::ZoomToRect(state_.scale, c1.x() - c0.x(), c1.y() - c0.y(), b.x() - a.x(), b.y() - a.y());
      refresh(false);
      // The band's corner is scaled by new over old projection size: left 500 with the width going
      // from 10000 to 20000 gives 1000; an old size of zero gives 0.
      const int nx = oldCx ? left * pane->projection_.Width() / oldCx : 0;
      const int ny = oldCy ? top * pane->projection_.Height() / oldCy : 0;
      pane->horizontalScrollBar()->setValue(static_cast<int>(nx * pane->pixelsPerUnitX()));
      // The vertical scroll value is negated because logical y is negative below the origin.
      pane->verticalScrollBar()->setValue(static_cast<int>(-ny * pane->pixelsPerUnitY()));
      // The band is hidden once its rectangle has been used.
      pane->rubber_.End();
      return;
    }
  }
  state_.scale = plan::ZoomIn(state_.scale, state_.zoomFactor);
  refresh(false);
}

void PlanViews::OnZoomOut() {
  state_.scale = plan::ZoomOut(state_.scale, state_.zoomFactor);
  refresh(false);
}

void PlanViews::OnAutoScale() {
  if (!hasBuildings()) return;
  fitModel();
  refresh(false);
}

void PlanViews::OnClearSelection() {
  if (!frame_) return;
  frame_->SelectedVertices().clear();
  frame_->SelectedEdges().clear();
  refresh(false);
}

// ---- Pane ---------------------------------------------------------------------------------

CZanView::CZanView(PlanViews& views, int kind, QWidget* parent) : QAbstractScrollArea(parent), views_(views), kind_(kind) {
  setObjectName(QStringLiteral("planPane%1").arg(kind));
  setAccessibleName(QString::fromLatin1(plan::PaneName(kind)));
  viewport()->setAutoFillBackground(true);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setMouseTracking(true);
  setMinimumSize(10, 10);
  setFocusPolicy(Qt::StrongFocus);
  // Each marker box starts as a 20-unit square with its corner at the origin, reaching down into
  // negative y.
  for (QRect& r : markers_) r = QRect(QPoint(0, -20), QPoint(20, 0));
  // The reserves keep the hit lists from reallocating during the first paints and picks.
  hotSpots_.reserve(64);
  segments_.reserve(1024);
  segmentEdges_.reserve(256);
}

CZanView::~CZanView() = default;

// A unit is 0.1 mm, 254 to the inch; at 96 dpi that is about 0.378 pixels per unit.
double CZanView::pixelsPerUnitX() const { return viewport()->logicalDpiX() / 254.0; }
double CZanView::pixelsPerUnitY() const { return viewport()->logicalDpiY() / 254.0; }

QPoint CZanView::toLogical(QPoint d) const {
  const double x = (d.x() + horizontalScrollBar()->value()) / pixelsPerUnitX();
  const double y = -(d.y() + verticalScrollBar()->value()) / pixelsPerUnitY();
  // At 96 dpi with no scroll, device (10, 10) gives x = 26.46 floored to 26 and y = -26.46 rounded
  // up to -26.
  return QPoint(static_cast<int>(std::floor(x)), static_cast<int>(std::ceil(y)));
}

QPointF CZanView::toDevice(QPointF l) const {
  return QPointF(l.x() * pixelsPerUnitX() - horizontalScrollBar()->value(),
                 -l.y() * pixelsPerUnitY() - verticalScrollBar()->value());
}

void CZanView::UpdateScale() {
  projection_.Build(kind_, views_.state_);
  // The projection is rebuilt first because the scroll ranges come from its size.
  updateScrollBars();
}

void CZanView::UpdateViewpoint() {
  // Only the 3D pane's projection depends on the eye and viewpoint markers.
  if (kind_ != plan::kXYZ) return;
  projection_.Build(kind_, views_.state_);
  viewport()->update();
}

void CZanView::updateScrollBars() {
  int cx = projection_.Width(), cy = projection_.Height();
  // Panes of one column share a width and panes of one row a height.
  if (kind_ == plan::kXYZ) {
    // The 3D pane takes at least the width shared with pane 1 and the height shared with pane 2.
    cx = std::max(cx, views_.sharedWidth_);
    cy = std::max(cy, views_.sharedHeight_);
  } else if (kind_ == plan::kYZ && views_.panes_[3]) {
    cx = std::max(cx, views_.panes_[3]->projection_.Width());
  } else if (kind_ == plan::kXY && views_.panes_[3]) {
    cy = std::max(cy, views_.panes_[3]->projection_.Height());
  }
  const int w = static_cast<int>(cx * pixelsPerUnitX()), h = static_cast<int>(cy * pixelsPerUnitY());
  // The range is the content size less the viewport, and 0 when the content fits: 3000 units at 96
  // dpi is 1133 pixels, so a viewport 800 pixels wide gives 0 to 333.
  horizontalScrollBar()->setRange(0, std::max(0, w - viewport()->width()));
  verticalScrollBar()->setRange(0, std::max(0, h - viewport()->height()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  verticalScrollBar()->setPageStep(viewport()->height());
  // One arrow click scrolls a tenth of the viewport, at least one pixel.
  horizontalScrollBar()->setSingleStep(std::max(1, viewport()->width() / 10));
  verticalScrollBar()->setSingleStep(std::max(1, viewport()->height() / 10));
}

void CZanView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollBars();
}

// Nothing is shifted in place; the whole viewport repaints, because paint reads the scroll values
// itself.
void CZanView::scrollContentsBy(int, int) { viewport()->update(); }

void CZanView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  views_.paint(painter, kind_, QRectF(viewport()->rect()),
               QPointF(-horizontalScrollBar()->value(), -verticalScrollBar()->value()));
  if (dragMarker_ >= 0 || dragHot_ >= 0) {
    // The dragged marker or corner follows the cursor as an inverted square.
    const QRectF box(toDevice(dragBox_.topLeft()), toDevice(dragBox_.bottomRight()));
    // Difference with white inverts what lies underneath, so the box shows on any background and
    // disappears on the next repaint.
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
    painter.fillRect(box.normalized(), Qt::white);
  }
}

void CZanView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  views_.setActivePane(this);
  // Focus coming back from a popup, such as the context menu, does not count as activating the
  // pane.
  if (event->reason() != Qt::PopupFocusReason && views_.paneActivated) views_.paneActivated();
}

bool CZanView::ScreenToModel(int x, int y, plan::Point& p) const {
  return projection_.ToModel(x, y, p, views_.state_.snap);
}

void CZanView::ShowPointStatus(const plan::Point& p) {
  views_.showStatus(QString::fromLatin1(plan::PaneName(kind_)) + Format(" [ %lg; %lg; %lg ]", p.x, p.y, p.z));
}

// The three markers are tested in order, and the first box that holds the point wins.
int CZanView::HandleAt(QPoint p) const {
  for (int i = 0; i < 3; ++i)
    if (markers_[i].contains(p)) return i;
  return -1;
}

Vertex* CZanView::HotSpotAt(QPoint p) const {
  // The search runs from the back, so the box added last wins where boxes overlap.
  for (auto it = hotSpots_.rbegin(); it != hotSpots_.rend(); ++it)
    if (it->box.contains(p)) return it->vertex;
  return nullptr;
}

Edge* CZanView::EdgeAt(int x, int y, Face* face) {
  EditorFrame* frame = views_.frame();
  STEPmodel* model = frame ? frame->Model() : nullptr;
  if (!model) return nullptr;
  // segments_ holds four ints per edge, in step with segmentEdges_; both are pushed together, so
  // the index PickSegment returns selects the edge.
  segments_.clear();
  segmentEdges_.clear();
  auto add = [&](Edge* e) {
    // Edges that are not ordinary or lack either vertex or its geometry add no segment.
    if (!e || !e->ordinary || !e->FirstVertex() || !e->SecondVertex()) return;
    Vector3d* a = e->FirstVertex()->has_geometry;
    Vector3d* b = e->SecondVertex()->has_geometry;
    if (!a || !b) return;
    int X0, Y0, X1, Y1;
    projection_.Map(a->x, a->y, a->z, X0, Y0);
    projection_.Map(b->x, b->y, b->z, X1, Y1);
    segments_.insert(segments_.end(), {X0, Y0, X1, Y1});
    segmentEdges_.push_back(e);
  };
  if (face) {
    // The face's own edges, last first.
    std::vector<Edge*> edges;
    for (STEPlist* n = face->has_edge ? face->has_edge->first : nullptr; n; n = n->next)
      edges.push_back(static_cast<Edge*>(n->value.inst));
    for (auto it = edges.rbegin(); it != edges.rend(); ++it) add(*it);
  } else {
    for (STEPheader* h = model->Inst(); h; h = h->NextHead())
      if (h->Type() == Edge::kType) add(static_cast<Edge*>(h));
  }
  const int i = plan::PickSegment(segments_, x, y);
  return i >= 0 ? segmentEdges_[i] : nullptr;
}

Face* CZanView::FaceAt(int x, int y) {
  Edge* edge = EdgeAt(x, y, nullptr);
  STEPmodel* model = views_.frame()->Model();
  if (!edge || !model) return nullptr;
  for (STEPheader* h = model->Inst(); h; h = h->NextHead()) {
    if (h->Type() != Face::kType) continue;
    auto* f = static_cast<Face*>(h);
    bool holds = false;
    for (STEPlist* n = f->has_edge ? f->has_edge->first : nullptr; n && !holds; n = n->next) holds = n->value.inst == edge;
    // Faces already remembered are skipped, so repeated Ctrl+clicks on one edge within a second
    // step through the faces that hold it; once all are used, or eight are held, none is returned.
    if (holds && views_.rememberPickedFace(f)) return f;
  }
  return nullptr;
}

void CZanView::mousePressEvent(QMouseEvent* event) {
  // Any button makes this the active pane, even though only the left button goes on.
  views_.setActivePane(this);
  if (event->button() != Qt::LeftButton || !views_.hasBuildings()) return;
  const QPoint lp = toLogical(event->position().toPoint());
  const Qt::KeyboardModifiers mods = event->modifiers();
  rubber_.End();
  // Without Ctrl the picked faces are forgotten, so the next Ctrl-pick starts from the first face
  // again.
  if (!(mods & Qt::ControlModifier)) views_.clearPickedFaces();
  bool startBand = false;
  // Marker and vertex drags and the rubber band exist only in the flat panes, and Shift skips them
  // because a Shift release picks instead.
  if (kind_ != plan::kXYZ && !(mods & Qt::ShiftModifier)) {
    const int marker = HandleAt(lp);
    if (marker >= 0) {
      dragMarker_ = marker;
      dragBox_ = markers_[marker];
      // Grabbing the mouse makes sure the release arrives here even outside the viewport.
      viewport()->grabMouse();
      viewport()->update();
      return;
    }
    if (mods & Qt::ControlModifier) {
      for (int i = static_cast<int>(hotSpots_.size()) - 1; i >= 0; --i)
        if (hotSpots_[i].box.contains(lp)) {
          // The undo snapshot is taken at the press, before the vertex changes.
          views_.frame()->Undo().Push(views_.frame()->Model(), "DragVertex");
          dragHot_ = i;
          dragVertex_ = hotSpots_[i].vertex;
          dragBox_ = hotSpots_[i].box;
          viewport()->grabMouse();
          viewport()->update();
          return;
        }
    }
    startBand = true;
  }
  // Every left press stores the snapped model point as the cursor and shows it in the status.
  if (ScreenToModel(lp.x(), lp.y(), views_.state_.cursor)) ShowPointStatus(views_.state_.cursor);
  if (startBand) rubber_.Begin(viewport(), event->position().toPoint());
}

void CZanView::mouseMoveEvent(QMouseEvent* event) {
  // Moving without Ctrl also forgets the picked faces.
  if (!(event->modifiers() & Qt::ControlModifier)) views_.clearPickedFaces();
  if (rubber_.active()) {
    rubber_.Move(event->position().toPoint());
    return;
  }
  if (kind_ != plan::kXYZ && (dragMarker_ >= 0 || dragHot_ >= 0)) {
    const QPoint lp = toLogical(event->position().toPoint());
    // The box is centred on the cursor in logical units, and paintEvent draws it.
    dragBox_.moveCenter(lp);
    viewport()->update();
  }
}

void CZanView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !views_.hasBuildings()) return;
  const QPoint lp = toLogical(event->position().toPoint());
  const Qt::KeyboardModifiers mods = event->modifiers();
  // A Shift release acts like a double click.
  if (mods & Qt::ShiftModifier) {
    rubber_.End();
    OnPick(lp, mods);
    return;
  }
  rubber_.End();
  EditorFrame* frame = views_.frame();
  if (dragMarker_ >= 0) {
    const int i = dragMarker_;
    dragMarker_ = -1;
    viewport()->releaseMouse();
    ScreenToModel(lp.x(), lp.y(), views_.state_.marker[i]);
    views_.refresh(false);
    // Moving the reference point notifies the daylight hook.
    if (i == plan::kRefPoint && views_.daylightNotify) views_.daylightNotify();
    return;
  }
  if (dragHot_ >= 0) {
    Vertex* v = dragVertex_;
    dragHot_ = -1;
    dragVertex_ = nullptr;
    viewport()->releaseMouse();
    // A drag in the 3D pane moves nothing; it only ends.
    if (v && v->has_geometry && kind_ != plan::kXYZ) {
      // The point starts at the vertex's current position before ScreenToModel writes into it.
      plan::Point p{v->X(), v->Y(), v->Z()};
      ScreenToModel(lp.x(), lp.y(), p);
      // Close to another corner of the current face: take that corner exactly.
      STEPheader* cur = frame->CurrentObject();
      if (cur && cur->Type() == Face::kType) {
        for (Vertex* o : static_cast<Face*>(cur)->loop) {
          if (o == v || !o || !o->has_geometry) continue;
          const double dx = o->X() - p.x, dy = o->Y() - p.y, dz = o->Z() - p.z;
          // The squared distance is compared with the snap value: with snap 0.25, offsets 0.3, 0.2
          // and 0 give 0.13, so the corner is taken.
          if (dx * dx + dy * dy + dz * dz < views_.state_.snap) {
            p = {o->X(), o->Y(), o->Z()};
            break;
          }
        }
      }
      v->X(p.x);
      v->Y(p.y);
      v->Z(p.z);
      // The frame updates what depends on the vertex before the modified hook is called.
      frame->UpdateAfterVertexMove(v, false);
      if (views_.modified) views_.modified();
    }
    views_.refresh(false);
    return;
  }
  // A Ctrl release that ended no drag picks a face under the cursor.
  if (mods & Qt::ControlModifier) {
    if (Face* f = FaceAt(lp.x(), lp.y())) {
      if (views_.selection()) views_.selection()->select(f, this);
      else frame->SetCurrentObject(f);
      views_.refresh(false);
    }
  }
}

void CZanView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !views_.hasBuildings()) return;
  OnPick(toLogical(event->position().toPoint()), event->modifiers());
}

void CZanView::OnPick(QPoint lp, Qt::KeyboardModifiers mods) {
  // Ctrl+picks are handled on release through FaceAt, not here.
  if (mods & Qt::ControlModifier) return;
  EditorFrame* frame = views_.frame();
  if (kind_ == plan::kXYZ) {
    if (Vertex* v = HotSpotAt(lp)) {
      ToggleVertexSelection(v);
      return;
    }
    Face* face = nullptr;
    STEPheader* cur = frame->CurrentObject();
    if (cur && cur->Type() == Face::kType) face = static_cast<Face*>(cur);
    else if (cur && cur->IsKindOf(EnclosingElement::kType)) face = static_cast<EnclosingElement*>(cur)->represented_by;
    // When there is a current face, only its own edges can be picked.
    if (Edge* e = EdgeAt(lp.x(), lp.y(), face)) ToggleEdgeSelection(e);
    return;
  }
  // In the flat panes a pick moves the reference point to the snapped position.
  plan::Point& ref = views_.state_.marker[plan::kRefPoint];
  ScreenToModel(lp.x(), lp.y(), ref);
  views_.refresh(false);
  ShowPointStatus(ref);
  if (views_.daylightNotify) views_.daylightNotify();
}

void CZanView::ToggleEdgeSelection(Edge* edge) {
  std::vector<Edge*>& list = views_.frame()->SelectedEdges();
  auto it = std::find(list.begin(), list.end(), edge);
  if (it == list.end()) {
    // A newly selected edge goes to the front of the list, and the status shows its id and length.
    list.insert(list.begin(), edge);
    char buffer[200];
    std::snprintf(buffer, sizeof buffer, "%s, length %lg m", edge->Id(), edge->edge_length);
    views_.showStatus(Text(buffer));
  } else {
    list.erase(it);
  }
  viewport()->update();
}

void CZanView::ToggleVertexSelection(Vertex* vertex) {
  std::vector<Vertex*>& list = views_.frame()->SelectedVertices();
  auto it = std::find(list.begin(), list.end(), vertex);
  // Selecting puts the vertex at the front of the list; a second pick removes it.
  if (it == list.end()) list.insert(list.begin(), vertex);
  else list.erase(it);
  viewport()->update();
}

void CZanView::contextMenu(QPoint devicePoint) {
  const QPoint lp = toLogical(devicePoint);
  // Right-clicking a vertex's box opens its properties instead of the menu.
  if (Vertex* v = HotSpotAt(lp)) {
    if (views_.openProperties) views_.openProperties(v, this);
    return;
  }
  vui::PopupMenu menu(kPaneMenu, static_cast<int>(std::size(kPaneMenu)));
  menu.menu().setObjectName(QStringLiteral("planMenu"));
  // Track gives 0 when no item was chosen.
  const int id = menu.Track(viewport(), devicePoint);
  if (id && views_.menuCommand) views_.menuCommand(id);
}

bool CZanView::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(event);
      // The right-button release is taken here and consumed, so mouseReleaseEvent never sees it.
      if (me->button() == Qt::RightButton) {
        contextMenu(me->position().toPoint());
        return true;
      }
      break;
    }
    case QEvent::ToolTip: {
      auto* he = static_cast<QHelpEvent*>(event);
      const QPoint lp = toLogical(he->pos());
      QString text;
      const int marker = HandleAt(lp);
      // A marker under the cursor wins over a vertex.
      if (marker >= 0) {
        const plan::Point& m = views_.state_.marker[marker];
        text = QString::fromLatin1(plan::MarkerName(marker)) + Format(" [%lg; %lg; %lg]", m.x, m.y, m.z);
      } else if (Vertex* v = HotSpotAt(lp)) {
        text = v->has_geometry ? Text(v->Id()) + Format(" [%lg; %lg; %lg]", v->X(), v->Y(), v->Z())
                               : Text(v->Id()) + QStringLiteral(" No Geometry");
      }
      if (text.isEmpty()) {
        QToolTip::hideText();
        // With nothing under the cursor the tooltip is hidden and the event is marked ignored.
        event->ignore();
      } else {
        QToolTip::showText(he->globalPos(), text, viewport());
      }
      // The event counts as handled either way, so the base class shows no tooltip of its own.
      return true;
    }
    default:
      break;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace vexo

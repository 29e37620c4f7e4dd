/*
 * Shows the sunlit patches and shadows on a building for a chosen day and hour, and offers menu
 * commands to step the time, animate a day, capture video frames, export, print and run the
 * photovoltaic tool. BuildModel turns the host document's buildings into an OmbrixModel, Shade
 * computes the results for the current hour, and the drawing code maps them through view_ and fit_
 * onto the widget. Hours are kept in decimal form and converted to hh.mm only for the dialog and
 * the settings. Painting, the timer and command updates check Stale first, so a document that
 * changed under the view is rebuilt before the old model is used.
 */
#include "ombrix_view.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "avicapture.h"
#include "fotradlg.h"
#include "editor/plan_math.h"
#include "koda/stepaggr.h"
#include "ombrix_date_dlg.h"
#include "ombrix_time.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "platform/version.h"
#include "platform/text.h"
#include "sun_export.h"
#include "vexoui/messages.h"
#include "vexoui/printing.h"
#include "vexoui/questions.h"
#include "vexoui/screens.h"
#include "zanmdl/entities.h"

using Ombrix::XFaceSide;
using Ombrix::XHole;
using Ombrix::XRoom;

namespace {

// Settings section that holds Year, Day, Hour, Step and DayStep, read by OnInitialUpdate and
// written by OnSunDate.
constexpr char kSection[] = "OmbrixSettings";
// Radians per degree, used to turn the site's horizon angle into the model's minimum sun altitude.
constexpr double kDegree = 3.141592654 / 180.0;

// Command numbers of the view's menu and context menu.
enum Command {
  kSunDate = 32881,
  kAnimate = 32882,
  kKillAnimate = 32883,
  kNextTime = 32884,
  kPreviousTime = 32885,
  kCaptureFile = 32934,
  kAddScreen = 32935,
  kAddAnimation = 32937,
  kViewFile = 32938,
  kRefresh = 32950,
  kFotra = 32952,
  kExport = 32954,
  kPrint = 57607,
  kPrintPreview = 57609,
};

// The context menu: text and command, 0 a separator.
struct MenuRow {
  const char* text;
  int command;
};
// Rows are shown in this order up to kContextRowsShown; contextMenu shows only the label before
// the tab, because the shortcut belongs to the command's own action.
constexpr MenuRow kContextMenu[] = {
    {"Sun Date and Options", kSunDate},
    {"Next Timestep\tAlt+n", kNextTime},
    {"Previous Timestep\tAlt+p", kPreviousTime},
    {nullptr, 0},
    {"Refresh", kRefresh},
    {nullptr, 0},
    {"Animate", kAnimate},
    {"Kill Animate\tEsc", kKillAnimate},
    {nullptr, 0},
    {"Capture Screen\tAlt+s", kAddScreen},
    {"Capture Animation", kAddAnimation},
    {nullptr, 0},
    {"Fotra", kFotra},
};
// The first 11 rows run through Capture Animation, so the trailing separator and Fotra appear only
// when PvTool is true.
constexpr int kContextRowsShown = 11;  // the last two only for PV arrays with PV properties

plat::Profile Settings() { return plat::Profile(plat::kMaker, "ZanView"); }

// Walks a STEP list and skips nodes without an instance; the cast is unchecked, so the caller must
// know that every instance in the list is a T.
template <class T, class Fn>
void ForEach(STEPaggr* list, Fn fn) {
  for (STEPlist* n = list ? list->First() : nullptr; n; n = n->next)
    if (n->value.inst) fn(static_cast<T*>(n->value.inst));
}

// A path without its extension: up to its last "." after the start of the file name.
QString WithoutExtension(const QString& path) {
  const int dot = path.lastIndexOf(QLatin1Char('.'));
  // The dot must come after the first character of the file name: "dir/plan.zan" gives "dir/plan",
  // while "dir/.x" and "a.b/file" stay unchanged because their dot is not past the last slash plus
  // one.
  return dot > 0 && dot > path.lastIndexOf(QLatin1Char('/')) + 1 ? path.left(dot) : path;
}

Vector At(Vertex* v) { return Vector(v->X(), v->Y(), v->Z()); }

// Fills in a face's vertices, normal, centre and area only the first time, when its loop is still
// empty; faces that already have a loop are left alone.
void PrepareFace(Face* f) {
  if (f && f->loop.empty()) {
    f->AddVertices();
    f->CalcNormalAndCenter();
    f->CalcArea();
  }
}

}  // namespace

COmbrixView::COmbrixView(SunHost host, QWidget* parent)
    : QWidget(parent), host_(std::move(host)), avi_(std::make_unique<CAVIFile>()) {
  setObjectName("sunView");
  setMouseTracking(true);
  setAutoFillBackground(false);
  timer_ = new QTimer(this);
  // Single-shot with a 500 ms interval: OnTimer restarts it only after a frame is drawn and
  // captured, so frames never overlap, however long shading takes.
  timer_->setSingleShot(true);
  timer_->setInterval(500);
  connect(timer_, &QTimer::timeout, this, &COmbrixView::OnTimer);
  endpoint_ = new vui::MessageEndpoint(this);
  // Both handlers take a raw pointer from the message's LParam. SetHighlight checks it against the
  // current results before keeping it.
  endpoint_->on(plat::RegisterWindowMessage(vui::msg::kNotifyXView), [this](plat::WParam, plat::LParam l) {
    SetHighlight(reinterpret_cast<XPolygon2D*>(l));
    return plat::LResult(0);
  });
  endpoint_->on(plat::RegisterWindowMessage(vui::msg::kSelectXView), [this](plat::WParam, plat::LParam l) {
    SelectEntity(reinterpret_cast<STEPheader*>(l));
    return plat::LResult(0);
  });
  const OmbrixOptions& o = OmbrixOptions::Get();
  // A new view takes the tool's animation period at once, so Animate runs the whole day.
  animStart = HhmmToHours(o.animStart);
  animEnd = HhmmToHours(o.animEnd);
  MakeCommands();
  OnInitialUpdate();
}

COmbrixView::~COmbrixView() {
  // The timer is stopped and recording_ cleared before the video file closes, so no queued timeout
  // can add a frame to a closed file.
  KillTimer();
  recording_ = false;
  avi_->Close();
  // The frame's menu bar may be gone already (the frame deletes its children in any order);
  // deleting the menu takes its entry out of a bar that is still there.
  delete menu_;
}

// ---- Building the model ------------------------------------------------------------------

void COmbrixView::OnInitialUpdate() {
  const plat::Profile p = Settings();
  // Missing settings default to year 2001, day 1, hour 1200 stored (12:00), step 100 (1:00) and no
  // day step.
  year = static_cast<int>(p.GetProfileInt(kSection, "Year", 2001));
  day = static_cast<int>(p.GetProfileInt(kSection, "Day", 1));
  hour = StoredToHours(static_cast<int>(p.GetProfileInt(kSection, "Hour", 1200)));
  step = StoredToHours(static_cast<int>(p.GetProfileInt(kSection, "Step", 100)));
  dayStep = static_cast<int>(p.GetProfileInt(kSection, "DayStep", 0));
  if (year < 1900 || year > 2100) year = 2001;
  tooltips_ = true;
  // The model is built before the view transform, because a view from the sun needs the model's
  // sun direction.
  BuildModel();
  UpdateViewTransform();
  if (model_) {
    // The saved year from the start, so the date and the days of the year agree with it.
    model_->calendar.Year(year);
    // A saved day beyond the year's length, for example 366 in a 365-day year, is clamped to the
    // last day.
    day = std::clamp(day, 1, model_->calendar.Days());
    int month = 1, d = 1;
    model_->calendar.mDay(day, month, d);
    dateText = QString::asprintf("%d.%02d.%d", d, month, model_->calendar.Year());
    ShowTime();
    // The sun's date has to be set before Shade, which computes the results for the current hour
    // of this date.
    model_->sun.Date(day, 0);
    SetWeatherAvailable();
    Shade();
  }
  UpdateCommands();
}

void COmbrixView::BuildModel() {
  // Old results go first, together with highlight and tipPolygon, which point into them; every
  // early return below therefore leaves a view with no model.
  model_.reset();
  buildings_.clear();
  highlight = tipPolygon = nullptr;
  ZanTotalModel* m = host_.model ? host_.model() : nullptr;
  if (!m) return;
  STEPaggr* all = m->GetSTEPaggr(Building::kType, 1);
  ForEach<Building>(all, [&](Building* b) { buildings_.push_back(b); });
  if (all) {
    // The aggregate and its list nodes are freed here; buildings_ keeps only the Building pointers
    // copied out of it.
    DeleteSTEPlist(&all->first);
    delete all;
  }
  for (Building* b : buildings_) b->Initialize();
  Building* B = m->CurBuilding();
  // With no current building, a document that has exactly one building uses it; with several
  // buildings and none current, no model is built.
  if (!B && buildings_.size() == 1) B = buildings_.front();
  if (!B || !B->LocatedOnSite()) return;
  Site* site = B->LocatedOnSite();
  auto model = std::make_unique<OmbrixModel>();
  model->building = B;
  // A placeholder year; OnInitialUpdate and OnSunDate set the calendar to the view's own year
  // afterwards.
  model->calendar.Year(1999);
  model->rotation.RotZ(B->Rotation());
  // The site's horizon is given in degrees; the model keeps it in radians.
  model->minAltitude = site->Horizon() * kDegree;
  model->groundReflectance = site->ReflRad();
  model->site = site;
  model->weather.SetSite(site);
  // Found as a run finds it: a bare name stands for the file in the program's climate folder.
  const std::string weatherPath = FindWeatherFile(site->WeatherFile().c_str(), m->Name(), false, true);
  // Without a weather file the model has no weather, and SetWeatherAvailable later reports it as
  // unavailable.
  if (!weatherPath.empty()) model->weather.Open(site->HasLocation(), weatherPath.c_str());
  if (site->HasLocation()) {
    model->sun.Locate(site->HasLocation(), 2002);
  } else {
    // A site without a location still gets a sun, placed at these fixed coordinates and time zone.
    Location somewhere(m);
    somewhere.Latitude(55.4);
    somewhere.Longitude(12.19);
    somewhere.TimeZone(1.0);
    model->sun.Locate(&somewhere, 2002);
  }
  model->selfShadows = OmbrixOptions::Get().selfShadows == 1;
  model->Build(B);
  // Every other building is built as a separate model and added to the main one, so that it can
  // cast shadows onto the current building.
  for (Building* other : buildings_) {
    if (other == B) continue;
    auto caster = std::make_unique<OmbrixModel>();
    caster->building = other;
    caster->Build(other);
    model->AddOther(std::move(caster));
  }
  model_ = std::move(model);
}

// Returns true when the document's list of buildings differs from the one the model was built
// from, comparing the pointers and their order. In that case it stops the animation and drops the
// model, and the caller must rebuild.
bool COmbrixView::Stale() {
  ZanTotalModel* m = host_.model ? host_.model() : nullptr;
  std::vector<Building*> now;
  if (m) {
    STEPaggr* all = m->GetSTEPaggr(Building::kType, 1);
    ForEach<Building>(all, [&](Building* b) { now.push_back(b); });
    if (all) {
      DeleteSTEPlist(&all->first);
      delete all;
    }
  }
  // Equal lists mean the model is still valid; two documents with no buildings also compare equal.
  if (now == buildings_) return false;
  // The document was re-read or closed under the view: nothing of the old model is touched.
  KillTimer();
  model_.reset();
  buildings_.clear();
  highlight = tipPolygon = nullptr;
  return true;
}

void COmbrixView::SetWeatherAvailable() {
  if (!model_) return;
  // Weather counts as available only when the file is open and has a record for the current day in
  // the current calendar year.
  model_->weatherAvailable = model_->weather.IsOpen() && model_->weather.Search(day, &model_->calendar) >= 0;
}

void COmbrixView::Shade() {
  // Shading replaces the result polygons, so the highlight and tooltip pointers into the old ones
  // are cleared, even when there is no model.
  if (model_) model_->ShadeAt(hour);
  highlight = nullptr;
  tipPolygon = nullptr;
}

// ---- Transform ---------------------------------------------------------------------------

void COmbrixView::UpdateViewTransform() {
  // The default eye direction when there is neither a sun view nor host view points.
  Vector e(1, -1, 1);
  if (OmbrixOptions::Get().viewFromSun && model_) {
    e = model_->SunDirection(model_->sun.Ds());
  } else if (host_.viewPoints) {
    Vector eye, target;
    // The eye direction is the vector from the target to the eye; if the host reports no view
    // points, the default is kept.
    if (host_.viewPoints(eye, target)) e = Vector(eye.x - target.x, eye.y - target.y, eye.z - target.z);
  }
  e.Normalize();
  view_.Init(1.0);
  // A near-zero vector, or one that is almost vertical, keeps the identity view, which shows the
  // model's x and y as a plan. Matrix4d(up, dir) is only built when dir is clearly apart from the
  // up axis.
  if (std::sqrt(e.Dot(e)) > 1e-4 && std::fabs(e.z) < 0.9999) {
    Vector4d up(0, 0, 1), dir(e.x, e.y, e.z);
    view_ = Matrix4d(up, dir);
  }
  update();
}

// Sets fit_ so that the projected extents of all buildings fill the area with a 5 % margin.
// Example: an area of 1000 by 600 gives a margin of 30, and a model 20 wide and 10 high gives k =
// min(940/20, 540/10) = 47.
void COmbrixView::FitExtents(const QRectF& area) {
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
  for (Building* b : buildings_)
    ForEach<Space>(b->ComposedOf(), [&](Space* s) {
      Cell* c = s->RepresentedByCell();
      if (!c) return;
      ForEach<FaceSide>(c->BoundedBy(), [&](FaceSide* f) {
        Face* face = f->HasFace();
        if (!face) return;
        for (Vertex* v : face->loop) {
          Vector4d p(v->X(), v->Y(), v->Z()), q;
          view_.Mult(p, q);
          x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        }
      });
    });
  fit_.reset();
  // With no vertices, or an empty area, fit_ stays the identity.
  if (x0 > x1 || area.isEmpty()) return;
  const double margin = 0.05 * std::min(area.width(), area.height());
  const double w = std::max(x1 - x0, 1e-6), h = std::max(y1 - y0, 1e-6);
  const double k = std::min((area.width() - 2 * margin) / w, (area.height() - 2 * margin) / h);
  const QPointF centre = area.center();
  // The scale on y is negative because screen y grows downwards; the offsets put the centre of the
  // extents on the centre of the area.
  fit_ = QTransform(k, 0, 0, -k, centre.x() - k * (x0 + x1) / 2, centre.y() + k * (y0 + y1) / 2);
}

QPointF COmbrixView::Map(const Vector& p) const {
  Vector4d v(p.x, p.y, p.z), q;
  view_.Mult(v, q);
  return fit_.map(QPointF(q.x, q.y));
}

// Result polygons are stored in 2D coordinates of their face's plane; the frame lifts each point
// back into model space before it is projected.
QPolygonF COmbrixView::MapPolygon(const XPolygon2D* p, const Ombrix::PlaneFrame& frame) const {
  QPolygonF out;
  for (XVector2D* v = p->First(); v; v = v->Next()) out << Map(frame.Model(v->X0(), v->Y0()));
  return out;
}

// ---- Drawing -----------------------------------------------------------------------------

void COmbrixView::paintEvent(QPaintEvent*) {
  // A changed document is rebuilt here, before anything is drawn from the old model.
  if (Stale()) OnInitialUpdate();
  QPainter painter(this);
  Draw(painter, rect());
}

void COmbrixView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Draw fits again on every paint; fitting here also keeps hit tests right between a resize and
  // the next paint.
  FitExtents(rect());
}

void COmbrixView::Draw(QPainter& painter, const QRect& area) {
  // Fits to the target area, which is the widget's rectangle on screen and the printer viewport
  // when printing.
  FitExtents(area);
  // A sun below the horizon (negative height) gives a dark background.
  const bool night = model_ && model_->sun.Hs() < 0;
  painter.fillRect(area, night ? QColor(64, 64, 64) : QColor(Qt::white));
  if (buildings_.empty()) return;
  if (OmbrixOptions::Get().viewFromSun) {
    // In the sun view, the transform follows the sun's current position on every draw, so the
    // extents must be fitted again afterwards.
    UpdateViewTransform();
    FitExtents(area);
  }
  painter.setRenderHint(QPainter::Antialiasing, false);
  DrawWireFrame(painter);
  if (model_) DrawResults(painter);
  if (highlight) DrawHighlight(painter, highlight);
}

void COmbrixView::DrawWireFrame(QPainter& painter) {
  // Width 0 makes cosmetic pens, one device pixel wide whatever the transform.
  const QPen frame(QColor(255, 0, 51), 0), shell(QColor(51, 153, 204), 0);
  auto outline = [&](Face* f) {
    PrepareFace(f);
    if (!f || f->loop.size() < 2) return;
    QPolygonF p;
    for (Vertex* v : f->loop) p << Map(At(v));
    painter.drawPolygon(p);
  };
  painter.setBrush(Qt::NoBrush);
  const bool showShell = OmbrixOptions::Get().showInnerShell != 0;
  for (Building* b : buildings_)
    ForEach<Space>(b->ComposedOf(), [&](Space* s) {
      Cell* cell = s->RepresentedByCell();
      if (!cell) return;
      // Only rooms can have an inner shell, and it is drawn in the shell colour only when the
      // option is on.
      if (showShell && s->Type() == Room::kType)
        if (Cell* inner = static_cast<Room*>(s)->HasInnerShell()) {
          painter.setPen(shell);
          ForEach<FaceSide>(inner->BoundedBy(), [&](FaceSide* f) { outline(f->HasFace()); });
        }
      painter.setPen(frame);
      ForEach<FaceSide>(cell->BoundedBy(), [&](FaceSide* side) {
        Face* face = side->HasFace();
        if (!face) return;
        outline(face);
        EnclosingElement* e = face->RepresentsEnclElem();
        if (!e) return;
        Face* inner = side->shell_face;
        PrepareFace(inner);
        ForEach<EnclosingElement>(e->IncludesSegments(), [&](EnclosingElement* seg) {
          Face* opening = seg->RepresentedBy();
          outline(opening);
          // Openings without an inner shell face get only their own outline, and photovoltaic
          // arrays never get a reveal.
          if (!opening || !inner || inner->loop.empty() || seg->Type() == PvArray::kType) return;
          // The reveal: the opening's corners moved square onto the inner shell's plane.
          const Vector n = inner->normal, p0 = At(inner->loop.front());
          QPolygonF moved;
          for (Vertex* v : opening->loop) {
            const Vector p = At(v);
            // t is the dot product of (p - p0) with the shell's normal; subtracting t times the
            // normal moves p onto the shell's plane when the normal has unit length.
            const double t = (p.x - p0.x) * n.x + (p.y - p0.y) * n.y + (p.z - p0.z) * n.z;
            const QPointF q = Map(Vector(p.x - t * n.x, p.y - t * n.y, p.z - t * n.z));
            painter.drawLine(Map(p), q);
            moved << q;
          }
          if (moved.size() > 1) painter.drawPolygon(moved);
        });
      });
    });
}

void COmbrixView::DrawResults(QPainter& painter) {
  // Raster operations are used only if the paint engine supports them, for example on a raster
  // widget but maybe not on a printer; otherwise fills use the normal composition.
  const bool rasterOps = painter.paintEngine() && painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
  const QPainter::CompositionMode before = painter.compositionMode();
  // Source AND destination, so where fills overlap each one darkens the other, and drawing order
  // does not matter.
  if (rasterOps) painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  painter.setPen(QPen(QColor(0, 0, 255), 0));
  auto fill = [&](XRegion2D* region, const Ombrix::PlaneFrame& frame, const QColor& colour) {
    if (!region) return;
    painter.setBrush(colour);
    for (XPolygon2D* p = region->First(); p; p = p->Next())
      if (p->Vectors() >= 3) painter.drawPolygon(MapPolygon(p, frame));
  };
  // First pass: sunlit patches in each face side's own frame, shadows in the frame of the outside
  // face they fall on, and sunlit parts of openings in the array's frame for photovoltaic arrays.
  const QColor patch(255, 255, 153), shade(153, 153, 153), lit(204, 204, 204);
  for (XRoom* R : model_->Rooms())
    for (XFaceSide* Q : R->faceSides) {
      fill(Q->sunlit.get(), Q->frame, patch);
      if (Q->outside) fill(Q->shadow.get(), Q->outside->frame, shade);
      for (XHole* H : Q->holes) fill(&H->sunlit, H->IsPv() ? static_cast<XPvArray*>(H)->frame : Q->frame, lit);
    }
  // Second pass over every shadow. Without raster operations, later fills cover earlier ones, so
  // this pass puts each shadow above all the patches of the first pass.
  for (XRoom* R : model_->Rooms())
    for (XFaceSide* Q : R->faceSides)
      if (Q->outside) fill(Q->shadow.get(), Q->outside->frame, lit);
  // The painter's composition mode is restored, because Draw goes on to draw the highlight with
  // this same painter.
  painter.setCompositionMode(before);
  painter.setBrush(Qt::NoBrush);
}

// Finds the face side a polygon belongs to: its own outline, any polygon of its sunlit region, or
// the outline of one of its openings. Sunlit polygons of openings match none of these and return
// null.
const XFaceSide* COmbrixView::FaceSideOfPolygon(const XPolygon2D* polygon) const {
  if (!model_ || !polygon) return nullptr;
  for (XRoom* R : model_->Rooms())
    for (XFaceSide* S : R->faceSides) {
      if (&S->outline == polygon || (S->sunlit && polygon->region == S->sunlit.get())) return S;
      for (XHole* H : S->holes)
        if (&H->outline == polygon) return S;
    }
  return nullptr;
}

void COmbrixView::DrawHighlight(QPainter& painter, XPolygon2D* polygon) {
  const XFaceSide* S = FaceSideOfPolygon(polygon);
  if (!S) return;
  const bool rasterOps = painter.paintEngine() && painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
  const QPainter::CompositionMode before = painter.compositionMode();
  // NotDestination inverts whatever is beneath and ignores the green brush, so the highlight stays
  // visible on any colour.
  if (rasterOps) painter.setCompositionMode(QPainter::RasterOp_NotDestination);
  painter.setPen(QPen(QColor(0, 255, 64), 0));
  painter.setBrush(QColor(0, 255, 64));
  const Ombrix::PlaneFrame* frame = &S->frame;
  for (XHole* H : S->holes)
    if (&H->outline == polygon && H->IsPv()) frame = &static_cast<XPvArray*>(H)->frame;
  if (polygon->Vectors() >= 3) painter.drawPolygon(MapPolygon(polygon, *frame));
  // Where the light came from: the source opening's sunlit parts, and their sources in turn.
  auto* source = static_cast<XHole*>(polygon->data);
  // Follows the chain of openings that the light passed through. Each step takes the first polygon
  // that names another opening. The chain stops at an opening with no face side or no further
  // source, and after 32 steps, which also ends a chain that leads back to itself.
  for (int depth = 0; source && source->faceSide && depth < 32; ++depth) {
    XHole* next = nullptr;
    for (XPolygon2D* p = source->sunlit.First(); p; p = p->Next()) {
      if (p->Vectors() >= 3) painter.drawPolygon(MapPolygon(p, source->faceSide->frame));
      if (p->data && p->data != source && !next) next = static_cast<XHole*>(p->data);
    }
    source = next;
  }
  painter.setCompositionMode(before);
  painter.setBrush(Qt::NoBrush);
}

// Pointer identity only: true when the polygon is still an outline or sunlit polygon of the
// current results.
bool COmbrixView::Owns(const XPolygon2D* polygon) const {
  if (!model_ || !polygon) return false;
  auto in = [polygon](const XRegion2D* r) {
    for (const XPolygon2D* p = r ? r->First() : nullptr; p; p = p->Next())
      if (p == polygon) return true;
    return false;
  };
  for (XRoom* R : model_->Rooms())
    for (XFaceSide* S : R->faceSides) {
      if (&S->outline == polygon || in(S->sunlit.get())) return true;
      for (XHole* H : S->holes)
        if (&H->outline == polygon || in(&H->sunlit)) return true;
    }
  return false;
}

void COmbrixView::SetHighlight(XPolygon2D* polygon) {
  // A polygon posted before the results were recomputed is gone: only the model's own count.
  highlight = Owns(polygon) ? polygon : nullptr;
  update();
}

// The first match wins: a face side whose face is the entity, or an opening whose element is the
// entity or is represented by it. With no match the highlight is cleared.
void COmbrixView::SelectEntity(STEPheader* entity) {
  XPolygon2D* found = nullptr;
  if (model_ && entity)
    for (XRoom* R : model_->Rooms())
      for (XFaceSide* S : R->faceSides) {
        if (!found && S->faceSide && S->faceSide->HasFace() == entity) found = &S->outline;
        for (XHole* H : S->holes)
          if (!found && (H->element == entity || (H->element && H->element->RepresentedBy() == entity)))
            found = &H->outline;
      }
  SetHighlight(found);
}

// ---- Hit test and tooltips -------------------------------------------------------------------

XPolygon2D* COmbrixView::HitPolygon(QPoint point) const {
  if (!model_) return nullptr;
  // Hit tests run in screen pixels: every polygon is projected and rounded, and the mouse point is
  // then tested against it.
  const plan::ScreenPolygon::P pt{point.x(), point.y()};
  // Polygons with fewer than three points enclose nothing and never hit.
  auto hit = [&](XPolygon2D* p, const XFaceSide& S) {
    if (p->Vectors() < 3) return false;
    plan::ScreenPolygon screen(p->Vectors());
    for (XVector2D* v = p->First(); v; v = v->Next()) {
      const QPointF d = Map(S.frame.Model(v->X0(), v->Y0()));
      screen.AddPoint(static_cast<int>(std::lround(d.x())), static_cast<int>(std::lround(d.y())));
    }
    return screen.Contains(pt);
  };
  // Sunlit patches of each face side are tried before its openings, and the first hit is returned,
  // so overlapping patches resolve in model order.
  for (XRoom* R : model_->Rooms())
    for (XFaceSide* S : R->faceSides) {
      if (S->sunlit)
        for (XPolygon2D* p = S->sunlit->First(); p; p = p->Next())
          if (hit(p, *S)) return p;
      for (XHole* H : S->holes)
        for (XPolygon2D* p = H->sunlit.First(); p; p = p->Next())
          if (hit(p, *S)) return p;
    }
  return nullptr;
}

QString COmbrixView::ToolTipText(XPolygon2D* polygon) const {
  if (!polygon) return {};
  const double area = std::fabs(polygon->Area());
  // A polygon's data is taken as the opening it belongs to; the irradiance is added only for such
  // polygons with a positive direct plus diffuse sum that do not belong to a face side.
  const auto* H = static_cast<const XHole*>(polygon->data);
  if (H && H->direct + H->diffuse > 0 && !FaceSideOfPolygon(polygon))
    return QString::fromStdString(plat::Format("%lg m", area)) + QChar(0xB2) +
           QString::fromStdString(plat::Format(" (%lg W/m", H->diffuse + H->direct)) + QChar(0xB2) + QLatin1Char(')');
  return QString::fromStdString(plat::Format("%lg m", area)) + QChar(0xB2);
}

void COmbrixView::mouseMoveEvent(QMouseEvent* event) {
  // While animating, tooltips_ is false and the mouse does not change tipPolygon.
  if (tooltips_) {
    XPolygon2D* p = HitPolygon(event->position().toPoint());
    if (p != tipPolygon) {
      tipPolygon = p;
      QToolTip::hideText();
    }
  }
  QWidget::mouseMoveEvent(event);
}

bool COmbrixView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    XPolygon2D* p = tooltips_ ? HitPolygon(help->pos()) : nullptr;
    // Shown only when two hit tests in a row find the same polygon.
    if (!p || p != tipPolygon) {
      tipPolygon = p;
      QToolTip::hideText();
      // Ignoring the event, and returning true, keeps the base class from showing any other
      // tooltip.
      event->ignore();
      return true;
    }
    statusText = ToolTipText(p);
    QToolTip::showText(help->globalPos(), statusText, this);
    return true;
  }
  return QWidget::event(event);
}

void COmbrixView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // A click on empty space posts a null pointer, which clears the highlight. The message is
    // posted rather than handled at once, so SetHighlight checks the pointer against results that
    // may have changed in between.
    XPolygon2D* p = HitPolygon(event->position().toPoint());
    plat::PostMessage(endpoint_->handle(), plat::RegisterWindowMessage(vui::msg::kNotifyXView), 0,
                      reinterpret_cast<plat::LParam>(p));
  }
  QWidget::mouseReleaseEvent(event);
}

// ---- Time --------------------------------------------------------------------------------

void COmbrixView::ShowTime() {
  const double h = std::floor(hour);
  // Minutes are rounded to the nearest one: hour 9.5 shows "Hour 09:30".
  statusText = dateText + QString::asprintf(" Hour %02d:%02d", static_cast<int>(h),
                                            static_cast<int>((hour - h) * 60 + 0.4999));
  if (host_.statusText) host_.statusText(statusText);
}

// Moves the date by dayStep days in the given direction and returns false, changing nothing, when
// there is no day step or no model. It does not shade; the callers do.
bool COmbrixView::StepDay(int direction) {
  if (dayStep == 0 || !model_) return false;
  const int days = model_->calendar.Days();
  day += dayStep * direction;
  // Steps of any size (a saved day step may be large) land inside the year.
  day = ((day - 1) % days + days) % days + 1;
  int month = 1, d = 1;
  model_->calendar.mDay(day, month, d);
  dateText = QString::asprintf("%d.%02d.%d", d, month, model_->calendar.Year());
  // The hour goes to the first multiple of step at or after sunrise: a sunrise at 5.3 with step
  // 0.5 gives ceil(10.6) * 0.5 = 5.5.
  if (step != 0) hour = std::ceil(model_->sun.SunRise() / step) * step;
  ShowTime();
  model_->sun.Date(day, 0);
  SetWeatherAvailable();
  return true;
}

// Sets the day, clamped to the calendar, and a decimal hour from outside, then brings the date
// text, sun, weather, results and commands up to date.
void COmbrixView::ShowDay(int dayOfYear, double hours) {
  if (!model_) return;
  day = std::clamp(dayOfYear, 1, model_->calendar.Days());
  hour = hours;
  int month = 1, d = 1;
  model_->calendar.mDay(day, month, d);
  dateText = QString::asprintf("%d.%02d.%d", d, month, model_->calendar.Year());
  model_->sun.Date(day, 0);
  SetWeatherAvailable();
  ShowTime();
  Shade();
  UpdateCommands();
  update();
}

void COmbrixView::OnNextTime() {
  // A time step of zero means stepping by whole days.
  if (step == 0) {
    StepDay(+1);
  } else {
    hour += step;
    // The wrap happens only past 24, so 24 itself is shown once before the hour goes back to 0;
    // the date does not change.
    if (hour > 24) hour = 0;
    ShowTime();
  }
  Shade();
  update();
}

void COmbrixView::OnPreviousTime() {
  if (step == 0) {
    StepDay(-1);
  } else {
    hour -= step;
    // Going below 0 lands on 24, the mirror of OnNextTime.
    if (hour < 0) hour = 24;
    ShowTime();
  }
  Shade();
  update();
}

void COmbrixView::OnRefresh() {
  Shade();
  update();
}

void COmbrixView::StartTimer() {
  timerRunning_ = true;
  timer_->start();
  UpdateCommands();
}

void COmbrixView::KillTimer() {
  timer_->stop();
  timerRunning_ = false;
}

void COmbrixView::OnAnimate() {
  // Animation starts at animStart, or at the first step after sunrise when animStart is earlier.
  // The hour is set one step before it, because OnTimer adds a step before drawing: animStart 4,
  // sunrise 5.3 and step 1 give hour 5, and the first frame is at 6.
  KillTimer();
  if (step != 0 && model_) {
    double t = animStart;
    const double rise = model_->sun.SunRise();
    if (animStart < rise) t = std::ceil(rise / step) * step;
    hour = t - step;
  }
  // Tooltips are off while animating, so hit tests don't run during each frame.
  tooltips_ = false;
  QToolTip::hideText();
  StartTimer();
}

void COmbrixView::OnTimer() {
  KillTimer();
  // A changed document ends the animation; Stale has already stopped the timer and dropped the
  // model.
  if (Stale()) return;
  hour += step;
  // The animation stays within the day while the hour is before sunset and not past animEnd. With
  // a zero step it moves day by day instead.
  if (model_ && hour < model_->sun.SunSet() && step != 0 && hour <= animEnd) {
    ShowTime();
    Shade();
    repaint();
  } else if (dayStep == 0 || !model_) {
    tooltips_ = true;
    UpdateCommands();
    return;
  } else {
    // StepDay moves to the first step after sunrise of the next day.
    StepDay(+1);
    Shade();
    repaint();
  }
  // A frame is captured only after repaint, which draws at once, so the frame shows the new hour.
  if (recording_) avi_->AddFrame(this, statusText);
  StartTimer();
}

void COmbrixView::OnKillAnimate() {
  KillTimer();
  recording_ = false;
  tooltips_ = true;
  UpdateCommands();
}

void COmbrixView::OnSunDate() {
  // Buildings without a model mean there is no current building or no site, and the user is told
  // so; an empty document just returns.
  if (!model_) {
    if (!buildings_.empty())
      QMessageBox::information(this, QStringLiteral("Ombrix"),
                               QStringLiteral("No Current Building,\nor no Site selected for the building.\n"
                                              "In Kestra select the Current Building, and add a Site object."));
    return;
  }
  OmbrixOptions& o = OmbrixOptions::Get();
  COmbrixDateDlg dlg(this);
  // The dialog works directly on the model's sun and calendar, and may change the calendar's year
  // before it is read back below.
  model_->calendar.Year(year);
  dlg.sun = &model_->sun;
  dlg.calendar = &model_->calendar;
  dlg.day = day;
  dlg.hour = HoursToHhmm(hour);
  dlg.step = HoursToHhmm(step);
  dlg.dayStep = dayStep;
  dlg.viewFromSun = o.viewFromSun != 0;
  dlg.selfShadows = o.selfShadows != 0;
  dlg.showInnerShell = o.showInnerShell != 0;
  dlg.initDialog();
  const int answer = runDateDialog ? runDateDialog(dlg) : dlg.exec();
  if (answer != QDialog::Accepted) return;
  // The settings are written only when something changed.
  const bool same = dlg.day == day && HhmmToHours(dlg.hour) == hour && dlg.dayStep == dayStep &&
                    HhmmToHours(dlg.step) == step && model_->calendar.Year() == year;
  if (!same) {
    // A day step of a whole year or more is reset to 0, which means no day step.
    if (std::abs(dlg.dayStep) >= model_->calendar.Days()) dlg.dayStep = 0;
    const plat::Profile p = Settings();
    p.WriteProfileInt(kSection, "Year", model_->calendar.Year());
    p.WriteProfileInt(kSection, "Day", dlg.day);
    p.WriteProfileInt(kSection, "Hour", HhmmToStored(dlg.hour));
    p.WriteProfileInt(kSection, "Step", HhmmToStored(dlg.step));
    p.WriteProfileInt(kSection, "DayStep", dlg.dayStep);
  }
  Sun& sun = model_->sun;
  // A different location in the dialog moves the sun, and the date is set again on the new sun.
  if (dlg.latitude != sun.Latitude() || dlg.longitude != sun.Longitude() || dlg.timeZone != sun.TimeZone()) {
    Location there(host_.model ? host_.model() : nullptr);
    there.Latitude(dlg.latitude);
    there.Longitude(dlg.longitude);
    there.TimeZone(dlg.timeZone);
    sun.Locate(&there, 2002);
    sun.Date(dlg.day, 0);
  }
  year = model_->calendar.Year();
  day = dlg.day;
  hour = HhmmToHours(dlg.hour);
  dayStep = dlg.dayStep;
  step = HhmmToHours(dlg.step);
  // The animation period is read again from the options, which the dialog may have changed.
  animStart = HhmmToHours(o.animStart);
  animEnd = HhmmToHours(o.animEnd);
  SetWeatherAvailable();
  int month = 1, d = 1;
  model_->calendar.mDay(day, month, d);
  dateText = QString::asprintf("%d.%02d.%d", d, month, year);
  ShowTime();
  o.selfShadows = dlg.selfShadows ? 1 : 0;
  o.showInnerShell = dlg.showInnerShell ? 1 : 0;
  // The model's self-shadow flag has to be set before Shade, so the new results use it.
  model_->selfShadows = o.selfShadows == 1;
  Shade();
  if ((o.viewFromSun != 0) != dlg.viewFromSun) {
    o.viewFromSun = dlg.viewFromSun ? 1 : 0;
    UpdateViewTransform();
  }
  UpdateCommands();
  update();
}

// ---- Video -------------------------------------------------------------------------------

void COmbrixView::OnCaptureFile() {
  // A running capture is closed before a new one starts.
  if (avi_->IsRecording()) avi_->Close();
  // The first capture defaults to the project's path without its extension.
  if (avi_->Path().isEmpty() && host_.projectPath) avi_->SetPath(WithoutExtension(host_.projectPath()));
  avi_->StartCapture(this);
  UpdateCommands();
}

void COmbrixView::OnAddScreen() { avi_->AddFrame(this, statusText); }

// The picture of a frame is the view's own drawing (QWidget::grab), so other windows over the
// frame do no harm and the frame needs not stay on top while recording.
void COmbrixView::OnAddAnimation() {
  recording_ = true;
  OnAnimate();
}

void COmbrixView::OnViewFile() {
  avi_->ViewCapture(this);
  UpdateCommands();
}

// ---- DirectX export ------------------------------------------------------------------------

void COmbrixView::OnExport() {
  ZanTotalModel* project = host_.model ? host_.model() : nullptr;
  if (!model_ || !project) return;
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Save As");
  fd.filter = "DirectX File (*.x)|*.x|All Files (*.*)|*.*||";
  fd.defaultSuffix = QStringLiteral("x");
  fd.start = host_.projectPath ? WithoutExtension(host_.projectPath()) : QString();
  fd.save = true;
  const QString chosen = vui::AskFileName(this, fd);
  if (chosen.isEmpty()) return;
  // The file replaces the target only on Commit; Abandon drops it when writing fails, so a failed
  // export leaves any old file as it was.
  plat::ReplacingFile file;
  if (!file.Open(std::filesystem::path(chosen.toStdString()))) {
    vui::MessageBox(this, QStringLiteral("Can't create x file"), {}, plat::MB_OK | plat::MB_ICONERROR);
    return;
  }
  plat::WaitCursor wait;
  SunDirectXWriter writer(file.File());
  // The writer returning false is reported as a missing tessellator.
  if (!writer.WriteSunExport(project, model_.get())) {
    file.Abandon();
    vui::MessageBox(this, QStringLiteral("The polygon tessellator of the system (libGLU) is not installed."), {},
                    plat::MB_OK | plat::MB_ICONERROR);
    return;
  }
  if (!file.Commit()) vui::MessageBox(this, QStringLiteral("Can't create x file"), {}, plat::MB_OK | plat::MB_ICONERROR);
}

// ---- Photovoltaic production ----------------------------------------------------------------

bool COmbrixView::PvTool() const { return model_ && model_->pvCount > 0 && host_.pvProperties && host_.pvProperties(); }

// Does nothing unless the model has photovoltaic arrays and the host reports photovoltaic
// properties.
void COmbrixView::OnFotra() {
  if (!PvTool()) return;
  {
    CFotraDlg dlg(model_.get(), this, host_.projectPath ? host_.projectPath().toStdString() : std::string());
    dlg.exec();
  }
  // The tool walked the sun through its period: back to the view's own day and hour.
  model_->calendar.Year(year);
  model_->sun.Date(day, 0);
  SetWeatherAvailable();
  Shade();
  update();
}

// ---- Printing ------------------------------------------------------------------------------

void COmbrixView::OnPrint() {
  // Printing goes through the program's shared printer object, so page settings carry over between
  // printouts.
  QPrinter& printer = vui::ProgramPrinter();
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  QPainter painter(&printer);
  Draw(painter, painter.viewport());
  // Drawing on the printer fitted fit_ to the page. Fitting to the widget again keeps hit tests
  // and tooltips right until the next paint.
  FitExtents(rect());
}

void COmbrixView::OnPrintPreview() {
  QPrinter& printer = vui::ProgramPrinter();
  QPrintPreviewDialog preview(&printer, this);
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) {
    QPainter painter(p);
    Draw(painter, painter.viewport());
  });
  preview.exec();
  // The preview's drawing refits to its pages; this fits back to the widget, as after printing.
  FitExtents(rect());
}

// ---- Commands ------------------------------------------------------------------------------

void COmbrixView::MakeCommands() {
  // Shortcuts work anywhere in the view's window, and each action is kept by its command number so
  // action() can find it.
  auto make = [this](int id, const QString& text, const QKeySequence& key = {}) {
    auto* a = new QAction(text, this);
    a->setObjectName(QStringLiteral("command%1").arg(id));
    if (!key.isEmpty()) {
      a->setShortcut(key);
      a->setShortcutContext(Qt::WindowShortcut);
    }
    actions_.emplace_back(id, a);
    return a;
  };
  connect(make(kSunDate, QStringLiteral("Sun Date")), &QAction::triggered, this, &COmbrixView::OnSunDate);
  connect(make(kNextTime, QStringLiteral("Next Time"), QKeySequence(Qt::ALT | Qt::Key_N)), &QAction::triggered, this,
          &COmbrixView::OnNextTime);
  connect(make(kPreviousTime, QStringLiteral("Previous Time"), QKeySequence(Qt::ALT | Qt::Key_P)),
          &QAction::triggered, this, &COmbrixView::OnPreviousTime);
  connect(make(kRefresh, QStringLiteral("Refresh")), &QAction::triggered, this, &COmbrixView::OnRefresh);
  connect(make(kAnimate, QStringLiteral("Animate")), &QAction::triggered, this, &COmbrixView::OnAnimate);
  connect(make(kKillAnimate, QStringLiteral("Kill Animate"), QKeySequence(Qt::Key_Escape)), &QAction::triggered, this,
          &COmbrixView::OnKillAnimate);
  connect(make(kCaptureFile, QStringLiteral("Capture File...")), &QAction::triggered, this,
          &COmbrixView::OnCaptureFile);
  connect(make(kAddScreen, QStringLiteral("Add Screen"), QKeySequence(Qt::ALT | Qt::Key_S)), &QAction::triggered,
          this, &COmbrixView::OnAddScreen);
  connect(make(kAddAnimation, QStringLiteral("Add Animation")), &QAction::triggered, this,
          &COmbrixView::OnAddAnimation);
  connect(make(kViewFile, QStringLiteral("View File...")), &QAction::triggered, this, &COmbrixView::OnViewFile);
  connect(make(kFotra, QStringLiteral("Fotra...")), &QAction::triggered, this, &COmbrixView::OnFotra);
  connect(make(kExport, QStringLiteral("Export...")), &QAction::triggered, this, &COmbrixView::OnExport);
  connect(make(kPrint, QStringLiteral("Print...")), &QAction::triggered, this,
          &COmbrixView::OnPrint);
  connect(make(kPrintPreview, QStringLiteral("Print Preview")), &QAction::triggered, this,
          &COmbrixView::OnPrintPreview);
  // The actions are added to the widget, so their shortcuts work even when the menu is hidden.
  for (auto& [id, a] : actions_) addAction(a);

  // The menu has no parent, so the destructor deletes it. It is hidden until the view is shown.
  menu_ = new QMenu(QStringLiteral("Ombrix"));
  menu_->setObjectName("ombrixMenu");
  for (int id : {int(kSunDate), int(kNextTime), int(kPreviousTime), 0, int(kRefresh), 0, int(kAnimate), int(kKillAnimate), 0}) {
    if (id)
      menu_->addAction(action(id));
    else
      menu_->addSeparator();
  }
  QMenu* video = menu_->addMenu(QStringLiteral("Video..."));
  for (int id : {kCaptureFile, kAddScreen, kAddAnimation, kViewFile}) video->addAction(action(id));
  menu_->addSeparator();
  menu_->addAction(action(kFotra));
  menu_->addAction(action(kExport));
  menu_->addSeparator();
  menu_->addAction(action(kPrint));
  menu_->addAction(action(kPrintPreview));
  // The enabled states are refreshed each time the menu opens.
  connect(menu_, &QMenu::aboutToShow, this, &COmbrixView::UpdateCommands);
  menu_->menuAction()->setVisible(false);
  if (host_.menuBar) {
    // Before the help menu, which stays last.
    const QList<QAction*> top = host_.menuBar->actions();
    // With no top-level menus, the menu is appended at the end.
    host_.menuBar->insertAction(top.isEmpty() ? nullptr : top.back(), menu_->menuAction());
  }
}

// Linear search by command number; an unknown number returns null.
QAction* COmbrixView::action(int command) const {
  for (const auto& [id, a] : actions_)
    if (id == command) return a;
  return nullptr;
}

void COmbrixView::UpdateCommands() {
  // Rebuilding through OnInitialUpdate ends by calling UpdateCommands again, this time with a
  // model that is not stale.
  if (Stale()) {
    OnInitialUpdate();
    return;
  }
  // While the animation timer runs, only Kill Animate, the video commands and printing stay
  // enabled.
  const bool m = model_ != nullptr, idle = !timerRunning_;
  auto set = [this](int id, bool on) {
    if (QAction* a = action(id)) a->setEnabled(on);
  };
  set(kSunDate, !buildings_.empty() && idle);
  set(kNextTime, m && idle);
  set(kPreviousTime, m && idle);
  set(kRefresh, m && idle && step != 0);
  set(kAnimate, m && idle && step != 0);
  set(kKillAnimate, m && timerRunning_);
  set(kCaptureFile, avi_->IsAvailable() && m);
  set(kAddScreen, avi_->IsRecording());
  set(kAddAnimation, avi_->IsRecording());
  set(kViewFile, !recording_);
  set(kExport, m && idle);
  // Not while animating: the tool sets the model's own sun and calendar day by day.
  set(kFotra, PvTool() && idle);
  set(kPrint, true);
  set(kPrintPreview, true);
}

QMenu* COmbrixView::contextMenu() {
  UpdateCommands();
  // The menu is rebuilt on every opening, because rows and enabled states depend on the current
  // model and commands.
  if (!context_) context_ = new QMenu(this);
  context_->clear();
  const int rows = PvTool() ? static_cast<int>(std::size(kContextMenu)) : kContextRowsShown;
  for (int i = 0; i < rows; ++i) {
    const MenuRow& row = kContextMenu[i];
    if (!row.text) {
      context_->addSeparator();
      continue;
    }
    const QString text = QString::fromLatin1(row.text);
    QAction* target = action(row.command);
    QAction* a = context_->addAction(text.section(QLatin1Char('\t'), 0, 0));
    // Each row copies its command's enabled state and forwards its trigger to that command's
    // action.
    a->setEnabled(target && target->isEnabled());
    connect(a, &QAction::triggered, target, &QAction::trigger);
  }
  return context_;
}

void COmbrixView::contextMenuEvent(QContextMenuEvent* event) { contextMenu()->popup(event->globalPos()); }

void COmbrixView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Each switch to the sun tool starts from the document's model as it is now.
  if (!first_) OnInitialUpdate();
  first_ = false;
  // The view's menu is in the menu bar only while the view is shown.
  if (menu_) menu_->menuAction()->setVisible(true);
  UpdateCommands();
}

void COmbrixView::hideEvent(QHideEvent* event) {
  // Hiding the view stops any animation and capture.
  OnKillAnimate();
  if (menu_) menu_->menuAction()->setVisible(false);
  QWidget::hideEvent(event);
}

// ---- Screens ---------------------------------------------------------------------------------

void AddSunScreens(std::function<SunHost(QWidget* main)> hostOf) {
  vui::AddScreen("sunView", [hostOf](QWidget* main) -> QWidget* {
    SunHost host = hostOf(main);
    // Screens are made without a menu bar, so no menu is inserted for them.
    host.menuBar = nullptr;
    auto* view = new COmbrixView(host);
    view->resize(900, 640);
    // Opens on the day with month 6 and day 21 at hour 15.0, when the document has a model.
    if (OmbrixModel* m = view->model()) view->ShowDay(m->calendar.nDay(6, 21), 15.0);
    view->setWindowTitle(QStringLiteral("Sun and shadow - ") + view->statusText);
    return view;
  });
  vui::AddScreen("sunDate", [hostOf](QWidget* main) -> QWidget* {
    SunHost host = hostOf(main);
    host.menuBar = nullptr;
    // A temporary view just to build the model; it is destroyed when this function returns.
    COmbrixView view(host);
    auto* dlg = new COmbrixDateDlg;
    OmbrixModel* m = view.model();
    // With no model, the dialog is returned without a sun or calendar.
    if (!m) return dlg;
    // The dialog works on the sun and calendar it is given: a copy of the view's.
    static Sun sun;
    static Calendar calendar;
    sun = m->sun;
    calendar = m->calendar;
    dlg->sun = &sun;
    dlg->calendar = &calendar;
    dlg->day = calendar.nDay(6, 21);
    // The dialog takes hours in hh.mm form: 15.0 is 15:00 and a step of 1.0 is one hour.
    dlg->hour = 15.0;
    dlg->step = 1.0;
    dlg->initDialog();
    return dlg;
  });
}

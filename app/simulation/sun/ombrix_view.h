#pragma once
// The sun and shadow view: the project's buildings as a wire frame seen from the 3D pane's eye
// or from the sun, with the sun and shadow model's results for one day and hour over it (sun
// patches in the rooms, shadows on the outer surfaces, sunlit parts of the openings). Its
// commands set the date and hour, step the time, animate a day or a run of days, and print.
#include <QString>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "geom5/vector.h"
#include "ombrix_model.h"

class Building;
class CAVIFile;
class COmbrixDateDlg;
class QAction;
class QMenu;
class QMenuBar;
class QPainter;
class QTimer;
class STEPheader;
class XPolygon2D;
class ZanTotalModel;
namespace vui {
class MessageEndpoint;
}

// What the view needs from the main program; asked each time, since the document's model is
// re-read in place.
struct SunHost {
  std::function<ZanTotalModel*()> model;
  // The 3D pane's eye and view point; false when there are none.
  std::function<bool(Vector& eye, Vector& target)> viewPoints;
  std::function<void(const QString&)> statusText;
  // The project's file; its folder and name without extension name a new video.
  std::function<QString()> projectPath;
  // The components database holds the PV properties (the production tool needs them).
  std::function<bool()> pvProperties = [] { return false; };
  // The frame's menu bar: it gets the "Ombrix" menu while the view is shown.
  QMenuBar* menuBar = nullptr;
};

class COmbrixView : public QWidget {
  Q_OBJECT
 public:
  explicit COmbrixView(SunHost host, QWidget* parent = nullptr);
  ~COmbrixView() override;

  // Reads the settings, builds the model of the current building and shows its day and hour.
  void OnInitialUpdate();
  void UpdateViewTransform();

  // Commands.
  void OnSunDate();
  void OnNextTime();
  void OnPreviousTime();
  void OnRefresh();
  void OnAnimate();
  void OnKillAnimate();
  void OnCaptureFile();
  void OnAddScreen();
  void OnAddAnimation();
  void OnViewFile();
  // The DirectX file of the rooms and of the hour's results.
  void OnExport();
  // The photovoltaic production tool on the view's model.
  void OnFotra();
  void OnPrint();
  void OnPrintPreview();
  // One animation step (the timer's).
  void OnTimer();
  bool StepDay(int direction);
  void ShowTime();
  // Shows a day and hour of the calendar's year at once (the screenshots, a test).
  void ShowDay(int dayOfYear, double hours);

  // The polygon of a sun patch or sunlit opening under a device point, or null.
  XPolygon2D* HitPolygon(QPoint point) const;
  // The tooltip of a polygon: its area, with the irradiance for a sunlit part of an opening.
  QString ToolTipText(XPolygon2D* polygon) const;
  // The face side that owns a polygon (outline, sun patch or opening outline), or null.
  const Ombrix::XFaceSide* FaceSideOfPolygon(const XPolygon2D* polygon) const;
  // Highlights the outline of the face side whose face is `entity`, or of the opening that models it.
  void SelectEntity(STEPheader* entity);
  void SetHighlight(XPolygon2D* polygon);
  // The polygon is one of the model's outlines or sunlit parts as they are now.
  bool Owns(const XPolygon2D* polygon) const;
  // The device point of a model point, as last drawn.
  QPointF Map(const Vector& p) const;
  // Draws the view into a painter over `area` (device units of its paint device).
  void Draw(QPainter& painter, const QRect& area);

  bool TimerRunning() const { return timerRunning_; }
  bool ToolTipsOn() const { return tooltips_; }
  OmbrixModel* model() const { return model_.get(); }
  CAVIFile& avi() { return *avi_; }
  bool Recording() const { return recording_; }
  QMenu* contextMenu();
  QMenu* ombrixMenu() const { return menu_; }
  QAction* action(int command) const;

  // A test's or the screenshots' way of answering the date dialog: its result code. Without it
  // the dialog runs modally.
  std::function<int(COmbrixDateDlg&)> runDateDialog;

  double hour = 12.0;
  double step = 1.0;
  double animStart = 0, animEnd = 0;
  int year = 2003;
  int dayStep = 0;
  int day = 1;
  XPolygon2D* highlight = nullptr;
  XPolygon2D* tipPolygon = nullptr;
  QString statusText;
  QString dateText;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void BuildModel();
  // True (and the model dropped) when the document's buildings are no longer those modelled.
  bool Stale();
  // The production tool can run: PV arrays in the model and PV properties in the database.
  bool PvTool() const;
  void MakeCommands();
  void UpdateCommands();
  void Shade();
  void SetWeatherAvailable();
  void StartTimer();
  void KillTimer();
  void FitExtents(const QRectF& area);
  QPolygonF MapPolygon(const XPolygon2D* p, const Ombrix::PlaneFrame& frame) const;
  void DrawWireFrame(QPainter& painter);
  void DrawResults(QPainter& painter);
  void DrawHighlight(QPainter& painter, XPolygon2D* polygon);

  SunHost host_;
  std::unique_ptr<OmbrixModel> model_;
  std::vector<Building*> buildings_;
  Matrix4d view_;
  QTransform fit_;
  QTimer* timer_;
  bool timerRunning_ = false;
  bool tooltips_ = true;
  bool first_ = true;
  bool recording_ = false;
  // "VexoNotifyXView" (a polygon to highlight) and "VexoSelectXView" (a face or opening).
  vui::MessageEndpoint* endpoint_;
  std::unique_ptr<CAVIFile> avi_;
  QMenu* menu_ = nullptr;
  QMenu* context_ = nullptr;
  std::vector<std::pair<int, QAction*>> actions_;
};

// The sun and shadow views of the example in the catalogue of tools/screenshots: the view at
// 21 June 15:00 and the date dialog. `hostOf` gives the main window's host.
void AddSunScreens(std::function<SunHost(QWidget* main)> hostOf);

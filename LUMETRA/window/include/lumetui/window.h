#pragma once
// The daylight window: a point or a plane of a room, the sky and the outdoor light, the run of
// the calculation, the results sheet with its table and contour plot, and the transfer of solar
// light factors into the model.
#include <QDialog>
#include <QWidget>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lumet/daylight.h"
#include "platform/messages.h"
#include "vexoui/propertysheet.h"
#include "zanmdl/entities.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QDateEdit;
class QTimeEdit;

namespace lumet {

class CDaylightCtrl;

// What the daylight window needs of the main program's frame.
class DaylightFrame {
 public:
  virtual ~DaylightFrame() = default;
  virtual STEPmodel* Model() = 0;
  // The model tree pane, told of the room the point lies in ("VexoNotifyTree").
  virtual plat::WindowHandle TreeWindow() { return 0; }
  // The frame's undo step before the model changes.
  virtual void BeforeModelChange() {}
};

// Handle of the one daylight window.
class Lumetra {
 public:
  Lumetra() = default;
  ~Lumetra();
  Lumetra(const Lumetra&) = delete;
  Lumetra& operator=(const Lumetra&) = delete;
  // Opens the window (or shows and raises the one that exists; the arguments are then ignored).
  void Setup(DaylightFrame* frame, Building* building, Room* room, Vector* reference, int show);
  bool IsOpen() const { return wnd_ != nullptr; }
  CDaylightCtrl* Wnd() const { return wnd_; }
  void Close();

 private:
  friend class CDaylightCtrl;
  CDaylightCtrl* wnd_ = nullptr;
};

// The profile of the window's settings (section "Lumet"); `application` names the host's.
void SetLumetProfile(const std::string& application);
// Adds the window, the results sheet, the contour plot and the sun dialog to the screenshot
// catalogue, computed in the first room of the model.
void AddDaylightScreens(std::function<STEPmodel*()> model);
// Runs dialogs modally; tests install a runner that drives them.
void SetDialogRunner(std::function<int(QDialog&)> runner);
int RunDialog(QDialog& dialog);

// ---- Contour plot ------------------------------------------------------------------------
// Colour of scale index k (0..700): red + 256 green + 65536 blue.
std::uint32_t ContourColour(int k);

class CGrph : public QWidget {
  Q_OBJECT
 public:
  explicit CGrph(QWidget* parent = nullptr);
  void SetGrid(const Vector& step1, const Vector& step2, int n2, int n1, const std::vector<GridRecord>* results,
               int quantity);
  void ValueRange();
  void Render();
  double LogValue(double value, double floor) const { return value > 1e-5 ? std::log10(value) : floor; }
  double Value(int i, int j) const;
  std::uint32_t Pixel(int x, int y) const { return pixels_[static_cast<size_t>(x) * plotHeight + y]; }

  int n2 = 0, n1 = 0, clientWidth = 0, clientHeight = 0, plotHeight = 0, plotWidth = 0;
  double pitchY = 0, pitchX = 0, cosA = 0, sinA = 0, slant = 0;
  int quantity = 5;
  int leanOffset = 0;
  double minLog = 1e100, maxLog = -1e100, scale = 0;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Store(double x, double y, double value);
  const std::vector<GridRecord>* results_ = nullptr;
  std::vector<std::uint32_t> pixels_;
  bool failed_ = false;
};

// ---- Results sheet -------------------------------------------------------------------------
class CGraphSheet;

class CGridPage : public vui::PropertyPage {
  Q_OBJECT
 public:
  explicit CGridPage(CGraphSheet& sheet);
  void onInitPage() override;
  bool onSetActive() override;
  // The grid as text: cells tab-separated, rows ended by a line feed, then the title and plane lines.
  std::string TableText() const;
  void OnCopy();
  QTableWidget* table() const { return table_; }
  QComboBox* quantityBox() const { return quantity_; }

 private:
  CGraphSheet& sheet_;
  QComboBox* quantity_;
  QTableWidget* table_;
  QLabel *title_, *plane_, *spacing_, *points_;
};

class CGraphPage : public vui::PropertyPage {
  Q_OBJECT
 public:
  explicit CGraphPage(CGraphSheet& sheet);
  void onInitPage() override;
  bool onSetActive() override;
  void ShowQuantity();
  CGrph* plot() const { return plot_; }
  QComboBox* quantityBox() const { return quantity_; }
  // The colour scale's last label ends in " %" or " lux".
  QString ScaleLabel(int k) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CGraphSheet& sheet_;
  QComboBox* quantity_;
  CGrph* plot_;
};

class CGraphSheet : public vui::PropertySheet {
  Q_OBJECT
 public:
  CGraphSheet(const DaylightCalc& calc, QWidget* parent);
  void FillTable(int quantity);
  static QString ValueText(const GridRecord& r, int quantity);
  const DaylightCalc& calc;
  int quantity = 5;
  std::string title, plane, spacing1, spacing2, first, last;
  CGridPage* tablePage;
  CGraphPage* graphPage;

 protected:
  void showEvent(QShowEvent* event) override;
};

// ---- Sun position dialog --------------------------------------------------------------------
class CDaysun : public QDialog {
  Q_OBJECT
 public:
  CDaysun(Location* location, double rotation, QWidget* parent = nullptr);
  int year = 1999, month = 1, day = 1, hour = 12, minute = 0;
  double rotation = 0;  // degrees
  double altitude = 0, azimuth = 0;
  Vector* sunVector = nullptr;
  void Compute();
  QDateEdit* dateEdit() const { return date_; }
  QTimeEdit* timeEdit() const { return time_; }
  QLabel* heightLabel() const { return height_; }
  QLabel* azimuthLabel() const { return azimuthText_; }
  void Fill();

 private:
  Location* location_;
  QDateEdit* date_;
  QTimeEdit* time_;
  QLabel *height_, *azimuthText_;
};
// The sun's direction for a date and time as the window computes it (model axes, turned by the
// building's rotation in degrees), and its altitude and azimuth (radians).
Vector SunDirection(Location* location, double rotationDegrees, int year, int month, int day, int hour, int minute,
                    double& altitude, double& azimuth, bool lowerDay);

// ---- Calculation plane dialog ------------------------------------------------------------------
class CDaylightDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CDaylightDlg(QWidget* parent = nullptr);
  Vector centre, first, second;  // the directions are shown only
  double spacing1 = 1, spacing2 = 1, distance1 = 1, distance2 = 1;
  void Fill();
  void accept() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLineEdit* edit_[13];
};

// ---- The window ---------------------------------------------------------------------------
class CDaylightCtrl : public QDialog, public DaylightHost {
  Q_OBJECT
 public:
  CDaylightCtrl(Lumetra& owner, DaylightFrame* frame);
  ~CDaylightCtrl() override;
  void HostInitialisation(Building* building, Room* room, Vector* reference);

  // Commands.
  void OnCalculate();
  void OnGraph();
  void OnTransfer();
  void OnSkyModel(int model);
  void OnOutdoorEdited(OutdoorSource from);
  void OnReferencePoint(int index);
  void OnDaylightCalculation();  // "VexoDaylightCalculation"
  void OnMultiplePoints();        // the box just clicked: the plane dialog when it is checked
  void OnOrientationChanged();    // "VexoOrientationChanged": the clear sky's sun again

  // DaylightHost.
  void Message(const std::string& text, Icon icon) override;
  bool Ask(const std::string& text) override;
  void RoomFound(Room* room) override;
  void Show() override;
  void Pump() override;

  DaylightCalc& calc() { return *calc_; }
  int SkyModelValue() const { return skyModel_; }
  int horizontal = 10000, vertical = 5000, zenith = 0;
  QLineEdit* field(const char* name) const;
  QCheckBox* skyBox(int model) const { return sky_[model]; }
  QComboBox* referencePoints() const { return refPoints_; }
  int year = 1999, month = 1, day = 1, hour = 12, minute = 0;
  double sunAltitude = 0.2010619298298, sunAzimuth = -0.05480333851261;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

 private:
  void readControls();
  void writeControls();
  void recompute(OutdoorSource from);

  Lumetra& owner_;
  DaylightFrame* frame_;
  std::unique_ptr<DaylightCalc> calc_;
  Vector* reference_ = nullptr;
  std::unique_ptr<Location> ownLocation_;
  int skyModel_ = 0;
  bool updating_ = false;
  bool planeChosen_ = false;  // the plane dialog set the grid's centre
  Vector planeCentre_;
  QLineEdit *px_, *py_, *pz_, *nx_, *ny_, *nz_, *horizontal_, *vertical_, *zenith_;
  QCheckBox* sky_[3];
  QCheckBox *multiple_, *daylighting_, *keepOnTop_;
  QComboBox *precision_, *refPoints_;
  QPushButton *calculate_, *graph_, *stop_, *transfer_;
  QLabel *skyDirect_, *skyInternal_, *reflDirect_, *reflInternal_, *df_, *status_, *remaining_, *roomName_;
  QLabel* roomRef_[3];
  QProgressBar* progress_;
};

}  // namespace lumet

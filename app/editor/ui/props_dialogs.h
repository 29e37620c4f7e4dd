/*
 * Declares the property dialogs of model objects, each a PropDialog that keeps the object it
 * edits, plain fields holding copies of its values, and the widgets those values are shown in. In
 * the dialogs defined alongside, the constructor fills the fields from the object, exchange moves
 * them between fields and edits in either direction, and onOK validates through that exchange
 * before writing anything back. Combo entries carry the model object they stand for, stored by
 * AddSorted and read back by ObjectOf, so a chosen entry maps straight to its object. The modal
 * helpers at the end hand their result to the caller through accessors or public fields, as
 * CWindPressure's reference() does for the finish dialog.
 */
#pragma once
// The property dialogs of model objects (modeless unless said) and their small modal helpers.
#include <QDialog>

#include <string>
#include <vector>

#include "props_base.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace vexo {

// Entries of a combo or list carry their model object.
STEPheader* ObjectOf(const QComboBox* combo, int index);
// Adds an entry in case-insensitive order of its text; answers its index.
int AddSorted(QComboBox* combo, const QString& text, STEPheader* object);

class CBuildingProperty : public PropDialog {
  Q_OBJECT
 public:
  CBuildingProperty(Building* building, const PropertyContext& context);

 protected:
  void exchange(vui::DataExchange& dx) override;
  bool onOK() override;
  // Closing the dialog sends the components database window back to its minimised place.
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  Building* building_;
  std::string name_;
  double rotation_ = 0, height_ = 0;
  bool hide_ = false, current_ = false;
  QLineEdit *rotation_e_, *height_e_;
  QCheckBox *hide_c_, *current_c_;
};

class CRoomProperty : public PropDialog {
  Q_OBJECT
 public:
  CRoomProperty(Room* room, const PropertyContext& context);
  void FillThermalCombo();
  QComboBox* thermalCombo() const { return thermal_; }

 protected:
  void exchange(vui::DataExchange& dx) override;
  bool onOK() override;

 private:
  void onType(int index);
  void onThermal(int index);
  void onRoomTemp();

  Room* room_;
  std::string name_;
  bool hide_ = false;
  QComboBox *type_, *thermal_;
  QCheckBox* hide_c_;
  bool filling_ = false;
};

// One row of the zone's system list: the row of the table and the system or neighbour zone.
struct ZoneSystemRow {
  const char* text;
  int n;  // the ordinal of the system of its type; 0: one row per neighbour zone
  SysType type;
};
extern const ZoneSystemRow kZoneSystemRows[13];

class CThermalZoneProperty : public PropDialog {
  Q_OBJECT
 public:
  CThermalZoneProperty(ThermalZone* zone, const PropertyContext& context);
  ~CThermalZoneProperty() override;
  QListWidget* systemList() const { return systems_; }
  static System* FindZoneSystem(ThermalZone* zone, SysType type, ThermalZone* neighbour, int n);

 protected:
  void exchange(vui::DataExchange& dx) override;
  bool onOK() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillSystemList();
  void FitSystemList();
  void ApplySystemList();
  void EnableSensorHeight();
  void onSolar();
  void onKappa();
  void onSensor();
  void onTiFraction();

  ThermalZone* zone_;
  std::string name_;
  double toAir_ = 0, toFloor_ = 0, toWalls_ = 0, toCeiling_ = 0, kappa_ = 0, sensor_ = 0, tiFrac_ = 0;
  QLineEdit *toAir_e_, *toFloor_e_, *toWalls_e_, *toCeiling_e_, *kappa_e_, *sensor_e_, *tiFrac_e_;
  QLabel* warning_;
  QListWidget* systems_;
  struct Entry {
    int row;
    STEPheader* object;  // the system, or the neighbour zone of a mixing row
  };
  std::vector<Entry> entries_;
  bool loading_ = false;
};

class CFinishProperty : public PropDialog {
  Q_OBJECT
 public:
  CFinishProperty(Finish* finish, const PropertyContext& context);
  void FillFacingCombo();
  void EditWindPressure(bool top);
  QComboBox* facingCombo() const { return facing_; }

 protected:
  void exchange(vui::DataExchange& dx) override;
  bool onOK() override;

 private:
  void applyFacing(int index);
  void showUsed();
  void disableLocality();

  Finish* finish_;
  // The side taken from the finish's RepresentedBy(); it may be null, and then the facing combo
  // stays empty and the area reads unknown.
  FaceSide* side_;
  // Set only when the side does not face a cell and has a face with an enclosing element; onOK
  // writes horizon and exposure back only when it is set, and only a Construction here lets the Cp
  // buttons open.
  EnclosingElement* element_ = nullptr;
  // True only when FillFacingCombo kept the combo enabled; onOK then re-applies the chosen facing
  // and retitles the tree item.
  bool facingEditable_ = false;
  std::string name_;
  // horizon_ is held to 0..90 by exchange; the other values are written to the finish unchanged on
  // OK.
  double r_ = 0, rc_ = 0, z_ = 0, filtration_ = 0, horizon_ = 0;
  // Index into EnclosingElement::expid, clamped to 0..2 on load, so a stored 5 shows as entry 2.
  int exposure_ = 0;
  QLineEdit *r_e_, *rc_e_, *z_e_, *filtration_e_, *horizon_e_;
  QLabel *usedR_, *usedZ_;
  QComboBox *facing_, *exposure_c_;
  QPushButton *top_, *bottom_;
};

class CHoleProperty : public PropDialog {
  Q_OBJECT
 public:
  CHoleProperty(Hole* hole, const PropertyContext& context);

 protected:
  void exchange(vui::DataExchange& dx) override;
  bool onOK() override;

 private:
  Hole* hole_;
  std::string name_;
  double cd_ = 0, ka_ = 0;
  QLineEdit *cd_e_, *ka_e_;
};

class CPvProperty : public PropDialog {
  Q_OBJECT
 public:
  CPvProperty(PvArray* pv, const PropertyContext& context);

 protected:
  void exchange(vui::DataExchange& dx) override;
  bool onOK() override;

 private:
  PvArray* pv_;
  std::string name_;
  // Shows 100 minus the array's ActiveArea; a stored 85 appears as 15, and onOK turns it back to
  // 85.
  double active_ = 0, frame_ = 0, recess_ = 0;
  QLineEdit *active_e_, *frame_e_, *recess_e_;
};

class CVertexProperty : public PropDialog {
  Q_OBJECT
 public:
  CVertexProperty(Vertex* vertex, const PropertyContext& context);

 protected:
  void exchange(vui::DataExchange& dx) override;
  bool onOK() override;

 private:
  Vertex* vertex_;
  double x_ = 0, y_ = 0, z_ = 0;
  QLineEdit *x_e_, *y_e_, *z_e_;
};

class CSiteProperty : public PropDialog {
  Q_OBJECT
 public:
  CSiteProperty(Site* site, const PropertyContext& context);
  void OnBrowse();
  void OnGround();

 protected:
  void exchange(vui::DataExchange& dx) override;
  bool onOK() override;

 private:
  void EnableLocation();
  void showLocation(Location* location);

  Site* site_;
  std::string name_;
  double lat_ = 0, lon_ = 0, tz_ = 0, elev_ = 0, horizon_ = 0, co2_ = 0, reflRad_ = 0, reflLight_ = 0, emis_ = 0;
  int terrain_ = 0;
  QLabel *path_, *kind_, *locName_, *ground_;
  QLineEdit *lat_e_, *lon_e_, *tz_e_, *elev_e_, *horizon_e_, *co2_e_, *reflRad_e_, *reflLight_e_, *emis_e_;
  QComboBox* terrain_c_;
};

class CGroundProperty : public PropDialog {
  Q_OBJECT
 public:
  CGroundProperty(Ground* ground, const PropertyContext& context);

 protected:
  void exchange(vui::DataExchange& dx) override;
  bool onOK() override;

 private:
  Ground* ground_;
  std::string name_, date_;
  double maxT_ = 0, maxX_ = 0, minT_ = 0, minX_ = 0;
  QLineEdit *maxT_e_, *maxX_e_, *date_e_, *minT_e_, *minX_e_;
};

class CRoomTempProperty : public PropDialog {
  Q_OBJECT
 public:
  CRoomTempProperty(RoomTemp* temp, const PropertyContext& context);

 protected:
  void exchange(vui::DataExchange& dx) override;
  bool onOK() override;

 private:
  RoomTemp* temp_;
  std::string name_, date_;
  double tMax_ = 0, xMax_ = 0, tMin_ = 0, xMin_ = 0, dt_ = 0, dx_ = 0, hour_ = 0;
  QLineEdit *tMax_e_, *xMax_e_, *date_e_, *tMin_e_, *xMin_e_, *dt_e_, *dx_e_, *hour_e_;
};

// Modal: an overhang or side fin; a new position after OK when none was given.
class CRelativeDistance : public PropDialog {
  Q_OBJECT
 public:
  CRelativeDistance(RelativePosition* position, QWidget* parent);
  RelativePosition* position() const { return position_; }

 protected:
  bool onOK() override;

 private:
  RelativePosition* position_;
  QLineEdit *distance_, *depth_;
};

// Modal: the frame area, panel area and spacer length that replace the computed ones.
class COverrideDlg : public PropDialog {
  Q_OBJECT
 public:
  COverrideDlg(Windoor* windoor, QWidget* parent);
  // Public so the caller can read the three values after the modal dialog closes.
  double frameArea = 0, panelArea = 0, spacerLength = 0;

 protected:
  void exchange(vui::DataExchange& dx) override;

 private:
  QLineEdit *frame_, *panel_, *spacer_;
};

// Modal: the wind pressure coefficient set of one reference of a construction.
class CWindPressure : public PropDialog {
  Q_OBJECT
 public:
  // A null reference makes the dialog create its own CpRef with the given top flag; sets is the
  // caller's vector, which the dialog grows and shrinks in place.
  CWindPressure(CpRef* reference, std::vector<PressureCoeff*>* sets, bool top, QWidget* parent);
  CpRef* reference() const { return reference_; }
  // Blends four directional coefficients over a direction in degrees; at 0, 90, 180 and 270 it
  // gives n, e, s and w.
  static double CpAt(double degrees, double n, double e, double s, double w);
  QComboBox* combo() const { return combo_; }
  // The chart's points (direction, value), empty while it is hidden.
  const std::vector<std::pair<double, double>>& chartPoints() const { return points_; }
  bool chartShown() const;
  // Writes the edits and the combo's text into the current set; ok turns false only when an edit
  // cannot be read, and stays true when there is no current set.
  void StoreCoeff(bool* ok = nullptr);
  void OnNew();
  void OnCopy();
  void OnDelete();
  void CommitRename();

 public slots:
  void reject() override;

 protected:
  void exchange(vui::DataExchange& dx) override;
  bool onOK() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LoadCoeff(PressureCoeff* set);
  void FillCoeffCombo();
  void DrawChart();
  void onSelect(int index);
  void onEditText(const QString& text);

  CpRef* reference_;
  // True while reference_ was made by this dialog; reject deletes it then, and an existing
  // reference is never deleted.
  bool created_ = false;
  // Owned by the caller; OnNew and OnCopy push new sets onto it and OnDelete erases and deletes
  // the current one.
  std::vector<PressureCoeff*>* sets_;
  // The set shown in the edits; null after a delete or when the reference has none.
  PressureCoeff* current_ = nullptr;
  // shownName_ is the text the combo last showed for current_, used to find the entry being
  // renamed.
  QString name_, shownName_;
  double n_ = 0, e_ = 0, s_ = 0, w_ = 0;
  // Index of the combo entry being renamed, or -1 when no rename is in progress.
  int renaming_ = -1;
  // Set while the combo is rebuilt or re-sorted so onSelect ignores those changes.
  bool filling_ = false;
  QComboBox* combo_;
  QLineEdit *n_e_, *e_e_, *s_e_, *w_e_;
  class QChartView* chart_;
  // Thirty-seven points from 0 to 360 degrees in steps of 10, both ends included.
  std::vector<std::pair<double, double>> points_;
};

class CRefPointDlg : public PropDialog {
  Q_OBJECT
 public:
  CRefPointDlg(Room* room, const PropertyContext& context);
  RefPoint* current() const { return current_; }
  QComboBox* combo() const { return combo_; }
  void OnNew();
  void OnCopy();
  void OnDelete();
  bool StorePoint();
  void FillPointList();

 protected:
  void exchange(vui::DataExchange& dx) override;
  bool onOK() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LoadPoint();
  void EnablePointControls();
  void ShowInsideOutside();
  void onSelect(int index);

  Room* room_;
  RefPoint* current_ = nullptr;
  QString name_;
  double x_ = 0, y_ = 0, z_ = 0, nx_ = 0, ny_ = 0, nz_ = 0;
  QComboBox* combo_;
  QLineEdit *x_e_, *y_e_, *z_e_, *nx_e_, *ny_e_, *nz_e_;
  QLabel* inside_;
  QPushButton *copy_, *delete_;
  bool filling_ = false;
};

// Whether a point lies at least 0.01 m inside every bounding side of the room's inner shell (or
// cell); true for a room without either.
bool PointInRoom(Room* room, double x, double y, double z);

}  // namespace vexo

// The daylight window, its handle and the sun position dialog.
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

#include "lumetui/window.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "vexoui/controls.h"
#include "vexoui/messages.h"
#include "vexoui/propertysheet.h"
#include "vexoui/questions.h"
#include "zanmdl/calendar.h"
#include "zanmdl/sun.h"

namespace lumet {

namespace {
// Created on first use by Profile, or replaced outright by SetLumetProfile.
std::unique_ptr<plat::Profile> g_profile;
// When set, RunDialog passes every modal dialog in this file to this runner instead of calling
// exec.
std::function<int(QDialog&)> g_runner;
constexpr char kSection[] = "Lumet";

plat::Profile& Profile() {
  if (!g_profile) g_profile = std::make_unique<plat::Profile>("Kelvara", "ZanView");
  return *g_profile;
}
// The fallback is given as text and parsed exactly like a stored entry. A missing "normz", for
// example, yields 1.0.
double ProfileNumber(const char* entry, const char* fallback) {
  return plat::ParseDouble(Profile().GetProfileString(kSection, entry, fallback).c_str());
}
// %lg gives the shortest form, so 0.5 is written as "0.5" and 1 as "1".
std::string Lg(double v) { return plat::Format("%lg", v); }
// Text passes through Utf8FromPathText before being turned into a QString.
QString Q(const std::string& s) { return QString::fromStdString(plat::Utf8FromPathText(s)); }
}  // namespace

void SetLumetProfile(const std::string& application) { g_profile = std::make_unique<plat::Profile>("Kelvara", application); }
void SetDialogRunner(std::function<int(QDialog&)> runner) { g_runner = std::move(runner); }
int RunDialog(QDialog& dialog) { return g_runner ? g_runner(dialog) : dialog.exec(); }

// ---- Handle -----------------------------------------------------------------------------------
Lumetra::~Lumetra() { Close(); }

// The window's destructor sets owner_.wnd_ to null, so after this delete both Close and the
// destructor find no window.
void Lumetra::Close() {
  if (wnd_) delete wnd_;  // the window clears the pointer as it goes
}

// An existing window is only brought to the front; the arguments are ignored in that case. For a
// new window, show 0 hides it, 2 minimises it and any other value shows it normally.
void Lumetra::Setup(DaylightFrame* frame, Building* building, Room* room, Vector* reference, int show) {
  if (wnd_) {
    wnd_->showNormal();
    wnd_->raise();
    wnd_->activateWindow();
    return;
  }
  plat::WaitCursor wait;
  wnd_ = new CDaylightCtrl(*this, frame);
  wnd_->HostInitialisation(building, room, reference);
  if (show == 0) wnd_->hide();
  else if (show == 2) wnd_->showMinimized();
  else wnd_->showNormal();
}

// ---- Sun --------------------------------------------------------------------------------------
Vector SunDirection(Location* location, double rotationDegrees, int year, int month, int day, int hour, int minute,
                    double& altitude, double& azimuth, bool lowerDay) {
  Sun sun;
  sun.Locate(location, 2002);
  Calendar calendar(1997);
  calendar.Year(year);
  // With lowerDay set, the day is capped to the month's length; for example, 31 February 2001
  // becomes 28. A year of zero or less uses 1997 for the length, and the month is clamped to 1..12
  // only for that lookup.
  if (lowerDay) {
    const int days = QDate(year > 0 ? year : 1997, std::clamp(month, 1, 12), 1).daysInMonth();
    day = std::min(day, days);
  }
  minute = std::clamp(minute, 0, 59);
  sun.Date(calendar.nDay(month, day), 0);
  // Minutes are turned into a fraction of an hour, so 12:30 is passed as 12.5.
  const Vector v = sun.Time(hour + minute / 60.0);
  // Swaps the axes: (x,y,z) becomes (y,-x,z), a quarter turn about z.
  Vector s(v.y, -v.x, v.z);
  const double r = rotationDegrees * kPi / 180;
  // Rotates about z by the building rotation. At 90°, (1,0,z) becomes (0,-1,z). The rotation is
  // skipped when the angle is zero.
  if (r != 0) s = Vector(s.x * std::cos(r) + s.y * std::sin(r), -s.x * std::sin(r) + s.y * std::cos(r), s.z);
  // Altitude and azimuth come from the unrotated sun and are in radians; Compute converts them to
  // degrees.
  altitude = sun.Hs();
  azimuth = sun.Az();
  return s;
}

// The user's edits flow through the two lambdas below into the public date and time fields, and
// each edit triggers Compute.
CDaysun::CDaysun(Location* location, double rot, QWidget* parent)
    : QDialog(parent), rotation(rot), location_(location) {
  setWindowTitle("Sun position and building location");
  setObjectName("daysun");
  date_ = new QDateEdit(this);
  date_->setObjectName("date");
  date_->setDisplayFormat("yyyy-MM-dd");
  time_ = new QTimeEdit(this);
  time_->setObjectName("time");
  time_->setDisplayFormat("HH:mm");
  height_ = new QLabel(this);
  height_->setObjectName("height");
  azimuthText_ = new QLabel(this);
  azimuthText_->setObjectName("azimuth");
  auto* v = new QVBoxLayout(this);
  auto group = [&](const char* title) {
    auto* g = new QGroupBox(title, this);
    v->addWidget(g);
    return new QFormLayout(g);
  };
  QFormLayout* dt = group("Date and Time");
  dt->addRow("Date", date_);
  dt->addRow("Time", time_);
  QFormLayout* loc = group("Location");
  auto number = [&](double x) {
    auto* e = new QLineEdit(QString::asprintf("%g", x), this);
    e->setReadOnly(true);
    return e;
  };
  loc->addRow("Latitude [°]:", number(location ? location->Latitude() : 0));
  loc->addRow("Longitude [°]:", number(location ? location->Longitude() : 0));
  loc->addRow("Time zone:", number(location ? location->TimeZone() : 0));
  group("Orientation")->addRow("Rotation [°]:", number(rotation));
  QFormLayout* sun = group("Sun Position");
  sun->addRow("Sun height [°]:", height_);
  sun->addRow("Sun azimuth [°]: (S:0°,E:-90°,W:90°,N:±180°)", azimuthText_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  v->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(date_, &QDateEdit::dateChanged, this, [this](QDate d) {
    // Invalid dates leave the stored fields and the result untouched.
    if (!d.isValid()) return;
    year = d.year();
    month = d.month();
    day = d.day();
    Compute();
  });
  connect(time_, &QTimeEdit::timeChanged, this, [this](QTime t) {
    hour = t.hour();
    minute = t.minute();
    Compute();
  });
}

void CDaysun::Fill() {
  // Signals are blocked so that setting both editors does not trigger Compute twice; Fill calls
  // Compute once itself.
  const QSignalBlocker b1(date_), b2(time_);
  // The day is capped for the editor, so day 31 in June shows as 30.
  date_->setDate(QDate(year, month, std::min(day, QDate(year, month, 1).daysInMonth())));
  time_->setTime(QTime(hour, minute));
  Compute();
}

void CDaysun::Compute() {
  const int days = QDate(year, month, 1).daysInMonth();
  if (day > days) day = days;
  const Vector v = SunDirection(location_, rotation, year, month, day, hour, minute, altitude, azimuth, true);
  // When sunVector is set, its target is overwritten on every change, whether the dialog is later
  // accepted or cancelled.
  if (sunVector) *sunVector = v;
  // When the sun is below the horizon, "Neg." is shown and the azimuth field is left empty.
  height_->setText(altitude > 0 ? QString::asprintf("%7.2f", altitude * 180 / kPi) : QString("Neg."));
  azimuthText_->setText(altitude > 0 ? QString::asprintf("%7.2f", azimuth * 180 / kPi) : QString());
}

// ---- Calculation plane -------------------------------------------------------------------------
CDaylightDlg::CDaylightDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Calculation Plane");
  setObjectName("daylightPlane");
  auto* v = new QVBoxLayout(this);
  auto* plane = new QGroupBox("Calculation plane", this);
  auto* g = new QGridLayout(plane);
  // Index layout: 0–2 hold the centre, 3–5 the first direction, 6–8 the second direction, and 9–12
  // the distances and spacings.
  static const char* const names[13] = {"cx", "cy", "cz", "ax", "ay", "az", "bx", "by", "bz",
                                        "distance1", "spacing1", "distance2", "spacing2"};
  for (int i = 0; i < 13; ++i) {
    edit_[i] = new QLineEdit(this);
    edit_[i]->setObjectName(names[i]);
  }
  g->addWidget(new QLabel("Center"), 0, 1), g->addWidget(new QLabel("1st direction"), 0, 2);
  g->addWidget(new QLabel("2nd direction"), 0, 3);
  static const char* const rows[3] = {"x [m]", "y [m]", "z [m]"};
  for (int r = 0; r < 3; ++r) {
    g->addWidget(new QLabel(rows[r]), r + 1, 0);
    // Column c holds vector c and row r holds its component, so the y component of the second
    // direction is edit_[3*2+1] = edit_[7].
    for (int c = 0; c < 3; ++c) g->addWidget(edit_[3 * c + r], r + 1, c + 1);
  }
  // The direction fields are display only; accept reads back only the centre and the four distance
  // and spacing values.
  for (int i = 3; i < 9; ++i) edit_[i]->setEnabled(false);
  v->addWidget(plane);
  auto* grid = new QGroupBox("Distance from center to edges and grid spacing", this);
  auto* gg = new QGridLayout(grid);
  gg->addWidget(new QLabel("1st direction[m]"), 0, 0), gg->addWidget(edit_[9], 0, 1), gg->addWidget(edit_[10], 0, 2);
  gg->addWidget(new QLabel("2nd direction[m]"), 1, 0), gg->addWidget(edit_[11], 1, 1), gg->addWidget(edit_[12], 1, 2);
  v->addWidget(grid);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  v->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CDaylightDlg::Fill() {
  const Vector* vectors[3] = {&centre, &first, &second};
  for (int c = 0; c < 3; ++c) {
    edit_[3 * c]->setText(QString::asprintf("%g", vectors[c]->x));
    edit_[3 * c + 1]->setText(QString::asprintf("%g", vectors[c]->y));
    edit_[3 * c + 2]->setText(QString::asprintf("%g", vectors[c]->z));
  }
  edit_[9]->setText(QString::asprintf("%g", distance1));
  edit_[10]->setText(QString::asprintf("%g", spacing1));
  edit_[11]->setText(QString::asprintf("%g", distance2));
  edit_[12]->setText(QString::asprintf("%g", spacing2));
}

void CDaylightDlg::accept() {
  auto num = [this](int i) { return plat::ParseDouble(edit_[i]->text().toStdString().c_str()); };
  const double s1 = num(10);
  // The negated range test also rejects any value that compares false, such as NaN, as well as
  // values outside 0.01..100. On rejection the dialog stays open with focus on that field.
  if (!(s1 >= 0.01 && s1 <= 100)) {
    plat::MessageBox(0, "Please enter a number between 0.01 and 100.", "Lumet", plat::MB_OK | plat::MB_ICONWARNING);
    edit_[10]->setFocus();
    return;
  }
  // Fields are read only after spacing1 passes, so a rejected entry changes none of the public
  // fields.
  centre = Vector(num(0), num(1), num(2));
  distance1 = num(9), spacing1 = s1, distance2 = num(11), spacing2 = num(12);
  QDialog::accept();
}

void CDaylightDlg::keyPressEvent(QKeyEvent* event) {
  // If the help request cannot be posted, F1 falls through to the normal QDialog handling.
  if (event->key() == Qt::Key_F1 && vui::PostHelpRequest("lumet\\lumet_plan.htm")) return;
  QDialog::keyPressEvent(event);
}

// ---- Window -----------------------------------------------------------------------------------
CDaylightCtrl::CDaylightCtrl(Lumetra& owner, DaylightFrame* frame)
    : QDialog(nullptr), owner_(owner), frame_(frame) {
  setWindowTitle("Lumet");
  setObjectName("daylight");
  // Closing this window is not counted toward quitting the application.
  setAttribute(Qt::WA_QuitOnClose, false);
  calc_ = std::make_unique<DaylightCalc>(frame ? frame->Model() : nullptr, this);
  // The Location is built while there is no current model, and the previous current model is
  // restored afterwards.
  STEPmodel* current = CurrentModel();
  CurrentModel(nullptr);
  ownLocation_ = std::make_unique<Location>();
  CurrentModel(current);
  // These defaults are used whenever the building has no site with a location.
  ownLocation_->Latitude(55.4);
  ownLocation_->Longitude(12.19);
  ownLocation_->TimeZone(1);

  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    return e;
  };
  auto label = [this](const char* name) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    l->setMinimumWidth(60);
    return l;
  };
  px_ = edit("px"), py_ = edit("py"), pz_ = edit("pz");
  nx_ = edit("nx"), ny_ = edit("ny"), nz_ = edit("nz");
  horizontal_ = edit("horizontal"), vertical_ = edit("vertical"), zenith_ = edit("zenith");
  skyDirect_ = label("skyDirect"), skyInternal_ = label("skyInternal"), reflDirect_ = label("reflDirect");
  reflInternal_ = label("reflInternal"), df_ = label("df"), status_ = label("status"), remaining_ = label("remaining");
  roomName_ = label("roomName");
  // All three labels share the object name "roomRef"; they are told apart only by index.
  for (int i = 0; i < 3; ++i) roomRef_[i] = label("roomRef");
  progress_ = new QProgressBar(this);
  // The bar's range of 0..9 matches the calc_->progress value that Show copies into it.
  progress_->setRange(0, 9);
  static const char* const skies[3] = {"Uniformly overcast sky", "CIE-overcast sky", "CIE-clear sky"};
  for (int i = 0; i < 3; ++i) {
    sky_[i] = new QCheckBox(skies[i], this);
    sky_[i]->setObjectName(QString("sky%1").arg(i));
    connect(sky_[i], &QCheckBox::clicked, this, [this, i] { OnSkyModel(i); });
  }
  // The clear-sky box starts disabled, so the user cannot choose sky model 2 from it.
  sky_[2]->setEnabled(false);
  multiple_ = new QCheckBox("Multiple points", this);
  multiple_->setObjectName("multiple");
  daylighting_ = new QCheckBox("Daylighting", this);
  daylighting_->setObjectName("daylighting");
  keepOnTop_ = new QCheckBox("Keep on top", this);
  precision_ = new QComboBox(this);
  precision_->setObjectName("precision");
  precision_->addItems({"Low", "Medium", "High"});
  refPoints_ = new vui::CComboToolBox(this);
  refPoints_->setObjectName("refPoints");
  auto button = [this](const char* text, const char* name) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    // autoDefault is off so that pressing Enter in a line edit does not press one of these
    // buttons.
    b->setAutoDefault(false);
    return b;
  };
  calculate_ = button("Calculate", "calculate");
  graph_ = button("Graph", "graph");
  stop_ = button("Stop", "stop");
  transfer_ = button("Transfer SF", "transfer");
  auto* recent = button("Recent", "recent");
  auto* exit = button("Exit", "exit");
  auto* hint = new vui::CStaticColor("SF can be transfered to the Windoor(s) in the Room", this);

  auto* grid = new QGridLayout(this);
  auto* point = new QGroupBox("Reference point [m] and plane:", this);
  auto* pg = new QGridLayout(point);
  pg->addWidget(new QLabel("X"), 0, 1), pg->addWidget(new QLabel("Y"), 0, 2), pg->addWidget(new QLabel("Z"), 0, 3);
  pg->addWidget(new QLabel("Position"), 1, 0), pg->addWidget(px_, 1, 1), pg->addWidget(py_, 1, 2), pg->addWidget(pz_, 1, 3);
  pg->addWidget(new QLabel("Normal"), 2, 0), pg->addWidget(nx_, 2, 1), pg->addWidget(ny_, 2, 2), pg->addWidget(nz_, 2, 3);
  pg->addWidget(new QLabel("Ref Point"), 3, 0);
  for (int i = 0; i < 3; ++i) pg->addWidget(roomRef_[i], 3, i + 1);
  pg->addWidget(recent, 3, 4);
  pg->addWidget(roomName_, 4, 0, 1, 3);
  pg->addWidget(refPoints_, 4, 3, 1, 2);
  grid->addWidget(point, 0, 0, 1, 2);
  auto* sky = new QGroupBox("Sky model:", this);
  auto* sv = new QVBoxLayout(sky);
  for (QCheckBox* c : sky_) sv->addWidget(c);
  grid->addWidget(sky, 1, 0);
  auto* outdoor = new QGroupBox("Outdoor conditions:", this);
  auto* of = new QFormLayout(outdoor);
  of->addRow("Zenith luminance [cd/m²]:", zenith_);
  of->addRow("Illumination on horizontal plane [lux]:", horizontal_);
  of->addRow("Illumination on vertical plane [lux]:", vertical_);
  grid->addWidget(outdoor, 1, 1);
  auto* prec = new QGroupBox("Precision of calculations:", this);
  (new QVBoxLayout(prec))->addWidget(precision_);
  grid->addWidget(prec, 2, 0);
  auto* results = new QGroupBox("Results", this);
  auto* rg = new QFormLayout(results);
  rg->addRow("Diffuse Sky Light [lux] Direct", skyDirect_);
  rg->addRow("Diffuse Sky Light [lux] Internally Reflected", skyInternal_);
  rg->addRow("Externally Reflected [lux] Direct", reflDirect_);
  rg->addRow("Externally Reflected [lux] Internally Reflected", reflInternal_);
  rg->addRow("Total Daylight Factor [%]:", df_);
  grid->addWidget(results, 2, 1);
  auto* sf = new QGroupBox("Solar Light Factors", this);
  auto* sfl = new QVBoxLayout(sf);
  sfl->addWidget(hint);
  sfl->addWidget(daylighting_);
  sfl->addWidget(transfer_);
  grid->addWidget(sf, 3, 0);
  auto* buttons = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(calculate_), static_cast<QWidget*>(multiple_), static_cast<QWidget*>(graph_),
                     static_cast<QWidget*>(stop_), static_cast<QWidget*>(keepOnTop_), static_cast<QWidget*>(exit)})
    buttons->addWidget(w);
  grid->addLayout(buttons, 4, 0, 1, 2);
  grid->addWidget(status_, 5, 0);
  grid->addWidget(remaining_, 5, 1);
  grid->addWidget(progress_, 6, 0, 1, 2);

  transfer_->setEnabled(false);
  stop_->setEnabled(false);
  connect(calculate_, &QPushButton::clicked, this, &CDaylightCtrl::OnCalculate);
  connect(graph_, &QPushButton::clicked, this, &CDaylightCtrl::OnGraph);
  connect(transfer_, &QPushButton::clicked, this, &CDaylightCtrl::OnTransfer);
  // Stop only sets a flag. The click can be delivered during a run only while events are being
  // processed, as Pump does.
  connect(stop_, &QPushButton::clicked, this, [this] { calc_->stop = true; });
  connect(exit, &QPushButton::clicked, this, &CDaylightCtrl::reject);
  connect(recent, &QPushButton::clicked, this, [this] {
    // Uses the room's own reference point. This is ignored while a calculation runs or when no
    // room is known.
    if (calc_->running || !calc_->room) return;
    calc_->point = Vector(calc_->room->RefX(), calc_->room->RefY(), calc_->room->RefZ());
    writeControls();
  });
  // textEdited fires only for user edits, not for setText in writeControls. updating_ guards that
  // path as well.
  connect(horizontal_, &QLineEdit::textEdited, this, [this] { OnOutdoorEdited(kFromHorizontal); });
  connect(vertical_, &QLineEdit::textEdited, this, [this] { OnOutdoorEdited(kFromVertical); });
  connect(zenith_, &QLineEdit::textEdited, this, [this] { OnOutdoorEdited(kFromZenith); });
  // Patches are marked dirty only when the level actually changes. Any selection then
  // recalculates.
  connect(precision_, &QComboBox::activated, this, [this](int index) {
    if (index < 0) return;
    if (index != calc_->precision) calc_->patchesDirty = true;
    calc_->precision = index;
    OnCalculate();
  });
  connect(refPoints_, &QComboBox::activated, this, &CDaylightCtrl::OnReferencePoint);
  connect(keepOnTop_, &QCheckBox::toggled, this, [this](bool on) {
    // Changing window flags hides a visible Qt window, so show is called to bring it back.
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (!on) lower();
    show();
  });
  connect(multiple_, &QCheckBox::clicked, this, &CDaylightCtrl::OnMultiplePoints);
  // The message ids are registered once per process and shared by every window.
  static const unsigned calculation = plat::RegisterWindowMessage(vui::msg::kDaylightCalculation);
  static const unsigned orientation = plat::RegisterWindowMessage(vui::msg::kOrientationChanged);
  auto* endpoint = new vui::MessageEndpoint(this);
  endpoint->setObjectName("daylightEndpoint");
  endpoint->on(calculation, [this](plat::WParam, plat::LParam) {
    OnDaylightCalculation();
    return plat::LResult(0);
  });
  endpoint->on(orientation, [this](plat::WParam, plat::LParam) {
    OnOrientationChanged();
    return plat::LResult(0);
  });
}

// Saves the plane normal, mesh settings, sky model and illuminances for the next
// HostInitialisation. It then clears the owner's pointer so Setup builds a new window next time.
CDaylightCtrl::~CDaylightCtrl() {
  plat::Profile& p = Profile();
  p.WriteProfileString(kSection, "normx", Lg(calc_->normal.x));
  p.WriteProfileString(kSection, "normy", Lg(calc_->normal.y));
  p.WriteProfileString(kSection, "normz", Lg(calc_->normal.z));
  p.WriteProfileString(kSection, "meshdist1", Lg(Plane().meshdist1));
  p.WriteProfileString(kSection, "meshdist2", Lg(Plane().meshdist2));
  p.WriteProfileString(kSection, "meshx0", Lg(Plane().meshx0));
  p.WriteProfileString(kSection, "meshy0", Lg(Plane().meshy0));
  p.WriteProfileInt(kSection, "skymodel", skyModel_);
  p.WriteProfileInt(kSection, "illumhorz", horizontal);
  p.WriteProfileInt(kSection, "illumvert", vertical);
  owner_.wnd_ = nullptr;
}

QLineEdit* CDaylightCtrl::field(const char* name) const { return findChild<QLineEdit*>(name); }

// Must follow construction and precede any calculation. It loads the saved settings, or their
// defaults, into calc_ and the controls.
void CDaylightCtrl::HostInitialisation(Building* building, Room* room, Vector* reference) {
  reference_ = reference;
  calc_->building = building;
  calc_->room = room;
  graph_->setEnabled(false);
  if (reference) calc_->point = *reference;
  // The normal defaults to (0,0,1) when nothing is stored.
  calc_->normal = Vector(ProfileNumber("normx", "0"), ProfileNumber("normy", "0"), ProfileNumber("normz", "1"));
  Plane().meshdist1 = ProfileNumber("meshdist1", "1");
  Plane().meshdist2 = ProfileNumber("meshdist2", "1");
  Plane().meshx0 = ProfileNumber("meshx0", "1");
  Plane().meshy0 = ProfileNumber("meshy0", "1");
  skyModel_ = static_cast<int>(Profile().GetProfileInt(kSection, "skymodel", 0));
  horizontal = static_cast<int>(Profile().GetProfileInt(kSection, "illumhorz", 10000));
  vertical = static_cast<int>(Profile().GetProfileInt(kSection, "illumvert", 5000));
  // An out-of-range sky model falls back to 0, and negative illuminances fall back to 10000 and
  // 5000.
  if (skyModel_ < 0 || skyModel_ > 2) skyModel_ = 0;
  for (int i = 0; i < 3; ++i) sky_[i]->setChecked(i == skyModel_);
  if (horizontal < 0) horizontal = 10000;
  if (vertical < 0) vertical = 5000;
  // Zenith is derived and truncated: a horizontal value of 10000 gives 3183.
  zenith = static_cast<int>(horizontal / kPi);
  // The clear sky (model 2) takes its values from the sun, so the three outdoor fields are
  // disabled.
  for (QLineEdit* e : {horizontal_, vertical_, zenith_}) e->setEnabled(skyModel_ != 2);
  if (frame_ && frame_->Model()) calc_->LookupRoom();
  calc_->precision = 0;
  refPoints_->clear();
  // The "Current" entry carries 0, which OnReferencePoint treats as the host reference point.
  // Every other entry carries a RefPoint pointer. The list is freed afterwards.
  if (building && frame_ && frame_->Model()) {
    refPoints_->addItem("Current", QVariant::fromValue<qintptr>(0));
    STEPaggr* list = frame_->Model()->GetSTEPaggrAll(RefPoint::kType);
    for (STEPlist* n = list ? list->First() : nullptr; n; n = n->next) {
      auto* rp = static_cast<RefPoint*>(n->value.inst);
      refPoints_->addItem(Q(rp->Id()), QVariant::fromValue(reinterpret_cast<qintptr>(rp)));
    }
    if (list) {
      DeleteSTEPlist(&list->first);
      delete list;
    }
    refPoints_->setCurrentIndex(0);
  }
  writeControls();
  recompute(kFromHorizontal);
}

void CDaylightCtrl::readControls() {
  auto num = [](QLineEdit* e) { return plat::ParseDouble(e->text().toStdString().c_str()); };
  calc_->point = Vector(num(px_), num(py_), num(pz_));
  calc_->normal = Vector(num(nx_), num(ny_), num(nz_));
  // Horizontal and zenith values are clamped to 0..100000000 after truncation to int.
  horizontal = std::clamp(static_cast<int>(num(horizontal_)), 0, 100000000);
  vertical = static_cast<int>(num(vertical_));
  zenith = std::clamp(static_cast<int>(num(zenith_)), 0, 100000000);
  calc_->multiplePoints = multiple_->isChecked();
}

void CDaylightCtrl::writeControls() {
  // Raised while the fields are rewritten so that edit handlers ignore the changes.
  updating_ = true;
  auto set = [](QLineEdit* e, double v) { e->setText(QString::asprintf("%g", v)); };
  set(px_, calc_->point.x), set(py_, calc_->point.y), set(pz_, calc_->point.z);
  set(nx_, calc_->normal.x), set(ny_, calc_->normal.y), set(nz_, calc_->normal.z);
  horizontal_->setText(QString::number(horizontal));
  vertical_->setText(QString::number(vertical));
  zenith_->setText(QString::number(zenith));
  updating_ = false;
}

void CDaylightCtrl::recompute(OutdoorSource from) {
  Vector sun = calc_->sky.sun;
  // CoupleOutdoor receives the sky model and which field was edited, and is given horizontal,
  // vertical and zenith together with a copy of the sun vector. The fields are then redisplayed.
  CoupleOutdoor(skyModel_, from, sunAltitude, sun, horizontal, vertical, zenith);
  writeControls();
}

void CDaylightCtrl::OnOutdoorEdited(OutdoorSource from) {
  if (calc_->running || updating_) return;
  // All fields are read first so that the edited value is the one used for coupling.
  calc_->outdoorChanged = true;
  readControls();
  recompute(from);
}

void CDaylightCtrl::OnSkyModel(int model) {
  if (calc_->running) return;
  // Choosing the clear sky opens the sun dialog. The site location of the building is used if
  // there is one; otherwise the window's own location is used. The dialog writes the sun vector
  // directly, while the date, the angles and the building rotation are copied back only on OK.
  if (model == 2) {
    sky_[0]->setChecked(false);
    sky_[1]->setChecked(false);
    sky_[2]->setChecked(true);
    Location* location = ownLocation_.get();
    if (calc_->building && calc_->building->LocatedOnSite() && calc_->building->LocatedOnSite()->HasLocation())
      location = calc_->building->LocatedOnSite()->HasLocation();
    CDaysun dlg(location, calc_->building ? calc_->building->Rotation() : 0, this);
    dlg.year = year, dlg.month = month, dlg.day = day, dlg.hour = hour, dlg.minute = minute;
    dlg.sunVector = &calc_->sky.sun;
    dlg.altitude = sunAltitude, dlg.azimuth = sunAzimuth;
    dlg.Fill();
    if (RunDialog(dlg) == QDialog::Accepted) {
      year = dlg.year, month = dlg.month, day = dlg.day, hour = dlg.hour, minute = dlg.minute;
      sunAltitude = dlg.altitude, sunAzimuth = dlg.azimuth;
      if (calc_->building) calc_->building->Rotation(dlg.rotation);
    }
    raise();
    skyModel_ = 2;
    for (QLineEdit* e : {horizontal_, vertical_, zenith_}) e->setEnabled(false);
    recompute(kFromZenith);
    return;
  }
  // Clicking the box of the current model unchecks it, so it is checked again and nothing else
  // changes.
  if (skyModel_ == model) {
    sky_[model]->setChecked(true);
    return;
  }
  for (int i = 0; i < 3; ++i) sky_[i]->setChecked(i == model);
  // When leaving the clear sky, the horizontal value is reset to 10000 before the other values are
  // coupled from it.
  if (skyModel_ == 2) horizontal = 10000;
  skyModel_ = model;
  for (QLineEdit* e : {horizontal_, vertical_, zenith_}) e->setEnabled(true);
  recompute(kFromHorizontal);
}

void CDaylightCtrl::OnReferencePoint(int index) {
  if (index < 0) return;
  // A null item, the "Current" entry, restores the host reference point and the saved normal.
  auto* rp = reinterpret_cast<RefPoint*>(refPoints_->itemData(index).value<qintptr>());
  if (rp) {
    calc_->point = Vector(rp->X(), rp->Y(), rp->Z());
    calc_->normal = Vector(rp->Nx(), rp->Ny(), rp->Nz());
  } else {
    if (reference_) calc_->point = *reference_;
    calc_->normal = Vector(ProfileNumber("normx", "0"), ProfileNumber("normy", "0"), ProfileNumber("normz", "1"));
  }
  writeControls();
}

void CDaylightCtrl::OnDaylightCalculation() {
  raise();
  readControls();
  multiple_->setChecked(false);
  // A request from outside always calculates a single point at the host reference point.
  if (reference_) calc_->point = *reference_;
  writeControls();
  // The run is started by a 100 ms timer rather than here, so this message handler returns before
  // the calculation begins.
  QTimer::singleShot(100, this, &CDaylightCtrl::OnCalculate);
}

void CDaylightCtrl::OnMultiplePoints() {
  // Only checking the box opens the dialog; unchecking it does nothing here.
  if (calc_->running || !multiple_->isChecked()) return;
  readControls();
  CDaylightDlg dlg(this);
  dlg.centre = calc_->point;
  dlg.first = calc_->PlaneVector(Plane().meshx0, 0);
  dlg.second = calc_->PlaneVector(0, Plane().meshy0);
  dlg.spacing1 = Plane().meshdist1, dlg.spacing2 = Plane().meshdist2;
  dlg.distance1 = Plane().meshx0, dlg.distance2 = Plane().meshy0;
  dlg.Fill();
  if (RunDialog(dlg) == QDialog::Accepted) {
    // Makes the next OnCalculate use the chosen centre once instead of the current point.
    // OnCalculate clears the flag after a successful setup.
    planeChosen_ = true;
    planeCentre_ = dlg.centre;
    calc_->SetupPlane(dlg.centre, dlg.distance1, dlg.distance2, dlg.spacing1, dlg.spacing2);
    multiple_->setChecked(true);
  } else {
    multiple_->setChecked(false);
  }
  raise();
  writeControls();
}

void CDaylightCtrl::OnOrientationChanged() {
  // Only the clear sky depends on the building orientation. Here the day is not capped to the
  // month's length.
  if (skyModel_ != 2) return;
  Location* location = ownLocation_.get();
  if (calc_->building && calc_->building->LocatedOnSite() && calc_->building->LocatedOnSite()->HasLocation())
    location = calc_->building->LocatedOnSite()->HasLocation();
  calc_->sky.sun = SunDirection(location, calc_->building ? calc_->building->Rotation() : 0, year, month, day, hour,
                                minute, sunAltitude, sunAzimuth, false);
  recompute(kFromZenith);
}

void CDaylightCtrl::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && vui::PostHelpRequest("lumet\\lumet_punkt.htm")) return;
  QDialog::keyPressEvent(event);
}

void CDaylightCtrl::OnCalculate() {
  if (calc_->running) return;
  readControls();
  calc_->sky.model = skyModel_;
  calc_->sky.zenith = zenith;
  calc_->sky.horizontal = horizontal;
  calc_->model = frame_ ? frame_->Model() : nullptr;
  // If the plane cannot be set up, the method returns before any run, and the buttons and
  // planeChosen_ are left unchanged.
  if (calc_->multiplePoints && !calc_->SetupPlane(planeChosen_ ? planeCentre_ : calc_->point, Plane().meshx0,
                                                  Plane().meshy0, Plane().meshdist1, Plane().meshdist2))
    return;
  planeChosen_ = false;
  stop_->setEnabled(true);
  calculate_->setEnabled(false);
  const bool plane = calc_->multiplePoints;
  // The call returns only when the run ends. Stop and Calculate stay swapped for its whole length.
  const RunResult r = calc_->Calculate();
  // Calculate may change multiplePoints, so the checkbox is made to mirror the result.
  multiple_->setChecked(calc_->multiplePoints);
  stop_->setEnabled(false);
  calculate_->setEnabled(true);
  transfer_->setEnabled(r == RunResult::kDone && calc_->transferReady);
  // The graph button is updated only after a plane run. A single-point run leaves it as it was.
  if (plane) graph_->setEnabled(r == RunResult::kDone && !calc_->grid.empty());
  Show();
}

void CDaylightCtrl::OnGraph() {
  if (calc_->grid.empty()) {
    Message("Calculate first illumination on the plane!", kExclamation);
    return;
  }
  CGraphSheet sheet(*calc_, this);
  const Vector& o = calc_->origin;
  // The last grid point is origin + (size1-1)·step1 + (size2-1)·step2. With origin (0,0,0), size1
  // 4, step1 (0.5,0,0), size2 3 and step2 (0,0.5,0), it is (1.5,1,0).
  const Vector last(o.x + (calc_->size1 - 1) * calc_->step1.x + (calc_->size2 - 1) * calc_->step2.x,
                    o.y + (calc_->size1 - 1) * calc_->step1.y + (calc_->size2 - 1) * calc_->step2.y,
                    o.z + (calc_->size1 - 1) * calc_->step1.z + (calc_->size2 - 1) * calc_->step2.z);
  sheet.title = std::string(calc_->building ? calc_->building->Id() : "") + "/" +
                (calc_->room ? calc_->room->Id() : std::string());
  sheet.plane = plat::Format("Normal [%lg; %lg; %lg] RefPoint [%lg; %lg; %lg] Dist [%lg; %lg]", calc_->normal.x,
                             calc_->normal.y, calc_->normal.z, calc_->point.x, calc_->point.y, calc_->point.z,
                             Plane().meshx0, Plane().meshy0);
  sheet.first = plat::Format("(%lg; %lg; %lg)", o.x, o.y, o.z);
  sheet.last = plat::Format("(%lg; %lg; %lg)", last.x, last.y, last.z);
  RunDialog(sheet);
  raise();
}

void CDaylightCtrl::OnTransfer() {
  if (calc_->running) return;
  // The frame is notified before the solar light factors are written into the model.
  if (frame_) frame_->BeforeModelChange();
  // The "Current" entry has data 0, so named is null in that case.
  auto* named = reinterpret_cast<RefPoint*>(refPoints_->currentData().value<qintptr>());
  calc_->TransferSolarLightFactors(named, daylighting_->isChecked());
}

void CDaylightCtrl::Message(const std::string& text, Icon icon) {
  // Icons other than error, exclamation and question are shown as information.
  const unsigned type = icon == kError ? plat::MB_ICONERROR
                        : icon == kExclamation ? plat::MB_ICONWARNING
                        : icon == kQuestion ? plat::MB_ICONQUESTION
                                            : plat::MB_ICONINFORMATION;
  plat::MessageBox(0, text, "Lumet", plat::MB_OK | type);
}

bool CDaylightCtrl::Ask(const std::string& text) {
  return plat::MessageBox(0, text, "Lumet", plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
}

void CDaylightCtrl::RoomFound(Room* room) {
  static const unsigned notify = plat::RegisterWindowMessage(vui::msg::kNotifyTree);
  // The room pointer travels in the LParam. Nothing is posted when there is no frame or tree
  // window.
  if (frame_ && frame_->TreeWindow()) plat::PostMessage(frame_->TreeWindow(), notify, 0, reinterpret_cast<plat::LParam>(room));
}

void CDaylightCtrl::Show() {
  const DaylightCalc::Texts& t = calc_->texts;
  skyDirect_->setText(Q(t.sky));
  reflDirect_->setText(Q(t.reflected));
  skyInternal_->setText(Q(t.skyInternal));
  reflInternal_->setText(Q(t.reflectedInternal));
  df_->setText(Q(t.df));
  status_->setText(Q(t.status));
  remaining_->setText(Q(t.remaining));
  roomName_->setText(Q(t.roomName));
  for (int i = 0; i < 3; ++i) roomRef_[i]->setText(Q(t.roomRef[i]));
  progress_->setValue(calc_->progress);
}

// Processes pending events, which keeps the window responsive during long runs and lets Stop
// clicks through.
void CDaylightCtrl::Pump() { QApplication::processEvents(); }

void CDaylightCtrl::reject() {
  // The window cannot be closed mid-run. deleteLater defers destruction until control returns to
  // the event loop, and the destructor then clears the owner's handle.
  if (calc_->running) return;
  hide();
  deleteLater();
}

void CDaylightCtrl::closeEvent(QCloseEvent* event) {
  // Every close request is routed through reject, so the running check and the deferred delete
  // always apply.
  event->ignore();
  reject();
}

}  // namespace lumet

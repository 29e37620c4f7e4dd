// The site, ground and room temperature dialogs, the windoor's relative distance and override
// dialogs, and the room's daylight reference points.
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "props_dialogs.h"
#include "vexoui/questions.h"
#include "zanmdl/editor_hooks.h"
#include "zanmdl/weather.h"

namespace vexo {

// ---- Site ---------------------------------------------------------------------------------

CSiteProperty::CSiteProperty(Site* site, const PropertyContext& context)
    : PropDialog(context, QStringLiteral("Site Property"), "kestra\\site_property.htm"), site_(site) {
  // The constructor builds every widget first, then copies the site's values into the dialog's
  // members, and only the final updateData(false) pushes those members into the edits and the
  // combo box.
  setObjectName("CSiteProperty");
  QGridLayout* n = addGrid();
  nameEdit_ = addEdit(n, 0, QStringLiteral("Name"), "name");
  nameEdit_->setMaxLength(63);
  QGridLayout* w = addGroup(QStringLiteral("Weather File"));
  path_ = addText(w, 0, "weatherFile", {}, 0, 2);
  kind_ = addText(w, 1, "weatherKind", {}, 0, 1);
  auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
  browse->setObjectName("browse");
  w->addWidget(browse, 1, 1);
  QGridLayout* loc = addGroup(QStringLiteral("Location (deg)"));
  lat_e_ = addEdit(loc, 0, QStringLiteral("Latitude"), "latitude");
  lon_e_ = addEdit(loc, 1, QStringLiteral("Longitude"), "longitude");
  tz_e_ = addEdit(loc, 2, QStringLiteral("TimeZone"), "timeZone");
  elev_e_ = addEdit(loc, 3, QStringLiteral("Elevation"), "elevation");
  locName_ = addText(loc, 4, "locationName");
  QGridLayout* p = addGroup(QStringLiteral("Site Properties"));
  horizon_e_ = addEdit(p, 0, QStringLiteral("Horizon (°)"), "horizon");
  co2_e_ = addEdit(p, 1, QStringLiteral("Co2 (ppm)"), "co2");
  reflRad_e_ = addEdit(p, 2, QStringLiteral("ReflSolar (-)"), "reflSolar");
  reflLight_e_ = addEdit(p, 3, QStringLiteral("ReflLight (-)"), "reflLight");
  emis_e_ = addEdit(p, 4, QStringLiteral("Emissivity (-)"), "emissivity");
  QGridLayout* t = addGroup(QStringLiteral("Terrain Type"));
  terrain_c_ = new QComboBox(this);
  terrain_c_->setObjectName("terrain");
  terrain_c_->addItems({QStringLiteral("Open flat country"), QStringLiteral("Country with scattered windbreaks"),
                        QStringLiteral("Urban"), QStringLiteral("City")});
  t->addWidget(terrain_c_, 0, 0);
  QGridLayout* gr = addGrid();
  ground_ = addText(gr, 0, "ground", {}, 0, 1);
  auto* groundButton = new QPushButton(QStringLiteral("Ground"), this);
  groundButton->setObjectName("groundButton");
  // The Ground button is enabled only when the editor hooks' ground member converts to true.
  groundButton->setEnabled(static_cast<bool>(zanmdl::GetEditorHooks().ground));
  gr->addWidget(groundButton, 0, 1);

  name_ = site->Id();
  path_->setText(ModelText(site->WeatherFile()));
  // These assignments fill members only; the edits show them once updateData(false) runs at the
  // end of the constructor.
  reflRad_ = site->ReflRad(), reflLight_ = site->ReflLight(), emis_ = site->Emissivity(), horizon_ = site->Horizon();
  co2_ = site->Co2Cons();
  // The combo box has four entries, so the stored terrain is clamped to 0..3 before it is used as
  // an index: a stored 7 shows as "City" (3), and a stored -1 shows as "Open flat country" (0).
  terrain_ = std::clamp(site->Terrain(), 0, 3);
  // The ground label shows the ground's Id, or "No Ground" when the site has none.
  ground_->setText(site->HasGround() ? ModelText(site->HasGround()->Id()) : QStringLiteral("No Ground"));
  {
    // Only to learn the file's kind.
    Weather weather(site);
    // A site without a model searches with an empty model name. When no file is found, Open is
    // skipped and the kind label shows whatever Type() returns for a reader that was never opened.
    const std::string path = FindWeatherFile(site->WeatherFile().c_str(), site->Model() ? site->Model()->Name() : "",
                                             false, true);
    if (!path.empty()) weather.Open(nullptr, path.c_str());
    kind_->setText(QString::fromLatin1(weather.Type()));
    // The reader is closed whether or not it was opened, so it does not outlive this block.
    weather.Close();
  }
  // With no Location this does nothing, and the latitude, longitude, time zone and elevation
  // members keep the values they already hold.
  showLocation(site->HasLocation());
  // The location edits can be changed only while the site has no weather file. With a file, the
  // location comes from opening that file in OnBrowse.
  EnableLocation();
  updateData(false);
  connect(browse, &QPushButton::clicked, this, &CSiteProperty::OnBrowse);
  connect(groundButton, &QPushButton::clicked, this, &CSiteProperty::OnGround);
}

// Only the members and the location name label are set here. The four location edits change only
// when a later updateData(false) runs, which the constructor and OnBrowse both do.
void CSiteProperty::showLocation(Location* l) {
  if (!l) return;
  lat_ = l->Latitude(), lon_ = l->Longitude(), tz_ = l->TimeZone(), elev_ = l->Elevation();
  locName_->setText(ModelText(l->Id()));
}

void CSiteProperty::EnableLocation() {
  const bool free = site_->WeatherFile().IsEmpty();
  for (QLineEdit* e : {lat_e_, lon_e_, tz_e_, elev_e_}) e->setEnabled(free);
}

// The same function works in both directions: it fills the edits when updateData(false) runs and
// reads them back when updateData(true) runs. Latitude, longitude, time zone, CO2 and the three
// 0..1 factors are given bounds; elevation and horizon are not.
void CSiteProperty::exchange(vui::DataExchange& dx) {
  dx.modelText(nameEdit_, name_);
  dx.number(lat_e_, lat_, -90, 90);
  dx.number(lon_e_, lon_, -180, 180);
  dx.number(tz_e_, tz_, weather_range::kTimeZone.low, weather_range::kTimeZone.high);
  dx.number(elev_e_, elev_);
  dx.number(horizon_e_, horizon_);
  dx.number(co2_e_, co2_, 0, 10000);
  dx.number(reflRad_e_, reflRad_, 0, 1);
  dx.number(reflLight_e_, reflLight_, 0, 1);
  dx.number(emis_e_, emis_, 0, 1);
  // The terrain index read back here can be negative, and onOK stores it as 0 in that case.
  dx.choice(terrain_c_, terrain_);
}

// The chosen file is written into the site immediately, not at OK. The site's Location is then
// filled by opening the file, and on failure the file name is removed from the site again.
void CSiteProperty::OnBrowse() {
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Open");
  fd.filter = "Weather Data File (*.try; *.dry)|*.try;*.dry|All Files (*.*)|*.*||";
  // Where the project's weather file is found, so the program's own files are listed.
  fd.start = ModelText(WeatherBrowseStart(site_->WeatherFile().c_str(), site_->Model()->Name()).c_str());
  const QString chosen = vui::AskFileName(this, fd);
  // An empty result means the file dialog was cancelled, and nothing changes.
  if (chosen.isEmpty()) return;
  site_->WeatherFile(ToModelText(chosen).c_str());
  path_->setText(chosen);
  if (!site_->HasLocation()) {
    // The model is made current before the Location is created, the same order used in onOK and in
    // the reference point dialog.
    CurrentModel(site_->Model());
    site_->HasLocation(new Location);
  }
  Weather weather(site_);
  // A negative result from Open means the file could not be read. The path and kind labels and the
  // site's file name are then cleared, so the location edits become editable again.
  if (weather.Open(site_->HasLocation()) < 0) {
    path_->clear();
    kind_->clear();
    site_->WeatherFile("");
    // The reader's own words say what is wrong and where.
    QString text = QStringLiteral("Can't open the file, or the file has wrong format");
    // The reader's problem text is appended only when it is not empty.
    if (!weather.Problem().empty()) text += QStringLiteral("\n\n") + ModelText(weather.Problem().c_str());
    vui::MessageBox(this, text, {}, plat::MB_ICONERROR | plat::MB_OK);
  } else {
    showLocation(site_->HasLocation());
    kind_->setText(QString::fromLatin1(weather.Type()));
  }
  EnableLocation();
  // The members that showLocation set are pushed into the edits here, after EnableLocation has
  // decided which edits are enabled.
  updateData(false);
  // The host is told that the weather changed after both success and failure, because in both
  // cases the site's file name has been rewritten.
  host().SiteWeatherChanged(site_);
  weather.Close();
}

// Uses the first Building whose LocatedOnSite is this site. With no such building, or when
// GetGround returns null, the site keeps its ground. Otherwise the new ground is set on the site
// at once, before OK.
void CSiteProperty::OnGround() {
  Building* building = nullptr;
  for (STEPheader* h : Instances(site_->Model(), Building::kType))
    if (static_cast<Building*>(h)->LocatedOnSite() == site_) {
      building = static_cast<Building*>(h);
      break;
    }
  if (!building) return;
  // The current ground's cell is passed to GetGround, or null when the site has no ground yet.
  Ground* ground = building->GetGround(site_->HasGround() ? site_->HasGround()->RepresentedByCell() : nullptr);
  if (!ground) return;
  site_->HasGround(ground);
  ground_->setText(ModelText(ground->Id()));
  host().SiteGroundChanged(site_, ground);
}

// When reading the edits fails, the method returns false and nothing is written. After a
// successful read the site always ends up with a Location, even without a weather file, so the
// four location values are always stored.
bool CSiteProperty::onOK() {
  if (!updateData(true)) return false;
  site_->Id(name_.c_str());
  site_->ReflRad(reflRad_), site_->ReflLight(reflLight_), site_->Emissivity(emis_), site_->Horizon(horizon_);
  site_->Co2(co2_);
  site_->Terrain(terrain_ < 0 ? 0 : terrain_);
  if (!site_->HasLocation()) {
    CurrentModel(site_->Model());
    site_->HasLocation(new Location);
  }
  Location* l = site_->HasLocation();
  l->Latitude(lat_), l->Longitude(lon_), l->TimeZone(tz_), l->Elevation(elev_);
  // The tree item is renamed to match the Id that was just written.
  host().SetItemText(site_, site_->Id());
  return true;
}

// ---- Ground and room temperature -----------------------------------------------------------

namespace {
// Creates a plain edit with no label at the given cell. The caller adds any labels itself.
QLineEdit* NumberCell(QWidget* parent, QGridLayout* g, int row, int col, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  g->addWidget(e, row, col);
  return e;
}

// The annual variation of a temperature and a humidity: a maximum row, its date, a minimum row.
struct AnnualCells {
  // The five edits that AnnualVariation creates, handed back so each dialog can keep them in its
  // own members.
  QLineEdit *maxT, *maxX, *date, *minT, *minX;
};
// Fills the grid with a header row (0), a maximum row (1), a date row (2) and a minimum row (3).
// The date has only a temperature-column cell, named "maxAtDate" in every dialog. names gives the
// object names in the order max temperature, max humidity, min temperature, min humidity.
AnnualCells AnnualVariation(QWidget* parent, QGridLayout* g, QVBoxLayout* body, const char* const (&names)[4]) {
  g->addWidget(new QLabel(QStringLiteral("Temp (°C)"), parent), 0, 1);
  g->addWidget(new QLabel(QStringLiteral("Humidity (kg/kg)"), parent), 0, 2);
  AnnualCells c{};
  g->addWidget(new QLabel(QStringLiteral("Maximum"), parent), 1, 0);
  c.maxT = NumberCell(parent, g, 1, 1, names[0]);
  c.maxX = NumberCell(parent, g, 1, 2, names[1]);
  g->addWidget(new QLabel(QStringLiteral("At Date (dd.mm)"), parent), 2, 0);
  c.date = NumberCell(parent, g, 2, 1, "maxAtDate");
  g->addWidget(new QLabel(QStringLiteral("Minimum"), parent), 3, 0);
  c.minT = NumberCell(parent, g, 3, 1, names[2]);
  c.minX = NumberCell(parent, g, 3, 2, names[3]);
  // The explanation label goes into the dialog body after the grid, so it appears below it.
  body->addWidget(new QLabel(QStringLiteral("Annual cos variation, maximum at given date dropping to minimum."), parent));
  return c;
}
}  // namespace

CGroundProperty::CGroundProperty(Ground* ground, const PropertyContext& context)
    : PropDialog(context, QStringLiteral("Ground Property"), "kestra\\ground.htm"), ground_(ground) {
  setObjectName("CGroundProperty");
  QGridLayout* n = addGrid();
  nameEdit_ = addEdit(n, 0, QStringLiteral("Name"), "name");
  nameEdit_->setMaxLength(63);
  // addGrid() is evaluated as an argument, so the grid already exists in the body when
  // AnnualVariation fills it.
  const AnnualCells c = AnnualVariation(this, addGrid(), body(), {"maxTemp", "maxHumidity", "minTemp", "minHumidity"});
  maxT_e_ = c.maxT, maxX_e_ = c.maxX, date_e_ = c.date, minT_e_ = c.minT, minX_e_ = c.minX;
  name_ = ground->Id();
  // The date is kept and exchanged as text, so it is not checked as a date here.
  date_ = ground->MaxAtDate().c_str();
  maxT_ = ground->MaxTemp(), maxX_ = ground->MaxHumidity(), minT_ = ground->MinTemp(), minX_ = ground->MinHumidity();
  updateData(false);
}

void CGroundProperty::exchange(vui::DataExchange& dx) {
  dx.modelText(nameEdit_, name_);
  dx.number(maxT_e_, maxT_);
  dx.number(maxX_e_, maxX_);
  dx.text(date_e_, date_);
  dx.number(minT_e_, minT_);
  dx.number(minX_e_, minX_);
}

bool CGroundProperty::onOK() {
  // When the read fails, the method returns false and the ground is not changed; otherwise every
  // field is written and the tree text follows the new Id.
  if (!updateData(true)) return false;
  ground_->Id(name_.c_str());
  ground_->MaxTemp(maxT_), ground_->MaxHumidity(maxX_), ground_->MinTemp(minT_), ground_->MinHumidity(minX_);
  ground_->MaxAtDate(date_.c_str());
  host().SetItemText(ground_, ground_->Id());
  return true;
}

CRoomTempProperty::CRoomTempProperty(RoomTemp* temp, const PropertyContext& context)
    : PropDialog(context, QStringLiteral("RoomTemp Property"), "systems\\roomtemp.htm"), temp_(temp) {
  setObjectName("CRoomTempProperty");
  QGridLayout* n = addGrid();
  nameEdit_ = addEdit(n, 0, QStringLiteral("Name"), "name");
  nameEdit_->setMaxLength(63);
  // The same annual grid as the ground dialog, with this dialog's own object names for the four
  // value cells.
  const AnnualCells c = AnnualVariation(this, addGrid(), body(), {"tMax", "xMax", "tMin", "xMin"});
  tMax_e_ = c.maxT, xMax_e_ = c.maxX, date_e_ = c.date, tMin_e_ = c.minT, xMin_e_ = c.minX;
  QGridLayout* d = addGroup(QStringLiteral("Day Variation"));
  // The day variation row has no row label, only the two value cells in the temperature and
  // humidity columns. The hour row below it has a label.
  dt_e_ = NumberCell(this, d, 0, 1, "dt");
  dx_e_ = NumberCell(this, d, 0, 2, "dx");
  d->addWidget(new QLabel(QStringLiteral("Max. at Hour"), this), 1, 0);
  hour_e_ = NumberCell(this, d, 1, 1, "maxAtHour");
  body()->addWidget(new QLabel(QStringLiteral("Day cos variation, maximum at given hour."), this));
  name_ = temp->Id();
  date_ = temp->MaxAtDate().c_str();
  tMax_ = temp->TMax(), xMax_ = temp->XMax(), tMin_ = temp->TMin(), xMin_ = temp->XMin();
  dt_ = temp->Dt(), dx_ = temp->Dx(), hour_ = temp->MaxAtHour();
  updateData(false);
}

void CRoomTempProperty::exchange(vui::DataExchange& dx) {
  dx.modelText(nameEdit_, name_);
  dx.number(tMax_e_, tMax_);
  dx.number(xMax_e_, xMax_);
  dx.text(date_e_, date_);
  dx.number(tMin_e_, tMin_);
  dx.number(xMin_e_, xMin_);
  dx.number(dt_e_, dt_);
  dx.number(dx_e_, dx_);
  // The hour of the daily maximum is the only bounded field, 0..24.
  dx.number(hour_e_, hour_, 0, 24);
}

bool CRoomTempProperty::onOK() {
  if (!updateData(true)) return false;
  temp_->Id(name_.c_str());
  temp_->TMax(tMax_), temp_->XMax(xMax_), temp_->TMin(tMin_), temp_->XMin(xMin_);
  temp_->Dt(dt_), temp_->Dx(dx_), temp_->MaxAtHour(hour_);
  temp_->MaxAtDate(date_.c_str());
  host().SetItemText(temp_, temp_->Id());
  return true;
}

// ---- Relative distance and override ---------------------------------------------------------

CRelativeDistance::CRelativeDistance(RelativePosition* position, QWidget* parent)
    : PropDialog(PropertyContext{nullptr, nullptr, nullptr, parent, nullptr}, QStringLiteral("Relative Distance"),
                 "kestra\\windoor_relative_distance.htm", true),
      position_(position) {
  // The dialog gets a context whose fields are all null except the parent widget.
  setObjectName("CRelativeDistance");
  QGridLayout* g = addGrid();
  distance_ = addEdit(g, 0, QStringLiteral("Distance (m)"), "distance");
  depth_ = addEdit(g, 1, QStringLiteral("Depth (m)"), "depth");
  // With no position the two edits stay empty.
  if (position_) {
    distance_->setText(Lg(position_->Distance()));
    depth_->setText(Lg(position_->Depth()));
  }
}

// When the dialog was opened without a position, a new RelativePosition is created here, so after
// OK position_ is never null. The values are read from the edit text directly rather than through
// updateData.
bool CRelativeDistance::onOK() {
  if (!position_) position_ = new RelativePosition;
  position_->Distance(ReadLoose(distance_->text()));
  position_->Depth(ReadLoose(depth_->text()));
  return true;
}

COverrideDlg::COverrideDlg(Windoor* windoor, QWidget* parent)
    : PropDialog(PropertyContext{nullptr, nullptr, nullptr, parent, nullptr}, QStringLiteral("Windoor Override"),
                 "kestra\\windoor_override.htm", true) {
  setObjectName("COverrideDlg");
  QGridLayout* g = addGroup(QStringLiteral("Geometry"));
  frame_ = addEdit(g, 0, QStringLiteral("FrameArea m²"), "frameArea");
  panel_ = addEdit(g, 1, QStringLiteral("PanelArea m²"), "panelArea");
  spacer_ = addEdit(g, 2, QStringLiteral("SpacerLength m"), "spacerLength");
  auto* clear = new QPushButton(QStringLiteral("Clear"), this);
  clear->setObjectName("clear");
  clear->setAutoDefault(false);
  g->addWidget(clear, 3, 1);
  // Each field shows the stored override when it is non-zero and the calculated value otherwise.
  // For example, a FrameArea of 0 with frame_area_calc 1.2 shows 1.2.
  frameArea = windoor->FrameArea() != 0 ? windoor->FrameArea() : windoor->frame_area_calc;
  panelArea = windoor->PanelArea() != 0 ? windoor->PanelArea() : windoor->panel_area_calc;
  spacerLength = windoor->Round() != 0 ? windoor->Round() : windoor->round_calc;
  updateData(false);
  connect(clear, &QPushButton::clicked, this, [this] {
    // Clear sets all three fields to 0, the value the constructor treats as "no override", and
    // shows the zeros at once.
    frameArea = panelArea = spacerLength = 0;
    updateData(false);
  });
}

void COverrideDlg::exchange(vui::DataExchange& dx) {
  // All three values are bounded to 0..100000.
  dx.number(frame_, frameArea, 0, 100000);
  dx.number(panel_, panelArea, 0, 100000);
  dx.number(spacer_, spacerLength, 0, 100000);
}

// ---- Daylight reference points -----------------------------------------------------------------

bool PointInRoom(Room* room, double x, double y, double z) {
  // The room's inner shell is used when it has one, otherwise the cell that represents the room. A
  // room with no cell or no bounding faces treats every point as inside.
  Cell* cell = room->HasInnerShell() ? room->HasInnerShell() : room->RepresentedByCell();
  if (!cell || !cell->BoundedBy()) return true;
  for (STEPheader* h : Members(cell->BoundedBy())) {
    auto* side = static_cast<FaceSide*>(h);
    Vector3d* n = side->HasNormal();
    Face* face = side->HasFace();
    if (!n || !face) continue;
    // A face whose vertex loop is empty has its vertices built here, so the first vertex can
    // supply a point on the face's plane.
    if (face->loop.empty()) face->AddVertices();
    if (face->loop.empty() || !face->loop.front()) continue;
    Vertex* v = face->loop.front();
    Vector3d* q = v->HasGeometry();
    if (!q) continue;
    // The plane is n·p + d = 0, with d taken from the first vertex q.
    const double d = -(n->X() * q->X() + n->Y() * q->Y() + n->Z() * q->Z());
    // The point must lie at least 0.01 on the normal's side of every face, or it counts as
    // outside. For example, a floor through (0,0,0) with normal (0,0,1) gives d = 0: at z = 0.005
    // the value 0.005 is below 0.01, so the point is outside, while at z = 1 it passes this face.
    // The normal is not normalised, so the 0.01 margin scales with its length.
    if (n->X() * x + n->Y() * y + n->Z() * z + d < 0.01) return false;
  }
  return true;
}

CRefPointDlg::CRefPointDlg(Room* room, const PropertyContext& context)
    : PropDialog(context, QStringLiteral("Daylight Reference Points"), "kestra\\refpoint.htm"), room_(room) {
  setObjectName("CRefPointDlg");
  QGridLayout* top = addGrid();
  combo_ = new QComboBox(this);
  combo_->setObjectName("points");
  // Typing into the editable list never adds an item. A typed name is applied as a rename by
  // eventFilter.
  combo_->setEditable(true);
  combo_->setInsertPolicy(QComboBox::NoInsert);
  top->addWidget(combo_, 0, 0, 1, 3);
  QGridLayout* pos = addGroup(QStringLiteral("Position in the Room (m)"));
  x_e_ = addEdit(pos, 0, QStringLiteral("X"), "x");
  y_e_ = addEdit(pos, 1, QStringLiteral("Y"), "y");
  z_e_ = addEdit(pos, 2, QStringLiteral("Z"), "z");
  QGridLayout* nor = addGroup(QStringLiteral("Normal to Plane (-)"));
  nx_e_ = addEdit(nor, 0, QStringLiteral("dx"), "dx");
  ny_e_ = addEdit(nor, 1, QStringLiteral("dy"), "dy");
  nz_e_ = addEdit(nor, 2, QStringLiteral("dz"), "dz");
  QGridLayout* st = addGrid();
  inside_ = addText(st, 0, "inside");
  auto* row = new QHBoxLayout;
  auto* newButton = new QPushButton(QStringLiteral("New"), this);
  newButton->setObjectName("new");
  copy_ = new QPushButton(QStringLiteral("Copy"), this);
  copy_->setObjectName("copy");
  delete_ = new QPushButton(QStringLiteral("Delete"), this);
  delete_->setObjectName("delete");
  for (QPushButton* b : {newButton, copy_, delete_}) {
    b->setAutoDefault(false);
    row->addWidget(b);
  }
  body()->addLayout(row);
  // The order matters: FillPointList chooses current_, LoadPoint then shows that point's values,
  // and ShowInsideOutside uses them.
  FillPointList();
  LoadPoint();
  ShowInsideOutside();
  connect(combo_, &QComboBox::activated, this, &CRefPointDlg::onSelect);
  connect(newButton, &QPushButton::clicked, this, &CRefPointDlg::OnNew);
  connect(copy_, &QPushButton::clicked, this, &CRefPointDlg::OnCopy);
  connect(delete_, &QPushButton::clicked, this, &CRefPointDlg::OnDelete);
  // Both the list's field and the list itself are watched, so losing focus from either one stores
  // the typed name.
  combo_->lineEdit()->installEventFilter(this);
  combo_->installEventFilter(this);
}

void CRefPointDlg::exchange(vui::DataExchange& dx) {
  // The point's name is exchanged through the list's own text field.
  dx.text(combo_->lineEdit(), name_);
  dx.number(x_e_, x_);
  dx.number(y_e_, y_);
  dx.number(z_e_, z_);
  dx.number(nx_e_, nx_);
  dx.number(ny_e_, ny_);
  dx.number(nz_e_, nz_);
}

void CRefPointDlg::LoadPoint() {
  // With no current point the edits keep whatever they showed before.
  if (!current_) return;
  name_ = ModelText(current_->Id());
  x_ = current_->X(), y_ = current_->Y(), z_ = current_->Z();
  nx_ = current_->Nx(), ny_ = current_->Ny(), nz_ = current_->Nz();
  updateData(false);
}

bool CRefPointDlg::StorePoint() {
  // Having no current point counts as success, so callers such as OnNew and onOK can go on.
  if (!current_) return true;
  if (!updateData(true)) return false;
  current_->Id(ToModelText(name_).c_str());
  current_->X(x_), current_->Y(y_), current_->Z(z_);
  current_->Nx(nx_), current_->Ny(ny_), current_->Nz(nz_);
  return true;
}

void CRefPointDlg::FillPointList() {
  // filling_ stops onSelect and eventFilter from reacting while the list is cleared and refilled.
  filling_ = true;
  combo_->clear();
  const std::vector<STEPheader*> points = Members(room_->HasRefpoint());
  for (STEPheader* h : points) AddSorted(combo_, ModelText(h->Id()), h);
  if (!points.empty()) {
    // When no point is current, the first item in the list's order becomes current.
    if (!current_) current_ = static_cast<RefPoint*>(ObjectOf(combo_, 0));
    for (int i = 0; i < combo_->count(); ++i)
      if (ObjectOf(combo_, i) == current_) combo_->setCurrentIndex(i);
  }
  filling_ = false;
  EnablePointControls();
}

void CRefPointDlg::EnablePointControls() {
  // Controls are enabled only when the room has a reference point aggregate with at least one
  // member.
  const bool any = room_->HasRefpoint() && room_->HasRefpoint()->First();
  for (QWidget* w : std::initializer_list<QWidget*>{combo_, copy_, delete_, x_e_, y_e_, z_e_, nx_e_, ny_e_, nz_e_})
    w->setEnabled(any);
}

void CRefPointDlg::ShowInsideOutside() {
  if (!current_) {
    inside_->clear();
    return;
  }
  // The label is worked out from the values stored in current_, not from the edits, so it changes
  // only after a store followed by select, new, copy or delete.
  inside_->setText(PointInRoom(room_, current_->X(), current_->Y(), current_->Z()) ? QStringLiteral("Inside the room")
                                                                                  : QStringLiteral("Outside the room"));
}

void CRefPointDlg::onSelect(int index) {
  if (filling_ || index < 0) return;
  // The point being left is stored first so its edits are kept. When that read fails, the
  // selection does not move to the new point.
  if (!StorePoint()) return;
  current_ = static_cast<RefPoint*>(ObjectOf(combo_, index));
  LoadPoint();
  ShowInsideOutside();
  EnablePointControls();
}

bool CRefPointDlg::eventFilter(QObject* watched, QEvent* event) {
  // A name typed into the list's field renames the point when the field is left.
  if (event->type() == QEvent::FocusOut && (watched == combo_->lineEdit() || watched == combo_) && current_ && !filling_) {
    if (StorePoint()) {
      FillPointList();
      LoadPoint();
    }
  }
  return PropDialog::eventFilter(watched, event);
}

void CRefPointDlg::OnNew() {
  CurrentModel(room_->Model());
  if (!StorePoint()) return;
  auto* point = new RefPoint;
  // The room's aggregate is created for its first reference point.
  if (!room_->HasRefpoint()) room_->HasRefpoint(new STEPaggr);
  room_->HasRefpoint()->Append(point);
  current_ = point;
  const double* marker = context().refPoint;
  std::string name = std::string(room_->Id()) + " " + AutoId(RefPoint::kType, "RefPoint");
  name_ = ModelText(name.c_str());
  // The new point starts at the context's marker position when one is given, otherwise at the
  // origin, with the normal (0,0,1).
  x_ = marker ? marker[0] : 0, y_ = marker ? marker[1] : 0, z_ = marker ? marker[2] : 0;
  nx_ = 0, ny_ = 0, nz_ = 1;
  updateData(false);
  // These values reach the new point only by being put into the edits and then read back by
  // StorePoint.
  StorePoint();
  FillPointList();
  LoadPoint();
  ShowInsideOutside();
}

// After the source point is stored, the members still hold its position and normal. Only name_ is
// replaced, so the copy gets the same coordinates and normal under a new name.
void CRefPointDlg::OnCopy() {
  if (!current_) return;
  CurrentModel(room_->Model());
  if (!StorePoint()) return;
  auto* point = new RefPoint;
  room_->HasRefpoint()->Append(point);
  std::string name = std::string(room_->Id()) + " " + AutoId(RefPoint::kType, "RefPoint");
  name_ = ModelText(name.c_str());
  current_ = point;
  updateData(false);
  StorePoint();
  FillPointList();
  LoadPoint();
  ShowInsideOutside();
}

void CRefPointDlg::OnDelete() {
  if (!current_) return;
  if (vui::MessageBox(this, QStringLiteral("Delete '%1'?").arg(ModelText(current_->Id())), {},
                      plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
    return;
  // References are removed before the point is deleted: solar and light factor records that use
  // the point are deleted, and blind and glare controls have their links set to null.
  STEPmodel* m = room_->Model();
  for (STEPheader* h : Instances(m, SolarLightFactor::kType))
    if (static_cast<SolarLightFactor*>(h)->HasRefPoint() == current_) delete h;
  for (STEPheader* h : Instances(m, BlindCtrl::kType))
    if (static_cast<BlindCtrl*>(h)->HasRefPoint() == current_) static_cast<BlindCtrl*>(h)->HasRefPoint(nullptr);
  for (STEPheader* h : Instances(m, GlareCtrl::kType)) {
    auto* g = static_cast<GlareCtrl*>(h);
    if (g->RpEye() == current_) g->RpEye(nullptr);
    if (g->RpWork() == current_) g->RpWork(nullptr);
  }
  room_->HasRefpoint()->Delete(current_);
  delete current_;
  // With current_ null, FillPointList selects the first remaining point. When none remain, the
  // controls are disabled and the inside label is cleared.
  current_ = nullptr;
  FillPointList();
  LoadPoint();
  ShowInsideOutside();
}

// Only the current point needs storing here, because each other point was stored when the
// selection moved away from it.
bool CRefPointDlg::onOK() { return StorePoint(); }

}  // namespace vexo

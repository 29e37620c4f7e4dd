/*
 * Dialogs that list the model's entities of one type in a chooser combo, edit the chosen one
 * through a field form, and route every change through the journal. CEntityDialog holds the shared
 * cycle: Show copies an entity into the form, Store checks the form and writes it back, Fill
 * rebuilds the chooser from list_, and Enable greys the controls when nothing is current.
 * Switching, creating, copying and OK all store the current entity first and stop if its values
 * fail. The room temperature, ground and site dialogs add their own creation and in-use checks.
 * The site dialog also edits a location and takes its coordinates from a weather file.
 */
#include "dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/text.h"
#include "vexoui/questions.h"
#include "zanmdl/weather.h"

namespace zed {

// ---- Common -----------------------------------------------------------------------------------

CEntityDialog::CEntityDialog(const QString& caption, int type, std::vector<FieldSpec> fields, ModelJournal& journal,
                             STEPmodel* model, QWidget* parent)
    : QDialog(parent), type_(type), journal_(journal), model_(model), chooser_(new EntityCombo(this, false)),
      form_(std::move(fields), this) {
  setWindowTitle(caption);
  setObjectName(caption);
  // The chooser asks through this lambda each time, so it always sees the dialog's current_ as it
  // is at that moment.
  chooser_->current = [this] { return current_; };
  // A rename typed in the chooser goes through the journal like every other edit.
  chooser_->rename = [this](STEPheader* e, const QString& n) { journal_.setId(e, ModelText(n)); };
  connect(chooser_, &EntityCombo::newClicked, this, [this] { onNew(); });
  connect(chooser_, &EntityCombo::copyClicked, this, [this] { onCopy(); });
  connect(chooser_, &EntityCombo::deleteClicked, this, [this] { onDelete(); });
  connect(chooser_, &EntityCombo::chosen, this, &CEntityDialog::onSelect);
}

// The order is chooser, fields, the optional extra widget, then the buttons. Subclasses must call
// this once, before Show or Fill.
void CEntityDialog::finishLayout(QWidget* extra) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(chooser_);
  form_.build(layout);
  if (extra) layout->addWidget(extra);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Named so that field() can find them through findChild.
  buttons->button(QDialogButtonBox::Ok)->setObjectName("ok");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &CEntityDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CEntityDialog::reject);
  layout->addWidget(buttons);
  exchange(false);  // the members' first values
}

// Looks up a form field by its id first. Otherwise it falls back to any child widget with that
// object name, for example "ok" or "weatherFile".
QWidget* CEntityDialog::field(const QString& name) const {
  const int i = form_.indexOf(name);
  return i >= 0 ? form_.widget(i) : findChild<QWidget*>(name);
}

// Walks the model's whole instance chain and keeps exact type matches the journal has not deleted.
// A null model gives an empty list.
std::vector<STEPheader*> CEntityDialog::EntitiesOf(int type) const {
  std::vector<STEPheader*> out;
  if (model_)
    for (STEPheader* h = model_->Inst(); h; h = h->NextHead())
      if (h->Type() == type && !journal_.isDeleted(h)) out.push_back(h);
  return out;
}

// In the saving direction, a false return means at least one field failed and nothing should be
// written.
bool CEntityDialog::exchange(bool saving) {
  vui::DataExchange dx(saving);
  form_.exchange(dx);
  return dx.ok();
}

// A null entity is ignored, so the form keeps showing whatever it showed before.
void CEntityDialog::Show(STEPheader* entity) {
  if (!entity) return;
  chooser_->showText(Name(entity));
  form_.show(entity);
  exchange(false);
}

// A null entity counts as success, so callers with nothing selected go on. Checking comes first,
// so a failing form writes neither the name nor the fields.
bool CEntityDialog::Store(STEPheader* entity) {
  if (!entity) return true;
  if (!exchange(true)) return false;
  journal_.setId(entity, ModelText(chooser_->text()));
  form_.store(entity, journal_);
  return true;
}

// When noneEntry_ is set, a "(None)" entry with a null entity comes first. Then each entity of
// list_ follows, and current_ is reselected.
void CEntityDialog::Fill() {
  chooser_->clear();
  if (noneEntry_) chooser_->addEntry(tr("(None)"), nullptr);
  for (STEPheader* e : list_) chooser_->addEntry(Name(e), e);
  chooser_->select(current_);
  Enable();
}

// Copy and delete need a current entity. The combo stays usable only while it holds at least one
// entry.
void CEntityDialog::Enable() {
  const bool on = current_ != nullptr;
  for (size_t i = 0; i < form_.size(); ++i) form_.widget(i)->setEnabled(on);
  chooser_->copyButton()->setEnabled(on);
  chooser_->deleteButton()->setEnabled(on);
  chooser_->combo()->setEnabled(chooser_->combo()->count() > 0);
}

// A negative index, as a cleared combo reports, is ignored. If the current entity fails to store,
// the selection change is dropped and the old entity stays current.
void CEntityDialog::onSelect(int index) {
  if (index < 0) return;
  if (!Store(current_)) return;
  STEPheader* chosen = chooser_->entityAt(index);
  // Choosing "(None)" clears the current entity without touching the form, which keeps its last
  // values.
  if (!chosen && noneEntry_) {
    current_ = nullptr;
  } else {
    current_ = chosen;
    Show(current_);
  }
  Enable();
}

void CEntityDialog::accept() {
  // The rename is committed first, so Store reads the final name from the chooser.
  chooser_->commitRename();
  if (!Store(current_)) return;
  QDialog::accept();
}

void CEntityDialog::keyPressEvent(QKeyEvent* event) {
  // F1 is consumed only when the help request is posted; otherwise the key goes on to QDialog.
  if (event->key() == Qt::Key_F1 && vui::PostHelpRequest(help_)) return;
  QDialog::keyPressEvent(event);
}

// ---- Room temperature -------------------------------------------------------------------------------

namespace {

// Each field gets a group, an id and a default that defaults() restores. The hour field is limited
// to 0..24.
std::vector<FieldSpec> RoomTempFields() {
  const QString temp = QObject::tr("Temp (°C)"), hum = QObject::tr("Humidity (kg/kg)");
  return {
      Num(&RoomTemp::t_max, temp).in(QObject::tr("Maximum")).id("tMax").def(20),
      Num(&RoomTemp::x_max, hum).in(QObject::tr("Maximum")).id("xMax").def(0.005),
      TextField(&RoomTemp::max_at_date, QObject::tr("At Date")).in(QObject::tr("Maximum")).id("maxAtDate").defText("21.6"),
      Num(&RoomTemp::t_min, temp).in(QObject::tr("Minimum")).id("tMin").def(10),
      Num(&RoomTemp::x_min, hum).in(QObject::tr("Minimum")).id("xMin").def(0.002),
      Num(&RoomTemp::dt, temp).in(QObject::tr("Day Variation")).id("dt").def(5),
      Num(&RoomTemp::dx, hum).in(QObject::tr("Day Variation")).id("dx").def(0.0005),
      Num(&RoomTemp::max_at_hour, QObject::tr("Max. at Hour")).in(QObject::tr("Day Variation")).id("maxAtHour").range(0, 24).def(12),
  };
}

}  // namespace

CRoomTempDlg::CRoomTempDlg(Room* room, ModelJournal& journal, QWidget* parent)
    : CEntityDialog(tr("RoomTemp"), RoomTemp::kType, RoomTempFields(), journal, room->Model(), parent), room_(room) {
  setHelpTopic("systems\\roomtemp.htm");
  noneEntry_ = true;
  chooser()->setRenameRule(RenameRule::Free);
  auto* note = new QLabel(tr("Annual cos variation, maximum at given date dropping to minimum."), this);
  note->setWordWrap(true);
  finishLayout(note);
  list_ = EntitiesOf(RoomTemp::kType);
  current_ = room->has_temp;
  Show(current_);
  Fill();
}

void CRoomTempDlg::Fill() {
  CEntityDialog::Fill();
  // With nothing current, the chooser text is blanked rather than left showing the last name.
  if (!current_) chooser()->showText(QString());
}

void CRoomTempDlg::Enable() {
  CEntityDialog::Enable();
  // The combo is kept on even when the base would turn it off.
  chooser()->combo()->setEnabled(true);
}

void CRoomTempDlg::onNew() {
  // The old entity is stored first. The new one is journaled and named, defaults() plus
  // exchange(false) put the defaults in the widgets, and Store writes them into it.
  if (!Store(current_)) return;
  auto* made = new RoomTemp(model());
  journal().created(made);
  made->Id(AutoId(RoomTemp::kType, "RoomTemp"));
  list_.push_back(made);
  current_ = made;
  chooser()->showText(Name(made));
  form().defaults();
  exchange(false);
  Store(made);
  Fill();
}

void CRoomTempDlg::onCopy() {
  // Without defaults(), the widgets still hold the values just stored from the source, so Store
  // writes those same values into the copy.
  if (!current_ || !Store(current_)) return;
  auto* made = new RoomTemp(model());
  journal().created(made);
  made->Id(AutoId(RoomTemp::kType, "RoomTemp"));
  list_.push_back(made);
  current_ = made;
  chooser()->showText(Name(made));
  Store(made);
  Fill();
}

void CRoomTempDlg::onDelete() {
  if (!current_) return;
  // Deletion is refused while any room points at this set. The first such room is named in the
  // message.
  for (STEPheader* h : EntitiesOf(Room::kType)) {
    if (static_cast<Room*>(h)->has_temp != current_) continue;
    vui::MessageBox(this, tr("RoomTemp '%1' is in use by '%2'").arg(Name(current_), Name(h)), {},
                    plat::MB_OK | plat::MB_ICONERROR);
    return;
  }
  if (vui::MessageBox(this, tr("Delete '%1'").arg(Name(current_)), {}, plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
    return;
  std::erase(list_, current_);
  journal().destroy(current_);
  // After deletion, the first remaining entry becomes current, or nothing when the list is empty.
  current_ = list_.empty() ? nullptr : list_.front();
  Show(current_);
  Fill();
}

// ---- Ground ------------------------------------------------------------------------------------

namespace {

// Same pattern as the room temperature fields: the group, id and default for each member of
// Ground.
std::vector<FieldSpec> GroundFields() {
  const QString temp = QObject::tr("Temp (°C)"), hum = QObject::tr("Humidity (kg/kg)");
  return {
      Num(&Ground::max_temp, temp).in(QObject::tr("Maximum")).id("maxTemp").def(12.0),
      Num(&Ground::max_humidity, hum).in(QObject::tr("Maximum")).id("maxHumidity").def(0.0058),
      TextField(&Ground::max_at_date, QObject::tr("At Date")).in(QObject::tr("Maximum")).id("maxAtDate").defText("10.8"),
      Num(&Ground::min_temp, temp).in(QObject::tr("Minimum")).id("minTemp").def(9.0),
      Num(&Ground::min_humidity, hum).in(QObject::tr("Minimum")).id("minHumidity").def(0.004),
  };
}

}  // namespace

CGroundDlg::CGroundDlg(Building* building, Ground* preselected, Cell* cell, ModelJournal& journal, QWidget* parent)
    : CEntityDialog(tr("Ground"), Ground::kType, GroundFields(), journal, building->Model(), parent) {
  setHelpTopic("kestra\\ground.htm");
  chooser()->setRenameRule(RenameRule::Exact);
  finishLayout();
  list_ = EntitiesOf(Ground::kType);
  current_ = preselected;
  for (STEPheader* g : list_)
    if (cell && static_cast<Ground*>(g)->represented_by_cell == cell) {
      current_ = g;
      break;
    }
  Show(current_);
  Fill();
}

// A ground's cell is named after it.
bool CGroundDlg::Store(STEPheader* entity) {
  // After the ground is stored, its cell is renamed to the ground's id plus "Cell"; for example,
  // "Clay" gives "ClayCell".
  if (!CEntityDialog::Store(entity)) return false;
  auto* g = static_cast<Ground*>(entity);
  if (g && g->represented_by_cell) journal().setId(g->represented_by_cell, std::string(g->Id()) + "Cell");
  return true;
}

Ground* CGroundDlg::made() {
  // Each ground gets a cell of its own, and both creations are journaled. The form is not written
  // here; callers do that with Store.
  auto* g = new Ground(model());
  journal().created(g);
  auto* cell = new Cell(model());
  journal().created(cell);
  g->represented_by_cell = cell;
  list_.push_back(g);
  current_ = g;
  chooser()->showText(Text(AutoId(Ground::kType, "Ground")));
  return g;
}

void CGroundDlg::onNew() {
  if (!Store(current_)) return;
  Ground* g = made();
  form().defaults();
  // The name made() put in the chooser is kept across exchange(false) and shown again before Store
  // reads it.
  const QString name = chooser()->text();
  exchange(false);
  chooser()->showText(name);
  Store(g);
  Fill();
}

void CGroundDlg::onCopy() {
  // The widgets still hold the source's stored values, so Store copies them into the new ground.
  if (!current_ || !Store(current_)) return;
  Ground* g = made();
  Store(g);
  Fill();
}

void CGroundDlg::onDelete() {
  auto* g = static_cast<Ground*>(current_);
  if (!g || !g->represented_by_cell) return;
  Cell* cell = g->represented_by_cell;
  // In use: a site's ground, a building's space, or the cell faced by a face side (with or
  // without a finish on it).
  const STEPheader* user = nullptr;
  // Each scan stops recording once a user is found, so the message names the first user in the
  // order of sites, finishes, buildings and face sides.
  for (STEPheader* h : EntitiesOf(Site::kType))
    if (!user && static_cast<Site*>(h)->has_ground == g) user = h;
  for (STEPheader* h : EntitiesOf(Finish::kType)) {
    auto* f = static_cast<Finish*>(h);
    if (!user && f->represented_by && f->represented_by->faces_cell == cell) user = h;
  }
  for (STEPheader* h : EntitiesOf(Building::kType)) {
    auto* b = static_cast<Building*>(h);
    if (!user && b->composed_of && b->composed_of->IsMember(g)) user = h;
  }
  for (STEPheader* h : EntitiesOf(FaceSide::kType))
    if (!user && static_cast<FaceSide*>(h)->faces_cell == cell) user = h;
  if (user) {
    vui::MessageBox(this, tr("Ground '%1' is in use by '%2'").arg(Name(g), Name(user)), {}, plat::MB_OK | plat::MB_ICONERROR);
    return;
  }
  if (vui::MessageBox(this, tr("Delete '%1'").arg(Name(g)), {}, plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
    return;
  std::erase(list_, g);
  // The cell goes with its ground, so no unnamed cell is left behind.
  journal().destroy(cell);
  journal().destroy(g);
  current_ = list_.empty() ? nullptr : list_.front();
  Show(current_);
  Fill();
}

// ---- Site --------------------------------------------------------------------------------------

namespace {

std::vector<FieldSpec> SiteFields() {
  // Besides the default, co2 reads through Co2Cons, and a write is recorded as an undo/redo pair
  // only when the value changes.
  FieldSpec co2 = Num(&Site::co2, QObject::tr("CO2"), QObject::tr("ppm")).id("co2").range(0, 10000).def(Site::std_co2);
  co2.get = [](STEPheader* h) { return static_cast<Site*>(h)->Co2Cons(); };
  co2.set = [](STEPheader* h, double v, ModelJournal& j) {
    auto* s = static_cast<Site*>(h);
    const double old = s->co2;
    if (old != v) j.change([s, old] { s->Co2(old); }, [s, v] { s->Co2(v); });
  };
  FieldSpec terrain = Choice(&Site::terrain, QObject::tr("Terrain"),
                             {QObject::tr("Open flat country"), QObject::tr("Country with scattered windbreaks"),
                              QObject::tr("Urban"), QObject::tr("City")})
                          .id("terrain").def(0);
  // A negative terrain value shows as the first choice.
  terrain.get = [](STEPheader* h) { return static_cast<double>(std::max(0, static_cast<Site*>(h)->terrain)); };
  return {
      Num(&Site::horizon, QObject::tr("Horizon"), QObject::tr("°")).id("horizon").def(7.0),
      co2,
      Num(&Site::refl_rad, QObject::tr("ReflRad. (-)")).id("reflRad").range(0, 1).def(0.2),
      Num(&Site::refl_light, QObject::tr("ReflLight (-)")).id("reflLight").range(0, 1).def(0.1),
      Num(&Site::emissivity, QObject::tr("Emissivity")).id("emissivity").range(0, 1).def(0.9),
      terrain,
  };
}

// These fields live in a separate form, location_, and are exchanged apart from the site's own
// fields.
std::vector<FieldSpec> LocationFields() {
  return {
      Num(&Location::latitude, QObject::tr("Latitude")).id("latitude").def(0),
      Num(&Location::longitude, QObject::tr("Longitude")).id("longitude").def(0),
      Num(&Location::time_zone, QObject::tr("Time Zone")).id("timeZone").def(0),
  };
}

}  // namespace

CSiteDlg::CSiteDlg(Building* building, const QString& folder, ModelJournal& journal, QWidget* parent)
    : CEntityDialog(tr("Site"), Site::kType, SiteFields(), journal, building->Model(), parent), building_(building),
      folder_(folder), location_(LocationFields(), this), path_(new QLineEdit(this)), locationName_(new QLabel(this)),
      groundName_(new QLabel(this)), browse_(new QPushButton(tr("Browse..."), this)),
      ground_(new QPushButton(tr("Ground..."), this)) {
  setHelpTopic("kestra\\site_property.htm");
  chooser()->setRenameRule(RenameRule::Exact);
  auto* extra = new QWidget(this);
  auto* form = new QFormLayout(extra);
  form->setContentsMargins(0, 0, 0, 0);
  path_->setObjectName("weatherFile");
  path_->setReadOnly(true);
  path_->setMinimumWidth(280);
  browse_->setObjectName("browse");
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(path_, 1);
  pathRow->addWidget(browse_);
  form->addRow(tr("Weather File"), pathRow);
  locationName_->setObjectName("location");
  form->addRow(tr("Location"), locationName_);
  auto* locationBox = new QVBoxLayout;
  location_.build(locationBox);
  form->addRow(locationBox);
  groundName_->setObjectName("groundName");
  ground_->setObjectName("ground");
  auto* groundRow = new QHBoxLayout;
  groundRow->addWidget(groundName_, 1);
  groundRow->addWidget(ground_);
  form->addRow(tr("Ground"), groundRow);
  finishLayout(extra);
  connect(browse_, &QPushButton::clicked, this, &CSiteDlg::onBrowse);
  connect(ground_, &QPushButton::clicked, this, &CSiteDlg::onGround);
  // Before any site is shown.
  for (size_t i = 0; i < this->form().size(); ++i) this->form().num(i) = 0;
  // Indices follow SiteFields: 2 and 3 are the two reflection fields and 4 is emissivity.
  this->form().num(2) = this->form().num(3) = 0.6;
  this->form().num(4) = 0.9;
  exchange(false);
  // finishLayout exchanges only the main form, so the location form is loaded here.
  vui::DataExchange dx(false);
  location_.exchange(dx);
  list_ = EntitiesOf(Site::kType);
  current_ = building->located_on_site;
  Show(current_);
  Fill();
}

void CSiteDlg::Show(STEPheader* entity) {
  if (!entity) return;
  CEntityDialog::Show(entity);
  Site* s = site();
  path_->setText(Text(s->weather_file.c_str()));
  if (s->has_location) {
    locationName_->setText(Name(s->has_location));
    // With no location, only the name is cleared. The location form keeps its previous values.
    location_.show(s->has_location);
  } else {
    locationName_->clear();
  }
  vui::DataExchange dx(false);
  location_.exchange(dx);
}

bool CSiteDlg::Store(STEPheader* entity) {
  if (!entity) return true;
  // Both forms are checked before anything is written, so a bad location value leaves the site
  // untouched.
  vui::DataExchange dx(true);
  location_.exchange(dx);
  if (!dx.ok() || !CEntityDialog::Store(entity)) return false;
  if (!entity) return true;
  auto* s = static_cast<Site*>(entity);
  journal().assign(s->weather_file, ModelText(path_->text()));
  // Storing always leaves the site with a location. A new one is created and journaled when it is
  // missing.
  if (!s->has_location) {
    auto* loc = new Location(model());
    journal().created(loc);
    journal().assign(s->has_location, loc);
  }
  location_.store(s->has_location, journal());
  return true;
}

void CSiteDlg::Fill() {
  CEntityDialog::Fill();
  // The label is empty with no site and reads "No Ground" for a site without a ground.
  groundName_->setText(site() ? (site()->has_ground ? Name(site()->has_ground) : tr("No Ground")) : QString());
}

void CSiteDlg::Enable() {
  CEntityDialog::Enable();
  const bool on = current_ != nullptr;
  // Copy is always off, because this dialog has no copy action.
  chooser()->copyButton()->setEnabled(false);
  path_->setEnabled(on);
  browse_->setEnabled(on);
  ground_->setEnabled(on);
  locationName_->setEnabled(on);
  // The coordinates are editable only while the site has no weather file, since onBrowse fills
  // them from the file.
  const bool free = on && site()->weather_file.IsEmpty();
  for (size_t i = 0; i < location_.size(); ++i) location_.widget(i)->setEnabled(free);
}

void CSiteDlg::onNew() {
  // Like the other dialogs' onNew, but the location form is reset and the path is cleared too.
  // Store then gives the new site a location.
  if (!Store(current_)) return;
  auto* s = new Site(model());
  journal().created(s);
  list_.push_back(s);
  current_ = s;
  chooser()->showText(Text(AutoId(Site::kType, "Site")));
  const QString name = chooser()->text();
  form().defaults();
  location_.defaults();
  path_->clear();
  exchange(false);
  vui::DataExchange dx(false);
  location_.exchange(dx);
  chooser()->showText(name);
  Store(s);
  Fill();
}

void CSiteDlg::onDelete() {
  Site* s = site();
  if (!s) return;
  // Deletion is refused while any building is located on this site.
  for (STEPheader* h : EntitiesOf(Building::kType)) {
    if (static_cast<Building*>(h)->located_on_site != s) continue;
    vui::MessageBox(this, tr("Site '%1' is in use by '%2'").arg(Name(s), Name(h)), {}, plat::MB_OK | plat::MB_ICONERROR);
    return;
  }
  if (vui::MessageBox(this, tr("Delete '%1'").arg(Name(s)), {}, plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
    return;
  std::erase(list_, s);
  bool shared = false;
  // The location is destroyed only if no remaining site shares it. Afterwards nothing is current,
  // unlike the other dialogs, which pick the first remaining entry.
  for (STEPheader* h : list_) shared = shared || static_cast<Site*>(h)->has_location == s->has_location;
  if (s->has_location && !shared) journal().destroy(s->has_location);
  journal().destroy(s);
  current_ = nullptr;
  Fill();
}

// A file that is no weather file is refused before anything of the site changes.
void CSiteDlg::onBrowse() {
  Site* s = site();
  if (!s) return;
  vui::FileDialogSpec fd;
  fd.title = tr("Open");
  fd.filter = "Weather Data File (*.try; *.dry)|*.try;*.dry|All Files (*.*)|*.*||";
  // Where the project's weather file is found, so the program's own files are listed.
  fd.start = s->weather_file.IsEmpty() && !folder_.isEmpty()
                 ? folder_
                 : Text(WeatherBrowseStart(s->weather_file.c_str(), model()->Name()).c_str());
  const QString chosen = vui::AskFileName(this, fd);
  if (chosen.isEmpty()) return;
  // Pending edits are stored before the file changes anything.
  if (!Store(s)) return;
  const std::string file = ModelText(chosen);
  {
    // The probe is closed at the end of this block, before any value of the site is written.
    Weather probe(s);
    if (probe.Open(nullptr, file.c_str()) < 0) {
      vui::MessageBox(this, tr("Can't open the file, or the file has wrong format"), {}, plat::MB_OK | plat::MB_ICONERROR);
      return;
    }
  }
  journal().assign(s->weather_file, file);
  if (!s->has_location) {
    auto* loc = new Location(model());
    journal().created(loc);
    journal().assign(s->has_location, loc);
  }
  Location* loc = s->has_location;
  const std::string oldId = loc->Id();
  const double old[4] = {loc->latitude, loc->longitude, loc->time_zone, loc->elevation};
  // The reader writes the location's id and coordinates directly. Those are read, the old values
  // put back, and the new ones re-applied below, so every change passes through the journal.
  Weather reader(s);
  reader.Open(loc, file.c_str());
  reader.Close();
  const std::string newId = loc->Id();
  const double now[4] = {loc->latitude, loc->longitude, loc->time_zone, loc->elevation};
  loc->Id(oldId.c_str());
  loc->latitude = old[0];
  loc->longitude = old[1];
  loc->time_zone = old[2];
  loc->elevation = old[3];
  journal().setId(loc, newId);
  journal().assign(loc->latitude, now[0]);
  journal().assign(loc->longitude, now[1]);
  journal().assign(loc->time_zone, now[2]);
  journal().assign(loc->elevation, now[3]);
  Show(s);
  Enable();
}

void CSiteDlg::onGround() {
  Site* s = site();
  if (!s) return;
  // The ground dialog opens on the site's ground, and on that ground's cell when there is one.
  CGroundDlg dlg(building_, s->has_ground, s->has_ground ? s->has_ground->represented_by_cell : nullptr, journal(), this);
  if (dlg.exec() != QDialog::Accepted) return;
  // The site takes whatever ground the dialog ended on, which is null if none was current.
  journal().assign(s->has_ground, static_cast<Ground*>(dlg.current()));
  groundName_->setText(s->has_ground ? Name(s->has_ground) : tr("No Ground"));
}

void CSiteDlg::accept() {
  chooser()->commitRename();
  if (!Store(current_)) return;
  // The building is placed on the site current at OK, or on none if nothing is current.
  journal().assign(building_->located_on_site, site());
  QDialog::accept();
}

}  // namespace zed

// The options page: period and engine options, kept in the profile and in the project record.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

#include "editor/program_settings.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/version.h"
#include "qorn5/services.h"
#include "qorn5sheet.h"
#include "simpages.h"
#include "vexoui/dataexchange.h"
#include "zandb5/import.h"
#include "zandb5/zandb.h"
#include "zanmdl/entities.h"

namespace vexo {

namespace {

// Profile section that holds every option of this page. Read and SaveToProfile must use the same
// key names inside it, or a saved value is never read back.
constexpr const char* kSection = "Qorn5Settings";

plat::Profile SettingsProfile() { return plat::Profile(plat::kMaker, Qorn5ProfileApplication()); }

// Reads a number stored as text. If the stored text does not scan, the fallback text is scanned
// instead. For example, a stored "abc" under "Tlim1" with fallback "26" gives 26. If neither
// scans, the result stays 0.
double ProfileNumber(const plat::Profile& p, const char* key, const char* fallback) {
  const std::string text = p.GetProfileString(kSection, key, fallback);
  plat::ClassicLocale english;
  double v = 0;
  if (std::sscanf(text.c_str(), "%lg", &v) != 1) std::sscanf(fallback, "%lg", &v);
  return v;
}

// Writes with "%lg", the same format ProfileNumber scans. So 0.05 is stored as "0.05" and reads
// back as the same number.
std::string NumberText(double v) {
  plat::ClassicLocale english;
  return plat::Format("%lg", v);
}

// Parses the record's "year.month.day" text: "2002.1.31" gives y=2002, m=1, d=31. On failure
// (fewer than three numbers, or a year of 0 or below) y, m and d are left untouched, so Read keeps
// the profile's date. Month and day are not range-checked here; SafeDate clamps them before they
// are shown.
bool ParseDate(const std::string& text, int& y, int& m, int& d) {
  plat::ClassicLocale english;
  int a = 0, b = 0, c = 0;
  if (std::sscanf(text.c_str(), "%d.%d.%d", &a, &b, &c) != 3 || a <= 0) return false;
  y = a;
  m = b;
  d = c;
  return true;
}

// The returned box has no parent until a layout takes it in the constructor.
QCheckBox* Check(const char* name, const char* text, const char* tip) {
  auto* c = new QCheckBox(QString::fromUtf8(text));
  c->setObjectName(name);
  c->setToolTip(QString::fromUtf8(tip));
  return c;
}

QLineEdit* Edit(const char* name, const char* tip) {
  auto* e = new QLineEdit;
  e->setObjectName(name);
  e->setToolTip(QString::fromUtf8(tip));
  e->setMaximumWidth(90);
  return e;
}

QDate SafeDate(int y, int m, int d) {
  m = std::clamp(m, 1, 12);
  const QDate first(y, m, 1);
  return QDate(y, m, std::clamp(d, 1, first.daysInMonth()));
}

}  // namespace

// Builds the widgets only; values reach them later through load, which onInitPage calls.
COptionsPage::COptionsPage(CQorn5PropertySheet* sheet) : vui::PropertyPage(QStringLiteral("Options")), sheet_(sheet) {
  setObjectName("optionsPage");
  setHelpTopic("qorn5\\qorn5_options.htm");
  auto* top = new QVBoxLayout(this);

  auto* period = new QGroupBox(QStringLiteral("Select a Simulation Period"));
  auto* pl = new QGridLayout(period);
  first_ = new QDateEdit;
  first_->setObjectName("firstDay");
  first_->setToolTip(QStringLiteral("Select first day for simulation"));
  last_ = new QDateEdit;
  last_->setObjectName("lastDay");
  last_->setToolTip(QStringLiteral("Select last day for simulation"));
  for (QDateEdit* e : {first_, last_}) {
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("d MMMM yyyy"));
  }
  pl->addWidget(new QLabel(QStringLiteral("First Day")), 0, 0);
  pl->addWidget(first_, 0, 1);
  pl->addWidget(new QLabel(QStringLiteral("Last Day")), 1, 0);
  pl->addWidget(last_, 1, 1);
  top->addWidget(period);

  auto* options = new QGroupBox(QStringLiteral("Simulation Options"));
  auto* ol = new QGridLayout(options);
  optimized_ = Check("optimized", "Optimized Simulation", "Check for optimized simulation");
  sundist_ = Check("sundist", "Ombrix Distribution", "Check for detailed calculation of sun distrubution");
  moisture_ = Check("moisture", "Moisture Transport", "Check to perform calculation of moisture distribution in constructions");
  glazing_ = Check("glazing", "Glazing Temp", "Check for more exact calculation of glazing temperature");
  mzm_ = Check("mzm", "Multizone Model (beta)", "Check to use the multizone model for natural ventilation");
  longwaveSky_ = Check("longwaveSky", "Longwave Rad. to Sky", "Check for performing longwave radiation to the sky");
  longwave_ = Check("longwave", "Longwave Radiation", "Check for performing longwave radiation distribution");
  latentHeat_ = Check("latentHeat", "Latent Heat", "Check to calculate contribution from latent heat in constructions");
  coldBridge_ = Check("coldBridge", "Thermal Bridge", "Check to calculate thermal bridges");
  regts_ = Check("regts", "Reg. System Time Step", "Regulate the systems each time step (not available)");
  // The ten boxes go two per row: index i lands at row i/2, column i%2. That fills rows 0..4, so
  // the edits below start at row 5.
  QCheckBox* checks[] = {optimized_, sundist_, moisture_, glazing_, mzm_, longwaveSky_, longwave_, latentHeat_, coldBridge_, regts_};
  for (int i = 0; i < 10; ++i) ol->addWidget(checks[i], i / 2, i % 2);
  // These texts are only checked in exchange: time steps must be 2..4096 and layer thickness
  // 0.001..0.25.
  timeSteps_ = Edit("timeSteps", "Time steps pr. hour (minimum 2)");
  layerThick_ = Edit("layerThick", "Max. layer thickness of constructions (m) (default 0,05m)");
  sunrad_ = new QComboBox;
  sunrad_->setObjectName("sunradModel");
  sunrad_->setToolTip(QStringLiteral("Select Solar Radiation Model"));
  // The item index is the sunrad value kept in the profile and in bits 6-8 of the record's
  // options. Its four entries match the clamp to 0..3 in Read.
  sunrad_->addItems({QStringLiteral("Petersen"), QStringLiteral("Munier"), QStringLiteral("Lund"), QStringLiteral("Perez")});
  ol->addWidget(new QLabel(QStringLiteral("Time steps (/h)")), 5, 0);
  ol->addWidget(timeSteps_, 5, 1);
  ol->addWidget(new QLabel(QStringLiteral("Layer thick (m)")), 6, 0);
  ol->addWidget(layerThick_, 6, 1);
  ol->addWidget(new QLabel(QStringLiteral("Solar Rad. Model")), 7, 0);
  ol->addWidget(sunrad_, 7, 1);
  top->addWidget(options);

  auto* row = new QHBoxLayout;
  auto* log = new QGroupBox(QStringLiteral("Save in Log"));
  auto* ll = new QVBoxLayout(log);
  logWeather_ = Check("logWeather", "Weather", "Check for saving Weather Data to simulation log");
  logZones_ = Check("logZones", "ThermalZones", "Check for saving information on Thermal Zones to simulation log");
  logConst_ = Check("logConst", "Constructions", "Check for saving Construction Data to simulation log");
  logWindoors_ = Check("logWindoors", "Windoors", "Check for saving Windoor Data to simulation log");
  for (QCheckBox* c : {logWeather_, logZones_, logConst_, logWindoors_}) ll->addWidget(c);
  row->addWidget(log);
  auto* stat = new QGroupBox(QStringLiteral("Stat, hours"));
  auto* sl = new QGridLayout(stat);
  // The first three limits are labelled ">" and the last "<", following the index.
  const char* tips[4] = {"HeatBalance first Temp. Limit above", "HeatBalance second Temp. Limit above",
                         "HeatBalance third Temp. Limit above", "HeatBalance Temp. Limit below"};
  for (int i = 0; i < 4; ++i) {
    tlim_[i] = Edit(plat::Format("tlim%d", i).c_str(), tips[i]);
    sl->addWidget(new QLabel(i < 3 ? QStringLiteral(">") : QStringLiteral("<")), i, 0);
    sl->addWidget(tlim_[i], i, 1);
  }
  row->addWidget(stat);
  auto* right = new QVBoxLayout;
  auto* tables = new QGroupBox(QStringLiteral("Tables"));
  tableDynamic_ = Check("tableDynamic", "Dynamic update of Tables", "Update Tables dynamically when selection has changed");
  (new QVBoxLayout(tables))->addWidget(tableDynamic_);
  auto* weather = new QGroupBox(QStringLiteral("Weather Data"));
  // Enabled only when the period ends in a later year than it starts (see readDates and
  // updateEnabling).
  weatherFile_ = Check("weatherFile", "Change weather data before a new year", "");
  (new QVBoxLayout(weather))->addWidget(weatherFile_);
  right->addWidget(tables);
  right->addWidget(weather);
  row->addLayout(right);
  top->addLayout(row);
  auto* save = new QPushButton(QStringLiteral("Save Options"));
  save->setObjectName("saveOptions");
  save->setToolTip(QStringLiteral("Save all selected simulation options and period in the model"));
  top->addWidget(save, 0, Qt::AlignLeft);
  top->addStretch(1);

  // A moisture click re-evaluates whether latent heat can be chosen. Date changes reach v_ only
  // once load has finished, because load's own setDate calls also emit dateChanged.
  connect(save, &QPushButton::clicked, this, [this] { SaveToProject(); });
  connect(moisture_, &QCheckBox::clicked, this, [this] { updateEnabling(); });
  for (QDateEdit* e : {first_, last_})
    connect(e, &QDateEdit::dateChanged, this, [this] {
      if (initialised_) readDates();
    });
}

// A page that was never loaded leaves the profile as it was; otherwise the widgets' current values
// are written to it.
COptionsPage::~COptionsPage() {
  if (initialised_) SaveToProfile();
}

// Reads the profile, with the defaults given per key. A record whose Tstep is positive then
// overrides the option bits, time steps, layer thickness and both dates. Log flags, temperature
// limits, the table flag and the weather flag always come from the profile. regts has no profile
// key, so only the record can set it.
COptionsPage::Values COptionsPage::Read(ZanProject* project) {
  Values v;
  const plat::Profile p = SettingsProfile();
  // Any nonzero stored integer counts as true.
  auto flag = [&](const char* key, int fallback) { return p.GetProfileInt(kSection, key, fallback) != 0; };
  v.optimized = flag("Optimized", 1);
  v.sundist = flag("Sundist", 0);
  v.moisture = flag("Moisture", 0);
  v.glazing = flag("Glazing", 1);
  v.mzm = flag("MZM", 0);
  v.longwaveSky = flag("LongwaveSky", 0);
  v.longwave = flag("Longwave", 0);
  v.latentHeat = flag("LatentHeat", 0);
  v.coldBridge = flag("Cold Bridge", 0);
  v.timeSteps = static_cast<int>(p.GetProfileInt(kSection, "TimeSteps", 2));
  v.layerThick = ProfileNumber(p, "LayerThick", "0");
  // An out-of-range stored model falls back into 0..3; for example, a stored 7 gives 3.
  v.sunrad = std::clamp(static_cast<int>(p.GetProfileInt(kSection, "Sunrad Model", 0)), 0, 3);
  v.startYear = static_cast<int>(p.GetProfileInt(kSection, "Year", 2002));
  v.endYear = static_cast<int>(p.GetProfileInt(kSection, "EndYear", 2002));
  // Months and days are kept 0-based.
  v.startMonth = static_cast<int>(p.GetProfileInt(kSection, "StartMonth", 0)) + 1;
  v.startDay = static_cast<int>(p.GetProfileInt(kSection, "StartDay", 0)) + 1;
  // The stored defaults 11 and 30 become month 12, day 31 after the +1, giving 31 December.
  v.endMonth = static_cast<int>(p.GetProfileInt(kSection, "EndMonth", 11)) + 1;
  v.endDay = static_cast<int>(p.GetProfileInt(kSection, "EndDay", 30)) + 1;
  v.logWeather = flag("LogWeather", 1);
  v.logZones = flag("LogZones", 1);
  v.logConst = flag("LogConst", 0);
  v.logWindoors = flag("LogWindoors", 0);
  // Defaults per index, used when the stored text does not scan.
  const char* defaults[4] = {"21", "26", "27", "20"};
  for (int i = 0; i < 4; ++i) v.tlim[i] = ProfileNumber(p, plat::Format("Tlim%d", i).c_str(), defaults[i]);
  v.tableDynamic = flag("TableDynamic", 1);
  v.weatherFile = flag("Weather File", 0);

  // A project that kept its options wins over the profile (log, limits, tables and weather
  // stay the profile's).
  if (project && project->Tstep() > 0) {
    // Bit layout of the record's options as read here: 1 optimized, 2 sundist, 4 moisture, 8
    // longwaveSky, 16 longwave, 32 latentHeat, bits 6-8 sunrad, 512 glazing, 2048 coldBridge, 8192
    // mzm, 16384 regts. Example: 705 = 512+128+64+1 gives optimized and glazing on, and (705>>6)&7
    // = 3 selects Perez.
    const int o = project->Options();
    v.optimized = o & 1;
    v.sundist = o & 2;
    v.moisture = o & 4;
    v.longwaveSky = o & 8;
    v.longwave = o & 16;
    v.latentHeat = o & 32;
    v.sunrad = std::clamp((o >> 6) & 7, 0, 3);
    v.glazing = o & 512;
    v.coldBridge = o & 2048;
    v.mzm = o & 8192;
    v.regts = o & 16384;
    v.timeSteps = project->Tstep();
    v.layerThick = project->LayerThick();
    // Unlike the profile's, the record's months and days are taken as 1-based. A date that fails
    // to parse keeps the profile's.
    ParseDate(project->StartTime().c_str(), v.startYear, v.startMonth, v.startDay);
    ParseDate(project->EndTime().c_str(), v.endYear, v.endMonth, v.endDay);
  }
  // A zero or negative thickness, such as the profile's "0" fallback, becomes 0.05.
  if (v.layerThick <= 0) v.layerThick = 0.05;
  return v;
}

void COptionsPage::onInitPage() { load(); }

// Uses the host's project accessor when the host supplies one, otherwise the project found from
// the sheet's model. The result may be null, and every caller checks it.
ZanProject* COptionsPage::record() const {
  return sheet_->host().project ? sheet_->host().project() : ProjectOf(sheet_->model());
}

// Reads the values for the current record, finds which options the database and registry allow,
// and fills the widgets. It ends by taking loaded_ as the baseline that showModel and SaveChanges
// compare against.
void COptionsPage::load() {
  initialised_ = false;  // the pickers' changes below are not the user's
  v_ = Read(record());
  // Both database capabilities start off. Without a database path, or if it fails to open,
  // moisture and glazing stay disabled.
  dbMoisture_ = dbGlazing_ = false;
  ZanDB db;
  if (!sheet_->host().databasePath().isEmpty() &&
      (db.Setup(plat::PathTextFromUtf8(sheet_->host().databasePath().toStdString()), 0, zandb::kHide), db.IsOpen())) {
    dbMoisture_ = db.MoistureProperties() != 0;
    dbGlazing_ = db.GlazingExProperties() != 0;
    db.Close();
  }
  // The multizone option needs the NaturalVentilation registration. Without it, mzm is forced off,
  // so it is neither shown checked nor passed to the run.
  natVent_ = !ReadRegistryString("NaturalVentilation", "progID").empty();
  if (!natVent_) v_.mzm = false;
  vui::PropertyPage::onInitPage();
  // Dates are set while initialised_ is still false, so the dateChanged handler does not run
  // readDates over half-set values.
  first_->setDate(SafeDate(v_.startYear, v_.startMonth, v_.startDay));
  last_->setDate(SafeDate(v_.endYear, v_.endMonth, v_.endDay));
  // loaded_ is taken only after enabling, from exactly what the widgets now show.
  initialised_ = true;
  updateEnabling();
  loaded_ = shown();
}

namespace {
// Compares exactly the page flags that WriteOptions encodes into the record's options word.
bool SameOptions(const COptionsPage::Values& a, const COptionsPage::Values& b) {
  return a.optimized == b.optimized && a.sundist == b.sundist && a.moisture == b.moisture &&
         a.longwaveSky == b.longwaveSky && a.longwave == b.longwave && a.latentHeat == b.latentHeat &&
         a.glazing == b.glazing && a.coldBridge == b.coldBridge && a.mzm == b.mzm && a.regts == b.regts &&
         a.sunrad == b.sunrad;
}
bool SameStart(const COptionsPage::Values& a, const COptionsPage::Values& b) {
  return a.startYear == b.startYear && a.startMonth == b.startMonth && a.startDay == b.startDay;
}
bool SameEnd(const COptionsPage::Values& a, const COptionsPage::Values& b) {
  return a.endYear == b.endYear && a.endMonth == b.endMonth && a.endDay == b.endDay;
}
// The values the project record keeps.
bool SameRecord(const COptionsPage::Values& a, const COptionsPage::Values& b) {
  return SameOptions(a, b) && SameStart(a, b) && SameEnd(a, b) && a.timeSteps == b.timeSteps &&
         a.layerThick == b.layerThick;
}
}  // namespace

// Starts from v_, so the fields compared here but without widgets keep v_'s values. Text that does
// not parse keeps v_'s number instead of failing, unlike exchange, which enforces ranges.
COptionsPage::Values COptionsPage::shown() const {
  Values s = v_;
  auto check = [](const QCheckBox* c) { return c->isChecked(); };
  s.optimized = check(optimized_);
  s.sundist = check(sundist_);
  s.moisture = check(moisture_);
  s.glazing = check(glazing_);
  s.mzm = check(mzm_);
  s.longwaveSky = check(longwaveSky_);
  s.longwave = check(longwave_);
  s.latentHeat = check(latentHeat_);
  s.coldBridge = check(coldBridge_);
  s.regts = check(regts_);
  s.sunrad = sunrad_->currentIndex();
  // The cast drops any fraction, so a parsed 6.7 would become 6.
  if (const auto n = vui::ParseNumber(timeSteps_->text())) s.timeSteps = static_cast<int>(*n);
  if (const auto n = vui::ParseNumber(layerThick_->text())) s.layerThick = *n;
  const QDate a = first_->date(), b = last_->date();
  if (a.isValid()) s.startYear = a.year(), s.startMonth = a.month(), s.startDay = a.day();
  if (b.isValid()) s.endYear = b.year(), s.endMonth = b.month(), s.endDay = b.day();
  return s;
}

// renewed means the page must show the record afresh. An unrenewed call still reloads when the
// widgets still match loaded_, so edits the user made are never overwritten.
void COptionsPage::showModel(bool renewed) {
  if (!initialised_) return;
  // The same project (a template read into it, an undo): a page the user has not changed shows
  // the record as it is now; one with changes keeps them.
  if (!renewed && SameRecord(shown(), loaded_)) renewed = true;
  if (!renewed) return;
  load();
  FillSheet();
}

// Binds each widget to its field in v_. The numeric edits carry the ranges that make updateData
// fail, which keeps take on the page.
void COptionsPage::exchange(vui::DataExchange& dx) {
  dx.check(optimized_, v_.optimized);
  dx.check(sundist_, v_.sundist);
  dx.check(moisture_, v_.moisture);
  dx.check(glazing_, v_.glazing);
  dx.check(mzm_, v_.mzm);
  dx.check(longwaveSky_, v_.longwaveSky);
  dx.check(longwave_, v_.longwave);
  dx.check(latentHeat_, v_.latentHeat);
  dx.check(coldBridge_, v_.coldBridge);
  dx.check(regts_, v_.regts);
  dx.number(timeSteps_, v_.timeSteps, 2, 4096);
  dx.number(layerThick_, v_.layerThick, 0.001, 0.25);
  dx.choice(sunrad_, v_.sunrad);
  dx.check(logWeather_, v_.logWeather);
  dx.check(logZones_, v_.logZones);
  dx.check(logConst_, v_.logConst);
  dx.check(logWindoors_, v_.logWindoors);
  // The temperature limits accept any number.
  for (int i = 0; i < 4; ++i) dx.number(tlim_[i], v_.tlim[i]);
  dx.check(tableDynamic_, v_.tableDynamic);
  dx.check(weatherFile_, v_.weatherFile);
}

// Copies the picker dates into v_, skipping an invalid one. It then reapplies the weather-file
// rule: a 2002 to 2003 period enables the box, while 2002 to 2002 disables it.
void COptionsPage::readDates() {
  const QDate a = first_->date(), b = last_->date();
  if (a.isValid()) {
    v_.startYear = a.year();
    v_.startMonth = a.month();
    v_.startDay = a.day();
  }
  if (b.isValid()) {
    v_.endYear = b.year();
    v_.endMonth = b.month();
    v_.endDay = b.day();
  }
  weatherFile_->setEnabled(v_.startYear < v_.endYear);
}

// Latent heat needs moisture to be both allowed by the database and checked. The regulation box is
// disabled here in every case.
void COptionsPage::updateEnabling() {
  mzm_->setEnabled(natVent_);
  moisture_->setEnabled(dbMoisture_);
  latentHeat_->setEnabled(dbMoisture_ && moisture_->isChecked());
  glazing_->setEnabled(dbGlazing_);
  regts_->setEnabled(false);
  weatherFile_->setEnabled(v_.startYear < v_.endYear);
}

// While a run is going, activating this page sends the sheet to the simulation page instead.
bool COptionsPage::onSetActive() {
  if (sheet_->running) sheet_->sendTo(sheet_->simulationIndex());
  return vui::PropertyPage::onSetActive();
}

// Leaving and committing share take. Only leaving lets SaveChanges fill a record that has no
// options yet.
bool COptionsPage::onKillActive() { return take(true); }

bool COptionsPage::commit() { return take(false); }

// Returns false, keeping the user on the page, when updateData rejects a value, such as 1 time
// step. Order matters: widgets into v_, then dates, then run settings, then the record.
bool COptionsPage::take(bool leaving) {
  if (!initialised_) return true;
  if (!updateData(true)) return false;
  readDates();
  FillSheet();
  SaveChanges(leaving);
  return true;
}

namespace {
// The record's options as the page's values give them.
void WriteOptions(ZanProject* project, const COptionsPage::Values& v) {
  // The eighth argument is always 1, and the face-side flag comes from the program settings, not
  // from the page.
  project->Options(v.optimized, v.sundist, v.moisture, v.longwaveSky, v.longwave, v.latentHeat, v.glazing, 1,
                   v.coldBridge, v.mzm, v.regts, v.sunrad, ReadSetting(Setting::AutoFaceside));
}
// Writes the "y.m.d" form ParseDate reads; 2002, 12, 31 gives "2002.12.31".
std::string DateText(int y, int m, int d) {
  plat::ClassicLocale english;
  return plat::Format("%d.%d.%d", y, m, d);
}
}  // namespace

// Writes to the record only the groups (options, steps, thickness, start, end) that differ from
// loaded_. The exception is a record without options, which gets every field on leaving or on any
// edit.
void COptionsPage::SaveChanges(bool leaving) {
  ZanProject* project = record();
  if (!project) return;
  const Values& v = v_;
  const Values& was = loaded_;
  const bool start = !SameStart(v, was), end = !SameEnd(v, was);
  const bool steps = v.timeSteps != was.timeSteps, thick = v.layerThick != was.layerThick;
  const bool options = !SameOptions(v, was);
  const bool edited = start || end || steps || thick || options;
  // A record without options takes them all when the page is left or one of them changed.
  const bool whole = project->Tstep() <= 0 && (leaving || edited);
  if (!edited && !whole) return;
  // The record is sampled before writing so the sheet is marked modified only if a field really
  // differs afterwards. A whole fill on leaving without edits never marks it.
  const int before = project->Options(), beforeSteps = project->Tstep();
  const double beforeThick = project->LayerThick();
  const std::string beforeStart = project->StartTime().c_str(), beforeEnd = project->EndTime().c_str();
  // Only what the user changed: the rest of the record stays as the project holds it.
  if (whole || options) WriteOptions(project, v);
  if (whole || steps) project->Tstep(v.timeSteps);
  if (whole || thick) project->LayerThick(v.layerThick);
  if (whole || start) project->StartTime(DateText(v.startYear, v.startMonth, v.startDay).c_str());
  if (whole || end) project->EndTime(DateText(v.endYear, v.endMonth, v.endDay).c_str());
  // The written values become the new baseline, so the same change is not written twice.
  loaded_ = v;
  if (edited && (before != project->Options() || beforeSteps != project->Tstep() ||
                 beforeThick != project->LayerThick() || beforeStart != project->StartTime().c_str() ||
                 beforeEnd != project->EndTime().c_str()))
    sheet_->setModified();
}

// Copies v_ into the sheet's run settings. The calendar's year is set before each nDay call: the
// start year for the first day and the end year for the last.
void COptionsPage::FillSheet() {
  RunSettings& s = sheet_->settings();
  Calendar& cal = sheet_->calendar();
  s.firstYear = v_.startYear;
  s.lastYear = v_.endYear;
  cal.Year(v_.startYear);
  s.firstDay = cal.nDay(v_.startMonth, v_.startDay);
  cal.Year(v_.endYear);
  s.lastDay = cal.nDay(v_.endMonth, v_.endDay);
  // Log categories as a bit sum: weather 1, zones 2, constructions 4, windoors 8. Weather and
  // zones together give 3.
  s.logCategories = (v_.logWeather ? 1 : 0) + (v_.logZones ? 2 : 0) + (v_.logConst ? 4 : 0) + (v_.logWindoors ? 8 : 0);
  s.optimized = v_.optimized;
  s.longwave = v_.longwave;
  s.longwaveSky = v_.longwaveSky;
  s.timeSteps = v_.timeSteps;
  s.sundist = v_.sundist;
  s.latentHeat = v_.latentHeat;
  // Glazing reaches the run only when the database also has the extended glazing properties.
  s.glazing = v_.glazing && dbGlazing_;
  s.coldBridge = v_.coldBridge;
  s.mzm = v_.mzm;
  s.regulateEachStep = v_.regts;
  s.newWeatherFile = v_.weatherFile;
  s.tableDynamic = v_.tableDynamic;
  s.sunradModel = v_.sunrad;
  s.moisture = v_.moisture;
  s.layerThick = v_.layerThick;
  for (int i = 0; i < 4; ++i) s.tlim[i] = v_.tlim[i];
}

// Writes every record field from the widgets, whatever changed. A rejected value leaves the record
// untouched. The sheet is marked modified only if some field's value actually changed.
void COptionsPage::SaveToProject() {
  if (!updateData(true)) return;
  readDates();
  ZanProject* project = record();
  if (!project) return;
  const int options = project->Options();
  const int steps = project->Tstep();
  const double thick = project->LayerThick();
  const std::string start = project->StartTime().c_str(), end = project->EndTime().c_str();
  WriteOptions(project, v_);
  project->Tstep(v_.timeSteps);
  project->LayerThick(v_.layerThick);
  project->StartTime(DateText(v_.startYear, v_.startMonth, v_.startDay).c_str());
  project->EndTime(DateText(v_.endYear, v_.endMonth, v_.endDay).c_str());
  loaded_ = v_;
  if (options != project->Options() || steps != project->Tstep() || thick != project->LayerThick() ||
      start != project->StartTime().c_str() || end != project->EndTime().c_str())
    sheet_->setModified();
}

// Puts the step count into v_ and the run settings. When loaded, the edit shows it and loaded_
// takes it, so SaveChanges does not count it as a user change. The text is set before
// SaveToProject, whose updateData reads it back. An equal Tstep in the record marks nothing.
void COptionsPage::TakeTimeSteps(int steps) {
  v_.timeSteps = steps;
  sheet_->settings().timeSteps = steps;
  ZanProject* project = record();
  if (initialised_) {
    timeSteps_->setText(QString::number(steps));
    loaded_.timeSteps = steps;
  }
  if (!project) return;
  if (project->Tstep() > 0) {
    if (project->Tstep() == steps) return;
    project->Tstep(steps);
  } else if (initialised_) {
    // A project without saved options takes them all from the page, not this number alone.
    SaveToProject();
  } else {
    return;
  }
  sheet_->setModified();
}

// Writes every value kept in the profile. Thickness and limits are stored as text through
// NumberText, integers for the rest.
void COptionsPage::SaveToProfile() {
  updateData(true);
  readDates();
  const plat::Profile p = SettingsProfile();
  auto put = [&](const char* key, int value) { p.WriteProfileInt(kSection, key, value); };
  put("Optimized", v_.optimized);
  put("Sundist", v_.sundist);
  put("Moisture", v_.moisture);
  put("LongwaveSky", v_.longwaveSky);
  put("Longwave", v_.longwave);
  put("LatentHeat", v_.latentHeat);
  put("Glazing", v_.glazing);
  put("Cold Bridge", v_.coldBridge);
  // The time-step regulation has no key of its own: "MZM" keeps the multizone option alone.
  put("MZM", v_.mzm);
  put("Sunrad Model", v_.sunrad);
  put("TimeSteps", v_.timeSteps);
  put("Year", v_.startYear);
  put("EndYear", v_.endYear);
  put("LogWeather", v_.logWeather);
  put("LogZones", v_.logZones);
  put("LogConst", v_.logConst);
  put("LogWindoors", v_.logWindoors);
  put("TableDynamic", v_.tableDynamic);
  put("Weather File", v_.weatherFile);
  p.WriteProfileString(kSection, "LayerThick", NumberText(v_.layerThick));
  for (int i = 0; i < 4; ++i) p.WriteProfileString(kSection, plat::Format("Tlim%d", i), NumberText(v_.tlim[i]));
  // Months and days go back to 0-based: 31 December is stored as 11 and 30.
  put("StartMonth", v_.startMonth - 1);
  put("EndMonth", v_.endMonth - 1);
  put("StartDay", v_.startDay - 1);
  put("EndDay", v_.endDay - 1);
}

}  // namespace vexo

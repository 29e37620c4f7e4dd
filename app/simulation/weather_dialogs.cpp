/*
 * Edits, stores and runs two weather conversions: a definition grid that describes a text weather
 * file, and an import of an EPW year. WeatherDefinition holds the grid and its site data and
 * writes them as lines of quoted texts and numbers; Read scans the same text with Reader, which
 * takes a quoted item at the next quote and a number only when the whole item parses, so a damaged
 * file leaves the fields it lacks untouched. CWeatherDlg moves values between its widgets and def_
 * through exchange and edits one grid row at a time in a small modal dialog. Before converting, it
 * writes the definition to a file when the definition is modified or has never been saved.
 * CAshraeDlg leads through download, unzip and select to a path, and OnConvert hands that path to
 * ImportEpw, keeping the written weather path only when the import converts.
 */
#include "weather_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/settings.h"
#include "platform/text.h"
#include "platform/version.h"
#include "qorn5/convert.h"
#include "qorn5/epw_import.h"
#include "qorn5/qorn5.h"
#include "simhost.h"
#include "vexoui/controls.h"
#include "vexoui/dataexchange.h"
#include "vexoui/questions.h"

namespace vexo {

namespace {

// Show turns model text into UTF-8 for the widgets, and Model does the reverse; every string
// passing between def_ and the dialog goes through one of them.
QString Show(const std::string& text) { return QString::fromStdString(plat::Utf8FromPathText(text)); }
std::string Model(const QString& text) { return plat::PathTextFromUtf8(text.toStdString()); }

// A quoted item holds no quote and at most 255 characters.
std::string Quoted(const std::string& text) {
  // out already holds the opening quote, so the size test lets through at most 255 characters.
  // Quotes and line breaks are dropped: Copen'hagen is written as 'Copenhagen'.
  std::string out = "'";
  for (char c : text)
    if (c != '\'' && c != '\n' && c != '\r' && out.size() < 256) out += c;
  return out + "'";
}

// The classic locale is held while formatting so that the decimal separator is a point; the test
// shows 55.6 written as 55.6 and 20 as 20.
std::string Number(double v) {
  plat::ClassicLocale english;
  return plat::Format("%lg", v);
}

// The reader of a definition file: quoted texts are found wherever the next quote is.
class Reader {
 public:
  explicit Reader(std::string text) : text_(std::move(text)) {}
  // Skips anything before the next quote, so stray words between items are passed over. The text
  // ends at the closing quote and is cut to 255 characters, as the writer cuts it; with no pair of
  // quotes left it fails, and the position stays.
  bool Quoted(std::string& out) {
    const std::size_t open = text_.find('\'', pos_);
    if (open == std::string::npos) return false;
    const std::size_t close = text_.find('\'', open + 1);
    if (close == std::string::npos) return false;
    out = text_.substr(open + 1, std::min<std::size_t>(close - open - 1, 255));
    pos_ = close + 1;
    return true;
  }
  // The next item when it is a number; anything else is left where it is.
  bool Number(double& out) {
    std::size_t p = text_.find_first_not_of(" \t\r\n", pos_);
    if (p == std::string::npos || text_[p] == '\'') return false;
    // An item ends at white space or at a quote, so 3'x' yields 3 and leaves the quote for Quoted.
    const std::size_t end = text_.find_first_of(" \t\r\n'", p);
    const std::string item = text_.substr(p, end == std::string::npos ? std::string::npos : end - p);
    plat::ClassicLocale english;
    double v = 0;
    char rest = 0;
    // The %c must find nothing after the number: 1.5 gives one conversion and succeeds, while 1.5x
    // gives two and fails, leaving pos_ where it was.
    if (std::sscanf(item.c_str(), "%lf%c", &v, &rest) != 1) return false;
    out = v;
    pos_ = end == std::string::npos ? text_.size() : end;
    return true;
  }
  bool Integer(int& out) {
    double v = 0;
    if (!Number(v)) return false;
    // Truncates toward zero: 2.9 is read as 2.
    out = static_cast<int>(v);
    return true;
  }

 private:
  std::string text_;
  // Offset of the first character not yet consumed; only a successful read moves it.
  std::size_t pos_ = 0;
};

}  // namespace

// The order of this table is the order of EditRow's parameter box, whose index picks the units
// here; the first unit of an entry is taken when a row's unit is not in its list.
const std::vector<WeatherQuantity>& WeatherQuantities() {
  static const std::vector<WeatherQuantity> table = {
      {"Ambient Temp.", {"\xB0 C", "\xB0 F"}},
      {"Dew Point Temp.", {"\xB0 C", "\xB0 F"}},
      {"Rel. Humidity", {"%", "fraction"}},
      {"Humidity Ratio", {"kg/kg"}},
      {"Enthalpy", {"kJ/kg"}},
      {"Normal Radiation", {"W/m\xB2", "J/cm\xB2"}},
      {"Diffuse Sky Radiation", {"W/m\xB2", "J/cm\xB2"}},
      {"Global Radiation", {"W/m\xB2", "J/cm\xB2"}},
      {"Direct Rad. on Horizontal", {"W/m\xB2", "J/cm\xB2"}},
      {"Cloud Cover", {"oktas", "fraction"}},
      {"Wind Speed", {"m/s", "knot"}},
      {"Wind Direction", {"deg"}},
      {"Atmospheric Pressure", {"Pa"}},
      {"Month", {"no"}},
      {"Day", {"no"}},
      {"Hour", {"no"}},
      {"Day Number", {"no"}},
  };
  return table;
}

// ---- The definition file ------------------------------------------------------------------

int WeatherDefinition::RowsUsed() const {
  // Counts the rows that have a parameter, wherever they sit, so rows {Month, empty, Ambient
  // Temp.} give 2.
  int n = 0;
  for (const Row& r : rows)
    if (!r.parameter.empty()) ++n;
  return n;
}

void WeatherDefinition::Write(std::ostream& out) const {
  // The clamp keeps the index inside the four names of kWeatherFormats.
  const int f = std::clamp(format, 0, 3);
  out << Quoted(source) << '\n';
  out << Quoted(kWeatherFormats[f]) << ' ' << skip << ' ' << (leap ? 1 : 0) << '\n';
  out << Number(latitude) << ' ' << Number(longitude) << ' ' << Number(timeZone) << ' ' << Number(altitude) << ' '
      << Quoted(description) << '\n';
  // Only formats 1 and 3 carry the column line, and Read looks for it only then, so writer and
  // reader must agree on this test.
  if (f == 1 || f == 3) out << Quoted(columns) << '\n';
  for (const Row& r : rows) {
    // An empty row leaves no line, so reading the file back moves the later rows up.
    if (r.parameter.empty()) continue;
    // Empty cells are written as the defaults 0, 0 and 1, so each row line keeps three numbers
    // between its two quoted texts.
    out << Quoted(r.parameter) << ' ' << (r.column.empty() ? "0" : r.column) << ' '
        << (r.constant.empty() ? "0" : r.constant) << ' ' << (r.factor.empty() ? "1" : r.factor) << ' '
        << Quoted(r.unit) << '\n';
  }
}

void WeatherDefinition::Read(std::istream& in) {
  // The whole stream goes into one string so that Reader can search it freely.
  std::stringstream all;
  all << in.rdbuf();
  Reader r(all.str());
  std::string text;
  // Each field is assigned only when its item is found; a missing or damaged item leaves the value
  // the object already had.
  if (r.Quoted(text)) source = text;
  if (r.Quoted(text))
    for (int i = 0; i < 4; ++i)
      if (!text.empty() && plat::EqualNoCase(std::string(kWeatherFormats[i]).substr(0, text.size()), text)) {
        format = i;
        break;
      }
  // An item that is not a number is never consumed, so every number read after it fails too, until
  // a quoted read jumps past it.
  r.Integer(skip);
  int l = leap ? 1 : 0;
  // Any nonzero number sets leap.
  if (r.Integer(l)) leap = l != 0;
  r.Number(latitude);
  r.Number(longitude);
  r.Number(timeZone);
  r.Number(altitude);
  if (r.Quoted(text)) description = text;
  // columns is cleared even when the file holds none. It must be read after format, because the
  // column line exists only in formats 1 and 3.
  columns.clear();
  if ((format == 1 || format == 3) && r.Quoted(text)) columns = text;
  // All rows are emptied first, so a file with fewer rows leaves none of the old ones behind.
  for (Row& row : rows) row = Row{};
  // Rows past the grid's twenty are not read.
  for (Row& row : rows) {
    if (!r.Quoted(text)) break;
    row.parameter = text;
    // Missing numbers keep the defaults 0, 0 and 1, and each number is formatted again, so 0.50
    // becomes 0.5.
    double v[3] = {0, 0, 1};
    for (double& x : v) r.Number(x);
    row.column = Number(v[0]);
    row.constant = Number(v[1]);
    row.factor = Number(v[2]);
    // The unit is the next quoted item; without one, the row keeps the empty unit set above.
    if (r.Quoted(text)) row.unit = text;
  }
}

// ---- The conversion dialog ----------------------------------------------------------------

CWeatherDlg::CWeatherDlg(plat::WindowHandle frame, QWidget* parent) : QDialog(parent), frame_(frame) {
  setObjectName("weatherDialog");
  setWindowTitle(QStringLiteral("Conversion of Weather Data for qorn5"));
  auto* top = new QVBoxLayout(this);
  auto* fileRow = new QHBoxLayout;
  auto button = [](const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text));
    b->setObjectName(name);
    return b;
  };
  // Object names let the widgets be found by name.
  QPushButton* dataFile = button("dataFile", "Data File...");
  source_ = new QLabel;
  source_->setObjectName("source");
  fileRow->addWidget(dataFile);
  fileRow->addWidget(source_, 1);
  top->addLayout(fileRow);
  auto* form = new QGridLayout;
  auto edit = [](const char* name) {
    auto* e = new QLineEdit;
    e->setObjectName(name);
    return e;
  };
  description_ = edit("description");
  format_ = new QComboBox;
  format_->setObjectName("format");
  for (const char* f : kWeatherFormats) format_->addItem(QString::fromLatin1(f));
  columns_ = edit("columns");
  skip_ = edit("skip");
  leap_ = new QCheckBox(QStringLiteral("Leap Year"));
  leap_->setObjectName("leap");
  latitude_ = edit("latitude");
  longitude_ = edit("longitude");
  timeZone_ = edit("timeZone");
  altitude_ = edit("altitude");
  form->addWidget(new QLabel(QStringLiteral("Description")), 0, 0);
  form->addWidget(description_, 0, 1, 1, 3);
  form->addWidget(new QLabel(QStringLiteral("Format")), 1, 0);
  form->addWidget(format_, 1, 1);
  form->addWidget(new QLabel(QStringLiteral("Lines to skip")), 1, 2);
  form->addWidget(skip_, 1, 3);
  form->addWidget(new QLabel(QStringLiteral("Fixed columns from left to right")), 2, 0);
  form->addWidget(columns_, 2, 1, 1, 3);
  form->addWidget(new QLabel(QStringLiteral("Latitude")), 3, 0);
  form->addWidget(latitude_, 3, 1);
  form->addWidget(new QLabel(QStringLiteral("Longitude")), 3, 2);
  form->addWidget(longitude_, 3, 3);
  form->addWidget(new QLabel(QStringLiteral("Time Zone")), 4, 0);
  form->addWidget(timeZone_, 4, 1);
  form->addWidget(new QLabel(QStringLiteral("Altitude")), 4, 2);
  form->addWidget(altitude_, 4, 3);
  form->addWidget(leap_, 5, 0);
  top->addLayout(form);
  // One grid line for each definition row (kRows), with five columns in the order of Row's fields.
  grid_ = new QTableWidget(WeatherDefinition::kRows, 5);
  grid_->setObjectName("definitionGrid");
  grid_->setHorizontalHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Column"), QStringLiteral("Const"),
                                    QStringLiteral("Factor"), QStringLiteral("Unit")});
  // Cells are not edited in place; a click on any cell of a line opens EditRow for that row,
  // numbered from 1.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  top->addWidget(grid_, 1);
  top->addWidget(new vui::CStaticColor(QStringLiteral("Use decimal point in the data file (eg. 1.25)")));
  auto* buttons = new QHBoxLayout;
  QPushButton* open = button("open", "Open...");
  QPushButton* save = button("save", "Save...");
  QPushButton* convert = button("convert", "Convert");
  QPushButton* cancel = button("cancel", "Cancel");
  for (QPushButton* b : {open, save, convert}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  top->addLayout(buttons);
  resize(640, 620);

  connect(dataFile, &QPushButton::clicked, this, [this] { OnDataFile(); });
  connect(open, &QPushButton::clicked, this, [this] { Read(); });
  connect(save, &QPushButton::clicked, this, [this] { Write(); });
  connect(convert, &QPushButton::clicked, this, [this] { Convert(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // activated fires only on a user's choice, so exchange loading the box does not run formatRule.
  connect(format_, &QComboBox::activated, this, [this] { formatRule(); });
  connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int) { EditRow(row + 1); });
  // Order matters: exchange fills the widgets from def_ before formatRule reads the format box.
  // formatRule marks the dialog modified, so a new dialog counts as modified until it is written
  // or read.
  exchange(false);
  formatRule();
  showGrid();
}

void CWeatherDlg::formatRule() {
  // Copies the chosen format into def_ at once, so the enabled state of the columns field and
  // def_.format agree before any exchange.
  const int f = format_->currentIndex();
  columns_->setEnabled(f == 1 || f == 3);
  def_.format = f;
  modified_ = true;
}

void CWeatherDlg::exchange(bool saving) {
  // One routine serves both directions: with saving true the widgets' values go into def_,
  // otherwise def_'s values go into the widgets.
  vui::DataExchange dx(saving);
  // Texts pass through local copies because the widgets hold UTF-8 and def_ holds model text; the
  // copies are converted back only when saving.
  QString description = Show(def_.description), columns = Show(def_.columns);
  dx.text(description_, description);
  int format = def_.format;
  dx.choice(format_, format);
  dx.text(columns_, columns);
  // Ranges for the numbers: skip 0 to 1000, latitude ±90, longitude ±180 and time zone ±12;
  // altitude has none.
  dx.number(skip_, def_.skip, 0, 1000);
  dx.check(leap_, def_.leap);
  dx.number(latitude_, def_.latitude, -90.0, 90.0);
  dx.number(longitude_, def_.longitude, -180.0, 180.0);
  dx.number(timeZone_, def_.timeZone, -12.0, 12.0);
  dx.number(altitude_, def_.altitude);
  if (saving) {
    def_.description = Model(description);
    def_.columns = Model(columns);
    // The clamp keeps a box index of −1 (no choice) from indexing kWeatherFormats.
    def_.format = std::clamp(format, 0, 3);
  }
  // The source is changed only by OnDataFile and by reading a file, so here it is always shown and
  // never collected.
  source_->setText(Show(def_.source));
}

void CWeatherDlg::showGrid() {
  // Every grid line gets fresh items, so deleted or empty rows show blank cells.
  for (int r = 0; r < WeatherDefinition::kRows; ++r) {
    const WeatherDefinition::Row& row = def_.rows[static_cast<std::size_t>(r)];
    const std::string cells[5] = {row.parameter, row.column, row.constant, row.factor, row.unit};
    for (int c = 0; c < 5; ++c) grid_->setItem(r, c, new QTableWidgetItem(Show(cells[c])));
  }
}

void CWeatherDlg::OnDataFile() {
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Select Weather Data Source File");
  fd.filter = "Weather Data Source File (*.dat)|*.dat|All Files (*.*)|*.*||";
  const QString chosen = vui::AskFileName(this, fd);
  // Cancelling keeps the previous source and the modified flag.
  if (chosen.isEmpty()) return;
  def_.source = Model(chosen);
  source_->setText(chosen);
  modified_ = true;
}

bool CWeatherDlg::EditRow(int rowNumber) {
  // Row numbers run from 1 to kRows; any other number returns false and opens no dialog.
  if (rowNumber < 1 || rowNumber > WeatherDefinition::kRows) return false;
  WeatherDefinition::Row& row = def_.rows[static_cast<std::size_t>(rowNumber - 1)];
  QDialog dialog(this);
  dialog.setObjectName("weatherRowDialog");
  dialog.setWindowTitle(QStringLiteral("Weather Data Definition Row"));
  auto* form = new QFormLayout(&dialog);
  form->addRow(new QLabel(QStringLiteral("Current Row: %1").arg(rowNumber)));
  auto* parameter = new QComboBox;
  parameter->setObjectName("parameter");
  for (const WeatherQuantity& q : WeatherQuantities()) parameter->addItem(Show(q.name));
  // findText gives −1 for an empty or unknown parameter, which leaves the box without a choice.
  parameter->setCurrentIndex(parameter->findText(Show(row.parameter)));
  auto* column = new QLineEdit(Show(row.column));
  column->setObjectName("column");
  auto* constant = new QLineEdit(Show(row.constant));
  constant->setObjectName("const");
  auto* factor = new QLineEdit(row.factor.empty() ? QStringLiteral("1") : Show(row.factor));
  factor->setObjectName("factor");
  auto* unit = new QComboBox;
  unit->setObjectName("unit");
  // Refills the unit box from the table entry of the chosen parameter, keeping the row's unit when
  // that parameter allows it and taking the first unit otherwise. It captures locals by reference,
  // which holds because the dialog runs modally inside this call.
  auto units = [&] {
    unit->clear();
    const int q = parameter->currentIndex();
    if (q < 0) return;
    for (const char* u : WeatherQuantities()[static_cast<std::size_t>(q)].units) unit->addItem(Show(u));
    const int at = unit->findText(Show(row.unit));
    unit->setCurrentIndex(at >= 0 ? at : 0);
  };
  units();
  QObject::connect(parameter, &QComboBox::currentIndexChanged, &dialog, units);
  form->addRow(QStringLiteral("Parameter"), parameter);
  form->addRow(QStringLiteral("Column"), column);
  form->addRow(QStringLiteral("Const"), constant);
  form->addRow(QStringLiteral("Factor"), factor);
  form->addRow(QStringLiteral("Unit"), unit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  // Delete sets deleted and then accepts, so a single Accepted result covers both OK and Delete.
  QPushButton* remove = buttons->addButton(QStringLiteral("Delete"), QDialogButtonBox::ActionRole);
  remove->setObjectName("delete");
  form->addRow(buttons);
  bool deleted = false;
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(remove, &QPushButton::clicked, &dialog, [&] {
    deleted = true;
    dialog.accept();
  });
  // Cancelling or closing changes nothing and returns false.
  if (dialog.exec() != QDialog::Accepted) return false;
  if (deleted) {
    // Deleting empties the row in place; it keeps its grid line and is skipped when the definition
    // is written.
    row = WeatherDefinition::Row{};
  } else {
    // With no parameter chosen, the old name stays.
    if (parameter->currentIndex() >= 0) row.parameter = Model(parameter->currentText());
    // The column is kept as a whole number: 3.7 gives 3, and text that does not parse gives 0.
    row.column = plat::Format("%d", vui::ParseNumber(column->text()).has_value()
                                        ? static_cast<int>(*vui::ParseNumber(column->text()))
                                        : 0);
    // The constant defaults to 0 and the factor to 1 when their text does not parse.
    row.constant = Number(vui::ParseNumber(constant->text()).value_or(0));
    row.factor = Number(vui::ParseNumber(factor->text()).value_or(1));
    if (unit->currentIndex() >= 0) row.unit = Model(unit->currentText());
  }
  showGrid();
  modified_ = true;
  return true;
}

bool CWeatherDlg::Write() {
  // Widget edits are collected first so the saved file holds what the dialog shows.
  exchange(true);
  if (def_.source.empty()) {
    plat::MessageBox(frame_, "No Weather Data Source File is selected", "", plat::MB_ICONWARNING);
    return false;
  }
  std::string start = def_.source;
  // The suggested name is the source without its extension: C:\weather\x.dat gives C:\weather\x. A
  // dot before the last separator is left alone, so a folder named a.b keeps its name.
  const std::size_t dot = start.rfind('.'), sep = start.find_last_of("\\/");
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) start.resize(dot);
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Save Weather Data Definition File");
  fd.filter = "Weather Data Definition File (*.wdf)|*.wdf|All Files (*.*)|*.*||";
  fd.defaultSuffix = QStringLiteral("wdf");
  fd.start = Show(start);
  fd.save = true;
  const QString chosen = vui::AskFileName(this, fd);
  if (chosen.isEmpty() || !WriteTo(chosen)) {
    plat::MessageBox(frame_, "The file could not be saved", "", plat::MB_ICONWARNING);
    return false;
  }
  return true;
}

bool CWeatherDlg::WriteTo(const QString& path) {
  // path_ and the modified flag change only when the whole file was written; a failed write leaves
  // both as they were.
  if (!WriteWhole(std::filesystem::path(path.toStdString()), [this](std::ostream& out) { def_.Write(out); }))
    return false;
  path_ = path;
  modified_ = false;
  return true;
}

void CWeatherDlg::Read() {
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Open Weather Data Definition File");
  fd.filter = "Weather Data Definition File (*.wdf)|*.wdf|All Files (*.*)|*.*||";
  const QString chosen = vui::AskFileName(this, fd);
  // A cancelled choice reads nothing.
  if (!chosen.isEmpty()) ReadFrom(chosen);
}

void CWeatherDlg::ReadFrom(const QString& path) {
  std::ifstream in(std::filesystem::path(path.toStdString()), std::ios::binary);
  // A file that cannot be opened is passed over silently, keeping the current definition and path.
  if (!in) return;
  path_ = path;
  // Collecting the widgets first keeps unsaved edits for any field the file does not hold, since
  // Read only assigns what it finds.
  exchange(true);
  def_.Read(in);
  exchange(false);
  showGrid();
  // Sets the columns field directly instead of calling formatRule, which would mark the definition
  // just read as modified.
  columns_->setEnabled(def_.format == 1 || def_.format == 3);
  modified_ = false;
}

bool CWeatherDlg::Convert() {
  // Converts from a written file only: a modified or never-saved definition goes through Write
  // first, which asks for a file name, and a refused or failed save stops here.
  if (modified_ || path_.isEmpty())
    if (!Write()) return false;
  // The converter gets the path of the definition file in model text.
  return qorn5::ConvertTry(Model(path_), frame_);
}

// ---- EPW import ---------------------------------------------------------------------------

namespace {
// The page the EPW years are offered on: a setting, so that a site can point elsewhere.
QString DownloadPage() {
  // Read on each call; when the setting is absent, the default page is returned.
  const std::string page = plat::Profile(plat::kMaker, "ZanView")
                               .GetProfileString("Qorn5Settings", "WeatherDownload",
                                                 "https://energyplus.net/weather");
  return QString::fromStdString(page);
}
}  // namespace

CAshraeDlg::CAshraeDlg(plat::WindowHandle frame, QWidget* parent) : QDialog(parent), frame_(frame) {
  setObjectName("epwDialog");
  setWindowTitle(QStringLiteral("Conversion of ASHRAE Weather Data"));
  auto* top = new QVBoxLayout(this);
  auto* text = new QLabel(QStringLiteral(
      "Download the weather data file as a zip-file. Extract the .epw file, save the file on disk and convert to Vexo "
      "format."));
  text->setWordWrap(true);
  top->addWidget(text);
  auto group = [&](const char* title, std::initializer_list<QWidget*> widgets) {
    auto* g = new QGroupBox(QString::fromUtf8(title));
    auto* l = new QHBoxLayout(g);
    for (QWidget* w : widgets) l->addWidget(w);
    l->addStretch(1);
    top->addWidget(g);
  };
  auto button = [](const char* name, const char* label) {
    auto* b = new QPushButton(QString::fromUtf8(label));
    b->setObjectName(name);
    return b;
  };
  QPushButton* download = button("download", "Download");
  QPushButton* unzip = button("unzip", "Unzip");
  QPushButton* select = button("select", "Select");
  convert_ = button("convert", "Convert");
  // Convert stays disabled until SetPath receives a non-empty path.
  convert_->setEnabled(false);
  shown_ = new QLabel;
  shown_->setObjectName("path");
  group("Download", {download});
  group("Unzip and Select Weather Data File", {unzip, select});
  top->addWidget(shown_);
  group("Convert to Vexo format", {convert_});
  auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok);
  top->addWidget(ok);
  connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(download, &QPushButton::clicked, this, [this] { OnDownload(); });
  connect(unzip, &QPushButton::clicked, this, [this] { OnUnzip(); });
  connect(select, &QPushButton::clicked, this, [this] { OnSelect(); });
  connect(convert_, &QPushButton::clicked, this, [this] { OnConvert(); });
  resize(520, 300);
}

void CAshraeDlg::SetPath(const QString& epw) {
  path_ = epw;
  shown_->setText(epw);
  convert_->setEnabled(!epw.isEmpty());
}

void CAshraeDlg::OnDownload() {
  // The address comes from the settings: only a web page is opened, never a file or a program.
  const QString page = DownloadPage();
  const QUrl url(page, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) {
    // The message names both the refused text and the setting, so the user knows what to change.
    vui::MessageBox(this,
                    QStringLiteral("The weather download page '%1' (setting Qorn5Settings\\WeatherDownload) is not "
                                   "an http or https address.")
                        .arg(page),
                    QStringLiteral("Vexo"), plat::MB_OK | plat::MB_ICONWARNING);
    return;
  }
  QDesktopServices::openUrl(url);
}

void CAshraeDlg::OnUnzip() {
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Open Weather Data Zip File");
  fd.filter = "Weather Data Zip File (*.zip)|*.zip|All Files (*.*)|*.*||";
  const QString chosen = vui::AskFileName(this, fd);
  if (chosen.isEmpty()) return;
  path_.clear();
  // The archive opens in the desktop's own program, where the user extracts the year.
  QDesktopServices::openUrl(QUrl::fromLocalFile(chosen));
  // Guesses the extracted year beside the archive under the same base name: C:/dl/Denver.zip gives
  // C:/dl/Denver.epw. The file need not exist yet; Convert reports it if it still cannot be
  // opened.
  QString epw = chosen;
  const int dot = epw.lastIndexOf(QLatin1Char('.'));
  if (dot > 0) epw = epw.left(dot);
  SetPath(epw + QStringLiteral(".epw"));
}

void CAshraeDlg::OnSelect() {
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Select Weather Data File");
  fd.filter = "Weather Data File (*.epw)|*.epw|All Files (*.*)|*.*||";
  fd.defaultSuffix = QStringLiteral("epw");
  // The file dialog opens at the current path, such as the one guessed by OnUnzip.
  fd.start = path_;
  const QString chosen = vui::AskFileName(this, fd);
  // Cancelling keeps the current path.
  if (!chosen.isEmpty()) SetPath(chosen);
}

bool CAshraeDlg::OnConvert() {
  // An empty path returns false without a message.
  if (path_.isEmpty()) return false;
  // Convert is disabled during the import and enabled again for every result that reaches the end.
  convert_->setEnabled(false);
  EpwImportInfo info;
  plat::WaitCursor wait;
  const EpwImportResult result = ImportEpw(Model(path_), frame_, &info);
  // Only a file that cannot be opened is reported here; other failures return false without a
  // message from this method.
  if (result == EpwImportResult::CannotOpen)
    plat::MessageBox(frame_, "The file could not be opened", "", plat::MB_ICONWARNING);
  convert_->setEnabled(true);
  if (result != EpwImportResult::Converted) return false;
  // weather_ changes only on success, so a failed import keeps the path of the last converted
  // file.
  weather_ = Show(info.weatherPath);
  return true;
}

}  // namespace vexo

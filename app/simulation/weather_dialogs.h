#pragma once
// The weather dialogs of the simulation view: the description of a text weather source
// (kept as a weather definition file, ".wdf") with its conversion into the engine's weather
// file, and the import of an EPW weather year.
#include <QDialog>
#include <QString>

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/messages.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QCheckBox;
class QPushButton;
class QTableWidget;

namespace vexo {

// The quantities a definition row may name, with their units (first the default).
struct WeatherQuantity {
  const char* name;
  std::vector<const char*> units;
};
const std::vector<WeatherQuantity>& WeatherQuantities();
inline constexpr const char* kWeatherFormats[] = {"free", "fixed", "time+free", "eec"};

// A weather definition file. Texts are Windows-1252; numbers of the rows are kept as the
// grid shows them.
struct WeatherDefinition {
  struct Row {
    std::string parameter, column, constant, factor, unit;
  };
  static constexpr int kRows = 20;
  std::string source;
  int format = 0;
  int skip = 0;
  bool leap = false;
  double latitude = 0, longitude = 0, timeZone = 0, altitude = 0;
  std::string description;
  std::string columns;  // the fixed-column layout ("fixed" and "eec")
  std::array<Row, kRows> rows;

  void Write(std::ostream& out) const;
  // Takes what it finds: missing items leave the values as they were.
  void Read(std::istream& in);
  int RowsUsed() const;
};

class CWeatherDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CWeatherDlg(plat::WindowHandle frame, QWidget* parent = nullptr);

  bool Write();          // "Save..."
  bool WriteTo(const QString& path);
  void Read();           // "Open..."
  void ReadFrom(const QString& path);
  bool Convert();        // "Convert"
  void OnDataFile();
  // The row dialog for a row of the grid (1-20); true when it was closed with OK.
  bool EditRow(int row);

  WeatherDefinition& definition() { return def_; }
  bool modified() const { return modified_; }
  const QString& definitionPath() const { return path_; }
  QTableWidget* grid() const { return grid_; }

 private:
  void exchange(bool saving);
  void showGrid();
  void formatRule();

  plat::WindowHandle frame_;
  WeatherDefinition def_;
  QString path_;
  bool modified_ = true;
  QLineEdit *description_, *columns_, *skip_, *latitude_, *longitude_, *timeZone_, *altitude_;
  QComboBox* format_;
  QCheckBox* leap_;
  QLabel* source_;
  QTableWidget* grid_;
};

class CAshraeDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAshraeDlg(plat::WindowHandle frame, QWidget* parent = nullptr);

  void OnSelect();
  void OnUnzip();
  void OnDownload();
  // True when the weather file was written.
  bool OnConvert();
  void SetPath(const QString& epw);
  const QString& path() const { return path_; }
  QString weatherPath() const { return weather_; }

 private:
  plat::WindowHandle frame_;
  QString path_, weather_;
  QLabel* shown_;
  QPushButton* convert_;
};

}  // namespace vexo

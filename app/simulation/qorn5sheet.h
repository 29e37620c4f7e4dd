#pragma once
// The simulation work area: a view holding the captionless sheet of every simulation page
// (options, moisture, run, heat balance, parameter lists, hourly tables), and the objects the
// pages share (run settings, the hour table of the project's log, the chosen parameters).
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "qorn5/hourtable.h"
#include "simhost.h"
#include "vexoui/propertysheet.h"
#include "zanmdl/calendar.h"

class QAction;
class QPrinter;

namespace vexo {

class COptionsPage;
class CMoisturePage;
class CSimulationPage;
class CBalancePage;
class CParamPage;
class CTablePage;
class CPackcalcPage;
class CModelListDlg;

// Whether the components database at `path` holds moisture properties (the moisture page).
bool DatabaseHasMoisture(const QString& path);

// The run settings the options page leaves for the simulation page.
struct RunSettings {
  int firstYear = 2002, lastYear = 2002;
  int firstDay = 1, lastDay = 365;  // day of the first (last) year
  int timeSteps = 2;
  int sunradModel = 0;
  double layerThick = 0.05;
  double tlim[4] = {21, 26, 27, 20};
  int optimized = 1, longwave = 0, longwaveSky = 0, latentHeat = 0, sundist = 0, glazing = 0;
  int coldBridge = 0, mzm = 0, regulateEachStep = 0, newWeatherFile = 0, tableDynamic = 1;
  int logCategories = 3;  // 1 weather, 2 zones, 4 constructions, 8 windoors
  int moisture = 0;       // the option; the run combines it with the database
};

class CQorn5PropertySheet : public vui::PropertySheet {
  Q_OBJECT
 public:
  CQorn5PropertySheet(const SimulationHost& host, bool moisture, QWidget* parent = nullptr);
  ~CQorn5PropertySheet() override;

  const SimulationHost& host() const { return host_; }
  ZanTotalModel* model() const { return host_.model ? host_.model() : nullptr; }
  RunSettings& settings() { return settings_; }
  HourTable& hourTable() { return hourTable_; }
  ParameterList& parameters() { return parameters_; }
  Calendar& calendar() { return calendar_; }
  std::string resultPath() const;  // the project's path as the engine names its results
  int resultYear = 0;
  bool running = false;
  bool hasMoisture() const { return moisture_; }

  COptionsPage* optionsPage() const { return options_; }
  CMoisturePage* moisturePage() const { return moisturePage_; }
  CSimulationPage* simulationPage() const { return simulation_; }
  CBalancePage* balancePage() const { return balance_; }
  CParamPage* paramPage() const { return params_; }
  CTablePage* tablePage() const { return tables_; }
  CPackcalcPage* packcalcPage() const { return packcalc_; }
  int indexOf(const vui::PropertyPage* page) const;
  int simulationIndex() const;
  int paramIndex() const;
  // The page on show puts what it shows into the project, as leaving it would, and stays shown.
  // False when it holds a value out of range (it has said so): what was to follow stops.
  bool commitActivePage();
  // The model's contents go (another project is opened or started): the pages let go of its
  // objects and put nothing into a project until the frame has taken the next one.
  void ForgetModel();
  // The frame took its model: the pages show it. After ForgetModel they read the project and
  // its results afresh; otherwise (undo, a database import, an insert) they keep what the user
  // typed and find the model's objects again.
  void TakeModel();
  // A page that may not be shown now sends the user to another after the current event.
  void sendTo(int index);
  // The log of the project opened again (after a run or a copy).
  void reopenResults();
  // The project changed: the document will ask to be saved.
  void setModified() const {
    if (host_.modified) host_.modified();
  }

 private:
  SimulationHost host_;
  bool moisture_;
  RunSettings settings_;
  Calendar calendar_{1997};
  HourTable hourTable_;
  ParameterList parameters_;
  COptionsPage* options_ = nullptr;
  CMoisturePage* moisturePage_ = nullptr;
  CSimulationPage* simulation_ = nullptr;
  CBalancePage* balance_ = nullptr;
  CParamPage* params_ = nullptr;
  CTablePage* tables_ = nullptr;
  CPackcalcPage* packcalc_ = nullptr;
  bool forgotten_ = false;
};

class CQorn5View : public QWidget {
  Q_OBJECT
 public:
  explicit CQorn5View(const SimulationHost& host, QWidget* parent = nullptr);
  ~CQorn5View() override;

  CQorn5PropertySheet* sheet() const { return sheet_; }

  // The view's commands; each answers whether it is enabled now.
  bool canPrint() const;
  bool canExportTable() const;
  bool canCopy() const;
  bool canSaveLogAs() const;

  // Table export: "<model>_<list>.txt" beside the model; the path written, empty when not.
  QString OnExportTable();
  // The model as the older engine's input text (".qo3") or as geometry text (".geo"), beside
  // the document by default; the path written, empty when not.
  QString OnExportModel(bool geometry);
  void OnCopy();
  void OnSaveLogAs();
  // The result table of the active page on a printer (or PDF); preview asks on screen.
  bool PrintTo(QPrinter& printer);
  void OnPrintPreview();
  void OnPrint();
  void OnEngineOptions();
  // The weather conversion and the EPW import, modal; the project's weather is the user's to set.
  void OnWeatherConvert();
  void OnEpwImport();
  bool weatherDialogOpen() const { return weatherDialog_; }
  // The model list over the model; while the run is shown it only collects the run's messages.
  void OnModelList();
  CModelListDlg* modelList() const;
  // Filling the model list only empties it now (the run is shown or a weather conversion open).
  bool listsMessagesOnly() const;
  // The commands' enabled state after a page change or a run.
  void updateCommands();
  const std::vector<QAction*>& commands() const { return commands_; }

 private:
  SimulationHost WithMessages(SimulationHost host);
  void messageLine(const char* section, const char* text);

  CQorn5PropertySheet* sheet_;
  std::vector<QAction*> commands_;
  bool weatherDialog_ = false;
  QPointer<CModelListDlg> modelList_;
};

}  // namespace vexo

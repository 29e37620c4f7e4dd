#pragma once
// The pages of the simulation sheet.
#include <QString>

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "qorn5/parmlist.h"
#include "qorn5/qorn5.h"
#include "vexoui/propertysheet.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class Construction;
class ConstList;
class MoistInit;
class Params;
class ZanProject;
class STEPaggr;
class TimeDefinition;

namespace qorn5ui {
class CResGrid;
class CSimulationView;
}  // namespace qorn5ui

namespace vexo {

class CQorn5PropertySheet;
class CGraph;

// A page whose values reach the project when it is left: a save, a run or a close made while
// it is shown takes them first, and the page stays shown. False when a value is out of its
// range (the page has said so) and nothing may go on.
class ShownValues {
 public:
  virtual ~ShownValues() = default;
  virtual bool commit() = 0;
  // The project's objects are gone (another project comes): the page touches none of them.
  virtual void dropModel() {}
  // The page shows the frame's model: read afresh when `renewed` (another project came),
  // else the same project, whose objects may have been replaced (undo, a database import).
  virtual void showModel(bool renewed) = 0;
};

// ---- Options -----------------------------------------------------------------------------
class COptionsPage : public vui::PropertyPage, public ShownValues {
  Q_OBJECT
 public:
  explicit COptionsPage(CQorn5PropertySheet* sheet);
  ~COptionsPage() override;

  void onInitPage() override;
  bool onSetActive() override;
  bool onKillActive() override;
  // The controls into the sheet's run settings and the project record.
  bool commit() override;
  void showModel(bool renewed) override;

  // Writes the options and the period into the project record ("Save Options").
  void SaveToProject();
  // Copies the page into the sheet's run settings.
  void FillSheet();
  // Keeps the page's values in the profile (done when the page goes).
  void SaveToProfile();
  // A run took another number of time steps (the user said Yes to the recommended number):
  // the page, the run settings and the project keep it.
  void TakeTimeSteps(int steps);

  struct Values {
    int startYear = 2002, startMonth = 1, startDay = 1;
    int endYear = 2002, endMonth = 12, endDay = 31;
    bool optimized = true, sundist = false, moisture = false, glazing = true, mzm = false;
    bool longwaveSky = false, longwave = false, latentHeat = false, coldBridge = false, regts = false;
    int timeSteps = 2;
    double layerThick = 0.05;
    int sunrad = 0;
    bool logWeather = true, logZones = true, logConst = false, logWindoors = false;
    double tlim[4] = {21, 26, 27, 20};
    bool tableDynamic = true, weatherFile = false;
  };
  const Values& values() const { return v_; }
  // Profile, then the project record over it where it holds saved options.
  static Values Read(ZanProject* project);

 protected:
  void exchange(vui::DataExchange& dx) override;

 private:
  void readDates();
  void updateEnabling();
  // Reads the project (over the profile) into the page and its controls.
  void load();
  // The values as the controls show them, read without messages.
  Values shown() const;
  // What the user changed since the page read the project goes into the project record; a
  // record that holds no options yet takes them all when the page is left.
  void SaveChanges(bool leaving);
  bool take(bool leaving);
  ZanProject* record() const;

  CQorn5PropertySheet* sheet_;
  Values v_;
  Values loaded_;  // as the page showed the project when it read it
  bool dbMoisture_ = false, dbGlazing_ = false, natVent_ = false;
  QDateEdit* first_;
  QDateEdit* last_;
  QCheckBox *optimized_, *sundist_, *moisture_, *glazing_, *mzm_, *longwaveSky_, *longwave_, *latentHeat_,
      *coldBridge_, *regts_;
  QLineEdit *timeSteps_, *layerThick_;
  QComboBox* sunrad_;
  QCheckBox *logWeather_, *logZones_, *logConst_, *logWindoors_;
  QLineEdit* tlim_[4];
  QCheckBox *tableDynamic_, *weatherFile_;
  bool initialised_ = false;
};

// ---- Moisture ----------------------------------------------------------------------------
// The initial moisture state of the constructions: defaults, values layer by layer, and which
// constructions the log keeps. Everything but the four defaults goes into the model at once.
class CMoisturePage : public vui::PropertyPage, public ShownValues {
  Q_OBJECT
 public:
  explicit CMoisturePage(CQorn5PropertySheet* sheet);
  ~CMoisturePage() override;

  void onInitPage() override;
  bool onSetActive() override;
  bool onKillActive() override;
  // The four defaults into the model's moisture record.
  bool commit() override;
  void dropModel() override;
  void showModel(bool renewed) override;

  void OnInvertCheck();
  void OnUseDefault();
  void OnSwitch();
  // The layer value of `row` typed as `text` (what ending an edit does).
  void EditLayer(int row, const QString& text);

  QListWidget* constructions() const { return list_; }
  QTreeWidget* layers() const { return layers_; }
  ConstList* current() const { return current_; }
  // The model's moisture record, made when it has none.
  MoistInit* record() { return record(true); }

 private:
  void fillConstructions();
  void fillLayers(Construction* c);
  void selectionChanged();
  void checkChanged(QListWidgetItem* item);
  bool traced() const;
  Construction* constructionOf(const QListWidgetItem* item) const;
  // The model's moisture record; made only for a change the user makes.
  MoistInit* record(bool make);
  void takeDefaults();
  void refill();
  std::array<QLineEdit*, 4> defaultEdits() const;
  bool typed(std::size_t i) const;
  bool typed() const;

  CQorn5PropertySheet* sheet_;
  MoistInit* init_ = nullptr;
  ConstList* current_ = nullptr;
  double rh_ = 80, t_ = 20, firstLay_ = 25, expansion_ = 1.5;
  // The four defaults as the model holds them (read from it, or written into it by the page).
  std::array<double, 4> taken_{80, 20, 25, 1.5};
  bool filling_ = false;
  QLabel *hint_, *type_;
  QListWidget* list_;
  QTreeWidget* layers_;
  QPushButton *invert_, *useDefault_;
  QCheckBox* switch_;
  QLineEdit *rhEdit_, *tEdit_, *firstEdit_, *factorEdit_;

 protected:
  void exchange(vui::DataExchange& dx) override;
};

// ---- Pack calculation --------------------------------------------------------------------
// The outside program's result windows of the cooling and heat-pump systems.
class CPackcalcPage : public vui::PropertyPage {
  Q_OBJECT
 public:
  explicit CPackcalcPage(CQorn5PropertySheet* sheet);
  bool onSetActive() override;

 private:
  QLabel* prompt_;
  QPushButton *cooling_, *heatPump_;
};

// ---- Simulation --------------------------------------------------------------------------
class CSimulationPage : public vui::PropertyPage, public Qorn5Dialog {
  Q_OBJECT
 public:
  explicit CSimulationPage(CQorn5PropertySheet* sheet);
  ~CSimulationPage() override;

  void onInitPage() override;
  bool onSetActive() override;

  // Start (checkOnly false) and Check (true): the whole run road; returns when the run ended.
  void Run(bool checkOnly);
  void OnStop();
  void OnSaveLogAs();
  void Layout(int width, bool keep);
  // The model the last run was built from goes: the engine's building of that run, which
  // points into it, goes first.
  void ForgetRun();

  // Qorn5Dialog: the engine wrote the time text.
  void UpdateData(bool save) override;

  qorn5& engine() { return engine_; }
  qorn5ui::CSimulationView* liveView() const { return view_; }
  QProgressBar* progressBar() const { return progress_; }
  QString statusText() const;
  QString timeText() const;
  // What the last run gave: true when every asked day was simulated.
  bool lastRunComplete() const { return lastComplete_; }

 private:
  class Progress;
  void setRunning(bool running);

  CQorn5PropertySheet* sheet_;
  qorn5 engine_;
  std::unique_ptr<Progress> progressAdapter_;
  std::string time_;
  QLabel* status_;
  QLabel* timeLabel_;
  QProgressBar* progress_;
  qorn5ui::CSimulationView* view_;
  QPushButton *start_, *check_, *stop_, *saveLog_;
  bool lastComplete_ = false;
};

// ---- Parameter lists ---------------------------------------------------------------------
class CParamPage : public vui::PropertyPage, public ShownValues {
  Q_OBJECT
 public:
  explicit CParamPage(CQorn5PropertySheet* sheet);
  ~CParamPage() override;

  bool onSetActive() override;
  bool onKillActive() override;

  void OnNew();
  void OnCopy();
  void OnDelete();
  // "Open New Model": the parameters of another log in the same folder.
  void OnImport();
  bool Import(const std::string& path);
  // Stores the chosen parameters (in the order shown) into the current list.
  void StoreCurrent();
  // While shown: a name being typed and the chosen parameters go into the project.
  bool commit() override;
  void dropModel() override;
  void showModel(bool renewed) override;
  Params* current() const { return current_; }
  const QString& rememberedName() const { return remembered_; }
  ParmList& offered() { return offered_; }

 private:
  void fillNames(bool byRemembered);
  void loadCurrent(bool clear);
  void fillGroups(const QString& reselect = {});
  void fillChecks();
  void fillChosen();
  void toggled(QListWidgetItem* item);
  void finishRename();
  void enableControls();
  void takeList(int index);
  void fill();
  STEPaggr* takeLists(bool make);

  CQorn5PropertySheet* sheet_;
  ParmList offered_;
  Params* current_ = nullptr;
  STEPaggr* lists_ = nullptr;
  QString remembered_;
  int renameIndex_ = -1;
  bool active_ = false;
  bool filling_ = false;
  QComboBox *groups_, *category_, *names_;
  QListWidget *checks_, *chosen_;
  QPushButton *new_, *copy_, *delete_, *import_;
};

// ---- Hourly tables -----------------------------------------------------------------------
class CTablePage : public vui::PropertyPage, public ShownValues {
  Q_OBJECT
 public:
  explicit CTablePage(CQorn5PropertySheet* sheet);
  ~CTablePage() override;

  bool onSetActive() override;
  bool onKillActive() override;
  bool commit() override { return true; }  // nothing of the page goes into the project
  void dropModel() override;
  void showModel(bool renewed) override;

  void Show(bool forced);
  void Step(bool next);
  void OnGraph();
  CGraph* graph() const { return graph_; }
  // Writes the values of the current period as text (the view's table export).
  void Export(std::ostream& out);

  qorn5ui::CResGrid* grid() const { return grid_; }
  TimeDefinition* timeFilter() const;
  bool autoUpdate = true;

 private:
  void fillFilters();
  void filterChosen();
  void dateChosen();

  CQorn5PropertySheet* sheet_;
  std::string filterName_;  // the time filter's name (model text); empty: none
  int period_ = 0, type_ = 0;
  QComboBox *periodBox_, *typeBox_, *filterBox_;
  QPushButton *previous_, *next_, *graphButton_, *apply_;
  QDateEdit* date_;
  qorn5ui::CResGrid* grid_;
  QLabel* damage_;  // what the hourly log lacks; hidden when it is whole
  CGraph* graph_ = nullptr;
  bool filling_ = false;
  void refreshGraph();
};

}  // namespace vexo

#pragma once
// The engine's front: the façade a host fills and runs, the engine settings kept in the
// host's profile, and the small host interfaces the run reports to (progress bar, dialog
// data, live view). None of them needs a window: without them the run is silent.
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/messages.h"
#include "qorn5/api.h"

class Params;
class SimBuilding;
class ZanTotalModel;

// Progress bar of the host (range, position, step).
struct QORN5_API Qorn5Progress {
  virtual ~Qorn5Progress() = default;
  virtual void SetRange(int lower, int upper) = 0;
  virtual void SetPos(int pos) = 0;
  virtual void SetStep(int step) = 0;
  virtual void StepIt() = 0;
};

// Window whose controls show the remaining time: pushes its data to its controls.
struct QORN5_API Qorn5Dialog {
  virtual ~Qorn5Dialog() = default;
  virtual void UpdateData(bool save) = 0;
};

// Live temperature graph of a run.
struct QORN5_API Qorn5LiveView {
  virtual ~Qorn5LiveView() = default;
  virtual void Setup(int mode, bool keep) = 0;
  // A trace bound to a value the engine keeps current during the run.
  virtual void AddTrace(const char* name, const double* value) = 0;
  // Start of a new month (day 1-31, month 1-12, calendar year).
  virtual void InitTemp(int day, int month, int year) = 0;
  // Draws the next segment; `days` is the simulated time since the last one.
  virtual void DrawSegment(double days) = 0;
};

// Engine settings: initial state of constructions, the pre-run limit and the settings of the
// natural-ventilation plug-in. A plain record.
class QORN5_API Qorn5Default {
 public:
  Qorn5Default();

  void GetDefQorn5();  // DefTemp, DefMoist, MaxIter
  void GetDefNv();     // the fourteen natural-ventilation values
  // Reads (writes) all seventeen values from (to) the host's profile; numbers in the "C" form.
  void Get();
  void Save() const;

  double GetDefTemp() const { return DefTemp; }
  void SetDefTemp(double v) { DefTemp = v; }
  double GetDefMoist() const { return DefMoist; }
  void SetDefMoist(double v) { DefMoist = v; }
  int GetMaxIter() const { return MaxIter; }
  void SetMaxIter(int v) { MaxIter = v; }
  double GetMaxRoofSlope() const { return MaxRoofSlope; }
  void SetMaxRoofSlope(double v) { MaxRoofSlope = v; }
  double GetMinInletVelocity() const { return MinInletVelocity; }
  void SetMinInletVelocity(double v) { MinInletVelocity = v; }
  double GetMinOpeningFrac() const { return MinOpeningFrac; }
  void SetMinOpeningFrac(double v) { MinOpeningFrac = v; }
  int GetOpenFrac() const { return OpenFrac; }
  void SetOpenFrac(int v) { OpenFrac = v; }
  double GetMinRoofDist() const { return MinRoofDist; }
  void SetMinRoofDist(double v) { MinRoofDist = v; }
  double GetKsa() const { return Ksa; }
  void SetKsa(double v) { Ksa = v; }
  double GetAngle() const { return Angle; }
  void SetAngle(double v) { Angle = v; }
  int GetAlamdari() const { return Alamdari; }
  void SetAlamdari(int v) { Alamdari = v; }
  int GetFisher() const { return Fisher; }
  void SetFisher(int v) { Fisher = v; }
  double GetMaxDif() const { return MaxDif; }
  void SetMaxDif(double v) { MaxDif = v; }
  int GetMaxSolveIter() const { return MaxSolveIter; }
  void SetMaxSolveIter(int v) { MaxSolveIter = v; }
  int GetAdditionalReg() const { return AdditionalReg; }
  void SetAdditionalReg(int v) { AdditionalReg = v; }
  double GetTempDif() const { return TempDif; }
  void SetTempDif(double v) { TempDif = v; }
  int GetMaxVbIter() const { return MaxVbIter; }
  void SetMaxVbIter(int v) { MaxVbIter = v; }

  double DefTemp = 20;
  double DefMoist = 0.5;
  int MaxIter = 16;
  double MaxRoofSlope = 5;
  double MinInletVelocity = 0.05;
  double MinOpeningFrac = 0.75;
  int OpenFrac = 10;
  double MinRoofDist = 0.2;
  double Ksa = 1.5;
  double Angle = 33;
  int Alamdari = 0;
  int Fisher = 0;
  double MaxDif = 0.01;
  int MaxSolveIter = 32;
  int AdditionalReg = 2;
  double TempDif = 0.5;
  int MaxVbIter = 8;
};

// The line a run gives for an output parameter of a list that matches no output of the run
// (its name and its list's name fill the two %s), and whether a line is one.
inline constexpr const char* kOutputMatchesNothing =
    "Output parameter '%s' of the list '%s' matches no output of this run (no such parameter of a zone, face or "
    "window, or another unit); it is left out";
QORN5_API bool IsOutputMatchesNothingLine(const char* text);

// The profile the engine settings live in: HKCU\Software\<maker>\<application>. Every host
// names its own at start-up ("Kelvara", "ZanView" until then).
QORN5_API void Qorn5SetProfile(const std::string& maker, const std::string& application);
QORN5_API std::string Qorn5ProfileApplication();

// Back to the session's start: the time-step question is asked again and the recommended
// number is used once the user has chosen to.
QORN5_API void Qorn5ResetSession();

// The engine façade: the host fills the fields, calls Simulation and may call Stop from a
// handler of its own windows while the run pumps messages. Owns the building of the last run.
class QORN5_API qorn5 {
 public:
  qorn5();
  ~qorn5();
  qorn5(const qorn5&) = delete;
  qorn5& operator=(const qorn5&) = delete;

  // One run of the model's current building; true when every asked day was simulated and
  // its records written.
  bool Simulation();
  // Asks the run to stop: read once per simulated day (pre-run: per simulated hour).
  void Stop();

  // Converts a text weather file described by a definition file (".wdf") into a binary
  // weather file; false with a message when the conversion stopped (no file is left).
  static bool ConvertTry(std::string_view definitionPath, plat::WindowHandle window = 0);
  // The model as the older engine's input text (".qo3") and as zone geometry text (".geo");
  // both build this façade's building first. True when the whole text was written.
  bool DoSaveQo3(std::ostream& out, const std::string& project);
  bool DoSaveGeometry(std::ostream& out, const std::string& project);

  SimBuilding* building = nullptr;  // owned
  ZanTotalModel* model = nullptr;   // not owned
  Qorn5Progress* progress = nullptr;
  Qorn5Dialog* dialog = nullptr;
  std::string* remainingText = nullptr;
  Qorn5LiveView* view = nullptr;
  int firstYear = 2001;
  int extraYears = 0;
  int firstDay = 1;
  int lastDay = 365;
  int timeSteps = 2;
  int sunradModel = 0;  // 0 Petersen, 1 Muneer, 2 Lund, 3 Perez
  double layerThick = 0.05;
  double Tlim0 = 21, Tlim1 = 24, Tlim2 = 26, Tlim3 = 20;
  int optimized = 1;
  int longwave = 0;
  int longwaveSky = 0;
  int latentHeat = 0;
  int sundist = 0;
  int glazing = 0;
  int coldBridge = 0;
  int mzm = 0;
  int mzm2 = 0;
  int newWeatherFile = 0;
  int logCategories = 15;
  int moisture = 0;
  bool checkOnly = false;
  // No one is there to answer (a runner): a recommended number of time steps up to 255 is
  // taken and said in a log line, a larger one fails the run, as under a log callback.
  bool unattended = false;
  Qorn5Default defaults;
  // Output selections of the model checked before the period runs: each name that matches no
  // parameter of the run's log is a warning naming it and its selection. With
  // `outputsRequired`, a selection that asks for names and matches none of them stops the run
  // before the period, and `outputsMatchNothing` tells so afterwards.
  std::vector<Params*> outputLists;
  bool outputsRequired = false;
  bool outputsMatchNothing = false;
  // The last Simulation stopped on a fault of the model named before the period (a window or
  // door that cannot be set up, a set point no control holds): the project must change.
  bool modelNotReady = false;
  // Why the last Simulation returned false: the first message of the stage that stopped it
  // (Windows-1252, may span lines); empty after a success, a user stop or a check-only run.
  std::string failure;
};

// "Remaining 2 mins 5 secs" and the like: the remaining and elapsed time texts of a run.
QORN5_API void FormatDuration(std::string& text, const char* prefix, int seconds);
// "Simulation time 12.34 secs" (to the hundredth below a minute, else as FormatDuration), with
// the user's decimal mark: the text a run or a batch of runs ends with.
QORN5_API std::string SimulationTimeText(double seconds);

#pragma once
// Binding to the outside pack-calculation package for central refrigeration plants and heat
// pumps. The package does not exist on this platform: the binding reports it as not installed
// and never loads anything. The file names beside the project and the hourly profile file are
// kept, so that the run control and the editors behave as they do without the package.
#include <cstdio>
#include <string>

#include "zanmdl/api.h"

class ZANMDL_API PackCalc {
 public:
  PackCalc();
  ~PackCalc();  // Exit()
  // One process-wide object holding an open file: not copyable.
  PackCalc(const PackCalc&) = delete;
  PackCalc& operator=(const PackCalc&) = delete;

  // Extensions of the files beside the project file.
  static constexpr const char* kCoolingExt = ".packpr";
  static constexpr const char* kHeatPumpExt = ".packhp";
  static constexpr const char* kProfileExt = ".packprof";
  static constexpr const char* kProfileHeader = "Month\tDay\tHour\tHeatPump, W\tCooling, W\n";
  static constexpr const char* kNotInstalled = "PackCalc is not installed.";

  bool IsInstalled() const { return installed_; }
  bool IsActive() const { return library_ != nullptr; }
  bool IsCoolingActive() const { return IsActive() && coolingId_ >= 0; }
  bool IsHeatPumpActive() const { return IsActive() && heatPumpId_ >= 0; }
  bool Cooling() const { return cooling_; }
  bool HeatPump() const { return heatPump_; }
  void ActivateCooling(bool on) { cooling_ = on; }
  void ActivateHeatPump(bool on) { heatPump_ = on; }
  int CoolingId() const { return coolingId_; }
  int HeatPumpId() const { return heatPumpId_; }
  const std::string& CoolingFile() const { return coolingFile_; }
  const std::string& HeatPumpFile() const { return heatPumpFile_; }

  bool Setup();  // false: the package is not installed here
  void Exit();   // closes the profile file and clears the binding; harmless when repeated

  // Plant operations: calls into the package, so nothing happens while it is not bound.
  void GetCoolingId(const char* name);
  void GetHeatPumpId(const char* name);
  void DefineRefrigSystem(double a, double b, double c);
  void DefineHeatPumpSystem(double a, double b, double c);
  void SetRefrigSystemParams(double a, double b, double c);
  void SetHeatPumpSystemParams(double a, double b, double c);
  void ShowRefrigSystem();
  void ShowHeatPumpSystem();
  void ShowCoolingResults();
  void ShowHeatPumpResults();
  short LoadCoolingSystem(const char* file);
  short LoadHeatPumpSystem(const char* file);
  void SaveCoolingSystem(const char* file);
  void SaveCoolingSystem();  // under the stored file name; nothing when it is empty
  void SaveHeatPumpSystem(const char* file);
  void SaveHeatPumpSystem();
  void InitCoolingSimulation(int firstMonth, int lastMonth);
  void InitHeatPumpSimulation(int firstMonth, int lastMonth);
  void SimRefrigSystem(double a, double b, double c, double load, int year, int month, int day, int hour,
                       double* r1, double* r2, double* r3);
  void SimHeatPumpSystem(double a, double b, double load, int year, int month, int day, int hour, double* r1,
                         double* r2);

  // The plant file beside the project (".packpr" for cooling, ".packhp" otherwise), also kept
  // as the plant's file name. True when the file exists and can be read and written.
  bool GetFileName(const char* modelPath, std::string& out, bool cooling);
  // Replaces the ".packprof" file beside the project and writes its header line.
  bool OpenProfile(const char* modelPath);
  // One line of the open profile file; nothing when none is open.
  void Profile(int month, int day, int hour, double heatPumpW, double coolingW);
  bool IsProfileOpen() const { return profile_ != nullptr; }

  // The package's own dialogs; nothing while it is not installed.
  void ShowCoolingDlg(const char* modelPath);
  void ShowHeatPumpDlg(const char* modelPath);

  // The file beside `modelPath` with the extension `ext` (the path's own separators kept).
  static std::string BesideModel(const char* modelPath, const char* ext);

 private:
  bool CheckExist();
  void Clean();

  void* library_ = nullptr;
  bool installed_ = false;
  bool cooling_ = false;
  bool heatPump_ = false;
  int coolingId_ = -1;
  int heatPumpId_ = -1;
  std::FILE* profile_ = nullptr;
  std::string coolingFile_;
  std::string heatPumpFile_;
};

// The binding object of the process, shared by the model, the engine and the editors.
ZANMDL_API extern PackCalc pCalc;

// Pack-calculation binding: permanently "not installed" on this platform. Loading a library
// named by a user-writable setting and calling it by ordinal is exactly what we do not do, so
// nothing is ever loaded; the file names and the hourly profile stay as the callers expect.
#include "zanmdl/pack_calc.h"

#include <filesystem>
#include <system_error>

#include "platform/text.h"

// Provides a single global plant-calculation object. Its constructor clears all state and sets
// installed_ from CheckExist, which returns false, so Setup fails and every plant call is a stub.
// File bookkeeping still works: the cooling and heat-pump file names are built beside the model
// file and remembered, and an hourly profile file can be written one tab-separated line per call.
// Exit, which the destructor also runs, closes an open profile and resets the state.
PackCalc pCalc;

PackCalc::PackCalc() {
  Clean();
  installed_ = CheckExist();
}

PackCalc::~PackCalc() { Exit(); }

bool PackCalc::CheckExist() { return false; }

void PackCalc::Clean() {
  library_ = nullptr;
  profile_ = nullptr;
  cooling_ = heatPump_ = false;
  // An id of -1 means no system has been obtained.
  coolingId_ = heatPumpId_ = -1;
  coolingFile_.clear();
  heatPumpFile_.clear();
}

bool PackCalc::Setup() {
  if (!installed_) return false;
  return false;  // no package library exists for this platform
}

void PackCalc::Exit() {
  library_ = nullptr;
  // The profile is closed before Clean, which only sets the handle to null.
  if (profile_) std::fclose(profile_);
  Clean();
}

// Without a bound library every plant call is a no-op.
void PackCalc::GetCoolingId(const char*) {
  // The flags are set only when IsActive allows it.
  if (!IsActive()) return;
  cooling_ = true;
}
void PackCalc::GetHeatPumpId(const char*) {
  if (!IsActive()) return;
  heatPump_ = true;
}
void PackCalc::DefineRefrigSystem(double, double, double) {}
void PackCalc::DefineHeatPumpSystem(double, double, double) {}
void PackCalc::SetRefrigSystemParams(double, double, double) {}
void PackCalc::SetHeatPumpSystemParams(double, double, double) {}
void PackCalc::ShowRefrigSystem() {}
void PackCalc::ShowHeatPumpSystem() {}
void PackCalc::ShowCoolingResults() {}
void PackCalc::ShowHeatPumpResults() {}

short PackCalc::LoadCoolingSystem(const char* file) {
  // A null name is stored as empty, and the no-argument SaveCoolingSystem then skips the save.
  coolingFile_ = file ? file : "";
  return 0;
}
short PackCalc::LoadHeatPumpSystem(const char* file) {
  heatPumpFile_ = file ? file : "";
  return 0;
}
void PackCalc::SaveCoolingSystem(const char*) {}
void PackCalc::SaveCoolingSystem() {
  if (!coolingFile_.empty()) SaveCoolingSystem(coolingFile_.c_str());
}
void PackCalc::SaveHeatPumpSystem(const char*) {}
void PackCalc::SaveHeatPumpSystem() {
  if (!heatPumpFile_.empty()) SaveHeatPumpSystem(heatPumpFile_.c_str());
}
void PackCalc::InitCoolingSimulation(int, int) {}
void PackCalc::InitHeatPumpSimulation(int, int) {}
void PackCalc::SimRefrigSystem(double, double, double, double, int, int, int, int, double*, double*, double*) {}
void PackCalc::SimHeatPumpSystem(double, double, double, int, int, int, int, double*, double*) {}

std::string PackCalc::BesideModel(const char* modelPath, const char* ext) {
  plat::PathParts parts = plat::SplitPath(modelPath ? modelPath : "");
  // The model's folder and base name from SplitPath, with ext appended; a null path is treated as
  // empty.
  return parts.folder + parts.name + ext;
}

bool PackCalc::GetFileName(const char* modelPath, std::string& out, bool cooling) {
  out = BesideModel(modelPath, cooling ? kCoolingExt : kHeatPumpExt);
  (cooling ? coolingFile_ : heatPumpFile_) = out;
  std::error_code ec;
  auto path = plat::PathFromText(out);
  // True only for a regular file that opens for both reading and writing; the handle is closed at
  // once.
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::FILE* f = std::fopen(path.c_str(), "r+b");  // readable and writable
  if (!f) return false;
  std::fclose(f);
  return true;
}

bool PackCalc::OpenProfile(const char* modelPath) {
  // An earlier profile is closed first, so opening a new one keeps only one handle open. Mode "w"
  // truncates an existing profile.
  if (profile_) {
    std::fclose(profile_);
    profile_ = nullptr;
  }
  auto path = plat::PathFromText(BesideModel(modelPath, kProfileExt));
  profile_ = std::fopen(path.c_str(), "w");
  if (!profile_) return false;
  std::fputs(kProfileHeader, profile_);
  return true;
}

void PackCalc::Profile(int month, int day, int hour, double heatPumpW, double coolingW) {
  if (!profile_) return;
  std::string line = plat::Format("%d\t%d\t%d\t%lg\t%lg\n", month, day, hour, heatPumpW, coolingW);
  std::fputs(line.c_str(), profile_);
}

void PackCalc::ShowCoolingDlg(const char*) {
  if (!installed_) return;
}
void PackCalc::ShowHeatPumpDlg(const char*) {
  if (!installed_) return;
}

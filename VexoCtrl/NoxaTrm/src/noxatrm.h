#pragma once
// Thermostat controllers for water-based floor heating: the class identities, the settings
// every controller of the module shares and the control law.
#include <string>
#include <string_view>

#include "platform/com.h"

struct HtCtrlContext;

namespace noxatrm {

// {6E42F189-9FA7-11D6-BF9D-00104B7E4109}
inline constexpr plat::CLSID CLSID_VexoBaseCtrl{
    0x6E42F189, 0x9FA7, 0x11D6, {0xBF, 0x9D, 0x00, 0x10, 0x4B, 0x7E, 0x41, 0x09}};
// {6E42F188-9FA7-11D6-BF9D-00104B7E4109}
inline constexpr plat::IID DIID_VexoBaseCtrl{
    0x6E42F188, 0x9FA7, 0x11D6, {0xBF, 0x9D, 0x00, 0x10, 0x4B, 0x7E, 0x41, 0x09}};
// {FC8B3D52-AAA8-11D6-BFAD-00104B7E4109}
inline constexpr plat::CLSID CLSID_NoxaCtrl{
    0xFC8B3D52, 0xAAA8, 0x11D6, {0xBF, 0xAD, 0x00, 0x10, 0x4B, 0x7E, 0x41, 0x09}};
// {FC8B3D51-AAA8-11D6-BFAD-00104B7E4109}
inline constexpr plat::IID DIID_NoxaCtrl{
    0xFC8B3D51, 0xAAA8, 0x11D6, {0xBF, 0xAD, 0x00, 0x10, 0x4B, 0x7E, 0x41, 0x09}};

inline constexpr std::string_view kBaseCtrlProgId = "BaseCtrl.VexoBaseCtrl";
inline constexpr std::string_view kNoxaCtrlProgId = "NoxaTrm.NoxaCtrl";
inline constexpr std::string_view kControllerName = "NoxaCtrl";

// Settings of the controllers, HKEY_CURRENT_USER\<this path>, whatever program hosts them.
inline constexpr std::string_view kListPath = "Software\\Kelvara\\ZanView\\FloorHtCtrl";
inline constexpr std::string_view kSettingsPath = "Software\\Kelvara\\ZanView\\FloorHtCtrl\\NoxaTrm.NoxaCtrl";
inline constexpr std::string_view kIdValue = "Id";
inline constexpr std::string_view kResistValue = "Resist";
inline constexpr double kDefaultResist = 0.1;  // m2K/W

// Every call reads the store anew; a missing key or value reads as empty.
std::string ReadControllerText(std::string_view name);
// Empty text: `fallback`; else its number (decimal point or comma; no number reads as 0).
double ReadControllerNumber(std::string_view name, double fallback);
bool WriteControllerText(std::string_view name, std::string_view text);
// Six decimals, always with a decimal point.
bool WriteControllerNumber(std::string_view name, double value);

// Heat to deliver in the step, W.
double HeatOutput(const HtCtrlContext& c);

}  // namespace noxatrm

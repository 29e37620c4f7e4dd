/*
 * Stores program settings as integers in one named profile. Each Setting maps through a fixed
 * table to a section, key and default, and every read and write looks up its row and goes through
 * the shared profile object. Fractional values are kept as thousandths.
 */
#include "editor/program_settings.h"

#include <iterator>

#include "platform/settings.h"

namespace vexo {
namespace {

// Lookups scan this table in order and the first matching row wins, so each Setting should appear
// once.
constexpr SettingKey kKeys[] = {
    {Setting::RecentFiles, "Settings", "Recent Files", 4},
    {Setting::OpenRecentFile, "Settings", "Open Recent File", 0},
    {Setting::ShowSplash, "Settings", "Show Splash", 1},
    {Setting::HideRooms, "Settings", "Hide Rooms", 0},
    {Setting::HideInnerShell, "Settings", "Hide Inner Shell", 0},
    {Setting::AutoCheckUpdate, "Settings", "Auto Check Update", 0},
    {Setting::FloatToolbar, "Settings", "FloatToolbar", 0},
    {Setting::MdacWarning, "Settings", "MdacWarning", 1},
    {Setting::Grid, "ViewSettings", "Grid", 1000},
    {Setting::Scale, "ViewSettings", "Scale", 100000},
    {Setting::Snap, "ViewSettings", "Snap", 100},
    {Setting::Move, "ViewSettings", "Move", 5000},
    {Setting::ZoomFactor, "ViewSettings", "ZoomFactor", 1300},
    {Setting::UndoLevels, "ViewSettings", "UndoLevels", 3},
    {Setting::Error, "ViewSettings", "Error", 0},
    {Setting::AutoFaceside, "ViewSettings", "AutoFaceside", 1},
    {Setting::LocalUndo, "ViewSettings", "LocalUndo", 0},
    {Setting::F1EnglishHelp, "ViewSettings", "F1EnglishHelp", 0},
    {Setting::AutoUpdateView, "ViewSettings", "AutoUpdateView", 1},
    {Setting::DefaultCx, "ViewSettings", "DefaultCx", 0},
    {Setting::DefaultCy, "ViewSettings", "DefaultCy", 0},
};

const plat::Profile& Program() {
  // Built on first use and shared by every read and write.
  static const plat::Profile profile("Kelvara", "ZanView");
  return profile;
}

}  // namespace

const SettingKey& KeyOf(Setting setting) {
  for (const SettingKey& k : kKeys)
    if (k.setting == setting) return k;
  return kKeys[0];  // every enumerator has its row
}

int ReadSetting(Setting setting) {
  const SettingKey& k = KeyOf(setting);
  return static_cast<int>(Program().GetProfileInt(k.section, k.key, k.fallback));
}

void WriteSetting(Setting setting, int value) {
  const SettingKey& k = KeyOf(setting);
  Program().WriteProfileInt(k.section, k.key, value);
}

double ReadThousandths(Setting setting) { return static_cast<unsigned>(ReadSetting(setting)) / 1000.0; }

// Scaling is followed by truncation toward zero, so 1.2345 is stored as 1234.
void WriteThousandths(Setting setting, double value) { WriteSetting(setting, static_cast<int>(value * 1000.0)); }

}  // namespace vexo

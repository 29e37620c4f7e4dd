#pragma once
// The main program's own settings: every key of its "Settings" and "ViewSettings" sections, with
// the section it lives in and the value it has when nothing is stored. The frame, the
// application, the document and the Options dialog read and write them through this table
// only, so a value written by one is the value the others read.
#include <string>

namespace vexo {

enum class Setting {
  // "Settings"
  RecentFiles,      // entries of the recent-file list, 4 to 16
  OpenRecentFile,   // 1 opens the first recent project at start-up
  ShowSplash,       // 1 shows the start-up picture while the program starts
  HideRooms,        // plan panes: every room hidden when they are made
  HideInnerShell,   // plan panes: no inner shells drawn
  AutoCheckUpdate,  // 1 checks for a newer version at start-up
  FloatToolbar,     // 1: the tool bar may be torn off and docked at any side
  MdacWarning,      // 0 suppresses the data-access warning
  // "ViewSettings"
  Grid,             // these five are stored as the value x 1000
  Scale,
  Snap,
  Move,
  ZoomFactor,
  UndoLevels,       // depth of the undo ring, 0 switches undo off
  Error,            // each read error of a project shown as it is met
  AutoFaceside,     // new constructions orient their finishes
  LocalUndo,        // undo files in the temporary folder
  F1EnglishHelp,    // help in English, else Danish
  AutoUpdateView,   // the model set up again after a change made outside the editor
  DefaultCx,        // offset of the "Defaults" sheet from the frame
  DefaultCy,
};

struct SettingKey {
  Setting setting;
  const char* section;
  const char* key;
  int fallback;  // the value when nothing is stored
};

const SettingKey& KeyOf(Setting setting);
int ReadSetting(Setting setting);
void WriteSetting(Setting setting, int value);
// The settings stored as a value x 1000 (grid, scale, ...), read back as an unsigned number.
double ReadThousandths(Setting setting);
void WriteThousandths(Setting setting, double value);

}  // namespace vexo

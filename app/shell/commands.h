#pragma once
// The main program's commands: number, caption, shortcut and glyph, in one table.
#include <QKeySequence>

#include <span>

namespace vexo {

enum Command : int {
  ID_FILE_NEW = 57600, ID_FILE_OPEN = 57601, ID_FILE_SAVE = 57603, ID_FILE_SAVE_AS = 57604,
  ID_FILE_PRINT_SETUP = 57606, ID_APP_EXIT = 57665, ID_FILE_BROWSE = 32960, ID_FILE_RECOVER = 32900,
  ID_DB_CHANGE = 32891, ID_DB_DEFAULT = 32901, ID_FILE_COPY_PROJECT = 32930, ID_FILE_MAIL_PROJECT = 32948,
  ID_EDIT_UNDO = 57643, ID_EDIT_REDO = 57644, ID_EDIT_CUT = 57635, ID_EDIT_COPY = 57634,
  ID_EDIT_PASTE = 57637, ID_EDIT_FIND = 57636, ID_EDIT_PROPERTIES = 32995, ID_EDIT_DEFAULTS = 32836, ID_INSERT_PROJECT = 32903, ID_CLEAN_MODEL = 32878,
  ID_VIEW_TOOLBAR = 59392, ID_VIEW_STATUS_BAR = 59393, ID_EXPAND_TREE = 32843, ID_COLLAPSE_TREE = 32844,
  ID_SHOW_PLANS = 32879, ID_SHOW_SUN = 32880, ID_SHOW_SIMULATION = 32886, ID_UPDATE_VIEW = 32773,
  ID_ZOOM_IN = 32771, ID_ZOOM_OUT = 32772, ID_EXPAND_VIEW = 32876, ID_COLLAPSE_VIEW = 32877,
  ID_VIEWPOINT_LEFT = 32872, ID_VIEWPOINT_DOWN = 32873, ID_VIEWPOINT_UP = 32874, ID_VIEWPOINT_RIGHT = 32875,
  ID_OPEN_DATABASE = 32774, ID_MODEL_LIST = 32825, ID_DAYLIGHT = 32803, ID_RADIANCE_EXPORT = 32842, ID_ECORB = 32967,
  ID_APP_ABOUT = 57664, ID_ONLINE_HELP = 32986, ID_WEB_MAKER = 32838, ID_WEB_PRODUCT = 32939,
  ID_CHECK_UPDATE = 32940, ID_CLOCK_PANE = 32837,
  ID_HELP_DANISH = 32896, ID_HELP_ENGLISH = 32928, ID_HELP_TOPICS = 57667,
  ID_MAIL_SUPPORT = 32902, ID_MAIL_FORUM = 32932, ID_SUBSCRIBE_LIST = 32926, ID_SUBSCRIBE_NEWS = 32933,
  ID_DIRECTX_EXPORT = 32954, ID_MODEL_DOCUMENTATION = 32958, ID_CONSTRUCTION_DOCUMENTATION = 32985,
  ID_APP_SETUP = 32786, ID_REGISTER = 32804, ID_APP_FIRST = 32787, ID_APP_LAST = 32802,
  ID_FILE_MRU_FIRST = 57616, ID_FILE_MRU_LAST = 57631,
};

struct CommandRow {
  int id;
  const char* caption;   // menu text with its mnemonic
  const char* tip;       // tool tip and status-bar prompt
  const char* glyph;     // the project's icon, or null
  const char* theme;     // the desktop theme's icon for standard commands, or null
  QKeySequence::StandardKey key;
};

std::span<const CommandRow> CommandTable();
const CommandRow* FindCommand(int id);

// The tool bar, left to right; 0 is a separator.
std::span<const int> ToolBarLayout();

}  // namespace vexo

#pragma once
// The main program's commands: number, caption, shortcut and glyph, in one table.
#include <QKeySequence>

#include <span>

namespace vexo {

enum Command : int {
  ID_FILE_NEW = 57600, ID_FILE_OPEN = 57601, ID_FILE_SAVE = 57603, ID_FILE_SAVE_AS = 57604,
  ID_FILE_PRINT_SETUP = 57606, ID_FILE_PRINT = 57607, ID_FILE_PRINT_DIRECT = 57608, ID_FILE_PRINT_PREVIEW = 57609,
  ID_PRINTER_FONT = 32827, ID_APP_EXIT = 57665, ID_FILE_BROWSE = 32960, ID_FILE_RECOVER = 32900,
  ID_DB_CHANGE = 32891, ID_DB_DEFAULT = 32901, ID_FILE_COPY_PROJECT = 32930, ID_FILE_MAIL_PROJECT = 32948,
  ID_EDIT_UNDO = 57643, ID_EDIT_REDO = 57644, ID_EDIT_CUT = 57635, ID_EDIT_COPY = 57634,
  ID_EDIT_PASTE = 57637, ID_EDIT_FIND = 57636, ID_EDIT_PROPERTIES = 32995, ID_EDIT_DEFAULTS = 32836, ID_INSERT_PROJECT = 32903, ID_CLEAN_MODEL = 32878,
  ID_CLEAN_GEOMETRY = 32929, ID_CLEAN_ROOM = 32959,
  // The plan views' and the tree's editing commands, in the main menu too.
  ID_VIEW_OPTIONS = 32775, ID_ARRANGE_VIEWS = 32776, ID_ADD_ROOM_CMD = 32777, ID_ADD_BUILDING_CMD = 32778,
  ID_ADD_WINDOORS_CMD = 32779, ID_CLEAR_SELECTION = 32780, ID_ADD_FACE_CMD = 32781, ID_ADD_EDGE_CMD = 32782,
  ID_SPLIT_FACE_CMD = 32783, ID_SPLIT_EDGE_CMD = 32784, ID_DELETE = 32785, ID_ADD_OPENING_CMD = 32817,
  ID_AUTO_SCALE = 32841, ID_MOVE = 32871, ID_INSERT_WINDOOR_CMD = 32904, ID_ADD_PVARRAY_CMD = 32947,
  ID_SAVE_BITMAP = 32957, ID_TREE_UPDATE_CMD = 32846, ID_BUILDING_PROPERTY_CMD = 32945,
  ID_ELEMENT_PROPERTY_CMD = 32955, ID_MATERIAL_PROPERTY_CMD = 32956, ID_ROOM_PROPERTY_CMD = 32982,
  ID_ADD_REFPOINT_CMD = 32979, ID_INSERT_ZONE_CMD = 32943, ID_INSERT_DEFAULTS_CMD = 32944, ID_ADD_SITE_CMD = 32946,
  ID_VIEW_TOOLBAR = 59392, ID_VIEW_STATUS_BAR = 59393, ID_EXPAND_TREE = 32843, ID_COLLAPSE_TREE = 32844,
  ID_SHOW_PLANS = 32879, ID_SHOW_SUN = 32880, ID_SHOW_SIMULATION = 32886, ID_UPDATE_VIEW = 32773,
  ID_ZOOM_IN = 32771, ID_ZOOM_OUT = 32772, ID_EXPAND_VIEW = 32876, ID_COLLAPSE_VIEW = 32877,
  ID_VIEWPOINT_LEFT = 32872, ID_VIEWPOINT_DOWN = 32873, ID_VIEWPOINT_UP = 32874, ID_VIEWPOINT_RIGHT = 32875,
  ID_OPEN_DATABASE = 32774, ID_MODEL_LIST = 32825, ID_DAYLIGHT = 32803, ID_RADIANCE_EXPORT = 32842, ID_ECORB = 32967,
  ID_APP_ABOUT = 57664, ID_ONLINE_HELP = 32986, ID_WEB_MAKER = 32838, ID_WEB_PRODUCT = 32939,
  ID_CHECK_UPDATE = 32940, ID_CLOCK_PANE = 32837,
  ID_HELP_DANISH = 32896, ID_HELP_ENGLISH = 32928, ID_HELP_TOPICS = 57667,
  ID_MAIL_SUPPORT = 32902, ID_MAIL_FORUM = 32932, ID_SUBSCRIBE_LIST = 32926, ID_SUBSCRIBE_NEWS = 32933,
  ID_DIRECTX_EXPORT = 32954, ID_TARN10_EXPORT = 32973, ID_MODEL_DOCUMENTATION = 32958, ID_CONSTRUCTION_DOCUMENTATION = 32985,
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

// The keys of the plan views' context menu ("Add Building\tAlt+b"): Alt and a letter, run while
// a plan pane has the focus. In the model tree the keys of the commands on the current object
// (Move, Room, Windoors, Opening, Insert Windoor) work too. Elsewhere Alt and a letter opens the
// menu of that mnemonic.
struct PlanKey {
  Qt::Key key;
  int id;
};
std::span<const PlanKey> PlanKeys();
// The command of Alt+`key` in a plan pane or the tree, 0 when none.
int PlanKeyCommand(int key, Qt::KeyboardModifiers modifiers, bool inTree);

}  // namespace vexo

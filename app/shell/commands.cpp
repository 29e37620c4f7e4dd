/*
 * Keeps the main program's command catalogue in three constant tables and hands them out
 * read-only. The tables are each command's row of caption, tip, icons and standard key, the tool
 * bar's order, and the plan views' Alt-letter keys. The accessors return spans over arrays of
 * static storage, so a caller may keep a span for the whole run; the tables never change and no
 * other state is kept here. FindCommand and PlanKeyCommand search their tables front to back,
 * which costs little at about ninety rows and nine keys. A value added to Command has no caption,
 * tip or icon until a row for it is added to kCommands.
 */
#include "commands.h"

namespace vexo {
namespace {

// The key column's value for commands with no standard shortcut: a QKeySequence made from
// UnknownKey holds no keys.
constexpr auto kNone = QKeySequence::UnknownKey;

// One row per command, with fields in CommandRow's order: id, caption, tip, project glyph, theme
// icon and standard key. Most rows have a null glyph, and only the tool bar's commands have one.
// Captions ending in a tab and "Alt+letter" have kNone as their key: the text after the tab is
// only shown, and the key itself is looked up in kPlanKeys. Adding such a caption therefore needs
// a matching kPlanKeys entry.
const CommandRow kCommands[] = {
    {ID_FILE_NEW, "&New", "Create a new project", "new", "document-new", QKeySequence::New},
    {ID_FILE_OPEN, "&Open...", "Open a project", "open", "document-open", QKeySequence::Open},
    {ID_FILE_BROWSE, "&Browse...", "Look through projects before opening one", nullptr, nullptr, kNone},
    {ID_FILE_SAVE, "&Save", "Save the project", "save", "document-save", QKeySequence::Save},
    {ID_FILE_SAVE_AS, "Save &As...", "Save the project under a new name", nullptr, "document-save-as", QKeySequence::SaveAs},
    {ID_FILE_RECOVER, "&Recover...", "Open a snapshot kept for undo", nullptr, nullptr, kNone},
    {ID_DB_CHANGE, "&Change", "Choose the building components database of the project", nullptr, nullptr, kNone},
    {ID_DB_DEFAULT, "&Default", "Choose the default building components database", nullptr, nullptr, kNone},
    {ID_FILE_COPY_PROJECT, "Cop&y Project To...", "Copy the project with its database", nullptr, nullptr, kNone},
    {ID_FILE_MAIL_PROJECT, "&Mail Project To...", "Mail the project with its database", nullptr, nullptr, kNone},
    {ID_FILE_PRINT, "&Print...", "Print the active plan view, or the model list from the tree", nullptr, "document-print", QKeySequence::Print},
    {ID_FILE_PRINT_PREVIEW, "Print Pre&view", "Show how the print will look", nullptr, "document-print-preview", kNone},
    {ID_FILE_PRINT_DIRECT, "Print &Direct", "Print the active plan view without the print dialog", nullptr, nullptr, kNone},
    {ID_FILE_PRINT_SETUP, "Print Set&up...", "Choose the printer and its options", nullptr, nullptr, kNone},
    {ID_PRINTER_FONT, "Printer &Font...", "Choose the font of the model list's printout", nullptr, nullptr, kNone},
    {ID_APP_EXIT, "E&xit", "Quit Vexo", nullptr, "application-exit", QKeySequence::Quit},
    {ID_EDIT_UNDO, "&Undo", "Undo the last change", "undo", "edit-undo", QKeySequence::Undo},
    {ID_EDIT_REDO, "&Redo", "Redo the change undone", "redo", "edit-redo", QKeySequence::Redo},
    {ID_EDIT_CUT, "Cu&t", "Cut the selection", "cut", "edit-cut", QKeySequence::Cut},
    {ID_EDIT_COPY, "&Copy", "Copy the selection", "copy", "edit-copy", QKeySequence::Copy},
    {ID_EDIT_PASTE, "&Paste", "Paste", "paste", "edit-paste", QKeySequence::Paste},
    {ID_EDIT_FIND, "&Find...", "Find an item of the model tree", nullptr, "edit-find", QKeySequence::Find},
    {ID_EDIT_PROPERTIES, "P&roperties...", "Show the properties of the selected object", nullptr, "document-properties", kNone},
    {ID_EDIT_DEFAULTS, " &Default...", "The model's default elements, design values and description", nullptr, nullptr, kNone},
    {ID_INSERT_PROJECT, "&Project...", "Insert another project into this one", nullptr, nullptr, kNone},
    {ID_CLEAN_MODEL, "&Model", "Clean the model for unused objects", "clean", nullptr, kNone},
    {ID_CLEAN_GEOMETRY, "&Geometry", "Clean Model Geometry: merge near vertices, repair edges and faces", nullptr, nullptr, kNone},
    {ID_CLEAN_ROOM, "&Current Room", "Clean Room Geometry of the current room", nullptr, nullptr, kNone},
    {ID_DELETE, "&Delete", "Delete the current object", nullptr, "edit-delete", QKeySequence::Delete},
    {ID_ADD_BUILDING_CMD, "&Building\tAlt+B", "Add a building", nullptr, nullptr, kNone},
    {ID_ADD_ROOM_CMD, "&Room\tAlt+R", "Add a room on the current face", nullptr, nullptr, kNone},
    {ID_ADD_FACE_CMD, "&Face\tAlt+F", "Add a face from the selected edges", nullptr, nullptr, kNone},
    {ID_ADD_EDGE_CMD, "&Edge\tAlt+E", "Add an edge between the selected vertices", nullptr, nullptr, kNone},
    {ID_ADD_OPENING_CMD, "&Opening\tAlt+O", "Add openings in a wall", nullptr, nullptr, kNone},
    {ID_ADD_WINDOORS_CMD, "&Windoors\tAlt+W", "Add windows or doors in a wall", nullptr, nullptr, kNone},
    {ID_ADD_PVARRAY_CMD, "&PV Array", "Add a photovoltaic array on a face", nullptr, nullptr, kNone},
    {ID_ADD_SITE_CMD, "&Site", "Add a site to the selected building", nullptr, nullptr, kNone},
    {ID_ADD_REFPOINT_CMD, "Ref&Point", "Daylight reference points of the selected room", nullptr, nullptr, kNone},
    {ID_INSERT_WINDOOR_CMD, "&Windoor or Opening\tAlt+I", "Insert a windoor or an opening in the current face", nullptr, nullptr, kNone},
    {ID_INSERT_ZONE_CMD, "&Thermal Zone", "Insert a thermal zone in the selected building", nullptr, nullptr, kNone},
    {ID_INSERT_DEFAULTS_CMD, "&Defaults", "Give the selected building's elements and finishes the model's defaults", nullptr, nullptr, kNone},
    {ID_SPLIT_FACE_CMD, "Split &Face", "Split the current face along the selected edges", nullptr, nullptr, kNone},
    {ID_SPLIT_EDGE_CMD, "Split &Edge", "Split the selected edge", nullptr, nullptr, kNone},
    {ID_MOVE, "&Move\tAlt+M", "Move Building, Face or Windoor/Opening", nullptr, nullptr, kNone},
    {ID_CLEAR_SELECTION, "Clear &Selected\tAlt+C", "Clear the selected edges and vertices", nullptr, nullptr, kNone},
    {ID_VIEW_TOOLBAR, "&Toolbar", "Show or hide the tool bar", nullptr, nullptr, kNone},
    {ID_VIEW_STATUS_BAR, "&Status Bar", "Show or hide the status bar", nullptr, nullptr, kNone},
    {ID_EXPAND_TREE, "&Expand", "Open the selected branch of the model tree", "expand-tree", nullptr, kNone},
    {ID_COLLAPSE_TREE, "&Collapse", "Close the selected branch of the model tree", "collapse-tree", nullptr, kNone},
    {ID_TREE_UPDATE_CMD, "&Update", "Fill the model tree again and show the current object", nullptr, nullptr, kNone},
    {ID_BUILDING_PROPERTY_CMD, "&Building Property", "Properties of the selected building", nullptr, nullptr, kNone},
    {ID_ROOM_PROPERTY_CMD, "&Room Property", "Properties of the selected room", nullptr, nullptr, kNone},
    {ID_ELEMENT_PROPERTY_CMD, "Building &Element Property", "The selected building element in the components database", nullptr, nullptr, kNone},
    {ID_MATERIAL_PROPERTY_CMD, "Building &Material Property", "The selected material in the components database", nullptr, nullptr, kNone},
    {ID_VIEW_OPTIONS, "&Options...", "Scale, grid, snap, markers and model extents of the plan views", nullptr, nullptr, kNone},
    {ID_ARRANGE_VIEWS, "&Arrange Views", "Give the four plan panes equal shares", nullptr, nullptr, kNone},
    {ID_AUTO_SCALE, "&Auto Scale", "Fit the scale to the model and put the 3D viewpoint at its corners", nullptr, nullptr, kNone},
    {ID_SAVE_BITMAP, "Save 3D View as &Bitmap...", "Save the 3D pane as a bitmap file", nullptr, nullptr, kNone},
    {ID_SHOW_PLANS, "Show &Kestra", "The plan views", "plan-views", nullptr, kNone},
    {ID_SHOW_SUN, "Show &Ombrix", "The sun and shadow tool", "sun-shadow", nullptr, kNone},
    {ID_SHOW_SIMULATION, "Show &qorn5", "The simulation", "simulation", nullptr, kNone},
    {ID_UPDATE_VIEW, "&Update View", "Draw the views again from the model", "update-view", "view-refresh", kNone},
    {ID_ZOOM_IN, "Zoom &In", "Zoom In", "zoom-in", nullptr, QKeySequence::ZoomIn},
    {ID_ZOOM_OUT, "Zoom &Out", "Zoom Out", "zoom-out", nullptr, QKeySequence::ZoomOut},
    {ID_EXPAND_VIEW, "&Expand View", "Expand View", "expand-view", nullptr, kNone},
    {ID_COLLAPSE_VIEW, "&Collapse View", "Collapse View", "collapse-view", nullptr, kNone},
    {ID_VIEWPOINT_LEFT, "Viewpoint &Left", "Viewpoint Left", "view-left", nullptr, kNone},
    {ID_VIEWPOINT_DOWN, "Viewpoint &Down", "Viewpoint Down", "view-down", nullptr, kNone},
    {ID_VIEWPOINT_UP, "Viewpoint &Up", "Viewpoint Up", "view-up", nullptr, kNone},
    {ID_VIEWPOINT_RIGHT, "Viewpoint &Right", "Viewpoint Right", "view-right", nullptr, kNone},
    {ID_MODEL_LIST, "View &ModelList", "List the model as text", nullptr, nullptr, kNone},
    {ID_OPEN_DATABASE, "Open &Stova", "The building components database", "database", nullptr, kNone},
    {ID_DAYLIGHT, "&Daylight...", "Daylight in a room", "daylight", nullptr, kNone},
    {ID_ECORB, "&Life Cycle Assessment...", "Environmental impact of the building's constructions", nullptr, nullptr, kNone},
    {ID_RADIANCE_EXPORT, "&Radiance...", "Save as Radiance Scene File", "radiance", nullptr, kNone},
    {ID_DIRECTX_EXPORT, "&DirectX...", "Save as a DirectX Scene File", nullptr, nullptr, kNone},
    {ID_TARN10_EXPORT, "&Tarn06/Tarn10...", "Export to Tarn10", nullptr, nullptr, kNone},
    {ID_MODEL_DOCUMENTATION, "&Model Documentation", "View Model Documentation", nullptr, nullptr, kNone},
    {ID_CONSTRUCTION_DOCUMENTATION, "&Construction Documentation...", "View Construction Documentation", nullptr, nullptr, kNone},
    {ID_ONLINE_HELP, "&Online Help...", "Open the online help", nullptr, "help-browser", kNone},
    {ID_WEB_MAKER, "&Kelvara Home Page...", "Open the maker's home page", nullptr, "go-home", kNone},
    {ID_WEB_PRODUCT, "&Vexo Home Page...", "Open the home page of Vexo", nullptr, nullptr, kNone},
    {ID_CHECK_UPDATE, "&Check for new update...", "Ask whether a newer Vexo is published", nullptr, nullptr, kNone},
    {ID_HELP_TOPICS, "&Help Topics", "The index of the help pages", nullptr, "help-contents", kNone},
    {ID_HELP_DANISH, "Show the &Danish Users Guide", "Show the Danish Users Guide", nullptr, "help-contents", kNone},
    {ID_HELP_ENGLISH, "Show the &English Users Guide", "Show the English Users Guide", nullptr, "help-contents", kNone},
    {ID_MAIL_SUPPORT, "&Mail to Vexo support", "Mail to Vexo support", nullptr, "mail-send", kNone},
    {ID_MAIL_FORUM, "Mail to Vexo english &debate forum", "Mail to Vexo english debate forum", nullptr, "mail-send", kNone},
    {ID_SUBSCRIBE_LIST, "&Subscribe to the Vexo mailing list", "Subscribe to the Vexo mailing list", nullptr, nullptr, kNone},
    {ID_SUBSCRIBE_NEWS, "Subscribe to Vexo english &newsgroup", "Subscribe to Vexo english newsgroup", nullptr, nullptr, kNone},
    {ID_REGISTER, "&Register Plug-in...", "Register DLL or OCX", nullptr, nullptr, kNone},
    {ID_APP_SETUP, "&Setup...", "Choose the programs of this menu", nullptr, "preferences-system", kNone},
    {ID_APP_ABOUT, "&About Vexo...", "About Vexo", "about", "help-about", kNone},
};

// The tool bar from left to right, with 0 as a separator. 0 cannot be confused with a command,
// since every Command value is 32771 or more. Each id here has a non-null glyph in kCommands, so
// each tool button can show the project's own icon. The list has no separator at its end, and
// ID_APP_ABOUT is the last button.
const int kToolBar[] = {
    ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0,
    ID_EXPAND_TREE, ID_COLLAPSE_TREE, 0,
    ID_EDIT_UNDO, ID_EDIT_REDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_CLEAN_MODEL, 0,
    ID_DAYLIGHT, ID_SHOW_PLANS, ID_SHOW_SUN, ID_SHOW_SIMULATION, ID_OPEN_DATABASE, ID_RADIANCE_EXPORT, 0,
    ID_UPDATE_VIEW, ID_ZOOM_IN, ID_ZOOM_OUT, ID_EXPAND_VIEW, ID_COLLAPSE_VIEW, 0,
    ID_VIEWPOINT_LEFT, ID_VIEWPOINT_DOWN, ID_VIEWPOINT_UP, ID_VIEWPOINT_RIGHT, 0,
    ID_APP_ABOUT,
};

}  // namespace

// The span covers the whole static array in declaration order, so it stays valid after the call
// returns.
std::span<const CommandRow> CommandTable() { return kCommands; }

// Looks up one command's row by a search from the front of the table, which has no index.
const CommandRow* FindCommand(int id) {
  // If an id were listed twice, the first row would win, so a second row could never be reached.
  for (const CommandRow& r : kCommands)
    if (r.id == id) return &r;
  // Returned for any id with no row, for example ID_CLOCK_PANE, the ID_APP_FIRST to ID_APP_LAST
  // range and the recent-file range ID_FILE_MRU_FIRST to ID_FILE_MRU_LAST. Callers must check for
  // null.
  return nullptr;
}

// A span over the static tool bar array; separators are included as 0 entries.
std::span<const int> ToolBarLayout() { return kToolBar; }

namespace {
// The nine Alt-letter keys of the plan views. Each id here has a kCommands caption ending in a tab
// and "Alt+" with the same letter, for example ID_ADD_BUILDING_CMD and "&Building\tAlt+B". The two
// tables must be kept in step. Qt reports a letter key as its upper-case Qt::Key whether or not
// Shift is held, so one entry covers both cases.
const PlanKey kPlanKeys[] = {
    {Qt::Key_C, ID_CLEAR_SELECTION}, {Qt::Key_B, ID_ADD_BUILDING_CMD}, {Qt::Key_R, ID_ADD_ROOM_CMD},
    {Qt::Key_F, ID_ADD_FACE_CMD},    {Qt::Key_E, ID_ADD_EDGE_CMD},     {Qt::Key_O, ID_ADD_OPENING_CMD},
    {Qt::Key_W, ID_ADD_WINDOORS_CMD}, {Qt::Key_I, ID_INSERT_WINDOOR_CMD}, {Qt::Key_M, ID_MOVE},
};
}  // namespace

// A span over the static key table, in the order the entries are declared.
std::span<const PlanKey> PlanKeys() { return kPlanKeys; }

// Maps one key press to a command id. `inTree` narrows the keys to the five commands that act on
// the current object.
int PlanKeyCommand(int key, Qt::KeyboardModifiers modifiers, bool inTree) {
  // The modifiers must be exactly Alt, once the keypad flag is masked out. So Alt+E answers, but
  // Alt+Shift+E, Ctrl+Alt+E and a plain E all give 0 here before any key is compared.
  if ((modifiers & ~Qt::KeypadModifier) != Qt::AltModifier) return 0;
  // In the plan panes any listed key matches; in the tree only Move, Room, Windoors, Opening and
  // Insert Windoor do. For example, Alt+B in the tree finds Key_B, but ID_ADD_BUILDING_CMD is not
  // among the five, so the loop goes on and the result is 0. Alt+M in the tree gives ID_MOVE.
  for (const PlanKey& k : kPlanKeys)
    if (k.key == key && (!inTree || k.id == ID_MOVE || k.id == ID_ADD_ROOM_CMD || k.id == ID_ADD_WINDOORS_CMD ||
                         k.id == ID_ADD_OPENING_CMD || k.id == ID_INSERT_WINDOOR_CMD))
      return k.id;
  // 0 means no command, because no Command value is 0. The same value is returned for wrong
  // modifiers, an unlisted key and a key the tree does not allow.
  return 0;
}

}  // namespace vexo

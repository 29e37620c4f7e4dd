#pragma once
// The main window: the model tree beside the work area (for now the four plan panes), the menus,
// the tool bar and the status bar with its clock.
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

#include "editor/editor_doc.h"
#include "editor/editor_frame.h"
#include "zandb5/zandb.h"

#include "vexoui/commands.h"
#include "vexoui/drawing.h"
#include "vexoui/messages.h"

struct EditHooks;
class QLabel;
class QProgressBar;
class QMenu;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class ZanProject;

namespace vui {
class PlanSplitter;
}

namespace vexo {

class CZanDoc;
class ModelTree;
class AddCommandsTarget;
class ExportCommands;
class ObjectSelection;
class PlanViews;
class ExternalAppList;
class CModelListDlg;

class CSplitterFrame : public QMainWindow, public EditorFrame, public vui::CommandTarget {
  Q_OBJECT
 public:
  explicit CSplitterFrame(vui::Commands& commands, QWidget* parent = nullptr);
  ~CSplitterFrame() override;

  QSplitter* splitter() const { return splitter_; }
  QTreeWidget* tree() const;
  ModelTree* modelTree() const { return tree_; }
  vui::Commands& commands() const { return commands_; }
  ObjectSelection* selection() const { return selection_; }
  vui::PlanSplitter* planSplitter() const { return plans_; }
  PlanViews* planViews() const { return views_; }
  QToolBar* toolBar() const { return toolBar_; }
  QLabel* clockPane() const { return clock_; }
  const vui::DrawingTools& drawingTools() const { return tools_; }
  plat::WindowHandle handle() const { return endpoint_->handle(); }
  // 0 plan views, 1 sun and shadow, 2 simulation.
  int mode() const { return mode_; }
  QMenu* toolsMenu() const { return tools_menu_; }
  QMenu* fileMenu() const { return file_menu_; }

  // ---- Places for the other windows of the program ------------------------------------
  // The work area of the sun and shadow tool (mode 1) or of the simulation (mode 2): made by
  // the first switch to the mode and kept while the program runs. A mode without a maker
  // cannot be chosen.
  using WorkAreaMaker = std::function<QWidget*(CSplitterFrame& frame)>;
  // Answers the maker it replaces.
  static WorkAreaMaker SetWorkAreaMaker(int mode, WorkAreaMaker maker);
  QWidget* workArea(int mode) const;
  // What the simulation page on show holds but has not yet put into the project (the ticked
  // output parameters, a list name being typed) goes in now: before the project is written.
  // False when the page holds a value out of its range (it has said so).
  bool CommitShownPages();
  // The mode commands: the work area of the mode beside the tree.
  // The plan views, their first pane the active view: the plan's commands work at once, not
  // only after a click into a pane.
  void ShowPlanViews();
  void ShowSunView() { ShowWorkArea(1); }
  void ShowSimulationView() { ShowWorkArea(2); }
  void ShowWorkArea(int mode);
  // While a simulation runs the mode buttons and the daylight tool are off: the engine holds
  // the model the views would change.
  void SetSimulationRunning(bool running);
  bool simulationRunning() const { return simulation_running_; }

  // The mode's own menu in the menu bar, shown while the mode is (1 sun and shadow, 2
  // simulation; made on first use). The tools of a mode add their commands to it.
  QMenu* modeMenu(int mode);

  // ---- View commands -------------------------------------------------------------------
  // Zoom, expand and collapse of the model box and the 3D viewpoint: asked before the plan
  // views, so that their enabling follows the frame's rules.
  vui::CommandTarget* viewCommands() const { return viewCommands_.get(); }
  // Zoom In only while every extent of the model box, zoomed, stays within the drawing's range.
  bool ZoomInFits() const;
  bool ExpandFits() const;
  // Each axis of the model box grows (0.2) or shrinks (-0.2) by that share of its extent at
  // both ends.
  void ExpandView(double share);
  // Turns the 3D eye about the target by whole move steps (degrees) of elevation and azimuth;
  // the eye ends one metre from the target.
  void TurnViewpoint(int elevation, int azimuth);
  // Zoom In or Out: the plan views' own zoom in the plan mode, else the scale alone.
  void Zoom(bool in);

  // ---- Settings (ViewSettings and WindowPlacement of the profile) ----------------------
  void LoadSettings();
  void SaveSettings();
  // The show command the frame is shown with: 3 maximised, otherwise shown as it is.
  int firstShowCommand() const { return show_command_; }
  double MoveStep() const { return move_; }
  double ZoomFactor() const { return zoom_; }
  int UndoLevels() const { return undo_levels_; }
  // The help language chosen when the program started.
  bool EnglishHelp() const { return help_start_english_ != 0; }
  bool AutoUpdateView() const { return auto_update_ != 0; }

  // The message pane, shown at once.
  void SetStatusText(const QString& text);

  // ---- The model ------------------------------------------------------------------------
  void SetDocument(CZanDoc* doc);
  // The progress control of the status bar's first pane: shown while a clean-up runs, gone when
  // the program waits for the user again.
  Progress* statusProgress() const { return status_progress_.get(); }
  QProgressBar* statusProgressBar() const;
  CZanDoc* document() const { return doc_; }
  // Takes the model over and, with `rebuildTree`, fills the tree from it again.
  int SetModel(STEPmodel* model, bool rebuildTree) override;
  void RefreshViews(bool rebuildTree, bool recomputeExtents) override;
  void OptionsChanged() override;
  void MinimizeDatabaseWindow() override;
  void ClearModel();
  void ObjectRenamed(STEPheader* object, const std::string& was) override;
  void SetModelPointer(STEPmodel* model) { model_ = model; }
  void FillTree();
  // The model's project, made when the model has none.
  ZanProject* GetProject();
  // The undo ring for a project path ("NoName.zan" for a new project), from the settings.
  void ResetUndo(const std::string& projectPath);
  void SetDatabasePath(const QString& path) { database_ = path; }
  const QString& databasePath() const { return database_; }
  // The database every new project starts from: "StandardDB" of the settings, else the
  // standard database installed with the program.
  const QString& defaultDatabasePath() const { return default_database_; }
  void SetDefaultDatabase(const QString& path);
  ZanDB& database() { return db_; }
  // Completes the model from the components database: the number of undefined elements, 1
  // when no database could be opened.
  int ImportDatabaseElements();
  bool importing() const { return importing_; }
  // After a change made outside the editor (a component dropped from the database window).
  void ModelChanged();
  // The plan views' scale and grid (the settings' until the views exist).
  double PlanScale() const;
  void SetPlanScale(double scale, double grid);
  double PlanGrid() const;
  bool ErrorReports() const { return error_ != 0; }
  // What the editing commands of the views ask of the frame, the document and the tree.
  EditHooks EditorHooks();
  void OnEditUndo();
  void OnEditRedo();

  // The folder of the program: the help viewer and the Climate folder lie in it.
  const QString& programFolder() const { return program_folder_; }
  void SetProgramFolder(const QString& folder) { program_folder_ = folder; }

  // ---- The model list ------------------------------------------------------------------
  // View ModelList: the window made when it is not open, filled with the listing and shown.
  void ShowModelList();
  // A line of the model set-up, the engine or the database import (model texts): with an
  // object or a section it opens the list (listing first) and adds the line; with neither it
  // closes it.
  void ShowModelItem(STEPheader* object, const char* section, const char* text);
  void CloseModelList();
  CModelListDlg* modelList() const;

  // ---- Help ----------------------------------------------------------------------------
  // Starts the help viewer beside the program on a topic ("ombrix\\ombrix.htm"), or opens the
  // online help when the viewer is not installed.
  void ShowHelp(const QString& topic, bool english);
  void OnHelpRequest(const QString& topic) { ShowHelp(topic, EnglishHelp()); }
  // The topic of F1 on the main window: the work area's.
  QString HelpTopic() const;

  // ---- External applications -----------------------------------------------------------
  void SetExternalApps(ExternalAppList* apps) { apps_ = apps; }
  ExternalAppList* externalApps() const { return apps_; }

  bool updateCommand(int id, vui::CommandState& state) override;
  bool runCommand(int id) override;
  void refusedCommand(int id) override;
  // What Edit > Properties opens.
  STEPheader* selectedObject() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A project file dropped on the window is opened, after the question to save the open one.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void ForgetObjectsBeforeUndo();
  // The frame's own hold of the model's objects (tree, current object, buildings, selections).
  void LetGoOfObjects();
  void setCommandIcons();
  void buildMenus();
  void buildToolBar();
  void buildStatusBar();
  void buildClient();
  void updateClock();
  void fillRecentFiles();
  void updateToolTips();
  // The model list's printout, with the print dialog or in the preview.
  void PrintModelList(bool preview);
  // The view settings to the plan views (after reading them) or back (before writing them).
  void shareViewSettings(bool toViews);

  vui::Commands& commands_;
  vui::MessageEndpoint* endpoint_;
  vui::DrawingTools tools_;
  QSplitter* splitter_ = nullptr;
  ObjectSelection* selection_ = nullptr;
  ModelTree* tree_ = nullptr;
  std::unique_ptr<AddCommandsTarget> edits_;
  std::unique_ptr<ExportCommands> exports_;  // the export and documentation commands
  QWidget* areas_[3] = {};
  QMenu* file_menu_ = nullptr;
  QMenu* tools_menu_ = nullptr;
  QMenu* help_menu_ = nullptr;
  QMenu* mode_menus_[3] = {};
  std::unique_ptr<vui::CommandTarget> viewCommands_;
  QPointer<CModelListDlg> model_list_;
  QList<QAction*> recent_;
  ExternalAppList* apps_ = nullptr;
  vui::PlanSplitter* plans_ = nullptr;
  PlanViews* views_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* clock_ = nullptr;
  std::unique_ptr<Progress> status_progress_;
  int clockTimer_ = 0;
  int mode_ = 0;
  bool simulation_running_ = false;
  CZanDoc* doc_ = nullptr;
  ZanDB db_;
  QString database_;
  QString default_database_;
  QString pending_;
  QString program_folder_;
  bool importing_ = false;
  // The view settings, with their values until the settings are read.
  double scale_ = 100.0;
  double grid_ = 1.0;
  double move_ = 5.0;
  double zoom_ = 1.3;
  int undo_levels_ = 3;
  int error_ = 0;
  int auto_faceside_ = 1;
  int local_undo_ = 0;
  int english_help_ = 0;
  int auto_update_ = 1;
  int undo_start_levels_ = 3;
  int undo_start_local_ = 0;
  int help_start_english_ = 0;
  int default_cx_ = 0;
  int default_cy_ = 0;
  int show_command_ = 5;
  bool tree_width_stored_ = false;  // "TreeWidth" of the settings, else the tree fits its labels
};

}  // namespace vexo

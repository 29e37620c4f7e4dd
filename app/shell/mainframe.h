#pragma once
// The main window: the model tree beside the work area (for now the four plan panes), the menus,
// the tool bar and the status bar with its clock.
#include <QMainWindow>

#include <string>

#include "editor/editor_frame.h"

#include "vexoui/commands.h"
#include "vexoui/drawing.h"
#include "vexoui/messages.h"

struct EditHooks;
class QLabel;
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
class ObjectSelection;
class PlanViews;

class CSplitterFrame : public QMainWindow, public EditorFrame, public vui::CommandTarget {
  Q_OBJECT
 public:
  explicit CSplitterFrame(vui::Commands& commands, QWidget* parent = nullptr);
  ~CSplitterFrame() override;

  QSplitter* splitter() const { return splitter_; }
  QTreeWidget* tree() const;
  ModelTree* modelTree() const { return tree_; }
  ObjectSelection* selection() const { return selection_; }
  vui::PlanSplitter* planSplitter() const { return plans_; }
  PlanViews* planViews() const { return views_; }
  QToolBar* toolBar() const { return toolBar_; }
  QLabel* clockPane() const { return clock_; }
  const vui::DrawingTools& drawingTools() const { return tools_; }
  plat::WindowHandle handle() const { return endpoint_->handle(); }
  // 0 plan views, 1 sun and shadow, 2 simulation.
  int mode() const { return mode_; }

  // The message pane, shown at once.
  void SetStatusText(const QString& text);

  // ---- The model ------------------------------------------------------------------------
  void SetDocument(CZanDoc* doc) { doc_ = doc; }
  CZanDoc* document() const { return doc_; }
  // Takes the model over and, with `rebuildTree`, fills the tree from it again.
  int SetModel(STEPmodel* model, bool rebuildTree) override;
  void RefreshViews(bool rebuildTree, bool recomputeExtents) override;
  void ClearModel();
  void SetModelPointer(STEPmodel* model) { model_ = model; }
  void FillTree();
  // The model's project, made when the model has none.
  ZanProject* GetProject();
  // The undo ring for a project path ("NoName.zan" for a new project), from the settings.
  void ResetUndo(const std::string& projectPath);
  void SetDatabasePath(const QString& path) { database_ = path; }
  const QString& databasePath() const { return database_; }
  double PlanScale() const { return scale_; }
  double PlanGrid() const { return grid_; }
  bool ErrorReports() const;
  // What the editing commands of the views ask of the frame, the document and the tree.
  EditHooks EditorHooks();
  void OnEditUndo();
  void OnEditRedo();

  bool updateCommand(int id, vui::CommandState& state) override;
  bool runCommand(int id) override;
  // What Edit > Properties opens.
  STEPheader* selectedObject() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void setCommandIcons();
  void buildMenus();
  void buildToolBar();
  void buildStatusBar();
  void buildClient();
  void updateClock();

  vui::Commands& commands_;
  vui::MessageEndpoint* endpoint_;
  vui::DrawingTools tools_;
  QSplitter* splitter_ = nullptr;
  ObjectSelection* selection_ = nullptr;
  ModelTree* tree_ = nullptr;
  AddCommandsTarget* edits_ = nullptr;
  vui::PlanSplitter* plans_ = nullptr;
  PlanViews* views_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* clock_ = nullptr;
  int clockTimer_ = 0;
  int mode_ = 0;
  CZanDoc* doc_ = nullptr;
  QString database_;
  double scale_ = 100.0;
  double grid_ = 1.0;
};

}  // namespace vexo

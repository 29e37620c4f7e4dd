#pragma once
// The frames of the program: the main window with its menus, tool bar and status bar holding
// one child window per document window; a child window splits into a drawing and a model view.
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QSplitter>

#include <functional>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "cadora/plan.h"
#include "vexoui/commands.h"

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace cadora {

class CadoraApp;
class DxfDoc;
class DxfView;
class MainFrame;

// Command identifiers of the program.
enum Command {
  kCmdScale = 32771, kCmdFilter = 32772, kCmdAutoScale = 32773, kCmdClearSelected = 32774,
  kCmdAddCenterLine = 32775, kCmdRemoveCenterLines = 32776, kCmdMakeNode = 32777,
  kCmdMakeAllNodes = 32778, kCmdRemoveNode = 32779, kCmdRemoveSelected = 32780,
  kCmdMakeFace = 32781, kCmdRmFace = 32782, kCmdMakeSpace = 32783, kCmdSpaceProperties = 32784,
  kCmdRmFaces = 32785, kCmdAddFaces = 32786, kCmdRmSpace = 32787, kCmdModelProperties = 32788,
  kCmdMakeWindow = 32789, kCmdMakeDoor = 32790, kCmdStova = 32794, kCmdOptions = 32797,
  kCmdEditCurrent = 32799, kCmdUndoScale = 32800, kCmdSelectDatabase = 32801,
  // The framework's own commands.
  kCmdNew = 57600, kCmdOpen = 57601, kCmdClose = 57602, kCmdSave = 57603, kCmdSaveAs = 57604,
  kCmdPrintSetup = 57606, kCmdPrint = 57607, kCmdPrintPreview = 57609, kCmdExit = 57665,
  kCmdCut = 57635, kCmdCopy = 57634, kCmdPaste = 57637, kCmdUndo = 57643,
  kCmdToolbar = 59392, kCmdStatusBar = 59393, kCmdNewWindow = 57648, kCmdCascade = 57650,
  kCmdTile = 57651, kCmdArrange = 57649, kCmdSplit = 57653, kCmdAbout = 57664,
  kCmdHelpTopics = 57667, kCmdContextHelp = 57669, kCmdHelp = 57670,
};

// The menu text and the "prompt\ntool tip" of a command.
struct CommandText {
  int id;
  const char* menu;
  const char* prompt;
};
const CommandText* TextOf(int id);

// What opens a help topic in place of the help viewer (tests); false when there is no help.
// Null restores the viewer.
using HelpOpener = std::function<bool(const QString& topic)>;
void SetHelpOpener(HelpOpener opener);

// A node of a child window: where two centre lines meet.
struct FrameNode {
  PlanPoint* point = nullptr;
  PlanLine* line0 = nullptr;
  PlanLine* line1 = nullptr;
  QRect region;
  bool selected = false;
};

class ChildFrame : public QWidget, public vui::CommandTarget {
  Q_OBJECT
 public:
  ChildFrame(std::shared_ptr<DxfDoc> doc, MainFrame* main);
  ~ChildFrame() override;

  DxfDoc* document() const { return doc_.get(); }
  std::shared_ptr<DxfDoc> sharedDocument() const { return doc_; }
  QSplitter* splitter() const { return splitter_; }
  // The pane that had the focus or a click last, or the first.
  DxfView* activeView() const;
  void SetActiveView(DxfView* v);
  DxfView* view(int i) const;
  int paneCount() const;
  // Splits into a drawing view and a model view (a second pane is the model view).
  void Split();
  void RefreshPanes(const QPoint* position = nullptr);
  void ShowStatusText(const QString& text);
  // "plan.dxf*" while the document holds unsaved changes.
  void RefreshTitle();
  void SetCurrentNode(FrameNode* node, bool toggle);
  // Plan nodes: new ones go to the front.
  FrameNode& AddNode(PlanPoint* point, PlanLine* line0, PlanLine* line1);
  FrameNode* NodeOf(const PlanPoint* point);
  void RemoveNodeEntry(FrameNode* node);
  int SelectedNodeCount() const;
  // Clears every node's selected flag; true when any was set.
  bool ClearSelectedNodes();
  // Repaints every view of the document, in every window.
  void UpdateAllViews();
  void DropNode(QPoint logical);
  void ContextMenu(DxfView* view, QPoint device, QPoint logical);
  // The entries of the view's popup menu at a point: (text, command), a separator as ("", 0).
  std::vector<std::pair<QString, int>> PopupEntries(DxfView* view, QPoint logical);
  MainFrame* mainFrame() const { return main_; }

  bool updateCommand(int id, vui::CommandState& state) override;
  bool runCommand(int id) override;

  double scale = 1.0;  // metres per logical unit
  double grid = 1.0;   // metres
  std::list<FrameNode> nodes;
  FrameNode* currentNode = nullptr;
  FrameNode* dragged = nullptr;
  QPoint dragAt;  // while a node is dragged: the middle of its box, logical units

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void InitialUpdate(DxfView* view);

  std::shared_ptr<DxfDoc> doc_;
  MainFrame* main_;
  QSplitter* splitter_;
  bool initialised_ = false;
  QPointer<DxfView> lastActive_;
};

class MainFrame : public QMainWindow, public vui::CommandTarget {
  Q_OBJECT
 public:
  explicit MainFrame(CadoraApp* app);
  ~MainFrame() override;

  // Opens a file as a document window; an open path activates its window. Null on failure.
  ChildFrame* OpenFile(const QString& path);
  // The files named on the command line, each as OpenFile does (a failure is told and the
  // next one opened).
  void OpenFiles(const QStringList& paths);
  // A new window on a document (New Window shows the same document twice).
  ChildFrame* OpenDocumentWindow(std::shared_ptr<DxfDoc> doc);
  ChildFrame* activeChild() const;
  QList<ChildFrame*> children() const;
  QMdiArea* mdiArea() const { return mdi_; }
  vui::Commands& commands() { return commands_; }
  void ShowStatusText(const QString& text);
  // Closes a document's window; false when the user kept it (Cancel, or a refused save).
  bool CloseChild(ChildFrame* child);

  bool updateCommand(int id, vui::CommandState& state) override;
  bool runCommand(int id) override;

  // Help: the page of a topic of the help set ("cadora\\cadora.htm#views") in the help viewer.
  // False, after telling the person, when no help is installed.
  bool ShowHelp(const QString& topic);
  // The topic of F1: the views' part while a view has the focus, else the program's page.
  QString HelpTopic() const;
  // The topic of a window clicked in context-help mode.
  static QString HelpTopicOf(QWidget* clicked);
  // Context help: the next click names the window whose help opens (Esc cancels).
  void EnterContextHelp();
  bool contextHelpActive() const { return picking_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* e) override;

 private:
  void UpdateTitle();
  void LeaveContextHelp();
  void BuildCommands();
  void BuildMenus();
  void UpdateRoute();

  CadoraApp* app_;
  QMdiArea* mdi_;
  vui::Commands commands_;
  QMenu* editMenu_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  QList<QAction*> documentMenus_;
  QToolBar* toolBar_ = nullptr;
  QLabel* unitPane_ = nullptr;
  bool picking_ = false;
  bool swallowRelease_ = false;
};

}  // namespace cadora

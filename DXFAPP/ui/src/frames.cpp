/*
 * Builds the program's windows: the MDI main frame with its menus, toolbar, status bar and help,
 * and the child frames that each show one document in one or two splitter panes. Every command is
 * a row of the text table; the main frame turns each row into an action and routes it through a
 * list that UpdateRoute sets to the active child frame, then itself, and the child frame asks its
 * active view first. A child frame adds itself to its document's frames list when built and
 * removes itself when destroyed, and the first one takes the nodes an archive brought. On a
 * frame's first show its pane gets the drawing, and a plan with faces gets a second, model pane.
 * Context help is a picking mode run by an application-wide event filter.
 */
#include "frames.h"

#include <QAction>

#include <algorithm>
#include <new>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>

#include "app.h"
#include "dialogs.h"
#include "document.h"
#include "vexoui/glyphs.h"
#include "vexoui/help.h"
#include "vexoui/printing.h"
#include "vexoui/questions.h"
#include "view.h"

namespace cadora {

namespace {

// Each row holds a command id, its menu text and its prompt. Only the menu text before a tab
// becomes the action's text. The prompt holds the status-bar text before its first newline and the
// tool tip after it. TextOf searches the rows in order, so with a duplicate id only the first row
// is used.
constexpr CommandText kTexts[] = {
    {kCmdScale, "&Scale\tCtrl+Z", "Scale and Grid\nScale (Ctrl+Z)"},
    {kCmdFilter, "DXF &Filter", "Edit DXF Filter\nFilter"},
    {kCmdAutoScale, "&AutoScale\tCtrl+A", "Automatic scaling\nAutoScale (Ctrl+A)"},
    {kCmdClearSelected, "Clea&r Selected\tCtrl+X", "Clear All Selected Lines\nClear Selected (Ctrl+X)"},
    {kCmdAddCenterLine, "Add Center &Line\tCtrl+C", "Add Center Line from Selected Lines\nAdd Center Line (Ctrl+C)"},
    {kCmdRemoveCenterLines, "&Remove Center Lines", "Remove Center Lines\nRemove Center Lines"},
    {kCmdMakeNode, "&Make Node\tCtrl+Q", "Make a Node\nMake Node (Ctrl+Q)"},
    {kCmdMakeAllNodes, "Make &All Nodes", "Make All Nodes\nMake All Nodes"},
    {kCmdRemoveNode, "Remove No&de", "Remove Current Node\nRemove Node"},
    {kCmdRemoveSelected, "Remove &Selected", "Remove Selected Center Lines\nRemove Selected"},
    {kCmdMakeFace, "Make Face\tCtrl+F", "Make a new Face\nMake Face (Ctrl+F)"},
    {kCmdRmFace, "Rm Face", "Remove Current Selected Face\nRemove Face"},
    {kCmdMakeSpace, "Make Space\tCtrl+E", "Make a new space\nMake Space (Ctrl+E)"},
    {kCmdSpaceProperties, "Properties", "Properties for the Space\nProperties"},
    {kCmdRmFaces, "Rm Faces", "Remove Faces\nRm Faces"},
    {kCmdAddFaces, "Add Faces", "Add Faces\nAdd Faces"},
    {kCmdRmSpace, "Rm Space", "Remove Space\nRm Space"},
    {kCmdModelProperties, "Properties", "Space Properties\nProperties"},
    {kCmdMakeWindow, "Make Window\tCtrl+W", "Make a Window\nMake Window (Ctrl+W)"},
    {kCmdMakeDoor, "Make Door\tCtrl+D", "Make a Door\nMake Door (Ctrl+D)"},
    {kCmdStova, "Stova", "Start execution of Stova\nStart Stova"},
    {kCmdOptions, "Options...", "View Options\nOptions"},
    {kCmdEditCurrent, "Edit Current", "Edit current Face or WinDoor\nEdit Current (Ctrl+R)"},
    {kCmdUndoScale, "Undo Scale\tCtrl+B", "Undo Scale\nUndo Scale (Ctrl+B)"},
    {kCmdSelectDatabase, "Select Database...", "Select Building Component Database\nSelect Building Component Database"},
    {kCmdNew, "&New\tCtrl+N", "Create a new document\nNew"},
    {kCmdOpen, "&Open...\tCtrl+O", "Open an existing document\nOpen"},
    {kCmdClose, "&Close", "Close the active document\nClose"},
    {kCmdSave, "&Save\tCtrl+S", "Save the active document\nSave"},
    {kCmdSaveAs, "Save &As...", "Save the active document with a new name\nSave As"},
    {kCmdPrint, "&Print...\tCtrl+P", "Print the active document\nPrint"},
    {kCmdPrintPreview, "Print Pre&view", "Display full pages\nPrint Preview"},
    {kCmdPrintSetup, "P&rint Setup...", "Change the printer and printing options\nPrint Setup"},
    {kCmdExit, "E&xit", "Quit the application; prompts to save documents\nExit"},
    {kCmdCut, "Cu&t", "Cut the selection and put it on the Clipboard\nCut"},
    {kCmdCopy, "&Copy", "Copy the selection and put it on the Clipboard\nCopy"},
    {kCmdPaste, "&Paste", "Insert Clipboard contents\nPaste"},
    {kCmdUndo, "&Undo", "Undo the last action\nUndo"},
    {kCmdToolbar, "&Toolbar", "Show or hide the toolbar\nToggle ToolBar"},
    {kCmdStatusBar, "&Status Bar", "Show or hide the status bar\nToggle StatusBar"},
    {kCmdNewWindow, "&New Window", "Open another window for the active document\nNew Window"},
    {kCmdCascade, "&Cascade", "Arrange windows so they overlap\nCascade Windows"},
    {kCmdTile, "&Tile", "Arrange windows as non-overlapping tiles\nTile Windows"},
    {kCmdArrange, "&Arrange Icons", "Arrange icons at the bottom of the window\nArrange Icons"},
    {kCmdSplit, "S&plit View", "Split the active view into panes\nSplit"},
    {kCmdAbout, "&About Cadora...", "Display program information, version number and copyright\nAbout"},
    {kCmdHelpTopics, "&Help Topics", "List Help topics\nHelp Topics"},
    {kCmdHelp, "&Help", "Display help for current task or command\nHelp"},
    {kCmdContextHelp, "&What's This?", "Display help for clicked on buttons, menus and windows\nHelp"},
};

// Keys of the accelerator table (the menu texts show some of them).
struct Key {
  // The command whose action gets this key in BuildCommands.
  int id;
  QKeySequence key;
};

// The popup menus of the view; 0 is a separator.
constexpr int kDrawingPopup[] = {kCmdAddCenterLine, kCmdMakeNode, kCmdMakeAllNodes, 0, kCmdRemoveNode,
                                 kCmdRemoveSelected, kCmdRemoveCenterLines, kCmdClearSelected, 0,
                                 kCmdScale, kCmdAutoScale, kCmdUndoScale, kCmdSplit};
// Used in the model view when the click falls outside every space.
constexpr int kModelPopup[] = {kCmdMakeSpace, kCmdMakeFace, kCmdMakeWindow, kCmdMakeDoor, 0, kCmdRmFace,
                               kCmdRemoveNode, kCmdClearSelected, 0, kCmdModelProperties, kCmdEditCurrent, 0,
                               kCmdScale, kCmdAutoScale, kCmdUndoScale, kCmdSplit};
// Used in the model view when the click falls on a space; it has no separators.
constexpr int kSpacePopup[] = {kCmdSpaceProperties, kCmdAddFaces, kCmdRmFaces, kCmdRmSpace};

// Returns the prompt's text after its first newline, e.g. "Make a Node\nMake Node (Ctrl+Q)" gives
// "Make Node (Ctrl+Q)". It is empty for an unknown id or a prompt without a newline, and
// PopupEntries drops such commands.
QString ToolTipOf(int id) {
  const CommandText* t = TextOf(id);
  if (!t) return {};
  const QString s = QString::fromLatin1(t->prompt);
  const qsizetype nl = s.indexOf(QLatin1Char('\n'));
  return nl < 0 ? QString() : s.mid(nl + 1);
}

// Returns the text before the first newline, which is the whole prompt when it has no newline, or
// empty for an unknown id.
QString PromptOf(int id) {
  const CommandText* t = TextOf(id);
  return t ? QString::fromLatin1(t->prompt).section(QLatin1Char('\n'), 0, 0) : QString();
}

}  // namespace

// Linear search of the table; nullptr when no row has the id.
const CommandText* TextOf(int id) {
  for (const CommandText& t : kTexts)
    if (t.id == id) return &t;
  return nullptr;
}

// ---- Child frame ----------------------------------------------------------------------

ChildFrame::ChildFrame(std::shared_ptr<DxfDoc> doc, MainFrame* main) : doc_(std::move(doc)), main_(main) {
  // Builds one window on a shared document. The window is a splitter holding one view now, and a
  // second one later through Split.
  setObjectName(QStringLiteral("childFrame"));
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName(QStringLiteral("splitter"));
  // Neither pane can be dragged down to nothing, so paneCount always matches the panes that can be
  // seen.
  splitter_->setChildrenCollapsible(false);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter_);
  // The view's mode is not set here; InitialUpdate chooses it on the first show.
  auto* first = new DxfView(doc_.get(), this, splitter_);
  splitter_->addWidget(first);
  setWindowTitle(doc_->title());
  // The first window of a document takes the nodes an archive brought.
  if (doc_->frames.empty()) doc_->HandOutNodes(this);
  // Registration comes after the empty-list test, so only the first window of a document receives
  // the archived nodes.
  doc_->frames.push_back(this);
  // Repaints only this window's panes; every other window of the document has its own connection.
  connect(doc_.get(), &DxfDoc::changed, this, [this] {
    RefreshTitle();
    for (int i = 0; i < paneCount(); ++i) view(i)->viewport()->update();
  });
}

// Adds "*" while the document is modified. The title is set only when it differs, because each
// change raises windowTitleChanged, which the main frame passes on to the sub-window and its own
// title.
void ChildFrame::RefreshTitle() {
  const QString title = doc_->title() + (doc_->isModified() ? QStringLiteral("*") : QString());
  if (windowTitle() != title) setWindowTitle(title);
}

// Removes every entry for this window, so the document never keeps a pointer to a destroyed frame.
ChildFrame::~ChildFrame() {
  auto& f = doc_->frames;
  f.erase(std::remove(f.begin(), f.end(), this), f.end());
}

// New nodes go to the front. Because the container is grown with emplace_front and trimmed with
// remove_if, adding a node leaves references to the others valid, and the reference returned here
// stays usable too.
FrameNode& ChildFrame::AddNode(PlanPoint* point, PlanLine* line0, PlanLine* line1) {
  FrameNode& n = nodes.emplace_front();
  n.point = point;
  n.line0 = line0;
  n.line1 = line1;
  return n;
}

// Returns the first node standing on the point, or nullptr.
FrameNode* ChildFrame::NodeOf(const PlanPoint* point) {
  for (FrameNode& n : nodes)
    if (n.point == point) return &n;
  return nullptr;
}

// currentNode and dragged are cleared before the entry goes, so neither one is left pointing at a
// removed node.
void ChildFrame::RemoveNodeEntry(FrameNode* node) {
  if (currentNode == node) currentNode = nullptr;
  if (dragged == node) dragged = nullptr;
  nodes.remove_if([node](const FrameNode& n) { return &n == node; });
}

int ChildFrame::SelectedNodeCount() const {
  int count = 0;
  for (const FrameNode& n : nodes) count += n.selected ? 1 : 0;
  return count;
}

// Clears every node and reports whether any node had been selected, which tells the caller if a
// repaint is needed.
bool ChildFrame::ClearSelectedNodes() {
  bool any = false;
  for (FrameNode& n : nodes) {
    any = any || n.selected;
    n.selected = false;
  }
  return any;
}

// Repaints every pane of every window of this document, not just this one.
void ChildFrame::UpdateAllViews() {
  for (ChildFrame* f : doc_->frames)
    for (int i = 0; i < f->paneCount(); ++i) f->view(i)->viewport()->update();
}

int ChildFrame::paneCount() const { return splitter_->count(); }

DxfView* ChildFrame::view(int i) const { return qobject_cast<DxfView*>(splitter_->widget(i)); }

// lastActive_ is only compared, never dereferenced, so a pane that has been destroyed can't be
// returned. Without a match the first pane is used, and nullptr is returned when there are no
// panes.
DxfView* ChildFrame::activeView() const {
  for (int i = 0; i < paneCount(); ++i)
    if (view(i) == lastActive_) return view(i);
  return paneCount() ? view(0) : nullptr;
}

void ChildFrame::SetActiveView(DxfView* v) { lastActive_ = v; }

// The flag makes the setup run once, so later shows, such as a restore, do not rescale the view.
void ChildFrame::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (initialised_) return;
  initialised_ = true;
  InitialUpdate(view(0));
}

// A pane gets the drawing unless another pane already shows it, and then it gets the model. When
// the drawing pane is the only pane and the plan has faces, Split adds a second pane, and its own
// InitialUpdate sees the drawing pane and picks the model. Split refuses a third pane, so this
// recursion stops there.
void ChildFrame::InitialUpdate(DxfView* v) {
  // The first pane draws the drawing, a second one the model.
  bool drawingShown = false;
  for (int i = 0; i < paneCount(); ++i)
    if (view(i) != v && view(i)->mode() == DxfView::kDrawingView) drawingShown = true;
  v->setMode(drawingShown ? DxfView::kModelView : DxfView::kDrawingView);
  if (v->mode() == DxfView::kDrawingView) {
    v->AutoScale();
    v->UpdateScrollSizes();
    if (paneCount() == 1 && doc_->plan.faces.Count() > 0) Split();
  } else {
    v->UpdateScrollSizes();
  }
}

// Does nothing when there are already two panes.
void ChildFrame::Split() {
  if (paneCount() >= 2) return;
  auto* second = new DxfView(doc_.get(), this, splitter_);
  splitter_->addWidget(second);
  const int w = splitter_->width();
  // The odd pixel goes to the second pane: a width of 801 gives 400 and 401.
  splitter_->setSizes({w / 2, w - w / 2});
  InitialUpdate(second);
  second->show();
}

// Recomputes the scroll sizes after a scale change. With a position given, every pane scrolls to
// the same logical point; undoing a zoom uses this.
void ChildFrame::RefreshPanes(const QPoint* position) {
  for (int i = 0; i < paneCount(); ++i) {
    DxfView* v = view(i);
    v->UpdateScrollSizes();
    if (position) v->scrollToPosition(*position);
    v->viewport()->update();
  }
}

void ChildFrame::ShowStatusText(const QString& text) { main_->ShowStatusText(text); }

namespace {
QString Millimetres(double metres) {
  // Rounded to the millimetre, without trailing zeros: grid coordinates keep every digit.
  QString t = QString::number(metres, 'f', 3);
  while (t.endsWith(QLatin1Char('0'))) t.chop(1);
  // The loop stops at the decimal point, so whole numbers keep their zeros: 10.000 becomes "10."
  // and then "10", and 1.250 becomes "1.25".
  if (t.endsWith(QLatin1Char('.'))) t.chop(1);
  // A small negative value such as -0.0004 rounds to "-0.000" and ends as "-0", which is shown as
  // "0".
  return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}
}  // namespace

// With toggle the node's selection flips; a null node clears the current node without touching the
// status bar. The coordinates shown are the point's x and y in metres.
void ChildFrame::SetCurrentNode(FrameNode* node, bool toggle) {
  if (node && toggle) node->selected = !node->selected;
  currentNode = node;
  if (node && node->point)
    ShowStatusText(QStringLiteral("X=%1 Y=%2").arg(Millimetres(node->point->x), Millimetres(node->point->y)));
  for (int i = 0; i < paneCount(); ++i) view(i)->viewport()->update();
}

// Called while a node is being dragged. The drop tests a 20 by 20 box centred on the logical
// point. Only the first other node whose region meets the box is tried. If the faces take that
// node's point in place of the dragged one, the dragged entry is removed and the other node
// becomes current. Otherwise the program beeps and the node stays.
void ChildFrame::DropNode(QPoint logical) {
  FrameNode* d = dragged;
  dragged = nullptr;
  const QRect box(logical.x() - 10, logical.y() - 10, 20, 20);
  for (FrameNode& other : nodes) {
    if (&other == d || !other.point || !other.region.intersects(box)) continue;
    if (doc_->plan.faces.ReplacePoint(d->point, other.point)) {
      // Set before the removal, so currentNode never names the removed entry.
      currentNode = &other;
      nodes.remove_if([d](const FrameNode& n) { return &n == d; });
      RefreshPanes();
      return;
    }
    break;
  }
  vui::Beep();
  RefreshPanes();
}

// Chooses the rows: the drawing view always gets the drawing menu, and the model view gets the
// space menu or the model menu depending on whether a space lies under the logical point.
std::vector<std::pair<QString, int>> ChildFrame::PopupEntries(DxfView* v, QPoint logical) {
  const int* rows = kDrawingPopup;
  size_t count = std::size(kDrawingPopup);
  if (v->mode() == DxfView::kModelView) {
    if (doc_->plan.spaces.SpaceAt(logical.x(), logical.y())) {
      rows = kSpacePopup;
      count = std::size(kSpacePopup);
    } else {
      rows = kModelPopup;
      count = std::size(kModelPopup);
    }
  }
  // Each entry is the tool tip of its command; 0 is a separator (an empty text).
  std::vector<std::pair<QString, int>> out;
  for (size_t i = 0; i < count; ++i) {
    if (!rows[i]) {
      out.emplace_back(QString(), 0);
      continue;
    }
    const QString tip = ToolTipOf(rows[i]);
    if (!tip.isEmpty()) out.emplace_back(tip, rows[i]);
  }
  return out;
}

// A click on a node opens that node's dialog instead of a menu. In the model view, a click on a
// space first makes that space current, so the space commands act on it.
void ChildFrame::ContextMenu(DxfView* v, QPoint device, QPoint logical) {
  // The commands of the menu work on the pane that was clicked.
  SetActiveView(v);
  for (FrameNode& n : nodes)
    if (n.point && n.region.contains(logical)) {
      NodeDialog dialog(&n, this);
      dialog.exec();
      return;
    }
  if (v->mode() == DxfView::kModelView)
    if (PlanSpace* s = doc_->plan.spaces.SpaceAt(logical.x(), logical.y())) doc_->plan.spaces.SetCurrent(s);
  QMenu menu(v);
  menu.setObjectName(QStringLiteral("popup"));
  for (const auto& [text, id] : PopupEntries(v, logical)) {
    if (!id) {
      menu.addSeparator();
      continue;
    }
    QAction* a = menu.addAction(text);
    a->setData(id);
    vui::CommandState st;
    // The child frame answers first. Otherwise the main frame answers, and a command that neither
    // one handles is shown disabled.
    a->setEnabled(updateCommand(id, st) ? st.enabled : main_->updateCommand(id, st) && st.enabled);
  }
  QPoint at = v->viewport()->mapToGlobal(device);
  // Moves the menu half its width to the left, so it opens centred on the click.
  at.rx() -= menu.sizeHint().width() / 2;
  // The chosen command runs through the normal route, active view first, as a menu or key command
  // would.
  if (QAction* chosen = menu.exec(at)) main_->commands().run(chosen->data().toInt());
}

// The active view answers first. true means the command belongs here. Cases that only return true
// leave state as the caller passed it.
bool ChildFrame::updateCommand(int id, vui::CommandState& state) {
  DxfView* v = activeView();
  if (v && v->UpdateCommand(id, state.enabled)) return true;
  switch (id) {
    case kCmdSave:
    case kCmdSaveAs:
      // Saving needs at least one point in the plan.
      state.enabled = doc_->CanSave();
      // The commands change the plan without telling the document: its mark follows here,
      // after every command.
      RefreshTitle();
      return true;
    case kCmdClose:
    case kCmdSelectDatabase:
    case kCmdScale:
    case kCmdAutoScale:
    case kCmdPrint:
    case kCmdPrintPreview:
    case kCmdNewWindow:
    case kCmdOptions:
      return true;
    case kCmdSplit:
      state.enabled = paneCount() < 2;
      return true;
    case kCmdUndoScale:
      state.enabled = doc_->zoom.CanUndo();
      return true;
    default:
      return false;
  }
}

// The active view gets the command first. false tells the caller that nothing was done, for
// example a cancelled dialog or nothing to undo.
bool ChildFrame::runCommand(int id) {
  DxfView* v = activeView();
  if (v && v->RunCommand(id)) return true;
  switch (id) {
    case kCmdSave:
    case kCmdSaveAs:
      return doc_->SaveDocumentAs(this);
    case kCmdClose:
      return main_->CloseChild(this);
    case kCmdSelectDatabase:
      doc_->SelectDatabase(this);
      return true;
    case kCmdScale:
      // With a rubber band drawn, Scale zooms to it; otherwise it opens the grid and scale dialog.
      if (v && v->bandValid()) {
        v->ZoomToBand();
        return true;
      } else {
        ScaleDialog dialog(grid, scale, this);
        if (dialog.exec() != QDialog::Accepted) return false;
        // The panes are redrawn only when the grid or the scale really changed.
        if (dialog.grid() != grid || dialog.scale() != scale) {
          grid = dialog.grid();
          scale = dialog.scale();
          RefreshPanes();
        }
        return true;
      }
    case kCmdAutoScale:
      if (v) v->AutoScale();
      RefreshPanes();
      return true;
    case kCmdUndoScale: {
      ZoomState z;
      if (!doc_->zoom.Undo(z)) return false;
      // Restores the scale and the scroll point saved with that zoom, for every pane.
      scale = z.scale;
      const QPoint pos(z.x, z.y);
      RefreshPanes(&pos);
      return true;
    }
    case kCmdSplit:
      Split();
      return true;
    case kCmdPrint:
    case kCmdPrintPreview: {
      if (!v) return false;
      QPrinter& printer = vui::ProgramPrinter();
      // Maps the whole printer page to logical coordinates and draws the active view into it. The
      // preview calls this for each repaint it requests.
      auto paint = [v](QPrinter* pr) {
        QPainter p(pr);
        const vui::Mapping m = v->mapping(*pr);
        v->Draw(p, m, m.toLogical(QRectF(QPointF(0, 0), QSizeF(pr->width(), pr->height()))));
      };
      if (id == kCmdPrintPreview) {
        QPrintPreviewDialog preview(&printer, this);
        connect(&preview, &QPrintPreviewDialog::paintRequested, this, paint);
        preview.exec();
      } else {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted) paint(&printer);
      }
      return true;
    }
    case kCmdNewWindow:
      // Opens another window on the same shared document.
      main_->OpenDocumentWindow(doc_);
      return true;
    case kCmdOptions:
      // The same filter editor as the main frame's Filter command, which passes false.
      EditFilter(this, true);
      RefreshPanes();
      return true;
    default:
      return false;
  }
}

void ChildFrame::closeEvent(QCloseEvent* e) {
  // The last window of a modified document asks to save it first.
  if (doc_.use_count() == 1 && doc_->isModified()) {
    const int answer = vui::MessageBox(this, QStringLiteral("Save changes to %1?").arg(doc_->title()), {},
                                       plat::MB_YESNOCANCEL | plat::MB_ICONWARNING);
    if (answer == plat::IDCANCEL || (answer == plat::IDYES && !doc_->SaveDocumentAs(this))) {
      e->ignore();
      return;
    }
  }
  e->accept();
}

// ---- Main frame -----------------------------------------------------------------------

MainFrame::MainFrame(CadoraApp* app) : app_(app), mdi_(new QMdiArea(this)) {
  // Builds the commands before the menus, since the menus and the toolbar reuse their actions.
  // UpdateRoute at the end sets the routing for the case with no document window.
  setObjectName(QStringLiteral("mainFrame"));
  setWindowTitle(QStringLiteral("Cadora"));
  setWindowIcon(QIcon(QStringLiteral(":/cadora/cadora.svg")));
  mdi_->setObjectName(QStringLiteral("mdiArea"));
  setCentralWidget(mdi_);
  BuildCommands();
  BuildMenus();
  statusBar()->setObjectName(QStringLiteral("statusBar"));
  // Keyboard indicators, shown disabled; nothing in this file turns them on.
  for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
    auto* label = new QLabel(QString::fromLatin1(indicator), statusBar());
    label->setEnabled(false);
    statusBar()->addPermanentWidget(label);
  }
  // The drawing's unit of the active document, beside the message pane (which goes back to
  // the idle prompt when a file is open).
  unitPane_ = new QLabel(statusBar());
  unitPane_->setObjectName(QStringLiteral("unitPane"));
  statusBar()->insertPermanentWidget(0, unitPane_);
  statusBar()->showMessage(QStringLiteral("For Help, press F1"));
  // A change of active window moves the command route and the titles to the new document.
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this] {
    UpdateRoute();
    UpdateTitle();
  });
  UpdateRoute();
  resize(1000, 700);
}

MainFrame::~MainFrame() {
  // The sub-windows go after the commands: their last activation must not reach them.
  disconnect(mdi_, nullptr, this, nullptr);
  commands_.setRoute({});
}

void MainFrame::BuildCommands() {
  // Ctrl+Z, Ctrl+X and Ctrl+C belong to drawing commands here, so Undo, Cut and Copy use
  // Alt+Backspace, Shift+Delete and Ctrl+Insert.
  const Key keys[] = {
      {kCmdAutoScale, QKeySequence(Qt::CTRL | Qt::Key_A)},     {kCmdUndoScale, QKeySequence(Qt::CTRL | Qt::Key_B)},
      {kCmdAddCenterLine, QKeySequence(Qt::CTRL | Qt::Key_C)}, {kCmdMakeDoor, QKeySequence(Qt::CTRL | Qt::Key_D)},
      {kCmdMakeSpace, QKeySequence(Qt::CTRL | Qt::Key_E)},     {kCmdMakeFace, QKeySequence(Qt::CTRL | Qt::Key_F)},
      {kCmdNew, QKeySequence(Qt::CTRL | Qt::Key_N)},           {kCmdOpen, QKeySequence(Qt::CTRL | Qt::Key_O)},
      {kCmdPrint, QKeySequence(Qt::CTRL | Qt::Key_P)},         {kCmdMakeNode, QKeySequence(Qt::CTRL | Qt::Key_Q)},
      {kCmdEditCurrent, QKeySequence(Qt::CTRL | Qt::Key_R)},   {kCmdSave, QKeySequence(Qt::CTRL | Qt::Key_S)},
      {kCmdPaste, QKeySequence(Qt::CTRL | Qt::Key_V)},         {kCmdMakeWindow, QKeySequence(Qt::CTRL | Qt::Key_W)},
      {kCmdClearSelected, QKeySequence(Qt::CTRL | Qt::Key_X)}, {kCmdScale, QKeySequence(Qt::CTRL | Qt::Key_Z)},
      {kCmdUndo, QKeySequence(Qt::ALT | Qt::Key_Backspace)},  {kCmdCut, QKeySequence(Qt::SHIFT | Qt::Key_Delete)},
      {kCmdCopy, QKeySequence(Qt::CTRL | Qt::Key_Insert)},     {kCmdHelp, QKeySequence(Qt::Key_F1)},
      {kCmdContextHelp, QKeySequence(Qt::SHIFT | Qt::Key_F1)},
  };
  for (const CommandText& t : kTexts) {
    QString text = QString::fromLatin1(t.menu);
    // Drops the key text after the tab; the real keys come from the table above.
    text = text.section(QLatin1Char('\t'), 0, 0);
    QAction* a = commands_.add(t.id, text);
    a->setStatusTip(PromptOf(t.id));
    a->setToolTip(ToolTipOf(t.id));
    // Each action is added to the main window below, so its keys work anywhere in it.
    a->setShortcutContext(Qt::WindowShortcut);
  }
  for (const Key& k : keys) commands_.action(k.id)->setShortcut(k.key);
  // Replaces the single Ctrl+V from the table with two keys.
  commands_.action(kCmdPaste)->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
  commands_.action(kCmdToolbar)->setCheckable(true);
  commands_.action(kCmdStatusBar)->setCheckable(true);
  // The project's own glyphs; the desktop theme's where it has one for a standard command.
  const std::pair<int, const char*> icons[] = {{kCmdNew, "new"},     {kCmdOpen, "open"},   {kCmdSave, "save"},
                                               {kCmdCut, "cut"},     {kCmdCopy, "copy"},   {kCmdPaste, "paste"},
                                               {kCmdAbout, "about"}, {kCmdStova, "simulation"},
                                               {kCmdAutoScale, "zoom-in"}, {kCmdUndoScale, "zoom-out"},
                                               {kCmdContextHelp, "context-help"}};
  for (const auto& [id, name] : icons) commands_.action(id)->setIcon(vui::GlyphIcon(QString::fromLatin1(name), palette()));
  // The theme's print icons win when the desktop has them, with the project's glyphs as the
  // fallback.
  commands_.action(kCmdPrint)->setIcon(QIcon::fromTheme(QStringLiteral("document-print"), vui::GlyphIcon(QStringLiteral("print"), palette())));
  commands_.action(kCmdPrintPreview)->setIcon(QIcon::fromTheme(QStringLiteral("document-print-preview"), vui::GlyphIcon(QStringLiteral("plan-views"), palette())));
  // Every command's keys work in the whole window, also those in no menu (F1) and those whose
  // menu is hidden.
  for (const CommandText& t : kTexts) addAction(commands_.action(t.id));
}

// Each id in a list adds its shared action, and 0 adds a separator. The Edit and Window menus are
// kept so UpdateRoute can hide them while no document window is active.
void MainFrame::BuildMenus() {
  auto add = [this](QMenu* m, std::initializer_list<int> ids) {
    for (int id : ids) {
      if (id) m->addAction(commands_.action(id));
      else m->addSeparator();
    }
    commands_.watch(m);
  };
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("fileMenu"));
  add(file, {kCmdNew, kCmdOpen, kCmdClose, kCmdSave, kCmdSaveAs, 0, kCmdSelectDatabase, 0, kCmdPrint,
             kCmdPrintPreview, kCmdPrintSetup, 0, kCmdExit});
  editMenu_ = menuBar()->addMenu(QStringLiteral("&Edit"));
  editMenu_->setObjectName(QStringLiteral("editMenu"));
  add(editMenu_, {kCmdScale, kCmdAutoScale, kCmdUndoScale, kCmdClearSelected, kCmdRemoveNode, 0});
  QMenu* dxf = editMenu_->addMenu(QStringLiteral("DXF Operations"));
  add(dxf, {kCmdRemoveSelected, kCmdRemoveCenterLines, 0, kCmdAddCenterLine, kCmdMakeNode, kCmdMakeAllNodes});
  QMenu* vexo = editMenu_->addMenu(QStringLiteral("Vexo Operations"));
  add(vexo, {kCmdMakeSpace, kCmdMakeFace, kCmdMakeWindow, kCmdMakeDoor, 0, kCmdRmFace, kCmdEditCurrent,
             kCmdModelProperties});
  QMenu* space = editMenu_->addMenu(QStringLiteral("Space Operations"));
  add(space, {kCmdSpaceProperties, kCmdAddFaces, kCmdRmFaces, kCmdRmSpace});
  add(editMenu_, {0, kCmdStova, kCmdOptions});
  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  view->setObjectName(QStringLiteral("viewMenu"));
  add(view, {kCmdToolbar, kCmdStatusBar, 0, kCmdFilter});
  windowMenu_ = menuBar()->addMenu(QStringLiteral("&Window"));
  windowMenu_->setObjectName(QStringLiteral("windowMenu"));
  add(windowMenu_, {kCmdNewWindow, kCmdCascade, kCmdTile, kCmdArrange, kCmdSplit});
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  add(help, {kCmdHelpTopics, 0, kCmdAbout});
  documentMenus_ = {editMenu_->menuAction(), windowMenu_->menuAction()};

  toolBar_ = addToolBar(QStringLiteral("Standard"));
  toolBar_->setObjectName(QStringLiteral("toolBar"));
  for (int id : std::initializer_list<int>{kCmdNew, kCmdOpen, kCmdSave, 0, kCmdCut, kCmdCopy, kCmdPaste, 0, kCmdPrintPreview, kCmdPrint, 0,
                 kCmdAbout, kCmdContextHelp, 0, kCmdStova}) {
    if (id) toolBar_->addAction(commands_.action(id));
    else toolBar_->addSeparator();
  }
}

// The route lists the active child, or none, before the main frame. The commands that need a
// document are hidden without one, and updateAll then refreshes every action's state.
void MainFrame::UpdateRoute() {
  ChildFrame* c = activeChild();
  commands_.setRoute({c, this});
  // The document menus show while a document window is active.
  for (QAction* a : documentMenus_) a->setVisible(c != nullptr);
  for (int id : {kCmdClose, kCmdSave, kCmdSaveAs, kCmdSelectDatabase, kCmdPrint, kCmdPrintPreview})
    commands_.action(id)->setVisible(c != nullptr);
  commands_.updateAll();
}

void MainFrame::UpdateTitle() {
  // "Cadora - [plan.dxf*]": the document once, whether its window is maximised or not (a
  // maximised window would add its title to ours a second time).
  ChildFrame* c = activeChild();
  const QString title = c ? QStringLiteral("Cadora - [%1]").arg(c->windowTitle()) : QStringLiteral("Cadora");
  if (windowTitle() != title) setWindowTitle(title);
  // The unit pane is shown only when the active document has a unit; archives have none.
  unitPane_->setText(c && !c->document()->unit().isEmpty() ? QStringLiteral("Units: %1").arg(c->document()->unit()) : QString());
  unitPane_->setVisible(!unitPane_->text().isEmpty());
}

// Any change of the main window's title refreshes it. The pane check skips the title set in the
// constructor, which runs before the unit pane exists. UpdateTitle sets the title only when it
// differs, so its own change does not loop.
bool MainFrame::event(QEvent* e) {
  const bool done = QMainWindow::event(e);
  if (e->type() == QEvent::WindowTitleChange && unitPane_) UpdateTitle();
  return done;
}

// When no sub-window is active, for example while the main window has lost focus, the last
// sub-window in the list stands in, so commands still reach a document.
ChildFrame* MainFrame::activeChild() const {
  QMdiSubWindow* sub = mdi_->activeSubWindow();
  if (!sub && !mdi_->subWindowList().isEmpty()) sub = mdi_->subWindowList().last();
  return sub ? qobject_cast<ChildFrame*>(sub->widget()) : nullptr;
}

QList<ChildFrame*> MainFrame::children() const {
  QList<ChildFrame*> out;
  for (QMdiSubWindow* s : mdi_->subWindowList())
    if (auto* c = qobject_cast<ChildFrame*>(s->widget())) out.push_back(c);
  return out;
}

// WA_DeleteOnClose deletes the sub-window and its child when closed, and the child's destructor
// then unregisters from the document. The child's title changes are copied to the sub-window and
// to the main title.
ChildFrame* MainFrame::OpenDocumentWindow(std::shared_ptr<DxfDoc> doc) {
  auto* child = new ChildFrame(std::move(doc), this);
  QMdiSubWindow* sub = mdi_->addSubWindow(child);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  connect(child, &QWidget::windowTitleChanged, sub, [this, sub](const QString& title) {
    sub->setWindowTitle(title);
    UpdateTitle();
  });
  sub->setWindowTitle(child->windowTitle());
  sub->setWindowIcon(windowIcon());
  sub->resize(mdi_->size() * 0.9);
  sub->show();
  mdi_->setActiveSubWindow(sub);
  UpdateRoute();
  return child;
}

// Paths are compared without case. The status connection is made before Open, so the reader's
// progress messages reach the status bar. A failed open shows the document's own reason on a
// second line when it gave one.
ChildFrame* MainFrame::OpenFile(const QString& path) {
  // A path that is open already activates its window.
  for (ChildFrame* c : children())
    if (c->document()->path().compare(path, Qt::CaseInsensitive) == 0) {
      mdi_->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(c->parentWidget()));
      return c;
    }
  auto doc = std::make_shared<DxfDoc>();
  connect(doc.get(), &DxfDoc::status, this, &MainFrame::ShowStatusText);
  if (!doc->Open(path, this)) {
    QString text = QStringLiteral("Cannot open %1").arg(QDir::toNativeSeparators(path));
    if (!doc->openError().isEmpty()) text += QLatin1Char('\n') + doc->openError();
    vui::MessageBox(this, text, {}, plat::MB_OK | plat::MB_ICONERROR);
    return nullptr;
  }
  // The reader's progress texts end with the load; the unit stays in its pane.
  statusBar()->showMessage(QStringLiteral("For Help, press F1"));
  try {
    return OpenDocumentWindow(std::move(doc));
  } catch (const std::bad_alloc&) {
    // The plan took the memory its window needs: the document goes, the program stays.
    ShowStatusText(QStringLiteral("Out of memory: the drawing's window cannot be opened"));
    return nullptr;
  }
}

void MainFrame::OpenFiles(const QStringList& paths) {
  // Relative paths are made absolute against the current directory before the open and the
  // duplicate check.
  for (const QString& p : paths) OpenFile(QFileInfo(p).absoluteFilePath());
}

// Closing the sub-window closes the child too, so the child's closeEvent can still refuse. The
// route is rebuilt in either case.
bool MainFrame::CloseChild(ChildFrame* child) {
  auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget());
  const bool closed = sub ? sub->close() : child->close();
  UpdateRoute();
  return closed;
}

void MainFrame::ShowStatusText(const QString& text) {
  statusBar()->showMessage(text);
  // Paints at once, so the text shows during long work that does not return to the event loop.
  statusBar()->repaint();
}

bool MainFrame::updateCommand(int id, vui::CommandState& state) {
  switch (id) {
    case kCmdNew:
    // The program keeps no clipboard and no undo: these buttons and keys are always off.
    case kCmdCut:
    case kCmdCopy:
    case kCmdPaste:
    case kCmdUndo:
      state.enabled = false;
      return true;
    case kCmdToolbar:
      state.checked = toolBar_->isVisible();
      return true;
    case kCmdStatusBar:
      state.checked = statusBar()->isVisible();
      return true;
    case kCmdOpen:
    case kCmdPrintSetup:
    case kCmdExit:
    case kCmdFilter:
    case kCmdAbout:
    case kCmdCascade:
    case kCmdTile:
    case kCmdArrange:
    case kCmdHelpTopics:
    case kCmdHelp:
    case kCmdContextHelp:
      return true;
    default:
      return false;
  }
}

bool MainFrame::runCommand(int id) {
  switch (id) {
    case kCmdOpen: {
      vui::FileDialogSpec fd;
      // Filter pairs separated by "|", in the format AskFileName takes.
      fd.filter = "Files (*.dxf;*.arc)|*.dxf;*.arc|All Files (*.*)|*.*||";
      const QString path = vui::AskFileName(this, fd);
      return !path.isEmpty() && OpenFile(path);
    }
    case kCmdPrintSetup:
      vui::PrintSetup(this);
      return true;
    case kCmdExit:
      close();
      return true;
    case kCmdFilter:
      EditFilter(this, false);
      return true;
    case kCmdAbout: {
      AboutDialog about(this);
      about.exec();
      return true;
    }
    case kCmdToolbar:
      toolBar_->setVisible(!toolBar_->isVisible());
      return true;
    case kCmdStatusBar:
      statusBar()->setVisible(!statusBar()->isVisible());
      return true;
    case kCmdCascade:
      mdi_->cascadeSubWindows();
      return true;
    case kCmdHelpTopics:
      ShowHelp(QStringLiteral("cadora\\cadora.htm"));
      return true;
    case kCmdHelp:
      ShowHelp(HelpTopic());
      return true;
    case kCmdContextHelp:
      EnterContextHelp();
      return true;
    // Arrange Icons tiles the windows, the same as Tile.
    case kCmdTile:
    case kCmdArrange:
      mdi_->tileSubWindows();
      return true;
    default:
      return false;
  }
}

// ---- Help ------------------------------------------------------------------------------

namespace {
// Set once through SetHelpOpener; while it stays empty, ShowHelp launches the installed help
// beside the program.
HelpOpener& Opener() {
  static HelpOpener opener;
  return opener;
}
}  // namespace

void SetHelpOpener(HelpOpener opener) { Opener() = std::move(opener); }

// A failure with a reason shows that reason; a failure without one shows where the help is
// installed.
bool MainFrame::ShowHelp(const QString& topic) {
  // The help set and its viewer are installed with the programs, beside Cadora.
  QString problem;
  const bool shown = Opener() ? Opener()(topic)
                              : vui::LaunchHelp(QCoreApplication::applicationDirPath(), QStringLiteral("en"), topic, &problem);
  if (!shown && !problem.isEmpty())
    vui::MessageBox(this, problem, {}, plat::MB_OK | plat::MB_ICONERROR);
  else if (!shown)
    vui::MessageBox(this,
                    QStringLiteral("The help pages were not found. They are installed with the program, in its "
                                   "Help folder."),
                    {}, plat::MB_OK | plat::MB_ICONINFORMATION);
  return shown;
}

// Uses the main window's focus widget, or else the application's, for example inside a dialog.
QString MainFrame::HelpTopic() const {
  return HelpTopicOf(focusWidget() ? focusWidget() : QApplication::focusWidget());
}

// Walks up from the widget: a view gives the drawing or model section by its mode, and a toolbar
// or menu gives the commands section. Anything else gives the main page.
QString MainFrame::HelpTopicOf(QWidget* clicked) {
  for (QWidget* w = clicked; w; w = w->parentWidget()) {
    if (auto* view = qobject_cast<DxfView*>(w))
      return view->mode() == DxfView::kDrawingView ? QStringLiteral("cadora\\cadora.htm#drawing")
                                                   : QStringLiteral("cadora\\cadora.htm#model");
    if (qobject_cast<QToolBar*>(w) || qobject_cast<QMenuBar*>(w) || qobject_cast<QMenu*>(w))
      return QStringLiteral("cadora\\cadora.htm#commands");
  }
  return QStringLiteral("cadora\\cadora.htm");
}

// A second call while picking does nothing, so the cursor override is pushed only once.
void MainFrame::EnterContextHelp() {
  if (picking_) return;
  picking_ = true;
  QApplication::setOverrideCursor(Qt::WhatsThisCursor);
  qApp->installEventFilter(this);
  ShowStatusText(QStringLiteral("Click a window, button or menu for its help; Esc cancels"));
}

void MainFrame::LeaveContextHelp() {
  if (!picking_) return;
  picking_ = false;
  // After a swallowed click the filter stays until the matching release arrives; eventFilter then
  // removes it.
  if (!swallowRelease_) qApp->removeEventFilter(this);
  QApplication::restoreOverrideCursor();
  statusBar()->showMessage(QStringLiteral("For Help, press F1"));
}

// While picking, Esc cancels, and a mouse press on any widget picks that widget's topic; every
// other event passes through. Once picking ends, the one release that follows a pick is eaten.
bool MainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (picking_) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      LeaveContextHelp();
      return true;
    }
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
      // The click only names the window: its release must not reach it either.
      const QString topic = HelpTopicOf(static_cast<QWidget*>(watched));
      swallowRelease_ = true;
      LeaveContextHelp();
      ShowHelp(topic);
      return true;
    }
  } else if (swallowRelease_ && event->type() == QEvent::MouseButtonRelease) {
    swallowRelease_ = false;
    qApp->removeEventFilter(this);
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// closeAllSubWindows asks every window, and each one may refuse in its own closeEvent. If any
// window is left, the program stays open, and settings are saved only once all windows are closed.
void MainFrame::closeEvent(QCloseEvent* e) {
  mdi_->closeAllSubWindows();
  if (!mdi_->subWindowList().isEmpty()) {
    e->ignore();
    return;
  }
  if (app_) app_->saveSettings();
  e->accept();
}

}  // namespace cadora

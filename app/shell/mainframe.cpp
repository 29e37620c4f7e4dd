#include "mainframe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>

#include "commands.h"
#include "document.h"
#include "adddialogs.h"
#include "editor/add_commands.h"
#include "modeltree.h"
#include "objectselection.h"
#include "planview.h"
#include "props.h"
#include "platform/settings.h"
#include "koda/stepaggr.h"
#include "platform/text.h"
#include "zanmdl/entities.h"
#include "vexoui/clock.h"
#include "vexoui/glyphs.h"
#include "vexoui/propertysheet.h"
#include "vexoui/splitter.h"

namespace vexo {
namespace {

constexpr int kTreeWidth = 150;  // the tree pane's width until the settings say otherwise

}  // namespace

CSplitterFrame::CSplitterFrame(vui::Commands& commands, QWidget* parent)
    : QMainWindow(parent), commands_(commands), endpoint_(new vui::MessageEndpoint(this)) {
  setObjectName("mainFrame");
  setWindowTitle(QStringLiteral("Untitled - Vexo"));
  setWindowIcon(QIcon(QStringLiteral(":/vexo/art/vexo.svg")));
  vui::SetHelpWindow(endpoint_->handle());
  for (const CommandRow& row : CommandTable()) {
    QAction* a = commands_.add(row.id, QString::fromUtf8(row.caption), QKeySequence(row.key));
    a->setStatusTip(QString::fromUtf8(row.tip));
    a->setToolTip(QString::fromUtf8(row.tip));
  }
  setCommandIcons();
  for (int id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_SHOW_PLANS, ID_SHOW_SUN, ID_SHOW_SIMULATION})
    commands_.action(id)->setCheckable(true);
  buildMenus();
  buildToolBar();
  buildStatusBar();
  buildClient();
  resize(1024, 720);
}

CSplitterFrame::~CSplitterFrame() {
  if (clockTimer_) vui::AppClock().stop(clockTimer_);
  vui::SetHelpWindow(0);
}

// The desktop theme's icons for standard commands, else the project's glyphs in the colours of
// the current palette.
void CSplitterFrame::setCommandIcons() {
  for (const CommandRow& row : CommandTable()) {
    QIcon icon;
    if (row.theme) icon = QIcon::fromTheme(QString::fromLatin1(row.theme));
    if (icon.isNull() && row.glyph) icon = vui::GlyphIcon(QString::fromLatin1(row.glyph), palette());
    commands_.action(row.id)->setIcon(icon);
  }
}

void CSplitterFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // A new colour scheme (a dark desktop theme, say) recolours the glyphs at once.
  if (event->type() == QEvent::PaletteChange) setCommandIcons();
}

void CSplitterFrame::buildMenus() {
  auto menu = [this](QMenu* parent, const QString& title) {
    QMenu* m = parent ? parent->addMenu(title) : menuBar()->addMenu(title);
    commands_.watch(m);
    return m;
  };
  auto add = [this](QMenu* m, std::initializer_list<int> ids) {
    for (int id : ids) {
      if (id == 0) m->addSeparator();
      else m->addAction(commands_.action(id));
    }
  };
  QMenu* file = menu(nullptr, "&File");
  add(file, {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_BROWSE, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_RECOVER, 0});
  add(menu(file, "&Data Base"), {ID_DB_CHANGE, ID_DB_DEFAULT});
  add(file, {ID_FILE_COPY_PROJECT, ID_FILE_MAIL_PROJECT, 0});
  add(menu(file, "&Export..."), {ID_RADIANCE_EXPORT});
  add(file, {0, ID_FILE_PRINT_SETUP, 0, ID_APP_EXIT});

  QMenu* edit = menu(nullptr, "&Edit");
  add(edit, {ID_EDIT_UNDO, ID_EDIT_REDO, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0, ID_EDIT_FIND, 0,
             ID_EDIT_PROPERTIES, ID_EDIT_DEFAULTS, 0});
  add(menu(edit, "&Insert"), {ID_INSERT_PROJECT});
  add(edit, {ID_CLEAN_MODEL});

  QMenu* view = menu(nullptr, "&View");
  add(view, {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, 0, ID_SHOW_PLANS, ID_SHOW_SUN, ID_SHOW_SIMULATION, 0,
             ID_EXPAND_TREE, ID_COLLAPSE_TREE, 0, ID_UPDATE_VIEW, ID_ZOOM_IN, ID_ZOOM_OUT, ID_EXPAND_VIEW,
             ID_COLLAPSE_VIEW, 0, ID_VIEWPOINT_LEFT, ID_VIEWPOINT_DOWN, ID_VIEWPOINT_UP, ID_VIEWPOINT_RIGHT});

  QMenu* tools = menu(nullptr, "&Tools");
  add(tools, {ID_OPEN_DATABASE, ID_DAYLIGHT});

  QMenu* help = menu(nullptr, "&Help");
  add(help, {ID_ONLINE_HELP, 0});
  add(menu(help, "Vexo on the &Web"), {ID_WEB_MAKER, ID_WEB_PRODUCT, 0, ID_CHECK_UPDATE});
  add(help, {0, ID_APP_ABOUT});
}

void CSplitterFrame::buildToolBar() {
  toolBar_ = addToolBar(QStringLiteral("Standard"));
  toolBar_->setObjectName("toolBar");
  toolBar_->setMovable(true);
  const int glyph = vui::ToolBarGlyphSize(static_cast<int>(logicalDpiX() * devicePixelRatioF()));
  // The glyph size is chosen in device pixels; Qt scales the logical size back.
  toolBar_->setIconSize(QSize(glyph, glyph) / devicePixelRatioF());
  for (int id : ToolBarLayout()) {
    if (id == 0) toolBar_->addSeparator();
    else if (id != ID_RADIANCE_EXPORT) toolBar_->addAction(commands_.action(id));  // File menu only
  }
}

void CSplitterFrame::buildStatusBar() {
  message_ = new QLabel(this);
  message_->setObjectName("message");
  statusBar()->addWidget(message_, 1);
  clock_ = new QLabel(this);
  clock_->setObjectName("clock");
  clock_->setToolTip(vui::ClockDateText(vui::AppClock().now().date()));
  statusBar()->addPermanentWidget(clock_);
  updateClock();
  clockTimer_ = vui::AppClock().start(1000, [this] { updateClock(); });
  SetStatusText(QStringLiteral("Ready"));
}

void CSplitterFrame::buildClient() {
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName("mainSplitter");
  splitter_->setChildrenCollapsible(false);
  selection_ = new ObjectSelection(this, this);
  tree_ = new ModelTree(this, selection_, splitter_);
  ModelTreeHost host;
  host.setModified = [this] {
    if (doc_) doc_->SetModifiedFlag(true);
    commands_.requestUpdate();
  };
  host.planMode = [this] { return mode_ == 0; };
  host.cleanGeometry = [this] {
    if (doc_) doc_->CleanGeometry(false);
  };
  // The tree's Delete of a room, face, element or building is the plan view's, for the object
  // the tree names: a vertex or edge picked earlier in a view is not what the person meant.
  host.planDelete = [this] {
    selectedVertices_.clear();
    selectedEdges_.clear();
    EditCommands(*this, EditorHooks()).OnDelete();
  };
  tree_->setHost(host);
  tree_->SetActiveView(true);  // the first view the frame shows
  ModelTree::AddCommands(commands_);
  ModelTree::AddScreens();
  plans_ = new vui::PlanSplitter(splitter_);
  plans_->setObjectName("planSplitter");
  views_ = new PlanViews(this, selection_, this);
  views_->createPanes(plans_);
  views_->statusSink = [this](const QString& text) { SetStatusText(text); };
  views_->menuCommand = [this](int id) { commands_.run(id); };
  views_->modified = [this] {
    if (doc_) doc_->SetModifiedFlag(true);
  };
  views_->arrangePanes = [this] { plans_->applySplitLayout(0.5, 0.5); };
  views_->paneActivated = [this] {
    if (QWidget* w = tree_->OpenPropertyWindow()) w->close();
    tree_->SetActiveView(false);
  };
  views_->treeActive = [this] { return tree_->IsActiveView(); };
  // The plan view's commands that add, split and delete, with their dialogs.
  edits_ = new AddCommandsTarget(*this, [this] { return EditorHooks(); }, this);
  edits_->planViewActive = [this] { return !tree_->IsActiveView(); };
  edits_->refPoint = [this] {
    const plan::Point& p = views_->state().marker[plan::kRefPoint];
    return Vector(p.x, p.y, p.z);
  };
  edits_->viewDirection = [this] {
    const plan::Point& e = views_->state().marker[plan::kEye];
    const plan::Point& v = views_->state().marker[plan::kViewPoint];
    return Vector(v.x - e.x, v.y - e.y, v.z - e.z);
  };
  PlanViews::AddScreens();
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) plans_->setPane(r, c, views_->pane(2 * r + c));
  splitter_->addWidget(tree_);
  splitter_->addWidget(plans_);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({kTreeWidth, 1024 - kTreeWidth});
  setCentralWidget(splitter_);
}

void CSplitterFrame::updateClock() { clock_->setText(vui::ClockText(vui::AppClock().now().time())); }

void CSplitterFrame::SetStatusText(const QString& text) {
  message_->setText(text);
  message_->repaint();
}

QTreeWidget* CSplitterFrame::tree() const { return tree_; }

EditHooks CSplitterFrame::EditorHooks() {
  EditHooks hooks;
  hooks.setModified = [this] {
    if (doc_) doc_->SetModifiedFlag(true);
    commands_.requestUpdate();
  };
  hooks.showInTree = [this](STEPheader* object) { tree_->ShowObject(object, true); };
  hooks.cleanGeometry = [this] {
    if (doc_) doc_->CleanGeometry(false);
  };
  hooks.removeUnusedObjects = [this] {
    if (doc_) doc_->RemoveUnusedObjects();
  };
  hooks.treeDelete = [this] {
    tree_->SetConfirm(false);
    tree_->OnDelete();
    tree_->SetConfirm(true);
  };
  hooks.objectAboveInTree = [this] { return ModelTree::ObjectOf(tree_->itemAbove(tree_->currentItem())); };
  hooks.updateView = [this] { SetModel(model_, true); };
  return hooks;
}

bool CSplitterFrame::updateCommand(int id, vui::CommandState& state) {
  if (tree_->updateCommand(id, state)) return true;  // the tree first while it is the active view
  if (edits_->updateCommand(id, state)) return true;
  switch (id) {
    case ID_VIEW_TOOLBAR:
      state.checked = toolBar_->isVisible();
      return true;
    case ID_VIEW_STATUS_BAR:
      state.checked = statusBar()->isVisible();
      return true;
    case ID_SHOW_PLANS:
      state.checked = mode_ == 0;
      return true;
    case ID_EDIT_UNDO:
      state.enabled = undo_.CanUndo();
      return true;
    case ID_EDIT_REDO:
      state.enabled = undo_.CanRedo();
      return true;
    case ID_UPDATE_VIEW:
      state.enabled = model_ != nullptr;
      return true;
    case ID_EDIT_PROPERTIES:
      state.enabled = HasProperties(selectedObject());
      return true;
    case ID_EDIT_DEFAULTS:
      state.enabled = model_ != nullptr;
      return true;
    default:
      return false;
  }
}

bool CSplitterFrame::runCommand(int id) {
  if (tree_->runCommand(id)) return true;
  if (edits_->runCommand(id)) return true;
  switch (id) {
    case ID_VIEW_TOOLBAR:
      toolBar_->setVisible(!toolBar_->isVisible());
      return true;
    case ID_VIEW_STATUS_BAR:
      statusBar()->setVisible(!statusBar()->isVisible());
      return true;
    case ID_SHOW_PLANS:
      return true;  // already the work area
    case ID_EDIT_UNDO:
      OnEditUndo();
      return true;
    case ID_EDIT_REDO:
      OnEditRedo();
      return true;
    case ID_UPDATE_VIEW:
      SetModel(model_, true);
      return true;
    case ID_EDIT_PROPERTIES:
    case ID_EDIT_DEFAULTS: {
      PropertyContext context;
      context.frame = this;
      context.parent = this;
      if (id == ID_EDIT_DEFAULTS) {
        OpenDefaults(context);
      } else {
        context.tree = tree_;
        context.item = tree_->currentItem();
        OpenProperties(selectedObject(), context);
      }
      return true;
    }
    default:
      return false;
  }
}

STEPheader* CSplitterFrame::selectedObject() const {
  // The tree's current item, else the frame's current object.
  if (QTreeWidgetItem* item = tree_ ? tree_->currentItem() : nullptr)
    if (STEPheader* object = ModelTree::ObjectOf(item)) return object;
  return current_;
}

void CSplitterFrame::closeEvent(QCloseEvent* event) {
  if (doc_ && !doc_->SaveModified()) {
    event->ignore();
    return;
  }
  // The clock stops only once the close is certain, so a refused close keeps it running.
  QMainWindow::closeEvent(event);
  if (event->isAccepted() && clockTimer_) {
    vui::AppClock().stop(clockTimer_);
    clockTimer_ = 0;
  }
}

// ---- The model ---------------------------------------------------------------------------

namespace {
const plat::SettingsKey& ViewSettings() {
  static const plat::SettingsKey key(plat::HKEY_CURRENT_USER, "Software\\Kelvara\\ZanView\\ViewSettings");
  return key;
}
uint32_t ViewSetting(const char* name, uint32_t fallback) {
  uint32_t v = 0;
  return ViewSettings().ReadInt(name, v) == plat::SettingsResult::Ok ? v : fallback;
}
}  // namespace

bool CSplitterFrame::ErrorReports() const { return ViewSetting("Error", 0) != 0; }

int CSplitterFrame::SetModel(STEPmodel* model, bool rebuildTree) {
  CloseAllPropertyWindows();  // they hold objects of the model as it was
  const int result = EditorFrame::SetModel(model, rebuildTree);
  if (rebuildTree) FillTree();
  if (views_) views_->takeModel(false);
  commands_.updateAll();
  return result;
}

void CSplitterFrame::RefreshViews(bool rebuildTree, bool recomputeExtents) {
  if (rebuildTree) FillTree();
  if (views_) views_->refresh(recomputeExtents);
}

void CSplitterFrame::ClearModel() {
  tree_->clear();
  current_ = nullptr;
  buildings_.clear();
  selectedVertices_.clear();
  selectedEdges_.clear();
}

void CSplitterFrame::FillTree() { tree_->FillTree(); }

ZanProject* CSplitterFrame::GetProject() {
  if (!model_) return nullptr;
  if (auto* p = static_cast<ZanProject*>(model_->FindFirst(ZanProject::kType))) return p;
  CurrentModel(model_);
  return new ZanProject(model_);
}

void CSplitterFrame::ResetUndo(const std::string& projectPath) {
  const int levels = static_cast<int>(ViewSetting("UndoLevels", 3));
  undo_.Init(levels, projectPath.empty() ? std::string("NoName.zan") : projectPath, ViewSetting("LocalUndo", 0) != 0);
  commands_.updateAll();
}

void CSplitterFrame::OnEditUndo() {
  if (!model_ || !undo_.CanUndo()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  undo_.Undo(model_);
  SetModel(model_, true);
  QApplication::restoreOverrideCursor();
  if (doc_) doc_->SetModifiedFlag(true);
}

void CSplitterFrame::OnEditRedo() {
  if (!model_ || !undo_.CanRedo()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  undo_.Redo(model_);
  SetModel(model_, true);
  QApplication::restoreOverrideCursor();
  if (doc_) doc_->SetModifiedFlag(true);
}

}  // namespace vexo

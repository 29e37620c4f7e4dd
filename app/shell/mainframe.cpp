#include "mainframe.h"
#include "lifecycle.h"

#include <QApplication>

#include <cmath>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QScreen>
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
#include "exportcommands.h"
#include "externalapps.h"
#include "messages.h"
#include "modellist.h"
#include "qorn5sheet.h"
#include "shellcalls.h"
#include "platform/settings.h"
#include "koda/stepaggr.h"
#include "platform/text.h"
#include "zanmdl/entities.h"
#include "vexoui/clock.h"
#include "vexoui/glyphs.h"
#include "vexoui/propertysheet.h"
#include "vexoui/questions.h"
#include "vexoui/splitter.h"
#include "zandb5/import.h"

namespace vexo {
namespace {

constexpr int kTreeWidth = 150;  // the tree pane's width until the settings say otherwise
constexpr int kShowMaximized = 3;  // the show command kept in "WindowPlacement"
constexpr int kShowNormal = 1;

// Zoom, expand, collapse and the viewpoint, before the plan views' own handling.
class FrameViewCommands : public vui::CommandTarget {
 public:
  explicit FrameViewCommands(CSplitterFrame& frame) : f_(frame) {}
  bool updateCommand(int id, vui::CommandState& state) override {
    const bool notSimulation = f_.mode() != 2;
    switch (id) {
      case ID_ZOOM_IN:
        state.enabled = notSimulation && f_.ZoomInFits();
        return true;
      case ID_EXPAND_VIEW:
        state.enabled = notSimulation && f_.ExpandFits();
        return true;
      case ID_ZOOM_OUT:
      case ID_COLLAPSE_VIEW:
      case ID_VIEWPOINT_LEFT:
      case ID_VIEWPOINT_DOWN:
      case ID_VIEWPOINT_UP:
      case ID_VIEWPOINT_RIGHT:
        state.enabled = notSimulation;
        return true;
      default:
        return false;
    }
  }
  bool runCommand(int id) override {
    vui::CommandState state;
    if (!updateCommand(id, state)) return false;
    if (!state.enabled) return true;
    switch (id) {
      case ID_ZOOM_IN: f_.Zoom(true); break;
      case ID_ZOOM_OUT: f_.Zoom(false); break;
      case ID_EXPAND_VIEW: f_.ExpandView(0.2); break;
      case ID_COLLAPSE_VIEW: f_.ExpandView(-0.2); break;
      case ID_VIEWPOINT_LEFT: f_.TurnViewpoint(0, 1); break;
      case ID_VIEWPOINT_DOWN: f_.TurnViewpoint(1, 0); break;
      case ID_VIEWPOINT_UP: f_.TurnViewpoint(-1, 0); break;
      case ID_VIEWPOINT_RIGHT: f_.TurnViewpoint(0, -1); break;
      default: break;
    }
    return true;
  }

 private:
  CSplitterFrame& f_;
};

CSplitterFrame::WorkAreaMaker& Maker(int mode) {
  static CSplitterFrame::WorkAreaMaker makers[3];
  return makers[mode];
}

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
  setAcceptDrops(true);
  viewCommands_ = std::make_unique<FrameViewCommands>(*this);
  LoadSettings();
  program_folder_ = ProgramFolder();
  // Default database: the settings', else the standard database installed with the program.
  default_database_ = QString::fromStdString(plat::Utf8FromPathText(AppProfile().GetProfileString("ViewSettings", "StandardDB")));
  if (default_database_.isEmpty()) {
    for (const QString& candidate : {ProgramFolder() + "/../data/Standard.zandb",
                                     ProgramFolder() + "/../share/vexo/Standard.zandb"})
      if (QFileInfo(candidate).isFile()) {
        default_database_ = QFileInfo(candidate).canonicalFilePath();
        break;
      }
  }
  // The lines of the engine and the plug-ins, sent while they run: a text and the object it
  // concerns; both empty close the model list.
  endpoint_->on(WM_ShowModelItem, [this](plat::WParam text, plat::LParam object) {
    ShowModelItem(reinterpret_cast<STEPheader*>(object), reinterpret_cast<const char*>(text), nullptr);
    return plat::LResult(0);
  });
  // Help requests of every window of the program arrive here, after the event that asked.
  endpoint_->on(WM_F1Help, [this](plat::WParam, plat::LParam topic) {
    OnHelpRequest(topic ? QString::fromUtf8(reinterpret_cast<const char*>(topic)) : QString());
    return plat::LResult(0);
  });
}

CSplitterFrame::~CSplitterFrame() {
  if (clockTimer_) vui::AppClock().stop(clockTimer_);
  vui::SetHelpWindow(0);
  db_.Close();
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
  file_menu_ = file;
  add(file, {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_BROWSE, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_RECOVER, 0});
  add(menu(file, "&Data Base"), {ID_DB_CHANGE, ID_DB_DEFAULT});
  add(file, {ID_FILE_COPY_PROJECT, ID_FILE_MAIL_PROJECT, 0});
  add(menu(file, "&Export..."), {ID_TARN10_EXPORT, ID_RADIANCE_EXPORT, ID_DIRECTX_EXPORT});
  add(file, {0, ID_FILE_PRINT_SETUP, 0});
  // The recent files stand between Print Setup and Exit, numbered as they are listed.
  for (int id = ID_FILE_MRU_FIRST; id <= ID_FILE_MRU_LAST; ++id) {
    QAction* a = commands_.action(id);
    a->setObjectName(QStringLiteral("recentFile%1").arg(id - ID_FILE_MRU_FIRST + 1));
    a->setVisible(false);
    file->addAction(a);
    recent_ << a;
  }
  recent_ << file->addSeparator();
  add(file, {ID_APP_EXIT});
  connect(file, &QMenu::aboutToShow, this, [this] { fillRecentFiles(); });

  QMenu* edit = menu(nullptr, "&Edit");
  add(edit, {ID_EDIT_UNDO, ID_EDIT_REDO, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0, ID_EDIT_FIND, 0,
             ID_EDIT_PROPERTIES, ID_EDIT_DEFAULTS, 0});
  add(menu(edit, "&Insert"), {ID_INSERT_PROJECT});
  add(edit, {ID_CLEAN_MODEL});

  QMenu* view = menu(nullptr, "&View");
  add(view, {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, 0, ID_SHOW_PLANS, ID_SHOW_SUN, ID_SHOW_SIMULATION, 0,
             ID_EXPAND_TREE, ID_COLLAPSE_TREE, ID_MODEL_LIST, 0, ID_UPDATE_VIEW, ID_ZOOM_IN, ID_ZOOM_OUT, ID_EXPAND_VIEW,
             ID_COLLAPSE_VIEW, 0, ID_VIEWPOINT_LEFT, ID_VIEWPOINT_DOWN, ID_VIEWPOINT_UP, ID_VIEWPOINT_RIGHT});

  QMenu* tools = menu(nullptr, "&Tools");
  tools_menu_ = tools;
  add(tools, {ID_OPEN_DATABASE, ID_DAYLIGHT, ID_ECORB, 0, ID_MODEL_DOCUMENTATION, ID_CONSTRUCTION_DOCUMENTATION, 0,
              ID_APP_SETUP, ID_REGISTER});

  QMenu* help = menu(nullptr, "&Help");
  help_menu_ = help;
  add(help, {ID_HELP_TOPICS, ID_ONLINE_HELP, 0, ID_HELP_DANISH, ID_HELP_ENGLISH, 0});
  add(menu(help, "Vexo on the &Web"), {ID_WEB_MAKER, ID_WEB_PRODUCT, 0, ID_MAIL_SUPPORT, ID_MAIL_FORUM,
                                       ID_SUBSCRIBE_LIST, ID_SUBSCRIBE_NEWS, 0, ID_CHECK_UPDATE});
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
  // Add Site: the site dialog of the model's editors, weather files offered from the Climate folder.
  host.getSite = [this](Building* building, const std::string& folder) {
    building->GetSite(folder.c_str(), nullptr);
    if (doc_) doc_->SetModifiedFlag(true);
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
  edits_ = std::make_unique<AddCommandsTarget>(*this, [this] { return EditorHooks(); }, this);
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
  ExportHost exportHost;
  exportHost.window = this;
  exportHost.model = [this] { return dynamic_cast<ZanTotalModel*>(model_); };
  exportHost.planMode = [this] { return mode_ == 0; };
  exportHost.view = [this] {
    const plan::ViewState& v = views_->state();
    RadianceView r;
    r.eye = Vector(v.marker[plan::kEye].x, v.marker[plan::kEye].y, v.marker[plan::kEye].z);
    r.viewPoint = Vector(v.marker[plan::kViewPoint].x, v.marker[plan::kViewPoint].y, v.marker[plan::kViewPoint].z);
    r.low = Vector(v.min.x, v.min.y, v.min.z);
    r.high = Vector(v.max.x, v.max.y, v.max.z);
    return r;
  };
  // The report opens with the desktop's viewer, the energy-frame program with its file.
  exportHost.open = [](const QString& path) { StartProgram(QStringLiteral("xdg-open"), {path}); };
  exportHost.start = [](const QString& program, const QStringList& args) { return StartProgram(program, args); };
  exports_ = std::make_unique<ExportCommands>(exportHost);
  PlanViews::AddScreens();
  AddLifeCycleScreen();
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) plans_->setPane(r, c, views_->pane(2 * r + c));
  splitter_->addWidget(tree_);
  splitter_->addWidget(plans_);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  const int treeWidth = static_cast<int>(AppProfile().GetProfileInt("WindowPlacement", "TreeWidth", kTreeWidth));
  splitter_->setSizes({treeWidth, 1024 - treeWidth});
  setCentralWidget(splitter_);
  areas_[0] = plans_;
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
  if (simulation_running_ && (id == ID_SHOW_PLANS || id == ID_SHOW_SUN || id == ID_DAYLIGHT)) {
    state.enabled = false;
    return true;
  }
  if (tree_->updateCommand(id, state)) return true;  // the tree first while it is the active view
  if (edits_->updateCommand(id, state)) return true;
  if (exports_->updateCommand(id, state)) return true;
  if (id >= ID_FILE_MRU_FIRST && id <= ID_FILE_MRU_LAST) return true;
  switch (id) {
    case ID_VIEW_TOOLBAR:
      state.checked = toolBar_->isVisible();
      return true;
    case ID_VIEW_STATUS_BAR:
      state.checked = statusBar()->isVisible();
      return true;
    case ID_SHOW_PLANS:
    case ID_SHOW_SUN:
    case ID_SHOW_SIMULATION: {
      const int m = id == ID_SHOW_PLANS ? 0 : id == ID_SHOW_SUN ? 1 : 2;
      state.checked = mode_ == m;
      state.enabled = m == 0 || areas_[m] || Maker(m);
      return true;
    }
    case ID_EDIT_UNDO:
      state.enabled = undo_.CanUndo() && mode_ == 0;
      updateToolTips();
      return true;
    case ID_EDIT_REDO:
      state.enabled = undo_.CanRedo() && mode_ == 0;
      updateToolTips();
      return true;
    case ID_UPDATE_VIEW:
      state.enabled = model_ != nullptr && mode_ == 0;
      return true;
    case ID_HELP_DANISH:
    case ID_HELP_ENGLISH:
    case ID_HELP_TOPICS:
      return true;
    case ID_MAIL_SUPPORT:
      state.enabled = !WebAddress(Web::SupportMail).isEmpty();
      return true;
    case ID_MAIL_FORUM:
      state.enabled = !WebAddress(Web::ForumMail).isEmpty();
      return true;
    case ID_SUBSCRIBE_LIST:
    case ID_SUBSCRIBE_NEWS:
      state.enabled = !WebAddress(Web::MailingList).isEmpty();
      return true;
    case ID_EDIT_PROPERTIES:
      state.enabled = HasProperties(selectedObject());
      return true;
    case ID_EDIT_DEFAULTS:
      state.enabled = model_ != nullptr;
      return true;
    case ID_MODEL_LIST:
      state.enabled = model_ && !model_->IsEmpty();
      return true;
    case ID_ECORB:
      state.enabled = LifeCycleEnabled(*this);
      return true;
    default:
      return false;
  }
}

bool CSplitterFrame::runCommand(int id) {
  if (simulation_running_ && (id == ID_SHOW_PLANS || id == ID_SHOW_SUN || id == ID_DAYLIGHT)) return true;
  if (tree_->runCommand(id)) return true;
  if (edits_->runCommand(id)) return true;
  if (exports_->runCommand(id)) return true;
  if (id >= ID_FILE_MRU_FIRST && id <= ID_FILE_MRU_LAST) {
    const QStringList list = RecentFiles::Read();
    const int i = id - ID_FILE_MRU_FIRST;
    if (doc_ && i < list.size() && doc_->SaveModified() && !doc_->OnOpenDocument(list[i]) &&
        !QFileInfo::exists(list[i]))
      RecentFiles::Remove(list[i]);  // a file that is gone leaves the list
    return true;
  }
  switch (id) {
    case ID_VIEW_TOOLBAR:
      toolBar_->setVisible(!toolBar_->isVisible());
      return true;
    case ID_VIEW_STATUS_BAR:
      statusBar()->setVisible(!statusBar()->isVisible());
      return true;
    case ID_SHOW_PLANS:
      ShowPlanViews();
      return true;
    case ID_SHOW_SUN:
      ShowSunView();
      return true;
    case ID_SHOW_SIMULATION:
      ShowSimulationView();
      return true;
    case ID_EDIT_UNDO:
      OnEditUndo();
      return true;
    case ID_EDIT_REDO:
      OnEditRedo();
      return true;
    case ID_UPDATE_VIEW:
      QApplication::setOverrideCursor(Qt::WaitCursor);
      SetModel(model_, true);
      RefreshViews(false, true);
      QApplication::restoreOverrideCursor();
      return true;
    case ID_HELP_DANISH:
      ShowHelp({}, false);
      return true;
    case ID_HELP_ENGLISH:
      ShowHelp({}, true);
      return true;
    case ID_HELP_TOPICS:
      OnHelpRequest(QStringLiteral("help\\index_chm.htm"));
      return true;
    case ID_MAIL_SUPPORT:
      OpenWeb(Web::SupportMail);
      return true;
    case ID_MAIL_FORUM:
      OpenWeb(Web::ForumMail);
      return true;
    case ID_SUBSCRIBE_LIST:
    case ID_SUBSCRIBE_NEWS:
      OpenWeb(Web::MailingList);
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
    case ID_ECORB:
      RunLifeCycle(*this);
      return true;
    case ID_MODEL_LIST:
      ShowModelList();
      return true;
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

// The recent files as the File menu shows them: "&1 office.vexoxml", the whole path as tip.
void CSplitterFrame::fillRecentFiles() {
  const QStringList list = RecentFiles::Read();
  for (int i = 0; i + 1 < recent_.size(); ++i) {
    QAction* a = recent_[i];
    a->setVisible(i < list.size());
    if (i >= list.size()) continue;
    QString name = QFileInfo(list[i]).fileName();
    name.replace('&', "&&");
    a->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(name));
    a->setStatusTip(list[i]);
    a->setToolTip(list[i]);
  }
  recent_.back()->setVisible(!list.isEmpty());
}

// Undo and Redo name the step they undo or redo; the database button names its file.
void CSplitterFrame::updateToolTips() {
  commands_.action(ID_EDIT_UNDO)->setToolTip(
      undo_.CanUndo() ? QStringLiteral("Undo ") + QString::fromStdString(plat::Cp1252ToUtf8(undo_.UndoDescription()))
                      : QStringLiteral("Nothing to Undo"));
  commands_.action(ID_EDIT_REDO)->setToolTip(
      undo_.CanRedo() ? QStringLiteral("Redo ") + QString::fromStdString(plat::Cp1252ToUtf8(undo_.RedoDescription()))
                      : QStringLiteral("Nothing to Redo"));
  commands_.action(ID_OPEN_DATABASE)->setToolTip(QFileInfo(database_).isFile() ? database_
                                                 : QStringLiteral("No building components database selected"));
}

void CSplitterFrame::closeEvent(QCloseEvent* event) {
  if (doc_ && !doc_->SaveModified()) {
    event->ignore();
    return;
  }
  // The clock stops and the settings are written only once the close is certain, so a refused
  // close keeps the clock running.
  SaveSettings();
  QMainWindow::closeEvent(event);
  if (event->isAccepted() && clockTimer_) {
    vui::AppClock().stop(clockTimer_);
    clockTimer_ = 0;
  }
}

namespace {
QString DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().isEmpty() || !data->urls().front().isLocalFile()) return {};
  return data->urls().front().toLocalFile();
}
}  // namespace

void CSplitterFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CSplitterFrame::dropEvent(QDropEvent* event) {
  const QString file = DroppedFile(event->mimeData());
  if (file.isEmpty()) return;
  event->acceptProposedAction();
  if (doc_ && doc_->SaveModified()) doc_->OnOpenDocument(file);
}

void CSplitterFrame::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    OnHelpRequest(HelpTopic());
    return;
  }
  QMainWindow::keyPressEvent(event);
}

// ---- Work areas ----------------------------------------------------------------------------

CSplitterFrame::WorkAreaMaker CSplitterFrame::SetWorkAreaMaker(int mode, WorkAreaMaker maker) {
  if (mode != 1 && mode != 2) return nullptr;
  std::swap(Maker(mode), maker);
  return maker;
}

void CSplitterFrame::SetSimulationRunning(bool running) {
  simulation_running_ = running;
  commands_.updateAll();
}

QWidget* CSplitterFrame::workArea(int mode) const { return mode >= 0 && mode < 3 ? areas_[mode] : nullptr; }

void CSplitterFrame::ShowWorkArea(int mode) {
  if (mode < 0 || mode > 2 || mode == mode_) return;  // the mode shown already: nothing changes
  if (!areas_[mode]) {
    if (!Maker(mode)) return;
    areas_[mode] = Maker(mode)(*this);
    if (!areas_[mode]) return;
  }
  const QString title = windowTitle();
  CloseModelList();
  // The plan splitter is kept aside with its row and column shares and scroll positions.
  QWidget* old = splitter_->replaceWidget(1, areas_[mode]);
  if (old) {
    old->hide();
    old->setParent(this);
  }
  areas_[mode]->show();
  mode_ = mode;
  if (mode != 0) modeMenu(mode);
  for (int m = 1; m < 3; ++m)
    if (mode_menus_[m]) mode_menus_[m]->menuAction()->setVisible(m == mode_);
  setWindowTitle(title);
  if (doc_) doc_->SetMode(mode);
  commands_.updateAll();
}

QMenu* CSplitterFrame::modeMenu(int mode) {
  if (mode != 1 && mode != 2) return nullptr;
  if (!mode_menus_[mode]) {
    auto* m = new QMenu(mode == 1 ? QStringLiteral("&Ombrix") : QStringLiteral("&Simulation"), this);
    m->setObjectName(mode == 1 ? "sunMenu" : "simulationMenu");
    commands_.watch(m);
    menuBar()->insertMenu(help_menu_->menuAction(), m);
    m->addAction(commands_.action(ID_SHOW_PLANS));
    if (mode == 1) {
      m->addSeparator();
      for (int id : {ID_ZOOM_IN, ID_ZOOM_OUT, ID_EXPAND_VIEW, ID_COLLAPSE_VIEW}) m->addAction(commands_.action(id));
      m->addSeparator();
      for (int id : {ID_VIEWPOINT_LEFT, ID_VIEWPOINT_DOWN, ID_VIEWPOINT_UP, ID_VIEWPOINT_RIGHT})
        m->addAction(commands_.action(id));
    }
    m->addSeparator();
    m->menuAction()->setVisible(mode == mode_);
    mode_menus_[mode] = m;
  }
  return mode_menus_[mode];
}

// ---- View commands --------------------------------------------------------------------------

namespace {
// The drawing's coordinates stay within 32000 units of 0.1 mm.
bool ExtentsFit(const plan::ViewState& s, double factor) {
  for (int axis = 0; axis < 3; ++axis)
    if ((s.max[axis] - s.min[axis]) * factor * 10000.0 / s.scale > 32000.0) return false;
  return true;
}
}  // namespace

bool CSplitterFrame::ZoomInFits() const { return ExtentsFit(views_->state(), views_->state().zoomFactor); }

bool CSplitterFrame::ExpandFits() const { return ExtentsFit(views_->state(), 1.4); }

void CSplitterFrame::Zoom(bool in) {
  if (mode_ == 0) {
    views_->runCommand(in ? ID_ZOOM_IN : ID_ZOOM_OUT);  // with the rectangle of the last drag
    return;
  }
  plan::ViewState& s = views_->state();
  s.scale = in ? plan::ZoomIn(s.scale, s.zoomFactor) : plan::ZoomOut(s.scale, s.zoomFactor);
  RefreshViews(false, true);
}

void CSplitterFrame::ExpandView(double share) {
  plan::ViewState& s = views_->state();
  if (s.ExtentsEmpty()) return;
  for (int axis = 0; axis < 3; ++axis) {
    const double grow = (s.max[axis] - s.min[axis]) * share;
    s.min[axis] -= grow;
    s.max[axis] += grow;
  }
  views_->refresh(false);  // the scales again from the new box
  if (mode_ != 0 && areas_[mode_]) areas_[mode_]->update();
}

void CSplitterFrame::TurnViewpoint(int elevation, int azimuth) {
  plan::ViewState& s = views_->state();
  plan::Point& eye = s.marker[plan::kEye];
  const plan::Point& target = s.marker[plan::kViewPoint];
  const double dx = eye.x - target.x, dy = eye.y - target.y, dz = eye.z - target.z;
  if (dx == 0 && dy == 0 && dz == 0) return;  // no direction to turn
  const double step = s.rotateStep * M_PI / 180.0;
  const double az = std::atan2(dy, dx) + azimuth * step;
  const double el = std::atan2(dz, std::hypot(dx, dy)) + elevation * step;
  eye = {target.x + std::cos(el) * std::cos(az), target.y + std::cos(el) * std::sin(az), target.z + std::sin(el)};
  if (mode_ == 0) {
    if (CZanView* pane = views_->pane(plan::kXYZ)) pane->UpdateViewpoint();
  } else {
    RefreshViews(false, true);
  }
}

double CSplitterFrame::PlanScale() const { return views_ ? views_->state().scale : scale_; }
double CSplitterFrame::PlanGrid() const { return views_ ? views_->state().grid : grid_; }

void CSplitterFrame::SetPlanScale(double scale, double grid) {
  scale_ = scale;
  grid_ = grid;
  if (views_) {
    views_->state().scale = scale;
    views_->state().grid = grid;
  }
}

void CSplitterFrame::shareViewSettings(bool toViews) {
  if (!views_) return;
  plan::ViewState& s = views_->state();
  if (toViews) {
    s.scale = scale_;
    s.grid = grid_;
    s.snap = snap_;
    s.rotateStep = move_;
    s.zoomFactor = zoom_;
  } else {
    scale_ = s.scale;
    grid_ = s.grid;
    snap_ = s.snap;
    move_ = s.rotateStep;
    zoom_ = s.zoomFactor;
  }
}

// ---- Settings ------------------------------------------------------------------------------

namespace {
// The view settings kept as the value times 1000.
double Thousandths(const char* name, int fallback) {
  return AppProfile().GetProfileInt("ViewSettings", name, fallback) / 1000.0;
}
void WriteThousandths(const char* name, double value) {
  AppProfile().WriteProfileInt("ViewSettings", name, static_cast<int>(value * 1000.0));
}
}  // namespace

void CSplitterFrame::LoadSettings() {
  const plat::Profile& p = AppProfile();
  default_cx_ = static_cast<int>(p.GetProfileInt("ViewSettings", "DefaultCx", 0));
  default_cy_ = static_cast<int>(p.GetProfileInt("ViewSettings", "DefaultCy", 0));
  const int show = static_cast<int>(p.GetProfileInt("WindowPlacement", "ShowCmd", 0));
  if (show != 0) {
    show_command_ = show;
    if (show != kShowMaximized) {
      const QRect r(QPoint(static_cast<int>(p.GetProfileInt("WindowPlacement", "Left", 0)),
                           static_cast<int>(p.GetProfileInt("WindowPlacement", "Top", 0))),
                    QPoint(static_cast<int>(p.GetProfileInt("WindowPlacement", "Right", 0)) - 1,
                           static_cast<int>(p.GetProfileInt("WindowPlacement", "Bottom", 0)) - 1));
      const QScreen* screen = QGuiApplication::primaryScreen();
      const QSize room = screen ? screen->availableSize() : QSize(0, 0);
      // A placement larger than the screen is not applied.
      if (r.isValid() && r.width() <= room.width() && r.height() <= room.height()) setGeometry(r);
    }
  }
  grid_ = Thousandths("Grid", 1000);
  scale_ = Thousandths("Scale", 100000);
  snap_ = Thousandths("Snap", 100);
  move_ = Thousandths("Move", 5000);
  zoom_ = Thousandths("ZoomFactor", 1300);
  undo_levels_ = static_cast<int>(p.GetProfileInt("ViewSettings", "UndoLevels", 3));
  error_ = static_cast<int>(p.GetProfileInt("ViewSettings", "Error", 0));
  auto_faceside_ = static_cast<int>(p.GetProfileInt("ViewSettings", "AutoFaceside", 1));
  local_undo_ = static_cast<int>(p.GetProfileInt("ViewSettings", "LocalUndo", 0));
  english_help_ = static_cast<int>(p.GetProfileInt("ViewSettings", "F1EnglishHelp", 0));
  auto_update_ = static_cast<int>(p.GetProfileInt("ViewSettings", "AutoUpdateView", 1));
  shareViewSettings(true);
}

void CSplitterFrame::SaveSettings() {
  const plat::Profile& p = AppProfile();
  shareViewSettings(false);
  // A minimised frame keeps the placement of its last normal close.
  if (!isMinimized()) {
    const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
    p.WriteProfileInt("WindowPlacement", "Flags", 0);
    p.WriteProfileInt("WindowPlacement", "ShowCmd", isMaximized() ? kShowMaximized : kShowNormal);
    p.WriteProfileInt("WindowPlacement", "MinX", static_cast<int>(p.GetProfileInt("WindowPlacement", "MinX", 10)));
    p.WriteProfileInt("WindowPlacement", "MinY", static_cast<int>(p.GetProfileInt("WindowPlacement", "MinY", 10)));
    p.WriteProfileInt("WindowPlacement", "MaxX", static_cast<int>(p.GetProfileInt("WindowPlacement", "MaxX", 100)));
    p.WriteProfileInt("WindowPlacement", "MaxY", static_cast<int>(p.GetProfileInt("WindowPlacement", "MaxY", 100)));
    p.WriteProfileInt("WindowPlacement", "Left", r.left());
    p.WriteProfileInt("WindowPlacement", "Top", r.top());
    p.WriteProfileInt("WindowPlacement", "Right", r.right() + 1);
    p.WriteProfileInt("WindowPlacement", "Bottom", r.bottom() + 1);
    p.WriteProfileInt("WindowPlacement", "TreeWidth", splitter_->sizes().value(0, kTreeWidth));
  }
  WriteThousandths("Grid", grid_);
  WriteThousandths("Scale", scale_);
  WriteThousandths("Snap", snap_);
  WriteThousandths("Move", move_);
  WriteThousandths("ZoomFactor", zoom_);
  p.WriteProfileInt("ViewSettings", "UndoLevels", undo_levels_);
  p.WriteProfileInt("ViewSettings", "Error", error_);
  p.WriteProfileInt("ViewSettings", "AutoFaceside", auto_faceside_);
  p.WriteProfileInt("ViewSettings", "LocalUndo", local_undo_);
  p.WriteProfileInt("ViewSettings", "F1EnglishHelp", english_help_);
  p.WriteProfileInt("ViewSettings", "AutoUpdateView", auto_update_);
  p.WriteProfileInt("ViewSettings", "DefaultCx", default_cx_);
  p.WriteProfileInt("ViewSettings", "DefaultCy", default_cy_);
}

// ---- The model list ------------------------------------------------------------------------

void CSplitterFrame::ShowModelList() {
  if (!model_list_) {
    ModelListHost host;
    host.model = [this] { return dynamic_cast<ZanTotalModel*>(model_); };
    host.project = [this] { return model_ ? GetProject() : nullptr; };
    host.databasePath = [this] { return database_; };
    host.showObject = [this](STEPheader* object) { tree_->ShowObject(object, true); };
    host.messagesOnly = [this] {
      auto* view = qobject_cast<CQorn5View*>(workArea(2));
      return mode_ == 2 && view && view->listsMessagesOnly();
    };
    model_list_ = new CModelListDlg(host, this);
    model_list_->setAttribute(Qt::WA_DeleteOnClose);
    model_list_->setWindowFlag(Qt::Window);
  }
  model_list_->FillList();
  model_list_->show();
  model_list_->raise();
}

void CSplitterFrame::ShowModelItem(STEPheader* object, const char* section, const char* text) {
  if (!object && !(section && *section)) {
    CloseModelList();
    return;
  }
  if (!model_list_) ShowModelList();
  model_list_->AddLine(object, section ? section : "", text);
}

void CSplitterFrame::CloseModelList() { delete model_list_.data(); }

CModelListDlg* CSplitterFrame::modelList() const { return model_list_.data(); }

// ---- Help ----------------------------------------------------------------------------------

QString CSplitterFrame::HelpTopic() const {
  static const char* const kTopics[] = {"struktur.htm", "ombrix\\ombrix.htm", "qorn5\\qorn5.htm"};
  return QString::fromLatin1(kTopics[mode_]);
}

void CSplitterFrame::ShowHelp(const QString& topic, bool english) {
  const QString folder = program_folder_;
  if (folder.isEmpty()) return;
  const QString language = english ? QStringLiteral("en") : QStringLiteral("da");
  const QString viewer = folder + QStringLiteral("/VexoHelp");
  // The shell's answer is not looked at: a viewer or browser that fails says nothing.
  if (QFileInfo(viewer).isReadable()) {
    QStringList args{QStringLiteral("--help-dir"), folder + QStringLiteral("/Help"), QStringLiteral("--lang"), language};
    if (!topic.isEmpty()) args << QStringLiteral("--topic") << topic;
    StartProgram(viewer, args, folder);
  } else {
    OpenWeb(Web::OnlineHelp, language + '/');  // nothing when no online help is set
  }
}

// ---- The model ---------------------------------------------------------------------------

int CSplitterFrame::SetModel(STEPmodel* model, bool rebuildTree) {
  CloseAllPropertyWindows();  // they hold objects of the model as it was
  model_ = model;
  if (!model_) {
    EditorFrame::SetModel(nullptr, rebuildTree);
    return 0;
  }
  CurrentModel(model_);
  const int result = ImportDatabaseElements();
  // The buildings are read and initialised after the import; the current object is cleared
  // in both cases, since the import may have deleted it.
  EditorFrame::SetModel(model_, rebuildTree);
  if (rebuildTree) FillTree();
  if (views_) views_->takeModel(false);
  if (!pending_.isEmpty()) SetStatusText(pending_);
  else if (result == 0) SetStatusText(QStringLiteral("Ready"));
  commands_.updateAll();
  return result;
}

void CSplitterFrame::RefreshViews(bool rebuildTree, bool recomputeExtents) {
  if (rebuildTree) FillTree();
  if (views_) views_->refresh(recomputeExtents);
  if (mode_ != 0 && areas_[mode_]) areas_[mode_]->update();
}

int CSplitterFrame::ImportDatabaseElements() {
  pending_.clear();
  if (!model_) return 1;
  importing_ = true;
  std::string path = database_.toStdString();
  zandb::ImportHost host;
  host.parent = handle();
  host.showCommand = zandb::kShowMinimized;
  host.documentHasPath = doc_ && !doc_->path().isEmpty();
  host.status = [this](const std::string& text) { SetStatusText(QString::fromStdString(text)); };
  host.pending = [this](const std::string& text) { pending_ = QString::fromStdString(text); };
  host.checkDatabase = [this](std::string& p) {
    if (doc_) doc_->CheckDatabase(false);
    p = database_.toStdString();
  };
  host.beep = [](unsigned) { vui::Beep(); };
  const int result = zandb::ImportDatabaseElements(model_, db_, path, host);
  database_ = QString::fromStdString(path);
  importing_ = false;
  return result;
}

void CSplitterFrame::SetDefaultDatabase(const QString& path) {
  default_database_ = path;
  AppProfile().WriteProfileString("ViewSettings", "StandardDB", plat::PathTextFromUtf8(path.toStdString()));
}

void CSplitterFrame::ModelChanged() {
  if (AutoUpdateView()) SetModel(model_, false);
  else SetStatusText(QStringLiteral("Update View to take effect"));
}

void CSplitterFrame::ClearModel() {
  CloseModelList();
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
  undo_.Init(undo_levels_, projectPath.empty() ? std::string("NoName.zan") : projectPath, local_undo_ != 0);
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

#include "mainframe.h"
#include "lifecycle.h"

#include <QApplication>

#include <algorithm>
#include <functional>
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
#include <QShortcut>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "commands.h"
#include "document.h"
#include "adddialogs.h"
#include "editor/add_commands.h"
#include "editor/program_settings.h"
#include "modeltree.h"
#include "objectselection.h"
#include "ombrix_view.h"
#include "planview.h"
#include "props.h"
#include "exportcommands.h"
#include "externalapps.h"
#include "messages.h"
#include "modellist.h"
#include "planprint.h"
#include "vexoui/printing.h"
#include "qorn5sheet.h"
#include "simpages.h"
#include "shellcalls.h"
#include "platform/settings.h"
#include "koda/stepaggr.h"
#include "qorn5/logfile.h"
#include "platform/datadir.h"
#include "platform/text.h"
#include "zanmdl/entities.h"
#include "vexoui/clock.h"
#include "vexoui/glyphs.h"
#include "vexoui/help.h"
#include "vexoui/screens.h"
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
    // Outside the plan views, File > Print and Print Preview print what the work area shows.
    if (id == ID_FILE_PRINT || id == ID_FILE_PRINT_PREVIEW || id == ID_FILE_PRINT_DIRECT) {
      if (f_.mode() == 0) return false;
      QAction* print = areaPrint(id);
      auto* simulation = qobject_cast<CQorn5View*>(f_.workArea(2));
      state.enabled = print && (f_.mode() != 2 || (simulation && simulation->canPrint()));
      return true;
    }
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
      case ID_FILE_PRINT:
      case ID_FILE_PRINT_DIRECT:
      case ID_FILE_PRINT_PREVIEW:
        areaPrint(id)->trigger();
        break;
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
  // The print command of the sun or simulation work area.
  QAction* areaPrint(int id) const {
    QWidget* area = f_.workArea(f_.mode());
    if (!area) return nullptr;
    const bool preview = id == ID_FILE_PRINT_PREVIEW;
    if (f_.mode() == 2) return area->findChild<QAction*>(preview ? "printPreview" : "print");
    return area->findChild<QAction*>(QStringLiteral("command%1").arg(preview ? ID_FILE_PRINT_PREVIEW : ID_FILE_PRINT));
  }

  CSplitterFrame& f_;
};

// A picture of the main window with a menu of the menu bar open (and one of its submenus).
QWidget* MenuPicture(QWidget* main, const QString& menuName, const QString& submenuName) {
  auto* f = qobject_cast<CSplitterFrame*>(main);
  if (!f) return nullptr;
  QMenu* menu = f->findChild<QMenu*>(menuName);
  if (!menu) return nullptr;
  f->show();
  QApplication::processEvents();
  emit menu->aboutToShow();  // the commands' states, as opening the menu gives them
  menu->ensurePolished();
  menu->adjustSize();
  QPixmap picture = f->grab();
  QPainter painter(&picture);
  const QRect title = f->menuBar()->actionGeometry(menu->menuAction());
  const QPoint at = f->menuBar()->mapTo(f, title.bottomLeft());
  painter.drawPixmap(at, menu->grab());
  if (QMenu* sub = submenuName.isEmpty() ? nullptr : menu->findChild<QMenu*>(submenuName)) {
    emit sub->aboutToShow();
    sub->ensurePolished();
    sub->adjustSize();
    const QRect item = menu->actionGeometry(sub->menuAction());
    painter.fillRect(QRect(at + item.topLeft(), item.size()), QColor(0, 0, 0, 40));
    painter.drawPixmap(at + QPoint(item.right() - 2, item.top()), sub->grab());
  }
  painter.end();
  auto* label = new QLabel;
  label->setPixmap(picture);
  label->resize(picture.size() / picture.devicePixelRatio());
  return label;
}

void AddMenuScreens() {
  static bool added = false;
  if (added) return;
  added = true;
  const struct {
    const char* screen;
    const char* menu;
    const char* submenu;
  } pictures[] = {
      {"menuFile", "fileMenu", ""},           {"menuEditAdd", "editMenu", "addMenu"},
      {"menuEditInsert", "editMenu", "insertMenu"}, {"menuEditClean", "editMenu", "cleanMenu"},
      {"menuViewTree", "viewMenu", "treeMenu"}, {"menuTools", "toolsMenu", ""},
      {"menuHelp", "helpMenu", ""},
  };
  for (const auto& p : pictures) {
    const QString menu = QString::fromLatin1(p.menu), submenu = QString::fromLatin1(p.submenu);
    vui::AddScreen(QString::fromLatin1(p.screen), [menu, submenu](QWidget* main) { return MenuPicture(main, menu, submenu); });
  }
  // The help viewer on the index and on a page of the model editor.
  for (const char* topic : {"", "kestra\\room_property.htm"})
    vui::AddScreen(*topic ? QStringLiteral("helpViewerTopic") : QStringLiteral("helpViewer"), [topic](QWidget*) -> QWidget* {
      auto* w = new vui::HelpWindow(vui::FindHelpFolder(ProgramFolder()), QStringLiteral("en"));
      w->showTopic(QString::fromLatin1(topic));
      return w;
    });
}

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
  AddMenuScreens();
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
    const QString standard = QString::fromStdString(plat::StandardDatabase().string());
    if (QFileInfo(standard).isFile()) default_database_ = QFileInfo(standard).canonicalFilePath();
  }
  // The lines of the engine and the plug-ins, sent while they run: a text and the object it
  // concerns; both empty close the model list.
  endpoint_->on(WM_ShowModelItem, [this](plat::WParam text, plat::LParam object) {
    ShowModelItem(reinterpret_cast<STEPheader*>(object), reinterpret_cast<const char*>(text), nullptr);
    return plat::LResult(0);
  });
  // Help requests of every window of the program arrive here, after the event that asked.
  endpoint_->on(WM_F1Help, [this](plat::WParam, plat::LParam topic) {
    // Topics are texts of the program in Windows-1252 ("systems\\natk\xF8ling.htm").
    OnHelpRequest(topic ? QString::fromStdString(plat::Utf8FromPathText(reinterpret_cast<const char*>(topic))) : QString());
    return plat::LResult(0);
  });
}

CSplitterFrame::~CSplitterFrame() {
  // The focus moves while the frame's windows go, after this frame's members are gone: no
  // command update may follow it.
  disconnect(qApp, nullptr, this, nullptr);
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
  file->setObjectName("fileMenu");
  file_menu_ = file;
  add(file, {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_BROWSE, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_RECOVER, 0});
  add(menu(file, "&Data Base"), {ID_DB_CHANGE, ID_DB_DEFAULT});
  add(file, {ID_FILE_COPY_PROJECT, ID_FILE_MAIL_PROJECT, 0});
  add(menu(file, "&Export..."), {ID_TARN10_EXPORT, ID_RADIANCE_EXPORT, ID_DIRECTX_EXPORT});
  add(file, {0, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP, ID_PRINTER_FONT, 0});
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
  edit->setObjectName("editMenu");
  add(edit, {ID_EDIT_UNDO, ID_EDIT_REDO, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_DELETE, 0, ID_EDIT_FIND, 0,
             ID_EDIT_PROPERTIES, ID_EDIT_DEFAULTS, 0});
  QMenu* addMenu = menu(edit, "&Add");
  addMenu->setObjectName("addMenu");
  add(addMenu, {ID_ADD_BUILDING_CMD, ID_ADD_ROOM_CMD, ID_ADD_FACE_CMD, ID_ADD_EDGE_CMD, 0, ID_ADD_WINDOORS_CMD,
                ID_ADD_OPENING_CMD, ID_ADD_PVARRAY_CMD, 0, ID_ADD_SITE_CMD, ID_ADD_REFPOINT_CMD});
  QMenu* insert = menu(edit, "&Insert");
  insert->setObjectName("insertMenu");
  add(insert, {ID_INSERT_WINDOOR_CMD, 0, ID_INSERT_ZONE_CMD, ID_INSERT_DEFAULTS_CMD, 0, ID_INSERT_PROJECT});
  add(edit, {ID_SPLIT_FACE_CMD, ID_SPLIT_EDGE_CMD, ID_MOVE, ID_CLEAR_SELECTION, 0});
  QMenu* clean = menu(edit, "C&lean");
  clean->setObjectName("cleanMenu");
  add(clean, {ID_CLEAN_MODEL, ID_CLEAN_GEOMETRY, ID_CLEAN_ROOM});

  QMenu* view = menu(nullptr, "&View");
  view->setObjectName("viewMenu");
  add(view, {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, 0, ID_SHOW_PLANS, ID_SHOW_SUN, ID_SHOW_SIMULATION, 0});
  QMenu* treeMenu = menu(view, "T&ree");
  treeMenu->setObjectName("treeMenu");
  add(treeMenu, {ID_EXPAND_TREE, ID_COLLAPSE_TREE, ID_TREE_UPDATE_CMD, 0, ID_BUILDING_PROPERTY_CMD, ID_ROOM_PROPERTY_CMD,
                 ID_ELEMENT_PROPERTY_CMD, ID_MATERIAL_PROPERTY_CMD});
  add(view, {ID_MODEL_LIST, 0, ID_UPDATE_VIEW, ID_AUTO_SCALE, ID_ZOOM_IN, ID_ZOOM_OUT, ID_EXPAND_VIEW, ID_COLLAPSE_VIEW, 0,
             ID_VIEWPOINT_LEFT, ID_VIEWPOINT_DOWN, ID_VIEWPOINT_UP, ID_VIEWPOINT_RIGHT, 0, ID_VIEW_OPTIONS,
             ID_ARRANGE_VIEWS, ID_SAVE_BITMAP});

  QMenu* tools = menu(nullptr, "&Tools");
  tools->setObjectName("toolsMenu");
  tools_menu_ = tools;
  add(tools, {ID_OPEN_DATABASE, ID_DAYLIGHT, ID_ECORB, 0, ID_MODEL_DOCUMENTATION, ID_CONSTRUCTION_DOCUMENTATION, 0,
              ID_APP_SETUP, ID_REGISTER});

  QMenu* help = menu(nullptr, "&Help");
  help->setObjectName("helpMenu");
  help_menu_ = help;
  add(help, {ID_HELP_TOPICS, ID_ONLINE_HELP, 0, ID_HELP_DANISH, ID_HELP_ENGLISH, 0});
  add(menu(help, "Vexo on the &Web"), {ID_WEB_MAKER, ID_WEB_PRODUCT, 0, ID_MAIL_SUPPORT, ID_MAIL_FORUM,
                                       ID_SUBSCRIBE_LIST, ID_SUBSCRIBE_NEWS, 0, ID_CHECK_UPDATE});
  add(help, {0, ID_APP_ABOUT});
  // F1 asks for the help of the work area shown; Help Topics opens the index.
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this, [this] { OnHelpRequest(HelpTopic()); });
  f1->setObjectName("helpKey");
  f1->setContext(Qt::WindowShortcut);
}

void CSplitterFrame::buildToolBar() {
  toolBar_ = addToolBar(QStringLiteral("Standard"));
  toolBar_->setObjectName("toolBar");
  // A floating tool bar may be torn off and docked at any side; otherwise it stays at the top.
  const bool floating = ReadSetting(Setting::FloatToolbar) != 0;
  toolBar_->setMovable(floating);
  toolBar_->setFloatable(floating);
  toolBar_->setAllowedAreas(floating ? Qt::AllToolBarAreas : Qt::TopToolBarArea);
  const int glyph = vui::ToolBarGlyphSize(static_cast<int>(logicalDpiX() * devicePixelRatioF()));
  // The glyph size is chosen in device pixels; Qt scales the logical size back.
  toolBar_->setIconSize(QSize(glyph, glyph) / devicePixelRatioF());
  for (int id : ToolBarLayout()) {
    if (id == 0) toolBar_->addSeparator();
    else if (id != ID_RADIANCE_EXPORT) toolBar_->addAction(commands_.action(id));  // File menu only
  }
}

namespace {
// The status bar's progress control over its first pane: the pane's rectangle a pixel inside at
// top and bottom, a third of its width but at least 200 pixels. Shown by the first range of a
// clean-up and hidden when control is back in the event loop, that is when the clean-up ended.
// While a clean-up runs the window keeps painting: every 40 ms the events other than the
// person's input are handled. The model's views (the window's central widget) keep the picture
// they had, as the model they show is being changed; they are painted again when it ended.
class StatusProgress final : public Progress {
 public:
  StatusProgress(QMainWindow* frame, QWidget* pane) : frame_(frame), pane_(pane) {
    control_ = new QProgressBar(frame->statusBar());
    control_->setObjectName("statusProgress");
    control_->setTextVisible(false);
    control_->hide();
  }
  QProgressBar* control() const { return control_; }
  void SetRange(int lower, int upper) override {
    if (!control_->isVisible()) {
      QRect r = pane_->geometry();
      r.setTop(r.top() + 1);
      r.setBottom(r.bottom() - 1);
      r.setRight(std::max(r.left() + 200, r.right() / 3));
      control_->setGeometry(r);
      control_->show();
      control_->raise();
      if ((views_ = frame_->centralWidget())) views_->setUpdatesEnabled(false);
      HideWhenDone();
      control_->setRange(lower, std::max(lower, upper));
      control_->setValue(lower);
      Pump();  // what the clean-up's question covered is painted again at once
    }
    control_->setRange(lower, std::max(lower, upper));
    SetPos(lower);
  }
  void SetPos(int pos) override {
    control_->setValue(pos);
    Paint();
  }
  void StepIt() override {
    if (control_->value() < control_->maximum()) control_->setValue(control_->value() + 1);
    Paint();
  }

 private:
  // Painted at once while the clean-up holds the event loop, when a pixel's worth has passed.
  void Paint() {
    const int span = control_->maximum() - control_->minimum();
    const int at = span > 0 ? (control_->value() - control_->minimum()) * control_->width() / span : 0;
    if (at != painted_) {
      painted_ = at;
      control_->repaint();
    }
    if (pumped_.isValid() && pumped_.elapsed() >= 40) Pump();
  }
  void Pump() {
    pumping_ = true;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    pumping_ = false;
    pumped_.start();
    if (hideDue_) {
      hideDue_ = false;
      HideWhenDone();
    }
  }
  // Back in the event loop, not in a pump of the clean-up's own: the clean-up has ended.
  void HideWhenDone() {
    QTimer::singleShot(0, control_, [this] {
      if (pumping_) {
        hideDue_ = true;
        return;
      }
      control_->hide();
      pumped_.invalidate();
      if (views_) views_->setUpdatesEnabled(true);
      views_ = nullptr;
    });
  }
  QMainWindow* frame_;
  QWidget* pane_;
  QProgressBar* control_;
  QPointer<QWidget> views_;
  QElapsedTimer pumped_;
  bool pumping_ = false, hideDue_ = false;
  int painted_ = -1;
};
}  // namespace

void CSplitterFrame::SetDocument(CZanDoc* doc) {
  doc_ = doc;
  if (doc_) doc_->SetProgress(status_progress_.get());
}

QProgressBar* CSplitterFrame::statusProgressBar() const {
  return status_progress_ ? static_cast<StatusProgress*>(status_progress_.get())->control() : nullptr;
}

void CSplitterFrame::buildStatusBar() {
  message_ = new QLabel(this);
  message_->setObjectName("message");
  statusBar()->addWidget(message_, 1);
  status_progress_ = std::make_unique<StatusProgress>(this, message_);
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
  // While the model list is open, Print makes the tree the active view; the tree prints the list.
  views_->modelListOpen = [this] { return model_list_ != nullptr; };
  views_->activateTree = [this] {
    tree_->SetActiveView(true);
    tree_->setFocus(Qt::OtherFocusReason);
    commands_.requestUpdate();
  };
  for (int kind = 0; kind < 4; ++kind)
    if (CZanView* pane = views_->pane(kind)) {
      pane->installEventFilter(this);
      pane->viewport()->installEventFilter(this);
    }
  tree_->installEventFilter(this);
  // The tool bar follows the selection, the current object and the active view at once.
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { commands_.requestUpdate(); });
  connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] { commands_.requestUpdate(); });
  connect(selection_, &ObjectSelection::currentChanged, this, [this] { commands_.requestUpdate(); });
  connect(qApp, &QApplication::focusChanged, this, [this] { commands_.requestUpdate(); });
  // The plan view's commands that add, split and delete, with their dialogs.
  edits_ = std::make_unique<AddCommandsTarget>(*this, [this] { return EditorHooks(); }, this);
  // The plan views' editing commands only while a plan pane is the active view.
  edits_->planViewActive = [this] { return mode_ == 0 && !tree_->IsActiveView(); };
  edits_->planMode = [this] { return mode_ == 0; };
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
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) plans_->setPane(r, c, views_->pane(2 * r + c));
  splitter_->addWidget(tree_);
  splitter_->addWidget(plans_);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  const int stored = static_cast<int>(AppProfile().GetProfileInt("WindowPlacement", "TreeWidth", -1));
  tree_width_stored_ = stored > 0;
  const int treeWidth = tree_width_stored_ ? stored : kTreeWidth;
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
    case ID_CLEAN_MODEL:
      state.enabled = doc_ && doc_->CanCleanModel() && mode_ == 0;
      return true;
    case ID_CLEAN_GEOMETRY:
      state.enabled = doc_ && doc_->CanCleanGeometry() && mode_ == 0;
      return true;
    case ID_CLEAN_ROOM:
      state.enabled = doc_ && doc_->CanCleanCurrentRoom() && mode_ == 0;
      return true;
    // The plan views leave printing to the tree while it is the active view: it prints the model list.
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW:
    case ID_FILE_PRINT_DIRECT:
      state.enabled = model_list_ != nullptr;
      return true;
    case ID_PRINTER_FONT:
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

void CSplitterFrame::refusedCommand(int id) {
  vui::CommandState state;
  if (!tree_->updateCommand(id, state)) edits_->refusedCommand(id);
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
    case ID_CLEAN_MODEL:
    case ID_CLEAN_GEOMETRY:
    case ID_CLEAN_ROOM: {
      // Each clean records its own undo step; a geometry clean the person declines changes nothing.
      const int step = undo_.Current();
      const bool couldUndo = undo_.CanUndo();
      if (id == ID_CLEAN_MODEL) doc_->OnCleanModel();
      else if (id == ID_CLEAN_GEOMETRY) doc_->OnCleanGeometry();
      else doc_->OnCleanCurrentRoom();
      if (id == ID_CLEAN_MODEL || undo_.Current() != step || undo_.CanUndo() != couldUndo || !undo_.Bound()) {
        doc_->SetModifiedFlag(true);
        RefreshViews(false, true);
      }
      return true;
    }
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT:
      PrintModelList(false);
      return true;
    case ID_FILE_PRINT_PREVIEW:
      PrintModelList(true);
      return true;
    case ID_PRINTER_FONT:
      ChoosePrinterFont(this);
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

void CSplitterFrame::PrintModelList(bool preview) {
  if (!model_list_) return;
  std::vector<ModelListRow> rows;
  QTreeWidget* list = model_list_->list();
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list->topLevelItem(i);
    ModelListRow row;
    row.icon = item->icon(0);
    for (int c = 0; c < 3 && c < list->columnCount(); ++c) row.text[c] = item->text(c);
    rows.push_back(std::move(row));
  }
  const QString path = model_ ? QString::fromStdString(plat::Utf8FromPathText(model_->Name())) : QString();
  ModelListPrinter printout(path, std::move(rows), QDateTime::currentDateTime());
  QPrinter& printer = vui::ProgramPrinter();
  if (preview) {
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setObjectName("printPreview");
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [&printout](QPrinter* p) { printout.print(*p); });
    dialog.exec();
    return;
  }
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() == QDialog::Accepted) printout.print(printer);
}

// Undo and Redo name the step they undo or redo; the database button names its file.
void CSplitterFrame::updateToolTips() {
  commands_.action(ID_EDIT_UNDO)->setToolTip(
      undo_.CanUndo() ? QStringLiteral("Undo ") + QString::fromStdString(plat::Utf8FromPathText(undo_.UndoDescription()))
                      : QStringLiteral("Nothing to Undo"));
  commands_.action(ID_EDIT_REDO)->setToolTip(
      undo_.CanRedo() ? QStringLiteral("Redo ") + QString::fromStdString(plat::Utf8FromPathText(undo_.RedoDescription()))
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

bool CSplitterFrame::eventFilter(QObject* watched, QEvent* event) {
  // The plan panes' Alt keys (and Alt+M in the tree) before the menu bar's mnemonics.
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool inTree = watched == tree_;
    if (const int id = PlanKeyCommand(key->key(), key->modifiers(), inTree)) {
      event->accept();
      if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) {
        commands_.run(id);
      }
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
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

bool CSplitterFrame::CommitShownPages() {
  auto* view = qobject_cast<CQorn5View*>(workArea(2));
  return !view || view->sheet()->commitActivePage();
}

void CSplitterFrame::ShowPlanViews() {
  ShowWorkArea(0);
  if (mode_ != 0 || !views_ || !views_->pane(0)) return;
  views_->setActivePane(views_->pane(0));
  tree_->SetActiveView(false);
  views_->pane(0)->setFocus(Qt::OtherFocusReason);
  commands_.requestUpdate();
}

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
    // The sun view brings its own "Ombrix" menu: the frame's commands of that mode join it, so
    // the menu bar shows one "Ombrix".
    QMenu* m = nullptr;
    if (mode == 1)
      for (QAction* top : menuBar()->actions())
        if (top->menu() && top->menu()->objectName() == QLatin1String("ombrixMenu")) m = top->menu();
    if (m) {
      m->addSeparator();
    } else {
      m = new QMenu(mode == 1 ? QStringLiteral("&Ombrix") : QStringLiteral("&Simulation"), this);
      m->setObjectName(mode == 1 ? "sunMenu" : "simulationMenu");
      menuBar()->insertMenu(help_menu_->menuAction(), m);
    }
    commands_.watch(m);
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
  // A project's scale and grid are its views'; the frame's own pair stays the user's option,
  // written back on quit.
  if (!views_) return;
  views_->state().scale = scale;
  views_->state().grid = grid;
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
    // The scale and grid of the views are the project's (or zoomed); the frame's stay the
    // user's options, changed by the Options dialog alone.
    snap_ = s.snap;
    move_ = s.rotateStep;
    zoom_ = s.zoomFactor;
  }
}

// ---- Settings ------------------------------------------------------------------------------

void CSplitterFrame::LoadSettings() {
  const plat::Profile& p = AppProfile();
  default_cx_ = ReadSetting(Setting::DefaultCx);
  default_cy_ = ReadSetting(Setting::DefaultCy);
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
  snap_ = ReadThousandths(Setting::Snap);
  move_ = ReadThousandths(Setting::Move);
  zoom_ = ReadThousandths(Setting::ZoomFactor);
  OptionsChanged();
  // The undo ring and the help language keep what they had at start until the next one.
  undo_start_levels_ = undo_levels_;
  undo_start_local_ = local_undo_;
  help_start_english_ = english_help_;
  shareViewSettings(true);
}

void CSplitterFrame::MinimizeDatabaseWindow() {
  if (db_.IsOpen()) db_.Show(zandb::kShowMinimized);
}

void CSplitterFrame::OptionsChanged() {
  grid_ = ReadThousandths(Setting::Grid);
  scale_ = ReadThousandths(Setting::Scale);
  undo_levels_ = ReadSetting(Setting::UndoLevels);
  error_ = ReadSetting(Setting::Error);
  auto_faceside_ = ReadSetting(Setting::AutoFaceside);
  local_undo_ = ReadSetting(Setting::LocalUndo);
  english_help_ = ReadSetting(Setting::F1EnglishHelp);
  auto_update_ = ReadSetting(Setting::AutoUpdateView);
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
  WriteThousandths(Setting::Grid, grid_);
  WriteThousandths(Setting::Scale, scale_);
  WriteThousandths(Setting::Snap, snap_);
  WriteThousandths(Setting::Move, move_);
  WriteThousandths(Setting::ZoomFactor, zoom_);
  WriteSetting(Setting::UndoLevels, undo_levels_);
  WriteSetting(Setting::Error, error_);
  WriteSetting(Setting::AutoFaceside, auto_faceside_);
  WriteSetting(Setting::LocalUndo, local_undo_);
  WriteSetting(Setting::F1EnglishHelp, english_help_);
  WriteSetting(Setting::AutoUpdateView, auto_update_);
  WriteSetting(Setting::DefaultCx, default_cx_);
  WriteSetting(Setting::DefaultCy, default_cy_);
}

// ---- The model list ------------------------------------------------------------------------

void CSplitterFrame::ShowModelList() {
  if (!model_list_) {
    ModelListHost host;
    host.model = [this] { return dynamic_cast<ZanTotalModel*>(model_); };
    host.project = [this] { return model_ ? GetProject() : nullptr; };
    host.databasePath = [this] { return database_; };
    host.showObject = [this](STEPheader* object) { tree_->ShowObject(object, true); };
    host.sun = [this](SunListing& sun) {
      if (mode_ != 1) return false;
      auto* view = qobject_cast<COmbrixView*>(workArea(1));
      sun.model = view ? view->model() : nullptr;
      if (sun.model) {
        sun.model->calendar.mDay(view->day, sun.month, sun.day);
        sun.year = sun.model->calendar.Year();
        sun.hour = view->hour;
      }
      return true;
    };
    host.messagesOnly = [this] {
      auto* view = qobject_cast<CQorn5View*>(workArea(2));
      return mode_ == 2 && view && view->listsMessagesOnly();
    };
    // The list's Print goes to the frame's Print, which the tree answers while the list is open.
    host.print = [this] {
      views_->activateTree();
      commands_.run(ID_FILE_PRINT);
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
  // The help set beside the program (the build) or in the installation's data folder.
  QString help = vui::FindHelpFolder(folder);
  if (help.isEmpty()) help = folder + QStringLiteral("/Help");
  if (QFileInfo(viewer).isReadable()) {
    QStringList args{QStringLiteral("--help-dir"), help, QStringLiteral("--lang"), language};
    if (!topic.isEmpty()) args << QStringLiteral("--topic") << topic;
    // A viewer that cannot run (a library not found) would fail unseen once started on its own.
    if (const QString problem = QFileInfo(viewer).isExecutable() ? vui::HelpViewerProblem(viewer) : QString();
        !problem.isEmpty()) {
      vui::MessageBox(this, problem, {}, plat::MB_OK | plat::MB_ICONERROR);
      return;
    }
    if (StartProgram(viewer, args, folder)) return;
  }
  // Without the viewer: the topic's page in the desktop's browser, else the online help.
  const QUrl page = vui::HelpPageFor(vui::FindHelpFolder(folder), language, topic);
  if (!page.isEmpty() && StartProgram(QStringLiteral("xdg-open"), {page.toString()})) return;
  if (OpenWeb(Web::OnlineHelp, language + '/')) return;
  SetStatusText(QStringLiteral("No help is installed: the help pages were not found beside the program"));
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
  if (auto* view = qobject_cast<CQorn5View*>(workArea(2))) view->sheet()->TakeModel();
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
  // The simulation pages hold the project that goes: they show the next one when it is set.
  if (auto* view = qobject_cast<CQorn5View*>(workArea(2))) view->sheet()->ForgetModel();
  LetGoOfObjects();
}

void CSplitterFrame::LetGoOfObjects() {
  CloseModelList();
  tree_->clear();
  current_ = nullptr;
  buildings_.clear();
  selectedVertices_.clear();
  selectedEdges_.clear();
}

void CSplitterFrame::ObjectRenamed(STEPheader* object, const std::string& was) {
  if (!model_ || !object) return;
  LogObject kind;
  if (object->IsKindOf(ThermalZone::kType)) kind = LogObject::kZone;
  else if (object->IsKindOf(Face::kType)) kind = LogObject::kFace;
  else if (object->IsKindOf(Windoor::kType) || object->IsKindOf(Hole::kType)) kind = LogObject::kWindoor;
  else return;  // the log names no other objects
  // While another object of its kind keeps the name, the entries may be that object's.
  for (STEPheader* h = model_->Inst(); h; h = h->NextHead())
    if (h != object && h->Type() == object->Type() && was == h->Id()) return;
  int renamed = 0;
  for (STEPheader* h = model_->Inst(); h; h = h->NextHead()) {
    if (h->Type() != Params::kType) continue;
    auto* list = static_cast<Params*>(h);
    auto* texts = new STEPtextAggr;
    int here = 0;
    for (STEPlist* t = list->Param() ? list->Param()->First() : nullptr; t; t = t->next) {
      if (!t->value.text) continue;
      const std::string entry = RenamedLogEntry(t->value.text, kind, was.c_str(), object->Id());
      here += !entry.empty();
      texts->Append(entry.empty() ? t->value.text : entry.c_str());
    }
    if (here == 0) {
      delete texts;
      continue;
    }
    delete list->Param();
    list->Param(texts);
    renamed += here;
  }
  if (renamed == 0) return;
  if (doc_) doc_->SetModifiedFlag(true);
  // The Parameters page on show lists the entries by their new names.
  if (auto* view = qobject_cast<CQorn5View*>(workArea(2))) view->sheet()->TakeModel();
}

void CSplitterFrame::FillTree() {
  tree_->FillTree();
  // Until the person gives the tree a width of their own, it is as wide as its labels need,
  // within a third of the window.
  if (tree_width_stored_ || tree_->topLevelItemCount() == 0) return;
  // The labels down to a room's faces, opened or not.
  int labels = 0;
  const QFontMetrics metrics(tree_->font());
  const int icon = tree_->iconSize().isValid() ? tree_->iconSize().width() : 16;
  std::function<void(QTreeWidgetItem*, int)> measure = [&](QTreeWidgetItem* item, int depth) {
    labels = std::max(labels, tree_->indentation() * (depth + 1) + icon + metrics.horizontalAdvance(item->text(0)) + 12);
    if (depth < 3)
      for (int i = 0; i < item->childCount(); ++i) measure(item->child(i), depth + 1);
  };
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) measure(tree_->topLevelItem(i), 0);
  labels += 2 * tree_->frameWidth() + tree_->verticalScrollBar()->sizeHint().width();
  const int wanted = std::clamp(labels, kTreeWidth, std::max(kTreeWidth, width() / 3));
  QList<int> sizes = splitter_->sizes();
  if (sizes.size() < 2 || sizes[0] >= wanted) return;
  sizes[1] = std::max(0, sizes[1] - (wanted - sizes[0]));
  sizes[0] = wanted;
  splitter_->setSizes(sizes);
}

ZanProject* CSplitterFrame::GetProject() {
  if (!model_) return nullptr;
  if (auto* p = static_cast<ZanProject*>(model_->FindFirst(ZanProject::kType))) return p;
  CurrentModel(model_);
  return new ZanProject(model_);
}

void CSplitterFrame::ResetUndo(const std::string& projectPath) {
  undo_.Init(undo_start_levels_, projectPath.empty() ? std::string("NoName.zan") : projectPath, undo_start_local_ != 0);
  commands_.updateAll();
}

// A snapshot replaces every object of the model: what holds them lets go first. The last run's
// building links the zones; the plans, the tree and the model list show the buildings, and the
// window may paint while the snapshot's elements are completed from the database.
void CSplitterFrame::ForgetObjectsBeforeUndo() {
  if (auto* view = qobject_cast<CQorn5View*>(workArea(2))) view->sheet()->simulationPage()->ForgetRun();
  LetGoOfObjects();
}

void CSplitterFrame::OnEditUndo() {
  if (!model_ || !undo_.CanUndo()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ForgetObjectsBeforeUndo();
  undo_.Undo(model_);
  SetModel(model_, true);
  QApplication::restoreOverrideCursor();
  if (doc_) doc_->SetModifiedFlag(true);
}

void CSplitterFrame::OnEditRedo() {
  if (!model_ || !undo_.CanRedo()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ForgetObjectsBeforeUndo();
  undo_.Redo(model_);
  SetModel(model_, true);
  QApplication::restoreOverrideCursor();
  if (doc_) doc_->SetModifiedFlag(true);
}

}  // namespace vexo

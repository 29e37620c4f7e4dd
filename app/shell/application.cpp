#include "application.h"

#include <dlfcn.h>

#include <filesystem>

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QPainter>
#include <QSplashScreen>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTimer>

#include "aboutdlg.h"
#include "adddialogs.h"
#include "commands.h"
#include "document.h"
#include "editscreens.h"
#include "editor/program_settings.h"
#include "externalapps.h"
#include "lifecycle.h"
#include "preview.h"
#include "qorn5sheet.h"
#include "shellcalls.h"
#include "update.h"
#include "wizard.h"
#include "platform/com.h"
#include "qorn5/services.h"
#include "platform/settings.h"
#include "platform/datadir.h"
#include "platform/text.h"
#include "mainframe.h"
#include "planprint.h"
#include "planview.h"
#include "props.h"
#include "platform/version.h"
#include "qorn5sheet.h"
#include "simscreens.h"
#include "ombrix_view.h"
#include "vexoui/application.h"
#include "vexoui/messages.h"
#include "vexoui/printing.h"
#include "vexoui/questions.h"
#include "vexoui/screens.h"
#include "lumetui/window.h"
#include "zandb5ui/window.h"
#include "zaneditors/editors.h"

namespace vexo {
namespace {

// The program's sign, name and version on a light ground.
QPixmap SplashPicture() {
  QPixmap picture(QSize(420, 240));
  picture.fill(QColor(0xf4, 0xf6, 0xf8));
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  QSvgRenderer(QStringLiteral(":/vexo/art/vexo.svg")).render(&p, QRectF(30, 60, 120, 120));
  QFont title = p.font();
  title.setPointSize(28);
  title.setBold(true);
  p.setFont(title);
  p.setPen(QColor(0x1d, 0x3a, 0x5c));
  p.drawText(QRect(170, 70, 240, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vexo"));
  QFont small = p.font();
  small.setPointSize(10);
  small.setBold(false);
  p.setFont(small);
  p.setPen(QColor(0x44, 0x4c, 0x56));
  p.drawText(QRect(170, 120, 240, 60), Qt::AlignLeft | Qt::TextWordWrap,
             QStringLiteral("Thermal simulation of buildings\nVersion %1").arg(QString::fromLatin1(plat::kVersionText)));
  p.setPen(QColor(0xc8, 0xce, 0xd6));
  p.drawRect(picture.rect().adjusted(0, 0, -1, -1));
  return picture;
}

// The simulation work area over the frame's document, model and database.
QWidget* NewSimulationArea(CSplitterFrame& frame) {
  SimulationHost host;
  host.model = [&frame] { return static_cast<ZanTotalModel*>(frame.Model()); };
  host.projectPath = [&frame] { return frame.document() ? frame.document()->path() : QString(); };
  host.databasePath = [&frame] { return frame.databasePath(); };
  host.mainWindow = frame.handle();
  host.statusText = [&frame](const QString& text) { frame.SetStatusText(text); };
  host.running = [&frame](bool on) { frame.SetSimulationRunning(on); };
  host.project = [&frame] { return frame.GetProject(); };
  host.modified = [&frame] {
    if (frame.document()) frame.document()->SetModifiedFlag(true);
  };
  return new CQorn5View(host);
}

std::string& VersionOverride() {
  static std::string address;
  return address;
}

std::string VersionAddress() {
  return VersionOverride().empty() ? WebAddress(Web::LatestVersion).toStdString() : VersionOverride();
}

// Where a newer version can be had, for the messages.
QString ProductSite() {
  const QString site = WebAddress(Web::ProductHome);
  return site.isEmpty() ? QStringLiteral("the Vexo web site") : site;
}

uint64_t Tick() { return static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch()); }

// The wizard pictured on each of its pages, for the project "house".
QWidget* WizardOnPage(QWidget* main, int page) {
  auto* sheet = new CProjectSheet(main);
  sheet->page0()->name()->setText(QStringLiteral("house"));
  sheet->setStartId(page);
  return sheet;
}

}  // namespace

void CZanApp::SetVersionAddress(const std::string& address) { VersionOverride() = address; }

namespace {
// The simulation's work area over the frame's model, project and database.
QWidget* SimulationArea(CSplitterFrame& f) {
  SimulationHost host;
  host.model = [&f] { return f.document() ? f.document()->model() : nullptr; };
  host.projectPath = [&f] { return f.document() ? f.document()->path() : QString(); };
  host.databasePath = [&f] { return f.databasePath(); };
  host.mainWindow = f.handle();
  host.statusText = [&f](const QString& text) { f.SetStatusText(text); };
  host.modelItem = [&f](const char* section, const char* text) { f.ShowModelItem(nullptr, section, text); };
  host.showModelList = [&f] { f.ShowModelList(); };
  host.running = [&f](bool on) { f.SetSimulationRunning(on); };
  host.project = [&f] { return f.GetProject(); };
  // Options, moisture defaults and output lists changed on the pages are changes to the project.
  host.modified = [&f] {
    if (f.document()) f.document()->SetModifiedFlag(true);
  };
  auto* view = new CQorn5View(host, &f);
  // The view's commands also in the frame's Simulation menu.
  if (QMenu* menu = f.modeMenu(2))
    for (QAction* a : view->commands()) menu->addAction(a);
  return view;
}

// The sun and shadow tool over the frame's model, seen from the 3D pane's eye.
SunHost SunHostOf(QWidget* main) {
  SunHost host;
  auto* f = qobject_cast<CSplitterFrame*>(main);
  if (!f) return host;
  host.model = [f] { return f->document() ? f->document()->model() : nullptr; };
  host.viewPoints = [f](Vector& eye, Vector& target) {
    if (!f->planViews()) return false;
    const plan::ViewState& s = f->planViews()->state();
    eye = Vector(s.marker[plan::kEye].x, s.marker[plan::kEye].y, s.marker[plan::kEye].z);
    target = Vector(s.marker[plan::kViewPoint].x, s.marker[plan::kViewPoint].y, s.marker[plan::kViewPoint].z);
    return true;
  };
  host.statusText = [f](const QString& text) { f->SetStatusText(text); };
  host.projectPath = [f] { return f->document() ? f->document()->path() : QString(); };
  host.pvProperties = [f] { return f->database().PvProperties() != 0; };
  host.menuBar = f->menuBar();
  return host;
}
}  // namespace

CZanApp::CZanApp() {
  static bool catalogued = false;
  if (!catalogued) {
    catalogued = true;
    vui::AddScreen("about", [](QWidget* main) { return new CAboutDlg(main); });
    AddSimulationScreens();
    // A work area already registered (a test's own) is kept.
    if (auto before = CSplitterFrame::SetWorkAreaMaker(2, [](CSplitterFrame& frame) { return NewSimulationArea(frame); }))
      CSplitterFrame::SetWorkAreaMaker(2, std::move(before));
    // Pictured with the database that comes with the program.
    zandb::AddWindowScreens([] { return plat::TextFromPath(plat::StandardDatabase()); });
    AddPropertyScreens();
    RegisterPropertyWindows();
    lumet::AddDaylightScreens([this] { return frame_ ? frame_->Model() : nullptr; });
    CSplitterFrame::SetWorkAreaMaker(2, SimulationArea);
    CSplitterFrame::SetWorkAreaMaker(1, [](CSplitterFrame& f) -> QWidget* { return new COmbrixView(SunHostOf(&f), &f); });
    AddSunScreens(SunHostOf);
    vui::AddScreen("browse", [](QWidget* main) -> QWidget* { return BrowseScreen(main); });
    for (int page = 0; page < 3; ++page)
      vui::AddScreen(QStringLiteral("projectWizard%1").arg(page), [page](QWidget* main) { return WizardOnPage(main, page); });
    vui::AddScreen("insertProject", [](QWidget* main) -> QWidget* { return new CInsertBldgDlg(Vector(0, 0, 0), main); });
    AddEditingScreens();
    vui::AddScreen("appConfig", [](QWidget* main) -> QWidget* {
      auto* frame = qobject_cast<CSplitterFrame*>(main);
      if (!frame || !frame->externalApps()) return nullptr;
      return new CAppConfigDlg(*frame->externalApps(), main);
    });
    // The assessment of the open project, while the frame still shows it in the plan mode.
    AddLifeCycleScreen();
    // Last: it leaves the main window on a project of its own.
    AddFirstProjectScreens();
  }
}

namespace {
// The daylight window's reference point: the plan views' daylight marker.
Vector& DaylightPoint(CSplitterFrame& frame) {
  static Vector point;
  const plan::Point& m = frame.planViews()->state().marker[plan::kRefPoint];
  point = Vector(m.x, m.y, m.z);
  return point;
}

// What the daylight window takes of the frame: its model, and an undo step before a transfer.
class FrameForDaylight : public lumet::DaylightFrame {
 public:
  explicit FrameForDaylight(CSplitterFrame* frame) : frame_(frame) {}
  STEPmodel* Model() override { return frame_->Model(); }
  void BeforeModelChange() override {
    if (frame_->Model()) frame_->Undo().Push(frame_->Model(), "Transfer SF");
  }

 private:
  CSplitterFrame* frame_;
};
}  // namespace

CZanApp::~CZanApp() {
  ExitInstance();
  SavePrintFont();
  daylight_.reset();
  // The document lets go of the model before the frame (and with it the undo files) goes.
  doc_.reset();
  SetEngineMainWindow(0);
  frame_.reset();
}

void CZanApp::ExitInstance() {
  if (exited_) return;
  exited_ = true;
  if (apps_) {
    apps_->Save();
    if (frame_) frame_->SetExternalApps(nullptr);
    apps_.reset();
  }
}

bool CZanApp::InitInstance(const QString& file) {
  vui::MessageBridge::install();
  vui::InstallMessageBoxHook();
  // Dialogs without a picture of their own show the program's.
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/vexo/art/vexo.svg")));
  zed::RegisterEditors();
  LoadPrintFont();
  // The database window is made by its window half, also for the import of the first project.
  zandb::InstallWindow("ZanView");
  // The start-up picture, shown until the frame is, unless the options turned it off.
  std::unique_ptr<QSplashScreen> splash;
  if (ReadSetting(Setting::ShowSplash) != 0) {
    splash = std::make_unique<QSplashScreen>(SplashPicture());
    splash->setObjectName("splash");
    splash->show();
    QApplication::processEvents();
    splashShown_ = true;
  }
  frame_ = std::make_unique<CSplitterFrame>(commands_);
  doc_ = std::make_unique<CZanDoc>(frame_.get());
  frame_->SetDocument(doc_.get());
  SetEngineMainWindow(frame_->handle());  // the engine's lines reach the model list
  commands_.setRoute({frame_->viewCommands(), frame_->planViews(), frame_.get(), doc_.get(), this});
  // The plan views' daylight marker, moved or dropped, calculates the open daylight window there.
  frame_->planViews()->daylightNotify = [this] {
    if (!daylight_ || !daylight_->IsOpen()) return;
    DaylightPoint(*frame_);
    daylight_->Wnd()->OnDaylightCalculation();
  };
  // A right click on a vertex's hot spot opens the vertex's property window.
  frame_->planViews()->openProperties = [this](STEPheader* object, QWidget* parent) {
    PropertyContext context;
    context.frame = frame_.get();
    context.parent = parent;
    context.tree = frame_->modelTree();
    OpenProperties(object, context);
  };

  QString open = file;
  if (open.isEmpty()) {
    const int recent = ReadSetting(Setting::OpenRecentFile);
    const QStringList list = RecentFiles::Read();
    // A recent file that is gone is skipped without a word.
    if (recent == 1 && !list.isEmpty() && QFileInfo(list.front()).isReadable()) open = list.front();
  }
  // A file the version gate refuses gives its message and a new project instead.
  if (open.isEmpty() || !CheckFileVersion(open.toStdString(), nullptr) || !doc_->OnOpenDocument(open))
    doc_->OnNewDocument();
  commands_.updateAll();
  if (frame_->firstShowCommand() == 3) frame_->showMaximized();
  else frame_->show();
  if (splash) splash->finish(frame_.get());
  // The components database waits minimised beside the frame, unless the project's is open.
  const std::string database = DatabasePath();
  if (!frame_->database().IsOpen() && QFileInfo(QString::fromStdString(database)).isFile())
    frame_->database().Setup(database, frame_->handle(), zandb::kShowMinimized);
  // The programs of the Tools menu, once the frame is there.
  apps_ = std::make_unique<ExternalAppList>(frame_.get(), commands_);
  frame_->SetExternalApps(apps_.get());
  apps_->BuildMenu();
  // The newest version, when asked for at every start: silent unless there is a newer one.
  if (ReadSetting(Setting::AutoCheckUpdate) == 1) {
    const int latest = FetchLatestVersion(VersionAddress(), Tick());
    if (latest > 2000000 && latest > ProductVersionNumber())
      vui::MessageBox(frame_.get(),
                      QStringLiteral("A new Vexo update can be found on %1\n\nTo avoid this message in the future "
                                     "update your Vexo version,\nor disable 'Auto check for update' in the options "
                                     "dialog.")
                          .arg(ProductSite()),
                      QStringLiteral("Vexo"), plat::MB_OK | plat::MB_ICONINFORMATION);
  }
  return true;
}

ZanDB& CZanApp::database() { return frame_->database(); }

std::string CZanApp::DatabasePath() const {
  if (frame_ && !frame_->databasePath().isEmpty()) return frame_->databasePath().toStdString();
  return plat::TextFromPath(plat::StandardDatabase());
}

bool CZanApp::RegisterServer(const QString& path) {
  const std::string file = path.toStdString();
  const plat::HRESULT hr = plat::RegisterServerModule(file);
  bool ok = plat::SUCCEEDED(hr);
  if (hr == plat::CO_E_ERRORINDLL) {
    // A module of the older kind registers through "DllRegister", which answers not 0.
    if (void* handle = ::dlopen(std::filesystem::absolute(file).c_str(), RTLD_NOW | RTLD_LOCAL)) {
      using Register = int (*)();
      if (auto fn = reinterpret_cast<Register>(::dlsym(handle, "DllRegister"))) ok = fn() != 0;
      ::dlclose(handle);
    }
  }
  if (ok) frame_->SetStatusText(QStringLiteral("Register: '%1' OK").arg(path));
  else vui::MessageBox(frame_.get(), QStringLiteral("Can't Register: '%1'").arg(path), QStringLiteral("Vexo"),
                       plat::MB_OK | plat::MB_ICONERROR);
  return ok;
}

void CZanApp::OnCheckForUpdate() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int n = FetchLatestVersion(VersionAddress(), Tick());
  QApplication::restoreOverrideCursor();
  if (n < 2000000) {
    vui::TaskMessageBox(frame_.get(), QStringLiteral("Vexo"),
                        QStringLiteral("Could not get information on the newest update of Vexo"),
                        plat::MB_OK | plat::MB_ICONWARNING);
    return;
  }
  const QString own = QString::fromLatin1(plat::kVersionText);
  QString text;
  if (ProductVersionNumber() < n)
    text = QStringLiteral("A new version of Vexo is available: %1.%2.%3.%4.\nYou have version %5.\n\nThe update can be "
                          "downloaded from %6.")
               .arg(n / 1000000)
               .arg(n % 1000000 / 10000)
               .arg(n % 10000 / 100)
               .arg(n % 100)
               .arg(own, ProductSite());
  else
    text = QStringLiteral("Vexo is up to date.\nYou have the newest version, %1.").arg(own);
  vui::MessageBox(frame_.get(), text, QStringLiteral("Vexo"), plat::MB_OK | plat::MB_ICONINFORMATION);
}

bool CZanApp::OpenDocumentFile(const QString& path) {
  if (path.isEmpty() || !doc_->SaveModified()) return false;
  return doc_->OnOpenDocument(path);
}

namespace {
constexpr Web kMakerHome = Web::MakerHome, kProductHome = Web::ProductHome, kOnlineHelp = Web::OnlineHelp;
}  // namespace

bool CZanApp::updateCommand(int id, vui::CommandState& state) {
  if (id >= ID_APP_FIRST && id <= ID_APP_LAST) {
    state.enabled = apps_ && apps_->IsEnabled(id);
    return true;
  }
  if (id == ID_FILE_NEW) {
    state.enabled = !frame_ || frame_->mode() == 0;
    return true;
  }
  // The maker's pages only when the build or the profile gives their addresses.
  const Web* web = id == ID_WEB_MAKER ? &kMakerHome : id == ID_WEB_PRODUCT ? &kProductHome
                 : id == ID_ONLINE_HELP ? &kOnlineHelp : nullptr;
  if (web) {
    state.enabled = !WebAddress(*web).isEmpty();
    return true;
  }
  return id == ID_APP_ABOUT || id == ID_APP_EXIT || id == ID_FILE_OPEN || id == ID_FILE_BROWSE ||
         id == ID_APP_SETUP || id == ID_CHECK_UPDATE || id == ID_OPEN_DATABASE || id == ID_DAYLIGHT ||
         id == ID_REGISTER || id == ID_FILE_PRINT_SETUP;
}

bool CZanApp::runCommand(int id) {
  switch (id) {
    case ID_APP_ABOUT: {
      CAboutDlg about(frame_.get());
      about.exec();
      return true;
    }
    case ID_FILE_NEW:
      if (doc_->SaveModified()) doc_->OnNewDocument();
      return true;
    case ID_FILE_PRINT_SETUP:
      vui::PrintSetup(frame_.get());
      return true;
    case ID_FILE_OPEN: {
      vui::FileDialogSpec fd;
      fd.title = QStringLiteral("Open");
      fd.filter =
          "Vexo Files (*.vexoxml;*.zanxml;*.zan;*.xml)|*.vexoxml;*.zanxml;*.zan;*.xml|Vexo Backup Files "
          "(*.dbk)|*.dbk|All Files (*.*)|*.*||";
      fd.defaultSuffix = QStringLiteral("vexoxml");
      OpenDocumentFile(vui::AskFileName(frame_.get(), fd));
      return true;
    }
    case ID_DAYLIGHT: {
      if (!daylight_) {
        daylightFrame_ = std::make_unique<FrameForDaylight>(frame_.get());
        daylight_ = std::make_unique<lumet::Lumetra>();
      }
      Building* building = frame_->Buildings().empty() ? nullptr : frame_->Buildings().front();
      daylight_->Setup(daylightFrame_.get(), building, nullptr, &DaylightPoint(*frame_), 1);
      return true;
    }
    case ID_OPEN_DATABASE:
      frame_->database().Setup(DatabasePath(), frame_->handle(), zandb::kShowNormal);
      return true;
    case ID_FILE_BROWSE: {
      static constexpr const char* kFilter =
          "Vexo Models (*.vexoxml;*.zanxml;*.zan;*.xml)|*.vexoxml;*.zanxml;*.zan;*.xml|Vexo Files (*.zan)|*.zan|Vexo "
          "Xml Files (*.vexoxml;*.xml;*.zanxml)|*.vexoxml;*.xml;*.zanxml|Vexo Backup Files (*.dbk)|*.dbk|All Files "
          "(*.*)|*.*||";
      QString chosen;
      if (vui::ScriptedQuestions::active()) {  // answered by a script: the plain request
        vui::FileDialogSpec fd;
        fd.title = QStringLiteral("Browse");
        fd.filter = kFilter;
        fd.defaultSuffix = QStringLiteral("zan");
        chosen = vui::AskFileName(frame_.get(), fd);
      } else {
        CVexoFileDialog browse(doc_->model(), frame_.get());
        browse.setWindowTitle(QStringLiteral("Browse"));
        browse.setNameFilters(vui::QtNameFilters(kFilter));
        browse.setDefaultSuffix(QStringLiteral("zan"));
        if (browse.exec() == QDialog::Accepted && !browse.selectedFiles().isEmpty()) chosen = browse.selectedFiles().front();
      }
      OpenDocumentFile(chosen);
      return true;
    }
    case ID_APP_EXIT:
      if (frame_) frame_->close();
      return true;
    case ID_APP_SETUP:
      if (apps_) {
        apps_->RemoveMenu();
        CAppConfigDlg dialog(*apps_, frame_.get());
        dialog.exec();
        apps_->BuildMenu();
      }
      return true;
    case ID_WEB_MAKER:
      OpenWeb(Web::MakerHome);
      return true;
    case ID_WEB_PRODUCT:
      OpenWeb(Web::ProductHome);
      return true;
    case ID_ONLINE_HELP:
      OpenWeb(Web::OnlineHelp, frame_ && frame_->EnglishHelp() ? "en/" : "da/");
      return true;
    case ID_CHECK_UPDATE:
      OnCheckForUpdate();
      return true;
    case ID_REGISTER: {
      vui::FileDialogSpec fd;
      fd.title = QStringLiteral("Register");
      fd.filter = "Plug-in (*.so)|*.so|All Files (*.*)|*.*||";
      const QString chosen = vui::AskFileName(frame_.get(), fd);
      if (!chosen.isEmpty()) RegisterServer(chosen);
      return true;
    }
    default:
      if (id >= ID_APP_FIRST && id <= ID_APP_LAST) {
        if (apps_) apps_->Launch(id);
        return true;
      }
      return false;
  }
}

int VexoMain(int argc, char** argv) {
  QApplication::setApplicationName("Vexo");
  QApplication::setApplicationDisplayName("Vexo");
  QApplication::setOrganizationName(plat::kMaker);
  QApplication::setApplicationVersion(plat::kVersionText);
  QApplication::setDesktopFileName("vexo");

  QCommandLineParser options;
  options.setApplicationDescription("Dynamic thermal simulation of buildings");
  options.addHelpOption();
  options.addVersionOption();
  QCommandLineOption screenshots("screenshots", "Write a picture of every window into <folder> and quit.", "folder");
  options.addOption(screenshots);
  options.addPositionalArgument("project", "The project file to open.", "[project]");
  if (const int answered = vui::AnswerCommandLine(argc, argv, options); answered >= 0) return answered;
  QApplication qapp(argc, argv);
  vui::UseClassicNumbers();
  options.process(qapp);
  const QStringList files = options.positionalArguments();

  int result = 0;
  {
    CZanApp app;
    const QString project = files.isEmpty() ? QString() : QFileInfo(files.front()).absoluteFilePath();
    // The user's documents folder is where a new project goes unless the wizard is told otherwise.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) QDir::setCurrent(documents);
    // Pictures are taken without anyone to answer: every question takes its default answer.
    std::unique_ptr<vui::ScriptedQuestions> unattended;
    if (options.isSet(screenshots)) unattended = std::make_unique<vui::ScriptedQuestions>();
    if (!app.InitInstance(project)) return 1;
    if (options.isSet(screenshots)) {
      QTimer::singleShot(0, &qapp, [&] {
        if (vui::WriteScreens(app.mainFrame(), options.value(screenshots)) <= 0) result = 1;
        app.document()->SetModifiedFlag(false);  // pictures only: nothing to ask about
        app.mainFrame()->close();
      });
    }
    const int loop = qapp.exec();
    if (result == 0) result = loop;
    app.ExitInstance();
    vui::MessageBridge::uninstall();
    plat::SetMessageBoxHook(nullptr);
  }
  return result;
}

}  // namespace vexo

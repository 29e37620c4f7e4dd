#include "application.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTimer>

#include "aboutdlg.h"
#include "commands.h"
#include "document.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "mainframe.h"
#include "planprint.h"
#include "planview.h"
#include "props.h"
#include "platform/version.h"
#include "simscreens.h"
#include "vexoui/messages.h"
#include "vexoui/questions.h"
#include "vexoui/screens.h"
#include "lumetui/window.h"
#include "zandb5ui/window.h"
#include "zaneditors/editors.h"

namespace vexo {

CZanApp::CZanApp() {
  static bool catalogued = false;
  if (!catalogued) {
    catalogued = true;
    vui::AddScreen("about", [](QWidget* main) { return new CAboutDlg(main); });
    AddSimulationScreens();
    // Pictured with the database that comes with the program.
    zandb::AddWindowScreens([] { return plat::TextFromPath(plat::ProgramDir().parent_path() / "data" / "Standard.zandb"); });
    AddPropertyScreens();
    RegisterPropertyWindows();
    lumet::AddDaylightScreens([this] { return frame_ ? frame_->Model() : nullptr; });
  }
}

namespace {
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
  SavePrintFont();
  database_.Close();
  daylight_.reset();
  // The document lets go of the model before the frame (and with it the undo files) goes.
  doc_.reset();
  frame_.reset();
}

bool CZanApp::InitInstance(const QString& file) {
  vui::MessageBridge::install();
  vui::InstallMessageBoxHook();
  zed::RegisterEditors();
  LoadPrintFont();
  frame_ = std::make_unique<CSplitterFrame>(commands_);
  doc_ = std::make_unique<CZanDoc>(frame_.get());
  frame_->SetDocument(doc_.get());
  commands_.setRoute({frame_->planViews(), frame_.get(), doc_.get(), this});

  QString open = file;
  if (open.isEmpty()) {
    uint32_t recent = 0;
    plat::SettingsKey(plat::HKEY_CURRENT_USER, "Software\\Kelvara\\ZanView\\Settings").ReadInt("Open Recent File", recent);
    const QStringList list = RecentFiles::Read();
    // A recent file that is gone is skipped without a word.
    if (recent == 1 && !list.isEmpty() && QFileInfo(list.front()).isReadable()) open = list.front();
  }
  // A file the version gate refuses gives its message and a new project instead.
  if (open.isEmpty() || !CheckFileVersion(open.toStdString(), nullptr) || !doc_->OnOpenDocument(open))
    doc_->OnNewDocument();
  commands_.updateAll();
  frame_->show();
  // The components database waits minimised beside the frame.
  zandb::InstallWindow("ZanView");
  const std::string database = DatabasePath();
  if (QFileInfo(QString::fromStdString(database)).isFile())
    database_.Setup(database, frame_->handle(), zandb::kShowMinimized);
  return true;
}

std::string CZanApp::DatabasePath() const {
  if (frame_ && !frame_->databasePath().isEmpty()) return frame_->databasePath().toStdString();
  return plat::TextFromPath(plat::ProgramDir().parent_path() / "data" / "Standard.zandb");
}

bool CZanApp::OpenDocumentFile(const QString& path) {
  if (path.isEmpty() || !doc_->SaveModified()) return false;
  return doc_->OnOpenDocument(path);
}

bool CZanApp::updateCommand(int id, vui::CommandState&) {
  return id == ID_APP_ABOUT || id == ID_APP_EXIT || id == ID_FILE_OPEN || id == ID_FILE_NEW || id == ID_OPEN_DATABASE || id == ID_DAYLIGHT;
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
      static Vector reference;
      Building* building = frame_->Buildings().empty() ? nullptr : frame_->Buildings().front();
      daylight_->Setup(daylightFrame_.get(), building, nullptr, &reference, 1);
      return true;
    }
    case ID_OPEN_DATABASE:
      database_.Setup(DatabasePath(), frame_->handle(), zandb::kShowNormal);
      return true;
    case ID_APP_EXIT:
      if (frame_) frame_->close();
      return true;
    default:
      return false;
  }
}

int VexoMain(int argc, char** argv) {
  QApplication qapp(argc, argv);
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
  options.process(qapp);
  const QStringList files = options.positionalArguments();

  int result = 0;
  {
    CZanApp app;
    if (!app.InitInstance(files.isEmpty() ? QString() : QFileInfo(files.front()).absoluteFilePath())) return 1;
    if (options.isSet(screenshots)) {
      QTimer::singleShot(0, &qapp, [&] {
        if (vui::WriteScreens(app.mainFrame(), options.value(screenshots)) <= 0) result = 1;
        app.document()->SetModifiedFlag(false);  // pictures only: nothing to ask about
        app.mainFrame()->close();
      });
    }
    const int loop = qapp.exec();
    if (result == 0) result = loop;
    vui::MessageBridge::uninstall();
    plat::SetMessageBoxHook(nullptr);
  }
  return result;
}

}  // namespace vexo

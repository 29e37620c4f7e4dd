#include "application.h"

#include <QCommandLineParser>
#include <QTimer>

#include "aboutdlg.h"
#include "commands.h"
#include "mainframe.h"
#include "platform/version.h"
#include "vexoui/messages.h"
#include "vexoui/questions.h"
#include "vexoui/screens.h"

namespace vexo {

CZanApp::CZanApp() {
  static bool catalogued = false;
  if (!catalogued) {
    catalogued = true;
    vui::AddScreen("about", [](QWidget* main) { return new CAboutDlg(main); });
  }
}

CZanApp::~CZanApp() = default;

bool CZanApp::InitInstance() {
  vui::MessageBridge::install();
  vui::InstallMessageBoxHook();
  frame_ = std::make_unique<CSplitterFrame>(commands_);
  commands_.setRoute({frame_.get(), this});
  commands_.updateAll();
  frame_->show();
  return true;
}

bool CZanApp::updateCommand(int id, vui::CommandState&) {
  return id == ID_APP_ABOUT || id == ID_APP_EXIT;
}

bool CZanApp::runCommand(int id) {
  switch (id) {
    case ID_APP_ABOUT: {
      CAboutDlg about(frame_.get());
      about.exec();
      return true;
    }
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
  options.process(qapp);

  int result = 0;
  {
    CZanApp app;
    if (!app.InitInstance()) return 1;
    if (options.isSet(screenshots)) {
      QTimer::singleShot(0, &qapp, [&] {
        if (vui::WriteScreens(app.mainFrame(), options.value(screenshots)) <= 0) result = 1;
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

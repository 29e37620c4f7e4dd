#pragma once
// The main program: start-up, the application's own commands and shutdown.
#include <QApplication>

#include <memory>
#include <string>

#include "vexoui/commands.h"
#include "zandb5/zandb.h"

namespace lumet {
class Lumetra;
class DaylightFrame;
}

namespace vexo {

class CSplitterFrame;
class CZanDoc;
class ExternalAppList;

class CZanApp : public vui::CommandTarget {
 public:
  CZanApp();
  ~CZanApp() override;

  // Creates and shows the main frame with a new project, or the project `file` names (the
  // command line's, else the newest recent file when the settings ask for it); false ends the
  // program before its loop.
  bool InitInstance(const QString& file = {});
  // Saves what the application keeps: the external applications. The tool bar setting is the
  // one the Options dialog stored; the program reads it at its next start.
  void ExitInstance();
  CSplitterFrame* mainFrame() const { return frame_.get(); }
  CZanDoc* document() const { return doc_.get(); }
  // The start-up picture was shown ("Show Splash" of the settings).
  bool splashShown() const { return splashShown_; }
  // File > Open's work: asks to save the open project first.
  bool OpenDocumentFile(const QString& path);
  vui::Commands& commands() { return commands_; }
  ExternalAppList* externalApps() const { return apps_.get(); }
  // Registers a plug-in module: its DllRegisterServer (success 0 or more), else its DllRegister
  // (success not 0). The status bar says so, or a message box that it failed.
  bool RegisterServer(const QString& path);
  // Help > Check for new update: asks the version server and always answers.
  void OnCheckForUpdate();
  // The address of the newest version's number (a setting of the build; tests point it at
  // their own server).
  static void SetVersionAddress(const std::string& address);

  bool updateCommand(int id, vui::CommandState& state) override;
  bool runCommand(int id) override;
  // The project's components database, else the one that comes with the program.
  std::string DatabasePath() const;
  ZanDB& database();  // the frame's

 private:
  vui::Commands commands_;
  std::unique_ptr<CSplitterFrame> frame_;
  std::unique_ptr<CZanDoc> doc_;
  std::unique_ptr<lumet::DaylightFrame> daylightFrame_;
  std::unique_ptr<lumet::Lumetra> daylight_;  // made on the first daylight command
  std::unique_ptr<ExternalAppList> apps_;
  bool exited_ = false;
  bool splashShown_ = false;
};

// The program's entry point: "Vexo [--screenshots FOLDER] [PROJECT]". With --screenshots the program
// pictures its main window and every catalogued window into FOLDER and quits.
int VexoMain(int argc, char** argv);

}  // namespace vexo

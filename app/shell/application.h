#pragma once
// The main program: start-up, the application's own commands and shutdown.
#include <QApplication>

#include <memory>

#include "vexoui/commands.h"

namespace vexo {

class CSplitterFrame;

class CZanApp : public vui::CommandTarget {
 public:
  CZanApp();
  ~CZanApp() override;

  // Creates and shows the main frame; false ends the program before its loop.
  bool InitInstance();
  CSplitterFrame* mainFrame() const { return frame_.get(); }
  vui::Commands& commands() { return commands_; }

  bool updateCommand(int id, vui::CommandState& state) override;
  bool runCommand(int id) override;

 private:
  vui::Commands commands_;
  std::unique_ptr<CSplitterFrame> frame_;
};

// The program's entry point: "Vexo [--screenshots FOLDER]". With --screenshots the program
// pictures its main window and every catalogued window into FOLDER and quits.
int VexoMain(int argc, char** argv);

}  // namespace vexo

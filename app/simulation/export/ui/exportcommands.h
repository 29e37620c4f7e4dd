#pragma once
// The main frame's export and documentation commands in plan mode: the DirectX and Radiance
// scenes, the model and construction documentation and the energy-frame file. Each asks for
// its file, writes it whole beside the chosen name and reports what the user must know.
#include <QString>

#include <functional>

#include "radiance.h"

class QWidget;
class ZanTotalModel;

namespace vui {
struct CommandState;
}

namespace vexo {

enum ExportCommandId : int {
  kRadianceCommand = 32842,
  kDirectXCommand = 32954,
  kModelDocCommand = 32958,
  kConstructionDocCommand = 32985,
  kTarn10Command = 32973,
};

struct ExportHost {
  QWidget* window = nullptr;
  std::function<ZanTotalModel*()> model;
  std::function<bool()> planMode = [] { return true; };
  std::function<RadianceView()> view = [] { return RadianceView(); };  // the 3D pane's markers
  std::function<void(const QString& path)> open;  // shows a written document (the desktop's viewer)
  // Starts an outside program with an argument vector (never through a shell).
  std::function<bool(const QString& program, const QStringList& args)> start;
};

class ExportCommands {
 public:
  explicit ExportCommands(ExportHost host);
  ~ExportCommands();
  ExportCommands(const ExportCommands&) = delete;
  ExportCommands& operator=(const ExportCommands&) = delete;
  // The newest instance alive (the main frame's), null when none.
  static ExportCommands* Latest();
  ZanTotalModel* Model() const { return host_.model ? host_.model() : nullptr; }

  bool updateCommand(int id, vui::CommandState& state);
  bool runCommand(int id);

  void ExportDirectX();
  void ExportRadiance();
  void ShowModelDocumentation();
  void ExportConstructionList();
  void ExportTarn10();

  // The default name of an export: the project's path up to its last "." (after the first
  // character), else the whole path, with `tail` added.
  static QString DefaultName(ZanTotalModel* model, const char* tail = "");

 private:
  bool hasModel() const;
  ExportHost host_;
  ExportCommands* previous_ = nullptr;
};

// Adds the pictures of the export tools to tools/screenshots (once): the production tool after
// a run of the project of the newest ExportCommands alive.
void AddExportScreens();

}  // namespace vexo

#pragma once
// What the shell's window tests share: temporary project folders with the example in them,
// file contents, and the programs the shell would have started.
#include <unistd.h>

#include <QAction>
#include <QStringList>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "application.h"
#include "mainframe.h"
#include "platform/run_program.h"
#include "shellcalls.h"

namespace shelltest {

namespace fs = std::filesystem;

inline fs::path Folder(const char* name) { return plat::testing::TestFolder("vexo-doc", name); }

// The example project in `dir`, with its database beside it as the project records.
inline fs::path Example(const fs::path& dir) {
  fs::copy_file(fs::path(VEXO_EXAMPLES) / "office.zan", dir / "office.zan", fs::copy_options::overwrite_existing);
  fs::copy_file(VEXO_STANDARD_DATABASE, dir / "Standard.zandb", fs::copy_options::overwrite_existing);
  return dir / "office.zan";
}

inline std::string Content(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

inline QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

inline QStringList TreeBuildings(vexo::CSplitterFrame& f) {
  QStringList names;
  for (int i = 0; i < f.tree()->topLevelItemCount(); ++i) names << f.tree()->topLevelItem(i)->text(0);
  return names;
}

// Chooses a command as the menu does; it must be enabled.
inline bool Command(vexo::CZanApp& app, int id) {
  app.commands().updateAll();
  QAction* a = app.commands().action(id);
  if (!a->isEnabled()) return false;
  a->trigger();
  return true;
}

// While alive, programs are recorded instead of started: each entry the program and its
// arguments.
class RecordedPrograms {
 public:
  explicit RecordedPrograms(bool starts = true) {
    vexo::SetProgramStarter([this, starts](const QString& program, const QStringList& args, const QString& folder) {
      started.push_back(QStringList{program} + args);
      folders.push_back(folder);
      return starts;
    });
  }
  ~RecordedPrograms() { vexo::SetProgramStarter(nullptr); }
  std::vector<QStringList> started;
  std::vector<QString> folders;
};

}  // namespace shelltest

/*
 * Carries the export menu commands. updateCommand enables each by whether the host has a non-empty
 * model, and the two documentation commands also need plan mode. runCommand dispatches by id to
 * the export method, which asks for a path and writes the file. The host supplies the model,
 * window, view and plan-mode callbacks; open and start get desktop and detached-process defaults
 * when unset. Instances form a stack through one static slot: the newest is Latest, and destroying
 * it restores the one before.
 */
#include "exportcommands.h"

#include <QApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include "directx.h"
#include "documentation.h"
#include "tarn10.h"
#include "platform/files.h"
#include "platform/text.h"
#include "vexoui/commands.h"
#include "vexoui/questions.h"
#include "zanmdl/entities.h"

namespace vexo {
namespace {

// Sets the busy cursor for a scope and restores it on every exit, including early returns.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The single slot holding the most recent instance; a function-local static is initialised on
// first use.
ExportCommands*& LatestSlot() {
  static ExportCommands* latest = nullptr;
  return latest;
}

std::filesystem::path PathOf(const QString& chosen) { return std::filesystem::path(chosen.toStdString()); }

// The save dialog of an export; empty when cancelled.
QString AskSave(QWidget* window, std::string_view filter, const char* suffix, const QString& start,
                bool overwritePrompt = true) {
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Save As");
  fd.filter = filter;
  fd.defaultSuffix = QString::fromLatin1(suffix);
  fd.start = start;
  fd.save = true;
  fd.overwritePrompt = overwritePrompt;
  return vui::AskFileName(window, fd);
}

}  // namespace

ExportCommands::ExportCommands(ExportHost host) : host_(std::move(host)) {
  if (!host_.open) host_.open = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
  if (!host_.start)
    host_.start = [](const QString& program, const QStringList& args) { return QProcess::startDetached(program, args); };
  // Keeps the previous latest so the destructor can put it back.
  previous_ = Latest();
  LatestSlot() = this;
  AddExportScreens();
}

ExportCommands::~ExportCommands() {
  // Only the current latest restores its predecessor; an older instance destroyed first leaves the
  // slot unchanged.
  if (LatestSlot() == this) LatestSlot() = previous_;
}

ExportCommands* ExportCommands::Latest() { return LatestSlot(); }

bool ExportCommands::hasModel() const {
  ZanTotalModel* m = host_.model ? host_.model() : nullptr;
  return m && !m->IsEmpty();
}

QString ExportCommands::DefaultName(ZanTotalModel* model, const char* tail) {
  const std::string name = model ? model->Name() : "";
  const std::size_t dot = name.find_last_of('.');
  // The last dot is cut only when it is not the first character, so ".plan" keeps its whole name.
  // For example, "office.vx" with "_tarn10" gives "office_tarn10", and a model with no name gives
  // the tail alone.
  const std::string base = dot != std::string::npos && dot > 0 ? name.substr(0, dot) : name;
  return QString::fromStdString(plat::Utf8FromPathText(base + tail));
}

bool ExportCommands::updateCommand(int id, vui::CommandState& state) {
  switch (id) {
    case kRadianceCommand:
    case kDirectXCommand:
    case kTarn10Command:
      state.enabled = hasModel();
      return true;
    case kModelDocCommand:
    case kConstructionDocCommand:
      state.enabled = hasModel() && host_.planMode();
      return true;
    default:
      return false;
  }
}

bool ExportCommands::runCommand(int id) {
  switch (id) {
    case kRadianceCommand:
      ExportRadiance();
      return true;
    case kDirectXCommand:
      ExportDirectX();
      return true;
    case kModelDocCommand:
      ShowModelDocumentation();
      return true;
    case kConstructionDocCommand:
      ExportConstructionList();
      return true;
    case kTarn10Command:
      ExportTarn10();
      return true;
    default:
      return false;
  }
}

void ExportCommands::ExportDirectX() {
  ZanTotalModel* model = host_.model();
  const QString chosen = AskSave(host_.window, "DirectX File (*.x)|*.x|All Files (*.*)|*.*||", "x", DefaultName(model));
  if (chosen.isEmpty()) return;
  plat::ReplacingFile file;
  if (!file.Open(PathOf(chosen))) {
    vui::MessageBox(host_.window, QStringLiteral("Can't create x file"), {}, plat::MB_OK | plat::MB_ICONERROR);
    return;
  }
  WaitCursor wait;
  DirectXWriter writer(file.File());
  // A false result is reported as the missing tessellator, and the file is abandoned rather than
  // committed.
  if (!writer.WriteDirectXModel(model)) {
    file.Abandon();
    vui::MessageBox(host_.window, QStringLiteral("The polygon tessellator of the system (libGLU) is not installed."), {},
                    plat::MB_OK | plat::MB_ICONERROR);
    return;
  }
  if (!file.Commit())
    vui::MessageBox(host_.window, QStringLiteral("Can't create x file"), {}, plat::MB_OK | plat::MB_ICONERROR);
}

void ExportCommands::ExportRadiance() {
  ZanTotalModel* model = host_.model();
  const QString chosen =
      AskSave(host_.window, "Radiance file (*.rad)|*.rad|All Files (*.*)|*.*||", "rad", DefaultName(model));
  if (chosen.isEmpty()) return;
  WaitCursor wait;
  if (!vexo::ExportRadiance(PathOf(chosen), model, host_.view()))
    vui::MessageBox(host_.window, QStringLiteral("Can't create rif file"), {}, plat::MB_OK | plat::MB_ICONERROR);
}

void ExportCommands::ShowModelDocumentation() {
  ZanTotalModel* model = host_.model();
  // The report goes beside the project, named after it; a project never saved has no place.
  if (!model || !*model->Name()) return;
  const std::filesystem::path path = DocumentationPath(model->Name(), ".htm");
  WaitCursor wait;
  // The report is opened through the host only when it was written.
  if (!plat::ReplaceFileContents(path, ModelDocumentation(model, LocalDateTime()))) return;
  host_.open(QString::fromStdString(path.string()));
}

void ExportCommands::ExportConstructionList() {
  ZanTotalModel* model = host_.model();
  const QString chosen =
      AskSave(host_.window, "Text Files (*.txt)|*.txt||", "txt", DefaultName(model, "_const.txt"), false);
  if (chosen.isEmpty()) return;
  const std::string text = ConstructionList(model);
  if (!text.empty()) plat::ReplaceFileContents(PathOf(chosen), text);
}

void ExportCommands::ExportTarn10() {
  ZanTotalModel* model = host_.model();
  const QString chosen = AskSave(host_.window, "Tarn10 file (*.xml)|*.xml|All Files (*.*)|*.*||", "xml",
                                 DefaultName(model, "_tarn10"));
  if (chosen.isEmpty()) return;
  {
    // The braces end the busy cursor before the program starts; a failed write returns without
    // starting it.
    WaitCursor wait;
    if (!plat::ReplaceFileContents(PathOf(chosen), Tarn10File(model, plat::PathTextFromUtf8(chosen.toStdString()), LocalDateTime()))) return;
  }
  // The energy-frame program only when one is configured, with the file as its one argument.
  const std::string program = Tarn10Program();
  // Tarn10Program gives "" unless an executable is configured; the program gets the chosen path
  // exactly as the dialog returned it.
  if (!program.empty()) host_.start(QString::fromStdString(program), {chosen});
}

}  // namespace vexo

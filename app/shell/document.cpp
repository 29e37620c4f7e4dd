#include "document.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTreeWidget>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "adddialogs.h"
#include "commands.h"
#include "editor/program_settings.h"
#include "editor/undo_store.h"
#include "koda/probe.h"
#include "koda/writefault.h"
#include "mainframe.h"
#include "planview.h"
#include "shellcalls.h"
#include "wizard.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "platform/datadir.h"
#include "platform/text.h"
#include "platform/version.h"
#include "vexoui/questions.h"
#include "zanmdl/entities.h"

namespace fs = std::filesystem;

namespace vexo {
namespace {

constexpr const char* kProfile = "Software\\Kelvara\\ZanView";
constexpr int kFormat = 1;  // the newest file format this program reads and writes

std::string Local(const QString& s) { return s.toStdString(); }

QString Lower(const char* s) { return QString::fromUtf8(s ? s : "").toLower(); }

// The path of the last file whose unreadable format information the user accepted.
QString& AcceptedUnreadable() {
  static QString path;
  return path;
}

void Error(QWidget* owner, const QString& text) {
  vui::MessageBox(owner, text, QStringLiteral("Vexo"), plat::MB_OK | plat::MB_ICONERROR);
}

QString ProducerText() { return QStringLiteral("Vexo, Version %1").arg(QString::fromLatin1(plat::kVersionText)); }

// The writer's messages of one save, and the reason of the last one.
struct WriteMessages {
  std::string reason;
  std::vector<std::string> texts;
};

WriteMessages& Written() {
  static WriteMessages messages;
  return messages;
}

void CollectWriteMessage(const char* text) {
  const int error = errno;
  // The last message is the one that ended a failed save: a fault of the file by errno, a text
  // the form cannot hold by its own words (errno may hold anything met on the way there).
  Written().reason = error && STEPfileFault(text) ? std::strerror(error) : (text ? text : "");
  errno = 0;
  Written().texts.emplace_back(text ? text : "");
}

// Writes the model to `target` (XML by its extension, else the text form), with `producer` as
// the header text. The writer puts the file in place whole, keeps the mode of a file it replaces
// and names the file in its header by its own name. The instance count, or -1 with the reason
// in `why`; the messages of a save that failed go to `why` only, those of one that was written
// to the model's own outlet.
int WriteModelFile(STEPmodel* model, const std::string& target, const char* producer, std::string& why) {
  Written() = {};
  const StepMessageFn previous = model->Message();
  model->Message(&CollectWriteMessage);
  errno = 0;
  int written;
  {
    plat::ClassicLocale english;
    written = IsXmlModelExtension(fs::path(target).extension().c_str()) ? model->WriteXml(target.c_str(), producer)
                                                                        : model->Write(target.c_str(), producer);
  }
  model->Message(previous);
  const WriteMessages messages = std::move(Written());
  if (written < 0) {
    why = messages.reason.empty() ? std::string("the model could not be written") : messages.reason;
  } else if (previous) {
    for (const std::string& text : messages.texts) previous(text.c_str());
  }
  return written;
}

// The previous version of `target` becomes its ".dbk" file once the new one is written: a new
// name for the old file is made first, and renamed over the old backup only after the save, so
// a failed save leaves both as they were and a backup is never half there.
class Backup {
 public:
  explicit Backup(const std::string& target) {
    const auto dot = target.rfind('.');
    const auto slash = target.rfind('/');
    if (dot == std::string::npos || dot == 0 || (slash != std::string::npos && dot < slash)) return;
    if (::access(target.c_str(), W_OK) != 0) return;
    backup_ = target.substr(0, dot) + ".dbk";
    next_ = backup_ + ".new";
    std::error_code ec;
    fs::remove(next_, ec);
    // A project saved through a link keeps the previous version of the file the link leads to.
    if (::linkat(AT_FDCWD, target.c_str(), AT_FDCWD, next_.c_str(), AT_SYMLINK_FOLLOW) != 0 &&
        !fs::copy_file(target, next_, ec))
      next_.clear();
  }
  ~Backup() {
    std::error_code ec;
    if (!next_.empty()) fs::remove(next_, ec);
  }
  Backup(const Backup&) = delete;
  Backup& operator=(const Backup&) = delete;
  void Keep() {
    if (next_.empty()) return;
    std::error_code ec;
    fs::rename(next_, backup_, ec);
    if (!ec) next_.clear();
  }

 private:
  std::string backup_, next_;
};

}  // namespace

bool IsXmlModelExtension(const char* extension) {
  const QString e = Lower(extension);
  return extension && (e == ".vexoxml" || e == ".zanxml" || e == ".xml");
}

bool IsOlderModelExtension(const char* extension) {
  const QString e = Lower(extension);
  return extension && (e == ".zanxml" || e == ".xml" || e == ".zan");
}

bool CheckFileVersion(const std::string& path, QWidget* owner) {
  ModelFileInfo info{};
  if (!ProbeFileFormat(path.c_str(), &info)) return true;
  const QString qpath = QString::fromStdString(path);
  if (info.status == 2 && info.format > kFormat) {
    QString producer;
    if (info.version[0] >= 0) {
      QString v = QString::number(info.version[0]);
      for (int i = 1; i < 4 && info.version[i] >= 0; ++i) v += '.' + QString::number(info.version[i]);
      producer = QStringLiteral(" (Vexo %1)").arg(v);
    }
    Error(owner, QStringLiteral("This model was saved by a newer version of Vexo%1, in file format %2:\n%3\n\n"
                                "This version of Vexo reads file format %4 and older, and cannot open it. Open the "
                                "model in the version of Vexo it was saved with, or a later one.")
                     .arg(producer)
                     .arg(info.format)
                     .arg(qpath)
                     .arg(kFormat));
    return false;
  }
  if (info.status == 3 && qpath.compare(AcceptedUnreadable(), Qt::CaseInsensitive) != 0) {
    const int answer = vui::MessageBox(
        owner,
        QStringLiteral("The file format information in this model cannot be read:\n%1\n\nThe file may be damaged, or it "
                       "may have been saved by a newer version of Vexo. If so, the model may be read incorrectly.\n\n"
                       "Open it anyway?")
            .arg(qpath),
        QStringLiteral("Vexo"), plat::MB_YESNO | plat::MB_ICONWARNING | plat::MB_DEFBUTTON2);
    if (answer != plat::IDYES) return false;
    AcceptedUnreadable() = qpath;
  }
  return true;
}

std::string ResolveRelativePath(const std::string& path, const std::string& project) {
  if (path.empty() || project.empty()) return {};
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';  // projects made on Windows keep backslashes
  if (p.front() == '/' || (p.size() > 1 && p[1] == ':')) return {};
  return (fs::absolute(fs::path(project).parent_path()) / p).lexically_normal().string();
}

std::string StandardByName(const std::string& recorded) {
  const fs::path standard = plat::StandardDatabase();
  const plat::PathParts parts = plat::SplitPath(plat::PathTextFromUtf8(recorded));
  if (recorded.empty() || !plat::EqualNoCase(parts.name + parts.extension, plat::TextFromPath(standard.filename())))
    return {};
  std::error_code ec;
  return fs::is_regular_file(standard, ec) ? standard.string() : std::string();
}

std::string RecordedDatabase(const std::string& used, const std::string& project) {
  if (used.empty()) return {};
  std::error_code ec;
  const fs::path file = fs::absolute(fs::path(used), ec).lexically_normal();
  const fs::path folder = fs::absolute(fs::path(project), ec).parent_path().lexically_normal();
  const fs::path below = file.lexically_relative(folder);
  if (!below.empty() && *below.begin() != ".." && !below.is_absolute()) return below.string();
  // The program's standard database is found by its name wherever the project goes, unless a
  // file of that name beside the project would be taken instead.
  const fs::path standard = plat::StandardDatabase();
  if (fs::equivalent(file, standard, ec) && !fs::exists(folder / standard.filename(), ec))
    return standard.filename().string();
  return file.string();
}

// ---- Recent files -------------------------------------------------------------------------
int RecentFiles::Size() {
  const unsigned n = static_cast<unsigned>(ReadSetting(Setting::RecentFiles));
  return n > 16 ? 16 : static_cast<int>(n);
}

QStringList RecentFiles::Read() {
  const plat::SettingsKey key(plat::HKEY_CURRENT_USER, std::string(kProfile) + "\\Recent File List");
  QStringList list;
  for (int i = 1; i <= Size(); ++i) {
    std::string s;
    if (key.ReadString("File" + std::to_string(i), s) == plat::SettingsResult::Ok && !s.empty())
      list << QString::fromStdString(plat::Utf8FromPathText(s));
  }
  return list;
}

void RecentFiles::Remove(const QString& path) {
  QStringList list = Read();
  list.removeAll(path);
  const plat::SettingsKey key(plat::HKEY_CURRENT_USER, std::string(kProfile) + "\\Recent File List");
  for (int i = 0; i < Size(); ++i) {
    const std::string name = "File" + std::to_string(i + 1);
    if (i < list.size()) key.WriteString(name, plat::PathTextFromUtf8(Local(list[i])));
    else key.DeleteValue(name);
  }
}

void RecentFiles::Add(const QString& path) {
  if (path.isEmpty()) return;
  const QString full = QFileInfo(path).absoluteFilePath();
  QStringList list = Read();
  list.removeIf([&](const QString& s) { return s.compare(full, Qt::CaseSensitive) == 0; });
  list.prepend(full);
  const plat::SettingsKey key(plat::HKEY_CURRENT_USER, std::string(kProfile) + "\\Recent File List");
  for (int i = 0; i < Size(); ++i) {
    const std::string name = "File" + std::to_string(i + 1);
    if (i < list.size()) key.WriteString(name, plat::PathTextFromUtf8(Local(list[i])));
    else key.DeleteValue(name);
  }
}

// ---- The document ---------------------------------------------------------------------------
namespace {
CZanDoc* g_document = nullptr;  // the program's one document, for the model's message callback
bool g_showReadErrors = true;
}  // namespace

CZanDoc::CZanDoc(CSplitterFrame* frame)
    : EditorDoc(frame), frame_(frame), model_(std::make_unique<ZanTotalModel>()) {
  model_->Name("NoName");
  model_->Message(&CZanDoc::StepMessage);
  g_document = this;
}

CZanDoc::~CZanDoc() {
  if (g_document == this) g_document = nullptr;
  if (frame_) frame_->ClearModel();
  if (!mail_folder_.isEmpty()) QDir(mail_folder_).removeRecursively();
}

QString CZanDoc::title() const {
  return path_.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(path_).fileName();
}

void CZanDoc::SetModifiedFlag(bool modified) {
  modified_ = modified;
  UpdateTitle();
}

void CZanDoc::UpdateTitle() {
  if (frame_) frame_->setWindowTitle(title() + (modified_ ? QStringLiteral("* - Vexo") : QStringLiteral(" - Vexo")));
}

void CZanDoc::SetPath(const QString& path) {
  path_ = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
  if (!path_.isEmpty()) RecentFiles::Add(path_);
  UpdateTitle();
}

void CZanDoc::DeleteContents() {
  if (frame_) frame_->ClearModel();
  model_->Delete();
  model_->Name("NoName");
  g_showReadErrors = true;
}

void CZanDoc::StepMessage(const char* text) {
  if (!g_showReadErrors) return;
  CSplitterFrame* frame = g_document ? g_document->frame_ : nullptr;
  if (!frame || !frame->isVisible() || !frame->ErrorReports()) {
    g_showReadErrors = false;
    return;
  }
  const QString message = QString::fromStdString(plat::Utf8FromPathText(text ? text : ""));
  if (vui::MessageBox(frame, message, QStringLiteral("Select Cancel to hide more STEPerrors"),
                      plat::MB_OKCANCEL | plat::MB_ICONERROR) != plat::IDOK)
    g_showReadErrors = false;
}

void CZanDoc::FillTree() {
  if (frame_) frame_->FillTree();
}

bool CZanDoc::OnNewDocument() {
  DeleteContents();
  path_.clear();
  modified_ = false;
  declined_ = false;
  // The wizard only once the program runs, not for the empty project of the start-up.
  if (frame_ && frame_->isVisible()) {
    frame_->SetModel(model_.get(), true);
    CProjectSheet sheet(frame_);
    sheet.page1()->Offer(frame_->defaultDatabasePath());
    if (RunProjectWizard(sheet))
      CreateFromWizard(sheet.projectName(), sheet.projectFolder(), sheet.databasePath(), sheet.office(),
                       sheet.dwelling());
  }
  if (frame_) {
    model_->ClearPackCalc();
    frame_->SetModel(model_.get(), true);
    frame_->ShowPlanViews();
    frame_->ResetUndo(path_.isEmpty() ? std::string() : Local(path_));
  }
  UpdateTitle();
  return true;
}

namespace {

// What a read could not read: every message of the reader counted, the first few kept.
struct ReadReport {
  static constexpr int kShown = 5;
  int count = 0;
  QStringList first;
};
ReadReport* g_readReport = nullptr;

void CollectReadError(const char* text) {
  if (g_readReport) {
    ++g_readReport->count;
    if (g_readReport->first.size() < ReadReport::kShown)
      g_readReport->first << QString::fromStdString(plat::Utf8FromPathText(text ? text : "")).trimmed();
  }
  CZanDoc::StepMessage(text);
}

// The reader's messages name the file, which the question names once above them, then the
// line and the entity: "line 413, WINDOOR: Unknown reference #542".
QString Readable(const QString& message, const QString& path) {
  const QString prefix = QStringLiteral("STEP error: ") + path;
  const QString rest = message.startsWith(prefix) ? message.mid(prefix.size()).trimmed() : message;
  static const QRegularExpression where(QStringLiteral("^\\((\\d+)\\) \\[([^\\]]*)\\]\\s*(.*)$"));
  const QRegularExpressionMatch m = where.match(rest);
  if (!m.hasMatch()) return rest;
  return QStringLiteral("line %1%2: %3")
      .arg(m.captured(1), m.captured(2).isEmpty() ? QString() : QStringLiteral(", ") + m.captured(2), m.captured(3));
}

}  // namespace

bool CZanDoc::OnOpenDocument(const QString& qpath) {
  const std::string path = Local(qpath);
  if (!CheckFileVersion(path, frame_)) return false;
  if (!std::ifstream(path, std::ios::binary)) {
    Error(frame_, QStringLiteral("Cannot open the file:\n%1").arg(qpath));
    return false;
  }
  std::error_code ec;
  if (fs::file_size(path, ec) == 0 && !ec) {
    Error(frame_, QStringLiteral("The file is empty and holds no model:\n%1").arg(qpath));
    return false;
  }
  ModelFileInfo info{};
  ProbeFileFormat(path.c_str(), &info);
  bool xml;
  if (info.status == 2) xml = info.format == 1;
  else if (info.kind == 1 || info.kind == 2) xml = info.kind == 1;
  else xml = IsXmlModelExtension(fs::path(path).extension().c_str());

  // The file is read beside the open project, so that a file that cannot be read, or a partial
  // model the person does not want, leaves the open project as it was.
  STEPmodel read(model_.get());
  read.Name(path.c_str());
  read.Message(&CollectReadError);
  ReadReport report;
  g_readReport = &report;
  g_showReadErrors = true;
  int errors;
  {
    plat::ClassicLocale english;
    errors = xml ? read.ReadXml() : read.Read(true);
  }
  g_readReport = nullptr;
  const int count = std::max(errors, report.count) > 0 ? std::max(errors, report.count) : (errors < 0 ? 1 : 0);
  QString details;
  for (const QString& m : report.first) details += QStringLiteral("\n") + Readable(m, qpath);
  if (report.count > report.first.size()) details += QStringLiteral("\n...");
  // Nothing read from a file of no known form, or from XML that does not parse: not a model. A
  // model file that holds no instances opens as the empty project it is.
  if (read.IsEmpty() && (errors < 0 || (info.kind == 0 && count > 0))) {
    Error(frame_, QStringLiteral("No model could be read from the file:\n%1\n\nIt is not a Vexo project, or it is "
                                 "damaged.%2")
                      .arg(qpath, details.isEmpty() ? QString() : QStringLiteral("\n") + details));
    return false;
  }
  if (count > 0) {
    // A partial model saved over its file would lose the rest: never taken without a Yes.
    const QString found = count == 1 ? QStringLiteral("Found 1 error. Continue anyway")
                                     : QStringLiteral("Found %1 errors. Continue anyway").arg(count);
    const QString text = QStringLiteral("%1\ncould not be read whole; what it could not read is left out of the "
                                        "model:\n%2\n\n%3")
                             .arg(qpath, details, found);
    if (frame_) frame_->SetStatusText(found);
    if (vui::MessageBox(frame_, text, QStringLiteral("Vexo"), plat::MB_YESNO | plat::MB_ICONQUESTION |
                                                                  plat::MB_DEFBUTTON2) != plat::IDYES) {
      if (frame_) frame_->SetStatusText(QString());
      return false;
    }
  }

  DeleteContents();
  declined_ = false;
  model_->Name(path.c_str());
  model_->ClearPackCalc();
  while (STEPheader* h = read.Inst()) model_->Insert(h);
  path_ = QFileInfo(qpath).absoluteFilePath();
  if (frame_) {
    frame_->SetModelPointer(model_.get());
    auto* project = frame_->GetProject();
    // The project keeps its database path as stored (a relative one travels with the project
    // folder); the frame opens the file it names from the project's folder.
    const std::string stored = plat::Utf8FromPathText(project->Database().c_str());
    std::string db = ResolveRelativePath(stored, path);
    if (db.empty()) db = stored;
    // The program's standard database named by its file name and not where it points: the
    // program's own, as every runner takes it.
    if (PathStatus(db) == 2)
      if (const std::string standard = StandardByName(stored); !standard.empty()) {
        frame_->SetStatusText(QStringLiteral("Database %1 not found; using the program's standard database %2")
                                  .arg(QString::fromStdString(db), QString::fromStdString(standard)));
        db = standard;
      }
    frame_->SetDatabasePath(QString::fromStdString(db));
    if (project->Scale() > 0) frame_->SetPlanScale(project->Scale(), project->Grid());
    frame_->SetModel(model_.get(), true);
    frame_->ShowPlanViews();
    frame_->ResetUndo(path);
  }
  // Marked modified on purpose: the model was completed from the components database.
  SetModifiedFlag(true);
  RecentFiles::Add(path_);
  return true;
}

bool CZanDoc::OnSaveDocument(const QString& qpath) {
  std::string path = Local(QFileInfo(qpath).absoluteFilePath());
  // A name without an extension is written in the text form with ".stp" added; the document
  // follows the file written.
  if (fs::path(path).filename().string().find('.') == std::string::npos) path += ".stp";
  // A file its owner protected is not replaced, whoever runs the program: the user is told and
  // may save under another name.
  if (plat::WriteProtected(path)) {
    const int answer = vui::MessageBox(
        frame_,
        QStringLiteral("%1\nis read-only: the project was not saved.\n\nSave it under another name?")
            .arg(QString::fromStdString(path)),
        QStringLiteral("Vexo"), plat::MB_YESNO | plat::MB_ICONWARNING);
    return answer == plat::IDYES && OnFileSaveAs();
  }
  if (frame_ && !frame_->CommitShownPages()) return false;
  RemoveUnusedObjects();
  if (frame_) {
    // The plan scale and grid of the frame go with the project.
    auto* project = frame_->GetProject();
    project->Scale(frame_->PlanScale());
    project->Grid(frame_->PlanGrid());
    // A relative database path stays as it is while it names the same file from the folder
    // saved to (so does the standard database's name); else the project names the database it
    // uses, relative to its folder when it lies in or below it.
    const std::string stored = plat::Utf8FromPathText(project->Database().c_str());
    const std::string used = Local(frame_->databasePath());
    const std::string from = ResolveRelativePath(stored, path);
    const std::string standard = StandardByName(stored);
    std::error_code ec;
    const bool keeps = !from.empty() && (from == fs::path(used).lexically_normal().string() ||
                                         (PathStatus(from) == 2 && !standard.empty() && fs::equivalent(standard, used, ec)));
    if (!used.empty() && !keeps) project->Database(plat::PathTextFromUtf8(RecordedDatabase(used, path)).c_str());
  }
  std::string why;
  Backup backup(path);
  if (WriteModelFile(model_.get(), path, Local(ProducerText()).c_str(), why) >= 0) {
    backup.Keep();
  } else {
    Error(frame_, QStringLiteral("The project could not be saved to:\n%1\n\n%2")
                      .arg(QString::fromStdString(path), QString::fromStdString(why)));
    return false;  // still modified: nothing was lost yet
  }
  const bool renamed = QString::fromStdString(path).compare(QString::fromUtf8(model_->Name()), Qt::CaseInsensitive) != 0;
  model_->Name(path.c_str());
  if (renamed && frame_) frame_->ResetUndo(path);
  SetPath(QString::fromStdString(path));
  SetModifiedFlag(false);
  return true;
}

bool CZanDoc::DoSave(const QString& qpath) {
  if (qpath.isEmpty()) return OnFileSaveAs();
  const QFileInfo fi(qpath);
  const QString ext = QLatin1Char('.') + fi.suffix();
  if (!IsOlderModelExtension(Local(ext).c_str())) return OnSaveDocument(qpath);
  const QString name = fi.completeBaseName();
  const QString target = fi.absolutePath() + '/' + name + QStringLiteral(".vexoxml");
  if (QFileInfo::exists(target)) {
    const int answer = vui::MessageBox(
        frame_,
        QStringLiteral("Vexo now saves models as %1, and leaves %2%3 unchanged.\n\n%4 already exists. Replace it with "
                       "this model?\n\nSelect No to keep it; File > Save As saves under another name.")
            .arg(QStringLiteral(".vexoxml"), name, ext, target),
        QStringLiteral("Vexo"), plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2);
    if (answer != plat::IDYES) return false;
  }
  if (!OnSaveDocument(target)) return false;
  if (frame_)
    frame_->SetStatusText(QStringLiteral("Saved as %1%2 - %3%4 was left unchanged").arg(name, ".vexoxml", name, ext));
  return true;
}

bool CZanDoc::OnFileSaveAs() {
  const QFileInfo fi(QString::fromUtf8(model_->Name()));
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Save As");
  fd.filter = "Vexo Model Files (*.vexoxml)|*.vexoxml||";
  fd.defaultSuffix = QStringLiteral("vexoxml");
  fd.start = path_.isEmpty() ? fi.completeBaseName() : fi.absolutePath() + '/' + fi.completeBaseName();
  fd.save = true;
  fd.overwritePrompt = false;  // the existing file becomes the backup
  const QString chosen = vui::AskFileName(frame_, fd);
  if (chosen.isEmpty()) return false;
  return OnSaveDocument(chosen);
}

void CZanDoc::OnRecover() {
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Recover");
  fd.filter = "Vexo Files (*.zan)|$*.zan||";
  fd.defaultSuffix = QStringLiteral("Zan");
  fd.start = path_.isEmpty() ? QString() : QFileInfo(path_).absolutePath();
  const QString chosen = vui::AskFileName(frame_, fd);
  if (chosen.isEmpty()) return;
  const std::string project = UndoStore::ProjectOfSnapshot(Local(chosen));
  if (project.empty() || fs::path(project).filename().empty()) {
    vui::MessageBox(frame_, QStringLiteral("The file could not be recovered"), QStringLiteral("Vexo"),
                    plat::MB_OK | plat::MB_ICONWARNING);
    return;
  }
  if (!SaveModified()) return;
  if (!OnOpenDocument(chosen)) return;
  model_->Name(project.c_str());
  // The snapshots now belong to the project again, not to the snapshot file.
  if (frame_) frame_->ResetUndo(project);
  SetPath(QString::fromStdString(project));
  SetModifiedFlag(true);
}

bool CZanDoc::SaveModified() {
  // What the simulation page on show holds counts as a change to the project.
  if (frame_ && !frame_->CommitShownPages()) return false;
  if (!modified_) return true;
  const int answer = vui::MessageBox(frame_, QStringLiteral("Save changes to %1?").arg(title()),
                                     QStringLiteral("Vexo"), plat::MB_YESNOCANCEL | plat::MB_ICONWARNING);
  if (answer == plat::IDCANCEL) return false;
  if (answer == plat::IDYES) return OnFileSave();
  return true;
}

bool CZanDoc::updateCommand(int id, vui::CommandState& state) {
  switch (id) {
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
    case ID_FILE_RECOVER:
    case ID_DB_CHANGE:
    case ID_DB_DEFAULT:
    case ID_INSERT_PROJECT:
      state.enabled = true;
      return true;
    case ID_FILE_COPY_PROJECT:
      state.enabled = !model_->IsEmpty();
      return true;
    case ID_FILE_MAIL_PROJECT:
      state.enabled = CanMail();
      return true;
    default:
      return false;
  }
}

bool CZanDoc::runCommand(int id) {
  switch (id) {
    case ID_FILE_SAVE:
      OnFileSave();
      return true;
    case ID_FILE_SAVE_AS:
      OnFileSaveAs();
      return true;
    case ID_FILE_RECOVER:
      OnRecover();
      return true;
    case ID_DB_CHANGE:
      SelectDatabase();
      return true;
    case ID_DB_DEFAULT:
      OnDefaultDatabase();
      return true;
    case ID_FILE_COPY_PROJECT:
      OnCopyProject();
      return true;
    case ID_FILE_MAIL_PROJECT:
      OnMailProject();
      return true;
    case ID_INSERT_PROJECT:
      OnInsertProject();
      return true;
    default:
      return false;
  }
}

// ---- The components database ----------------------------------------------------------------

int PathStatus(const std::string& path) {
  if (path.empty()) return 0;
  std::error_code ec;
  return fs::exists(path, ec) ? 1 : 2;
}

bool CopyFileBlocks(const std::string& source, const std::string& target) {
  std::ifstream in(source, std::ios::binary);
  if (!in) return false;
  // The copy is made beside the target and renamed into place, so a short copy never
  // replaces a whole file.
  plat::ReplacingFile out;
  if (!out.Open(target)) return false;
  char block[8000];
  while (in) {
    in.read(block, sizeof block);
    const auto n = static_cast<size_t>(in.gcount());
    if (n > 0 && std::fwrite(block, 1, n, out.File()) != n) return false;
  }
  return !in.bad() && out.Commit();
}

bool CZanDoc::CheckDatabase(bool ask) {
  if (!frame_) return false;
  const QString db = frame_->databasePath();
  if (PathStatus(Local(db)) == 1) return true;
  if (declined_ && !ask) return false;
  const QString missing = db.isEmpty() ? QStringLiteral("This project names no components database.")
                                       : QStringLiteral("The database recorded in this project could not be found at:\n%1")
                                             .arg(db);
  // The program's own database is the likely answer (the bundled example and its copies):
  // offered first, and once taken recorded in the project, so the next open asks nothing.
  const QString standard = frame_->defaultDatabasePath();
  if (PathStatus(Local(standard)) == 1) {
    const int answer = vui::MessageBox(
        frame_,
        missing + QStringLiteral("\n\nUse the program's standard database?\n%1\n\nChoose No to select another "
                                 "database.")
                      .arg(standard),
        QStringLiteral("Vexo"), plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION);
    if (answer == plat::IDYES) {
      UseDatabase(standard);
      return true;
    }
    if (answer != plat::IDNO) {
      declined_ = true;
      return false;
    }
  } else if (!db.isEmpty()) {
    vui::MessageBox(frame_, missing + QStringLiteral("\n\nPlease select the database this project should use."),
                    QStringLiteral("Vexo"), plat::MB_OK | plat::MB_ICONWARNING);
  }
  if (!SelectDatabase()) {
    declined_ = true;
    return false;
  }
  return true;
}

namespace {
// The database dialogs start in the project's folder with the current file's name.
QString DatabaseStart(const QString& projectName, const QString& current) {
  const QString name = current.isEmpty() ? QStringLiteral("KvaData.mdb") : QFileInfo(current).fileName();
  const QFileInfo project(projectName);
  return projectName.contains('/') ? project.absolutePath() + '/' + name : name;
}
}  // namespace

bool CZanDoc::SelectDatabase() {
  if (!frame_) return false;
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Select Building Components Database");
  fd.filter = "Database (*.mdb;*.zandb)|*.mdb;*.zandb||";
  fd.defaultSuffix = QStringLiteral("mdb");
  fd.start = DatabaseStart(QString::fromUtf8(model_->Name()), frame_->databasePath());
  const QString chosen = vui::AskFileName(frame_, fd);
  if (chosen.isEmpty()) return false;
  UseDatabase(chosen);
  return true;
}

void CZanDoc::UseDatabase(const QString& path) {
  frame_->SetDatabasePath(path);
  frame_->GetProject()->Database(Local(path).c_str());
  declined_ = false;
  // Inside the import the file chosen is used by the import that asked.
  if (!frame_->importing()) frame_->SetModel(model_.get(), true);
  SetModifiedFlag(true);
}

void CZanDoc::OnDefaultDatabase() {
  if (!frame_) return;
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Select Default Building Components Database");
  fd.filter = "Database (*.mdb;*.zandb)|*.mdb;*.zandb||";
  fd.defaultSuffix = QStringLiteral("mdb");
  fd.start = frame_->defaultDatabasePath().isEmpty() ? QStringLiteral("KvaData.mdb") : frame_->defaultDatabasePath();
  const QString chosen = vui::AskFileName(frame_, fd);
  if (!chosen.isEmpty()) frame_->SetDefaultDatabase(chosen);
}

// ---- Copy and mail ---------------------------------------------------------------------------

int CZanDoc::SaveCopyWithDatabase(const QString& qtarget, const QString& title) {
  if (frame_ && !frame_->CommitShownPages()) return 0;
  CheckDatabase(true);
  RemoveUnusedObjects();
  if (!qtarget.contains('/')) return 0;
  const std::string target = Local(QFileInfo(qtarget).absoluteFilePath());
  const std::string copy = Local(QFileInfo(qtarget).absolutePath() + '/' + title + ".zandb");
  // The database open now; the same file is recognised by its identity, not by its name.
  std::string source;
  if (frame_ && frame_->database().IsOpen() && frame_->database().FileName()) source = frame_->database().FileName();
  else if (frame_ && PathStatus(Local(frame_->databasePath())) == 1) source = Local(frame_->databasePath());
  int result = -1;
  std::error_code ec;
  if (!source.empty() && !fs::equivalent(source, copy, ec)) {
    if (!CopyFileBlocks(source, copy)) return 0;  // a project without its database is no copy
    result = 1;
  }
  ZanProject* project = frame_ ? frame_->GetProject() : nullptr;
  const std::string recorded = project ? project->Database().c_str() : std::string();
  if (project && !source.empty()) project->Database(plat::PathTextFromUtf8(Local(title) + ".zandb").c_str());
  const bool xml = IsXmlModelExtension(fs::path(target).extension().c_str());
  std::string why;
  const int written = WriteModelFile(model_.get(), target, xml ? nullptr : Local(ProducerText()).c_str(), why);
  if (project) project->Database(recorded.c_str());
  if (written < 0) {
    if (result == 1) fs::remove(copy, ec);
    return 0;
  }
  return result;
}

void CZanDoc::OnCopyProject() {
  QString start = QString::fromUtf8(model_->Name());
  const QFileInfo fi(start);
  if (IsOlderModelExtension(Local('.' + fi.suffix()).c_str()))
    start = fi.absolutePath() + '/' + fi.completeBaseName() + QStringLiteral(".vexoxml");
  vui::FileDialogSpec fd;
  fd.title = QStringLiteral("Save File and Data Base");
  fd.filter = "Vexo Model Files (*.vexoxml)|*.vexoxml||";
  fd.defaultSuffix = QStringLiteral("vexoxml");
  fd.start = start;
  fd.save = true;
  const QString chosen = vui::AskFileName(frame_, fd);
  if (chosen.isEmpty()) return;
  if (SaveCopyWithDatabase(chosen, QFileInfo(chosen).completeBaseName()) == 0)
    Error(frame_, QStringLiteral("Failed to save the project"));
}

bool CZanDoc::CanMail() const {
  return !model_->IsEmpty() && !QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty();
}

// The project and its database go to the desktop's mail program as two attachments of a new
// message. The copies live in a folder of this user alone until the program ends, since the
// mail program reads them after xdg-email has returned.
void CZanDoc::OnMailProject() {
  const QFileInfo model(QString::fromUtf8(model_->Name()));
  auto fail = [this] { Error(frame_, QStringLiteral("Failed to mail the project")); };
  if (!QString::fromUtf8(model_->Name()).contains('/') || model.suffix().isEmpty() || !CanMail()) return fail();
  if (mail_folder_.isEmpty()) {
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty()) base = QDir::tempPath();
    std::string tmpl = Local(base) + "/vexo-mail-XXXXXX";
    if (!::mkdtemp(tmpl.data())) return fail();  // made 0700, a name no one else holds
    mail_folder_ = QString::fromStdString(tmpl);
  }
  const QString copy = mail_folder_ + '/' + model.fileName();
  const QString title = model.completeBaseName();
  const int made = SaveCopyWithDatabase(copy, title);
  if (made == 0) return fail();
  QStringList args{QStringLiteral("--subject"), title, QStringLiteral("--attach"), copy};
  if (made == 1) args << QStringLiteral("--attach") << mail_folder_ + '/' + title + QStringLiteral(".zandb");
  if (!StartProgram(QStringLiteral("xdg-email"), args)) fail();
}

// ---- Insert ----------------------------------------------------------------------------------

namespace {
InsertDialog& TheInsertDialog() {
  static InsertDialog dialog;
  return dialog;
}
}  // namespace

void SetInsertDialog(InsertDialog dialog) { TheInsertDialog() = std::move(dialog); }

bool CZanDoc::InsertProject(const InsertRequest& r) {
  if (!frame_) return false;
  const std::string path = Local(r.path);
  frame_->Undo().Push(model_.get(), plat::PathTextFromUtf8("Insert " + path).c_str());
  STEPmodel* current = CurrentModel();
  bool read;
  {
    STEPmodel part(model_.get());
    {
      plat::ClassicLocale english;
      part.Read(true, path.c_str());
    }
    read = !part.IsEmpty();
    // Scaled, turned about z by minus the rotation, then moved (row vectors).
    const double a = -r.rotation * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    for (STEPheader* h = part.Inst(); h; h = h->NextHead()) {
      if (h->Type() != Vertex::kType) continue;
      Vector3d* p = static_cast<Vertex*>(h)->HasGeometry();
      if (!p) continue;
      const double x = p->X() * r.scale[0], y = p->Y() * r.scale[1], z = p->Z() * r.scale[2];
      p->X(x * c - y * s + r.origin[0]);
      p->Y(x * s + y * c + r.origin[1]);
      p->Z(z + r.origin[2]);
    }
    // Everything but the other project's project record, defaults and design parameters.
    for (STEPheader* h = part.Inst(); h;) {
      STEPheader* next = h->NextHead();
      if (h->Type() != 0 && h->Type() != 1 && h->Type() != 4) model_->Insert(h);
      h = next;
    }
  }
  CurrentModel(current ? current : model_.get());
  SetModifiedFlag(true);
  frame_->runCommand(ID_UPDATE_VIEW);
  return read;
}

void CZanDoc::OnInsertProject() {
  InsertRequest request;
  bool ok;
  if (TheInsertDialog()) {
    ok = TheInsertDialog()(frame_, request);
  } else {
    // The model editor's dialog, its origin at the plan views' reference point.
    Vector ref(0, 0, 0);
    if (frame_ && frame_->planViews()) {
      const plan::Point& p = frame_->planViews()->state().marker[plan::kRefPoint];
      ref = Vector(p.x, p.y, p.z);
    }
    CInsertBldgDlg dialog(ref, frame_);
    ok = dialog.exec() == QDialog::Accepted;
    const CInsertBldgDlg::Values& v = dialog.values();
    request.path = v.path;
    for (int i = 0; i < 3; ++i) {
      request.origin[i] = v.origin[i];
      request.scale[i] = v.scale[i];
    }
    request.rotation = v.rotation;
  }
  if (ok && CheckFileVersion(Local(request.path), frame_)) InsertProject(request);
}

// ---- The wizard's project --------------------------------------------------------------------

// A template part may bring a project record (period, time step, options) and defaults (the
// elements of new surfaces). The new project takes from the record what it has not set and
// keeps one project record and one defaults record: a second of either would never be used.
static void TakeTemplateRecords(STEPmodel* model) {
  auto* project = static_cast<ZanProject*>(model->FindFirst(ZanProject::kType));
  std::vector<STEPheader*> extra;
  bool defaults = false;
  for (STEPheader* h = model->Inst(); h; h = h->NextHead()) {
    if (h->Type() == Defaults::kType) {
      if (defaults) extra.push_back(h);
      defaults = true;
    }
    if (h->Type() != ZanProject::kType || h == project) continue;
    auto* part = static_cast<ZanProject*>(h);
    if (project->Tstep() < 1) {
      project->Tstep(part->Tstep());
      project->Options(part->Options());
      project->LayerThick(part->LayerThick());
    }
    if (project->StartTime().IsEmpty() && project->EndTime().IsEmpty()) {
      project->StartTime(part->StartTime().c_str());
      project->EndTime(part->EndTime().c_str());
    }
    if (!project->HasDesignParm()) project->HasDesignParm(part->HasDesignParm());
    extra.push_back(h);
  }
  for (STEPheader* h : extra) delete h;
}

bool CZanDoc::CreateFromWizard(const QString& name, const QString& folder, const QString& database, bool office,
                               bool dwelling) {
  if (!frame_) return false;
  const QString base = folder.isEmpty() ? name : folder + '/' + name;
  const QString file = QFileInfo(base + QStringLiteral(".vexoxml")).absoluteFilePath();
  const QString db = QFileInfo(base + QStringLiteral(".mdb")).absoluteFilePath();
  model_->Name(Local(file).c_str());
  if (!CopyFileBlocks(Local(database), Local(db))) {
    Error(frame_, QStringLiteral("Can not make a copy of the data base '%1'").arg(database));
    return false;
  }
  frame_->GetProject()->Database(Local(db).c_str());
  frame_->SetDatabasePath(db);
  SetModifiedFlag(true);
  if (!OnSaveDocument(file)) return false;
  // The template parts of the profiles chosen, and always the people's.
  const QString programs = QString::fromStdString(plat::DataDir().string()) + '/';
  QStringList parts;
  if (office) parts << QStringLiteral("Office.stp");
  if (dwelling) parts << QStringLiteral("Dwelling.stp");
  parts << QStringLiteral("People.stp");
  {
    plat::ClassicLocale english;
    for (const QString& part : parts) model_->Read(true, Local(programs + part).c_str());
  }
  model_->Name(Local(file).c_str());
  TakeTemplateRecords(model_.get());
  for (STEPheader* h = model_->Inst(); h; h = h->NextHead())
    if (h->Type() == TimeDefinition::kType) static_cast<TimeDefinition*>(h)->Protect(1);
  // The saved file does not hold the template parts yet.
  SetModifiedFlag(true);
  return true;
}

}  // namespace vexo

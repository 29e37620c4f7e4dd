#include "document.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTreeWidget>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "commands.h"
#include "editor/undo_store.h"
#include "koda/probe.h"
#include "mainframe.h"
#include "platform/settings.h"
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

// Writes the model to a new file in the target's folder; the file's path, or empty (with the
// reason in `why`) when it could not be written.
std::string WriteBeside(ZanTotalModel* model, const std::string& target, std::string& why) {
  std::string tmp = target + ".saving-XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) {
    why = std::strerror(errno);
    return {};
  }
  ::close(fd);
  const std::string ext = fs::path(target).extension().string();
  const std::string producer = Local(ProducerText());
  int written;
  {
    plat::ClassicLocale english;
    written = IsXmlModelExtension(ext.c_str()) ? model->WriteXml(tmp.c_str(), producer.c_str())
                                               : model->Write(tmp.c_str(), producer.c_str());
  }
  std::error_code ec;
  if (written < 0 || fs::file_size(tmp, ec) == 0) {
    why = "the model could not be written";
    fs::remove(tmp, ec);
    return {};
  }
  return tmp;
}

// The previous version of `target` becomes its ".dbk" file: a new name for the same file made
// beside it and renamed over the old backup, so a backup is never half there.
void KeepBackup(const std::string& target) {
  const auto dot = target.rfind('.');
  const auto slash = target.rfind('/');
  if (dot == std::string::npos || dot == 0 || (slash != std::string::npos && dot < slash)) return;
  if (::access(target.c_str(), W_OK) != 0) return;
  const std::string backup = target.substr(0, dot) + ".dbk";
  const std::string tmp = backup + ".new";
  std::error_code ec;
  fs::remove(tmp, ec);
  if (::link(target.c_str(), tmp.c_str()) != 0 && !fs::copy_file(target, tmp, ec)) return;
  fs::rename(tmp, backup, ec);
  if (ec) fs::remove(tmp, ec);
}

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

// ---- Recent files -------------------------------------------------------------------------
int RecentFiles::Size() {
  uint32_t n = 0;
  if (plat::SettingsKey(plat::HKEY_CURRENT_USER, std::string(kProfile) + "\\Settings").ReadInt("Recent Files", n) !=
      plat::SettingsResult::Ok)
    n = 4;
  return n > 16 ? 16 : static_cast<int>(n);
}

QStringList RecentFiles::Read() {
  const plat::SettingsKey key(plat::HKEY_CURRENT_USER, std::string(kProfile) + "\\Recent File List");
  QStringList list;
  for (int i = 1; i <= Size(); ++i) {
    std::string s;
    if (key.ReadString("File" + std::to_string(i), s) == plat::SettingsResult::Ok && !s.empty())
      list << QString::fromStdString(plat::Cp1252ToUtf8(s));
  }
  return list;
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
    if (i < list.size()) key.WriteString(name, plat::Utf8ToCp1252(Local(list[i])));
    else key.DeleteValue(name);
  }
}

// ---- The document ---------------------------------------------------------------------------
CZanDoc::CZanDoc(CSplitterFrame* frame)
    : EditorDoc(frame), frame_(frame), model_(std::make_unique<ZanTotalModel>()) {
  model_->Name("NoName");
}

CZanDoc::~CZanDoc() {
  if (frame_) frame_->ClearModel();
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
}

void CZanDoc::FillTree() {
  if (frame_) frame_->FillTree();
}

bool CZanDoc::OnNewDocument() {
  DeleteContents();
  path_.clear();
  modified_ = false;
  if (frame_) {
    model_->ClearPackCalc();
    frame_->SetModel(model_.get(), true);
    frame_->ResetUndo({});
  }
  UpdateTitle();
  return true;
}

bool CZanDoc::OnOpenDocument(const QString& qpath) {
  const std::string path = Local(qpath);
  if (!CheckFileVersion(path, frame_)) return false;
  if (!std::ifstream(path, std::ios::binary)) {
    Error(frame_, QStringLiteral("Cannot open the file:\n%1").arg(qpath));
    return false;
  }
  DeleteContents();
  model_->Name(path.c_str());
  model_->ClearPackCalc();
  ModelFileInfo info{};
  ProbeFileFormat(path.c_str(), &info);
  bool xml;
  if (info.status == 2) xml = info.format == 1;
  else if (info.kind == 1 || info.kind == 2) xml = info.kind == 1;
  else xml = IsXmlModelExtension(fs::path(path).extension().c_str());
  int errors;
  {
    plat::ClassicLocale english;
    errors = xml ? model_->ReadXml() : model_->Read(true);
  }
  path_ = QFileInfo(qpath).absoluteFilePath();
  if (frame_) {
    frame_->SetModelPointer(model_.get());
    auto* project = frame_->GetProject();
    const std::string db = ResolveRelativePath(project->Database().c_str(), path);
    if (!db.empty()) project->Database(db.c_str());
    frame_->SetDatabasePath(QString::fromStdString(project->Database().c_str()));
    frame_->SetModel(model_.get(), true);
    frame_->ResetUndo(path);
  }
  SetModifiedFlag(true);  // the model was completed on opening
  RecentFiles::Add(path_);
  if (errors != 0 && frame_ && frame_->ErrorReports()) {
    const QString text = QStringLiteral("Found %1 errors. Continue anyway").arg(errors);
    if (!frame_->isVisible()) frame_->SetStatusText(text);
    else if (vui::MessageBox(frame_, text, QStringLiteral("Vexo"), plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
      return false;
  }
  return true;
}

bool CZanDoc::OnSaveDocument(const QString& qpath) {
  const std::string path = Local(QFileInfo(qpath).absoluteFilePath());
  RemoveUnusedObjects();
  if (frame_) {
    // The plan scale and grid of the frame go with the project.
    auto* project = frame_->GetProject();
    project->Scale(frame_->PlanScale());
    project->Grid(frame_->PlanGrid());
  }
  std::string why;
  const std::string written = WriteBeside(model_.get(), path, why);
  std::error_code ec;
  if (!written.empty()) {
    KeepBackup(path);
    fs::rename(written, path, ec);
    if (ec) {
      why = ec.message();
      fs::remove(written, ec);
    }
  }
  if (written.empty() || !why.empty()) {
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
      state.enabled = true;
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
    default:
      return false;
  }
}

}  // namespace vexo

#pragma once
// The project document: the one project model of the program, its file, the version gate in
// front of every open, saving through a new file renamed into place with the previous version
// kept as ".dbk", recover from an undo snapshot, and the recent-file list.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

#include "editor/editor_doc.h"
#include "vexoui/commands.h"

class ZanTotalModel;
class QWidget;

namespace vexo {

class CSplitterFrame;

// ".vexoxml", ".zanxml", ".xml" (any case); the extension with its dot.
bool IsXmlModelExtension(const char* extension);
// ".zanxml", ".xml", ".zan": saving under such a name writes a ".vexoxml" beside it.
bool IsOlderModelExtension(const char* extension);
// The version gate: false (after its message) for a file of a newer format, or one whose format
// information cannot be read and that the user does not want to open.
bool CheckFileVersion(const std::string& path, QWidget* owner);
// A project's database path resolved against the project file's folder; empty when it is
// empty or already absolute.
std::string ResolveRelativePath(const std::string& path, const std::string& project);
// The program's standard database when `recorded` (UTF-8) names it by its file name; empty else.
std::string StandardByName(const std::string& recorded);
// What a project saved at `project` records for the database file `used` (UTF-8): a path
// relative to the project's folder when the file lies in or below it, the standard database's
// name for the program's standard database, else the absolute path.
std::string RecordedDatabase(const std::string& used, const std::string& project);

// The recent-file list of the settings ("Recent File List", File1 ...).
class RecentFiles {
 public:
  static int Size();  // "Recent Files" of the settings, 4 when not set
  static QStringList Read();
  static void Add(const QString& path);
  static void Remove(const QString& path);
};

// A project file inserted into the open project: where, how large and how turned.
struct InsertRequest {
  QString path;
  double origin[3] = {0, 0, 0};
  double scale[3] = {1, 1, 1};  // each 0.01 to 10000
  double rotation = 0;          // degrees, -180 to 180
};
// What fills the request in place of the model editor's insert dialog (tests); false when
// cancelled. Null restores the dialog.
using InsertDialog = std::function<bool(QWidget* parent, InsertRequest& request)>;
void SetInsertDialog(InsertDialog dialog);

// Copies a file in blocks; false when either file cannot be opened or a write is short.
bool CopyFileBlocks(const std::string& source, const std::string& target);
// 0 for an empty path, 1 when the file exists, 2 when it does not.
int PathStatus(const std::string& path);

class CZanDoc : public EditorDoc, public vui::CommandTarget {
 public:
  explicit CZanDoc(CSplitterFrame* frame);
  ~CZanDoc() override;

  ZanTotalModel* model() const { return model_.get(); }
  const QString& path() const { return path_; }  // empty for a new project
  QString title() const;                          // "Untitled" or the file name
  bool isModified() const { return modified_; }
  void SetModifiedFlag(bool modified = true);

  bool OnNewDocument();
  // Opens a project, a backup or an undo snapshot; the open project stays as it was when the
  // version gate refuses the file or it cannot be read.
  bool OnOpenDocument(const QString& path);
  // Writes the project to `path`; false (after the message) leaves the document modified.
  bool OnSaveDocument(const QString& path);
  // Save under `path`, redirecting the older forms to ".vexoxml"; empty path: Save As.
  bool DoSave(const QString& path);
  bool OnFileSave() { return DoSave(path_); }
  bool OnFileSaveAs();
  void OnRecover();
  // Before the project is closed: "Save changes to ...?"; false when the user cancelled.
  bool SaveModified();
  void DeleteContents();
  // The model's message callback: read and write errors shown one by one while the setting
  // "Error" is on and the main window is shown, until the person chooses Cancel (again after
  // the next DeleteContents).
  static void StepMessage(const char* text);

  // 0 plan editor, 1 sun and shadow, 2 simulation: set by the frame's mode commands.
  void SetMode(int mode) { mode_ = mode; }
  int mode() const { return mode_; }

  // ---- The project's components database -------------------------------------------
  // True when the frame's database file exists; otherwise offers the database selection
  // (with `ask` false only until the user declined it once for this project).
  bool CheckDatabase(bool ask);
  bool SelectDatabase();
  // Takes `path` as the project's database and records it in the project.
  void UseDatabase(const QString& path);
  void OnDefaultDatabase();
  bool databaseDeclined() const { return declined_; }

  // ---- Copy, mail and insert -----------------------------------------------------------
  // Writes a copy of the project to `target` with its database beside it as
  // <title>.zandb: 1 when the database was copied, -1 when it is that file already (or there is
  // none), 0 when nothing could be written.
  int SaveCopyWithDatabase(const QString& target, const QString& title);
  void OnCopyProject();
  void OnMailProject();
  bool CanMail() const;
  // Reads a project file into the open one, its geometry scaled, turned and moved.
  bool InsertProject(const InsertRequest& request);
  void OnInsertProject();

  // ---- A new project from the wizard ---------------------------------------------------
  bool CreateFromWizard(const QString& name, const QString& folder, const QString& database, bool office,
                        bool dwelling);

  bool updateCommand(int id, vui::CommandState& state) override;
  bool runCommand(int id) override;

 protected:
  void FillTree() override;

 private:
  void SetPath(const QString& path);
  void UpdateTitle();

  CSplitterFrame* frame_;
  std::unique_ptr<ZanTotalModel> model_;
  QString path_;
  bool modified_ = false;
  bool declined_ = false;
  int mode_ = 0;
  QString mail_folder_;  // the copies handed to the mail program, removed with the document
};

}  // namespace vexo

#pragma once
// The project document: the one project model of the program, its file, the version gate in
// front of every open, saving through a new file renamed into place with the previous version
// kept as ".dbk", recover from an undo snapshot, and the recent-file list.
#include <QString>
#include <QStringList>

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

// The recent-file list of the settings ("Recent File List", File1 ...).
class RecentFiles {
 public:
  static int Size();  // "Recent Files" of the settings, 4 when not set
  static QStringList Read();
  static void Add(const QString& path);
};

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
};

}  // namespace vexo

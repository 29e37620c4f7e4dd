#pragma once
// The components database handle that every program holds, and the core of the database
// window behind it.
//
// The handle owns nothing but its window; the window owns the database object. The window
// half of the library registers a factory for its real window at start-up; without one
// (runners, tests) the handle makes a window core that is never shown, so every operation
// behaves as it does with a hidden window.
#include <memory>
#include <string>
#include <vector>

#include "koda/step.h"
#include "platform/messages.h"
#include "zandb5/api.h"

class CZanDB;
class ZanDB;

namespace zandb {
// Show commands of the database window.
enum ShowCommand : int { kHide = 0, kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3, kShow = 5 };

// Numbers of the window messages the window and its pages use, registered when the library
// is loaded.
struct Messages {
  unsigned layerOrderChanged;          // "VexoLayerOrderChanged"
  unsigned f1Help;                     // "RegVexoF1Help"
  unsigned selectedConstructionType;   // "VexoSelectedConstructionType"
  unsigned dragListDrop;               // "VexoDragListCtrlDrop"
  unsigned dragTreeDrop;               // "VexoDragTreeCtrlDrop"
};
ZANDB5_API const Messages& RegisteredMessages();
}  // namespace zandb

// Core of the database window: the database object, the list-stale flag, the read-only
// state and what the window shows. The window half derives from it.
class ZANDB5_API CZanDBDlg {
 public:
  explicit CZanDBDlg(plat::WindowHandle parent = 0);
  virtual ~CZanDBDlg();
  CZanDBDlg(const CZanDBDlg&) = delete;
  CZanDBDlg& operator=(const CZanDBDlg&) = delete;

  // Opens the file, binds the window to it and checks whether it can be written.
  virtual bool OpenDatabase(const std::string& path);
  virtual void ShowWindow(int cmd);
  virtual void BringToTop() {}
  // Selects the section (0 elements, 1 materials) and the group of `sfb`.
  virtual void SelectSection(int section, const char* sfb);
  virtual void EnableApply(bool on) { applyEnabled_ = on; }
  // The window's own close: final clean-up, the handles on it are cleared, the object goes.
  void DestroyWindow();

  CZanDB* Database() const { return bound_ ? db_.get() : nullptr; }
  plat::WindowHandle Parent() const { return parent_; }
  int ShowState() const { return show_; }
  bool ApplyEnabled() const { return applyEnabled_; }
  int Section() const { return section_; }
  const std::string& Group() const { return group_; }
  bool ReadOnly() const { return m_bReadOnly; }
  // "[path]", with " Read Only" when the file cannot be changed.
  std::string Title() const;

  bool m_bStale = true;  // the list must query again before it positions a cursor by index
  bool m_bReadOnly = false;

 protected:
  // Last work of the window half before the object is deleted (settings, private model).
  virtual void OnFinalRelease() {}

 private:
  friend class ZanDB;
  std::unique_ptr<CZanDB> db_;
  bool bound_ = false;
  plat::WindowHandle parent_;
  int show_ = zandb::kHide;
  bool applyEnabled_ = false;
  int section_ = 0;
  std::string group_;
  std::vector<ZanDB*> handles_;  // every handle that points at this window
};

// Makes the window for ZanDB::Setup; registered by the window half.
using ZanDBWindowFactory = CZanDBDlg* (*)(plat::WindowHandle parent);
ZANDB5_API void SetZanDBWindowFactory(ZanDBWindowFactory factory);

class ZANDB5_API ZanDB {
 public:
  // Second argument of Get: building elements 0..2, completion elements 0..1, materials 0..7.
  enum aspect : int {
    ThermalLayers = 0,
    MoistureLayers = 1,
    MaterialAmounts = 2,
    ConstructionMat = 0,
    MoistureMat = 1,
    EnvironmentMat = 2,
    GlazingMat = 3,
    FrameMat = 4,
    FinishMat = 5,
    PvMat = 6,
    PcmMat = 7,
  };

  ZanDB() = default;
  ~ZanDB();
  // A copy shares the window; every handle on a window is cleared when the window goes.
  ZanDB(const ZanDB& other);
  ZanDB& operator=(const ZanDB& other);

  // Opens the file in a new window shown with `showCmd`, or shows the existing window.
  void Setup(const std::string& path, plat::WindowHandle parent, int showCmd);
  void Close();
  void Show(int showCmd);
  void SetFocus(int section, const char* sfb);
  int IsOpen() const { return m_pDlg ? 1 : 0; }
  // The open database file, null when closed; valid until the window closes.
  const char* FileName() const;
  // Copies what the database knows of a building element or material into the model.
  STEPheader* Get(STEPheader* object, aspect a);
  // Appends "SfB - name" of the elements of an SfB group, tab-separated; the count added.
  int GetElements(const char* group, std::string& out);
  void EnableApply(bool on);
  int MoistureProperties() const;
  int PvProperties() const;
  int PcmProperties() const;
  int GlazingStProperties() const;
  int GlazingExProperties() const;

  CZanDBDlg* Window() const { return m_pDlg; }

 private:
  friend class CZanDBDlg;
  void Attach(CZanDBDlg* dlg);
  void Detach();
  CZanDBDlg* m_pDlg = nullptr;
};

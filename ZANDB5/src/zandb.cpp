/*
 * Pairs a database window (CZanDBDlg), which owns the opened CZanDB, with ZanDB handles that reach
 * the database through it. The window keeps a list of the handles attached to it, and its
 * destructor nulls each one, so closing the window leaves every handle closed. Copies of a handle
 * share one window; Close, and so the destructor of any copy, destroys that window for all of
 * them. Windows come from the factory when one is set, otherwise a plain CZanDBDlg is made.
 */
#include "zandb5/zandb.h"

#include <algorithm>

#include "zandb5/database.h"

namespace {

// Null means Setup creates a plain CZanDBDlg.
ZanDBWindowFactory g_factory = nullptr;

// Registered once, on the first call, and reused by every later caller.
const zandb::Messages& Registered() {
  static const zandb::Messages m = {
      plat::RegisterWindowMessage("VexoLayerOrderChanged"),
      plat::RegisterWindowMessage("RegVexoF1Help"),
      plat::RegisterWindowMessage("VexoSelectedConstructionType"),
      plat::RegisterWindowMessage("VexoDragListCtrlDrop"),
      plat::RegisterWindowMessage("VexoDragTreeCtrlDrop"),
  };
  return m;
}

// The numbers are taken when the library is loaded, as the window half expects them.
[[maybe_unused]] const zandb::Messages& g_loaded = Registered();

}  // namespace

const zandb::Messages& zandb::RegisteredMessages() { return Registered(); }

// Passing nullptr restores the plain window.
void SetZanDBWindowFactory(ZanDBWindowFactory factory) { g_factory = factory; }

// ---- Window core ----------------------------------------------------------------------
CZanDBDlg::CZanDBDlg(plat::WindowHandle parent) : db_(std::make_unique<CZanDB>()), parent_(parent) {}

CZanDBDlg::~CZanDBDlg() {
  for (ZanDB* h : handles_) h->m_pDlg = nullptr;
}

// On failure nothing changes. On success the window is bound, takes the database's read-only flag
// and is marked stale.
bool CZanDBDlg::OpenDatabase(const std::string& path) {
  if (!db_->Open(path)) return false;
  bound_ = true;
  m_bReadOnly = db_->ReadOnly();
  m_bStale = true;
  return true;
}

// Only records the command; ShowState reports it.
void CZanDBDlg::ShowWindow(int cmd) { show_ = cmd; }

// A null sfb is stored as an empty group.
void CZanDBDlg::SelectSection(int section, const char* sfb) {
  section_ = section;
  group_ = sfb ? sfb : "";
  m_bStale = true;
}

// "[path]" with " Read Only" appended when the database is read-only; the path part is empty
// without a database.
std::string CZanDBDlg::Title() const {
  std::string t = "[" + (db_ ? db_->m_strDatabase : std::string()) + "]";
  if (m_bReadOnly) t += " Read Only";
  return t;
}

void CZanDBDlg::DestroyWindow() {
  // OnFinalRelease runs before the delete; the window must not be used after this call.
  OnFinalRelease();
  delete this;  // the destructor clears every handle on this window
}

// ---- Handle ---------------------------------------------------------------------------
ZanDB::~ZanDB() { Close(); }

// The copy attaches to the same window and is added to its handle list.
ZanDB::ZanDB(const ZanDB& other) { Attach(other.m_pDlg); }

ZanDB& ZanDB::operator=(const ZanDB& other) {
  // Assigning a handle already on the same window changes nothing.
  if (this != &other && m_pDlg != other.m_pDlg) {
    Detach();
    Attach(other.m_pDlg);
  }
  return *this;
}

// Registering the handle lets the window null it when destroyed.
void ZanDB::Attach(CZanDBDlg* dlg) {
  m_pDlg = dlg;
  if (dlg) dlg->handles_.push_back(this);
}

void ZanDB::Detach() {
  if (!m_pDlg) return;
  auto& hs = m_pDlg->handles_;
  hs.erase(std::remove(hs.begin(), hs.end(), this), hs.end());
  m_pDlg = nullptr;
}

// An attached handle only shows and raises its window; the path and show command are ignored.
// Attach comes before OpenDatabase, so DestroyWindow after a failed open also clears this handle.
void ZanDB::Setup(const std::string& path, plat::WindowHandle parent, int showCmd) {
  if (m_pDlg) {
    m_pDlg->ShowWindow(zandb::kShowNormal);
    m_pDlg->BringToTop();
    return;
  }
  CZanDBDlg* dlg = g_factory ? g_factory(parent) : nullptr;
  if (!dlg) dlg = new CZanDBDlg(parent);
  Attach(dlg);
  if (!dlg->OpenDatabase(path)) {
    dlg->DestroyWindow();
    return;
  }
  dlg->ShowWindow(showCmd);
}

void ZanDB::Close() {
  if (m_pDlg) m_pDlg->DestroyWindow();
}

void ZanDB::Show(int showCmd) {
  if (m_pDlg) m_pDlg->ShowWindow(showCmd);
}

void ZanDB::SetFocus(int section, const char* sfb) {
  if (!m_pDlg) return;
  m_pDlg->SelectSection(section, sfb);
  m_pDlg->ShowWindow(zandb::kShowNormal);
  m_pDlg->BringToTop();
}

// Null when no window or no database is attached.
const char* ZanDB::FileName() const {
  CZanDB* db = m_pDlg ? m_pDlg->Database() : nullptr;
  return db ? db->m_strDatabase.c_str() : nullptr;
}

void ZanDB::EnableApply(bool on) {
  if (m_pDlg) m_pDlg->EnableApply(on);
}

int ZanDB::GetElements(const char* group, std::string& out) {
  CZanDB* db = m_pDlg ? m_pDlg->Database() : nullptr;
  if (!db) return 0;
  long number = 0;
  // The leading digits of group give the group number, capped like the other parsers: "27." gives
  // 27, "walls" gives group 0.
  for (const char* p = group ? group : ""; *p >= '0' && *p <= '9' && number < 100000000; ++p)
    number = number * 10 + (*p - '0');
  CBuildElemSet& set = db->m_BuildElemSet;
  if (!set.SelectGroup(static_cast<int>(number))) return 0;
  int n = 0;
  // Entries are appended to out as "sfb - name", tab-separated, after whatever out already held.
  for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
    if (n) out += '\t';
    out += set.GetText(CBuildElemSet::kSfb);
    out += " - ";
    out += set.GetText(CBuildElemSet::kName);
    ++n;
  }
  // The loop moved the shared cursor, so the set is moved past its rows and the window is marked
  // stale.
  set.m_nCurrent = set.RowCount();
  m_pDlg->m_bStale = true;
  return n;
}

// Each property query returns 1 when its table is open, 0 otherwise or without a window.
int ZanDB::MoistureProperties() const {
  CZanDB* db = m_pDlg ? m_pDlg->Database() : nullptr;
  return db && db->m_MoistMaterialSet.IsOpen() ? 1 : 0;
}
int ZanDB::PvProperties() const {
  CZanDB* db = m_pDlg ? m_pDlg->Database() : nullptr;
  return db && db->m_PvMaterialSet.IsOpen() ? 1 : 0;
}
int ZanDB::PcmProperties() const {
  CZanDB* db = m_pDlg ? m_pDlg->Database() : nullptr;
  return db && db->m_PcmLambdaSet.IsOpen() ? 1 : 0;
}
int ZanDB::GlazingStProperties() const {
  CZanDB* db = m_pDlg ? m_pDlg->Database() : nullptr;
  return db && db->m_GlazingMaterialStSet.IsOpen() ? 1 : 0;
}
int ZanDB::GlazingExProperties() const {
  CZanDB* db = m_pDlg ? m_pDlg->Database() : nullptr;
  return db && db->m_GlazingMatExSet.IsOpen() ? 1 : 0;
}

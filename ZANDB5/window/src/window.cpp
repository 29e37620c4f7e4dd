/*
 * Implements a Qt window for browsing a building component database. The window has a list of
 * records, a kind combo box that switches between elements and materials, and a section combo box.
 * Refresh queries the record set of the current kind and section. It fills the list with one row
 * per record, and stores a newly made model object in each row's item data. ShowSelection moves
 * that set's cursor to the selected row and builds a property tree from related sets. Expanded
 * flags, Show Amount and window size are read from the host profile at construction and written
 * back on release or resize. New, copy, edit and delete open edit sheets, while Apply and drag
 * hand a row's object over, leaving the row a fresh one.
 */
#include "zandb5ui/window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <clocale>
#include <cstdio>

#include "platform/settings.h"
#include "platform/text.h"
#include "vexoui/clock.h"
#include "vexoui/glyphs.h"
#include "vexoui/propertysheet.h"
#include "vexoui/questions.h"
#include "qtext.h"
#include "zandb5ui/sheet.h"
#include "zanmdl/entities.h"

namespace zandb {

namespace {
// Created by InstallWindow with the given application name, or by HostProfile with a default one
// on first use; shared by every window.
std::unique_ptr<plat::Profile> g_profile;
// Mirrors the Show Amount check box; written to the profile in OnFinalRelease.
bool g_showAmount = false;
// When set, RunDialog passes each dialog to it instead of calling exec.
std::function<int(QDialog&)> g_runner;
// Profile section holding the window's flags and saved size.
constexpr char kSettings[] = "StovaSettings";
// Settings of the property tree's expanded flags, by item data 1..9.
const char* const kFlagNames[10] = {nullptr,         "ConstItem",  "EnvItem",    "MatConstItem", "MatEnvItem",
                                    "MatGlaItem",    "MatFinItem", "MatFraItem", "MatPvItem",    "MatMoistItem"};


// Formats one tree line as "name=value" with %g; for example Lg("Lambda", 0.035) gives
// "Lambda=0.035".
QString Lg(const char* name, double v) { return QString::asprintf("%s=%g", name, v); }

// Handed to SetZanDBWindowFactory, so each window the factory makes is a CZanDBWindow tied to the
// given host.
CZanDBDlg* MakeWindow(plat::WindowHandle host) { return new CZanDBWindow(host); }
}  // namespace

// Replaces any profile already made, so a reference returned by an earlier HostProfile call no
// longer refers to the live profile; call this before any window is created.
void InstallWindow(const std::string& application) {
  g_profile = std::make_unique<plat::Profile>("Kelvara", application);
  SetZanDBWindowFactory(&MakeWindow);
}

// Falls back to the "ZanView" application name when InstallWindow has not run.
plat::Profile& HostProfile() {
  if (!g_profile) g_profile = std::make_unique<plat::Profile>("Kelvara", "ZanView");
  return *g_profile;
}

bool ShowAmount() { return g_showAmount; }
void SetShowAmount(bool on) { g_showAmount = on; }

void CZanDBWindow::SetSheetRunner(std::function<int(QDialog&)> runner) { g_runner = std::move(runner); }
// Routes every modal dialog of this window through the runner when one is installed, otherwise
// runs it modally.
int CZanDBWindow::RunDialog(QDialog& dialog) { return g_runner ? g_runner(dialog) : dialog.exec(); }

// Row 0 holds the element sections, whose leading number is parsed by Refresh (for example "23.
// Floors" gives group 23). Row 1 holds the material sections, whose first character is the key.
// Only the first kSectionCount[kind] entries of each row are used.
const char* const CZanDBWindow::kSections[2][23] = {
    {"21. External walls", "22. Internal walls", "23. Floors", "24. Internal floors", "27. Roofs",
     "31. External windoors", "32. Internal windoors"},
    {"a. Glazing units", "b. Frames", "c. Panels", "e. Natural stone", "f. Precast elements", "g. Brick, clay",
     "h. Metals", "i. Wood", "j. Organic materials", "k. Soil materials", "m. Inorganic materials",
     "n. Rubber, plastics etc.", "o. Glass materials", "p. Aggregates, loose fills", "s. Bituminous materials",
     "v. Permeable materials", "0. Metallics", "1. Paints", "2. Wood surfaces", "3. Stone surfaces",
     "4. Glass surfaces", "5. Coatings", "9. Pv materials"}};
// Number of filled entries in each row of kSections; loops over sections must stop here, since row
// 0 has empty slots after index 6.
const int CZanDBWindow::kSectionCount[2] = {7, 23};

// ---- Construction ---------------------------------------------------------------------
CZanDBWindow::CZanDBWindow(plat::WindowHandle host)
    : QDialog(nullptr), CZanDBDlg(host), host_(host) {
  setWindowTitle("Stova Building Component Database");
  setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setWindowIcon(vui::GlyphIcon("database"));
  setObjectName("zandbWindow");
  setAttribute(Qt::WA_QuitOnClose, false);  // the host's frame ends the program, not this window
  // Makes each command button; auto-default is off so pressing Enter in the window does not
  // trigger a button.
  auto button = [this](const char* text, const char* name, const char* tip) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setAutoDefault(false);
    return b;
  };
  about_ = button("About", "about", "About Stova");
  new_ = button("New", "new", "Create a new element in the data base");
  copy_ = button("Copy", "copy", "Make a copy of the selected element");
  edit_ = button("Edit", "edit", "Edit the selected element");
  delete_ = button("Delete", "delete", "Delete the selected element");
  apply_ = button("Apply", "apply", "");
  keepOnTop_ = new QCheckBox("Keep on top", this);
  keepOnTop_->setObjectName("keepOnTop");
  keepOnTop_->setToolTip("Check to keep this dialog in front");
  showAmount_ = new QCheckBox("Show Amount", this);
  showAmount_->setObjectName("showAmount");
  showAmount_->setToolTip("Check to view material amount");
  auto* icon = new QLabel(this);
  icon->setPixmap(vui::GlyphIcon("database").pixmap(32, 32));

  group_ = new QGroupBox(this);
  list_ = new CDragListCtrl(group_);
  list_->setObjectName("list");
  kindCombo_ = new QComboBox(group_);
  kindCombo_->setObjectName("kind");
  kindCombo_->addItems({"BuildingElement", "BuildingMaterial"});
  kindCombo_->setToolTip("Select which aspect to view");
  sectionCombo_ = new QComboBox(group_);
  sectionCombo_->setObjectName("section");
  sectionCombo_->setToolTip("Select which section to view");
  // 23 is the larger section count, so the material sections all show without scrolling.
  sectionCombo_->setMaxVisibleItems(23);
  tree_ = new QTreeWidget(group_);
  tree_->setObjectName("properties");
  tree_->setHeaderHidden(true);

  auto* left = new QVBoxLayout;
  left->addWidget(icon);
  for (QWidget* w : {static_cast<QWidget*>(about_), static_cast<QWidget*>(new_), static_cast<QWidget*>(copy_),
                     static_cast<QWidget*>(edit_), static_cast<QWidget*>(delete_)})
    left->addWidget(w);
  left->addSpacing(8);
  left->addWidget(apply_);
  left->addStretch(1);
  left->addWidget(keepOnTop_);
  left->addWidget(showAmount_);
  auto* right = new QVBoxLayout;
  right->addWidget(kindCombo_);
  right->addWidget(sectionCombo_);
  right->addWidget(tree_, 1);
  // The list and the right-hand column share what the window gains.
  auto* inner = new QHBoxLayout(group_);
  inner->addWidget(list_, 1);
  inner->addLayout(right, 1);
  auto* outer = new QHBoxLayout(this);
  outer->addLayout(left);
  outer->addWidget(group_, 1);

  // First initialisation: the private model (the current model stays), settings, columns.
  STEPmodel* current = CurrentModel();
  // The current model is saved before and restored after the private model is made, so the global
  // current model is the same one after construction.
  model_ = std::make_unique<Comp2Model>(nullptr);
  CurrentModel(current);
  const plat::Profile& p = HostProfile();
  // Flag 0 is never read or written; indexes 1 to 9 match kFlagNames and the item data set on the
  // tree's section nodes.
  for (int i = 1; i <= 9; ++i) expanded_[i] = p.GetProfileInt(kSettings, kFlagNames[i], 0) != 0;
  g_showAmount = p.GetProfileInt(kSettings, "ShowAmount", 0) != 0;
  showAmount_->setChecked(g_showAmount);
  list_->setColumnCount(2);
  list_->setHeaderLabels({"Sfb", "Id"});
  // Rows can be dragged out but not dropped back on the list; the drop target takes ownership of
  // the row's object through TakeRowObject.
  list_->dragEnabled = true;
  list_->dropOnSelf = false;
  list_->takeObject = [this](int row) { return TakeRowObject(row); };
  // The default size applies unless the profile holds a positive width and height from an earlier
  // saveSize.
  resize(640, 320);
  list_->setColumnWidth(0, 80);
  const int cx = static_cast<int>(p.GetProfileInt(kSettings, "cx", 0));
  const int cy = static_cast<int>(p.GetProfileInt(kSettings, "cy", 0));
  if (cx > 0 && cy > 0) resize(cx, cy);

  connect(kindCombo_, &QComboBox::activated, this, &CZanDBWindow::OnKindChanged);
  connect(sectionCombo_, &QComboBox::activated, this, &CZanDBWindow::OnSectionChanged);
  // Ignores a cleared selection, changes made while busy_ is set (Refresh and ShowSelection set
  // the current item themselves) and reselection of the same row.
  connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    const int index = item ? list_->indexOfTopLevelItem(item) : -1;
    if (index < 0 || busy_ || index == selected_) return;
    selected_ = index;
    ShowSelection();
  });
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  // A right click in the list opens the edit sheet instead of a menu, unless the database is
  // read-only.
  connect(list_, &QWidget::customContextMenuRequested, this, [this] {
    if (!m_bReadOnly) OnEdit();
  });
  // Only child items carry a flag: the top-level record item has no parent and maps to 0. Changes
  // while busy_ is set come from rebuilding the tree and do not overwrite the remembered state.
  auto flag = [this](QTreeWidgetItem* item, bool on) {
    const int f = item && item->parent() ? item->data(0, Qt::UserRole).toInt() : 0;
    if (f >= 1 && f <= 9 && !busy_) expanded_[f] = on;
  };
  connect(tree_, &QTreeWidget::itemExpanded, this, [flag](QTreeWidgetItem* i) { flag(i, true); });
  connect(tree_, &QTreeWidget::itemCollapsed, this, [flag](QTreeWidgetItem* i) { flag(i, false); });
  connect(new_, &QPushButton::clicked, this, &CZanDBWindow::OnNew);
  connect(copy_, &QPushButton::clicked, this, &CZanDBWindow::OnCopy);
  connect(edit_, &QPushButton::clicked, this, &CZanDBWindow::OnEdit);
  connect(delete_, &QPushButton::clicked, this, &CZanDBWindow::OnDelete);
  connect(apply_, &QPushButton::clicked, this, &CZanDBWindow::OnApply);
  connect(keepOnTop_, &QCheckBox::toggled, this, &CZanDBWindow::OnKeepOnTop);
  // Only the global changes here; nothing is redrawn until the tree is rebuilt.
  connect(showAmount_, &QCheckBox::toggled, this, [](bool on) { g_showAmount = on; });
  connect(about_, &QPushButton::clicked, this, &CZanDBWindow::OnAbout);
  // Set last so that the resizes made during construction do not start the size-saving timer.
  initialised_ = true;
}

CZanDBWindow::~CZanDBWindow() {
  // A pending size timer is stopped, so its callback cannot run against a destroyed window.
  if (sizeTimer_) vui::AppClock().stop(sizeTimer_);
}

// Drops the private model and persists the expanded flags and Show Amount; the window size is
// stored separately by saveSize.
void CZanDBWindow::OnFinalRelease() {
  model_.reset();
  const plat::Profile& p = HostProfile();
  for (int i = 1; i <= 9; ++i) p.WriteProfileInt(kSettings, kFlagNames[i], expanded_[i] ? 1 : 0);
  p.WriteProfileInt(kSettings, "ShowAmount", g_showAmount ? 1 : 0);
}

void CZanDBWindow::closeEvent(QCloseEvent* event) {
  // The handle keeps the window: closing it only hides it.
  event->ignore();
  hide();
}

void CZanDBWindow::resizeEvent(QResizeEvent* event) {
  // Each resize restarts a 100 ms timer, so a drag that produces many resize events writes the
  // size once, after the last one.
  QDialog::resizeEvent(event);
  if (!initialised_) return;
  // The size is kept once the resizing has settled.
  if (sizeTimer_) vui::AppClock().stop(sizeTimer_);
  sizeTimer_ = vui::AppClock().start(100, [this] {
    sizeTimer_ = 0;
    saveSize();
  }, true);
}

void CZanDBWindow::saveSize() {
  // Minimized or maximized sizes are not saved, so the next start restores the last normal size.
  if (isMinimized() || isMaximized()) return;
  HostProfile().WriteProfileInt(kSettings, "cx", width());
  HostProfile().WriteProfileInt(kSettings, "cy", height());
}

bool CZanDBWindow::event(QEvent* e) {
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) {
    // F1 opens the element or material help page depending on the current kind, and the key is
    // consumed.
    vui::PostHelpRequest(kind_ == 0 ? "stova\\stova-be0.htm" : "stova\\stova-bm0.htm");
    return true;
  }
  return QDialog::event(e);
}

// ---- Opening and showing --------------------------------------------------------------
bool CZanDBWindow::OpenDatabase(const std::string& path) {
  // After the base class opens the file, the view resets to elements at their remembered section.
  // Apply stays disabled until EnableApply turns it on.
  if (!CZanDBDlg::OpenDatabase(path)) return false;
  setWindowTitle(Q(Title()));
  kind_ = 0;
  kindCombo_->setCurrentIndex(0);
  fillSections();
  apply_->setEnabled(false);
  updateButtons();
  Refresh();
  return true;
}

void CZanDBWindow::updateButtons() {
  // New needs only a writable database; Copy, Edit and Delete also need at least one row.
  const bool rows = list_->topLevelItemCount() > 0;
  new_->setEnabled(!m_bReadOnly);
  copy_->setEnabled(!m_bReadOnly && rows);
  edit_->setEnabled(!m_bReadOnly && rows);
  delete_->setEnabled(!m_bReadOnly && rows);
}

void CZanDBWindow::ShowWindow(int cmd) {
  // The base class sees the command first; the Qt window then follows it, with any unknown command
  // showing the window normally.
  CZanDBDlg::ShowWindow(cmd);
  switch (cmd) {
    case kHide: hide(); break;
    case kShowMinimized: showMinimized(); break;
    case kShowMaximized: showMaximized(); break;
    default: showNormal(); break;
  }
}

void CZanDBWindow::BringToTop() {
  raise();
  activateWindow();
}

// A null sfb becomes empty, which for elements gives an empty prefix, so the first section is
// selected.
void CZanDBWindow::SelectSection(int section, const char* sfb) { SelectEntry(section, sfb ? sfb : ""); }

void CZanDBWindow::EnableApply(bool on) {
  CZanDBDlg::EnableApply(on);
  apply_->setEnabled(on);
}

void CZanDBWindow::OnKeepOnTop(bool on) {
  // Unchecking also lowers the window behind others.
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (!on) lower();
  if (isHidden()) return;
  show();  // changing the flag hides a shown window
}

// ---- Kinds, sections, the list ---------------------------------------------------------
void CZanDBWindow::fillSections() {
  sectionCombo_->clear();
  // Only the kind's used sections are added, then the last section chosen for that kind is
  // restored. Setting the index programmatically does not emit activated, so callers refresh
  // themselves.
  for (int i = 0; i < kSectionCount[kind_]; ++i) sectionCombo_->addItem(kSections[kind_][i]);
  sectionCombo_->setCurrentIndex(remembered_[kind_]);
}

void CZanDBWindow::OnKindChanged(int kind) {
  // Values outside 0 and 1 are ignored. The combo box index is set here too, because SelectEntry
  // calls this without user interaction.
  if (kind < 0 || kind > 1) return;
  kind_ = kind;
  kindCombo_->setCurrentIndex(kind);
  fillSections();
  Refresh();
}

void CZanDBWindow::OnSectionChanged(int index) {
  // An index of -1 keeps the remembered section for the kind.
  if (index >= 0) remembered_[kind_] = index;
  Refresh();
}

// Derives a section prefix from sfb and selects the first section whose name starts with it,
// ignoring case. For elements, "21.5" gives "21.", "27" gives "27", and an id without a dot that
// is longer than 3 characters, or with its dot after position 3, selects nothing. For materials,
// "h12" gives "h." and matches "h. Metals". The kind switch happens even when no section matches.
void CZanDBWindow::SelectEntry(int kind, const std::string& sfb) {
  if (kind != kind_) OnKindChanged(kind);
  std::string prefix;
  bool any = true;
  if (kind == 0) {
    const size_t dot = sfb.find('.');
    if (dot == std::string::npos) prefix = sfb.size() <= 3 ? sfb : (any = false, "");
    else if (dot <= 3) prefix = sfb.substr(0, dot + 1);
    else any = false;
  } else {
    if (sfb.empty()) any = false;
    else prefix = sfb.substr(0, 1) + ".";
  }
  if (!any) return;
  for (int i = 0; i < kSectionCount[kind_]; ++i) {
    if (plat::EqualNoCase(std::string_view(kSections[kind_][i]).substr(0, prefix.size()), prefix)) {
      sectionCombo_->setCurrentIndex(i);
      // Remembered so Refresh selects the row with exactly this sfb, compared without case, or row
      // 0 if none has it.
      select_ = sfb;
      OnSectionChanged(i);
      return;
    }
  }
}

// Builds the object that a list row carries, with the private model made current during creation
// and the previous current model restored afterwards. An element whose sfb starts with '3' (the
// windoor sections) becomes a CompletionElement, any other a ConstructionElement. A material
// starting with '0' to '8' becomes a FinishMaterial, '9' a PvMaterial, and a letter a plain
// Material; for example "1.2" gives FinishMaterial.
STEPheader* CZanDBWindow::makeObject(const std::string& sfb, const std::string& name) {
  STEPmodel* current = CurrentModel();
  CurrentModel(model_.get());
  STEPheader* object = nullptr;
  const char c = sfb.empty() ? 0 : sfb[0];
  if (kind_ == 0) {
    BuildingElement* e = c == '3' ? static_cast<BuildingElement*>(new CompletionElement())
                                  : static_cast<BuildingElement*>(new ConstructionElement());
    e->Sfb(sfb.c_str());
    e->Name(name.c_str());
    object = e;
  } else {
    Material* m = c >= '0' && c <= '8' ? new FinishMaterial() : c == '9' ? new PvMaterial() : new Material();
    m->Sfb(sfb.c_str());
    m->Name(name.c_str());
    object = m;
  }
  CurrentModel(current);
  return object;
}

STEPheader* CZanDBWindow::RowObject(int row) const {
  QTreeWidgetItem* item = list_->topLevelItem(row);
  // The object pointer is stored as an integer in column 0's user data; rows without one give
  // null.
  return item ? reinterpret_cast<STEPheader*>(item->data(0, Qt::UserRole).value<qintptr>()) : nullptr;
}

STEPheader* CZanDBWindow::TakeRowObject(int row) {
  QTreeWidgetItem* item = list_->topLevelItem(row);
  // Returns null, and changes nothing, when the row does not exist or carries no object. Otherwise
  // the caller owns the returned object.
  STEPheader* object = RowObject(row);
  if (!item || !object) return nullptr;
  // The row gets a fresh object: the one handed over is the receiver's now.
  STEPheader* fresh = makeObject(S(item->text(0)), S(item->text(1)));
  item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<qintptr>(fresh)));
  return object;
}

// Clears m_bStale even when no database is open.
void CZanDBWindow::Refresh() {
  CZanDB* db = Database();
  m_bStale = false;
  if (!db) return;
  const std::string text = S(sectionCombo_->currentText());
  numbers_.Clear();
  CIndexedSet* set = nullptr;
  if (kind_ == 0) {
    // The element group is the section's leading number, for example 21 for "21. External walls";
    // materials are selected by the section text with its first byte as the key.
    numbers_.key = std::atoi(text.c_str());
    numbers_.kind = SfbNumberSet::kElements;
    db->m_BuildElemSet.SelectGroup(numbers_.key);
    set = &db->m_BuildElemSet;
  } else {
    numbers_.key = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
    numbers_.kind = SfbNumberSet::kMaterials;
    db->m_MaterialSet.Select(text, true);
    set = &db->m_MaterialSet;
  }
  // busy_ keeps the list's selection handler quiet while rows are removed and added.
  busy_ = true;
  list_->setUpdatesEnabled(false);
  list_->clear();
  // The list is cleared before the private model is emptied, so no row keeps a pointer into the
  // emptied model.
  model_->Delete();
  if (set->IsOpen()) {
    const int kSfb = 0;
    const int kName = kind_ == 0 ? static_cast<int>(CBuildElemSet::kName) : static_cast<int>(CMaterialSet::kName);
    for (set->MoveFirst(); !set->IsEOF(); set->MoveNext()) {
      const std::string& sfb = set->GetText(kSfb);
      const std::string& name = set->GetText(kName);
      if (kind_ == 0) numbers_.AddElement(sfb.c_str());
      else numbers_.AddMaterial(sfb.c_str());
      auto* item = new QTreeWidgetItem(list_, {Q(sfb), Q(name)});
      item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<qintptr>(makeObject(sfb, name))));
    }
    // Leaves the cursor position at the row count after the scan, a non-negative value, so
    // ShowSelection treats the cursor as this list's.
    set->m_nCurrent = set->RowCount();
  }
  list_->setUpdatesEnabled(true);
  busy_ = false;
  updateButtons();
  // An empty section clears the selection and the property tree.
  if (list_->topLevelItemCount() == 0) {
    selected_ = -1;
    tree_->clear();
    return;
  }
  int row = 0;
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    if (plat::EqualNoCase(S(list_->topLevelItem(i)->text(0)), select_)) {
      row = i;
      break;
    }
  selected_ = row;
  // The current item is set with busy_ on, so the handler does not run ShowSelection; the cursor
  // is moved and the tree built explicitly just after.
  busy_ = true;
  list_->setCurrentItem(list_->topLevelItem(row));
  list_->scrollToItem(list_->topLevelItem(row));
  busy_ = false;
  set->MoveToIndex(row);
  ShowSelection();
}

// Shows the selected row's record. The sfb is cut to 30 characters before being remembered.
void CZanDBWindow::ShowSelection() {
  CZanDB* db = Database();
  if (!db || selected_ < 0) return;
  QTreeWidgetItem* item = list_->topLevelItem(selected_);
  if (!item) return;
  const std::string sfb = S(item->text(0)).substr(0, 30);
  busy_ = true;
  CIndexedSet& set = kind_ == 0 ? static_cast<CIndexedSet&>(db->m_BuildElemSet) : db->m_MaterialSet;
  // busy_ is cleared first because Refresh sets and clears it itself; the rebuilt list then
  // reselects the row whose sfb was just remembered.
  if (m_bStale || set.m_nCurrent < 0) {
    // Somebody else moved the cursor: query again, keeping this row selected.
    select_ = sfb;
    busy_ = false;
    Refresh();
    return;
  }
  set.MoveToIndex(selected_);
  select_ = sfb;
  tree_->setUpdatesEnabled(false);
  tree_->clear();
  // The tree stays empty when the cursor is before the first or after the last record.
  if (!set.IsEOF() && !set.IsBOF()) {
    if (kind_ == 0) buildElementTree();
    else buildMaterialTree();
  }
  // Only the record's top-level item is expanded here; the section nodes below it follow the
  // remembered flags.
  if (tree_->topLevelItemCount()) tree_->topLevelItem(0)->setExpanded(true);
  tree_->setUpdatesEnabled(true);
  busy_ = false;
}

// Appends a one-column child line to a tree node and returns it, so nested lines can be added
// under it.
QTreeWidgetItem* CZanDBWindow::value(QTreeWidgetItem* parent, const QString& text) {
  return new QTreeWidgetItem(parent, {text});
}

// Builds the element tree from the element cursor, its layers and its material amounts. For
// windoors (sfb starting '3'), a layer's thickness field is labelled by the first letter of its
// material: 'a' LinTrCoeff, 'b' FrameThickness, 'c' Panel%, and others show nothing.
void CZanDBWindow::buildElementTree() {
  CZanDB& db = *Database();
  CBuildElemSet& el = db.m_BuildElemSet;
  const std::string sfb = el.GetText(CBuildElemSet::kSfb);
  const std::string unit = el.GetText(CBuildElemSet::kUnit);
  const double lifetime = el.GetDouble(CBuildElemSet::kLifetime);
  auto* root = new QTreeWidgetItem(tree_, {Q(el.GetText(CBuildElemSet::kName))});
  if (!unit.empty()) value(root, "Unit=" + Q(unit));
  if (lifetime != 0) value(root, Lg("Lifetime", lifetime));
  const bool windoor = !sfb.empty() && sfb[0] == '3';
  CLayerSet& layers = db.m_LayerSet;
  CMaterialSet& mats = db.m_MaterialSet;
  if (layers.SelectPartOf(sfb)) {
    struct L {
      std::string madeOf;
      double thickness, resistance;
    };
    std::vector<L> rows;
    // All layer rows are copied before other sets are queried; the layer cursor is then left at
    // its row count.
    for (layers.MoveFirst(); !layers.IsEOF(); layers.MoveNext())
      rows.push_back({layers.GetText(CLayerSet::kMadeOf), layers.GetDouble(CLayerSet::kThickness),
                      layers.GetDouble(CLayerSet::kResistance)});
    layers.m_nCurrent = layers.RowCount();
    auto* node = value(root, "MaterialLayers");
    // Data 1 links this node to expanded flag 1, so the expand and collapse handlers store its
    // state.
    node->setData(0, Qt::UserRole, 1);
    double total = 0, r = 0;
    for (const L& l : rows) {
      const bool found = mats.Select(l.madeOf, false);
      QString text = Q(l.madeOf);
      if (found) text += " - " + Q(mats.GetText(CMaterialSet::kName));
      auto* li = value(node, text);
      const char c = l.madeOf.empty() ? 0 : static_cast<char>(std::tolower(static_cast<unsigned char>(l.madeOf[0])));
      if (windoor) {
        const char* label = c == 'a' ? "LinTrCoeff" : c == 'b' ? "FrameThickness" : c == 'c' ? "Panel%" : nullptr;
        if (label) value(li, Lg(label, l.thickness));
      } else {
        value(li, Lg("Thickness", l.thickness));
        value(li, Lg("Resistance", l.resistance));
      }
      if (found) {
        const std::string mu = mats.GetText(CMaterialSet::kUnit);
        if (!mu.empty()) value(li, "Unit=" + Q(mu));
        value(li, Lg("Density", mats.GetDouble(CMaterialSet::kDensity)));
      }
      if (windoor) {
        if (c == 'a' && db.m_GlazingMaterialSet.FindMadeOf(l.madeOf)) {
          CGlazingMaterialSet& g = db.m_GlazingMaterialSet;
          value(li, Lg("SolarTransm", g.GetDouble(CGlazingMaterialSet::kA0)));
          value(li, Lg("LightTransm", g.GetDouble(CGlazingMaterialSet::kLinThermResist)));
          value(li, Lg("DiffuseTransm", g.GetDouble(CGlazingMaterialSet::kDiffuseTransm)));
          value(li, Lg("CntUvalue", g.GetDouble(CGlazingMaterialSet::kCntRValue)));
          if (db.m_GlazingMatExSet.IsOpen() && db.m_GlazingMatExSet.FindMadeOf(l.madeOf)) {
            CGlazingMatExSet& x = db.m_GlazingMatExSet;
            value(li, Lg("DirTransm", x.GetDouble(CGlazingMatExSet::kTau)));
            value(li, Lg("TotRefl", x.GetDouble(CGlazingMatExSet::kRefl)));
            value(li, Lg("TotAbsorp", x.GetDouble(CGlazingMatExSet::kAbsorp)));
            value(li, Lg("Refl2", x.GetDouble(CGlazingMatExSet::kRefl2)));
            value(li, Lg("Absorp2", x.GetDouble(CGlazingMatExSet::kAbsorp2)));
          }
        } else if ((c == 'b' || c == 'c') && db.m_FrameMaterialSet.FindMadeOf(l.madeOf)) {
          value(li, Lg("Uvalue", db.m_FrameMaterialSet.GetDouble(CFrameMaterialSet::kUValue)));
        }
      } else if (db.m_ConstMaterialSet.FindMadeOf(l.madeOf)) {
        const double lambda = db.m_ConstMaterialSet.GetDouble(CConstMaterialSet::kLambda);
        value(li, Lg("Cp", db.m_ConstMaterialSet.GetDouble(CConstMaterialSet::kCp)));
        value(li, Lg("Lambda", lambda));
        // R sums thickness over lambda for layers with a thermal row, plus any positive layer
        // resistance. For example, 0.2 m with lambda 0.8 gives 0.25, and a 0.13 resistance layer
        // makes R=0.38.
        if (lambda > 0) r += l.thickness / lambda;
      }
      total += l.thickness;
      if (l.resistance > 0) r += l.resistance;
    }
    // Totals are shown only for non-windoor elements with at least one layer.
    if (!windoor && !rows.empty()) {
      value(root, Lg("TotalThickness", total));
      value(root, QString::asprintf("R=%g m²K/W", r));
    }
    node->setExpanded(expanded_[1]);
  }
  CMaterialAmountSet& amounts = db.m_MaterialAmountSet;
  if (amounts.SelectPartOf(sfb)) {
    struct A {
      std::string madeOf, unit;
      double volume;
    };
    std::vector<A> rows;
    for (amounts.MoveFirst(); !amounts.IsEOF(); amounts.MoveNext())
      rows.push_back({amounts.GetText(CMaterialAmountSet::kMadeOf), amounts.GetText(CMaterialAmountSet::kUnit),
                      amounts.GetDouble(CMaterialAmountSet::kVolume)});
    amounts.m_nCurrent = amounts.RowCount();
    auto* node = value(root, "MaterialAmount");
    node->setData(0, Qt::UserRole, 2);
    for (const A& a : rows) {
      const bool found = mats.Select(a.madeOf, false);
      QString text = Q(a.madeOf);
      if (found) text += " - " + Q(mats.GetText(CMaterialSet::kName));
      auto* ai = value(node, text);
      // The volume uses the user's decimal point, unlike the %g lines, and is followed by the
      // amount's own unit.
      value(ai, "Volume=" + Q(FormatNumber(a.volume, plat::UserDecimalPoint())) + " " + Q(a.unit));
      if (found) {
        const std::string mu = mats.GetText(CMaterialSet::kUnit);
        if (!mu.empty()) value(ai, "Unit=" + Q(mu));
        value(ai, Lg("Density", mats.GetDouble(CMaterialSet::kDensity)));
      }
      if (db.m_EnvMaterialSet.FindMadeOf(a.madeOf)) {
        EnvRow e;
        e.Load(db.m_EnvMaterialSet);
        value(ai, Lg("GrossEnergy", e.grossEnergy));
        value(ai, Lg("Coal", e.coal));
        value(ai, Lg("Oil", e.oil));
        value(ai, Lg("NaturalGas", e.naturalGas));
        value(ai, Lg("co2", e.co2));
        value(ai, Lg("so2", e.so2));
        value(ai, Lg("nox", e.nox));
      }
    }
    node->setExpanded(expanded_[2]);
  }
  // Looking up layer materials moved the material cursor, so when the view switches to materials,
  // ShowSelection sees a negative position and refreshes.
  mats.m_nCurrent = -1;  // the material cursor is the list's no longer
}

// Builds the material tree from the material cursor. A section node is added for each related set
// holding a row for this sfb, and each node gets a flag from 3 to 9. The nodes are collected and
// their remembered expanded states are applied once all of them exist.
void CZanDBWindow::buildMaterialTree() {
  CZanDB& db = *Database();
  CMaterialSet& m = db.m_MaterialSet;
  const std::string sfb = m.GetText(CMaterialSet::kSfb);
  auto* root = new QTreeWidgetItem(tree_, {Q(m.GetText(CMaterialSet::kName))});
  const std::string unit = m.GetText(CMaterialSet::kUnit);
  if (!unit.empty()) value(root, "Unit=" + Q(unit));
  value(root, Lg("Density", m.GetDouble(CMaterialSet::kDensity)));
  // Adds a titled section node under the root, with its expand flag and one "name=value" line per
  // pair.
  auto node = [&](const char* title, int flag, std::initializer_list<std::pair<const char*, double>> values) {
    auto* n = value(root, title);
    n->setData(0, Qt::UserRole, flag);
    for (const auto& [name, v] : values) value(n, Lg(name, v));
    return n;
  };
  std::vector<std::pair<QTreeWidgetItem*, int>> nodes;
  if (db.m_ConstMaterialSet.FindMadeOf(sfb)) {
    ConstRow r;
    r.Load(db.m_ConstMaterialSet);
    nodes.push_back({node("Thermal", 3, {{"Cp", r.cp}, {"Lambda", r.lambda}}), 3});
  }
  if (db.m_MoistMaterialSet.IsOpen() && db.m_MoistMaterialSet.FindMadeOf(sfb)) {
    MoistRow r;
    r.Load(db.m_MoistMaterialSet);
    nodes.push_back({node("Moisture", 9,
                          {{"Freeze pnt", r.dtfreez}, {"Lambda", r.lambda}, {"Lambda Water", r.lambdauw},
                           {"Lambda Ice", r.lambdaui}, {"Lambda Temp", r.tclambda}, {"Moist Crit", r.ucr},
                           {"Moist Cap", r.ucap}, {"Moist Vac", r.uvac}}),
                     9});
  }
  if (db.m_EnvMaterialSet.FindMadeOf(sfb)) {
    EnvRow e;
    e.Load(db.m_EnvMaterialSet);
    nodes.push_back({node("Environment", 4,
                          {{"GrossEnergy", e.grossEnergy}, {"Coal", e.coal}, {"Oil", e.oil},
                           {"NaturalGas", e.naturalGas}, {"co2", e.co2}, {"so2", e.so2}, {"nox", e.nox}}),
                     4});
  }
  if (db.m_GlazingMaterialSet.FindMadeOf(sfb)) {
    GlazingRow g;
    g.Load(db.m_GlazingMaterialSet);
    auto* n = node("Glazing", 5,
                   {{"DiffuseTransm", g.diffuse}, {"LightTransm", g.light}, {"CntUvalue", g.centreU},
                    {"SolarTransm", g.a[0]}, {"a1", g.a[1]}, {"a2", g.a[2]}, {"a3", g.a[3]}});
    if (db.m_GlazingMatExSet.IsOpen() && db.m_GlazingMatExSet.FindMadeOf(sfb)) {
      GlazingExRow x;
      x.Load(db.m_GlazingMatExSet);
      for (const auto& [name, v] : std::initializer_list<std::pair<const char*, double>>{
               {"DirTransm", x.tau}, {"TotRefl", x.refl}, {"TotAbsorp", x.absorp}, {"Refl2", x.refl2},
               {"Absorp2", x.absorp2}})
        value(n, Lg(name, v));
    }
    // Zero rows, or a closed set, adds no line, since the count is also the condition.
    if (const int rows = db.m_GlazingMaterialStSet.IsOpen() ? db.m_GlazingMaterialStSet.CountRows(sfb) : 0)
      value(n, QString::asprintf("Transmittance table, rows=%d", rows));
    nodes.push_back({n, 5});
  }
  if (db.m_FrameMaterialSet.IsOpen() && db.m_FrameMaterialSet.FindMadeOf(sfb))
    nodes.push_back({node("Frame", 7, {{"UValue", db.m_FrameMaterialSet.GetDouble(CFrameMaterialSet::kUValue)}}), 7});
  if (db.m_PvMaterialSet.IsOpen() && db.m_PvMaterialSet.FindMadeOf(sfb)) {
    PvRow p;
    p.Load(db.m_PvMaterialSet);
    nodes.push_back({node("Pv panel", 8, {{"Efficiency", p.efficiency}, {"ShadEff", p.shadEff},
                                          {"PropShad", static_cast<double>(p.prop)}}),
                     8});
  }
  if (db.m_FinishMaterialSet.FindMadeOf(sfb)) {
    FinishRow f;
    f.Load(db.m_FinishMaterialSet);
    nodes.push_back({node("Finish", 6,
                          {{"Emissivity", f.emissivity}, {"SolarAbsorptance", f.solarAbsorptance},
                           {"Reflectance", f.reflectance}, {"Specularity", f.specularity},
                           {"Roughness", f.roughness}, {"RedFraction", f.red}, {"GreenFraction", f.green},
                           {"BlueFraction", f.blue}}),
                     6});
  }
  for (auto& [n, flag] : nodes) n->setExpanded(expanded_[flag]);
}

// Positions the material cursor on sfb and clears m_bStale; returns false when no database is open
// or no material matches.
bool CZanDBWindow::FindMaterial(const std::string& sfb) {
  CZanDB* db = Database();
  const bool found = db && db->m_MaterialSet.Select(sfb, false);
  m_bStale = false;
  return found;
}

// ---- Commands -------------------------------------------------------------------------
bool CZanDBWindow::updatable(int kind) {
  CZanDB& db = *Database();
  bool ok = kind == 0 ? db.m_LayerSet.CanUpdate() && db.m_MaterialAmountSet.CanUpdate() &&
                            db.m_BuildElemSet.CanUpdate()
                      : db.m_MaterialSet.CanUpdate() && db.m_ConstMaterialSet.CanUpdate() &&
                            db.m_EnvMaterialSet.CanUpdate() && db.m_GlazingMaterialSet.CanUpdate() &&
                            db.m_FinishMaterialSet.CanUpdate();
  if (!ok) plat::MessageBox(0, "Database can't be updated", "Information", plat::MB_OK | plat::MB_ICONERROR);
  return ok;
}

// Asks first, then checks that the sets are updatable, so declining costs no check. select_ is
// cleared so the refreshed list selects its first row.
void CZanDBWindow::OnDelete() {
  CZanDB* db = Database();
  if (!db || selected_ < 0 || m_bReadOnly) return;
  if (plat::MessageBox(0, "Delete current record", "Question", plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
    return;
  if (!updatable(kind_)) return;
  const std::string sfb = S(list_->topLevelItem(selected_)->text(0));
  std::string error;
  const bool ok = kind_ == 0 ? DeleteElement(*db, sfb, &error) : DeleteMaterial(*db, sfb, &error);
  if (!ok) plat::MessageBox(0, error, "Error", plat::MB_OK | plat::MB_ICONWARNING);
  select_.clear();
  Refresh();
}

void CZanDBWindow::OnApply() {
  if (selected_ < 0) return;
  // Ownership of the object passes to the host with the posted message; the row keeps a fresh copy
  // for the next Apply or drag.
  STEPheader* object = TakeRowObject(selected_);
  if (!object) return;
  // The registered message id is read once, on the first Apply.
  static const unsigned message = RegisteredMessages().selectedConstructionType;
  plat::PostMessage(host_, message, static_cast<plat::WParam>(kind_), reinterpret_cast<plat::LParam>(object));
}

void CZanDBWindow::OnNew() {
  if (!Database() || m_bReadOnly) return;
  // The sheet's title follows the kind; NewMaterial gets false here and true from OnCopy.
  CEditSheet sheet(kind_ == 0 ? "New BuildingElement" : "New Material", nullptr);
  if (kind_ == 0) NewElement(sheet);
  else NewMaterial(sheet, false);
}

void CZanDBWindow::OnCopy() {
  if (!Database() || m_bReadOnly || selected_ < 0) return;
  if (kind_ == 0) {
    // Elements are copied without an edit sheet being made here.
    CopyElement();
    return;
  }
  CEditSheet sheet("Copy", nullptr);
  NewMaterial(sheet, true);
}

void CZanDBWindow::OnEdit() {
  if (!Database() || m_bReadOnly || selected_ < 0) return;
  if (kind_ == 0) {
    CEditSheet sheet("Edit BuildingElement", nullptr);
    EditElement(sheet);
  } else {
    // The material cursor must be on the selected row before editing; if the material is not
    // found, nothing opens.
    if (!FindMaterial(S(list_->topLevelItem(selected_)->text(0)))) return;
    CEditSheet sheet("Edit Material", nullptr);
    EditMaterial(sheet, true);
  }
}

void CZanDBWindow::OnAbout() {
  // Run through RunDialog, so an installed runner also handles this dialog.
  CAboutZanDB about(Database(), this);
  RunDialog(about);
}

}  // namespace zandb

// Building element pages, the copy dialog, the About box and the window's edits.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/version.h"
#include "qtext.h"
#include "vexoui/controls.h"
#include "vexoui/dataexchange.h"
#include "zandb5ui/sheet.h"
#include "zandb5ui/window.h"

namespace zandb {

// ---- Element page -----------------------------------------------------------------------
CBuildingElementPage::CBuildingElementPage(CEditSheet& sheet, bool newElement)
    : CEditPage("BuildingElement", "stova\\stova_buildingelement.htm", sheet), new_(newElement) {
  // sfbTree_ sits beside a sorted list of existing elements. Picking in the tree fills the Sfb
  // field of a new element and lists that group (see SfbFocusIn).
  sfbTree_ = new CSfbTree(this);
  elements_ = new QTreeWidget(this);
  elements_->setObjectName("elementTree");
  elements_->setHeaderHidden(true);
  elements_->setSortingEnabled(true);
  elements_->sortByColumn(0, Qt::AscendingOrder);
  lifetime_ = numberField("lifetime");
  name_ = numberField("name");
  sfb_ = numberField("sfb", newElement);
  unit_ = numberField("unit");
  QVBoxLayout* v = nullptr;
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(header_);
  auto* form = new QFormLayout;
  outer->addLayout(form);
  form->addRow("Name", name_);
  form->addRow("Sfb", sfb_);
  form->addRow("Unit", unit_);
  form->addRow("Lifetime", lifetime_);
  auto* trees = new QHBoxLayout;
  outer->addLayout(trees, 1);
  trees->addWidget(sfbTree_, 1);
  trees->addWidget(elements_, 1);
  (void)v;
  sfbTree_->Fill(SfbBasicTable1());
  // The filter lets eventFilter see focus entering and leaving the Sfb field.
  sfb_->installEventFilter(this);
  // SfbFocusIn is called directly because setFocus on a field that already has focus sends no new
  // focus-in event.
  connect(sfbTree_, &CSfbTree::picked, this, [this] {
    sfb_->setFocus(Qt::OtherFocusReason);
    SfbFocusIn();
  });
}

// Pairs each field with its member of sheet_.element for updateData.
void CBuildingElementPage::exchange(vui::DataExchange& dx) {
  ElementRow& e = sheet_.element;
  dx.number(lifetime_, e.lifetime);
  dx.text(name_, e.name);
  dx.text(sfb_, e.sfb);
  dx.text(unit_, e.unit);
}

// Focus events are only watched, never consumed: the base filter still gets every event.
bool CBuildingElementPage::eventFilter(QObject* object, QEvent* event) {
  if (object == sfb_ && event->type() == QEvent::FocusIn) SfbFocusIn();
  if (object == sfb_ && event->type() == QEvent::FocusOut) SfbFocusOut();
  return CEditPage::eventFilter(object, event);
}

bool CBuildingElementPage::onSetActive() {
  header_->setText(Q(sheet_.element.name));
  updateData(false);
  CZanDB* db = sheet_.db;
  // A new element, or a sheet without a database, has no content to list.
  if (new_ || !db) return true;
  // The element's content as the sheet holds it (edits of the other pages included).
  elements_->clear();
  auto* layers = new QTreeWidgetItem({"Layers"});
  auto* amounts = new QTreeWidgetItem({"MaterialAmount"});
  // Sorting is switched off so the layers and amounts keep the order of the sheet's rows.
  elements_->setSortingEnabled(false);
  elements_->addTopLevelItems({layers, amounts});
  auto name = [db](const std::string& sfb) {
    return db->m_MaterialSet.Select(sfb, false) ? Q(db->m_MaterialSet.GetText(CMaterialSet::kName)) : QString("???");
  };
  for (const LayerRow& l : sheet_.rows.layers) new QTreeWidgetItem(layers, {name(l.madeOf)});
  for (const AmountRow& a : sheet_.rows.amounts) new QTreeWidgetItem(amounts, {name(a.madeOf)});
  // As after each use of the database's sets in this file, the owner window is flagged m_bStale.
  if (sheet_.m_pOwner) sheet_.m_pOwner->m_bStale = true;
  layers->setExpanded(true);
  amounts->setExpanded(true);
  return true;
}

void CBuildingElementPage::SfbFocusIn() {
  // Only a new element with an empty Sfb field takes the prefix picked in the tree; a typed text
  // or an empty prefix is left alone.
  if (!new_ || !sfb_->text().isEmpty() || sfbTree_->prefix().empty()) return;
  sfb_->setText(Q(sfbTree_->prefix()));
  listGroup(sfbTree_->prefix());
}

// Lists the database's elements under the prefix, grouped by the second number of their SfB text;
// an unmatched prefix leaves the list empty.
void CBuildingElementPage::listGroup(const std::string& prefix) {
  CBuildElemSet& set = sheet_.db->m_BuildElemSet;
  if (!set.SelectPrefix(prefix)) {
    elements_->clear();
    return;
  }
  elements_->clear();
  elements_->setSortingEnabled(true);
  auto* top = new QTreeWidgetItem(elements_, {Q(prefix)});
  for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
    const std::string sfb = set.GetText(CBuildElemSet::kSfb);
    const QString name = Q(set.GetText(CBuildElemSet::kName));
    // The SfB text is split at dots into up to three numbers, each part cut to 15 characters and
    // read with atoi. "21.03.07" gives 21, 3, 7 and lands as "07 - name" under group "03". "21.03"
    // yields only two numbers and is listed flat as "21.03 - name". A non-numeric part reads as 0.
    int n[3], count = 0;
    size_t start = 0;
    // start may equal the size after a trailing dot, giving an empty last part that reads as 0, so
    // "21.03." counts three numbers.
    while (count < 3 && start <= sfb.size()) {
      const size_t dot = sfb.find('.', start);
      const std::string part = sfb.substr(start, std::min<size_t>((dot == std::string::npos ? sfb.size() : dot) - start, 15));
      n[count++] = std::atoi(part.c_str());
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    if (count < 3) {
      new QTreeWidgetItem(top, {Q(sfb) + " - " + name});
      continue;
    }
    const QString sub = QString::asprintf("%02d", n[1]);
    QTreeWidgetItem* group = nullptr;
    // Groups are matched by their text among the top item's children, so each second number gets
    // one group; sorting then orders groups and rows by text.
    for (int i = 0; i < top->childCount() && !group; ++i)
      if (top->child(i)->text(0) == sub) group = top->child(i);
    if (!group) group = new QTreeWidgetItem(top, {sub});
    new QTreeWidgetItem(group, {QString::asprintf("%02d - ", n[2]) + name});
  }
  set.m_nCurrent = set.RowCount();
  if (sheet_.m_pOwner) sheet_.m_pOwner->m_bStale = true;
  top->setExpanded(true);
}

void CBuildingElementPage::SfbFocusOut() {
  // Only a new element's SfB is checked, and only when the sheet has a database.
  if (!new_ || !sheet_.db) return;
  updateData(true);
  // A text in use is taken out of the field without a word.
  if (!sheet_.element.sfb.empty() && sheet_.db->m_BuildElemSet.FindSfb(sheet_.element.sfb)) {
    sheet_.element.sfb.clear();
    sfb_->clear();
  }
  if (sheet_.m_pOwner) sheet_.m_pOwner->m_bStale = true;
}

// ---- Layer and amount pages -------------------------------------------------------------
namespace {
const char* const kWindoorGroups[] = {"a. Glazing units", "b. Frames", "c. Panels"};
const char* const kLayerGroups[] = {"e. Natural stone", "f. Precast elements", "g. Brick, clay", "h. Metals",
                                    "i. Wood", "j. Organic materials", "k. Soil materials", "m. Inorganic materials",
                                    "n. Rubber, plastics etc.", "o. Glass materials", "p. Aggregates, loose fills",
                                    "s. Bituminous materials", "v. Permeable materials"};
}  // namespace

CLayerPage::CLayerPage(CEditSheet& sheet, bool amounts)
    : CEditPage(amounts ? "MaterialAmount" : "ConstructionLayer",
                amounts ? "stova\\stova-be-materialamount.htm" : "stova\\stova-be-contructionlayer.htm", sheet),
      amounts_(amounts) {
  // A layer page for an element whose SfB starts with '3' edits window and door parts. Its groups,
  // help, column titles and hint change, and resistance is not edited.
  windoor_ = !amounts && !sheet.element.sfb.empty() && sheet.element.sfb[0] == '3';
  if (windoor_) setHelpTopic("stova\\stova-be-windoor.htm");
  hint_ = new vui::CStaticColor({}, this);
  hint_->setObjectName("hint");
  hint_->setWordWrap(true);
  list_ = new CDragLocalListCtrl(this);
  list_->setObjectName("rows");
  // The amount list cannot be dragged, so only layers are reordered.
  if (amounts) list_->setDragEnabled(false);
  group_ = new QComboBox(this);
  group_->setObjectName("group");
  material_ = new QComboBox(this);
  material_->setObjectName("material");
  madeOf_ = numberField("madeOf", false);
  thickness_ = numberField(amounts ? "volume" : "thickness");
  resistance_ = numberField("resistance");
  unit_ = numberField("unit");
  new_ = new QPushButton(amounts ? "New MaterialAmount" : "New Layer", this);
  new_->setObjectName("newRow");
  delete_ = new QPushButton("Delete", this);
  delete_->setObjectName("deleteRow");
  for (QPushButton* b : {new_, delete_}) b->setAutoDefault(false);

  auto* outer = new QVBoxLayout(this);
  outer->addWidget(header_);
  outer->addWidget(list_, 1);
  auto* h = new QHBoxLayout;
  outer->addLayout(h);
  auto* g = new QGroupBox(amounts ? "EnvironmentMaterial" : "ConstructionMaterial", this);
  auto* gf = new QFormLayout(g);
  gf->addRow("Type", group_);
  gf->addRow("Material", material_);
  gf->addRow("Sfb", madeOf_);
  h->addWidget(g, 1);
  auto* fields = new QFormLayout;
  h->addLayout(fields);
  if (amounts) {
    fields->addRow("Volume", thickness_);
    fields->addRow("Unit", unit_);
    resistance_->hide();
  } else {
    fields->addRow(windoor_ ? "LinTrCoeff/Width/Pct" : "Thickness, m", thickness_);
    fields->addRow("Resistance, m2K/W", resistance_);
    unit_->hide();
  }
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new_);
  buttons->addWidget(delete_);
  buttons->addStretch(1);
  outer->addLayout(buttons);
  if (!amounts) outer->addWidget(hint_);
  else hint_->hide();

  connect(new_, &QPushButton::clicked, this, &CLayerPage::OnNew);
  connect(delete_, &QPushButton::clicked, this, &CLayerPage::OnDelete);
  connect(group_, &QComboBox::activated, this, &CLayerPage::OnGroupChosen);
  connect(material_, &QComboBox::activated, this, &CLayerPage::OnMaterialChosen);
  connect(list_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    OnRowClicked(list_->indexOfTopLevelItem(item));
  });
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    OnRowDoubleClicked(list_->indexOfTopLevelItem(item));
  });
  connect(list_, &CDragLocalListCtrl::orderChanged, this, [this](int index) { OnRowClicked(index); });
  if (amounts)  // any change of the selected amount row shows that row
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
      if (item) OnRowClicked(list_->indexOfTopLevelItem(item));
    });
  // Typing in a value field updates the selected row's list text at once; SaveCurrent writes the
  // sheet row later. Nothing happens when no row is selected.
  auto edited = [this] {
    if (current_ < 0 || current_ >= rows_) return;
    updateData(true);
    writeListText();
  };
  connect(thickness_, &QLineEdit::textEdited, this, edited);
  connect(resistance_, &QLineEdit::textEdited, this, edited);
  connect(unit_, &QLineEdit::textEdited, this, edited);
}

// The number of rows in the vector this page edits, amounts or layers.
int CLayerPage::count() const {
  return static_cast<int>(amounts_ ? sheet_.rows.amounts.size() : sheet_.rows.layers.size());
}

void CLayerPage::onInitPage() {
  // The width is taken as at least 400. At 400, the amount columns get 198 and 99 (u = 100). The
  // layer columns get 149 and 99, or 149 and 199 for windows and doors (u = 50).
  const int w = std::max(list_->viewport()->width(), 400);
  list_->setColumnCount(3);
  if (amounts_) {
    const int u = w / 4;
    list_->setHeaderLabels({"Material", "Volume", "Unit"});
    list_->setColumnWidth(0, w - 2 * u - 2);
    list_->setColumnWidth(1, u - 1);
  } else {
    const int u = w / 8;
    list_->setHeaderLabels({"Material", windoor_ ? "LinTrCoeff/Width/Pct" : "Thickness, m",
                            windoor_ ? "" : "Resistance, m2K/W"});
    list_->setColumnWidth(0, w - 5 * u - 1);
    list_->setColumnWidth(1, windoor_ ? 4 * u - 1 : 2 * u - 1);
    if (windoor_) list_->setColumnHidden(2, true);
    hint_->setText(windoor_ ? "1. layer is glazing.\n2. layer is frame.\n3. layer is panel (optional)."
                            : "For a layer with no material associated, resistance is moisture resistance, "
                              "otherwise the resistance is heat resistance.\n\nThe first layer is facing side 1 of "
                              "the construction.");
  }
  CEditPage::onInitPage();
}

bool CLayerPage::onSetActive() {
  header_->setText(Q(sheet_.element.name));
  group_->clear();
  // Amount pages list the first 12 layer groups, which leaves out the last one.
  if (amounts_)
    for (int i = 0; i < 12; ++i) group_->addItem(kLayerGroups[i]);
  else if (windoor_)
    for (const char* g : kWindoorGroups) group_->addItem(g);
  else
    for (const char* g : kLayerGroups) group_->addItem(g);
  // Resistance is disabled for windows and doors, whose list also hides that column.
  resistance_->setEnabled(!windoor_);
  // Refilling selects the first row.
  FillList(0);
  return true;
}

bool CLayerPage::onKillActive() {
  // Layers go through SaveOrder, which also saves the current row and writes the list's order into
  // the sheet.
  if (amounts_) SaveCurrent();
  else SaveOrder();
  return true;
}

void CLayerPage::exchange(vui::DataExchange& dx) {
  // madeOf_ only shows madeOfText_. The value read back goes into a local copy and is dropped, so
  // the material changes only through the material combo (OnMaterialChosen).
  std::string made = madeOfText_;
  dx.text(madeOf_, made);
  dx.number(thickness_, thicknessValue_);
  // Amounts exchange the unit field and layers the resistance field; each page hides the other
  // field.
  if (amounts_) dx.text(unit_, unitText_);
  else dx.number(resistance_, resistanceValue_);
}

// The list row is found by its stored sheet index, not its position, since after a drag the two
// differ until SaveOrder renumbers them.
void CLayerPage::writeListText() {
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list_->topLevelItem(i);
    if (item->data(0, Qt::UserRole).toInt() != current_) continue;
    item->setText(1, Q(FormatNumber(thicknessValue_, plat::UserDecimalPoint())));
    item->setText(2, amounts_ ? Q(unitText_) : Q(FormatNumber(resistanceValue_, plat::UserDecimalPoint())));
  }
}

// The fields take the values of row `index` of the sheet's rows.
void CLayerPage::showRow(int index) {
  // index must be a valid position in the vector this page edits; no range is checked here.
  current_ = index;
  if (amounts_) {
    const AmountRow& a = sheet_.rows.amounts[static_cast<size_t>(index)];
    madeOfText_ = a.madeOf;
    thicknessValue_ = a.volume;
    unitText_ = a.unit;
  } else {
    const LayerRow& l = sheet_.rows.layers[static_cast<size_t>(index)];
    madeOfText_ = l.madeOf;
    thicknessValue_ = l.thickness;
    resistanceValue_ = l.resistance;
    order_ = l.order;
  }
}

void CLayerPage::FillList(int select) {
  // Rebuilds the list from the sheet's rows in vector order. Each item's UserRole holds its vector
  // index, which SaveOrder and the row handlers use to find the sheet row.
  CZanDB& db = *sheet_.db;
  list_->setUpdatesEnabled(false);
  list_->clear();
  const int n = count();
  // With no rows, the group and material combos are disabled.
  group_->setEnabled(n > 0);
  material_->setEnabled(n > 0);
  for (int index = 0; index < n; ++index) {
    std::string made;
    QStringList texts;
    if (amounts_) {
      const AmountRow& a = sheet_.rows.amounts[static_cast<size_t>(index)];
      made = a.madeOf;
      texts = {QString(), Q(FormatNumber(a.volume, plat::UserDecimalPoint())), Q(a.unit)};
    } else {
      const LayerRow& l = sheet_.rows.layers[static_cast<size_t>(index)];
      made = l.madeOf;
      texts = {QString(), Q(FormatNumber(l.thickness, plat::UserDecimalPoint())),
               Q(FormatNumber(l.resistance, plat::UserDecimalPoint()))};
    }
    // A madeOf with no material shows "?" or "(NoType)", the same texts OnNew gives new rows.
    texts[0] = db.m_MaterialSet.Select(made, false) ? Q(db.m_MaterialSet.GetText(CMaterialSet::kName))
                                                    : QString(amounts_ ? "?" : "(NoType)");
    auto* item = new QTreeWidgetItem(list_, texts);
    item->setData(0, Qt::UserRole, index);
  }
  if (sheet_.m_pOwner) sheet_.m_pOwner->m_bStale = true;
  if (select >= 0 && select < n) {
    showRow(select);
    if (QTreeWidgetItem* item = list_->topLevelItem(select)) {
      // Signals are blocked so that currentItemChanged does not call OnRowClicked, which would
      // save the fields into the row.
      const QSignalBlocker block(list_);
      list_->setCurrentItem(item);
    }
    // The material combo follows the first letter of the row's madeOf text.
    fillMaterials(madeOfText_.empty() ? 0 : madeOfText_[0]);
  } else {
    // A select out of range, which includes any select on an empty list, leaves no row current and
    // the fields blank.
    current_ = -1;
    madeOfText_.clear();
    thicknessValue_ = resistanceValue_ = 0;
    material_->clear();
  }
  list_->setUpdatesEnabled(true);
  updateData(false);
  // rows_ is set only after the refresh; the edit handler checks current_ against it.
  rows_ = n;
  delete_->setEnabled(rows_ > 0);
}

// Shows the group and materials for a class letter and selects the current row's material if it is
// listed. Group texts are compared by first letter without case; if several match, the last one
// stays selected.
void CLayerPage::fillMaterials(char letter) {
  // The group of the material's class is the one shown.
  for (int i = 0; i < group_->count(); ++i)
    if (plat::AsciiLower(S(group_->itemText(i))[0]) == plat::AsciiLower(letter)) group_->setCurrentIndex(i);
  CMaterialSet& m = sheet_.db->m_MaterialSet;
  if (!m.Select(std::string(1, letter), true)) {
    material_->clear();
    return;
  }
  material_->clear();
  int chosen = -1;
  // The first material whose SfB begins with madeOfText_, compared without case, is chosen. With
  // madeOfText_ "e1", an entry "e10" matches as well as "e1".
  for (m.MoveFirst(); !m.IsEOF(); m.MoveNext()) {
    const std::string sfb = m.GetText(CMaterialSet::kSfb);
    if (chosen < 0 && !madeOfText_.empty() && plat::EqualNoCase(sfb.substr(0, madeOfText_.size()), madeOfText_))
      chosen = material_->count();
    material_->addItem(Q(sfb + ". " + m.GetText(CMaterialSet::kName)));
  }
  m.m_nCurrent = m.RowCount();
  if (sheet_.m_pOwner) sheet_.m_pOwner->m_bStale = true;
  // With no match, the index is -1 and the combo shows no material; the fields are then shown
  // again.
  material_->setCurrentIndex(chosen);
  if (chosen < 0) updateData(false);
}

void CLayerPage::SaveCurrent() {
  // Nothing is saved without a valid current row, or when updateData(true) fails.
  if (current_ < 0 || current_ >= count()) return;
  if (!updateData(true)) return;
  if (amounts_) {
    AmountRow& a = sheet_.rows.amounts[static_cast<size_t>(current_)];
    a.volume = thicknessValue_;
    a.unit = unitText_;
    a.madeOf = madeOfText_;
  } else {
    LayerRow& l = sheet_.rows.layers[static_cast<size_t>(current_)];
    l.resistance = resistanceValue_;
    l.thickness = thicknessValue_;
    l.madeOf = madeOfText_;
    l.order = order_;
  }
}

// The layers take the order of the list's rows: [order] 0, 1, 2 ... from the top.
void CLayerPage::SaveOrder() {
  SaveCurrent();
  if (amounts_) return;
  std::vector<LayerRow>& layers = sheet_.rows.layers;
  std::vector<LayerRow> ordered;
  int current = -1;
  // The list may hold the rows in a dragged order. Stored indexes 2, 0, 1 give the vector [2, 0,
  // 1] renumbered 0, 1, 2, and a current_ of 0 becomes 1. Each item's UserRole is rewritten to its
  // new index.
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list_->topLevelItem(i);
    const int index = item->data(0, Qt::UserRole).toInt();
    if (index < 0 || index >= static_cast<int>(layers.size())) continue;
    ordered.push_back(layers[static_cast<size_t>(index)]);
    ordered.back().order = static_cast<int>(ordered.size()) - 1;
    if (index == current_) current = static_cast<int>(ordered.size()) - 1;
    item->setData(0, Qt::UserRole, static_cast<int>(ordered.size()) - 1);
  }
  if (ordered.size() != layers.size()) return;  // the list shows other rows: keep these
  layers = std::move(ordered);
  current_ = current;
  if (current_ >= 0) order_ = layers[static_cast<size_t>(current_)].order;
}

void CLayerPage::OnNew() {
  // The current row is saved before the vector grows. A new layer gets order rows_, the count
  // before the push, so it comes last.
  if (amounts_) {
    SaveCurrent();
    AmountRow a;
    a.madeOf = "?";
    sheet_.rows.amounts.push_back(a);
  } else {
    SaveOrder();
    LayerRow l;
    l.madeOf = "(NoType)";
    l.order = rows_;
    sheet_.rows.layers.push_back(l);
  }
  // The refill selects the first row, not the new one.
  FillList(0);
}

void CLayerPage::OnDelete() {
  if (plat::MessageBox(0, amounts_ ? "Delete current material amount" : "Delete current layer", "Question",
                       plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
    return;
  // SaveOrder first brings the vector into the list's order, so current_ names the row shown as
  // selected.
  if (!amounts_) SaveOrder();
  const int current = current_;
  if (current < 0 || current >= count()) return;
  if (amounts_) sheet_.rows.amounts.erase(sheet_.rows.amounts.begin() + current);
  else sheet_.rows.layers.erase(sheet_.rows.layers.begin() + current);
  current_ = -1;
  FillList(0);
}

// row is a list position. The row being left is saved first (fields, list text, sheet row); the
// clicked item's stored index then picks the sheet row to show.
void CLayerPage::OnRowClicked(int row) {
  QTreeWidgetItem* item = list_->topLevelItem(row);
  if (!item) return;
  if (current_ >= 0) {
    updateData(true);
    writeListText();
    SaveCurrent();
  }
  const int index = item->data(0, Qt::UserRole).toInt();
  if (index < 0 || index >= count()) return;
  showRow(index);
  fillMaterials(madeOfText_.empty() ? 0 : madeOfText_[0]);
  updateData(false);
}

// When the owner window finds the row's material, it is opened in a nested sheet. Afterwards the
// list is refilled at the same position so that changed names show.
void CLayerPage::OnRowDoubleClicked(int row) {
  OnRowClicked(row);
  CZanDBWindow* owner = sheet_.m_pOwner;
  if (!owner || !owner->FindMaterial(madeOfText_)) return;
  CEditSheet nested("Edit Material", &sheet_);
  owner->EditMaterial(nested, false);
  sheet_.raise();
  int shown = 0;
  // shown is the list position of the current row, or 0 if none matches. After SaveOrder,
  // positions and indexes agree, so FillList(shown) reselects that row.
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    if (list_->topLevelItem(i)->data(0, Qt::UserRole).toInt() == current_) shown = i;
  SaveOrder();
  FillList(shown);
}

void CLayerPage::OnGroupChosen(int index) {
  // The group's first letter picks the materials; "h. Metals" gives 'h'.
  const QString text = group_->itemText(index);
  if (!text.isEmpty()) fillMaterials(S(text)[0]);
}

void CLayerPage::OnMaterialChosen(int index) {
  std::string chosen = S(material_->itemText(index));
  // Combo texts read "sfb. name"; the SfB is cut at the first dot or space.
  chosen = chosen.substr(0, chosen.find_first_of(". "));
  // Choosing the row's own material changes nothing.
  if (plat::EqualNoCase(chosen, madeOfText_)) return;
  if (plat::MessageBox(0, "Change material", "Question", plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES) {
    // Declining puts the combo back on the row's material.
    fillMaterials(madeOfText_.empty() ? 0 : madeOfText_[0]);
    return;
  }
  const int remembered = current_;
  // Typed values are read in before madeOfText_ changes; then the fields are shown again and the
  // row is saved.
  updateData(true);
  madeOfText_ = chosen;
  updateData(false);
  SaveCurrent();
  // The row of this layer keeps its place in the list.
  int row = std::max(remembered, 0);
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    if (list_->topLevelItem(i)->data(0, Qt::UserRole).toInt() == remembered) row = i;
  // Once SaveOrder has put the vector in list order, the found position is also the row's index.
  SaveOrder();
  FillList(row);
}

// ---- Copy dialog and About box -------------------------------------------------------------
CNewSfbDlg::CNewSfbDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Copy BuildingElement");
  setObjectName("newSfb");
  from_ = new QLabel(this);
  from_->setObjectName("from");
  name_ = new QLabel(this);
  name_->setObjectName("sourceName");
  layers_ = new QCheckBox("MaterialLayers", this);
  layers_->setObjectName("copyLayers");
  amounts_ = new QCheckBox("MaterialAmount", this);
  amounts_->setObjectName("copyAmounts");
  sfb_ = new QLineEdit(this);
  sfb_->setObjectName("newSfbText");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* form = new QFormLayout(this);
  form->addRow("Copy from", from_);
  form->addRow("", name_);
  form->addRow("", layers_);
  form->addRow("", amounts_);
  form->addRow("Enter Unique SfB", sfb_);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CNewSfbDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CNewSfbDlg::reject);
}

// Shows the source and the proposed SfB. The check boxes start from copyLayers and copyAmounts as
// they stand, and newSfb holds the proposal until accept replaces it.
void CNewSfbDlg::Fill(const ElementRow& source, const std::string& proposal) {
  from_->setText(Q(source.sfb));
  name_->setText(Q(source.name));
  newSfb = proposal;
  sfb_->setText(Q(proposal));
  layers_->setChecked(copyLayers);
  amounts_->setChecked(copyAmounts);
}

void CNewSfbDlg::accept() {
  // The entered SfB is trimmed; it and the check box states are stored only on OK.
  newSfb = S(sfb_->text().trimmed());
  copyLayers = layers_->isChecked();
  copyAmounts = amounts_->isChecked();
  QDialog::accept();
}

CAboutZanDB::CAboutZanDB(CZanDB* db, QWidget* parent) : QDialog(parent) {
  setWindowTitle("About Stova");
  setObjectName("aboutStova");
  auto* v = new QVBoxLayout(this);
  v->addWidget(new QLabel(QString("Stova, Version %1").arg(plat::kVersionText), this));
  v->addWidget(new QLabel(plat::kMaker, this));
  auto* g = new QGroupBox("Additional Properties", this);
  auto* gv = new QVBoxLayout(g);
  // Each box is disabled and only shows whether an optional set is open; with no database, all
  // boxes are unchecked.
  auto box = [&](const char* text, const char* name, bool on) {
    auto* c = new QCheckBox(text, g);
    c->setObjectName(name);
    c->setChecked(on);
    c->setEnabled(false);
    gv->addWidget(c);
  };
  box("Moisture", "moisture", db && db->m_MoistMaterialSet.IsOpen());
  box("Pv Arrays", "pv", db && db->m_PvMaterialSet.IsOpen());
  box("Glazing Extra", "glazingEx", db && db->m_GlazingMatExSet.IsOpen());
  box("PCM", "pcm", db && db->m_PcmLambdaSet.IsOpen());
  box("Solar transmittance", "glazingSt", db && db->m_GlazingMaterialStSet.IsOpen());
  v->addWidget(g);
  auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  v->addWidget(ok);
  connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

// ---- The window's edits ---------------------------------------------------------------------
namespace {
void Report(const std::string& error) {
  // An empty text shows nothing.
  if (!error.empty()) plat::MessageBox(0, error, "Error", plat::MB_OK | plat::MB_ICONERROR);
}
std::string Proposal(SfbNumberSet& numbers) {
  // A null next number gives an empty SfB.
  const char* t = numbers.NextText();
  return t ? t : "";
}
}  // namespace

void CZanDBWindow::NewMaterial(CEditSheet& sheet, bool copy) {
  // Nothing happens unless updatable(1) allows it.
  CZanDB& db = *Database();
  if (!updatable(1)) return;
  sheet.db = &db;
  // The source is the first column of the selected list row, empty when nothing is selected.
  const std::string source = selected_ >= 0 ? S(list_->topLevelItem(selected_)->text(0)) : std::string();
  if (copy && db.m_MaterialSet.Select(source, false)) {
    sheet.mat.material.Load(db.m_MaterialSet);
    // Every aspect the source has is copied (its pages are not shown).
    auto load = [&](auto& set, auto& aspect) {
      if (set.IsOpen() && set.FindMadeOf(source)) aspect.row.Load(set);
    };
    load(db.m_ConstMaterialSet, sheet.mat.thermal);
    load(db.m_EnvMaterialSet, sheet.mat.environment);
    load(db.m_GlazingMaterialSet, sheet.mat.glazing);
    load(db.m_FrameMaterialSet, sheet.mat.frame);
    load(db.m_PvMaterialSet, sheet.mat.pv);
    load(db.m_FinishMaterialSet, sheet.mat.finish);
    load(db.m_MoistMaterialSet, sheet.mat.moisture);
  }
  sheet.mat.material.sfb = Proposal(numbers_);
  sheet.addPage(new CMaterialPage(sheet, true));
  // store captures this function's locals by reference, so it may only run while the RunDialog
  // below is running; write errors are shown through Report.
  sheet.store = [&] {
    std::string error;
    if (sheet.mat.material.sfb.empty()) return true;  // nothing to write
    const bool ok = WriteNewMaterial(db, sheet.mat, copy, source, &error);
    Report(error);
    return ok;
  };
  // The new material is selected only on OK and only with an SfB.
  if (RunDialog(sheet) == QDialog::Accepted && !sheet.mat.material.sfb.empty()) select_ = sheet.mat.material.sfb;
  Refresh();
  BringToTop();
}

void CZanDBWindow::EditMaterial(CEditSheet& sheet, bool raise) {
  CZanDB& db = *Database();
  if (!updatable(1)) return;
  sheet.db = &db;
  // The record the material set stands on is the one edited; with the set off either end, nothing
  // opens.
  if (db.m_MaterialSet.IsEOF() || db.m_MaterialSet.IsBOF()) return;
  AddMaterialPages(sheet);
  MaterialEdit& m = sheet.mat;
  // loadedMat keeps the values as read; WriteEditedMaterial gets it together with the edits, and
  // it is reread on a conflict.
  sheet.loadedMat = m;
  sheet.store = [&] {
    std::string error;
    bool conflict = false;
    const bool ok = WriteEditedMaterial(db, sheet.loadedMat, m, &error, &conflict);
    // The other change is read now: a second OK writes this sheet's values over it.
    if (conflict) RereadMaterial(db, sheet.loadedMat);
    Report(error);
    return ok;
  };
  // Only kind_ 1 refreshes and reselects; otherwise the window is just flagged m_bStale.
  if (RunDialog(sheet) == QDialog::Accepted && kind_ == 1) select_ = m.material.sfb;
  if (kind_ == 1) Refresh();
  else m_bStale = true;
  if (raise) BringToTop();
}

// Pages follow the aspects the material has. The PCM page needs a construction material and an
// open PCM set, and the extra glazing and grid pages come only with glazing.
void CZanDBWindow::AddMaterialPages(CEditSheet& sheet) {
  CZanDB& db = *Database();
  sheet.db = &db;
  sheet.mat.material.Load(db.m_MaterialSet);
  sheet.mat.LoadAspects(db, ShowAmount());
  MaterialEdit& m = sheet.mat;
  sheet.addPage(new CMaterialPage(sheet, false));
  if (m.thermal.shown) sheet.addPage(new CConstMaterialPage(sheet));
  if (EditKindOf(m.material.sfb) == EditKind::Construction && db.m_PcmLambdaSet.IsOpen()) sheet.addPage(new PcmPage(sheet));
  if (m.moisture.shown) sheet.addPage(new CMoistMaterialPage(sheet));
  if (m.glazing.shown) {
    sheet.addPage(new CGlazingMaterialPage(sheet));
    if (m.glazingEx.shown) sheet.addPage(new CGlazingMatExPage(sheet));
    sheet.addPage(new CGridPage(sheet));
  }
  if (m.frame.shown) sheet.addPage(new CFrameMaterialPage(sheet));
  if (m.finish.shown) sheet.addPage(new CFinishMaterialPage(sheet));
  if (m.pv.shown) sheet.addPage(new CPvMaterialPage(sheet));
  if (m.environment.shown) sheet.addPage(new CEnvMaterialPage(sheet));
}

void CZanDBWindow::NewElement(CEditSheet& sheet) {
  CZanDB& db = *Database();
  if (!updatable(0)) return;
  sheet.db = &db;
  sheet.m_pOwner = this;
  sheet.element.sfb = Proposal(numbers_);
  sheet.addPage(new CBuildingElementPage(sheet, true));
  sheet.store = [&] {
    if (sheet.element.sfb.empty()) return true;  // an element without an SfB text is not written
    std::string error;
    const bool ok = WriteNewElement(db, sheet.element, &error);
    Report(error);
    return ok;
  };
  // select_ takes the proposed or typed SfB whatever the dialog's result.
  RunDialog(sheet);
  select_ = sheet.element.sfb;
  Refresh();
  BringToTop();
}

void CZanDBWindow::EditElement(CEditSheet& sheet) {
  CZanDB& db = *Database();
  if (!updatable(0)) return;
  sheet.db = &db;
  sheet.m_pOwner = this;
  const std::string sfb = selected_ >= 0 ? S(list_->topLevelItem(selected_)->text(0)) : std::string();
  // AddElementPages loads from the element set's current record; nothing opens when the selected
  // SfB is not found.
  if (!db.m_BuildElemSet.FindSfb(sfb)) return;
  AddElementPages(sheet);
  // store captures locals by reference, as in NewMaterial.
  sheet.store = [&] {
    std::string error;
    bool conflict = false;
    const bool ok =
        WriteEditedElement(db, sheet.loadedElement, sheet.element, sheet.loadedRows, sheet.rows, &error, &conflict);
    // On a conflict, the other writer's element and rows are read in, so a second OK writes over
    // them.
    if (conflict) RereadElement(db, sheet.loadedElement, sheet.loadedRows, sheet.rows);
    Report(error);
    if (ok) return true;
    // A layer the runs would refuse is shown on its page.
    int layer = -1;
    // For a refusal, the first page that edits layers becomes active and selects the refused
    // layer; layer is its index in the sheet's rows.
    if (!conflict && !ElementRowsRefusal(sheet.loadedElement.sfb, sheet.loadedRows, sheet.rows, &layer).empty() &&
        layer >= 0)
      for (int i = 0; i < sheet.pageCount(); ++i)
        if (auto* page = dynamic_cast<CLayerPage*>(sheet.page(i)); page && !page->Amounts()) {
          if (sheet.setActivePage(i)) page->FillList(layer);
          break;
        }
    return false;
  };
  RunDialog(sheet);
  select_ = sheet.element.sfb;
  Refresh();
  BringToTop();
}

void CZanDBWindow::AddElementPages(CEditSheet& sheet) {
  CZanDB& db = *Database();
  sheet.db = &db;
  sheet.m_pOwner = this;
  // Element and rows are read from the element set's current record. The copies kept as
  // loadedElement and loadedRows go to WriteEditedElement along with the edits.
  sheet.element.Load(db.m_BuildElemSet);
  sheet.loadedElement = sheet.element;
  std::string error;
  // A failed row load is reported, and the pages still open with what was read.
  if (!sheet.rows.Load(db, sheet.element.sfb, &error)) Report(error);
  sheet.loadedRows = sheet.rows;
  m_bStale = true;
  sheet.addPage(new CBuildingElementPage(sheet, false));
  // An element without an SfB gets no layer or amount page.
  if (!sheet.element.sfb.empty()) {
    sheet.addPage(new CLayerPage(sheet, false));
    if (ShowAmount()) sheet.addPage(new CLayerPage(sheet, true));
  }
}

void CZanDBWindow::CopyElement() {
  CZanDB& db = *Database();
  const std::string source = selected_ >= 0 ? S(list_->topLevelItem(selected_)->text(0)) : std::string();
  // Only an element found by the selected SfB can be copied; its row fills the dialog.
  if (!db.m_BuildElemSet.FindSfb(source)) return;
  ElementRow row;
  row.Load(db.m_BuildElemSet);
  m_bStale = true;
  CNewSfbDlg dlg(this);
  dlg.Fill(row, Proposal(numbers_));
  if (RunDialog(dlg) != QDialog::Accepted) return;
  std::string error;
  // On failure, the source stays selected. On success, the copy is selected and opened at once in
  // an edit sheet, which EditElement finds through the list's selection.
  if (!zandb::CopyElement(db, source, dlg.newSfb, dlg.copyLayers, dlg.copyAmounts, &error)) {
    if (!error.empty()) plat::MessageBox(0, error, "Error", plat::MB_OK | plat::MB_ICONERROR);
    select_ = source;
    Refresh();
    return;
  }
  select_ = dlg.newSfb;
  Refresh();
  CEditSheet sheet("Edit BuildingElement", this);
  EditElement(sheet);
}

}  // namespace zandb

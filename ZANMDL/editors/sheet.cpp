/*
 * Builds the property sheet that edits one system: a component page, one page per control kind,
 * and the schedule, time-definition and day-profile pages. Each CEntityPage turns its PageSpec
 * table into a FieldForm, whose values pass from an entity into the page's members (show), into
 * the widgets (exchange on load), back into the members (exchange on save) and into the entity
 * through the sheet's ModelJournal (store). A page keeps its current entity and the list the
 * chooser offers, and it stores the current entity before it selects another, copies one or leaves
 * the page. CSystemSheet::Setup finds the current schedule before it creates the pages, because
 * the control pages take their current entity from that schedule. ControlCurve draws the CurvePlan
 * that a control page computes from its members.
 */
#include "sheet.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <cmath>

#include "pages.h"
#include "platform/text.h"
#include "vexoui/questions.h"

namespace zed {

// Names keep every character typed, in the form the property windows and the file forms share:
// Windows-1252 when each character has a byte there, else UTF-8.
QString Text(const char* modelText) {
  // A null pointer reads as an empty string, so an entity without an Id gets an empty name rather
  // than a crash.
  return QString::fromStdString(plat::Utf8FromPathText(modelText ? modelText : ""));
}
// A null entity gives an empty QString.
QString Name(const STEPheader* entity) { return entity ? Text(entity->Id()) : QString(); }
// The reverse of Text; used wherever a typed name is written back as an entity's Id.
std::string ModelText(const QString& text) { return plat::PathTextFromUtf8(text.toStdString()); }

// ---- Curves ---------------------------------------------------------------------------------

ControlCurve::ControlCurve(QWidget* parent) : view_(new QChartView(parent)) {
  view_->setObjectName("curve");
  view_->setMinimumSize(280, 180);
  view_->setRenderHint(QPainter::Antialiasing);
  // The series carry no names, so the legend is hidden, and narrow margins leave the space to the
  // curve.
  view_->chart()->legend()->hide();
  view_->chart()->setMargins(QMargins(2, 2, 2, 2));
}

void ControlCurve::draw(const CurvePlan& plan) {
  // Repaints are suspended while series and axes are rebuilt; both return paths turn them on
  // again, or the view would stop repainting.
  view_->setUpdatesEnabled(false);
  QChart* chart = view_->chart();
  // Nothing to draw: hide the view and remember it; hiddenForGood() reports this flag, and
  // DrawCurve then stops drawing unless the page sets curveReturns.
  if (!plan.draw) {
    view_->hide();
    hidden_ = true;
    view_->setUpdatesEnabled(true);
    return;
  }
  if (hidden_) {
    view_->show();
    hidden_ = false;
  }
  // removeAllSeries deletes the old series; removeAxis only hands an axis back to the caller, so
  // each old axis is deleted here to avoid collecting one pair per redraw.
  chart->removeAllSeries();
  for (QAbstractAxis* axis : chart->axes()) {
    chart->removeAxis(axis);
    delete axis;
  }
  auto* x = new QValueAxis;
  auto* y = new QValueAxis;
  x->setTitleText(plan.xTitle);
  y->setTitleText(plan.yTitle);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  double xmin = 0, xmax = 0;
  bool first = true;
  for (const CurveSeries& s : plan.series) {
    auto* line = new QLineSeries;
    // Four points per series, with outer points 2 units beyond x1 and x2; e.g. x1=18, a=100,
    // x2=22, b=0 with no rise gives (16,100), (18,100), (22,0), (24,0).
    line->append(s.x1 - 2, s.a + s.riseBefore);
    line->append(s.x1, s.a);
    line->append(s.x2, s.b);
    line->append(s.x2 + 2, s.b + s.riseAfter);
    chart->addSeries(line);
    line->attachAxis(x);
    line->attachAxis(y);
    // min/max because x1 may lie right of x2; the 2-unit margin matches the outer points.
    const double lo = std::min(s.x1, s.x2) - 2, hi = std::max(s.x1, s.x2) + 2;
    // The first series sets the range and later ones only widen it.
    xmin = first ? lo : std::min(xmin, lo);
    xmax = first ? hi : std::max(xmax, hi);
    first = false;
  }
  // A zero-width range, such as 0..0 when the plan has no series, is widened to one unit so the
  // axis stays valid.
  x->setRange(xmin, xmax == xmin ? xmin + 1 : xmax);
  x->applyNiceNumbers();
  // One unit of headroom each side, e.g. yLow=0.3 and yHigh=9.5 give -1..11, 12 divisions and 13
  // ticks, one per unit; ranges wider than 20 units keep the axis's default tick count.
  const double ylo = std::floor(plan.yLow) - 1, yhi = std::ceil(plan.yHigh) + 1;
  y->setRange(ylo, yhi);
  const int divisions = static_cast<int>(yhi - ylo);
  if (divisions >= 1 && divisions <= 20) y->setTickCount(divisions + 1);
  view_->setUpdatesEnabled(true);
  view_->update();
}

// Reads back the drawn points, one vector per line series in chart order.
std::vector<std::vector<QPointF>> ControlCurve::points() const {
  std::vector<std::vector<QPointF>> out;
  for (QAbstractSeries* s : view_->chart()->series())
    if (auto* line = qobject_cast<QLineSeries*>(s)) {
      const QList<QPointF> pts = line->points();
      out.emplace_back(pts.begin(), pts.end());
    }
  return out;
}

// The first vertical value axis gives the range; {0, 0} before any draw has added axes.
std::pair<double, double> ControlCurve::yRange() const {
  for (QAbstractAxis* a : view_->chart()->axes(Qt::Vertical))
    if (auto* v = qobject_cast<QValueAxis*>(a)) return {v->min(), v->max()};
  return {0, 0};
}

// ---- Fields ---------------------------------------------------------------------------------

FieldForm::FieldForm(std::vector<FieldSpec> fieldList, QWidget* owner)
    : fieldList_(std::move(fieldList)), owner_(owner), num_(fieldList_.size(), 0.0), text_(fieldList_.size()),
      ref_(fieldList_.size(), nullptr) {}

// When `column` holds no columns, fields go straight into it; otherwise it receives a row of
// columns, and `column` is replaced by the first of them.
void FieldForm::build(QBoxLayout* column) {
  QFormLayout* form = nullptr;
  // Together with the null form, this starting value makes the first field open a form.
  QString group = "\x01";
  // Fields in columns side by side, when a table asks for them.
  QHBoxLayout* columns = nullptr;
  if (std::any_of(fieldList_.begin(), fieldList_.end(), [](const FieldSpec& f) { return f.newColumn; })) {
    columns = new QHBoxLayout;
    column->addLayout(columns);
    column = new QVBoxLayout;
    columns->addLayout(column);
  }
  for (size_t i = 0; i < fieldList_.size(); ++i) {
    const FieldSpec& f = fieldList_[i];
    // A new column ends the previous one with a stretch, which keeps its fields at the top, and
    // resets the form so the next field opens a new form even within the same group.
    if (columns && f.newColumn && i > 0) {
      column->addStretch(1);
      column = new QVBoxLayout;
      columns->addLayout(column);
      form = nullptr;
    }
    // Consecutive fields of one group share a form; a group that comes back after another opens a
    // second box. An empty group gives a form without a frame.
    if (!form || f.group != group) {
      group = f.group;
      form = new QFormLayout;
      if (group.isEmpty()) {
        column->addLayout(form);
      } else {
        auto* box = new QGroupBox(group, owner_);
        box->setLayout(form);
        column->addWidget(box);
      }
    }
    QWidget* w = nullptr;
    QString rowLabel = f.label;
    switch (f.kind) {
      case FieldKind::Number:
      case FieldKind::Text: {
        auto* edit = new QLineEdit(owner_);
        edit->setMaximumWidth(f.kind == FieldKind::Number ? 110 : 260);
        w = edit;
        break;
      }
      case FieldKind::Check:
        // A check box carries its own text, so its row has no separate label.
        w = new QCheckBox(f.label, owner_);
        rowLabel.clear();
        break;
      case FieldKind::Choice:
      case FieldKind::Ref: {
        auto* combo = new QComboBox(owner_);
        // Ref combos start with the table's items; refillRefs later replaces them with entity
        // entries through setItems.
        combo->addItems(f.items);
        combo->setMaximumWidth(320);
        w = combo;
        break;
      }
    }
    // Unnamed fields are called "field<i>" (field 3 becomes "field3"); indexOf and fieldWidget
    // look widgets up by this name, and the label and unit take it with a suffix.
    w->setObjectName(f.name.isEmpty() ? QStringLiteral("field%1").arg(i) : f.name);
    // widgets_ and labels_ run parallel to fieldList_; labels_ holds null for a check box or a
    // field without a label.
    widgets_.push_back(w);
    QLabel* label = rowLabel.isEmpty() ? nullptr : new QLabel(rowLabel, owner_);
    if (label) label->setObjectName(w->objectName() + "Label");
    labels_.push_back(label);
    if (!f.unit.isEmpty()) {
      auto* row = new QHBoxLayout;
      row->addWidget(w);
      auto* unit = new QLabel(f.unit, owner_);
      unit->setObjectName(w->objectName() + "Unit");
      row->addWidget(unit);
      row->addStretch(1);
      if (label) form->addRow(label, row);
      else form->addRow(row);
    } else if (!label) {
      form->addRow(w);
    } else {
      form->addRow(label, w);
    }
    // The row just added is hidden, but its widget still takes part in exchange and store.
    if (f.hidden) form->setRowVisible(form->rowCount() - 1, false);
  }
  // The last column gets its stretch here, since no later field closes it.
  if (columns) column->addStretch(1);
}

// Linear search by objectName; with duplicate names the first wins, and -1 means no such field.
int FieldForm::indexOf(const QString& name) const {
  for (size_t i = 0; i < widgets_.size(); ++i)
    if (widgets_[i]->objectName() == name) return static_cast<int>(i);
  return -1;
}

// The entry of a reference list that holds `entity`, -1 for none.
static int IndexOfRef(const QComboBox* combo, const STEPheader* entity) {
  // Each entry's data holds the entity pointer as a quintptr, so the comparison is by identity; an
  // entity the list lacks gives -1, which clears the combo's selection.
  for (int k = 0; k < combo->count(); ++k)
    if (reinterpret_cast<STEPheader*>(combo->itemData(k).value<quintptr>()) == entity) return k;
  return -1;
}

// Field i must be a Choice or Ref field, since its widget is cast to a combo. The blocker keeps
// clear() and addItem() from emitting change signals to anything listening on the combo.
void FieldForm::setItems(size_t i, const std::vector<std::pair<QString, STEPheader*>>& items) {
  auto* combo = static_cast<QComboBox*>(widgets_[i]);
  const QSignalBlocker block(combo);
  combo->clear();
  for (auto& [text, entity] : items) combo->addItem(text, QVariant::fromValue(reinterpret_cast<quintptr>(entity)));
  // The list shows what the member holds, not its first entry (which a later read would take).
  combo->setCurrentIndex(IndexOfRef(combo, ref_[i]));
}

void FieldForm::exchange(vui::DataExchange& dx) {
  // Stops at the first field whose exchange leaves dx not ok, so later fields are not exchanged.
  for (size_t i = 0; i < fieldList_.size() && dx.ok(); ++i) {
    const FieldSpec& f = fieldList_[i];
    QWidget* w = widgets_[i];
    switch (f.kind) {
      case FieldKind::Number: {
        auto* edit = static_cast<QLineEdit*>(w);
        // On load with a `shown` conversion, the widget shows a converted copy, and num_[i] keeps
        // the value as the entity holds it.
        if (!dx.saving() && f.shown) {
          double v = f.shown(num_[i]);
          dx.number(edit, v);
        } else if (f.ranged) {
          dx.number(edit, num_[i], f.min, f.max);
        } else {
          dx.number(edit, num_[i]);
        }
        break;
      }
      case FieldKind::Text:
        dx.text(static_cast<QLineEdit*>(w), text_[i]);
        break;
      case FieldKind::Check: {
        // A check lives in the number slot as 0 or 1.
        bool b = num_[i] != 0;
        dx.check(static_cast<QCheckBox*>(w), b);
        num_[i] = b ? 1 : 0;
        break;
      }
      case FieldKind::Choice: {
        // A choice lives in the number slot as its item index.
        int c = static_cast<int>(num_[i]);
        dx.choice(static_cast<QComboBox*>(w), c);
        num_[i] = c;
        break;
      }
      case FieldKind::Ref: {
        auto* combo = static_cast<QComboBox*>(w);
        // Saving takes the entity behind the selected entry; with nothing selected the reference
        // becomes null.
        if (dx.saving()) {
          const int at = combo->currentIndex();
          ref_[i] = at < 0 ? nullptr : reinterpret_cast<STEPheader*>(combo->itemData(at).value<quintptr>());
        } else {
          // Loading selects the entry that holds the member's entity, or clears the selection if
          // the list lacks it.
          combo->setCurrentIndex(IndexOfRef(combo, ref_[i]));
        }
        break;
      }
    }
  }
}

// Number, Check and Choice fields all read through `get`. A field whose part the entity lacks
// keeps the member value it held before.
void FieldForm::show(STEPheader* entity) {
  for (size_t i = 0; i < fieldList_.size(); ++i) {
    const FieldSpec& f = fieldList_[i];
    if (f.present && !f.present(entity)) continue;
    if (f.kind == FieldKind::Text) text_[i] = f.getText(entity);
    else if (f.kind == FieldKind::Ref) ref_[i] = f.getRef(entity);
    else num_[i] = f.get(entity);
  }
}

// Skipped fields leave the entity's value untouched.
void FieldForm::store(STEPheader* entity, ModelJournal& j) {
  for (size_t i = 0; i < fieldList_.size(); ++i) {
    const FieldSpec& f = fieldList_[i];
    // A reference written when chosen is not written again: one the list cannot show stays.
    if ((f.atOnce && f.kind == FieldKind::Ref) || (f.present && !f.present(entity))) continue;
    if (f.kind == FieldKind::Text) f.setText(entity, text_[i], j);
    else if (f.kind == FieldKind::Ref) f.setRef(entity, ref_[i], j);
    else f.set(entity, num_[i], j);
  }
}

// Only fields with a default are reset; the others keep the member values of the entity shown
// before.
void FieldForm::defaults() {
  for (size_t i = 0; i < fieldList_.size(); ++i) {
    const FieldSpec& f = fieldList_[i];
    if (!f.hasDefault) continue;
    if (f.kind == FieldKind::Text) text_[i] = f.textDefault;
    else if (f.kind == FieldKind::Ref) ref_[i] = nullptr;  // a new entity refers to nothing
    else num_[i] = f.numDefault;
  }
}

// Copies from entity to entity through the getters and setters, not through the members, and only
// where both entities hold the part.
void FieldForm::copy(STEPheader* from, STEPheader* to, ModelJournal& j) {
  for (const FieldSpec& f : fieldList_) {
    if (!f.copied || (f.present && !(f.present(from) && f.present(to)))) continue;
    if (f.kind == FieldKind::Text) f.setText(to, f.getText(from), j);
    else if (f.kind == FieldKind::Ref) f.setRef(to, f.getRef(from), j);
    else f.set(to, f.get(from), j);
  }
}

// ---- Entity page ----------------------------------------------------------------------------

CEntityPage::CEntityPage(CSystemSheet* sheet, PageSpec sheetDef)
    : vui::PropertyPage(sheetDef.title), sheet_(sheet), pageDef_(std::move(sheetDef)), form_(pageDef_.fields, this) {
  // form_ is built from pageDef_.fields, not from the moved-from sheetDef; this works because
  // pageDef_ is declared before form_ and is initialised first.
  setObjectName(pageDef_.title);
  setHelpTopic(pageDef_.help);
  build();
}

void CEntityPage::build() {
  auto* layout = new QVBoxLayout(this);
  chooser_ = new EntityCombo(this);
  chooser_->setRenameRule(pageDef_.rename);
  // The chooser asks the page for its current entity, refuses to rename a protected one, and
  // writes a new name as the Id through the journal.
  chooser_->current = [this] { return current_; };
  chooser_->mayRename = [this](STEPheader* e) { return !(pageDef_.isProtected && pageDef_.isProtected(e)); };
  chooser_->rename = [this](STEPheader* e, const QString& name) { sheet_->journal().setId(e, ModelText(name)); };
  layout->addWidget(chooser_);
  connect(chooser_, &EntityCombo::newClicked, this, &CEntityPage::onNew);
  connect(chooser_, &EntityCombo::copyClicked, this, &CEntityPage::onCopy);
  connect(chooser_, &EntityCombo::deleteClicked, this, &CEntityPage::onDelete);
  connect(chooser_, &EntityCombo::chosen, this, &CEntityPage::onSelect);

  auto* body = new QHBoxLayout;
  layout->addLayout(body);
  auto* fieldsColumn = new QVBoxLayout;
  body->addLayout(fieldsColumn);
  form_.build(fieldsColumn);
  for (size_t i = 0; i < form_.size(); ++i) {
    const FieldSpec& f = form_.fieldList()[i];
    QWidget* w = form_.widget(i);
    // For checks and choices: read all widgets into the members, write at-once fields into the
    // current entity, run the field's hook, then re-enable, which also redraws the curve.
    auto react = [this, i] {
      updateData(true);
      const FieldSpec& g = form_.fieldList()[i];
      if (g.atOnce && current_) {
        // Choice and Check fields written at once go through the number slot.
        if (g.kind == FieldKind::Ref) g.setRef(current_, form_.ref(i), sheet_->journal());
        else g.set(current_, form_.num(i), sheet_->journal());
      }
      if (g.changed) g.changed(*this);
      EnableFields();
    };
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      // Line edits reach the entity only when the page is stored; a field that feeds the curve
      // redraws it when editing ends.
      if (f.curve) connect(edit, &QLineEdit::editingFinished, this, [this] { DrawCurve(); });
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
      connect(check, &QCheckBox::clicked, this, react);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      // activated fires only on a user's choice, not when setItems or an exchange sets the index,
      // so refills neither mark the page modified nor run react; quiet fields skip setModified.
      connect(combo, &QComboBox::activated, this, [this, react, i] {
        if (!form_.fieldList()[i].quiet) setModified();
        react();
      });
    }
  }
  // Extra widgets go under the fields and above the stretch that ends the column.
  if (pageDef_.extra) pageDef_.extra(*this, this);
  fieldsColumn->addStretch(1);
  // The curve sits beside the fields and takes the spare width.
  if (pageDef_.curve) {
    curve_ = std::make_unique<ControlCurve>(this);
    body->addWidget(curve_->view(), 1);
  }
  layout->addStretch(1);
}

QWidget* CEntityPage::fieldWidget(const QString& name) const {
  const int i = form_.indexOf(name);
  // Falls back to findChild for named widgets that the `extra` hook added outside the form.
  return i < 0 ? findChild<QWidget*>(name) : form_.widget(i);
}

bool CEntityPage::locked() const { return current_ && pageDef_.isProtected && pageDef_.isProtected(current_); }

// Only Ref fields with a refItems hook get new entries; Choice lists stay as built.
void CEntityPage::refillRefs() {
  for (size_t i = 0; i < form_.size(); ++i) {
    const FieldSpec& f = form_.fieldList()[i];
    if (f.kind == FieldKind::Ref && f.refItems) form_.setItems(i, f.refItems(*this));
  }
}

void CEntityPage::exchange(vui::DataExchange& dx) { form_.exchange(dx); }

// A null entity runs only showPart; the fields keep the values they held.
void CEntityPage::ShowEntity(STEPheader* entity) {
  if (entity) {
    if (pageDef_.beforeShow) pageDef_.beforeShow(*this, entity);
    chooser_->showText(Name(entity));
    form_.show(entity);
    updateData(false);
    if (pageDef_.shown) pageDef_.shown(*this);
  }
  if (pageDef_.showPart) pageDef_.showPart(*this);
}

// A false result tells onSelect, onCopy, onNew (with storeBeforeNew) and onKillActive to stop, so
// the page stays on its entity.
bool CEntityPage::StoreEntity(STEPheader* entity) {
  // Without an entity nothing is shown: the fields are off and hold nothing to check.
  if (entity) {
    if (!updateData(true)) return false;
    ModelJournal& j = sheet_->journal();
    // The Id comes from the chooser's text, so a name typed there is stored along with the fields.
    j.setId(entity, ModelText(chooser_->text()));
    form_.store(entity, j);
    if (pageDef_.storeMore && !pageDef_.storeMore(*this, entity)) return false;
  }
  // The second entity is stored even when the page has no current entity.
  return pageDef_.storePart ? pageDef_.storePart(*this) : true;
}

QString CEntityPage::appliedText() const {
  STEPheader* linked = nullptr;
  // A control page reports the schedule's control, a component page the system's component.
  if (isControl()) linked = sheet_->ScheduleControl();
  else if (sheet_->system) linked = sheet_->system->has_component;
  return linked ? Name(linked) : tr("None selected");
}

void CEntityPage::FillEntityCombo() {
  chooser_->clear();
  for (STEPheader* e : list_) chooser_->addEntry(Name(e), e);
  // The chooser is filled before the references are refilled and the widgets loaded, so Ref combos
  // already hold their entries when the exchange selects one.
  if (current_) chooser_->select(current_);
  else chooser_->showText(QString());
  chooser_->setAppliedText(appliedText());
  refillRefs();
  EnableFields();
  // An empty chooser is disabled.
  chooser_->combo()->setEnabled(chooser_->combo()->count() > 0);
  updateData(false);
}

void CEntityPage::EnableFields() {
  // Fields are enabled only for a current, unprotected entity; Copy needs just a current entity,
  // so a protected entity can still be copied but not deleted.
  const bool on = current_ != nullptr && !locked();
  for (size_t i = 0; i < form_.size(); ++i) {
    const FieldSpec& f = form_.fieldList()[i];
    form_.widget(i)->setEnabled(on && (!f.enabled || f.enabled(*this)));
    if (f.dynamicLabel && form_.label(i)) form_.label(i)->setText(f.dynamicLabel(*this));
  }
  chooser_->copyButton()->setEnabled(current_ != nullptr);
  chooser_->deleteButton()->setEnabled(on);
  if (pageDef_.enableMore) pageDef_.enableMore(*this);
  DrawCurve();
}

void CEntityPage::DrawCurve() {
  // No curve for pages without a curve spec; once hidden, the curve is redrawn only if the page
  // sets curveReturns.
  if (!curve_ || (curve_->hiddenForGood() && !pageDef_.curveReturns)) return;
  CurvePlan plan;
  // Without a current entity the default plan has draw=false, which hides the curve. Otherwise the
  // widgets are read first so the curve follows typed values.
  if (current_) {
    updateData(true);
    plan = pageDef_.curve(*this);
  }
  curve_->draw(plan);
}

void CEntityPage::onNew() {
  if (pageDef_.storeBeforeNew && !StoreEntity(current_)) return;
  // The new entity is registered with the journal before it joins the list and becomes current.
  STEPheader* made = pageDef_.make(sheet_->model());
  sheet_->Adopt(made);
  list_.push_back(made);
  current_ = made;
  // The name and the defaults go into the widgets; the name is read before the load and put back
  // after it, so the shown name survives updateData(false).
  chooser_->showText(Text(AutoId(pageDef_.type, pageDef_.base)));
  form_.defaults();
  const QString name = chooser_->text();
  updateData(false);
  chooser_->showText(name);
  if (pageDef_.newMore) pageDef_.newMore(made, *this);
  // Writes the Id and the defaults into the new entity before the chooser is refilled.
  StoreEntity(made);
  FillEntityCombo();
  setModified();
}

void CEntityPage::onCopy() {
  if (!current_) return;
  STEPheader* old = current_;
  // The old entity is stored first so that Copy takes the values just typed.
  if (!StoreEntity(old)) return;
  STEPheader* made = pageDef_.make(sheet_->model());
  sheet_->Adopt(made);
  made->Id(AutoId(pageDef_.type, pageDef_.base));
  list_.push_back(made);
  form_.copy(old, made, sheet_->journal());
  if (pageDef_.copyMore) pageDef_.copyMore(old, made, *this);
  current_ = made;
  // The copy is shown from its own fields, so the members now hold the copied values.
  ShowEntity(made);
  FillEntityCombo();
  setModified();
}

void CEntityPage::onDelete() {
  if (!current_) return;
  // The page's erase hook replaces the sheet's delete rule when given; a refusal leaves list and
  // selection as they were.
  const bool gone = pageDef_.erase ? pageDef_.erase(*this, current_) : sheet_->DeleteEntity(current_);
  if (!gone) return;
  std::erase(list_, current_);
  // After a deletion the first remaining entity becomes current, or none when the list is empty.
  current_ = list_.empty() ? nullptr : list_.front();
  ShowEntity(current_);
  FillEntityCombo();
  setModified();
}

void CEntityPage::onSelect(int index) {
  // -1 comes when the combo is emptied.
  if (index < 0) return;
  // If the current entity cannot be stored, the page stays on it.
  if (!StoreEntity(current_)) return;
  current_ = chooser_->entityAt(index);
  ShowEntity(current_);
  EnableFields();
  if (pageDef_.selectMarksModified) setModified();
}

void CEntityPage::onInitPage() { updateData(false); }

bool CEntityPage::onSetActive() {
  // With several control kinds, activating a control page makes its kind active, clears every
  // control page's current entity, and gives the schedule's control back to the page of its kind.
  // With kinds A and B and a schedule control of kind A, activating B leaves B without a current
  // entity and A holding the control.
  if (isControl()) {
    Control* c = sheet_->ScheduleControl();
    if (sheet_->controlKinds() > 1) {
      sheet_->activeControlType = pageDef_.type;
      for (CEntityPage* p : sheet_->entityPages())
        if (p->isControl()) p->setCurrent(nullptr);
      if (c)
        if (CEntityPage* p = sheet_->pageOfType(c->Type()); p && p->isControl()) p->setCurrent(c);
    } else if (sheet_->schedule || !pageDef_.keepWithoutSchedule) {
      current_ = c && c->Type() == pageDef_.type ? c : nullptr;
    }
  }
  if (pageDef_.activated) pageDef_.activated(*this);
  ShowEntity(current_);
  FillEntityCombo();
  chooser_->resetRename();
  return true;
}

bool CEntityPage::onKillActive() {
  // A failed store keeps the user on this page.
  if (!StoreEntity(current_)) return false;
  if (pageDef_.left) pageDef_.left(*this);
  return true;
}

bool CEntityPage::onApply() {
  if (isControl()) {
    // A control is applied only by the page of the active kind, or by the sole control page; with
    // applyWithout, a null current entity leaves the schedule without a control.
    if ((current_ || pageDef_.applyWithout) && (sheet_->controlKinds() < 2 || sheet_->activeControlType == pageDef_.type)) {
      sheet_->SetScheduleControl(static_cast<Control*>(current_));
      chooser_->setAppliedText(Name(current_));
    }
  } else {
    // Returning false keeps the sheet open.
    if (pageDef_.applyNeedsEntity && !current_) return false;
    // A null component is applied unless applyKeepsWithout keeps the system's component.
    if (sheet_->system && (current_ || !pageDef_.applyKeepsWithout)) {
      sheet_->journal().assign(sheet_->system->has_component, static_cast<Component*>(current_));
      chooser_->setAppliedText(Name(current_));
    }
  }
  updateData(false);
  setModified(false);
  return true;
}

// ---- Sheet ----------------------------------------------------------------------------------

CSystemSheet::CSystemSheet(const QString& caption, QWidget* parent) : vui::PropertySheet(caption, parent) {
  setObjectName("systemSheet");
}

CSystemSheet::~CSystemSheet() = default;

ThermalZone* CSystemSheet::zone() const {
  // zone() needs the exact type; windoor() also accepts subtypes through IsKindOf.
  return owner && owner->Type() == ThermalZone::kType ? static_cast<ThermalZone*>(owner) : nullptr;
}
Windoor* CSystemSheet::windoor() const {
  return owner && owner->IsKindOf(Windoor::kType) ? static_cast<Windoor*>(owner) : nullptr;
}

STEPmodel* CSystemSheet::model() const {
  // The model comes from the first edited object that has one, then from CurrentModel.
  if (owner && owner->Model()) return owner->Model();
  if (system && system->Model()) return system->Model();
  if (dayProfile && dayProfile->Model()) return dayProfile->Model();
  if (timeDef && timeDef->Model()) return timeDef->Model();
  return CurrentModel();
}

// Walks the model's instance chain and leaves out entities destroyed through this sheet's journal.
std::vector<STEPheader*> CSystemSheet::EntitiesOf(int type) const {
  std::vector<STEPheader*> out;
  if (STEPmodel* m = model())
    for (STEPheader* h = m->Inst(); h; h = h->NextHead())
      if (h->Type() == type && !journal_.isDeleted(h)) out.push_back(h);
  return out;
}

// Setup pushes the component page first, so this returns it.
CEntityPage* CSystemSheet::componentPage() const {
  for (CEntityPage* p : entityPages_)
    if (!p->isControl()) return p;
  return nullptr;
}

CEntityPage* CSystemSheet::pageOfType(int type) const {
  for (CEntityPage* p : entityPages_)
    if (p->type() == type) return p;
  return nullptr;
}

// More than one control page switches onSetActive and onApply to the active-kind rule.
int CSystemSheet::controlKinds() const {
  int n = 0;
  for (CEntityPage* p : entityPages_) n += p->isControl() ? 1 : 0;
  return n;
}

namespace {
// A system kind's sheet shows the kind's picture, the one its tree item has.
QIcon SheetIcon(const char* name) { return QIcon(QStringLiteral(":/vexo/icons/system-%1.svg").arg(QLatin1String(name))); }
// The system type indexes the picture names, e.g. 4 gives ":/vexo/icons/system-heating.svg"; a
// type outside the table gives an empty icon.
QIcon SystemSheetIcon(int systemType) {
  static const char* const kNames[] = {"equipment", "people",  "lighting",          "mixing",        "heating",
                                       "cooling",   "venting", "infiltration",      "ventilation",   "moisture",
                                       "shutter",   "shading", "window-regulation", "floor-heating", "heat-pump"};
  if (systemType < 0 || systemType >= static_cast<int>(std::size(kNames))) return {};
  return SheetIcon(kNames[systemType]);
}
}  // namespace

void CSystemSheet::Setup(const SheetSpec& sheetDef) {
  if (system) setWindowIcon(SystemSheetIcon(system->system_type));
  // The current schedule, the lists and the current entities, then the pages in their order.
  schedule = nullptr;
  // The current schedule is the first one in the system's list; it must be known before the
  // control pages, which take their current entity from it.
  if (system && system->has_schedule && system->has_schedule->First())
    schedule = static_cast<Schedule*>(system->has_schedule->First()->value.inst);
  auto* component = new CEntityPage(this, sheetDef.component);
  component->list() = EntitiesOf(sheetDef.component.type);
  component->setCurrent(system ? system->has_component : nullptr);
  entityPages_.push_back(component);
  addPage(component);
  timeDefs = EntitiesOf(TimeDefinition::kType);
  // The schedule's time definition, else the model's first, else none.
  timeDef = schedule && schedule->has_time_definition ? schedule->has_time_definition
                                                      : (timeDefs.empty() ? nullptr : static_cast<TimeDefinition*>(timeDefs.front()));
  schedulePage_ = new CSchedulePage(this);
  addPage(schedulePage_);
  for (const PageSpec& c : sheetDef.controls) {
    auto* page = new CEntityPage(this, c);
    page->list() = EntitiesOf(c.type);
    Control* sc = ScheduleControl();
    // Each control page starts on the schedule's control only if that control is of its type.
    page->setCurrent(sc && sc->Type() == c.type ? sc : nullptr);
    entityPages_.push_back(page);
    addPage(page);
  }
  if (sheetDef.dayProfilePage) {
    dayProfiles = EntitiesOf(DayProfile::kType);
    Control* sc = ScheduleControl();
    // The day profile is current only when the schedule's control is itself a day profile.
    dayProfile = sc && sc->Type() == DayProfile::kType ? static_cast<DayProfile*>(sc) : nullptr;
    dayProfPage_ = new CDayProfPage(this);
    addPage(dayProfPage_);
  }
  activeControlType = sheetDef.controlKind;
  AddTimePage();
}

void CSystemSheet::AddTimePage() {
  timePage_ = new CTimePage(this);
  addPage(timePage_);
  // Whatever the pages, the sheet opens on its first tab.
  tabs()->setCurrentIndex(0);
}

void CSystemSheet::SetupTimeOnly() {
  setWindowIcon(SheetIcon("time"));
  // A stand-alone sheet has nothing to apply to a system.
  applyButton()->hide();
  AddTimePage();
}

void CSystemSheet::SetupProfileOnly() {
  setWindowIcon(SheetIcon("day-profile"));
  applyButton()->hide();
  dayProfPage_ = new CDayProfPage(this);
  addPage(dayProfPage_);
}

Control* CSystemSheet::ScheduleControl() const { return schedule ? schedule->has_control : nullptr; }
TimeDefinition* CSystemSheet::ScheduleTime() const { return schedule ? schedule->has_time_definition : nullptr; }

// A system without schedules gets one when a control or time definition is applied.
static void EnsureSchedule(CSystemSheet& s) {
  // Callers check `system` first, since the new schedule is appended to its list through the
  // journal.
  if (s.schedule) return;
  auto* made = s.Make<Schedule>();
  s.journal().editList(&s.system->has_schedule, [made](STEPaggr& l) { l.Append(made); });
  s.schedule = made;
}

void CSystemSheet::SetScheduleControl(Control* control) {
  if (!system) return;
  EnsureSchedule(*this);
  // Writes the control (null allowed) and shows it in row 0 of the schedule page; the time
  // definition uses row 1.
  journal_.assign(schedule->has_control, control);
  if (control && schedulePage_) schedulePage_->SetRowText(control, 0);
}

void CSystemSheet::SetScheduleTime() {
  if (!system) return;
  EnsureSchedule(*this);
  journal_.assign(schedule->has_time_definition, timeDef);
  if (timeDef && schedulePage_) schedulePage_->SetRowText(timeDef, 1);
}

bool CSystemSheet::DeleteEntity(STEPheader* entity) {
  // Without an owner or an entity, nothing is deleted and no message appears.
  if (!owner || !entity) return false;
  const QString refused = tr("Can't delete '%1'. It's being used, or is the last object of this type").arg(Name(entity));
  // The only entity of its type counts as used, and the system scan is then skipped through an
  // empty list.
  bool used = EntitiesOf(entity->Type()).size() < 2;
  for (STEPheader* h : used ? std::vector<STEPheader*>{} : EntitiesOf(System::kType)) {
    auto* s = static_cast<System*>(h);
    if (s->has_component == entity) used = true;
    // A schedule uses the entity as its control, its time definition, or as the profile of a
    // mixing control; the scan stops at the first use.
    for (STEPlist* n = s->has_schedule ? s->has_schedule->First() : nullptr; n && !used; n = n->next) {
      auto* sc = static_cast<Schedule*>(n->value.inst);
      if (!sc) continue;
      used = sc->has_control == entity || sc->has_time_definition == entity ||
             (sc->has_control && sc->has_control->Type() == MixingCtrl::kType &&
              static_cast<MixingCtrl*>(sc->has_control)->has_profile == entity);
    }
    if (used) break;
  }
  if (used) {
    vui::MessageBox(this, refused, {}, plat::MB_OK | plat::MB_ICONERROR);
    return false;
  }
  if (vui::MessageBox(this, tr("Delete '%1'").arg(Name(entity)), {}, plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
    return false;
  // Destroyed through the journal, so EntitiesOf leaves it out from now on.
  journal_.destroy(entity);
  return true;
}

}  // namespace zed

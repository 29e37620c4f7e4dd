/*
 * Three pages of a system sheet: the list of the system's schedules, and the time definition and
 * day profile of the selected schedule, the last with a 24-line editor and a chart. They share the
 * sheet's state. The schedule page sets the sheet's current schedule, and the other two pages pick
 * up that schedule's time definition or day profile when they open. Those two pages keep the edits
 * of the shown entity as they switch away, and tie their current entity to the schedule on Apply.
 * Every model change goes through the sheet's journal, so the sheet can take it back.
 */
#include "pages.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPushButton>
#include <QScatterSeries>
#include <QValueAxis>
#include <QVBoxLayout>

#include "vexoui/questions.h"

namespace zed {
namespace {

// Rows carry their Schedule pointer in the user role of column 0, as Fill stores it.
Schedule* ScheduleOf(QTreeWidgetItem* item) {
  return item ? reinterpret_cast<Schedule*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

QString NameOr(const STEPheader* e, const QString& none) { return e ? Name(e) : none; }

}  // namespace

// ---- Schedules -------------------------------------------------------------------------------

CSchedulePage::CSchedulePage(CSystemSheet* sheet)
    : vui::PropertyPage(tr("Schedule")), sheet_(sheet), list_(new QTreeWidget(this)) {
  setObjectName("Schedule");
  setHelpTopic("systems\\systems_schedule.htm");
  list_->setObjectName("schedules");
  list_->setColumnCount(2);
  list_->setHeaderLabels({tr("Control"), tr("Time")});
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->header()->setSectionResizeMode(QHeaderView::Stretch);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(list_, 1);
  auto* buttons = new QVBoxLayout;
  layout->addLayout(buttons);
  const std::pair<const char*, QString> defs[] = {
      {"new", tr("&New")}, {"delete", tr("&Delete")}, {"up", tr("Move &Up")}, {"down", tr("Move D&own")}};
  for (auto& [name, text] : defs) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    buttons->addWidget(b);
    const QString n = name;
    // All four buttons share one handler that picks the action by object name; any name other than
    // new, delete or up moves down.
    connect(b, &QPushButton::clicked, this, [this, n] {
      if (n == "new") onNew();
      else if (n == "delete") onDelete();
      else if (n == "up") onMoveUp();
      else onMoveDown();
    });
  }
  buttons->addStretch(1);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &CSchedulePage::rowSelected);
}

void CSchedulePage::Fill() {
  // filling_ keeps rowSelected from changing the sheet's schedule while rows are cleared and added
  // again.
  filling_ = true;
  list_->clear();
  selected_ = -1;
  int row = 0, at = -1;
  if (sheet_->system && sheet_->system->has_schedule) {
    for (STEPlist* n = sheet_->system->has_schedule->First(); n; n = n->next, ++row) {
      auto* s = static_cast<Schedule*>(n->value.inst);
      // A row shows its schedule's control and time definition, with None for either one that is
      // null, including a null list member.
      auto* item = new QTreeWidgetItem(list_, {NameOr(s ? s->has_control : nullptr, tr("None")),
                                               NameOr(s ? s->has_time_definition : nullptr, tr("None"))});
      item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(s)));
      if (s && s == sheet_->schedule) at = row;
    }
  }
  // The sheet's schedule is selected again; if it is not in the list, no row is selected and
  // selected_ stays -1.
  if (at >= 0) {
    list_->setCurrentItem(list_->topLevelItem(at));
    selected_ = at;
  }
  filling_ = false;
}

void CSchedulePage::rowSelected() {
  if (filling_) return;
  const auto items = list_->selectedItems();
  // An empty selection leaves the sheet's schedule as it was.
  if (items.isEmpty()) return;
  sheet_->schedule = ScheduleOf(items.front());
  selected_ = list_->indexOfTopLevelItem(items.front());
}

void CSchedulePage::SetRowText(STEPheader* entity, int column) {
  // Only the selected row is renamed; nothing happens without a valid selection and entity.
  if (!entity || selected_ < 0 || selected_ >= list_->topLevelItemCount()) return;
  list_->topLevelItem(selected_)->setText(column, Name(entity));
}

void CSchedulePage::onNew() {
  if (!sheet_->system) return;
  auto* made = sheet_->Make<Schedule>();
  Schedule* current = sheet_->schedule;
  // The new schedule goes after the current one, so A, B, C with B current gives A, B, new, C. It
  // is appended when there is no current schedule or when the insert fails. editList may create
  // the list head.
  sheet_->journal().editList(&sheet_->system->has_schedule, [&](STEPaggr& l) {
    if (!current || !l.InsertAfter(current, made)) l.Append(made);
  });
  sheet_->schedule = made;
  Fill();
  setModified();
}

void CSchedulePage::onDelete() {
  System* sys = sheet_->system;
  Schedule* current = sheet_->schedule;
  if (!sys || !current || !sys->has_schedule) return;
  // Only a Yes removes the schedule from the list.
  if (vui::MessageBox(this, tr("Delete current Schedule"), {}, plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES) return;
  // The successor is taken before the removal, while the current schedule is still a member.
  auto* next = static_cast<Schedule*>(sys->has_schedule->Successor(current));
  sheet_->journal().editList(&sys->has_schedule, [current](STEPaggr& l) { l.Delete(current); });
  // Removing the last schedule selects the first one left, or none once the list is empty.
  if (!next && sys->has_schedule->First()) next = static_cast<Schedule*>(sys->has_schedule->First()->value.inst);
  sheet_->schedule = next;
  Fill();
}

void CSchedulePage::onMoveUp() {
  System* sys = sheet_->system;
  Schedule* current = sheet_->schedule;
  if (!sys || !current || !sys->has_schedule || !sys->has_schedule->IsMember(current)) return;
  // Moving up removes the schedule and puts it back before its predecessor, so A, B, C with C
  // current gives A, C, B. The sheet's schedule is unchanged, so Fill selects the moved row again.
  STEPheader* before = sys->has_schedule->Predecessor(current);
  if (!before) return;
  sheet_->journal().editList(&sys->has_schedule, [&](STEPaggr& l) {
    l.Delete(current);
    l.InsertBefore(before, current);
  });
  Fill();
}

void CSchedulePage::onMoveDown() {
  System* sys = sheet_->system;
  Schedule* current = sheet_->schedule;
  if (!sys || !current || !sys->has_schedule) return;
  // Moving down does the same after the successor; the last schedule has no successor and stays
  // where it is.
  STEPheader* after = sys->has_schedule->Successor(current);
  if (!after) return;
  sheet_->journal().editList(&sys->has_schedule, [&](STEPaggr& l) {
    l.Delete(current);
    l.InsertAfter(after, current);
  });
  Fill();
}

bool CSchedulePage::onSetActive() {
  // A system without schedules gets one new schedule, so the page shows a row for it.
  if (sheet_->system && (!sheet_->system->has_schedule || !sheet_->system->has_schedule->First())) onNew();
  Fill();
  return true;
}

bool CSchedulePage::onApply() {
  // Schedule edits are already in the model through the journal, so Apply only clears the modified
  // mark.
  setModified(false);
  return true;
}

// ---- Time definitions --------------------------------------------------------------------------

CTimePage::CTimePage(CSystemSheet* sheet)
    : vui::PropertyPage(tr("Time")), sheet_(sheet), chooser_(new EntityCombo(this)), tariff_(new QComboBox(this)) {
  setObjectName("Time");
  setHelpTopic("systems\\systems_time.htm");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(chooser_);
  chooser_->setRenameRule(RenameRule::Prefix);
  chooser_->current = [this] { return static_cast<STEPheader*>(sheet_->timeDef); };
  chooser_->mayRename = [](STEPheader* e) { return static_cast<TimeDefinition*>(e)->protect == 0; };
  chooser_->rename = [this](STEPheader* e, const QString& n) { sheet_->journal().setId(e, ModelText(n)); };
  connect(chooser_, &EntityCombo::newClicked, this, &CTimePage::onNew);
  connect(chooser_, &EntityCombo::copyClicked, this, &CTimePage::onCopy);
  connect(chooser_, &EntityCombo::deleteClicked, this, &CTimePage::onDelete);
  connect(chooser_, &EntityCombo::chosen, this, &CTimePage::onSelect);

  // Buttons are kept in buttons_ so that EnableFields can switch them and button() can find them
  // by object name.
  auto addButton = [this](QGridLayout* grid, int row, int col, const char* name, const QString& text,
                          std::function<void()> action) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    grid->addWidget(b, row, col);
    connect(b, &QPushButton::clicked, this, std::move(action));
    buttons_.push_back(b);
  };
  // Each box places check box i at row i / perRow, column i % perRow, and names it from the
  // lowercase title and a 1-based index. With 18 per row, week 53 lands at row 2, column 16, which
  // is why the week buttons go on row 3.
  auto box = [&](const QString& title, auto& boxes, auto labels, int perRow, QGridLayout*& grid) {
    auto* group = new QGroupBox(title, this);
    grid = new QGridLayout(group);
    grid->setHorizontalSpacing(4);
    for (size_t i = 0; i < boxes.size(); ++i) {
      boxes[i] = new QCheckBox(labels(static_cast<int>(i)), this);
      boxes[i]->setObjectName(QStringLiteral("%1%2").arg(title.toLower()).arg(i + 1));
      grid->addWidget(boxes[i], static_cast<int>(i) / perRow, static_cast<int>(i) % perRow);
      connect(boxes[i], &QCheckBox::clicked, this, [this] { setModified(); });
    }
    layout->addWidget(group);
  };
  const QStringList monthNames = {tr("Jan"), tr("Feb"), tr("Mar"), tr("Apr"), tr("May"), tr("Jun"),
                                  tr("Jul"), tr("Aug"), tr("Sep"), tr("Oct"), tr("Nov"), tr("Dec")};
  const QStringList dayNames = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
  // Labels are 1-based and take two digits, so index 0 gives 01.
  auto two = [](int i) { return QStringLiteral("%1").arg(i + 1, 2, 10, QChar('0')); };
  QGridLayout* g = nullptr;
  box(tr("Month"), months_, [&](int i) { return monthNames[i]; }, 12, g);
  // The last argument of flags is 0 to set, 1 to clear and 2 to invert the range, with the upper
  // bound excluded.
  addButton(g, 1, 0, "monthAll", tr("&All"), [this] { flags(month_.data(), 12, 0, 12, 0); });
  addButton(g, 1, 1, "monthClear", tr("&Clear"), [this] { flags(month_.data(), 12, 0, 12, 1); });
  addButton(g, 1, 2, "monthInvert", tr("&Invert"), [this] { flags(month_.data(), 12, 0, 12, 2); });
  // Heating sets January to May (0-4) and September to December (8-11), and leaves June to August
  // as they were.
  addButton(g, 1, 3, "heating", tr("Heating"), [this] {
    flags(month_.data(), 12, 0, 5, 0);
    flags(month_.data(), 12, 8, 12, 0);
  });
  box(tr("Week"), weeks_, two, 18, g);
  addButton(g, 3, 0, "weekAll", tr("&All"), [this] { flags(week_.data(), 53, 0, 53, 0); });
  addButton(g, 3, 1, "weekClear", tr("&Clear"), [this] { flags(week_.data(), 53, 0, 53, 1); });
  addButton(g, 3, 2, "weekInvert", tr("&Invert"), [this] { flags(week_.data(), 53, 0, 53, 2); });
  box(tr("Day"), days_, [&](int i) { return dayNames[i]; }, 7, g);
  addButton(g, 1, 0, "dayAll", tr("&All"), [this] { flags(day_.data(), 7, 0, 7, 0); });
  addButton(g, 1, 1, "dayInvert", tr("&Invert"), [this] { flags(day_.data(), 7, 0, 7, 2); });
  // Work sets Monday to Friday, indices 0-4.
  addButton(g, 1, 2, "dayWork", tr("Work"), [this] { flags(day_.data(), 7, 0, 5, 0); });
  box(tr("Hour"), hours_, two, 12, g);
  addButton(g, 2, 0, "hourAll", tr("&All"), [this] { flags(hour_.data(), 24, 0, 24, 0); });
  addButton(g, 2, 1, "hourClear", tr("&Clear"), [this] { flags(hour_.data(), 24, 0, 24, 1); });
  addButton(g, 2, 2, "hourInvert", tr("&Invert"), [this] { flags(hour_.data(), 24, 0, 24, 2); });
  // Work sets indices 8-15, the hours labelled 09 to 16.
  addButton(g, 2, 3, "hourWork", tr("Work"), [this] { flags(hour_.data(), 24, 8, 16, 0); });
  auto* tariffRow = new QHBoxLayout;
  tariffRow->addWidget(new QLabel(tr("Belong to"), this));
  tariff_->setObjectName("tariff");
  // Eight tariffs, 0 to 7, matching the clamp applied to tariff_class when a definition is shown.
  for (int i = 0; i < 8; ++i) tariff_->addItem(tr("Tariff %1").arg(i));
  connect(tariff_, &QComboBox::activated, this, [this] { setModified(); });
  tariffRow->addWidget(tariff_);
  tariffRow->addStretch(1);
  layout->addLayout(tariffRow);
  layout->addStretch(1);
}

QPushButton* CTimePage::button(const QString& name) const {
  for (QPushButton* b : buttons_)
    if (b->objectName() == name) return b;
  return nullptr;
}

void CTimePage::exchange(vui::DataExchange& dx) {
  // The arrays hold 0 or 1 per box; a nonzero value counts as checked and is written back as 1.
  auto run = [&dx](auto& boxes, auto& values) {
    for (size_t i = 0; i < boxes.size(); ++i) {
      bool b = values[i] != 0;
      dx.check(boxes[i], b);
      values[i] = b ? 1 : 0;
    }
  };
  run(months_, month_);
  run(weeks_, week_);
  run(days_, day_);
  run(hours_, hour_);
  dx.choice(tariff_, tariffClass_);
}

void CTimePage::flags(int* f, int n, int from, int to, int how) {
  // The boxes are read first so that clicks not yet exchanged are kept; then the range changes and
  // the boxes are shown again.
  updateData(true);
  for (int i = from; i < to && i < n; ++i) f[i] = how == 0 ? 1 : how == 1 ? 0 : !f[i];
  updateData(false);
  setModified();
}

void CTimePage::ShowEntity(TimeDefinition* def) {
  // Without a definition only the tariff resets; the check boxes keep what they last showed.
  if (!def) {
    tariffClass_ = 0;
    tariff_->setCurrentIndex(0);
    return;
  }
  def->PutMonth(month_.data());
  def->PutWeek(week_.data());
  def->PutDay(day_.data());
  def->PutHour(hour_.data());
  tariffClass_ = std::clamp(def->tariff_class, 0, 7);
  updateData(false);
}

void CTimePage::StoreEntity(TimeDefinition* def) {
  if (!def) return;
  ModelJournal& j = sheet_->journal();
  // Get writes the definition's text directly. The new text is read, the old one is put back, and
  // the change is made again through the journal, so it can be undone and an unchanged text
  // records no step.
  auto text = [&](STEPstring& slot, auto get, const int* f) {
    const std::string old = slot.c_str();
    (def->*get)(f);
    const std::string now = slot.c_str();
    slot = old.c_str();
    j.assign(slot, now);
  };
  text(def->month, &TimeDefinition::GetMonth, month_.data());
  text(def->week, &TimeDefinition::GetWeek, week_.data());
  text(def->day, &TimeDefinition::GetDay, day_.data());
  text(def->hour, &TimeDefinition::GetHour, hour_.data());
  j.assign(def->tariff_class, tariffClass_);
  def->stale = true;
}

void CTimePage::FillEntityCombo() {
  chooser_->clear();
  for (STEPheader* e : sheet_->timeDefs) chooser_->addEntry(Name(e), e);
  TimeDefinition* def = current();
  chooser_->select(def);
  tariffClass_ = def ? std::clamp(def->tariff_class, 0, 7) : 0;
  tariff_->setCurrentIndex(tariffClass_);
  // The applied text names the schedule's time definition, which can differ from the one being
  // edited until Apply.
  chooser_->setAppliedText(NameOr(sheet_->ScheduleTime(), tr("None selected")));
  EnableFields();
}

void CTimePage::EnableFields() {
  TimeDefinition* def = current();
  // A protected definition (protect not 0) is read-only: all buttons, boxes, the tariff and Delete
  // are off. Copy needs only a definition, and New is always on.
  const bool on = def && def->protect == 0;
  for (QPushButton* b : buttons_) b->setEnabled(on);
  tariff_->setEnabled(on);
  for (auto* b : months_) b->setEnabled(on);
  for (auto* b : weeks_) b->setEnabled(on);
  for (auto* b : days_) b->setEnabled(on);
  for (auto* b : hours_) b->setEnabled(on);
  chooser_->deleteButton()->setEnabled(on);
  chooser_->copyButton()->setEnabled(def != nullptr);
  chooser_->newButton()->setEnabled(true);
  chooser_->combo()->setEnabled(chooser_->combo()->count() > 0);
}

void CTimePage::onNew() {
  auto* made = sheet_->Make<TimeDefinition>();
  // The new definition covers days 1-7 and hours 1-24; its fields are set directly, not through
  // the journal.
  made->Id(AutoId(TimeDefinition::kType, "Time"));
  made->day = "1-7";
  made->hour = "1-24";
  sheet_->timeDefs.push_back(made);
  // The edits of the shown definition are stored while it is still current, before the new one
  // takes its place.
  updateData(true);
  StoreEntity(current());
  sheet_->timeDef = made;
  ShowEntity(made);
  FillEntityCombo();
  setModified();
}

void CTimePage::onCopy() {
  TimeDefinition* old = current();
  if (!old) return;
  auto* made = sheet_->Make<TimeDefinition>();
  made->Id(AutoId(TimeDefinition::kType, "Time"));
  sheet_->timeDefs.push_back(made);
  updateData(true);
  // The old definition is stored first so that the copy takes the edits still on screen.
  StoreEntity(old);
  made->hour = old->hour;
  made->day = old->day;
  made->week = old->week;
  made->month = old->month;
  made->tariff_class = old->tariff_class;
  sheet_->timeDef = made;
  ShowEntity(made);
  FillEntityCombo();
  setModified();
}

void CTimePage::onDelete() {
  TimeDefinition* def = current();
  // DeleteEntity may refuse, and then nothing changes; otherwise the first remaining definition,
  // or none, becomes current.
  if (!def || !sheet_->DeleteEntity(def)) return;
  std::erase(sheet_->timeDefs, def);
  sheet_->timeDef = sheet_->timeDefs.empty() ? nullptr : static_cast<TimeDefinition*>(sheet_->timeDefs.front());
  ShowEntity(current());
  FillEntityCombo();
  setModified();
}

void CTimePage::onSelect(int index) {
  if (index < 0) return;
  // The edits of the definition being left are stored before the chosen one is shown.
  updateData(true);
  StoreEntity(current());
  sheet_->timeDef = static_cast<TimeDefinition*>(chooser_->entityAt(index));
  ShowEntity(current());
  chooser_->showText(Name(current()));
  EnableFields();
  setModified();
}

bool CTimePage::onSetActive() {
  // The schedule's time definition replaces any earlier choice each time the page opens.
  if (sheet_->schedule) sheet_->timeDef = sheet_->schedule->has_time_definition;
  ShowEntity(current());
  FillEntityCombo();
  chooser_->resetRename();
  return true;
}

bool CTimePage::onKillActive() {
  // A failed read keeps the page open and stores nothing.
  if (!updateData(true)) return false;
  StoreEntity(current());
  return true;
}

bool CTimePage::onApply() {
  updateData(true);
  StoreEntity(current());
  // Apply ties the current definition to the schedule, then shows it as the applied one.
  sheet_->SetScheduleTime();
  chooser_->setAppliedText(Name(sheet_->ScheduleTime()));
  setModified(false);
  return true;
}

// ---- Day profiles ---------------------------------------------------------------------------------

CProfListCtrl::CProfListCtrl(QWidget* parent) : QTreeWidget(parent) {
  setObjectName("lines");
  setColumnCount(1);
  setHeaderLabels({tr("Profile")});
  setRootIsDecorated(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                  QAbstractItemView::EditKeyPressed);
  setMinimumWidth(220);
  // A click on a line edits it.
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    // A click that ends a drag starts no edit, and neither does a click on a disabled list.
    if (!dragging_ && isEnabled()) editItem(item, 0);
  });
  // The list has 24 rows, one per profile line, blank ones included.
  for (int i = 0; i < 24; ++i) {
    auto* item = new QTreeWidgetItem(this, {QString()});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
}

void CProfListCtrl::dropOn(int from, int to) {
  if (from < 0 || to < 0 || from == to || from >= topLevelItemCount() || to >= topLevelItemCount()) return;
  QTreeWidgetItem* a = topLevelItem(from);
  QTreeWidgetItem* b = topLevelItem(to);
  // Blank rows are neither moved nor replaced. A drop swaps the texts of the two rows, so dragging
  // row 2 onto row 0 exchanges their lines.
  if (b->text(0).isEmpty() || a->text(0).isEmpty()) return;
  const QString ta = a->text(0), tb = b->text(0);
  a->setText(0, tb);
  b->setText(0, ta);
}

void CProfListCtrl::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->position().toPoint();
  QTreeWidgetItem* item = itemAt(pressed_);
  // A press on a blank row or outside the rows gives -1, so no drag can start.
  dragged_ = item && !item->text(0).isEmpty() ? indexOfTopLevelItem(item) : -1;
  dragging_ = false;
  target_ = -1;
  QTreeWidget::mousePressEvent(event);
}

void CProfListCtrl::mouseMoveEvent(QMouseEvent* event) {
  if (dragged_ >= 0 && (event->buttons() & Qt::LeftButton)) {
    // The drag begins only once the pointer has moved the application's start-drag distance,
    // measured as Manhattan length, from the press.
    if (!dragging_ && (event->position().toPoint() - pressed_).manhattanLength() >= QApplication::startDragDistance())
      dragging_ = true;
    if (dragging_) {
      QTreeWidgetItem* over = itemAt(event->position().toPoint());
      target_ = over ? indexOfTopLevelItem(over) : -1;
      // While dragging, the row under the pointer is the target and is selected, and the base
      // class does not receive the move.
      if (over) setCurrentItem(over, 0, QItemSelectionModel::ClearAndSelect);
      return;
    }
  }
  QTreeWidget::mouseMoveEvent(event);
}

void CProfListCtrl::mouseReleaseEvent(QMouseEvent* event) {
  if (dragging_) {
    // A drag ends with the swap, and the release is kept from the base view; a release without a
    // drag is handled normally.
    dragging_ = false;
    dropOn(dragged_, target_);
    dragged_ = target_ = -1;
    return;
  }
  QTreeWidget::mouseReleaseEvent(event);
}

CDayProfPage::CDayProfPage(CSystemSheet* sheet)
    : vui::PropertyPage(tr("DayProfile")), sheet_(sheet), chooser_(new EntityCombo(this)),
      lines_(new CProfListCtrl(this)), chart_(new QChartView(this)) {
  setObjectName("DayProfile");
  setHelpTopic("systems\\systems_dayprofile.htm");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(chooser_);
  chooser_->setRenameRule(RenameRule::Prefix);
  chooser_->current = [this] { return static_cast<STEPheader*>(current()); };
  chooser_->mayRename = [](STEPheader* e) { return static_cast<DayProfile*>(e)->protect == 0; };
  chooser_->rename = [this](STEPheader* e, const QString& n) { sheet_->journal().setId(e, ModelText(n)); };
  connect(chooser_, &EntityCombo::newClicked, this, &CDayProfPage::onNew);
  connect(chooser_, &EntityCombo::copyClicked, this, &CDayProfPage::onCopy);
  connect(chooser_, &EntityCombo::deleteClicked, this, &CDayProfPage::onDelete);
  connect(chooser_, &EntityCombo::chosen, this, &CDayProfPage::onSelect);
  auto* body = new QHBoxLayout;
  auto* group = new QGroupBox(tr("Enter DayProfile"), this);
  auto* g = new QVBoxLayout(group);
  g->addWidget(lines_);
  auto* notes = new QHBoxLayout;
  notes->addWidget(new QLabel(tr("Example:\n50% 1-24\n100% 9-15"), this));
  notes->addWidget(new QLabel(tr("Click to Edit.\nDrag to\nchange order."), this));
  g->addLayout(notes);
  lines_->setMinimumHeight(220);
  body->addWidget(group);
  chart_->setObjectName("chart");
  chart_->setMinimumSize(320, 240);
  chart_->setRenderHint(QPainter::Antialiasing);
  chart_->chart()->legend()->hide();
  body->addWidget(chart_, 1);
  layout->addLayout(body, 1);
  // Every edited row rebuilds the profile text; loaded_ keeps this from running while ShowEntity
  // fills the rows.
  connect(lines_, &QTreeWidget::itemChanged, this, [this] { rowChanged(); });
}

void CDayProfPage::ShowEntity(DayProfile* profile) {
  // Without a profile, the rows and the chart keep what they showed.
  if (!profile) return;
  // loaded_ is false while rows are filled, because each setText raises itemChanged.
  loaded_ = false;
  chooser_->showText(Name(profile));
  // values_ is filled again from the profile for the chart.
  profile->PutHour(values_.data(), nullptr);
  const QStringList parts = Text(profile->hour.c_str()).split('\t');
  // The text holds one line per tab-separated part. Parts past 24 are not shown, and rows past the
  // last part are blank.
  for (int i = 0; i < 24; ++i) lines_->topLevelItem(i)->setText(0, i < parts.size() ? parts[i] : QString());
  lines_->setCurrentItem(lines_->topLevelItem(0), 0, QItemSelectionModel::ClearAndSelect);
  loaded_ = true;
  DrawChart();
}

void CDayProfPage::StoreName(DayProfile* profile) {
  // The chooser's text becomes the id; an unchanged name records no step.
  if (profile) sheet_->journal().setId(profile, ModelText(chooser_->text()));
}

void CDayProfPage::rowChanged() {
  DayProfile* p = current();
  if (!loaded_ || !p) return;
  QString text;
  // Non-empty rows are joined by a tab, so the rows 50% 1-24, blank, 100% 9-15 give two parts.
  for (int i = 0; i < 24; ++i) {
    const QString line = lines_->topLevelItem(i)->text(0);
    if (line.isEmpty()) continue;
    if (i != 0) text += '\t';
    text += line;
  }
  const std::string t = ModelText(text);
  // The joined text sets values_ for the chart, and then goes into the model through the journal.
  p->PutHour(values_.data(), t.c_str());
  sheet_->journal().assign(p->hour, t);
  p->stale = true;
  DrawChart();
  setModified();
}

void CDayProfPage::FillEntityCombo() {
  chooser_->clear();
  for (STEPheader* e : sheet_->dayProfiles) chooser_->addEntry(Name(e), e);
  chooser_->select(current());
  chooser_->setAppliedText(NameOr(current(), tr("None selected")));
  EnableFields();
  chooser_->combo()->setEnabled(chooser_->combo()->count() > 0);
}

void CDayProfPage::EnableFields() {
  // Only an unprotected profile can be edited or deleted; New and Copy stay on.
  const bool on = current() && current()->protect == 0;
  chooser_->deleteButton()->setEnabled(on);
  lines_->setEnabled(on);
  chooser_->newButton()->setEnabled(true);
  chooser_->copyButton()->setEnabled(true);
}

void CDayProfPage::DrawChart() {
  chart_->setUpdatesEnabled(false);
  QChart* chart = chart_->chart();
  // Series and axes are rebuilt on every draw, and the old axes are removed and deleted.
  chart->removeAllSeries();
  for (QAbstractAxis* axis : chart->axes()) {
    chart->removeAxis(axis);
    delete axis;
  }
  auto* x = new QValueAxis;
  x->setRange(1, 24);
  x->setTickCount(7);
  x->setTitleText(tr("Hour"));
  x->setLabelFormat("%d");
  auto* y = new QValueAxis;
  y->setRange(0, 100);
  y->setTickCount(6);
  y->setMinorTickCount(2);
  y->setTitleText("%");
  y->setLabelFormat("%d");
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  auto* line = new QLineSeries;
  line->setObjectName("hours");
  auto* marks = new QScatterSeries;
  marks->setMarkerSize(6);
  marks->setPointLabelsFormat("@xPoint");
  marks->setPointLabelsVisible(true);
  marks->setPointLabelsClipping(false);
  // The line passes through all 24 hours, and markers labelled with their hour sit on the odd
  // hours 1, 3, up to 23. values_ starts at index 0, so hour h reads values_[h - 1].
  for (int h = 1; h <= 24; ++h) {
    line->append(h, values_[h - 1]);
    if (h % 2 == 1) marks->append(h, values_[h - 1]);
  }
  chart->addSeries(line);
  chart->addSeries(marks);
  for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(line), static_cast<QAbstractSeries*>(marks)}) {
    s->attachAxis(x);
    s->attachAxis(y);
  }
  chart_->setUpdatesEnabled(true);
  chart_->update();
}

void CDayProfPage::onNew() {
  // The name of the shown profile is stored before the new one becomes current.
  StoreName(current());
  auto* made = sheet_->Make<DayProfile>();
  sheet_->dayProfiles.push_back(made);
  sheet_->dayProfile = made;
  // The automatic id goes into the chooser first, because StoreName takes the id from the
  // chooser's text.
  chooser_->showText(Text(AutoId(DayProfile::kType, "DayProfile")));
  StoreName(made);
  ShowEntity(made);
  FillEntityCombo();
  setModified();
}

void CDayProfPage::onCopy() {
  DayProfile* old = current();
  if (!old) return;
  StoreName(old);
  auto* made = sheet_->Make<DayProfile>();
  sheet_->dayProfiles.push_back(made);
  // Only the hour text is copied; ShowEntity derives the chart values from it.
  made->hour = old->hour;
  sheet_->dayProfile = made;
  chooser_->showText(Text(AutoId(DayProfile::kType, "DayProfile")));
  StoreName(made);
  ShowEntity(made);
  FillEntityCombo();
  setModified();
}

void CDayProfPage::onDelete() {
  DayProfile* p = current();
  // DeleteEntity may refuse; otherwise the first remaining profile, or none, becomes current.
  if (!p || !sheet_->DeleteEntity(p)) return;
  std::erase(sheet_->dayProfiles, p);
  sheet_->dayProfile = sheet_->dayProfiles.empty() ? nullptr : static_cast<DayProfile*>(sheet_->dayProfiles.front());
  ShowEntity(current());
  FillEntityCombo();
  setModified();
}

void CDayProfPage::onSelect(int index) {
  if (index < 0) return;
  // The name of the profile being left is stored before the chosen one is shown.
  StoreName(current());
  sheet_->dayProfile = static_cast<DayProfile*>(chooser_->entityAt(index));
  ShowEntity(current());
  EnableFields();
  setModified();
}

bool CDayProfPage::onSetActive() {
  if (sheet_->schedule) {
    Control* c = sheet_->schedule->has_control;
    // The schedule's control becomes the current profile only if it is a day profile; otherwise
    // there is none.
    sheet_->dayProfile = c && c->Type() == DayProfile::kType ? static_cast<DayProfile*>(c) : nullptr;
  }
  ShowEntity(current());
  FillEntityCombo();
  // The chart is drawn again here because ShowEntity skips drawing when there is no profile.
  DrawChart();
  chooser_->resetRename();
  return true;
}

bool CDayProfPage::onKillActive() {
  // Leaving the page keeps a name typed into the chooser.
  StoreName(current());
  return true;
}

bool CDayProfPage::onApply() {
  // Apply ties the current profile, possibly none, to the schedule as its control.
  sheet_->SetScheduleControl(current());
  chooser_->setAppliedText(Name(current()));
  setModified(false);
  return true;
}

}  // namespace zed

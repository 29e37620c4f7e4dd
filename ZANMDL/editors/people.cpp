// The people sheet: the people load of a zone (how many people of which person type) and, on the
// same page, the person types with their own choice: what one person gives off.
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <array>
#include <memory>

#include "vexoui/questions.h"
#include "zonesheets.h"

namespace zed {
namespace {

// Translates in the context of QObject, so every string in this file shares one translation
// context.
QString tr(const char* text) { return QObject::tr(text); }

// The person type part of the page: its choice, fields and current person type.
struct PersonPart {
  // Set by build; every other member function dereferences it, so build must run first.
  CEntityPage* page = nullptr;
  EntityCombo* chooser = nullptr;
  std::unique_ptr<FieldForm> form;
  // The person type being edited; it may be null, and every user checks for that.
  People* current = nullptr;
  // The sheet's person types, read once in build and kept current by onNew, onCopy and onDelete;
  // fill lists the chooser from it.
  std::vector<STEPheader*> list;
  // The four labels follow the order of the names in build and of the formats in refreshTotals.
  std::array<QLabel*, 4> totals{};

  PersonPart() = default;
  // The chooser callbacks and signal lambdas capture this, so a copied part would leave them
  // pointing at the original.
  PersonPart(const PersonPart&) = delete;
  PersonPart& operator=(const PersonPart&) = delete;
  // The page's widgets outlive the part by a little: a rename ended by their last focus change
  // must not reach it.
  ~PersonPart() {
    // Before build, chooser is null and there are no callbacks to clear.
    if (!chooser) return;
    chooser->current = nullptr;
    chooser->mayRename = nullptr;
    chooser->rename = nullptr;
  }

  CSystemSheet& sheet() const { return *page->systemSheet(); }
  // The page's current entity, which is a PeopleLoad because PeoplePage sets that type; it is null
  // when the page has no current entity.
  PeopleLoad* load() const { return static_cast<PeopleLoad*>(page->current()); }
  // With saving false the form's values go to its widgets, and with true they come back; a false
  // result lets store refuse.
  bool exchange(bool saving) {
    vui::DataExchange dx(saving);
    form->exchange(dx);
    return dx.ok();
  }

  void build(CEntityPage& owner, QWidget* area);
  void show();
  bool store();
  void fill();
  void enable();
  void refreshTotals();
  void onNew();
  void onCopy();
  void onDelete();
  void onSelect(int index);
};

void PersonPart::build(CEntityPage& owner, QWidget* area) {
  page = &owner;
  list = sheet().EntitiesOf(People::kType);
  // This assumes the owner page is laid out in a QBoxLayout; the totals row is added to it before
  // the person type box.
  auto* column = static_cast<QBoxLayout*>(owner.layout());
  auto* totalsRow = new QVBoxLayout;
  const char* names[] = {"totalCO2", "totalHeat", "totalLatHeat", "totalMoist"};
  for (size_t i = 0; i < totals.size(); ++i) {
    totals[i] = new QLabel(area);
    totals[i]->setObjectName(names[i]);
    totalsRow->addWidget(totals[i]);
  }
  column->addLayout(totalsRow);
  auto* box = new QGroupBox(tr("People Type"), area);
  auto* inner = new QVBoxLayout(box);
  chooser = new EntityCombo(box, false);
  chooser->combo()->setObjectName("personType");
  chooser->newButton()->setObjectName("personNew");
  chooser->copyButton()->setObjectName("personCopy");
  chooser->copyButton()->setText(tr("&Copy"));
  chooser->deleteButton()->setObjectName("personDelete");
  chooser->setRenameRule(RenameRule::Exact);
  chooser->current = [this] { return static_cast<STEPheader*>(current); };
  // Only an unprotected type (protect == 0) may be renamed, the same test enable uses for editing.
  chooser->mayRename = [](STEPheader* e) { return static_cast<People*>(e)->protect == 0; };
  // The rename goes through the sheet's journal, like every other change made here.
  chooser->rename = [this](STEPheader* e, const QString& name) { sheet().journal().setId(e, ModelText(name)); };
  auto* chooserRow = new QHBoxLayout;
  chooserRow->addWidget(chooser);
  chooserRow->addStretch(1);
  inner->addLayout(chooserRow);
  // The defaults given here are what onNew puts into a new person type.
  form = std::make_unique<FieldForm>(
      std::vector<FieldSpec>{Num(&People::person_co2, tr("CO2 Gen (l/h)")).id("personCO2").def(20.4),
                             Num(&People::person_heat, tr("Dry Heat Gen. (kW)")).id("personHeat").def(0.1),
                             Num(&People::person_lat_heat, tr("Lat. Heat Gen (kW)")).id("personLatHeat").def(0.041),
                             Num(&People::person_moist, tr("Moist. Gen (kg/h)")).id("personMoist").def(0.06)},
      box);
  form->build(inner);
  column->addWidget(box);
  // The owner page is the context object, so these connections end with the page.
  QObject::connect(chooser, &EntityCombo::newClicked, &owner, [this] { onNew(); });
  QObject::connect(chooser, &EntityCombo::copyClicked, &owner, [this] { onCopy(); });
  QObject::connect(chooser, &EntityCombo::deleteClicked, &owner, [this] { onDelete(); });
  QObject::connect(chooser, &EntityCombo::chosen, &owner, [this](int index) { onSelect(index); });
}

// With a people load its person type becomes the current one; then that one is shown.
void PersonPart::show() {
  // When there is a load, its person type replaces whatever was current; without one, the earlier
  // current stays.
  if (PeopleLoad* l = load()) current = l->people_type;
  if (current) {
    chooser->showText(Name(current));
    form->show(current);
    exchange(false);
  }
  // This runs even without a current type, so the labels always follow the load.
  refreshTotals();
}

bool PersonPart::store() {
  if (current) {
    // A failed exchange stops before the name or any field is written.
    if (!exchange(true)) return false;
    sheet().journal().setId(current, ModelText(chooser->text()));
    form->store(current, sheet().journal());
  }
  refreshTotals();
  return true;
}

void PersonPart::fill() {
  chooser->clear();
  for (STEPheader* e : list) chooser->addEntry(Name(e), e);
  // With no current type the combo shows an empty text instead of a selection.
  if (current) chooser->select(current);
  else chooser->showText(QString());
  enable();
}

void PersonPart::enable() {
  // Fields and Delete need an unprotected type, while Copy only needs a current one.
  const bool editable = current && current->protect == 0;
  for (size_t i = 0; i < form->size(); ++i) form->widget(i)->setEnabled(editable);
  chooser->deleteButton()->setEnabled(editable);
  chooser->copyButton()->setEnabled(current != nullptr);
  // With an empty list the combo is disabled.
  chooser->combo()->setEnabled(chooser->combo()->count() > 0);
}

void PersonPart::refreshTotals() {
  PeopleLoad* l = load();
  const char* formats[] = {"CO2 Gen. %lg l/h", "Dry Heat Gen. %lg kW", "Lat Heat Gen. %lg kW", "Moist. Gen. %lg kg/h"};
  const double values[] = {l ? l->PersonCO2() : 0, l ? l->PersonHeat() : 0, l ? l->PersonLatHeat() : 0, l ? l->PersonMoist() : 0};
  // Without a load every label is blank. %lg prints the shortest form, so a heat of 0.1 reads "Dry
  // Heat Gen. 0.1 kW".
  for (size_t i = 0; i < totals.size(); ++i) totals[i]->setText(l ? QString::asprintf(formats[i], values[i]) : QString());
}

// A new person type with the usual values; the current people load takes it at once.
void PersonPart::onNew() {
  // If storing the current load fails, no person type is made.
  if (!page->StoreEntity(page->current())) return;
  auto* made = sheet().Make<People>();
  list.push_back(made);
  current = made;
  // Only the chooser shows the new name; the second StoreEntity writes it, the default values and
  // the load's link to the new type through the page's storePart and storeMore hooks.
  chooser->showText(Text(AutoId(People::kType, "Person")));
  form->defaults();
  exchange(false);
  page->StoreEntity(page->current());
  page->FillEntityCombo();
  page->setModified();
}

void PersonPart::onCopy() {
  if (!current) return;
  // The source is kept because current moves to the copy below.
  People* old = current;
  if (!page->StoreEntity(page->current())) return;
  auto* made = sheet().Make<People>();
  // Unlike onNew, the copy gets its id at once.
  made->Id(AutoId(People::kType, "Person"));
  list.push_back(made);
  form->copy(old, made, sheet().journal());
  current = made;
  // The link must be set before ShowEntity: show reads current back from the load and would
  // otherwise return to the old type.
  if (PeopleLoad* l = load()) sheet().journal().assign(l->people_type, made);
  page->ShowEntity(page->current());
  page->FillEntityCombo();
  page->setModified();
}

void PersonPart::onDelete() {
  if (!current) return;
  // Any other load that uses this type blocks the delete; the current load is left out because its
  // link is cleared below.
  for (STEPheader* e : page->list()) {
    if (e != page->current() && static_cast<PeopleLoad*>(e)->people_type == current) {
      vui::MessageBox(page, tr("The current person is in use"), {}, plat::MB_OK | plat::MB_ICONWARNING);
      return;
    }
  }
  // Any answer other than Yes keeps the type.
  if (vui::MessageBox(page, tr("Delete '%1'").arg(Name(current)), {}, plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
    return;
  std::erase(list, current);
  // The load's link is cleared only if it points at the type being deleted.
  if (PeopleLoad* l = load(); l && l->people_type == current) sheet().journal().assign(l->people_type, static_cast<People*>(nullptr));
  sheet().journal().destroy(current);
  current = nullptr;
  // show now reads the cleared link, so current stays null.
  page->ShowEntity(page->current());
  page->FillEntityCombo();
  page->setModified();
}

void PersonPart::onSelect(int index) {
  // A negative index, or a store that fails, leaves the selection as it was.
  if (index < 0 || !page->StoreEntity(page->current())) return;
  current = static_cast<People*>(chooser->entityAt(index));
  // The load takes the chosen type at once, which is why the page is marked modified below.
  if (PeopleLoad* l = load()) sheet().journal().assign(l->people_type, current);
  if (current) {
    form->show(current);
    exchange(false);
  }
  page->setModified();
  enable();
  refreshTotals();
}

PageSpec PeoplePage() {
  // Every hook below holds this pointer, so the part lives as long as any copy of the spec does.
  auto part = std::make_shared<PersonPart>();
  PageSpec p;
  p.title = tr("PeopleLoad");
  p.type = PeopleLoad::kType;
  p.base = "PeopleLoad";
  p.help = "systems\\systems_persons.htm";
  p.rename = RenameRule::Exact;
  p.make = [](STEPmodel* m) { return new PeopleLoad(m); };
  p.storeBeforeNew = true;
  p.fields = {Num(&PeopleLoad::number_of_people, tr("Number of People")).id("numberOfPeople").in(tr("Total Load")).def(1)};
  p.extra = [part](CEntityPage& page, QWidget* area) { part->build(page, area); };
  p.storeMore = [part](CEntityPage& page, STEPheader* e) {
    // Each store of a load writes the part's current type as its link, even when that is null; the
    // hook never refuses.
    page.systemSheet()->journal().assign(static_cast<PeopleLoad*>(e)->people_type, part->current);
    return true;
  };
  p.showPart = [part](CEntityPage&) { part->show(); };
  p.storePart = [part](CEntityPage&) { return part->store(); };
  // Refills the chooser, and fill then calls enable.
  p.enableMore = [part](CEntityPage&) { part->fill(); };
  return p;
}

}  // namespace

SheetSpec PeopleSheet() {
  SheetSpec s;
  s.caption = tr("PeopleLoad");
  s.component = PeoplePage();
  s.dayProfilePage = true;
  return s;
}

}  // namespace zed

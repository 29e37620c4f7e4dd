#pragma once
// The system sheet and its entity pages.
//
// A sheet edits one system: its component, its schedules and, for the current schedule, the
// control and the time definition. Each entity page edits one entity type of the whole model;
// what differs from page to page (fields, ranges, defaults for New, what Copy takes, the curve,
// the help topic) is a PageSpec table, so one page class serves every sheet.
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "entitycombo.h"
#include "journal.h"
#include "vexoui/dataexchange.h"
#include "vexoui/propertysheet.h"
#include "zanmdl/entities.h"

class QChartView;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QBoxLayout;

namespace zed {

class CSystemSheet;
class CEntityPage;

QString Name(const STEPheader* entity);  // the identifier as a person reads it
std::string ModelText(const QString& text);
QString Text(const char* modelText);

// ---- Fields ------------------------------------------------------------------------------
enum class FieldKind { Number, Check, Choice, Text, Ref };

struct FieldSpec {
  FieldKind kind = FieldKind::Number;
  QString label;
  QString unit;
  QString group;             // fields of one group share a frame
  QString name;              // the control's objectName
  bool ranged = false;
  double min = 0, max = 0;
  bool hasDefault = false;   // the value New gives
  double numDefault = 0;
  std::string textDefault;
  QStringList items;         // choices
  bool copied = true;        // Copy takes it
  bool curve = false;        // the curve is redrawn when the field is left
  std::function<double(STEPheader*)> get;
  std::function<void(STEPheader*, double, ModelJournal&)> set;
  std::function<std::string(STEPheader*)> getText;
  std::function<void(STEPheader*, const std::string&, ModelJournal&)> setText;
  // Ref: the entities offered (text, entity) and the entity read/written (as a number slot).
  std::function<std::vector<std::pair<QString, STEPheader*>>(CEntityPage&)> refItems;
  std::function<STEPheader*(STEPheader*)> getRef;
  std::function<void(STEPheader*, STEPheader*, ModelJournal&)> setRef;
  // Shown (but stored as the entity holds it) when the stored value is as given.
  std::function<double(double)> shown;
  // Further enabling (with a current entity); on its own page.
  std::function<bool(CEntityPage&)> enabled;
  // A check or choice changed by the user.
  std::function<void(CEntityPage&)> changed;
  // A choice or reference written into the current entity as soon as it is chosen.
  bool atOnce = false;
  // The label, when it changes with the page (a unit that follows a setting).
  std::function<QString(CEntityPage&)> dynamicLabel;
  // Whether the entity holds what the field shows (a part it may lack); without it the field
  // keeps what it showed and is neither stored nor copied.
  std::function<bool(STEPheader*)> present;
  // Exchanged and stored, but not shown.
  bool hidden = false;
  // Starts a column of its own beside the fields before it.
  bool newColumn = false;
  // A choice that changes the entity at once without marking the page modified.
  bool quiet = false;

  FieldSpec& range(double lo, double hi) { ranged = true; min = lo; max = hi; return *this; }
  FieldSpec& def(double v) { hasDefault = true; numDefault = v; return *this; }
  FieldSpec& defText(const char* v) { hasDefault = true; textDefault = v; return *this; }
  FieldSpec& in(const QString& g) { group = g; return *this; }
  FieldSpec& id(const QString& n) { name = n; return *this; }
  FieldSpec& noCopy() { copied = false; return *this; }
  FieldSpec& feedsCurve() { curve = true; return *this; }
  FieldSpec& when(std::function<bool(CEntityPage&)> f) { enabled = std::move(f); return *this; }
  FieldSpec& onChange(std::function<void(CEntityPage&)> f) { changed = std::move(f); return *this; }
  FieldSpec& writtenAtOnce() { atOnce = true; return *this; }
  FieldSpec& labelled(std::function<QString(CEntityPage&)> f) { dynamicLabel = std::move(f); return *this; }
  FieldSpec& onlyWith(std::function<bool(STEPheader*)> f) { present = std::move(f); return *this; }
  FieldSpec& notShown() { hidden = true; return *this; }
  FieldSpec& besides() { newColumn = true; return *this; }
  FieldSpec& leavesPageUnmodified() { quiet = true; return *this; }
};

template <class E, class T>
FieldSpec Num(T E::*member, const QString& label, const QString& unit = {}) {
  FieldSpec f;
  f.label = label;
  f.unit = unit;
  f.get = [member](STEPheader* h) { return static_cast<double>(static_cast<E*>(h)->*member); };
  f.set = [member](STEPheader* h, double v, ModelJournal& j) { j.assign(static_cast<E*>(h)->*member, static_cast<T>(v)); };
  return f;
}
template <class E>
FieldSpec Check(bool E::*member, const QString& label) {
  FieldSpec f;
  f.kind = FieldKind::Check;
  f.label = label;
  f.get = [member](STEPheader* h) { return (static_cast<E*>(h)->*member) ? 1.0 : 0.0; };
  f.set = [member](STEPheader* h, double v, ModelJournal& j) { j.assign(static_cast<E*>(h)->*member, v != 0); };
  return f;
}
template <class E>
FieldSpec CheckInt(int E::*member, const QString& label) {
  FieldSpec f = Num(member, label);
  f.kind = FieldKind::Check;
  return f;
}
template <class E, class T>
FieldSpec Choice(T E::*member, const QString& label, const QStringList& items) {
  FieldSpec f;
  f.kind = FieldKind::Choice;
  f.label = label;
  f.items = items;
  f.get = [member](STEPheader* h) { return static_cast<double>(static_cast<int>(static_cast<E*>(h)->*member)); };
  f.set = [member](STEPheader* h, double v, ModelJournal& j) { j.assign(static_cast<E*>(h)->*member, static_cast<T>(static_cast<int>(v))); };
  return f;
}
// A reference to another entity, chosen from a list the page makes.
template <class E, class R>
FieldSpec Ref(R* E::*member, const QString& label) {
  FieldSpec f;
  f.kind = FieldKind::Ref;
  f.label = label;
  f.getRef = [member](STEPheader* h) { return static_cast<STEPheader*>(static_cast<E*>(h)->*member); };
  f.setRef = [member](STEPheader* h, STEPheader* v, ModelJournal& j) { j.assign(static_cast<E*>(h)->*member, static_cast<R*>(v)); };
  return f;
}
template <class E>
FieldSpec TextField(STEPstring E::*member, const QString& label) {
  FieldSpec f;
  f.kind = FieldKind::Text;
  f.label = label;
  f.getText = [member](STEPheader* h) { return std::string((static_cast<E*>(h)->*member).c_str()); };
  f.setText = [member](STEPheader* h, const std::string& v, ModelJournal& j) { j.assign(static_cast<E*>(h)->*member, v); };
  return f;
}


// The fields of one entity, built from their table: the controls, the values they show
// (the page's members) and the exchange with an entity.
class FieldForm {
 public:
  FieldForm(std::vector<FieldSpec> fieldList, QWidget* owner);
  // Lays the controls out (framed by group) into `layout`.
  void build(QBoxLayout* layout);
  const std::vector<FieldSpec>& fieldList() const { return fieldList_; }
  size_t size() const { return fieldList_.size(); }
  QWidget* widget(size_t i) const { return widgets_[i]; }
  QLabel* label(size_t i) const { return labels_[i]; }
  int indexOf(const QString& name) const;
  double& num(size_t i) { return num_[i]; }
  std::string& text(size_t i) { return text_[i]; }
  STEPheader*& ref(size_t i) { return ref_[i]; }

  void exchange(vui::DataExchange& dx);
  void show(STEPheader* entity);                       // entity -> members
  void store(STEPheader* entity, ModelJournal& j);     // members -> entity
  void defaults();                                     // the values New gives
  void copy(STEPheader* from, STEPheader* to, ModelJournal& j);
  void setItems(size_t i, const std::vector<std::pair<QString, STEPheader*>>& items);

 private:
  std::vector<FieldSpec> fieldList_;
  QWidget* owner_;
  std::vector<QWidget*> widgets_;
  std::vector<QLabel*> labels_;
  std::vector<double> num_;
  std::vector<std::string> text_;
  std::vector<STEPheader*> ref_;
};

// ---- Curves --------------------------------------------------------------------------------
// A control curve: level a up to x1, a straight line to level b at x2, level b beyond.
struct CurveSeries {
  double x1, a, x2, b;
  double riseBefore = 0, riseAfter = 0;  // the outer points lie this much above a and b
};
struct CurvePlan {
  bool draw = false;
  QString xTitle, yTitle;
  std::vector<CurveSeries> series;
  double yLow = 0, yHigh = 0;  // the axis runs floor(yLow) - 1 .. ceil(yHigh) + 1
};

// The chart of a control page. Hidden once because there was nothing to draw, it stays hidden
// until the sheet is opened anew.
class ControlCurve {
 public:
  explicit ControlCurve(QWidget* parent);
  QChartView* view() const { return view_; }
  void draw(const CurvePlan& plan);
  // What is drawn: the points of each series and the y axis range.
  std::vector<std::vector<QPointF>> points() const;
  std::pair<double, double> yRange() const;
  bool hiddenForGood() const { return hidden_; }

 private:
  QChartView* view_;
  bool hidden_ = false;
};

// ---- Pages -----------------------------------------------------------------------------------
enum class PageRole { Component, Control };

struct PageSpec {
  QString title;             // the tab
  int type = 0;              // entity type (exact)
  const char* base = "";     // the word AutoId names new entities with
  PageRole role = PageRole::Component;
  RenameRule rename = RenameRule::Exact;
  const char* help = nullptr;
  std::function<STEPheader*(STEPmodel*)> make;
  std::vector<FieldSpec> fields;
  bool storeBeforeNew = false;
  bool applyNeedsEntity = false;  // Apply refused (the sheet stays open) without a current entity
  bool applyKeepsWithout = false; // component: without a current entity Apply keeps the system's
  bool applyWithout = false;      // control: Apply also without a current control (the schedule then has none)
  bool selectMarksModified = true;
  bool protectable = false;       // the entity's protect flag locks it
  std::function<bool(STEPheader*)> isProtected;
  // Copy: what comes along beyond the copied fields.
  std::function<void(STEPheader* from, STEPheader* to, CEntityPage&)> copyMore;
  // New: what the new entity gets beyond its fields (parts it needs).
  std::function<void(STEPheader* made, CEntityPage&)> newMore;
  // After Show (extra lists, labels).
  std::function<void(CEntityPage&)> shown;
  // Store: what is written beyond the fields; false keeps the page.
  std::function<bool(CEntityPage&, STEPheader*)> storeMore;
  std::function<CurvePlan(CEntityPage&)> curve;
  // Extra widgets under the fields.
  std::function<void(CEntityPage&, QWidget* area)> extra;
  // Deletion of the page's entity (by default the sheet's rule).
  std::function<bool(CEntityPage&, STEPheader*)> erase;
  std::function<void(CEntityPage&)> enableMore;
  // Before an entity is shown (parts it must have first).
  std::function<void(CEntityPage&, STEPheader*)> beforeShow;
  // Activation, once the current entity is chosen and before it is shown.
  std::function<void(CEntityPage&)> activated;
  // A second entity the page edits with its own choice (shown and stored with the page, also
  // while the page has no current entity).
  std::function<void(CEntityPage&)> showPart;
  std::function<bool(CEntityPage&)> storePart;
  // Leaving the page, after its entity was stored.
  std::function<void(CEntityPage&)> left;
  // The curve is shown again when there is something to draw once more.
  bool curveReturns = false;
  // Without a current schedule a single control page keeps the control it shows.
  bool keepWithoutSchedule = false;
};

class CEntityPage : public vui::PropertyPage {
  Q_OBJECT
 public:
  CEntityPage(CSystemSheet* sheet, PageSpec sheetDef);

  const PageSpec& sheetDef() const { return pageDef_; }
  CSystemSheet* systemSheet() const { return sheet_; }
  EntityCombo* chooser() const { return chooser_; }
  STEPheader* current() const { return current_; }
  void setCurrent(STEPheader* e) { current_ = e; }
  std::vector<STEPheader*>& list() { return list_; }
  int type() const { return pageDef_.type; }
  bool isControl() const { return pageDef_.role == PageRole::Control; }
  bool locked() const;  // the current entity is protected

  // The page's members: the value shown in each field (numbers, texts, references).
  FieldForm& form() { return form_; }
  double value(int field) { return form_.num(field); }
  void setValue(int field, double v) { form_.num(field) = v; }
  int fieldIndex(const QString& name) const { return form_.indexOf(name); }
  QWidget* fieldWidget(int field) const { return form_.widget(field); }
  QWidget* fieldWidget(const QString& name) const;
  ControlCurve* curve() const { return curve_.get(); }

  void ShowEntity(STEPheader* entity);
  bool StoreEntity(STEPheader* entity);
  void FillEntityCombo();
  void EnableFields();
  void DrawCurve();

  // Commands.
  void onNew();
  void onCopy();
  void onDelete();
  void onSelect(int index);

  void onInitPage() override;
  bool onSetActive() override;
  bool onKillActive() override;
  bool onApply() override;

 protected:
  void exchange(vui::DataExchange& dx) override;

 private:
  void build();
  void refillRefs();
  QString appliedText() const;

  CSystemSheet* sheet_;
  PageSpec pageDef_;
  EntityCombo* chooser_ = nullptr;
  FieldForm form_;
  std::unique_ptr<ControlCurve> curve_;
  STEPheader* current_ = nullptr;
  std::vector<STEPheader*> list_;
};

// ---- The sheet ------------------------------------------------------------------------------
class CSchedulePage;
class CTimePage;
class CDayProfPage;

struct SheetSpec {
  QString caption;
  PageSpec component;
  std::vector<PageSpec> controls;
  bool dayProfilePage = false;  // the day-profile page follows the control pages
  int controlKind = 0;          // the control kind applied when no control page was activated
};

class CSystemSheet : public vui::PropertySheet {
  Q_OBJECT
 public:
  CSystemSheet(const QString& caption, QWidget* parent);
  ~CSystemSheet() override;

  // The objects edited: the zone or window owning the system, the system, the building.
  STEPheader* owner = nullptr;
  System* system = nullptr;
  Building* building = nullptr;
  ThermalZone* zone() const;
  Windoor* windoor() const;
  STEPmodel* model() const;

  Schedule* schedule = nullptr;        // the current schedule
  TimeDefinition* timeDef = nullptr;   // the current time definition
  std::vector<STEPheader*> timeDefs;   // the model's time definitions
  DayProfile* dayProfile = nullptr;    // the current day profile
  std::vector<STEPheader*> dayProfiles;
  int activeControlType = 0;           // the control page activated last (several control kinds)
  int unit = 0;                        // the component's power unit: 0 kW, 1 W/m2

  ModelJournal& journal() { return journal_; }
  CSchedulePage* schedulePage() const { return schedulePage_; }
  CTimePage* timePage() const { return timePage_; }
  CDayProfPage* dayProfPage() const { return dayProfPage_; }
  const std::vector<CEntityPage*>& entityPages() const { return entityPages_; }
  CEntityPage* componentPage() const;
  CEntityPage* pageOfType(int type) const;
  int controlKinds() const;

  // Builds the sheet from its table (the pages in their order) and sets the current entities.
  void Setup(const SheetSpec& sheetDef);
  void AddTimePage();
  // The stand-alone sheets: one time-definition or day-profile page.
  void SetupTimeOnly();
  void SetupProfileOnly();

  Control* ScheduleControl() const;
  TimeDefinition* ScheduleTime() const;
  void SetScheduleControl(Control* control);
  void SetScheduleTime();
  // The delete rule; true when the entity was deleted.
  bool DeleteEntity(STEPheader* entity);
  // Every entity of exactly `type` in the model, in model order (deleted ones left out).
  std::vector<STEPheader*> EntitiesOf(int type) const;
  // Creates an entity in the edited model (remembered by the journal).
  template <class E>
  E* Make() {
    auto* e = new E(model());
    journal_.created(e);
    return e;
  }
  void Adopt(STEPheader* made) { journal_.created(made); }

 private:
  ModelJournal journal_;
  CSchedulePage* schedulePage_ = nullptr;
  CTimePage* timePage_ = nullptr;
  CDayProfPage* dayProfPage_ = nullptr;
  std::vector<CEntityPage*> entityPages_;
};

}  // namespace zed

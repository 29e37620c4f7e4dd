/*
 * Opens the model editors as modal dialogs and settles their changes. Each Edit function makes the
 * edited model current for the dialog's run, builds a system sheet or a small dialog, runs it, and
 * hands its ModelJournal to Finish, which rolls back, records undo and commits according to
 * EditOptions. RegisterEditors installs the same editors as the model library's hooks, with
 * options that keep changes on cancel. On its first call only, it also registers named screens
 * that open each editor on an example project, and all of them share one example model that is
 * read once.
 */
#include "zaneditors/editors.h"

#include <QDir>
#include <QRegularExpression>
#include <QWidget>

#include <memory>

#include "dialogs.h"
#include "pages.h"
#include "sheettables.h"
#include "vexoui/screens.h"
#include "zanmdl/editor_hooks.h"

namespace zed {
namespace {

// The edited model is the current one while an editor is open (AutoId numbers from it).
class CurrentModelScope {
 public:
  // The model current before is put back on destruction, even a null one; a null m leaves the
  // current model as it is for the scope's life.
  explicit CurrentModelScope(STEPmodel* m) : old_(CurrentModel()) {
    if (m) CurrentModel(m);
  }
  ~CurrentModelScope() { CurrentModel(old_); }

 private:
  STEPmodel* old_;
};

// What an editor's end does with its changes; answers "changed" (OK with a change).
bool Finish(ModelJournal& journal, bool ok, const EditOptions& options) {
  // Traced: OK with changes and recordUndo set gives recordBefore, commit, true. OK without
  // changes commits and gives false. Cancel with revertOnCancel rolls back and gives false. Cancel
  // without it still commits, so edits made in the dialog stay.
  const bool changed = journal.changed();
  if (!ok && options.revertOnCancel) {
    journal.rollback();
    return false;
  }
  // The undo record is made only for an accepted edit that changed something; recordUndo is passed
  // to the journal as it is.
  if (ok && changed && options.recordUndo) journal.recordBefore(options.recordUndo);
  journal.commit();
  return ok && changed;
}

// Null for a null system or for a system type with no sheet spec, so callers must check before
// opening. Owner, system and building are placed on the sheet before Setup, which is given only
// the spec.
std::unique_ptr<CSystemSheet> MakeSystemSheet(STEPheader* owner, System* system, Building* building, QWidget* parent) {
  if (!system) return nullptr;
  std::optional<SheetSpec> sheetDef = SheetFor(system->system_type);
  if (!sheetDef) return nullptr;
  auto sheet = std::make_unique<CSystemSheet>(sheetDef->caption, parent);
  sheet->owner = owner;
  sheet->system = system;
  sheet->building = building;
  sheet->Setup(*sheetDef);
  return sheet;
}

bool RunSystemSheet(STEPheader* owner, System* system, Building* building, const EditOptions& options, bool* ok = nullptr) {
  // The owner's model stays current for the whole run, Finish included; with no owner the current
  // model is kept.
  CurrentModelScope scope(owner ? owner->Model() : nullptr);
  auto sheet = MakeSystemSheet(owner, system, building, options.parent);
  // With no sheet nothing is shown, and *ok keeps the value the caller gave it.
  if (!sheet) return false;
  const bool accepted = sheet->exec() == QDialog::Accepted;
  // Acceptance is reported apart from the result, since Finish answers false for an OK without
  // changes.
  if (ok) *ok = accepted;
  return Finish(sheet->journal(), accepted, options);
}

std::unique_ptr<CSystemSheet> MakeTimeSheet(STEPmodel* model, TimeDefinition* first, QWidget* parent) {
  auto sheet = std::make_unique<CSystemSheet>(QObject::tr("TimeDefinition"), parent);
  sheet->timeDef = first;
  // Gathers every TimeDefinition of the model in instance-chain order; a null model gives an empty
  // list, and first is the one shown at the start.
  for (STEPheader* h = model ? model->Inst() : nullptr; h; h = h->NextHead())
    if (h->Type() == TimeDefinition::kType) sheet->timeDefs.push_back(h);
  sheet->SetupTimeOnly();
  return sheet;
}

std::unique_ptr<CSystemSheet> MakeProfSheet(STEPmodel* model, DayProfile* first, QWidget* parent) {
  auto sheet = std::make_unique<CSystemSheet>(QObject::tr("DayProfile"), parent);
  sheet->dayProfile = first;
  // The same gathering for DayProfile instances, for the profile-only sheet.
  for (STEPheader* h = model ? model->Inst() : nullptr; h; h = h->NextHead())
    if (h->Type() == DayProfile::kType) sheet->dayProfiles.push_back(h);
  sheet->SetupProfileOnly();
  return sheet;
}

}  // namespace

bool EditSystem(ThermalZone* zone, System* system, Building* building, const EditOptions& options) {
  return RunSystemSheet(zone, system, building, options);
}

bool EditWindowSystem(Windoor* windoor, System* system, const EditOptions& options) {
  return RunSystemSheet(windoor, system, nullptr, options);
}

bool EditTimeDefinitions(STEPmodel* model, TimeDefinition* first, const EditOptions& options) {
  // MakeTimeSheet always returns a sheet, so unlike the system sheets there is no early false
  // here.
  CurrentModelScope scope(model);
  auto sheet = MakeTimeSheet(model, first, options.parent);
  return Finish(sheet->journal(), sheet->exec() == QDialog::Accepted, options);
}

bool EditDayProfiles(STEPmodel* model, DayProfile* first, const EditOptions& options) {
  CurrentModelScope scope(model);
  auto sheet = MakeProfSheet(model, first, options.parent);
  return Finish(sheet->journal(), sheet->exec() == QDialog::Accepted, options);
}

bool EditRoomTemp(Room* room, const EditOptions& options, RoomTemp** chosen) {
  // Cleared first, so a null room or a cancel leaves the caller with null.
  if (chosen) *chosen = nullptr;
  if (!room) return false;
  CurrentModelScope scope(room->Model());
  ModelJournal journal;
  CRoomTempDlg dlg(room, journal, options.parent);
  const bool ok = dlg.exec() == QDialog::Accepted;
  if (ok) {
    // Both links go through the journal, so they share the commit and undo record of the dialog's
    // own edits; choosing a room temperature clears behave_like.
    journal.assign(room->has_temp, static_cast<RoomTemp*>(dlg.current()));
    journal.assign(room->behave_like, static_cast<ThermalZone*>(nullptr));
    // Read back after the assignment, so the caller gets the dialog's current entity.
    if (chosen) *chosen = room->has_temp;
  }
  return Finish(journal, ok, options);
}

bool EditSite(Building* building, const QString& folder, const EditOptions& options, Site** chosen) {
  if (chosen) *chosen = nullptr;
  if (!building) return false;
  CurrentModelScope scope(building->Model());
  ModelJournal journal;
  CSiteDlg dlg(building, folder, journal, options.parent);
  const bool ok = dlg.exec() == QDialog::Accepted;
  // The answer is read from the building after the dialog, so it is whatever site the dialog left
  // linked there.
  if (ok && chosen) *chosen = building->located_on_site;
  return Finish(journal, ok, options);
}

bool EditGround(Building* building, Cell* cell, const EditOptions& options, Ground** chosen) {
  if (chosen) *chosen = nullptr;
  if (!building) return false;
  CurrentModelScope scope(building->Model());
  ModelJournal journal;
  Site* site = building->located_on_site;
  // A building without a site gives the dialog no ground to start from.
  CGroundDlg dlg(building, site ? site->has_ground : nullptr, cell, journal, options.parent);
  const bool ok = dlg.exec() == QDialog::Accepted;
  // Unlike EditSite, the answer is the dialog's current ground, not a link read from the model.
  if (ok && chosen) *chosen = static_cast<Ground*>(dlg.current());
  return Finish(journal, ok, options);
}

// ---- The model's hooks and the pictures -------------------------------------------------------------

namespace {

// Hooks keep cancelled edits: with revertOnCancel false, Finish commits the journal even on
// Cancel.
EditOptions HookOptions() {
  EditOptions o;
  o.revertOnCancel = false;
  return o;
}

// The example project, read once for the pictures.
ZanTotalModel* ExampleModel() {
  // Made on the first call and kept to program end; later calls reuse it without reading again.
  static std::unique_ptr<ZanTotalModel> model;
  if (!model) {
    model = std::make_unique<ZanTotalModel>();
    // The environment variable takes precedence over the build-time VEXO_SOURCE_DIR macro.
    QString dir = qEnvironmentVariable("VEXO_SOURCE_DIR");
    if (dir.isEmpty()) dir = QStringLiteral(VEXO_SOURCE_DIR);
    const std::string path = QDir(dir).filePath("examples/office.zan").toStdString();
    // The model current before the read is put back, so reading the example does not change the
    // caller's current model.
    STEPmodel* old = CurrentModel();
    model->Read(true, path.c_str());
    CurrentModel(old);
  }
  return model.get();
}

template <class E>
E* First(STEPmodel* m) {
  // Scans the model's instance chain, so m must not be null; the answer is null when the model has
  // no instance of E.
  for (STEPheader* h = m->Inst(); h; h = h->NextHead())
    if (h->Type() == E::kType) return static_cast<E*>(h);
  return nullptr;
}

QWidget* Pictured(QWidget* w, int page = 0) {
  w->show();
  // A widget that is not a property sheet is only shown, and page is ignored.
  if (auto* sheet = qobject_cast<vui::PropertySheet*>(w)) sheet->setActivePage(page);
  return w;
}

// A system of a kind in the example's first zone with one; made (with a new component) when the
// example has none.
System* ExampleSystem(ZanTotalModel* m, int kind, ThermalZone** zone) {
  *zone = First<ThermalZone>(m);
  // Zones are searched in chain order and each zone's services in list order; the first system of
  // the kind wins, and its zone replaces the first-zone default.
  for (STEPheader* h = m->Inst(); h; h = h->NextHead()) {
    if (h->Type() != ThermalZone::kType) continue;
    auto* z = static_cast<ThermalZone*>(h);
    for (STEPlist* n = z->has_service ? z->has_service->First() : nullptr; n; n = n->next) {
      auto* s = static_cast<System*>(n->value.inst);
      if (s && s->system_type == kind) {
        *zone = z;
        return s;
      }
    }
  }
  // Nothing matched: *zone stays the model's first zone (null if none), and the new System is not
  // linked into it.
  auto* s = new System(m);
  s->system_type = static_cast<SysType>(kind);
  return s;
}

// The sheet of the example's system of a kind (a window's for window systems), shown.
std::unique_ptr<CSystemSheet> ExampleSheet(int kind, QWidget* main) {
  ZanTotalModel* m = ExampleModel();
  ThermalZone* zone = nullptr;
  System* system = ExampleSystem(m, kind, &zone);
  // These three kinds belong to windows, so their sheet is owned by the example's first Windoor
  // instead of a zone.
  const bool window = kind == ShutterSys || kind == ShadingSys || kind == WinregSys;
  STEPheader* owner = window ? static_cast<STEPheader*>(First<Windoor>(m)) : static_cast<STEPheader*>(zone);
  auto sheet = MakeSystemSheet(owner, system, First<Building>(m), main);
  sheet->show();
  return sheet;
}

void AddSystemScreens(const char* name, int kind) {
  std::optional<SheetSpec> sheetDef = SheetFor(kind);
  if (!sheetDef) return;
  // One screen for the component page plus one per control page. Example: for name heating, a
  // control titled Floor Heat Control gives the screen editor-heating-floorheatcontrol, because
  // the title is lowercased and every character outside a-z and 0-9 is dropped.
  const int pages = 1 + static_cast<int>(sheetDef->controls.size());
  for (int i = 0; i < pages; ++i) {
    const QString title =
        i == 0 ? QString(name) : QString("%1-%2").arg(name).arg(sheetDef->controls[i - 1].title.toLower().remove(QRegularExpression("[^a-z0-9]")));
    vui::AddScreen(QStringLiteral("editor-") + title, [kind, i](QWidget* main) -> QWidget* {
      auto sheet = ExampleSheet(kind, main);
      CEntityPage* component = sheet->componentPage();
      // The component page is given a new entity when the example has none, so it is never
      // pictured empty.
      if (!component->current()) component->onNew();
      // Screen i = 0 opens page 0, i = 1 opens page 2 and i = 2 opens page 3.
      const int page = i == 0 ? 0 : 1 + i;  // after the schedule page
      sheet->setActivePage(page);
      if (auto* p = qobject_cast<CEntityPage*>(sheet->activePage()); p && !p->current()) {
        // A control made here is applied and the sheet opened anew: a control page draws its
        // curve only when it opens on a control.
        p->onNew();
        if (p->isControl() && p->curve()) {
          sheet->apply();
          // The first sheet is destroyed when the new one takes its place in the unique_ptr.
          sheet = ExampleSheet(kind, main);
          sheet->setActivePage(page);
        }
      }
      // Released: the returned widget, parented to main, is no longer deleted when this lambda
      // ends.
      return sheet.release();
    });
  }
  // Only specs that ask for it get the extra day-profile screen.
  if (!sheetDef->dayProfilePage) return;
  // The day profile the system's schedule applies, with its chart (a new one when it has none).
  vui::AddScreen(QStringLiteral("editor-%1-dayprofile").arg(name), [kind](QWidget* main) -> QWidget* {
    auto sheet = ExampleSheet(kind, main);
    CDayProfPage* profiles = sheet->dayProfPage();
    // The profile page is found by pointer, since its position depends on the spec.
    for (int i = 0; i < sheet->pageCount(); ++i)
      if (sheet->page(i) == profiles) sheet->setActivePage(i);
    // An existing profile is preferred, the first in the chooser's list; a new one is made only
    // when none could be selected.
    if (!profiles->current() && profiles->chooser()->combo()->count() > 0) profiles->onSelect(0);
    if (!profiles->current()) profiles->onNew();
    return sheet.release();
  });
}

void AddScreens() {
  // Fifteen named system kinds; a kind with no sheet spec adds no screens.
  const std::pair<const char*, int> systems[] = {{"heating", HeatSys},       {"cooling", CoolSys},
                                                 {"lighting", LightSys},     {"mixing", MixSys},
                                                 {"equipment", EquipSys},    {"moisture", MoistureSys},
                                                 {"shutter", ShutterSys},    {"regulation", WinregSys},
                                                 {"floorheating", FloorhtSys}, {"heatpump", HeatPumpSys},
                                                 {"people", PeopSys},
                                                 {"shading", ShadingSys},    {"ventilation", VentilationSys},
                                                 {"infiltration", InfiltSys}, {"venting", VentingSys}};
  for (auto& [name, kind] : systems) AddSystemScreens(name, kind);
  vui::AddScreen("editor-time", [](QWidget* main) -> QWidget* {
    ZanTotalModel* m = ExampleModel();
    return Pictured(MakeTimeSheet(m, First<TimeDefinition>(m), main).release());
  });
  vui::AddScreen("editor-dayprofile", [](QWidget* main) -> QWidget* {
    ZanTotalModel* m = ExampleModel();
    return Pictured(MakeProfSheet(m, First<DayProfile>(m), main).release());
  });
  vui::AddScreen("editor-roomtemp", [](QWidget* main) -> QWidget* {
    // Static so the journal outlives this call, as the returned dialog is still alive after it;
    // each screen has its own.
    static ModelJournal journal;
    ZanTotalModel* m = ExampleModel();
    auto* dlg = new CRoomTempDlg(First<Room>(m), journal, main);
    if (!dlg->current()) dlg->onNew();
    return Pictured(dlg);
  });
  vui::AddScreen("editor-site", [](QWidget* main) -> QWidget* {
    static ModelJournal journal;
    ZanTotalModel* m = ExampleModel();
    // The dialog is given an empty folder.
    return Pictured(new CSiteDlg(First<Building>(m), QString(), journal, main));
  });
  vui::AddScreen("editor-ground", [](QWidget* main) -> QWidget* {
    static ModelJournal journal;
    ZanTotalModel* m = ExampleModel();
    Building* b = First<Building>(m);
    Site* s = b ? b->located_on_site : nullptr;
    // A missing building, site or ground reaches the dialog as a null ground, and no cell is
    // given.
    return Pictured(new CGroundDlg(b, s ? s->has_ground : nullptr, nullptr, journal, main));
  });
}

}  // namespace

void RegisterEditors() {
  zanmdl::EditorHooks hooks;
  // Answers OK for any accepted sheet, changed or not, and Cancelled when the sheet was cancelled
  // or could not be made.
  hooks.systemSheet = [](const zanmdl::SystemSheetCall& call) {
    bool ok = false;
    // A windoor, when one is given, is the owner in place of the zone.
    STEPheader* owner = call.windoor ? static_cast<STEPheader*>(call.windoor) : static_cast<STEPheader*>(call.zone);
    RunSystemSheet(owner, call.system, call.building, HookOptions(), &ok);
    return ok ? zanmdl::kSheetOk : zanmdl::kSheetCancelled;
  };
  hooks.timeSheet = [](const zanmdl::TimeSheetCall& call) {
    // With no definition, the model current at the call is used.
    STEPmodel* m = call.definition ? call.definition->Model() : CurrentModel();
    CurrentModelScope scope(m);
    // No parent widget is passed from a hook.
    auto sheet = MakeTimeSheet(m, call.definition, nullptr);
    const bool ok = sheet->exec() == QDialog::Accepted;
    // Finish's answer is not needed here, because acceptance alone decides the hook's result.
    Finish(sheet->journal(), ok, HookOptions());
    return ok ? zanmdl::kSheetOk : zanmdl::kSheetCancelled;
  };
  hooks.profSheet = [](const zanmdl::ProfSheetCall& call) {
    STEPmodel* m = call.profile ? call.profile->Model() : CurrentModel();
    CurrentModelScope scope(m);
    auto sheet = MakeProfSheet(m, call.profile, nullptr);
    const bool ok = sheet->exec() == QDialog::Accepted;
    Finish(sheet->journal(), ok, HookOptions());
    return ok ? zanmdl::kSheetOk : zanmdl::kSheetCancelled;
  };
  // Each of the three lookups answers the entity the editor settled on, or null on cancel or when
  // there is nothing to edit.
  hooks.roomTemp = [](Room* room) {
    RoomTemp* chosen = nullptr;
    EditRoomTemp(room, HookOptions(), &chosen);
    return chosen;
  };
  hooks.site = [](Building* b, const char* folder) {
    Site* chosen = nullptr;
    // A null folder becomes an empty string.
    EditSite(b, QString::fromStdString(folder ? folder : ""), HookOptions(), &chosen);
    return chosen;
  };
  hooks.ground = [](Building* b, Cell* cell) {
    Ground* chosen = nullptr;
    EditGround(b, cell, HookOptions(), &chosen);
    return chosen;
  };
  // The hooks are replaced on every call, but the screens are added only once, guarded by the
  // static flag.
  zanmdl::SetEditorHooks(std::move(hooks));
  static bool pictured = false;
  if (!pictured) {
    pictured = true;
    AddScreens();
  }
}

}  // namespace zed

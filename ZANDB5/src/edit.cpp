/*
 * Writes material and building element edits to the zandb database, with each edit held inside one
 * savepoint. Transaction rolls that savepoint back on any exit that does not reach a successful
 * Commit. LoadAspects and ElementRows::Load fill the state an editor shows. WriteEditedMaterial
 * and WriteEditedElement compare that loaded state with the editor's state and with what the file
 * holds now, report a conflict through Changed, and write only the parts that changed.
 * RereadMaterial and RereadElement replace the loaded state after a conflict, so that a repeated
 * write stores the sheet over the other change. The file also holds small helpers for number text,
 * a polynomial fit and colour channels.
 */
#include "zandb5/edit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/text.h"
#include "zandb5/ranges.h"

namespace zandb {

namespace {

// Called by Step after each row written or deleted and after each copied curve; empty until
// SetEditStepHook sets it, so Step then does nothing.
std::function<void()> g_stepHook;

// Callers invoke this after each completed database change, so a hook sees progress one row or
// statement at a time.
void Step() {
  if (g_stepHook) g_stepHook();
}

// One edit: a savepoint that is released when the edit ends well and rolled back otherwise.
class Transaction {
 public:
  // The savepoint is named "edit" on the database's connection; ok_ records whether it opened, and
  // Update, Delete and Commit do nothing once it is false.
  explicit Transaction(CZanDB& db, std::string* error) : db_(db.Connection()), error_(error) {
    ok_ = db_.Exec("SAVEPOINT edit", error);
  }
  // Runs on every exit that did not get past Commit, such as a failed step, a conflict or an early
  // return, and undoes every row written since the savepoint; rolling back leaves the savepoint
  // open, so it is then released.
  ~Transaction() {
    if (!open_) return;
    db_.Exec("ROLLBACK TO edit");
    db_.Exec("RELEASE edit");
  }
  bool ok() const { return ok_; }
  // Marks the edit failed with the connection's error.
  bool Fail(const std::string& what = {}) {
    // Only the first error text is kept, so the message explaining the first failure is not
    // replaced by a later one; without `what` the connection's last error is used.
    if (error_ && error_->empty()) *error_ = what.empty() ? std::string(db_.LastError()) : what;
    ok_ = false;
    return false;
  }
  bool Commit() {
    if (!ok_) return false;
    // Cleared before the release, so from here this method decides the outcome and the destructor
    // does nothing; a failed release undoes the rows here instead.
    open_ = false;
    if (!db_.Exec("RELEASE edit", error_)) {
      db_.Exec("ROLLBACK TO edit");
      db_.Exec("RELEASE edit");
      return false;
    }
    return true;
  }
  // Runs the update of the row being added or edited; the step hook follows every row.
  bool Update(plat::db::Recordset& set) {
    // Once any step has failed, no further row is written and false comes back, so chained calls
    // stop at the first failure.
    if (!ok_) return false;
    if (!set.Update(error_)) return Fail();
    Step();
    return true;
  }
  bool Delete(plat::db::Recordset& set) {
    if (!ok_) return false;
    if (!set.Delete(error_)) return Fail();
    Step();
    return true;
  }

 private:
  // The connection of the CZanDB passed in, used for the savepoint commands and LastError.
  plat::db::Database& db_;
  // May be null; Fail then keeps no text.
  std::string* error_;
  // True while the savepoint is open and no step has failed.
  bool ok_ = false;
  // Tells the destructor to roll back; only Commit clears it.
  bool open_ = true;
};

// Adds a row of an aspect for `sfb`.
template <class Row, class Set>
bool AddAspect(Transaction& t, Set& set, const Row& row, const std::string& sfb) {
  // Store fills the row's own columns, then column 0 receives the key `sfb`, which ties the aspect
  // row to its material.
  set.AddNew();
  row.Store(set);
  set.SetField(0, sfb);
  return t.Update(set);
}

// Writes an aspect of an edited material: kept, changed, added or deleted.
template <class Row, class Set>
bool WriteAspect(Transaction& t, Set& set, const Aspect<Row>& a, const std::string& sfb) {
  // Aspects the editor does not show, or whose table is not open, are left as the file has them.
  if (!a.shown || !set.IsOpen()) return true;
  const bool found = set.FindMadeOf(sfb);
  if (found) {
    // An aspect cleared in the editor removes its stored row instead of keeping a row of zeros.
    if (a.row.IsEmpty()) return t.Delete(set);
    if (!set.Edit()) return t.Fail();
    a.row.Store(set);
    set.SetField(0, sfb);
    return t.Update(set);
  }
  // Nothing stored and nothing entered, so no row is added.
  if (a.row.IsEmpty()) return true;
  return AddAspect(t, set, a.row, sfb);
}

// Deletes every row of a table whose key column matches `sfb`.
bool DeleteKeyed(Transaction& t, CZanRecordset& set, const char* key, const std::string& sfb) {
  // A table that is not open has nothing to delete and counts as success.
  if (!set.IsOpen()) return true;
  // The key is compared case-insensitively, so "f71" also matches "F71"; `sfb` is bound as a
  // parameter rather than spliced into the text.
  const std::string filter = plat::db::QuoteIdentifier(key) + " = ? COLLATE NOCASE";
  if (!set.Query(filter, "", sfb)) return t.Fail();
  // Each matching row is deleted through the transaction, so a failure on any row undoes the whole
  // edit.
  for (set.MoveFirst(); !set.IsEOF(); set.MoveNext())
    if (!t.Delete(set)) return false;
  return true;
}

}  // namespace

// Replaces any earlier hook; an empty function turns the stepping off.
void SetEditStepHook(std::function<void()> hook) { g_stepHook = std::move(hook); }

// ---- Rows -----------------------------------------------------------------------------
void MaterialRow::Load(const CMaterialSet& s) {
  sfb = s.GetText(CMaterialSet::kSfb);
  unit = s.GetText(CMaterialSet::kUnit);
  density = s.GetDouble(CMaterialSet::kDensity);
  name = s.GetText(CMaterialSet::kName);
}
void MaterialRow::Store(CMaterialSet& s) const {
  s.SetField(CMaterialSet::kSfb, sfb);
  s.SetField(CMaterialSet::kUnit, unit);
  s.SetField(CMaterialSet::kDensity, density);
  s.SetField(CMaterialSet::kName, name);
}

namespace {

// The number columns of a row: loaded, stored and tested for "nothing entered" alike.
template <class Row>
struct NumberField {
  // Column index in the row's recordset.
  int column;
  // Member that holds the column's value; LoadNumbers, StoreNumbers and NumbersZero walk the same
  // table, so a column added to it is loaded, stored and tested alike.
  double Row::*value;
};

// Reads each listed column into its member through the member pointer.
template <class Row, class Set, size_t N>
void LoadNumbers(const Set& s, Row& row, const NumberField<Row> (&fields)[N]) {
  for (const NumberField<Row>& f : fields) row.*f.value = s.GetDouble(f.column);
}
template <class Row, class Set, size_t N>
void StoreNumbers(Set& s, const Row& row, const NumberField<Row> (&fields)[N]) {
  for (const NumberField<Row>& f : fields) s.SetField(f.column, row.*f.value);
}
// True only when every listed number is exactly zero; such a row counts as nothing entered, so
// WriteAspect deletes it or adds nothing.
template <class Row, size_t N>
bool NumbersZero(const Row& row, const NumberField<Row> (&fields)[N]) {
  for (const NumberField<Row>& f : fields)
    if (row.*f.value != 0) return false;
  return true;
}

}  // namespace

const NumberField<ConstRow> kConstFields[] = {{CConstMaterialSet::kCp, &ConstRow::cp},
                                              {CConstMaterialSet::kLambda, &ConstRow::lambda}};
void ConstRow::Load(const CConstMaterialSet& s) { LoadNumbers(s, *this, kConstFields); }
void ConstRow::Store(CConstMaterialSet& s) const { StoreNumbers(s, *this, kConstFields); }

const NumberField<EnvRow> kEnvFields[] = {
    {CEnvMaterialSet::kGrossEnergy, &EnvRow::grossEnergy}, {CEnvMaterialSet::kCoal, &EnvRow::coal},
    {CEnvMaterialSet::kOil, &EnvRow::oil},                 {CEnvMaterialSet::kNaturalGas, &EnvRow::naturalGas},
    {CEnvMaterialSet::kCo2, &EnvRow::co2},                 {CEnvMaterialSet::kSo2, &EnvRow::so2},
    {CEnvMaterialSet::kNox, &EnvRow::nox}};
void EnvRow::Load(const CEnvMaterialSet& s) { LoadNumbers(s, *this, kEnvFields); }
void EnvRow::Store(CEnvMaterialSet& s) const { StoreNumbers(s, *this, kEnvFields); }
bool EnvRow::IsEmpty() const { return NumbersZero(*this, kEnvFields); }

const NumberField<FinishRow> kFinishFields[] = {
    {CFinishMaterialSet::kEmissivity, &FinishRow::emissivity},
    {CFinishMaterialSet::kSolarAbsorptance, &FinishRow::solarAbsorptance},
    {CFinishMaterialSet::kReflectance, &FinishRow::reflectance},
    {CFinishMaterialSet::kRoughness, &FinishRow::roughness},
    {CFinishMaterialSet::kSpecularity, &FinishRow::specularity},
    {CFinishMaterialSet::kRed, &FinishRow::red},
    {CFinishMaterialSet::kGreen, &FinishRow::green},
    {CFinishMaterialSet::kBlue, &FinishRow::blue}};
void FinishRow::Load(const CFinishMaterialSet& s) { LoadNumbers(s, *this, kFinishFields); }
void FinishRow::Store(CFinishMaterialSet& s) const {
  StoreNumbers(s, *this, kFinishFields);
  // The surface resist column is written as 0 on every store; it is no member of FinishRow, so it
  // plays no part in IsEmpty.
  s.SetField(CFinishMaterialSet::kSurfaceResist, 0.0);
}
bool FinishRow::IsEmpty() const { return NumbersZero(*this, kFinishFields); }

void GlazingRow::Load(const CGlazingMaterialSet& s) {
  diffuse = s.GetDouble(CGlazingMaterialSet::kDiffuseTransm);
  centreU = s.GetDouble(CGlazingMaterialSet::kCntRValue);
  light = s.GetDouble(CGlazingMaterialSet::kLinThermResist);
  // The four curve coefficients lie in consecutive columns from kA0, so kA0 + i addresses a[i].
  for (int i = 0; i < 4; ++i) a[i] = s.GetDouble(CGlazingMaterialSet::kA0 + i);
}
void GlazingRow::Store(CGlazingMaterialSet& s) const {
  s.SetField(CGlazingMaterialSet::kDiffuseTransm, diffuse);
  s.SetField(CGlazingMaterialSet::kCntRValue, centreU);
  s.SetField(CGlazingMaterialSet::kLinThermResist, light);
  for (int i = 0; i < 4; ++i) s.SetField(CGlazingMaterialSet::kA0 + i, a[i]);
}
bool GlazingRow::IsEmpty() const {
  // Empty only when all seven numbers are zero.
  return a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0 && centreU == 0 && diffuse == 0 && light == 0;
}
double GlazingRow::Transmittance(double theta) const {
  // A user-defined curve is a0 + a1·θ + a2·θ² + a3·θ³, evaluated in Horner form.
  if (UserDefinedCurve()) return ((a[3] * theta + a[2]) * theta + a[1]) * theta + a[0];
  const double x = theta * 3.141592654 / 180 * 0.572958;
  const double x6 = std::pow(x, 6);
  // At θ = 0, x is 0 and f is 1, so the result is a[0].
  const double f = 1 - 0.04 * x - (2.933 - 2.13 * x6) * x6;
  // A negative f gives 0, and an f above 1 is capped at 1 before scaling by a[0].
  return f >= 0 ? a[0] * std::min(1.0, f) : 0;
}

const NumberField<GlazingExRow> kGlazingExFields[] = {
    {CGlazingMatExSet::kTau, &GlazingExRow::tau},         {CGlazingMatExSet::kRefl, &GlazingExRow::refl},
    {CGlazingMatExSet::kAbsorp, &GlazingExRow::absorp},   {CGlazingMatExSet::kAbsorp2, &GlazingExRow::absorp2},
    {CGlazingMatExSet::kRefl2, &GlazingExRow::refl2}};
void GlazingExRow::Load(const CGlazingMatExSet& s) {
  LoadNumbers(s, *this, kGlazingExFields);
  source = s.GetText(CGlazingMatExSet::kSource);
}
void GlazingExRow::Store(CGlazingMatExSet& s) const {
  StoreNumbers(s, *this, kGlazingExFields);
  s.SetField(CGlazingMatExSet::kSource, source);
}
// Empty only when all five numbers are zero and no source text is set.
bool GlazingExRow::IsEmpty() const { return NumbersZero(*this, kGlazingExFields) && source.empty(); }

void FrameRow::Load(const CFrameMaterialSet& s) { uValue = s.GetDouble(CFrameMaterialSet::kUValue); }
void FrameRow::Store(CFrameMaterialSet& s) const { s.SetField(CFrameMaterialSet::kUValue, uValue); }

void PvRow::Load(const CPvMaterialSet& s) {
  efficiency = s.GetDouble(CPvMaterialSet::kEfficiency);
  desc = s.GetText(CPvMaterialSet::kDesc);
  // Any non-zero stored value is read as 1, so prop holds only 0 or 1.
  prop = s.GetInt(CPvMaterialSet::kProp) ? 1 : 0;
  shadEff = s.GetDouble(CPvMaterialSet::kShadEff);
}
void PvRow::Store(CPvMaterialSet& s) const {
  s.SetField(CPvMaterialSet::kEfficiency, efficiency);
  s.SetField(CPvMaterialSet::kDesc, desc);
  s.SetField(CPvMaterialSet::kProp, prop);
  s.SetField(CPvMaterialSet::kShadEff, shadEff);
}

const NumberField<MoistRow> kMoistFields[] = {
    {CMoistMaterialSet::kDtFreez, &MoistRow::dtfreez},   {CMoistMaterialSet::kLambda, &MoistRow::lambda},
    {CMoistMaterialSet::kLambdaUw, &MoistRow::lambdauw}, {CMoistMaterialSet::kLambdaUi, &MoistRow::lambdaui},
    {CMoistMaterialSet::kTcLambda, &MoistRow::tclambda}, {CMoistMaterialSet::kUcr, &MoistRow::ucr},
    {CMoistMaterialSet::kUcap, &MoistRow::ucap},         {CMoistMaterialSet::kUvac, &MoistRow::uvac}};
void MoistRow::Load(const CMoistMaterialSet& s) { LoadNumbers(s, *this, kMoistFields); }
void MoistRow::Store(CMoistMaterialSet& s) const { StoreNumbers(s, *this, kMoistFields); }
bool MoistRow::IsEmpty() const { return NumbersZero(*this, kMoistFields); }

void ElementRow::Load(const CBuildElemSet& s) {
  sfb = s.GetText(CBuildElemSet::kSfb);
  name = s.GetText(CBuildElemSet::kName);
  unit = s.GetText(CBuildElemSet::kUnit);
  lifetime = s.GetDouble(CBuildElemSet::kLifetime);
}
void ElementRow::Store(CBuildElemSet& s) const {
  s.SetField(CBuildElemSet::kSfb, sfb);
  s.SetField(CBuildElemSet::kName, name);
  s.SetField(CBuildElemSet::kUnit, unit);
  s.SetField(CBuildElemSet::kLifetime, lifetime);
}

namespace {
template <class Row, class Set>
void LoadAspect(Set& set, Aspect<Row>& a, const std::string& sfb) {
  // `exists` records whether the file held a row; when no row is found the row is left as it was,
  // so a fresh MaterialEdit is needed for empty pages, as RereadMaterial builds.
  a.exists = set.IsOpen() && set.FindMadeOf(sfb);
  if (a.exists) a.row.Load(set);
}
}  // namespace

// The material's SfB picks which pages are loaded. Thermal and glazing are shown even when their
// table is not open; moisture, glazingEx, frame, finish and pv are shown only when their table is
// open. The environment page depends on `withEnvironment`, not on the kind.
void MaterialEdit::LoadAspects(CZanDB& db, bool withEnvironment) {
  const std::string& sfb = material.sfb;
  switch (EditKindOf(sfb)) {
    case EditKind::Construction:
      thermal.shown = true;
      LoadAspect(db.m_ConstMaterialSet, thermal, sfb);
      // True when the PCM lambda table holds a curve for this material.
      pcm = db.m_PcmLambdaSet.IsOpen() && db.m_PcmLambdaSet.HasCurve(sfb);
      moisture.shown = db.m_MoistMaterialSet.IsOpen();
      LoadAspect(db.m_MoistMaterialSet, moisture, sfb);
      break;
    case EditKind::Glazing:
      glazing.shown = true;
      LoadAspect(db.m_GlazingMaterialSet, glazing, sfb);
      glazingEx.shown = db.m_GlazingMatExSet.IsOpen();
      LoadAspect(db.m_GlazingMatExSet, glazingEx, sfb);
      break;
    case EditKind::Frame:
      frame.shown = db.m_FrameMaterialSet.IsOpen();
      LoadAspect(db.m_FrameMaterialSet, frame, sfb);
      break;
    case EditKind::Finish:
      finish.shown = db.m_FinishMaterialSet.IsOpen();
      LoadAspect(db.m_FinishMaterialSet, finish, sfb);
      break;
    case EditKind::Pv:
      pv.shown = db.m_PvMaterialSet.IsOpen();
      LoadAspect(db.m_PvMaterialSet, pv, sfb);
      break;
    case EditKind::None:
      break;
  }
  if (withEnvironment) {
    environment.shown = true;
    LoadAspect(db.m_EnvMaterialSet, environment, sfb);
  }
}

// Only the first character counts, with ASCII letters lowercased: "F71" gives 'f' and
// Construction, "A2" gives Glazing, "3.1" gives Finish, and an empty text, 'd', 'w' to 'z' or any
// other character gives None.
EditKind EditKindOf(std::string_view sfb) {
  if (sfb.empty()) return EditKind::None;
  char c = sfb[0];
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (c == 'a') return EditKind::Glazing;
  if (c == 'b' || c == 'c') return EditKind::Frame;
  if (c >= '0' && c <= '8') return EditKind::Finish;
  if (c == '9') return EditKind::Pv;
  if (c >= 'e' && c <= 'v') return EditKind::Construction;
  return EditKind::None;
}

// ---- Edits ----------------------------------------------------------------------------
bool WriteNewMaterial(CZanDB& db, const MaterialEdit& edit, bool copy, const std::string& source,
                      std::string* error) {
  const std::string& sfb = edit.material.sfb;
  // An empty key returns false before any transaction and leaves *error untouched.
  if (sfb.empty()) return false;
  Transaction t(db, error);
  if (!t.ok()) return false;
  CMaterialSet& materials = db.m_MaterialSet;
  // An existing material with this key refuses the whole add with a message.
  if (materials.Select(sfb, false)) return t.Fail("Sfb number is already used");
  materials.AddNew();
  edit.material.Store(materials);
  if (!t.Update(materials)) return false;
  // Adds only aspects whose table is open and whose row holds something; `shown` is not consulted,
  // so a row with values is stored even when its page is hidden.
  auto add = [&](auto& set, const auto& aspect) {
    if (!set.IsOpen() || aspect.row.IsEmpty()) return true;
    return AddAspect(t, set, aspect.row, sfb);
  };
  // A new material's pages hold what was copied, or nothing.
  if (!add(db.m_ConstMaterialSet, edit.thermal) || !add(db.m_EnvMaterialSet, edit.environment) ||
      !add(db.m_GlazingMaterialSet, edit.glazing) || !add(db.m_FrameMaterialSet, edit.frame) ||
      !add(db.m_PvMaterialSet, edit.pv) || !add(db.m_FinishMaterialSet, edit.finish) ||
      !add(db.m_MoistMaterialSet, edit.moisture))
    return false;
  // When copying a material with moisture data, the four moisture curves of `source` are copied to
  // the new key; a curve the source lacks is skipped, and a failed save undoes the whole new
  // material.
  if (copy && db.m_MoistMaterialSet.IsOpen() && !edit.moisture.row.IsEmpty()) {
    CCurveSet* curves[] = {&db.m_SorptionSet, &db.m_DesorptionSet, &db.m_DeltaRhSet, &db.m_DeltaXSet};
    for (CCurveSet* c : curves) {
      PointList points;
      if (c->LoadCurve(source, points) && !c->SaveCurve(sfb, points)) return t.Fail();
      Step();
    }
  }
  return t.Commit();
}

namespace {

// The fields of the row a cursor stands on, its key left out: "unit 'm3', density 25".
std::string FieldsText(const plat::db::Recordset& set) {
  std::string out;
  // Columns are walked from 1 until ColumnName gives an empty name, so the key in column 0 is left
  // out and no column count is needed.
  for (int c = 1; *set.ColumnName(c); ++c) out += (out.empty() ? "" : ", ") + std::string(set.ColumnName(c)) + " " + set.Stored(c);
  return out;
}

// What another program left where this editor's edit would write, and what the user may do.
bool Changed(Transaction& t, const std::string& what, const std::string& now, bool* conflict) {
  // Sets *conflict so the caller can offer to overwrite, and always returns false; the
  // transaction's destructor then undoes whatever this edit wrote before the conflict was found.
  if (conflict) *conflict = true;
  return t.Fail("Another program changed " + what + " since this editor read it: nothing of this edit was stored. " +
                "The file now holds: " + (now.empty() ? std::string("no such row") : now) +
                ".\nOK stores this sheet's values over that change; Cancel keeps it.");
}

// An aspect as this editor would write it: found by the material's SfB text, written only when
// the pages changed it, and only when the file still holds what the editor read.
template <class Row, class Set>
bool WriteChangedAspect(Transaction& t, Set& set, const Aspect<Row>& loaded, const Aspect<Row>& a,
                        const std::string& sfb, bool* conflict) {
  // Aspects the editor did not change are neither checked nor written, so another program's change
  // to such a page is neither reported nor overwritten.
  if (!a.shown || !set.IsOpen() || a.row == loaded.row) return true;
  const bool found = set.FindMadeOf(sfb);
  Row now;
  if (found) now.Load(set);
  // A conflict arises when the row appeared or vanished since loading, or when its values differ.
  // A row that is now gone is reported as "no such row", and a new one is reported with its
  // fields.
  if (found != loaded.exists || (found && !(now == loaded.row)))
    return Changed(t, std::string("the [") + set.Table() + "] row of material '" + sfb + "'",
                   found ? FieldsText(set) : std::string(), conflict);
  // WriteAspect looks the row up again itself and then writes, deletes or adds it.
  return WriteAspect(t, set, a, sfb);
}

}  // namespace

bool WriteEditedMaterial(CZanDB& db, const MaterialEdit& loaded, const MaterialEdit& edit, std::string* error,
                         bool* conflict) {
  // Starts false, so a caller sees true only when Changed ran.
  if (conflict) *conflict = false;
  Transaction t(db, error);
  if (!t.ok()) return false;
  // Rows are found by the key the editor read.
  const std::string& sfb = loaded.material.sfb;
  CMaterialSet& materials = db.m_MaterialSet;
  // A material deleted meanwhile fails with a message and leaves *conflict false.
  if (!materials.Select(sfb, false)) return t.Fail("The material is no longer in the database");
  if (!(edit.material == loaded.material)) {
    MaterialRow now;
    now.Load(materials);
    // The file is compared with the loaded state only when the editor changed the material row.
    if (!(now == loaded.material))
      return Changed(t, "material '" + sfb + "'", FieldsText(materials), conflict);
    if (!materials.Edit()) return t.Fail();
    edit.material.Store(materials);
    if (!t.Update(materials)) return false;
  }
  // Aspects are written in this order and the first failure or conflict stops the chain; the
  // transaction then undoes the material row and any aspects already written.
  if (!WriteChangedAspect(t, db.m_ConstMaterialSet, loaded.thermal, edit.thermal, sfb, conflict) ||
      !WriteChangedAspect(t, db.m_EnvMaterialSet, loaded.environment, edit.environment, sfb, conflict) ||
      !WriteChangedAspect(t, db.m_GlazingMaterialSet, loaded.glazing, edit.glazing, sfb, conflict) ||
      !WriteChangedAspect(t, db.m_GlazingMatExSet, loaded.glazingEx, edit.glazingEx, sfb, conflict) ||
      !WriteChangedAspect(t, db.m_FinishMaterialSet, loaded.finish, edit.finish, sfb, conflict) ||
      !WriteChangedAspect(t, db.m_FrameMaterialSet, loaded.frame, edit.frame, sfb, conflict) ||
      !WriteChangedAspect(t, db.m_PvMaterialSet, loaded.pv, edit.pv, sfb, conflict) ||
      !WriteChangedAspect(t, db.m_MoistMaterialSet, loaded.moisture, edit.moisture, sfb, conflict))
    return false;
  return t.Commit();
}

bool WriteNewElement(CZanDB& db, const ElementRow& element, std::string* error) {
  if (element.sfb.empty()) return false;
  Transaction t(db, error);
  if (!t.ok()) return false;
  CBuildElemSet& set = db.m_BuildElemSet;
  if (set.FindSfb(element.sfb)) return t.Fail("Sfb number is already used");
  set.AddNew();
  element.Store(set);
  // Commit runs only when the update succeeded; otherwise the destructor rolls back.
  return t.Update(set) && t.Commit();
}

namespace {

// The rowid in column 0 lets a changed row be written back by id. Ordering by "order", then rowid,
// gives a repeatable sequence, so when nothing changed a row has the same index in the editor's
// read and in the transaction's reread.
constexpr const char* kLayerRows =
    "SELECT rowid, \"made_of\", \"resistance\", \"thickness\", \"order\" FROM \"layer\" "
    "WHERE \"part_of\" = ? COLLATE NOCASE ORDER BY \"order\", rowid";
// Amounts are ordered by material name case-insensitively, with rowid breaking ties.
constexpr const char* kAmountRows =
    "SELECT rowid, \"made_of\", \"volume\", \"unit\" FROM \"material_amount\" "
    "WHERE \"part_of\" = ? COLLATE NOCASE ORDER BY \"made_of\" COLLATE NOCASE, rowid";

// The rows of an element with the row ids they have now (for the transaction that reads them).
bool LoadRows(CZanDB& db, const std::string& sfb, ElementRows& rows, std::vector<std::int64_t>* layerIds,
              std::vector<std::int64_t>* amountIds, std::string* error) {
  // Each row's `loaded` is set to its position, and its rowid goes to the same position in
  // layerIds or amountIds when they are asked for; ApplyRows relies on ids[i] belonging to loaded
  // row i.
  plat::db::Database& c = db.Connection();
  // Any rows held before are cleared, so a failed read leaves no rows from an earlier load.
  rows = {};
  plat::db::Statement layers(c, kLayerRows, error);
  // If a statement does not prepare, false is returned with no rows of that kind.
  if (!layers.Valid()) return false;
  layers.Bind(1, std::string_view(sfb));
  while (layers.Step() == plat::db::Statement::Result::Row) {
    LayerRow l;
    l.madeOf = layers.GetText(1);
    l.resistance = layers.GetDouble(2);
    l.thickness = layers.GetDouble(3);
    l.order = layers.GetInt(4);
    l.loaded = static_cast<int>(rows.layers.size());
    rows.layers.push_back(l);
    if (layerIds) layerIds->push_back(layers.GetInt64(0));
  }
  plat::db::Statement amounts(c, kAmountRows, error);
  if (!amounts.Valid()) return false;
  amounts.Bind(1, std::string_view(sfb));
  while (amounts.Step() == plat::db::Statement::Result::Row) {
    AmountRow a;
    a.madeOf = amounts.GetText(1);
    a.volume = amounts.GetDouble(2);
    a.unit = amounts.GetText(3);
    a.loaded = static_cast<int>(rows.amounts.size());
    rows.amounts.push_back(a);
    if (amountIds) amountIds->push_back(amounts.GetInt64(0));
  }
  return true;
}

template <class Row>
bool SameRows(const std::vector<Row>& a, const std::vector<Row>& b) {
  // Compares values position by position; unlike Unchanged, it ignores each row's `loaded` link.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!a[i].SameValues(b[i])) return false;
  return true;
}

// True when the editor's rows are those it read, each in its place.
template <class Row>
bool Unchanged(const std::vector<Row>& loaded, const std::vector<Row>& rows) {
  // Each row must also still point to its own position, so moving a row counts as a change:
  // swapping a wall's two layers gives `loaded` values 1 and 0, even though every value matches.
  if (loaded.size() != rows.size()) return false;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].loaded != static_cast<int>(i) || !rows[i].SameValues(loaded[i])) return false;
  return true;
}

// Rows the editor dropped are deleted, changed ones updated, new ones added; rows are the ones
// the transaction found by the element's key.
template <class Row, class Bind>
bool ApplyRows(Transaction& t, plat::db::Database& c, const char* table, std::initializer_list<const char*> columns,
               const std::vector<Row>& loaded, const std::vector<Row>& rows, const std::vector<std::int64_t>& ids,
               const std::string& sfb, Bind bind) {
  // Marks the loaded rows that some editor row still refers to; rows with `loaded` -1 mark nothing
  // and are inserted below.
  std::vector<char> kept(loaded.size(), 0);
  for (const Row& r : rows)
    if (r.loaded >= 0 && r.loaded < static_cast<int>(loaded.size())) kept[r.loaded] = 1;
  const std::string quoted = plat::db::QuoteIdentifier(table);
  const int count = static_cast<int>(columns.size());
  std::string set, names, marks;
  // For layers, `set` becomes "\"made_of\" = ?, ..." while `names` and `marks` end in ", ", so
  // "part_of" and its ? can follow.
  for (const char* name : columns) {
    set += (set.empty() ? "" : ", ") + plat::db::QuoteIdentifier(name) + " = ?";
    names += plat::db::QuoteIdentifier(name) + ", ";
    marks += "?, ";
  }
  // A statement that fails to prepare or run fails the transaction; each executed statement counts
  // as one step.
  auto run = [&](plat::db::Statement& st) {
    if (!st.Valid() || !st.Run()) return t.Fail();
    Step();
    return true;
  };
  // A loaded row that no editor row refers to is deleted by the rowid the transaction just read.
  for (size_t i = 0; i < loaded.size(); ++i) {
    if (kept[i]) continue;
    plat::db::Statement del(c, "DELETE FROM " + quoted + " WHERE rowid = ?");
    if (del.Valid()) del.BindInt64(1, ids[i]);
    if (!run(del)) return false;
  }
  for (const Row& r : rows) {
    // A row still linked to an unchanged loaded row is skipped; new rows are always written.
    if (r.loaded >= 0 && r.SameValues(loaded[r.loaded])) continue;
    // The row's values go to places 1..count, then its row id or its element's key.
    plat::db::Statement st(c, r.loaded >= 0 ? "UPDATE " + quoted + " SET " + set + " WHERE rowid = ?"
                                            : "INSERT INTO " + quoted + " (" + names + "\"part_of\") VALUES (" + marks + "?)");
    if (st.Valid()) {
      bind(st, r);
      // For layers, count is 4: an update binds the rowid at place 5, and an insert binds the
      // element's key at place 5 as part_of.
      if (r.loaded >= 0) st.BindInt64(count + 1, ids[r.loaded]);
      else st.Bind(count + 1, std::string_view(sfb));
    }
    if (!run(st)) return false;
  }
  return true;
}

}  // namespace

bool ElementRows::Load(CZanDB& db, const std::string& sfb, std::string* error) {
  // Reads without row ids; each row's `loaded` still holds its position.
  return LoadRows(db, sfb, *this, nullptr, nullptr, error);
}

namespace {

// The rows of an element as a message gives them: "(f71 0.013 0, (NoType) 0 0)".
std::string RowsText(const ElementRows& rows, bool layers) {
  // Layers are listed as material, thickness and resistance with %g; amounts as material, volume
  // and unit; an empty list gives "none".
  std::string out;
  if (layers)
    for (const LayerRow& l : rows.layers)
      out += (out.empty() ? "" : ", ") + l.madeOf + plat::Format(" %g %g", l.thickness, l.resistance);
  else
    for (const AmountRow& a : rows.amounts)
      out += (out.empty() ? "" : ", ") + a.madeOf + plat::Format(" %g ", a.volume) + a.unit;
  return (layers ? "layers (material thickness resistance) " : "material amounts ") + (out.empty() ? "none" : out);
}

}  // namespace

// Returns the message for the first row outside its allowed range, or an empty string when all
// rows pass. *layer gets the refused layer's index, or -1 when a material amount is refused. Rows
// the edit left as loaded are not checked.
std::string ElementRowsRefusal(const std::string& sfb, const ElementRows& loadedRows, const ElementRows& rows,
                               int* layer) {
  // A window's or door's layers hold other figures than a wall's (see the builders).
  const bool windoor = !sfb.empty() && sfb[0] == '3';
  const Range& resistance = windoor ? kWindoorLayerShare : kLayerResistance;
  // A row counts as kept when it links to a loaded row with the same values, wherever it now
  // stands, so moving a row does not make it judged.
  auto kept = [](const auto& r, const auto& loaded) {
    return r.loaded >= 0 && r.loaded < static_cast<int>(loaded.size()) && r.SameValues(loaded[r.loaded]);
  };
  auto refuse = [&](size_t i, const std::string& madeOf, const char* field, double v, const Range& range,
                    const char* what) {
    // The message numbers rows from 1, so index 0 reads as "Layer 1".
    if (layer) *layer = static_cast<int>(i);
    return plat::Format("%s %d ('%s') of building element '%s': [%s] %g is outside %s; the runs refuse it.", what,
                        static_cast<int>(i) + 1, madeOf.c_str(), sfb.c_str(), field, v, RangeText(range).c_str());
  };
  bool frameSeen = false;
  for (size_t i = 0; i < rows.layers.size(); ++i) {
    const LayerRow& l = rows.layers[i];
    const Range& thickness = windoor ? WindoorLayerThickness(l.madeOf, frameSeen) : kLayerThickness;
    if (kept(l, loadedRows.layers)) continue;  // as the file has it: not this edit's to judge
    // Thickness is tested before resistance, so a layer wrong in both is reported for its
    // thickness.
    if (!thickness.Holds(l.thickness)) return refuse(i, l.madeOf, "thickness", l.thickness, thickness, "Layer");
    if (!resistance.Holds(l.resistance)) return refuse(i, l.madeOf, "resistance", l.resistance, resistance, "Layer");
  }
  for (size_t i = 0; i < rows.amounts.size(); ++i) {
    const AmountRow& a = rows.amounts[i];
    if (kept(a, loadedRows.amounts)) continue;
    if (!kAmountVolume.Holds(a.volume)) {
      std::string text = refuse(i, a.madeOf, "volume", a.volume, kAmountVolume, "Material amount");
      // Overrides the index refuse wrote, so the caller can tell a refused amount from a refused
      // layer.
      if (layer) *layer = -1;
      return text;
    }
  }
  return {};
}

bool WriteEditedElement(CZanDB& db, const ElementRow& loaded, const ElementRow& element, const ElementRows& loadedRows,
                        const ElementRows& rows, std::string* error, bool* conflict) {
  if (conflict) *conflict = false;
  const std::string& sfb = loaded.sfb;
  // The range check runs before any savepoint and writes *error directly, replacing any text it
  // held; *conflict stays false.
  if (const std::string refused = ElementRowsRefusal(sfb, loadedRows, rows); !refused.empty()) {
    if (error) *error = refused;
    return false;
  }
  Transaction t(db, error);
  if (!t.ok()) return false;
  CBuildElemSet& set = db.m_BuildElemSet;
  if (!set.FindSfb(sfb)) return t.Fail("The element is no longer in the database");
  if (!(element == loaded)) {
    ElementRow now;
    now.Load(set);
    if (!(now == loaded)) return Changed(t, "building element '" + sfb + "'", FieldsText(set), conflict);
    if (!set.Edit()) return t.Fail();
    element.Store(set);
    if (!t.Update(set)) return false;
  }
  // Each list is rechecked and written only when the editor changed it.
  const bool layers = !Unchanged(loadedRows.layers, rows.layers);
  const bool amounts = !Unchanged(loadedRows.amounts, rows.amounts);
  if (layers || amounts) {
    ElementRows now;
    std::vector<std::int64_t> layerIds, amountIds;
    // The rows are reread inside the transaction with their current rowids; a conflict arises when
    // the file's list differs from the editor's read in size or in any value at any position.
    if (!LoadRows(db, sfb, now, &layerIds, &amountIds, error)) return t.Fail();
    if (layers && !SameRows(now.layers, loadedRows.layers))
      return Changed(t, "the layers of building element '" + sfb + "'", RowsText(now, true), conflict);
    if (amounts && !SameRows(now.amounts, loadedRows.amounts))
      return Changed(t, "the material amounts of building element '" + sfb + "'", RowsText(now, false), conflict);
    plat::db::Database& c = db.Connection();
    if (layers &&
        !ApplyRows(t, c, "layer", {"made_of", "resistance", "thickness", "order"}, loadedRows.layers, rows.layers, layerIds,
                   sfb, [](plat::db::Statement& st, const LayerRow& r) {
                     st.Bind(1, std::string_view(r.madeOf));
                     st.Bind(2, r.resistance);
                     st.Bind(3, r.thickness);
                     st.Bind(4, r.order);
                   }))
      return false;
    if (amounts &&
        !ApplyRows(t, c, "material_amount", {"made_of", "volume", "unit"}, loadedRows.amounts, rows.amounts, amountIds,
                   sfb, [](plat::db::Statement& st, const AmountRow& r) {
                     st.Bind(1, std::string_view(r.madeOf));
                     st.Bind(2, r.volume);
                     st.Bind(3, std::string_view(r.unit));
                   }))
      return false;
  }
  return t.Commit();
}

// After a conflict, takes the file's current state as the new loaded state and reloads the element
// row. When a list changed in the file, every editor row of that list loses its link (`loaded`
// -1). The next WriteEditedElement then deletes all of the file's rows in that list and inserts
// the editor's, so the sheet replaces the other change. Returns false when the element is gone or
// its rows cannot be read.
bool RereadElement(CZanDB& db, ElementRow& loaded, ElementRows& loadedRows, ElementRows& rows) {
  CBuildElemSet& set = db.m_BuildElemSet;
  if (!set.FindSfb(loaded.sfb)) return false;
  loaded.Load(set);
  ElementRows now;
  if (!now.Load(db, loaded.sfb)) return false;
  if (!SameRows(now.layers, loadedRows.layers))
    for (LayerRow& l : rows.layers) l.loaded = -1;
  if (!SameRows(now.amounts, loadedRows.amounts))
    for (AmountRow& a : rows.amounts) a.loaded = -1;
  loadedRows = std::move(now);
  return true;
}

bool RereadMaterial(CZanDB& db, MaterialEdit& loaded) {
  if (!db.m_MaterialSet.Select(loaded.material.sfb, false)) return false;
  // A fresh edit, so aspects the file no longer holds come back with `exists` false and empty
  // rows.
  MaterialEdit now;
  now.material.Load(db.m_MaterialSet);
  // The environment page is loaded again only if it was shown before.
  now.LoadAspects(db, loaded.environment.shown);
  loaded = now;
  return true;
}

bool CopyElement(CZanDB& db, const std::string& source, const std::string& target, bool layers, bool amounts,
                 std::string* error) {
  // An empty target returns false before any transaction.
  if (target.empty()) return false;
  Transaction t(db, error);
  if (!t.ok()) return false;
  CBuildElemSet& set = db.m_BuildElemSet;
  if (set.FindSfb(target)) return t.Fail("Sfb number is already used");
  // Checked after the target, so a used target is reported first.
  if (!set.FindSfb(source)) return t.Fail("The element is no longer in the database");
  ElementRow row;
  row.Load(set);
  // Same values under the new key.
  row.sfb = target;
  set.AddNew();
  row.Store(set);
  if (!t.Update(set)) return false;
  if (layers) {
    struct L {
      std::string madeOf;
      double resistance, thickness;
      int order;
    };
    // All source rows are read before the first AddNew, so walking the selection and adding rows
    // on the same recordset never interleave.
    std::vector<L> copied;
    CLayerSet& ls = db.m_LayerSet;
    // If SelectPartOf fails, no layers are copied and no error is raised.
    if (ls.SelectPartOf(source))
      for (ls.MoveFirst(); !ls.IsEOF(); ls.MoveNext())
        copied.push_back({ls.GetText(CLayerSet::kMadeOf), ls.GetDouble(CLayerSet::kResistance),
                          ls.GetDouble(CLayerSet::kThickness), ls.GetInt(CLayerSet::kOrder)});
    for (const L& l : copied) {
      ls.AddNew();
      ls.SetField(CLayerSet::kPartOf, target);
      ls.SetField(CLayerSet::kMadeOf, l.madeOf);
      ls.SetField(CLayerSet::kResistance, l.resistance);
      ls.SetField(CLayerSet::kThickness, l.thickness);
      ls.SetField(CLayerSet::kOrder, l.order);
      if (!t.Update(ls)) return false;
    }
  }
  if (amounts) {
    struct A {
      std::string madeOf, unit;
      double volume;
    };
    std::vector<A> copied;
    CMaterialAmountSet& as = db.m_MaterialAmountSet;
    if (as.SelectPartOf(source))
      for (as.MoveFirst(); !as.IsEOF(); as.MoveNext())
        copied.push_back({as.GetText(CMaterialAmountSet::kMadeOf), as.GetText(CMaterialAmountSet::kUnit),
                          as.GetDouble(CMaterialAmountSet::kVolume)});
    for (const A& a : copied) {
      as.AddNew();
      as.SetField(CMaterialAmountSet::kPartOf, target);
      as.SetField(CMaterialAmountSet::kMadeOf, a.madeOf);
      as.SetField(CMaterialAmountSet::kVolume, a.volume);
      as.SetField(CMaterialAmountSet::kUnit, a.unit);
      if (!t.Update(as)) return false;
    }
  }
  return t.Commit();
}

bool DeleteElement(CZanDB& db, const std::string& sfb, std::string* error) {
  // Layers and amounts go before the element row itself. A missing element deletes nothing and
  // still commits, returning true.
  Transaction t(db, error);
  if (!t.ok()) return false;
  if (!DeleteKeyed(t, db.m_LayerSet, "part_of", sfb) || !DeleteKeyed(t, db.m_MaterialAmountSet, "part_of", sfb) ||
      !DeleteKeyed(t, db.m_BuildElemSet, "sfb", sfb))
    return false;
  return t.Commit();
}

bool DeleteMaterial(CZanDB& db, const std::string& sfb, std::string* error) {
  Transaction t(db, error);
  if (!t.ok()) return false;
  // Nine tables keyed by made_of, then seven keyed by part_of, then the material row; a table that
  // is not open is skipped.
  CZanRecordset* madeOf[] = {&db.m_ConstMaterialSet, &db.m_EnvMaterialSet,   &db.m_GlazingMaterialSet,
                             &db.m_GlazingMatExSet,  &db.m_FinishMaterialSet, &db.m_FrameMaterialSet,
                             &db.m_PvMaterialSet,    &db.m_MoistMaterialSet,  &db.m_GlazingMaterialStSet};
  for (CZanRecordset* s : madeOf)
    if (!DeleteKeyed(t, *s, "made_of", sfb)) return false;
  CZanRecordset* partOf[] = {&db.m_SorptionSet, &db.m_DesorptionSet, &db.m_DeltaRhSet,  &db.m_DeltaXSet,
                             &db.m_PcmSolidSet, &db.m_PcmMeltSet,    &db.m_PcmLambdaSet};
  for (CZanRecordset* s : partOf)
    if (!DeleteKeyed(t, *s, "part_of", sfb)) return false;
  if (!DeleteKeyed(t, db.m_MaterialSet, "sfb", sfb)) return false;
  return t.Commit();
}

// Uses its own savepoint, "replace", on the set's connection, and only a failed save undoes the
// delete. A table that is not open returns false with no text.
bool ReplaceCurve(CCurveSet& set, const std::string& sfb, const PointList& points, std::string* error) {
  if (!set.IsOpen()) return false;
  plat::db::Database& db = *set.Connection();
  if (!db.Exec("SAVEPOINT replace", error)) return false;
  set.DeleteCurve(sfb);
  if (!set.SaveCurve(sfb, points)) {
    if (error) *error = db.LastError();
    db.Exec("ROLLBACK TO replace");
    db.Exec("RELEASE replace");
    return false;
  }
  return db.Exec("RELEASE replace", error);
}

// ---- Small rules ----------------------------------------------------------------------
std::string FormatNumber(double value, char decimalPoint) {
  // Both texts in the classic form, whatever the C library's locale; the sign goes in last.
  const std::string six = plat::Format("%lf", std::fabs(value));
  // Worked cases: 2.5 prints as "2.500000" and is trimmed to one decimal; 3.0 gives 0 decimals; a
  // magnitude below 0.0000005 prints as "0.000000" and gives "0". There are at most six decimals,
  // so 0.1234567 becomes 0.123457.
  int decimals = 0;
  if (const size_t p = six.find('.'); p != std::string::npos) {
    size_t end = six.size();
    while (end > p + 1 && six[end - 1] == '0') --end;
    decimals = static_cast<int>(end - p - 1);
  }
  std::string out = plat::Format("%1.*lf", decimals, value);
  // -2.5 with ',' gives "-2,5".
  if (const size_t p = out.find('.'); p != std::string::npos) out[p] = decimalPoint;
  return out;
}

// Least-squares fit of degree m to n weighted points, written to `out` as m+1 power coefficients,
// lowest first; out must hold m+1 values. Returns 0 and leaves out untouched when m is outside
// 0..31 or n <= 0, and returns 1 otherwise. Orthogonal polynomials p_j are built by a three-term
// recurrence; each c_j = Σw·r·p_j / Σw·p_j² is taken from the residual r, and c_j times p_j's
// power coefficients is added to the result.
int FitPolynomial(int n, int m, const double* x, const double* y, double* out, const double* weights) {
  if (m > 31 || m < 0 || n <= 0) return 0;
  const int k = m + 1;
  std::vector<double> w(n, 1.0), r(y, y + n), pPrev(n, 0.0), pCur(n, 1.0), pNext(n);
  // Without weights, every point weighs 1.
  if (weights) w.assign(weights, weights + n);
  // Power coefficients of the previous and current orthogonal polynomials.
  std::vector<double> cPrev(k, 0.0), cCur(k, 0.0), cNext(k), result(k, 0.0);
  cCur[0] = 1;
  double normPrev = 1;
  // Points (0,1) and (1,3) with m = 1: at j = 0, p = 1 gives c0 = 2 and r = (-1, 1); at j = 1,
  // alpha = 0.5 and p = x - 0.5 give c1 = 1/0.5 = 2, so the result is 2 + 2(x - 0.5) = 1 + 2x.
  for (int j = 0; j <= m; ++j) {
    if (j > 0) {
      double sxp = 0, spp = 0;
      for (int i = 0; i < n; ++i) {
        sxp += w[i] * x[i] * pCur[i] * pCur[i];
        spp += w[i] * pCur[i] * pCur[i];
      }
      if (spp == 0) break;  // fewer distinct points than the degree: the fit is complete
      const double alpha = sxp / spp;
      // At j = 1 pPrev is all zeros, so beta is unused; later it is the ratio of the last two
      // norms.
      const double beta = j > 1 ? spp / normPrev : 0;
      for (int i = 0; i < n; ++i) pNext[i] = (x[i] - alpha) * pCur[i] - beta * pPrev[i];
      for (int c = 0; c < k; ++c)
        cNext[c] = (c > 0 ? cCur[c - 1] : 0) - alpha * cCur[c] - beta * cPrev[c];
      normPrev = spp;
      pPrev.swap(pCur);
      pCur.swap(pNext);
      cPrev.swap(cCur);
      cCur.swap(cNext);
    }
    double srp = 0, spp = 0;
    for (int i = 0; i < n; ++i) {
      srp += w[i] * r[i] * pCur[i];
      spp += w[i] * pCur[i] * pCur[i];
    }
    if (spp == 0) break;
    const double cj = srp / spp;
    for (int i = 0; i < n; ++i) r[i] -= cj * pCur[i];
    for (int c = 0; c < k; ++c) result[c] += cj * cCur[c];
  }
  // Coefficients past the degree where the loop stopped stay zero.
  for (int c = 0; c < k; ++c) out[c] = result[c];
  return 1;
}

// 0.5 gives 127 (127.5 truncated) and 1.0 gives 255; values outside 0..1 wrap through the mask
// rather than clamp, so 1.01 gives 257 and then 1.
int ColourChannel(double fraction) { return static_cast<int>(fraction * 255) & 0xFF; }

}  // namespace zandb

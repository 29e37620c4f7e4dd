/*
 * Maps a building-materials database onto twenty table cursors and opens them as a unit. Each
 * cursor is named by a table and a column array below, and the arrays fix the field order that
 * GetDouble, GetText and SetField index. Shared bases supply filtered queries, index tracking, key
 * lookups and ordered curve storage. CZanDB owns one connection, opens the required, optional and
 * grouped cursors in a fixed order, and closes them all again.
 */
#include "zandb5/database.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/messages.h"
#include "platform/text.h"

using plat::db::Column;
using plat::db::ColumnType;

namespace {

// Single-letter aliases keep the column tables below short; each entry pairs a column name with
// its storage type.
constexpr ColumnType T = ColumnType::Text;
constexpr ColumnType D = ColumnType::Double;
constexpr ColumnType I = ColumnType::Int;

// The tables and their columns, in the order the cursors bind them: a file format.
const Column kBuildingElement[] = {{"sfb", T}, {"name", T}, {"unit", T}, {"lifetime", D}};
// The order column numbers the layers of one element, and SelectPartOf sorts on it.
const Column kLayer[] = {{"part_of", T}, {"made_of", T}, {"resistance", D}, {"thickness", D}, {"order", I}};
const Column kMaterial[] = {{"sfb", T}, {"unit", T}, {"density", D}, {"name", T}};
const Column kConstructionMaterial[] = {{"made_of", T}, {"cp", D}, {"lambda", D}};
const Column kMaterialAmount[] = {{"part_of", T}, {"made_of", T}, {"volume", D}, {"unit", T}};
const Column kEnvironmentMaterial[] = {{"made_of", T}, {"gross_energy", D}, {"coal", D}, {"oil", D},
                                       {"natural_gas", D}, {"co2", D}, {"so2", D}, {"nox", D}};
const Column kGlazingMaterial[] = {{"made_of", T}, {"diffuse_transm", D}, {"cnt_r_value", D},
                                   {"lin_therm_resist", D}, {"a0", D}, {"a1", D}, {"a2", D}, {"a3", D}};
const Column kGlazingMaterialEx[] = {{"made_of", T}, {"tau", D},     {"refl", D}, {"absorp", D},
                                     {"source", T},  {"absorp2", D}, {"refl2", D}};
const Column kFinishMaterial[] = {{"made_of", T},      {"emissivity", D},  {"solar_absorptance", D},
                                  {"reflectance", D},  {"surface_resist", D}, {"roughness", D},
                                  {"specularity", D},  {"red", D},         {"green", D},
                                  {"blue", D}};
const Column kFrameMaterial[] = {{"made_of", T}, {"u_value", D}};
const Column kPvMaterial[] = {{"made_of", T}, {"efficiency", D}, {"desc", T}, {"prop", I}, {"shad_eff", D}};
const Column kMoistMaterial[] = {{"made_of", T},  {"dtfreez", D}, {"lambda", D}, {"lambdauw", D}, {"lambdaui", D},
                                 {"tclambda", D}, {"ucr", D},     {"ucap", D},   {"uvac", D}};
// Curve tables put the key in field 0, the position in field 1 and the x and y values in fields 2
// and 3, which is the layout CCurveSet reads and writes; sorption and desorption share this array.
const Column kMoistAbsorp[] = {{"part_of", T}, {"order", I}, {"rh", D}, {"x", D}};
const Column kMoistDeltaRh[] = {{"part_of", T}, {"order", I}, {"rh", D}, {"delta", D}};
const Column kMoistDeltaX[] = {{"part_of", T}, {"order", I}, {"x", D}, {"delta", D}};
// Shared by the solid and melting curves, which differ only in table name.
const Column kPcmHeat[] = {{"part_of", T}, {"order", I}, {"temp", D}, {"heatcap", D}};
const Column kPcmLambda[] = {{"part_of", T}, {"order", I}, {"temp", D}, {"lambda", D}};
// After the key come seven doubles, az and six angle columns, which is the row width LoadTable
// copies.
const Column kGlazingMaterialSt[] = {{"made_of", T}, {"az", D},  {"h0", D},  {"h15", D},
                                     {"h30", D},     {"h45", D}, {"h60", D}, {"h75", D}};

// Query texts. Keys compare and sort without regard to case; prefixes go through LIKE with
// the prefix bound as a pattern, never spliced into the text.
constexpr const char* kSfbPrefix = "\"sfb\" LIKE ? ESCAPE '\\'";
// Equality lookups ignore case, so a key typed in either case finds the same row.
constexpr const char* kSfbEquals = "\"sfb\" = ? COLLATE NOCASE";
constexpr const char* kSfbOrder = "\"sfb\" COLLATE NOCASE ASC";
constexpr const char* kMadeOfEquals = "\"made_of\" = ? COLLATE NOCASE";
constexpr const char* kPartOfEquals = "\"part_of\" = ? COLLATE NOCASE";
constexpr const char* kOrderAsc = "\"order\" ASC";

// Leading decimal digits as a number (0 when none); bounded so long digit runs cannot overflow.
int LeadingNumber(std::string_view s) {
  // The cap stops the loop once v passes 99999999, so the largest result is 999999999 and still
  // fits in an int; "047b" yields 47 and "x12" yields 0.
  long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    if (v > 99999999) break;
  }
  return static_cast<int>(v);
}

}  // namespace

// ---- Cursor bases ---------------------------------------------------------------------
bool CZanRecordset::Query(std::string_view filter, std::string_view sort, std::string_view param) {
  // Filter, sort and parameter are set first so that Requery runs the new query and not the
  // previous one.
  if (!IsOpen()) return false;
  SetFilter(filter);
  SetSort(sort);
  SetParam(param);
  return Requery();
}

// m_nCurrent becomes 0 when rows are found and -1 on failure or an empty result, so callers can
// tell whether a current row exists.
bool CIndexedSet::Select(std::string_view filter, std::string_view sort, std::string_view param) {
  if (!IsOpen()) return false;
  const bool ok = Query(filter, sort, param) && !IsEmpty();
  m_nCurrent = ok ? 0 : -1;
  return ok;
}

// Moves relative to the tracked index, so going from row 2 to row 5 calls Move(3); nothing checks
// the index against the row count.
int CIndexedSet::MoveToIndex(int index) {
  const int d = index - m_nCurrent;
  if (d) Move(d);
  m_nCurrent = index;
  return d;
}

// Before the first row the index is reset to -1 and no move is made; otherwise the size of the
// step is returned, so 5 to 2 gives 3.
int CIndexedSet::MoveToIndexChecked(int index) {
  if (IsBOF()) {
    m_nCurrent = -1;
    return -1;
  }
  const int d = MoveToIndex(index);
  return d < 0 ? -d : d;
}

// Looks up the single row whose made_of key matches, ignoring case; true only if a row exists.
bool CMadeOfSet::FindMadeOf(std::string_view sfb) { return Query(kMadeOfEquals, "", sfb) && !IsEmpty(); }

bool CCurveSet::HasCurve(std::string_view sfb) { return Query(kPartOfEquals, kOrderAsc, sfb) && !IsEmpty(); }

// Points come back in the order written, and they are appended to whatever the list already holds.
bool CCurveSet::LoadCurve(std::string_view sfb, PointList& points) {
  if (!Query(kPartOfEquals, kOrderAsc, sfb) || IsEmpty()) return false;
  for (MoveFirst(); !IsEOF(); MoveNext()) points.Append(GetDouble(2), GetDouble(3));
  return true;
}

// Fails without a transaction when the curve has no rows.
bool CCurveSet::DeleteCurve(std::string_view sfb) {
  if (!Query(kPartOfEquals, kOrderAsc, sfb) || IsEmpty()) return false;
  // A savepoint, so that the curve also goes with an edit that is rolled back.
  Connection()->Exec("SAVEPOINT curve");
  // The first failed Delete stops the loop, and rolling back to the savepoint restores the rows
  // already removed before it is released.
  bool ok = true;
  for (MoveFirst(); ok && !IsEOF(); MoveNext()) ok = Delete();
  if (!ok) Connection()->Exec("ROLLBACK TO curve");
  Connection()->Exec("RELEASE curve");
  return ok;
}

bool CCurveSet::SaveCurve(std::string_view sfb, const PointList& points) {
  if (!IsOpen()) return false;
  // One write for the whole curve: all points or none.
  Connection()->Exec("SAVEPOINT curve");
  // Positions start at 0 for each save, so the order column reproduces the list order that
  // LoadCurve reads back; an empty list writes nothing and returns true.
  int order = 0;
  for (const auto& [x, y] : points.Points()) {
    AddNew();
    SetField(0, sfb);
    SetField(1, order++);
    SetField(2, x);
    SetField(3, y);
    // A failed row undoes every row of this curve written so far, and the savepoint is still
    // released so none is left open.
    if (!Update()) {
      Connection()->Exec("ROLLBACK TO curve");
      Connection()->Exec("RELEASE curve");
      return false;
    }
  }
  Connection()->Exec("RELEASE curve");
  return true;
}

// ---- The twenty cursors ---------------------------------------------------------------
CBuildElemSet::CBuildElemSet() : CIndexedSet("building_element", kBuildingElement) { SetSort(kSfbOrder); }

// The group number becomes a text prefix, so group 2 selects every key that begins with "2", such
// as "21" or "200".
bool CBuildElemSet::SelectGroup(int group) {
  return Select(kSfbPrefix, kSfbOrder, plat::db::PrefixPattern(std::to_string(group)));
}

bool CBuildElemSet::SelectPrefix(std::string_view prefix) {
  return Select(kSfbPrefix, kSfbOrder, plat::db::PrefixPattern(prefix));
}

bool CBuildElemSet::FindSfb(std::string_view sfb) { return Select(kSfbEquals, kSfbOrder, sfb); }

CLayerSet::CLayerSet() : CIndexedSet("layer", kLayer) {}

bool CLayerSet::SelectPartOf(std::string_view sfb) { return Select(kPartOfEquals, kOrderAsc, sfb); }

CMaterialSet::CMaterialSet() : CIndexedSet("material", kMaterial) { SetSort(kSfbOrder); }

// With byFirstLetter only the first character of key is used as the prefix; otherwise the whole
// key must match.
bool CMaterialSet::Select(std::string_view key, bool byFirstLetter) {
  if (byFirstLetter) return CIndexedSet::Select(kSfbPrefix, kSfbOrder, plat::db::PrefixPattern(key.substr(0, 1)));
  return CIndexedSet::Select(kSfbEquals, kSfbOrder, key);
}

// Scans every key with the prefix and returns one more than the largest number that follows it:
// with prefix "21." and keys "21.003" and "21.047" the result is 48. It returns 0 when no key
// matches.
int CMaterialSet::NextFreeNumber(std::string_view prefix) {
  if (!CIndexedSet::Select(kSfbPrefix, kSfbOrder, plat::db::PrefixPattern(prefix))) return 0;
  int largest = 0;
  for (MoveFirst(); !IsEOF(); MoveNext()) {
    const std::string& sfb = GetText(kSfb);
    // A key no longer than the prefix counts as 0.
    const int n = sfb.size() > prefix.size() ? LeadingNumber(std::string_view(sfb).substr(prefix.size())) : 0;
    if (n > largest) largest = n;
  }
  // The loop leaves the cursor past the last row, so the tracked index is set to the row count to
  // match.
  m_nCurrent = RowCount();
  return largest + 1;
}

CConstMaterialSet::CConstMaterialSet() : CMadeOfSet("construction_material", kConstructionMaterial) {}
CMaterialAmountSet::CMaterialAmountSet() : CIndexedSet("material_amount", kMaterialAmount) {}

bool CMaterialAmountSet::SelectPartOf(std::string_view sfb) {
  // Materials of one element come back sorted by material key, ignoring case.
  return Select(kPartOfEquals, "\"made_of\" COLLATE NOCASE ASC", sfb);
}

CEnvMaterialSet::CEnvMaterialSet() : CMadeOfSet("environment_material", kEnvironmentMaterial) {}
CGlazingMaterialSet::CGlazingMaterialSet() : CMadeOfSet("glazing_material", kGlazingMaterial) {}
CGlazingMatExSet::CGlazingMatExSet() : CMadeOfSet("glazing_material_ex", kGlazingMaterialEx) {}
CFinishMaterialSet::CFinishMaterialSet() : CMadeOfSet("finish_material", kFinishMaterial) {}
CFrameMaterialSet::CFrameMaterialSet() : CMadeOfSet("frame_material", kFrameMaterial) {}
CPvMaterialSet::CPvMaterialSet() : CMadeOfSet("pv_material", kPvMaterial) {}
CMoistMaterialSet::CMoistMaterialSet() : CMadeOfSet("moist_material", kMoistMaterial) {}
CSorptionSet::CSorptionSet() : CCurveSet("moist_absorp", kMoistAbsorp) {}
CDesorptionSet::CDesorptionSet() : CCurveSet("moist_desorp", kMoistAbsorp) {}
CDeltaRhSet::CDeltaRhSet() : CCurveSet("moist_delta_rh", kMoistDeltaRh) {}
CDeltaXSet::CDeltaXSet() : CCurveSet("moist_delta_x", kMoistDeltaX) {}
CPcmSolidSet::CPcmSolidSet() : CCurveSet("pcm_solid", kPcmHeat) {}
CPcmMeltSet::CPcmMeltSet() : CCurveSet("pcm_melt", kPcmHeat) {}
CPcmLambdaSet::CPcmLambdaSet() : CCurveSet("pcm_lambda", kPcmLambda) {}
CGlazingMaterialStSet::CGlazingMaterialStSet() : CZanRecordset("glazing_material_st", kGlazingMaterialSt) {}

// A failed query reports 0 rows, the same as an empty one.
int CGlazingMaterialStSet::CountRows(std::string_view sfb) {
  if (!Query(kMadeOfEquals, "\"az\" ASC", sfb)) return 0;
  return RowCount();
}

// table must hold maxRows * 7 doubles; rows past maxRows are ignored, and rows are filled in az
// order.
bool CGlazingMaterialStSet::LoadTable(std::string_view sfb, double* table, int maxRows) {
  if (!Query(kMadeOfEquals, "\"az\" ASC", sfb) || IsEmpty()) return false;
  int row = 0;
  for (MoveFirst(); !IsEOF() && row < maxRows; MoveNext(), ++row)
    for (int c = 0; c < 7; ++c) table[row * 7 + c] = GetDouble(kAz + c);
  return true;
}

// ---- The database object --------------------------------------------------------------
CZanDB::CZanDB() = default;
CZanDB::~CZanDB() { Close(); }

// The cursors are closed before the connection they use, and the path and degraded flag are
// cleared so a closed object reads as empty.
void CZanDB::Close() {
  CZanRecordset* sets[] = {&m_BuildElemSet,      &m_LayerSet,         &m_MaterialSet,       &m_ConstMaterialSet,
                           &m_MaterialAmountSet, &m_EnvMaterialSet,   &m_GlazingMaterialSet, &m_GlazingMatExSet,
                           &m_FinishMaterialSet, &m_FrameMaterialSet, &m_PvMaterialSet,     &m_MoistMaterialSet,
                           &m_SorptionSet,       &m_DesorptionSet,    &m_DeltaRhSet,        &m_DeltaXSet,
                           &m_PcmSolidSet,       &m_PcmMeltSet,       &m_PcmLambdaSet,      &m_GlazingMaterialStSet};
  for (CZanRecordset* s : sets) s->Close();
  db_.Close();
  m_strDatabase.clear();
  degraded_ = false;
}

// Returns -1 when every required set opened, or 0 with errorSet set to the 1-based position of the
// set that failed, so 1 means the element set.
int CZanDB::OpenAllTables(std::string* error, int* errorSet) {
  // A read transaction is held on the connection for the whole of the opening.
  const plat::db::ReadTransaction reading(db_);
  // Required sets, in opening order: an error leaves this set and every later one closed.
  CZanRecordset* required[] = {&m_BuildElemSet, &m_MaterialAmountSet, &m_LayerSet,
                               &m_MaterialSet,  &m_EnvMaterialSet,    &m_ConstMaterialSet,
                               &m_FinishMaterialSet, &m_GlazingMaterialSet};
  for (int i = 0; i < 8; ++i) {
    if (!required[i]->Open(&db_, error)) {
      if (errorSet) *errorSet = i + 1;
      return 0;
    }
  }
  // Optional sets: a missing one only stays closed.
  m_GlazingMatExSet.Open(&db_);
  m_GlazingMaterialStSet.Open(&db_);
  m_FrameMaterialSet.Open(&db_);
  m_PvMaterialSet.Open(&db_);
  // Groups: the first missing table closes the rest of its group.
  CZanRecordset* moisture[] = {&m_MoistMaterialSet, &m_SorptionSet, &m_DeltaRhSet, &m_DeltaXSet, &m_DesorptionSet};
  // Moisture tables open in this order, so a missing table leaves it and all that follow it
  // closed.
  for (CZanRecordset* s : moisture)
    if (!s->Open(&db_)) break;
  CZanRecordset* pcm[] = {&m_PcmLambdaSet, &m_PcmSolidSet, &m_PcmMeltSet};
  for (CZanRecordset* s : pcm)
    if (!s->Open(&db_)) break;
  return -1;
}

// Returns 1 on success, including a degraded open, and 0 when nothing usable is open; any database
// already open is closed first.
int CZanDB::Open(const std::string& path) {
  Close();
  // The path is stored on the element set before the connection is attempted.
  m_BuildElemSet.m_strConnect = path;
  std::string error;
  // The element set makes the connection; a file that is no database fails here.
  if (path.empty() || !db_.Open(plat::PathFromText(path), &error)) {
    // An empty path gives no error text from the connection, so a fixed message is shown instead.
    if (error.empty()) error = "No database file given.";
    plat::MessageBox(0, error, "Error", plat::MB_OK | plat::MB_ICONWARNING);
    return 0;
  }
  int errorSet = 0;
  const int r = OpenAllTables(&error, &errorSet);
  if (r >= 1 && r <= 8) {
    plat::MessageBox(0, "Could not open all tables", "Error", plat::MB_OK | plat::MB_ICONERROR);
    Close();
    return 0;
  }
  if (r == 0) {
    plat::MessageBox(0, error, "Error", plat::MB_OK | plat::MB_ICONWARNING);
    // Only a failure of the element set aborts the open; a later required set failing keeps the
    // sets opened before it and marks the database as degraded.
    if (errorSet <= 1) {
      Close();
      return 0;
    }
    degraded_ = true;
  }
  m_strDatabase = path;
  return 1;
}

// Read-only either when the element cursor cannot update or when the process lacks write access to
// the file.
bool CZanDB::ReadOnly() const {
  if (!m_BuildElemSet.CanUpdate()) return true;
  return ::access(db_.Path().c_str(), W_OK) != 0;
}

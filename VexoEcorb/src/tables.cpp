// The ten tables of the life-cycle database, each read whole in file order through a cursor that
// requires every column of the table's layout, and the unit table.
#include <cmath>
#include <cstdio>

#include "lca.h"
#include "platform/db.h"
#include "platform/text.h"

namespace lca {

using plat::db::Column;
using plat::db::ColumnType;
// One-letter aliases keep each column layout below short enough to read as a table.
constexpr ColumnType T = ColumnType::Text, D = ColumnType::Double, I = ColumnType::Int;

namespace {

// Read reaches these columns by position, so each array's order fixes the numbers used in its
// switch case. Here 1 is Index, 2 ProcesName, 3 UnitIndex, 4 Weight and 5 SfBCode. Reordering or
// inserting a column shifts those numbers.
const Column kProcesCols[] = {
    {"IndexC", I},     {"Index", T},      {"ProcesName", T},  {"UnitIndex", I}, {"Weight", D},     {"SfBCode", T},
    {"ProcesCode", D}, {"PhaseCode", D},  {"Author", T},      {"Remark", T},    {"Description", T}, {"DescIndex", T},
    {"Complete", I},   {"Lifetime", I},   {"LastChanged", T}, {"QualiB", I},    {"QualiP", I},     {"QualiR", I},
    {"QualiE", I},     {"QualiT", I},     {"QualiA", I},      {"QualiW", I},    {"QualiS", I},     {"Price", D},
    {"DryWeight", D},  {"Area", D}};
// Read uses positions 0, 1, 2, 5, 6 and 7 of this layout; the rest are required to be present but
// are not copied.
const Column kProductCols[] = {
    {"Index", T},     {"ProdIndex", T},    {"Amount", D},       {"MinAmount", D},         {"MaxAmount", D},
    {"UnitIndex", I}, {"TransIndex", T},   {"TransDist", D},    {"MinTransDist", D},      {"MaxTransDist", D},
    {"Remark", T},    {"Phase", I},        {"WastePct", D},     {"TheoreticalAmount", D}, {"TheoreticalMinAmount", D},
    {"TheoreticalMaxAmount", D}, {"Lifetime", I}, {"ID", I}};
// Phase is at position 0 here, so the process Index is 1 and RawMIndex 2, unlike the other
// consumption tables.
const Column kRawCols[] = {
    {"Phase", I},        {"Index", T},        {"RawMIndex", I},    {"Amount", D},   {"MinAmount", D},
    {"MaxAmount", D},    {"UnitIndex", I},    {"TransIndex", T},   {"TransDist", D}, {"MinTransDist", D},
    {"MaxTransDist", D}, {"Remark", T},       {"WastePct", D},     {"TheoreticalAmount", D},
    {"TheoreticalMinAmount", D}, {"TheoreticalMaxAmount", D}, {"ID", I}};
const Column kEnergyCols[] = {{"Index", T},     {"EnergyIndex", T}, {"Amount", D}, {"UnitIndex", I},
                              {"MinAmount", D}, {"MaxAmount", D},   {"Phase", I},  {"Remark", T}};
const Column kEmissionCols[] = {{"Index", T},     {"EmisIndex", I}, {"Amount", D}, {"UnitIndex", I}, {"MinAmount", D},
                                {"MaxAmount", D}, {"Phase", I},     {"Remark", T}, {"ID", I}};
const Column kRawNameCols[] = {{"RawMIndex", I}, {"RawMName", T},  {"UnitIndex", I}, {"Weight", D},
                               {"Type", I},      {"HeatValue", D}, {"Remark", T},    {"DryWeight", D}};
const Column kEmissionNameCols[] = {{"EmisIndex", I},       {"Name", T},   {"Media", I},    {"UnitIndex", I},
                                    {"ChemicalFormula", T}, {"Weight", D}, {"DryWeight", D}};
const Column kUnitCols[] = {{"UnitIndex", I}, {"UnitName", T},   {"Factor", D},
                            {"MainUnit", T},  {"MainUIndex", I}, {"MeasureID", I}};
const Column kEffectCols[] = {{"EffectType", I},   {"EffectIndex", I},  {"EffectName", T}, {"EffectAbbreviation", T},
                              {"EffectUnit", T},   {"NormalFactor", D}, {"WeightFactor", D}, {"Remark", T},
                              {"EnvProfile", I},   {"EnvMethodID", I},  {"AggID", I},      {"AggFactor", D},
                              {"BasedOn", I}};
const Column kFactorCols[] = {{"EffectIndex", I},  {"Index", I},       {"EffectFactor", D}, {"Remark", T},
                              {"Type", I},         {"NormalFactor", D}, {"WeightFactor", D}};

// A table's name in the database, paired with the columns its recordset is opened with.
struct TableLayout {
  const char* name;
  std::span<const Column> columns;
};
// Read indexes this array by a Table value, so entry t must be the table that case t of Read's
// switch reads; the order here follows the Table enumerators from kProces to kEffectFactors.
const TableLayout kLayouts[kTables] = {
    {"Proces", kProcesCols},
    {"Proces - product cons", kProductCols},
    {"Proces - raw material cons", kRawCols},
    {"Proces - energy cons", kEnergyCols},
    {"Proces - emissions", kEmissionCols},
    {"Names - raw materials", kRawNameCols},
    {"Names - emissions", kEmissionNameCols},
    {"Names - units", kUnitCols},
    {"Names - effects", kEffectCols},
    {"EffectFactors", kFactorCols},
};

// Turns a whole-number key into decimal text, e.g. 42 becomes "42", so rows keyed by RawMIndex,
// EmisIndex or EffectIndex hold their key as text.
std::string Decimal(int v) { return std::to_string(v); }

}  // namespace

// Tables are read in the order given, each appended to its own vector. openError is set only when
// the file cannot be opened. A missing layout column or an out-of-range whole number also returns
// false but leaves it false. Tables read before a failure keep their rows.
bool LcaTables::Read(const std::string& path, std::initializer_list<Table> tables, bool& openError, std::string* why) {
  openError = false;
  plat::db::Database db;
  if (!db.Open(path, why, true)) {
    openError = true;
    return false;
  }
  for (Table t : tables) {
    plat::db::Recordset rs(kLayouts[t].name, kLayouts[t].columns);
    if (!rs.Open(&db, why)) return false;
    // A whole-number field no int holds is refused: the first one met is named.
    int badColumn = -1;
    auto Int = [&](int col) {
      int v = 0;
      // Only the first refused column of a row is kept, so the message names one column even if
      // several overflow.
      if (!rs.GetInt(col, v) && badColumn < 0) badColumn = col;
      return v;
    };
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
      switch (t) {
        case kProces: proces.push_back({rs.GetText(1), rs.GetText(2), rs.GetText(5), Int(3), rs.GetDouble(4)}); break;
        case kProductCons:
          products.push_back({rs.GetText(0), rs.GetText(1), rs.GetText(6), Int(5), rs.GetDouble(2), rs.GetDouble(7)});
          break;
        case kRawCons:
          raw.push_back({rs.GetText(1), Decimal(Int(2)), rs.GetText(7), Int(6), rs.GetDouble(3), rs.GetDouble(8)});
          break;
        // Energy and emission rows have no transport: their third text is empty and their last
        // number is 0.
        case kEnergyCons: energy.push_back({rs.GetText(0), rs.GetText(1), "", Int(3), rs.GetDouble(2), 0}); break;
        case kEmissions: emissions.push_back({rs.GetText(0), Decimal(Int(1)), "", Int(3), rs.GetDouble(2), 0}); break;
        case kNamesRaw:
          rawNames.push_back({Decimal(Int(0)), rs.GetText(1), Int(2), Int(4), rs.GetDouble(3)});
          break;
        // Column 3 (UnitIndex) is passed before column 2 (Media), against the layout's order.
        case kNamesEmissions: emissionNames.push_back({Decimal(Int(0)), rs.GetText(1), Int(3), Int(2), 0}); break;
        case kNamesUnits: units.push_back({Int(0), rs.GetText(1)}); break;
        case kNamesEffects:
          effects.push_back({Decimal(Int(1)), rs.GetText(2), rs.GetText(4), rs.GetDouble(5), rs.GetDouble(6)});
          break;
        case kEffectFactors: {
          // Normal and weight factors default to 1.0. Only rows of type 2 take NormalFactor and
          // WeightFactor from columns 5 and 6, so a type-1 row whose NormalFactor is 0.5 still
          // gets 1.0.
          FactorRow f{Decimal(Int(0)), Decimal(Int(1)), rs.GetDouble(2), 1.0, 1.0, Int(4)};
          if (f.type == 2) f.normal = rs.GetDouble(5), f.weight = rs.GetDouble(6);
          factors.push_back(f);
          break;
        }
        // kTables is the count of tables, not a table; the case keeps the switch complete.
        case kTables: break;
      }
      // Checked after each row so the message can name it, e.g. "Table [Proces] row 3: [UnitIndex]
      // is 3e+09, not a whole number …". The value is shown through GetDouble because GetInt
      // refused it.
      if (badColumn >= 0) {
        if (why)
          *why = "Table [" + std::string(kLayouts[t].name) + "] row " + std::to_string(rs.Position() + 1) + ": [" +
                 kLayouts[t].columns[badColumn].name + "] is " + plat::Format("%g", rs.GetDouble(badColumn)) +
                 ", not a whole number of -2147483648 to 2147483647";
        return false;
      }
    }
  }
  return true;
}

// Returns the first row in file order with this index, or nullptr. The pointer points into the
// proces vector, so appending rows can leave it dangling.
const ProcesRow* LcaTables::FirstProces(const std::string& index) const {
  for (const ProcesRow& r : proces)
    if (r.index == index) return &r;
  return nullptr;
}

// ---- units ------------------------------------------------------------------------------------

const char* const kUnitNames[kUnits] = {"\xB5g", "mg", "g", "kg", "t", "MJ", "GJ", "TJ", "kWh", "m", "m2", "m3"};

// f[a][b] is what an amount in unit a is multiplied by to give unit b, with positions in
// kUnitNames order. Everything starts at 0, so unrelated units (kg to m3) convert to 0. Mass units
// 0 to 4 step by 1000, e.g. f[3][2] = 1000^(3-2) = 1000 g per kg. Energy units 5 to 7 step the
// same way. Lengths, areas and volumes (9 to 11) get only their diagonal.
void UnitTable::BuildFactors() {
  for (auto& row : f)
    for (double& v : row) v = 0;
  for (int a = 0; a < kUnits; ++a) f[a][a] = 1;
  for (int a = 0; a <= 4; ++a)
    for (int b = 0; b <= 4; ++b) f[a][b] = std::pow(1000.0, a - b);
  for (int a = 5; a <= 7; ++a)
    for (int b = 5; b <= 7; ++b) f[a][b] = std::pow(1000.0, a - b);
  // kWh against MJ, GJ and TJ in turn. For example, f[8][5] = 3.6 MJ per kWh, and f[6][8] =
  // 1000/3.6 ≈ 277.8 kWh per GJ.
  const double toMJ[3] = {3.6, 0.0036, 0.0000036};
  const double fromMJ[3] = {1 / 3.6, 1000 / 3.6, 1000000 / 3.6};
  for (int k = 0; k < 3; ++k) {
    f[8][5 + k] = toMJ[k];
    f[5 + k][8] = fromMJ[k];
  }
}

// Maps a database unit index to its position in the table, giving the first match, or -1 when no
// position has that index.
int UnitTable::Position(int dbIndex) const {
  for (int i = 0; i < kUnits; ++i)
    if (index[i] == dbIndex) return i;
  return -1;
}

// Equal indices give 1 even when the unit is unknown. An unknown unit on either side gives 0, as
// does an unrelated pair. For example, kg to g gives 1000.
double UnitTable::Convert(int a, int b) const {
  if (a == b) return 1;
  const int pa = Position(a), pb = Position(b);
  if (pa < 0 || pb < 0) return 0;
  return f[pa][pb];
}

// An index the table does not hold is shown as "(not available)" rather than failing.
std::string UnitTable::Name(int dbIndex) const {
  const int p = Position(dbIndex);
  return p < 0 ? std::string("(not available)") : std::string(kUnitNames[p]);
}

}  // namespace lca

#pragma once
// The life-cycle assessment of a building model: its inventory of element areas and materials,
// the process table read from the life-cycle database and expanded into raw materials,
// emissions and energy per year, the environmental effects, and the run's log and reports.
// No windows here: the assessment window hands in a RunHost.
#include <list>
#include <memory>
#include <string>
#include <vector>

class STEPheader;
class STEPmodel;

namespace lca {

// ---- log --------------------------------------------------------------------------------
enum LogFlag { kToHtml = 1, kToHeader = 2, kToProgress = 4 };

struct LogLine {
  std::string text;
  int level = 0;
  int flags = 0;
};

// What the run needs of its window.
struct RunHost {
  virtual ~RunHost() = default;
  virtual void ProgressLine(const std::string& text) = 0;
  virtual void ClearProgress() = 0;
  // n = 1..14 sets row n; 0 clears every row.
  virtual void ResultRow(int n, const std::string& name, const std::string& value, const std::string& unit) = 0;
  virtual void Message(const std::string& text) = 0;
  // What the results leave out: "" before a run, else a line with the count and the names.
  virtual void ShowLeftOut(const std::string& text) = 0;
};

class LcaLog {
 public:
  explicit LcaLog(RunHost* host = nullptr) : host_(host) {}
  void Add(const std::string& text, int level, int flags);
  // The HTML log; false (with a message to the host) when it cannot be written.
  bool WriteHtml(const std::string& path) const;
  const std::vector<LogLine>& Lines() const { return lines_; }

 private:
  RunHost* host_;
  std::vector<LogLine> lines_;
};

// ---- texts and paths ------------------------------------------------------------------------
// Markup-safe text: & < > " ' as entities.
std::string Escape(const std::string& text);
std::string FormatFixed2(double x);
std::string FormatExp2(double x);
// The unit of an effect's total as the window and the report show it: every total counts one
// year of the building.
std::string EffectUnitText(const std::string& unit);

struct PathParts {
  std::string folder, name, extension;  // folder without the leading and trailing "/"
};
// Splits an absolute path at its last "/" and the last "." after it; false for an empty path.
bool SplitPath(const std::string& path, PathParts& out);
enum PathPart { kPartDrive = 1, kPartFolder = 2, kPartName = 3, kPartExtension = 4 };
bool CheckFileNameBadChar(const std::string& part, int kind);
// An input that must exist as a file, or an output that may be written.
bool CheckPath(const std::string& path, bool mustExist);

// ---- units ------------------------------------------------------------------------------------
constexpr int kUnits = 12;
extern const char* const kUnitNames[kUnits];  // "µg" .. "m3", the micro sign as byte 0xB5

struct UnitTable {
  int index[kUnits] = {};  // database unit index of each
  double f[kUnits][kUnits] = {};
  bool ready = false;
  void BuildFactors();
  int Position(int dbIndex) const;
  // Factor from database unit a to b; 0 when not convertible.
  double Convert(int a, int b) const;
  std::string Name(int dbIndex) const;
};

// ---- database rows (the columns the assessment reads) ----------------------------------------
struct ProcesRow {
  std::string index, name, sfb;
  int unit = 0;
  double weight = 0;
};
struct ConsumptionRow {
  std::string index, item, transIndex;  // item: product or energy index, or decimal raw material
  int unit = 0;
  double amount = 0, transDist = 0;
};
struct NameRow {
  std::string key, name;  // key: the decimal index
  int unit = 0, type = 0;
  double weight = 0;
};
struct UnitRow {
  int index = 0;
  std::string name;
};
struct EffectRow {
  std::string index, name, unit;
  double normal = 1, weight = 1;
};
struct FactorRow {
  std::string effect, index;
  double factor = 0, normal = 1, weight = 1;
  int type = 0;
};

enum Table {
  kProces,
  kProductCons,
  kRawCons,
  kEnergyCons,
  kEmissions,
  kNamesRaw,
  kNamesEmissions,
  kNamesUnits,
  kNamesEffects,
  kEffectFactors,
  kTables
};

// The tables of one life-cycle database, read whole (each table in file order).
struct LcaTables {
  std::vector<ProcesRow> proces;
  std::vector<ConsumptionRow> products, raw, energy, emissions;
  std::vector<NameRow> rawNames, emissionNames;
  std::vector<UnitRow> units;
  std::vector<EffectRow> effects;
  std::vector<FactorRow> factors;
  // Reads the tables asked for; false when the file cannot be opened (`openError` true) or a
  // table or column is missing.
  bool Read(const std::string& path, std::initializer_list<Table> tables, bool& openError, std::string* why = nullptr);
  const ProcesRow* FirstProces(const std::string& index) const;
};

// ---- inventory ---------------------------------------------------------------------------------
struct InventoryItem {
  STEPheader* key = nullptr;
  STEPheader* object = nullptr;
  double total = 0;
  // Windows and doors: the parts of the total that the simulation glazes, frames and panels
  // (from each window's own outline and its element's frame width and panel share), and the
  // area of windows whose outline gives no such split.
  double glass = 0, frame = 0, panel = 0, unsplit = 0;
};

// Facts of inventory keys: the name of a building element, material or layer; a building
// element's lifetime (-1 for other keys); a material's unit text.
std::string KeyName(STEPheader* key);
double KeyLifetime(STEPheader* key);
std::string KeyUnit(STEPheader* key);
std::string KeySfb(STEPheader* key);

// ---- process table ----------------------------------------------------------------------------
struct LcaExchange {
  std::string index;  // empty while an SfB code is unresolved
  bool hasIndex = false;
  std::string sfb, name;
  double amount = 0;
  int type = 0;
  int unit = 0;
  std::string unitName;
};
using ExchangeList = std::vector<LcaExchange>;

struct LcaProcess {
  std::string index;
  double amount = 1.0;
  int unit = 9;
  ExchangeList raw, energy, direct, products, emissions;
  int visit = 0;
};

struct LcaEffectFactor {
  std::string effect, index;
  int type = 0;
  double factor = 0, normal = 1, weight = 1;
};

struct LcaContribution {
  LcaEffectFactor factor;
  const LcaExchange* exchange = nullptr;
  double amount = 0, percent = 0;
};

struct LcaEffect {
  std::string index, name, unit;
  double value = 0, normal = 1, weight = 1;
  std::vector<LcaContribution> contributions;  // the newest first
};

// A material or layer that the results do not count, with the reason and, for a material, its
// yearly amount and unit.
struct LeftOutItem {
  std::string name, reason, amount;
};

// Status shared by the stages: 1 fine, 0 a partial failure, -1 fatal.
class LcaCalculation {
 public:
  explicit LcaCalculation(RunHost* host = nullptr) : host_(host) {}

  // stages
  bool MakeInventory(STEPmodel* model, LcaLog& log, int& status);
  bool InitProcessTable(const std::string& output, const std::string& styleSheet, const std::string& database,
                        LcaLog& log, int& status);
  bool ResolveSfbIndices(LcaLog& log, int& status);
  bool PopulateProcessTable(LcaLog& log, int& status);
  bool FindCycles(LcaProcess* p, LcaLog& log, int& status);
  LcaProcess* MainProcess(LcaLog& log, int& status);
  bool ExpandInventory(LcaProcess* p, LcaLog& log, int& status);
  bool NameRawMaterials(LcaLog& log, int& status);
  bool NameEnergySources(LcaLog& log, int& status);
  bool NameEmissions(LcaLog& log, int& status);
  bool AssessImpact(LcaLog& log, int& status);
  void ShowMainResults();
  // "Left out: nothing", or the count and the names of what the results do not count.
  std::string LeftOutText() const;
  bool WriteStyleSheet(LcaLog& log, int& status);
  bool WriteXmlReport(const LcaLog& runLog, LcaLog& log, int& status);

  void ResetVisits();
  // Amount and unit re-expressed in the power-of-ten unit that keeps the amount at least 1.
  void ReadableUnit(double& amount, int& unit) const;
  bool MergeExchanges(ExchangeList& to, const ExchangeList& from, double x, LcaLog& log, int& status);

  // state
  std::list<LcaProcess> processes;  // the main process first; stable addresses
  std::vector<LcaEffectFactor> factors;
  std::vector<LcaEffect> effects;
  UnitTable units;
  std::string outputPath, styleSheetPath, styleSheetName, databasePath, databaseFolder;
  std::vector<InventoryItem> constructions, windoors, pvMaterials, materials, unknownLayers;
  std::vector<LeftOutItem> leftOut;

 private:
  bool NeedDatabase(LcaLog& log, int& status);
  LcaProcess* Find(const std::string& index);
  bool ReadProductConsumption(LcaProcess& p, const LcaTables& t);
  bool ReadRawMaterialConsumption(LcaProcess& p, const LcaTables& t, LcaLog& log, int& status);
  bool ReadTables(LcaTables& t, std::initializer_list<Table> tables, LcaLog& log, int& status, bool stage4);
  void LeaveOut(const std::string& name, const std::string& reason, const InventoryItem* material);
  RunHost* host_;
  LcaProcess* main_ = nullptr;
};

// ---- the run ---------------------------------------------------------------------------------
struct RunPaths {
  std::string database, output, styleSheet, log;
  std::string hostVersion, componentVersion;  // empty: not known
};
// The paths of a window: the database beside the host program, the outputs beside the project;
// the versions of both files are the product's.
RunPaths PathsFor(const std::string& hostProgram, const std::string& projectFile);
// The whole assessment of the model, as the Start button runs it.
void RunAssessment(STEPmodel* model, const RunPaths& paths, RunHost& host);

}  // namespace lca

// The process table on a small life-cycle database: resolving SfB codes, a process shared by
// two materials, an energy source without data, cycles, units and the environmental effects.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lca.h"
#include "platform/db.h"
#include "zanmdl/entities.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A database of the standard layout holding the given rows; `schemaEdit` may change the layout.
struct FixtureDb {
  fs::path path;
  explicit FixtureDb(const std::string& rows, const std::string& schemaFrom = "", const std::string& schemaTo = "") {
    path = fs::temp_directory_path() /
           ("ecorb-db-" + std::to_string(::getpid()) + "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove(path);
    std::string schema = ReadText(fs::path(ECORB_SQL_DIR) / "schema.sql");
    if (!schemaFrom.empty()) schema.replace(schema.find(schemaFrom), schemaFrom.size(), schemaTo);
    plat::db::Database db;
    EXPECT_TRUE(db.Create(path));
    std::string error;
    EXPECT_TRUE(db.Exec(schema.c_str(), &error)) << error;
    EXPECT_TRUE(db.Exec(rows.c_str(), &error)) << error;
  }
  ~FixtureDb() { fs::remove(path); }
};

// Two materials (2 m3 of A and 1 m3 of B a year, and an unknown C) whose processes use one
// shared product: 10 and 5 kg of it per m3. The product takes 1 kg of raw material 1 and 2 MJ
// of energy source E per kg and emits 0.5 kg of emission 2.
const char* kRows = R"(
INSERT INTO "Proces" ("Index", "ProcesName", "UnitIndex", "Weight", "SfBCode") VALUES
  ('PA', 'A', 14, 1, 'a'), ('PB', 'B', 14, 1, 'b'), ('PS', 'Shared', 1, 1, ''), ('E', 'Energy E', 11, 1, '');
INSERT INTO "Proces - product cons" ("Index", "ProdIndex", "Amount", "UnitIndex", "TransIndex") VALUES
  ('PA', 'PS', 10, 1, ''), ('PB', 'PS', 5, 1, '');
INSERT INTO "Proces - raw material cons" ("Index", "RawMIndex", "Amount", "UnitIndex", "TransIndex") VALUES ('PS', 1, 1, 1, '');
INSERT INTO "Proces - energy cons" ("Index", "EnergyIndex", "Amount", "UnitIndex") VALUES ('PS', 'E', 2, 11);
INSERT INTO "Proces - emissions" ("Index", "EmisIndex", "Amount", "UnitIndex") VALUES ('PS', 2, 0.5, 1);
INSERT INTO "Names - raw materials" ("RawMIndex", "RawMName", "UnitIndex", "Weight", "Type") VALUES (1, 'Ore', 1, 1, 10);
INSERT INTO "Names - emissions" ("EmisIndex", "Name", "Media", "UnitIndex") VALUES (2, 'Gas', 10, 1);
INSERT INTO "Names - effects" ("EffectIndex", "EffectName", "EffectUnit", "NormalFactor", "WeightFactor") VALUES
  (1, 'Warming', 'kg CO2', 4, 2), (2, 'Resources', 'kg', 1, 1), (3, 'Nothing', '', 1, 1);
INSERT INTO "EffectFactors" ("EffectIndex", "Index", "EffectFactor", "Type", "NormalFactor", "WeightFactor") VALUES
  (1, 2, 3, 1, 0, 0), (2, 1, 0, 2, 5, 1), (3, 1, 7, 1, 0, 0);
)";



struct Materials {
  ZanTotalModel model;
  std::vector<lca::InventoryItem> items;
  Materials() {
    const std::pair<const char*, double> m[] = {{"a", 2.0}, {"b", 1.0}, {"c", 1.0}};
    for (const auto& [sfb, total] : m) {
      auto* mat = new ConstructionMaterial(&model);
      mat->Sfb(sfb);
      mat->Unit("m3");
      items.push_back({mat, mat, total});
    }
  }
};

struct Stages {
  lca::LcaCalculation calc;
  lca::LcaLog log;
  int status = 1;
  bool Through4(const Materials& m, const std::string& db) {
    calc.materials = m.items;
    if (!calc.InitProcessTable("/tmp/o.xml", "/tmp/o.xls", db, log, status)) return false;
    calc.ResolveSfbIndices(log, status);
    return calc.PopulateProcessTable(log, status);
  }
  bool Logged(const std::string& text) const {
    for (const lca::LogLine& l : log.Lines())
      if (l.text == text) return true;
    return false;
  }
};

TEST(EcorbProcesses, ExpandsTheInventory) {
  FixtureDb db{kRows};
  Materials m;
  Stages s;
  EXPECT_TRUE(s.Through4(m, db.path.string()));
  // The unknown material is reported and the run goes on with the others.
  EXPECT_EQ(s.status, 0);
  EXPECT_TRUE(s.Logged("The following SfB indices could not be resolved:"));
  EXPECT_TRUE(s.Logged("c"));
  // The shared product is one process; the energy source without data is none.
  std::vector<std::string> indices;
  for (const lca::LcaProcess& p : s.calc.processes) indices.push_back(p.index);
  EXPECT_EQ(indices, (std::vector<std::string>{"<MainProc>", "PA", "PB", "PS"}));
  const lca::LcaProcess& shared = s.calc.processes.back();
  ASSERT_EQ(shared.direct.size(), 1u);
  EXPECT_EQ(shared.direct[0].index, "E");
  EXPECT_DOUBLE_EQ(shared.direct[0].amount, 2.0);
  EXPECT_TRUE(shared.energy.empty());

  s.calc.ResetVisits();
  ASSERT_TRUE(s.calc.FindCycles(&s.calc.processes.front(), s.log, s.status));
  s.calc.ResetVisits();
  lca::LcaProcess* main = s.calc.MainProcess(s.log, s.status);
  ASSERT_TRUE(main && s.calc.ExpandInventory(main, s.log, s.status));
  ASSERT_EQ(main->raw.size(), 1u);
  EXPECT_DOUBLE_EQ(main->raw[0].amount, 25.0);   // (2 x 10 + 1 x 5) kg x 1
  EXPECT_DOUBLE_EQ(main->direct[0].amount, 50.0);  // 25 kg x 2 MJ
  EXPECT_DOUBLE_EQ(main->emissions[0].amount, 12.5);
  EXPECT_TRUE(s.calc.NameRawMaterials(s.log, s.status) && s.calc.NameEnergySources(s.log, s.status) &&
              s.calc.NameEmissions(s.log, s.status));
  EXPECT_EQ(main->raw[0].name, "Ore");
  EXPECT_EQ(main->raw[0].type, 10);
  EXPECT_EQ(main->direct[0].name, "Energy E");
  EXPECT_EQ(main->direct[0].type, 30);
  EXPECT_EQ(main->emissions[0].unitName, "kg");

  // Emission 2: 12.5 x 3 x 2 / 4; raw material 1 of type 2: 25 x 1 / 5; a type-1 factor on a
  // raw material's index contributes nothing.
  ASSERT_TRUE(s.calc.AssessImpact(s.log, s.status));
  ASSERT_EQ(s.calc.effects.size(), 3u);
  EXPECT_DOUBLE_EQ(s.calc.effects[0].value, 18.75);
  EXPECT_DOUBLE_EQ(s.calc.effects[1].value, 5.0);
  EXPECT_DOUBLE_EQ(s.calc.effects[1].contributions[0].percent, 100.0);
  EXPECT_TRUE(s.calc.effects[2].contributions.empty());
}

TEST(EcorbProcesses, CyclesAndMissingColumns) {
  {
    FixtureDb db(std::string(kRows) +
                 "INSERT INTO \"Proces - product cons\" (\"Index\", \"ProdIndex\", \"Amount\", \"UnitIndex\", "
                 "\"TransIndex\") VALUES ('PS', 'PA', 1, 14, '');");
    Materials m;
    Stages s;
    s.Through4(m, db.path.string());
    s.calc.ResetVisits();
    EXPECT_FALSE(s.calc.FindCycles(&s.calc.processes.front(), s.log, s.status));
  }
  {
    FixtureDb db(std::string(kRows), ", \"Area\" REAL);", ");");
    Materials m;
    Stages s;
    EXPECT_FALSE(s.Through4(m, db.path.string()));
    EXPECT_EQ(s.status, -1);
    EXPECT_TRUE(s.Logged("An error occured while creating recordsets. Aborting."));
  }
}

// A whole-number field no int holds stops the reading with the table, row, field and value.
TEST(EcorbProcesses, WholeNumbersNoIntHoldsAreRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"UPDATE \"Proces\" SET \"UnitIndex\" = -1e20 WHERE \"Index\" = 'PB';",
       "Table [Proces] row 2: [UnitIndex] is -1e+20, not a whole number of -2147483648 to 2147483647"},
      {"UPDATE \"Names - emissions\" SET \"Media\" = 2147483648;",
       "Table [Names - emissions] row 1: [Media] is 2.14748e+09, not a whole number of -2147483648 to 2147483647"},
  };
  for (const auto& [sql, told] : cases) {
    SCOPED_TRACE(sql);
    FixtureDb db(std::string(kRows) + sql);
    Materials m;
    Stages s;
    EXPECT_FALSE(s.Through4(m, db.path.string()) && s.calc.NameEmissions(s.log, s.status));
    EXPECT_EQ(s.status, -1);
    EXPECT_TRUE(s.Logged(told));
  }
}

TEST(EcorbProcesses, ReadableUnits) {
  lca::LcaCalculation c;
  for (int i = 0; i < lca::kUnits; ++i) c.units.index[i] = 101 + i;  // µg 101 .. m3 112
  c.units.BuildFactors();
  struct Case {
    double amount;
    int unit;
    double toAmount;
    int toUnit;
  };
  const Case cases[] = {
      {1500, 103, 1.5, 104},    // g -> kg
      {2e6, 106, 2, 108},       // MJ -> TJ
      {0.5, 101, 0.5, 101},     // below 1 in every unit: kept
      {0.002, 105, 2, 104},     // t -> kg
      {7200, 109, 7200, 109},   // kWh has no power-of-ten neighbour
      {3, 999, 3, 999},         // not one of the twelve
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.amount);
    double a = k.amount;
    int u = k.unit;
    c.ReadableUnit(a, u);
    EXPECT_NEAR(a, k.toAmount, 1e-9 * k.toAmount);
    EXPECT_EQ(u, k.toUnit);
  }
}

}  // namespace

// A whole assessment of the example office with the standard databases: the stages, the main
// results, and the report and log as files a browser can read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>

#include "lca.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "zandb5/import.h"
#include "zandb5/zandb.h"
#include "zanmdl/entities.h"

namespace {

namespace fs = std::filesystem;

struct Recorder : lca::RunHost {
  std::vector<std::string> progress;
  std::string rows[15][3];
  std::vector<std::string> messages;
  std::string leftOut = "(not set)";
  void ShowLeftOut(const std::string& t) override { leftOut = t; }
  void ProgressLine(const std::string& t) override { progress.push_back(t); }
  void ClearProgress() override {}
  void ResultRow(int n, const std::string& a, const std::string& b, const std::string& c) override {
    if (n == 0)
      for (auto& r : rows) r[0] = r[1] = r[2] = "";
    else if (n >= 1 && n <= 14)
      rows[n][0] = a, rows[n][1] = b, rows[n][2] = c;
  }
  void Message(const std::string& t) override { messages.push_back(t); }
  bool Said(const std::string& line) const { return std::find(progress.begin(), progress.end(), line) != progress.end(); }
};

struct Counter : plat::xml::Handler {
  int elements = 0, errors = 0;
  void StartElement(std::string_view, const plat::xml::Attribute*, int) override { ++elements; }
  void Error(std::string_view, int) override { ++errors; }
};

struct Example {
  fs::path dir;
  ZanTotalModel model;
  Example() {
    dir = fs::temp_directory_path() / ("ecorb-example-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(VEXO_EXAMPLE_DIR) / "office.zan", dir / "office.zan");
    model.Name((dir / "office.zan").c_str());
    plat::ClassicLocale english;
    model.Read(true);
    ZanDB db;
    std::string path = VEXO_STANDARD_DATABASE;
    imported = zandb::ImportDatabaseElements(&model, db, path, 0, zandb::kHide);
  }
  ~Example() { if (!getenv("ECORB_KEEP")) fs::remove_all(dir); }
  bool imported = false;
};

std::string ReadText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// kg CO2 equivalent per m3 (per m2 of window for the glazing and the frame) of the example's
// materials, as the life-cycle database states them.
const std::map<std::string, double> kCarbon = {{"f21", 246}, {"f22", 442}, {"f23", 398}, {"f70", 273}, {"f71", 156},
                                               {"g30", 1702}, {"m11", 27}, {"n70", 66}, {"n71", 120}, {"s10", 473},
                                               {"p20", 84}, {"a02", 18}, {"b03", 47}};

// The global warming of a year worked out from the inventory: yearly volumes and areas times
// the carbon above, leaving out the SfB codes given.
double ExpectedCarbon(ZanTotalModel& model, const std::string& without = "") {
  lca::LcaCalculation calc;
  lca::LcaLog quiet;
  int status = 1;
  calc.MakeInventory(&model, quiet, status);
  double expected = 0;
  for (const lca::InventoryItem& m : calc.materials) {
    const std::string sfb = lca::KeySfb(m.key);
    if (sfb == without) continue;
    auto it = kCarbon.find(sfb);
    EXPECT_NE(it, kCarbon.end()) << sfb;
    if (it != kCarbon.end()) expected += m.total * it->second;
  }
  return expected;
}

TEST(EcorbExample, AssessesTheOffice) {
  Example ex;
  ASSERT_TRUE(ex.imported);
  lca::RunPaths paths = lca::PathsFor("/x/y", (ex.dir / "office.zan").string());
  paths.database = ECORB_DATABASE;
  Recorder host;
  lca::RunAssessment(&ex.model, paths, host);
  for (const std::string& m : host.messages) ADD_FAILURE() << m;

  // Every material of the office has figures: every stage succeeds and nothing is left out.
  for (const char* line : {"Inventory lists completed succesfully.", "SfB indices successfully converted.",
                           "Process table successfully populated.", "No cycles found.", "LCI completed successfully.",
                           "LCA calculation completed successfully."})
    EXPECT_TRUE(host.Said(line)) << line << "\n" << testing::PrintToString(host.progress);
  EXPECT_TRUE(host.Said("LCA calculations written to \"" + paths.output + "\"."));
  EXPECT_EQ(host.leftOut, "Left out: nothing");

  const double expected = ExpectedCarbon(ex.model);
  ASSERT_GT(expected, 100.0);  // kg CO2 a year for a concrete office of 10 rooms
  EXPECT_EQ(host.rows[1][0], "Global warming (100 years)");
  EXPECT_EQ(host.rows[1][1], lca::FormatExp2(expected));
  EXPECT_EQ(host.rows[1][2], "kg CO2 equivalents per year");
  EXPECT_EQ(host.rows[2][0], "Non-renewable primary energy");
  EXPECT_NE(host.rows[2][1], "-");
  EXPECT_EQ(host.rows[2][2], "MJ equivalents per year");

  // The report is well-formed XML naming its style sheet; the log is HTML.
  Counter xml;
  EXPECT_EQ(plat::xml::Reader::ParseFile(paths.output, xml), plat::xml::Result::Ok);
  EXPECT_EQ(xml.errors, 0);
  EXPECT_GT(xml.elements, 50);
  Counter xsl;
  EXPECT_EQ(plat::xml::Reader::ParseFile(paths.styleSheet, xsl), plat::xml::Result::Ok);
  const std::string text = ReadText(paths.output);
  EXPECT_NE(text.find("href=\"office.xls\""), std::string::npos);
  EXPECT_EQ(text.find("Left out of the assessment"), std::string::npos);
  // The global warming breaks down by material: one contribution per material of the office,
  // whose shares add up to the whole.
  const size_t gwp = text.find("<data_table head=\"Environmental effects - Global warming (100 years)\">");
  ASSERT_NE(gwp, std::string::npos);
  const std::string table = text.substr(gwp, text.find("</data_table>", gwp) - gwp);
  EXPECT_NE(table.find("<hcol3>kg CO2 equivalents per year</hcol3>"), std::string::npos);
  for (const char* name : {"Bitumen roofing membrane", "Expanded clay aggregate", "PVC frame, five chambers",
                           "Concrete, normal weight", "Double glazing 4-16-4, low-e, argon"})
    EXPECT_NE(table.find(std::string("<col1>CO2 equivalent, ") + name + "</col1>"), std::string::npos) << name;
  double shares = 0;
  int rows = 0;
  for (size_t at = table.find("<col2>"); at != std::string::npos; at = table.find("<col2>", at + 1), ++rows) {
    std::string share = table.substr(at + 6, table.find("</col2>", at) - at - 6);
    std::replace(share.begin(), share.end(), ',', '.');
    shares += std::stod(share);
  }
  EXPECT_EQ(rows, static_cast<int>(kCarbon.size()));
  EXPECT_NEAR(shares, 100.0, 0.01 * rows);
  ASSERT_TRUE(fs::exists(paths.log));
  if (::access("/usr/bin/tidy", X_OK) == 0) {
    const std::string cmd = "/usr/bin/tidy -e -q '" + paths.log + "' >/dev/null 2>&1";
    // tidy answers 2 for errors, 1 for warnings only.
    EXPECT_LT(WEXITSTATUS(std::system(cmd.c_str())), 2);
  }
}

// A material that the life-cycle database does not know is named as left out in the main
// results and the report, and the totals are those of the other materials.
TEST(EcorbExample, NamesAnUnknownMaterialAsLeftOut) {
  Example ex;
  ASSERT_TRUE(ex.imported);
  {
    lca::LcaCalculation calc;
    lca::LcaLog quiet;
    int status = 1;
    calc.MakeInventory(&ex.model, quiet, status);
    for (const lca::InventoryItem& m : calc.materials)
      if (lca::KeySfb(m.key) == "p20") static_cast<Material*>(m.key)->Sfb("p99");
  }
  lca::RunPaths paths = lca::PathsFor("/x/y", (ex.dir / "office.zan").string());
  paths.database = ECORB_DATABASE;
  Recorder host;
  lca::RunAssessment(&ex.model, paths, host);
  EXPECT_TRUE(host.Said("Minor errors ocurred while converting indices."));
  EXPECT_TRUE(host.Said("LCA calculation completed successfully."));
  EXPECT_EQ(host.leftOut, "Left out: 1 material (Expanded clay aggregate)");
  EXPECT_TRUE(host.Said("Left out: 1 material (Expanded clay aggregate).")) << testing::PrintToString(host.progress);
  EXPECT_EQ(host.rows[1][1], lca::FormatExp2(ExpectedCarbon(ex.model, "p99")));
  const std::string text = ReadText(paths.output);
  const size_t at = text.find("<data_table head=\"Left out of the assessment: 1\">");
  ASSERT_NE(at, std::string::npos) << text;
  const std::string table = text.substr(at, text.find("</data_table>", at) - at);
  EXPECT_NE(table.find("<col1>Expanded clay aggregate</col1>"), std::string::npos) << table;
  EXPECT_NE(table.find("<col2>not in the life-cycle database</col2>"), std::string::npos) << table;
  EXPECT_NE(table.find(" m3</col3>"), std::string::npos) << table;
}

TEST(EcorbExample, RefusesAProjectInTheRootAndAMissingDatabase) {
  Example ex;
  struct Case {
    lca::RunPaths paths;
    const char* line;
  };
  lca::RunPaths root = lca::PathsFor("/x/y", "/office.zan");
  root.database = ECORB_DATABASE;
  lca::RunPaths nodb = lca::PathsFor("/x/y", (ex.dir / "office.zan").string());
  nodb.database = (ex.dir / "none.mdb").string();
  const Case cases[] = {
      {root, "Unable to write to the output file \"/office.xml\". Aborting."},
      {nodb, nullptr},
  };
  for (const Case& c : cases) {
    Recorder host;
    lca::RunAssessment(&ex.model, c.paths, host);
    ASSERT_FALSE(host.progress.empty());
    if (c.line) EXPECT_EQ(host.progress.back(), c.line);
    else EXPECT_EQ(host.progress.back(), "Unable to read from ECORB database \"" + c.paths.database + "\". Aborting.");
    EXPECT_FALSE(fs::exists(c.paths.log));
  }
}

}  // namespace

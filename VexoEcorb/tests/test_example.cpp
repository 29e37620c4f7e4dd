// A whole assessment of the example office with the standard databases: the stages, the main
// results, and the report and log as files a browser can read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "example_figures.h"
#include "lca.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "zandb5/import.h"
#include "zandb5/zandb.h"
#include "zanmdl/entities.h"

namespace {

namespace fs = std::filesystem;

// Stands in for the program's window during a run, keeping every progress line, message and main
// result row so the test can check them afterwards.
struct Recorder : lca::RunHost {
  std::vector<std::string> progress;
  // Rows 1 to 14 of the main results, each as three texts; row 0 is never stored.
  std::string rows[15][3];
  std::vector<std::string> messages;
  std::string leftOut = "(not set)";
  void ShowLeftOut(const std::string& t) override { leftOut = t; }
  void ProgressLine(const std::string& t) override { progress.push_back(t); }
  void ClearProgress() override {}
  void ResultRow(int n, const std::string& a, const std::string& b, const std::string& c) override {
    // Row 0 clears every stored row, and numbers outside 1 to 14 are ignored.
    if (n == 0)
      for (auto& r : rows) r[0] = r[1] = r[2] = "";
    else if (n >= 1 && n <= 14)
      rows[n][0] = a, rows[n][1] = b, rows[n][2] = c;
  }
  void Message(const std::string& t) override { messages.push_back(t); }
  // True only when the exact line was reported as progress at some point in the run.
  bool Said(const std::string& line) const { return std::find(progress.begin(), progress.end(), line) != progress.end(); }
};

// Counts the elements and parse errors of an XML file, which is enough to tell a well-formed
// report with content from an empty or broken one.
struct Counter : plat::xml::Handler {
  int elements = 0, errors = 0;
  void StartElement(std::string_view, const plat::xml::Attribute*, int) override { ++elements; }
  void Error(std::string_view, int) override { ++errors; }
};

// A private copy of the example project in a per-process temporary folder, read and with the
// standard database's elements imported. Outputs written beside the project land in that folder.
struct Example {
  fs::path dir;
  ZanTotalModel model;
  Example() {
    dir = fs::temp_directory_path() / ("ecorb-example-" + std::to_string(::getpid()));
    // Clears anything left by an earlier run with the same process number before copying.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(VEXO_EXAMPLE_DIR) / "office.zan", dir / "office.zan");
    model.Name((dir / "office.zan").c_str());
    plat::ClassicLocale english;
    model.Read(true);
    ZanDB db;
    std::string path = VEXO_STANDARD_DATABASE;
    // imported is checked by the tests that need the database's elements; a failed import leaves
    // the model without them.
    imported = zandb::ImportDatabaseElements(&model, db, path, 0, zandb::kHide);
  }
  // Setting ECORB_KEEP keeps the folder, with its report and log, for inspection.
  ~Example() { if (!getenv("ECORB_KEEP")) fs::remove_all(dir); }
  bool imported = false;
};

// Reads a whole file as text; a file that cannot be opened gives an empty string.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

using namespace example_lca;

TEST(EcorbExample, AssessesTheOffice) {
  Example ex;
  ASSERT_TRUE(ex.imported);
  // The program path only decides the default database, which is replaced by the test database on
  // the next line.
  lca::RunPaths paths = lca::PathsFor("/x/y", (ex.dir / "office.zan").string());
  paths.database = ECORB_DATABASE;
  Recorder host;
  lca::RunAssessment(&ex.model, paths, host);
  // Any message shown to the user counts as a failure: the example is expected to assess without
  // one.
  for (const std::string& m : host.messages) ADD_FAILURE() << m;

  // Every material of the office has figures: every stage succeeds and nothing is left out.
  for (const char* line : {"Inventory lists completed succesfully.", "SfB indices successfully converted.",
                           "Process table successfully populated.", "No cycles found.", "LCI completed successfully.",
                           "LCA calculation completed successfully."})
    EXPECT_TRUE(host.Said(line)) << line << "\n" << testing::PrintToString(host.progress);
  EXPECT_TRUE(host.Said("LCA calculations written to \"" + paths.output + "\"."));
  EXPECT_EQ(host.leftOut, "Left out: nothing");

  // Each material's yearly amount: every face once, a floor or wall between two rooms too.
  {
    // A separate inventory of the same model checks each material's yearly amount against the hand
    // figures, apart from the run's own rows.
    lca::LcaCalculation calc;
    lca::LcaLog quiet;
    int status = 1;
    calc.MakeInventory(&ex.model, quiet, status);
    ASSERT_EQ(calc.materials.size(), std::size(kUses));
    for (const Use& u : kUses) {
      auto it = std::find_if(calc.materials.begin(), calc.materials.end(),
                             [&](const lca::InventoryItem& m) { return lca::KeySfb(m.key) == u.sfb; });
      ASSERT_NE(it, calc.materials.end()) << u.sfb;
      EXPECT_NEAR(it->total, u.perYear, 1e-9) << u.sfb;
    }
  }
  EXPECT_EQ(host.rows[1][0], "Global warming (100 years)");
  // Compared through the program's own formatting, so the hand sum must agree to the two decimals
  // of the mantissa.
  EXPECT_EQ(host.rows[1][1], lca::FormatExp2(Carbon()));  // about 1 304 kg a year
  EXPECT_EQ(host.rows[1][2], "kg CO2 equivalents per year");
  EXPECT_EQ(host.rows[2][0], "Non-renewable primary energy");
  EXPECT_EQ(host.rows[2][1], lca::FormatExp2(Energy()));  // about 16 780 MJ a year
  EXPECT_EQ(host.rows[2][2], "MJ equivalents per year");

  // The report is well-formed XML naming its style sheet; the log is HTML.
  Counter xml;
  EXPECT_EQ(plat::xml::Reader::ParseFile(paths.output, xml), plat::xml::Result::Ok);
  EXPECT_EQ(xml.errors, 0);
  EXPECT_GT(xml.elements, 50);
  Counter xsl;
  EXPECT_EQ(plat::xml::Reader::ParseFile(paths.styleSheet, xsl), plat::xml::Result::Ok);
  const std::string text = ReadText(paths.output);
  // The report links the style sheet by its file name beside it, which takes the project's name
  // with the .xls extension.
  EXPECT_NE(text.find("href=\"office.xls\""), std::string::npos);
  // Both versions are the product's, as the build gives it ("5.0.0.1" shown as "5, 0, 0, 1").
  std::string version = VEXO_VERSION;
  for (size_t at = version.find('.'); at != std::string::npos; at = version.find('.', at))
    version.replace(at, 1, ", ");
  for (const char* label : {"Vexo version", "ECORB version"})
    EXPECT_NE(text.find(std::string("<hdr_col1>") + label + "</hdr_col1>\n    <hdr_col2>" + version + "</hdr_col2>"),
              std::string::npos)
        << label << "\n" << text.substr(0, 600);
  // The elements' areas as the report lists them.
  for (const auto& [element, area] : {std::pair{"Concrete wall with external insulation, EPS 200 mm", "321,00"},
                                      {"Stud partition, plasterboard, mineral wool", "192,00"},
                                      {"Ground floor slab, EPS 200 mm", "200,00"},
                                      {"Intermediate floor, concrete 200 mm with screed", "200,00"},
                                      {"Green roof on concrete, XPS 200 mm", "200,00"},
                                      {"Window, low-e argon, PVC frame", "75,00"}})
    EXPECT_NE(text.find(std::string("<col1>") + element + "</col1>\n\t\t<col2>" + area + "</col2>"), std::string::npos)
        << element;
  // Nothing is left out, so the report has no left-out table.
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
  // Each col2 holds one material's share in percent with a decimal comma, e.g. "45,12" parsed as
  // 45.12. The tolerance allows 0.01 of rounding per row.
  for (size_t at = table.find("<col2>"); at != std::string::npos; at = table.find("<col2>", at + 1), ++rows) {
    std::string share = table.substr(at + 6, table.find("</col2>", at) - at - 6);
    std::replace(share.begin(), share.end(), ',', '.');
    shares += std::stod(share);
  }
  EXPECT_EQ(rows, static_cast<int>(std::size(kUses)));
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
    // Only the model is changed: renaming p20's SfB code to p99 makes the run below meet a
    // material the life-cycle database does not know.
    for (const lca::InventoryItem& m : calc.materials)
      if (lca::KeySfb(m.key) == "p20") static_cast<Material*>(m.key)->Sfb("p99");
  }
  lca::RunPaths paths = lca::PathsFor("/x/y", (ex.dir / "office.zan").string());
  paths.database = ECORB_DATABASE;
  Recorder host;
  lca::RunAssessment(&ex.model, paths, host);
  // The unknown code surfaces as a minor conversion error, yet the calculation still completes.
  EXPECT_TRUE(host.Said("Minor errors ocurred while converting indices."));
  EXPECT_TRUE(host.Said("LCA calculation completed successfully."));
  EXPECT_EQ(host.leftOut, "Left out: 1 material (Expanded clay aggregate)");
  EXPECT_TRUE(host.Said("Left out: 1 material (Expanded clay aggregate).")) << testing::PrintToString(host.progress);
  // The main result equals the hand total with p20's contribution taken out.
  EXPECT_EQ(host.rows[1][1], lca::FormatExp2(Carbon("p20")));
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
  // A project directly in the root gives output paths there, which the run refuses before writing
  // anything.
  lca::RunPaths root = lca::PathsFor("/x/y", "/office.zan");
  root.database = ECORB_DATABASE;
  lca::RunPaths nodb = lca::PathsFor("/x/y", (ex.dir / "office.zan").string());
  // A database path that does not exist in the test's folder.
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
    // Neither refusal writes a log file.
    EXPECT_FALSE(fs::exists(c.paths.log));
  }
}

}  // namespace

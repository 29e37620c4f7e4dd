// A whole assessment of the example office with the standard databases: the stages, the main
// results, and the report and log as files a browser can read.
#include <gtest/gtest.h>
#include <unistd.h>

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

TEST(EcorbExample, AssessesTheOffice) {
  Example ex;
  ASSERT_TRUE(ex.imported);
  lca::RunPaths paths = lca::PathsFor("/x/y", (ex.dir / "office.zan").string());
  paths.database = ECORB_DATABASE;
  Recorder host;
  lca::RunAssessment(&ex.model, paths, host);
  for (const std::string& m : host.messages) ADD_FAILURE() << m;

  // Every stage ran; the roof's membrane and clay aggregate and the window frame have no
  // process data in the standard life-cycle database, which the run reports and goes past.
  EXPECT_TRUE(host.Said("Minor errors ocurred while converting indices.")) << testing::PrintToString(host.progress);
  EXPECT_TRUE(host.Said("No cycles found."));
  EXPECT_TRUE(host.Said("LCI completed successfully."));
  EXPECT_TRUE(host.Said("LCA calculation completed successfully."));
  EXPECT_TRUE(host.Said("LCA calculations written to \"" + paths.output + "\"."));

  // The global warming of a year equals the materials' yearly volumes times their carbon,
  // worked out here from the inventory and the database's figures per m3 and m2.
  const std::map<std::string, double> carbon = {{"f21", 246}, {"f22", 442}, {"f23", 398}, {"f70", 273},
                                                {"f71", 156}, {"g30", 1702}, {"m11", 27}, {"n70", 66},
                                                {"n71", 120}, {"a02", 18}};
  lca::LcaCalculation calc;
  lca::LcaLog quiet;
  int status = 1;
  calc.MakeInventory(&ex.model, quiet, status);
  double expected = 0;
  for (const lca::InventoryItem& m : calc.materials) {
    auto it = carbon.find(lca::KeySfb(m.key));
    if (it != carbon.end()) expected += m.total * it->second;
  }
  ASSERT_GT(expected, 100.0);  // kg CO2 a year for a concrete office of 10 rooms
  EXPECT_EQ(host.rows[1][0], "Global warming (100 years)");
  EXPECT_EQ(host.rows[1][1], lca::FormatExp2(expected));
  EXPECT_EQ(host.rows[1][2], "kg CO2 equivalents");
  EXPECT_EQ(host.rows[2][0], "Non-renewable primary energy");
  EXPECT_NE(host.rows[2][1], "-");

  // The report is well-formed XML naming its style sheet; the log is HTML.
  Counter xml;
  EXPECT_EQ(plat::xml::Reader::ParseFile(paths.output, xml), plat::xml::Result::Ok);
  EXPECT_EQ(xml.errors, 0);
  EXPECT_GT(xml.elements, 50);
  Counter xsl;
  EXPECT_EQ(plat::xml::Reader::ParseFile(paths.styleSheet, xsl), plat::xml::Result::Ok);
  std::ifstream in(paths.output);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("href=\"office.xls\""), std::string::npos);
  EXPECT_NE(text.str().find("<data_table head=\"Environmental effects - Global warming (100 years)\">"), std::string::npos);
  ASSERT_TRUE(fs::exists(paths.log));
  if (::access("/usr/bin/tidy", X_OK) == 0) {
    const std::string cmd = "/usr/bin/tidy -e -q '" + paths.log + "' >/dev/null 2>&1";
    // tidy answers 2 for errors, 1 for warnings only.
    EXPECT_LT(WEXITSTATUS(std::system(cmd.c_str())), 2);
  }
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

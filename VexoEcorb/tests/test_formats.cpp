// Number formats, paths and the HTML log of the life-cycle assessment.
#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "lca.h"

namespace {

// Numbers are printed with two decimals and a decimal comma. Exponents have a sign and three
// digits. Non-finite values print as "-". 9.999 rounds to a mantissa of 10,00 and is not moved to
// the next exponent.
TEST(EcorbFormats, FixedAndExponent) {
  struct Case {
    double x;
    const char* fixed;
    const char* exp;
  };
  const Case cases[] = {
      {1234.567, "1234,57", "1,23e+003"}, {-0.004, "-0,00", "-4,00e-003"}, {12345, "12345,00", "1,23e+004"},
      {0, "0,00", "0,00e+000"},           {9.999, "10,00", "10,00e+000"},  {0.000123, "0,00", "1,23e-004"},
      // Past any integer type, and results of a zero factor in the database.
      {1e20, "100000000000000000000,00", "1,00e+020"}, {INFINITY, "-", "-"}, {-INFINITY, "-", "-"}, {NAN, "-", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(lca::FormatFixed2(c.x), c.fixed);
    EXPECT_EQ(lca::FormatExp2(c.x), c.exp);
  }
}

// All five markup characters, including both quote kinds, are replaced.
TEST(EcorbFormats, MarkupIsEscaped) {
  EXPECT_EQ(lca::Escape("Brick & <mortar> \"A\" 'B'"), "Brick &amp; &lt;mortar&gt; &quot;A&quot; &#39;B&#39;");
}

// A folder named after the process and the current test, so tests running at once never share one;
// it is removed when the object goes.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    path = std::filesystem::temp_directory_path() / ("ecorb-tests-" + std::to_string(::getpid()) + "-" +
                                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

// The database is looked for beside the program under a fixed name. The report, style sheet and
// log sit beside the project, taking its name with .xml, .xls and .htm.
TEST(EcorbPaths, OutputsBesideTheProjectAndTheirChecks) {
  const lca::RunPaths p = lca::PathsFor("/opt/vexo/bin/Vexo", "/data/Work/House.vexoxml");
  EXPECT_EQ(p.database, "/opt/vexo/bin/EcorbData_DK.mdb");
  EXPECT_EQ(p.output, "/data/Work/House.xml");
  EXPECT_EQ(p.styleSheet, "/data/Work/House.xls");
  EXPECT_EQ(p.log, "/data/Work/House.htm");

  TempDir t;
  const std::string dir = t.path.string();
  // A file that exists, for the cases that require one.
  std::ofstream(dir + "/model.mdb") << "x";
  struct Case {
    std::string path;
    bool mustExist, ok;
  };
  const Case cases[] = {
      {dir + "/House.xml", false, true},
      {dir + "/Icon.xml", false, true},    // holds a device name, but is not one
      {dir + "/con.xml", false, false},    // a reserved device name
      {dir + "/a..b.xml", false, false},
      {dir + "/model.mdb", true, true},
      {dir + "/missing.mdb", true, false},
      {dir, true, false},                  // a folder is no database
      {dir + "/sub/House.xml", false, false},  // no such folder
      {"/House.xml", false, false},        // directly in the root
      {"House.xml", false, false},         // not absolute
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(lca::CheckPath(c.path, c.mustExist), c.ok);
  }
}

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each line carries a text, a level and flags. Here level 1 is a table header, level 2 the first
// cell of a row and level 3 the second. A level-3 line with no level-2 line before it gets an
// empty first cell, and a line flagged 4 does not reach the file.
TEST(EcorbLog, HtmlTables) {
  TempDir t;
  struct Case {
    std::vector<lca::LogLine> lines;
    const char* body;
  };
  const Case cases[] = {
      {{{"General information", 1, 1}, {"Vexo version", 2, 1}, {"1, 0", 3, 1}},
       "      <THEAD>\n        <TR><TH BGCOLOR=\"#e0edff\" COLSPAN=\"2\">\n          General information\n"
       "        </TH></TR>\n      </THEAD>\n      <TBODY>\n        <TR>\n          <TD>\n            Vexo version\n"
       "          </TD>\n          <TD>\n            1, 0\n          </TD>\n        </TR>\n      </TBODY>\n"},
      {{{"lone <value>", 3, 1}, {"not in the log", 2, 4}},
       "      <THEAD>\n        <TR><TH BGCOLOR=\"#e0edff\" COLSPAN=\"2\">\n          (empty header)\n"
       "        </TH></TR>\n      </THEAD>\n      <TBODY>\n        <TR>\n          <TD>\n          </TD>\n"
       "          <TD>\n            lone &lt;value&gt;\n          </TD>\n        </TR>\n      </TBODY>\n"},
  };
  for (const Case& c : cases) {
    lca::LcaLog log;
    for (const lca::LogLine& l : c.lines) log.Add(l.text, l.level, l.flags);
    const auto file = t.path / "log.htm";
    ASSERT_TRUE(log.WriteHtml(file.string()));
    // Every log starts with the same two-column table head.
    const std::string head =
        "<HTML>\n  <BODY>\n    <TABLE COLS=\"2\" BORDER=\"1\" CELLSPACING=\"1\" CELLPADDING=\"2\" WIDTH=\"100%\">\n"
        "      <COL ALIGN=\"left\"></COL><COL ALIGN=\"left\"></COL>\n";
    EXPECT_EQ(Read(file), head + c.body + "    </TABLE>\n  </BODY>\n</HTML>\n");
  }
}

}  // namespace

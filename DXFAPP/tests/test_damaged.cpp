// Drawings as they come: blocks nested in blocks, undefined and far-off coordinates, damaged,
// cut and empty files, and the drawing's own unit.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "cadora/filter.h"
#include "cadora/plan.h"
#include "dxf_test_util.h"

using namespace cadora;
namespace fs = std::filesystem;

namespace {

// Lines as "layer:x0,y0-x1,y1" in metres to the millimetre, ends in a fixed order.
std::multiset<std::string> Lines(const PlanDocument& doc) {
  std::multiset<std::string> out;
  for (const PlanLine* l : doc.drawing.Lines()) {
    auto mm = [](double v) { return std::round(v * 1000) / 1000 + 0.0; };
    double a[2] = {mm(l->p0->x), mm(l->p0->y)}, b[2] = {mm(l->p1->x), mm(l->p1->y)};
    if (std::make_pair(a[0], a[1]) > std::make_pair(b[0], b[1])) std::swap(a, b);
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s:%.3f,%.3f-%.3f,%.3f", l->name.c_str(), a[0], a[1], b[0], b[1]);
    out.insert(buf);
  }
  return out;
}

fs::path Write(const std::string& name, const std::string& text) {
  const fs::path p = cadora_test::TestDir() / name;
  std::ofstream(p, std::ios::binary) << text;
  return p;
}

std::string Line(const char* layer, double x0, double y0, double x1, double y1) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "0\nLINE\n8\n%s\n10\n%.17g\n20\n%.17g\n11\n%.17g\n21\n%.17g\n", layer, x0, y0, x1, y1);
  return buf;
}

std::string Insert(const char* layer, const char* block, double x, double y, double rotation) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "0\nINSERT\n8\n%s\n2\n%s\n10\n%g\n20\n%g\n50\n%g\n", layer, block, x, y, rotation);
  return buf;
}

std::string Entities(const std::string& body) { return "0\nSECTION\n2\nENTITIES\n" + body + "0\nENDSEC\n0\nEOF\n"; }

bool Has(const std::vector<std::string>& texts, const std::string& part) {
  for (const std::string& t : texts)
    if (t.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace

// A room block holding a window block twice (once turned to its right wall), the room inserted
// twice, the second time turned by 90 degrees: every window lands in its room's wall, named
// layers inside blocks stay, layer "0" takes the layer of the reference.
TEST(NestedBlocks, WindowTwoLevelsDeepPlacedThroughEveryReference) {
  const std::string blocks =
      "0\nSECTION\n2\nBLOCKS\n"
      // The window's base point is its left end.
      "0\nBLOCK\n2\nWin\n10\n500\n20\n0\n" + Line("A31-W", 500, 0, 1500, 0) + Line("0", 500, 100, 1500, 100) +
      "0\nENDBLK\n"
      "0\nBLOCK\n2\nRoom\n10\n0\n20\n0\n" + Line("A21", 0, 0, 5000, 0) + Insert("A35", "Win", 1500, 0, 0) +
      Insert("A35", "Win", 5000, 1500, 90) + "0\nENDBLK\n0\nENDSEC\n";
  PlanDocument doc;
  FilterSettings f;
  ImportReport report;
  ImportDrawing(Write("rooms.dxf", blocks + Entities(Insert("A21", "Room", 20000, 0, 0) + Insert("A21", "Room", 30000, 0, 90))),
                doc, f, {}, &report);
  EXPECT_TRUE(report.problems.empty());
  const std::multiset<std::string> expected = {
      // the room at 20 m
      "A21:20.000,0.000-25.000,0.000", "A31-W:21.500,0.000-22.500,0.000", "A35:21.500,0.100-22.500,0.100",
      "A31-W:25.000,1.500-25.000,2.500", "A35:24.900,1.500-24.900,2.500",
      // the room at 30 m, turned: its x axis runs north
      "A21:30.000,0.000-30.000,5.000", "A31-W:30.000,1.500-30.000,2.500", "A35:29.900,1.500-29.900,2.500",
      "A31-W:27.500,5.000-28.500,5.000", "A35:27.500,4.900-28.500,4.900"};
  EXPECT_EQ(Lines(doc), expected);
}

// Undefined and absurdly distant coordinates are left out with a counted note, and do not slow
// the look-up of all other points.
TEST(FarPoints, SkippedCountedAndNoSlowerForTheRest) {
  std::string body = Line("A21", 0, 0, 5000, 0) + Line("A21", 0, 0, NAN, 0) + Line("A21", 1e17, 0, 0, 0) +
                     "0\nLINE\n8\nA21\n10\ninf\n20\n0\n11\n0\n21\n5000\n";
  // A large grid after them: 250 000 points.
  for (int row = 0; row < 500; ++row) {
    body += "0\nLWPOLYLINE\n8\nA21\n90\n500\n";
    for (int col = 0; col < 500; ++col) body += "10\n" + std::to_string(col * 37) + "\n20\n" + std::to_string(row * 41) + "\n";
  }
  PlanDocument doc;
  FilterSettings f;
  ImportReport report;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ImportDrawing(Write("far.dxf", Entities(body)), doc, f, {}, &report), -1);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 60.0);
  EXPECT_EQ(doc.points.Count(), 250000u + 1u);  // the grid and (5, 0)
  EXPECT_EQ(doc.drawing.Count(), 1u + 500u * 499u);
  for (const PlanLine* l : doc.drawing.Lines()) ASSERT_TRUE(std::isfinite(l->length));
  EXPECT_TRUE(report.warn);
  EXPECT_TRUE(Has(report.notes, "3 lines skipped")) << testing::PrintToString(report.notes);
}

// The point table alone: points past its grid (or undefined) are compared one by one, all
// others through the grid, so a million points after one such point stay quick.
TEST(FarPoints, TableStaysLinearAfterAnUndefinedPoint) {
  PlanPointTable table;
  PlanPoint* nan = table.FindOrAdd(NAN, 0);
  PlanPoint* far = table.FindOrAdd(1e300, 1e300);
  ASSERT_NE(nan, nullptr);
  EXPECT_NE(table.FindOrAdd(NAN, 0), nan);  // an undefined point is near to nothing
  EXPECT_EQ(table.FindOrAdd(1e300, 1e300), far);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 1000; ++i)
    for (int j = 0; j < 1000; ++j) table.FindOrAdd(i * 0.05, j * 0.05);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(table.Count(), 1000003u);
  EXPECT_EQ(table.FindOrAdd(0.05 + 0.001, 0.05 + 0.002)->x, 0.05);  // the grid still merges
}

// Damaged drawings are reported with the line at fault; empty, unreadable and unrecognisable
// ones are refused; a whole drawing has nothing to report.
TEST(DamagedDrawings, ReportedByLineOrRefused) {
  const std::string line = Line("A21", 0, 0, 5000, 0);
  struct Case {
    const char* name;
    std::string text;
    bool refused;
    std::vector<std::string> problems;  // parts of the texts, in order
    size_t lines = 1;                   // what was read before the fault stays
  } cases[] = {
      {"whole", Entities(line), false, {}},
      {"empty", "", true, {"The drawing is empty"}},
      {"garbage", "hello world\nthis is\nno drawing\n", true,
       {"Line 1: a group code that is not a number (2 such lines)", "Line 3: group code without its value",
        "No DXF section recognised in lines 1 to 3"}},
      {"cut inside the entities", "0\nSECTION\n2\nENTITIES\n" + line, false,
       {"Line 16: the file ends in the section begun on line 1 (no ENDSEC)", "Line 16: the file ends without EOF"}},
      {"cut inside a pair", "0\nSECTION\n2\nENTITIES\n" + line + "0\n", false,
       {"Line 17: group code without its value", "Line 17: the file ends in the section begun on line 1",
        "Line 17: the file ends without EOF"}},
      {"no EOF", "0\nSECTION\n2\nENTITIES\n" + line + "0\nENDSEC\n", false, {"Line 18: the file ends without EOF"}},
      {"second section before ENDSEC", "0\nSECTION\n2\nHEADER\n0\nSECTION\n2\nENTITIES\n" + line + "0\nENDSEC\n0\nEOF\n", false,
       // the header's skip to its ENDSEC passes over the entities
       {"Line 5: SECTION before the ENDSEC of the section begun on line 1"}, 0},
  };
  for (const Case& c : cases) {
    PlanDocument doc;
    FilterSettings f;
    ImportReport report;
    ImportDrawing(Write("d.dxf", c.text), doc, f, {}, &report);
    EXPECT_EQ(report.refused, c.refused) << c.name;
    ASSERT_EQ(report.problems.size(), c.problems.size()) << c.name << ": " << testing::PrintToString(report.problems);
    for (size_t i = 0; i < c.problems.size(); ++i)
      EXPECT_NE(report.problems[i].find(c.problems[i]), std::string::npos) << c.name << ": " << report.problems[i];
    if (!c.refused) {
      EXPECT_EQ(doc.drawing.Count(), c.lines) << c.name;
    }
  }
  // A folder and a missing file cannot be read.
  for (const fs::path& p : {cadora_test::TestDir(), cadora_test::TestDir() / "none.dxf"}) {
    PlanDocument doc;
    ImportReport report;
    EXPECT_EQ(ImportDrawing(p, doc, FilterSettings{}, {}, &report), 0);
    EXPECT_TRUE(report.refused);
    EXPECT_TRUE(Has(report.problems, "cannot be read"));
  }
}

// A drawing in metres: its $INSUNITS decides the scale (and the note says so); without it the
// default scale of 1000 units a metre makes the 5 x 4 m room tiny, and the note warns. A unit
// that would make a plan in millimetres 5 km wide is taken for a default and not used.
TEST(DrawingUnits, InsunitsReadOrTinyExtentsWarned) {
  auto room = [](double k) {
    return Line("A21", 0, 0, 5 * k, 0) + Line("A21", 5 * k, 0, 5 * k, 4 * k) + Line("A21", 5 * k, 4 * k, 0, 4 * k) +
           Line("A21", 0, 4 * k, 0, 0);
  };
  const std::string metres = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$INSUNITS\n70\n6\n0\nENDSEC\n";
  struct Case {
    const char* name;
    std::string text;
    double width;
    const char* note;
    bool warn;
  } cases[] = {
      {"metres named", metres + Entities(room(1)), 5.0, "Drawing units: metres ($INSUNITS 6)", false},
      {"metres not named", Entities(room(1)), 0.005, "The drawing measures only 0.005 m across", true},
      {"millimetres named metres", metres + Entities(room(1000)), 5.0,
       "The drawing's unit would make it 5e+03 m across: its scale of 1000 units a metre is kept", false},
  };
  for (const Case& c : cases) {
    PlanDocument doc;
    FilterSettings f;  // 1000 units a metre
    ImportReport report;
    ImportDrawing(Write("m.dxf", c.text), doc, f, {}, &report);
    double x0, y0, x1, y1;
    doc.points.Extents(x0, y0, x1, y1);
    EXPECT_DOUBLE_EQ(x1 - x0, c.width) << c.name;
    ASSERT_EQ(report.notes.size(), 1u) << c.name;
    EXPECT_EQ(report.notes[0].rfind(c.note, 0), 0u) << c.name << ": " << report.notes[0];
    EXPECT_EQ(report.warn, c.warn) << c.name;
  }
}

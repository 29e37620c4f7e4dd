// Drawings as they come: blocks nested in blocks, undefined and far-off coordinates, damaged,
// cut and empty files, and the drawing's own unit.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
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

// Undefined and absurdly distant coordinates are left out with a counted note (values that are
// no number with their lines), and do not slow the look-up of all other points.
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
  EXPECT_TRUE(Has(report.notes, "1 line skipped")) << testing::PrintToString(report.notes);
  EXPECT_TRUE(Has(report.notes, "2 entities skipped")) << testing::PrintToString(report.notes);
  // "nan" on line 26 (4 lines of the section, 12 of the first line, 10 into the second), "inf"
  // on line 46 (the fourth line's x).
  EXPECT_TRUE(Has(report.problems, "Line 26: 'nan' is not a number (the entity of line 18 is skipped)"))
      << testing::PrintToString(report.problems);
  EXPECT_TRUE(Has(report.problems, "Line 46: 'inf' is not a number (the entity of line 42 is skipped)"))
      << testing::PrintToString(report.problems);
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
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + Entities(line), false, {}},
      {"byte-order mark and CRLF", "\xEF\xBB\xBF" "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nLINE\r\n8\r\nA21\r\n11\r\n5\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n",
       false, {}},
      // Eight empty lines are four pairs, and every one of them is counted.
      {"empty lines before the drawing", "\n\n\n\n\n\n\n\n" + Entities(line), false,
       {"Line 1: an empty line where a group code belongs (8 empty lines in all)"}},
      {"empty lines and a word where group codes belong", "\n\nword\nx\n" + Entities(line), false,
       {"Line 1: an empty line where a group code belongs", "Line 3: a group code that is not a number"}},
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
}

// The drawing's own unit decides its scale. Where that unit makes no building's size and the
// filter's 1000 units a metre would, the question names both scales (answered yes, no, or by no
// one: then a warning); a drawing without a unit takes the filter's scale and a tiny result is
// warned. A stray line far away is named with its layer and line.
TEST(DrawingUnits, DeclaredUnitUsedDisagreementAskedStraysNamed) {
  auto room = [](double w, double d) {
    return Line("A21", 0, 0, w, 0) + Line("A21", w, 0, w, d) + Line("A21", w, d, 0, d) + Line("A21", 0, d, 0, 0);
  };
  auto header = [](int units) {
    return "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n" + std::to_string(units) + "\n0\nENDSEC\n";
  };
  enum Ask { kNobody, kYes, kNo };
  struct Case {
    const char* name;
    std::string text;       // a hand-written drawing, or
    const char* ezdxf;      // "building" arguments after the file: insunits width depth line
    Ask ask;
    double scale;           // drawing units a metre used
    std::vector<std::string> lines;  // lines of the plan that must be there (metres)
    std::vector<std::string> told;   // parts of the question (when asked) or the notes
    bool warn;
  } cases[] = {
      {"metres, 5 x 4 m room and a 2500 m site line (asked: keep metres)", "", "6 5 4 2500", kYes, 1,
       {"A21-X:0.000,0.000-5.000,0.000", "A21-X:0.000,4.000-5.000,4.000", "SITE:0.000,-4.000-2500.000,-4.000"},
       {"its unit is metres ($INSUNITS 6): at 1 unit a metre it measures 2500 m across",
        "At the filter's scale of 1000 units a metre it would measure 2.5 m across",
        "This comes from LINE on layer 'SITE'", "the rest of the drawing, which measures 5 m across"},
       false},
      {"metres with the site line, asked by no one: metres, and a warning", "", "6 5 4 2500", kNobody, 1,
       {"A21-X:0.000,0.000-5.000,0.000", "SITE:0.000,-4.000-2500.000,-4.000"},
       {"1 unit a metre", "1000 units a metre", "The drawing's unit is used."}, true},
      {"metres with the site line, answered no: the filter's scale", "", "6 5 4 2500", kNo, 1000,
       {"A21-X:0.000,0.000-0.005,0.000"},
       {"Drawing units: 1000 units a metre (chosen in place of the drawing's metres)"}, false},
      {"feet, 40 x 30 ft room and a 7000 ft line (asked: keep feet)", "", "2 40 30 7000", kYes, 1 / 0.3048,
       {"A21-X:0.000,0.000-12.192,0.000", "A21-X:12.192,0.000-12.192,9.144", "SITE:0.000,-9.144-2133.600,-9.144"},
       {"its unit is feet ($INSUNITS 2)", "it measures 2134 m across", "it would measure 7 m across"}, false},
      {"feet, the room alone: no question", "", "2 40 30 0", kYes, 1 / 0.3048,
       {"A21-X:0.000,0.000-12.192,0.000"}, {"Drawing units: feet ($INSUNITS 2)"}, false},
      {"millimetres named", header(4) + Entities(room(5000, 4000)), nullptr, kYes, 1000,
       {"A21:0.000,0.000-5.000,0.000", "A21:5.000,0.000-5.000,4.000"}, {"Drawing units: millimetres ($INSUNITS 4)"},
       false},
      {"metres named, drawn in millimetres (a writer's default)", header(6) + Entities(room(5000, 4000)), nullptr, kNo,
       1000, {"A21:0.000,0.000-5.000,0.000"}, {"at 1 unit a metre it measures 5000 m across", "would measure 5 m"},
       false},
      {"no unit: the filter's scale", Entities(room(5000, 4000)), nullptr, kYes, 1000,
       {"A21:0.000,0.000-5.000,0.000"}, {}, false},
      {"no unit, drawn in metres: tiny, warned", Entities(room(5, 4)), nullptr, kYes, 1000,
       {"A21:0.000,0.000-0.005,0.000"},
       {"The drawing measures only 0.005 m across: check its scale (1000 units a metre; set it at Units/m in View > DXF Filter)"},
       true},
      {"metres named, drawn in metres at a tenth: one unit a metre", header(6) + Entities(room(0.5, 0.4)), nullptr, kYes, 1,
       {"A21:0.000,0.000-0.500,0.000"},
       {"Drawing units: metres ($INSUNITS 6)",
        "The drawing measures only 0.5 m across: check its scale (1 unit a metre; set it at Units/m in View > DXF Filter)"},
       true},
      // The building is one polyline; the stray LINE's keyword is on line 40: 10 lines of header,
      // 4 of the section, 24 of the polyline, then "0" and "LINE".
      {"metres: a building polyline and a 1 m line 5e7 m away",
       header(6) + Entities("0\nLWPOLYLINE\n8\nA-ROOM\n90\n4\n70\n1\n10\n0\n20\n0\n10\n20\n20\n0\n10\n20\n20\n10\n10\n0\n20\n10\n" +
                            Line("STRAY", 5e7, 0, 5e7 + 1, 0)),
       nullptr, kYes, 1, {"A-ROOM:0.000,0.000-20.000,0.000", "STRAY:50000000.000,0.000-50000001.000,0.000"},
       {"This comes from LINE on layer 'STRAY' (line 40), far from the rest of the drawing, which measures 20 m across"},
       true},
      // The stray LINE's keyword is on line 64: 10 lines of header, 4 of the section, 4 x 12 of
      // the room, then "0" and "LINE".
      {"millimetres with a stray line 5e7 m away", header(4) + Entities(room(5000, 4000) + Line("STRAY", 5e10, 0, 5e10, 1000)),
       nullptr, kYes, 1000, {"A21:0.000,0.000-5.000,0.000", "STRAY:50000000.000,0.000-50000000.000,1.000"},
       {"The drawing measures 5e+07 m across, more than a building. This comes from LINE on layer 'STRAY' (line 64)",
        "which measures 5 m across", "DXF Filter"},
       true},
  };
  const fs::path dir = cadora_test::TestDir();
  for (const Case& c : cases) {
    fs::path path = Write("u.dxf", c.text);
    if (c.ezdxf) {
      path = dir / "building.dxf";
      if (!cadora_test::MakeDxf("building '" + path.string() + "' " + c.ezdxf)) GTEST_SKIP() << "python3 ezdxf missing";
    }
    PlanDocument doc;
    FilterSettings f;  // 1000 units a metre
    ImportReport report;
    std::vector<std::string> asked;
    UnitQuestion ask;
    if (c.ask != kNobody)
      ask = [&](const std::string& q) {
        asked.push_back(q);
        return c.ask == kYes;
      };
    ImportDrawing(path, doc, f, {}, &report, ask);
    EXPECT_DOUBLE_EQ(report.scale, c.scale) << c.name;
    EXPECT_DOUBLE_EQ(doc.scale, c.scale) << c.name;
    const std::multiset<std::string> plan = Lines(doc);
    for (const std::string& l : c.lines) EXPECT_EQ(plan.count(l), 1u) << c.name << ": " << l << " in " << testing::PrintToString(plan);
    std::vector<std::string> told = report.notes;
    told.insert(told.end(), asked.begin(), asked.end());
    for (const std::string& t : c.told) EXPECT_TRUE(Has(told, t)) << c.name << ": " << t << " in " << testing::PrintToString(told);
    if (c.told.empty()) {
      EXPECT_TRUE(told.empty()) << c.name << ": " << testing::PrintToString(told);
    }
    EXPECT_LE(asked.size(), 1u) << c.name;
    EXPECT_EQ(report.warn, c.warn) << c.name << ": " << testing::PrintToString(told);
    EXPECT_TRUE(report.problems.empty()) << c.name << ": " << testing::PrintToString(report.problems);
  }
}

// Values of number groups that are not numbers: each named with its line, the entity holding
// it left out and counted; the other entities come in.
TEST(NotNumbers, ReportedByLineAndTheirEntitySkipped) {
  // The bad value is the start x of the second line: line 4 (section) + 12 (first line) + 6.
  for (const char* value : {"12x34", "0x1388", "", "5000,5", "12 34", "nan"}) {
    const std::string bad = std::string("0\nLINE\n8\nA21\n10\n") + value + "\n20\n0\n11\n9000\n21\n0\n";
    PlanDocument doc;
    FilterSettings f;
    ImportReport report;
    ImportDrawing(Write("n.dxf", Entities(Line("A21", 0, 0, 5000, 0) + bad + Line("A21", 0, 0, 0, 4000))), doc, f, {},
                  &report);
    EXPECT_EQ(Lines(doc), (std::multiset<std::string>{"A21:0.000,0.000-5.000,0.000", "A21:0.000,0.000-0.000,4.000"}))
        << value;
    ASSERT_EQ(report.problems.size(), 1u) << value << ": " << testing::PrintToString(report.problems);
    EXPECT_EQ(report.problems[0], "Line 22: '" + std::string(value) + "' is not a number (the entity of line 18 is skipped)");
    EXPECT_TRUE(Has(report.notes, "1 entity skipped: a value or group code in it is not a number")) << value;
    EXPECT_TRUE(report.warn);
  }
  // A bad value in a polyline's vertex takes out the whole polyline, not just the vertex.
  const std::string poly = "0\nPOLYLINE\n8\nA21\n70\n1\n0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n10\n1e3\n20\n0x10\n0\nVERTEX\n10\n0\n20\n"
                           "1000\n0\nSEQEND\n";
  PlanDocument doc;
  ImportReport report;
  ImportDrawing(Write("p.dxf", Entities(poly + Line("A21", 0, 0, 5000, 0))), doc, FilterSettings{}, {}, &report);
  EXPECT_EQ(Lines(doc), (std::multiset<std::string>{"A21:0.000,0.000-5.000,0.000"}));
  EXPECT_TRUE(Has(report.problems, "Line 22: '0x10' is not a number (the entity of line 6 is skipped)"))
      << testing::PrintToString(report.problems);
}

// Drawings that are no plan: binary, unreadable files with the reason, nothing importable; and
// bytes after the end of a drawing that are not read at all.
TEST(OtherDrawings, BinaryUnreadableEmptyOfLinesAndTrailingBytes) {
  const fs::path dir = cadora_test::TestDir();
  const std::string binary = std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + std::string("\0\0SECTION\0\2\0HEADER\0", 19);
  auto write = [&dir](const char* name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  };
  const fs::path fifo = dir / "pipe.dxf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    fs::path path;
    bool refused;
    const char* told;  // part of the problems or the notes
  } cases[] = {
      {"binary", write("bin.dxf", binary), true, "binary DXF drawing, which is not read: save the drawing as a DXF text"},
      {"folder", dir, true, "The drawing cannot be read: it is a folder"},
      {"missing", dir / "none.dxf", true, "The drawing cannot be read: it does not exist"},
      {"pipe", fifo, true, "The drawing cannot be read: it is a named pipe (FIFO)"},
      {"device", "/dev/null", true, "The drawing cannot be read: it is a device"},
      {"a single point", write("point.dxf", Entities("0\nPOINT\n8\nA21\n10\n1\n20\n2\n")), false,
       "Nothing in the drawing can be imported: it has no line, polyline, 3D face, solid or block reference with lines "
       "(the drawing holds: 1 POINT)"},
      {"a point, a circle and a text",
       write("kinds.dxf", Entities("0\nPOINT\n8\nA21\n10\n1\n20\n2\n0\nCIRCLE\n8\nA21\n10\n0\n20\n0\n40\n3\n0\nTEXT\n8\nA21\n"
                                   "10\n0\n20\n0\n40\n1\n1\nRoom\n0\nCIRCLE\n8\nA21\n40\n1\n")),
       false, "(the drawing holds: 2 CIRCLE, 1 POINT, 1 TEXT)"},
      {"circles only", write("circles.dxf", Entities("0\nCIRCLE\n8\nA21\n40\n3\n")), false, "(the drawing holds: 1 CIRCLE)"},
  };
  for (const Case& c : cases) {
    PlanDocument doc;
    ImportReport report;
    ImportDrawing(c.path, doc, FilterSettings{}, {}, &report);
    EXPECT_EQ(report.refused, c.refused) << c.name;
    std::vector<std::string> told = report.problems;
    told.insert(told.end(), report.notes.begin(), report.notes.end());
    EXPECT_TRUE(Has(told, c.told)) << c.name << ": " << testing::PrintToString(told);
    EXPECT_TRUE(report.warn || report.refused) << c.name;
    EXPECT_EQ(doc.drawing.Count(), 0u) << c.name;
  }
  // A whole R12 drawing with text after its EOF: nothing to report.
  const fs::path r12 = dir / "r12.dxf";
  if (!cadora_test::MakeDxf("plan '" + r12.string() + "' R12")) GTEST_SKIP() << "python3 ezdxf missing";
  std::ofstream(r12, std::ios::app | std::ios::binary) << "garbage after\nthe end\n\n0\nLINE\n10\nx\n";
  PlanDocument doc;
  ImportReport report;
  ImportDrawing(r12, doc, FilterSettings{}, {}, &report);
  EXPECT_TRUE(report.problems.empty()) << testing::PrintToString(report.problems);
  EXPECT_FALSE(report.warn) << testing::PrintToString(report.notes);
  EXPECT_EQ(doc.drawing.Count(), 8u);
}

// 40 MB of empty lines: refused as no drawing, with memory that does not grow with the file
// (it took 1.7 GB).
TEST(OtherDrawings, AFileOfEmptyLinesTakesNoMemoryOfItsSize) {
  const fs::path path = cadora_test::TestDir() / "empty-lines.dxf";
  {
    std::ofstream out(path, std::ios::binary);
    const std::string mb(1 << 20, '\n');
    for (int i = 0; i < 40; ++i) out << mb;
  }
  rusage before{}, after{};
  ::getrusage(RUSAGE_SELF, &before);
  PlanDocument doc;
  ImportReport report;
  ImportDrawing(path, doc, FilterSettings{}, {}, &report);
  ::getrusage(RUSAGE_SELF, &after);
  EXPECT_TRUE(report.refused);
  EXPECT_TRUE(Has(report.problems, "No DXF section recognised")) << testing::PrintToString(report.problems);
  // The peak grew by less than a quarter of the file (kilobytes).
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 10 * 1024);
}

// Curved polyline segments (bulges) come in as their chords, and the import says how many and
// on which layers.
TEST(CurvedSegments, StraightenedAndCountedByLayer) {
  // A light polyline with a half circle from (0, 0) to (4, 0) and a straight side back up, and a
  // closed polyline whose closing segment is curved.
  const std::string light = "0\nLWPOLYLINE\n8\nA-WALL\n90\n3\n10\n0\n20\n0\n42\n1\n10\n4\n20\n0\n10\n4\n20\n3\n";
  const std::string heavy = "0\nPOLYLINE\n8\nA-ARC\n70\n1\n0\nVERTEX\n10\n10\n20\n0\n0\nVERTEX\n10\n14\n20\n0\n0\nVERTEX\n10\n14\n20\n3\n42\n-0.5\n0\nSEQEND\n";
  PlanDocument doc;
  FilterSettings f;
  f.scale = 1;
  ImportReport report;
  ImportDrawing(Write("arcs.dxf", Entities(light + heavy)), doc, f, {}, &report);
  EXPECT_EQ(Lines(doc), (std::multiset<std::string>{"A-WALL:0.000,0.000-4.000,0.000", "A-WALL:4.000,0.000-4.000,3.000",
                                                     "A-ARC:10.000,0.000-14.000,0.000", "A-ARC:14.000,0.000-14.000,3.000",
                                                     "A-ARC:10.000,0.000-14.000,3.000"}));
  EXPECT_TRUE(Has(report.notes, "2 curved polyline segments are drawn as straight lines between their ends (layers 'A-ARC', 'A-WALL')"))
      << testing::PrintToString(report.notes);
  EXPECT_TRUE(report.warn);
}

// Drawings that are valid but unusual, or damaged in one value: every entity comes in as drawn,
// or the report says what was left out (by kind and layer) or names the line at fault.
TEST(UnusualDrawings, EveryEntityTakenOrToldWithItsLine) {
  const std::string colBlock = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nCol\n10\n0\n20\n0\n" + Line("0", 0, 0, 5, 0) +
                               "0\nENDBLK\n0\nENDSEC\n";  // 28 lines
  auto vertex = [](int flags, double x, double y) {
    return "0\nVERTEX\n8\nM\n70\n" + std::to_string(flags) + "\n10\n" + std::to_string(x) + "\n20\n" + std::to_string(y) + "\n";
  };
  auto face = [](int a, int b, int c) {
    return "0\nVERTEX\n8\nM\n70\n128\n10\n0\n20\n0\n71\n" + std::to_string(a) + "\n72\n" + std::to_string(b) + "\n73\n" +
           std::to_string(c) + "\n";
  };
  // A 4 x 3 square at (1, 1) of two triangles whose shared diagonal is hidden (the edge from
  // each third corner). The face records stand at the origin.
  const std::string square = vertex(192, 1, 1) + vertex(192, 5, 1) + vertex(192, 5, 4) + vertex(192, 1, 4);
  const std::string polyface = "0\nPOLYLINE\n8\nM\n66\n1\n70\n64\n71\n4\n72\n2\n" + square + face(1, 2, -3) + face(3, 4, -1) +
                               "0\nSEQEND\n";
  const std::string brokenFace = "0\nPOLYLINE\n8\nM\n66\n1\n70\n64\n" + square + face(1, 2, 7) + "0\nSEQEND\n";
  std::string shortGrid = "0\nPOLYLINE\n8\nG\n66\n1\n70\n16\n71\n2\n72\n3\n";
  for (int k = 0; k < 5; ++k) shortGrid += vertex(64, k, 0);
  shortGrid += "0\nSEQEND\n";
  const std::string line = Line("A21", 0, 0, 5, 0);
  struct Case {
    const char* name;
    std::string text;    // a hand-written drawing, or
    const char* ezdxf;   // a drawing of makedxf.py
    std::multiset<std::string> lines;
    std::vector<std::string> problems;  // parts of the texts, in order
    std::vector<std::string> notes;     // parts of the notes
    bool warn;
  } cases[] = {
      {"a block inserting a block defined after it",
       "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nOuter\n" + Insert("A21", "Inner", 10, 0, 0) + "0\nENDBLK\n0\nBLOCK\n2\nInner\n" +
           Line("0", 0, 0, 5, 0) + "0\nENDBLK\n0\nENDSEC\n" + Entities(Insert("A21", "Outer", 100, 0, 0)),
       nullptr, {"A21:110.000,0.000-115.000,0.000"}, {}, {}, false},
      {"a reference to a block the drawing does not define", Entities(Insert("A21", "Nowhere", 0, 0, 0) + line), nullptr,
       {"A21:0.000,0.000-5.000,0.000"},
       {"Line 6: INSERT on layer 'A21' inserts block 'Nowhere', which the drawing does not define: left out"}, {}, true},
      {"a polyface mesh: the visible edges of its faces", Entities(polyface), nullptr,
       {"M:1.000,1.000-5.000,1.000", "M:5.000,1.000-5.000,4.000", "M:1.000,4.000-5.000,4.000", "M:1.000,1.000-1.000,4.000"},
       {}, {}, false},
      {"a polyface mesh whose face names a vertex it lacks", Entities(brokenFace + line), nullptr,
       {"A21:0.000,0.000-5.000,0.000"}, {},
       {"1 entity is left out of the plan: 1 polyface mesh (a face names a vertex the mesh lacks) on layer 'M'."}, true},
      {"a polygon mesh of 2 x 3 with five vertices", Entities(shortGrid + line), nullptr, {"A21:0.000,0.000-5.000,0.000"},
       {}, {"1 entity is left out of the plan: 1 polygon mesh (its vertices do not fill its M by N grid) on layer 'G'."},
       true},
      {"arcs, circles, an ellipse, a spline and a multiline beside a line", "", "curves",
       {"A21-X:0.000,0.000-5.000,0.000"}, {},
       {"8 entities are left out of the plan: ", "1 ARC on layer 'A21-X'", "2 CIRCLE on layer 'A21-X'",
        "2 CIRCLE on layer 'K312U-O-'", "1 ELLIPSE on layer 'A-CURVE'", "1 SPLINE on layer 'A-CURVE'",
        "1 MLINE on layer 'A-ROOM'", "Arcs, circles, ellipses, splines and multilines are not read"},
       true},
      {"a light polyline of three vertices whose count says two",
       Entities("0\nLWPOLYLINE\n8\nA21\n90\n2\n10\n0\n20\n0\n10\n5\n20\n0\n10\n5\n20\n4\n"), nullptr,
       {"A21:0.000,0.000-5.000,0.000", "A21:5.000,0.000-5.000,4.000"},
       {"Line 6: LWPOLYLINE on layer 'A21' gives its vertex count (group 90) as 2 and holds 3 vertices: all of them are taken"},
       {}, false},
      {"a closed light polyline without a count",
       Entities("0\nLWPOLYLINE\n8\nA21\n70\n1\n10\n0\n20\n0\n10\n5\n20\n0\n10\n5\n20\n4\n"), nullptr,
       {"A21:0.000,0.000-5.000,0.000", "A21:5.000,0.000-5.000,4.000", "A21:0.000,0.000-5.000,4.000"},
       {"Line 6: LWPOLYLINE on layer 'A21' has no vertex count (group 90): the 3 vertices it holds are taken"}, {}, false},
      // The MINSERT's keyword is on line 34 (28 of the block, 4 of the section), its columns on 44.
      {"a block array of 65 538 columns",
       colBlock + Entities("0\nMINSERT\n8\nA21\n2\nCol\n10\n0\n20\n0\n70\n65538\n71\n1\n44\n6\n" + Insert("A21", "Col", 0, 5, 0)),
       nullptr, {"A21:0.000,5.000-5.000,5.000"},
       {"Line 44: '65538' is out of the range of group 70 (-32768 to 32767) (the entity of line 34 is skipped)"},
       {"1 entity skipped: a value or group code in it is not a number, or is out of its range"}, true},
      // The second line's keyword is on line 18; group code 65 546 (10 in 16 bits) on line 27.
      {"group code 65 546 in a line", Entities(line + "0\nLINE\n8\nA21\n10\n0\n20\n0\n11\n0\n65546\n4\n"), nullptr,
       {"A21:0.000,0.000-5.000,0.000"},
       {"Line 27: a group code beyond the range of group codes (-32768 to 32767)"},
       {"1 entity skipped: a value or group code in it is not a number, or is out of its range"}, true},
      {"$INSUNITS 99 999", "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n99999\n0\nENDSEC\n" + Entities(line), nullptr,
       {"A21:0.000,0.000-5.000,0.000"}, {"Line 8: '99999' is out of the range of group 70 (-32768 to 32767)"}, {}, false},
      // Its thickness of 2 goes along +y, its base 3 long along x: a rectangle.
      {"a line with thickness and a huge extrusion (0, 1e200, 0)",
       Entities("0\nLINE\n8\nA21\n39\n2\n210\n0\n220\n1e200\n230\n0\n10\n0\n20\n0\n11\n3\n21\n0\n"), nullptr,
       {"A21:0.000,0.000-3.000,0.000", "A21:0.000,2.000-3.000,2.000", "A21:0.000,0.000-0.000,2.000", "A21:3.000,0.000-3.000,2.000"},
       {}, {}, false},
      // By the arbitrary-axis rule its own x is the drawing's y, its own y the drawing's z.
      {"a light polyline with a huge extrusion (1e200, 0, 0)",
       Entities("0\nLWPOLYLINE\n8\nA21\n90\n3\n210\n1e200\n220\n0\n230\n0\n10\n1\n20\n0\n10\n4\n20\n0\n10\n4\n20\n3\n"), nullptr,
       {"A21:0.000,1.000-0.000,4.000"}, {}, {}, false},
      // Its own x is the drawing's -x.
      {"a light polyline with a tiny extrusion (0, 0, -1e-200)",
       Entities("0\nLWPOLYLINE\n8\nA21\n90\n3\n210\n0\n220\n0\n230\n-1e-200\n10\n1\n20\n0\n10\n4\n20\n0\n10\n4\n20\n3\n"), nullptr,
       {"A21:-4.000,0.000--1.000,0.000", "A21:-4.000,0.000--4.000,3.000"}, {}, {}, false},
      {"a line with an extrusion of no length",
       Entities("0\nLINE\n8\nA21\n210\n0\n220\n0\n230\n0\n10\n0\n20\n0\n11\n5\n21\n0\n"), nullptr,
       {"A21:0.000,0.000-5.000,0.000"},
       {"Line 6: LINE on layer 'A21' has an extrusion direction of no length (groups 210, 220, 230): it is taken as +Z"}, {},
       false},
  };
  const fs::path dir = cadora_test::TestDir();
  for (const Case& c : cases) {
    fs::path path = Write("x.dxf", c.text);
    if (c.ezdxf) {
      path = dir / "ezdxf.dxf";
      if (!cadora_test::MakeDxf(std::string(c.ezdxf) + " '" + path.string() + "'")) GTEST_SKIP() << "python3 ezdxf missing";
    }
    PlanDocument doc;
    FilterSettings f;
    f.scale = 1;
    ImportReport report;
    ImportDrawing(path, doc, f, {}, &report);
    EXPECT_FALSE(report.refused) << c.name;
    EXPECT_EQ(Lines(doc), c.lines) << c.name;
    EXPECT_EQ(report.problems.size(), c.problems.size()) << c.name << ": " << testing::PrintToString(report.problems);
    for (size_t i = 0; i < c.problems.size() && i < report.problems.size(); ++i)
      EXPECT_NE(report.problems[i].find(c.problems[i]), std::string::npos) << c.name << ": " << report.problems[i];
    for (const std::string& n : c.notes) EXPECT_TRUE(Has(report.notes, n)) << c.name << ": " << n << " in " << testing::PrintToString(report.notes);
    EXPECT_EQ(report.warn, c.warn) << c.name << ": " << testing::PrintToString(report.notes);
  }
}

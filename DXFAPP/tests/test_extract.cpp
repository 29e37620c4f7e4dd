// The layer filter, the filtered copy and the extraction of plan lines, on hand-made drawings
// and on drawings written by ezdxf (releases R12 and R2000).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cadora/filter.h"
#include "cadora/plan.h"
#include "dxf_test_util.h"

using namespace cadora;
namespace fs = std::filesystem;

namespace {

// Lines of the drawing list as "x0,y0-x1,y1" rounded to millimetres, ends in a fixed order.
std::set<std::string> LinesOf(const PlanDocument& doc) {
  std::set<std::string> out;
  for (const PlanLine* l : doc.drawing.Lines()) {
    auto mm = [](double v) { return std::round(v * 1000) / 1000 + 0.0; };
    double a[2] = {mm(l->p0->x), mm(l->p0->y)}, b[2] = {mm(l->p1->x), mm(l->p1->y)};
    if (std::make_pair(a[0], a[1]) > std::make_pair(b[0], b[1])) std::swap(a, b);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.3f,%.3f-%.3f,%.3f", a[0], a[1], b[0], b[1]);
    out.insert(buf);
  }
  return out;
}

int Import(const std::string& text, PlanDocument& doc, const FilterSettings& filter) {
  const fs::path dir = cadora_test::TestDir();
  { std::ofstream(dir / "drawing.dxf", std::ios::binary) << text; }
  return ImportDrawing(dir / "drawing.dxf", doc, filter);
}

std::string Entities(const std::string& body) { return "0\nSECTION\n2\nENTITIES\n" + body + "0\nENDSEC\n0\nEOF\n"; }

}  // namespace

TEST(LayerFilter, TablesOfEnabledKeys) {
  auto with = [](std::initializer_list<int> flags) {
    FilterSettings f;
    for (int i : flags) f.Flag(i) = 1;
    return f;
  };
  // Flags: Domain 0-3 (A K V E), Info2 4-7 (O I - All), Prim 8-12, DmIdx 13-16 (U L H -), Compl 17-27.
  const FilterSettings none;
  const FilterSettings onlyA = with({0});
  const FilterSettings compl312 = with({0, 7, 18});
  const FilterSettings prim21 = with({0, 7, 18, 8, 16});
  const FilterSettings planOnly = with({0, 6, 18});
  struct Case {
    const FilterSettings* filter;
    const char* layer;
    bool passes;
  } cases[] = {
      {&none, "anything", true},   {&onlyA, "A312", false},      {&compl312, "A312-X", true},
      {&compl312, "A31-X", false}, {&compl312, "K312", false},   {&compl312, "A21", false},
      {&prim21, "A21", true},      {&prim21, "A21-U", false},     {&prim21, "a312", true},
      {&planOnly, "A312--O", false}, {&planOnly, "A312U--", true}, {&planOnly, "A312", true},
  };
  for (const Case& c : cases) EXPECT_EQ(LayerPasses(DecodeLayerName(c.layer), *c.filter), c.passes) << c.layer;
}

TEST(FilteredCopy, AllPairsWithoutFilterAndRejectedLayersCut) {
  const std::string source =
      "999\nnote\n0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n1F\n8\nA21 x\n10\n1234567.891\n20\n0.5\n70\n3\n90\n70000\n-4\nq\n"
      "0\nLINE\n8\nK21\n10\n1\n20\n2\n0\nENDSEC\n";
  DxfReader reader;
  std::string copy;
  FilterSettings none;
  EXPECT_EQ(WriteFilteredCopy(reader, source, none, copy), 1);
  EXPECT_EQ(copy,
            "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n1F\n8\nA21 x\n10\n1234567.891\n20\n0.5\n70\n3\n90\n70000\n"
            "0\nLINE\n8\nK21\n10\n1\n20\n2\n0\nENDSEC\n0\nEOF\n");
  FilterSettings onlyK;
  onlyK.Flag(1) = 1;
  onlyK.Flag(7) = 1;
  onlyK.Flag(8) = 1;
  onlyK.Flag(16) = 1;
  WriteFilteredCopy(reader, source, onlyK, copy);
  EXPECT_EQ(copy, "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n1F\n0\nLINE\n8\nK21\n10\n1\n20\n2\n0\nENDSEC\n0\nEOF\n");

  // A line on a rejected layer keeps its record, without a layer, and adds no plan line.
  PlanDocument doc;
  onlyK.scale = 1;
  Import(source, doc, onlyK);
  EXPECT_EQ(LinesOf(doc), std::set<std::string>{"0.000,0.000-1.000,2.000"});
}

TEST(Extraction, InsertPolylinesThicknessAndFaces) {
  FilterSettings unit;
  unit.scale = 1;
  struct Case {
    const char* name;
    std::string body;
    double scale;
    std::set<std::string> lines;
  } cases[] = {
      {"insert rotated 90 degrees, scale 2",
       "0\nINSERT\n8\nA21\n2\nStub\n10\n100\n20\n100\n41\n2\n42\n2\n50\n90\n", 1,
       {"100.000,100.000-100.000,102.000"}},
      {"closed light polyline square of 5000 units", "0\nLWPOLYLINE\n8\nA21\n90\n4\n70\n1\n10\n0\n20\n0\n10\n5000\n20\n0\n10\n5000\n20\n5000\n10\n0\n20\n5000\n", 1000,
       {"0.000,0.000-5.000,0.000", "0.000,5.000-5.000,5.000", "0.000,0.000-0.000,5.000", "5.000,0.000-5.000,5.000"}},
      {"line with thickness and the default extrusion", "0\nLINE\n8\nA21\n39\n3000\n10\n0\n20\n0\n11\n4000\n21\n0\n", 1000,
       {"0.000,0.000-4.000,0.000"}},
      {"3D face with edges 2 and 4 invisible", "0\n3DFACE\n8\nA21\n70\n10\n10\n0\n20\n0\n11\n1\n21\n0\n12\n1\n22\n1\n13\n0\n23\n1\n", 1,
       {"0.000,0.000-1.000,0.000", "0.000,1.000-1.000,1.000"}},
      {"light polyline whose count follows two vertices: every vertex is taken",
       "0\nLWPOLYLINE\n8\nA21\n10\n1\n20\n1\n10\n2\n90\n3\n20\n2\n10\n3\n20\n3\n", 1,
       {"1.000,1.000-2.000,2.000", "2.000,2.000-3.000,3.000"}},
      {"entity without layer", "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n0\n", 1, {}},
      // Its vertices are in its own system, whose x is the drawing's -x (arbitrary-axis rule).
      {"polyline with thickness along y", "0\nPOLYLINE\n8\nA21\n39\n2\n210\n0\n220\n1\n230\n0\n0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n10\n1\n20\n0\n0\nSEQEND\n", 1,
       {"-1.000,0.000-0.000,0.000", "-1.000,2.000-0.000,2.000", "0.000,0.000-0.000,2.000", "-1.000,0.000--1.000,2.000"}},
  };
  for (const Case& c : cases) {
    PlanDocument doc;
    FilterSettings f = unit;
    f.scale = c.scale;
    const std::string blocks = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nStub\n10\n10\n20\n0\n0\nLINE\n8\nA21\n10\n10\n20\n0\n11\n11\n21\n0\n0\nENDBLK\n0\nENDSEC\n";
    Import(blocks + Entities(c.body), doc, f);
    EXPECT_EQ(LinesOf(doc), c.lines) << c.name;
  }
}

namespace {

// The four sides of an axis-parallel box, as LinesOf writes them.
std::set<std::string> Box(double x0, double y0, double x1, double y1) {
  std::set<std::string> out;
  char buf[96];
  const double xs[2] = {x0, x1}, ys[2] = {y0, y1};
  for (int k = 0; k < 2; ++k) {
    std::snprintf(buf, sizeof buf, "%.3f,%.3f-%.3f,%.3f", x0 + 0.0, ys[k] + 0.0, x1 + 0.0, ys[k] + 0.0);
    out.insert(buf);
    std::snprintf(buf, sizeof buf, "%.3f,%.3f-%.3f,%.3f", xs[k] + 0.0, y0 + 0.0, xs[k] + 0.0, y1 + 0.0);
    out.insert(buf);
  }
  return out;
}

std::set<std::string> Join(std::initializer_list<std::set<std::string>> parts) {
  std::set<std::string> out;
  for (const auto& p : parts) out.insert(p.begin(), p.end());
  return out;
}

}  // namespace

// Entities in their own coordinate system (an extrusion other than +Z: mirrored polylines,
// solids and references), arrays of references, and solids, placed where they are drawn: the
// figures are worked out by hand with the arbitrary-axis rule (extrusion (0, 0, -1) turns x
// into -x; (1, 0, 0) turns (x, y, elevation) into (elevation, x, y)).
TEST(Extraction, MirroredArrayedAndSolidGeometryAsDrawn) {
  // Block Sq: a closed square 0..5; block Pair: Sq mirrored at its origin.
  const std::string blocks =
      "0\nSECTION\n2\nBLOCKS\n"
      "0\nBLOCK\n2\nSq\n10\n0\n20\n0\n0\nLWPOLYLINE\n8\nA21\n90\n4\n70\n1\n10\n0\n20\n0\n10\n5\n20\n0\n10\n5\n20\n5\n10\n0\n20\n5\n0\nENDBLK\n"
      "0\nBLOCK\n2\nPair\n10\n0\n20\n0\n0\nINSERT\n8\nA21\n2\nSq\n210\n0\n220\n0\n230\n-1\n0\nENDBLK\n"
      "0\nENDSEC\n";
  const std::string minusZ = "210\n0\n220\n0\n230\n-1\n";
  struct Case {
    const char* name;
    std::string body;
    std::set<std::string> lines;
  } cases[] = {
      {"light polyline with extrusion -Z drawn at x -5..0 of its own system",
       "0\nLWPOLYLINE\n8\nA21\n90\n4\n70\n1\n" + minusZ + "10\n-5\n20\n0\n10\n0\n20\n0\n10\n0\n20\n5\n10\n-5\n20\n5\n",
       Box(0, 0, 5, 5)},
      {"reference with extrusion -Z (a mirrored block)", "0\nINSERT\n8\nA21\n2\nSq\n" + minusZ, Box(-5, 0, 0, 5)},
      {"mirrored reference at (10, 0) turned 90 degrees", "0\nINSERT\n8\nA21\n2\nSq\n10\n10\n20\n0\n50\n90\n" + minusZ,
       Box(-10, 0, -5, 5)},
      {"mirrored reference inside a block placed at (20, 0)", "0\nINSERT\n8\nA21\n2\nPair\n10\n20\n20\n0\n",
       Box(15, 0, 20, 5)},
      {"array of 2 columns by 3 rows, 6 and 7 apart, at (100, 0)",
       "0\nMINSERT\n8\nA21\n2\nSq\n10\n100\n20\n0\n70\n2\n71\n3\n44\n6\n45\n7\n",
       Join({Box(100, 0, 105, 5), Box(106, 0, 111, 5), Box(100, 7, 105, 12), Box(106, 7, 111, 12),
             Box(100, 14, 105, 19), Box(106, 14, 111, 19)})},
      {"array of 2 columns 6 apart turned 90 degrees", "0\nMINSERT\n8\nA21\n2\nSq\n50\n90\n70\n2\n71\n1\n44\n6\n",
       Join({Box(-5, 0, 0, 5), Box(-5, 6, 0, 11)})},
      {"solid square, corners in the order 0 1 3 2",
       "0\nSOLID\n8\nA21\n10\n0\n20\n0\n11\n5\n21\n0\n12\n0\n22\n5\n13\n5\n23\n5\n", Box(0, 0, 5, 5)},
      {"trace square", "0\nTRACE\n8\nA21\n10\n0\n20\n0\n11\n5\n21\n0\n12\n0\n22\n5\n13\n5\n23\n5\n", Box(0, 0, 5, 5)},
      {"solid of three corners: a triangle", "0\nSOLID\n8\nA21\n10\n0\n20\n0\n11\n4\n21\n0\n12\n0\n22\n3\n",
       {"0.000,0.000-4.000,0.000", "0.000,3.000-4.000,0.000", "0.000,0.000-0.000,3.000"}},
      {"solid with extrusion -Z", "0\nSOLID\n8\nA21\n10\n0\n20\n0\n11\n5\n21\n0\n12\n0\n22\n5\n13\n5\n23\n5\n" + minusZ,
       Box(-5, 0, 0, 5)},
      {"flat polyline with extrusion -Z",
       "0\nPOLYLINE\n8\nA21\n" + minusZ + "0\nVERTEX\n10\n1\n20\n0\n0\nVERTEX\n10\n3\n20\n0\n0\nSEQEND\n",
       {"-3.000,0.000--1.000,0.000"}},
      {"light polyline standing on x (extrusion +X) at elevation 2",
       "0\nLWPOLYLINE\n8\nA21\n90\n2\n38\n2\n210\n1\n220\n0\n230\n0\n10\n0\n20\n0\n10\n5\n20\n0\n",
       {"2.000,0.000-2.000,5.000"}},
      {"line with extrusion -Z stays where its ends are", "0\nLINE\n8\nA21\n" + minusZ + "10\n1\n20\n1\n11\n4\n21\n1\n",
       {"1.000,1.000-4.000,1.000"}},
  };
  for (const Case& c : cases) {
    PlanDocument doc;
    FilterSettings f;
    f.scale = 1;
    Import(blocks + Entities(c.body), doc, f);
    EXPECT_EQ(LinesOf(doc), c.lines) << c.name;
  }
}

// Plans far from the origin (surveyed, geo-referenced) come in with every segment where it is
// drawn: no coordinate is rounded on the way.
TEST(Extraction, FarPlacedPlansKeepEverySegment) {
  struct Case {
    const char* name;
    double x0, y0;  // the plan's corner, drawing units
    double unit;    // a metre in drawing units
  } cases[] = {
      {"metres at national-grid coordinates", 512345.0, 5801234.0, 1},
      {"millimetres moved by (1 234 567, 2 345 678)", 1234567.0, 2345678.0, 1000},
      {"inches", 31415.9265, 27182.8183, 1 / 0.0254},
  };
  for (const Case& c : cases) {
    // Rooms of 3.217 m by about 4.183 m in a row of seven, 3.5 m apart, with their walls a
    // millimetre off the round figures: 28 segments, none overlapping another.
    struct Seg {
      double x0, y0, x1, y1;
    };
    std::vector<Seg> drawn;
    for (int i = 0; i < 7; ++i) {
      const double x = c.x0 + (i * 3.5 + 0.001) * c.unit, y = c.y0 + 0.001 * c.unit;
      const double w = 3.217 * c.unit, d = (4.183 + 0.002 * i) * c.unit;
      drawn.push_back({x, y, x + w, y});
      drawn.push_back({x + w, y + 0.0005 * c.unit, x + w, y + d});
      drawn.push_back({x + w, y + d, x, y + d});
      drawn.push_back({x, y + d, x, y + 0.0005 * c.unit});
    }
    std::ostringstream body;
    body.precision(17);
    for (const Seg& s : drawn) body << "0\nLINE\n8\nA21\n10\n" << s.x0 << "\n20\n" << s.y0 << "\n11\n" << s.x1 << "\n21\n" << s.y1 << "\n";
    PlanDocument doc;
    FilterSettings f;
    f.scale = c.unit;
    f.delta = 0.0001;
    Import(Entities(body.str()), doc, f);
    ASSERT_EQ(doc.drawing.Count(), drawn.size()) << c.name;
    for (const Seg& s : drawn) {
      bool found = false;
      for (const PlanLine* l : doc.drawing.Lines()) {
        auto near = [&](double a, double b) { return std::fabs(a - b / c.unit) < 1e-6; };
        found = found || (near(l->p0->x, s.x0) && near(l->p0->y, s.y0) && near(l->p1->x, s.x1) && near(l->p1->y, s.y1)) ||
                (near(l->p1->x, s.x0) && near(l->p1->y, s.y0) && near(l->p0->x, s.x1) && near(l->p0->y, s.y1));
      }
      EXPECT_TRUE(found) << c.name << ": " << s.x0 << "," << s.y0 << " - " << s.x1 << "," << s.y1;
    }
  }
}

namespace {

// The segments ezdxf wrote ("x0 y0 x1 y1" a line, metres) as LinesOf writes lines.
std::set<std::string> SegmentsOf(const fs::path& file) {
  std::ifstream in(file);
  std::set<std::string> out;
  for (double x0, y0, x1, y1; in >> x0 >> y0 >> x1 >> y1;) {
    auto mm = [](double v) { return std::round(v * 1000) / 1000 + 0.0; };
    double a[2] = {mm(x0), mm(y0)}, b[2] = {mm(x1), mm(y1)};
    if (std::make_pair(a[0], a[1]) > std::make_pair(b[0], b[1])) std::swap(a, b);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.3f,%.3f-%.3f,%.3f", a[0], a[1], b[0], b[1]);
    out.insert(buf);
  }
  return out;
}

}  // namespace

// The same kinds of geometry written by ezdxf and placed by its own reading (a mirrored and
// turned reference, an array mirrored by its scale, a polyline with extrusion -Z): every
// segment it places is in the plan, and nothing else.
TEST(EzdxfDrawings, MirroredAndArrayedReferencesAsTheWriterPlacesThem) {
  const fs::path dir = cadora_test::TestDir();
  const fs::path drawing = dir / "mirrored.dxf", segments = dir / "segments.txt";
  if (!cadora_test::MakeDxf("mirrored '" + drawing.string() + "' '" + segments.string() + "'"))
    GTEST_SKIP() << "python3 with ezdxf missing";
  const std::set<std::string> expected = SegmentsOf(segments);
  ASSERT_EQ(expected.size(), 37u);  // 5 segments of the room, 7 times, and the polyline's 2
  PlanDocument doc;
  FilterSettings f;
  f.scale = 1;
  ImportReport report;
  ImportDrawing(drawing, doc, f, {}, &report);
  EXPECT_EQ(LinesOf(doc), expected);
  EXPECT_FALSE(report.warn) << testing::PrintToString(report.notes);
}

TEST(Extraction, PensByCategoryAndNamesByLayer) {
  PlanDocument doc;
  FilterSettings f;
  f.scale = 1;
  Import(Entities("0\nLINE\n8\nA21-X\n11\n1\n0\nLINE\n8\nK312U\n11\n2\n0\nLINE\n8\nV57\n11\n3\n"), doc, f);
  std::map<std::string, int> pens;
  for (const PlanLine* l : doc.drawing.Lines()) pens[l->name] = l->pen;
  EXPECT_EQ(pens, (std::map<std::string, int>{{"A21-X", kPenBlack}, {"K312U", kPenGreen}, {"V57", kPenBlue}}));
}

// Drawings of the outside writer: the same entities in both releases give the same lines.
TEST(EzdxfDrawings, LinesPolylinesAndInsertsInR12AndR2000) {
  const fs::path dir = cadora_test::TestDir();
  for (const char* version : {"R12", "R2000"}) {
    const fs::path path = dir / (std::string(version) + ".dxf");
    if (!cadora_test::MakeDxf("entities '" + path.string() + "' " + version)) GTEST_SKIP() << "python3 ezdxf is not installed";
    PlanDocument doc;
    FilterSettings f;
    f.scale = 1;
    EXPECT_EQ(ImportDrawing(path, doc, f), -1) << version;
    std::set<std::string> lines = LinesOf(doc);
    std::set<std::string> expected = {"0.000,0.000-1000.000,0.000",
                                      "10000.000,0.000-15000.000,0.000",   "15000.000,0.000-15000.000,5000.000",
                                      "10000.000,5000.000-15000.000,5000.000", "10000.000,0.000-10000.000,5000.000",
                                      "100.000,100.000-100.000,102.000"};
    if (std::string(version) == "R2000")
      for (const char* l : {"20000.000,0.000-21000.000,0.000", "21000.000,0.000-21000.000,1000.000",
                            "20000.000,0.000-21000.000,1000.000"})
        expected.insert(l);
    EXPECT_EQ(lines, expected) << version;

    // Only the construction layers: the filter leaves out the architectural lines.
    FilterSettings k;
    k.scale = 1;
    k.Flag(1) = 1;   // K
    k.Flag(7) = 1;   // all views
    k.Flag(18) = 1;  // 312
    PlanDocument only;
    ImportDrawing(path, only, k);
    std::set<std::string> kept = LinesOf(only);
    if (std::string(version) == "R2000")
      EXPECT_EQ(kept.size(), 3u) << version;
    else  // the insert lies on an architectural layer
      EXPECT_EQ(kept, std::set<std::string>{}) << version;
  }
}

// A block that inserts itself, and blocks nested ten deep with ten inserts each (ten to the
// ninth placements), end by the walk's limits, and the import says what it left out.
TEST(Extraction, SelfAndDeeplyNestedInsertsEnd) {
  std::string blocks = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nLoop\n0\nLINE\n8\nA21\n11\n1\n0\nINSERT\n8\nA21\n2\nLoop\n0\nENDBLK\n";
  for (int level = 9; level >= 0; --level) {
    blocks += "0\nBLOCK\n2\nN" + std::to_string(level) + "\n0\nLINE\n8\nA21\n10\n" + std::to_string(level) + "\n20\n5\n11\n" +
              std::to_string(level) + "\n21\n6\n";
    if (level < 9)
      for (int i = 0; i < 10; ++i) blocks += "0\nINSERT\n8\nA21\n2\nN" + std::to_string(level + 1) + "\n10\n100\n";
    blocks += "0\nENDBLK\n";
  }
  blocks += "0\nENDSEC\n";
  PlanDocument doc;
  FilterSettings f;
  f.scale = 1;
  const fs::path path = cadora_test::TestDir() / "nested.dxf";
  std::ofstream(path, std::ios::binary) << blocks + Entities("0\nINSERT\n8\nA21\n2\nLoop\n0\nINSERT\n8\nA21\n2\nN0\n");
  ImportReport report;
  const auto start = std::chrono::steady_clock::now();
  ImportDrawing(path, doc, f, {}, &report);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  // The loop's line once, and one line per level, each level shifted by 100 from its parent.
  EXPECT_EQ(doc.drawing.Count(), 11u);
  EXPECT_TRUE(report.warn);
  // The real counts: the loop's reference to itself once; of the 1 + 1111111111 references
  // below the main block (Loop, and N0 with its ten-fold levels) the walk expands 1000000.
  auto has = [&](const std::string& text) {
    return std::find(report.notes.begin(), report.notes.end(), text) != report.notes.end();
  };
  EXPECT_TRUE(has("1 block reference skipped: in a loop: a block reached again inside itself"))
      << testing::PrintToString(report.notes);
  EXPECT_TRUE(has("1110111112 block references skipped: beyond the limit of 1000000 expanded references"))
      << testing::PrintToString(report.notes);
}

// Blocks three deep written by ezdxf with the outer ones first (a block inserting one defined
// after it) and inner ones first, and polyface and polygon meshes: every segment ezdxf places,
// or every visible edge of the faces it reads, is in the plan, and nothing else (no chain
// through the face records, no hidden diagonal).
TEST(EzdxfDrawings, NestedBlocksInEitherOrderAndTheEdgesOfMeshes) {
  const fs::path dir = cadora_test::TestDir();
  struct Case {
    const char* kind;
    const char* order;  // of the blocks
    double scale;
    size_t segments;  // as counted by hand
  } cases[] = {
      {"nested", "outer", 1000, 40},
      {"nested", "inner", 1000, 40},
      {"meshes", "", 1, 4 + 7 + 24},  // the square's sides, the 2 x 3 grid, the ring of 3 x 4
  };
  for (const Case& c : cases) {
    const fs::path drawing = dir / "drawing.dxf", segments = dir / "segments.txt";
    const std::string name = std::string(c.kind) + " " + c.order;
    if (!cadora_test::MakeDxf(std::string(c.kind) + " '" + drawing.string() + "' '" + segments.string() + "' " + c.order))
      GTEST_SKIP() << "python3 with ezdxf missing";
    const std::set<std::string> expected = SegmentsOf(segments);
    ASSERT_EQ(expected.size(), c.segments) << name;
    PlanDocument doc;
    FilterSettings f;
    f.scale = c.scale;
    ImportReport report;
    ImportDrawing(drawing, doc, f, {}, &report);
    EXPECT_EQ(LinesOf(doc), expected) << name;
    EXPECT_TRUE(report.problems.empty()) << name << ": " << testing::PrintToString(report.problems);
    EXPECT_FALSE(report.warn) << name << ": " << testing::PrintToString(report.notes);
  }
}

namespace {

// What makedxf.py writes of model space as ezdxf reads it back: each segment with its layer, as
// LayeredLinesOf writes lines, and the facts of the drawing ("#key value" lines).
struct ModelSpace {
  std::set<std::string> lines;
  std::map<std::string, std::string> facts;
};

std::string Layered(const std::string& layer, double x0, double y0, double x1, double y1) {
  auto mm = [](double v) { return std::round(v * 1000) / 1000 + 0.0; };
  double a[2] = {mm(x0), mm(y0)}, b[2] = {mm(x1), mm(y1)};
  if (std::make_pair(a[0], a[1]) > std::make_pair(b[0], b[1])) std::swap(a, b);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.3f,%.3f-%.3f,%.3f", a[0], a[1], b[0], b[1]);
  return layer + ":" + buf;
}

ModelSpace ReadModelSpace(const fs::path& file) {
  ModelSpace out;
  std::ifstream in(file, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    if (line[0] == '#') {
      const size_t blank = line.find(' ');
      out.facts[line.substr(1, blank - 1)] = line.substr(blank + 1);
      continue;
    }
    const size_t tab = line.find('\t');
    std::istringstream numbers(line.substr(0, tab));
    double x0, y0, x1, y1;
    numbers >> x0 >> y0 >> x1 >> y1;
    out.lines.insert(Layered(line.substr(tab + 1), x0, y0, x1, y1));
  }
  return out;
}

std::set<std::string> LayeredLinesOf(const PlanDocument& doc) {
  std::set<std::string> out;
  for (const PlanLine* l : doc.drawing.Lines()) out.insert(Layered(l->name, l->p0->x, l->p0->y, l->p1->x, l->p1->y));
  return out;
}

// "{key}" in a text stands for a fact of the drawing.
std::string Fill(std::string text, const std::map<std::string, std::string>& facts) {
  for (const auto& [key, value] : facts)
    for (size_t at; (at = text.find("{" + key + "}")) != std::string::npos;) text.replace(at, key.size() + 2, value);
  return text;
}

}  // namespace

// Drawings written by ezdxf that hold more than the lines of model space, or name layers with
// blanks or with letters beyond ASCII: the plan holds every segment of model space as ezdxf
// reads it back, each under its layer's name as ezdxf reads it, and the report tells the rest,
// a fault with its lines. A polyline without SEQEND ends where the next entity begins; a
// layout's entities, MESH entities and references of other drawings stay out and are counted;
// names keep their blanks and come in as written in R12 and R2000 (code page, \U+XXXX) as in
// R2018.
TEST(EzdxfDrawings, ThePlanHoldsModelSpaceAsEzdxfReadsItAndTheReportTheRest) {
  const std::string unended = "Line {polyline}: POLYLINE on layer 'A21-X' has no SEQEND: it ends at the LINE of line {end}";
  const std::string paper = "{paper} paper-space entities are left out of the plan: they belong to a layout, not to the model";
  const std::string arc = "1 entity is left out of the plan: 1 ARC on layer 'Curved walls'.";
  const std::string xref = "external reference 'SITE' (site.dxf) on layer 'A21-X'";
  struct Case {
    const char* args;                   // kind, release (and code page) for makedxf.py
    std::vector<std::string> problems;  // the whole list; "{key}" stands for a fact of the drawing
    std::vector<std::string> notes;     // parts of the notes
  } cases[] = {
      {"unended R12", {unended}, {}},
      {"unended R2000", {unended}, {}},
      {"paper R12", {}, {paper}},
      {"paper R2000", {}, {paper}},
      {"paper R2018", {}, {paper}},
      {"names R12", {}, {arc}},
      {"names R2000", {}, {arc}},
      {"names R2018", {}, {arc}},
      {"names R2000 ANSI_1251", {}, {arc}},
      {"unread R2000", {}, {"1 entity is left out of the plan: 1 " + xref + ".", "External references are not read"}},
      {"unread R2018", {}, {"2 entities are left out of the plan: 1 MESH on layer 'A-MESH', 1 " + xref + ".",
                             "MESH entities are not read", "External references are not read"}},
  };
  const fs::path dir = cadora_test::TestDir();
  for (const Case& c : cases) {
    const fs::path drawing = dir / "drawing.dxf", segments = dir / "segments.txt";
    std::istringstream words(c.args);
    std::string kind, rest;
    words >> kind;
    std::getline(words, rest);
    if (!cadora_test::MakeDxf(kind + " '" + drawing.string() + "' '" + segments.string() + "'" + rest))
      GTEST_SKIP() << "python3 with ezdxf missing";
    const ModelSpace model = ReadModelSpace(segments);
    ASSERT_FALSE(model.lines.empty()) << c.args;
    PlanDocument doc;
    FilterSettings f;
    f.scale = 1;
    ImportReport report;
    ImportDrawing(drawing, doc, f, {}, &report);
    EXPECT_EQ(LayeredLinesOf(doc), model.lines) << c.args;
    std::vector<std::string> problems;
    for (const std::string& p : c.problems) problems.push_back(Fill(p, model.facts));
    EXPECT_EQ(report.problems, problems) << c.args;
    for (const std::string& n : c.notes) {
      const std::string part = Fill(n, model.facts);
      EXPECT_TRUE(std::any_of(report.notes.begin(), report.notes.end(),
                              [&](const std::string& t) { return t.find(part) != std::string::npos; }))
          << c.args << ": " << part << " in " << testing::PrintToString(report.notes);
    }
    EXPECT_TRUE(report.warn) << c.args;
  }
}

// A few kilobytes of block array expand to millions of lines: the plan takes the first
// 1 000 000 and the report counts the rest. A chain of blocks 5 000 deep (deeper than a count by
// recursion may go) is walked 64 deep and the report counts every reference below, all the way
// down.
TEST(Extraction, ExpansionBoundedByTheLinesDrawnAndSkippedReferencesCountedWhole) {
  const fs::path dir = cadora_test::TestDir();
  const fs::path array = dir / "array.dxf";
  if (!cadora_test::MakeDxf("array '" + array.string() + "' 100 300 300")) GTEST_SKIP() << "python3 with ezdxf missing";
  EXPECT_LT(fs::file_size(array), 64u * 1024);
  auto has = [](const ImportReport& r, const std::string& text) {
    return std::find(r.notes.begin(), r.notes.end(), text) != r.notes.end();
  };
  {
    PlanDocument doc;
    FilterSettings f;
    ImportReport report;
    const auto start = std::chrono::steady_clock::now();
    ImportDrawing(array, doc, f, {}, &report);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(120));
    // 300 x 300 cells of 100 distinct lines: 9 000 000, of which the plan holds 1 000 000.
    EXPECT_EQ(doc.drawing.Count(), 1000000u);
    EXPECT_TRUE(has(report, "8000000 lines left out: the drawing expands to more than the limit of 1000000 plan lines"))
        << testing::PrintToString(report.notes);
    EXPECT_TRUE(report.warn);
  }
  // B0 ... B4999, each with a line from (0, 0) to (1, 0) and a reference of the next at (1, 0);
  // the model refers to B0. B0 to B63 are drawn (64 lines end to end); the reference of B64 and
  // the 4 935 below it are not.
  std::string chain = "0\nSECTION\n2\nBLOCKS\n";
  for (int i = 0; i < 5000; ++i) {
    chain += "0\nBLOCK\n2\nB" + std::to_string(i) + "\n10\n0\n20\n0\n0\nLINE\n8\nA21\n10\n0\n20\n0\n11\n1\n21\n0\n";
    if (i + 1 < 5000) chain += "0\nINSERT\n8\nA21\n2\nB" + std::to_string(i + 1) + "\n10\n1\n20\n0\n";
    chain += "0\nENDBLK\n";
  }
  chain += "0\nENDSEC\n" + Entities("0\nINSERT\n8\nA21\n2\nB0\n");
  std::ofstream(dir / "chain.dxf", std::ios::binary) << chain;
  PlanDocument doc;
  FilterSettings f;
  f.scale = 1;
  ImportReport report;
  ImportDrawing(dir / "chain.dxf", doc, f, {}, &report);
  EXPECT_EQ(LinesOf(doc).size(), 64u);
  EXPECT_TRUE(LinesOf(doc).count("63.000,0.000-64.000,0.000"));
  EXPECT_TRUE(has(report, "4936 block references skipped: nested more than 64 deep")) << testing::PrintToString(report.notes);
}

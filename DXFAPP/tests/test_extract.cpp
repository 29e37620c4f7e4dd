// The layer filter, the filtered copy and the extraction of plan lines, on hand-made drawings
// and on drawings written by ezdxf (releases R12 and R2000).
#include <gtest/gtest.h>

#include <algorithm>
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
            "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n1F\n8\nA21\n10\n1.23457E+06\n20\n0.5\n70\n3\n90\n70000\n"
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
      {"light polyline whose count follows two vertices: their x values are lost",
       "0\nLWPOLYLINE\n8\nA21\n10\n1\n20\n1\n10\n2\n90\n3\n20\n2\n10\n3\n20\n3\n", 1,
       {"0.000,0.000-0.000,2.000", "0.000,2.000-3.000,3.000"}},
      {"entity without layer", "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n0\n", 1, {}},
      {"polyline with thickness along y", "0\nPOLYLINE\n8\nA21\n39\n2\n210\n0\n220\n1\n230\n0\n0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n10\n1\n20\n0\n0\nSEQEND\n", 1,
       {"0.000,0.000-1.000,0.000", "0.000,2.000-1.000,2.000", "0.000,0.000-0.000,2.000", "1.000,0.000-1.000,2.000"}},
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

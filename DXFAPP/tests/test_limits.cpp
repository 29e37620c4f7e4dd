// What a drawing may cost: a few kilobytes of block arrays describe billions of lines, and a
// drawing of a million lines can take more memory than the process may have. The import ends in
// any case, within seconds, and its report says what it left out and what the plan kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cadora/filter.h"
#include "cadora/plan.h"
#include "dxf_test_util.h"

using namespace cadora;
namespace fs = std::filesystem;

namespace {

// A block "Cell" of `lines` lines of `length` along x, `step` apart in y, on layer A21-X, under
// one array reference of `columns` x `rows` cells `spacing` apart; in millimetres.
std::string ArrayDrawing(int lines, double length, double step, int columns, int rows, double spacing) {
  std::ostringstream d;
  d << "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n";
  d << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nCell\n70\n0\n10\n0\n20\n0\n30\n0\n";
  for (int i = 0; i < lines; ++i)
    d << "0\nLINE\n8\nA21-X\n10\n0\n20\n" << i * step << "\n30\n0\n11\n" << length << "\n21\n" << i * step << "\n31\n0\n";
  d << "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
  d << "0\nINSERT\n8\nA21-X\n2\nCell\n10\n0\n20\n0\n30\n0\n70\n" << columns << "\n71\n" << rows << "\n44\n" << spacing
    << "\n45\n" << spacing << "\n";
  d << "0\nENDSEC\n0\nEOF\n";
  return d.str();
}

// A million separate lines of 700 mm, 1 m apart in rows of 1 000: some 60 MB.
void WriteMillionLines(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
  std::string chunk;
  char line[200];
  for (int i = 0; i < 1000000; ++i) {
    const int x = (i % 1000) * 1000, y = (i / 1000) * 1000;
    std::snprintf(line, sizeof line, "0\nLINE\n8\nA21-X\n10\n%d\n20\n%d\n30\n0\n11\n%d\n21\n%d\n31\n0\n", x, y, x + 700, y);
    chunk += line;
    if (chunk.size() > (1u << 20)) out << chunk, chunk.clear();
  }
  out << chunk << "0\nENDSEC\n0\nEOF\n";
}

bool Has(const std::vector<std::string>& list, const std::string& part) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// The number written after `before` in the text, or -1.
long long NumberAfter(const std::string& text, const std::string& before) {
  const size_t at = text.find(before);
  if (at == std::string::npos) return -1;
  return std::atoll(text.c_str() + at + before.size());
}

}  // namespace

// Two small drawings that expand without end: a block of 100 lines of 1 mm (shorter than the
// point tolerance of 10 mm) under an array of 32 767 x 32 767, and a block of one line drawn
// 1 000 times over itself under an array of 1 000 x 1 000 at one place. The walk stops after
// 4 000 000 lines walked, drawn or not; the report counts the lines left out and those walked that
// added nothing. A line of 1 mm is drawn only where its ends fall on either side of a ring of the
// point table (which merges only points of one ring); the others leave no point behind.
TEST(Limits, DrawingsThatExpandWithoutEndOpenInSecondsAndCountWhatIsLeftOut) {
  const fs::path dir = cadora_test::TestDir();
  struct Case {
    const char* name;
    std::string text;
    const char* leftOut;
  } cases[] = {
      // 32 767 x 32 767 cells of 100 lines: 107 367 628 900 lines, of which 4 000 000 are walked.
      {"short lines", ArrayDrawing(100, 1, 50, 32767, 32767, 10000),
       "107363628900 lines left out: the drawing expands to more than the limit of 4000000 lines walked ("},
      // 1 000 x 1 000 cells of 1 000 lines: 1 000 000 000, of which one is drawn.
      {"one line over itself", ArrayDrawing(1000, 5000, 0, 1000, 1000, 0),
       "996000000 lines left out: the drawing expands to more than the limit of 4000000 lines walked ("},
  };
  for (const Case& c : cases) {
    const fs::path path = dir / "array.dxf";
    std::ofstream(path, std::ios::binary) << c.text;
    EXPECT_LT(fs::file_size(path), 64u * 1024) << c.name;
    PlanDocument doc;
    ImportReport report;
    const auto start = std::chrono::steady_clock::now();
    ImportDrawing(path, doc, FilterSettings{}, {}, &report);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // It took minutes; now a few seconds, with room for a loaded machine.
    EXPECT_LT(seconds, 30.0) << c.name;
    const size_t lines = doc.drawing.Count();
    // Every point belongs to a line: the lines of one cell lie 50 mm apart and share none.
    EXPECT_EQ(doc.points.Count(), 2 * lines) << c.name;
    const std::string idle = std::to_string(4000000 - lines) +
                             " of those walked add nothing to the plan: they lie on a line already drawn or are "
                             "shorter than the point tolerance)";
    EXPECT_TRUE(Has(report.notes, c.leftOut + idle)) << c.name << ": " << testing::PrintToString(report.notes);
    EXPECT_TRUE(report.warn) << c.name;
    if (std::string(c.name) == "one line over itself") EXPECT_EQ(lines, 1u);
    else EXPECT_LT(lines, 400000u);  // most of the 4 000 000 shrink to points
  }
}

// In a child process whose address space may grow only so far: the import of the 100 x 300 x 300
// array (9 000 000 lines, of which the plan would hold 1 000 000) and of a million separate lines
// ends normally, with the report saying that memory ran out and how many lines the plan kept,
// as many as it holds. Each at a few limits, the smallest leaving little beyond the program.
TEST(Limits, ImportUnderAnAddressSpaceLimitEndsAndSaysWhatThePlanKept) {
  if (!cadora_test::kAddressSpaceLimits) GTEST_SKIP() << "the address sanitizer's shadow memory takes any limit of the address space";
  const fs::path dir = cadora_test::TestDir();
  const fs::path array = dir / "array.dxf", million = dir / "million.dxf";
  std::ofstream(array, std::ios::binary) << ArrayDrawing(100, 10000, 100, 300, 300, 20000);
  WriteMillionLines(million);
  // The million lines read whole in 560 MB, and the lines of the first of them take the room of
  // the last.
  const std::pair<fs::path, std::vector<size_t>> runs[] = {{array, {24, 96, 200}}, {million, {24, 96, 200, 560}}};
  for (const auto& [path, margins] : runs)
    for (const size_t megabytes : margins) {
      const std::string name = path.filename().string() + " with " + std::to_string(megabytes) + " MB";
      const cadora_test::ChildRun run = cadora_test::RunWithAddressSpace(size_t{megabytes} << 20, [&] {
        PlanDocument doc;
        ImportReport report;
        ImportDrawing(path, doc, FilterSettings{}, {}, &report);
        std::string text = "plan " + std::to_string(doc.drawing.Count()) + "\n";
        for (const std::string& p : report.problems) text += p + "\n";
        return text;
      });
      ASSERT_TRUE(run.EndedNormally()) << name << ": " << run.How();
      const long long plan = NumberAfter(run.text, "plan ");
      // Out of memory, and the count of the lines kept is the plan's.
      EXPECT_NE(run.text.find("Out of memory while"), std::string::npos) << name << ": " << run.text;
      const long long kept = std::max(NumberAfter(run.text, "the plan keeps its first "), NumberAfter(run.text, "the plan keeps "));
      EXPECT_EQ(kept, plan) << name << ": " << run.text;
      EXPECT_LT(plan, 1000000) << name;
      if (path == million) {
        EXPECT_NE(run.text.find(megabytes < 500 ? "Out of memory while reading the drawing: only its first "
                                                : "Out of memory while drawing the plan: "),
                  std::string::npos)
            << name << ": " << run.text;
      }
    }
}

// Reading a drawing of 50 000 entities (made by ezdxf) through the filtered copy, then its
// extraction into the plan. Usage: CadoraCore_bench [drawing]; without a drawing one is made.
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cadora/filter.h"
#include "cadora/plan.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  fs::path drawing;
  if (argc > 1) {
    drawing = argv[1];
  } else {
    // The process id in the name keeps benchmarks running at the same time from writing to the
    // same file.
    drawing = fs::temp_directory_path() / ("cadora-bench-" + std::to_string(getpid()) + ".dxf");
    const std::string cmd = std::string("/usr/bin/python3 '") + CADORA_MAKEDXF + "' big '" + drawing.string() + "' 50000";
    const int rc = std::system(cmd.c_str());
    if (rc != 0) {
      std::fprintf(stderr, "CadoraCore_bench: cannot make the drawing (python3 ezdxf missing?)\n");
      return 1;
    }
  }
  cadora::FilterSettings filter;
  double best = 1e9, bestExtract = 1e9;
  size_t lines = 0;
  for (int run = 0; run < 5; ++run) {
    // A new reader each run means earlier runs' blocks and layers do not add to the timing.
    cadora::DxfReader reader;
    reader.ResetBlocks(true);
    auto t0 = std::chrono::steady_clock::now();
    const int r = reader.ReadDxfFile(drawing, filter);
    auto t1 = std::chrono::steady_clock::now();
    cadora::PlanDocument doc;
    cadora::ExtractEntities(reader, doc, filter);
    auto t2 = std::chrono::steady_clock::now();
    // A result of 0 means the drawing could not be opened, so no timing is reported.
    if (r == 0) return 1;
    lines = doc.drawing.Count();
    // Keeping the minimum of the five runs means a slow run does not count.
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    bestExtract = std::min(bestExtract, std::chrono::duration<double>(t2 - t1).count());
  }
  std::printf("read 50000-entity drawing: %.3f s (best of 5); extraction: %.3f s; %zu lines\n", best,
              bestExtract, lines);
  // The drawing is removed only when this program made it, never when it was given as an argument.
  if (argc <= 1) fs::remove(drawing);
  return 0;
}

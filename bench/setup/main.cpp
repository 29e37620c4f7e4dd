// setup_bench [rooms ...]: seconds a run of a project of that many rooms (copies of a building of
// two storeys of fifty 5 x 8 m rooms, made by makeexample) spends before its first hour: reading the file, completing it from
// the components database and preparing the buildings (Prepare), and building the engine's
// objects (a check-only run). Default 100 1000 10000. The set-up must grow linearly.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/run_program.h"
#include "vexorun/model_run.h"
#include "zanmdl/entities.h"

namespace fs = std::filesystem;

namespace {
double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {100, 1000, 10000};
  const fs::path dir = plat::testing::TestFolder("setup_bench", "projects");
  // The project names its weather file; the copy beside it is found first.
  std::error_code ec;
  fs::copy_file(fs::path(SETUP_CLIMATE) / "Synthetic.dry", dir / "Synthetic.dry",
                fs::copy_options::overwrite_existing, ec);
  std::printf("%8s %10s %10s %10s %10s %12s\n", "rooms", "load s", "prepare s", "engine s", "total s", "ms per room");
  for (const int rooms : sizes) {
    if (rooms < 100 || rooms % 100) continue;  // copies of a 100-room building
    const std::string file = (dir / ("rooms" + std::to_string(rooms) + ".zan")).string();
    if (!fs::exists(file) &&
        plat::testing::RunProgram(SETUP_MAKEEXAMPLE, {file, "50", "", "2", std::to_string(rooms / 100)}, dir) != 0) {
      std::fprintf(stderr, "setup_bench: makeexample failed for %d rooms\n", rooms);
      return 1;
    }
    vexorun::ModelRun run(nullptr);
    auto t0 = std::chrono::steady_clock::now();
    if (run.Load(file).status != vexorun::LoadStatus::kLoaded) {
      std::fprintf(stderr, "setup_bench: cannot read %s\n", file.c_str());
      return 1;
    }
    const double load = Since(t0);
    vexorun::PrepareSettings settings;
    settings.databaseOption = SETUP_DATABASE;
    settings.weatherBesideModel = true;
    t0 = std::chrono::steady_clock::now();
    const bool prepared = run.Prepare(settings);
    const double prepare = Since(t0);
    if (!prepared) {
      std::fprintf(stderr, "setup_bench: the %d-room project is not ready to run\n", rooms);
      return 1;
    }
    run.Engine().checkOnly = true;
    t0 = std::chrono::steady_clock::now();
    run.Simulate();
    const double engine = Since(t0);
    const double total = load + prepare + engine;
    std::printf("%8d %10.3f %10.3f %10.3f %10.3f %12.3f\n", rooms, load, prepare, engine, total,
                1000.0 * total / rooms);
    std::fflush(stdout);
  }
  return 0;
}

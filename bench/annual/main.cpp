// annual_bench [runs]: simulates whole years through the VexoCLI program and reports, per
// project, the best and mean wall time per simulated year, the sub-steps per second (time
// steps of the year, 8760 x steps per hour, over the best time) and the peak resident memory
// of the runner process.
//
// Projects: the example office (10 zones) and the same building generated with ten rooms per
// storey (20 zones). The runs go to a scratch folder under the system's temporary folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {

struct Run {
  int code = -1;
  double seconds = 0;
  long peakKb = 0;
};

Run Spawn(std::vector<std::string> args, const fs::path& logFile) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Run r;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peakKb = usage.ru_maxrss;
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return r;
}

// Steps per hour the run used: the accepted recommendation, else the project's own.
int StepsPerHour(const fs::path& log, int projectSteps) {
  std::ifstream in(log);
  std::string line;
  const std::string mark = "Recommended time-steps (";
  while (std::getline(in, line))
    if (line.rfind(mark, 0) == 0) return std::atoi(line.c_str() + mark.size());
  return projectSteps;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const fs::path dir = fs::temp_directory_path() / ("annual-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);

  struct Project {
    const char* name;
    fs::path model;
  };
  std::vector<Project> projects = {{"office, 10 zones", dir / "office10.zan"},
                                   {"office, 20 zones", dir / "office20.zan"}};
  fs::copy_file(ANNUAL_EXAMPLE, projects[0].model);
  if (Spawn({ANNUAL_MAKEEXAMPLE, projects[1].model.string(), "10"}, dir / "make.log").code != 0) {
    std::fprintf(stderr, "annual_bench: cannot make the 20-zone project\n");
    return 1;
  }

  std::printf("%-18s %10s %10s %14s %12s\n", "project", "best s/yr", "mean s/yr", "sub-steps/s", "peak MB");
  for (const Project& p : projects) {
    double best = 1e30, sum = 0;
    long peak = 0;
    int steps = 2;
    for (int i = 0; i < runs; ++i) {
      const fs::path log = dir / "run.log";
      const Run r = Spawn({ANNUAL_VEXOCLI, "--model", p.model.string(), "--results", (dir / "r.txt").string(),
                           "--database", ANNUAL_DATABASE, "--params", "Energy"},
                          log);
      if (r.code != 0) {
        std::fprintf(stderr, "annual_bench: VexoCLI ended with %d on %s (log %s)\n", r.code, p.name, log.c_str());
        return 1;
      }
      steps = StepsPerHour(log, 2);
      best = std::min(best, r.seconds);
      sum += r.seconds;
      peak = std::max(peak, r.peakKb);
    }
    std::printf("%-18s %10.2f %10.2f %14.0f %12.1f\n", p.name, best, sum / runs, 8760.0 * steps / best,
                peak / 1024.0);
  }
  fs::remove_all(dir);
  return 0;
}

// annual_bench [runs] [project filter] [VexoCLI]: simulates whole years through the VexoCLI
// program (this build's, or the one given with the database of its own build) and
// reports, per project, the best and mean wall time per simulated year, the best processor time
// (user + system of the runner, steadier than wall time on a busy machine), the sub-steps per
// second (time steps of the year, 8760 x steps per hour, over the best time) and the peak
// resident memory of the runner process. With a filter only the projects whose name contains
// it are run.
//
// Projects: a one-zone box (one room of the example on its own), the example office (10 zones),
// the same building generated with ten and twenty rooms per storey (20 and 40 zones), and the
// example and the 20-zone office with moisture in the constructions added to their run options
// (31 in place of 27). The runs go to a scratch folder under the system's temporary folder.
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

#include "zanmdl/entities.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

struct Run {
  int code = -1;
  double seconds = 0, cpu = 0;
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
    r.cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return r;
}

// The steps per hour a project holds.
int ProjectSteps(const fs::path& model) {
  ZanTotalModel m;
  m.Read(true, model.c_str());
  const auto* project = static_cast<ZanProject*>(m.FindFirst(ZanProject::kType));
  return project && project->Tstep() > 0 ? project->Tstep() : 1;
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
  const std::string filter = argc > 2 ? argv[2] : "";
  const std::string cli = argc > 3 ? fs::absolute(argv[3]).string() : ANNUAL_VEXOCLI;
  const std::string database =
      argc > 3 ? (fs::absolute(argv[3]).parent_path().parent_path() / "data" / "Standard.zandb").string()
               : ANNUAL_DATABASE;
  const fs::path dir = fs::temp_directory_path() / ("annual-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);

  struct Project {
    const char* name;
    const char* file;
    std::vector<std::string> make;  // makeexample's rooms per storey, weather and storeys; none: the example
    int options = -1;               // run options given to the runner; -1: the project's own
  };
  const std::vector<Project> projects = {{"box, 1 zone", "box.zan", {"1", "", "1"}},
                                         {"office, 10 zones", "office10.zan", {}},
                                         {"office, 20 zones", "office20.zan", {"10"}},
                                         {"office, 40 zones", "office40.zan", {"20"}},
                                         {"office 10, moisture", "office10.zan", {}, 31},
                                         {"office 20, moisture", "office20.zan", {"10"}, 31}};

  std::printf("%-20s %10s %10s %10s %14s %10s\n", "project", "best s/yr", "mean s/yr", "cpu s/yr", "sub-steps/s",
              "peak MB");
  for (const Project& p : projects) {
    if (!filter.empty() && std::string(p.name).find(filter) == std::string::npos) continue;
    const fs::path model = dir / p.file;
    if (!fs::exists(model)) {
      if (p.make.empty()) {
        fs::copy_file(ANNUAL_EXAMPLE, model);
      } else {
        std::vector<std::string> args = {ANNUAL_MAKEEXAMPLE, model.string()};
        args.insert(args.end(), p.make.begin(), p.make.end());
        if (Spawn(args, dir / "make.log").code != 0) {
          std::fprintf(stderr, "annual_bench: cannot make %s\n", p.name);
          return 1;
        }
      }
    }
    double best = 1e30, sum = 0, cpu = 1e30;
    long peak = 0;
    const int own = ProjectSteps(model);
    int steps = own;
    for (int i = 0; i < runs; ++i) {
      const fs::path log = dir / "run.log";
      std::vector<std::string> args = {cli, "--model", model.string(), "--results", (dir / "r.txt").string(),
                                       "--database", database, "--params", "Energy"};
      if (p.options >= 0) args.insert(args.end(), {"--options", std::to_string(p.options)});
      const Run r = Spawn(args, log);
      if (r.code != 0) {
        std::fprintf(stderr, "annual_bench: VexoCLI ended with %d on %s (log %s)\n", r.code, p.name, log.c_str());
        return 1;
      }
      steps = StepsPerHour(log, own);
      best = std::min(best, r.seconds);
      cpu = std::min(cpu, r.cpu);
      sum += r.seconds;
      peak = std::max(peak, r.peakKb);
    }
    std::printf("%-20s %10.2f %10.2f %10.2f %14.0f %10.1f\n", p.name, best, sum / runs, cpu, 8760.0 * steps / best,
                peak / 1024.0);
    std::fflush(stdout);
  }
  fs::remove_all(dir);
  return 0;
}

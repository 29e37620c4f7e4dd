#pragma once
// Helpers of tests that run a program of the build: its exit code with its output in files of a
// folder, and a whole file as text.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace plat::testing {

// A fresh, empty folder for a test: <tmp>/<prefix>-<pid>/<name>. The process's folder is
// removed when the process ends, so runs leave nothing behind in the temporary folder.
inline std::filesystem::path TestFolder(const std::string& prefix, const std::string& name) {
  namespace fs = std::filesystem;
  struct Roots {
    std::vector<fs::path> paths;
    ~Roots() {
      std::error_code ec;
      for (const fs::path& p : paths) fs::remove_all(p, ec);
    }
  };
  static Roots roots;
  const fs::path root = fs::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()));
  if (std::find(roots.paths.begin(), roots.paths.end(), root) == roots.paths.end()) roots.paths.push_back(root);
  const fs::path dir = root / name;
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  return dir;
}

inline std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs `program` with `args` (in the folder `cwd` when one is given); its standard output and
// error go to stdout.txt and stderr.txt in `dir`. The exit code, or -1 when it could not start or
// did not exit.
inline int RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& dir, const std::filesystem::path& cwd = {}) {
  const std::filesystem::path out = std::filesystem::absolute(dir / "stdout.txt");
  const std::filesystem::path err = std::filesystem::absolute(dir / "stderr.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string name = program;
  std::vector<std::string> copy = args;
  std::vector<char*> argv{name.data()};
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  int code = -1;
  pid_t pid = 0;
  if (posix_spawn(&pid, name.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return code;
}

}  // namespace plat::testing

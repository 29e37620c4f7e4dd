#pragma once
// Helpers of the import's tests: drawings written by ezdxf at test time, in a folder per test,
// and work done in a child process under a limit of its address space.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/run_program.h"

namespace cadora_test {

inline std::filesystem::path TestDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return plat::testing::TestFolder("cadora-tests", info->name());
}

// Runs the drawing writer; false when no python3 with ezdxf is found.
inline bool MakeDxf(const std::string& args) {
  for (const char* python : {"/usr/bin/python3", CADORA_PYTHON}) {
    if (!*python) continue;
    const std::string cmd = std::string("'") + python + "' '" + CADORA_MAKEDXF + "' " + args;
    const int status = std::system(cmd.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  }
  return false;
}

// The address sanitizer maps terabytes of shadow memory: no limit of the address space can
// hold under it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSpaceLimits = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSpaceLimits = false;
#else
inline constexpr bool kAddressSpaceLimits = true;
#endif
#else
inline constexpr bool kAddressSpaceLimits = true;
#endif

// The process's address space now (VmSize), in bytes.
inline size_t AddressSpace() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "VmSize:") {
      size_t kb = 0;
      status >> kb;
      return kb * 1024;
    }
  return 0;
}

// What a child process said and how it ended.
struct ChildRun {
  int status = -1;  // as waitpid gives it
  std::string text;
  bool EndedNormally() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
  std::string How() const {
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status)) + " after: " + text;
    return "exit status " + std::to_string(WEXITSTATUS(status)) + ": " + text;
  }
};

// Runs `work` in a child process whose address space may grow by `margin` bytes beyond what it
// holds when the work begins; the text it returns comes back. A failure the work does not
// catch ends the child abnormally, and so does work that has not ended after five minutes.
inline ChildRun RunWithAddressSpace(size_t margin, const std::function<std::string()>& work) {
  ChildRun run;
  int fds[2];
  if (::pipe(fds) != 0) return run;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // A child that hangs ends (by the alarm's signal) instead of holding the test.
    ::alarm(300);
    const size_t limit = AddressSpace() + margin;
    const rlimit r{limit, limit};
    if (::setrlimit(RLIMIT_AS, &r) != 0) ::_exit(90);
    const std::string text = work();
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) run.text.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  if (pid > 0) ::waitpid(pid, &run.status, 0);
  return run;
}

}  // namespace cadora_test

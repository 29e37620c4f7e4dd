#pragma once
// Helpers of the import's tests: drawings written by ezdxf at test time, in a folder per test.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace cadora_test {

inline std::filesystem::path TestDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("cadora-tests-" + std::to_string(::getpid())) / info->name();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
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

}  // namespace cadora_test

#pragma once
// Helpers of the import's tests: drawings written by ezdxf at test time, in a folder per test.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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

}  // namespace cadora_test

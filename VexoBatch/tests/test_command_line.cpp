// The program answers --help and --version on the terminal instead of opening its dialog.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/run_program.h"

// Each run's output lands in stdout.txt and stderr.txt of a per-test folder, read back after it.
TEST(CommandLine, HelpAndVersionAnswerWithoutOpeningTheDialog) {
  const auto dir = plat::testing::TestFolder("vexobatch-tests", "CommandLine");
  ASSERT_EQ(plat::testing::RunProgram(VEXOBATCH_PROGRAM, {"--help"}, dir), 0);
  const std::string help = plat::testing::ReadText(dir / "stdout.txt");
  for (const char* part : {"Usage: ", "--help", "--version", "[project]"})
    EXPECT_NE(help.find(part), std::string::npos) << part << " missing in\n" << help;

  ASSERT_EQ(plat::testing::RunProgram(VEXOBATCH_PROGRAM, {"--version"}, dir), 0);
  const std::string version = plat::testing::ReadText(dir / "stdout.txt");
  // After the ten-character prefix "VexoBatch ", index 10 must be a digit.
  EXPECT_TRUE(version.starts_with("VexoBatch ") && version.size() > 11 && std::isdigit(static_cast<unsigned char>(version[10])))
      << version;

  // An unknown option must exit nonzero and name itself on stderr.
  EXPECT_NE(plat::testing::RunProgram(VEXOBATCH_PROGRAM, {"--bogus"}, dir), 0);
  EXPECT_NE(plat::testing::ReadText(dir / "stderr.txt").find("bogus"), std::string::npos);
}

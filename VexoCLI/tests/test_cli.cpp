// Runs the VexoCLI program as a process and checks exit codes, lines and files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/epw_year.h"
#include "platform/run_program.h"
#include "fixtures.h"
#include "test_box.h"
#include "koda/stepaggr.h"
#include "platform/db.h"
#include "zanmdl/calendar.h"
#include "zanmdl/entities.h"
#include "zanmdl/weather.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int code = -1;
  std::string out, err;
};

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A fresh folder for the calling test, inside this process's own folder.
fs::path TestDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return plat::testing::TestFolder("vexocli-tests", std::string(info->test_suite_name()) + "." + info->name());
}

// Runs a program with its output in `dir`; in `cwd` when one is given; with `env` added to
// the environment.
Outcome RunProgram(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
                   const fs::path& cwd = {}, const std::vector<std::string>& env = {}) {
  const fs::path outFile = dir / "stdout.txt", errFile = dir / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  std::string name = program;
  argv.push_back(name.data());
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> added = env;
  std::vector<char*> envp;
  for (std::string& e : added) envp.push_back(e.data());
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(nullptr);
  Outcome o;
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  o.out = ReadText(outFile);
  o.err = ReadText(errFile);
  return o;
}

Outcome RunCli(const std::vector<std::string>& args, const fs::path& dir, const fs::path& cwd = {}) {
  return RunProgram(VEXOCLI_PROGRAM, args, dir, cwd);
}

// The runner with files limited to 64 KB: a disk that fills up while the engine writes.
Outcome RunCliOnAFullDisk(const std::vector<std::string>& args, const fs::path& dir) {
  struct rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit small = saved;
  small.rlim_cur = 64 * 1024;
  auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &small);
  const Outcome full = RunCli(args, dir);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldHandler);
  return full;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The example project copied into a test folder; the database is given with --database and
// the weather is found in the Climate folder beside the program.
fs::path CopyExample(const fs::path& dir) {
  const fs::path model = dir / "office.zan";
  fs::copy_file(fs::path(VEXOCLI_EXAMPLE_DIR) / "office.zan", model);
  return model;
}

// ---- command line ----------------------------------------------------------------------

struct LineCase {
  const char* name;
  std::vector<std::string> args;
  int code;
  const char* error;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public ::testing::TestWithParam<LineCase> {};

const std::string kUsageLine =
    "Usage: VexoCLI --model <path> --results <path> [option...] | --model <path> --resave <path> | --help | --version\n";

TEST_P(CommandLine, RefusedWithCodeAndText) {
  const LineCase& c = GetParam();
  const fs::path dir = TestDir();
  const Outcome o = RunCli(c.args, dir);
  EXPECT_EQ(o.code, c.code);
  // A command line the parser refuses is answered with the usage line as well.
  const bool refusedByParser = c.code == 10 && !Contains(c.error, "--log");
  EXPECT_EQ(o.err, std::string("ERROR ") + std::to_string(c.code) + " " + c.error + "\n" +
                       (refusedByParser ? kUsageLine : ""));
  EXPECT_EQ(o.out, "");
}

const LineCase kLineCases[] = {
    {"NoArguments", {}, 10, "--model <path> is required"},
    {"NoResults", {"--model", "m.zan"}, 10, "--results <path> is required"},
    {"ResultsLast", {"--model", "m.zan", "--results"}, 10, "Unrecognized or incomplete argument: --results"},
    {"UnknownOption", {"--model", "m.zan", "--speed", "3"}, 10, "Unrecognized or incomplete argument: --speed"},
    {"OptionsTooLarge", {"--model", "m.zan", "--results", "r.txt", "--options", "32768"}, 10,
     "Invalid --options value: 32768 (expected an integer 0-32767)"},
    {"OptionsNegative", {"--model", "m.zan", "--results", "r.txt", "--options", "-1"}, 10,
     "Invalid --options value: -1 (expected an integer 0-32767)"},
    {"OptionsLetter", {"--model", "m.zan", "--results", "r.txt", "--options", "12a"}, 10,
     "Invalid --options value: 12a (expected an integer 0-32767)"},
    {"OptionsEmpty", {"--model", "m.zan", "--results", "r.txt", "--options", ""}, 10,
     "Invalid --options value:  (expected an integer 0-32767)"},
    {"OptionsHuge", {"--model", "m.zan", "--results", "r.txt", "--options", "99999999999999999999"}, 10,
     "Invalid --options value: 99999999999999999999 (expected an integer 0-32767)"},
    // Capitals are accepted, the largest option word passes the parser; the model is missing.
    {"CapitalsAndLargestWord", {"--MODEL", "missing.zan", "--Results", "r.txt", "--OPTIONS", "32767", "--QUIET"}, 30,
     "Model file not found or not readable: missing.zan"},
    {"LogNotWritable", {"--model", "m.zan", "--results", "r.txt", "--log", "/nonexistent-folder/x.log"}, 10,
     "Cannot open --log path for writing: /nonexistent-folder/x.log: No such file or directory"},
    {"LogIsResults", {"--model", "m.zan", "--results", "r.txt", "--log", "./r.txt"}, 10,
     "--log path is the --results file; refused so that the results stay a table"},
    {"ResultsNotWritable", {"--model", "m.zan", "--results", "/nonexistent-folder/r.txt"}, 50,
     "Cannot open --results path for writing: /nonexistent-folder/r.txt: No such file or directory"},
};

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --help, -h and --version answer on the standard output and run nothing; after a value option
// the same word is that option's value.
TEST(CommandLineHelp, HelpAndVersionAnswerAndExitZero) {
  const fs::path dir = TestDir();
  for (const char* word : {"--help", "-h", "--HELP"}) {
    const Outcome o = RunCli({word, "--model", "never-read.zan"}, dir);
    EXPECT_EQ(o.code, 0) << word;
    EXPECT_EQ(o.err, "") << word;
    EXPECT_EQ(o.out.substr(0, kUsageLine.size()), kUsageLine) << word;
    for (const char* option : {"--model <path>", "--results <path>", "--params <name>", "--log <path>",
                               "--database <path>", "--options <integer>", "--resave <path>", "--quiet", "--version"})
      EXPECT_TRUE(Contains(o.out, std::string("\n  ") + option + " ")) << word << " lacks " << option;
    for (const char* code : {"   0  success", "  10  ", "  30  ", "  31  ", "  32  ", "  40  ", "  50  ", "  60  "})
      EXPECT_TRUE(Contains(o.out, std::string("\n") + code)) << word << " lacks exit code " << code;
  }
  const Outcome v = RunCli({"--version"}, dir);
  EXPECT_EQ(v.code, 0);
  EXPECT_EQ(v.err, "");
  EXPECT_TRUE(v.out.starts_with("VexoCLI ") && v.out.size() > 9 && std::isdigit(static_cast<unsigned char>(v.out[8])))
      << v.out;
  EXPECT_EQ(v.out.back(), '\n');
  // Taken as the model's path, --help is a missing model file.
  const Outcome asValue = RunCli({"--model", "--help", "--results", (dir / "r.txt").string()}, dir);
  EXPECT_EQ(asValue.code, 30);
  EXPECT_EQ(asValue.out, "");
}

// ---- output files never overwrite the model -----------------------------------------------

TEST(ModelProtection, ResultsOrLogNamingTheModelAreRefused) {
  const fs::path dir = TestDir();
  const fs::path model = CopyExample(dir);
  const std::string before = ReadText(model);
  fs::create_symlink(model, dir / "link.txt");
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{"--model", model.string(), "--results", model.string()}},
      {{"--model", model.string(), "--results", (dir / "." / "office.zan").string()}},
      {{"--model", model.string(), "--results", (dir / "link.txt").string()}},
      {{"--model", model.string(), "--results", (dir / "r.txt").string(), "--log", model.string()}},
  };
  for (const Case& c : cases) {
    const Outcome o = RunCli(c.args, dir);
    EXPECT_EQ(o.code, 10) << o.err;
    EXPECT_TRUE(Contains(o.err, "ERROR 10 ")) << o.err;
    EXPECT_EQ(ReadText(model), before);
  }
}

TEST(ModelProtection, ResultsAreNotEmptiedBeforeTheModelLoads) {
  const fs::path dir = TestDir();
  WriteText(dir / "r.txt", "old results\n");
  WriteText(dir / "broken.xml", "<not a model");
  const Outcome o = RunCli({"--model", (dir / "broken.xml").string(), "--results", (dir / "r.txt").string()}, dir);
  EXPECT_EQ(o.code, 30);
  EXPECT_TRUE(o.err.starts_with("ERROR 30 Failed to parse model file: " + (dir / "broken.xml").string() + "\n  ")) << o.err;
  EXPECT_EQ(ReadText(dir / "r.txt"), "old results\n");
}

// A FIFO as model or results would keep the run waiting for a peer that never comes.
TEST(ModelProtection, FifosAreRefusedInsteadOfWaitedFor) {
  const fs::path dir = TestDir();
  const fs::path model = CopyExample(dir);
  ASSERT_EQ(::mkfifo((dir / "fifo.zan").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
  const Outcome m = RunCli({"--model", (dir / "fifo.zan").string(), "--results", (dir / "r.txt").string()}, dir);
  EXPECT_EQ(m.code, 30);
  EXPECT_EQ(m.err, "ERROR 30 Model file not found or not readable: " + (dir / "fifo.zan").string() + "\n");
  const Outcome r = RunCli({"--model", model.string(), "--results", (dir / "fifo.txt").string()}, dir);
  EXPECT_EQ(r.code, 50);
  EXPECT_EQ(r.err, "ERROR 50 Cannot open --results path for writing: " + (dir / "fifo.txt").string() +
                       ": it is not a regular file\n");
}

// Writes that fail (a file-size limit, a full disk) end the run with the output code, never as
// success and never by a signal; the file that was there stays whole.
TEST(ModelProtection, WriteFailuresAreOutputErrors) {
  const fs::path dir = TestDir();
  const fs::path model = CopyExample(dir);
  WriteText(dir / "kept.zan", "previous model\n");
  struct rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit small = saved;
  small.rlim_cur = 8192;
  auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &small);
  const Outcome limited = RunCli({"--model", model.string(), "--resave", (dir / "kept.zan").string()}, dir);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(limited.code, 50);
  EXPECT_EQ(limited.err, "ERROR 50 Cannot write --resave model " + (dir / "kept.zan").string() + ": File too large\n");
  EXPECT_EQ(ReadText(dir / "kept.zan"), "previous model\n");

  const Outcome log = RunCli({"--model", model.string(), "--resave", (dir / "ok.zan").string(), "--log", "/dev/full"}, dir);
  // A --log that cannot take its lines is at fault as one that cannot be opened: a device is
  // refused as the results path refuses one.
  EXPECT_EQ(log.code, 10);
  EXPECT_EQ(log.err, "ERROR 10 Cannot open --log path for writing: /dev/full: it is not a regular file\n");
}

// ---- model file ----------------------------------------------------------------------------

TEST(ModelFile, NewerFormatIsRefusedBeforeTheDatabase) {
  const fs::path dir = TestDir();
  const fs::path model = CopyExample(dir);
  const fs::path xml = dir / "office.vexoxml";
  ASSERT_EQ(RunCli({"--model", model.string(), "--resave", xml.string()}, dir).code, 0);
  std::string text = ReadText(xml);
  const std::size_t at = text.find(" format=\"1\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 11, " format=\"2\"");
  WriteText(xml, text);
  const Outcome o = RunCli({"--model", xml.string(), "--results", (dir / "r.txt").string(), "--database",
                         (dir / "no-such.zandb").string()},
                        dir);
  EXPECT_EQ(o.code, 30);
  EXPECT_TRUE(Contains(o.err, "ERROR 30 Model was saved in file format 2")) << o.err;
  EXPECT_TRUE(Contains(o.err, "; this VexoCLI reads file format 1 and older\n")) << o.err;
  EXPECT_FALSE(Contains(o.out, "atabase")) << o.out;
}

TEST(ModelFile, ResaveToXmlAndBackGivesTheSameModel) {
  const fs::path dir = TestDir();
  const fs::path model = CopyExample(dir);
  const fs::path xml = dir / "office.vexoxml", back = dir / "back.zan", again = dir / "again.zan";
  const Outcome toXml = RunCli({"--model", model.string(), "--resave", xml.string()}, dir);
  ASSERT_EQ(toXml.code, 0) << toXml.err;
  EXPECT_EQ(toXml.out, "Model resaved to " + xml.string() + "\n");
  EXPECT_TRUE(Contains(ReadText(xml), "<?xml"));
  ASSERT_EQ(RunCli({"--model", xml.string(), "--resave", back.string()}, dir).code, 0);
  ASSERT_EQ(RunCli({"--model", model.string(), "--resave", again.string()}, dir).code, 0);
  // Written by the same writer from both starting points: the texts agree past the header.
  auto body = [](const std::string& t) { return t.substr(t.find("DATA;")); };
  EXPECT_EQ(body(ReadText(back)), body(ReadText(again)));
}

// A point at grid coordinates keeps every digit, and a building name holding a line break is
// written so that the resaved file reads back with the name whole.
TEST(ModelFile, ResaveKeepsFarCoordinatesAndLineBreaks) {
  const fs::path dir = TestDir();
  const fs::path model = CopyExample(dir);
  std::string text = ReadText(model);
  const std::string vertex = "#44 = VECTOR3D('',0,8,0);";
  ASSERT_TRUE(Contains(text, vertex));
  text.replace(text.find(vertex), vertex.size(), "#44 = VECTOR3D('',512345.678,6172839.25,0);");
  WriteText(model, text);
  const fs::path far = dir / "far.vexoxml";
  const Outcome toXml = RunCli({"--model", model.string(), "--resave", far.string()}, dir);
  ASSERT_EQ(toXml.code, 0) << toXml.err;
  std::string xml = ReadText(far);
  EXPECT_TRUE(Contains(xml, "<x>512345.678</x><y>6172839.25</y>")) << xml.substr(0, 2000);

  const std::string name = "<BUILDING rid=\"#2\"><id>Office</id>";
  ASSERT_TRUE(Contains(xml, name));
  xml.replace(xml.find(name), name.size(), "<BUILDING rid=\"#2\"><id>Office&#10;north</id>");
  WriteText(far, xml);
  const fs::path zan = dir / "lines.zan", again = dir / "again.vexoxml";
  const Outcome toZan = RunCli({"--model", far.string(), "--resave", zan.string()}, dir);
  ASSERT_EQ(toZan.code, 0) << toZan.err;
  EXPECT_EQ(toZan.out, "Model resaved to " + zan.string() + "\n");
  const Outcome back = RunCli({"--model", zan.string(), "--resave", again.string()}, dir);
  ASSERT_EQ(back.code, 0) << back.err;
  EXPECT_EQ(back.err, "");
  const std::string last = ReadText(again);
  EXPECT_TRUE(Contains(last, "<BUILDING rid=\"#2\"><id>Office\nnorth</id>")) << last.substr(0, 2000);
  EXPECT_TRUE(Contains(last, "<x>512345.678</x><y>6172839.25</y>"));
}

// A text longer than the text form reads back is not written as if saved: the error names the
// object and the file there before stays.
TEST(ModelFile, ResaveRefusesATextTheTextFormCannotHold) {
  const fs::path dir = TestDir();
  const fs::path model = CopyExample(dir);
  const fs::path xml = dir / "long.vexoxml", zan = dir / "long.zan";
  ASSERT_EQ(RunCli({"--model", model.string(), "--resave", xml.string()}, dir).code, 0);
  std::string text = ReadText(xml);
  const std::string weather = "<weather_file>Synthetic.dry</weather_file>";
  ASSERT_TRUE(Contains(text, weather));
  text.replace(text.find(weather), weather.size(), "<weather_file>" + std::string(300, 'w') + ".dry</weather_file>");
  WriteText(xml, text);
  WriteText(zan, "kept");
  const Outcome o = RunCli({"--model", xml.string(), "--resave", zan.string()}, dir);
  EXPECT_EQ(o.code, 50);
  EXPECT_TRUE(Contains(o.err, "ERROR 50 Cannot write --resave model " + zan.string() + ": ")) << o.err;
  EXPECT_TRUE(Contains(o.err, "Text of 'Copenhagen' too long for this file form")) << o.err;
  EXPECT_EQ(ReadText(zan), "kept");
  // Onto a new file the reason is the same.
  const fs::path fresh = dir / "fresh.zan";
  const Outcome n = RunCli({"--model", xml.string(), "--resave", fresh.string()}, dir);
  EXPECT_EQ(n.code, 50);
  EXPECT_TRUE(Contains(n.err, "ERROR 50 Cannot write --resave model " + fresh.string() + ": STEP error: ")) << n.err;
  EXPECT_TRUE(Contains(n.err, "Text of 'Copenhagen' too long for this file form\n")) << n.err;
  EXPECT_FALSE(Contains(n.err, "No such file")) << n.err;
  EXPECT_FALSE(fs::exists(fresh));
}

// What the model cannot hold as a file gives it stops a resave, naming the object and what was
// kept; what it holds comes back whole; a text the written form cannot hold is named as the
// reason, onto a new file too.
struct ResaveCase {
  const char* name;
  std::function<std::string(std::string)> edit;  // of the example's text form
  const char* target;                            // the --resave file's name
  int code;
  std::vector<std::string> errors;  // parts of standard error
  std::string written;              // a part of the file written (code 0)
};

void PrintTo(const ResaveCase& c, std::ostream* os) { *os << c.name; }

std::string Replaced(std::string text, const std::string& what, const std::string& by) {
  const std::size_t at = text.find(what);
  if (at == std::string::npos) return "the example changed: " + what;
  return text.replace(at, what.size(), by);
}

class Resaves : public ::testing::TestWithParam<ResaveCase> {};

TEST_P(Resaves, KeepWhatTheModelHoldsAndSayWhatItCannot) {
  const ResaveCase& c = GetParam();
  const fs::path dir = TestDir();
  const fs::path model = CopyExample(dir);
  const std::string edited = c.edit(ReadText(model));
  ASSERT_FALSE(edited.starts_with("the example changed")) << edited;
  WriteText(model, edited);
  const fs::path target = dir / c.target;
  const Outcome o = RunCli({"--model", model.string(), "--resave", target.string()}, dir);
  EXPECT_EQ(o.code, c.code) << o.err;
  for (const std::string& part : c.errors) EXPECT_TRUE(Contains(o.err, part)) << part << "\n" << o.err;
  if (c.code != 0) {
    EXPECT_FALSE(Contains(o.out, "Model resaved")) << o.out;
    EXPECT_FALSE(fs::exists(target));
    return;
  }
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(Contains(ReadText(target), c.written)) << ReadText(target).substr(0, 3000);
}

const std::string kBuilding = "#2 = BUILDING('Office',";
const std::string kZone1 = "#14 = THERMAL_ZONE('Ground 1',", kZone2 = "#15 = THERMAL_ZONE('Ground 2',";
const std::string kRooms = "(#3,#4,#5,#6,#7,#8,#9,#10,#11,#12)";

std::string RoomsListedTwice(std::string text) {
  std::string rooms = "(";
  for (int i = 0; i < 1000; ++i) rooms += "#3,";
  return Replaced(std::move(text), kRooms, rooms + "#4,#5,#6,#7,#8,#9,#10,#11,#12)");
}

const ResaveCase kResaveCases[] = {
    {"NameLongerThanTheModelHolds",
     [](std::string t) { return Replaced(t, kBuilding, "#2 = BUILDING('" + std::string(100, 'B') + "',"); }, "a.vexoxml", 30,
     {"ERROR 30 Model file ", "[BUILDING]Name of 100 bytes too long for the model (at most 63), kept as '" +
                                   std::string(63, 'B') + "'"},
     ""},
    {"TwoZoneNamesMadeOne",
     [](std::string t) {
       t = Replaced(t, kZone1, "#14 = THERMAL_ZONE('" + std::string(80, 'Z') + "1',");
       return Replaced(t, kZone2, "#15 = THERMAL_ZONE('" + std::string(80, 'Z') + "2',");
     },
     "a.zan", 30, {"[THERMAL_ZONE]#14 and #15 share the name '" + std::string(63, 'Z') + "' once it is cut"}, ""},
    {"NeverCutInsideACharacter",
     [](std::string t) { return Replaced(t, kZone1, "#14 = THERMAL_ZONE('" + std::string(62, 'A') + "\xe6\x9d\xb1',"); },
     "a.vexoxml", 30, {"Name of 65 bytes too long for the model (at most 63), kept as '" + std::string(62, 'A') + "'"}, ""},
    {"WholeNumberBeyondTheIntegerRange",
     [](std::string t) { return Replaced(t, "'Standard.zandb',20,", "'Standard.zandb',-99999999999999999999,"); }, "a.vexoxml", 30,
     {"[ZAN_PROJECT]Integer -99999999999999999999 out of range, 0 kept"}, ""},
    {"NulInAText", [](std::string t) { return Replaced(t, kBuilding, "#2 = BUILDING('Off" + std::string(1, '\0') + "ice',"); },
     "a.vexoxml", 30, {"[BUILDING]NUL character left out of a text, kept as 'Office'"}, ""},
    {"RoomListedAThousandTimes", RoomsListedTwice, "a.vexoxml", 30,
     {"[BUILDING]'Office': #3 given 1000 times in composed_of, taken once"}, ""},
    {"ControlCharacterTheXmlFormCannotHold",
     [](std::string t) { return Replaced(t, kBuilding, "#2 = BUILDING('Off\x01ice',"); }, "a.vexoxml", 50,
     {"ERROR 50 Cannot write --resave model ", "Text of 'Off\x01ice' holds the control character 0x01, which the XML form cannot hold"}, ""},
    {"ControlCharacterTheTextFormHolds",
     [](std::string t) { return Replaced(t, kBuilding, "#2 = BUILDING('Off\x01ice',"); }, "a.zan", 0, {},
     "#2 = BUILDING('Off\x01ice',"},
    // A file of the form written before the escapes: its backslashes are the texts' own.
    {"EarlierFileKeepsItsBackslashes",
     [](std::string t) {
       t = Replaced(t, "#13 = SITE('Copenhagen','Synthetic.dry',", "#13 = SITE('\\\\server\\X\\5C','C:\\X\\0A\\w.dry',");
       // The header as the writer wrote it before it marked its escapes.
       const std::string mark = ",'Text escapes X0A X0D X5C'";
       if (const std::size_t at = t.find(mark); at != std::string::npos) t.erase(at, mark.size());
       return t;
     },
     "a.vexoxml", 0, {}, "<id>\\\\server\\X\\5C</id><weather_file>C:\\X\\0A\\w.dry</weather_file>"},
};

INSTANTIATE_TEST_SUITE_P(Table, Resaves, ::testing::ValuesIn(kResaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same texts written now (a line break and an escape's look-alike) read back as they were
// given, and an undefined entity in an attribute of the XML form is refused naming its line.
TEST(ModelFile, ResaveReadsBackTextsWrittenNowAndRefusesUndefinedEntities) {
  const fs::path dir = TestDir();
  const fs::path model = CopyExample(dir);
  const fs::path xml = dir / "site.vexoxml", zan = dir / "site.zan", again = dir / "again.vexoxml";
  ASSERT_EQ(RunCli({"--model", model.string(), "--resave", xml.string()}, dir).code, 0);
  std::string text = ReadText(xml);
  const std::string site = "<SITE rid=\"#13\"><id>Copenhagen</id><weather_file>Synthetic.dry</weather_file>";
  ASSERT_TRUE(Contains(text, site)) << text.substr(0, 3000);
  text = Replaced(text, site, "<SITE rid=\"#13\"><id>\\\\server\\X\\5C</id><weather_file>C:\\X\\0A&#10;w.dry</weather_file>");
  WriteText(xml, text);
  ASSERT_EQ(RunCli({"--model", xml.string(), "--resave", zan.string()}, dir).code, 0);
  const Outcome back = RunCli({"--model", zan.string(), "--resave", again.string()}, dir);
  ASSERT_EQ(back.code, 0) << back.err;
  EXPECT_TRUE(Contains(ReadText(again), "<id>\\\\server\\X\\5C</id><weather_file>C:\\X\\0A\nw.dry</weather_file>"))
      << ReadText(again).substr(0, 3000);

  // Under a DOCTYPE naming an outside DTD, as without one.
  text = ReadText(again);
  const std::size_t root = text.find("<ZAN2");
  ASSERT_NE(root, std::string::npos);
  text.insert(root, "<!DOCTYPE ZAN2 SYSTEM \"zan2.dtd\">\n");
  text = Replaced(text, "<SITE rid=\"#13\">", "<SITE rid=\"#1&y;3\">");
  const int line = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(text.find("&y;")), '\n')) + 1;
  const fs::path doctype = dir / "doctype.vexoxml";
  WriteText(doctype, text);
  const Outcome o = RunCli({"--model", doctype.string(), "--resave", (dir / "out.zan").string()}, dir);
  EXPECT_EQ(o.code, 30) << o.err;
  EXPECT_TRUE(Contains(o.err, "undefined entity (line " + std::to_string(line) + ")")) << o.err;
  EXPECT_FALSE(fs::exists(dir / "out.zan"));
}

// ---- model not ready ----------------------------------------------------------------------

TEST(ModelNotReady, UnknownParamsAndMissingMoistureData) {
  const fs::path dir = TestDir();
  const fs::path model = CopyExample(dir);
  const std::string results = (dir / "r.txt").string();
  const Outcome unknown = RunCli({"--model", model.string(), "--results", results, "--database",
                               VEXOCLI_STANDARD_DATABASE, "--params", "Nothing like it"},
                              dir);
  EXPECT_EQ(unknown.code, 31) << unknown.out;
  EXPECT_EQ(unknown.err, "ERROR 31 --params 'Nothing like it' not found in model (its Params entries: 'Temperatures', "
                         "'Energy')\n");

  // A database without moisture tables, and the moisture option asked for.
  const fs::path dry = dir / "dry.zandb";
  fs::copy_file(VEXOCLI_STANDARD_DATABASE, dry);
  {
    plat::db::Database db;
    ASSERT_TRUE(db.Open(dry));
    ASSERT_TRUE(db.Exec("DROP TABLE \"moist_material\""));
  }
  const Outcome moist = RunCli({"--model", model.string(), "--results", results, "--database", dry.string(),
                             "--options", "5"},
                            dir);
  EXPECT_EQ(moist.code, 32) << moist.out;
  EXPECT_EQ(moist.err, "ERROR 32 Option moisture (4) needs a database with moisture properties; '" + dry.string() +
                           "' has none\n");
  EXPECT_TRUE(Contains(moist.out, "--options 5 overrides model options 27\n")) << moist.out;
}

// ---- a database of one's own ---------------------------------------------------------------

// A 5 x 4 x 3 m room built in code whose walls are `wallSfb`, with a slab and a flat roof of
// the standard database, for the first week of the synthetic year; its database is recorded.
// With `grid` above 0 the building is a storey of grid x grid such rooms of 4 x 4 x 3 m.
fs::path WriteBoxProject(const fs::path& dir, const char* wallSfb, const fs::path& database,
                         const fs::path& weather = VEXOCLI_SYNTHETIC_WEATHER,
                         const std::function<void(fixtures::Project&, ZanProject*)>& change = {}, int grid = 0) {
  const fs::path path = dir / "box.zan";
  ZanTotalModel model;
  STEPmodel* m = &model;
  model.Name(path.c_str());
  auto* project = new ZanProject(m);
  project->Database(database.c_str());
  project->Tstep(2);
  project->Options(1);
  project->LayerThick(0.05);
  project->StartTime("2001.1.1");
  project->EndTime("2001.1.7");
  fixtures::Project p = grid > 0 ? fixtures::MakeRoomGrid(m, grid, grid) : fixtures::MakeBoxRoom(m);
  p.zones[0]->Id("Room");
  auto element = [&](const char* sfb) {
    auto* e = new ConstructionElement(m);
    e->Sfb(sfb);
    return e;
  };
  ConstructionElement* wall = element(wallSfb);
  ConstructionElement* floor = element("23.10.01");
  ConstructionElement* roof = element("27.40.01");
  for (fixtures::RoomParts& r : p.rooms) {
    for (Construction* c : r.wall_elements) c->OfType(wall);
    r.floor_element->OfType(floor);
    r.ceiling_element->OfType(roof);
  }
  auto* location = new Location(m);
  location->Latitude(55.7);
  location->Longitude(12.5);
  location->TimeZone(1);
  auto* site = new Site(m);
  site->WeatherFile(weather.c_str());
  site->HasLocation(location);
  p.building->LocatedOnSite(site);
  auto* list = new ParamList(m);
  auto* params = new Params(m);
  params->Name("Temperatures");
  params->param->Append("Top(Room)\xB0" "C");
  list->has_params->Append(params);
  if (change) change(p, project);
  p.building->Initialize();
  EXPECT_GE(model.Write(path.c_str(), "test"), 0);
  return path;
}

// tools/make-database makes the standard database plus one's own rows; a wall of those rows
// whose new material has no moisture row runs without moisture in the constructions, and a
// run with it stops naming the element, the layer and the missing row.
TEST(OwnDatabase, WallOfOwnRowsRunsWithoutMoistureAndNamesTheMissingRowWithIt) {
  const fs::path dir = TestDir();
  const fs::path database = dir / "Own.zandb";
  const fs::path build = fs::path(VEXOCLI_PROGRAM).parent_path().parent_path();
  const Outcome made = RunProgram(fs::path(VEXOCLI_EXAMPLE_DIR).parent_path() / "tools" / "make-database",
                                  {database.string(), (fs::path(VEXOCLI_EXAMPLE_DIR) / "own-rows.sql").string()},
                                  dir, {}, {"VEXO_BUILD_DIR=" + build.string()});
  ASSERT_EQ(made.code, 0) << made.err;
  const fs::path model = WriteBoxProject(dir, "21.30.91", database);
  const std::string results = (dir / "r.txt").string();

  const Outcome dry = RunCli({"--model", model.string(), "--results", results}, dir);
  ASSERT_EQ(dry.code, 0) << dry.err << dry.out;
  EXPECT_TRUE(Contains(ReadText(results), "Top(Room)")) << ReadText(results);

  const Outcome moist = RunCli({"--model", model.string(), "--results", results, "--options", "5"}, dir);
  EXPECT_EQ(moist.code, 31) << moist.out;
  EXPECT_TRUE(moist.err.starts_with(
      "ERROR 31 Model is incomplete (database import, weather file, or simulation parameters): Building element 21.30.91"))
      << moist.err;
  EXPECT_TRUE(Contains(moist.out,
                       "Building element 21.30.91 'Concrete wall with internal insulation, phenolic foam 120 mm', "
                       "layer 2: no row in [moist_material] for 'n79' (Phenolic foam board)"))
      << moist.out;
  EXPECT_TRUE(Contains(moist.out, "Database import failed\n")) << moist.out;
}

// ---- the example end to end ---------------------------------------------------------------

TEST(Example, RunsAYearAndWritesDecimalCommas) {
  const fs::path dir = TestDir();
  const fs::path model = CopyExample(dir);
  const fs::path results = dir / "r.txt", log = dir / "run.log";
  const Outcome o = RunCli({"--model", model.string(), "--results", results.string(), "--database",
                         VEXOCLI_STANDARD_DATABASE, "--log", log.string(), "--quiet"},
                        dir);
  ASSERT_EQ(o.code, 0) << o.err << ReadText(log);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  const std::string info = ReadText(log);
  EXPECT_TRUE(Contains(info, "Using Params 'Temperatures'\n")) << info;
  EXPECT_TRUE(Contains(info, "Initializing Building\n")) << info;
  EXPECT_TRUE(Contains(info, "Result written to " + results.string() + "\n")) << info;
  EXPECT_TRUE(info.ends_with("Simulation completed successfully\n")) << info;
  // The ground-floor slabs lie on the site's ground: no line says it faces nothing.
  EXPECT_FALSE(Contains(info, "faces no construction")) << info;

  std::ifstream in(results);
  std::string header, row;
  std::getline(in, header);
  EXPECT_TRUE(header.starts_with("Year\tMonth\tDay\tHour\tExtTmp([Outdoor])")) << header;
  EXPECT_TRUE(Contains(header, "\tTop(Upper 5)")) << header;
  int rows = 0;
  bool comma = false;
  while (std::getline(in, row)) {
    ++rows;
    if (rows == 1) {
      EXPECT_TRUE(row.starts_with("2001\t1\t1\t1\t")) << row;
    }
    comma = comma || Contains(row, ",");
    EXPECT_FALSE(Contains(row, ".")) << row;
  }
  EXPECT_EQ(rows, 365 * 24);
  EXPECT_TRUE(comma);
}

// Folders with names beyond Windows-1252 ("Łódź", "项目") hold projects as well as "Müller" does:
// a week of the example runs there, writes its results and resaves the model.
TEST(Example, RunsInFoldersOfAnyName) {
  const fs::path dir = TestDir();
  for (const char* name : {"Müller", "Łódź", "项目", "a b"}) {
    const fs::path folder = dir / name;
    fs::create_directories(folder);
    std::string text = ReadText(fs::path(VEXOCLI_EXAMPLE_DIR) / "office.zan");
    text.replace(text.find("2001.12.31"), 10, "2001.1.7");
    WriteText(folder / "office.zan", text);
    // Relative paths, as a person types them in the folder above.
    const std::string model = std::string(name) + "/office.zan", results = std::string(name) + "/r.txt";
    const Outcome run = RunProgram(VEXOCLI_PROGRAM, {"--model", model, "--results", results, "--database",
                                                     VEXOCLI_STANDARD_DATABASE}, dir, dir);
    ASSERT_EQ(run.code, 0) << name << "\n" << run.err << run.out;
    EXPECT_TRUE(Contains(run.out, "Result written to " + results + "\n")) << run.out;
    std::ifstream in(folder / "r.txt");
    std::string line;
    int rows = -1;  // the header
    while (std::getline(in, line)) ++rows;
    EXPECT_EQ(rows, 7 * 24) << name;

    const std::string copy = std::string(name) + "/copy.vexoxml";
    const Outcome resave = RunProgram(VEXOCLI_PROGRAM, {"--model", model, "--resave", copy}, dir, dir);
    ASSERT_EQ(resave.code, 0) << name << "\n" << resave.err;
    EXPECT_TRUE(Contains(ReadText(folder / "copy.vexoxml"), "2001.1.7")) << name;
  }
}

// A model named without its folder runs in the current folder, and the example's long-wave
// exchange between the surfaces of every zone passes its view-factor check (its sun patches
// land on the same surfaces).
TEST(Example, BareModelNameAndLongWaveExchange) {
  const fs::path dir = TestDir();
  CopyExample(dir);
  const Outcome o = RunCli({"--model", "office.zan", "--results", "r.txt", "--database", VEXOCLI_STANDARD_DATABASE,
                            "--log", "run.log", "--quiet"},
                           dir, dir);
  const std::string info = ReadText(dir / "run.log");
  ASSERT_EQ(o.code, 0) << o.err << info;
  EXPECT_FALSE(Contains(info, "view factors")) << info;
  EXPECT_TRUE(fs::exists(dir / "office.s97"));
  EXPECT_TRUE(fs::exists(dir / "r.txt"));
}

// The README's road to a real year: an EPW year converted by the engine's EPW import, the
// example made for it and run; the run's outdoor temperature is the EPW's. The year is a
// station's of the shared weather data when that folder lies beside the source tree, else a
// continental year made here.
TEST(Example, RunsAYearOnAnEpwYear) {
  const char* env = std::getenv("VEXO_SOURCE_DIR");
  const fs::path source = env ? fs::path(env) : fs::path(VEXOCLI_EXAMPLE_DIR).parent_path();
  const fs::path folder = source / ".." / "shared" / "data" / "weather";
  std::vector<fs::path> years;
  if (fs::is_directory(folder))
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".epw") years.push_back(e.path());
  std::sort(years.begin(), years.end());
  const fs::path dir = TestDir();
  if (years.empty()) {
    years.push_back(dir / "continental.epw");
    std::ofstream(years.back()) << plat::testing::ContinentalEpwYear();
  }
  const fs::path epw = years.front();

  const Outcome converted = RunProgram(VEXOCLI_IMPORTEPW, {epw.string(), (dir / "weather").string()}, dir);
  ASSERT_EQ(converted.code, 0) << converted.err;
  std::string weather = converted.out;
  while (!weather.empty() && weather.back() == '\n') weather.pop_back();
  ASSERT_TRUE(fs::exists(weather)) << weather;
  const fs::path model = dir / "office.zan";
  ASSERT_EQ(RunProgram(VEXOCLI_MAKEEXAMPLE, {model.string(), "5", weather}, dir).code, 0);
  const fs::path results = dir / "t.txt";
  const Outcome o = RunCli({"--model", model.string(), "--results", results.string(), "--database",
                            VEXOCLI_STANDARD_DATABASE, "--params", "Temperatures", "--quiet"},
                           dir);
  ASSERT_EQ(o.code, 0) << o.err;

  // The EPW's dry-bulb temperatures (7th field of the hourly lines after the 8 header lines).
  std::ifstream in(epw);
  std::string line;
  double epwSum = 0;
  int epwHours = 0;
  for (int n = 0; std::getline(in, line); ++n) {
    if (n < 8) continue;
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i < 7 && std::getline(fields, field, ','); ++i) {
    }
    epwSum += std::stod(field);
    ++epwHours;
  }
  std::ifstream table(results);
  std::getline(table, line);  // header
  double outdoor = 0, coldest = 1e9, warmest = -1e9;
  int hours = 0;
  while (std::getline(table, line)) {
    std::replace(line.begin(), line.end(), ',', '.');
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; std::getline(fields, field, '\t'); ++i) {
      if (i < 4) continue;
      const double v = std::stod(field);
      if (i == 4) {
        outdoor += v;
      } else {
        coldest = std::min(coldest, v);
        warmest = std::max(warmest, v);
      }
    }
    ++hours;
  }
  EXPECT_EQ(hours, 8760);
  ASSERT_EQ(epwHours, 8760);
  EXPECT_NEAR(outdoor / hours, epwSum / epwHours, 0.05);
  // Heated to 21 degC, cooled above 25 degC in working hours: the rooms stay habitable.
  EXPECT_GT(coldest, 15.0);
  EXPECT_LT(warmest, 38.0);
}

// The example's weather: the synthetic year as the conversion wrote it, read by the model.
TEST(Example, WeatherIsASyntheticYearTheModelReads) {
  ZanTotalModel model;
  auto* site = new Site(&model);
  auto* location = new Location(&model);
  Weather weather(site);
  ASSERT_EQ(weather.Open(location, VEXOCLI_SYNTHETIC_WEATHER), 364);
  EXPECT_EQ(weather.Ex(), 2);
  EXPECT_STREQ(location->Id(), "SYNTHETIC (not measured)");
  EXPECT_NEAR(location->Latitude(), 55.7, 1e-9);
  int firstMonth, firstDay, lastMonth, lastDay;
  weather.Period(firstMonth, firstDay, lastMonth, lastDay);
  EXPECT_EQ(firstMonth * 100 + firstDay, 101);
  EXPECT_EQ(lastMonth * 100 + lastDay, 1231);

  Calendar calendar(2001);
  double monthSum[13] = {}, beamAtNight = 0, beamAtNoon = 0;
  int hoursOfMonth[13] = {};
  for (int dn = 1; dn <= 365; ++dn) {
    ASSERT_GE(weather.Search(dn, &calendar), 0) << dn;
    int month, day;
    calendar.mDay(dn, month, day);
    for (int h = 0; h < 24; ++h) {
      ASSERT_TRUE(weather.Get(h, &calendar));
      ASSERT_TRUE(weather.GetSun(h, 1, &calendar));
      monthSum[month] += weather.T();
      ++hoursOfMonth[month];
      if (h < 2 || h > 21) beamAtNight += weather.Si();
      if (h == 11) beamAtNoon += weather.Si();
      ASSERT_GT(weather.T(), -30) << dn << ' ' << h;
      ASSERT_LT(weather.T(), 40) << dn << ' ' << h;
      ASSERT_GT(weather.X(), 0.0005) << dn << ' ' << h;
      ASSERT_LT(weather.X(), 0.03) << dn << ' ' << h;
      ASSERT_GE(weather.Sd(), 0) << dn << ' ' << h;
      ASSERT_LE(weather.Si(), 1100) << dn << ' ' << h;
      ASSERT_LE(weather.Sky(), 8);
      ASSERT_GT(weather.Wv(), 0);
      ASSERT_NEAR(weather.Pb(), 101300, 1);
    }
  }
  const double january = monthSum[1] / hoursOfMonth[1], july = monthSum[7] / hoursOfMonth[7];
  EXPECT_LT(january + 8, july) << january << ' ' << july;
  EXPECT_EQ(beamAtNight, 0);
  EXPECT_GT(beamAtNoon / 365, 100);
}


// ---- messages that say which file, line or object --------------------------------------------

// The example with one line taken out, or cut off.
fs::path DamagedExample(const fs::path& dir, const std::function<void(std::vector<std::string>&)>& damage) {
  std::ifstream in(fs::path(VEXOCLI_EXAMPLE_DIR) / "office.zan", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  damage(lines);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  WriteText(dir / "office.zan", text);
  return dir / "office.zan";
}

void DropLineStartingWith(std::vector<std::string>& lines, const std::string& start) {
  const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start); });
  ASSERT_NE(at, lines.end()) << start;
  lines.erase(at);
}

// The line number (1-based) of the first line that starts with `start`.
int LineOf(const fs::path& file, const std::string& start) {
  std::ifstream in(file, std::ios::binary);
  int n = 0;
  for (std::string line; std::getline(in, line);)
    if (++n, line.starts_with(start)) return n;
  return -1;
}

struct MessageCase {
  const char* name;
  std::function<fs::path(const fs::path& dir)> model;      // writes the model, answers its path
  std::vector<std::string> extra;                          // further arguments
  int code;
  std::function<std::vector<std::string>(const fs::path& model)> errors;  // parts of the error lines
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class RunMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(RunMessages, ExitCodeAndTheFaultsPlace) {
  const MessageCase& c = GetParam();
  const fs::path dir = TestDir();
  const fs::path model = c.model(dir);
  std::vector<std::string> args{"--model", model.string(), "--results", (dir / "r.txt").string(), "--database",
                                VEXOCLI_STANDARD_DATABASE, "--quiet"};
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  const Outcome o = RunCli(args, dir);
  EXPECT_EQ(o.code, c.code) << o.err;
  for (const std::string& part : c.errors(model)) EXPECT_TRUE(Contains(o.err, part)) << part << "\n" << o.err;
  // A run that did not finish leaves no results file and no engine files.
  EXPECT_FALSE(fs::exists(dir / "r.txt"));
  EXPECT_FALSE(fs::exists(dir / "office.g97"));
  EXPECT_FALSE(fs::exists(dir / "box.g97"));
}

const MessageCase kMessageCases[] = {
    {"MissingModelNamesThePath", [](const fs::path& dir) { return dir / "nowhere" / "office.zan"; }, {}, 30,
     [](const fs::path& m) { return std::vector<std::string>{"ERROR 30 Model file not found or not readable: " + m.string()}; }},
    // A point left out: its vertex, where the reference is written, is named with its line.
    {"DanglingReferenceAtItsLine",
     [](const fs::path& dir) { return DamagedExample(dir, [](auto& l) { DropLineStartingWith(l, "#48 = VECTOR3D"); }); },
     {}, 30,
     [](const fs::path& m) {
       return std::vector<std::string>{"ERROR 30 Model file " + m.string() + " has 1 read error(s)",
                                       m.string() + " (" + std::to_string(LineOf(m, "#47 = VERTEX")) +
                                           ") [VERTEX]Unknown reference #48"};
     }},
    // A thermal zone left out would run as nine zones instead of ten.
    {"MissingZoneLineIsNotRun",
     [](const fs::path& dir) { return DamagedExample(dir, [](auto& l) { DropLineStartingWith(l, "#15 = THERMAL_ZONE"); }); },
     {}, 30,
     [](const fs::path& m) {
       return std::vector<std::string>{"has 2 read error(s)",
                                       "(" + std::to_string(LineOf(m, "#2 = BUILDING")) + ") [BUILDING]",
                                       "(" + std::to_string(LineOf(m, "#4 = ROOM")) + ") [ROOM]"};
     }},
    {"CutBeforeEndsec",
     [](const fs::path& dir) { return DamagedExample(dir, [](auto& l) { l.resize(l.size() - 3); }); }, {}, 30,
     [](const fs::path&) { return std::vector<std::string>{"read error(s)", "Missing ENDSEC"}; }},
    {"UnknownParamsListsTheNames", [](const fs::path& dir) { return CopyExample(dir); }, {"--params", "Nothing"}, 31,
     [](const fs::path&) {
       return std::vector<std::string>{"ERROR 31 --params 'Nothing' not found in model (its Params entries: 'Temperatures', 'Energy')"};
     }},
    {"TimeStepsBeyondAnyRun",
     [](const fs::path& dir) {
       return WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE, VEXOCLI_SYNTHETIC_WEATHER,
                              [](fixtures::Project&, ZanProject* project) { project->Tstep(2147483647); });
     },
     {}, 31, [](const fs::path&) { return std::vector<std::string>{"ZanProject: Tstep 2147483647 is outside 1 to 4096"}; }},
    {"DateThatIsNone",
     [](const fs::path& dir) {
       return WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE, VEXOCLI_SYNTHETIC_WEATHER,
                              [](fixtures::Project&, ZanProject* project) { project->EndTime("2001.13.45"); });
     },
     {}, 31, [](const fs::path&) { return std::vector<std::string>{"ZanProject: EndTime '2001.13.45' is not a date"}; }},
    {"MissingWeatherNamesIt",
     [](const fs::path& dir) {
       return WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE, dir / "gone" / "Nowhere.dxy");
     },
     {}, 31,
     [](const fs::path& m) {
       return std::vector<std::string>{"Missing or unreadable weather file: " + (m.parent_path() / "gone" / "Nowhere.dxy").string()};
     }},
    // A folder whose name has no Windows-1252 form is named as it is, not converted twice.
    {"MissingWeatherInAFolderOfAnyScript",
     [](const fs::path& dir) {
       return WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE, dir / "\xC5\x81\xC3\xB3" "d\xC5\xBA" / "Nowhere.dxy");
     },
     {}, 31,
     [](const fs::path& m) {
       return std::vector<std::string>{"Missing or unreadable weather file: " +
                                       (m.parent_path() / "\xC5\x81\xC3\xB3" "d\xC5\xBA" / "Nowhere.dxy").string()};
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, RunMessages, ::testing::ValuesIn(kMessageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- damaged inputs: values no building, weather or period has ----------------------------

// The standard database copied with `sql` applied, under the name the example records.
fs::path DatabaseWith(const fs::path& dir, const std::string& sql) {
  const fs::path path = dir / "Standard.zandb";
  fs::copy_file(VEXOCLI_STANDARD_DATABASE, path, fs::copy_options::overwrite_existing);
  plat::db::Database db;
  std::string error;
  EXPECT_TRUE(db.Open(path, &error)) << error;
  EXPECT_TRUE(db.Exec(sql.c_str(), &error)) << error;
  return path;
}

// The synthetic year copied with bytes of its header or of one hour written over: `at` is an
// offset of the 72-byte header, or (with `day` >= 0) of the hourly record of that day and hour.
struct WeatherDamage {
  int day, hour, at;
  std::string bytes;
};
template <typename T>
std::string BytesOf(T v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}
fs::path WeatherWith(const fs::path& dir, const WeatherDamage& d) {
  const fs::path path = dir / "Damaged.dxy";
  std::string data = ReadText(VEXOCLI_SYNTHETIC_WEATHER);
  const size_t at = d.day < 0 ? d.at : 72 + static_cast<size_t>(d.day) * 386 + 2 + d.hour * 16 + d.at;
  data.replace(at, d.bytes.size(), d.bytes);
  WriteText(path, data);
  return path;
}

fs::path BoxOnWeather(const fs::path& dir, const WeatherDamage& d) {
  return WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE, WeatherWith(dir, d));
}

// The synthetic year cut to its first `bytes` bytes.
fs::path BoxOnCutWeather(const fs::path& dir, size_t bytes) {
  const fs::path path = dir / "Damaged.dry";
  WriteText(path, ReadText(VEXOCLI_SYNTHETIC_WEATHER).substr(0, bytes));
  return WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE, path);
}

std::string DamagedWeather(const fs::path& model) { return "Weather file " + (model.parent_path() / "Damaged.dry").string(); }

fs::path BoxWithPeriod(const fs::path& dir, const char* start, const char* end) {
  return WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE, VEXOCLI_SYNTHETIC_WEATHER,
                         [&](fixtures::Project&, ZanProject* project) {
                           project->StartTime(start);
                           project->EndTime(end);
                         });
}

fs::path BoxOnDatabase(const fs::path& dir, const std::string& sql) {
  return WriteBoxProject(dir, "21.10.01", DatabaseWith(dir, sql));
}

// The example beside a changed copy of the standard database (the one it finds in its folder).
std::function<fs::path(const fs::path&)> ExampleOnDatabase(std::string sql) {
  return [sql](const fs::path& dir) {
    const fs::path model = CopyExample(dir);
    DatabaseWith(dir, sql);
    return model;
  };
}

// The example with each `from` replaced by its `to` in the first line that holds it.
std::function<fs::path(const fs::path&)> ExampleWith(std::vector<std::pair<std::string, std::string>> changes) {
  return [changes](const fs::path& dir) {
    return DamagedExample(dir, [&](std::vector<std::string>& lines) {
      for (const auto& [from, to] : changes) {
        const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return Contains(l, from); });
        ASSERT_NE(at, lines.end()) << from;
        at->replace(at->find(from), from.size(), to);
      }
    });
  };
}
std::function<fs::path(const fs::path&)> ExampleWith(std::string from, std::string to) {
  return ExampleWith({{std::move(from), std::move(to)}});
}

class DamagedInputs : public ::testing::TestWithParam<MessageCase> {};

TEST_P(DamagedInputs, AreRefusedNamingTheirPlaceAndValue) {
  const MessageCase& c = GetParam();
  const fs::path dir = TestDir();
  const fs::path model = c.model(dir);
  std::vector<std::string> args{"--model", model.string(), "--results", (dir / "r.txt").string(), "--quiet"};
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  const Outcome o = RunCli(args, dir);
  EXPECT_EQ(o.code, c.code) << o.err;
  for (const std::string& part : c.errors(model)) EXPECT_TRUE(Contains(o.err, part)) << part << "\n" << o.err;
  EXPECT_FALSE(fs::exists(dir / "r.txt"));
}

std::vector<std::string> Told(std::string text) { return {std::move(text)}; }

const MessageCase kDamagedCases[] = {
    // The database: a layer's place beyond any int, materials that neither store nor conduct heat.
    {"LayerOrderBeyondInt",
     [](const fs::path& dir) {
       const fs::path model = CopyExample(dir);
       DatabaseWith(dir, "INSERT INTO \"layer\" VALUES ('22.10.01','xyz',NULL,0.1,-1e20);");
       return model;
     },
     {}, 31,
     [](const fs::path&) {
       return Told("Database value out of range: [order] of [layer] row 'xyz' of '22.10.01' is -1e+20 "
                   "(a whole number of -2147483648 to 2147483647)");
     }},
    {"LayerOrderOfTheWall",
     [](const fs::path& dir) {
       return BoxOnDatabase(dir, "UPDATE \"layer\" SET \"order\" = 3e9 WHERE \"part_of\" = '21.10.01' AND \"made_of\" = 'f40';");
     },
     {}, 31, [](const fs::path&) { return Told("[order] of [layer] row 'f40' of '21.10.01' is 3e+09"); }},
    {"DensityNegative",
     [](const fs::path& dir) { return BoxOnDatabase(dir, "UPDATE \"material\" SET \"density\" = -1 WHERE \"sfb\" = 'm10';"); },
     {}, 31, [](const fs::path&) { return Told("Database value out of range: [density] of [material] row 'm10' is -1 (0 to 30000 kg/m3)"); }},
    {"DensityText",
     [](const fs::path& dir) { return BoxOnDatabase(dir, "UPDATE \"material\" SET \"density\" = 'x' WHERE \"sfb\" = 'm10';"); },
     {}, 31, [](const fs::path&) { return Told("Database value out of range: [density] of [material] row 'm10' is 'x' (0 to 30000 kg/m3)"); }},
    {"HeatCapacityNegative",
     [](const fs::path& dir) {
       return BoxOnDatabase(dir, "UPDATE \"construction_material\" SET \"cp\" = -1 WHERE \"made_of\" = 'f40';");
     },
     {}, 31, [](const fs::path&) { return Told("Database value out of range: [cp] of [construction_material] row 'f40' is -1 (0 to 100000 J/(kg K))"); }},
    {"ConductivityZero",
     [](const fs::path& dir) {
       return BoxOnDatabase(dir, "UPDATE \"construction_material\" SET \"lambda\" = 0 WHERE \"made_of\" = 'g20';");
     },
     {}, 31, [](const fs::path&) { return Told("Database value out of range: [lambda] of [construction_material] row 'g20' is 0 (0.002 to 500 W/(m K))"); }},
    // The example's partition layer placed by no whole number; its window's pane passing no heat
    // or sun below none, its frame passing no heat; a wall layer of no thickness.
    {"LayerOrderNull",
     ExampleOnDatabase("UPDATE \"layer\" SET \"order\" = NULL WHERE \"part_of\" = '22.10.01' AND \"made_of\" = 'm11';"),
     {}, 31, [](const fs::path&) { return Told("Database value out of range: [order] of [layer] row 'm11' of '22.10.01' is NULL"); }},
    {"LayerOrderText",
     ExampleOnDatabase("UPDATE \"layer\" SET \"order\" = 'x' WHERE \"part_of\" = '22.10.01' AND \"made_of\" = 'm11';"),
     {}, 31, [](const fs::path&) { return Told("[order] of [layer] row 'm11' of '22.10.01' is 'x' (a whole number of"); }},
    {"LayerOrderFraction",
     ExampleOnDatabase("UPDATE \"layer\" SET \"order\" = 2.5 WHERE \"part_of\" = '22.10.01' AND \"made_of\" = 'm11';"),
     {}, 31, [](const fs::path&) { return Told("[order] of [layer] row 'm11' of '22.10.01' is 2.5 (a whole number of"); }},
    {"PaneUValueZero",
     ExampleOnDatabase("UPDATE \"glazing_material\" SET \"cnt_r_value\" = 0 WHERE \"made_of\" = 'a02';"), {}, 31,
     [](const fs::path&) { return Told("Database value out of range: [cnt_r_value] of [glazing_material] row 'a02' is 0 (0.2 to 7 W/(m2 K))"); }},
    {"FrameUValueZero", ExampleOnDatabase("UPDATE \"frame_material\" SET \"u_value\" = 0 WHERE \"made_of\" = 'b03';"),
     {}, 31, [](const fs::path&) { return Told("Database value out of range: [u_value] of [frame_material] row 'b03' is 0 (0.2 to 8 W/(m2 K))"); }},
    {"SolarTransmittanceNegative",
     ExampleOnDatabase("UPDATE \"glazing_material\" SET \"a0\" = -5 WHERE \"made_of\" = 'a02';"), {}, 31,
     [](const fs::path&) {
       return Told("Database value out of range: [a0] of [glazing_material] row 'a02' is -5 (0 to 1, or above 10 to 100 in percent)");
     }},
    {"LayerThicknessZero",
     ExampleOnDatabase("UPDATE \"layer\" SET \"thickness\" = 0 WHERE \"part_of\" = '22.10.01' AND \"made_of\" = 'm11';"),
     {}, 31, [](const fs::path&) { return Told("Database value out of range: [thickness] of [layer] row 'm11' of '22.10.01' is 0 (1e-05 to 5 m)"); }},
    // No number where one belongs, and values no real product has, on the example's window
    // (a02 pane, b03 frame) and partition (m11 wool): each refused with its table, row and range.
    {"PaneSolarNull", ExampleOnDatabase("UPDATE \"glazing_material\" SET \"a0\" = NULL WHERE \"made_of\" = 'a02';"),
     {}, 31, [](const fs::path&) {
       return Told("Database value out of range: [a0] of [glazing_material] row 'a02' is NULL (0 to 1, or above 10 to 100 in percent)");
     }},
    {"PaneSolarText", ExampleOnDatabase("UPDATE \"glazing_material\" SET \"a0\" = 'x' WHERE \"made_of\" = 'a02';"),
     {}, 31, [](const fs::path&) { return Told("[a0] of [glazing_material] row 'a02' is 'x' (0 to 1"); }},
    {"PaneCurveNull",
     ExampleOnDatabase("UPDATE \"glazing_material\" SET \"a1\" = 0.001, \"a2\" = NULL WHERE \"made_of\" = 'a02';"),
     {}, 31, [](const fs::path&) { return Told("[a2] of [glazing_material] row 'a02' is NULL (-100 to 100)"); }},
    {"PaneCurveText",
     ExampleOnDatabase("UPDATE \"glazing_material\" SET \"a1\" = 'x', \"a2\" = 0.0001 WHERE \"made_of\" = 'a02';"),
     {}, 31, [](const fs::path&) { return Told("[a1] of [glazing_material] row 'a02' is 'x' (-100 to 100)"); }},
    {"PaneDiffuseNull",
     ExampleOnDatabase("UPDATE \"glazing_material\" SET \"diffuse_transm\" = NULL WHERE \"made_of\" = 'a02';"), {}, 31,
     [](const fs::path&) { return Told("[diffuse_transm] of [glazing_material] row 'a02' is NULL (0 to 1)"); }},
    {"PaneDirectNull", ExampleOnDatabase("UPDATE \"glazing_material_ex\" SET \"tau\" = NULL WHERE \"made_of\" = 'a02';"),
     {}, 31, [](const fs::path&) { return Told("[tau] of [glazing_material_ex] row 'a02' is NULL (0 to 1)"); }},
    {"PaneUValueTiny",
     ExampleOnDatabase("UPDATE \"glazing_material\" SET \"cnt_r_value\" = 1e-6 WHERE \"made_of\" = 'a02';"), {}, 31,
     [](const fs::path&) { return Told("[cnt_r_value] of [glazing_material] row 'a02' is 1e-06 (0.2 to 7 W/(m2 K))"); }},
    {"FrameUValueTiny", ExampleOnDatabase("UPDATE \"frame_material\" SET \"u_value\" = 1e-6 WHERE \"made_of\" = 'b03';"),
     {}, 31, [](const fs::path&) { return Told("[u_value] of [frame_material] row 'b03' is 1e-06 (0.2 to 8 W/(m2 K))"); }},
    {"FrameUValueSubnormal",
     ExampleOnDatabase("UPDATE \"frame_material\" SET \"u_value\" = 4.9e-324 WHERE \"made_of\" = 'b03';"), {}, 31,
     [](const fs::path&) { return Told("[u_value] of [frame_material] row 'b03' is 4.94066e-324 (0.2 to 8"); }},
    {"ConductivityTiny",
     ExampleOnDatabase("UPDATE \"construction_material\" SET \"lambda\" = 1e-300 WHERE \"made_of\" = 'm11';"), {}, 31,
     [](const fs::path&) { return Told("[lambda] of [construction_material] row 'm11' is 1e-300 (0.002 to 500 W/(m K))"); }},
    {"LayerThicknessNull",
     ExampleOnDatabase("UPDATE \"layer\" SET \"thickness\" = NULL WHERE \"part_of\" = '22.10.01' AND \"made_of\" = 'm11';"),
     {}, 31, [](const fs::path&) { return Told("[thickness] of [layer] row 'm11' of '22.10.01' is NULL (1e-05 to 5 m)"); }},
    {"LayerThicknessText",
     ExampleOnDatabase("UPDATE \"layer\" SET \"thickness\" = 'x' WHERE \"part_of\" = '22.10.01' AND \"made_of\" = 'm11';"),
     {}, 31, [](const fs::path&) { return Told("[thickness] of [layer] row 'm11' of '22.10.01' is 'x' (1e-05 to 5 m)"); }},
    {"LayerThicknessTenMetres",
     ExampleOnDatabase("UPDATE \"layer\" SET \"thickness\" = 10 WHERE \"part_of\" = '22.10.01' AND \"made_of\" = 'm11';"),
     {}, 31, [](const fs::path&) { return Told("[thickness] of [layer] row 'm11' of '22.10.01' is 10 (1e-05 to 5 m)"); }},
    // An element's lifetime: the years a life-cycle assessment spreads it over.
    {"ElementLifetimeNull", ExampleOnDatabase("UPDATE \"building_element\" SET \"lifetime\" = NULL WHERE \"sfb\" = '22.10.01';"),
     {}, 31, [](const fs::path&) { return Told("[lifetime] of [building_element] row '22.10.01' ("); }},
    {"ElementLifetimeZero", ExampleOnDatabase("UPDATE \"building_element\" SET \"lifetime\" = 0 WHERE \"sfb\" = '22.10.01';"),
     {}, 31, [](const fs::path&) { return Told("is 0 (above 0 to 500 years)"); }},
    {"ElementLifetimeNegative", ExampleOnDatabase("UPDATE \"building_element\" SET \"lifetime\" = -60 WHERE \"sfb\" = '22.10.01';"),
     {}, 31, [](const fs::path&) { return Told("is -60 (above 0 to 500 years)"); }},
    // A window's frame wider than real frames (it would fill the example's windows), a glazing
    // edge far worse than real spacers (0.02 to 0.11 W/(m K)).
    {"FrameEightyCentimetres",
     ExampleOnDatabase("UPDATE \"layer\" SET \"thickness\" = 0.8 WHERE \"part_of\" = '31.10.02' AND \"made_of\" = 'b03';"),
     {}, 31,
     [](const fs::path&) {
       return Told("Database value out of range: [thickness] of [layer] row 'b03' of '31.10.02' is 0.8 (0 to 0.3 m: a "
                   "frame's width)");
     }},
    {"GlazingEdgeNinety",
     ExampleOnDatabase("UPDATE \"layer\" SET \"thickness\" = 90 WHERE \"part_of\" = '31.10.02' AND \"made_of\" = 'a02';"),
     {}, 31,
     [](const fs::path&) {
       return Told("[thickness] of [layer] row 'a02' of '31.10.02' is 90 (0 to 0.2 W/(m K): a glazing's edge)");
     }},
    // A window without its element, controls no room is held at: named before the period.
    {"WindowWithoutElement",
     ExampleWith("#90 = WINDOOR('Ground 1 south window',0,0,'',0,0,#607,(),(#608,#609),0,0,#29,",
                 "#90 = WINDOOR('Ground 1 south window',0,0,'',0,0,#607,(),(#608,#609),0,0,$,"),
     {}, 31,
     [](const fs::path&) {
       return Told("ERROR 31 Model is incomplete (database import, weather file, or simulation parameters): Windoor "
                   "'Ground 1 south window' has no window or door element: use Insert Defaults");
     }},
    {"HeatingSetPoint200", ExampleWith("HEATING_CTRL('Heat to 21',1,21,", "HEATING_CTRL('Heat to 21',1,200,"), {}, 31,
     [](const fs::path&) {
       return Told("ERROR 31 Model is incomplete (database import, weather file, or simulation parameters): Value out "
                   "of range: heating set point (set_point) of HEATING_CTRL 'Heat to 21' is 200 C (-30 to 60 C)");
     }},
    {"CoolingSetPointMinus100", ExampleWith("HEATING_CTRL('Cool above 25',1,25,", "HEATING_CTRL('Cool above 25',1,-100,"),
     {}, 31,
     [](const fs::path&) {
       return Told("cooling set point (set_point) of HEATING_CTRL 'Cool above 25' is -100 C (-30 to 60 C)");
     }},
    // The weather file's header.
    {"LatitudeNaN", [](const fs::path& dir) { return BoxOnWeather(dir, {-1, 0, 40, BytesOf(std::nan(""))}); }, {}, 31,
     [](const fs::path& m) {
       return Told("Weather file " + (m.parent_path() / "Damaged.dxy").string() + ": latitude (degrees) is nan (-90 to 90)");
     }},
    {"LatitudeBeyondThePole", [](const fs::path& dir) { return BoxOnWeather(dir, {-1, 0, 40, BytesOf(91.0)}); }, {}, 31,
     [](const fs::path&) { return Told(": latitude (degrees) is 91 (-90 to 90)"); }},
    {"LongitudeHuge", [](const fs::path& dir) { return BoxOnWeather(dir, {-1, 0, 48, BytesOf(1e308)}); }, {}, 31,
     [](const fs::path&) { return Told(": longitude (degrees) is 1e+308 (-180 to 180)"); }},
    {"TimeZoneNaN", [](const fs::path& dir) { return BoxOnWeather(dir, {-1, 0, 56, BytesOf(std::nan(""))}); }, {}, 31,
     [](const fs::path&) { return Told(": time zone (hours) is nan (-12 to 14)"); }},
    {"ElevationHuge", [](const fs::path& dir) { return BoxOnWeather(dir, {-1, 0, 64, BytesOf(1e308)}); }, {}, 31,
     [](const fs::path&) { return Told(": elevation (m) is 1e+308 (-500 to 9000)"); }},
    // Hourly values, named with their day and hour (16 January, 05:00).
    {"TemperatureLowest", [](const fs::path& dir) { return BoxOnWeather(dir, {15, 4, 0, BytesOf<int16_t>(-32768)}); }, {}, 31,
     [](const fs::path&) { return Told(": air temperature (C) on 16.1 hour 5 is -3276.8 (-90 to 70)"); }},
    {"HumidityNegative", [](const fs::path& dir) { return BoxOnWeather(dir, {15, 4, 2, BytesOf<int16_t>(-548)}); }, {}, 31,
     [](const fs::path&) { return Told(": humidity ratio (kg/kg) on 16.1 hour 5 is -0.00548 (0 to 0.06)"); }},
    {"DirectRadiationHighest",
     [](const fs::path& dir) { return BoxOnWeather(dir, {15, 4, 4, BytesOf<int16_t>(32767)}); }, {}, 31,
     [](const fs::path&) { return Told(": direct normal radiation (W/m2) on 16.1 hour 5 is 32767 (0 to 1500)"); }},
    {"DiffuseRadiationNegative",
     [](const fs::path& dir) { return BoxOnWeather(dir, {15, 4, 6, BytesOf<int16_t>(-1)}); }, {}, 31,
     [](const fs::path&) { return Told(": diffuse radiation (W/m2) on 16.1 hour 5 is -1 (0 to 1500)"); }},
    {"CloudCoverNine", [](const fs::path& dir) { return BoxOnWeather(dir, {15, 4, 8, std::string(1, '\x09')}); }, {}, 31,
     [](const fs::path&) { return Told(": cloud cover (octas) on 16.1 hour 5 is 9 (0 to 8)"); }},
    {"WindFourHundred", [](const fs::path& dir) { return BoxOnWeather(dir, {15, 4, 12, BytesOf<int16_t>(4000)}); }, {}, 31,
     [](const fs::path&) { return Told(": wind speed (m/s) on 16.1 hour 5 is 400 (0 to 100)"); }},
    // A file cut short or out of order: named with its fault when it opens, not at the day
    // the run meets (72-byte header, 386-byte days).
    {"WeatherCutInsideDay200", [](const fs::path& dir) { return BoxOnCutWeather(dir, 72 + 386 * 199 + 100); }, {}, 31,
     [](const fs::path& m) { return Told(DamagedWeather(m) + " ends inside day 200"); }},
    {"WeatherEmpty", [](const fs::path& dir) { return BoxOnCutWeather(dir, 0); }, {}, 31,
     [](const fs::path& m) { return Told(DamagedWeather(m) + " holds no hours: it is shorter than a header"); }},
    {"WeatherHeaderOnly", [](const fs::path& dir) { return BoxOnCutWeather(dir, 72); }, {}, 31,
     [](const fs::path& m) { return Told(DamagedWeather(m) + " holds no hours"); }},
    {"WeatherDayTwice", [](const fs::path& dir) { return BoxOnWeather(dir, {-1, 0, 72 + 386, BytesOf<int16_t>(32 + 1)}); },
     {}, 31,
     [](const fs::path&) {
       return Told(" day 2 is dated 1.1, not after 1.1 of the day before: a weather file holds one year, each day once "
                   "and in order");
     }},
    // A file of the name that is there but cannot be opened is refused, not replaced by the
    // Climate folder's file of that name.
    {"WeatherThatCannotBeOpened",
     [](const fs::path& dir) {
       fs::create_symlink("Synthetic.dry", dir / "Synthetic.dry");  // a link to itself
       return WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE, dir / "Synthetic.dry");
     },
     {}, 31,
     [](const fs::path& m) {
       return Told("Weather file " + (m.parent_path() / "Synthetic.dry").string() +
                   " cannot be read: Too many levels of symbolic links");
     }},
    {"PressureBelowAnyStation",
     [](const fs::path& dir) { return BoxOnWeather(dir, {15, 4, 14, BytesOf<int16_t>(100)}); }, {}, 31,
     [](const fs::path&) { return Told(": air pressure (hPa) on 16.1 hour 5 is 100 (300 to 1100)"); }},
    // The project period.
    {"YearBeyondAnyInt", [](const fs::path& dir) { return BoxWithPeriod(dir, "99999999999.1.16", "2001.1.20"); }, {}, 31,
     [](const fs::path&) {
       return Told("ZanProject: StartTime '99999999999.1.16' has the year 99999999999, outside 1900 to 2100");
     }},
    {"BothYearsHuge",
     [](const fs::path& dir) { return BoxWithPeriod(dir, "99999999999.1.16", "99999999999.1.20"); }, {}, 31,
     [](const fs::path&) { return Told("ZanProject: StartTime '99999999999.1.16' has the year 99999999999"); }},
    {"YearZero", [](const fs::path& dir) { return BoxWithPeriod(dir, "0.1.1", "2001.1.2"); }, {}, 31,
     [](const fs::path&) { return Told("ZanProject: StartTime '0.1.1' has the year 0, outside 1900 to 2100"); }},
    {"EndInAnEarlierYear", [](const fs::path& dir) { return BoxWithPeriod(dir, "2002.1.1", "2001.1.2"); }, {}, 31,
     [](const fs::path&) { return Told("ZanProject: EndTime '2001.1.2' lies in a year before StartTime '2002.1.1'"); }},
    {"CenturyAndMore", [](const fs::path& dir) { return BoxWithPeriod(dir, "1950.1.1", "2050.1.2"); }, {}, 31,
     [](const fs::path&) { return Told("ZanProject: StartTime '1950.1.1' to EndTime '2050.1.2' spans more than 100 years"); }},
    // A project of the XML form whose instance number no int holds.
    {"XmlInstanceNumberBeyond64Bits",
     [](const fs::path& dir) {
       WriteText(dir / "box.vexoxml",
                 "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<ZAN2 format=\"1\">\n"
                 "\t<ZAN_PROJECT rid=\"#99999999999999999999\"><id>p</id></ZAN_PROJECT>\n</ZAN2>\n");
       return dir / "box.vexoxml";
     },
     {}, 30,
     [](const fs::path& m) {
       return Told(m.string() + " (3) [ZAN_PROJECT]Instance number out of range #9223372036854775807");
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, DamagedInputs, ::testing::ValuesIn(kDamagedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A glazing whose a0 to a3 are all 0 has no curve of its own: it runs on the standard glazing's
// transmittance, and the run says so naming the glazing.
TEST(OwnDatabase, GlazingWithoutTransmittanceRunsOnTheStandardOneAndSaysSo) {
  const fs::path dir = TestDir();
  const fs::path model =
      ExampleOnDatabase("UPDATE \"glazing_material\" SET \"a0\" = 0, \"a1\" = 0, \"a2\" = 0, \"a3\" = 0 "
                        "WHERE \"made_of\" = 'a02';")(dir);
  const Outcome o = RunCli({"--model", model.string(), "--results", (dir / "r.txt").string()}, dir);
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_TRUE(Contains(o.out, "Glazing 'Double glazing 4-16-4, low-e, argon': a0 to a3 are 0, no solar transmittance "
                              "of its own; the standard glazing's counts (0.76 at normal incidence)"))
      << o.out;
}

// The hourly values of the results table's column `col` (0: year), decimal commas read.
std::vector<double> ResultColumn(const fs::path& results, int col) {
  std::ifstream table(results);
  std::string line;
  std::getline(table, line);  // header
  std::vector<double> values;
  while (std::getline(table, line)) {
    std::replace(line.begin(), line.end(), ',', '.');
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i <= col && std::getline(fields, field, '\t'); ++i) {
    }
    values.push_back(std::strtod(field.c_str(), nullptr));
  }
  return values;
}

// The standard doors in the example's window openings run (a week): a leaf of the whole panel
// leaves the door no glass, not less than none.
TEST(OwnDatabase, StandardDoorsInTheWindowOpeningsRun) {
  for (const std::string door : {"31.20.01", "32.10.01"}) {
    SCOPED_TRACE(door);
    const fs::path dir = TestDir() / door;
    fs::create_directories(dir);
    const fs::path model = ExampleWith({{"'Window, low-e argon, PVC frame','31.10.02'", "'Door','" + door + "'"},
                                        {"'2001.1.1','2001.12.31'", "'2001.1.1','2001.1.7'"}})(dir);
    const Outcome o = RunCli({"--model", model.string(), "--results", (dir / "r.txt").string(), "--database",
                              VEXOCLI_STANDARD_DATABASE, "--quiet"},
                             dir);
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(ResultColumn(dir / "r.txt", 5).size(), 7u * 24u);
  }
}

// Mineral wool given without mass (density and heat capacity 0) is a resistance alone, as
// standard practice gives insulation whose mass does not matter: the box runs, and since the
// wool holds about 3 kJ/(m2 K) of the wall's 200, its room follows the intact box within 0.1 K.
// The run names the massless layer in an info line; the intact box names none.
TEST(OwnDatabase, MasslessInsulationRunsAsTheWallWithItsWool) {
  const fs::path dir = TestDir();
  fs::create_directories(dir / "intact");
  fs::create_directories(dir / "massless");
  const fs::path intact = WriteBoxProject(dir / "intact", "21.10.01", VEXOCLI_STANDARD_DATABASE);
  const fs::path massless = BoxOnDatabase(dir / "massless", "UPDATE \"material\" SET \"density\" = 0 WHERE \"sfb\" = 'm10';"
                                                          "UPDATE \"construction_material\" SET \"cp\" = 0 WHERE \"made_of\" = 'm10';");
  std::vector<double> top[2];
  int i = 0;
  for (const fs::path& model : {intact, massless}) {
    const fs::path results = model.parent_path() / "r.txt";
    const Outcome o = RunCli({"--model", model.string(), "--results", results.string()}, dir);
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(Contains(o.out, "Building element 21.10.01 'Cavity wall, brick, mineral wool, aerated block', layer 3 (m10 'Mineral wool batts', 0.1 m): density 0 kg/m3 and heat capacity 0 "
                                  "J/(kg K) give it no mass; it counts as its resistance and stores no heat"),
              model == massless)
        << o.out;
    EXPECT_FALSE(Contains(o.out, "give it no mass") && model == intact) << o.out;
    top[i++] = ResultColumn(results, 5);
  }
  ASSERT_EQ(top[0].size(), 7u * 24u);
  ASSERT_EQ(top[1].size(), top[0].size());
  double most = 0;
  for (std::size_t h = 0; h < top[0].size(); ++h) most = std::max(most, std::fabs(top[1][h] - top[0][h]));
  EXPECT_LT(most, 0.1);
}

// A weather file whose time zone lies far from its longitude's solar time (12 h at 12.5 E:
// 0.8 h solar, 11.2 h apart) runs with an info line saying so; the intact file tells nothing.
TEST(Weather, AZoneFarFromTheLongitudeRunsWithAnInfoLine) {
  const fs::path dir = TestDir();
  const std::string note = "Time zone 12 h lies 11.2 h from the solar time of longitude 12.5 degrees (0.8 h)";
  for (const bool turned : {true, false}) {
    const fs::path weather = turned ? WeatherWith(dir, {-1, 0, 56, BytesOf(12.0)}) : fs::path(VEXOCLI_SYNTHETIC_WEATHER);
    const fs::path model = WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE, weather,
                                           [](fixtures::Project&, ZanProject* project) { project->EndTime("2001.1.3"); });
    const Outcome o = RunCli({"--model", model.string(), "--results", (dir / "r.txt").string()}, dir);
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(Contains(o.out + o.err, note), turned) << o.out << o.err;
  }
}

// A period into the next year writes every day asked for, each with its own year; a start after
// the end within one year runs round the end of the year, and the run says so.
TEST(ProjectPeriod, AcrossTheYearEndAndRoundIt) {
  const fs::path dir = TestDir();
  const fs::path results = dir / "r.txt";
  const fs::path across = BoxWithPeriod(dir, "2001.12.30", "2002.1.2");
  const Outcome o = RunCli({"--model", across.string(), "--results", results.string()}, dir);
  ASSERT_EQ(o.code, 0) << o.err << o.out;
  std::ifstream in(results);
  std::vector<std::string> rows;
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  ASSERT_EQ(rows.size(), 1u + 4 * 24);
  EXPECT_TRUE(rows[1].starts_with("2001\t12\t30\t1\t")) << rows[1];
  EXPECT_TRUE(rows[48].starts_with("2001\t12\t31\t24\t")) << rows[48];
  EXPECT_TRUE(rows[49].starts_with("2002\t1\t1\t1\t")) << rows[49];
  EXPECT_TRUE(rows.back().starts_with("2002\t1\t2\t24\t")) << rows.back();

  // 31 December back to 2 January: 1 day, then 2 days of the same year.
  const fs::path round = BoxWithPeriod(dir, "2001.12.31", "2001.1.2");
  const Outcome r = RunCli({"--model", round.string(), "--results", results.string()}, dir);
  ASSERT_EQ(r.code, 0) << r.err << r.out;
  EXPECT_TRUE(Contains(r.out, "ZanProject: StartTime '2001.12.31' is after EndTime '2001.1.2' in one year: the run goes "
                              "from the start to the end of the year, then from 1 January to the end date (3 days)\n"))
      << r.out;
  std::ifstream again(results);
  rows.clear();
  for (std::string row; std::getline(again, row);) rows.push_back(row);
  ASSERT_EQ(rows.size(), 1u + 3 * 24);
  EXPECT_TRUE(rows[1].starts_with("2001\t1\t1\t1\t")) << rows[1];
  EXPECT_TRUE(rows.back().starts_with("2001\t12\t31\t24\t")) << rows.back();
}

// Engine messages about an object name it in the log, where no window can point at it.
TEST(RunMessages, EngineMessageNamesTheFace) {
  const fs::path dir = TestDir();
  const fs::path model = WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE, VEXOCLI_SYNTHETIC_WEATHER,
                                         [](fixtures::Project& p, ZanProject*) {
                                           Face* wall = p.rooms[0].walls[1];
                                           wall->Id("North wall");
                                           p.rooms[0].wall_elements[1]->RepresentedBy(nullptr);
                                           wall->RepresentsEnclElem(nullptr);
                                         });
  const Outcome o = RunCli({"--model", model.string(), "--results", (dir / "r.txt").string()}, dir);
  EXPECT_EQ(o.code, 40) << o.err;
  EXPECT_TRUE(Contains(o.out, "No Construction: FACE 'North wall'\n")) << o.out;
  EXPECT_FALSE(fs::exists(dir / "r.txt"));
  EXPECT_FALSE(fs::exists(dir / "box.g97"));
}

// ---- runs and files ---------------------------------------------------------------------------

std::vector<std::string> RunArgs(const fs::path& model, const fs::path& results, const char* options) {
  return {"--model", model.string(), "--results", results.string(), "--options", options, "--quiet"};
}

// A run that fails once the model has loaded leaves the results file of an earlier run empty,
// so no table passes for its own; a write-protected results file is refused and kept, also
// when an administrator runs the runner.
TEST(ModelProtection, AFailedRunLeavesNoEarlierTable) {
  const fs::path dir = TestDir();
  const fs::path good = WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE);
  const fs::path results = dir / "r.txt";
  ASSERT_EQ(RunCli(RunArgs(good, results, "1"), dir).code, 0);
  ASSERT_GT(fs::file_size(results), 100u);
  const std::string table = ReadText(results);
  const struct {
    const char* what;
    std::function<fs::path()> model;
    int code;
  } cases[] = {
      {"database refused", [&] { return WriteBoxProject(dir, "21.10.01", dir / "gone" / "Own.zandb"); }, 31},
      {"run failed", [&] {
         return WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE, VEXOCLI_SYNTHETIC_WEATHER,
                                [](fixtures::Project& p, ZanProject*) { p.rooms[0].walls[1]->Id("North wall");
                                                                        p.rooms[0].wall_elements[1]->RepresentedBy(nullptr);
                                                                        p.rooms[0].walls[1]->RepresentsEnclElem(nullptr); });
       }, 40},
  };
  for (const auto& c : cases) {
    WriteText(results, table);
    const Outcome o = RunCli(RunArgs(c.model(), results, "1"), dir);
    EXPECT_EQ(o.code, c.code) << c.what << ": " << o.err;
    EXPECT_TRUE(fs::exists(results)) << c.what;
    EXPECT_EQ(ReadText(results), "") << c.what;
  }
  WriteText(results, table);
  fs::permissions(results, fs::perms(0444));
  const Outcome o = RunCli(RunArgs(good, results, "1"), dir);
  EXPECT_EQ(o.code, 50);
  EXPECT_EQ(o.err, "ERROR 50 Cannot open --results path for writing: " + results.string() + ": Permission denied\n");
  EXPECT_EQ(ReadText(results), table);
  EXPECT_EQ(fs::status(results).permissions(), fs::perms(0444));
}

// Two runs of one project with different options at the same time: each table is the one the
// same run makes alone, or the later run is refused naming the engine files another run holds.
TEST(RunsAndFiles, TwoRunsOfOneProjectNeverSwapResults) {
  const fs::path dir = TestDir();
  const fs::path model = WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE);
  const char* options[2] = {"1", "17"};
  std::string alone[2];
  for (int i = 0; i < 2; ++i) {
    const fs::path r = dir / ("alone" + std::to_string(i) + ".txt");
    const Outcome o = RunCli(RunArgs(model, r, options[i]), dir);
    ASSERT_EQ(o.code, 0) << o.err;
    alone[i] = ReadText(r);
  }
  ASSERT_NE(alone[0], alone[1]) << "the two option words must give different tables";

  for (int trial = 0; trial < 3; ++trial) {
    Outcome both[2];
    std::vector<std::thread> runs;
    for (int i = 0; i < 2; ++i) {
      const fs::path out = dir / ("out" + std::to_string(i));
      fs::create_directories(out);
      runs.emplace_back([&, i, out] { both[i] = RunCli(RunArgs(model, dir / ("both" + std::to_string(i) + ".txt"), options[i]), out); });
    }
    for (std::thread& t : runs) t.join();
    for (int i = 0; i < 2; ++i) {
      const fs::path r = dir / ("both" + std::to_string(i) + ".txt");
      if (both[i].code == 0) {
        EXPECT_EQ(ReadText(r), alone[i]) << "run " << i << " of trial " << trial;
      } else {
        EXPECT_EQ(both[i].code, 40) << both[i].err;
        EXPECT_TRUE(Contains(both[i].err, "Another run of this project is in progress: its result files " +
                                              (dir / "box").string() + ".g97/.s97 are in use"))
            << both[i].err;
        EXPECT_FALSE(fs::exists(r));
      }
      fs::remove(r);
    }
    EXPECT_FALSE(both[0].code != 0 && both[1].code != 0) << "one of two runs always gets the files";
  }
  EXPECT_FALSE(fs::exists(dir / "box.g97.lock"));
}

std::string Checksum(const fs::path& p) {
  const std::string text = ReadText(p);
  return std::to_string(text.size()) + ":" + std::to_string(std::hash<std::string>{}(text));
}

// No output of a run may be one of its inputs, nor another output: the run is refused and
// every input keeps its bytes.
TEST(RunsAndFiles, OutputsThatAreInputsAreRefused) {
  const fs::path dir = TestDir();
  const fs::path database = dir / "own.zandb", weather = dir / "Own.dxy";
  fs::copy_file(VEXOCLI_STANDARD_DATABASE, database);
  fs::copy_file(VEXOCLI_SYNTHETIC_WEATHER, weather);
  const fs::path model = WriteBoxProject(dir, "21.10.01", database, weather);
  fs::copy_file(model, dir / "copy.g97");
  fs::create_symlink(database, dir / "db-link.txt");
  const fs::path results = dir / "r.txt";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {"results are the database", {"--model", model.string(), "--results", database.string()}, "--results file"},
      {"results link to the database", {"--model", model.string(), "--results", (dir / "db-link.txt").string()}, "the database"},
      {"log is the database", {"--model", model.string(), "--results", results.string(), "--log", database.string()}, "--log file"},
      {"results are the weather", {"--model", model.string(), "--results", weather.string()}, "the weather file"},
      {"log is the weather", {"--model", model.string(), "--results", results.string(), "--log", weather.string()}, "the weather file"},
      {"model is an engine file", {"--model", (dir / "copy.g97").string(), "--results", results.string()}, "the model"},
  };
  const std::string before[] = {Checksum(model), Checksum(database), Checksum(weather), Checksum(dir / "copy.g97")};
  for (const Case& c : cases) {
    const Outcome o = RunCli(c.args, dir);
    EXPECT_EQ(o.code, 10) << c.what << "\n" << o.err;
    EXPECT_TRUE(Contains(o.err, "is the same file as")) << c.what << "\n" << o.err;
    EXPECT_TRUE(Contains(o.err, c.error)) << c.what << "\n" << o.err;
    const std::string after[] = {Checksum(model), Checksum(database), Checksum(weather), Checksum(dir / "copy.g97")};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i], before[i]) << c.what << " changed input " << i;
    EXPECT_FALSE(fs::exists(results)) << c.what;
    EXPECT_FALSE(fs::exists(dir / "box.s97")) << c.what;
  }
  // And the same project runs when its outputs are its own.
  const Outcome ok = RunCli({"--model", model.string(), "--results", results.string(), "--log", (dir / "run.log").string()}, dir);
  EXPECT_EQ(ok.code, 0) << ok.err << ReadText(dir / "run.log");
  EXPECT_EQ(Checksum(database), before[1]);
}

// Outputs that cannot be written stop the run before the simulation, naming the file; a run
// that fails leaves neither a results file nor engine files behind.
TEST(RunsAndFiles, OutputsAreCheckedBeforeTheRun) {
  const fs::path dir = TestDir();
  const fs::path model = WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE);
  const std::string longName = std::string(252, 'r') + ".txt";  // 256 characters: longer than a file name may be
  const Outcome tooLong = RunCli({"--model", model.string(), "--results", (dir / longName).string()}, dir);
  EXPECT_EQ(tooLong.code, 50) << tooLong.err;
  EXPECT_TRUE(Contains(tooLong.err, "Cannot open --results path for writing: " + (dir / longName).string() + ": File name too long"))
      << tooLong.err;
  EXPECT_FALSE(Contains(tooLong.out, "Calculating time steps")) << "refused before the simulation";

  fs::create_directory(dir / "r.txt");
  const Outcome folder = RunCli({"--model", model.string(), "--results", (dir / "r.txt").string()}, dir);
  EXPECT_EQ(folder.code, 50);
  EXPECT_TRUE(Contains(folder.err, (dir / "r.txt").string() + ": it is a folder")) << folder.err;

  // A glazing whose transmittance no glass has, in a database of one's own.
  const fs::path database = dir / "bad-glass.zandb";
  fs::copy_file(VEXOCLI_STANDARD_DATABASE, database);
  {
    plat::db::Database db;
    ASSERT_TRUE(db.Open(database));
    ASSERT_TRUE(db.Exec("UPDATE \"glazing_material\" SET \"diffuse_transm\" = 5"));
  }
  fs::remove(dir / "r.txt");
  const fs::path glazed = dir / "glazed";
  fs::create_directory(glazed);
  const fs::path example = CopyExample(glazed);
  const Outcome glass =
      RunCli({"--model", example.string(), "--results", (dir / "r.txt").string(), "--database", database.string()}, dir);
  EXPECT_EQ(glass.code, 31) << glass.err << glass.out;
  EXPECT_TRUE(Contains(glass.out, "[diffuse_transm] of [glazing_material] row '")) << glass.out;
  EXPECT_TRUE(Contains(glass.out, "is 5 (0 to 1)")) << glass.out;
  EXPECT_FALSE(fs::exists(dir / "r.txt"));

  // A full disk while the engine writes: the run fails and its half-written files go.
  const Outcome full = RunCliOnAFullDisk({"--model", model.string(), "--results", (dir / "r.txt").string()}, dir);
  EXPECT_NE(full.code, 0) << full.out;
  EXPECT_FALSE(fs::exists(dir / "box.g97"));
  EXPECT_FALSE(fs::exists(dir / "box.s97"));
  EXPECT_FALSE(fs::exists(dir / "r.txt"));
}

// ---- every failure says why, on the error line -------------------------------------------

struct ReasonCase {
  const char* name;
  std::function<void(fixtures::Project&, ZanProject*)> change;
  int grid;
  const char* error;  // the whole error line
  std::function<void(std::string&)> edit = {};  // of the file's text, after it is written
  int code = 40;  // 31: the project is not ready, found before the run
};

void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.name; }

class FailureReasons : public ::testing::TestWithParam<ReasonCase> {};

// The engine's reason is on the error line of a quiet run, and nothing of the run stays.
TEST_P(FailureReasons, ErrorLineCarriesTheReason) {
  const ReasonCase& c = GetParam();
  const fs::path dir = TestDir();
  const fs::path model = WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE, VEXOCLI_SYNTHETIC_WEATHER, c.change, c.grid);
  if (c.edit) {
    std::string text = ReadText(model);
    c.edit(text);
    WriteText(model, text);
  }
  const Outcome o = RunCli({"--model", model.string(), "--results", (dir / "r.txt").string(), "--quiet"}, dir);
  EXPECT_EQ(o.code, c.code);
  EXPECT_EQ(o.err, std::string(c.error) + "\n");
  EXPECT_EQ(o.out, "");
  for (const char* left : {"r.txt", "box.g97", "box.s97", "box.g97.lock"}) EXPECT_FALSE(fs::exists(dir / left)) << left;
}

const ReasonCase kReasonCases[] = {
    {"FaceWithoutConstruction",
     [](fixtures::Project& p, ZanProject*) {
       p.rooms[0].walls[1]->Id("North wall");
       p.rooms[0].wall_elements[1]->RepresentedBy(nullptr);
       p.rooms[0].walls[1]->RepresentsEnclElem(nullptr);
     },
     0, "ERROR 40 Simulation failed: No Construction: FACE 'North wall'"},
    // Two buildings and neither is the current one.
    {"NoCurrentBuilding",
     [](fixtures::Project& p, ZanProject*) {
       p.building->Current(0);
       new Building(p.building->Model());
     },
     0, "ERROR 40 Simulation failed: No Current Building selected for simulation"},
    {"ZoneWithoutRooms", [](fixtures::Project& p, ZanProject*) { p.zones[0]->ComposedOf()->Clear(); }, 0,
     "ERROR 31 Model is incomplete (database import, weather file, or simulation parameters): Thermal zone 'Room' has "
     "no rooms: drag its rooms onto it in the model tree",
     {}, 31},
    // 12 outdoor values, 83 per zone, 196 zones, and at least 25 per face (2 nodes and 23):
    // 196 floors, 196 roofs, 2 x 15 x 14 walls.
    {"TooManyLogParameters", {}, 14,
     "ERROR 40 Simulation failed: The hourly log would hold at least 36580 parameters (outdoor 12, zones 16268, "
     "constructions 20300, windoors 0); its limit is 32767. Clear categories under Save in Log on the simulation's "
     "Options page of the main program (VexoCLI and VexoBatch log every category), or simulate fewer zones, "
     "constructions or windoors"},
    // 400 zones: each count as it is, also one above the limit (83 x 400 = 33200), and 400
    // floors, 400 roofs and 2 x 21 x 20 walls of at least 25.
    {"FarTooManyLogParameters", {}, 20,
     "ERROR 40 Simulation failed: The hourly log would hold at least 74212 parameters (outdoor 12, zones 33200, "
     "constructions 41000, windoors 0); its limit is 32767. Clear categories under Save in Log on the simulation's "
     "Options page of the main program (VexoCLI and VexoBatch log every category), or simulate fewer zones, "
     "constructions or windoors"},
    {"NegativeHeatingCapacity",
     [](fixtures::Project& p, ZanProject*) {
       STEPmodel* m = p.building->Model();
       auto* heater = new Heating(m);
       heater->Id("Heater");
       heater->MaxPower(-2);
       auto* control = new HeatingCtrl(m);
       control->Id("Control");
       control->SetPoint(20);
       control->TeMin(20);
       control->DesignTemp(-20);
       fixtures::AddSystem(m, p.zones[0], "Heating", HeatSys, heater, control, fixtures::AlwaysTime(m));
     },
     0, "ERROR 40 Simulation failed: Value out of range: heating capacity (max_power) -2 (0 or more): SYSTEM 'Heating'"},
    // The corner at the origin, the floor's first, moved to x = 1E308 in the file.
    {"FarVertex", [](fixtures::Project& p, ZanProject*) { p.rooms[0].floor->Id("Floor"); }, 0,
     "ERROR 40 Simulation failed: Vertex out of range: (1e+308, 0, 0) m, beyond 1e+06 m of the origin: FACE 'Floor'",
     [](std::string& text) {
       const auto at = text.find(",0,0,0);");
       ASSERT_NE(at, std::string::npos);
       ASSERT_NE(text.rfind("VECTOR3D(", at), std::string::npos);
       text.replace(at, 8, ",1E308,0,0);");
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, FailureReasons, ::testing::ValuesIn(kReasonCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A full disk while the engine writes its files, and a --log on a full disk: each says so.
TEST(FailureReasons, FullDisks) {
  const fs::path dir = TestDir();
  const fs::path model = WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE);
  const Outcome full =
      RunCliOnAFullDisk({"--model", model.string(), "--results", (dir / "r.txt").string(), "--quiet"}, dir);
  EXPECT_EQ(full.code, 40);
  EXPECT_EQ(full.err, "ERROR 40 Simulation failed: Can't save log. Disk full?\n");

}

// A --log or --results on a full disk (a small file system of its own, filled up, which still
// takes new empty files): each says why; a --log exits as one that cannot be opened and leaves
// no empty log, a results table that cannot be written at the end leaves none.
TEST(FailureReasons, OutputsOnAFullDisk) {
  const fs::path dir = TestDir();
  const fs::path model = WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE);
  const fs::path disk = dir / "disk";
  fs::create_directory(disk);
  // Mounted in a namespace of the run's own; a machine that allows none skips the test.
  if (RunProgram("/usr/bin/unshare", {"-Urm", "true"}, dir).code != 0) GTEST_SKIP() << "no mount namespace";
  const std::string script = "mount -t tmpfs -o size=64k tmpfs \"$0\" || exit 99; cat /dev/zero > \"$0/fill\" 2>/dev/null; "
                             "\"$1\" --model \"$2\" --results \"$3\" --log \"$4\"; code=$?; ls -A \"$0\" >&2; exit $code";
  struct Case {
    fs::path results, log;
    int code;
    std::string error;
  } cases[] = {
      {dir / "r.txt", disk / "run.log", 10, "ERROR 10 Cannot write --log file " + (disk / "run.log").string() + ": No space left on device"},
      {disk / "r.txt", dir / "run.log", 50, "ERROR 50 Cannot write --results file " + (disk / "r.txt").string() + ": No space left on device"},
  };
  for (const Case& c : cases) {
    const Outcome o = RunProgram("/usr/bin/unshare", {"-Urm", "/bin/sh", "-c", script, disk.string(), VEXOCLI_PROGRAM,
                                                      model.string(), c.results.string(), c.log.string()}, dir);
    EXPECT_EQ(o.code, c.code);
    EXPECT_EQ(o.err, c.error + "\nfill\n");
  }
}

// What cannot be opened or found is named with its reason.
TEST(FailureReasons, PathsAreNamed) {
  const fs::path dir = TestDir();
  const fs::path model = WriteBoxProject(dir, "21.10.01", dir / "gone" / "Own.zandb");
  const Outcome db = RunCli({"--model", model.string(), "--results", (dir / "r.txt").string(), "--quiet"}, dir);
  EXPECT_EQ(db.code, 31);
  EXPECT_EQ(db.err, "ERROR 31 Model is incomplete (database import, weather file, or simulation parameters): Database not found: " +
                        (dir / "gone" / "Own.zandb").string() +
                        " (tried the model's stored path, the model's own folder, and --database if given)\n");
  const Outcome log = RunCli({"--model", model.string(), "--results", (dir / "r.txt").string(), "--log",
                              (dir / "gone" / "run.log").string()}, dir);
  EXPECT_EQ(log.code, 10);
  EXPECT_EQ(log.err, "ERROR 10 Cannot open --log path for writing: " + (dir / "gone" / "run.log").string() +
                         ": No such file or directory\n");
}

// ---- --resave and outputs named as engine files ----------------------------------------------

TEST(Resave, WritesExactlyThePathAndNeverAnInput) {
  const fs::path dir = TestDir();
  const fs::path database = dir / "Own.zandb", weather = dir / "Own.dxy";
  fs::copy_file(VEXOCLI_STANDARD_DATABASE, database);
  fs::copy_file(VEXOCLI_SYNTHETIC_WEATHER, weather);
  const fs::path model = WriteBoxProject(dir, "21.10.01", database, weather);
  fs::create_directory(dir / "folder");
  const std::string before[] = {Checksum(model), Checksum(database), Checksum(weather)};
  struct Case {
    std::string resave;
    int code;
    std::string error;
  } cases[] = {
      {database.string(), 10, "ERROR 10 --resave file " + database.string() + " is the same file as the database; refused so that it is kept"},
      {weather.string(), 10, "ERROR 10 --resave file " + weather.string() + " is the same file as the weather file; refused so that it is kept"},
      {model.string(), 10, "ERROR 10 --resave file " + model.string() + " is the same file as the model; refused so that it is kept"},
      {(dir / "folder").string(), 50, "ERROR 50 Cannot write --resave model " + (dir / "folder").string() + ": it is a folder"},
      {(dir / "other.g97").string(), 10, "ERROR 10 --resave file " + (dir / "other.g97").string() +
                                              " is named as a run's engine file (.g97, .s97 or .g97.lock); refused so that no run loses its files"},
  };
  for (const Case& c : cases) {
    const Outcome o = RunCli({"--model", model.string(), "--resave", c.resave}, dir);
    EXPECT_EQ(o.code, c.code) << c.resave;
    EXPECT_EQ(o.err, c.error + "\n") << c.resave;
    const std::string after[] = {Checksum(model), Checksum(database), Checksum(weather)};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(after[i], before[i]) << c.resave << " changed input " << i;
  }
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
  EXPECT_FALSE(fs::exists(dir / "folder.stp"));

  // A name without extension is the file written, and the run says where it went.
  const fs::path plain = dir / "Resaved";
  const Outcome o = RunCli({"--model", model.string(), "--resave", plain.string()}, dir);
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, "Model resaved to " + plain.string() + "\n");
  EXPECT_FALSE(fs::exists(dir / "Resaved.stp"));
  // Read back under the name it was written under.
  ZanTotalModel back;
  back.Name(plain.c_str());
  EXPECT_EQ(back.Read(true), 0);
  EXPECT_NE(back.FindFirst(ZanProject::kType), nullptr);
}

// A run of the project those names belong to would remove or lock the file: refused before
// anything is read or written.
TEST(RunsAndFiles, OutputsNamedAsEngineFilesAreRefused) {
  const fs::path dir = TestDir();
  const fs::path model = WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE);
  const std::string results = (dir / "r.txt").string();
  const std::string tail = " is named as a run's engine file (.g97, .s97 or .g97.lock); refused so that no run loses its files\n";
  struct Case {
    std::vector<std::string> extra;
    std::string error;
  } cases[] = {
      {{"--results", (dir / "office.g97").string()}, "ERROR 10 --results file " + (dir / "office.g97").string() + tail},
      {{"--results", (dir / "office.g97.lock").string()}, "ERROR 10 --results file " + (dir / "office.g97.lock").string() + tail},
      {{"--results", results, "--log", (dir / "office.s97").string()}, "ERROR 10 --log file " + (dir / "office.s97").string() + tail},
      // The project's own engine file as its log.
      {{"--results", results, "--log", (dir / "box.s97").string()}, "ERROR 10 --log file " + (dir / "box.s97").string() + tail},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--model", model.string()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Outcome o = RunCli(args, dir);
    EXPECT_EQ(o.code, 10);
    EXPECT_EQ(o.err, c.error);
    for (const char* name : {"office.g97", "office.g97.lock", "office.s97", "r.txt", "box.g97", "box.s97"}) EXPECT_FALSE(fs::exists(dir / name)) << name;
  }
}

// ---- interrupted runs ------------------------------------------------------------------------

// SIGINT and SIGTERM in the middle of a year: the run's engine files, its lock and its results
// temp file go, and the exit code says which signal ended it.
TEST(Interrupted, SignalsRemoveTheRunsUnfinishedFiles) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const fs::path dir = TestDir() / std::to_string(signal);
    fs::create_directories(dir);
    const fs::path model = CopyExample(dir);
    std::vector<std::string> args{VEXOCLI_PROGRAM, "--model", model.string(), "--results", (dir / "r.txt").string(),
                                  "--database", VEXOCLI_STANDARD_DATABASE, "--quiet"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const fs::path errFile = dir / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, VEXOCLI_PROGRAM, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Days of the year are being written once the log has grown past its header.
    std::error_code ec;
    for (int i = 0; i < 600 && !(fs::file_size(dir / "office.g97", ec) > 4 * 1024 * 1024 && !ec); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(dir / "office.g97"));
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    EXPECT_EQ(ReadText(errFile), std::string("ERROR ") + std::to_string(128 + signal) + " Interrupted by " +
                                     (signal == SIGINT ? "SIGINT" : "SIGTERM") + "; the run's unfinished files are removed\n");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"office.zan", "stderr.txt"}));
  }
}

// ---- outputs through links and onto streams --------------------------------------------------

// A results table or a resaved model named by a link lands in the file the link leads to (also
// through a second link, or where a dangling link points); the link stays a link. The process's
// standard output takes the table itself; another device is refused.
TEST(LinksAndStreams, OutputsAreWrittenThroughLinks) {
  const fs::path dir = TestDir();
  const fs::path model = WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE);
  const fs::path plain = dir / "plain.txt";
  ASSERT_EQ(RunCli(RunArgs(model, plain, "1"), dir).code, 0);
  const std::string table = ReadText(plain);
  ASSERT_NE(table.find('\n'), std::string::npos);
  struct Link {
    const char* what;
    std::function<void(const fs::path&)> make;  // makes "out" and what it leads to
    const char* file;                            // the file that receives the output
  } links[] = {
      {"link", [](const fs::path& d) { fs::create_directory(d / "report"); WriteText(d / "report/energy.txt", "old\n");
                                       fs::create_symlink("report/energy.txt", d / "out"); }, "report/energy.txt"},
      {"link to a link", [](const fs::path& d) { WriteText(d / "energy.txt", "old\n"); fs::create_symlink(d / "energy.txt", d / "mid");
                                                 fs::create_symlink("mid", d / "out"); }, "energy.txt"},
      {"dangling link", [](const fs::path& d) { fs::create_symlink("new.txt", d / "out"); }, "new.txt"},
      // cur -> store/2024, whose now.txt -> ../latest.txt: store/latest.txt on disk, while the
      // text cur/../latest.txt names the latest.txt beside cur.
      {"link in a linked folder", [](const fs::path& d) { fs::create_directories(d / "store/2024"); WriteText(d / "store/latest.txt", "old\n");
                                                          fs::create_symlink("../latest.txt", d / "store/2024/now.txt");
                                                          fs::create_symlink("store/2024", d / "cur"); WriteText(d / "latest.txt", "PRECIOUS\n");
                                                          fs::create_symlink("cur/now.txt", d / "out"); }, "store/latest.txt"},
  };
  int n = 0;
  for (const char* option : {"--results", "--resave"})
    for (const Link& l : links) {
      SCOPED_TRACE(std::string(option) + ", " + l.what);
      const fs::path sub = dir / std::to_string(n++);
      fs::create_directories(sub);
      l.make(sub);
      const bool existed = fs::exists(sub / l.file);
      if (existed) fs::permissions(sub / l.file, fs::perms(0604));
      const bool results = std::string(option) == "--results";
      const Outcome o = RunCli(results ? RunArgs(model, sub / "out", "1")
                                       : std::vector<std::string>{"--model", model.string(), "--resave", (sub / "out").string()},
                               sub);
      ASSERT_EQ(o.code, 0) << o.err;
      EXPECT_TRUE(fs::is_symlink(sub / "out"));
      if (existed) {
        EXPECT_EQ(fs::status(sub / l.file).permissions(), fs::perms(0604));
      }
      if (results) {
        EXPECT_EQ(ReadText(sub / l.file), table);
      } else {
        ZanTotalModel back;
        back.Name((sub / "out").c_str());
        EXPECT_EQ(back.Read(true), 0);
        EXPECT_NE(back.FindFirst(ZanProject::kType), nullptr);
        EXPECT_TRUE(ReadText(sub / l.file).starts_with("ISO-10303-21;"));
      }
      if (fs::exists(sub / "latest.txt")) {
        EXPECT_EQ(ReadText(sub / "latest.txt"), "PRECIOUS\n");
      }
    }

  // Standard output: the table alone with --quiet, and the system's name for it stays a link.
  const Outcome out = RunCli(RunArgs(model, "/dev/stdout", "1"), dir);
  EXPECT_EQ(out.code, 0) << out.err;
  EXPECT_EQ(out.out, table);
  const Outcome resaved = RunCli({"--model", model.string(), "--resave", "/dev/stdout", "--quiet"}, dir);
  EXPECT_EQ(resaved.code, 0) << resaved.err;
  EXPECT_TRUE(resaved.out.starts_with("ISO-10303-21;")) << resaved.out.substr(0, 80);
  EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
  const Outcome device = RunCli(RunArgs(model, "/dev/full", "1"), dir);
  EXPECT_EQ(device.code, 50);
  EXPECT_EQ(device.err, "ERROR 50 Cannot open --results path for writing: /dev/full: it is not a regular file\n");
}

// A model resaved under a plain name is read under that name.
TEST(ModelFile, ReadUnderThePlainNameItWasWrittenUnder) {
  const fs::path dir = TestDir();
  const fs::path model = WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE);
  ASSERT_EQ(RunCli({"--model", model.string(), "--resave", (dir / "copyname").string()}, dir).code, 0);
  const Outcome o = RunCli(RunArgs(dir / "copyname", dir / "r.txt", "1"), dir);
  EXPECT_EQ(o.code, 0) << o.err;
  ASSERT_EQ(RunCli(RunArgs(model, dir / "plain.txt", "1"), dir).code, 0);
  EXPECT_EQ(ReadText(dir / "r.txt"), ReadText(dir / "plain.txt"));
}

// ---- nothing hangs, long names -----------------------------------------------------------------

// A --log that is a FIFO or a device is refused at once with the code of a --log that cannot be
// opened, whatever the run.
TEST(LogFile, SpecialFilesAreRefusedWithTheLogCode) {
  const fs::path dir = TestDir();
  const fs::path model = WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE);
  ASSERT_EQ(::mkfifo((dir / "fifo.log").c_str(), 0600), 0);
  for (const std::string& log : {(dir / "fifo.log").string(), std::string("/dev/full")}) {
    const auto started = std::chrono::steady_clock::now();
    const Outcome o = RunCli({"--model", model.string(), "--results", (dir / "r.txt").string(), "--log", log}, dir);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << log;
    EXPECT_EQ(o.code, 10) << log;
    EXPECT_EQ(o.err, "ERROR 10 Cannot open --log path for writing: " + log + ": it is not a regular file\n");
    EXPECT_FALSE(fs::exists(dir / "r.txt"));
  }
  EXPECT_TRUE(fs::is_fifo(dir / "fifo.log"));
}

// Names as long as a file name may be: a results table of 250 characters, a model of 254 whose
// lock would be longer than that.
TEST(LongNames, RunAndWriteTheirFiles) {
  const fs::path dir = TestDir();
  const fs::path box = WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE);
  ASSERT_EQ(RunCli(RunArgs(box, dir / "plain.txt", "1"), dir).code, 0);
  const fs::path results = dir / (std::string(246, 'r') + ".txt");
  const Outcome r = RunCli(RunArgs(box, results, "1"), dir);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadText(results), ReadText(dir / "plain.txt"));

  const fs::path model = dir / (std::string(250, 'm') + ".zan");
  fs::copy_file(box, model);
  const Outcome m = RunCli(RunArgs(model, dir / "long.txt", "1"), dir);
  EXPECT_EQ(m.code, 0) << m.err;
  EXPECT_EQ(ReadText(dir / "long.txt"), ReadText(dir / "plain.txt"));
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_FALSE(e.path().string().ends_with(".lock")) << e.path();
}

// An interrupt as soon as the log is there: the log says the run was interrupted.
TEST(Interrupted, EarlyInterruptIsInTheLog) {
  const fs::path dir = TestDir();
  const fs::path model = CopyExample(dir);
  const fs::path log = dir / "run.log";
  std::vector<std::string> args{VEXOCLI_PROGRAM, "--model", model.string(), "--results", (dir / "r.txt").string(),
                                "--database", VEXOCLI_STANDARD_DATABASE, "--log", log.string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, (dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, VEXOCLI_PROGRAM, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  for (int i = 0; i < 2000 && !fs::exists(log); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ::kill(pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 130);
  const std::string line = "ERROR 130 Interrupted by SIGINT; the run's unfinished files are removed\n";
  EXPECT_EQ(ReadText(dir / "stderr.txt"), line);
  EXPECT_TRUE(ReadText(log).ends_with(line)) << ReadText(log);
}

// ---- the program's standard database ------------------------------------------------------------

// A project that names the program's standard database by its file name, with no copy of it
// where it points or beside it, runs on the program's own, and says so; any other database
// that is missing still stops the run (FailureReasons.PathsAreNamed).
TEST(OwnDatabase, MissingStandardDatabaseIsTheProgramsOwn) {
  const fs::path dir = TestDir();
  const fs::path recorded = dir / "gone" / "Standard.zandb";
  const fs::path model = WriteBoxProject(dir, "21.10.01", recorded);
  const Outcome o = RunCli({"--model", model.string(), "--results", (dir / "r.txt").string(), "--options", "1"}, dir);
  ASSERT_EQ(o.code, 0) << o.err;
  const std::string prefix = "Database recorded in the model was not found at '" + recorded.string() +
                             "'; using the program's standard database '";
  const std::size_t at = o.out.find(prefix);
  ASSERT_NE(at, std::string::npos) << o.out;
  const std::size_t from = at + prefix.size();
  const std::string used = o.out.substr(from, o.out.find("'\n", from) - from);
  EXPECT_TRUE(fs::equivalent(used, VEXOCLI_STANDARD_DATABASE)) << used;
  // The same project on the standard database named in full gives the same table.
  const fs::path plain = WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE);
  ASSERT_EQ(RunCli(RunArgs(plain, dir / "plain.txt", "1"), dir).code, 0);
  EXPECT_EQ(ReadText(dir / "r.txt"), ReadText(dir / "plain.txt"));
}

// A weather file not where the project names it runs on the Climate folder's file of that
// name, and an info line names both; a weather file found where named says nothing of it.
TEST(OwnWeather, ClimateFoldersWeatherIsNamed) {
  const fs::path dir = TestDir();
  const fs::path recorded = dir / "gone" / "Synthetic.dry";
  const fs::path model = WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE, recorded);
  const Outcome o = RunCli({"--model", model.string(), "--results", (dir / "r.txt").string(), "--options", "1"}, dir);
  ASSERT_EQ(o.code, 0) << o.err;
  const std::string prefix = "Weather file recorded in the model was not found at '" + recorded.string() +
                             "'; using the program's weather file '";
  const std::size_t at = o.out.find(prefix);
  ASSERT_NE(at, std::string::npos) << o.out;
  const std::size_t from = at + prefix.size();
  const std::string used = o.out.substr(from, o.out.find("'\n", from) - from);
  EXPECT_TRUE(fs::equivalent(used, VEXOCLI_SYNTHETIC_WEATHER)) << used;
  const fs::path plain = WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE, VEXOCLI_SYNTHETIC_WEATHER);
  const Outcome named =
      RunCli({"--model", plain.string(), "--results", (dir / "plain.txt").string(), "--options", "1"}, dir);
  ASSERT_EQ(named.code, 0) << named.err;
  EXPECT_FALSE(Contains(named.out, "program's weather file")) << named.out;
  EXPECT_EQ(ReadText(dir / "r.txt"), ReadText(dir / "plain.txt"));
}

}  // namespace

namespace {

// ---- output parameters that name nothing ---------------------------------------------------

// The box with its list "Temperatures" holding `names` (Windows-1252).
fs::path BoxWithOutputs(const fs::path& dir, const std::vector<std::string>& names) {
  return WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE, VEXOCLI_SYNTHETIC_WEATHER,
                         [&](fixtures::Project& p, ZanProject*) {
                           auto* list = static_cast<Params*>(p.building->Model()->FindFirst(Params::kType));
                           list->param->Clear();
                           for (const std::string& n : names) list->param->Append(n.c_str());
                         });
}

// A renamed zone, a mistyped parameter and a face output named by its zone: each is said, with
// its list, on the info lines and in the log; the table keeps the columns that name something.
TEST(Outputs, NamesThatMatchNothingAreWarnedAndLeftOut) {
  const fs::path dir = TestDir();
  const fs::path model =
      BoxWithOutputs(dir, {"Top(Room)\xB0" "C", "qHeatng(Room)kW", "Top(Room 9)\xB0" "C", "SurfTmp1(Room)\xB0" "C"});
  const fs::path results = dir / "r.txt", log = dir / "run.log";
  const Outcome o = RunCli({"--model", model.string(), "--results", results.string(), "--log", log.string()}, dir);
  ASSERT_EQ(o.code, 0) << o.err;
  const std::string info = ReadText(log);
  for (const char* name : {"qHeatng(Room)kW", "Top(Room 9)\xC2\xB0" "C", "SurfTmp1(Room)\xC2\xB0" "C"})
    EXPECT_TRUE(Contains(info, std::string("Output parameter '") + name + "' of the list 'Temperatures' matches no output"))
        << name << "\n" << info;
  EXPECT_FALSE(Contains(info, "'Top(Room)\xC2\xB0" "C' of the list")) << info;
  std::ifstream in(results);
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(std::count(header.begin(), header.end(), '\t'), 4) << header;
  EXPECT_TRUE(header.starts_with("Year\tMonth\tDay\tHour\tTop(Room)")) << header;
}

// A column the table lacks is said on the error channel, --quiet or not; a name that reads
// another project's log is one of them (the table takes this run's log only).
TEST(Outputs, NamesThatMatchNothingAreSaidEvenWhenQuiet) {
  const fs::path dir = TestDir();
  const fs::path model = BoxWithOutputs(dir, {"Top(Room)\xB0" "C", "Top(Room 9)\xB0" "C", "other@Top(Room)\xB0" "C"});
  const Outcome o = RunCli({"--model", model.string(), "--results", (dir / "r.txt").string(), "--quiet"}, dir);
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_TRUE(Contains(o.err, "WARNING Output parameter 'Top(Room 9)\xC2\xB0" "C' of the list 'Temperatures' matches "
                              "no output of this run"))
      << o.err;
  EXPECT_TRUE(Contains(o.err, "WARNING Output parameter 'other@Top(Room)\xC2\xB0" "C' of the list 'Temperatures' names "
                              "the log of another project, which VexoCLI does not read; it is left out\n"))
      << o.err;
  EXPECT_FALSE(Contains(o.err, "'Top(Room)\xC2\xB0" "C' of the list")) << o.err;
  std::ifstream in(dir / "r.txt");
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(std::count(header.begin(), header.end(), '\t'), 4) << header;
  EXPECT_TRUE(header.starts_with("Year\tMonth\tDay\tHour\tTop(Room)")) << header;
}

// A list of which nothing matches is the project's fault: exit 31 naming the list and its
// names, before the period is run, and no table of dates only.
TEST(Outputs, AListThatMatchesNothingIsRefused) {
  const fs::path dir = TestDir();
  const fs::path model = BoxWithOutputs(dir, {"Top(Room 9)\xB0" "C", "SurfTmp1(Room)\xB0" "C"});
  const Outcome o = RunCli({"--model", model.string(), "--results", (dir / "r.txt").string(), "--quiet"}, dir);
  EXPECT_EQ(o.code, 31);
  // Each name's own line comes first, --quiet or not.
  const char* lead = "WARNING Output parameter '";
  const char* tail = "' of the list 'Temperatures' matches no output of this run (no such parameter of a zone, face "
                     "or window, or another unit); it is left out\n";
  EXPECT_EQ(o.err, lead + std::string("Top(Room 9)\xC2\xB0" "C") + tail + lead + "SurfTmp1(Room)\xC2\xB0" "C" + tail +
                       "ERROR 31 No output parameter of the list 'Temperatures' matches an output of this run: "
                       "'Top(Room 9)\xC2\xB0" "C', 'SurfTmp1(Room)\xC2\xB0" "C'\n");
  for (const char* left : {"r.txt", "box.g97", "box.s97"}) EXPECT_FALSE(fs::exists(dir / left)) << left;
}

// A list that names no parameter at all (an output list made but left empty) would give a table
// of no column reported as a success: exit 31 saying where the outputs are chosen.
TEST(Outputs, AListThatNamesNothingIsRefused) {
  const fs::path dir = TestDir();
  const fs::path model = BoxWithOutputs(dir, {});
  const Outcome o = RunCli({"--model", model.string(), "--results", (dir / "r.txt").string(), "--quiet"}, dir);
  EXPECT_EQ(o.code, 31);
  EXPECT_EQ(o.err, "ERROR 31 The output list 'Temperatures' names no output parameter: choose its outputs on the "
                   "Parameters page of View > Show qorn5 in Vexo and save the project, or name another list with "
                   "--params\n");
  for (const char* left : {"r.txt", "box.g97", "box.s97"}) EXPECT_FALSE(fs::exists(dir / left)) << left;
}

// A project without its period or time steps (as a drawing's import writes it) is told where the
// main program sets them; with them set, the same project runs.
TEST(ModelNotReady, AMissingPeriodSaysWhereToSetIt) {
  const struct {
    const char* what;
    std::function<void(ZanProject*)> damage;
  } cases[] = {{"no time steps", [](ZanProject* p) { p->Tstep(0); }},
               {"no start", [](ZanProject* p) { p->StartTime(""); }},
               {"no end", [](ZanProject* p) { p->EndTime(""); }}};
  for (const auto& c : cases) {
    const fs::path dir = TestDir() / c.what;
    fs::create_directories(dir);
    const fs::path model = WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE, VEXOCLI_SYNTHETIC_WEATHER,
                                           [&](fixtures::Project&, ZanProject* p) { c.damage(p); });
    const Outcome o = RunCli({"--model", model.string(), "--results", (dir / "r.txt").string(), "--quiet"}, dir);
    EXPECT_EQ(o.code, 31) << c.what;
    EXPECT_TRUE(Contains(o.err, ": Simulation period and time steps missing or invalid (Tstep/StartTime/EndTime of the "
                                "ZanProject): set them on the Options page of View > Show qorn5 in Vexo, press Save "
                                "Options and save the project\n"))
        << c.what << ": " << o.err;
  }
  const fs::path dir = TestDir() / "whole";
  fs::create_directories(dir);
  const fs::path model = WriteBoxProject(dir, "21.10.01", VEXOCLI_STANDARD_DATABASE);
  const Outcome runs = RunCli({"--model", model.string(), "--results", (dir / "r.txt").string(), "--quiet"}, dir);
  EXPECT_EQ(runs.code, 0) << runs.err;
}

// Every opaque construction of the standard database, in the walls of the box, runs with the
// project's two time steps: a foil or an air layer holds too little heat to set the step.
TEST(FailureReasons, EveryStandardConstructionRunsWithTheProjectsTimeSteps) {
  const fs::path dir = TestDir();
  for (const char* sfb : {"21.10.01", "21.10.02", "21.10.03", "21.20.01", "21.30.01", "21.30.02", "21.40.01",
                          "22.10.01", "22.20.01", "22.30.01", "22.40.01", "23.10.01", "23.20.01", "23.30.01",
                          "23.40.01", "27.10.01", "27.20.01", "27.30.01", "27.40.01"}) {
    const fs::path model = WriteBoxProject(dir, sfb, VEXOCLI_STANDARD_DATABASE);
    const Outcome o = RunCli({"--model", model.string(), "--results", (dir / "r.txt").string(), "--quiet"}, dir);
    EXPECT_EQ(o.code, 0) << sfb << "\n" << o.err;
  }
}

// 8 mm of steel (7800 kg/m3, 480 J/kg K, 50 W/m K) added to the walls as one node: its time
// constant is 1.25 x 7800 x 480 x 0.008^2 / 50 = 5.99 s, so a half hour needs
// ceil(1800 / 5.99) = 301 steps, 602 an hour. The error line says which construction needs how
// many and what to set; set so, the same project runs.
TEST(FailureReasons, TimeStepsSayWhatToSet) {
  const fs::path dir = TestDir();
  const fs::path database = DatabaseWith(dir,
                                         "INSERT INTO \"material\" VALUES ('zz1','m3',7800,'Steel sheet');"
                                         "INSERT INTO \"construction_material\" VALUES ('zz1',480,50);"
                                         "INSERT INTO \"layer\" VALUES ('21.10.01','zz1',0.0,0.008,4);");
  fs::path model = WriteBoxProject(dir, "21.10.01", database);
  const std::vector<std::string> args{"--model", model.string(), "--results", (dir / "r.txt").string(), "--quiet"};
  const Outcome refused = RunCli(args, dir);
  EXPECT_EQ(refused.code, 40);
  EXPECT_EQ(refused.err,
            "ERROR 40 Simulation failed: Construction 'Cavity wall, brick, mineral wool, aerated block' needs 602 time "
            "steps an hour; the project has 2, and a run takes at most 255 on its own: set the project's time steps "
            "(Tstep) to 602 or more\n");
  WriteBoxProject(dir, "21.10.01", database, VEXOCLI_SYNTHETIC_WEATHER,
                  [](fixtures::Project&, ZanProject* project) { project->Tstep(602); });
  const Outcome runs = RunCli(args, dir);
  EXPECT_EQ(runs.code, 0) << runs.err;
}

}  // namespace

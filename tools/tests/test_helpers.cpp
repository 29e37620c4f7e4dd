// The helper programs answer --help and refuse unknown options before they write anything; the
// bootstrap check names a package that the list lacks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/epw_year.h"
#include "platform/run_program.h"
#include "platform/settings.h"

namespace fs = std::filesystem;

namespace {

struct Helper {
  const char* name;
  const char* program;
  std::vector<std::string> goodStart;  // arguments that would make the program write files
};

void PrintTo(const Helper& h, std::ostream* os) { *os << h.name; }

class HelperCommandLine : public ::testing::TestWithParam<Helper> {};

bool IsEmptyFolder(const fs::path& dir) { return fs::is_directory(dir) && fs::is_empty(dir); }

TEST_P(HelperCommandLine, HelpAnswersAndUnknownOptionsAreRefusedWithoutWritingAnything) {
  const Helper& h = GetParam();
  const fs::path dir = plat::testing::TestFolder("tools-tests", h.name);
  const fs::path work = dir / "work";
  fs::create_directories(work);
  const std::string usage = std::string("usage: ") + h.name + " ";

  for (const char* word : {"--help", "-h"}) {
    std::vector<std::string> args = h.goodStart;
    args.push_back(word);
    EXPECT_EQ(plat::testing::RunProgram(h.program, args, dir, work), 0) << word;
    EXPECT_EQ(plat::testing::ReadText(dir / "stdout.txt").rfind(usage, 0), 0u) << word;
    EXPECT_EQ(plat::testing::ReadText(dir / "stderr.txt"), "") << word;
    EXPECT_TRUE(IsEmptyFolder(work)) << word << " wrote into the folder";
  }
  for (const std::vector<std::string>& tail : {std::vector<std::string>{"--bogus"}, {"-x", "3"}}) {
    std::vector<std::string> args = h.goodStart;
    args.insert(args.end(), tail.begin(), tail.end());
    EXPECT_NE(plat::testing::RunProgram(h.program, args, dir, work), 0) << tail[0];
    EXPECT_EQ(plat::testing::ReadText(dir / "stdout.txt"), "") << tail[0];
    const std::string err = plat::testing::ReadText(dir / "stderr.txt");
    EXPECT_NE(err.find("unknown option: " + tail[0] + "\n" + usage), std::string::npos) << err;
    EXPECT_TRUE(IsEmptyFolder(work)) << tail[0] << " wrote into the folder";
  }
}

const Helper kHelpers[] = {
    {"makeexample", TOOLS_MAKEEXAMPLE, {"office.zan"}},
    {"synthweather", TOOLS_SYNTHWEATHER, {"year.dry"}},
    {"importepw", TOOLS_IMPORTEPW, {"year.epw", "climate"}},
    {"weatherday", TOOLS_WEATHERDAY, {"year.dry", "100"}},
    {"zandb_make", TOOLS_ZANDB_MAKE, {"own.zandb", "rows.sql"}},
    {"regsvr", TOOLS_REGSVR, {}},
};

INSTANTIATE_TEST_SUITE_P(Programs, HelperCommandLine, ::testing::ValuesIn(kHelpers),
                         [](const auto& info) { return std::string(info.param.name); });

// An EPW year that ends early is converted as it stands, and importepw says which days it holds.
TEST(ImportEpw, AYearThatEndsEarlySaysWhichDaysItConverted) {
  const fs::path dir = plat::testing::TestFolder("tools-tests", "ShortYear");
  {
    std::ofstream epw(dir / "short.epw");
    epw << "LOCATION,Somewhere,XX,YY,TEST,000000,55.7,12.6,1.0,10.0\n";
    for (int i = 1; i < 8; ++i) epw << "HEADER " << i << "\n";
    const int monthDays[] = {31, 28, 31, 30, 31, 30, 31};
    int days = 0;
    for (int m = 1; m <= 7 && days < 208; ++m)
      for (int d = 1; d <= monthDays[m - 1] && days < 208; ++d, ++days)
        for (int h = 1; h <= 24; ++h)
          epw << "2001," << m << ',' << d << ',' << h << ",0,A7A7,5.0,1.0,75,101300,0,0,300,"
              << (h > 8 && h < 17 ? 200 : 0) << ',' << (h > 8 && h < 17 ? 100 : 0) << ','
              << (h > 8 && h < 17 ? 100 : 0) << ",0,0,0,0,180,3.0,5,5,20.0,1000,9,999999999,0,0.1,0,0,0.2,0,0\n";
  }
  ASSERT_EQ(plat::testing::RunProgram(TOOLS_IMPORTEPW, {(dir / "short.epw").string(), (dir / "w").string()}, dir), 0)
      << plat::testing::ReadText(dir / "stderr.txt");
  EXPECT_EQ(plat::testing::ReadText(dir / "stdout.txt"), (dir / "w" / "short.dry").string() + "\n");
  const std::string told = plat::testing::ReadText(dir / "stderr.txt");
  EXPECT_NE(told.find("importepw: converted 208 days, 1 January to 27 July; a run needs every day of its period"),
            std::string::npos)
      << told;
}

// importepw refusing a year says where and why on its error lines and leaves no weather file:
// a place beyond the reader's ranges, a year followed by a day of the next, an hour whose
// humidity ratio no weather has (dry-bulb and dew point 69 C at 100 %).
TEST(ImportEpw, ARefusedYearSaysWhereAndLeavesNoWeatherFile) {
  auto year = [](const std::string& location, int extraDays, int humidLine) {
    std::string epw = "LOCATION,Somewhere,XX,YY,TEST,000000," + location + "\n";
    for (int i = 1; i < 8; ++i) epw += "HEADER " + std::to_string(i) + "\n";
    const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int line = 8;
    auto hour = [&](int y, int m, int d, int h) {
      ++line;
      const bool humid = line == humidLine;
      epw += std::to_string(y) + "," + std::to_string(m) + "," + std::to_string(d) + "," + std::to_string(h) +
             ",0,A7A7," + (humid ? "69,69,100" : "5.0,1.0,75") + ",101300,0,0,300," + (h > 8 && h < 17 ? "200,100,100" : "0,0,0") +
             ",0,0,0,0,180,3.0,5,5,20.0,1000,9,999999999,0,0.1,0,0,0.2,0,0\n";
    };
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= monthDays[m - 1]; ++d)
        for (int h = 1; h <= 24; ++h) hour(2001, m, d, h);
    for (int d = 1; d <= extraDays; ++d)
      for (int h = 1; h <= 24; ++h) hour(2002, 1, d, h);
    return epw;
  };
  const struct {
    const char* name;
    std::string epw;
    std::string told;  // on the error lines; "<dat>" stands for the data file written beside
  } cases[] = {
      {"high", year("55.7,12.6,1.0,10000", 0, 0), "EPW line 1: elevation (m) is 10000 (-500 to 9000)"},
      {"next", year("55.7,12.6,1.0,10.0", 1, 0),
       "EPW line 8769: 1.1 follows 31.12: the data holds more than one year (a weather file holds each day once)"},
      {"humid", year("55.7,12.6,1.0,10.0", 0, 500),
       "Value out of range: line 500 of <dat> (21.1 hour 12): humidity ratio (kg/kg) is 0.2"},
  };
  for (const auto& c : cases) {
    const fs::path dir = plat::testing::TestFolder("tools-tests", std::string("Refused") + c.name);
    {
      std::ofstream(dir / "year.epw") << c.epw;
    }
    EXPECT_EQ(plat::testing::RunProgram(TOOLS_IMPORTEPW, {(dir / "year.epw").string(), (dir / "w").string()}, dir), 1)
        << c.name;
    std::string told = c.told;
    if (const size_t at = told.find("<dat>"); at != std::string::npos) told.replace(at, 5, (dir / "w" / "year.dat").string());
    const std::string err = plat::testing::ReadText(dir / "stderr.txt");
    EXPECT_NE(err.find(told), std::string::npos) << c.name << "\n" << err;
    EXPECT_NE(err.find("no weather file written"), std::string::npos) << c.name << "\n" << err;
    EXPECT_FALSE(fs::exists(dir / "w" / "year.dry")) << c.name;
    EXPECT_EQ(plat::testing::ReadText(dir / "stdout.txt"), "") << c.name;
  }
}



// importepw on a full disk (a small file system of its own, in a namespace of the test's own)
// says the disk is full and leaves no cut copy of the year; a cut, read-only copy left by an
// earlier failure elsewhere is replaced by the next import.
TEST(ImportEpw, AFullDiskLeavesNoCutCopyAndSaysSo) {
  const fs::path dir = plat::testing::TestFolder("tools-tests", "FullDisk");
  const std::string year = plat::testing::PlainEpwYear(365);
  std::ofstream(dir / "year.epw") << year;
  fs::permissions(dir / "year.epw", fs::perms(0444));
  const fs::path disk = dir / "disk";
  fs::create_directory(disk);
  if (plat::testing::RunProgram("/usr/bin/unshare", {"-Urm", "true"}, dir) != 0) GTEST_SKIP() << "no mount namespace";
  const std::string script = "mount -t tmpfs -o size=256k tmpfs \"$0\" || exit 99; \"$1\" \"$2\" \"$0/w\"; code=$?; "
                             "ls -A \"$0/w\" >&2; exit $code";
  const int code = plat::testing::RunProgram(
      "/usr/bin/unshare", {"-Urm", "/bin/sh", "-c", script, disk.string(), TOOLS_IMPORTEPW, (dir / "year.epw").string()}, dir);
  ASSERT_NE(code, 99) << "tmpfs not mounted";
  EXPECT_EQ(code, 1);
  EXPECT_EQ(plat::testing::ReadText(dir / "stderr.txt"),
            "importepw: cannot copy " + (dir / "year.epw").string() + " into " + (disk / "w").string() +
                ": No space left on device: the disk is full\n");
  EXPECT_EQ(plat::testing::ReadText(dir / "stdout.txt"), "");
  // Room for the copy but not for the data file written beside it: said so, and no cut data
  // file or weather file is left.
  const std::string roomy = "mount -t tmpfs -o size=" + std::to_string(year.size() / 1024 + 64) +
                            "k tmpfs \"$0\" || exit 99; \"$1\" \"$2\" \"$0/w\"; code=$?; ls -A \"$0/w\" >&2; exit $code";
  EXPECT_EQ(plat::testing::RunProgram("/usr/bin/unshare", {"-Urm", "/bin/sh", "-c", roomy, disk.string(), TOOLS_IMPORTEPW,
                                                           (dir / "year.epw").string()}, dir),
            1);
  const std::string copy = (disk / "w" / "year.epw").string();
  EXPECT_EQ(plat::testing::ReadText(dir / "stderr.txt"),
            "importepw: " + copy + ": the data file could not be written: No space left on device: the disk is full\n"
            "year.epw\nyear.wdf\n");

  const fs::path w = dir / "w";
  fs::create_directory(w);
  std::ofstream(w / "year.epw") << year.substr(0, 5000);
  fs::permissions(w / "year.epw", fs::perms(0444));
  ASSERT_EQ(plat::testing::RunProgram(TOOLS_IMPORTEPW, {(dir / "year.epw").string(), w.string()}, dir), 0)
      << plat::testing::ReadText(dir / "stderr.txt");
  EXPECT_EQ(plat::testing::ReadText(w / "year.epw"), year);
  EXPECT_EQ(plat::testing::ReadText(dir / "stdout.txt"), (w / "year.dry").string() + "\n");
}

// tools/check-bootstrap: a bootstrap list without a package that the build, the tests or the
// fuzz build need fails the check and names that package.
class BootstrapCheck : public ::testing::TestWithParam<const char*> {};

TEST_P(BootstrapCheck, AListWithoutThePackageFailsNamingIt) {
  const char* source = std::getenv("VEXO_SOURCE_DIR");
  const char* build = std::getenv("VEXO_BINARY_DIR");
  ASSERT_TRUE(source && build);
  const std::string package = GetParam();
  const fs::path dir = plat::testing::TestFolder("tools-tests", "bootstrap-" + package);
  const std::string check = (fs::path(source) / "tools" / "check-bootstrap").string();
  const fs::path script = fs::path(source) / "tools" / "bootstrap";
  // The whole list must pass first: without a package index nothing can be judged.
  if (plat::testing::RunProgram(check, {build, script.string()}, dir) != 0)
    GTEST_SKIP() << "the full list does not pass here: " << plat::testing::ReadText(dir / "stdout.txt")
                 << plat::testing::ReadText(dir / "stderr.txt");
  const std::string full = plat::testing::ReadText(script);
  const std::string without =
      std::regex_replace(full, std::regex("([ (])" + std::regex_replace(package, std::regex("[+.]"), "\\$&") + "(?=[ )\n])"), "$1");
  ASSERT_NE(without, full);
  const fs::path shorter = dir / "bootstrap";
  std::ofstream(shorter) << without;
  EXPECT_EQ(plat::testing::RunProgram(check, {build, shorter.string()}, dir), 1);
  // One of its lines names the package to list.
  std::istringstream told(plat::testing::ReadText(dir / "stdout.txt"));
  bool named = false;
  for (std::string line; std::getline(told, line);) {
    if (line.find("does not bring") == std::string::npos) continue;
    std::istringstream words(std::regex_replace(line, std::regex("[,;]"), " "));
    for (std::string word; words >> word;) named = named || word == package;
  }
  EXPECT_TRUE(named) << plat::testing::ReadText(dir / "stdout.txt");
}

INSTANTIATE_TEST_SUITE_P(Packages, BootstrapCheck, ::testing::Values("cmake", "clang", "libclang-rt-dev", "locales"),
                         [](const auto& info) {
                           return std::regex_replace(std::string(info.param), std::regex("[^A-Za-z0-9]"), "_");
                         });

#ifdef TOOLS_VEXONV
// The plug-ins and what their registration leaves for the programs that use them: the class of
// each ProgID with its module, and the value each host reads.
struct Plugin {
  const char* name;
  const char* module;
  std::vector<std::string> progIds;
  std::string hostKey;  // under HKEY_CURRENT_USER
  std::vector<std::pair<std::string, std::string>> hostValues;
};

void PrintTo(const Plugin& p, std::ostream* os) { *os << p.name; }

class Registration : public ::testing::TestWithParam<Plugin> {
 protected:
  // Runs regsvr with the settings in `settings`.
  int Regsvr(const fs::path& settings, const fs::path& dir) {
    const char* before = std::getenv("KELVARA_CONFIG_DIR");
    const std::string saved = before ? before : "";
    ::setenv("KELVARA_CONFIG_DIR", settings.c_str(), 1);
    const int code = plat::testing::RunProgram(TOOLS_REGSVR, {GetParam().module}, dir);
    if (before) ::setenv("KELVARA_CONFIG_DIR", saved.c_str(), 1);
    else ::unsetenv("KELVARA_CONFIG_DIR");
    return code;
  }
};

// Settings that cannot be written (a file stands where their folder would be made): the
// registration fails, regsvr says so naming the module and the settings, and exits non-zero.
TEST_P(Registration, SettingsThatCannotBeWrittenFailIt) {
  const Plugin& p = GetParam();
  const fs::path dir = plat::testing::TestFolder("tools-tests", std::string("unwritable-") + p.name);
  std::ofstream(dir / "blocked") << "a file, not a folder";
  const fs::path settings = dir / "blocked" / "Kelvara";
  EXPECT_NE(Regsvr(settings, dir), 0);
  EXPECT_EQ(plat::testing::ReadText(dir / "stdout.txt"), "");
  const std::string told = plat::testing::ReadText(dir / "stderr.txt");
  EXPECT_EQ(told.rfind(std::string("regsvr: cannot register '") + p.module + "'", 0), 0u) << told;
  EXPECT_NE(told.find("could not be written to the settings in " + settings.string()), std::string::npos) << told;
}

// Damaged settings files are set aside on the first write: every value still lands in the new
// files and regsvr says OK.
TEST_P(Registration, DamagedSettingsSetAsideStillTakeEveryValue) {
  const Plugin& p = GetParam();
  const fs::path dir = plat::testing::TestFolder("tools-tests", std::string("damaged-") + p.name);
  const fs::path settings = dir / "Kelvara";
  fs::create_directories(settings);
  for (const char* hive : {"HKEY_CLASSES_ROOT.reg", "HKEY_CURRENT_USER.reg"}) std::ofstream(settings / hive) << "garbage\n";
  ASSERT_EQ(Regsvr(settings, dir), 0) << plat::testing::ReadText(dir / "stderr.txt");
  EXPECT_EQ(plat::testing::ReadText(dir / "stdout.txt"), std::string("Register: '") + p.module + "' OK\n");
  plat::SettingsStore store(settings);
  const std::string module = fs::canonical(p.module).string();
  for (const std::string& progId : p.progIds) {
    std::string clsid, server;
    ASSERT_EQ(plat::SettingsKey(plat::Hive::ClassesRoot, progId + "\\CLSID", &store).ReadString("", clsid),
              plat::SettingsResult::Ok) << progId;
    EXPECT_EQ(plat::SettingsKey(plat::Hive::ClassesRoot, "CLSID\\" + clsid + "\\InprocServer32", &store).ReadString("", server),
              plat::SettingsResult::Ok) << progId;
    EXPECT_EQ(server, module) << progId;
  }
  for (const auto& [name, text] : p.hostValues) {
    std::string got;
    EXPECT_EQ(plat::SettingsKey(plat::Hive::CurrentUser, p.hostKey, &store).ReadString(name, got), plat::SettingsResult::Ok) << name;
    EXPECT_EQ(got, text) << name;
  }
  // Both damaged files are kept aside, never removed.
  int aside = 0;
  for (const auto& e : fs::directory_iterator(settings)) aside += e.path().filename().string().find(".damaged-") != std::string::npos;
  EXPECT_EQ(aside, 2);
}

const Plugin kPlugins[] = {
    {"VexoNv", TOOLS_VEXONV, {"Vexo.Natvent"}, "Software\\Kelvara\\ZanView\\NaturalVentilation", {{"progID", "Vexo.Natvent"}}},
    {"VexoFht", TOOLS_VEXOFHT, {"Vexo.FloorHeat"}, "Software\\Kelvara\\ZanView\\FloorHeating", {{"progID", "Vexo.FloorHeat"}}},
    {"VexoEcorb", TOOLS_VEXOECORB, {"Vexo.Ecorb"}, "Software\\Kelvara\\ZanView\\Ecorb", {{"progID", "Vexo.Ecorb"}}},
    {"NoxaTrm", TOOLS_NOXATRM, {"NoxaTrm.NoxaCtrl", "BaseCtrl.VexoBaseCtrl"}, "Software\\Kelvara\\ZanView\\FloorHtCtrl",
     {{"NoxaTrm.NoxaCtrl", "NoxaCtrl"}, {"BaseCtrl.VexoBaseCtrl", "NoxaCtrl"}}},
};

INSTANTIATE_TEST_SUITE_P(Plugins, Registration, ::testing::ValuesIn(kPlugins),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace

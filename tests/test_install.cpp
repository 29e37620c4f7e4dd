// The installed package: `cmake --install` into a fresh prefix, the prefix moved elsewhere, and
// the programs run from there as a user runs them (the example's year, the main program's
// version, a plug-in registered from the installed tree).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <elf.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "koda/stepaggr.h"
#include "platform/run_program.h"
#include "platform/testing.h"
#include "zanmdl/entities.h"

namespace {
namespace fs = std::filesystem;
using plat::testing::ReadText;
using plat::testing::RunProgram;

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = settings_.path();
    ASSERT_FALSE(dir_.empty());
    const fs::path staged = dir_ / "staged";
    const int code = RunProgram(VEXO_CMAKE, {"--install", VEXO_BUILD_DIR, "--prefix", staged.string()}, dir_);
    ASSERT_EQ(code, 0) << ReadText(dir_ / "stdout.txt") << ReadText(dir_ / "stderr.txt");
    // Moved after installing: nothing may depend on the prefix it was installed into.
    prefix_ = dir_ / "moved" / "vexo";
    fs::create_directories(prefix_.parent_path());
    fs::rename(staged, prefix_);
    work_ = dir_ / "work";
    fs::create_directories(work_);
  }

  fs::path Bin(const char* program) const { return prefix_ / VEXO_INSTALL_BINDIR / program; }
  fs::path Data() const { return prefix_ / VEXO_INSTALL_DATADIR; }
  int Run(const fs::path& program, const std::vector<std::string>& args) {
    return RunProgram(program.string(), args, work_);
  }
  std::string Output() const { return ReadText(work_ / "stdout.txt") + ReadText(work_ / "stderr.txt"); }

  // A year (or the period given) of the example through the installed runner; its weather
  // comes from the installed Climate folder, as the project names only the file.
  int RunExample(const fs::path& model) {
    return Run(Bin("VexoCLI"), {"--model", model.string(), "--results", (work_ / "temperatures.txt").string(),
                                "--database", (Data() / "Standard.zandb").string(), "--params", "Temperatures",
                                "--log", (work_ / "run.log").string()});
  }

  plat::testing::ScopedSettingsFolder settings_{"vexo-install"};
  fs::path dir_, prefix_, work_;
};

// The hours of a results file: its lines after the head that begin with the year.
int ResultRows(const fs::path& file) {
  std::ifstream in(file);
  int rows = 0;
  for (std::string line; std::getline(in, line);) rows += !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]));
  return rows;
}

// The mean of the results column whose head begins with `head` (decimal commas); NaN without it.
double ColumnMean(const fs::path& file, const std::string& head) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  std::vector<std::string> heads;
  for (std::istringstream s(line); std::getline(s, line, '\t');) heads.push_back(line);
  const auto at = std::find_if(heads.begin(), heads.end(), [&](const std::string& h) { return h.starts_with(head); });
  if (at == heads.end()) return std::nan("");
  const size_t column = at - heads.begin();
  double sum = 0;
  int n = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    for (std::istringstream s(line); std::getline(s, line, '\t');) cells.push_back(line);
    if (cells.size() <= column) continue;
    std::replace(cells[column].begin(), cells[column].end(), ',', '.');
    sum += std::strtod(cells[column].c_str(), nullptr);
    ++n;
  }
  return n ? sum / n : std::nan("");
}

// The run-time search paths (DT_RUNPATH and DT_RPATH) of a 64-bit ELF file, each split at its
// colons; "not ELF" when the file is none.
std::vector<std::string> SearchPaths(const fs::path& file, bool& elf) {
  const std::string data = ReadText(file);
  elf = data.size() >= sizeof(Elf64_Ehdr) && data.compare(0, 4, ELFMAG) == 0 && data[EI_CLASS] == ELFCLASS64;
  std::vector<std::string> paths;
  if (!elf) return paths;
  Elf64_Ehdr eh;
  std::memcpy(&eh, data.data(), sizeof eh);
  auto section = [&](size_t i) {
    Elf64_Shdr sh{};
    const size_t at = eh.e_shoff + i * eh.e_shentsize;
    if (at + sizeof sh <= data.size()) std::memcpy(&sh, data.data() + at, sizeof sh);
    return sh;
  };
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr dyn = section(i);
    if (dyn.sh_type != SHT_DYNAMIC) continue;
    const Elf64_Shdr strings = section(dyn.sh_link);
    for (size_t at = dyn.sh_offset; at + sizeof(Elf64_Dyn) <= dyn.sh_offset + dyn.sh_size && at + sizeof(Elf64_Dyn) <= data.size();
         at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn d;
      std::memcpy(&d, data.data() + at, sizeof d);
      if (d.d_tag != DT_RUNPATH && d.d_tag != DT_RPATH) continue;
      const size_t text = strings.sh_offset + d.d_un.d_val;
      if (text >= data.size()) continue;
      const std::string value(data.c_str() + text);
      size_t from = 0;
      for (size_t colon; (colon = value.find(':', from)) != std::string::npos; from = colon + 1)
        paths.push_back(value.substr(from, colon - from));
      paths.push_back(value.substr(from));
    }
  }
  return paths;
}

// Every search path of every ELF file below `dir` is absolute or anchored at the binary's own
// folder: an empty or relative entry is taken from the working folder, where anybody may put a
// library of the same name. Returns how many ELF files were seen.
int ExpectAnchoredSearchPaths(const fs::path& dir) {
  int seen = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".o") continue;
    bool elf = false;
    const std::vector<std::string> paths = SearchPaths(entry.path(), elf);
    seen += elf;
    for (const std::string& p : paths)
      EXPECT_TRUE(p.starts_with("/") || p == "$ORIGIN" || p.starts_with("$ORIGIN/"))
          << entry.path() << " searches '" << p << "'";
  }
  return seen;
}

TEST_F(Installed, HoldsEveryPieceInItsPlaceAndNothingOfTheBuildTree) {
  const fs::path lib = prefix_ / VEXO_INSTALL_LIBDIR, plugins = prefix_ / VEXO_INSTALL_PLUGINDIR;
  const fs::path share = prefix_ / VEXO_INSTALL_SHAREDIR;
  for (const fs::path& p :
       {Bin("Vexo"), Bin("VexoCLI"), Bin("VexoBatch"), Bin("Cadora"), Bin("importepw"), Bin("regsvr"),
        Bin("zandb_make"), lib / "libQorn5.so", lib / "libLumet.so", lib / "libplatform_core.so",
        plugins / "VexoFht.so", plugins / "VexoNv.so", plugins / "NoxaTrm.so", plugins / "NoxaTrmDlg.so",
        plugins / "VexoEcorb.so", Data() / "Standard.zandb", Data() / "EcorbData_DK.mdb",
        Data() / "Climate" / "Synthetic.dry", Data() / "Climate" / "Synthetic.dxy", Data() / "office.zan", Bin("VexoHelp"), Data() / "Office.stp",
        Data() / "Dwelling.stp", Data() / "People.stp",
        share / "applications" / "vexo.desktop", share / "applications" / "cadora.desktop",
        share / "applications" / "vexobatch.desktop", share / "mime" / "packages" / "vexo.xml",
        share / "icons" / "hicolor" / "scalable" / "apps" / "vexo.svg"})
    EXPECT_TRUE(fs::is_regular_file(p)) << p;
  // No file names the build tree: libraries are found from each binary's own place, data from
  // the programs' folder.
  const std::string build = fs::canonical(VEXO_BUILD_DIR).string();
  for (const auto& entry : fs::recursive_directory_iterator(prefix_)) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(ReadText(entry.path()).find(build), std::string::npos) << entry.path();
  }
}

TEST_F(Installed, RunsAYearOfTheExample) {
  // The example as installed with the data.
  const fs::path model = work_ / "office.zan";
  fs::copy_file(Data() / "office.zan", model);
  ASSERT_EQ(RunExample(model), 0) << Output() << ReadText(work_ / "run.log");
  EXPECT_EQ(ResultRows(work_ / "temperatures.txt"), 8760);
}

// A copy of the installed example in a folder of its own runs without --database: the
// project names the program's standard database, and the installed one is used and named.
TEST_F(Installed, ACopyOfTheExampleRunsOnTheInstalledDatabase) {
  const fs::path model = work_ / "own" / "office.zan";
  fs::create_directories(model.parent_path());
  fs::copy_file(Data() / "office.zan", model);
  ASSERT_EQ(Run(Bin("VexoCLI"), {"--model", model.string(), "--results", (work_ / "temperatures.txt").string(),
                                 "--params", "Temperatures", "--log", (work_ / "run.log").string()}),
            0)
      << Output() << ReadText(work_ / "run.log");
  const std::string log = ReadText(work_ / "run.log");
  const std::string prefix = "Database recorded in the model was not found at '" +
                             (model.parent_path() / "Standard.zandb").string() + "'; using the program's standard database '";
  const std::size_t at = log.find(prefix);
  ASSERT_NE(at, std::string::npos) << log;
  const std::size_t from = at + prefix.size();
  const fs::path used = log.substr(from, log.find("'\n", from) - from);
  EXPECT_TRUE(fs::equivalent(used, Data() / "Standard.zandb")) << used;
  EXPECT_EQ(ResultRows(work_ / "temperatures.txt"), 8760);
}

// A project saved before the example's weather took its present name names Synthetic.dxy:
// the installed runner finds it in the installed Climate folder and says which file it uses.
TEST_F(Installed, AProjectOfTheEarlierWeatherNameRuns) {
  const fs::path model = work_ / "old" / "office.zan";
  fs::create_directories(model.parent_path());
  std::string text = ReadText(Data() / "office.zan");
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"'Synthetic.dry'", "'Synthetic.dxy'"},
                                 {"'2001.12.31'", "'2001.1.7'"}}) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  std::ofstream(model, std::ios::binary) << text;
  ASSERT_EQ(RunExample(model), 0) << Output() << ReadText(work_ / "run.log");
  EXPECT_EQ(ResultRows(work_ / "temperatures.txt"), 7 * 24);
  const std::string log = ReadText(work_ / "run.log");
  const std::string prefix = "using the program's weather file '";
  const std::size_t at = log.find(prefix);
  ASSERT_NE(at, std::string::npos) << log;
  const std::size_t from = at + prefix.size();
  EXPECT_TRUE(fs::equivalent(log.substr(from, log.find("'\n", from) - from), Data() / "Climate" / "Synthetic.dxy"));
}

TEST_F(Installed, TheMainProgramAnswersItsVersion) {
  ASSERT_EQ(getenv("QT_QPA_PLATFORM"), std::string("offscreen"));
  ASSERT_EQ(Run(Bin("Vexo"), {"--version"}), 0) << Output();
  EXPECT_NE(ReadText(work_ / "stdout.txt").find(VEXO_VERSION), std::string::npos) << Output();
}

// No window system for a while (as on a server or over ssh): the display variables set aside.
class NoDisplay {
 public:
  NoDisplay() {
    for (const char* name : kNames)
      if (const char* value = getenv(name)) kept_.emplace_back(name, value);
    for (const char* name : kNames) unsetenv(name);
  }
  ~NoDisplay() {
    for (const auto& [name, value] : kept_) setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  static constexpr const char* kNames[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
  std::vector<std::pair<std::string, std::string>> kept_;
};

// Every installed program starts from the moved tree and answers its version or usage, also
// where there is no display; the programs with windows refuse an unknown option with their usage.
TEST_F(Installed, EveryProgramAnswersWithoutADisplay) {
  struct Case {
    const char* program;
    const char* ask;
    const char* told;  // in the answer: the version, or the program's name in its usage
    bool windows;
  } cases[] = {
      {"Vexo", "--version", VEXO_VERSION, true},      {"VexoBatch", "--version", VEXO_VERSION, true},
      {"Cadora", "--version", VEXO_VERSION, true},    {"VexoHelp", "--version", VEXO_VERSION, true},
      {"Vexo", "--help", "Usage: ", true},            {"VexoBatch", "--help", "Usage: ", true},
      {"Cadora", "--help", "Usage: ", true},          {"VexoHelp", "--help", "Usage: ", true},
      {"VexoCLI", "--version", VEXO_VERSION, false},  {"importepw", "--help", "usage: importepw", false},
      {"regsvr", "--help", "usage: regsvr", false},   {"zandb_make", "--help", "usage: zandb_make", false},
  };
  NoDisplay none;
  for (const Case& c : cases) {
    EXPECT_EQ(Run(Bin(c.program), {c.ask}), 0) << c.program << " " << c.ask << "\n" << Output();
    EXPECT_NE(ReadText(work_ / "stdout.txt").find(c.told), std::string::npos) << c.program << " " << c.ask << "\n" << Output();
    if (!c.windows || std::string(c.ask) != "--help") continue;
    EXPECT_NE(Run(Bin(c.program), {"--bogus"}), 0) << c.program;
    const std::string err = ReadText(work_ / "stderr.txt");
    EXPECT_NE(err.find("Unknown option 'bogus'"), std::string::npos) << c.program << "\n" << err;
    EXPECT_NE(err.find("Usage: " + Bin(c.program).string()), std::string::npos) << c.program << "\n" << err;
  }
}

// The installed help viewer shows a page of the installed help set (drawn off-screen) and says
// when the set is not there.
TEST_F(Installed, TheHelpViewerOpensAPage) {
  ASSERT_EQ(getenv("QT_QPA_PLATFORM"), std::string("offscreen"));
  const fs::path help = Data() / "Help";
  ASSERT_TRUE(fs::is_regular_file(help / "index.htm"));
  const fs::path shots = work_ / "shots";
  EXPECT_EQ(Run(Bin("VexoHelp"), {"--help-dir", help.string(), "--lang", "en", "--topic", "simulation.htm",
                                  "--screenshots", shots.string()}),
            0)
      << Output();
  EXPECT_GT(fs::file_size(shots / "helpWindow.png"), 0u);
  EXPECT_EQ(Run(Bin("VexoHelp"), {"--help-dir", (work_ / "none").string(), "--screenshots", shots.string()}), 1) << Output();
}

TEST_F(Installed, TheBatchRunnersMenuEntryOpensAProject) {
  const std::string entry = ReadText(prefix_ / VEXO_INSTALL_SHAREDIR / "applications" / "vexobatch.desktop");
  EXPECT_NE(entry.find("\nExec=VexoBatch %f\n"), std::string::npos) << entry;
  EXPECT_EQ(entry.find("several"), std::string::npos) << entry;
}

template <class T>
std::vector<T*> All(STEPmodel& m) {
  std::vector<T*> out;
  STEPaggr* list = m.GetSTEPaggr(T::kType, 1);
  for (STEPlist* n = list ? list->First() : nullptr; n; n = n->next)
    if (auto* x = dynamic_cast<T*>(n->value.inst)) out.push_back(x);
  if (list) {
    DeleteSTEPlist(&list->first);
    delete list;
  }
  return out;
}

// The example's January with the radiators of one zone replaced by water-based floor heating
// in its floor, which the engine hands to the floor-heating plug-in.
std::string WriteFloorHeatingVariant(const fs::path& path) {
  ZanTotalModel model;
  if (model.Read(true, (fs::path(VEXO_EXAMPLE_DIR) / "office.zan").c_str()) != 0) return "example not read";
  model.Name(path.c_str());
  for (ZanProject* p : All<ZanProject>(model)) p->EndTime("2001.1.31");
  ThermalZone* zone = nullptr;
  for (ThermalZone* z : All<ThermalZone>(model))
    if (std::string(z->Id()) == "Upper 2") zone = z;
  if (!zone || !zone->has_service) return "no zone Upper 2";
  Construction* floor = nullptr;
  for (Room* room : All<Room>(model)) {
    Cell* cell = room->represented_by_cell;
    if (room->behave_like != zone || !cell || !cell->bounded_by) continue;
    for (STEPlist* n = cell->bounded_by->First(); n; n = n->next) {
      auto* side = dynamic_cast<FaceSide*>(n->value.inst);
      if (side && side->has_face && side->WallType(45) == FaceSide::FloorLike)
        if (auto* c = dynamic_cast<Construction*>(side->has_face->RepresentsEnclElem())) floor = c;
    }
  }
  if (!floor) return "no floor";
  System* heating = nullptr;
  for (STEPlist* n = zone->has_service->First(); n; n = n->next)
    if (auto* s = dynamic_cast<System*>(n->value.inst); s && std::string(s->Id()) == "Heating") heating = s;
  if (!heating || !heating->has_schedule || !heating->has_schedule->First()) return "no heating";
  auto* fh = new FloorHt(&model);
  fh->Id("Screed pipes");
  fh->max_area = 10, fh->pipe_dist = 0.15, fh->pipe_ext_diam = 0.02;
  fh->pipe_wall_thick = 0.002, fh->pipe_wall_thc = 0.35;
  fh->layer = 2;
  fh->has_pipe_surf_type = OtherType;
  fh->destination = floor;
  auto* data = new FhtData(&model);
  data->Id("Heating curve");
  data->active = true, data->set_point = 21, data->design_flow_rate = 0.1;
  data->min_out_temp = -12, data->max_out_temp = 20, data->min_water_temp = 25, data->max_water_temp = 45;
  auto* ctrl = new FloorHtCtrl(&model);
  ctrl->Id("Floor heating");
  ctrl->has_mode = HeatBasic, ctrl->heat_data = data;
  heating->SystemType(FloorhtSys);
  heating->HasComponent(fh);
  static_cast<Schedule*>(heating->has_schedule->First()->value.inst)->HasControl(ctrl);
  return model.Write(path.c_str(), "floor heating variant") >= 0 ? "" : "not written";
}

// Registered by the installed regsvr in a settings store of the test's own, the installed
// floor-heating module is created by the installed runner and heats its floor.
TEST_F(Installed, RunsAPlugInRegisteredFromTheInstalledTree) {
  const fs::path module = prefix_ / VEXO_INSTALL_PLUGINDIR / "VexoFht.so";
  ASSERT_EQ(Run(Bin("regsvr"), {"-s", module.string()}), 0) << Output();
  std::string settings;
  for (const auto& entry : fs::recursive_directory_iterator(getenv("KELVARA_CONFIG_DIR")))
    if (entry.is_regular_file()) settings += ReadText(entry.path());
  EXPECT_NE(settings.find(module.string()), std::string::npos) << settings;
  const fs::path model = work_ / "office-fht.zan";
  ASSERT_EQ(WriteFloorHeatingVariant(model), "");
  ASSERT_EQ(RunExample(model), 0) << Output() << ReadText(work_ / "run.log");
  const std::string info = ReadText(work_ / "run.log");
  EXPECT_NE(info.find("@FloorHeat: Vexo.FloorHeat"), std::string::npos) << info;
  EXPECT_EQ(info.find("is missing, or not registered"), std::string::npos) << info;
  EXPECT_EQ(ResultRows(work_ / "temperatures.txt"), 31 * 24);
  // The floor keeps the zone near its set point of 21 degC through January.
  EXPECT_NEAR(ColumnMean(work_ / "temperatures.txt", "Top(Upper 2)"), 21.0, 1.0);
}

// Neither the built programs, libraries and plug-ins nor the installed ones load a library from
// the folder they are started in; the installed ones find theirs beside themselves.
TEST_F(Installed, NoProgramOrModuleSearchesTheWorkingFolderForLibraries) {
  const fs::path build = VEXO_BUILD_DIR;
  for (const char* folder : {"bin", "lib", "plugins"}) EXPECT_GT(ExpectAnchoredSearchPaths(build / folder), 0) << folder;
  EXPECT_GT(ExpectAnchoredSearchPaths(prefix_), 10);
  bool elf = false;
  const std::vector<std::string> cli = SearchPaths(Bin("VexoCLI"), elf);
  ASSERT_TRUE(elf);
  EXPECT_NE(std::find(cli.begin(), cli.end(), "$ORIGIN/../" VEXO_INSTALL_LIBDIR), cli.end());
  // A planted library in the working folder is not what the installed runner loads.
  fs::copy_file(prefix_ / VEXO_INSTALL_LIBDIR / "libplatform_core.so", work_ / "libQorn5.so");
  EXPECT_EQ(Run(Bin("VexoCLI"), {"--version"}), 0) << Output();
}

}  // namespace

// The batch dialog driven through its widgets on a copy of the example: three rotations run
// for real, and Stop pressed during the second run.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/run_program.h"
#include "batch_dialog.h"
#include "fixtures.h"
#include "koda/step.h"
#include "koda/stepaggr.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "qorn5/qorn5.h"
#include "vexorun/model_run.h"
#include "vexoui/questions.h"
#include "zanmdl/entities.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

fs::path TestDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Per process: other checkouts run the same tests at the same time.
  return plat::testing::TestFolder("vexobatch-tests", info->name());
}

// The example with its database and weather beside it, as a user keeps a project.
fs::path CopyExample(const fs::path& dir) {
  fs::copy_file(VEXOBATCH_EXAMPLE, dir / "office.zan");
  fs::copy_file(VEXOBATCH_STANDARD_DATABASE, dir / "Standard.zandb");
  fs::copy_file(VEXOBATCH_SYNTHETIC_WEATHER, dir / "Synthetic.dry");
  return dir / "office.zan";
}

struct Table {
  std::string title;
  std::vector<std::string> header;
  int rows = 0;
  double heating = 0;  // kWh: the hourly heating powers of every zone summed
};

// The result file: title, header, one row per hour; numbers with the user's decimal sign.
Table ReadTable(const fs::path& p) {
  Table t;
  std::ifstream in(p);
  std::getline(in, t.title);
  std::string line, cell;
  std::getline(in, line);
  std::stringstream h(line);
  while (std::getline(h, cell, '\t')) t.header.push_back(cell);
  while (std::getline(in, line)) {
    ++t.rows;
    std::stringstream r(line);
    for (std::size_t c = 0; std::getline(r, cell, '\t'); ++c)
      if (c < t.header.size() && t.header[c].starts_with("qHeating") && !cell.empty()) {
        std::replace(cell.begin(), cell.end(), plat::UserDecimalPoint(), '.');
        t.heating += std::stod(cell);
      }
  }
  return t;
}

struct Dialog {
  CVexoBatchDlg dlg;
  template <class T>
  T* get(const char* name) {
    T* w = dlg.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void rotations(const char* first, const char* step, const char* last) {
    get<QCheckBox>("rotation")->setChecked(true);
    get<QLineEdit>("first")->setText(QString::fromLatin1(first));
    get<QLineEdit>("step")->setText(QString::fromLatin1(step));
    get<QLineEdit>("last")->setText(QString::fromLatin1(last));
  }
  void selectParams(const char* name) {
    auto* box = get<QComboBox>("params");
    box->setCurrentIndex(box->findText(QString::fromLatin1(name)));
  }
};

TEST(BatchDialog, ThreeRotationsWriteThreeTablesAndLeaveTheModelAsItWas) {
  const fs::path dir = TestDir();
  const fs::path model = CopyExample(dir);
  const std::string original = ReadText(model);
  Dialog d;
  EXPECT_FALSE(d.get<QPushButton>("simulation")->isEnabled());
  d.dlg.LoadModel(QString::fromStdString(model.string()));
  ASSERT_TRUE(d.dlg.Complete()) << d.get<QLabel>("msg")->text().toStdString();
  EXPECT_EQ(d.get<QLabel>("msg")->text(), "Model complete");
  auto* params = d.get<QComboBox>("params");
  EXPECT_EQ(params->itemText(0), "(None)");
  EXPECT_EQ(params->currentText(), "(None)");
  EXPECT_GE(params->findText("Energy"), 0);
  d.selectParams("Energy");
  d.rotations("0", "45", "90");
  Building* building = d.dlg.Run()->SimulatedBuilding();
  ASSERT_NE(building, nullptr);
  const double rotation = building->Rotation();
  const std::string name = d.dlg.Run()->Model()->Name();
  // Each run asks about the recommended time steps: keep the project's own.
  vui::ScriptedQuestions questions;
  for (int i = 0; i < 3; ++i) questions.answer(plat::IDNO);

  // A table of an earlier batch that only its owner may read stays so; new tables follow the umask.
  const mode_t mask = ::umask(022);
  std::ofstream(dir / "office_01.txt") << "an earlier batch";
  fs::permissions(dir / "office_01.txt", static_cast<fs::perms>(0640));

  ASSERT_TRUE(d.get<QPushButton>("simulation")->isEnabled());
  const auto began = std::chrono::steady_clock::now();
  d.get<QPushButton>("simulation")->click();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  ::umask(mask);
  // The time shown at the end is the batch's, not its last run's (about a third of it).
  const QString shown = d.get<QLabel>("time")->text();
  ASSERT_TRUE(shown.startsWith("Simulation time ")) << shown.toStdString();
  const double seconds = QString(shown).remove("Simulation time ").remove(" secs").replace(',', '.').toDouble();
  EXPECT_GT(seconds, 0.8 * wall) << shown.toStdString() << " of " << wall << " s";
  EXPECT_LE(seconds, wall + 0.01);

  EXPECT_EQ(d.get<QLabel>("msg")->text(), "Finished");
  ASSERT_EQ(d.dlg.LastReports().size(), 3u);
  EXPECT_EQ(static_cast<int>(fs::status(dir / "office_00.txt").permissions() & fs::perms::all), 0644);
  EXPECT_EQ(static_cast<int>(fs::status(dir / "office_01.txt").permissions() & fs::perms::all), 0640);
  const char* titles[] = {"Rotation=0 deg", "Rotation=45 deg", "Rotation=90 deg"};
  std::vector<double> heating;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(d.dlg.LastReports()[i].outcome, vexobatch::Outcome::kWritten);
    const fs::path file = dir / ("office_0" + std::to_string(i) + ".txt");
    ASSERT_TRUE(fs::exists(file)) << file;
    const Table t = ReadTable(file);
    EXPECT_EQ(t.title, titles[i]);
    EXPECT_EQ(t.rows, 365 * 24);
    ASSERT_GT(t.heating, 0) << file;
    heating.push_back(t.heating);
  }
  // The sun comes in through other windows at each angle, so the heating differs.
  EXPECT_NE(heating[0], heating[1]);
  EXPECT_NE(heating[1], heating[2]);
  EXPECT_NE(heating[0], heating[2]);
  EXPECT_EQ(d.get<QListWidget>("variants")->count(), 3);

  EXPECT_EQ(ReadText(model), original);
  EXPECT_EQ(d.dlg.Run()->Model()->Name(), name);
  EXPECT_EQ(building->Rotation(), rotation);
  EXPECT_TRUE(d.get<QPushButton>("open")->isEnabled());
  EXPECT_TRUE(d.get<QPushButton>("exit")->isEnabled());
  EXPECT_FALSE(d.get<QPushButton>("stop")->isEnabled());
}

// A project stored without finishes (an older file, a drawing's import) is completed as the
// main program completes it when it shows it: its year is the example's, which holds those
// finishes.
TEST(BatchDialog, AProjectStoredWithoutFinishesRunsAsTheExample) {
  const fs::path dir = TestDir();
  const fs::path model = CopyExample(dir);
  const fs::path bare = dir / "bare.zan";
  {
    vexorun::ModelRun run(nullptr);
    ASSERT_EQ(run.Load(model.string()).status, vexorun::LoadStatus::kLoaded);
    fixtures::RemoveFinishes(run.Model());
    ASSERT_GE(run.Model()->Write(bare.string().c_str(), "test"), 0);
  }
  std::vector<Table> years;
  for (const fs::path& project : {model, bare}) {
    Dialog d;
    d.dlg.LoadModel(QString::fromStdString(project.string()));
    ASSERT_TRUE(d.dlg.Complete()) << d.get<QLabel>("msg")->text().toStdString();
    d.selectParams("Energy");
    d.rotations("0", "90", "0");
    vui::ScriptedQuestions questions;
    questions.answer(plat::IDNO);  // the project's own time steps
    d.get<QPushButton>("simulation")->click();
    ASSERT_EQ(d.dlg.LastReports().size(), 1u) << project;
    years.push_back(ReadTable(dir / (project.stem().string() + "_00.txt")));
  }
  ASSERT_EQ(years[0].rows, 365 * 24);
  EXPECT_EQ(years[1].rows, years[0].rows);
  EXPECT_GT(years[0].heating, 100);
  EXPECT_EQ(years[1].heating, years[0].heating);
}

TEST(BatchDialog, StopDuringTheSecondRunKeepsTheFirstAndEndsTheBatch) {
  const fs::path dir = TestDir();
  const fs::path model = CopyExample(dir);
  Dialog d;
  d.dlg.LoadModel(QString::fromStdString(model.string()));
  ASSERT_TRUE(d.dlg.Complete());
  d.selectParams("Energy");
  d.rotations("0", "45", "90");
  vui::ScriptedQuestions questions;
  // The example is set to the time steps the engine recommends: no question before a run.
  questions.answer(plat::IDYES);  // the engine's "stop the simulation?"
  // Stop is pressed once the first run has reported, while the second one lets events through.
  auto* list = d.get<QListWidget>("variants");
  auto* stop = d.get<QPushButton>("stop");
  bool pressed = false;
  QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, [&] {
    if (list->count() == 1)
      QTimer::singleShot(0, [&] {
        pressed = stop->isEnabled();
        stop->click();
      });
  });
  d.get<QPushButton>("simulation")->click();
  ASSERT_TRUE(pressed);
  ASSERT_EQ(questions.asked().size(), 1u);
  EXPECT_TRUE(questions.asked()[0].text.startsWith("Stop")) << questions.asked()[0].text.toStdString();

  const auto& reports = d.dlg.LastReports();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].outcome, vexobatch::Outcome::kWritten);
  EXPECT_EQ(reports[1].outcome, vexobatch::Outcome::kStopped);
  EXPECT_EQ(reports[2].outcome, vexobatch::Outcome::kSkipped);
  const Table first = ReadTable(dir / "office_00.txt");
  EXPECT_EQ(first.rows, 365 * 24);
  EXPECT_GT(first.heating, 0);
  EXPECT_FALSE(fs::exists(dir / "office_01.txt"));
  EXPECT_FALSE(fs::exists(dir / "office_02.txt"));
  ASSERT_EQ(list->count(), 3);
  EXPECT_TRUE(list->item(1)->text().endsWith("stopped")) << list->item(1)->text().toStdString();
  EXPECT_EQ(d.get<QLabel>("msg")->text(), "Finished");
  EXPECT_EQ(d.dlg.Run()->Model()->Name(), model.string());
}

std::vector<std::string> ElementNumbers(ZanTotalModel* model) {
  std::vector<std::string> out;
  for (STEPheader* h = model->Inst(); h; h = h->NextHead())
    if (auto* el = dynamic_cast<BuildingElement*>(h)) out.push_back(el->Sfb().c_str());
  return out;
}

// An alternative element of the group runs as its own variant, and afterwards every element
// carries its own number again.
TEST(BatchDialog, AlternativeElementRunsAndTheNumbersAreRestored) {
  const fs::path dir = TestDir();
  const fs::path model = CopyExample(dir);
  Dialog d;
  d.dlg.LoadModel(QString::fromStdString(model.string()));
  ASSERT_TRUE(d.dlg.Complete());
  d.selectParams("Energy");
  auto* element = d.get<QComboBox>("element");
  auto* list = d.get<QListWidget>("alternatives");
  // The first element whose group offers another element.
  int marked = -1;
  for (int i = 0; i < element->count() && marked < 0; ++i) {
    element->setCurrentIndex(i);
    if (list->count() < 2) continue;
    for (int j = 0; j < list->count(); ++j)
      if (list->item(j)->checkState() == Qt::Checked) marked = j;
  }
  ASSERT_GE(marked, 0) << "no element with alternatives in the example";
  const int other = marked == 0 ? 1 : 0;
  list->item(other)->setCheckState(Qt::Checked);
  const std::vector<std::string> numbers = ElementNumbers(d.dlg.Run()->Model());
  const QString shown = element->currentText();

  vui::ScriptedQuestions questions;
  for (int i = 0; i < 2; ++i) questions.answer(plat::IDNO);
  d.get<QPushButton>("simulation")->click();

  const auto& reports = d.dlg.LastReports();
  ASSERT_EQ(reports.size(), 2u);
  for (const auto& r : reports) EXPECT_EQ(r.outcome, vexobatch::Outcome::kWritten) << r.variant.text;
  const Table a = ReadTable(dir / "office_00.txt"), b = ReadTable(dir / "office_01.txt");
  EXPECT_EQ(a.title, reports[0].variant.text);
  EXPECT_EQ(b.title, reports[1].variant.text);
  EXPECT_NE(reports[0].variant.sfb, reports[1].variant.sfb);
  EXPECT_GT(a.heating, 0);
  EXPECT_GT(b.heating, 0);
  EXPECT_EQ(ElementNumbers(d.dlg.Run()->Model()), numbers);
  EXPECT_EQ(element->currentText(), shown);
}

TEST(BatchDialog, StepZeroRunsNothingAndNewerFormatIsNotLoaded) {
  const fs::path dir = TestDir();
  const fs::path model = CopyExample(dir);
  Dialog d;
  d.dlg.LoadModel(QString::fromStdString(model.string()));
  ASSERT_TRUE(d.dlg.Complete());
  d.selectParams("Energy");
  d.rotations("0", "0", "90");
  d.get<QPushButton>("simulation")->click();
  EXPECT_TRUE(d.dlg.LastReports().empty());
  EXPECT_EQ(d.get<QLabel>("msg")->text(), "Finished");
  EXPECT_FALSE(fs::exists(dir / "office_00.txt"));

  const fs::path newer = dir / "newer.vexoxml";
  ASSERT_GE(d.dlg.Run()->Model()->WriteXml(newer.string().c_str(), "test"), 0);
  std::string text = ReadText(newer);
  const std::size_t at = text.find(" format=\"1\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 11, " format=\"2\"");
  std::ofstream(newer, std::ios::binary | std::ios::trunc) << text;
  d.dlg.LoadModel(QString::fromStdString(newer.string()));
  EXPECT_EQ(d.get<QLabel>("msg")->text(), "Model saved in file format 2 (newer than 1) - not loaded");
  EXPECT_FALSE(d.get<QPushButton>("simulation")->isEnabled());
  EXPECT_FALSE(d.get<QComboBox>("params")->isEnabled());
}


// Loading tells which file is at fault and what is wrong with it.
TEST(BatchDialog, LoadingNamesTheFileAtFault) {
  const fs::path dir = TestDir();
  struct Case {
    const char* what;
    std::function<fs::path(const fs::path&)> make;
    std::function<std::string(const fs::path&)> expected;  // the start of the message
  } cases[] = {
      {"missing model", [](const fs::path& d) { return d / "nowhere.zan"; },
       [](const fs::path& m) { return "Model file not found or not readable: " + m.string(); }},
      {"garbage",
       [](const fs::path& d) {
         std::ofstream(d / "garbage.zan", std::ios::binary) << std::string("\x7f" "ELF\x02\x01\x01 not a model", 20);
         return d / "garbage.zan";
       },
       [](const fs::path& m) { return "Model file " + m.string() + " is not a model that can be read"; }},
      {"model cut short",
       [](const fs::path& d) {
         const std::string text = ReadText(VEXOBATCH_EXAMPLE);
         std::ofstream(d / "cut.zan", std::ios::binary) << text.substr(0, text.size() / 2);
         return d / "cut.zan";
       },
       [](const fs::path& m) { return "Model file " + m.string() + " has "; }},
      {"missing database",
       [](const fs::path& d) {
         // A database of the project's own: the program's standard one never stands in for it.
         const fs::path m = CopyExample(d);
         std::string text = ReadText(m);
         text.replace(text.find("'Standard.zandb'"), 16, "'Own.zandb'");
         std::ofstream(m, std::ios::binary) << text;
         return m;
       },
       [](const fs::path& m) { return "Model incomplete: Database not found or not readable: " + (m.parent_path() / "Own.zandb").string(); }},
      {"missing weather",
       [](const fs::path& d) {
         // A name the program's Climate folder does not hold either.
         const fs::path m = CopyExample(d);
         std::string text = ReadText(m);
         text.replace(text.find("'Synthetic.dry'"), 15, "'Nowhere.dry'");
         std::ofstream(m, std::ios::binary) << text;
         return m;
       },
       [](const fs::path& m) { return "Model incomplete: Missing or unreadable weather file: " + (m.parent_path() / "Nowhere.dry").string(); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path sub = dir / std::to_string(n++);
    fs::create_directories(sub);
    const fs::path model = c.make(sub);
    Dialog d;
    d.dlg.LoadModel(QString::fromStdString(model.string()));
    const std::string msg = d.get<QLabel>("msg")->text().toStdString();
    EXPECT_TRUE(msg.starts_with(c.expected(model))) << c.what << "\n" << msg;
    EXPECT_FALSE(d.dlg.Complete()) << c.what;
    EXPECT_FALSE(d.get<QPushButton>("simulation")->isEnabled()) << c.what;
  }
}

// A copy of the example without the standard database beside it (as copied from the installed
// example) is complete on the program's own database, and the message names the file used.
TEST(BatchDialog, MissingStandardDatabaseIsTheProgramsOwn) {
  const fs::path dir = TestDir();
  const fs::path model = CopyExample(dir);
  fs::remove(dir / "Standard.zandb");
  Dialog d;
  d.dlg.LoadModel(QString::fromStdString(model.string()));
  EXPECT_TRUE(d.dlg.Complete());
  const std::string msg = d.get<QLabel>("msg")->text().toStdString();
  const std::string prefix = "Model complete: Database recorded in the model was not found at '" +
                             (dir / "Standard.zandb").string() + "'; using the program's standard database '";
  ASSERT_TRUE(msg.starts_with(prefix)) << msg;
  const std::string used = msg.substr(prefix.size(), msg.size() - prefix.size() - 1);
  EXPECT_TRUE(fs::equivalent(used, VEXOBATCH_STANDARD_DATABASE)) << used;
}

// A copy of the example alone in its folder (no weather beside it) runs on the weather file of
// that name in the program's Climate folder, as the command-line runner does.
TEST(BatchDialog, WeatherNotBesideTheModelIsTheClimateFolders) {
  const fs::path dir = TestDir();
  const fs::path model = CopyExample(dir);
  fs::remove(dir / "Synthetic.dry");
  Dialog d;
  d.dlg.LoadModel(QString::fromStdString(model.string()));
  EXPECT_TRUE(d.dlg.Complete()) << d.get<QLabel>("msg")->text().toStdString();
  EXPECT_EQ(d.get<QLabel>("msg")->text(), "Model complete");
  d.selectParams("Energy");
  d.rotations("0", "90", "0");
  EXPECT_TRUE(d.get<QPushButton>("simulation")->isEnabled());
}

// A fresh copy of the example in `sub`, loaded, with one variant (rotation 0) to run.
void LoadOneVariant(Dialog& d, const fs::path& sub) {
  fs::create_directories(sub);
  const fs::path model = CopyExample(sub);
  d.dlg.LoadModel(QString::fromStdString(model.string()));
  ASSERT_TRUE(d.dlg.Complete()) << d.get<QLabel>("msg")->text().toStdString();
  d.selectParams("Energy");
  d.rotations("0", "90", "0");
}

// A variant whose files cannot be written fails before its run and says which file and why.
TEST(BatchDialog, VariantThatCannotWriteNamesTheFile) {
  const fs::path dir = TestDir();
  struct Case {
    const char* what;
    bool permissions;  // the superuser writes in any folder: such a case says nothing then
    std::function<void(const fs::path&)> block;
    std::function<std::string(const fs::path&)> reason;
  } cases[] = {
      {"results name taken by a folder", false, [](const fs::path& d) { fs::create_directory(d / "office_00.txt"); },
       [](const fs::path& d) { return "results file " + (d / "office_00.txt").string() + " cannot be written: it is a folder"; }},
      {"project folder read-only", true,
       [](const fs::path& d) { fs::permissions(d, fs::perms::owner_write, fs::perm_options::remove); },
       [](const fs::path& d) { return "result file " + (d / "office_00.g97").string() + " cannot be written: Permission denied"; }},
  };
  int n = 0;
  for (const Case& c : cases) {
    if (c.permissions && ::geteuid() == 0) continue;
    const fs::path sub = dir / std::to_string(n++);
    Dialog d;
    ASSERT_NO_FATAL_FAILURE(LoadOneVariant(d, sub)) << c.what;
    c.block(sub);
    vui::ScriptedQuestions questions;  // a run that started after all would keep its time steps
    questions.answer(plat::IDNO);
    d.get<QPushButton>("simulation")->click();
    fs::permissions(sub, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_TRUE(questions.asked().empty()) << c.what << ": the variant ran";
    const auto& reports = d.dlg.LastReports();
    ASSERT_EQ(reports.size(), 1u) << c.what;
    EXPECT_EQ(reports[0].outcome, vexobatch::Outcome::kFailed) << c.what;
    EXPECT_EQ(reports[0].reason, c.reason(sub)) << c.what;
    auto* list = d.get<QListWidget>("variants");
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().toStdString().ends_with("failed (" + c.reason(sub) + ")"))
        << list->item(0)->text().toStdString();
    EXPECT_FALSE(fs::exists(sub / "office_00.g97")) << c.what;
  }
}

// Restores the folder the tests started in.
struct InFolder {
  explicit InFolder(const fs::path& dir) : before(fs::current_path()) { fs::current_path(dir); }
  ~InFolder() { fs::current_path(before); }
  fs::path before;
};

// Started in the project's folder with the project's name alone, as a double click or a
// terminal in that folder starts it: the variant runs there, and once it has ended another run
// of the variant may take its files while the window stays open.
TEST(BatchDialog, ProjectNamedFromItsOwnFolderRunsAndLetsGoOfEachVariant) {
  const fs::path root = TestDir();
  const fs::path dir = root / "Łódź";
  fs::create_directories(dir);
  CopyExample(dir);
  Dialog d;
  {
    InFolder here(dir);
    d.dlg.LoadFromCommandLine({QStringLiteral("office.zan")});
  }
  ASSERT_TRUE(d.dlg.Complete()) << d.get<QLabel>("msg")->text().toStdString();
  d.selectParams("Energy");
  d.rotations("0", "90", "90");
  vui::ScriptedQuestions questions;
  for (int i = 0; i < 2; ++i) questions.answer(plat::IDNO);
  {
    // Run from another folder: nothing may depend on the folder it started in.
    InFolder elsewhere(root);
    d.get<QPushButton>("simulation")->click();
  }
  const auto& reports = d.dlg.LastReports();
  ASSERT_EQ(reports.size(), 2u);
  for (const auto& r : reports) EXPECT_EQ(r.outcome, vexobatch::Outcome::kWritten) << r.reason;
  for (const char* name : {"office_00", "office_01"}) {
    EXPECT_EQ(ReadTable(dir / (std::string(name) + ".txt")).rows, 365 * 24) << name;
    // The runners' own lock: taken at once, as VexoCLI would take it now.
    vexorun::EngineFilesLock other;
    std::string problem;
    EXPECT_EQ(other.Acquire(plat::PathTextFromUtf8((dir / (std::string(name) + ".zan")).string()), &problem),
              vexorun::EngineFilesLock::Result::kHeld)
        << name << ": " << problem;
  }
  EXPECT_EQ(d.get<QLabel>("msg")->text(), "Finished");
}

// A project named on the command line that is not there: the dialog says so, with its path.
TEST(BatchDialog, MissingProjectOnTheCommandLineIsSaidSo) {
  const fs::path dir = TestDir();
  Dialog d;
  {
    InFolder here(dir);
    d.dlg.LoadFromCommandLine({QStringLiteral("\"no such.zan\"")});
  }
  EXPECT_EQ(d.get<QLabel>("msg")->text().toStdString(),
            "Model file not found or not readable: " + (dir / "no such.zan").string());
  EXPECT_EQ(d.get<QLabel>("modelPath")->text().toStdString(), (dir / "no such.zan").string());
  EXPECT_FALSE(d.get<QPushButton>("simulation")->isEnabled());
}

// A variant that the engine stops shows the engine's own first error on its line.
TEST(BatchDialog, FailedVariantShowsTheEnginesReason) {
  const fs::path dir = TestDir();
  struct Case {
    const char* what;
    // Breaks the loaded project or its files; answers the start of the reason expected.
    std::function<std::string(CVexoBatchDlg&, const fs::path&)> breakIt;
  } cases[] = {
      {"face without a construction",
       [](CVexoBatchDlg& dlg, const fs::path&) {
         for (STEPheader* h = dlg.Run()->Model()->Inst(); h; h = h->NextHead())
           if (auto* face = dynamic_cast<Face*>(h); face && face->RepresentsEnclElem()) {
             face->RepresentsEnclElem()->RepresentedBy(nullptr);
             face->RepresentsEnclElem(nullptr);
             return "No Construction: FACE '" + std::string(face->Id()) + "'";
           }
         return std::string("no face");
       }},
      // The roof's layers are met after those of the walls and floors are listed.
      {"roof layer of no thickness",
       [](CVexoBatchDlg& dlg, const fs::path&) {
         for (STEPheader* h = dlg.Run()->Model()->Inst(); h; h = h->NextHead())
           if (auto* e = dynamic_cast<ConstructionElement*>(h); e && std::string(e->Sfb().c_str()) == "27.40.01") {
             static_cast<Layer*>(e->ComposedOf()->First()->value.inst)->Thickness(0);
             return "No thickness of material layer: CONSTRUCTION_ELEMENT '" + std::string(e->Id()) + "'";
           }
         return std::string("no roof");
       }},
      // Every output list names a zone that is not there.
      {"output list that matches nothing",
       [](CVexoBatchDlg& dlg, const fs::path&) {
         for (STEPheader* h = dlg.Run()->Model()->Inst(); h; h = h->NextHead())
           if (auto* p = dynamic_cast<Params*>(h)) {
             p->Param()->Clear();
             p->Param()->Append("Top(Ground 9)\xB0" "C");
           }
         return std::string("No output parameter of the list '");
       }},
      // A whole January (72-byte header, 386-byte days) runs into February's missing days.
      {"weather file cut after a month",
       [](CVexoBatchDlg&, const fs::path& d) {
         const std::string weather = ReadText(d / "Synthetic.dry");
         std::ofstream(d / "Synthetic.dry", std::ios::binary | std::ios::trunc) << weather.substr(0, 72 + 386 * 31);
         return std::string("Missing weather data for date ");
       }},
      // A file cut inside a day is damaged: named with the day before the run starts.
      {"weather file cut inside a day",
       [](CVexoBatchDlg&, const fs::path& d) {
         const std::string weather = ReadText(d / "Synthetic.dry");
         std::ofstream(d / "Synthetic.dry", std::ios::binary | std::ios::trunc) << weather.substr(0, 72 + 386 * 30 + 5);
         return "Can't Open Weather Data File: Weather file " + (d / "Synthetic.dry").string() + " ends inside day 31";
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path sub = dir / std::to_string(n++);
    Dialog d;
    ASSERT_NO_FATAL_FAILURE(LoadOneVariant(d, sub)) << c.what;
    const std::string reason = c.breakIt(d.dlg, sub);
    vui::ScriptedQuestions questions;
    questions.answer(plat::IDNO);
    d.get<QPushButton>("simulation")->click();
    const auto& reports = d.dlg.LastReports();
    ASSERT_EQ(reports.size(), 1u) << c.what;
    EXPECT_EQ(reports[0].outcome, vexobatch::Outcome::kFailed) << c.what;
    EXPECT_TRUE(reports[0].reason.starts_with(reason)) << c.what << ": " << reports[0].reason;
    auto* list = d.get<QListWidget>("variants");
    ASSERT_EQ(list->count(), 1);
    EXPECT_NE(list->item(0)->text().toStdString().find("failed (" + reason), std::string::npos)
        << list->item(0)->text().toStdString();
    // No question box held the batch: the notice went to the variant's line.
    for (const auto& asked : questions.asked()) EXPECT_FALSE(asked.text.startsWith("Missing weather")) << c.what;
    EXPECT_FALSE(fs::exists(sub / "office_00.txt")) << c.what;
  }
}

// No one answers a question in a batch: a variant takes the recommended time steps up to 255 as
// the command-line runner does (the example's constructions ask for 20), and a variant that
// needs more fails naming the construction and the steps to set.
TEST(BatchDialog, RecommendedTimeStepsAreTakenWithoutAQuestion) {
  const fs::path dir = TestDir();
  const struct {
    const char* what;
    double lambda;  // of the roof's first layer, then 20 mm thick (0: as it is)
  } cases[] = {{"the example's", 0}, {"a roof slab of 20 mm at copper's conductivity", 380}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path sub = dir / std::to_string(n++);
    Dialog d;
    ASSERT_NO_FATAL_FAILURE(LoadOneVariant(d, sub));
    qorn5& engine = d.dlg.Run()->Engine();
    engine.timeSteps = 2;
    engine.lastDay = engine.firstDay + 1;
    if (c.lambda > 0)
      for (STEPheader* h = d.dlg.Run()->Model()->Inst(); h; h = h->NextHead())
        if (auto* e = dynamic_cast<ConstructionElement*>(h); e && std::string(e->Sfb().c_str()) == "27.40.01") {
          auto* slab = static_cast<Layer*>(e->ComposedOf()->First()->value.inst);
          slab->Thickness(0.02);
          static_cast<ConstructionMaterial*>(slab->MadeOf())->Lambda(c.lambda);
        }
    vui::ScriptedQuestions questions;
    d.get<QPushButton>("simulation")->click();
    EXPECT_TRUE(questions.asked().empty()) << questions.asked().front().text.toStdString();
    const auto& reports = d.dlg.LastReports();
    ASSERT_EQ(reports.size(), 1u);
    if (c.lambda == 0) {
      EXPECT_EQ(reports[0].outcome, vexobatch::Outcome::kWritten) << reports[0].reason;
      EXPECT_EQ(engine.timeSteps, 20);
      EXPECT_EQ(ReadTable(sub / "office_00.txt").rows, 2 * 24);
    } else {
      EXPECT_EQ(reports[0].outcome, vexobatch::Outcome::kFailed);
      EXPECT_TRUE(reports[0].reason.starts_with("Construction '")) << reports[0].reason;
      EXPECT_NE(reports[0].reason.find("time steps an hour; the project has 2, and a run takes at most 255 on its "
                                       "own: set the project's time steps (Tstep) to"),
                std::string::npos)
          << reports[0].reason;
    }
  }
}

// No one answers a question in a batch: a run whose zones have not settled after the days of
// stabilising the batch's settings give goes on from there, as the command-line runner does,
// and the variant's note says so with the setting that gives more days.
TEST(BatchDialog, StabilisingStopsAfterItsDaysAndTheVariantSaysSo) {
  const std::string application = Qorn5ProfileApplication();
  Qorn5SetProfile("Kelvara", "VexoBatch");
  plat::Profile profile("Kelvara", "VexoBatch");
  ASSERT_TRUE(profile.WriteProfileInt("Qorn5Default", "MaxIter", 1));
  Dialog d;
  ASSERT_NO_FATAL_FAILURE(LoadOneVariant(d, TestDir()));
  qorn5& engine = d.dlg.Run()->Engine();
  engine.lastDay = engine.firstDay;
  vui::ScriptedQuestions questions;
  d.get<QPushButton>("simulation")->click();
  EXPECT_TRUE(questions.asked().empty()) << questions.asked().front().text.toStdString();
  const auto& reports = d.dlg.LastReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].outcome, vexobatch::Outcome::kWritten) << reports[0].reason;
  const std::string said = "Stabilizing is not completed: stopped after 1 days, dt = ";
  const auto note = std::find_if(reports[0].notes.begin(), reports[0].notes.end(),
                                 [&](const std::string& n) { return n.starts_with(said); });
  ASSERT_NE(note, reports[0].notes.end()) << ::testing::PrintToString(reports[0].notes);
  EXPECT_NE(note->find("More days: \"MaxIter\" under Software\\Kelvara\\VexoBatch\\Qorn5Default"), std::string::npos)
      << *note;
  // One day has no earlier day to compare with: the note gives that day's change alone.
  EXPECT_NE(note->find(", no delta: no earlier day to compare; the run starts from there."), std::string::npos) << *note;
  EXPECT_EQ(note->find("delta ="), std::string::npos) << *note;
  const double dt = std::strtod(note->c_str() + said.size(), nullptr);
  EXPECT_TRUE(dt >= 0 && dt < 50) << *note;
  auto* list = d.get<QListWidget>("variants");
  QString shown;
  for (int i = 1; i < list->count(); ++i)
    if (list->item(i)->text().trimmed().startsWith(QString::fromStdString(said))) shown = list->item(i)->text().trimmed();
  EXPECT_FALSE(shown.isEmpty()) << "the note under the variant's line";
  EXPECT_TRUE(shown.contains(QStringLiteral("no earlier day to compare"))) << shown.toStdString();
  EXPECT_FALSE(shown.contains(QStringLiteral("delta ="))) << shown.toStdString();
  profile.DeleteProfileSection("Qorn5Default");
  Qorn5SetProfile("Kelvara", application);
}

}  // namespace

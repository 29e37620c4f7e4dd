// The simulation pages show the project that is open. After File > Open of another project the
// Options, Moisture and Parameters pages show that project's own values, and showing them, or
// leaving them, changes nothing of it: a save writes the project as it was.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTabWidget>

#include <sstream>

#include "commands.h"
#include "firstproject.h"
#include "run_and_save.h"
#include "vexoui/questions.h"
#include "zanmdl/entities.h"

namespace {

using namespace shelltest;

// A saved project without the line that names the file and the time of the save.
std::string WithoutHeader(const fs::path& saved) {
  std::istringstream in(Content(saved));
  std::string out, line;
  while (std::getline(in, line))
    if (line.find("FILE_NAME(") == std::string::npos) out += line + "\n";
  return out;
}

// The records the simulation pages keep in a project: the project record with the run
// options and period, the moisture record, the output lists.
std::string PageRecords(const std::string& text) {
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line))
    for (const char* tag : {"<ZAN_PROJECT ", "<MOIST", "<CONST_LIST", "<PARAM_LIST", "<PARAMS "})
      if (line.find(tag) != std::string::npos) {
        out += line + "\n";
        break;
      }
  return out;
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// The example with a period of its own (1 February to 31 December, 10 steps an hour) and its
// output list "Energy" named "Energie", in a folder of its own.
fs::path OtherProject(const fs::path& dir) {
  const fs::path folder = dir / "other";
  fs::create_directories(folder);
  std::string text = Content(fs::path(VEXO_EXAMPLES) / "office.zan");
  Replace(text, "'Standard.zandb',20,", "'Standard.zandb',10,");
  Replace(text, "'2001.1.1','2001.12.31'", "'2001.2.1','2001.12.31'");
  Replace(text, "PARAMS('','Energy'", "PARAMS('','Energie'");
  Write(folder / "other.zan", text);
  fs::copy_file(VEXO_STANDARD_DATABASE, folder / "Standard.zandb", fs::copy_options::overwrite_existing);
  return folder / "other.zan";
}

void Trigger(vexo::CSplitterFrame& f, const char* path) {
  QAction* a = vexo::MenuCommand(f.menuBar(), QString::fromLatin1(path));
  ASSERT_NE(a, nullptr) << path;
  a->trigger();
}

vexo::CQorn5PropertySheet* Sheet(vexo::CSplitterFrame& f) {
  auto* view = qobject_cast<vexo::CQorn5View*>(f.workArea(2));
  return view ? view->sheet() : nullptr;
}

// Every page of the sheet shown once, as tabs clicked one after another, ending on the Options page.
void ShowEveryPage(vexo::CQorn5PropertySheet* sheet) {
  for (int i = 0; i < sheet->pageCount(); ++i) sheet->tabs()->setCurrentIndex(i);
  sheet->tabs()->setCurrentIndex(0);
}

QStringList ListNames(vexo::CQorn5PropertySheet* sheet) {
  auto* names = sheet->paramPage()->findChild<QComboBox*>("listName");
  QStringList all;
  for (int i = 0; names && i < names->count(); ++i) all << names->itemText(i);
  return all;
}

TEST(ProjectPages, AnotherProjectOpenedShowsItsOwnValuesAndIsSavedAsItWas) {
  const fs::path dir = Folder("projectpages");
  const fs::path a = Example(dir);
  const fs::path b = OtherProject(dir);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  // B as the program writes it, its pages never shown: what every later save of B must give.
  ASSERT_TRUE(app.InitInstance(Q(b)));
  vexo::CSplitterFrame& f = *app.mainFrame();
  Trigger(f, "File > Save");
  const fs::path savedB = app.document()->path().toStdString();
  ASSERT_EQ(savedB.extension(), ".vexoxml");
  const std::string asWritten = WithoutHeader(savedB);

  // A: its period ends on 28 March, its moisture defaults take 15 °C; saved.
  q.answerFile(Q(a));
  Trigger(f, "File > Open...");
  ASSERT_EQ(fs::path(app.document()->path().toStdString()), a);
  Trigger(f, "View > Show qorn5");
  vexo::CQorn5PropertySheet* sheet = Sheet(f);
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->activePage(), sheet->optionsPage());
  auto* first = sheet->optionsPage()->findChild<QDateEdit*>("firstDay");
  auto* last = sheet->optionsPage()->findChild<QDateEdit*>("lastDay");
  auto* steps = sheet->optionsPage()->findChild<QLineEdit*>("timeSteps");
  ASSERT_TRUE(first && last && steps);
  EXPECT_EQ(steps->text(), "20");
  last->setDate(QDate(2001, 3, 28));
  QLineEdit* temperature = nullptr;
  if (sheet->moisturePage()) {
    sheet->tabs()->setCurrentIndex(sheet->indexOf(sheet->moisturePage()));
    temperature = sheet->moisturePage()->findChild<QLineEdit*>("temperature");
    ASSERT_NE(temperature, nullptr);
    EXPECT_EQ(temperature->text(), "20");
    temperature->setText("15");
  }
  Trigger(f, "File > Save");
  EXPECT_FALSE(f.windowTitle().contains('*')) << f.windowTitle().toStdString();

  // B again: each page shows B's own values.
  q.answerFile(Q(savedB));
  Trigger(f, "File > Open...");
  ASSERT_EQ(fs::path(app.document()->path().toStdString()), savedB);
  Trigger(f, "View > Show qorn5");
  EXPECT_EQ(Sheet(f), sheet);
  EXPECT_EQ(first->date(), QDate(2001, 2, 1));
  EXPECT_EQ(last->date(), QDate(2001, 12, 31));
  EXPECT_EQ(steps->text(), "10");
  if (temperature) {
    sheet->tabs()->setCurrentIndex(sheet->indexOf(sheet->moisturePage()));
    EXPECT_EQ(temperature->text(), "20");
  }
  sheet->tabs()->setCurrentIndex(sheet->paramIndex());
  EXPECT_TRUE(ListNames(sheet).contains("Energie")) << ListNames(sheet).join(',').toStdString();
  EXPECT_FALSE(ListNames(sheet).contains("Energy"));
  ShowEveryPage(sheet);
  EXPECT_EQ(first->date(), QDate(2001, 2, 1));
  EXPECT_EQ(last->date(), QDate(2001, 12, 31));

  // Ctrl+S on the Options page writes B's records as they were (each open of a project names
  // the finishes it completes anew, so only the pages' records are compared with the first
  // save); leaving the pages again and saving changes nothing at all.
  Trigger(f, "File > Save");
  const std::string again = WithoutHeader(savedB);
  ASSERT_FALSE(PageRecords(asWritten).empty());
  EXPECT_EQ(PageRecords(again), PageRecords(asWritten));
  ShowEveryPage(sheet);
  EXPECT_FALSE(f.windowTitle().contains('*')) << f.windowTitle().toStdString();
  Trigger(f, "File > Save");
  EXPECT_EQ(WithoutHeader(savedB), again);

  // A value the user changes on B's page is B's: marked, and saved.
  steps->setText("12");
  sheet->tabs()->setCurrentIndex(sheet->simulationIndex());
  EXPECT_TRUE(f.windowTitle().contains('*')) << f.windowTitle().toStdString();
  auto* project = static_cast<ZanProject*>(f.Model()->FindFirst(ZanProject::kType));
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(project->Tstep(), 12);
  EXPECT_EQ(std::string(project->StartTime().c_str()), "2001.2.1");
  EXPECT_EQ(std::string(project->EndTime().c_str()), "2001.12.31");
  app.document()->SetModifiedFlag(false);
}

// The moisture defaults written in a project file ("<default_t>" and its figure), or "" for none.
std::string MoistureTemperatures(const fs::path& saved) {
  std::istringstream in(Content(saved));
  std::string out, line;
  while (std::getline(in, line))
    if (const std::size_t at = line.find("<default_t>"); at != std::string::npos)
      out += line.substr(at, line.find('<', at + 1) - at) + ";";
  return out;
}

// A project inserted into the one open brings its moisture record: the pages show the project as
// it stands after Insert, Undo, Redo and Recover, and showing them or clicking between them marks
// nothing and writes nothing; a save holds the inserted record as it came.
TEST(ProjectPages, AnInsertedProjectShowsOnThePagesAndOnlyTheUsersValuesAreWritten) {
  const fs::path dir = Folder("insertpages");
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  const fs::path a = Example(dir / "a");
  const fs::path b = Example(dir / "b");
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  vexo::CSplitterFrame* frame = nullptr;
  auto modified = [&] { return frame->windowTitle().contains('*'); };

  // B as the program saves it, without a moisture record.
  ASSERT_TRUE(app.InitInstance(Q(b)));
  frame = app.mainFrame();
  vexo::CSplitterFrame& f = *frame;
  Trigger(f, "File > Save");
  const fs::path savedB = app.document()->path().toStdString();
  ASSERT_EQ(MoistureTemperatures(savedB), "");

  // A: its moisture defaults take 15 °C; saved.
  q.answerFile(Q(a));
  Trigger(f, "File > Open...");
  Trigger(f, "View > Show qorn5");
  vexo::CQorn5PropertySheet* sheet = Sheet(f);
  ASSERT_NE(sheet, nullptr);
  ASSERT_NE(sheet->moisturePage(), nullptr) << "the example's database has moisture properties";
  const int moistureTab = sheet->indexOf(sheet->moisturePage());
  const int optionsTab = sheet->indexOf(sheet->optionsPage());
  auto* temperature = sheet->moisturePage()->findChild<QLineEdit*>("temperature");
  ASSERT_NE(temperature, nullptr);
  sheet->tabs()->setCurrentIndex(moistureTab);
  temperature->setText("15");
  Trigger(f, "File > Save");
  const fs::path savedA = app.document()->path().toStdString();
  ASSERT_EQ(MoistureTemperatures(savedA), "<default_t>15;");

  // B again: the Moisture tab, then the Options tab; then Edit > Insert > Project... A.
  q.answerFile(Q(savedB));
  Trigger(f, "File > Open...");
  ASSERT_EQ(fs::path(app.document()->path().toStdString()), savedB);
  Trigger(f, "View > Show qorn5");
  sheet->tabs()->setCurrentIndex(moistureTab);
  EXPECT_EQ(temperature->text().toStdString(), "20");
  sheet->tabs()->setCurrentIndex(optionsTab);
  app.document()->SetModifiedFlag(false);
  vexo::SetInsertDialog([&](QWidget*, vexo::InsertRequest& asked) {
    asked.path = Q(savedA);
    return true;
  });
  Trigger(f, "Edit > Insert > Project...");
  vexo::SetInsertDialog(nullptr);
  EXPECT_TRUE(modified()) << "the insert changed the project";
  Trigger(f, "File > Save");
  EXPECT_FALSE(modified());
  EXPECT_EQ(MoistureTemperatures(savedB), "<default_t>15;");

  // The pages show the inserted record; clicking between them changes nothing.
  sheet->tabs()->setCurrentIndex(moistureTab);
  EXPECT_EQ(temperature->text().toStdString(), "15");
  sheet->tabs()->setCurrentIndex(optionsTab);
  EXPECT_FALSE(modified()) << f.windowTitle().toStdString();
  ShowEveryPage(sheet);
  EXPECT_FALSE(modified()) << f.windowTitle().toStdString();
  const std::string inserted = WithoutHeader(savedB);
  Trigger(f, "File > Save");
  EXPECT_EQ(MoistureTemperatures(savedB), "<default_t>15;");
  EXPECT_TRUE(WithoutHeader(savedB) == inserted) << "a save without changes writes the project as it was";

  // Undo takes the insert back: the page shows B's own defaults again and writes none of them;
  // Redo brings the inserted record back to the page.
  sheet->tabs()->setCurrentIndex(moistureTab);
  Trigger(f, "View > Show Kestra");
  ASSERT_TRUE(Command(app, vexo::ID_EDIT_UNDO));
  Trigger(f, "View > Show qorn5");
  sheet->tabs()->setCurrentIndex(optionsTab);
  sheet->tabs()->setCurrentIndex(moistureTab);
  EXPECT_EQ(temperature->text().toStdString(), "20");
  sheet->tabs()->setCurrentIndex(optionsTab);
  Trigger(f, "File > Save");
  EXPECT_EQ(MoistureTemperatures(savedB), "");
  Trigger(f, "View > Show Kestra");
  ASSERT_TRUE(Command(app, vexo::ID_EDIT_REDO));
  Trigger(f, "View > Show qorn5");
  sheet->tabs()->setCurrentIndex(moistureTab);
  EXPECT_EQ(temperature->text().toStdString(), "15");
  sheet->tabs()->setCurrentIndex(optionsTab);
  Trigger(f, "File > Save");
  EXPECT_EQ(MoistureTemperatures(savedB), "<default_t>15;");

  // A value the user types is the project's: marked, and saved.
  sheet->tabs()->setCurrentIndex(moistureTab);
  temperature->setText("17");
  sheet->tabs()->setCurrentIndex(optionsTab);
  EXPECT_TRUE(modified());
  Trigger(f, "File > Save");
  EXPECT_EQ(MoistureTemperatures(savedB), "<default_t>17;");

  // File > Recover of the snapshot kept before the insert: the pages read that project.
  fs::path before;
  for (const auto& e : fs::directory_iterator(savedB.parent_path()))
    if (e.path().filename().string().front() == '$' && Content(e.path()).find("MOIST_INIT") == std::string::npos)
      before = e.path();
  ASSERT_FALSE(before.empty());
  const fs::path kept = savedB.parent_path() / ("kept$0$" + savedB.filename().string());
  fs::copy_file(before, kept);  // the ring goes when another project is opened
  q.answerFile(Q(kept));
  Trigger(f, "File > Recover...");
  const fs::path recovered = app.document()->path().toStdString();
  ASSERT_EQ(recovered, savedB.parent_path() / ("kept" + savedB.filename().string()));
  sheet->tabs()->setCurrentIndex(moistureTab);
  EXPECT_EQ(temperature->text().toStdString(), "20");
  sheet->tabs()->setCurrentIndex(optionsTab);
  Trigger(f, "File > Save");
  EXPECT_EQ(MoistureTemperatures(recovered), "");
}

// The Tables page's time filter is a time definition of the project as it stands: after an undo
// (which replaces every object) it is the same definition again, and the next run and tables
// take it; another project opened has its own definitions and no filter chosen.
TEST(ProjectPages, TheTablesTimeFilterFollowsTheProjectThroughAnUndo) {
  const fs::path dir = Folder("tablefilter");
  const fs::path a = Example(dir);
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(a)));
  vexo::CSplitterFrame& f = *app.mainFrame();
  vexo::CQorn5PropertySheet* sheet = ShortPeriod(f, 1);
  ASSERT_NE(sheet, nullptr);
  Press(sheet, "start");
  ASSERT_TRUE(sheet->simulationPage()->lastRunComplete());
  sheet->tabs()->setCurrentIndex(sheet->paramIndex());
  sheet->tabs()->setCurrentIndex(sheet->indexOf(sheet->tablePage()));
  ASSERT_EQ(sheet->activePage(), sheet->tablePage()) << "the example's output list has parameters";
  auto* filters = sheet->tablePage()->findChild<QComboBox*>("timeFilter");
  ASSERT_NE(filters, nullptr);
  const int workdays = filters->findText("Workdays");
  ASSERT_GE(workdays, 0);
  filters->setCurrentIndex(workdays);
  emit filters->activated(workdays);
  ASSERT_NE(sheet->tablePage()->timeFilter(), nullptr);

  auto inModel = [&](const STEPheader* object) {
    for (STEPheader* h = f.Model()->Inst(); h; h = h->NextHead())
      if (h == object) return true;
    return false;
  };
  Trigger(f, "View > Show Kestra");
  f.tree()->topLevelItem(0)->setText(0, "Branch office");
  ASSERT_TRUE(Command(app, vexo::ID_EDIT_UNDO));
  Trigger(f, "View > Show qorn5");
  EXPECT_EQ(filters->currentText(), "Workdays");
  TimeDefinition* filter = sheet->tablePage()->timeFilter();
  ASSERT_NE(filter, nullptr);
  EXPECT_TRUE(inModel(filter));
  EXPECT_EQ(std::string(filter->Id()), "Workdays");
  sheet->tabs()->setCurrentIndex(sheet->simulationIndex());
  Press(sheet, "start");
  EXPECT_TRUE(sheet->simulationPage()->lastRunComplete());
  sheet->tabs()->setCurrentIndex(sheet->indexOf(sheet->tablePage()));
  EXPECT_EQ(filters->currentText(), "Workdays");
  EXPECT_TRUE(inModel(sheet->tablePage()->timeFilter()));

  const fs::path other = OtherProject(dir);
  app.document()->SetModifiedFlag(false);
  q.answerFile(Q(other));
  Trigger(f, "File > Open...");
  ASSERT_EQ(fs::path(app.document()->path().toStdString()), other);
  EXPECT_EQ(sheet->tablePage()->timeFilter(), nullptr);
  app.document()->SetModifiedFlag(false);
}

}  // namespace

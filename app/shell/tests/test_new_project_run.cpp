// A person makes a new project with the wizard, builds a house of two rooms with a window through
// the plan view's and the tree's commands and dialogs, saves it, and the runner simulates it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cmath>
#include <functional>

#include "adddialogs.h"
#include "commands.h"
#include "document.h"
#include "modeltree.h"
#include "planview.h"
#include "platform/datadir.h"
#include "platform/run_program.h"
#include "run_and_save.h"
#include "shell_test_util.h"
#include "vexoui/questions.h"
#include "../../editor/ui/tests/dialog_answers.h"
#include "wizard.h"
#include "zanmdl/entities.h"
#include "zanmdl/weather.h"

namespace {

using namespace shelltest;

using dialogtest::AnswerDialog;
using dialogtest::Type;

void Focus(QWidget* w) {
  QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
  QApplication::sendEvent(w, &in);
}

std::vector<Vertex*> VerticesOf(Face* f) {
  std::vector<Vertex*> all;
  for (STEPlist* n = f->has_edge ? f->has_edge->first : nullptr; n; n = n->next) {
    auto* e = static_cast<Edge*>(n->value.inst);
    all.push_back(e->FirstVertex());
    all.push_back(e->SecondVertex());
  }
  return all;
}

// The wall face whose vertices all lie in the plane `axis` = `value`, between `lo` and `hi` along
// the other horizontal axis.
Face* Wall(STEPmodel* m, int axis, double value, double lo, double hi) {
  for (STEPheader* h = m->Inst(); h; h = h->NextHead()) {
    if (h->Type() != Face::kType) continue;
    auto* f = static_cast<Face*>(h);
    if (!f->RepresentsEnclElem() || f->RepresentsEnclElem()->Type() != Construction::kType) continue;
    bool in = true;
    for (Vertex* v : VerticesOf(f)) {
      const double c = axis == 0 ? v->X() : v->Y(), along = axis == 0 ? v->Y() : v->X();
      in = in && std::fabs(c - value) < 1e-6 && along > lo - 1e-6 && along < hi + 1e-6;
    }
    if (in && !VerticesOf(f).empty()) return f;
  }
  return nullptr;
}

QTreeWidgetItem* ItemOf(QTreeWidget* tree, STEPheader* object) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if (vexo::ModelTree::ObjectOf(*it) == object) return *it;
  return nullptr;
}

template <class T>
std::vector<T*> All(STEPmodel* m) {
  std::vector<T*> found;
  for (STEPheader* h = m->Inst(); h; h = h->NextHead())
    if (h->Type() == T::kType) found.push_back(static_cast<T*>(h));
  return found;
}

TEST(NewProjectScenario, AHouseBuiltThroughTheDialogsIsSavedAndSimulated) {
  const fs::path dir = plat::testing::TestFolder("vexo-scenario", "house");
  fs::copy_file(VEXO_STANDARD_DATABASE, dir / "Standard.zandb");
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance());
  vexo::CSplitterFrame& f = *app.mainFrame();

  // File > New: the wizard with the office profile.
  vexo::SetProjectWizardRunner([&](vexo::CProjectSheet& sheet) {
    sheet.page0()->name()->setText("house");
    sheet.page0()->folder()->setText(Q(dir));
    sheet.next();
    q.answerFile(Q(dir / "Standard.zandb"));
    sheet.page1()->findChild<QPushButton*>("browse")->click();
    sheet.next();
    sheet.page2()->office()->setChecked(true);
    return true;
  });
  ASSERT_TRUE(Command(app, vexo::ID_FILE_NEW));
  vexo::SetProjectWizardRunner(nullptr);
  STEPmodel* m = f.Model();
  ASSERT_TRUE(m);
  // The template parts gave the project its period, a site on a weather year, defaults and the
  // office's systems.
  auto* project = static_cast<ZanProject*>(m->FindFirst(ZanProject::kType));
  EXPECT_STREQ(project->StartTime().c_str(), "2001.1.1");
  EXPECT_GE(project->Tstep(), 1);
  EXPECT_EQ(All<ZanProject>(m).size(), 1u);
  ASSERT_EQ(All<Site>(m).size(), 1u);
  ASSERT_TRUE(m->FindFirst(Defaults::kType));
  EXPECT_FALSE(All<System>(m).empty());
  for (TimeDefinition* t : All<TimeDefinition>(m)) EXPECT_EQ(t->Protect(), 1) << t->Id();

  // In the plan view: a 5 x 4 m building, a 4 m room on its east wall, a window in its south wall.
  // The new project's first pane has the focus already: Add Building works without a click.
  AnswerDialog([](QDialog* d) {
    Type(d, "buildingName", "House");
    Type(d, "xExtent", "5");
    Type(d, "yExtent", "4");
    Type(d, "height", "2.8");
  });
  ASSERT_TRUE(Command(app, vexo::ID_ADD_BUILDING));
  ASSERT_EQ(All<Building>(m).size(), 1u);
  Building* house = All<Building>(m)[0];

  // Alt+R with no face current says why nothing happens.
  f.SetCurrentObject(house);
  Focus(f.planViews()->pane(0));
  q.clear();
  QTest::keyClick(f.planViews()->pane(0), Qt::Key_R, Qt::AltModifier);
  ASSERT_EQ(q.asked().size(), 1u);
  EXPECT_TRUE(q.asked()[0].text.startsWith("A room is built on the current face, and no face is current"))
      << q.asked()[0].text.toStdString();
  EXPECT_EQ(All<Room>(m).size(), 1u);

  Face* east = Wall(m, 0, 5, 0, 4);
  ASSERT_TRUE(east);
  f.SetCurrentObject(east);
  Focus(f.planViews()->pane(0));  // the person clicks into the plan again
  AnswerDialog([](QDialog* d) { Type(d, "projection", "4"); });
  ASSERT_TRUE(Command(app, vexo::ID_ADD_ROOM));
  ASSERT_EQ(All<Room>(m).size(), 2u);

  Face* south = Wall(m, 1, 0, 0, 5);
  ASSERT_TRUE(south);
  Vertex* corner = nullptr;
  Edge* bottom = nullptr;
  for (STEPlist* n = south->has_edge->first; n; n = n->next) {
    auto* e = static_cast<Edge*>(n->value.inst);
    if (std::fabs(e->FirstVertex()->Z()) < 1e-9 && std::fabs(e->SecondVertex()->Z()) < 1e-9) {
      bottom = e;
      corner = std::fabs(e->FirstVertex()->X()) < 1e-9 ? e->FirstVertex() : e->SecondVertex();
    }
  }
  ASSERT_TRUE(bottom && corner);
  f.SetCurrentObject(south);
  Focus(f.planViews()->pane(0));
  // Add Windoors names the first thing missing from the selection it needs.
  Vertex* top = bottom->FirstVertex() == corner ? nullptr : bottom->FirstVertex();
  for (STEPlist* n = south->has_edge->first; n && !top; n = n->next) {
    auto* e = static_cast<Edge*>(n->value.inst);
    for (Vertex* v : {e->FirstVertex(), e->SecondVertex()})
      if (v != bottom->FirstVertex() && v != bottom->SecondVertex()) top = v;
  }
  ASSERT_TRUE(top);
  const struct {
    std::vector<Vertex*> vertices;
    std::vector<Edge*> edges;
    const char* first;
  } refusals[] = {{{}, {}, "No edge is selected."},
                  {{}, {bottom}, "No vertex is selected."},
                  {{corner, top}, {bottom}, "2 vertices are selected; one is needed."},
                  {{top}, {bottom}, "The selected vertex is not an end of the selected edge."}};
  for (const auto& r : refusals) {
    f.SelectedVertices() = r.vertices;
    f.SelectedEdges() = r.edges;
    q.clear();
    ASSERT_TRUE(Command(app, vexo::ID_ADD_WINDOORS));
    ASSERT_FALSE(q.asked().empty()) << r.first;
    EXPECT_TRUE(q.asked()[0].text.startsWith(QString::fromLatin1(r.first) + "\n\nSelect a Wall"))
        << q.asked()[0].text.toStdString();
  }
  EXPECT_TRUE(All<Windoor>(m).empty());
  f.SelectedVertices() = {corner};
  f.SelectedEdges() = {bottom};
  f.planViews()->state().marker[plan::kEye] = {2.5, -20, 1.5};  // looking north at the wall
  f.planViews()->state().marker[plan::kViewPoint] = {2.5, 2, 1.5};
  AnswerDialog([](QDialog* d) {
    Type(d, "name", "W");
    Type(d, "width", "1.2");
  });
  ASSERT_TRUE(Command(app, vexo::ID_ADD_WINDOORS));
  ASSERT_EQ(All<Windoor>(m).size(), 1u);

  // In the tree: a thermal zone holding both rooms, the template's site, the default elements.
  vexo::ModelTree* tree = f.modelTree();
  Focus(tree);
  tree->setCurrentItem(ItemOf(tree, house));
  ASSERT_TRUE(Command(app, vexo::ID_INSERT_ZONE));
  QApplication::processEvents();
  ASSERT_EQ(All<ThermalZone>(m).size(), 1u);
  ThermalZone* zone = All<ThermalZone>(m)[0];
  for (Room* room : All<Room>(m)) {
    tree->DropItem(ItemOf(tree, room), ItemOf(tree, zone), false);
    QApplication::processEvents();  // the tree is filled again
  }
  ASSERT_TRUE(zone->ComposedOf());
  EXPECT_EQ(zone->ComposedOf()->GetMemberCount(), 2);

  tree->setCurrentItem(ItemOf(tree, house));
  AnswerDialog([](QDialog* d) {
    auto* sites = d->findChild<QComboBox*>("entity");
    ASSERT_TRUE(sites);
    const int i = sites->findText("Site");
    sites->setCurrentIndex(i);
    emit sites->activated(i);  // chosen as a person chooses
  });
  ASSERT_TRUE(Command(app, vexo::ID_ADD_SITE));
  QApplication::processEvents();
  ASSERT_EQ(house->LocatedOnSite(), All<Site>(m)[0]);

  tree->setCurrentItem(ItemOf(tree, house));
  AnswerDialog([](QDialog*) {});
  ASSERT_TRUE(Command(app, vexo::ID_INSERT_DEFAULTS));
  QApplication::processEvents();
  for (Construction* c : All<Construction>(m)) EXPECT_TRUE(c->OfType()) << c->Id();
  EXPECT_TRUE(All<Windoor>(m)[0]->OfType());

  ASSERT_TRUE(Command(app, vexo::ID_FILE_SAVE));
  EXPECT_FALSE(app.document()->isModified());
  const fs::path saved = dir / "house.vexoxml";
  ASSERT_TRUE(fs::exists(saved));

  // The saved project runs through the command-line runner to its end.
  const fs::path run = dir / "run";
  fs::create_directories(run);
  const std::string runner = (fs::path(QCoreApplication::applicationDirPath().toStdString()) / "VexoCLI").string();
  const int code = plat::testing::RunProgram(runner, {"--model", saved.string(), "--results", (run / "t.txt").string(),
                                                      "--log", (run / "run.log").string()},
                                              run);
  EXPECT_EQ(code, 0) << plat::testing::ReadText(run / "stderr.txt") << plat::testing::ReadText(run / "stdout.txt");
  // A whole year of hours, the template's outdoor list; the log shows the two rooms' shared wall
  // built with the template's partition from the project's database.
  const std::string table = plat::testing::ReadText(run / "t.txt");
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 8761);
  EXPECT_NE(plat::testing::ReadText(run / "run.log").find("Gypsum plasterboard"), std::string::npos);

  // The site's location taken from its weather file, as the site page does when the file is
  // chosen (a run does the same); then run from the simulation page and saved: the same file,
  // read back whole.
  Site* site = house->LocatedOnSite();
  ASSERT_TRUE(site && site->HasLocation());
  Weather weather(site);
  const fs::path climate = plat::DataDir() / "Climate" / site->WeatherFile().c_str();
  ASSERT_GT(weather.Open(site->HasLocation(), climate.c_str()), 0);
  weather.Close();
  RunThenSaveKeepsTheFile(app, 3);
  EXPECT_TRUE(f.close());
}

}  // namespace

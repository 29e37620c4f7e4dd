// A newcomer's first project from File > New to the results of a run, through the program's own
// menus, tree and dialogs only: each menu command is enabled when the step needs it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cmath>

#include "balance_page.h"
#include "commands.h"
#include "firstproject.h"
#include "modeltree.h"
#include "planview.h"
#include "platform/datadir.h"
#include "platform/text.h"
#include "qorn5sheet.h"
#include "qorn5ui/resgrid.h"
#include "run_and_save.h"
#include "shell_test_util.h"
#include "simpages.h"
#include "vexoui/questions.h"
#include "wizard.h"
#include "zanmdl/entities.h"

namespace {

using namespace shelltest;

// A face standing upright: its corners span a height and lie in one plane of x or of y.
bool Vertical(Face* f) {
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (STEPlist* n = f->has_edge ? f->has_edge->first : nullptr; n; n = n->next) {
    auto* e = static_cast<Edge*>(n->value.inst);
    for (Vertex* v : {e->FirstVertex(), e->SecondVertex()}) {
      const double c[3] = {v->X(), v->Y(), v->Z()};
      for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], c[i]), hi[i] = std::max(hi[i], c[i]);
    }
  }
  return hi[2] - lo[2] > 0.5 && (hi[0] - lo[0] < 1e-6 || hi[1] - lo[1] < 1e-6);
}

double Number(std::string text) {
  std::replace(text.begin(), text.end(), plat::UserDecimalPoint(), '.');
  return std::stod(text);
}

TEST(FirstProject, FromNewToTheResultsOfARunThroughTheMenus) {
  const fs::path dir = Folder("first-project");
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance());
  vexo::CSplitterFrame& f = *app.mainFrame();
  f.show();
  for (const vexo::FirstProjectStep& step : vexo::FirstProjectSteps(Q(dir / "project"))) {
    SCOPED_TRACE(step.name);
    const QString why = vexo::RunFirstProjectStep(f, step);
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
  }
  // January in a heated house: the heating gave heat, and the building is warmer than outdoors.
  auto* view = f.findChild<vexo::CQorn5View*>();
  ASSERT_TRUE(view);
  const auto& b = view->sheet()->balancePage()->grid()->table();
  ASSERT_EQ(b.Text(1, 0), "qHeating");
  EXPECT_GT(Number(b.Text(1, 1)), 0);
  EXPECT_TRUE(f.close());
}

// The wizard's database page offers the program's database, so Next is open; its Browse starts
// in the program's data folder.
TEST(FirstProject, WizardOffersTheStandardDatabaseAndBrowsesTheDataFolder) {
  const fs::path dir = Folder("wizard-database");
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance());
  vexo::CSplitterFrame& f = *app.mainFrame();
  f.show();
  const QString standard = QFileInfo(QString::fromStdString(plat::StandardDatabase().string())).canonicalFilePath();
  QString offered, start;
  bool next = false;
  vexo::SetProjectWizardRunner([&](vexo::CProjectSheet& sheet) {
    sheet.page0()->name()->setText("house");
    sheet.page0()->folder()->setText(Q(dir));
    sheet.next();
    offered = sheet.page1()->database()->text();
    next = sheet.page1()->isComplete();
    sheet.page1()->findChild<QPushButton*>("browse")->click();  // cancelled
    if (!q.asked().empty()) start = q.asked().back().text;
    sheet.next();
    return true;
  });
  ASSERT_TRUE(Command(app, vexo::ID_FILE_NEW));
  vexo::SetProjectWizardRunner(nullptr);
  EXPECT_EQ(offered, standard);
  EXPECT_TRUE(next);
  EXPECT_EQ(QFileInfo(start).canonicalPath(), QFileInfo(standard).canonicalPath()) << start.toStdString();
  // The project has its copy of that database and the status bar says nothing against it.
  EXPECT_TRUE(QFileInfo(f.databasePath()).isFile()) << f.databasePath().toStdString();
  EXPECT_TRUE(fs::exists(dir / "house.mdb"));
  const QString status = f.findChild<QLabel*>("message")->text();
  EXPECT_FALSE(status.contains("No building components database")) << status.toStdString();
  EXPECT_TRUE(f.close());
}

// The commands of Edit > Add and Edit > Insert follow what is selected, whichever of the tree and
// the plan panes has the focus; Alt keys of those commands in the tree run them or say why not.
TEST(FirstProject, InsertAndAddFollowTheSelectionInEitherView) {
  const fs::path dir = Folder("insert-enabling");
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(Example(dir))));
  vexo::CSplitterFrame& f = *app.mainFrame();
  f.show();
  STEPmodel* m = f.Model();
  Building* building = static_cast<Building*>(m->FindFirst(Building::kType));
  ASSERT_TRUE(building);
  // A wall of the example with no window or opening, and a window.
  Face* plainWall = nullptr;
  Windoor* window = static_cast<Windoor*>(m->FindFirst(Windoor::kType));
  for (STEPheader* h = m->Inst(); h && !plainWall; h = h->NextHead()) {
    auto* face = h->Type() == Face::kType ? static_cast<Face*>(h) : nullptr;
    auto* wall = face ? face->RepresentsEnclElem() : nullptr;
    if (wall && wall->IsKindOf(Construction::kType) && wall->Type() != Windoor::kType && Vertical(face) &&
        (!wall->IncludesSegments() || wall->IncludesSegments()->GetMemberCount() == 0))
      plainWall = face;
  }
  ASSERT_TRUE(plainWall && window);
  vexo::ModelTree* tree = f.modelTree();
  auto select = [&](STEPheader* object, bool treeFocused) {
    tree->ShowObject(object, true);
    QWidget* w = treeFocused ? static_cast<QWidget*>(tree) : f.planViews()->pane(0);
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(w, &in);
    QApplication::processEvents();
  };
  auto enabled = [&](const char* path) {
    QAction* a = vexo::MenuCommand(f.menuBar(), QString::fromLatin1(path));
    EXPECT_TRUE(a) << path;
    return a && a->isEnabled();
  };
  const struct {
    STEPheader* selected;
    bool treeFocused;
    const char* menu;
    bool enabled;
  } cases[] = {
      {building, true, "Edit > Insert > Thermal Zone", true},
      {building, false, "Edit > Insert > Thermal Zone", true},
      {building, false, "Edit > Insert > Defaults", true},
      {building, false, "Edit > Add > Site", true},
      {plainWall, false, "Edit > Insert > Thermal Zone", false},
      {plainWall, true, "Edit > Insert > Windoor or Opening", true},
      {plainWall, true, "Edit > Add > Opening", true},
      {plainWall, true, "Edit > Add > Room", true},
      {plainWall, false, "Edit > Insert > Windoor or Opening", true},
      {window, true, "Edit > Insert > Windoor or Opening", false},
      {building, true, "Edit > Add > Room", false},
  };
  for (const auto& c : cases) {
    select(c.selected, c.treeFocused);
    EXPECT_EQ(enabled(c.menu), c.enabled) << c.menu << (c.treeFocused ? " (tree)" : " (plan)") << " on "
                                          << c.selected->Id();
  }
  // Alt+R in the tree with the building selected says what a room needs.
  select(building, true);
  q.clear();
  QTest::keyClick(tree, Qt::Key_R, Qt::AltModifier);
  ASSERT_EQ(q.asked().size(), 1u);
  EXPECT_TRUE(q.asked()[0].text.startsWith("A room is built on the current face")) << q.asked()[0].text.toStdString();
  // Alt+I in a plan pane on a wall that has a window refuses with the reason.
  Face* windowWall = nullptr;
  for (STEPheader* h = m->Inst(); h && !windowWall; h = h->NextHead()) {
    auto* face = h->Type() == Face::kType ? static_cast<Face*>(h) : nullptr;
    auto* wall = face ? face->RepresentsEnclElem() : nullptr;
    if (wall && wall->IsKindOf(Construction::kType) && wall->Type() != Windoor::kType && wall->IncludesSegments() &&
        wall->IncludesSegments()->GetMemberCount() > 0)
      windowWall = face;
  }
  ASSERT_TRUE(windowWall);
  select(windowWall, false);
  q.clear();
  QTest::keyClick(f.planViews()->pane(0), Qt::Key_I, Qt::AltModifier);
  ASSERT_EQ(q.asked().size(), 1u);
  EXPECT_EQ(q.asked()[0].text, QStringLiteral("The Wall includes already Windoors or Openings"));
  EXPECT_TRUE(f.close());
}

}  // namespace

namespace {

// The example has no default elements: Edit > Insert > Defaults on its building says that
// Edit > Default... sets them, and the file saved afterwards is the file saved before.
TEST(FirstProject, InsertDefaultsWithoutDefaultsNamesTheCommandThatSetsThem) {
  const fs::path dir = Folder("insert-defaults-none");
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(Q(Example(dir))));
  vexo::CSplitterFrame& f = *app.mainFrame();
  f.show();
  STEPmodel* m = f.Model();
  ASSERT_EQ(m->FindFirst(Defaults::kType), nullptr);
  auto* building = static_cast<Building*>(m->FindFirst(Building::kType));
  ASSERT_TRUE(building);
  const fs::path saved = dir / "saved.vexoxml";
  ASSERT_TRUE(app.document()->OnSaveDocument(Q(saved)));
  const std::string before = Content(saved);
  f.modelTree()->ShowObject(building, true);
  QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
  QApplication::sendEvent(f.modelTree(), &in);
  QApplication::processEvents();
  QAction* insert = vexo::MenuCommand(f.menuBar(), QStringLiteral("Edit > Insert > Defaults"));
  ASSERT_TRUE(insert && insert->isEnabled());
  q.clear();
  insert->trigger();
  QApplication::processEvents();
  ASSERT_EQ(q.asked().size(), 1u);
  EXPECT_TRUE(q.asked()[0].text.contains(QStringLiteral("Edit > Default...")) &&
              q.asked()[0].text.contains(QString::fromStdString(plat::Cp1252ToUtf8(building->Id()))))
      << q.asked()[0].text.toStdString();
  EXPECT_FALSE(app.document()->isModified());
  ASSERT_TRUE(app.document()->OnSaveDocument(Q(saved)));
  EXPECT_EQ(WithoutSaveTime(Content(saved)), WithoutSaveTime(before));
}

}  // namespace

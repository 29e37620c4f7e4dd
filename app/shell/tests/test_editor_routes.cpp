// Editing the example as a user does: Insert Windoor or Opening (Alt+I) on a wall of a room
// with its inner shell, or a word why not; a construction's U-value the same whether the project
// was opened or an edit undone and redone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QPushButton>

#include <cmath>
#include <filesystem>

#include "commands.h"
#include "planview.h"
#include "platform/run_program.h"
#include "shell_test_util.h"
#include "vexoui/questions.h"
#include "../../editor/ui/tests/dialog_answers.h"
#include "zanmdl/entities.h"

namespace {

namespace fs = std::filesystem;
using dialogtest::AnswerDialog;
using dialogtest::Type;
using shelltest::Command;

void Focus(QWidget* w) {
  QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
  QApplication::sendEvent(w, &in);
}

// The wall face in the plane x = 0 of the ground floor between y = `from` and `to`.
Face* WestWall(STEPmodel* m, double from, double to) {
  for (STEPheader* h = m->Inst(); h; h = h->NextHead()) {
    if (h->Type() != Face::kType) continue;
    auto* f = static_cast<Face*>(h);
    if (!f->RepresentsEnclElem() || f->RepresentsEnclElem()->Type() != Wall::kType) continue;
    f->AddVertices();
    bool in = !f->loop.empty();
    for (Vertex* v : f->loop)
      in = in && std::fabs(v->X()) < 1e-9 && v->Y() > from - 1e-9 && v->Y() < to + 1e-9 && v->Z() < 3 + 1e-9;
    if (in) return f;
  }
  return nullptr;
}

int Windoors(STEPmodel* m) {
  int n = 0;
  for (STEPheader* h = m->Inst(); h; h = h->NextHead()) n += h->Type() == Windoor::kType;
  return n;
}

TEST(InsertWindoor, FillsAWallOfTheExampleOrSaysWhyNot) {
  const fs::path dir = shelltest::Folder("insert-windoor");
  vui::ScriptedQuestions q;
  auto app = std::make_unique<vexo::CZanApp>();
  ASSERT_TRUE(app->InitInstance(shelltest::Q(shelltest::Example(dir))));
  vexo::CSplitterFrame& f = *app->mainFrame();
  STEPmodel* m = f.Model();
  Face* west = WestWall(m, 0, 8);
  ASSERT_TRUE(west);
  // The room behind it has its inner shell, which the windoor keeps within.
  bool shell = false;
  for (int i = 0; i < 2; ++i) shell = shell || (west->Side(i) && west->Side(i)->shell_face);
  ASSERT_TRUE(shell);
  const int before = Windoors(m);

  // A frame wider than half the wall's height leaves nothing: said, nothing made.
  f.SetCurrentObject(west);
  Focus(f.planViews()->pane(0));
  q.clear();
  AnswerDialog([](QDialog* d) { Type(d, "dt", "1.6"); });
  ASSERT_TRUE(Command(*app, vexo::ID_INSERT_WINDOOR_CMD));
  EXPECT_EQ(Windoors(m), before);
  ASSERT_FALSE(q.asked().empty());
  EXPECT_TRUE(q.asked().back().text.contains("leaves nothing of the Wall")) << q.asked().back().text.toStdString();

  // A 0.5 m frame: 8 x 3 m less the frame, 7 x 2 m, inside the room's inner face.
  f.SetCurrentObject(west);
  Focus(f.planViews()->pane(0));
  AnswerDialog([](QDialog* d) {
    Type(d, "dt", "0.5");
    // Clicking the chosen type keeps it.
    d->findChild<QPushButton*>("windoor")->click();
  });
  q.clear();
  ASSERT_TRUE(Command(*app, vexo::ID_INSERT_WINDOOR_CMD));
  ASSERT_EQ(Windoors(m), before + 1) << (q.asked().empty() ? std::string("nothing said") : q.asked().back().text.toStdString());
  EnclosingElement* wall = west->RepresentsEnclElem();
  ASSERT_TRUE(wall && wall->IncludesSegments() && wall->IncludesSegments()->First());
  auto* windoor = dynamic_cast<Windoor*>(wall->IncludesSegments()->First()->value.inst);
  ASSERT_TRUE(windoor);
  Face* made = windoor->RepresentedBy();
  ASSERT_TRUE(made);
  made->AddVertices();
  made->CalcNormalAndCenter();
  made->CalcArea();
  EXPECT_NEAR(std::fabs(made->area), 7 * 2, 1e-6);
  q.answer(plat::IDNO);
  f.close();
}

// The partition between two rooms: its U-value counts the surface resistance on both sides
// (0.13 m2K/W each beside a room), after opening as after an undo and a redo.
TEST(EditorRoutes, AConstructionsUValueIsTheSameByEveryRoute) {
  const fs::path dir = shelltest::Folder("u-routes");
  vui::ScriptedQuestions q;
  vexo::CZanApp app;
  ASSERT_TRUE(app.InitInstance(shelltest::Q(shelltest::Example(dir))));
  vexo::CSplitterFrame& f = *app.mainFrame();
  auto partition = [&]() -> Construction* {
    for (STEPheader* h = f.Model()->Inst(); h; h = h->NextHead()) {
      auto* c = dynamic_cast<Construction*>(h);
      BuildingElement* type = c ? c->OfType() : nullptr;
      if (type && std::string(type->Name()).starts_with("Stud partition")) return c;
    }
    return nullptr;
  };
  auto expected = [](Construction* c) { return 1 / (c->OfType()->resistance + 0.13 + 0.13); };
  Construction* opened = partition();
  ASSERT_TRUE(opened);
  const std::string id = opened->Id();
  EXPECT_NEAR(opened->UValue(), expected(opened), 1e-9) << "opened";
  ASSERT_TRUE(Command(app, vexo::ID_CLEAN_MODEL));
  ASSERT_TRUE(Command(app, vexo::ID_EDIT_UNDO));
  Construction* undone = partition();
  ASSERT_TRUE(undone);
  EXPECT_NEAR(undone->UValue(), expected(undone), 1e-9) << "undone";
  ASSERT_TRUE(Command(app, vexo::ID_EDIT_REDO));
  Construction* redone = partition();
  ASSERT_TRUE(redone);
  EXPECT_NEAR(redone->UValue(), expected(redone), 1e-9) << "redone";
  q.answer(plat::IDNO);
  f.close();
}

}  // namespace

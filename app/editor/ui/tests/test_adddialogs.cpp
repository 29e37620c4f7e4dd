// A person building a model through the dialogs of the adding commands: a building, a second
// room against its east wall and a window in its south wall.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>

#include "../../tests/editor_test_util.h"
#include "adddialogs.h"
#include "vexoui/questions.h"
#include "dialog_answers.h"

namespace vexo {
namespace {

using dialogtest::AnswerDialog;
using dialogtest::Type;

// Runs the three adding commands in turn, each with its dialog answered ahead of time, and checks
// the model, the questions asked and the undo steps they leave.
TEST(AddDialogs, ABuildingTwoRoomsAndAWindowThroughTheDialogs) {
  auto model = std::make_unique<ZanTotalModel>();
  CurrentModel(model.get());
  EditorFrame frame(model.get());
  vui::ScriptedQuestions questions;
  AddCommandsTarget target(frame, nullptr, nullptr);
  // The target takes its reference point and view direction from these callbacks rather than from
  // a view.
  target.refPoint = [] { return Vector(0, 0, 0); };
  target.viewDirection = [] { return Vector(0, 1, 0); };  // looking north at the south wall

  // The answer is queued before runCommand because the modal dialog blocks; the zero timer fires
  // inside the dialog's own event loop.
  AnswerDialog([](QDialog* d) {
    Type(d, "buildingName", "House");
    Type(d, "xExtent", "5");
    Type(d, "yExtent", "4");
    Type(d, "height", "2.8");
  });
  ASSERT_TRUE(target.runCommand(ID_ADD_BUILDING));
  ASSERT_EQ(frame.Buildings().size(), 1u);
  EXPECT_STREQ(frame.Buildings()[0]->Id(), "House");

  // The room command works on the frame's current object, a face found by FaceIn.
  frame.SetCurrentObject(edtest::FaceIn(model.get(), 0, 5));
  AnswerDialog([](QDialog* d) { Type(d, "projection", "4"); });
  ASSERT_TRUE(target.runCommand(ID_ADD_ROOM));
  int rooms = 0;
  for (STEPheader* h = model->Inst(); h; h = h->NextHead()) rooms += h->Type() == Room::kType;
  EXPECT_EQ(rooms, 2);

  Face* south = edtest::FaceIn(model.get(), 1, 0);
  ASSERT_TRUE(south);
  Vertex* corner = nullptr;
  Edge* bottom = nullptr;
  for (STEPlist* n = south->has_edge->first; n; n = n->next) {
    auto* e = static_cast<Edge*>(n->value.inst);
    Vertex* a = e->FirstVertex();
    Vertex* b = e->SecondVertex();
    // An edge with both ends at Z 0 is the bottom edge; its end at X 0 is the corner.
    if (std::fabs(a->Z()) < 1e-9 && std::fabs(b->Z()) < 1e-9) {
      bottom = e;
      corner = std::fabs(a->X()) < 1e-9 ? a : b;
    }
  }
  ASSERT_TRUE(bottom && corner);
  frame.SetCurrentObject(south);
  // The window command runs with this corner and edge selected.
  frame.SelectedVertices() = {corner};
  frame.SelectedEdges() = {bottom};
  AnswerDialog([](QDialog* d) {
    Type(d, "name", "W");
    Type(d, "width", "1.2");
  });
  ASSERT_TRUE(target.runCommand(ID_ADD_WINDOORS));
  int windows = 0;
  for (STEPheader* h = model->Inst(); h; h = h->NextHead()) windows += h->Type() == Windoor::kType;
  EXPECT_EQ(windows, 1);
  // ScriptedQuestions recorded nothing, so no question was put besides the dialogs.
  EXPECT_TRUE(questions.asked().empty());
  const auto& steps = frame.Undo().Steps();
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].description, "Add Building");
  // rfind from position 0 checks only the start of the description, since the rest varies.
  EXPECT_EQ(steps[1].description.rfind("AddRoom at ", 0), 0u);
  EXPECT_EQ(steps[2].description.rfind("Add Windoor to ", 0), 0u);
  EXPECT_DOUBLE_EQ(EditCommands::RememberedLayout().width, 1.2);  // kept for the next showing
}

}  // namespace
}  // namespace vexo

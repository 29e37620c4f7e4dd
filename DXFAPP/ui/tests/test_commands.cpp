// The plan commands through the program's windows: centre lines and nodes on the drawing,
// faces, windows, doors, spaces and building elements on the model, their dialogs, and a plan
// made with them that the command-line runner computes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cadora/plan.h"
#include "koda/stepaggr.h"
#include "plan_dialogs.h"
#include "platform/run_program.h"
#include "program_fixture.h"
#include "vexoui/questions.h"
#include "view.h"
#include "zandb5/zandb.h"
#include "zanmdl/entities.h"

using namespace cadora;

namespace {

// A drawing of lines given in metres (written in millimetres, layer A21-X).
struct Line {
  double x0, y0, x1, y1;
};
std::string Drawing(const std::vector<Line>& lines) {
  std::ostringstream s;
  s << "0\nSECTION\n2\nENTITIES\n";
  for (const Line& l : lines)
    s << "0\nLINE\n8\nA21-X\n10\n" << l.x0 * 1000 << "\n20\n" << l.y0 * 1000 << "\n11\n" << l.x1 * 1000 << "\n21\n"
      << l.y1 * 1000 << "\n";
  s << "0\nENDSEC\n0\nEOF\n";
  return s.str();
}

PlanLine* LineAt(PlanLineList& list, double x0, double y0, double x1, double y1) {
  for (PlanLine* l : list.Lines())
    if (std::abs(l->p0->x - x0) < 1e-6 && std::abs(l->p0->y - y0) < 1e-6 && std::abs(l->p1->x - x1) < 1e-6 &&
        std::abs(l->p1->y - y1) < 1e-6)
      return l;
  return nullptr;
}

std::vector<PlanLine*> OfKind(const PlanLineList& list, int kind) {
  std::vector<PlanLine*> out;
  for (PlanLine* l : list.Lines())
    if (l->kind == kind) out.push_back(l);
  return out;
}

// Answers the dialogs of the commands for the length of a test.
struct Dialogs {
  std::vector<QString> titles;
  std::function<int(ModalDialog&)> answer = [](ModalDialog& d) {
    d.accept();
    return d.result();
  };
  Dialogs() {
    SetDialogRunner([this](ModalDialog& d) {
      titles.push_back(d.windowTitle());
      return answer(d);
    });
  }
  ~Dialogs() { SetDialogRunner(nullptr); }
};

// The band around two plan points.
QRect Band(DxfView* v, double x0, double y0, double x1, double y1) {
  return QRect(v->ToLogical(x0, y0), v->ToLogical(x1, y1)).normalized();
}

// A plain click: the band goes (and the nearest line becomes current).
void DropBand(DxfView* v) { QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2)); }

struct Opened {
  ChildFrame* child;
  DxfDoc* doc;
  DxfView* view;
};
Opened Open(Program& p, const std::string& dxf) {
  ChildFrame* child = p.frame.OpenFile(p.write("plan.dxf", dxf.c_str()));
  EXPECT_NE(child, nullptr);
  QApplication::processEvents();
  return {child, child->document(), child->view(0)};
}

}  // namespace

TEST(CenterLines, FromSelectedLinesAndFromABand) {
  struct Case {
    const char* name;
    std::vector<Line> select;  // ctrl-clicked in this order; none: the band
    const char* made;          // name of the new centre line, "" for none
    double thickness, y;       // of the line made (horizontal)
    std::vector<const char*> told;
  } cases[] = {
      {"two parallel lines", {{0, 0, 5, 0}, {0, 0.35, 5, 0.35}}, "C-350", 0.35, 0.175, {}},
      {"one line", {{0, 0, 5, 0}}, "C-0", 0, 0, {}},
      {"crossing lines",
       {{0, 0, 5, 0}, {6, -1, 6, 4}},
       "",
       0,
       0,
       {"The lines are not parallel", "The center lines could not be constructed"}},
      {"band across three lines", {}, "C-100-250", 0.35, 0.175, {}},
  };
  for (const Case& c : cases) {
    Program p;
    Opened o = Open(p, Drawing({{0, 0, 5, 0}, {0, 0.1, 5, 0.1}, {0, 0.35, 5, 0.35}, {6, -1, 6, 4}}));
    PlanLineList& drawing = o.doc->plan.drawing;
    for (const Line& l : c.select) {
      PlanLine* line = LineAt(drawing, l.x0, l.y0, l.x1, l.y1);
      ASSERT_NE(line, nullptr) << c.name;
      o.view->ClickAt(o.view->ToLogical((l.x0 + l.x1) / 2, (l.y0 + l.y1) / 2), true);
    }
    if (c.select.empty()) o.view->SetBand(Band(o.view, 2, -0.5, 3, 0.6));
    vui::ScriptedQuestions script;
    p.frame.commands().updateAll();
    EXPECT_TRUE(p.frame.commands().action(kCmdAddCenterLine)->isEnabled()) << c.name;
    p.frame.commands().run(kCmdAddCenterLine);
    std::vector<PlanLine*> made = OfKind(drawing, kCenterLine);
    std::vector<QString> told;
    for (const vui::Asked& a : script.asked()) told.push_back(a.text);
    ASSERT_EQ(told.size(), c.told.size()) << c.name;
    for (size_t i = 0; i < told.size(); ++i) EXPECT_EQ(told[i], QString::fromLatin1(c.told[i])) << c.name;
    if (!*c.made) {
      EXPECT_TRUE(made.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(made.size(), 1u) << c.name;
    EXPECT_EQ(made[0]->name, c.made) << c.name;
    EXPECT_NEAR(made[0]->value, c.thickness, 1e-9) << c.name;
    // Across the whole drawing: from its least to its greatest x.
    EXPECT_NEAR(std::min(made[0]->p0->x, made[0]->p1->x), 0, 1e-9) << c.name;
    EXPECT_NEAR(std::max(made[0]->p0->x, made[0]->p1->x), 6, 1e-9) << c.name;
    EXPECT_NEAR(made[0]->p0->y, c.y, 1e-9) << c.name;
    EXPECT_NEAR(made[0]->p1->y, c.y, 1e-9) << c.name;
    EXPECT_EQ(o.view->selection().Count(), 0u) << c.name;
  }
}

// A horizontal centre line C-350 crossed by four vertical ones: four nodes in a row.
struct Row {
  Program p;
  Opened o;
  PlanLine* along;
  Row() : o(Open(p, Drawing({{0, 0, 3, 0}, {0, -1, 0, 1}}))) {
    PlanLineList& d = o.doc->plan.drawing;
    along = d.AddCenterLine(0, 0, 3, 0, 0.35, kPenLightGreen);
    along->SetName("C-350");
    for (int x = 0; x <= 3; ++x) d.AddCenterLine(x, -1, x, 1, 0.2, kPenLightGreen)->SetName("C-200");
    p.frame.commands().run(kCmdMakeAllNodes);
  }
};

TEST(Nodes, ABandAroundARowMakesFacesAlongItAndRemovalCascades) {
  Row r;
  ChildFrame* child = r.o.child;
  ASSERT_EQ(child->nodes.size(), 4u);
  ASSERT_EQ(child->paneCount(), 2);  // the nodes opened the model view
  DxfView* model = child->view(1);
  ASSERT_EQ(model->mode(), DxfView::kModelView);
  model->setFocus();
  model->SetBand(Band(model, -0.5, -0.5, 3.5, 0.5));
  r.p.frame.commands().run(kCmdMakeFace);
  PlanLineList& faces = r.o.doc->plan.faces;
  std::vector<PlanLine*> made = OfKind(faces, kFace);
  ASSERT_EQ(made.size(), 3u);
  // In order along the line, each with the line's thickness and name.
  for (int i = 0; i < 3; ++i) {
    const PlanFace* f = static_cast<PlanFace*>(made[static_cast<size_t>(i)]);
    EXPECT_NEAR(std::min(f->p0->x, f->p1->x), i, 1e-9);
    EXPECT_NEAR(std::max(f->p0->x, f->p1->x), i + 1, 1e-9);
    EXPECT_DOUBLE_EQ(f->value, 0.35);
    EXPECT_EQ(f->cid, "C-350");
  }

  // A window between the nodes at x = 1 and 2 (a band around them), then a second one asked for.
  Dialogs dialogs;
  vui::ScriptedQuestions script;
  model->SetBand(Band(model, 0.7, -0.3, 2.3, 0.3));
  r.p.frame.commands().run(kCmdMakeWindow);
  ASSERT_EQ(OfKind(faces, kWinDoor).size(), 1u);
  auto* window = static_cast<PlanWinDoor*>(OfKind(faces, kWinDoor)[0]);
  EXPECT_EQ(window->face, made[1]);
  EXPECT_DOUBLE_EQ(window->height, 1.8);
  EXPECT_DOUBLE_EQ(window->offset, 0.7);
  script.answer(plat::IDNO);
  r.p.frame.commands().run(kCmdMakeWindow);
  ASSERT_EQ(script.asked().size(), 1u);
  EXPECT_EQ(script.asked()[0].text, QStringLiteral("Windoor exist already, add a new Windoor"));
  EXPECT_EQ(OfKind(faces, kWinDoor).size(), 1u);

  // A space of the three faces; removing the node at x = 1 takes the two faces ending there, the
  // window on one of them, and their place in the space.
  model->SetBand(Band(model, -0.5, -0.5, 3.5, 0.5));
  dialogs.answer = [](ModalDialog& d) {
    d.findChild<QLineEdit*>(QStringLiteral("spaceName"))->setText(QStringLiteral("Hall"));
    d.accept();
    return d.result();
  };
  r.p.frame.commands().run(kCmdMakeSpace);
  PlanSpace* space = r.o.doc->plan.spaces.Current();
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->faces.Count(), 3u);
  DropBand(model);
  model->SetCurrentItem(window);
  FrameNode* atOne = nullptr;
  for (FrameNode& n : child->nodes)
    if (std::abs(n.point->x - 1) < 1e-9) atOne = &n;
  ASSERT_NE(atOne, nullptr);
  atOne->selected = true;
  script.answer(plat::IDYES);
  r.p.frame.commands().run(kCmdRemoveNode);
  EXPECT_EQ(script.asked().back().text, QStringLiteral("Remove Selected Nodes"));
  EXPECT_EQ(child->nodes.size(), 3u);
  EXPECT_EQ(faces.Count(), 1u);
  EXPECT_EQ(space->faces.Count(), 1u);
  EXPECT_EQ(model->currentItem(), nullptr);

  // Remove Center Lines keeps the lines the nodes stand on.
  PlanLineList& drawing = r.o.doc->plan.drawing;
  drawing.AddCenterLine(0, 5, 3, 5, 0.1, kPenLightGreen);
  const size_t before = OfKind(drawing, kCenterLine).size();
  r.p.frame.commands().run(kCmdRemoveCenterLines);
  std::vector<PlanLine*> left = OfKind(drawing, kCenterLine);
  EXPECT_EQ(left.size(), 4u);  // the line without nodes and the one at x = 1 went
  EXPECT_EQ(before, 6u);
  for (PlanLine* l : left) EXPECT_TRUE(r.o.doc->LineHasNode(l));
}

TEST(Nodes, TheFirstWindowsNodesGoWithTheArchive) {
  Row r;
  std::vector<std::pair<double, double>> wanted;
  for (const FrameNode& n : r.o.child->nodes) wanted.emplace_back(n.point->x, n.point->y);
  const fs::path archive = r.p.dir / "row.arc";
  vui::ScriptedQuestions script;
  script.answerFile(QString::fromStdString(archive.string()));
  EXPECT_TRUE(r.p.frame.commands().run(kCmdSaveAs));
  ChildFrame* child = r.p.frame.OpenFile(QString::fromStdString(archive.string()));
  ASSERT_NE(child, nullptr);
  ASSERT_NE(child, r.o.child);
  EXPECT_EQ(script.asked().size(), 1u);  // only the file dialog of the save
  std::vector<std::pair<double, double>> got;
  for (const FrameNode& n : child->nodes) {
    got.emplace_back(n.point->x, n.point->y);
    EXPECT_EQ(n.line0->kind, kCenterLine);
    EXPECT_EQ(n.line1->kind, kCenterLine);
  }
  EXPECT_EQ(got, wanted);
  // A second window of the document starts without nodes.
  EXPECT_TRUE(r.p.frame.OpenDocumentWindow(child->sharedDocument())->nodes.empty());
}

TEST(ModelCommands, EditRenameAndRemove) {
  Row r;
  DxfView* model = r.o.child->view(1);
  model->setFocus();
  vui::Commands& commands = r.p.frame.commands();
  model->SetBand(Band(model, -0.5, -0.5, 3.5, 0.5));
  commands.run(kCmdMakeFace);
  Dialogs dialogs;
  vui::ScriptedQuestions script;
  model->SetBand(Band(model, 0.7, -0.3, 2.3, 0.3));
  commands.run(kCmdMakeDoor);
  PlanLineList& faces = r.o.doc->plan.faces;
  ASSERT_EQ(OfKind(faces, kWinDoor).size(), 1u);
  auto* door = static_cast<PlanWinDoor*>(OfKind(faces, kWinDoor)[0]);
  EXPECT_EQ(door->window, 0);
  EXPECT_DOUBLE_EQ(door->height, 2.1);
  EXPECT_DOUBLE_EQ(door->offset, 0);

  // Edit Current: the face's and the door's dialog, with what each lets the user change.
  struct Case {
    PlanLine* line;
    const char* id;
    bool heightEnabled;
  } cases[] = {{OfKind(faces, kFace)[0], "South", false}, {door, "Front door", true}};
  for (const Case& c : cases) {
    model->SetCurrentItem(c.line);
    commands.updateAll();
    EXPECT_TRUE(commands.action(kCmdEditCurrent)->isEnabled());
    dialogs.answer = [&c](ModalDialog& d) {
      EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("height"))->isEnabled(), c.heightEnabled) << c.id;
      d.findChild<QLineEdit*>(QStringLiteral("id"))->setText(QString::fromLatin1(c.id));
      d.findChild<QLineEdit*>(QStringLiteral("height"))->setText(QStringLiteral("2.4"));
      d.accept();
      return d.result();
    };
    commands.run(kCmdEditCurrent);
    EXPECT_EQ(c.line->name, c.id);
  }
  EXPECT_DOUBLE_EQ(door->height, 2.4);

  // A space renamed through its properties, then its faces and itself removed.
  model->SetBand(Band(model, -0.5, -0.5, 3.5, 0.5));
  dialogs.answer = [](ModalDialog& d) {
    d.findChild<QLineEdit*>(QStringLiteral("spaceName"))->setText(QStringLiteral("Hall"));
    d.accept();
    return d.result();
  };
  commands.run(kCmdMakeSpace);
  dialogs.answer = [](ModalDialog& d) {
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("spaceName"))->text(), QStringLiteral("Hall"));
    d.findChild<QLineEdit*>(QStringLiteral("spaceName"))->setText(QStringLiteral("Lobby"));
    d.accept();
    return d.result();
  };
  commands.run(kCmdSpaceProperties);
  PlanSpace* space = r.o.doc->plan.spaces.Current();
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->name, "Lobby");
  // Rm Face over the band: the faces, the door on one of them, and their place in the space.
  script.answer(plat::IDYES);
  commands.run(kCmdRmFace);
  EXPECT_EQ(faces.Count(), 0u);
  EXPECT_EQ(space->faces.Count(), 0u);
  EXPECT_EQ(model->currentItem(), nullptr);
  script.answer(plat::IDNO);
  commands.run(kCmdRmSpace);
  EXPECT_EQ(r.o.doc->plan.spaces.Spaces().size(), 1u);
  script.answer(plat::IDYES);
  commands.run(kCmdRmSpace);
  EXPECT_TRUE(r.o.doc->plan.spaces.Spaces().empty());
  std::vector<QString> asked;
  for (const vui::Asked& a : script.asked()) asked.push_back(a.text);
  EXPECT_EQ(asked, (std::vector<QString>{QStringLiteral("Remove Selected Faces"), QStringLiteral("Remove Current Space"),
                                         QStringLiteral("Remove Current Space")}));
}

TEST(SpaceTree, AreasOfSpacesFacesWindowsAndDoors) {
  PlanDocument plan;
  PlanPoint* a = plan.points.FindOrAdd(0, 0);
  PlanPoint* b = plan.points.FindOrAdd(5, 0);
  PlanPoint* c = plan.points.FindOrAdd(5, 4);
  PlanPoint* d = plan.points.FindOrAdd(0, 4);
  PlanFace* south = plan.faces.AddFace(a, b, 0.3, kPenBlack);
  PlanFace* faces[] = {south, plan.faces.AddFace(b, c, 0.3, kPenBlack), plan.faces.AddFace(c, d, 0.3, kPenBlack),
                       plan.faces.AddFace(d, a, 0.3, kPenBlack)};
  PlanWinDoor* w = plan.faces.AddWinDoor(plan.points.FindOrAdd(1, 0), plan.points.FindOrAdd(2.2, 0), kPenWindoor, 1);
  w->height = 1.8;
  w->face = south;
  w->SetName("W1");
  PlanSpace* room = plan.spaces.AddSpace("Room", 0);
  for (PlanFace* f : faces) room->faces.Add(f);
  PlanSpace* open = plan.spaces.AddSpace("Yard", 1);
  open->faces.Add(south);

  SpaceTreeDialog dialog(plan.faces, plan.spaces, 3.2);
  dialog.show();
  QTreeWidget* tree = dialog.tree();
  auto child = [](QTreeWidgetItem* item, const QString& text) -> QTreeWidgetItem* {
    for (int i = 0; item && i < item->childCount(); ++i)
      if (item->child(i)->text(0) == text) return item->child(i);
    return nullptr;
  };
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  QTreeWidgetItem* spaces = tree->topLevelItem(0);
  EXPECT_EQ(spaces->text(0), QStringLiteral("Spaces"));
  EXPECT_TRUE(spaces->isExpanded());
  // A space whose faces do not close shows only its name.
  QTreeWidgetItem* unclosed = child(spaces, QStringLiteral("Yard (Unheated)"));
  ASSERT_NE(unclosed, nullptr);
  EXPECT_EQ(unclosed->childCount(), 0);
  QTreeWidgetItem* r = child(spaces, QStringLiteral("Room (Heated)"));
  ASSERT_NE(r, nullptr);
  QStringList order;
  for (int i = 0; i < r->childCount(); ++i) order << r->child(i)->text(0);
  EXPECT_EQ(order, QStringList({QStringLiteral("Area=20 m\u00B2"), QStringLiteral("Volume=64 m\u00B3"), QStringLiteral("Faces")}));
  EXPECT_EQ(spaces->child(1), unclosed);  // sorted by name, the newest space being first in the list
  EXPECT_NE(child(r, QStringLiteral("Area=20 m\u00B2")), nullptr);
  EXPECT_NE(child(r, QStringLiteral("Volume=64 m\u00B3")), nullptr);
  QTreeWidgetItem* face = child(child(r, QStringLiteral("Faces")), QString::fromStdString(south->name));
  ASSERT_NE(face, nullptr);
  EXPECT_NE(child(child(face, QStringLiteral("Windoor")), QStringLiteral("W1=2.16 m\u00B2")), nullptr);
  EXPECT_NE(child(face, QStringLiteral("Area=13.84 m\u00B2")), nullptr);
  QTreeWidgetItem* total = tree->topLevelItem(1);
  EXPECT_EQ(total->text(0), QStringLiteral("Total"));
  EXPECT_NE(child(total, QStringLiteral("Area=20 m\u00B2")), nullptr);

  // The tree follows the dialog's size.
  QApplication::processEvents();
  const QSize before = tree->size();
  dialog.resize(dialog.size() + QSize(40, 30));
  QApplication::processEvents();
  EXPECT_EQ(tree->size(), before + QSize(40, 30));
}

TEST(Dialogs, RefusalsKeepThemOpenAndModesDisableFields) {
  vui::ScriptedQuestions script;
  {
    SpaceDialog d;
    d.load();
    d.accept();
    EXPECT_NE(d.result(), QDialog::Accepted);
    d.findChild<QLineEdit*>(QStringLiteral("spaceName"))->setText(QStringLiteral("Kitchen"));
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.name, "Kitchen");
  }
  struct Case {
    int floor, ceiling;  // as set in the dialog
    bool accepted;
  } cases[] = {{2, 2, false}, {0, 0, false}, {1, 2, true}, {0, 1, true}};
  for (const Case& c : cases) {
    BuildElementDialog d;
    d.floor = c.floor;
    d.ceiling = c.ceiling;
    d.load();
    d.accept();
    EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted) << c.floor << c.ceiling;
  }
  ASSERT_EQ(script.asked().size(), 3u);
  EXPECT_EQ(script.asked()[0].text, QStringLiteral("Chose a name for the new space"));
  EXPECT_EQ(script.asked()[1].text, QStringLiteral("No selection"));
  EXPECT_EQ(script.asked()[2].text, QStringLiteral("No selection"));

  struct Mode {
    int mode;
    bool height, offset;  // enabled
  } modes[] = {{WinDoorDialog::kDoor, true, false}, {WinDoorDialog::kWindow, true, true}, {WinDoorDialog::kFace, false, false}};
  for (const Mode& m : modes) {
    WinDoorDialog d;
    d.mode = m.mode;
    d.load();
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("height"))->isEnabled(), m.height) << m.mode;
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("offset"))->isEnabled(), m.offset) << m.mode;
  }
}

TEST(Elements, TheDatabaseWindowsChoiceBecomesTheProgramsOwn) {
  Row r;
  DxfView* model = r.o.child->view(1);
  model->setFocus();
  model->SetBand(Band(model, -0.5, -0.5, 3.5, 0.5));
  r.p.frame.commands().run(kCmdMakeFace);
  std::vector<PlanLine*> faces = OfKind(r.o.doc->plan.faces, kFace);
  ASSERT_EQ(faces.size(), 3u);
  DropBand(model);

  // The window's own model, emptied whenever it refills its list.
  auto window = std::make_unique<ZanTotalModel>();
  auto* wall = new ConstructionElement(window.get());
  wall->Sfb("21.30.01");
  wall->Name("Outer wall");
  const unsigned message = zandb::RegisteredMessages().selectedConstructionType;
  vui::ScriptedQuestions script;
  // Another kind of item only beeps.
  plat::SendMessage(model->handle(), message, 1, reinterpret_cast<plat::LParam>(wall));
  EXPECT_EQ(script.beeps(), 1);
  // Nothing selected and no current space.
  plat::SendMessage(model->handle(), message, 0, reinterpret_cast<plat::LParam>(wall));
  ASSERT_EQ(script.asked().size(), 1u);
  EXPECT_EQ(script.asked()[0].text, QStringLiteral("No Space selected"));
  // The same element applied to two faces, one after the other, in other letters the second time.
  model->selection().Add(faces[0]);
  plat::SendMessage(model->handle(), message, 0, reinterpret_cast<plat::LParam>(wall));
  window = std::make_unique<ZanTotalModel>();
  wall = new ConstructionElement(window.get());
  wall->Sfb("21.30.01");
  model->selection().Add(faces[2]);
  plat::SendMessage(model->handle(), message, 0, reinterpret_cast<plat::LParam>(wall));
  window.reset();
  BuildingElement* e0 = static_cast<PlanFace*>(faces[0])->element;
  ASSERT_NE(e0, nullptr);
  EXPECT_EQ(static_cast<PlanFace*>(faces[2])->element, e0);
  EXPECT_EQ(static_cast<PlanFace*>(faces[1])->element, nullptr);
  EXPECT_EQ(e0->Model(), r.p.app.project());
  EXPECT_STREQ(e0->Name().c_str(), "Outer wall");
}

TEST(Elements, SavingOneDrawingKeepsTheElementsOfAnother) {
  Program p;
  DxfDoc* docs[2];
  for (int i = 0; i < 2; ++i) {
    ChildFrame* child = p.frame.OpenFile(p.write(i ? "b.dxf" : "a.dxf", SamplePlanDxf()));
    ASSERT_NE(child, nullptr);
    docs[i] = child->document();
    PlanDocument& plan = docs[i]->plan;
    PlanFace* f = plan.faces.AddFace(plan.points.FindOrAdd(0, 0), plan.points.FindOrAdd(5, 0), 0.3, kPenBlack);
    ASSERT_NE(f, nullptr);
    plan.spaces.AddSpace("Room", 0)->faces.Add(f);
    ZanTotalModel window;
    auto* chosen = new ConstructionElement(&window);
    chosen->Sfb(i ? "21.30.02" : "21.30.01");
    f->element = DxfView::OwnElementFor(*chosen);
  }
  // Writing the first drawing's project rebuilds the program's model; the element only the
  // second drawing uses stays in it.
  const BuildingElement* second = static_cast<PlanFace*>(docs[1]->plan.faces.Lines().front())->element;
  ASSERT_TRUE(docs[0]->WriteProject(QString::fromStdString((p.dir / "a.zan").string())));
  bool kept = false;
  for (STEPheader* h = p.app.project()->Inst(); h; h = h->NextHead())
    kept = kept || (h == second && h->IsKindOf(BuildingElement::kType) &&
                    std::string(static_cast<BuildingElement*>(h)->Sfb().c_str()) == "21.30.02");
  EXPECT_TRUE(kept);
}

#ifdef CADORA_VEXOCLI
// A user's session: an ezdxf plan of two rooms with double-line walls becomes centre lines,
// nodes, faces, a window and two rooms with the commands; elements come from the database
// window; the project saved by the program runs for a year.
TEST(EndToEnd, CommandsMakeAPlanThatTheRunnerComputes) {
  Program p;
  const fs::path drawing = p.dir / "two rooms.dxf";
  if (!cadora_test::MakeDxf("walls '" + drawing.string() + "' R2000")) GTEST_SKIP() << "python3 with ezdxf missing";
  ChildFrame* child = p.frame.OpenFile(QString::fromStdString(drawing.string()));
  ASSERT_NE(child, nullptr);
  QApplication::processEvents();
  DxfDoc* doc = child->document();
  vui::Commands& commands = p.frame.commands();
  DxfView* v = child->view(0);
  v->setFocus();
  vui::ScriptedQuestions script;
  Dialogs dialogs;

  // A centre line across each wall; the first band is drawn with the mouse.
  const auto device = [](DxfView* view, double x, double y) {
    return view->mapping(*view->viewport()).toDevice(QPointF(view->ToLogical(x, y))).toPoint();
  };
  QTest::mousePress(v->viewport(), Qt::LeftButton, Qt::NoModifier, device(v, 3.5, -0.5));
  QTest::mouseRelease(v->viewport(), Qt::LeftButton, Qt::NoModifier, device(v, 4.5, 0.5));
  ASSERT_TRUE(v->bandValid());
  commands.run(kCmdAddCenterLine);
  const double bands[][4] = {{3.5, 3.5, 4.5, 4.5}, {-0.5, 1.5, 0.5, 2.5}, {8.5, 1.5, 9.5, 2.5}, {4.5, 1.5, 5.5, 2.5}};
  for (const auto& b : bands) {
    v->SetBand(Band(v, b[0], b[1], b[2], b[3]));
    commands.run(kCmdAddCenterLine);
  }
  std::vector<PlanLine*> centre = OfKind(doc->plan.drawing, kCenterLine);
  ASSERT_EQ(centre.size(), 5u);
  for (PlanLine* l : centre) {
    EXPECT_EQ(l->name, "C-300");
    EXPECT_NEAR(l->value, 0.3, 1e-9);
  }
  // Nodes where they cross, and at the window's jambs.
  commands.run(kCmdMakeAllNodes);
  EXPECT_EQ(child->nodes.size(), 6u);
  ASSERT_EQ(child->paneCount(), 2);
  for (double x : {1.0, 3.0}) {
    v->SetBand(Band(v, x - 0.2, -0.3, x + 0.2, 0.3));
    commands.run(kCmdMakeNode);
  }
  EXPECT_EQ(child->nodes.size(), 8u);
  EXPECT_TRUE(script.asked().empty());

  // Faces along the axes, the window between the jambs, and two rooms.
  DxfView* m = child->view(1);
  m->setFocus();
  m->SetBand(Band(m, -0.5, -0.5, 9.5, 4.5));
  commands.run(kCmdMakeFace);
  EXPECT_EQ(OfKind(doc->plan.faces, kFace).size(), 9u);
  m->SetBand(Band(m, 0.8, -0.3, 3.2, 0.3));
  commands.run(kCmdMakeWindow);
  ASSERT_EQ(OfKind(doc->plan.faces, kWinDoor).size(), 1u);
  for (const char* room : {"West", "East"}) {
    const bool west = room[0] == 'W';
    m->SetBand(Band(m, west ? -0.5 : 4.5, -0.5, west ? 5.5 : 9.5, 4.5));
    dialogs.answer = [room](ModalDialog& d) {
      d.findChild<QLineEdit*>(QStringLiteral("spaceName"))->setText(QString::fromLatin1(room));
      d.accept();
      return d.result();
    };
    commands.run(kCmdMakeSpace);
    ASSERT_NE(doc->plan.spaces.Current(), nullptr);
    EXPECT_EQ(doc->plan.spaces.Current()->faces.Count(), west ? 6u : 4u);
  }
  EXPECT_TRUE(doc->plan.spaces.AllSpacesClosed());
  EXPECT_TRUE(doc->isModified());

  // Elements chosen in the database window: walls over a band, the window clicked, then the
  // floor and ceiling of each room through the element dialog.
  auto window = std::make_unique<ZanTotalModel>();
  const unsigned message = zandb::RegisteredMessages().selectedConstructionType;
  auto choose = [&](BuildingElement* e, const char* sfb, const char* name) {
    e->Sfb(sfb);
    e->Name(name);
    plat::SendMessage(m->handle(), message, 0, reinterpret_cast<plat::LParam>(e));
  };
  m->SetBand(Band(m, -0.5, -0.5, 9.5, 4.5));
  choose(new ConstructionElement(window.get()), "21.30.01", "Outer wall");
  DropBand(m);
  m->ClickAt(m->ToLogical(2, 0), true);
  ASSERT_EQ(m->selection().Count(), 1u);
  choose(new CompletionElement(window.get()), "31.10.02", "Window");
  for (PlanSpace* s : doc->plan.spaces.Spaces()) {
    doc->plan.spaces.SetCurrent(s);
    for (const char* box : {"floor", "ceiling"}) {
      dialogs.answer = [box](ModalDialog& d) {
        d.findChild<QCheckBox*>(QString::fromLatin1(box))->setCheckState(Qt::Checked);
        d.accept();
        return d.result();
      };
      const bool floor = box[0] == 'f';
      choose(new ConstructionElement(window.get()), floor ? "23.10.01" : "27.40.01", floor ? "Ground" : "Roof");
    }
    EXPECT_NE(s->floorElement, nullptr);
    EXPECT_NE(s->ceilingElement, nullptr);
  }
  window.reset();
  for (PlanLine* l : doc->plan.faces.Lines())
    EXPECT_NE(l->kind == kFace ? static_cast<PlanFace*>(l)->element : static_cast<PlanWinDoor*>(l)->element, nullptr);
  EXPECT_TRUE(script.asked().empty());

  // The project: the database chosen in the program, the rest as a project template holds it.
  script.answerFile(QStringLiteral(CADORA_DATABASE));
  ASSERT_TRUE(commands.run(kCmdSelectDatabase));
  STEPmodel* model = p.app.project();
  for (STEPheader* h = model->Inst(); h; h = h->NextHead())
    if (h->Type() == ZanProject::kType) {
      auto* record = static_cast<ZanProject*>(h);
      record->StartTime("2001.1.1");
      record->EndTime("2001.12.31");
      record->Tstep(1);
    }
  auto* site = new Site(model);
  site->WeatherFile("Synthetic.dry");
  auto* location = new Location(model);
  location->Latitude(55.7);
  location->Longitude(12.5);
  location->TimeZone(1);
  site->HasLocation(location);
  auto* outputs = new ParamList(model);
  auto* temperatures = new Params(model);
  temperatures->Name("Temperatures");
  for (const char* t : {"ExtTmp([Outdoor])\xB0" "C", "Top(West)\xB0" "C", "Top(East)\xB0" "C"}) temperatures->param->Append(t);
  outputs->has_params->Append(temperatures);

  const fs::path project = p.dir / "two rooms.zan";
  script.clear();
  script.answerFile(QString::fromStdString(project.string()));
  script.answer(plat::IDNO);  // no archive besides
  ASSERT_TRUE(commands.run(kCmdSave));
  EXPECT_FALSE(doc->isModified());

  const fs::path results = p.dir / "results.txt";
  const int code = plat::testing::RunProgram(CADORA_VEXOCLI,
                                             {"--model", project.string(), "--results", results.string(), "--database",
                                              CADORA_DATABASE, "--params", "Temperatures", "--log", (p.dir / "run.log").string()},
                                             p.dir);
  ASSERT_EQ(code, 0) << plat::testing::ReadText(p.dir / "stdout.txt") << plat::testing::ReadText(p.dir / "stderr.txt");
  // An hour a row; over the year both rooms are warmer than the outdoor air.
  std::istringstream rows(plat::testing::ReadText(results));
  std::string line;
  int count = 0;
  double outdoor = 0, west = 0, east = 0;
  while (std::getline(rows, line)) {
    if (count++ == 0) continue;
    std::replace(line.begin(), line.end(), ',', '.');
    std::istringstream row(line);
    double skip, out, w, e;
    row >> skip >> skip >> skip >> skip >> out >> w >> e;
    outdoor += out;
    west += w;
    east += e;
  }
  EXPECT_EQ(count, 8761);
  EXPECT_GT(west, outdoor + 8760);
  EXPECT_GT(east, outdoor + 8760);
}
#endif

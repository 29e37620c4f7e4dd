// The program's window as a person uses it: keys of the commands, the title and icons, the unit
// of the drawing in the status bar and the question about it, a node dragged across the plan and
// the cursor of each view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTest>

#include "cadora/archive.h"
#include "program_fixture.h"
#include "vexoui/drawing.h"
#include "vexoui/questions.h"
#include "view.h"

using namespace cadora;

namespace {

QPoint DeviceOf(DxfView* v, double x, double y) {
  return v->mapping(*v->viewport()).toDevice(QPointF(v->ToLogical(x, y))).toPoint();
}

void Activate(MainFrame& frame) {
  frame.activateWindow();
  QApplication::setActiveWindow(&frame);
  QApplication::processEvents();
}

QLabel* UnitPane(MainFrame& frame) { return frame.statusBar()->findChild<QLabel*>(QStringLiteral("unitPane")); }

}  // namespace

// F1 opens the help of the view with the focus; Ctrl+C after two Ctrl+clicks on the south
// wall's lines (0.25 m apart) makes their centre line, as the menu command does.
TEST(Keys, F1AndCtrlCReachTheirCommands) {
  Program p;
  vui::ScriptedQuestions script;
  std::vector<QString> topics;
  SetHelpOpener([&](const QString& t) {
    topics.push_back(t);
    return true;
  });
  ChildFrame* child = p.frame.OpenFile(p.plan());
  ASSERT_NE(child, nullptr);
  Activate(p.frame);
  DxfView* v = child->view(0);
  v->setFocus();
  QTest::keyClick(v->viewport(), Qt::Key_F1);
  EXPECT_EQ(topics, std::vector<QString>{QStringLiteral("cadora\\cadora.htm#drawing")});
  SetHelpOpener(nullptr);

  for (double y : {0.0, -0.25}) QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier, DeviceOf(v, 6, y));
  ASSERT_EQ(v->selection().Count(), 2u);
  QApplication::processEvents();  // the commands learn of the selection
  QTest::keyClick(v->viewport(), Qt::Key_C, Qt::ControlModifier);
  const PlanLine* centre = nullptr;
  for (const PlanLine* l : child->document()->plan.drawing.Lines())
    if (l->kind == kCenterLine) centre = l;
  ASSERT_NE(centre, nullptr);
  EXPECT_EQ(centre->name, "C-250");
  EXPECT_DOUBLE_EQ(centre->value, 0.25);
  // Across the drawing's extents, x from -0.25 to 9.25, halfway between the two lines.
  EXPECT_NEAR(std::min(centre->p0->x, centre->p1->x), -0.25, 1e-9);
  EXPECT_NEAR(std::max(centre->p0->x, centre->p1->x), 9.25, 1e-9);
  EXPECT_NEAR(centre->p0->y, -0.125, 1e-9);
  EXPECT_NEAR(centre->p1->y, -0.125, 1e-9);
  EXPECT_EQ(v->selection().Count(), 0u);
  EXPECT_TRUE(script.asked().empty());
}

// The document once in the main title, maximised or not, with its change mark; the program's
// icon on the document window; Print shows its own picture, not Save's.
TEST(Title, NameOnceIconOfTheProgramAndAPrintPicture) {
  Program p;
  vui::ScriptedQuestions script;
  ChildFrame* child = p.frame.OpenFile(p.plan());
  ASSERT_NE(child, nullptr);
  auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget());
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(p.frame.windowTitle(), QStringLiteral("Cadora - [plan.dxf]"));
  sub->showMaximized();
  QApplication::processEvents();
  EXPECT_EQ(p.frame.windowTitle(), QStringLiteral("Cadora - [plan.dxf]"));
  // A centre line changes the plan: the mark shows after the command.
  DxfView* v = child->view(0);
  v->ClickAt(v->ToLogical(5, 2), true);
  ASSERT_TRUE(p.frame.commands().run(kCmdAddCenterLine));
  p.frame.commands().updateAll();
  QApplication::processEvents();
  EXPECT_EQ(p.frame.windowTitle(), QStringLiteral("Cadora - [plan.dxf*]"));
  sub->showNormal();
  QApplication::processEvents();
  EXPECT_EQ(p.frame.windowTitle(), QStringLiteral("Cadora - [plan.dxf*]"));

  auto image = [](const QIcon& icon) { return icon.pixmap(32, 32).toImage(); };
  const QImage program = image(p.frame.windowIcon());
  ASSERT_FALSE(program.isNull());
  EXPECT_EQ(image(sub->windowIcon()), program);
  const QImage print = image(p.frame.commands().action(kCmdPrint)->icon());
  ASSERT_FALSE(print.isNull());
  EXPECT_NE(print, image(p.frame.commands().action(kCmdSave)->icon()));
}

// The drawing's unit stays in the status bar after the open; a drawing in metres whose unit
// makes it 2.5 km wide while the filter's scale makes it 2.5 m asks, naming both, and the
// answer decides the scale.
TEST(Units, StatusBarAndTheQuestion) {
  Program p;
  vui::ScriptedQuestions script;
  const std::string header = "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n6\n0\nENDSEC\n";
  const std::string body = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nA21\n10\n0\n20\n0\n11\n5\n21\n0\n0\nLINE\n8\nA21\n10\n5\n20\n0\n11\n5\n21\n4\n"
                           "0\nLINE\n8\nSITE\n10\n0\n20\n-4\n11\n2500\n21\n-4\n0\nENDSEC\n0\nEOF\n";
  const QString site = p.write("site.dxf", (header + body).c_str());
  struct Case {
    int answer;
    double scale;
    const char* unit;
  } cases[] = {{plat::IDYES, 1, "Units: metres ($INSUNITS 6)"},
               {plat::IDNO, 1000, "Units: 1000 units a metre (chosen in place of the drawing's metres)"}};
  for (const Case& c : cases) {
    script.clear();
    script.answer(c.answer);
    ChildFrame* child = p.frame.OpenFile(site);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(script.asked().size(), 1u);
    const QString q = script.asked()[0].text;
    EXPECT_TRUE(q.contains(QStringLiteral("at 1 unit a metre it measures 2500 m across"))) << q.toStdString();
    EXPECT_TRUE(q.contains(QStringLiteral("At the filter's scale of 1000 units a metre it would measure 2.5 m across")))
        << q.toStdString();
    EXPECT_TRUE(q.contains(QStringLiteral("LINE on layer 'SITE' (line 40)"))) << q.toStdString();
    EXPECT_EQ(child->document()->plan.scale, c.scale);
    EXPECT_EQ(p.frame.statusBar()->currentMessage(), QStringLiteral("For Help, press F1"));
    ASSERT_NE(UnitPane(p.frame), nullptr);
    EXPECT_EQ(UnitPane(p.frame)->text(), QString::fromLatin1(c.unit));
    child->document()->setModified(false);
    p.frame.CloseChild(child);
  }
  // A drawing without a unit names the filter's scale.
  ChildFrame* plain = p.frame.OpenFile(p.plan());
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(UnitPane(p.frame)->text(),
            QStringLiteral("Units: 1000 units a metre (no unit in the drawing; the filter's Units/m)"));
  // Its archive, opened again, names the scale it was made with.
  const fs::path archive = p.dir / "plan.arc";
  ASSERT_TRUE(SaveArchive(plain->document()->plan, TheFilter(), archive));
  plain->document()->setModified(false);
  p.frame.CloseChild(plain);
  ASSERT_NE(p.frame.OpenFile(QString::fromStdString(archive.string())), nullptr);
  EXPECT_EQ(UnitPane(p.frame)->text(), QStringLiteral("Units: 1000 units a metre (as the archive was made)"));
}

// While a node is dragged its box follows the mouse; each view has its cursor.
TEST(PlanView, DraggedNodeFollowsTheMouseAndCursorsByMode) {
  Program p;
  vui::ScriptedQuestions script;
  ChildFrame* child = p.frame.OpenFile(p.plan());
  ASSERT_NE(child, nullptr);
  child->Split();
  QApplication::processEvents();
  DxfView* v = child->view(0);
  EXPECT_EQ(v->mode(), DxfView::kDrawingView);
  EXPECT_EQ(v->viewport()->cursor().shape(), Qt::CrossCursor);
  EXPECT_EQ(child->view(1)->mode(), DxfView::kModelView);
  EXPECT_EQ(child->view(1)->viewport()->cursor().shape(), Qt::BitmapCursor);
  EXPECT_FALSE(child->view(1)->viewport()->cursor().pixmap().isNull());

  PlanDocument& plan = child->document()->plan;
  child->AddNode(plan.points.FindOrAdd(5, 0), nullptr, nullptr);
  v->viewport()->repaint();  // the node's place is set by painting
  const QPoint from = DeviceOf(v, 5, 0), to = DeviceOf(v, 7, 2);
  QTest::mousePress(v->viewport(), Qt::LeftButton, {}, from);
  ASSERT_NE(child->dragged, nullptr);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), v->viewport()->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(v->viewport(), &move);
  // The box is drawn around the mouse, not at the node's point.
  vui::DrawingRecorder rec(v->viewport()->size());
  {
    QPainter painter(&rec);
    const vui::Mapping m = v->mapping(rec);
    v->Draw(painter, m, m.toLogical(QRectF(QPointF(0, 0), QSizeF(v->viewport()->size()))));
  }
  const QPointF want = v->mapping(rec).toDevice(v->mapping(*v->viewport()).toLogical(QPointF(to)));
  int boxes = 0;
  for (const vui::Primitive& prim : rec.primitives())
    if (prim.kind == vui::Primitive::Rect && prim.brush.isValid() && prim.points.size() == 2) {
      const QPointF centre = (prim.points[0] + prim.points[1]) / 2;
      if (std::abs(centre.x() - want.x()) <= 2 && std::abs(centre.y() - want.y()) <= 2) ++boxes;
    }
  EXPECT_EQ(boxes, 1);
  QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, to);
  EXPECT_EQ(child->dragged, nullptr);
  EXPECT_EQ(script.beeps(), 1);  // dropped on no other node
}

// A band around a corner of the sample takes in both lines of each wall: Make Node says what is
// too complex and what to do, and makes no node.
TEST(Nodes, TooComplexSaysWhyAndWhatToDo) {
  Program p;
  vui::ScriptedQuestions script;
  ChildFrame* child = p.frame.OpenFile(p.plan());
  ASSERT_NE(child, nullptr);
  DxfView* v = child->view(0);
  v->SetBand(QRect(v->ToLogical(-0.5, 0.5), v->ToLogical(0.5, -0.5)));
  ASSERT_TRUE(p.frame.commands().run(kCmdMakeNode));
  ASSERT_EQ(script.asked().size(), 1u);
  const QString told = script.asked()[0].text;
  EXPECT_TRUE(told.startsWith(QStringLiteral("Too complex: the band takes in two parallel lines apart from each other")))
      << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("Draw the band around one line of each direction only"))) << told.toStdString();
  EXPECT_TRUE(child->nodes.empty());
}

// Walls of 0.3 m drawn as two lines each meet at a corner, their centre lines made: a band
// around the corner makes the node where the centre lines cross, (-0.15, -0.15), whichever
// centre line came first, and passes over the face lines beside them.
TEST(Nodes, ABandAroundAWallCornerPutsTheNodeWhereTheCentreLinesCross) {
  const char* walls =
      "0\nSECTION\n2\nENTITIES\n"
      "0\nLINE\n8\nA21\n10\n-300\n20\n-300\n11\n5000\n21\n-300\n0\nLINE\n8\nA21\n10\n0\n20\n0\n11\n5000\n21\n0\n"
      "0\nLINE\n8\nA21\n10\n-300\n20\n-300\n11\n-300\n21\n4000\n0\nLINE\n8\nA21\n10\n0\n20\n0\n11\n0\n21\n4000\n"
      "0\nENDSEC\n0\nEOF\n";
  for (bool alongFirst : {true, false}) {
    Program p;
    vui::ScriptedQuestions script;
    ChildFrame* child = p.frame.OpenFile(p.write("corner.dxf", walls));
    ASSERT_NE(child, nullptr);
    PlanLineList& d = child->document()->plan.drawing;
    for (int k = 0; k < 2; ++k) {
      if ((k == 0) == alongFirst) d.AddCenterLine(-0.3, -0.15, 5, -0.15, 0.3, kPenLightGreen);
      else d.AddCenterLine(-0.15, -0.3, -0.15, 4, 0.3, kPenLightGreen);
    }
    DxfView* v = child->view(0);
    v->SetBand(QRect(v->ToLogical(-0.5, 0.5), v->ToLogical(0.5, -0.5)));
    ASSERT_TRUE(p.frame.commands().run(kCmdMakeNode));
    EXPECT_TRUE(script.asked().empty()) << (script.asked().empty() ? "" : script.asked()[0].text.toStdString());
    ASSERT_EQ(child->nodes.size(), 1u) << alongFirst;
    EXPECT_NEAR(child->nodes.front().point->x, -0.15, 1e-9) << alongFirst;
    EXPECT_NEAR(child->nodes.front().point->y, -0.15, 1e-9) << alongFirst;
  }
}

// A node made at national-grid coordinates shows its position to the millimetre in the status
// bar.
TEST(Nodes, StatusBarShowsAFarNodeToTheMillimetre) {
  const char* walls =
      "0\nSECTION\n2\nENTITIES\n"
      "0\nLINE\n8\nA21\n10\n512344678\n20\n6172839123\n11\n512350678\n21\n6172839123\n"
      "0\nLINE\n8\nA21\n10\n512345678\n20\n6172838123\n11\n512345678\n21\n6172843123\n"
      "0\nENDSEC\n0\nEOF\n";
  Program p;
  vui::ScriptedQuestions script;
  ChildFrame* child = p.frame.OpenFile(p.write("far.dxf", walls));
  ASSERT_NE(child, nullptr);
  PlanLineList& d = child->document()->plan.drawing;
  d.AddCenterLine(512344.678, 6172839.123, 512350.678, 6172839.123, 0.3, kPenLightGreen);
  d.AddCenterLine(512345.678, 6172838.123, 512345.678, 6172843.123, 0.3, kPenLightGreen);
  DxfView* v = child->view(0);
  v->SetBand(QRect(v->ToLogical(512345.178, 6172839.623), v->ToLogical(512346.178, 6172838.623)));
  ASSERT_TRUE(p.frame.commands().run(kCmdMakeNode));
  ASSERT_EQ(child->nodes.size(), 1u) << (script.asked().empty() ? "" : script.asked()[0].text.toStdString());
  EXPECT_EQ(p.frame.statusBar()->currentMessage(), QStringLiteral("X=512345.678 Y=6172839.123"));
}

// A click on a node, as the mouse gives it (press and release on the node), makes it the
// current node and shows its position to the millimetre, without a beep and without moving it;
// Ctrl+click selects it and Ctrl+click again leaves it out.
TEST(Nodes, AClickOnANodeShowsItsPosition) {
  Program p;
  vui::ScriptedQuestions script;
  ChildFrame* child = p.frame.OpenFile(p.plan());
  ASSERT_NE(child, nullptr);
  PlanDocument& plan = child->document()->plan;
  PlanPoint* point = plan.points.FindOrAdd(3.2004, 1.25);
  FrameNode& node = child->AddNode(point, nullptr, nullptr);
  QApplication::processEvents();
  DxfView* v = child->view(0);
  v->viewport()->repaint();  // the node's place is set by painting
  QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, DeviceOf(v, 3.2004, 1.25));
  EXPECT_EQ(child->currentNode, &node);
  EXPECT_EQ(child->dragged, nullptr);
  EXPECT_EQ(script.beeps(), 0);
  EXPECT_EQ(p.frame.statusBar()->currentMessage(), QStringLiteral("X=3.2 Y=1.25"));
  EXPECT_FALSE(node.selected);
  QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier, DeviceOf(v, 3.2004, 1.25));
  EXPECT_TRUE(node.selected);
  QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier, DeviceOf(v, 3.2004, 1.25));
  EXPECT_FALSE(node.selected);
  EXPECT_EQ(script.beeps(), 0);
  EXPECT_EQ(node.point, point);
  EXPECT_DOUBLE_EQ(point->x, 3.2004);
  EXPECT_DOUBLE_EQ(point->y, 1.25);
}

// Files named on the command line open one after the other; a path relative to the working
// folder is taken from there, and one that cannot be read is told without stopping the rest.
TEST(CommandLine, NamedFilesOpen) {
  Program p;
  vui::ScriptedQuestions script;
  const QString plan = p.plan();
  const QString cwd = QDir::currentPath();
  QDir::setCurrent(QString::fromStdString(p.dir.string()));
  p.frame.OpenFiles({QStringLiteral("missing.dxf"), QStringLiteral("plan.dxf")});
  QDir::setCurrent(cwd);
  ASSERT_EQ(p.frame.children().size(), 1);
  EXPECT_EQ(p.frame.children()[0]->document()->path(), plan);
  ASSERT_EQ(script.asked().size(), 1u);
  EXPECT_TRUE(script.asked()[0].text.contains(QStringLiteral("The file cannot be read: it does not exist")))
      << script.asked()[0].text.toStdString();
}

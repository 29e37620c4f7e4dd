// The program through its real windows on the offscreen platform: settings in the profile,
// opening drawings and archives as documents, saving, the plan view and the filter sheet.
#include <gtest/gtest.h>

#include <tuple>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app.h"
#include "cadora/archive.h"
#include "dialogs.h"
#include "document.h"
#include "dxf_test_util.h"
#include "frames.h"
#include "screens.h"
#include "vexoui/drawing.h"
#include "vexoui/questions.h"
#include "view.h"

using namespace cadora;
namespace fs = std::filesystem;

#include "program_fixture.h"

TEST(Settings, FirstStartGivesTheDefaults) {
  Program p;
  p.app.loadSettings();
  const FilterSettings& f = TheFilter();
  for (int i = 0; i < FilterSettings::kFlagCount; ++i) EXPECT_EQ(f.Flag(i), 0) << i;
  EXPECT_EQ(f.scale, 1000);
  EXPECT_EQ(f.delta, 0.01);
  EXPECT_EQ(f.height, 3.2);
  EXPECT_EQ(f.winOffset, 0.7);
  EXPECT_EQ(f.winHeight, 1.8);
  EXPECT_EQ(f.doorHeight, 2.1);
  EXPECT_EQ(f.confirmDel, 1);
  EXPECT_EQ(p.app.maxLine, 16000);
}

TEST(Settings, NumbersFollowTheLocaleTheyWereWrittenIn) {
  struct Case {
    const char* writtenIn;
    const char* readIn;
    const char* stored;  // "Delta" and "Scale" as the profile holds them, "" for none
    double delta;
    double scale;
  } cases[] = {
      {"de_DE", "de_DE", nullptr, 0.02, 1000},
      {"de_DE", "en_US", nullptr, 0, 1000},  // "0,02" read with a decimal point: 0
      {"en_US", "en_US", nullptr, 0.02, 1000},
      {"", "en_US", "", 0.01, 1000},         // an empty text changes nothing
      {"", "en_US", "abc", 0, 1000},         // a scale that is no number is not taken
  };
  for (const Case& c : cases) {
    Program p;
    const plat::SettingsKey filter = ProfileKey().Subkey("Filter");
    if (c.stored) {
      filter.WriteString("Delta", c.stored);
      filter.WriteString("Scale", c.stored);
    } else {
      QLocale::setDefault(QLocale(QString::fromLatin1(c.writtenIn)));
      TheFilter().delta = 0.02;
      p.app.saveSettings();
    }
    QLocale::setDefault(QLocale(QString::fromLatin1(c.readIn)));
    TheFilter() = FilterSettings{};
    p.app.loadSettings();
    EXPECT_DOUBLE_EQ(TheFilter().delta, c.delta) << c.writtenIn << " " << c.readIn;
    EXPECT_DOUBLE_EQ(TheFilter().scale, c.scale) << c.writtenIn << " " << c.readIn;
  }
  QLocale::setDefault(QLocale::c());
}

TEST(Program, StartsEmptyWithNewDisabled) {
  Program p;
  EXPECT_TRUE(p.frame.mdiArea()->subWindowList().isEmpty());
  p.frame.commands().updateAll();
  EXPECT_FALSE(p.frame.commands().action(kCmdNew)->isEnabled());
  EXPECT_FALSE(p.frame.commands().run(kCmdNew));
  EXPECT_TRUE(p.frame.commands().action(kCmdOpen)->isEnabled());
}

TEST(Program, OpensDrawingsByTheirPath) {
  Program p;
  vui::ScriptedQuestions script;
  // Any name is read as a drawing unless it holds ".arc".
  const QString dxf = p.plan();
  const QString txt = p.write("plan.txt", SamplePlanDxf());
  for (const QString& path : {dxf, txt}) {
    ChildFrame* child = p.frame.OpenFile(path);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->document()->plan.drawing.Count(), 10u);
    EXPECT_FALSE(child->document()->isModified());
    // The reader's progress texts end with the load.
    EXPECT_EQ(p.frame.statusBar()->currentMessage(), QStringLiteral("For Help, press F1"));
  }
  EXPECT_EQ(p.frame.mdiArea()->subWindowList().size(), 2);
  // The same path in other letters activates its window.
  ChildFrame* again = p.frame.OpenFile(dxf.left(dxf.size() - 3) + QStringLiteral("DXF"));
  EXPECT_EQ(p.frame.mdiArea()->subWindowList().size(), 2);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->document()->path(), dxf);
  EXPECT_TRUE(script.asked().empty());

  // A drawing that is not there: the open fails and says so.
  EXPECT_EQ(p.frame.OpenFile(p.write("x", "").replace(QStringLiteral("/x"), QStringLiteral("/missing.dxf"))), nullptr);
  ASSERT_EQ(script.asked().size(), 1u);
  EXPECT_TRUE(script.asked()[0].text.startsWith(QStringLiteral("Cannot open")));
  // A cut drawing opens with what it holds, after a warning that names the line of the cut.
  script.clear();
  ChildFrame* bad = p.frame.OpenFile(p.write("bad.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nx\n"));
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->document()->plan.drawing.Count(), 0u);
  ASSERT_EQ(script.asked().size(), 1u);
  EXPECT_TRUE(script.asked()[0].text.contains(QStringLiteral("Line 8: the file ends in the section begun on line 1")))
      << script.asked()[0].text.toStdString();
  // An empty file and text without any section are refused, with the reason.
  for (const auto& [name, text, reason] : {std::tuple{"empty.dxf", "", "The drawing is empty"},
                                           std::tuple{"words.dxf", "no\ndrawing\n", "No DXF section recognised"}}) {
    script.clear();
    EXPECT_EQ(p.frame.OpenFile(p.write(name, text)), nullptr) << name;
    ASSERT_EQ(script.asked().size(), 1u) << name;
    EXPECT_TRUE(script.asked()[0].text.startsWith(QStringLiteral("Cannot open"))) << name;
    EXPECT_TRUE(script.asked()[0].text.contains(QString::fromLatin1(reason))) << script.asked()[0].text.toStdString();
  }
}

// A drawing that holds what the plan cannot take opens with the rest, after a warning that
// counts what was left out by kind and layer and names the line of a reference to a missing
// block.
TEST(Program, OpeningSaysWhatTheDrawingLeftOut) {
  Program p;
  vui::ScriptedQuestions script;
  ChildFrame* child = p.frame.OpenFile(p.write("arcs.dxf", "0\nSECTION\n2\nENTITIES\n"
                                                        "0\nLINE\n8\nA21\n10\n0\n20\n0\n11\n5000\n21\n0\n"
                                                        "0\nARC\n8\nA-ARC\n10\n0\n20\n0\n40\n1000\n"
                                                        "0\nARC\n8\nA-ARC\n10\n0\n20\n0\n40\n2000\n"
                                                        "0\nINSERT\n8\nA21\n2\nStair\n"  // its keyword on line 38
                                                        "0\nENDSEC\n0\nEOF\n"));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->document()->plan.drawing.Count(), 1u);
  ASSERT_EQ(script.asked().size(), 1u);
  const QString told = script.asked()[0].text;
  EXPECT_TRUE(told.contains(QStringLiteral("2 entities are left out of the plan: 2 ARC on layer 'A-ARC'"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("Line 38: INSERT on layer 'A21' inserts block 'Stair', which the drawing does not define")))
      << told.toStdString();
  EXPECT_EQ(script.asked()[0].type, static_cast<unsigned>(plat::MB_OK | plat::MB_ICONWARNING));
}

// In an address space that a drawing fills (the program's own and a little more): a block of
// 100 lines under an array of 300 x 300, 9 000 000 lines, opens cut with a warning that memory ran
// out and how many lines the plan kept, its view paints, and the program goes on: another
// drawing opens after it. Run in a child process, whose end tells whether the program ended.
TEST(Program, OpensADrawingLargerThanItsMemoryAndGoesOn) {
  if (!cadora_test::kAddressSpaceLimits) GTEST_SKIP() << "the address sanitizer's shadow memory takes any limit of the address space";
  Program p;
  std::string array = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nCell\n70\n0\n10\n0\n20\n0\n";
  for (int i = 0; i < 100; ++i)
    array += "0\nLINE\n8\nA21-X\n10\n0\n20\n" + std::to_string(i * 100) + "\n11\n10000\n21\n" + std::to_string(i * 100) + "\n";
  array += "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\nA21-X\n2\nCell\n10\n0\n20\n0\n70\n300\n71\n"
           "300\n44\n20000\n45\n20000\n0\nENDSEC\n0\nEOF\n";
  const QString drawing = p.write("array.dxf", array.c_str()), plan = p.plan();
  QApplication::processEvents();
  for (const size_t megabytes : {48, 160}) {
    const cadora_test::ChildRun run = cadora_test::RunWithAddressSpace(size_t{megabytes} << 20, [&] {
      vui::ScriptedQuestions script;
      std::string text;
      ChildFrame* child = p.frame.OpenFile(drawing);
      if (!child) return std::string("not opened");
      text += "lines " + std::to_string(child->document()->plan.drawing.Count()) + "\n";
      // The view paints the plan it kept.
      const QImage shot = child->view(0)->viewport()->grab().toImage();
      text += shot.isNull() ? "no picture\n" : "painted\n";
      for (const auto& a : script.asked()) text += a.text.toStdString() + "\n";
      ChildFrame* next = p.frame.OpenFile(plan);
      text += next && next->document()->plan.drawing.Count() > 0 ? "next opened\n" : "next not opened\n";
      return text;
    });
    const std::string name = std::to_string(megabytes) + " MB";
    ASSERT_TRUE(run.EndedNormally()) << name << ": " << run.How();
    EXPECT_NE(run.text.find("painted"), std::string::npos) << name << ": " << run.text;
    EXPECT_NE(run.text.find("next opened"), std::string::npos) << name << ": " << run.text;
    // The warning says memory ran out, with the plan's count of lines.
    const size_t lines = run.text.find("lines ");
    ASSERT_NE(lines, std::string::npos) << name << ": " << run.text;
    const std::string count = run.text.substr(lines + 6, run.text.find('\n', lines) - lines - 6);
    EXPECT_NE(run.text.find("Out of memory while drawing the plan: the plan keeps its first " + count + " lines"),
              std::string::npos)
        << name << ": " << run.text;
  }
}

TEST(Program, OpensAnEzdxfPlanWithBaseAndView) {
  Program p;
  const fs::path file = p.dir / "House.DXF";
  if (!cadora_test::MakeDxf("plan '" + file.string() + "' R2000")) GTEST_SKIP() << "python3 with ezdxf missing";
  ChildFrame* child = p.frame.OpenFile(QString::fromStdString(file.string()));
  ASSERT_NE(child, nullptr);
  DxfDoc* doc = child->document();
  EXPECT_EQ(doc->plan.basePath, (p.dir / "House").string());
  EXPECT_EQ(doc->plan.drawing.Count(), 8u);
  QApplication::processEvents();
  DxfView* v = child->view(0);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->mode(), DxfView::kDrawingView);
  // The whole plan fits: its far corner lies inside the client area.
  const QPoint far = v->mapping(*v->viewport()).toDevice(QPointF(v->ToLogical(9, 0))).toPoint();
  EXPECT_TRUE(v->viewport()->rect().contains(far)) << far.x() << "," << far.y();
  // The save dialog proposes the base path.
  vui::ScriptedQuestions script;
  p.frame.commands().updateAll();
  EXPECT_TRUE(p.frame.commands().action(kCmdSave)->isEnabled());
  EXPECT_FALSE(p.frame.commands().run(kCmdSave));
  ASSERT_EQ(script.asked().size(), 1u);
  EXPECT_EQ(script.asked()[0].text.toStdString(), (p.dir / "House.zan").string());
}

TEST(Document, SaveOutcomes) {
  struct Case {
    const char* name;
    bool withSpace;
    bool cancel;
    bool written;      // the file chosen exists afterwards
    const char* told;  // first message, "" for none
  } cases[] = {
      {"house.zan", false, false, false, "No Rooms in the model"},
      {"house.arc", false, false, true, ""},
      {"house.zan", false, true, false, ""},
  };
  for (const Case& c : cases) {
    Program p;
    ChildFrame* child = p.frame.OpenFile(p.plan());
    ASSERT_NE(child, nullptr);
    vui::ScriptedQuestions script;
    const QString target = QString::fromStdString((p.dir / c.name).string());
    if (!c.cancel) script.answerFile(target);
    EXPECT_FALSE(child->document()->SaveDocumentAs(&p.frame) && !c.written) << c.name;
    EXPECT_EQ(QFile::exists(target), c.written) << c.name;
    const QString told = script.asked().size() > 1 ? script.asked()[1].text : QString();
    EXPECT_EQ(told, QString::fromLatin1(c.told)) << c.name;
  }
}

TEST(Document, SaveIsDisabledWithoutPoints) {
  Program p;
  vui::ScriptedQuestions script;
  ChildFrame* child = p.frame.OpenFile(p.write("empty.dxf", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n"));
  ASSERT_NE(child, nullptr);
  // It opens, after saying that there is nothing to import.
  ASSERT_EQ(script.asked().size(), 1u);
  EXPECT_TRUE(script.asked()[0].text.contains(QStringLiteral("Nothing in the drawing can be imported")));
  p.frame.commands().updateAll();
  EXPECT_FALSE(p.frame.commands().action(kCmdSave)->isEnabled());
  EXPECT_FALSE(p.frame.commands().action(kCmdSaveAs)->isEnabled());
}

TEST(Document, ClosingAModifiedDocumentKeepsItOnCancel) {
  Program p;
  ChildFrame* child = p.frame.OpenFile(p.plan());
  ASSERT_NE(child, nullptr);
  child->document()->setModified(true);
  vui::ScriptedQuestions script;
  script.answer(plat::IDYES);  // save, then cancel the file dialog: the window stays
  EXPECT_FALSE(p.frame.CloseChild(child));
  EXPECT_EQ(p.frame.mdiArea()->subWindowList().size(), 1);
  script.answer(plat::IDNO);
  EXPECT_TRUE(p.frame.CloseChild(child));
  QApplication::processEvents();
  EXPECT_TRUE(p.frame.mdiArea()->subWindowList().isEmpty());
}

TEST(Document, SelectDatabaseNamesItInTheProject) {
  Program p;
  ChildFrame* child = p.frame.OpenFile(p.plan());
  ASSERT_NE(child, nullptr);
  vui::ScriptedQuestions script;
  script.answerFile(QStringLiteral("/data/components.mdb"));
  EXPECT_TRUE(p.frame.commands().run(kCmdSelectDatabase));
  EXPECT_EQ(p.app.databasePath, QStringLiteral("/data/components.mdb"));
  EXPECT_TRUE(child->document()->isModified());
  ASSERT_EQ(script.asked().size(), 1u);
  EXPECT_EQ(script.asked()[0].caption, QStringLiteral("Select Building Components Database"));
}

TEST(PlanView, LogicalUnitsScrollSizesAndZoomHistory) {
  Program p;
  ChildFrame* child = p.frame.OpenFile(p.plan());
  ASSERT_NE(child, nullptr);
  DxfView* v = child->view(0);
  double* e = child->document()->plan.extents;
  e[0] = 0, e[1] = 0, e[2] = 20, e[3] = 10;
  child->scale = 0.01;
  v->UpdateScrollSizes();
  EXPECT_EQ(child->document()->scrollWidth, 2200);
  EXPECT_EQ(child->document()->scrollHeight, 1200);
  EXPECT_EQ(v->ToLogical(0, 10), QPoint(100, -100));
  double x, y;
  v->ToPlan(QPoint(100, -100), x, y);
  EXPECT_DOUBLE_EQ(x, 0);
  EXPECT_DOUBLE_EQ(y, 10);

  ZoomStack z;
  for (int i = 1; i <= 9; ++i) z.Push({i, -i, i * 0.1});
  ZoomState s;
  std::vector<int> undone;
  while (z.Undo(s)) undone.push_back(s.x);
  EXPECT_EQ(undone, (std::vector<int>{8, 7, 6, 5, 4, 3, 2}));  // the first zoom dropped out
}

TEST(PlanView, ClicksPickLinesAndCtrlSelects) {
  Program p;
  ChildFrame* child = p.frame.OpenFile(p.plan());
  ASSERT_NE(child, nullptr);
  QApplication::processEvents();
  DxfView* v = child->view(0);
  // A click near the shared wall at x = 5 m picks it; Ctrl toggles it in the selection.
  struct Step {
    bool ctrl;
    size_t selected;
  } steps[] = {{false, 0}, {true, 1}, {true, 0}, {false, 0}};
  for (const Step& s : steps) {
    const QPoint at = v->mapping(*v->viewport()).toDevice(QPointF(v->ToLogical(5.05, 2))).toPoint();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, s.ctrl ? Qt::ControlModifier : Qt::NoModifier, at);
    ASSERT_NE(v->currentItem(), nullptr);
    EXPECT_DOUBLE_EQ(v->currentItem()->p0->x, 5);
    EXPECT_DOUBLE_EQ(v->currentItem()->p1->x, 5);
    EXPECT_EQ(v->selection().Count(), s.selected);
  }
  EXPECT_TRUE(p.frame.statusBar()->currentMessage().startsWith(QStringLiteral("Layer [A21-X] L=4 m")));

  // What is drawn: the walls black, the window layer green, the current line red on top.
  vui::DrawingRecorder rec(v->viewport()->size());
  {
    QPainter painter(&rec);
    const vui::Mapping m = v->mapping(rec);
    v->Draw(painter, m, m.toLogical(QRectF(QPointF(0, 0), QSizeF(v->viewport()->size()))));
  }
  int black = 0, red = 0, green = 0;
  for (const vui::Primitive& prim : rec.primitives())
    if (prim.kind == vui::Primitive::Line) {
      black += prim.pen == QColor(0, 0, 0);
      red += prim.pen == QColor(255, 0, 51);
      green += prim.pen == QColor(51, 153, 51);
    }
  EXPECT_EQ(black, 9);
  EXPECT_EQ(green, 1);
  EXPECT_GE(red, 1);
}

TEST(PlanView, PopupsTakeTheToolTips) {
  Program p;
  ChildFrame* child = p.frame.OpenFile(p.plan());
  ASSERT_NE(child, nullptr);
  auto entries = child->PopupEntries(child->view(0), QPoint(0, 0));
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.front().first, QStringLiteral("Add Center Line (Ctrl+C)"));
  EXPECT_EQ(entries.back().first, QStringLiteral("Split"));
  child->Split();
  ASSERT_EQ(child->paneCount(), 2);
  EXPECT_EQ(child->view(1)->mode(), DxfView::kModelView);
  entries = child->PopupEntries(child->view(1), QPoint(0, 0));
  EXPECT_EQ(entries.front().first, QStringLiteral("Make Space (Ctrl+E)"));
  // Commands work on the pane clicked last.
  for (int pane : {1, 0, 1}) {
    QTest::mouseClick(child->view(pane)->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_EQ(child->activeView(), child->view(pane));
  }
}

TEST(FilterSheet, AllExcludesTheViews) {
  FilterSettings f;
  int maxLine = 16000;
  FilterSheet sheet(f, maxLine, false);
  sheet.show();
  auto box = [&](int i) { return sheet.findChild<QCheckBox*>(QStringLiteral("domain%1").arg(i)); };
  box(4)->click();
  box(5)->click();
  box(7)->click();  // All clears Elevation, Isometri and Plan
  EXPECT_FALSE(box(4)->isChecked());
  EXPECT_FALSE(box(5)->isChecked());
  EXPECT_TRUE(box(7)->isChecked());
  box(6)->click();  // Plan clears All
  EXPECT_TRUE(box(6)->isChecked());
  EXPECT_FALSE(box(7)->isChecked());
  sheet.accept();
  EXPECT_EQ(f.info2[2].enabled, 1);
  EXPECT_EQ(f.info2[3].enabled, 0);
}

TEST(FilterSheet, RangesAndTheOptionsOnlyForm) {
  struct Case {
    const char* field;
    const char* text;
    bool accepted;
  } cases[] = {
      {"unitsPerMetre", "0", false}, {"unitsPerMetre", "2000000", false}, {"unitsPerMetre", "500", true},
      {"orientation", "181", false}, {"orientation", "-180", true},       {"height", "x", false},
  };
  for (const Case& c : cases) {
    Program p;
    vui::ScriptedQuestions script;
    FilterSettings f;
    int maxLine = 16000;
    FilterSheet sheet(f, maxLine, false);
    sheet.show();
    sheet.setActivePage(3);
    sheet.findChild<QLineEdit*>(QString::fromLatin1(c.field))->setText(QString::fromLatin1(c.text));
    sheet.okButton()->click();
    EXPECT_EQ(sheet.result() == QDialog::Accepted, c.accepted) << c.field << " " << c.text;
    EXPECT_EQ(script.asked().size(), c.accepted ? 0u : 1u) << c.field << " " << c.text;
  }
  // View Options: scale and tolerance shown but kept.
  FilterSettings f;
  int maxLine = 16000;
  FilterSheet sheet(f, maxLine, true);
  sheet.show();
  ASSERT_EQ(sheet.pageCount(), 1);
  EXPECT_FALSE(sheet.findChild<QLineEdit*>(QStringLiteral("unitsPerMetre"))->isEnabled());
  EXPECT_FALSE(sheet.findChild<QLineEdit*>(QStringLiteral("tolerance"))->isEnabled());
}

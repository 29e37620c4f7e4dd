#include "screens.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPointer>
#include <QTreeWidget>

#include <cstdio>
#include <string>

#include "app.h"
#include "dialogs.h"
#include "plan_dialogs.h"
#include "document.h"
#include "frames.h"
#include "view.h"
#include "vexoui/questions.h"
#include "vexoui/screens.h"

namespace cadora {

const char* SamplePlanDxf() {
  return "0\nSECTION\n2\nENTITIES\n"
         "0\nLINE\n8\nA21-X\n10\n0\n20\n0\n11\n9000\n21\n0\n"
         "0\nLINE\n8\nA21-X\n10\n9000\n20\n0\n11\n9000\n21\n4000\n"
         "0\nLINE\n8\nA21-X\n10\n9000\n20\n4000\n11\n0\n21\n4000\n"
         "0\nLINE\n8\nA21-X\n10\n0\n20\n4000\n11\n0\n21\n0\n"
         "0\nLINE\n8\nA21-X\n10\n5000\n20\n0\n11\n5000\n21\n4000\n"
         "0\nLINE\n8\nA21-X\n10\n-250\n20\n-250\n11\n9250\n21\n-250\n"
         "0\nLINE\n8\nA21-X\n10\n9250\n20\n-250\n11\n9250\n21\n4250\n"
         "0\nLINE\n8\nA21-X\n10\n9250\n20\n4250\n11\n-250\n21\n4250\n"
         "0\nLINE\n8\nA21-X\n10\n-250\n20\n4250\n11\n-250\n21\n-250\n"
         "0\nLINE\n8\nA31-X\n10\n1000\n20\n-250\n11\n3000\n21\n-250\n"
         "0\nENDSEC\n0\nEOF\n";
}

namespace {

// The sample plan in metres at national-grid coordinates, as a surveyed plan comes: every
// coordinate of it far from the origin, to the millimetre.
std::string FarPlanDxf() {
  std::string text = "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n6\n0\nENDSEC\n";
  const std::string sample = SamplePlanDxf();
  size_t at = 0;
  int code = 0;
  while (at < sample.size()) {
    const size_t end = sample.find('\n', at);
    const std::string line = sample.substr(at, end - at);
    at = end + 1;
    // Pairs: a group code line, then its value.
    const size_t valueEnd = sample.find('\n', at);
    std::string value = sample.substr(at, valueEnd - at);
    at = valueEnd + 1;
    code = std::stoi(line);
    if (code == 10 || code == 11 || code == 20 || code == 21) {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.3f", (code == 10 || code == 11 ? 512345.678 : 6172839.451) + std::stod(value) / 1000);
      value = buf;
    }
    text += line + "\n" + value + "\n";
  }
  return text;
}

// The sample plan with what an import leaves out or takes with a word: a curved wall, two round
// columns, a room drawn as a multiline, a stair of a block the drawing lacks and a polyline
// without its vertex count.
std::string PlanWithCurvesDxf() {
  std::string text = SamplePlanDxf();
  text.resize(text.rfind("0\nENDSEC\n"));
  text += "0\nARC\n8\nA21-X\n10\n9000\n20\n2000\n40\n2000\n50\n-90\n51\n90\n"
          "0\nCIRCLE\n8\nK312U-O-\n10\n2500\n20\n2000\n40\n150\n"
          "0\nCIRCLE\n8\nK312U-O-\n10\n7000\n20\n2000\n40\n150\n"
          "0\nMLINE\n8\nA-ROOM\n10\n0\n20\n5000\n"
          "0\nINSERT\n8\nA21-X\n2\nStair\n10\n6000\n20\n1000\n"
          "0\nLWPOLYLINE\n8\nA31-X\n70\n0\n10\n6000\n20\n-250\n10\n8000\n20\n-250\n"
          "0\nENDSEC\n0\nEOF\n";
  return text;
}

QRect Band(DxfView* v, double x0, double y0, double x1, double y1) {
  return QRect(v->ToLogical(x0, y0), v->ToLogical(x1, y1));
}

// The sample's rooms made with the commands, as a person would: a centre line across each
// wall, the nodes where they cross, the faces along them and a room on each side.
void MakeRooms(ChildFrame* child) {
  // Nothing is asked of a person here.
  vui::ScriptedQuestions script;
  DxfView* v = child->view(0);
  const double walls[][4] = {{4, -0.5, 4.5, 0.2}, {4, 3.8, 4.5, 4.5}, {-0.5, 2, 0.2, 2.5}, {8.8, 2, 9.5, 2.5}};
  for (const auto& w : walls) {
    v->SetBand(Band(v, w[0], w[1], w[2], w[3]));
    v->AddCenterLine();
  }
  v->ClickAt(v->ToLogical(5, 2), true);
  v->ClearBand();
  v->AddCenterLine();
  v->MakeAllNodes();
  DxfView* m = child->view(1);
  if (!m) return;
  m->SetBand(Band(m, -1, -1, 10, 5));
  m->MakeFaces();
  const char* names[] = {"Office", "Meeting"};
  SetDialogRunner([&names](ModalDialog& d) {
    static_cast<SpaceDialog&>(d).findChild<QLineEdit*>(QStringLiteral("spaceName"))->setText(QString::fromLatin1(names[0]));
    d.accept();
    names[0] = names[1];
    return d.result();
  });
  m->SetBand(Band(m, -1, -1, 5.5, 5));
  m->MakeSpace();
  m->SetBand(Band(m, 4.5, -1, 10, 5));
  m->MakeSpace();
  SetDialogRunner(nullptr);
  // The panes are half as wide now: AutoScale, as the user would.
  QCoreApplication::processEvents();
  m->AutoScale();
  child->RefreshPanes();
}

}  // namespace

void AddScreens(MainFrame& frame) {
  const QString path = QDir::temp().filePath(QStringLiteral("cadora-screens-plan.dxf"));
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) {
    f.write(SamplePlanDxf());
    f.close();
  }
  frame.resize(1100, 750);
  frame.show();
  static QPointer<ChildFrame> shown;
  if (ChildFrame* child = frame.OpenFile(path)) {
    shown = child;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget())) sub->showMaximized();
    QCoreApplication::processEvents();
    if (DxfView* v = child->view(0)) {
      v->AutoScale();
      child->RefreshPanes();
      MakeRooms(child);
    }
  }
  // A plan drawn far from the origin comes in whole: its own window.
  vui::AddScreen(QStringLiteral("cadora-far-plan"), [](QWidget*) -> QWidget* {
    const QString far = QDir::temp().filePath(QStringLiteral("cadora-screens-surveyed-plan.dxf"));
    QFile out(far);
    if (!out.open(QIODevice::WriteOnly)) return nullptr;
    out.write(FarPlanDxf().c_str());
    out.close();
    auto* window = new MainFrame(CadoraApp::instance());
    window->resize(1100, 750);
    window->show();
    if (ChildFrame* child = window->OpenFile(far)) {
      if (auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget())) sub->showMaximized();
      QCoreApplication::processEvents();
      if (DxfView* v = child->view(0)) {
        v->AutoScale();
        child->RefreshPanes();
      }
    }
    return window;
  });
  // The message after opening a drawing with entities left out or taken with a word.
  vui::AddScreen(QStringLiteral("cadora-import-report"), [](QWidget*) -> QWidget* {
    const QString file = QDir::temp().filePath(QStringLiteral("cadora-screens-plan-with-curves.dxf"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return nullptr;
    out.write(PlanWithCurvesDxf().c_str());
    out.close();
    QString told;
    {
      vui::ScriptedQuestions script;
      MainFrame window(CadoraApp::instance());
      window.OpenFile(file);
      if (script.asked().empty()) return nullptr;
      told = script.asked()[0].text;
    }
    const vui::BoxSpec look = vui::MessageBoxSpec(plat::MB_OK | plat::MB_ICONWARNING);
    return new QMessageBox(look.icon, QStringLiteral("Cadora"), told, look.buttons);
  });
  vui::AddScreen(QStringLiteral("cadora-filter-sheet"), [](QWidget*) -> QWidget* {
    static FilterSettings copy;
    static int maxLine = 16000;
    copy = TheFilter();
    return new FilterSheet(copy, maxLine, false);
  });
  vui::AddScreen(QStringLiteral("cadora-view-options"), [](QWidget*) -> QWidget* {
    static FilterSettings copy;
    static int maxLine = 16000;
    copy = TheFilter();
    auto* sheet = new FilterSheet(copy, maxLine, true);
    sheet->show();
    return sheet;
  });
  vui::AddScreen(QStringLiteral("cadora-scale"), [](QWidget*) -> QWidget* { return new ScaleDialog(1.0, 0.01); });
  vui::AddScreen(QStringLiteral("cadora-space"), [](QWidget*) -> QWidget* {
    auto* d = new SpaceDialog;
    d->name = "Office";
    d->area = 20;
    d->volume = 64;
    d->load();
    return d;
  });
  vui::AddScreen(QStringLiteral("cadora-space-tree"), [](QWidget*) -> QWidget* {
    if (!shown) return nullptr;
    PlanDocument& plan = shown->document()->plan;
    auto* d = new SpaceTreeDialog(plan.faces, plan.spaces, TheFilter().height);
    d->tree()->expandAll();
    return d;
  });
  vui::AddScreen(QStringLiteral("cadora-windoor"), [](QWidget*) -> QWidget* {
    auto* d = new WinDoorDialog;
    d->id = "Window12";
    d->height = 1.8;
    d->offset = 0.7;
    d->element = "Double glazing";
    d->load();
    return d;
  });
  vui::AddScreen(QStringLiteral("cadora-building-element"), [](QWidget*) -> QWidget* {
    auto* d = new BuildElementDialog;
    d->element = "Concrete slab";
    d->space = "Office";
    d->floor = 2;
    d->load();
    return d;
  });
  vui::AddScreen(QStringLiteral("cadora-about"), [](QWidget*) -> QWidget* { return new AboutDialog; });
}

}  // namespace cadora

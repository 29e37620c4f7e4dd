#include "screens.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QMdiArea>

#include "app.h"
#include "dialogs.h"
#include "document.h"
#include "frames.h"
#include "view.h"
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

void AddScreens(MainFrame& frame) {
  const QString path = QDir::temp().filePath(QStringLiteral("cadora-screens-plan.dxf"));
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) {
    f.write(SamplePlanDxf());
    f.close();
  }
  frame.resize(1100, 750);
  frame.show();
  if (ChildFrame* child = frame.OpenFile(path)) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget())) sub->showMaximized();
    QCoreApplication::processEvents();
    if (DxfView* v = child->view(0)) {
      v->AutoScale();
      child->RefreshPanes();
    }
  }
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
  vui::AddScreen(QStringLiteral("cadora-about"), [](QWidget*) -> QWidget* { return new AboutDialog; });
}

}  // namespace cadora

// Times the redrawing of all four plan panes (front, side, plan and 3D) into offscreen images
// for a generated storey of box rooms: a 20-zone building (5 x 4 rooms, one zone each) and a
// 200-room building (20 x 10). Prints the best and the median of the runs and answers 1 when a
// best is over its budget (20 ms and 100 ms).
//   PlanView_bench [runs]
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "editor/editor_frame.h"
#include "fixtures.h"
#include "objectselection.h"
#include "planview.h"

#include "vexoui/application.h"

namespace {

bool Run(int columns, int rows, double budget, int runs) {
  ZanTotalModel model;
  CurrentModel(&model);
  fixtures::Project p = fixtures::MakeRoomGrid(&model, columns, rows);
  EditorFrame frame;
  frame.SetModel(&model, false);
  vexo::ObjectSelection selection(&frame);
  QWidget host;
  vexo::PlanViews views(&frame, &selection);
  views.createPanes(&host);
  for (int k = 0; k < 4; ++k) views.pane(k)->resize(640, 480);
  views.takeModel(true);
  frame.SetCurrentObject(p.rooms.front().floor);  // with its hot spots
  QImage images[4];
  for (QImage& image : images) image = QImage(640, 480, QImage::Format_RGB32);
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer clock;
    clock.start();
    for (int k = 0; k < 4; ++k) {
      images[k].fill(Qt::white);
      QPainter painter(&images[k]);
      views.paint(painter, k, QRectF(images[k].rect()), QPointF(0, 0));
    }
    ms.push_back(clock.nsecsElapsed() / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  std::printf("four panes, %d rooms: best %.2f ms, median %.2f ms over %d runs (budget %.0f ms)\n", columns * rows,
              ms.front(), ms[ms.size() / 2], runs, budget);
  return ms.front() <= budget;
}

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  vui::UseClassicNumbers();
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const bool small = Run(5, 4, 20, runs);
  const bool large = Run(20, 10, 100, runs);
  return small && large ? 0 : 1;
}

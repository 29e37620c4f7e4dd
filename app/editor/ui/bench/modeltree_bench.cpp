// Times the model tree's fill for a generated storey of box rooms (1 000 by default), each in a
// zone of its own, on the offscreen platform. Prints the best and the median of the runs and
// answers 1 when the best is over the budget of half a second.
//   VexoEditorUi_bench [rooms] [runs]
#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "editor/editor_frame.h"
#include "fixtures.h"
#include "modeltree.h"

#include "vexoui/application.h"

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  vui::UseClassicNumbers();
  const int rooms = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  int columns = 1;
  while (columns * columns < rooms) ++columns;
  ZanTotalModel model;
  CurrentModel(&model);
  fixtures::MakeRoomGrid(&model, columns, (rooms + columns - 1) / columns);
  EditorFrame frame;
  frame.SetModel(&model, false);
  vexo::ModelTree tree(&frame, nullptr);
  tree.resize(300, 800);
  tree.show();
  std::vector<double> seconds;
  int items = 0;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer clock;
    clock.start();
    tree.FillTree();
    QApplication::processEvents();
    seconds.push_back(clock.nsecsElapsed() / 1e9);
    if (i == 0) {
      for (QTreeWidgetItemIterator it(&tree); *it; ++it) ++items;
    }
  }
  std::sort(seconds.begin(), seconds.end());
  const double best = seconds.front();
  std::printf("model tree fill: %d rooms, %d items, best %.3f s, median %.3f s over %d runs (budget 0.5 s)\n",
              rooms, items, best, seconds[seconds.size() / 2], runs);
  return best <= 0.5 ? 0 : 1;
}

// Pictures of the editing dialogs and of the main window in the states worth checking by eye:
// the add and split dialogs, the windoor dialog on a wall of the open project, the main window
// with its tree opened out, and the file dialog made larger than it opens.
#include "editscreens.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QLabel>
#include <QTreeWidget>

#include <memory>

#include "adddialogs.h"
#include "document.h"
#include "editor/add_commands.h"
#include "mainframe.h"
#include "modellist.h"
#include "modeltree.h"
#include "ombrix_view.h"
#include "preview.h"
#include "vexoui/screens.h"
#include "zanmdl/entities.h"
#include "zanmdl/topology.h"

namespace vexo {
namespace {

// The first wall of the frame's model with an edge and one of its vertices: what the windoor
// dialog lays its items out along.
bool SelectWallEdge(CSplitterFrame& frame) {
  STEPmodel* model = frame.Model();
  for (STEPheader* h = model ? model->Inst() : nullptr; h; h = h->NextHead()) {
    if (h->Type() != Wall::kType) continue;
    auto* face = zanmdl::Typed<Face>(static_cast<Wall*>(h)->represented_by);
    STEPlist* first = face && face->has_edge ? face->has_edge->first : nullptr;
    auto* edge = first ? zanmdl::Typed<Edge>(first->value.inst) : nullptr;
    if (!edge || !edge->FirstVertex()) continue;
    frame.SetCurrentObject(face);
    frame.SelectedEdges().assign(1, edge);
    frame.SelectedVertices().assign(1, edge->FirstVertex());
    return true;
  }
  return false;
}

// A window that only shows a picture of another one.
QWidget* Picture(const QPixmap& pixmap, const QString& title) {
  auto* label = new QLabel;
  label->setWindowTitle(title);
  label->setPixmap(pixmap);
  label->resize(pixmap.size() / pixmap.devicePixelRatio());
  return label;
}

}  // namespace

void AddEditingScreens() {
  vui::AddScreen("addBuilding", [](QWidget* main) -> QWidget* { return new BuildingDialog({}, main); });
  vui::AddScreen("addRoom", [](QWidget* main) -> QWidget* { return new SpaceDialog(3.0, main); });
  vui::AddScreen("splitEdge", [](QWidget* main) -> QWidget* { return new SplitEdgeDialog(2.5, main); });
  static const char* const kWindoorScreens[] = {"addWindoors", "addOpenings", "addPvArrays"};
  for (int kind = 0; kind < 3; ++kind)
    vui::AddScreen(kWindoorScreens[kind], [kind](QWidget* main) -> QWidget* {
      auto* frame = qobject_cast<CSplitterFrame*>(main);
      if (!frame || !SelectWallEdge(*frame)) return nullptr;
      // The commands live as long as the picture's dialog: its batch refers to them.
      static std::unique_ptr<EditCommands> commands;
      commands = std::make_unique<EditCommands>(*frame);
      auto batch = commands->BeginWindoors(kind, Vector(0, 1, 0));
      frame->SelectedEdges().clear();
      frame->SelectedVertices().clear();
      return batch ? new WindoorDialog(kind, std::move(batch), main) : nullptr;
    });
  vui::AddScreen("mainTreeExpanded", [](QWidget* main) -> QWidget* {
    auto* frame = qobject_cast<CSplitterFrame*>(main);
    if (!frame) return nullptr;
    frame->tree()->expandAll();
    QWidget* picture = Picture(frame->grab(), frame->windowTitle());
    frame->tree()->collapseAll();
    return picture;
  });
  // The model list of the sun tool at a summer afternoon, and the message list with a long line.
  vui::AddScreen("model-list-sun", [](QWidget* main) -> QWidget* {
    auto* frame = qobject_cast<CSplitterFrame*>(main);
    if (!frame || !frame->Model()) return nullptr;
    frame->ShowSunView();
    auto* view = qobject_cast<COmbrixView*>(frame->workArea(1));
    if (view && view->model()) view->ShowDay(view->model()->calendar.nDay(6, 21), 15.0);
    frame->ShowModelList();
    QWidget* picture = nullptr;
    if (CModelListDlg* list = frame->modelList()) {
      list->resize(900, 620);
      picture = Picture(list->grab(), list->windowTitle());
    }
    frame->ShowPlanViews();
    return picture;
  });
  vui::AddScreen("model-list-messages", [](QWidget* main) -> QWidget* {
    auto* frame = qobject_cast<CSplitterFrame*>(main);
    STEPheader* site = frame && frame->Model() ? frame->Model()->FindFirst(Site::kType) : nullptr;
    if (!site) return nullptr;
    // As the run's preparation sends them: a line of its own, and one on an object.
    frame->ShowModelItem(nullptr, "Thermal zone 'Ground 1': Heating has no schedule: choose one in its property sheet",
                         nullptr);
    frame->ShowModelItem(site, "@Construction 'Const180' has no building element",
                         "use Insert Defaults on the building to give every face the default construction");
    CModelListDlg* list = frame->modelList();
    if (!list) return nullptr;
    list->resize(900, 620);
    list->list()->header()->resizeSection(1, 420);
    QApplication::processEvents();
    list->list()->horizontalScrollBar()->setValue(list->list()->horizontalScrollBar()->maximum());
    QWidget* picture = Picture(list->grab(), list->windowTitle());
    frame->CloseModelList();
    return picture;
  });
  vui::AddScreen("browseResized", [](QWidget* main) -> QWidget* {
    CVexoFileDialog* browse = BrowseScreen(main);
    if (!browse) return nullptr;
    browse->show();
    browse->resize(browse->size() + QSize(260, 220));
    return browse;
  });
}

CVexoFileDialog* BrowseScreen(QWidget* main) {
  auto* frame = qobject_cast<CSplitterFrame*>(main);
  if (!frame || !frame->document()) return nullptr;
  auto* browse = new CVexoFileDialog(frame->document()->model(), main);
  browse->setWindowTitle(QStringLiteral("Browse"));
  const QString file = frame->document()->path();
  if (!file.isEmpty()) {
    browse->selectFile(file);
    browse->OnFileNameChange(file);
  }
  return browse;
}

}  // namespace vexo

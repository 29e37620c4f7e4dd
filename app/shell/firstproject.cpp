// Pictures of a first project made as a newcomer makes it: a new project from the wizard, a
// building, a second room, a window, a thermal zone, a month's run and its heat balance. Each
// step goes through the program's own commands and dialogs, on the main window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <cmath>
#include <functional>
#include <vector>

#include "adddialogs.h"
#include "balance_page.h"
#include "commands.h"
#include "document.h"
#include "editscreens.h"
#include "mainframe.h"
#include "modeltree.h"
#include "planview.h"
#include "platform/datadir.h"
#include "qorn5sheet.h"
#include "simpages.h"
#include "vexoui/commands.h"
#include "vexoui/screens.h"
#include "wizard.h"
#include "zanmdl/entities.h"

namespace vexo {
namespace {

// Answers the next modal dialog: `fill` types into it, then it is accepted.
void AnswerNextDialog(std::function<void(QDialog*)> fill) {
  QTimer::singleShot(0, [fill] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      fill(d);
      d->accept();
    }
  });
}

void Type(QDialog* d, const char* field, const QString& text) {
  if (auto* e = d->findChild<QLineEdit*>(field)) e->setText(text);
}

bool Run(vui::Commands& commands, int id) {
  commands.updateAll();
  QAction* a = commands.action(id);
  if (!a->isEnabled()) return false;
  a->trigger();
  QApplication::processEvents();
  return true;
}

QWidget* Shot(CSplitterFrame& f) {
  QApplication::processEvents();
  auto* label = new QLabel;
  const QPixmap pixmap = f.grab();
  label->setWindowTitle(f.windowTitle());
  label->setPixmap(pixmap);
  label->resize(pixmap.size() / pixmap.devicePixelRatio());
  return label;
}

template <class T>
std::vector<T*> All(STEPmodel* m) {
  std::vector<T*> found;
  for (STEPheader* h = m ? m->Inst() : nullptr; h; h = h->NextHead())
    if (h->Type() == T::kType) found.push_back(static_cast<T*>(h));
  return found;
}

// The wall face whose corners all lie in the plane `axis` (0 x, 1 y) = `value`.
Face* WallIn(STEPmodel* m, int axis, double value, Edge** bottom = nullptr, Vertex** corner = nullptr) {
  for (Face* f : All<Face>(m)) {
    if (!f->RepresentsEnclElem() || f->RepresentsEnclElem()->Type() != Construction::kType || !f->has_edge) continue;
    bool in = true;
    Edge* low = nullptr;
    for (STEPlist* n = f->has_edge->first; n && in; n = n->next) {
      auto* e = static_cast<Edge*>(n->value.inst);
      for (Vertex* v : {e->FirstVertex(), e->SecondVertex()}) in = in && std::fabs((axis ? v->Y() : v->X()) - value) < 1e-6;
      if (std::fabs(e->FirstVertex()->Z()) < 1e-9 && std::fabs(e->SecondVertex()->Z()) < 1e-9) low = e;
    }
    if (!in) continue;
    if (bottom) *bottom = low;
    if (corner && low) *corner = low->FirstVertex()->X() < low->SecondVertex()->X() ? low->FirstVertex() : low->SecondVertex();
    return f;
  }
  return nullptr;
}

QTreeWidgetItem* ItemOf(QTreeWidget* tree, STEPheader* object) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if (ModelTree::ObjectOf(*it) == object) return *it;
  return nullptr;
}

// The steps, each made when its picture is taken; a step after a failed one is not pictured.
struct Flow {
  bool ok = true;
};

Flow& TheFlow() {
  static Flow flow;
  return flow;
}

using Step = std::function<bool(CSplitterFrame&, vui::Commands&)>;

void AddStep(const char* name, Step step) {
  vui::AddScreen(QString::fromLatin1(name), [step](QWidget* main) -> QWidget* {
    auto* f = qobject_cast<CSplitterFrame*>(main);
    Flow& flow = TheFlow();
    if (!f || !flow.ok) return nullptr;
    flow.ok = step(*f, f->commands());
    return flow.ok ? Shot(*f) : nullptr;
  });
}

}  // namespace

void AddFirstProjectScreens() {
  AddStep("firstProject1-new", [](CSplitterFrame& f, vui::Commands& c) {
    const QString folder = QDir::temp().filePath(QStringLiteral("vexo-first-project"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    f.document()->SetModifiedFlag(false);
    SetProjectWizardRunner([folder](CProjectSheet& sheet) {
      sheet.page0()->name()->setText(QStringLiteral("first"));
      sheet.page0()->folder()->setText(folder);
      sheet.next();
      sheet.page1()->database()->setText(QString::fromStdString(plat::StandardDatabase().string()));
      sheet.next();
      sheet.page2()->office()->setChecked(true);
      return true;
    });
    const bool made = Run(c, ID_FILE_NEW);
    SetProjectWizardRunner(nullptr);
    return made && f.Model();
  });
  AddStep("firstProject2-building", [](CSplitterFrame& f, vui::Commands& c) {
    AnswerNextDialog([](QDialog* d) {
      Type(d, "buildingName", "House");
      Type(d, "xExtent", "5");
      Type(d, "yExtent", "4");
      Type(d, "height", "2.8");
    });
    return Run(c, ID_ADD_BUILDING) && All<Building>(f.Model()).size() == 1;
  });
  AddStep("firstProject3-room", [](CSplitterFrame& f, vui::Commands& c) {
    Face* east = WallIn(f.Model(), 0, 5);
    if (!east) return false;
    f.SetCurrentObject(east);
    AnswerNextDialog([](QDialog* d) { Type(d, "projection", "4"); });
    return Run(c, ID_ADD_ROOM) && All<Room>(f.Model()).size() == 2;
  });
  AddStep("firstProject4-window", [](CSplitterFrame& f, vui::Commands& c) {
    Edge* bottom = nullptr;
    Vertex* corner = nullptr;
    Face* south = WallIn(f.Model(), 1, 0, &bottom, &corner);
    if (!south || !bottom) return false;
    f.SetCurrentObject(south);
    f.SelectedVertices() = {corner};
    f.SelectedEdges() = {bottom};
    AnswerNextDialog([](QDialog* d) {
      Type(d, "name", "W");
      Type(d, "width", "1.2");
    });
    return Run(c, ID_ADD_WINDOORS) && All<Windoor>(f.Model()).size() == 1;
  });
  AddStep("firstProject5-zone", [](CSplitterFrame& f, vui::Commands& c) {
    STEPmodel* m = f.Model();
    Building* house = All<Building>(m).front();
    ModelTree* tree = f.modelTree();
    tree->setFocus(Qt::OtherFocusReason);
    tree->SetActiveView(true);
    tree->setCurrentItem(ItemOf(tree, house));
    if (!Run(c, ID_INSERT_ZONE) || All<ThermalZone>(m).size() != 1) return false;
    ThermalZone* zone = All<ThermalZone>(m).front();
    for (Room* room : All<Room>(m)) {
      tree->DropItem(ItemOf(tree, room), ItemOf(tree, zone), false);
      QApplication::processEvents();
    }
    // The site of the template and the default elements, as a person adds them from the tree.
    tree->setCurrentItem(ItemOf(tree, house));
    AnswerNextDialog([](QDialog* d) {
      auto* sites = d->findChild<QComboBox*>("entity");
      const int i = sites ? sites->findText("Site") : -1;
      if (i < 0) return;
      sites->setCurrentIndex(i);
      emit sites->activated(i);
    });
    if (!Run(c, ID_ADD_SITE)) return false;
    tree->setCurrentItem(ItemOf(tree, house));
    AnswerNextDialog([](QDialog*) {});
    if (!Run(c, ID_INSERT_DEFAULTS)) return false;
    tree->expandAll();
    return Run(c, ID_FILE_SAVE);
  });
  AddStep("firstProject6-run", [](CSplitterFrame& f, vui::Commands&) {
    f.ShowSimulationView();
    QApplication::processEvents();
    auto* view = f.findChild<CQorn5View*>();
    if (!view) return false;
    CQorn5PropertySheet* sheet = view->sheet();
    sheet->setActivePage(0);
    auto* first = sheet->optionsPage()->findChild<QDateEdit*>(QStringLiteral("firstDay"));
    auto* last = sheet->optionsPage()->findChild<QDateEdit*>(QStringLiteral("lastDay"));
    if (!first || !last) return false;
    first->setDate(QDate(first->date().year(), 1, 1));
    last->setDate(QDate(first->date().year(), 1, 31));
    sheet->setActivePage(sheet->simulationIndex());
    auto* start = sheet->simulationPage()->findChild<QPushButton*>(QStringLiteral("start"));
    if (!start || !start->isEnabled()) return false;
    start->click();
    return true;
  });
  AddStep("firstProject7-results", [](CSplitterFrame& f, vui::Commands&) {
    auto* view = f.findChild<CQorn5View*>();
    if (!view) return false;
    CQorn5PropertySheet* sheet = view->sheet();
    sheet->setActivePage(sheet->indexOf(sheet->balancePage()));
    return true;
  });
}

}  // namespace vexo

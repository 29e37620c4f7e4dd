// Pictures of a first project made as a newcomer makes it, from File > New to the results of a
// month's run. Each step goes through the program's own menus, tree and dialogs, on the main
// window; the steps are shared with the test that walks them.
#include "firstproject.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <cmath>
#include <functional>
#include <vector>

#include "balance_page.h"
#include "commands.h"
#include "document.h"
#include "editscreens.h"
#include "mainframe.h"
#include "modellist.h"
#include "modeltree.h"
#include "planview.h"
#include "qorn5sheet.h"
#include "simpages.h"
#include "vexoui/commands.h"
#include "vexoui/propertysheet.h"
#include "vexoui/screens.h"
#include "wizard.h"
#include "zanmdl/entities.h"

namespace vexo {
namespace {

// Answers the next modal dialog: `fill` works in it; then it is accepted unless `fill` closed it.
void AnswerNextDialog(std::function<void(QDialog*)> fill) {
  QTimer::singleShot(0, [fill] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      fill(d);
      if (d->isVisible()) d->accept();
    }
  });
}

void Type(QDialog* d, const char* field, const QString& text) {
  if (auto* e = d->findChild<QLineEdit*>(field)) e->setText(text);
}

template <class T>
std::vector<T*> All(STEPmodel* m) {
  std::vector<T*> found;
  for (STEPheader* h = m ? m->Inst() : nullptr; h; h = h->NextHead())
    if (h->Type() == T::kType) found.push_back(static_cast<T*>(h));
  return found;
}

// The wall face whose corners all lie in the plane `axis` (0 x, 1 y) = `value`.
Face* WallIn(STEPmodel* m, int axis, double value) {
  for (Face* f : All<Face>(m)) {
    if (!f->RepresentsEnclElem() || f->RepresentsEnclElem()->Type() != Construction::kType || !f->has_edge) continue;
    bool in = true;
    for (STEPlist* n = f->has_edge->first; n && in; n = n->next) {
      auto* e = static_cast<Edge*>(n->value.inst);
      for (Vertex* v : {e->FirstVertex(), e->SecondVertex()}) in = in && std::fabs((axis ? v->Y() : v->X()) - value) < 1e-6;
    }
    if (in) return f;
  }
  return nullptr;
}

QTreeWidgetItem* ItemOf(QTreeWidget* tree, STEPheader* object) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if (ModelTree::ObjectOf(*it) == object) return *it;
  return nullptr;
}

// A click gives the widget the focus; offscreen the window is never active, so the focus
// event is sent as the click would send it.
void Click(QWidget* w) {
  w->setFocus(Qt::MouseFocusReason);
  if (!w->hasFocus()) {
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(w, &in);
  }
}

// A click on the tree item of `object`; false when the tree shows it nowhere.
bool ClickInTree(CSplitterFrame& f, STEPheader* object) {
  ModelTree* tree = f.modelTree();
  QTreeWidgetItem* item = ItemOf(tree, object);
  if (!item) return false;
  Click(tree);
  tree->scrollToItem(item);
  tree->setCurrentItem(item);
  QApplication::processEvents();
  return true;
}

Building* House(CSplitterFrame& f) {
  const auto all = All<Building>(f.Model());
  return all.empty() ? nullptr : all.front();
}

ThermalZone* Zone(CSplitterFrame& f) {
  const auto all = All<ThermalZone>(f.Model());
  return all.empty() ? nullptr : all.front();
}

System* HeatingOf(ThermalZone* zone) {
  for (STEPlist* n = zone && zone->HasService() ? zone->HasService()->First() : nullptr; n; n = n->next)
    if (auto* s = static_cast<System*>(n->value.inst); s && s->SystemType() == HeatSys) return s;
  return nullptr;
}

CQorn5PropertySheet* SimulationSheet(CSplitterFrame& f) {
  auto* view = f.findChild<CQorn5View*>();
  return view ? view->sheet() : nullptr;
}

// The simulation page for January of the project's year.
bool January(CSplitterFrame& f) {
  CQorn5PropertySheet* sheet = SimulationSheet(f);
  if (!sheet) return false;
  sheet->setActivePage(0);
  auto* first = sheet->optionsPage()->findChild<QDateEdit*>(QStringLiteral("firstDay"));
  auto* last = sheet->optionsPage()->findChild<QDateEdit*>(QStringLiteral("lastDay"));
  if (!first || !last) return false;
  first->setDate(QDate(first->date().year(), 1, 1));
  last->setDate(QDate(first->date().year(), 1, 31));
  return sheet->setActivePage(sheet->simulationIndex());
}

bool PressStart(CSplitterFrame& f) {
  CQorn5PropertySheet* sheet = SimulationSheet(f);
  auto* start = sheet ? sheet->simulationPage()->findChild<QPushButton*>(QStringLiteral("start")) : nullptr;
  if (!start || !start->isEnabled()) return false;
  start->click();
  QApplication::processEvents();
  return true;
}

QString ModelListText(CSplitterFrame& f) { return f.modelList() ? f.modelList()->CopyText() : QString(); }

QString Need(bool ok, const char* what) { return ok ? QString() : QString::fromLatin1(what); }

QString Plain(QString text) {
  text = text.section('\t', 0, 0);
  text.remove('&');
  return text.trimmed();
}

}  // namespace

QAction* MenuCommand(QMenuBar* bar, const QString& path) {
  const QStringList parts = path.split(QStringLiteral(" > "));
  QList<QAction*> actions = bar->actions();
  for (int i = 0; i < parts.size(); ++i) {
    QAction* found = nullptr;
    for (QAction* a : actions)
      if (!a->isSeparator() && a->isVisible() && Plain(a->text()) == parts[i]) found = a;
    if (!found) return nullptr;
    if (i + 1 == parts.size()) return found;
    if (!found->menu()) return nullptr;
    emit found->menu()->aboutToShow();  // the menu opens: its commands are brought up to date
    actions = found->menu()->actions();
  }
  return nullptr;
}

QString RunFirstProjectStep(CSplitterFrame& f, const FirstProjectStep& step) {
  // The answers the step prepares wait for the dialog its command shows: no events between.
  if (step.before) step.before(f);
  if (step.menu) {
    QAction* a = MenuCommand(f.menuBar(), QString::fromLatin1(step.menu));
    if (!a) return QStringLiteral("no menu command %1").arg(QLatin1String(step.menu));
    if (!a->isEnabled()) return QStringLiteral("%1 is grey").arg(QLatin1String(step.menu));
    a->trigger();
    QApplication::processEvents();
  }
  return step.check ? step.check(f) : QString();
}

std::vector<FirstProjectStep> FirstProjectSteps(const QString& folder) {
  std::vector<FirstProjectStep> steps;
  // The wizard offers the program's database: a name is all a newcomer must give.
  steps.push_back({"firstProject01-new", "File > New",
                   [folder](CSplitterFrame& f) {
                     QDir(folder).removeRecursively();
                     QDir().mkpath(folder);
                     f.document()->SetModifiedFlag(false);
                     SetProjectWizardRunner([folder](CProjectSheet& sheet) {
                       sheet.page0()->name()->setText(QStringLiteral("first"));
                       sheet.page0()->folder()->setText(folder);
                       sheet.next();
                       if (!sheet.page1()->isComplete()) return false;
                       sheet.next();
                       sheet.page2()->office()->setChecked(true);
                       return true;
                     });
                   },
                   [](CSplitterFrame& f) {
                     SetProjectWizardRunner(nullptr);
                     return Need(f.Model() && QFileInfo(f.databasePath()).isFile(), "a new project with its database");
                   }});
  // The new project's first plan pane has the focus.
  steps.push_back({"firstProject02-building", "Edit > Add > Building",
                   [](CSplitterFrame&) {
                     AnswerNextDialog([](QDialog* d) {
                       Type(d, "buildingName", "House");
                       Type(d, "xExtent", "5");
                       Type(d, "yExtent", "4");
                       Type(d, "height", "2.8");
                     });
                   },
                   [](CSplitterFrame& f) { return Need(All<Building>(f.Model()).size() == 1, "one building"); }});
  // A second room on the east wall, the wall chosen in the tree.
  steps.push_back({"firstProject03-room", "Edit > Add > Room",
                   [](CSplitterFrame& f) {
                     if (Face* east = WallIn(f.Model(), 0, 5)) ClickInTree(f, east);
                     AnswerNextDialog([](QDialog* d) { Type(d, "projection", "4"); });
                   },
                   [](CSplitterFrame& f) { return Need(All<Room>(f.Model()).size() == 2, "two rooms"); }});
  // A window in the south wall, the wall chosen in the tree: 0.9 m of wall kept around it.
  steps.push_back({"firstProject04-window", "Edit > Insert > Windoor or Opening",
                   [](CSplitterFrame& f) {
                     if (Face* south = WallIn(f.Model(), 1, 0)) ClickInTree(f, south);
                     AnswerNextDialog([](QDialog* d) { Type(d, "dt", "0.9"); });
                   },
                   [](CSplitterFrame& f) { return Need(All<Windoor>(f.Model()).size() == 1, "one window"); }});
  // The building chosen in the tree while a plan pane keeps the focus.
  steps.push_back({"firstProject05-zone", "Edit > Insert > Thermal Zone",
                   [](CSplitterFrame& f) {
                     if (Building* house = House(f)) ClickInTree(f, house);
                     Click(f.planViews()->pane(0));
                   },
                   [](CSplitterFrame& f) { return Need(All<ThermalZone>(f.Model()).size() == 1, "one thermal zone"); }});
  // Both rooms dragged onto the zone in the tree.
  steps.push_back({"firstProject06-rooms", nullptr,
                   [](CSplitterFrame& f) {
                     ModelTree* tree = f.modelTree();
                     for (Room* room : All<Room>(f.Model())) {
                       if (!Zone(f)) break;
                       tree->DropItem(ItemOf(tree, room), ItemOf(tree, Zone(f)), false);
                       QApplication::processEvents();
                     }
                     tree->expandAll();
                   },
                   [](CSplitterFrame& f) {
                     ThermalZone* z = Zone(f);
                     return Need(z && z->ComposedOf() && z->ComposedOf()->GetMemberCount() == 2, "both rooms in the zone");
                   }});
  // The site of the template, for the building chosen in the tree.
  steps.push_back({"firstProject07-site", "Edit > Add > Site",
                   [](CSplitterFrame& f) {
                     if (Building* house = House(f)) ClickInTree(f, house);
                     AnswerNextDialog([](QDialog* d) {
                       auto* sites = d->findChild<QComboBox*>("entity");
                       const int i = sites ? sites->findText("Site") : -1;
                       if (i < 0) return;
                       sites->setCurrentIndex(i);
                       emit sites->activated(i);
                     });
                   },
                   [](CSplitterFrame& f) { return Need(House(f) && House(f)->LocatedOnSite(), "the building on a site"); }});
  // Heating ticked in the zone's property window, opened from the tree.
  steps.push_back({"firstProject08-heating", nullptr,
                   [](CSplitterFrame& f) {
                     ModelTree* tree = f.modelTree();
                     QTreeWidgetItem* item = Zone(f) ? ItemOf(tree, Zone(f)) : nullptr;
                     if (!item) return;
                     Click(tree);
                     tree->OnProperties(item, tree->viewport()->mapToGlobal(tree->visualItemRect(item).center()));
                     QWidget* w = tree->OpenPropertyWindow();
                     auto* list = w ? w->findChild<QListWidget*>(QStringLiteral("systems")) : nullptr;
                     if (!list) return;
                     for (int i = 0; i < list->count(); ++i)
                       if (list->item(i)->text() == QLatin1String("Heating")) list->item(i)->setCheckState(Qt::Checked);
                     if (auto* box = w->findChild<QDialogButtonBox*>())
                       if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->click();
                   },
                   [](CSplitterFrame& f) { return Need(HeatingOf(Zone(f)) != nullptr, "a heating system in the zone"); }});
  // Start: the project is not ready; the messages say what is missing and where to mend it.
  steps.push_back({"firstProject09-messages", "View > Show qorn5",
                   [](CSplitterFrame&) {},
                   [](CSplitterFrame& f) {
                     if (!January(f) || !PressStart(f)) return QStringLiteral("Start pressed");
                     const QString text = ModelListText(f);
                     const QString heating = QStringLiteral("Heating has no schedule: choose one in its property sheet");
                     return text.contains(heating) ? QString() : QStringLiteral("\"%1\" in:\n%2").arg(heating, text);
                   }});
  // The heating's sheet from the tree: a new heating unit and a new control.
  steps.push_back({"firstProject10-schedule", "View > Show Kestra",
                   [](CSplitterFrame&) {},
                   [](CSplitterFrame& f) {
                     ModelTree* tree = f.modelTree();
                     System* heating = HeatingOf(Zone(f));
                     QTreeWidgetItem* item = heating ? ItemOf(tree, heating) : nullptr;
                     if (!item) return QStringLiteral("the heating in the tree");
                     AnswerNextDialog([](QDialog* d) {
                       auto* sheet = qobject_cast<vui::PropertySheet*>(d);
                       if (!sheet) return;
                       // A new unit on the component page and a new control on the first control page
                       // (after the schedule's); the time page shown takes the project's first time.
                       for (int i : {0, 2}) {
                         if (i >= sheet->pageCount() || !sheet->setActivePage(i)) continue;
                         if (auto* make = sheet->page(i)->findChild<QPushButton*>(QStringLiteral("new"))) make->click();
                       }
                       sheet->setActivePage(sheet->pageCount() - 1);
                       sheet->okButton()->click();
                     });
                     Click(tree);
                     tree->OnProperties(item, tree->viewport()->mapToGlobal(tree->visualItemRect(item).center()));
                     QApplication::processEvents();
                     auto* schedule = heating->HasSchedule() && heating->HasSchedule()->First()
                                          ? static_cast<Schedule*>(heating->HasSchedule()->First()->value.inst)
                                          : nullptr;
                     return Need(heating->HasComponent() && schedule && schedule->HasControl() &&
                                     schedule->HasTimeDefinition(),
                                 "the heating with a unit, a control and a time");
                   }});
  // Start again: now the faces without a construction say how they get one.
  steps.push_back({"firstProject11-constructions", "View > Show qorn5", {},
                   [](CSplitterFrame& f) {
                     if (!January(f) || !PressStart(f)) return QStringLiteral("Start pressed");
                     const QString text = ModelListText(f);
                     const QString faces = QStringLiteral("has no building element: use Insert Defaults on the building");
                     return text.contains(faces) ? QString() : QStringLiteral("\"%1\" in:\n%2").arg(faces, text);
                   }});
  // Back in the plans, every face and the window given the defaults; then saved.
  steps.push_back({"firstProject12-defaults", "Edit > Insert > Defaults",
                   [](CSplitterFrame& f) {
                     if (QAction* plans = MenuCommand(f.menuBar(), QStringLiteral("View > Show Kestra"))) plans->trigger();
                     if (Building* house = House(f)) ClickInTree(f, house);
                     AnswerNextDialog([](QDialog*) {});
                   },
                   [](CSplitterFrame& f) {
                     bool all = true;
                     for (Construction* c : All<Construction>(f.Model())) all = all && c->OfType();
                     for (Windoor* w : All<Windoor>(f.Model())) all = all && w->OfType();
                     f.modelTree()->expandAll();
                     return Need(all, "an element on every face and window");
                   }});
  steps.push_back({"firstProject13-save", "File > Save", {},
                   [](CSplitterFrame& f) { return Need(!f.document()->isModified(), "the project saved"); }});
  steps.push_back({"firstProject14-run", "View > Show qorn5", {},
                   [](CSplitterFrame& f) {
                     if (!January(f) || !PressStart(f)) return QStringLiteral("Start pressed");
                     CQorn5PropertySheet* sheet = SimulationSheet(f);
                     return Need(sheet->simulationPage()->lastRunComplete(), "a complete run");
                   }});
  steps.push_back({"firstProject15-results", nullptr, {},
                   [](CSplitterFrame& f) {
                     CQorn5PropertySheet* sheet = SimulationSheet(f);
                     return Need(sheet && sheet->setActivePage(sheet->indexOf(sheet->balancePage())), "the heat balance");
                   }});
  return steps;
}

namespace {

QWidget* Shot(CSplitterFrame& f) {
  QApplication::processEvents();
  auto* label = new QLabel;
  const QPixmap pixmap = f.grab();
  label->setWindowTitle(f.windowTitle());
  label->setPixmap(pixmap);
  label->resize(pixmap.size() / pixmap.devicePixelRatio());
  return label;
}

// A step after a failed one is not pictured.
bool& FlowOk() {
  static bool ok = true;
  return ok;
}

}  // namespace

void AddFirstProjectScreens() {
  const QString folder = QDir::temp().filePath(QStringLiteral("vexo-first-project"));
  for (const FirstProjectStep& step : FirstProjectSteps(folder))
    vui::AddScreen(QString::fromLatin1(step.name), [step](QWidget* main) -> QWidget* {
      auto* f = qobject_cast<CSplitterFrame*>(main);
      if (!f || !FlowOk()) return nullptr;
      const QString why = RunFirstProjectStep(*f, step);
      FlowOk() = why.isEmpty();
      if (!FlowOk()) qWarning("%s: %s", step.name, qPrintable(why));
      return FlowOk() ? Shot(*f) : nullptr;
    });
}

}  // namespace vexo

// The property windows in tools/screenshots, each filled from the first fitting object of the
// main frame's model (the example project).
#include <QTabWidget>

#include "props_defaults.h"
#include "props_dialogs.h"
#include "props_sheets.h"
#include "vexoui/screens.h"

namespace vexo {
namespace {

EditorFrame* FrameOf(QWidget* main) { return dynamic_cast<EditorFrame*>(main); }

STEPheader* First(QWidget* main, int type, int depth = 1) {
  EditorFrame* f = FrameOf(main);
  std::vector<STEPheader*> all = f ? Instances(f->Model(), type, depth) : std::vector<STEPheader*>{};
  return all.empty() ? nullptr : all.front();
}

PropertyContext Context(QWidget* main) {
  PropertyContext c;
  c.frame = FrameOf(main);
  c.parent = nullptr;  // a window of its own, so that it is pictured alone
  return c;
}

// Objects that the example lacks (finishes are made by the tree, openings, PV arrays and room
// temperature sets by the user) are made for the picture in a model of their own.
STEPmodel* Scratch() {
  static STEPmodel* scratch = nullptr;
  if (!scratch) {
    STEPmodel* keep = CurrentModel();
    scratch = new ZanTotalModel;
    CurrentModel(keep);
  }
  return scratch;
}

// The outer side of the first wall with a window, as the tree's finish would cover it.
Face* WindowWall(QWidget* main) {
  auto* w = static_cast<Windoor*>(First(main, Windoor::kType));
  if (!w || !w->RepresentedBy()) return nullptr;
  for (STEPheader* h : Instances(w->Model(), Wall::kType))
    if (static_cast<Wall*>(h)->IncludesSegments() && static_cast<Wall*>(h)->IncludesSegments()->IsMember(w) >= 0)
      return static_cast<Wall*>(h)->RepresentedBy();
  return nullptr;
}

// A dialog that the picture takes and deletes: modeless ones must not delete themselves first.
template <class D>
QWidget* Keep(D* d) {
  d->setAttribute(Qt::WA_DeleteOnClose, false);
  return d;
}

template <class T, class D>
void Add(const char* name, int type, int depth = 1) {
  vui::AddScreen(QString::fromLatin1(name), [type, depth](QWidget* main) -> QWidget* {
    auto* o = static_cast<T*>(First(main, type, depth));
    return o ? Keep(new D(o, Context(main))) : nullptr;
  });
}

// A sheet pictured on one of its pages.
template <class T, class D>
void AddPage(const char* name, int type, int page) {
  vui::AddScreen(QString::fromLatin1(name), [type, page](QWidget* main) -> QWidget* {
    auto* o = static_cast<T*>(First(main, type));
    if (!o) return nullptr;
    auto* d = new D(o, Context(main));
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    d->show();
    d->setActivePage(page);
    return d;
  });
}

}  // namespace

void AddPropertyScreens() {
  static bool added = false;
  if (added) return;
  added = true;
  Add<Building, CBuildingProperty>("props-building", Building::kType);
  Add<Room, CRoomProperty>("props-room", Room::kType);
  Add<ThermalZone, CThermalZoneProperty>("props-zone", ThermalZone::kType);
  Add<Finish, CFinishProperty>("props-finish", Finish::kType);
  Add<Hole, CHoleProperty>("props-opening", Hole::kType);
  Add<PvArray, CPvProperty>("props-pv", PvArray::kType);
  Add<Vertex, CVertexProperty>("props-vertex", Vertex::kType);
  Add<Site, CSiteProperty>("props-site", Site::kType);
  Add<Ground, CGroundProperty>("props-ground", Ground::kType);
  Add<RoomTemp, CRoomTempProperty>("props-roomtemp", RoomTemp::kType);
  Add<Room, CRefPointDlg>("props-refpoints", Room::kType);
  AddPage<Wall, CConstSheet>("props-construction", Wall::kType, 0);
  AddPage<Wall, CConstSheet>("props-construction-bridges", Wall::kType, 1);
  AddPage<Windoor, CWindoorSheet>("props-windoor", Windoor::kType, 0);
  AddPage<Windoor, CWindoorSheet>("props-windoor-ventilation", Windoor::kType, 1);
  AddPage<Windoor, CWindoorSheet>("props-windoor-bridges", Windoor::kType, 2);
  vui::AddScreen("props-windoor-override", [](QWidget* main) -> QWidget* {
    auto* w = static_cast<Windoor*>(First(main, Windoor::kType));
    if (!w) return nullptr;
    w->CalcGeom();
    return new COverrideDlg(w, nullptr);
  });
  vui::AddScreen("props-finish", [](QWidget* main) -> QWidget* {
    Face* wall = WindowWall(main);
    if (!wall) return nullptr;
    FaceSide* outside = nullptr;
    for (STEPheader* h : Members(wall->HasFaceSide()))
      if (!static_cast<FaceSide*>(h)->FacesCell()) outside = static_cast<FaceSide*>(h);
    if (!outside) return nullptr;
    auto* finish = new Finish(Scratch());
    finish->Id("Finish1");
    finish->RepresentedBy(outside);
    return Keep(new CFinishProperty(finish, Context(main)));
  });
  vui::AddScreen("props-opening", [](QWidget* main) -> QWidget* {
    auto* w = static_cast<Windoor*>(First(main, Windoor::kType));
    auto* hole = new Hole(Scratch());
    hole->Id("Opening1");
    hole->RepresentedBy(w ? w->RepresentedBy() : nullptr);
    return Keep(new CHoleProperty(hole, Context(main)));
  });
  vui::AddScreen("props-pv", [](QWidget* main) -> QWidget* {
    auto* roof = static_cast<Ceiling*>(First(main, Ceiling::kType));
    auto* pv = new PvArray(Scratch());
    pv->Id("PV1");
    pv->RepresentedBy(roof ? roof->RepresentedBy() : nullptr);
    pv->ActiveArea(10);
    pv->FrameDist(0.05);
    auto* m = new PvMaterial(Scratch());
    m->Name("Monocrystalline module");
    m->Sfb("35.10.01");
    m->Desc("Glass-glass module, 60 cells");
    m->Efficiency(18);
    m->ShadEff(50);
    m->Prop(1);
    pv->MadeOf(m);
    return Keep(new CPvProperty(pv, Context(main)));
  });
  vui::AddScreen("props-roomtemp", [](QWidget* main) -> QWidget* {
    auto* t = new RoomTemp(Scratch());
    t->Id("Cellar");
    t->TMax(18), t->TMin(8), t->XMax(0.009), t->XMin(0.004), t->MaxAtDate("15.08"), t->Dt(2), t->Dx(0.001), t->MaxAtHour(15);
    return Keep(new CRoomTempProperty(t, Context(main)));
  });
  vui::AddScreen("props-relative-distance", [](QWidget*) -> QWidget* { return new CRelativeDistance(nullptr, nullptr); });
  vui::AddScreen("props-wind-pressure", [](QWidget* main) -> QWidget* {
    // Pictured on a set of its own that the picture does not keep in the model.
    static std::vector<PressureCoeff*> sets;
    (void)main;
    auto* shown = new PressureCoeff(Scratch());
    shown->Id("CpTop");
    shown->Setup(0.3, -0.2, -0.25, -0.2);
    auto* leeward = new PressureCoeff(Scratch());
    leeward->Id("Leeward");
    leeward->Setup(-0.5, -0.3, 0.2, -0.3);
    sets = {shown, leeward};
    auto* reference = new CpRef(Scratch());
    reference->HasPressureCoeff(shown);
    return new CWindPressure(reference, &sets, true, nullptr);
  });
  for (int page = 0; page < 3; ++page) {
    static const char* names[3] = {"props-defaults", "props-defaults-heatloss", "props-defaults-description"};
    vui::AddScreen(QString::fromLatin1(names[page]), [page](QWidget* main) -> QWidget* {
      auto* d = new CDefaultSheet(Context(main));
      d->setAttribute(Qt::WA_DeleteOnClose, false);
      d->show();
      d->setActivePage(page);
      return d;
    });
  }
}

}  // namespace vexo

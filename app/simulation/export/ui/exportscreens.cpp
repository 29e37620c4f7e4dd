// The pictures of tools/screenshots: the production tool after a run of the open project.
#include <QObject>

#include <memory>

#include "exportcommands.h"
#include "fotradlg.h"
#include "ombrix_model.h"
#include "platform/text.h"
#include "vexoui/screens.h"
#include "zanmdl/entities.h"
#include "zanmdl/weather.h"

namespace vexo {
namespace {

// What the picture's dialog works on, gone with the dialog.
struct PvShot : QObject {
  std::unique_ptr<ZanTotalModel> model;
  std::unique_ptr<OmbrixModel> sun;
};

Vertex* NewVertex(STEPmodel* m, const Vector& p) {
  auto* v = new Vertex(m);
  auto* g = new Vector3d(m);
  g->x = p.x;
  g->y = p.y;
  g->z = p.z;
  v->has_geometry = g;
  return v;
}

// A photovoltaic array on the middle of the building's first roof that faces the sky, when the
// project has none: the picture shows the tool with something to produce.
void AddRoofArray(ZanTotalModel* m, Building* b) {
  for (STEPheader* h = m->Inst(); h; h = h->NextHead())
    if (h->Type() == PvArray::kType) return;
  Construction* roof = nullptr;
  for (STEPheader* h = m->Inst(); h && !roof; h = h->NextHead()) {
    if (h->Type() != Ceiling::kType) continue;
    auto* c = static_cast<Construction*>(h);
    Face* f = c->RepresentedBy();
    if (!f || f->Verts() < 3) continue;
    for (int i = 0; i < 2; ++i)
      if (FaceSide* s = f->Side(i); s && !s->FacesCell()) roof = c;
  }
  if (!roof) return;
  Face* f = roof->RepresentedBy();
  Vector centre;
  const int n = f->Verts();
  for (int i = 0; i < n; ++i) centre += Vector(f->vertex(i)->X(), f->vertex(i)->Y(), f->vertex(i)->Z());
  centre *= 1.0 / n;
  std::vector<Vertex*> corners;
  for (int i = 0; i < n; ++i) {
    Vector p(f->vertex(i)->X(), f->vertex(i)->Y(), f->vertex(i)->Z());
    p -= centre;
    p *= 0.5;
    p += centre;
    corners.push_back(NewVertex(m, p));
  }
  auto* face = new Face(m);
  for (int i = 0; i < n; ++i) {
    auto* e = new Edge(m);
    e->has_vertex->Append(corners[i]);
    e->has_vertex->Append(corners[(i + 1) % n]);
    face->has_edge->Append(e);
  }
  for (int i = 0; i < 2; ++i) {
    auto* s = new FaceSide(m);
    s->has_face = face;
    face->has_face_side->Append(s);
  }
  auto* material = new PvMaterial(m);
  material->Id("Mono-crystalline");
  material->efficiency = 15;
  material->shad_eff = 30;
  auto* pv = new PvArray(m);
  pv->Id("Roof PV");
  pv->represented_by = face;
  pv->active_area = 10;
  pv->made_of = material;
  if (!roof->includes_segments) roof->includes_segments = new STEPaggr;
  roof->includes_segments->Append(pv);
  b->Initialize();
}

QWidget* PvAfterRun(ZanTotalModel* open, QWidget* main) {
  if (!open || !*open->Name()) return nullptr;
  auto shot = std::make_unique<PvShot>();
  shot->model = std::make_unique<ZanTotalModel>();
  ZanTotalModel* m = shot->model.get();
  m->Name(open->Name());
  {
    plat::ClassicLocale english;
    if (m->Read(true) != 0 || m->IsEmpty()) return nullptr;
  }
  Building* b = m->CurBuilding();
  if (!b || !b->LocatedOnSite()) return nullptr;
  b->Initialize();
  AddRoofArray(m, b);
  Site* site = b->LocatedOnSite();
  shot->sun = std::make_unique<OmbrixModel>();
  OmbrixModel& sun = *shot->sun;
  sun.building = b;
  sun.rotation.RotZ(b->Rotation());
  sun.groundReflectance = site->ReflRad();
  sun.site = site;
  sun.weather.SetSite(site);
  // Found as a run finds it: a bare name stands for the file in the program's climate folder.
  const std::string weather = FindWeatherFile(site->WeatherFile().c_str(), m->Name(), false, true);
  if (!weather.empty()) sun.weather.Open(site->HasLocation(), weather.c_str());
  if (site->HasLocation()) sun.sun.Locate(site->HasLocation(), 2002);
  sun.Build(b);
  auto* dlg = new CFotraDlg(&sun, main);
  shot.release()->setParent(dlg);
  dlg->show();
  if (sun.weather.IsOpen()) dlg->OnStart();  // else the tool would only say so
  return dlg;
}

}  // namespace

void AddExportScreens() {
  static bool added = false;
  if (added) return;
  added = true;
  vui::AddScreen(QStringLiteral("fotra-after-run"), [](QWidget* main) {
    ExportCommands* commands = ExportCommands::Latest();
    return commands ? PvAfterRun(commands->Model(), main) : nullptr;
  });
}

}  // namespace vexo

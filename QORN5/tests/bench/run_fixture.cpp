/*
 * Builds a complete two-zone (or L-shaped one-zone) building project for engine runs and writes
 * its synthetic weather file beside the model. MakeRunProject first writes the weather file. It
 * then fills a fresh model with rooms, a site with location and ground, an optional west window,
 * one concrete layer for every untyped construction and a heating system in the first zone, and
 * initializes the building last. LogPath and StatPath derive result file names from the model
 * path. The remaining helpers add always-on scheduled systems, curve points and moisture-capable
 * materials to an existing model.
 */
#include "run_fixture.h"

#include <cstdio>

namespace qtest {

namespace {

// One 0.2 m concrete layer for every construction of the model.
void GiveConstructionsLayers(STEPmodel* m) {
  auto* material = new ConstructionMaterial(m);
  material->Id("Concrete");
  material->Lambda(1.7);
  material->Density(2300);
  material->Cp(900);
  auto* element = new ConstructionElement(m);
  element->Id("Concrete wall");
  auto* layer = new Layer(m);
  layer->PartOf(element);
  layer->Thickness(0.2);
  layer->Order(1);
  layer->MadeOf(material);
  // A fresh element may have no layer aggregate yet, so one is created before the layer is
  // appended.
  if (!element->ComposedOf()) element->ComposedOf(new STEPaggr);
  element->ComposedOf()->Append(layer);
  // The caller owns the aggregate returned here: it is cleared and deleted once the loop has run.
  STEPaggr* all = m->GetSTEPaggrAll(Construction::kType);
  for (STEPlist* n = all->first; n; n = n->next) {
    auto* c = static_cast<Construction*>(n->value.inst);
    // Only constructions without a type get the concrete wall element; a type set earlier is kept.
    if (!c->OfType()) c->OfType(element);
  }
  all->Clear();
  delete all;
}

// Drops the model path's extension and appends the suffix, so "/f/two-zones.zan" with ".g97" gives
// "/f/two-zones.g97".
std::filesystem::path Sibling(const std::string& modelPath, const char* suffix) {
  std::filesystem::path p(modelPath);
  p.replace_extension();
  return std::filesystem::path(p.string() + suffix);
}

}  // namespace

std::filesystem::path RunProject::LogPath(int year) const {
  char suffix[16];
  // Year 0 gives ".g97". Any other year gives "#" plus its last two digits, so 2023 gives
  // "two-zones#23.g97" and 2005 gives "#05.g97".
  std::snprintf(suffix, sizeof suffix, year ? "#%02d.g97" : ".g97", year % 100);
  return Sibling(modelPath, suffix);
}

std::filesystem::path RunProject::StatPath(int year) const {
  char suffix[16];
  // Same naming rule as the log file, with the ".s97" extension.
  std::snprintf(suffix, sizeof suffix, year ? "#%02d.s97" : ".s97", year % 100);
  return Sibling(modelPath, suffix);
}

namespace {

// A system with one schedule: `control` under a time definition of every hour.
System* NewSystem(STEPmodel* m, SysType type, Component* component, Control* control) {
  // Hours 1-24, days 1-7, weeks 1-53 and months 1-12 cover the whole year, so the schedule's
  // control applies in every hour.
  auto* time = new TimeDefinition(m);
  time->Id("Always");
  time->Hour("1-24");
  time->Day("1-7");
  time->Week("1-53");
  time->Month("1-12");
  auto* schedule = new Schedule(m);
  schedule->HasControl(control);
  schedule->HasTimeDefinition(time);
  auto* system = new System(m);
  system->Id("System");
  system->SystemType(type);
  system->Active(1);
  system->HasComponent(component);
  // The schedule list is created lazily and then extended, never replaced.
  if (!system->HasSchedule()) system->HasSchedule(new STEPaggr);
  system->HasSchedule()->Append(schedule);
  return system;
}

}  // namespace

System* AddZoneSystem(STEPmodel* m, ThermalZone* zone, SysType type, Component* component,
                      Control* control) {
  // The new system is appended to the zone's service list; services already there stay.
  System* system = NewSystem(m, type, component, control);
  if (!zone->HasService()) zone->HasService(new STEPaggr);
  zone->HasService()->Append(system);
  return system;
}

System* AddWindoorSystem(STEPmodel* m, Windoor* windoor, SysType type, Component* component,
                         Control* control) {
  // Same as for a zone, but the system goes to the window's or door's service list.
  System* system = NewSystem(m, type, component, control);
  if (!windoor->HasService()) windoor->HasService(new STEPaggr);
  windoor->HasService()->Append(system);
  return system;
}

std::unique_ptr<RunProject> MakeRunProject(const std::filesystem::path& folder,
                                           const std::vector<zanfix::WeatherDay>& days,
                                           bool westWindow, bool lShaped) {
  auto p = std::make_unique<RunProject>();
  // The folder must exist before the weather file and model path inside it are used.
  std::filesystem::create_directories(folder);
  p->folder = folder;
  p->modelPath = (folder / "two-zones.zan").string();
  p->weatherPath = (folder / "weather.dry").string();

  zanfix::WeatherHeader header;
  header.kind = 2;
  header.station = "Testville";
  header.latitude = 55.7;
  header.longitude = 12.5;
  // These values match the Location made below, so the weather file and the model agree on the
  // site.
  header.timeZone = 1;
  header.elevation = 10;
  zanfix::WriteWeatherFile(p->weatherPath, header, days);

  p->model = std::make_unique<ZanTotalModel>();
  ZanTotalModel* m = p->model.get();
  m->Name(p->modelPath.c_str());
  new ZanProject(m);
  // In the L-shaped case only rooms.project is assigned; the other members of rooms keep their
  // defaults.
  if (lShaped)
    p->rooms.project = fixtures::MakeLRoom(m);
  else
    p->rooms = fixtures::MakeTwoRoomsWithOpening(m);
  Building* b = p->rooms.project.building;
  b->Id("Office");
  p->rooms.project.zones[0]->Id("West");
  // A second zone exists only in the two-room case.
  if (!lShaped) p->rooms.project.zones[1]->Id("East");

  auto* location = new Location(m);
  location->Latitude(55.7);
  location->Longitude(12.5);
  location->TimeZone(1);
  p->site = new Site(m);
  p->site->WeatherFile(p->weatherPath.c_str());
  p->site->ReflRad(0.2);
  p->site->ReflLight(0.2);
  p->site->Emissivity(0.9);
  p->site->HasLocation(location);
  p->ground = new Ground(m);
  p->ground->Id("Soil");
  p->ground->MaxTemp(14);
  p->ground->MinTemp(4);
  p->ground->MaxHumidity(0.008);
  p->ground->MinHumidity(0.004);
  p->ground->MaxAtDate("1.8");
  p->site->HasGround(p->ground);
  b->LocatedOnSite(p->site);

  if (westWindow) {
    fixtures::TopologyBuilder tb(m);
    // The window face lies in the plane y = 0, spanning x 1.5..3.5 and z 1..2.2, which is 2 x 1.2
    // m.
    Face* face = tb.Polygon({{1.5, 0, 1}, {3.5, 0, 1}, {3.5, 0, 2.2}, {1.5, 0, 2.2}});
    for (int i = 0; i < 2; ++i) tb.AddSide(face, nullptr);
    p->window = new Windoor(m);
    p->window->Id("West window");
    p->window->represented_by = face;
    // The window goes into the segments of the first room's first wall element.
    p->rooms.project.rooms[0].wall_elements[0]->includes_segments->Append(p->window);
  }
  // Runs after the rooms and window exist, so every construction present at that point receives
  // the concrete type.
  GiveConstructionsLayers(m);

  auto* heater = new Heating(m);
  heater->Id("Radiator");
  heater->MaxPower(2);
  heater->PartToAir(0.5);
  auto* control = new HeatingCtrl(m);
  control->Id("Heat to 20");
  control->SetPoint(20);
  control->DesignTemp(-12);
  control->Factor(1);
  // The heater and its set point 20 control are attached to the first zone only.
  p->heating = AddZoneSystem(m, p->rooms.project.zones[0], HeatSys, heater, control);

  // Initialize comes last, once the whole entity graph is in place.
  b->Initialize();
  return p;
}

DayProfile* AllDay(STEPmodel* m) {
  auto* profile = new DayProfile(m);
  profile->Id("All day");
  profile->Hour("100% 1-24");
  return profile;
}

void Curve(STEPmodel* m, STEPaggr** list, std::initializer_list<std::pair<double, double>> points) {
  // A null list is created; an existing list is extended, so calling twice appends the second set
  // of points after the first.
  if (!*list) *list = new STEPaggr;
  for (const auto& [x, y] : points) {
    auto* point = new CurvePoint(m);
    point->X(x);
    point->Y(y);
    (*list)->Append(point);
  }
}

MoistureMaterial* MineralMaterial(STEPmodel* m, double lambda, double density, double cp) {
  auto* material = new MoistureMaterial(m);
  material->Lambda(lambda);
  material->Density(density);
  material->Cp(cp);
  // The p... accessors hand over the address of the material's list pointer, so Curve can create
  // the list when it is absent.
  Curve(m, material->pSorptionCurve(), {{0, 0}, {0.5, 0.02}, {0.8, 0.035}, {0.95, 0.06}, {1, 0.1}});
  Curve(m, material->pDesorptionCurve(), {{0, 0}, {0.5, 0.025}, {0.8, 0.04}, {0.95, 0.065}, {1, 0.1}});
  Curve(m, material->pDeltaRhCurve(), {{0, 2e-12}, {1, 4e-12}});
  Curve(m, material->pDeltaXCurve(), {{0, 2e-12}, {1, 4e-12}});
  return material;
}

void GiveMoistureData(RunProject& p) {
  STEPmodel* m = p.model.get();
  // Assumes the first wall element of the first room has a type whose first layer exists and is
  // made of a ConstructionMaterial, which GiveConstructionsLayers provides for untyped
  // constructions.
  auto* element = static_cast<BuildingElement*>(p.rooms.project.rooms[0].wall_elements[0]->OfType());
  auto* layer = static_cast<Layer*>(element->ComposedOf()->First()->value.inst);
  auto* given = static_cast<ConstructionMaterial*>(layer->MadeOf());
  // Copies the thermal data of the existing concrete, so only the moisture data differs.
  MoistureMaterial* concrete = MineralMaterial(m, given->Lambda(), given->Density(), given->Cp());
  concrete->Id("Moist concrete");
  // Every layer of the model is of that concrete.
  STEPaggr* layers = m->GetSTEPaggrAll(Layer::kType);
  for (STEPlist* n = layers->first; n; n = n->next) {
    auto* l = static_cast<Layer*>(n->value.inst);
    // Compares material pointers, so only layers of exactly that concrete are switched;
    // GiveConstructionsLayers made a single such material.
    if (l->MadeOf() == given) l->MadeOf(concrete);
  }
  layers->Clear();
  delete layers;
}

}  // namespace qtest

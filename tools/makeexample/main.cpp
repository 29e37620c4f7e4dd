// makeexample <project file> [rooms per storey] [weather file] [storeys]: writes the example
// project, a two-storey office (or one of a single storey), through the model library. With
// "box" (or "box-overhang") for the rooms it writes the one-zone test box of the fixtures
// instead, with the elements of the standard components database, held between 20 and 27 degC
// by ideal heating and cooling (its windows under a 1 m deep overhang 0.2 m above them).
//
// The building is a row of equal rooms on each of two storeys (5 x 8 x 3 m each, five per
// storey by default: ten thermal zones). Every room has a window in its south and north walls,
// people and equipment on weekdays, a radiator, a cooling unit, mechanical ventilation with
// heat recovery in working hours and a little infiltration. Constructions name elements of
// the standard components database by their SfB numbers; the runner completes them from the
// database. The site refers to the synthetic weather year by file name (the runner finds it
// in the Climate folder beside the program), or to the weather file given.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures.h"
#include "test_box.h"
#include "koda/stepaggr.h"
#include "platform/helper_args.h"
#include "platform/text.h"
#include "zanmdl/entities.h"
#include "zanmdl/finishes.h"
#include "zanmdl/topology.h"

namespace {

constexpr double kRoomWidth = 5, kRoomDepth = 8, kStoreyHeight = 3;

// Elements of the standard components database.
struct ElementRef {
  const char* sfb;
  const char* name;
};
constexpr ElementRef kExternalWall{"21.30.01", "Concrete wall with external insulation, EPS 200 mm"};
constexpr ElementRef kPartition{"22.10.01", "Stud partition, plasterboard, mineral wool"};
constexpr ElementRef kGroundFloor{"23.10.01", "Ground floor slab, EPS 200 mm"};
constexpr ElementRef kIntermediateFloor{"23.20.01", "Intermediate floor, concrete 200 mm with screed"};
constexpr ElementRef kRoof{"27.40.01", "Green roof on concrete, XPS 200 mm"};
constexpr ElementRef kWindow{"31.10.02", "Window, low-e argon, PVC frame"};

template <class T>
T* Element(STEPmodel* m, const ElementRef& ref) {
  auto* e = new T(m);
  e->Sfb(ref.sfb);
  e->Name(ref.name);
  e->Id(ref.name);
  return e;
}

STEPaggr* List(STEPaggr*& aggr) {
  if (!aggr) aggr = new STEPaggr;
  return aggr;
}

TimeDefinition* Time(STEPmodel* m, const char* id, const char* hours, const char* days) {
  auto* t = new TimeDefinition(m);
  t->Id(id);
  t->Hour(hours);
  t->Day(days);
  t->Week("1-53");
  t->Month("1-12");
  return t;
}

// A window face in a wall: corners in the wall's plane, with a side towards each room.
Face* WindowFace(fixtures::TopologyBuilder& b, const std::vector<fixtures::Point>& corners) {
  Face* f = b.Polygon(corners);
  for (int i = 0; i < 2; ++i) b.AddSide(f, nullptr);
  return f;
}

bool FacesOutside(Face* face) {
  STEPaggr* sides = face->HasFaceSide();
  int cells = 0;
  for (STEPlist* n = sides ? sides->First() : nullptr; n; n = n->next)
    if (auto* s = static_cast<FaceSide*>(n->value.inst); s && s->FacesCell()) ++cells;
  return cells < 2;
}

// The site's ground gets its cell (named after it, as the ground dialog names it), and the
// outer side of every floor on the ground faces that cell, as the finish dialog sets it when
// the ground is chosen: the slab loses its heat to the soil, not to the outdoor air.
void LayOnTheGround(STEPmodel* m, Site* site, const std::vector<fixtures::RoomParts>& groundRooms) {
  Ground* ground = site ? site->HasGround() : nullptr;
  if (!ground) return;
  auto* cell = new Cell(m);
  cell->Id((std::string(ground->Id()) + "Cell").c_str());
  ground->represented_by_cell = cell;
  for (const fixtures::RoomParts& r : groundRooms) {
    STEPaggr* sides = r.floor ? r.floor->HasFaceSide() : nullptr;
    for (STEPlist* n = sides ? sides->First() : nullptr; n; n = n->next)
      if (auto* s = static_cast<FaceSide*>(n->value.inst); s && !s->FacesCell()) s->FacesCell(cell);
  }
}

void AddText(STEPtextAggr*& aggr, const char* text) {
  if (!aggr) aggr = new STEPtextAggr;
  aggr->Append(text);
}

constexpr const char* kUsage =
    "usage: makeexample <project file> [rooms per storey] [weather file] [storeys] [copies]\n"
    "       makeexample <project file> box|box-overhang [weather file]\n"
    "  writes the example office project: 1 to 50 rooms per storey (5), its site's weather file\n"
    "  (Synthetic.dry), 1 or 2 storeys (2), copies of the building side by side (1); or a one-zone\n"
    "  test box with ideal heating and cooling, with or without an overhang over its windows\n";

int WriteTestBox(const std::string& path, const char* weather, const std::string& kind) {
  if (kind != "box" && kind != "box-overhang") {
    std::fprintf(stderr, "makeexample: rooms per storey must be 1 to 50, box or box-overhang\n");
    return 2;
  }
  ZanTotalModel model;
  STEPmodel* m = &model;
  model.Name(path.c_str());
  auto* project = new ZanProject(m);
  AddText(project->description, "Test box: one lightweight zone held between 20 and 27 degC by ideal heating and cooling.");
  project->Database("Standard.zandb");
  project->Tstep(2);
  project->Options(27);
  project->LayerThick(0.05);
  project->StartTime("2001.1.1");
  project->EndTime("2001.12.31");
  fixtures::TestBoxOptions options;
  options.weatherFile = *weather ? plat::PathTextFromUtf8(weather) : std::string("Synthetic.dry");
  options.databaseElements = true;
  if (kind == "box-overhang") options.overhangDepth = 1, options.overhangDistance = 0.2;
  fixtures::TestBox box = fixtures::MakeTestBox(m, options);
  auto* building = box.project.building;
  LayOnTheGround(m, building ? building->LocatedOnSite() : nullptr, box.project.rooms);
  auto* outputs = new ParamList(m);
  auto* energy = new Params(m);
  energy->Name("Energy");
  AddText(energy->param, "Top(Box)\xB0" "C");
  AddText(energy->param, "qHeating(Box)kW");
  AddText(energy->param, "qCooling(Box)kW");
  List(outputs->has_params)->Append(energy);
  if (model.Write(path.c_str(), "makeexample") < 0) {
    std::fprintf(stderr, "makeexample: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int answer = plat::HelperOptions(argc, argv, kUsage); answer >= 0) return answer;
  if (argc < 2 || argc > 6) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string path = argv[1];
  if (argc > 2 && std::string(argv[2]).rfind("box", 0) == 0) return WriteTestBox(path, argc > 3 ? argv[3] : "", argv[2]);
  const int perStorey = argc > 2 ? std::atoi(argv[2]) : 5;
  // The model holds Windows-1252 text; the terminal gives UTF-8.
  const std::string weatherFile = argc > 3 && *argv[3] ? plat::PathTextFromUtf8(argv[3]) : std::string("Synthetic.dry");
  const int storeys = argc > 4 ? std::atoi(argv[4]) : 2;
  // Copies of the building side by side on a grid, 10 m apart, in the same building (large
  // projects for the set-up benchmark).
  const int copies = argc > 5 ? std::atoi(argv[5]) : 1;
  if (perStorey < 1 || perStorey > 50) {
    std::fprintf(stderr, "makeexample: rooms per storey must be 1 to 50\n");
    return 2;
  }
  if (copies < 1 || copies > 10000) {
    std::fprintf(stderr, "makeexample: copies must be 1 to 10000\n");
    return 2;
  }
  if (storeys < 1 || storeys > 2) {
    std::fprintf(stderr, "makeexample: storeys must be 1 or 2\n");
    return 2;
  }

  ZanTotalModel model;
  STEPmodel* m = &model;
  model.Name(path.c_str());

  auto* project = new ZanProject(m);
  AddText(project->description, "Example: two-storey office with heating, cooling and mechanical ventilation.");
  AddText(project->description, argc > 3 && *argv[3] ? plat::Format("Weather: %s", weatherFile.c_str()).c_str()
                                         : "Weather: SYNTHETIC year made by tools/synthweather, not measured data.");
  project->Database("Standard.zandb");
  // The time steps the engine recommends for these constructions: a first run asks nothing.
  project->Tstep(20);
  project->Options(27);  // optimised solve, sun patches, long-wave exchange with the sky and between the surfaces
  project->LayerThick(0.05);
  project->StartTime("2001.1.1");
  project->EndTime("2001.12.31");

  auto* building = new Building(m);
  building->Id("Office");
  building->Current(1);
  fixtures::Project p;
  p.building = building;
  fixtures::TopologyBuilder b(m);

  auto* externalWall = Element<ConstructionElement>(m, kExternalWall);
  auto* partition = Element<ConstructionElement>(m, kPartition);
  auto* groundFloor = Element<ConstructionElement>(m, kGroundFloor);
  auto* intermediate = Element<ConstructionElement>(m, kIntermediateFloor);
  auto* roof = Element<ConstructionElement>(m, kRoof);
  auto* window = Element<CompletionElement>(m, kWindow);

  const char* storeyName[2] = {"Ground", "Upper"};
  // Rooms share faces: each face's element is found without a walk of the whole model.
  zanmdl::LinkLookupScope links(m);
  std::vector<fixtures::RoomParts> rooms;
  std::vector<Vector> corners;  // each room's corner nearest the origin
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(copies))));
  for (int c = 0; c < copies; ++c) {
    const double cx = (c % columns) * (perStorey * kRoomWidth + 10.0);
    const double cy = (c / columns) * (kRoomDepth + 10.0);
    for (int s = 0; s < storeys; ++s)
      for (int i = 0; i < perStorey; ++i) {
        const double x0 = cx + i * kRoomWidth, x1 = x0 + kRoomWidth;
        const double y0 = cy, y1 = cy + kRoomDepth;
        const double z0 = s * kStoreyHeight, z1 = z0 + kStoreyHeight;
        fixtures::RoomParts r = fixtures::AddPrismRoom(b, p, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, z0, z1);
        const std::string name = copies > 1 ? plat::Format("%s %d.%d", storeyName[s], c + 1, i + 1)
                                            : plat::Format("%s %d", storeyName[s], i + 1);
        r.room->Id(name.c_str());
        p.zones.back()->Id(name.c_str());
        rooms.push_back(r);
        corners.push_back(Vector(x0, y0, z0));
      }
  }
  const std::size_t perCopy = static_cast<std::size_t>(perStorey * storeys);

  // Element types: outer or inner walls, ground floor, floor between storeys, roof.
  for (std::size_t k = 0; k < rooms.size(); ++k) {
    fixtures::RoomParts& r = rooms[k];
    const bool lower = k % perCopy < static_cast<std::size_t>(perStorey);
    r.floor_element->OfType(lower ? groundFloor : intermediate);
    r.ceiling_element->OfType(lower && storeys > 1 ? intermediate : roof);
    for (std::size_t w = 0; w < r.walls.size(); ++w)
      r.wall_elements[w]->OfType(FacesOutside(r.walls[w]) ? externalWall : partition);
  }

  // A floor between storeys lists the upper room's side first, as the editor arranges it, so
  // that its first layer (the screed) is the upper room's floor.
  for (std::size_t k = 0; storeys > 1 && k < rooms.size(); ++k) {
    if (k % perCopy >= static_cast<std::size_t>(perStorey)) continue;
    fixtures::RoomParts& lower = rooms[k];
    STEPaggr* sides = lower.ceiling->HasFaceSide();
    for (STEPlist* n = sides ? sides->First() : nullptr; n; n = n->next)
      if (auto* s = static_cast<FaceSide*>(n->value.inst); s && s->FacesCell() == lower.cell) {
        sides->Delete(static_cast<STEPheader*>(s));
        sides->Append(s);
        break;
      }
  }

  // Windows: 3 x 1.5 m in the south wall (y = 0), 2 x 1.5 m in the north wall (y = depth).
  for (fixtures::RoomParts& r : rooms) {
    // The room's corner nearest the origin, from its place in the rows.
    const Vector& corner = corners[static_cast<std::size_t>(&r - rooms.data())];
    const double x0 = corner.x, y0 = corner.y, z0 = corner.z;
    struct Opening {
      std::size_t wall;
      double y, from, to;
      const char* side;
    };
    for (const Opening& o : {Opening{0, 0, 1.0, 4.0, "south"}, Opening{2, kRoomDepth, 1.5, 3.5, "north"}}) {
      auto* w = new Windoor(m);
      w->Id(plat::Format("%s %s window", r.room->Id(), o.side).c_str());
      w->OfType(window);
      w->represented_by = WindowFace(b, {{x0 + o.from, y0 + o.y, z0 + 0.9},
                                         {x0 + o.to, y0 + o.y, z0 + 0.9},
                                         {x0 + o.to, y0 + o.y, z0 + 2.4},
                                         {x0 + o.from, y0 + o.y, z0 + 2.4}});
      r.wall_elements[o.wall]->includes_segments->Append(w);
    }
  }

  // Site, location and ground.
  Site* site = fixtures::AddSite(m, building, weatherFile);
  site->Id("Copenhagen");
  site->HasLocation()->Elevation(10);
  {
    std::vector<fixtures::RoomParts> groundRooms;
    for (std::size_t k = 0; k < rooms.size(); ++k)
      if (k % perCopy < static_cast<std::size_t>(perStorey)) groundRooms.push_back(rooms[k]);
    LayOnTheGround(m, site, groundRooms);
  }

  // Schedules shared by all zones.
  TimeDefinition* always = Time(m, "Always", "1-24", "1-7");
  TimeDefinition* workdays = Time(m, "Workdays", "1-24", "1-5");
  TimeDefinition* workHours = Time(m, "Working hours", "7-18", "1-5");
  auto* office = new DayProfile(m);
  office->Id("Office day");
  office->Hour("50% 8 100% 9-16 50% 17");
  auto* allDay = new DayProfile(m);
  allDay->Id("All day");
  allDay->Hour("100% 1-24");
  auto* person = new People(m);
  person->Id("Office worker");
  person->PersonHeat(0.08);
  person->PersonMoist(0.05);
  person->PersonCO2(18);  // l/h
  auto* heatCtrl = new HeatingCtrl(m);
  heatCtrl->Id("Heat to 21");
  heatCtrl->SetPoint(21);
  heatCtrl->DesignTemp(-12);
  heatCtrl->TeMin(20);  // full power at -12 degC, none from 20 degC outdoors
  heatCtrl->Factor(1);
  auto* coolCtrl = new HeatingCtrl(m);
  coolCtrl->Id("Cool above 25");
  coolCtrl->SetPoint(25);
  coolCtrl->DesignTemp(30);
  coolCtrl->Factor(1);
  auto* inletCtrl = new InletCtrl(m);
  inletCtrl->Id("Supply 18-20");
  inletCtrl->PartOfNomFlow(1);
  inletCtrl->Te1(-10);
  inletCtrl->Tinl1(20);
  inletCtrl->Te2(20);
  inletCtrl->Tinl2(18);

  for (ThermalZone* zone : p.zones) {
    auto* people = new PeopleLoad(m);
    people->Id("Occupants");
    people->NumberOfPeople(3);
    people->PeopleType(person);
    fixtures::AddSystem(m, zone, "People", PeopSys, people, office, workdays);
    auto* equipment = new Equipment(m);
    equipment->Id("Computers");
    equipment->HeatLoad(0.4);
    equipment->PartToAir(0.7);
    fixtures::AddSystem(m, zone, "Equipment", EquipSys, equipment, office, workdays);
    auto* heater = new Heating(m);
    heater->Id("Radiator");
    heater->MaxPower(3);
    heater->PartToAir(0.5);
    fixtures::AddSystem(m, zone, "Heating", HeatSys, heater, heatCtrl, always);
    auto* cooler = new Cooling(m);
    cooler->Id("Cooling unit");
    cooler->MaxPower(-2.5);  // cooling powers are negative
    cooler->PartToAir(1);
    fixtures::AddSystem(m, zone, "Cooling", CoolSys, cooler, coolCtrl, workHours);
    auto* supply = new Fan(m);
    supply->Supply(0.05);
    supply->PressureRise(500);
    supply->Efficiency(0.6);
    auto* exhaust = new Fan(m);
    exhaust->Supply(0.05);
    exhaust->PressureRise(500);
    exhaust->Efficiency(0.6);
    auto* recovery = new RecoveringUnit(m);
    recovery->MaxEffectiveness(0.75);
    recovery->MaxHeat(1);
    recovery->MaxCool(1);
    auto* unit = new Ventilation(m);
    unit->Id("Air handling unit");
    unit->MaxHeatingPower(2);
    unit->MaxCoolingPower(0);
    unit->HasInputFan(supply);
    unit->HasOutputFan(exhaust);
    unit->HasRecoveryUnit(recovery);
    fixtures::AddSystem(m, zone, "Ventilation", VentilationSys, unit, inletCtrl, workHours);
    auto* leak = new Infiltration(m);
    leak->Id("Leakage");
    leak->BasicAirChange(0.15);
    fixtures::AddSystem(m, zone, "Infiltration", InfiltSys, leak, allDay, always);
  }

  // Output selections: the operative temperatures, and the heating and cooling of each zone.
  auto* outputs = new ParamList(m);
  auto* temperatures = new Params(m);
  temperatures->Name("Temperatures");
  AddText(temperatures->param, "ExtTmp([Outdoor])\xB0" "C");
  auto* energy = new Params(m);
  energy->Name("Energy");
  for (ThermalZone* zone : p.zones) {
    AddText(temperatures->param, plat::Format("Top(%s)\xB0" "C", zone->Id()).c_str());
    AddText(energy->param, plat::Format("qHeating(%s)kW", zone->Id()).c_str());
    AddText(energy->param, plat::Format("qCooling(%s)kW", zone->Id()).c_str());
  }
  List(outputs->has_params)->Append(temperatures);
  List(outputs->has_params)->Append(energy);

  building->Initialize();
  // The finishes the main program makes when it shows the project: the file holds them. The
  // constructions keep their thickness and U-value: without the database's layers the
  // completion would count the finishes alone.
  std::vector<std::pair<Construction*, std::pair<double, double>>> measures;
  for (STEPheader* h = m->Inst(); h; h = h->NextHead())
    if (h->IsKindOf(Construction::kType)) {
      auto* c = static_cast<Construction*>(h);
      measures.push_back({c, {c->thickness, c->u_value}});
    }
  zanmdl::CompleteModelFinishes(m, true);
  for (auto& [c, kept] : measures) {
    c->thickness = kept.first;
    c->u_value = kept.second;
  }
  if (model.Write(path.c_str(), "makeexample") < 0) {
    std::fprintf(stderr, "makeexample: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}

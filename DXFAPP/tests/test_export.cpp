// The export of a plan to a project: the building model it makes, the file it writes, and a
// whole year of a two-room plan drawn with ezdxf run by the command-line runner.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cadora/export.h"
#include "cadora/filter.h"
#include "cadora/plan.h"
#include "dxf_test_util.h"
#include "koda/stepaggr.h"
#include "zanmdl/entities.h"

// Declared here so that RunCli can hand the test's own environment to the spawned runner through
// posix_spawn.
extern char** environ;

using namespace cadora;
namespace fs = std::filesystem;

namespace {

// Walks the model's instance chain from Inst() through NextHead() and keeps, in chain order, each
// instance whose Type() equals T::kType, cast to T. A model without such instances gives an empty
// vector, so tests assert the size before indexing [0].
template <class T>
std::vector<T*> All(STEPmodel* m) {
  std::vector<T*> out;
  for (STEPheader* h = m->Inst(); h; h = h->NextHead())
    if (h->Type() == T::kType) out.push_back(static_cast<T*>(h));
  return out;
}

// Linear scan over All<T>: returns the first instance in chain order whose Id() equals id, or
// nullptr when none does.
template <class T>
T* Named(STEPmodel* m, const std::string& id) {
  for (T* t : All<T>(m))
    if (id == t->Id()) return t;
  return nullptr;
}

// A null face, or one without a face-side list, gives an empty vector; otherwise the sides in list
// order, which the tests read as the room's side first and then the outer side.
std::vector<FaceSide*> Sides(Face* f) {
  std::vector<FaceSide*> out;
  for (STEPlist* n = f && f->has_face_side ? f->has_face_side->first : nullptr; n; n = n->next)
    out.push_back(static_cast<FaceSide*>(n->value.inst));
  return out;
}

// Heights of the vertices of a face's edges.
std::set<double> Heights(Face* f) {
  std::set<double> z;
  // A face without edges gives an empty set, as the faceless space's floor does. Heights are
  // rounded to thousandths so that sums such as 3.0 + 3.2 compare equal to the expected set
  // despite floating error.
  for (STEPlist* n = f->has_edge ? f->has_edge->first : nullptr; n; n = n->next) {
    auto* e = static_cast<Edge*>(n->value.inst);
    for (STEPlist* v = e->has_vertex->first; v; v = v->next)
      z.insert(std::round(static_cast<Vertex*>(v->value.inst)->has_geometry->z * 1000) / 1000);
  }
  return z;
}

// Faces over the ring of corners, as plan commands make them; returns them in ring order.
std::vector<PlanFace*> Ring(PlanDocument& doc, const std::vector<std::pair<double, double>>& corners) {
  std::vector<PlanFace*> faces;
  // Corner i joins corner (i + 1) % n, which closes the ring: four corners give the faces 0-1,
  // 1-2, 2-3 and 3-0. FindOrAdd reuses a point at the same coordinates, and FindFaceThrough reuses
  // an existing face, so two rings drawn side by side share their common wall.
  for (size_t i = 0; i < corners.size(); ++i) {
    PlanPoint* a = doc.points.FindOrAdd(corners[i].first, corners[i].second);
    PlanPoint* b = doc.points.FindOrAdd(corners[(i + 1) % corners.size()].first, corners[(i + 1) % corners.size()].second);
    PlanFace* f = doc.faces.FindFaceThrough(*a, *b);
    if (!f) f = doc.faces.AddFace(a, b, 0.3, 0);
    faces.push_back(f);
  }
  return faces;
}

// Faces are added before UpdateCentre is called; an empty face list still yields a space.
PlanSpace* NewSpace(PlanDocument& doc, const char* name, int type, const std::vector<PlanFace*>& faces) {
  PlanSpace* s = doc.spaces.AddSpace(name, type);
  for (PlanFace* f : faces) s->faces.Add(f);
  PlanSpaceList::UpdateCentre(*s);
  return s;
}

// The face is whichever face passes through both points, or nullptr when none does. Offset 0.7 and
// height 1.8 give window heights of floor + 0.7 and floor + 2.5.
PlanWinDoor* Window(PlanDocument& doc, double x0, double y0, double x1, double y1, double offset, double height) {
  PlanPoint* a = doc.points.FindOrAdd(x0, y0);
  PlanPoint* b = doc.points.FindOrAdd(x1, y1);
  PlanWinDoor* w = doc.faces.AddWinDoor(a, b, kPenWindoor, 1);
  w->offset = offset;
  w->height = height;
  w->face = doc.faces.FindFaceThrough(*a, *b);
  return w;
}

}  // namespace

TEST(Export, OneSpaceGivesRoomFloorCeilingWallsAndWindow) {
  // Runs twice, so that every exported height is checked as shifted by the floor level.
  for (double floorLevel : {0.0, 3.0}) {
    PlanDocument doc;
    std::vector<PlanFace*> walls = Ring(doc, {{0, 0}, {3, 0}, {3, 4}, {0, 4}});
    walls[0]->SetCid("C-350");
    NewSpace(doc, "Kitchen", 0, walls);
    Window(doc, 1, 0, 2, 0, 0.7, 1.8);
    ZanTotalModel model;
    new ZanProject(&model);
    FilterSettings f;
    f.floor = floorLevel;
    f.orientation = 30;
    ExportProject(doc, &model, f);

    ASSERT_EQ(All<Building>(&model).size(), 1u);
    // The building's rotation is the filter's orientation.
    EXPECT_DOUBLE_EQ(All<Building>(&model)[0]->rotation, 30);
    EXPECT_EQ(All<Cell>(&model).size(), 1u);
    Room* room = Named<Room>(&model, "Kitchen");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->has_type, Heated);
    EXPECT_NE(Named<Floor>(&model, "KitchenFloor"), nullptr);
    EXPECT_NE(Named<Ceiling>(&model, "KitchenCeiling"), nullptr);
    EXPECT_EQ(All<Wall>(&model).size(), 4u);
    // A wall's name is its plan face's name followed by its Cid in parentheses; a face without a
    // Cid gets empty parentheses, as with Face1().
    Wall* named = Named<Wall>(&model, "Face0(C-350)");
    ASSERT_NE(named, nullptr);
    EXPECT_DOUBLE_EQ(named->thickness, 0.3);
    EXPECT_NE(Named<Wall>(&model, "Face1()"), nullptr);
    // Seven faces: four walls, the floor, the ceiling and the window.
    EXPECT_EQ(All<Face>(&model).size(), 7u);
    // Four plan corners at two heights give eight vertices; the window's two plan points at its
    // two heights add four more.
    EXPECT_EQ(All<Vertex>(&model).size(), 8u + 4u);
    // Walls run from the floor level to 3.2 above it, so at floor level 3 the set is {3, 6.2}.
    EXPECT_EQ(Heights(named->represented_by), (std::set<double>{floorLevel, floorLevel + 3.2}));

    ASSERT_EQ(All<Windoor>(&model).size(), 1u);
    Windoor* w = All<Windoor>(&model)[0];
    EXPECT_EQ(Heights(w->represented_by), (std::set<double>{floorLevel + 0.7, floorLevel + 2.5}));
    ASSERT_NE(named->includes_segments, nullptr);
    // The window is the wall's first included segment, because it lies on that wall's plan face.
    EXPECT_EQ(named->includes_segments->first->value.inst, w);
    // The window's sides face what the wall's sides face: the room, then the outside.
    std::vector<FaceSide*> ws = Sides(w->represented_by), hs = Sides(named->represented_by);
    ASSERT_EQ(ws.size(), 2u);
    ASSERT_EQ(hs.size(), 2u);
    EXPECT_EQ(hs[0]->faces_cell, room->represented_by_cell);
    EXPECT_EQ(hs[1]->faces_cell, nullptr);
    EXPECT_EQ(ws[0]->faces_cell, hs[0]->faces_cell);
    EXPECT_EQ(ws[1]->faces_cell, nullptr);
    // Every side of the room's cell carries a finish of its element.
    for (Face* face : All<Face>(&model))
      for (FaceSide* s : Sides(face)) EXPECT_NE(s->HasFinish(), nullptr);
  }
}

TEST(Export, SharedFaceFacesBothCellsAndUnusedWindowsStayOut) {
  PlanDocument doc;
  std::vector<PlanFace*> west = Ring(doc, {{0, 0}, {5, 0}, {5, 4}, {0, 4}});
  std::vector<PlanFace*> east = Ring(doc, {{5, 0}, {9, 0}, {9, 4}, {5, 4}});
  EXPECT_EQ(east[3], west[1]);  // the shared wall
  NewSpace(doc, "West", 0, west);
  NewSpace(doc, "Store", 1, east);
  NewSpace(doc, "Empty", 0, {});
  // A window on a face no space uses.
  PlanFace* loose = doc.faces.AddFace(doc.points.FindOrAdd(20, 0), doc.points.FindOrAdd(25, 0), 0.2, 0);
  // The window's points at 21 and 22 lie on the loose face 20..25, and FindFaceThrough finds that
  // face.
  PlanWinDoor* lw = Window(doc, 21, 0, 22, 0, 1, 1);
  ASSERT_EQ(lw->face, loose);
  ZanTotalModel model;
  ExportProject(doc, &model, FilterSettings{});

  // Seven walls: the two rings' eight faces less the shared one. The loose face belongs to no
  // space, so it adds no wall, and its window is not exported.
  EXPECT_EQ(All<Wall>(&model).size(), 7u);
  EXPECT_EQ(All<Windoor>(&model).size(), 0u);
  // Space type 1 exports as Unheated; type 0 exports as Heated in the first test.
  EXPECT_EQ(Named<Room>(&model, "Store")->has_type, Unheated);
  Room* emptyRoom = Named<Room>(&model, "Empty");
  ASSERT_NE(emptyRoom, nullptr);
  EXPECT_EQ(Heights(Named<Floor>(&model, "EmptyFloor")->represented_by), std::set<double>{});
  Wall* shared = Named<Wall>(&model, west[1]->name + "()");
  ASSERT_NE(shared, nullptr);
  std::vector<FaceSide*> sides = Sides(shared->represented_by);
  ASSERT_EQ(sides.size(), 2u);
  std::set<Cell*> cells = {sides[0]->faces_cell, sides[1]->faces_cell};
  EXPECT_EQ(cells, (std::set<Cell*>{Named<Room>(&model, "West")->represented_by_cell,
                                    Named<Room>(&model, "Store")->represented_by_cell}));
  // Corners are shared: 6 plan corners at two heights.
  EXPECT_EQ(All<Vertex>(&model).size(), 12u);
}

TEST(Export, WrittenProjectReadsBackWithItsRecordAndElements) {
  const fs::path dir = cadora_test::TestDir();
  PlanDocument doc;
  ZanTotalModel model;
  auto* project = new ZanProject(&model);
  project->Database("Standard.zandb");
  auto* wallType = new ConstructionElement(&model);
  wallType->Sfb("21.30.01");
  auto* unused = new ConstructionElement(&model);
  unused->Sfb("99");
  std::vector<PlanFace*> walls = Ring(doc, {{0, 0}, {3, 0}, {3, 4}, {0, 4}});
  for (PlanFace* w : walls) w->element = wallType;
  NewSpace(doc, "Kitchen", 0, walls);

  // An empty plan makes WriteProject return false and leaves no file behind.
  EXPECT_FALSE(WriteProject(PlanDocument{}, &model, FilterSettings{}, dir / "none.zan"));
  EXPECT_FALSE(fs::exists(dir / "none.zan"));
  ASSERT_TRUE(WriteProject(doc, &model, FilterSettings{}, dir / "kitchen.zan"));
  // Exported twice: the project holds the last export only.
  ASSERT_TRUE(WriteProject(doc, &model, FilterSettings{}, dir / "kitchen.zan"));
  // After two writes to the same path, the directory holds that one file only.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  ZanTotalModel back;
  ASSERT_GE(back.Read(true, (dir / "kitchen.zan").c_str()), 0);
  ASSERT_EQ(All<ZanProject>(&back).size(), 1u);
  EXPECT_EQ(std::string(All<ZanProject>(&back)[0]->Database().c_str()), "Standard.zandb");
  EXPECT_EQ(All<Room>(&back).size(), 1u);
  EXPECT_EQ(All<Wall>(&back).size(), 4u);
  // Only the element that a wall uses is read back; the element with Sfb "99" is not, and every
  // wall refers to the one that is.
  ASSERT_EQ(All<ConstructionElement>(&back).size(), 1u);
  for (Wall* w : All<Wall>(&back)) EXPECT_EQ(w->of_type, All<ConstructionElement>(&back)[0]);
}

// A plan drawn at grid coordinates, exported in both forms and read back: every room keeps the
// floor area it has on the plan (a six-digit file would flatten it to a line).
TEST(Export, FarPlanKeepsItsRoomAreas) {
  const fs::path dir = cadora_test::TestDir();
  // Coordinates of six and seven digits before the point. The plan areas are 3.25 × 4.125 =
  // 13.40625 and 2.25 × 4.125 = 9.28125.
  const double x0 = 512345.678, y0 = 6172839.123;
  PlanDocument doc;
  std::vector<PlanFace*> west = Ring(doc, {{x0, y0}, {x0 + 3.25, y0}, {x0 + 3.25, y0 + 4.125}, {x0, y0 + 4.125}});
  std::vector<PlanFace*> east =
      Ring(doc, {{x0 + 3.25, y0}, {x0 + 5.5, y0}, {x0 + 5.5, y0 + 4.125}, {x0 + 3.25, y0 + 4.125}});
  const double planWest = PlanSpaceList::Area(*NewSpace(doc, "West", 0, west));
  const double planEast = PlanSpaceList::Area(*NewSpace(doc, "East", 0, east));
  EXPECT_NEAR(planWest, 3.25 * 4.125, 1e-6);
  EXPECT_NEAR(planEast, 2.25 * 4.125, 1e-6);
  // The same plan is written in both file forms, chosen by extension, and each is read back by its
  // own reader.
  for (const char* name : {"far.zan", "far.vexoxml"}) {
    ZanTotalModel model;
    new ZanProject(&model);
    ASSERT_TRUE(WriteProject(doc, &model, FilterSettings{}, dir / name)) << name;
    ZanTotalModel back;
    CurrentModel(&back);
    const std::string path = (dir / name).string();
    // ReadXml takes no path argument, so the path is first set as the model's name.
    back.Name(path.c_str());
    ASSERT_EQ(path.ends_with(".zan") ? back.Read(true, path.c_str()) : back.ReadXml(), 0) << name;
    for (auto [room, area] : {std::pair{"West", planWest}, std::pair{"East", planEast}}) {
      Room* r = Named<Room>(&back, room);
      ASSERT_NE(r, nullptr) << name;
      auto* cell = static_cast<Cell*>(r->represented_by_cell);
      ASSERT_NE(cell, nullptr);
      cell->Initialize();
      double outer = 0, inner = 0;
      r->FloorArea(outer, inner);
      // The outer floor area read back must match the plan area to within 1e-6.
      EXPECT_NEAR(outer, area, 1e-6) << name << " " << room;
    }
  }
}

#ifdef CADORA_VEXOCLI
namespace {
// Descriptor 1 is truncated and descriptor 2 is appended to the same file, so stdout and stderr
// both end up in out. Returns the exit status, or -1 when the spawn fails or the child does not
// exit normally. The args are copied so that data() gives writable char* pointers; argv starts
// with the program path and ends with nullptr.
int RunCli(const std::vector<std::string>& args, const fs::path& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  std::string program = CADORA_VEXOCLI;
  std::vector<std::string> copy = args;
  std::vector<char*> argv{program.data()};
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int code = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return code;
}
}  // namespace

// Two rooms drawn with a shared wall and a window: read, spaces made of the wall lines, export,
// and a year of it in the runner.
TEST(EndToEnd, EzdxfPlanOfTwoRoomsRunsAYear) {
  const fs::path dir = cadora_test::TestDir();
  const fs::path drawing = dir / "two rooms.dxf";
  // The drawing's name contains a blank, so it is quoted for MakeDxf. The test is skipped when the
  // drawing cannot be made.
  if (!cadora_test::MakeDxf("plan '" + drawing.string() + "' R2000")) GTEST_SKIP() << "python3 ezdxf is not installed";
  FilterSettings filter;
  PlanDocument doc;
  ASSERT_EQ(ImportDrawing(drawing, doc, filter), -1);
  // Eight lines: two rooms of 5×4 and 4×4 have seven walls once the shared wall is counted once,
  // plus the window line.
  ASSERT_EQ(doc.drawing.Count(), 8u);

  // Faces over the wall lines; the window line lies on one of them.
  std::vector<PlanLine*> walls, windows;
  for (PlanLine* l : doc.drawing.Lines()) (l->name == "A21-X" ? walls : windows).push_back(l);
  ZanTotalModel model;
  auto* project = new ZanProject(&model);
  project->Database("Standard.zandb");
  project->StartTime("2001.1.1");
  project->EndTime("2001.12.31");
  // The period runs from 2001.1.1 to 2001.12.31 with a time step of 1.
  project->Tstep(1);
  auto* site = new Site(&model);
  site->WeatherFile("Synthetic.dry");
  auto* location = new Location(&model);
  location->Latitude(55.7);
  location->Longitude(12.5);
  location->TimeZone(1);
  site->HasLocation(location);
  auto* outer = new ConstructionElement(&model);
  outer->Sfb("21.30.01");
  auto* ground = new ConstructionElement(&model);
  ground->Sfb("23.10.01");
  auto* roof = new ConstructionElement(&model);
  roof->Sfb("27.40.01");
  auto* outputs = new ParamList(&model);
  auto* temperatures = new Params(&model);
  temperatures->Name("Temperatures");
  for (const char* p : {"ExtTmp([Outdoor])\xB0" "C", "Top(West)\xB0" "C", "Top(East)\xB0" "C"}) temperatures->param->Append(p);
  outputs->has_params->Append(temperatures);
  auto* glazing = new CompletionElement(&model);
  glazing->Sfb("31.10.02");

  for (PlanLine* l : walls) doc.faces.AddFace(l->p0, l->p1, 0.3, kPenBlack)->element = outer;
  ASSERT_EQ(windows.size(), 1u);
  PlanWinDoor* w = doc.faces.AddWinDoor(windows[0]->p0, windows[0]->p1, kPenWindoor, 1);
  w->offset = filter.winOffset;
  w->height = filter.winHeight;
  // The window's face is the wall face through its end points; without one, the export has nothing
  // to attach it to.
  w->face = doc.faces.FindFaceThrough(*w->p0, *w->p1);
  w->element = glazing;
  ASSERT_NE(w->face, nullptr);

  // A space per room: the faces within its rectangle.
  auto spaceOf = [&](const char* name, double x0, double x1) {
    PlanSpace* s = doc.spaces.AddSpace(name, 0);
    for (PlanLine* l : doc.faces.Lines())
      if (l->kind == kFace && std::min(l->p0->x, l->p1->x) >= x0 - 1e-6 && std::max(l->p0->x, l->p1->x) <= x1 + 1e-6)
        s->faces.Add(static_cast<PlanFace*>(l));
    s->floorElement = ground;
    s->ceilingElement = roof;
    return s;
  };
  // 5 × 4 = 20 and 4 × 4 = 16.
  EXPECT_DOUBLE_EQ(PlanSpaceList::Area(*spaceOf("West", 0, 5)), 20);
  EXPECT_DOUBLE_EQ(PlanSpaceList::Area(*spaceOf("East", 5, 9)), 16);
  ASSERT_TRUE(doc.spaces.AllSpacesClosed());

  const fs::path projectFile = dir / "two rooms.zan";
  ASSERT_TRUE(WriteProject(doc, &model, filter, projectFile));
  const fs::path out = dir / "cli.txt";
  const int code = RunCli({"--model", projectFile.string(), "--results", (dir / "results.txt").string(),
                           "--database", CADORA_DATABASE, "--params", "Temperatures", "--log", (dir / "run.log").string()},
                          out);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  // On failure, the runner's combined output is printed.
  EXPECT_EQ(code, 0) << text.str();
  // A header and a row per hour of the year; over the year both insulated rooms are warmer than
  // the outdoor air.
  std::ifstream results(dir / "results.txt");
  std::string line;
  int rows = 0;
  double sum[3] = {0, 0, 0};
  while (std::getline(results, line)) {
    // The first row is the header; it is skipped but still counted in rows.
    if (rows++ == 0) continue;
    // Commas are turned into points so that istringstream can parse numbers written with decimal
    // commas.
    std::replace(line.begin(), line.end(), ',', '.');
    std::istringstream row(line);
    double skip;
    // The first four columns are skipped; the fifth is the outdoor temperature.
    row >> skip >> skip >> skip >> skip >> sum[0];
    double west = 0, east = 0;
    row >> west >> east;
    sum[1] += west;
    sum[2] += east;
  }
  // One header plus 8760 hourly rows, since 365 × 24 = 8760 for 2001.
  EXPECT_EQ(rows, 8761) << text.str();
  // Each room must average more than one degree above the outdoor air over the 8760 hours.
  EXPECT_GT(sum[1], sum[0] + 8760 * 1.0);
  EXPECT_GT(sum[2], sum[0] + 8760 * 1.0);
}
#endif

// The sun and shadow model on small buildings made in code: sunlit areas of openings through the
// depth of the wall and under an overhang, the horizon, PV arrays and light through inner
// openings. Expected areas are worked out by hand from the sun's altitude and the geometry.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <memory>
#include <ostream>
#include <vector>

#include "fixtures.h"
#include "platform/run_program.h"
#include "weather_writer.h"
#include "ombrix_model.h"
#include "sun_export.h"
#include "zanmdl/entities.h"

using Ombrix::XFaceSide;
using Ombrix::XHole;
using Ombrix::XRoom;

namespace {

constexpr double kRad = kGeomPi / 180.0;
constexpr int kEquinox = 80;  // 21 March

// A model with its sun at a latitude on the meridian of its time zone.
struct Scene {
  ZanTotalModel m;
  std::unique_ptr<Location> where;
  std::unique_ptr<OmbrixModel> model;

  void Make(Building* b, double latitude, double rotation = 0) {
    b->Initialize();
    where = std::make_unique<Location>(&m);
    where->Latitude(latitude);
    where->Longitude(15);
    where->TimeZone(1);
    model = std::make_unique<OmbrixModel>();
    model->sun.Locate(where.get(), 2002);
    model->sun.Date(kEquinox, 0);
    model->rotation.RotZ(rotation);
    model->Build(b);
  }
  // The hour of the day at which the sun crosses the meridian.
  double SolarNoon() {
    double a = 8, b = 16;
    for (int i = 0; i < 60; ++i) {
      const double h = (a + b) / 2;
      model->sun.Time(h);
      (model->sun.Az() < 0 ? a : b) = h;
    }
    return (a + b) / 2;
  }
  double NoonAltitude(double latitude) { return (90 - latitude + model->sun.Declination()) * kRad; }
};

// Walls, floors and ceilings of a given thickness, so that the rooms get inner shells.
void Thick(ZanTotalModel& m, fixtures::Project& p, double thickness = 0.3) {
  auto* element = new BuildingElement(&m);
  element->Thickness(thickness);
  for (fixtures::RoomParts& r : p.rooms) {
    r.floor_element->OfType(element);
    r.ceiling_element->OfType(element);
    for (Construction* w : r.wall_elements) w->OfType(element);
  }
}

// The outer face side of the first room whose model face is f, and its hole of element e.
XFaceSide* SideOf(OmbrixModel& model, Face* f) {
  for (XRoom* R : model.Rooms())
    for (XFaceSide* S : R->faceSides)
      if (S->faceSide && S->faceSide->HasFace() == f) return S;
  return nullptr;
}
XHole* HoleOf(XFaceSide* S, STEPheader* e) {
  if (S)
    for (XHole* H : S->holes)
      if (H->element == e) return H;
  return nullptr;
}
double SunlitArea(const XRoom* R) {
  double a = 0;
  for (XFaceSide* S : R->faceSides)
    if (S->sunlit) a += S->sunlit->Area();
  return a;
}

// ---- A window in a south wall: the wall's depth and the sun's direction ----------------

struct DepthCase {
  double latitude;  // the noon altitude is 90 - latitude + declination
  double rotation;  // degrees between the sun's azimuth and the wall's normal
  const char* what;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.what; }

class WindowDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(WindowDepth, SunlitAreaFollowsTheShiftThroughTheWall) {
  const DepthCase c = GetParam();
  Scene s;
  fixtures::WallWithWindow w = fixtures::MakeWallWithWindow(&s.m);
  Thick(s.m, w.project);
  s.Make(w.project.building, c.latitude, c.rotation);
  s.model->ShadeAt(s.SolarNoon());

  XFaceSide* S = SideOf(*s.model, w.wall);
  ASSERT_TRUE(S && S->outside);
  XHole* H = HoleOf(S, w.window);
  ASSERT_TRUE(H);
  const double t = std::fabs(S->planeZ() - S->outside->planeZ());  // inner shell to outer face
  ASSERT_GT(t, 0.1);
  const double alt = s.NoonAltitude(c.latitude), psi = c.rotation * kRad;
  const double width = std::max(0.0, 2.0 - t * std::tan(psi));
  const double height = std::max(0.0, 1.2 - t * std::tan(alt) / std::cos(psi));
  EXPECT_NEAR(H->sunlitArea, width * height, 0.01 * 2.4) << c.what;
  EXPECT_NEAR(H->area, 2.4, 1e-9);
  EXPECT_EQ(H->direct + H->diffuse, 0.0) << "no weather: geometry only";
}

INSTANTIATE_TEST_SUITE_P(
    Sun, WindowDepth,
    ::testing::Values(DepthCase{89.0, 0, "sun square to the wall: the whole opening"},
                      DepthCase{55.4, 0, "noon sun: the top strip is in the reveal"},
                      DepthCase{30.0, 30, "sun from aside and above"},
                      DepthCase{55.4, 85, "grazing sun: the reveal hides the opening"}));

TEST(Overhang, SouthWindowAtEquinoxNoonMatchesTheHandValue) {
  Scene s;
  fixtures::WallWithWindow w = fixtures::MakeWallWithWindow(&s.m);
  Thick(s.m, w.project);
  // A neighbouring building as a 1 m deep slab over the window, flush with its top (z 2.2).
  fixtures::Project slab;
  slab.building = new Building(&s.m);
  fixtures::TopologyBuilder b(&s.m);
  fixtures::AddPrismRoom(b, slab, {{1, -1}, {4, -1}, {4, 0}, {1, 0}}, 2.2, 2.4);
  const double latitude = 55.4;
  s.Make(w.project.building, latitude);
  slab.building->Initialize();
  auto caster = std::make_unique<OmbrixModel>();
  caster->Build(slab.building);
  s.model->AddOther(std::move(caster));
  s.model->ShadeAt(s.SolarNoon());

  XFaceSide* S = SideOf(*s.model, w.wall);
  ASSERT_TRUE(S);
  XHole* H = HoleOf(S, w.window);
  ASSERT_TRUE(H && S->shadow);
  const double depth = 1.0, t = std::fabs(S->planeZ() - S->outside->planeZ());
  const double shaded = std::max(depth, t) * std::tan(s.NoonAltitude(latitude));
  const double hand = 2.0 * (1.2 - shaded);
  EXPECT_NEAR(H->sunlitArea, hand, 0.01 * hand);
  // The slab's top and front cast pieces that share an edge: merged into one.
  EXPECT_EQ(S->shadow->Polygons(), 1);
}

TEST(Horizon, SunBelowItClearsEveryResult) {
  Scene s;
  fixtures::WallWithWindow w = fixtures::MakeWallWithWindow(&s.m);
  s.Make(w.project.building, 55.4);
  const double noon = s.SolarNoon();
  s.model->ShadeAt(noon);
  XFaceSide* S = SideOf(*s.model, w.wall);
  XHole* H = HoleOf(S, w.window);
  ASSERT_TRUE(H);
  ASSERT_GT(H->sunlitArea, 0.5);
  s.model->minAltitude = 80 * kRad;
  s.model->ShadeAt(noon);
  for (XRoom* R : s.model->Rooms())
    for (XFaceSide* F : R->faceSides) {
      EXPECT_FALSE(F->sunlit);
      EXPECT_FALSE(F->shadow);
      EXPECT_TRUE(F->patches.IsEmpty());
      for (XHole* G : F->holes) {
        EXPECT_EQ(G->sunlitArea, 0.0);
        EXPECT_TRUE(G->sunlit.IsEmpty());
      }
    }
}

// ---- Irradiance from the weather file --------------------------------------------------------

struct WeatherCase {
  bool available;
  const char* what;
};
void PrintTo(const WeatherCase& c, std::ostream* os) { *os << c.what; }

class RoofIrradiance : public ::testing::TestWithParam<WeatherCase> {};

TEST_P(RoofIrradiance, ARoofWindowSeesTheBeamAtItsIncidenceAndTheWholeSkyDiffuse) {
  const WeatherCase c = GetParam();
  Scene s;
  fixtures::Project p = fixtures::MakeBoxRoom(&s.m);
  fixtures::TopologyBuilder b(&s.m);
  Face* face = b.Polygon({{1, 1, 3}, {3, 1, 3}, {3, 2, 3}, {1, 2, 3}});
  b.AddSide(face, nullptr);
  b.AddSide(face, nullptr);
  auto* window = new Windoor(&s.m);
  window->represented_by = face;
  p.rooms[0].ceiling_element->includes_segments->Append(window);
  s.Make(p.building, 55.4);
  // A clear year: 600 W/m2 beam and 100 W/m2 diffuse every hour.
  std::vector<zanfix::WeatherDay> year = zanfix::PatternYear(false);
  for (zanfix::WeatherDay& d : year)
    for (zanfix::WeatherHour& h : d.hours) h.rad1 = 600, h.rad2 = 100, h.sky = 0;
  const std::string file = (plat::testing::TestFolder("sun-model", "weather") / "clear.dry").string();
  ASSERT_TRUE(zanfix::WriteWeatherFile(file, zanfix::WeatherHeader{}, year));
  Site site(&s.m);
  s.model->weather.SetSite(&site);
  ASSERT_GE(s.model->weather.Open(nullptr, file.c_str()), 0);
  s.model->weatherAvailable = c.available && s.model->weather.Search(kEquinox, &s.model->calendar) >= 0;
  s.model->ShadeAt(s.SolarNoon());

  XHole* H = HoleOf(SideOf(*s.model, p.rooms[0].ceiling), window);
  ASSERT_TRUE(H);
  const double incidence = std::sin(s.NoonAltitude(55.4));
  EXPECT_NEAR(H->cosIncidence, incidence, 0.002);
  EXPECT_NEAR(H->direct, c.available ? 600 * H->cosIncidence : 0, 1e-9);
  EXPECT_NEAR(H->diffuse, c.available ? 100 : 0, 1e-9);
  EXPECT_NEAR(H->sunlitArea, 2.0, 0.02) << "the geometry either way";
}

INSTANTIATE_TEST_SUITE_P(Sun, RoofIrradiance,
                         ::testing::Values(WeatherCase{true, "weather for the day"},
                                           WeatherCase{false, "no weather: geometry only"}));

// ---- PV arrays ----------------------------------------------------------------------------

struct PvCase {
  double frameDist, activeAreaPercent;
  double outlineArea, activeFactor;
};

void PrintTo(const PvCase& c, std::ostream* os) {
  *os << "frame " << c.frameDist << " m, active area " << c.activeAreaPercent << " %";
}

class PvSetup : public ::testing::TestWithParam<PvCase> {};

TEST_P(PvSetup, FrameShrinksTheOutlineAndActiveAreaIsItsComplement) {
  const PvCase c = GetParam();
  Scene s;
  fixtures::Project p = fixtures::MakeBoxRoom(&s.m);
  fixtures::TopologyBuilder b(&s.m);
  // A 2 x 1 m array on the roof.
  Face* face = b.Polygon({{1, 1, 3}, {3, 1, 3}, {3, 2, 3}, {1, 2, 3}});
  b.AddSide(face, nullptr);
  b.AddSide(face, nullptr);
  auto* pv = new PvArray(&s.m);
  pv->represented_by = face;
  pv->FrameDist(c.frameDist);
  pv->ActiveArea(c.activeAreaPercent);
  p.rooms[0].ceiling_element->includes_segments->Append(pv);
  p.rooms[0].ceiling_element->Id("Roof");
  s.Make(p.building, 55.4);

  ASSERT_EQ(s.model->pvCount, 1);
  XPvArray* H = static_cast<XPvArray*>(HoleOf(SideOf(*s.model, p.rooms[0].ceiling), pv));
  ASSERT_TRUE(H);
  EXPECT_NEAR(H->activeArea, c.outlineArea, 1e-6);
  EXPECT_DOUBLE_EQ(H->activeFactor, c.activeFactor);
  EXPECT_EQ(s.model->PvName(0), "Roof");
  EXPECT_EQ(s.model->PvName(s.model->pvCount), "Unknown");
}

INSTANTIATE_TEST_SUITE_P(Sun, PvSetup,
                         ::testing::Values(PvCase{0.004, 0, 2.0, 1.0},  // at most 5 mm: not shrunk
                                           PvCase{0.006, 100, (2 - 0.012) * (1 - 0.012), 0.0},
                                           PvCase{0.1, 30, 1.8 * 0.8, 0.7}));

struct OutputCase {
  double litFraction;
  bool proportional, gross;
  double direct, diffuse;
  double g;  // the share of the direct irradiance the array turns into power
};

void PrintTo(const OutputCase& c, std::ostream* os) {
  *os << c.litFraction * 100 << " % lit" << (c.proportional ? ", proportional" : "") << (c.gross ? ", gross" : ", net")
      << ", " << c.direct << " + " << c.diffuse << " W/m2";
}

class PvOutputCases : public ::testing::TestWithParam<OutputCase> {};

TEST_P(PvOutputCases, PartlyShadedArrays) {
  const OutputCase c = GetParam();
  XPvArray pv;
  pv.area = 2.0;
  pv.activeArea = 2.0;
  pv.efficiency = 0.15;
  pv.shadingEfficiency = 0.1;
  pv.activeFactor = 0.9;
  pv.proportional = c.proportional;
  pv.sunlitArea = c.litFraction * pv.activeArea;
  pv.direct = c.direct;
  pv.diffuse = c.diffuse;
  const double want = (c.direct > 0 || c.diffuse > 0) ? (c.direct * c.g + c.diffuse) * 0.15 * 2.0 * 0.9 / 1000 : 0;
  EXPECT_NEAR(pv.Output(c.gross), want, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Sun, PvOutputCases,
                         ::testing::Values(OutputCase{0.6, false, false, 600, 100, 0.1},
                                           OutputCase{0.6, true, false, 600, 100, 0.6},
                                           OutputCase{0.6, false, true, 600, 100, 1.0},
                                           OutputCase{1.0, false, false, 600, 100, 1.0},
                                           OutputCase{1.0, true, false, 0, 0, 1.0}));

// ---- Light through an inner opening -------------------------------------------------------

struct PassCase {
  double size;  // side of a square window in the west wall of the first room
  bool reachesSecondRoom;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << "window of " << c.size << " m"; }

class InnerOpening : public ::testing::TestWithParam<PassCase> {};

TEST_P(InnerOpening, LightPassesOnlyFromPatchesOfAtLeastOneHundredthSquareMetre) {
  const PassCase c = GetParam();
  Scene s;
  fixtures::TwoRooms t = fixtures::MakeTwoRoomsWithOpening(&s.m);
  Thick(s.m, t.project);
  fixtures::TopologyBuilder b(&s.m);
  // A window in the west wall (x = 0) of the first room, centred at y 2, z 1.6.
  const double h = c.size / 2;
  Face* face = b.Polygon({{0, 2 + h, 1.6 - h}, {0, 2 - h, 1.6 - h}, {0, 2 - h, 1.6 + h}, {0, 2 + h, 1.6 + h}});
  b.AddSide(face, nullptr);
  b.AddSide(face, nullptr);
  auto* window = new Windoor(&s.m);
  window->represented_by = face;
  // Walls run in plan order from (0, 0): south, east (shared), north, west.
  fixtures::RoomParts& A = t.project.rooms[0];
  A.wall_elements[3]->includes_segments->Append(window);
  // Low sun (10 degrees at noon), the building turned so that it shines from the west.
  s.Make(t.project.building, 80, -90);
  ASSERT_LT(s.model->SunDirection(s.model->sun.Time(12)).x, 0);
  s.model->ShadeAt(s.SolarNoon());

  const XRoom* first = nullptr;
  const XRoom* second = nullptr;
  for (XRoom* R : s.model->Rooms()) (R->room == A.room ? first : second) = R;
  ASSERT_TRUE(first && second);
  EXPECT_GT(SunlitArea(first), 0.0);
  if (c.reachesSecondRoom)
    EXPECT_GT(SunlitArea(second), 0.1);
  else
    EXPECT_EQ(SunlitArea(second), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Sun, InnerOpening,
                         ::testing::Values(PassCase{1.0, true}, PassCase{0.09, false}));

// ---- The DirectX file of the view ----------------------------------------------------------

struct Mesh {
  int number = 0;
  std::vector<Vector> vertices;  // model axes
  std::string material;          // the comment naming it
};

// The meshes of a file, with the vertex lines checked for the x;z;y; form with "." decimals.
std::vector<Mesh> ReadMeshes(const std::string& text, int& badLines) {
  std::vector<Mesh> meshes;
  std::istringstream in(text);
  std::string line;
  const std::regex head(R"(Mesh MeshN(\d+) \{)"), vertex(R"((-?[0-9.e+-]+);(-?[0-9.e+-]+);(-?[0-9.e+-]+);[,;])");
  std::smatch m;
  badLines = 0;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, head)) {
      meshes.push_back({std::stoi(m[1]), {}, {}});
      std::getline(in, line);
      const int n = std::stoi(line);
      for (int i = 0; i < n && std::getline(in, line); ++i) {
        if (!std::regex_match(line, m, vertex)) {
          ++badLines;
          continue;
        }
        meshes.back().vertices.emplace_back(std::stod(m[1]), std::stod(m[3]), std::stod(m[2]));
      }
    } else if (line.rfind("// ", 0) == 0 && !meshes.empty() && line.find(' ', 3) == std::string::npos) {
      meshes.back().material = line.substr(3);
    }
  }
  return meshes;
}

struct ExportCase {
  double hour;
  bool sunLayer;
  const char* numericLocale;  // the program's locale while writing ("" none)
};
void PrintTo(const ExportCase& c, std::ostream* os) {
  *os << c.hour << " h" << (*c.numericLocale ? std::string(" in ") + c.numericLocale : std::string());
}

class SunExport : public ::testing::TestWithParam<ExportCase> {};

// A finish on both sides of every surface, so that the rooms are written.
void Finishes(ZanTotalModel& m, fixtures::Project& p) {
  for (fixtures::RoomParts& r : p.rooms) {
    std::vector<EnclosingElement*> elements{r.floor_element, r.ceiling_element};
    for (Construction* w : r.wall_elements) elements.push_back(w);
    for (EnclosingElement* e : elements) {
      if (!e->has_finish) e->has_finish = new STEPaggr;
      for (STEPlist* n = e->RepresentedBy()->HasFaceSide()->First(); n; n = n->next) {
        auto* f = new Finish(&m);
        f->RepresentedBy(static_cast<FaceSide*>(n->value.inst));
        e->has_finish->Append(f);
      }
    }
  }
}

std::string ExportText(STEPmodel* project, const OmbrixModel* sun, const char* numericLocale) {
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  if (*numericLocale) std::setlocale(LC_NUMERIC, numericLocale);
  const std::string file = (plat::testing::TestFolder("sun-model", "export") / "view.x").string();
  std::FILE* out = std::fopen(file.c_str(), "w");
  if (!out) return {};
  {
    SunDirectXWriter writer(out);
    writer.WriteSunExport(project, sun);
  }
  std::fclose(out);
  std::setlocale(LC_NUMERIC, before.c_str());
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_P(SunExport, RoomsThenTheSunLayerOneMillimetreIntoTheRooms) {
  const ExportCase c = GetParam();
  if (!vexo::MeshTessellator::Available()) GTEST_SKIP() << "the system's tessellator (libGLU) is not installed";
  if (*c.numericLocale) {
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, c.numericLocale)) GTEST_SKIP() << c.numericLocale << " is not installed";
    std::setlocale(LC_NUMERIC, before.c_str());
  }
  Scene s;
  fixtures::WallWithWindow w = fixtures::MakeWallWithWindow(&s.m);
  Thick(s.m, w.project);
  Finishes(s.m, w.project);
  s.Make(w.project.building, 55.4);
  s.model->ShadeAt(c.hour < 0 ? s.SolarNoon() : c.hour);

  int bad = 0;
  const std::size_t rooms = ReadMeshes(ExportText(&s.m, nullptr, ""), bad).size();
  ASSERT_GT(rooms, 0u);
  const std::string text = ExportText(&s.m, s.model.get(), c.numericLocale);
  ASSERT_EQ(text.rfind("xof 0302txt 0032\nHeader {\n1;\n0;\n1;\n}\n\n", 0), 0u);
  const std::vector<Mesh> meshes = ReadMeshes(text, bad);
  EXPECT_EQ(bad, 0) << "vertex lines as x;z;y; with '.' decimals";
  for (std::size_t i = 0; i < meshes.size(); ++i) EXPECT_EQ(meshes[i].number, static_cast<int>(i) + 1);
  if (!c.sunLayer) {
    EXPECT_EQ(meshes.size(), rooms) << "sun below the horizon: the rooms only";
    return;
  }
  ASSERT_GT(meshes.size(), rooms);
  // Every vertex of the sun layer lies 1 mm from the plane of a face side, on the room's side.
  for (std::size_t i = rooms; i < meshes.size(); ++i)
    for (const Vector& p : meshes[i].vertices) {
      bool onPlane = false;
      for (XRoom* R : s.model->Rooms())
        for (XFaceSide* S : R->faceSides)
          for (const XFaceSide* T : {S, S->outside.get()}) {
            if (!T) continue;
            const double* pl = T->plane();
            onPlane = onPlane || std::fabs(pl[0] * p.x + pl[1] * p.y + pl[2] * p.z + pl[3] - 0.001) < 2e-5;
          }
      EXPECT_TRUE(onPlane) << p.x << " " << p.y << " " << p.z;
    }
}

INSTANTIATE_TEST_SUITE_P(Sun, SunExport,
                         ::testing::Values(ExportCase{-1, true, ""}, ExportCase{1.0, false, ""},
                                           ExportCase{-1, true, "da_DK.utf8"}));

}  // namespace

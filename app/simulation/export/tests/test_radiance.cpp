// The Radiance scene read back as Radiance reads it: every primitive with the arguments its
// type takes, every modifier defined before its use, and the records of a wall with a window.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "example.h"
#include "radiance.h"

namespace {

namespace fs = std::filesystem;

struct Primitive {
  std::string modifier, type, id;
  std::vector<std::string> strings;
  int ints = 0;
  std::vector<double> reals;
};

// Radiance's scene syntax: "modifier type identifier", then the string, integer and real
// arguments, each a count and that many words. Lines starting "#" are comments and lines
// starting "!" commands.
std::vector<Primitive> ReadScene(const std::string& text, std::vector<std::string>& commands) {
  std::istringstream lines(text);
  std::string line, words;
  while (std::getline(lines, line)) {
    if (line.rfind("#", 0) == 0) continue;
    if (line.rfind("!", 0) == 0) {
      commands.push_back(line);
      continue;
    }
    words += line + "\n";
  }
  std::istringstream in(words);
  std::vector<Primitive> out;
  Primitive p;
  while (in >> p.modifier >> p.type >> p.id) {
    int n = -1;
    EXPECT_TRUE(static_cast<bool>(in >> n)) << p.id;
    p.strings.assign(std::max(n, 0), "");
    for (std::string& s : p.strings) in >> s;
    EXPECT_TRUE(static_cast<bool>(in >> p.ints)) << p.id;
    for (int i = 0; i < p.ints; ++i) in >> line;
    EXPECT_TRUE(static_cast<bool>(in >> n)) << p.id;
    p.reals.assign(std::max(n, 0), 0.0);
    for (double& r : p.reals) EXPECT_TRUE(static_cast<bool>(in >> r)) << p.id;
    if (!in) {
      ADD_FAILURE() << "a primitive is cut short: " << p.id;
      break;
    }
    out.push_back(p);
    p = Primitive();
  }
  return out;
}

// The argument counts Radiance defines for the types a scene of this program holds.
void ExpectWellFormed(const std::vector<Primitive>& scene) {
  std::set<std::string> defined = {"void", "skyfunc"};  // the sky generator's output defines skyfunc
  for (const Primitive& p : scene) {
    EXPECT_TRUE(defined.count(p.modifier)) << p.id << " uses " << p.modifier << " before it is defined";
    EXPECT_EQ(p.ints, 0) << p.id;
    const size_t reals = p.reals.size(), strings = p.strings.size();
    if (p.type == "polygon") {
      EXPECT_EQ(strings, 0u) << p.id;
      EXPECT_TRUE(reals >= 9 && reals % 3 == 0) << p.id << " has " << reals << " reals";
    } else if (p.type == "plastic") {
      EXPECT_EQ(strings, 0u) << p.id;
      EXPECT_EQ(reals, 5u) << p.id;
    } else if (p.type == "glass") {
      EXPECT_EQ(strings, 0u) << p.id;
      EXPECT_TRUE(reals == 3 || reals == 4) << p.id;
    } else if (p.type == "illum") {
      EXPECT_LE(strings, 1u) << p.id;
      EXPECT_EQ(reals, 3u) << p.id;
    } else if (p.type == "glow" || p.type == "source") {
      EXPECT_EQ(strings, 0u) << p.id;
      EXPECT_EQ(reals, 4u) << p.id;
    } else if (p.type == "ring") {
      EXPECT_EQ(strings, 0u) << p.id;
      EXPECT_EQ(reals, 8u) << p.id;
    } else if (p.type == "brightfunc") {
      EXPECT_GE(strings, 2u) << p.id;
    } else {
      ADD_FAILURE() << "unexpected type " << p.type;
    }
    defined.insert(p.id);
  }
}

TEST(RadianceExport, TheExampleReadsAsARadianceScene) {
  exptest::Example ex("radiance");
  ASSERT_TRUE(ex.imported);
  vexo::RadianceView view;
  view.high = Vector(20, 12, 7);
  const fs::path scene = ex.dir / "office.rad";
  ASSERT_TRUE(vexo::ExportRadiance(scene, &ex.model, view));
  std::vector<std::string> commands;
  const std::vector<Primitive> p = ReadScene(plat::testing::ReadText(scene), commands);
  ExpectWellFormed(p);
  ASSERT_EQ(commands.size(), 1u) << "no model text starts a command line";
  EXPECT_EQ(commands[0].rfind("!gensky 6 21 12 -a ", 0), 0u);
  int polygons = 0;
  for (const Primitive& q : p) polygons += q.type == "polygon";
  EXPECT_GT(polygons, 20);
  const std::string rif = plat::testing::ReadText(ex.dir / "office.rif");
  EXPECT_NE(rif.find("scene = " + scene.string() + "\n"), std::string::npos);
  EXPECT_NE(rif.find("OCTREE = office.oct\n"), std::string::npos);
}

TEST(RadianceExport, AWallWithAWindowAndNamesThatCannotStartACommand) {
  exptest::WindowRoom room("\n!touch pwned ");
  const fs::path dir = plat::testing::TestFolder("vexo-radiance", "wall");
  ASSERT_TRUE(vexo::ExportRadiance(dir / "wall", &room.model, vexo::RadianceView()));
  std::vector<std::string> commands;
  const std::string text = plat::testing::ReadText(dir / "wall");
  const std::vector<Primitive> p = ReadScene(text, commands);
  ExpectWellFormed(p);
  EXPECT_EQ(commands, std::vector<std::string>{"!gensky 6 21 12 -a 55.4 -o -12.19 -m -15 -g 0.3 -c"})
      << "no location: the fixed sky";
  EXPECT_TRUE(fs::exists(dir / "wall.rif")) << "a name without extension: the whole name and .rif";

  std::map<std::string, const Primitive*> byId;
  for (const Primitive& q : p) byId[q.id] = &q;
  // One plastic for the shared material, named after its first finish, which all use.
  const std::string paint = "__touch_pwned_0";
  ASSERT_TRUE(byId.count(paint));
  EXPECT_EQ(byId[paint]->type, "plastic");
  EXPECT_EQ(byId[paint]->reals, (std::vector<double>{0.9, 0.8, 0.7, 0, 0}));
  ASSERT_TRUE(byId.count("_31_Glass_4-12-4"));
  EXPECT_EQ(byId["_31_Glass_4-12-4"]->reals, (std::vector<double>{0.8, 0.8, 0.8}));
  ASSERT_TRUE(byId.count("_31_Glass_4-12-4_dist"));
  EXPECT_EQ(byId["_31_Glass_4-12-4_dist"]->strings, std::vector<std::string>{"_31_Glass_4-12-4"});

  // The wall: its inner surface with the window as a hole (4 corners + 4 window corners + 3),
  // a reveal per window edge, the pane twice and the outer surface.
  const std::string wall = vexo::RadianceName(room.w.wall->Id());
  int surfaces = 0, reveals = 0, panes = 0;
  for (const Primitive& q : p) {
    if (q.type != "polygon") continue;
    EXPECT_EQ(q.modifier.rfind("_31_Glass", 0) == 0 || q.modifier == paint, true) << q.id << " made of " << q.modifier;
    if (q.id == wall) {
      ++surfaces;
      EXPECT_EQ(q.reals.size(), 3u * (4 + 4 + 3));
    }
    if (q.id.rfind(wall + "_", 0) == 0) {
      ++reveals;
      EXPECT_EQ(q.reals.size(), 12u);
    }
    if (q.modifier.rfind("_31_Glass", 0) == 0) ++panes;
  }
  EXPECT_EQ(reveals, 4);
  EXPECT_EQ(panes, 2);
  EXPECT_EQ(surfaces, 1) << "the outer surface is the wall face itself";
}

// The pane lies in the wall's opening at its recess from the wall's outer face (y = 0; the
// room and the wall's 0.3 m lie towards +y), both the pane and its "_dist" twin.
TEST(RadianceExport, ThePaneSitsInTheOpeningAtItsRecess) {
  for (double recess : {0.1, 0.25}) {
    exptest::WindowRoom room;
    room.w.window->Offset(recess);
    const fs::path dir = plat::testing::TestFolder("vexo-radiance", "recess");
    ASSERT_TRUE(vexo::ExportRadiance(dir / "wall.rad", &room.model, vexo::RadianceView()));
    std::vector<std::string> commands;
    int panes = 0;
    for (const Primitive& q : ReadScene(plat::testing::ReadText(dir / "wall.rad"), commands)) {
      if (q.type != "polygon" || q.modifier.rfind("_31_Glass", 0) != 0) continue;
      ++panes;
      ASSERT_EQ(q.reals.size(), 12u);
      for (size_t k = 1; k < q.reals.size(); k += 3) EXPECT_NEAR(q.reals[k], recess, 1e-9) << q.id;
    }
    EXPECT_EQ(panes, 2) << recess;
  }
}

}  // namespace

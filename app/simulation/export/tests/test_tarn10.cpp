// The energy-frame file of a heated room beside an unheated one: its numbered elements read
// back, the folding of equal surfaces, and the year walk of a constant schedule.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include "example.h"
#include "fixtures.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "tarn10.h"

namespace {

// One parsed element line: its tag name, the number from its rid attribute, and its children. The
// children are kept by name, where a repeated name keeps its last text, and also in the order they
// appear.
struct Element {
  std::string name;
  int number = 0;
  std::map<std::string, std::string> child;
  std::vector<std::string> order;
};

// Each body line must be a single tab-indented element whose children lie back to back. A line
// that does not match is reported and skipped, so the result holds only the lines that matched.
std::vector<Element> ReadElements(const std::string& body) {
  std::vector<Element> out;
  std::istringstream in(body);
  std::string line;
  // Group 1 is the opening tag, group 2 the number after "#", group 3 everything between the tags
  // and group 4 the closing tag. Because the pattern is anchored at both ends, an element split
  // over several lines fails here.
  const std::regex head("^\t<([A-Z0-9_]+) rid=\"#([0-9]+)\">(.*)</([A-Z0-9_]+)>$");
  // Child names are lowercase and their text holds no "<", so a child with nested tags does not
  // match and is caught by the position checks below.
  const std::regex child("<([a-z_]+)>([^<]*)</([a-z_]+)>");
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_match(line, m, head)) {
      ADD_FAILURE() << "not an element line: " << line;
      continue;
    }
    Element e;
    e.name = m[1];
    EXPECT_EQ(m[4], e.name);
    e.number = std::stoi(m[2]);
    const std::string children = m[3];
    // used marks where the previous child ended. Each match must begin there, and after the loop
    // used must equal the whole length, so stray text between or after children fails. For
    // example, "<a>1</a><b>2</b>" matches at 0 and 8 and ends at 16, its length.
    std::size_t used = 0;
    for (std::sregex_iterator it(children.begin(), children.end(), child), end; it != end; ++it) {
      EXPECT_EQ((*it)[1], (*it)[3]);
      EXPECT_EQ(static_cast<std::size_t>(it->position()), used) << "children back to back: " << line;
      used = it->position() + it->length();
      e.child[(*it)[1]] = (*it)[2];
      e.order.push_back((*it)[1]);
    }
    EXPECT_EQ(used, children.size()) << line;
    out.push_back(e);
  }
  return out;
}

// Room A (x 0..5, heated, zone "Office & <Lab>") with two equal 1 x 1.2 m windows in its
// south wall and 1 kW of equipment all year; room B (x 5..9) unheated behind a wall with an
// opening. Every element 0.3 m thick, so the rooms have inner shells.
struct TwoRoomProject {
  ZanTotalModel model;
  fixtures::TwoRooms t = fixtures::MakeTwoRoomsWithOpening(&model);
  // Gives every construction except windows one 0.3 m type, gives room B RoomType(2) and the id
  // "Store", and adds two windows to room A's first wall. It also hangs an always-on equipment
  // system on the first zone.
  TwoRoomProject() {
    auto* type = new ConstructionElement(&model);
    type->Id("Brick 300");
    type->thickness = 0.3;
    for (STEPheader* h = model.Inst(); h; h = h->NextHead())
      if (h->IsKindOf(Construction::kType) && h->Type() != Windoor::kType) static_cast<Construction*>(h)->OfType(type);
    t.project.rooms[1].room->HasType(RoomType(2));
    t.project.rooms[1].room->Id("Store");
    fixtures::TopologyBuilder b(&model);
    for (double x : {0.5, 3.0}) {
      // Each opening is 1 m wide (x to x + 1) and 1.2 m high (z 1 to 2.2) in the plane y = 0,
      // placed at x 0.5 and 3.0. The two are therefore equal in size, orientation and slope.
      Face* f = b.Polygon({{x, 0, 1}, {x + 1, 0, 1}, {x + 1, 0, 2.2}, {x, 0, 2.2}});
      b.AddSide(f, nullptr);
      b.AddSide(f, nullptr);
      auto* w = new Windoor(&model);
      w->represented_by = f;
      t.project.rooms[0].wall_elements[0]->includes_segments->Append(w);
    }
    ThermalZone* zone = t.project.zones[0];
    zone->Id("Office & <Lab>");
    // Every hour, day, week and month, together with a 100% profile for hours 1-24, keeps the 1 kW
    // load on all 8760 hours.
    auto* always = new TimeDefinition(&model);
    always->Hour("1-24");
    always->Day("1-7");
    always->Week("1-53");
    always->Month("1-12");
    auto* full = new DayProfile(&model);
    full->Hour("100% 1-24");
    auto* line = new Schedule(&model);
    line->HasTimeDefinition(always);
    line->HasControl(full);
    auto* equipment = new Equipment(&model);
    equipment->heat_load = 1;
    auto* system = new System(&model);
    system->SystemType(EquipSys);
    system->Active(1);
    system->HasComponent(equipment);
    system->HasSchedule()->Append(line);
    zone->HasService()->Append(system);
  }
};

TEST(Tarn10Export, AHeatedRoomBesideAnUnheatedSpace) {
  TwoRoomProject p;
  const std::vector<Element> e = ReadElements(vexo::WriteTarn10Model(&p.model));
  ASSERT_FALSE(e.empty());
  // rid numbers must run 1, 2, 3 and on in file order, with no gap.
  for (std::size_t i = 0; i < e.size(); ++i) EXPECT_EQ(e[i].number, static_cast<int>(i) + 1) << "numbered in order";
  std::vector<std::string> names;
  // Runs of equal names collapse to one entry. A group written in two separate places would
  // therefore show twice and break the expected order.
  for (const Element& x : e)
    if (names.empty() || names.back() != x.name) names.push_back(x.name);
  EXPECT_EQ(names, (std::vector<std::string>{"ENVELOPE", "UNHEATED_SPACE", "OPAQUE_CONST", "SHADING", "TRANSP_CONSTR",
                                              "USAGE_LOAD", "USAGE", "LIGHTING", "BUILDING", "TARN05"}));
  // Returns the first element of that name. A missing one is reported and yields a static empty
  // element, whose child.at calls then throw instead of reading anything.
  const auto find = [&](const std::string& name) -> const Element& {
    for (const Element& x : e)
      if (x.name == name) return x;
    static Element none;
    ADD_FAILURE() << name;
    return none;
  };
  // The store: its six surfaces, the wall toward the office inside and the rest outside; the
  // opening only takes its area off the wall.
  const Element& store = find("UNHEATED_SPACE");
  EXPECT_EQ(store.child.at("id"), "Store");
  EXPECT_EQ(store.child.at("gross_area"), "16") << "the floor's 4 x 4 m";
  EXPECT_EQ(store.child.at("vent"), "0.3");
  // The store is number 7 because its six surfaces take numbers 1 to 6 ahead of it.
  EXPECT_EQ(store.number, 7);
  EXPECT_EQ(store.child.at("has_int_const"), " #6") << "the shared wall, written last of the six";
  EXPECT_EQ(store.child.at("has_ext_const"), " #1 #2 #3 #4 #5");
  // e[5] is element number 6, the shared wall: 4 x 3 = 12 m2 less 2.1 m2 gives 9.9.
  EXPECT_EQ(e[5].child.at("area"), "9.9") << "4 x 3 m less the 1 x 2.1 m opening";

  // The office: floor (0.7, its inner-shell area), ceiling (1), three outside walls folded into
  // one record, and the wall toward the store referring to it.
  std::vector<const Element*> opaque;
  for (const Element& x : e)
    if (x.name == "OPAQUE_CONST") opaque.push_back(&x);
  // FloorArea fills both areas; only the shell value, formatted to two decimals, is expected on
  // the record whose has_b is 0.7.
  double cellFloor = 0, shellFloor = 0;
  p.t.project.rooms[0].room->FloorArea(cellFloor, shellFloor);
  ASSERT_EQ(opaque.size(), 4u);
  // Keyed by has_b, which holds a factor for the floor and ceiling but the reference "#7" for the
  // wall toward the store.
  std::map<std::string, std::string> areaByB;
  for (const Element* o : opaque) areaByB[o->child.at("has_b")] = o->child.at("area");
  EXPECT_EQ(areaByB.at("0.7"), plat::Format("%.2lf", shellFloor));
  EXPECT_EQ(areaByB.at("#7"), "9.90");
  EXPECT_EQ(areaByB.count("1"), 1u);
  for (const Element* o : opaque) EXPECT_EQ(o->child.at("id"), "Brick 300");

  const Element& window = find("TRANSP_CONSTR");
  // One record with no = 2 stands for both windows, and its area is that of a single window, 1 x
  // 1.2 m.
  EXPECT_EQ(window.child.at("no"), "2") << "two equal windows, one record";
  EXPECT_EQ(window.child.at("area"), "1.20");
  EXPECT_EQ(window.child.at("orient"), "180");
  EXPECT_EQ(window.child.at("slope"), "90.0");
  auto* first = static_cast<Windoor*>(p.t.project.rooms[0].wall_elements[0]->includes_segments->First()->value.inst);
  // The expected U-value comes from the first window's own UValue at three decimals, so it follows
  // whatever the model computes.
  EXPECT_EQ(window.child.at("u"), plat::Format("%.3lf", first->UValue())) << "recomputed by the export";
  EXPECT_EQ(window.child.at("has_b"), "1");
  EXPECT_EQ(window.child.at("g"), "0.63");
  EXPECT_EQ(window.child.at("has_shading"), "#" + std::to_string(find("SHADING").number));
  EXPECT_EQ(window.child.at("id"), "Windoor _ 1.2 * 1");

  // 1 kW all 8760 hours over the zone's 20 m2.
  const Element& usage = find("USAGE_LOAD");
  // The zone name is XML-escaped: "&" is written "&amp;", and "<" and ">" are written "&lt;" and
  // "&gt;".
  EXPECT_EQ(usage.child.at("id"), "S_Office &amp; &lt;Lab&gt;");
  EXPECT_EQ(usage.child.at("area"), "20.00");
  // 1 kW over the zone's 20 m2 is 50 W/m2, written with three decimals; with no persons, ppers is
  // zero.
  EXPECT_EQ(usage.child.at("papp"), "50.000");
  EXPECT_EQ(usage.child.at("ppers"), "0.000");
  EXPECT_EQ(find("USAGE").child.at("has_usage_load"), " #" + std::to_string(usage.number));
  const Element& building = find("BUILDING");
  // ae counts only the heated office's 20 m2.
  EXPECT_EQ(building.child.at("ae"), "20") << "the office's floor; the store's is not heated";
  EXPECT_EQ(building.child.at("has_unheated_space"), " #7");
  EXPECT_EQ(building.child.at("has_ventilation"), "");
  EXPECT_EQ(building.order.front(), "id");
  EXPECT_EQ(find("TARN05").child.at("has_building"), "#" + std::to_string(building.number));
}

// After checking the header and root, this test walks Tarn10Program through five set-ups: nothing
// configured, a folder without the program, a file that is not executable, an executable one, and
// a relative folder. Only the executable one gives a path. The key is deleted at the start and at
// the end so that runs do not affect each other.
TEST(Tarn10Export, TheFileAndTheProgramOnlyWhenConfigured) {
  TwoRoomProject p;
  const std::string file = vexo::Tarn10File(&p.model, "/data/a--b.xml", "7.03.2024 14.05");
  // The header writes "a--b" as "a-_b", since "--" may not appear inside an XML comment.
  EXPECT_EQ(file.rfind("<?xml version=\"1.0\" encoding=\"windows-1252\" ?>\n"
                       "<!-- FILE_DESCRIPTION(('TARN10 model', 'Koda.dll version 6, 5, 5, 26','Kva','')); -->\n"
                       "<!-- FILE_NAME('/data/a-_b.xml','7.03.2024 14.05'); -->\n<TARN05>\n\t<ENVELOPE rid=\"#1\">",
                       0),
            0u);
  // The file ends with the closing root tag and a newline, which together are the ten characters
  // compared.
  EXPECT_EQ(file.substr(file.size() - 10), "</TARN05>\n");
  ZanTotalModel empty;
  EXPECT_EQ(vexo::WriteTarn10Model(&empty), "") << "no building: an empty root";

  const plat::SettingsKey key(plat::HKEY_LOCAL_MACHINE, "Software\\Kelvara\\Tarn06");
  key.Delete();
  EXPECT_EQ(vexo::Tarn10Program(), "") << "nothing configured";
  const auto dir = plat::testing::TestFolder("vexo-tarn10", "program");
  key.WriteString("stylesheet", dir.string() + "/");
  EXPECT_EQ(vexo::Tarn10Program(), "") << "no such program";
  const auto program = dir / vexo::kTarn10ProgramName;
  plat::ReplaceFileContents(program, "#!/bin/sh\n");
  EXPECT_EQ(vexo::Tarn10Program(), "") << "not executable";
  // Sets the permissions to read, write and execute for the owner only, which is enough for the
  // program to be accepted.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  EXPECT_EQ(vexo::Tarn10Program(), program.string());
  key.WriteString("stylesheet", "relative/");
  EXPECT_EQ(vexo::Tarn10Program(), "");
  key.Delete();
}

TEST(Tarn10Export, TheExampleOfficeWritesEveryZone) {
  exptest::Example ex("tarn10");
  ASSERT_TRUE(ex.imported);
  const std::vector<Element> e = ReadElements(vexo::WriteTarn10Model(&ex.model));
  int zones = 0, usage = 0, opaque = 0, transparent = 0;
  // Counts the zones by walking the building's zone list to its end.
  for (STEPlist* l = ex.model.CurBuilding()->HasThermalZones()->First(); l; l = l->next) ++zones;
  for (const Element& x : e) {
    usage += x.name == "USAGE_LOAD";
    opaque += x.name == "OPAQUE_CONST";
    transparent += x.name == "TRANSP_CONSTR";
  }
  EXPECT_GT(opaque, 2);
  EXPECT_GT(transparent, 0);
  // Each zone gives at most one usage load, and the root record comes last.
  EXPECT_LE(usage, zones);
  ASSERT_FALSE(e.empty());
  EXPECT_EQ(e.back().name, "TARN05");
}

}  // namespace

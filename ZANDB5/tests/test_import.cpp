/*
 * Tests how the database import fills a model's building elements, finishes and PV material from
 * the standard database or from edited copies of it. Project builds a one-room model with
 * placeholder elements that carry only an sfb code. Host records every ImportHost callback so each
 * test can compare the exact messages. Summary and ExpectNoStaleReference inspect the model after
 * an import, and the last test covers how FindDatabase and ResolveRecordedPath settle on a
 * database path. Each test registers its model with CurrentModel and clears it with
 * CurrentModel(nullptr) at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "platform/text.h"
#include "test_support.h"
#include "zandb5/import.h"
#include "zanmdl/entities.h"

using namespace zandb_test;

namespace {

// The box room with a window: brick walls, slab, flat roof, a low-e window, plaster and
// brick finishes, a PV array, and one element from the project file with a stale layer.
struct Project {
  // Owns every instance the fixture creates; the constructor makes it the current model before
  // anything is added.
  ZanTotalModel model;
  fixtures::WallWithWindow w;
  ConstructionElement* wallType = nullptr;
  CompletionElement* windowType = nullptr;
  PvArray* pv = nullptr;
  std::vector<Finish*> finishes;

  // The default code has a row in the standard database; passing a code without one, such as
  // "99.01.01", leaves the walls' element undefined after import.
  explicit Project(const char* wallSfb = "21.10.01") {
    CurrentModel(&model);
    w = fixtures::MakeWallWithWindow(&model);
    wallType = Element<ConstructionElement>(wallSfb);
    auto* slab = Element<ConstructionElement>("23.10.01");
    auto* roof = Element<ConstructionElement>("27.20.01");
    windowType = Element<CompletionElement>("31.10.02");
    // What a project file brings along: a layer and a material the import replaces.
    auto* oldMat = new ConstructionMaterial(&model);
    oldMat->Sfb("g20");
    oldMat->Lambda(99);
    auto* oldLayer = new Layer(&model);
    oldLayer->MadeOf(oldMat);
    oldLayer->Thickness(1);
    // The layer is linked both ways, through PartOf and through the element's ComposedOf list, so
    // the import must drop it from the list; the first test then expects exactly four layers.
    oldLayer->PartOf(wallType);
    wallType->ComposedOf()->Append(oldLayer);
    fixtures::RoomParts& r = w.project.rooms[0];
    for (Construction* c : r.wall_elements) {
      c->OfType(wallType);
      // finishes is filled in call order (303, then 301 for each wall), so finishes[0] has
      // material 303 and finishes[1] has material 301.
      AddFinish(c, 0.13, "303");
      AddFinish(c, 0.04, "301");
    }
    r.floor_element->OfType(slab);
    r.ceiling_element->OfType(roof);
    w.window->OfType(windowType);
    pv = new PvArray(&model);
    auto* pvMat = new PvMaterial(&model);
    pvMat->Sfb("901");
    pv->MadeOf(pvMat);
    // Not kept in a member; tests that need it look it up by type in the model.
    auto* project = new ZanProject(&model);
    (void)project;
  }
  // Creates an element that has only its sfb code; the import is expected to fill in the rest from
  // the row with that code.
  template <class T>
  T* Element(const char* sfb) {
    auto* e = new T(&model);
    e->Sfb(sfb);
    return e;
  }
  void AddFinish(Construction* c, double r, const char* sfb) {
    auto* f = new Finish(&model);
    f->R(r);
    auto* m = new FinishMaterial(&model);
    m->Sfb(sfb);
    f->MadeOf(m);
    c->HasFinish()->Append(f);
    finishes.push_back(f);
  }
};

// What an import leaves in the model, to compare two imports.
std::string Summary(STEPmodel& m) {
  // Counts per type come first, ordered by type number; then per-instance values in instance
  // order, printed to nine decimals, so two imports match only if they create the same instances
  // with the same values.
  std::string s;
  std::map<int, int> counts;
  for (STEPheader* h = m.Inst(); h; h = h->NextHead()) ++counts[h->Type()];
  for (auto [type, n] : counts) plat::AppendFormat(s, "%d:%d ", type, n);
  for (STEPheader* h = m.Inst(); h; h = h->NextHead()) {
    if (auto* c = dynamic_cast<Construction*>(h)) plat::AppendFormat(s, "\nU %.9f", c->UValue());
    if (auto* e = dynamic_cast<BuildingElement*>(h)) {
      plat::AppendFormat(s, "\n%s R %.9f:", e->Sfb().c_str(), e->Resistance());
      for (STEPlist* n = e->ComposedOf()->First(); n; n = n->next) {
        // Assumes every member of a ComposedOf list is a Layer.
        auto* l = static_cast<Layer*>(n->value.inst);
        // A layer without a material prints "-".
        plat::AppendFormat(s, " %s/%s", l->Id(), l->MadeOf() ? l->MadeOf()->Sfb().c_str() : "-");
      }
    }
    if (auto* p = dynamic_cast<PvArray*>(h)) plat::AppendFormat(s, "\npv %g", p->MadeOf()->Efficiency());
  }
  return s;
}

// Every reference the import touches points at an instance of the model.
void ExpectNoStaleReference(STEPmodel& m) {
  // Collects the model's instances; in() accepts null as well as any member, so unset references
  // pass and only references to instances outside the model fail.
  std::set<STEPheader*> all;
  for (STEPheader* h = m.Inst(); h; h = h->NextHead()) all.insert(h);
  auto in = [&](STEPheader* h) { return !h || all.count(h) > 0; };
  // A null aggregate counts as empty.
  auto list = [&](STEPaggr* a) {
    for (STEPlist* n = a ? a->First() : nullptr; n; n = n->next) EXPECT_TRUE(in(n->value.inst));
  };
  for (STEPheader* h : all) {
    if (auto* l = dynamic_cast<Layer*>(h)) {
      EXPECT_TRUE(in(l->MadeOf()) && in(l->PartOf()));
    }
    if (auto* e = dynamic_cast<BuildingElement*>(h)) list(e->ComposedOf());
    if (auto* c = dynamic_cast<Construction*>(h)) {
      EXPECT_TRUE(in(c->OfType()) && in(c->OfMoistType()));
    }
    if (auto* c = dynamic_cast<ConstructionMaterial*>(h)) {
      EXPECT_TRUE(in(c->HasPcm()));
    }
    if (auto* mm = dynamic_cast<MoistureMaterial*>(h)) {
      list(mm->SorptionCurve());
      list(mm->DesorptionCurve());
      list(mm->DeltaRhCurve());
      list(mm->DeltaXCurve());
    }
    if (auto* p = dynamic_cast<PcmMaterial*>(h)) {
      list(p->LambdaCurve());
      list(p->MeltCurve());
      list(p->SolidCurve());
    }
    if (auto* p = dynamic_cast<PvArray*>(h)) {
      EXPECT_TRUE(in(p->MadeOf()));
    }
    if (auto* f = dynamic_cast<Finish*>(h)) {
      EXPECT_TRUE(in(f->MadeOf()));
    }
  }
}

// Captures what the import reports: status and pending texts, list lines and beeps, each in call
// order.
struct Host {
  std::vector<std::string> status, pending, lines;
  int beeps = 0;
  zandb::ImportHost host;
  Host() {
    host.showCommand = zandb::kShowMinimized;
    host.status = [this](const std::string& t) { status.push_back(t); };
    host.pending = [this](const std::string& t) { pending.push_back(t); };
    // With the model-list window present, messages go to listLine; the NoDatabase test sets this
    // to false to send them to the status bar.
    host.simulationList = [] { return true; };
    host.listLine = [this](STEPheader* o, const char* section, const char* text) {
      // Stored as "section|text|obj", with "obj" only when an object is passed; "Undefined||obj"
      // is an Undefined entry with empty text for an object.
      lines.push_back(std::string(section) + "|" + text + "|" + (o ? "obj" : ""));
    };
    host.beep = [this](unsigned) { ++beeps; };
  }
};

TEST(Import, CompletesTheModelAndRepeatsExactly) {
  Project p;
  ZanDB db;
  std::string path = StandardDatabase();
  Host h;
  // The return value is the number of problems: 0 here, 2 for two undefined elements, 1 when no
  // database opens.
  ASSERT_EQ(zandb::ImportDatabaseElements(&p.model, db, path, h.host), 0);
  EXPECT_EQ(h.status, (std::vector<std::string>{"Opening Stova...", "Importing BuildingElements...",
                                                "Importing Finishes..."}));
  EXPECT_TRUE(h.lines.empty());
  EXPECT_EQ(db.Window()->ShowState(), zandb::kShowMinimized);

  // The stale layer went; the wall has the database's four layers and its U-value.
  ASSERT_EQ(p.wallType->ComposedOf()->GetMemberCount(), 4);
  // Sum of thickness/lambda over the four layers: 0.1214 + 2.7027 + 0.625 + 0.0302 ≈ 3.4794; the
  // U-value below adds 0.17 to it, giving 1/3.6494 ≈ 0.274.
  const double rWall = 0.102 / 0.84 + 0.1 / 0.037 + 0.1 / 0.16 + 0.013 / 0.43;
  EXPECT_NEAR(p.wallType->Resistance(), rWall, 1e-9);
  for (Construction* c : p.w.project.rooms[0].wall_elements) EXPECT_NEAR(c->UValue(), 1 / (rWall + 0.17), 1e-9);
  // ≈ 0.0348 + 6.4 + 0.0004 + 0.1 + 0.0233 = 6.5585; the 0.16/0.025 layer accounts for almost all
  // of it.
  const double rRoof = 0.008 / 0.23 + 0.16 / 0.025 + 0.0002 / 0.5 + 0.2 / 2.0 + 0.01 / 0.43;
  EXPECT_NEAR(p.w.project.rooms[0].ceiling_element->OfType()->Resistance(), rRoof, 1e-9);
  // The window: low-e glazing in a PVC frame, between the two.
  EXPECT_DOUBLE_EQ(p.windowType->glazing_u, 1.1);
  EXPECT_DOUBLE_EQ(p.windowType->frame_u, 1.3);
  // Only bounds: the window's U-value combines glazing and frame.
  EXPECT_GT(p.w.window->UValue(), 1.1);
  EXPECT_LT(p.w.window->UValue(), 1.6);
  // Finishes filled in place, the PV array's material replaced.
  EXPECT_DOUBLE_EQ(p.finishes[0]->MadeOf()->Emissivity(), 0.91);
  EXPECT_DOUBLE_EQ(p.finishes[1]->MadeOf()->SolarAbsorptance(), 0.65);
  EXPECT_DOUBLE_EQ(p.pv->MadeOf()->Efficiency(), 18);
  ExpectNoStaleReference(p.model);

  // A second import into the same model must produce the same summary, so the import neither
  // duplicates instances nor changes values on a repeat.
  const std::string first = Summary(p.model);
  CZanDBDlg* window = db.Window();
  ASSERT_EQ(zandb::ImportDatabaseElements(&p.model, db, path, h.host), 0);
  EXPECT_EQ(db.Window(), window);  // same file: the window stays
  EXPECT_EQ(Summary(p.model), first);
  ExpectNoStaleReference(p.model);
  CurrentModel(nullptr);
}

TEST(Import, UndefinedElementsAndMoisture) {
  Project p("99.01.01");  // the walls' element is not in the database
  auto* spare = p.Element<ConstructionElement>("88.01.01");
  p.model.FindFirst(ZanProject::kType);
  auto* defaults = new Defaults(&p.model);
  defaults->ExtConstruction(spare);  // kept although no construction uses it
  auto* unused = p.Element<ConstructionElement>("21.10.03");  // nothing uses it: removed
  (void)unused;
  ZanDB db;
  std::string path = StandardDatabase();
  Host h;
  // Two problems: the walls' 99.01.01 and the spare 88.01.01, which survives because Defaults
  // refers to it.
  EXPECT_EQ(zandb::ImportDatabaseElements(&p.model, db, path, h.host), 2);
  EXPECT_EQ(h.lines, (std::vector<std::string>{"Undefined||obj", "Undefined||obj"}));
  // With moisture data every element is filled with moisture layers.
  EXPECT_EQ(p.w.project.rooms[0].floor_element->OfType()->GetAspect(), BuildingElement::MoistureLayers);
  int elements = 0;
  for (STEPheader* x = p.model.Inst(); x; x = x->NextHead()) elements += dynamic_cast<BuildingElement*>(x) != nullptr;
  EXPECT_EQ(elements, 5);
  // The short overload, with no host and the window hidden, gives false while elements stay
  // undefined; for the fully defined project q below it gives true.
  EXPECT_FALSE(zandb::ImportDatabaseElements(&p.model, db, path, 0, zandb::kHide));
  ExpectNoStaleReference(p.model);

  // Without moisture tables the thermal layers are used.
  TempDir dir;
  // The copy lacks the moist_material table, so no element can receive moisture layers.
  std::string dry = dir.CopyWithout("dry.zandb", {"moist_material"});
  Project q;
  EXPECT_TRUE(zandb::ImportDatabaseElements(&q.model, db, dry, 0, zandb::kHide));
  EXPECT_STREQ(db.FileName(), dry.c_str());  // another path: the window was opened anew
  EXPECT_EQ(q.wallType->GetAspect(), BuildingElement::ThermalLayers);
  CurrentModel(nullptr);
}

// An undefined element is told by the rows it lacks; a run without moisture needs no
// moisture rows.
TEST(Import, UndefinedElementsNameTheMissingRow) {
  const std::string wall = "Building element 21.10.01 'Cavity wall, brick, mineral wool, aerated block'";
  // Each case applies its SQL to a fresh copy of the standard database and expects exactly the
  // listed problems, in order.
  struct Case {
    const char* name;
    const char* wallSfb;
    const char* sql;  // on a copy of the standard database
    bool moisture;
    std::vector<std::string> problems;
  };
  // The first two cases delete the same row; only the run with moisture needs it, so the first
  // expects no problem.
  const Case cases[] = {
      {"MoistureRowMissingWithoutMoisture", "21.10.01", "DELETE FROM \"moist_material\" WHERE \"made_of\" = 'g20'",
       false, {}},
      {"MoistureRowMissing", "21.10.01", "DELETE FROM \"moist_material\" WHERE \"made_of\" = 'g20'", true,
       {wall + ", layer 4: no row in [moist_material] for 'g20' (Brickwork, outer leaf); moisture in the "
               "constructions needs one for every layer's material"}},
      {"MaterialMissing", "21.10.01", "DELETE FROM \"material\" WHERE \"sfb\" = 'f40'", false,
       {wall + ", layer 2: no row in [material] for 'f40'"}},
      {"ElementMissing", "99.01.01", "", true, {"Building element 99.01.01: no row in [building_element]"}},
      {"NoLayers", "21.10.01", "DELETE FROM \"layer\" WHERE \"part_of\" = '21.10.01'", false,
       {wall + ": no rows in [layer]"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    Project p(c.wallSfb);
    ZanDB db;
    std::string path = dir.CopyWith(std::string(c.name) + ".zandb", c.sql);
    zandb::ImportHost host;
    host.runner = true;
    // Selects the aspect each element gets: MoistureLayers when true, ThermalLayers when false.
    host.moistureLayers = c.moisture;
    const zandb::ImportResult r = zandb::ImportDatabase(&p.model, db, path, host);
    EXPECT_TRUE(r.opened) << c.name;
    // Each case has at most one problem, and the undefined count equals the problem count.
    EXPECT_EQ(r.undefined, static_cast<int>(c.problems.size())) << c.name;
    EXPECT_EQ(r.problems, c.problems) << c.name;
    // The floor slab is defined in every case, so its aspect shows the choice even where the walls
    // fail.
    EXPECT_EQ(p.w.project.rooms[0].floor_element->OfType()->GetAspect(),
              c.moisture ? BuildingElement::MoistureLayers : BuildingElement::ThermalLayers)
        << c.name;
  }
  CurrentModel(nullptr);
}

TEST(Import, NoDatabase) {
  Project p;
  TempDir dir;
  // A file that exists but is not a database, so the open itself fails.
  const std::string notDb = (dir.path / "broken.zandb").string();
  { std::ofstream(notDb) << "not a database at all"; }
  struct Case {
    std::string path;
    bool documentHasPath;
    const char* message;
    const char* line;
  };
  // Per case: the path tried, whether the document has a path, the message expected, and the
  // single list line expected.
  const Case cases[] = {
      {"", false, "No building components database selected - use File | Data Base... | Change to select one",
       "Stova|No Data Base Selected|"},
      {notDb, true, "Can't Open Stova!", "Stova|Can't Open Data Base|"},
  };
  for (const Case& c : cases) {
    CapturedMessages msgs;
    ZanDB db;
    Host h;
    h.host.documentHasPath = c.documentHasPath;
    int checked = 0;
    // Counts calls to the document's database check; neither case reaches it.
    h.host.checkDatabase = [&](std::string&) { ++checked; };
    std::string path = c.path;
    // Layer count taken before the import, to confirm that a failed import leaves the model as it
    // was.
    const size_t before = p.wallType->ComposedOf()->GetMemberCount();
    EXPECT_EQ(zandb::ImportDatabaseElements(&p.model, db, path, h.host), 1);
    EXPECT_EQ(h.lines, std::vector<std::string>{c.line});
    EXPECT_EQ(h.beeps, 1);
    EXPECT_EQ(checked, 0);  // the file exists, or the project has no path to check against
    // pending receives the message only when the document has a path; otherwise it receives an
    // empty string.
    EXPECT_EQ(h.pending.back(), c.documentHasPath ? c.message : "");
    EXPECT_EQ(static_cast<size_t>(p.wallType->ComposedOf()->GetMemberCount()), before);  // model untouched
    // Without the model-list window the message goes to the status bar.
    h.host.simulationList = [] { return false; };
    EXPECT_EQ(zandb::ImportDatabaseElements(&p.model, db, path, h.host), 1);
    EXPECT_EQ(h.status.back(), c.message);
    EXPECT_FALSE(zandb::ImportDatabaseElements(&p.model, db, c.path, 0, zandb::kHide));
  }
  // A project with a path but no database file: the document's check may choose one.
  ZanDB db;
  Host h;
  h.host.documentHasPath = true;
  // The check may rewrite the caller's path; the import then opens the chosen file, succeeds, and
  // the caller's string holds the new path.
  h.host.checkDatabase = [](std::string& path) { path = StandardDatabase(); };
  std::string path = (dir.path / "gone.zandb").string();
  EXPECT_EQ(zandb::ImportDatabaseElements(&p.model, db, path, h.host), 0);
  EXPECT_EQ(path, StandardDatabase());
  CurrentModel(nullptr);
}

TEST(Import, FindDatabaseAndRecordedPaths) {
  TempDir dir;
  // The model file is never created; only its folder is used to look for a database beside it.
  fs::create_directories(dir.path / "project");
  const std::string model = (dir.path / "project" / "house.vexoxml").string();
  const std::string nextTo = dir.CopyWithout("project/Stova.zandb");
  const std::string option = dir.CopyWithout("option.zandb");
  struct Case {
    std::string recorded, option;
    bool found;
    std::string settled, line;
  };
  // The recorded file is used silently when it exists. Otherwise, a Stova.zandb beside the model
  // is used and a line reports it. An existing option wins silently, and a missing option fails
  // with the recorded path unchanged. No path at all fails without a line.
  const Case cases[] = {
      {nextTo, "", true, nextTo, ""},
      {"C:\\Data\\Stova.zandb", "", true, nextTo,
       "Database recorded in the model was not found at 'C:\\Data\\Stova.zandb'; using '" + nextTo +
           "' found next to the model file instead"},
      {"/nowhere/Other.zandb", option, true, option, ""},
      {"/nowhere/Other.zandb", "/nowhere/x.zandb", false, "/nowhere/Other.zandb", "--database '/nowhere/x.zandb' not found"},
      {"", "", false, "", ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    // FindDatabase leaves its result in s.database and reports through the callback.
    zandb::DatabaseSearch s{c.recorded, model, c.option, [&](const std::string& l) { lines.push_back(l); }};
    EXPECT_EQ(zandb::FindDatabase(s), c.found) << c.recorded;
    EXPECT_EQ(s.database, c.settled);
    EXPECT_EQ(lines.empty() ? "" : lines[0], c.line);
  }

  struct Resolve {
    std::string recorded, modelFile, expected;
  };
  const std::string folder = plat::TextFromPath(dir.path / "project");
  // Relative paths resolve against the model's folder, with backslashes and ".." handled. Windows
  // and POSIX absolute paths stay as they are. A missing model file or an empty recorded path
  // leaves the text unchanged.
  const Resolve resolve[] = {
      {"Stova.zandb", model, folder + "/Stova.zandb"},
      {"..\\db\\Stova.zandb", model, plat::TextFromPath(dir.path / "db" / "Stova.zandb")},
      {"C:\\Data\\Stova.zandb", model, "C:\\Data\\Stova.zandb"},
      {"/abs/Stova.zandb", model, "/abs/Stova.zandb"},
      {"Stova.zandb", "", "Stova.zandb"},
      {"", model, ""},
  };
  for (const Resolve& r : resolve) EXPECT_EQ(zandb::ResolveRecordedPath(r.recorded, r.modelFile), r.expected) << r.recorded;
}

}  // namespace

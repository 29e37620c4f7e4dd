// Edits of the components database: what each writes, and that a failed or interrupted edit
// leaves the file as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_support.h"
#include "zandb5/edit.h"

using namespace zandb;
using zandb_test::TempDir;

namespace {

// Every row of a table as one text, to compare a file before and after.
std::string Dump(const std::string& path, const char* table) {
  plat::db::Database db;
  db.Open(path);
  plat::db::Statement st(db, std::string("SELECT * FROM ") + plat::db::QuoteIdentifier(table) + " ORDER BY rowid");
  std::string out;
  while (st.Step() == plat::db::Statement::Result::Row) {
    for (int c = 0; c < st.ColumnCount(); ++c) out += st.GetText(c) + "|";
    out += "\n";
  }
  return out;
}

std::string DumpAll(const std::string& path) {
  std::string out;
  for (const char* t : {"building_element", "layer", "material_amount", "material", "construction_material",
                        "moist_material", "moist_absorp", "moist_desorp", "glazing_material", "glazing_material_ex",
                        "glazing_material_st", "pcm_melt"})
    out += std::string(t) + ":\n" + Dump(path, t);
  return out;
}

int Count(const std::string& path, const std::string& sql) {
  plat::db::Database db;
  db.Open(path);
  plat::db::Statement st(db, sql);
  return st.Step() == plat::db::Statement::Result::Row ? st.GetInt(0) : -1;
}

}  // namespace

TEST(Edit, CopyElementWritesLayersInOrderAndRefusesAUsedSfb) {
  TempDir dir;
  const std::string path = dir.CopyWith("copy.zandb", "");
  CZanDB db;
  ASSERT_TRUE(db.Open(path));
  std::string error;
  ASSERT_TRUE(CopyElement(db, "21.10.01", "21.99.01", true, true, &error)) << error;
  EXPECT_EQ(Count(path, "SELECT count(*) FROM layer WHERE part_of='21.99.01'"),
            Count(path, "SELECT count(*) FROM layer WHERE part_of='21.10.01'"));
  EXPECT_EQ(Dump(path, "layer").find("21.99.01") != std::string::npos, true);
  // The copy's layers carry the same materials in the same order.
  auto layers = [&](const char* sfb) {
    plat::db::Database d;
    d.Open(path);
    plat::db::Statement st(d, "SELECT made_of FROM layer WHERE part_of=? ORDER BY \"order\"");
    st.Bind(1, std::string_view(sfb));
    std::string s;
    while (st.Step() == plat::db::Statement::Result::Row) s += st.GetText(0) + ",";
    return s;
  };
  EXPECT_EQ(layers("21.99.01"), layers("21.10.01"));
  EXPECT_FALSE(layers("21.99.01").empty());

  const std::string before = DumpAll(path);
  error.clear();
  EXPECT_FALSE(CopyElement(db, "21.10.02", "21.99.01", true, true, &error));
  EXPECT_EQ(error, "Sfb number is already used");
  EXPECT_EQ(DumpAll(path), before);
}

TEST(Edit, EditedMaterialAddsChangesAndDeletesAspectRows) {
  TempDir dir;
  const std::string path = dir.CopyWith("aspects.zandb", "");
  CZanDB db;
  ASSERT_TRUE(db.Open(path));
  MaterialEdit edit;
  ASSERT_TRUE(db.m_MaterialSet.Select("E10", false));  // the first character compares without case
  edit.material.Load(db.m_MaterialSet);
  edit.LoadAspects(db, true);
  ASSERT_TRUE(edit.thermal.shown && edit.thermal.exists);
  ASSERT_TRUE(edit.moisture.exists);
  const MaterialEdit loaded = edit;
  edit.thermal.row = {};                 // cleared: the row goes
  edit.moisture.row.lambda = 9.5;        // changed
  edit.environment.row.co2 = 0;          // an empty new row writes nothing
  edit.material.name = "Granite, edited";
  std::string error;
  ASSERT_TRUE(WriteEditedMaterial(db, loaded, edit, &error)) << error;
  EXPECT_EQ(Count(path, "SELECT count(*) FROM construction_material WHERE made_of='e10'"), 0);
  EXPECT_EQ(Count(path, "SELECT count(*) FROM moist_material WHERE made_of='e10' AND lambda=9.5"), 1);
  EXPECT_EQ(Count(path, "SELECT count(*) FROM material WHERE sfb='e10' AND name='Granite, edited'"), 1);
}

// Two programs on one file. B changes a row after A read it: A's edit of that row is refused
// with a message and B's change stays; A's edits of rows B did not touch are stored, and only
// the fields A changed.
TEST(Edit, AnotherProgramsChangeIsKeptAndTheEditorIsTold) {
  TempDir dir;
  const std::string path = dir.CopyWith("two.zandb", "");
  CZanDB a, b;
  ASSERT_TRUE(a.Open(path));
  ASSERT_TRUE(b.Open(path));
  auto read = [](CZanDB& db, const char* sfb) {
    MaterialEdit e;
    EXPECT_TRUE(db.m_MaterialSet.Select(sfb, false));
    e.material.Load(db.m_MaterialSet);
    e.LoadAspects(db, true);
    return e;
  };
  const MaterialEdit loaded = read(a, "m11");  // A opens the editor on glass wool
  MaterialEdit other = read(b, "m11");
  const MaterialEdit otherLoaded = other;
  other.material.density = 25;  // B: density 25, OK
  std::string error;
  ASSERT_TRUE(WriteEditedMaterial(b, otherLoaded, other, &error)) << error;

  MaterialEdit mine = loaded;
  mine.material.name = "Glass wool, renamed";  // A: the name only, OK
  const std::string before = DumpAll(path);
  EXPECT_FALSE(WriteEditedMaterial(a, loaded, mine, &error));
  // The message gives what the file now holds: B's density beside the row's other fields.
  EXPECT_EQ(error, "Another program changed material 'm11' since this editor read it: nothing of this edit was "
                   "stored. The file now holds: unit 'm3', density 25, name 'Glass wool roll'.\n"
                   "OK stores this sheet's values over that change; Cancel keeps it.");
  EXPECT_EQ(DumpAll(path), before);
  EXPECT_EQ(Count(path, "SELECT count(*) FROM material WHERE sfb='m11' AND density=25 AND name='Glass wool roll'"), 1);

  // A's change of the thermal row alone, which B left as it was, is stored beside B's density.
  mine = loaded;
  mine.thermal.row.lambda = 0.035;
  error.clear();
  ASSERT_TRUE(WriteEditedMaterial(a, loaded, mine, &error)) << error;
  EXPECT_EQ(Count(path, "SELECT count(*) FROM material WHERE sfb='m11' AND density=25"), 1);
  EXPECT_EQ(Count(path, "SELECT count(*) FROM construction_material WHERE made_of='m11' AND lambda=0.035 AND cp=1030"), 1);

  // A name of 300 characters is stored whole.
  MaterialEdit longName = read(a, "m12");
  const MaterialEdit longLoaded = longName;
  longName.material.name = std::string(300, 'n');
  ASSERT_TRUE(WriteEditedMaterial(a, longLoaded, longName, &error)) << error;
  EXPECT_EQ(Count(path, "SELECT length(name) FROM material WHERE sfb='m12'"), 300);
}

// The layers of an element are found by the element's key when written: a layer another
// program deleted (its row id taken by another element's new layer) is neither rewritten as
// this element's nor counted as written.
TEST(Edit, LayersAnotherProgramChangedAreNotOverwritten) {
  TempDir dir;
  const std::string path = dir.CopyWith("layers.zandb", "");
  CZanDB a, b;
  ASSERT_TRUE(a.Open(path));
  ASSERT_TRUE(b.Open(path));
  ElementRow element;
  ASSERT_TRUE(a.m_BuildElemSet.FindSfb("21.10.01"));
  element.Load(a.m_BuildElemSet);
  ElementRows loaded;
  ASSERT_TRUE(loaded.Load(a, "21.10.01"));
  ASSERT_EQ(loaded.layers.size(), 4u);
  EXPECT_EQ(loaded.layers[2].madeOf, "m10");

  // B deletes the wool layer; its row id goes to a new layer of 21.10.02.
  plat::db::Database& other = b.Connection();
  plat::db::Statement id(other, "SELECT rowid FROM layer WHERE part_of='21.10.01' AND made_of='m10'");
  ASSERT_EQ(id.Step(), plat::db::Statement::Result::Row);
  const std::string rowid = std::to_string(id.GetInt64(0));
  id.Reset();
  ASSERT_TRUE(other.Exec(("DELETE FROM layer WHERE rowid=" + rowid + "; INSERT INTO layer (rowid, part_of, made_of, "
                          "resistance, thickness, \"order\") VALUES (" + rowid + ", '21.10.02', 'n70', 0, 0.05, 9)")
                             .c_str()));
  const std::string before = DumpAll(path);

  ElementRows mine = loaded;
  mine.layers[2].thickness = 0.2;  // A thickens the wool
  std::string error;
  EXPECT_FALSE(WriteEditedElement(a, element, element, loaded, mine, &error));
  // The layers the file now holds: the standard wall without its wool (m10, 0.1 m).
  EXPECT_EQ(error, "Another program changed the layers of building element '21.10.01' since this editor read it: "
                   "nothing of this edit was stored. The file now holds: layers (material thickness resistance) "
                   "f71 0.013 0, f40 0.1 0, g20 0.102 0.\nOK stores this sheet's values over that change; Cancel "
                   "keeps it.");
  EXPECT_EQ(DumpAll(path), before);

  // Read again, A's edit goes to the element's own rows only.
  ASSERT_TRUE(loaded.Load(a, "21.10.01"));
  ASSERT_EQ(loaded.layers.size(), 3u);
  mine = loaded;
  mine.layers[1].thickness = 0.15;
  error.clear();
  ASSERT_TRUE(WriteEditedElement(a, element, element, loaded, mine, &error)) << error;
  EXPECT_EQ(Count(path, "SELECT count(*) FROM layer WHERE rowid=" + rowid + " AND part_of='21.10.02' AND made_of='n70'"), 1);
  EXPECT_EQ(Count(path, "SELECT count(*) FROM layer WHERE part_of='21.10.01' AND made_of='f40' AND thickness=0.15"), 1);
  EXPECT_EQ(Count(path, "SELECT count(*) FROM layer WHERE part_of='21.10.01'"), 3);
}

TEST(Edit, CopiedMaterialTakesItsMoistureCurvesAndAFinishNoSurfaceResistance) {
  TempDir dir;
  const std::string path = dir.CopyWith("newmat.zandb", "UPDATE finish_material SET surface_resist=0.3;");
  CZanDB db;
  ASSERT_TRUE(db.Open(path));
  MaterialEdit edit;
  ASSERT_TRUE(db.m_MaterialSet.Select("e10", false));
  edit.material.Load(db.m_MaterialSet);
  edit.LoadAspects(db, false);
  edit.material.sfb = "e19";
  std::string error;
  ASSERT_TRUE(WriteNewMaterial(db, edit, true, "e10", &error)) << error;
  for (const char* t : {"moist_absorp", "moist_desorp", "moist_delta_rh", "moist_delta_x"})
    EXPECT_EQ(Count(path, std::string("SELECT count(*) FROM ") + t + " WHERE part_of='e19'"),
              Count(path, std::string("SELECT count(*) FROM ") + t + " WHERE part_of='e10'"))
        << t;
  // A used SfB (in any case) is refused and writes nothing.
  const std::string before = DumpAll(path);
  edit.material.sfb = "E19";
  EXPECT_FALSE(WriteNewMaterial(db, edit, true, "e10", &error));
  EXPECT_EQ(DumpAll(path), before);

  MaterialEdit finish;
  finish.material.sfb = "199";
  finish.finish.row.emissivity = 0.9;
  ASSERT_TRUE(WriteNewMaterial(db, finish, false, "", &error)) << error;
  EXPECT_EQ(Count(path, "SELECT count(*) FROM finish_material WHERE made_of='199' AND surface_resist=0"), 1);
}

TEST(Edit, DeletingAMaterialLeavesNoRowsForALaterMaterialOfTheSameSfb) {
  TempDir dir;
  const std::string path = dir.CopyWith("del.zandb", "");
  CZanDB db;
  ASSERT_TRUE(db.Open(path));
  std::string error;
  ASSERT_GT(Count(path, "SELECT count(*) FROM pcm_melt WHERE part_of='f72'"), 0);
  ASSERT_TRUE(DeleteMaterial(db, "F72", &error)) << error;
  for (const char* t : {"pcm_melt", "pcm_solid", "pcm_lambda"})
    EXPECT_EQ(Count(path, std::string("SELECT count(*) FROM ") + t + " WHERE part_of='f72'"), 0) << t;
  EXPECT_EQ(Count(path, "SELECT count(*) FROM material WHERE sfb='f72'"), 0);
  ASSERT_TRUE(DeleteElement(db, "21.10.01", &error));
  EXPECT_EQ(Count(path, "SELECT count(*) FROM layer WHERE part_of='21.10.01'"), 0);
  EXPECT_EQ(Count(path, "SELECT count(*) FROM building_element WHERE sfb='21.10.01'"), 0);
}

TEST(Edit, AWriteThatFailsHalfWayLeavesTheFileAsItWas) {
  TempDir dir;
  // The database refuses moisture rows: the material row written before must go again.
  const std::string path = dir.CopyWith(
      "fail.zandb", "CREATE TRIGGER refuse BEFORE INSERT ON moist_material BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  CZanDB db;
  ASSERT_TRUE(db.Open(path));
  MaterialEdit edit;
  ASSERT_TRUE(db.m_MaterialSet.Select("e10", false));
  edit.material.Load(db.m_MaterialSet);
  edit.LoadAspects(db, false);
  edit.material.sfb = "e18";
  const std::string before = DumpAll(path);
  std::string error;
  EXPECT_FALSE(WriteNewMaterial(db, edit, true, "e10", &error));
  EXPECT_NE(error.find("refused"), std::string::npos) << error;
  EXPECT_EQ(DumpAll(path), before);
}

TEST(Edit, AProcessKilledInTheMiddleOfASaveLeavesTheFileBeforeTheEdit) {
  TempDir dir;
  const std::string path = dir.CopyWith("kill.zandb", "");
  const std::string before = DumpAll(path);
  for (int stopAfter : {1, 3}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      CZanDB db;
      if (!db.Open(path)) _exit(2);
      int rows = 0;
      SetEditStepHook([&] {
        if (++rows == stopAfter) raise(SIGKILL);
      });
      CopyElement(db, "21.10.01", "21.98.01", true, true, nullptr);
      _exit(3);  // never reached: the copy writes more rows than that
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << stopAfter;
    EXPECT_EQ(DumpAll(path), before) << stopAfter;
  }
  // And the same copy run to its end is there whole.
  CZanDB db;
  ASSERT_TRUE(db.Open(path));
  ASSERT_TRUE(CopyElement(db, "21.10.01", "21.98.01", true, true, nullptr));
  EXPECT_EQ(Count(path, "SELECT count(*) FROM building_element WHERE sfb='21.98.01'"), 1);
}

TEST(Edit, SmallRules) {
  EXPECT_EQ(FormatNumber(2.5), "2.5");
  EXPECT_EQ(FormatNumber(3.0), "3");
  EXPECT_EQ(FormatNumber(0.1234567), "0.123457");
  EXPECT_EQ(FormatNumber(-0.05), "-0.05");
  EXPECT_EQ(FormatNumber(1e30).substr(0, 4), "1000");  // beyond the old buffer: whole, not cut

  // Four points: the cubic passes through each; degree 32 is refused.
  const double x[] = {0, 30, 60, 90}, y[] = {0.8, 0.78, 0.65, 0};
  double a[4] = {9, 9, 9, 9};
  ASSERT_EQ(FitPolynomial(4, 3, x, y, a), 1);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(((a[3] * x[i] + a[2]) * x[i] + a[1]) * x[i] + a[0], y[i], 1e-9);
  double b[33] = {7};
  EXPECT_EQ(FitPolynomial(4, 32, x, y, b), 0);
  EXPECT_EQ(b[0], 7);

  GlazingRow g;
  g.a[0] = 0.8;
  EXPECT_NEAR(g.Transmittance(0), 0.8, 1e-12);
  EXPECT_NEAR(g.Transmittance(60), 0.8 * 0.8438, 1e-3);
  EXPECT_NEAR(g.Transmittance(90), 0.8 * 0.006858, 1e-3);
  EXPECT_EQ(ColourChannel(1.0), 255);
  EXPECT_EQ(ColourChannel(0.5), 127);
  EXPECT_EQ(ColourChannel(0.0), 0);

  struct Case {
    const char* sfb;
    EditKind kind;
  } cases[] = {{"a01", EditKind::Glazing}, {"B02", EditKind::Frame},      {"c01", EditKind::Frame},
               {"001", EditKind::Finish},  {"901", EditKind::Pv},         {"E10", EditKind::Construction},
               {"v01", EditKind::Construction}, {"w01", EditKind::None}, {"d01", EditKind::None}};
  for (const Case& c : cases) EXPECT_EQ(EditKindOf(c.sfb), c.kind) << c.sfb;
}

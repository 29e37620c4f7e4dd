/*
 * Tests that open the components database and check its record sets: every table opens on the
 * standard file, queries return rows by group, key, first letter or prefix in a fixed order,
 * curves are replaced in list order, dropping a table closes just the sets that read it, and files
 * of other kinds are refused by name. Each case that changes a file works on a copy made in a
 * TempDir, while CapturedMessages collects any message box text and caption shown during the case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "test_support.h"
#include "zandb5/database.h"
#include "zandb5/zandb.h"

using namespace zandb_test;

namespace {

// Walks the set from its first row to EOF, collecting the text of column col. It leaves the set at
// EOF, so a caller must reposition it (as the second SelectGroup(2) below does) before reading the
// current row.
std::vector<std::string> Column(CZanRecordset& set, int col) {
  std::vector<std::string> out;
  for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) out.push_back(set.GetText(col));
  return out;
}

TEST(Database, StandardDatabaseOpensEveryTable) {
  CapturedMessages msgs;
  CZanDB db;
  ASSERT_EQ(db.Open(StandardDatabase()), 1);
  EXPECT_TRUE(msgs.texts.empty());
  EXPECT_FALSE(db.Degraded());
  // All twenty sets must be open and hold rows; Table() in the failure output names the set that
  // failed.
  CZanRecordset* sets[] = {&db.m_BuildElemSet,      &db.m_LayerSet,         &db.m_MaterialSet,
                           &db.m_ConstMaterialSet,  &db.m_MaterialAmountSet, &db.m_EnvMaterialSet,
                           &db.m_GlazingMaterialSet, &db.m_GlazingMatExSet, &db.m_FinishMaterialSet,
                           &db.m_FrameMaterialSet,  &db.m_PvMaterialSet,    &db.m_MoistMaterialSet,
                           &db.m_SorptionSet,       &db.m_DesorptionSet,    &db.m_DeltaRhSet,
                           &db.m_DeltaXSet,         &db.m_PcmSolidSet,      &db.m_PcmMeltSet,
                           &db.m_PcmLambdaSet,      &db.m_GlazingMaterialStSet};
  for (CZanRecordset* s : sets) {
    EXPECT_TRUE(s->IsOpen()) << s->Table();
    EXPECT_FALSE(s->IsEmpty()) << s->Table();
  }
  // Open keeps the path it was given.
  EXPECT_EQ(db.m_strDatabase, StandardDatabase());
}

TEST(Database, QueryCases) {
  CZanDB db;
  ASSERT_EQ(db.Open(StandardDatabase()), 1);
  CBuildElemSet& el = db.m_BuildElemSet;
  CMaterialSet& mat = db.m_MaterialSet;

  // A group is a prefix of the SfB text: 3 gives every completion element, in SfB order.
  ASSERT_TRUE(el.SelectGroup(3));
  // A successful SelectGroup puts the current index at 0; a failed one leaves it at -1, as the
  // group 8 case below shows.
  EXPECT_EQ(el.m_nCurrent, 0);
  const std::vector<std::string> group3 = Column(el, CBuildElemSet::kSfb);
  // Group 3 holds nine elements here; is_sorted compares the SfB texts as strings, so it checks
  // their text order.
  ASSERT_EQ(group3.size(), 9u);
  EXPECT_EQ(group3.front(), "31.10.01");
  EXPECT_EQ(group3.back(), "37.10.01");
  EXPECT_TRUE(std::is_sorted(group3.begin(), group3.end()));
  ASSERT_TRUE(el.SelectGroup(27));
  EXPECT_EQ(el.RowCount(), 4);
  EXPECT_FALSE(el.SelectGroup(8));
  EXPECT_EQ(el.m_nCurrent, -1);

  // Exact keys in any case; values are bound, never read as SQL.
  struct Exact {
    const char* key;
    const char* found;  // null: not found
  };
  // "F21" and "f21" both find f21, so the key ignores case. "f2" is only a prefix and finds
  // nothing, because a false second argument asks for an exact key. The quote and "%" keys find
  // nothing either, and so does the empty key.
  const Exact exact[] = {{"F21", "f21"}, {"f21", "f21"}, {"A03", "a03"}, {"f2", nullptr},
                         {"f21' OR '1'='1", nullptr}, {"%", nullptr}, {"", nullptr}};
  for (const Exact& c : exact) {
    EXPECT_EQ(mat.Select(c.key, false), c.found != nullptr) << c.key;
    if (c.found) {
      EXPECT_EQ(mat.GetText(CMaterialSet::kSfb), c.found);
    }
    // Only f21 has a construction row in this data, so FindMadeOf succeeds for it alone.
    EXPECT_EQ(db.m_ConstMaterialSet.FindMadeOf(c.key), c.found && c.found[0] == 'f') << c.key;
  }
  ASSERT_TRUE(el.FindSfb("21.10.01"));
  EXPECT_EQ(el.GetText(CBuildElemSet::kName), "Cavity wall, brick, mineral wool, aerated block");

  // By first letter, case-insensitive, in SfB order.
  ASSERT_TRUE(mat.Select("Glazing", true));
  EXPECT_EQ(Column(mat, CMaterialSet::kSfb),
            (std::vector<std::string>{"g20", "g21", "g22", "g30"}));

  // Next free number: one above the largest number after the prefix; 0 for an unused prefix.
  struct Next {
    const char* prefix;
    int next;
  };
  // "F" gives 73 because the largest number after the letter in the data is 72 (f72 is loaded as a
  // curve below). "x" matches no key and gives 0.
  const Next next[] = {{"f2", 4}, {"F", 73}, {"m1", 3}, {"x", 0}, {"e3", 1}};
  for (const Next& c : next) EXPECT_EQ(mat.NextFreeNumber(c.prefix), c.next) << c.prefix;

  // Layers and curves come in [order] order; amounts in [made_of] order.
  ASSERT_TRUE(db.m_LayerSet.SelectPartOf("27.10.01"));
  // The layers come in [order] order, not by material: f70 comes before n61 and ends with g22. The
  // amounts below are sorted by made_of.
  EXPECT_EQ(Column(db.m_LayerSet, CLayerSet::kMadeOf),
            (std::vector<std::string>{"f70", "n61", "m10", "i40", "v02", "g22"}));
  ASSERT_TRUE(db.m_MaterialAmountSet.SelectPartOf("21.10.01"));
  EXPECT_EQ(Column(db.m_MaterialAmountSet, CMaterialAmountSet::kMadeOf),
            (std::vector<std::string>{"f40", "f71", "g20", "m10"}));
  PointList melt;
  // The key is upper case while the stored key is f72. The eight melt points must come back with
  // strictly increasing x.
  ASSERT_TRUE(db.m_PcmMeltSet.LoadCurve("F72", melt));
  ASSERT_EQ(melt.Count(), 8);
  for (int i = 1; i < melt.Count(); ++i) EXPECT_LT(melt.Points()[i - 1].first, melt.Points()[i].first);
  // a01 has no sorption rows, so LoadCurve reports failure.
  EXPECT_FALSE(db.m_SorptionSet.LoadCurve("a01", melt));
  EXPECT_EQ(db.m_GlazingMaterialStSet.CountRows("a02"), 7);
  EXPECT_EQ(db.m_GlazingMaterialStSet.CountRows("a04"), 0);
  // LoadTable fills the array row by row, with 7 values per row, so table[r * 7 + c] is column c
  // of row r. Column 0 is [az], and index 6 * 7 is the start of the seventh row.
  double table[7 * 7] = {};
  ASSERT_TRUE(db.m_GlazingMaterialStSet.LoadTable("a02", table, 7));
  EXPECT_DOUBLE_EQ(table[0], 0);       // [az] of the first row
  EXPECT_DOUBLE_EQ(table[1], 0.58);    // normal incidence: the normal transmittance
  EXPECT_DOUBLE_EQ(table[6 * 7], 90);  // [az] of the last row
  EXPECT_LT(table[6 * 7 + 1], 0.01);

  // Positioning by list index.
  ASSERT_TRUE(el.SelectGroup(2));
  const std::vector<std::string> group2 = Column(el, CBuildElemSet::kSfb);
  ASSERT_TRUE(el.SelectGroup(2));
  // A forward move returns the new index, 3. Moving back to 1 returns -2 yet still lands on row 1.
  EXPECT_EQ(el.MoveToIndex(3), 3);
  EXPECT_EQ(el.GetText(CBuildElemSet::kSfb), group2[3]);
  EXPECT_EQ(el.MoveToIndex(1), -2);
  EXPECT_EQ(el.GetText(CBuildElemSet::kSfb), group2[1]);
  el.MoveFirst();
  // Setting the index by hand makes it agree with the cursor on the first row before the checked
  // move.
  el.m_nCurrent = 0;
  EXPECT_EQ(el.MoveToIndexChecked(2), 2);
  EXPECT_EQ(el.MoveToIndex(0), -2);
  EXPECT_FALSE(el.SelectGroup(5));
  // After the failed SelectGroup(5) the index is -1, and the checked move answers -1.
  EXPECT_EQ(el.MoveToIndexChecked(1), -1);
}

TEST(Database, CurvesAreReplacedInOrder) {
  TempDir dir;
  CZanDB db;
  ASSERT_EQ(db.Open(dir.CopyWithout("curves.zandb")), 1);
  CSorptionSet& s = db.m_SorptionSet;
  // With no rows for the key, DeleteCurve reports false.
  EXPECT_FALSE(s.DeleteCurve("a01"));  // nothing to delete
  PointList none;
  // Saving an empty list succeeds but writes no rows, so HasCurve stays false.
  EXPECT_TRUE(s.SaveCurve("a01", none));
  EXPECT_FALSE(s.HasCurve("a01"));
  PointList pts;
  pts.Append(0.8, 0.004);
  pts.Append(0.3, 0.001);
  pts.Append(0.5, 0.002);
  // "F40" deletes the rows stored under f40, whose key is in lower case.
  ASSERT_TRUE(s.DeleteCurve("F40"));  // keys in any case
  ASSERT_TRUE(s.SaveCurve("f40", pts));
  PointList back;
  ASSERT_TRUE(s.LoadCurve("f40", back));
  // The points were appended as 0.8, 0.3, 0.5 and are read back in that order, unsorted.
  EXPECT_EQ(back.Points(), pts.Points());  // list order, not value order
}

// One case: the table left out of the copy, whether Open returns 1, whether Degraded() reports
// true, and which sets must be closed or open afterwards.
struct Degraded {
  const char* drop;
  bool opens;
  bool degraded;
  std::vector<const char*> closed;  // tables whose sets stay closed
  std::vector<const char*> open;    // tables whose sets stay open
};

TEST(Database, MissingTablesCloseTheSetsThatNeedThem) {
  // Dropping pcm_lambda closes pcm_solid and pcm_melt as well. Dropping construction_material
  // still opens the file but marks it degraded and closes five sets. Without building_element,
  // Open returns 0.
  const Degraded cases[] = {
      {"frame_material", true, false, {"frame_material"}, {"pv_material", "moist_material", "pcm_lambda"}},
      {"pcm_lambda", true, false, {"pcm_lambda", "pcm_solid", "pcm_melt"}, {"moist_material"}},
      {"moist_absorp", true, false, {"moist_absorp", "moist_delta_rh", "moist_desorp"}, {"moist_material", "pcm_melt"}},
      {"glazing_material_st", true, false, {"glazing_material_st"}, {"glazing_material_ex", "frame_material"}},
      {"construction_material", true, true,
       {"construction_material", "finish_material", "glazing_material", "pv_material", "pcm_melt"},
       {"building_element", "material", "environment_material"}},
      {"building_element", false, false, {}, {}},
  };
  for (const Degraded& c : cases) {
    TempDir dir;
    CapturedMessages msgs;
    CZanDB db;
    // CopyWithout copies the standard database leaving out the listed table.
    const int opened = db.Open(dir.CopyWithout("d.zandb", {c.drop}));
    EXPECT_EQ(opened, c.opens ? 1 : 0) << c.drop;
    EXPECT_EQ(db.Degraded(), c.degraded) << c.drop;
    // Optional tables go silently; a required one is named in an "Error" box.
    if (c.degraded || !c.opens) {
      ASSERT_EQ(msgs.texts.size(), 1u) << c.drop;
      EXPECT_NE(msgs.texts[0].find(c.drop), std::string::npos);
      EXPECT_EQ(msgs.captions[0], "Error");
    } else {
      EXPECT_TRUE(msgs.texts.empty()) << c.drop;
    }
    // When Open fails, no set is checked.
    if (!c.opens) continue;
    CZanRecordset* sets[] = {&db.m_BuildElemSet,      &db.m_LayerSet,         &db.m_MaterialSet,
                             &db.m_ConstMaterialSet,  &db.m_MaterialAmountSet, &db.m_EnvMaterialSet,
                             &db.m_GlazingMaterialSet, &db.m_GlazingMatExSet, &db.m_FinishMaterialSet,
                             &db.m_FrameMaterialSet,  &db.m_PvMaterialSet,    &db.m_MoistMaterialSet,
                             &db.m_SorptionSet,       &db.m_DesorptionSet,    &db.m_DeltaRhSet,
                             &db.m_DeltaXSet,         &db.m_PcmSolidSet,      &db.m_PcmMeltSet,
                             &db.m_PcmLambdaSet,      &db.m_GlazingMaterialStSet};
    // A table name that matches no set counts as closed.
    auto isOpen = [&](const char* table) {
      for (CZanRecordset* s : sets)
        if (std::string(s->Table()) == table) return s->IsOpen();
      return false;
    };
    for (const char* t : c.closed) EXPECT_FALSE(isOpen(t)) << c.drop << ": " << t;
    for (const char* t : c.open) EXPECT_TRUE(isOpen(t)) << c.drop << ": " << t;
    // A query on a closed set answers failure.
    EXPECT_EQ(db.m_FrameMaterialSet.FindMadeOf("b01"), db.m_FrameMaterialSet.IsOpen()) << c.drop;
  }
}

TEST(Database, OtherFilesAreRefusedWithTheirName) {
  TempDir dir;
  // 128 zero bytes with "Standard Jet DB" at offset 4, the start of an Access database file; the
  // second case is plain text.
  std::string jet(128, '\0');
  jet.replace(4, 15, "Standard Jet DB");
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {{"Stova.mdb", jet}, {"notes.zandb", "components: walls, roofs and floors\n"}};
  for (const Case& c : cases) {
    const fs::path p = dir.path / c.name;
    { std::ofstream(p, std::ios::binary) << c.bytes; }
    CapturedMessages msgs;
    ZanDB handle;
    handle.Setup(p.string(), 0, zandb::kHide);
    // Refused: IsOpen is 0, FileName is null, and exactly one message names the file.
    EXPECT_EQ(handle.IsOpen(), 0) << c.name;
    EXPECT_EQ(handle.FileName(), nullptr);
    ASSERT_EQ(msgs.texts.size(), 1u);
    EXPECT_NE(msgs.texts[0].find(c.name), std::string::npos) << msgs.texts[0];
    // The size is unchanged, so the refused file was not rewritten.
    EXPECT_EQ(fs::file_size(p), c.bytes.size());
  }
}

}  // namespace

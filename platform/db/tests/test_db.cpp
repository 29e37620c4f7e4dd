#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/db.h"

namespace fs = std::filesystem;
using namespace plat::db;

namespace {

const Column kLayerColumns[] = {{"part_of", ColumnType::Text},
                                {"made_of", ColumnType::Text},
                                {"thickness", ColumnType::Double},
                                {"order", ColumnType::Int}};

class DbTest : public ::testing::Test {
 protected:
  // The table holds one layer whose order is stored as the SQL literal `stored`; `rs` is open on it.
  static void OneLayerOrder(Database& db, const char* stored, Recordset& rs) {
    const std::string sql = std::string("DELETE FROM \"layer\"; INSERT INTO \"layer\" VALUES ('x','y',0,") + stored + ");";
    ASSERT_TRUE(db.Exec(sql.c_str()));
    ASSERT_TRUE(rs.Open(&db));
    ASSERT_EQ(rs.RowCount(), 1);
  }
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "plat-db-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    path = dir / "t.db";
    Database db;
    ASSERT_TRUE(db.Create(path));
    ASSERT_TRUE(db.Exec(
        "CREATE TABLE \"layer\" (\"part_of\" TEXT COLLATE NOCASE, \"made_of\" TEXT, \"thickness\" REAL,"
        " \"order\" INTEGER);"
        "INSERT INTO \"layer\" VALUES ('21.10.01','g20',0.1,2),('21.10.01','m10',0.1,1),"
        "('21.10.01','f21',0.2,0),('21.10.02','g20',0.1,0),('21.10.01','(NoType)',0,3),"
        "('21.10.01','(NoType)',0,3);"));
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir, path;
};

TEST_F(DbTest, FilterSortAndParameterAreBound) {
  Database db;
  ASSERT_TRUE(db.Open(path));
  Recordset rs("layer", kLayerColumns);
  ASSERT_TRUE(rs.Open(&db));
  EXPECT_EQ(rs.RowCount(), 6);
  rs.SetFilter("\"part_of\" = ? COLLATE NOCASE");
  rs.SetSort("\"order\" ASC");
  rs.SetParam("21.10.01");
  ASSERT_TRUE(rs.Requery());
  ASSERT_EQ(rs.RowCount(), 5);
  EXPECT_EQ(rs.GetText(1), "f21");
  EXPECT_EQ(rs.GetInt(3), 0);
  rs.MoveNext();
  EXPECT_EQ(rs.GetText(1), "m10");
  rs.Move(10);
  EXPECT_TRUE(rs.IsEOF());
  // A value with quotes is a value, never SQL.
  rs.SetParam("x' OR '1'='1");
  ASSERT_TRUE(rs.Requery());
  EXPECT_TRUE(rs.IsEmpty());
  EXPECT_TRUE(rs.IsBOF() && rs.IsEOF());
  // Prefix patterns escape the wildcards of the prefix.
  rs.SetFilter("\"made_of\" LIKE ? ESCAPE '\\'");
  rs.SetParam(PrefixPattern("G"));
  ASSERT_TRUE(rs.Requery());
  EXPECT_EQ(rs.RowCount(), 2);
  rs.SetParam(PrefixPattern("(No%"));
  ASSERT_TRUE(rs.Requery());
  EXPECT_EQ(rs.RowCount(), 0);
}

// A whole-number column may hold any number in the file: one no int holds is told to the
// checked reader and never converted with undefined behaviour.
TEST_F(DbTest, WholeNumbersOutsideTheIntRangeAreTold) {
  struct Case {
    const char* stored;  // SQL literal
    bool fits;
    int checked;  // the checked reader's answer
    int plain;    // the plain reader's answer
  };
  const Case cases[] = {
      {"7.9", true, 7, 7},
      {"-7.9", true, -7, -7},
      {"2147483647", true, 2147483647, 2147483647},
      {"-2147483648", true, -2147483647 - 1, -2147483647 - 1},
      {"2147483648", false, 0, 2147483647},
      {"-2147483649", false, 0, -2147483647 - 1},
      {"-1e20", false, 0, -2147483647 - 1},
      {"1e999", false, 0, 2147483647},
      {"-1e999", false, 0, -2147483647 - 1},
  };
  Database db;
  ASSERT_TRUE(db.Open(path));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Recordset rs("layer", kLayerColumns);
    ASSERT_NO_FATAL_FAILURE(OneLayerOrder(db, c.stored, rs));
    int v = -1;
    EXPECT_EQ(rs.GetInt(3, v), c.fits);
    EXPECT_EQ(v, c.checked);
    EXPECT_EQ(rs.GetInt(3), c.plain);
  }
}

// A place or a count must be a whole number the file holds as a number: NULL, a text (which
// SQLite keeps as it is in a number column) and a fraction are no such number, and a message
// names each as the file holds it.
TEST_F(DbTest, WholeNumbersAreNumbersWithoutAFraction) {
  struct Case {
    const char* stored;  // SQL literal
    bool number, whole;
    int value;
    const char* shown;
  };
  const Case cases[] = {
      {"7", true, true, 7, "7"},
      {"-3", true, true, -3, "-3"},
      {"'12'", true, true, 12, "12"},  // a text of digits becomes a number in an INTEGER column
      {"2.5", true, false, 0, "2.5"},
      {"-7.9", true, false, 0, "-7.9"},
      {"2147483648", true, false, 0, "2.14748e+09"},
      {"NULL", false, false, 0, "NULL"},
      {"'x'", false, false, 0, "'x'"},
      {"''", false, false, 0, "''"},
  };
  Database db;
  ASSERT_TRUE(db.Open(path));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Recordset rs("layer", kLayerColumns);
    ASSERT_NO_FATAL_FAILURE(OneLayerOrder(db, c.stored, rs));
    int v = -1;
    EXPECT_EQ(rs.GetWhole(3, v), c.whole);
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(rs.Stored(3), c.shown);
    EXPECT_EQ(rs.IsNumber(3), c.number);
  }
}

TEST_F(DbTest, CurrentRowIsUpdatedAndDeletedByItsHiddenId) {
  Database db;
  ASSERT_TRUE(db.Open(path));
  Recordset rs("layer", kLayerColumns);
  ASSERT_TRUE(rs.Open(&db));
  rs.SetFilter("\"made_of\" = ?");
  rs.SetParam("(NoType)");
  ASSERT_TRUE(rs.Requery());
  ASSERT_EQ(rs.RowCount(), 2);  // two identical rows
  ASSERT_TRUE(rs.Edit());
  rs.SetField(3, 7);
  ASSERT_TRUE(rs.Update());
  EXPECT_EQ(rs.GetInt(3), 7);
  rs.MoveNext();
  ASSERT_TRUE(rs.Delete());
  EXPECT_TRUE(rs.IsDeleted());
  EXPECT_FALSE(rs.Delete());
  rs.AddNew();
  rs.SetField(0, std::string_view("21.10.03"));
  rs.SetField(1, std::string_view("\xE6gte"));  // Windows-1252 text
  rs.SetField(3, 1);
  ASSERT_TRUE(rs.Update());
  rs.SetFilter("");
  ASSERT_TRUE(rs.Requery());
  EXPECT_EQ(rs.RowCount(), 6);
  rs.Move(5);
  EXPECT_EQ(rs.GetText(1), "\xE6gte");
  EXPECT_TRUE(rs.IsNull(2));
  rs.MoveFirst();
  rs.SetFilter("\"made_of\" = ?");
  rs.SetParam("(NoType)");
  ASSERT_TRUE(rs.Requery());
  ASSERT_EQ(rs.RowCount(), 1);
  EXPECT_EQ(rs.GetInt(3), 7);
  // The file holds UTF-8.
  Statement st(db, "SELECT hex(\"made_of\") FROM \"layer\" WHERE \"part_of\" = '21.10.03'");
  ASSERT_EQ(st.Step(), Statement::Result::Row);
  EXPECT_EQ(st.GetText(0), "C3A6677465");
}

// A row another connection deleted is neither updated nor deleted as if it were there; a text
// of any length is stored whole.
TEST_F(DbTest, RowsGoneMeanwhileAreToldAndLongTextsKept) {
  Database a, b;
  ASSERT_TRUE(a.Open(path));
  ASSERT_TRUE(b.Open(path));
  Recordset rs("layer", kLayerColumns);
  rs.SetFilter("\"made_of\" = 'm10'");
  ASSERT_TRUE(rs.Open(&a));
  ASSERT_EQ(rs.RowCount(), 1);
  ASSERT_TRUE(b.Exec("DELETE FROM \"layer\" WHERE \"made_of\" = 'm10'"));
  ASSERT_TRUE(rs.Edit());
  rs.SetField(2, 0.3);
  std::string error;
  EXPECT_FALSE(rs.Update(&error));
  EXPECT_EQ(error, "the row of [layer] is no longer in the database");
  error.clear();
  EXPECT_FALSE(rs.Delete(&error));
  EXPECT_EQ(error, "the row of [layer] is no longer in the database");

  const std::string name(300, 'w');
  rs.AddNew();
  rs.SetField(0, std::string_view("21.10.09"));
  rs.SetField(1, std::string_view(name));
  ASSERT_TRUE(rs.Update());
  Statement st(b, "SELECT \"made_of\" FROM \"layer\" WHERE \"part_of\" = '21.10.09'");
  ASSERT_EQ(st.Step(), Statement::Result::Row);
  EXPECT_EQ(st.GetText(0), name);
}

// A cursor's rows are those of the query made at opening, whenever they are first looked
// at: its own insert shows only after a new query, a parameter set later changes nothing.
TEST_F(DbTest, RowsAreThoseOfTheOpeningQuery) {
  Database db;
  ASSERT_TRUE(db.Open(path));
  Recordset added("layer", kLayerColumns);
  ASSERT_TRUE(added.Open(&db));
  added.AddNew();
  added.SetField(0, std::string_view("21.10.09"));
  ASSERT_TRUE(added.Update());
  EXPECT_EQ(added.RowCount(), 6);
  added.MoveFirst();
  EXPECT_EQ(added.GetText(1), "g20");
  ASSERT_TRUE(added.Requery());
  EXPECT_EQ(added.RowCount(), 7);

  Recordset bound("layer", kLayerColumns);
  bound.SetFilter("\"part_of\" = ?");
  bound.SetParam("21.10.02");
  ASSERT_TRUE(bound.Open(&db));
  bound.SetParam("21.10.01");
  ASSERT_EQ(bound.RowCount(), 1);
  EXPECT_EQ(bound.GetText(1), "g20");
}

// A read transaction inside a transaction of the caller's leaves that one to the caller: what
// the caller rolls back is gone.
TEST_F(DbTest, ReadTransactionLeavesTheCallersTransactionOpen) {
  Database db;
  ASSERT_TRUE(db.Open(path));
  {
    const ReadTransaction reading(db);
    Recordset rs("layer", kLayerColumns);
    ASSERT_TRUE(rs.Open(&db));
    EXPECT_EQ(rs.RowCount(), 6);
  }
  ASSERT_TRUE(db.Begin());  // the read transaction ended with its scope
  {
    const ReadTransaction reading(db);
    ASSERT_TRUE(db.Exec("DELETE FROM \"layer\""));
  }
  ASSERT_TRUE(db.Rollback());
  Recordset rs("layer", kLayerColumns);
  ASSERT_TRUE(rs.Open(&db));
  EXPECT_EQ(rs.RowCount(), 6);
}

TEST_F(DbTest, MissingTablesAndColumnsAreNamed) {
  Database db;
  ASSERT_TRUE(db.Open(path));
  const Column cols[] = {{"part_of", ColumnType::Text}, {"depth", ColumnType::Double}};
  Recordset bad("layer", cols);
  std::string error;
  EXPECT_FALSE(bad.Open(&db, &error));
  EXPECT_NE(error.find("depth"), std::string::npos);
  Recordset none("material", kLayerColumns);
  EXPECT_FALSE(none.Open(&db, &error));
  EXPECT_NE(error.find("material"), std::string::npos);
  EXPECT_FALSE(none.IsOpen());
  EXPECT_FALSE(none.Requery());
}

TEST_F(DbTest, OtherFilesAreRefusedUntouched) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  std::string jet(64, '\0');
  jet.replace(4, 15, "Standard Jet DB");
  const Case cases[] = {{"old.mdb", jet, "Access"},
                        {"notes.txt", "just some text, long enough to be looked at", "not a database"},
                        {"empty.zandb", "", "not a database"}};
  for (const Case& c : cases) {
    const fs::path p = dir / c.name;
    { std::ofstream(p, std::ios::binary) << c.bytes; }
    Database db;
    std::string error;
    EXPECT_FALSE(db.Open(p, &error)) << c.name;
    EXPECT_NE(error.find(c.name), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(fs::file_size(p), c.bytes.size());
    EXPECT_FALSE(fs::exists(dir / (std::string(c.name) + "-journal")));
  }
  Database db;
  std::string error;
  EXPECT_FALSE(db.Open(dir / "missing.zandb", &error));
  EXPECT_NE(error.find("missing.zandb"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "missing.zandb"));
}

TEST_F(DbTest, ReadOnlyConnectionRefusesWrites) {
  Database db;
  ASSERT_TRUE(db.Open(path, nullptr, true));
  EXPECT_TRUE(db.ReadOnly());
  Recordset rs("layer", kLayerColumns);
  ASSERT_TRUE(rs.Open(&db));
  EXPECT_FALSE(rs.CanUpdate());
  ASSERT_TRUE(rs.Edit());
  rs.SetField(2, 1.0);
  EXPECT_FALSE(rs.Update());
  EXPECT_FALSE(rs.Delete());
}

}  // namespace

// The database maker: a failed make leaves the previous database whole and says so.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/db.h"
#include "test_support.h"

extern char** environ;

namespace {

using zandb_test::TempDir;
namespace fs = std::filesystem;

struct Outcome {
  int exit = -1;
  std::string errors;
};

// Runs the maker through the shell only to set a file-size limit (in 512-byte blocks, 0 = none);
// the file names travel as arguments, never as shell text.
Outcome Make(const TempDir& dir, int sizeLimit, const std::vector<std::string>& args) {
  const std::string log = (dir.path / "maker.log").string();
  std::vector<std::string> all = {"/bin/sh", "-c",
                                  sizeLimit ? "ulimit -f " + std::to_string(sizeLimit) + "; exec \"$0\" \"$@\""
                                            : "exec \"$0\" \"$@\"",
                                  ZANDB5_MAKE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 1, (dir.path / "maker.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Outcome out;
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    out.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(log);
  out.errors.assign(std::istreambuf_iterator<char>(in), {});
  return out;
}

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Sql() {
  return {std::string(ZANDB5_DATA_DIR) + "/schema.sql", std::string(ZANDB5_DATA_DIR) + "/standard.sql"};
}

// Nothing but the database itself in the folder: no temporary file stays behind.
void ExpectOnly(const TempDir& dir, const fs::path& db) {
  for (const auto& e : fs::directory_iterator(dir.path))
    if (e.path() != db && e.path().filename() != "maker.log" && e.path().filename() != "maker.out" &&
        e.path().filename() != "fifo")
      ADD_FAILURE() << "left behind: " << e.path();
}

TEST(DatabaseMaker, AFileSizeLimitFailsTheMakeAndKeepsThePreviousDatabase) {
  TempDir dir;
  const fs::path db = dir.path / "Standard.zandb";
  fs::copy_file(zandb_test::StandardDatabase(), db);
  const std::string before = Bytes(db);
  std::vector<std::string> args = {db.string()};
  for (auto& s : Sql()) args.push_back(s);
  // 16 KB: far less than the database needs.
  const Outcome out = Make(dir, 32, args);
  EXPECT_NE(out.exit, 0);
  EXPECT_NE(out.errors.find(db.string()), std::string::npos) << out.errors;
  EXPECT_EQ(Bytes(db), before);
  ExpectOnly(dir, db);

  // Without the limit the same make succeeds and the result opens with its tables.
  fs::remove(db);
  ASSERT_EQ(Make(dir, 0, args).exit, 0);
  plat::db::Database made;
  ASSERT_TRUE(made.Open(db));
  EXPECT_TRUE(made.TableExists("material"));
  ExpectOnly(dir, db);

  // A database made again keeps the permissions of the one it replaces.
  fs::permissions(db, static_cast<fs::perms>(0640));
  ASSERT_EQ(Make(dir, 0, args).exit, 0);
  EXPECT_EQ(static_cast<int>(fs::status(db).permissions() & fs::perms::all), 0640);
  ExpectOnly(dir, db);
}

TEST(DatabaseMaker, SqlFilesThatAreNotRegularFilesAreRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  const fs::path fifo = dir.path / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path db = dir.path / "new.zandb";
  for (const std::string& bad : {dir.path.string(), fifo.string(), (dir.path / "missing.sql").string()}) {
    SCOPED_TRACE(bad);
    const Outcome out = Make(dir, 0, {db.string(), Sql()[0], bad});
    EXPECT_EQ(out.exit, 1);
    EXPECT_NE(out.errors.find(bad), std::string::npos) << out.errors;
    EXPECT_FALSE(fs::exists(db));
    ExpectOnly(dir, db);
  }
}

// An output that is one of the inputs, or no regular file (a FIFO, a device), is refused: the
// input keeps its bytes and the FIFO stays a FIFO.
TEST(DatabaseMaker, OutputsThatAreInputsOrNoRegularFilesAreRefused) {
  TempDir dir;
  const fs::path own = dir.path / "own.sql";
  std::ofstream(own) << "CREATE TABLE t (a INTEGER);\n";
  const std::string before = Bytes(own);
  const fs::path fifo = dir.path / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(own, dir.path / "link.zandb");
  struct Case {
    std::string out;
    const char* said;
  } cases[] = {{own.string(), "is the same file as the input"},
               {(dir.path / "link.zandb").string(), "is the same file as the input"},
               {fifo.string(), "is not a regular file"},
               {"/dev/null", "is not a regular file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    const Outcome out = Make(dir, 0, {c.out, Sql()[0], own.string()});
    EXPECT_EQ(out.exit, 1);
    EXPECT_NE(out.errors.find(c.out + " " + c.said), std::string::npos) << out.errors;
    EXPECT_EQ(Bytes(own), before);
  }
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(DatabaseMaker, AnSqlErrorNamesTheFileAndKeepsThePreviousDatabase) {
  TempDir dir;
  const fs::path db = dir.path / "own.zandb";
  fs::copy_file(zandb_test::StandardDatabase(), db);
  const std::string before = Bytes(db);
  const fs::path bad = dir.path / "bad.sql";
  std::ofstream(bad) << "INSERT INTO NoSuchTable VALUES (1);\n";
  auto args = Sql();
  args.insert(args.begin(), db.string());
  args.push_back(bad.string());
  const Outcome out = Make(dir, 0, args);
  EXPECT_EQ(out.exit, 1);
  EXPECT_NE(out.errors.find("bad.sql"), std::string::npos) << out.errors;
  EXPECT_EQ(Bytes(db), before);
  fs::remove(bad);
  ExpectOnly(dir, db);
}

// The value the test's own rows put into table t; -1 when the file holds no such database.
int ValueOfT(const fs::path& file) {
  plat::db::Database db;
  std::string error;
  if (!db.Open(file, &error, true)) return -1;
  plat::db::Statement row(db, "SELECT a FROM t");
  return row.Valid() && row.Step() == plat::db::Statement::Result::Row ? row.GetInt(0) : -1;
}

// A database made onto a link lands in the file the link leads to (through a second link, or
// where a dangling link points), keeping that file's mode; the link stays a link. Standard
// output takes the database itself.
// A database without write permission is refused and kept, whoever runs the maker (an
// administrator too), also through a link.
TEST(DatabaseMaker, WriteProtectedDatabaseIsRefusedAndKept) {
  TempDir dir;
  const fs::path own = dir.path / "own.sql";
  std::ofstream(own) << "CREATE TABLE t (a INTEGER);\nINSERT INTO t VALUES (7);\n";
  const fs::path db = dir.path / "db.zandb";
  std::ofstream(db) << "kept";
  fs::permissions(db, fs::perms(0444));
  fs::create_symlink("db.zandb", dir.path / "link.zandb");
  for (const fs::path& out : {db, dir.path / "link.zandb"}) {
    const Outcome made = Make(dir, 0, {out.string(), own.string()});
    EXPECT_NE(made.exit, 0) << out;
    EXPECT_EQ(made.errors, "make_database: " + out.string() + " is write-protected (read-only); refused so that it is kept\n");
    EXPECT_EQ(Bytes(db), "kept");
    EXPECT_EQ(fs::status(db).permissions(), fs::perms(0444));
  }
  for (const auto& e : fs::directory_iterator(dir.path))
    EXPECT_FALSE(e.path().filename().string().ends_with(".tmp")) << e.path();
}

TEST(DatabaseMaker, OutputsAreWrittenThroughLinks) {
  TempDir dir;
  const fs::path own = dir.path / "own.sql";
  std::ofstream(own) << "CREATE TABLE t (a INTEGER);\nINSERT INTO t VALUES (7);\n";
  const fs::path plain = dir.path / "plain.zandb";
  ASSERT_EQ(Make(dir, 0, {plain.string(), own.string()}).exit, 0);
  ASSERT_EQ(ValueOfT(plain), 7);
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;  // makes "out.zandb" and what it leads to
    const char* file;
  } cases[] = {
      {"link", [](const fs::path& d) { std::ofstream(d / "db.zandb") << "old"; fs::create_symlink("db.zandb", d / "out.zandb"); }, "db.zandb"},
      {"link to a link", [](const fs::path& d) { std::ofstream(d / "db.zandb") << "old"; fs::create_symlink(d / "db.zandb", d / "mid");
                                                 fs::create_symlink("mid", d / "out.zandb"); }, "db.zandb"},
      {"dangling link", [](const fs::path& d) { fs::create_symlink("new.zandb", d / "out.zandb"); }, "new.zandb"},
      // cur -> store/2024, whose now.zandb -> ../db.zandb: store/db.zandb on disk, not the
      // db.zandb beside cur that the text cur/../db.zandb names.
      {"link in a linked folder", [](const fs::path& d) { fs::create_directories(d / "store/2024"); std::ofstream(d / "store/db.zandb") << "old";
                                                          fs::create_symlink("../db.zandb", d / "store/2024/now.zandb");
                                                          fs::create_symlink("store/2024", d / "cur"); std::ofstream(d / "db.zandb") << "PRECIOUS";
                                                          fs::create_symlink("cur/now.zandb", d / "out.zandb"); }, "store/db.zandb"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path sub = dir.path / std::to_string(n++);
    fs::create_directories(sub);
    c.make(sub);
    const bool existed = fs::exists(sub / c.file);
    if (existed) fs::permissions(sub / c.file, fs::perms(0604));
    const Outcome out = Make(dir, 0, {(sub / "out.zandb").string(), own.string()});
    ASSERT_EQ(out.exit, 0) << out.errors;
    EXPECT_TRUE(fs::is_symlink(sub / "out.zandb"));
    EXPECT_EQ(ValueOfT(sub / c.file), 7);
    if (existed) {
      EXPECT_EQ(fs::status(sub / c.file).permissions(), fs::perms(0604));
    }
    for (const auto& e : fs::directory_iterator(sub))
      EXPECT_FALSE(e.path().filename().string().ends_with(".tmp")) << e.path();
    if (fs::exists(sub / "db.zandb") && std::string(c.file) != "db.zandb") {
      EXPECT_EQ(Bytes(sub / "db.zandb"), "PRECIOUS");
    }
  }
  const Outcome out = Make(dir, 0, {"/dev/stdout", own.string()});
  ASSERT_EQ(out.exit, 0) << out.errors;
  EXPECT_EQ(ValueOfT(dir.path / "maker.out"), 7);
  EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
}

}  // namespace

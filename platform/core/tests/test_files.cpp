// Files replaced whole: through links to the file they lead to, straight into an open stream,
// never over a special file, under a short new name whatever the target's.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder for the calling test, of this process alone.
fs::path Dir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path dir = fs::temp_directory_path() / ("platform-files-" + std::to_string(::getpid())) / info->name();
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Every name under `dir` (links as themselves), sorted.
std::vector<std::string> Names(const fs::path& dir, const fs::path& under = {}) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir / under)) {
    const fs::path name = under / e.path().filename();
    names.push_back(name.string());
    if (fs::is_directory(e.symlink_status())) {
      const std::vector<std::string> inner = Names(dir, name);
      names.insert(names.end(), inner.begin(), inner.end());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

unsigned Mode(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A save onto a link lands in the file the link leads to; the link stays a link.
TEST(ReplacingFile, WritesThroughLinksToTheirTarget) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;  // makes "save.txt" and what it leads to
    const char* file;                            // the file that must hold the new text
    std::vector<std::string> after;              // every name in the folder afterwards
    const char* untouched = nullptr;             // a file that must still hold "old"
  } cases[] = {
      {"link", [](const fs::path& d) { fs::create_directory(d / "report"); Write(d / "report/energy.txt", "old");
                                       fs::create_symlink("report/energy.txt", d / "save.txt"); },
       "report/energy.txt", {"report", "report/energy.txt", "save.txt"}},
      {"link to a link", [](const fs::path& d) { Write(d / "energy.txt", "old"); fs::create_symlink(d / "energy.txt", d / "mid");
                                                 fs::create_symlink("mid", d / "save.txt"); },
       "energy.txt", {"energy.txt", "mid", "save.txt"}},
      {"dangling link", [](const fs::path& d) { fs::create_directory(d / "out"); fs::create_symlink("out/new.txt", d / "save.txt"); },
       "out/new.txt", {"out", "out/new.txt", "save.txt"}},
      // cur -> store/2024, whose now.txt -> ../latest.txt: that is store/latest.txt on disk,
      // while the text cur/../latest.txt would name the other latest.txt.
      {"link in a linked folder", [](const fs::path& d) { fs::create_directories(d / "store/2024"); Write(d / "store/latest.txt", "old");
                                                          fs::create_symlink("../latest.txt", d / "store/2024/now.txt");
                                                          fs::create_symlink("store/2024", d / "cur"); Write(d / "latest.txt", "old");
                                                          fs::create_symlink("cur/now.txt", d / "save.txt"); },
       "store/latest.txt", {"cur", "latest.txt", "save.txt", "store", "store/2024", "store/2024/now.txt", "store/latest.txt"},
       "latest.txt"},
  };
  int n = 0;
  const fs::path root = Dir();
  for (const Case& c : cases) {
    const fs::path dir = root / std::to_string(n++);
    fs::create_directories(dir);
    c.make(dir);
    const bool existed = fs::exists(dir / c.file);
    if (existed) fs::permissions(dir / c.file, fs::perms(0640));
    ASSERT_TRUE(plat::ReplaceFileContents(dir / "save.txt", "new table\n")) << c.what;
    EXPECT_TRUE(fs::is_symlink(dir / "save.txt")) << c.what;
    EXPECT_EQ(Read(dir / c.file), "new table\n") << c.what;
    if (existed) {
      EXPECT_EQ(Mode(dir / c.file), 0640u) << c.what;
    }
    EXPECT_EQ(Names(dir), c.after) << c.what;
    if (c.untouched) {
      EXPECT_EQ(Read(dir / c.untouched), "old") << c.what;
    }
  }
  // The same through the linked folder's own name, from the folder the links lie in.
  const fs::path dir = root / std::to_string(n - 1);
  ASSERT_EQ(plat::WriteTarget(dir / "cur/now.txt"), fs::canonical(dir / "store") / "latest.txt");
  ASSERT_TRUE(plat::ReplaceFileContents(dir / "cur/now.txt", "second\n"));
  EXPECT_EQ(Read(dir / "store/latest.txt"), "second\n");
  EXPECT_EQ(Read(dir / "latest.txt"), "old");
}

// A replaced file stays its owner's, in its group, with its mode, whoever writes it (an
// administrator's save included).
TEST(ReplacingFile, ReplacedFileKeepsItsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only an administrator can write another user's file";
  const fs::path dir = Dir();
  const fs::path file = dir / "project.vexoxml";
  const fs::path made = dir / "made.tmp";
  Write(file, "old");
  ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(plat::ReplaceFileContents(file, "new"));
  Write(made, "newer");
  plat::KeepModeOf(file, made);
  for (const fs::path& p : {file, made}) {
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u) << p;
    EXPECT_EQ(st.st_gid, 4322u) << p;
    EXPECT_EQ(st.st_mode & 07777, 0640u) << p;
  }
  EXPECT_EQ(Read(file), "new");
}

// A file without write permission for anyone is protected whoever asks (as root too); one
// writable by someone, a missing file and a folder are not. Links lead to the file judged.
TEST(WriteProtected, DecidedByTheFilesOwnMarks) {
  const fs::path dir = Dir();
  fs::create_directory(dir / "folder");
  const struct {
    const char* name;
    unsigned mode;  // 0: not made as a file
    bool protectedFile;
  } cases[] = {{"r--r--r--", 0444, true}, {"r--------", 0400, true}, {"rw-r--r--", 0644, false},
               {"-w-------", 0200, false}, {"---------", 0000, true}, {"missing", 0, false}, {"folder", 0, false}};
  for (const auto& c : cases) {
    if (c.mode || std::string(c.name) == "---------") {
      Write(dir / c.name, "x");
      fs::permissions(dir / c.name, fs::perms(c.mode));
    }
    EXPECT_EQ(plat::WriteProtected(dir / c.name), c.protectedFile) << c.name;
    const fs::path link = dir / (std::string("to ") + c.name);
    fs::create_symlink(c.name, link);
    EXPECT_EQ(plat::WriteProtected(link), c.protectedFile) << "link to " << c.name;
  }
}

// A link in a loop is no file to write: refused, and nothing is left behind.
TEST(ReplacingFile, LinkLoopIsRefused) {
  const fs::path dir = Dir();
  fs::create_symlink("b", dir / "a");
  fs::create_symlink("a", dir / "b");
  plat::ReplacingFile f;
  EXPECT_FALSE(f.Open(dir / "a"));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"a", "b"}));
}

// The process's own stream takes the text as it comes; a FIFO or folder is never replaced.
TEST(ReplacingFile, StreamsAreWrittenStraightAndSpecialFilesRefused) {
  const fs::path dir = Dir();
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  {
    plat::ReplacingFile f;
    ASSERT_TRUE(f.Open("/dev/fd/" + std::to_string(pipe[1])));
    EXPECT_TRUE(f.Straight());
    EXPECT_TRUE(f.TempPath().empty());
    std::fputs("straight\n", f.File());
    ASSERT_TRUE(f.Commit());
  }
  ::close(pipe[1]);
  char got[32] = {};
  EXPECT_EQ(::read(pipe[0], got, sizeof got - 1), 9);
  EXPECT_STREQ(got, "straight\n");
  ::close(pipe[0]);

  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("fifo", dir / "to-fifo");
  fs::create_directory(dir / "folder");
  for (const char* name : {"fifo", "to-fifo", "folder"}) {
    plat::ReplacingFile f;
    EXPECT_FALSE(f.Open(dir / name)) << name;
  }
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"fifo", "folder", "to-fifo"}));
}

// A name as long as a file name may be (255 bytes) is written: the new file beside it has a
// short name of its own.
TEST(ReplacingFile, LongTargetNamesGetShortNewNames) {
  const fs::path dir = Dir();
  const fs::path target = dir / (std::string(251, 'r') + ".txt");
  Write(target, "old");
  plat::ReplacingFile f;
  ASSERT_TRUE(f.Open(target)) << std::strerror(errno);
  EXPECT_LT(f.TempPath().filename().string().size(), 64u);
  EXPECT_EQ(f.TempPath().parent_path(), dir);
  std::fputs("new", f.File());
  ASSERT_TRUE(f.Commit());
  EXPECT_EQ(Read(target), "new");
  EXPECT_EQ(Names(dir), (std::vector<std::string>{target.filename().string()}));
}

}  // namespace

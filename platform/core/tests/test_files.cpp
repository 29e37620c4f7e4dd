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
  } cases[] = {
      {"link", [](const fs::path& d) { fs::create_directory(d / "report"); Write(d / "report/energy.txt", "old");
                                       fs::create_symlink("report/energy.txt", d / "save.txt"); },
       "report/energy.txt", {"report", "report/energy.txt", "save.txt"}},
      {"link to a link", [](const fs::path& d) { Write(d / "energy.txt", "old"); fs::create_symlink(d / "energy.txt", d / "mid");
                                                 fs::create_symlink("mid", d / "save.txt"); },
       "energy.txt", {"energy.txt", "mid", "save.txt"}},
      {"dangling link", [](const fs::path& d) { fs::create_directory(d / "out"); fs::create_symlink("out/new.txt", d / "save.txt"); },
       "out/new.txt", {"out", "out/new.txt", "save.txt"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path dir = Dir() / std::to_string(n++);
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

// The undo ring on disk: steps, levels, redo, the folders and the files left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "editor/undo_store.h"
#include "editor_test_util.h"

namespace fs = std::filesystem;

namespace {

// The model's state is the name of its one building.
struct Model {
  ZanTotalModel m;
  Building* b;
  Model() : b(new Building(&m)) { b->Id("s0"); }
  std::string State() {
    auto* bb = static_cast<Building*>(m.FindFirst(Building::kType));
    return bb ? bb->Id() : "";
  }
  void Set(const std::string& s) { static_cast<Building*>(m.FindFirst(Building::kType))->Id(s.c_str()); }
};

fs::path Project(const char* name) { return edtest::TempPath(name); }

int FilesIn(const fs::path& dir, const std::string& tail) {
  int n = 0;
  for (auto& e : fs::directory_iterator(dir)) {
    const std::string f = e.path().filename().string();
    n += f.front() == '$' && f.ends_with(tail) && f.find("-" + std::to_string(::getpid()) + "$") != std::string::npos;
  }
  return n;
}

}  // namespace

TEST(UndoRing, ThreeLevelsFivePushes) {
  Model x;
  UndoStore u;
  const auto p = Project("ring.vexoxml");
  EXPECT_EQ(u.Init(3, p.string(), false), p.parent_path());
  for (int i = 1; i <= 5; ++i) {
    x.Set("s" + std::to_string(i));
    ASSERT_TRUE(u.Push(&x.m, ("step " + std::to_string(i)).c_str()));
  }
  x.Set("s6");
  // Levels 0, 1, 2 hold the 4th, 5th and 3rd snapshots (pushed before the change).
  const std::string held[] = {"step 4", "step 5", "step 3"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(u.Steps()[i].description, held[i]);
    EXPECT_TRUE(fs::exists(u.StepPath(i)));
  }
  const char* restored[] = {"s5", "s4", "s3"};
  for (const char* s : restored) {
    ASSERT_TRUE(u.CanUndo());
    EXPECT_TRUE(u.Undo(&x.m));
    EXPECT_EQ(x.State(), s);
  }
  EXPECT_FALSE(u.CanUndo());
  EXPECT_FALSE(u.Undo(&x.m));
  EXPECT_EQ(x.State(), "s3");
}

TEST(UndoRing, RedoOnceAndKeepsTheName) {
  Model x;
  x.m.Name("/somewhere/house.vexoxml");
  UndoStore u;
  u.Init(3, Project("redo.vexoxml").string(), false);
  x.Set("before");
  u.Push(&x.m, "Rename");
  x.Set("after");
  EXPECT_FALSE(u.CanRedo());
  u.Undo(&x.m);
  EXPECT_EQ(x.State(), "before");
  EXPECT_STREQ(x.m.Name(), "/somewhere/house.vexoxml");
  ASSERT_TRUE(u.CanRedo());
  EXPECT_EQ(u.RedoDescription(), "Rename");
  u.Redo(&x.m);
  EXPECT_EQ(x.State(), "after");
  EXPECT_FALSE(u.CanRedo());
  // A new change after an undo gives redo up: it would throw the change away.
  u.Push(&x.m, "a");
  u.Undo(&x.m);
  EXPECT_TRUE(u.CanRedo());
  u.Push(&x.m, "b");
  EXPECT_FALSE(u.CanRedo());
}

TEST(UndoRing, FoldersAndFiles) {
  struct Case {
    const char* name;
    int levels;
    std::string project;
    bool local;
    bool privateFolder;
    int files;  // after one push
  };
  const auto beside = Project("files.vexoxml");
  const Case cases[] = {
      {"beside the project", 3, beside.string(), false, false, 1},
      {"local undo", 3, beside.string(), true, true, 1},
      {"no folder", 2, "NoName.zan", false, true, 1},
      {"no levels", 0, beside.string(), false, false, 0},
  };
  for (const Case& c : cases) {
    Model x;
    UndoStore u;
    const fs::path folder = u.Init(c.levels, c.project, c.local);
    ASSERT_FALSE(folder.empty()) << c.name;
    EXPECT_EQ(folder == UndoStore::PrivateFolder(), c.privateFolder) << c.name;
    if (c.privateFolder) {
      EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << c.name;
    }
    EXPECT_TRUE(u.Push(&x.m, "x")) << c.name;
    const std::string tail = fs::path(c.project).filename().string();
    EXPECT_EQ(FilesIn(folder, "$" + tail), c.files) << c.name;
    EXPECT_EQ(u.CanUndo(), c.files > 0) << c.name;
    u.Clear();
    EXPECT_EQ(FilesIn(folder, "$" + tail), 0) << c.name;
  }
}

TEST(UndoRing, AnotherProjectOrTheEndDeletesTheFiles) {
  Model x;
  const auto a = Project("first.vexoxml");
  const auto b = Project("second.vexoxml");
  {
    UndoStore u;
    u.Init(3, a.string(), false);
    u.Push(&x.m, "1");
    u.Push(&x.m, "2");
    u.Undo(&x.m);  // writes the redo file too
    EXPECT_EQ(FilesIn(a.parent_path(), "$first.vexoxml"), 3);
    u.Init(3, b.string(), false);
    EXPECT_EQ(FilesIn(a.parent_path(), "$first.vexoxml"), 0);
    u.Push(&x.m, "3");
    EXPECT_EQ(FilesIn(b.parent_path(), "$second.vexoxml"), 1);
  }
  EXPECT_EQ(FilesIn(b.parent_path(), "$second.vexoxml"), 0);
}

TEST(UndoRing, SnapshotNamesAreThisProcesssAndLeadBackToTheProject) {
  UndoStore u;
  u.Init(2, "/p/house.zan", false);
  EXPECT_EQ(u.StepPath(1), fs::path("/p/$1-" + std::to_string(::getpid()) + "$house.zan"));
  const struct {
    const char* snapshot;
    const char* project;
  } cases[] = {
      {"/p/$2$house.zan", "/p/house.zan"},
      {"/p/$0-123$house.vexoxml", "/p/house.vexoxml"},
      {"/p/house.zan", ""},
      {"/p/$house.zan", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UndoStore::ProjectOfSnapshot(c.snapshot), c.project) << c.snapshot;
}

TEST(UndoRing, UnboundKeepsDescriptionsOnly) {
  Model x;
  UndoStore u(2);
  for (const char* d : {"a", "b", "c"}) u.Push(&x.m, d);
  ASSERT_EQ(u.Steps().size(), 2u);
  EXPECT_EQ(u.Steps()[1].description, "c");
  EXPECT_FALSE(u.CanUndo());
}

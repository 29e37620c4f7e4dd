// The archive of the work on a drawing: a save and load round trip, damaged and cut options,
// and a source drawing that has moved.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cadora/archive.h"
#include "cadora/export.h"
#include "dxf_test_util.h"
#include "zanmdl/entities.h"

using namespace cadora;
namespace fs = std::filesystem;

namespace {

// Reads the file in binary mode, so the archive text is searched byte for byte, with no newline
// translation.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A drawing of two wall lines in millimetres.
fs::path WriteDrawing(const fs::path& dir) {
  const fs::path p = dir / "plan.dxf";
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before its path is returned. Both LINEs are on layer A21: (0,0)-(4000,0) and
  // (4000,0)-(4000,3000).
  std::ofstream(p) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nA21\n10\n0\n20\n0\n11\n4000\n21\n0\n"
                      "0\nLINE\n8\nA21\n10\n4000\n20\n0\n11\n4000\n21\n3000\n0\nENDSEC\n0\nEOF\n";
  return p;
}

// Holds what a save reads and a load fills. The elements made in Build are given the project as
// their owner.
struct Work {
  PlanDocument doc;
  std::vector<PlanNode> nodes;
  ZanTotalModel project;
  FilterSettings filter;
};

// The document after opening the drawing and a little work: a centre line, a closed space of
// four faces with elements, a window and a door, and a node.
void Build(Work& w, const fs::path& drawing) {
  // The flags set here must come back after a load, because the round-trip test compares every
  // index up to kFlagCount.
  w.filter.Flag(0) = 1;
  w.filter.Flag(7) = 1;
  w.filter.Flag(8) = 1;
  w.filter.Flag(16) = 1;
  w.filter.floor = 3;
  w.filter.height = 2.8;
  w.filter.orientation = 15;
  // The test requires -1 from this import.
  ASSERT_EQ(ImportDrawing(drawing, w.doc, w.filter), -1);
  // The path of the drawing without its extension, dir/plan; the round trip expects it unchanged.
  w.doc.basePath = (drawing.parent_path() / drawing.stem()).string();
  // A centre line along y = 0.15 from x 0 to 4, and a second one below along x = 3.85. They cross
  // at (3.85, 0.15), the point of the node.
  PlanLine* c = w.doc.drawing.AddCenterLine(0, 0.15, 4, 0.15, 0.3, kPenLightGreen);
  c->SetName("C-1");
  PlanLine* c2 = w.doc.drawing.AddCenterLine(3.85, 0, 3.85, 3, 0.3, kPenLightGreen);
  // After the load the test checks line0's name "C-1" and the x of the point, 3.85.
  w.nodes.push_back({w.doc.points.FindOrAdd(3.85, 0.15), c, c2});

  // The faces and the space's floor share this one element, so the archive must hold two element
  // records: this one and the glazing.
  auto* wall = new ConstructionElement(&w.project);
  wall->Sfb("21.30.01");
  wall->Name("Outer wall");
  auto* glass = new CompletionElement(&w.project);
  glass->Sfb("31.10.02");
  // The corners of a 4 x 3 m rectangle that matches the drawing's lines. The area of 12 is checked
  // after the load.
  PlanPoint* p[4] = {w.doc.points.FindOrAdd(0, 0), w.doc.points.FindOrAdd(4, 0), w.doc.points.FindOrAdd(4, 3),
                     w.doc.points.FindOrAdd(0, 3)};
  PlanSpace* s = w.doc.spaces.AddSpace("Kitchen", 1);
  s->floorElement = wall;  // the same element as the faces: archived once
  for (int i = 0; i < 4; ++i) {
    // Face i runs from corner i to corner (i + 1) % 4, so face 3 closes at (0,0). Only face 0, the
    // bottom side, gets cid "C-350".
    PlanFace* f = w.doc.faces.AddFace(p[i], p[(i + 1) % 4], 0.3, 0);
    f->element = wall;
    f->SetCid(i == 0 ? "C-350" : "");
    s->faces.Add(f);
  }
  // The window lies from (1,0) to (2,0) on face 0, so FindFaceThrough returns the face with cid
  // "C-350".
  PlanWinDoor* win = w.doc.faces.AddWinDoor(w.doc.points.FindOrAdd(1, 0), w.doc.points.FindOrAdd(2, 0), kPenWindoor, 1);
  win->offset = 0.7;
  win->height = 1.8;
  win->element = glass;
  win->face = w.doc.faces.FindFaceThrough(*win->p0, *win->p1);
  // The door lies from (4,1) to (4,2) on face 1, whose cid is empty. It gets no element, unlike
  // the window.
  PlanWinDoor* door = w.doc.faces.AddWinDoor(w.doc.points.FindOrAdd(4, 1), w.doc.points.FindOrAdd(4, 2), kPenWindoor, 0);
  door->height = 2.1;
  door->face = w.doc.faces.FindFaceThrough(*door->p0, *door->p1);
}

}  // namespace

TEST(Archive, SaveAndLoadRestoreThePlan) {
  const fs::path dir = cadora_test::TestDir();
  Work before;
  Build(before, WriteDrawing(dir));
  const fs::path arc = dir / "plan.arc";
  ASSERT_TRUE(SaveArchive(before.doc, before.filter, arc, &before.nodes));

  const std::string text = ReadText(arc);
  EXPECT_NE(text.find("FILE_SCHEMA"), std::string::npos);
  EXPECT_NE(text.find("DXFARCH"), std::string::npos);
  // The archive holds no A21 text, yet the test expects both drawing lines back after the load.
  EXPECT_EQ(text.find("'A21'"), std::string::npos);  // drawing lines stay in the drawing
  // One element record for the walls and the floor, one for the glazing.
  size_t elems = 0;
  // The search starts one past each match, so every record is counted exactly once.
  for (size_t at = 0; (at = text.find("DXF_BUILD_ELEM(", at)) != std::string::npos; ++at) ++elems;
  EXPECT_EQ(elems, 2u);
  EXPECT_NE(text.find("'C-350',#"), std::string::npos);

  Work after;
  ArchiveHooks hooks;
  // Only the nodes hook is set. The drawing is still where it was saved, so no locate or message
  // hook is needed.
  hooks.nodes = &after.nodes;
  ASSERT_TRUE(LoadArchive(after.doc, after.filter, &after.project, arc, hooks));
  for (int i = 0; i < FilterSettings::kFlagCount; ++i) EXPECT_EQ(after.filter.Flag(i), before.filter.Flag(i)) << i;
  EXPECT_DOUBLE_EQ(after.filter.floor, 3);
  EXPECT_DOUBLE_EQ(after.filter.height, 2.8);
  EXPECT_DOUBLE_EQ(after.filter.orientation, 15);
  EXPECT_EQ(after.doc.basePath, before.doc.basePath);
  EXPECT_FALSE(after.doc.modified);
  // Equal counts mean no point was lost or duplicated, including the node point and the window and
  // door ends.
  EXPECT_EQ(after.doc.points.Count(), before.doc.points.Count());

  int drawing = 0, centre = 0;
  for (PlanLine* l : after.doc.drawing.Lines()) (l->kind == kCenterLine ? centre : drawing)++;
  EXPECT_EQ(drawing, 2);
  EXPECT_EQ(centre, 2);
  ASSERT_EQ(after.nodes.size(), 1u);
  EXPECT_EQ(after.nodes[0].line0->name, "C-1");
  EXPECT_DOUBLE_EQ(after.nodes[0].point->x, 3.85);

  ASSERT_EQ(after.doc.spaces.Spaces().size(), 1u);
  PlanSpace* s = after.doc.spaces.Spaces().front();
  EXPECT_EQ(s->name, "Kitchen");
  EXPECT_EQ(s->type, 1);
  // 4 m by 3 m gives 12.
  EXPECT_DOUBLE_EQ(PlanSpaceList::Area(*s), 12);
  ASSERT_NE(s->floorElement, nullptr);
  EXPECT_STREQ(s->floorElement->Sfb().c_str(), "21.30.01");
  EXPECT_STREQ(s->floorElement->Name().c_str(), "Outer wall");
  EXPECT_TRUE(s->floorElement->IsKindOf(ConstructionElement::kType));
  int faces = 0;
  std::vector<PlanWinDoor*> windoors;
  for (PlanLine* l : after.doc.faces.Lines()) {
    if (l->kind == kFace) {
      ++faces;
      // Each face must point to the very object used as the floor element. The single record is
      // shared, not copied for each reference.
      EXPECT_EQ(static_cast<PlanFace*>(l)->element, s->floorElement);
    }
    if (l->kind == kWinDoor) windoors.push_back(static_cast<PlanWinDoor*>(l));
  }
  EXPECT_EQ(faces, 4);
  ASSERT_EQ(windoors.size(), 2u);
  for (PlanWinDoor* w : windoors) {
    ASSERT_NE(w->face, nullptr);
    // The window sits on face 0 (cid "C-350") and the door on face 1 (empty cid).
    EXPECT_TRUE(w->window ? w->face->cid == "C-350" : w->face->cid.empty());
    EXPECT_DOUBLE_EQ(w->height, w->window ? 1.8 : 2.1);
    EXPECT_EQ(w->element != nullptr, w->window == 1);
  }
}

TEST(Archive, OptionsCutShortOrDamagedAndAMovedDrawing) {
  const fs::path dir = cadora_test::TestDir();
  const fs::path drawing = WriteDrawing(dir);
  std::string options;
  // Six of the 28 flags are on. Each flag is written as a real, "1.," or "0.,", and two more reals
  // follow: 500. and -0.5.
  auto on = [](int i) { return i == 0 || i == 7 || i == 8 || i == 16 || i == 20 || i == 25; };
  for (int i = 0; i < 28; ++i) options += on(i) ? "1.," : "0.,";
  const std::string head = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('x.arc','',(''),(''),'','','');\nFILE_SCHEMA(('DXFARCH'));\nENDSEC;\nDATA;\n";
  const fs::path moved = dir / "moved.dxf";
  // Moving the drawing leaves the archive naming a missing path, which makes the load call the
  // locate hook.
  fs::rename(drawing, moved);
  // The options hold only flags and two reals, with no floor. The test therefore expects floor to
  // keep the 7 set below, delta to read 0, and orientation to come from the 90. of DXF_SPACELIST.
  std::ofstream(dir / "cut.arc") << head << "#1=DXF_FILTER((" << options << "500.,-0.5));\n#2=DXF_SPACELIST('"
                                 << (dir / "plan.dxf").string() << "',90.,());\nENDSEC;\nEND-ISO-10303-21;\n";
  FilterSettings f;
  f.floor = 7;
  PlanDocument doc;
  ZanTotalModel project;
  std::vector<std::string> messages;
  std::string asked;
  ArchiveHooks hooks;
  hooks.message = [&](const std::string& m) { messages.push_back(m); };
  // The hook receives the missing path and answers with the moved file. The message hook is
  // expected to fire exactly once.
  hooks.locate = [&](const std::string& missing) {
    asked = missing;
    return moved.string();
  };
  ASSERT_TRUE(LoadArchive(doc, f, &project, dir / "cut.arc", hooks));
  for (int i = 0; i < 28; ++i) EXPECT_EQ(f.Flag(i), on(i) ? 1 : 0) << i;
  EXPECT_DOUBLE_EQ(f.scale, 500);
  EXPECT_DOUBLE_EQ(f.delta, 0);
  EXPECT_DOUBLE_EQ(f.floor, 7);
  EXPECT_DOUBLE_EQ(f.orientation, 90);
  EXPECT_EQ(asked, (dir / "plan.dxf").string());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "The original DXF-file file '" + (dir / "plan.dxf").string() + "' does not exist. Locate the file");
  // basePath follows the located file.
  EXPECT_EQ(doc.basePath, (dir / "moved").string());
  EXPECT_EQ(doc.drawing.Count(), 2u);  // the filter lets A21 through; the lines are in metres of 500 units
  // The 4000-unit line at 500 units a metre measures 8 m, the value expected in extents[2].
  EXPECT_DOUBLE_EQ(doc.extents[2], 8);

  // Cancelled: only settings and points; and an archive with read errors rebuilds nothing.
  PlanDocument none;
  // With no locate hook the drawing is not found. The load still returns true, but no drawing line
  // comes in.
  ArchiveHooks cancel;
  EXPECT_TRUE(LoadArchive(none, f, &project, dir / "cut.arc", cancel));
  EXPECT_EQ(none.drawing.Count(), 0u);
  // A valid point followed by an unknown record. The load fails and keeps none of the points, not
  // even the one read before the error.
  std::ofstream(dir / "bad.arc") << head << "#1=DXF_POINT(1.,2.);\n#2=NO_SUCH_THING(1.);\nENDSEC;\nEND-ISO-10303-21;\n";
  PlanDocument bad;
  EXPECT_FALSE(LoadArchive(bad, f, &project, dir / "bad.arc", cancel));
  EXPECT_EQ(bad.points.Count(), 0u);
}

// The archive and the exported project take the mode of the file they replace, or the umask's
// default for a new file, and their headers name the files themselves.
TEST(Archive, SavedFilesKeepTheirModeAndNameThemselves) {
  const fs::path dir = cadora_test::TestDir();
  Work w;
  Build(w, WriteDrawing(dir));
  // With umask 022 a new file gets 0666 & ~022 = 0644. The old mask is restored after the loop.
  const mode_t mask = ::umask(022);
  struct Case {
    const char* name;
    bool archive;
    int before;  // mode of the file replaced; -1: none yet
    int after;
  };
  const Case cases[] = {
      {"plan.arc", true, -1, 0644},        {"kept.arc", true, 0640, 0640},
      {"two_rooms.zan", false, -1, 0644},  {"shared.zan", false, 0664, 0664},
      {"own.vexoxml", false, 0600, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = dir / c.name;
    if (c.before >= 0) {
      std::ofstream(target) << "previous\n";
      // The replaced file's mode is set before saving, and the save must carry it over.
      fs::permissions(target, static_cast<fs::perms>(c.before));
    }
    ASSERT_TRUE(c.archive ? SaveArchive(w.doc, w.filter, target, &w.nodes)
                          : WriteProject(w.doc, &w.project, w.filter, target, {}));
    // Masking with perms::all drops the setuid, setgid and sticky bits before comparing.
    EXPECT_EQ(static_cast<int>(fs::status(target).permissions() & fs::perms::all), c.after);
    // The header must name the final file, not some intermediate name.
    EXPECT_NE(ReadText(target).find(std::string("FILE_NAME('") + c.name + "','"), std::string::npos);
  }
  ::umask(mask);
  // After all saves, no ".tmp" file and no name containing ".writing-" may remain in the folder.
  for (const auto& e : fs::directory_iterator(dir))  // nothing left under another name
    EXPECT_TRUE(e.path().extension() != ".tmp" && e.path().string().find(".writing-") == std::string::npos) << e.path();
}

// Every real of the archive reads back as the same double: points of a plan drawn at grid
// coordinates and the storey settings, small, thirds and signed zeros among them.
TEST(Archive, RealsReadBackBitForBit) {
  const fs::path dir = cadora_test::TestDir();
  Work before;
  Build(before, WriteDrawing(dir));
  // Each pair has a distinct y, so the table cannot merge two of them into one point. -0.0 must
  // survive with its sign.
  const std::vector<std::pair<double, double>> far = {
      {512345.678, 6172839.123}, {6172839.123, 512345.678}, {0.1, 100}, {1.0 / 3.0, 200}, {1e-9, 300}, {-0.0, 400}};
  for (auto [x, y] : far) before.doc.points.FindOrAdd(x, y);
  before.filter.floor = 1.0 / 3.0;
  before.filter.height = 0.1;
  before.filter.winOffset = 1e-9;
  before.filter.winHeight = -0.0;
  before.filter.doorHeight = 6172839.123;
  // 512345.678e-8 is 0.00512345678.
  before.filter.delta = 512345.678e-8;
  const fs::path arc = dir / "far.arc";
  ASSERT_TRUE(SaveArchive(before.doc, before.filter, arc, &before.nodes));

  Work after;
  ArchiveHooks hooks;
  hooks.nodes = &after.nodes;
  ASSERT_TRUE(LoadArchive(after.doc, after.filter, &after.project, arc, hooks));
  // Comparing bytes tells -0.0 from 0.0 and catches a difference of one unit in the last place,
  // which EXPECT_DOUBLE_EQ tolerates.
  auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (auto [x, y] : far) {
    bool found = false;
    // Every one of the 256 chains reached through First(b) and next is searched, since the test
    // does not work out which chain holds a given point.
    for (int b = 0; b < 256 && !found; ++b)
      for (PlanPoint* p = after.doc.points.First(b); p && !found; p = p->next) found = same(p->x, x) && same(p->y, y);
    EXPECT_TRUE(found) << x << " " << y;
  }
  EXPECT_TRUE(same(after.filter.floor, 1.0 / 3.0));
  EXPECT_TRUE(same(after.filter.height, 0.1));
  EXPECT_TRUE(same(after.filter.winOffset, 1e-9));
  EXPECT_TRUE(same(after.filter.winHeight, -0.0));
  EXPECT_TRUE(same(after.filter.doorHeight, 6172839.123));
  EXPECT_TRUE(same(after.filter.delta, 512345.678e-8));
}

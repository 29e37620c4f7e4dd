// Cells and face sides: initialisation, orientation, volume, inward normals and measures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "zanmdl/entities.h"

namespace fs = std::filesystem;
using namespace fixtures;

namespace {

// Function-local static, so the list exists before any test runs. It is shared by every test in
// this file, which is why FileTest::SetUp clears it.
std::vector<std::string>& Messages() {
  static std::vector<std::string> m;
  return m;
}
// Message callback handed to ZanTotalModel. Each reported text is kept, so a test can search the
// list or turn each entry into a failure.
void Collect(const char* text) { Messages().push_back(text); }

// Walks the face's side list and returns the first side whose faces_cell is c, skipping null
// entries. Passing nullptr finds the outer side, the one facing no cell. Returns nullptr when no
// side matches.
FaceSide* SideOf(Face* f, Cell* c) {
  for (STEPlist* n = f->has_face_side->first; n; n = n->next) {
    auto* s = static_cast<FaceSide*>(n->value.inst);
    if (s && s->faces_cell == c) return s;
  }
  return nullptr;
}

// The ASSERTs return only from this helper, so a missing side or normal ends this check while the
// caller goes on. The 1e-12 tolerance expects exact unit axis vectors.
void ExpectNormal(FaceSide* s, double x, double y, double z) {
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->has_normal, nullptr);
  EXPECT_NEAR(s->has_normal->x, x, 1e-12);
  EXPECT_NEAR(s->has_normal->y, y, 1e-12);
  EXPECT_NEAR(s->has_normal->z, z, 1e-12);
}

// The box of the fixture, however its faces are listed or its loops run, once initialised:
// floor, ceiling, then the walls y = 0, x = 5, y = 4, x = 0 (plan order).
void ExpectBox(Cell* c, const std::vector<Face*>& faces, double sign) {
  // Must run first: volume, normals, distances and BelongToCell are all read from the initialised
  // cell. 60 is the volume of the 5 by 4 by 3 box, times the sign the case expects.
  c->Initialize();
  EXPECT_NEAR(c->volume, 60.0 * sign, 1e-9);
  EXPECT_TRUE(c->Complete());
  EXPECT_NEAR(c->FloorArea(), 20.0, 1e-9);
  EXPECT_TRUE(c->Convex());
  // Rows follow the face order given above. The floor's inward normal points up (+z), the
  // ceiling's down, and each wall's points into the box, so the wall at x = 5 gets -x.
  const double inward[6][3] = {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}};
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    FaceSide* s = SideOf(faces[i], c);
    ExpectNormal(s, inward[i][0], inward[i][1], inward[i][2]);
    // The centre of the box. For the floor and ceiling (i < 2) it lies half the height, 1.5, from
    // the face. The walls y = 0 and y = 4 (even i) are half the depth away, 2.0. The walls x = 5
    // and x = 0 are 2.5 away; for i = 3, 5 - 2.5 = 2.5.
    Vector centre(2.5, 2, 1.5);
    double expected = i < 2 ? 1.5 : (i % 2 == 0 ? 2.0 : 2.5);
    EXPECT_NEAR(s->Dist(centre), expected, 1e-12);  // positive inside
    EXPECT_TRUE(s->BelongToCell());
  }
}

// Floor, ceiling, then the walls in RoomParts order, which is the order the table in ExpectBox
// assumes.
std::vector<Face*> BoxFaces(const RoomParts& r) {
  std::vector<Face*> f = {r.floor, r.ceiling};
  f.insert(f.end(), r.walls.begin(), r.walls.end());
  return f;
}

// order is the face listing handed to RoomOptions::face_order; an empty list keeps the fixture's
// own order. reversed is a bit mask of loops to run backwards. sign is the expected sign of the
// volume.
struct BoxCase {
  const char* name;
  std::vector<int> order;
  unsigned reversed;
  double sign;  // the first listed face decides the sign of the volume
};

// gtest prints a parameter through this overload, so a failure shows the case name rather than the
// struct's bytes.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

// Worked signs: "loops reversed" keeps face 0 first and sets bit 0, giving -1. Order {4, ...} with
// only bit 4 set reverses the first listed face, giving -1. Order {3, ...} with mask 0b100110
// leaves face 3 as built, giving +1.
const BoxCase kBoxCases[] = {
    {"as built", {}, 0, 1},
    {"faces reordered", {5, 3, 0, 2, 4, 1}, 0, 1},
    {"loops reversed", {}, 0b101011, -1},
    {"reordered, first loop reversed", {4, 0, 1, 5, 2, 3}, 0b010000, -1},
    {"reordered, others reversed", {3, 1, 5, 0, 2, 4}, 0b100110, 1},
};

class BoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxTest, VolumeFloorAndInwardNormals) {
  ZanTotalModel m;
  RoomOptions opt;
  opt.face_order = GetParam().order;
  opt.reversed = GetParam().reversed;
  Project p = MakeBoxRoom(&m, opt);
  ExpectBox(p.rooms[0].cell, BoxFaces(p.rooms[0]), GetParam().sign);
}

// gtest names allow only letters, digits and '_'. Every other character becomes '_', so "faces
// reordered" becomes "faces_reordered".
INSTANTIATE_TEST_SUITE_P(Cases, BoxTest, ::testing::ValuesIn(kBoxCases),
                         [](const auto& info) {
                           std::string s = info.param.name;
                           for (char& ch : s)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return s;
                         });

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's
    // directories. TearDown removes the directory with everything in it.
    dir_ = fs::path(::testing::TempDir()) / ("zan_topo_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // Without this, messages left by an earlier test would fail this one.
    Messages().clear();
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string P(const char* name) { return (dir_ / name).string(); }

  // Writes `m` in the given form and reads it into `back`; 0 when both went well.
  void RoundTrip(ZanTotalModel& m, ZanTotalModel& back, bool xml) {
    // The extension follows the form; the same directory serves both forms.
    std::string path = P(xml ? "box.vexoxml" : "box.zan");
    if (xml) {
      ASSERT_GT(m.WriteXml(path.c_str(), "test"), 0);
      // The model is made current before each read in both branches. Write must return a positive
      // value; a read returning 0 is taken as a clean read.
      CurrentModel(&back);
      // The XML reader gets its file from the model's name, hence the nullptr argument.
      back.Name(path.c_str());
      ASSERT_EQ(back.ReadXml(nullptr), 0);
    } else {
      ASSERT_GT(m.Write(path.c_str(), "test"), 0);
      CurrentModel(&back);
      ASSERT_EQ(back.Read(true, path.c_str()), 0);
    }
  }

  fs::path dir_;
};

// Faces of the read box in build order, found by their place in the written model.
std::vector<Face*> ReadFaces(ZanTotalModel& back, const std::vector<Face*>& written,
                             ZanTotalModel& from) {
  // Matches faces by position. The written model's faces and the read model's faces are each
  // collected in instance order, and each written face maps to the read face at the same index;
  // the written face at index 2 maps to read[2]. This relies on the reader keeping instance order.
  // Faces that are not found are dropped, so callers check for six.
  std::vector<Face*> all, out;
  for (STEPheader* h = from.Inst(); h; h = h->NextHead())
    if (h->Type() == Face::kType) all.push_back(static_cast<Face*>(h));
  std::vector<Face*> read;
  for (STEPheader* h = back.Inst(); h; h = h->NextHead())
    if (h->Type() == Face::kType) read.push_back(static_cast<Face*>(h));
  for (Face* f : written)
    for (size_t i = 0; i < all.size() && i < read.size(); ++i)
      if (all[i] == f) out.push_back(read[i]);
  return out;
}

TEST_F(FileTest, BoxReadFromBothFormsInitialisesAsBuilt) {
  for (bool xml : {false, true}) {
    // Case 0 (as built) and case 3 (reordered, first loop reversed, sign -1). The reversed first
    // loop must survive the file for the negative volume to come back.
    for (const BoxCase& c : {kBoxCases[0], kBoxCases[3]}) {
      SCOPED_TRACE(std::string(xml ? "xml " : "text ") + c.name);
      ZanTotalModel m(Collect);
      RoomOptions opt;
      opt.face_order = c.order;
      opt.reversed = c.reversed;
      Project p = MakeBoxRoom(&m, opt);
      ZanTotalModel back(Collect);
      RoundTrip(m, back, xml);
      auto* cell = static_cast<Cell*>(back.FindFirst(Cell::kType));
      ASSERT_NE(cell, nullptr);
      EXPECT_STREQ(cell->Id(), p.rooms[0].cell->Id());
      std::vector<Face*> faces = ReadFaces(back, BoxFaces(p.rooms[0]), m);
      ASSERT_EQ(faces.size(), 6u);
      ExpectBox(cell, faces, c.sign);
      // Any message reported while writing, reading or initialising fails the test.
      for (const std::string& s : Messages()) ADD_FAILURE() << s;
    }
  }
}

// A project file is outside input: a vertex without point and an edge with one vertex are
// reported and left out, never dereferenced.
TEST_F(FileTest, IncompleteTopologyIsReportedNotFollowed) {
  ZanTotalModel m(Collect);
  Project p = MakeBoxRoom(&m);
  RoomParts& r = p.rooms[0];
  // The ceiling loses a point of one corner; a wall edge loses its second vertex.
  auto* ceilingEdge = static_cast<Edge*>(r.ceiling->has_edge->first->value.inst);
  ceilingEdge->FirstVertex()->has_geometry = nullptr;
  // The second edge of walls[2].
  auto* wallEdge = static_cast<Edge*>(r.walls[2]->has_edge->first->next->value.inst);
  wallEdge->has_vertex->Delete(1);
  ZanTotalModel back(Collect);
  RoundTrip(m, back, false);
  // Messages from the write and the read are dropped, so the three reports checked below must come
  // from Initialize.
  Messages().clear();

  auto* cell = static_cast<Cell*>(back.FindFirst(Cell::kType));
  ASSERT_NE(cell, nullptr);
  cell->Initialize();
  EXPECT_FALSE(cell->Complete());
  // A point missing, an edge too short, and a loop that no longer closes (the wall whose edge lost
  // a vertex) must each be reported.
  bool noPoint = false, oneVertex = false, open = false;
  for (const std::string& s : Messages()) {
    noPoint |= s.find("has no point") != std::string::npos;
    oneVertex |= s.find("fewer than two vertices") != std::string::npos;
    open |= s.find("does not close") != std::string::npos;
  }
  EXPECT_TRUE(noPoint && oneVertex && open);
  // The rest of the cell still answers without touching the missing parts.
  cell->Convex();
  cell->FloorArea();
  Vector4d centre(2.5, 2, 1.5);
  cell->InsideCell(centre);
  Vector3d out(&back);
  for (STEPheader* h = back.Inst(); h; h = h->NextHead()) {
    if (h->Type() == Edge::kType) static_cast<Edge*>(h)->CalcDirVect();
    if (h->Type() == FaceSide::kType) {
      auto* s = static_cast<FaceSide*>(h);
      // A side without a face gives Point2D a null vertex, which is covered too.
      Vertex* v = s->has_face ? s->has_face->vertex(0) : nullptr;
      s->Point2D(v, out);
      s->AreaCor();
    }
  }
}

// The reader reports a reference to an entity of the wrong type and keeps it in its slot:
// the topology must not take it for what it should be.
TEST_F(FileTest, WrongTypedReferencesAreNotFollowed) {
  ZanTotalModel m(Collect);
  MakeBoxRoom(&m);
  std::string path = P("wrong.zan");
  ASSERT_GT(m.Write(path.c_str(), "test"), 0);
  std::stringstream in;
  in << std::ifstream(path).rdbuf();
  std::string text = in.str();
  std::smatch cell, face;
  // Finds the record numbers of the first CELL and the first FACE in the written text.
  ASSERT_TRUE(std::regex_search(text, cell, std::regex("#(\\d+) = CELL\\(")));
  ASSERT_TRUE(std::regex_search(text, face, std::regex("#(\\d+) = FACE\\(")));
  const std::string c = "#" + cell[1].str(), f = "#" + face[1].str();
  // A face among the cell's sides, a cell as a vertex's point and as an edge's vertex.
  text = std::regex_replace(text, std::regex("(= CELL\\('[^']*',[^,]*,\\()#\\d+"), "$1" + f);
  // Only the first VERTEX record gets the cell as its point, and only the first EDGE gets the cell
  // as its first vertex.
  text = std::regex_replace(text, std::regex("(= VERTEX\\('[^']*',)#\\d+"), "$1" + c,
                            std::regex_constants::format_first_only);
  text = std::regex_replace(text, std::regex("(= EDGE\\('[^']*',[^,]*,\\()#\\d+"), "$1" + c,
                            std::regex_constants::format_first_only);
  std::ofstream(path) << text;

  ZanTotalModel back(Collect);
  CurrentModel(&back);
  // A positive result means the reader reported errors.
  EXPECT_GT(back.Read(true, path.c_str()), 0);  // the reader tells
  Messages().clear();
  auto* read = static_cast<Cell*>(back.FindFirst(Cell::kType));
  ASSERT_NE(read, nullptr);
  read->Initialize();
  EXPECT_FALSE(read->Complete());
  // The face never reached the cell's sides: the reader left it out.
  for (STEPlist* l = read->BoundedBy() ? read->BoundedBy()->First() : nullptr; l; l = l->next)
    EXPECT_TRUE(!l->value.inst || l->value.inst->Type() != Face::kType);
  read->Convex();
  read->FloorArea();
  // One of the six sides was replaced by the face and dropped, leaving 5.
  EXPECT_EQ(read->Faces(), 5);
  for (STEPheader* h = back.Inst(); h; h = h->NextHead()) {
    if (h->Type() == Vertex::kType) {
      auto* v = static_cast<Vertex*>(h);
      v->X();
      // The test expects a Vector3d afterwards, so the cell placed as a point is replaced by a new
      // point.
      v->AddGeometry();  // a wrong point is replaced, not written into
      EXPECT_EQ(v->HasGeometry()->Type() == Vector3d::kType, true);
    }
  }
}

TEST(Cell, LShapedRoomIsNotConvex) {
  ZanTotalModel m;
  Project p = MakeLRoom(&m);
  Cell* c = p.rooms[0].cell;
  c->Initialize();
  // fabs, since the sign depends on which face is listed first. 81 over the floor area of 27 gives
  // a height of 3.
  EXPECT_NEAR(std::fabs(c->volume), 81.0, 1e-9);
  EXPECT_TRUE(c->Complete());
  EXPECT_NEAR(c->FloorArea(), 27.0, 1e-9);
  EXPECT_FALSE(c->Convex());
}

TEST(Cell, InsideCellIsStrict) {
  ZanTotalModel m;
  Cell* c = MakeBoxRoom(&m).rooms[0].cell;
  Vector4d none(1, 1, 1);
  // Before Initialize no side has a normal, and the answer is false.
  EXPECT_FALSE(c->InsideCell(none));  // no side normals yet
  c->Initialize();
  struct {
    Vector4d p;
    bool inside;
  } cases[] = {
      {Vector4d(2.5, 2, 1.5), true},
      {Vector4d(5e-6, 2, 1.5), false},  // closer to the wall than the tolerance
      {Vector4d(1e-3, 2, 1.5), true},
      {Vector4d(6, 2, 1.5), false},
  };
  // A point 5e-6 from the wall x = 0 counts as outside, one 1e-3 away counts as inside, so the
  // tolerance lies between them. x = 6 is beyond the wall x = 5.
  for (auto& k : cases) EXPECT_EQ(c->InsideCell(k.p), k.inside) << k.p.x;
  // Homogeneous coordinates: (5, 4, 3) with w = 2 is the centre (2.5, 2, 1.5), so InsideCell must
  // divide by w.
  Vector4d scaled(5, 4, 3);  // (2.5, 2, 1.5) with w = 2
  scaled.w = 2;
  EXPECT_TRUE(c->InsideCell(scaled));
}

TEST(FaceSide, WallTypeByTiltOfInwardNormal) {
  ZanTotalModel m;
  FaceSide s(&m);
  // No normal yet gives NoNormal, whatever the limit.
  EXPECT_EQ(s.WallType(30), FaceSide::NoNormal);
  s.has_normal = new Vector3d(&m);
  // Degrees to radians. The 0.1-degree steps either side of 30 and 150 keep the rounded pi clear
  // of the borders.
  const double deg = 3.141592654 / 180;
  struct {
    double tilt;
    FaceSide::wallType kind;
  } cases[] = {{0, FaceSide::FloorLike}, {29.9, FaceSide::FloorLike}, {30.1, FaceSide::WallLike},
               {90, FaceSide::WallLike}, {149.9, FaceSide::WallLike}, {150.1, FaceSide::CeilingLike},
               {180, FaceSide::CeilingLike}};
  // The normal (sin t, 0, cos t) is tilted t degrees from +z. Up to 30 degrees is floor-like,
  // above 150 is ceiling-like, and everything between is wall-like.
  for (auto& k : cases) {
    s.has_normal->x = std::sin(k.tilt * deg);
    s.has_normal->y = 0;
    s.has_normal->z = std::cos(k.tilt * deg);
    EXPECT_EQ(s.WallType(30), k.kind) << k.tilt;
  }
}

TEST(FaceSide, NormalNamedAfterSideWithinIdLength) {
  ZanTotalModel m;
  Cell* c = MakeBoxRoom(&m).rooms[0].cell;
  auto* s = static_cast<FaceSide*>(c->bounded_by->first->value.inst);
  auto* t = static_cast<FaceSide*>(c->bounded_by->first->next->value.inst);
  s->Id("Floor side");
  std::string longId(60, 'x');
  t->Id(longId.c_str());
  c->Initialize();
  // The normal's id is the side's id plus "'s Normal". For the 60-character id the test expects
  // the side's id unchanged, with no suffix.
  EXPECT_STREQ(s->has_normal->Id(), "Floor side's Normal");
  EXPECT_EQ(std::string(t->has_normal->Id()), longId);
}

TEST(FaceSide, AreaCorTakesFloorThicknessOffWalls) {
  ZanTotalModel m;
  RoomOptions opt;
  opt.floor_thickness = 0.2;
  RoomParts r = MakeBoxRoom(&m, opt).rooms[0];
  r.cell->Initialize();
  // Wall y = 0 is 5 long by 3 high, so 15 less 0.2 times 5 gives 14. Wall x = 5 gives 12 less 0.8,
  // which is 11.2.
  EXPECT_NEAR(SideOf(r.walls[0], r.cell)->AreaCor(), 15 - 0.2 * 5, 1e-12);
  EXPECT_NEAR(SideOf(r.walls[1], r.cell)->AreaCor(), 12 - 0.2 * 4, 1e-12);
  EXPECT_NEAR(SideOf(r.floor, r.cell)->AreaCor(), 20, 1e-12);  // not a wall
  // An outer side faces no cell and gets 0.
  EXPECT_EQ(SideOf(r.walls[0], nullptr)->AreaCor(), 0);         // faces no cell
}

TEST(FaceSide, Point2DGivesInPlaneCoordinates) {
  ZanTotalModel m;
  RoomParts r = MakeBoxRoom(&m).rooms[0];
  r.cell->Initialize();
  Vector3d out(&m);
  // Wall y = 0, inward normal +y, centre (2.5, 0, 1.5): along the wall and up.
  FaceSide* s = SideOf(r.walls[0], r.cell);
  TopologyBuilder b(&m);
  // The corner (5, 0, 3), taken from the wall centre (2.5, 0, 1.5), lies 2.5 along the wall and
  // 1.5 up. fabs is used because the direction of the in-plane axis is not fixed.
  s->Point2D(b.Corner(5, 0, 3), out);
  EXPECT_NEAR(std::fabs(out.x), 2.5, 1e-12);
  EXPECT_NEAR(out.y, 1.5, 1e-12);
  // A horizontal side keeps plan offsets.
  SideOf(r.floor, r.cell)->Point2D(b.Corner(5, 4, 0), out);
  EXPECT_NEAR(out.x, 2.5, 1e-12);
  EXPECT_NEAR(out.y, 2.0, 1e-12);
}

TEST(Cell, OpeningBetweenRoomsTakesTheWallsCells) {
  ZanTotalModel m;
  TwoRooms t = MakeTwoRoomsWithOpening(&m);
  Cell* a = t.project.rooms[0].cell;
  Cell* b = t.project.rooms[1].cell;
  a->Initialize();
  b->Initialize();
  EXPECT_NEAR(std::fabs(a->volume), 60, 1e-9);
  EXPECT_NEAR(std::fabs(b->volume), 48, 1e-9);
  EXPECT_TRUE(a->Complete() && b->Complete());
  // Opposite inward normals on the one shared face: room a lies on the -x side of the wall, room b
  // on the +x side.
  ExpectNormal(SideOf(t.shared_wall, a), -1, 0, 0);
  ExpectNormal(SideOf(t.shared_wall, b), 1, 0, 0);
  EXPECT_EQ(t.opening_face->Side1()->faces_cell, t.shared_wall->Side1()->faces_cell);
  EXPECT_EQ(t.opening_face->Side2()->faces_cell, t.shared_wall->Side2()->faces_cell);
  EXPECT_NE(t.opening_face->Side1()->faces_cell, t.opening_face->Side2()->faces_cell);
  EXPECT_NEAR(t.opening_face->area, 2.1, 1e-12);
  EXPECT_EQ(t.opening->contained_in, t.shared_wall->RepresentsEnclElem());
  // Shared corners move once.
  a->Move(0, 0, 1);
  a->Initialize();
  EXPECT_NEAR(std::fabs(a->volume), 60, 1e-9);
  EXPECT_NEAR(t.shared_wall->center.z, 2.5, 1e-12);
}

TEST(Cell, WindowFaceSharesTheWallSides) {
  ZanTotalModel m;
  WallWithWindow w = MakeWallWithWindow(&m);
  Cell* c = w.project.rooms[0].cell;
  c->Initialize();
  EXPECT_NEAR(w.window_face->area, 2.4, 1e-12);
  // Side1 faces the room and Side2 faces no cell, matching the wall the window sits in.
  EXPECT_EQ(w.window_face->Side1()->faces_cell, c);
  EXPECT_EQ(w.window_face->Side2()->faces_cell, nullptr);
  EXPECT_EQ(w.window->contained_in, w.project.rooms[0].wall_elements[0]);
  STEPaggr* segs = w.wall->IncludesSegments();
  ASSERT_EQ(segs->GetMemberCount(), 1);
  EXPECT_EQ(segs->first->value.inst, w.window_face);
  // A second call still counts 1, so the segment list is built afresh on each call.
  EXPECT_EQ(w.wall->IncludesSegments()->GetMemberCount(), 1);  // rebuilt, not appended
}

TEST(Cell, RepresentsFindsAndCachesTheRoom) {
  ZanTotalModel m;
  RoomParts r = MakeBoxRoom(&m).rooms[0];
  // True while no room has been found. After Represents has found the room, InnerShell answers
  // false.
  EXPECT_TRUE(r.cell->InnerShell());
  EXPECT_EQ(r.cell->Represents(), r.room);
  EXPECT_FALSE(r.cell->InnerShell());
  auto* shell = new Cell(&m);
  EXPECT_EQ(shell->Represents(), nullptr);
  EXPECT_TRUE(shell->InnerShell());
  // Moving the room to another cell drops the cache.
  r.room->represented_by_cell = shell;
  // The cached room no longer points at this cell, so the cell answers nullptr and the shell finds
  // the room.
  EXPECT_EQ(r.cell->Represents(), nullptr);
  EXPECT_EQ(shell->Represents(), r.room);

  Room* heated = shell->NewHeatedRoom();
  EXPECT_EQ(heated->has_type, Heated);
  EXPECT_EQ(heated->represented_by_cell, shell);
  EXPECT_EQ(shell->NewUnheatedRoom()->has_type, Unheated);
  EXPECT_EQ(shell->NewRoom()->has_type, UnknownType);
}

TEST(FaceSide, FinishesHangOnTheFacesElement) {
  ZanTotalModel m;
  RoomParts r = MakeBoxRoom(&m).rooms[0];
  FaceSide* in = SideOf(r.walls[0], r.cell);
  FaceSide* out = SideOf(r.walls[0], nullptr);
  EXPECT_EQ(in->HasFinish(), nullptr);
  Finish* f = in->NewFinish(nullptr);
  EXPECT_EQ(f->represented_by, in);
  // NewFinish with a null element links the finish to the side but adds it to no element's finish
  // list.
  EXPECT_EQ(r.wall_elements[0]->has_finish->IsMember(f), 0);
  EXPECT_EQ(in->HasFinish(), f);
  EXPECT_EQ(out->HasFinish(), nullptr);
  Finish* g = out->NewFinish(r.wall_elements[0]);
  EXPECT_EQ(out->HasFinish(), g);
  EXPECT_EQ(in->OppositSide(), out);
  EXPECT_EQ(out->OppositSide(), in);
}

TEST(Cell, OrientationStopsAtFacesSharingNoCorner) {
  ZanTotalModel m;
  RoomParts r = MakeBoxRoom(&m).rooms[0];
  // A loose face with corners of its own: its sign stays 0 and the cell is incomplete.
  TopologyBuilder b(&m);
  // This triangle shares no corner with the box. Its loop runs counterclockwise seen from above,
  // so its unturned normal is +z.
  Face* loose = b.Polygon({{10, 0, 0}, {11, 0, 0}, {11, 1, 0}});
  b.AddSide(loose, r.cell);
  r.cell->Initialize();
  EXPECT_FALSE(r.cell->Complete());
  // Orientation spreads only through shared corners, so this face keeps sign 0 and adds no volume.
  EXPECT_EQ(loose->sign, 0);
  EXPECT_NEAR(r.cell->volume, 60, 1e-9);  // it adds nothing
  ExpectNormal(SideOf(loose, r.cell), 0, 0, 1);  // unturned face normal
  Cell empty(&m);
  // With no faces there is nothing to orient, and the cell counts as incomplete.
  empty.OrientCellFaces();
  EXPECT_FALSE(empty.Complete());
}

}  // namespace

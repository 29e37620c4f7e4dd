// The plan of a storey: merging of points, reuse and numbering of lines, areas, crossings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cadora/plan.h"

using namespace cadora;

// Each pair is merged only if both points are within 0.01 of each other and fall into one bucket.
// So 0.999 and 1.001 stay apart though only 0.002 apart, while 2.5, 0 and 2.5, 0.0099 merge.
TEST(PlanPoints, MergeWithinToleranceOnlyInsideOneBucket) {
  struct Case {
    double x0, y0, x1, y1;
    bool merged;
  } cases[] = {{1.0001, 0, 1.0030, 0, true},  {0.999, 0, 1.001, 0, false}, {2.5, 0, 2.5038, 0, true},
               {2.5, 0, 0, 2.5, false},         {2.5, 0, 2.5, 0.0099, true},  {2.5, 0, 2.5, 0.0101, false}};
  for (const Case& c : cases) {
    PlanDocument doc;
    PlanPoint* a = doc.points.FindOrAdd(c.x0, c.y0);
    PlanPoint* b = doc.points.FindOrAdd(c.x1, c.y1);
    EXPECT_EQ(a == b, c.merged) << c.x0 << " " << c.y0 << " " << c.x1 << " " << c.y1;
  }
  // The newest of several points within the tolerance answers, as a walk of the bucket finds it.
  PlanDocument doc;
  // These two points are 0.015 apart, so both are kept. 0.0075 lies within 0.01 of each, and the
  // later one is returned.
  doc.points.FindOrAdd(3.0, 0);
  PlanPoint* newer = doc.points.FindOrAdd(3.0, 0.015);
  EXPECT_EQ(doc.points.FindOrAdd(3.0, 0.0075), newer);
  // The two x values straddle a bucket boundary, which is why the second case above stays
  // unmerged.
  EXPECT_EQ(PlanPointTable::Bucket(0.999, 0), 255);
  EXPECT_EQ(PlanPointTable::Bucket(1.001, 0), 0);
}

TEST(PlanLines, SameSegmentReusedAndMergedEndsRefused) {
  PlanDocument doc;
  PlanLine* l = doc.drawing.AddLine(0, 0, 3, 0, "A21-X", 0);
  ASSERT_NE(l, nullptr);
  // The same segment under another name, and reversed with an end 0.004 off, returns the existing
  // line rather than adding one.
  EXPECT_EQ(doc.drawing.AddLine(0, 0, 3, 0, "other", 1), l);
  EXPECT_EQ(doc.drawing.AddLine(3, 0.004, 0, 0, "other", 1), l);
  // Ends 0.005 apart merge into one point, so the line would have no length and is refused.
  EXPECT_EQ(doc.drawing.AddLine(1, 1, 1.005, 1, "dot", 0), nullptr);
  EXPECT_DOUBLE_EQ(l->length, 3);
  // Point (1, 2) is 2 from the x axis, and on that side of the line from (0,0) to (3,0) the sign
  // comes out negative.
  EXPECT_DOUBLE_EQ(l->SignedDistance(PlanPoint{nullptr, 0, 1, 2}), -2);

  // A centre line over a drawing line takes that line over, keeping its name.
  PlanLine* c = doc.drawing.AddCenterLine(3, 0, 0, 0, 0.3, 0);
  EXPECT_EQ(c, l);
  EXPECT_EQ(c->kind, kCenterLine);
  EXPECT_DOUBLE_EQ(c->value, 0.3);
  EXPECT_EQ(c->name, "A21-X");
}

TEST(PlanLines, NumbersComeBackAfterRemovals) {
  PlanDocument doc;
  PlanLine* l[3];
  for (int i = 0; i < 3; ++i) l[i] = doc.drawing.AddLine(i, 0, i, 1, "x", 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(l[i]->number, i);
  for (PlanLine* x : l) doc.drawing.RemoveLine(x);
  // After all three lines are removed, the lowest number, 0, is handed out again.
  EXPECT_EQ(doc.drawing.AddLine(5, 0, 6, 0, "y", 0)->number, 0);
  EXPECT_EQ(doc.drawing.FindLine(doc.points.FindOrAdd(0, 0), doc.points.FindOrAdd(0, 1)), nullptr);
}

TEST(PlanLines, ReplacePointMovesEndsUnlessTheyAreJoined) {
  PlanDocument doc;
  PlanPoint* a = doc.points.FindOrAdd(0, 0);
  PlanPoint* b = doc.points.FindOrAdd(1, 0);
  PlanPoint* c = doc.points.FindOrAdd(1, 1);
  PlanLine* ab = doc.drawing.AddLine(0, 0, 1, 0, "", 0);
  EXPECT_TRUE(doc.drawing.ReplacePoint(b, c));
  EXPECT_EQ(ab->p1, c);
  EXPECT_EQ(doc.drawing.FindLine(a, c), ab);
  EXPECT_DOUBLE_EQ(ab->length, std::sqrt(2.0));
  // a and c are now the two ends of ab, so merging them would collapse the line and the call is
  // refused.
  EXPECT_FALSE(doc.drawing.ReplacePoint(a, c));
}

TEST(PlanLines, IntersectAndCrossPoint) {
  PlanDocument doc;
  PlanLine* l = doc.drawing.AddLine(0, 0, 2, 0, "", 0);
  PlanPoint p{nullptr, 0, 1, -1}, q{nullptr, 0, 1, 1};
  double s = -1, t = -1;
  // The vertical segment crosses l at the middle of both, so s and t are each 0.5.
  EXPECT_TRUE(l->Intersect(p, q, &s, &t));
  EXPECT_DOUBLE_EQ(s, 0.5);
  EXPECT_DOUBLE_EQ(t, 0.5);
  PlanPoint p2{nullptr, 0, 0, -1}, q2{nullptr, 0, 0, 1};
  // With outputs asked for, a crossing at l's own end returns false even though s is set to 0.
  EXPECT_FALSE(l->Intersect(p2, q2, &s, &t));
  EXPECT_DOUBLE_EQ(s, 0);
  EXPECT_TRUE(l->Intersect(p2, q2));  // no output asked: only parallelism counts
  PlanPoint p3{nullptr, 0, 0, 1}, q3{nullptr, 0, 2, 1};
  // A parallel segment never meets l.
  EXPECT_FALSE(l->Intersect(p3, q3, &s, &t));

  PlanLine* v = doc.drawing.AddLine(1.5, -3, 1.5, 4, "", 0);
  PlanPoint* x = CrossPoint(doc.points, *l, *v);
  ASSERT_NE(x, nullptr);
  EXPECT_NEAR(x->x, 1.5, 1e-12);
  EXPECT_NEAR(x->y, 0, 1e-12);
  EXPECT_TRUE(l->NotParallel(*v));
  // CrossPoint gives null for parallel lines instead of adding a point.
  EXPECT_EQ(CrossPoint(doc.points, *l, *doc.drawing.AddLine(0, 1, 5, 1, "", 0)), nullptr);
}

TEST(PlanSpaces, AreaOfClosedRingOnly) {
  PlanDocument doc;
  PlanPoint* c[4] = {doc.points.FindOrAdd(0, 0), doc.points.FindOrAdd(3, 0), doc.points.FindOrAdd(3, 4),
                     doc.points.FindOrAdd(0, 4)};
  PlanFace* f[4];
  // The four faces form a closed 3 x 4 rectangle, each with value 0.3.
  for (int i = 0; i < 4; ++i) f[i] = doc.faces.AddFace(c[i], c[(i + 1) % 4], 0.3, 0);
  for (PlanFace* x : f) ASSERT_NE(x, nullptr);
  EXPECT_EQ(f[3]->name, "Face3");
  EXPECT_EQ(doc.faces.AddFace(c[1], c[0], 0.3, 0), nullptr);  // already joined

  PlanSpace* open = doc.spaces.AddSpace("Open", 0);
  for (int i = 0; i < 3; ++i) open->faces.Add(f[i]);
  // Three faces leave the ring open, and an open ring gets area 0.
  EXPECT_EQ(PlanSpaceList::Area(*open), 0);
  EXPECT_FALSE(doc.spaces.AllSpacesClosed());
  PlanSpace* room = doc.spaces.AddSpace("Room", 0);
  // The faces are added out of order, yet the area is still 12, so Area follows the ring by its
  // points.
  for (int i : {2, 0, 3, 1}) room->faces.Add(f[i]);
  EXPECT_DOUBLE_EQ(PlanSpaceList::Area(*room), 12);
  // The centre comes out as the mean of the four corners, (1.5, 2).
  EXPECT_EQ(PlanSpaceList::UpdateCentre(*room), 4);
  EXPECT_DOUBLE_EQ(room->centreX, 1.5);
  EXPECT_DOUBLE_EQ(room->centreY, 2);
  EXPECT_EQ(doc.spaces.Current(), room);

  doc.spaces.RemoveFaceFromSpaces(f[1]);
  EXPECT_EQ(room->faceCount, 3);
  // Removing one face reopens the ring, so the area drops back to 0.
  EXPECT_EQ(PlanSpaceList::Area(*room), 0);
  doc.spaces.RemoveSpace(room);
  // With room gone, the earlier space becomes current again.
  EXPECT_EQ(doc.spaces.Current(), open);
}

TEST(PlanLines, SecondWindowOnlyWhenTheAnswerIsYes) {
  PlanDocument doc;
  PlanPoint* a = doc.points.FindOrAdd(0, 0);
  PlanPoint* b = doc.points.FindOrAdd(1, 0);
  PlanWinDoor* w = doc.faces.AddWinDoor(a, b, 0, 1);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->name, "Window0");
  EXPECT_EQ(doc.faces.AddWinDoor(b, a, 0, 0), nullptr);
  // The second opening on the same pair is added only when the callback answers yes to this exact
  // question. Its number, 1, counts windows and doors together.
  PlanWinDoor* d = doc.faces.AddWinDoor(b, a, 0, 0, [](const char* q) {
    return std::string(q) == "Windoor exist already, add a new Windoor";
  });
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->name, "Door1");
}

TEST(PlanObjectMap, SortedAndMappedEntries) {
  ObjectMap m;
  int k[4] = {0, 0, 0, 0};
  m.AddSorted(&k[0], 2);
  m.AddSorted(&k[1], 1);
  m.AddSorted(&k[2], 2);
  m.AddSorted(&k[3], 0);
  std::vector<const void*> order;
  for (const auto& e : m.Entries()) order.push_back(e.key);
  // Entries are ordered by their number, and ties keep insertion order, so k[0] comes before k[2].
  EXPECT_EQ(order, (std::vector<const void*>{&k[3], &k[1], &k[0], &k[2]}));
  ObjectMap v;
  int value = 0;
  // Values within 0.0005 of each other share one entry, but 3.2 makes a second, giving a count of
  // 2.
  EXPECT_EQ(&v.AddMapped(&k[0], &value, 3.0), &v.AddMapped(&k[0], nullptr, 3.0005));
  v.AddMapped(&k[0], nullptr, 3.2);
  EXPECT_EQ(v.Count(), 2u);
  EXPECT_TRUE(v.Remove(&k[0]));
  EXPECT_FALSE(m.Remove(&value));
}

/*
 * Tests ParmList, which files each parameter identifier under the object text taken from its
 * parentheses (or from after "@"), keeps objects and their entries newest first, and finds entries
 * by full identifier or, case-insensitively, by the part before "@".
 */
#include <gtest/gtest.h>

#include "qorn5/parmlist.h"

namespace {

TEST(ParameterTree, GroupsByObjectNewestFirst) {
  ParmList tree;
  tree.Insert("ExtTmp([Outdoor])\xB0" "C", 0, 0);
  tree.Insert("RelHumid([Outdoor])%", 9, 0);
  tree.Insert("Top(Room[1])\xB0" "C", 12, 1);
  tree.Insert("qHeating(Room[1])kW", 25, 3);
  tree.Insert("NoObject", 1, 0);                  // no "(": nothing
  tree.Insert("Cut(rest of text", 2, 0);          // no ")": the rest
  tree.Insert("Other@T(wall(1)kW", 3, 2);         // after "@", to the next ")"
  ParmObjectList* first = tree.First();
  ASSERT_NE(first, nullptr);
  // Inserted last, so it comes first; the text after "@" runs to the first ")" and keeps the inner
  // "(".
  EXPECT_STREQ(first->Id(), "wall(1");
  EXPECT_STREQ(first->Next()->Id(), "rest of text");
  ParmObjectList* room = first->Next()->Next();
  EXPECT_STREQ(room->Id(), "Room[1]");
  EXPECT_EQ(room->Groups(), 3);
  ParmObjectList* outdoor = room->Next();
  EXPECT_STREQ(outdoor->Id(), "[Outdoor]");
  EXPECT_EQ(outdoor->Groups(), 0);
  EXPECT_STREQ(outdoor->First()->Id(), "RelHumid([Outdoor])%");
  EXPECT_STREQ(outdoor->First()->ParentId(), "[Outdoor]");
  // ExtTmp was inserted before RelHumid, so it follows it.
  EXPECT_EQ(outdoor->First()->Next()->Pos(), 0);
  EXPECT_EQ(outdoor->Next(), nullptr);

  EXPECT_EQ(tree.Find("qHeating(Room[1])kW")->Pos(), 25);
  // Find needs the whole identifier, unit suffix included.
  EXPECT_EQ(tree.Find("qHeating(Room[1])"), nullptr);
  EXPECT_EQ(tree.FindPath("OTHER")->Pos(), 3);
  EXPECT_EQ(tree.FindPath("Top"), nullptr);  // no "@" in its identifiers
  tree.Delete();
  EXPECT_EQ(tree.First(), nullptr);
}

TEST(ParameterTree, ObjectTextIsLimited) {
  ParmList tree;
  std::string id = "P(" + std::string(200, 'x') + ")";
  tree.Insert(id.c_str(), 0, 0);
  // The 202-character object text is cut to the limit, while the entry keeps its full identifier.
  EXPECT_EQ(std::string(tree.First()->Id()).size(), ParmList::kMaxObjectText);
  EXPECT_STREQ(tree.First()->First()->Id(), id.c_str());
}

}  // namespace

/*
 * Tests SfbNumberSet, which collects used SfB texts of one key and kind and proposes the next free
 * one, along with its number parsing, the SfB basic tables, class prefixes and the material kind
 * an SfB text implies. Each test builds a set directly, fills it with texts and checks the
 * proposals, runs or values that come back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zandb5/sfb.h"

namespace {

// One table case: the set's kind and key, the texts already used, and the texts NextText must give
// in turn.
struct Proposal {
  int kind;
  int key;
  std::vector<const char*> used;
  std::vector<std::string> proposals;  // successive proposals without a refill
};

// Proposals follow the runs of used numbers: with m01, m02 and m04 used, m03 fills the gap, and
// the next call gives m05 with no refill, so each proposal counts as used.
TEST(Sfb, NextTextProposesOneAboveTheFirstUnbrokenRun) {
  const Proposal cases[] = {
      {SfbNumberSet::kElements, 31, {}, {"31.00.00", "31.00.01"}},
      {SfbNumberSet::kMaterials, 'm', {"m01", "m02", "m04"}, {"m03", "m05"}},
      {SfbNumberSet::kMaterials, 'm', {"m02", "m03"}, {"m04"}},
      {SfbNumberSet::kMaterials, 'e', {}, {"e00", "e01"}},
      {SfbNumberSet::kElements, 31, {"31.12.01", "31.12.02", "31.13.01"}, {"31.13.02"}},
      {SfbNumberSet::kElements, 21, {"21.10.01", "21.10.03", "21.10.02"}, {"21.10.04"}},
      {SfbNumberSet::kElements, 21, {"21.10.02", "21.20.01"}, {"21.20.02"}},  // the walk crosses subgroups
      // Other groups, two-number texts and texts without numbers change nothing.
      {SfbNumberSet::kElements, 21, {"22.10.01", "21.10", "wall"}, {"21.00.00"}},
      {SfbNumberSet::kNone, 21, {"21.10.01"}, {""}},
  };
  for (const Proposal& c : cases) {
    SfbNumberSet set;
    // Clear resets the key to -1, so the key and kind are set only after it.
    set.Clear();
    set.key = c.key;
    set.kind = c.kind;
    for (const char* t : c.used) {
      if (c.kind == SfbNumberSet::kMaterials)
        set.AddMaterial(t);
      else
        set.AddElement(t);
    }
    // The first used text labels a failing case; cases with no used texts print nothing.
    for (const std::string& p : c.proposals) EXPECT_EQ(set.NextText(), p) << (c.used.empty() ? "" : c.used[0]);
  }
}

TEST(Sfb, RunsJoinWhenAGapCloses) {
  SfbNumberSet set;
  set.key = 'f';
  set.kind = SfbNumberSet::kMaterials;
  // Added out of order: f20 and f22 form two runs until f21 joins them into 20..22, and f10 stays
  // a run of its own.
  for (const char* t : {"f20", "f22", "f21", "f10"}) set.AddMaterial(t);
  ASSERT_EQ(set.Runs().size(), 2u);
  EXPECT_EQ(set.Runs()[0].first, 10);
  EXPECT_EQ(set.Runs()[1].first, 20);
  EXPECT_EQ(set.Runs()[1].last, 22);
  set.Clear();
  EXPECT_TRUE(set.Runs().empty());
  EXPECT_EQ(set.key, -1);
  // A cleared set has no key, so nothing can be claimed.
  EXPECT_EQ(set.ClaimNext(), nullptr);
}

TEST(Sfb, ParseNumber) {
  int n = 7;
  EXPECT_EQ(SfbNumberSet::ParseNumber("abc", n), nullptr);
  EXPECT_EQ(n, 7);
  const char* text = "31.12.05";
  // The answer points past "31." at the next number.
  const char* p = SfbNumberSet::ParseNumber(text, n);
  EXPECT_EQ(n, 31);
  EXPECT_EQ(p, text + 3);
  // Digits running to the end still set the number but give null, so null alone does not mean
  // failure.
  EXPECT_EQ(SfbNumberSet::ParseNumber("x42", n), nullptr);  // digits to the end
  EXPECT_EQ(n, 42);
}

TEST(Sfb, BasicTablesAndClassPrefixes) {
  const SfbTable& t1 = SfbBasicTable1();
  EXPECT_STREQ(t1.title, "SfB Basic Table 1");
  ASSERT_EQ(t1.entries.size(), 2u);
  EXPECT_EQ(t1.entries[0].sub.size(), 7u);
  EXPECT_STREQ(t1.entries[1].sub[5], "35. Suspendes ceilings");
  const SfbTable& t3 = SfbBasicTable3();
  EXPECT_STREQ(t3.title, "SfB Basic Table 3");
  ASSERT_EQ(t3.entries.size(), 23u);
  EXPECT_STREQ(t3.entries[3].text, "e. Natural stone");
  EXPECT_STREQ(t3.entries[3].sub[3], "e3. Limestone");
  EXPECT_TRUE(t3.entries[0].sub.empty());  // "a. Glazing units" is a leaf
  EXPECT_STREQ(t3.entries.back().text, "9. Pv materials");

  EXPECT_EQ(SfbClassPrefix("e3. Limestone"), "e3");
  EXPECT_EQ(SfbClassPrefix("a. Glazing units"), "a");
  EXPECT_EQ(SfbClassPrefix("31. External walls completion"), "31");
  // Text without a dot gives its first fifteen characters.
  EXPECT_EQ(SfbClassPrefix("no dot in this rather long text"), "no dot in this ");

  struct Kind {
    const char* sfb;
    MaterialKind kind;
  };
  // Case of the letter is ignored, and an empty or "-1" text has no kind.
  const Kind kinds[] = {{"a01", MaterialKind::Glazing},   {"A03", MaterialKind::Glazing},
                        {"b01", MaterialKind::Frame},     {"c02", MaterialKind::Frame},
                        {"303", MaterialKind::Finish},    {"901", MaterialKind::Pv},
                        {"F21", MaterialKind::Construction}, {"", MaterialKind::None},
                        {"-1", MaterialKind::None}};
  for (const Kind& k : kinds) EXPECT_EQ(MaterialKindOf(k.sfb), k.kind) << k.sfb;
}

}  // namespace

// The variants a batch plans: names of the runs and their result files, titles, the element's
// number and the angle of each.
#include <gtest/gtest.h>

#include "platform/text.h"

#include "plan.h"

using vexobatch::BatchRequest;
using vexobatch::PlanVariants;

namespace {

// One row of the table: a request and, for each variant it should plan in order, the model name,
// result path, title, sfb and angle. Every vector holds one entry per expected variant, and all
// empty means no run.
struct PlanCase {
  const char* name;
  BatchRequest request;
  std::vector<std::string> models, results, texts, sfbs;
  std::vector<double> angles;
};

// Lets gtest show a failing row by its name field.
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

// Two marked alternatives. Against three angles they give six variants, alternative outer and
// angle inner, numbered _00 to _05.
const std::vector<std::string> kTwo = {"21.102 - Heavy wall", "21.105 - Light wall"};

// The last three request numbers act as first angle, step and last angle: {0, 45, 90} gives 0, 45
// and 90. With rotation off they are unused and each run gets angle 0. Each sfb is the part of an
// alternative's name before " - ", such as "21.102".
const PlanCase kPlans[] = {
    {"ThreeAngles", {"/p/House.zan", "", {}, true, 0, 45, 90},
     {"/p/House_00.zan", "/p/House_01.zan", "/p/House_02.zan"},
     {"/p/House_00.txt", "/p/House_01.txt", "/p/House_02.txt"},
     {"Rotation=0 deg", "Rotation=45 deg", "Rotation=90 deg"},
     {"", "", ""},
     {0, 45, 90}},
    {"TwoAlternativesThreeAngles", {"House.vexoxml", "21.101 - Wall", kTwo, true, 0, 45, 90},
     {"House_00.vexoxml", "House_01.vexoxml", "House_02.vexoxml", "House_03.vexoxml", "House_04.vexoxml",
      "House_05.vexoxml"},
     {"House_00.txt", "House_01.txt", "House_02.txt", "House_03.txt", "House_04.txt", "House_05.txt"},
     {"21.102 - Heavy wall, Rotation=0 deg", "21.102 - Heavy wall, Rotation=45 deg",
      "21.102 - Heavy wall, Rotation=90 deg", "21.105 - Light wall, Rotation=0 deg",
      "21.105 - Light wall, Rotation=45 deg", "21.105 - Light wall, Rotation=90 deg"},
     {"21.102", "21.102", "21.102", "21.105", "21.105", "21.105"},
     {0, 45, 90, 0, 45, 90}},
    {"AlternativesOnly", {"a/b/House.zan", "21.101 - Wall", kTwo, false, 0, 45, 90},
     {"a/b/House_00.zan", "a/b/House_01.zan"},
     {"a/b/House_00.txt", "a/b/House_01.txt"},
     {"21.102 - Heavy wall", "21.105 - Light wall"},
     {"21.102", "21.105"},
     {0, 0}},
    {"NoVariationRunsOnce", {"House.zan", "", {}, false, 0, 0, 0},
     {"House_00.zan"}, {"House_00.txt"}, {""}, {""}, {0}},
    {"ElementWithoutMarkedEntriesRunsOnce", {"House.zan", "21.101 - Wall", {}, false, 0, 0, 0},
     {"House_00.zan"}, {"House_00.txt"}, {""}, {""}, {0}},
    {"StepZeroRunsNothing", {"House.zan", "", {}, true, 0, 0, 90}, {}, {}, {}, {}, {}},
    {"NegativeStepRunsNothing", {"House.zan", "", {}, true, 0, -45, 90}, {}, {}, {}, {}, {}},
    {"FirstAboveLastRunsNothing", {"House.zan", "", {}, true, 90, 45, 0}, {}, {}, {}, {}, {}},
    // Tenths summed one by one end just above 1 and would lose the last angle.
    {"LastAngleKeptDespiteRounding", {"H.zan", "", {}, true, 0, 0.1, 0.3},
     {"H_00.zan", "H_01.zan", "H_02.zan", "H_03.zan"},
     {"H_00.txt", "H_01.txt", "H_02.txt", "H_03.txt"},
     {"Rotation=0 deg", "Rotation=0.1 deg", "Rotation=0.2 deg", "Rotation=0.3 deg"},
     {"", "", "", ""},
     {0, 0.1, 0.2, 0.30000000000000004}},
};

class Planning : public ::testing::TestWithParam<PlanCase> {};

TEST_P(Planning, Variants) {
  const PlanCase& c = GetParam();
  const vexobatch::BatchPlan plan = PlanVariants(c.request);
  // Stops the row before the loop indexes the expected vectors with a count they may not have.
  ASSERT_EQ(plan.variants.size(), c.models.size());
  for (std::size_t i = 0; i < plan.variants.size(); ++i) {
    const vexobatch::Variant& v = plan.variants[i];
    // Numbers count from 0 in plan order, like the two-digit suffix of the names.
    EXPECT_EQ(v.number, static_cast<int>(i));
    EXPECT_EQ(v.modelName, c.models[i]);
    EXPECT_EQ(v.resultPath, c.results[i]);
    // The angle is shown with the user's decimal sign.
    std::string text = c.texts[i];
    // Only the text from "Rotation=" on goes through UserNumber, so a name such as "21.102" keeps
    // its dot.
    if (const size_t at = text.find("Rotation="); at != std::string::npos) text.replace(at, std::string::npos, plat::UserNumber(text.substr(at)));
    EXPECT_EQ(v.text, text);
    EXPECT_EQ(v.sfb, c.sfbs[i]);
    EXPECT_EQ(v.rotate, c.request.rotation);
    // The tolerance also accepts an exact 0.3 for the last angle of the rounding row.
    EXPECT_NEAR(v.angle, c.angles[i], 1e-12);
    // No run ever takes the model file's own name.
    EXPECT_NE(v.modelName, c.request.modelName);
    EXPECT_NE(v.resultPath, c.request.modelName);
  }
  // ElementWithoutMarkedEntriesRunsOnce has an element but no marked entries, so its startSfb must
  // be empty.
  EXPECT_EQ(plan.startSfb, c.request.marked.empty() ? "" : vexobatch::SfbOf(c.request.element));
}

// Each instantiation takes its row's name, so names must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, Planning, ::testing::ValuesIn(kPlans),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Planning, RotationAnglesStayBounded) {
  // This step would give 3.6e14 angles over 0 to 360, and the list must still not exceed 100000.
  EXPECT_LE(vexobatch::RotationAngles(0, 1e-12, 360).size(), 100000u);
  // A NaN step must plan nothing, like the zero and negative steps in the table.
  EXPECT_TRUE(vexobatch::RotationAngles(0, std::numeric_limits<double>::quiet_NaN(), 90).empty());
}

}  // namespace

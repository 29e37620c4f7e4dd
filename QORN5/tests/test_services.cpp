/*
 * Tests for the engine's services: routing of messages to a log callback or a window, reads of
 * string values from the settings store, the wait cursor, run options and their reset, the clock
 * record's layout and stepping, and the simulation lists' ordering and key lookup. Each test sets
 * up its environment through qtest helpers, calls the service and checks what comes out.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine_bench.h"
#include "platform/settings.h"
#include "qorn5/options.h"
#include "qorn5/plugins.h"
#include "qorn5/services.h"
#include "qorn5/simobject.h"
#include "zanmdl/entities.h"

namespace {

// Turns an integer into a STEPheader pointer so that tests get distinct pointer values to use as
// list keys and message items.
STEPheader* FakeItem(std::uintptr_t v) { return reinterpret_cast<STEPheader*>(v); }

// A log line cannot point at the object as a window can, so it names it.
TEST(EngineMessages, CallbackTakesTheTextAndTheItemsName) {
  qtest::MessageCapture capture;
  ZanTotalModel model;
  auto* face = new Face(&model);
  face->Id("North wall");
  auto* unnamed = new Face(&model);
  unnamed->Id("");
  // With a log callback, a named item adds ": FACE 'name'" to the text and an unnamed one adds ":
  // FACE". A null item leaves the text alone, and an empty or null text logs nothing, so five
  // calls yield three texts.
  EXPECT_EQ(ShowMessage(0, "No Construction", face), 0);
  EXPECT_EQ(ShowMessage(0, "@Layers: wall", unnamed), 0);
  EXPECT_EQ(ShowMessage(0, "Undefined Material", nullptr), 0);
  EXPECT_EQ(ShowMessage(0, "", face), 0);
  EXPECT_EQ(ShowMessage(0, static_cast<const char*>(nullptr), nullptr), 0);
  ASSERT_EQ(capture.Texts(), (std::vector<std::string>{"No Construction: FACE 'North wall'", "@Layers: wall: FACE",
                                                       "Undefined Material"}));
  // The callback gets the name inside the text, not the pointer, so the item field is null even
  // for the face.
  EXPECT_EQ(capture.Messages()[0].item, nullptr);
  EXPECT_EQ(capture.SetupMessages(), 2);
  // When routed to the log, MessageBoxOrLog returns false and logs the text unchanged.
  EXPECT_FALSE(MessageBoxOrLog(0, "Out of memory", plat::MB_ICONERROR));
  EXPECT_EQ(capture.Texts().back(), "Out of memory");
}

TEST(EngineMessages, WindowGetsTextAndItem) {
  qtest::MessageCapture capture(qtest::MessageCapture::Route::Window);
  EXPECT_FALSE(HasLogCallback());
  // With a window, the text goes out unchanged together with the item pointer, and the call
  // returns 1.
  EXPECT_EQ(ShowMessage(capture.Window(), "No Rooms in the Thermal Zone", FakeItem(64)), 1);
  // Without a window nothing is sent.
  EXPECT_EQ(ShowMessage(0, "lost", FakeItem(64)), 0);
  ASSERT_EQ(capture.Messages().size(), 1u);
  EXPECT_EQ(capture.Messages()[0].text, "No Rooms in the Thermal Zone");
  EXPECT_EQ(capture.Messages()[0].item, FakeItem(64));
  // The message id must equal the window message registered under this string.
  EXPECT_EQ(ShowModelItemMessage(), plat::RegisterWindowMessage("vexoqorn5showmodelitem"));
}

TEST(EngineMessages, ComposedForm) {
  // The name and text are joined with ": " and a period is appended.
  EXPECT_EQ(ComposeMessage("Office", "View factor check failed for the system geometry too"),
            "Office: View factor check failed for the system geometry too.");
}

// Section builds a settings key under the current-user hive for the named section.
class Registry : public ::testing::Test {
 protected:
  qtest::ScopedConfigDir dir;
  plat::SettingsKey Section(const char* name) {
    return plat::SettingsKey(plat::HKEY_CURRENT_USER, std::string("Software\\Kelvara\\ZanView\\") + name);
  }
};

TEST_F(Registry, ReadsStringValuesOnly) {
  ASSERT_EQ(Section("FloorHeating").WriteString("progID", "Vexo.FloorHeat"), plat::SettingsResult::Ok);
  ASSERT_EQ(Section("FloorHeating").WriteInt("number", 7), plat::SettingsResult::Ok);
  ASSERT_EQ(Section("Other").WriteString("progID", "Other.Thing"), plat::SettingsResult::Ok);
  EXPECT_EQ(ReadRegistryString("FloorHeating", "progID"), "Vexo.FloorHeat");
  // Section and value names match without regard to case.
  EXPECT_EQ(ReadRegistryString("floorheating", "PROGID"), "Vexo.FloorHeat");
  // A value that is not a string reads as empty.
  EXPECT_EQ(ReadRegistryString("FloorHeating", "number"), "");
  EXPECT_EQ(ReadRegistryString("FloorHeating", "missing"), "");
  EXPECT_EQ(ReadRegistryString("Missing", "progID"), "");
  EXPECT_EQ(ReadRegistryString("", "progID"), "");
  std::string out = "stale";
  // The overload with an output parameter overwrites a stale value with empty when nothing is
  // found.
  ReadRegistryString(out, "Missing", "progID");
  EXPECT_EQ(out, "");
}

TEST_F(Registry, LongValueIsCutAtTheBuffer) {
  std::string longText(700, 'a');
  // The 'b' at index 600 lies past the cut, so the expected prefix is all 'a'.
  longText[600] = 'b';
  ASSERT_EQ(Section("FloorHeating").WriteString("progID", longText), plat::SettingsResult::Ok);
  std::string read = ReadRegistryString("FloorHeating", "progID");
  // Together with the next check, this requires kRegistryStringMax to be 511.
  EXPECT_EQ(read.size(), kRegistryStringMax);
  EXPECT_EQ(read, longText.substr(0, 511));
}

TEST(EngineWaitCursor, EndsTheRunsWaitCursorOnly) {
  int depth = plat::WaitCursorDepth();
  plat::BeginWaitCursor();
  // Ends only the one level begun above, so the depth returns to where it started.
  EndAppWaitCursor();
  EXPECT_EQ(plat::WaitCursorDepth(), depth);
  // Only from depth zero: a further end must not push the depth below zero.
  if (depth == 0) {
    EndAppWaitCursor();
    EXPECT_EQ(plat::WaitCursorDepth(), 0);
  }
}

TEST(EngineOptions, ValuesBeforeAnyRunAndReset) {
  qtest::EngineState state;
  RunOptions& o = Options();
  EXPECT_EQ(o.layerThick, 0.05);
  EXPECT_EQ(o.openFraction, 8);
  EXPECT_EQ(o.additionalReg, 2);
  EXPECT_EQ(o.tempDif, 0.5);
  EXPECT_FALSE(o.moisture);
  o.moisture = true;
  o.layerThick = 0.02;
  // Resetting restores the defaults checked above.
  ResetOptions();
  EXPECT_FALSE(Options().moisture);
  EXPECT_EQ(Options().layerThick, 0.05);
}

TEST(EngineClockRecord, LayoutAndStepping) {
  // Fixes the record's field offsets, because other records embed a copy of it and are read
  // through its layout.
  static_assert(offsetof(EngineClock, day) == 4 && offsetof(EngineClock, month) == 6 &&
                offsetof(EngineClock, hour) == 8 && offsetof(EngineClock, subStep) == 10 &&
                offsetof(EngineClock, stepsPerHour) == 12);
  qtest::EngineState state;
  // Hour 23 with 6 steps per hour; six steps reach hour 24, sub-step 6, with no roll into the next
  // day.
  ClockStartHour(2001, 3, 14, 23, 6);
  for (int i = 0; i < 6; ++i) ClockNextStep();
  const EngineClock& c = Clock();
  EXPECT_EQ(c.year, 2001);
  EXPECT_EQ(c.month, 3);
  EXPECT_EQ(c.day, 14);
  EXPECT_EQ(c.hour, 24);
  EXPECT_EQ(c.subStep, 6);
  EXPECT_EQ(c.stepsPerHour, 6);
  // The controller record starts with a copy of the clock.
  HtCtrlContext ctx;
  ctx.clock = c;
  // The controller context's first bytes read as the clock copied in.
  EXPECT_EQ(reinterpret_cast<const EngineClock*>(&ctx)->hour, 24);
}

struct Obj : SimObject {
  explicit Obj(int code) : SimObject(code) {}
};

TEST(EngineLists, SortFindRemoveReverse) {
  Obj a(33), b(14), c(62), d(14);
  SimList list;
  list.Add(&a, FakeItem(1));
  list.Add(&b, FakeItem(2), FakeItem(20));
  list.Add(&c, FakeItem(3));
  // Add inserts in front, so the list starts in reverse order of adding.
  list.Add(&d, FakeItem(4));  // d c b a
  list.SortByType();
  std::vector<SimObject*> order;
  for (SimNode* n : Nodes(list)) order.push_back(n->obj);
  // The sort is ascending by code and stable: d and b (both 14), then a (33), then c (62).
  EXPECT_EQ(order, (std::vector<SimObject*>{&d, &b, &a, &c}));  // equal codes keep their order
  // FindKey also matches a node's second key.
  EXPECT_EQ(list.FindKey(FakeItem(20))->obj, &b);
  EXPECT_EQ(list.FindKey(nullptr), nullptr);
  EXPECT_TRUE(list.Remove(&b));
  EXPECT_FALSE(list.Remove(&b));
  EXPECT_EQ(list.Find(&b), nullptr);
  list.Reverse();
  order.clear();
  for (SimNode* n : Nodes(list)) order.push_back(n->obj);
  // Reverse turns c a d back round from d a c.
  EXPECT_EQ(order, (std::vector<SimObject*>{&c, &a, &d}));
  EXPECT_EQ(list.Count(), 3);
}

// A long list answers from its key index: the same node a walk from the front finds, through
// later Adds (in front), Appends (behind), removals and re-orderings.
TEST(EngineLists, LongListsFindTheFrontmostNodeOfAKey) {
  std::vector<std::unique_ptr<Obj>> objs;
  // 300 objects with codes 0 to 6, so sorting has many ties.
  for (int i = 0; i < 300; ++i) objs.push_back(std::make_unique<Obj>(i % 7));
  SimList list;
  // Each of the 200 nodes has its own first key, while each second key is shared by four nodes, so
  // lookups must pick the frontmost one.
  for (int i = 0; i < 200; ++i) list.Add(objs[i].get(), FakeItem(1000 + i), FakeItem(5000 + i % 50));
  // The reference answer is the first node from the front that matches either key.
  auto walk = [&](STEPheader* key) -> SimNode* {
    for (SimNode* n : Nodes(list))
      if (n->item == key || n->item2 == key) return n;
    return nullptr;
  };
  auto same = [&](const char* when) {
    // The probes cover first keys, shared second keys, and keys with no node (4999, and 9000 until
    // it is appended).
    for (int k : {1000, 1005, 1199, 5000, 5049, 5003, 4999, 9000})
      EXPECT_EQ(list.FindKey(FakeItem(k)), walk(FakeItem(k))) << when << " key " << k;
  };
  same("built");
  list.Add(objs[200].get(), FakeItem(5003));     // now the frontmost of 5003
  list.Append(objs[201].get(), FakeItem(9000));  // a new key behind
  // A node for 1005 is appended behind an existing one, so the answer must stay the front node.
  list.Append(objs[202].get(), FakeItem(1005));  // a key that has a node in front already
  same("after Add and Append");
  list.Remove(objs[200].get());
  same("after Remove");
  list.SortByType();
  same("after sorting");
  list.Reverse();
  same("after reversing");
  list.RemoveAll();
  // After RemoveAll, no key is found.
  EXPECT_EQ(list.FindKey(FakeItem(1000)), nullptr);
}

}  // namespace

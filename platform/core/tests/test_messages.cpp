/*
 * Exercises the platform message layer: registered message ids, a window handle whose callback
 * receives sent and posted messages, the headless message box and the nesting wait cursor.
 * SendMessage runs the callback at once and returns its result. PostMessage only queues, and
 * PumpMessages later delivers the queue in order. Each hook set here is reset to null before its
 * test ends, so later tests get the default behaviour.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/messages.h"

namespace {

TEST(Messages, RegisteredIdsByName) {
  // Names compare without case, so the lower-case spelling must get the same id, a different name
  // a different id, and the empty name 0.
  unsigned a = plat::RegisterWindowMessage("VexoUpdateZanTree");
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(plat::RegisterWindowMessage("vexoupdatezantree"), a);
  EXPECT_NE(plat::RegisterWindowMessage("VexoNotifyTree"), a);
  EXPECT_EQ(plat::RegisterWindowMessage(""), 0u);
}

TEST(Messages, SendPostAndPump) {
  std::vector<unsigned> seen;
  auto w = plat::CreateWindowHandle([&](plat::WindowHandle, unsigned m, plat::WParam wp, plat::LParam) {
    seen.push_back(m);
    // Returning twice the wparam makes the send's result checkable: sending 21 must give 42.
    return static_cast<plat::LResult>(wp * 2);
  });
  EXPECT_TRUE(plat::IsWindow(w));
  EXPECT_EQ(plat::SendMessage(w, 10, 21), 42);
  EXPECT_TRUE(plat::PostMessage(w, 11));
  EXPECT_TRUE(plat::PostMessage(w, 12));
  EXPECT_EQ(seen.size(), 1u);  // posted messages wait for the pump
  int hooked = 0;
  plat::SetPumpHook([&] { ++hooked; });
  // Both posted messages, 11 and 12, are delivered in one pump that calls the hook once, so the
  // count is 2 and hooked ends at 1.
  EXPECT_EQ(plat::PumpMessages(), 2);
  plat::SetPumpHook(nullptr);
  EXPECT_EQ(hooked, 1);
  EXPECT_EQ(seen, (std::vector<unsigned>{10, 11, 12}));
  // Destroying a window drops its queue; messages to no window go nowhere.
  EXPECT_TRUE(plat::PostMessage(w, 13));
  plat::DestroyWindowHandle(w);
  // Message 13 was queued before the destroy, yet nothing is delivered, so seen keeps three
  // entries.
  EXPECT_EQ(plat::PumpMessages(), 0);
  EXPECT_FALSE(plat::PostMessage(w, 14));
  EXPECT_EQ(plat::SendMessage(w, 15), 0);
  EXPECT_EQ(plat::SendMessage(0, 15), 0);
  EXPECT_EQ(seen.size(), 3u);
}

TEST(Messages, HeadlessMessageBoxAnswersTheDefaultButton) {
  struct Case { unsigned type; int answer; };
  const Case cases[] = {
      {plat::MB_OK, plat::IDOK},
      {plat::MB_OKCANCEL, plat::IDOK},
      {plat::MB_OKCANCEL | plat::MB_DEFBUTTON2, plat::IDCANCEL},
      {plat::MB_YESNO | plat::MB_ICONQUESTION, plat::IDYES},
      {plat::MB_YESNO | plat::MB_DEFBUTTON2, plat::IDNO},
      {plat::MB_YESNOCANCEL | plat::MB_DEFBUTTON3, plat::IDCANCEL},
      {plat::MB_RETRYCANCEL, plat::IDRETRY},
  };
  // With no hook set, the answer is the default button: the first one unless MB_DEFBUTTON2 or
  // MB_DEFBUTTON3 picks another, e.g. MB_YESNOCANCEL with MB_DEFBUTTON3 gives IDCANCEL.
  for (const auto& c : cases) EXPECT_EQ(plat::MessageBox(0, "question", "Test", c.type), c.answer);

  std::string got;
  // A hook replaces the headless answer: it receives the text, and its return value becomes
  // MessageBox's result.
  plat::SetMessageBoxHook([&](plat::WindowHandle, std::string_view text, std::string_view, unsigned) {
    got = std::string(text);
    return plat::IDNO;
  });
  EXPECT_EQ(plat::MessageBox(0, "Save?", "Vexo", plat::MB_YESNO), plat::IDNO);
  EXPECT_EQ(got, "Save?");
  plat::SetMessageBoxHook(nullptr);
}

TEST(Messages, WaitCursorNests) {
  std::vector<bool> calls;
  plat::SetWaitCursorHook([&](bool busy) { calls.push_back(busy); });
  {
    plat::WaitCursor outer;
    plat::WaitCursor inner;
    EXPECT_EQ(plat::WaitCursorDepth(), 2);
  }
  plat::EndWaitCursor();  // unbalanced end is harmless
  EXPECT_EQ(plat::WaitCursorDepth(), 0);
  // Only the outermost guard reports: the hook sees true when the depth goes from 0 to 1 and false
  // when it returns to 0, and the extra EndWaitCursor adds no call.
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
  plat::SetWaitCursorHook(nullptr);
}

}  // namespace

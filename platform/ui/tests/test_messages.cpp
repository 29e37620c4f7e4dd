/*
 * Checks registered window messages handled by vui::MessageEndpoint. Each message text maps to one
 * id, whichever library registers it. SendMessage runs the handler at once and returns its answer,
 * while PostMessage leaves delivery to the event loop, including a modal dialog's nested loop.
 * Nothing reaches an endpoint once it is destroyed.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QEventLoop>
#include <QTimer>

#include <vector>

#include "vexoui/messages.h"

extern "C" unsigned vexoui_msgmodule_one_id();
extern "C" unsigned vexoui_msgmodule_two_id();

namespace {

TEST(RegisteredMessages, OneIdPerTextAcrossLibraries) {
  const unsigned one = vexoui_msgmodule_one_id();
  EXPECT_NE(one, 0u);
  EXPECT_EQ(vexoui_msgmodule_two_id(), one);
  // Registering the same text again yields the same id; a different text yields another.
  EXPECT_EQ(plat::RegisterWindowMessage(vui::msg::kUpdateZanTree), one);
  EXPECT_NE(plat::RegisterWindowMessage(vui::msg::kNotifyTree), one);
}

TEST(RegisteredMessages, SentAtOncePostedAfterTheCurrentEvent) {
  const unsigned notify = plat::RegisterWindowMessage(vui::msg::kNotifyTree);
  QObject owner;
  vui::MessageEndpoint tree(&owner);
  std::vector<plat::LParam> seen;
  tree.on(notify, [&](plat::WParam, plat::LParam l) {
    seen.push_back(l);
    return 7;
  });

  // The value 99 survives only if the timer never ran, so the check below cannot pass by default.
  size_t duringEvent = 99;
  QEventLoop loop;
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(plat::SendMessage(tree.handle(), notify, 0, 1), 7);
    EXPECT_TRUE(plat::PostMessage(tree.handle(), notify, 0, 2));
    EXPECT_TRUE(plat::PostMessage(tree.handle(), notify, 0, 3));
    duringEvent = seen.size();
    // Quit is queued after the two posts, so the loop delivers 2 and 3 before it stops.
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
  });
  loop.exec();
  EXPECT_EQ(duringEvent, 1u);  // only the sent one while the event ran
  EXPECT_EQ(seen, (std::vector<plat::LParam>{1, 2, 3}));
  // A message without a handler answers 0.
  EXPECT_EQ(plat::SendMessage(tree.handle(), notify + 1), 0);
}

TEST(RegisteredMessages, PostedMessageArrivesWhileAModalDialogIsOpen) {
  const unsigned help = plat::RegisterWindowMessage(vui::msg::kF1Help);
  QObject owner;
  vui::MessageEndpoint frame(&owner);
  QDialog dialog;
  const char* topic = nullptr;
  frame.on(help, [&](plat::WParam, plat::LParam l) {
    topic = reinterpret_cast<const char*>(l);
    dialog.accept();
    return 0;
  });
  // Static so the pointer stays valid when the handler runs; EXPECT_EQ on char pointers compares
  // addresses, proving the same pointer came through LParam.
  static const char kTopic[] = "systems\\systems_heating.htm";
  // Parented to the dialog, the timer fires inside dialog.exec(), so the delivery has to come from
  // the modal loop.
  QTimer::singleShot(0, &dialog, [&] { plat::PostMessage(frame.handle(), help, 0, reinterpret_cast<plat::LParam>(kTopic)); });
  QTimer::singleShot(5000, &dialog, &QDialog::reject);  // only when the message never came
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_EQ(topic, kTopic);
}

TEST(RegisteredMessages, DestroyedEndpointGetsNothing) {
  const unsigned update = plat::RegisterWindowMessage(vui::msg::kUpdateZanTree);
  int calls = 0;
  plat::WindowHandle handle;
  {
    QObject owner;
    vui::MessageEndpoint tree(&owner);
    tree.on(update, [&](plat::WParam, plat::LParam) { return ++calls; });
    handle = tree.handle();
    // The post is accepted while the endpoint lives, and it is still queued when the scope ends.
    EXPECT_TRUE(plat::PostMessage(handle, update));
  }
  QEventLoop loop;
  QTimer::singleShot(0, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_FALSE(plat::IsWindow(handle));
  EXPECT_EQ(calls, 0);
}

}  // namespace

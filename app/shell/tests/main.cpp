// Window tests run inside one QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "vexoui/messages.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  if (qgetenv("KELVARA_CONFIG_DIR").isEmpty()) qputenv("KELVARA_CONFIG_DIR", VEXO_TEST_CONFIG);
  QApplication app(argc, argv);
  vui::MessageBridge::install();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

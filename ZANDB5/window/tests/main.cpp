// Window tests run inside one QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

#include "vexoui/application.h"
#include "vexoui/messages.h"
#include "vexoui/questions.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  vui::UseClassicNumbers();
  // The window tests type and read English numbers in their fields; the decimal-comma run
  // checks what follows the C library and the user's decimal sign.
  if (qEnvironmentVariableIsSet("VEXO_DECIMAL_COMMA_RUN")) QLocale::setDefault(QLocale::c());
  vui::MessageBridge::install();
  vui::InstallMessageBoxHook();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

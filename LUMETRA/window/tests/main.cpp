// Window tests run inside one QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QLocale>

#include <filesystem>
#include <string>

#include "vexoui/application.h"
#include "vexoui/messages.h"
#include "vexoui/questions.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  // Settings of this process alone: the tests run side by side and each writes the profile.
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("lumetui-tests-" + std::to_string(::getpid()));
  qputenv("KELVARA_CONFIG_DIR", config.string().c_str());
  QApplication app(argc, argv);
  vui::UseClassicNumbers();
  // The window tests type and read English numbers in their fields; the decimal-comma run
  // checks what follows the C library and the user's decimal sign.
  if (qEnvironmentVariableIsSet("VEXO_DECIMAL_COMMA_RUN")) QLocale::setDefault(QLocale::c());
  vui::MessageBridge::install();
  vui::InstallMessageBoxHook();
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(config, ec);
  return result;
}

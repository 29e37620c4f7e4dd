// The controllers' settings window in a program with windows: opened through the controller
// interface of the registered module, driven through its real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <string>

#include "noxatrm.h"
#include "platform/com.h"
#include "platform/settings.h"
#include "platform/testing.h"
#include "qorn5/plugins.h"
#include "vexoui/application.h"

namespace {
namespace fs = std::filesystem;
using namespace plat;

class SettingsWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "NoxaTrmDlg_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
      new QApplication(argc, argv);
      vui::UseClassicNumbers();
    }
    // Numbers are shown and typed in the desktop's locale.
    QLocale::setDefault(QLocale(QLocale::Danish, QLocale::Denmark));
  }
  void SetUp() override {
    module_ = fs::weakly_canonical(NOXATRM_MODULE).string();
    ASSERT_EQ(RegisterServerModule(module_), S_OK);
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // As the floor-heating control page does: create, show the settings, release at once.
  QDialog* Open() {
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(noxatrm::kNoxaCtrlProgId, &clsid))) return nullptr;
    IHtCtrl* ctrl = nullptr;
    CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IHtCtrl, reinterpret_cast<void**>(&ctrl));
    if (!ctrl) return nullptr;
    ctrl->ShowSettings();
    ctrl->Release();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "NoxaTrmSettings" && w->isVisible()) return qobject_cast<QDialog*>(w);
    return nullptr;
  }
  HRESULT CanUnloadNow() { return plat::testing::ModuleCanUnloadNow(module_); }
  static bool Gone(QPointer<QDialog>& d) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return d.isNull();
  }
  std::string Value(std::string_view name) {
    std::string text;
    SettingsKey(HKEY_CURRENT_USER, noxatrm::kSettingsPath).ReadString(name, text);
    return text;
  }

  plat::testing::ScopedSettingsFolder settings_{"noxatrm-window"};
  std::string module_;
};

TEST_F(SettingsWindow, OkWritesTheSettings) {
  SettingsKey(HKEY_CURRENT_USER, noxatrm::kSettingsPath).WriteString("Id", "Office floors");
  QPointer<QDialog> d = Open();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->windowTitle(), "VexoCtrl");
  EXPECT_FALSE(d->isModal());
  auto* id = d->findChild<QLineEdit*>("Id");
  auto* resist = d->findChild<QLineEdit*>("Resist");
  ASSERT_TRUE(id && resist);
  EXPECT_EQ(id->text(), "Office floors");
  EXPECT_EQ(resist->text(), "0,1");  // no value yet: the default, in the desktop's locale
  // The window outlives the controller that opened it, and keeps its module loaded.
  EXPECT_EQ(CanUnloadNow(), S_FALSE);

  id->clear();
  QTest::keyClicks(id, "Ground floor");
  resist->clear();
  QTest::keyClicks(resist, "0,125");
  d->findChild<QPushButton*>("Ok")->click();
  EXPECT_TRUE(Gone(d));
  EXPECT_EQ(Value("Id"), "Ground floor");
  EXPECT_EQ(Value("Resist"), "0.125000");
  EXPECT_EQ(CanUnloadNow(), S_OK);

  // The next opening shows what was written.
  d = Open();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->findChild<QLineEdit*>("Resist")->text(), "0,125");
}

TEST_F(SettingsWindow, ANumberIsRequiredAndCancelWritesNothing) {
  QPointer<QDialog> d = Open();
  ASSERT_TRUE(d);
  auto* resist = d->findChild<QLineEdit*>("Resist");
  resist->clear();
  QTest::keyClicks(resist, "abc");
  d->findChild<QPushButton*>("Ok")->click();
  auto* box = d->findChild<QMessageBox*>("NumberMessage");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), "Please enter a number.");
  EXPECT_FALSE(Gone(d));  // stays open with what was typed; nothing written
  EXPECT_EQ(Value("Resist"), "");
  box->accept();
  d->findChild<QPushButton*>("Cancel")->click();
  EXPECT_TRUE(Gone(d));
  EXPECT_EQ(Value("Resist"), "");
  EXPECT_EQ(Value("Id"), "");
  EXPECT_EQ(CanUnloadNow(), S_OK);
}

}  // namespace

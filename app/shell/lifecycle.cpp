/*
 * Makes the assessment component on first use from the progID stored in the user's settings,
 * checks its build, and keeps it in one static pointer until the application's quit signal
 * releases it. LifeCycleEnabled decides whether the command is offered. RunLifeCycle sets the
 * model on the frame again before showing the component's dialog. The screen hook picks out the
 * dialog that the run opened and presses its Start button.
 */
#include "lifecycle.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>

#include <algorithm>
#include <string>
#include <vector>

#include "ecorb/iecorb.h"
#include "mainframe.h"
#include "platform/settings.h"
#include "platform/messages.h"
#include "vexoui/screens.h"
#include "zanmdl/entities.h"

namespace vexo {

namespace {

// A reference to a function-local static, so every caller and the quit handler read and clear the
// same pointer.
IEcorb*& Component() {
  static IEcorb* held = nullptr;
  return held;
}

// Empty when the key or value cannot be read.
std::string ProgId() {
  std::string progId;
  plat::SettingsKey key(plat::HKEY_CURRENT_USER, "Software\\Kelvara\\ZanView\\Ecorb");
  if (key.ReadString("progID", progId) != plat::SettingsResult::Ok) progId.clear();
  return progId;
}

}  // namespace

// Only mode 0 with a model holding a Building; while nothing is held, the settings are read again
// at each update.
bool LifeCycleEnabled(const CSplitterFrame& frame) {
  STEPmodel* model = frame.Model();
  return frame.mode() == 0 && model && model->FindFirst(Building::kType) && (Component() || !ProgId().empty());
}

void RunLifeCycle(CSplitterFrame& frame) {
  IEcorb*& ecorb = Component();
  if (!ecorb) {
    const std::string progId = ProgId();
    if (progId.empty()) return;
    plat::CLSID clsid{};
    if (plat::FAILED(plat::CLSIDFromProgID(progId, &clsid))) return;
    void* object = nullptr;
    if (plat::FAILED(plat::CoCreateInstance(clsid, nullptr, plat::CLSCTX_ALL, IID_IEcorb, &object)) || !object) return;
    auto* made = static_cast<IEcorb*>(object);
    // Any result but 1 releases the object without keeping it, so the next use tries again.
    if (made->CheckBuild() != 1) {
      plat::MessageBox(frame.handle(), "Wrong external Ecorb model (mix debug/release)!", "Vexo", plat::MB_OK);
      made->Release();
      return;
    }
    ecorb = made;
    // Connected once, since this branch runs only while nothing is held.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
      if (IEcorb*& held = Component()) {
        held->Release();
        held = nullptr;
      }
    });
  }
  auto* model = dynamic_cast<ZanTotalModel*>(frame.Model());
  if (!model) return;
  // The frame's set-up imports the components database again: the assessment reads the
  // layers and lifetimes it fills in.
  frame.SetModel(model, false);
  ecorb->ShowDialog(model);
}

void AddLifeCycleScreen() {
  vui::AddScreen(QStringLiteral("lifeCycle"), [](QWidget* main) -> QWidget* {
    auto* frame = dynamic_cast<CSplitterFrame*>(main);
    if (!frame || !LifeCycleEnabled(*frame)) return nullptr;
    auto open = [] {
      std::vector<QDialog*> out;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->windowTitle() == "ECORB") out.push_back(d);
      return out;
    };
    // ECORB dialogs already open are skipped, so only the one this run opened is returned.
    const std::vector<QDialog*> before = open();
    RunLifeCycle(*frame);
    for (QDialog* d : open()) {
      if (std::find(before.begin(), before.end(), d) != before.end()) continue;
      // The window after an assessment of the project: its results and what they leave out.
      for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Start")) b->click();
      return d;
    }
    return nullptr;
  });
}

}  // namespace vexo

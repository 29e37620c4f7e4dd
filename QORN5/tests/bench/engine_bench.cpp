/*
 * Holds the test bench state behind its headers. All MessageCapture objects share one message
 * store, filled either by the engine's log callback or by a window that answers the
 * show-model-item message. Each capture clears the store when it is built and when it is
 * destroyed, so captures that overlap in time see and erase each other's messages. EngineState
 * resets options, clock and pressure both on entry and on exit. ScopedConfigDir points
 * KELVARA_CONFIG_DIR at a fresh temporary folder and restores the earlier value afterwards.
 */
#include "engine_bench.h"

#include <cstdlib>
#include <random>

// Every public header of the engine must stand on its own.
#include "qorn5/boundary.h"
#include "qorn5/cpfactor.h"
#include "qorn5/exchange.h"
#include "qorn5/options.h"
#include "qorn5/plugins.h"
#include "qorn5/services.h"
#include "qorn5/simbuilding.h"
#include "qorn5/simface.h"
#include "qorn5/simobject.h"
#include "qorn5/simsystem.h"
#include "qorn5/simwindoor.h"
#include "qorn5/simzone.h"
#include "qorn5/sunpatch.h"
#include "qorn5/sunrad.h"
#include "qorn5/tx.h"

namespace {

// A function-local static, so it exists on first use and is shared across all captures.
std::vector<qtest::MessageCapture::Message>& Store() {
  static std::vector<qtest::MessageCapture::Message> messages;
  return messages;
}

// A null text is stored as an empty string, with no model item.
void Capture(const char* text) { Store().push_back({text ? text : "", nullptr}); }

}  // namespace

namespace qtest {

MessageCapture::MessageCapture(Route route) : route_(route) {
  Store().clear();
  if (route_ == Route::Callback) {
    Qorn5SetLogCallback(&Capture);
  } else {
    Qorn5SetLogCallback(nullptr);
    const unsigned id = ShowModelItemMessage();
    // Only the show-model-item message is recorded: its first parameter carries the text and its
    // second the item. Other messages return 0.
    window_ = plat::CreateWindowHandle([id](plat::WindowHandle, unsigned msg, plat::WParam w, plat::LParam l) {
      if (msg != id) return plat::LResult{0};
      Store().push_back({w ? reinterpret_cast<const char*>(w) : "", reinterpret_cast<STEPheader*>(l)});
      return plat::LResult{1};
    });
  }
}

MessageCapture::~MessageCapture() {
  Qorn5SetLogCallback(nullptr);
  if (window_) plat::DestroyWindowHandle(window_);
  Store().clear();
}

const std::vector<MessageCapture::Message>& MessageCapture::Messages() const { return Store(); }

std::vector<std::string> MessageCapture::Texts() const {
  std::vector<std::string> out;
  for (const auto& m : Store()) out.push_back(m.text);
  return out;
}

int MessageCapture::SetupMessages() const {
  int n = 0;
  for (const auto& m : Store())
    if (m.text.empty() || m.text[0] != '@') ++n;
  return n;
}

void MessageCapture::Clear() { Store().clear(); }

EngineState::EngineState() {
  ResetOptions();
  ResetClock();
  TX::SetPb(101325.0);
}

EngineState::~EngineState() {
  ResetOptions();
  ResetClock();
  TX::SetPb(101325.0);
}

ScopedConfigDir::ScopedConfigDir() {
  // Remembers any existing value so the destructor can put it back.
  if (const char* p = std::getenv("KELVARA_CONFIG_DIR")) {
    previous_ = p;
    hadPrevious_ = true;
  }
  std::random_device rd;
  // Two random draws make the folder name unlikely to clash between tests.
  dir_ = std::filesystem::temp_directory_path() / ("qorn5-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(dir_);
  setenv("KELVARA_CONFIG_DIR", dir_.c_str(), 1);
}

ScopedConfigDir::~ScopedConfigDir() {
  if (hadPrevious_)
    setenv("KELVARA_CONFIG_DIR", previous_.c_str(), 1);
  else
    unsetenv("KELVARA_CONFIG_DIR");
  // The error_code overload keeps the destructor from throwing if removal fails.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

}  // namespace qtest

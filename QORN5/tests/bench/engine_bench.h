#pragma once
// Engine test bench: stands in for the run control around the physics in tests.
// - MessageCapture records every engine text through the log callback, or through a window
//   that receives "VexoQorn5ShowModelItem" (text and model item);
// - EngineState resets the run options, the clock and the barometric pressure and restores
//   them when the test ends;
// - ScopedConfigDir points the settings store at a fresh folder for the test.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/messages.h"

class STEPheader;

namespace qtest {

class MessageCapture {
 public:
  enum class Route { Callback, Window };
  explicit MessageCapture(Route route = Route::Callback);
  ~MessageCapture();
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  struct Message {
    std::string text;
    STEPheader* item = nullptr;
  };
  const std::vector<Message>& Messages() const;
  std::vector<std::string> Texts() const;
  // Messages not beginning with '@' (the set-up messages that count as errors).
  int SetupMessages() const;
  void Clear();
  plat::WindowHandle Window() const { return window_; }

 private:
  Route route_;
  plat::WindowHandle window_ = 0;
};

class EngineState {
 public:
  EngineState();
  ~EngineState();
};

class ScopedConfigDir {
 public:
  ScopedConfigDir();
  ~ScopedConfigDir();
  const std::filesystem::path& Path() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::string previous_;
  bool hadPrevious_ = false;
};

}  // namespace qtest

#pragma once
// Helpers of the editor tests: the written form of a model (to prove that a refused command
// changed nothing) and a scripted message box.
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "koda/stepio.h"
#include "platform/messages.h"
#include "zanmdl/entities.h"

namespace edtest {

inline void FixedClock(std::tm* out) {
  *out = std::tm{};
  out->tm_year = 126;
  out->tm_mday = 1;
}

inline std::filesystem::path TempPath(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / ("vexoeditor-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir / name;
}

// The model as its XML file holds it.
inline std::string Written(STEPmodel& m) {
  SetStepClock(FixedClock);
  auto path = TempPath("written.xml");
  m.WriteXml(path.c_str(), "test");
  SetStepClock(nullptr);
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Records every message box and answers with the scripted answer.
struct Messages {
  std::vector<std::string> texts;
  std::vector<unsigned> types;
  int answer = plat::IDYES;
  Messages() {
    plat::SetMessageBoxHook([this](plat::WindowHandle, std::string_view text, std::string_view, unsigned type) {
      texts.emplace_back(text);
      types.push_back(type);
      return answer;
    });
  }
  ~Messages() { plat::SetMessageBoxHook({}); }
};

template <class T>
int Count(STEPmodel& m) {
  int n = 0;
  for (STEPheader* h = m.Inst(); h; h = h->NextHead()) n += h->Type() == T::kType;
  return n;
}

inline bool Alive(STEPmodel& m, const STEPheader* x) {
  for (STEPheader* h = m.Inst(); h; h = h->NextHead())
    if (h == x) return true;
  return false;
}

}  // namespace edtest

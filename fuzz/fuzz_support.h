#pragma once
// Shared set-up of the fuzz targets: a scratch folder of the process (also the settings
// folder, so no target touches the user's settings), quiet message outlets, and files written
// from the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/messages.h"

namespace fuzz {

inline void Quiet(const char*) {}

// The scratch folder, made on first use and removed when the process ends.
inline const std::filesystem::path& Scratch() {
  struct Folder {
    std::filesystem::path path;
    Folder() {
      std::string pattern = (std::filesystem::temp_directory_path() / "vexo-fuzz-XXXXXX").string();
      if (::mkdtemp(pattern.data())) path = pattern;
      ::setenv("KELVARA_CONFIG_DIR", (path / "config").c_str(), 1);
      // Questions get their default answer; nothing waits for a person.
      plat::SetMessageBoxHook([](plat::WindowHandle, std::string_view, std::string_view, unsigned type) {
        return plat::DefaultAnswer(type);
      });
    }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static Folder folder;
  return folder.path;
}

inline std::filesystem::path WriteFile(const std::string& name, std::string_view bytes) {
  const std::filesystem::path p = Scratch() / name;
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return p;
}

inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Splits the input at the first "\n--\n" (the rest may be empty).
inline void Split(std::string_view in, std::string_view& first, std::string_view& second) {
  const size_t at = in.find("\n--\n");
  first = at == std::string_view::npos ? in : in.substr(0, at);
  second = at == std::string_view::npos ? std::string_view() : in.substr(at + 4);
}

}  // namespace fuzz

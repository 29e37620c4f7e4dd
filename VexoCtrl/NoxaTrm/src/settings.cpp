#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "noxatrm.h"
#include "platform/settings.h"

namespace noxatrm {
namespace {

// The value is read into a buffer of 128 bytes whatever its type, as text up to its first
// zero byte.
constexpr std::size_t kTextBuffer = 128;

plat::SettingsKey Key() { return plat::SettingsKey(plat::HKEY_CURRENT_USER, kSettingsPath); }

std::string Cut(const char* data, std::size_t size) {
  size = std::min(size, kTextBuffer - 1);
  const void* zero = std::memchr(data, 0, size);
  if (zero) size = static_cast<std::size_t>(static_cast<const char*>(zero) - data);
  return std::string(data, size);
}

}  // namespace

std::string ReadControllerText(std::string_view name) {
  plat::SettingsValue v;
  if (Key().Read(name, v) != plat::SettingsResult::Ok) return {};
  switch (v.type) {
    case plat::ValueType::String:
      return Cut(v.text.data(), v.text.size());
    case plat::ValueType::Binary:
      return Cut(reinterpret_cast<const char*>(v.bytes.data()), v.bytes.size());
    case plat::ValueType::Integer: {
      char raw[4];
      for (int i = 0; i < 4; ++i) raw[i] = static_cast<char>((v.number >> (8 * i)) & 0xFF);
      return Cut(raw, sizeof raw);
    }
    default:
      return {};
  }
}

double ReadControllerNumber(std::string_view name, double fallback) {
  std::string text = ReadControllerText(name);
  if (text.empty()) return fallback;
  // Numbers never depend on the process's locale; a value written where the decimal sign is
  // a comma reads the same.
  for (char& c : text)
    if (c == ',') c = '.';
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '+') ++p;
  double value = 0;
  if (std::from_chars(p, text.c_str() + text.size(), value).ec != std::errc()) return 0.0;
  return value;
}

bool WriteControllerText(std::string_view name, std::string_view text) {
  return Key().WriteString(name, text) == plat::SettingsResult::Ok;
}

bool WriteControllerNumber(std::string_view name, double value) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) return false;
  return WriteControllerText(name, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

}  // namespace noxatrm

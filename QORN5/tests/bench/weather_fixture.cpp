/*
 * Helpers for weather-conversion tests. ScratchFolder creates a randomly named temporary
 * directory, writes files into it and deletes it with its contents when destroyed. ReadDry parses
 * the binary weather format with its own little-endian decoders, producing header fields and one
 * record of 24 hours per day.
 */
#include "weather_fixture.h"

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace qtest {

ScratchFolder::ScratchFolder(const std::string& tag) {
  std::random_device rd;
  // Two random numbers make the folder name unlikely to collide between concurrent test runs.
  dir_ = std::filesystem::temp_directory_path() /
         ("qorn5-" + tag + "-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(dir_);
}

ScratchFolder::~ScratchFolder() {
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string ScratchFolder::Write(const std::string& name, const std::string& text) const {
  const auto path = dir_ / name;
  // Binary mode writes the text byte for byte, without newline translation.
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

namespace {
// Little-endian signed 16 bits: bytes 0x34, 0x12 give 0x1234, and 0xFF, 0xFF give -1 through the
// int16_t cast.
int I16(const std::string& b, size_t off) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned char>(b[off]) |
                                                    (static_cast<unsigned char>(b[off + 1]) << 8)));
}
double F64(const std::string& b, size_t off) {
  uint64_t bits = 0;
  // The eight bytes are assembled little-endian into an integer, and memcpy then reinterprets its
  // bits as a double.
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(static_cast<unsigned char>(b[off + i])) << (8 * i);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}
}  // namespace

DryFile ReadDry(const std::filesystem::path& path) {
  DryFile f;
  const std::string b = ReadAll(path);
  // Requires the 72-byte header, the "@DXY" magic and a body of whole 386-byte days (2 key bytes
  // plus 24 hours of 16 bytes); otherwise the result keeps ok false and no days.
  if (b.size() < 72 || b.compare(0, 4, "@DXY") != 0 || (b.size() - 72) % 386 != 0) return f;
  // The description runs from byte 5 up to the first NUL.
  f.description = std::string(b.c_str() + 5);
  f.latitude = F64(b, 40);
  f.longitude = F64(b, 48);
  f.timeZone = F64(b, 56);
  f.altitude = F64(b, 64);
  for (size_t off = 72; off < b.size(); off += 386) {
    DryDay d;
    const int key = I16(b, off);
    // The key packs month * 32 + day, so key 200 gives month 6, day 8.
    d.month = key / 32;
    d.day = key % 32;
    for (int h = 0; h < 24; ++h) {
      const size_t p = off + 2 + 16 * h;
      // Each 16-byte hour holds seven 16-bit fields, plus two single bytes at offsets 8 and 9.
      d.hours[h] = {I16(b, p),
                    I16(b, p + 2),
                    I16(b, p + 4),
                    I16(b, p + 6),
                    static_cast<unsigned char>(b[p + 8]),
                    static_cast<unsigned char>(b[p + 9]),
                    I16(b, p + 10),
                    I16(b, p + 12),
                    I16(b, p + 14)};
    }
    f.days.push_back(d);
  }
  f.ok = true;
  return f;
}

}  // namespace qtest

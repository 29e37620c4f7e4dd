#pragma once
// Video recording without any window library: pictures become packed device-independent
// bitmaps (8 bits per pixel on one fixed palette), and the bitmaps become an uncompressed RIFF
// AVI video stream. The window side (CAVIFile) captures the pictures and stamps their text.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace plat {
class ReplacingFile;
}

namespace vexo {

// A packed bitmap: the 40-byte information header, its colour table (4-byte blue, green, red,
// 0 entries) and the pixels, rows bottom-up, each padded to a multiple of 4 bytes.
struct PackedDib {
  std::vector<std::uint8_t> bytes;

  bool Empty() const { return bytes.size() < 40; }
  int Width() const;
  int Height() const;
  int BitCount() const;
  int Colours() const;                                          // entries of the colour table
  std::size_t HeaderSize() const { return 40 + 4 * static_cast<std::size_t>(Colours()); }
  std::uint32_t ImageSize() const;                              // bytes of the pixels
  const std::uint8_t* Bits() const { return bytes.data() + HeaderSize(); }
};

// Converts a picture of 32-bit pixels 0xAARRGGBB (top row first, `stride` bytes from one row to
// the next) into a packed bitmap of 8 (on the fixed palette below) or 24 bits per pixel. Empty
// for another bit count or a picture without pixels.
PackedDib DibFromBitmap(const std::uint32_t* pixels, int width, int height, int stride, int bitsPerPixel);

// The 256 colours of every 8-bit picture (0x00RRGGBB): a 6 x 6 x 6 colour cube and 40 greys.
const std::vector<std::uint32_t>& FramePalette();

// Writes one uncompressed video stream: every sample a key frame or, where positions are
// skipped, an empty sample that keeps the picture before it on screen. The file is written
// beside its target and put in place by Close, so a recording that fails leaves the earlier
// file whole.
class AviWriter {
 public:
  AviWriter();
  ~AviWriter();  // a stream still open is abandoned
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;

  // Starts a stream whose frames all have `format`'s size, bit count and colour table;
  // `rate` / `scale` samples per second. False when the file cannot be created.
  bool Create(const std::filesystem::path& target, const PackedDib& format, int rate = 10, int scale = 1);
  // Writes a frame at a sample position at or after the stream's end. False (nothing written)
  // for another size, bit count or colour table, a position before the end, a file that would
  // outgrow the format, or a write error.
  bool Write(long position, const PackedDib& frame);
  // Completes the headers and the index and renames the file into place. False when no stream
  // is open or the file could not be completed; the target is then untouched.
  bool Close();
  // Drops the stream; the target is untouched.
  void Abandon();

  bool IsOpen() const { return file_ != nullptr; }
  long Length() const { return length_; }  // samples, empty ones included
  int Frames() const { return frames_; }   // pictures written

 private:
  struct IndexEntry {
    std::uint32_t flags, offset, size;
  };
  std::unique_ptr<plat::ReplacingFile> file_;
  PackedDib format_;
  std::vector<IndexEntry> index_;
  std::uint64_t moviBytes_ = 0;  // after the "movi" list type
  long length_ = 0;
  int frames_ = 0;
  int rate_ = 10, scale_ = 1;
  bool failed_ = false;
};

}  // namespace vexo

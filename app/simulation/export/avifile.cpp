/*
 * Writes an uncompressed AVI file with one video stream. DibFromBitmap first turns 32-bit pixels
 * into a packed bitmap, either 24 bits per pixel or 8 bits on the fixed palette from FramePalette,
 * which uses the Quantiser's index order. AviWriter then follows a strict call order. Create
 * writes placeholder headers of final length. Each Write appends "00db" chunks and records index
 * entries. Close appends the "idx1" index, rewrites the headers at offset 0 with the real counts
 * and commits the replacing file. Abandon, or the destructor, drops a stream that was never
 * closed.
 */
#include "avifile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/files.h"

namespace vexo {
namespace {

// Reads a little-endian value. The top byte is widened before its shift of 24, so values of 0x80
// and above cannot overflow a signed int.
std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(v & 0xff);
  b.push_back(v >> 8 & 0xff);
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xffff);
  Put16(b, v >> 16);
}
// Byte by byte: g++ 12 takes a range insert at the start of an empty vector for an overflow.
void PutTag(std::vector<std::uint8_t>& b, std::string_view tag) {
  for (const char c : tag) b.push_back(static_cast<std::uint8_t>(c));
}

// Each row is padded to whole 4-byte words. For example, 8 bits and width 10 give (80 + 31) / 32 *
// 4 = 12 bytes.
std::uint32_t RowBytes(int bits, int width) {
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(bits) * width + 31) / 32 * 4);
}

// Nearest of six cube levels (0, 51, ..., 255) and of the 40 greys, per 8-bit value.
struct Quantiser {
  std::array<std::uint8_t, 256> cube{}, grey{};
  Quantiser() {
    for (int v = 0; v < 256; ++v) {
      // Rounds to the nearest of the levels 0..5. For example, v = 128 gives (640 + 127) / 255 =
      // 3, which is level 153.
      cube[v] = static_cast<std::uint8_t>((v * 5 + 127) / 255);
      // Rounds to the nearest of the greys 0..39. For example, v = 128 gives 5119 / 255 = 20, and
      // FramePalette's grey 20 is (5100 + 19) / 39 = 131.
      grey[v] = static_cast<std::uint8_t>((v * 39 + 127) / 255);
    }
  }
  std::uint8_t operator()(std::uint32_t px) const {
    const int r = px >> 16 & 0xff, g = px >> 8 & 0xff, b = px & 0xff;
    const int hi = std::max(r, std::max(g, b)), lo = std::min(r, std::min(g, b));
    // Greys and near greys take the finer grey ramp, so window backgrounds stay even.
    if (hi - lo < 12) return static_cast<std::uint8_t>(216 + grey[(r + g + b) / 3]);
    // Cube indices run 0..215, as 36 per red level and 6 per green level, which matches
    // FramePalette's loop order. The greys take 216..255.
    return static_cast<std::uint8_t>(36 * cube[r] + 6 * cube[g] + cube[b]);
  }
};

constexpr std::uint32_t kKeyFrame = 0x10;    // index flag of a whole picture
constexpr std::uint32_t kHasIndex = 0x10;    // main header flag: an "idx1" follows the data
constexpr std::uint64_t kMaxFileBytes = 0x7fffffffULL;  // signed 32-bit sizes for every reader

// "RIFF" header, "hdrl" list with the main and the stream header and the format, and the start
// of the "movi" list: the same size whatever the counts, so Close rewrites it in place.
std::vector<std::uint8_t> Headers(const PackedDib& f, int rate, int scale, long length, std::uint64_t moviBytes,
                                  std::size_t indexEntries) {
  const std::uint32_t strf = static_cast<std::uint32_t>(f.HeaderSize());
  // The "strl" type, the "strh" chunk (8 bytes of tag and size plus a 56-byte body) and the "strf"
  // chunk holding the header and colour table.
  const std::uint32_t strl = 4 + (8 + 56) + (8 + strf);
  const std::uint32_t hdrl = 4 + (8 + 56) + (8 + strl);
  const std::uint64_t movi = 4 + moviBytes;
  // The RIFF size counts everything after its own 8 bytes, including the "idx1" chunk with 16
  // bytes per index entry.
  const std::uint64_t riff = 4 + (8 + hdrl) + (8 + movi) + (8 + 16 * indexEntries);
  const std::uint32_t image = f.ImageSize();
  std::vector<std::uint8_t> b;
  PutTag(b, "RIFF");
  Put32(b, static_cast<std::uint32_t>(riff));
  PutTag(b, "AVI ");
  PutTag(b, "LIST");
  Put32(b, hdrl);
  PutTag(b, "hdrl");
  PutTag(b, "avih");
  Put32(b, 56);
  // For example, rate 10 and scale 1 give 100000 microseconds.
  Put32(b, static_cast<std::uint32_t>(1000000LL * scale / rate));  // microseconds per sample
  // The largest data rate: one full image per sample.
  Put32(b, static_cast<std::uint32_t>(static_cast<std::uint64_t>(image) * rate / scale));
  Put32(b, 0);  // padding granularity
  Put32(b, kHasIndex);
  Put32(b, static_cast<std::uint32_t>(length));
  Put32(b, 0);  // initial frames
  Put32(b, 1);  // streams
  Put32(b, image);
  Put32(b, static_cast<std::uint32_t>(f.Width()));
  Put32(b, static_cast<std::uint32_t>(f.Height()));
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  PutTag(b, "LIST");
  Put32(b, strl);
  PutTag(b, "strl");
  PutTag(b, "strh");
  Put32(b, 56);
  PutTag(b, "vids");
  PutTag(b, "DIB ");  // full frames, uncompressed
  Put32(b, 0);        // flags
  Put16(b, 0);        // priority
  Put16(b, 0);        // language
  Put32(b, 0);        // initial frames
  Put32(b, static_cast<std::uint32_t>(scale));
  Put32(b, static_cast<std::uint32_t>(rate));
  Put32(b, 0);  // start
  Put32(b, static_cast<std::uint32_t>(length));
  Put32(b, image);       // suggested buffer size
  Put32(b, 0xffffffff);  // default quality
  Put32(b, 0);           // sample size: varies (empty samples)
  Put16(b, 0);
  Put16(b, 0);
  Put16(b, static_cast<std::uint32_t>(f.Width()));
  Put16(b, static_cast<std::uint32_t>(f.Height()));
  PutTag(b, "strf");
  Put32(b, strf);
  // Copies only the information header and colour table, never the pixels.
  b.insert(b.end(), f.bytes.begin(), f.bytes.begin() + strf);
  PutTag(b, "LIST");
  Put32(b, static_cast<std::uint32_t>(movi));
  PutTag(b, "movi");
  return b;
}

}  // namespace

// Offsets into the 40-byte information header: width at 4, height at 8, bit count at 14, image
// size at 20 and colours used at 32. Every accessor returns 0 for a buffer shorter than the
// header.
int PackedDib::Width() const { return Empty() ? 0 : static_cast<int>(Get32(bytes, 4)); }
int PackedDib::Height() const { return Empty() ? 0 : static_cast<int>(Get32(bytes, 8)); }
int PackedDib::BitCount() const { return Empty() ? 0 : bytes[14] | bytes[15] << 8; }
int PackedDib::Colours() const { return Empty() ? 0 : static_cast<int>(Get32(bytes, 32)); }
std::uint32_t PackedDib::ImageSize() const { return Empty() ? 0 : Get32(bytes, 20); }

const std::vector<std::uint32_t>& FramePalette() {
  // Built once, on the first call, as a function-local static.
  static const std::vector<std::uint32_t> palette = [] {
    std::vector<std::uint32_t> p;
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) p.push_back(static_cast<std::uint32_t>(r * 51 << 16 | g * 51 << 8 | b * 51));
    for (int i = 0; i < 40; ++i) {
      // Spreads 40 greys evenly from 0 (i = 0) to 255 (i = 39).
      const std::uint32_t v = static_cast<std::uint32_t>((i * 255 + 19) / 39);
      p.push_back(v << 16 | v << 8 | v);
    }
    return p;
  }();
  return palette;
}

PackedDib DibFromBitmap(const std::uint32_t* pixels, int width, int height, int stride, int bitsPerPixel) {
  PackedDib dib;
  // An empty result, under 40 bytes, marks every refusal.
  if (!pixels || width <= 0 || height <= 0 || (bitsPerPixel != 8 && bitsPerPixel != 24)) return dib;
  const std::uint32_t row = RowBytes(bitsPerPixel, width);
  // 8 bits gets a 256-entry table. 24 bits has no table, and its colours field stays 0.
  const std::uint32_t colours = bitsPerPixel < 9 ? 1u << bitsPerPixel : 0;
  const std::uint64_t image = static_cast<std::uint64_t>(row) * height;
  // Keeps the pixel size within signed 32-bit file sizes.
  if (image > kMaxFileBytes) return dib;
  std::vector<std::uint8_t>& b = dib.bytes;
  b.reserve(40 + 4 * colours + image);
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(width));
  Put32(b, static_cast<std::uint32_t>(height));
  Put16(b, 1);
  Put16(b, static_cast<std::uint32_t>(bitsPerPixel));
  Put32(b, 0);  // no compression
  Put32(b, static_cast<std::uint32_t>(image));
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, colours);
  Put32(b, 0);
  if (colours) {
    for (std::uint32_t c : FramePalette()) {
      // Table entries are stored as blue, green, red, 0.
      b.push_back(c & 0xff);
      b.push_back(c >> 8 & 0xff);
      b.push_back(c >> 16 & 0xff);
      b.push_back(0);
    }
  }
  const std::size_t start = b.size();
  // The zero fill also sets the padding bytes at each row's end.
  b.resize(start + image, 0);
  static const Quantiser quantise;
  for (int y = 0; y < height; ++y) {
    const auto* src = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(pixels) +
                                                             static_cast<std::ptrdiff_t>(y) * stride);
    // The source is top-down and the bitmap bottom-up, so source row y lands at row height - 1 -
    // y.
    std::uint8_t* dst = b.data() + start + static_cast<std::size_t>(height - 1 - y) * row;
    if (bitsPerPixel == 8) {
      for (int x = 0; x < width; ++x) dst[x] = quantise(src[x]);
    } else {
      for (int x = 0; x < width; ++x) {
        // Drops alpha and stores blue, green, red.
        dst[3 * x] = src[x] & 0xff;
        dst[3 * x + 1] = src[x] >> 8 & 0xff;
        dst[3 * x + 2] = src[x] >> 16 & 0xff;
      }
    }
  }
  return dib;
}

AviWriter::AviWriter() = default;
AviWriter::~AviWriter() { Abandon(); }

bool AviWriter::Create(const std::filesystem::path& target, const PackedDib& format, int rate, int scale) {
  // Any earlier stream is dropped before a new one starts.
  Abandon();
  if (format.Empty() || format.Width() <= 0 || format.Height() <= 0 || rate <= 0 || scale <= 0) return false;
  auto file = std::make_unique<plat::ReplacingFile>();
  if (!file->Open(target)) return false;
  // Only the header and colour table are kept. Write compares each frame against them.
  format_.bytes.assign(format.bytes.begin(), format.bytes.begin() + format.HeaderSize());
  rate_ = rate;
  scale_ = scale;
  length_ = 0;
  frames_ = 0;
  moviBytes_ = 0;
  index_.clear();
  failed_ = false;
  // Placeholder counts of zero. Headers has the same length for any counts, so Close can overwrite
  // these bytes without moving the data.
  const std::vector<std::uint8_t> head = Headers(format_, rate_, scale_, 0, 0, 0);
  if (std::fwrite(head.data(), 1, head.size(), file->File()) != head.size()) return false;
  // The writer counts as open only once the headers are written.
  file_ = std::move(file);
  return true;
}

bool AviWriter::Write(long position, const PackedDib& frame) {
  if (!file_ || failed_ || position < length_) return false;
  // One palette for the whole stream: a frame must match the format byte for byte but for its
  // image size field, which the format carries too.
  if (frame.bytes.size() != frame.HeaderSize() + frame.ImageSize() ||
      frame.HeaderSize() != format_.HeaderSize() ||
      std::memcmp(frame.bytes.data(), format_.bytes.data(), format_.HeaderSize()) != 0)
    return false;
  const std::uint32_t size = frame.ImageSize();
  // Positions skipped since the end become empty samples. For example, with length_ 3 and position
  // 5, gaps is 2: samples 3 and 4 are empty, the frame is sample 5, and length_ becomes 6.
  const std::uint64_t gaps = static_cast<std::uint64_t>(position - length_);
  // An 8-byte chunk per empty sample, plus the frame's 8-byte chunk header, its pixels and one pad
  // byte when the size is odd.
  const std::uint64_t grows = 8 * gaps + 8 + size + (size & 1);
  const std::uint64_t indexBytes = 8 + 16 * (index_.size() + gaps + 1);
  // The fixed header chunks take 184 bytes besides the format's header and colour table, which is
  // within the 300 allowed here.
  if (format_.bytes.size() + 300 + moviBytes_ + grows + indexBytes > kMaxFileBytes) return false;

  std::FILE* f = file_->File();
  // A "00db" chunk of size 0, which repeats the previous picture.
  static constexpr char kEmpty[8] = {'0', '0', 'd', 'b', 0, 0, 0, 0};
  for (std::uint64_t i = 0; i < gaps; ++i) {
    // Index offsets count from the "movi" list type, so the first chunk sits at offset 4.
    index_.push_back({0, static_cast<std::uint32_t>(4 + moviBytes_), 0});
    if (std::fwrite(kEmpty, 1, 8, f) != 8) failed_ = true;
    moviBytes_ += 8;
  }
  std::vector<std::uint8_t> head;
  PutTag(head, "00db");
  Put32(head, size);
  index_.push_back({kKeyFrame, static_cast<std::uint32_t>(4 + moviBytes_), size});
  if (std::fwrite(head.data(), 1, 8, f) != 8 || std::fwrite(frame.Bits(), 1, size, f) != size) failed_ = true;
  // RIFF chunks start on even offsets.
  if (size & 1 && std::fputc(0, f) == EOF) failed_ = true;
  moviBytes_ += 8 + size + (size & 1);
  // failed_ stays set, so every later Write and Close also returns false.
  if (failed_) return false;
  length_ = position + 1;
  ++frames_;
  return true;
}

bool AviWriter::Close() {
  if (!file_) return false;
  std::FILE* f = file_->File();
  std::vector<std::uint8_t> tail;
  PutTag(tail, "idx1");
  // Each index entry is 16 bytes: tag, flags, offset and size.
  Put32(tail, static_cast<std::uint32_t>(16 * index_.size()));
  for (const IndexEntry& e : index_) {
    PutTag(tail, "00db");
    Put32(tail, e.flags);
    Put32(tail, e.offset);
    Put32(tail, e.size);
  }
  bool ok = !failed_ && std::fwrite(tail.data(), 1, tail.size(), f) == tail.size();
  // Built with the final counts and the same length as the placeholder written by Create.
  const std::vector<std::uint8_t> head = Headers(format_, rate_, scale_, length_, moviBytes_, index_.size());
  // Returns to the start to overwrite the placeholder headers.
  ok = ok && std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(head.data(), 1, head.size(), f) == head.size();
  ok = ok && file_->Commit();
  // The stream is closed whether or not the commit succeeded.
  file_.reset();
  index_.clear();
  return ok;
}

void AviWriter::Abandon() {
  // Lets the replacing file discard its work, so the target is not replaced.
  if (file_) file_->Abandon();
  file_.reset();
  index_.clear();
}

}  // namespace vexo
